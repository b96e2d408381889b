#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

#include <functional>
#include <string>

namespace engine {
class BoxCollider;
class Object;
} // namespace engine

// The goal of a stage: a box trigger area. When the stage may end (CanExit) and something enters the
// area, or a script calls DoExit, the exit raises HasExit once, optionally plays a closing animation
// on the player, hides the player and shows the stage-end canvas, at which moment the level session
// records the stage's result. It loads no scene.
//
// Expects a BoxCollider on its object, the level session with its canvases in the scene, and the
// player: the first active object on the "Player" layer that carries a Rigidbody.
class LevelExit : public engine::Script {
public:
    // The callback type of HasExit: no arguments, no result.
    using Exit = std::function<void()>;

    // ---- Fields, in declaration order ------------------------------------------------------------
    // Animation trigger set on the player before the stage ends; empty: no closing animation.
    std::string PlayAnimationTrigger;
    // Whole seconds the closing animation is given before the end sequence starts.
    int PlayAnimationSeconds = 0;
    // Put the player back where it stood on the first frame before the closing animation.
    bool PlayAnimationFirstPos = false;
    // The stage may end; stage scripts clear and set it.
    bool CanExit = true;
    // Seconds between the start of the end sequence and the end canvas.
    float ExitWait = 0;
    // Seconds between the exit request and the closing animation.
    float AnimationWait = 0;
    // With a closing animation: leave the player visible on the end canvas.
    bool keepAnimation = false;
    // The player's position on the stage's first frame.
    engine::Vec3 firstPos;
    // The player's object, found on the first frame (null when the stage has none).
    engine::Ref<engine::Object> player;
    // The exit has been taken; later requests are ignored.
    bool done = false;
    // Raised once when the exit is taken; listeners run in the order they were added.
    engine::Event<void> HasExit;

    // ---- Operations ------------------------------------------------------------------------------
    // Requests the end of the stage; force opens a closed exit first.
    void DoExit(bool force);
    // The stage is completed: records its result, switches the stage-end canvas on and the in-play
    // canvas off.
    void ShowCanvas();

protected:
    void onFirstFrame() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    engine::Routine playAnimation();
    engine::Routine exit();
    // The player's object: the first active object on the "Player" layer with a Rigidbody.
    engine::Object* findPlayer();
    // A closing animation was started (the player stays visible with keepAnimation).
    bool animated_ = false;
};
