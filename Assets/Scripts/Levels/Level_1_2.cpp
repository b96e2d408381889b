#include "Scripts/Levels/Level_1_2.hpp"

#include "Scripts/Grandfather.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void Level_1_2::onFirstFrame() {
    player = world().find<Player>();
    if (!player)
        return;
    // The player's event lists live as long as his scene; the listeners check that this script does.
    engine::Ref<Level_1_2> self = this;
    engine::Ref<Player> boy = player;
    player->onAskForRevive.subscribe([self] {
        if (!self)
            return false;
        const Grandfather* grandfather = self->world().find<Grandfather>();
        return !(grandfather && grandfather->Finished);
    });
    player->onRevivePosition.subscribe([self, boy] {
        if (self)
            return self->transform().position();
        return boy ? boy->transform().position() : engine::Vec3{};
    });
}

ENGINE_REGISTER(Level_1_2) {}
