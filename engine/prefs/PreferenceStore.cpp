/*
 * Keeps typed values in an in-memory map backed by one SQLite table, reading the file whole at the
 * start and writing changes through to it. The constructor runs open, checkAndPrepare and loadAll
 * in turn, and their result decides between normal use, moving a damaged file aside to start anew,
 * and going on in memory. Getters read the map and do not touch the database. A write updates the
 * map, notes the key in pending_ and calls commit, which turns the noted keys into SQL and forgets
 * them once SQLite has accepted them, so a failed save is repeated by a later commit.
 */
#include "engine/prefs/PreferenceStore.hpp"

#include "engine/core/Log.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace engine {

namespace {

constexpr int applicationId = 0x45577073; // marks a file as this game's preference store
// Checked for equality when a file is opened, with no upgrade step: raising this number, or
// changing even the spacing of createTable, makes existing files count as damaged and be moved
// aside.
constexpr int schemaVersion = 1;
// Opening and closing may wait this long (milliseconds) for another process holding the file; a
// write during the game never waits: it is retried later instead.
constexpr int busyTimeoutMs = 250;
constexpr int closingBusyTimeoutMs = 2000;
constexpr int nanFailure = -1; // failure kind of a NaN given to setFloat (SQLite codes are positive)

// SQLite keeps this text verbatim in its schema; an existing file must hold exactly this table.
constexpr const char* createTable =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL CHECK (typeof(value) IN "
    "('text', 'real') OR (typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647))) "
    "WITHOUT ROWID";

// The files SQLite may keep beside a database; they belong to it and move with it.
constexpr const char* companionSuffixes[] = {"-wal", "-shm", "-journal"};

// A value of a type the table does not hold: damage of that value, not of the file.
constexpr const char* badValueVerdict = "CHECK constraint failed in prefs";

// SQLite may return extended codes, which carry the primary code in their low byte.
// SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff gives 11, SQLITE_CORRUPT.
bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Appends to the file name itself, where operator/ would add a new path component: "prefs.sqlite"
// with "-wal" becomes "prefs.sqlite-wal".
std::filesystem::path withSuffix(std::filesystem::path path, const std::string& suffix) {
    path += suffix;
    return path;
}

// The file as an SQLite URI that reads it without locks or companion files.
std::string immutableUri(const std::filesystem::path& file) {
    std::string uri = "file:";
    char escaped[4];
    // Other bytes are percent-encoded, since a raw '?' or '#' in a folder name would end the path
    // part of the URI; a space becomes %20. The unsigned type keeps bytes above 127 valid for
    // isalnum and two hex digits long, so '%', the digits and the terminator fit the four-byte
    // buffer.
    for (const unsigned char c : std::filesystem::absolute(file).string()) {
        if (std::isalnum(c) || std::strchr("/-_.~", c)) {
            uri += static_cast<char>(c);
        } else {
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri + "?immutable=1";
}

// True when the file exists and this process may not change it or create its companions beside it.
bool readOnlyFile(const std::filesystem::path& file) {
    // A bare file name has no parent path, so its folder is the working directory. A missing file
    // gives false, which lets open() create it.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    return ::faccessat(AT_FDCWD, file.c_str(), F_OK, AT_EACCESS) == 0 &&
           (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 ||
            ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0);
}

// A statement run once and finalized with its scope.
class Query {
public:
    // A failed prepare leaves the statement null and its code in rc_; next() then returns false
    // without stepping, and failed() tells the caller why.
    Query(sqlite3* db, const std::string& sql)
        : rc_(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr)) {}
    ~Query() { sqlite3_finalize(statement_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Steps to the next row; false at the end and on an error (then failed() is true).
    bool next() {
        // Once the rows have ended or an error has occurred, the statement is not stepped again:
        // another sqlite3_step could restart the query from its first row.
        if (rc_ == SQLITE_OK || rc_ == SQLITE_ROW)
            rc_ = sqlite3_step(statement_);
        return rc_ == SQLITE_ROW;
    }
    bool failed() const { return rc_ != SQLITE_OK && rc_ != SQLITE_ROW && rc_ != SQLITE_DONE; }
    int rc() const { return rc_; }
    // Ask for the type before reading the column as something else, because SQLite leaves it
    // undefined after a conversion.
    int type(int column) const { return sqlite3_column_type(statement_, column); }
    sqlite3_int64 integer(int column) const { return sqlite3_column_int64(statement_, column); }
    double real(int column) const { return sqlite3_column_double(statement_, column); }
    std::string text(int column) const {
        // The text is fetched before its size, so that the size counts the bytes of the UTF-8
        // form. Passing the size keeps any NUL inside the value; an SQL NULL becomes an empty
        // string.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return bytes ? std::string(bytes, sqlite3_column_bytes(statement_, column)) : std::string();
    }
    // A BLOB as an SQL literal, x'0a1b...'.
    std::string blobLiteral(int column) const {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement_, column));
        // An empty BLOB has a size of 0, so the loop does not touch its null pointer and the
        // result is x''.
        const int size = sqlite3_column_bytes(statement_, column);
        std::string literal = "x'";
        char hex[3];
        for (int i = 0; i < size; ++i) {
            std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
            literal += hex;
        }
        return literal + "'";
    }

private:
    // Must stay declared before rc_: members are initialized in this order, and the prepare call
    // in rc_'s initializer fills this pointer. The other way round, the nullptr here would
    // overwrite it.
    sqlite3_stmt* statement_ = nullptr;
    int rc_;
};

// Binds text without copying; valid until the statement is reset.
void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // A default-constructed string_view has a null pointer, which SQLite would bind as NULL and
    // the NOT NULL columns would refuse; "" binds an empty text instead.
    sqlite3_bind_text(statement, index, text.data() ? text.data() : "", static_cast<int>(text.size()),
                      SQLITE_STATIC);
}

} // namespace

PreferenceStore::PreferenceStore(std::filesystem::path file) : file_(std::move(file)) {
    std::string problem;
    Opened opened = open(problem);
    if (opened == Opened::unavailable && readOnly_) {
        // Reading a WAL file needs its -shm index, which a read-only folder cannot hold: read the
        // file as it stands instead.
        closeDatabase();
        opened = open(problem, true);
    }
    // The connection is closed before the files are renamed, and the map is emptied because
    // loadAll may have read some rows before it met the damage. If the move fails, the state stays
    // damaged and the next block falls back to memory.
    if (opened == Opened::damaged) {
        closeDatabase();
        values_.clear();
        if (auto moved = setAside(problem)) {
            log::error("preference store: ", file_.string(), " is damaged or not a preference store (",
                       problem, "); moved it to ", moved->string(), " and started with an empty store");
            opened = open(problem);
        }
    }
    // With db_ null, commit() returns early, so getters and setters go on working on the map while
    // the changes stay counted as unsaved.
    if (opened != Opened::ok) {
        closeDatabase();
        values_.clear();
        log::error("preference store: cannot use ", file_.string(), " (", problem,
                   "); running with an in-memory store, nothing is saved this run");
    }
}

PreferenceStore::~PreferenceStore() {
    if (db_ && unsavedChanges() > 0) {
        // Leaving is the last chance to save: worth a short wait for another program's lock.
        sqlite3_busy_timeout(db_, closingBusyTimeoutMs);
        if (!commit())
            log::error("preference store: ", unsavedChanges(), " changes could not be saved in ",
                       file_.string(), " and are lost");
    }
    closeDatabase();
}

// Opens the connection and lets checkAndPrepare judge the file. A failure may leave db_ open, so
// the constructor calls closeDatabase before it tries again or gives up.
PreferenceStore::Opened PreferenceStore::open(std::string& problem, bool immutable) {
    std::error_code error;
    if (file_.has_parent_path()) {
        std::filesystem::create_directories(file_.parent_path(), error);
        if (error) {
            problem = "cannot create the folder " + file_.parent_path().string() + ": " + error.message();
            return Opened::unavailable;
        }
    }
    // Set before the open call because it picks the flags, and because the constructor reads it
    // after a failure to decide on the immutable retry.
    readOnly_ = readOnlyFile(file_);
    const int flags = readOnly_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = immutable
                       ? sqlite3_open_v2(immutableUri(file_).c_str(), &db_, flags | SQLITE_OPEN_URI, nullptr)
                       : sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and the handle has the
        // fuller message; without one, only the code can be described.
        problem = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return Opened::unavailable;
    }
    // Until the file has passed its checks, closing must not fold its WAL into it: a damaged file
    // and its companions are set aside exactly as they were found.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    const Opened opened = checkAndPrepare(problem);
    if (opened == Opened::ok) {
        // The file is accepted: closing may fold the WAL in again, and a timeout of 0 makes a
        // locked write fail at once instead of stalling the game.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        sqlite3_busy_timeout(db_, 0);
    }
    return opened;
}

