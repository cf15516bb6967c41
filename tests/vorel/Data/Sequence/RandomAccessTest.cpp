// Sequences as random-access ranges: operator[] and at, iterator jumps, differences and
// ordering against std::vector, the standard algorithms over a sequence, and const access.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <ranges>
#include <string>
#include <type_traits>
#include <vector>

#include "PositionalSupport.hpp"
#include "vorel/Data/Sequence.hpp"
#include "zelbase/Error.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;
using seqtest::build;
using seqtest::range;

static_assert(std::random_access_iterator<Sq::const_iterator>);
static_assert(std::random_access_iterator<Sq::cell_iterator>);
static_assert(std::sized_sentinel_for<Sq::const_iterator, Sq::const_iterator>);
static_assert(std::ranges::random_access_range<Sq>);
static_assert(std::ranges::random_access_range<const Sq>);
static_assert(std::ranges::sized_range<Sq>);
static_assert(std::ranges::common_range<Sq>);
static_assert(std::random_access_iterator<Sq::const_reverse_iterator>);
static_assert(std::ranges::random_access_range<decltype(std::declval<const Sq&>().cells())>);
// Access is read-only: elements, subscripts and cells are const.
static_assert(std::is_same_v<decltype(*std::declval<Sq::iterator>()), const int&>);
static_assert(std::is_same_v<decltype(std::declval<Sq::iterator>()[1]), const int&>);
static_assert(std::is_same_v<decltype(std::declval<const Sq&>()[1]), const int&>);
static_assert(std::is_same_v<decltype(std::declval<const Sq&>().at(1)), const int&>);
// Leaves of ints can hold values, which have no cell in the tree: their cells come by value.
static_assert(std::is_same_v<decltype(*std::declval<Sq::cell_iterator>()), S::Elem<int>>);
static_assert(std::is_same_v<decltype(std::declval<Sq::cell_iterator>()[1]), S::Elem<int>>);
static_assert(std::is_same_v<std::iterator_traits<Sq::cell_iterator>::iterator_category, std::input_iterator_tag>);
static_assert(std::random_access_iterator<std::reverse_iterator<Sq::cell_iterator>>);
// Strings always stay in cells: their cells are references into the sequence.
static_assert(std::is_same_v<decltype(*std::declval<S::Seq<std::string>::cell_iterator>()), const S::Elem<std::string>&>);
static_assert(std::random_access_iterator<S::Seq<std::string>::cell_iterator>);
static_assert(std::is_same_v<std::iterator_traits<S::Seq<std::string>::cell_iterator>::iterator_category,
                             std::random_access_iterator_tag>);
static_assert(!std::is_assignable_v<decltype(*std::declval<Sq::iterator>()), int>);
static_assert(std::is_same_v<Sq::iterator, Sq::const_iterator>);

// The shapes of one content: by snoc, by cons, by joins of random pieces, and the halves
// of a split (whose middles are rebuilt), with a dropped front (a deferred refill).
std::vector<std::pair<std::string, Sq>> shapesOf(int n) {
  std::vector<std::pair<std::string, Sq>> r;
  for (int shape : {0, 1, 2, 5}) r.emplace_back("shape " + std::to_string(shape), build(n, shape));
  Sq joined = S::append(S::take(n / 3, build(n, 3)), S::drop(n / 3, build(n, 4)));
  r.emplace_back("take/drop joined", joined);
  if (n > 0) r.emplace_back("after viewl", S::viewl(S::cons(-1, build(n, 0))).rest());
  r.emplace_back("fromList", S::fromList(range(n)));
  // Lazily mapped: the nodes below the top are deferred cells, built as the walk meets them.
  r.emplace_back("mapWithIndex", S::mapWithIndex([](std::int64_t i, int) { return static_cast<int>(i); }, build(n, 2)));
  r.emplace_back("fmap", S::fmap([](int x) { return x - 1; }, build(n, 1, 1)));
  return r;
}

