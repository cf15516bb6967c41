#pragma once
// Part of the module vorel::Data::IntMap::Internal (included by Internal.hpp): building
// from lists (fromList and its combining forms, the ordered-list builders, fromListN) and
// re-keying (mapKeys, mapKeysWith, mapKeysMonotonic).
//
// Representation: the insertion builders update a trie only they hold in place; the
// ordered builders link in key order and check each link in constant time, falling back
// to insertion on an input that breaks the order.
// Recursion: the ordered builder recurses once per mask level it opens, at most 64 (the
// key width); input lists are walked by loops.

#include <iterator>

#include "vorel/Data/IntMap/Internal/Folds.hpp"
#include "zelbase/Internal/Algorithm.hpp"
#include "zelbase/Internal/Ranges.hpp"

namespace vorel::Data::IntMap::Internal {

// ---------------------------------------------------------------------------------------
// Construction from lists

namespace detail {

template <class R>
using PairOf = std::remove_cvref_t<zelbase::RangeReference<R>>;
template <class R>
using RangeValue = UnlazyT<std::tuple_element_t<1, PairOf<R>>>;
struct Deduce {};
template <class V, class R>
using ValueFor = std::conditional_t<std::is_same_v<V, Deduce>, RangeValue<R>, V>;

template <class V, class R>
std::vector<Entry<V>> entriesOf(R&& xs) {
  std::vector<Entry<V>> out;
  if constexpr (zelbase::SizedRange<R>) out.reserve(static_cast<std::size_t>(std::ranges::size(xs)));
  for (auto&& e : xs) {
    const auto& [k, x] = e;
    out.emplace_back(static_cast<Key>(k), toCell<V>(x));
  }
  return out;
}

// Inserts pairs one by one into a trie that belongs to the builder alone until finish()
// hands it out: every node is referenced once, so the path is updated in place instead of
// being copied at every insertion. The result is the map that inserting the pairs one by
// one with the persistent insertion gives (the same shape, the same values).
template <bool Strict, class V>
class OwnedInserter {
public:
  // present(old cell) gives the cell of a key already there.
  template <class P>
  void insert(std::uint64_t k, const zelbase::Lazy<V>& x, P&& present) {
    IntMap<V>* slot = &root_;
    for (;;) {
      NodePtr<V> n = slot->node();
      if (!n) {
        *slot = tip<V>(k, store<Strict>(x));
        return;
      }
      if (n->isTip()) {
        if (n->key() == k) {
          n.writableValue() = present(n->value());
          return;
        }
        const std::uint64_t other = n->key();
        *slot = linkN(k, tip<V>(k, store<Strict>(x)), other, std::move(*slot));
        return;
      }
      if (nomatchW(k, n->key(), n->mask())) {
        const std::uint64_t other = n->key();
        *slot = linkN(k, tip<V>(k, store<Strict>(x)), other, std::move(*slot));
        return;
      }
      slot = zeroW(k, n->mask()) ? &n.writableLeft() : &n.writableRight();
    }
  }
  IntMap<V> finish() { return std::move(root_); }

private:
  IntMap<V> root_;
};

template <class V>
struct KeepLater {
  zelbase::Lazy<V> operator()(Key, const zelbase::Lazy<V>& x, const zelbase::Lazy<V>&) const { return x; }
};

// Inserts the entries one by one; at a present key f(k, new, old) (the new cell itself for
// KeepLater).
template <bool Strict, class V, class F>
IntMap<V> insertAll(F& f, const std::vector<Entry<V>>& es) {
  OwnedInserter<Strict, V> b;
  for (const Entry<V>& e : es) {
    // Named references, not a structured binding: the lambdas below capture x.
    const zelbase::Lazy<V>& x = e.second;
    const std::uint64_t uk = u(e.first);
    if constexpr (std::is_same_v<F, KeepLater<V>>) {
      b.insert(uk, x, [&](const zelbase::Lazy<V>&) { return store<Strict>(x); });
    } else {
      b.insert(uk, x, [&](const zelbase::Lazy<V>& old) { return combineWithKey<Strict>(f, uk, x, old); });
    }
  }
  return b.finish();
}

// The builder from ordered lists. It relies on its input's order (equal keys adjacent, and
// for every bit the keys agreeing above it forming one run); each link it makes is checked
// in constant time, so an input that breaks the order is detected instead of building a
// broken trie, and is then built by insertion. Equal neighbours are combined also under
// `Distinct` (the later value wins), so a repeated key never reaches the mask arithmetic.
template <bool Strict, class V, class F>
class MonoBuilder {
public:
  MonoBuilder(F& f, Distinctness d, const std::vector<Entry<V>>& es) : f_(f), distinct_(d == Distinct), es_(es) {}

