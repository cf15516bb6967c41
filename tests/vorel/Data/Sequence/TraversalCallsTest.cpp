// The calls that `traverse` and `traverseWithIndex` make of the caller's context: which
// operations, in which order, with which grouping and with which positions handed to the
// caller's function, checked against a model that builds each traversal's combination
// from the tree's shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Functor.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"
#include "PositionalSupport.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using seqtest::build;

// Every call of the context and of the caller's function, in the order it is made.
std::vector<std::string> calls;

// A context that logs each of its calls and carries the grouping of the combination that
// made a value.
template <class A>
struct Traced {
  A value;
  std::string expr;
};
struct TracedTag {
  template <class A>
  using apply = Traced<A>;
};

}  // namespace

template <class A>
struct zelbase::ContextOf<Traced<A>> {
  using type = TracedTag;
  using value = A;
};
template <>
struct zelbase::Functor<TracedTag> : zelbase::FunctorDefaults<zelbase::Functor<TracedTag>> {
  template <class F, class FA>
  static auto fmap(F&& f, FA&& fa) {
    calls.push_back("fmap");
    using B = std::remove_cvref_t<decltype(f(fa.value))>;
    return Traced<B>{f(fa.value), "map(" + fa.expr + ")"};
  }
};
template <>
struct zelbase::Applicative<TracedTag> : zelbase::ApplicativeDefaults<zelbase::Applicative<TracedTag>> {
  template <class A>
  static Traced<std::remove_cvref_t<A>> pure(A&& a) {
    calls.push_back("pure");
    return {std::forward<A>(a), "pure"};
  }
  template <class F, class FA, class FB>
  static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    calls.push_back("liftA2");
    using C = std::remove_cvref_t<decltype(f(fa.value, fb.value))>;
    return Traced<C>{f(fa.value, fb.value), "lift(" + fa.expr + "," + fb.expr + ")"};
  }
  template <class FF, class FA>
  static auto ap(FF&& ff, FA&& fa) {
    calls.push_back("ap");
    using C = std::remove_cvref_t<decltype(ff.value(fa.value))>;
    return Traced<C>{ff.value(fa.value), "ap(" + ff.expr + "," + fa.expr + ")"};
  }
};

namespace {

// One combination: a call of the caller's function at a position ("f"), or a call of the
// context with its operands.
struct Combination {
  std::string op;  // "f", "fmap", "pure", "liftA2" or "ap"
  std::int64_t pos = 0;
  std::vector<Combination> operands;

  std::string grouping() const {
    if (op == "f") return "f" + std::to_string(pos);
    if (op == "pure") return "pure";
    std::string name = op == "fmap" ? "map" : op == "liftA2" ? "lift"
                                                             : "ap";
    std::string r = name + "(";
    for (std::size_t i = 0; i < operands.size(); ++i) r += (i ? "," : "") + operands[i].grouping();
    return r + ")";
  }
  // The calls in the order a strict caller makes them: each operand built, left to right,
  // just before the call that takes it.
  void callOrder(std::vector<std::string>& out) const {
    for (const Combination& c : operands) c.callOrder(out);
    out.push_back(op == "f" ? "f" + std::to_string(pos) : op);
  }
};
Combination map(Combination x) { return {"fmap", 0, {std::move(x)}}; }
Combination pure() { return {"pure", 0, {}}; }
Combination lift(Combination a, Combination b) { return {"liftA2", 0, {std::move(a), std::move(b)}}; }
Combination ap(Combination a, Combination b) { return {"ap", 0, {std::move(a), std::move(b)}}; }

// The combination of a traversal, built from the tree's shape. `withPositions` selects
// the traversal with positions, whose element actions are map(wrap, f(p, x)) and whose
// result is map(wrap, T) over the action T of the tree; the plain traversal combines the
// caller's actions as they are and builds the sequence with the tree's own builders.
struct Model {
  bool withPositions;

