/*
 * Turns scene and template JSON into detached objects and reports problems by file and place. A
 * load runs readJson, then a Builder that makes the objects and components first and sets their
 * values only in setFields, so references may point forwards in the file. A template named inside
 * the data is built by a nested Builder with its own LoadContext, and its objects move into the
 * outer list. Objects are handed on only when the context holds no errors; otherwise they die with
 * the local list. Queued fields point into the JSON, which must outlive setFields.
 */
#include "engine/scene/SceneLibrary.hpp"

#include "engine/core/Files.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Assets.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/LoadContext.hpp"
#include "engine/scene/Registry.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace engine {

using nlohmann::json;

namespace {

// Counts nested builders: a scene builds at depth 0, a template it names at 1, and a builder at
// depth 16 refuses to open another. This is also what ends a template that contains itself.
constexpr int maxTemplateDepth = 16;

// A component made from scene data whose fields are set once every object of the file exists.
struct PendingFields {
    // Not owned: the object holding it must stay alive until setFields has run.
    Component* component;
    const TypeInfo* type;
    // Points into the parsed file, so the JSON must neither change nor be freed before setFields.
    const json* data;
    std::string objectPath;
};

// The "fields" block of an object, kept apart from PendingFields because it must be applied after
// them.
struct PendingOverride {
    Object* object;
    const json* data;
    std::string objectPath;
};

// Builds the objects of one file (a scene or a template) in two passes: structure, then fields.
// A terrain run as read from the rows, before its object is made.
struct FoundRun {
    TerrainRun run;
    std::string name;
    int row, col; // of its first cell, from the top-left, 0-based
};

// Lets runs that sit exactly on top of each other (same columns, layer and solidity) share one
// collider, given to the topmost: a wall or a cliff face is then one box, with no seams between
// rows for a body sliding up or down it to catch on.
void stackColliders(std::vector<FoundRun>& found) {
    // Keyed by the row and column of a run's first cell, so only runs that start in the same
    // column can stack.
    std::map<std::pair<int, int>, std::size_t> at;
    for (std::size_t i = 0; i < found.size(); ++i)
        at[{found[i].row, found[i].col}] = i;
    // Runs come top first, so the topmost of a stack is reached before those it absorbs. Three
    // equal runs in rows 2, 3 and 4 raise the first one's count by 2 and set the others to 0,
    // which makes the check below pass over them.
    for (FoundRun& top : found) {
        if (top.run.colliderRows == 0)
            continue;
        for (int below = top.row + 1;; ++below) {
            auto it = at.find({below, top.col});
            if (it == at.end())
                break;
            TerrainRun& next = found[it->second].run;
            // The tile is not compared, so runs that look different can still share a collider.
            if (next.cells != top.run.cells || next.layer != top.run.layer || next.solid != top.run.solid)
                break;
            next.colliderRows = 0;
            ++top.run.colliderRows;
        }
    }
}

// Serves one file: call object() for each top-level object, terrain() if there is any, then
// setFields() once. The context and the output list are held by reference and must outlive it. The
// list receives children as well as roots, all side by side; parenthood lives in the transforms.
class Builder {
public:
    Builder(World& world, LoadContext& ctx, std::vector<std::unique_ptr<Object>>& out, int depth)
        : world_(world), ctx_(ctx), out_(out), depth_(depth) {}

    Object* object(const json& data, Object* parent, const std::string& parentPath);
    void terrain(const json& data);
    void setFields();
    // The rectangle the terrain rows cover (zero-sized without terrain).
    const Rect& terrainRect() const { return terrainRect_; }

private:
    Object* fromTemplate(const json& data, const std::string& path, const std::string& name);
    void transform(Object& o, const json& data);
    void components(Object& o, const json& list, const std::string& path);

