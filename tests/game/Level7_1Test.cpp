/*
 * Checks the shoot-out of stage 7_1: how an enemy is chosen, what happens to volleys already under
 * way, when the stage ends and how the clouds behave in the intro. The fixture creates nothing of
 * its own until start() is called, so a test can place enemies first and have them present on the
 * script's first frame.
 */
#include "Scripts/Levels/Level7_1.hpp"

#include "Scripts/Levels/Level7_1_Cloud.hpp"
#include "ShootingStage.hpp"
#include "engine/ui/Graphic.hpp"

using namespace engine;

namespace {

// The shoot-out with the tries text, a cloud in front of the boy and one behind, and enemies the
// tests place.
class Stage7_1 : public shooting_test::ShootingStage {
protected:
    // The lives and the script's fields must be set before the frame at the end, in which the
    // script runs for the first time. With the default 4 lives no intro plays.
    Level7_1& start(int lives = 4) {
        session->playerLives = lives;
        tries = &world->create("Tries").add<Text>();
        fore = &world->create("Fore").add<Level7_1_Cloud>();
        fore->ForePlayer = true;
        back = &world->create("Back").add<Level7_1_Cloud>();
        script = &world->create("Level7_1").add<Level7_1>();
        script->Tries = tries;
        script->projectle = shot;
        script->playerProjectle = shot;
        frames(1);
        return *script;
    }
    Text* tries = nullptr;
    Level7_1_Cloud* fore = nullptr;
    Level7_1_Cloud* back = nullptr;
    Level7_1* script = nullptr;
};

TEST_F(Stage7_1, AnEnemyIsChosenInRangeOnEachAxisAndReplacedOnlyWhenNearerInHeightAndNotFartherAcross) {
    struct Case {
        const char* what;
        std::vector<Vec2> enemies; // the boy stands at (0, 1)
        int chosen;                // index, -1: none
    };
    // Distances are taken on each axis from (0, 1), and 30 still counts as in range: (-30, 31) is
    // 30 away on both. In the fourth row the second enemy is 2 away in height against 8, at the
    // same 10 across, so it replaces the first. In the fifth it is level with the boy but 12
    // across against 10, so the first stays.
    const Case cases[] = {
        {"31 across", {{31, 1}}, -1},
        {"31 above", {{0, 32}}, -1},
        {"30 on both axes", {{-30, 31}}, 0},
        {"nearer in height, same distance across", {{10, 9}, {-10, 3}}, 1},
        {"nearer in height but farther across", {{10, 9}, {12, 1}}, 0},
        {"farther in height but nearer across", {{10, 3}, {2, 9}}, 0},
        {"a later one out of range still replaces", {{20, 20}, {20, 1}}, 1},
        {"the first in range starts the choice", {{40, 1}, {25, 20}, {25, 2}}, 2},
    };
    Level7_1& s = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Enemy*> placed;
        for (Vec2 at : c.enemies)
            placed.push_back(&enemy(at));
        EXPECT_EQ(s.ChooseEnemy(), c.chosen < 0 ? nullptr : placed[static_cast<std::size_t>(c.chosen)]);
        for (Enemy* e : placed)
            world->remove(e->object());
        // Lets the removals take effect, so the next row does not see these enemies.
        frames(1);
    }
    // Nearer than the living one on both axes, so it would win if the dead were counted.
    Enemy& dead = enemy({1, 1});
    kill(dead);
    Enemy& living = enemy({5, 8});
    EXPECT_EQ(s.ChooseEnemy(), &living) << "dead enemies are skipped";
}

TEST_F(Stage7_1, TheBoysVolleyStillFliesAtAnEnemyKilledDuringTheWaitButNoVolleyComesFromIt) {
    Enemy& target = enemy({10, 1});
    start();
    EXPECT_TRUE(script->shooting);
    EXPECT_TRUE(script->playerShooting);
    kill(target);
    enemy({100, 1}); // out of range: keeps the stage from ending
    seconds(0.92);
    EXPECT_EQ(shots(), 2) << "the boy's volley";
    // About 1.5 seconds in all, with only the boy's two shots in the air.
    seconds(0.6);
    EXPECT_EQ(shots(), 2) << "no volley from the dead enemy";
}

TEST_F(Stage7_1, TheStageEndsOnlyWithTheBoyAliveAndEveryEnemyDead) {
    Enemy& a = enemy({10, 1});
    Enemy& b = enemy({100, 1});
    start();
    EXPECT_FALSE(exit->CanExit);
    // One death leaves 2 on the tries text, and later gives the bonus of 200.
    boy->currentDieCount = 1;
    frames(1);
    EXPECT_EQ(tries->text, "2");

    kill(a);
    frames(5);
    EXPECT_EQ(exits, 0) << "one enemy lives";
    // The boy dies before the last enemy does, so at no frame are both conditions met until he is
    // revived below.
    boy->isAlive = false;
    kill(b);
    frames(5);
    EXPECT_EQ(tries->text, "");
    EXPECT_EQ(exits, 0) << "the boy is dead";
    EXPECT_TRUE(fore->object().activeSelf());

    boy->isAlive = true;
    frames(1);
    EXPECT_TRUE(script->Exit);
    EXPECT_TRUE(exit->CanExit);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(session->score, 200);
    EXPECT_FALSE(fore->object().activeSelf());
    EXPECT_TRUE(back->object().activeSelf());
    frames(5);
    EXPECT_EQ(session->score, 200) << "once";
}

TEST_F(Stage7_1, TheIntroHidesTheFrontCloudsAndShowsEveryCloudAtItsRelease) {
    // A living enemy out of range keeps the stage from ending, which would hide the front cloud
    // for another reason.
    enemy({100, 1});
    start(5);
    EXPECT_FALSE(fore->object().activeSelf());
    EXPECT_TRUE(back->object().activeSelf());
    seconds(Level7_1::introSeconds + 0.05);
    EXPECT_TRUE(fore->object().activeSelf());
}

} // namespace
