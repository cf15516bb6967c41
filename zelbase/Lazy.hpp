#pragma once
// Deferred values.
//
// A Lazy<T> is either ready (the value is stored inline: no allocation, reading costs one
// branch) or a shared cell holding a computation. A cell computes at most once; every copy
// sees the stored result afterwards. Forcing is safe from many threads at once: one thread
// computes, the others wait. Forcing reads the Lazy and assigning writes it, as for any
// object: a Lazy assigned, moved or destroyed while another thread forces it is a data race
// of the caller's, inside a computation or not.
//
// A computation may copy the very Lazy it computes, and move-construct it elsewhere (a vector
// that holds it grows): force() then returns the computed value, held by that Lazy at its new
// place. Assigning it anything but its own cell, moving out of it by assignment, or
// destroying it makes force() raise Error once the value is stored ("Lazy.force: the deferred
// value was replaced during its own computation", "... destroyed ..."); the cell keeps the
// value for its copies, and every Lazy stays as the computation left it.
//
// A computation that throws leaves the cell unevaluated: the threads that were waiting for
// that run get its exception, and the next force that starts afterwards runs it again.
// Forcing a cell from inside its own computation throws LoopError instead of deadlocking,
// and so does a cycle of cells forced from several threads (X waits for Y while Y's thread
// waits for X).
//
// Cells made with `apply`/`fmap` declare the cells they depend on; forcing walks those
// dependencies with an explicit stack, so a chain of a million such cells is forced (and
// freed) without deep recursion. A computation may also return another Lazy<T>, which the
// cell then follows the same way (a deferred tail call). A Lazy<Lazy<U>> is an ordinary
// value: a computation returning a Lazy<U> stores that cell unforced.
//
// Layout. A cell is one block from the node pool: a count, a state word, a word that points
// to the computation while the value is not stored, the room for the value, and the
// computation itself (the callable, the declared dependencies, a followed cell) after it.
// When the value is stored the computation is destroyed in place, releasing what it
// captured, and the word keeps the block's size for its freeing. Reading a ready or computed
// value is one branch, or one acquire load and a branch.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iosfwd>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Internal/Memory.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Ref.hpp"

// Cells take their blocks from the node pool, whose use the build decides. Without the
// build's generated headers, zelbase/Pool.hpp reports what to add where it is included; this
// header then stays silent, so that the report comes once and near the client (a client
// that defers values and includes nothing else stops at its first cell instead).
#if __has_include("zelbase/PoolConfig.hpp")
#include "zelbase/Pool.hpp"
#define ZELBASE_LAZY_POOL_KNOWN 1
#else
#define ZELBASE_LAZY_POOL_KNOWN 0
#endif

namespace zelbase {

template <class T>
class Lazy;

// The text forms (zelbase/Show.hpp), which a printed value is written in.
template <class T, class>
struct Show;

namespace detail {
template <class T>
concept HasTextForm = requires(const T& v, std::string& out) { Show<T, void>::showsPrec(0, v, out); };
}  // namespace detail

template <class T>
struct IsLazy : std::false_type {};
template <class T>
struct IsLazy<Lazy<T>> : std::true_type {};
template <class T>
inline constexpr bool isLazy = IsLazy<std::remove_cvref_t<T>>::value;

namespace detail {

class CellBase;

// What a cell computes: lives in the cell's block, after the value, until the value is
// stored. Only the thread that holds the cell (state Running) calls these, but for
// `destroy`, which also runs when the cell dies unevaluated.
class Computation {
public:
  Computation() = default;
  Computation(const Computation&) = delete;
  Computation& operator=(const Computation&) = delete;

  // Destroys the computation in place and tells the size of the cell's block.
  [[nodiscard]] virtual std::size_t destroy() noexcept = 0;

  // A declared dependency or followed cell that is not computed yet; null when none.
  virtual CellBase* pendingDependency() noexcept = 0;
  // Runs the computation (every dependency is computed). True when the value is stored
  // in `self`; false when the computation gave another cell to follow, which
  // pendingDependency() now reports.
  virtual bool run(CellBase* self) = 0;
  // The force that held the cell failed: forget a cell being followed (the computation
  // is kept and runs again next time), which also breaks any cycle of followed cells.
  virtual void abandon() noexcept = 0;

protected:
  ~Computation() = default;
};

class CellBase {
public:
  // The state word: the state in the low two bits, a flag telling that some thread
  // sleeps on the word, and while Running the number of the force that holds the cell (its
  // run slot, zelbase/Lazy.cpp, which tells the thread and the Lazy that force watches).
  static constexpr std::uint32_t Pending = 0, Running = 1, Done = 2;
  static constexpr std::uint32_t StateMask = 3, Waiters = 4, OwnerShift = 3;