  bool build(IntMap<V>& out) {
    if (es_.empty()) return true;
    std::size_t i = 0;
    std::uint64_t kx = natFromInt(es_[0].first);
    zelbase::Lazy<V> vx = run(kx, es_[0].second, i);
    IntMap<V> tx;
    if (i == es_.size()) {
      out = tip<V>(kx, store<Strict>(std::move(vx)));
      return true;
    }
    // addAll': the first entry, then the run of the next key beside it.
    {
      const std::uint64_t ky = natFromInt(es_[i].first);
      if (ky == kx) return false;
      const std::uint64_t m = branchMaskW(kx, ky);
      Inserted<V> ins = addMany1(m, i);
      if (!linkOk(m, ins.tree)) return false;
      tx = linkWithMaskN(m, ky, std::move(ins.tree), tip<V>(kx, store<Strict>(std::move(vx))));
      i = ins.rest;
    }
    // addAll: the rest, each run linked above the tree so far.
    while (i < es_.size()) {
      if (failed_) return false;
      const std::uint64_t ky = natFromInt(es_[i].first);
      if (ky == kx) return false;
      const std::uint64_t m = branchMaskW(kx, ky);
      Inserted<V> ins = addMany1(m, i);
      if (failed_ || !linkOk(m, ins.tree) || !linkOk(m, tx)) return false;
      tx = linkWithMaskN(m, ky, std::move(ins.tree), std::move(tx));
      i = ins.rest;
    }
    if (failed_) return false;
    out = std::move(tx);
    return true;
  }

private:
  // Takes the entry at i and every equal neighbour after it; i ends at the next key.
  zelbase::Lazy<V> run(std::uint64_t k, zelbase::Lazy<V> v, std::size_t& i) {
    ++i;
    while (i < es_.size() && natFromInt(es_[i].first) == k) {
      if (distinct_) v = es_[i].second;
      else
        v = combineWithKey<Strict>(f_, k, es_[i].second, v);
      if constexpr (Strict) v = strictCell(v);
      ++i;
    }
    return v;
  }
  // A subtree of mask m may be joined under a Bin of mask m only when its own mask is lower.
  static bool linkOk(std::uint64_t m, const IntMap<V>& t) noexcept {
    NodePtr<V> n = t.node();
    return n && (n->isTip() || n->mask() < m);
  }
  // addMany': gathers the run at i whose keys agree with it above the bit of m.
  Inserted<V> addMany1(std::uint64_t m, std::size_t i) {
    const std::uint64_t kx = natFromInt(es_[i].first);
    zelbase::Lazy<V> vx = run(kx, es_[i].second, i);
    IntMap<V> tx = tip<V>(kx, store<Strict>(std::move(vx)));
    const std::uint64_t px = vorel::Data::IntSet::Internal::detail::maskW(kx, m);
    // addMany: extends tx with the rest of its run.
    while (i < es_.size() && !failed_) {
      const std::uint64_t ky = natFromInt(es_[i].first);
      if (vorel::Data::IntSet::Internal::detail::maskW(ky, m) != px) break;
      if (ky == kx) {
        failed_ = true;
        break;
      }
      const std::uint64_t mxy = branchMaskW(kx, ky);
      if (mxy >= m) {
        failed_ = true;
        break;
      }
      Inserted<V> ins = addMany1(mxy, i);
      if (failed_ || !linkOk(mxy, ins.tree) || !linkOk(mxy, tx)) {
        failed_ = true;
        break;
      }
      tx = linkWithMaskN(mxy, ky, std::move(ins.tree), std::move(tx));
      i = ins.rest;
    }
    return {std::move(tx), i};
  }

