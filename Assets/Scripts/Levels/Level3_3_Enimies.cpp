/*
 * Sends enemies in timed rounds, going through the templates in a circle. A trigger entry starts
 * the routine, which calls spawnRound and then waits, until count reaches the maximum; idx carries
 * the place in the circle from one round to the next.
 */
#include "Scripts/Levels/Level3_3_Enimies.hpp"

#include "Scripts/CoinPickup.hpp"
#include "Scripts/Enemy.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/scene/SceneLibrary.hpp"

void Level3_3_Enimies::onTriggerEnter(engine::Collider& other) {
    (void)other;
    if (idx == 0)
        startRoutine(StartSpawn());
}

// A spawner without templates has nothing to send and stops instead of reading past its list.
engine::Routine Level3_3_Enimies::StartSpawn() {
    while (count < maxEnemies && !enimies.empty()) {
        spawnRound();
        co_await engine::wait(roundSeconds);
    }
}

void Level3_3_Enimies::spawnRound() {
    const int templates = static_cast<int>(enimies.size());
    // Sending the last template leaves idx one past the end: with 3 templates it is 3 here and
    // wraps to 0.
    if (idx >= templates)
        idx = 0;
    bool found = false;
    for (Enemy* enemy : world().findAll<Enemy>()) {
        // Read anew for each enemy, because a match moves idx and the enemies after it are
        // compared with the next template.
        const auto& current = enimies[static_cast<std::size_t>(idx)];
        if (current && enemy->object().name().find(current->rootName()) != std::string::npos) {
            idx = (idx + 1) % templates;
            found = true;
        }
    }
    if (found)
        return;
    const auto next = enimies[static_cast<std::size_t>(idx)];
    // Moved on before the null check, so an empty slot uses up its round without being tried again
    // or counted.
    idx += 1;
    if (!next)
        return;
    send(*next);
    count += 1;
}

void Level3_3_Enimies::send(const engine::Template& enemy) {
    engine::Object* made = world().scenes().instantiate(enemy, transform().position());
    if (!made)
        return;
    if (auto* e = made->get<Enemy>()) {
        e->moveSpeed = sentMoveSpeed;
        e->killWait = sentKillWait;
    }
    if (auto* coin = made->getInChildren<CoinPickup>())
        coin->scoreValue = sentCoinValue;
}

ENGINE_REGISTER(Level3_3_Enimies) {
    t.field("enimies", &Level3_3_Enimies::enimies);
}