// Every jump, difference and comparison of random iterator pairs against std::vector's.
void checkArithmetic(const Sq& s, const std::vector<int>& v, std::mt19937& rng) {
  using D = std::ptrdiff_t;
  const D n = static_cast<D>(v.size());
  ASSERT_EQ(s.end() - s.begin(), n);
  ASSERT_EQ(s.begin() + n, s.end());
  ASSERT_EQ(s.end() - n, s.begin());
  ASSERT_TRUE(std::equal(s.begin(), s.end(), v.begin(), v.end()));
  if (n == 0) return;
  std::uniform_int_distribution<D> pos(0, n - 1), jump(-n, n);
  for (int k = 0; k < 200; ++k) {
    const D a = pos(rng), b = pos(rng);
    auto ia = s.begin() + a;
    auto ib = s.end() - (n - b);
    ASSERT_EQ(*ia, v[static_cast<std::size_t>(a)]) << a;
    ASSERT_EQ(*ib, v[static_cast<std::size_t>(b)]) << b;
    ASSERT_EQ(ib - ia, b - a);
    ASSERT_EQ(ia < ib, a < b);
    ASSERT_EQ(ia <= ib, a <= b);
    ASSERT_EQ(ia == ib, a == b);
    ASSERT_EQ(ia <=> ib, a <=> b);
    ASSERT_EQ(ia[b - a], v[static_cast<std::size_t>(b)]);
    ASSERT_EQ(s[b], v[static_cast<std::size_t>(b)]);
    ASSERT_EQ(s.at(a), v[static_cast<std::size_t>(a)]);
    // A random jump in place, then steps both ways from where it landed.
    const D d = jump(rng);
    if (a + d >= 0 && a + d < n) {
      ia += d;
      ASSERT_EQ(*ia, v[static_cast<std::size_t>(a + d)]);
      ASSERT_EQ(ia.position(), a + d);
      D at = a + d;
      for (int step = 0; step < 7; ++step) {
        if (rng() % 2 && at + 1 < n) {
          ++ia;
          ++at;
        } else if (at > 0) {
          --ia;
          --at;
        }
        ASSERT_EQ(*ia, v[static_cast<std::size_t>(at)]) << at;
      }
      ia -= at - b;
      ASSERT_EQ(ia, ib);
      ASSERT_EQ(*ia, v[static_cast<std::size_t>(b)]);
    }
    // Reverse iterators index from the end.
    ASSERT_EQ(s.rbegin()[a], v[static_cast<std::size_t>(n - 1 - a)]);
  }
  // Walking the whole range both ways after a jump to the middle.
  auto mid = s.begin() + n / 2;
  std::vector<int> back;
  for (auto it = mid; it != s.begin();) back.push_back(*--it);
  ASSERT_EQ(static_cast<D>(back.size()), n / 2);
  ASSERT_TRUE(std::equal(back.begin(), back.end(), v.rend() - n / 2));
  ASSERT_TRUE(std::equal(mid, s.end(), v.begin() + n / 2, v.end()));
  auto last = s.end();
  --last;
  ASSERT_EQ(*last, v.back());
  ASSERT_EQ(*(s.end() - 1), v.back());
  ASSERT_EQ(*std::prev(s.end(), n), v.front());
}

TEST(SequenceRandomAccess, IteratorArithmeticMatchesVector) {
  std::mt19937 rng(20240611);
  for (int n : {0, 1, 2, 3, 4, 5, 8, 9, 10, 13, 27, 64, 100, 257, 1000, 3001}) {
    const std::vector<int> v = range(n);
    for (const auto& [name, s] : shapesOf(n)) {
      SCOPED_TRACE(name + ", n = " + std::to_string(n));
      ASSERT_TRUE(S::valid(s));
      checkArithmetic(s, v, rng);
    }
  }
}

// Long runs of steps in one direction, then the other, across leaves, their parents and
// the tree records, with copies taken mid-run and walked on their own: every element and
// position must be the model's. A run ends anywhere in a leaf, so the walk turns at every
// kind of boundary.
TEST(SequenceRandomAccess, LongWalksBothWaysMatchVector) {
  std::mt19937 rng(4242);
  for (int n : {1, 7, 28, 82, 250, 1000, 4000}) {
    const std::vector<int> v = range(n);
    for (const auto& [name, s] : shapesOf(n)) {
      SCOPED_TRACE(name + ", n = " + std::to_string(n));
      auto it = s.begin() + static_cast<std::ptrdiff_t>(rng() % static_cast<unsigned>(n));
      std::ptrdiff_t at = it.position();
      for (int run = 0; run < 60; ++run) {
        const bool forward = rng() % 2 == 0;
        const int len = 1 + static_cast<int>(rng() % 90);
        for (int k = 0; k < len; ++k) {
          if (forward && at + 1 < n) {
            ++it;
            ++at;
          } else if (!forward && at > 0) {
            --it;
            --at;
          } else {
            break;
          }
          ASSERT_EQ(it.position(), at);
          ASSERT_EQ(*it, v[static_cast<std::size_t>(at)]) << at;
        }
        if (run % 7 == 3) {
          // A copy walks on alone to the end; the original is unaffected.
          auto copy = it;
          for (std::ptrdiff_t p = at; p < n; ++p, ++copy) ASSERT_EQ(*copy, v[static_cast<std::size_t>(p)]) << p;
          ASSERT_EQ(copy, s.end());
          ASSERT_EQ(*it, v[static_cast<std::size_t>(at)]);
        }
      }
      // Off the end and back.
      auto e = s.end() - 1;
      ++e;
      ASSERT_EQ(e, s.end());
      --e;
      ASSERT_EQ(*e, v.back());
    }
  }
}

