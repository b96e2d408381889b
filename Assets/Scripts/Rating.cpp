#include "Scripts/Rating.hpp"

#include "LevelManager/Scripts/LevelManager.hpp"
#include "Scripts/HighScoreTable.hpp"
#include "Scripts/ScoreText.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/net/Base64.hpp"
#include "engine/net/DeviceId.hpp"
#include "engine/net/Guid.hpp"
#include "engine/net/HttpClient.hpp"
#include "engine/net/OpenAddress.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "engine/prefs/Settings.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/InputField.hpp"

#include <exception>

namespace {

// The longest platform or stored identifier that is still too short to tell devices apart.
constexpr std::size_t tooShortId = 9;
// The POST of HttpPostInterface may take this long, in seconds.
constexpr long postTimeoutSeconds = 600;
// The most of a refusal's reason the table shows.
constexpr std::size_t maxReasonBytes = 120;

bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\n\r\v\f") == std::string_view::npos;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The service writes its table as a quoted text with \t and \n escapes.
std::string unpackReply(std::string body) {
    std::erase(body, '"');
    return replaceAll(replaceAll(std::move(body), "\\t", "\t"), "\\n", "\n");
}

// At most `bytes` of UTF-8 text, never cutting a character.
std::string clipUtf8(std::string text, std::size_t bytes) {
    if (text.size() <= bytes)
        return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    text.resize(bytes);
    return text;
}

// A failed submission leaves a cached table alone, and marks an empty cache with the failure text.
void keepCacheOrFail(engine::PreferenceStore& prefs) {
    if (blank(prefs.getString(Rating::HIGH_SCORES)))
        prefs.setString(Rating::HIGH_SCORES, Rating::FAILURE_TEXT);
}

} // namespace

const engine::Settings& Rating::settings() const {
    static const engine::Settings defaults;
    const auto* given = world().service<engine::Settings>();
    return given ? *given : defaults;
}

void Rating::onCreated() {
    HighScoreAPI = settings().highscoreAddress + settings().highscorePath;
}

void Rating::onFirstFrame() {
    auto* prefs = world().service<engine::PreferenceStore>();
    if (!prefs) {
        engine::log::warning("Rating: no preference store; the high-score screen does nothing");
        return;
    }
    scores = LevelManager::getTotalScore(*prefs);
    if (myHighScore)
        myHighScore->text = formatScore(scores);
    if (!txtHighScores)
        SetHighScore();
    else
        ShowHighScores();
    if (NameInput) {
        currentName = prefs->getString(PLAYER_NAME);
        if (!blank(currentName))
            NameInput->text = currentName;
        else
            NameInput->focus();
        // Weak references: the field may outlive this script or go before it.
        engine::Ref<Rating> self(this);
        engine::Ref<engine::InputField> field = NameInput;
        NameInput->addEndEditListener([self, field](const std::string&) {
            if (self && field)
                self->LockInput(*field);
        });
    }
}

void Rating::LockInput(engine::InputField& input) {
    auto* prefs = world().service<engine::PreferenceStore>();
    if (input.text.empty() || !prefs)
        return;
    prefs->setString(PLAYER_NAME, input.text);
    SetHighScore();
}

std::string Rating::ChooseDeviceID(std::string_view platformId, engine::PreferenceStore& prefs) {
    if (platformId.size() > tooShortId)
        return std::string(platformId);
    std::string stored = prefs.getString(DEVICE_ID);
    if (stored.size() > tooShortId)
        return stored;
    std::string made = engine::newGuid();
    prefs.setString(DEVICE_ID, made);
    return made;
}

std::string Rating::GetDeviceID() {
    return ChooseDeviceID(engine::deviceUniqueIdentifier(), *world().service<engine::PreferenceStore>());
}

void Rating::SetHighScore() {
    auto* prefs = world().service<engine::PreferenceStore>();
    if (!prefs || !world().service<engine::HttpClient>()) {
        engine::log::warning("Rating: no preference store or HTTP client; the high score is not sent");
        return;
    }
    try {
        const int stars = LevelManager::getTotalStars(*prefs);
        const std::string device = GetDeviceID();
        currentName = prefs->getString(PLAYER_NAME);
        // The name goes in as it is: a "|" in it adds fields, which the service expects.
        const std::string token = device + "|" + std::to_string(stars) + "|" + std::to_string(scores) + "|" +
                                  currentName + "|" + settings().highscoreAppToken;
        startRoutine(GetRequest(engine::base64Encode(engine::base64Encode(token))));
    } catch (const std::exception& e) {
        engine::log::warning("Rating: the high score could not be sent: ", e.what());
    }
}

engine::Routine Rating::GetRequest(std::string data) {
    auto* client = world().service<engine::HttpClient>();
    if (!client)
        co_return;
    engine::HttpOptions options;
    options.caFile = settings().highscoreCaFile;
    const std::string url = HighScoreAPI + "?usertoken=" + settings().highscoreQueryValue;
    auto request = client->get(url, {{"UserToken", data}}, options);
    // Named first: g++ 12 destroys a capturing lambda written inside a co_await expression twice.
    const auto replied = [request] { return request->done(); };
    co_await engine::waitUntil(replied);

    auto* prefs = world().service<engine::PreferenceStore>();
    if (!prefs)
        co_return;
    if (request->outcome() == engine::HttpOutcome::connectionError) {
        engine::log::info("Rating: the high-score service could not be reached: ", request->error());
        keepCacheOrFail(*prefs);
    } else if (const std::string table = unpackReply(request->body()); table.starts_with("OK|")) {
        prefs->setString(HIGH_SCORES, replaceAll(table, "OK|", ""));
    } else if (request->status() == 400) {
        // The service was reached and turned the entry down (a name too long, say): that is no
        // failed connection. The cache keeps the last table for the next visit.
        const std::string reason = request->body().substr(0, request->body().find('\n'));
        engine::log::info("Rating: the high-score service refused the entry: ", reason);
        if (txtHighScores)
            showTable(REFUSED_TEXT + clipUtf8(reason, maxReasonBytes));
        co_return;
    } else {
        engine::log::info("Rating: the high-score service sent no table (HTTP ", request->status(), ")");
        keepCacheOrFail(*prefs);
    }
    if (txtHighScores)
        ShowHighScores();
}

void Rating::ShowHighScores() {
    if (auto* prefs = world().service<engine::PreferenceStore>(); prefs && txtHighScores)
        showTable(prefs->getString(HIGH_SCORES));
}

void Rating::showTable(std::string text) {
    txtHighScores->text = std::move(text);
    if (auto* table = txtHighScores->object().getInParent<HighScoreTable>())
        table->Show(txtHighScores->text);
}

void Rating::RateUs() {
    engine::openAddress(settings().storePageAddress);
}

void Rating::YouTube() {
    engine::openAddress(settings().videoPageAddress);
}

std::shared_ptr<const engine::HttpRequest>
Rating::HttpPostInterface(engine::HttpClient& client, const std::string& url, const std::string& Data) {
    engine::HttpOptions options;
    options.timeoutSeconds = postTimeoutSeconds;
    return client.postJson(url, Data, {}, options);
}

ENGINE_REGISTER(Rating) {
    t.field("txtHighScores", &Rating::txtHighScores);
    t.field("TESTING_VERSION", &Rating::TESTING_VERSION);
    t.field("NameInput", &Rating::NameInput);
    t.field("myHighScore", &Rating::myHighScore);
    t.operation("SetHighScore", &Rating::SetHighScore);
    t.operation("RateUs", &Rating::RateUs);
    t.operation("YouTube", &Rating::YouTube);
}
