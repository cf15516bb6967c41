#pragma once
// Deferred values.
//
// A Lazy<T> is either ready (the value is stored inline: no allocation, reading costs one
// branch) or a shared cell holding a computation. A cell computes at most once; every copy
// sees the stored result afterwards. Forcing is safe from many threads at once: one thread
// computes, the others wait. A computation that throws leaves the cell unevaluated, so the
// next force runs it again and throws again. Forcing a cell from inside its own
// computation throws LoopError instead of deadlocking. A computed cell drops its callable
// and the cells it depended on.
//
// Cells made with `apply`/`fmap` declare the cells they depend on; forcing walks those
// dependencies with an explicit stack, so a chain of a million such cells is forced (and
// freed) without deep recursion. A computation may also return another Lazy<T>, which the
// cell then follows the same way (a deferred tail call).

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Ref.hpp"

namespace zelbase {

template <class T> class Lazy;

template <class T> struct IsLazy : std::false_type {};
template <class T> struct IsLazy<Lazy<T>> : std::true_type {};
template <class T> inline constexpr bool isLazy = IsLazy<std::remove_cvref_t<T>>::value;

namespace detail {

class CellBase : public RefCounted {
public:
  enum : int { Pending = 0, Running = 1, Done = 2 };

  CellBase() = default;
  CellBase(const CellBase&) = delete;
  CellBase& operator=(const CellBase&) = delete;
  virtual ~CellBase() = default;

  bool done() const noexcept { return state_.load(std::memory_order_acquire) == Done; }

  // Only while this thread holds the cell (Running): a dependency that is not computed
  // yet, or null when every dependency is ready.
  virtual CellBase* pendingDependency() noexcept = 0;
  // Only while this thread holds the cell and no dependency is pending: runs the
  // computation. True when the value is stored; false when the computation gave another
  // cell to follow, which pendingDependency() now reports.
  virtual bool run() = 0;
  // The force that held this cell failed: forget a cell being followed (the computation
  // is kept and runs again next time), which also breaks any cycle of followed cells.
  virtual void abandon() noexcept = 0;

  std::atomic<int> state_{Pending};
  std::atomic<std::thread::id> owner_{};
};

// A stack whose first N entries live in place.
template <class F, std::size_t N>
class FrameStack {
public:
  FrameStack() = default;
  FrameStack(const FrameStack&) = delete;
  FrameStack& operator=(const FrameStack&) = delete;

  bool empty() const noexcept { return size_ == 0; }
  F& back() noexcept { return at(size_ - 1); }
  void push_back(F f) {
    if (size_ >= N) spill_.push_back(f);
    else first_[size_] = f;
    ++size_;
  }
  void pop_back() noexcept {
    --size_;
    if (size_ >= N) spill_.pop_back();
  }
  template <class G>
  void forEach(G g) noexcept {
    for (std::size_t i = 0; i < size_; ++i) g(at(i));
  }

private:
  F& at(std::size_t i) noexcept { return i < N ? first_[i] : spill_[i - N]; }

  F first_[N];
  std::size_t size_ = 0;
  std::vector<F> spill_;
};

// Forces `root` and every declared dependency under it, iteratively.
inline void forceCell(CellBase* root) {
  struct Frame {
    CellBase* cell;
    bool held;
  };
  const std::thread::id me = std::this_thread::get_id();
  // Most forces need a few frames: those live in place; deeper walks spill to the heap.
  FrameStack<Frame, 16> stack;
  stack.push_back({root, false});

  auto releaseHeld = [&]() noexcept {
    stack.forEach([](Frame& f) {
      if (f.held) {
        f.cell->abandon();
        f.cell->owner_.store(std::thread::id{}, std::memory_order_relaxed);
        f.cell->state_.store(CellBase::Pending, std::memory_order_release);
        f.cell->state_.notify_all();
        f.held = false;
      }
    });
  };

  try {
    while (!stack.empty()) {
      Frame& f = stack.back();
      CellBase* c = f.cell;
      if (!f.held) {
        int st = c->state_.load(std::memory_order_acquire);
        if (st == CellBase::Done) {
          stack.pop_back();
          continue;
        }
        if (st == CellBase::Running) {
          if (c->owner_.load(std::memory_order_relaxed) == me) throw LoopError();
          c->state_.wait(CellBase::Running, std::memory_order_acquire);
          continue;
        }
        if (!c->state_.compare_exchange_strong(st, CellBase::Running, std::memory_order_acquire))
          continue;
        c->owner_.store(me, std::memory_order_relaxed);
        f.held = true;
      }
      if (CellBase* d = c->pendingDependency()) {
        stack.push_back({d, false});
        continue;
      }
      if (c->run()) {
        c->owner_.store(std::thread::id{}, std::memory_order_relaxed);
        c->state_.store(CellBase::Done, std::memory_order_release);
        c->state_.notify_all();
        stack.pop_back();
      }
    }
  } catch (...) {
    releaseHeld();
    throw;
  }
}

template <class T>
class Cell : public CellBase {
public:
  const T& value() const noexcept { return *value_; }

protected:
  // Stores the result of a computation: a value, or a Lazy<T> to follow.
  template <class R>
  bool store(R&& r) {
    if constexpr (isLazy<R>) {
      if (r.cellPtr() == this) throw LoopError();
      if (r.isEvaluated()) {
        value_.emplace(r.force());
        return true;
      }
      follow_ = r.cell();
      return false;
    } else {
      value_.emplace(std::forward<R>(r));
      return true;
    }
  }
  CellBase* followPending() noexcept {
    if (follow_ && !follow_->done()) return follow_.get();
    return nullptr;
  }
  void abandon() noexcept override { follow_.reset(); }
  // The followed cell is computed: take its value.
  bool takeFollowed() {
    if (!follow_) return false;
    value_.emplace(follow_->value());
    follow_.reset();
    return true;
  }

