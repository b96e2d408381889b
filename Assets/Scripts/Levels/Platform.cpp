/*
 * Builds an endless course one link at a time: the first landing on a platform starts a routine
 * that instantiates the successor, strips it, dresses it and trims the tail, and the successor
 * then waits for its own landing. The state of the whole run sits in Level8_1: PlatformCount paces
 * the milestones, LastPlayerIdx rotates through their templates, and finishedEnimies holds the
 * indices of single-use enemies already placed.
 */
#include "Scripts/Levels/Platform.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/CoinPickup.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/Levels/Level8_1.hpp"
#include "Scripts/Levels/Missle.hpp"
#include "Scripts/Player.hpp"
#include "Scripts/PlayerChange.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/scene/SceneLibrary.hpp"

#include <algorithm>
#include <array>

ENGINE_REGISTER(Platform) {
    t.field("platformPrefabs", &Platform::platformPrefabs);
    t.field("enemies", &Platform::enemies);
    t.field("enemiesSingle", &Platform::enemiesSingle);
    t.field("pickups", &Platform::pickups);
    t.field("pickupSprites", &Platform::pickupSprites);
    t.field("players", &Platform::players);
}

namespace {

// Horizontal offsets of a pickup row, in the order they are placed.
constexpr std::array<float, 4> pickupOffsets{0, -2, 2, -4};

// Takes the topmost enemy, coin or character change on each branch and goes no deeper, so nothing
// nested inside a match is listed separately.
void collectOwned(engine::Object& o, std::vector<engine::Ref<engine::Object>>& out) {
    if (o.get<Enemy>() || o.get<CoinPickup>() || o.get<PlayerChange>()) {
        out.emplace_back(&o);
        return;
    }
    for (engine::Object* child : o.transform().children())
        collectOwned(*child, out);
}

} // namespace

engine::Object& Platform::root() const {
    engine::Object* parent = transform().parent();
    return parent ? *parent : object();
}

void Platform::onFirstFrame() {
    ++Level8_1::PlatformCount;
}

void Platform::onCollisionEnter(const engine::Collision& collision) {
    if (generated || !collision.collider || !collision.collider->object().getInParent<Player>())
        return;
    // Set before the routine starts, because further contacts during its 0.1 s wait would
    // otherwise each make another successor.
    generated = true;
    startRoutine(initPlatform());
}

void Platform::onTriggerEnter(engine::Collider& other) {
    if (other.object().get<Missle>())
        world().remove(other.object());
}

engine::Routine Platform::initPlatform() {
    co_await engine::wait(generateSeconds);
    // A template list the stage data left empty makes no course.
    if (platformPrefabs.empty())
        co_return;
    engine::Random& random = world().random();
    // The integer range leaves out its upper bound; indexing with the list size depends on that
    // here and in the methods below.
    const auto& chosen =
        platformPrefabs[static_cast<std::size_t>(random.range(0, static_cast<int>(platformPrefabs.size())))];
    if (!chosen)
        co_return;
    const engine::Vec3 here = root().transform().position();
    // The step is -5 to 4. From a height of -12, a draw of -4 would reach -16, so it is mirrored
    // to 4 and the platform lands at -8; a draw of -3 reaches exactly -15 and is kept.
    int dy = random.range(-5, 5);
    if (dy < 0 && here.y + static_cast<float>(dy) < floorHeight)
        dy = -dy;
    const int dx = random.range(10, 14);
    // The successor becomes a sibling of this root, not its child, so the course does not nest
    // deeper with every platform.
    engine::Object* next =
        world().scenes().instantiate(*chosen, {here.x + dx, here.y + dy, 0}, 0, root().transform().parent());
    nextPlatform = next;
    if (!next)
        co_return;

    // Objects are gathered first and removed afterwards, so the child lists are not changed while
    // they are being walked. This has to come before the dressing below, or the newly placed
    // objects would be collected too.
    std::vector<engine::Ref<engine::Object>> owned;
    for (engine::Object* child : next->transform().children())
        collectOwned(*child, owned);
    for (const auto& o : owned)
        if (o)
            world().remove(*o);

    const auto* session = world().find<GamePlay>();
    const int stars = session ? session->numberOfStar : 0;
    const int every = stars >= 3 ? milestoneEveryThreeStars : milestoneEvery;
    // At a count of 40, 40 % 20 is 0 and a milestone is placed; with three stars 40 % 30 is 10, so
    // the platform gets an enemy or pickups instead.
    if (Level8_1::PlatformCount > 0 && Level8_1::PlatformCount % every == 0) {
        placeMilestone(*next);
    } else if (!enemies.empty()) {
        const int n = static_cast<int>(enemies.size());
        // With 3 enemy templates the draw is -3 to 2: the three negative values mean pickups and 0
        // to 2 are enemy indices, an even chance of either.
        const int k = random.range(-n, n);
        if (k < 0)
            placePickups(*next);
        else
            placeEnemy(*next, k, stars);
    }
    trim();
}