    World& world_;
    LoadContext& ctx_;
    std::vector<std::unique_ptr<Object>>& out_;
    int depth_;
    std::vector<PendingFields> pending_;
    std::vector<PendingOverride> overrides_;
    Rect terrainRect_;
};

// A key that object() learns to read must be listed here too, or each use of it is reported as
// unknown and fails the file.
const std::set<std::string, std::less<>> objectKeys{
    "name",     "active",     "layer",  "position", "rotation",         "scale",
    "template", "components", "fields", "children", "surviveSceneLoads"};

// Makes one object and, by recursion, its children; a child "Score" under "Canvas" gets the path
// "Canvas/Score". Null means that no object was made, and its children are then not visited.
// Lesser problems are reported while building goes on, so one load can show several of them.
Object* Builder::object(const json& data, Object* parent, const std::string& parentPath) {
    if (!data.is_object() || !data.contains("name") || !data["name"].is_string() ||
        data["name"].get_ref<const std::string&>().empty()) {
        ctx_.setObjectPath(parentPath);
        ctx_.setWhere("");
        ctx_.error("every object needs a \"name\" (text), got " + data.dump().substr(0, 60));
        return nullptr;
    }
    const std::string& name = data["name"].get_ref<const std::string&>();
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    ctx_.setObjectPath(path);
    ctx_.setWhere("");
    for (auto& [key, value] : data.items())
        if (!objectKeys.contains(key))
            ctx_.error("unknown key \"" + key + "\"");

    Object* o = nullptr;
    if (data.contains("template")) {
        o = fromTemplate(data["template"], path, name);
        if (!o)
            return nullptr;
    } else {
        auto owned = world_.makeDetached(name);
        o = owned.get();
        out_.push_back(std::move(owned));
    }
    ctx_.setObjectPath(path);
    if (parent)
        o->transform().setParent(parent, false);
    // Siblings with the same name share a path, and the later one takes it over for references.
    ctx_.addObject(path, *o);
    // On a template instance, this and the steps below work on an object the template has already
    // set up: values given here replace its own, and components and children are added to those it
    // has.
    transform(*o, data);
    if (data.contains("active")) {
        bool active = true;
        if (FieldCodec<bool>::read(data["active"], active, ctx_))
            o->setActive(active);
    }
    if (data.contains("layer")) {
        if (!data["layer"].is_string() || !o->setLayer(data["layer"].get<std::string>()))
            ctx_.error("unknown layer " + data["layer"].dump() + " (layers are listed in Physics.json)");
    }
    if (data.contains("surviveSceneLoads")) {
        bool keep = false;
        if (FieldCodec<bool>::read(data["surviveSceneLoads"], keep, ctx_) && keep)
            world_.surviveSceneLoads(*o);
    }
    if (data.contains("components"))
        components(*o, data["components"], path);
    if (data.contains("fields")) {
        if (data["fields"].is_object())
            overrides_.push_back({o, &data["fields"], path});
        else
            ctx_.error("\"fields\" should be {\"Type\": {field: value}}");
    }
    if (data.contains("children")) {
        if (!data["children"].is_array())
            ctx_.error("\"children\" should be a list of objects");
        else
            for (auto& child : data["children"])
                object(child, o, path);
    }
    return o;
}

// Builds the template with a nested Builder and a context of its own, so references inside it
// resolve within the template alone, then moves the objects into this builder's list. Detailed
// errors stay in the local list; the outer file gets one line naming the template.
Object* Builder::fromTemplate(const json& ref, const std::string& path, const std::string& name) {
    std::shared_ptr<const Template> source;
    if (depth_ >= maxTemplateDepth) {
        ctx_.error("templates nest more than " + std::to_string(maxTemplateDepth) +
                   " deep (does one contain itself?)");
        return nullptr;
    }
    if (!FieldCodec<std::shared_ptr<const Template>>::read(ref, source, ctx_) || !source)
        return nullptr;
    std::vector<std::string> errors;
    LoadContext inner(world_, "Prefabs/" + source->path + ".json", errors);
    std::vector<std::unique_ptr<Object>> built;
    Builder b(world_, inner, built, depth_ + 1);
    Object* root = b.object(source->data, nullptr, "");
    // Must run while source is held, since the queued entries point into its data. It also puts
    // the template's own values in before the outer file's "fields" are applied over them.
    b.setFields();
    if (inner.failed() || !root) {
        ctx_.error("template \"" + source->path + "\" has errors");
        return nullptr;
    }
    // The instance's objects are reachable from the file under the instance's path ("Sticks/Left").
    const std::string templateRoot = root->name();
    // With the root "Sticks" placed as "Level/Pair", "Sticks/Left" loses its first 6 characters
    // and becomes "Level/Pair/Left". The root's own path is no longer than its name, so it is
    // skipped here; object() registers it.
    for (auto& [innerPath, object] : inner.objects())
        if (innerPath.size() > templateRoot.size())
            ctx_.addObject(path + innerPath.substr(templateRoot.size()), *object);
    root->setName(name);
    for (auto& o : built)
        out_.push_back(std::move(o));
    return root;
}

// Scene data beyond these bounds is a slip of the keyboard, and would make physics lose precision
// or drawing ask for gigabytes: it is refused at load.
constexpr float maxCoordinate = 1e6f;
constexpr float maxScale = 1e4f; // a one-pixel band stretched across a whole stage
constexpr float minCell = 1e-3f, maxCell = 1e3f;

// The bound itself is allowed, and a NaN fails the comparison, so it counts as outside.
bool within(Vec3 v, float bound) {
    return std::abs(v.x) <= bound && std::abs(v.y) <= bound && std::abs(v.z) <= bound;
}

// Position and scale are read into copies and stored only when the read succeeds and lies in
// range, so a refused value leaves the object as it was.
void Builder::transform(Object& o, const json& data) {
    Transform& t = o.transform();
    if (data.contains("position")) {
        Vec3 p = t.localPosition();
        if (FieldCodec<Vec3>::read(data["position"], p, ctx_)) {
            if (within(p, maxCoordinate))
                t.setLocalPosition(p);
            else
                ctx_.error("\"position\" must lie within 1000000 of the origin");
        }
    }
    if (data.contains("rotation")) {
        float r = 0;
        if (FieldCodec<float>::read(data["rotation"], r, ctx_))
            t.setLocalRotation(r);
    }
    if (data.contains("scale")) {
        Vec3 s = t.localScale();
        // Starts z at 1 instead of the object's present z, so a read that does not set z gives 1.
        s.z = 1;
        if (FieldCodec<Vec3>::read(data["scale"], s, ctx_)) {
            if (within(s, maxScale))
                t.setLocalScale(s);
            else
                ctx_.error("\"scale\" must lie between -10000 and 10000");
        }
    }
}

// Makes and attaches the components but only queues their data, since a field may refer to
// something later in the file. A bad entry is reported and skipped, and the rest are still read.
void Builder::components(Object& o, const json& list, const std::string& path) {
    if (!list.is_array()) {
        ctx_.error("\"components\" should be a list of {\"type\": \"Name\", field: value...}");
        return;
    }
    for (auto& entry : list) {
        ctx_.setWhere("");
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
            ctx_.error("every component needs a \"type\", got " + entry.dump().substr(0, 60));
            continue;
        }
        const std::string& typeName = entry["type"].get_ref<const std::string&>();
        const TypeInfo* type = Registry::global().find(typeName);
        if (!type) {
            ctx_.error("unknown script or component \"" + typeName + "\"");
            continue;
        }
        auto component = type->make();
        // Taken before the move, which passes on ownership but leaves the component at the same
        // address.
        Component* c = component.get();
        o.addComponent(std::move(component));
        pending_.push_back({c, type, &entry, path});
    }
}

