/*
 * Checks the rules a session keeps: how points become stars and lives, what a death does, which
 * stage opens next, how results join stored progress, and what the canvases show. Several tests
 * walk a table of cases, set the session's fields or the static LevelManager tables directly, and
 * compare the outcome in memory and in the store. Progress cases reset both the tables and the
 * store, since either would carry over. The fields level and subLevel count from 0 and scene names
 * from 1, so level 6 with subLevel 5 is "Level 7_6".
 */
#include "GamePlayFixture.hpp"

#include <nlohmann/json.hpp>

using namespace stage_flow;
using Unlocked = std::array<int, 8>;

namespace {

using GamePlayTest = StageFlowTest;

// Each zero brings its own comma, so the value of the next stage can be appended directly: 3 gives
// "0,0,0,".
std::string repeatZeros(int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "0,";
    return text;
}

} // namespace

TEST_F(GamePlayTest, AddToScoreGivesStarsPerFiveHundredAndALifePerThreeThousand) {
    struct Case {
        std::vector<int> amounts;
        int score, lives, stars, nextLife;
    };
    // Reaching a threshold exactly counts: 2900 points leave 5 lives, 3000 give the sixth and move
    // the next threshold to 6000. A single call of 6500 passes two thresholds but gives one life;
    // the extra point afterwards finds 6501 above 6000 and gives the seventh, with 9000 next.
    // Stars stop at 3.
    const std::vector<Case> cases{
        {std::vector<int>(14, 100), 1400, 5, 2, 3000},
        {std::vector<int>(15, 100), 1500, 5, 3, 3000},
        {std::vector<int>(29, 100), 2900, 5, 3, 3000},
        {std::vector<int>(30, 100), 3000, 6, 3, 6000},
        // One life per call at most, and the next call catches up by one more.
        {{6500}, 6500, 6, 3, 6000},
        {{6500, 1}, 6501, 7, 3, 9000},
        {{499}, 499, 5, 0, 3000},
    };
    play("Level 1_1");
    for (const Case& c : cases) {
        GamePlay& s = session();
        // The cases share one session, so each puts the fields back to the start of an attempt.
        // The score of 0 is what makes the next points the first ones.
        s.score = 0;
        s.playerLives = 5;
        s.numberOfStar = 0;
        s.nextScorePlusLive = 12345; // the first points of an attempt reset it
        for (int amount : c.amounts)
            s.AddToScore(amount);
        const std::string what =
            std::to_string(c.amounts.size()) + " calls of " + std::to_string(c.amounts[0]);
        EXPECT_EQ(s.CurrentScore(), c.score) << what;
        EXPECT_EQ(s.playerLives, c.lives) << what;
        EXPECT_EQ(s.numberOfStar, c.stars) << what;
        EXPECT_EQ(s.nextScorePlusLive, c.nextLife) << what;
    }
}

TEST_F(GamePlayTest, DeathWithTwoLivesReloadsTheStageWithTheSameSession) {
    play("Level 1_2");
    GamePlay* kept = &session();
    // One life is lost to the death, which leaves 1, enough to play on.
    kept->playerLives = 2;
    kept->AddToScore(1100);
    kept->ProcessPlayerDeath();
    world->frame(step); // the reload happens at the end of this frame

    // The reloaded scene brought a session of its own; until it goes it answers with the kept lives.
    std::vector<GamePlay*> both = world->findAll<GamePlay>();
    ASSERT_EQ(both.size(), 2u);
    // The kept session must be found first, since find and the fixture's accessors should lead to
    // it and not to the newcomer.
    EXPECT_EQ(both[0], kept);
    EXPECT_FALSE(both[1]->isBase);
    EXPECT_EQ(both[1]->GetPlayerLives(), 1);

    // By now the newcomer has gone, and the kept session starts the stage again with its score and
    // stars back at 0.
    frames(2);
    EXPECT_EQ(world->sceneName(), "Level 1_2");
    ASSERT_EQ(sessionCount(), 1);
    EXPECT_EQ(&session(), kept);
    EXPECT_EQ(kept->playerLives, 1);
    EXPECT_EQ(kept->score, 0);
    EXPECT_EQ(kept->numberOfStar, 0);
    EXPECT_EQ(text("Play/Lives").text, "1") << "the kept canvases show the kept session";
}

TEST_F(GamePlayTest, DeathOnTheLastLifeEndsTheGameWithoutRecording) {
    play("Level 1_2");
    session().playerLives = 1;
    // Enough for three stars, so a result recorded on the way out would leave the star key in the
    // store.
    session().AddToScore(1600);
    session().ProcessPlayerDeath();
    frames(2);
    EXPECT_EQ(world->sceneName(), "Success");
    EXPECT_EQ(sessionCount(), 0);
    EXPECT_FALSE(prefs->has("Star_Number"));
}

