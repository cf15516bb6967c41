// Updates of containers passed as rvalues that fail part way. The update may rewrite the
// nodes that only the container holds, but when it throws (a key comparison, a combining
// function, a key copy or an allocation fails) the container handed in must hold exactly
// what it held before and pass its validity check, as with the copying update.
//
// Every row of the tables below is run with the n-th fault of each kind injected, for
// n = 1, 2, ... until the update completes, so each point where the update can fail (at
// the root, in the middle, at a leaf, on the way back up) is met once.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Lazy.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Pool.hpp"
#include "vorel/Data/IntMap/Check.hpp"
#include "vorel/Data/IntMap/Internal.hpp"
#include "vorel/Data/IntMap/Strict/Internal.hpp"
#include "vorel/Data/IntSet/Internal.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"
#include "vorel/Data/Map/Strict/Internal.hpp"
#include "vorel/Data/Set/Internal.hpp"

// --- fault injection -------------------------------------------------------------------

namespace {

struct Injected : std::runtime_error {
  Injected() : std::runtime_error("injected fault") {}
};

enum class Fault { Compare,
                   Copy,
                   Call,
                   Alloc };
const char* name(Fault f) {
  switch (f) {
    case Fault::Compare: return "comparison";
    case Fault::Copy: return "key copy";
    case Fault::Call: return "combining function";
    case Fault::Alloc: return "allocation";
  }
  return "?";
}

// One kind of event is armed at a time; the n-th such event throws.
struct Faults {
  static inline Fault kind = Fault::Compare;
  static inline long left = 0;  // 0: disarmed
  static void arm(Fault f, long n) {
    kind = f;
    left = n;
  }
  static void disarm() { left = 0; }
  static bool hit(Fault f) { return left > 0 && kind == f && --left == 0; }
  static void at(Fault f) {
    if (hit(f)) throw Injected();
  }
};

}  // namespace

