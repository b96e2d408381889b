/*
 * Runs a GameSession in a small stage, written as JSON to a temporary folder, and checks the
 * score, lives and stars it keeps and draws. The scene ties the component to its labels and stars
 * by path, and the tests read back what it drew on them. The session outlives a reload of the
 * stage, but goes when the last life is lost.
 */
#include "Scripts/GameSession.hpp"

#include "engine/core/World.hpp"
#include "engine/ui/Graphic.hpp"
#include "support/TestWorld.hpp"

#include <gtest/gtest.h>

using testing_support::runFrames;
using testing_support::TempAssets;

namespace {

class GameSessionTest : public ::testing::Test {
protected:
    // The order sets the scene indices: losing the last life must end at index 0, which is Main
    // Menu here.
    TempAssets assets{{"Main Menu", "Stage"}};
    std::unique_ptr<engine::World> world;

    void SetUp() override {
        assets.write("Scenes/Stage.json", R"({"objects": [{"name": "Session",
            "components": [{"type": "GameSession", "livesText": "Session/Lives", "scoreText": "Session/Score",
                            "Star1": "Session/S1", "Star2": "Session/S2", "Star3": "Session/S3"}],
            "children": [{"name": "Lives", "components": [{"type": "Text"}]}, {"name": "Score", "components": [{"type": "Text"}]},
                         {"name": "S1", "components": [{"type": "UiImage"}]}, {"name": "S2", "components": [{"type": "UiImage"}]},
                         {"name": "S3", "components": [{"type": "UiImage"}]}]}]})");
        world = std::make_unique<engine::World>(assets.root());
        ASSERT_TRUE(world->loadSceneNow("Stage"));
        runFrames(*world, 1);
    }
    GameSession& session() { return *world->find<GameSession>(); }
    std::string shown(const char* name) {
        return session().object().transform().find(name)->get<engine::Text>()->text;
    }
    engine::Color star(const char* name) {
        return session().object().transform().find(name)->get<engine::UiImage>()->color;
    }
};

} // namespace

TEST_F(GameSessionTest, FiveThousandPointsGiveALife) {
    EXPECT_EQ(shown("Lives"), "3");
    EXPECT_EQ(shown("Score"), "0");
    session().AddToScore(5000);
    EXPECT_EQ(session().playerLives, 4);
    EXPECT_EQ(session().nextScorePlusLive, 10000);
    EXPECT_EQ(shown("Lives"), "4");
    EXPECT_EQ(shown("Score"), "5,000");
    // 5,000 + 12,000 = 17,000 passes both 10,000 and 15,000, yet adds a single life.
    session().AddToScore(12000);
    EXPECT_EQ(session().playerLives, 5) << "one life per call";
}

TEST_F(GameSessionTest, ALostLifeReloadsKeepingTheScoreAndTheLastOneGoesBackToTheStart) {
    GameSession* kept = &session();
    kept->playerLives = 2;
    kept->AddToScore(700);
    kept->ProcessPlayerDeath();
    runFrames(*world, 2);
    EXPECT_EQ(world->sceneName(), "Stage");
    // The reloaded stage brings a Session object of its own, so a count of one with the old
    // address means the newcomer went and the old one stayed.
    ASSERT_EQ(world->findAll<GameSession>().size(), 1u);
    EXPECT_EQ(&session(), kept);
    EXPECT_EQ(kept->playerLives, 1);
    EXPECT_EQ(kept->score, 700);

    kept->ProcessPlayerDeath();
    runFrames(*world, 2);
    EXPECT_EQ(world->sceneIndex(), 0);
    EXPECT_TRUE(world->findAll<GameSession>().empty());
}

TEST_F(GameSessionTest, StarsAreWhiteUpToTheCountAndGreyAfter) {
    const engine::Color white{1, 1, 1, 1}, grey{0.5f, 0.5f, 0.5f, 1};
    session().DrawStars(2);
    EXPECT_EQ(star("S1"), white);
    EXPECT_EQ(star("S2"), white);
    EXPECT_EQ(star("S3"), grey);
    // Drawing again with a lower count must turn a star that was white back to grey.
    session().DrawStars(0);
    EXPECT_EQ(star("S1"), grey);
}
