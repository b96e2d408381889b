#include "engine/prefs/PreferenceStore.hpp"

#include "engine/core/Log.hpp"

#include <cmath>
#include <sqlite3.h>
#include <vector>

namespace engine {

namespace {

constexpr int applicationId = 0x45577073; // marks a file as this game's preference store
constexpr int schemaVersion = 1;
// Another process holding the file makes a write wait this long (milliseconds) before it fails.
constexpr int busyTimeoutMs = 250;
constexpr int nanFailure = -1; // failure kind of a NaN given to setFloat (SQLite codes are positive)

// SQLite keeps this text verbatim in its schema; an existing file must hold exactly this table.
constexpr const char* createTable =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL CHECK (typeof(value) IN "
    "('text', 'real') OR (typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647))) "
    "WITHOUT ROWID";

// The files SQLite may keep beside a database; they belong to it and move with it.
constexpr const char* companionSuffixes[] = {"-wal", "-shm", "-journal"};

bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::filesystem::path withSuffix(std::filesystem::path path, const std::string& suffix) {
    path += suffix;
    return path;
}

// A statement run once and finalized with its scope.
class Query {
public:
    Query(sqlite3* db, const std::string& sql)
        : rc_(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr)) {}
    ~Query() { sqlite3_finalize(statement_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Steps to the next row; false at the end and on an error (then failed() is true).
    bool next() {
        if (rc_ == SQLITE_OK || rc_ == SQLITE_ROW)
            rc_ = sqlite3_step(statement_);
        return rc_ == SQLITE_ROW;
    }
    bool failed() const { return rc_ != SQLITE_OK && rc_ != SQLITE_ROW && rc_ != SQLITE_DONE; }
    int rc() const { return rc_; }
    int type(int column) const { return sqlite3_column_type(statement_, column); }
    sqlite3_int64 integer(int column) const { return sqlite3_column_int64(statement_, column); }
    double real(int column) const { return sqlite3_column_double(statement_, column); }
    std::string text(int column) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return bytes ? std::string(bytes, sqlite3_column_bytes(statement_, column)) : std::string();
    }

private:
    sqlite3_stmt* statement_ = nullptr;
    int rc_;
};

// Binds text without copying; valid until the statement is reset.
void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text(statement, index, text.data() ? text.data() : "", static_cast<int>(text.size()),
                      SQLITE_STATIC);
}

} // namespace

PreferenceStore::PreferenceStore(std::filesystem::path file) : file_(std::move(file)) {
    std::string problem;
    Opened opened = open(problem);
    if (opened == Opened::damaged) {
        closeDatabase();
        values_.clear();
        if (auto moved = setAside(problem)) {
            log::error("preference store: ", file_.string(), " is damaged or not a preference store (",
                       problem, "); moved it to ", moved->string(), " and started with an empty store");
            opened = open(problem);
        }
    }
    if (opened != Opened::ok) {
        closeDatabase();
        values_.clear();
        log::error("preference store: cannot use ", file_.string(), " (", problem,
                   "); running with an in-memory store, nothing is saved this run");
    }
}

PreferenceStore::~PreferenceStore() {
    closeDatabase();
}

PreferenceStore::Opened PreferenceStore::open(std::string& problem) {
    std::error_code error;
    if (file_.has_parent_path()) {
        std::filesystem::create_directories(file_.parent_path(), error);
        if (error) {
            problem = "cannot create the folder " + file_.parent_path().string() + ": " + error.message();
            return Opened::unavailable;
        }
    }
    const int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        problem = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return Opened::unavailable;
    }
    // Until the file has passed its checks, closing must not fold its WAL into it: a damaged file
    // and its companions are set aside exactly as they were found.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    const Opened opened = checkAndPrepare(problem);
    if (opened == Opened::ok)
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return opened;
}

