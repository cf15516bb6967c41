// Sorting sequences on pairing heaps: stability against std::stable_sort on seeded random
// data in several tree shapes, the exact order of comparisons (logged), the heaps' merges,
// their pairing pass and the error of an empty remainder.

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <functional>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "PositionalSupport.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using seqtest::build;
using zelbase::Ordering;
using KV = std::pair<int, int>;  // (key, tag)
using E = S::Elem<KV>;

Ordering byKey(const KV& a, const KV& b) { return zelbase::Ord<int>::compare(a.first, b.first); }

// A comparison of keys that logs every call as (left tag, right tag).
struct Logged {
  std::vector<std::pair<int, int>>* log;
  Ordering operator()(const KV& a, const KV& b) const {
    log->emplace_back(a.second, b.second);
    return byKey(a, b);
  }
};

template <class T>
std::vector<T> contents(const S::Seq<T>& s) {
  return std::vector<T>(s.begin(), s.end());
}
std::vector<int> tags(const S::Seq<KV>& s) {
  std::vector<int> r;
  for (const KV& x : s) r.push_back(x.second);
  return r;
}

// The elements of v in the shape of build(n, shape).
S::Seq<KV> inShape(const std::vector<KV>& v, int shp) {
  return S::fmap([&v](int i) { return v[static_cast<std::size_t>(i)]; }, build(static_cast<int>(v.size()), shp));
}

TEST(SortTest, StableAgainstStdStableSortOnRandomData) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    for (int n : {0, 1, 2, 3, 7, 20, 64, 500, 1500}) {
      std::vector<KV> v;
      for (int i = 0; i < n; ++i) v.emplace_back(static_cast<int>(rng() % 10), i);
      std::vector<KV> want = v;
      std::stable_sort(want.begin(), want.end(), [](const KV& a, const KV& b) { return a.first < b.first; });
      for (int shp = 0; shp < 4; ++shp) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " n " + std::to_string(n) + " shape " + std::to_string(shp));
        S::Seq<KV> s = inShape(v, shp);
        S::Seq<KV> by = S::sortBy(byKey, s);
        ASSERT_EQ(contents(by), want);
        ASSERT_EQ(contents(S::sortOn([](const KV& x) { return x.first; }, s)), want);
        // The unstable sorts: the same keys in order, a permutation of the input.
        S::Seq<KV> un = S::unstableSortBy(byKey, s);
        S::Seq<KV> unOn = S::unstableSortOn([](const KV& x) { return x.first; }, s);
        std::vector<KV> u = contents(un), uo = contents(unOn);
        for (std::size_t i = 0; i < want.size(); ++i) {
          ASSERT_EQ(u[i].first, want[i].first);
          ASSERT_EQ(uo[i].first, want[i].first);
        }
        std::sort(u.begin(), u.end());
        std::vector<KV> all = v;
        std::sort(all.begin(), all.end());
        ASSERT_EQ(u, all);
        // With no equal elements the stable and unstable sorts agree.
        ASSERT_EQ(contents(S::sort(s)), contents(S::unstableSort(s)));
        // The result has the builders' shape for its length.
        ASSERT_EQ(S::showTree(S::fmap([](const E&) { return 0; }, by)),
                  S::showTree(S::fmap([](const E&) { return 0; }, S::sort(inShape(std::vector<KV>(v.size(), KV{0, 0}), 0)))));
        ASSERT_TRUE(S::valid(by));
      }
    }
  }
}

TEST(SortTest, ComparisonAndKeyCalls) {
  std::vector<std::pair<int, int>> log;
  Logged cmp{&log};
  int keys = 0;
  auto key = [&keys](const KV& x) {
    ++keys;
    return x.first;
  };
  // Empty: neither the comparison nor the key function; one element: the key once.
  EXPECT_TRUE(S::sortBy(cmp, S::Seq<KV>()).empty());
  EXPECT_TRUE(S::sortOn(key, S::Seq<KV>()).empty());
  EXPECT_EQ(contents(S::sortBy(cmp, S::Seq<KV>{{4, 0}})), (std::vector<KV>{{4, 0}}));
  EXPECT_EQ(contents(S::sortOn(key, S::Seq<KV>{{4, 0}})), (std::vector<KV>{{4, 0}}));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(keys, 1);
  // Two elements: exactly one comparison.
  (void)S::sortBy(cmp, S::Seq<KV>{{2, 0}, {1, 1}});
  EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{0, 1}}));
  // The example: (2,a), (1,b), (2,c), (1,d).
  const S::Seq<KV> ex{{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}};
  const std::vector<KV> want{{1, 'b'}, {1, 'd'}, {2, 'a'}, {2, 'c'}};
  EXPECT_EQ(contents(S::sortBy(byKey, ex)), want);
  keys = 0;
  EXPECT_EQ(contents(S::sortOn(key, ex)), want);
  EXPECT_EQ(keys, 4);
  // A sort makes O(n log n) comparisons.
  log.clear();
  std::vector<KV> v;
  std::mt19937 rng(7);
  for (int i = 0; i < 4096; ++i) v.emplace_back(static_cast<int>(rng() % 1000), i);
  (void)S::sortBy(cmp, inShape(v, 2));
  EXPECT_LT(log.size(), std::size_t{4096} * 12 * 3);
}

