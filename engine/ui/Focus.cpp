/*
 * Chooses the control that a menu command leads to and paints the frame that marks it. Next and
 * previous are index arithmetic on the list, while the four directions compare the centres of the
 * rectangles. Nothing is remembered between calls: the caller passes the current index and keeps
 * the one it gets back.
 */
#include "engine/ui/Focus.hpp"

#include "engine/ui/Painter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

Vec2 centre(Rect r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// The unit step of a direction on screen (y down).
std::optional<Vec2> direction(MenuCommand command) {
    switch (command) {
    case MenuCommand::up:
        return Vec2{0, -1};
    case MenuCommand::down:
        return Vec2{0, 1};
    case MenuCommand::left:
        return Vec2{-1, 0};
    case MenuCommand::right:
        return Vec2{1, 0};
    default:
        return std::nullopt;
    }
}

void frame(Painter& painter, Rect r, float band, Color color) {
    painter.fill({r.x, r.y, r.width, band}, color);
    painter.fill({r.x, r.y + r.height - band, r.width, band}, color);
    // The side strips stop short of the top and bottom ones, so no corner is painted twice; with a
    // translucent colour an overlap would show darker.
    painter.fill({r.x, r.y + band, band, r.height - 2 * band}, color);
    painter.fill({r.x + r.width - band, r.y + band, band, r.height - 2 * band}, color);
}

} // namespace

std::optional<std::size_t> moveFocus(const std::vector<Rect>& controls, std::size_t from,
                                     MenuCommand command) {
    const std::size_t count = controls.size();
    // This also covers an empty list, so the remainders below never divide by zero.
    if (from >= count)
        return std::nullopt;
    if (command == MenuCommand::next)
        return (from + 1) % count;
    // Adding count before subtracting keeps the unsigned index from wrapping: with 3 controls,
    // index 0 gives (0 + 2) % 3 = 2.
    if (command == MenuCommand::previous)
        return (from + count - 1) % count;
    const std::optional<Vec2> way = direction(command);
    if (!way)
        return std::nullopt;
    const Vec2 start = centre(controls[from]);
    std::optional<std::size_t> best;
    float bestScore = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < count; ++i) {
        const Vec2 d = centre(controls[i]) - start;
        const float ahead = d.x * way->x + d.y * way->y;
        // Controls level with this one (within a pixel) lie neither way.
        if (i == from || ahead <= 1)
            continue;
        const float aside = std::abs(d.x * way->y - d.y * way->x);
        // The lowest score wins. A control 100 ahead and level scores 100, while one 60 ahead but
        // 30 aside scores 120 and loses. On equal scores the earlier control in the list stays.
        const float score = ahead + 2 * aside;
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

void drawFocusFrame(Painter& painter, Rect control) {
    // A height of 80 gives a band of 5; 160 would give 10 and is held at 6.
    const float band = std::clamp(std::round(control.height / 16), 3.0f, 6.0f);
    // Growing by two bands on each side leaves room for the dark and the gold band outside the
    // control, so neither covers it.
    const Rect outer{control.x - 2 * band, control.y - 2 * band, control.width + 4 * band,
                     control.height + 4 * band};
    frame(painter, outer, band, {0.08f, 0.06f, 0.11f, 0.9f});
    frame(painter, {outer.x + band, outer.y + band, outer.width - 2 * band, outer.height - 2 * band}, band,
          {1.0f, 0.886f, 0.478f, 1});
}

} // namespace engine
