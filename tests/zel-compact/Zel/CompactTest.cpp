/*
 * Tests the core compact-region API. Every supported kind of value must round-trip both read in
 * place and copied out, tuple and struct fields must read in place, and deferred values must be
 * computed once. Fields<Point> exposes Point's members to the compactor, and roundTrip checks both
 * the plain and the sharing copy. The handle tests cover growth and the region's lock: the lock is
 * freed after a failed add, re-entry from the same thread raises, and a nested add through another
 * handle on the same region is refused.
 */
#include "zel-compact/Zel/Compact.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "zelbase/Lazy.hpp"

namespace C = zel::Compact;

namespace {

enum class Colour : std::uint8_t { Red,
                                   Green,
                                   Blue };

// Mixes a scalar, a string, a bool and a vector of optionals, so one struct covers nested
// variable-sized fields; the defaulted equality lets round trips compare it.
struct Point {
  std::int64_t x;
  std::string label;
  bool on;
  std::vector<std::optional<double>> readings;
  friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace

template <>
struct zel::Compact::Fields<Point> {
  // These member pointers list Point's fields, and field<&Point::x>() reads through the same
  // pointers in place.
  static constexpr auto members = std::make_tuple(&Point::x, &Point::label, &Point::on, &Point::readings);
};

namespace {

// Copies x into a region, checks it reads back equal in place and copied out, and that the
// root lies in the region.
template <class T>
void roundTrip(const T& x) {
  auto c = C::compact(x);
  const auto& root = C::getCompact(c);
  EXPECT_TRUE(C::inCompact(c, root));
  EXPECT_TRUE(C::isCompact(root));
  EXPECT_EQ(C::fromCompact<T>(root), x);
  auto s = C::compactWithSharing(x);
  EXPECT_EQ(C::fromCompact<T>(C::getCompact(s)), x);
}

TEST(CompactRoundTrip, EverySupportedType) {
  roundTrip(std::int64_t{-42});
  roundTrip(std::uint8_t{255});
  roundTrip(3.25);
  roundTrip(true);
  roundTrip('z');
  roundTrip(Colour::Blue);
  roundTrip(std::string());
  roundTrip(std::string("hello, region"));
  roundTrip(std::string(100000, 'q'));  // larger than a block
  roundTrip(std::vector<int>{});
  roundTrip(std::vector<int>{1, 2, 3});
  roundTrip(std::vector<bool>{true, false, true});
  roundTrip(std::vector<std::string>{"", "a", "bc"});
  roundTrip(std::vector<std::vector<std::int16_t>>{{}, {1}, {2, 3}});
  roundTrip(std::optional<std::string>());
  roundTrip(std::optional<std::string>("x"));
  roundTrip(std::pair<int, std::string>(7, "seven"));
  roundTrip(std::tuple<>());
  roundTrip(std::tuple<char, double, std::string, std::optional<int>>('c', 1.5, "t", 4));
  roundTrip(Point{3, "p", true, {1.0, std::nullopt}});
  roundTrip(std::vector<Point>{{1, "a", false, {}}, {2, "b", true, {std::nullopt}}});
}

TEST(CompactRoundTrip, ReadsInPlace) {
  auto c = C::compact(std::make_tuple(std::string("name"), std::vector<std::string>{"x", "yy"}, Point{5, "pt", true, {}}));
  const auto& [name, list, point] = C::getCompact(c);
  EXPECT_EQ(name, "name");
  EXPECT_TRUE(C::inCompact(c, name));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1], "yy");
  EXPECT_TRUE(C::inCompact(c, list[1]));
  EXPECT_EQ(point.field<&Point::x>(), 5);
  EXPECT_EQ(point.field<&Point::label>(), "pt");
  EXPECT_TRUE(point.field<&Point::on>());
  EXPECT_THROW((void)list[2], zelbase::Error);
}

TEST(CompactRoundTrip, DeferredValuesAreForced) {
  int runs = 0;
  auto lazy = zelbase::Lazy<std::string>::defer([&] {
    ++runs;
    return std::string("computed");
  });
  // The vector holds the deferred value twice, yet compacting it runs the computation only once.
  auto c = C::compact(std::vector<zelbase::Lazy<std::string>>{lazy, lazy});
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(C::getCompact(c)[0], "computed");
}

TEST(CompactHandles, AddKeepsOldHandleAndSharesRegionAndLock) {
  // A sized region starts as exactly one block of 4096 bytes, so compactSize equals it before the
  // add.
  auto c1 = C::compactSized(4096, false, std::string("first"));
  const std::uint64_t before = C::compactSize(c1);
  EXPECT_EQ(before, 4096u);
  // 200 strings of 40 bytes do not fit the first block, so the add grows the region that both
  // handles share, and both report the larger size.
  auto c2 = C::compactAdd(c1, std::vector<std::string>(200, std::string(40, 'x')));
  EXPECT_EQ(C::getCompact(c1), "first");
  EXPECT_EQ(C::getCompact(c2).size(), 200u);
  EXPECT_EQ(c1.region(), c2.region());
  EXPECT_EQ(c1.lock(), c2.lock());
  EXPECT_EQ(C::compactSize(c1), C::compactSize(c2));
  EXPECT_GT(C::compactSize(c1), before);
  EXPECT_TRUE(C::inCompact(c1, C::getCompact(c2)));
  auto c3 = C::compactAddWithSharing(c2, 7);
  EXPECT_EQ(C::getCompact(c3), 7);
}

TEST(CompactHandles, DefaultBlockSizeAndResize) {
  auto c = C::compact(1);
  EXPECT_GE(C::compactSize(c), C::defaultBlockSize);
  EXPECT_LT(C::compactSize(c), C::defaultBlockSize + 8);
  // After the resize the next block holds at least 2^20 bytes, so adding a 40000-byte string
  // brings the total to at least the default plus 2^20.
  C::compactResize(c, 1 << 20);
  auto big = C::compactAdd(c, std::string(40000, 'b'));  // does not fit the first block
  EXPECT_GE(C::compactSize(big), C::defaultBlockSize + (1u << 20));
}

TEST(CompactHandles, MembershipOfOutsideValues) {
  auto c = C::compact(std::string("inside"));
  auto other = C::compact(std::string("elsewhere"));
  std::string outside = "inside";
  EXPECT_FALSE(C::inCompact(c, outside));
  EXPECT_FALSE(C::isCompact(outside));
  EXPECT_FALSE(C::inCompact(c, C::getCompact(other)));
  EXPECT_TRUE(C::isCompact(C::getCompact(other)));
  // A deferred value is computed before the test.
  auto deferred = zelbase::Lazy<std::string>::defer([] { return std::string("later"); });
  EXPECT_FALSE(C::isCompact(deferred));
  EXPECT_TRUE(deferred.isEvaluated());
}

TEST(CompactHandles, FailedAddGivesTheLockBack) {
  auto c = C::compact(std::string("root"));
  // Forcing this value during the add throws while the add holds the lock.
  auto failing = zelbase::Lazy<int>::defer([]() -> int { throw zelbase::Error("boom"); });
  try {
    (void)C::compactAdd(c, failing);
    FAIL() << "the add should raise";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "boom");
  }
  EXPECT_FALSE(c.lock()->heldByMe());
  EXPECT_GE(C::compactSize(c), C::defaultBlockSize);  // the lock is free: this returns
  // A later add through the same handle succeeds, so the region stays usable after the failure.
  EXPECT_EQ(C::getCompact(C::compactAdd(c, 5)), 5);
}