// Sequences large enough for the walk to request nodes a subtree ahead, in every shape,
// forwards, backwards and by jumps.
TEST(SequenceRandomAccess, LargeSequencesWalkAndJump) {
  std::mt19937 rng(99);
  const int n = 70001;
  const std::vector<int> v = range(n);
  for (const auto& [name, s] : shapesOf(n)) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::equal(s.begin(), s.end(), v.begin(), v.end()));
    ASSERT_TRUE(std::equal(s.rbegin(), s.rend(), v.rbegin(), v.rend()));
    checkArithmetic(s, v, rng);
    for (int k = 0; k < 50; ++k) {
      const int a = static_cast<int>(rng() % static_cast<unsigned>(n));
      ASSERT_EQ(S::index(s, a), a);
      ASSERT_EQ(s[a], a);
    }
  }
}

// Index keeps pointers down the spine in the records it passes (filled by one descent,
// followed by the next): repeated rounds of random and boundary positions, on every shape and
// on versions derived after the pointers were filled (which share the deeper records), must
// all read the model's element, and the kept pointers must describe the tree.
TEST(SequenceRandomAccess, RepeatedDescentsFollowKeptPointers) {
  std::mt19937 rng(7);
  for (int n : {1, 2, 5, 40, 500, 5000, 90001}) {
    for (const auto& [name, s] : shapesOf(n)) {
      SCOPED_TRACE(name + " n=" + std::to_string(n));
      std::vector<int> probes;
      for (int k = 0; k < 300; ++k) probes.push_back(static_cast<int>(rng() % static_cast<unsigned>(n)));
      // The ends of every spine level: around each power of three from both ends.
      for (int p = 1; p < n; p *= 3)
        for (int d : {-1, 0, 1}) {
          if (p + d >= 0 && p + d < n) probes.push_back(p + d);
          if (n - p + d >= 0 && n - p + d < n) probes.push_back(n - p + d);
        }
      for (int round = 0; round < 3; ++round)
        for (int a : probes) ASSERT_EQ(S::index(s, a), a) << "round " << round;
      ASSERT_TRUE(S::valid(s));
      // Versions sharing the records whose pointers are now filled.
      const Sq grown = S::snoc(S::cons(-1, s), n);
      const auto [l, r] = S::splitAt(n / 2, s);
      for (int a : probes) {
        ASSERT_EQ(S::index(grown, a + 1), a);
        ASSERT_EQ(a < n / 2 ? S::index(l, a) : S::index(r, a - n / 2), a);
        ASSERT_EQ(*(s.begin() + a), a);
      }
      ASSERT_EQ(S::index(grown, 0), -1);
      ASSERT_EQ(S::index(grown, n + 1), n);
      ASSERT_TRUE(S::valid(grown));
      ASSERT_TRUE(S::valid(l));
      ASSERT_TRUE(S::valid(r));
    }
  }
}

TEST(SequenceRandomAccess, CellIteratorsJumpWithoutEvaluating) {
  auto calls = std::make_shared<int>(0);
  auto s = S::fromFunction(5000, [calls](std::int64_t i) {
    ++*calls;
    return static_cast<int>(3 * i);
  });
  auto cells = s.cells();
  auto c = cells.begin() + 4321;
  EXPECT_EQ(c.position(), 4321);
  EXPECT_EQ(c - cells.begin(), 4321);
  EXPECT_EQ(*calls, 0);
  EXPECT_EQ(c->force(), 3 * 4321);
  EXPECT_EQ(s[17], 51);
  EXPECT_EQ(*(s.end() - 2), 3 * 4998);
  EXPECT_EQ(*calls, 3);
}

