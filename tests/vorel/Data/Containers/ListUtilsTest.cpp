// De-duplication views: first occurrence kept in order, laziness on unbounded and failing
// inputs, the order of key computations and comparisons, and random inputs against a
// hand-written loop.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <ranges>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "vorel/Data/Containers/ListUtils.hpp"

namespace {

namespace L = vorel::Data::Containers::ListUtils;
namespace IS = vorel::Data::IntSet::Internal;
namespace S = vorel::Data::Set::Internal;

template <class V>
auto collect(V&& v) {
  std::vector<std::ranges::range_value_t<V>> out;
  for (auto&& x : v) out.push_back(x);
  return out;
}

using VI = std::vector<int>;

// An ordering policy of the client's: the keys by their own <.
template <class T>
struct By : zelbase::OrdFromCompare<By<T>, T> {
  static zelbase::Ordering compare(const T& a, const T& b) { return a < b ? zelbase::LT : (b < a ? zelbase::GT : zelbase::EQ); }
};
using VK = std::vector<std::int64_t>;

TEST(ListUtils, WorkedCases) {
  const VI xs = {3, 1, 3, 2, 1};
  EXPECT_EQ(collect(L::nubOrd(xs)), (VI{3, 1, 2}));
  EXPECT_EQ(collect(L::nubInt(xs)), (VI{3, 1, 2}));
  EXPECT_TRUE(collect(L::nubOrd(VI{})).empty());
  EXPECT_TRUE(collect(L::nubInt(VI{})).empty());
  EXPECT_EQ(collect(L::nubOrdOn([](int x) { return x % 3; }, VI{1, 4, 2, 5, 3})), (VI{1, 2, 3}));
  EXPECT_EQ(collect(L::nubIntOn([](int x) { return x % 3; }, VI{1, 4, 2, 5, 3})), (VI{1, 2, 3}));
  EXPECT_EQ(collect(L::nubIntOnExcluding([](int x) { return x; }, IS::fromList({2}), VI{1, 2, 3, 1})), (VI{1, 3}));
  EXPECT_EQ(collect(L::nubOrdOnExcluding([](int x) { return x; }, S::Set<int>(), xs)), collect(L::nubOrd(xs)));
  EXPECT_EQ(collect(L::nubOrdOnExcluding([](int x) { return x; }, S::Set<int>({3}), xs)), (VI{1, 2}));

  constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(collect(L::nubInt(VK{-1, 0, -1, lo, hi, 0})), (VK{-1, 0, lo, hi}));
  EXPECT_EQ(collect(L::nubOrd(VK{-1, 0, -1, lo, hi, 0})), (VK{-1, 0, lo, hi}));

  // Equal keys, different contents: the first one is kept, unchanged.
  using P = std::pair<int, std::string>;
  const std::vector<P> ps = {{1, "a"}, {2, "b"}, {1, "c"}, {2, "d"}, {3, "e"}};
  const std::vector<P> firsts = {{1, "a"}, {2, "b"}, {3, "e"}};
  EXPECT_EQ(collect(L::nubOrdOn([](const P& p) { return p.first; }, ps)), firsts);
  EXPECT_EQ(collect(L::nubIntOn([](const P& p) { return p.first; }, ps)), firsts);
  // Strings through the ordered set.
  const std::vector<std::string> words = {"b", "a", "b", "c", "a"};
  EXPECT_EQ(collect(L::nubOrd(words)), (std::vector<std::string>{"b", "a", "c"}));
}

TEST(ListUtils, UnboundedInputsPullOnlyWhatIsConsumed) {
  // 1, 2, 1, 2, ... counted: taking two outputs reads two input cells.
  int reads = 0;
  auto alternating = std::views::iota(0) | std::views::transform([&reads](int i) {
                       ++reads;
                       return 1 + i % 2;
                     });
  auto firstTwo = collect(L::nubInt(alternating) | std::views::take(2));
  EXPECT_EQ(firstTwo, (VI{1, 2}));
  EXPECT_EQ(reads, 2);
  reads = 0;
  EXPECT_EQ(collect(L::nubOrd(alternating) | std::views::take(2)), (VI{1, 2}));
  EXPECT_EQ(reads, 2);

  // An infinite input with infinitely many distinct keys gives an infinite output.
  auto evens = L::nubIntOn([](long long x) { return x / 2; }, std::views::iota(0LL));
  EXPECT_EQ(collect(evens | std::views::take(5)), (std::vector<long long>{0, 2, 4, 6, 8}));
  auto big = L::nubOrd(std::views::iota(std::int64_t{0}) | std::views::transform([](std::int64_t i) { return i / 3; }));
  EXPECT_EQ(collect(big | std::views::take(4)), (VK{0, 1, 2, 3}));
  static_assert(std::ranges::forward_range<decltype(evens)>);
}

// An input range whose reading fails at a given position.
class Failing : public std::ranges::view_interface<Failing> {
public:
  Failing() = default;
  Failing(std::vector<int> xs, std::size_t failAt) : xs_(std::move(xs)), failAt_(failAt) {}

