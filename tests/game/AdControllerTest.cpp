/*
 * Drives AdControllerAppo with three kinds of network and checks which of its three events it
 * raises, how often and in which step. HandNetwork parks each load until a test fills it,
 * SimulatedAdNetwork moves on a clock the test advances, and NoAdNetwork leaves the controller to
 * give up. A test registers settings and network, adds the controller, runs a frame so that the
 * network is asked to start, reports it ready and then calls a StartAd method. Network callbacks
 * come back outside a world frame, and the events are expected in the frame after them; with
 * adverts off they come inside the call.
 */
#include "Scripts/Ads/AdControllerAppo.hpp"
#include "engine/ads/NoAdNetwork.hpp"
#include "engine/ads/SimulatedAdNetwork.hpp"
#include "engine/input/Input.hpp"
#include "engine/prefs/Settings.hpp"
#include "support/TestWorld.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

using namespace engine;
using testing_support::runFrames;

namespace {

// One physics step per frame.
constexpr double step = 0.02;

// Runs a call on a thread of its own, as an SDK calls back.
void fromNetworkThread(const std::function<void()>& call) {
    // The join holds the test until the callback has returned, so the controller sees a foreign
    // thread while the test can read the results afterwards without a lock. A callback that waited
    // for a world frame would hang here.
    std::thread(call).join();
}

// A network the test drives by hand: loads wait until the test fills or fails them, and adverts
// deliver whatever the test tells them to, even after they were destroyed (a careless SDK).
class HandNetwork : public AdNetwork {
public:
    // One class serves both formats, which lets a load carry a single kind of deliver function;
    // the shared pointer converts to whichever interface the load's callback takes.
    struct Ad : InterstitialAd, RewardedAd {
        // Empty until the controller registers its handlers. Calling an empty std::function
        // throws, so a test that fires one also proves that it was registered.
        std::function<void()> closed;
        std::function<void(const AdError&)> failed;
        std::function<void(const AdReward&)> earned;
        bool shown = false, destroyed = false;
        void onClosed(std::function<void()> h) override { closed = std::move(h); }
        void onFailedToShow(std::function<void(const AdError&)> h) override { failed = std::move(h); }
        void onPaid(std::function<void(const AdValue&)>) override {}
        void onImpression(std::function<void()>) override {}
        void show() override { shown = true; }
        void show(std::function<void(const AdReward&)> e) override {
            shown = true;
            earned = std::move(e);
        }
        // Just a flag: the handlers are kept, which is what lets a test send a close after the
        // controller has let the advert go.
        void destroy() override { destroyed = true; }
    };
    struct Load {
        std::string unit;
        bool rewarded = false;
        std::function<void(std::shared_ptr<Ad>)> deliver;
    };

    // Keeps the callback instead of calling it, so the network is not ready until the test says
    // so. A ready that is still empty shows that initialize was never called.
    void initialize(std::function<void()> done) override { ready = std::move(done); }
    void loadInterstitial(const std::string& unit, InterstitialLoaded done) override {
        // The callback gets either an advert or an error: a null advert is turned into a default
        // AdError, a real one comes with nullopt.
        loads.push_back({unit, false, [done](std::shared_ptr<Ad> ad) {
                             done(ad, ad ? std::nullopt : std::optional<AdError>(AdError{}));
                         }});
    }
    void loadRewarded(const std::string& unit, RewardedLoaded done) override {
        loads.push_back({unit, true, [done](std::shared_ptr<Ad> ad) {
                             done(ad, ad ? std::nullopt : std::optional<AdError>(AdError{}));
                         }});
    }
    // Answers the oldest open load of a format with a fresh advert; the advert.
    std::shared_ptr<Ad> fill(bool rewarded) {
        // The search runs from the front, so the load asked for first is answered first. With no
        // open load of the format the result is null, which also tells a test that the controller
        // had not asked.
        for (auto it = loads.begin(); it != loads.end(); ++it)
            if (it->rewarded == rewarded) {
                auto ad = std::make_shared<Ad>();
                // Copied out and erased before the call, because a delivery may ask for another
                // load. That push_back could move the vector's elements, leaving the iterator
                // invalid and the running function gone.
                auto deliver = it->deliver;
                loads.erase(it);
                fromNetworkThread([&] { deliver(ad); });
                return ad;
            }
        return nullptr;
    }

    std::function<void()> ready;
    std::vector<Load> loads;
};

struct Counts {
    int interstitial = 0, reward = 0, cancel = 0;
    // Comparing all three counters at once makes a test fail on an extra event as well as on a
    // missing one. The order in braces is interstitial, reward, cancel: {1, 0, 1} is one continue
    // and one cancelled reward.
    bool operator==(const Counts&) const = default;
};

// A world with the settings, a network and a controller, and counters on the three events.
class AdControllerTest : public ::testing::Test {
protected:
    World world;
    Settings settings;
    Counts counts;
    AdControllerAppo* controller = nullptr;

