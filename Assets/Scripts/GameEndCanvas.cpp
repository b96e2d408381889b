/*
 * Hides the advert note at the start and switches button objects on or off by walking the tree
 * below a given root.
 */
#include "Scripts/GameEndCanvas.hpp"

#include "engine/scene/Registry.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"

void GameEndCanvas::onFirstFrame() {
    if (AdText)
        AdText->object().setActive(false);
}

void GameEndCanvas::setButtonsActive(bool val) {
    SetButtonsActiveBelow(object(), val);
}

void GameEndCanvas::SetButtonsActiveBelow(engine::Object& root, bool val) {
    // Inactive subtrees too: a button hidden under an inactive panel comes back with it.
    for (engine::Object* child : root.transform().children()) {
        if (child->get<engine::Button>())
            child->setActive(val);
        // Goes below buttons as well, so a nested button gets its own active flag; the root itself
        // is never switched.
        SetButtonsActiveBelow(*child, val);
    }
}

ENGINE_REGISTER(GameEndCanvas) {
    t.field("AdText", &GameEndCanvas::AdText);
    t.operation("setButtonsActive", &GameEndCanvas::setButtonsActive);
}
