/*
 * Checks the intros of world 3, the boy's change of animations and colliders, and a spawner that
 * sends enemies in rounds. The stage writes its animation sets and enemy templates as asset files
 * first and then loads them by name, as the scripts' fields expect loaded objects. The spawner
 * stage adds a zone and a visitor whose entry starts the sending. Since rounds come every 5
 * seconds, those tests depend on where in a round each check falls.
 */
#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "PlayerTestWorld.hpp"
#include "Scripts/CoinPickup.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/Levels/Level3_1.hpp"
#include "Scripts/Levels/Level3_3.hpp"
#include "Scripts/Levels/Level3_3_Enimies.hpp"
#include "Scripts/Levels/Level3_4.hpp"
#include "engine/scene/SceneLibrary.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using namespace player_test;

namespace {

// The intro triggers of world 3 with the player's own parameters.
const char* stageAnimations = R"({"parameters": {"Level3_1_intro": "trigger", "Level3_3_intro": "trigger",
    "Level3_4_intro": "trigger", "IsRunning": false, "IsClimbing": false, "IsSwim1": false},
    "default": "idle", "states": {"idle": {"frames": ["Art/test.art#dot"]}}, "transitions": []})";

// An enemy template as the spawner's are made: a body without gravity, a box, and a coin it carries.
std::string enemyTemplate(const std::string& name) {
    // The speed of 2 and the killWait of 4 differ on purpose from the 6 and 0 expected of a
    // spawned enemy, so the checks can tell the spawner's values from the template's. The name is
    // spliced into the JSON and must need no escaping.
    return R"({"name": ")" + name + R"(", "layer": "Enemy", "components": [
        {"type": "Rigidbody", "gravityScale": 0}, {"type": "BoxCollider"},
        {"type": "Enemy", "moveSpeed": 2, "dontRandomSpeed": true, "killWait": 4}],
      "children": [{"name": "Coin", "components": [{"type": "CoinPickup"}]}]})";
}

// A stage of world 3 built in code: a level session with the given lives, ground and the player
// drawn with the world's intro triggers.
struct World3Stage : StageWorld {
    GamePlay* session = nullptr;
    Ref<Player> boy;

    explicit World3Stage(int lives = 5) {
        assets.write("Animations/Stage3.json", stageAnimations);
        // The same contents as Stage3, but loaded from another file as a set of its own, so
        // comparing the pointers shows which of the two the boy has.
        assets.write("Animations/WithLina.json", stageAnimations);
        assets.write("Prefabs/Wolf.json", enemyTemplate("Wolf"));
        assets.write("Prefabs/Boar.json", enemyTemplate("Boar"));
        session = &world->create("GamePlay").add<GamePlay>();
        session->playerLives = lives;
        ground();
        boy = &player({0, 0});
        boy->object().get<Animator>()->setAnimationSet(animations("Stage3"));
    }
    std::shared_ptr<const AnimationSet> animations(const std::string& name) {
        std::string error;
        auto set = AnimationSet::loadAsset(world->assets(), "Animations/" + name, error);
        EXPECT_TRUE(set) << error;
        return set;
    }
    std::shared_ptr<const Template> prefab(const std::string& name) {
        std::string error;
        // Takes the bare name, such as "Wolf" for the file written as Prefabs/Wolf.json, whereas
        // the animation sets are loaded with their folder in front.
        auto t = Template::loadAsset(world->assets(), name, error);
        EXPECT_TRUE(t) << error;
        return t;
    }
    BodyType playerBody() const { return boy->object().get<Rigidbody>()->bodyType(); }
    Animator& playerAnimator() const { return *boy->object().get<Animator>(); }
};

class Level3 : public ::testing::Test {
protected:
    // The progress tables are static, so what one test leaves there would reach the next.
    void SetUp() override { LevelManager::ResetProgressTables(); }
};

// ---- Intros --------------------------------------------------------------------------------------

struct IntroCase {
    const char* script;
    const char* trigger;
    double seconds;
    // Adds the script. Its type is a template argument fixed at compile time, so the table holds a
    // function instead of the type.
    std::function<void(Object&)> add;
};