  std::optional<T> value_;
  Ref<Cell<T>> follow_;
};

template <class D>
CellBase* pendingCellOf(const Lazy<D>& d) noexcept {
  auto* c = d.cellPtr();
  return (c && !c->done()) ? c : nullptr;
}

// A computation f over the values of the declared dependencies.
template <class T, class F, class... Ds>
class ApplyCell final : public Cell<T> {
public:
  ApplyCell(F f, Lazy<Ds>... ds) : thunk_(std::in_place, std::move(f), std::move(ds)...) {}

  CellBase* pendingDependency() noexcept override {
    if (CellBase* c = this->followPending()) return c;
    if (!thunk_) return nullptr;
    return std::apply(
        [](const F&, const Lazy<Ds>&... ds) {
          CellBase* found = nullptr;
          ((found = found ? found : pendingCellOf(ds)), ...);
          return found;
        },
        *thunk_);
  }

  bool run() override {
    bool stored = this->takeFollowed();
    if (!stored)
      stored = std::apply(
          [this](F& f, const Lazy<Ds>&... ds) { return this->store(std::invoke(f, ds.force()...)); },
          *thunk_);
    // Once the value is stored, the callable and the dependencies are no longer needed;
    // while a returned cell is followed, they stay for a retry.
    if (stored) thunk_.reset();
    return stored;
  }

private:
  std::optional<std::tuple<F, Lazy<Ds>...>> thunk_;
};

}  // namespace detail

template <class T>
class Lazy {
  static_assert(!std::is_reference_v<T> && !std::is_const_v<T>, "Lazy holds plain values");

public:
  using value_type = T;

  Lazy() requires std::is_default_constructible_v<T> : rep_(std::in_place_index<0>) {}
  // A ready value.
  Lazy(const T& v) : rep_(std::in_place_index<0>, v) {}
  Lazy(T&& v) : rep_(std::in_place_index<0>, std::move(v)) {}

  // A deferred value: f() is called on the first force. f may return T or Lazy<T>.
  template <class F>
  static Lazy defer(F f) {
    return Lazy(Ref<detail::Cell<T>>(new detail::ApplyCell<T, F>(std::move(f))));
  }
  // A deferred f(a.force(), b.force(), ...), whose dependencies are forced first without
  // recursion. f may return T or Lazy<T>.
  template <class F, class... Ds>
  static Lazy apply(F f, Lazy<Ds>... ds) {
    return Lazy(Ref<detail::Cell<T>>(new detail::ApplyCell<T, F, Ds...>(std::move(f), std::move(ds)...)));
  }

  const T& force() const {
    if (const T* v = std::get_if<0>(&rep_)) return *v;
    detail::Cell<T>* c = std::get<1>(rep_).get();
    if (!c->done()) detail::forceCell(c);
    return c->value();
  }
  const T& operator*() const { return force(); }
  const T* operator->() const { return &force(); }

  bool isEvaluated() const noexcept { return rep_.index() == 0 || std::get<1>(rep_)->done(); }
  bool isReady() const noexcept { return rep_.index() == 0; }

  // The shared cell of a deferred value, without taking a count; null for a ready one.
  detail::Cell<T>* cellPtr() const noexcept {
    const Ref<detail::Cell<T>>* c = std::get_if<1>(&rep_);
    return c ? c->get() : nullptr;
  }
  // The shared cell of a deferred value; null for a ready one.
  Ref<detail::Cell<T>> cell() const noexcept {
    if (rep_.index() == 0) return nullptr;
    return std::get<1>(rep_);
  }
  // Both are the very same deferred cell.
  bool sameCell(const Lazy& o) const noexcept {
    return rep_.index() == 1 && o.rep_.index() == 1 && std::get<1>(rep_) == std::get<1>(o.rep_);
  }

private:
  explicit Lazy(Ref<detail::Cell<T>> c) : rep_(std::in_place_index<1>, std::move(c)) {}

  std::variant<T, Ref<detail::Cell<T>>> rep_;
};

template <class R> struct LazyResult { using type = R; };
template <class R> struct LazyResult<Lazy<R>> { using type = R; };

// A deferred call of f on the values of the given cells.
template <class F, class... Ds>
auto lazyApply(F f, Lazy<Ds>... ds) {
  using R = typename LazyResult<std::remove_cvref_t<std::invoke_result_t<F&, const Ds&...>>>::type;
  return Lazy<R>::apply(std::move(f), std::move(ds)...);
}

// A deferred f() whose result type is deduced.
template <class F>
auto delay(F f) {
  using R = typename LazyResult<std::remove_cvref_t<std::invoke_result_t<F&>>>::type;
  return Lazy<R>::defer(std::move(f));
}

}  // namespace zelbase
