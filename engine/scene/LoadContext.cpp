/*
 * Converts JSON values into field values while a file loads, and reports what does not fit. Each
 * FieldCodec read checks the value first, writes out and returns true, or reports through ctx and
 * returns false. The simple readers share fail, isFloat and readFloats. Object references go
 * through readObjectPath, which looks names up with LoadContext::resolve, and calls build on that
 * and on the Registry to reach a bound operation.
 */
#include "engine/scene/LoadContext.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Assets.hpp"
#include "engine/scene/Registry.hpp"

#include <cmath>
#include <limits>

namespace engine {

using nlohmann::json;

Assets& LoadContext::assets() const {
    return world_.assets();
}

void LoadContext::error(const std::string& message) {
    // Gives lines such as "FILE: OBJECT: WHERE: message". "(file)" takes the object's place when
    // there is none, and an empty where_ is left out.
    std::string line = file_ + ": " + (objectPath_.empty() ? "(file)" : objectPath_) + ": ";
    if (!where_.empty())
        line += where_ + ": ";
    errors_.add(line + message);
}

Object* LoadContext::resolve(std::string_view path) const {
    auto it = objects_.find(path);
    return it == objects_.end() ? nullptr : it->second;
}

const char* jsonTypeName(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "true/false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return "a number";
    case json::value_t::string:
        return "text";
    case json::value_t::array:
        return "a list";
    case json::value_t::object:
        return "an object";
    default:
        return "an unknown value";
    }
}

namespace {
bool fail(LoadContext& ctx, const char* expected, const json& got) {
    // Text is quoted as written, other values only by kind: "expected a number, got \"fast\"" but
    // "expected a number, got a list". It returns false so that readers can report and fail in one
    // statement.
    ctx.error(std::string("expected ") + expected + ", got " +
              (got.is_string() ? got.dump() : jsonTypeName(got)));
    return false;
}

// A number a float holds: finite and within its range (1e300 is not).
bool isFloat(const json& v) {
    // The comparison is made in double, before anything is narrowed to float. A NaN fails it too,
    // since comparing with NaN is false.
    return v.is_number() && std::abs(v.get<double>()) <= std::numeric_limits<float>::max();
}

// Accepts a list of min to max numbers and writes only as many as the list holds, so defaults the
// caller put in the remaining places stay. A bad element can leave out partly written, which is
// why callers pass a local array.
bool readFloats(const json& v, float* out, std::size_t min, std::size_t max, const char* expected,
                LoadContext& ctx) {
    if (!v.is_array() || v.size() < min || v.size() > max)
        return fail(ctx, expected, v);
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!isFloat(v[i]))
            return fail(ctx, expected, v);
        out[i] = v[i].get<float>();
    }
    return true;
}
} // namespace

bool FieldCodec<bool>::read(const json& v, bool& out, LoadContext& ctx) {
    if (!v.is_boolean())
        return fail(ctx, "true or false", v);
    out = v.get<bool>();
    return true;
}

bool FieldCodec<int>::read(const json& v, int& out, LoadContext& ctx) {
    // 3.0 is refused because JSON stores it as a floating-point number, and 3000000000 because it
    // is beyond a 32-bit int.
    if (!v.is_number_integer() || v.get<std::int64_t>() < std::numeric_limits<int>::min() ||
        v.get<std::int64_t>() > std::numeric_limits<int>::max())
        return fail(ctx, "a whole number", v);
    out = v.get<int>();
    return true;
}

bool FieldCodec<std::int64_t>::read(const json& v, std::int64_t& out, LoadContext& ctx) {
    if (!v.is_number_integer())
        return fail(ctx, "a whole number", v);
    out = v.get<std::int64_t>();
    return true;
}

bool FieldCodec<float>::read(const json& v, float& out, LoadContext& ctx) {
    if (!isFloat(v))
        return fail(ctx, "a number", v);
    out = v.get<float>();
    return true;
}

bool FieldCodec<double>::read(const json& v, double& out, LoadContext& ctx) {
    // The float limit does not apply here: 1e300 is accepted, and only infinities and NaN are
    // refused.
    if (!v.is_number() || !std::isfinite(v.get<double>()))
        return fail(ctx, "a number", v);
    out = v.get<double>();
    return true;
}

bool FieldCodec<std::string>::read(const json& v, std::string& out, LoadContext& ctx) {
    if (!v.is_string())
        return fail(ctx, "text", v);
    out = v.get<std::string>();
    return true;
}

bool FieldCodec<Vec2>::read(const json& v, Vec2& out, LoadContext& ctx) {
    float f[2];
    if (!readFloats(v, f, 2, 2, "[x, y]", ctx))
        return false;
    out = {f[0], f[1]};
    return true;
}

bool FieldCodec<Vec3>::read(const json& v, Vec3& out, LoadContext& ctx) {
    // The third place starts with the current depth, so [1, 2] read over a z of 5 gives (1, 2, 5).
    float f[3] = {0, 0, out.z};
    if (!readFloats(v, f, 2, 3, "[x, y] or [x, y, z]", ctx))
        return false;
    out = {f[0], f[1], f[2]};
    return true;
}

bool FieldCodec<Rect>::read(const json& v, Rect& out, LoadContext& ctx) {
    float f[4];
    if (!readFloats(v, f, 4, 4, "[x, y, width, height]", ctx))
        return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
}

