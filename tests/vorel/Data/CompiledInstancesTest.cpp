// The sequence and integer-map operations the library compiles once for ints and strings
// (the walks at the ends, joins, reversal, iteration, text forms, building from a braced
// list, difference and the merges' walk): random runs against plain models, so a compiled
// copy that is missing, or differs from what the headers would instantiate, shows here.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Merge/Lazy.hpp"
#include "vorel/Data/Sequence.hpp"
#include "zelbase/Show.hpp"

namespace compiledinstances {

namespace Seq = vorel::Data::Sequence;
namespace IntMap = vorel::Data::IntMap;
namespace Merge = vorel::Data::IntMap::Merge::Lazy;
using Key = std::int64_t;

template <class T>
T valueOf(int i);
template <>
int valueOf<int>(int i) {
  return i;
}
template <>
std::string valueOf<std::string>(int i) {
  return "v" + std::to_string(i);
}

template <class T>
std::vector<T> elems(const Seq::Seq<T>& s) {
  return std::vector<T>(s.begin(), s.end());
}
template <class T>
std::vector<T> elemsBackwards(const Seq::Seq<T>& s) {
  std::vector<T> out;
  for (auto it = s.rbegin(); it != s.rend(); ++it) out.push_back(*it);
  return out;
}

template <class T>
class CompiledInstances : public ::testing::Test {};
using Types = ::testing::Types<int, std::string>;
TYPED_TEST_SUITE(CompiledInstances, Types);

// Adding, viewing and joining at the ends, reversal, equality, both iterations and the
// text forms, step by step against a deque; every old version is checked again at the end.
TYPED_TEST(CompiledInstances, SequenceEndsJoinsAndTextAgainstModel) {
  using T = TypeParam;
  std::mt19937 rng(20261214);
  Seq::Seq<T> s;
  std::deque<T> model;
  std::vector<std::pair<Seq::Seq<T>, std::deque<T>>> versions;
  for (int step = 0; step < 600; ++step) {
    const T x = valueOf<T>(step);
    switch (rng() % 8) {
      case 0:
      case 1:
        s = Seq::cons(x, s);
        model.push_front(x);
        break;
      case 2:
      case 3:
        s = Seq::snoc(s, zelbase::Lazy<T>(x));
        model.push_back(x);
        break;
      case 4: {
        const Seq::ViewL<T> v = Seq::viewl(s);
        ASSERT_EQ(v.empty(), model.empty());
        if (!v.empty()) {
          EXPECT_EQ(v.head(), model.front());
          model.pop_front();
          s = v.rest();
        }
        break;
      }
      case 5: {
        const Seq::ViewR<T> v = Seq::viewr(s);
        ASSERT_EQ(v.empty(), model.empty());
        if (!v.empty()) {
          EXPECT_EQ(v.last(), model.back());
          model.pop_back();
          s = v.rest();
        }
        break;
      }
      case 6: {
        // Joined with a part of itself, reversed or not.
        const bool rev = rng() % 2;
        const Seq::Seq<T> other = rev ? Seq::reverse(s) : s;
        std::deque<T> otherModel = model;
        if (rev) otherModel.assign(model.rbegin(), model.rend());
        s = Seq::append(other, s);
        model.insert(model.begin(), otherModel.begin(), otherModel.end());
        if (model.size() > 2000) {
          s = Seq::Seq<T>();
          model.clear();
        }
        break;
      }
      default:
        versions.emplace_back(s, model);
        break;
    }
    ASSERT_EQ(Seq::length(s), static_cast<std::int64_t>(model.size())) << "step " << step;
  }
  versions.emplace_back(s, model);
  for (const auto& [v, m] : versions) {
    const std::vector<T> want(m.begin(), m.end());
    EXPECT_EQ(elems(v), want);
    EXPECT_EQ(elemsBackwards(v), std::vector<T>(want.rbegin(), want.rend()));
    EXPECT_EQ(elems(Seq::reverse(v)), std::vector<T>(want.rbegin(), want.rend()));
    EXPECT_EQ(zelbase::show(v), "fromList " + zelbase::show(want));
    EXPECT_TRUE(v == Seq::fromList(want));
    if (!want.empty()) {
      EXPECT_FALSE(v == Seq::snoc(v, want.front()));
      std::vector<T> changed = want;
      changed.back() = valueOf<T>(-1);
      EXPECT_FALSE(v == Seq::fromList(changed));
    }
  }
}

// The text forms of the end views, through operator<<.
TYPED_TEST(CompiledInstances, SequenceViewsPrint) {
  using T = TypeParam;
  const Seq::Seq<T> s{valueOf<T>(1), valueOf<T>(2), valueOf<T>(3)};
  const std::string rest = zelbase::show(Seq::Seq<T>{valueOf<T>(2), valueOf<T>(3)});
  const std::string init = zelbase::show(Seq::Seq<T>{valueOf<T>(1), valueOf<T>(2)});
  std::ostringstream out;
  out << Seq::viewl(s) << '|' << Seq::viewr(s) << '|' << Seq::viewl(Seq::Seq<T>()) << '|' << Seq::viewr(Seq::Seq<T>()) << '|'
      << s;
  EXPECT_EQ(out.str(), zelbase::show(valueOf<T>(1)) + " :< " + rest + '|' + init + " :> " + zelbase::show(valueOf<T>(3)) +
                           "|EmptyL|EmptyR|" + zelbase::show(s));
}

TEST(CompiledInstances, SumOfInts) {
  EXPECT_EQ(Seq::sum(Seq::Seq<int>()), 0);
  EXPECT_EQ(Seq::sum(Seq::Seq<int>{4, -1, 7}), 10);
}

template <class V>
std::string showModel(const std::map<Key, V>& m) {
  std::string out = "fromList [";
  bool first = true;
  for (const auto& [k, v] : m) {
    if (!first) out += ',';
    first = false;
    out += '(' + std::to_string(k) + ',' + zelbase::show(v) + ')';
  }
  return out + ']';
}

// Building from a braced list (the last pair of a key wins), the text form, the drawing,
// difference and a merge with tactics, against std::map on random keys of both signs.
TYPED_TEST(CompiledInstances, IntMapAgainstModel) {
  using V = TypeParam;
  std::mt19937_64 rng(7);
  for (int round = 0; round < 40; ++round) {
    const int n = static_cast<int>(rng() % 24);
    auto key = [&] { return static_cast<Key>(rng() % 64) - 32 + (rng() % 5 == 0 ? INT64_MIN / 2 : 0); };
    std::vector<std::pair<Key, zelbase::Lazy<V>>> pa, pb;
    std::map<Key, V> ma, mb;
    for (int i = 0; i < n; ++i) {
      const Key ka = key(), kb = key();
      pa.emplace_back(ka, zelbase::Lazy<V>(valueOf<V>(i)));
      ma.insert_or_assign(ka, valueOf<V>(i));
      pb.emplace_back(kb, zelbase::Lazy<V>(valueOf<V>(100 + i)));
      mb.insert_or_assign(kb, valueOf<V>(100 + i));
    }
    // The braced-list form takes an initializer_list; rebuild one from the pairs.
    auto fromPairs = [](const std::vector<std::pair<Key, zelbase::Lazy<V>>>& ps) {
      IntMap::IntMap<V> m = IntMap::fromList<V>({});
      for (const auto& p : ps) m = IntMap::union_(IntMap::fromList<V>({p}), m);
      return m;
    };
    const IntMap::IntMap<V> a = fromPairs(pa), b = fromPairs(pb);
    EXPECT_EQ(IntMap::show(a), showModel(ma));
    std::ostringstream out;
    out << b;
    EXPECT_EQ(out.str(), showModel(mb));
    EXPECT_EQ(IntMap::showTree(a), IntMap::showTreeWith(true, false, a));

    std::map<Key, V> diff;
    for (const auto& [k, v] : ma)
      if (!mb.count(k)) diff.emplace(k, v);
    EXPECT_EQ(IntMap::show(IntMap::difference(a, b)), showModel(diff));

    // Keep a's own keys, drop b's, join both values where the key is even.
    std::map<Key, V> merged;
    for (const auto& [k, v] : ma) {
      auto it = mb.find(k);
      if (it == mb.end()) merged.emplace(k, v);
      else if (k % 2 == 0)
        merged.emplace(k, v + it->second);
    }
    const auto m = Merge::merge(Merge::preserveMissing(), Merge::dropMissing(),
                                Merge::zipWithMaybeMatched([](Key k, const V& x, const V& y) {
                                  return k % 2 == 0 ? std::optional<V>(x + y) : std::optional<V>();
                                }),
                                a, b);
    EXPECT_EQ(IntMap::show(m), showModel(merged));
  }
  // The braced-list builder itself, with a repeated key.
  const IntMap::IntMap<V> c = IntMap::fromList<V>({{5, valueOf<V>(1)}, {-3, valueOf<V>(2)}, {5, valueOf<V>(3)}});
  EXPECT_EQ(IntMap::show(c), showModel(std::map<Key, V>{{-3, valueOf<V>(2)}, {5, valueOf<V>(3)}}));
  EXPECT_EQ(IntMap::show(IntMap::fromList<V>({})), "fromList []");
}

}  // namespace compiledinstances