// Applies the queued component data, then the overrides, so the latter win: with runSpeed 5 under
// "components" and 7 under "fields" of one object, it ends at 7. The queues are not cleared, so a
// second call would apply everything again.
void Builder::setFields() {
    auto apply = [&](Component& c, const TypeInfo& type, const json& data, const std::string& path) {
        ctx_.setObjectPath(path);
        for (auto& [key, value] : data.items()) {
            if (key == "type")
                continue;
            // Handled for each type alike before the lookup, so a registered field called
            // "enabled" would never be reached from here.
            if (key == "enabled") {
                ctx_.setWhere(type.name + ".enabled");
                bool enabled = true;
                if (FieldCodec<bool>::read(value, enabled, ctx_))
                    c.setEnabled(enabled);
                continue;
            }
            ctx_.setWhere(type.name + "." + key);
            const FieldInfo* field = type.field(key);
            if (!field) {
                // The message names the field itself, so the place is cleared to avoid giving it
                // twice.
                ctx_.setWhere("");
                ctx_.error(type.name + " has no field \"" + key + "\"");
                continue;
            }
            field->read(c, value, ctx_);
        }
        ctx_.setWhere("");
    };
    for (auto& p : pending_)
        apply(*p.component, *p.type, *p.data, p.objectPath);
    for (auto& o : overrides_) {
        for (auto& [typeName, fields] : o.data->items()) {
            ctx_.setObjectPath(o.objectPath);
            const TypeInfo* type = Registry::global().find(typeName);
            Component* target = nullptr;
            if (type)
                for (auto& c : o.object->components())
                    if (c->typeInfo() == type) {
                        // Only the first component of the type is set; further ones of that type
                        // on the object keep their values.
                        target = c.get();
                        break;
                    }
            if (!target || !fields.is_object()) {
                ctx_.error("\"fields\": the object has no " + typeName + " component to set");
                continue;
            }
            apply(*target, *type, fields, o.objectPath);
        }
    }
}

