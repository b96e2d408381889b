#pragma once

#include "engine/core/Script.hpp"

#include <memory>

namespace engine {
class Object;
class Template;
class World;
} // namespace engine

// A soldier of stage 1_2 marching to the grandfather's house along its animation. Reaching the house
// (an animation event) sends the next soldier, shows the grandfather and takes this soldier away.
class Soldier : public engine::Script {
public:
    // The soldier that follows this one; null for the last.
    std::shared_ptr<const engine::Template> nextSoldier;

    // Called by the soldier's animation when it reaches the house.
    void ReachHouse();

    // Makes a copy of a template at the position written in it (soldiers start where the stage's
    // animation expects them); null (the error logged) when the template is broken.
    static engine::Object* CreateAtTemplatePosition(engine::World& world, const engine::Template& soldier);
};