// Checks integrity, then the ids, then the table layout, and only after that switches to WAL mode
// or creates the table, so a foreign file is not converted before it is recognized as foreign.
PreferenceStore::Opened PreferenceStore::checkAndPrepare(std::string& problem) {
    // Only damage sets a file aside; any other error (locked, no access, I/O) leaves it alone.
    auto failure = [&](int rc) {
        problem = sqlite3_errmsg(db_);
        return isDamage(rc) ? Opened::damaged : Opened::unavailable;
    };
    {
        // Rows that break the value's type rule are read as damaged values (loadAll); any other
        // finding damages the file.
        Query check(db_, "PRAGMA quick_check(100)");
        while (check.next()) {
            if (const std::string verdict = check.text(0); verdict != "ok" && verdict != badValueVerdict) {
                problem = "integrity check failed: " + verdict;
                return Opened::damaged;
            }
        }
        if (check.failed())
            return failure(check.rc());
    }
    auto pragmaInt = [&](const char* name, int& out) {
        Query query(db_, std::string("PRAGMA ") + name);
        if (!query.next())
            return false;
        out = static_cast<int>(query.integer(0));
        return true;
    };
    int id = 0;
    int version = 0;
    if (!pragmaInt("application_id", id) || !pragmaInt("user_version", version))
        return failure(sqlite3_errcode(db_));
    std::vector<std::string> layout;
    {
        // A NULL sql would turn the whole concatenated text into NULL, hence the ifnull. Every
        // schema object adds an entry, so an extra index, view or trigger also makes the layout
        // differ from the expected single table.
        Query tables(db_, "SELECT type || ' ' || name || ': ' || ifnull(sql, '') FROM sqlite_master");
        while (tables.next())
            layout.push_back(tables.text(0));
        if (tables.failed())
            return failure(tables.rc());
    }
    // An empty or newly created file has no tables and both ids at 0. Another program's database
    // with tables and an application id of 0 is not fresh, and fails the id check below.
    const bool fresh = layout.empty() && id == 0 && version == 0;
    if (!fresh && id != applicationId) {
        problem = "it is not this game's preference store";
        return Opened::damaged;
    }
    if (!fresh && (version != schemaVersion ||
                   layout != std::vector<std::string>{"table prefs: " + std::string(createTable)})) {
        problem = "unexpected table layout, version " + std::to_string(version);
        return Opened::damaged;
    }

    // Returns before anything that writes, leaving the three statements null; commit() tests
    // readOnly_ before it would use them. A fresh file has no prefs table yet, so loadAll would
    // fail on it.
    if (readOnly_) {
        log::warning("preference store: ", file_.string(),
                     " is read-only; saved progress is shown, but nothing can be saved this run");
        return fresh ? Opened::ok : loadAll(problem);
    }
    {
        Query mode(db_, "PRAGMA journal_mode=WAL");
        if (!mode.next())
            return failure(mode.rc());
        if (mode.text(0) != "wal")
            log::warning("preference store: ", file_.string(), " cannot use WAL mode, using journal mode ",
                         mode.text(0));
    }
    // In WAL mode NORMAL keeps every commit safe from a kill of the process; only a power loss or
    // an OS crash can undo the last commits.
    if (const int rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        rc != SQLITE_OK)
        return failure(rc);
    // The table and both ids are written in one transaction. If a kill could leave the table
    // without its ids, the next start would take the file for a foreign one and move it aside.
    if (fresh) {
        const std::string create = "BEGIN IMMEDIATE; " + std::string(createTable) +
                                   "; PRAGMA application_id = " + std::to_string(applicationId) +
                                   "; PRAGMA user_version = " + std::to_string(schemaVersion) + "; COMMIT";
        if (const int rc = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK) {
            // The message is read before the ROLLBACK, which would replace it with its own result.
            const Opened opened = failure(rc);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return opened;
        }
    }

    const struct {
        sqlite3_stmt** statement;
        const char* sql;
    } statements[] = {
        {&upsert_, "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                   "ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
        {&erase_, "DELETE FROM prefs WHERE key = ?1"},
        {&eraseAll_, "DELETE FROM prefs"},
    };
    // Prepared after the table exists, because SQLite resolves table names while preparing. If one
    // fails, closeDatabase finalizes those already made.
    for (const auto& [statement, sql] : statements) {
        if (const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
            rc != SQLITE_OK)
            return failure(rc);
    }
    return loadAll(problem);
}

// Fills the map from the table, sorting each row by its stored type. It runs last because saving
// damaged copies needs the prepared statements.
PreferenceStore::Opened PreferenceStore::loadAll(std::string& problem) {
    std::vector<std::pair<std::string, std::string>> damagedValues;
    Query rows(db_, "SELECT key, value FROM prefs");
    while (rows.next()) {
        std::string key = rows.text(0);
        switch (rows.type(1)) {
        case SQLITE_TEXT:
            values_[key] = rows.text(1);
            break;
        case SQLITE_INTEGER:
            // Both limits are valid: 2147483647 loads as an int, while 2147483648 is kept as the
            // text "2147483648" under a damaged name.
            if (const sqlite3_int64 whole = rows.integer(1); whole >= INT32_MIN && whole <= INT32_MAX)
                values_[key] = static_cast<int>(whole);
            else
                damagedValues.emplace_back(key, std::to_string(whole));
            break;
        // The value column declares no type, so SQLite does not convert what is stored: 3.0 stays
        // REAL and returns as a float, not an int. A float widened to double and narrowed again
        // here is unchanged.
        case SQLITE_FLOAT:
            values_[key] = static_cast<float>(rows.real(1));
            break;
        case SQLITE_BLOB:
            damagedValues.emplace_back(key, rows.blobLiteral(1));
            break;
        default:
            damagedValues.emplace_back(key, "NULL");
        }
    }
    if (rows.failed()) {
        problem = sqlite3_errmsg(db_);
        return isDamage(rows.rc()) ? Opened::damaged : Opened::unavailable;
    }
    // Done after the loop, when all keys are known, so a copy cannot take a name that a later row
    // holds, and no write runs amid the SELECT. The damaged row itself stays in the table; at the
    // next start keepDamaged finds the earlier copy with the same text and adds no second one.
    for (const auto& [key, text] : damagedValues)
        keepDamaged(key, text, "is neither text, a 32-bit integer nor a float, so it reads as missing");
    return Opened::ok;
}

// Statements go first, since sqlite3_close_v2 keeps the connection alive while any remain. SQLite
// accepts null in both calls and the pointers are reset, so this can run repeatedly or after a
// failed open.
void PreferenceStore::closeDatabase() {
    for (sqlite3_stmt** statement : {&upsert_, &erase_, &eraseAll_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::optional<std::filesystem::path> PreferenceStore::setAside(std::string& problem) {
    std::error_code error;
    // A name also counts as taken when just a companion of it exists: a leftover "-wal" beside the
    // moved database would be read as part of it.
    auto taken = [&](const std::filesystem::path& name) {
        bool any = std::filesystem::exists(name, error);
        for (const char* suffix : companionSuffixes)
            any = any || std::filesystem::exists(withSuffix(name, suffix), error);
        return any;
    };
    std::filesystem::path target = withSuffix(file_, ".corrupt");
    // With ".corrupt" and ".corrupt.1" taken, n = 1 tries ".corrupt.1", n = 2 tries ".corrupt.2",
    // and the loop ends there.
    for (int n = 1; taken(target); ++n)
        target = withSuffix(file_, ".corrupt." + std::to_string(n));

    // The database first, then whatever SQLite keeps beside it.
    auto move = [&](const std::string& suffix) {
        // The suffix goes after the new name, giving "prefs.sqlite.corrupt-wal", which is where
        // SQLite looks when the moved database is opened. A missing companion counts as moved.
        const auto from = withSuffix(file_, suffix);
        if (std::filesystem::exists(from, error))
            std::filesystem::rename(from, withSuffix(target, suffix), error);
        return !error;
    };
    bool moved = move("");
    // The && stops at the first failure, so `error` still holds its reason for the message below.
    for (const char* suffix : companionSuffixes)
        moved = moved && move(suffix);
    if (!moved) {
        problem += "; could not move it aside: " + error.message();
        return std::nullopt;
    }
    return target;
}

template <class T> T PreferenceStore::get(std::string_view key, T fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end())
        return fallback;
    // No conversion between types: after setInt("volume", 5), getFloat("volume", 1) returns 1.
    const T* value = std::get_if<T>(&it->second);
    return value ? *value : fallback;
}

std::string PreferenceStore::getString(std::string_view key, std::string_view fallback) const {
    return get<std::string>(key, std::string(fallback));
}

int PreferenceStore::getInt(std::string_view key, int fallback) const {
    return get<int>(key, fallback);
}

float PreferenceStore::getFloat(std::string_view key, float fallback) const {
    return get<float>(key, fallback);
}

std::string PreferenceStore::getAsText(std::string_view key, std::string_view fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end())
        return std::string(fallback);
    return std::visit(
        [](const auto& value) {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
                return value;
            else
                return log::concat(value);
        },
        it->second);
}

bool PreferenceStore::has(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void PreferenceStore::setString(std::string_view key, std::string_view value) {
    write(key, std::string(value));
}

void PreferenceStore::setInt(std::string_view key, int value) {
    write(key, value);
}

void PreferenceStore::setFloat(std::string_view key, float value) {
    write(key, value);
}

void PreferenceStore::keepDamaged(std::string_view key, std::string_view text, std::string_view why) {
    const std::string base = std::string(key) + ".damaged";
    std::string copy = base;
    // Names are tried in order until one is free, and the search ends early if one already holds
    // this text. As the chosen name is free, the write below meets no value of another type and
    // does not come back here.
    for (int n = 1; has(copy); ++n) {
        if (getAsText(copy) == text)
            return;
        copy = base + "." + std::to_string(n);
    }
    log::warning("preference store: the saved \"", key, "\" (", text.substr(0, 80),
                 text.size() > 80 ? "..." : "", ") ", why, "; it is kept under \"", copy, "\"");
    write(copy, std::string(text));
}

// The early return also requires that the key is not pending, so repeating a value whose save
// failed tries the save again. Values of different types are unequal, so an int 1 does not match a
// float 1.
void PreferenceStore::write(std::string_view key, Value value) {
    auto it = values_.find(key);
    // Scripts may write a setting every frame; an unchanged value that is already saved needs no
    // transaction.
    if (it != values_.end() && it->second == value && !pending_.contains(key))
        return;
    if (it != values_.end() && it->second.index() != value.index()) {
        // The copy is written before the new value replaces the old one. Outside a transaction it
        // is its own commit, so a kill between the two leaves the old value in place.
        keepDamaged(key, getAsText(key), "is replaced by a value of another type");
        it = values_.find(key);
    }
    if (const float* number = std::get_if<float>(&value); number && std::isnan(*number)) {
        reportOnce(nanFailure, log::concat("preference store: \"", key, "\" was set to NaN, which cannot be ",
                                           "saved; it holds for this run only"));
        // An earlier unsaved write of this key must leave the queue too: commit reads the current
        // value from the map, and SQLite would turn the NaN into a NULL that the table refuses,
        // failing the whole group.
        if (const auto waiting = pending_.find(key); waiting != pending_.end())
            pending_.erase(waiting);
    } else {
        // Just the key is queued, and commit looks up its value then; ten writes of one key inside
        // transaction() become a single upsert.
        pending_.emplace(key);
    }
    if (it != values_.end())
        it->second = std::move(value);
    else
        values_.emplace(std::string(key), std::move(value));
    commit();
}

void PreferenceStore::remove(std::string_view key) {
    if (const auto it = values_.find(key); it != values_.end())
        values_.erase(it);
    // Queued even when the map lacks the key, because a damaged value reads as missing while its
    // row is still in the table. Deleting an absent row succeeds.
    pending_.emplace(key);
    commit();
}

void PreferenceStore::removeAll() {
    values_.clear();
    // Clearing the table covers the older queued changes. Keys written afterwards are queued anew,
    // and commit runs them after the clearing.
    pending_.clear();
    clearPending_ = true;
    commit();
}

// Saves the queued changes, all or none. True means nothing failed, not that everything is on
// disk: it is also returned inside transaction(), in memory and for a read-only file.
bool PreferenceStore::commit() {
    if (batchDepth_ > 0 || db_ == nullptr || readOnly_ || unsavedChanges() == 0)
        return true;
    // One change commits by itself; several are one transaction.
    const bool group = unsavedChanges() > 1;
    // IMMEDIATE takes the write lock at the start, so another program's lock shows up here and not
    // halfway through the group.
    int rc = group ? sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) : SQLITE_OK;
    bool ok = rc == SQLITE_OK;
    if (ok && clearPending_)
        ok = step(eraseAll_);
    for (auto key = pending_.begin(); ok && key != pending_.end(); ++key) {
        const auto it = values_.find(*key);
        // A queued key without a value in the map was removed, so its row is deleted.
        if (it == values_.end()) {
            bindText(erase_, 1, *key);
            ok = step(erase_);
            continue;
        }
        bindText(upsert_, 1, *key);
        if (const auto* text = std::get_if<std::string>(&it->second))
            bindText(upsert_, 2, *text);
        else if (const int* whole = std::get_if<int>(&it->second))
            sqlite3_bind_int(upsert_, 2, *whole);
        else
            sqlite3_bind_double(upsert_, 2, std::get<float>(it->second));
        ok = step(upsert_);
    }
    if (ok && group)
        ok = (rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr)) == SQLITE_OK;
    if (ok) {
        pending_.clear();
        clearPending_ = false;
        return true;
    }
    // step() reports only success or failure, so the code of a failed statement is taken from the
    // connection.
    if (rc == SQLITE_OK)
        rc = sqlite3_errcode(db_);
    // Copied before the ROLLBACK, which would replace the message. The rollback is also needed
    // after a failed COMMIT, which can leave the transaction open and make the next BEGIN fail.
    const std::string reason = sqlite3_errmsg(db_);
    if (group)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // Busy and locked share one kind, so together they are logged once. The mask also catches
    // extended codes: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        reportOnce(SQLITE_BUSY, log::concat("preference store: ", file_.string(),
                                            " is held by another program; changes are kept and saved as "
                                            "soon as it is free"));
    else
        reportOnce(rc & 0xff,
                   log::concat("preference store: could not save changes in ", file_.string(), " (", reason,
                               "); they are kept and saved again with the next change, "
                               "and further failures of this kind are not logged"));
    return false;
}

// For statements that return no rows, so SQLITE_DONE is the one success. Resetting makes the
// statement reusable, and clearing the bindings drops the pointers to text that bindText only
// borrowed.
bool PreferenceStore::step(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE;
}

void PreferenceStore::reportOnce(int kind, const std::string& message) {
    // insert() reports true just the first time a kind is added, so a full disk met on every write
    // is logged once in the store's lifetime.
    if (reportedFailures_.insert(kind).second)
        log::error(message);
}

} // namespace engine
