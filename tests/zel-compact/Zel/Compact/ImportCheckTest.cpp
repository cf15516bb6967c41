// Imports check the invariants of the containers they hand out: every import either gives
// no handle, with a reason, or a value that passes the container's own validity check and
// reads the same in place as copied out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntSet.hpp"
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"
#include "vorel/Data/Set.hpp"
#include "zel-compact/Zel/Compact.hpp"
#include "zel-compact/Zel/Compact/Serialized.hpp"
#include "zel-compact/Zel/Compact/Vorel.hpp"
#include "zel-compact/Zel/Compact/ExportSupport.hpp"

namespace C = zel::Compact;
namespace S = zel::Compact::Serialized;
namespace Map = vorel::Data::Map;
namespace MapI = vorel::Data::Map::Internal;
namespace Set = vorel::Data::Set;
namespace IntSet = vorel::Data::IntSet;
namespace IntSetI = vorel::Data::IntSet::Internal;
namespace IntMapI = vorel::Data::IntMap::Internal;
namespace Seq = vorel::Data::Sequence;
using ::testing::HasSubstr;

// An aggregate holding an ordered set; its Fields specialization lets the compact layer store it,
// so the import check must reach a bad set inside it.
struct Team {
  std::string name;
  Set::Set<int> members;
};
template <>
struct zel::Compact::Fields<Team> {
  // The member pointers list the fields the compact layer stores, in this order.
  static constexpr auto members = std::make_tuple(&Team::name, &Team::members);
};

