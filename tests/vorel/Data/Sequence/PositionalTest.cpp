// Access by position: lookup, index, adjust, update, and the walks that hand out positions.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "PositionalSupport.hpp"
#include "vorel/Data/Sequence.hpp"
#include "zelbase/Functor.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using seqtest::build;
using seqtest::contents;
using seqtest::range;
using zelbase::Lazy;

// A value that records how it was combined: "(a b)" for a <> b, "e" for mempty.
struct Shape {
  std::string s;
  friend bool operator==(const Shape&, const Shape&) = default;
};

}  // namespace

template <>
struct zelbase::Semigroup<Shape> : zelbase::SemigroupDefaults<zelbase::Semigroup<Shape>, Shape> {
  static Shape append(const Shape& a, const Shape& b) { return {"(" + a.s + " " + b.s + ")"}; }
};
template <>
struct zelbase::Monoid<Shape> : zelbase::MonoidDefaults<zelbase::Monoid<Shape>, Shape> {
  static Shape mempty() { return {"e"}; }
};

namespace {

// A context that records how its values were combined: map(x), pure, lift(x,y), ap(x,y).
template <class A>
struct Grouped {
  A value;
  std::string s;
};
struct GroupedTag {
  template <class A>
  using apply = Grouped<A>;
};

}  // namespace

template <class A>
struct zelbase::ContextOf<Grouped<A>> {
  using type = GroupedTag;
  using value = A;
};
template <>
struct zelbase::Functor<GroupedTag> : zelbase::FunctorDefaults<zelbase::Functor<GroupedTag>> {
  template <class F, class FA>
  static auto fmap(F&& f, FA&& fa) {
    using B = std::remove_cvref_t<decltype(f(fa.value))>;
    return Grouped<B>{f(fa.value), "map(" + fa.s + ")"};
  }
};
template <>
struct zelbase::Applicative<GroupedTag> : zelbase::ApplicativeDefaults<zelbase::Applicative<GroupedTag>> {
  template <class A>
  static Grouped<std::remove_cvref_t<A>> pure(A&& a) {
    return {std::forward<A>(a), "pure"};
  }
  template <class F, class FA, class FB>
  static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    using C = std::remove_cvref_t<decltype(f(fa.value, fb.value))>;
    return Grouped<C>{f(fa.value, fb.value), "lift(" + fa.s + "," + fb.s + ")"};
  }
  template <class FF, class FA>
  static auto ap(FF&& ff, FA&& fa) {
    using C = std::remove_cvref_t<decltype(ff.value(fa.value))>;
    return Grouped<C>{ff.value(fa.value), "ap(" + ff.s + "," + fa.s + ")"};
  }
};

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

std::string indexError(const S::Seq<int>& s, std::int64_t i) {
  try {
    (void)S::index(s, i);
  } catch (const zelbase::Error& e) {
    return e.what();
  }
  return "";
}

// One table of positions for every operation that takes one: for each length and position,
// what lookup, index, adjust, update and deleteAt make of it.
TEST(PositionalTest, PositionTable) {
  struct Case {
    int n;
    std::int64_t i;
  };
  const std::vector<Case> cases{
      {0, 0},
      {0, -1},
      {0, 1},
      {0, kMin},
      {0, kMax},
      {1, 0},
      {1, -1},
      {1, 1},
      {1, kMin},
      {1, kMax},
      {2, 1},
      {5, 4},
      {5, 5},
      {5, -1},
      {40, 0},
      {40, 39},
      {40, 40},
      {40, 17},
      {40, kMin},
      {40, kMax},
      {40, kMin + 1},
      {40, kMax - 1},
      {1000, 500},
      {1000, 999},
  };
  for (const Case& c : cases) {
    for (int shape = 0; shape < 3; ++shape) {
      SCOPED_TRACE("n " + std::to_string(c.n) + " i " + std::to_string(c.i) + " shape " + std::to_string(shape));
      S::Seq<int> s = build(c.n, shape);
      const bool in = c.i >= 0 && c.i < c.n;
      auto l = S::lookup(c.i, s);
      auto q = S::lookupQ(s, c.i);
      ASSERT_EQ(l.has_value(), in);
      ASSERT_EQ(q.has_value(), in);
      if (in) {
        EXPECT_EQ(l->force(), c.i);
        EXPECT_EQ(q->force(), c.i);
        EXPECT_EQ(S::index(s, c.i), c.i);
      } else {
        EXPECT_EQ(indexError(s, c.i), "index out of bounds in call to: Data.Sequence.index " + std::to_string(c.i));
      }
      S::Seq<int> a = S::adjust([](int x) { return x + 1000; }, c.i, s);
      S::Seq<int> a2 = S::adjust_([](int x) { return x + 1000; }, c.i, s);
      S::Seq<int> u = S::update(c.i, -5, s);
      std::vector<int> v = range(c.n);
      if (in) {
        std::vector<int> w = v;
        w[static_cast<std::size_t>(c.i)] += 1000;
        EXPECT_EQ(contents(a), w);
        EXPECT_EQ(contents(a2), w);
        w[static_cast<std::size_t>(c.i)] = -5;
        EXPECT_EQ(contents(u), w);
        EXPECT_TRUE(S::valid(a) && S::valid(a2) && S::valid(u));
        // The shape and every cached size are kept.
        EXPECT_EQ(S::showTree(S::update(c.i, c.i, a)), S::showTree(s));
      } else {
        EXPECT_TRUE(a.same(s));
        EXPECT_TRUE(a2.same(s));
        EXPECT_TRUE(u.same(s));
      }
    }
  }
}

