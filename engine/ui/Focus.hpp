#pragma once

#include "engine/core/Math.hpp"
#include "engine/input/Input.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace engine {

class Painter;

// Keyboard and gamepad focus over a menu's controls, shared by the canvases and the GUI pass.

// The control a menu command moves the focus to, from the one at `from`, among controls at these
// screen rectangles (origin top-left, y down): next and previous go round in list order; up, down,
// left and right go to the nearest control whose centre lies that way (straight ahead counts more
// than off to the side). Nothing when no control lies that way, or for press and back.
std::optional<std::size_t> moveFocus(const std::vector<Rect>& controls, std::size_t from,
                                     MenuCommand command);

// The commands of a frame that move the focus, in the order they are tried.
inline constexpr MenuCommand focusMoves[] = {MenuCommand::up,    MenuCommand::down, MenuCommand::left,
                                             MenuCommand::right, MenuCommand::next, MenuCommand::previous};

// Draws the focus frame around a control: a gold band in a dark edge, 3 to 6 pixels thick by the
// control's height.
void drawFocusFrame(Painter& painter, Rect control);

} // namespace engine
