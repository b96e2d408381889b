/*
 * Drives the stage-end menu through whole scene changes and checks what reaches the preferences. A
 * test plays a stage, adds score, calls a menu operation and runs frames, because the new scene is
 * loaded by a frame and not within the call. Results and unlocks are stored as comma-separated
 * lists, which the tests compare as text. The first group runs with adverts off. The second puts a
 * simulated network under the same menu and moves its clock by hand, so a transition can be held
 * open while an advert shows.
 */
#include "GamePlayFixture.hpp"
#include "Scripts/LevelExit.hpp"
#include "engine/ads/SimulatedAdNetwork.hpp"

#include <nlohmann/json.hpp>

using namespace stage_flow;
using engine::SimulatedAdNetwork;

namespace {

using MenuTest = StageFlowTest;

// Star list for the stages before the last one. The unlock table 3, 4, 4, 4, 6, 4, 6, 1 adds up to
// 32 stages, so Level 8_1 comes after 31 unplayed ones, each stored as a zero with its comma.
std::string repeatedZeros31() {
    std::string text;
    for (int i = 0; i < 31; ++i)
        text += "0,";
    return text;
}

// Adverts on, through a simulated network that fills every load at once and whose clock moves only
// with the frames.
class MenuWithAdvertsTest : public StageFlowTest {
protected:
    std::unique_ptr<SimulatedAdNetwork> network;

    // The base set-up runs first because it provides the settings and world used below. The
    // network is registered before a test calls play, so the stage starts with it in place.
    void SetUp() override {
        StageFlowTest::SetUp();
        engine::SimulatedAdOptions o;
        o.fillRate = 1;
        o.loadDelay = 0;
        o.manualClock = true;
        network = std::make_unique<SimulatedAdNetwork>(o);
        settings.adsMode = "simulated";
        world->setService<engine::AdNetwork>(network.get());
    }
    void TearDown() override {
        world.reset(); // the controller goes before its network
        network.reset();
    }
    // Frames with the network's clock moving along.
    void advance(int n) {
        // The frame comes first and the network's clock second, so whatever the network does in
        // one round is met by the world in the next.
        for (int i = 0; i < n; ++i) {
            world->frame(step);
            network->advanceTime(step);
        }
    }
    // Reads the count from the world's own report, so it covers adverts shown in earlier scenes as
    // well as the present one.
    int interstitialsShown() {
        nlohmann::json report;
        world->collectReport(report);
        return report["ads"]["interstitialsShown"].get<int>();
    }
};

} // namespace

// The two halves differ in timing: preferences are written inside LoadNextLevel, while the scene
// changes in the frame after it. The unlock list holds one count per world, so a leading 2 means
// that 1_1 and 1_2 are open.
TEST_F(MenuTest, NextStageWithAdvertsOffRecordsUnlocksAndLoadsInTheSameFrame) {
    play("Level 1_1");
    session().AddToScore(1200);
    menu().LoadNextLevel();
    EXPECT_EQ(prefs->getString("Star_Number"), "2") << "recorded within the call";
    EXPECT_EQ(prefs->getString("Score_Number"), "1200");
    EXPECT_EQ(prefs->getString("Sublevel_Unlocked"), "2,0,0,0,0,0,0,0");
    world->frame(step);
    EXPECT_EQ(world->sceneName(), "Level 1_2");
    ASSERT_EQ(sessionCount(), 1);
    EXPECT_EQ(session().playerLives, 5) << "a fresh session for the next stage";
    EXPECT_EQ(session().score, 0);
}

TEST_F(MenuTest, NextStageOfANewWorldShowsItsCardForThreeSeconds) {
    // World 1 has all three of its stages open and world 2 none, so the step from 1_3 goes to 2_1
    // and must raise the second entry from 0 to 1.
    LevelManager::subLevelsUnlocked = {3, 0, 0, 0, 0, 0, 0, 0};
    play("Level 1_3");
    GamePlay* old = &session();
    engine::Ref<GamePlay> oldSession = old; // a freed session's address may be reused
    menu().LoadNextLevel();
    EXPECT_TRUE(canvasOn<NextLexelCanvas>());
    EXPECT_FALSE(canvasOn<GameEndCanvas>());
    // Icons are indexed from zero, so world 2 takes entry 1 while its badge reads 2.
    EXPECT_EQ(image("Card/Picture").sprite, old->LevelIcons[1]);
    EXPECT_EQ(text("Card/Badge/Number").text, "2");
    EXPECT_EQ(text("Card/Badge/Label").text, "WORLD") << "only the first text shows the number";
    EXPECT_EQ(LevelManager::subLevelsUnlocked[1], 1);

    // Stops just short of the three seconds: the old scene and the old session must still be
    // there. The 0.2 s further down carries the total to about 3.1 s, past the change.
    frames(static_cast<int>(2.9 / step));
    EXPECT_EQ(world->sceneName(), "Level 1_3");
    EXPECT_EQ(&session(), old);
    // Both presses arrive while the card is up. Had EndLevel been obeyed, the scene would be the
    // level select; had the second LoadNextLevel counted, the unlock table could have moved on
    // again.
    menu().LoadNextLevel();
    menu().EndLevel();
    frames(static_cast<int>(0.2 / step));
    EXPECT_EQ(world->sceneName(), "Level 2_1") << "presses during the card change nothing";
    ASSERT_EQ(sessionCount(), 1);
    EXPECT_FALSE(oldSession) << "a new session";
    EXPECT_EQ(prefs->getString("Sublevel_Unlocked"), "3,1,0,0,0,0,0,0");
}

