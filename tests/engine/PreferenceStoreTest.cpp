/*
 * Checks a key-value store kept in an SQLite file, looking at what a caller reads back and at what
 * stays on disk. The fixture gives each store test its own temporary folder; tests write through
 * one store, then open another on the same path so that the answers come from the file, not from
 * memory. Damage, locks, read-only permissions and killed writers are produced with raw bytes, raw
 * SQL, a second connection, changed modes and a forked process. Log text on stderr is compared
 * too, so rewording a message breaks tests. The last test covers how the default folders follow
 * environment variables.
 */
#include "engine/prefs/PreferenceStore.hpp"

#include "engine/prefs/Paths.hpp"

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <variant>

namespace {

namespace fs = std::filesystem;
using engine::PreferenceStore;

// Appends to the file name itself, where operator/ would start a new path component:
// "prefs.sqlite" with "-wal" gives "prefs.sqlite-wal", the name SQLite uses for a companion file.
fs::path withSuffix(fs::path path, const std::string& suffix) {
    path += suffix;
    return path;
}

// A file that cannot be opened reads as an empty string, not as an error, so callers that must
// tell missing from empty check fs::exists as well.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed before the function returns and the next
// reader sees all the bytes.
void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A given seed yields the same bytes on every run, because the standard fixes the output of
// mt19937. Each draw is cut down to one byte.
std::string randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

void runSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the template must live in a
        // writable string, and dir is taken from that same string afterwards.
        std::string pattern = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // The "data" folder is deliberately not made here: the tests that open this path first
        // expect the store to create it.
        file = dir / "data" / "prefs.sqlite";
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    fs::path file;
};

using Value = std::variant<std::string, int, float>;

// get_if gives null for a type the variant does not hold, so the first match picks the setter and
// the last branch is reached only by a float.
void set(PreferenceStore& store, const std::string& key, const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value))
        store.setString(key, *text);
    else if (const int* whole = std::get_if<int>(&value))
        store.setInt(key, *whole);
    else
        store.setFloat(key, std::get<float>(value));
}

// The fallbacks differ from every value passed in, so a key that is missing or has another type
// cannot pass by returning its fallback.
void expectHolds(const PreferenceStore& store, const std::string& key, const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value))
        EXPECT_EQ(store.getString(key, "fallback"), *text) << key;
    else if (const int* whole = std::get_if<int>(&value))
        EXPECT_EQ(store.getInt(key, 12345), *whole) << key;
    else
        EXPECT_EQ(store.getFloat(key, 12345.0f), std::get<float>(value)) << key;
}

TEST_F(PreferenceStoreTest, ValuesOfEachTypeRoundTripAndSurviveReopen) {
    // The text with a zero byte is built with an explicit length of 3; without it the string would
    // end at "a". The keys and texts holding quotes and SQL would change the statement if they
    // were pasted into it instead of bound.
    const std::pair<std::string, Value> cases[] = {
        {"PLAYER_NAME", std::string("Bóy ünïcode ✓")},
        {"empty text", std::string()},
        {"text with a zero byte", std::string("a\0b", 3)},
        {"x'); DELETE FROM prefs; --", std::string("'; DROP TABLE prefs; --")},
        {"", std::string("the empty key")},
        {"int min", INT_MIN},
        {"int max", INT_MAX},
        {"zero", 0},
        {"SETTINGS_VOLUME", 0.75f},
        {"tiny float", 1e-30f},
        {"negative float", -3.25f},
        {"infinity", std::numeric_limits<float>::infinity()},
    };
    {
        PreferenceStore store(file);
        // Without this check an in-memory fallback would pass the reads below and fail only after
        // reopening, hiding the real cause.
        ASSERT_TRUE(store.persistent());
        for (const auto& [key, value] : cases)
            set(store, key, value);
        // Reading starts after all the writes, so a write that disturbs an earlier key is noticed.
        for (const auto& [key, value] : cases)
            expectHolds(store, key, value);
    }
    PreferenceStore reopened(file);
    for (const auto& [key, value] : cases) {
        EXPECT_TRUE(reopened.has(key)) << key;
        expectHolds(reopened, key, value);
    }
}