  F& f_;
  bool distinct_;
  const std::vector<Entry<V>>& es_;
  bool failed_ = false;
};

template <bool Strict, class V, class F>
IntMap<V> fromMonoList(F& f, Distinctness d, const std::vector<Entry<V>>& es) {
  IntMap<V> out;
  MonoBuilder<Strict, V, F> b(f, d, es);
  if (b.build(out)) return out;
  if (d == Distinct) {
    auto later = [](Key, const zelbase::Lazy<V>& x, const zelbase::Lazy<V>&) { return x; };
    return insertAll<Strict>(later, es);
  }
  return insertAll<Strict>(f, es);
}
// The map of the pairs of a range, the last pair of a key winning. The pairs are sorted
// (stably, so the later of equal keys stays later) and built by the ordered-list builder:
// the nodes are then made in key order and lie together, which lookups in a large map
// feel. The strict form stores each cell as it reads it, in the order of the range, as
// inserting them one by one would.
template <bool Strict, class V, class R>
IntMap<V> fromListImpl(R&& xs) {
  std::vector<Entry<V>> es;
  if constexpr (zelbase::SizedRange<R>) es.reserve(static_cast<std::size_t>(std::ranges::size(xs)));
  for (auto&& e : xs) {
    const auto& [k, x] = e;
    es.emplace_back(static_cast<Key>(k), store<Strict>(toCell<V>(x)));
  }
  zelbase::detail::stableSort(es.begin(), es.end(), [](const Entry<V>& a, const Entry<V>& b) { return a.first < b.first; });
  KeepLater<V> f;
  return fromMonoList<Strict>(f, Nondistinct, es);
}

}  // namespace detail

// The map of the pairs of a range, in any order; the last pair of a key wins.
template <class V = detail::Deduce, zelbase::InputRange R, class W = detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromList(R&& xs) {
  return detail::fromListImpl<false, W>(std::forward<R>(xs));
}
template <class V>
[[nodiscard]] IntMap<V> fromList(std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  return detail::fromListImpl<false, V>(xs);
}
template <class V>
IntMap<V>::IntMap(std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> entries) : IntMap(fromList<V>(entries)) {}

// A key met again gets the deferred f(k, new, old).
template <class V = detail::Deduce, class F, zelbase::InputRange R, class W = detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromListWithKey(F f, R&& xs) {
  return detail::insertAll<false>(f, detail::entriesOf<W>(xs));
}
template <class V, class F>
[[nodiscard]] IntMap<V> fromListWithKey(F f, std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  return detail::insertAll<false>(f, detail::entriesOf<V>(xs));
}
// A key met again gets the deferred f(new, old).
template <class V = detail::Deduce, class F, zelbase::InputRange R, class W = detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromListWith(F f, R&& xs) {
  detail::DropKey<F> g{std::move(f)};
  return detail::insertAll<false>(g, detail::entriesOf<W>(xs));
}
template <class V, class F>
[[nodiscard]] IntMap<V> fromListWith(F f, std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  detail::DropKey<F> g{std::move(f)};
  return detail::insertAll<false>(g, detail::entriesOf<V>(xs));
}
// fromListN ignores the count.
template <class V = detail::Deduce, zelbase::InputRange R, class W = detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromListN(std::int64_t, R&& xs) {
  return fromList<W>(std::forward<R>(xs));
}

// The builders from key-ordered lists (ascending signed order, or any order in which equal
// keys and the keys sharing each prefix stand together), in one linear pass. A list that
// breaks the order still gives a sound map: that of inserting its pairs one by one.
template <class V = detail::Deduce, class F, zelbase::InputRange R, class W = detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromAscListWithKey(F f, R&& xs) {
  return detail::fromMonoList<false>(f, Nondistinct, detail::entriesOf<W>(xs));
}
template <class V, class F>
[[nodiscard]] IntMap<V> fromAscListWithKey(F f, std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  return detail::fromMonoList<false>(f, Nondistinct, detail::entriesOf<V>(xs));
}
template <class V = detail::Deduce, class F, zelbase::InputRange R, class W = detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromAscListWith(F f, R&& xs) {
  detail::DropKey<F> g{std::move(f)};
  return detail::fromMonoList<false>(g, Nondistinct, detail::entriesOf<W>(xs));
}
template <class V, class F>
[[nodiscard]] IntMap<V> fromAscListWith(F f, std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  detail::DropKey<F> g{std::move(f)};
  return detail::fromMonoList<false>(g, Nondistinct, detail::entriesOf<V>(xs));
}
template <class V = detail::Deduce, zelbase::InputRange R, class W = detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromAscList(R&& xs) {
  detail::KeepLater<W> f;
  return detail::fromMonoList<false>(f, Nondistinct, detail::entriesOf<W>(xs));
}
template <class V>
[[nodiscard]] IntMap<V> fromAscList(std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  detail::KeepLater<V> f;
  return detail::fromMonoList<false>(f, Nondistinct, detail::entriesOf<V>(xs));
}
// Keys strictly ascending; a repeated neighbour keeps the later value.
template <class V = detail::Deduce, zelbase::InputRange R, class W = detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromDistinctAscList(R&& xs) {
  detail::KeepLater<W> f;
  return detail::fromMonoList<false>(f, Distinct, detail::entriesOf<W>(xs));
}
template <class V>
[[nodiscard]] IntMap<V> fromDistinctAscList(std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  detail::KeepLater<V> f;
  return detail::fromMonoList<false>(f, Distinct, detail::entriesOf<V>(xs));
}
// The builder itself, with the flag and the combining function f(k, later, earlier).
template <class V, class F>
[[nodiscard]] IntMap<V> fromMonoListWithKey(Distinctness d, F f, const std::vector<Entry<V>>& xs) {
  return detail::fromMonoList<false>(f, d, xs);
}

namespace detail {
template <class V, class G>
std::vector<Entry<V>> rekeyed(G& g, const IntMap<V>& m) {
  std::vector<Entry<V>> out;
  forEachAsc(m, [&](NodePtr<V> n) { out.emplace_back(static_cast<Key>(g(intFromNat(n.key()))), n.value()); });
  return out;
}
}  // namespace detail

// The map from g(k) to the value of k; of several keys sent to one, the greatest wins.
template <class G, class V>
[[nodiscard]] IntMap<V> mapKeys(G g, const IntMap<V>& m) {
  detail::KeepLater<V> f;
  return detail::insertAll<false>(f, detail::rekeyed(g, m));
}
// As mapKeys, the values of keys sent to one new key combined by c(later, earlier).
template <class C, class G, class V>
[[nodiscard]] IntMap<V> mapKeysWith(C c, G g, const IntMap<V>& m) {
  detail::DropKey<C> f{std::move(c)};
  return detail::insertAll<false>(f, detail::rekeyed(g, m));
}
// For a strictly increasing g, built in one pass.
template <class G, class V>
[[nodiscard]] IntMap<V> mapKeysMonotonic(G g, const IntMap<V>& m) {
  detail::KeepLater<V> f;
  return detail::fromMonoList<false>(f, Distinct, detail::rekeyed(g, m));
}

}  // namespace vorel::Data::IntMap::Internal
