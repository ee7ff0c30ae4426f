#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

class Object;

namespace detail {
// Shared between an object and every Ref to it; cleared when the object is
// destroyed, so a Ref never dangles.
struct ObjectAnchor {
    Object* target = nullptr;
};
std::shared_ptr<ObjectAnchor> AnchorOf(const Object& object);
} // namespace detail

// A handle to a scene object or component that game code does not own. It
// reads as empty (false, Get() == nullptr) once its target has been destroyed
// (at the end of the frame in which Object::Destroy was called). Copyable and
// cheap; main thread only.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}

    // T must derive from engine::Object.
    Ref(T* target)
    {
        if (target) {
            anchor_ = detail::AnchorOf(*target);
            ptr_ = target;
        }
    }

    // For an interface type T that is not itself an Object: `owner` is the
    // object whose destruction empties the handle.
    Ref(T* target, const Object& owner) : anchor_(detail::AnchorOf(owner)), ptr_(target) {}

    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : anchor_(other.anchor_), ptr_(other.ptr_)
    {
    }

    T* Get() const { return anchor_ && anchor_->target ? ptr_ : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    void Reset()
    {
        anchor_.reset();
        ptr_ = nullptr;
    }

    // Two handles are equal when they name the same live target, or are both empty.
    template <class U>
    bool operator==(const Ref<U>& other) const
    {
        return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
    }
    bool operator==(const T* other) const { return Get() == other; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    template <class U>
    friend class Ref;

    std::shared_ptr<detail::ObjectAnchor> anchor_;
    T* ptr_ = nullptr;
};

} // namespace engine
