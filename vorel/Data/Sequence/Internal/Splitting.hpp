#pragma once
// Part of the module vorel::Data::Sequence::Internal (included by Internal.hpp): cutting a
// sequence at a position (splitAt, take, drop) and the size-guided descents under them,
// insertion and deletion at a position.
//
// Every descent follows the cached sizes from the root to the one place where the position
// falls and rebuilds only that path; everything else is shared with the input. At the top
// level sizes come from the digits' item counts (no element is evaluated); below it they
// are the nodes' cached sizes. Recursion runs along the middles only (the tree's height).

#include <algorithm>
#include <cstdint>
#include <utility>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Utils/Containers/Internal/StrictPair.hpp"

namespace vorel::Data::Sequence::Internal {

template <class A, class B>
using StrictPair = vorel::Utils::Containers::Internal::StrictPair::StrictPair<A, B>;

namespace detail {

// The summed size of xs[0 .. k).
template <class T, class Item>
std::int64_t itemsSize(const Item* xs, int k) {
  if constexpr (isElemLevel<T, Item>) {
    return k;
  } else {
    std::int64_t s = 0;
    for (int j = 0; j < k; ++j) s = wrapAdd(s, itemSize<T, Item>(xs[j]));
    return s;
  }
}

// The item of xs[0 .. k) that holds offset i: the first whose running size sum exceeds i
// (signed); the last item is taken without a test. `before` receives the sizes before it.
template <class T, class Item>
int chooseItem(const Item* xs, int k, std::int64_t i, std::int64_t& before) {
  before = 0;
  for (int j = 0; j + 1 < k; ++j) {
    std::int64_t next = wrapAdd(before, itemSize<T, Item>(xs[j]));
    if (i < next) return j;
    before = next;
  }
  return k - 1;
}

// A tree of zero to four loose items with no middle: Single a; One a | One b;
// Two a b | One c; Two a b | Two c d. The size is given.
template <class T, class Item>
FingerTree<T, Item> smallTree(const Item* xs, int k, std::int64_t size) {
  using D = DigitItems<Item>;
  switch (k) {
    case 0: return {};
    case 1: return single<T, Item>(xs[0]);
    case 2: return deep<T, Item>(size, D().add(xs[0]), LazyNodeTree<T>(), D().add(xs[1]));
    case 3: return deep<T, Item>(size, D().add(xs[0]).add(xs[1]), LazyNodeTree<T>(), D().add(xs[2]));
    default: return deep<T, Item>(size, D().add(xs[0]).add(xs[1]), LazyNodeTree<T>(), D().add(xs[2]).add(xs[3]));
  }
}

}  // namespace detail

// The result of a node-level split: the nodes before the found node, the node (evaluated)
// and the nodes after it. A side that was not asked for is left empty.
template <class T>
struct SplitN {
  NodeTree<T> left;
  NodeItem<T> node;
  NodeTree<T> right;
};

// The descent under splitTreeN, takeTreeN and takeTreeNR: the node of t that holds
// position i (counted from t's first element) and the trees of the nodes before it (when
// Left) and after it (when Right). Offsets outside the tree choose its first or last node.
template <class T, bool Left, bool Right>
[[nodiscard]] SplitN<T> splitTreeNWith(std::int64_t i, const NodeTree<T>& t, const char* emptyMessage,
                                       zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  using Item = NodeItem<T>;
  using DI = DigitItems<Item>;
  using LT = LazyNodeTree<T>;
  SplitN<T> r;
  if (t.isEmpty()) zelbase::raise(emptyMessage, where);
  if (t.isSingle()) {
    t.item().force();
    r.node = t.item();
    return r;
  }
  const std::int64_t s = t.cachedSize();
  const Digit<Item>& pr = t.prefix();
  const Digit<Item>& sf = t.suffix();
  const std::int64_t spr = digitSize<T, Item>(pr);
  std::int64_t before;
  if (i < spr) {
    const int j = detail::chooseItem<T, Item>(pr.data(), pr.size(), i, before);
    pr[j].force();
    r.node = pr[j];
    if constexpr (Left) r.left = detail::smallTree<T, Item>(pr.data(), j, before);
    if constexpr (Right) {
      const std::int64_t rs = detail::wrapSub(s, detail::wrapAdd(before, itemSize<T, Item>(pr[j])));
      if (j + 1 < pr.size()) r.right = deep<T, Item>(rs, DI::range(pr.data() + j + 1, pr.size() - j - 1), t.middle(), sf);
      else r.right = refillLeft<T, Item>(rs, t.middle(), sf);
    }
    return r;
  }
  const NodeTree<T>& m = t.middle().force();
  const std::int64_t spm = detail::wrapAdd(spr, treeSize<T, Item>(m));
  if (i < spm) {
    SplitN<T> in = splitTreeNWith<T, Left, Right>(detail::wrapSub(i, spr), m, emptyMessage, where);
    const Node<T>& n = *in.node.force();
    // The elements before n: read from the side that was built.
    std::int64_t q;
    if constexpr (Left) q = detail::wrapAdd(spr, treeSize<T, Item>(in.left));
    else q = detail::wrapSub(detail::wrapSub(spm, treeSize<T, Item>(in.right)), n.size);
    const Item* cs = n.template items<Item>();
    const int j = detail::chooseItem<T, Item>(cs, n.arity, detail::wrapSub(i, q), before);
    cs[j].force();
    r.node = cs[j];
    if constexpr (Left) {
      if (j == 0) r.left = refillRight<T, Item>(q, pr, LT(in.left));
      else r.left = deep<T, Item>(detail::wrapAdd(q, before), pr, LT(in.left), DI::range(cs, j));
    }
    if constexpr (Right) {
      const std::int64_t rs =
          detail::wrapSub(s, detail::wrapAdd(q, detail::wrapAdd(before, itemSize<T, Item>(cs[j]))));
      if (j + 1 < n.arity) r.right = deep<T, Item>(rs, DI::range(cs + j + 1, n.arity - j - 1), LT(in.right), sf);
      else r.right = refillLeft<T, Item>(rs, LT(in.right), sf);
    }
    return r;
  }
  const int j = detail::chooseItem<T, Item>(sf.data(), sf.size(), detail::wrapSub(i, spm), before);
  const std::int64_t ssf = digitSize<T, Item>(sf);
  sf[j].force();
  r.node = sf[j];
  if constexpr (Left) {
    if (j == 0) r.left = refillRight<T, Item>(detail::wrapSub(s, ssf), pr, t.middle());
    else r.left = deep<T, Item>(detail::wrapSub(s, detail::wrapSub(ssf, before)), pr, t.middle(), DI::range(sf.data(), j));
  }
  if constexpr (Right) {
    const std::int64_t rs = detail::wrapSub(ssf, detail::wrapAdd(before, itemSize<T, Item>(sf[j])));
    r.right = detail::smallTree<T, Item>(sf.data() + j + 1, sf.size() - j - 1, rs);
  }
  return r;
}

// `splitTreeN`: the nodes of a tree of nodes before the node holding position i, that node
// and the nodes after it. Raises "splitTreeN of empty tree" on EmptyT.
template <class T>
[[nodiscard]] SplitN<T> splitTreeN(std::int64_t i, const NodeTree<T>& t,
                                   zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return splitTreeNWith<T, true, true>(i, t, "splitTreeN of empty tree", where);
}
// `takeTreeN`: the nodes before the node holding position i, and that node (`right` empty).
template <class T>
[[nodiscard]] SplitN<T> takeTreeN(std::int64_t i, const NodeTree<T>& t,
                                  zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return splitTreeNWith<T, true, false>(i, t, "takeTreeN of empty tree", where);
}
// `takeTreeNR`: the node holding the element at offset i counted from the right end (0 for
// the last element), and the nodes after it (`left` empty).
template <class T>
[[nodiscard]] SplitN<T> takeTreeNR(std::int64_t i, const NodeTree<T>& t,
                                   zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (t.isEmpty()) zelbase::raise("takeTreeNR of empty tree", where);
  const std::int64_t fromLeft = detail::wrapSub(detail::wrapSub(treeSize<T, NodeItem<T>>(t), 1), i);
  return splitTreeNWith<T, false, true>(fromLeft, t, "takeTreeNR of empty tree", where);
}

namespace detail {

// The element-level cut at 0 < i < size of a Deep tree: the elements before i (when Left)
// and from i on (when Right). The top digits' sizes are their item counts.
template <class T, bool Left, bool Right>
StrictPair<ElemTree<T>, ElemTree<T>> splitDeepE(std::int64_t i, const ElemTree<T>& t) {
  using Item = Elem<T>;
  using DI = DigitItems<Item>;
  using LT = LazyNodeTree<T>;
  StrictPair<ElemTree<T>, ElemTree<T>> r;
  const std::int64_t s = t.cachedSize();
  const Digit<Item>& pr = t.prefix();
  const Digit<Item>& sf = t.suffix();
  const int p = pr.size();
  if (i < p) {
    const int k = static_cast<int>(i);
    if constexpr (Left) r.first = smallTree<T, Item>(pr.data(), k, i);
    if constexpr (Right) r.second = deep<T, Item>(s - i, DI::range(pr.data() + k, p - k), t.middle(), sf);
    return r;
  }
  const NodeTree<T>& m = t.middle().force();
  const std::int64_t spm = p + treeSize<T, NodeItem<T>>(m);
  if (i < spm) {
    SplitN<T> in = splitTreeNWith<T, Left, Right>(i - p, m, "splitTreeN of empty tree");
    const Node<T>& n = *in.node.force();
    const std::int64_t q = p + treeSize<T, NodeItem<T>>(in.left);
    const Item* cs = n.template items<Item>();
    // Within the node; kept inside it even for a hand-built node with false sizes.
    const int k = static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(i - q, 0), n.arity - 1));
    if constexpr (Left) {
      if (k == 0) r.first = refillRight<T, Item>(q, pr, LT(in.left));
      else r.first = deep<T, Item>(q + k, pr, LT(in.left), DI::range(cs, k));
    }
    if constexpr (Right) r.second = deep<T, Item>(s - q - k, DI::range(cs + k, n.arity - k), LT(in.right), sf);
    return r;
  }
  const int q = sf.size();
  const int j = static_cast<int>(std::min<std::int64_t>(i - spm, q - 1));
  if constexpr (Left) {
    if (j == 0) r.first = refillRight<T, Item>(s - q, pr, t.middle());
    else r.first = deep<T, Item>(s - q + j, pr, t.middle(), DI::range(sf.data(), j));
  }
  if constexpr (Right) r.second = smallTree<T, Item>(sf.data() + j, q - j, q - j);
  return r;
}

}  // namespace detail

