/*
 * Kills a process that is recording stage results, forty times over, and checks after each kill
 * that the stored progress can be read and has lost nothing. The child plays results into the
 * store and reports each through a pipe; the parent waits for the first report, kills the child
 * after a random delay and collects the remaining reports. The database stays in place between
 * rounds, so each child builds on what the last one left, and the parent compares the store with
 * the previous round and with every result reported so far.
 */
#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/prefs/PreferenceStore.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One stage result the recorder reported as written.
struct Recorded {
    // Sent through the pipe as raw bytes between two copies of the same program, so it must stay
    // free of pointers. At this size a pipe write goes through whole or not at all, and the reader
    // never sees half a record.
    int index, stars, score;
};

// Records random results of unlocked stages, one after another, the way the next-stage button does,
// and reports each on ackFd once it is written.
[[noreturn]] void recordUntilKilled(const fs::path& file, int ackFd, unsigned seed) {
    engine::log::setLevel(engine::log::Level::off);
    // The child inherits the parent's static tables through fork, so they are reset before the
    // stored counts are merged in below.
    LevelManager::ResetProgressTables();
    engine::PreferenceStore store(file);
    engine::World world;
    world.setService<engine::PreferenceStore>(&store);
    GamePlay& session = world.create("Session").add<GamePlay>();
    LevelManager::MergeUnlockedLevels(store);
    std::mt19937 random(seed);
    for (;;) {
        // A reference to the live table: worlds opened by a save join the draw in the next round.
        // At least one world must have an open stage, or the inner loop would never end.
        const auto& unlocked = LevelManager::subLevelsUnlocked;
        int level = 0;
        do
            level = static_cast<int>(random() % unlocked.size());
        while (unlocked[static_cast<std::size_t>(level)] <= 0);
        // The count is held to the number of stages the world has. With 2 open stages, for
        // example, subLevel becomes 0 or 1.
        const int open = std::min(unlocked[static_cast<std::size_t>(level)],
                                  LevelManager::maxSubLevels[static_cast<std::size_t>(level)]);
        session.level = level;
        session.subLevel = static_cast<int>(random() % static_cast<unsigned>(open));
        session.score = static_cast<int>(random() % 2400);
        // At 500 points a star, 1400 points give 2 stars, and the highest draw of 2399 would give
        // 4 without the limit of 3.
        session.numberOfStar = std::min(session.score / GamePlay::scorePlusStar, 3);
        // Taken before the save, so the report names the stage chosen above whatever the save does
        // to the session.
        const Recorded done{session.GetLevelIndex(), session.numberOfStar, session.score};
        session.SaveResultAndUnlock();
        // The report goes out only after the save has returned, so every reported result must be
        // found in the store. Reporting first would announce results that a kill could still
        // prevent.
        if (write(ackFd, &done, sizeof done) != sizeof done)
            _exit(2);
    }
}

