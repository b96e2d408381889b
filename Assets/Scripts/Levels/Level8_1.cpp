/*
 * Drives the endless stage through three routines that restart themselves: one swaps backdrops,
 * one brings planes and one fires volleys from the current plane. They share the plane handle, and
 * each has a busy flag that must be cleared before its restart. The player's death, revive and
 * revive position events are answered by listeners subscribed on the first frame, using the
 * session's star count and the platforms in the world. The game's time scale is changed for the
 * stage and given back on removal.
 */
#include "Scripts/Levels/Level8_1.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Levels/Missle.hpp"
#include "Scripts/Levels/Platform.hpp"
#include "Scripts/Player.hpp"
#include "Scripts/ScoreText.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "engine/ui/Graphic.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

ENGINE_REGISTER(Level8_1) {
    t.field("backgrounds", &Level8_1::backgrounds);
    t.field("projectle", &Level8_1::projectle);
    t.field("planePrefab", &Level8_1::planePrefab);
    t.field("totalScoreText", &Level8_1::totalScoreText);
}

void Level8_1::onFirstFrame() {
    // These three are static and outlive a scene load, so without the reset a new run would carry
    // on with the previous run's values.
    PlatformCount = 0;
    LastPlayerIdx = 0;
    finishedEnimies.clear();

    levelExit = world().find<LevelExit>();
    currentTimer = 30;
    player = world().find<Player>();
    if (player) {
        // The player's event lists live as long as his scene; the listeners check that this script does.
        engine::Ref<Level8_1> self = this;
        engine::Ref<Player> boy = player;
        player->onPlayerKilled.subscribe([self] { return self && self->OnPlayerKilled(); });
        player->onAskForRevive.subscribe([self] { return self && self->OnAskForRevive(); });
        // The player is captured as well, so a position can still be given when this script is
        // gone: his own, or the origin if he is gone too.
        player->onRevivePosition.subscribe([self, boy] {
            if (self)
                return self->OnRevivePosition();
            return boy ? boy->transform().position() : engine::Vec3{};
        });
    }
    startRoutine(ShowBackground());
    startRoutine(initPlan());
    if (totalScoreText)
        if (auto* session = world().find<GamePlay>())
            totalScoreText->text = formatScore(session->GetLevelTopScore());
    // Read before the stage sets its own scale; the other way round, 0.95 would be stored as the
    // normal speed.
    normalTimeScale_ = world().time().timeScale;
    timeScaleSet_ = true;
    world().time().timeScale = stageTimeScale;
    startRoutine(Shoot());
}

void Level8_1::onRemoved() {
    // The slowed game belongs to this stage only: menus and later stages run at the normal speed.
    if (timeScaleSet_)
        world().time().timeScale = normalTimeScale_;
}

engine::Routine Level8_1::ShowBackground() {
    if (!level_script::BeginGuarded(showing))
        co_return;
    const int n = static_cast<int>(backgrounds.size());
    // A stage without pictures keeps whatever backdrop it has.
    if (n == 0)
        co_return;
    const auto shown = [this](int i) {
        return std::find(shownBacks.begin(), shownBacks.end(), i) != shownBacks.end();
    };
    int i = world().random().range(0, n);
    // Redraws at most n times to find an unseen picture, then accepts a repeat. With 4 pictures
    // that is up to 4 redraws, and once 4 picks are recorded the first draw is taken as it is.
    if (static_cast<int>(shownBacks.size()) < n)
        for (int draws = 0; shown(i) && draws < n; ++draws)
            i = world().random().range(0, n);
    shownBacks.push_back(i);
    // UI images draw over the world, so a stage shows its backdrop on a sprite behind everything.
    const auto& picture = backgrounds[static_cast<std::size_t>(i)];
    if (auto* image = object().getInChildren<engine::UiImage>())
        image->sprite = picture;
    else if (auto* sprite = object().getInChildren<engine::SpriteRenderer>())
        sprite->sprite = picture;
    // Cleared before the wait, so the flag guards only the choice of a picture and the restart 20
    // seconds later can pass it.
    showing = false;
    co_await engine::wait(backgroundSeconds);
    startRoutine(ShowBackground());
}