TEST_F(GamePlayTest, UnlockingTheNextStage) {
    struct Case {
        std::string scene;
        Unlocked before;
        bool unlocksNew, lastOfLevel;
        std::string next;
        Unlocked after;
    };
    // Each array holds the number of open stages per world. Finishing 1_1 raises the first count
    // from 1 to 2; finishing 1_3, the last stage of its world, leaves that count at 3 and raises
    // the next world's from 0 to 1. Stage 8_1 has nothing after it, so "Success" comes next and
    // the counts stay as they were.
    const std::vector<Case> cases{
        {"Level 1_1", {1, 0, 0, 0, 0, 0, 0, 0}, true, false, "Level 1_2", {2, 0, 0, 0, 0, 0, 0, 0}},
        {"Level 1_3", {3, 0, 0, 0, 0, 0, 0, 0}, true, true, "Level 2_1", {3, 1, 0, 0, 0, 0, 0, 0}},
        // A replay of a completed stage unlocks nothing new but still names the next stage.
        {"Level 1_1", {3, 0, 0, 0, 0, 0, 0, 0}, false, false, "Level 1_2", {3, 0, 0, 0, 0, 0, 0, 0}},
        {"Level 1_3", {3, 2, 0, 0, 0, 0, 0, 0}, false, true, "Level 2_1", {3, 2, 0, 0, 0, 0, 0, 0}},
        {"Level 7_6", {3, 4, 4, 4, 6, 4, 6, 0}, true, true, "Level 8_1", {3, 4, 4, 4, 6, 4, 6, 1}},
        {"Level 8_1", {3, 4, 4, 4, 6, 4, 6, 1}, false, true, "Success", {3, 4, 4, 4, 6, 4, 6, 1}},
    };
    for (const Case& c : cases) {
        LevelManager::ResetProgressTables();
        LevelManager::subLevelsUnlocked = c.before;
        prefs->removeAll();
        play(c.scene);
        GamePlay& s = session();
        // Both questions are asked before UnlockNextLevel, which changes the counts behind the
        // answer: once 1_2 is open, stage 1_1 no longer unlocks anything new.
        EXPECT_EQ(s.isUnlockNextLevel(), c.unlocksNew) << c.scene;
        EXPECT_EQ(s.isNewMainLevelNext(), c.lastOfLevel) << c.scene;
        const std::string parent = std::to_string(s.ParentLevel()) + "_" + std::to_string(s.SubLevel());
        EXPECT_EQ(s.UnlockNextLevel(), c.next) << c.scene;
        EXPECT_EQ(LevelManager::subLevelsUnlocked, c.after) << c.scene;
        EXPECT_EQ(std::to_string(s.ParentLevel()) + "_" + std::to_string(s.SubLevel()), parent)
            << "ParentLevel and SubLevel still name the stage just completed";
        if (c.next == "Success")
            EXPECT_FALSE(prefs->has("Sublevel_Unlocked")) << "the last stage saves nothing";
        else
            EXPECT_EQ(prefs->getString("Sublevel_Unlocked"),
                      LevelManager::JoinNumbers({c.after.begin(), c.after.end()}))
                << c.scene;
    }
}

TEST_F(GamePlayTest, UnlockingNeverWritesLessProgressThanTheStoreHolds) {
    // A stage started without the level select (a test run) has not merged the stored counts.
    prefs->setString("Sublevel_Unlocked", "3,2,0,0,0,0,0,0");
    play("Level 1_1");
    EXPECT_FALSE(session().isUnlockNextLevel()) << "stage 1_2 is open in the store";
    EXPECT_EQ(session().UnlockNextLevel(), "Level 1_2");
    EXPECT_EQ(prefs->getString("Sublevel_Unlocked"), "3,2,0,0,0,0,0,0");
}

TEST_F(GamePlayTest, RecordingAStageKeepsTheBest) {
    struct Case {
        std::string storedStars, storedScores;
        int level, subLevel, stars, score;
        std::string wantStars, wantScores;
        int topScore;
    };
    // Stars and score are kept as separate bests, so 3 stars with 900 points over 2 stars with
    // 1200 give 3 and 1200. In the case of ",2,,1," the empty entries are skipped and leave 2 and
    // 1; the first becomes 3 stars, worth 1500 at 500 each, which beats the 100 points played.
    // Level 7 with subLevel 0 is preceded by 31 stages, hence the 31 zeros.
    const std::vector<Case> cases{
        {"", "", 0, 0, 2, 1200, "2", "1200", 1200},
        {"2", "1200", 0, 0, 1, 1500, "2", "1500", 1500},
        {"2", "1200", 0, 0, 3, 900, "3", "1200", 1200},
        {"2", "1200", 0, 1, 3, 1750, "2,3", "1200,1750", 1750},
        // Gaps are filled with 0; starred stages without a score count 500 per star.
        {"1,1,1", "", 1, 2, 2, 1200, "1,1,1,0,0,2", "500,500,500,0,0,1200", 1200},
        {",2,,1,", "", 0, 0, 3, 100, "3,1", "1500,500", 1500},
        {"", "", 7, 0, 1, 600, repeatZeros(31) + "1", repeatZeros(31) + "600", 600},
    };
    play("Level 1_1");
    for (const Case& c : cases) {
        LevelManager::ResetProgressTables();
        prefs->removeAll();
        // An empty text in the table stands for a key that was never written, so nothing is stored
        // for it.
        if (!c.storedStars.empty())
            prefs->setString("Star_Number", c.storedStars);
        if (!c.storedScores.empty())
            prefs->setString("Score_Number", c.storedScores);
        GamePlay& s = session();
        // The fields are set directly, which lets one loaded scene stand in for every stage in the
        // table.
        s.level = c.level;
        s.subLevel = c.subLevel;
        s.numberOfStar = c.stars;
        s.score = c.score;
        s.SaveStars();
        const std::string what = "stage " + std::to_string(c.level + 1) + "_" +
                                 std::to_string(c.subLevel + 1) + " over \"" + c.storedStars + "\"";
        EXPECT_EQ(prefs->getString("Star_Number"), c.wantStars) << what;
        EXPECT_EQ(prefs->getString("Score_Number"), c.wantScores) << what;
        EXPECT_EQ(s.GetLevelTopScore(), c.topScore) << what;
    }
}

