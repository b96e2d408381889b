/*
 * Reads a skin's JSON into named GUI styles. loadAsset checks the path, reads the file and caches
 * the result; parse checks the keys and lets StyleReader build each style on top of its base.
 * Problems are collected in the LoadContext while reading goes on, so one load can report several,
 * and any of them makes the whole skin fail.
 */
#include "engine/ui/GuiSkin.hpp"

#include "engine/core/Files.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Assets.hpp"
#include "engine/scene/LoadContext.hpp"
#include "engine/scene/SceneLibrary.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

namespace engine {

using nlohmann::json;

namespace {

// The keys allowed at each level. A new key must be added here as well as to the code that reads
// it, or files using it are rejected.
const std::set<std::string, std::less<>> skinKeys{"font", "styles"};
const std::set<std::string, std::less<>> styleKeys{"base",      "font",    "fontSize", "bold",
                                                   "alignment", "padding", "wordWrap", "textColor",
                                                   "normal",    "hover",   "active"};
const std::set<std::string, std::less<>> stateKeys{"background", "backgroundColor", "textColor"};

// Reports each unknown key, not just the first, so a misspelt setting is not silently ignored.
// False tells the caller to leave the object unread.
bool knownKeys(const json& data, const std::set<std::string, std::less<>>& keys, const char* what,
               LoadContext& ctx) {
    if (!data.is_object()) {
        ctx.error(std::string("expected ") + what + " (an object), got " + jsonTypeName(data));
        return false;
    }
    bool ok = true;
    for (auto& [key, value] : data.items())
        if (!keys.count(key)) {
            ctx.error(std::string("unknown key \"") + key + "\" in " + what);
            ok = false;
        }
    return ok;
}

// Reads one key with the field codecs' rules (assets, colours, enums...); messages name it as where.
template <class T>
void readKey(const json& data, const char* key, const std::string& where, T& out, LoadContext& ctx) {
    // A missing key leaves out untouched, which is how values from the base or the normal state
    // survive. The check must also come first because indexing a const json object with a missing
    // key is undefined.
    if (!data.contains(key))
        return;
    ctx.setWhere(where);
    FieldCodec<T>::read(data[key], out, ctx);
    // Cleared so that later messages are not pinned to this key.
    ctx.setWhere("");
}

template <class T> void readKey(const json& data, const char* key, T& out, LoadContext& ctx) {
    readKey(data, key, key, out, ctx);
}

// The name goes in front of each key, so a message reads "hover.textColor" and tells the states of
// a style apart.
void readState(const json& data, const std::string& name, GuiStyleState& state, LoadContext& ctx) {
    if (!knownKeys(data, stateKeys, name.c_str(), ctx))
        return;
    readKey(data, "background", name + ".background", state.background, ctx);
    readKey(data, "backgroundColor", name + ".backgroundColor", state.backgroundColor, ctx);
    readKey(data, "textColor", name + ".textColor", state.textColor, ctx);
}

// Padding is pixels on a screen: beyond this it is a slip, and would make text surfaces of gigabytes.
constexpr float maxPadding = 1000;

void readPadding(const json& data, Padding& out, LoadContext& ctx) {
    if (!data.contains("padding"))
        return;
    const json& v = data["padding"];
    // Tests a lone value and each element of the array alike, so one bad side rejects all four.
    auto isPadding = [](const json& x) {
        return x.is_number() && x.get<double>() >= 0 && x.get<double>() <= maxPadding;
    };
    if (isPadding(v)) {
        float p = v.get<float>();
        // A single number such as 8 pads all four sides by 8.
        out = {p, p, p, p};
        return;
    }
    if (v.is_array() && v.size() == 4 && std::all_of(v.begin(), v.end(), isPadding)) {
        out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
        return;
    }
    ctx.setWhere("padding");
    ctx.error("expected pixels from 0 to 1000, or [left, right, top, bottom] of them, got " + v.dump());
    ctx.setWhere("");
}

// Builds the styles of a skin; a style's base is built first, whatever the order in the file.
class StyleReader {
public:
    StyleReader(const json& styles, GuiSkin& skin, LoadContext& ctx)
        : styles_(styles), skin_(skin), ctx_(ctx) {}

