/*
 * Runs an offer through Response: ShowNewCanvas clears it and hides the stage-end buttons, then
 * ShowAd or Continue closes the offer, brings those buttons back and leaves the answer.
 */
#include "Scripts/GameReviveCanvas.hpp"

#include "Scripts/GameEndCanvas.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"

void GameReviveCanvas::onFirstFrame() {
    setActive(false);
}

// Disables the canvas component and the buttons below it, not this object, which keeps its own
// active flag while hidden.
void GameReviveCanvas::setActive(bool val) {
    if (auto* canvas = object().get<engine::Canvas>())
        canvas->setEnabled(val);
    GameEndCanvas::SetButtonsActiveBelow(object(), val);
}

void GameReviveCanvas::ShowNewCanvas(bool isSkip) {
    if (Title)
        Title->text = isSkip ? skipTitle : reviveTitle;
    // An answer left from an earlier offer would otherwise pass for the answer to this one.
    Response = 0;
    setActive(true);
    if (auto* end = world().find<GameEndCanvas>())
        end->setButtonsActive(false);
}

void GameReviveCanvas::ShowAd() {
    setActive(false);
    if (auto* end = world().find<GameEndCanvas>())
        end->setButtonsActive(true);
    Response = 1;
}

void GameReviveCanvas::Continue() {
    setActive(false);
    if (auto* end = world().find<GameEndCanvas>())
        end->setButtonsActive(true);
    Response = 2;
}

ENGINE_REGISTER(GameReviveCanvas) {
    t.field("Title", &GameReviveCanvas::Title);
    t.operation("ShowNewCanvas", &GameReviveCanvas::ShowNewCanvas);
    t.operation("ShowAd", &GameReviveCanvas::ShowAd);
    t.operation("Continue", &GameReviveCanvas::Continue);
}