// Equal elements in two tree shapes: the unstable order follows the shape, the stable one not.
TEST(SortTest, UnstableOrderFollowsTheTreeShape) {
  auto twoOne = S::Seq<KV>(S::deep<KV, E>(3, S::Digit<E>{E(KV{0, 'a'}), E(KV{0, 'b'})}, S::LazyNodeTree<KV>(), S::Digit<E>{E(KV{0, 'c'})}));
  auto oneTwo = S::Seq<KV>(S::deep<KV, E>(3, S::Digit<E>{E(KV{0, 'a'})}, S::LazyNodeTree<KV>(), S::Digit<E>{E(KV{0, 'b'}), E(KV{0, 'c'})}));
  EXPECT_EQ(tags(S::unstableSortBy(byKey, twoOne)), (std::vector<int>{'a', 'c', 'b'}));
  EXPECT_EQ(tags(S::unstableSortBy(byKey, oneTwo)), (std::vector<int>{'a', 'b', 'c'}));
  EXPECT_EQ(tags(S::sortBy(byKey, twoOne)), (std::vector<int>{'a', 'b', 'c'}));
  EXPECT_EQ(tags(S::sortBy(byKey, oneTwo)), (std::vector<int>{'a', 'b', 'c'}));
  // The heaps built along those shapes.
  auto q = S::buildQ(byKey, twoOne);
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(q->root().key.second, 'a');
  auto kids = q->children();
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0].root().key.second, 'c');
  EXPECT_EQ(kids[1].root().key.second, 'b');
  auto q2 = S::buildQ(byKey, oneTwo);
  ASSERT_EQ(q2->children().size(), 1u);
  EXPECT_EQ(q2->children()[0].root().key.second, 'b');
  EXPECT_EQ(q2->children()[0].children()[0].root().key.second, 'c');
  // Positions from the start, in sequence order, whatever the shape.
  for (int shp = 0; shp < 4; ++shp) {
    std::vector<KV> v(40, KV{0, 0});
    auto iq = S::buildIQ(byKey, 10, inShape(v, shp));
    std::vector<std::int64_t> pos;
    std::vector<S::IndexedQueue<KV>> todo{*iq};
    while (!todo.empty()) {
      auto h = todo.back();
      todo.pop_back();
      pos.push_back(h.root().pos);
      for (auto& c : h.children()) todo.push_back(c);
    }
    std::sort(pos.begin(), pos.end());
    for (std::size_t i = 0; i < pos.size(); ++i) EXPECT_EQ(pos[i], static_cast<std::int64_t>(i) + 10);
    // Equal elements: the root is the first position.
    EXPECT_EQ(iq->root().pos, 10);
  }
  EXPECT_FALSE(S::buildQ(byKey, S::Seq<KV>()).has_value());
}

