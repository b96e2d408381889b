/*
 * Steps a World frame by frame to test coroutine routines, the game clock, physics stepping and
 * seeded random draws. The routines of a Host script write labelled frame numbers into a Trace,
 * which the tests compare with a list worked out by hand. startRoutine runs a routine up to its
 * first wait inside the call, and later frames resume it. The tests pass in the frame lengths
 * themselves, so the expected numbers follow from plain division and not from a real clock.
 */
#include "support/TestWorld.hpp"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::runFrames;

namespace {

// Steps of a routine as (label, frame) pairs.
struct Trace {
    std::vector<std::pair<std::string, std::uint64_t>> steps;
    void mark(World& w, std::string label) { steps.emplace_back(std::move(label), w.time().frameCount); }
};

struct Host : Script {
    Trace trace;
    int alive = 0; // locals that exist right now in running routines

    // Held as a local in a routine, so the count falls both when the routine ends by itself and
    // when its coroutine frame is destroyed in the middle of a wait.
    struct Guard {
        int& n;
        explicit Guard(int& c) : n(c) { ++n; }
        ~Guard() { --n; }
    };

    // Each wait begins in the frame where the one before it ended, so frame numbers add up:
    // waits(0.1, 0.05) at 0.01 s a frame gives 10, then 10 + 5, then 15 + 1.
    Routine waits(double game, double unscaled) {
        Guard g(alive);
        trace.mark(world(), "start");
        co_await wait(game);
        trace.mark(world(), "game");
        co_await waitUnscaled(unscaled);
        trace.mark(world(), "unscaled");
        co_await nextFrame();
        trace.mark(world(), "frame");
    }
    Routine child() {
        trace.mark(world(), "child");
        co_await nextFrame();
        trace.mark(world(), "child done");
    }
    Routine parent() {
        // The parent goes on in the same frame in which the child ends, with no extra frame in
        // between.
        co_await child();
        trace.mark(world(), "parent done");
    }
    // The loop has no way out, so the Guard is released only when the coroutine is destroyed from
    // outside.
    Routine forever() {
        Guard g(alive);
        for (;;)
            co_await nextFrame();
    }
    Routine stopsItself() {
        trace.mark(world(), "before");
        // The calling routine is among those stopped, yet control comes back here: it runs on to
        // its next co_await and is not resumed from there.
        stopAllRoutines();
        trace.mark(world(), "after");
        co_await nextFrame();
        trace.mark(world(), "never");
    }
};

} // namespace

TEST(Routines, StartRunsAtOnceAndWaitsResumeOnTheFirstFrameAfter) {
    World world;
    auto& h = world.create("h").add<Host>();
    h.startRoutine(h.waits(0.1, 0.05));
    ASSERT_EQ(h.trace.steps.size(), 1u) << "runs up to its first wait inside the caller";
    EXPECT_EQ(h.trace.steps[0], std::make_pair(std::string("start"), std::uint64_t{0}));

    runFrames(world, 20, 0.01);
    // Game wait of 0.1 s elapses at frame 10; unscaled 0.05 s at frame 15; the frame wait at 16.
    std::vector<std::pair<std::string, std::uint64_t>> want{
        {"start", 0}, {"game", 10}, {"unscaled", 15}, {"frame", 16}};
    EXPECT_EQ(h.trace.steps, want);
    EXPECT_EQ(h.routineCount(), 0u);
    EXPECT_EQ(h.alive, 0);
}

TEST(Routines, TimeScaleStretchesGameWaitsOnly) {
    World world;
    auto& h = world.create("h").add<Host>();
    world.time().timeScale = 0.5f;
    h.startRoutine(h.waits(0.1, 0.1));
    runFrames(world, 40, 0.01);
    ASSERT_GE(h.trace.steps.size(), 3u);
    // Each frame adds 0.01 * 0.5 = 0.005 s of game time, and 0.1 / 0.005 = 20.
    EXPECT_EQ(h.trace.steps[1].second, 20u) << "0.1 game seconds at half speed take 20 frames";
    EXPECT_EQ(h.trace.steps[2].second, 30u) << "0.1 real seconds take 10 more frames";

    // Time stood still: unscaled waits still elapse, game waits never do.
    auto& still = world.create("still").add<Host>();
    world.time().timeScale = 0;
    still.startRoutine(still.waits(0.01, 0));
    runFrames(world, 50, 0.01);
    EXPECT_EQ(still.trace.steps.size(), 1u);
}

TEST(Routines, ZeroWaitStillWaitsForTheNextFrame) {
    World world;
    auto& h = world.create("h").add<Host>();
    // Moves the clock to frame 1 first, so the expected list starts at 1 and not at 0.
    world.frame(0.01);
    h.startRoutine(h.waits(0, 0));
    EXPECT_EQ(h.trace.steps.size(), 1u);
    runFrames(world, 3, 0.01);
    // Each wait, even of zero seconds, resumes in a later frame than the one it began in.
    std::vector<std::pair<std::string, std::uint64_t>> want{
        {"start", 1}, {"game", 2}, {"unscaled", 3}, {"frame", 4}};
    EXPECT_EQ(h.trace.steps, want);
}

