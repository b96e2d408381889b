#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Text, integer and float values by key, saved in an SQLite file and cached whole in memory.
//
// Saving: every write is one transaction of its own in WAL mode, so a kill of the process at any
// moment leaves each key with its last committed value, never a torn one. With synchronous=NORMAL a
// power loss or an OS crash may lose the last few writes, but the file stays consistent.
// Typing: a key holds one type at a time; reading it as another type gives the caller's fallback,
// exactly like a missing key. Writing it with another type replaces the value and its type.
// Damage: a file that is not SQLite, fails its integrity check or has another table layout is moved
// to "<file>.corrupt" (".corrupt.1", ".corrupt.2"... when taken; its -wal/-shm go with it), an error
// is logged and the store starts empty. A file that cannot be opened at all (no access, locked, bad
// folder) is left alone and the store runs in memory for this run.
// Failures: a write that fails is logged once per kind of failure, never throws, and its value stays
// readable until the store is destroyed. Writing the value a key already holds costs nothing.
// Use from one thread; one store per file per process.
class PreferenceStore {
public:
    // Opens or creates the store at `file`, creating its folders.
    explicit PreferenceStore(std::filesystem::path file);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The text under `key`; `fallback` when the key is missing or holds another type.
    std::string getString(std::string_view key, std::string_view fallback = "") const;
    // The integer under `key`; `fallback` when the key is missing or holds another type.
    int getInt(std::string_view key, int fallback = 0) const;
    // The float under `key`; `fallback` when the key is missing or holds another type.
    float getFloat(std::string_view key, float fallback = 0) const;
    // True when `key` holds a value of any type.
    bool has(std::string_view key) const;

    // Stores `value` under `key` (any earlier value and type is replaced) and saves it at once.
    void setString(std::string_view key, std::string_view value);
    void setInt(std::string_view key, int value);
    // A NaN is kept for this run but never saved (SQLite cannot hold one); an error is logged.
    void setFloat(std::string_view key, float value);
    // Removes `key`; nothing happens when it is missing.
    void remove(std::string_view key);
    // Removes every key.
    void removeAll();

    // The file the store was asked to use.
    const std::filesystem::path& file() const { return file_; }
    // False when the store runs in memory only because its file could not be opened.
    bool persistent() const { return db_ != nullptr; }

private:
    using Value = std::variant<std::string, int, float>;
    struct Entry {
        Value value;
        bool saved; // false: the value lives in memory only (its write failed)
    };
    enum class Opened { ok, damaged, unavailable };

    Opened open(std::string& problem);
    Opened checkAndPrepare(std::string& problem);
    Opened loadAll(std::string& problem);
    void closeDatabase();
    std::optional<std::filesystem::path> setAside(std::string& problem);
    void write(std::string_view key, Value value);
    bool save(std::string_view key, const Value& value);
    bool run(sqlite3_stmt* statement, std::string_view action, std::optional<std::string_view> key);
    void reportOnce(int kind, const std::string& message);
    template <class T> T get(std::string_view key, T fallback) const;

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* eraseAll_ = nullptr;
    std::map<std::string, Entry, std::less<>> values_;
    std::set<int> reportedFailures_; // kinds of write failure already logged
};

} // namespace engine
