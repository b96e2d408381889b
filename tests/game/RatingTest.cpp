/*
 * Drives Rating through real HTTP requests against a local server and checks what it sends, shows
 * and caches. The fixture points the settings at that server and gives the world a fresh
 * preference store and an HttpSystem. A typical test fills the store, sets the server's answer,
 * builds a Rating, runs a frame so that it starts, triggers a submission and calls settle until
 * the reply is handled. The server answers on its own threads, so what it records is shared under
 * a mutex.
 */
#include "Scripts/Rating.hpp"

#include "LevelManager/Scripts/LevelManager.hpp"
#include "Scripts/HighScoreTable.hpp"
#include "engine/net/Base64.hpp"
#include "engine/net/DeviceId.hpp"
#include "engine/net/HttpSystem.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "engine/prefs/Settings.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/UiRect.hpp"
#include "support/TestWorld.hpp"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using engine::PreferenceStore;

namespace {

// A stand-in for the high-score service: records what it receives and answers as told.
class FakeService {
public:
    FakeService() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            // The handler runs on a server thread while the test thread reads the same fields, so
            // both sides take the lock.
            std::lock_guard lock(mutex_);
            ++requests_;
            path_ = req.path;
            query_ = req.get_param_value("usertoken");
            token_ = req.get_header_value("UserToken");
            res.status = status_;
            res.set_content(body_, "application/json");
        });
        // Binding before the thread starts makes the port known at once. The system picks a free
        // one, so parallel test runs do not collide.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waiting here means that no test can send a request, and the destructor cannot call stop,
        // before the server is running.
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~FakeService() {
        // stop makes the listen call return. Without it the join would wait forever, and
        // destroying a thread that is still joinable ends the program.
        server_.stop();
        thread_.join();
    }
    // The answer holds for every later request until the next call, so set it before the
    // submission it is meant for.
    void answer(int status, std::string body) {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
    }
    int requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // The submission as sent: the header decoded twice.
    std::string submission() {
        std::lock_guard lock(mutex_);
        auto once = engine::base64Decode(token_);
        auto twice = once ? engine::base64Decode(*once) : std::nullopt;
        // A token that does not decode comes back inside a message, so a failed comparison shows
        // what was really sent.
        return twice.value_or("(not Base64 twice: " + token_ + ")");
    }
    std::string path() {
        std::lock_guard lock(mutex_);
        // Rebuilt from the path and this one parameter; other query parameters would not show up
        // here.
        return path_ + "?usertoken=" + query_;
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    int port_ = 0;
    int status_ = 200;
    std::string body_ = "\"OK|\"";
    int requests_ = 0;
    std::string path_, query_, token_;
};

class RatingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The score tables are static and would otherwise carry over from the test before.
        LevelManager::ResetProgressTables();
        file = std::filesystem::temp_directory_path() /
               ("ew-rating-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sqlite");
        std::filesystem::remove(file);
        prefs = std::make_unique<PreferenceStore>(file);
        settings.highscoreAddress = service.address();
        world.setService<PreferenceStore>(prefs.get());
        world.setService<engine::Settings>(&settings);
        world.addSystem<engine::HttpSystem>(world);
    }
    void TearDown() override {
        prefs.reset();
        for (auto suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(file.string() + suffix);
    }

    // A Rating with a table text (the high-score screen), or without one (submits on its first frame).
    Rating& makeRating(bool withTable) {
        auto& object = world.create("Rating");
        auto& rating = object.add<Rating>();
        // The text is a child of the rating's object, and the pointer is set before the first
        // frame, when Rating decides whether to submit by itself.
        if (withTable)
            rating.txtHighScores = &world.create("Table", &object).add<engine::Text>();
        return rating;
    }
    // Runs frames until the rating's requests are answered and handled.
    void settle(Rating& rating) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // At least one frame runs before the check, because a Rating that has not started yet has
        // no routines and would look finished.
        do {
            // A failed assertion returns from settle only; the calling test carries on with its
            // own checks.
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "no reply was handled";
            testing_support::runFrames(world, 1);
            // The short sleep gives the server thread time to answer instead of spinning through
            // frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (rating.routineCount() > 0);
    }

    // Members are destroyed in reverse order, so the world and its HttpSystem are gone before the
    // server stops.
    FakeService service;
    std::filesystem::path file;
    std::unique_ptr<PreferenceStore> prefs;
    engine::Settings settings;
    engine::World world;
};

} // namespace

