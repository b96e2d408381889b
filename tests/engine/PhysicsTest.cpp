/*
 * Runs the Box2D-backed physics inside a real World and checks contacts, layer filtering, body
 * types, spatial queries, polygon splitting and terrain boxes. PhysicsWorld writes a layer table,
 * builds the world on it and offers short calls to place boxes and bodies. ContactLog scripts
 * write the contact hooks they get into the fixture's log. Most contact tests follow one path:
 * place objects, listen, step, then compare take() with the exact lines expected, where an empty
 * log means that a contact went on undisturbed. A step is a 0.02 s frame, so positions can be
 * worked out from speed and step count.
 */
#include "engine/physics/Physics.hpp"

#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/ConvexPieces.hpp"
#include "engine/physics/EdgeCollider.hpp"
#include "engine/physics/PolygonCollider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/TerrainColliders.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "support/TestWorld.hpp"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace engine;
using testing_support::runFrames;
using testing_support::TempAssets;

namespace {

// Writes every contact hook it gets as "name:kind:other", kind one of +T -T +C -C.
class ContactLog : public Script {
public:
    // The null default lets the script exist without a log; note() then does nothing.
    explicit ContactLog(std::vector<std::string>* log_ = nullptr) : log(log_) {}
    // Not owned. It has to stay valid for as long as the script can still get hooks, including
    // while the world is torn down.
    std::vector<std::string>* log;

protected:
    // The first name is the object this script sits on, the last the object holding the other
    // collider. They can belong to different levels: a script on a body hears contacts of a
    // child's collider, while the other side names the child.
    void note(const char* kind, const Collider& other) {
        if (log)
            log->push_back(object().name() + ":" + kind + ":" + other.object().name());
    }
    void onTriggerEnter(Collider& other) override { note("+T", other); }
    void onTriggerExit(Collider& other) override { note("-T", other); }
    // In a Collision, collider is the other party and otherCollider the one on this side.
    void onCollisionEnter(const Collision& c) override { note("+C", *c.collider); }
    void onCollisionExit(const Collision& c) override { note("-C", *c.collider); }
};

// A world with a content folder whose layer table and collision matrix the tests use.
struct PhysicsWorld {
    TempAssets assets;
    std::vector<std::string> log; // outlives the world: removing its objects at the end sends exits
    std::unique_ptr<World> world;
    // Points at the system held by the world, so it is valid only while the world is.
    Physics* physics = nullptr;

    // The file has to be written before the World and Physics are made on that folder. Two pairs
    // ignore each other: Player with Ghost, and Enemy with Enemy. The other combinations collide.
    PhysicsWorld() {
        assets.write("Physics.json", R"({"layers": ["Default", "Ground", "Player", "Enemy", "Water", "Ghost"],
                                          "ignore": [["Player", "Ghost"], ["Enemy", "Enemy"]]})");
        world = std::make_unique<World>(assets.root());
        physics = &world->addSystem<Physics>(*world);
    }
    // Gives one bit per named layer, the form that touchesLayers and the query filters take.
    std::uint32_t mask(std::initializer_list<std::string_view> names) const {
        return world->layers().mask(names);
    }

    // A still box (no Rigidbody) centred at `at`.
    BoxCollider& box(const std::string& name, Vec2 at, Vec2 size, const char* layer = "Default",
                     bool trigger = false) {
        Object& o = world->create(name);
        o.setLayer(std::string_view(layer));
        o.transform().setPosition(at);
        auto& c = o.add<BoxCollider>();
        c.setSize(size);
        c.setTrigger(trigger);
        return c;
    }
    // A dynamic body with a unit box collider.
    Rigidbody& body(const std::string& name, Vec2 at, const char* layer = "Default", float gravityScale = 1) {
        Object& o = world->create(name);
        o.setLayer(std::string_view(layer));
        o.transform().setPosition(at);
        // The body comes before its collider, so the collider finds it on the same object when it
        // is added.
        auto& rb = o.add<Rigidbody>();
        rb.setGravityScale(gravityScale);
        o.add<BoxCollider>();
        return rb;
    }
    // Hands the script the fixture's own log, so all listeners of a test write into one list and
    // the order between objects can be checked.
    ContactLog& listen(Object& o) { return o.add<ContactLog>(&log); }
    std::vector<std::string> take() { return std::exchange(log, {}); }
    void step(int frames = 1) { runFrames(*world, frames, 0.02); }
};

using Log = std::vector<std::string>;

} // namespace

TEST(Physics, TouchesLayersFollowsSolidAndTriggerContactsAndTheMatrix) {
    PhysicsWorld p;
    // The floor's top is at y = 0 and the hero's box rests at y = 0.5. Pond and Spirit fill the
    // same area, so only their layers decide which of them counts.
    p.box("Floor", {0, -0.5f}, {20, 1}, "Ground");
    p.box("Pond", {0, 0.5f}, {2, 1}, "Water", true);
    p.box("Spirit", {0, 0.5f}, {2, 1}, "Ghost", true);
    Rigidbody& hero = p.body("Hero", {0, 2}, "Player");
    Collider& heroBox = *hero.object().get<Collider>();
    // Touching is known from contacts, and without a step there are none yet.
    EXPECT_FALSE(hero.touchesLayers(p.mask({"Ground", "Water"})));

    // The fall of 1.5 m takes about 0.55 s, so 60 steps, or 1.2 s, leave time to come to rest.
    p.step(60);
    EXPECT_TRUE(hero.touchesLayers(p.mask({"Ground"})));
    EXPECT_TRUE(heroBox.touchesLayers(p.mask({"Water"}))) << "trigger contacts count";
    EXPECT_FALSE(hero.touchesLayers(p.mask({"Ghost"}))) << "the matrix keeps Player and Ghost apart";
    EXPECT_FALSE(hero.touchesLayers(p.mask({"Enemy"})));
    // Compares the whole mask, so an extra layer such as Ghost would fail here too.
    EXPECT_EQ(heroBox.touchingLayers(), p.mask({"Ground", "Water"}));

    // The ground's collider reports the player's layer, not its own.
    Collider& floor = *p.world->findByName("Floor")->get<Collider>();
    EXPECT_TRUE(floor.touchesLayers(p.mask({"Player"})));
    EXPECT_FALSE(floor.touchesLayers(p.mask({"Ground"})));

    hero.setPosition({10, 5});
    p.step(2);
    EXPECT_FALSE(hero.touchesLayers(p.mask({"Ground", "Water"}))) << "contacts end after a teleport away";
}