// std algorithms over sorted sequences of every shape find what they find in a vector.
TEST(SequenceRandomAccess, StandardAlgorithmsMatchVector) {
  std::mt19937 rng(7);
  for (int n : {0, 1, 2, 7, 30, 500, 4000}) {
    std::vector<int> v(static_cast<std::size_t>(n));
    int x = 0;
    for (int& e : v) e = (x += static_cast<int>(rng() % 3));  // sorted, with repeats
    for (int shape : {0, 1, 3}) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", shape " + std::to_string(shape));
      Sq s;
      if (shape == 1)
        for (auto it = v.rbegin(); it != v.rend(); ++it) s = S::cons(*it, s);
      else if (shape == 3)
        s = S::append(S::fromList(std::vector<int>(v.begin(), v.begin() + n / 2)),
                      S::fromList(std::vector<int>(v.begin() + n / 2, v.end())));
      else
        for (int e : v) s = S::snoc(s, e);
      for (int key = -1; key <= x + 1; key += 1 + n / 50) {
        ASSERT_EQ(std::lower_bound(s.begin(), s.end(), key) - s.begin(), std::lower_bound(v.begin(), v.end(), key) - v.begin());
        ASSERT_EQ(std::upper_bound(s.begin(), s.end(), key) - s.begin(), std::upper_bound(v.begin(), v.end(), key) - v.begin());
        ASSERT_EQ(std::ranges::lower_bound(s, key) - s.begin(), std::ranges::lower_bound(v, key) - v.begin());
        ASSERT_EQ(std::binary_search(s.begin(), s.end(), key), std::binary_search(v.begin(), v.end(), key));
        auto [lo, hi] = std::equal_range(s.begin(), s.end(), key);
        ASSERT_EQ(hi - lo, std::count(v.begin(), v.end(), key));
      }
      ASSERT_TRUE(std::is_sorted(s.begin(), s.end()));
      ASSERT_EQ(std::ranges::distance(s), n);
      ASSERT_TRUE(std::ranges::equal(s | std::views::drop(n / 3) | std::views::take(5),
                                     v | std::views::drop(n / 3) | std::views::take(5)));
      std::vector<int> rev(s.rbegin(), s.rend());
      ASSERT_TRUE(std::equal(rev.begin(), rev.end(), v.rbegin(), v.rend()));
      if (n > 0) {
        auto it = s.begin();
        std::advance(it, n - 1);
        ASSERT_EQ(*it, v.back());
        ASSERT_EQ(*std::ranges::next(s.begin(), n / 2), v[static_cast<std::size_t>(n / 2)]);
        ASSERT_EQ(*std::ranges::max_element(s), v.back());
      }
    }
  }
}

// Outside the sequence, [] and at raise the error of `index`; the sequence is unchanged.
TEST(SequenceRandomAccess, SubscriptOutsideRaises) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    int n;
    std::int64_t i;
  };
  for (const Case& c : {Case{0, 0}, Case{0, -1}, Case{1, 1}, Case{5, -1}, Case{5, 5}, Case{100, 100}, Case{100, kMin},
                        Case{100, kMax}}) {
    SCOPED_TRACE("n = " + std::to_string(c.n) + ", i = " + std::to_string(c.i));
    const Sq s = build(c.n, 2);
    const std::string msg = "index out of bounds in call to: Data.Sequence.index " + std::to_string(c.i);
    for (int way = 0; way < 3; ++way) {
      try {
        if (way == 0) (void)s[c.i];
        else if (way == 1)
          (void)s.at(c.i);
        else
          (void)S::index(s, c.i);
        ADD_FAILURE() << "no error, way " << way;
      } catch (const zelbase::Error& e) {
        EXPECT_NE(std::string(e.what()).find(msg), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(seqtest::contents(s), range(c.n));
  }
}

// The element reference handed out by [] lives as long as the sequence, not the call.
TEST(SequenceRandomAccess, SubscriptRefersIntoTheSequence) {
  const Sq s = build(1000, 2);
  const int& a = s[500];
  const int& b = s.at(500);
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(&a, &*(s.begin() + 500));
  EXPECT_EQ(a, 500);
  const Sq copy = s;
  EXPECT_EQ(&copy[500], &a);
}

}  // namespace
