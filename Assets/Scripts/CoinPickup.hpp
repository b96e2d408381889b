#pragma once

#include "engine/core/Script.hpp"

#include <memory>

namespace engine {
class AudioClip;
class Collider;
class World;
struct Collision;
} // namespace engine

// A collectable that gives points: a coin (trigger area), a solid block bumped from below (solid
// collider: it then stays in the scene, and triggers that touch it do not count) or a coin carried
// by an enemy. Each collection plays the
// sound and adds scoreValue to the level session; after the last one the coin leaves the scene
// (unless dontDestroy) and, with DoExit, asks the level exit to end the stage. Between collections
// it cools down for two seconds, red, and ignores touches. It does not test who touched it: the
// layers of the scene decide that.
class CoinPickup : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Played at every collection.
    std::shared_ptr<const engine::AudioClip> coinPickUpSFX;
    // Points per collection.
    int scoreValue = 100;
    // Times the object can be collected.
    int count = 1;
    // The object stays in the scene after its last collection; also set by a solid bump.
    bool dontDestroy = false;
    // The last collection asks the level exit to end the stage.
    bool DoExit = false;
    // Collections so far.
    int currentCount = 0;
    // A collection is being handled (or the cool-down runs): touches are ignored until cleared.
    bool done = false;

    // Seconds between two collections.
    static constexpr double coolDownSeconds = 2;

    // ---- Operations ------------------------------------------------------------------------------
    // One collection: sound, points, count; then the cool-down, or the coin goes (and the exit).
    void Do();

    // Plays a pickup sound once, as loud as the stored volume setting, at the main camera (so it
    // sounds the same wherever it happens). Nothing without a clip or a sound system.
    static void PlayPickUpSound(engine::World& world, const std::shared_ptr<const engine::AudioClip>& clip);

protected:
    void onTriggerEnter(engine::Collider& other) override;
    void onCollisionEnter(const engine::Collision& collision) override;

private:
    engine::Routine Again();
    // Whether a collider of this object is a trigger (a coin, not a solid block).
    bool hasTriggerArea() const;
};