  explicit CellBase(Computation* c) noexcept : comp_(c) {}
  CellBase(const CellBase&) = delete;
  CellBase& operator=(const CellBase&) = delete;

  [[nodiscard]] bool done() const noexcept { return state_.load(std::memory_order_acquire) == Done; }
  [[nodiscard]] std::size_t useCount() const noexcept { return refs_.load(std::memory_order_relaxed); }

  void retain() const noexcept {
    // A count beyond 2^32 - 1 would need 64 GiB of handles on one cell; stop rather than
    // wrap around.
    if (countUp(refs_) == UINT32_MAX) std::abort();
  }
  // Drops one count; true when it was the last.
  [[nodiscard]] bool releaseLast() const noexcept {
    return countDownLast(refs_);
  }

  mutable std::atomic<std::uint32_t> refs_{0};
  std::atomic<std::uint32_t> state_{Pending};
  // Until the value is stored (the state Done) the computation; afterwards the size of the
  // cell's block. Read and written only by the thread that holds the cell, and by the
  // cell's destruction.
  union {
    Computation* comp_;
    std::size_t blockBytes_;
  };
};

// A cell and its computation share one pooled block: the cell first, the computation at
// the offset `computationOffset` gives.
template <class T>
class Cell final : public CellBase {
public:
  explicit Cell(Computation* c) noexcept : CellBase(c) {}
  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;
  ~Cell() = delete;  // destroyed by destroyCell only

  [[nodiscard]] const T& value() const noexcept { return value_; }

  // Stores the value; the caller then publishes Done and destroys the computation.
  template <class... A>
  void emplace(A&&... a) {
    ::new (static_cast<void*>(std::addressof(value_))) T(std::forward<A>(a)...);
  }