TEST(SortHeapTest, MergesAndTies) {
  using Q = S::Queue<KV>;
  using IQ = S::IndexedQueue<KV>;
  Q e1(S::QEntry<KV>{{1, 1}}), e2(S::QEntry<KV>{{1, 2}});
  Q m = S::mergeQ(byKey, e1, e2);
  EXPECT_EQ(m.root().key.second, 1);
  ASSERT_EQ(m.children().size(), 1u);
  EXPECT_EQ(m.children()[0].root().key.second, 2);
  Q g = S::mergeQ([](const KV&, const KV&) { return zelbase::GT; }, e1, e2);
  EXPECT_EQ(g.root().key.second, 2);
  EXPECT_EQ(g.children()[0].root().key.second, 1);
  struct Row {
    std::int64_t p1, p2;
    int winner;
  };
  for (Row r : {Row{3, 1, 2}, Row{1, 3, 1}, Row{2, 2, 1}}) {
    IQ a(S::IQEntry<KV>{r.p1, {0, 1}}), b(S::IQEntry<KV>{r.p2, {0, 2}});
    EXPECT_EQ(S::mergeIQ(byKey, a, b).root().key.second, r.winner) << r.p1 << " " << r.p2;
  }
  // The tagged heaps compare keys only and return the value beside the minimum key.
  int calls = 0;
  auto keysOnly = [&calls](const int& a, const int& b) {
    ++calls;
    return zelbase::Ord<int>::compare(a, b);
  };
  S::TaggedQueue<int, std::string> t1(S::TQEntry<int, std::string>{5, std::string("five")});
  S::TaggedQueue<int, std::string> t2(S::TQEntry<int, std::string>{2, std::string("two")});
  auto tm = S::mergeTQ(keysOnly, t1, t2);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(S::popMinTQ(keysOnly, tm).second, "two");
  S::IndexedTaggedQueue<int, std::string> i1(S::ITQEntry<int, std::string>{0, 5, std::string("a")});
  S::IndexedTaggedQueue<int, std::string> i2(S::ITQEntry<int, std::string>{1, 5, std::string("b")});
  EXPECT_EQ(S::popMinITQ(keysOnly, S::mergeITQ(keysOnly, i2, i1)).second, "a");
}

