#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

#include <vector>

namespace engine {

// Switches other objects on or off when told to: lets scene data (an animation event, a button) bring
// in an object that waits inactive, without a script written for that one scene.
class ObjectSwitch : public Component {
public:
    std::vector<Ref<Object>> targets;

    void SwitchOn() { set(true); }
    void SwitchOff() { set(false); }

private:
    void set(bool active);
};

} // namespace engine
