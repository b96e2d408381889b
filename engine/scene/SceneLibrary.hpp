#pragma once

#include "engine/core/Math.hpp"

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Assets;
class LoadContext;
class Object;
class World;

// A template file (Prefabs/...): one object tree that can be created many times.
class Template {
public:
    std::string path;
    nlohmann::json data;
    // The name of the template's root object.
    std::string rootName() const;
    static std::shared_ptr<const Template> loadAsset(Assets& assets, const std::string& path,
                                                     std::string& error);
};

// One horizontal run of equal terrain cells, handed to the terrain builder.
struct TerrainRun {
    std::string layer;
    std::string tile; // sprite path, may be empty
    bool solid = true;
    Vec2 bottomLeft; // world position of the run's bottom-left corner
    int cells = 1;
    float cellSize = 1;
    // Rows the run's collider covers, this one and those stacked right below it; 0 when a run above
    // already covers this one.
    int colliderRows = 1;
};

// Gives terrain runs their pieces (tiles, colliders); the media layer provides one.
class TerrainBuilder {
public:
    virtual ~TerrainBuilder() = default;
    virtual void build(Object& run, const TerrainRun& piece, LoadContext& ctx) = 0;
};

// The scenes of the build list and the reading of scene and template files.
//
// Scene file (Scenes/NAME.json): {"objects": [OBJECT...], "terrain": TERRAIN}
// OBJECT: {"name", "active", "layer", "position", "rotation", "scale", "template",
//          "components": [{"type": "Name", "enabled": false, field: value...}], "fields": {"Type": {...}},
//          "children": [OBJECT...], "surviveSceneLoads"}
// TERRAIN: {"origin": [x, y], "cell": 1, "rows": ["..##.."], "legend": {"#": {"layer", "tile", "solid"},
//           "c": {"template": "Prefabs/Coin"}}}
class SceneLibrary {
public:
    SceneLibrary(World& world, std::filesystem::path scenesDir);

    // Reads the build list (Scenes/build.json: {"scenes": ["Main Menu", ...]}).
    void loadBuildList(std::vector<std::string>& errors);
    // Appends the scenes of another content folder's build list (file names it in messages).
    void addBuildList(const std::filesystem::path& file, const std::string& shown,
                      std::vector<std::string>& errors);
    const std::vector<std::string>& buildList() const { return buildList_; }
    // Build index of a scene, or -1.
    int indexOf(std::string_view name) const;

    // Builds a scene's objects, not yet live. False (objects discarded) when the file has any error.
    bool build(std::string_view sceneName, std::vector<std::unique_ptr<Object>>& roots,
               std::vector<std::string>& errors);
    // Builds the objects of JSON scene data; file names the source in messages.
    bool buildData(const nlohmann::json& data, const std::string& file,
                   std::vector<std::unique_ptr<Object>>& roots, std::vector<std::string>& errors);

    // Makes a live copy of a template, named "Name(Clone)", at a world position and rotation under parent.
    Object* instantiate(const Template& source, Vec3 position, float rotation = 0, Object* parent = nullptr);

    // Reads every scene of the build list and every template file; true when all are sound.
    bool checkAll(std::vector<std::string>& errors);

    // Reads a JSON file; a syntax error is reported as "file: line L, column C: message".
    static bool readJson(const std::filesystem::path& file, const std::string& shownName, nlohmann::json& out,
                         std::vector<std::string>& errors);

private:
    World& world_;
    std::filesystem::path dir_;
    std::vector<std::string> buildList_;
};

} // namespace engine
