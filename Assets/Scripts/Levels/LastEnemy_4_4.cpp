#include "Scripts/Levels/LastEnemy_4_4.hpp"

#include "Scripts/Enemy.hpp"
#include "engine/core/Object.hpp"
#include "engine/scene/Registry.hpp"

namespace {

// Enemies on the active descendants of object, depth first: an enemy the stage keeps switched off
// stays out of the wave.
void collectEnemies(const engine::Object& object, std::vector<engine::Ref<Enemy>>& out) {
    for (engine::Object* child : object.transform().children()) {
        if (!child->activeSelf())
            continue;
        for (Enemy* enemy : child->getAll<Enemy>())
            out.emplace_back(enemy);
        collectEnemies(*child, out);
    }
}

} // namespace

void LastEnemy_4_4::onFirstFrame() {
    collectEnemies(object(), enemies);
    for (const engine::Ref<Enemy>& enemy : enemies)
        enemy->object().setActive(false);
}

void LastEnemy_4_4::ActivateEniemes() {
    for (const engine::Ref<Enemy>& enemy : enemies)
        if (enemy)
            enemy->object().setActive(true);
}

void LastEnemy_4_4::onTriggerEnter(engine::Collider& other) {
    (void)other;
    ActivateEniemes();
}

ENGINE_REGISTER(LastEnemy_4_4) {
    t.operation("ActivateEniemes", &LastEnemy_4_4::ActivateEniemes);
}
