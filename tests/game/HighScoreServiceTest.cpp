/*
 * Drives the high-score service over real HTTP: a server thread listens on a loopback port, and
 * submissions reach it as a doubly Base64-encoded UserToken header. An accepted one is stored per
 * device in a database file and answered with a quoted OK table in which a star marks the sender's
 * row; a refused one must store nothing. The last test puts the game's own Rating component at the
 * client end, so both sides' formats are checked against each other.
 */
#include "HighScoreService.hpp"

#include "LevelManager/Scripts/LevelManager.hpp"
#include "Scripts/Rating.hpp"
#include "engine/net/Base64.hpp"
#include "engine/net/HttpSystem.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "engine/ui/Graphic.hpp"
#include "support/TestWorld.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string endpoint = "/VellmoorApi/api/Visitors/GetHightScore_3?usertoken=8472359473";
// Taken from the game's default settings, so an accepted submission also shows that game and
// service agree on the token.
const std::string appToken = engine::Settings{}.highscoreAppToken;

std::string encode(const std::string& submission) {
    return engine::base64Encode(engine::base64Encode(submission));
}

// The real service, in-process, on a free loopback port with a fresh database.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override { start(20); }
    // No request may be running when the files go, so the server stops first. The -wal and -shm
    // files are SQLite's side files and may be absent, which remove() tolerates.
    void TearDown() override {
        stop();
        for (auto suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(database.string() + suffix);
    }
    void start(int tableRows) {
        // Process id and test name keep parallel runs apart, while a second start() within one
        // test gets the same path and so reopens the same data.
        database = std::filesystem::temp_directory_path() /
                   ("ew-service-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sqlite");
        config.tableRows = tableRows;
        table = std::make_unique<highscore::ScoreTable>(database);
        server = std::make_unique<httplib::Server>();
        highscore::serve(*server, config, *table);
        // Binding comes before the thread starts, so port is known here; the wait below holds
        // start() back until the server is running, ready for a request or for stop().
        port = server->bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server->listen_after_bind(); });
        while (!server->is_running())
            std::this_thread::yield();
    }
    // Stopping ends the listen call the thread sits in, which lets join() return. A second start()
    // needs this first, since assigning to a thread that is still joinable ends the program.
    void stop() {
        server->stop();
        thread.join();
    }
    httplib::Result get(const std::string& target, const httplib::Headers& headers) {
        httplib::Client client("127.0.0.1", port);
        return client.Get(target, headers);
    }
    // Submits "device|stars|score|name|token" and returns the reply's body ("" for none).
    std::string submit(const std::string& device, int stars, int score, const std::string& name) {
        auto result =
            get(endpoint, {{"UserToken", encode(device + "|" + std::to_string(stars) + "|" +
                                                std::to_string(score) + "|" + name + "|" + appToken)}});
        EXPECT_TRUE(result && result->status == 200) << (result ? result->body : "no reply");
        return result ? result->body : "";
    }

    highscore::ServiceConfig config;
    std::filesystem::path database;
    std::unique_ptr<highscore::ScoreTable> table;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
};

} // namespace

TEST_F(ServiceTest, BadRequestsAreRefusedAndNothingIsStored) {
    const std::string good = "device-0001|5|2500|Ann|" + appToken;
    auto with = [](std::string submission) { return httplib::Headers{{"UserToken", encode(submission)}}; };
    struct Case {
        std::string what, target;
        httplib::Headers headers;
        int status;
    };
    // A wrong or missing usertoken, or a full set of fields with a wrong token, gives 403; a
    // submission that cannot be read gives 400, so dropping the token field altogether is 400 and
    // not 403. Device names of 9 and 65 characters lie outside the accepted range, while the 11 of
    // device-0001 lie inside.
    const std::vector<Case> cases{
        {"wrong path", "/VellmoorApi/api/Visitors/GetHightScore_2?usertoken=8472359473", with(good), 404},
        {"no query value", "/VellmoorApi/api/Visitors/GetHightScore_3", with(good), 403},
        {"wrong query value", "/VellmoorApi/api/Visitors/GetHightScore_3?usertoken=1111111111", with(good),
         403},
        {"two query values", endpoint + "&usertoken=1111111111", with(good), 403},
        {"no header", endpoint, {}, 400},
        {"two headers", endpoint, {{"UserToken", encode(good)}, {"UserToken", encode(good)}}, 400},
        {"not Base64", endpoint, {{"UserToken", "!!!!"}}, 400},
        {"Base64 only once", endpoint, {{"UserToken", engine::base64Encode(good)}}, 400},
        {"wrong token", endpoint, with("device-0001|5|2500|Ann|" + std::string(40, '0')), 403},
        {"no token", endpoint, with("device-0001|5|2500|Ann"), 400},
        {"device too short", endpoint, with("device-01|5|2500|Ann|" + appToken), 400},
        {"device too long", endpoint, with(std::string(65, 'd') + "|5|2500|Ann|" + appToken), 400},
        {"device with a slash", endpoint, with("device/0001|5|2500|Ann|" + appToken), 400},
        {"too many stars", endpoint, with("device-0001|97|2500|Ann|" + appToken), 400},
        {"negative stars", endpoint, with("device-0001|-1|2500|Ann|" + appToken), 400},
        {"stars not a number", endpoint, with("device-0001|1e2|2500|Ann|" + appToken), 400},
        {"score too high", endpoint, with("device-0001|5|1000000001|Ann|" + appToken), 400},
        {"score with letters", endpoint, with("device-0001|5|25x0|Ann|" + appToken), 400},
        {"name too long", endpoint, with("device-0001|5|2500|" + std::string(41, 'n') + "|" + appToken), 400},
        {"name with a tab", endpoint, with("device-0001|5|2500|A\tB|" + appToken), 400},
        {"name not UTF-8", endpoint, with("device-0001|5|2500|A\xff|" + appToken), 400},
        {"header over 4 KiB", endpoint, {{"UserToken", std::string(5000, 'Q')}}, 431},
        {"header over the library's limit", endpoint, {{"UserToken", std::string(20000, 'Q')}}, 400},
    };
    for (const Case& c : cases) {
        auto result = get(c.target, c.headers);
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->status, c.status) << c.what;
        EXPECT_FALSE(result->body.empty()) << c.what;
        EXPECT_EQ(result->body.find("OK|"), std::string::npos) << c.what;
    }
    httplib::Client client("127.0.0.1", port);
    auto posted = client.Post(endpoint, with(good), "{}", "application/json");
    ASSERT_TRUE(posted);
    EXPECT_GE(posted->status, 400);
    EXPECT_LT(posted->status, 500);
    EXPECT_EQ(table->rowCount(), 0);

    // Still serving after all of that.
    submit("device-0001", 5, 2500, "Ann");
    EXPECT_EQ(table->rowCount(), 1);
}