namespace zel_compact_Zel_Compact_ImportCheckTest {

using zel_compact_test::Blocks;
using zel_compact_test::Exported;
using zel_compact_test::exportOf;

// Returns a handle on success, or nullopt with the reason written to why.
template <class T>
std::optional<C::Compact<T>> importOf(const S::SerializedCompact<T>& d, const Blocks& bytes, std::string* why) {
  return S::importCompactByteStrings(d, bytes, why);
}

// --- Validity of the integer tries (vorel keeps no checker of its own for them) ----------

// Every Bin: a one-bit mask below its parent's, a prefix with no bit at or below it, both
// children non-empty and under the prefix on the side of their mask bit; every Tip of a
// set a 64-aligned prefix and a non-empty bitmap.
template <class Trie>
bool trieValid(const Trie& t, std::uint64_t parent, std::uint64_t pm, bool right, bool set) {
  // An empty trie is valid only as the root, where pm is 0.
  if (t.isNil()) return pm == 0;
  // A map tip carries a key rather than a prefix, so the key is what gets placed against the
  // parent's prefix.
  std::uint64_t p = static_cast<std::uint64_t>(t.prefix());
  if constexpr (requires { t.key(); })
    if (!t.isBin()) p = static_cast<std::uint64_t>(t.key());
  // Clearing the bits at and below the parent's mask must leave the parent's prefix, and the bit
  // at the mask picks the side. For example, with parent 0 and mask 128, a child with prefix 128
  // has that bit set, so it must be the right child.
  if (pm != 0 && ((p & ~(pm | (pm - 1))) != parent || ((p & pm) != 0) != right)) return false;
  if (!t.isBin()) {
    // A set tip holds 64 integers in a bitmap, so its prefix must be a multiple of 64 and at least
    // one bit must be set.
    if constexpr (requires { t.bitmap(); }) return (p & 63) == 0 && t.bitmap() != 0;
    else
      return true;
  }
  const std::uint64_t m = static_cast<std::uint64_t>(t.mask());
  // The mask must be a single bit strictly below the parent's, and the prefix must have no bits at
  // or below it. With mask 128, prefix 256 passes, since 256 & 255 is 0, but 64 fails.
  if (m == 0 || (m & (m - 1)) != 0 || (pm != 0 && m >= pm) || (p & (m | (m - 1))) != 0) return false;
  // In a set, a mask below 64 would split inside the range of one tip's bitmap.
  if (set && m < 64) return false;
  if (t.left().isNil() || t.right().isNil()) return false;
  // Each child is checked against this node's prefix and mask, so the constraints of the whole
  // path carry down the recursion.
  return trieValid(t.left(), p, m, false, set) && trieValid(t.right(), p, m, true, set);
}
// The root is checked with parent 0 and mask 0, so its prefix is unconstrained.
bool isValid(const IntSet::IntSet& s) { return trieValid(s, 0, 0, false, true); }
template <class V>
bool isValid(const IntMapI::IntMap<V>& m) {
  return trieValid(m, 0, 0, false, false);
}
// Overload resolution picks the checker for each container type, so everySingleByteChange can
// validate whatever T it is given.
template <class T, class O>
bool isValid(const Set::Set<T, O>& s) {
  return Set::valid(s);
}
template <class K, class V, class O>
bool isValid(const MapI::Map<K, V, O>& m) {
  return MapI::Debug::valid(m);
}
template <class T>
bool isValid(const Seq::Seq<T>& s) {
  return vorel::Data::Sequence::Internal::valid(s);
}

// --- Reading an accepted import in place agrees with its copy ------------------------------

template <class T, class O>
void agrees(const C::SetRep<T, O>& r, const Set::Set<T, O>& s) {
  // Sizes are compared first so that the paired walk below cannot run past the end of r.
  ASSERT_EQ(r.size(), s.size());
  auto it = r.begin();
  // Walks the copy and the in-place set in step, so the region's iteration order must match the
  // copy's, and each element must also be found by an in-place search.
  for (const T& x : s) {
    ASSERT_TRUE(it != r.end());
    EXPECT_EQ(C::fromCompact<T>(it->element), x);
    EXPECT_TRUE(r.member(x));
    ++it;
  }
  EXPECT_TRUE(it == r.end());
}
template <class K, class V, class O>
void agrees(const C::MapRep<K, V, O>& r, const MapI::Map<K, V, O>& m) {
  ASSERT_EQ(r.size(), m.size());
  auto it = r.begin();
  for (const auto& [k, v] : m) {
    ASSERT_TRUE(it != r.end());
    EXPECT_EQ(C::fromCompact<K>(it->key), k);
    const auto* found = r.lookup(k);
    ASSERT_TRUE(found);
    EXPECT_EQ(C::fromCompact<V>(*found), v);
    ++it;
  }
  EXPECT_TRUE(it == r.end());
}
// Integer sets are compared only by size and membership; their order in place is not checked.
void agrees(const C::IntSetRep& r, const IntSet::IntSet& s) {
  ASSERT_EQ(r.size(), s.size());
  for (std::int64_t x : s) EXPECT_TRUE(r.member(x)) << x;
}
template <class V>
void agrees(const C::IntMapRep<V>& r, const IntMapI::IntMap<V>& m) {
  ASSERT_EQ(r.size(), m.size());
  for (const auto& [k, v] : m) {
    const auto* found = r.lookup(k);
    ASSERT_TRUE(found) << k;
    EXPECT_EQ(C::fromCompact<V>(*found), v);
  }
}
template <class E, class T>
void agrees(const C::Vector<E>& r, const Seq::Seq<T>& s) {
  ASSERT_EQ(static_cast<std::int64_t>(r.size()), s.size());
  std::size_t i = 0;
  for (const T& x : s) EXPECT_EQ(C::fromCompact<T>(r[i++]), x);
}

// Imports every variant of the export of x with one byte changed (xor 0x01, xor 0x80, 0x00,
// 0xFF at each byte): each is refused with a reason, or gives a valid container that reads
// the same in place as copied out, and that exports and imports again.
template <class T>
void everySingleByteChange(const T& x) {
  const auto e = exportOf(C::compact(x));
  std::size_t refused = 0, accepted = 0;
  // Every block, every byte and all four changes are tried, each on a fresh copy of the blocks, so
  // changes never accumulate.
  for (std::size_t b = 0; b < e.bytes.size(); ++b)
    for (std::size_t i = 0; i < e.bytes[b].size(); ++i)
      for (int op = 0; op < 4; ++op) {
        Blocks bytes = e.bytes;
        auto& c = reinterpret_cast<unsigned char&>(bytes[b][i]);
        const unsigned char before = c;
        // op 0 flips the low bit, op 1 flips the high bit, op 2 zeroes the byte and op 3 sets all
        // its bits.
        c = op == 0 ? c ^ 0x01 : op == 1 ? c ^ 0x80
                             : op == 2   ? 0x00
                                         : 0xFF;
        // A change that leaves the byte as it was, such as zeroing a byte that is already 0x00, is
        // skipped, so every import tried differs from the export.
        if (c == before) continue;
        SCOPED_TRACE("block " + std::to_string(b) + ", byte " + std::to_string(i) + ", change " + std::to_string(op));
        std::string why;
        auto back = importOf(e.description, bytes, &why);
        if (!back) {
          ++refused;
          // A refusal must always carry a non-empty reason.
          ASSERT_FALSE(why.empty());
          continue;
        }
        ++accepted;
        // An accepted import is copied out, checked for validity, compared with its in-place
        // reading, then exported again, and that re-export must import too.
        const T copy = C::fromCompact<T>(C::getCompact(*back));
        ASSERT_TRUE(isValid(copy));
        agrees(C::getCompact(*back), copy);
        auto again = exportOf(*back);
        ASSERT_TRUE(importOf(again.description, again.bytes, &why)) << why;
      }
  // Both outcomes must occur at least once, so the test fails if the checks refuse nothing or
  // accept everything.
  EXPECT_GT(refused, 0u);
  EXPECT_GT(accepted, 0u);
}

TEST(CompactImportChecks, ByteChangesRefusedOrValid_OrderedMap) {
  MapI::Map<std::int64_t, std::string> m;
  // Seven keys, including negatives and 1000000007, so the tree spans a wide range of keys.
  for (std::int64_t k : std::initializer_list<std::int64_t>{40, -7, 13, 99, 0, 1000000007, -3}) m = MapI::insert(k, "v" + std::to_string(k), m);
  everySingleByteChange(m);
}

TEST(CompactImportChecks, ByteChangesRefusedOrValid_OrderedSetOfStrings) {
  Set::Set<std::string> s{"pear", "apple", "fig", "kiwi", "date", "lime", "plum"};
  everySingleByteChange(s);
}

TEST(CompactImportChecks, ByteChangesRefusedOrValid_KeysComparedCopiedOut) {
  // Vector keys have no comparison in place: the check copies each key out once.
  MapI::Map<std::vector<int>, int> m;
  // The six keys {0,0}, {1,1}, {2,2}, {0,3}, {1,4} and {2,5} are distinct, and pairs sharing a
  // first element are ordered by their second.
  for (int i = 0; i < 6; ++i) m = MapI::insert(std::vector<int>{i % 3, i}, i, m);
  everySingleByteChange(m);
}

TEST(CompactImportChecks, ByteChangesRefusedOrValid_IntegerSet) {
  // 0 and 3 share one 64-aligned tip, while 64, 1000, 2^40, -5 and INT64_MIN each fall in others
  // far apart.
  everySingleByteChange(IntSet::IntSet{-5, 0, 3, 64, 1000, std::int64_t{1} << 40, INT64_MIN});
}

TEST(CompactImportChecks, ByteChangesRefusedOrValid_IntegerMap) {
  IntMapI::IntMap<std::string> m;
  // 64 and 65 differ only in bit 0, so they split at the lowest mask; INT64_MAX and INT64_MIN test
  // the ends of the key range.
  for (std::int64_t k : std::initializer_list<std::int64_t>{5, -3, 0, 64, 65, INT64_MAX, INT64_MIN}) m = IntMapI::insert(k, std::to_string(k), m);
  everySingleByteChange(m);
}

TEST(CompactImportChecks, ByteChangesRefusedOrValid_Sequence) {
  // The sequence includes an empty string.
  everySingleByteChange(Seq::fromList(std::vector<std::string>{"a", "bc", "", "def", "g"}));
}

TEST(CompactImportChecks, ByteChangesRefusedOrValid_NestedContainers) {
  // The containers inside a map's values are checked too.
  MapI::Map<std::int64_t, IntSet::IntSet> m;
  m = MapI::insert(std::int64_t{1}, IntSet::IntSet{1, 100, -2}, m);
  m = MapI::insert(std::int64_t{-4}, IntSet::IntSet{7}, m);
  // One value is an empty set, so an empty nested container is checked too.
  m = MapI::insert(std::int64_t{9}, IntSet::IntSet{}, m);
  everySingleByteChange(m);
}

// --- Shared children --------------------------------------------------------------------

TEST(CompactImportChecks, AMapNodeWhoseChildrenAreOneNodeIsRefused) {
  // Each level's two children are the same node: 40 nodes in the region stand for a tree of
  // 2^40 - 1 with sizes and balance that add up. Reading it would take 2^40 steps.
  using M = MapI::Map<std::int64_t, std::int64_t>;
  M m;
  std::int64_t size = 0;
  // The sizes run 1, 3, 7 up to 2^40 - 1 at level 40, with height equal to the level, so each
  // node's size and balance agree with its children.
  for (std::int64_t level = 1; level <= 40; ++level) {
    size = 2 * size + 1;
    // Both children are the previous m, the very same node.
    m = M(zelbase::makeRef<M::NodeType>(size, level, zelbase::Lazy<std::int64_t>(level), m, m));
  }
  // compactWithSharing stores the repeated child once, so the region holds about 40 nodes.
  const auto e = exportOf(C::compactWithSharing(m));
  // The whole region fits in a single block of under 4096 bytes.
  ASSERT_LT(e.bytes[0].size(), 4096u);
  std::string why;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(importOf(e.description, e.bytes, &why));
  EXPECT_THAT(why, HasSubstr("an ordered map: a node reached twice in one tree"));
  // The refusal must arrive within a second, which holds only if the check notices the repeated
  // node instead of walking the full tree.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));

  // The same in a set, and with keys that would be in order on each side.
  using St = Set::Set<int>;
  // leaf has size 1 and height 1; twice has size 3 and height 2, with leaf on both sides.
  St leaf(zelbase::makeRef<St::NodeType>(1, 1, St(), St()));
  St twice(zelbase::makeRef<St::NodeType>(3, 2, leaf, leaf));
  const auto es = exportOf(C::compactWithSharing(twice));
  EXPECT_FALSE(importOf(es.description, es.bytes, &why));
  EXPECT_THAT(why, HasSubstr("an ordered set: a node reached twice in one tree"));
}

TEST(CompactImportChecks, AnIntegerTrieNodeWhoseChildrenAreOneNodeIsRefused) {
  // A tip with prefix 0 and bitmap 1 is put on both sides of a mask of 128; the right copy has bit
  // 128 clear, so it lies outside its side.
  const auto tip = IntSetI::detail::mkTip(0, 1);
  IntSet::IntSet s(IntSetI::detail::mkBin(0, 128, tip, tip));
  const auto e = exportOf(C::compactWithSharing(s));
  std::string why;
  EXPECT_FALSE(importOf(e.description, e.bytes, &why));
  EXPECT_THAT(why, HasSubstr("an integer set: a node outside its parent's prefix"));

  using IM = IntMapI::IntMap<int>;
  const IM one = IntMapI::detail::tip<int>(1, zelbase::Lazy<int>(1));
  // Both children are the same tip for key 1, so one of them sits on the wrong side of the bin.
  const auto em = exportOf(C::compactWithSharing(IntMapI::detail::binN<int>(0, 2, one, one)));
  EXPECT_FALSE(importOf(em.description, em.bytes, &why));
  EXPECT_THAT(why, HasSubstr("an integer map: a node outside its parent's prefix"));
}

TEST(CompactImportChecks, SubtreesSharedBetweenContainersAreAccepted) {
  // Versions of one map share most of their nodes; with sharing kept they travel once, and
  // the import accepts them (each shared subtree is checked once).
  std::vector<MapI::Map<int, int>> versions{MapI::Map<int, int>()};
  // The keys i * 7 % 211 for i < 200 are distinct, since 211 is prime, so each version adds
  // exactly one key to the one before.
  for (int i = 0; i < 200; ++i) versions.push_back(MapI::insert(i * 7 % 211, i, versions.back()));
  const auto e = exportOf(C::compactWithSharing(versions));
  std::string why;
  auto back = importOf(e.description, e.bytes, &why);
  ASSERT_TRUE(back) << why;
  const auto copy = C::fromCompact<std::vector<MapI::Map<int, int>>>(C::getCompact(*back));
  ASSERT_EQ(copy.size(), versions.size());
  for (std::size_t i = 0; i < copy.size(); ++i) {
    // Each copied-out version must equal its original and pass the map's validity check.
    EXPECT_TRUE(copy[i] == versions[i]) << i;
    EXPECT_TRUE(isValid(copy[i])) << i;
  }
  // A subtree of one version put where it does not belong in another is refused.
  MapI::Map<int, int> low = MapI::fromList(std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}});
  using M = MapI::Map<int, int>;
  // A single node with key 5 and size 1.
  M five(zelbase::makeRef<M::NodeType>(1, 5, zelbase::Lazy<int>(0), M(), M()));
  // The root has key 10, with five on its left and low (keys 1 to 3) on its right. The sizes add
  // up, since 1 + 3 + 1 = 5, but low's keys lie below 10, and low is also reached as the vector's
  // first element.
  M misplaced(zelbase::makeRef<M::NodeType>(5, 10, zelbase::Lazy<int>(0), five, low));
  const auto ebad = exportOf(C::compactWithSharing(std::vector<M>{low, misplaced}));
  EXPECT_FALSE(importOf(ebad.description, ebad.bytes, &why));
  EXPECT_THAT(why, HasSubstr("an ordered map: a node reached twice in one tree, or out of key order"));
}