TEST(CompactHandles, ReenteringTheLockRaises) {
  auto c = C::compact(1);
  try {
    // compactSize takes the lock itself, so calling it inside locked() on the same lock re-enters
    // that lock from this thread.
    C::detail::locked(*c.lock(), [&] { return C::compactSize(c); });
    FAIL() << "re-entering the lock should raise";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "compact: the region's lock is already held by this thread");
  }
  EXPECT_FALSE(c.lock()->heldByMe());
}

TEST(CompactHandles, AddingFromInsideAnAddRaises) {
  // A deferred value forced during an add adds to the same region through a handle with
  // another lock: refused instead of waiting for itself.
  auto c = C::compact(std::string("r"));
  // other shares c's region and root but has its own lock, so the refusal comes from the region's
  // check for an add already in progress, as the message shows.
  auto other = C::mkCompact<std::string>(c.region(), c.root());
  auto inner = zelbase::Lazy<int>::defer([&] { return C::getCompact(C::compactAdd(other, 1)); });
  try {
    (void)C::compactAdd(c, inner);
    FAIL() << "the nested add should raise";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "compact: the region is already being added to by this thread");
  }
  // Once the outer add has failed, the region accepts adds through the other handle again.
  EXPECT_EQ(C::getCompact(C::compactAdd(other, 2)), 2);
}

TEST(CompactHandles, MkCompactHasItsOwnFreeLock) {
  auto c = C::compact(std::string("r"));
  auto d = C::mkCompact<std::string>(c.region(), c.root());
  EXPECT_NE(c.lock(), d.lock());
  EXPECT_EQ(C::getCompact(d), "r");
  EXPECT_EQ(C::compactSize(d), C::compactSize(c));
  // Building a handle from null arguments raises instead of giving a handle.
  EXPECT_THROW(C::Compact<int>(c.region(), nullptr, nullptr), zelbase::Error);
}

}  // namespace
