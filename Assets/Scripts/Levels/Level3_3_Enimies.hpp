#pragma once

#include "engine/core/Script.hpp"

#include <memory>
#include <vector>

namespace engine {
class Collider;
class Template;
} // namespace engine

// The enemy spawner of stage 3_3, standing where its enemies appear. Something entering its area
// starts the rounds: every 5 seconds it sends the next of its templates, fast, dying at once and
// carrying a coin of 200, unless an enemy made from that template is still in the scene (then it
// moves on to the next template and sends nothing that round). Four enemies in all at most.
class Level3_3_Enimies : public engine::Script {
public:
    // The enemy templates, each with an Enemy and a child CoinPickup.
    std::vector<std::shared_ptr<const engine::Template>> enimies;
    // The template sent next.
    int idx = 0;
    // Enemies created so far.
    int count = 0;

    static constexpr int maxEnemies = 4;
    static constexpr double roundSeconds = 5;
    // What a sent enemy is made: its speed, its death wait and the points of its coin.
    static constexpr float sentMoveSpeed = 6;
    static constexpr float sentKillWait = 0;
    static constexpr int sentCoinValue = 200;

protected:
    void onTriggerEnter(engine::Collider& other) override;

private:
    engine::Routine StartSpawn();
    // One round: advances idx past templates still in the scene, or sends template idx.
    void spawnRound();
    void send(const engine::Template& enemy);
};
