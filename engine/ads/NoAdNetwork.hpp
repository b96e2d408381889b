#pragma once

#include "engine/ads/AdNetwork.hpp"

namespace engine {

// The network of a game run without adverts: it is ready at once and every load fails at once, with
// no fill, inside the caller's own call (so on the caller's thread).
class NoAdNetwork : public AdNetwork {
public:
    void initialize(std::function<void()> done) override;
    void loadInterstitial(const std::string& unitId, InterstitialLoaded done) override;
    void loadRewarded(const std::string& unitId, RewardedLoaded done) override;
};

} // namespace engine
