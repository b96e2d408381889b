#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/scene/LoadContext.hpp"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace engine {

class TypeInfo;

// One scene-set field of a registered type.
struct FieldInfo {
    std::string name;
    std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
};

// A number or flag of a registered type that input scripts can wait for ("when Player isSwimming"):
// every number or flag field, and the readings a type lists with t.reading(). Flags read 1 or 0.
struct ReadingInfo {
    std::string name;
    bool flag = false;
    std::function<double(const Component&)> read;
};

// One public operation of a registered type, callable by name (buttons, animation events).
struct OperationInfo {
    std::string name;
    // True when it takes an argument; the argument is checked when the call is bound.
    bool takesArgument = false;
    // Makes the call with its argument read from scene data (null for none: the argument's default);
    // an empty function on a bad argument.
    std::function<std::function<void(Component&)>(const nlohmann::json*, LoadContext*)> bind;
};

// A component type known by name: how to make one, its fields and its operations.
class TypeInfo {
public:
    TypeInfo(std::string name_, std::type_index type_) : name(std::move(name_)), type(type_) {}
    std::string name;
    std::type_index type;
    std::function<std::unique_ptr<Component>()> make;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::vector<ReadingInfo> readings;

    const FieldInfo* field(std::string_view fieldName) const;
    const ReadingInfo* reading(std::string_view readingName) const;
    const OperationInfo* operation(std::string_view operationName) const;
};

// Lists a type's fields and operations, one line each:
//   t.field("runSpeed", &Player::runSpeed);
//   t.operation("Jump", &Player::Jump);
//   t.reading("isSwimming", &Player::isSwimming);
template <class T> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // A scene-set field; a number or flag field is also a reading. check, when given, refuses a value
    // the type cannot use: it returns what is expected ("expected ..."), or null for a good value. A
    // refused value is reported and leaves the field as it was.
    template <class V>
    TypeBuilder& field(std::string name, V T::*member,
                       std::type_identity_t<const char* (*)(const V&)> check = nullptr) {
        if constexpr (std::is_arithmetic_v<V>)
            reading(name, member);
        info_.fields.push_back(
            {std::move(name), [member, check](Component& c, const nlohmann::json& value, LoadContext& ctx) {
                 V& target = static_cast<T&>(c).*member;
                 if (!check) {
                     FieldCodec<V>::read(value, target, ctx);
                     return;
                 }
                 V read = target;
                 if (!FieldCodec<V>::read(value, read, ctx))
                     return;
                 if (const char* expected = check(read))
                     ctx.error(std::string(expected) + ", got " + value.dump().substr(0, 60));
                 else
                     target = std::move(read);
             }});
        return *this;
    }

    // A number or flag that input scripts can wait for, from a member or a const function.
    template <class V> TypeBuilder& reading(std::string name, V T::*member) {
        static_assert(std::is_arithmetic_v<V>, "a reading is a number or a flag");
        info_.readings.push_back({std::move(name), std::is_same_v<V, bool>, [member](const Component& c) {
                                      return static_cast<double>(static_cast<const T&>(c).*member);
                                  }});
        return *this;
    }
    template <class V> TypeBuilder& reading(std::string name, V (T::*fn)() const) {
        static_assert(std::is_arithmetic_v<V>, "a reading is a number or a flag");
        info_.readings.push_back({std::move(name), std::is_same_v<V, bool>, [fn](const Component& c) {
                                      return static_cast<double>((static_cast<const T&>(c).*fn)());
                                  }});
        return *this;
    }

    template <class R> TypeBuilder& operation(std::string name, R (T::*fn)()) {
        info_.operations.push_back({std::move(name), false, [fn](const nlohmann::json*, LoadContext*) {
                                        return std::function<void(Component&)>(
                                            [fn](Component& c) { (static_cast<T&>(c).*fn)(); });
                                    }});
        return *this;
    }

    template <class R, class A> TypeBuilder& operation(std::string name, R (T::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        info_.operations.push_back(
            {std::move(name), true,
             [fn](const nlohmann::json* value, LoadContext* ctx) -> std::function<void(Component&)> {
                 Arg arg{};
                 if (value && (!ctx || !FieldCodec<Arg>::read(*value, arg, *ctx)))
                     return {};
                 return [fn, arg](Component& c) { (static_cast<T&>(c).*fn)(arg); };
             }});
        return *this;
    }

private:
    TypeInfo& info_;
};

// Every component type that scene files may name. Names are unique.
class Registry {
public:
    static Registry& global();

    template <class T> bool add(std::string name, void (*describe)(TypeBuilder<T>&)) {
        TypeInfo& info = addType(std::move(name), typeid(T));
        info.make = [] { return std::unique_ptr<Component>(new T()); };
        TypeBuilder<T> builder(info);
        if (describe)
            describe(builder);
        return true;
    }
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

    // Calls the named argument-less operation on every component of the object that has it; false when
    // none has. Used by animation events.
    static bool send(Object& object, std::string_view operation);

private:
    TypeInfo& addType(std::string name, std::type_index type);
    std::vector<std::unique_ptr<TypeInfo>> types_;
};

// Registers a component type under its class name, then lists its fields and operations in the body:
//   ENGINE_REGISTER(Player) { t.field("runSpeed", &Player::runSpeed); }
#define ENGINE_REGISTER(Type)                                                                                \
    static void engineDescribe_##Type(::engine::TypeBuilder<Type>& t);                                       \
    [[maybe_unused]] static const bool engineRegistered_##Type =                                             \
        ::engine::Registry::global().add<Type>(#Type, &engineDescribe_##Type);                               \
    static void engineDescribe_##Type([[maybe_unused]] ::engine::TypeBuilder<Type>& t)

// A call bound in scene data: an operation of a component type on an object. Calling it when the
// object or component is gone does nothing.
struct Call {
    Ref<Object> target;
    const TypeInfo* type = nullptr;
    std::function<void(Component&)> invoke;
    void operator()() const;
};

// A list of calls made together, such as a button's click.
struct CallList {
    std::vector<Call> calls;
    void operator()() const {
        for (const Call& call : calls)
            call();
    }
    bool empty() const { return calls.empty(); }
};

} // namespace engine
