#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace highscore {

// One checked submission.
struct Submission {
    std::string device;
    int stars = 0;
    std::int64_t score = 0;
    std::string name;
};

// One row of the world table.
struct TableRow {
    int rank = 0;
    std::string name;
    int stars = 0;
    std::int64_t score = 0;
    bool me = false; // the row of the device that asked
};

// The best result of every device, in an SQLite file (WAL), reached only through prepared statements.
//
// A device has one row. A new submission replaces its score and stars when it is better (a higher
// score, or the same score with more stars) and always replaces its name, so a renamed player shows
// the new name. Ranks go by score, then stars, then whoever reached the result first.
// Safe to use from several threads at once (one lock around the database).
class ScoreTable {
public:
    // Opens or creates the table at `file` (":memory:" for none); throws std::runtime_error with the
    // reason when it cannot.
    explicit ScoreTable(const std::filesystem::path& file);
    ~ScoreTable();
    ScoreTable(const ScoreTable&) = delete;
    ScoreTable& operator=(const ScoreTable&) = delete;

    // Records a submission and returns the table as this device sees it: the `top` best rows, then the
    // device's own row when it is not among them. Throws std::runtime_error when the database fails.
    std::vector<TableRow> submit(const Submission& submission, int top);
    // The rows stored.
    int rowCount();

private:
    std::vector<TableRow> tableFor(std::string_view device, int top);
    void close();
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* ranked_ = nullptr;
    sqlite3_stmt* count_ = nullptr;
    std::mutex mutex_;
};

} // namespace highscore
