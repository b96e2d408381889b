/*
 * Runs a shooting gallery against a clock. Once startCount is set, onFrame starts two guarded
 * routines on each frame: the clock tick, and a cycle that hides the targets, counts those left
 * and shows new ones at random. The stage ends through DoExit when no target is left or when time
 * runs out with enough points; too few points at that moment kill the player instead. DoExit
 * clears startCount, which stops onFrame from starting either routine again.
 */
#include "Scripts/Levels/Level7_3.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/LevelMusic.hpp"
#include "Scripts/Levels/Level7_3_Target.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Graphic.hpp"

#include <algorithm>

namespace {
Level7_3_Target* targetOf(const engine::Ref<engine::Object>& target) {
    return target ? target->get<Level7_3_Target>() : nullptr;
}
// A reference that is empty, or an object without the target script, counts as hit, so it can
// neither keep the stage open nor be drawn.
bool hit(const engine::Ref<engine::Object>& target) {
    Level7_3_Target* t = targetOf(target);
    return !t || t->Killed;
}
} // namespace

void Level7_3::onFirstFrame() {
    if (LevelExit* exit = world().find<LevelExit>())
        exit->CanExit = false;
    player = world().find<Player>();
    if (player)
        firstPosition = player->transform().position();
    clouds = countdown::FindClouds(world());
    if (Timer)
        Timer->text.clear();
    if (level_script::PlaysIntro(world().find<GamePlay>())) {
        countdown::ShowClouds(clouds, false, true);
        startRoutine(PlayIntro());
    } else {
        startCount = true;
    }
    // All targets start hidden; ShowTarget brings them out once the count has started.
    for (const auto& target : Targets)
        if (target)
            target->setActive(false);
}

engine::Routine Level7_3::PlayIntro() {
    if (Namiq)
        Namiq->setActive(false);
    level_script::FreezeForIntro(player.get(), introTrigger);
    co_await level_script::WaitForIntro(player, introSeconds);
    level_script::ReleaseAfterIntro(player.get());
    countdown::ShowClouds(clouds, true);
    if (Namiq)
        Namiq->setActive(true);
    startCount = true;
}

void Level7_3::onFrame() {
    if (!startCount)
        return;
    startRoutine(countdown::Tick(counting, currentTime, Timer, countdown::stage7_3, [this] { timeUp(); }));
    startRoutine(ShowTarget());
}

// The clock's busy flag stays set, so it never ticks again.
void Level7_3::timeUp() {
    counting = true;
    GamePlay* session = world().find<GamePlay>();
    // A score equal to neededScore is enough; without a session the player dies.
    if (session && session->CurrentScore() >= neededScore)
        DoExit();
    else if (player)
        player->DoDie();
}

engine::Routine Level7_3::ShowTarget() {
    if (!level_script::BeginGuarded(showing))
        co_return;
    int left = 0;
    for (const auto& target : Targets) {
        Level7_3_Target* t = targetOf(target);
        // Targets from the last cycle are hidden first, except those marked Deticted, which stay
        // as they are.
        if (target && !(t && t->Deticted))
            target->setActive(false);
        if (!hit(target))
            ++left;
    }
    // This path leaves showing set, so no further cycle can begin after the exit has been
    // requested.
    if (Targets.empty() || left == 0) {
        DoExit();
        co_return;
    }
    // Two shows a cycle, each index having one chance in targetDraw per pass. A target beyond the
    // drawn indices is never shown; with none left within them the cycle shows nothing rather than
    // drawing for ever.
    const int drawn = std::min<int>(static_cast<int>(Targets.size()), targetDraw);
    const bool drawable = std::any_of(Targets.begin(), Targets.begin() + drawn,
                                      [](const auto& target) { return !hit(target); });
    // The draws repeat without a wait until two succeed, so they all fall within one frame. The
    // same target may be drawn twice and counts as two shows, which lets the loop end even when a
    // single one is left.
    for (int shown = 0; drawable && shown < 2;)
        for (int i = 0; i < drawn && shown < 2; ++i)
            if (world().random().range(0, targetDraw) == i && !hit(Targets[i])) {
                Targets[i]->setActive(true);
                ++shown;
            }
    // The shown targets stay out for this long, and the next cycle then hides them.
    co_await engine::wait(showSeconds);
    showing = false;
}

// Reached from timeUp, from ShowTarget and as a registered operation, so the closing steps are
// kept together here.
void Level7_3::DoExit() {
    startCount = false;
    if (Namiq)
        Namiq->setActive(false);
    countdown::ShowClouds(clouds, false, true);
    if (LevelMusic* music = world().find<LevelMusic>())
        music->PlayLevelMusic("7_1");
    if (LevelExit* exit = world().find<LevelExit>())
        exit->DoExit(true);
}

ENGINE_REGISTER(Level7_3) {
    t.field("Timer", &Level7_3::Timer);
    t.field("Targets", &Level7_3::Targets);
    t.field("Namiq", &Level7_3::Namiq);
    t.operation("DoExit", &Level7_3::DoExit);
}
