// The slow paths of deferred values (zelbase/Lazy.hpp): forcing a cell that is not computed
// yet, watching the Lazy being forced, waiting for a cell that another thread computes,
// finding a cycle of waits, and handing a failed run's exception to its waiters. The
// registry of waiting threads and the run slots are defined here alone: one per process,
// whatever its libraries and files include.

#include "zelbase/Lazy.hpp"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Internal/Lock.hpp"

namespace zelbase::detail {

namespace {

struct ThreadRecord;

// ---------------------------------------------------------------------------------------
// Run slots.
//
// Each force that may run cells (forceCell) holds a run slot while it lasts: the slot of its
// depth among the thread's nested forces. The cells it holds carry the slot's number in
// their state word, so that the slot, found from any Running cell on any thread, tells the
// thread that holds the cell (for loops and cycles of waits) and which Lazy the force was
// called on. That Lazy is followed by identity, never by an address it once had: a Lazy
// that holds a running cell and is moved, assigned or destroyed tells the slot of the force
// that holds the cell (out of line, only while the cell runs). A move construction from the
// watched Lazy gives the slot the new Lazy's address; an assignment to it of anything but
// the same cell, a move assignment out of it and its destruction mark the slot, and the
// force then throws once the value is stored.
//
// Slots are never freed and never move (a directory of chunks of doubling size), and their
// fields are atomic, so that a thread may read any slot at any time. A reader acts only
// when the slot's cell is the running cell it holds and the slot's address is the reader's
// own: that cell is alive (the reader holds it) and runs under one force only, so no other
// force's use of the slot can match, and the watched Lazy's address is that of a live Lazy
// distinct from every other live one. Each slot has a cache line of its own: its thread
// writes it at every force.
struct alignas(64) RunSlot {
  std::atomic<ThreadRecord*> owner{nullptr};  // set once, when made
  std::uint32_t mine = 0;  // the state word of a cell its force holds: Running and its number
  std::atomic<const CellBase*> cell{nullptr};  // the watched Lazy's cell (its force's root)
  std::atomic<const void*> at{nullptr};  // where the watched Lazy is now
  std::atomic<std::uint32_t> left{0};  // 0 while it holds the cell, else 1 + LazyLeft
  RunSlot* deeper = nullptr;  // the thread's slot for the forces nested in this one's
};

// Slot n (from 1) lies in chunk k = bit_width(n - 1 + kFirstChunk) - 1 - log2(kFirstChunk),
// which holds kFirstChunk << k slots: 24 chunks cover every number a state word carries.
constexpr std::uint32_t kFirstChunk = 64;
constexpr std::size_t kChunks = 24;
constexpr std::uint32_t kMostSlots = (std::uint32_t{1} << (32 - CellBase::OwnerShift)) - 1;
static_assert((std::uint64_t{kFirstChunk} << kChunks) > std::uint64_t{kMostSlots} + kFirstChunk);

constinit std::atomic<RunSlot*> slotChunks[kChunks] = {};

[[nodiscard]] std::size_t chunkOf(std::uint32_t n) noexcept {
  return static_cast<std::size_t>(std::bit_width(n - 1 + kFirstChunk)) - 1 - std::countr_zero(kFirstChunk);
}

// Where slot n lies in its chunk.
[[nodiscard]] std::size_t placeInChunk(std::uint32_t n, std::size_t k) noexcept {
  return n - 1 + kFirstChunk - (std::size_t{kFirstChunk} << k);
}

// The slot numbered n; null when there is none.
[[nodiscard]] RunSlot* runSlot(std::uint32_t n) noexcept {
  if (n == 0 || n > kMostSlots) return nullptr;
  const std::size_t k = chunkOf(n);
  RunSlot* chunk = slotChunks[k].load(std::memory_order_acquire);
  if (chunk == nullptr) return nullptr;
  return chunk + placeInChunk(n, k);
}

// The thread whose force holds a Running cell of state `s`; null when unknown.
[[nodiscard]] ThreadRecord* holderOf(std::uint32_t s) noexcept {
  RunSlot* slot = runSlot(s >> CellBase::OwnerShift);
  return slot ? slot->owner.load(std::memory_order_relaxed) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Threads that wait for cells.
//
// A thread that finds a cell Running under another thread sleeps on its state word. Before
// it sleeps it publishes the cell it waits for in its record and follows holder -> awaited
// cell -> holder ... from there: reaching itself is a cycle, reported as LoopError. A run
// that fails hands its exception to the records waiting for that cell. All of this is
// under one lock, taken only by threads about to sleep, by failing runs and by a thread's
// first force and deepest forces (its record, its run slots).

struct ThreadRecord {
  CellBase* awaiting = nullptr;  // under the registry lock
  std::exception_ptr failure;  // under the registry lock
  // In a process made by fork(), the record of a thread that the fork did not copy: the
  // cells its forces held stay Running for ever (under the registry lock).
  bool gone = false;
  ThreadRecord* nextFree = nullptr;
  // The slot of the thread's next force: the outermost slot when none is under way, and
  // one deeper for each force under way. The thread's slots are chained by `deeper`, and
  // the chain always has a slot beyond the next one, made when a force first reaches it.
  RunSlot* nextSlot = nullptr;
};

struct WaitRegistry {
  Lock lock;
  std::vector<ThreadRecord*> records;  // every record made
  ThreadRecord* freeList = nullptr;
  std::uint32_t slotCount = 0;  // the run slots made
};

// Never destroyed: a value forced by a static object's destructor still finds it.
[[nodiscard]] WaitRegistry& waitRegistry() {
  static WaitRegistry* r = new WaitRegistry;
  return *r;
}

}  // namespace

Lock& waitRegistryLock() noexcept { return waitRegistry().lock; }

namespace {

// The thread's record is looked up on every force of a cell not computed yet: these two
// are read at a fixed offset from the thread pointer (the initial-exec model, as for a
// program's own variables), not through a call into the dynamic linker. That takes 16
// bytes of the static block, which the C library keeps room for in a library loaded late.
[[gnu::tls_model("initial-exec")]] constinit thread_local ThreadRecord* currentRecord = nullptr;
[[gnu::tls_model("initial-exec")]] constinit thread_local bool recordReturned = false;

// Gives the thread's record back for reuse when the thread ends.
struct RecordReturner {
  ~RecordReturner() {
    if (ThreadRecord* r = currentRecord) {
      WaitRegistry& reg = waitRegistry();
      LockGuard g(reg.lock);
      r->awaiting = nullptr;
      r->failure = nullptr;
      r->nextFree = reg.freeList;
      reg.freeList = r;
    }
    currentRecord = nullptr;
    recordReturned = true;
  }
};

}  // namespace

// Runs in the child of fork(), alone, holding the registry's lock: every record but the
// forking thread's belonged to a thread that the child does not have. Records on the free
// list lose the mark when they are handed out again.
void waitRegistryAfterForkInChild() noexcept {
  for (ThreadRecord* r : waitRegistry().records) r->gone = r != currentRecord;
}

namespace {

[[nodiscard]] ThreadRecord& threadRecord() {
  if (ThreadRecord* r = currentRecord) return *r;
  WaitRegistry& reg = waitRegistry();
  ThreadRecord* r;
  {
    LockGuard g(reg.lock);
    if (reg.freeList) {
      r = reg.freeList;
      reg.freeList = r->nextFree;
      r->gone = false;
    } else {
      reg.records.reserve(reg.records.size() + 1);
      r = new ThreadRecord;
      reg.records.push_back(r);
    }
  }
  currentRecord = r;
  // After the thread's own exit handlers ran (a force from a static destructor), the
  // record is simply kept.
  if (!recordReturned) {
    static thread_local RecordReturner returner;
    (void)&returner;
  }
  return *r;
}

// A new run slot for the thread of `me`, which keeps it for good.
[[nodiscard]] RunSlot* newRunSlot(ThreadRecord& me) {
  WaitRegistry& reg = waitRegistry();
  LockGuard g(reg.lock);
  // As many nested forces as the state word can number would have used up any stack.
  if (reg.slotCount >= kMostSlots) std::abort();
  const std::uint32_t n = reg.slotCount + 1;
  const std::size_t k = chunkOf(n);
  RunSlot* chunk = slotChunks[k].load(std::memory_order_relaxed);
  if (chunk == nullptr) {
    chunk = new RunSlot[std::size_t{kFirstChunk} << k];
    slotChunks[k].store(chunk, std::memory_order_release);
  }
  reg.slotCount = n;
  RunSlot* slot = chunk + placeInChunk(n, k);
  slot->mine = CellBase::Running | (n << CellBase::OwnerShift);
  slot->owner.store(&me, std::memory_order_relaxed);
  return slot;
}

// The slot of the thread's next force, with the one beyond it, made the first time the
// thread reaches that depth (the only steps of a force that may fail before it starts).
[[gnu::noinline, gnu::cold]] RunSlot* prepareSlots(ThreadRecord& me) {
  if (me.nextSlot == nullptr) me.nextSlot = newRunSlot(me);
  if (me.nextSlot->deeper == nullptr) me.nextSlot->deeper = newRunSlot(me);
  return me.nextSlot;
}

// Sleeps until the cell, seen in state `seen` (Running under another thread), changes.
// Throws LoopError when waiting would close a cycle, Error when the thread that holds the
// cell is not in this process (a child of fork()), and the exception of the run waited for
// when that run failed.
void awaitCell(CellBase* c, std::uint32_t seen, ThreadRecord& me) {
  WaitRegistry& reg = waitRegistry();
  {
    LockGuard g(reg.lock);
    if (!(seen & CellBase::Waiters)) {
      if (!c->state_.compare_exchange_strong(seen, seen | CellBase::Waiters, std::memory_order_acquire))
        return;  // the state moved on: look again
      seen |= CellBase::Waiters;
    } else if (c->state_.load(std::memory_order_acquire) != seen) {
      return;
    }
    if (ThreadRecord* holder = holderOf(seen); holder != nullptr && holder->gone)
      raiseMessage("Lazy.force: the deferred value was being computed by a thread that fork() did not copy");
    // Every cell published here is alive: its waiter withdraws it under this lock.
    CellBase* x = c;
    for (std::size_t hops = 0; x != nullptr && hops <= reg.records.size(); ++hops) {
      const std::uint32_t s = x->state_.load(std::memory_order_acquire);
      if ((s & CellBase::StateMask) != CellBase::Running) break;
      ThreadRecord* holder = holderOf(s);
      if (holder == &me) throw LoopError();
      if (holder == nullptr) break;
      x = holder->awaiting;
    }
    me.awaiting = c;
    me.failure = nullptr;
  }
  c->state_.wait(seen, std::memory_order_acquire);
  std::exception_ptr failed;
  {
    LockGuard g(reg.lock);
    me.awaiting = nullptr;
    failed = std::move(me.failure);
    me.failure = nullptr;
  }
  if (failed) std::rethrow_exception(failed);
}

// Publishes a stored value.
void publishDone(CellBase* c) noexcept {
  if (c->state_.exchange(CellBase::Done, std::memory_order_acq_rel) & CellBase::Waiters) c->state_.notify_all();
}

// The library's error `x` of exact type E, copied into an exception of its own.
template <class E>
[[nodiscard]] std::exception_ptr ownException(const E& x) {
  E copy(x);  // may run out of memory: the caller then shares
  try {
    throw std::move(copy);
  } catch (...) {
    return std::current_exception();
  }
}

// The failure a thread that waited for a failed run gets. An exception object shared by
// several threads is freed by the one that lets go of it last, after the others read its
// message; the count that orders those is kept inside the C++ runtime, out of the
// sanitisers' sight, and a thread that catches it by a non-const reference could write
// to it under the others. So each waiter gets a copy of its own of the library's errors
// (the exact type, message, location and details); an error of another type, or a copy
// that finds no memory, is shared as it is.
[[nodiscard]] std::exception_ptr failureFor(const std::exception_ptr& e) noexcept {
  try {
    std::rethrow_exception(e);
  } catch (const Error& x) {
    try {
      const std::type_info& t = typeid(x);
      if (t == typeid(Error)) return ownException(x);
      if (t == typeid(LoopError)) return ownException(static_cast<const LoopError&>(x));
      if (t == typeid(ReadError)) return ownException(static_cast<const ReadError&>(x));
    } catch (...) {
    }
  } catch (...) {
  }
  return e;
}

// Gives a held cell back after a failed run: its waiters get the failure, each its own
// copy of it when it is one of the library's errors (see failureFor). The copies are made
// here, by the thread that holds the failure, and handed over under the lock.
void publishFailure(CellBase* c, const std::exception_ptr& e) noexcept {
  WaitRegistry& reg = waitRegistry();
  bool woke;
  {
    LockGuard g(reg.lock);
    woke = (c->state_.load(std::memory_order_relaxed) & CellBase::Waiters) != 0;
    // A waiter that has not yet taken the failure of an earlier run of the cell keeps that
    // one: nothing is dropped under the lock (an exception's destructor may run anything).
    if (woke)
      for (ThreadRecord* r : reg.records)
        if (r->awaiting == c && !r->failure) r->failure = failureFor(e);
    c->state_.store(CellBase::Pending, std::memory_order_release);
  }
  if (woke) c->state_.notify_all();
}

// A stack whose first N entries live in place.
template <class F, std::size_t N>
class FrameStack {
public:
  FrameStack() = default;
  FrameStack(const FrameStack&) = delete;
  FrameStack& operator=(const FrameStack&) = delete;

  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  F& back() noexcept { return at(size_ - 1); }
  [[nodiscard]] F& at(std::size_t i) noexcept { return i < N ? first_[i] : spill_[i - N]; }
  void push_back(F f) {
    if (size_ >= N) spill_.push_back(f);
    else
      first_[size_] = f;
    ++size_;
  }
  void pop_back() noexcept {
    --size_;
    if (size_ >= N) spill_.pop_back();
  }

private:
  F first_[N];
  std::size_t size_ = 0;
  std::vector<F> spill_;
};

// The slot a reader of a running cell `c` acts on: the one whose force watches the Lazy at
// `at`, which holds `c`; null when that Lazy is not watched.
[[nodiscard]] RunSlot* watchOf(const CellBase* c, const void* at) noexcept {
  const std::uint32_t s = c->state_.load(std::memory_order_acquire);
  if ((s & CellBase::StateMask) != CellBase::Running) return nullptr;
  RunSlot* slot = runSlot(s >> CellBase::OwnerShift);
  if (slot == nullptr || slot->cell.load(std::memory_order_acquire) != c ||
      slot->at.load(std::memory_order_relaxed) != at)
    return nullptr;
  return slot;
}

// The failure of a force whose Lazy no longer holds the cell it computed.
[[noreturn, gnu::noinline, gnu::cold]] void raiseLeft(std::uint32_t left) {
  if (left == 1 + static_cast<std::uint32_t>(LazyLeft::Destroyed))
    raiseMessage("Lazy.force: the deferred value was destroyed during its own computation");
  raiseMessage("Lazy.force: the deferred value was replaced during its own computation");
}

}  // namespace

void forceCell(CellBase* root, const void* lazy) {
  struct Frame {
    CellBase* cell;
    bool held;
  };
  ThreadRecord& me = threadRecord();
  RunSlot* slot = me.nextSlot;
  if (slot == nullptr || slot->deeper == nullptr) [[unlikely]]
    slot = prepareSlots(me);
  me.nextSlot = slot->deeper;
  // The slot keeps its cell and address once the force ends: the cell is no longer
  // Running under it then, and the next force here sets both before it runs a cell. Its
  // mark is 0 but for a force that raises, which clears it.
  slot->at.store(lazy, std::memory_order_relaxed);
  slot->cell.store(root, std::memory_order_release);
  const std::uint32_t mine = slot->mine;
  // Most forces need a few frames: those live in place; deeper walks spill to the heap.
  FrameStack<Frame, 16> stack;

  try {
    stack.push_back({root, false});
    while (!stack.empty()) {
      Frame& f = stack.back();
      CellBase* c = f.cell;
      if (!f.held) {
        std::uint32_t st = c->state_.load(std::memory_order_acquire);
        if (st == CellBase::Done) {
          stack.pop_back();
          continue;
        }
        if ((st & CellBase::StateMask) == CellBase::Running) {
          if (holderOf(st) == &me) throw LoopError();
          awaitCell(c, st, me);
          continue;
        }
        if (!c->state_.compare_exchange_strong(st, mine, std::memory_order_acquire)) continue;
        stack.back().held = true;
      }
      Computation* comp = c->comp_;
      if (CellBase* d = comp->pendingDependency()) {
        stack.push_back({d, false});
        continue;
      }
      if (comp->run(c)) {
        stack.pop_back();
        publishDone(c);
        // The computation shares the cell's block, which this thread still keeps (the
        // caller keeps the root, the held cell below any other): it is destroyed in
        // place and the word keeps the block's size. No other thread reads the word of a
        // Done cell but the cell's destruction, which the counts order after this.
        c->blockBytes_ = comp->destroy();
      }
    }
  } catch (...) {
    me.nextSlot = slot;
    slot->left.store(0, std::memory_order_relaxed);
    // Top-down: abandoning a cell may free the cells above it (a followed cell it held the
    // only count of), so those are given back first and never touched again.
    const std::exception_ptr e = std::current_exception();
    for (std::size_t i = stack.size(); i-- > 0;) {
      Frame& f = stack.at(i);
      if (!f.held) continue;
      f.cell->comp_->abandon();
      publishFailure(f.cell, e);
    }
    throw;
  }
  me.nextSlot = slot;
  if (const std::uint32_t left = slot->left.load(std::memory_order_relaxed); left != 0) [[unlikely]] {
    slot->left.store(0, std::memory_order_relaxed);
    raiseLeft(left);
  }
}

void runningLazyMoved(const CellBase* c, const void* from, const void* to) noexcept {
  if (RunSlot* slot = watchOf(c, from)) slot->at.store(to, std::memory_order_relaxed);
}

void runningLazyLeft(const CellBase* c, const void* at, LazyLeft how) noexcept {
  if (RunSlot* slot = watchOf(c, at)) {
    // The force no longer follows any Lazy: nothing matches the slot again.
    slot->at.store(nullptr, std::memory_order_relaxed);
    slot->left.store(1 + static_cast<std::uint32_t>(how), std::memory_order_relaxed);
  }
}

}  // namespace zelbase::detail