TEST_F(PreferenceStoreTest, MissingOrOtherTypedKeyGivesTheFallback) {
    {
        // The inner scope closes this store, so the checks after it see what was saved, including
        // the change of type and the removal.
        PreferenceStore store(file);
        store.setInt("whole", 5);
        store.setFloat("real", 2.5f);
        store.setString("text", "7");
        store.setInt("retyped", 1);
        store.setString("retyped", "one");
        store.setInt("removed", 3);
        store.remove("removed");

        EXPECT_EQ(store.getString("whole", "fb"), "fb");
        EXPECT_EQ(store.getFloat("whole", -1.0f), -1.0f);
        EXPECT_EQ(store.getInt("real", 9), 9);
        // Stored text is not converted: "7" read as an int gives the fallback -4, not 7.
        EXPECT_EQ(store.getInt("text", -4), -4);
        EXPECT_EQ(store.getString("missing", "fb"), "fb");
        EXPECT_EQ(store.getInt("missing"), 0);
        EXPECT_EQ(store.getFloat("missing", 0.75f), 0.75f);
        EXPECT_FALSE(store.has("missing"));
    }
    PreferenceStore store(file);
    EXPECT_EQ(store.getInt("retyped", 8), 8);
    EXPECT_EQ(store.getString("retyped"), "one");
    EXPECT_FALSE(store.has("removed"));
    EXPECT_TRUE(store.has("whole"));
    store.removeAll();
    EXPECT_FALSE(store.has("whole"));
    // This second store opens while the first is still alive, so removeAll must have reached the
    // file without waiting for the close.
    EXPECT_FALSE(PreferenceStore(file).has("text"));
}

// The kill test's writer: for round n it writes, one transaction each and in this order,
// "a" = n, "blob" = payload(n), "f" = n, "b" = n, then reports n on `ackFd` as committed.
std::string payload(int round) {
    // Many pages long, so a torn write shows as a payload that does not match its round.
    return std::to_string(round) + ":" + std::string(40000, static_cast<char>('a' + round % 26));
}

// The round a payload was written in; -1 when it is not a whole payload.
int payloadRound(const std::string& text) {
    // No blob has been written yet. Round 0 matches what getInt and getFloat return for missing
    // keys, so the ordering check also holds for a store killed early.
    if (text.empty())
        return 0;
    // atoi stops at the colon, so "12:mmm..." gives 12. The payload for 12 is then rebuilt and
    // compared whole; a short or mixed text differs from it and yields -1.
    const int round = std::atoi(text.c_str());
    return text == payload(round) ? round : -1;
}

// Resumes one round above "b", the key written last. If a kill left a = 8, blob = 8, f = 7 and b =
// 7, round 8 is written again from its start; a new store has no "b" and begins at round 1.
[[noreturn]] void writeUntilKilled(const fs::path& file, int ackFd) {
    PreferenceStore store(file);
    for (int round = store.getInt("b") + 1;; ++round) {
        store.setInt("a", round);
        store.setString("blob", payload(round));
        store.setFloat("f", static_cast<float>(round));
        store.setInt("b", round);
        // The report goes out only after setInt("b") has returned, so the reader may treat a
        // received round as committed. An int is small enough for a pipe write to be atomic, so no
        // partial number arrives.
        if (write(ackFd, &round, sizeof round) != sizeof round)
            _exit(2);
    }
}