  template <class U>
  friend void destroyCell(void* p) noexcept;

private:
  union {
    T value_;
  };
};

// The memory of cells.
#if ZELBASE_LAZY_POOL_KNOWN
[[nodiscard]] inline void* cellAllocate(std::size_t bytes, std::size_t align) { return poolAllocate(bytes, align); }
inline void cellFree(void* p, std::size_t bytes, std::size_t align) noexcept { poolFree(p, bytes, align); }
#else
#define ZELBASE_LAZY_NO_POOL_CONFIG \
  "zelbase/PoolConfig.hpp not found: add <build>/generated (the generated/ directory of the libraries' build) to the include path, or use the CMake targets, pkg-config or an installed prefix"
__attribute__((error(ZELBASE_LAZY_NO_POOL_CONFIG))) void* cellAllocate(std::size_t bytes, std::size_t align);
__attribute__((error(ZELBASE_LAZY_NO_POOL_CONFIG))) void cellFree(void* p, std::size_t bytes, std::size_t align) noexcept;
#undef ZELBASE_LAZY_NO_POOL_CONFIG
#endif
#undef ZELBASE_LAZY_POOL_KNOWN

// Where a computation of type C starts in the block of a Cell<T>, and the block's size.
template <class T, class C>
inline constexpr std::size_t computationOffset = (sizeof(Cell<T>) + alignof(C) - 1) / alignof(C) * alignof(C);
template <class T, class C>
inline constexpr std::size_t cellBlockBytes = computationOffset<T, C> + sizeof(C);
// The alignment of a Cell<T>'s block: the cell's, and at least fundamental.
template <class T>
inline constexpr std::size_t cellBlockAlign =
    alignof(Cell<T>) > alignof(std::max_align_t) ? alignof(Cell<T>) : alignof(std::max_align_t);

// A cell whose block holds a computation C built from `a`. Nothing is left behind when
// building the computation throws.
template <class T, class C, class... A>
[[nodiscard]] Cell<T>* makeCell(A&&... a) {
  static_assert(alignof(C) <= cellBlockAlign<T>, "a computation is aligned within its cell's block");
  constexpr std::size_t bytes = cellBlockBytes<T, C>;
  void* block = cellAllocate(bytes, cellBlockAlign<T>);
  C* comp;
  try {
    comp = ::new (static_cast<void*>(static_cast<char*>(block) + computationOffset<T, C>)) C(std::forward<A>(a)...);
  } catch (...) {
    cellFree(block, bytes, cellBlockAlign<T>);
    throw;
  }
  return ::new (block) Cell<T>(comp);
}

// The deletion of a cell, run through the release queue so that freeing a chain of cells
// is a loop. The last count is gone, so no thread holds the cell and the state is final:
// Done with the value stored, or Pending with the computation alive.
template <class T>
void destroyCell(void* p) noexcept {
  auto* c = static_cast<Cell<T>*>(p);
  std::size_t bytes;
  if (c->state_.load(std::memory_order_relaxed) == CellBase::Done) {
    bytes = c->blockBytes_;
    c->value_.~T();
  } else {
    bytes = c->comp_->destroy();
  }
  cellFree(p, bytes, cellBlockAlign<T>);
}

template <class T>
void dropCell(const Cell<T>* c) noexcept {
  if (c && c->releaseLast()) destroyIteratively(const_cast<Cell<T>*>(c), &destroyCell<T>);
}

// Forces `root`, the cell of the Lazy at `lazy`, and every declared dependency under it,
// iteratively: the cell's slow path, taken once per cell that is not computed yet
// (zelbase/Lazy.cpp). Waits for a cell that another thread computes, throws LoopError for a
// cell forced from inside its own computation or a cycle of threads waiting for each
// other's cells, and hands a failed run's exception to the threads that waited for it. The
// caller keeps `root` alive.
//
// While this thread runs `root`, the force watches the Lazy it was called on: a Lazy that
// holds a running cell tells the cell's force when it is moved, assigned or destroyed
// (noteMoved, noteLeft), and the force follows the Lazy it watches by identity (a move
// construction carries the watch to the new Lazy). A force whose Lazy was assigned another
// value, moved out of by assignment or destroyed meanwhile throws Error once the value is
// stored; otherwise that Lazy holds `root` still.
void forceCell(CellBase* root, const void* lazy);

// What became of a Lazy that held a running cell.
enum class LazyLeft : std::uint8_t { Replaced,
                                     Destroyed };
// The Lazy at `from`, which holds the running cell `c`, moved to `to` (move construction).
void runningLazyMoved(const CellBase* c, const void* from, const void* to) noexcept;
// The Lazy at `at` no longer holds the running cell `c`.
void runningLazyLeft(const CellBase* c, const void* at, LazyLeft how) noexcept;

[[nodiscard, gnu::always_inline]] inline bool cellRunning(const CellBase* c) noexcept {
  return (c->state_.load(std::memory_order_relaxed) & CellBase::StateMask) == CellBase::Running;
}
// The notes of a Lazy's moves and assignments: a test of the cell's state, and out of line
// only while the cell runs.
[[gnu::always_inline]] inline void noteMoved(const CellBase* c, const void* from, const void* to) noexcept {
  if (c != nullptr && cellRunning(c)) [[unlikely]]
    runningLazyMoved(c, from, to);
}
[[gnu::always_inline]] inline void noteLeft(const CellBase* c, const void* at) noexcept {
  if (c != nullptr && cellRunning(c)) [[unlikely]]
    runningLazyLeft(c, at, LazyLeft::Replaced);
}

// Drops the cell that the Lazy at `at` held, once the Lazy holds `now` instead (a cell, or
// null for a ready value or none) or is destroyed (`how`). While the cell runs, a force may
// watch that Lazy: it is told, out of line, so that the common paths keep no register
// across the call. A Lazy given the very cell it held keeps it, as far as the watch goes.
template <class T>
[[gnu::noinline, gnu::cold]] void dropRunningCell(const Cell<T>* c, const void* at, LazyLeft how) noexcept {
  runningLazyLeft(c, at, how);
  dropCell(c);
}
template <class T>
void dropAssignedCell(const Cell<T>* c, const void* at, const CellBase* now) noexcept {
  if (c == nullptr) return;
  if (cellRunning(c) && c != now) [[unlikely]]
    dropRunningCell(c, at, LazyLeft::Replaced);
  else
    dropCell(c);
}
template <class T>
void dropDestroyedCell(const Cell<T>* c, const void* at) noexcept {
  if (c == nullptr) return;
  if (cellRunning(c)) [[unlikely]]
    dropRunningCell(c, at, LazyLeft::Destroyed);
  else
    dropCell(c);
}

// A shared cell, one count.
template <class T>
class CellRef {
public:
  CellRef() noexcept = default;
  CellRef(std::nullptr_t) noexcept {}
  explicit CellRef(Cell<T>* c) noexcept : c_(c) {
    if (c_) c_->retain();
  }
  CellRef(const CellRef& o) noexcept : CellRef(o.c_) {}
  CellRef(CellRef&& o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
  CellRef& operator=(CellRef o) noexcept {
    std::swap(c_, o.c_);
    return *this;
  }
  ~CellRef() { dropCell(c_); }

  [[nodiscard]] Cell<T>* get() const noexcept { return c_; }
  Cell<T>* operator->() const noexcept { return c_; }
  [[nodiscard]] Cell<T>& operator*() const noexcept { return *c_; }
  explicit operator bool() const noexcept { return c_ != nullptr; }
  void reset() noexcept { dropCell(std::exchange(c_, nullptr)); }

  [[nodiscard]] friend bool operator==(const CellRef& a, const CellRef& b) noexcept { return a.c_ == b.c_; }
  [[nodiscard]] friend bool operator==(const CellRef& a, std::nullptr_t) noexcept { return a.c_ == nullptr; }

private:
  Cell<T>* c_ = nullptr;
};

template <class D>
[[nodiscard]] CellBase* pendingCellOf(const Lazy<D>& d) noexcept {
  auto* c = d.cellPtr();
  return (c && !c->done()) ? c : nullptr;
}

// A computation f over the values of the declared dependencies. Only a callable that
// returns a Lazy<T> carries room for a followed cell. Anything else, a T itself included
// (when T is a Lazy<U>, a returned Lazy<U> is the value, not a cell to follow), is stored.
template <class T, class F, class... Ds>
class ApplyComputation final : public Computation {
  using Result = std::remove_cvref_t<std::invoke_result_t<F&, const Ds&...>>;
  static constexpr bool follows = std::is_same_v<Result, Lazy<T>>;
  struct NoFollow {};

public:
  ApplyComputation(F&& f, Lazy<Ds>&&... ds) : f_(std::move(f)), deps_(std::move(ds)...) {}