// Runs every way of ending a contact against every kind of contact, each pair in a fresh world.
// The sides that hear the exit depend on which scripts are still active when it is sent.
TEST(Physics, ContactEndsSendTheirExitOnceToEverySideStillThere) {
    // Hero's box sits on its child Feet: contacts reach the child and the body's object. The block's
    // collider is the older one, so its side hears first.
    struct Scene {
        PhysicsWorld& p;
        Object& hero;
        Object& feet;
        Object& block;
        BodyType type;
        // Looked up on each call, so the cases can be written against the objects alone.
        Rigidbody& body() const { return *hero.get<Rigidbody>(); }
    };
    struct Case {
        const char* name;
        // Does what ends the contact. The steps that follow deliver the exits.
        std::function<void(const Scene&)> end;
        Log exits; // as a trigger block hears them; a solid one hears the same as collisions
        // Left null where the object is gone for good; the loop then skips the return.
        std::function<void(const Scene&)> restore;
    };
    // One contact gives three lines: the block's side, the child holding the collider, and the
    // object with the body.
    const Log all = {"Block:-T:Feet", "Feet:-T:Block", "Hero:-T:Block"};
    // A deactivated object hears nothing, so its own line is missing: without the block, Feet and
    // Hero remain, and without the hero its child Feet falls silent too. Removal is different, as
    // the objects leaving still get their exit.
    const std::vector<Case> cases = {
        {"collider switched off", [](const Scene& s) { s.feet.get<Collider>()->setEnabled(false); }, all,
         [](const Scene& s) { s.feet.get<Collider>()->setEnabled(true); }},
        {"other object deactivated",
         [](const Scene& s) { s.block.setActive(false); },
         {"Feet:-T:Block", "Hero:-T:Block"},
         [](const Scene& s) { s.block.setActive(true); }},
        {"body's object deactivated",
         [](const Scene& s) { s.hero.setActive(false); },
         {"Block:-T:Feet"},
         [](const Scene& s) { s.hero.setActive(true); }},
        {"body not simulated", [](const Scene& s) { s.body().setSimulated(false); }, all,
         [](const Scene& s) { s.body().setSimulated(true); }},
        {"body made static", [](const Scene& s) { s.body().setBodyType(BodyType::static_); }, all,
         [](const Scene& s) { s.body().setBodyType(s.type); }},
        {"other object removed", [](const Scene& s) { s.p.world->remove(s.block); }, all, nullptr},
        {"other object deactivated, then removed in the same frame",
         [](const Scene& s) {
             // The block is already silent when it is removed, yet the other two must still hear
             // one exit each, not none and not two.
             s.block.setActive(false);
             s.p.world->remove(s.block);
             s.p.world->frame(0.001); // too short for a physics step: the removal comes first
         },
         {"Feet:-T:Block", "Hero:-T:Block"},
         nullptr},
        {"body's object removed", [](const Scene& s) { s.p.world->remove(s.hero); }, all, nullptr},
    };
    // Box2D makes a kinematic hero's trigger contacts with the still block only when the engine
    // finds them itself; they end the same ways.
    const struct {
        const char* name;
        bool triggerBlock, triggerFeet;
        // The hero's type at the start, which restoring from static also has to go back to.
        BodyType type;
    } variants[] = {
        {"trigger block", true, false, BodyType::dynamic},
        {"solid block", false, false, BodyType::dynamic},
        {"kinematic hero, trigger block", true, false, BodyType::kinematic},
        {"kinematic hero with trigger feet, solid block", false, true, BodyType::kinematic},
    };
    for (const auto& v : variants)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + v.name);
            // One trigger on either side is enough to make the whole contact a trigger contact.
            const bool trigger = v.triggerBlock || v.triggerFeet;
            PhysicsWorld p;
            // A trigger contact holds a floating hero in the block; a solid block carries a falling hero.
            Object& block = p.box("Block", {0, 0}, {4, 1}, "Ground", v.triggerBlock).object();
            Object& hero = p.world->create("Hero");
            // The block spans y -0.5 to 0.5 and the feet reach 0.5 below the hero. At y = 0 they
            // lie inside the block; at y = 1 they stand exactly on its top, where gravity keeps
            // them pressed.
            hero.transform().setPosition({0, trigger ? 0.0f : 1.0f});
            auto& body = hero.add<Rigidbody>();
            body.setGravityScale(trigger ? 0.0f : 1.0f);
            body.setBodyType(v.type);
            Object& feet = p.world->create("Feet", &hero);
            feet.transform().setLocalPosition({0, -0.25f, 0});
            auto& feetBox = feet.add<BoxCollider>();
            feetBox.setSize({1, 0.5f});
            feetBox.setTrigger(v.triggerFeet);
            for (Object* o : {&block, &hero, &feet})
                p.listen(*o);
            const Scene scene{p, hero, feet, block, v.type};
            // Rewrites the two characters after the first colon, so "Block:-T:Feet" becomes
            // "Block:+C:Feet" for an enter at a solid block. It works on a copy and leaves the
            // shared lists as they are.
            auto as = [&](Log log, char sign) {
                for (auto& line : log)
                    line.replace(line.find(':') + 1, 2, std::string{sign} + (trigger ? "T" : "C"));
                return log;
            };

            // The contact lasts for many steps, yet each side may hear just one enter.
            p.step(10);
            const Log enters = as(all, '+');
            EXPECT_EQ(p.take(), enters);
            c.end(scene);
            // Steps on after the change, so that a second exit for the same contact would show up
            // in the log.
            p.step(3);
            EXPECT_EQ(p.take(), as(c.exits, '-'));
            if (c.restore) {
                c.restore(scene);
                p.step(5);
                EXPECT_EQ(p.take(), enters) << "coming back enters again";
            }
        }
}

