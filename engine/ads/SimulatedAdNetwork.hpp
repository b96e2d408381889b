#pragma once

#include "engine/ads/AdNetwork.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

namespace engine {

struct Settings;
struct SimulatedAdCore;

// How the simulated network behaves. Rates are clamped to 0..1 and the delay to 0 or more.
struct SimulatedAdOptions {
    double fillRate = 0.9;    // chance that a load finds an advert
    double loadDelay = 0.5;   // seconds a load takes, on the network's clock
    double failureRate = 0.0; // chance that showing a loaded advert fails
    std::uint64_t seed = 1;   // of the fill and failure draws, so a run is repeatable
    // The network's clock moves only through advanceTime, and the thread delivers only while
    // advanceTime waits for it: the same calls give the same callbacks at the same moments (tests;
    // fixed-step runs drive it from the frame's unscaled time). Otherwise it is real time.
    bool manualClock = false;

    // The fill rate, load delay and failure rate of the settings; the rest as given here.
    static SimulatedAdOptions from(const Settings& settings, std::uint64_t seed, bool manualClock);
};

// A stand-in for a real advertising SDK: it loads after a delay, fills with a chance, and shows a
// full-screen advert with a countdown and a close button (drawn by AdOverlay). Every callback and
// notification comes from the network's own thread, as a real SDK's do.
//
// A shown advert counts down (interstitialSeconds or rewardedSeconds) on the network's clock, which
// is real time: the game may have stopped its own. The user may close it at any moment; a rewarded
// advert earns its reward only when closed after the countdown reached 0, and a finished advert
// closes by itself autoCloseSeconds later. Closing delivers earned (when due), then closed.
class SimulatedAdNetwork : public AdNetwork {
public:
    // Countdown of a shown interstitial, seconds.
    static constexpr double interstitialSeconds = 5;
    // Countdown of a shown rewarded advert, seconds.
    static constexpr double rewardedSeconds = 15;
    // How long a finished advert waits for the user's close before it closes itself, seconds.
    static constexpr double autoCloseSeconds = 3;

    enum class Format { interstitial, rewarded };
    // The advert on screen, for drawing.
    struct Showing {
        Format format = Format::interstitial;
        double secondsLeft = 0; // of the countdown; 0 once finished
        bool finished = false;  // the countdown reached 0 (a rewarded advert has earned its reward)
    };

    explicit SimulatedAdNetwork(SimulatedAdOptions options = {});
    // Stops the thread (joins it); pending loads and notifications are dropped, none is delivered.
    ~SimulatedAdNetwork() override;
    SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
    SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

    void initialize(std::function<void()> done) override;
    void loadInterstitial(const std::string& unitId, InterstitialLoaded done) override;
    void loadRewarded(const std::string& unitId, RewardedLoaded done) override;

    // ---- The advert on screen (AdOverlay, tests, input scripts) --------------------------------
    // True while an advert is up; a plain atomic read, for the per-frame check.
    bool anyShowing() const;
    // The advert on screen now, or nothing.
    std::optional<Showing> showing() const;
    // The user pressed the close button (or Escape): the advert closes on the network's thread.
    // Does nothing when no advert is up.
    void pressClose();

    // ---- The clock -------------------------------------------------------------------------------
    // Seconds on the network's clock since it was made.
    double now() const;
    // Moves the clock on (with a real clock: skips ahead) and waits until the thread has delivered
    // everything due by then, and what those callbacks made due. The thread only runs callbacks
    // meanwhile, never a load or a countdown, so this is short. Returns at once when nothing is due
    // (a manual clock), and does not wait when called on the network's own thread.
    void advanceTime(double seconds);
    bool manualClock() const;
    // The thread that delivers every callback.
    std::thread::id threadId() const;

private:
    std::shared_ptr<SimulatedAdCore> core_;
    std::thread thread_;
};

} // namespace engine
