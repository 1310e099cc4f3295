#pragma once
// Weak handles to engine objects. A Ref reads as absent once its object has been destroyed, so a
// component can keep a reference to another object without ever dereferencing a dead one.

#include <cassert>
#include <memory>
#include <type_traits>

namespace engine {

namespace detail {
// Dereferencing an absent Ref has no object to hand back: this logs the fault and stops the program
// rather than let the caller run on through a null or freed pointer.
[[noreturn]] void DereferencedAbsentRef();
}  // namespace detail

// Base of everything a Ref can point at. The shared flag outlives the object and tells handles
// whether it is still alive.
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  bool IsAlive() const { return *alive_; }
  const std::shared_ptr<bool>& LifeFlag() const { return alive_; }

 protected:
  // Called by the device when the object dies; memory may be freed later, at the end of the frame.
  void MarkDead() { *alive_ = false; }
  friend class Device;

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Ref(T* object) : object_(object), alive_(object ? object->LifeFlag() : nullptr) {}  // NOLINT
  Ref(T& object) : Ref(&object) {}                                                    // NOLINT

  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}  // NOLINT

  T* get() const { return alive_ && *alive_ ? object_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* object = get();
    assert(object && "dereferenced a destroyed or empty Ref");
    if (!object) [[unlikely]] {
      detail::DereferencedAbsentRef();
    }
    return object;
  }
  T& operator*() const { return *operator->(); }

  void reset() { *this = Ref(); }

  // Two handles are equal when they name the same live object, or are both absent.
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* object_ = nullptr;
  std::shared_ptr<bool> alive_;
};

}  // namespace engine