// Runs 40 writers one after another on the same file, kills each at a random moment, and checks
// after each kill that the store opens undamaged with its rounds in order.
TEST_F(PreferenceStoreTest, KillAtAnyMomentLeavesLastCommittedWritesWhole) {
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> delayMicroseconds(300, 12000);
    int committed = 0; // the last round the writer reported as committed
    int seen = 0;      // the round found after the previous kill
    for (int kill = 0; kill < 40; ++kill) {
        int ack[2];
        ASSERT_EQ(pipe(ack), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child keeps only the write end. The parent drops its own copy of that end below,
            // otherwise its read loop would never see end of file.
            close(ack[0]);
            try {
                writeUntilKilled(file, ack[1]);
            } catch (...) {
            }
            // _exit skips the fixture's cleanup and the rest of the test run, both of which belong
            // to the parent. An exception caught above ends here too, and the parent sees a normal
            // exit instead of SIGKILL.
            _exit(1);
        }
        close(ack[1]);
        // The kill lands a random while after the writer's first commit, however slowly a loaded
        // machine starts it.
        int round = 0;
        // Blocks until the first round is committed. If the child dies before that, the pipe
        // closes, read returns 0 and the assertion fails instead of hanging.
        ASSERT_EQ(read(ack[0], &round, sizeof round), static_cast<ssize_t>(sizeof round));
        committed = round;
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // The child must be reaped before the store is opened, so that the dead writer holds no
        // lock or open file any more.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer stopped by itself";
        // Rounds reported before the kill may still wait in the pipe. Draining it to the end
        // leaves the newest of them in committed.
        while (read(ack[0], &round, sizeof round) == sizeof round)
            committed = round;
        close(ack[0]);

        PreferenceStore store(file);
        ASSERT_TRUE(store.persistent());
        ASSERT_FALSE(fs::exists(withSuffix(file, ".corrupt"))) << "kill " << kill << " damaged the store";
        // A kill between the blob and float writes of round 8 gives a = 8, blob = 8, f = 7, b = 7,
        // which is allowed. A torn blob gives -1 and fails the ordering check.
        const int a = store.getInt("a");
        const int blob = payloadRound(store.getString("blob"));
        const float f = store.getFloat("f");
        const int b = store.getInt("b");
        ASSERT_EQ(f, static_cast<float>(static_cast<int>(f))) << "kill " << kill;
        // Writes land in order, so along a, blob, f, b the rounds never rise and span at most one.
        ASSERT_TRUE(a >= blob && blob >= static_cast<int>(f) && static_cast<int>(f) >= b && a - b <= 1)
            << "kill " << kill << ": a=" << a << " blob=" << blob << " f=" << f << " b=" << b;
        // b may be one above committed, when the kill fell after the commit but before the report.
        // It may never be below.
        ASSERT_GE(b, committed) << "kill " << kill << ": a committed write was lost";
        ASSERT_GE(b, seen) << "kill " << kill << ": the store went backwards";
        seen = b;
    }
    // Each pass waits for at least one committed round, and each writer starts above the last b,
    // so 40 passes must reach at least round 40.
    EXPECT_GE(seen, 40) << "the writer hardly wrote anything between kills";
}

// Makes a damaged store at the given path.
struct Damage {
    const char* name;
    // Called with a path whose folder already exists; it must leave every connection to the file
    // closed, because the test then reads the bytes and opens the store.
    std::function<void(const fs::path&)> make;
    bool withCompanions = false; // a -wal and -shm lie beside it and must move with it
};