// `splitTreeE`: the element-level tree cut before position i, the left tree holding the
// elements before i. Positions at or below 0 give (EmptyT, t) and positions at or past the
// size give (t, EmptyT), t being the input itself; every result is a well-formed tree.
template <class T>
[[nodiscard]] StrictPair<ElemTree<T>, ElemTree<T>> splitTreeE(std::int64_t i, const ElemTree<T>& t) {
  if (t.isEmpty()) return {};
  if (i <= 0) return {ElemTree<T>(), t};
  if (t.isSingle() || i >= t.cachedSize()) return {t, ElemTree<T>()};
  return detail::splitDeepE<T, true, true>(i, t);
}

// `splitAt`: the first i elements and the rest. A position at or below 0 gives (empty, s),
// one at or past the length (s, empty), s being the input itself.
template <class T>
[[nodiscard]] std::pair<Seq<T>, Seq<T>> splitAt(std::int64_t i, const Seq<T>& s) {
  const auto n = static_cast<std::uint64_t>(s.size());
  if (static_cast<std::uint64_t>(i) - 1 < n - 1) {
    auto p = splitTreeE<T>(i, s.tree());
    return {Seq<T>(std::move(p.first)), Seq<T>(std::move(p.second))};
  }
  if (i <= 0) return {Seq<T>(), s};
  return {s, Seq<T>()};
}

