// Updates of maps passed as rvalues: nodes that only the updated map holds are rewritten in
// place, every other holder (an older version, a subtree kept elsewhere, a lookup handle)
// keeps seeing what it saw. Checked against std::map models that keep old versions.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"
#include "vorel/Data/Map/Strict/Internal.hpp"

namespace {

using namespace maptest;
namespace MS = vorel::Data::Map::Strict::Internal;
namespace D = vorel::Data::Map::Internal::Debug;

using OM = MI::Map<int, int>;
using Model = std::map<int, int>;

// A version kept aside with what it must still hold.
struct Kept {
  OM map;
  Model model;
};

OM upTo(int n) {
  OM m;
  for (int i = 0; i < n; ++i) m = MI::insert(i, i * 10, m);
  return m;
}

void expectSame(const OM& m, const Model& model) {
  ASSERT_TRUE(D::valid(m));
  ASSERT_EQ(entries(m), entries(model));
}

// Random insert / insertWith / delete on one map passed by rvalue; sometimes a copy of the
// map (or of one of its subtrees) is kept first, so the update meets shared nodes at the
// root or deeper down. Every kept version must be unchanged at the end.
TEST(MapInPlace, RandomUpdatesAgainstModelKeepOldVersions) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    OM m;
    Model model;
    std::vector<Kept> kept;
    for (int step = 0; step < 1500; ++step) {
      const int k = static_cast<int>(rng() % 400);
      const int v = static_cast<int>(rng() % 1000);
      switch (rng() % 8) {
        case 0: kept.push_back({m, model}); break;
        case 1:
          // A subtree held elsewhere: the update must copy below it.
          if (m.isBin()) {
            const OM& sub = (rng() % 2) ? m.left() : m.right();
            Model subModel;
            for (const auto& [sk, sv] : entries(sub)) subModel.emplace(sk, sv);
            kept.push_back({sub, subModel});
          }
          break;
        default: break;
      }
      switch (rng() % 5) {
        case 0:
        case 1:
          m = MI::insert(k, v, std::move(m));
          model[k] = v;
          break;
        case 2:
          m = MS::insert(k, v, std::move(m));
          model[k] = v;
          break;
        case 3: {
          // f(new, old)
          auto it = model.find(k);
          if (rng() % 2) {
            m = MI::insertWith([](int a, int b) { return a + b; }, k, v, std::move(m));
            model[k] = it == model.end() ? v : v + it->second;
          } else {
            m = MS::insertWith([](int a, int b) { return a - b; }, k, v, std::move(m));
            model[k] = it == model.end() ? v : v - it->second;
          }
          break;
        }
        default:
          m = MI::delete_(k, std::move(m));
          model.erase(k);
          break;
      }
      if (step % 50 == 0) expectSame(m, model);
    }
    expectSame(m, model);
    for (const Kept& old : kept) expectSame(old.map, old.model);
  }
}

// The same sequence of updates gives the same tree shape whether the map is passed by
// rvalue (in place) or by reference (copying).
TEST(MapInPlace, SameShapeAsCopyingUpdates) {
  std::mt19937 rng(7);
  OM byRef, byMove;
  for (int step = 0; step < 3000; ++step) {
    const int k = static_cast<int>(rng() % 700);
    if (rng() % 3 == 0) {
      byRef = MI::delete_(k, byRef);
      byMove = MI::delete_(k, std::move(byMove));
    } else {
      byRef = MI::insert(k, step, byRef);
      byMove = MI::insert(k, step, std::move(byMove));
    }
  }
  EXPECT_EQ(D::showTree(byRef), D::showTree(byMove));
  EXPECT_TRUE(D::valid(byMove));
}

TEST(MapInPlace, UnsharedMapKeepsItsNodes) {
  OM m = MI::insert(2, 20, MI::insert(1, 10, MI::insert(3, 30, OM())));
  const auto* root = m.node();
  // Replacing a present value and inserting below without a rotation keep the root node.
  m = MI::insert(2, 21, std::move(m));
  EXPECT_EQ(m.node(), root);
  m = MI::insert(4, 40, std::move(m));
  EXPECT_EQ(m.node(), root);
  EXPECT_EQ(entries(m), (std::vector<std::pair<int, int>>{{1, 10}, {2, 21}, {3, 30}, {4, 40}}));
  m = MI::delete_(4, std::move(m));
  EXPECT_EQ(m.node(), root);
  EXPECT_EQ(m.size(), 3);
}