  class iterator {
  public:
    using value_type = int;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const Failing* p, std::size_t i) : p_(p), i_(i) {}
    int operator*() const {
      if (i_ >= p_->failAt_) throw std::runtime_error("input failed");
      return p_->xs_[i_];
    }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    void operator++(int) { ++i_; }
    friend bool operator==(const iterator& a, std::default_sentinel_t) { return a.i_ >= a.p_->xs_.size(); }

  private:
    const Failing* p_ = nullptr;
    std::size_t i_ = 0;
  };
  iterator begin() const { return iterator(this, 0); }
  std::default_sentinel_t end() const { return std::default_sentinel; }

  std::vector<int> xs_;
  std::size_t failAt_ = 0;
};

TEST(ListUtils, FailingInputSurfacesOnlyWhenReached) {
  Failing in({5, 5, 6, 7, 8, 9}, 3);  // reading the fourth cell throws
  static_assert(std::ranges::input_range<Failing>);
  auto v = L::nubInt(in);
  EXPECT_EQ(collect(v | std::views::take(2)), (VI{5, 6}));
  auto w = L::nubOrd(in);
  EXPECT_EQ(collect(w | std::views::take(2)), (VI{5, 6}));
  EXPECT_THROW(collect(L::nubInt(in) | std::views::take(3)), std::runtime_error);
  EXPECT_THROW(collect(L::nubOrd(in)), std::runtime_error);
  // A key function that throws surfaces when its element is reached.
  auto bad = L::nubIntOn(
      [](int x) {
        if (x == 7) throw std::runtime_error("bad key");
        return x;
      },
      VI{1, 1, 2, 7, 3});
  auto it = bad.begin();
  EXPECT_EQ(*it, 1);
  ++it;
  EXPECT_EQ(*it, 2);
  ++it;
  EXPECT_THROW((void)*it, std::runtime_error);
}

// An ordering that logs its comparisons.
struct LoggingOrd : zelbase::OrdFromCompare<LoggingOrd, int> {
  static inline thread_local std::vector<std::pair<int, int>> log;
  static zelbase::Ordering compare(const int& a, const int& b) {
    log.emplace_back(a, b);
    return a < b ? zelbase::LT : (b < a ? zelbase::GT : zelbase::EQ);
  }
};

