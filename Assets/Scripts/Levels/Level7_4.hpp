#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

class Player;

// Stage 7_4: the intro on a full set of lives with two objects hidden during it; the player entering
// the script's trigger area pushes the viegle on its way, each time; when the stage ends through its
// exit the viegle, a last object and every enemy leave the scene.
class Level7_4 : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Found on the first frame.
    engine::Ref<Player> player;
    // Read by no operation.
    engine::Vec3 firstPosition;
    // The viegle, with a rigid body.
    engine::Ref<engine::Object> Viegle;
    // Hidden during the intro.
    engine::Ref<engine::Object> First;
    engine::Ref<engine::Object> Second;
    // Switched off when the stage ends.
    engine::Ref<engine::Object> Last;

    static constexpr const char* introTrigger = "Level7_4_intro";
    static constexpr double introSeconds = 10;
    // The viegle's velocity on each push.
    static constexpr engine::Vec2 push{-2.5f, 1};

    // The clean-up when the stage ends through the level exit.
    void OnExit();

protected:
    void onFirstFrame() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    engine::Routine PlayIntro();
    // Shows or hides First and Second.
    void showIntroObjects(bool show);
};
