#include "Scripts/Levels/StartRobot.hpp"

#include "Scripts/Absi.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/scene/Registry.hpp"

void StartRobot::onTriggerEnter(engine::Collider& other) {
    // The player's body capsule and feet box may both enter in one step: the zone acts once.
    if (object().removalPending())
        return;
    if (Player* player = other.object().getInParent<Player>()) {
        if (auto* animator = player->object().get<engine::Animator>())
            animator->setBool("Robot", !stop);
        world().remove(object());
    } else if (Absi* companion = other.object().getInParent<Absi>()) {
        world().remove(companion->object());
    }
}

ENGINE_REGISTER(StartRobot) {
    t.field("stop", &StartRobot::stop);
}