  [[nodiscard]] std::size_t destroy() noexcept override {
    this->~ApplyComputation();
    return cellBlockBytes<T, ApplyComputation>;
  }

  [[nodiscard]] CellBase* pendingDependency() noexcept override {
    if constexpr (follows) {
      if (follow_) return follow_->done() ? nullptr : follow_.get();
    }
    return std::apply(
        [](const Lazy<Ds>&... ds) {
          CellBase* found = nullptr;
          ((found = found ? found : pendingCellOf(ds)), ...);
          return found;
        },
        deps_);
  }

  [[nodiscard]] bool run(CellBase* self) override {
    auto* cell = static_cast<Cell<T>*>(self);
    if constexpr (follows) {
      if (follow_) {
        // The followed cell is computed: take its value (moved when nobody else holds it).
        if (follow_->useCount() == 1)
          cell->emplace(std::move(const_cast<T&>(follow_->value())));
        else
          cell->emplace(follow_->value());
        follow_.reset();
        return true;
      }
      Result r = std::apply([this](const Lazy<Ds>&... ds) { return zelbase::invoke(f_, ds.force()...); }, deps_);
      if (r.cellPtr() == cell) throw LoopError();
      if (r.isEvaluated()) {
        cell->emplace(r.force());
        return true;
      }
      follow_ = r.cell();
      return false;
    } else {
      cell->emplace(std::apply([this](const Lazy<Ds>&... ds) { return zelbase::invoke(f_, ds.force()...); }, deps_));
      return true;
    }
  }

  void abandon() noexcept override {
    if constexpr (follows) follow_.reset();
  }

private:
  [[no_unique_address]] F f_;
  std::tuple<Lazy<Ds>...> deps_;
  [[no_unique_address]] std::conditional_t<follows, CellRef<T>, NoFollow> follow_;
};

}  // namespace detail

template <class T>
class Lazy {
  static_assert(!std::is_reference_v<T> && !std::is_const_v<T>, "Lazy holds plain values");

public:
  using value_type = T;

  // Every constructor first clears the cell pointer's bytes and only then builds a ready
  // value over them in place; a deferred value clears the whole room of the value around
  // its word (clearStorage). Every byte a later move, copy or destruction may read is thus
  // written in either state, so an optimiser that cannot follow ready_ across the value's
  // own stores (a character store may alias the flag) sees no read of uninitialised memory,
  // neither in the deferred branch of a ready value nor in the ready branch (the value's
  // destructor) of a deferred one. The pointer is only ever read and written as bytes
  // (cellWord, setCellWord): a typed pointer access at the value's address may be moved
  // past, or merged with, the value's own accesses (g++ 12 at -O2 and -O3 then gave a
  // string copied out of a map a null data pointer).
  Lazy() requires std::is_default_constructible_v<T> : ready_(true) {
    clearWord();
    ::new (static_cast<void*>(std::addressof(value_))) T();
  }
  // A ready value.
  Lazy(const T& v) : ready_(true) {
    clearWord();
    ::new (static_cast<void*>(std::addressof(value_))) T(v);
  }
  Lazy(T&& v) : ready_(true) {
    clearWord();
    ::new (static_cast<void*>(std::addressof(value_))) T(std::move(v));
  }

