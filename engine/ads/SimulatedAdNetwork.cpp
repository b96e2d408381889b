/*
 * Plays an advertising network on one thread of its own, which calls the game's handlers. The
 * public methods and the advert handles lock the shared core and change its state or queue a timed
 * delivery; the thread takes what is due and runs it with the mutex released, so handlers may call
 * back in. A load yields a handle, showing it queues the impression, and a press or a time limit
 * brings the close. On a real clock the thread sleeps until the next due time; on a manual clock
 * it delivers only when advanceTime() asks, and that call waits for it.
 */
#include "engine/ads/SimulatedAdNetwork.hpp"

#include "engine/prefs/Settings.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <utility>

namespace engine {

// Values are copied as they are; the core's constructor brings them into range.
SimulatedAdOptions SimulatedAdOptions::from(const Settings& settings, std::uint64_t seed, bool manualClock) {
    SimulatedAdOptions options;
    options.fillRate = settings.adsFillRate;
    options.loadDelay = settings.adsLoadDelay;
    options.failureRate = settings.adsFailureRate;
    options.seed = seed;
    options.manualClock = manualClock;
    return options;
}

namespace {

using Format = SimulatedAdNetwork::Format;

// One loaded advert's state; guarded by the network's mutex.
struct AdState {
    Format format = Format::interstitial;
    // Also set by a show that fails and by destroy(), so a handle gets one attempt.
    bool used = false;      // show() was called
    bool destroyed = false; // no notification may begin any more
    // Handlers stay empty until set, and notify() skips an empty one.
    std::function<void()> closed;
    std::function<void(const AdError&)> failed;
    std::function<void(const AdValue&)> paid;
    std::function<void()> impression;
    std::function<void(const AdReward&)> earned;
};

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

// Everything the thread and the advert objects share. Adverts keep it alive, so one that outlives the
// network finds it stopped and does nothing.
struct SimulatedAdCore : std::enable_shared_from_this<SimulatedAdCore> {
    // The advert on screen; its times are in seconds on the clock that nowLocked() reads.
    struct Show {
        std::shared_ptr<AdState> ad;
        double startedAt = 0;
        double duration = 0;
        bool closePressed = false;
    };

    // All random draws come from rng under the mutex, so the same seed, options and order of loads
    // and shows give the same outcomes.
    explicit SimulatedAdCore(SimulatedAdOptions o) : options(o), rng(o.seed) {
        options.fillRate = clamp01(options.fillRate);
        options.failureRate = clamp01(options.failureRate);
        options.loadDelay = std::max(0.0, options.loadDelay);
    }

    SimulatedAdOptions options;
    mutable std::mutex mutex;
    std::condition_variable wake;    // the thread waits on it for work or time
    std::condition_variable settled; // advanceTime waits on it for the thread to catch up
    std::mt19937_64 rng;
    // Deliveries by (due time, order of scheduling).
    std::map<std::pair<double, std::uint64_t>, std::function<void()>> due;
    // Keeps keys unique and ties in order: two loads due at 2.5 get (2.5, 0) and (2.5, 1). By time
    // alone, the second would not be inserted.
    std::uint64_t nextOrder = 0;
    std::optional<Show> show;
    // Mirrors whether show holds a value and changes with it under the mutex, so anyShowing() can
    // poll it without locking.
    std::atomic<bool> showingNow{false};
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double skipped = 0; // seconds added by advanceTime
    // Changes the thread must look at, and how many of them it has handled.
    std::uint64_t requested = 0, handled = 0;
    // Set once by the network's destructor and never cleared.
    bool stopping = false;
    // Lets advanceTime() recognise a call made from inside a handler.
    std::thread::id threadId;

    // ---- Called with the mutex held ------------------------------------------------------------
    double nowLocked() const {
        if (options.manualClock)
            return skipped;
        // Three seconds after the start, with two skipped, the clock reads 5.
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() + skipped;
    }
    // The count matters as much as the wake-up: a request made while the thread is busy in a
    // handler leaves requested ahead of handled, so it is not lost.
    void poke() {
        ++requested;
        wake.notify_all();
    }
    // New work: a real clock's thread is woken; a manual clock's waits for the next advanceTime.
    void changed() {
        if (!options.manualClock)
            poke();
    }
    // Even with a delay of 0 the delivery runs later on the network's thread, not inside the
    // caller's call.
    void schedule(double delay, std::function<void()> deliver) {
        due.emplace(std::make_pair(nowLocked() + delay, nextOrder++), std::move(deliver));
        changed();
    }
    bool draw(double chance) { return std::bernoulli_distribution(chance)(rng); }
    // When the advert on screen closes by itself.
    double autoCloseAt() const {
        // Needs an advert on screen. The extra seconds begin when the countdown ends and are the
        // user's time to press close.
        return show->startedAt + show->duration + SimulatedAdNetwork::autoCloseSeconds;
    }
    // Something is to be delivered by this time.
    bool dueBy(double t) const {
        // These must stay the same tests as in takeDue(), or advanceTime() could leave the thread
        // asleep with work due. The map is sorted, so its first entry is enough.
        return (!due.empty() && due.begin()->first.first <= t) ||
               (show && (show->closePressed || t >= autoCloseAt()));
    }