TEST_F(PreferenceStoreTest, DamagedFileIsSetAsideAndAFreshStoreStarts) {
    const Damage cases[] = {
        {"random bytes", [](const fs::path& f) { writeFile(f, randomBytes(8192, 1)); }},
        {"text file", [](const fs::path& f) { writeFile(f, "volume = 0.75\nname = \"boy\"\n"); }},
        {"another program's database",
         [](const fs::path& f) {
             runSql(f, "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1)");
         }},
        {"a prefs table without the store's marks",
         [](const fs::path& f) { runSql(f, "CREATE TABLE prefs (key TEXT PRIMARY KEY, value TEXT)"); }},
        {"a store of an unknown version",
         [](const fs::path& f) {
             // A real store is made and closed first, and only its version number is changed. The
             // later check that "x" is missing shows that its value 1 was not carried over.
             PreferenceStore(f).setInt("x", 1);
             runSql(f, "PRAGMA user_version = 7");
         }},
        {"truncated store",
         [](const fs::path& f) {
             {
                 // 300 values of 100 bytes come to at least 30000 bytes, so the file spans many
                 // pages and cutting it to a third loses some. The store must be closed before the
                 // cut, so that its size is final.
                 PreferenceStore store(f);
                 for (int i = 0; i < 300; ++i)
                     store.setString("key " + std::to_string(i), std::string(100, 'v'));
             }
             fs::resize_file(f, fs::file_size(f) / 3);
         }},
        {"damaged file with stale companions",
         [](const fs::path& f) {
             writeFile(f, randomBytes(4096, 2));
             writeFile(withSuffix(f, "-wal"), randomBytes(5000, 3));
             writeFile(withSuffix(f, "-shm"), randomBytes(32768, 4));
         },
         true},
    };
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.name);
        // Each case gets its own folder, so the names of files set aside by one case cannot affect
        // the next.
        const fs::path where = dir / damage.name / "prefs.sqlite";
        fs::create_directories(where.parent_path());
        damage.make(where);
        // The bytes are taken before a store touches the file, as the reference for "moved
        // unchanged". The -wal text is empty in cases without companions and is compared only
        // where they exist.
        const std::string original = readFile(where);
        const std::string originalWal = readFile(withSuffix(where, "-wal"));

        testing::internal::CaptureStderr();
        {
            PreferenceStore store(where);
            EXPECT_TRUE(store.persistent());
            EXPECT_FALSE(store.has("x"));
            // Proves that the replacement store accepts writes; the value 42 is read back from
            // disk further down.
            store.setInt("x", 42);
        }
        const std::string log = testing::internal::GetCapturedStderr();
        const fs::path aside = withSuffix(where, ".corrupt");
        EXPECT_NE(log.find("[error] preference store: " + where.string() + " is damaged"), std::string::npos)
            << log;
        EXPECT_NE(log.find("moved it to " + aside.string() + " and started with an empty store"),
                  std::string::npos)
            << log;
        // Compared inside EXPECT_TRUE so that a failure does not print kilobytes of binary data.
        EXPECT_TRUE(readFile(aside) == original) << "the damaged file was changed";
        if (damage.withCompanions) {
            // The -shm is only an index that SQLite rebuilds; the -wal must move unchanged.
            EXPECT_TRUE(readFile(withSuffix(aside, "-wal")) == originalWal);
            EXPECT_TRUE(fs::exists(withSuffix(aside, "-shm")));
        }
        EXPECT_EQ(PreferenceStore(where).getInt("x"), 42);

        // A second damage keeps the first file set aside and takes the next free name.
        writeFile(where, "damaged again");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(PreferenceStore(where).has("x"));
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(readFile(aside) == original);
        // ".corrupt" is already taken by the first damaged file, so the second one gets
        // ".corrupt.1".
        EXPECT_EQ(readFile(withSuffix(where, ".corrupt.1")), "damaged again");
    }
}

// A path below a regular file cannot be created by any user, so this also fails for root, whom
// permission bits would not stop.
TEST_F(PreferenceStoreTest, UnusableLocationRunsInMemory) {
    writeFile(dir / "blocker", "a file where a folder should be");
    const fs::path where = dir / "blocker" / "prefs.sqlite";
    testing::internal::CaptureStderr();
    PreferenceStore store(where);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(store.persistent());
    EXPECT_NE(log.find("[error] preference store: cannot use " + where.string()), std::string::npos) << log;
    EXPECT_NE(log.find("running with an in-memory store"), std::string::npos) << log;
    store.setInt("SETTINGS_JOYSTICK_POSITION", 1);
    store.setString("PLAYER_NAME", "boy");
    EXPECT_EQ(store.getInt("SETTINGS_JOYSTICK_POSITION"), 1);
    EXPECT_EQ(store.getString("PLAYER_NAME"), "boy");
}