    AdControllerAppo& make(AdNetwork* network, std::string adsMode = "simulated") {
        // Settings and network must be in place before the component is added: the mode is settled
        // during add, as tests read USE_APPODEAL_ADS without a frame in between.
        settings.adsMode = std::move(adsMode);
        world.setService<Settings>(&settings);
        if (network)
            world.setService<AdNetwork>(network);
        controller = &world.create("AdController").add<AdControllerAppo>();
        listen();
        return *controller;
    }
    void listen() {
        controller->onInterstitialContinue.subscribe([this] { ++counts.interstitial; });
        controller->onRewardContinue.subscribe([this] { ++counts.reward; });
        controller->onRewardCancle.subscribe([this] { ++counts.cancel; });
    }
    // Game seconds until the counts change, in steps; -1 when they did not within the limit.
    double secondsUntilRaised(double limit) {
        // Any of the three counters ends the wait, so the caller still has to check which one
        // moved. Time is the world's own, and the answer comes in whole frames: a wait of 0.6 s
        // can be seen a step or two late.
        const Counts before = counts;
        const double start = world.time().time;
        while (world.time().time - start < limit) {
            world.frame(step);
            if (!(counts == before))
                return world.time().time - start;
        }
        // Lies below the lower bounds the callers check, so a wait that ran out fails there too.
        return -1;
    }
};

} // namespace

TEST_F(AdControllerTest, AdvertsOffContinueAtOnceInsideTheCall) {
    HandNetwork network;
    AdControllerAppo& ads = make(&network, "off");
    EXPECT_FALSE(ads.USE_APPODEAL_ADS);
    // These frames give the controller its chance to start the network; without them the empty
    // ready and loads at the end would prove little.
    runFrames(world, 2, step);
    ads.StartAdInterstitial();
    // No frame has run since the call, so the event can only have been raised from inside it.
    EXPECT_EQ(counts, (Counts{1, 0, 0}));
    ads.StartAdReward();
    EXPECT_EQ(counts, (Counts{1, 1, 0}));
    runFrames(world, 5, step);
    EXPECT_EQ(counts, (Counts{1, 1, 0})) << "nothing more from the physics steps";
    EXPECT_FALSE(network.ready) << "the network is never started";
    EXPECT_TRUE(network.loads.empty());
}

TEST_F(AdControllerTest, SettingsChooseModeAndUnits) {
    struct Case {
        std::string mode;
        bool testMode;
        bool wantOn;
        std::vector<std::string> wantUnits; // of the loads StartAds makes once the network is ready
    };
    // Units are compared in order, interstitial before rewarded. Test mode replaces both ids with
    // one shared test unit; in the first case it is on as well, but adverts are off and nothing is
    // loaded.
    const std::vector<Case> cases{
        {"off", true, false, {}},
        {"simulated", true, true, {"ew-test-unit", "ew-test-unit"}},
        {"simulated", false, true, {"ew-interstitial-0001", "ew-rewarded-0001"}},
    };
    for (const Case& c : cases) {
        World w;
        Settings s;
        s.adsMode = c.mode;
        s.adsTestMode = c.testMode;
        HandNetwork network;
        w.setService<Settings>(&s);
        w.setService<AdNetwork>(&network);
        auto& ads = w.create("AdController").add<AdControllerAppo>();
        EXPECT_EQ(ads.USE_APPODEAL_ADS, c.wantOn) << c.mode;
        EXPECT_EQ(ads.APPODEAL_TEST_MODE, c.testMode) << c.mode;
        w.frame(step);
        // With adverts off ready stays empty, and calling it would throw.
        if (network.ready)
            fromNetworkThread(network.ready);
        std::vector<std::string> units;
        for (auto& load : network.loads)
            units.push_back(load.unit);
        EXPECT_EQ(units, c.wantUnits) << c.mode << " " << c.testMode;
        EXPECT_TRUE(w.findByName("AdController")->survivesSceneLoads());
    }
}

