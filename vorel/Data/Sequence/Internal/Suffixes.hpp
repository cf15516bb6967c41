#pragma once
// Part of the module vorel::Data::Sequence::Internal (included by Internal.hpp): the trees of
// all suffixes (`tails`) and of all prefixes (`inits`).
//
// Representation notes: both return their top level at once and build each deeper level when
// it is first used; the per-level state is a chain of `SweepLevel` records (the digit and its
// shared size of each level above); every cached size is computed from counts, never by
// walking elements.
//
// Recursion: along the height of the tree only (one record per level in the chain).

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "zelbase/Lazy.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Mapping.hpp"
#include "vorel/Data/Sequence/Internal/Splitting.hpp"
#include "vorel/Data/Sequence/Internal/Sweeps.hpp"

namespace vorel::Data::Sequence::Internal {

// ---------------------------------------------------------------------------------------
// Suffix and prefix trees

namespace detail {

// The items of a digit or node from position j to the end, or from the start to j.
template <class Item>
Digit<Item> itemsFrom(const Item* xs, int n, int j) {
  return Digit<Item>(xs + j, n - j);
}
template <class Item>
Digit<Item> itemsUpTo(const Item* xs, int j) {
  return Digit<Item>(xs, j + 1);
}

// `digitToTree` with the size read from the items (nodes are forced left to right).
template <class T, class Item>
FingerTree<T, Item> itemTree(const Digit<Item>& d) {
  return digitToTree<T, Item>(digitSize<T, Item>(d), d);
}

// What the item function of a level below the top needs: the digit (suffix for tails,
// prefix for inits) of the level above and, for levels below that, its shared size and the
// level above's own item function. `up` null: the level above is the top.
template <class T>
struct SweepLevel {
  std::shared_ptr<const SweepLevel> up;
  Digit<Elem<T>> digitE;
  Digit<NodeItem<T>> digitN;
  zelbase::Lazy<std::int64_t> digitSize;
};
template <class T>
using SweepLevelRef = std::shared_ptr<const SweepLevel<T>>;

template <class T>
zelbase::Lazy<std::int64_t> sharedDigitSize(const Digit<NodeItem<T>>& d) {
  return zelbase::Lazy<std::int64_t>::defer([d]() { return digitSize<T, NodeItem<T>>(d); });
}

// The assembled tree of a new front digit, a middle and a whole back digit (tails): the
// front digit's items are read first, then the middle, then the back size.
template <class T, class Item>
FingerTree<T, Item> assembleTails(const Digit<Item>& p, const LazyNodeTree<T>& m, const Digit<Item>& s,
                                  const zelbase::Lazy<std::int64_t>* sSize) {
  std::int64_t ps = digitSize<T, Item>(p);
  std::int64_t ms = treeSize<T, NodeItem<T>>(m.force());
  std::int64_t ss = sSize ? sSize->force() : s.size();
  return deep<T, Item>(wrapAdd(wrapAdd(ps, ms), ss), p, m, s);
}
// The mirror (inits): the whole front digit's size first, then the middle, then the items
// of the new back digit.
template <class T, class Item>
FingerTree<T, Item> assembleInits(const Digit<Item>& p, const zelbase::Lazy<std::int64_t>* pSize,
                                  const LazyNodeTree<T>& m, const Digit<Item>& s) {
  std::int64_t ps = pSize ? pSize->force() : p.size();
  std::int64_t ms = treeSize<T, NodeItem<T>>(m.force());
  std::int64_t ss = digitSize<T, Item>(s);
  return deep<T, Item>(wrapAdd(wrapAdd(ps, ms), ss), p, m, s);
}

// A Node2 or Node3 of the first `arity` items of c, of the given cached size.
template <class U, class Item>
NodeRef<U> nodeOfItems(std::int64_t size, int arity, Item* c) {
  if (arity == 2) return NodeRef<U>(Node<U>::make(size, std::move(c[0]), std::move(c[1])));
  return NodeRef<U>(Node<U>::make(size, std::move(c[0]), std::move(c[1]), std::move(c[2])));
}

template <class T>
NodeRef<Seq<T>> tailsNode(const SweepLevelRef<T>& lv, const NodeTree<T>& u);
template <class T>
NodeRef<Seq<T>> initsNode(const SweepLevelRef<T>& lv, const NodeTree<T>& u);

[[noreturn]] inline void sweepNoNode(const char* what) { zelbase::raiseMessage(what); }

// The item function of a level below the top, for tails: u is the suffix of that level's
// tree from some node N on; the result is a node of N's kind and size whose item i stands
// for the suffix starting at N's i-th item.
template <class T>
NodeRef<Seq<T>> tailsNode(const SweepLevelRef<T>& lv, const NodeTree<T>& u) {
  using U = Seq<T>;
  auto v = viewLTree<T, NodeItem<T>>(u);
  if (!v) sweepNoNode("Data.Sequence.tails: the node function was given an empty tree (ConsLTree node m')");
  const LazyNodeTree<T> r = v->rest;
  const Node<T>& n = *v->item.force();
  NodeRef<T> keep = v->item.force();
  if (!lv->up) {
    Elem<U> c[3];
    for (int i = 0; i < n.arity; ++i) {
      c[i] = Elem<U>::defer([keep, i, r, lv]() {
        Digit<Elem<T>> d = itemsFrom(ChildItems<T, Elem<T>>(*keep).data(), keep->arity, i);
        return U(assembleTails<T, Elem<T>>(d, r, lv->digitE, nullptr));
      });
    }
    return nodeOfItems<U>(n.size, n.arity, c);
  }
  NodeItem<U> c[3];
  for (int i = 0; i < n.arity; ++i) {
    c[i] = NodeItem<U>::defer([keep, i, r, lv]() {
      Digit<NodeItem<T>> d = itemsFrom(keep->template items<NodeItem<T>>(), keep->arity, i);
      return tailsNode<T>(lv->up, assembleTails<T, NodeItem<T>>(d, r, lv->digitN, &lv->digitSize));
    });
  }
  return nodeOfItems<U>(n.size, n.arity, c);
}

// `tailsTree` below the top: the tree of m's shape whose items are lv's function applied to
// m's suffixes.
template <class T>
NodeTree<Seq<T>> tailsTreeN(const SweepLevelRef<T>& lv, const NodeTree<T>& t) {
  using U = Seq<T>;
  using I = NodeItem<T>;
  if (t.isEmpty()) return {};
  if (t.isSingle()) return single<U, NodeItem<U>>(NodeItem<U>::defer([lv, t]() { return tailsNode<T>(lv, t); }));
  const Digit<I>& pr = t.prefix();
  const Digit<I>& sf = t.suffix();
  auto sfSize = sharedDigitSize<T>(sf);
  const LazyNodeTree<T>& m = t.middle();
  Digit<NodeItem<U>> P, S;
  for (int j = 0; j < pr.size(); ++j) {
    P.push(NodeItem<U>::defer([lv, t, j, sfSize]() {
      Digit<I> d = j == 0 ? t.prefix() : itemsFrom(t.prefix().data(), t.prefix().size(), j);
      return tailsNode<T>(lv, assembleTails<T, I>(d, t.middle(), t.suffix(), &sfSize));
    }));
  }
  for (int j = 0; j < sf.size(); ++j) {
    S.push(NodeItem<U>::defer([lv, t, j]() {
      return tailsNode<T>(lv, itemTree<T, I>(itemsFrom(t.suffix().data(), t.suffix().size(), j)));
    }));
  }
  auto next = std::make_shared<const SweepLevel<T>>(SweepLevel<T>{lv, {}, sf, sfSize});
  LazyNodeTree<U> M = LazyNodeTree<U>::apply([next](const NodeTree<T>& mt) { return tailsTreeN<T>(next, mt); }, m);
  return deep<U, NodeItem<U>>(t.cachedSize(), std::move(P), std::move(M), std::move(S));
}

// The mirror of tailsNode, for inits: u is the front of a level's tree up to some node N.
template <class T>
NodeRef<Seq<T>> initsNode(const SweepLevelRef<T>& lv, const NodeTree<T>& u) {
  using U = Seq<T>;
  auto v = viewRTree<T, NodeItem<T>>(u);
  if (!v) sweepNoNode("Data.Sequence.inits: the node function was given an empty tree (SnocRTree m' node)");
  const LazyNodeTree<T> r = v->rest;
  NodeRef<T> keep = v->item.force();
  const Node<T>& n = *keep;
  if (!lv->up) {
    Elem<U> c[3];
    for (int i = 0; i < n.arity; ++i) {
      c[i] = Elem<U>::defer([keep, i, r, lv]() {
        Digit<Elem<T>> d = itemsUpTo(ChildItems<T, Elem<T>>(*keep).data(), i);
        return U(assembleInits<T, Elem<T>>(lv->digitE, nullptr, r, d));
      });
    }
    return nodeOfItems<U>(n.size, n.arity, c);
  }
  NodeItem<U> c[3];
  for (int i = 0; i < n.arity; ++i) {
    c[i] = NodeItem<U>::defer([keep, i, r, lv]() {
      Digit<NodeItem<T>> d = itemsUpTo(keep->template items<NodeItem<T>>(), i);
      return initsNode<T>(lv->up, assembleInits<T, NodeItem<T>>(lv->digitN, &lv->digitSize, r, d));
    });
  }
  return nodeOfItems<U>(n.size, n.arity, c);
}

template <class T>
NodeTree<Seq<T>> initsTreeN(const SweepLevelRef<T>& lv, const NodeTree<T>& t) {
  using U = Seq<T>;
  using I = NodeItem<T>;
  if (t.isEmpty()) return {};
  if (t.isSingle()) return single<U, NodeItem<U>>(NodeItem<U>::defer([lv, t]() { return initsNode<T>(lv, t); }));
  const Digit<I>& pr = t.prefix();
  const Digit<I>& sf = t.suffix();
  auto prSize = sharedDigitSize<T>(pr);
  Digit<NodeItem<U>> P, S;
  for (int j = 0; j < pr.size(); ++j) {
    P.push(NodeItem<U>::defer([lv, t, j]() {
      const Digit<I>& p = t.prefix();
      return initsNode<T>(lv, itemTree<T, I>(j + 1 == p.size() ? p : itemsUpTo(p.data(), j)));
    }));
  }
  for (int j = 0; j < sf.size(); ++j) {
    S.push(NodeItem<U>::defer([lv, t, j, prSize]() {
      Digit<I> d = j + 1 == t.suffix().size() ? t.suffix() : itemsUpTo(t.suffix().data(), j);
      return initsNode<T>(lv, assembleInits<T, I>(t.prefix(), &prSize, t.middle(), d));
    }));
  }
  auto next = std::make_shared<const SweepLevel<T>>(SweepLevel<T>{lv, {}, pr, prSize});
  LazyNodeTree<U> M =
      LazyNodeTree<U>::apply([next](const NodeTree<T>& mt) { return initsTreeN<T>(next, mt); }, t.middle());
  return deep<U, NodeItem<U>>(t.cachedSize(), std::move(P), std::move(M), std::move(S));
}

// The top level of tails (without the final empty sequence).
template <class T>
ElemTree<Seq<T>> tailsTop(const ElemTree<T>& t) {
  using U = Seq<T>;
  using I = Elem<T>;
  if (t.isEmpty()) return {};
  if (t.isSingle()) return single<U, Elem<U>>(Elem<U>(U(t)));
  const Digit<I>& pr = t.prefix();
  const Digit<I>& sf = t.suffix();
  Digit<Elem<U>> P, S;
  for (int j = 0; j < pr.size(); ++j) {
    P.push(Elem<U>::defer([t, j]() {
      Digit<I> d = itemsFrom(t.prefix().data(), t.prefix().size(), j);
      return U(assembleTails<T, I>(d, t.middle(), t.suffix(), nullptr));
    }));
  }
  for (int j = 0; j < sf.size(); ++j) {
    S.push(Elem<U>(U(digitToTree<T, I>(sf.size() - j, itemsFrom(sf.data(), sf.size(), j)))));
  }
  auto next = std::make_shared<const SweepLevel<T>>(SweepLevel<T>{nullptr, sf, {}, {}});
  LazyNodeTree<U> M =
      LazyNodeTree<U>::apply([next](const NodeTree<T>& mt) { return tailsTreeN<T>(next, mt); }, t.middle());
  return deep<U, Elem<U>>(t.cachedSize(), std::move(P), std::move(M), std::move(S));
}

template <class T>
ElemTree<Seq<T>> initsTop(const ElemTree<T>& t) {
  using U = Seq<T>;
  using I = Elem<T>;
  if (t.isEmpty()) return {};
  if (t.isSingle()) return single<U, Elem<U>>(Elem<U>(U(t)));
  const Digit<I>& pr = t.prefix();
  const Digit<I>& sf = t.suffix();
  Digit<Elem<U>> P, S;
  for (int j = 0; j < pr.size(); ++j) P.push(Elem<U>(U(digitToTree<T, I>(j + 1, itemsUpTo(pr.data(), j)))));
  for (int j = 0; j < sf.size(); ++j) {
    S.push(Elem<U>::defer([t, j]() {
      return U(assembleInits<T, I>(t.prefix(), nullptr, t.middle(), itemsUpTo(t.suffix().data(), j)));
    }));
  }
  auto next = std::make_shared<const SweepLevel<T>>(SweepLevel<T>{nullptr, pr, {}, {}});
  LazyNodeTree<U> M =
      LazyNodeTree<U>::apply([next](const NodeTree<T>& mt) { return initsTreeN<T>(next, mt); }, t.middle());
  return deep<U, Elem<U>>(t.cachedSize(), std::move(P), std::move(M), std::move(S));
}

template <class T>
const Seq<Seq<T>>& onlyEmpty() {
  static const Seq<Seq<T>> one(single<Seq<T>, Elem<Seq<T>>>(Elem<Seq<T>>(Seq<T>())));
  return one;
}

}  // namespace detail

// `tails`: the n + 1 suffixes, longest first, the empty sequence last. Constant work at the
// call; each suffix is assembled from the input's own parts when first used.
template <class T>
[[nodiscard]] Seq<Seq<T>> tails(const Seq<T>& xs) {
  if (xs.empty()) return detail::onlyEmpty<T>();
  return Seq<Seq<T>>(snocTree<Seq<T>, Elem<Seq<T>>>(detail::tailsTop<T>(xs.tree()), Elem<Seq<T>>(Seq<T>())));
}
// `inits`: the n + 1 prefixes, the empty sequence first, the longest last.
template <class T>
[[nodiscard]] Seq<Seq<T>> inits(const Seq<T>& xs) {
  if (xs.empty()) return detail::onlyEmpty<T>();
  return Seq<Seq<T>>(consTree<Seq<T>, Elem<Seq<T>>>(Elem<Seq<T>>(Seq<T>()), detail::initsTop<T>(xs.tree())));
}

}  // namespace vorel::Data::Sequence::Internal
