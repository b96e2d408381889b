/*
 * Runs the colour fade of a graphic and registers the fields of UiImage and Text by name.
 * crossFadeColor records the start, target and clock of a fade, and advanceFade moves the fade
 * colour along until it arrives.
 */
#include "engine/ui/Graphic.hpp"

#include "engine/scene/Registry.hpp"

namespace engine {

void Graphic::crossFadeColor(Color target, float seconds, bool ignoreTimeScale, bool useAlpha) {
    if (!useAlpha)
        target.a = fade_.a;
    // Starting from the colour as it is now lets a new fade interrupt a running one without a
    // jump.
    fadeFrom_ = fade_;
    fadeTo_ = target;
    fadeSeconds_ = seconds;
    fadeElapsed_ = 0;
    fadeUnscaled_ = ignoreTimeScale;
    fading_ = true;
    // A fade without length is finished here, so the target shows before the next frame's
    // advanceFade.
    if (seconds <= 0)
        advanceFade(0, 0);
}

void Graphic::advanceFade(float deltaTime, float unscaledDeltaTime) {
    if (!fading_)
        return;
    fadeElapsed_ += fadeUnscaled_ ? unscaledDeltaTime : deltaTime;
    // 0.05 s into a 0.2 s fade gives t = 0.25. A length of zero skips the division and goes
    // straight to the end.
    const float t = fadeSeconds_ > 0 ? clamp(fadeElapsed_ / fadeSeconds_, 0, 1) : 1;
    fade_ = lerp(fadeFrom_, fadeTo_, t);
    fading_ = t < 1;
}

ENGINE_REGISTER(UiImage) {
    t.field<Color>("color", &UiImage::color);
    t.field<bool>("raycastTarget", &UiImage::raycastTarget);
    t.field("sprite", &UiImage::sprite);
    t.field("preserveAspect", &UiImage::preserveAspect);
}

ENGINE_REGISTER(Text) {
    t.field<Color>("color", &Text::color);
    t.field<bool>("raycastTarget", &Text::raycastTarget);
    t.field("text", &Text::text);
    t.field("font", &Text::font);
    t.field("fontSize", &Text::fontSize);
    t.field("bold", &Text::bold);
    t.field("alignment", &Text::alignment);
    t.field("wordWrap", &Text::wordWrap);
}

} // namespace engine
