#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The project's physics layers by name (index 0 is "Default") and which pairs collide. Read from
// Physics.json in the content folder: {"layers": [...], "ignore": [["A", "B"], ...]}.
class LayerTable {
public:
    static constexpr int maxLayers = 32;
    LayerTable();

    // Reads the file; problems are added to errors and the defaults stay.
    void load(const std::filesystem::path& file, std::vector<std::string>& errors);

    // The layer's index, or -1 for an unknown name.
    int index(std::string_view name) const;
    const std::string& name(int index) const;
    int count() const { return static_cast<int>(names_.size()); }
    // A bit per layer (bit i = layer i) for a set of names; unknown names are skipped.
    std::uint32_t mask(std::initializer_list<std::string_view> names) const;
    // Whether bodies on the two layers collide (and meet as triggers).
    bool collides(int a, int b) const { return (collisionMask_[a] >> b) & 1u; }
    std::uint32_t collisionMask(int layer) const { return collisionMask_[layer]; }

private:
    std::vector<std::string> names_;
    std::uint32_t collisionMask_[maxLayers];
};

} // namespace engine
