INSERT INTO prefs VALUES ('Star_Number', x'332c32');
