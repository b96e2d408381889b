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
// Saving: every write is one transaction of its own in WAL mode (or, inside transaction(), one for
// the whole group), so a kill of the process at any moment leaves each key with its last committed
// value, never a torn one. With synchronous=NORMAL a power loss or an OS crash may lose the last few
// writes, but the file stays consistent.
// Typing: a key holds one type at a time; reading it as another type gives the caller's fallback,
// exactly like a missing key. Writing it with another type replaces the value and its type, after
// keeping the old value as a damaged copy (see keepDamaged).
// Damage: a file that is not SQLite, fails its integrity check or has another table layout is moved
// to "<file>.corrupt" (".corrupt.1", ".corrupt.2"... when taken; its -wal/-shm go with it), an error
// is logged and the store starts empty. A single value of a type the store does not hold (a BLOB, an
// integer beyond 32 bits) is damage of that value only: it reads as missing and is kept as a copy.
// A file that cannot be opened at all (no access, bad folder) is left alone and the store runs in
// memory for this run; a file that can only be read is read, and changes hold for the run only.
// Failures: a write never blocks and never throws. One that fails (another program holds the lock,
// a full disk) stays readable, is logged once per kind of failure and is saved again with the next
// write, the next flush() and when the store closes.
// Writing the value a key already holds costs nothing. Use from one thread; one store per file per
// process.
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
    // Runs `changes` and saves every write made in it in one commit: all of them or none survive a kill.
    template <class Changes> void transaction(Changes&& changes) {
        ++batchDepth_;
        struct Close {
            PreferenceStore& store;
            ~Close() {
                if (--store.batchDepth_ == 0)
                    store.commit();
            }
        } close{*this};
        changes();
    }
    // Saves the writes an earlier commit could not; costs nothing when there are none.
    void flush() { commit(); }
    // Keeps `text`, the old value of `key` that is about to be lost, under the first free name of
    // "KEY.damaged", "KEY.damaged.1", ... (nothing when one of them already holds it) and logs why.
    void keepDamaged(std::string_view key, std::string_view text, std::string_view why);
    // The value under `key` as text: text as it is, numbers in decimal; `fallback` when missing.
    std::string getAsText(std::string_view key, std::string_view fallback = "") const;
    // Changes not saved yet (the store is busy, failing or read-only).
    std::size_t unsavedChanges() const { return pending_.size() + (clearPending_ ? 1 : 0); }

    // The file the store was asked to use.
    const std::filesystem::path& file() const { return file_; }
    // False when the store runs in memory only because its file could not be opened.
    bool persistent() const { return db_ != nullptr; }
    // False when changes cannot be saved: in memory only, or the file or its folder is read-only.
    bool writable() const { return db_ != nullptr && !readOnly_; }

private:
    using Value = std::variant<std::string, int, float>;
    enum class Opened { ok, damaged, unavailable };

    Opened open(std::string& problem, bool immutable = false);
    Opened checkAndPrepare(std::string& problem);
    Opened loadAll(std::string& problem);
    void closeDatabase();
    std::optional<std::filesystem::path> setAside(std::string& problem);
    void write(std::string_view key, Value value);
    bool commit();
    bool step(sqlite3_stmt* statement);
    void reportOnce(int kind, const std::string& message);
    template <class T> T get(std::string_view key, T fallback) const;

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* eraseAll_ = nullptr;
    std::map<std::string, Value, std::less<>> values_;
    std::set<std::string, std::less<>> pending_; // keys written or removed since the last commit
    bool clearPending_ = false;                  // removeAll() not committed yet
    int batchDepth_ = 0;                         // open transaction() calls
    bool readOnly_ = false;
    std::set<int> reportedFailures_; // kinds of write failure already logged
};

} // namespace engine
