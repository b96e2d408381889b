#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

namespace engine {
class Animator;
class SpriteRenderer;
} // namespace engine
class Absi;
class Player;

// Stage 5_5: the companion carries a bomb. Climbing while it follows kills the player; the first
// collider to leave the script's trigger area puts the bomb down there (it stops following, its
// animation starts, 500 points). A picture on the script object shows once no enemy is left.
class Level5_5 : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // The player and the companion that carries the bomb, found on the first frame.
    engine::Ref<Player> player;
    engine::Ref<Absi> bomb;
    // The bomb's animation: the first animator on the companion or its children, off until put down.
    engine::Ref<engine::Animator> bombAnimator;
    // The first picture on this object or its children, hidden until no enemy is left.
    engine::Ref<engine::SpriteRenderer> finishPic;
    // The bomb has been put down; the picture has been shown.
    bool bombPut = false;
    bool finish = false;

    // The intro's animation trigger on the player, and how long he is held for it (seconds).
    static constexpr const char* introTrigger = "Level5_5_intro";
    static constexpr double introSeconds = 6;
    // Points for putting the bomb down.
    static constexpr int bombPoints = 500;

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerExit(engine::Collider& other) override;

private:
    engine::Routine PlayIntro();
};