// Comma-separated decimal integers and nothing else; the empty text is the empty list.
std::optional<std::vector<int>> parseList(const std::string& text) {
    std::vector<int> out;
    if (text.empty())
        return out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string::npos ? text.size() : comma;
        int value = 0;
        auto [at, ec] = std::from_chars(text.data() + start, text.data() + end, value);
        // An empty entry, as in "1,,2" or after a trailing comma, has start equal to end. Text
        // such as "2x" stops the conversion before the end, and a number too large for int sets
        // the error code. Each of these refuses the whole list.
        if (start == end || ec != std::errc() || at != text.data() + end)
            return std::nullopt;
        out.push_back(value);
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

// Every entry at least its earlier value, and no entry lost.
::testing::AssertionResult neverLower(const std::vector<int>& before, const std::vector<int>& now) {
    // Checked first because the loop below indexes the new list with positions of the old one.
    if (now.size() < before.size())
        return ::testing::AssertionFailure()
               << "the list shrank from " << before.size() << " to " << now.size();
    for (std::size_t i = 0; i < before.size(); ++i)
        if (now[i] < before[i])
            return ::testing::AssertionFailure()
                   << "entry " << i << " fell from " << before[i] << " to " << now[i];
    return ::testing::AssertionSuccess();
}

// A stage result is stored with the unlock of the stage after it, never alone.
::testing::AssertionResult resultsUnlockedTheirNext(const std::vector<int>& scores,
                                                    const std::vector<int>& unlocked) {
    const auto& max = LevelManager::maxSubLevels;
    // Counts stages across all worlds in order, matching the positions in the stored lists.
    std::size_t index = 0;
    for (std::size_t level = 0; level < max.size(); ++level)
        for (int sub = 0; sub < max[level]; ++sub, ++index) {
            // A stage past the end of the list has no result, and a score of 0 cannot be told from
            // a filled gap, so both are skipped.
            if (index >= scores.size() || scores[index] == 0)
                continue;
            const bool lastOfWorld = sub + 1 == max[level];
            // The very last stage has no stage after it to unlock.
            if (lastOfWorld && level + 1 == max.size())
                continue;
            const std::size_t world = lastOfWorld ? level + 1 : level;
            // The counts say how many stages of a world are open. A result at sub 0 needs a count
            // of 2 in the same world, while one on a world's last stage needs at least 1 in the
            // next world.
            const int need = lastOfWorld ? 1 : sub + 2;
            if (world >= unlocked.size() || unlocked[world] < need)
                return ::testing::AssertionFailure()
                       << "stage " << index << " has a result but stage " << index + 1 << " is not unlocked";
        }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(GamePlayKillTest, AKillWhileRecordingNeverLowersOrDamagesTheStoredProgress) {
    // The process id in the name keeps test runs at the same time out of each other's database.
    const fs::path file =
        fs::temp_directory_path() / ("ew-record-kill-" + std::to_string(::getpid()) + ".sqlite");
    // SQLite may leave "-wal" and "-shm" files beside the database, and they have to go with it.
    // Removing a file that is not there is no error.
    const auto cleanUp = [&] {
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(file.string() + suffix);
    };
    cleanUp();
    // The fixed seed repeats the same series of delays in every run, though the exact point where
    // a kill lands still depends on the machine.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMicroseconds(300, 12000);
    std::vector<int> stars, scores, unlocked;
    std::vector<Recorded> acknowledged;
    for (int kill = 0; kill < 40; ++kill) {
        int ack[2];
        ASSERT_EQ(pipe(ack), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ack[0]);
            // Nothing may escape from the child, or it would return into the test runner and carry
            // on as a second copy of it. For the same reason it leaves through _exit, which skips
            // the exit handlers and destructors inherited from the parent.
            try {
                recordUntilKilled(file, ack[1], static_cast<unsigned>(kill + 1));
            } catch (...) {
            }
            _exit(1);
        }
        // The parent must give up its own write end. While any write end is open, the reading loop
        // below would wait for more data instead of seeing the end of the pipe.
        close(ack[1]);
        // The kill lands a random while after the recorder's first result, however slowly a loaded
        // machine starts it.
        Recorded first{};
        // Blocks until the child has stored one result. If the child ends before that, the read
        // returns 0 and the test stops here.
        ASSERT_EQ(read(ack[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
        acknowledged.push_back(first);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so nothing is still writing when the store is
        // opened below.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the recorder stopped by itself";
        Recorded r{};
        // Records already in the pipe outlive their writer, so the results reported up to the kill
        // can still be collected. One that was saved but not yet reported is missing from this
        // list, and the store may hold it all the same.
        while (read(ack[0], &r, sizeof r) == sizeof r)
            acknowledged.push_back(r);
        close(ack[0]);

        engine::PreferenceStore store(file);
        ASSERT_TRUE(store.persistent());
        const auto nowStars = parseList(store.getString("Star_Number"));
        const auto nowScores = parseList(store.getString("Score_Number"));
        const auto nowUnlocked = parseList(store.getString("Sublevel_Unlocked"));
        ASSERT_TRUE(nowStars && nowScores && nowUnlocked)
            << "kill " << kill << ": \"" << store.getString("Star_Number") << "\" / \""
            << store.getString("Score_Number") << "\" / \"" << store.getString("Sublevel_Unlocked") << "\"";
        // The list is either not written yet or complete, with one count for each of the eight
        // worlds.
        ASSERT_TRUE(nowUnlocked->empty() || nowUnlocked->size() == 8) << "kill " << kill;
        ASSERT_FALSE(store.has("Star_Number.damaged") || store.has("Score_Number.damaged") ||
                     store.has("Sublevel_Unlocked.damaged"))
            << "kill " << kill;
        ASSERT_TRUE(resultsUnlockedTheirNext(*nowScores, *nowUnlocked)) << "kill " << kill;
        ASSERT_TRUE(neverLower(stars, *nowStars)) << "stars, kill " << kill;
        ASSERT_TRUE(neverLower(scores, *nowScores)) << "scores, kill " << kill;
        ASSERT_TRUE(neverLower(unlocked, *nowUnlocked)) << "unlocked stages, kill " << kill;
        // Goes over the reports of all rounds so far, not just this one. The stored value may be
        // higher, since a later result can have improved it.
        for (const Recorded& done : acknowledged) {
            const auto at = static_cast<std::size_t>(done.index);
            ASSERT_TRUE(at < nowStars->size() && (*nowStars)[at] >= done.stars)
                << "kill " << kill << ": stage " << at;
            ASSERT_TRUE(at < nowScores->size() && (*nowScores)[at] >= done.score)
                << "kill " << kill << ": stage " << at;
        }
        // The lists just read become the lower bound for the next round.
        stars = *nowStars;
        scores = *nowScores;
        unlocked = *nowUnlocked;
    }
    EXPECT_GE(acknowledged.size(), 40u) << "the recorder hardly recorded anything between kills";
    // More than one world with open stages means that the step from a world's last stage to the
    // next world was really taken.
    EXPECT_GT(std::count_if(unlocked.begin(), unlocked.end(), [](int n) { return n > 0; }), 1)
        << "the results should have opened a second world";
    cleanUp();
}
