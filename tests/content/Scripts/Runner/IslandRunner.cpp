#include "Scripts/Runner/IslandRunner.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/GameReviveCanvas.hpp"
#include "Scripts/Levels/Platform.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Canvas.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

ENGINE_REGISTER(IslandRunner) {
    t.field("stage", &IslandRunner::stage);
    t.field("stopAtStars", &IslandRunner::stopAtStars);
    t.field("immortal", &IslandRunner::immortal);
}

namespace {

// The top of one box of island ground, in world units.
struct Ground {
    float left, right, top;
};

std::vector<Ground> courseGround(engine::World& world) {
    std::vector<Ground> out;
    for (const Platform* p : world.findAll<Platform>())
        for (const auto* box : p->object().getAll<engine::BoxCollider>()) {
            const engine::Vec3 at = p->transform().position();
            const float x = at.x + box->offset().x;
            out.push_back(
                {x - box->size().x / 2, x + box->size().x / 2, at.y + box->offset().y + box->size().y / 2});
        }
    return out;
}

// Some ground at x no higher than `height` (a jump from that height can come down on it).
bool groundAt(const std::vector<Ground>& ground, float x, float height) {
    return std::any_of(ground.begin(), ground.end(), [&](const Ground& g) {
        return x >= g.left && x <= g.right && g.top <= height + 0.5f;
    });
}

// No ground but `under` anywhere between x0 and x1 (no wall, no island below): stepping off there falls
// into the void.
bool voidBeside(const std::vector<Ground>& ground, const Ground& under, float x0, float x1) {
    return std::none_of(ground.begin(), ground.end(), [&](const Ground& g) {
        const bool same = g.left == under.left && g.right == under.right && g.top == under.top;
        return !same && g.right >= x0 && g.left <= x1;
    });
}

} // namespace

void IslandRunner::onFirstFrame() {
    world().surviveSceneLoads(object());
    world().loadScene(stage);
}

void IslandRunner::onPhysicsStep() {
    auto* input = world().service<engine::Input>();
    Player* boy = world().find<Player>();
    auto* body = boy ? boy->object().get<engine::Rigidbody>() : nullptr;
    if (!input || !body)
        return;
    if (immortal)
        boy->TryB4DieCount = INT_MAX;
    const auto* session = world().find<GamePlay>();
    const bool done = !immortal && session && session->numberOfStar >= stopAtStars;
    // A revive offer is taken until the runner is done, then declined so that the death goes on.
    auto* offer = session ? session->object().getInChildren<GameReviveCanvas>(true) : nullptr;
    const auto* shown = offer ? offer->object().get<engine::Canvas>() : nullptr;
    if (shown && shown->enabled() && offer->Response == 0)
        done ? offer->Continue() : offer->ShowAd();

    // Stepping off an edge goes on slowly until the boy falls; any other time he runs.
    input->setAxisOverride("Horizontal", drop_ != 0 ? drop_ : 1);
    input->setAxisOverride("Jump", 0);
    if (!boy->IsAlive())
        return;
    const std::vector<Ground> ground = courseGround(world());
    const engine::Vec3 me = boy->transform().position();
    const float feet = me.y - 1;
    if (immortal && !ground.empty()) {
        const auto lowest = std::min_element(ground.begin(), ground.end(),
                                             [](const Ground& a, const Ground& b) { return a.top < b.top; });
        if (feet < lowest->top - catchDepth) {
            // Back onto the right-most island: the course goes on from there.
            const auto last =
                std::max_element(ground.begin(), ground.end(),
                                 [](const Ground& a, const Ground& b) { return a.right < b.right; });
            body->setPosition({(last->left + last->right) / 2, last->top + 1.5f});
            body->setVelocity({0, 0});
            return;
        }
    }
    if (!boy->isGrounded())
        return;
    // The ground under the boy: the highest top at his feet.
    std::optional<Ground> under;
    for (const Ground& g : ground)
        if (me.x >= g.left - 0.5f && me.x <= g.right + 0.5f && std::abs(g.top - feet) < 0.4f)
            under = g;
    if (!under)
        return;

    drop_ = 0;
    if (done) {
        // Walk slowly off an edge with nothing beside it: the left one behind first (it is there
        // before the next island is), then the right one; with none here, go on to the next island.
        if (voidBeside(ground, *under, under->left - dropReach, under->left)) {
            drop_ = me.x <= under->left + 0.5f ? -dropWalk : 0;
            input->setAxisOverride("Horizontal", drop_ != 0 ? drop_ : -1);
            return;
        }
        // The ledge below this ground's left end may have such an edge: down onto it.
        for (const Ground& g : ground)
            if (std::abs(g.right - under->left) < 0.01f && g.top < under->top &&
                voidBeside(ground, g, g.left - dropReach, g.left)) {
                drop_ = -1;
                input->setAxisOverride("Horizontal", drop_);
                return;
            }
        if (voidBeside(ground, *under, under->right, under->right + dropReach)) {
            drop_ = me.x >= under->right - 0.5f ? dropWalk : 0;
            input->setAxisOverride("Horizontal", drop_ != 0 ? drop_ : 1);
            return;
        }
    }

    bool jump = me.x >= under->right - edgeMargin;
    for (const Ground& g : ground)
        if (g.top > under->top + 0.3f && g.left > me.x && g.left - me.x < stepMargin)
            jump = true;
    // An enemy on this ground is jumped so that the boy comes down on its head.
    const float run = body->velocity().x;
    for (const Enemy* e : world().findAll<Enemy>()) {
        const engine::Vec3 at = e->transform().position();
        if (e->killed || at.x <= me.x || std::abs(at.y - me.y) >= 1.5f)
            continue;
        const auto* its = e->object().get<engine::Rigidbody>();
        const float itsSpeed = its ? its->velocity().x : 0;
        // Too close to jump clear of it: wait for one going away, back off from one coming on while
        // there is ground behind, and jump over it where there is none.
        if (at.x - me.x < backOffDistance) {
            if (itsSpeed > 0)
                input->setAxisOverride("Horizontal", 0);
            else if (me.x > under->left + 1)
                input->setAxisOverride("Horizontal", -1);
            else
                input->setAxisOverride("Jump", 1);
            return;
        }
        if (at.x - me.x < stompSeconds * (run - itsSpeed)) {
            // A jump that would come down in a gap waits for the enemy to come nearer.
            if (!groundAt(ground, me.x + jumpLength, feet)) {
                input->setAxisOverride("Horizontal", 0);
                return;
            }
            jump = true;
        }
    }
    if (jump)
        input->setAxisOverride("Jump", 1);
}
