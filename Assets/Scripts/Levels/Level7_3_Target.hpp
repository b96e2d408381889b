#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

#include <memory>

namespace engine {
class AudioClip;
class Collider;
class Object;
class Template;
} // namespace engine

class Player;

// A target of the volcano countdown stage. The boy finds it by walking into its area; each such entry
// has Namiq fire a steered shot at it (at most one a second). Anything else that enters (in play,
// Namiq's shot) hits it: a sound, 100 points, its capsule collider off and the "Fire" animation.
// The stage script hides and shows targets; this script only finds and scores them. Expects a trigger
// capsule on "Pickup", which only the boy and shots on "Player" (volcano71_PlayerShot) reach.
class Level7_3_Target : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Namiq's projectile.
    std::shared_ptr<const engine::Template> playerProjectle;
    // The shooter.
    engine::Ref<engine::Object> Namiq;
    // Found on the first frame.
    engine::Ref<Player> player;
    // Played when the target is hit.
    std::shared_ptr<const engine::AudioClip> coinPickUpSFX;
    // The target has been hit.
    bool Killed = false;
    // Busy flag of the shot routine.
    bool playerShooting = false;
    // The player has found the target; the stage keeps it visible from then on.
    bool Deticted = false;
    // Speed of the steered shot on each axis, units per second.
    float firingSpeed = 25;

    // Points a hit gives.
    static constexpr int hitScore = 100;
    // Seconds between shots of one target, and between two corrections of a steered shot.
    static constexpr double shotSeconds = 1;
    static constexpr double steerSeconds = 0.1;

    // ---- Timed routines --------------------------------------------------------------------------
    // Guarded by playerShooting: a steered shot from Namiq at the target, then a second's pause.
    engine::Routine PlayerShoot();
    // Fires a copy of playerProjectle from position and steers it toward the fixed point enemy,
    // correcting each axis to firingSpeed every steerSeconds, until the copy is gone or on the point.
    engine::Routine initPlayerProjectle(engine::Vec3 position, engine::Vec3 enemy);

protected:
    void onFirstFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

private:
    void setDeticting(bool on);
};