    // Returns the finished style, or null when the name is not in the file or is already being
    // built further up the chain. It calls itself for the base, so a chain of bases is built from
    // its root down.
    const GuiStyle* build(const std::string& name) {
        // A style built early as someone's base is found here when parse reaches it, and is not
        // built twice.
        if (auto* done = skin_.find(name))
            return done;
        if (!styles_.contains(name))
            return nullptr;
        // Failing to insert means the chain has come back to this name: if a is based on b and b
        // on a, building a starts b, which asks for a again. Without this the recursion would not
        // end.
        if (!building_.insert(name).second) {
            ctx_.setObjectPath("styles/" + name);
            ctx_.error("style \"" + name + "\" is its own base");
            return nullptr;
        }
        const json& data = styles_[name];
        GuiStyle style;
        // The skin's font is only a starting value: a base replaces the whole style, font
        // included, and the style's own "font" key is read after that.
        style.font = skin_.font;
        if (data.is_object() && data.contains("base")) {
            const json& base = data["base"];
            const bool known = base.is_string() && styles_.contains(base.get<std::string>());
            const GuiStyle* from = known ? build(base.get<std::string>()) : nullptr;
            // Building the base moved the object path to the base's name; this points messages
            // back at the current style.
            ctx_.setObjectPath("styles/" + name);
            // A known base that came back null has already reported its error, so only an unknown
            // one is reported here.
            if (from)
                style = *from;
            else if (!known)
                ctx_.error("base " + base.dump() + " is no style of this skin");
        }
        ctx_.setObjectPath("styles/" + name);
        if (knownKeys(data, styleKeys, "a style", ctx_))
            read(data, style);
        building_.erase(name);
        // Stored only once it is complete, so find() does not return a half-read style to another
        // one in the chain.
        return &(skin_.styles[name] = std::move(style));
    }

private:
    void read(const json& data, GuiStyle& style) {
        readKey(data, "font", style.font, ctx_);
        readKey(data, "fontSize", style.fontSize, ctx_);
        readKey(data, "bold", style.bold, ctx_);
        readKey(data, "alignment", style.alignment, ctx_);
        readKey(data, "wordWrap", style.wordWrap, ctx_);
        readPadding(data, style.padding, ctx_);
        // Read before the states, so a textColor inside "normal", "hover" or "active" overrides
        // the shorthand.
        if (data.contains("textColor")) {
            // Shorthand for the text colour of every state.
            readKey(data, "textColor", style.normal.textColor, ctx_);
            // Only states inherited from the base exist at this point; new ones pick the colour up
            // from normal below.
            for (auto* state : {&style.hover, &style.active})
                if (*state)
                    (*state)->textColor = style.normal.textColor;
        }
        if (data.contains("normal"))
            readState(data["normal"], "normal", style.normal, ctx_);
        for (auto [key, state] : {std::pair{"hover", &style.hover}, std::pair{"active", &style.active}})
            if (data.contains(key)) {
                // A state the base did not have starts as a copy of normal, so normal must be read
                // first. A hover that sets only backgroundColor then keeps normal's text colour.
                // An inherited state keeps the base's values instead.
                if (!*state)
                    *state = style.normal;
                readState(data[key], key, **state, ctx_);
            }
    }

    const json& styles_;
    GuiSkin& skin_;
    LoadContext& ctx_;
    // The names on the current chain of bases: added when a build starts, removed when it ends.
    std::set<std::string> building_;
};

} // namespace

const GuiStyle* GuiSkin::find(std::string_view name) const {
    auto it = styles.find(name);
    return it == styles.end() ? nullptr : &it->second;
}

std::shared_ptr<GuiSkin> GuiSkin::parse(Assets& assets, const std::string& file, const json& data,
                                        std::vector<std::string>& errors) {
    LoadContext ctx(assets.world(), file, errors);
    auto skin = std::make_shared<GuiSkin>();
    if (!knownKeys(data, skinKeys, "a skin", ctx))
        return nullptr;
    // The font must be read before any style, since build copies it into each one.
    readKey(data, "font", skin->font, ctx);
    if (data.contains("styles")) {
        const json& styles = data["styles"];
        if (!styles.is_object()) {
            ctx.setWhere("styles");
            ctx.error(std::string("expected an object of named styles, got ") + jsonTypeName(styles));
            return nullptr;
        }
        StyleReader reader(styles, *skin, ctx);
        for (auto& [name, value] : styles.items())
            reader.build(name);
    }
    // Checked only after all styles were visited, so the caller gets their errors together.
    return ctx.failed() ? nullptr : skin;
}

std::shared_ptr<const GuiSkin> GuiSkin::loadAsset(Assets& assets, const std::string& path,
                                                  std::string& error) {
    if (auto cached = assets.cached<GuiSkin>(path))
        return cached;
    const std::string prefix = "Skins/";
    // The name must start with the prefix and have something after it; "Skins/" alone is refused.
    if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size()) {
        error = "skin \"" + path + "\" should be written \"Skins/NAME\"";
        return nullptr;
    }
    const std::string shown = path + ".json";
    std::filesystem::path file = assets.resolve(shown, error);
    if (file.empty())
        return nullptr;
    if (!fileExists(file)) {
        error = "no skin \"" + path + "\" (looked for " + shown + ")";
        return nullptr;
    }
    std::vector<std::string> errors;
    json data;
    std::shared_ptr<GuiSkin> skin;
    if (SceneLibrary::readJson(file, shown, data, errors))
        skin = parse(assets, shown, data, errors);
    if (!skin) {
        // Joins the messages one per line, with a general one in case reading failed without
        // giving a reason.
        error = errors.empty() ? shown + ": cannot be read" : errors.front();
        for (std::size_t i = 1; i < errors.size(); ++i)
            error += "\n" + errors[i];
        return nullptr;
    }
    skin->path = path;
    // Only a skin that loaded is cached, so a failed file is read again on the next request.
    assets.store<GuiSkin>(path, skin);
    return skin;
}

} // namespace engine
