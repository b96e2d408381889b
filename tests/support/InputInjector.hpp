#pragma once

#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"

#include <functional>

namespace testing_support {

// Puts a frame's test input in after the renderer (when there is one) pumped its events, as an
// input script would.
class Injector : public engine::System {
public:
    Injector(engine::Input& input, bool beginsFrame) : input_(input), beginsFrame_(beginsFrame) {}
    std::function<void(engine::Input&)> next;
    void input() override {
        if (beginsFrame_)
            input_.beginFrame();
        if (next)
            next(input_);
        next = {};
    }

private:
    engine::Input& input_;
    bool beginsFrame_;
};

} // namespace testing_support