TEST_F(RatingTest, SubmitsDeviceStarsScoreNameAndTokenOnTheFirstFrameWithoutATable) {
    // The stored lists are sent as sums: 3+2+1 is 6 stars and 1500+900+600 is 3000 points.
    prefs->setString("Star_Number", "3,2,1");
    prefs->setString("Score_Number", "1500,900,600");
    prefs->setString(Rating::PLAYER_NAME, "Ann|B");
    Rating& rating = makeRating(false);
    settle(rating);

    ASSERT_EQ(service.requests(), 1);
    EXPECT_EQ(service.path(), "/VellmoorApi/api/Visitors/GetHightScore_3?usertoken=8472359473");
    const std::string device = Rating::ChooseDeviceID(engine::deviceUniqueIdentifier(), *prefs);
    EXPECT_GT(device.size(), 9u);
    // The bar inside the name is sent as it is, so this submission has one more separator than its
    // fields need.
    EXPECT_EQ(service.submission(), device + "|6|3000|Ann|B|" + settings.highscoreAppToken);
    EXPECT_EQ(rating.scores, 3000);
    EXPECT_EQ(prefs->getString(Rating::HIGH_SCORES), "");
}

TEST_F(RatingTest, RepliesAreUnpackedAndFailuresKeepTheCache) {
    const std::string failure = Rating::FAILURE_TEXT;
    struct Case {
        std::string cached;
        int status;
        std::string body;
        std::string stored;
    };
    // In the raw strings \t and \n are JSON escapes, which unpacking turns into real tabs and line
    // breaks. A body that is not an OK string leaves a usable cache alone. A cache of white space
    // counts as none, so the failure text replaces it, in the store as well as on screen.
    const std::vector<Case> cases{
        {"", 200, R"("OK|1\tAnn\t6\t3000\n2\tBo\t3\t900")", "1\tAnn\t6\t3000\n2\tBo\t3\t900"},
        {"old table", 200, R"("OK|1\tAnn\t6\t3000")", "1\tAnn\t6\t3000"},
        {"old table", 200, "Service Unavailable", "old table"},
        {"", 200, "<html>error</html>", failure},
        {"old table", 500, "oops", "old table"},
        {"", 500, "oops", failure},
        {" \n\t", 403, "forbidden", failure},
        // A reply is a reply whatever its status: the body decides.
        {"", 404, R"("OK|x")", "x"},
    };
    for (const Case& c : cases) {
        prefs->setString(Rating::HIGH_SCORES, c.cached);
        service.answer(c.status, c.body);
        Rating& rating = makeRating(true);
        // This frame starts the Rating. With a table text it only shows the cache and sends
        // nothing until SetHighScore is called.
        testing_support::runFrames(world, 1);
        EXPECT_EQ(rating.txtHighScores->text, c.cached) << "the cache shows before any request";
        rating.SetHighScore();
        settle(rating);
        EXPECT_EQ(prefs->getString(Rating::HIGH_SCORES), c.stored) << c.body;
        EXPECT_EQ(rating.txtHighScores->text, c.stored) << c.body;
        // Each round removes its Rating, so the next one starts alone in the same world.
        world.remove(rating.object());
    }
}

