/*
 * Builds a small world on temporary files and gives tests direct access to the parts of the
 * running session. SetUp writes templates, sprites and stage scenes before it creates the world on
 * that folder, then registers the store and the settings as services. A test calls play() to load
 * a scene, and the accessors look the session up anew on each call, so they need play() to have
 * run first.
 */
#pragma once

// A small content folder for the level session's tests: stage scenes that hold a session template
// with its five canvases (one text or picture of each kind the scripts fill), an ad controller, a
// preference store on a temporary file, and settings with adverts off.

#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "Scripts/Ads/AdControllerAppo.hpp"
#include "Scripts/GameEndCanvas.hpp"
#include "Scripts/GamePauseCanvas.hpp"
#include "Scripts/GamePlayCanvas.hpp"
#include "Scripts/GameReviveCanvas.hpp"
#include "Scripts/Menu.hpp"
#include "Scripts/NextLexelCanvas.hpp"
#include "engine/core/World.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "engine/prefs/Settings.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"
#include "support/TestWorld.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace stage_flow {

// SetUp writes a scene for the names that start with "Level " including the blank, so "Levels",
// "Main Menu" and "Success" get none from it. A stage added here gets its scene without further
// work.
inline const std::vector<std::string> buildList{"Main Menu", "Level 1_1", "Level 1_2",
                                                "Level 1_3", "Level 2_1", "Level 7_6",
                                                "Level 8_1", "Success",   "Levels"};

// Component fields and button calls name their targets by full path from the root object
// "Session", so renaming an object means changing each path that leads to it, and the shorter
// paths used in tests too. The pause canvas starts disabled and its panel inactive, which lets a
// test see a pause switch them on.
inline const char* sessionTemplate = R"({"name": "Session",
  "components": [{"type": "GamePlay",
    "LevelIcons": ["Art/icons.art#w1", "Art/icons.art#w2", "Art/icons.art#w3", "Art/icons.art#w4",
                   "Art/icons.art#w5", "Art/icons.art#w6", "Art/icons.art#w7", "Art/icons.art#w8"],
    "livesText": "Session/Play/Lives", "scoreText": "Session/Play/Score", "levelText": "Session/Play/Stage",
    "Star1": "Session/Play/S1", "Star2": "Session/Play/S2", "Star3": "Session/Play/S3",
    "endScoreText": "Session/End/Score",
    "endStar1": "Session/End/S1", "endStar2": "Session/End/S2", "endStar3": "Session/End/S3"}],
  "children": [
    {"name": "Menu", "components": [{"type": "Menu"}]},
    {"name": "Play", "components": [{"type": "Canvas"}, {"type": "GamePlayCanvas"}], "children": [
      {"name": "Lives", "components": [{"type": "Text"}]}, {"name": "Score", "components": [{"type": "Text"}]},
      {"name": "Stage", "components": [{"type": "Text"}]},
      {"name": "S1", "components": [{"type": "UiImage"}]}, {"name": "S2", "components": [{"type": "UiImage"}]},
      {"name": "S3", "components": [{"type": "UiImage"}]}]},
    {"name": "End", "components": [{"type": "Canvas"}, {"type": "GameEndCanvas", "AdText": "Session/End/AdText"}], "children": [
      {"name": "Score", "components": [{"type": "Text"}]}, {"name": "AdText", "components": [{"type": "Text"}]},
      {"name": "S1", "components": [{"type": "UiImage"}]}, {"name": "S2", "components": [{"type": "UiImage"}]},
      {"name": "S3", "components": [{"type": "UiImage"}]},
      {"name": "Buttons", "active": false, "children": [
        {"name": "Next", "components": [{"type": "UiImage"}, {"type": "Button",
          "onClick": {"object": "Session/Menu", "call": "Menu.LoadNextLevel"}}]}]},
      {"name": "Replay", "components": [{"type": "UiImage"}, {"type": "Button",
        "onClick": {"object": "Session/Menu", "call": "Menu.ReloadLevel"}}]}]},
    {"name": "Revive", "components": [{"type": "Canvas"}, {"type": "GameReviveCanvas", "Title": "Session/Revive/Title"}], "children": [
      {"name": "Title", "components": [{"type": "Text"}]},
      {"name": "Yes", "components": [{"type": "UiImage"}, {"type": "Button",
        "onClick": {"object": "Session/Revive", "call": "GameReviveCanvas.ShowAd"}}]},
      {"name": "No", "components": [{"type": "UiImage"}, {"type": "Button",
        "onClick": {"object": "Session/Revive", "call": "GameReviveCanvas.Continue"}}]}]},
    {"name": "Card", "components": [{"type": "Canvas"}, {"type": "NextLexelCanvas"}], "children": [
      {"name": "Picture", "components": [{"type": "UiImage"}]},
      {"name": "Badge", "children": [{"name": "Number", "components": [{"type": "Text"}]},
                                     {"name": "Label", "components": [{"type": "Text", "text": "WORLD"}]}]}]},
    {"name": "Pause", "components": [{"type": "Canvas", "enabled": false}, {"type": "GamePauseCanvas"}], "children": [
      {"name": "Panel", "active": false, "components": [{"type": "UiImage"}]}]}
  ]})";

