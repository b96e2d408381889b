/*
 * Keeps a slider's value inside its range while drags, key steps and direct writes move it. These
 * paths meet in setValue, which settles the number and notifies only when it differs from
 * notified_, the value last announced. refresh() sends the current value down the same path, so a
 * direct write is noticed there, and then writes the anchors of the fill and handle.
 */
#include "engine/ui/Slider.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

float Slider::settle(float v) const {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (!std::isfinite(v))
        v = lo;
    v = clamp(v, lo, hi);
    // Rounding can leave the range, so the result is held to the whole numbers inside it: in
    // 0.5..3.5 a value of 3.5 rounds to 4 and comes back to 3.
    if (wholeNumbers)
        v = clamp(std::round(v), std::ceil(lo), std::floor(hi));
    return v;
}

void Slider::onCreated() {
    value = settle(value);
    // The starting value counts as announced, so creation fires no change.
    notified_ = value;
}

void Slider::setValue(float v) {
    value = settle(v);
    if (value != notified_)
        notify();
}

void Slider::notify() {
    // Recorded before the calls, so a listener that sets the same value again starts no second
    // round.
    notified_ = value;
    onValueChanged();
    auto listeners = listeners_;
    for (auto& listener : listeners)
        listener(value);
}

float Slider::normalizedValue() const {
    const float span = maxValue - minValue;
    return std::fabs(span) < 1e-12f ? 0 : clamp((value - minValue) / span, 0, 1);
}

void Slider::refresh() {
    setValue(value);
    const float f = normalizedValue();
    const bool horizontal =
        direction == SliderDirection::leftToRight || direction == SliderDirection::rightToLeft;
    const bool reversed =
        direction == SliderDirection::rightToLeft || direction == SliderDirection::topToBottom;
    // Anchors grow rightwards and upwards, so a reversed slider mirrors the fraction: right to
    // left at 0.25 puts the handle at 0.75 and the fill from 0.75 to 1.
    const float at = reversed ? 1 - f : f;
    auto along = [&](Vec2& v, float x) { (horizontal ? v.x : v.y) = x; };
    if (UiRect* fill = fillRect.get()) {
        along(fill->anchorMin, reversed ? at : 0);
        along(fill->anchorMax, reversed ? 1 : at);
    }
    if (UiRect* handle = handleRect.get()) {
        along(handle->anchorMin, at);
        along(handle->anchorMax, at);
    }
}

bool Slider::step(MenuCommand command) {
    const bool horizontal =
        direction == SliderDirection::leftToRight || direction == SliderDirection::rightToLeft;
    const bool reversed =
        direction == SliderDirection::rightToLeft || direction == SliderDirection::topToBottom;
    int sign = 0;
    if (horizontal && (command == MenuCommand::left || command == MenuCommand::right))
        sign = command == MenuCommand::right ? 1 : -1;
    else if (!horizontal && (command == MenuCommand::up || command == MenuCommand::down))
        sign = command == MenuCommand::up ? 1 : -1;
    if (sign == 0)
        return false;
    if (reversed)
        sign = -sign;
    const float amount = wholeNumbers ? 1 : (maxValue - minValue) / 10;
    if (accepting())
        setValue(value + static_cast<float>(sign) * amount);
    // Also true at the end of the range or when input is refused: the key is used up and the focus
    // stays.
    return true;
}

void Slider::dragTo(Vec2 screen) {
    auto* rect = object().get<UiRect>();
    if (!rect || !accepting())
        return;
    const Rect r = rect->lastScreenRect();
    float f = 0;
    switch (direction) {
    case SliderDirection::leftToRight:
        f = (screen.x - r.x) / r.width;
        break;
    case SliderDirection::rightToLeft:
        f = 1 - (screen.x - r.x) / r.width;
        break;
    case SliderDirection::bottomToTop:
        f = 1 - (screen.y - r.y) / r.height;
        break;
    case SliderDirection::topToBottom:
        f = (screen.y - r.y) / r.height;
        break;
    }
    // A rectangle of zero width or height gives no finite fraction, and the value then stays.
    if (std::isfinite(f))
        setNormalizedValue(clamp(f, 0, 1));
}

void Slider::onPointerDown(const PointerEvent& event) {
    Selectable::onPointerDown(event);
    dragTo(event.position);
}

void Slider::onDrag(const PointerEvent& event) {
    if (isPressed())
        dragTo(event.position);
}

ENGINE_REGISTER(Slider) {
    describeSelectable(t);
    t.field("value", &Slider::value);
    t.field("minValue", &Slider::minValue);
    t.field("maxValue", &Slider::maxValue);
    t.field("wholeNumbers", &Slider::wholeNumbers);
    t.field("direction", &Slider::direction);
    t.field("fillRect", &Slider::fillRect);
    t.field("handleRect", &Slider::handleRect);
    t.field("onValueChanged", &Slider::onValueChanged);
}

} // namespace engine
