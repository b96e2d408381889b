// The inputs tools/fuzz found crashing or stalling the game, kept in tests/corpus and replayed here:
// each must be refused or handled with a message. A new file needs its expected outcome below.
#include "LevelManager/Scripts/LevelManager.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "engine/scene/LoadContext.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "engine/ui/GuiSkin.hpp"
#include "support/TestWorld.hpp"

#include <algorithm>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sqlite3.h>

namespace fs = std::filesystem;

namespace {

// Directory iteration has no fixed order, so the paths are sorted to replay the corpus in the same
// order on every machine. A folder that does not exist throws, while an empty one gives an empty
// list and the calling loop then checks nothing.
std::vector<fs::path> corpus(const std::string& kind) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(EW_TEST_DIR) / "corpus" / kind))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Binary mode keeps the bytes exactly as they are stored, with no newline translation that could
// change a damaged input. A file that cannot be opened reads as empty text and raises no error
// here.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines)
        all += line + "\n";
    return all;
}

} // namespace

// Each corpus file is written over the same scene path, so the expected messages can start with
// one fixed prefix. The expected text is searched for among all errors joined together, so other
// messages may stand around it.
TEST(FuzzCorpus, BrokenScenesAreRefusedWithAMessage) {
    const std::string f = "Scenes/Broken.json: ";
    const std::map<std::string, std::string> expected{
        {"deep_children", f + "line 1, column 2687: values nest more than 200 levels deep"},
        {"deep_value", f + "line 1, column 212: values nest more than 200 levels deep"},
        {"error_flood", f + "and 180 more errors"},
        {"far_position", f + "A: \"position\" must lie within 1000000 of the origin"},
        {"huge_scale", f + "A: expected [x, y] or [x, y, z], got a list"},
        {"long_template_name", "no template \"" + std::string(300, 't') + "\""},
        {"negative_collider_size",
         f + "A: BoxCollider.size: expected a width and height of 0 or more, got [-1,2]"},
        {"negative_huge_scale", f + "A: \"scale\" must lie between -10000 and 10000"},
        {"number_too_big", f + "number overflow parsing '1e999'"},
        {"tiny_cell", f + "terrain: \"cell\" must lie between 0.001 and 1000"},
    };
    for (const fs::path& file : corpus("scenes")) {
        SCOPED_TRACE(file.filename().string());
        const auto want = expected.find(file.stem().string());
        // This has to be an ASSERT: want is dereferenced further down, which is not allowed for
        // the end iterator.
        ASSERT_NE(want, expected.end()) << "add the expected message of this corpus file";
        testing_support::TempAssets assets({"Main Menu", "Broken"});
        assets.write("Scenes/Broken.json", readFile(file));
        engine::World world(assets.root());
        std::vector<std::unique_ptr<engine::Object>> roots;
        std::vector<std::string> errors;
        EXPECT_FALSE(world.scenes().build("Broken", roots, errors));
        EXPECT_NE(joined(errors).find(want->second), std::string::npos) << joined(errors);
        // The limit is the number of errors shown plus one, which leaves room for a closing line
        // such as "and 180 more errors".
        EXPECT_LE(errors.size(), std::size_t(engine::LoadContext::shownErrors + 1));
    }
}

TEST(FuzzCorpus, BrokenSkinsAreRefusedWithAMessage) {
    for (const fs::path& file : corpus("skins")) {
        SCOPED_TRACE(file.filename().string());
        testing_support::TempAssets assets;
        assets.write("Skins/Broken.json", readFile(file));
        engine::World world(assets.root());
        std::string error;
        EXPECT_EQ(engine::GuiSkin::loadAsset(world.assets(), "Skins/Broken", error), nullptr);
        EXPECT_NE(error.find("padding: expected pixels from 0 to 1000"), std::string::npos) << error;
    }
}

TEST(FuzzCorpus, InputScriptsPlayEveryLine) {
    const fs::path file = fs::path(EW_TEST_DIR) / "corpus" / "inputs" / "taps_at_one_time.input";
    std::vector<std::string> errors;
    engine::InputScript script = engine::loadInputScript(file, errors);
    ASSERT_TRUE(errors.empty()) << joined(errors);
    engine::InputPlayer player(std::move(script));
    engine::Input input;
    // Opens the frame that the taps of time 0 are applied to.
    input.beginFrame();
    player.apply(0, input);
    // Every tap of the frame takes its own finger, the lowest free one.
    std::set<int> fingers;
    for (int i = 0; i < input.touchCount(); ++i)
        fingers.insert(input.touch(i).fingerId);
    EXPECT_EQ(input.touchCount(), 3000);
    // A set drops duplicates, so 3000 entries mean that no two taps share a finger.
    EXPECT_EQ(fingers.size(), 3000u);
    // The last element of the sorted set is the highest id. With 3000 different ids counted from
    // 0, a highest of 2999 means there is no gap.
    EXPECT_EQ(*fingers.rbegin(), 2999);
}

// Damaged values of the saved progress: the store loads, the value is kept as a copy, and the level
// select's tables come out sound.
TEST(FuzzCorpus, DamagedStoredValuesLoseNothing) {
    // The checks take the reopened store because some of them look at the copy kept under the
    // ".damaged" key and others at the static tables of LevelManager.
    const std::map<std::string, std::function<void(engine::PreferenceStore&)>> expected{
        {"blob_value",
         [](engine::PreferenceStore& store) {
             EXPECT_EQ(store.getString("Star_Number.damaged"), "x'332c32'");
             EXPECT_TRUE(LevelManager::starNumbers.empty());
         }},
        {"huge_star_count",
         [](engine::PreferenceStore&) {
             // The first score stands at the largest int instead of wrapping round to a negative
             // number.
             EXPECT_EQ(LevelManager::levelScores, (std::vector<int>{INT32_MAX, 1500}));
         }},
        {"integer_beyond_32_bits",
         [](engine::PreferenceStore& store) {
             EXPECT_EQ(store.getString("Score_Number.damaged"), "99999999999");
         }},
    };
    for (const fs::path& file : corpus("stores")) {
        SCOPED_TRACE(file.filename().string());
        const auto check = expected.find(file.stem().string());
        ASSERT_NE(check, expected.end()) << "add the expected outcome of this corpus file";
        testing_support::TempAssets assets;
        const fs::path where = assets.root() / "prefs.sqlite";
        // The temporary store creates the database, writes one sound value and is destroyed at the
        // end of this statement, before SQLite opens the same file directly. The name is read back
        // later to show that the neighbours of a damaged value survive.
        engine::PreferenceStore(where).setString("PLAYER_NAME", "boy");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(where.c_str(), &db), SQLITE_OK);
        const std::string sql = "PRAGMA ignore_check_constraints = 1; " + readFile(file);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);

        // The tables are static and would otherwise carry the progress of the previous corpus file
        // into this one.
        LevelManager::ResetProgressTables();
        // Whatever opening the store prints to stderr is captured and dropped. Each capture must
        // be ended by GetCapturedStderr before the next round starts another.
        testing::internal::CaptureStderr();
        engine::PreferenceStore store(where);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(fs::exists(where.string() + ".corrupt"));
        EXPECT_EQ(store.getString("PLAYER_NAME"), "boy");
        // These two calls fill the static tables from the store, so they must come before the
        // check that reads them.
        LevelManager::InitStars(store);
        LevelManager::InitScores(store);
        check->second(store);
    }
    // Leaves no progress of the last file behind for other tests in the same process.
    LevelManager::ResetProgressTables();
}
