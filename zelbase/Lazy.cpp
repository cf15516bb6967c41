// The slow paths of deferred values (zelbase/Lazy.hpp): forcing a cell that is not computed
// yet, waiting for a cell that another thread computes, finding a cycle of waits, and
// handing a failed run's exception to its waiters. The registry of waiting threads is
// defined here alone: one per process, whatever its libraries and files include.

#include "zelbase/Lazy.hpp"

#include <atomic>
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

// ---------------------------------------------------------------------------------------
// Threads that wait for cells.
//
// A thread that finds a cell Running under another thread sleeps on its state word. Before
// it sleeps it publishes the cell it waits for in its record and follows owner -> awaited
// cell -> owner ... from there: reaching itself is a cycle, reported as LoopError. A run
// that fails hands its exception to the records waiting for that cell. All of this is
// under one lock, taken only by threads about to sleep and by failing runs.

// A force that watches whether a computation assigns a new value to the Lazy it forces
// (forceCell, runningSlotAssigned).
struct SlotWatch {
  const void* slot;
  bool assigned;
  SlotWatch* next;
};

struct ThreadRecord {
  CellBase* awaiting = nullptr;  // under the registry lock
  std::exception_ptr failure;  // under the registry lock
  std::uint32_t number = 0;  // 1-based; the owner field of the cells it holds
  ThreadRecord* nextFree = nullptr;
  SlotWatch* watches = nullptr;  // the thread's own, innermost first
};

struct WaitRegistry {
  Lock lock;
  std::vector<ThreadRecord*> records;  // records[number - 1]
  ThreadRecord* freeList = nullptr;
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

[[nodiscard]] ThreadRecord& threadRecord() {
  if (ThreadRecord* r = currentRecord) return *r;
  WaitRegistry& reg = waitRegistry();
  ThreadRecord* r;
  {
    LockGuard g(reg.lock);
    if (reg.freeList) {
      r = reg.freeList;
      reg.freeList = r->nextFree;
    } else {
      if (reg.records.size() >= (std::size_t{1} << (32 - CellBase::OwnerShift)) - 1) std::abort();
      r = new ThreadRecord;
      reg.records.push_back(r);
      r->number = static_cast<std::uint32_t>(reg.records.size());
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

// Sleeps until the cell, seen in state `seen` (Running under another thread), changes.
// Throws LoopError when waiting would close a cycle, and the exception of the run waited
// for when that run failed.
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
    // Every cell published here is alive: its waiter withdraws it under this lock.
    CellBase* x = c;
    for (std::size_t hops = 0; x != nullptr && hops <= reg.records.size(); ++hops) {
      const std::uint32_t s = x->state_.load(std::memory_order_acquire);
      if ((s & CellBase::StateMask) != CellBase::Running) break;
      const std::uint32_t owner = s >> CellBase::OwnerShift;
      if (owner == me.number) throw LoopError();
      if (owner == 0 || owner > reg.records.size()) break;
      x = reg.records[owner - 1]->awaiting;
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
    if (woke)
      for (ThreadRecord* r : reg.records)
        if (r->awaiting == c) r->failure = failureFor(e);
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

}  // namespace

bool forceCell(CellBase* root, const void* slot) {
  struct Frame {
    CellBase* cell;
    bool held;
  };
  ThreadRecord& me = threadRecord();
  const std::uint32_t mine = CellBase::Running | (me.number << CellBase::OwnerShift);
  // Most forces need a few frames: those live in place; deeper walks spill to the heap.
  FrameStack<Frame, 16> stack;
  stack.push_back({root, false});
  SlotWatch watch{slot, false, me.watches};
  me.watches = &watch;

  try {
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
          if ((st >> CellBase::OwnerShift) == me.number) throw LoopError();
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
    me.watches = watch.next;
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
  me.watches = watch.next;
  return watch.assigned;
}

// A computation may assign a new value to the very Lazy being forced; the force then
// answers with what that Lazy holds afterwards. Each force keeps a watch on its thread's
// record, and an assignment to a Lazy whose cell is running marks the watches of that Lazy.
// A cell runs on one thread at a time and a Lazy is not assigned while another thread reads
// it, so the watches are the thread's own and take no lock.
void runningSlotAssigned(const void* slot) noexcept {
  if (ThreadRecord* r = currentRecord)
    for (SlotWatch* w = r->watches; w != nullptr; w = w->next)
      if (w->slot == slot) w->assigned = true;
}

}  // namespace zelbase::detail
