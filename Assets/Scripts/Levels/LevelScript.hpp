#pragma once

// What every stage script shares: the intro played on a full set of lives, guarded routines, and
// turning the stage's jump markers round. Free functions the stage scripts call; not a base class.

#include "engine/core/Handle.hpp"
#include "engine/core/Routine.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace engine {
class World;
}
class GamePlay;
class Player;

namespace level_script {

// Intros play only while the session holds more than this many lives: a stage reloaded after a
// death usually skips its intro.
constexpr int introLives = 4;

// ---- Intro ---------------------------------------------------------------------------------------
// A stage script's first frame asks PlaysIntro; when it is true it starts its PlayIntro routine,
// which calls FreezeForIntro at once, waits the intro's seconds (WaitForIntro: long ones can be
// skipped) and then calls ReleaseAfterIntro.
// When it is false the script does at once what the release would have started.

// Whether the stage's intro plays: the session holds more than 4 lives. False without a session.
bool PlaysIntro(GamePlay* session);
// Sets the intro's animation trigger on the player (none when empty), then makes his body static:
// he neither moves nor dies of contacts until released; a forced death still kills. Null: nothing.
void FreezeForIntro(Player* player, std::string_view trigger);
// Waits out an intro of `seconds` (game time). One of skippableIntroSeconds or more ends early
// when, after its first second, Jump goes down or the screen is tapped; the player's animation is
// then carried on to where the intro would have left it, so the release finds the same state, and
// the skipping press is kept from making him jump or climb until it is let go.
engine::Routine WaitForIntro(engine::Ref<Player> player, double seconds);
constexpr double skippableIntroSeconds = 10;
constexpr double introSkipAfterSeconds = 1;
// Makes the player's body dynamic again and ends the intro's captions: every object whose name
// starts with introCaptionName switches its ObjectSwitch targets off and is switched off itself.
// The whole hand-back after an intro, played or skipped. Null: nothing.
void ReleaseAfterIntro(Player* player);
constexpr std::string_view introCaptionName = "Intro Caption";
// The whole intro of a stage whose release does nothing more: freezes the player with the trigger,
// waits the seconds and releases him. A script with more to do after the release awaits it.
engine::Routine PlayIntro(engine::Ref<Player> player, std::string trigger, double seconds);

// ---- Guarded routines ----------------------------------------------------------------------------
// A guarded routine is started every frame while its condition holds; at most one instance runs,
// because its first step ends at once while the script's busy flag is set.

// The first step of a guarded routine: false (the routine should end at once) while busy is set;
// otherwise sets busy and returns true. The routine clears busy itself when its work is done.
bool BeginGuarded(bool& busy);
// The plain guarded routine: unless busy, sets it, runs act, waits interval game seconds, runs
// actAgain (when given) and clears busy. busy must be a field of the script that starts the routine,
// so the routine never outlives it.
engine::Routine GuardedRoutine(bool& busy, double interval, std::function<void()> act,
                               std::function<void()> actAgain = {});

// ---- Jump markers --------------------------------------------------------------------------------

// Turns every active JumpHere marker of the scene round: its x scale negated and its angle turned
// by 180 degrees (minus 180 when the new x scale is >= 0, plus 180 otherwise, from the angle taken in
// [0, 360)). skipEnemyMarkers leaves markers with their Enemy flag set alone.
void ReverseJumpMarkers(engine::World& world, bool skipEnemyMarkers = false);

} // namespace level_script