TEST(SortHeapTest, PairingOrderAndEmptyRemainder) {
  using Q = S::Queue<KV>;
  using L = S::HeapList<S::QEntry<KV>>;
  // A root with children whose roots are 5, 4, 3, 2, 1 (tags equal to the keys).
  zelbase::Ref<const L> list;
  for (int k = 1; k <= 5; ++k) list = zelbase::makeRef<const L>(Q(S::QEntry<KV>{{k, k}}), list);
  Q h(S::QEntry<KV>{{0, 0}}, list);
  std::vector<std::pair<int, int>> log;
  auto [rest, min] = S::popMinQ(Logged{&log}, h);
  EXPECT_EQ(min, (KV{0, 0}));
  EXPECT_TRUE(log.empty());  // the remainder is computed when first used
  const Q& r = rest.force();
  EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{5, 4}, {3, 2}, {2, 1}, {4, 1}}));
  EXPECT_EQ(r.root().key.first, 1);
  EXPECT_EQ(r.children()[0].root().key.first, 4);
  // A childless heap pops fine; only using its remainder fails, for all four kinds.
  auto message = [](auto&& lazy) {
    try {
      (void)lazy.force();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  const std::string m = "popMinQ: tried to pop from empty queue";
  auto p1 = S::popMinQ(byKey, Q(S::QEntry<KV>{{1, 1}}));
  EXPECT_EQ(p1.second, (KV{1, 1}));
  EXPECT_EQ(message(p1.first), m);
  EXPECT_EQ(message(S::popMinIQ(byKey, S::IndexedQueue<KV>(S::IQEntry<KV>{0, {1, 1}})).first), m);
  auto cmpInt = [](const int& a, const int& b) { return zelbase::Ord<int>::compare(a, b); };
  EXPECT_EQ(message(S::popMinTQ(cmpInt, S::TaggedQueue<int, int>(S::TQEntry<int, int>{1, 2})).first), m);
  EXPECT_EQ(message(S::popMinITQ(cmpInt, S::IndexedTaggedQueue<int, int>(S::ITQEntry<int, int>{0, 1, 2})).first), m);
}

// The sort's own heap makes the same comparisons, in the same order, as the persistent one.
TEST(SortHeapTest, SortComparisonsMatchTheHeapInterface) {
  std::mt19937 rng(11);
  for (int n : {2, 5, 9, 40, 200}) {
    std::vector<KV> v;
    for (int i = 0; i < n; ++i) v.emplace_back(static_cast<int>(rng() % 5), i);
    for (int shp = 0; shp < 4; ++shp) {
      S::Seq<KV> s = inShape(v, shp);
      std::vector<std::pair<int, int>> fast, slow;
      (void)S::unstableSortBy(Logged{&fast}, s);
      auto q = *S::buildQ(Logged{&slow}, s);
      std::vector<KV> out;
      for (int i = 0; i < n; ++i) {
        auto p = S::popMinQ(Logged{&slow}, q);
        out.push_back(p.second);
        if (i + 1 < n) q = p.first.force();
      }
      EXPECT_EQ(fast, slow) << n << " " << shp;
      EXPECT_EQ(out, contents(S::unstableSortBy(byKey, s)));
      std::vector<std::pair<int, int>> fastI, slowI;
      (void)S::sortBy(Logged{&fastI}, s);
      auto iq = *S::buildIQ(Logged{&slowI}, 0, s);
      for (int i = 0; i < n; ++i) {
        auto p = S::popMinIQ(Logged{&slowI}, iq);
        if (i + 1 < n) iq = p.first.force();
      }
      EXPECT_EQ(fastI, slowI) << n << " " << shp;
    }
  }
}

// Keys whose ordering logs every call as (left tag, right tag): the comparisons of sortOn
// and unstableSortOn are observable through them. SmallKey is kept in the sorts' heap
// records; BigKey and NamedKey are read through their addresses there.
std::vector<std::pair<int, int>>* keyLog = nullptr;
template <class Self>
struct LoggedKey {
  friend std::weak_ordering operator<=>(const Self& a, const Self& b) {
    if (keyLog) keyLog->emplace_back(a.tag, b.tag);
    return a.key <=> b.key;
  }
  friend bool operator==(const Self& a, const Self& b) { return a.key == b.key; }
};
struct SmallKey : LoggedKey<SmallKey> {
  int key, tag;
  SmallKey(int k = 0, int t = 0) : key(k), tag(t) {}
};
struct BigKey : LoggedKey<BigKey> {
  int key, tag;
  char pad[24] = {};
  BigKey(int k = 0, int t = 0) : key(k), tag(t) {}
};
struct NamedKey : LoggedKey<NamedKey> {
  int key, tag;
  std::string name;
  NamedKey(int k = 0, int t = 0) : key(k), tag(t), name(std::to_string(t)) {}
};
// An element too large to be kept in the heap records.
struct Wide {
  int key, tag;
  char pad[24] = {};
  friend bool operator==(const Wide& a, const Wide& b) { return a.key == b.key && a.tag == b.tag; }
};
struct LoggedWide {
  std::vector<std::pair<int, int>>* log;
  Ordering operator()(const Wide& a, const Wide& b) const {
    log->emplace_back(a.tag, b.tag);
    return zelbase::Ord<int>::compare(a.key, b.key);
  }
};

// Input orders that stress the heap: random keys with many ties, ascending, descending,
// all equal.
std::vector<KV> stressInput(int n, int kind, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<KV> v;
  for (int i = 0; i < n; ++i) {
    int k = kind == 0 ? static_cast<int>(rng() % 16) : kind == 1 ? i
                                                   : kind == 2   ? n - i
                                                                 : 7;
    v.emplace_back(k, i);
  }
  return v;
}

// The keyed sorts and the sorts of large elements make the same comparisons, in the same
// order, as the persistent heaps, and give the same result.
template <class Key>
void expectKeyedSortsMatchTheHeapInterface(const S::Seq<KV>& s, std::int64_t n) {
  auto key = [](const KV& x) { return Key(x.first, x.second); };
  auto cmp = [](const Key& a, const Key& b) { return zelbase::Ord<Key>::compare(a, b); };
  std::vector<std::pair<int, int>> fast, slow;
  keyLog = &fast;
  std::vector<KV> got = contents(S::sortOn(key, s));
  keyLog = &slow;
  std::vector<KV> want;
  auto iq = *S::buildITQ<Key>(cmp, key, 0, s);
  for (std::int64_t i = 0; i < n; ++i) {
    auto p = S::popMinITQ(cmp, iq);
    want.push_back(p.second);
    if (i + 1 < n) iq = p.first.force();
  }
  EXPECT_EQ(fast, slow);
  EXPECT_EQ(got, want);
  fast.clear();
  slow.clear();
  keyLog = &fast;
  got = contents(S::unstableSortOn(key, s));
  keyLog = &slow;
  want.clear();
  auto q = *S::buildTQ<Key>(cmp, key, s);
  for (std::int64_t i = 0; i < n; ++i) {
    auto p = S::popMinTQ(cmp, q);
    want.push_back(p.second);
    if (i + 1 < n) q = p.first.force();
  }
  keyLog = nullptr;
  EXPECT_EQ(fast, slow);
  EXPECT_EQ(got, want);
}

TEST(SortHeapTest, KeyedAndWideSortsMatchTheHeapInterface) {
  for (int kind = 0; kind < 4; ++kind) {
    for (int n : {1, 2, 3, 9, 40, 1000}) {
      for (int shp : {0, 2}) {
        SCOPED_TRACE("kind " + std::to_string(kind) + " n " + std::to_string(n) + " shape " + std::to_string(shp));
        const std::vector<KV> v = stressInput(n, kind, static_cast<unsigned>(n + shp));
        const S::Seq<KV> s = inShape(v, shp);
        expectKeyedSortsMatchTheHeapInterface<SmallKey>(s, n);
        expectKeyedSortsMatchTheHeapInterface<BigKey>(s, n);
        expectKeyedSortsMatchTheHeapInterface<NamedKey>(s, n);
        // Elements read through their slots by the element sorts.
        const S::Seq<Wide> w = S::fmap([](const KV& x) { return Wide{x.first, x.second}; }, s);
        for (bool stable : {true, false}) {
          std::vector<std::pair<int, int>> fast, slow;
          std::vector<Wide> got = stable ? contents(S::sortBy(LoggedWide{&fast}, w)) : contents(S::unstableSortBy(LoggedWide{&fast}, w));
          std::vector<Wide> want;
          if (stable) {
            auto iq = *S::buildIQ(LoggedWide{&slow}, 0, w);
            for (int i = 0; i < n; ++i) {
              auto p = S::popMinIQ(LoggedWide{&slow}, iq);
              want.push_back(p.second);
              if (i + 1 < n) iq = p.first.force();
            }
          } else {
            auto q = *S::buildQ(LoggedWide{&slow}, w);
            for (int i = 0; i < n; ++i) {
              auto p = S::popMinQ(LoggedWide{&slow}, q);
              want.push_back(p.second);
              if (i + 1 < n) q = p.first.force();
            }
          }
          EXPECT_EQ(fast, slow) << stable;
          EXPECT_EQ(got, want) << stable;
        }
      }
    }
  }
}

// Ties, runs and reversed runs at a size where the heap's child lists reach many blocks:
// the stable sorts agree with std::stable_sort, the unstable ones with the heap interface
// (checked above), and every result is a valid tree.
TEST(SortTest, StressOrdersAgainstStdStableSort) {
  for (int kind = 0; kind < 4; ++kind) {
    const int n = 5000;
    std::vector<KV> v = stressInput(n, kind, 3);
    std::vector<KV> want = v;
    std::stable_sort(want.begin(), want.end(), [](const KV& a, const KV& b) { return a.first < b.first; });
    const S::Seq<KV> s = inShape(v, 3);
    const S::Seq<KV> by = S::sortBy(byKey, s);
    EXPECT_EQ(contents(by), want) << kind;
    EXPECT_EQ(contents(S::sortOn([](const KV& x) { return x.first; }, s)), want) << kind;
    EXPECT_TRUE(S::valid(by));
    std::vector<KV> u = contents(S::unstableSort(s));
    std::sort(v.begin(), v.end());
    EXPECT_EQ(u, v) << kind;
  }
}

// The keyed sorts leave the elements deferred: only the key function looks at them, and
// a key function that takes the slot need not evaluate it.
TEST(SortTest, KeyedSortsLeaveElementsDeferred) {
  int forced = 0;
  std::vector<S::Elem<int>> slots;
  for (int i = 0; i < 50; ++i) {
    slots.push_back(S::Elem<int>::defer([&forced, i] {
      ++forced;
      return (i * 37) % 50;
    }));
  }
  S::Seq<int> s;
  for (const auto& x : slots) s = S::snoc(s, x);
  auto byPosition = [&slots](const S::Elem<int>& x) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (x.sameCell(slots[i])) return static_cast<int>(slots.size() - i);
    }
    return -1;
  };
  const S::Seq<int> r = S::sortOn(byPosition, s);
  const S::Seq<int> u = S::unstableSortOn(byPosition, s);
  EXPECT_EQ(forced, 0);
  std::vector<int> want;
  for (int i = 49; i >= 0; --i) want.push_back((i * 37) % 50);
  EXPECT_EQ(contents(r), want);
  EXPECT_EQ(contents(u), want);
  // A key function may give its key deferred; it is evaluated once.
  int keys = 0;
  auto lazyKey = [&keys](const int& x) {
    return zelbase::Lazy<int>::defer([&keys, x] {
      ++keys;
      return -x;
    });
  };
  std::vector<int> down = contents(r);
  std::sort(down.begin(), down.end(), std::greater<int>());
  EXPECT_EQ(contents(S::sortOn(lazyKey, r)), down);
  EXPECT_EQ(keys, 50);
}

}  // namespace
