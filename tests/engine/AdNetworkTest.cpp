/*
 * Checks the advert networks, and the overlay that shows a simulated advert and takes the input
 * that closes it. Most tests use a manual clock, which stands still until advanceTime or, with the
 * overlay, a world frame moves it. The usual path is to load an advert, attach handlers that write
 * to a Trace, show it, advance the clock and compare the trace's lines in order. The simulated
 * network calls back from its own thread, so results are read after advanceTime; advancing by 0
 * moves no time but lets work that is already due finish.
 */
#include "engine/ads/AdOverlay.hpp"
#include "engine/ads/NoAdNetwork.hpp"
#include "engine/ads/SimulatedAdNetwork.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "support/TestWorld.hpp"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace engine;
using Format = SimulatedAdNetwork::Format;

namespace {

// By default every load is filled after 0.5 s and no show fails, so a test names just the odds it
// wants to change. With manualClock set, no test has to sleep.
SimulatedAdOptions manual(double fillRate = 1, double loadDelay = 0.5, double failureRate = 0) {
    SimulatedAdOptions o;
    o.fillRate = fillRate;
    o.loadDelay = loadDelay;
    o.failureRate = failureRate;
    o.manualClock = true;
    return o;
}

// What the network's callbacks did, in order, written from its thread.
class Trace {
public:
    // The line and its thread id go in under one lock, so entry i of both lists belongs to the
    // same callback.
    void add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
        threads_.push_back(std::this_thread::get_id());
    }
    // Returns a copy made under the lock, so the caller can compare it while the network's thread
    // goes on adding lines.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<std::thread::id> threads_;
};

// Loads an interstitial and waits (on the manual clock) until it is there.
std::shared_ptr<InterstitialAd> loadedInterstitial(SimulatedAdNetwork& network, Trace& trace) {
    // The load callback writes to this local by reference, so it has to run before the function
    // returns. Advancing by 100 s sees to that, being far beyond the delays used here.
    std::shared_ptr<InterstitialAd> kept;
    network.loadInterstitial("unit",
                             [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError>) { kept = ad; });
    network.advanceTime(100);
    // Stays null when the load was not filled. The handlers go on before the caller can show the
    // advert, so no event of the show is missed.
    if (kept) {
        kept->onClosed([&trace] { trace.add("closed"); });
        kept->onFailedToShow([&trace](const AdError& e) { trace.add("failed " + std::to_string(e.code)); });
    }
    return kept;
}

// Works like loadedInterstitial, but also traces the impression and the payment. The reward is not
// traced here, since its callback belongs to show(); callers add "earned" themselves.
std::shared_ptr<RewardedAd> loadedRewarded(SimulatedAdNetwork& network, Trace& trace) {
    std::shared_ptr<RewardedAd> kept;
    network.loadRewarded("unit", [&](std::shared_ptr<RewardedAd> ad, std::optional<AdError>) { kept = ad; });
    network.advanceTime(100);
    if (kept) {
        kept->onClosed([&trace] { trace.add("closed"); });
        kept->onFailedToShow([&trace](const AdError& e) { trace.add("failed " + std::to_string(e.code)); });
        kept->onImpression([&trace] { trace.add("impression"); });
        kept->onPaid([&trace](const AdValue&) { trace.add("paid"); });
    }
    return kept;
}

} // namespace

// The list is a plain vector without a lock and is compared with no waiting, so the callbacks must
// run inside the calls themselves. A filled load, a missing error or, for the interstitial, a code
// other than noFill is recorded as "wrong".
TEST(NoAdNetwork, ReadyAtOnceAndNeverFills) {
    NoAdNetwork network;
    std::vector<std::string> seen;
    network.initialize([&] { seen.push_back("ready"); });
    network.loadInterstitial("unit", [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
        seen.push_back(ad || !error || error->code != AdError::noFill ? "wrong" : "no interstitial");
    });
    network.loadRewarded("unit", [&](std::shared_ptr<RewardedAd> ad, std::optional<AdError> error) {
        seen.push_back(ad || !error ? "wrong" : "no rewarded");
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"ready", "no interstitial", "no rewarded"}));
}

