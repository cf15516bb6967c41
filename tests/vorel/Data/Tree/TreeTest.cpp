#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "vorel/Data/Tree.hpp"
#include "zelbase/State.hpp"

namespace {

namespace T = vorel::Data::Tree;
using T::Node;
using IntTree = T::Tree<int>;
using Str = std::string;

IntTree sample() { return Node(1, {Node(2, {Node(3)}), Node(4)}); }

// A cell that counts how often it is computed.
zelbase::Lazy<int> counting(std::atomic<int>& n, int v) {
  return zelbase::Lazy<int>::defer([&n, v] {
    ++n;
    return v;
  });
}

TEST(TreeNode, StoresFieldsUnevaluated) {
  std::atomic<int> label{0};
  auto kids = zelbase::Lazy<T::Forest<int>>::defer([]() -> T::Forest<int> { throw std::runtime_error("children"); });
  IntTree t = Node(counting(label, 5), kids);
  EXPECT_EQ(label, 0);
  EXPECT_FALSE(T::null(t));
  EXPECT_EQ(t.rootLabel(), 5);
  EXPECT_EQ(t.rootLabel(), 5);
  EXPECT_EQ(label, 1);
  EXPECT_THROW((void)t.subForest(), std::runtime_error);
}

TEST(TreeLaziness, UnfoldAndMapComputeEachNodeOnceOnDemand) {
  // The seed function runs once per node reached, when a field of that node is first used.
  std::atomic<int> calls{0};
  auto t = T::unfoldTree(
      [&calls](int n) {
        ++calls;
        return std::pair{n, std::vector<int>{2 * n, 2 * n + 1}};
      },
      1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(t.rootLabel(), 1);
  EXPECT_EQ(calls, 1);
  const auto& kids = t.subForest();
  EXPECT_EQ(calls, 1);  // the children exist, their seeds are not expanded yet
  EXPECT_EQ(kids[1].subForest()[0].rootLabel(), 6);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(kids[1].rootLabel(), 3);
  EXPECT_EQ(calls, 3);
  // Mapping defers every application; each label is mapped at most once.
  std::atomic<int> mapped{0};
  auto m = T::fmap(
      [&mapped](int x) {
        ++mapped;
        return x * 10;
      },
      t);
  EXPECT_EQ(mapped, 0);
  EXPECT_EQ(m.subForest()[1].rootLabel(), 30);
  EXPECT_EQ(m.subForest()[1].rootLabel(), 30);
  EXPECT_EQ(mapped, 1);
  // The other combinations build only their root too.
  std::atomic<int> labels{0};
  IntTree lazyLeaf = Node(counting(labels, 2));
  auto both = T::liftA2([](int a, int b) { return a + b; }, lazyLeaf, lazyLeaf);
  auto bound = T::bind(t, [](int x) { return Node(x); });
  EXPECT_EQ(labels, 0);
  EXPECT_EQ(both.rootLabel(), 4);
  EXPECT_EQ(labels, 1);
  EXPECT_EQ(bound.subForest()[0].rootLabel(), 2);
}

TEST(TreeFolds, WorkedExample) {
  IntTree t = sample();
  EXPECT_EQ(T::flatten(t), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(T::levels(t), (std::vector<std::vector<int>>{{1}, {2, 4}, {3}}));
  EXPECT_EQ(T::levels(Node(7)), (std::vector<std::vector<int>>{{7}}));
  EXPECT_EQ(T::foldr([](int x, int acc) { return x - acc; }, 0, t), 1 - (2 - (3 - (4 - 0))));
  EXPECT_EQ(T::foldl([](int acc, int x) { return acc - x; }, 0, t), (((0 - 1) - 2) - 3) - 4);
  EXPECT_EQ(T::foldr1([](int x, int acc) { return x - acc; }, t), 1 - (2 - (3 - 4)));
  EXPECT_EQ(T::foldl1([](int acc, int x) { return acc - x; }, t), ((1 - 2) - 3) - 4);
  EXPECT_EQ(T::length(t), 4);
  EXPECT_EQ(T::sum(t), 10);
  EXPECT_EQ(T::product(t), 24);
  EXPECT_EQ(T::maximum(t), 4);
  EXPECT_EQ(T::minimum(t), 1);
  EXPECT_EQ(T::last(t), 4);
  EXPECT_EQ(T::head(t), 1);
  EXPECT_TRUE(T::elem(3, t));
  EXPECT_FALSE(T::elem(5, t));
  EXPECT_EQ(T::toNonEmpty(t).toList(), (std::vector<int>{1, 2, 3, 4}));
  // A leaf: the label itself, no neutral element added.
  T::Tree<double> negZero = Node(-0.0);
  EXPECT_TRUE(std::signbit(T::sum(negZero)));
  EXPECT_TRUE(std::signbit(T::product(negZero)));
}

TEST(TreeFolds, MonoidNesting) {
  // foldMap nests to the right with mempty after each child list; foldMap' from the left.
  auto f = [](int x) { return std::to_string(x); };
  IntTree t = sample();
  EXPECT_EQ(T::foldMap(f, t), "1234");
  EXPECT_EQ(T::foldMap_(f, t), "1234");
  EXPECT_EQ(T::foldMap1(f, t), "1234");
  EXPECT_EQ(T::foldMap1_(f, t), "1234");
  EXPECT_EQ(T::foldTree([](int x, std::vector<int> cs) { return cs.empty() ? x : x * 100 + static_cast<int>(cs.size()); }, t),
            102);
}

TEST(TreeFolds, LazyRightFoldStopsOnEndlessTree) {
  // The endless binary tree 1, 2, 3, ... level by level.
  auto inf = T::unfoldTree([](int n) { return std::pair{n, std::vector<int>{2 * n, 2 * n + 1}}; }, 1);
  EXPECT_EQ(T::levels(T::Node(0)).size(), 1u);
  EXPECT_EQ(inf.subForest()[1].subForest()[0].rootLabel(), 6);
  // The first label above 3 in pre-order (1, 2, 4, ...).
  int found = T::foldr([](int x, zelbase::Lazy<int> rest) { return x > 3 ? zelbase::Lazy<int>(x) : rest; }, -1, inf);
  EXPECT_EQ(found, 4);
  EXPECT_TRUE(inf.contains(1));
  // Mapping an endless tree gives its root at once.
  auto m = T::fmap([](int x) { return x * 10; }, inf);
  EXPECT_EQ(m.subForest()[0].subForest()[1].rootLabel(), 50);
}

TEST(TreeEquality, AndOrdering) {
  EXPECT_EQ(sample(), sample());
  EXPECT_NE(sample(), Node(1, {Node(2, {Node(3)})}));
  struct Case {
    IntTree a, b;
    zelbase::Ordering expected;
  };
  const std::vector<Case> cases = {
      {Node(1), Node(1, {Node(0)}), zelbase::LT},
      {Node(1, {Node(5)}), Node(2), zelbase::LT},
      {Node(1, {Node(2)}), Node(1, {Node(2)}), zelbase::EQ},
      {Node(1, {Node(2), Node(3)}), Node(1, {Node(2)}), zelbase::GT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(T::compare(c.a, c.b), c.expected) << c.a;
    EXPECT_EQ((c.a < c.b), c.expected == zelbase::LT);
  }
}

TEST(TreeCombinations, WorkedExamples) {
  using Fn = std::function<int(int)>;
  T::Tree<Fn> tf = Node<Fn>([](int x) { return x + 10; }, {Node<Fn>([](int x) { return x * 100; })});
  IntTree tx = Node(1, {Node(2)});
  // Node f [Node g []] <*> Node 1 [Node 2 []]
  EXPECT_EQ(T::ap(tf, tx), Node(11, {Node(12), Node(100, {Node(200)})}));
  // pure f <*> t == fmap f t
  EXPECT_EQ(T::ap(T::pure<Fn>([](int x) { return -x; }), sample()), T::fmap([](int x) { return -x; }, sample()));
  EXPECT_EQ(T::then(Node(7, {Node(8)}), tx), Node(1, {Node(2), Node(1, {Node(2)})}));
  EXPECT_EQ(T::before(Node(7, {Node(8)}), tx), Node(7, {Node(7), Node(8, {Node(8)})}));
  EXPECT_EQ(T::bind(tx, [](int x) { return Node(10 * x, {Node(10 * x + 1)}); }),
            Node(10, {Node(11), Node(20, {Node(21)})}));
  EXPECT_EQ(T::liftA2([](int a, int b) { return a * 10 + b; }, tx, tx), Node(11, {Node(12), Node(21, {Node(22)})}));
  EXPECT_EQ(T::replace(0, sample()), Node(0, {Node(0, {Node(0)}), Node(0)}));
  // Through the generic context interface.
  EXPECT_EQ(zelbase::fmap([](int x) { return x + 1; }, tx), Node(2, {Node(3)}));
  EXPECT_EQ(zelbase::bind(tx, [](int x) { return Node(10 * x, {Node(10 * x + 1)}); }),
            Node(10, {Node(11), Node(20, {Node(21)})}));
  static_assert(std::ranges::forward_range<IntTree> && !std::ranges::sized_range<IntTree>);
  // A function taking the label cell receives it unforced.
  auto cells = T::fmap([](const zelbase::Lazy<int>& c) { return c.isEvaluated(); },
                       Node(zelbase::Lazy<int>::defer([] { return 1; })));
  EXPECT_FALSE(cells.rootLabel());
  EXPECT_EQ(T::mzipWith([](int a, int b) { return a + b; }, Node(1, {Node(2), Node(3), Node(4)}), Node(10, {Node(20)})),
            Node(11, {Node(22)}));
  EXPECT_EQ(T::mzipWith([](int a, int b) { return a + b; }, Node(1), sample()), Node(2));
  auto [a, b] = T::munzip(T::mzip(sample(), T::fmap([](int x) { return -x; }, sample())));
  EXPECT_EQ(a, sample());
  EXPECT_EQ(b, T::fmap([](int x) { return -x; }, sample()));
}

TEST(TreeCombinations, FixedPoint) {
  // The label is built without looking at z; the child comes from f's own children.
  auto t = T::mfixTree<int>([](zelbase::Lazy<int>) { return Node(1, {Node(2)}); });
  EXPECT_EQ(t, Node(1, {Node(2)}));
  // A child list that needs the label being computed: a loop.
  auto u = T::mfixTree<int>([](zelbase::Lazy<int> z) {
    return Node(zelbase::Lazy<int>(3), zelbase::Lazy<T::Forest<int>>::apply(
                                           [](int v) { return v == 3 ? T::Forest<int>{Node(4)} : T::Forest<int>{}; }, z));
  });
  EXPECT_EQ(u.rootLabel(), 3);
  ASSERT_EQ(u.subForest().size(), 1u);
  EXPECT_THROW((void)u.subForest()[0].rootLabel(), zelbase::LoopError);
  // A child past the end of f z: the list-indexing error when the child is reached.
  int calls = 0;
  auto v = T::mfixTree<int>([&calls](zelbase::Lazy<int>) {
    return ++calls == 1 ? Node(0, {Node(1), Node(2)}) : Node(0, {Node(1)});
  });
  ASSERT_EQ(v.subForest().size(), 2u);
  EXPECT_EQ(v.subForest()[0].rootLabel(), 1);
  try {
    (void)v.subForest()[1].rootLabel();
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "Prelude.!!: index too large");
  }
}

TEST(TreeUnfolds, DepthFirstAndBreadthFirstNumbering) {
  // Seeds are depths; the label is a running counter from the state.
  using St = zelbase::State<int, std::pair<int, std::vector<int>>>;
  auto step = [](int depth) -> St {
    return zelbase::state<int>([depth](int n) {
      std::vector<int> kids = depth < 2 ? std::vector<int>{depth + 1, depth + 1} : std::vector<int>{};
      return std::pair{std::pair{n, kids}, n + 1};
    });
  };
  auto df = zelbase::evalState(T::unfoldTreeM(step, 0), 0);
  auto bf = zelbase::evalState(T::unfoldTreeM_BF(step, 0), 0);
  EXPECT_EQ(T::flatten(df), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(T::levels(bf), (std::vector<std::vector<int>>{{0}, {1, 2}, {3, 4, 5, 6}}));
  // For a pure seed function both give equal trees.
  auto pureStep = [](int n) {
    return zelbase::IdentityV<std::pair<int, std::vector<int>>>{
        {n, n < 20 ? std::vector<int>{2 * n, 2 * n + 1} : std::vector<int>{}}};
  };
  EXPECT_EQ(T::unfoldTreeM(pureStep, 1).value, T::unfoldTreeM_BF(pureStep, 1).value);
}

TEST(TreeUnfolds, BreadthFirstShapesAndOrder) {
  // r has children a and b; only a has children c and d.
  std::vector<std::string> order;
  auto step = [&order](const std::string& s) {
    order.push_back(s);
    std::vector<std::string> kids = s == "r"   ? std::vector<std::string>{"a", "b"}
                                    : s == "a" ? std::vector<std::string>{"c", "d"}
                                               : std::vector<std::string>{};
    return zelbase::IdentityV<std::pair<std::string, std::vector<std::string>>>{{s, kids}};
  };
  auto t = T::unfoldTreeM_BF(step, std::string("r")).value;
  EXPECT_EQ(t, Node<Str>("r", {Node<Str>("a", {Node<Str>("c"), Node<Str>("d")}), Node<Str>("b")}));
  EXPECT_EQ(order, (std::vector<std::string>{"r", "a", "b", "c", "d"}));
  order.clear();
  auto none = T::unfoldForestM_BF(step, std::vector<std::string>{}).value;
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(order.empty());
  auto leaves = T::unfoldForestM_BF(step, std::vector<std::string>{"x", "y"}).value;
  EXPECT_EQ(leaves, (T::Forest<Str>{Node<Str>("x"), Node<Str>("y")}));
  // Recorder: effects in breadth-first order.
  auto rec = T::unfoldTreeM_BF(
      [](int n) { return zelbase::record(std::to_string(n), std::pair{n, n < 4 ? std::vector<int>{2 * n, 2 * n + 1} : std::vector<int>{}}); },
      1);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
}

TEST(TreeUnfolds, FailingSeedStopsBothOrders) {
  // A seed function in the optional context that fails on seed 3: the whole unfold fails,
  // and no seed after the failing one (in the unfold's own order) is expanded.
  std::vector<int> seen;
  auto step = [&seen](int n) {
    seen.push_back(n);
    return n == 3 ? std::optional<std::pair<int, std::vector<int>>>()
                  : std::optional(std::pair{n, n < 4 ? std::vector<int>{2 * n, 2 * n + 1} : std::vector<int>{}});
  };
  EXPECT_FALSE(T::unfoldTreeM(step, 1).has_value());
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 5, 3}));
  seen.clear();
  EXPECT_FALSE(T::unfoldTreeM_BF(step, 1).has_value());
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  seen.clear();
  auto ok = T::unfoldForestM_BF(step, std::vector<int>{4, 5});
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, (T::Forest<int>{Node(4), Node(5)}));
}

