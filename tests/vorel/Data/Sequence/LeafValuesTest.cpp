// Leaves of values and leaves of cells: which leaves hold values, what the cell views of a
// leaf of values hand out, descents and walks over sequences that mix both kinds, failing
// elements beside values, and element types on either side of the value rule (against
// std::vector, with deferred elements counted so that no operation forces one).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"

namespace {
namespace leaf_values {

namespace S = vorel::Data::Sequence::Internal;
using E = S::Elem<int>;

// Every leaf of a sequence, in order.
template <class T>
void forEachLeaf(const S::Seq<T>& s, const std::function<void(const S::Node<T>&)>& f) {
  std::function<void(const S::Node<T>&)> node = [&](const S::Node<T>& n) {
    if (n.leaf) return f(n);
    for (int i = 0; i < n.arity; ++i) node(*n.u.n[i].force());
  };
  if (!s.tree().isDeep()) return;
  for (S::NodeTree<T> m = s.tree().middle().force(); !m.isEmpty();) {
    if (m.isSingle()) {
      node(*m.item().force());
      break;
    }
    for (int i = 0; i < m.prefix().size(); ++i) node(*m.prefix()[i].force());
    for (int i = 0; i < m.suffix().size(); ++i) node(*m.suffix()[i].force());
    S::NodeTree<T> next = m.middle().force();
    m = next;
  }
}

struct Pair16 {
  std::int64_t a;
  std::int64_t b;
  friend bool operator==(const Pair16&, const Pair16&) = default;
};
struct NoDefault {
  explicit NoDefault(int v) : v(v) {}
  int v;
  friend bool operator==(const NoDefault&, const NoDefault&) = default;
};

static_assert(S::unboxedLeaves<int>);
static_assert(S::unboxedLeaves<double>);
static_assert(S::unboxedLeaves<const char*>);
static_assert(S::unboxedLeaves<Pair16>);
static_assert(!S::unboxedLeaves<std::string>);
static_assert(!S::unboxedLeaves<std::pair<std::int64_t, int>>);  // not trivially copyable
static_assert(!S::unboxedLeaves<NoDefault>);
static_assert(!S::unboxedLeaves<std::vector<int>>);

TEST(SequenceLeafValues, ReadyLeavesHoldValuesAndDeferredOnesKeepTheirCells) {
  std::vector<int> v(200);
  for (int i = 0; i < 200; ++i) v[static_cast<std::size_t>(i)] = i;
  int leaves = 0;
  forEachLeaf<int>(S::fromList(v), [&](const S::Node<int>& n) {
    ++leaves;
    EXPECT_TRUE(n.holdsValues());
  });
  EXPECT_GT(leaves, 50);

  // Deferred elements: the leaves keep the very cells, forced or not.
  std::vector<E> cells;
  for (int i = 0; i < 60; ++i) cells.push_back(E::defer([i] { return 2 * i; }));
  S::Seq<int> lazy = S::fromList(cells);
  forEachLeaf<int>(lazy, [](const S::Node<int>& n) { EXPECT_FALSE(n.holdsValues()); });
  for (const E& c : cells) (void)c.force();
  std::size_t k = 0;
  for (const E& c : lazy.cells()) EXPECT_TRUE(c.sameCell(cells[k++]));
  // Strings stay in cells whatever they are.
  S::Seq<std::string> strings;
  for (int i = 0; i < 30; ++i) strings = S::snoc(strings, std::to_string(i));
  forEachLeaf<std::string>(strings, [](const S::Node<std::string>& n) { EXPECT_FALSE(n.holdsValues()); });
  EXPECT_EQ(S::index(strings, 17), "17");
}

TEST(SequenceLeafValues, CellViewsOfValues) {
  std::vector<int> v(100);
  for (int i = 0; i < 100; ++i) v[static_cast<std::size_t>(i)] = 10 * i;
  const S::Seq<int> s = S::fromList(v);
  auto cells = s.cells();
  // Two iterators at once: each cell handed out stays what it was while the other moves.
  auto a = cells.begin() + 40;
  auto b = cells.begin() + 41;
  const E& ca = *a;
  const E& cb = *b;
  EXPECT_TRUE(ca.isReady());
  EXPECT_EQ(ca.force(), 400);
  EXPECT_EQ(cb.force(), 410);
  EXPECT_EQ(a->force(), 400);
  EXPECT_EQ(a[7].force(), 470);
  EXPECT_EQ(a[-40].force(), 0);
  // Backwards from the end, by steps and by jumps.
  int want = 990;
  for (auto it = cells.end(); it != cells.begin();) {
    --it;
    EXPECT_EQ(it->force(), want);
    want -= 10;
  }
  for (std::int64_t i = 0; i < 100; i += 7) {
    EXPECT_EQ((cells.begin() + i)->force(), 10 * i);
    EXPECT_EQ(S::lookup(i, s)->force(), 10 * i);
    EXPECT_EQ(&s[i], &s.at(i));  // a reference into the sequence
  }
}

TEST(SequenceLeafValues, ElementLevelDescentFindsEveryElement) {
  for (bool deferred : {false, true}) {
    SCOPED_TRACE(deferred ? "cells" : "values");
    S::Seq<int> s;
    for (int i = 0; i < 150; ++i) s = S::snoc(s, deferred ? E::defer([i] { return i; }) : E(i));
    for (std::int64_t i = 0; i < s.size(); ++i) {
      const S::Place<E> p = S::lookupTree<int, E>(i, s.tree());
      EXPECT_EQ(p.offset, 0);
      EXPECT_EQ(p.item->force(), i);
      const S::Place<E> copy = p;  // the place may be copied and still reads its element
      EXPECT_EQ(copy.item->force(), i);
    }
  }
}

TEST(SequenceLeafValues, AFailingElementBesideValues) {
  auto failing = E::defer([]() -> int { throw std::runtime_error("element"); });
  S::Seq<int> s;
  for (int i = 0; i < 40; ++i) s = S::snoc(s, i == 20 ? failing : E(i));
  const S::Seq<int> before = s;
  for (int i = 0; i < 40; ++i) {
    if (i == 20) {
      EXPECT_THROW((void)S::index(s, i), std::runtime_error);
      EXPECT_THROW((void)s[i], std::runtime_error);
    } else {
      EXPECT_EQ(S::index(s, i), i);
    }
  }
  // The failing slot is the very cell; a walk over the cells reaches it without forcing.
  auto it = s.cells().begin() + 20;
  EXPECT_TRUE(it->sameCell(failing));
  int n = 0;
  for (const E& c : s.cells()) n += c.isEvaluated() ? 1 : 0;
  EXPECT_EQ(n, 39);
  // Replaced by a value, every element reads; the old version still fails.
  const S::Seq<int> fixed = S::update(20, 20, s);
  int sum = 0;
  for (int x : fixed) sum += x;
  EXPECT_EQ(sum, 39 * 40 / 2);
  EXPECT_THROW((void)S::index(before, 20), std::runtime_error);
  EXPECT_TRUE(S::valid(fixed));
}

// Random changes over one element type, against std::vector; deferred elements count their
// runs, and no change may run one.
template <class T, class Make>
void runMixedAgainstVector(Make make, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  auto runs = std::make_shared<int>(0);
  auto elem = [&](int k, bool deferred) {
    if (!deferred) return S::Elem<T>(make(k));
    return S::Elem<T>::defer([runs, make, k] {
      ++*runs;
      return make(k);
    });
  };
  S::Seq<T> s;
  std::vector<int> m;  // the k each element was made from
  int next = 0;
  for (int step = 0; step < 400; ++step) {
    const auto n = static_cast<std::int64_t>(m.size());
    const int op = static_cast<int>(rng() % 9);
    const bool deferred = rng() % 3 == 0;
    const std::int64_t i = n == 0 ? 0 : static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(n));
    const int k = next++;
    const int before = *runs;
    switch (op) {
      case 0:
      case 1:
        s = S::snoc(s, elem(k, deferred));
        m.push_back(k);
        break;
      case 2:
        s = S::cons(elem(k, deferred), s);
        m.insert(m.begin(), k);
        break;
      case 3:
        s = S::insertAt(i, elem(k, deferred), s);
        m.insert(m.begin() + i, k);
        break;
      case 4:
        if (n > 0) {
          s = S::deleteAt(i, s);
          m.erase(m.begin() + i);
        }
        break;
      case 5:
        if (n > 0) {
          s = S::update(i, elem(k, deferred), s);
          m[static_cast<std::size_t>(i)] = k;
        }
        break;
      case 6: {
        auto [l, r] = S::splitAt(i, s);
        s = S::append(r, l);
        std::rotate(m.begin(), m.begin() + i, m.end());
        break;
      }
      case 7:
        s = S::append(s, s);
        m.reserve(2 * m.size());
        for (std::size_t c = 0, e = m.size(); c < e; ++c) m.push_back(m[c]);
        if (m.size() > 600) {
          s = S::take(300, s);
          m.resize(300);
        }
        break;
      default:
        s = S::reverse(s);
        std::reverse(m.begin(), m.end());
        break;
    }
    ASSERT_EQ(*runs, before) << "step " << step;
    ASSERT_EQ(s.size(), static_cast<std::int64_t>(m.size()));
    if (step % 20 != 0) continue;
    ASSERT_TRUE(S::valid(s)) << "step " << step;
    std::size_t j = 0;
    for (const T& x : s) ASSERT_TRUE(x == make(m[j++])) << "step " << step;
    j = m.size();
    for (auto it = s.rbegin(); it != s.rend(); ++it) ASSERT_TRUE(*it == make(m[--j])) << "step " << step;
    for (std::int64_t p = 0; p < s.size(); p += 5) ASSERT_TRUE(S::index(s, p) == make(m[static_cast<std::size_t>(p)]));
  }
  // Sorted by the number each element was made from, as std::stable_sort does.
  std::vector<int> sorted = m;
  std::stable_sort(sorted.begin(), sorted.end(), [](int x, int y) { return x % 7 < y % 7; });
  auto keyOf = [make](const T& x) {
    for (int c = 0;; ++c)
      if (make(c) == x) return c % 7;
  };
  if (m.size() > 200) {
    s = S::take(200, s);
    m.resize(200);
    sorted = m;
    std::stable_sort(sorted.begin(), sorted.end(), [](int x, int y) { return x % 7 < y % 7; });
  }
  const S::Seq<T> byKey = S::sortOn(keyOf, s);
  std::size_t j = 0;
  for (const T& x : byKey) EXPECT_TRUE(x == make(sorted[j++]));
}

TEST(SequenceLeafValues, MixedElementsAgainstVector) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    runMixedAgainstVector<int>([](int k) { return 3 * k + 1; }, seed);
    runMixedAgainstVector<Pair16>([](int k) { return Pair16{k, -k}; }, seed);
    runMixedAgainstVector<std::string>([](int k) { return std::to_string(k); }, seed);
    runMixedAgainstVector<NoDefault>([](int k) { return NoDefault(5 * k - 2); }, seed);
  }
}

}  // namespace leaf_values
}  // namespace