// Covers one rewarded advert from initialize to close and checks both the order of the six
// callbacks and the thread they ran on. The handlers are attached inside the load callback, so
// that happens on the network's thread too.
TEST(SimulatedAdNetwork, EveryCallbackComesFromItsOwnThread) {
    SimulatedAdNetwork network(manual());
    Trace trace;
    network.initialize([&] { trace.add("ready"); });
    std::shared_ptr<RewardedAd> ad;
    network.loadRewarded("unit", [&](std::shared_ptr<RewardedAd> loaded, std::optional<AdError>) {
        trace.add("loaded");
        ad = loaded;
        ad->onClosed([&] { trace.add("closed"); });
        ad->onImpression([&] { trace.add("impression"); });
        ad->onPaid([&](const AdValue&) { trace.add("paid"); });
    });
    network.advanceTime(0.5);
    ASSERT_TRUE(ad);
    ad->show([&](const AdReward&) { trace.add("earned"); });
    network.advanceTime(SimulatedAdNetwork::rewardedSeconds);
    network.pressClose();
    // Lets the network's thread deal with the press before the trace is read.
    network.advanceTime(0);

    EXPECT_EQ(trace.lines(),
              (std::vector<std::string>{"ready", "loaded", "impression", "paid", "earned", "closed"}));
    EXPECT_NE(network.threadId(), std::this_thread::get_id());
    for (auto id : trace.threads())
        EXPECT_EQ(id, network.threadId());
}

// The two steps of 0.25 s add up to exactly the 0.5 s delay, so a load is due when the clock
// reaches its time, not only once it has passed it. A null advert would add 100, so a count of 1
// means one filled load.
TEST(SimulatedAdNetwork, LoadsTakeTheirDelayOnTheNetworksClock) {
    SimulatedAdNetwork network(manual(1, 0.5));
    std::atomic<int> loaded{0};
    network.loadInterstitial(
        "unit", [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError>) { loaded += ad ? 1 : 100; });
    network.advanceTime(0.25);
    EXPECT_EQ(loaded, 0);
    network.advanceTime(0.25);
    EXPECT_EQ(loaded, 1);

    // An empty unit is refused at once, without a draw.
    std::optional<AdError> refused;
    network.loadRewarded("", [&](std::shared_ptr<RewardedAd>, std::optional<AdError> e) { refused = e; });
    network.advanceTime(0);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, AdError::invalidRequest);
}

// At a rate of 0.3 about 60 of 200 loads should fill, and the band of 40 to 80 leaves room for
// chance. Rates 0 and 1 leave none: no load or every load must fill.
TEST(SimulatedAdNetwork, FillRateIsHonouredAndRepeatable) {
    struct Case {
        double fillRate;
        int least, most; // fills out of 200 loads
    };
    for (const Case c : {Case{0, 0, 0}, Case{1, 200, 200}, Case{0.3, 40, 80}}) {
        std::vector<bool> runs[2];
        for (auto& fills : runs) {
            // A fresh network for each run starts the draws over from the same seed, which is what
            // makes the two runs comparable.
            SimulatedAdNetwork network(manual(c.fillRate, 0));
            std::mutex m;
            for (int i = 0; i < 200; ++i)
                network.loadInterstitial("unit",
                                         [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> e) {
                                             std::lock_guard lock(m);
                                             fills.push_back(ad && !e);
                                         });
            // With no load delay all 200 answers are due at once, so an advance of zero must
            // deliver every one of them before the size is checked.
            network.advanceTime(0);
            ASSERT_EQ(fills.size(), 200u);
        }
        const auto count = std::count(runs[0].begin(), runs[0].end(), true);
        EXPECT_GE(count, c.least) << c.fillRate;
        EXPECT_LE(count, c.most) << c.fillRate;
        EXPECT_EQ(runs[0], runs[1]) << "the same seed gives the same fills";
    }
}

// The three cases differ in when the advert closes. A press after 10 s comes before the end of the
// countdown and earns nothing; after 15 s the reward has already been given. The impression and
// the payment come in every case, as they do not depend on watching to the end.
TEST(SimulatedAdNetwork, RewardOnlyWhenWatchedToTheEnd) {
    struct Case {
        const char* what;
        double closeAfter; // seconds after the show; negative: never pressed
        std::vector<std::string> want;
    };
    const std::vector<Case> cases{
        {"closed early", 10, {"impression", "paid", "closed"}},
        {"closed after the countdown", 15, {"impression", "paid", "earned", "closed"}},
        {"left to close by itself", -1, {"impression", "paid", "earned", "closed"}},
    };
    for (const Case& c : cases) {
        SimulatedAdNetwork network(manual());
        Trace trace;
        auto ad = loadedRewarded(network, trace);
        ASSERT_TRUE(ad);
        ad->show([&](const AdReward&) { trace.add("earned"); });
        ASSERT_TRUE(network.showing());
        EXPECT_EQ(network.showing()->secondsLeft, SimulatedAdNetwork::rewardedSeconds);
        if (c.closeAfter >= 0) {
            network.advanceTime(c.closeAfter);
            EXPECT_TRUE(network.anyShowing()) << c.what;
            network.pressClose();
            network.advanceTime(0);
        } else {
            // The end of the countdown does not take the advert down: it is finished but still
            // showing, and closes by itself after a further autoCloseSeconds.
            network.advanceTime(SimulatedAdNetwork::rewardedSeconds);
            EXPECT_TRUE(network.showing()->finished);
            network.advanceTime(SimulatedAdNetwork::autoCloseSeconds);
        }
        EXPECT_FALSE(network.anyShowing()) << c.what;
        EXPECT_EQ(trace.lines(), c.want) << c.what;
    }
}

