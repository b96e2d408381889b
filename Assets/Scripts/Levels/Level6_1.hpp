#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

class CoinPickup;

// Stage 6_1: the intro on a full set of lives; the coin named "LAST" is held back until the end scene,
// which the first arrival in the script's trigger area plays once: the player is held for 6 seconds,
// then the last wave of enemies comes out and the last coin is put in play.
class Level6_1 : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // The held-back coin, found on the first frame.
    engine::Ref<CoinPickup> LastCoin;
    // The end scene has started.
    bool end = false;

    static constexpr const char* introTrigger = "Level6_1_intro";
    static constexpr double introSeconds = 15;
    static constexpr const char* endTrigger = "Level6_1_end";
    static constexpr double endSeconds = 6;
    // The name of the held-back coin's object.
    static constexpr const char* lastCoinName = "LAST";

protected:
    void onFirstFrame() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    engine::Routine PlayIntro();
    engine::Routine PlayEnd();
};
