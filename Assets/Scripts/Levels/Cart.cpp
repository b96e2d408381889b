/*
 * Turns two flags into the cart's horizontal speed each frame. The trigger callbacks set them:
 * ride follows the player in and out, while start is set on his first entry and stays set.
 */
#include "Scripts/Levels/Cart.hpp"

#include "Scripts/LevelMusic.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/Registry.hpp"

void Cart::onFirstFrame() {
    myBody = object().get<engine::Rigidbody>();
}

void Cart::onFrame() {
    if (!myBody)
        return;
    // Riding wins over start: 20 on board, 5 when left, 0 before; keeping the vertical speed
    // leaves falling intact.
    const float speed = ride ? rideSpeed : start ? rollSpeed : 0;
    myBody->setVelocity({speed, myBody->velocity().y});
}

void Cart::onTriggerEnter(engine::Collider& other) {
    if (!other.object().getInParent<Player>())
        return;
    ride = true;
    if (start)
        return;
    start = true;
    if (auto* music = world().find<LevelMusic>())
        music->PlayLevelMusic("1_1");
}

void Cart::onTriggerExit(engine::Collider& other) {
    if (other.object().getInParent<Player>())
        ride = false;
    // Tested for whatever leaves, player or not.
    if (myBody && myBody->touchesLayers(world().layers().mask({"VichelsDestroy"})))
        world().remove(object());
}

ENGINE_REGISTER(Cart) {}