TEST_F(Level3, IntroOnlyStagesHoldTheBoyForTheirSecondsOnAFullSetOfLives) {
    // The seconds are the length of each intro, and the checks below fall just before and just
    // after it.
    const std::vector<IntroCase> cases = {
        {"Level3_1", "Level3_1_intro", 12, [](Object& o) { o.add<Level3_1>(); }},
        {"Level3_4", "Level3_4_intro", 17, [](Object& o) { o.add<Level3_4>(); }},
    };
    for (const IntroCase& c : cases)
        for (int lives : {6, 5, 4}) {
            // 6 lives is there as well as 5 to show that the limit is "more than 4" and not
            // "exactly 5".
            SCOPED_TRACE(std::string(c.script) + " with " + std::to_string(lives) + " lives");
            World3Stage stage(lives);
            c.add(stage.world->create(c.script));
            stage.frames(1);
            const bool intro = lives > 4;
            EXPECT_EQ(stage.playerAnimator().getBool(c.trigger), intro);
            EXPECT_EQ(stage.playerBody(), intro ? BodyType::static_ : BodyType::dynamic);
            // For the 12 s intro this reaches about 11.9 s, with the boy still held, and the next
            // 0.2 s go past 12, when he must be free.
            stage.seconds(c.seconds - 0.1);
            EXPECT_EQ(stage.playerBody(), intro ? BodyType::static_ : BodyType::dynamic);
            stage.seconds(0.2);
            EXPECT_EQ(stage.playerBody(), BodyType::dynamic);
        }
}

TEST_F(Level3, Stage3GivesTheBoyLinasAnimationsAfterTheIntroAndTheWideCollidersAtOnce) {
    for (int lives : {5, 4}) {
        SCOPED_TRACE(lives);
        World3Stage stage(lives);
        // Taken before the script exists, for comparison once it has run.
        const auto own = stage.playerAnimator().animationSet();
        const auto withLina = stage.animations("WithLina");
        stage.world->create("Level3_3").add<Level3_3>().withLinaAnimator = withLina;
        stage.frames(1);

        const auto* capsule = stage.boy->object().get<CapsuleCollider>();
        const auto* feet = stage.boy->object().get<BoxCollider>();
        // The script widens the colliders in x and keeps their heights. It does so in the first
        // frame, with or without an intro.
        EXPECT_EQ(capsule->size(), (Vec2{1.9f, capsuleSize.y}));
        EXPECT_EQ(feet->size(), (Vec2{1.7f, feetSize.y}));
        if (lives > 4) {
            EXPECT_TRUE(stage.playerAnimator().getBool("Level3_3_intro"));
            EXPECT_EQ(stage.playerAnimator().animationSet(), own) << "his own set plays the intro";
            EXPECT_EQ(stage.playerBody(), BodyType::static_);
            // Past the end of the intro, after which the set is swapped and the body moves again.
            // With 4 lives both are already true after the first frame, so the checks below serve
            // both cases.
            stage.seconds(8.1);
        }
        EXPECT_EQ(stage.playerAnimator().animationSet(), withLina);
        EXPECT_EQ(stage.playerBody(), BodyType::dynamic);
    }
}

TEST_F(Level3, Stage3WithoutLinasSetKeepsTheBoysOwn) {
    // 4 lives skip the intro, so a wrong swap to the null set would show after one frame.
    World3Stage stage(4);
    const auto own = stage.playerAnimator().animationSet();
    stage.world->create("Level3_3").add<Level3_3>();
    stage.frames(1);
    EXPECT_EQ(stage.playerAnimator().animationSet(), own);
}

// ---- The spawner ---------------------------------------------------------------------------------

struct SpawnerStage : World3Stage {
    Level3_3_Enimies* spawner = nullptr;
    Object* visitor = nullptr;

    // Everything is in place before the closing frame: the templates are in the spawner's list and
    // the visitor stands 30 units away from the area. Passing 4 lives keeps the boy's stage at the
    // count without an intro.
    explicit SpawnerStage(const std::vector<std::string>& templates) : World3Stage(4) {
        Object& s = world->create("Spawner");
        s.transform().setPosition({30, 10});
        auto& area = s.add<BoxCollider>();
        area.setSize({2, 2});
        area.setTrigger(true);
        spawner = &s.add<Level3_3_Enimies>();
        for (const std::string& name : templates)
            spawner->enimies.push_back(prefab(name));
        visitor = &world->create("Visitor");
        visitor->transform().setPosition({60, 10});
        visitor->add<Rigidbody>().setGravityScale(0);
        visitor->add<BoxCollider>();
        frames(1);
    }
    // The visitor steps into the spawner's area and out again.
    void enter() {
        visitor->transform().setPosition({30, 10});
        frames(2);
        visitor->transform().setPosition({60, 10});
        frames(1);
    }
    // The names come in the order findAll gives them, and the tests count on the longest-standing
    // enemy being first.
    std::vector<std::string> enemies() const {
        std::vector<std::string> names;
        for (Enemy* e : world->findAll<Enemy>())
            names.push_back(e->object().name());
        return names;
    }
    // Matches part of the name, because a spawned enemy is called "Wolf(Clone)" and not "Wolf".
    // The frame at the end lets the removal take effect before anything is checked.
    void removeEnemies(const std::string& name) {
        for (Enemy* e : world->findAll<Enemy>())
            if (e->object().name().find(name) != std::string::npos)
                world->remove(e->object());
        frames(1);
    }
};