// A cell whose evaluation fails.
Lazy<int> failing() {
  return Lazy<int>::defer([]() -> int { throw std::runtime_error("boom"); });
}

// lookup hands back the stored slot unevaluated; index evaluates it.
TEST(PositionalTest, LookupLeavesElementsAlone) {
  S::Seq<int> s = S::snoc(S::snoc(S::Seq<int>{1, 2, 3, 4, 5, 6}, failing()), 8);
  auto l = S::lookup(6, s);
  ASSERT_TRUE(l.has_value());
  EXPECT_FALSE(l->isEvaluated());
  EXPECT_THROW((void)S::index(s, 6), std::runtime_error);
  EXPECT_EQ(S::index(s, 7), 8);
}

// After pushes at the front overflowed the prefix, the middle is deferred: a lookup in the
// prefix leaves it so; one in the suffix computes it. adjust in the prefix keeps it deferred.
TEST(PositionalTest, DeferredMiddle) {
  S::Seq<int> s;
  for (int i = 5; i >= 0; --i) s = S::cons(i, s);  // the sixth push overflows the prefix
  ASSERT_FALSE(s.tree().middle().isEvaluated());
  EXPECT_EQ(S::index(s, 0), 0);
  EXPECT_FALSE(s.tree().middle().isEvaluated());
  S::Seq<int> a = S::adjust([](int x) { return x + 10; }, 1, s);
  EXPECT_FALSE(a.tree().middle().isEvaluated());
  S::Seq<int> u = S::update(0, 7, s);
  EXPECT_FALSE(u.tree().middle().isEvaluated());
  EXPECT_EQ(S::index(s, 5), 5);
  EXPECT_TRUE(s.tree().middle().isEvaluated());
  EXPECT_EQ(contents(a), (std::vector<int>{0, 11, 2, 3, 4, 5}));
  EXPECT_EQ(contents(u), (std::vector<int>{7, 1, 2, 3, 4, 5}));
}

// adjust defers f; adjust' calls it during the call; update never evaluates its value.
// Every other position keeps the very same element cell.
TEST(PositionalTest, AdjustAndUpdateEvaluation) {
  S::Seq<int> s;
  std::vector<Lazy<int>> cells;
  for (int i = 0; i < 60; ++i) {
    cells.push_back(Lazy<int>::defer([i] { return i; }));
    s = S::snoc(s, cells.back());
  }
  int calls = 0;
  for (std::int64_t i : {0, 3, 30, 57, 59}) {
    const int before = calls;
    S::Seq<int> a = S::adjust(
        [&calls](int x) -> int {
          ++calls;
          if (x >= 0) throw std::runtime_error("adjusted");
          return x;
        },
        i, s);
    EXPECT_EQ(calls, before);
    std::int64_t k = 0;
    for (const Lazy<int>& c : a.cells()) {
      if (k != i) {
        EXPECT_TRUE(c.sameCell(cells[static_cast<std::size_t>(k)]));
      }
      ++k;
    }
    EXPECT_THROW((void)S::index(a, i), std::runtime_error);
    EXPECT_EQ(S::index(a, i == 0 ? 1 : 0), i == 0 ? 1 : 0);
    EXPECT_THROW((void)S::adjust_([](int x) -> int { if (x >= 0) throw std::runtime_error("now"); return x; }, i, s), std::runtime_error);
    S::Seq<int> u = S::update(i, failing(), s);
    EXPECT_THROW((void)S::index(u, i), std::runtime_error);
    EXPECT_TRUE(S::valid(u));
  }
  EXPECT_EQ(calls, 5);
  // A one-element sequence.
  S::Seq<int> one = S::singleton(failing());
  EXPECT_FALSE(S::adjust([](int x) { return x; }, 0, one).same(one));
  EXPECT_EQ(S::index(S::update(0, 3, one), 0), 3);
}