  Combination element(std::int64_t p) const {
    Combination f{"f", p, {}};
    return withPositions ? map(std::move(f)) : f;
  }
  template <class Item>
  static std::int64_t size(const Item& x) {
    if constexpr (S::isElemLevel<int, Item>) return 1;
    else
      return x.force()->size;
  }
  // Node2: lift(a, b); Node3: lift(a, b) <*> c; children at s, s + |a|, s + |a| + |b|.
  Combination node(std::int64_t s, const S::Node<int>& n) const {
    std::vector<Combination> items;
    std::int64_t p = s;
    for (int i = 0; i < n.arity; ++i) {
      if (n.leaf) {
        items.push_back(element(p));
        p += 1;
      } else {
        const S::Node<int>& c = *n.u.n[i].force();
        items.push_back(node(p, c));
        p += c.size;
      }
    }
    Combination r = lift(items[0], items[1]);
    if (n.arity == 3) r = ap(std::move(r), items[2]);
    return r;
  }
  template <class Item>
  Combination item(std::int64_t s, const Item& x) const {
    if constexpr (S::isElemLevel<int, Item>) return element(s);
    else
      return node(s, *x.force());
  }
  // One: map(a); Two: lift(a, b); Three: lift(a, b) <*> c; Four: (lift(a, b) <*> c) <*> d.
  template <class Item>
  Combination digit(std::int64_t s, const S::Digit<Item>& d) const {
    std::vector<Combination> items;
    std::int64_t p = s;
    for (int i = 0; i < d.size(); ++i) {
      items.push_back(item(p, d[i]));
      p += size(d[i]);
    }
    if (d.size() == 1) return map(items[0]);
    Combination r = lift(items[0], items[1]);
    for (int i = 2; i < d.size(); ++i) r = ap(std::move(r), items[static_cast<std::size_t>(i)]);
    return r;
  }
  template <class Item>
  static std::int64_t treeSize(const S::FingerTree<int, Item>& t) {
    if (t.isEmpty()) return 0;
    if (t.isSingle()) return size(t.item());
    return t.cachedSize();
  }
  // EmptyT: pure; Single x: map(x's action); Deep: lift(prefix, middle) <*> suffix, the
  // middle at s + |prefix| and the suffix at s + |prefix| + |middle|.
  template <class Item>
  Combination tree(std::int64_t s, const S::FingerTree<int, Item>& t) const {
    if (t.isEmpty()) return pure();
    if (t.isSingle()) return map(item(s, t.item()));
    std::int64_t spr = 0;
    for (int i = 0; i < t.prefix().size(); ++i) spr += size(t.prefix()[i]);
    const S::NodeTree<int>& m = t.middle().force();
    Combination pr = digit(s, t.prefix());
    Combination mid = tree(s + spr, m);
    Combination sf = digit(s + spr + treeSize(m), t.suffix());
    return ap(lift(std::move(pr), std::move(mid)), std::move(sf));
  }
  Combination sequence(const S::Seq<int>& s) const {
    Combination t = tree(0, s.tree());
    return withPositions ? map(std::move(t)) : t;
  }
};

int countOf(const std::vector<std::string>& log, const std::string& op) {
  return static_cast<int>(std::count(log.begin(), log.end(), op));
}

// For every shape, both traversals run in a context that logs its calls (their order,
// their grouping and the positions handed to the caller's function must be the model's)
// and in a recording context (effects in sequence order, the result mapWithIndex of the
// action values, with the input's shape and sizes); neither evaluates an element.
TEST(SequenceTraversalCalls, CallsFollowTheTreeShape) {
  struct Row {
    int n;
    int shape;  // by snoc, by cons, or joined from pieces (see seqtest::build)
  };
  std::vector<Row> rows;
  for (int n : {0, 1, 2, 4, 5, 9, 30, 31})
    for (int shape : {0, 1, 2}) rows.push_back({n, shape});

  for (const Row& r : rows) {
    const S::Seq<int> s = build(r.n, r.shape);  // the element at position i is i
    SCOPED_TRACE(S::showTree(s));
    for (bool withPositions : {false, true}) {
      SCOPED_TRACE(withPositions ? "traverseWithIndex" : "traverse");
      const Model model{withPositions};
      const Combination want = model.sequence(s);
      std::vector<std::string> wantCalls;
      want.callOrder(wantCalls);

      // The logging context.
      auto traced = [](std::int64_t p) {
        calls.push_back("f" + std::to_string(p));
        return Traced<std::int64_t>{p * 7, "f" + std::to_string(p)};
      };
      calls.clear();
      Traced<S::Seq<std::int64_t>> got =
          withPositions ? S::traverseWithIndex(
                              [&](std::int64_t p, int x) {
                                EXPECT_EQ(x, p);
                                return traced(p);
                              },
                              s)
                        : S::traverse([&](int x) { return traced(x); }, s);
      const std::vector<std::string> gotCalls = calls;
      EXPECT_EQ(got.expr, want.grouping());
      EXPECT_EQ(gotCalls, wantCalls);
      for (const char* op : {"fmap", "pure", "liftA2", "ap"})
        EXPECT_EQ(countOf(gotCalls, op), countOf(wantCalls, op)) << op;
      // The same shape, sizes and contents.
      EXPECT_EQ(S::showTree(S::fmap([](std::int64_t v) { return static_cast<int>(v / 7); }, got.value)), S::showTree(s));

      // The recording context: the effects in sequence order.
      auto recorded = [](std::int64_t p) { return zelbase::record(std::to_string(p), p * 3 + 1); };
      zelbase::Recording<S::Seq<std::int64_t>> rec =
          withPositions ? S::traverseWithIndex([&](std::int64_t p, int) { return recorded(p); }, s)
                        : S::traverse([&](int x) { return recorded(x); }, s);
      std::vector<std::string> order;
      for (int i = 0; i < r.n; ++i) order.push_back(std::to_string(i));
      EXPECT_EQ(rec.log, order);
      auto mapped = S::mapWithIndex([](std::int64_t p, int) { return p * 3 + 1; }, s);
      EXPECT_EQ(std::vector<std::int64_t>(rec.value.begin(), rec.value.end()),
                std::vector<std::int64_t>(mapped.begin(), mapped.end()));
      EXPECT_EQ(S::showTree(S::fmap([](std::int64_t v) { return static_cast<int>((v - 1) / 3); }, rec.value)),
                S::showTree(s));
      EXPECT_TRUE(S::valid(rec.value));

      // Elements that fail when evaluated: the traversal hands them on untouched.
      const S::Seq<int> failing = S::fmap([](int) -> int { throw std::runtime_error("element"); }, s);
      calls.clear();
      std::int64_t length =
          withPositions
              ? S::traverseWithIndex([](std::int64_t, const S::Elem<int>& x) { return Traced<S::Elem<int>>{x, "x"}; }, failing)
                    .value.size()
              : S::traverse([](const S::Elem<int>& x) { return Traced<S::Elem<int>>{x, "x"}; }, failing).value.size();
      EXPECT_EQ(length, r.n);
      EXPECT_EQ(countOf(calls, "fmap") + countOf(calls, "liftA2") + countOf(calls, "ap") + countOf(calls, "pure"),
                static_cast<int>(wantCalls.size()) - r.n);
    }
  }
}

}  // namespace
