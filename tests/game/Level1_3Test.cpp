/*
 * Runs a swinging object frame by frame and checks its angles, the end of its time and the
 * blinking that follows. The stage holds a level session whose star count decides how the time
 * ends, a failure notice that may be removed, and the swing itself. Tests either run a number of
 * frames or run until the swing has taken a number of steps, since a step need not fall on every
 * frame.
 */
#include "Scripts/Levels/Level1_3.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "Scripts/LeveFailed.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <gtest/gtest.h>
#include <vector>

using namespace engine;

namespace {

constexpr double step = 0.02;

// A level session, the failure notice and the swinging object with a picture.
struct SwingStage {
    World world;
    GamePlay* session = nullptr;
    Level1_3* swing = nullptr;
    SpriteRenderer* sprite = nullptr;
    // A Ref tests false once its object has been removed, which is how the tests see the notice
    // go.
    Ref<Object> notice;

    explicit SwingStage(int stars) {
        // The tables are static and outlive a test, so they are reset before the session is made.
        LevelManager::ResetProgressTables();
        session = &world.create("GamePlay").add<GamePlay>();
        session->numberOfStar = stars;
        notice = &world.create("LeveFailed");
        notice->add<LeveFailed>();
        Object& o = world.create("Swing");
        sprite = &o.add<SpriteRenderer>();
        swing = &o.add<Level1_3>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            world.frame(step);
    }
    // Runs until the swing has taken `steps` steps in all, recording the angle after each one.
    std::vector<int> angles(int steps) {
        // Holds the steps taken during this call, not those before it: after angles(299), a call
        // with 300 adds one entry at most. The loop ends by the swing's own counter, so the swing
        // must be able to reach that count.
        std::vector<int> seen;
        int last = swing->currentTime;
        while (swing->currentTime < steps) {
            frames(1);
            if (swing->currentTime != last) {
                last = swing->currentTime;
                seen.push_back(swing->currentRotate);
                EXPECT_FLOAT_EQ(swing->transform().rotation(), static_cast<float>(swing->currentRotate));
            }
        }
        return seen;
    }
};

TEST(Level1_3, SwingsOneDegreeAStepBetweenMinusTwentyAndFortyFive) {
    SwingStage stage(0);
    // 45 steps up, 65 down to -20 and 20 back to 0 make 130, well short of the 300 at which the
    // time is up, so finish must still be false.
    std::vector<int> expected;
    for (int a = 1; a <= 45; ++a)
        expected.push_back(a);
    for (int a = 44; a >= -20; --a)
        expected.push_back(a);
    for (int a = -19; a <= 0; ++a)
        expected.push_back(a);
    EXPECT_EQ(stage.angles(static_cast<int>(expected.size())), expected);
    EXPECT_FALSE(stage.swing->finish);
}

TEST(Level1_3, TimeIsUpAtStepThreeHundredAndTheNoticeGoesWithAStar) {
    struct Case {
        int stars;
        bool noticeStays;
    };
    for (const Case c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
        SCOPED_TRACE(c.stars);
        SwingStage stage(c.stars);
        stage.angles(299);
        // A spare frame after the count is reached gives the swing the chance to act on it, here
        // and again after step 300.
        stage.frames(1);
        EXPECT_FALSE(stage.swing->finish) << "299 steps are not yet the limit";
        stage.angles(300);
        stage.frames(1);
        EXPECT_TRUE(stage.swing->finish);
        EXPECT_FLOAT_EQ(stage.swing->delay, 0.04f);
        EXPECT_EQ(stage.swing->maxRotation, 180);
        EXPECT_EQ(static_cast<bool>(stage.notice), c.noticeStays);
    }
}

TEST(Level1_3, ThreeStarsEndTheTimeAtOnceAndTheSwingWidens) {
    SwingStage stage(3);
    // Three stars end the time in the very first frame, without any of the 300 steps.
    stage.frames(1);
    EXPECT_TRUE(stage.swing->finish);
    EXPECT_FALSE(stage.notice);

    // Entry n is the angle after step n + 1, provided the frame above took no step. Entry 179 is
    // then step 180 at 180 degrees, and entry 180 is the first one back.
    const std::vector<int> seen = stage.angles(181);
    EXPECT_EQ(seen[179], 180);
    EXPECT_EQ(seen[180], 179) << "turns back at the wider limit";
}

TEST(Level1_3, TheTimeOutBlinksRedAndWhiteEveryHalfSecond) {
    SwingStage stage(3);
    stage.frames(1);
    EXPECT_EQ(stage.sprite->color, (Color{1, 1, 1, 1}));
    // Checked in the middle of each half second, 0.6, 1.1 and 1.6 s after the time-out began.
    stage.frames(29);
    EXPECT_EQ(stage.sprite->color, (Color{1, 0, 0, 1}));
    // 25 frames of 0.02 s make one half second, so each check sees the next colour.
    stage.frames(25);
    EXPECT_EQ(stage.sprite->color, (Color{1, 1, 1, 1}));
    stage.frames(25);
    EXPECT_EQ(stage.sprite->color, (Color{1, 0, 0, 1}));
}

} // namespace