// Goes through the refusals one by one: a second advert while one is up, an advert shown again
// after it closed, and a network whose failure rate is 1. Each is reported through onFailedToShow
// with its own code.
TEST(SimulatedAdNetwork, ShowsThatCannotHappenFail) {
    SimulatedAdNetwork network(manual());
    Trace first, second;
    auto a = loadedInterstitial(network, first);
    auto b = loadedInterstitial(network, second);
    a->show();
    b->show(); // another advert is up
    network.advanceTime(0);
    network.pressClose();
    network.advanceTime(0);
    a->show(); // shown already
    network.advanceTime(0);
    EXPECT_EQ(first.lines(),
              (std::vector<std::string>{"closed", "failed " + std::to_string(AdError::alreadyUsed)}));
    EXPECT_EQ(second.lines(),
              (std::vector<std::string>{"failed " + std::to_string(AdError::anotherShowing)}));

    SimulatedAdNetwork failing(manual(1, 0.5, 1));
    Trace third;
    // A failure rate of 1 spoils the show, not the load, so there is an advert to call. The
    // pointer is a temporary that is gone after this statement, yet the failure must still reach
    // the trace.
    loadedInterstitial(failing, third)->show();
    failing.advanceTime(0);
    EXPECT_FALSE(failing.anyShowing());
    EXPECT_EQ(third.lines(), (std::vector<std::string>{"failed " + std::to_string(AdError::showFailed)}));
}

// After destroy() neither the close press, a further show() nor a second destroy() may reach the
// handlers. The last advance of 10 s gives a late callback time to turn up.
TEST(SimulatedAdNetwork, DestroyedAdvertsNotifyNothing) {
    SimulatedAdNetwork network(manual());
    Trace trace;
    auto ad = loadedInterstitial(network, trace);
    ad->show();
    ad->destroy();
    network.pressClose();
    network.advanceTime(0);
    ad->show();
    ad->destroy();
    network.advanceTime(10);
    EXPECT_TRUE(trace.lines().empty());
}

TEST(SimulatedAdNetwork, ShutdownDropsPendingWork) {
    // Each of the ten callbacks holds a copy of the token. A use count of 1 after the block shows
    // that the network freed the callbacks, and did not merely leave them uncalled.
    auto token = std::make_shared<int>(0);
    std::atomic<int> calls{0};
    std::shared_ptr<InterstitialAd> survivor;
    {
        SimulatedAdOptions slow;
        slow.loadDelay = 60; // real clock: nothing arrives before the network is gone
        SimulatedAdNetwork network(slow);
        for (int i = 0; i < 10; ++i)
            network.loadRewarded(
                "unit", [token, &calls](std::shared_ptr<RewardedAd>, std::optional<AdError>) { ++calls; });

        SimulatedAdNetwork quick(manual(1, 0));
        Trace trace;
        // This advert is loaded in full and then kept past the end of the block, where its network
        // and the trace its handlers write to are both gone.
        survivor = loadedInterstitial(quick, trace);
        ASSERT_TRUE(survivor);
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(token.use_count(), 1) << "the dropped callbacks were freed";
    // An advert that outlived its network does nothing.
    survivor->onClosed([&] { ++calls; });
    survivor->show();
    survivor->destroy();
    EXPECT_EQ(calls, 0);
}

// advanceTime also works on the real clock: a load that is 30 s away arrives at once when 30 s are
// skipped.
TEST(SimulatedAdNetwork, RealClockCanBeSkippedAhead) {
    SimulatedAdOptions real;
    real.fillRate = 1;
    real.loadDelay = 30;
    SimulatedAdNetwork network(real);
    std::atomic<bool> loaded{false};
    network.loadInterstitial(
        "unit", [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError>) { loaded = ad != nullptr; });
    EXPECT_FALSE(loaded);
    network.advanceTime(30);
    EXPECT_TRUE(loaded);
}

// ---- The overlay ---------------------------------------------------------------------------------

TEST(AdOverlay, CloseBoxSitsTopRightInsideTheScreen) {
    // Covers a landscape, a portrait and a very small screen. At 160 by 120 the box must still be
    // 44 wide, start right of x = 80 and above y = 30, and not stick out of the screen.
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{720, 1280}, std::pair{160, 120}}) {
        const AdLayout layout = AdLayout::of(w, h);
        const Rect& box = layout.closeBox;
        EXPECT_GE(box.width, 44);
        EXPECT_GT(box.x, w / 2.0f);
        EXPECT_LT(box.y, h / 4.0f);
        EXPECT_LE(box.x + box.width, w);
        EXPECT_GE(box.y, 0);
    }
}

