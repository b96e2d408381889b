/*
 * Runs the flying enemy plane, the escape plane and the landing strip in small worlds built in
 * code, then reads back velocities, scales, animator states and surviving objects. PlaneStage owns
 * the temporary assets and the world and builds planes, trigger zones and in-memory templates;
 * LandingStage adds the strip and the objects that a landing switches or removes. Each test places
 * objects, steps fixed 0.02 s frames so that physics and timed routines advance, and checks the
 * outcome. A moved body needs frames after the move before its contacts show.
 */
#include "Scripts/EnemyPlane.hpp"
#include "Scripts/EnemyPlaneEscape.hpp"
#include "Scripts/PlaneCome.hpp"
#include "Scripts/PlaneLanding.hpp"
#include "Scripts/Player.hpp"
#include "Scripts/Soldier.hpp"
#include "engine/anim/Animation.hpp"
#include "engine/anim/AnimationSet.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Assets.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "support/TestWorld.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace engine;
using testing_support::TempAssets;

namespace {

constexpr double step = 0.02;

// Every trigger leads from any state to a state of its own, so currentState() tells a test which
// trigger was fired last; "flying" means that none was.
const char* stageAnimations = R"({
    "parameters": {"Idle": "trigger", "Start": "trigger", "OnPlane": "trigger"},
    "default": "flying",
    "states": {"flying": {"length": 1}, "idle": {"length": 1}, "landing": {"length": 1}, "onPlane": {"length": 1}},
    "transitions": [
        {"from": "any", "to": "idle", "when": {"Idle": true}},
        {"from": "any", "to": "landing", "when": {"Start": true}},
        {"from": "any", "to": "onPlane", "when": {"OnPlane": true}}
    ]})";

class PlaneStage : public ::testing::Test {
protected:
    PlaneStage() {
        // The animation file has to be on disk before animations() asks the world's assets for it.
        assets.write("Animations/Stage.json", stageAnimations);
        world = std::make_unique<World>(assets.root());
        world->addSystem<Physics>(*world);
        world->addSystem<Animation>(*world);
    }

    std::shared_ptr<const AnimationSet> animations() {
        std::string error;
        return AnimationSet::loadAsset(world->assets(), "Animations/Stage", error);
    }
    // A plane as the stage has it: a body without gravity and a small trigger box.
    EnemyPlane& plane(Vec2 at, float scaleX = 1) {
        Object& o = world->create("EnemyPlane");
        o.transform().setPosition(at);
        // Only the sign of scaleX is meant to choose the heading; the magnitude is free, which the
        // 2.5 case below relies on.
        o.transform().setLocalScale({scaleX, 1, 1});
        auto& body = o.add<Rigidbody>();
        body.setGravityScale(0);
        body.setFreezeRotation(true);
        auto& box = o.add<BoxCollider>();
        box.setSize({0.2f, 0.2f});
        box.setTrigger(true);
        o.add<Animator>().setAnimationSet(animations());
        // The script goes on last, when the body that myRigidBody refers to is already there.
        return o.add<EnemyPlane>();
    }
    // The zone covers center plus and minus half of size, so center 3.5 with width 1 spans x 3 to
    // 4. Being a trigger, it reports overlaps without stopping what flies through.
    BoxCollider& zone(const char* name, Vec2 center, Vec2 size) {
        Object& z = world->create(name);
        z.transform().setPosition(center);
        auto& box = z.add<BoxCollider>();
        box.setSize(size);
        box.setTrigger(true);
        return box;
    }
    // Builds the template in memory instead of loading a file. Its position is part of the data,
    // and the landing test expects the soldier to appear exactly there.
    static std::shared_ptr<const Template> soldierTemplate(const char* name, Vec2 at) {
        auto t = std::make_shared<Template>();
        t->path = name;
        t->data = {{"name", name}, {"position", {at.x, at.y}}, {"components", nlohmann::json::array()}};
        return t;
    }
    void frames(int n) { testing_support::runFrames(*world, n, step); }
    // Rounds to the nearest whole frame, since a floating-point quotient such as 12.5 / 0.02 may
    // fall just short of 625 and a plain cast would then lose a frame.
    void seconds(double s) { frames(static_cast<int>(std::lround(s / step))); }

    // Declared before the world and therefore destroyed after it, so the assets outlast everything
    // that was loaded from them.
    TempAssets assets;
    std::unique_ptr<World> world;
};

