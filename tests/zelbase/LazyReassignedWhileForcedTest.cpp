#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Ref.hpp"

// What a computation may do to the very Lazy being forced. The force follows that Lazy by
// identity: a move construction (a vector element relocated as its vector grows) carries it
// along, and force() then answers with the computed value, which the Lazy holds wherever it
// is now. Any other change (an assignment of another value, a move assignment out of it, its
// destruction, from this thread or from one the computation waits for) makes force() raise
// once the value is stored, leaving every Lazy as the computation left it. The answer never
// depends on copies, on other Lazys at addresses the forced one had, or on memory reuse.

namespace {

std::atomic<int> liveNumbers{0};

struct Number : zelbase::RefCounted {
  explicit Number(int x) noexcept : v(x) { liveNumbers.fetch_add(1, std::memory_order_relaxed); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;
  ~Number() { liveNumbers.fetch_sub(1, std::memory_order_relaxed); }
  int v;
};

// How each value type is made from, and read back as, a number. The text is long enough to
// live on the heap, so that a reference into a freed cell reads freed memory.
struct IntValues {
  using T = int;
  static T make(int n) { return n; }
  static int read(const T& v) { return v; }
};
struct TextValues {
  using T = std::string;
  static T make(int n) { return std::to_string(n) + std::string(40, '.'); }
  static int read(const T& v) { return std::stoi(v); }
};
struct RefValues {
  using T = zelbase::Ref<const Number>;
  static T make(int n) { return T(new Number(n)); }
  static int read(const T& v) { return v ? v->v : -1; }
};

constexpr const char* kReplaced = "Lazy.force: the deferred value was replaced during its own computation";
constexpr const char* kDestroyed = "Lazy.force: the deferred value was destroyed during its own computation";

// The message force() raised, or "" when it answered (the answer read into `got`).
template <class V>
std::string forceOutcome(const zelbase::Lazy<typename V::T>& x, const typename V::T*& got) {
  try {
    got = &x.force();
    return "";
  } catch (const zelbase::Error& e) {
    return e.what();
  }
}

// Hands a freed buffer to the next request of its size, the last freed first, so that a
// test places a Lazy exactly where another one was.
struct ReusePool {
  std::map<std::size_t, std::vector<void*>> free;
  ReusePool() = default;
  ReusePool(const ReusePool&) = delete;
  ReusePool& operator=(const ReusePool&) = delete;
  ~ReusePool() {
    for (auto& [bytes, blocks] : free)
      for (void* p : blocks) ::operator delete(p);
  }
};
template <class T>
struct ReuseAlloc {
  using value_type = T;
  ReusePool* pool;
  explicit ReuseAlloc(ReusePool* p) noexcept : pool(p) {}
  template <class U>
  ReuseAlloc(const ReuseAlloc<U>& o) noexcept : pool(o.pool) {}
  T* allocate(std::size_t n) {
    auto& blocks = pool->free[n * sizeof(T)];
    if (!blocks.empty()) {
      void* p = blocks.back();
      blocks.pop_back();
      return static_cast<T*>(p);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { pool->free[n * sizeof(T)].push_back(p); }
  friend bool operator==(const ReuseAlloc& a, const ReuseAlloc& b) noexcept { return a.pool == b.pool; }
};

// ---------------------------------------------------------------------------------------
// Assignments at the Lazy's own place.

// What the computation stores in its own slot before it returns 6.
enum class Replacement {
  Ready,  // a ready 5
  Deferred,  // a cell that computes 5, not forced yet
  Forced,  // a cell already computed to 5
  SameCell,  // a copy of the slot itself: the slot keeps the cell that runs
};
// Whether another copy shares the cell while it runs, and when that copy goes.
enum class Copy { None,
                  KeptToTheEnd,
                  DroppedAfterForce };

template <class V>
zelbase::Lazy<typename V::T> replacement(Replacement r, zelbase::Lazy<typename V::T>& slot) {
  using L = zelbase::Lazy<typename V::T>;
  switch (r) {
    case Replacement::Ready:
      return L(V::make(5));
    case Replacement::Deferred:
      return L::defer([] { return V::make(5); });
    case Replacement::Forced: {
      L x = L::defer([] { return V::make(5); });
      x.force();
      return x;
    }
    case Replacement::SameCell:
      return slot;
  }
  return L(V::make(-2));
}

template <class V>
void checkReassignedWhileForced() {
  using L = zelbase::Lazy<typename V::T>;
  for (Replacement r : {Replacement::Ready, Replacement::Deferred, Replacement::Forced, Replacement::SameCell}) {
    for (Copy c : {Copy::None, Copy::KeptToTheEnd, Copy::DroppedAfterForce}) {
      for (bool byCopy : {false, true}) {
        SCOPED_TRACE(testing::Message() << "replacement " << static_cast<int>(r) << ", copy " << static_cast<int>(c)
                                        << ", assigned by copy " << byCopy);
        {
          L slot;
          int runs = 0;
          slot = L::defer([&slot, &runs, r, byCopy] {
            ++runs;
            L next = replacement<V>(r, slot);
            if (byCopy)
              slot = next;
            else
              slot = std::move(next);
            return V::make(6);
          });
          std::optional<L> copy;
          if (c != Copy::None) copy = slot;

          const typename V::T* got = nullptr;
          const std::string raised = forceOutcome<V>(slot, got);
          if (r == Replacement::SameCell) {
            ASSERT_EQ(raised, "");
            EXPECT_EQ(V::read(*got), 6);
            EXPECT_EQ(&slot.cellPtr()->value(), got);
          } else {
            EXPECT_EQ(raised, kReplaced);
            EXPECT_EQ(V::read(slot.force()), 5);  // the slot as the computation left it
          }
          if (copy) {
            EXPECT_TRUE(copy->isEvaluated());
            EXPECT_EQ(V::read(copy->force()), 6);
            EXPECT_EQ(copy->sameCell(slot), r == Replacement::SameCell);
          }
          if (c == Copy::DroppedAfterForce) copy.reset();
          if (got != nullptr) {
            EXPECT_EQ(V::read(*got), 6);  // the reference outlives the copy
            EXPECT_EQ(&slot.force(), got);
          }
          EXPECT_EQ(runs, 1);
        }
        EXPECT_EQ(liveNumbers.load(), 0);
      }
    }
  }
}

TEST(LazyReassignedWhileForced, Int) { checkReassignedWhileForced<IntValues>(); }
TEST(LazyReassignedWhileForced, Text) { checkReassignedWhileForced<TextValues>(); }
TEST(LazyReassignedWhileForced, Reference) { checkReassignedWhileForced<RefValues>(); }

// ---------------------------------------------------------------------------------------
// Moves, swaps, destruction, other threads and reused memory, with the forced Lazy a vector
// element (slots[0]) and another Lazy (`other`, 7) beside it.

enum class Act {
  Grow,  // the vector grows twice: the element moves, and the answer is the computed value
  GrowThenAssign,  // it grows, then the element is assigned at its new place
  AssignThenGrow,  // the element is assigned, then the vector grows
  Swap,  // std::swap of the element and `other`
  MovedOutByAssignment,  // other = std::move(element)
  EraseBefore,  // the element sits at index 1 and the one before it is erased
  AssignedByAnotherThread,  // a thread the computation starts and joins assigns it
  OptionalReset,  // the element lives in a std::optional, which is reset
  OptionalEmplace,  // ... or emplaced anew
  GrowAndReuseTheOldPlace,  // it grows; another vector takes the freed buffer, and the Lazy
                            // there gets a copy of the running cell and is reassigned
  GrowAndReuseDroppingThatVector,  // the same, that vector dropped before the force returns
  GrowAndForceAnotherAtTheOldPlace,  // it grows; an unrelated Lazy at the freed place
                                     // assigns itself while forced
};

struct ActCase {
  Act act;
  const char* name;
  const char* raised;  // "" when force() answers 6
};
const ActCase kActs[] = {
    {Act::Grow, "grow", ""},
    {Act::GrowThenAssign, "grow, then assign", kReplaced},
    {Act::AssignThenGrow, "assign, then grow", kReplaced},
    {Act::Swap, "swap", kReplaced},
    {Act::MovedOutByAssignment, "moved out by assignment", kReplaced},
    {Act::EraseBefore, "erase before it", kReplaced},
    {Act::AssignedByAnotherThread, "assigned by another thread", kReplaced},
    {Act::OptionalReset, "optional reset", kDestroyed},
    {Act::OptionalEmplace, "optional emplace", kDestroyed},
    {Act::GrowAndReuseTheOldPlace, "grow, old place reused", ""},
    {Act::GrowAndReuseDroppingThatVector, "grow, old place reused and dropped", ""},
    {Act::GrowAndForceAnotherAtTheOldPlace, "grow, another forced at the old place", ""},
};

template <class V>
void checkActsWhileForced() {
  using L = zelbase::Lazy<typename V::T>;
  using Vec = std::vector<L, ReuseAlloc<L>>;
  for (const ActCase& a : kActs) {
    for (bool withCopy : {false, true}) {
      SCOPED_TRACE(testing::Message() << a.name << ", copy " << withCopy);
      {
        ReusePool pool;
        Vec slots{ReuseAlloc<L>(&pool)};
        std::optional<L> boxed;
        std::optional<Vec> elsewhere;
        L other(V::make(7));
        int runs = 0;
        const bool inBox = a.act == Act::OptionalReset || a.act == Act::OptionalEmplace;
        const std::size_t at = a.act == Act::EraseBefore ? 1 : 0;
        auto forced = [&]() -> L& { return inBox ? *boxed : slots[at]; };
        auto growTwice = [&] {
          slots.reserve(slots.capacity() * 2);
          slots.reserve(slots.capacity() * 2);
        };
        auto computation = [&] {
          ++runs;
          const void* oldPlace = slots.data();
          switch (a.act) {
            case Act::Grow:
              growTwice();
              break;
            case Act::GrowThenAssign:
              growTwice();
              slots[0] = L(V::make(5));
              break;
            case Act::AssignThenGrow:
              slots[0] = L(V::make(5));
              growTwice();
              break;
            case Act::Swap:
              std::swap(slots[0], other);
              break;
            case Act::MovedOutByAssignment:
              other = std::move(slots[0]);
              break;
            case Act::EraseBefore:
              slots.erase(slots.begin());
              break;
            case Act::AssignedByAnotherThread: {
              std::thread t([&] { slots[0] = L(V::make(5)); });
              t.join();
              break;
            }
            case Act::OptionalReset:
              boxed.reset();
              break;
            case Act::OptionalEmplace:
              boxed.emplace(V::make(5));
              break;
            case Act::GrowAndReuseTheOldPlace:
            case Act::GrowAndReuseDroppingThatVector: {
              const L running = slots[0];  // a copy: it holds the running cell
              slots.reserve(8);
              elsewhere.emplace(ReuseAlloc<L>(&pool));
              elsewhere->reserve(1);
              elsewhere->push_back(running);
              EXPECT_EQ(static_cast<const void*>(elsewhere->data()), oldPlace);
              (*elsewhere)[0] = L(V::make(7));
              if (a.act == Act::GrowAndReuseDroppingThatVector) elsewhere.reset();
              break;
            }
            case Act::GrowAndForceAnotherAtTheOldPlace: {
              slots.reserve(8);
              elsewhere.emplace(ReuseAlloc<L>(&pool));
              elsewhere->reserve(1);
              elsewhere->push_back(L::defer([&] {
                (*elsewhere)[0] = L(V::make(23));
                return V::make(9);
              }));
              EXPECT_EQ(static_cast<const void*>(elsewhere->data()), oldPlace);
              const typename V::T* inner = nullptr;
              EXPECT_EQ(forceOutcome<V>((*elsewhere)[0], inner), kReplaced);
              EXPECT_EQ(V::read((*elsewhere)[0].force()), 23);
              break;
            }
          }
          return V::make(6);
        };
        slots.reserve(1);
        if (at == 1) slots.push_back(L(V::make(1)));
        if (inBox)
          boxed.emplace(L::defer(computation));
        else
          slots.push_back(L::defer(computation));
        std::optional<L> copy;
        if (withCopy) copy = forced();

        const typename V::T* got = nullptr;
        EXPECT_EQ(forceOutcome<V>(forced(), got), a.raised);
        EXPECT_EQ(runs, 1);
        if (copy) {
          EXPECT_EQ(V::read(copy->force()), 6);
          copy.reset();
        }
        if (got != nullptr) {
          elsewhere.reset();
          EXPECT_EQ(V::read(*got), 6);
          EXPECT_EQ(&forced().force(), got);
        }
        // Every Lazy is as the computation left it.
        switch (a.act) {
          case Act::GrowThenAssign:
          case Act::AssignThenGrow:
          case Act::AssignedByAnotherThread:
            EXPECT_EQ(V::read(slots[0].force()), 5);
            break;
          case Act::Swap:
            EXPECT_EQ(V::read(slots[0].force()), 7);
            EXPECT_EQ(V::read(other.force()), 6);
            break;
          case Act::MovedOutByAssignment:
            EXPECT_EQ(V::read(other.force()), 6);
            break;
          case Act::EraseBefore:
            EXPECT_EQ(slots.size(), 1u);
            EXPECT_EQ(V::read(slots[0].force()), 6);
            break;
          case Act::OptionalReset:
            EXPECT_FALSE(boxed.has_value());
            break;
          case Act::OptionalEmplace:
            EXPECT_EQ(V::read(boxed->force()), 5);
            break;
          default:
            break;
        }
      }
      EXPECT_EQ(liveNumbers.load(), 0);
    }
  }
}

TEST(LazyActsWhileForced, Int) { checkActsWhileForced<IntValues>(); }
TEST(LazyActsWhileForced, Text) { checkActsWhileForced<TextValues>(); }
TEST(LazyActsWhileForced, Reference) { checkActsWhileForced<RefValues>(); }

// Nested forces, each of whose computations replaces its own Lazy after forcing the next:
// each force raises, and the one around it goes on.
TEST(LazyActsWhileForced, NestedForcesThatReplaceThemselves) {
  using L = zelbase::Lazy<std::string>;
  constexpr std::size_t kDepth = 200;
  std::vector<L> chain(kDepth + 1);
  std::size_t raised = 0;
  for (std::size_t i = 0; i < kDepth; ++i) {
    chain[i] = L::defer([&chain, &raised, i] {
      try {
        (void)chain[i + 1].force();
      } catch (const zelbase::Error& e) {
        EXPECT_STREQ(e.what(), kReplaced);
        ++raised;
      }
      chain[i] = L(std::to_string(i));
      return std::string("computed");
    });
  }
  chain[kDepth] = L::defer([] { return std::string("last"); });
  const L copy = chain[0];
  EXPECT_THROW((void)chain[0].force(), zelbase::Error);
  EXPECT_EQ(raised, kDepth - 1);
  for (std::size_t i = 0; i < kDepth; ++i) EXPECT_EQ(chain[i].force(), std::to_string(i));
  EXPECT_EQ(copy.force(), "computed");
}

// A value whose move may throw, for the assignment of a ready value over a deferred one.
struct MoveMayThrow {
  static inline bool failMoves = false;
  int v = 0;
  explicit MoveMayThrow(int x) : v(x) {}
  MoveMayThrow(const MoveMayThrow&) = default;
  MoveMayThrow(MoveMayThrow&& o) : v(o.v) {
    if (failMoves) throw std::runtime_error("move");
  }
  MoveMayThrow& operator=(const MoveMayThrow&) = default;
  MoveMayThrow& operator=(MoveMayThrow&&) = default;
};

// An assignment whose value's move throws leaves the Lazy holding its cell.
TEST(LazyActsWhileForced, FailedAssignmentKeepsTheCell) {
  using L = zelbase::Lazy<MoveMayThrow>;
  L deferred = L::defer([] { return MoveMayThrow(3); });
  const L copy = deferred;
  L ready(MoveMayThrow(4));
  MoveMayThrow::failMoves = true;
  EXPECT_THROW(deferred = std::move(ready), std::runtime_error);
  EXPECT_THROW(deferred = ready, std::runtime_error);
  MoveMayThrow::failMoves = false;
  EXPECT_TRUE(deferred.sameCell(copy));
  EXPECT_EQ(deferred.force().v, 3);
  deferred = ready;
  EXPECT_EQ(deferred.force().v, 4);
}

}  // namespace