TEST_F(AdControllerTest, ShownInterstitialContinuesInTheStepAfterItsClose) {
    SimulatedAdOptions o;
    o.fillRate = 1;
    o.loadDelay = 0.5;
    // Network time moves only through advanceTime, so world frames alone neither load nor end an
    // advert.
    o.manualClock = true;
    SimulatedAdNetwork network(o);
    AdControllerAppo& ads = make(&network);
    world.frame(step);        // first frame: the network is asked to start
    network.advanceTime(0);   // it is ready, and both formats are asked for
    network.advanceTime(0.5); // and loaded
    ASSERT_TRUE(ads.interstitial.load());

    ads.StartAdInterstitial();
    ASSERT_TRUE(network.anyShowing());
    runFrames(world, 10, step);
    EXPECT_EQ(counts, Counts{}) << "nothing while the advert is up";

    network.advanceTime(SimulatedAdNetwork::interstitialSeconds);
    network.pressClose();
    // Hands out the callbacks that are due without moving the clock.
    network.advanceTime(0);
    // The callback leaves a flag and the next world step turns it into the event. That keeps
    // listeners on the game's thread, where they may touch plain data such as these counters.
    EXPECT_TRUE(ads.adInterstitialEnded);
    EXPECT_EQ(counts, Counts{}) << "the network's thread raises nothing itself";
    world.frame(step);
    EXPECT_EQ(counts, (Counts{1, 0, 0}));
    runFrames(world, 10, step);
    EXPECT_EQ(counts, (Counts{1, 0, 0}));

    // The next one loads in the background.
    EXPECT_FALSE(ads.interstitial.load());
    // Just the load delay of 0.5 s, so the next load must have been asked for by the time the
    // close was delivered, not at the next StartAdInterstitial.
    network.advanceTime(0.5);
    EXPECT_TRUE(ads.interstitial.load());

    nlohmann::json report;
    world.collectReport(report);
    EXPECT_EQ(report["ads"],
              (nlohmann::json{{"interstitialsShown", 1}, {"rewardedShown", 0}, {"rewardsEarned", 0}}));
}

TEST_F(AdControllerTest, NoFillGivesUpAfterItsTries) {
    NoAdNetwork network;
    AdControllerAppo& ads = make(&network);
    runFrames(world, 2, step);

    ads.StartAdInterstitial();
    // Giving up on an interstitial still raises continue, after about 0.6 s, so the game goes on.
    // The upper bound allows two steps for frame rounding, and 1e-6 absorbs the error of adding up
    // 0.02.
    const double interstitial = secondsUntilRaised(5);
    EXPECT_EQ(counts, (Counts{1, 0, 0}));
    EXPECT_GE(interstitial, 0.6 - 1e-6);
    EXPECT_LE(interstitial, 0.6 + 2 * step + 1e-6);

    ads.StartAdReward();
    const double reward = secondsUntilRaised(10);
    EXPECT_EQ(counts, (Counts{1, 0, 1})) << "a rewarded advert that never loads is cancelled";
    EXPECT_GE(reward, 3.0 - 1e-6);
    EXPECT_LE(reward, 3.0 + 2 * step + 1e-6);
}

TEST_F(AdControllerTest, RewardOnlyWhenWatchedToTheEnd) {
    struct Case {
        const char* what;
        double watched; // seconds before the user closes
        Counts want;
    };
    // The cases differ in the watched time alone: a close after 5 s cancels, one after 15 s gives
    // the reward.
    for (const Case& c : {Case{"closed early", 5, {0, 0, 1}}, Case{"watched to the end", 15, {0, 1, 0}}}) {
        SimulatedAdOptions o;
        o.fillRate = 1;
        o.loadDelay = 0;
        o.manualClock = true;
        SimulatedAdNetwork network(o);
        World w;
        Settings s;
        s.adsMode = "simulated";
        w.setService<Settings>(&s);
        w.setService<AdNetwork>(&network);
        auto& ads = w.create("AdController").add<AdControllerAppo>();
        Counts got;
        ads.onRewardContinue.subscribe([&] { ++got.reward; });
        ads.onRewardCancle.subscribe([&] { ++got.cancel; });
        w.frame(step);
        // With a load delay of 0 this one call both reports the network ready and delivers the
        // loads.
        network.advanceTime(0);

        ads.StartAdReward();
        ASSERT_TRUE(network.anyShowing()) << c.what;
        network.advanceTime(c.watched);
        network.pressClose();
        network.advanceTime(0);
        runFrames(w, 5, step);
        EXPECT_EQ(got, c.want) << c.what;

        nlohmann::json report;
        w.collectReport(report);
        // An advert closed early still counts as shown; rewardsEarned rises just for the one
        // watched to the end.
        EXPECT_EQ(report["ads"]["rewardedShown"], 1) << c.what;
        EXPECT_EQ(report["ads"]["rewardsEarned"], c.want.reward) << c.what;
    }
}

