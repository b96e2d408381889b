/*
 * Loads scenes on button presses; the ways to the main menu, the level select and the end scene
 * also remove the level session. Completing a stage takes a longer path: LoadNextLevel sets
 * loadingLevel and waits for an interstitial, then loadNextLevel records the result and either
 * loads the scene at once or hands over to ShowNextLevel for the card. The session must last until
 * the result is recorded and the card is gone, because it holds both. The two advert helpers are
 * static, so other scripts can use them without a Menu.
 */
#include "Scripts/Menu.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Ads/AdControllerAppo.hpp"
#include "Scripts/GameEndCanvas.hpp"
#include "Scripts/NextLexelCanvas.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {

// The level (1-based) of a stage scene name: "Level 2_1" gives 2; anything else ("Success") 0.
int levelOfScene(std::string_view next) {
    constexpr std::string_view prefix = "Level ";
    if (next.starts_with(prefix))
        next.remove_prefix(prefix.size());
    // Without an underscore find gives npos and the whole rest is kept.
    next = next.substr(0, next.find('_'));
    int level = 0;
    auto [end, ec] = std::from_chars(next.data(), next.data() + next.size(), level);
    // The number must fill the text up to the underscore: "2" gives 2, while "2x" stops at the x
    // and gives 0.
    return ec == std::errc() && end == next.data() + next.size() ? level : 0;
}

// Accepts null and objects without a Canvas, so callers can pass a lookup result straight in.
void setCanvasOn(engine::Component* script, bool on) {
    if (script)
        if (auto* canvas = script->object().get<engine::Canvas>())
            canvas->setEnabled(on);
}

// The level session still in play: one whose removal was asked for has been left already.
GamePlay* liveSession(engine::World& world) {
    for (GamePlay* session : world.findAll<GamePlay>())
        if (!session->object().removalPending())
            return session;
    return nullptr;
}

// The scene to open after a stage: the next one, or the level select while the next stage has not
// been made yet (its progress is already stored, so it shows unlocked there).
std::string playableScene(engine::World& world, const std::string& next) {
    const auto& built = world.scenes().buildList();
    if (std::find(built.begin(), built.end(), next) != built.end())
        return next;
    engine::log::warning("stage scene \"" + next + "\" is not in this build yet: back to the level select");
    return "Levels";
}

void startBanner(engine::World& world) {
    if (auto* ads = world.find<AdControllerAppo>())
        ads->StartAdBanner();
}

} // namespace

// ---- The advert rule -------------------------------------------------------------------------------

void Menu::StartInterstitialThen(engine::World& world, std::function<void()> then) {
    auto* ads = world.find<AdControllerAppo>();
    if (!ads) {
        engine::log::info("no ad controller in the scene: going on without the interstitial");
        then();
        return;
    }
    // A continuation left from an earlier advert would otherwise run together with this one.
    // Subscribing before the start means an event raised during the call already finds its
    // listener.
    ads->onInterstitialContinue.removeAll();
    ads->onInterstitialContinue.subscribe(std::move(then));
    ads->StartAdInterstitial();
}

void Menu::StartRewardThen(engine::World& world, std::function<void()> onContinue,
                           std::function<void()> onCancel) {
    auto* ads = world.find<AdControllerAppo>();
    if (!ads) {
        engine::log::info("no ad controller in the scene: the reward is given without the advert");
        onContinue();
        return;
    }
    // Both events are cleared, because the listener for the outcome that did not happen last time
    // may still be waiting.
    ads->onRewardContinue.removeAll();
    ads->onRewardCancle.removeAll();
    ads->onRewardContinue.subscribe(std::move(onContinue));
    ads->onRewardCancle.subscribe(std::move(onCancel));
    ads->StartAdReward();
}

// ---- Buttons ---------------------------------------------------------------------------------------

void Menu::QuitGame() {
    quitGame();
}

void Menu::quitGame() {
    world().requestQuit();
}

void Menu::LoadMainMenu() {
    startBanner(world());
    ResetSession();
    world().loadScene("Main Menu");
}

void Menu::StartLevels() {
    startBanner(world());
    ResetSession();
    world().loadScene("Levels");
}

void Menu::LoadEnd() {
    ResetSession();
    startBanner(world());
    world().loadScene("Success");
}

void Menu::Settings() {
    world().loadScene("Settings");
}

void Menu::HighScores() {
    world().loadScene("HighScores");
}

