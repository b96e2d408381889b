#pragma once

#include "engine/core/Script.hpp"

#include <memory>

namespace engine {
class AnimationSet;
}

// Stage 2_4: the boy is drawn and animated as the companion for the whole stage.
class Level2_4 : public engine::Script {
public:
    // The companion's animation set, put on the player on the first frame.
    std::shared_ptr<const engine::AnimationSet> absiAnimator;

protected:
    void onFirstFrame() override;
};
