#pragma once
// Intrusive, atomic reference counting for the immutable nodes of every structure.
//
// A node type derives from RefCounted. Ref<T> owns one count. When the last count of a
// node goes, the node is destroyed; destroying a node releases the Refs it holds, and
// those releases are queued rather than run inside the destructor, so that freeing a
// chain of any length runs as a loop and never as a recursion.
//
// While the process has a single thread, a count changes by a plain load and store (still
// on the atomic object) instead of a locked read-modify-write; see detail::singleThreaded.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define ZELBASE_DETAIL_HAS_SINGLE_THREADED_FLAG 1
#endif

namespace zelbase {

namespace detail {

// True while the process certainly has one thread: the C library's flag, one per process.
// The library clears it before it starts a second thread, so that whatever this thread did
// before is ordered before all that the new thread does, and sets it only while no other
// thread runs. A count changed by a plain load and store while the flag is set is therefore
// never changed concurrently, and every change made once it is clear is a read-modify-write.
// The libraries and a client built with other settings read the same flag; code built
// without it (always false here) stays correct beside code built with it.
[[nodiscard]] inline bool singleThreaded() noexcept {
#ifdef ZELBASE_DETAIL_HAS_SINGLE_THREADED_FLAG
  return __libc_single_threaded != 0;
#else
  return false;
#endif
}

// One more count on `refs`; the count before.
template <class N>
inline N countUp(std::atomic<N>& refs) noexcept {
  if (!singleThreaded()) return refs.fetch_add(1, std::memory_order_relaxed);
  const N n = refs.load(std::memory_order_relaxed);
  refs.store(n + 1, std::memory_order_relaxed);
  return n;
}
// One count less on `refs`; true when it was the last, and then every earlier release on
// other threads is visible to the caller. The sole owner needs no decrement at all: nobody
// else can take a count meanwhile.
template <class N>
[[nodiscard]] inline bool countDownLast(std::atomic<N>& refs) noexcept {
  const N n = refs.load(std::memory_order_acquire);
  if (n == 1) return true;
  if (singleThreaded()) {
    refs.store(n - 1, std::memory_order_relaxed);
    return false;
  }
  return refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

}  // namespace detail

class RefCounted {
public:
  RefCounted() noexcept = default;
  RefCounted(const RefCounted&) noexcept {}
  RefCounted& operator=(const RefCounted&) noexcept { return *this; }

  [[nodiscard]] std::size_t useCount() const noexcept { return refs_.load(std::memory_order_relaxed); }
  // True when the caller's reference is the only one; the node's earlier releases on other
  // threads are then visible (an acquire load), so the caller may destroy it.
  [[nodiscard]] bool soleReference() const noexcept { return refs_.load(std::memory_order_acquire) == 1; }

protected:
  ~RefCounted() = default;

private:
  template <class>
  friend class Ref;
  mutable std::atomic<std::size_t> refs_{0};
};

namespace detail {

struct PendingDelete {
  void* object;
  void (*destroy)(void*) noexcept;
};

// Nodes whose last reference went while another node was being destroyed on this thread:
// a stack, the first entries in place, the rest in a heap block that lives only while the
// outermost release drains. The queue is trivially destructible, so a node released by a
// static object's destructor at program exit (after this thread's thread-local objects are
// gone) still finds a usable queue.
struct ReleaseQueue {
  static constexpr std::size_t inPlace = 64;
  bool draining;
  std::size_t size;
  std::size_t spillCapacity;
  PendingDelete* spill;
  PendingDelete first[inPlace];

