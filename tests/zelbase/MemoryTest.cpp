// The owning pointers of the headers' common path: Box (sole owner) and Shared (counted
// shares), against a count of live objects.

#include "zelbase/Internal/Memory.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <string>
#include <utility>

namespace owning_pointers_test {

using zelbase::detail::Box;
using zelbase::detail::makeBox;
using zelbase::detail::makeShared;
using zelbase::detail::makeSharedIn;
using zelbase::detail::Shared;

// Every Tracked constructor, copies included, adds one and the destructor subtracts one. A leak
// therefore leaves this above zero and a double destruction below zero.
std::atomic<int> live{0};

// The virtual destructor and id let a Box<Base> or Shared<const Base> destroy and query a Tracked
// through its base.
struct Base {
  virtual ~Base() = default;
  virtual int id() const { return 0; }
};
struct Tracked : Base {
  explicit Tracked(int v, std::string s = "") : v(v), s(std::move(s)) { ++live; }
  // Counting copies means any copy made by the pointers would show as an extra live object and
  // fail the checks that expect exactly 1.
  Tracked(const Tracked& o) : Base(o), v(o.v), s(o.s) { ++live; }
  ~Tracked() override { --live; }
  int id() const override { return v; }
  int v;
  std::string s;
};

class OwningPointers : public ::testing::Test {
protected:
  void SetUp() override { live = 0; }
  // SetUp zeroes the count, so this checks only what the current test created.
  void TearDown() override { EXPECT_EQ(live.load(), 0) << "an object was leaked or destroyed twice"; }
};

TEST_F(OwningPointers, BoxOwnsOneObjectAndHandsItOn) {
  {
    Box<Tracked> a = makeBox<Tracked>(7, "seven");
    EXPECT_EQ(live.load(), 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->v, 7);
    EXPECT_EQ((*a).s, "seven");
    // Moving hands the object over: a becomes empty and the count stays 1.
    Box<Tracked> b = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(b->v, 7);
    EXPECT_EQ(live.load(), 1);
    // Replacing b's object creates one and destroys one, so live stays at 1.
    b = makeBox<Tracked>(8);  // the old object goes
    EXPECT_EQ(live.load(), 1);
    EXPECT_EQ(b->v, 8);
    Box<Base> base = std::move(b);  // deleted through the virtual destructor
    EXPECT_EQ(base->id(), 8);
  }
  // Leaving the scope destroyed the Tracked through Box<Base>, bringing live back to 0.
  EXPECT_EQ(live.load(), 0);
  Box<Tracked> c = makeBox<Tracked>(9);
  // release gives up ownership without destroying, so c is empty while the object stays live.
  Tracked* raw = c.release();
  EXPECT_FALSE(c);
  EXPECT_EQ(live.load(), 1);
  // reset(raw) takes the object back and reset() destroys it, so live drops from 1 to 0.
  c.reset(raw);
  c.reset();
  EXPECT_EQ(live.load(), 0);
  EXPECT_EQ(Box<Tracked>(nullptr).get(), nullptr);
}

TEST_F(OwningPointers, SharedCountsItsSharesAndDestroysOnce) {
  Shared<Tracked> empty;
  EXPECT_FALSE(empty);
  // A default Shared holds nothing and reports a use count of 0.
  EXPECT_EQ(empty.useCount(), 0u);
  {
    Shared<Tracked> a = makeShared<Tracked>(1, "one");
    EXPECT_EQ(a.useCount(), 1u);
    Shared<Tracked> b = a;
    Shared<const Tracked> c = b;
    // Copies, including the conversion to const, share one count: a, b and c make 3.
    EXPECT_EQ(a.useCount(), 3u);
    EXPECT_EQ(c.get(), a.get());
    EXPECT_EQ(c->s, "one");
    Shared<const void> erased = c;  // keeps the object, the same count
    EXPECT_EQ(erased.get(), static_cast<const void*>(a.get()));
    EXPECT_EQ(a.useCount(), 4u);
    // Dropping a, b and c leaves erased as the only owner, from 4 shares to 1, so the object lives
    // on.
    a = Shared<Tracked>();
    b = Shared<Tracked>();
    c = Shared<const Tracked>();
    EXPECT_EQ(live.load(), 1);
    EXPECT_EQ(static_cast<const Tracked*>(erased.get())->v, 1);
    // Moving transfers the share without changing the count, and erased becomes empty.
    Shared<const void> moved = std::move(erased);
    EXPECT_FALSE(erased);
    EXPECT_EQ(moved.useCount(), 1u);
  }
  // moved held the last share, so the scope's end destroyed the object once.
  EXPECT_EQ(live.load(), 0);
  // A Shared<const Tracked> converts to Shared<const Base>, and the virtual id still returns 5.
  Shared<const Base> base = makeShared<const Tracked>(5);
  EXPECT_EQ(base->id(), 5);
}

// A storage base whose operator new and delete count their calls, as a pool would.
std::atomic<int> storageNews{0}, storageDeletes{0};
struct CountingStorage {
  static void* operator new(std::size_t n) {
    ++storageNews;
    return ::operator new(n);
  }
  static void operator delete(void* p, std::size_t) noexcept {
    ++storageDeletes;
    ::operator delete(p);
  }
};

TEST_F(OwningPointers, SharedInStorageTakesItsMemoryFromTheStorage) {
  storageNews = 0;
  storageDeletes = 0;
  {
    // The test expects one storage allocation for the object; copying into t allocates nothing
    // more.
    Shared<const Base> s = makeSharedIn<const Tracked, CountingStorage>(3);
    Shared<const Base> t = s;
    EXPECT_EQ(storageNews.load(), 1);
    EXPECT_EQ(t->id(), 3);
  }
  // The storage's delete runs once, only after both s and t are gone.
  EXPECT_EQ(storageDeletes.load(), 1);
}

// A construction that throws leaves nothing behind.
struct Throws {
  explicit Throws(int) { throw 1; }
};
TEST_F(OwningPointers, AThrowingConstructionLeavesNothing) {
  // The int thrown by the constructor must come out of both makeShared and makeBox; the void casts
  // discard the unused results.
  EXPECT_THROW((void)makeShared<Throws>(1), int);
  EXPECT_THROW((void)makeBox<Throws>(1), int);
}

}  // namespace owning_pointers_test