    // The next delivery due by now, or an empty function.
    std::function<void()> takeDue() {
        const double t = nowLocked();
        // Queued deliveries go before the close, so an impression already due arrives before
        // closed even when the user presses at once.
        if (!due.empty() && due.begin()->first.first <= t) {
            auto deliver = std::move(due.begin()->second);
            due.erase(due.begin());
            return deliver;
        }
        if (show && (show->closePressed || t >= autoCloseAt())) {
            // Judged at delivery, not at the press: on a manual clock, a press with 0.01 s left
            // followed by a step of 0.016 s counts as watched to the end.
            const bool finished = t >= show->startedAt + show->duration;
            auto ad = std::move(show->ad);
            // The screen is free before the handlers run, so a closed handler can show the next
            // advert without being refused.
            show.reset();
            showingNow = false;
            // Each notify() checks the advert anew, so an earned handler that destroys it also
            // suppresses closed.
            return [this, ad, finished] {
                if (finished && ad->format == Format::rewarded)
                    notify(ad, &AdState::earned, AdReward{"reward", 1});
                notify(ad, &AdState::closed);
            };
        }
        return {};
    }

    // ---- Called without the mutex ----------------------------------------------------------------
    // Calls one of an advert's handlers unless the advert was destroyed; the handler runs unlocked,
    // so it may call back into the network.
    template <class F, class... A>
    void notify(const std::shared_ptr<AdState>& ad, F AdState::*slot, A&&... args) {
        // The call uses a copy, so a handler may be replaced or its advert destroyed while it
        // runs.
        F handler;
        {
            std::lock_guard lock(mutex);
            if (ad->destroyed || stopping)
                return;
            handler = (*ad).*slot;
        }
        if (handler)
            handler(std::forward<A>(args)...);
    }

    // Delivers one item at a time and starts over after each, which picks up a stop request and
    // any work the handler added. Only when nothing is due does it report the requests handled and
    // sleep.
    void run() {
        std::unique_lock lock(mutex);
        // As the predicate of every wait, this sends a spurious wake-up back to sleep and catches
        // a request made before the wait began.
        auto asked = [this] { return stopping || requested != handled; };
        while (!stopping) {
            // A manual clock's thread delivers only while advanceTime asks it to.
            if (options.manualClock && !asked()) {
                wake.wait(lock, asked);
                continue;
            }
            if (auto deliver = takeDue()) {
                lock.unlock();
                deliver();
                deliver = nullptr; // its captures go before the lock is taken again
                lock.lock();
                continue;
            }
            // Nothing is due here, so all requests so far are met at once: with requested at 7 and
            // handled at 4, handled becomes 7.
            handled = requested;
            settled.notify_all();
            if (options.manualClock)
                continue;
            std::optional<double> next;
            if (!due.empty())
                next = due.begin()->first.first;
            // Sleep until the first delivery or the automatic close, whichever comes sooner.
            if (show)
                next = std::min(next.value_or(autoCloseAt()), autoCloseAt());
            if (!next) {
                wake.wait(lock, asked);
            } else {
                // Converts network time back to the steady clock: something due at 10 with 4
                // seconds skipped is reached 6 real seconds after start.
                const auto at = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                            std::chrono::duration<double>(*next - skipped));
                wake.wait_until(lock, at, asked);
            }
        }
    }

    // Both callers pass a non-empty done, which is called without a check.
    void load(const std::string& unitId, Format format,
              std::function<void(std::shared_ptr<AdState>, std::optional<AdError>)> done) {
        std::lock_guard lock(mutex);
        if (stopping)
            return;
        // A refused identifier uses up no random draw and does not wait for loadDelay.
        if (unitId.empty()) {
            schedule(0, [done] {
                done(nullptr, AdError{AdError::invalidRequest, "no advert unit identifier"});
            });
            return;
        }
        // Drawn at the request, not at delivery, so the outcome depends on the order of the loads
        // alone and not on thread timing.
        const bool filled = draw(options.fillRate);
        schedule(options.loadDelay, [done, filled, format] {
            if (!filled) {
                done(nullptr, AdError{AdError::noFill, "no advert to show right now"});
                return;
            }
            auto ad = std::make_shared<AdState>();
            ad->format = format;
            done(ad, std::nullopt);
        });
    }

