/*
 * Counts the pointers holding a control and turns that count, the hover flag and whether input is
 * accepted into one of four tints. Pointer handlers change just the count; the tint follows at the
 * next updateState, which starts a fade when the state differs from the one last shown. A button
 * adds a click on a release over its own rectangle.
 */
#include "engine/ui/Selectable.hpp"

#include "engine/ui/UiRect.hpp"

namespace engine {

void Selectable::updateState(bool hovered) {
    State state = !accepting()  ? State::disabled
                  : isPressed() ? State::pressed
                  : hovered     ? State::highlighted
                                : State::normal;
    if (state == shown_)
        return;
    shown_ = state;
    Graphic* graphic = targetGraphic ? targetGraphic.get() : object().get<Graphic>();
    if (!graphic)
        return;
    const Color tint = state == State::disabled      ? disabledColor
                       : state == State::pressed     ? pressedColor
                       : state == State::highlighted ? highlightedColor
                                                     : normalColor;
    graphic->crossFadeColor(tint, fadeDuration, true);
}

void Selectable::onPointerDown(const PointerEvent&) {
    if (accepting())
        ++pressedPointers_;
}

void Selectable::onPointerUp(const PointerEvent&) {
    // An up can follow onDisabled, which zeroed the count; unguarded, it would go negative.
    if (pressedPointers_ > 0)
        --pressedPointers_;
}

void Selectable::onDisabled() {
    pressedPointers_ = 0;
}

bool Selectable::overSelf(Vec2 screen) const {
    auto* rect = object().get<UiRect>();
    return rect && rect->lastScreenRect().contains(screen);
}

void Button::click() {
    if (!accepting())
        return;
    onClick();
    // Copied: a listener may add listeners.
    auto listeners = listeners_;
    for (auto& listener : listeners)
        listener();
}

void Button::onPointerUp(const PointerEvent& event) {
    // Read first: the base call may drop the count to zero.
    const bool wasPressed = isPressed();
    Selectable::onPointerUp(event);
    if (wasPressed && overSelf(event.position))
        click();
}

ENGINE_REGISTER(Button) {
    describeSelectable(t);
    t.field("onClick", &Button::onClick);
    t.field("back", &Button::back);
}

} // namespace engine
