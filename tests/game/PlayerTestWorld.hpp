#pragma once

// A small stage built in code for the player's tests: the game's physics layers, an Input service, a
// player made as the player template makes him (body capsule, feet box, child picture, animator),
// and builders for ground, ladders, water, zones and the two on-screen sticks. One physics step per
// frame.

#include "Joystick/bl_Joystick.hpp"
#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Ads/AdControllerAppo.hpp"
#include "Scripts/GameReviveCanvas.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/AnimationSet.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Assets.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/UiRect.hpp"
#include "support/TestWorld.hpp"

#include <memory>
#include <string>
#include <vector>

namespace player_test {

// One physics step per frame.
constexpr double step = 0.02;

// The player's body as the tests build it: a frictionless 1 x 2 capsule standing on its bottom, a feet
// box (a trigger) that reaches 0.1 below it, gravity scale 10.
constexpr engine::Vec2 capsuleSize{1, 2};
constexpr engine::Vec2 feetSize{0.8f, 0.2f};
constexpr engine::Vec2 feetOffset{0, -1};
constexpr float gravity = 10;

inline const char* physicsLayers() {
    return R"({"layers": ["Default", "Ground", "Climbing", "Swimming", "NoGravity", "Enemy", "Hazards",
                          "Player", "VichelsDestroy", "UI", "Pickup"],
               "ignore": [["Enemy", "Enemy"]]})";
}

// Every parameter the player and the zones set, one state without motion.
inline const char* animationSet() {
    return R"({"parameters": {"IsRunning": false, "IsClimbing": false, "IsSwim1": false, "Robot": false,
                              "IdleQrsh": false, "KickJumping": "trigger", "OnPlane": "trigger",
                              "HoldingLina": "trigger", "Die": "trigger", "KillQrsh": "trigger"},
               "default": "idle",
               "states": {"idle": {"frames": ["Art/test.art#dot"]}},
               "transitions": []})";
}

inline const char* art() {
    return "palette\n    x #ffffff\n\nsprite dot\n    x\n";
}

// A picture for stick images and death pictures, told apart by its path.
inline std::shared_ptr<const engine::Sprite> picture(const std::string& name) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->path = name;
    return sprite;
}

// The two sticks: a canvas with a joystick (base image, stick, rest centre) per side.
struct Sticks {
    bl_Joystick* one = nullptr;
    bl_Joystick* two = nullptr;
    std::shared_ptr<const engine::Sprite> defaultImage = picture("default");
    std::shared_ptr<const engine::Sprite> jumpImage = picture("jump");
    std::shared_ptr<const engine::Sprite> verticalImage = picture("vertical");
    std::shared_ptr<const engine::Sprite> horizontalImage = picture("horizontal");
};

struct StageWorld {
    testing_support::TempAssets assets;
    std::unique_ptr<engine::World> world;
    engine::Input input;

    explicit StageWorld(const std::vector<std::string>& buildList = {"Main Menu"}) : assets(buildList) {
        assets.write("Physics.json", physicsLayers());
        assets.write("Art/test.art", art());
        assets.write("Animations/TestBoy.json", animationSet());
        world = std::make_unique<engine::World>(assets.root());
        world->addSystem<engine::Physics>(*world);
        world->setService(&input);
    }

