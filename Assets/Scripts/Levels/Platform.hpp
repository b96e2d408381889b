#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

#include <memory>
#include <vector>

namespace engine {
class Collider;
class Object;
class Template;
struct Collision;
struct Sprite;
} // namespace engine

// A platform of the endless run. The first time the boy lands on it, it makes the next one a random
// gap to the right and a little higher or lower (never below -15), dresses it with an enemy, a row
// of pickups or, at milestones, a special object, and removes all but the five right-most platforms a
// second later. It also removes any missile that flies into it. Shares its counts with Level8_1.
//
// A platform template is a root object whose child carries this script and the collider the boy
// lands on; what the template holds of enemies, coins and character changes is replaced.
class Platform : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Platform templates to choose from.
    std::vector<std::shared_ptr<const engine::Template>> platformPrefabs;
    // Enemy templates, and parallel to them whether a template may be placed only once per run.
    std::vector<std::shared_ptr<const engine::Template>> enemies;
    std::vector<bool> enemiesSingle;
    // Pickup templates, and the pictures a placed pickup may wear.
    std::vector<std::shared_ptr<const engine::Template>> pickups;
    std::vector<std::shared_ptr<const engine::Sprite>> pickupSprites;
    // Milestone templates, placed one after another.
    std::vector<std::shared_ptr<const engine::Template>> players;
    // This platform has produced its successor.
    bool generated = false;
    // The platform it produced (its root).
    engine::Ref<engine::Object> nextPlatform;

    // Seconds between the landing and the next platform; seconds a trimmed platform stays.
    static constexpr double generateSeconds = 0.1;
    static constexpr double trimSeconds = 1;
    // The course never steps below this height.
    static constexpr int floorHeight = -15;
    // Platforms kept, counted from the right.
    static constexpr std::size_t keptPlatforms = 5;
    // Milestones every this many platforms, and with 3 stars.
    static constexpr int milestoneEvery = 20;
    static constexpr int milestoneEveryThreeStars = 30;
    // Points of generated pickups, enemies and single-use enemies.
    static constexpr int pickupScore = 10;
    static constexpr int enemyScore = 15;
    static constexpr int singleEnemyScore = 25;

    // ---- Operations ------------------------------------------------------------------------------
    // The platform's root: the parent of this script's object (the object itself without one).
    engine::Object& root() const;
    // Makes, places and dresses the next platform, then trims the course.
    engine::Routine initPlatform();

protected:
    void onFirstFrame() override;
    void onCollisionEnter(const engine::Collision& collision) override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    void placeMilestone(engine::Object& next);
    void placePickups(engine::Object& next);
    void placeEnemy(engine::Object& next, int k, int stars);
    void trim();
};