using Names = std::vector<std::string>;

TEST_F(Level3, SpawnerSendsEachTemplateOnlyWhileNoneOfItsEnemiesIsLeftAndFourAtMost) {
    SpawnerStage stage({"Wolf", "Boar"});
    // The entry sends the first wolf at once and sets the beat: later rounds fall about 5, 10, 15,
    // 20 and 25 s from here, and the checks at about 2.5, 7.5, 17.5, 22.5 and 27.5 s.
    stage.enter();
    EXPECT_EQ(stage.enemies(), (Names{"Wolf(Clone)"}));
    stage.seconds(2.5); // the checks below fall between rounds
    stage.enter();      // while the next template is due, entering starts nothing more
    stage.seconds(5);
    EXPECT_EQ(stage.enemies(), (Names{"Wolf(Clone)", "Boar(Clone)"}));

    // Both are in the scene at 10 s and 15 s: nothing is sent.
    stage.seconds(10);
    // Counts enemies sent, not rounds: four rounds have passed, but in two of them both kinds were
    // still in the scene.
    EXPECT_EQ(stage.spawner->count, 2);
    stage.removeEnemies("Wolf");
    stage.seconds(5);
    EXPECT_EQ(stage.enemies(), (Names{"Boar(Clone)", "Wolf(Clone)"})) << "a wolf again, once none is left";
    EXPECT_EQ(stage.spawner->count, 3);

    stage.removeEnemies("Wolf");
    stage.removeEnemies("Boar");
    stage.seconds(5);
    EXPECT_EQ(stage.spawner->count, 4);
    // Either template may have supplied the fourth enemy, so both names are cleared.
    stage.removeEnemies("Wolf");
    stage.removeEnemies("Boar");
    // A new entry after the fourth does not begin the count again, even with 20 s to send in.
    stage.enter();
    stage.seconds(20);
    EXPECT_TRUE(stage.enemies().empty()) << "four in all";
    EXPECT_EQ(stage.spawner->count, 4);
}

TEST_F(Level3, SpawnedEnemiesAreFastDieAtOnceAndCarryACoinOfTwoHundred) {
    SpawnerStage stage({"Wolf"});
    std::vector<int> sentAtFrame;
    for (int frame = 0; frame < 1000; ++frame) {
        // Inside for the first two frames and then away for good, so one entry has to carry all
        // the rounds.
        stage.visitor->transform().setPosition({frame < 2 ? 30.0f : 60.0f, 10});
        for (Enemy* e : stage.world->findAll<Enemy>()) {
            // Each enemy is removed in the frame in which it is found, so it is recorded once, and
            // the next round finds none of its kind left and may send again.
            sentAtFrame.push_back(frame);
            EXPECT_EQ(e->moveSpeed, 6);
            EXPECT_EQ(e->killWait, 0);
            EXPECT_EQ(e->object().getInChildren<CoinPickup>()->scoreValue, 200);
            // Checked on first sight, before the enemy has run far: at speed 6, the 0.2 allowed is
            // about 0.03 s of running.
            EXPECT_NEAR(e->transform().position().x, 30, 0.2) << "sent from the spawner";
            stage.world->remove(e->object());
        }
        stage.frames(1);
    }
    ASSERT_EQ(sentAtFrame.size(), 4u) << "four killed quickly: four sent";
    // 5 / step is the number of frames in 5 seconds, and one frame is allowed for rounding of the
    // timer.
    for (std::size_t i = 1; i < sentAtFrame.size(); ++i)
        EXPECT_NEAR(sentAtFrame[i] - sentAtFrame[i - 1], 5 / step, 1) << "one every 5 seconds";
}

TEST_F(Level3, SpawnerWithoutTemplatesSendsNothing) {
    SpawnerStage stage({});
    stage.enter();
    // Long enough for the sending at entry and for the round 5 s later, both of which must cope
    // with an empty list.
    stage.seconds(6);
    EXPECT_TRUE(stage.enemies().empty());
    EXPECT_EQ(stage.spawner->count, 0);
}

} // namespace
