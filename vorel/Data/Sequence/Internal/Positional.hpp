// Part of the module vorel::Data::Sequence::Internal (included by Internal.hpp): access by
// position: lookup, index, adjust and update, and mapping, folding, searching and
// traversal that hand each element its position.
//
// Positions are 64-bit signed integers; the first element has position 0. A position is in
// range when, read as an unsigned word, it is below the length: one comparison rejects
// both negative positions and those at or past the end. Descents read the top digits'
// sizes from their item counts (no element is evaluated) and the nodes' cached sizes below
// them; only the middles and nodes on the path are forced.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Semigroup.hpp"
#include "vorel/Data/Sequence/Internal.hpp"

// Included first, this file is reached again through the module header above, in its place
// among the parts; the guard below keeps the one body that comes at that place.
#ifndef VOREL_DATA_SEQUENCE_INTERNAL_POSITIONAL_HPP
#define VOREL_DATA_SEQUENCE_INTERNAL_POSITIONAL_HPP
#include "vorel/Data/Sequence/Internal/Folds.hpp"
#include "vorel/Data/Sequence/Internal/Mapping.hpp"
#include "vorel/Data/Sequence/Internal/Splitting.hpp"

namespace vorel::Data::Sequence::Internal {

// ---------------------------------------------------------------------------------------
// Lookup

// The result of a positional descent: the offset left inside the item found, and the item
// (an address inside the tree searched; for an element of a leaf of values, which has no
// cell in the tree, the address of a ready copy held by `own`).
template <class Item>
struct Place {
  std::int64_t offset;
  const Item* item;
  std::shared_ptr<const Item> own = nullptr;
};

// `lookupDigit`: the item of a digit holding offset i (the first whose running size sum
// exceeds i; the last without a test), and the offset inside it.
template <class T, class Item>
[[nodiscard]] Place<Item> lookupDigit(std::int64_t i, const Digit<Item>& d) {
  std::int64_t before;
  const int j = detail::chooseItem<T, Item>(d.data(), d.size(), i, before);
  return {detail::wrapSub(i, before), &d[j]};
}

// `lookupTree`: the item of a tree holding offset i. At the element level the offset left
// is 0 for every offset inside the tree. Raises "lookupTree of empty tree" on EmptyT.
template <class T, class Item>
[[nodiscard]] Place<Item> lookupTree(std::int64_t i, const FingerTree<T, Item>& t,
                                     zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (t.isEmpty()) zelbase::raise("lookupTree of empty tree", where);
  if (t.isSingle()) return {i, &t.item()};
  const Digit<Item>& pr = t.prefix();
  detail::prefetchLevel<T, Item>(t);
  const std::int64_t spr = prefixSize<T, Item>(t);
  if (i < spr) return lookupDigit<T, Item>(i, pr);
  const NodeTree<T>& m = t.middle().force();
  const std::int64_t spm = detail::wrapAdd(spr, treeSize<T, NodeItem<T>>(m));
  if (i < spm) {
    Place<NodeItem<T>> p = lookupTree<T, NodeItem<T>>(detail::wrapSub(i, spr), m, where);
    const Node<T>& n = *p.item->force();
    std::int64_t before;
    const int j = detail::chooseChildOf<T, Item>(n, p.offset, before);
    if constexpr (isElemLevel<T, Item> && unboxedLeaves<T>) {
      if (n.holdsValues()) {
        auto own = std::make_shared<const Item>(n.values()[j]);
        const Item* x = own.get();
        return {detail::wrapSub(p.offset, before), x, std::move(own)};
      }
    }
    return {detail::wrapSub(p.offset, before), &n.template items<Item>()[j]};
  }
  return lookupDigit<T, Item>(detail::wrapSub(i, spm), t.suffix());
}

namespace detail {

// The slot at position i, 0 <= i < length.
template <class T>
SlotAddr<T> slotAt(std::int64_t i, const Seq<T>& s) {
  return slotAtRec<T>(s.tree().rec(), i);
}
template <class T>
bool inRange(std::int64_t i, const Seq<T>& s) noexcept {
  return static_cast<std::uint64_t>(i) < static_cast<std::uint64_t>(s.size());
}

}  // namespace detail

namespace detail {
// The error of `index` at i: "index out of bounds in call to: Data.Sequence.index <i>", with
// i as its position() and the sequence's length as its length().
[[noreturn, gnu::cold, gnu::noinline]] inline void badIndex(std::int64_t i, std::int64_t length,
                                                            zelbase::SourceLocation where) {
  zelbase::raise("index out of bounds in call to: Data.Sequence.index " + std::to_string(i),
                 zelbase::ErrorInfo{std::string(), i, length}, where);
}
}  // namespace detail

// `lookup`: the element at position i, not evaluated; no value outside the sequence.
template <class T>
[[nodiscard]] std::optional<Elem<T>> lookup(std::int64_t i, const Seq<T>& s) {
  if (!detail::inRange(i, s)) return std::nullopt;
  return detail::slotAt(i, s).copy();
}
// `!?`: lookup with the arguments swapped.
template <class T>
[[nodiscard]] std::optional<Elem<T>> lookupQ(const Seq<T>& s, std::int64_t i) {
  return lookup(i, s);
}
// `index`: the element at position i, evaluated. Outside the sequence it raises
// "index out of bounds in call to: Data.Sequence.index <i>".
template <class T>
[[nodiscard]] T index(const Seq<T>& s, std::int64_t i,
                      zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (!detail::inRange(i, s)) detail::badIndex(i, s.size(), where);
  return detail::slotAt(i, s).force();
}

template <class T>
const T& Seq<T>::at(size_type i, zelbase::SourceLocation where) const {
  if (!detail::inRange(i, *this)) detail::badIndex(i, size(), where);
  return detail::slotAt(i, *this).force();
}

// The shared placeholder that the fixed-point construction of sequences passes to its
// function to learn the length of the result: evaluating it raises "mfix for
// Data.Sequence.Seq applied to strict function".
template <class T>
[[nodiscard]] const Elem<T>& mfixPlaceholder() {
  static const Elem<T> cell = Elem<T>::defer([]() -> T {
    zelbase::raise("mfix for Data.Sequence.Seq applied to strict function");
  });
  return cell;
}

// ---------------------------------------------------------------------------------------
// Adjusting and updating

// `ForceBox`: an element slot read through the forcing instances: its size is 1 and
// `maybeRwhnf` evaluates it. `adjust'` stores its new elements through it.
template <class T>
struct ForceBox {
  Elem<T> slot;
};

// `size` of the `Sized` instances that the generic descents do not already read through
// itemSize: a boxed element counts 1.
template <class T>
[[nodiscard]] constexpr std::int64_t sizeOf(const ForceBox<T>&) noexcept {
  return 1;
}
// `maybeRwhnf`: what is evaluated of an item before it is stored by a rebuild. An element
// slot is left as it is; a node is evaluated; a boxed element is evaluated.
template <class T, class Item>
void maybeRwhnf(const Item& x) {
  if constexpr (!isElemLevel<T, Item>) x.force();
}
template <class T>
void maybeRwhnf(const ForceBox<T>& b) {
  b.slot.force();
}

namespace detail {

// The node n with the element at offset i replaced by g(slot); same size, rebuilt at once.
template <class T, class G>
NodeRef<T> adjustNode(G& g, std::int64_t i, const Node<T>& n) {
  if (n.leaf) {
    const ChildItems<T, Elem<T>> c(n);
    const int j = i < 1 ? 0 : (i < 2 || n.arity == 2) ? 1
                                                      : 2;
    Elem<T> y = g(c[j]);
    if (n.arity == 2) return NodeRef<T>(Node<T>::make(n.size, j == 0 ? y : c[0], j == 1 ? y : c[1]));
    return NodeRef<T>(Node<T>::make(n.size, j == 0 ? y : c[0], j == 1 ? y : c[1], j == 2 ? y : c[2]));
  }
  const NodeItem<T>* c = n.u.n;
  prefetchChildren<T>(n);
  std::int64_t before;
  const int j = chooseChildOf<T, NodeItem<T>>(n, i, before);
  NodeItem<T> y(adjustNode<T>(g, wrapSub(i, before), *c[j].force()));
  if (n.arity == 2) return NodeRef<T>(Node<T>::make(n.size, n.childEnds(), j == 0 ? y : c[0], j == 1 ? y : c[1]));
  return NodeRef<T>(Node<T>::make(n.size, n.childEnds(), j == 0 ? y : c[0], j == 1 ? y : c[1], j == 2 ? y : c[2]));
}
template <class T, class Item, class G>
Item adjustItem(G& g, std::int64_t i, const Item& x) {
  if constexpr (isElemLevel<T, Item>) return g(x);
  else
    return NodeItem<T>(adjustNode<T>(g, i, *x.force()));
}
template <class T, class Item, class G>
DigitItems<Item> adjustDigit(G& g, std::int64_t i, const Digit<Item>& d, std::optional<Item>& y) {
  std::int64_t before;
  const int j = chooseItem<T, Item>(d.data(), d.size(), i, before);
  y.emplace(adjustItem<T, Item>(g, wrapSub(i, before), d[j]));
  DigitItems<Item> r;
  for (int a = 0; a < d.size(); ++a) r.add(a == j ? *y : d[a]);
  return r;
}

}  // namespace detail

// `adjustTree`: the tree with the element at offset i (0 <= i < size) replaced by g(slot):
// only the path is rebuilt, every cached size copied, everything else shared. A position
// in the prefix leaves the middle as it was (deferred or not).
template <class T, class Item, class G>
[[nodiscard]] FingerTree<T, Item> adjustTree(G& g, std::int64_t i, const FingerTree<T, Item>& t) {
  if (t.isEmpty()) return t;
  if (t.isSingle()) return single<T, Item>(detail::adjustItem<T, Item>(g, i, t.item()));
  const Digit<Item>& pr = t.prefix();
  detail::prefetchLevel<T, Item>(t);
  const std::int64_t spr = prefixSize<T, Item>(t);
  std::optional<Item> y;
  if (i < spr) return deep<T, Item>(t.cachedSize(), detail::adjustDigit<T, Item>(g, i, pr, y), t.middle(), t.suffix());
  const NodeTree<T>& m = t.middle().force();
  const std::int64_t spm = detail::wrapAdd(spr, treeSize<T, NodeItem<T>>(m));
  if (i < spm) {
    NodeTree<T> nm = adjustTree<T, NodeItem<T>>(g, detail::wrapSub(i, spr), m);
    return deep<T, Item>(t.cachedSize(), pr, LazyNodeTree<T>(std::move(nm)), t.suffix());
  }
  return deep<T, Item>(t.cachedSize(), pr, t.middle(), detail::adjustDigit<T, Item>(g, detail::wrapSub(i, spm), t.suffix(), y));
}

namespace detail {

template <class T, class G>
Seq<T> adjustWith(G& g, std::int64_t i, const Seq<T>& s) {
  if (!inRange(i, s)) return s;
  return Seq<T>(adjustTree<T, Elem<T>>(g, i, s.tree()));
}

// A client result as a ready value (a cell is forced).
template <class T, class R>
T readyValue(R&& r) {
  if constexpr (zelbase::isLazy<R>) return r.force();
  else
    return T(std::forward<R>(r));
}

}  // namespace detail

// `adjust`: the element at i replaced by a deferred f(element); f is not called here. The
// input itself when i is outside the sequence.
template <class F, class T>
[[nodiscard]] Seq<T> adjust(F f, std::int64_t i, const Seq<T>& s) {
  if (!detail::inRange(i, s)) return s;
  auto fp = std::make_shared<const F>(std::move(f));
  auto g = [&fp](const Elem<T>& x) { return detail::mapElem<T>(fp, x); };
  return detail::adjustWith(g, i, s);
}
// `adjust'`: f applied at once and its result evaluated before it is stored.
template <class F, class T>
[[nodiscard]] Seq<T> adjust_(F f, std::int64_t i, const Seq<T>& s) {
  auto g = [&f](const Elem<T>& x) {
    ForceBox<T> box{Elem<T>(detail::readyValue<T>(f(detail::argAt<F, 0>(x))))};
    maybeRwhnf(box);
    return std::move(box.slot);
  };
  return detail::adjustWith(g, i, s);
}
// `update`: x stored at i, not evaluated; the input itself when i is outside.
template <class T>
[[nodiscard]] Seq<T> update(std::int64_t i, Elem<T> x, const Seq<T>& s) {
  auto g = [&x](const Elem<T>&) { return x; };
  return detail::adjustWith(g, i, s);
}
template <class T>
[[nodiscard]] Seq<T> update(std::int64_t i, const std::type_identity_t<T>& x, const Seq<T>& s) {
  return update(i, Elem<T>(x), s);
}

// ---------------------------------------------------------------------------------------
// Mapping with positions

namespace detail {

// f(p, slot-or-element): the position first.
template <class F, class T>
using MappedWithIndexT =
    UnlazyT<decltype(std::declval<const F&>()(std::int64_t{}, argAt<F, 1>(std::declval<const Elem<T>&>())))>;

template <class U, class F, class T>
Elem<U> mapElemWithIndex(const std::shared_ptr<const F>& f, std::int64_t p, const Elem<T>& x) {
  if constexpr (paramIsLazy<F, 1>()) return Elem<U>::defer([f, p, x]() { return (*f)(p, x); });
  else
    return Elem<U>::apply([f, p](const T& v) { return (*f)(p, v); }, x);
}

template <class U, class F, class T>
NodeRef<U> mapNodeWithIndex(const std::shared_ptr<const F>& f, std::int64_t s, const Node<T>& n);

template <class U, class F, class T, class Item>
MappedItem<U, T, Item> mapItemWithIndex(const std::shared_ptr<const F>& f, std::int64_t p, const Item& x) {
  if constexpr (isElemLevel<T, Item>) {
    return mapElemWithIndex<U>(f, p, x);
  } else {
    return NodeItem<U>::apply([f, p](const NodeRef<T>& n) { return mapNodeWithIndex<U>(f, p, *n); }, x);
  }
}

// The node rebuilt with its children deferred, the first child at position s.
template <class U, class F, class T>
NodeRef<U> mapNodeWithIndex(const std::shared_ptr<const F>& f, std::int64_t s, const Node<T>& n) {
  if (n.leaf) {
    const ChildItems<T, Elem<T>> c(n);
    if (n.arity == 2) return NodeRef<U>(Node<U>::make(n.size, mapElemWithIndex<U>(f, s, c[0]), mapElemWithIndex<U>(f, s + 1, c[1])));
    return NodeRef<U>(Node<U>::make(n.size, mapElemWithIndex<U>(f, s, c[0]), mapElemWithIndex<U>(f, s + 1, c[1]),
                                    mapElemWithIndex<U>(f, s + 2, c[2])));
  }
  using I = NodeItem<T>;
  const I* c = n.u.n;
  const std::int64_t s1 = wrapAdd(s, c[0].force()->size);
  if (n.arity == 2)
    return NodeRef<U>(Node<U>::make(n.size, mapItemWithIndex<U, F, T, I>(f, s, c[0]), mapItemWithIndex<U, F, T, I>(f, s1, c[1])));
  const std::int64_t s2 = wrapAdd(s1, c[1].force()->size);
  return NodeRef<U>(Node<U>::make(n.size, mapItemWithIndex<U, F, T, I>(f, s, c[0]), mapItemWithIndex<U, F, T, I>(f, s1, c[1]),
                                  mapItemWithIndex<U, F, T, I>(f, s2, c[2])));
}

template <class U, class F, class T, class Item>
Digit<MappedItem<U, T, Item>> mapDigitWithIndex(const std::shared_ptr<const F>& f, std::int64_t s, const Digit<Item>& d) {
  Digit<MappedItem<U, T, Item>> r;
  for (int a = 0; a < d.size(); ++a) {
    r.push(mapItemWithIndex<U, F, T, Item>(f, s, d[a]));
    if (a + 1 < d.size()) s = wrapAdd(s, itemSize<T, Item>(d[a]));
  }
  return r;
}

// The tree from start s: digits built at once with their items deferred, the middle
// deferred.
template <class U, class F, class T, class Item>
FingerTree<U, MappedItem<U, T, Item>> mapTreeWithIndex(const std::shared_ptr<const F>& f, std::int64_t s,
                                                       const FingerTree<T, Item>& t) {
  using IU = MappedItem<U, T, Item>;
  if (t.isEmpty()) return {};
  if (t.isSingle()) return single<U, IU>(mapItemWithIndex<U, F, T, Item>(f, s, t.item()));
  const std::int64_t spr = digitSize<T, Item>(t.prefix());
  const NodeTree<T>& m = t.middle().force();
  const std::int64_t sm = treeSize<T, NodeItem<T>>(m);
  Digit<IU> pr = mapDigitWithIndex<U, F, T, Item>(f, s, t.prefix());
  Digit<IU> sf = mapDigitWithIndex<U, F, T, Item>(f, wrapAdd(s, wrapAdd(spr, sm)), t.suffix());
  const std::int64_t ms = wrapAdd(s, spr);
  LazyNodeTree<U> nm = LazyNodeTree<U>::defer([f, ms, m]() { return mapTreeWithIndex<U, F, T, NodeItem<T>>(f, ms, m); });
  return deep<U, IU>(t.cachedSize(), std::move(pr), std::move(nm), std::move(sf));
}

}  // namespace detail

// `mapWithIndex`: f(position, element) at every position, each a deferred call; the shape
// and sizes are kept and each level below the top is rebuilt when first needed.
template <class F, class T>
[[nodiscard]] auto mapWithIndex(F f, const Seq<T>& s) {
  using U = detail::MappedWithIndexT<F, T>;
  auto fp = std::make_shared<const F>(std::move(f));
  return Seq<U>(detail::mapTreeWithIndex<U, F, T, Elem<T>>(fp, 0, s.tree()));
}

// ---------------------------------------------------------------------------------------
// Folds with positions

// `foldlWithIndex`: f(... f(f(z, 0, x0), 1, x1) ..., n - 1, x(n-1)), from the first element.
template <class F, class B, class T>
[[nodiscard]] B foldlWithIndex(F f, B z, const Seq<T>& s) {
  B acc = std::move(z);
  std::int64_t p = 0;
  auto g = [&](const Elem<T>& x) {
    acc = f(std::move(acc), p++, detail::argAt<F, 2>(x));
    return true;
  };
  forEachL<T, Elem<T>>(s.tree(), g);
  return acc;
}
// `foldrWithIndex`: f(0, x0, f(1, x1, ... f(n - 1, x(n-1), z))). A step whose last parameter
// is a zelbase::Lazy<B> receives the rest deferred (it may stop early); any other step is
// applied from the last element.
template <class F, class B, class T>
[[nodiscard]] B foldrWithIndex(F f, B z, const Seq<T>& s) {
  if constexpr (detail::paramIsLazy<F, 2>()) {
    auto step = [f](std::int64_t p, const Elem<T>& x, zelbase::Lazy<B> rest) mutable {
      return f(p, detail::argAt<F, 1>(x), std::move(rest));
    };
    using S = decltype(step);
    detail::LazyRightFold<T, B, S, true> fold{std::make_shared<S>(std::move(step)), std::make_shared<const B>(std::move(z)), s};
    return fold.run();
  } else {
    B acc = std::move(z);
    std::int64_t p = s.size();
    auto g = [&](const Elem<T>& x) {
      acc = f(--p, detail::argAt<F, 1>(x), std::move(acc));
      return true;
    };
    forEachR<T, Elem<T>>(s.tree(), g);
    return acc;
  }
}

// ---------------------------------------------------------------------------------------
// Searches

// `findIndexL`: the first position whose element satisfies p; p is not called past it.
template <class P, class T>
[[nodiscard]] std::optional<std::int64_t> findIndexL(P p, const Seq<T>& s) {
  std::optional<std::int64_t> r;
  std::int64_t k = 0;
  auto g = [&](const Elem<T>& x) {
    if (p(detail::argAt<P, 0>(x))) {
      r = k;
      return false;
    }
    ++k;
    return true;
  };
  forEachL<T, Elem<T>>(s.tree(), g);
  return r;
}
// `findIndexR`: the last position whose element satisfies p, searching from the end.
template <class P, class T>
[[nodiscard]] std::optional<std::int64_t> findIndexR(P p, const Seq<T>& s) {
  std::optional<std::int64_t> r;
  std::int64_t k = s.size();
  auto g = [&](const Elem<T>& x) {
    --k;
    if (p(detail::argAt<P, 0>(x))) {
      r = k;
      return false;
    }
    return true;
  };
  forEachR<T, Elem<T>>(s.tree(), g);
  return r;
}
// `findIndicesL`: every position whose element satisfies p, ascending.
template <class P, class T>
[[nodiscard]] std::vector<std::int64_t> findIndicesL(P p, const Seq<T>& s) {
  std::vector<std::int64_t> r;
  std::int64_t k = 0;
  auto g = [&](const Elem<T>& x) {
    if (p(detail::argAt<P, 0>(x))) r.push_back(k);
    ++k;
    return true;
  };
  forEachL<T, Elem<T>>(s.tree(), g);
  return r;
}
// `findIndicesR`: the same positions, descending (tested from the end).
template <class P, class T>
[[nodiscard]] std::vector<std::int64_t> findIndicesR(P p, const Seq<T>& s) {
  std::vector<std::int64_t> r;
  std::int64_t k = s.size();
  auto g = [&](const Elem<T>& x) {
    --k;
    if (p(detail::argAt<P, 0>(x))) r.push_back(k);
    return true;
  };
  forEachR<T, Elem<T>>(s.tree(), g);
  return r;
}

namespace detail {
// The test v == x, the sought value the left operand.
template <class T>
auto equalTo(const T& v) {
  return [&v](const T& x) { return static_cast<bool>(v == x); };
}
}  // namespace detail

// `elemIndexL`, `elemIndexR`, `elemIndicesL`, `elemIndicesR`: the searches with the test
// v == element.
template <class T>
[[nodiscard]] std::optional<std::int64_t> elemIndexL(const std::type_identity_t<T>& v, const Seq<T>& s) {
  return findIndexL(detail::equalTo<T>(v), s);
}
template <class T>
[[nodiscard]] std::optional<std::int64_t> elemIndexR(const std::type_identity_t<T>& v, const Seq<T>& s) {
  return findIndexR(detail::equalTo<T>(v), s);
}
template <class T>
[[nodiscard]] std::vector<std::int64_t> elemIndicesL(const std::type_identity_t<T>& v, const Seq<T>& s) {
  return findIndicesL(detail::equalTo<T>(v), s);
}
template <class T>
[[nodiscard]] std::vector<std::int64_t> elemIndicesR(const std::type_identity_t<T>& v, const Seq<T>& s) {
  return findIndicesR(detail::equalTo<T>(v), s);
}

// ---------------------------------------------------------------------------------------
// Folding to a monoid with positions

// `foldWithIndexDigit`: the items of a digit combined left to right,
// ((f(s, a) <> f(s1, b)) <> f(s2, c)) <> f(s3, d), each position the start plus the sizes
// (size(item)) of the items before it. A one-item digit gives f(s, a) alone.
template <class Size, class Combine, class F, class Item>
[[nodiscard]] auto foldWithIndexDigit(Size size, Combine combine, F f, std::int64_t s, const Digit<Item>& d) {
  auto r = f(s, d[0]);
  for (int a = 1; a < d.size(); ++a) {
    s = detail::wrapAdd(s, size(d[a - 1]));
    r = combine(std::move(r), f(s, d[a]));
  }
  return r;
}
// `foldWithIndexNode`: the same for the two or three children of a node; the node's own
// cached size is not read.
template <class Item, class Size, class Combine, class F, class T>
[[nodiscard]] auto foldWithIndexNode(Size size, Combine combine, F f, std::int64_t s, const Node<T>& n) {
  const ChildItems<T, Item> c(n);
  auto r = f(s, c[0]);
  for (int a = 1; a < n.arity; ++a) {
    s = detail::wrapAdd(s, size(c[a - 1]));
    r = combine(std::move(r), f(s, c[a]));
  }
  return r;
}

namespace detail {

template <class M, class F, class T>
M foldMapNodeWithIndex(F& f, std::int64_t s, const Node<T>& n);

template <class M, class F, class T, class Item>
M foldMapItemWithIndex(F& f, std::int64_t s, const Item& x) {
  if constexpr (isElemLevel<T, Item>) return f(s, x);
  else
    return foldMapNodeWithIndex<M>(f, s, *x.force());
}
template <class M, class F, class T>
M foldMapNodeWithIndex(F& f, std::int64_t s, const Node<T>& n) {
  auto append = [](M a, const M& b) { return zelbase::Semigroup<M>::append(a, b); };
  if (n.leaf) {
    auto g = [&f](std::int64_t p, const Elem<T>& x) -> M { return f(p, x); };
    return foldWithIndexNode<Elem<T>>([](const Elem<T>&) { return std::int64_t{1}; }, append, g, s, n);
  }
  auto g = [&f](std::int64_t p, const NodeItem<T>& x) -> M { return foldMapNodeWithIndex<M>(f, p, *x.force()); };
  return foldWithIndexNode<NodeItem<T>>([](const NodeItem<T>& x) { return x.force()->size; }, append, g, s, n);
}
// P <> (M <> S) at every level; digits and nodes group to the left.
template <class M, class F, class T, class Item>
M foldMapTreeWithIndex(F& f, std::int64_t s, const FingerTree<T, Item>& t) {
  if (t.isEmpty()) return zelbase::Monoid<M>::mempty();
  if (t.isSingle()) return foldMapItemWithIndex<M, F, T, Item>(f, s, t.item());
  auto append = [](M a, const M& b) { return zelbase::Semigroup<M>::append(a, b); };
  auto item = [&f](std::int64_t p, const Item& x) -> M { return foldMapItemWithIndex<M, F, T, Item>(f, p, x); };
  auto size = [](const Item& x) { return itemSize<T, Item>(x); };
  const std::int64_t spr = digitSize<T, Item>(t.prefix());
  const NodeTree<T>& m = t.middle().force();
  const std::int64_t sm = treeSize<T, NodeItem<T>>(m);
  M pm = foldWithIndexDigit(size, append, item, s, t.prefix());
  M mm = foldMapTreeWithIndex<M, F, T, NodeItem<T>>(f, wrapAdd(s, spr), m);
  M sm2 = foldWithIndexDigit(size, append, item, wrapAdd(s, wrapAdd(spr, sm)), t.suffix());
  return zelbase::Semigroup<M>::append(pm, zelbase::Semigroup<M>::append(mm, sm2));
}

}  // namespace detail

// `foldMapWithIndex`: f(position, element) combined by the result's monoid in sequence
// order, grouped as the tree: prefix <> (middle <> suffix).
template <class F, class T>
[[nodiscard]] auto foldMapWithIndex(F f, const Seq<T>& s) {
  using M = std::remove_cvref_t<decltype(f(std::int64_t{}, detail::argAt<F, 1>(std::declval<const Elem<T>&>())))>;
  auto g = [&f](std::int64_t p, const Elem<T>& x) -> M { return f(p, detail::argAt<F, 1>(x)); };
  return detail::foldMapTreeWithIndex<M, decltype(g), T, Elem<T>>(g, 0, s.tree());
}

// ---------------------------------------------------------------------------------------
// Traversal with positions

namespace detail {

template <class F, class T>
using TraverseWithIndexResult =
    std::remove_cvref_t<decltype(std::declval<F&>()(std::int64_t{}, argAt<F, 1>(std::declval<const Elem<T>&>())))>;

}  // namespace detail

// `traverseWithIndex`: f(position, element) gives the new element in a context; the effects
// are combined in sequence order along the tree's own shape by the walk of `traverse`, with
// the wrapping steps of its own (see detail::TraverseTree): each element's action is
// fmap(wrap, f(p, x)), and the tree's action is mapped to the sequence by one more fmap.
// The result has the input's shape and sizes.
template <class F, class T, class R = detail::TraverseWithIndexResult<F, T>, class C = zelbase::ContextTag<R>,
          class W = detail::UnlazyT<zelbase::ContextValue<R>>>
[[nodiscard]] auto traverseWithIndex(F f, const Seq<T>& s) -> zelbase::Apply<C, Seq<W>> {
  auto g = [&f](std::int64_t p, const Elem<T>& x) -> R { return f(p, detail::argAt<F, 1>(x)); };
  detail::TraverseTree<C, W, decltype(g), T, true> walk(g);
  return walk.run(s.tree());
}

}  // namespace vorel::Data::Sequence::Internal

#endif  // VOREL_DATA_SEQUENCE_INTERNAL_POSITIONAL_HPP