// mapWithIndex: positions 0 .. n - 1 whatever the shape, the shape and sizes kept, and f
// called only for the elements used.
TEST(PositionalTest, MapWithIndex) {
  for (int n : {0, 1, 2, 6, 7, 40, 300}) {
    for (int shape = 0; shape < 3; ++shape) {
      S::Seq<int> s = build(n, shape, 1000);
      int calls = 0;
      auto m = S::mapWithIndex(
          [&calls](std::int64_t i, int x) {
            ++calls;
            return std::to_string(i) + ":" + std::to_string(x);
          },
          s);
      EXPECT_EQ(calls, 0);
      ASSERT_EQ(m.size(), n);
      if (n > 0) {
        EXPECT_EQ(S::index(m, n - 1), std::to_string(n - 1) + ":" + std::to_string(999 + n));
        EXPECT_EQ(calls, 1);
      }
      std::vector<std::string> want;
      for (int i = 0; i < n; ++i) want.push_back(std::to_string(i) + ":" + std::to_string(1000 + i));
      EXPECT_EQ(std::vector<std::string>(m.begin(), m.end()), want);
      EXPECT_EQ(calls, n);
      auto ids = S::mapWithIndex([](std::int64_t i, int) { return static_cast<int>(i); }, s);
      EXPECT_EQ(S::showTree(ids), S::showTree(build(n, shape, 0)));
    }
  }
  // The input's elements are passed unevaluated to a function that takes cells.
  S::Seq<int> bad = S::snoc(S::Seq<int>{1}, failing());
  auto m = S::mapWithIndex([](std::int64_t i, const Lazy<int>&) { return i; }, bad);
  EXPECT_EQ(S::index(m, 1), 1);
}

// The folds hand out positions 0 .. n - 1; a lazy right fold stops where its step does.
TEST(PositionalTest, FoldsWithIndex) {
  for (int n : {0, 1, 2, 13, 200}) {
    for (int shape = 0; shape < 3; ++shape) {
      S::Seq<int> s = build(n, shape, 50);
      auto l = S::foldlWithIndex(
          [](std::vector<std::int64_t> acc, std::int64_t i, int x) {
            EXPECT_EQ(x, 50 + i);
            acc.push_back(i);
            return acc;
          },
          std::vector<std::int64_t>{}, s);
      auto r = S::foldrWithIndex(
          [](std::int64_t i, int x, std::vector<std::int64_t> acc) {
            EXPECT_EQ(x, 50 + i);
            acc.push_back(i);
            return acc;
          },
          std::vector<std::int64_t>{}, s);
      std::vector<std::int64_t> up, down;
      for (int i = 0; i < n; ++i) up.push_back(i);
      down.assign(up.rbegin(), up.rend());
      EXPECT_EQ(l, up);
      EXPECT_EQ(r, down);
      int calls = 0;
      std::int64_t first = S::foldrWithIndex(
          [&calls](std::int64_t i, const Lazy<int>&, Lazy<std::int64_t>) {
            ++calls;
            return i;
          },
          std::int64_t{-1}, s);
      EXPECT_EQ(first, n == 0 ? -1 : 0);
      EXPECT_EQ(calls, n == 0 ? 0 : 1);
    }
  }
  // [a, b]: f(f(z, 0, a), 1, b) and f(0, a, f(1, b, z)).
  S::Seq<int> ab{7, 8};
  EXPECT_EQ(S::foldlWithIndex([](std::string z, std::int64_t i, int x) { return "f(" + z + "," + std::to_string(i) + "," + std::to_string(x) + ")"; },
                              std::string("z"), ab),
            "f(f(z,0,7),1,8)");
  EXPECT_EQ(S::foldrWithIndex([](std::int64_t i, int x, std::string z) { return "f(" + std::to_string(i) + "," + std::to_string(x) + "," + z + ")"; },
                              std::string("z"), ab),
            "f(0,7,f(1,8,z))");
}