// Another connection holding the write lock, as another running copy of the game would.
class WriteLock {
public:
    // BEGIN IMMEDIATE takes the write lock at once, whereas a plain BEGIN would wait for the first
    // write. EXPECT is used because ASSERT cannot return from a constructor.
    explicit WriteLock(const fs::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~WriteLock() { release(); }
    // Clearing db_ makes a second call do nothing, so a test may release early and the destructor
    // still runs without closing the connection twice.
    void release() {
        if (!db_)
            return;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

TEST_F(PreferenceStoreTest, BusyStoreKeepsEveryWriteAndSavesItOnceFree) {
    PreferenceStore store(file);
    store.setInt("saved before", 1);
    // Taken after the store has opened and saved one key, so only the changes that follow meet the
    // lock.
    WriteLock lock(file);
    testing::internal::CaptureStderr();
    store.setInt("x", 5);
    store.setString("y", "waits in memory");
    store.remove("saved before");
    store.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
    store.flush();
    const std::string log = testing::internal::GetCapturedStderr();
    // The whole log is compared: several calls meet the lock, yet its message appears once,
    // followed by the one about NaN.
    EXPECT_EQ(log, "[error] preference store: " + file.string() +
                       " is held by another program; changes are kept and saved as soon as it is free\n"
                       "[error] preference store: \"nan\" was set to NaN, which cannot be saved; it holds "
                       "for this run only\n");
    // The three are "x", "y" and the removal of "saved before". The NaN is not counted, since it
    // will never be saved.
    EXPECT_EQ(store.unsavedChanges(), 3u);
    EXPECT_EQ(store.getInt("x"), 5);
    // NaN is unequal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(store.getFloat("nan")));
    EXPECT_TRUE(PreferenceStore(file).has("saved before")) << "nothing is saved while the lock is held";

    lock.release();
    store.flush();
    EXPECT_EQ(store.unsavedChanges(), 0u);
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getInt("x"), 5);
    EXPECT_EQ(reopened.getString("y"), "waits in memory");
    EXPECT_FALSE(reopened.has("saved before"));
    EXPECT_FALSE(reopened.has("nan"));
}

TEST_F(PreferenceStoreTest, ClosingSavesWhatABusyStoreHeld) {
    {
        PreferenceStore store(file);
        WriteLock lock(file);
        store.setInt("Score", 3800);
        // The lock is gone before the store's scope ends, and no flush is called, so closing the
        // store has to save the value without help.
        lock.release();
    }
    EXPECT_EQ(PreferenceStore(file).getInt("Score"), 3800);
}

TEST_F(PreferenceStoreTest, TransactionCommitsItsWritesTogether) {
    PreferenceStore store(file);
    store.setString("Star_Number", "1");
    store.transaction([&] {
        store.setString("Star_Number", "3");
        store.setString("Score_Number", "1600");
        // The inner call joins the outer group: it has already returned when the other reader
        // opens, and that reader still finds none of its writes.
        store.transaction([&] { store.setString("Sublevel_Unlocked", "2"); });
        // Another reader of the file still sees the state before the group.
        PreferenceStore other(file);
        EXPECT_EQ(other.getString("Star_Number"), "1");
        EXPECT_FALSE(other.has("Score_Number") || other.has("Sublevel_Unlocked"));
    });
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getString("Star_Number"), "3");
    EXPECT_EQ(reopened.getString("Score_Number"), "1600");
    EXPECT_EQ(reopened.getString("Sublevel_Unlocked"), "2");
}

// Values no caller can read (written by another program or an older version) are damage of that
// value only: the rest of the store loads, and nothing is lost without a copy.
TEST_F(PreferenceStoreTest, ValueOfAnUnreadableTypeIsKeptAsACopyAndTheStoreLoads) {
    PreferenceStore(file).setString("PLAYER_NAME", "boy");
    // The table's own checks would reject these rows, so they are switched off for this
    // connection. 5000000000 is an integer to SQLite but exceeds the 32-bit maximum of 2147483647.
    runSql(file, "PRAGMA ignore_check_constraints = 1; "
                 "INSERT INTO prefs VALUES ('Blob', x'00ff10'), ('Score_Number', 5000000000)");
    testing::internal::CaptureStderr();
    {
        // The copies are made while the store opens, so the log is already complete on the next
        // line.
        PreferenceStore store(file);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(fs::exists(withSuffix(file, ".corrupt")));
        EXPECT_EQ(store.getString("PLAYER_NAME"), "boy");
        EXPECT_FALSE(store.has("Blob") || store.has("Score_Number"));
        EXPECT_EQ(store.getString("Blob.damaged"), "x'00ff10'");
        EXPECT_EQ(store.getString("Score_Number.damaged"), "5000000000");
        EXPECT_NE(log.find("[warning] preference store: the saved \"Blob\" (x'00ff10') is neither text, a "
                           "32-bit integer nor a float, so it reads as missing; it is kept under "
                           "\"Blob.damaged\""),
                  std::string::npos)
            << log;
        // The damaged key is free for a new value; its copy under "Score_Number.damaged" stays as
        // it is.
        store.setString("Score_Number", "3800");
    }
    // A later damage of the same key takes the next free copy; the first copy stays.
    runSql(file,
           "PRAGMA ignore_check_constraints = 1; UPDATE prefs SET value = x'01' WHERE key = 'Score_Number'");
    testing::internal::CaptureStderr();
    PreferenceStore store(file);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.getString("Score_Number.damaged"), "5000000000");
    EXPECT_EQ(store.getString("Score_Number.damaged.1"), "x'01'");
}

