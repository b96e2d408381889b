/*
 * Plays out what happens when the player is hurt or killed: forgiven contacts, offers to skip or
 * revive, the three second death sequence, and the hold after a special kill. DeathStage builds a
 * stage with a session, an enemy and the player; tests call DoDie() or let hazards touch him, step
 * time, and answer offers through the canvas. Body types, animator flags, lives and the scene name
 * show the result. Timed checks sit just before and just after a deadline, so changing a delay in
 * the game code means changing the times here.
 */
#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "PlayerTestWorld.hpp"
#include "Scripts/Ads/AdControllerAppo.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/GameReviveCanvas.hpp"
#include "Scripts/LevelExit.hpp"
#include "engine/ads/NoAdNetwork.hpp"
#include "engine/prefs/Settings.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/scene/LayerTable.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace engine;
using namespace player_test;

namespace {

// Stage 1_1 with its level session (and revive canvas), an ad controller, a level exit, ground, an
// enemy standing far off and the player.
struct DeathStage : SessionStageWorld {
    Rigidbody* enemyBody = nullptr;
    Ref<Player> boy;
    bool exited = false;

    explicit DeathStage(int lives, engine::Settings* settings = nullptr)
        : SessionStageWorld({"Main Menu", "Level 1_1", "Level 1_2", "Success"}) {
        // The settings are optional and belong to the caller, who has to declare them before the
        // stage so that they live longer. Services are registered before the scene is loaded and
        // the session is added.
        if (settings)
            world->setService(settings);
        world->setService<AdNetwork>(&network);
        EXPECT_TRUE(world->loadSceneNow("Level 1_1"));
        addSession();

        farExit().HasExit.subscribe([this] { exited = true; });

        ground();
        Object& enemy = world->create("Snail");
        enemy.setLayer("Enemy");
        // At x 30 the enemy cannot touch the player; it is there to show whether a death or an
        // offer freezes the enemies as well.
        enemy.transform().setPosition({30, 1});
        enemyBody = &enemy.add<Rigidbody>();
        enemyBody->setBodyType(BodyType::kinematic);
        enemy.add<BoxCollider>();
        enemy.add<Enemy>().moveSpeed = 0;

        boy = &player();
        frames(2);
        // Set after the first frames, so nothing that runs in them can overwrite the number of
        // lives a test asked for.
        session->playerLives = lives;
    }
    // Runs frames while the player is there, calling DoDie() before each when asked.
    void framesDying(int n, bool forcing) {
        for (int i = 0; i < n; ++i) {
            // A reload takes the player away in the middle of the loop; the Ref then tests false
            // and the remaining frames run without the call.
            if (forcing && boy)
                boy->DoDie();
            frames(1);
        }
    }
    bool canvasShown() const { return canvas->object().get<Canvas>()->enabled(); }

