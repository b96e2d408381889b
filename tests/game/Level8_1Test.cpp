/*
 * Loads the endless stage's script into a scene with a disabled player, a session and an exit, and
 * checks how it answers the player's events and what it spawns as time passes. The tests write the
 * number of stars into the session and raise the events by hand, since the answers depend on that
 * number. The script slows the world's time scale, so a wait meant in game seconds is divided by
 * that scale to get the frame time to run. Part of the script's state is static and outlives a
 * world, which the fixture uses to check the clean start.
 */
#include "Scripts/Levels/Level8_1.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Levels/Missle.hpp"
#include "Scripts/Levels/Platform.hpp"
#include "Scripts/Player.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/Graphic.hpp"
#include "support/TestWorld.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace engine;

namespace {

// Frame length before the time scale is applied; in the slowed stage a frame moves game time by
// step times stageTimeScale.
constexpr double step = 0.02;

// The endless stage's scene without its course: a session, an exit, a stand-in boy, the script with
// a backdrop image, a plane template and a missile template; platforms are plain Platform objects.
const char* stageScene = R"({"objects": [
  {"name": "Session", "components": [{"type": "GamePlay"}]},
  {"name": "Exit", "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "LevelExit"}], "position": [900, 900]},
  {"name": "Boy", "layer": "Player", "position": [0, 1], "components": [
    {"type": "Rigidbody", "gravityScale": 0}, {"type": "BoxCollider", "size": [1, 2]}, {"type": "Player", "enabled": false}]},
  {"name": "Stage", "components": [{"type": "Level8_1", "planePrefab": "Plane", "projectle": "Missile",
    "backgrounds": ["Art/b.art#a", "Art/b.art#b", "Art/b.art#c"]}],
   "children": [{"name": "Backdrop", "components": [{"type": "UiImage"}]}]}
]})";

class Stage8_1 : public ::testing::Test {
protected:
    Stage8_1() {
        LevelManager::ResetProgressTables();
        assets.write("Physics.json", testing_support::gameLayers());
        assets.write("Art/b.art",
                     "palette\n    x #ffffff\nsprite a\n    x\nsprite b\n    x\nsprite c\n    x\n");
        assets.write("Prefabs/Plane.json", R"({"name": "Plane", "components": [
            {"type": "Rigidbody", "gravityScale": 0}, {"type": "Enemy", "moveSpeed": 0}]})");
        assets.write("Prefabs/Missile.json", R"({"name": "Missile", "components": [
            {"type": "Rigidbody", "gravityScale": 0}, {"type": "BoxCollider", "isTrigger": true, "size": [0.2, 0.2]},
            {"type": "Missle"}]})");
        // The exit lies at 900, 900, far from the boy at 0, 1, so in these tests only a script can
        // set it off.
        assets.write("Scenes/Level 8_1.json", stageScene);
        world = std::make_unique<World>(assets.root());
        world->addSystem<Physics>(*world);
        // These are leftovers such as an earlier run could leave in the static fields. They must
        // be set before the scene loads, or the clean-start test would pass even if the script
        // cleared nothing.
        Level8_1::PlatformCount = 7;
        Level8_1::LastPlayerIdx = 2;
        Level8_1::finishedEnimies = {1};
        EXPECT_TRUE(world->loadSceneNow("Level 8_1"));
        // One frame runs before the tests raise events or read what the script sets up at its
        // start.
        world->frame(step);
        stage = world->find<Level8_1>();
        boy = world->find<Player>();
        session = world->find<GamePlay>();
        exit = world->find<LevelExit>();
        exit->HasExit.subscribe([this] { ++exits; });
    }
    void seconds(double s) {
        testing_support::runFrames(*world, static_cast<int>(std::lround(s / step)), step);
    }
    int missiles() const { return static_cast<int>(world->findAll<Missle>().size()); }

    testing_support::TempAssets assets{{"Main Menu", "Level 8_1"}};
    std::unique_ptr<World> world;
    Level8_1* stage = nullptr;
    Player* boy = nullptr;
    GamePlay* session = nullptr;
    LevelExit* exit = nullptr;
    int exits = 0;
};

TEST_F(Stage8_1, ARunStartsCleanAndSlowedAndLeavingTheSceneBringsTheNormalSpeedBack) {
    EXPECT_EQ(Level8_1::PlatformCount, 0);
    EXPECT_EQ(Level8_1::LastPlayerIdx, 0);
    EXPECT_TRUE(Level8_1::finishedEnimies.empty());
    EXPECT_FLOAT_EQ(world->time().timeScale, Level8_1::stageTimeScale);
    EXPECT_TRUE(world->findByName("Backdrop")->get<UiImage>()->sprite);

    // A reload of the stage (a death) keeps it slowed; any other scene runs at the normal speed.
    world->loadScene("Level 8_1");
    // The load is only asked for here; the five frames that follow carry it out and run the new
    // scene.
    seconds(0.1);
    EXPECT_FLOAT_EQ(world->time().timeScale, Level8_1::stageTimeScale);
    world->loadScene("Main Menu");
    seconds(0.1);
    EXPECT_FLOAT_EQ(world->time().timeScale, 1);
}