void Platform::placeMilestone(engine::Object& next) {
    if (players.empty())
        return;
    // Steps to the next template and wraps round: with 3 templates, index 2 is followed by 0.
    int index = Level8_1::LastPlayerIdx + 1;
    if (index >= static_cast<int>(players.size()))
        index = 0;
    const engine::Vec3 at = next.transform().position();
    if (const auto& milestone = players[static_cast<std::size_t>(index)])
        world().scenes().instantiate(*milestone, {at.x, at.y + 2, 0}, 0, &next);
    // Stored even when the chosen template is empty, so the next milestone moves on past it.
    Level8_1::LastPlayerIdx = index;
}

void Platform::placePickups(engine::Object& next) {
    if (pickups.empty())
        return;
    engine::Random& random = world().random();
    const auto& pickup = pickups[static_cast<std::size_t>(random.range(0, static_cast<int>(pickups.size())))];
    const engine::Vec3 at = next.transform().position();
    for (std::size_t i = 0; i < pickupOffsets.size(); ++i) {
        // The first pickup skips this test. Each later one needs a new draw from 1 to 4 above its
        // index, so the second passes 3 times in 4, the third 2 in 4 and the fourth 1 in 4; the
        // first failure ends the row.
        if (i > 0 && static_cast<int>(i) >= random.range(1, 5))
            break;
        const int height = random.range(3, 8);
        engine::Object* o =
            pickup
                ? world().scenes().instantiate(*pickup, {at.x + pickupOffsets[i], at.y + height, 0}, 0, &next)
                : nullptr;
        if (!o)
            continue;
        if (auto* sprite = o->getInChildren<engine::SpriteRenderer>(); sprite && !pickupSprites.empty()) {
            sprite->sprite = pickupSprites[static_cast<std::size_t>(
                random.range(0, static_cast<int>(pickupSprites.size())))];
            // Big pictures are shrunk and tiny ones grown, so every pickup reads at about one unit.
            if (sprite->sprite) {
                const engine::Vec2 size = sprite->sprite->worldSize();
                // Zero means the size is left alone, as for a picture of 1.5 by 1.5. The largest
                // limit is tested first, so one of 4 by 0.5 counts as big and takes 0.35.
                float scale = 0;
                if (size.x > 3 || size.y > 3)
                    scale = 0.35f;
                else if (size.x > 2 || size.y > 2)
                    scale = 0.5f;
                else if (size.x < 1 || size.y < 1)
                    scale = 1.5f;
                if (scale > 0)
                    o->transform().setLocalScale({scale, scale, o->transform().localScale().z});
            }
        }
        if (auto* coin = o->get<CoinPickup>())
            coin->scoreValue = pickupScore;
    }
}

void Platform::placeEnemy(engine::Object& next, int k, int stars) {
    engine::Random& random = world().random();
    const int n = static_cast<int>(enemies.size());
    auto& finished = Level8_1::finishedEnimies;
    // At most n redraws are made, so the loop ends even when every index is already in the
    // finished list.
    for (int redraws = 0; redraws < n && std::find(finished.begin(), finished.end(), k) != finished.end();
         ++redraws)
        k = random.range(0, n);
    const auto& tpl = enemies[static_cast<std::size_t>(k)];
    const engine::Vec3 at = next.transform().position();
    engine::Object* o = tpl ? world().scenes().instantiate(*tpl, {at.x, at.y + 3, 0}, 0, &next) : nullptr;
    auto* enemy = o ? o->get<Enemy>() : nullptr;
    if (!enemy)
        return;
    // An enemy with no speed of its own stays at the platform's centre. A moving one is shifted by
    // -3 to 3 units and gets speed 2 or 3, or 3 or 4 from three stars on.
    if (enemy->moveSpeed > 0) {
        const int offset = random.range(-3, 4);
        o->transform().setPosition({at.x + offset, at.y + 3, 0});
        enemy->moveSpeed = static_cast<float>(stars >= 3 ? random.range(3, 5) : random.range(2, 4));
    }
    enemy->dontRandomSpeed = true;
    // A list of flags shorter than the templates leaves the rest reusable.
    const bool single =
        static_cast<std::size_t>(k) < enemiesSingle.size() && enemiesSingle[static_cast<std::size_t>(k)];
    enemy->scoreValue = single ? singleEnemyScore : enemyScore;
    // Reached only once the enemy exists, so a failed instantiation does not use up a single-use
    // template.
    if (single)
        finished.push_back(k);
}

void Platform::trim() {
    std::vector<Platform*> course = world().findAll<Platform>();
    std::stable_sort(course.begin(), course.end(), [](const Platform* a, const Platform* b) {
        return a->transform().position().x > b->transform().position().x;
    });
    // The list runs from right to left, so with 7 platforms indices 5 and 6, the two furthest
    // left, are removed. The root is removed, not just the script's object, so the whole platform
    // goes.
    for (std::size_t i = keptPlatforms; i < course.size(); ++i)
        world().remove(course[i]->root(), trimSeconds);
}