// Turns rows of characters into a "Terrain" object with one child per run of equal characters,
// plus template instances. It reads the legend, scans the rows, stacks colliders, then makes the
// pieces and the instances. A bad legend entry or character is reported and skipped; the error
// still makes the whole load fail at the end.
void Builder::terrain(const json& data) {
    ctx_.setObjectPath("terrain");
    ctx_.setWhere("");
    if (!data.is_object() || !data.contains("rows") || !data["rows"].is_array() || !data.contains("legend") ||
        !data["legend"].is_object()) {
        ctx_.error("expected {\"origin\": [x, y], \"cell\": size, \"rows\": [...], \"legend\": {...}}");
        return;
    }
    Vec2 origin;
    float cell = 1;
    if (data.contains("origin"))
        FieldCodec<Vec2>::read(data["origin"], origin, ctx_);
    // A size that cannot be read stays 1 and reading goes on. One that is read but out of range
    // ends the terrain before any position is computed from it.
    if (data.contains("cell") && FieldCodec<float>::read(data["cell"], cell, ctx_) &&
        !(cell >= minCell && cell <= maxCell)) {
        ctx_.error("\"cell\" must lie between 0.001 and 1000");
        return;
    }
    struct Entry {
        std::string layer, tile, name;
        bool solid = true;
        std::shared_ptr<const Template> source;
    };
    std::map<char, Entry> legend;
    for (auto& [key, value] : data["legend"].items()) {
        ctx_.setWhere("legend \"" + key + "\"");
        if (key.size() != 1 || key == " " || key == ".") {
            ctx_.error("legend keys are single characters other than space and \".\" (empty cells)");
            continue;
        }
        Entry e;
        // The legend character is the name unless the entry gives another.
        e.name = key;
        if (!value.is_object()) {
            ctx_.error("expected {\"layer\": ..., \"tile\": ...} or {\"template\": ...}");
            continue;
        }
        for (auto& [k, v] : value.items()) {
            if (k == "layer")
                FieldCodec<std::string>::read(v, e.layer, ctx_);
            else if (k == "tile")
                FieldCodec<std::string>::read(v, e.tile, ctx_);
            else if (k == "name")
                FieldCodec<std::string>::read(v, e.name, ctx_);
            else if (k == "solid")
                FieldCodec<bool>::read(v, e.solid, ctx_);
            else if (k == "template")
                FieldCodec<std::shared_ptr<const Template>>::read(v, e.source, ctx_);
            else
                ctx_.error("unknown key \"" + k + "\"");
        }
        // A template sets its own layers, so only entries without one are checked. An empty layer
        // means "Default" here and again when the run is made.
        if (!e.source && world_.layers().index(e.layer.empty() ? "Default" : e.layer) < 0)
            ctx_.error("unknown layer \"" + e.layer + "\" (layers are listed in Physics.json)");
        // Kept even when one of its values was wrong, so that the rows do not also report the
        // character as missing from the legend.
        legend[key[0]] = std::move(e);
    }
    ctx_.setWhere("");

    auto owned = world_.makeDetached("Terrain");
    Object* root = owned.get();
    out_.push_back(std::move(owned));
    ctx_.addObject("Terrain", *root);
    // May be null: the pieces are then still made, named and placed, but nothing is built on them.
    auto* builder = world_.service<TerrainBuilder>();
    const auto& rows = data["rows"];
    const int height = static_cast<int>(rows.size());
    // Rows may differ in length and the longest sets the width: rows of 10 and 12 characters with
    // a cell of 0.5 make a terrain 6 wide.
    std::size_t widest = 0;
    for (const auto& row : rows)
        if (row.is_string())
            widest = std::max(widest, row.get_ref<const std::string&>().size());
    terrainRect_ = {origin.x, origin.y, static_cast<float>(widest) * cell, static_cast<float>(height) * cell};
    // Raw pointers, kept valid by the shared pointers in legend, which lives until the function
    // returns.
    std::vector<std::pair<const Template*, Vec2>> placements;
    std::vector<FoundRun> found; // row by row, top first, left to right
    for (int r = 0; r < height; ++r) {
        if (!rows[r].is_string()) {
            ctx_.error("row " + std::to_string(r + 1) + " is not text");
            continue;
        }
        const std::string& row = rows[r].get_ref<const std::string&>();
        // Rows are listed top first while y grows upwards, so the last row sits at origin.y. With
        // 3 rows, a cell of 1 and an origin at 0, row 0 gets y 2 and row 2 gets y 0.
        const float y = origin.y + static_cast<float>(height - 1 - r) * cell;
        // The header has no step: each path through the body must move col on, or the scan would
        // never end.
        for (std::size_t col = 0; col < row.size();) {
            char ch = row[col];
            if (ch == ' ' || ch == '.') {
                ++col;
                continue;
            }
            auto it = legend.find(ch);
            if (it == legend.end()) {
                ctx_.error("row " + std::to_string(r + 1) + ", column " + std::to_string(col + 1) +
                           ": character '" + std::string(1, ch) + "' is not in the legend");
                ++col;
                continue;
            }
            const Entry& e = it->second;
            const float x = origin.x + static_cast<float>(col) * cell;
            if (e.source) {
                // One instance per character, at the centre of its cell; equal neighbours are not
                // joined as they are for tiles.
                placements.push_back({e.source.get(), {x + cell / 2, y + cell / 2}});
                ++col;
                continue;
            }
            // In "..###." the run starts at col 2 and end stops at 5, giving 3 cells, and the scan
            // goes on from 5.
            std::size_t end = col;
            while (end < row.size() && row[end] == ch)
                ++end;
            TerrainRun run{e.layer.empty() ? "Default" : e.layer, e.tile, e.solid, {x, y},
                           static_cast<int>(end - col),           cell};
            found.push_back({std::move(run), e.name, r, static_cast<int>(col)});
            col = end;
        }
    }
    // Needs the runs of all rows, since a stack spans rows, and must come before they are handed
    // to build().
    stackColliders(found);
    // Names carry the 1-based place of the first cell, so a "#" run at row 2, col 0 becomes
    // "#@3:1".
    for (const FoundRun& f : found) {
        auto piece =
            world_.makeDetached(f.name + "@" + std::to_string(f.row + 1) + ":" + std::to_string(f.col + 1));
        Object* p = piece.get();
        out_.push_back(std::move(piece));
        p->transform().setParent(root, false);
        p->setLayer(f.run.layer);
        // The centre of the run: 4 cells of 0.5 starting at x 2 give x 3. Stacking does not shift
        // it, so a piece whose collider covers several rows is still centred on its own top row.
        p->transform().setLocalPosition({f.run.bottomLeft.x + static_cast<float>(f.run.cells) * cell / 2,
                                         f.run.bottomLeft.y + cell / 2, 0});
        if (builder)
            builder->build(*p, f.run, ctx_);
    }
    // Each placement is a fresh build, done as in fromTemplate, but its objects are not parented
    // to Terrain or registered under a path. The first one that fails ends the loop.
    for (auto& [source, at] : placements) {
        std::vector<std::string> errors;
        LoadContext inner(world_, "Prefabs/" + source->path + ".json", errors);
        std::vector<std::unique_ptr<Object>> built;
        Builder b(world_, inner, built, depth_ + 1);
        Object* o = b.object(source->data, nullptr, "");
        b.setFields();
        if (!o || inner.failed()) {
            ctx_.error("template \"" + source->path + "\" has errors");
            return;
        }
        // The cell decides x and y, while z stays as the template set it.
        o->transform().setLocalPosition({at.x, at.y, o->transform().localPosition().z});
        for (auto& b2 : built)
            out_.push_back(std::move(b2));
    }
}

