INSERT INTO prefs VALUES ('Star_Number', '4294968,3');
