/*
 * Exercises the enemy script inside a real world with physics, stepped frame by frame, rather than
 * calling its methods directly. The fixture holds one session and one player; each test adds
 * enemies at chosen spots, sets their public fields, and runs at least one frame before the first
 * stomp. Stomps are made by moving the player's body into an enemy's sensor, and timed effects are
 * checked by running frames to just before and just after the deadline. Tests that loop over cases
 * share the session, player and world, so each pass has to remove its objects and undo what it
 * changed on the player.
 */
#include "Scripts/Enemy.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "Scripts/EnemyDynamicCollider.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/EdgeCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/PolygonCollider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "support/TestWorld.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

using namespace engine;
using testing_support::gameLayers;
using testing_support::TempAssets;

namespace {

// Seconds per frame. Every wait in the tests becomes a whole number of these, so 1.1 seconds is 55
// frames.
constexpr double step = 0.02;

// Makes a sprite with only a name and a size. Each call returns a new object, so a test should
// keep comparing against the pointer stored in the enemy's field, not against a second call with
// the same name.
std::shared_ptr<const Sprite> picture(const char* name) {
    auto s = std::make_shared<Sprite>();
    s->path = name;
    s->width = s->height = 16;
    return s;
}

// A stage built in code: a level session, a player (its script switched off: the test moves his
// body by hand, and he stays alive) and enemies in the shape of the enemy template: a 1x1 body on
// "Enemy", a stomp sensor above its middle on "Pickup", a frozen block's top edge on "Ground".
class EnemyStage : public ::testing::Test {
protected:
    // The progress tables are reset through a static call because they are not part of this world
    // and could carry over from an earlier test. The layer file is written before the world and
    // its physics are created. Parking comes last, once the player's body exists.
    EnemyStage() {
        LevelManager::ResetProgressTables();
        assets.write("Physics.json", gameLayers());
        world = std::make_unique<World>(assets.root());
        world->addSystem<Physics>(*world);
        session = &world->create("Session").add<GamePlay>();

        Object& p = world->create("Player");
        p.setLayer("Player");
        playerBody = &p.add<Rigidbody>();
        // Without gravity the player stays where a test puts him, so his position is an exact
        // input even after many frames.
        playerBody->setGravityScale(0);
        playerBody->setFreezeRotation(true);
        p.add<BoxCollider>().setSize({1, 1});
        player = &p.add<Player>();
        player->setEnabled(false);
        park();
    }

    // The enemy is returned before any frame has run, so the caller can still change its fields
    // first. By default it stands still: random speed is off and moveSpeed is 0, and a movement
    // test must set its own speed. The world owns the object, so the reference is good only until
    // the enemy is removed.
    Enemy& addEnemy(Vec2 at, const char* name = "Enemy") {
        Object& e = world->create(name);
        e.setLayer("Enemy");
        e.transform().setPosition(at);
        auto& body = e.add<Rigidbody>();
        body.setGravityScale(0);
        body.setFreezeRotation(true);
        e.add<BoxCollider>().setSize({1, 1});
        e.add<SpriteRenderer>();
        e.add<Animator>();
        Object& head = world->create("Head", &e);
        head.setLayer("Pickup");
        auto& sensor = head.add<PolygonCollider>();
        sensor.setTrigger(true);
        // The sensor spans 0.3 to 0.9 above the enemy's centre, while the solid body ends at 0.5.
        // The upper 0.4 units can therefore be touched without touching the body.
        sensor.setPoints({{-0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.9f}, {-0.3f, 0.9f}});
        Object& top = world->create("Top", &e);
        top.setLayer("Ground");
        // At 0.6 this edge lies just above the body's top at 0.5, and still inside the sensor's
        // height range.
        top.add<EdgeCollider>().setPoints({{-0.5f, 0.6f}, {0.5f, 0.6f}});
        auto& enemy = e.add<Enemy>();
        enemy.dontRandomSpeed = true;
        enemy.moveSpeed = 0;
        return enemy;
    }