std::string lineColumn(const std::string& text, std::size_t byte) {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// Scene, template and content readers walk their data recursively: nesting is bounded so that no
// file can exhaust the stack.
constexpr int maxJsonDepth = 200;

// Where the text's arrays and objects first nest deeper than maxJsonDepth; npos when they do not.
std::size_t tooDeep(const std::string& text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Brackets inside a string must not count. A backslash skips the character after it, so an
        // escaped quote does not end the string.
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // 200 open levels pass; the bracket that opens the 201st is the one returned.
            if (++depth > maxJsonDepth)
                return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string::npos;
}

// Where the first key given twice in one object starts, and that key; npos when there is none. The
// text is valid JSON, so a string followed by a colon is a key of the innermost open object. Without
// this the later copy would silently win.
std::size_t repeatedKey(const std::string& text, std::string& key) {
    std::vector<std::set<std::string>> open; // the keys seen in each open object or array
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[' || c == '{') {
            // Arrays get a set too, though nothing is put in it, so that each closing bracket
            // removes what its own opening bracket added.
            open.emplace_back();
        } else if ((c == ']' || c == '}') && !open.empty()) {
            open.pop_back();
        } else if (c == '"') {
            // The loop below leaves i on the closing quote, so the outer loop continues after the
            // string and never takes its contents for brackets.
            const std::size_t start = i;
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
            std::size_t next = i + 1;
            while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next])))
                ++next;
            if (next >= text.size() || text[next] != ':' || open.empty())
                continue;
            const std::string raw = text.substr(start, i + 1 - start);
            // Escapes are decoded so "\u0041" and "A" count as the same key.
            std::string name = raw.find('\\') == std::string::npos ? raw.substr(1, raw.size() - 2)
                                                                   : json::parse(raw).get<std::string>();
            // Each object has its own set, so {"a":1,"b":{"a":2}} passes, while {"a":1,"a":2}
            // returns 7, where the second copy's quote opens.
            if (!open.back().insert(name).second) {
                key = std::move(name);
                return start;
            }
        }
    }
    return std::string::npos;
}