TEST_F(Stage8_1, WithoutAUiImageTheBackdropIsASpriteRedrawnEveryTwentySeconds) {
    Object& sky = world->create("Sky");
    auto& picture = world->create("Picture", &sky).add<SpriteRenderer>();
    auto& script = sky.add<Level8_1>();
    script.backgrounds = stage->backgrounds;
    for (std::size_t draws = 1; draws <= 3; ++draws) {
        // The first picture is there at the start, so 0.1 s is enough. Each later wait covers 20.5
        // game seconds and so takes in one redraw: after two of them about 41 s have passed, with
        // draws at 0, 20 and 40.
        seconds(draws == 1 ? 0.1 : 20.5 / Level8_1::stageTimeScale);
        ASSERT_EQ(script.shownBacks.size(), draws);
        // shownBacks holds indices into backgrounds in the order drawn, so its last entry must be
        // the picture on show.
        EXPECT_EQ(picture.sprite, script.backgrounds[static_cast<std::size_t>(script.shownBacks.back())]);
    }
}

TEST_F(Stage8_1, RevivesAreLimitedByTheStarsHeldAndFreedByAReload) {
    struct Case {
        int stars;
        std::vector<bool> answers;
    };
    // Each star is worth one revive, so n stars give n times true and then false. With two stars
    // the third request is refused although one of the three slots is still free.
    for (const Case& c : {Case{0, {false}}, Case{1, {true, false}}, Case{2, {true, true, false}},
                          Case{3, {true, true, true, false}}}) {
        SCOPED_TRACE(c.stars);
        // Used slots stay used between requests, so each case has to start with all three free.
        stage->MaxRevives = {};
        session->numberOfStar = c.stars;
        for (bool expected : c.answers)
            EXPECT_EQ(boy->onAskForRevive.raise(), expected);
    }
    // Two stars: slot 1 first, then slot 0.
    stage->MaxRevives = {};
    session->numberOfStar = 2;
    boy->onAskForRevive.raise();
    EXPECT_EQ(stage->MaxRevives, (std::array<bool, 3>{false, true, false}));
    boy->onAskForRevive.raise();
    EXPECT_EQ(stage->MaxRevives, (std::array<bool, 3>{true, true, false}));
}

TEST_F(Stage8_1, ADeathWithThreeStarsEndsTheStageAndFewerStarsLeaveANormalDeath) {
    session->numberOfStar = 2;
    EXPECT_FALSE(boy->onPlayerKilled.raise());
    EXPECT_EQ(exits, 0);
    session->numberOfStar = 3;
    // The exit is shut first to show that the script gets through a closed exit and leaves it
    // open.
    exit->CanExit = false;
    EXPECT_TRUE(boy->onPlayerKilled.raise());
    EXPECT_TRUE(exit->CanExit);
    EXPECT_EQ(exits, 1);
}

TEST_F(Stage8_1, ARevivedBoyIsPlacedThreeAboveTheLeftMostPlatform) {
    // The left-most platform is neither the first nor the last created, so picking by order would
    // give the wrong one. Its y of -6 plus 3 gives the expected -3. No frame runs before the
    // question is raised.
    for (Vec2 at : {Vec2{40, 2}, Vec2{12, -6}, Vec2{25, 8}}) {
        Object& p = world->create("Platform");
        p.transform().setPosition(at);
        p.add<Platform>();
    }
    EXPECT_EQ(boy->onRevivePosition.raise(), (Vec3{12, -3, 0}));
}

TEST_F(Stage8_1, OnePlaneAtATimeAndTwoMissilesAVolleyWithThreeStars) {
    // The first plane comes at about 30 game seconds: at 29.5 there is none, and one second later
    // it exists.
    seconds(29.5 / Level8_1::stageTimeScale);
    EXPECT_FALSE(stage->plane);
    EXPECT_EQ(missiles(), 0);
    seconds(1 / Level8_1::stageTimeScale);
    ASSERT_TRUE(stage->plane);
    Ref<Object> first = stage->plane.get();
    const float vertical = first->get<Enemy>()->moveSpeedVertical;
    // The vertical speed lies in a half-open range: 2 may occur, 5 may not.
    EXPECT_GE(vertical, 2);
    EXPECT_LT(vertical, 5);

    // Removes the missiles in flight so that the next count covers one volley only, and checks the
    // lifetime the script gave each of them.
    const auto clear = [&] {
        for (Missle* m : world->findAll<Missle>()) {
            EXPECT_EQ(m->TimeOut, Level8_1::missileSeconds);
            world->remove(m->object());
        }
    };
    clear();
    // This wait takes in a single volley, which has one missile until the session gets its three
    // stars below.
    seconds(3.1 / Level8_1::stageTimeScale);
    EXPECT_EQ(missiles(), 1);
    clear();
    session->numberOfStar = 3;
    seconds(3 / Level8_1::stageTimeScale);
    EXPECT_EQ(missiles(), 2);

    // Three times as long as the first plane took to come, so a second one would have shown up by
    // now if the first did not hold it back.
    seconds(90 / Level8_1::stageTimeScale);
    EXPECT_EQ(stage->plane.get(), first.get()) << "no second plane while the first exists";
    world->remove(*first);
    seconds(75 / Level8_1::stageTimeScale);
    EXPECT_TRUE(stage->plane);
    EXPECT_NE(stage->plane.get(), first.get());
}

TEST_F(Stage8_1, TheReportCarriesTheCourseAndTheReviveSlots) {
    Object& p = world->create("Platform");
    p.add<Platform>();
    // The run began with a count of 0, and these frames let the new platform be counted, so both
    // platform numbers become 1.
    seconds(0.1);
    stage->MaxRevives = {true, false, false};
    nlohmann::json report;
    world->collectReport(report);
    EXPECT_EQ(report["level8_1"]["livePlatforms"], 1);
    EXPECT_EQ(report["level8_1"]["PlatformCount"], 1);
    EXPECT_EQ(report["level8_1"]["MaxRevives"], nlohmann::json({true, false, false}));
}

} // namespace