void Menu::ReloadLevel() {
    reloadLevel();
}

void Menu::reloadLevel() {
    ResetSession();
    loadingLevel = false;
    world().loadScene(world().sceneIndex());
}

void Menu::EndLevel() {
    // loadingLevel stays set through the interstitial and the card of LoadNextLevel, so a press
    // during either is ignored.
    if (loadingLevel)
        return;
    loadingLevel = true;
    endLevel();
}

void Menu::endLevel() {
    ResetSession();
    loadingLevel = false;
    world().loadScene("Levels");
}

void Menu::ResetSession() {
    if (auto* session = world().find<GamePlay>())
        world().remove(session->object());
}

// ---- From a completed stage to the next ------------------------------------------------------------

void Menu::LoadNextLevel() {
    // A press in the frame in which a transition already let its session go (its scene loads at the
    // end of the frame) would start a second advert over the next stage and record again.
    GamePlay* session = world().find<GamePlay>();
    if (loadingLevel || (session && session->object().removalPending()))
        return;
    loadingLevel = true;
    // The controller keeps the listener; this menu may be gone by the time it fires.
    engine::Ref<Menu> self(this);
    StartInterstitialThen(world(), [self] {
        if (Menu* menu = self.get())
            menu->loadNextLevel();
    });
}

void Menu::loadNextLevel() {
    // Looked up again, since time has passed during the advert; every path that stops here must
    // clear loadingLevel or later presses would be ignored.
    GamePlay* session = liveSession(world());
    if (!session) {
        engine::log::warning("the next stage was asked for without a level session; staying here");
        loadingLevel = false;
        return;
    }
    const std::string unlocked = session->RecordCompletedStage();
    if (unlocked == "Success")
        startBanner(world());
    const int nextMainLevel = levelOfScene(unlocked);
    const std::string next = playableScene(world(), unlocked);
    // The level comes from the unlocked name, not from the scene that will open. In level 1,
    // "Level 2_1" gives 2 and shows the card, even if the level select opens afterwards; "Level
    // 1_3" gives 1 and "Success" gives 0, so both load directly.
    if (session->ParentLevel() < nextMainLevel) {
        startRoutine(ShowNextLevel(next, session, nextMainLevel));
        return;
    }
    world().remove(session->object());
    loadingLevel = false;
    world().loadScene(next);
}

// The name is taken by value and the session by Ref, because the routine goes on after its caller
// has returned and the session may be gone by then.
engine::Routine Menu::ShowNextLevel(std::string nextLevel, engine::Ref<GamePlay> gamePlay,
                                    int nextMainLevel) {
    engine::Ref<NextLexelCanvas> card;
    if (GamePlay* session = gamePlay.get()) {
        engine::Object& root = session->object();
        card = root.getInChildren<NextLexelCanvas>(true);
        setCanvasOn(root.getInChildren<GameEndCanvas>(true), false);
        setCanvasOn(card.get(), true);
        if (card) {
            const auto& icons = session->LevelIcons;
            // Level 2 uses icon 1. A level of 0 would wrap to a huge index, which the size test
            // below rejects, leaving the sprite as it is.
            const auto at = static_cast<std::size_t>(nextMainLevel - 1);
            if (auto* image = card->object().getInChildren<engine::UiImage>(true); image && at < icons.size())
                image->sprite = icons[at];
            if (auto* text = card->object().getInChildren<engine::Text>(true))
                text->text = std::to_string(nextMainLevel);
        }
    }
    co_await engine::wait(nextLevelCardSeconds);
    setCanvasOn(card.get(), false);
    // The session is removed only now because the card is its child and would vanish with it.
    if (GamePlay* session = gamePlay.get())
        world().remove(session->object());
    loadingLevel = false;
    world().loadScene(nextLevel);
}

ENGINE_REGISTER(Menu) {
    t.operation("QuitGame", &Menu::QuitGame);
    t.operation("LoadMainMenu", &Menu::LoadMainMenu);
    t.operation("StartLevels", &Menu::StartLevels);
    t.operation("LoadEnd", &Menu::LoadEnd);
    t.operation("Settings", &Menu::Settings);
    t.operation("HighScores", &Menu::HighScores);
    t.operation("ReloadLevel", &Menu::ReloadLevel);
    t.operation("LoadNextLevel", &Menu::LoadNextLevel);
    t.operation("EndLevel", &Menu::EndLevel);
}
