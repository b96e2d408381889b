/*
 * Checks the endless course in which a platform generates the next one and dresses it with an
 * enemy, coins or a milestone. The Course fixture writes small prefab files, resets the static
 * counters of Level8_1 and builds a world with physics and a session. first() places a platform
 * and generate() runs its routine and returns the successor, so tests walk the chain from one
 * platform to the next. Contents are drawn at random, so the tests check ranges and totals over
 * many platforms instead of fixed results.
 */
#include "Scripts/Levels/Platform.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "Scripts/CoinPickup.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/Levels/Level8_1.hpp"
#include "Scripts/Levels/Missle.hpp"
#include "Scripts/Player.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "support/TestWorld.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

using namespace engine;

namespace {

constexpr double step = 0.02;

// Platform templates as the stage has them: a root whose child "Top" carries the script and a solid
// box, and which holds a coin of its own that the generator must take away. Enemies: a walker
// (template 0, single-use) and a standing one; a coin; pictures of known sizes (16 pixels a unit);
// one milestone template.
std::string picture(const std::string& name, int width, int height) {
    // Gives one line of width x's per pixel row, every pixel opaque, so the bounds of the picture
    // are exactly width / 16 by height / 16 units.
    std::string s = "sprite " + name + "\n";
    for (int row = 0; row < height; ++row)
        s += "    " + std::string(static_cast<std::size_t>(width), 'x') + "\n";
    return s;
}
// The sizes are picked around the scaling rules tested below: one too wide, one too tall, one too
// low and two that need no change.
const std::string art = "ppu 16\npalette\n    x #ffffff\n" + picture("unit", 16, 16) +
                        picture("wide4", 64, 16) + picture("tall3", 16, 40) + picture("narrow", 16, 8) +
                        picture("two", 32, 32);

std::string platformTemplate(const std::string& sprites) {
    // The sprites text is pasted into the JSON array as it is, so the caller has to bring the
    // quotes along, as in "Art/p.art#unit" with its quotation marks.
    return R"({"name": "Block", "children": [
      {"name": "Top", "layer": "Ground", "components": [
        {"type": "BoxCollider", "size": [6, 1]},
        {"type": "Platform", "platformPrefabs": ["Block"], "enemies": ["Walker", "Stander"],
         "enemiesSingle": [true, false], "pickups": ["Coin"], "pickupSprites": [)" +
           sprites + R"(], "players": ["Milestone"]}]},
      {"name": "OwnCoin", "components": [{"type": "CoinPickup"}]}]})";
}

class Course : public ::testing::Test {
protected:
    Course() {
        // The progress tables and the Level8_1 members are static and outlive a world, so without
        // these resets a test would start with the counts and used enemies of the one before.
        LevelManager::ResetProgressTables();
        Level8_1::PlatformCount = 0;
        Level8_1::LastPlayerIdx = 0;
        Level8_1::finishedEnimies.clear();
        assets.write("Physics.json", testing_support::gameLayers());
        assets.write("Art/p.art", art);
        assets.write("Prefabs/Block.json", platformTemplate(R"("Art/p.art#unit")"));
        // Speed 9 lies outside the 2 to 4 that a placed walker should get, so a walker that kept
        // its template's speed would be noticed.
        assets.write("Prefabs/Walker.json",
                     R"({"name": "Walker", "components": [{"type": "Enemy", "moveSpeed": 9}]})");
        assets.write("Prefabs/Stander.json",
                     R"({"name": "Stander", "components": [{"type": "Enemy", "moveSpeed": 0}]})");
        assets.write(
            "Prefabs/Coin.json",
            R"({"name": "Coin", "components": [{"type": "SpriteRenderer"}, {"type": "CoinPickup"}]})");
        assets.write("Prefabs/Milestone.json", R"({"name": "Milestone"})");
        world = std::make_unique<World>(assets.root());
        world->addSystem<Physics>(*world);
        session = &world->create("Session").add<GamePlay>();
        course = &world->create("Course");
    }

    Platform& first(Vec2 at = {0, 0}) {
        std::string error;
        auto tpl = Template::loadAsset(world->assets(), "Block", error);
        EXPECT_TRUE(tpl) << error;
        // Hung under the course object, because the next platforms are expected to get the same
        // parent.
        Object* root = world->scenes().instantiate(*tpl, {at.x, at.y, 0}, 0, course);
        frames(1);
        // The script sits on the child "Top", not on the root that was instantiated, hence the
        // search through the children.
        return *root->getInChildren<Platform>();
    }
    // Generates from p as a landing does and waits out the generation.
    Platform& generate(Platform& p) {
        // The routine is started directly rather than by a contact, so the flag that a landing
        // would set is set here, as it is what keeps a later landing from generating again.
        p.generated = true;
        p.startRoutine(p.initPlatform());
        // Seven frames are 0.14 s, enough for the routine to finish and fill nextPlatform with the
        // root of the new platform.
        frames(7);
        EXPECT_TRUE(p.nextPlatform);
        return *p.nextPlatform->getInChildren<Platform>();
    }
    template <class T> std::vector<T*> on(const Platform& p) const {
        std::vector<T*> out;
        // Takes just the direct children of the platform's root. The template's "OwnCoin" hangs
        // there too, so a coin the generator failed to take away would be found by
        // on<CoinPickup>().
        for (T* t : world->findAll<T>())
            if (t->transform().parent() == &p.root())
                out.push_back(t);
        return out;
    }
    std::vector<Object*> milestonesOn(const Platform& p) const {
        std::vector<Object*> out;
        // A milestone has no component to search for, so it is recognised by the name its instance
        // is given.
        for (Object* child : p.root().transform().children())
            if (child->name() == "Milestone(Clone)")
                out.push_back(child);
        return out;
    }
    void frames(int n) { testing_support::runFrames(*world, n, step); }

    testing_support::TempAssets assets;
    std::unique_ptr<World> world;
    GamePlay* session = nullptr;
    Object* course = nullptr;
};

TEST_F(Course, OnlyTheBoysFirstLandingMakesTheNextPlatform) {
    Platform& p = first();
    const auto body = [&](const char* name, bool boy) -> Rigidbody& {
        Object& o = world->create(name);
        o.setLayer("Player");
        o.transform().setPosition({0, 2});
        auto& b = o.add<Rigidbody>();
        o.add<BoxCollider>().setSize({1, 1});
        // The boy differs from the crate only by this component; both are on the Player layer. It
        // is disabled, so its presence alone must be enough for the platform.
        if (boy)
            o.add<Player>().setEnabled(false);
        return b;
    };
    // Dropped at x 2 and later the boy at x -2, so both come down on the same 6 unit wide box
    // without touching each other.
    body("Crate", false).setPosition({2, 2});
    frames(30);
    EXPECT_FALSE(p.generated);
    Rigidbody& boy = body("Boy", true);
    boy.setPosition({-2, 2});
    frames(30);
    EXPECT_TRUE(p.generated);
    EXPECT_EQ(world->findAll<Platform>().size(), 2u);
    // Lifting the boy ends his contact, and falling back makes a fresh landing on a platform that
    // is already marked as generated.
    boy.setPosition({-2, 3});
    frames(40);
    EXPECT_EQ(world->findAll<Platform>().size(), 2u) << "a second landing makes nothing";
}

TEST_F(Course, TheCourseStepsRightNeverBelowTheFloorKeepsFiveAndDressesEachPlatformOnce) {
    Platform* p = &first({0, -13});
    std::set<std::string> kinds;
    long walkers = 0;
    // Content is random, so the loop is long enough for all four kinds to turn up; the set of
    // kinds at the end depends on that.
    for (int i = 0; i < 80; ++i) {
        SCOPED_TRACE(i);
        const Vec3 from = p->root().transform().position();
        Platform& next = generate(*p);
        const Vec3 at = next.root().transform().position();
        EXPECT_GE(at.x - from.x, 10);
        EXPECT_LT(at.x - from.x, 14);
        EXPECT_LE(std::abs(at.y - from.y), 5);
        EXPECT_GE(at.y, Platform::floorHeight);
        EXPECT_EQ(next.root().transform().parent(), course);

        const auto enemies = on<Enemy>(next);
        const auto coins = on<CoinPickup>(next);
        const auto milestones = milestonesOn(next);
        // Each term is 0 or 1, so a sum of 1 means exactly one kind. It also catches the
        // template's own coin, which would add a second kind to a platform with an enemy or a
        // milestone.
        EXPECT_EQ(!enemies.empty() + !coins.empty() + !milestones.empty(), 1) << "one kind of content";
        EXPECT_LE(enemies.size(), 1u);
        EXPECT_LE(coins.size(), 4u);
        for (const Enemy* e : enemies) {
            kinds.insert(e->object().name());
            EXPECT_TRUE(e->dontRandomSpeed);
            EXPECT_FLOAT_EQ(e->transform().position().y, at.y + 3);
            if (e->object().name() == "Walker(Clone)") {
                ++walkers;
                EXPECT_EQ(e->scoreValue, Platform::singleEnemyScore);
                EXPECT_GE(e->moveSpeed, 2);
                EXPECT_LT(e->moveSpeed, 4);
                EXPECT_GE(e->transform().position().x - at.x, -3);
                EXPECT_LT(e->transform().position().x - at.x, 4);
            } else {
                EXPECT_EQ(e->scoreValue, Platform::enemyScore);
                EXPECT_FLOAT_EQ(e->transform().position().x, at.x) << "a standing enemy is not moved";
            }
        }
        // Coins are matched by index, so the third one belongs at at.x + 2. This relies on on()
        // returning them in the order they were placed.
        const float offsets[] = {0, -2, 2, -4};
        for (std::size_t c = 0; c < coins.size(); ++c) {
            kinds.insert("coins");
            const Vec3 coin = coins[c]->transform().position();
            EXPECT_FLOAT_EQ(coin.x, at.x + offsets[c]);
            EXPECT_GE(coin.y - at.y, 3);
            EXPECT_LT(coin.y - at.y, 8);
            EXPECT_EQ(coins[c]->scoreValue, Platform::pickupScore);
        }
        if (!milestones.empty())
            kinds.insert("milestone");
        p = &next;
        frames(50); // the trimmed platforms' second
        // Two counts are compared with the limit: platforms not marked for removal, and all that
        // still exist. The second holds only because the trimmed ones have had their second to
        // disappear.
        std::size_t live = 0;
        for (Platform* q : world->findAll<Platform>())
            live += q->root().removalPending() ? 0 : 1;
        EXPECT_LE(live, Platform::keptPlatforms);
        EXPECT_LE(world->findAll<Platform>().size(), Platform::keptPlatforms);
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"Walker(Clone)", "Stander(Clone)", "coins", "milestone"}));
    // Entries are template indices, and the walker is index 0. One entry is expected per walker
    // placed, repeats included, and since the total size matches as well, index 1 was not recorded
    // at all.
    EXPECT_EQ(std::count(Level8_1::finishedEnimies.begin(), Level8_1::finishedEnimies.end(), 0), walkers);
    EXPECT_EQ(Level8_1::finishedEnimies.size(), static_cast<std::size_t>(walkers))
        << "the standing one is reusable";
}

TEST_F(Course, MilestonesComeEveryTwentyPlatformsOrThirtyWithThreeStarsAndTheirIndexWraps) {
    struct Case {
        int count;
        int stars;
        bool milestone;
    };
    Platform* p = &first();
    // With fewer than three stars the interval is 20, so 40 qualifies; with three it is 30, so 40
    // leaves a remainder of 10 and 60 leaves none. A count of 0 divides evenly too, yet must not
    // give a milestone.
    for (const Case c :
         {Case{40, 2, true}, Case{40, 3, false}, Case{60, 3, true}, Case{0, 0, false}, Case{20, 0, true}}) {
        SCOPED_TRACE(c.count);
        Level8_1::PlatformCount = c.count;
        Level8_1::LastPlayerIdx = 0;
        session->numberOfStar = c.stars;
        Platform& next = generate(*p);
        EXPECT_EQ(milestonesOn(next).size(), c.milestone ? 1u : 0u);
        if (c.milestone) {
            EXPECT_TRUE(on<Enemy>(next).empty());
            EXPECT_TRUE(on<CoinPickup>(next).empty());
            EXPECT_EQ(Level8_1::LastPlayerIdx, 0) << "one template: the index wraps to it";
            EXPECT_FLOAT_EQ(milestonesOn(next)[0]->transform().position().y,
                            next.root().transform().position().y + 2);
        }
        p = &next;
    }
}

TEST_F(Course, ASingleUseEnemyIsPlacedAgainOnlyWhenEveryRedrawHitsAUsedOne) {
    // Replaces the fixture's prefab before first() loads it. The walker is now the sole enemy and
    // single-use, so after its first placement every redraw finds a used one.
    assets.write("Prefabs/Block.json", R"({"name": "Block", "children": [{"name": "Top", "components": [
        {"type": "Platform", "platformPrefabs": ["Block"], "enemies": ["Walker"], "enemiesSingle": [true],
         "pickups": ["Coin"], "pickupSprites": ["Art/p.art#unit"], "players": ["Milestone"]}]}]})");
    Platform* p = &first();
    int walkers = 0;
    for (int i = 0; i < 12; ++i) {
        p = &generate(*p);
        walkers += static_cast<int>(on<Enemy>(*p).size());
    }
    EXPECT_GT(walkers, 1) << "with every template used, the last draw is placed";
    // A repeated placement is recorded again, so the list grows with each walker and may hold the
    // same index several times.
    EXPECT_EQ(static_cast<int>(Level8_1::finishedEnimies.size()), walkers);
}