// Searches: matches at 2, 5 and 9 of twelve; the predicate is not called past the first
// match; equality takes the sought value as its left operand.
TEST(PositionalTest, Searches) {
  S::Seq<int> s = build(12, 2);
  auto p = [](int x) { return x == 2 || x == 5 || x == 9; };
  EXPECT_EQ(S::findIndicesL(p, s), (std::vector<std::int64_t>{2, 5, 9}));
  EXPECT_EQ(S::findIndicesR(p, s), (std::vector<std::int64_t>{9, 5, 2}));
  EXPECT_EQ(S::findIndexL(p, s), std::optional<std::int64_t>(2));
  EXPECT_EQ(S::findIndexR(p, s), std::optional<std::int64_t>(9));
  EXPECT_EQ(S::findIndexL([](int) { return false; }, s), std::nullopt);
  EXPECT_TRUE(S::findIndicesR([](int) { return false; }, S::Seq<int>()).empty());
  int calls = 0;
  EXPECT_EQ(S::findIndexL([&calls](int) { return ++calls > 0; }, s), std::optional<std::int64_t>(0));
  EXPECT_EQ(S::findIndexR([&calls](int) { return ++calls > 0; }, s), std::optional<std::int64_t>(11));
  EXPECT_EQ(calls, 2);
  // A predicate failing past the first match does not disturb the single searches.
  EXPECT_EQ(S::findIndexL([](const Lazy<int>& c) { return c.force() == 3; }, S::snoc(build(5, 0), failing())),
            std::optional<std::int64_t>(3));

  struct Probe {
    int v;
    bool sought;
    bool operator==(const Probe& o) const {
      EXPECT_TRUE(sought);
      EXPECT_FALSE(o.sought);
      return v == o.v;
    }
  };
  S::Seq<Probe> ps;
  for (int x : {4, 1, 4, 2, 4}) ps = S::snoc(ps, Probe{x, false});
  EXPECT_EQ(S::elemIndexL(Probe{4, true}, ps), std::optional<std::int64_t>(0));
  EXPECT_EQ(S::elemIndexR(Probe{4, true}, ps), std::optional<std::int64_t>(4));
  EXPECT_EQ(S::elemIndicesL(Probe{4, true}, ps), (std::vector<std::int64_t>{0, 2, 4}));
  EXPECT_EQ(S::elemIndicesR(Probe{4, true}, ps), (std::vector<std::int64_t>{4, 2, 0}));
  EXPECT_EQ(S::elemIndexL(Probe{9, true}, ps), std::nullopt);
}

std::string shapeOf(const S::Seq<int>& s) {
  return S::foldMapWithIndex([](std::int64_t i, int x) { return Shape{std::to_string(i) + "=" + std::to_string(x)}; }, s).s;
}

// The monoid fold groups as the tree: prefix <> (middle <> suffix), digits and nodes to
// the left; an empty middle is mempty.
TEST(PositionalTest, FoldMapWithIndexShape) {
  EXPECT_EQ(shapeOf(S::Seq<int>()), "e");
  EXPECT_EQ(shapeOf(S::Seq<int>{5}), "0=5");
  EXPECT_EQ(shapeOf(S::Seq<int>{5, 6}), "(0=5 (e 1=6))");
  S::Seq<int> four;
  for (int i = 4; i >= 0; --i) four = S::cons(i, four);  // prefix Four 0 1 2 3, suffix One 4
  EXPECT_EQ(shapeOf(four), "((((0=0 1=1) 2=2) 3=3) (e 4=4))");
  for (int n : {3, 30, 300}) {
    S::Seq<int> s = build(n, 3);
    std::vector<std::int64_t> seen;
    (void)S::foldMapWithIndex(
        [&seen](std::int64_t i, int x) {
          EXPECT_EQ(i, x);
          seen.push_back(i);
          return std::string();
        },
        s);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
  }
  // The node fold: positions from the children's sizes, the node's own size unused.
  S::Seq<int> s = build(30, 0);
  const S::NodeTree<int>& m = s.tree().middle().force();
  const S::Node<int>& n = *m.prefix()[0].force();
  auto f = [](std::int64_t p, const S::Elem<int>& x) { return Shape{std::to_string(p) + ":" + std::to_string(x.force())}; };
  auto comb = [](Shape a, Shape b) { return zelbase::Semigroup<Shape>::append(a, b); };
  EXPECT_EQ(S::foldWithIndexNode<S::Elem<int>>([](const S::Elem<int>&) { return std::int64_t{3}; }, comb, f, 10, n).s,
            "((10:" + std::to_string(n.elem(0).force()) + " 13:" + std::to_string(n.elem(1).force()) + ") 16:" +
                std::to_string(n.elem(2).force()) + ")");
}

