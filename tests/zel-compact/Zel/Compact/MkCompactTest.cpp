// mkCompact without a named type: the handle takes the type the root's form reads back as.
#include <gtest/gtest.h>

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntSet.hpp"
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Set.hpp"
#include "zel-compact/Zel/Compact.hpp"
#include "zel-compact/Zel/Compact/Vorel.hpp"

namespace C = zel::Compact;

namespace {

struct Reading {
  std::int64_t at;
  std::string unit;
  friend bool operator==(const Reading&, const Reading&) = default;
};

}  // namespace

template <>
struct zel::Compact::Fields<Reading> {
  static constexpr auto members = std::make_tuple(&Reading::at, &Reading::unit);
};

namespace {

// A handle made from another's region and root has the other's type, the same root, the
// same region and a lock of its own.
template <class T>
void sameHandle(const T& x) {
  const auto c = C::compact(x);
  auto d = C::mkCompact(c.region(), c.root());
  static_assert(std::same_as<decltype(d), C::Compact<T>>);
  EXPECT_EQ(d.root(), c.root());
  EXPECT_EQ(d.region(), c.region());
  EXPECT_NE(d.lock(), c.lock());
  EXPECT_TRUE(C::fromCompact<T>(C::getCompact(d)) == x);
  // The new handle adds to the same region under its own lock.
  auto e = C::compactAdd(d, std::int64_t{7});
  EXPECT_EQ(C::getCompact(e), 7);
  EXPECT_TRUE(C::inCompact(c, C::getCompact(e)));
}

TEST(MkCompact, DeducesTheTypeFromTheRoot) {
  sameHandle(std::int64_t{42});
  sameHandle(true);
  sameHandle(std::string("root"));
  sameHandle(std::vector<std::string>{"a", "", "c"});
  sameHandle(std::optional<std::vector<double>>(std::vector<double>{1.5, -2}));
  sameHandle(std::pair<int, std::string>(1, "one"));
  sameHandle(std::tuple<char, std::optional<int>, std::string>('x', std::nullopt, "t"));
  sameHandle(Reading{3, "ms"});
  sameHandle(vorel::Data::Set::fromList(std::vector<int>{3, 1, 2}));
  sameHandle(vorel::Data::Map::fromList(std::vector<std::pair<std::string, int>>{{"b", 2}, {"a", 1}}));
  sameHandle(vorel::Data::IntSet::fromList(std::vector<std::int64_t>{-5, 0, 9}));
  sameHandle(vorel::Data::IntMap::fromList(std::vector<std::pair<std::int64_t, std::string>>{{4, "four"}, {-1, "m"}}));
}

TEST(MkCompact, ANamedTypeStillSelectsIt) {
  // A sequence shares its form with a vector: the deduced type is the vector, the named one
  // the sequence.
  const auto s = vorel::Data::Sequence::fromList(std::vector<int>{1, 2, 3});
  const auto c = C::compact(s);
  auto asVector = C::mkCompact(c.region(), c.root());
  static_assert(std::same_as<decltype(asVector), C::Compact<std::vector<int>>>);
  EXPECT_EQ(C::fromCompact<std::vector<int>>(C::getCompact(asVector)), (std::vector<int>{1, 2, 3}));
  auto asSeq = C::mkCompact<vorel::Data::Sequence::Seq<int>>(c.region(), c.root());
  static_assert(std::same_as<decltype(asSeq), C::Compact<vorel::Data::Sequence::Seq<int>>>);
  EXPECT_TRUE(C::fromCompact<vorel::Data::Sequence::Seq<int>>(C::getCompact(asSeq)) == s);

  const auto n = C::compact(std::string("named"));
  auto named = C::mkCompact<std::string>(n.region(), n.root());
  EXPECT_EQ(C::getCompact(named), "named");
}

// Deduction is offered only for a form that reads back as some type.
template <class R>
concept MkCompactDeduces = requires(C::RegionRef r, const R* p) { C::mkCompact(r, p); };
static_assert(MkCompactDeduces<C::String>);
static_assert(MkCompactDeduces<std::int32_t>);
static_assert(!MkCompactDeduces<std::string>);
static_assert(!MkCompactDeduces<int*>);

}  // namespace
