/*
 * Runs two advert flows, interstitial and rewarded, between game code on the main thread and
 * network callbacks that may come from another. A start method opens a flow with one flag and
 * launches a routine that waits briefly for a loaded advert and shows it. Callbacks set a second
 * flag, discard the used advert and request the next. onPhysicsStep() finds both flags set, resets
 * them and raises the event, so listeners run on the main thread. Handlers given to the network
 * pass through guarded(), which makes them do nothing once the controller is destroyed.
 */
#include "Scripts/Ads/AdControllerAppo.hpp"

#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/prefs/Settings.hpp"
#include "engine/scene/Registry.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>

using engine::AdError;
using engine::InterstitialAd;
using engine::RewardedAd;

// What the network's callbacks hold instead of the controller: they run under the lock, and only
// while the owner is set. Recursive, because a handler may start a load whose callback comes at once.
struct AdControllerAppo::Link {
    std::recursive_mutex mutex;
    AdControllerAppo* owner = nullptr;
};

// The wrapper holds the Link by shared pointer, not the controller, so the mutex outlives the
// controller for as long as the network keeps a callback. The return type is deduced, so this
// definition must stay above the first use in the file.
template <class F> auto AdControllerAppo::guarded(F f) {
    return [link = link_, f](auto&&... args) {
        std::lock_guard lock(link->mutex);
        if (link->owner)
            f(*link->owner, std::forward<decltype(args)>(args)...);
    };
}

AdControllerAppo::AdControllerAppo() : link_(std::make_shared<Link>()) {
    link_->owner = this;
}

AdControllerAppo::~AdControllerAppo() {
    {
        // Taking the lock waits for a handler running on another thread to finish. With owner
        // cleared before the adverts are destroyed, a callback set off by destroy() finds no
        // controller.
        std::lock_guard lock(link_->mutex);
        link_->owner = nullptr;
    }
    if (auto ad = interstitial.exchange(nullptr))
        ad->destroy();
    if (auto ad = rewardedAd.exchange(nullptr))
        ad->destroy();
}

void AdControllerAppo::onCreated() {
    // A duplicate returns before it gets a network or settings, and duplicate_ keeps its first
    // frame and physics steps idle until it is gone.
    if (world().removeIfDuplicate(*this)) {
        duplicate_ = true;
        return;
    }
    world().surviveSceneLoads(object());
    const engine::Settings defaults;
    const engine::Settings* settings = world().service<engine::Settings>();
    // Without a settings service the two switches keep the values they have, while the unit names
    // come from a default-constructed Settings.
    if (settings) {
        USE_APPODEAL_ADS = settings->adsMode == "simulated";
        APPODEAL_TEST_MODE = settings->adsTestMode;
    }
    const engine::Settings& units = settings ? *settings : defaults;
    interstitialUnit_ = units.adsInterstitialUnit;
    rewardedUnit_ = units.adsRewardedUnit;
    testUnit_ = units.adsTestUnit;
    network_ = world().service<engine::AdNetwork>();
}

void AdControllerAppo::onFirstFrame() {
    if (duplicate_ || !USE_APPODEAL_ADS || !network_)
        return;
    // Loading starts from the callback, once the network reports back, and not right after this
    // call.
    network_->initialize(guarded([](AdControllerAppo& c) { c.StartAds(); }));
}

void AdControllerAppo::StartAds() {
    if (!USE_APPODEAL_ADS)
        return;
    // A load that cannot start is dropped: the next show asks again.
    try {
        // Each load has its own try block, so a throw from the interstitial does not prevent the
        // rewarded load.
        initializeInterstitial();
    } catch (...) {
    }
    try {
        initializeReward();
    } catch (...) {
    }
}