// Traversal: effects in sequence order whatever the shape; the result has the input's
// shape; with no effects it is mapWithIndex.
TEST(PositionalTest, TraverseWithIndex) {
  for (int n : {0, 1, 2, 5, 40, 200}) {
    for (int shape = 0; shape < 3; ++shape) {
      S::Seq<int> s = build(n, shape, 3);
      auto r = S::traverseWithIndex(
          [](std::int64_t i, int x) { return zelbase::record(std::to_string(i), static_cast<std::int64_t>(x) * 10 + i); }, s);
      std::vector<std::string> want;
      for (int i = 0; i < n; ++i) want.push_back(std::to_string(i));
      EXPECT_EQ(r.log, want);
      auto m = S::mapWithIndex([](std::int64_t i, int x) { return static_cast<std::int64_t>(x) * 10 + i; }, s);
      EXPECT_EQ(std::vector<std::int64_t>(r.value.begin(), r.value.end()), std::vector<std::int64_t>(m.begin(), m.end()));
      EXPECT_EQ(S::showTree(r.value), S::showTree(m));
      EXPECT_TRUE(S::valid(r.value));
    }
  }
  // An effect that stops: the first failing position decides.
  auto o = S::traverseWithIndex([](std::int64_t i, int x) { return i == 3 ? std::nullopt : std::optional<int>(x); }, build(10, 2));
  EXPECT_FALSE(o.has_value());
  auto ok = S::traverseWithIndex([](std::int64_t, int x) { return std::optional<int>(x + 1); }, build(10, 2));
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(contents(*ok), range(10, 1));
}

// The placeholder of the fixed-point construction fails when evaluated, every time.
TEST(PositionalTest, FixedPointPlaceholder) {
  const Lazy<int>& p = S::mfixPlaceholder<int>();
  for (int k = 0; k < 2; ++k) {
    try {
      (void)p.force();
      ADD_FAILURE();
    } catch (const zelbase::Error& e) {
      EXPECT_STREQ(e.what(), "mfix for Data.Sequence.Seq applied to strict function");
    }
  }
  EXPECT_EQ(&p, &S::mfixPlaceholder<int>());
}

// The combinations follow the tree: a Deep is ap(lift(prefix, middle), suffix), an empty
// middle is pure, a One is map, a Four is ap(ap(lift(a, b), c), d), a Node3 is
// ap(lift(a, b), c). traverse combines the caller's actions as they are, and the empty
// sequence is pure alone; traverseWithIndex maps each element's action and the whole.
TEST(PositionalTest, TraverseWithIndexGrouping) {
  auto f = [](std::int64_t i, int x) { return Grouped<int>{x, "f" + std::to_string(i)}; };
  auto g = [](int x) { return Grouped<int>{x, "f" + std::to_string(x)}; };
  const S::Seq<int> four = S::cons(0, S::cons(1, S::cons(2, S::cons(3, S::singleton(4)))));
  S::Seq<int> nine;
  for (int i = 0; i < 9; ++i) nine = S::snoc(nine, i);
  struct Row {
    S::Seq<int> s;
    std::string want, wantIndexed;
  };
  const Row rows[] = {
      {S::Seq<int>(), "pure", "map(pure)"},
      {S::Seq<int>{0}, "map(f0)", "map(map(map(f0)))"},
      {S::Seq<int>{0, 1}, "ap(lift(map(f0),pure),map(f1))", "map(ap(lift(map(map(f0)),pure),map(map(f1))))"},
      {four, "ap(lift(ap(ap(lift(f0,f1),f2),f3),pure),map(f4))",
       "map(ap(lift(ap(ap(lift(map(f0),map(f1)),map(f2)),map(f3)),pure),map(map(f4))))"},
      // Deep 9 (One 0) (Deep 6 (One (Node3 1 2 3)) EmptyT (One (Node3 4 5 6))) (Two 7 8)
      {nine, "ap(lift(map(f0),ap(lift(map(ap(lift(f1,f2),f3)),pure),map(ap(lift(f4,f5),f6)))),lift(f7,f8))",
       "map(ap(lift(map(map(f0)),ap(lift(map(ap(lift(map(f1),map(f2)),map(f3))),pure),map(ap(lift(map(f4),map(f5)),map(f6)))))"
       ",lift(map(f7),map(f8))))"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(S::traverseWithIndex(f, r.s).s, r.wantIndexed);
    EXPECT_EQ(S::traverse(g, r.s).s, r.want);
    auto t = S::traverse(g, r.s).value;
    EXPECT_EQ(S::showTree(t), S::showTree(r.s));
  }
}

}  // namespace