TEST(TreeTraverse, PreorderEffectsAndStop) {
  auto rec = T::traverse([](int x) { return zelbase::record(std::to_string(x), x * 2); }, sample());
  EXPECT_EQ(rec.log, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(rec.value, T::fmap([](int x) { return 2 * x; }, sample()));
  int calls = 0;
  auto m = T::traverse(
      [&calls](int x) {
        ++calls;
        return x == 2 ? std::optional<int>() : std::optional<int>(x);
      },
      sample());
  EXPECT_FALSE(m.has_value());
  EXPECT_EQ(calls, 2);
  auto j = T::traverse([](int x) { return std::optional<int>(x); }, sample());
  ASSERT_TRUE(j.has_value());
  EXPECT_EQ(*j, sample());
}

TEST(TreeText, ShowAndRead) {
  EXPECT_EQ(zelbase::show(Node(1)), "Node {rootLabel = 1, subForest = []}");
  EXPECT_EQ(zelbase::show(Node(1, {Node(2), Node(3)})),
            "Node {rootLabel = 1, subForest = [Node {rootLabel = 2, subForest = []},Node {rootLabel = 3, subForest = []}]}");
  std::string p11, p10;
  zelbase::showsPrec(11, Node(-1), p11);
  zelbase::showsPrec(10, Node(-1), p10);
  EXPECT_EQ(p11, "(Node {rootLabel = -1, subForest = []})");
  EXPECT_EQ(p10, "Node {rootLabel = -1, subForest = []}");
  EXPECT_EQ(zelbase::read<IntTree>(zelbase::show(sample())), sample());
  EXPECT_EQ(zelbase::read<IntTree>(" ( ( Node { rootLabel = 1 , subForest = [ ] } ) ) "), Node(1));
  EXPECT_THROW((void)zelbase::read<IntTree>("Node {rootLabel = 1}"), zelbase::ReadError);
  EXPECT_EQ(zelbase::read<IntTree>("Node{rootLabel=1,subForest=([(Node {rootLabel = (-2), subForest = []}),Node{rootLabel=3,subForest=[]}])}"),
            Node(1, {Node(-2), Node(3)}));
  for (const char* bad : {"Node {rootLabel = 1, subForest = [}", "(Node {rootLabel = 1, subForest = []}",
                          "Node {rootLabel = 1, subForest = [Node {rootLabel = 2, subForest = []},]}"})
    EXPECT_FALSE(zelbase::readMaybe<IntTree>(bad).has_value()) << bad;
  // A list of trees, and a tree of trees.
  EXPECT_EQ(zelbase::read<std::vector<IntTree>>("[" + zelbase::show(sample()) + "," + zelbase::show(Node(5)) + "]"),
            (std::vector<IntTree>{sample(), Node(5)}));
  EXPECT_EQ(zelbase::read<T::Tree<IntTree>>(zelbase::show(Node(sample()))), Node(sample()));
  // At precedence 11 the bare form reads with the standard reader, not the lifted one.
  const std::string bare = "Node {rootLabel = 1, subForest = []}";
  EXPECT_EQ(zelbase::reads<IntTree>(11, bare).size(), 1u);
  EXPECT_TRUE(T::liftReadPrec(zelbase::readPrecOf<int>()).run(11, bare).empty());
  EXPECT_EQ(T::liftReadPrec(zelbase::readPrecOf<int>()).run(11, "(" + bare + ")").size(), 1u);
}

TEST(TreeText, Drawing) {
  auto t = Node<Str>("1", {Node<Str>("2", {Node<Str>("4")}), Node<Str>("3")});
  EXPECT_EQ(T::drawTree(t), "1\n|\n+- 2\n|  |\n|  `- 4\n|\n`- 3\n");
  EXPECT_EQ(T::drawTree(Node<Str>("a")), "a\n");
  EXPECT_EQ(T::drawTree(Node<Str>("r", {Node<Str>("a\nb"), Node<Str>("c\nd")})), "r\n|\n+- a\n|  b\n|\n`- c\n   d\n");
  EXPECT_EQ(T::drawTree(Node<Str>("r", {Node<Str>(""), Node<Str>("x\n")})), "r\n|\n|\n`- x\n");
  // An empty label with children: its first child's "|" is the child's first line.
  EXPECT_EQ(T::drawTree(Node<Str>("r", {Node<Str>("", {Node<Str>("k")})})), "r\n|\n`- |\n   `- k\n");
  EXPECT_EQ(T::drawForest(T::Forest<Str>{}), "");
  EXPECT_EQ(T::drawForest(T::Forest<Str>{Node<Str>("a"), Node<Str>("b")}), "a\n\nb\n\n");
}

TEST(TreeDeep, MillionDeepWalksAndFree) {
  // A path of a million nodes: every walk is a loop, and freeing it does not recurse.
  constexpr int depth = 1'000'000;
  IntTree t = Node(0);
  for (int i = 1; i < depth; ++i) t = Node(i, {std::move(t)});
  EXPECT_EQ(t.size(), depth);
  EXPECT_TRUE(t == t);
  EXPECT_EQ(T::foldTree([](int, std::vector<int> cs) { return cs.empty() ? 1 : cs[0] + 1; }, t), depth);
  EXPECT_EQ(T::last(t), 0);
  // A mapped copy (a deferred cell per field) walked to its deepest node and freed; a
  // tenth of the depth keeps the sanitizer run short.
  IntTree shallow = Node(0);
  for (int i = 1; i < depth / 10; ++i) shallow = Node(i, {std::move(shallow)});
  EXPECT_EQ(T::last(T::fmap([](int x) { return x + 1; }, shallow)), 1);
  // Written and read back by loops (a recursive reader would need far more stack).
  EXPECT_EQ(zelbase::read<IntTree>(zelbase::show(shallow)).size(), depth / 10);
}

}  // namespace
