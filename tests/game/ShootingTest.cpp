/*
 * Feeds the aim settings and death bonuses of several stages to the shared shooting code and
 * compares each outcome with a table. One test sends each stage's Aim through FireAimed and reads
 * the copy's position, scale and velocity; the other sends each deathBonus through GiveDeathBonus
 * and reads the session's score. The world, shot and session come from the ShootingStage fixture.
 */
#include "Scripts/Levels/Shooting.hpp"

#include "Scripts/Levels/Level5_6.hpp"
#include "Scripts/Levels/Level7_1.hpp"
#include "Scripts/Levels/Level8_1.hpp"
#include "ShootingStage.hpp"

using namespace engine;
using shooting_test::ShootingStage;

namespace {

using Aimed = ShootingStage;

TEST_F(Aimed, EachMakerShootsLevelWhenNearInHeightAndSteeplyOtherwise) {
    struct Case {
        const char* maker;
        shooting::Aim aim;
        Vec3 target; // the shooter is at the origin
        Vec2 velocity;
        Vec2 scale;
    };
    // The rows sit on both sides of each height limit: for 5_6 a difference of 0.9 still shoots
    // level and 1 shoots steeply. Scale x follows the side the target is on. Scale y is -1
    // whenever the target is higher, even for a level shot, as the 1.9 row shows.
    const Case cases[] = {
        {"5_6 level", Level5_6::aim, {10, -0.9f}, {15, 0}, {1, 1}},
        {"5_6 one above", Level5_6::aim, {10, 1}, {5, 10}, {1, -1}},
        {"5_6 below, left", Level5_6::aim, {-10, -3}, {-5, -10}, {-1, 1}},
        {"7_1 enemy level", Level7_1::enemyAim, {-10, 1.9f}, {-20, 0}, {-1, -1}},
        {"7_1 enemy above", Level7_1::enemyAim, {10, 2}, {8, 15}, {1, -1}},
        {"7_1 player level", Level7_1::playerAim, {10, -1.5f}, {15, 0}, {1, 1}},
        {"7_1 player below", Level7_1::playerAim, {10, -2}, {5, -10}, {1, 1}},
        {"8_1 never level", Level8_1::aim, {10, 0}, {5, -10}, {1, 1}},
        {"8_1 above", Level8_1::aim, {-10, 0.5f}, {-5, 10}, {-1, -1}},
        {"same x counts as left", Level5_6::aim, {0, 0}, {-15, 0}, {-1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maker);
        // The copy's place {3, 4} differs from the shooter's {0, 0} on purpose. If the aim were
        // measured from the copy, the "one above" row would see its target 3 below and shoot down.
        Object* copy = shooting::FireAimed(*world, *shot, {3, 4, 0}, {0, 0, 0}, c.target, c.aim);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->transform().position().xy(), (Vec2{3, 4}));
        const Vec3 scale = copy->transform().localScale();
        EXPECT_EQ((Vec2{scale.x, scale.y}), c.scale);
        EXPECT_EQ(copy->get<Rigidbody>()->velocity(), c.velocity);
    }
}

TEST_F(Aimed, TheDeathBonusFallsWithEachForgivenDeath) {
    struct Case {
        int dieCount;
        int stage5_6;
        int stage7_1;
    };
    // Three deaths already use up both bonuses; seven checks that going further still gives 0 and
    // not a negative score.
    for (const Case c :
         {Case{0, 500, 300}, Case{1, 300, 200}, Case{2, 100, 100}, Case{3, 0, 0}, Case{7, 0, 0}}) {
        SCOPED_TRACE(c.dieCount);
        session->score = 0;
        shooting::GiveDeathBonus(*session, c.dieCount, Level5_6::deathBonus);
        EXPECT_EQ(session->score, c.stage5_6);
        session->score = 0;
        shooting::GiveDeathBonus(*session, c.dieCount, Level7_1::deathBonus);
        EXPECT_EQ(session->score, c.stage7_1);
    }
}

} // namespace