TEST(Physics, BodyTypeSwitchesKeepVelocityAndTheContactsThatGoOn) {
    PhysicsWorld p;
    // Friction is zero on both the floor and the hero, so a speed of 2 m/s stays 2 m/s while
    // sliding and a lost velocity cannot be mistaken for braking.
    p.box("Floor", {0, -0.5f}, {40, 1}, "Ground").setFriction(0);
    p.box("Pond", {0, 0.5f}, {6, 1}, "Water", true);
    Rigidbody& hero = p.body("Hero", {0, 0.5f}, "Player");
    hero.object().get<Collider>()->setFriction(0);
    p.listen(hero.object());
    p.step(10);
    ASSERT_TRUE(hero.touchesLayers(p.mask({"Ground"})));
    // Drops the enters from landing; from here on a line means that a contact changed.
    p.take();

    hero.setVelocity({2, 0});
    // Goes to kinematic and back with no step between. Velocity and contacts must come through as
    // though nothing had happened.
    hero.setBodyType(BodyType::kinematic);
    EXPECT_EQ(hero.velocity(), Vec2(2, 0));
    hero.setBodyType(BodyType::dynamic);
    EXPECT_EQ(hero.velocity(), Vec2(2, 0));
    EXPECT_TRUE(hero.touchesLayers(p.mask({"Ground", "Water"}))) << "held until the next step";
    // The first step after the switch is where a contact that was dropped and made anew would log
    // an exit and an enter.
    p.step();
    EXPECT_TRUE(hero.touchesLayers(p.mask({"Ground"})));
    EXPECT_TRUE(hero.touchesLayers(p.mask({"Water"})));
    EXPECT_NEAR(hero.velocity().x, 2, 1e-4);
    EXPECT_EQ(p.take(), Log{}) << "no exit and enter for contacts that go on";

    // Kinematic: the ground's contact ends (kinematic bodies do not collide with still ones), the
    // trigger area's goes on.
    hero.setBodyType(BodyType::kinematic);
    p.step();
    EXPECT_EQ(p.take(), Log{"Hero:-C:Floor"});
    EXPECT_TRUE(hero.touchesLayers(p.mask({"Water"})));
    EXPECT_NEAR(hero.velocity().x, 2, 1e-4);

    // A static body cannot move, so its velocity is cleared at once. The trigger contact with the
    // still pond ends at the next step.
    hero.setBodyType(BodyType::static_);
    EXPECT_EQ(hero.velocity(), Vec2(0, 0));
    p.step();
    EXPECT_EQ(p.take(), Log{"Hero:-T:Pond"});

    hero.setBodyType(BodyType::dynamic);
    p.step();
    Log back = p.take();
    // Sorted because the test does not fix which of the two contacts comes back first.
    std::sort(back.begin(), back.end());
    EXPECT_EQ(back, (Log{"Hero:+C:Floor", "Hero:+T:Pond"})) << "contacts come back the next step";
}

// A sleeping body is left out of Box2D's simulation, so new gravity has no effect unless setting
// it also wakes the body.
TEST(Physics, GravityScaleWakesASleepingBody) {
    PhysicsWorld p;
    Rigidbody& rb = p.body("Float", {0, 10}, "Default", 0);
    p.step(100); // long enough to fall asleep
    rb.setGravityScale(1);
    // Ten steps of free fall cover about 0.22 m, to y = 9.78, well below the limit of 9.9.
    p.step(10);
    EXPECT_LT(rb.position().y, 9.9f);
}

TEST(Physics, ResizingAtRunTimeChangesContactsAndKeepsTheOnesThatGoOn) {
    PhysicsWorld p;
    p.box("Zone", {3, 0}, {1, 1}, "Water", true);
    p.box("Roof", {0, 3}, {1, 1}, "Ground", true);
    Object& hero = p.world->create("Hero");
    // No gravity, so the hero stays at the origin and only the shape changes can start or end
    // contacts.
    hero.add<Rigidbody>().setGravityScale(0);
    auto& feet = hero.add<BoxCollider>();
    auto& capsule = hero.add<CapsuleCollider>();
    auto& shell = hero.add<PolygonCollider>();
    p.listen(hero);
    p.step();
    EXPECT_EQ(p.take(), Log{});

    feet.setSize({5.2f, 1}); // reaches x = 2.6, into the zone at 2.5..3.5
    p.step();
    EXPECT_EQ(p.take(), Log{"Hero:+T:Zone"});
    EXPECT_TRUE(feet.touchesLayers(p.mask({"Water"})));
    // The box now reaches from -2.8 to 3.2 and still overlaps the zone. Changing size and offset
    // must not show up as an exit followed by an enter.
    feet.setSize({6, 1});
    feet.setOffset({0.2f, 0});
    p.step();
    EXPECT_EQ(p.take(), Log{}) << "still touching";
    // The offset of 0.2 stays, so the right edge goes back to 0.7, far from the zone.
    feet.setSize({1, 1});
    p.step();
    EXPECT_EQ(p.take(), Log{"Hero:-T:Zone"});

    capsule.setSize({0.5f, 5.2f}); // up to y = 2.6, into the roof at 2.5..3.5
    p.step();
    EXPECT_EQ(p.take(), Log{"Hero:+T:Roof"});
    EXPECT_TRUE(capsule.touchesLayers(p.mask({"Ground"})));
    // The size stays as it is; turning the capsule is enough to take it out of the roof.
    capsule.setDirection(CapsuleDirection::horizontal);
    p.step();
    EXPECT_EQ(p.take(), Log{"Hero:-T:Roof"});

    // A new outline with another number of pieces is rebuilt; its contact goes on without events.
    shell.setPoints({{0, -0.4f}, {2.8f, -0.4f}, {2.8f, 0.4f}, {0, 0.4f}});
    p.step();
    EXPECT_EQ(p.take(), Log{"Hero:+T:Zone"});
    // The corner at (1, 0.1) makes a dent in the top edge, so one convex piece no longer covers
    // the outline. The far end at x = 2.8 stays inside the zone.
    shell.setPoints({{0, -0.4f}, {2.8f, -0.4f}, {2.8f, 0.4f}, {1, 0.1f}, {0, 0.4f}});
    p.step();
    EXPECT_EQ(p.take(), Log{});
    EXPECT_TRUE(shell.touchesLayers(p.mask({"Water"})));
}