  Lazy(const Lazy& o) : ready_(o.ready_) {
    clearWord();
    if (ready_) {
      ::new (static_cast<void*>(std::addressof(value_))) T(o.value_);
    } else {
      clearStorage();
      setCellWord(o.cellWord());
      if (cellWord()) cellWord()->retain();
    }
  }
  // A move construction carries a force's watch along (see forceCell): the Lazy moved to is
  // the one forced, as a vector element relocated by its vector's growth.
  Lazy(Lazy&& o) noexcept(std::is_nothrow_move_constructible_v<T>) : ready_(o.ready_) {
    clearWord();
    if (ready_) {
      ::new (static_cast<void*>(std::addressof(value_))) T(std::move(o.value_));
    } else {
      clearStorage();
      setCellWord(o.takeCellWord());
      detail::noteMoved(cellWord(), &o, this);
    }
  }
  Lazy& operator=(const Lazy& o) {
    if (this != &o) {
      if (ready_ && o.ready_)
        value_ = o.value_;
      else
        *this = Lazy(o);
    }
    return *this;
  }
  // A Lazy moved out of by assignment counts as replaced, for a force that watches it.
  Lazy& operator=(Lazy&& o) noexcept(std::is_nothrow_move_constructible_v<T>&& std::is_nothrow_move_assignable_v<T>) {
    if (this != &o) {
      if (ready_ && o.ready_) {
        value_ = std::move(o.value_);
      } else if (!o.ready_) {
        // The cell is taken before the old contents go: they may own `o`.
        detail::Cell<T>* c = o.takeCellWord();
        detail::noteLeft(c, &o);
        if (ready_) {
          value_.~T();
          ready_ = false;
          clearStorage();
          setCellWord(c);
        } else {
          detail::Cell<T>* old = cellWord();
          setCellWord(c);
          detail::dropAssignedCell(old, this, c);
        }
      } else {
        // A ready value over a cell: the cell goes once the value is in place (it may own
        // `o`), and stays where it was when moving the value throws.
        detail::Cell<T>* old = cellWord();
        clearWord();
        ready_ = true;
        if constexpr (std::is_nothrow_move_constructible_v<T>) {
          ::new (static_cast<void*>(std::addressof(value_))) T(std::move(o.value_));
        } else {
          try {
            ::new (static_cast<void*>(std::addressof(value_))) T(std::move(o.value_));
          } catch (...) {
            ready_ = false;
            clearStorage();
            setCellWord(old);
            throw;
          }
        }
        detail::dropAssignedCell(old, this, nullptr);
      }
    }
    return *this;
  }
  ~Lazy() { destroy(); }

  // A deferred value: f() is called on the first force. f may return T or Lazy<T>.
  template <class F>
  [[nodiscard]] static Lazy defer(F f) {
    return Lazy(detail::makeCell<T, detail::ApplyComputation<T, F>>(std::move(f)));
  }
  // A deferred f(a.force(), b.force(), ...), whose dependencies are forced first without
  // recursion. f may return T or Lazy<T>.
  template <class F, class... Ds>
  [[nodiscard]] static Lazy apply(F f, Lazy<Ds>... ds) {
    return Lazy(detail::makeCell<T, detail::ApplyComputation<T, F, Ds...>>(std::move(f), std::move(ds)...));
  }

  // The value. On an rvalue the value is returned by value, so that it cannot dangle
  // (`const V& v = temporary.force()` extends the life of the copy). Not [[nodiscard]]:
  // forcing for the effect alone is common.
  const T& force() const& {
    if (ready_) [[likely]]
      return value_;
    detail::Cell<T>* c = cellWord();
    if (c->state_.load(std::memory_order_acquire) == detail::CellBase::Done) [[likely]]
      return c->value();
    return forceSlow();
  }
  T force() && {
    if (ready_) return std::move(value_);
    return static_cast<const Lazy&>(*this).force();
  }
  T force() const&& { return static_cast<const Lazy&>(*this).force(); }
  [[nodiscard]] const T& operator*() const& { return force(); }
  [[nodiscard]] T operator*() && { return std::move(*this).force(); }
  [[nodiscard]] T operator*() const&& { return static_cast<const Lazy&>(*this).force(); }
  const T* operator->() const& { return &force(); }