TEST_F(MenuTest, ANextStageNotInTheBuildYetLeadsToTheLevelSelectWithItUnlocked) {
    LevelManager::subLevelsUnlocked = {3, 1, 0, 0, 0, 0, 0, 0};
    play("Level 2_1"); // "Level 2_2" is not in this build list
    menu().LoadNextLevel();
    frames(1);
    EXPECT_EQ(world->sceneName(), "Levels");
    // The level select runs without a session, unlike a stage, which has exactly one.
    EXPECT_EQ(sessionCount(), 0);
    EXPECT_EQ(prefs->getString("Sublevel_Unlocked"), "3,2,0,0,0,0,0,0");
}

TEST_F(MenuTest, AfterTheLastStageTheResultIsRecordedAndTheEndSceneLoads) {
    LevelManager::subLevelsUnlocked = {3, 4, 4, 4, 6, 4, 6, 1};
    play("Level 8_1");
    session().AddToScore(2000);
    menu().LoadNextLevel();
    frames(1);
    EXPECT_EQ(world->sceneName(), "Success");
    EXPECT_EQ(sessionCount(), 0);
    // The list reaches as far as the recorded stage, so the 3 stars of the 32nd stage follow 31
    // zeros.
    EXPECT_EQ(prefs->getString("Star_Number"), repeatedZeros31() + "3");
    EXPECT_FALSE(prefs->has("Sublevel_Unlocked")) << "nothing unlocked";
}

// Both calls come before any frame, so the scene is still 1_1 at the second one. The unlock count
// must stop at 2; a second transition acting on its own could push it to 3.
TEST_F(MenuTest, ADoublePressInOneFrameMakesOneTransition) {
    play("Level 1_1");
    session().AddToScore(600);
    menu().LoadNextLevel();
    menu().LoadNextLevel();
    EXPECT_EQ(LevelManager::subLevelsUnlocked[0], 2) << "stage 1_3 stays locked";
    frames(1);
    EXPECT_EQ(world->sceneName(), "Level 1_2");
}

TEST_F(MenuTest, LeavingAStageRecordsNothing) {
    struct Case {
        void (Menu::*operation)();
        std::string scene;
    };
    const std::vector<Case> cases{
        {&Menu::ReloadLevel, "Level 1_2"}, {&Menu::EndLevel, "Levels"}, {&Menu::LoadMainMenu, "Main Menu"},
        {&Menu::StartLevels, "Levels"},    {&Menu::LoadEnd, "Success"},
    };
    // Preferences are not cleared between cases, so a value written by one would also fail those
    // after it. The first scene named in the output is the one to look at.
    for (const Case& c : cases) {
        play("Level 1_2");
        GamePlay* old = &session();
        engine::Ref<GamePlay> oldSession = old;
        old->playerLives = 3;
        old->AddToScore(1700);
        (menu().*c.operation)();
        frames(1);
        EXPECT_EQ(world->sceneName(), c.scene);
        // Only ReloadLevel ends in a stage and so gets a session; the other four lead to scenes
        // that have none.
        if (c.scene == "Level 1_2") {
            ASSERT_EQ(sessionCount(), 1);
            EXPECT_FALSE(oldSession) << "a new session";
            EXPECT_EQ(session().playerLives, 5) << "a reload starts over, unlike a death";
            EXPECT_EQ(session().score, 0);
        } else {
            EXPECT_EQ(sessionCount(), 0) << c.scene;
        }
        EXPECT_FALSE(prefs->has("Star_Number")) << c.scene;
        EXPECT_FALSE(prefs->has("Sublevel_Unlocked")) << c.scene;
    }
}

TEST_F(MenuTest, ACompletedStageIsRecordedOnceWhicheverButtonFollows) {
    struct Case {
        void (Menu::*button)();
        std::string scene;
    };
    const std::vector<Case> cases{
        {&Menu::LoadNextLevel, "Level 1_2"}, {&Menu::EndLevel, "Levels"}, {&Menu::ReloadLevel, "Level 1_1"}};
    for (const Case& c : cases) {
        // The stored values and the tables in memory are both cleared, since either would carry
        // the previous pass's stars and unlocks into this one.
        prefs->removeAll();
        LevelManager::ResetProgressTables();
        play("Level 1_1");
        session().AddToScore(1200);
        world->create("LevelExit").add<LevelExit>().ShowCanvas();
        EXPECT_EQ(prefs->getString("Star_Number"), "2") << c.scene << ": recorded as the stage ends";
        // Raises the score from 1200 to 1700 after the stage was recorded. A second recording
        // would therefore show as a changed Score_Number, and could not hide behind equal values.
        session().AddToScore(500);
        (menu().*c.button)();
        frames(1);
        EXPECT_EQ(world->sceneName(), c.scene);
        EXPECT_EQ(prefs->getString("Star_Number"), "2") << c.scene << ": nothing recorded twice";
        EXPECT_EQ(prefs->getString("Score_Number"), "1200") << c.scene;
        EXPECT_EQ(prefs->getString("Sublevel_Unlocked"), "2,0,0,0,0,0,0,0")
            << c.scene << ": 1_3 stays locked";
    }
}