TEST_F(PlaneStage, APlaneDescendsFlyingRightAndClimbsFlyingLeft) {
    struct Case {
        float scaleX;
        Vec2 velocity;
    };
    for (const Case& c : {Case{1, {12, -2}}, Case{-1, {-12, 2}}, Case{2.5f, {12, -2}}}) {
        EnemyPlane& p = plane({0, 0}, c.scaleX);
        frames(2);
        EXPECT_EQ(p.myRigidBody->velocity(), c.velocity) << c.scaleX;
        EXPECT_EQ(p.lastPos, (Vec2{0, 0}));
        // Each case gets a plane of its own at the origin; the old one is removed and given a
        // frame to go before the next is created.
        world->remove(p.object());
        frames(1);
    }
}

TEST_F(PlaneStage, LeavingTwoTurningZonesWithinOneUnitTurnsThePlaneOnce) {
    // Flying right at 0.24 units a step, the plane comes out of A (x 3 to 4) and turns; flying back
    // it comes out of B (x 4.3 to 6) less than a unit later, which must not turn it again.
    zone("TurnA", {3.5f, 0}, {1, 10});
    // At 0.24 a step the plane is at x 4.32 when its 0.2 wide box has cleared A, and by then the
    // box already overlaps B. One step back, at 4.08, it has left B only 0.24 from the turning
    // point, well inside the one unit.
    zone("TurnB", {5.15f, 0}, {1.7f, 10});
    EnemyPlane& p = plane({0, 0});
    int turns = 0;
    float lastScale = 1;
    bool back = false;
    // Stops once the plane has been past A and is back below x 3.2, still inside A, so the next
    // real turn has not happened yet. The 60 frames are a cap for a plane that never returns.
    for (int i = 0; i < 60 && !(back && p.transform().position().x < 3.2f); ++i) {
        frames(1);
        const float s = p.transform().localScale().x;
        turns += s != lastScale;
        lastScale = s;
        back = back || p.transform().position().x > 4.1f;
    }
    ASSERT_TRUE(back) << "the plane never came out of the first zone";
    EXPECT_EQ(turns, 1);
    EXPECT_FLOAT_EQ(p.transform().localScale().x, -1);
    // The turn writes a z scale of 0, although plane() started with 1.
    EXPECT_FLOAT_EQ(p.transform().localScale().z, 0);
    EXPECT_LT(p.myRigidBody->velocity().x, 0);
    // lastPos holds the place of the last turn, just right of A, and is what the distance to the
    // next exit is measured from.
    EXPECT_GT(p.lastPos.x, 4);

    // Farther on, leaving A on its left side is a real turn.
    frames(3);
    // Three more steps of 0.24 take the plane from just under 3.2 to below 2.9, where its box is
    // clear of A. That is more than a unit from lastPos, so the turn counts.
    EXPECT_FLOAT_EQ(p.transform().localScale().x, 1);
}

TEST_F(PlaneStage, AnythingCollidingWithTheEscapePlaneSendsThePlayerOnBoard) {
    Object& boy = world->create("Player");
    // The boy stands far from the plane, so his change of state can only come from the crate's
    // contact.
    boy.transform().setPosition({-20, 0});
    boy.add<Animator>().setAnimationSet(animations());
    boy.add<Player>().setEnabled(false);

    Object& escape = world->create("EnemyPlaneEscape");
    auto& body = escape.add<Rigidbody>();
    body.setBodyType(BodyType::kinematic);
    escape.add<BoxCollider>().setSize({2, 1});
    escape.add<EnemyPlaneEscape>();

    Object& crate = world->create("Crate");
    crate.transform().setPosition({0, 1.2f});
    // The crate has gravity and drops onto the plane's box, whose top is at y 0.5. It carries no
    // script, which shows that the plane does not ask what hit it.
    crate.add<Rigidbody>();
    crate.add<BoxCollider>();
    seconds(0.5);
    EXPECT_EQ(body.velocity(), (Vec2{5, 1}));
    EXPECT_EQ(boy.get<Animator>()->currentState(), "onPlane");
}

// The landing strip of stage 1_2: a trigger box, a capsule, its animator off and the landed plane's
// picture (off) on a child; a flying plane and the arrival zone elsewhere in the stage.
class LandingStage : public PlaneStage {
protected:
    LandingStage() {
        Object& s = world->create("PlaneLanding");
        s.transform().setPosition({0, 0});
        stripBox = &s.add<BoxCollider>();
        stripBox->setSize({6, 2});
        stripBox->setTrigger(true);
        capsule = &s.add<CapsuleCollider>();
        capsule->setTrigger(true);
        stripAnimator = &s.add<Animator>();
        stripAnimator->setAnimationSet(animations());
        stripAnimator->setEnabled(false);
        Object& picture = world->create("Landed", &s);
        landedPicture = &picture.add<SpriteRenderer>();
        landedPicture->setEnabled(false);
        strip = &s.add<PlaneLanding>();
        strip->Soldier1 = soldierTemplate("Soldier1", {8, 1});
        strip->Soldier2 = soldierTemplate("Soldier2", {9, 1});

        flying = &plane({30, 10}).object();
        Object& announcer = world->create("PlaneCome");
        announcer.transform().setPosition({40, 0});
        announcer.add<PlaneCome>();
        come = &announcer;
    }