    // Runs frames of one physics step each; the input's frame flags (keys gone down) last one frame.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            world->frame(step);
            input.beginFrame();
        }
    }
    void seconds(double s) { frames(static_cast<int>(s / step + 0.5)); }

    std::shared_ptr<const engine::AnimationSet> animations() {
        std::string error;
        return engine::AnimationSet::loadAsset(world->assets(), "Animations/TestBoy", error);
    }

    // A still box (no body) on a layer, centred at `center`.
    engine::BoxCollider& box(const std::string& name, const char* layer, engine::Vec2 center,
                             engine::Vec2 size, bool trigger) {
        engine::Object& o = world->create(name);
        o.setLayer(layer);
        o.transform().setPosition(center);
        auto& collider = o.add<engine::BoxCollider>();
        collider.setSize(size);
        collider.setTrigger(trigger);
        return collider;
    }
    // Ground whose top is at height top, from x -50 to 50.
    engine::BoxCollider& ground(float top = 0) {
        return box("Ground", "Ground", {0, top - 5}, {100, 10}, false);
    }

    // The player standing with his feet at `feet` (capsule bottom).
    Player& player(engine::Vec2 feet = {0, 0}) {
        engine::Object& boy = world->create("Player");
        boy.setLayer("Player");
        boy.transform().setPosition({feet.x, feet.y + capsuleSize.y / 2});
        auto& body = boy.add<engine::Rigidbody>();
        body.setGravityScale(gravity);
        body.setFreezeRotation(true);
        auto& capsule = boy.add<engine::CapsuleCollider>();
        capsule.setSize(capsuleSize);
        capsule.setFriction(0);
        auto& feetBox = boy.add<engine::BoxCollider>();
        feetBox.setSize(feetSize);
        feetBox.setOffset(feetOffset);
        feetBox.setTrigger(true);
        auto& animator = boy.add<engine::Animator>();
        animator.setAnimationSet(animations());
        engine::Object& picture = world->create("Picture", &boy);
        picture.add<engine::SpriteRenderer>();
        return boy.add<Player>();
    }

    // A joystick on canvas root, with its rest centre at `centre` (canvas world units).
    bl_Joystick& stick(engine::Object& root, const std::string& name, engine::Vec2 centre,
                       const Sticks& images) {
        engine::Object& base = world->create(name, &root);
        base.transform().setPosition(centre);
        base.add<engine::UiRect>();
        base.add<engine::UiImage>();
        engine::Object& knob = world->create("Stick", &base);
        knob.transform().setPosition(centre);
        auto& knobRect = knob.add<engine::UiRect>();
        knob.add<engine::UiImage>();
        engine::Object& mark = world->create("Centre", &base);
        mark.transform().setPosition(centre);
        auto& markRect = mark.add<engine::UiRect>();
        auto& joystick = base.add<bl_Joystick>();
        joystick.StickRect = &knobRect;
        joystick.CenterReference = &markRect;
        joystick.StickImageDefault = images.defaultImage;
        joystick.StickImageJump = images.jumpImage;
        joystick.StickImageVertical = images.verticalImage;
        joystick.StickImageHorizontal = images.horizontalImage;
        return joystick;
    }

    // Two sticks on an overlay canvas, handed to the player: Joystick1 on the right, Joystick2 on the left.
    Sticks sticks(Player& player) {
        Sticks s;
        engine::Object& canvas = world->create("Joysticks");
        canvas.add<engine::Canvas>();
        s.one = &stick(canvas, "Joystick1", {1100, 150}, s);
        s.two = &stick(canvas, "Joystick2", {180, 150}, s);
        player.Joystick1 = s.one;
        player.Joystick2 = s.two;
        return s;
    }

    // The stage's level exit, a trigger far out of the boy's way: scripts open it or call its exit.
    LevelExit& farExit() {
        engine::Object& e = world->create("LevelExit");
        e.transform().setPosition({400, 400});
        e.add<engine::BoxCollider>().setTrigger(true);
        return e.add<LevelExit>();
    }
};

// A stage world with what a stage's deaths and revives need: a level session with its revive canvas
// (and the canvas's title) and an ad controller. Call addSession() once the stage scene is loaded.
struct SessionStageWorld : StageWorld {
    using StageWorld::StageWorld;
    GamePlay* session = nullptr;
    GameReviveCanvas* canvas = nullptr;
    engine::Text* title = nullptr;
    AdControllerAppo* ads = nullptr;

    void addSession() {
        engine::Object& s = world->create("GamePlay");
        session = &s.add<GamePlay>();
        engine::Object& c = world->create("GameReviveCanvas", &s);
        c.add<engine::Canvas>();
        canvas = &c.add<GameReviveCanvas>();
        engine::Object& t = world->create("Title", &c);
        t.add<engine::UiRect>();
        title = &t.add<engine::Text>();
        canvas->Title = title;
        ads = &world->create("AdController").add<AdControllerAppo>();
    }
};

// Puts a stick's knob at a deflection (in units of its Radio) from its rest centre.
inline void deflect(bl_Joystick& stick, float horizontal, float vertical) {
    const engine::Vec3 centre = stick.CenterReference->transform().position();
    stick.StickRect->transform().setPosition(
        {centre.x + horizontal * stick.Radio, centre.y + vertical * stick.Radio, centre.z});
}

} // namespace player_test