    NoAdNetwork network;
};

class PlayerDeath : public ::testing::Test {
protected:
    // Unlocked stages are kept in static tables, and whether the next stage is unlocked decides if
    // a skip is offered, so each test starts from the same state.
    void SetUp() override { LevelManager::ResetProgressTables(); }
};

// ---- Contacts ---------------------------------------------------------------------------------------

TEST_F(PlayerDeath, ForgivenContactsFlashRedThenTheNextKills) {
    DeathStage stage(3);
    Player& p = *stage.boy;
    p.TryB4DieCount = 2;
    auto& picture = *p.object().getInChildren<SpriteRenderer>();
    // Placed where the player stands, so he touches the spikes all the time and a new hit counts
    // as soon as the red second ends.
    stage.box("Spikes", "Hazards", {0, 1}, {0.5f, 0.5f}, true);

    stage.frames(2);
    EXPECT_EQ(p.currentDieCount, 1);
    EXPECT_TRUE(p.tringAgain);
    EXPECT_EQ(picture.color, (Color{1, 0, 0, 1}));

    // Touching on: ignored during the red second, counted once it is over.
    stage.seconds(0.8);
    EXPECT_EQ(p.currentDieCount, 1);
    stage.seconds(0.4);
    EXPECT_EQ(p.currentDieCount, 2);
    EXPECT_TRUE(p.isAlive);
    // Timeline: counted at once, again after about 1 s, and fatal after about 2 s. The fatal
    // contact leaves the count at 2, because it is not a forgiven one.
    stage.seconds(1.2);
    EXPECT_FALSE(p.isAlive);
    EXPECT_EQ(p.currentDieCount, 2);
}

TEST_F(PlayerDeath, AForgivenContactEndsWhite) {
    DeathStage stage(3);
    Player& p = *stage.boy;
    p.TryB4DieCount = 1;
    auto& spikes = stage.box("Spikes", "Hazards", {0, 1}, {0.5f, 0.5f}, true);
    stage.frames(2);
    ASSERT_TRUE(p.tringAgain);
    // Taken away during the red second, so no new contact can start another flash and the return
    // to white can be seen.
    stage.world->remove(spikes.object());
    stage.seconds(1.1);
    EXPECT_FALSE(p.tringAgain);
    EXPECT_EQ(p.object().getInChildren<SpriteRenderer>()->color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(p.currentDieCount, 1);
    EXPECT_TRUE(p.isAlive);
}

TEST_F(PlayerDeath, AForcedDeathIgnoresTheForgivenCount) {
    DeathStage stage(3);
    stage.boy->TryB4DieCount = 5;
    // DoDie() goes past the forgiven count: with five tries left he still dies at once and none is
    // used up.
    stage.boy->DoDie();
    EXPECT_FALSE(stage.boy->isAlive);
    EXPECT_EQ(stage.boy->currentDieCount, 0);
}

TEST_F(PlayerDeath, AStaticBodyIsNotHurt) {
    DeathStage stage(3);
    Player& p = *stage.boy;
    // With one forgiven contact a hit would show up as a count of 1, rather than end the test with
    // a death.
    p.TryB4DieCount = 1;
    auto& body = *p.object().get<Rigidbody>();
    body.setBodyType(BodyType::static_);
    // A moving enemy body that overlaps the frozen player.
    Object& bee = stage.world->create("Bee");
    bee.setLayer("Enemy");
    bee.transform().setPosition({0, 1});
    auto& beeBody = bee.add<Rigidbody>();
    beeBody.setGravityScale(0);
    bee.add<BoxCollider>().setTrigger(true);

    stage.frames(5);
    // Proves that the overlap is really there; without it the zero count below would hold even if
    // the two had missed each other.
    EXPECT_TRUE(p.object().get<CapsuleCollider>()->touchesLayers(stage.world->layers().mask({"Enemy"})));
    EXPECT_EQ(p.currentDieCount, 0);
    EXPECT_FALSE(p.tringAgain);

    // Nothing but the body type changes, and the same overlap now counts, so the static body was
    // what held the hit back.
    body.setBodyType(BodyType::dynamic);
    stage.frames(2);
    EXPECT_EQ(p.currentDieCount, 1);
}

// ---- Offers -----------------------------------------------------------------------------------------

TEST_F(PlayerDeath, WhatADeathOffers) {
    enum class Listener { none, refuses, allows };
    enum class Offer { none, skip, revive };
    struct Case {
        const char* name;
        int lives;
        bool nextUnlocked;
        Listener listener;
        Offer offer;
    };
    // A skip needs the last life, a locked next stage and no listener. A listener decides alone: a
    // refusal also rules out the skip on the last life, and a consent brings the revive offer even
    // with three lives and the next stage unlocked.
    const Case cases[] = {
        {"last life, next stage locked", 1, false, Listener::none, Offer::skip},
        {"last life, next stage already unlocked", 1, true, Listener::none, Offer::none},
        {"two lives left", 2, false, Listener::none, Offer::none},
        {"a listener refuses on the last life", 1, false, Listener::refuses, Offer::none},
        {"a listener allows a revive", 3, true, Listener::allows, Offer::revive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelManager::ResetProgressTables();
        if (c.nextUnlocked)
            LevelManager::subLevelsUnlocked[0] = 2;
        DeathStage stage(c.lives);
        Player& p = *stage.boy;
        // Having no listener is a case of its own, different from one that answers false, so
        // nothing is subscribed for it.
        if (c.listener != Listener::none)
            p.onAskForRevive.subscribe([&c] { return c.listener == Listener::allows; });

        p.DoDie();
        if (c.offer == Offer::none) {
            EXPECT_FALSE(p.isAlive);
            EXPECT_FALSE(stage.canvasShown());
            continue;
        }
        EXPECT_TRUE(p.isAlive);
        EXPECT_TRUE(stage.canvasShown());
        EXPECT_EQ(stage.title->text,
                  c.offer == Offer::skip ? "Show Ad To Skip Level ?" : "Show Ad To Revive ?");

        // Asking holds the stage still, for as long as the user takes.
        stage.seconds(3.5);
        EXPECT_EQ(p.object().get<Rigidbody>()->bodyType(), BodyType::static_);
        EXPECT_FALSE(p.object().get<Animator>()->enabled());
        EXPECT_EQ(stage.enemyBody->bodyType(), BodyType::static_);
        EXPECT_TRUE(p.waitingForRevive);
        EXPECT_TRUE(p.isAlive);
    }
}

TEST_F(PlayerDeath, WatchingTheSkipAdvertCompletesTheStage) {
    DeathStage stage(1);
    stage.boy->DoDie();
    stage.seconds(1.5);
    EXPECT_FALSE(stage.exited);
    stage.canvas->ShowAd();
    stage.seconds(1.1);
    EXPECT_TRUE(stage.exited);
    // Skipping costs no life; the last one is still there when the exit is reported.
    EXPECT_EQ(stage.session->playerLives, 1);
}

TEST_F(PlayerDeath, DecliningTheSkipEndsTheGame) {
    DeathStage stage(1);
    stage.boy->DoDie();
    stage.seconds(1.5);
    stage.canvas->Continue();
    // A stage script forcing deaths meanwhile changes nothing: the offer is not made again.
    stage.framesDying(55, true);
    ASSERT_TRUE(stage.boy);
    EXPECT_FALSE(stage.boy->isAlive);
    EXPECT_FALSE(stage.canvasShown());
    EXPECT_FALSE(stage.exited);
    stage.framesDying(150, true);
    EXPECT_EQ(stage.world->sceneName(), "Success");
}

TEST_F(PlayerDeath, WatchingTheReviveAdvertRevivesWhereTheListenerSays) {
    DeathStage stage(3);
    Player& p = *stage.boy;
    // Starts with used tries, so that the 0 checked after the revival shows the count was cleared.
    p.currentDieCount = 2;
    p.onAskForRevive.subscribe([] { return true; });
    p.onRevivePosition.subscribe([] { return Vec3{-10, 5, 0}; });
    p.DoDie();
    stage.seconds(1.5);
    stage.canvas->ShowAd();
    stage.seconds(1.1);

    EXPECT_TRUE(p.isAlive);
    EXPECT_EQ(p.currentDieCount, 0);
    EXPECT_EQ(p.object().get<Rigidbody>()->bodyType(), BodyType::dynamic);
    EXPECT_TRUE(p.object().get<Animator>()->enabled());
    // The enemy gets back the type it had before the offer, kinematic, not simply a dynamic body.
    EXPECT_EQ(stage.enemyBody->bodyType(), BodyType::kinematic);
    // Just x is compared, because the body is dynamic again and free to fall from the height of 5
    // where it was put.
    EXPECT_NEAR(p.transform().position().x, -10, 0.01);
    EXPECT_FALSE(stage.canvasShown());

    // Alive again: a later death is a death again.
    p.onAskForRevive.removeAll();
    p.DoDie();
    EXPECT_FALSE(p.isAlive);
}

TEST_F(PlayerDeath, ACancelledRevivalAdvertDies) {
    engine::Settings settings;
    settings.adsMode = "simulated";
    DeathStage stage(3, &settings); // the network never fills: the rewarded advert is cancelled
    Player& p = *stage.boy;
    p.onAskForRevive.subscribe([] { return true; });
    p.DoDie();
    stage.seconds(1.5);
    stage.canvas->ShowAd();
    stage.seconds(1.1);
    EXPECT_TRUE(p.isAlive) << "waiting for the advert";
    // The wait for the advert has ended by now, but the reload that follows a death has not come
    // yet, so the player can still be examined.
    stage.seconds(3.5);
    ASSERT_TRUE(stage.boy);
    EXPECT_FALSE(p.isAlive);
}

TEST_F(PlayerDeath, AListenerCanTakeTheDeathOver) {
    DeathStage stage(3);
    Player& p = *stage.boy;
    p.currentDieCount = 1;
    int calls = 0;
    p.onPlayerKilled.subscribe([&calls] {
        ++calls;
        // Returning true claims the death: the player stays alive and his count is cleared.
        return true;
    });
    p.DoDie();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(p.isAlive);
    EXPECT_EQ(p.currentDieCount, 0);
    // Outlasts the 3 s sequence, so a life taken late would be noticed.
    stage.seconds(4);
    EXPECT_EQ(stage.session->playerLives, 3);
}

// ---- The death sequence ------------------------------------------------------------------------------

TEST_F(PlayerDeath, RepeatedForcedDeathsMakeOneDeathSequence) {
    DeathStage stage(3);
    // One second of calls, one per frame. If each started a sequence of its own, more than one
    // life would be gone when the stage reloads.
    stage.framesDying(50, true);
    EXPECT_FALSE(stage.boy->isAlive);
    EXPECT_EQ(stage.session->playerLives, 3);
    stage.framesDying(150, true); // the stage reloads after 3 s and the player goes with it
    EXPECT_EQ(stage.session->playerLives, 2);
    EXPECT_FALSE(stage.boy);
}

TEST_F(PlayerDeath, RepeatedForcedDeathsKeepTheSkipOfferOpen) {
    DeathStage stage(1);
    // Two seconds of forced deaths while the offer is open must neither close it nor kill; the
    // calls go on during the advert too, and the stage still ends with the exit.
    stage.framesDying(100, true);
    EXPECT_TRUE(stage.canvasShown());
    stage.canvas->ShowAd();
    stage.framesDying(60, true);
    EXPECT_TRUE(stage.exited);
}

TEST_F(PlayerDeath, EvenLivesShowAnInterstitialBeforeTheLifeIsTaken) {
    engine::Settings settings;
    settings.adsMode = "simulated"; // the network never fills: the interstitial gives up after 0.6 s
    // 4 is even and brings the advert, 3 is odd and does not. With 3 the life is gone at 3.1 s;
    // with 4 it is still there then and goes once the advert has given up, at about 3.6 s.
    for (int lives : {4, 3}) {
        SCOPED_TRACE(lives);
        DeathStage stage(lives, &settings);
        stage.boy->DoDie();
        EXPECT_EQ(stage.boy->object().get<Animator>()->getBool("Die"), true);
        stage.seconds(2.9);
        EXPECT_EQ(stage.session->playerLives, lives);
        EXPECT_FALSE(stage.ads->adInterstitialStarted.load());
        stage.seconds(0.2);
        if (lives == 4) {
            EXPECT_TRUE(stage.ads->adInterstitialStarted.load());
            EXPECT_EQ(stage.session->playerLives, 4);
            stage.seconds(1);
            EXPECT_EQ(stage.session->playerLives, 3);
        } else {
            EXPECT_FALSE(stage.ads->adInterstitialStarted.load());
            EXPECT_EQ(stage.session->playerLives, 2);
        }
    }
}

TEST_F(PlayerDeath, DyingWhileSwimmingShowsThePictureAndFloatsOn) {
    DeathStage stage(3);
    // The water spans y 5 to 15, and the player is put in its middle, so a few frames of sinking
    // cannot take him out.
    stage.box("Water", "Swimming", {0, 10}, {20, 10}, true);
    Player& p = *stage.boy;
    auto drowned = picture("drowned");
    p.SwimDiePicture = drowned;
    p.transform().setPosition({0, 10});
    stage.frames(5);
    ASSERT_TRUE(p.isSwimming);

    p.DoDie();
    EXPECT_EQ(p.object().getInChildren<SpriteRenderer>()->sprite, drowned);
    // With the animator off no animation frame can replace the picture, and "Die" stays unset.
    EXPECT_FALSE(p.object().get<Animator>()->enabled());
    EXPECT_FALSE(p.object().get<Animator>()->getBool("Die"));
    stage.seconds(2.9);
    // Unlike a death on land, this one leaves him alive and his body moving until the sequence
    // ends; the life is then taken at 3 s as usual.
    EXPECT_TRUE(p.isAlive);
    EXPECT_EQ(p.object().get<Rigidbody>()->bodyType(), BodyType::dynamic);
    EXPECT_EQ(stage.session->playerLives, 3);
    stage.seconds(0.2);
    EXPECT_EQ(stage.session->playerLives, 2);
}

TEST_F(PlayerDeath, AnOrdinaryDeathStopsTheBodyAndTheEnemies) {
    DeathStage stage(3);
    Player& p = *stage.boy;
    // Everything below is checked without running a frame, so DoDie() itself must have made these
    // changes.
    p.DoDie();
    EXPECT_FALSE(p.isAlive);
    EXPECT_FALSE(p.object().get<CapsuleCollider>()->enabled());
    EXPECT_FALSE(p.object().get<BoxCollider>()->enabled());
    EXPECT_EQ(p.object().get<Rigidbody>()->bodyType(), BodyType::static_);
    EXPECT_EQ(stage.enemyBody->bodyType(), BodyType::static_);
    EXPECT_TRUE(p.object().get<Animator>()->getBool("Die"));
}

// How far below its pivot a picture's lowest opaque pixel row ends, in world units.
float depthBelowPivot(const Sprite& sprite) {
    // Rows run from the top down and each opaque pixel overwrites the value, so the last one
    // written is the lowest row. The low byte of a pixel is its alpha.
    int lowest = -1;
    for (int row = 0; row < sprite.height; ++row)
        for (int col = 0; col < sprite.width; ++col)
            if ((sprite.pixels[static_cast<std::size_t>(row * sprite.width + col)] & 0xff) != 0)
                lowest = row;
    // Counts the empty rows under the figure. With height 32, lowest row 29, pivot 0.5 and 16
    // pixels a unit this is 2, and the result is (16 - 2) / 16 = 0.875. A fully transparent
    // picture keeps -1, giving 32 empty rows and a result of -1.
    const float bottomAbovePictureBottom = static_cast<float>(sprite.height - 1 - lowest);
    return (sprite.pivot.y * static_cast<float>(sprite.height) - bottomAbovePictureBottom) /
           sprite.pixelsPerUnit;
}

TEST_F(PlayerDeath, TheDeadBoyLiesOnTheGroundHisFeetStoodOn) {
    // Reads the game's own Assets folder instead of a temporary one, since the drawn pictures
    // themselves are being checked.
    World world(std::string(EW_TEST_DIR) + "/../Assets");
    std::string error;
    auto standing = Sprite::loadAsset(world.assets(), "Art/player_boy.art#idle_0", error);
    ASSERT_TRUE(standing) << error;
    for (const char* frame : {"Art/player_boy.art#die_0", "Art/player_boy.art#die_1"}) {
        auto dead = Sprite::loadAsset(world.assets(), frame, error);
        ASSERT_TRUE(dead) << error;
        // Pictures hang from their pivot, so equal depths put the dead boy at the level his feet
        // had; the tolerance is 0.0625 units.
        EXPECT_NEAR(depthBelowPivot(*dead), depthBelowPivot(*standing), 1.0f / 16) << frame;
    }
}

// ---- Kills, report -------------------------------------------------------------------------------------

TEST_F(PlayerDeath, KillingQrshHoldsThePlayerForFourSeconds) {
    DeathStage stage(3);
    Player& p = *stage.boy;
    // The hold depends on which enemy was killed: this one freezes the player, while the snail
    // killed below leaves him dynamic.
    Object& qrsh = stage.world->create("Qrsh(Clone)");
    p.KillEnemy(qrsh);
    EXPECT_EQ(p.object().get<Rigidbody>()->bodyType(), BodyType::static_);
    EXPECT_TRUE(p.object().get<Animator>()->getBool("KillQrsh"));
    stage.seconds(3.9);
    EXPECT_EQ(p.object().get<Rigidbody>()->bodyType(), BodyType::static_);
    stage.seconds(0.2);
    EXPECT_EQ(p.object().get<Rigidbody>()->bodyType(), BodyType::dynamic);

    Object& snail = stage.world->create("Snail");
    p.KillEnemy(snail);
    EXPECT_EQ(p.object().get<Rigidbody>()->bodyType(), BodyType::dynamic);
}

TEST_F(PlayerDeath, ADeathOrAnOfferDuringTheQrshHoldKeepsTheBodyStill) {
    for (int lives : {3, 1}) { // 3: he dies; 1: the skip offer opens
        SCOPED_TRACE(lives);
        // The skip offer in the second round needs the next stage to be locked.
        LevelManager::ResetProgressTables();
        DeathStage stage(lives);
        Player& p = *stage.boy;
        p.KillEnemy(stage.world->create("Qrsh(Clone)"));
        stage.seconds(1.5);
        p.DoDie();
        // That is 4.2 s after the kill and 2.7 s after DoDie(). The end of the hold, at 4 s, would
        // normally make the body dynamic, and must not do so while a death or an offer keeps it
        // static.
        stage.seconds(2.7); // the hold is over, the death sequence (3 s) not yet
        EXPECT_EQ(p.object().get<Rigidbody>()->bodyType(), BodyType::static_);
    }
}

TEST_F(PlayerDeath, TheReportCarriesThePlayer) {
    DeathStage stage(3);
    stage.boy->DoDie();
    nlohmann::json report;
    stage.world->collectReport(report);
    const auto& player = report.at("player");
    EXPECT_EQ(player.at("alive"), false);
    // A forced death uses no forgiven contact, so the report shows 0 here although the player is
    // dead.
    EXPECT_EQ(player.at("currentDieCount"), 0);
    EXPECT_EQ(player.at("isSwimming"), false);
    EXPECT_NEAR(player.at("position")[1].get<float>(), 1, 0.1);
    EXPECT_TRUE(player.contains("velocity"));
}

} // namespace