// Two bodies carry the same script: Hero lands on a solid floor and Other starts inside a trigger,
// so both hooks change things while contacts are being delivered.
TEST(Physics, HandlersMayChangeBodiesAndCollidersInsideContactHooks) {
    // Box2D's own callbacks forbid this; the engine delivers contacts after its step.
    class Meddler : public Script {
    public:
        // Counts contacts of both kinds. Only the first one acts, which also matters for "Spare":
        // it must still be found when it is removed.
        int hits = 0;

    protected:
        void onCollisionEnter(const Collision& c) override {
            if (hits++ > 0)
                return;
            // The hero's own collider, so the body that has just landed turns static in the middle
            // of its own contact.
            c.otherCollider->attachedRigidbody()->setBodyType(BodyType::static_);
            // The cast holds because the fixture's body() gives the hero a BoxCollider.
            static_cast<BoxCollider*>(c.otherCollider)->setSize({3, 3});
            // Switches off the floor's collider, the other half of the contact being reported.
            c.collider->setEnabled(false);
            Object& more = world().create("More");
            more.transform().setPosition({20, 0});
            more.add<Rigidbody>();
            more.add<CapsuleCollider>();
            world().remove(*world().findByName("Spare"));
        }
        void onTriggerEnter(Collider& other) override {
            if (hits++ > 0)
                return;
            object().get<Rigidbody>()->setBodyType(BodyType::kinematic);
            // Changes the trap's collider and then its object from within the trap's own trigger
            // contact.
            other.setTrigger(false);
            other.object().setActive(false);
        }
    };
    PhysicsWorld p;
    p.box("Floor", {0, -0.5f}, {20, 1}, "Ground");
    p.box("Spare", {5, 0}, {1, 1});
    // Kept as a reference, because a search by name does not see the object once it has been
    // deactivated.
    Object& trap = p.box("Trap", {-5, 3}, {1, 1}, "Default", true).object();
    Rigidbody& hero = p.body("Hero", {0, 1});
    auto& meddler = hero.object().add<Meddler>();
    Rigidbody& other = p.body("Other", {-5, 3.5f}, "Default", 0);
    other.object().add<Meddler>();
    // The hero falls 0.5 m in about 16 steps, so 30 are enough for landing and for the steps after
    // the changes.
    p.step(30);
    // Exactly one hit: neither the larger box nor the new body far away at x = 20 brings a second
    // contact.
    EXPECT_EQ(meddler.hits, 1);
    EXPECT_EQ(hero.bodyType(), BodyType::static_);
    EXPECT_FALSE(p.world->findByName("Floor")->get<Collider>()->enabled());
    EXPECT_EQ(p.world->findByName("Spare"), nullptr);
    EXPECT_NE(p.world->findByName("More"), nullptr);
    EXPECT_EQ(other.bodyType(), BodyType::kinematic);
    EXPECT_FALSE(trap.activeSelf());
    EXPECT_FALSE(trap.get<Collider>()->isTrigger());
}

TEST(Physics, SettingTheTransformTeleportsTheBody) {
    PhysicsWorld p;
    Rigidbody& rb = p.body("Ball", {0, 10});
    p.step(10);
    const float fallSpeed = rb.velocity().y;
    // Written through the Transform, not the body, and with a depth that the 2D simulation does
    // not know.
    rb.transform().setPosition({5, 20, 3});
    p.step();
    EXPECT_NEAR(rb.position().x, 5, 1e-4);
    // The step first adds gravity to the velocity and then moves by the result. After ten steps
    // the speed is about -1.96, so the ball ends near 20 - 2.16 * 0.02 = 19.96.
    EXPECT_NEAR(rb.position().y, 20 + (fallSpeed - 9.81f * 0.02f) * 0.02f, 1e-3) << "the velocity goes on";
    EXPECT_FLOAT_EQ(rb.transform().position().z, 3);

    // moveTo sweeps there in one step and leaves the velocity as it was.
    Rigidbody& lift = p.body("Lift", {0, -30}, "Default", 0);
    lift.setBodyType(BodyType::kinematic);
    // Two metres in one step would be 100 m/s, but that speed must not remain as the body's
    // velocity afterwards.
    lift.moveTo({0, -28});
    p.step();
    EXPECT_NEAR(lift.position().y, -28, 1e-4);
    EXPECT_EQ(lift.velocity(), Vec2(0, 0));

    // A collider without a Rigidbody moves with its object too.
    Collider& wall = p.box("Wall", {0, 0}, {1, 1});
    wall.transform().setPosition({-7, 0});
    p.step();
    // Asks at both the new and the old place: the shape must have moved, not been copied.
    EXPECT_EQ(p.physics->overlapPoint({-7, 0}), std::vector<Collider*>{&wall});
    EXPECT_TRUE(p.physics->overlapPoint({0, 0}).empty());
}

TEST(Physics, ChildCollidersArePiecesOfTheBodyAndJoinABodyAddedLater) {
    PhysicsWorld p;
    Object& cart = p.world->create("Cart");
    cart.transform().setPosition({0, 5});
    Object& wheel = p.world->create("Wheel", &cart);
    wheel.transform().setLocalPosition({2, 0, 0});
    auto& wheelBox = wheel.add<BoxCollider>();
    p.step();
    // There is no body up the hierarchy yet, so the wheel is a still collider of its own at (2,
    // 5).
    EXPECT_EQ(wheelBox.attachedRigidbody(), nullptr);
    EXPECT_EQ(p.physics->overlapPoint({2, 5}), std::vector<Collider*>{&wheelBox});

    // A body added to the parent takes over the child's existing collider at once, without a step.
    auto& rb = cart.add<Rigidbody>();
    EXPECT_EQ(wheelBox.attachedRigidbody(), &rb);
    // In 0.5 s the cart falls about 1.3 m. It does not turn in free fall, so the wheel keeps its x
    // of 2.
    p.step(25);
    const float y = cart.transform().position().y;
    EXPECT_LT(y, 4.5f) << "it falls as one body";
    EXPECT_NEAR(wheel.transform().position().x, 2, 1e-4);
    EXPECT_EQ(p.physics->overlapPoint({2, y}), std::vector<Collider*>{&wheelBox});

    // Moving the child moves the piece on the body.
    wheel.transform().setLocalPosition({-2, 0, 0});
    p.step();
    EXPECT_EQ(p.physics->overlapPoint({-2, cart.transform().position().y}),
              std::vector<Collider*>{&wheelBox});
}

TEST(Physics, KinematicBodiesEnterAndLeaveStillTriggerAreas) {
    PhysicsWorld p;
    p.box("Zone", {2, 0}, {1, 1}, "Water", true);
    Object& walker = p.world->create("Walker");
    auto& rb = walker.add<Rigidbody>();
    rb.setBodyType(BodyType::kinematic);
    walker.add<BoxCollider>();
    p.listen(walker);
    // At 5 m/s a step covers 0.1 m. The walker's unit box meets the zone from x = 1 on and has
    // left it beyond x = 3.
    rb.setVelocity({5, 0});
    p.step(15); // x = 1.5: in the zone
    EXPECT_TRUE(rb.touchesLayers(p.mask({"Water"})));
    p.step(15); // x = 3.0: still in
    p.step(15); // x = 4.5: out
    // One enter and one exit over 45 steps: staying inside does not report again.
    EXPECT_EQ(p.take(), (Log{"Walker:+T:Zone", "Walker:-T:Zone"}));
    EXPECT_FALSE(rb.touchesLayers(p.mask({"Water"})));
}