// Runs the overlay in a world without a renderer. Loads fill with no delay, and input is injected
// by hand.
class AdOverlayTest : public ::testing::Test {
protected:
    World world;
    Input input;
    Trace trace;
    SimulatedAdNetwork network{manual(1, 0)};

    void SetUp() override {
        world.setService<Input>(&input);
        world.addSystem<AdOverlay>(world, network);
    }
    // A frame as the app runs it: the input frame begins, then the systems see it.
    void frame(double seconds = 0.1) {
        input.beginFrame();
        world.frame(seconds);
    }
};

TEST_F(AdOverlayTest, PressInTheCloseBoxOrEscapeClosesTheAdvert) {
    const AdLayout layout = AdLayout::of(world.screen().width, world.screen().height);
    const Vec2 inBox{layout.closeBox.x + layout.closeBox.width / 2,
                     layout.closeBox.y + layout.closeBox.height / 2};
    for (const char* how : {"panel press", "close box", "escape"}) {
        Trace t;
        auto ad = loadedInterstitial(network, t);
        ad->show();
        // Gives the overlay one frame with the advert up before any input arrives.
        frame();
        const std::string way = how;
        if (way == "escape")
            input.injectKey(Key::escape, true);
        else
            input.injectMouseButton(true, way == "close box" ? inBox : Vec2{640, 360});
        // Calls the world directly, because frame() would begin a new input frame before the
        // systems had seen the injected press.
        world.frame(0.1);
        input.beginFrame();
        // Releases both the key and the button, whichever was used, so the next round starts with
        // nothing held.
        input.injectKey(Key::escape, false);
        input.injectMouseButton(false, {0, 0});
        const bool closed = !t.lines().empty();
        EXPECT_EQ(closed, way != "panel press") << how;
        if (!closed) {
            // A press on the panel leaves the advert up. It has to go before the next round, whose
            // show() would otherwise be refused, and before the local trace that its handlers
            // write to goes away.
            network.pressClose();
            network.advanceTime(0);
        }
    }
}

TEST_F(AdOverlayTest, FramesCountAManualClockDown) {
    auto ad = loadedInterstitial(network, trace);
    // Loading has already moved the clock by 100 s, so the time is measured from here.
    const double start = network.now();
    ad->show();
    testing_support::runFrames(world, 10, 0.1); // 1 s of frames, whatever the time scale
    world.time().timeScale = 0;
    testing_support::runFrames(world, 10, 0.1);
    EXPECT_NEAR(network.now() - start, 2.0, 1e-6);
    EXPECT_NEAR(network.showing()->secondsLeft, SimulatedAdNetwork::interstitialSeconds - 2, 1e-6);
    // 61 frames are 6.1 s, which with the 2 s before makes 8.1 s for the whole countdown and the
    // wait after it.
    testing_support::runFrames(world, 61, 0.1); // countdown and the wait for a close
    EXPECT_FALSE(network.anyShowing());
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"closed"});
}

// Compares pixels of two captures, one before the advert and one with it up. The white background
// gives the veil something to darken.
TEST(AdOverlayDrawing, HeadlessFrameShowsTheAdvertOverTheWorld) {
    World world;
    RendererOptions o;
    o.headless = true;
    o.software = true;
    o.width = 320;
    o.height = 240;
    o.frameCap = 0;
    Renderer& renderer = world.addSystem<Renderer>(world, o);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    Object& camera = world.create("camera");
    camera.add<Camera>().backgroundColor = {1, 1, 1, 1};
    Trace trace;
    SimulatedAdNetwork network(manual(1, 0));
    world.addSystem<AdOverlay>(world, network);

    world.frame(1.0 / 60);
    const Image before = renderer.capture();
    loadedRewarded(network, trace)->show([](const AdReward&) {});
    world.frame(1.0 / 60);
    const Image shot = renderer.capture();
    ASSERT_EQ(shot.width, 320);

    const AdLayout layout = AdLayout::of(320, 240);
    auto at = [&](const Image& image, float x, float y) {
        return image.at(static_cast<int>(x), static_cast<int>(y));
    };
    const Rect& p = layout.panel;
    // The veil darkens the corner, the panel has its own colour, the close box has a light frame.
    EXPECT_NE(at(shot, 2, shot.height - 3), at(before, 2, before.height - 3));
    EXPECT_NE(at(shot, p.x + 3, p.y + p.height - 3), at(shot, 2, shot.height - 3));
    // Takes a point on the box's left edge at half its height, where the frame is, and compares it
    // with a veiled pixel near the corner.
    EXPECT_NE(at(shot, layout.closeBox.x, layout.closeBox.y + layout.closeBox.height / 2), at(shot, 2, 2));
}