  void push(PendingDelete d) noexcept {
    if (size < inPlace) {
      first[size++] = d;
      return;
    }
    std::size_t k = size - inPlace;
    if (k == spillCapacity) {
      std::size_t cap = spillCapacity ? 2 * spillCapacity : 256;
      auto* grown = static_cast<PendingDelete*>(std::realloc(spill, cap * sizeof(PendingDelete)));
      if (!grown) std::abort();  // out of memory while freeing: nothing sound remains
      spill = grown;
      spillCapacity = cap;
    }
    spill[k] = d;
    ++size;
  }
  [[nodiscard]] PendingDelete pop() noexcept {
    --size;
    return size < inPlace ? first[size] : spill[size - inPlace];
  }
  void releaseSpill() noexcept {
    std::free(spill);
    spill = nullptr;
    spillCapacity = 0;
  }
};
static_assert(std::is_trivially_destructible_v<ReleaseQueue>);

[[nodiscard]] inline ReleaseQueue& releaseQueue() noexcept {
  thread_local constinit ReleaseQueue queue{};
  return queue;
}

// Destroys `object` and then, in a loop, every node whose last reference its
// destruction released.
inline void destroyIteratively(void* object, void (*destroy)(void*) noexcept) noexcept {
  ReleaseQueue& q = releaseQueue();
  if (q.draining) {
    q.push({object, destroy});
    return;
  }
  q.draining = true;
  destroy(object);
  while (q.size != 0) {
    PendingDelete next = q.pop();
    next.destroy(next.object);
  }
  if (q.spill) q.releaseSpill();
  q.draining = false;
}

}  // namespace detail

// Marks a node fresh from `new` that no other reference can see yet.
struct FreshNode {};
inline constexpr FreshNode freshNode{};
// Marks a count already held on a node (one given up through Ref::release()), which the new
// reference takes over.
struct AdoptCount {};
inline constexpr AdoptCount adoptCount{};

template <class T>
class Ref {
public:
  using element_type = T;

  constexpr Ref() noexcept = default;
  constexpr Ref(std::nullptr_t) noexcept {}
  // Takes a count on `p` (which may be fresh from `new`).
  explicit Ref(T* p) noexcept : p_(p) { retain(p_); }
  // Takes the first count on a node nobody else can reach yet (fresh from `new`): a plain
  // store instead of an atomic increment.
  Ref(T* p, FreshNode) noexcept : p_(p) {
    if (p) static_cast<const RefCounted*>(p)->refs_.store(1, std::memory_order_relaxed);
  }
  // Takes over a count already held on `p`.
  Ref(T* p, AdoptCount) noexcept : p_(p) {}
  Ref(const Ref& o) noexcept : p_(o.p_) { retain(p_); }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  // A reference to a derived node converts to one to its base only when the base's
  // destructor is virtual: the last release deletes through T.
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) noexcept : p_(o.get()) {
    static_assert(convertsSafely<U>(), "Ref<Derived> to Ref<Base> needs a virtual destructor in Base");
    retain(p_);
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(Ref<U>&& o) noexcept : p_(o.release()) {
    static_assert(convertsSafely<U>(), "Ref<Derived> to Ref<Base> needs a virtual destructor in Base");
  }
  ~Ref() { drop(p_); }

  Ref& operator=(const Ref& o) noexcept {
    retain(o.p_);
    drop(std::exchange(p_, o.p_));
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) drop(std::exchange(p_, std::exchange(o.p_, nullptr)));
    return *this;
  }

  [[nodiscard]] T* get() const noexcept { return p_; }
  [[nodiscard]] T& operator*() const noexcept { return *p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // Gives up ownership without releasing the count.
  [[nodiscard]] T* release() noexcept { return std::exchange(p_, nullptr); }
  void reset() noexcept { drop(std::exchange(p_, nullptr)); }

  [[nodiscard]] friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }
  [[nodiscard]] friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
  template <class U>
  [[nodiscard]] static constexpr bool convertsSafely() {
    return std::is_same_v<std::remove_cv_t<U>, std::remove_cv_t<T>> || std::has_virtual_destructor_v<T>;
  }
  static void retain(T* p) noexcept {
    if (p) detail::countUp(static_cast<const RefCounted*>(p)->refs_);
  }
  static void drop(T* p) noexcept {
    if (p && detail::countDownLast(static_cast<const RefCounted*>(p)->refs_))
      detail::destroyIteratively(const_cast<std::remove_const_t<T>*>(p), &destroy);
  }
  static void destroy(void* p) noexcept { delete static_cast<std::remove_const_t<T>*>(p); }

  T* p_ = nullptr;
};

// A value that lives inside a shared node, handed out with a count on the node instead of
// a copy of the value: the value lives as long as this handle (or the node's other
// owners). Empty when nothing was found. Reads like a std::optional<T> (a truth test, *, ->,
// value(), comparison with std::nullopt) and converts to one (a copy). A copy takes a count
// of its own; a move hands the count over and leaves the source empty.
template <class T, class Node>
class Held {
public:
  using value_type = T;

