#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/FileErrors.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"

#include <array>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class Assets;
class Object;
class World;
struct Call;
struct CallList;

// Reads a value of type T from scene data. Specialised for every type a field may have; a failed read
// reports through LoadContext::error and leaves the value as it was.
template <class T, class Enable = void> struct FieldCodec;

// The state of reading one scene or template file: where the reader is (for messages), the objects
// the file has made so far (for references) and the errors found. Messages read
// "file: object/path: message".
class LoadContext {
public:
    LoadContext(World& world, std::string file, std::vector<std::string>& errors)
        : world_(world), file_(std::move(file)), errors_(errors, file_) {}

    World& world() const { return world_; }
    Assets& assets() const;
    const std::string& file() const { return file_; }

    // Reports a problem at the current object and field. Past the first shownErrors of a file, one
    // line "file: and N more errors" stands for the rest, so a broken file cannot flood the log.
    void error(const std::string& message);
    static constexpr int shownErrors = FileErrors::shown;
    bool failed() const { return errors_.count() > 0; }

    // The object path and the "Type.field" being read, for messages.
    void setObjectPath(std::string path) { objectPath_ = std::move(path); }
    const std::string& objectPath() const { return objectPath_; }
    void setWhere(std::string where) { where_ = std::move(where); }

    // Objects of this file by path from the file's roots ("Canvas/Score").
    void addObject(const std::string& path, Object& object) { objects_[path] = &object; }
    Object* resolve(std::string_view path) const;
    // Every object registered so far, by path.
    const std::map<std::string, Object*, std::less<>>& objects() const { return objects_; }

private:
    World& world_;
    std::string file_;
    FileErrors errors_;
    std::string objectPath_;
    std::string where_;
    std::map<std::string, Object*, std::less<>> objects_;
};

// Text names of an enum's values, in value order, for scene files:
//   template <> struct EnumNames<BodyType> { static constexpr std::array names{"dynamic", "kinematic"}; };
template <class E> struct EnumNames;

const char* jsonTypeName(const nlohmann::json& value);

template <> struct FieldCodec<bool> {
    static bool read(const nlohmann::json& v, bool& out, LoadContext& ctx);
};
template <> struct FieldCodec<int> { static bool read(const nlohmann::json& v, int& out, LoadContext& ctx); };
template <> struct FieldCodec<float> {
    static bool read(const nlohmann::json& v, float& out, LoadContext& ctx);
};
template <> struct FieldCodec<double> {
    static bool read(const nlohmann::json& v, double& out, LoadContext& ctx);
};
template <> struct FieldCodec<std::int64_t> {
    static bool read(const nlohmann::json& v, std::int64_t& out, LoadContext& ctx);
};
template <> struct FieldCodec<std::string> {
    static bool read(const nlohmann::json& v, std::string& out, LoadContext& ctx);
};
template <> struct FieldCodec<Vec2> {
    static bool read(const nlohmann::json& v, Vec2& out, LoadContext& ctx);
};
template <> struct FieldCodec<Vec3> {
    static bool read(const nlohmann::json& v, Vec3& out, LoadContext& ctx);
};
// A colour is "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] with components 0..1.
template <> struct FieldCodec<Color> {
    static bool read(const nlohmann::json& v, Color& out, LoadContext& ctx);
};
template <> struct FieldCodec<Rect> {
    static bool read(const nlohmann::json& v, Rect& out, LoadContext& ctx);
};

template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool read(const nlohmann::json& v, E& out, LoadContext& ctx) {
        const auto& names = EnumNames<E>::names;
        if (v.is_string()) {
            for (std::size_t i = 0; i < names.size(); ++i)
                if (v.get_ref<const std::string&>() == names[i]) {
                    out = static_cast<E>(i);
                    return true;
                }
        }
        std::string expected;
        for (const char* name : names)
            expected += (expected.empty() ? "\"" : ", \"") + std::string(name) + "\"";
        ctx.error("expected one of " + expected + ", got " + v.dump());
        return false;
    }
};

template <class T> struct FieldCodec<std::vector<T>> {
    static bool read(const nlohmann::json& v, std::vector<T>& out, LoadContext& ctx) {
        if (!v.is_array()) {
            ctx.error(std::string("expected a list, got ") + jsonTypeName(v));
            return false;
        }
        std::vector<T> items;
        items.reserve(v.size());
        bool ok = true;
        // One item at a time into its own value: a list of flags packs its items as bits.
        for (const auto& item : v) {
            T value{};
            ok = FieldCodec<T>::read(item, value, ctx) && ok;
            items.push_back(std::move(value));
        }
        if (ok)
            out = std::move(items);
        return ok;
    }
};

// Reads an object reference: a path within the file, or null.
bool readObjectPath(const nlohmann::json& v, Object*& out, LoadContext& ctx);
// The component of a type on an object, reported when missing.
Component* componentOf(Object& object, std::type_index type, bool (*isA)(Component*), LoadContext& ctx);

template <> struct FieldCodec<Ref<Object>> {
    static bool read(const nlohmann::json& v, Ref<Object>& out, LoadContext& ctx) {
        Object* object = nullptr;
        if (!readObjectPath(v, object, ctx))
            return false;
        out = object;
        return true;
    }
};

// A reference to a component: the path of its object; the object must have a component of that type.
template <class T> struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static bool read(const nlohmann::json& v, Ref<T>& out, LoadContext& ctx) {
        Object* object = nullptr;
        if (!readObjectPath(v, object, ctx))
            return false;
        if (!object) {
            out = nullptr;
            return true;
        }
        auto* c = componentOf(
            *object, typeid(T), [](Component* x) { return dynamic_cast<T*>(x) != nullptr; }, ctx);
        if (!c)
            return false;
        out = static_cast<T*>(c);
        return true;
    }
};

// Assets by path (templates, sprites, clips, animation sets, fonts): T provides
//   static std::shared_ptr<const T> loadAsset(Assets&, const std::string& path, std::string& error);
template <class T> struct FieldCodec<std::shared_ptr<const T>> {
    static bool read(const nlohmann::json& v, std::shared_ptr<const T>& out, LoadContext& ctx) {
        if (v.is_null()) {
            out = nullptr;
            return true;
        }
        if (!v.is_string()) {
            ctx.error(std::string("expected an asset path, got ") + jsonTypeName(v));
            return false;
        }
        std::string error;
        auto asset = T::loadAsset(ctx.assets(), v.get<std::string>(), error);
        if (!asset) {
            ctx.error(error);
            return false;
        }
        out = std::move(asset);
        return true;
    }
};

// A call: {"object": "Menu", "call": "Menu.PlayGame", "arg": 2}; the arg is optional.
template <> struct FieldCodec<Call> {
    static bool read(const nlohmann::json& v, Call& out, LoadContext& ctx);
};
// A list of calls, or one call.
template <> struct FieldCodec<CallList> {
    static bool read(const nlohmann::json& v, CallList& out, LoadContext& ctx);
};

} // namespace engine