    // Puts the player's feet into the enemy's stomp sensor until it counts the stomp, then parks him.
    void stomp(Enemy& enemy) {
        const int before = enemy.killCounter;
        // The player is 1 unit tall, so a centre 1.2 above the enemy puts his feet at 0.7. That is
        // inside the sensor (0.3 to 0.9) but clear of the body's top at 0.5 and the block edge at
        // 0.6.
        playerBody->setPosition(enemy.transform().position().xy() + Vec2{0, 1.2f});
        // Stops at the first frame that counts, so that one call can't count as two stomps; five
        // frames are the limit for a stomp that never registers.
        for (int i = 0; i < 5 && enemy.killCounter == before; ++i)
            world->frame(step);
        // A failed ASSERT leaves only this helper, not the test that called it, and it needs the
        // helper to return void.
        ASSERT_EQ(enemy.killCounter, before + 1) << "the stomp was not counted";
        // The extra frame runs the world with the player already away from the sensor. Timed
        // checks after a stomp therefore start one step, 0.02 seconds, after the count.
        park();
        world->frame(step);
    }
    // Clear of enemies at the origin, but to their left and only 8 units off horizontally. The
    // freezing test relies on that side for the direction the block faces.
    void park() { playerBody->setPosition({-8, 8}); }
    void runSeconds(double seconds) {
        // Rounded, not truncated: a quotient such as 1.1 / 0.02 may come out slightly under 55,
        // and a plain cast would then drop a frame.
        testing_support::runFrames(*world, static_cast<int>(std::lround(seconds / step)), step);
    }

    static bool allOn(const Enemy& e) {
        for (auto* c : collidersOf(e))
            if (!c->enabled())
                return false;
        return true;
    }
    // Looks at the enemy and its direct children only, which covers the box, the stomp sensor and
    // the block edge made by addEnemy. A collider nested deeper would be missed.
    static std::vector<Collider*> collidersOf(const Enemy& e) {
        std::vector<Collider*> out = e.object().getAll<Collider>();
        for (Object* child : e.object().transform().children())
            for (auto* c : child->getAll<Collider>())
                out.push_back(c);
        return out;
    }

