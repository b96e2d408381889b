#pragma once

#include <cstddef>
#include <memory>

namespace engine {

// Shared liveness flag of an object or component: weak references read it to know their target is gone.
struct Lifetime {
    bool alive = true;
};

// Base of everything a script can hold a reference to. The flag drops to false in the destructor.
class Tracked {
public:
    Tracked() = default;
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() { lifetime_->alive = false; }
    const std::shared_ptr<Lifetime>& lifetime() const { return lifetime_; }

private:
    std::shared_ptr<Lifetime> lifetime_ = std::make_shared<Lifetime>();
};

// A weak reference to an object or component: it reads as null once its target has been removed, so
// a script holding one can never touch freed memory. Copying is cheap (one shared counter).
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            life_ = target->lifetime();
            ptr_ = target;
        }
    }
    Ref(T& target) : Ref(&target) {}
    template <class U> Ref(const Ref<U>& other) requires std::is_convertible_v<U*, T*> : Ref(other.get()) {}

    // The target, or null when there is none or it has been removed.
    T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    void reset() { *this = Ref(); }

private:
    std::shared_ptr<Lifetime> life_;
    T* ptr_ = nullptr;
};

} // namespace engine