// The replies are raw literals, so \t and \n in them are a backslash and a letter, as sent inside
// the quoted string, and not control characters. An empty name shows as a dash. The last name is
// 18 one-byte and 11 two-byte letters, 18 + 22 = 40 bytes.
TEST_F(ServiceTest, AGoodSubmissionIsStoredAndShownInTheTable) {
    EXPECT_EQ(submit("device-0001", 5, 2500, "Ann"), R"("OK|1\tAnn\t5\t2500\t*")");
    // Everything between the score and the last field is the name, bars included; quotes and
    // backslashes, which the game cannot unpack, show as ' and /.
    EXPECT_EQ(submit("device-0002", 9, 4000, "A|B \"C\\D\""),
              R"("OK|1\tA|B 'C/D'\t9\t4000\t*\n2\tAnn\t5\t2500")");
    EXPECT_EQ(submit("device-0003", 0, 0, ""),
              R"("OK|1\tA|B 'C/D'\t9\t4000\n2\tAnn\t5\t2500\n3\t-\t0\t0\t*")");
    EXPECT_EQ(table->rowCount(), 3);
    // Names of 40 bytes, multi-byte characters included, are accepted.
    EXPECT_NE(submit("device-0004", 1, 1, std::string(18, 'x') + "ëëëëëëëëëëë").find("\\t*"),
              std::string::npos);
}

TEST_F(ServiceTest, EachDeviceKeepsOneRowWithItsBestResult) {
    submit("device-0001", 5, 2500, "Ann");
    // A worse result renames but keeps the best score and its stars.
    EXPECT_EQ(submit("device-0001", 9, 1000, "Anna"), R"("OK|1\tAnna\t5\t2500\t*")");
    // The same score with more stars is better.
    EXPECT_EQ(submit("device-0001", 6, 2500, "Anna"), R"("OK|1\tAnna\t6\t2500\t*")");
    EXPECT_EQ(table->rowCount(), 1);

    // Ties go to whoever got there first; the table survives a restart.
    submit("device-0002", 6, 2500, "Bo");
    // start() builds the new table before it lets go of the old one, so the old one is closed here
    // first to keep two from having the file open.
    stop();
    table.reset();
    start(2);
    // Two rows are asked for, yet the sender is third, so its own row follows the top two with its
    // true rank.
    EXPECT_EQ(submit("device-0003", 1, 100, "Cy"),
              R"("OK|1\tAnna\t6\t2500\n2\tBo\t6\t2500\n3\tCy\t1\t100\t*")");
    EXPECT_EQ(table->rowCount(), 3);
}

TEST_F(ServiceTest, RatingRoundTrip) {
    LevelManager::ResetProgressTables();
    const auto prefsFile = database.string() + ".prefs";
    {
        // prefs and settings are declared before the world, which is given pointers to them, and
        // so outlive it; the block closes the lot before the files are removed.
        engine::PreferenceStore prefs(prefsFile);
        // Rating sends the sums over the levels: 3 + 3 + 2 = 8 stars and 1800 + 1600 + 1100 = 4500
        // points.
        prefs.setString("Star_Number", "3,3,2");
        prefs.setString("Score_Number", "1800,1600,1100");
        prefs.setString(Rating::PLAYER_NAME, "Zoë");
        engine::Settings settings;
        settings.highscoreAddress = "http://127.0.0.1:" + std::to_string(port);

        engine::World world;
        world.setService<engine::PreferenceStore>(&prefs);
        world.setService<engine::Settings>(&settings);
        world.addSystem<engine::HttpSystem>(world);
        auto& object = world.create("HighScores");
        auto& rating = object.add<Rating>();
        rating.txtHighScores = &world.create("Table", &object).add<engine::Text>();
        testing_support::runFrames(world, 1);
        rating.SetHighScore();
        // The reply comes in real time from another thread, which no number of simulated frames
        // can hasten, hence a wall-clock limit and the short sleep in the loop.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (rating.routineCount() > 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp);
            testing_support::runFrames(world, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(prefs.getString(Rating::HIGH_SCORES), "1\tZoë\t8\t4500\t*");
        EXPECT_EQ(rating.txtHighScores->text, "1\tZoë\t8\t4500\t*");
    }
    EXPECT_EQ(table->rowCount(), 1);
    for (auto suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(prefsFile + suffix);
}