TEST(CompactImportChecks, ContainersInStandardValuesAndAggregatesAreChecked) {
  using St = Set::Set<int>;
  // Stores size 2 on a node with no children, so the size check fails.
  const St bad(zelbase::makeRef<St::NodeType>(2, 1, St(), St()));  // size 2, one node
  const St good{1, 2, 3};
  using Value = std::tuple<std::vector<std::optional<Team>>, std::pair<int, zelbase::Lazy<St>>>;
  struct Case {
    const char* name;
    Value value;
    bool accepted;
  };
  // One valid case, plus the bad set placed inside a Team inside an optional inside a vector, and
  // inside a Lazy inside a pair.
  const std::vector<Case> cases{
      {"all valid", Value{{Team{"a", good}, std::nullopt}, {1, zelbase::Lazy<St>(good)}}, true},
      {"in an aggregate", Value{{std::nullopt, Team{"b", bad}}, {1, zelbase::Lazy<St>(good)}}, false},
      {"in a pair", Value{{Team{"c", good}}, {2, zelbase::Lazy<St>(bad)}}, false},
  };
  for (const Case& k : cases) {
    const auto e = exportOf(C::compact(k.value));
    std::string why;
    EXPECT_EQ(importOf(e.description, e.bytes, &why).has_value(), k.accepted) << k.name;
    if (!k.accepted) {
      // Both bad cases must give the exact size reason, which shows the check reached the nested
      // set.
      EXPECT_EQ(why, "an ordered set: a stored size differs from the size of its subtree") << k.name;
    }
  }
}