// Paths of the templates whose trial build is running; loadAsset takes each out again before it
// looks at the result, so a failed one does not stay behind.
std::set<std::string> validating;

} // namespace

std::string Template::rootName() const {
    return data.is_object() && data.contains("name") && data["name"].is_string()
               ? data["name"].get<std::string>()
               : path;
}

// Gives the cached template, or reads the file and tries it out by building it once into a list
// that is then dropped. A failure returns null with a single line in error; the details of a
// failed trial build go to the log.
std::shared_ptr<const Template> Template::loadAsset(Assets& assets, const std::string& path,
                                                    std::string& error) {
    if (auto cached = assets.cached<Template>(path))
        return cached;
    std::filesystem::path file = assets.resolve("Prefabs/" + path + ".json", error);
    if (file.empty())
        return nullptr;
    std::vector<std::string> errors;
    auto t = std::make_shared<Template>();
    t->path = path;
    if (!fileExists(file)) {
        error = "no template \"" + path + "\" (looked for Prefabs/" + path + ".json)";
        return nullptr;
    }
    if (!SceneLibrary::readJson(file, "Prefabs/" + path + ".json", t->data, errors)) {
        // readJson adds an error whenever it returns false, so there is a first one to take.
        error = errors.front();
        return nullptr;
    }
    // A template is checked once by building it; one that refers to itself is checked only once.
    if (validating.insert(path).second) {
        // Stored before the trial build so that a template naming itself finds this entry instead
        // of starting another trial. The builders then nest from depth 1 up to maxTemplateDepth,
        // where fromTemplate reports the error that fails this trial.
        assets.store<Template>(path, t);
        LoadContext ctx(assets.world(), "Prefabs/" + path + ".json", errors);
        std::vector<std::unique_ptr<Object>> built;
        Builder b(assets.world(), ctx, built, 1);
        b.object(t->data, nullptr, "");
        b.setFields();
        validating.erase(path);
        if (ctx.failed()) {
            // Takes back the early entry, so later loads are not given a template already found
            // bad.
            assets.store<Template>(path, nullptr);
            for (auto& e : errors)
                log::error(e);
            error = "template \"" + path + "\" has errors";
            return nullptr;
        }
    }
    assets.store<Template>(path, t);
    return t;
}

