#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

#include <vector>

class Enemy;

// A last wave of enemies held out of play: on its object's first frame every enemy below it is taken
// and switched off; ActivateEniemes, or anything entering its trigger area, brings them all in. A
// stage script decides when the wave's object itself becomes active.
class LastEnemy_4_4 : public engine::Script {
public:
    // The wave, gathered on the first frame; an enemy removed since reads null and is skipped.
    std::vector<engine::Ref<Enemy>> enemies;

    // Activates the object of every enemy of the wave.
    void ActivateEniemes();

protected:
    void onFirstFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
};
