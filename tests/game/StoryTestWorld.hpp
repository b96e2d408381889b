#pragma once

// A small stage for the story props' tests: the player's test stage (the game's layers, one physics
// step per frame) plus weightless bodies to push through zones, a stand-in player whose script is
// off (tests place him by hand), an animation set with every story trigger and flag, and a music
// player whose clips are named after their fields.

#include "PlayerTestWorld.hpp"
#include "Scripts/LevelMusic.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"

#include <memory>
#include <string>

namespace story_test {

// Every parameter the story props set, one state without motion.
inline const char* storyAnimations() {
    return R"({"parameters": {"Robot": false, "Start": "trigger", "Fire": "trigger", "FindLina": "trigger",
                              "Idle": "trigger"},
               "default": "idle", "states": {"idle": {"frames": ["Art/test.art#dot"]}}, "transitions": []})";
}

struct StoryWorld : player_test::StageWorld {
    StoryWorld() { assets.write("Animations/Story.json", storyAnimations()); }

    std::shared_ptr<const engine::AnimationSet> storySet() {
        std::string error;
        return engine::AnimationSet::loadAsset(world->assets(), "Animations/Story", error);
    }
    engine::Animator& animate(engine::Object& o) {
        auto& animator = o.add<engine::Animator>();
        animator.setAnimationSet(storySet());
        return animator;
    }

    // A dynamic, weightless, non-turning 1 x 1 box body (static zones meet only dynamic bodies).
    engine::Rigidbody& mover(const std::string& name, engine::Vec2 at, const char* layer = "Default") {
        engine::Object& o = world->create(name);
        o.setLayer(layer);
        o.transform().setPosition(at);
        auto& body = o.add<engine::Rigidbody>();
        body.setGravityScale(0);
        body.setFreezeRotation(true);
        o.add<engine::BoxCollider>().setSize({1, 1});
        return body;
    }

    // A player the tests move by hand: his script is off, so he neither falls nor dies; contacts still
    // reach scripts that look for him. He has the story animation set.
    Player& standIn(engine::Vec2 at) {
        engine::Rigidbody& body = mover("Player", at, "Player");
        animate(body.object());
        auto& p = body.object().add<Player>();
        p.setEnabled(false);
        return p;
    }

    // A music player with a source and the clips the props ask for; it takes its source on the first
    // frame, so run a frame before reading playing().
    LevelMusic& music() {
        engine::Object& o = world->create("Music");
        source = &o.add<engine::AudioSource>();
        auto& m = o.add<LevelMusic>();
        m.MainAudio = clip("MainAudio");
        m.Level1_1 = clip("Level1_1");
        m.GrandFatherFire = clip("GrandFatherFire");
        m.FindLina = clip("FindLina");
        m.FindAbsi = clip("FindAbsi");
        m.Level1_3 = clip("Level1_3");
        return m;
    }
    // The name of the clip on the music source, "" for none.
    std::string playing() const { return source && source->clip ? source->clip->name() : ""; }

    engine::AudioSource* source = nullptr;

private:
    static std::shared_ptr<const engine::AudioClip> clip(std::string name) {
        engine::Pcm pcm;
        pcm.samples.assign(engine::synthSampleRate * 2, 0);
        return std::make_shared<const engine::AudioClip>(std::move(name), std::move(pcm));
    }
};

} // namespace story_test