TEST(Physics, KinematicBodiesGetTriggerContactsWithStillAndKinematicColliders) {
    // A kinematic walker crosses a unit box at x = 2 at 5 m/s: inside after 15 steps, past it after 45.
    enum class Other { still, staticBody, kinematicBody };
    const struct {
        const char* name;
        bool walkerTrigger;
        Other other;
        bool otherTrigger;
        const char* otherLayer;
        // True when at least one side is a trigger and the layers do not ignore each other. Two
        // solids, neither of them dynamic, do not meet.
        bool meets;
    } cases[] = {
        {"solid walker, still trigger", false, Other::still, true, "Water", true},
        {"trigger walker, still solid", true, Other::still, false, "Ground", true},
        {"trigger walker, still trigger", true, Other::still, true, "Water", true},
        {"solid walker, static body's trigger", false, Other::staticBody, true, "Water", true},
        {"solid walker, kinematic trigger", false, Other::kinematicBody, true, "Water", true},
        {"trigger walker, kinematic solid", true, Other::kinematicBody, false, "Ground", true},
        {"solid walker, still solid", false, Other::still, false, "Ground", false},
        {"solid walker, kinematic solid", false, Other::kinematicBody, false, "Ground", false},
        {"layers that ignore each other", false, Other::still, true, "Ghost", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld p;
        BoxCollider& other = p.box("Other", {2, 0}, {1, 1}, c.otherLayer, c.otherTrigger);
        // A still collider stays without a Rigidbody; the other two kinds get one of the given
        // type.
        if (c.other != Other::still)
            other.object().add<Rigidbody>().setBodyType(c.other == Other::staticBody ? BodyType::static_
                                                                                     : BodyType::kinematic);
        Rigidbody& walker = p.body("Walker", {0, 0}, "Player", 0);
        walker.setBodyType(BodyType::kinematic);
        walker.object().get<Collider>()->setTrigger(c.walkerTrigger);
        walker.setVelocity({5, 0});
        p.listen(walker.object());
        p.listen(other.object());
        const std::uint32_t otherLayer = p.mask({c.otherLayer}), playerLayer = p.mask({"Player"});

        p.step(15);
        // Other was made first, so its side hears first. Where the pair does not meet, the log
        // must be empty, not merely different.
        EXPECT_EQ(p.take(), (c.meets ? Log{"Other:+T:Walker", "Walker:+T:Other"} : Log{}));
        EXPECT_EQ(walker.touchesLayers(otherLayer), c.meets);
        EXPECT_EQ(other.touchesLayers(playerLayer), c.meets);
        p.step(30);
        EXPECT_EQ(p.take(), (c.meets ? Log{"Other:-T:Walker", "Walker:-T:Other"} : Log{}));
        // Checks against every layer, so a contact left over under an unexpected layer would show
        // as well.
        EXPECT_FALSE(walker.touchesLayers(Physics::allLayers));
        EXPECT_FALSE(other.touchesLayers(Physics::allLayers));
    }
}

TEST(Physics, AKinematicBodysTriggerContactGoesOnAcrossTypeSwitchesAndEndsOnce) {
    // A walker crosses a trigger zone (x 1.5..2.5) at 5 m/s; halfway, 20 steps in, something happens
    // to it, and it walks on out. Each visit reads: zone enters, walker enters, zone exits, walker exits.
    const Log once = {"Zone:+T:Walker", "Walker:+T:Zone", "Zone:-T:Walker", "Walker:-T:Zone"};
    // Used where the change really ends the visit and the walker, still inside the zone, enters a
    // second time.
    Log twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    const struct {
        const char* name;
        BodyType start;
        // Runs once, when the walker is at x = 2, the middle of the zone.
        std::function<void(PhysicsWorld&, Rigidbody&)> change;
        Log log;
    } cases[] = {
        {"made dynamic", BodyType::kinematic,
         [](PhysicsWorld&, Rigidbody& rb) { rb.setBodyType(BodyType::dynamic); }, once},
        {"made kinematic", BodyType::dynamic,
         [](PhysicsWorld&, Rigidbody& rb) { rb.setBodyType(BodyType::kinematic); }, once},
        {"made dynamic and kinematic again before the next step", BodyType::kinematic,
         [](PhysicsWorld&, Rigidbody& rb) {
             rb.setBodyType(BodyType::dynamic);
             rb.setBodyType(BodyType::kinematic);
         },
         once},
        {"made static and kinematic again before the next step", BodyType::kinematic,
         [](PhysicsWorld&, Rigidbody& rb) {
             rb.setBodyType(BodyType::static_);
             rb.setBodyType(BodyType::kinematic);
             // Becoming static cleared the velocity, so it has to be set again for the walker to
             // get out.
             rb.setVelocity({5, 0});
         },
         once},
        {"made static for a step, then kinematic (a revive)", BodyType::dynamic,
         [](PhysicsWorld& p, Rigidbody& rb) {
             rb.setBodyType(BodyType::static_);
             // This step is what makes the difference from the case before: the contact ends while
             // the body is static, and the return to kinematic counts as a new visit.
             p.step();
             rb.setBodyType(BodyType::kinematic);
             rb.setVelocity({5, 0});
         },
         twice},
        {"collider switched off and on", BodyType::kinematic,
         [](PhysicsWorld&, Rigidbody& rb) {
             // Unlike a type switch, switching a collider off ends its contacts even when it is
             // back on before the next step, so both visits are logged.
             rb.object().get<Collider>()->setEnabled(false);
             rb.object().get<Collider>()->setEnabled(true);
         },
         twice},
        {"removed", BodyType::kinematic, [](PhysicsWorld& p, Rigidbody& rb) { p.world->remove(rb.object()); },
         once},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld p;
        p.box("Zone", {2, 0}, {1, 1}, "Water", true);
        Rigidbody& walker = p.body("Walker", {0, 0}, "Player", 0);
        walker.setBodyType(c.start);
        walker.setVelocity({5, 0});
        p.listen(walker.object());
        p.listen(*p.world->findByName("Zone"));
        p.step(20);
        ASSERT_TRUE(walker.touchesLayers(p.mask({"Water"})));
        c.change(p, walker);
        // Thirty steps of 0.1 m take the walker from x = 2 to 5. The step spent static does not
        // move it, so the same goal holds for that case.
        p.step(30);
        EXPECT_EQ(p.take(), c.log);
        // In the removal case the body is gone, and walker must not be used any more; the search
        // by name guards that.
        if (p.world->findByName("Walker")) {
            EXPECT_NEAR(walker.position().x, 5, 0.2f) << "walked on out";
            EXPECT_FALSE(walker.touchesLayers(Physics::allLayers));
        }
    }
}

TEST(Physics, AKinematicOverlapPassingFromPieceToPieceOfOneColliderGoesOn) {
    // A thin walker steps from one piece of the zone (x 1.0..1.5) to the next (1.5..2.0) in a single
    // step, touching only one of them on either side.
    PhysicsWorld p;
    // One collider made of two pieces that share an edge at x = 1.5.
    p.world->create("Zone").add<PolygonCollider>().setPieces(
        {{{1, -0.5f}, {1.5f, -0.5f}, {1.5f, 0.5f}, {1, 0.5f}},
         {{1.5f, -0.5f}, {2, -0.5f}, {2, 0.5f}, {1.5f, 0.5f}}});
    Rigidbody& walker = p.body("Walker", {0.05f, 0}, "Default", 0);
    walker.setBodyType(BodyType::kinematic);
    auto& blade = *walker.object().get<BoxCollider>();
    // Only 0.04 wide, so it covers 1.43 to 1.47 before the crossing step and 1.53 to 1.57 after
    // it, and neither position overlaps both pieces.
    blade.setSize({0.04f, 1});
    // Without this there would be no contact at all, as a solid kinematic box does not meet a
    // solid still one.
    blade.setTrigger(true);
    walker.setVelocity({5, 0});
    p.listen(walker.object());
    p.step(14); // x = 1.45
    EXPECT_EQ(p.take(), Log{"Walker:+T:Zone"});
    // The first piece's overlap ends and the second's begins in this step. Counted per collider,
    // the contact never stopped, so nothing is logged.
    p.step(); // x = 1.55
    EXPECT_EQ(p.take(), Log{});
    p.step(10);
    EXPECT_EQ(p.take(), Log{"Walker:-T:Zone"});
}

TEST(Physics, ALayerChangeRefiltersAtTheNextStep) {
    PhysicsWorld p;
    p.box("Pond", {0, 0}, {3, 3}, "Water", true);
    Rigidbody& rb = p.body("Hero", {0, 0}, "Player", 0);
    p.listen(rb.object());
    p.step();
    EXPECT_EQ(p.take(), Log{"Hero:+T:Pond"});
    Object& pond = *p.world->findByName("Pond");
    // Player and Ghost ignore each other, so the contact must end although nothing has moved.
    pond.setLayer(std::string_view("Ghost"));
    p.step();
    EXPECT_EQ(p.take(), Log{"Hero:-T:Pond"});
    EXPECT_FALSE(rb.touchesLayers(Physics::allLayers));
    // Ground does collide with Player, so the same overlap counts again, now under the new layer.
    pond.setLayer(std::string_view("Ground"));
    p.step();
    EXPECT_EQ(p.take(), Log{"Hero:+T:Pond"});
    EXPECT_TRUE(rb.touchesLayers(p.mask({"Ground"})));
}

TEST(Physics, DrawOffsetInterpolatesBetweenSteps) {
    PhysicsWorld p;
    Rigidbody& rb = p.body("Ball", {0, 0}, "Default", 0);
    Object& shadow = p.world->create("Shadow", &rb.object());
    rb.setVelocity({10, 0});
    p.world->frame(0.02); // one step: 0 -> 0.2
    // The time left over is half a step, so drawing should fall halfway between the last two
    // poses.
    p.world->frame(0.01); // half a step later, no step
    ASSERT_NEAR(p.world->time().stepBlend, 0.5f, 1e-4);
    auto* poses = p.world->service<PoseInterpolator>();
    // Physics itself provides the service, so other code can ask for draw offsets without knowing
    // the physics system.
    ASSERT_EQ(poses, p.physics);
    const Vec2 offset = poses->drawOffset(rb.object(), p.world->time().stepBlend);
    // The offset is measured from the current pose: halfway between 0 and 0.2 is 0.1, which is 0.1
    // behind 0.2. At a blend of 1 it is therefore zero.
    EXPECT_NEAR(offset.x, -0.1f, 1e-4);
    EXPECT_NEAR(offset.y, 0, 1e-6);
    EXPECT_NEAR(poses->drawOffset(shadow, 0.5f).x, -0.1f, 1e-4) << "children of the body too";
    EXPECT_EQ(poses->drawOffset(rb.object(), 1), Vec2(0, 0));
    rb.setPosition({50, 0});
    EXPECT_EQ(poses->drawOffset(rb.object(), 0.5f), Vec2(0, 0)) << "no smoothing across a teleport";
    // There is no body here and so no pair of poses to blend between.
    Collider& still = p.box("Still", {0, 0}, {1, 1});
    EXPECT_EQ(poses->drawOffset(still.object(), 0.5f), Vec2(0, 0));
}

TEST(Physics, QueriesFindCollidersByLayer) {
    PhysicsWorld p;
    Collider& near = p.box("Near", {3, 0}, {1, 2}, "Ground");
    Collider& far = p.box("Far", {6, 0}, {1, 2}, "Enemy");
    // A trigger in front of the solid boxes, covering x 1 to 2, so that a ray from the origin
    // meets it first.
    Collider& mist = p.box("Mist", {1.5f, 0}, {1, 2}, "Water", true);
    auto& edge = p.world->create("Line").add<EdgeCollider>();
    edge.setPoints({{8, -1}, {8, 1}});

    auto hit = p.physics->raycast({0, 0}, {1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &mist);
    EXPECT_NEAR(hit->distance, 1, 1e-3);
    EXPECT_EQ(hit->normal, Vec2(-1, 0));
    // The last argument leaves triggers out. The direction has length 2, yet the hit is where a
    // unit direction would give it, at the near box's left side.
    hit = p.physics->raycast({0, 0}, {2, 0}, 10, Physics::allLayers, false);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &near);
    EXPECT_NEAR(hit->point.x, 2.5f, 1e-3);
    hit = p.physics->raycast({0, 0}, {1, 0}, 10, p.mask({"Enemy"}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &far);
    // The enemy box starts at x = 5.5, beyond the ray's length of 2.
    EXPECT_FALSE(p.physics->raycast({0, 0}, {1, 0}, 2, p.mask({"Enemy"})));
    EXPECT_FALSE(p.physics->raycast({0, 0}, {0, 0}, 10)) << "no direction";
    // Comes from the right and ends at x = 7, so only the edge at x = 8 lies on its way.
    hit = p.physics->raycast({10, 0}, {-1, 0}, 3);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &edge);

    EXPECT_EQ(p.physics->overlapPoint({3, 0.9f}), std::vector<Collider*>{&near});
    EXPECT_TRUE(p.physics->overlapPoint({3, 0.9f}, p.mask({"Enemy"})).empty());
    // The second argument is the full size, not half of it: the box covers x 2.5 to 6.5 and so
    // misses the trigger, which ends at 2, and the edge at 8.
    EXPECT_EQ(p.physics->overlapBox({4.5f, 0}, {4, 1}), (std::vector<Collider*>{&near, &far}));
    EXPECT_EQ(p.physics->overlapBox({4.5f, 0}, {4, 1}, p.mask({"Enemy"})), std::vector<Collider*>{&far});
}

TEST(Physics, BadValuesNeverReachBox2D) {
    // Debian's Box2D aborts on invalid input; the engine clamps or refuses it instead.
    PhysicsWorld p;
    Object& o = p.world->create("Odd");
    auto& rb = o.add<Rigidbody>();
    rb.setLinearDrag(-3);
    rb.setMass(-1);
    auto& box = o.add<BoxCollider>();
    box.setSize({0, -2});
    // All three points lie on one line, so the outline has no area.
    o.add<PolygonCollider>().setPoints({{0, 0}, {1, 1}, {2, 2}});
    o.add<PolygonCollider>().setPoints({{0, 0}, {2, 2}, {2, 0}, {0, 2}}); // crosses itself
    o.add<EdgeCollider>().setPoints({{1, 1}});
    // Scaling to zero flattens even shapes that were valid, so sizes have to be checked after the
    // scale is applied as well.
    o.transform().setLocalScale({0, 0, 1});
    rb.setVelocity({std::nanf(""), 0});
    rb.setPosition({std::nanf(""), 1});
    // By now the bad values are all set, and the steps have to run with them.
    p.step(5);
    EXPECT_TRUE(std::isfinite(rb.position().x));
    EXPECT_FALSE(p.physics->raycast({std::nanf(""), 0}, {1, 0}, 5));
    EXPECT_FALSE(p.physics->raycast({0, 0}, {INFINITY, 0}, 5));
    // A ray can have a proper direction and still be too short to cast; it reports no hit.
    EXPECT_FALSE(p.physics->raycast({0, 0}, {1, 0}, 1e-30f));
}

TEST(ConvexPieces, SplitsSimplePolygonsIntoSmallConvexPieces) {
    std::vector<Vec2> twelve;
    // Corners 30 degrees apart on the unit circle; 0.5236 is about pi / 6.
    for (int i = 0; i < 12; ++i)
        twelve.push_back(
            {std::cos(static_cast<float>(i) * 0.5236f), std::sin(static_cast<float>(i) * 0.5236f)});
    // A base strip with three teeth, which gives four inward corners and an area of 5 + 3 = 8.
    std::vector<Vec2> comb{{0, 0}, {5, 0}, {5, 2}, {4, 2}, {4, 1}, {3, 1},
                           {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    const struct {
        const char* name;
        std::vector<Vec2> outline;
        // An upper limit, so a better split still passes. The twelve corners need two pieces even
        // though the outline is convex, because a piece may have no more than eight.
        std::size_t maxPieces;
    } cases[] = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
        {"clockwise square with a repeat and a collinear corner",
         {{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0.5f}, {1, 0}},
         1},
        {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 2},
        {"comb", comb, 6},
        {"twelve corners", twelve, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<Vec2>> pieces;
        EXPECT_TRUE(convexPieces(c.outline, pieces));
        EXPECT_GE(pieces.size(), 1u);
        EXPECT_LE(pieces.size(), c.maxPieces);
        float area = 0;
        for (const auto& piece : pieces) {
            // Eight is Box2D's default limit on polygon corners.
            EXPECT_LE(piece.size(), 8u);
            for (std::size_t i = 0; i < piece.size(); ++i) {
                // Takes three corners in a row; the remainder wraps the last ones round to the
                // start.
                const Vec2 a = piece[i], b = piece[(i + 1) % piece.size()], d = piece[(i + 2) % piece.size()];
                // The cross product is positive for a left turn: (0, 0), (1, 0), (1, 1) gives 1.
                // The small tolerance lets corners on a straight line pass.
                EXPECT_GE((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x), -1e-6f)
                    << "convex, counter-clockwise";
            }
            area += signedArea(piece);
        }
        // Equal areas show that the pieces neither leave gaps nor overlap. The outline's area is
        // taken without its sign because a clockwise outline gives a negative one.
        EXPECT_NEAR(area, std::fabs(signedArea(c.outline)), 1e-4);
    }
    std::vector<std::vector<Vec2>> pieces;
    EXPECT_FALSE(convexPieces({{0, 0}, {2, 2}, {2, 0}, {0, 2}}, pieces)) << "a bow tie crosses itself";
}

TEST(Physics, SceneFilesMakeBodiesAndCollidersByName) {
    PhysicsWorld p;
    p.assets.write("Scenes/Main Menu.json", R"({"objects": [
        {"name": "Hero", "layer": "Player", "components": [
            {"type": "Rigidbody", "bodyType": "kinematic", "gravityScale": 0.5, "mass": 2, "freezeRotation": true,
             "linearDrag": 0.1},
            {"type": "CapsuleCollider", "size": [1, 2], "direction": "horizontal", "offset": [0, 1]},
            {"type": "BoxCollider", "size": [1, 2], "isTrigger": true, "friction": 0, "bounciness": 0.5}]},
        {"name": "Ramp", "components": [{"type": "PolygonCollider", "points": [[0, 0], [4, 0], [4, 1]]},
                                        {"type": "EdgeCollider", "points": [[0, 3], [2, 3], [4, 4]]}]}
    ]})");
    // The components are made from their type names and their fields read from JSON. The checks
    // below use the getters, so they see what the components kept, not what the file said.
    ASSERT_TRUE(p.world->loadSceneNow("Main Menu"));
    Object* hero = p.world->findByName("Hero");
    auto* rb = hero->get<Rigidbody>();
    EXPECT_EQ(rb->bodyType(), BodyType::kinematic);
    EXPECT_FLOAT_EQ(rb->gravityScale(), 0.5f);
    EXPECT_FLOAT_EQ(rb->mass(), 2);
    EXPECT_TRUE(rb->freezeRotation());
    auto* capsule = hero->get<CapsuleCollider>();
    EXPECT_EQ(capsule->direction(), CapsuleDirection::horizontal);
    EXPECT_EQ(capsule->offset(), Vec2(0, 1));
    auto* box = hero->get<BoxCollider>();
    EXPECT_TRUE(box->isTrigger());
    EXPECT_EQ(box->size(), Vec2(1, 2));
    EXPECT_FLOAT_EQ(box->bounciness(), 0.5f);
    // At x = 3.5 the ramp is 0.875 high, so the point lies inside it. The edge line on the same
    // object is far above and does not count.
    EXPECT_EQ(p.physics->overlapPoint({3.5f, 0.5f}).size(), 1u);

    p.assets.write(
        "Scenes/Main Menu.json",
        R"({"objects": [{"name": "Bad", "components": [{"type": "Rigidbody", "bodyType": "floating"}]}]})");
    // An unknown body type makes the whole load fail instead of falling back to a default.
    EXPECT_FALSE(p.world->loadSceneNow("Main Menu"));
}

TEST(Physics, DebugLinesOutlineShapesAndSensorsInTheirOwnColour) {
    PhysicsWorld p;
    p.box("Solid", {0, 0}, {1, 1});
    p.box("Sensor", {3, 0}, {1, 1}, "Default", true);
    auto* source = p.world->service<PhysicsDebugSource>();
    ASSERT_NE(source, nullptr);
    std::vector<DebugLine> lines;
    source->collectDebugLines(lines);
    // Four lines for each box: 0 to 3 belong to the solid one, made first, and 4 to 7 to the
    // sensor.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].color, lines[3].color);
    EXPECT_NE(lines[0].color, lines[4].color) << "sensors stand out";
    EXPECT_EQ(lines[4].color, lines[7].color);
    // Starts to the right of both boxes so that any corner replaces it. The outline is closed, so
    // looking at one end of each line covers all four corners: 3 - 0.5 = 2.5.
    float left = 10;
    for (std::size_t i = 4; i < 8; ++i)
        left = std::min(left, lines[i].a.x);
    EXPECT_NEAR(left, 2.5f, 1e-4);
}

TEST(Physics, StackedTerrainRunsShareOneColliderSoWallsHaveNoSeams) {
    PhysicsWorld p;
    TerrainColliders colliders;
    // Has to be set before the scene loads, because loading is when the terrain rows are turned
    // into colliders.
    p.world->setService<TerrainBuilder>(&colliders);
    // Rows are listed from the top down while the origin is at the bottom left, so "####" covers y
    // 0 to 1 and the first row y 3 to 4.
    p.assets.write("Scenes/Main Menu.json", R"({"objects": [], "terrain": {"origin": [0, 0], "cell": 1,
        "rows": ["#...", "#..H", "S..H", "####"],
        "legend": {"#": {"layer": "Ground"}, "S": {"layer": "Ground"}, "H": {"layer": "Water", "solid": false}}}})");
    ASSERT_TRUE(p.world->loadSceneNow("Main Menu"));
    auto wallTop = p.physics->overlapPoint({0.5f, 3.5f});
    auto wallFoot = p.physics->overlapPoint({0.5f, 1.5f});
    ASSERT_EQ(wallTop.size(), 1u);
    ASSERT_EQ(wallFoot.size(), 1u);
    EXPECT_EQ(wallTop[0], wallFoot[0]) << "same layer and columns, whatever the tile";
    // Three cells stacked in column 0, two "#" above an "S", make one box 1 wide and 3 high, from
    // y = 1 to 4.
    EXPECT_EQ(static_cast<BoxCollider*>(wallTop[0])->size(), Vec2(1, 3));
    auto floor = p.physics->overlapPoint({0.5f, 0.5f});
    ASSERT_EQ(floor.size(), 1u);
    EXPECT_NE(floor[0], wallTop[0]) << "a wider run below starts its own";
    // The two "H" cells in the last column join in the same way, though they are not solid; they
    // become a single trigger.
    auto ladderTop = p.physics->overlapPoint({3.5f, 2.5f});
    auto ladderFoot = p.physics->overlapPoint({3.5f, 1.5f});
    ASSERT_EQ(ladderTop.size(), 1u);
    ASSERT_EQ(ladderFoot.size(), 1u);
    EXPECT_EQ(ladderTop[0], ladderFoot[0]);
    EXPECT_TRUE(ladderTop[0]->isTrigger());
    // The top row has a "." in that column, so the joined box must end at y = 3.
    EXPECT_TRUE(p.physics->overlapPoint({3.5f, 3.5f}).empty());
}

