// The light stand-ins the headers use for parts of <functional>, <ranges>, <algorithm>
// and <unordered_map>, each against the standard facility it replaces.
#include "zelbase/Internal/Algorithm.hpp"
#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Internal/HashTable.hpp"
#include "zelbase/Internal/Ranges.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <forward_list>
#include <functional>
#include <list>
#include <memory>
#include <map>
#include <random>
#include <ranges>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// v starts at 1. get is const and bump is &-qualified, so invoke must call members on lvalues of
// the right kind.
struct Base {
  int v = 1;
  int get(int x) const { return v + x; }
  int bump() & { return ++v; }
};
// Calls through a Derived object must reach the members Base declares.
struct Derived : Base {};

// True only when zelbase::invoke accepts these argument types. The static_assert below uses it to
// check that a bad call drops out of overload resolution instead of failing to compile.
template <class F, class... A>
concept CallableThroughInvoke = requires(F f, A... a) { zelbase::invoke(f, a...); };

TEST(InternalHelpersTest, InvokeAgreesWithTheStandard) {
  Base b{10};
  Derived d;
  d.v = 20;
  // A pointer to the object: invoke must dereference it before reaching the member.
  const auto p = &b;
  // A unique_ptr is dereferenced like a raw pointer.
  auto sp = std::make_unique<Base>(Base{30});
  const auto call = [](int x) { return x * 2; };
  EXPECT_EQ(zelbase::invoke(call, 4), std::invoke(call, 4));
  EXPECT_EQ(zelbase::invoke(&Base::get, b, 1), std::invoke(&Base::get, b, 1));
  EXPECT_EQ(zelbase::invoke(&Base::get, d, 1), std::invoke(&Base::get, d, 1));
  EXPECT_EQ(zelbase::invoke(&Base::get, p, 2), std::invoke(&Base::get, p, 2));
  EXPECT_EQ(zelbase::invoke(&Base::get, sp, 3), std::invoke(&Base::get, sp, 3));
  // A reference_wrapper is unwrapped to the object it refers to, not dereferenced as a pointer.
  EXPECT_EQ(zelbase::invoke(&Base::get, std::ref(b), 4), std::invoke(&Base::get, std::ref(b), 4));
  EXPECT_EQ(zelbase::invoke(&Base::v, d), 20);
  EXPECT_EQ(zelbase::invoke(&Base::v, std::cref(b)), 10);
  // b.v is 10 here, so the pre-increment returns 11.
  EXPECT_EQ(zelbase::invoke(&Base::bump, b), 11);
  // A data member read through an lvalue is that member, as with std::invoke.
  zelbase::invoke(&Base::v, b) = 42;
  EXPECT_EQ(b.v, 42);
  // The result types must match exactly: int& through an lvalue or a pointer to non-const, and
  // int&& through a prvalue object.
  static_assert(std::is_same_v<decltype(zelbase::invoke(&Base::v, b)), decltype(std::invoke(&Base::v, b))>);
  static_assert(std::is_same_v<decltype(zelbase::invoke(&Base::v, Base{})), decltype(std::invoke(&Base::v, Base{}))>);
  static_assert(std::is_same_v<decltype(zelbase::invoke(&Base::v, p)), decltype(std::invoke(&Base::v, p))>);
  // Not callable with these arguments: no candidate (so a requires-expression sees it).
  static_assert(!CallableThroughInvoke<decltype(call), std::string> && CallableThroughInvoke<decltype(call), short>);
  // invoke carries the callee's noexcept, so the lambda without noexcept below makes the call
  // potentially throwing.
  static_assert(noexcept(zelbase::invoke([](int) noexcept { return 0; }, 1)));
  static_assert(!noexcept(zelbase::invoke(call, 1)));
  EXPECT_EQ(zelbase::detail::Identity()(7), 7);
}

// 0, 1, 2, ... without end: an input range whose sentinel is not its iterator.
struct Naturals {
  // Iter has a void post-increment and no equality with itself, which an input iterator allows but
  // a forward iterator does not.
  struct Iter {
    using value_type = int;
    using difference_type = std::ptrdiff_t;
    int n = 0;
    int operator*() const { return n; }
    Iter& operator++() {
      ++n;
      return *this;
    }
    void operator++(int) { ++n; }
  };
  Iter begin() const { return {}; }
  // unreachable_sentinel_t compares unequal to every incrementable iterator, so the range never
  // ends and is not common.
  std::unreachable_sentinel_t end() const { return {}; }
};

// Each zelbase concept must give the same answer as its std counterpart for R, false included. The
// int case checks that both reject a non-range.
template <class R>
constexpr bool sameConcepts() {
  return zelbase::InputRange<R> == std::ranges::input_range<R> && zelbase::ForwardRange<R> == std::ranges::forward_range<R> &&
         zelbase::RandomAccessRange<R> == std::ranges::random_access_range<R> &&
         zelbase::SizedRange<R> == std::ranges::sized_range<R> && zelbase::CommonRange<R> == std::ranges::common_range<R>;
}

