#pragma once

#include "engine/render/Renderer.hpp"

namespace testing_support {

// A headless software renderer of the given size with no frame cap: the same pixels on every
// machine, and clean under the sanitizers.
inline engine::RendererOptions softwareScreen(int width, int height) {
    engine::RendererOptions o;
    o.headless = true;
    o.software = true;
    o.width = width;
    o.height = height;
    o.frameCap = 0;
    return o;
}

} // namespace testing_support