TEST(ListUtils, KeyCallsAndComparisonOrder) {
  // The key function is applied to every element the scan passes, once each.
  std::vector<int> keyed;
  auto v = L::nubOrdOn([&](int x) { keyed.push_back(x); return x % 2; }, VI{1, 3, 2, 5, 4});
  EXPECT_EQ(collect(v), (VI{1, 2}));
  EXPECT_EQ(keyed, (VI{1, 3, 2, 5, 4}));

  // The ordering is called with the key first; a kept key is inserted only when the scan
  // reads the next element.
  LoggingOrd::log.clear();
  auto w = L::nubOrd<LoggingOrd>(VI{2, 1, 2});
  auto it = w.begin();
  EXPECT_EQ(*it, 2);
  EXPECT_TRUE(LoggingOrd::log.empty());  // the first membership test meets an empty set
  ++it;
  EXPECT_TRUE(LoggingOrd::log.empty());  // nothing read yet
  EXPECT_EQ(*it, 1);
  // 2 inserted into the empty set (no comparison), then the walk for 1 compares (1, 2).
  EXPECT_EQ(LoggingOrd::log, (std::vector<std::pair<int, int>>{{1, 2}}));
  LoggingOrd::log.clear();
  ++it;
  EXPECT_TRUE(it == std::default_sentinel);
  // Insert 1 (compare (1, 2)), then the walk for the last 2: (2, 2) found at the root.
  EXPECT_EQ(LoggingOrd::log, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

TEST(ListUtils, IteratorsContinueIndependently) {
  auto v = L::nubInt(VI{4, 4, 5, 4, 6, 5, 7});
  auto a = v.begin();
  ++a;  // at 5
  auto b = a;
  EXPECT_EQ(*b, 5);
  ++b;
  ++b;
  EXPECT_EQ(*b, 7);
  EXPECT_EQ(*a, 5);
  ++a;
  EXPECT_EQ(*a, 6);
  EXPECT_TRUE(b != a);
  // Iterating the view twice gives the same output.
  EXPECT_EQ(collect(v), collect(v));
}

TEST(ListUtils, StepFunctionsDriveARightFold) {
  const VI xs = {3, 1, 3, 2, 1, 4};
  // foldr (\x next s -> nubIntOnFB id (:) x next s) (constNubOn []) xs applied to the empty set,
  // written as a loop over the continuations from the right.
  using IntSetT = IS::IntSet;
  using Cont = std::function<VI(const IntSetT&)>;
  Cont k = [](const IntSetT& s) { return L::constNubOn(VI{}, s); };
  for (auto it = xs.rbegin(); it != xs.rend(); ++it) {
    const int x = *it;
    Cont next = k;
    k = [x, next](const IntSetT& s) {
      return L::nubIntOnFB([](int y) { return y; },
                           [](int y, VI rest) {
                             rest.insert(rest.begin(), y);
                             return rest;
                           },
                           x, next, s);
    };
  }
  EXPECT_EQ(k(IntSetT()), (VI{3, 1, 2, 4}));
  EXPECT_EQ(k(IS::fromList({1})), (VI{3, 2, 4}));

  // The ordered step with a consumer that takes the rest deferred and stops: the rest is
  // never computed.
  int nexts = 0;
  using SetT = S::Set<int, By<int>>;
  auto stop = L::nubOrdOnFB([](int y) { return y; }, [](int y, zelbase::Lazy<int>) { return y; }, 9,
                            [&](const SetT&) { ++nexts; return -1; }, SetT());
  EXPECT_EQ(stop, 9);
  EXPECT_EQ(nexts, 0);
  auto seen = L::nubOrdOnFB([](int y) { return y; }, [](int y, int) { return y; }, 9,
                            [&](const SetT&) { ++nexts; return -1; }, SetT({9}));
  EXPECT_EQ(seen, -1);
  EXPECT_EQ(nexts, 1);
}

TEST(ListUtils, RandomAgainstHandLoop) {
  const std::uint64_t seed = 20261212;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  for (int round = 0; round < 300; ++round) {
    VK xs;
    const int n = static_cast<int>(rng() % 200);
    const std::uint64_t range = 1 + rng() % 500;
    for (int i = 0; i < n; ++i) {
      std::int64_t x = static_cast<std::int64_t>(rng() % range) - static_cast<std::int64_t>(range / 2);
      if (rng() % 10 == 0) x = static_cast<std::int64_t>(rng());
      xs.push_back(x);
    }
    VK expect;
    std::unordered_set<std::int64_t> seen;
    for (std::int64_t x : xs)
      if (seen.insert(x).second) expect.push_back(x);
    EXPECT_EQ(collect(L::nubInt(xs)), expect);
    EXPECT_EQ(collect(L::nubOrd(xs)), expect);
    EXPECT_EQ(collect(L::nubOrd<By<std::int64_t>>(xs)), expect);
  }
}

}  // namespace