TEST_F(Course, APickupsSizeFollowsItsPicturesBounds) {
    struct Case {
        const char* picture;
        float scale; // 0: the template's own
    };
    // Pictures in units: 4 x 1, 1 x 2.5, 1 x 0.5, 1 x 1, 2 x 2.
    const Case cases[] = {{"wide4", 0.35f}, {"tall3", 0.5f}, {"narrow", 1.5f}, {"unit", 0}, {"two", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        assets.write("Prefabs/Block.json", platformTemplate(std::string("\"Art/p.art#") + c.picture + "\""));
        // Each picture gets a new world, which loads the Block.json just rewritten with that
        // picture as the single choice.
        world = std::make_unique<World>(assets.root());
        world->addSystem<Physics>(*world);
        course = &world->create("Course");
        Platform* p = &first();
        std::vector<CoinPickup*> coins;
        // Which content comes is random, so platforms are generated until one has coins. The limit
        // turns a course without coins into a failed assertion instead of an endless loop.
        for (int i = 0; i < 30 && coins.empty(); ++i) {
            p = &generate(*p);
            coins = on<CoinPickup>(*p);
        }
        ASSERT_FALSE(coins.empty());
        for (const CoinPickup* coin : coins) {
            EXPECT_EQ(coin->object().get<SpriteRenderer>()->sprite->path,
                      std::string("Art/p.art#") + c.picture);
            // A scale of 0 in the table stands for an untouched template, whose scale is 1; the
            // others are set equally on both axes.
            EXPECT_FLOAT_EQ(coin->transform().localScale().x, c.scale > 0 ? c.scale : 1);
            EXPECT_FLOAT_EQ(coin->transform().localScale().y, c.scale > 0 ? c.scale : 1);
        }
    }
}

TEST_F(Course, AMissileFlyingIntoAPlatformIsRemoved) {
    first();
    Object& m = world->create("Missle");
    m.transform().setPosition({-8, 0});
    auto& body = m.add<Rigidbody>();
    body.setGravityScale(0);
    // At 0.4 units a step the missile's front reaches the platform's left edge at x -3 in the 13th
    // step, within the 20 frames run below. A step is far shorter than the 6 unit platform, so it
    // cannot jump across.
    body.setVelocity({20, 0});
    auto& box = m.add<BoxCollider>();
    box.setSize({0.3f, 0.3f});
    box.setTrigger(true);
    m.add<Missle>();
    // The Ref can still be asked after the object is gone, which the plain reference m cannot.
    Ref<Object> missile = &m;
    frames(20);
    EXPECT_FALSE(missile);
}

} // namespace
