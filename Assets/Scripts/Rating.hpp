#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace engine {
class HttpClient;
class HttpRequest;
class InputField;
class PreferenceStore;
class Text;
struct Settings;
} // namespace engine

// The high-score screen: sends this device's identifier, total stars, total score and the player's
// name to the high-score service, keeps the world table it answers with in the preference store and
// shows it; lets the player enter a name; opens the store page and the video page.
//
// A scene whose Rating has no table text submits on its first frame; the screen itself shows the
// cached table and submits when a name is entered. Needs the PreferenceStore and HttpClient services
// (HttpSystem) and reads the high-score addresses from the Settings service (defaults without one).
class Rating : public engine::Script {
public:
    // Holds the world table as received (a HighScoreTable on it or above it lays it out); a scene
    // without one submits on its first frame.
    engine::Ref<engine::Text> txtHighScores;
    // Read by no operation; kept so scene files may set it.
    bool TESTING_VERSION = false;
    // The player's name entry; optional.
    engine::Ref<engine::InputField> NameInput;
    // Shows the player's total score with group separators; optional.
    engine::Ref<engine::Text> myHighScore;
    // The player's name as last read from the store.
    std::string currentName;
    // The total score, taken on the first frame.
    int scores = 0;
    // The service's endpoint: the settings' high-score address followed by its path.
    std::string HighScoreAPI;

    static constexpr const char* PLAYER_NAME = "PLAYER_NAME";
    static constexpr const char* DEVICE_ID = "DEVICE_ID";
    static constexpr const char* HIGH_SCORES = "HIGH_SCORES";
    // Stored and shown when no table could be fetched and none is cached.
    static constexpr const char* FAILURE_TEXT = "Connecting to server failed!\nPlease try again";
    // Shown (not stored) when the service read the submission and refused it, before its reason.
    static constexpr const char* REFUSED_TEXT = "The high-score service refused your entry:\n";

    // Builds the submission token and starts the request. A failure on the way is logged and sends nothing.
    void SetHighScore();
    // Opens the game's store page (the storePageAddress setting).
    void RateUs();
    // Opens the video page (the videoPageAddress setting).
    void YouTube();

    // The device identifier: the platform's when longer than 9 characters, else the one stored under
    // DEVICE_ID when longer than 9, else a new GUID, stored there for every later call.
    static std::string ChooseDeviceID(std::string_view platformId, engine::PreferenceStore& prefs);
    // Posts a JSON text to `url` with a 600 s limit; the request completes as the client is polled and
    // reports its failures to the caller. Not used by the screen.
    static std::shared_ptr<const engine::HttpRequest>
    HttpPostInterface(engine::HttpClient& client, const std::string& url, const std::string& Data);

protected:
    void onCreated() override;
    void onFirstFrame() override;

private:
    // The name field's end of edit: a non-empty name is stored and submitted.
    void LockInput(engine::InputField& input);
    // Sends the encoded token `data`, waits for the outcome and caches the table it brings.
    engine::Routine GetRequest(std::string data);
    // The table text shows what is stored under HIGH_SCORES.
    void ShowHighScores();
    // The table text shows text, laid out in columns by a HighScoreTable on it or above it.
    void showTable(std::string text);
    std::string GetDeviceID();
    const engine::Settings& settings() const;
};
