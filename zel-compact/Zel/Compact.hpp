#pragma once
// Compact regions: a value copied into a region of memory made of chained blocks, and a
// typed handle on it. The handle pairs the region with its root (the copy added last
// through it) and with the lock that the operations adding to, measuring, resizing or
// exporting the region hold. The root is read in place (see Zel/Compact/Types.hpp for the
// forms values take in a region); a region lives while a handle on it does.
//
// The lock is not re-entrant: a thread that holds it (inside withSerializedCompact) and
// starts another locked operation on the same region gets an error instead of a deadlock.

#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "zelbase/Error.hpp"
#include "zel-compact/Zel/Compact/Runtime.hpp"
#include "zel-compact/Zel/Compact/Types.hpp"

namespace zel::Compact {

using Region = Runtime::Region;
using RegionRef = Runtime::RegionRef;
using Lock = Runtime::Lock;
using LockRef = std::shared_ptr<Lock>;

// The block size of the regions that compact and compactWithSharing create.
inline constexpr Word defaultBlockSize = 31268;

template <class T>
class Compact {
  static_assert(Storable<T>);

public:
  using value_type = T;
  using root_type = Rep<T>;

  // The handle of a region, a root inside it and a lock (which must not be null).
  Compact(RegionRef region, const Rep<T>* root, LockRef lock)
      : region_(std::move(region)), root_(root), lock_(std::move(lock)) {
    if (!lock_) zelbase::raise("zel::Compact::Compact: no lock");
  }

  [[nodiscard]] const RegionRef& region() const noexcept { return region_; }
  [[nodiscard]] const Rep<T>* root() const noexcept { return root_; }
  [[nodiscard]] const LockRef& lock() const noexcept { return lock_; }

private:
  RegionRef region_;
  const Rep<T>* root_;
  LockRef lock_;
};

namespace detail {

// Copies x into the region; the copy of its root is the last object laid out.
template <class T>
[[nodiscard]] const Rep<T>* add(Region& r, const T& x, bool share) {
  Writer w(r, share);
  Rep<T> root{};
  Codec<std::remove_cv_t<T>>::write(w, x, root);
  return w.place(&root, 1);
}

[[nodiscard]] inline LockRef freeLock() { return std::make_shared<Lock>(); }

// Runs body holding the lock, which is given back also when body raises.
template <class F>
decltype(auto) locked(Lock& lock, F&& body) {
  lock.take();
  struct Give {
    Lock& l;
    ~Give() { l.give(); }
  } give{lock};
  return std::forward<F>(body)();
}

}  // namespace detail

// A handle with a fresh, free lock on a region and a root that the caller supplies.
// mkCompact<T>(region, root) names the root's type; mkCompact(region, root) takes the type
// the root's form reads back as (ValueOf), so mkCompact(c.region(), c.root()) is typed as c
// for every handle whose type is not a sequence or a deferred value (their forms are a
// vector's and their value's: name the type for them).
template <class T>
[[nodiscard]] Compact<T> mkCompact(RegionRef region, const Rep<T>* root) {
  return Compact<T>(std::move(region), root, detail::freeLock());
}
// (The leading pack takes no arguments: an explicitly named type always selects the form above.)
template <int&... NoExplicitArguments, HasValueOf R>
  requires(std::same_as<Rep<ValueOf<R>>, R>)
[[nodiscard]] Compact<ValueOf<R>> mkCompact(RegionRef region, const R* root) {
  return Compact<ValueOf<R>>(std::move(region), root, detail::freeLock());
}

// A new region with blocks of `blockSize` bytes holding a copy of x, with its sharing
// kept when `share` is true.
template <class T>
[[nodiscard]] Compact<T> compactSized(std::uint64_t blockSize, bool share, const T& x) {
  RegionRef r = Runtime::rt_compactNew(blockSize);
  const Rep<T>* root = detail::add(*r, x, share);
  return Compact<T>(std::move(r), root, detail::freeLock());
}

template <class T>
[[nodiscard]] Compact<T> compact(const T& x) {
  return compactSized(defaultBlockSize, false, x);
}

template <class T>
[[nodiscard]] Compact<T> compactWithSharing(const T& x) {
  return compactSized(defaultBlockSize, true, x);
}

// The root, read in place.
template <class T>
[[nodiscard]] const Rep<T>& getCompact(const Compact<T>& c) noexcept {
  return *c.root();
}

// A handle on the same region and lock whose root is a copy of x.
template <class T, class U>
[[nodiscard]] Compact<U> compactAdd(const Compact<T>& c, const U& x) {
  return detail::locked(*c.lock(), [&] { return Compact<U>(c.region(), detail::add(*c.region(), x, false), c.lock()); });
}

template <class T, class U>
[[nodiscard]] Compact<U> compactAddWithSharing(const Compact<T>& c, const U& x) {
  return detail::locked(*c.lock(), [&] { return Compact<U>(c.region(), detail::add(*c.region(), x, true), c.lock()); });
}

// Whether v lies in the handle's region (for a region form that refers to other memory,
// such as a String, whether that memory does; a deferred value is computed first).
template <class T, class V>
[[nodiscard]] bool inCompact(const Compact<T>& c, const V& v) {
  return Runtime::rt_compactContains(*c.region(), detail::regionAddressOf(v));
}

// Whether v lies in any live region.
template <class V>
[[nodiscard]] bool isCompact(const V& v) {
  return Runtime::rt_compactContainsAny(detail::regionAddressOf(v));
}

// The size of the region's blocks in bytes.
template <class T>
[[nodiscard]] std::uint64_t compactSize(const Compact<T>& c) {
  return detail::locked(*c.lock(), [&] { return Runtime::rt_compactSize(*c.region()); });
}

// Sets the size of the blocks that the region allocates from now on.
template <class T>
void compactResize(const Compact<T>& c, std::uint64_t blockSize) {
  detail::locked(*c.lock(), [&] { Runtime::rt_compactResize(*c.region(), blockSize); });
}

}  // namespace zel::Compact
