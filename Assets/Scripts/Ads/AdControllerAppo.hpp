#pragma once

#include "engine/ads/AdNetwork.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Script.hpp"

#include <atomic>
#include <memory>
#include <string>

namespace engine {
class World;
}

// The one persistent controller of full-screen adverts: an interstitial between stages and before
// every second life loss, a rewarded advert that pays for a revive or a stage skip.
//
// A caller removes the listeners it added to one of the three events, adds its own, then starts the
// advert; exactly one of the events follows, raised from this script's physics step on the main
// thread (with adverts off: at once, inside the start call). The network's callbacks may come from
// its own thread: they only set the atomic flags below, swap the kept adverts and start new loads.
//
// Adverts are off by default. On creation the settings decide: adverts are on when the advert mode is
// "simulated", off when it is "off", and the test mode follows the advert test mode setting; without
// settings the scene-set values stand.
class AdControllerAppo : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Adverts on.
    bool USE_APPODEAL_ADS = false;
    // Load with the test unit instead of the production units.
    bool APPODEAL_TEST_MODE = true;
    // Never made: banners show nothing.
    std::shared_ptr<engine::BannerView> bannerView;
    // Set by StopBanner() and by the level select screen; nothing reads it.
    bool bannerHide = false;
    // An interstitial flow is open.
    std::atomic<bool> adInterstitialStarted{false};
    // The open interstitial was closed, failed to show or never loaded.
    std::atomic<bool> adInterstitialEnded{false};
    // The loaded interstitial, if any.
    std::atomic<std::shared_ptr<engine::InterstitialAd>> interstitial;
    // A rewarded flow is open.
    std::atomic<bool> adRewardStarted{false};
    // The reward was earned.
    std::atomic<bool> adRewardEnded{false};
    // The rewarded advert was closed, failed to show or never loaded.
    std::atomic<bool> adRewardCancled{false};
    // The loaded rewarded advert, if any.
    std::atomic<std::shared_ptr<engine::RewardedAd>> rewardedAd;
    // Nothing reads it.
    float lastTimescale = 1;
    // Raised when the reward was earned.
    engine::Event<void> onRewardContinue;
    // Raised when the rewarded advert ended without a reward.
    engine::Event<void> onRewardCancle;
    // Raised when the interstitial is over (shown, failed, or not loaded in time).
    engine::Event<void> onInterstitialContinue;

    // Tries of a show routine while no advert is loaded, and the wait of each (game seconds): an
    // interstitial gives up after 0.6 s, a rewarded advert after 3 s.
    static constexpr int showTries = 6;
    static constexpr double interstitialTryWait = 0.1;
    static constexpr double rewardedTryWait = 0.5;

    AdControllerAppo();
    // Later callbacks of the network find the controller gone and do nothing.
    ~AdControllerAppo() override;

    // ---- Operations ------------------------------------------------------------------------------
    // Opens an interstitial flow; onInterstitialContinue follows.
    void StartAdInterstitial();
    // Opens a rewarded flow; onRewardContinue or onRewardCancle follows.
    void StartAdReward();
    // Starts loading an interstitial (adverts on only); the level select calls it to preload.
    void initializeInterstitial();
    // Starts loading a rewarded advert (adverts on only).
    void initializeReward();
    // Loads one advert of each format (adverts on only); a failure in either is swallowed.
    void StartAds();
    // Banners show nothing.
    void StartAdBanner() {}
    // With adverts on, sets bannerHide.
    void StopBanner();

    // A tablet: a phone platform whose screen's longer side is at least 800 pixels and whose diagonal
    // is at least 6.5 inches. The world's screen, and its input's phone identity.
    static bool IsTablet(engine::World& world);
    // The same for a screen of width x height pixels at dpi; an unknown dpi (0) is not a tablet.
    static bool IsTablet(int width, int height, float dpi, bool phonePlatform);

    // The adverts handed to the network to show, and the rewards earned, in the --report summary.
    void onReport(nlohmann::json& report) override;

protected:
    void onCreated() override;
    void onFirstFrame() override;
    void onPhysicsStep() override;

private:
    struct Link;
    engine::Routine showInterstitial();
    engine::Routine showReward();
    // Interstitial ended, reward earned, reward cancelled: flag, drop the kept advert, load the next.
    void interstitialEnded();
    void rewardEarned();
    void rewardCancelled();
    // Wraps a handler for the network: it runs only while this controller lives, and holds it alive
    // (removal waits) while it runs. f(controller, callback arguments...).
    template <class F> auto guarded(F f);

    std::shared_ptr<Link> link_;
    engine::AdNetwork* network_ = nullptr;
    std::string interstitialUnit_, rewardedUnit_, testUnit_;
    bool duplicate_ = false; // removing itself: another controller was there first
    std::atomic<int> interstitialsShown_{0}, rewardedShown_{0}, rewardsEarned_{0};
};