TEST_F(MenuTest, ACompletedStageSurvivesTheGameEndingBeforeAnyPress) {
    play("Level 1_1");
    session().AddToScore(1600);
    world->create("LevelExit").add<LevelExit>().ShowCanvas();
    // The world goes before the store it was given, and both are gone before the file is opened
    // again. What is read back can then only come from the file.
    world.reset(); // killed on the stage-end canvas: no frame, no button
    prefs.reset();
    engine::PreferenceStore reopened(prefsFile);
    EXPECT_EQ(reopened.getString("Star_Number"), "3");
    EXPECT_EQ(reopened.getString("Score_Number"), "1600");
    EXPECT_EQ(reopened.getString("Sublevel_Unlocked"), "2,0,0,0,0,0,0,0");
}

TEST_F(MenuTest, WithoutAnAdControllerEveryAdvertFlowGoesOnAtOnce) {
    play("Level 1_1");
    world->remove(world->find<AdControllerAppo>()->object());
    frames(1);
    ASSERT_EQ(world->find<AdControllerAppo>(), nullptr);

    // No frame runs between the calls and the checks, so the callbacks must have run inside the
    // calls themselves. A reward counts as earned when there is no controller to show the advert.
    int after = 0, earned = 0, cancelled = 0;
    Menu::StartInterstitialThen(*world, [&] { ++after; });
    Menu::StartRewardThen(
        *world, [&] { ++earned; }, [&] { ++cancelled; });
    EXPECT_EQ(after, 1);
    EXPECT_EQ(earned, 1);
    EXPECT_EQ(cancelled, 0);

    menu().LoadNextLevel();
    frames(1);
    EXPECT_EQ(world->sceneName(), "Level 1_2") << "the player is never left on a finished stage";
}

TEST_F(MenuWithAdvertsTest, NextStageWaitsForTheInterstitial) {
    play("Level 1_1");
    advance(2); // the controller's network is ready and an interstitial loaded
    session().AddToScore(1000);
    menu().LoadNextLevel();
    menu().LoadNextLevel();
    // Ten frames pass with the advert open and nobody closing it. The stage must stay loaded and
    // unrecorded all that time.
    advance(10);
    EXPECT_TRUE(network->anyShowing());
    EXPECT_EQ(world->sceneName(), "Level 1_1");
    EXPECT_FALSE(prefs->has("Star_Number")) << "nothing is recorded before the advert is over";

    // A press in the very frame the transition goes (its scene loads at the end of it) is ignored.
    engine::Ref<Menu> pressAgain = &menu();
    // The listener holds a Ref because the menu belongs to a scene about to be replaced; the test
    // makes sure it still exists before pressing.
    world->find<AdControllerAppo>()->onInterstitialContinue.subscribe([pressAgain] {
        if (pressAgain)
            pressAgain->LoadNextLevel();
    });
    network->pressClose();
    // Steps the network without moving its clock, so the close is handled with no extra advert
    // time. The frame after it lets the world finish the transition.
    network->advanceTime(0);
    advance(1);
    EXPECT_EQ(world->sceneName(), "Level 1_2");
    EXPECT_EQ(prefs->getString("Star_Number"), "2");
    EXPECT_EQ(LevelManager::subLevelsUnlocked[0], 2);
    advance(10); // the new scene's own controller has gone too
    EXPECT_FALSE(network->anyShowing());
    // Two presses came before the advert and one from the listener, yet the report counts a single
    // interstitial.
    EXPECT_EQ(interstitialsShown(), 1) << "three presses, one advert";
}

TEST_F(MenuWithAdvertsTest, ARewardIsGivenOnlyWhenWatched) {
    play("Level 1_1");
    advance(2);
    // Both outcomes run in one world, one after the other, so the second also shows that the flow
    // can be used again after a reward was paid.
    for (bool watched : {true, false}) {
        int earned = 0, cancelled = 0;
        Menu::StartRewardThen(
            *world, [&] { ++earned; }, [&] { ++cancelled; });
        advance(1);
        ASSERT_TRUE(network->anyShowing());
        // The close button is pressed in both passes; only the time before it differs. The full
        // rewarded length earns the reward, one second cancels it, and exactly one callback runs
        // either way.
        network->advanceTime(watched ? SimulatedAdNetwork::rewardedSeconds : 1);
        network->pressClose();
        network->advanceTime(0);
        advance(1);
        EXPECT_EQ(earned, watched ? 1 : 0);
        EXPECT_EQ(cancelled, watched ? 0 : 1);
        advance(2); // the next advert loads
    }
}
