#include "Scripts/GamePauseCanvas.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/GameEndCanvas.hpp"
#include "Scripts/GameReviveCanvas.hpp"
#include "Scripts/LevelMusic.hpp"
#include "Scripts/Menu.hpp"
#include "Scripts/NextLexelCanvas.hpp"
#include "Scripts/Player.hpp"
#include "Scripts/Settings.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Canvas.hpp"

namespace {

// The root of the object's tree: the level session.
engine::Object& rootOf(engine::Object& object) {
    engine::Object* o = &object;
    while (o->transform().parent())
        o = o->transform().parent();
    return *o;
}

// True when the canvas of the session's child script T is shown.
template <class T> bool shown(engine::Object& session) {
    engine::Component* script = session.getInChildren<T>(true);
    auto* canvas = script ? script->object().get<engine::Canvas>() : nullptr;
    return canvas && canvas->enabled();
}

} // namespace

void GamePauseCanvas::onFrame() {
    const engine::Input* input = world().service<engine::Input>();
    if (!input)
        return;
    const bool toggle = input->keyDown(engine::Key::escape) || input->keyDown(engine::Key::p) ||
                        input->gamepadButtonDown(engine::GamepadButton::start);
    if (isPaused && (toggle || input->gamepadButtonDown(engine::GamepadButton::east)))
        Resume();
    else if (!isPaused && toggle)
        Pause();
}

void GamePauseCanvas::onApplicationPause(bool paused) {
    if (paused)
        Pause();
}

void GamePauseCanvas::onApplicationFocus(bool focused) {
    if (!focused)
        Pause();
}

void GamePauseCanvas::onRemoved() {
    // A session removed while paused (the scene left some other way) gives the game its time back.
    Resume();
}

bool GamePauseCanvas::CanPause() {
    engine::Object& session = rootOf(object());
    // A duplicate session brought by a reload is on its way out.
    if (isPaused || session.removalPending())
        return false;
    if (Player* player = world().find<Player>(); player && !player->isAlive)
        return false;
    if (shown<GameEndCanvas>(session) || shown<GameReviveCanvas>(session) || shown<NextLexelCanvas>(session))
        return false;
    Menu* way = menu();
    return !(way && way->loadingLevel);
}

void GamePauseCanvas::Pause() {
    if (!CanPause())
        return;
    isPaused = true;
    engine::Time& time = world().time();
    timeScaleBefore_ = time.timeScale;
    time.timeScale = 0;
    if (auto* audio = world().service<engine::Audio>())
        audio->setPaused(true);
    // The stage's music may have come with a reload after the volume row first looked for it.
    if (Settings* volume = volumeSettings.get(); volume && !volume->myAudioSource)
        if (auto* music = world().find<LevelMusic>())
            volume->myAudioSource = music->object().get<engine::AudioSource>();
    show(true);
}

void GamePauseCanvas::Resume() {
    if (!isPaused)
        return;
    isPaused = false;
    world().time().timeScale = timeScaleBefore_;
    if (auto* audio = world().service<engine::Audio>())
        audio->setPaused(false);
    show(false);
}

void GamePauseCanvas::RestartStage() {
    Resume();
    if (Menu* way = menu())
        way->ReloadLevel();
}

void GamePauseCanvas::LevelSelect() {
    Resume();
    if (Menu* way = menu())
        way->EndLevel();
}

void GamePauseCanvas::QuitToMenu() {
    Resume();
    if (Menu* way = menu())
        way->LoadMainMenu();
}

void GamePauseCanvas::show(bool on) {
    if (auto* canvas = object().get<engine::Canvas>())
        canvas->setEnabled(on);
    // The panel's scripts (the volume row) run only while it is shown.
    for (engine::Object* child : object().transform().children())
        child->setActive(on);
}

Menu* GamePauseCanvas::menu() {
    return rootOf(object()).getInChildren<Menu>(true);
}

ENGINE_REGISTER(GamePauseCanvas) {
    t.field("isPaused", &GamePauseCanvas::isPaused);
    t.field("volumeSettings", &GamePauseCanvas::volumeSettings);
    t.operation("Pause", &GamePauseCanvas::Pause);
    t.operation("Resume", &GamePauseCanvas::Resume);
    t.operation("RestartStage", &GamePauseCanvas::RestartStage);
    t.operation("LevelSelect", &GamePauseCanvas::LevelSelect);
    t.operation("QuitToMenu", &GamePauseCanvas::QuitToMenu);
}