// --- Invalid containers -----------------------------------------------------------------

TEST(CompactImportChecks, InvalidTreesAreRefusedWithTheirReason) {
  using M = MapI::Map<std::int64_t, int>;
  // Builds a node with an explicit size and key and the value 0, bypassing the map's own
  // balancing.
  auto node = [](std::int64_t size, std::int64_t k, M l, M r) {
    return M(zelbase::makeRef<M::NodeType>(size, k, zelbase::Lazy<int>(0), std::move(l), std::move(r)));
  };
  const M a = node(1, 1, M(), M()), c = node(1, 3, M(), M());
  struct Case {
    const char* name;
    M map;
    const char* why;
  };
  // a has key 1 and c has key 3. Each case breaks one rule: size, key order or balance. "equal
  // keys" puts key 1 at the root with a, also key 1, on its left.
  const std::vector<Case> cases{
      {"wrong size", node(4, 2, a, c), "an ordered map: a stored size differs from the size of its subtree"},
      {"huge size", node(INT64_MAX, 2, a, c), "an ordered map: a stored size differs from the size of its subtree"},
      {"negative size", node(-1, 2, M(), M()), "an ordered map: a stored size differs from the size of its subtree"},
      {"keys out of order", node(3, 2, c, a), "an ordered map: keys out of order"},
      {"equal keys", node(3, 1, a, c), "an ordered map: keys out of order"},
      {"unbalanced", node(3, 1, M(), node(2, 2, M(), node(1, 3, M(), M()))), "an ordered map: an unbalanced node"},
  };
  for (const Case& k : cases) {
    const auto e = exportOf(C::compact(k.map));
    std::string why;
    EXPECT_FALSE(importOf(e.description, e.bytes, &why)) << k.name;
    EXPECT_EQ(why, k.why) << k.name;
  }
  // A chain too deep for any balanced tree is refused before its balance is weighed.
  M chain;
  // Keys 1 to 300 form a chain in which node i has size 301 - i and only a right child, so order
  // and sizes are correct but the depth is 300.
  for (std::int64_t i = 300; i > 0; --i) chain = node(301 - i, i, M(), chain);
  const auto e = exportOf(C::compact(chain));
  std::string why;
  EXPECT_FALSE(importOf(e.description, e.bytes, &why));
  // The depth check fires before balance is weighed.
  EXPECT_EQ(why, "an ordered map: a tree deeper than a balanced one can be");
}

