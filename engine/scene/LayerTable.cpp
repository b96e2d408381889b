/*
 * Holds the layer names and, for each layer, a bit mask of the layers it collides with. load
 * checks the whole name list before replacing anything, then rebuilds the masks from the "ignore"
 * pairs, using index to turn names into bit positions.
 */
#include "engine/scene/LayerTable.hpp"

#include "engine/scene/SceneLibrary.hpp"

#include <nlohmann/json.hpp>

namespace engine {

LayerTable::LayerTable() : names_{"Default"} {
    // With every bit set, every pair of layers collides until a file says otherwise.
    for (auto& m : collisionMask_)
        m = ~0u;
}

void LayerTable::load(const std::filesystem::path& file, std::vector<std::string>& errors) {
    const std::string shown = file.filename().string();
    nlohmann::json data;
    if (!SceneLibrary::readJson(file, shown, data, errors))
        return;
    if (!data.is_object() || !data.contains("layers") || !data["layers"].is_array()) {
        errors.push_back(shown + ": expected {\"layers\": [names...], \"ignore\": [[a, b]...]}");
        return;
    }
    // Names are gathered aside so that a bad entry leaves the current table as it was.
    std::vector<std::string> names;
    for (auto& n : data["layers"]) {
        if (!n.is_string() || n.get<std::string>().empty()) {
            errors.push_back(shown + ": layers: every layer needs a name, got " + n.dump());
            return;
        }
        names.push_back(n.get<std::string>());
    }
    if (names.empty() || names.size() > maxLayers || names[0] != "Default") {
        errors.push_back(shown + ": layers: the list must start with \"Default\" and hold at most 32 names");
        return;
    }
    names_ = std::move(names);
    for (auto& m : collisionMask_)
        m = ~0u;
    if (!data.contains("ignore"))
        return;
    for (auto& pair : data["ignore"]) {
        // -1 stands for both a malformed pair and an unknown name, so one check below covers them.
        // A bad pair is reported and skipped while the others still count.
        int a = -1, b = -1;
        if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string()) {
            a = index(pair[0].get<std::string>());
            b = index(pair[1].get<std::string>());
        }
        if (a < 0 || b < 0) {
            errors.push_back(shown + ": ignore: " + pair.dump() + " is not a pair of known layers");
            continue;
        }
        // Both rows are cleared so that collides gives the same answer either way round. For
        // layers 1 and 2, row 1 loses bit 2 and row 2 loses bit 1.
        collisionMask_[a] &= ~(1u << b);
        collisionMask_[b] &= ~(1u << a);
    }
}

int LayerTable::index(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name)
            return static_cast<int>(i);
    return -1;
}

const std::string& LayerTable::name(int index) const {
    // The static string outlives the call, so a reference to it can be returned for an index out
    // of range.
    static const std::string none;
    return index >= 0 && index < count() ? names_[static_cast<std::size_t>(index)] : none;
}

std::uint32_t LayerTable::mask(std::initializer_list<std::string_view> names) const {
    std::uint32_t m = 0;
    for (auto n : names)
        if (int i = index(n); i >= 0)
            m |= 1u << i;
    return m;
}

} // namespace engine