TEST(Routines, AwaitingARoutineRunsItToItsEnd) {
    World world;
    auto& h = world.create("h").add<Host>();
    h.startRoutine(h.parent());
    runFrames(world, 2, 0.01);
    std::vector<std::pair<std::string, std::uint64_t>> want{
        {"child", 0}, {"child done", 1}, {"parent done", 1}};
    EXPECT_EQ(h.trace.steps, want);
}

TEST(Routines, EndWithTheirObjectAndWithStop) {
    World world;
    Object& o = world.create("h");
    auto& h = o.add<Host>();
    h.startRoutine(h.forever());
    RoutineId second = h.startRoutine(h.forever());
    runFrames(world, 3, 0.01);
    EXPECT_EQ(h.alive, 2);
    EXPECT_EQ(world.scheduler().waitingCount(), 2u);

    h.stopRoutine(second);
    EXPECT_EQ(h.alive, 1);
    EXPECT_EQ(h.routineCount(), 1u);

    // Removing the object mid-wait frees the frame and takes it off the wait list.
    world.remove(o);
    world.frame(0.01);
    EXPECT_EQ(world.scheduler().waitingCount(), 0u);
    runFrames(world, 3, 0.01);
}

TEST(Routines, StopAllFromInsideRunsOnToTheNextWait) {
    World world;
    auto& h = world.create("h").add<Host>();
    h.startRoutine(h.forever());
    h.startRoutine(h.stopsItself());
    runFrames(world, 3, 0.01);
    std::vector<std::pair<std::string, std::uint64_t>> want{{"before", 0}, {"after", 0}};
    EXPECT_EQ(h.trace.steps, want);
    EXPECT_EQ(h.routineCount(), 0u);
    EXPECT_EQ(h.alive, 0);
    EXPECT_EQ(world.scheduler().waitingCount(), 0u);
}

TEST(Time, PhysicsStepsFollowElapsedGameTime) {
    struct Counter : Script {
        int steps = 0;
        void onPhysicsStep() override { ++steps; }
    };
    // Uneven frames: steps are due every 0.02 s of accumulated game time.
    struct Case {
        std::vector<double> frames;
        float timeScale;
        std::vector<int> stepsPerFrame;
    };
    // In the 1/60 s row the first frame holds 0.0167 s, too little for a step; the second reaches
    // 0.0333 s, runs one and carries 0.0133 s over. Half speed adds 0.01 s a frame, so a step
    // falls due every second frame. The 5 s stall would owe 250 steps but runs 12, and the next
    // frame runs just its own one.
    const std::vector<Case> cases{
        {{0.02, 0.02, 0.02}, 1, {1, 1, 1}},
        {{1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60}, 1, {0, 1, 1, 1, 1, 1}},
        {{0.05, 0.01, 0.03, 0.001}, 1, {2, 1, 1, 0}},
        {{0.02, 0.02, 0.02, 0.02}, 0.5f, {0, 1, 0, 1}},
        {{0.02, 0.02}, 0, {0, 0}},
        {{5.0, 0.02}, 1, {12, 1}}, // a stall: bounded, and the backlog is dropped
    };
    for (const Case& c : cases) {
        World world;
        world.time().timeScale = c.timeScale;
        auto& counter = world.create("c").add<Counter>();
        world.frame(0); // start the script
        std::vector<int> got;
        for (double f : c.frames) {
            int before = counter.steps;
            world.frame(f);
            got.push_back(counter.steps - before);
        }
        EXPECT_EQ(got, c.stepsPerFrame) << "time scale " << c.timeScale;
    }
}

TEST(Time, DeltaTimeIsTheFixedStepInsidePhysicsSteps) {
    struct Probe : Script {
        // Both start at 0, so a callback that did not run would fail the checks below.
        float inStep = 0, inFrame = 0;
        void onPhysicsStep() override { inStep = world().time().deltaTime; }
        void onFrame() override { inFrame = world().time().deltaTime; }
    };
    World world;
    auto& p = world.create("p").add<Probe>();
    world.frame(0.05);
    world.frame(0.05);
    EXPECT_FLOAT_EQ(p.inStep, 0.02f);
    EXPECT_FLOAT_EQ(p.inFrame, 0.05f);
    EXPECT_NEAR(world.time().time, 0.1, 1e-9);
}

TEST(Randomness, DrawsKeepTheirBoundsAndRepeatWithASeed) {
    Random a(7), b(7);
    bool sawMin = false;
    for (int i = 0; i < 2000; ++i) {
        int n = a.range(0, 3);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 3) << "the maximum is excluded";
        sawMin = sawMin || n == 0;
        // b draws once for each draw of a, which keeps the two sequences in step.
        ASSERT_EQ(n, b.range(0, 3));
    }
    EXPECT_TRUE(sawMin);
    EXPECT_EQ(a.range(5, 5), 5);
    for (int i = 0; i < 2000; ++i) {
        float f = a.range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
    }
}
