#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

namespace engine {
class Text;
}

// The revive canvas, a child of the level session: asks whether to watch a rewarded advert to
// revive or to skip the stage. The player's revive poll reads Response once a second.
class GameReviveCanvas : public engine::Script {
public:
    // The question shown.
    engine::Ref<engine::Text> Title;
    // The user's answer: 0 none yet, 1 watch the advert, 2 decline. Kept until the next offer.
    int Response = 0;

    static constexpr const char* reviveTitle = "Show Ad To Revive ?";
    static constexpr const char* skipTitle = "Show Ad To Skip Level ?";

    // Opens the offer: a skip offer when isSkip, else a revive offer. Hides the stage-end buttons.
    void ShowNewCanvas(bool isSkip);
    // The user accepts (Response 1).
    void ShowAd();
    // The user declines (Response 2).
    void Continue();

protected:
    void onFirstFrame() override;

private:
    // Switches the canvas on or off, with every button among its children.
    void setActive(bool val);
};
