/*
 * Handles a soldier's arrival and places new soldiers from templates. An arrival passes the march
 * on through the template reference each soldier carries, so a chain of templates ends at the one
 * whose reference is null.
 */
#include "Scripts/Soldier.hpp"

#include "Scripts/Grandfather.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/LoadContext.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/scene/SceneLibrary.hpp"

#include <string>
#include <vector>

ENGINE_REGISTER(Soldier) {
    t.field("nextSoldier", &Soldier::nextSoldier);
    t.operation("ReachHouse", &Soldier::ReachHouse);
}

void Soldier::ReachHouse() {
    if (nextSoldier)
        CreateAtTemplatePosition(world(), *nextSoldier);
    // Both lookups may find nothing; the soldier is still removed afterwards.
    if (auto* grandfather = world().find<Grandfather>())
        if (auto* picture = grandfather->object().getInChildren<engine::SpriteRenderer>())
            picture->setEnabled(true);
    world().remove(object());
}

engine::Object* Soldier::CreateAtTemplatePosition(engine::World& world, const engine::Template& soldier) {
    // A bad position is not reported here: instantiate checks the whole template and refuses it.
    engine::Vec3 position;
    // A template with no position keeps the default one. The codec reads it here because
    // instantiate takes the position as a separate argument.
    if (soldier.data.is_object() && soldier.data.contains("position")) {
        std::vector<std::string> errors;
        engine::LoadContext ctx(world, "Prefabs/" + soldier.path + ".json", errors);
        engine::FieldCodec<engine::Vec3>::read(soldier.data["position"], position, ctx);
    }
    return world.scenes().instantiate(soldier, position);
}
