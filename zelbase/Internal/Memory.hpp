#pragma once
// Owning pointers for the headers on the containers' path, in place of <memory>'s: with
// g++ 12's library in C++20, <memory> costs about 8 k preprocessed lines, <ostream> among
// them (for the stream operator of std::unique_ptr).
//
// - Box<T>: the sole owner of one object made by `new` (what std::unique_ptr<T> with the
//   default deleter does here): move-only, deletes through T, converts to Box<Base> when
//   Base's destructor is virtual. makeBox<T>(args...) as std::make_unique.
// - Shared<T>: a counted share of one object (what std::shared_ptr<T> does here), counted
//   by the nodes' Ref, so its last release is queued like any node's. A share converts to
//   one of a base or of `const void` (the same object, the same count). makeShared<T>(args...)
//   as std::make_shared; makeSharedIn<T, Storage>(args...) takes the memory from a class's
//   operator new (a pool), as std::allocate_shared with an allocator.
// std::addressof stays available to the includer (the GNU library declares it in <utility>).

#include <cstddef>
#include <type_traits>
#include <utility>
#if !defined(__GLIBCXX__)
#include <memory>
#endif

#include "zelbase/Ref.hpp"

namespace zelbase::detail {

template <class T>
class Box {
public:
  using element_type = T;

  constexpr Box() noexcept = default;
  constexpr Box(std::nullptr_t) noexcept {}
  explicit Box(T* p) noexcept : p_(p) {}
  Box(Box&& o) noexcept : p_(o.release()) {}
  template <class U>
    requires(std::is_convertible_v<U*, T*> && (std::is_same_v<std::remove_cv_t<U>, std::remove_cv_t<T>> ||
                                               std::has_virtual_destructor_v<T>))
  Box(Box<U>&& o)
  noexcept : p_(o.release()) {}
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  Box& operator=(Box&& o) noexcept {
    reset(o.release());
    return *this;
  }
  ~Box() { delete p_; }

  [[nodiscard]] T* get() const noexcept { return p_; }
  [[nodiscard]] T& operator*() const noexcept { return *p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // Gives up ownership without deleting.
  [[nodiscard]] T* release() noexcept { return std::exchange(p_, nullptr); }
  void reset(T* p = nullptr) noexcept { delete std::exchange(p_, p); }

private:
  T* p_ = nullptr;
};

template <class T, class... A>
[[nodiscard]] Box<T> makeBox(A&&... a) {
  return Box<T>(new T(std::forward<A>(a)...));
}

// The counted node behind a Shared: its object in place. `Storage` is an empty base whose
// class operator new and delete the node takes its memory from (a pool); GlobalStorage
// leaves it to the global ones.
struct SharedNodeBase : RefCounted {
  virtual ~SharedNodeBase() = default;
};
struct GlobalStorage {};
template <class T, class Storage = GlobalStorage>
struct SharedNode final : SharedNodeBase, Storage {
  template <class... A>
  explicit SharedNode(std::in_place_t, A&&... a) : value(std::forward<A>(a)...) {}
  T value;
};

template <class T>
class Shared {
public:
  using element_type = T;

  Shared() noexcept = default;
  Shared(std::nullptr_t) noexcept {}
  Shared(const Shared&) noexcept = default;
  Shared(Shared&& o) noexcept : node_(std::move(o.node_)), p_(std::exchange(o.p_, nullptr)) {}
  Shared& operator=(const Shared&) noexcept = default;
  Shared& operator=(Shared&& o) noexcept {
    if (this != &o) {
      node_ = std::move(o.node_);
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
    Shared(const Shared<U>& o)
  noexcept : node_(o.node_), p_(o.p_) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
    Shared(Shared<U>&& o)
  noexcept : node_(std::move(o.node_)), p_(std::exchange(o.p_, nullptr)) {}

  [[nodiscard]] T* get() const noexcept { return p_; }
  template <class U = T>
    requires(!std::is_void_v<U>)
  [[nodiscard]] U& operator*() const noexcept {
    return *p_;
  }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // How many shares hold the object (0 for an empty one).
  [[nodiscard]] std::size_t useCount() const noexcept { return node_ ? node_->useCount() : 0; }

private:
  template <class>
  friend class Shared;
  template <class U, class Storage, class... A>
  friend Shared<U> makeSharedIn(A&&... a);

  Shared(Ref<SharedNodeBase> node, T* p) noexcept : node_(std::move(node)), p_(p) {}

  Ref<SharedNodeBase> node_;
  T* p_ = nullptr;
};

// A share of a new T made from `a`, its node's memory from Storage's operator new.
template <class T, class Storage, class... A>
[[nodiscard]] Shared<T> makeSharedIn(A&&... a) {
  auto* n = new SharedNode<std::remove_const_t<T>, Storage>(std::in_place, std::forward<A>(a)...);
  T* p = __builtin_addressof(n->value);
  return Shared<T>(Ref<SharedNodeBase>(n, freshNode), p);
}
template <class T, class... A>
[[nodiscard]] Shared<T> makeShared(A&&... a) {
  return makeSharedIn<T, GlobalStorage>(std::forward<A>(a)...);
}

}  // namespace zelbase::detail