// The sprite names must match the part after "#" in the LevelIcons of the session template, which
// asks for w1 to w8.
inline const char* iconsArt = R"(palette
    x #ff0000
sprite w1
    x
sprite w2
    x
sprite w3
    x
sprite w4
    x
sprite w5
    x
sprite w6
    x
sprite w7
    x
sprite w8
    x
)";

// Stage scenes with a session and an ad controller; the session's parts by name.
class StageFlowTest : public ::testing::Test {
protected:
    // The order of these members matters. The store's path is built from the assets' folder and
    // the store from that path. Destruction runs the other way: the world goes first, while the
    // store and settings it holds plain pointers to still exist, and the temporary folder goes
    // last.
    testing_support::TempAssets assets{buildList};
    std::filesystem::path prefsFile = assets.root() / "prefs.sqlite";
    std::unique_ptr<engine::PreferenceStore> prefs = std::make_unique<engine::PreferenceStore>(prefsFile);
    engine::Settings settings;
    std::unique_ptr<engine::World> world;

    void SetUp() override {
        // The progress tables are static, so without this a test would start with whatever the
        // previous one unlocked.
        LevelManager::ResetProgressTables();
        assets.write("Prefabs/Session.json", sessionTemplate);
        assets.write("Prefabs/Ads.json", R"({"name": "Ads", "components": [{"type": "AdControllerAppo"}]})");
        assets.write("Art/icons.art", iconsArt);
        for (const auto& name : buildList)
            if (name.starts_with("Level "))
                assets.write("Scenes/" + name + ".json", R"({"objects": [{"name": "Ads", "template": "Ads"},
                    {"name": "Session", "template": "Session"}]})");
        world = std::make_unique<engine::World>(assets.root());
        world->setService<engine::PreferenceStore>(prefs.get());
        world->setService<engine::Settings>(&settings);
    }

    // Leaves any session behind (as scene navigation does), loads a scene and runs its first frame.
    void play(const std::string& scene) {
        // A session survives a scene change, as the reload after a death shows, so loading another
        // scene would not get rid of it. Old sessions are therefore removed by hand.
        for (GamePlay* old : world->findAll<GamePlay>())
            world->remove(old->object());
        // This frame comes between removal and loading, so the old session is gone before the new
        // scene brings its own.
        world->frame(step);
        // A failed ASSERT returns from play() only. The calling test goes on, and its next use of
        // session() reports the missing session.
        ASSERT_TRUE(world->loadSceneNow(scene));
        world->frame(step);
    }
    // Runs n further frames of the same step length that play() uses.
    void frames(int n) { testing_support::runFrames(*world, n, step); }

    GamePlay& session() {
        // ASSERT macros work only in functions that return void, so a missing session is reported
        // with EXPECT and the scene's name.
        GamePlay* s = world->find<GamePlay>();
        EXPECT_NE(s, nullptr) << "no level session in " << world->sceneName();
        return *s;
    }
    Menu& menu() { return *session().object().getInChildren<Menu>(); }
    template <class T> T& canvasScript() { return *session().object().getInChildren<T>(true); }
    // The Canvas sits on the same object as its script, so the script's type is enough to find it.
    template <class T> bool canvasOn() {
        return canvasScript<T>().object().template get<engine::Canvas>()->enabled();
    }
    // The path starts below the session object, as in "Play/Lives", unlike the full paths in the
    // template. The object and its Text must exist, because the result is dereferenced at once.
    engine::Text& text(const std::string& path) {
        return *session().object().transform().find(path)->get<engine::Text>();
    }
    engine::UiImage& image(const std::string& path) {
        return *session().object().transform().find(path)->get<engine::UiImage>();
    }
    // Can be 2 for a short while, when a reloaded stage brings its own session next to the one
    // that was kept.
    int sessionCount() const { return static_cast<int>(world->findAll<GamePlay>().size()); }

    // One physics step per frame.
    static constexpr double step = 0.02;
};

} // namespace stage_flow
