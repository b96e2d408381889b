/*
 * Keeps one best result per device in a SQLite file and ranks the devices. The constructor opens
 * the file, creates the table if needed and prepares three statements, which are reused until
 * close() finalizes them. submit stores and then reads the ranking under one lock, so its rows
 * already reflect the new submission. Failures are thrown as std::runtime_error.
 */
#include "ScoreTable.hpp"

#include <sqlite3.h>
#include <stdexcept>

namespace highscore {

namespace {

constexpr const char* schema = R"(
    PRAGMA journal_mode = WAL;
    PRAGMA synchronous = NORMAL;
    CREATE TABLE IF NOT EXISTS scores (
        device   TEXT PRIMARY KEY,
        name     TEXT NOT NULL,
        stars    INTEGER NOT NULL,
        score    INTEGER NOT NULL,
        achieved INTEGER NOT NULL -- order in which rows reached their result; breaks ties in rank
    );
)";

// (score, stars) compared as a pair: the submission wins only when it is better.
constexpr const char* upsertSql = R"(
    INSERT INTO scores (device, name, stars, score, achieved)
    VALUES (?1, ?2, ?3, ?4, (SELECT COALESCE(MAX(achieved), 0) + 1 FROM scores))
    ON CONFLICT (device) DO UPDATE SET
        name = excluded.name,
        stars = CASE WHEN (excluded.score, excluded.stars) > (score, stars) THEN excluded.stars ELSE stars END,
        achieved = CASE WHEN (excluded.score, excluded.stars) > (score, stars) THEN excluded.achieved ELSE achieved END,
        score = CASE WHEN (excluded.score, excluded.stars) > (score, stars) THEN excluded.score ELSE score END
)";

// Equal score and stars rank by who got there first; device settles what is left, so the order is
// fixed. With ?2 = 20 and the device at rank 57, 21 rows come back, the last with rank 57.
constexpr const char* rankedSql = R"(
    WITH ranked AS (
        SELECT device, name, stars, score,
               ROW_NUMBER() OVER (ORDER BY score DESC, stars DESC, achieved ASC, device ASC) AS rank
        FROM scores)
    SELECT rank, name, stars, score, device = ?1 FROM ranked WHERE rank <= ?2 OR device = ?1 ORDER BY rank
)";

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    // The message is built before the throw unwinds, so it is read before a Reset makes further
    // calls on the connection.
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// Resets a statement when a step is over, whatever way it ends.
struct Reset {
    sqlite3_stmt* statement;
    ~Reset() {
        // Resetting ends a statement that stopped part way, but keeps its bound values, so those
        // are cleared separately.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

} // namespace

ScoreTable::ScoreTable(const std::filesystem::path& file) {
    // NOMUTEX leaves out SQLite's own locking of the connection, so mutex_ has to guard its use
    // between threads.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle, which holds the error text and must be closed.
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open " + file.string() + ": " + reason);
    }
    try {
        // Set before the schema runs, since that can already meet another connection's lock;
        // SQLite then retries for up to 2 seconds.
        sqlite3_busy_timeout(db_, 2000);
        if (sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(db_, "cannot set up " + file.string());
        // Preparing checks the column names, so an existing table with other columns is noticed
        // here and not at the first submission.
        if (sqlite3_prepare_v2(db_, upsertSql, -1, &upsert_, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db_, rankedSql, -1, &ranked_, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM scores", -1, &count_, nullptr) != SQLITE_OK)
            fail(db_, file.string() + " has an unexpected table layout");
    } catch (...) {
        // The destructor does not run when a constructor throws.
        close();
        throw;
    }
}

ScoreTable::~ScoreTable() {
    close();
}

void ScoreTable::close() {
    // Statements go first, because sqlite3_close refuses while any is left. Finalizing null does
    // nothing, so a second call has no effect.
    sqlite3_finalize(upsert_);
    sqlite3_finalize(ranked_);
    sqlite3_finalize(count_);
    upsert_ = ranked_ = count_ = nullptr;
    sqlite3_close(db_);
    db_ = nullptr;
}

std::vector<TableRow> ScoreTable::submit(const Submission& submission, int top) {
    std::lock_guard lock(mutex_);
    {
        // With (3400, 12) stored, 3400 with 13 stars replaces it, while 3300 with 30 stars changes
        // only the name. The block ends the write before the ranking is read.
        Reset reset{upsert_};
        sqlite3_bind_text(upsert_, 1, submission.device.data(), static_cast<int>(submission.device.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert_, 2, submission.name.data(), static_cast<int>(submission.name.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int(upsert_, 3, submission.stars);
        sqlite3_bind_int64(upsert_, 4, submission.score);
        if (sqlite3_step(upsert_) != SQLITE_DONE)
            fail(db_, "cannot store the submission");
    }
    return tableFor(submission.device, top);
}

std::vector<TableRow> ScoreTable::tableFor(std::string_view device, int top) {
    // Takes no lock itself: submit calls it with mutex_ held.
    Reset reset{ranked_};
    sqlite3_bind_text(ranked_, 1, device.data(), static_cast<int>(device.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(ranked_, 2, top);
    std::vector<TableRow> rows;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(ranked_)) == SQLITE_ROW) {
        TableRow row;
        row.rank = sqlite3_column_int(ranked_, 0);
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(ranked_, 1));
        // The text pointer lasts only until the next step, so the name is copied.
        row.name = name ? std::string(name, static_cast<std::size_t>(sqlite3_column_bytes(ranked_, 1))) : "";
        row.stars = sqlite3_column_int(ranked_, 2);
        row.score = sqlite3_column_int64(ranked_, 3);
        row.me = sqlite3_column_int(ranked_, 4) != 0;
        rows.push_back(std::move(row));
    }
    // The loop also ends on an error, which must not pass for a shorter table.
    if (step != SQLITE_DONE)
        fail(db_, "cannot read the table");
    return rows;
}

int ScoreTable::rowCount() {
    std::lock_guard lock(mutex_);
    Reset reset{count_};
    // COUNT(*) gives one row even for an empty table, so any other result is a failure.
    if (sqlite3_step(count_) != SQLITE_ROW)
        fail(db_, "cannot count the rows");
    return sqlite3_column_int(count_, 0);
}

} // namespace highscore