TEST(CompactImportChecks, AnIntegerSetNodeWithoutARightChildIsRefused) {
  // Copied out, it used to become an inner node over an empty leaf.
  IntSet::IntSet s(IntSetI::detail::mkBin(0, 128, IntSetI::detail::mkTip(0, 1), nullptr));
  const auto e = exportOf(C::compact(s));
  std::string why;
  EXPECT_FALSE(importOf(e.description, e.bytes, &why));
  EXPECT_EQ(why, "an integer set: an inner node without a right child");

  struct Case {
    const char* name;
    IntSetI::NodeRef node;
    const char* why;
  };
  // Each case breaks one rule: a zero bitmap, a mask of 32 below 64, a child with prefix 128 on
  // the left of mask 128, and an inner mask of 256 under a parent mask of 128.
  const std::vector<Case> cases{
      {"empty leaf", IntSetI::detail::mkTip(0, 0), "an integer set: a malformed leaf"},
      {"mask below 64", IntSetI::detail::mkBin(0, 32, IntSetI::detail::mkTip(0, 1), IntSetI::detail::mkTip(0, 2)),
       "an integer set: a malformed inner node"},
      {"child on the wrong side",
       IntSetI::detail::mkBin(0, 128, IntSetI::detail::mkTip(128, 1), IntSetI::detail::mkTip(0, 2)),
       "an integer set: a node outside its parent's prefix"},
      {"mask not below the parent's",
       IntSetI::detail::mkBin(0, 128,
                              IntSetI::detail::mkBin(0, 256, IntSetI::detail::mkTip(0, 1), IntSetI::detail::mkTip(256, 1)),
                              IntSetI::detail::mkTip(128, 1)),
       "an integer set: a malformed inner node"},
  };
  for (const Case& k : cases) {
    const auto ek = exportOf(C::compact(IntSet::IntSet(k.node)));
    EXPECT_FALSE(importOf(ek.description, ek.bytes, &why)) << k.name;
    EXPECT_EQ(why, k.why) << k.name;
  }
}

