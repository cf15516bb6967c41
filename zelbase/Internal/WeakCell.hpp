#pragma once
// A value held by counted shares and watched by weak handles, for the knots that must
// refer to themselves without a cycle of counts (the tree's fixed point): what
// std::shared_ptr with std::weak_ptr does there, without <memory>.
//
// - CellShare<T>: a counted share of the value; the last share destroys it.
// - CellWatch<T>: a weak handle; lock() gives a share while one is held, else an empty one.
// makeCell<T>(args...) makes the value and its first share. Shares and watches of one
// cell may be copied and dropped on any threads at once.

#include <atomic>
#include <cstddef>
#include <utility>

namespace zelbase::detail {

template <class T>
struct CellBlock {
  template <class... A>
  explicit CellBlock(std::in_place_t, A&&... a) : value(std::forward<A>(a)...) {}
  // The shares; all of them together hold one count of `watches`.
  std::atomic<std::size_t> shares{1};
  std::atomic<std::size_t> watches{1};
  union {
    T value;
  };
  ~CellBlock() {}
};

template <class T>
class CellWatch;

template <class T>
class CellShare {
public:
  CellShare() noexcept = default;
  CellShare(const CellShare& o) noexcept : b_(o.b_) {
    if (b_) b_->shares.fetch_add(1, std::memory_order_relaxed);
  }
  CellShare(CellShare&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
  CellShare& operator=(CellShare o) noexcept {
    std::swap(b_, o.b_);
    return *this;
  }
  ~CellShare() { release(b_); }

  [[nodiscard]] T* get() const noexcept { return b_ ? &b_->value : nullptr; }
  [[nodiscard]] T& operator*() const noexcept { return b_->value; }
  T* operator->() const noexcept { return &b_->value; }
  explicit operator bool() const noexcept { return b_ != nullptr; }
  // A weak handle on the same value.
  [[nodiscard]] CellWatch<T> watch() const noexcept { return CellWatch<T>(b_); }

private:
  template <class>
  friend class CellWatch;
  template <class U, class... A>
  friend CellShare<U> makeCell(A&&... a);

  explicit CellShare(CellBlock<T>* b) noexcept : b_(b) {}

  static void release(CellBlock<T>* b) noexcept {
    if (!b || b->shares.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    b->value.~T();
    CellWatch<T>::release(b);
  }

  CellBlock<T>* b_ = nullptr;
};

template <class T>
class CellWatch {
public:
  CellWatch() noexcept = default;
  CellWatch(const CellWatch& o) noexcept : CellWatch(o.b_) {}
  CellWatch(CellWatch&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
  CellWatch& operator=(CellWatch o) noexcept {
    std::swap(b_, o.b_);
    return *this;
  }
  ~CellWatch() { release(b_); }

  // A share of the value if any share still holds it, else an empty share.
  [[nodiscard]] CellShare<T> lock() const noexcept {
    if (!b_) return {};
    std::size_t n = b_->shares.load(std::memory_order_relaxed);
    while (n != 0)
      if (b_->shares.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
        return CellShare<T>(b_);
    return {};
  }

private:
  template <class>
  friend class CellShare;

  explicit CellWatch(CellBlock<T>* b) noexcept : b_(b) {
    if (b_) b_->watches.fetch_add(1, std::memory_order_relaxed);
  }

  static void release(CellBlock<T>* b) noexcept {
    if (b && b->watches.fetch_sub(1, std::memory_order_acq_rel) == 1) delete b;
  }

  CellBlock<T>* b_ = nullptr;
};

template <class T, class... A>
[[nodiscard]] CellShare<T> makeCell(A&&... a) {
  return CellShare<T>(new CellBlock<T>(std::in_place, std::forward<A>(a)...));
}

}  // namespace zelbase::detail
