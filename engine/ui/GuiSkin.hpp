#pragma once

#include "engine/core/Math.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Font.hpp"
#include "engine/ui/Graphic.hpp"

#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Assets;

// How a GUI control looks in one state (normal, hovered, pressed).
struct GuiStyleState {
    // Stretched over the control's rectangle; none by default.
    std::shared_ptr<const Sprite> background;
    // A solid fill drawn under the background picture; transparent by default.
    Color backgroundColor{0, 0, 0, 0};
    Color textColor{0, 0, 0, 1};
};

// Space kept free inside a control's rectangle around its content, pixels.
struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// The look of a GUI control or label: font, size, weight, text colour, alignment, padding and the
// backgrounds of its states. Made in skin files or on the spot:
//   GuiStyle s; s.font = font; s.fontSize = 38; s.bold = true; s.normal.textColor = {1, 1, 1, 1};
// hover and active, when not set, look like normal.
struct GuiStyle {
    // Null: the standard font.
    std::shared_ptr<const Font> font;
    // Pixels; 0 for defaultFontSize.
    int fontSize = 0;
    bool bold = false;
    TextAnchor alignment = TextAnchor::upperLeft;
    Padding padding;
    // Breaks text into lines at the content width.
    bool wordWrap = false;
    GuiStyleState normal;
    std::optional<GuiStyleState> hover;
    std::optional<GuiStyleState> active;

    static constexpr int defaultFontSize = 14;
    // The state to draw: active while pressed, else hover while hovered, else normal.
    const GuiStyleState& state(bool hovered, bool pressed) const {
        return pressed && active ? *active : hovered && hover ? *hover : normal;
    }
    // fontSize, or the default when it is 0.
    int pixelSize() const { return fontSize > 0 ? fontSize : defaultFontSize; }
};

// Named GUI styles loaded from "Skins/NAME" (the file Skins/NAME.json; Assets/Skins/README.md gives
// the format). A style may be based on another of the same skin and then changes only what it names.
class GuiSkin {
public:
    // "Skins/NAME"; empty for a skin made in code.
    std::string path;
    // The skin's font, for styles that name none (null: the standard font).
    std::shared_ptr<const Font> font;
    // The styles by name.
    std::map<std::string, GuiStyle, std::less<>> styles;

    // The style with this name, or null.
    const GuiStyle* find(std::string_view name) const;

    // The skin at "Skins/NAME" (the file Skins/NAME.json), loaded once; null with error set when the
    // file is missing or broken.
    static std::shared_ptr<const GuiSkin> loadAsset(Assets& assets, const std::string& path,
                                                    std::string& error);
    // Reads a skin from its file's data; each problem adds "file: styles/NAME: message" to errors and
    // the skin is refused (null).
    static std::shared_ptr<GuiSkin> parse(Assets& assets, const std::string& file, const nlohmann::json& data,
                                          std::vector<std::string>& errors);
};

} // namespace engine