// loadBuildList looks for build.json in scenesDir, whereas build() finds scene files through the
// world's assets.
SceneLibrary::SceneLibrary(World& world, std::filesystem::path scenesDir)
    : world_(world), dir_(std::move(scenesDir)) {}

// Reads and checks one JSON file; shownName serves only for messages. The order matters: depth is
// checked before the text is parsed, and repeated keys after, because repeatedKey relies on valid
// JSON. In that last case out is already filled when false comes back, so callers must not use it
// then.
bool SceneLibrary::readJson(const std::filesystem::path& file, const std::string& shownName, json& out,
                            std::vector<std::string>& errors) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors.push_back(shownName + ": cannot be read (" + file.string() + ")");
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (const std::size_t at = tooDeep(text); at != std::string::npos) {
        errors.push_back(shownName + ": " + lineColumn(text, at) + ": values nest more than " +
                         std::to_string(maxJsonDepth) + " levels deep");
        return false;
    }
    try {
        out = json::parse(text);
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        auto colon = what.find("syntax error");
        // The library counts bytes from 1 and lineColumn wants the number of bytes before the
        // place, hence the minus 1; 0 is kept as it is because the subtraction would wrap around.
        // The library's own prefix is cut off, since the place is already given.
        errors.push_back(shownName + ": " + lineColumn(text, e.byte == 0 ? 0 : e.byte - 1) + ": " +
                         (colon == std::string::npos ? what : what.substr(colon)));
        return false;
    } catch (const json::exception& e) {
        // For one, a number too large for a double (1e999).
        std::string what = e.what();
        auto bracket = what.find("] ");
        errors.push_back(shownName + ": " + (bracket == std::string::npos ? what : what.substr(bracket + 2)));
        return false;
    }
    std::string key;
    if (const std::size_t at = repeatedKey(text, key); at != std::string::npos) {
        errors.push_back(shownName + ": " + lineColumn(text, at) + ": the key " + json(key).dump() +
                         " is given twice in one object; keep one");
        return false;
    }
    return true;
}

// Clears first, so a build.json that cannot be read leaves an empty list, not the former one.
void SceneLibrary::loadBuildList(std::vector<std::string>& errors) {
    buildList_.clear();
    addBuildList(dir_ / "build.json", "Scenes/build.json", errors);
}

// Appends to the list, so several files can be read in turn. A name already present keeps its
// first place: "Menu", "A" followed by "A", "B" gives "Menu", "A", "B", with "B" at index 2.
void SceneLibrary::addBuildList(const std::filesystem::path& file, const std::string& shown,
                                std::vector<std::string>& errors) {
    json data;
    if (!readJson(file, shown, data, errors))
        return;
    if (!data.is_object() || !data.contains("scenes") || !data["scenes"].is_array()) {
        errors.push_back(shown + ": expected {\"scenes\": [\"Main Menu\", ...]}");
        return;
    }
    for (auto& s : data["scenes"]) {
        if (!s.is_string()) {
            errors.push_back(shown + ": scene names are text, got " + s.dump());
            continue;
        }
        if (indexOf(s.get_ref<const std::string&>()) < 0)
            buildList_.push_back(s.get<std::string>());
    }
}

int SceneLibrary::indexOf(std::string_view name) const {
    auto it = std::find(buildList_.begin(), buildList_.end(), name);
    return it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
}

bool SceneLibrary::build(std::string_view sceneName, std::vector<std::unique_ptr<Object>>& roots,
                         std::vector<std::string>& errors) {
    const std::string shown = "Scenes/" + std::string(sceneName) + ".json";
    std::string error;
    std::filesystem::path file = world_.assets().resolve(shown, error);
    json data;
    if (file.empty()) {
        errors.push_back(error);
        return false;
    }
    if (!readJson(file, shown, data, errors))
        return false;
    return buildData(data, shown, roots, errors);
}