TEST_F(AdControllerTest, EarnedRewardWinsAndALateCloseIsIgnored) {
    HandNetwork network;
    AdControllerAppo& ads = make(&network);
    world.frame(step);
    fromNetworkThread(network.ready);

    // Earned and closed before the next step: only the reward counts.
    auto ad = network.fill(true);
    ads.StartAdReward();
    ASSERT_TRUE(ad && ad->shown);
    fromNetworkThread([&] {
        ad->earned(AdReward{});
        ad->closed();
    });
    world.frame(step);
    EXPECT_EQ(counts, (Counts{0, 1, 0}));
    // The controller destroys the advert itself once the flow is settled.
    EXPECT_TRUE(ad->destroyed);

    // A close that comes after the reward was handled finds no open flow.
    auto second = network.fill(true);
    ads.StartAdReward();
    // A second advert exists only if the controller asked for another rewarded load after the
    // first flow.
    ASSERT_TRUE(second && second->shown);
    fromNetworkThread([&] { second->earned(AdReward{}); });
    world.frame(step);
    // The reward was raised in the frame before. A close taken for a cancel would make the counts
    // {0, 2, 1}.
    fromNetworkThread([&] { second->closed(); });
    runFrames(world, 5, step);
    EXPECT_EQ(counts, (Counts{0, 2, 0}));

    // A show that fails cancels.
    auto third = network.fill(true);
    ads.StartAdReward();
    fromNetworkThread([&] { third->failed(AdError{AdError::showFailed, "test"}); });
    world.frame(step);
    EXPECT_EQ(counts, (Counts{0, 2, 1}));
}

TEST_F(AdControllerTest, CallbacksAfterRemovalDoNothing) {
    HandNetwork network;
    AdControllerAppo& ads = make(&network);
    world.frame(step);
    fromNetworkThread(network.ready);
    world.remove(ads.object());
    // Carries out the removal; the find below makes sure that the deliveries meet no living
    // controller.
    world.frame(step);
    ASSERT_EQ(world.find<AdControllerAppo>(), nullptr);
    // Not null means that the load was still open and its callback ran to its end.
    EXPECT_NE(network.fill(false), nullptr); // delivered to a controller that is gone
    EXPECT_NE(network.fill(true), nullptr);
}

TEST(AdControllerScenes, DuplicateRemovesItselfAndTheFirstKeepsItsListeners) {
    testing_support::TempAssets assets({"Main Menu", "Levels"});
    std::ifstream prefab(std::string(EW_SOURCE_DIR) + "/Assets/Prefabs/AdController.json");
    ASSERT_TRUE(prefab) << "the repo's AdController template";
    // The real template is copied in, so the test also covers the values it ships with. Both
    // scenes place it, and loading the second brings another controller next to the surviving one.
    assets.write("Prefabs/AdController.json", std::string(std::istreambuf_iterator<char>(prefab), {}));
    for (const char* scene : {"Main Menu", "Levels"})
        assets.write(std::string("Scenes/") + scene + ".json",
                     R"({"objects": [{"name": "AdController", "template": "AdController"}]})");
    World world(assets.root());
    ASSERT_TRUE(world.loadSceneNow("Main Menu"));
    AdControllerAppo* first = world.find<AdControllerAppo>();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->USE_APPODEAL_ADS) << "the template keeps adverts off";
    int raised = 0;
    first->onInterstitialContinue.subscribe([&] { ++raised; });

    for (int load = 0; load < 2; ++load) {
        world.loadScene("Levels");
        runFrames(world, 3, step);
        auto all = world.findAll<AdControllerAppo>();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0], first);
    }
    // Adverts are off, so the event comes inside the call. One raise on the listener added before
    // the loads shows that the first controller kept it.
    first->StartAdInterstitial();
    EXPECT_EQ(raised, 1);
}

TEST(AdControllerTablet, ScreenSizeDpiAndPlatform) {
    struct Case {
        int width, height;
        float dpi;
        bool phone, want;
    };
    // Inches are the pixel diagonal over the dpi: for 1920 x 1200 that is about 2264 / 240 = 9.4.
    // The 780 x 500 screen would measure 9.3 inches, so its long side alone rules it out.
    const Case cases[] = {
        {1280, 720, 320, true, false},   // 4.6 inches
        {1920, 1200, 240, true, true},   // 9.4 inches
        {1200, 1920, 240, true, true},   // portrait
        {1920, 1200, 240, false, false}, // not a phone platform
        {780, 500, 100, true, false},    // long side under 800 pixels, however large
        {1920, 1200, 0, true, false},    // no dpi known
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdControllerAppo::IsTablet(c.width, c.height, c.dpi, c.phone), c.want)
            << c.width << "x" << c.height << "@" << c.dpi << (c.phone ? " phone" : "");

    World world;
    Input input;
    input.setPhone(true);
    world.setService<Input>(&input);
    // This overload takes size and dpi from the world's screen and the phone flag from the Input
    // service.
    world.screen() = {1920, 1200, 240};
    EXPECT_TRUE(AdControllerAppo::IsTablet(world));
    input.setPhone(false);
    EXPECT_FALSE(AdControllerAppo::IsTablet(world));
}