TEST_F(PreferenceStoreTest, ReplacingAValueByAnotherTypeKeepsTheOldOne) {
    PreferenceStore store(file);
    // Traced through: the int 99999 is replaced by text and goes to ".damaged"; the text "3800" is
    // replaced by a float and goes to ".damaged.1"; 1.5 to 2.5 keeps the type, so ".damaged.2"
    // must not exist.
    store.setInt("Score_Number", 99999);
    testing::internal::CaptureStderr();
    store.setString("Score_Number", "3800");
    store.setFloat("Score_Number", 1.5f);
    store.setFloat("Score_Number", 2.5f); // same type: no copy
    testing::internal::GetCapturedStderr();
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getFloat("Score_Number"), 2.5f);
    EXPECT_EQ(reopened.getString("Score_Number.damaged"), "99999");
    EXPECT_EQ(reopened.getString("Score_Number.damaged.1"), "3800");
    EXPECT_FALSE(reopened.has("Score_Number.damaged.2"));
    EXPECT_EQ(reopened.getAsText("Score_Number"), "2.5");
}

// Runs a block as an unprivileged user when the tests run as root, who may write anything.
class UnprivilegedScope {
public:
    // The group is changed first, because a process that has given up its root user may no longer
    // change its group. The destructor goes in the opposite order for the same reason.
    UnprivilegedScope() {
        if (::geteuid() == 0)
            active_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~UnprivilegedScope() {
        if (active_) {
            EXPECT_EQ(::seteuid(0), 0);
            EXPECT_EQ(::setegid(0), 0);
        }
    }

private:
    // Stays false when the tests do not run as root, and the destructor then restores nothing.
    bool active_ = false;
};

TEST_F(PreferenceStoreTest, ReadOnlyStoreShowsItsValuesAndWarnsOnce) {
    const struct {
        // The second case leaves the file's owner write bit on but closes the folder, where SQLite
        // needs to create its companion files before it can save.
        const char* name;
        fs::perms file, folder;
    } cases[] = {
        {"read-only file", fs::perms(0444), fs::perms(0755)},
        {"read-only folder", fs::perms(0644), fs::perms(0555)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / c.name;
        const fs::path where = folder / "prefs.sqlite";
        {
            PreferenceStore store(where);
            store.setString("Star_Number", "3,2");
            store.setInt("SETTINGS_JOYSTICK_POSITION", 1);
        }
        // mkdtemp makes the folder accessible to its owner only; without this the unprivileged
        // user could not even reach the store.
        fs::permissions(dir, fs::perms(0755));
        fs::permissions(where, c.file);
        fs::permissions(folder, c.folder);
        const std::string before = readFile(where);
        std::string log;
        {
            // Declared before the store, so it is destroyed after it: the store also closes as the
            // unprivileged user.
            UnprivilegedScope user;
            testing::internal::CaptureStderr();
            PreferenceStore store(where);
            store.setString("Star_Number", "3,3");
            store.setInt("SETTINGS_JOYSTICK_POSITION", 0);
            log = testing::internal::GetCapturedStderr();
            // The store still counts as persistent, which sets this state apart from the in-memory
            // fallback; only writable() turns false.
            EXPECT_TRUE(store.persistent());
            EXPECT_FALSE(store.writable());
            EXPECT_EQ(store.getString("Star_Number"), "3,3") << "changes hold for the run";
        }
        // Restored so that the file can be reopened normally below and TearDown can delete the
        // folder's contents.
        fs::permissions(folder, fs::perms(0755));
        fs::permissions(where, fs::perms(0644));
        // Two values are set but the log must hold exactly one line, so a warning per write would
        // fail here.
        EXPECT_EQ(log, "[warning] preference store: " + where.string() +
                           " is read-only; saved progress is shown, but nothing can be saved this run\n");
        EXPECT_TRUE(readFile(where) == before) << "the file was changed";
        EXPECT_FALSE(fs::exists(withSuffix(where, ".corrupt")));
        // The changed "3,3" held only for that run; the file still gives "3,2".
        EXPECT_EQ(PreferenceStore(where).getString("Star_Number"), "3,2");
    }
}

TEST(UserDirsTest, FollowXdgVariablesElseHome) {
    struct Case {
        // A null pointer means that the variable is unset during the case.
        const char* dataHome;
        const char* configHome;
        fs::path data;
        fs::path config;
    };
    // The relative path in the last case is ignored and the folder under HOME is used instead.
    const Case cases[] = {
        {"/xdg/data", "/xdg/config", "/xdg/data/eightworlds", "/xdg/config/eightworlds"},
        {nullptr, nullptr, "/home/boy/.local/share/eightworlds", "/home/boy/.config/eightworlds"},
        {"relative/data", "", "/home/boy/.local/share/eightworlds", "/home/boy/.config/eightworlds"},
    };
    const char* names[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"};
    std::optional<std::string> saved[3];
    // The values are copied into strings because later setenv calls may invalidate the pointers
    // getenv returned. The index ties each copy to its name for the restore at the end.
    for (int i = 0; i < 3; ++i)
        if (const char* value = std::getenv(names[i]))
            saved[i] = value;
    auto put = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    for (const Case& c : cases) {
        put("XDG_DATA_HOME", c.dataHome);
        put("XDG_CONFIG_HOME", c.configHome);
        // A fixed HOME makes the expected paths independent of the machine and user running the
        // test.
        put("HOME", "/home/boy");
        // The variables change between cases within one process, so these functions must read the
        // environment on each call; a cached result would fail from the second case on.
        EXPECT_EQ(engine::userDataDir(), c.data);
        EXPECT_EQ(engine::userConfigDir(), c.config);
        EXPECT_EQ(engine::defaultPreferenceFile(), c.data / "prefs.sqlite");
        EXPECT_EQ(engine::defaultSettingsFile(), c.config / "settings.toml");
    }
    // EXPECT failures do not leave the test, so this restore still runs and later tests see the
    // original environment.
    for (int i = 0; i < 3; ++i)
        put(names[i], saved[i] ? saved[i]->c_str() : nullptr);
}

} // namespace