PreferenceStore::Opened PreferenceStore::checkAndPrepare(std::string& problem) {
    // Only damage sets a file aside; any other error (locked, no access, I/O) leaves it alone.
    auto failure = [&](int rc) {
        problem = sqlite3_errmsg(db_);
        return isDamage(rc) ? Opened::damaged : Opened::unavailable;
    };
    {
        Query check(db_, "PRAGMA quick_check(1)");
        if (!check.next())
            return failure(check.rc());
        if (const std::string verdict = check.text(0); verdict != "ok") {
            problem = "integrity check failed: " + verdict;
            return Opened::damaged;
        }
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
        Query tables(db_, "SELECT type || ' ' || name || ': ' || ifnull(sql, '') FROM sqlite_master");
        while (tables.next())
            layout.push_back(tables.text(0));
        if (tables.failed())
            return failure(tables.rc());
    }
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
    if (fresh) {
        const std::string create = "BEGIN IMMEDIATE; " + std::string(createTable) +
                                   "; PRAGMA application_id = " + std::to_string(applicationId) +
                                   "; PRAGMA user_version = " + std::to_string(schemaVersion) + "; COMMIT";
        if (const int rc = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK) {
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
    for (const auto& [statement, sql] : statements) {
        if (const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
            rc != SQLITE_OK)
            return failure(rc);
    }
    if (sqlite3_db_readonly(db_, "main") == 1)
        log::warning("preference store: ", file_.string(), " is read-only; changes hold for this run only");
    return loadAll(problem);
}

PreferenceStore::Opened PreferenceStore::loadAll(std::string& problem) {
    Query rows(db_, "SELECT key, value FROM prefs");
    while (rows.next()) {
        std::string key = rows.text(0);
        switch (rows.type(1)) {
        case SQLITE_TEXT:
            values_[key] = Entry{rows.text(1), true};
            break;
        case SQLITE_INTEGER:
            values_[key] = Entry{static_cast<int>(rows.integer(1)), true};
            break;
        case SQLITE_FLOAT:
            values_[key] = Entry{static_cast<float>(rows.real(1)), true};
            break;
        default:
            log::warning("preference store: ignored \"", key, "\" in ", file_.string(), ": not a value");
        }
    }
    if (rows.failed()) {
        problem = sqlite3_errmsg(db_);
        return isDamage(rows.rc()) ? Opened::damaged : Opened::unavailable;
    }
    return Opened::ok;
}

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
    auto taken = [&](const std::filesystem::path& name) {
        bool any = std::filesystem::exists(name, error);
        for (const char* suffix : companionSuffixes)
            any = any || std::filesystem::exists(withSuffix(name, suffix), error);
        return any;
    };
    std::filesystem::path target = withSuffix(file_, ".corrupt");
    for (int n = 1; taken(target); ++n)
        target = withSuffix(file_, ".corrupt." + std::to_string(n));

    // The database first, then whatever SQLite keeps beside it.
    auto move = [&](const std::string& suffix) {
        const auto from = withSuffix(file_, suffix);
        if (std::filesystem::exists(from, error))
            std::filesystem::rename(from, withSuffix(target, suffix), error);
        return !error;
    };
    bool moved = move("");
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
    const T* value = std::get_if<T>(&it->second.value);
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

void PreferenceStore::write(std::string_view key, Value value) {
    auto it = values_.find(key);
    // Scripts may write a setting every frame; an unchanged value that is already saved needs no
    // transaction.
    if (it != values_.end() && it->second.saved && it->second.value == value)
        return;
    const bool saved = save(key, value);
    if (it != values_.end())
        it->second = Entry{std::move(value), saved};
    else
        values_.emplace(std::string(key), Entry{std::move(value), saved});
}

bool PreferenceStore::save(std::string_view key, const Value& value) {
    if (const float* number = std::get_if<float>(&value); number && std::isnan(*number)) {
        reportOnce(nanFailure, log::concat("preference store: \"", key, "\" was set to NaN, which cannot be ",
                                           "saved; it holds for this run only"));
        return false;
    }
    if (db_ == nullptr)
        return false;
    bindText(upsert_, 1, key);
    if (const auto* text = std::get_if<std::string>(&value))
        bindText(upsert_, 2, *text);
    else if (const int* whole = std::get_if<int>(&value))
        sqlite3_bind_int(upsert_, 2, *whole);
    else
        sqlite3_bind_double(upsert_, 2, std::get<float>(value));
    return run(upsert_, "save", key);
}

void PreferenceStore::remove(std::string_view key) {
    if (const auto it = values_.find(key); it != values_.end())
        values_.erase(it);
    if (db_ == nullptr)
        return;
    bindText(erase_, 1, key);
    run(erase_, "remove", key);
}

void PreferenceStore::removeAll() {
    values_.clear();
    if (db_ != nullptr)
        run(eraseAll_, "remove every key", std::nullopt);
}

bool PreferenceStore::run(sqlite3_stmt* statement, std::string_view action,
                          std::optional<std::string_view> key) {
    const int rc = sqlite3_step(statement);
    const std::string reason = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db_);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc == SQLITE_DONE)
        return true;
    const std::string quotedKey = key ? log::concat(" \"", *key, "\"") : std::string();
    reportOnce(rc & 0xff, log::concat("preference store: could not ", action, quotedKey, " in ",
                                      file_.string(), " (", reason,
                                      "); the change holds for this run only, and further failures of "
                                      "this kind are not logged"));
    return false;
}

void PreferenceStore::reportOnce(int kind, const std::string& message) {
    if (reportedFailures_.insert(kind).second)
        log::error(message);
}

} // namespace engine
