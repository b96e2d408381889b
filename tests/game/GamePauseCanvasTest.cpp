/*
 * Checks when a stage can be paused, what pausing does to the time scale and the pause canvas, and
 * what gives the time back. The tests take a stage in play from playing(), then drive the pause
 * canvas through its own methods, through injected input or through the world's focus and
 * background notices. References to scripts hold only as long as their session, and every call of
 * playing() replaces that session.
 */
#include "GamePlayFixture.hpp"
#include "engine/input/Input.hpp"

#include <functional>
#include <utility>
#include <vector>

using namespace stage_flow;

namespace {

class GamePauseCanvasTest : public StageFlowTest {
protected:
    // A stage in play: its stage-end canvas and new-world card hidden, as the level exit leaves them.
    GamePauseCanvas& playing() {
        play("Level 1_1");
        // Either of these canvases refuses a pause while it is enabled, and the session template
        // does not switch them off.
        canvasScript<GameEndCanvas>().object().get<engine::Canvas>()->setEnabled(false);
        canvasScript<NextLexelCanvas>().object().get<engine::Canvas>()->setEnabled(false);
        return canvasScript<GamePauseCanvas>();
    }
    bool panelShown() { return session().object().transform().find("Pause/Panel")->activeSelf(); }
};

} // namespace

TEST_F(GamePauseCanvasTest, PauseStandsTimeStillAndResumeGivesBackTheStagesOwnTimeScale) {
    GamePauseCanvas& pause = playing();
    world->time().timeScale = 0.5f; // a stage that runs slow
    pause.Pause();
    EXPECT_TRUE(pause.isPaused);
    EXPECT_EQ(world->time().timeScale, 0);
    EXPECT_TRUE(canvasOn<GamePauseCanvas>());
    EXPECT_TRUE(panelShown());
    // Frames go on running while the time stands still, and none of them may undo the pause.
    frames(3);
    EXPECT_TRUE(pause.isPaused);
    pause.Resume();
    // The scale from before the pause must come back; a Resume that simply set 1 would fail here.
    EXPECT_EQ(world->time().timeScale, 0.5f);
    EXPECT_FALSE(canvasOn<GamePauseCanvas>());
    EXPECT_FALSE(panelShown());
}

TEST_F(GamePauseCanvasTest, KeysTheWindowAndTheAppPauseAndTheKeysResume) {
    engine::Input input;
    GamePauseCanvas& pause = playing();
    world->setService<engine::Input>(&input);
    // The order matters: beginFrame opens a new input frame, the injection falls into it, and only
    // then does the world run the frame that reads it.
    auto frameWith = [&](auto give) {
        input.beginFrame();
        give();
        world->frame(step);
    };
    frameWith([&] { input.injectKey(engine::Key::escape, true); });
    EXPECT_TRUE(pause.isPaused) << "Escape";
    // Escape is let go in a frame of its own before the gamepad button is tried.
    frameWith([&] { input.injectKey(engine::Key::escape, false); });
    frameWith([&] { input.injectGamepadButton(0, engine::GamepadButton::east, true); });
    EXPECT_FALSE(pause.isPaused) << "B resumes";
    frameWith([&] { input.injectGamepadButton(0, engine::GamepadButton::start, true); });
    EXPECT_TRUE(pause.isPaused) << "Start";
    frameWith([&] { input.injectKey(engine::Key::p, true); });
    EXPECT_FALSE(pause.isPaused) << "P resumes";

    world->applicationFocus(false);
    EXPECT_TRUE(pause.isPaused) << "the window lost the focus";
    world->applicationFocus(true);
    EXPECT_TRUE(pause.isPaused) << "and stays paused until the player resumes";
    pause.Resume();
    world->applicationPaused(true);
    EXPECT_TRUE(pause.isPaused) << "minimised or in the background";
    pause.Resume();
    // The input is a local of this test while the world belongs to the fixture and outlives it, so
    // the world has to drop the pointer first.
    world->setService<engine::Input>(nullptr);
}

TEST_F(GamePauseCanvasTest, AStageThatIsNotBeingPlayedDoesNotPause) {
    auto canvasOf = [this](auto* script) { return script->object().template get<engine::Canvas>(); };
    // The lambdas look their scripts up when they are called, because each round of the loop plays
    // the stage afresh and a reference taken earlier would point into a removed session.
    const std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"the stage-end canvas is up", [&] { canvasOf(&canvasScript<GameEndCanvas>())->setEnabled(true); }},
        {"the revive offer is up", [&] { canvasScript<GameReviveCanvas>().ShowNewCanvas(false); }},
        {"the new-world card is up", [&] { canvasOf(&canvasScript<NextLexelCanvas>())->setEnabled(true); }},
        {"the way to the next stage is under way", [&] { menu().loadingLevel = true; }},
    };
    for (const auto& [what, set] : cases) {
        GamePauseCanvas& pause = playing();
        set();
        pause.Pause();
        EXPECT_FALSE(pause.isPaused) << what;
        // A scale of 1 shows that the refused pause left the time alone as well.
        EXPECT_EQ(world->time().timeScale, 1) << what;
    }
}

TEST_F(GamePauseCanvasTest, LeavingThroughThePauseCanvasRestoresTimeAndRecordsNothing) {
    playing().Pause();
    // At 500 points a star this is worth one star, so a result recorded by mistake would show up
    // under both keys below.
    session().AddToScore(700);
    canvasScript<GamePauseCanvas>().QuitToMenu();
    EXPECT_EQ(world->time().timeScale, 1);
    frames(2);
    EXPECT_EQ(world->sceneName(), "Main Menu");
    EXPECT_EQ(sessionCount(), 0);
    EXPECT_EQ(prefs->getString("Star_Number"), "");
    EXPECT_EQ(prefs->getString("Score_Number"), "");

    // A session removed some other way while paused gives the time back too.
    playing().Pause();
    // No Resume is called here: the session goes away while paused, and the scale must be back at
    // 1 after the next frame.
    world->remove(session().object());
    frames(1);
    EXPECT_EQ(world->time().timeScale, 1);
}