TEST(InternalHelpersTest, RangeConceptsAgreeWithTheStandard) {
  static_assert(sameConcepts<std::vector<int>&>());
  static_assert(sameConcepts<const std::vector<int>&>());
  static_assert(sameConcepts<std::list<int>&>());
  static_assert(sameConcepts<std::forward_list<int>&>());
  static_assert(sameConcepts<std::set<int>&>());
  static_assert(sameConcepts<int(&)[3]>());
  // A string prvalue, not a reference, must be classified the same way as by the standard.
  static_assert(sameConcepts<std::string>());
  static_assert(sameConcepts<Naturals>());
  static_assert(sameConcepts<Naturals&>());
  static_assert(sameConcepts<int>());
  static_assert(std::is_same_v<zelbase::RangeValue<const std::vector<int>&>, std::ranges::range_value_t<const std::vector<int>&>>);
  static_assert(std::is_same_v<zelbase::RangeReference<const std::vector<int>&>, std::ranges::range_reference_t<const std::vector<int>&>>);
  static_assert(std::is_same_v<zelbase::RangeIterator<std::list<int>&>, std::ranges::iterator_t<std::list<int>&>>);
}

TEST(InternalHelpersTest, IteratorRange) {
  std::vector<int> v{1, 2, 3, 4};
  // Spans the last three elements. Vector iterators subtract, so size is end minus begin, which is
  // 3.
  zelbase::IteratorRange r(v.begin() + 1, v.end());
  static_assert(zelbase::SizedRange<decltype(r)> && zelbase::CommonRange<decltype(r)> && zelbase::RandomAccessRange<decltype(r)>);
  EXPECT_EQ(r.size(), 3u);
  EXPECT_EQ(std::vector<int>(r.begin(), r.end()), (std::vector<int>{2, 3, 4}));
  std::list<int> l{5, 6};
  zelbase::IteratorRange lr(l.begin(), l.end());
  // List iterators cannot be subtracted, so this range reports no size but is still forward.
  static_assert(!zelbase::SizedRange<decltype(lr)> && zelbase::ForwardRange<decltype(lr)>);
  Naturals naturals;
  zelbase::IteratorRange unbounded(naturals.begin(), naturals.end());
  // Built from an iterator and a sentinel of different types, the range is input but not common.
  static_assert(!zelbase::CommonRange<decltype(unbounded)> && zelbase::InputRange<decltype(unbounded)>);
  EXPECT_EQ(*unbounded.begin(), 0);
}

TEST(InternalHelpersTest, AlgorithmsAgreeWithTheStandard) {
  // A fixed seed gives the same inputs on every run.
  std::mt19937 gen(7);
  // Lengths 0 through 40 cover the empty case, a single element, and odd and even middles.
  for (int n = 0; n <= 40; ++n) {
    std::vector<int> v(static_cast<std::size_t>(n));
    // Values 0..9 give many duplicates, so find must return the first match.
    for (int& x : v) x = static_cast<int>(gen() % 10);
    std::vector<int> a = v, b = v;
    zelbase::reverseRange(a.begin(), a.end());
    std::reverse(b.begin(), b.end());
    EXPECT_EQ(a, b) << n;
    std::list<int> l(v.begin(), v.end()), lm(v.begin(), v.end());
    zelbase::reverseRange(l.begin(), l.end());
    lm.reverse();
    EXPECT_EQ(l, lm) << n;
    // x = -1 and x = 10 never occur, so find must return end just as std::find does.
    for (int x = -1; x <= 10; ++x) EXPECT_EQ(zelbase::detail::find(v.begin(), v.end(), x), std::find(v.begin(), v.end(), x));
    // One spare slot, pre-filled with -7, shows the copy writes exactly n elements and returns the
    // position just past them.
    std::vector<int> out(v.size() + 1, -7), model(v.size() + 1, -7);
    EXPECT_EQ(zelbase::detail::copy(v.begin(), v.end(), out.begin()) - out.begin(), n);
    std::copy(v.begin(), v.end(), model.begin());
    EXPECT_EQ(out, model);
  }
  // Of equal values, min gives the first and max the first as well (as the standard does).
  const std::pair<int, int> p{1, 0}, q{1, 1};
  // Compares only the first part, so p and q tie. std::min and std::max both return their first
  // argument on a tie, which is p.
  struct Key {
    std::pair<int, int> v;
    bool operator<(const Key& o) const { return v.first < o.v.first; }
  };
  EXPECT_EQ(zelbase::detail::min(Key{p}, Key{q}).v, std::min(Key{p}, Key{q}).v);
  EXPECT_EQ(zelbase::detail::max(Key{p}, Key{q}).v, std::max(Key{p}, Key{q}).v);
  EXPECT_EQ(zelbase::detail::min(3, 2), 2);
  EXPECT_EQ(zelbase::detail::max(3, 2), 3);
}