void AdControllerAppo::initializeInterstitial() {
    if (!USE_APPODEAL_ADS || !network_)
        return;
    network_->loadInterstitial(
        APPODEAL_TEST_MODE ? testUnit_ : interstitialUnit_,
        guarded([](AdControllerAppo& c, std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
            // A failed load keeps nothing and does not retry by itself; the slot stays empty until
            // a later call to this method.
            if (!ad || error)
                return;
            // Subscribed before it is kept: the main thread may show it as soon as it is.
            ad->onClosed(c.guarded([](AdControllerAppo& c2) { c2.interstitialEnded(); }));
            ad->onFailedToShow(
                c.guarded([](AdControllerAppo& c2, const AdError&) { c2.interstitialEnded(); }));
            c.interstitial = std::move(ad);
        }));
}

void AdControllerAppo::initializeReward() {
    if (!USE_APPODEAL_ADS || !network_)
        return;
    // The paid and impression notifications are of no use to the game and stay unsubscribed.
    network_->loadRewarded(
        APPODEAL_TEST_MODE ? testUnit_ : rewardedUnit_,
        guarded([](AdControllerAppo& c, std::shared_ptr<RewardedAd> ad, std::optional<AdError> error) {
            if (!ad || error)
                return;
            ad->onClosed(c.guarded([](AdControllerAppo& c2) { c2.rewardCancelled(); }));
            ad->onFailedToShow(c.guarded([](AdControllerAppo& c2, const AdError&) { c2.rewardCancelled(); }));
            c.rewardedAd = std::move(ad);
        }));
}

void AdControllerAppo::StopBanner() {
    if (USE_APPODEAL_ADS)
        bannerHide = true;
}

// ---- Interstitial ----------------------------------------------------------------------------------

void AdControllerAppo::StartAdInterstitial() {
    // The flags are reset before the routine starts, because an end flag left from an earlier flow
    // would close this one at the next physics step.
    adInterstitialStarted = true;
    adInterstitialEnded = false;
    if (!USE_APPODEAL_ADS) {
        onInterstitialContinue.raise();
        return;
    }
    startRoutine(showInterstitial());
}

engine::Routine AdControllerAppo::showInterstitial() {
    if (!interstitial.load())
        initializeInterstitial();
    // Six waits of 0.1 s make the 0.6 s limit: tries falls from 6 to 0 and the loop breaks after
    // the sixth wait. The slot is read once more below, so an advert that arrives during the last
    // wait is still shown.
    int tries = showTries;
    while (!interstitial.load()) {
        co_await engine::wait(interstitialTryWait);
        if (--tries == 0)
            break;
    }
    // The local pointer keeps the advert alive through show(), even if a callback empties the slot
    // meanwhile.
    if (auto ad = interstitial.load()) {
        // Counted before show(), so an advert that then fails to show is included.
        ++interstitialsShown_;
        ad->show();
    } else {
        interstitialEnded();
    }
}

void AdControllerAppo::interstitialEnded() {
    adInterstitialEnded = true;
    // exchange() empties the slot in one step, so two handlers cannot both take and destroy the
    // same advert. When nothing had loaded it yields null and only the new load is requested.
    if (auto kept = interstitial.exchange(nullptr))
        kept->destroy();
    initializeInterstitial();
}

// ---- Rewarded --------------------------------------------------------------------------------------

void AdControllerAppo::StartAdReward() {
    adRewardStarted = true;
    adRewardEnded = false;
    adRewardCancled = false;
    if (!USE_APPODEAL_ADS) {
        onRewardContinue.raise();
        return;
    }
    startRoutine(showReward());
}

engine::Routine AdControllerAppo::showReward() {
    if (!rewardedAd.load())
        initializeReward();
    int tries = showTries;
    while (!rewardedAd.load()) {
        co_await engine::wait(rewardedTryWait);
        if (--tries == 0)
            break;
    }
    if (auto ad = rewardedAd.load()) {
        ++rewardedShown_;
        // The reward handler is passed at show time, while the close and failure handlers were
        // attached at load time.
        ad->show(guarded([](AdControllerAppo& c, const engine::AdReward&) { c.rewardEarned(); }));
    } else {
        rewardCancelled();
    }
}

