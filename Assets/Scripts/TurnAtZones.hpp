#pragma once

#include "engine/core/Math.hpp"
#include "engine/core/Object.hpp"
#include "engine/physics/Rigidbody.hpp"

#include <cmath>

// Characters that run between turning zones (walkers, planes, Tiki) turn round as they leave one:
// they face against their horizontal motion (x scale -|x| while moving right or standing, +|x| while
// moving left), keep their vertical scale and take depth scale 0.
inline void faceBackFromZone(engine::Transform& t, const engine::Rigidbody* body) {
    const engine::Vec3 s = t.localScale();
    const float width = std::fabs(s.x);
    const float vx = body ? body->velocity().x : 0;
    t.setLocalScale({vx >= 0 ? -width : width, s.y, 0});
}

// The same, at most once per stretch of travel: a zone left within `minTravel` units (horizontally) of
// the last turn, whose position `lastPos` holds, turns nothing, so zones side by side do not turn the
// runner twice, back the way it was going.
inline void turnAtZoneExit(engine::Transform& t, const engine::Rigidbody* body, engine::Vec2& lastPos,
                           float minTravel) {
    const engine::Vec2 here = t.position().xy();
    if (std::fabs(here.x - lastPos.x) <= minTravel)
        return;
    lastPos = here;
    faceBackFromZone(t, body);
}