// Sorting pairs by their first part only: equal keys must keep their input order.
TEST(InternalHelpersTest, StableSortAgreesWithTheStandard) {
  std::mt19937 gen(11);
  const auto less = [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; };
  // Covers every length up to 39 one by one, then 40, 77, 114 and so on in steps of 37, up to 299.
  for (int n = 0; n <= 300; n += (n < 40 ? 1 : 37)) {
    // One key makes every element equal, so stability alone decides the whole order. 1000 keys
    // make most keys distinct.
    for (int keys : {1, 3, 1000}) {
      std::vector<std::pair<int, int>> v;
      // The second part is the input index, so any reordering of equal keys shows up in the
      // comparison.
      for (int i = 0; i < n; ++i) v.emplace_back(static_cast<int>(gen() % static_cast<unsigned>(keys)), i);
      auto model = v;
      zelbase::detail::stableSort(v.begin(), v.end(), less);
      std::stable_sort(model.begin(), model.end(), less);
      EXPECT_EQ(v, model) << n << " " << keys;
    }
  }
  // unique_ptr elements are move-only, so stableSort must move elements and never copy them.
  std::vector<std::unique_ptr<int>> owned;
  for (int x : {3, 1, 2}) owned.push_back(std::make_unique<int>(x));
  zelbase::detail::stableSort(owned.begin(), owned.end(), [](const auto& a, const auto& b) { return *a < *b; });
  // 1*100 + 2*10 + 3 = 123 only for the order 1, 2, 3.
  EXPECT_EQ(*owned[0] * 100 + *owned[1] * 10 + *owned[2], 123);
}

struct IntHash {
  std::size_t operator()(std::uint64_t k) const noexcept { return static_cast<std::size_t>(k); }
};
// Every key in the same bucket of the table's hash: probing alone keeps them apart.
struct ConstantHash {
  std::size_t operator()(std::uint64_t) const noexcept { return 5; }
};

// Runs random lookups and operator[] appends on the table and on an unordered_map in step,
// comparing presence, values and size after every step, then looks up every model key at the end.
template <class Hash>
void checkAgainstModel(std::uint64_t keySpace, int steps, unsigned seed) {
  zelbase::detail::HashTable<std::uint64_t, std::string, Hash> table;
  std::unordered_map<std::uint64_t, std::string> model;
  std::mt19937_64 gen(seed);
  for (int i = 0; i < steps; ++i) {
    const std::uint64_t k = gen() % keySpace;
    if (gen() % 2 == 0) {
      auto it = table.find(k);
      auto mt = model.find(k);
      ASSERT_EQ(it == table.end(), mt == model.end()) << k;
      if (mt != model.end()) {
        EXPECT_EQ(it->first, k);
        EXPECT_EQ(it->second, mt->second);
      }
    } else {
      // operator[] inserts an empty string for a new key. Appending a letter that depends on the
      // step makes each value record its history, so a wrong slot shows up as a mismatch.
      std::string& a = table[k];
      std::string& b = model[k];
      ASSERT_EQ(a, b) << k;
      a += static_cast<char>('a' + i % 26);
      b += static_cast<char>('a' + i % 26);
    }
    ASSERT_EQ(table.size(), model.size());
  }
  for (const auto& [k, v] : model) {
    auto it = table.find(k);
    ASSERT_NE(it, table.end());
    EXPECT_EQ(it->second, v);
  }
}

TEST(InternalHelpersTest, HashTableAgreesWithUnorderedMap) {
  // 50 keys over 2000 steps mostly revisit existing entries, while 100000 keys over 5000 steps
  // mostly add new ones and force growth.
  checkAgainstModel<IntHash>(50, 2000, 1);
  checkAgainstModel<IntHash>(100000, 5000, 2);
  // ConstantHash sends all 64 keys to one bucket.
  checkAgainstModel<ConstantHash>(64, 1000, 3);
  // Keys that differ only in their high bits.
  zelbase::detail::HashTable<std::uint64_t, int, IntHash> high;
  // With the identity hash, the low 40 bits of every key are zero, so only the high bits tell the
  // keys apart.
  for (std::uint64_t i = 0; i < 1000; ++i) high[i << 40] = static_cast<int>(i);
  for (std::uint64_t i = 0; i < 1000; ++i) EXPECT_EQ(high.find(i << 40)->second, static_cast<int>(i));
  // Key 1 was never inserted.
  EXPECT_EQ(high.find(1), high.end());
  // Keys are compared as addresses, not as text: text gets two increments, and text + 1 is a
  // separate key.
  zelbase::detail::HashTable<const char*, int, zelbase::detail::PointerHash> byAddress;
  const char text[] = "abc";
  ++byAddress[text];
  ++byAddress[text];
  ++byAddress[text + 1];
  EXPECT_EQ(byAddress.find(text)->second, 2);
  EXPECT_EQ(byAddress.find(text + 1)->second, 1);
  EXPECT_EQ(byAddress.find(text + 2), byAddress.end());
}

}  // namespace