bool FieldCodec<Color>::read(const json& v, Color& out, LoadContext& ctx) {
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        auto hex = [](char c) {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        // The length is tested before s[0] is read, and every digit before byte runs, so byte
        // never meets the -1 that hex gives for other characters.
        bool ok = s.size() == 7 || s.size() == 9;
        ok = ok && s[0] == '#';
        for (std::size_t i = 1; ok && i < s.size(); ++i)
            ok = hex(s[i]) >= 0;
        if (!ok)
            return fail(ctx, "a colour \"#rrggbb\" or \"#rrggbbaa\"", v);
        // Reads two digits starting at i. "#ff8000" gives 255, 128 and 0, which become 1, about
        // 0.502 and 0, with alpha 1 as there is no fourth pair.
        auto byte = [&](std::size_t i) {
            return static_cast<float>(hex(s[i]) * 16 + hex(s[i + 1])) / 255.0f;
        };
        out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        return true;
    }
    // A list of three numbers leaves alpha at 1.
    float f[4] = {1, 1, 1, 1};
    if (!readFloats(v, f, 3, 4, "a colour \"#rrggbb\" or [r, g, b, a]", ctx))
        return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
}

bool readObjectPath(const json& v, Object*& out, LoadContext& ctx) {
    // Null is a valid value meaning no object, so this succeeds; a caller that needs an object
    // must check out itself.
    if (v.is_null()) {
        out = nullptr;
        return true;
    }
    if (!v.is_string())
        return fail(ctx, "the path of an object of this file", v);
    // Only objects already recorded in the context can be found. An unknown path leaves out null
    // as well as returning false.
    out = ctx.resolve(v.get<std::string>());
    if (!out) {
        ctx.error("no object \"" + v.get<std::string>() + "\" in this file");
        return false;
    }
    return true;
}

// Returns the first component that isA accepts, or null after reporting. type plays no part in the
// match and only supplies the name for the message.
Component* componentOf(Object& object, std::type_index type, bool (*isA)(Component*), LoadContext& ctx) {
    for (auto& c : object.components())
        if (isA(c.get()))
            return c.get();
    const TypeInfo* info = Registry::global().find(type);
    ctx.error("object \"" + object.path() + "\" has no " + (info ? info->name : std::string("such")) +
              " component");
    return nullptr;
}

// Checks the object, the type, the operation, the component and the argument in turn, each with
// its own message. out is written only at the end, so a failed read leaves the earlier call in
// place.
bool FieldCodec<Call>::read(const json& v, Call& out, LoadContext& ctx) {
    if (!v.is_object() || !v.contains("object") || !v.contains("call") || !v["call"].is_string())
        return fail(ctx, "a call {\"object\": PATH, \"call\": \"Type.Operation\"}", v);
    Object* target = nullptr;
    if (!readObjectPath(v["object"], target, ctx))
        return false;
    const std::string& call = v["call"].get_ref<const std::string&>();
    // "Door.Open" has its dot at 4, so the type is "Door" and the operation is "Open".
    auto dot = call.find('.');
    if (dot == std::string::npos) {
        ctx.error("call \"" + call + "\" should be written \"Type.Operation\"");
        return false;
    }
    const TypeInfo* type = Registry::global().find(std::string_view(call).substr(0, dot));
    if (!type) {
        ctx.error("call \"" + call + "\": unknown type \"" + call.substr(0, dot) + "\"");
        return false;
    }
    const OperationInfo* op = type->operation(std::string_view(call).substr(dot + 1));
    if (!op) {
        ctx.error("call \"" + call + "\": " + type->name + " has no operation \"" + call.substr(dot + 1) +
                  "\"");
        return false;
    }
    // readObjectPath lets null through, and target is used from here on, so it has to be refused
    // first.
    if (!target) {
        ctx.error("call \"" + call + "\" needs an object");
        return false;
    }
    bool has = false;
    // TypeInfo pointers are compared, so a component must report exactly the type named in the
    // call.
    for (auto& c : target->components())
        has = has || c->typeInfo() == type;
    if (!has) {
        ctx.error("call \"" + call + "\": object \"" + target->path() + "\" has no " + type->name +
                  " component");
        return false;
    }
    // A missing "arg" reaches bind as a null pointer, and bind decides whether the operation can
    // do without it.
    const json* arg = v.contains("arg") ? &v["arg"] : nullptr;
    if (arg && !op->takesArgument) {
        ctx.error("call \"" + call + "\" takes no argument");
        return false;
    }
    auto invoke = op->bind(arg, &ctx);
    if (!invoke)
        return false;
    out = Call{target, type, std::move(invoke)};
    return true;
}

bool FieldCodec<CallList>::read(const json& v, CallList& out, LoadContext& ctx) {
    // A single call may be written without a list around it and becomes a list of one. It is read
    // into a local first, so a faulty call leaves out unchanged.
    if (v.is_object()) {
        Call call;
        if (!FieldCodec<Call>::read(v, call, ctx))
            return false;
        out.calls = {std::move(call)};
        return true;
    }
    return FieldCodec<std::vector<Call>>::read(v, out.calls, ctx);
}

} // namespace engine