TEST_F(RatingTest, ARefusedEntryIsShownAsRefusedAndTheCacheIsKept) {
    for (const std::string cached : {"", "1\tAnn\t6\t3000"}) {
        prefs->setString(Rating::HIGH_SCORES, cached);
        service.answer(400, "the name is longer than 40 bytes\n");
        Rating& rating = makeRating(true);
        testing_support::runFrames(world, 1);
        rating.SetHighScore();
        settle(rating);
        // The reason from the 400 reply follows the refusal text, without its line break. Unlike
        // the failure text it is never stored, so the cache stays as it was even when there was
        // none.
        EXPECT_EQ(rating.txtHighScores->text,
                  std::string(Rating::REFUSED_TEXT) + "the name is longer than 40 bytes");
        EXPECT_EQ(prefs->getString(Rating::HIGH_SCORES), cached);
        world.remove(rating.object());
    }
}

TEST_F(RatingTest, NoServerShowsTheFailureOnlyWithoutACache) {
    // A service address on which nothing listens: a port the system handed out, closed again.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the system to choose one, and getsockname reads the choice back. As the
    // socket is closed and never listened, connecting to that port is refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    close(socket);
    settings.highscoreAddress = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    for (const std::string cached : {"", "1\tAnn\t6\t3000"}) {
        prefs->setString(Rating::HIGH_SCORES, cached);
        Rating& rating = makeRating(true);
        testing_support::runFrames(world, 1);
        rating.SetHighScore();
        settle(rating);
        const std::string expected = cached.empty() ? Rating::FAILURE_TEXT : cached;
        EXPECT_EQ(prefs->getString(Rating::HIGH_SCORES), expected);
        EXPECT_EQ(rating.txtHighScores->text, expected);
        world.remove(rating.object());
    }
    // The fixture's own server is still running, so a count of 0 shows that the requests went to
    // the changed address.
    EXPECT_EQ(service.requests(), 0);
}

TEST_F(RatingTest, TheScreenShowsTheCacheAndTheScoreWithGroupSeparators) {
    prefs->setString(Rating::HIGH_SCORES, "cached");
    // The last row shows that the sum is grouped, not the stored text: 1000 plus 999000 is
    // 1,000,000.
    const std::vector<std::pair<std::string, std::string>> cases{{"0", "0"},
                                                                 {"999", "999"},
                                                                 {"1000", "1,000"},
                                                                 {"1234567", "1,234,567"},
                                                                 {"1000,999000", "1,000,000"}};
    for (const auto& [stored, shown] : cases) {
        prefs->setString("Score_Number", stored);
        Rating& rating = makeRating(true);
        rating.myHighScore = &world.create("Mine", &rating.object()).add<engine::Text>();
        testing_support::runFrames(world, 1);
        EXPECT_EQ(rating.myHighScore->text, shown);
        EXPECT_EQ(rating.txtHighScores->text, "cached");
        world.remove(rating.object());
    }
    testing_support::runFrames(world, 2);
    EXPECT_EQ(service.requests(), 0);
}

TEST_F(RatingTest, AShortPlatformIdIsReplacedByOneStoredGuid) {
    const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    struct Case {
        std::string platform, stored;
        bool keepsPlatform, keepsStored;
    };
    // An id needs at least 10 characters. The platform's id is tried first, then the stored one,
    // and only if both are too short is a new one made and stored. So 0123456789 is kept, while
    // 123456789, with 9, gives way to the stored id.
    const std::vector<Case> cases{
        {"0123456789", "", true, false},
        {"0123456789", "stored-id-1", true, true},
        {"123456789", "stored-id-1", false, true},
        {"", "abcdefghij", false, true},
        {"", "", false, false},
        {"short", "too-short", false, false},
    };
    for (const Case& c : cases) {
        prefs->setString(Rating::DEVICE_ID, c.stored);
        const std::string id = Rating::ChooseDeviceID(c.platform, *prefs);
        if (c.keepsPlatform) {
            EXPECT_EQ(id, c.platform);
            EXPECT_EQ(prefs->getString(Rating::DEVICE_ID), c.stored) << "untouched";
        } else if (c.keepsStored) {
            EXPECT_EQ(id, c.stored);
        } else {
            EXPECT_TRUE(std::regex_match(id, guid)) << id;
            EXPECT_EQ(prefs->getString(Rating::DEVICE_ID), id);
            EXPECT_EQ(Rating::ChooseDeviceID(c.platform, *prefs), id) << "made once, then reused";
        }
    }
}