  [[nodiscard]] bool isEvaluated() const noexcept { return ready_ || cellWord()->done(); }
  [[nodiscard]] bool isReady() const noexcept { return ready_; }

  // The shared cell of a deferred value, without taking a count; null for a ready one.
  [[nodiscard]] detail::Cell<T>* cellPtr() const noexcept { return ready_ ? nullptr : cellWord(); }
  // The shared cell of a deferred value; null for a ready one.
  [[nodiscard]] detail::CellRef<T> cell() const noexcept { return detail::CellRef<T>(cellPtr()); }
  // Both are the very same deferred cell.
  [[nodiscard]] bool sameCell(const Lazy& o) const noexcept { return !ready_ && !o.ready_ && cellWord() == o.cellWord(); }

  // Printing and comparing read the value, as force() does (an error raised by a deferred
  // computation passes through); the comparisons exist where T has them, against a T or
  // another Lazy<T> (both read). A value is printed in its text form, as zelbase::show
  // gives it: printing exists where T has a text form (zelbase/Show.hpp).
  template <class Traits>
    requires(detail::HasTextForm<T>)
  friend std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& os, const Lazy& x) {
    std::string text;
    Show<T, void>::showsPrec(0, x.force(), text);
    return os.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  // The comparisons are templates so that their constraints are checked only where a
  // comparison is written: a T whose own comparison needs Lazy<T> complete (a node that
  // holds Lazy<T>s) stays usable.
  template <class U = T>
    requires(requires(const U& v) { v == v; })
  [[nodiscard]] friend bool operator==(const Lazy& a, const Lazy& b) {
    return a.force() == b.force();
  }
  template <class U = T>
    requires(requires(const U& v) { v == v; })
  [[nodiscard]] friend bool operator==(const Lazy& a, const T& b) {
    return a.force() == b;
  }
  template <class U = T>
    requires(requires(const U& v) { v <=> v; })
  [[nodiscard]] friend auto operator<=>(const Lazy& a, const Lazy& b) {
    return a.force() <=> b.force();
  }
  template <class U = T>
    requires(requires(const U& v) { v <=> v; })
  [[nodiscard]] friend auto operator<=>(const Lazy& a, const T& b) {
    return a.force() <=> b;
  }

private:
  template <class>
  friend class Lazy;

  // Takes the first count on a fresh cell.
  explicit Lazy(detail::Cell<T>* c) noexcept : ready_(false) {
    clearStorage();
    setCellWord(c);
    c->retain();
  }

  void clearWord() noexcept { __builtin_memset(word_, 0, sizeof word_); }
  // The word and the rest of the value's room, for a deferred value.
  void clearStorage() noexcept {
    if constexpr (sizeof(T) > sizeof word_)
      __builtin_memset(static_cast<void*>(std::addressof(value_)), 0, sizeof(T));
    else
      clearWord();
  }
  // The cell pointer is read and written only as bytes: a typed pointer access at the
  // value's address could be reordered against the value's own stores or merged with the
  // value's loads (g++ 12 at -O2 and -O3 then gave a copied string a null data pointer).
  [[nodiscard]] detail::Cell<T>* cellWord() const noexcept {
    detail::Cell<T>* c;
    __builtin_memcpy(static_cast<void*>(&c), word_, sizeof c);
    return c;
  }
  void setCellWord(detail::Cell<T>* c) noexcept { __builtin_memcpy(word_, static_cast<const void*>(&c), sizeof c); }
  [[nodiscard]] detail::Cell<T>* takeCellWord() noexcept {
    detail::Cell<T>* c = cellWord();
    clearWord();
    return c;
  }
  void destroy() noexcept {
    if (ready_)
      value_.~T();
    else
      detail::dropDestroyedCell(cellWord(), this);
  }

  // Forces the cell while holding a count on it, so that a computation that assigns to
  // this very Lazy, moves it away or destroys it does not free the running cell. This Lazy
  // is not read again: when forceCell returns, it holds the cell still, here or at the
  // place it moved to (a vector element does when its vector grows), so the reference lasts
  // until it is next assigned or destroyed; otherwise forceCell throws.
  [[gnu::noinline]] const T& forceSlow() const {
    detail::CellRef<T> hold(cellWord());
    detail::forceCell(hold.get(), this);
    return hold->value();
  }

  union {
    T value_;
    alignas(detail::Cell<T>*) unsigned char word_[sizeof(detail::Cell<T>*)];
  };
  bool ready_;
};

// A deferred reference takes one word. The word holds either the reference itself (a ready
// value: the Ref constructed in place, whose node is aligned to at least 8, so the low bit of
// its pointer is 0) or the address of the cell with the low bit set. The word is read only
// as bytes (word, setWord), like the cell pointer of the general form, and never through a
// typed pointer; a ready value is read as the Ref it is. Behaviour and interface are those of
// the general form: a node that holds its children as deferred references then takes a word
// per child.
template <class X>
class Lazy<Ref<X>> {
  using T = Ref<X>;
  static constexpr std::uintptr_t kDeferred = 1;
  // A Ref's pointee derives from RefCounted, so its address has the low bit free; a cell
  // holds a count and a pointer.
  static_assert(alignof(RefCounted) >= 2 && alignof(detail::Cell<T>) >= 2);
  static_assert(sizeof(T) == sizeof(std::uintptr_t), "a reference is one pointer");

public:
  using value_type = T;

