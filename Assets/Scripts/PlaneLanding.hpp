#pragma once

#include "engine/core/Script.hpp"

#include <memory>

namespace engine {
class Collider;
class SpriteRenderer;
class Template;
} // namespace engine

// The landing strip of stage 1_2. The first plane to come out of it (not more than 4 units left of
// the strip) lands: the strip turns solid, the flying plane and the arrival zone go, the landing music
// and the strip's "Start" animation play, and 13 s later the strip hides and two soldiers come out.
// It happens once per stage load. Expects on its object an Animator (off until the landing), a trigger
// BoxCollider, a CapsuleCollider, and a child with the landed plane's SpriteRenderer (off).
class PlaneLanding : public engine::Script {
public:
    // The two soldiers to create, each at the position written in its template.
    std::shared_ptr<const engine::Template> Soldier1;
    std::shared_ptr<const engine::Template> Soldier2;
    // The landing has happened.
    bool done = false;

    // Seconds of the landing animation before the soldiers come out.
    static constexpr double soldiersSeconds = 13;
    // An object leaving the strip farther left than this (units) does not land.
    static constexpr float landingReach = 4;

protected:
    void onTriggerExit(engine::Collider& other) override;

private:
    engine::Routine SoldierWalking();
    // The sprite renderer of the first child that has one, or null.
    engine::SpriteRenderer* childPicture() const;
    // Switches the strip's animator and the landed plane's picture on or off.
    void showLanding(bool on);
};