// The replaced allocation functions below pair malloc with free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Allocations go through here so that the n-th can fail. Node memory comes from the pool
// unless it is bypassed (the sanitizer builds), so only there do node allocations fail.
void* operator new(std::size_t n) {
  if (Faults::hit(Fault::Alloc)) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A key whose copies and comparisons can fail.
struct Key {
  int v;
  Key(int x) : v(x) {}  // NOLINT: converting, as the tests spell keys as ints
  Key(const Key& o) : v(o.v) { Faults::at(Fault::Copy); }
  Key(Key&& o) noexcept = default;
  Key& operator=(const Key& o) {
    Faults::at(Fault::Copy);
    v = o.v;
    return *this;
  }
  Key& operator=(Key&& o) noexcept = default;
  ~Key() = default;
};

struct FallibleOrd : zelbase::OrdFromCompare<FallibleOrd, Key> {
  static zelbase::Ordering compare(const Key& a, const Key& b) {
    Faults::at(Fault::Compare);
    return a.v < b.v ? zelbase::LT : (b.v < a.v ? zelbase::GT : zelbase::EQ);
  }
};

int combine(int a, int b) {
  Faults::at(Fault::Call);
  return a * 1000 + b;
}

// Runs `attempt` (which returns false when the update threw) with the n-th fault of kind
// f for n = 1, 2, ... until an attempt completes; `unchanged` checks the container after
// each failed one. Gives the number of failed attempts.
template <class Attempt, class Unchanged>
long everyFault(Fault f, Attempt attempt, Unchanged unchanged) {
  for (long n = 1;; ++n) {
    Faults::arm(f, n);
    bool done = false;
    try {
      done = attempt();
    } catch (...) {
      Faults::disarm();
      throw;
    }
    Faults::disarm();
    if (done) return n - 1;
    unchanged();
    if (::testing::Test::HasFatalFailure() || n > 100000) return n;
  }
}

constexpr Fault allFaults[] = {Fault::Compare, Fault::Copy, Fault::Call, Fault::Alloc};

// Who else holds part of the container while it is updated.
enum class Sharing { None,
                     LeftSubtree,
                     Whole };
constexpr Sharing allSharings[] = {Sharing::None, Sharing::LeftSubtree, Sharing::Whole};
const char* name(Sharing s) {
  switch (s) {
    case Sharing::None: return "held once";
    case Sharing::LeftSubtree: return "left subtree shared";
    case Sharing::Whole: return "whole tree shared";
  }
  return "?";
}

// --- Map and Set -----------------------------------------------------------------------

namespace MI = vorel::Data::Map::Internal;
namespace MapStrictIn = vorel::Data::Map::Strict::Internal;
namespace SI = vorel::Data::Set::Internal;

using M = MI::Map<Key, int, FallibleOrd>;
using S = SI::Set<Key, FallibleOrd>;
using Entries = std::vector<std::pair<int, int>>;

Entries entriesOf(const M& m) {
  Entries out;
  for (const auto& [k, v] : m) out.emplace_back(k.v, v);
  return out;
}
std::vector<int> elementsOf(const S& s) {
  std::vector<int> out;
  for (const Key& k : s) out.push_back(k.v);
  return out;
}

// 300 even keys inserted in a scrambled order; the map is held once.
M evenMap() {
  M m;
  std::mt19937 rng(29);
  std::vector<int> ks;
  for (int i = 0; i < 300; ++i) ks.push_back(2 * i);
  std::shuffle(ks.begin(), ks.end(), rng);
  for (int k : ks) m = MI::insert(Key(k), k + 1, std::move(m));
  return m;
}
S evenSet() {
  S s;
  std::mt19937 rng(29);
  std::vector<int> ks;
  for (int i = 0; i < 300; ++i) ks.push_back(2 * i);
  std::shuffle(ks.begin(), ks.end(), rng);
  for (int k : ks) s = SI::insert(Key(k), std::move(s));
  return s;
}

// Keys met at the root, half way down and at a leaf (present), beside each of them and
// beyond both ends (absent).
template <class T>
std::vector<int> probeKeys(const T& t, int (*keyOf)(const T&)) {
  std::vector<int> path;
  for (const T* n = &t; !n->isTip(); n = n->left().isTip() ? &n->right() : &n->left()) path.push_back(keyOf(*n));
  const int root = path.front(), middle = path[path.size() / 2], leaf = path.back();
  return {root, middle, leaf, root + 1, middle - 1, leaf + 1, -1, 1000};
}
int mapKey(const M& m) { return m.key().v; }
int setKey(const S& s) { return s.element().v; }

struct MapRow {
  const char* op;
  // The update by rvalue, and the same by the copying overload.
  std::function<M(const Key&, M&&)> owned;
  std::function<M(const Key&, const M&)> copying;
};

const std::vector<MapRow>& mapRows() {
  static const std::vector<MapRow> rows = {
      {"insert", [](const Key& k, M&& m) { return MI::insert(k, 7, std::move(m)); },
       [](const Key& k, const M& m) { return MI::insert(k, 7, m); }},
      {"insertWith", [](const Key& k, M&& m) { return MI::insertWith(combine, k, 7, std::move(m)); },
       [](const Key& k, const M& m) { return MI::insertWith(combine, k, 7, m); }},
      {"delete", [](const Key& k, M&& m) { return MI::delete_(k, std::move(m)); },
       [](const Key& k, const M& m) { return MI::delete_(k, m); }},
      {"strict insert", [](const Key& k, M&& m) { return MapStrictIn::insert(k, 7, std::move(m)); },
       [](const Key& k, const M& m) { return MapStrictIn::insert(k, 7, m); }},
      {"strict insertWith", [](const Key& k, M&& m) { return MapStrictIn::insertWith(combine, k, 7, std::move(m)); },
       [](const Key& k, const M& m) { return MapStrictIn::insertWith(combine, k, 7, m); }},
  };
  return rows;
}

TEST(OwnedUpdate, MapKeepsItsEntriesWhenTheUpdateThrows) {
  namespace D = vorel::Data::Map::Internal::Debug;
  const M base = evenMap();
  const Entries baseEntries = entriesOf(base);
  const std::vector<int> probes = probeKeys<M>(base, mapKey);
  long failures = 0;
  for (const MapRow& row : mapRows()) {
    for (int probe : probes) {
      for (Fault f : allFaults) {
        for (Sharing sharing : allSharings) {
          SCOPED_TRACE(std::string(row.op) + " of " + std::to_string(probe) + ", failing " + name(f) + ", " +
                       name(sharing));
          // A fresh copy of every node, so that the map is held once.
          M m = MI::map([](int v) { return v; }, base);
          const Key key(probe);
          const Entries expected = entriesOf(row.copying(key, m));
          M kept;
          if (sharing == Sharing::LeftSubtree) kept = m.left();
          if (sharing == Sharing::Whole) kept = m;
          const Entries keptEntries = entriesOf(kept);
          if (sharing == Sharing::None) {
            ASSERT_TRUE(m.ref()->soleReference());
          }
          M result;
          failures += everyFault(
              f,
              [&] {
                try {
                  result = row.owned(key, std::move(m));
                  return true;
                } catch (const Injected&) {
                } catch (const std::bad_alloc&) {
                }
                return false;
              },
              [&] {
                ASSERT_TRUE(D::valid(m));
                ASSERT_EQ(entriesOf(m), baseEntries);
                ASSERT_EQ(entriesOf(kept), keptEntries);
                // Nothing was left holding a count on the map.
                if (sharing == Sharing::None) {
                  ASSERT_TRUE(m.ref()->soleReference());
                }
              });
          if (HasFatalFailure()) return;
          ASSERT_TRUE(D::valid(result));
          ASSERT_EQ(entriesOf(result), expected);
          ASSERT_EQ(entriesOf(kept), keptEntries);
        }
      }
    }
  }
  // The faults were met: comparisons, key copies and the strict combining function at least.
  EXPECT_GT(failures, 300);
}

struct SetRow {
  const char* op;
  std::function<S(const Key&, S&&)> owned;
  std::function<S(const Key&, const S&)> copying;
};

TEST(OwnedUpdate, SetKeepsItsElementsWhenTheUpdateThrows) {
  const std::vector<SetRow> rows = {
      {"insert", [](const Key& k, S&& s) { return SI::insert(k, std::move(s)); },
       [](const Key& k, const S& s) { return SI::insert(k, s); }},
      {"delete", [](const Key& k, S&& s) { return SI::delete_(k, std::move(s)); },
       [](const Key& k, const S& s) { return SI::delete_(k, s); }},
  };
  const S base = evenSet();
  const std::vector<int> baseElements = elementsOf(base);
  const std::vector<int> probes = probeKeys<S>(base, setKey);
  long failures = 0;
  for (const SetRow& row : rows) {
    for (int probe : probes) {
      for (Fault f : allFaults) {
        for (Sharing sharing : allSharings) {
          SCOPED_TRACE(std::string(row.op) + " of " + std::to_string(probe) + ", failing " + name(f) + ", " +
                       name(sharing));
          S s = SI::fromDistinctAscList<Key, FallibleOrd>(std::vector<Key>(baseElements.begin(), baseElements.end()));
          ASSERT_TRUE(SI::valid(s));
          const Key key(probe);
          const std::vector<int> expected = elementsOf(row.copying(key, s));
          S kept;
          if (sharing == Sharing::LeftSubtree) kept = s.left();
          if (sharing == Sharing::Whole) kept = s;
          const std::vector<int> keptElements = elementsOf(kept);
          S result;
          failures += everyFault(
              f,
              [&] {
                try {
                  result = row.owned(key, std::move(s));
                  return true;
                } catch (const Injected&) {
                } catch (const std::bad_alloc&) {
                }
                return false;
              },
              [&] {
                ASSERT_TRUE(SI::valid(s));
                ASSERT_EQ(elementsOf(s), baseElements);
                ASSERT_EQ(elementsOf(kept), keptElements);
                if (sharing == Sharing::None) {
                  ASSERT_TRUE(s.ref()->soleReference());
                }
              });
          if (HasFatalFailure()) return;
          ASSERT_TRUE(SI::valid(result));
          ASSERT_EQ(elementsOf(result), expected);
          ASSERT_EQ(elementsOf(kept), keptElements);
        }
      }
    }
  }
  EXPECT_GT(failures, 100);
}

// The combining function of the value-strict insertWith runs at once: when it throws at
// the root, half way down or at a leaf of a large map held once, nothing is lost.
TEST(OwnedUpdate, StrictInsertWithThrowingFunctionKeepsTheMap) {
  namespace D = vorel::Data::Map::Internal::Debug;
  M m = evenMap();
  const Entries before = entriesOf(m);
  for (int probe : probeKeys<M>(m, mapKey)) {
    if (probe % 2 != 0 || probe < 0 || probe >= 600) continue;
    const Key k(probe);
    EXPECT_THROW(m = MapStrictIn::insertWith([](int, int) -> int { throw Injected(); }, k, 1, std::move(m)), Injected);
    ASSERT_EQ(m.size(), 300);
    ASSERT_TRUE(D::valid(m));
    ASSERT_EQ(entriesOf(m), before);
  }
}

// Updates by rvalue rebalance as the copying updates do, also where parts of the tree are
// held elsewhere (so a rotation meets shared nodes), and no other holder sees a change.
TEST(OwnedUpdate, RebalancingMatchesCopyingUpdatesAroundSharedParts) {
  namespace D = vorel::Data::Map::Internal::Debug;
  using IM2 = MI::Map<int, int>;
  using IS2 = SI::Set<int>;
  for (unsigned seed = 1; seed <= 3; ++seed) {
    std::mt19937 rng(seed);
    IM2 mRef, mMove;
    IS2 sRef, sMove;
    std::vector<std::pair<IM2, std::string>> keptMaps;
    std::vector<std::pair<IS2, std::string>> keptSets;
    for (int step = 0; step < 2000; ++step) {
      const int k = static_cast<int>(rng() % 500);
      // Sometimes another holder keeps the whole tree or a subtree some levels down.
      if (rng() % 16 == 0 && mMove.isBin()) {
        const IM2* t = &mMove;
        for (unsigned d = rng() % 5; d > 0; --d) {
          const IM2* next = rng() % 2 ? &t->left() : &t->right();
          if (next->isTip()) break;
          t = next;
        }
        keptMaps.emplace_back(*t, D::showTree(*t));
        const IS2* u = &sMove;
        for (unsigned d = rng() % 5; d > 0 && u->isBin() && !u->left().isTip(); --d) u = &u->left();
        keptSets.emplace_back(*u, SI::showTree(*u));
      }
      if (rng() % 3 == 0) {
        mRef = MI::delete_(k, mRef);
        mMove = MI::delete_(k, std::move(mMove));
        sRef = SI::delete_(k, sRef);
        sMove = SI::delete_(k, std::move(sMove));
      } else {
        mRef = MI::insert(k, step, mRef);
        mMove = MI::insert(k, step, std::move(mMove));
        sRef = SI::insert(k, sRef);
        sMove = SI::insert(k, std::move(sMove));
      }
      if (step % 50 == 0) {
        ASSERT_EQ(D::showTree(mMove), D::showTree(mRef)) << "seed " << seed << " step " << step;
        ASSERT_EQ(SI::showTree(sMove), SI::showTree(sRef)) << "seed " << seed << " step " << step;
      }
    }
    ASSERT_EQ(D::showTree(mMove), D::showTree(mRef));
    ASSERT_TRUE(D::valid(mMove));
    ASSERT_EQ(SI::showTree(sMove), SI::showTree(sRef));
    ASSERT_TRUE(SI::valid(sMove));
    for (const auto& [t, shown] : keptMaps) ASSERT_EQ(D::showTree(t), shown);
    for (const auto& [t, shown] : keptSets) ASSERT_EQ(SI::showTree(t), shown);
  }
}

// An insertion into a map held once rewrites its nodes in place, rotations included: apart
// from the new leaf it makes no node, so every node of the map is still in it afterwards
// (only an insertion that rebalances two levels at once rebuilds the path below the upper
// one, which is rare).
TEST(OwnedUpdate, InsertionIntoAMapHeldOnceKeepsItsNodes) {
  using IM2 = MI::Map<std::int64_t, std::int64_t>;
  std::mt19937_64 rng(5);
  IM2 m;
  for (int i = 0; i < 2000; ++i) {
    const auto k = static_cast<std::int64_t>(rng());
    m = MI::insert(k, k, std::move(m));
  }
  const auto nodesOf = [](const IM2& t) {
    std::vector<const void*> out;
    for (auto it = t.begin(); it != t.end(); ++it) out.push_back(&it.node());
    std::sort(out.begin(), out.end());
    return out;
  };
  int keptAll = 0;
  const int inserts = 500;
  for (int i = 0; i < inserts; ++i) {
    const std::vector<const void*> before = nodesOf(m);
    const auto k = static_cast<std::int64_t>(rng());
    m = MI::insert(k, k, std::move(m));
    const std::vector<const void*> after = nodesOf(m);
    ASSERT_EQ(after.size(), before.size() + 1);
    keptAll += std::includes(after.begin(), after.end(), before.begin(), before.end());
  }
  EXPECT_GE(keptAll, inserts * 95 / 100);
  EXPECT_TRUE(vorel::Data::Map::Internal::Debug::valid(m));
}

// --- IntSet and IntMap -----------------------------------------------------------------

namespace IntSetIn = vorel::Data::IntSet::Internal;
namespace IntMapIn = vorel::Data::IntMap::Internal;
namespace IntMapStrictIn = vorel::Data::IntMap::Strict::Internal;

std::string checkIntSet(const IntSetIn::IntSet& t, bool root = true, std::uint64_t parentMask = 0) {
  if (t.isNil()) return root ? "" : "Nil below the root";
  if (t.isTip()) {
    if (t.bitmap() == 0) return "empty bitmap";
    if ((static_cast<std::uint64_t>(t.prefix()) & 63) != 0) return "tip prefix not aligned";
    return "";
  }
  const auto p = static_cast<std::uint64_t>(t.prefix());
  const auto m = static_cast<std::uint64_t>(t.mask());
  if (std::popcount(m) != 1 || m < 64) return "bad mask";
  if (!root && m >= parentMask) return "child mask not smaller";
  if ((p & (m | (m - 1))) != 0) return "prefix has bits at or below the mask";
  if (t.left().isNil() || t.right().isNil()) return "empty child";
  for (bool right : {false, true}) {
    const IntSetIn::IntSet c = right ? t.right() : t.left();
    const auto cp = static_cast<std::uint64_t>(c.prefix());
    if ((cp & ~(m | (m - 1))) != p) return "child outside the prefix";
    if (((cp & m) != 0) != right) return "child on the wrong side";
    std::string e = checkIntSet(c, false, m);
    if (!e.empty()) return e;
  }
  return "";
}

// Keys spread over the whole range, both signs, some sharing a leaf.
std::vector<std::int64_t> spreadKeys() {
  std::vector<std::int64_t> ks;
  std::mt19937_64 rng(32);
  for (int i = 0; i < 200; ++i) {
    const auto r = static_cast<std::int64_t>(rng());
    ks.push_back(i % 3 == 0 ? r : r % 100000);
  }
  return ks;
}
const std::vector<std::int64_t> intProbes = {
    0,
    1,
    -1,
    99999,
    -99999,
    64,
    12345,
    INT64_MIN,
    INT64_MAX,
    1LL << 40,
};

TEST(OwnedUpdate, IntSetKeepsItsMembersWhenAnAllocationFails) {
  using Op = std::function<IntSetIn::IntSet(std::int64_t, IntSetIn::IntSet &&)>;
  using CopyOp = std::function<IntSetIn::IntSet(std::int64_t, const IntSetIn::IntSet&)>;
  const std::vector<std::tuple<const char*, Op, CopyOp>> rows = {
      {"insert", [](std::int64_t k, IntSetIn::IntSet&& s) { return IntSetIn::insert(k, std::move(s)); },
       [](std::int64_t k, const IntSetIn::IntSet& s) { return IntSetIn::insert(k, s); }},
      {"delete", [](std::int64_t k, IntSetIn::IntSet&& s) { return IntSetIn::delete_(k, std::move(s)); },
       [](std::int64_t k, const IntSetIn::IntSet& s) { return IntSetIn::delete_(k, s); }},
  };
  const std::vector<std::int64_t> ks = spreadKeys();
  std::vector<std::int64_t> probes = intProbes;
  probes.insert(probes.end(), ks.begin(), ks.begin() + 10);
  for (const auto& [op, owned, copying] : rows) {
    for (std::int64_t probe : probes) {
      for (Sharing sharing : allSharings) {
        SCOPED_TRACE(std::string(op) + " of " + std::to_string(probe) + ", " + name(sharing));
        IntSetIn::IntSet s = IntSetIn::fromList(ks);
        const std::vector<std::int64_t> before(s.begin(), s.end());
        const IntSetIn::IntSet expectedSet = copying(probe, s);
        const std::vector<std::int64_t> expected(expectedSet.begin(), expectedSet.end());
        IntSetIn::IntSet kept;
        if (sharing == Sharing::LeftSubtree) kept = s.left();
        if (sharing == Sharing::Whole) kept = s;
        const std::vector<std::int64_t> keptMembers(kept.begin(), kept.end());
        IntSetIn::IntSet result;
        everyFault(
            Fault::Alloc,
            [&] {
              try {
                result = owned(probe, std::move(s));
                return true;
              } catch (const std::bad_alloc&) {
              }
              return false;
            },
            [&] {
              ASSERT_EQ(checkIntSet(s), "");
              ASSERT_EQ(std::vector<std::int64_t>(s.begin(), s.end()), before);
              ASSERT_EQ(std::vector<std::int64_t>(kept.begin(), kept.end()), keptMembers);
            });
        if (HasFatalFailure()) return;
        ASSERT_EQ(checkIntSet(result), "");
        ASSERT_EQ(std::vector<std::int64_t>(result.begin(), result.end()), expected);
      }
    }
  }
}

TEST(OwnedUpdate, IntMapKeepsItsEntriesWhenTheUpdateThrows) {
  using IMap = IntMapIn::IntMap<int>;
  using Op = std::function<IMap(std::int64_t, IMap &&)>;
  using CopyOp = std::function<IMap(std::int64_t, const IMap&)>;
  const zelbase::Lazy<int> failing = zelbase::Lazy<int>::defer([]() -> int { throw Injected(); });
  const std::vector<std::tuple<const char*, Op, CopyOp>> rows = {
      {"insert", [](std::int64_t k, IMap&& m) { return IntMapIn::insert(k, 7, std::move(m)); },
       [](std::int64_t k, const IMap& m) { return IntMapIn::insert(k, 7, m); }},
      {"strict insert", [](std::int64_t k, IMap&& m) { return IntMapStrictIn::insert(k, 7, std::move(m)); },
       [](std::int64_t k, const IMap& m) { return IntMapStrictIn::insert(k, 7, m); }},
      {"delete", [](std::int64_t k, IMap&& m) { return IntMapIn::delete_(k, std::move(m)); },
       [](std::int64_t k, const IMap& m) { return IntMapIn::delete_(k, m); }},
  };
  const std::vector<std::int64_t> ks = spreadKeys();
  std::vector<std::int64_t> probes = intProbes;
  probes.insert(probes.end(), ks.begin(), ks.begin() + 10);
  auto build = [&] {
    IMap m;
    for (std::int64_t k : ks) m = IntMapIn::insert(k, static_cast<int>(k % 1000), std::move(m));
    return m;
  };
  for (const auto& [op, owned, copying] : rows) {
    for (std::int64_t probe : probes) {
      for (Sharing sharing : allSharings) {
        SCOPED_TRACE(std::string(op) + " of " + std::to_string(probe) + ", " + name(sharing));
        IMap m = build();
        const auto before = intmap_test::entries(m);
        const auto expected = intmap_test::entries(copying(probe, m));
        IMap kept;
        if (sharing == Sharing::LeftSubtree) kept = m.left();
        if (sharing == Sharing::Whole) kept = m;
        const auto keptEntries = intmap_test::entries(kept);
        IMap result;
        everyFault(
            Fault::Alloc,
            [&] {
              try {
                result = owned(probe, std::move(m));
                return true;
              } catch (const std::bad_alloc&) {
              }
              return false;
            },
            [&] {
              ASSERT_EQ(intmap_test::checkTrie(m), "");
              ASSERT_EQ(intmap_test::entries(m), before);
              ASSERT_EQ(intmap_test::entries(kept), keptEntries);
            });
        if (HasFatalFailure()) return;
        ASSERT_EQ(intmap_test::checkTrie(result), "");
        ASSERT_EQ(intmap_test::entries(result), expected);
        // A value-strict insertion of a value that fails when forced stores nothing.
        if (std::string(op) == "strict insert") {
          EXPECT_THROW(result = IntMapStrictIn::insert(probe, failing, std::move(result)), Injected);
          ASSERT_EQ(intmap_test::entries(result), expected);
        }
      }
    }
  }
}

}  // namespace
