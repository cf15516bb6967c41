// Integer maps read through the standard spellings: it->first / it->second on every
// iterator, and the member at(k) with the error of `!`, for the lazy and the value-strict
// faces, against a plain std::map.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <ranges>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Strict.hpp"

namespace {

namespace Lz = vorel::Data::IntMap;
namespace St = vorel::Data::IntMap::Strict;
using Key = std::int64_t;
using Model = std::map<Key, std::string>;

using It = Lz::IntMap<std::string>::const_iterator;
using RIt = Lz::IntMap<std::string>::const_reverse_iterator;
static_assert(std::bidirectional_iterator<It>);
static_assert(std::bidirectional_iterator<RIt>);
static_assert(std::ranges::bidirectional_range<Lz::IntMap<std::string>>);
static_assert(!std::is_void_v<std::iterator_traits<It>::pointer>);
static_assert(std::is_same_v<std::iterator_traits<RIt>::pointer, std::iterator_traits<It>::pointer>);
// One class for both faces.
static_assert(std::is_same_v<Lz::IntMap<int>, St::IntMap<int>>);

// Keys of both signs and both extremes (the root's children swap for signed order).
Model accessModel(unsigned seed, int n) {
  std::mt19937_64 rng(seed);
  Model m{{std::numeric_limits<Key>::min(), "min"}, {std::numeric_limits<Key>::max(), "max"}, {0, "zero"}, {-1, "m1"}};
  std::uniform_int_distribution<Key> key(-1000, 1000);
  for (int i = 0; i < n; ++i) {
    const Key k = key(rng);
    m[k] = "v" + std::to_string(k);
  }
  return m;
}

std::vector<std::pair<Key, std::string>> accessPairs(const Model& m) { return {m.begin(), m.end()}; }

// Walks both ways with operator-> and compares with the model.
template <class M>
void expectArrowWalks(const M& m, const Model& model) {
  auto mi = model.begin();
  for (auto it = m.begin(); it != m.end(); ++it, ++mi) {
    ASSERT_NE(mi, model.end());
    EXPECT_EQ(it->first, mi->first);
    EXPECT_EQ(it->second, mi->second);
    EXPECT_EQ(&it->second, &(*it).second);  // a reference into the map, not a copy
    EXPECT_EQ(it->second.size(), mi->second.size());  // members of the value through ->
  }
  EXPECT_EQ(mi, model.end());
  auto ri = model.rbegin();
  for (auto it = m.rbegin(); it != m.rend(); ++it, ++ri) {
    ASSERT_NE(ri, model.rend());
    EXPECT_EQ(it->first, ri->first);
    EXPECT_EQ(it->second, ri->second);
  }
  EXPECT_EQ(ri, model.rend());
  if (!model.empty()) {
    EXPECT_EQ(std::prev(m.end())->first, model.rbegin()->first);
    EXPECT_EQ(m.rbegin()->second, model.rbegin()->second);
  }
}

TEST(IntMapAccess, ArrowReadsEveryEntryOnBothFaces) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const Model model = accessModel(seed, 200);
    expectArrowWalks(Lz::fromList(accessPairs(model)), model);
    expectArrowWalks(St::fromList(accessPairs(model)), model);
  }
  expectArrowWalks(Lz::IntMap<std::string>(), Model{});
  expectArrowWalks(St::singleton(Key{-7}, std::string("one")), Model{{-7, "one"}});
}

TEST(IntMapAccess, ArrowForcesADeferredValue) {
  int runs = 0;
  const auto m = Lz::insert(Key{5}, zelbase::Lazy<int>::defer([&] {
                              ++runs;
                              return 42;
                            }),
                            Lz::IntMap<int>());
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(m.begin()->second, 42);
  EXPECT_EQ(m.rbegin()->second, 42);
  EXPECT_EQ(runs, 1);
}

TEST(IntMapAccess, RangeViewsStillWork) {
  const Model model = accessModel(4, 50);
  const auto m = St::fromList(accessPairs(model));
  std::vector<Key> ks;
  for (Key k : m | std::views::keys) ks.push_back(k);
  std::vector<Key> want;
  for (const auto& kv : model) want.push_back(kv.first);
  EXPECT_EQ(ks, want);
  std::vector<std::string> vs;
  for (const auto& v : m | std::views::values | std::views::reverse) vs.push_back(v);
  EXPECT_EQ(vs.size(), model.size());
  EXPECT_EQ(vs.front(), model.rbegin()->second);
}

// at(k) of each face: the value where the model has k, the error of `!` (same message,
// the key as detail) where it has not.
template <class M>
void expectAt(const M& m, const Model& model, Key k) {
  SCOPED_TRACE(k);
  const auto found = model.find(k);
  if (found != model.end()) {
    const std::string& v = m.at(k);
    EXPECT_EQ(v, found->second);
    EXPECT_EQ(&v, &m.at(k));  // the stored value, not a copy
    return;
  }
  std::string bang;
  try {
    (void)Lz::index(m, k);
  } catch (const zelbase::Error& e) {
    bang = e.what();
  }
  EXPECT_EQ(bang, "IntMap.!: key " + std::to_string(k) + " is not an element of the map");
  const int line = __LINE__ + 2;
  try {
    (void)m.at(k);
    ADD_FAILURE() << "no error";
  } catch (const zelbase::Error& e) {
    EXPECT_EQ(std::string(e.what()), bang);
    EXPECT_EQ(e.detail(), std::to_string(k));
    EXPECT_FALSE(e.position().has_value());
    ASSERT_TRUE(e.location().has_value());
    EXPECT_EQ(e.location()->line(), static_cast<unsigned>(line));  // the caller's line
  }
}

TEST(IntMapAccess, AtFindsOrRaisesTheErrorOfBang) {
  const Model model = accessModel(5, 100);
  const auto lazy = Lz::fromList(accessPairs(model));
  const auto strict = St::fromList(accessPairs(model));
  std::vector<Key> probes{std::numeric_limits<Key>::min(), std::numeric_limits<Key>::max(), 0, -1, 1, -1001, 1001};
  for (int k = -1000; k <= 1000; k += 37) probes.push_back(k);
  for (Key k : probes) {
    expectAt(lazy, model, k);
    expectAt(strict, model, k);
  }
  expectAt(Lz::IntMap<std::string>(), Model{}, 3);
}

TEST(IntMapAccess, AtForcesOnlyTheEntryFound) {
  int runs = 0;
  auto m = Lz::insert(Key{1}, zelbase::Lazy<int>::defer([&] {
                        ++runs;
                        return 10;
                      }),
                      Lz::IntMap<int>());
  m = Lz::insert(Key{2}, zelbase::Lazy<int>::defer([]() -> int { zelbase::raise("never forced"); }), m);
  EXPECT_EQ(m.at(1), 10);
  EXPECT_EQ(m.at(1), 10);
  EXPECT_EQ(runs, 1);
  try {
    (void)m.at(2);  // the value's own error passes through
    ADD_FAILURE() << "no error";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "never forced");
  }
}

}  // namespace