// `take`: the first i elements; the input itself when i is at or past the length. Only
// the part before the cut is built.
template <class T>
[[nodiscard]] Seq<T> take(std::int64_t i, const Seq<T>& s) {
  const auto n = static_cast<std::uint64_t>(s.size());
  if (static_cast<std::uint64_t>(i) - 1 < n - 1) {
    if (s.tree().isEmpty()) return s;
    return Seq<T>(std::move(detail::splitDeepE<T, true, false>(i, s.tree()).first));
  }
  if (i > 0) return s;
  return Seq<T>();
}

// `drop`: all but the first i elements; the input itself when i is at or below 0. Only the
// part after the cut is built, counting the kept elements from the right end.
template <class T>
[[nodiscard]] Seq<T> drop(std::int64_t i, const Seq<T>& s) {
  using Item = Elem<T>;
  using DI = DigitItems<Item>;
  using LT = LazyNodeTree<T>;
  const auto n = static_cast<std::uint64_t>(s.size());
  if (!(static_cast<std::uint64_t>(i) - 1 < n - 1)) {
    if (i > 0) return Seq<T>();
    return s;
  }
  const ElemTree<T>& t = s.tree();
  if (t.isEmpty()) return s;
  const std::int64_t sz = t.cachedSize();
  const std::int64_t k = sz - i;  // kept, 1 .. sz - 1
  const Digit<Item>& pr = t.prefix();
  const Digit<Item>& sf = t.suffix();
  const int q = sf.size();
  if (k < q) return Seq<T>(detail::smallTree<T, Item>(sf.data() + (q - k), static_cast<int>(k), k));
  const NodeTree<T>& m = t.middle().force();
  const std::int64_t sm = treeSize<T, NodeItem<T>>(m);
  if (k < q + sm) {
    SplitN<T> in = takeTreeNR<T>(k - q, m);
    const Node<T>& x = *in.node.force();
    const std::int64_t smr = treeSize<T, NodeItem<T>>(in.right);
    const int j = static_cast<int>(std::min<std::int64_t>(k - q - smr, x.arity - 1));  // kept of x
    const Item* cs = x.template items<Item>();
    if (j <= 0) return Seq<T>(refillLeft<T, Item>(q + smr, LT(in.right), sf));
    return Seq<T>(deep<T, Item>(q + smr + j, DI::range(cs + (x.arity - j), j), LT(in.right), sf));
  }
  const int p = pr.size();
  const int r = static_cast<int>(std::min<std::int64_t>(k - q - sm, p - 1));  // kept of pr
  if (r <= 0) return Seq<T>(refillLeft<T, Item>(sz - p, t.middle(), sf));
  return Seq<T>(deep<T, Item>(sz - (p - r), DI::range(pr.data() + (p - r), r), t.middle(), sf));
}

}  // namespace vorel::Data::Sequence::Internal
