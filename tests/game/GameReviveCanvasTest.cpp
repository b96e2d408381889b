/*
 * Checks the offer to watch an advert and revive or skip a level, asked in a loaded level and
 * answered through the canvas's own buttons. ShowNewCanvas() opens the question and clears
 * Response; a click on one of the two Revive buttons stores the answer, closes the canvas and
 * brings the end canvas's buttons back.
 */
#include "GamePlayFixture.hpp"

using namespace stage_flow;

namespace {

using GameReviveCanvasTest = StageFlowTest;

// The path is dereferenced unchecked, so it must name an existing object; inactive ones are found
// too, as the hidden buttons show.
engine::Object& child(GamePlay& s, const char* path) {
    return *s.object().transform().find(path);
}

} // namespace

TEST_F(GameReviveCanvasTest, StartsHiddenAndTheEndCanvasHidesItsAdvertNote) {
    play("Level 1_1");
    EXPECT_FALSE(canvasOn<GameReviveCanvas>());
    EXPECT_FALSE(child(session(), "Revive/Yes").activeSelf());
    EXPECT_FALSE(child(session(), "Revive/No").activeSelf());
    EXPECT_FALSE(child(session(), "End/AdText").activeSelf());
}

TEST_F(GameReviveCanvasTest, AnOfferAsksAndTheAnswerShowsTheEndButtonsAgain) {
    struct Case {
        bool isSkip;
        const char* button;
        const char* title;
        int response;
    };
    const std::vector<Case> cases{
        {true, "Revive/No", "Show Ad To Skip Level ?", 2},
        {false, "Revive/Yes", "Show Ad To Revive ?", 1},
        {true, "Revive/Yes", "Show Ad To Skip Level ?", 1},
    };
    // One level serves the three cases in turn, so the second offer starts with the 2 left by the
    // first and must bring Response back to 0.
    play("Level 1_1");
    GameReviveCanvas& revive = canvasScript<GameReviveCanvas>();
    for (const Case& c : cases) {
        revive.ShowNewCanvas(c.isSkip);
        EXPECT_EQ(text("Revive/Title").text, c.title);
        EXPECT_EQ(revive.Response, 0);
        EXPECT_TRUE(canvasOn<GameReviveCanvas>());
        EXPECT_TRUE(child(session(), c.button).activeInHierarchy());
        // No scene change can start from the end canvas while the question is open, even from a
        // button under an inactive panel.
        EXPECT_FALSE(child(session(), "End/Replay").activeSelf());
        EXPECT_FALSE(child(session(), "End/Buttons/Next").activeSelf());

        child(session(), c.button).get<engine::Button>()->click();
        EXPECT_EQ(revive.Response, c.response) << c.title;
        EXPECT_FALSE(canvasOn<GameReviveCanvas>());
        EXPECT_FALSE(child(session(), "Revive/Yes").activeSelf());
        EXPECT_TRUE(child(session(), "End/Replay").activeSelf());
        EXPECT_TRUE(child(session(), "End/Buttons/Next").activeSelf());
        EXPECT_FALSE(child(session(), "End/Buttons").activeSelf()) << "only buttons are switched";
    }
}

TEST_F(GameReviveCanvasTest, EveryNewOfferResetsTheAnswer) {
    play("Level 1_1");
    GameReviveCanvas& revive = canvasScript<GameReviveCanvas>();
    revive.ShowNewCanvas(false);
    revive.Continue();
    revive.ShowNewCanvas(true);
    EXPECT_EQ(revive.Response, 0);
    // Set by hand while the last offer is still open, so the reset is seen to need no click in
    // between.
    revive.Response = 1;
    revive.ShowNewCanvas(true);
    EXPECT_EQ(revive.Response, 0);
}