// Builds a whole scene or nothing: after any error it returns false with roots and the terrain
// bounds untouched. On success roots gains all objects of the scene, children included, still
// detached; making them live is left to the caller.
bool SceneLibrary::buildData(const json& data, const std::string& file,
                             std::vector<std::unique_ptr<Object>>& roots, std::vector<std::string>& errors) {
    LoadContext ctx(world_, file, errors);
    std::vector<std::unique_ptr<Object>> built;
    Builder b(world_, ctx, built, 0);
    if (!data.is_object() || !data.contains("objects") || !data["objects"].is_array()) {
        ctx.error("expected {\"objects\": [...]} at the top");
        return false;
    }
    for (auto& [key, value] : data.items())
        if (key != "objects" && key != "terrain") {
            ctx.error("unknown key \"" + key + "\" at the top");
        }
    for (auto& o : data["objects"])
        b.object(o, nullptr, "");
    if (data.contains("terrain"))
        b.terrain(data["terrain"]);
    // Comes after both the objects and the terrain, so that fields can refer to anything in the
    // file, "Terrain" included.
    b.setFields();
    if (ctx.failed())
        return false;
    for (auto& o : built)
        roots.push_back(std::move(o));
    // Also set for a scene without terrain, where the zero-sized rectangle replaces the bounds of
    // the scene before.
    world_.setTerrainBounds(b.terrainRect());
    return true;
}

// Makes a live copy of a template at run time, or logs the errors and returns null. It starts at
// depth 1, as a template placed directly in a scene does.
Object* SceneLibrary::instantiate(const Template& source, Vec3 position, float rotation, Object* parent) {
    std::vector<std::string> errors;
    LoadContext ctx(world_, "Prefabs/" + source.path + ".json", errors);
    std::vector<std::unique_ptr<Object>> built;
    Builder b(world_, ctx, built, 1);
    Object* root = b.object(source.data, nullptr, "");
    b.setFields();
    if (!root || ctx.failed()) {
        for (auto& e : errors)
            log::error(e);
        return nullptr;
    }
    root->setName(root->name() + "(Clone)");
    if (parent)
        root->transform().setParent(parent, false);
    // Set after the parent, and in place of the position and rotation the template gave its root.
    root->transform().setPosition(position);
    root->transform().setRotation(rotation);
    // Last, so the objects are named, parented and placed when the world takes them over. The
    // returned pointer does not own the root.
    world_.goLive(std::move(built));
    return root;
}

// Builds each scene of the build list and each template file, dropping the objects again, just to
// collect errors. The list may already hold some on entry, so success means that none were added.
bool SceneLibrary::checkAll(std::vector<std::string>& errors) {
    const std::size_t before = errors.size();
    for (auto& name : buildList_) {
        std::vector<std::unique_ptr<Object>> objects;
        build(name, objects, errors);
    }
    for (const std::filesystem::path& folder : world_.assets().folders()) {
        const std::filesystem::path prefabs = folder / "Prefabs";
        if (!fileExists(prefabs))
            continue;
        std::vector<std::filesystem::path> files;
        for (auto& entry : std::filesystem::recursive_directory_iterator(prefabs))
            if (entry.path().extension() == ".json")
                files.push_back(entry.path());
        // Directory order is unspecified; sorting makes the errors come out in the same order on
        // each run.
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            // Gives the form loadAsset takes, with forward slashes and no extension:
            // "Enemies/Bat.json" becomes "Enemies/Bat". The file is then read directly, not
            // through the cache, so each folder's own copy gets checked.
            std::string rel = std::filesystem::relative(f, prefabs).replace_extension().generic_string();
            std::string error;
            std::vector<std::string> logged;
            LoadContext ctx(world_, "Prefabs/" + rel + ".json", errors);
            json data;
            if (!readJson(f, "Prefabs/" + rel + ".json", data, errors))
                continue;
            std::vector<std::unique_ptr<Object>> built;
            Builder b(world_, ctx, built, 1);
            b.object(data, nullptr, "");
            b.setFields();
        }
    }
    return errors.size() == before;
}

} // namespace engine
