#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/PointerTarget.hpp"

#include <functional>
#include <vector>

namespace engine {

// The base of the UI controls (button, slider, input field): whether it takes input, and the colour
// tints of its graphic for its states, faded over fadeDuration seconds of unscaled time.
class Selectable : public Component, public PointerTarget {
public:
    // False: it ignores pointers (and still blocks them) and shows disabledColor.
    bool interactable = true;
    // The graphic the state tints go to; null: the first graphic on this object.
    Ref<Graphic> targetGraphic;
    // The graphic's fade colour at rest, under the mouse, held by a pointer and not interactable.
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    // Seconds of unscaled time a change of state takes to fade in.
    float fadeDuration = 0.1f;

    // A pointer went down on it and has not come up.
    bool isPressed() const { return pressedPointers_ > 0; }
    // Takes input now: interactable, enabled and active.
    bool accepting() const { return interactable && activeAndEnabled(); }
    // Tints the graphic for the current state; hovered says the mouse is over it or the keyboard's
    // focus is on it (the UI system calls it once per frame).
    void updateState(bool hovered);

    // Count the pointers holding it (for the pressed tint).
    void onPointerDown(const PointerEvent& event) override;
    void onPointerUp(const PointerEvent& event) override;

protected:
    void onDisabled() override;
    // The pointer is inside this object's rectangle on screen.
    bool overSelf(Vec2 screen) const;

private:
    enum class State { normal, highlighted, pressed, disabled };
    int pressedPointers_ = 0;
    State shown_ = State::normal;
};

// A control that clicks when a pointer that went down on it comes up inside its rectangle: the calls
// bound in the scene file (onClick), then the listeners added in code.
class Button : public Selectable {
public:
    // The calls a click makes, bound in the scene file: {"object": "Menu", "call": "Menu.LoadLevels"}.
    CallList onClick;
    // The screen's way back: Escape and a gamepad's B click it on a canvas with keyNavigation.
    bool back = false;

    // Adds a code listener of the click.
    void addClickListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    // Clicks now (when interactable and active), as a pointer would.
    void click();

    // Clicks when the pointer comes up inside the button's rectangle.
    void onPointerUp(const PointerEvent& event) override;

private:
    std::vector<std::function<void()>> listeners_;
};

// Registers the Selectable fields of a control type.
template <class T> void describeSelectable(TypeBuilder<T>& t) {
    t.template field<bool>("interactable", &T::interactable);
    t.template field<Ref<Graphic>>("targetGraphic", &T::targetGraphic);
    t.template field<Color>("normalColor", &T::normalColor);
    t.template field<Color>("highlightedColor", &T::highlightedColor);
    t.template field<Color>("pressedColor", &T::pressedColor);
    t.template field<Color>("disabledColor", &T::disabledColor);
    t.template field<float>("fadeDuration", &T::fadeDuration);
}

} // namespace engine