TEST_F(GamePlayTest, GarbageUnderTheProgressKeysIsKeptAsideAndPlayGoesOn) {
    prefs->setString("Star_Number", "x,2,y");
    prefs->setString("Score_Number", "zz");
    prefs->setString("Sublevel_Unlocked", "a,b");
    play("Level 1_1");
    GamePlay& s = session();
    s.AddToScore(600);
    s.SaveStars();
    EXPECT_EQ(s.UnlockNextLevel(), "Level 1_2");

    // Entries that are not numbers count as 0. The 600 points give stage 1_1 its one star, and the
    // 2 that could be read stays in place. With no usable scores stored, those two stars are worth
    // 1000, while the third stage has neither stars nor points.
    EXPECT_EQ(prefs->getString("Star_Number"), "1,2,0");
    EXPECT_EQ(prefs->getString("Score_Number"), "600,1000,0");
    EXPECT_EQ(prefs->getString("Sublevel_Unlocked"), "2,0,0,0,0,0,0,0");
    EXPECT_EQ(prefs->getString("Star_Number.damaged"), "x,2,y");
    EXPECT_EQ(prefs->getString("Score_Number.damaged"), "zz");
    EXPECT_EQ(prefs->getString("Sublevel_Unlocked.damaged"), "a,b");
}

TEST_F(GamePlayTest, DisplayFollowsTheSession) {
    play("Level 1_3");
    EXPECT_EQ(text("Play/Stage").text, "1|3");
    GamePlay& s = session();
    s.AddToScore(1000);
    // The texts and star pictures are compared after a further frame, not straight after the
    // points are added.
    frames(1);
    EXPECT_EQ(text("Play/Lives").text, "5");
    EXPECT_EQ(text("Play/Score").text, "1,000");
    EXPECT_EQ(text("End/Score").text, "1,000");
    // At 500 points a star, 1000 points light the first two pictures and leave the third faint.
    const engine::Color white{1, 1, 1, 1}, faint{0, 0, 0, 0.3f};
    EXPECT_EQ(image("Play/S1").color, white);
    EXPECT_EQ(image("Play/S2").color, white);
    EXPECT_EQ(image("Play/S3").color, faint);
    // The stage-end canvas must show the same stars as the canvas in play.
    for (const char* k : {"1", "2", "3"})
        EXPECT_EQ(image(std::string("End/S") + k).color, image(std::string("Play/S") + k).color) << k;
    EXPECT_TRUE(world->screen().keepAwake);
}

TEST_F(GamePlayTest, StageComesFromTheSceneNameOrElseFromTheSceneData) {
    play("Level 7_6");
    EXPECT_EQ(session().level, 6);
    EXPECT_EQ(session().subLevel, 5);
    // The six worlds before hold 3, 4, 4, 4, 6 and 4 stages, 25 in all, and subLevel 5 brings the
    // index to 30.
    EXPECT_EQ(session().GetLevelIndex(), 30);

    // A scene not named "Level W_S" (a test stage) plays the stage its data sets.
    assets.write("Scenes/Main Menu.json", R"({"objects": [{"name": "Session", "template": "Session",
        "fields": {"GamePlay": {"level": 1, "subLevel": 2}}}]})");
    play("Main Menu");
    GamePlay& s = session();
    EXPECT_EQ(text("Play/Stage").text, "2|3");
    // The second world has four stages, so the one after 2_3 is still in the same world.
    // ParentLevel and SubLevel go on naming 2_3.
    EXPECT_EQ(s.UnlockNextLevel(), "Level 2_4");
    EXPECT_EQ(s.ParentLevel(), 2);
    EXPECT_EQ(s.SubLevel(), 3);

    nlohmann::json report;
    s.AddToScore(700);
    world->collectReport(report);
    // The whole object is compared, so a field added to the session's report has to be added here
    // too. The stage is written counting from 1, while level and subLevel are the raw values
    // counting from 0.
    EXPECT_EQ(
        report["session"],
        (nlohmann::json{
            {"stage", "2_3"}, {"level", 1}, {"subLevel", 2}, {"lives", 5}, {"score", 700}, {"stars", 1}}));
}
