// Folds, mapping, traversal, text forms, equality and ordering, reversal, the laziness of
// elements and middles, and the length overflow check.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ranges>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Either.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/Semigroup.hpp"
#include "zelbase/Show.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;
using E = S::Elem<int>;

Sq range(int from, int to) {
  Sq s;
  for (int i = from; i <= to; ++i) s = S::snoc(s, i);
  return s;
}
Sq rangeByCons(int from, int to) {
  Sq s;
  for (int i = to; i >= from; --i) s = S::cons(i, s);
  return s;
}
Sq rangeByAppend(int from, int to) {
  Sq s;
  for (int i = from; i <= to; ++i) s = S::append(s, Sq{i});
  return s;
}
// A slot whose evaluation fails.
E boom(const char* what = "boom") {
  return E::defer([what]() -> int { throw std::runtime_error(what); });
}
std::string errorOf(auto&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

// A Deep whose middle fails when forced.
Sq deepWithFailingMiddle() {
  S::LazyNodeTree<int> m = S::LazyNodeTree<int>::defer([]() -> S::NodeTree<int> { throw std::runtime_error("middle"); });
  return Sq(S::deep<int, E>(7, S::Digit<E>{E(1), E(2)}, m, S::Digit<E>{E(6), E(7)}));
}

TEST(SequenceCore, LengthNeverForcesElements) {
  Sq s = S::snoc(S::cons(boom(), S::singleton<int>(boom())), boom());
  EXPECT_EQ(s.size(), 3);
  EXPECT_FALSE(s.empty());
  EXPECT_EQ(S::length(S::singleton<int>(boom())), 1);
  // Views hand elements out unforced.
  S::ViewL<int> v = S::viewl(s);
  EXPECT_EQ(v.rest().size(), 2);
  EXPECT_EQ(errorOf([&] { (void)v.head(); }), "boom");
}

TEST(SequenceCore, StructuralOperationsNeverForceElements) {
  std::atomic<int> forced{0};
  auto counted = [&forced](int v) {
    return E::defer([&forced, v]() {
      ++forced;
      return v;
    });
  };
  Sq s;
  for (int i = 0; i < 60; ++i) s = (i % 3 == 0) ? S::cons(counted(-i), s) : S::snoc(s, counted(i));
  Sq t = S::append(S::reverse(s), s);
  t = S::viewl(S::viewr(t).rest()).rest();
  auto m = S::fmap([](int x) { return x + 1; }, t);
  auto r = S::replace(0, t);
  EXPECT_EQ(t.size(), 118);
  EXPECT_EQ(m.size(), 118);
  EXPECT_EQ(r.size(), 118);
  EXPECT_TRUE(S::valid(t));
  EXPECT_EQ(forced.load(), 0);
  (void)S::toList(s);
  EXPECT_EQ(forced.load(), 60);  // each cell computed once
  (void)S::toList(t);
  (void)S::sum(m);
  EXPECT_EQ(forced.load(), 60);  // and shared by every version holding it
}

TEST(SequenceCore, AFailingMiddleIsReachedOnlyWhenNeeded) {
  Sq s = deepWithFailingMiddle();
  EXPECT_EQ(s.size(), 7);
  EXPECT_EQ(S::viewl(s).head(), 1);
  EXPECT_EQ(S::viewr(s).last(), 7);
  EXPECT_EQ(S::viewl(s).rest().size(), 6);  // the prefix keeps an item
  Sq grown = S::snoc(S::snoc(s, 8), 9);  // the suffix has room: the middle is left alone
  EXPECT_EQ(grown.size(), 9);
  EXPECT_EQ(errorOf([&] { (void)S::snoc(grown, 10); }), "middle");  // a full suffix forces it
  S::ViewL<int> once = S::viewl(S::viewl(s).rest());
  EXPECT_EQ(once.head(), 2);
  EXPECT_EQ(errorOf([&] { (void)once.rest(); }), "middle");  // the refill needs the middle
  // A right fold that stops at the first element never reaches the middle.
  EXPECT_EQ(S::foldr([](int x, zelbase::Lazy<int>) { return x; }, 0, s), 1);
  EXPECT_FALSE(S::null(s));
}

TEST(SequenceCore, FoldsInEveryShape) {
  for (const Sq& s : {range(1, 20), rangeByCons(1, 20), rangeByAppend(1, 20)}) {
    EXPECT_EQ(S::foldl([](int a, int x) { return a - x; }, 0, s), -210);
    EXPECT_EQ(S::foldl_([](int a, int x) { return a - x; }, 0, s), -210);
    EXPECT_EQ(S::foldr([](int x, int a) { return x - a; }, 0, s), -10);
    EXPECT_EQ(S::foldr_([](int x, int a) { return x - a; }, 0, s), -10);
    EXPECT_EQ(S::foldr1([](int x, int a) { return x - a; }, s), -10);
    EXPECT_EQ(S::foldl1([](int a, int x) { return a - x; }, s), -208);
    EXPECT_EQ(S::sum(s), 210);
    EXPECT_EQ(S::product(range(1, 5)), 120);
    EXPECT_TRUE(S::elem(20, s));
    EXPECT_FALSE(S::elem(21, s));
    EXPECT_EQ(S::foldMap([](int x) { return std::vector<int>{x}; }, s), S::toList(s));
    EXPECT_TRUE(S::valid(s));
  }
  EXPECT_EQ(S::sum(Sq()), 0);
  EXPECT_EQ(S::product(Sq()), 1);
}

TEST(SequenceCore, FoldErrorsAndSeedlessFolds) {
  struct Row {
    std::string (*run)();
    const char* message;
  };
  const Row rows[] = {
      {[] { return errorOf([] { (void)S::foldr1([](int a, int) { return a; }, Sq()); }); }, "foldr1: empty sequence"},
      {[] { return errorOf([] { (void)S::foldl1([](int a, int) { return a; }, Sq()); }); }, "foldl1: empty sequence"},
      {[] { return errorOf([] { (void)S::maximum(Sq()); }); }, "maximum: empty structure"},
      {[] { return errorOf([] { (void)S::minimum(Sq()); }); }, "minimum: empty structure"},
      {[] { return errorOf([] { (void)S::foldl1([](int a, int) { return a; }, S::ViewL<int>()); }); }, "foldl1: empty view"},
      {[] { return errorOf([] { (void)S::foldr1([](int a, int) { return a; }, S::ViewR<int>()); }); }, "foldr1: empty view"},
      {[] { return errorOf([] { (void)S::foldr1([](int a, int) { return a; }, S::ViewL<int>()); }); }, "foldr1: empty structure"},
      {[] { return errorOf([] { (void)S::foldl1([](int a, int) { return a; }, S::ViewR<int>()); }); }, "foldl1: empty structure"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.run(), r.message);
  // One element: returned without calling f.
  auto never = [](int, int) -> int { throw std::logic_error("called"); };
  EXPECT_EQ(S::foldr1(never, Sq{4}), 4);
  EXPECT_EQ(S::foldl1(never, Sq{4}), 4);
}

TEST(SequenceCore, MaximumAndMinimumKeepTheFirstOfEquals) {
  struct P {
    int key, tag;
  };
  struct ByKey {
    static zelbase::Ordering compare(const P& a, const P& b) { return zelbase::toOrdering(a.key <=> b.key); }
    static bool le(const P& a, const P& b) { return a.key <= b.key; }
    static bool ge(const P& a, const P& b) { return a.key >= b.key; }
  };
  S::Seq<P> s{{1, 0}, {5, 1}, {0, 2}, {5, 3}, {0, 4}};
  EXPECT_EQ((S::maximum<P, ByKey>(s).tag), 1);
  EXPECT_EQ((S::minimum<P, ByKey>(s).tag), 2);
}

TEST(SequenceCore, MonoidFoldNesting) {
  // prefix Two a b, empty middle, suffix Three c d e.
  S::Seq<std::string> s(S::deep<std::string, S::Elem<std::string>>(
      5, S::Digit<S::Elem<std::string>>{std::string("a"), std::string("b")}, S::LazyNodeTree<std::string>(),
      S::Digit<S::Elem<std::string>>{std::string("c"), std::string("d"), std::string("e")}));
  struct Shape {
    std::string s;
  };
  auto shape = S::foldMap([](const std::string& x) { return std::string("f(") + x + ")"; }, s);
  EXPECT_EQ(shape, "f(a)f(b)f(c)f(d)f(e)");
  EXPECT_EQ(S::fold(s), "abcde");
  EXPECT_EQ(S::foldMap_([](const std::string& x) { return x + x; }, s), "aabbccddee");
}

TEST(SequenceCore, LazyRightFoldStopsEarly) {
  Sq s = S::snoc(range(1, 50), boom());
  auto firstOver = [](int x, zelbase::Lazy<std::optional<int>> rest) -> zelbase::Lazy<std::optional<int>> {
    if (x > 10) return std::optional<int>(x);
    return rest;
  };
  EXPECT_EQ(S::foldr(firstOver, std::optional<int>(), s), std::optional<int>(11));
  // toList through the lazy fold reads everything.
  EXPECT_EQ(errorOf([&] { (void)S::toList(s); }), "boom");
}

TEST(SequenceCore, TextForms) {
  struct Row {
    std::string got, want;
  };
  Sq e;
  const Row rows[] = {
      {zelbase::show(e), "fromList []"},
      {zelbase::show(range(1, 3)), "fromList [1,2,3]"},
      {[] {
         std::string o;
         zelbase::showsPrec(11, range(1, 2), o);
         return o;
       }(),
       "(fromList [1,2])"},
      {[] {
         std::string o;
         zelbase::showsPrec(10, range(1, 2), o);
         return o;
       }(),
       "fromList [1,2]"},
      {zelbase::show(S::Seq<char>{'h', 'i'}), "fromList \"hi\""},
      {zelbase::show(S::Seq<int>{-1}), "fromList [-1]"},
      {zelbase::show(S::viewl(range(1, 3))), "1 :< fromList [2,3]"},
      {zelbase::show(S::viewr(range(1, 3))), "fromList [1,2] :> 3"},
      {zelbase::show(S::viewl(e)), "EmptyL"},
      {zelbase::show(S::viewr(e)), "EmptyR"},
      {[] {
         std::string o;
         zelbase::showsPrec(6, S::viewl(Sq{1}), o);
         return o;
       }(),
       "(1 :< fromList [])"},
      {[] {
         std::string o;
         zelbase::showsPrec(11, S::ViewL<int>(), o);
         return o;
       }(),
       "EmptyL"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want);
  std::string lifted;
  S::liftShowsPrec([](const std::vector<int>& xs, std::string& o) { o += "<" + std::to_string(xs.size()) + ">"; }, 11,
                   range(1, 3), lifted);
  EXPECT_EQ(lifted, "(fromList <3>)");
  std::ostringstream os;
  os << range(1, 2);
  EXPECT_EQ(os.str(), "fromList [1,2]");
}

TEST(SequenceCore, EqualityAndOrdering) {
  // Different lengths are unequal without reading an element.
  Sq a = S::snoc(S::singleton<int>(boom()), boom());
  Sq b = S::singleton<int>(boom());
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(range(1, 30) == rangeByCons(1, 30));
  EXPECT_TRUE(range(1, 30) == rangeByAppend(1, 30));
  EXPECT_FALSE(range(1, 30) == range(2, 31));
  struct Row {
    Sq x, y;
    zelbase::Ordering want;
  };
  const Row rows[] = {
      {Sq(), Sq(), zelbase::EQ},
      {Sq(), Sq{1}, zelbase::LT},
      {range(1, 3), range(1, 4), zelbase::LT},
      {Sq{2}, Sq{1, 5}, zelbase::GT},
      {range(1, 40), rangeByCons(1, 40), zelbase::EQ},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(S::compare(r.x, r.y), r.want);
    EXPECT_EQ(r.x < r.y, r.want == zelbase::LT);
    EXPECT_EQ(r.x >= r.y, r.want != zelbase::LT);
    EXPECT_EQ(r.x > r.y, r.want == zelbase::GT);
    EXPECT_EQ(r.x <= r.y, r.want != zelbase::GT);
  }
  // Views: fields in constructor order.
  EXPECT_TRUE(S::viewl(range(1, 3)) == S::viewl(rangeByCons(1, 3)));
  EXPECT_EQ(S::compare(S::viewl(Sq{1}), S::ViewL<int>()), zelbase::GT);
  EXPECT_EQ(S::compare(S::viewr(Sq{1, 9}), S::viewr(Sq{1, 2, 0})), zelbase::LT);  // a proper prefix of the rest
}

TEST(SequenceCore, MappingKeepsShapeAndDefersCalls) {
  int calls = 0;
  Sq s = range(1, 40);
  auto m = S::fmap(
      [&calls](int x) {
        ++calls;
        return x * 2;
      },
      s);
  EXPECT_EQ(m.size(), 40);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(m.tree().middle().isEvaluated());
  EXPECT_EQ(S::viewl(m).head(), 2);
  EXPECT_EQ(calls, 1);
  std::string want = S::showTree(s);
  std::string got = S::showTree(S::fmap([](int x) { return x; }, s));
  EXPECT_EQ(got, want);
  EXPECT_EQ(S::toList(m), S::toList(S::fmap([](int x) { return 2 * x; }, rangeByCons(1, 40))));
  // A function that fails everywhere still gives the length.
  auto bad = S::fmap([](int) -> int { throw std::runtime_error("f"); }, s);
  EXPECT_EQ(bad.size(), 40);
  // <$: the value at every place, the shape kept.
  auto r = S::replace(std::string("x"), s);
  EXPECT_EQ(r.size(), 40);
  EXPECT_EQ(S::toList(r), std::vector<std::string>(40, "x"));
  // The views map too.
  EXPECT_EQ(S::toList(S::fmap([](int x) { return x + 1; }, S::viewr(range(1, 3)))), (std::vector<int>{2, 3, 4}));
}

TEST(SequenceCore, Reversal) {
  for (const Sq& s : {range(1, 100), rangeByCons(1, 100), rangeByAppend(1, 100)}) {
    Sq r = S::reverse(s);
    EXPECT_EQ(r.size(), 100);
    EXPECT_FALSE(r.tree().middle().isEvaluated());
    std::vector<int> want;
    for (int i = 100; i >= 1; --i) want.push_back(i);
    EXPECT_EQ(S::toList(r), want);
    EXPECT_EQ(S::toList(S::reverse(r)), S::toList(s));
    EXPECT_TRUE(S::valid(r));
  }
  EXPECT_EQ(S::showTree(S::reverse(range(1, 5))), "Deep 5 (Four 5 4 3 2) (EmptyT) (One 1)");
  EXPECT_TRUE(S::reverse(Sq()).empty());
  Sq lazy = S::reverse(S::snoc(S::singleton<int>(boom()), boom()));
  EXPECT_EQ(lazy.size(), 2);
}

TEST(SequenceCore, TraversalOrderAndShape) {
  Sq s = rangeByAppend(1, 100);
  auto rec = S::traverse([](int x) { return zelbase::record(std::to_string(x), x * 3); }, s);
  std::vector<std::string> want;
  for (int i = 1; i <= 100; ++i) want.push_back(std::to_string(i));
  EXPECT_EQ(rec.log, want);
  EXPECT_EQ(S::showTree(rec.value), S::showTree(S::fmap([](int x) { return x * 3; }, s)));
  // A failing effect stops the whole result.
  auto none = S::traverse([](int x) { return x == 50 ? std::optional<int>() : std::optional<int>(x); }, s);
  EXPECT_FALSE(none.has_value());
  auto some = S::traverse([](int x) { return std::optional<int>(x); }, Sq());
  ASSERT_TRUE(some.has_value());
  EXPECT_TRUE(some->empty());
  // Views: the element's effect first for ViewL, last for ViewR.
  auto l = S::traverse([](int x) { return zelbase::record(std::to_string(x), x); }, S::viewl(range(1, 3)));
  EXPECT_EQ(l.log, (std::vector<std::string>{"1", "2", "3"}));
  auto r = S::traverse([](int x) { return zelbase::record(std::to_string(x), x); }, S::viewr(range(1, 3)));
  EXPECT_EQ(r.log, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(SequenceCore, DeepEvaluationOrder) {
  zelbase::rnf(Sq());
  zelbase::rnf(range(1, 1000));
  // prefix first; with only a middle and a suffix element failing, the suffix's error.
  Sq s = S::snoc(S::cons(boom("first"), range(2, 20)), boom("last"));
  EXPECT_EQ(errorOf([&] { zelbase::rnf(s); }), "first");
  Sq t = S::snoc(range(1, 20), boom("last"));
  Sq u = S::append(S::append(range(1, 10), S::singleton<int>(boom("middle"))), t);
  EXPECT_EQ(errorOf([&] { zelbase::rnf(u); }), "last");
}

TEST(SequenceCore, Combination) {
  Sq s = zelbase::append(range(1, 3), range(4, 6));
  EXPECT_EQ(S::toList(s), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(zelbase::mempty<Sq>().empty());
  EXPECT_EQ(zelbase::stimes(3, Sq{1, 2}).size(), 6);
}

TEST(SequenceCore, IterationBothWays) {
  Sq s = rangeByAppend(1, 500);
  static_assert(std::ranges::bidirectional_range<Sq>);
  static_assert(std::ranges::sized_range<Sq>);
  std::vector<int> fwd(s.begin(), s.end()), bwd(s.rbegin(), s.rend());
  ASSERT_EQ(fwd.size(), 500u);
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(fwd[static_cast<std::size_t>(i)], i + 1);
    EXPECT_EQ(bwd[static_cast<std::size_t>(i)], 500 - i);
  }
  // Back and forth in the middle.
  auto it = s.begin();
  for (int i = 0; i < 250; ++i) ++it;
  EXPECT_EQ(*it, 251);
  --it;
  --it;
  EXPECT_EQ(*it, 249);
  ++it;
  EXPECT_EQ(*it, 250);
  auto e = s.end();
  --e;
  EXPECT_EQ(*e, 500);
  // Element slots without forcing.
  Sq lazy = S::snoc(range(1, 3), boom());
  int n = 0;
  for (const E& c : lazy.cells()) n += c.isEvaluated() ? 1 : 0;
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::ranges::size(s), 500u);
}

TEST(SequenceCore, LengthOverflowIsAnError) {
  Sq s{1};
  std::string msg;
  int doublings = 0;
  try {
    for (; doublings < 70; ++doublings) s = S::append(s, s);
  } catch (const zelbase::Error& e) {
    msg = e.what();
  }
  EXPECT_EQ(msg, "Data.Sequence: length overflow");
  EXPECT_EQ(doublings, 62);  // 2^62 elements fit; the 63rd doubling would wrap
  EXPECT_EQ(s.size(), std::int64_t{1} << 62);
  EXPECT_EQ(errorOf([&] { (void)S::append(s, s); }), "Data.Sequence: length overflow");
}

TEST(SequenceCore, ReadingBack) {
  for (const Sq& s : {Sq(), range(1, 1), range(1, 50)}) EXPECT_TRUE(zelbase::read<Sq>(zelbase::show(s)) == s);
  EXPECT_EQ(S::toList(zelbase::read<Sq>(" ( fromList [3, -1] ) ")), (std::vector<int>{3, -1}));
  EXPECT_THROW((void)zelbase::read<Sq>("fromList [1,"), zelbase::ReadError);
  EXPECT_THROW((void)zelbase::read<Sq>("[1]"), zelbase::ReadError);
}

TEST(SequenceCore, FoldsOfTheViews) {
  S::ViewL<int> l = S::viewl(range(1, 4));
  S::ViewR<int> r = S::viewr(range(1, 4));
  EXPECT_EQ(S::foldr([](int x, int a) { return x - a; }, 0, l), -2);
  EXPECT_EQ(S::foldr([](int x, int a) { return x - a; }, 0, r), -2);
  EXPECT_EQ(S::foldl([](int a, int x) { return a - x; }, 0, l), -10);
  EXPECT_EQ(S::foldl([](int a, int x) { return a - x; }, 0, r), -10);
  EXPECT_EQ(S::foldl1([](int a, int x) { return a - x; }, l), -8);
  EXPECT_EQ(S::foldr1([](int x, int a) { return x - a; }, r), -2);
  EXPECT_EQ(S::foldr1([](int x, int a) { return x - a; }, l), -2);
  EXPECT_EQ(S::foldl1([](int a, int x) { return a - x; }, r), -8);
  EXPECT_EQ(S::foldMap([](int x) { return std::to_string(x); }, l), "1234");
  EXPECT_EQ(S::foldMap([](int x) { return std::to_string(x); }, r), "1234");
  EXPECT_EQ(S::length(l), 4);
  EXPECT_EQ(S::sum(r), 10);
  EXPECT_EQ(S::sum(S::ViewL<int>()), 0);
  EXPECT_EQ(S::product(S::ViewR<int>()), 1);
  EXPECT_TRUE(S::elem(4, l));
  EXPECT_FALSE(S::elem(5, r));
  EXPECT_EQ(S::maximum(l), 4);
  EXPECT_EQ(S::minimum(r), 1);
  EXPECT_EQ(errorOf([] { (void)S::maximum(S::ViewL<int>()); }), "maximum: empty structure");
  // A left view whose element matches never looks at its rest.
  S::ViewL<int> lazy(E(7), zelbase::Lazy<Sq>::defer([]() -> Sq { throw std::runtime_error("rest"); }));
  EXPECT_TRUE(S::elem(7, lazy));
  EXPECT_FALSE(S::null(lazy));
  EXPECT_EQ(S::toList(S::replace(std::string("a"), l)), std::vector<std::string>(4, "a"));
  EXPECT_EQ(S::toList(S::replace(0, S::viewr(Sq{5}))), std::vector<int>{0});
}

TEST(SequenceCore, UnzippingDigits) {
  S::Digit<E> d{E(1), E(2), E(3), E(4)};
  std::vector<int> seen;
  auto [as, bs] = S::unzipWith_(
      [&seen](int x) {
        seen.push_back(x);
        return std::pair<int, std::string>(x * 10, std::to_string(x));
      },
      d);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
  ASSERT_EQ(as.size(), 4);
  ASSERT_EQ(bs.size(), 4);
  EXPECT_EQ(as[2].force(), 30);
  EXPECT_EQ(bs[3].force(), "4");
  // A failure on the third item surfaces after the first two, before either digit exists.
  S::Digit<E> bad{E(1), E(2), boom("third"), E(4)};
  seen.clear();
  EXPECT_EQ(errorOf([&] {
              (void)S::unzipWith_(
                  [&seen](int x) {
                    seen.push_back(x);
                    return std::pair<int, int>(x, x);
                  },
                  bad);
            }),
            "third");
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  auto one = S::unzipWith_([](int x) { return std::pair<int, int>(x, -x); }, E(5));
  EXPECT_EQ(one.second, -5);
}

TEST(SequenceCore, PublicFace) {
  namespace Q = vorel::Data::Sequence;
  Q::Seq<int> s = Q::snoc(Q::cons(0, Q::Seq<int>{1, 2}), 3);
  EXPECT_EQ(zelbase::show(s), "fromList [0,1,2,3]");
  EXPECT_EQ(Q::length(Q::append(s, s)), 8);
  EXPECT_EQ(Q::viewr(s).last(), 3);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// A context that counts the calls of each combining operation.

namespace {

struct CombinationCounts {
  int fmap = 0, liftA2 = 0, ap = 0, pure = 0;
  bool operator==(const CombinationCounts&) const = default;
};
CombinationCounts counts;

template <class A>
struct Counted {
  A value;
};
struct CountedTag {
  template <class A>
  using apply = Counted<A>;
};

}  // namespace

template <class A>
struct zelbase::ContextOf<Counted<A>> {
  using type = CountedTag;
  using value = A;
};
template <>
struct zelbase::Functor<CountedTag> : zelbase::FunctorDefaults<zelbase::Functor<CountedTag>> {
  template <class F, class FA>
  static auto fmap(F&& f, FA&& fa) {
    ++counts.fmap;
    using B = std::remove_cvref_t<decltype(f(fa.value))>;
    return Counted<B>{f(fa.value)};
  }
};
template <>
struct zelbase::Applicative<CountedTag> : zelbase::ApplicativeDefaults<zelbase::Applicative<CountedTag>> {
  template <class A>
  static Counted<std::remove_cvref_t<A>> pure(A&& a) {
    ++counts.pure;
    return {std::forward<A>(a)};
  }
  template <class F, class FA, class FB>
  static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    ++counts.liftA2;
    using C = std::remove_cvref_t<decltype(f(fa.value, fb.value))>;
    return Counted<C>{f(fa.value, fb.value)};
  }
  template <class FF, class FA>
  static auto ap(FF&& ff, FA&& fa) {
    ++counts.ap;
    using C = std::remove_cvref_t<decltype(ff.value(fa.value))>;
    return Counted<C>{ff.value(fa.value)};
  }
};

namespace {

// The combinations of a traversal follow the tree: per Deep one liftA2 and one <*>, per
// One an fmap, per Two or Node2 a liftA2, per Three or Node3 a liftA2 and a <*>, per Four a
// liftA2 and two <*>, per EmptyT a pure, per Single an fmap; nothing else. The traversal
// with positions adds one fmap per element (the element's wrapping) and one at the top.
TEST(SequenceCore, TraversalCombinesAlongTheTree) {
  struct Row {
    Sq s;
    CombinationCounts want, wantIndexed;
  };
  // 1..9 by |>: Deep 9 (One 1) (Deep 6 (One n) EmptyT (One n)) (Two 8 9), n Node3s.
  const Row rows[] = {
      {Sq(), {0, 0, 0, 1}, {1, 0, 0, 1}},
      {Sq{5}, {1, 0, 0, 0}, {3, 0, 0, 0}},
      {range(1, 2), {2, 1, 1, 1}, {5, 1, 1, 1}},
      {range(1, 9), {3, 5, 4, 1}, {13, 5, 4, 1}},
  };
  auto count = [](auto&& run) {
    counts = {};
    run();
    return counts;
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(S::showTree(r.s));
    auto byTraverse = count([&] {
      auto t = S::traverse([](int x) { return Counted<int>{x * 2}; }, r.s);
      EXPECT_EQ(S::toList(t.value), S::toList(S::fmap([](int x) { return x * 2; }, r.s)));
      EXPECT_EQ(S::showTree(t.value), S::showTree(S::fmap([](int x) { return x * 2; }, r.s)));
    });
    EXPECT_EQ(byTraverse, r.want);
    auto byIndex = count([&] { (void)S::traverseWithIndex([](std::int64_t, int x) { return Counted<int>{x}; }, r.s); });
    EXPECT_EQ(byIndex, r.wantIndexed);
    auto bySequence = count([&] {
      (void)S::sequenceA(S::fmap([](int x) { return Counted<int>{x}; }, r.s));
    });
    EXPECT_EQ(bySequence, r.want);
  }
  // Every shape: the counts are those of the tree's own constructors.
  for (const Sq& s : {range(1, 100), rangeByCons(1, 100), rangeByAppend(1, 100)}) {
    counts = {};
    auto t = S::traverse([](int x) { return Counted<int>{x}; }, s);
    EXPECT_EQ(S::showTree(t.value), S::showTree(s));
    const CombinationCounts got = counts;
    // Recount from the tree: walk the levels.
    CombinationCounts want;
    auto digit = [&want](int n) {
      if (n == 1) ++want.fmap;
      else {
        ++want.liftA2;
        want.ap += n - 2;
      }
    };
    std::function<void(const S::Node<int>&)> node = [&](const S::Node<int>& n) {
      ++want.liftA2;
      want.ap += n.arity - 2;
      if (!n.leaf)
        for (int i = 0; i < n.arity; ++i) node(*n.u.n[i].force());
    };
    if (s.tree().isDeep()) {
      ++want.liftA2;
      ++want.ap;
      digit(s.tree().prefix().size());
      digit(s.tree().suffix().size());
      S::NodeTree<int> m = s.tree().middle().force();
      for (;;) {
        if (m.isEmpty()) {
          ++want.pure;
          break;
        }
        if (m.isSingle()) {
          ++want.fmap;
          node(*m.item().force());
          break;
        }
        ++want.liftA2;
        ++want.ap;
        digit(m.prefix().size());
        digit(m.suffix().size());
        for (int i = 0; i < m.prefix().size(); ++i) node(*m.prefix()[i].force());
        for (int i = 0; i < m.suffix().size(); ++i) node(*m.suffix()[i].force());
        S::NodeTree<int> next = m.middle().force();
        m = next;
      }
    }
    EXPECT_EQ(got, want);
  }
}

// After an action that stops the combination, the callback is not called again and the
// first stopping action decides, for traverse and traverseWithIndex alike.
TEST(SequenceCore, TraversalStopsAtTheFirstStoppingAction) {
  using Ei = zelbase::Either<std::string, int>;
  for (const Sq& s : {range(0, 99), rangeByCons(0, 99), rangeByAppend(0, 99)}) {
    int calls = 0;
    auto f = [&calls](int x) {
      ++calls;
      return x == 40 || x == 60 ? Ei::left("at " + std::to_string(x)) : Ei::right(x);
    };
    auto r = S::traverse(f, s);
    ASSERT_TRUE(r.isLeft());
    EXPECT_EQ(r.fromLeft(), "at 40");
    EXPECT_EQ(calls, 41);
    calls = 0;
    auto ri = S::traverseWithIndex([&f](std::int64_t, int x) { return f(x); }, s);
    ASSERT_TRUE(ri.isLeft());
    EXPECT_EQ(ri.fromLeft(), "at 40");
    EXPECT_EQ(calls, 41);
  }
}

// A lazy right fold computes only the parts its step uses: the rest after an element is
// found only when the step demands it.
TEST(SequenceCore, LazyRightFoldsForceOnlyWhatTheStepUses) {
  // Prefix 1 2, then a middle that fails (or a middle whose only node fails), suffix 6 7.
  auto failingNode = [] {
    S::NodeItem<int> n = S::NodeItem<int>::defer([]() -> S::NodeRef<int> { throw std::runtime_error("node"); });
    return Sq(S::deep<int, E>(7, S::Digit<E>{E(1), E(2)}, S::LazyNodeTree<int>(S::single<int, S::NodeItem<int>>(n)),
                              S::Digit<E>{E(6), E(7)}));
  };
  for (const Sq& s : {deepWithFailingMiddle(), failingNode()}) {
    // The second element, reached through the rest of the first.
    EXPECT_EQ(S::foldr([](int x, zelbase::Lazy<int> r) { return x == 1 ? r.force() : x; }, 0, s), 2);
    EXPECT_EQ(S::foldrWithIndex([](std::int64_t i, int x, zelbase::Lazy<int> r) { return i == 0 ? r.force() : 100 * x + static_cast<int>(i); },
                                0, s),
              201);
    // Cells built from the positions, the rest left in place: taking two reaches no further.
    std::vector<std::pair<std::int64_t, int>> seen;
    auto cons = [&seen](std::int64_t i, int x, zelbase::Lazy<int> rest) {
      seen.emplace_back(i, x);
      return seen.size() < 2 ? rest.force() : 0;
    };
    EXPECT_EQ(S::foldrWithIndex(cons, -1, s), 0);
    EXPECT_EQ(seen, (std::vector<std::pair<std::int64_t, int>>{{0, 1}, {1, 2}}));
    // Demanding the third element reaches the failing part.
    EXPECT_NE(errorOf([&] { (void)S::foldr([](int x, zelbase::Lazy<int> r) { return x < 3 ? r.force() : x; }, 0, s); }),
              "no error");
  }
}

// The strict folds evaluate every accumulator their step produces, as it is produced; the
// start value is handed to the step as it is.
TEST(SequenceCore, StrictFoldsEvaluateDeferredAccumulators) {
  using L = zelbase::Lazy<int>;
  int computed = 0;
  auto add = [&computed](const L& acc, int x) {
    return L::defer([&computed, acc, x]() {
      ++computed;
      return acc.force() + x;
    });
  };
  auto addR = [&add](int x, const L& acc) { return add(acc, x); };
  for (const Sq& s : {range(1, 20), rangeByCons(1, 20), rangeByAppend(1, 20)}) {
    computed = 0;
    L l = S::foldl_(add, L(0), s);
    EXPECT_TRUE(l.isEvaluated());
    EXPECT_EQ(computed, 20);  // each one when it was made, not one nested chain at the end
    EXPECT_EQ(l.force(), 210);
    computed = 0;
    L r = S::foldr_(addR, L(0), s);
    EXPECT_TRUE(r.isEvaluated());
    EXPECT_EQ(computed, 20);
    EXPECT_EQ(r.force(), 210);
  }
  // An accumulator that fails fails the fold, even when the later steps ignore it.
  auto failAt3 = [](const L&, int x) { return x == 3 ? L::defer([]() -> int { throw std::runtime_error("acc"); }) : L(x); };
  EXPECT_EQ(errorOf([&] { (void)S::foldl_(failAt3, L(0), range(1, 10)); }), "acc");
  EXPECT_EQ(errorOf([&] { (void)S::foldr_([&](int x, const L& a) { return failAt3(a, x); }, L(0), range(1, 10)); }), "acc");
  // The start value is not evaluated by the fold: a step that ignores it never fails, and
  // the empty sequence gives it back untouched.
  L bad = L::defer([]() -> int { throw std::runtime_error("start"); });
  EXPECT_EQ(S::foldl_([](const L&, int x) { return L(x); }, bad, range(1, 5)).force(), 5);
  EXPECT_EQ(S::foldr_([](int x, const L&) { return L(x); }, bad, range(1, 5)).force(), 1);
  EXPECT_FALSE(S::foldl_(add, bad, Sq()).isEvaluated());
  EXPECT_FALSE(S::foldr_(addR, bad, Sq()).isEvaluated());
}

// The length of a view is the length of its rest plus one, checked like every length.
TEST(SequenceCore, ViewLengthsOverflow) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  Sq big = S::replicate(kMax, 0);
  ASSERT_EQ(big.size(), kMax);
  S::ViewL<int> l(E(1), zelbase::Lazy<Sq>(big));
  S::ViewR<int> r(zelbase::Lazy<Sq>(big), E(1));
  EXPECT_EQ(errorOf([&] { (void)l.size(); }), "Data.Sequence: length overflow");
  EXPECT_EQ(errorOf([&] { (void)r.size(); }), "Data.Sequence: length overflow");
  EXPECT_EQ(errorOf([&] { (void)S::length(l); }), "Data.Sequence: length overflow");
  EXPECT_EQ(errorOf([&] { (void)S::length(r); }), "Data.Sequence: length overflow");
  EXPECT_EQ(errorOf([&] { (void)S::snoc(big, 1); }), "Data.Sequence: length overflow");
  EXPECT_EQ(errorOf([&] { (void)S::cons(1, big); }), "Data.Sequence: length overflow");
  Sq almost = S::replicate(kMax - 1, 0);
  EXPECT_EQ(S::ViewL<int>(E(1), zelbase::Lazy<Sq>(almost)).size(), kMax);
  EXPECT_EQ(S::length(S::ViewR<int>(zelbase::Lazy<Sq>(almost), E(1))), kMax);
  EXPECT_EQ(S::viewl(big).size(), kMax);
  EXPECT_EQ(S::viewr(big).size(), kMax);
  // A range longer than any sequence.
  auto huge = std::views::iota(std::uint64_t{0}, std::uint64_t{1} << 63);
  EXPECT_EQ(errorOf([&] { (void)S::fromList(huge); }), "Data.Sequence: length overflow");
}

}  // namespace
