/*
 * Turns the kill of a soldier house into the grandfather's firing scene. KillSoldierHouse checks
 * the name, removes the matching enemies and calls Fire; Finish is a separate operation that
 * closes the scene.
 */
#include "Scripts/Grandfather.hpp"

#include "Scripts/Enemy.hpp"
#include "Scripts/LevelMusic.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/scene/Registry.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

bool namesSoldierHouse(const std::string& name) {
    std::string lower = name;
    // Going through unsigned char keeps std::tolower defined for bytes above 127; "SoldierHouse_2"
    // becomes "soldierhouse_2" and matches.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("soldierhouse") != std::string::npos;
}

} // namespace

void Grandfather::Fire() {
    if (auto* music = world().find<LevelMusic>())
        music->PlayGrandFatherFire();
    if (auto* animator = object().get<engine::Animator>())
        animator->setTrigger("Fire");
}

void Grandfather::Finish() {
    if (auto* box = object().get<engine::BoxCollider>())
        box->setEnabled(false);
    Finished = true;
}

bool Grandfather::KillSoldierHouse(engine::Object& enemy) {
    if (!namesSoldierHouse(enemy.name()))
        return false;
    engine::World& world = enemy.world();
    // The grandfather is looked up before anything is removed, so a scene without one keeps its
    // houses and the caller gets false.
    auto* grandfather = world.find<Grandfather>();
    if (!grandfather)
        return false;
    for (Enemy* house : world.findAll<Enemy>())
        if (namesSoldierHouse(house->object().name()))
            world.remove(house->object());
    grandfather->Fire();
    return true;
}

ENGINE_REGISTER(Grandfather) {
    t.operation("Fire", &Grandfather::Fire);
    t.operation("Finish", &Grandfather::Finish);
}