    void startShow(const std::shared_ptr<AdState>& ad, std::function<void(const AdReward&)> earned) {
        std::lock_guard lock(mutex);
        if (stopping || ad->destroyed)
            return;
        std::optional<AdError> error;
        // The first reason that applies is reported, and the random failure is drawn only for a
        // show that could otherwise go ahead.
        if (ad->used)
            error = AdError{AdError::alreadyUsed, "this advert was shown already"};
        else if (show)
            error = AdError{AdError::anotherShowing, "another advert is on screen"};
        else if (draw(options.failureRate))
            error = AdError{AdError::showFailed, "the advert could not be shown"};
        // A failed show spends the advert too: one refused because another was up reports
        // alreadyUsed on the next try.
        ad->used = true;
        if (error) {
            schedule(0, [this, ad, e = *error] { notify(ad, &AdState::failed, e); });
            return;
        }
        ad->earned = std::move(earned);
        const bool rewarded = ad->format == Format::rewarded;
        show = Show{ad, nowLocked(),
                    rewarded ? SimulatedAdNetwork::rewardedSeconds : SimulatedAdNetwork::interstitialSeconds,
                    false};
        showingNow = true;
        schedule(0, [this, ad, rewarded] {
            notify(ad, &AdState::impression);
            if (rewarded)
                notify(ad, &AdState::paid, AdValue{1500, "XTS"});
        });
    }

    // Ignored after destroy(), so the slots it emptied stay empty.
    template <class F> void setHandler(const std::shared_ptr<AdState>& ad, F AdState::*slot, F handler) {
        std::lock_guard lock(mutex);
        if (!ad->destroyed)
            ad.get()->*slot = std::move(handler);
    }