TEST(MapInPlace, HeldInputsAreNeverTouched) {
  OM m = upTo(50);
  // A lookup handle holds a count on its node: that node must be copied, not rewritten.
  auto held = MI::lookup(25, m);
  ASSERT_TRUE(held);
  m = MI::insert(25, -1, std::move(m));
  EXPECT_EQ(held->force(), 250);
  EXPECT_EQ(MI::find(25, m), -1);

  // An older version shares the root: the update copies the whole path.
  const OM old = m;
  const auto* oldRoot = old.node();
  m = MI::delete_(10, std::move(m));
  m = MI::insert(1000, 1, std::move(m));
  EXPECT_EQ(old.node(), oldRoot);
  EXPECT_EQ(old.size(), 50);
  EXPECT_TRUE(MI::member(10, old));
  EXPECT_FALSE(MI::member(1000, old));
  EXPECT_TRUE(D::valid(old));
}

TEST(MapInPlace, ArgumentIsLeftEmptyAndAbsentKeysChangeNothing) {
  OM m = upTo(10);
  OM taken = std::move(m);
  OM r = MI::delete_(99, std::move(taken));
  EXPECT_TRUE(taken.isTip());
  EXPECT_EQ(r.size(), 10);
  EXPECT_TRUE(D::valid(r));
  OM e = MI::delete_(1, OM());
  EXPECT_TRUE(e.isTip());
}

// The searches agree with std::map on 64-bit keys across the whole range (signed and
// unsigned), present and absent.
TEST(MapSearch, AgreesWithStdMapOnWideKeys) {
  std::mt19937_64 rng(5);
  MI::Map<std::int64_t, int> s;
  MI::Map<std::uint64_t, int> u;
  std::map<std::int64_t, int> sm;
  std::map<std::uint64_t, int> um;
  for (int i = 0; i < 800; ++i) {
    const std::uint64_t x = rng() >> (rng() % 64);
    s = MI::insert(static_cast<std::int64_t>(x), i, std::move(s));
    u = MI::insert(x, i, std::move(u));
    sm[static_cast<std::int64_t>(x)] = i;
    um[x] = i;
  }
  for (int i = 0; i < 1600; ++i) {
    const std::uint64_t x = (i % 2) ? rng() >> (rng() % 64) : std::next(um.begin(), static_cast<long>(rng() % um.size()))->first;
    const auto sx = static_cast<std::int64_t>(x);
    ASSERT_EQ(MI::member(sx, s), sm.count(sx) == 1);
    ASSERT_EQ(MI::member(x, u), um.count(x) == 1);
    auto found = MI::lookup(x, u);
    ASSERT_EQ(found.has_value(), um.count(x) == 1);
    if (found) {
      ASSERT_EQ(found->force(), um[x]);
    }
    ASSERT_EQ(MI::findWithDefault(-1, sx, s), sm.count(sx) ? sm[sx] : -1);
  }
}

// A client ordering sees exactly the calls of the copying update.
TEST(MapInPlace, ClientOrderingSeesTheSameCalls) {
  using LM = MI::Map<int, int, LogOrd>;
  LM a, b;
  for (int k : {5, 2, 8, 1, 9, 3}) {
    a = MI::insert(k, k, a);
    b = MI::insert(k, k, b);
  }
  LogOrd::log().clear();
  a = MI::insert(4, 0, a);
  a = MI::delete_(8, a);
  const auto copying = LogOrd::log();
  LogOrd::log().clear();
  b = MI::insert(4, 0, std::move(b));
  b = MI::delete_(8, std::move(b));
  EXPECT_EQ(LogOrd::log(), copying);
  EXPECT_EQ(entries(a), entries(b));
}