  Held() noexcept = default;
  Held(std::nullopt_t) noexcept {}
  Held(Ref<Node> node, const T& v) noexcept : node_(std::move(node)), v_(&v) {}
  Held(const Held&) noexcept = default;
  Held(Held&& o) noexcept : node_(std::move(o.node_)), v_(std::exchange(o.v_, nullptr)) {}
  Held& operator=(const Held&) noexcept = default;
  Held& operator=(Held&& o) noexcept {
    if (this != &o) {
      node_ = std::move(o.node_);
      v_ = std::exchange(o.v_, nullptr);
    }
    return *this;
  }

  [[nodiscard]] bool has_value() const noexcept { return v_ != nullptr; }
  explicit operator bool() const noexcept { return v_ != nullptr; }
  // Only when a value is held.
  [[nodiscard]] const T& operator*() const noexcept { return *v_; }
  const T* operator->() const noexcept { return v_; }
  [[nodiscard]] const T& value() const {
    if (!v_) throw std::bad_optional_access();
    return *v_;
  }
  template <class U>
  [[nodiscard]] T value_or(U&& other) const {
    return v_ ? *v_ : static_cast<T>(std::forward<U>(other));
  }
  operator std::optional<T>() const { return v_ ? std::optional<T>(*v_) : std::nullopt; }

  [[nodiscard]] friend bool operator==(const Held& h, std::nullopt_t) noexcept { return h.v_ == nullptr; }

private:
  Ref<Node> node_;
  const T* v_ = nullptr;
};

// An entry of a shared node handed out with a count on the node instead of a copy: E is a
// pair-like view of the entry (references into the node, and small values), valid as long
// as this handle. Empty when nothing was found. Reads like a std::optional<E> (a truth
// test, *, ->, value(), comparison with std::nullopt; `auto [k, v] = *e`) and converts to a
// std::optional of any type E converts to, such as the pair of owned values (a copy). A
// copy takes a count of its own; a move hands the count over and leaves the source empty.
template <class E, class Node>
class HeldEntry {
public:
  using value_type = E;

  HeldEntry() noexcept = default;
  HeldEntry(std::nullopt_t) noexcept {}
  HeldEntry(Ref<Node> node, E e) noexcept(std::is_nothrow_move_constructible_v<E>)
      : node_(std::move(node)), e_(std::move(e)) {}
  HeldEntry(const HeldEntry&) = default;
  HeldEntry(HeldEntry&& o) noexcept(std::is_nothrow_move_constructible_v<E>) : node_(std::move(o.node_)) {
    if (o.e_) {
      e_.emplace(std::move(*o.e_));
      o.e_.reset();
    }
  }
  // A view of references cannot be assigned to: assignment rebuilds it.
  HeldEntry& operator=(const HeldEntry& o) noexcept(std::is_nothrow_copy_constructible_v<E>) {
    if (this != &o) {
      e_.reset();
      node_ = o.node_;
      if (o.e_) e_.emplace(*o.e_);
    }
    return *this;
  }
  HeldEntry& operator=(HeldEntry&& o) noexcept(std::is_nothrow_move_constructible_v<E>) {
    if (this != &o) {
      e_.reset();
      node_ = std::move(o.node_);
      if (o.e_) e_.emplace(std::move(*o.e_));
      o.e_.reset();
    }
    return *this;
  }

  [[nodiscard]] bool has_value() const noexcept { return e_.has_value(); }
  explicit operator bool() const noexcept { return e_.has_value(); }
  // Only when an entry is held.
  [[nodiscard]] const E& operator*() const noexcept { return *e_; }
  const E* operator->() const noexcept { return &*e_; }
  [[nodiscard]] const E& value() const { return e_.value(); }
  template <class P>
    requires(std::is_constructible_v<P, const E&>)
  operator std::optional<P>() const {
    return e_ ? std::optional<P>(std::in_place, *e_) : std::nullopt;
  }

  [[nodiscard]] friend bool operator==(const HeldEntry& h, std::nullopt_t) noexcept { return !h.e_; }

private:
  Ref<Node> node_;
  std::optional<E> e_;
};

// Allocates a node and returns the first reference to it.
template <class T, class... Args>
[[nodiscard]] Ref<T> makeRef(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...), freshNode);
}

}  // namespace zelbase
