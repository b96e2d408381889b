#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

namespace engine {
class Text;
}

// The stage-end canvas, a child of the level session: score, stars and the buttons that lead on.
class GameEndCanvas : public engine::Script {
public:
    // Advert note; hidden on the first frame and not shown again.
    engine::Ref<engine::Text> AdText;

    // Activates or deactivates the object of every button among the canvas's children, inactive
    // ones included.
    void setButtonsActive(bool val);
    // The same for the buttons below any object (the revive canvas uses it too).
    static void SetButtonsActiveBelow(engine::Object& root, bool val);

protected:
    void onFirstFrame() override;
};
