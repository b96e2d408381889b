/*
 * Plays the encounter with the plane in stage 5_6 from the last coin to the exit. The fixture
 * builds the scene and runs one frame, so a test starts with the plane asleep and the countdown
 * empty. Removing the coin starts a series of volleys 1.5 seconds apart, counted in currentShoots
 * up to MAX_SHOOTS, and the text shows how many remain.
 */
#include "Scripts/Levels/Level5_6.hpp"

#include "Scripts/CoinPickup.hpp"
#include "ShootingStage.hpp"
#include "engine/ui/Graphic.hpp"

using namespace engine;

namespace {

// The plane (the scene's first enemy) above the boy, a coin, the countdown text, and the script.
class Stage5_6 : public shooting_test::ShootingStage {
protected:
    Stage5_6() {
        // Created before any other enemy, because the script takes the first one it finds as its
        // plane.
        plane = &enemy({20, 10});
        coin = &world->create("Coin");
        coin->add<CoinPickup>();
        timer = &world->create("Timer").add<Text>();
        // Not empty on purpose, so the tests can see that the script clears it.
        timer->text = "-";
        script = &world->create("Level5_6").add<Level5_6>();
        script->projectle = shot;
        script->Timer = timer;
        session->playerLives = 4; // no intro
        frames(1);
    }
    Enemy* plane = nullptr;
    Object* coin = nullptr;
    Text* timer = nullptr;
    Level5_6* script = nullptr;
};

TEST_F(Stage5_6, TheLastCoinReleasesThePlaneAndTheFirstVolleyComesOneAndAHalfSecondsLater) {
    EXPECT_EQ(timer->text, "");
    EXPECT_FALSE(plane->object().activeSelf());
    frames(10);
    EXPECT_FALSE(script->startEnemy);
    EXPECT_EQ(script->currentShoots, 0);

    world->remove(*coin); // gone at the end of this frame
    frames(2);
    EXPECT_TRUE(script->startEnemy);
    EXPECT_TRUE(plane->object().activeSelf());
    EXPECT_EQ(script->currentShoots, 0) << "the release frame does nothing else";
    frames(1);
    EXPECT_EQ(script->currentShoots, 1);
    EXPECT_EQ(timer->text, "30");
    seconds(1.4);
    EXPECT_EQ(shots(), 0);
    // With the frame before it this makes a little over 1.5 seconds. The first volley is two
    // shots, and the text goes from 30 to 29.
    seconds(0.12);
    EXPECT_EQ(timer->text, "29");
    EXPECT_EQ(shots(), 2);
}

TEST_F(Stage5_6, AfterTheThirtiethVolleyHasBegunALivingBoyIsPutBackAndTheStageEndsWithTheBonus) {
    world->remove(*coin);
    // One death so far, which leads to the bonus of 300 checked below.
    boy->currentDieCount = 1;
    boy->transform().setPosition({40, 7});
    frames(2);
    while (script->currentShoots < Level5_6::MAX_SHOOTS)
        frames(1);
    EXPECT_EQ(exits, 0);
    EXPECT_FALSE(script->Exit);
    frames(1);
    EXPECT_TRUE(script->Exit);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(session->score, 300);
    EXPECT_EQ(boy->transform().position(), boyStart);
    // Longer than one volley gap: neither the count nor the number of exits may grow any more.
    seconds(1.6);
    EXPECT_EQ(timer->text, "0");
    EXPECT_EQ(script->currentShoots, Level5_6::MAX_SHOOTS);
    EXPECT_EQ(exits, 1);
}

TEST_F(Stage5_6, ADeadBoyDoesNotEndTheStage) {
    world->remove(*coin);
    boy->isAlive = false;
    // 30 volleys at 1.5 seconds take 45, so 50 seconds cover the whole countdown.
    seconds(50);
    EXPECT_EQ(script->currentShoots, Level5_6::MAX_SHOOTS);
    EXPECT_FALSE(script->Exit);
    EXPECT_EQ(exits, 0);
}

TEST_F(Stage5_6, APlaneRemovedDuringTheEncounterFiresNothingAndTheCountdownStillEndsTheStage) {
    world->remove(*coin);
    frames(3);
    ASSERT_EQ(script->currentShoots, 1);
    world->remove(plane->object());
    seconds(50);
    EXPECT_EQ(shots(), 0);
    EXPECT_EQ(timer->text, "0");
    EXPECT_TRUE(script->Exit);
    EXPECT_EQ(exits, 1);
}

} // namespace