  Lazy() noexcept { ::new (static_cast<void*>(std::addressof(value_))) T(); }
  // A ready value.
  Lazy(const T& v) noexcept { ::new (static_cast<void*>(std::addressof(value_))) T(v); }
  Lazy(T&& v) noexcept { ::new (static_cast<void*>(std::addressof(value_))) T(std::move(v)); }

  Lazy(const Lazy& o) noexcept {
    const std::uintptr_t w = o.word();
    if ((w & kDeferred) == 0) {
      ::new (static_cast<void*>(std::addressof(value_))) T(o.value_);
    } else {
      setWord(w);
      if (detail::Cell<T>* c = cellOf(w)) c->retain();
    }
  }
  // A moved-from deferred value keeps no cell (as in the general form), and a move
  // construction carries a force's watch along.
  Lazy(Lazy&& o) noexcept {
    takeFrom(o);
    if ((word() & kDeferred) != 0) detail::noteMoved(cellOf(word()), &o, this);
  }
  Lazy& operator=(const Lazy& o) noexcept {
    if (this != &o) {
      if (isReady() && o.isReady())
        value_ = o.value_;
      else
        *this = Lazy(o);
    }
    return *this;
  }
  // A Lazy moved out of by assignment counts as replaced, for a force that watches it.
  Lazy& operator=(Lazy&& o) noexcept {
    if (this != &o) {
      const std::uintptr_t w = word(), ow = o.word();
      if (((w | ow) & kDeferred) == 0) {
        value_ = std::move(o.value_);
      } else if ((ow & kDeferred) != 0) {
        // The cell is taken before the old contents go: they may own `o`.
        o.setWord(kDeferred);
        detail::noteLeft(cellOf(ow), &o);
        if ((w & kDeferred) == 0) value_.~T();
        setWord(ow);
        if ((w & kDeferred) != 0) detail::dropAssignedCell(cellOf(w), this, cellOf(ow));
      } else {
        // The cell goes once the new value is in place: it may own `o`.
        takeFrom(o);
        detail::dropAssignedCell(cellOf(w), this, nullptr);
      }
    }
    return *this;
  }
  ~Lazy() { destroy(); }

  // A deferred value: f() is called on the first force. f may return T or Lazy<T>.
  template <class F>
  [[nodiscard]] static Lazy defer(F f) {
    return Lazy(detail::makeCell<T, detail::ApplyComputation<T, F>>(std::move(f)));
  }
  // A deferred f(a.force(), b.force(), ...), whose dependencies are forced first without
  // recursion. f may return T or Lazy<T>.
  template <class F, class... Ds>
  [[nodiscard]] static Lazy apply(F f, Lazy<Ds>... ds) {
    return Lazy(detail::makeCell<T, detail::ApplyComputation<T, F, Ds...>>(std::move(f), std::move(ds)...));
  }

  // The value (see the general form).
  [[gnu::always_inline]] const T& force() const& {
    const std::uintptr_t w = word();
    if ((w & kDeferred) == 0) [[likely]]
      return value_;
    detail::Cell<T>* c = cellOf(w);
    if (c->state_.load(std::memory_order_acquire) == detail::CellBase::Done) [[likely]]
      return c->value();
    return forceSlow();
  }
  T force() && {
    if (isReady()) return std::move(value_);
    return static_cast<const Lazy&>(*this).force();
  }
  T force() const&& { return static_cast<const Lazy&>(*this).force(); }
  [[nodiscard]] const T& operator*() const& { return force(); }
  [[nodiscard]] T operator*() && { return std::move(*this).force(); }
  [[nodiscard]] T operator*() const&& { return static_cast<const Lazy&>(*this).force(); }
  const T* operator->() const& { return &force(); }

