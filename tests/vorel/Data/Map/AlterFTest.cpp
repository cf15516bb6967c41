// Alteration of one entry through an effect context, along the recorded search path.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "zelbase/Functor.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"

namespace maptest {

// A context that counts the calls of its fmap (an identity otherwise).
template <class A>
struct CountedV {
  // The wrapped result; fmap reads it, applies the client function and wraps the new value.
  A value;
};
// The context tag. apply maps a value type to its wrapper, and fmaps() is a per-thread counter
// that the Functor specialisation bumps on each call, so a test can reset it to 0 and read how
// many fmaps ran.
struct Counted {
  template <class A>
  using apply = CountedV<A>;
  static int& fmaps() {
    thread_local int n = 0;
    return n;
  }
};

}  // namespace maptest

// Lets zelbase map a CountedV<A> back to the Counted context and to its value type A.
template <class A>
struct zelbase::ContextOf<maptest::CountedV<A>> {
  using type = maptest::Counted;
  using value = A;
};
// fmap applies f to the held value and wraps the result, with the result type taken from
// invoke_result; its only side effect is the count.
template <>
struct zelbase::Functor<maptest::Counted> {
  template <class F, class FA>
  static auto fmap(F&& f, FA&& fa) {
    ++maptest::Counted::fmaps();
    using B = std::remove_cvref_t<std::invoke_result_t<F&, decltype(fa.value)>>;
    return maptest::CountedV<B>{f(fa.value)};
  }
};

namespace {

namespace MI = vorel::Data::Map::Internal;
namespace D = vorel::Data::Map::Internal::Debug;
namespace BQ = vorel::Utils::Containers::Internal::BitQueue;
using M = maptest::IM;
using maptest::entries;
using maptest::keys;
using Opt = std::optional<int>;

// A cell that throws only when it is forced, so the tests can show where values are evaluated.
zelbase::Lazy<int> boomAlterF() {
  return zelbase::Lazy<int>::defer([]() -> int { throw std::runtime_error("boom"); });
}

template <class A>
maptest::CountedV<A> counted(A a) {
  return {std::move(a)};
}

// In the tree of keys 1 to 7 with root 4, key 5 is reached right then left (true, false), and
// absent 0 by three left turns past 2 and 1. The root itself gives an empty path.
TEST(MapAlterF, LookupTraceRecordsTheTurns) {
  M m = maptest::fromList({{4, 0}, {2, 0}, {6, 0}, {1, 0}, {3, 0}, {5, 0}, {7, 0}});
  auto t = MI::lookupTrace(5, m);
  ASSERT_TRUE(t.found);
  std::vector<bool> bits(BQ::toListQ(t.path).begin(), BQ::toListQ(t.path).end());
  EXPECT_EQ(bits, (std::vector<bool>{true, false}));
  auto t2 = MI::lookupTrace(0, m);
  EXPECT_FALSE(t2.found);
  std::vector<bool> bits2(BQ::toListQ(t2.path).begin(), BQ::toListQ(t2.path).end());
  EXPECT_EQ(bits2, (std::vector<bool>{false, false, false}));
  auto t3 = MI::lookupTrace(4, m);
  EXPECT_TRUE(BQ::toListQ(t3.path).empty());
}

// fmaps is reset before the six alterF calls, so the closing count of 6 means one fmap for each of
// them.
TEST(MapAlterF, IdentityRulesAndResults) {
  M m = maptest::range(30);
  auto none = [](Opt) { return counted(Opt()); };
  auto put = [](Opt) { return counted(Opt(7)); };
  auto same = [](Opt o) { return counted(o); };
  maptest::Counted::fmaps() = 0;
  EXPECT_TRUE(MI::alterF(none, 1, M()).value.isTip());
  EXPECT_EQ(entries(MI::alterF(put, 1, M()).value), (std::vector<std::pair<int, int>>{{1, 7}}));
  EXPECT_TRUE(MI::alterF(none, 1000, m).value.same(m));  // absent stays absent
  M r = MI::alterF(same, 5, m).value;  // present, unchanged value: rebuilt path
  EXPECT_FALSE(r.same(m));
  EXPECT_EQ(entries(r), entries(m));
  // Deleting a present key has to leave a valid tree, which D::valid checks along with the insert
  // below.
  M d = MI::alterF(none, 5, m).value;
  EXPECT_FALSE(MI::member(5, d));
  EXPECT_TRUE(D::valid(d));
  M ins = MI::alterF(put, 100, m).value;
  EXPECT_EQ(MI::find(100, ins), 7);
  EXPECT_TRUE(D::valid(ins));
  EXPECT_EQ(maptest::Counted::fmaps(), 6);  // exactly one fmap per call
}

// The stored cell at 5 throws when forced, yet handing it to f does not force it; only find does,
// later on.
TEST(MapAlterF, ClientFunctionAndValuesStayLazy) {
  M m = MI::insert(5, boomAlterF(), maptest::range(10));
  int calls = 0;
  // A function taking the cell receives it unforced.
  auto keep = [&](std::optional<zelbase::Lazy<int>> o) { ++calls; return counted(o); };
  M r = MI::alterF(keep, 5, m).value;
  EXPECT_EQ(calls, 1);
  EXPECT_THROW((void)MI::find(5, r), std::runtime_error);
  // With alterF (lazy) a failing new value is stored; with the strict flag it fails now.
  auto bad = [](Opt) { return counted(std::optional<zelbase::Lazy<int>>(boomAlterF())); };
  M stored = MI::alterF(bad, 3, m).value;
  EXPECT_TRUE(MI::lookup(3, stored));
  // With the Strict flag atKeyImpl forces the new value before building the map, so boom throws
  // here and not at a later lookup.
  EXPECT_THROW(MI::atKeyImpl(MI::AreWeStrict::Strict, 3, bad, m), std::runtime_error);
  M strictOk = MI::atKeyImpl(
                   MI::AreWeStrict::Strict, 3, [](Opt) { return counted(Opt(1)); }, m)
                   .value;
  // A strict alteration stores an already evaluated cell, which isReady reports.
  EXPECT_TRUE(MI::lookup(3, strictOk)->isReady());
}

// f gives three options for one key, so the list context yields three maps. Both nullopts produce
// the very same tree, which same() compares by identity.
TEST(MapAlterF, ListContextSharesTheDeletion) {
  M m = maptest::range(20);
  auto both = [](Opt o) { return std::vector<Opt>{std::nullopt, o, std::nullopt}; };
  std::vector<M> rs = MI::alterF(both, 6, m);
  ASSERT_EQ(rs.size(), 3u);
  EXPECT_TRUE(rs[0].same(rs[2]));  // the deletion is computed once
  EXPECT_FALSE(MI::member(6, rs[0]));
  EXPECT_EQ(entries(rs[1]), entries(m));
  // Recorded effects pass through.
  auto rec = MI::alterF([](Opt o) { return zelbase::record("seen", o ? Opt(*o + 1) : Opt(0)); }, 6, m);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"seen"}));
  EXPECT_EQ(MI::find(6, rec.value), 61);
  // The optional context: no map when f gives no action.
  auto nothing = MI::alterF([](Opt) { return std::optional<Opt>(); }, 6, m);
  EXPECT_FALSE(nothing);
}