// --- The integer map and sequence codecs ------------------------------------------------

TEST(CompactImportChecks, IntegerMapsAndSequencesRoundTripAndReadInPlace) {
  IntMapI::IntMap<std::vector<int>> im;
  std::map<std::int64_t, std::vector<int>> model;
  for (std::int64_t i = 0; i < 300; ++i) {
    // (i * 7919) % 1001 - 500 spreads the keys over -500 to 500. Every fifth key also has
    // INT64_MIN / 2 added, which places it far below the probed range, though it still counts in
    // the size.
    const std::int64_t k = (i * 7919) % 1001 - 500 + (i % 5 == 0 ? INT64_MIN / 2 : 0);
    // model mirrors im, so a repeated key overwrites its value in both.
    model[k] = {static_cast<int>(i), 1};
    im = IntMapI::insert(k, std::vector<int>{static_cast<int>(i), 1}, im);
  }
  std::vector<std::string> words;
  // Each word repeats one letter i % 7 times, so every seventh word is empty.
  for (int i = 0; i < 100; ++i) words.push_back(std::string(static_cast<std::size_t>(i % 7), 'a' + i % 26));
  const auto sq = Seq::fromList(words);
  // An empty integer map and an empty sequence sit beside the filled ones, so empty roots are read
  // in place too.
  const auto value = std::make_tuple(im, sq, IntMapI::IntMap<int>(), Seq::Seq<int>());
  // The value is exported both without and with sharing, each time in blocks of 2048 bytes.
  for (bool share : {false, true}) {
    const auto e = exportOf(C::compactSized(2048, share, value));
    std::string why;
    auto back = importOf(e.description, e.bytes, &why);
    ASSERT_TRUE(back) << why;
    const auto& [rim, rsq, rempty, rnone] = C::getCompact(*back);
    EXPECT_EQ(rim.size(), static_cast<std::int64_t>(model.size()));
    // Probes -510 to 509, covering both present and absent keys near the dense range.
    for (std::int64_t k = -510; k < 510; ++k) {
      const auto it = model.find(k);
      const auto* v = rim.lookup(k);
      ASSERT_EQ(v != nullptr, it != model.end()) << k;
      if (v) {
        EXPECT_EQ(C::fromCompact<std::vector<int>>(*v), it->second) << k;
      }
    }
    ASSERT_EQ(rsq.size(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(rsq[i], words[i]);
    EXPECT_TRUE(rempty.empty());
    EXPECT_EQ(rempty.size(), 0);
    EXPECT_FALSE(rempty.member(0));
    EXPECT_TRUE(rnone.empty());

    const auto copy = C::fromCompact<decltype(value)>(C::getCompact(*back));
    EXPECT_TRUE(std::get<0>(copy) == im);
    EXPECT_TRUE(isValid(std::get<0>(copy)));
    EXPECT_TRUE(std::get<1>(copy) == sq);
    EXPECT_TRUE(isValid(std::get<1>(copy)));
    EXPECT_TRUE(std::get<2>(copy).empty());
    EXPECT_TRUE(std::get<3>(copy).empty());
  }
}

// --- The map's own validity check -------------------------------------------------------

TEST(CompactImportChecks, TheMapValidityCheckWeighsAnySizesWithoutOverflow) {
  // Sizes put into nodes by hand: the check answers false rather than overflow (caught by
  // the undefined-behaviour sanitizer in the debug build).
  using M = MapI::Map<int, int>;
  auto node = [](std::int64_t size, int k, M l, M r) {
    return M(zelbase::makeRef<M::NodeType>(size, k, zelbase::Lazy<int>(0), std::move(l), std::move(r)));
  };
  // The sizes sit at the edges of the 64-bit range, where arithmetic on child sizes in the check
  // would pass the limit.
  for (std::int64_t big : {INT64_MAX, INT64_MAX / 2, INT64_MIN, INT64_MAX / 3 + 1}) {
    const M left = node(big, 1, M(), M());
    const M right = node(big, 3, M(), M());
    // Every shape here carries sizes that cannot add up, so the check must answer false for each.
    EXPECT_FALSE(MapI::Debug::valid(node(big, 2, left, right))) << big;
    EXPECT_FALSE(MapI::Debug::valid(node(big, 2, left, M()))) << big;
    EXPECT_FALSE(MapI::Debug::valid(node(big, 2, M(), right))) << big;
  }
}

}  // namespace zel_compact_Zel_Compact_ImportCheckTest
