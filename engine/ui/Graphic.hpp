#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/scene/LoadContext.hpp"
#include "engine/ui/Font.hpp"

#include <array>
#include <memory>
#include <string>

namespace engine {

// Where text sits in its rectangle.
enum class TextAnchor {
    upperLeft,
    upperCenter,
    upperRight,
    middleLeft,
    middleCenter,
    middleRight,
    lowerLeft,
    lowerCenter,
    lowerRight
};
template <> struct EnumNames<TextAnchor> {
    static constexpr std::array names{"upperLeft",  "upperCenter",  "upperRight",
                                      "middleLeft", "middleCenter", "middleRight",
                                      "lowerLeft",  "lowerCenter",  "lowerRight"};
};

// Component-wise product of two colours (tints combine this way).
constexpr Color multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Something a canvas draws in its object's UiRect: the base of UiImage and Text.
//
// Its drawn colour is color times a fade colour that crossFadeColor moves over time; the fade colour
// starts white, and buttons use it for their state tints, so a fade leaves `color` itself untouched.
class Graphic : public Component {
public:
    // The tint (UiImage) or text colour (Text), alpha included.
    Color color;
    // Pointers hit this graphic (and the pointer target on it or above it).
    bool raycastTarget = true;

    // Fades the fade colour to target over seconds of game time, or of unscaled time when
    // ignoreTimeScale; with useAlpha false the alpha stays. Zero seconds sets it at once.
    void crossFadeColor(Color target, float seconds, bool ignoreTimeScale, bool useAlpha = true);
    // The fade colour now (white unless a fade moved it).
    Color fadeColor() const { return fade_; }
    // color times the fade colour: what is drawn.
    Color drawnColor() const { return multiply(color, fade_); }
    // Moves a running fade on (the UI system calls it once per frame).
    void advanceFade(float deltaTime, float unscaledDeltaTime);

private:
    Color fade_, fadeFrom_, fadeTo_;
    float fadeSeconds_ = 0, fadeElapsed_ = 0;
    bool fadeUnscaled_ = false, fading_ = false;
};

// An image element (named apart from the pixel-art Image): a sprite drawn over the rectangle (stretched,
// or fitted inside with preserveAspect), tinted by the drawn colour. With no sprite it fills the
// rectangle with the colour.
class UiImage : public Graphic {
public:
    // The picture; null fills the rectangle with the colour.
    std::shared_ptr<const Sprite> sprite;
    // Fits the picture inside the rectangle with its proportions kept, instead of stretching it.
    bool preserveAspect = false;
};

// Text drawn in the rectangle: wrapped at its width, placed by alignment. Tabs stop every four font
// sizes, so tab-separated tables line up. Not a raycast target unless asked, so labels never swallow
// the presses meant for what lies under them.
class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    // UTF-8; "\n" breaks lines, "\t" jumps to the next tab stop.
    std::string text;
    // Null: the standard font.
    std::shared_ptr<const Font> font;
    // Pixels of the canvas (scaled with it).
    int fontSize = 14;
    // The bold face of the font.
    bool bold = false;
    // Where the lines sit in the rectangle.
    TextAnchor alignment = TextAnchor::upperLeft;
    // Breaks lines at the rectangle's width (else long lines run past it).
    bool wordWrap = true;
};

} // namespace engine
