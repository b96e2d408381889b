#pragma once

#include "engine/core/World.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace testing_support {

// A content folder in a fresh temporary directory, removed with the object.
class TempAssets {
public:
    explicit TempAssets(const std::vector<std::string>& buildList = {"Main Menu"}) {
        root_ = std::filesystem::temp_directory_path() /
                ("ew-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(root_ / "Scenes");
        std::filesystem::create_directories(root_ / "Prefabs");
        std::string list = "{\"scenes\": [";
        for (std::size_t i = 0; i < buildList.size(); ++i)
            list += (i ? ", \"" : "\"") + buildList[i] + "\"";
        write("Scenes/build.json", list + "]}");
        write("Physics.json",
              R"({"layers": ["Default", "Ground", "Player", "Enemy"], "ignore": [["Enemy", "Enemy"]]})");
        for (auto& name : buildList)
            write("Scenes/" + name + ".json", R"({"objects": []})");
    }
    ~TempAssets() { std::filesystem::remove_all(root_); }
    void write(const std::string& relative, const std::string& text) const {
        std::filesystem::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << text;
    }
    const std::filesystem::path& root() const { return root_; }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path root_;
};

// The game's own layers and collision matrix (Assets/Physics.json), for tests whose objects must meet
// what they meet in a stage.
inline std::string gameLayers() {
    std::ifstream in(std::string(EW_TEST_DIR) + "/../Assets/Physics.json");
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs frames of a fixed length.
inline void runFrames(engine::World& world, int frames, double seconds = 1.0 / 60) {
    for (int i = 0; i < frames; ++i)
        world.frame(seconds);
}

} // namespace testing_support