  [[nodiscard, gnu::always_inline]] bool isEvaluated() const noexcept {
    const std::uintptr_t w = word();
    return (w & kDeferred) == 0 || cellOf(w)->done();
  }
  [[nodiscard, gnu::always_inline]] bool isReady() const noexcept { return (word() & kDeferred) == 0; }

  // The shared cell of a deferred value, without taking a count; null for a ready one.
  [[nodiscard, gnu::always_inline]] detail::Cell<T>* cellPtr() const noexcept {
    const std::uintptr_t w = word();
    return (w & kDeferred) == 0 ? nullptr : cellOf(w);
  }
  // The shared cell of a deferred value; null for a ready one.
  [[nodiscard]] detail::CellRef<T> cell() const noexcept { return detail::CellRef<T>(cellPtr()); }
  // Both are the very same deferred cell.
  [[nodiscard]] bool sameCell(const Lazy& o) const noexcept {
    const std::uintptr_t w = word();
    return (w & kDeferred) != 0 && w == o.word();
  }

  // Printing and comparing read the value, as in the general form.
  template <class Traits>
    requires(detail::HasTextForm<T>)
  friend std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& os, const Lazy& x) {
    std::string text;
    Show<T, void>::showsPrec(0, x.force(), text);
    return os.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  template <class U = T>
    requires(requires(const U& v) { v == v; })
  [[nodiscard]] friend bool operator==(const Lazy& a, const Lazy& b) {
    return a.force() == b.force();
  }
  template <class U = T>
    requires(requires(const U& v) { v == v; })
  [[nodiscard]] friend bool operator==(const Lazy& a, const T& b) {
    return a.force() == b;
  }
  template <class U = T>
    requires(requires(const U& v) { v <=> v; })
  [[nodiscard]] friend auto operator<=>(const Lazy& a, const Lazy& b) {
    return a.force() <=> b.force();
  }
  template <class U = T>
    requires(requires(const U& v) { v <=> v; })
  [[nodiscard]] friend auto operator<=>(const Lazy& a, const T& b) {
    return a.force() <=> b;
  }

private:
  template <class>
  friend class Lazy;

  // Takes the first count on a fresh cell.
  explicit Lazy(detail::Cell<T>* c) noexcept {
    setWord(reinterpret_cast<std::uintptr_t>(c) | kDeferred);
    c->retain();
  }

  [[nodiscard, gnu::always_inline]] std::uintptr_t word() const noexcept {
    std::uintptr_t w;
    __builtin_memcpy(static_cast<void*>(&w), word_, sizeof w);
    return w;
  }
  void setWord(std::uintptr_t w) noexcept { __builtin_memcpy(word_, static_cast<const void*>(&w), sizeof w); }
  [[nodiscard, gnu::always_inline]] static detail::Cell<T>* cellOf(std::uintptr_t w) noexcept {
    return reinterpret_cast<detail::Cell<T>*>(w & ~kDeferred);
  }
  // Builds this (no value alive) from o's contents, leaving o as a moved-from value.
  void takeFrom(Lazy& o) noexcept {
    const std::uintptr_t w = o.word();
    if ((w & kDeferred) == 0) {
      ::new (static_cast<void*>(std::addressof(value_))) T(std::move(o.value_));
    } else {
      setWord(w);
      o.setWord(kDeferred);
    }
  }
  void destroy() noexcept {
    const std::uintptr_t w = word();
    if ((w & kDeferred) == 0)
      value_.~T();
    else
      detail::dropDestroyedCell(cellOf(w), this);
  }

  // As in the general form: forced while holding a count on the cell, and not read again.
  [[gnu::noinline]] const T& forceSlow() const {
    detail::CellRef<T> hold(cellOf(word()));
    detail::forceCell(hold.get(), this);
    return hold->value();
  }

  union {
    T value_;
    alignas(std::uintptr_t) unsigned char word_[sizeof(std::uintptr_t)];
  };
};

template <class R>
struct LazyResult { using type = R; };
template <class R>
struct LazyResult<Lazy<R>> { using type = R; };

// A deferred call of f on the values of the given cells.
template <class F, class... Ds>
[[nodiscard]] auto lazyApply(F f, Lazy<Ds>... ds) {
  using R = typename LazyResult<std::remove_cvref_t<std::invoke_result_t<F&, const Ds&...>>>::type;
  return Lazy<R>::apply(std::move(f), std::move(ds)...);
}

// A deferred f() whose result type is deduced.
template <class F>
[[nodiscard]] auto delay(F f) {
  using R = typename LazyResult<std::remove_cvref_t<std::invoke_result_t<F&>>>::type;
  return Lazy<R>::defer(std::move(f));
}

}  // namespace zelbase