    // Something with a body and an animator that sits in the strip and leaves it at x.
    Object& leaveStripAt(float x) {
        // Created at the origin, inside the strip's box. The two frames that follow let the
        // overlap begin, without which there would be nothing to leave.
        Object& o = world->create("Lander");
        auto& body = o.add<Rigidbody>();
        body.setGravityScale(0);
        o.add<BoxCollider>().setSize({0.5f, 0.5f});
        o.add<Animator>().setAnimationSet(animations());
        frames(2);
        // The strip reaches up only to y 1, so at y 5 the object is outside it for whatever x is
        // given. That lets x = 0 or -3 count as leaving, and with gravity off it stays there.
        body.setPosition({x, 5});
        frames(2);
        return o;
    }
    int soldiers() const {
        int n = 0;
        // Counts by name prefix, which matches clones such as "Soldier1(Clone)", and passes over
        // objects already on their way out.
        for (auto& o : world->objects())
            n += o->name().rfind("Soldier", 0) == 0 && o->live() && !o->removalPending();
        return n;
    }

    PlaneLanding* strip = nullptr;
    BoxCollider* stripBox = nullptr;
    CapsuleCollider* capsule = nullptr;
    Animator* stripAnimator = nullptr;
    SpriteRenderer* landedPicture = nullptr;
    // A Ref tests false once its object is gone, which is how the tests see that a landing removed
    // the plane and the announcer.
    Ref<Object> flying;
    Ref<Object> come;
};

TEST_F(LandingStage, OnlyAnObjectLeavingAtMostFourUnitsLeftOfTheStripLands) {
    leaveStripAt(-5); // x < strip x - 4
    EXPECT_FALSE(strip->done);
    leaveStripAt(-4); // not greater than strip x - 4 either
    EXPECT_FALSE(strip->done);
    EXPECT_TRUE(stripBox->isTrigger());
    EXPECT_TRUE(flying);
}

TEST_F(LandingStage, TheLandingHappensOnceAndLetsTwoSoldiersOutThirteenSecondsLater) {
    Object& lander = leaveStripAt(-3);
    ASSERT_TRUE(strip->done);
    EXPECT_FALSE(stripBox->isTrigger());
    EXPECT_FALSE(flying);
    EXPECT_FALSE(come);
    EXPECT_EQ(lander.get<Animator>()->currentState(), "idle");
    EXPECT_TRUE(stripAnimator->enabled());
    EXPECT_TRUE(landedPicture->enabled());
    EXPECT_EQ(stripAnimator->currentState(), "landing");

    // A second object leaving the strip changes nothing.
    Object& second = leaveStripAt(3);
    EXPECT_EQ(second.get<Animator>()->currentState(), "flying");

    // The second lander has used about 0.1 s since the landing, so this stops near 12.6 s, and the
    // 0.6 s below passes the 13 s mark.
    seconds(12.5);
    EXPECT_EQ(soldiers(), 0);
    EXPECT_TRUE(capsule->enabled());
    seconds(0.6);
    EXPECT_EQ(soldiers(), 2);
    EXPECT_FALSE(stripAnimator->enabled());
    EXPECT_FALSE(landedPicture->enabled());
    EXPECT_FALSE(capsule->enabled());
    ASSERT_NE(world->findByName("Soldier1(Clone)"), nullptr);
    EXPECT_EQ(world->findByName("Soldier1(Clone)")->transform().position(), (Vec3{8, 1, 0}));
    EXPECT_EQ(world->findByName("Soldier2(Clone)")->transform().position(), (Vec3{9, 1, 0}));
    // Well past a second 13 s span, so a repeated release would show up as more than two soldiers.
    seconds(20);
    EXPECT_EQ(soldiers(), 2);
}

TEST_F(LandingStage, ALandingWithThePlaneAndTheAnnouncerGoneStillLands) {
    // Both are taken away before the landing, which then has to do without the objects it would
    // otherwise remove.
    world->remove(*flying);
    world->remove(*come);
    frames(1);
    leaveStripAt(0);
    EXPECT_TRUE(strip->done);
    seconds(13.1);
    EXPECT_EQ(soldiers(), 2);
}

} // namespace
