#pragma once

#include "engine/ui/Selectable.hpp"
#include "engine/ui/UiRect.hpp"

#include <functional>
#include <vector>

namespace engine {

// Which way a slider's value grows on screen.
enum class SliderDirection { leftToRight, rightToLeft, bottomToTop, topToBottom };
template <> struct EnumNames<SliderDirection> {
    static constexpr std::array names{"leftToRight", "rightToLeft", "bottomToTop", "topToBottom"};
};

// A value in minValue..maxValue set by dragging a pointer along the slider's rectangle. The fill
// rectangle stretches from the start to the value, the handle sits at the value (their anchors are
// rewritten every frame).
//
// onValueChanged fires whenever the value changes: at once for setValue and drags, at the next frame
// when a script writes `value` directly (which is then clamped and snapped there).
class Slider : public Selectable {
public:
    // The value; write it through setValue to have it settled and announced at once.
    float value = 0;
    // The range; minValue sits at the start of the direction.
    float minValue = 0;
    float maxValue = 1;
    // Values snap to whole numbers (rounded to the nearest).
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::leftToRight;
    // Stretched from the start to the value; optional.
    Ref<UiRect> fillRect;
    // Placed at the value; optional.
    Ref<UiRect> handleRect;
    // The calls a change makes, bound in the scene file (with their own arguments).
    CallList onValueChanged;

    // Sets the value, clamped to the range and snapped when wholeNumbers; notifies on a change.
    void setValue(float v);
    // The value as a fraction of the range, 0..1.
    float normalizedValue() const;
    // Sets the value from a fraction of the range.
    void setNormalizedValue(float fraction) { setValue(lerp(minValue, maxValue, fraction)); }
    // Adds a code listener of value changes; it gets the new value.
    void addValueChangedListener(std::function<void(float)> listener) {
        listeners_.push_back(std::move(listener));
    }
    // Moves the value one step (1 with wholeNumbers, else a tenth of the range) for a focus move along
    // its direction (left/right for a horizontal slider, up/down for a vertical one); false for any
    // other command, which then moves the focus.
    bool step(MenuCommand command);
    // Settles a directly written value and places the fill and handle (the UI system calls it every frame).
    void refresh();

    // Set the value where the pointer is along the slider.
    void onPointerDown(const PointerEvent& event) override;
    void onDrag(const PointerEvent& event) override;

protected:
    void onCreated() override;

private:
    float settle(float v) const;
    void notify();
    void dragTo(Vec2 screen);

    float notified_ = 0;
    std::vector<std::function<void(float)>> listeners_;
};

} // namespace engine
