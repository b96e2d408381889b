#pragma once

#include "Scripts/Levels/Shooting.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

#include <array>
#include <memory>
#include <vector>

namespace engine {
class Object;
class Template;
class Text;
struct Sprite;
} // namespace engine
class LevelExit;
class Platform;
class Player;

// Stage 8_1, the endless run in space: the course grows ahead of the boy (Platform), the backdrop
// changes every 20 s, a plane comes back again and again and fires every 3 s, a death is revived once
// per star held, and a death with 3 stars ends the stage as a success. The stage runs at 95 % speed
// while its scene is loaded; leaving the scene, by any way, brings the normal speed back.
class Level8_1 : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Backdrop pictures, shown on the first UI image of this object or its children, or with none on
    // the first sprite there.
    std::vector<std::shared_ptr<const engine::Sprite>> backgrounds;
    // The plane's missile (carries a Missle).
    std::shared_ptr<const engine::Template> projectle;
    // Found on the first frame.
    engine::Ref<Player> player;
    // The plane (carries an Enemy).
    std::shared_ptr<const engine::Template> planePrefab;
    // Shows the stage's best score; optional.
    engine::Ref<engine::Text> totalScoreText;
    // Not used.
    std::vector<engine::Ref<Platform>> platforms;
    // Not used by this stage.
    static constexpr int MAX_SHOOTS = 30;
    // Volleys begun (counted, not read).
    int currentShoots = 0;
    // Decreased by 1 per volley (not read).
    int currentTimer = 30;
    // Busy flag of the volley routine.
    bool shooting = false;
    // Found on the first frame.
    engine::Ref<LevelExit> levelExit;
    // Revive slots used in this load of the stage.
    std::array<bool, 3> MaxRevives{};
    // Indices of backdrops already shown.
    std::vector<int> shownBacks;
    // Busy flag of the backdrop routine.
    bool showing = false;
    // The current plane.
    engine::Ref<engine::Object> plane;
    // Busy flag of the plane routine.
    bool startingPlan = false;
    // Shared with the platform generator, reset on the first frame: platforms made live in this run,
    // the last milestone template placed, the single-use enemy templates already placed.
    static inline int PlatformCount = 0;
    static inline int LastPlayerIdx = 0;
    static inline std::vector<int> finishedEnimies;

    // Game speed inside the stage.
    static constexpr float stageTimeScale = 0.95f;
    // Seconds a backdrop stays.
    static constexpr double backgroundSeconds = 20;
    // Seconds before a plane is made, and after it, with fewer than 3 stars and with 3.
    static constexpr double planeFirstSeconds = 30;
    static constexpr double planeAgainSeconds = 60;
    static constexpr double planeAgainSecondsThreeStars = 40;
    // Seconds from a volley's start to its missiles, and a missile's lifetime.
    static constexpr double shootSeconds = 3;
    static constexpr int missileSeconds = 10;
    // The plane's aim at the boy: never level.
    static constexpr shooting::Aim aim{0, 0, 5, 10};
    // Height of a revive above the left-most platform.
    static constexpr float reviveHeight = 3;

    // ---- Operations ------------------------------------------------------------------------------
    // One missile from the plane at the boy, spawned at position, living missileSeconds.
    void initProjectle(engine::Vec3 position);
    // Listeners of the player's events.
    bool OnAskForRevive();
    bool OnPlayerKilled();
    engine::Vec3 OnRevivePosition();
    // Timed routines that start themselves again at their end.
    engine::Routine ShowBackground();
    engine::Routine initPlan();
    engine::Routine Shoot();

protected:
    void onFirstFrame() override;
    void onRemoved() override;
    // report["level8_1"]: live platforms, those waiting to be removed, PlatformCount, revive slots.
    void onReport(nlohmann::json& report) override;

private:
    // The time scale found when the stage set its own, given back when the scene is left.
    float normalTimeScale_ = 1;
    bool timeScaleSet_ = false;
};
