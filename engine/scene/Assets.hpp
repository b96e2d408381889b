#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace engine {

class World;

// Loaded content by type and path, each loaded once per run. Paths are relative to the content
// folder and use "/" ("Prefabs/Coin", "Art/demo.art#box").
class Assets {
public:
    Assets(World& world, std::filesystem::path root) : world_(world), root_(std::move(root)) {}

    World& world() const { return world_; }
    const std::filesystem::path& root() const { return root_; }
    // Lays another content folder over the root: its files are found first.
    void addOverlay(std::filesystem::path folder) { overlays_.push_back(std::move(folder)); }
    // The overlays and then the root: every folder content is looked for in, first first.
    std::vector<std::filesystem::path> folders() const;
    // The file a content path names, after checking that it stays inside the content folder: the
    // first folder that has it, or the root's path when none does.
    // Empty (with error set) for absolute paths or ones that climb out with "..".
    std::filesystem::path resolve(const std::string& path, std::string& error) const;

    // The cached asset, or null.
    template <class T> std::shared_ptr<const T> cached(const std::string& path) const {
        auto it = cache_.find({std::type_index(typeid(T)), path});
        return it == cache_.end() ? nullptr : std::static_pointer_cast<const T>(it->second);
    }
    template <class T> void store(const std::string& path, std::shared_ptr<const T> asset) {
        cache_[{std::type_index(typeid(T)), path}] = std::move(asset);
    }

private:
    World& world_;
    std::filesystem::path root_;
    std::vector<std::filesystem::path> overlays_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> cache_;
};

} // namespace engine
