#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

class Player;

// Stage 2_3: the player starts at a fixed place, after the intro on a full set of lives or at once
// otherwise. Anything leaving the script's trigger area removes the companion.
class Level2_3 : public engine::Script {
public:
    // The player, found on the first frame.
    engine::Ref<Player> player;

    // The intro's animation trigger on the player, and how long he is held for it (seconds).
    static constexpr const char* introTrigger = "Level2_3_intro";
    static constexpr double introSeconds = 4.8;
    // Where the player starts.
    static constexpr engine::Vec3 startPosition{27, 45, 0};

protected:
    void onFirstFrame() override;
    void onTriggerExit(engine::Collider& other) override;

private:
    engine::Routine PlayIntro();
    void placePlayer();
};