TEST(Physics, TerrainRunsGetBoxesAndTheProjectLayerTableLoads) {
    PhysicsWorld p;
    TerrainColliders colliders;
    p.world->setService<TerrainBuilder>(&colliders);
    p.assets.write("Scenes/Main Menu.json",
                   R"({"objects": [], "terrain": {"origin": [0, 0], "cell": 2, "rows": ["~~..", "####"],
        "legend": {"#": {"layer": "Ground"}, "~": {"layer": "Water", "solid": false}}}})");
    ASSERT_TRUE(p.world->loadSceneNow("Main Menu"));
    // With a cell size of 2 the four "#" cells span x 0 to 8 and y 0 to 2, so this point is just
    // inside the right end of one 8 by 2 box.
    auto ground = p.physics->overlapPoint({7.9f, 1});
    ASSERT_EQ(ground.size(), 1u);
    EXPECT_EQ(ground[0]->object().layerName(), "Ground");
    EXPECT_FALSE(ground[0]->isTrigger());
    EXPECT_EQ(static_cast<BoxCollider*>(ground[0])->size(), Vec2(8, 2));
    // The water run covers two cells, x 0 to 4 and y 2 to 4; the point at x = 5 below is over an
    // empty cell.
    auto water = p.physics->overlapPoint({3, 3});
    ASSERT_EQ(water.size(), 1u);
    EXPECT_TRUE(water[0]->isTrigger());
    EXPECT_TRUE(p.physics->overlapPoint({5, 3}).empty());

    LayerTable table;
    std::vector<std::string> errors;
    // Reads the project's own table from the source tree, not the small one of the fixture, so
    // this part fails when that file stops fitting the names below.
    table.load(std::filesystem::path(EW_SOURCE_DIR) / "Assets/Physics.json", errors);
    EXPECT_EQ(errors, std::vector<std::string>{});
    // An index of zero or more means that the table knows the name.
    for (const char* name : {"Default", "Ground", "Climbing", "Swimming", "NoGravity", "Enemy", "Hazards",
                             "Player", "VichelsDestroy", "UI"})
        EXPECT_GE(table.index(name), 0) << name;
    EXPECT_TRUE(table.collides(table.index("Player"), table.index("Enemy")));
    // Has one bit set for each layer in the table; with four layers it would be 15. Bits above
    // that belong to no named layer and are masked out of the comparisons.
    const std::uint32_t named = (1u << table.count()) - 1;
    EXPECT_EQ(table.collisionMask(table.index("UI")) & named, 0u) << "UI meets nothing";
    EXPECT_EQ(table.collisionMask(table.index("Pickup")) & named, table.mask({"Player"}))
        << "pickups meet the player only";
}