// A value-strict insertion evaluates the value before anything is rewritten, so a throwing
// value leaves no half-changed tree behind (the argument was taken, the result not made).
TEST(MapInPlace, StrictValueThatThrowsChangesNothingShared) {
  OM m = upTo(20);
  const OM old = m;
  auto bad = zelbase::Lazy<int>::defer([]() -> int { throw std::runtime_error("boom"); });
  EXPECT_THROW((void)MS::insert(3, bad, std::move(m)), std::runtime_error);
  EXPECT_EQ(entries(old), entries(upTo(20)));
}

// A lookup handle on a ready plain value owns a copy of it: the lookup takes no count, so
// the map stays held once and its next rvalue update still rewrites in place, while the
// handle keeps the value it found. Deferred and non-plain values are held through their
// node, which the update then copies.
TEST(MapLookupHandle, PlainReadyValuesAreCopiedOthersHeld) {
  OM m = upTo(50);
  const auto nodeOf = [](int k, const OM& t) { return MI::detail::findNode<int, int, zelbase::Ord<int>>(k, t.node()); };
  const auto* root = m.node();
  const auto* node = nodeOf(25, m);
  auto held = MI::lookup(25, m);
  ASSERT_TRUE(held);
  EXPECT_TRUE(held->isReady());
  EXPECT_TRUE(zelbase::sameObject(*held, MI::lookup(25, m).value()));
  EXPECT_TRUE(node->soleReference());
  m = MI::insert(25, -1, std::move(m));
  EXPECT_EQ(m.node(), root);
  EXPECT_EQ(nodeOf(25, m), node);
  EXPECT_EQ(held->force(), 250);
  m = OM();
  EXPECT_EQ(held->force(), 250);

  // A deferred value: the handle holds the node, which the update copies.
  OM d = MI::adjust([](int x) { return x + 1; }, 7, upTo(20));
  auto deferred = MI::lookup(7, d);
  ASSERT_TRUE(deferred);
  EXPECT_FALSE(deferred->isReady());
  d = MI::insert(7, -7, std::move(d));
  EXPECT_EQ(deferred->force(), 71);
  EXPECT_EQ(MI::find(7, d), -7);
  d = OM();
  EXPECT_EQ(deferred->force(), 71);

  // A value that is not plain: held through its node, no copy of the string.
  MI::Map<int, std::string> s;
  for (int i = 0; i < 20; ++i) s = MI::insert(i, std::string(40, static_cast<char>('a' + i)), std::move(s));
  auto str = MI::lookup(3, s);
  ASSERT_TRUE(str);
  const std::string* stored = &MI::lookup(3, s)->force();
  EXPECT_EQ(&str->force(), stored);
  s = MI::insert(3, std::string("x"), std::move(s));
  s = MI::Map<int, std::string>();
  EXPECT_EQ(str->force(), std::string(40, 'd'));
}

// Copies and assignments of a handle read their own cell, whichever kind it holds, after
// the map and the handle copied from are gone.
TEST(MapLookupHandle, CopiesOutliveTheirSource) {
  using DM = MI::Map<int, double>;
  DM m;
  for (int i = 0; i < 10; ++i) m = MI::insert(i, i + 0.5, std::move(m));
  m = MI::adjust([](double x) { return -x; }, 4, m);
  std::vector<MI::Found<int, double, zelbase::Ord<int>>> kept;
  for (int k : {4, 5, 11}) {
    auto f = MI::lookup(k, m);
    auto copy = f;
    MI::Found<int, double, zelbase::Ord<int>> assigned;
    EXPECT_EQ(assigned, std::nullopt);
    assigned = copy;
    const auto& alias = assigned;
    assigned = alias;
    kept.push_back(assigned);
  }
  m = DM();
  ASSERT_TRUE(kept[0] && kept[1]);
  EXPECT_EQ(kept[0]->force(), -4.5);
  EXPECT_EQ(kept[1]->force(), 5.5);
  EXPECT_EQ(kept[2], std::nullopt);
  EXPECT_EQ(kept[2].value_or(zelbase::Lazy<double>(1.0)).force(), 1.0);
  const std::optional<zelbase::Lazy<double>> asOptional = kept[1];
  ASSERT_TRUE(asOptional);
  EXPECT_EQ(asOptional->force(), 5.5);
}

}  // namespace