    // Members are destroyed in reverse order, so the world goes before the asset folder it was
    // opened on. The raw pointers below refer to objects the world owns.
    TempAssets assets;
    std::unique_ptr<World> world;
    GamePlay* session = nullptr;
    Player* player = nullptr;
    Rigidbody* playerBody = nullptr;
};

// ---- Stomps ---------------------------------------------------------------------------------------

TEST_F(EnemyStage, EveryStompGivesPointsAndOnlyTheLastKills) {
    struct Case {
        int killCount;
        int scoreValue;
    };
    // With killCount 3 and scoreValue 150 the score must read 150, 300 and 450. killed is true
    // after each stomp, but IsKilled() only after the third. The last case shows that a scoreValue
    // of 0 still lets stomps count.
    for (Case c : {Case{1, 100}, Case{3, 150}, Case{2, 0}}) {
        SCOPED_TRACE("killCount " + std::to_string(c.killCount) + ", scoreValue " +
                     std::to_string(c.scoreValue));
        // The session outlives the cases, so points from the previous one would spoil the running
        // total.
        session->score = 0;
        Enemy& enemy = addEnemy({0, 0});
        enemy.killCount = c.killCount;
        enemy.scoreValue = c.scoreValue;
        enemy.AgainWait = 1;
        world->frame(step);
        for (int n = 1; n <= c.killCount; ++n) {
            stomp(enemy);
            EXPECT_EQ(session->score, n * c.scoreValue);
            EXPECT_TRUE(enemy.killed);
            EXPECT_EQ(enemy.IsKilled(), n == c.killCount);
            if (n < c.killCount) {
                // Stunned: red, still, every collider off, for AgainWait seconds.
                EXPECT_EQ(enemy.object().get<SpriteRenderer>()->color, (Color{1, 0, 0, 1}));
                EXPECT_EQ(enemy.myRigidBody->bodyType(), BodyType::static_);
                for (auto* col : collidersOf(enemy))
                    EXPECT_FALSE(col->enabled());
                // With the frame run inside stomp, the checks fall about 0.92 and 1.12 seconds
                // after the hit, on either side of AgainWait = 1.
                runSeconds(0.9);
                EXPECT_TRUE(enemy.killed) << "stunned for AgainWait";
                runSeconds(0.2);
                EXPECT_FALSE(enemy.killed);
                EXPECT_EQ(enemy.object().get<SpriteRenderer>()->color, (Color{1, 1, 1, 1}));
                EXPECT_EQ(enemy.myRigidBody->bodyType(), BodyType::dynamic);
                EXPECT_TRUE(allOn(enemy)) << "the frozen top edge comes on with the rest";
            }
        }
        // Dead: its own colliders off, a stomp no longer counts.
        for (auto* col : enemy.object().getAll<Collider>())
            EXPECT_FALSE(col->enabled());
        world->remove(enemy.object());
        world->frame(step);
    }
}

// Follows one enemy through both of its stomps: the first turns it into a block instead of a red
// stunned enemy, the second kills it. In between, the colliders go from only the edge being on to
// all being on, which is what makes the second stomp possible.
TEST_F(EnemyStage, AFreezingEnemyBecomesABlockThatFacesThePlayer) {
    Enemy& enemy = addEnemy({0, 0});
    enemy.killCount = 2;
    enemy.nextFreez = true;
    enemy.freezPicture = picture("frozen");
    world->frame(step);
    EXPECT_FALSE(enemy.object().transform().find("Top")->get<EdgeCollider>()->enabled())
        << "off until frozen";

    stomp(enemy);
    EXPECT_TRUE(enemy.freez);
    EXPECT_FALSE(enemy.IsKilled());
    EXPECT_EQ(enemy.object().get<SpriteRenderer>()->sprite, enemy.freezPicture);
    EXPECT_FALSE(enemy.object().get<Animator>()->enabled());
    // The expected value is whether the collider is the edge: right after freezing, the body and
    // the stomp sensor must be off and the edge alone on.
    for (auto* c : collidersOf(enemy))
        EXPECT_EQ(c->enabled(), dynamic_cast<EdgeCollider*>(c) != nullptr) << c->object().name();

    runSeconds(1.1);
    EXPECT_FALSE(enemy.killed);
    EXPECT_TRUE(allOn(enemy));
    EXPECT_EQ(enemy.myRigidBody->bodyType(), BodyType::static_) << "a block stays where it froze";

    // The block looks at the player once he is more than a unit to either side.
    EXPECT_FALSE(enemy.IsFacingRight()) << "turned to the player parked 8 units to its left";
    // 0.9 and 1.1 sit on either side of the one-unit limit: the first must keep the old facing,
    // the second must turn the block. At height 5 the player is far above the sensor, so no stomp
    // gets mixed in.
    playerBody->setPosition({0.9f, 5});
    world->frame(step);
    EXPECT_FALSE(enemy.IsFacingRight());
    playerBody->setPosition({1.1f, 5});
    world->frame(step);
    EXPECT_TRUE(enemy.IsFacingRight());
    EXPECT_EQ(enemy.myRigidBody->velocity(), Vec2(0, 0));

    stomp(enemy);
    EXPECT_TRUE(enemy.IsKilled());
}

TEST_F(EnemyStage, NoPlayerOrADeadPlayerStopsMovementAndStomps) {
    Enemy& enemy = addEnemy({0, 0});
    enemy.moveSpeed = 2;
    world->frame(step);
    world->frame(step);
    EXPECT_FLOAT_EQ(enemy.myRigidBody->velocity().x, 2);

    // The enemy was just shown moving at 2. Clearing the velocity by hand means that any speed
    // seen later must have been set again while the player was dead. His feet are in the sensor
    // for 10 frames, yet the counter must stay at 0.
    enemy.myRigidBody->setVelocity({0, 0});
    player->isAlive = false;
    playerBody->setPosition({0, 1.2f});
    runSeconds(0.2);
    EXPECT_EQ(enemy.killCounter, 0);
    EXPECT_EQ(enemy.myRigidBody->velocity(), Vec2(0, 0));
}

// ---- Movement -------------------------------------------------------------------------------------

TEST_F(EnemyStage, RandomSpeedIsDrawnEveryStepBetweenOneAndTenExtra) {
    // The draw is added to moveSpeed, so a base of 2 gives 2 + 1 = 3 at the least and 2 + 10 = 12
    // at the most.
    Enemy& enemy = addEnemy({0, 0});
    enemy.moveSpeed = 2;
    enemy.dontRandomSpeed = false;
    world->frame(step);
    std::set<float> speeds;
    for (int i = 0; i < 30; ++i) {
        world->frame(step);
        const float vx = enemy.myRigidBody->velocity().x;
        EXPECT_GE(vx, 3);
        EXPECT_LE(vx, 12);
        speeds.insert(vx);
    }
    // The set drops repeats. Whole-number speeds from 3 to 12 would give at most 10 different
    // values, so more than 20 requires fractional draws, renewed from step to step.
    EXPECT_GT(speeds.size(), 20u);
}

TEST_F(EnemyStage, AnEnemyTurnsBackWhenItWalksOutOfAPatrolZone) {
    struct Case {
        const char* name;
        float moveSpeed;
        bool oneDirection;
        bool turnToward;
        bool turns;
    };
    // The zone reaches x = 2, so the enemy's 1-unit-wide body has left it once its centre passes
    // 2.5, after about 1.25 seconds at speed 2. Only the plain enemy may turn there; the other
    // walkers go on to about x = 4.
    for (Case c :
         {Case{"plain", 2, false, false, true}, Case{"OneDirection", 2, true, false, false},
          Case{"turn-toward mode", 2, false, true, false}, Case{"moveSpeed 0", 0, false, false, false}}) {
        SCOPED_TRACE(c.name);
        Object& zone = world->create("Zone");
        zone.setLayer("EnemyZone");
        auto& area = zone.add<BoxCollider>();
        area.setSize({4, 4});
        area.setTrigger(true);
        Enemy& enemy = addEnemy({0, 0});
        enemy.moveSpeed = c.moveSpeed;
        enemy.OneDirection = c.oneDirection;
        enemy.folowPlayerHorizonlal = c.turnToward;
        playerBody->setPosition({-8, 0}); // within 20 units: turn-toward mode leaves the facing alone
        runSeconds(2);
        const float x = enemy.transform().position().x;
        if (c.turns) {
            EXPECT_FALSE(enemy.IsFacingRight());
            // Pins a detail of the turn: it writes 0 to the scale's z as well as changing the
            // facing.
            EXPECT_EQ(enemy.transform().localScale().z, 0);
            EXPECT_LT(x, 2.6f) << "walks back into the zone";
        } else {
            EXPECT_TRUE(enemy.IsFacingRight());
            EXPECT_NEAR(x, c.moveSpeed * 2, 0.1f);
        }
        world->remove(enemy.object());
        world->remove(zone);
        park();
        world->frame(step);
    }
}

TEST_F(EnemyStage, LeavingThePlayersTriggerDoesNotTurnTheEnemy) {
    // The player carries a trigger at the height of the enemy's body, below its stomp sensor.
    auto& reach = player->object().add<BoxCollider>();
    reach.setTrigger(true);
    reach.setSize({1, 0.5f});
    reach.setOffset({0, 0});
    // The first box is the solid one from the fixture. Left on, it would stand in the enemy's way,
    // and the enemy could not pass through the trigger and leave it.
    player->object().getAll<BoxCollider>()[0]->setEnabled(false);
    Object& zone = world->create("Zone");
    zone.setLayer("EnemyZone");
    auto& area = zone.add<BoxCollider>();
    // Reaches x = 20, far beyond the roughly 4 units walked here, so leaving this zone can't be
    // what turns the enemy.
    area.setSize({40, 4});
    area.setTrigger(true);
    Enemy& enemy = addEnemy({0, 0});
    enemy.moveSpeed = 2;
    // The trigger now covers heights -0.45 to 0.05, within the enemy's body but below the sensor's
    // lower edge at 0.3. It ends at x = 2, so the enemy is past it once its centre is beyond 2.5.
    playerBody->setPosition({1.5f, -0.2f});
    runSeconds(2);
    ASSERT_GT(enemy.transform().position().x, 3) << "the enemy walked through the player's trigger";
    EXPECT_EQ(enemy.killCounter, 0);
    EXPECT_TRUE(enemy.IsFacingRight());
}

TEST_F(EnemyStage, ATurningTowardEnemyTurnsOnlyWhenThePlayerIsMoreThan20UnitsBehind) {
    struct Case {
        float playerDx;
        bool facingRight;
        bool turns;
    };
    // Distance alone is not enough: at 21 units an enemy facing left turns round, while one facing
    // right already has the player ahead and keeps going. 19 units behind is still too near.
    for (Case c : {Case{-19, true, false}, Case{-21, true, true}, Case{19, false, false},
                   Case{21, false, true}, Case{21, true, false}}) {
        SCOPED_TRACE("player at " + std::to_string(c.playerDx) +
                     (c.facingRight ? ", facing right" : ", facing left"));
        Enemy& enemy = addEnemy({0, 0});
        enemy.moveSpeed = 2;
        enemy.folowPlayerHorizonlal = true;
        // The facing is held in the sign of the scale's x, so a test can choose it before the
        // first frame.
        enemy.object().transform().setLocalScale({c.facingRight ? 1.f : -1.f, 1, 1});
        playerBody->setPosition({c.playerDx, 0});
        world->frame(step);
        world->frame(step);
        // Reads as "the facing is flipped exactly when a turn is expected": starting right with a
        // turn gives true != true, so the enemy must face left.
        EXPECT_EQ(enemy.IsFacingRight(), c.facingRight != c.turns);
        EXPECT_FLOAT_EQ(enemy.myRigidBody->velocity().x, enemy.IsFacingRight() ? 2 : -2);
        world->remove(enemy.object());
        world->frame(step);
    }
}

TEST_F(EnemyStage, VerticalDirectionFollowsFacingOrThePlayersHeight) {
    struct Case {
        const char* name;
        bool turnToward;
        bool facingRight;
        float playerDy;
        int direction;
    };
    // The patrol cases put the player on the opposite side of the expected direction, to show that
    // his height is ignored there. In turn-toward mode a difference of 16 units decides the
    // direction, while 14 is too small and leaves the enemy's starting direction of 1.
    for (Case c : {Case{"patrol facing right goes down", false, true, 20, -1},
                   Case{"patrol facing left goes up", false, false, -20, 1},
                   Case{"turn-toward, player 16 above", true, true, 16, 1},
                   Case{"turn-toward, player 16 below", true, false, -16, -1},
                   Case{"turn-toward, player 14 below keeps the direction", true, true, -14, 1}}) {
        SCOPED_TRACE(c.name);
        Enemy& enemy = addEnemy({0, 0});
        enemy.moveSpeed = 2;
        enemy.moveSpeedVertical = 3;
        enemy.folowPlayerHorizonlal = c.turnToward;
        enemy.object().transform().setLocalScale({c.facingRight ? 1.f : -1.f, 1, 1});
        playerBody->setPosition({0, c.playerDy});
        world->frame(step);
        world->frame(step);
        EXPECT_EQ(enemy.verticalDiriction, c.direction);
        EXPECT_FLOAT_EQ(enemy.myRigidBody->velocity().y, 3.f * static_cast<float>(c.direction));
        world->remove(enemy.object());
        world->frame(step);
    }
}

// While chasing, the enemy climbs or dives at moveSpeed, so 4 or -4. When the player is within a
// unit of its height, or his body is static, it falls back to moveSpeedVertical times its
// direction: 0.5 * -1 = -0.5.
TEST_F(EnemyStage, TheVerticalChaseClimbsAndDivesTowardAMovingPlayer) {
    struct Case {
        const char* name;
        float playerDy;
        BodyType playerBodyType;
        float vy;
    };
    // moveSpeed 4; moveSpeedVertical 0.5, downward while facing right.
    for (Case c : {Case{"above", 5, BodyType::dynamic, 4}, Case{"below", -5, BodyType::dynamic, -4},
                   Case{"within a unit", 0.9f, BodyType::dynamic, -0.5f},
                   Case{"held still by a cutscene", 5, BodyType::static_, -0.5f}}) {
        SCOPED_TRACE(c.name);
        Enemy& enemy = addEnemy({0, 0});
        enemy.moveSpeed = 4;
        enemy.moveSpeedVertical = 0.5f;
        enemy.folowPlayerVertical = true;
        // Starts with the wrong body type and with gravity on purpose, so the checks below prove
        // that the chase itself makes the body dynamic and weightless.
        enemy.object().get<Rigidbody>()->setBodyType(BodyType::kinematic);
        enemy.object().get<Rigidbody>()->setGravityScale(1);
        playerBody->setBodyType(c.playerBodyType);
        playerBody->setPosition({-3, c.playerDy});
        world->frame(step);
        world->frame(step);
        EXPECT_EQ(enemy.myRigidBody->bodyType(), BodyType::dynamic);
        EXPECT_EQ(enemy.bodyType, BodyType::dynamic);
        EXPECT_EQ(enemy.myRigidBody->gravityScale(), 0);
        EXPECT_FLOAT_EQ(enemy.myRigidBody->velocity().x, 4);
        EXPECT_FLOAT_EQ(enemy.myRigidBody->velocity().y, c.vy);
        world->remove(enemy.object());
        // The player's body is shared by the cases, so the static type from the cutscene case must
        // not stay on it.
        playerBody->setBodyType(BodyType::dynamic);
        world->frame(step);
    }
}

TEST_F(EnemyStage, AStaticEnemyStandsStillButCanBeStomped) {
    Enemy& enemy = addEnemy({0, 0});
    enemy.moveSpeed = 2;
    enemy.object().get<Rigidbody>()->setBodyType(BodyType::static_);
    // At moveSpeed 2 a moving enemy would cover a full unit in this time, so the exact 0 below
    // leaves no room for drift.
    runSeconds(0.5);
    EXPECT_EQ(enemy.transform().position().x, 0);
    stomp(enemy);
    EXPECT_TRUE(enemy.IsKilled());
}

// ---- Death and corpses ----------------------------------------------------------------------------

TEST_F(EnemyStage, ACorpsePictureShowsAfterKillWaitAndGoesForceDestroyTimeLater) {
    // Two waits run one after the other: killWait (4) from the stomp to the picture, then
    // ForceDestroyTime (3) to the removal. Counting the frame in stomp, the checks fall at about
    // 3.82 and 4.12 seconds, then 6.92 and 7.32, around the deadlines at 4 and 7.
    Enemy& enemy = addEnemy({0, 0});
    enemy.KillPicture = picture("corpse");
    enemy.ForceDestroyTime = 3;
    enemy.killWait = 4;
    Object& reward = world->create("Reward");
    reward.setActive(false);
    enemy.gameObjectToInstantiate = &reward;
    Ref<Object> water = &world->create("Water");
    enemy.WaterKill = water;
    // A Ref tests false once its object has been removed. The last check needs that, because the
    // enemy reference can't be used after the corpse is gone.
    Ref<Object> corpse = &enemy.object();
    world->frame(step);

    stomp(enemy);
    runSeconds(3.8);
    EXPECT_NE(enemy.object().get<SpriteRenderer>()->sprite, enemy.KillPicture);
    EXPECT_FALSE(reward.activeSelf());
    runSeconds(0.3);
    EXPECT_EQ(enemy.object().get<SpriteRenderer>()->sprite, enemy.KillPicture);
    EXPECT_FALSE(enemy.object().get<Animator>()->enabled());
    EXPECT_FALSE(enemy.object().transform().find("Head")->activeSelf());
    EXPECT_TRUE(enemy.object().activeSelf());
    EXPECT_TRUE(reward.activeSelf());
    EXPECT_FALSE(water);

    runSeconds(2.8);
    EXPECT_TRUE(corpse) << "the corpse stays ForceDestroyTime seconds";
    runSeconds(0.4);
    EXPECT_FALSE(corpse);
}

TEST_F(EnemyStage, WithoutAPictureTheEnemyVanishesOrFallsAfterKillWait) {
    // Both passes wait out the same killWait of 2 seconds. The plain enemy is then removed, while
    // the KillDynamic one stays, gets a dynamic body and has its Fall child switched on.
    for (bool dynamicCorpse : {false, true}) {
        SCOPED_TRACE(dynamicCorpse ? "KillDynamic" : "removed");
        Enemy& enemy = addEnemy({0, 0});
        enemy.killWait = 2;
        enemy.KillDynamic = dynamicCorpse;
        Object& fall = world->create("Fall", &enemy.object());
        fall.add<EnemyDynamicCollider>();
        fall.add<BoxCollider>();
        Ref<Object> body = &enemy.object();
        world->frame(step);
        EXPECT_FALSE(fall.activeSelf()) << "switched off on the first frame";

        stomp(enemy);
        runSeconds(1.9);
        // Stops the test if the enemy went too early, since the next line reads through a
        // reference that would then be dangling.
        ASSERT_TRUE(body);
        EXPECT_EQ(enemy.myRigidBody->bodyType(), BodyType::static_);
        runSeconds(0.2);
        if (dynamicCorpse) {
            ASSERT_TRUE(body);
            EXPECT_EQ(enemy.myRigidBody->bodyType(), BodyType::dynamic);
            EXPECT_TRUE(fall.activeSelf());
            world->remove(*body);
            world->frame(step);
        } else {
            EXPECT_FALSE(body);
        }
    }
}

TEST_F(EnemyStage, ADoExitEnemyEndsTheStageKillWaitAfterItsDeath) {
    struct Case {
        const char* name;
        bool picture;
        bool exitOpen;
    };
    for (Case c :
         {Case{"vanishing", false, true}, Case{"corpse", true, true}, Case{"closed exit", false, false}}) {
        SCOPED_TRACE(c.name);
        Object& exitObject = world->create("Exit");
        // Far from both the enemy and the parked player, so nobody touches the exit and only the
        // enemy's death can set it off.
        exitObject.transform().setPosition({50, 50});
        exitObject.add<BoxCollider>().setTrigger(true);
        auto& exit = exitObject.add<LevelExit>();
        exit.CanExit = c.exitOpen;
        int exits = 0;
        // The handler captures a counter local to this pass. The exit is removed before the pass
        // ends, so the handler doesn't outlive the counter.
        exit.HasExit.subscribe([&] { ++exits; });
        Enemy& enemy = addEnemy({0, 0});
        enemy.DoExit = true;
        enemy.killWait = 2;
        if (c.picture)
            enemy.KillPicture = picture("corpse");
        Ref<Object> body = &enemy.object();
        world->frame(step);

        stomp(enemy);
        if (c.picture) {
            // With DoExit the picture appears right at the stomp and killWait delays the exit
            // instead; without it, the picture itself waits for killWait.
            EXPECT_EQ(enemy.object().get<SpriteRenderer>()->sprite, enemy.KillPicture) << "shown at once";
        }
        runSeconds(1.9);
        EXPECT_EQ(exits, 0);
        ASSERT_TRUE(body);
        runSeconds(0.2);
        // A closed exit ignores the request, yet the enemy without a picture must still disappear
        // on time.
        EXPECT_EQ(exits, c.exitOpen ? 1 : 0);
        EXPECT_EQ(exit.done, c.exitOpen);
        EXPECT_EQ(static_cast<bool>(body), c.picture)
            << "a corpse stays, a plain enemy goes with the request";
        if (body)
            world->remove(*body);
        world->remove(exitObject);
        player->object().setActive(true); // the exit hid him
        world->frame(step);
    }
}

// ---- The kick jump's enemy-around test ------------------------------------------------------------

TEST_F(EnemyStage, LivingEnemiesLessThan15UnitsAwayOnBothAxesAreAround) {
    struct Case {
        Vec2 offset;
        int stomps; // killCount is 2: one stomp stuns, two kill
        bool around;
    };
    // The limit applies to each axis separately: (14.9, 14.9) is about 21 units away in a straight
    // line and still counts, while exactly 15 on one axis does not. A stunned enemy counts as
    // living; after the second stomp it no longer does.
    for (Case c : {Case{{14.9f, 14.9f}, 0, true}, Case{{-14.9f, -14.9f}, 0, true}, Case{{15, 0}, 0, false},
                   Case{{0, -15}, 0, false}, Case{{14.9f, 14.9f}, 1, true}, Case{{14.9f, 14.9f}, 2, false}}) {
        SCOPED_TRACE("enemy at " + std::to_string(c.offset.x) + ", " + std::to_string(c.offset.y) +
                     " after " + std::to_string(c.stomps) + " stomps");
        Enemy& enemy = addEnemy({100, 100});
        enemy.killCount = 2;
        world->frame(step);
        for (int i = 0; i < c.stomps; ++i) {
            // A stunned enemy has its colliders off, so a second stomp made straight away would
            // not be counted.
            if (i > 0)
                runSeconds(1.1); // the stun ends
            stomp(enemy);
        }
        // The offset is subtracted because it runs from the player to the enemy: for 14.9 he
        // stands at 85.1 and the enemy at 100.
        playerBody->setPosition({100 - c.offset.x, 100 - c.offset.y});
        world->frame(step);
        EXPECT_EQ(player->isEnemyAround(), c.around);
        world->remove(enemy.object());
        park();
        world->frame(step);
    }
}

} // namespace