engine::Routine Level8_1::initPlan() {
    if (startingPlan || !player || !player->IsAlive())
        co_return;
    startingPlan = true;
    co_await engine::wait(planeFirstSeconds);
    // A plane that is still there is kept, so there is one at a time. The player is tested again
    // because he may have gone during the wait.
    if (!plane && planePrefab && player) {
        engine::Random& random = world().random();
        const int dx = random.range(-20, 20);
        const int dy = random.range(-10, 10);
        const engine::Vec3 him = player->transform().position();
        // The offsets are relative to the player: with him at (100, 5), draws of -12 and 4 place
        // the plane at (88, 9).
        plane = world().scenes().instantiate(*planePrefab, {him.x + dx, him.y + dy, 0});
        if (plane)
            if (auto* enemy = plane->get<Enemy>())
                enemy->moveSpeedVertical = static_cast<float>(random.range(2, 5));
    }
    auto* session = world().find<GamePlay>();
    // The star count is read before this wait begins. A full round therefore takes 30 + 60 = 90
    // seconds, or 30 + 40 = 70 with three stars.
    co_await engine::wait(session && session->numberOfStar >= 3 ? planeAgainSecondsThreeStars
                                                                : planeAgainSeconds);
    startingPlan = false;
    startRoutine(initPlan());
}

engine::Routine Level8_1::Shoot() {
    if (!level_script::BeginGuarded(shooting))
        co_return;
    ++currentShoots;
    --currentTimer;
    co_await engine::wait(shootSeconds);
    // Looked up after the wait, since the plane may have been removed or replaced in those 3
    // seconds.
    const Enemy* enemy = plane ? plane->get<Enemy>() : nullptr;
    const auto* body = plane ? plane->get<engine::Rigidbody>() : nullptr;
    // A killed plane or one with a static body holds its fire, but the cycle goes on and serves
    // the next plane.
    if (enemy && !enemy->IsKilled() && !(body && body->bodyType() == engine::BodyType::static_)) {
        const engine::Vec3 from = plane->transform().position();
        initProjectle(from);
        const auto* session = world().find<GamePlay>();
        if (session && session->numberOfStar >= 3)
            initProjectle(from + shooting::secondShotOffset);
    }
    // Must come before the restart; otherwise the new routine would find the flag set and the
    // firing would end.
    shooting = false;
    startRoutine(Shoot());
}

void Level8_1::initProjectle(engine::Vec3 position) {
    if (!projectle || !plane || !player)
        return;
    engine::Object* missile = shooting::FireAimed(
        world(), *projectle, position, plane->transform().position(), player->transform().position(), aim);
    if (missile)
        if (auto* m = missile->get<Missle>())
            m->TimeOut = missileSeconds;
}

bool Level8_1::OnAskForRevive() {
    const auto* session = world().find<GamePlay>();
    // Capped at the number of slots, so the index below stays inside the array.
    const int stars = session ? std::min(session->numberOfStar, static_cast<int>(MaxRevives.size())) : 0;
    if (stars < 1)
        return false;
    // The slot of the current star count first, then the lowest free one up to it.
    const auto own = static_cast<std::size_t>(stars - 1);
    // With 2 stars the first death takes slot 1, the second slot 0 and the third is refused.
    // Reaching 3 stars later opens slot 2 for one more.
    if (!MaxRevives[own]) {
        MaxRevives[own] = true;
        return true;
    }
    for (std::size_t slot = 0; slot <= own; ++slot)
        if (!MaxRevives[slot]) {
            MaxRevives[slot] = true;
            return true;
        }
    return false;
}

bool Level8_1::OnPlayerKilled() {
    if (player)
        if (auto* animator = player->object().get<engine::Animator>())
            animator->setBool("Robot", false);
    auto* session = world().find<GamePlay>();
    if (!session)
        return false;
    // Comes before the star test, so the stars are saved whether or not the death ends the stage
    // as a success.
    session->SaveStars();
    if (session->numberOfStar <= 2)
        return false;
    if (levelExit) {
        // CanExit is set before the exit is asked to run.
        levelExit->CanExit = true;
        levelExit->DoExit(false);
    }
    return true;
}

engine::Vec3 Level8_1::OnRevivePosition() {
    const Platform* leftMost = nullptr;
    for (const Platform* p : world().findAll<Platform>())
        if (!leftMost || p->transform().position().x < leftMost->transform().position().x)
            leftMost = p;
    if (!leftMost)
        return player ? player->transform().position() : engine::Vec3{};
    const engine::Vec3 at = leftMost->transform().position();
    // A left-most platform at (12, -1) gives (12, 2, 0), which is 3 units above it.
    return {at.x, at.y + reviveHeight, 0};
}

void Level8_1::onReport(nlohmann::json& report) {
    int live = 0;
    int leaving = 0;
    for (const Platform* p : world().findAll<Platform>())
        ++(p->root().removalPending() ? leaving : live);
    report["level8_1"] = {{"livePlatforms", live},
                          {"leavingPlatforms", leaving},
                          {"PlatformCount", PlatformCount},
                          {"MaxRevives", MaxRevives}};
}
