#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

// The operations of a mobile advertising SDK: full-screen interstitial and rewarded adverts, loaded by
// unit identifier and shown over the game. Scripts reach the network as world().service<AdNetwork>().
//
// Threads: every operation may be called from any thread, also from inside one of the network's
// callbacks. Callbacks and notifications may arrive on a thread of the network's own (a real SDK
// does this), so a handler must only touch state that is safe to share (atomics, or data under a
// lock) and must never assume it runs on the main thread. None arrives after the network is gone.
// An advert handle may outlive its network: its operations then do nothing.

// Why a load or a show failed.
struct AdError {
    enum Code { noFill, invalidRequest, alreadyUsed, anotherShowing, showFailed };
    Code code = noFill;
    std::string message;
};

// What a shown advert earned the publisher (the SDK's paid notification).
struct AdValue {
    std::int64_t micros = 0; // value in millionths of the currency unit
    std::string currency;
};

// What a rewarded advert grants once it was watched to the end.
struct AdReward {
    std::string type;
    double amount = 0;
};

// A loaded full-screen advert. Each notification has one handler; setting it again replaces it.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    // The advert was shown and the user closed it.
    virtual void onClosed(std::function<void()> handler) = 0;
    // show() did not put the advert on screen (already shown, another advert up, the network failed).
    virtual void onFailedToShow(std::function<void(const AdError&)> handler) = 0;
    // Frees the advert: it cannot be shown any more and no notification of it begins after this
    // returns (one already running on the network's thread may finish). Safe to call twice.
    virtual void destroy() = 0;
};

// A loaded interstitial: shown once, closed by the user.
class InterstitialAd : public FullScreenAd {
public:
    // Puts the advert on screen; closed or failed-to-show follows. Returns at once.
    virtual void show() = 0;
};

// A loaded rewarded advert: it grants its reward only when watched to the end.
class RewardedAd : public FullScreenAd {
public:
    // The advert earned money (ignored by the game, offered as a real SDK does).
    virtual void onPaid(std::function<void(const AdValue&)> handler) = 0;
    // The advert was seen on screen (ignored by the game).
    virtual void onImpression(std::function<void()> handler) = 0;
    // Puts the advert on screen; earned is called once the reward was earned, before closed. Returns at once.
    virtual void show(std::function<void(const AdReward&)> earned) = 0;
};

// The banner advert type of the SDK; no network here offers banners, so none is ever made.
class BannerView;

// An advertising network. A load hands its callback an advert and no error, or null and the error.
class AdNetwork {
public:
    using InterstitialLoaded = std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)>;
    using RewardedLoaded = std::function<void(std::shared_ptr<RewardedAd>, std::optional<AdError>)>;

    virtual ~AdNetwork() = default;
    // Starts the SDK; done is called once it is ready.
    virtual void initialize(std::function<void()> done) = 0;
    // Loads an interstitial of this unit.
    virtual void loadInterstitial(const std::string& unitId, InterstitialLoaded done) = 0;
    // Loads a rewarded advert of this unit.
    virtual void loadRewarded(const std::string& unitId, RewardedLoaded done) = 0;
};

} // namespace engine