    // Does not take an advert off the screen: the show keeps the state until it closes, without
    // notifications.
    void destroy(const std::shared_ptr<AdState>& ad) {
        AdState dropped; // the handlers are freed after the lock is let go
        {
            std::lock_guard lock(mutex);
            if (ad->destroyed)
                return;
            dropped = std::exchange(*ad, AdState{});
            // The format is put back because showing() still reads it if this advert is on screen.
            ad->format = dropped.format;
            ad->used = true;
            ad->destroyed = true;
        }
    }
};

namespace {

using Core = SimulatedAdCore;

// The parts both formats share: the handle keeps the network's shared state and its own.
template <class Base> class SimulatedAd : public Base {
public:
    SimulatedAd(std::shared_ptr<Core> core, std::shared_ptr<AdState> state)
        : core_(std::move(core)), state_(std::move(state)) {}
    void onClosed(std::function<void()> handler) override {
        core_->setHandler(state_, &AdState::closed, std::move(handler));
    }
    void onFailedToShow(std::function<void(const AdError&)> handler) override {
        core_->setHandler(state_, &AdState::failed, std::move(handler));
    }
    void destroy() override { core_->destroy(state_); }

protected:
    std::shared_ptr<Core> core_;
    std::shared_ptr<AdState> state_;
};

class SimulatedInterstitial final : public SimulatedAd<InterstitialAd> {
public:
    using SimulatedAd::SimulatedAd;
    // An interstitial has no reward, so the earned handler is empty.
    void show() override { core_->startShow(state_, {}); }
};

class SimulatedRewarded final : public SimulatedAd<RewardedAd> {
public:
    using SimulatedAd::SimulatedAd;
    void onPaid(std::function<void(const AdValue&)> handler) override {
        core_->setHandler(state_, &AdState::paid, std::move(handler));
    }
    void onImpression(std::function<void()> handler) override {
        core_->setHandler(state_, &AdState::impression, std::move(handler));
    }
    void show(std::function<void(const AdReward&)> earned) override {
        // The earned handler is kept only if the show starts; on failure it is dropped and the
        // failed-to-show handler reports instead.
        core_->startShow(state_, std::move(earned));
    }
};

} // namespace

SimulatedAdNetwork::SimulatedAdNetwork(SimulatedAdOptions options)
    : core_(std::make_shared<SimulatedAdCore>(options)) {
    // A plain pointer is enough, because the destructor joins the thread before core_ is released.
    thread_ = std::thread([core = core_.get()] { core->run(); });
    std::lock_guard lock(core_->mutex);
    core_->threadId = thread_.get_id();
}

// Must not run inside a handler: that is the network's own thread, which cannot join itself.
SimulatedAdNetwork::~SimulatedAdNetwork() {
    {
        std::lock_guard lock(core_->mutex);
        core_->stopping = true;
        core_->wake.notify_all();
        core_->settled.notify_all();
    }
    thread_.join();
    // Declared outside the locked block, so the queued functions and what they captured are freed
    // after the mutex is released.
    decltype(core_->due) dropped;
    std::optional<SimulatedAdCore::Show> shown;
    {
        std::lock_guard lock(core_->mutex);
        dropped.swap(core_->due);
        shown.swap(core_->show);
        core_->showingNow = false;
    }
}

void SimulatedAdNetwork::initialize(std::function<void()> done) {
    std::lock_guard lock(core_->mutex);
    // An empty function must not be queued, since the thread calls deliveries without checking
    // them.
    if (!core_->stopping && done)
        core_->schedule(0, std::move(done));
}

void SimulatedAdNetwork::loadInterstitial(const std::string& unitId, InterstitialLoaded done) {
    if (!done)
        return;
    // The function is stored in the core's own queue, where a shared pointer to the core would
    // form a cycle. The handle gets its shared ownership only at delivery.
    core_->load(unitId, Format::interstitial,
                [core = core_.get(), done = std::move(done)](std::shared_ptr<AdState> state,
                                                             std::optional<AdError> error) {
                    done(state ? std::make_shared<SimulatedInterstitial>(core->shared_from_this(), state)
                               : nullptr,
                         std::move(error));
                });
}

void SimulatedAdNetwork::loadRewarded(const std::string& unitId, RewardedLoaded done) {
    if (!done)
        return;
    // Same path as loadInterstitial(), with the rewarded format and handle.
    core_->load(unitId, Format::rewarded,
                [core = core_.get(), done = std::move(done)](std::shared_ptr<AdState> state,
                                                             std::optional<AdError> error) {
                    done(state ? std::make_shared<SimulatedRewarded>(core->shared_from_this(), state)
                               : nullptr,
                         std::move(error));
                });
}

bool SimulatedAdNetwork::anyShowing() const {
    return core_->showingNow.load();
}

std::optional<SimulatedAdNetwork::Showing> SimulatedAdNetwork::showing() const {
    std::lock_guard lock(core_->mutex);
    if (!core_->show)
        return std::nullopt;
    const SimulatedAdCore::Show& s = *core_->show;
    // Stays at 0 between the end of the countdown and the close, which is what finished reports.
    const double left = std::max(0.0, s.startedAt + s.duration - core_->nowLocked());
    return Showing{s.ad->format, left, left <= 0};
}

void SimulatedAdNetwork::pressClose() {
    std::lock_guard lock(core_->mutex);
    // Only marks the press; the thread performs the close, at the next advanceTime() on a manual
    // clock. Further presses change nothing.
    if (core_->show && !core_->show->closePressed) {
        core_->show->closePressed = true;
        core_->changed();
    }
}

double SimulatedAdNetwork::now() const {
    std::lock_guard lock(core_->mutex);
    return core_->nowLocked();
}

void SimulatedAdNetwork::advanceTime(double seconds) {
    std::unique_lock lock(core_->mutex);
    // Negative steps are ignored, so time cannot run backwards.
    core_->skipped += std::max(0.0, seconds);
    // Most frames nothing falls due: then the thread is left asleep (a real clock's thread must
    // always learn of the skip, to wake earlier).
    if (core_->options.manualClock && core_->requested == core_->handled && !core_->dueBy(core_->nowLocked()))
        return;
    core_->poke();
    // A handler calling this would wait for its own thread to settle, which could never happen;
    // the loop picks the request up after the handler returns.
    if (std::this_thread::get_id() == core_->threadId)
        return;
    const std::uint64_t target = core_->requested;
    // Deliveries due by now have returned when this wait ends, unless the network is stopping. The
    // test is >= because requests from other threads can push handled past the target.
    core_->settled.wait(lock, [&] { return core_->stopping || core_->handled >= target; });
}

bool SimulatedAdNetwork::manualClock() const {
    // Read without the mutex because the options do not change after construction.
    return core_->options.manualClock;
}

std::thread::id SimulatedAdNetwork::threadId() const {
    std::lock_guard lock(core_->mutex);
    return core_->threadId;
}

} // namespace engine
