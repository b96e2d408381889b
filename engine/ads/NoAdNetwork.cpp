/*
 * Hands load handlers null and a no-fill error, and calls the initialize handler directly; empty
 * handlers are skipped, since calling an empty std::function throws.
 */
#include "engine/ads/NoAdNetwork.hpp"

namespace engine {

namespace {
AdError noFill() {
    return {AdError::noFill, "adverts are switched off"};
}
} // namespace

void NoAdNetwork::initialize(std::function<void()> done) {
    if (done)
        done();
}

void NoAdNetwork::loadInterstitial(const std::string&, InterstitialLoaded done) {
    if (done)
        done(nullptr, noFill());
}

void NoAdNetwork::loadRewarded(const std::string&, RewardedLoaded done) {
    if (done)
        done(nullptr, noFill());
}

} // namespace engine
