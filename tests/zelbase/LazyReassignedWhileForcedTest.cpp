#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Lazy.hpp"
#include "zelbase/Ref.hpp"

// A computation may assign a new value to the very Lazy being forced (a memo slot refreshed
// from inside). force() then answers with what the slot holds afterwards, whether or not a
// copy still shares the cell that ran, and the reference it gives stays good for as long as
// the slot is left alone, the copy dropped or not. The copy keeps the computed value. A
// computation may also move the Lazy away (the vector that holds it grows): force then
// answers with the computed value, which the Lazy it moved to keeps.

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

// The reference lies in what the slot holds now: its inline value or its cell's value.
template <class T>
bool pointsIntoSlot(const zelbase::Lazy<T>& slot, const T& ref) {
  if (slot.isReady()) {
    const auto* begin = reinterpret_cast<const unsigned char*>(&slot);
    const auto* at = reinterpret_cast<const unsigned char*>(&ref);
    return at >= begin && at < begin + sizeof slot;
  }
  return &slot.cellPtr()->value() == &ref;
}

template <class V>
void checkReassignedWhileForced() {
  using L = zelbase::Lazy<typename V::T>;
  for (Replacement r : {Replacement::Ready, Replacement::Deferred, Replacement::Forced, Replacement::SameCell}) {
    for (Copy c : {Copy::None, Copy::KeptToTheEnd, Copy::DroppedAfterForce}) {
      SCOPED_TRACE(testing::Message() << "replacement " << static_cast<int>(r) << ", copy " << static_cast<int>(c));
      const int expected = r == Replacement::SameCell ? 6 : 5;
      {
        L slot;
        int runs = 0;
        slot = L::defer([&slot, &runs, r] {
          ++runs;
          slot = replacement<V>(r, slot);
          return V::make(6);
        });
        std::optional<L> copy;
        if (c != Copy::None) copy = slot;

        const auto& got = slot.force();
        EXPECT_EQ(V::read(got), expected);
        EXPECT_TRUE(pointsIntoSlot(slot, got));
        if (copy) {
          EXPECT_TRUE(copy->isEvaluated());
          EXPECT_EQ(V::read(copy->force()), 6);
          EXPECT_EQ(copy->sameCell(slot), r == Replacement::SameCell);
        }
        if (c == Copy::DroppedAfterForce) copy.reset();

        // The reference outlives the copy, and the slot reads the same again.
        EXPECT_EQ(V::read(got), expected);
        EXPECT_EQ(&slot.force(), &got);
        EXPECT_EQ(V::read(*slot), expected);
        if (copy) {
          EXPECT_EQ(V::read(copy->force()), 6);
        }
        EXPECT_EQ(runs, 1);
      }
      EXPECT_EQ(liveNumbers.load(), 0);
    }
  }
}

template <class V>
void checkMovedAwayWhileForced() {
  using L = zelbase::Lazy<typename V::T>;
  for (bool withCopy : {false, true}) {
    SCOPED_TRACE(testing::Message() << "copy " << withCopy);
    {
      std::vector<L> slots;
      slots.reserve(1);
      slots.push_back(L::defer([&slots] {
        for (int i = 0; i < 8; ++i) slots.push_back(L(V::make(i)));
        return V::make(6);
      }));
      std::optional<L> copy;
      if (withCopy) copy = slots[0];

      const auto& got = slots[0].force();  // the element moves while its computation runs
      EXPECT_EQ(V::read(got), 6);
      EXPECT_EQ(&slots[0].force(), &got);
      EXPECT_TRUE(pointsIntoSlot(slots[0], got));
      if (copy) {
        EXPECT_TRUE(copy->sameCell(slots[0]));
        copy.reset();
      }
      EXPECT_EQ(V::read(got), 6);
      EXPECT_EQ(V::read(slots[8].force()), 7);
    }
    EXPECT_EQ(liveNumbers.load(), 0);
  }
}

TEST(LazyReassignedWhileForced, Int) { checkReassignedWhileForced<IntValues>(); }
TEST(LazyReassignedWhileForced, Text) { checkReassignedWhileForced<TextValues>(); }
TEST(LazyReassignedWhileForced, Reference) { checkReassignedWhileForced<RefValues>(); }

TEST(LazyMovedAwayWhileForced, Int) { checkMovedAwayWhileForced<IntValues>(); }
TEST(LazyMovedAwayWhileForced, Text) { checkMovedAwayWhileForced<TextValues>(); }
TEST(LazyMovedAwayWhileForced, Reference) { checkMovedAwayWhileForced<RefValues>(); }

}  // namespace
