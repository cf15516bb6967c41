// Containers of over-aligned elements and values: built, updated, split and joined by
// random steps against a plain model, every element reached through iteration checked
// against its type's alignment. Nodes of such types take the aligned forms of allocation
// wherever they are made (the pool, the global operators with the pool off, the sequence's
// own node memory, deferred cells), so both the copying and the in-place (rvalue) updates
// are run. Alignments up to 64 are served by the pool where it is built, in blocks up to
// 256 bytes; larger nodes (a map's of 64-aligned keys and values) take the global operators.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Map/Strict.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"
#include "vorel/Data/Set.hpp"

namespace over_aligned_test {

namespace IM = vorel::Data::IntMap;
namespace Map = vorel::Data::Map;
namespace MapS = vorel::Data::Map::Strict;
namespace Seq = vorel::Data::Sequence;
namespace Set = vorel::Data::Set;

// Wide is an int64 forced to alignment A. The defaulted <=> orders and compares it by v, so it can
// serve as a map key or set element.
template <std::size_t A>
struct alignas(A) Wide {
  std::int64_t v = 0;
  friend auto operator<=>(const Wide&, const Wide&) = default;
};
static_assert(alignof(Wide<32>) == 32 && alignof(Wide<64>) == 64);

// Passes only when the object's address is a multiple of its type's alignment. It is applied to
// references into the container, so it checks where the container stored the element.
template <class X>
bool alignedAt(const X& x) {
  return reinterpret_cast<std::uintptr_t>(&x) % alignof(X) == 0;
}

template <class W>
class OverAligned : public ::testing::Test {};
using OverAlignedTypes = ::testing::Types<Wide<32>, Wide<64>>;
// Every typed test below runs once for 32-byte and once for 64-byte alignment.
TYPED_TEST_SUITE(OverAligned, OverAlignedTypes);

// Every element in order, each at its alignment.
template <class W>
::testing::AssertionResult seqMatches(const Seq::Seq<W>& s, const std::vector<W>& model) {
  // Dereferencing yields const W&, so the alignment checks below look at stored elements rather
  // than at copies.
  static_assert(std::is_same_v<decltype(*s.begin()), const W&>, "iteration reaches the stored elements");
  if (!vorel::Data::Sequence::Internal::valid(s)) return ::testing::AssertionFailure() << "invalid tree";
  if (s.size() != static_cast<std::int64_t>(model.size()))
    return ::testing::AssertionFailure() << "size " << s.size() << ", expected " << model.size();
  std::size_t i = 0;
  for (const W& x : s) {
    if (!alignedAt(x)) return ::testing::AssertionFailure() << "element " << i << " misaligned";
    if (x.v != model[i].v) return ::testing::AssertionFailure() << "element " << i << " is " << x.v;
    ++i;
  }
  // Indexed access is sampled at every seventh position, to check the element reached by index is
  // aligned too.
  for (std::size_t j = 0; j < model.size(); j += 7)
    if (!alignedAt(Seq::index(s, static_cast<std::int64_t>(j))))
      return ::testing::AssertionFailure() << "indexed element " << j << " misaligned";
  return ::testing::AssertionSuccess();
}

TYPED_TEST(OverAligned, SequenceStepsAgainstVector) {
  using W = TypeParam;
  // The fixed seed makes a failure repeatable, and its "after step" number locates it.
  std::mt19937_64 rng(11);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  std::int64_t next = 0;
  // Each fresh element gets the next number, so all values are distinct and a misplaced element
  // shows as a wrong v.
  auto fresh = [&](std::size_t n) {
    std::vector<W> xs(n);
    for (W& x : xs) x.v = next++;
    return xs;
  };
  std::vector<W> model = fresh(300);
  Seq::Seq<W> s = Seq::fromList(model);
  ASSERT_TRUE(seqMatches(s, model));
  for (int step = 0; step < 300; ++step) {
    const std::size_t n = model.size();
    switch (below(9)) {
      case 0: {  // both ends, copying and in place
        const W a = fresh(1)[0], b = fresh(1)[0];
        s = Seq::cons(a, s);
        // cons takes s by copy while snoc takes it moved, so both the copying and the in-place
        // update paths run.
        s = Seq::snoc(std::move(s), b);
        model.insert(model.begin(), a);
        model.push_back(b);
        break;
      }
      case 1: {  // concatenation with a built piece, on either side
        const std::vector<W> piece = fresh(below(120));
        if (below(2)) {
          s = Seq::append(s, Seq::fromList(piece));
          model.insert(model.end(), piece.begin(), piece.end());
        } else {
          s = Seq::append(Seq::fromList(piece), s);
          model.insert(model.begin(), piece.begin(), piece.end());
        }
        break;
      }
      case 2: {  // a split, the halves joined back the other way round
        // at ranges over 0..n, so either half may be empty. Appending r before l is a rotation by
        // at, mirrored on the model with std::rotate.
        const std::size_t at = below(n + 1);
        auto [l, r] = Seq::splitAt(static_cast<std::int64_t>(at), s);
        s = Seq::append(r, l);
        std::rotate(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(at), model.end());
        break;
      }
      // adjust stores the updated element in a deferred cell, which is forced when iteration or
      // index reaches it.
      case 3:  // a deferred update (the element then lives in a cell of its own)
        if (n) {
          const std::size_t i = below(n);
          s = Seq::adjust([](const W& x) { return W{x.v + 1000}; }, static_cast<std::int64_t>(i), s);
          model[i].v += 1000;
        }
        break;
      case 4:
        if (n) {
          const std::size_t i = below(n);
          const W x = fresh(1)[0];
          s = Seq::update(static_cast<std::int64_t>(i), x, s);
          model[i] = x;
        }
        break;
      case 5: {
        // i may equal n, which inserts at the end.
        const std::size_t i = below(n + 1);
        const W x = fresh(1)[0];
        s = Seq::insertAt(static_cast<std::int64_t>(i), x, s);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(i), x);
        break;
      }
      case 6:
        if (n) {
          const std::size_t i = below(n);
          s = Seq::deleteAt(static_cast<std::int64_t>(i), s);
          model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
      case 7:
        s = Seq::reverse(s);
        std::reverse(model.begin(), model.end());
        break;
      default:
        // Once past 600 elements, keep the first half. Roughly one step in nine adds up to 240
        // elements, so this bounds the growth.
        if (n > 600) {  // keep it short: the part that is dropped frees its nodes
          s = Seq::take(static_cast<std::int64_t>(n / 2), s);
          model.resize(n / 2);
        }
        break;
    }
    ASSERT_TRUE(seqMatches(s, model)) << "after step " << step;
  }
}

// W is given explicitly, since it cannot be deduced from the arguments. The model maps each key's
// v to its value's v.
template <class W, class M>
::testing::AssertionResult mapMatches(const M& m, const std::map<std::int64_t, std::int64_t>& model) {
  if (!Map::valid(m)) return ::testing::AssertionFailure() << "invalid tree";
  if (m.size() != static_cast<std::int64_t>(model.size()))
    return ::testing::AssertionFailure() << "size " << m.size() << ", expected " << model.size();
  auto it = model.begin();
  for (const auto& [k, v] : m) {
    // Both the key and the value of every entry must sit at their own alignment.
    if (!alignedAt(k) || !alignedAt(v)) return ::testing::AssertionFailure() << "entry " << k.v << " misaligned";
    if (k.v != it->first || v.v != it->second)
      return ::testing::AssertionFailure() << "entry " << k.v << " -> " << v.v << ", expected " << it->first;
    ++it;
  }
  return ::testing::AssertionSuccess();
}

TYPED_TEST(OverAligned, MapStepsAgainstStdMap) {
  using W = TypeParam;
  using M = Map::Map<W, W>;
  std::mt19937_64 rng(12);
  // Keys are drawn from 0..1999, so repeats are common and the update steps often hit existing
  // keys.
  auto key = [&] { return static_cast<std::int64_t>(rng() % 2000); };
  std::map<std::int64_t, std::int64_t> model;
  std::vector<std::pair<W, W>> start;
  for (int i = 0; i < 400; ++i) {
    const std::int64_t k = key();
    start.push_back({W{k}, W{k * 3}});
    model[k] = k * 3;
  }
  M m = Map::fromList(start);
  ASSERT_TRUE(mapMatches<W>(m, model));
  for (int step = 0; step < 400; ++step) {
    const std::int64_t k = key();
    switch (rng() % 7) {
      case 0:
        m = Map::insert(W{k}, W{k + 1}, m);
        model[k] = k + 1;
        break;
      case 1:
        // The strict insert takes the map moved, which runs the in-place path.
        m = MapS::insert(W{k}, W{k + 2}, std::move(m));
        model[k] = k + 2;
        break;
      case 2: {  // deferred: the combined value lives in a cell
        m = Map::insertWith([](const W& a, const W& b) { return W{a.v + b.v}; }, W{k}, W{5}, m);
        // This mirrors insertWith on the model: an absent key gets 5, a present one gets old + 5.
        auto [at, inserted] = model.try_emplace(k, 5);
        if (!inserted) at->second += 5;
        break;
      }
      case 3:
        m = Map::adjust([](const W& a) { return W{a.v * 2}; }, W{k}, m);
        if (auto at = model.find(k); at != model.end()) at->second *= 2;
        break;
      case 4:
        if (rng() % 2) m = Map::delete_(W{k}, m);
        else
          m = Map::delete_(W{k}, std::move(m));
        model.erase(k);
        break;
      // split drops k itself. The piece's keys lie in 2000..3999, above every drawn key, but may
      // repeat keys added by earlier splits. union_ keeps the left map's value for such keys,
      // which try_emplace reproduces on the model.
      case 5: {  // a split, the halves joined again with a piece of new keys
        auto [lo, hi] = Map::split(W{k}, m);
        std::vector<std::pair<W, W>> piece;
        for (int i = 0; i < 20; ++i) {
          const std::int64_t j = 2000 + key();
          piece.push_back({W{j}, W{j}});
        }
        const bool had = model.count(k) != 0;
        if (had) model.erase(k);
        m = Map::union_(Map::union_(hi, Map::fromList(piece)), lo);
        for (const auto& [pk, pv] : piece) model.try_emplace(pk.v, pv.v);
        break;
      }
      default:
        m = MapS::map([](const W& a) { return W{a.v + 1}; }, m);
        for (auto& e : model) ++e.second;
        break;
    }
    ASSERT_TRUE(mapMatches<W>(m, model)) << "after step " << step;
    // Past 1500 entries, only the keys below 1000 are kept. split's first half and erasing from
    // lower_bound(1000) cut at the same place.
    if (model.size() > 1500) {
      m = Map::split(W{1000}, m).first;
      model.erase(model.lower_bound(1000), model.end());
    }
  }
}

template <class W>
::testing::AssertionResult setMatches(const Set::Set<W>& s, const std::set<std::int64_t>& model) {
  if (!Set::valid(s)) return ::testing::AssertionFailure() << "invalid tree";
  if (s.size() != static_cast<std::int64_t>(model.size()))
    return ::testing::AssertionFailure() << "size " << s.size() << ", expected " << model.size();
  auto it = model.begin();
  for (const W& x : s) {
    if (!alignedAt(x)) return ::testing::AssertionFailure() << "element " << x.v << " misaligned";
    if (x.v != *it) return ::testing::AssertionFailure() << "element " << x.v << ", expected " << *it;
    ++it;
  }
  return ::testing::AssertionSuccess();
}

TYPED_TEST(OverAligned, SetStepsAgainstStdSet) {
  using W = TypeParam;
  std::mt19937_64 rng(13);
  auto key = [&] { return static_cast<std::int64_t>(rng() % 3000); };
  std::set<std::int64_t> model;
  std::vector<W> start;
  for (int i = 0; i < 500; ++i) {
    start.push_back(W{key()});
    // The model is a std::set, so duplicates among the 500 drawn keys collapse as they do in
    // Set::fromList.
    model.insert(start.back().v);
  }
  Set::Set<W> s = Set::fromList(start);
  ASSERT_TRUE(setMatches(s, model));
  for (int step = 0; step < 400; ++step) {
    const std::int64_t k = key();
    switch (rng() % 4) {
      case 0:
        // The second branch takes the set moved, which runs the in-place insert.
        s = rng() % 2 ? Set::insert(W{k}, s) : Set::insert(W{k}, std::move(s));
        model.insert(k);
        break;
      case 1:
        s = rng() % 2 ? Set::delete_(W{k}, s) : Set::delete_(W{k}, std::move(s));
        model.erase(k);
        break;
      case 2: {
        auto [lo, hi] = Set::split(W{k}, s);
        std::vector<W> piece;
        for (int i = 0; i < 30; ++i) piece.push_back(W{key()});
        // Unlike the map test, the piece's keys share the 0..2999 range with the set's own, so
        // some of them merge with existing elements.
        s = Set::union_(Set::union_(hi, Set::fromList(piece)), lo);
        model.erase(k);
        for (const W& x : piece) model.insert(x.v);
        break;
      }
      default:
        // Halving is not one-to-one: 6 and 7 both become 3, so the set shrinks. The model is
        // rebuilt the same way.
        s = Set::map([](const W& x) { return W{x.v / 2}; }, s);
        {
          std::set<std::int64_t> halved;
          for (std::int64_t x : model) halved.insert(x / 2);
          model = std::move(halved);
        }
        break;
    }
    ASSERT_TRUE(setMatches(s, model)) << "after step " << step;
  }
}

// Keys here are plain int64, so only the value's alignment is checked. There is no tree-validity
// check.
template <class W>
::testing::AssertionResult intMapMatches(const IM::IntMap<W>& m, const std::map<std::int64_t, std::int64_t>& model) {
  if (m.size() != static_cast<std::int64_t>(model.size()))
    return ::testing::AssertionFailure() << "size " << m.size() << ", expected " << model.size();
  auto it = model.begin();
  for (const auto& [k, v] : m) {
    if (!alignedAt(v)) return ::testing::AssertionFailure() << "value at " << k << " misaligned";
    if (k != it->first || v.v != it->second)
      return ::testing::AssertionFailure() << "entry " << k << " -> " << v.v << ", expected " << it->first;
    ++it;
  }
  return ::testing::AssertionSuccess();
}

TYPED_TEST(OverAligned, IntMapStepsAgainstStdMap) {
  using W = TypeParam;
  std::mt19937_64 rng(14);
  // Keys lie in -2000..1999, so negative keys are part of the mix.
  auto key = [&] { return static_cast<std::int64_t>(rng() % 4000) - 2000; };
  std::map<std::int64_t, std::int64_t> model;
  std::vector<std::pair<std::int64_t, W>> start;
  for (int i = 0; i < 400; ++i) {
    const std::int64_t k = key();
    start.push_back({k, W{k * 3}});
    model[k] = k * 3;
  }
  IM::IntMap<W> m = IM::fromList(start);
  ASSERT_TRUE(intMapMatches(m, model));
  for (int step = 0; step < 400; ++step) {
    const std::int64_t k = key();
    switch (rng() % 6) {
      case 0:
        m = rng() % 2 ? IM::insert(k, W{k + 1}, m) : IM::insert(k, W{k + 1}, std::move(m));
        model[k] = k + 1;
        break;
      case 1: {
        m = IM::insertWith([](const W& a, const W& b) { return W{a.v + b.v}; }, k, W{5}, m);
        auto [at, inserted] = model.try_emplace(k, 5);
        if (!inserted) at->second += 5;
        break;
      }
      case 2:
        m = IM::adjust([](const W& a) { return W{a.v * 2}; }, k, m);
        if (auto at = model.find(k); at != model.end()) at->second *= 2;
        break;
      case 3:
        m = rng() % 2 ? IM::delete_(k, m) : IM::delete_(k, std::move(m));
        model.erase(k);
        break;
      case 4: {
        auto [lo, hi] = IM::split(k, m);
        std::vector<std::pair<std::int64_t, W>> piece;
        for (int i = 0; i < 20; ++i) {
          // Piece keys lie in 1000..4999, so some coincide with existing keys.
          const std::int64_t j = 3000 + key();
          piece.push_back({j, W{j}});
        }
        // The halves are unioned first and the piece last, so existing keys keep their values.
        // try_emplace does the same on the model.
        m = IM::union_(IM::union_(hi, lo), IM::fromList(piece));  // the keys present keep their values
        model.erase(k);
        for (const auto& [pk, pv] : piece) model.try_emplace(pk, pv.v);
        break;
      }
      default:
        // Subtracting 1 from every value must leave the keys, and therefore the iteration order,
        // unchanged.
        m = IM::map([](const W& a) { return W{a.v - 1}; }, m);
        for (auto& e : model) --e.second;
        break;
    }
    ASSERT_TRUE(intMapMatches(m, model)) << "after step " << step;
  }
}

}  // namespace over_aligned_test