void AdControllerAppo::rewardEarned() {
    adRewardEnded = true;
    ++rewardsEarned_;
    if (auto kept = rewardedAd.exchange(nullptr))
        kept->destroy();
    initializeReward();
}

// Also runs when an advert is closed after its reward. If the reward event has already been
// raised, the flag set here has no effect, because adRewardStarted is down, and the next
// StartAdReward() clears it.
void AdControllerAppo::rewardCancelled() {
    adRewardCancled = true;
    if (auto kept = rewardedAd.exchange(nullptr))
        kept->destroy();
    initializeReward();
}

// ---- The events, raised on the main thread ---------------------------------------------------------

void AdControllerAppo::onPhysicsStep() {
    if (duplicate_ || !USE_APPODEAL_ADS)
        return;
    if (adInterstitialStarted && adInterstitialEnded) {
        // Cleared before the event is raised, so a listener may start the next interstitial at
        // once without its new flags being wiped.
        adInterstitialStarted = false;
        adInterstitialEnded = false;
        onInterstitialContinue.raise();
    }
    if (adRewardStarted) {
        // Cancelled is read first: a reward earned before the close is then seen as well, and wins.
        const bool cancelled = adRewardCancled;
        const bool earned = adRewardEnded;
        // Leaves the whole step, which is harmless only while the rewarded flow is handled last.
        if (!earned && !cancelled)
            return;
        adRewardStarted = false;
        adRewardEnded = false;
        adRewardCancled = false;
        (earned ? onRewardContinue : onRewardCancle).raise();
    }
}

// ---- Queries and the report ------------------------------------------------------------------------

bool AdControllerAppo::IsTablet(engine::World& world) {
    const engine::Screen& screen = world.screen();
    const engine::Input* input = world.service<engine::Input>();
    return IsTablet(screen.width, screen.height, screen.dpi, input && input->isPhone());
}

bool AdControllerAppo::IsTablet(int width, int height, float dpi, bool phonePlatform) {
    // Written as !(dpi > 0) so that a NaN is rejected along with zero and negative values, before
    // the divisions below.
    if (std::max(width, height) < 800 || !phonePlatform || !(dpi > 0))
        return false;
    // 2048 x 1536 at 264 dpi is about 7.8 x 5.8 inches with a diagonal of 9.7, a tablet; 1920 x
    // 1080 at 401 dpi has a diagonal of about 5.5 and is not.
    return std::hypot(width / dpi, height / dpi) >= 6.5;
}

void AdControllerAppo::onReport(nlohmann::json& report) {
    // A duplicate brought in by a scene load is on its way out: the kept controller reports.
    if (object().removalPending())
        return;
    report["ads"] = {{"interstitialsShown", interstitialsShown_.load()},
                     {"rewardedShown", rewardedShown_.load()},
                     {"rewardsEarned", rewardsEarned_.load()}};
}

// Both switches are registered, but onCreated() overwrites them whenever a settings service
// exists.
ENGINE_REGISTER(AdControllerAppo) {
    t.field("USE_APPODEAL_ADS", &AdControllerAppo::USE_APPODEAL_ADS);
    t.field("APPODEAL_TEST_MODE", &AdControllerAppo::APPODEAL_TEST_MODE);
    t.operation("StartAdInterstitial", &AdControllerAppo::StartAdInterstitial);
    t.operation("StartAdReward", &AdControllerAppo::StartAdReward);
    t.operation("initializeInterstitial", &AdControllerAppo::initializeInterstitial);
    t.operation("initializeReward", &AdControllerAppo::initializeReward);
    t.operation("StartAds", &AdControllerAppo::StartAds);
    t.operation("StartAdBanner", &AdControllerAppo::StartAdBanner);
    t.operation("StopBanner", &AdControllerAppo::StopBanner);
}