TEST_F(RatingTest, TheNameFieldStoresAndSubmitsNonEmptyNames) {
    prefs->setString(Rating::PLAYER_NAME, "Kim");
    {
        Rating& rating = makeRating(true);
        auto& field = world.create("Name").add<engine::InputField>();
        rating.NameInput = &field;
        testing_support::runFrames(world, 1);
        EXPECT_EQ(field.text, "Kim");
        EXPECT_FALSE(field.isFocused());
        world.remove(field.object());
        world.remove(rating.object());
        // The removed objects are given a frame to go before the second visit is set up.
        testing_support::runFrames(world, 1);
    }

    // A name of only spaces is stored and sent, but reads as no name on the next visit.
    prefs->setString(Rating::PLAYER_NAME, "   ");
    Rating& rating = makeRating(true);
    // The field has no parent, so it outlives the rating's object; the end of this test depends on
    // that.
    auto& field = world.create("Name").add<engine::InputField>();
    rating.NameInput = &field;
    testing_support::runFrames(world, 1);
    EXPECT_EQ(field.text, "");
    EXPECT_TRUE(field.isFocused());

    field.endEdit(); // empty: nothing changes
    testing_support::runFrames(world, 2);
    EXPECT_EQ(prefs->getString(Rating::PLAYER_NAME), "   ");
    EXPECT_EQ(service.requests(), 0);

    for (const std::string name : {"Zoë", "  "}) {
        field.focus();
        // The previous round's name is still in the field, and insertText would add to it.
        field.text.clear();
        field.insertText(name);
        field.endEdit();
        settle(rating);
        EXPECT_EQ(prefs->getString(Rating::PLAYER_NAME), name);
        // The bars on both sides make sure that the whole name was sent, with its spaces or its
        // two-byte letter intact.
        EXPECT_NE(service.submission().find("|" + name + "|"), std::string::npos) << service.submission();
    }
    EXPECT_EQ(service.requests(), 2);

    // The field outliving its screen ends its edits quietly.
    world.remove(rating.object());
    testing_support::runFrames(world, 1);
    field.focus();
    field.insertText("Late");
    field.endEdit();
    testing_support::runFrames(world, 2);
    EXPECT_EQ(service.requests(), 2);
}

TEST_F(RatingTest, ATableAboveTheTableTextLaysOutTheCacheAndTheRefusal) {
    prefs->setString(Rating::HIGH_SCORES, "1\tAnn\t6\t3000");
    Rating& rating = makeRating(true);
    // The table sits on the rating's own object. From then on the cached rows go to its columns,
    // where the second tab-separated field is the name, and a refusal goes to its message text and
    // empties the name column.
    auto& table = rating.object().add<HighScoreTable>();
    auto column = [&](const char* name) { return &world.create(name, &rating.object()).add<engine::Text>(); };
    table.nameColumn = column("Name");
    table.nameColumn->object().add<engine::UiRect>().sizeDelta = {200, 100};
    table.nameColumn->fontSize = 20;
    table.message = column("Message");
    testing_support::runFrames(world, 1);
    EXPECT_EQ(table.nameColumn->text, "Ann\n");

    service.answer(400, "name too long\n");
    rating.SetHighScore();
    settle(rating);
    EXPECT_EQ(table.message->text, std::string(Rating::REFUSED_TEXT) + "name too long");
    EXPECT_EQ(table.nameColumn->text, "");
}