// atKeyIdentity returns m itself when an absent key stays absent. A lazy atKeyPlain turns 40 into
// 41 with the size still 20, and a strict one with a failing value throws.
TEST(MapAlterF, AtKeyPlain) {
  M m = maptest::range(20);
  EXPECT_TRUE(MI::atKeyIdentity(
                  1000, [](Opt) { return Opt(); }, m)
                  .same(m));
  M a = MI::atKeyPlain(
      MI::AreWeStrict::Lazy, 4, [](Opt o) { return Opt(*o + 1); }, m);
  EXPECT_EQ(MI::find(4, a), 41);
  EXPECT_EQ(a.size(), 20);
  EXPECT_THROW(MI::atKeyPlain(
                   MI::AreWeStrict::Strict, 4, [](Opt) { return std::optional<zelbase::Lazy<int>>(boomAlterF()); }, m),
               std::runtime_error);
}

TEST(MapAlterF, PathsLongerThanTheQueueStillFindTheirNode) {
  // A right spine of 140 nodes, built by hand (it breaks the balance rule, not the order).
  M spine;
  // Built from 139 down, each new node takes the previous spine as its right child with size + 1.
  // Key 139 therefore sits 139 right turns below the root.
  for (int k = 139; k >= 0; --k) spine = MI::Bin<int, int, maptest::IntOrd>(spine.size() + 1, k, k, M(), spine);
  ASSERT_TRUE(D::ordered(spine));
  M r = MI::alterF([](Opt o) { return counted(Opt(*o + 1000)); }, 139, spine).value;
  EXPECT_EQ(MI::find(139, r), 1139);
  EXPECT_EQ(keys(r), keys(spine));
  EXPECT_TRUE(D::ordered(r));
  M d = MI::alterF([](Opt) { return counted(Opt()); }, 135, spine).value;
  EXPECT_FALSE(MI::member(135, d));
  EXPECT_EQ(d.size(), 139);
  EXPECT_TRUE(D::ordered(d));
}

// Three seeds with 1500 random steps each over keys 0 to 149. f deletes when v is 0 or the stored
// value is even, and otherwise adds v to the stored value (or to 0). alterF in the identity
// context and atKeyIdentity run side by side with a std::map model.
TEST(MapProperty, AlterFAgainstStdMap) {
  for (unsigned seed : {3u, 5u, 8u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::map<int, int> model;
    M m, p;
    for (int step = 0; step < 1500; ++step) {
      int k = static_cast<int>(rng() % 150);
      int v = static_cast<int>(rng() % 7);
      auto f = [v](Opt o) -> Opt {
        if (v == 0) return std::nullopt;
        if (o && *o % 2 == 0) return std::nullopt;
        return (o ? *o : 0) + v;
      };
      m = MI::alterF([&](Opt o) { return zelbase::IdentityV<Opt>{f(o)}; }, k, m).value;
      p = MI::atKeyIdentity(k, f, p);
      auto it = model.find(k);
      Opt n = f(it == model.end() ? Opt() : Opt(it->second));
      // The model applies f the same way: a result is stored, and no result erases the key if it
      // is present.
      if (n) model[k] = *n;
      else if (it != model.end())
        model.erase(it);
      ASSERT_TRUE(D::valid(m)) << step;
      ASSERT_TRUE(D::valid(p)) << step;
    }
    EXPECT_EQ(entries(m), maptest::entries(model));
    EXPECT_EQ(entries(p), maptest::entries(model));
  }
}

}  // namespace
