/*
 * Checks what a death on stage 1_2 leads to, in a stage built in code. Dying before the
 * grandfather has finished opens the revive canvas, and taking the offer brings the player back at
 * the stage script's place. After the grandfather's Finish the same death is final. The last test
 * raises the player's two revive events directly, with the stage script already removed.
 */
#include "Scripts/Levels/Level_1_2.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "PlayerTestWorld.hpp"
#include "Scripts/Ads/AdControllerAppo.hpp"
#include "Scripts/GameReviveCanvas.hpp"
#include "Scripts/Grandfather.hpp"
#include "engine/ads/NoAdNetwork.hpp"

#include <gtest/gtest.h>

using namespace engine;
using namespace player_test;

namespace {

// Stage 1_2 built in code: a level session with its revive canvas, an ad controller with adverts
// off, the grandfather, the stage script at (-10, 5) and the player standing on the ground.
struct Stage1_2 : SessionStageWorld {
    NoAdNetwork network;
    Grandfather* grandfather = nullptr;
    Ref<Player> boy;

    Stage1_2() : SessionStageWorld({"Main Menu", "Level 1_2", "Success"}) {
        world->setService<AdNetwork>(&network);
        EXPECT_TRUE(world->loadSceneNow("Level 1_2"));
        addSession();

        Object& g = world->create("Grandfather");
        g.add<BoxCollider>();
        grandfather = &g.add<Grandfather>();
        Object& script = world->create("Level_1_2");
        script.transform().setPosition({-10, 5, 0});
        script.add<Level_1_2>();

        ground();
        boy = &player({5, 0});
        frames(2);
        // Set after two frames, so it replaces whatever lives the session started with. The tests
        // then compare against a known 3.
        session->playerLives = 3;
    }
};

class Level_1_2Test : public ::testing::Test {
protected:
    void SetUp() override { LevelManager::ResetProgressTables(); }
};

TEST_F(Level_1_2Test, ADeathBeforeTheGrandfatherFinishesRevivesAtTheScript) {
    Stage1_2 stage;
    stage.boy->DoDie();
    EXPECT_TRUE(stage.canvas->object().get<Canvas>()->enabled());
    EXPECT_EQ(stage.title->text, "Show Ad To Revive ?");

    stage.seconds(0.5);
    stage.canvas->ShowAd();
    // No advert can play here, so the revive has to come from time passing after ShowAd.
    stage.seconds(1.1);
    EXPECT_TRUE(stage.boy->isAlive);
    EXPECT_EQ(stage.boy->object().get<Rigidbody>()->bodyType(), BodyType::dynamic);
    // Only x is compared: the body is dynamic again, so the player may already be falling from the
    // script's height of 5.
    EXPECT_NEAR(stage.boy->transform().position().x, -10, 0.05);
    EXPECT_EQ(stage.session->playerLives, 3);
}

TEST_F(Level_1_2Test, OnceTheGrandfatherHasFinishedADeathIsFinal) {
    // With 3 lives and with 1 the outcome must be the same, so lives in hand do not bring the
    // offer back.
    for (int lives : {3, 1}) {
        SCOPED_TRACE(lives);
        Stage1_2 stage;
        stage.session->playerLives = lives;
        stage.grandfather->Finish();
        stage.boy->DoDie();
        EXPECT_FALSE(stage.boy->isAlive);
        EXPECT_FALSE(stage.canvas->object().get<Canvas>()->enabled()) << "no revive or skip offer";
    }
}

TEST_F(Level_1_2Test, TheScriptsListenersOutliveIt) {
    Stage1_2 stage;
    stage.world->remove(stage.world->find<Level_1_2>()->object());
    // One frame lets the removal take effect before the events are raised.
    stage.frames(1);
    EXPECT_FALSE(stage.boy->onAskForRevive.raise());
    const Vec3 at = stage.boy->transform().position();
    EXPECT_EQ(stage.boy->onRevivePosition.raise(), at) << "a revived player stays where he died";
}

} // namespace
