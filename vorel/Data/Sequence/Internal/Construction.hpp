// Part of the module vorel::Data::Sequence::Internal (included by Internal.hpp): building
// sequences from lists, index functions, arrays, repetition and unfolds; monadic bind and
// concatenation of many; reading the end views and the lifted sequence reader.
//
// The builders make the balanced shape directly, level by level, with every cached size
// computed from counts; they never insert elements one at a time (except the unfolds, whose
// shape is that of repeated insertion at one end). Elements are stored as given or as
// deferred applications; no builder evaluates an element.

#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Array.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Read.hpp"
#include "vorel/Data/Sequence/Internal.hpp"

// Included first, this file is reached again through the module header above, in its place
// among the parts; the guard below keeps the one body that comes at that place.
#ifndef VOREL_DATA_SEQUENCE_INTERNAL_CONSTRUCTION_HPP
#define VOREL_DATA_SEQUENCE_INTERNAL_CONSTRUCTION_HPP
#include "vorel/Data/Sequence/Internal/Folds.hpp"
#include "vorel/Data/Sequence/Internal/Positional.hpp"

namespace vorel::Data::Sequence::Internal {

namespace detail {

// The element type of a range of T or of zelbase::Lazy<T>.
template <class V>
struct ElemOf { using type = V; };
template <class V>
struct ElemOf<zelbase::Lazy<V>> { using type = V; };
template <class V>
using ElemOfT = typename ElemOf<std::remove_cvref_t<V>>::type;

// n * s for sizes already known to fit (they are bounded by a checked length).
constexpr std::int64_t wrapMul(std::int64_t a, std::int64_t b) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// A Node3 of three items of one level with the given cached size (nothing forced).
template <class T, class Item>
NodeItem<T> node3Sized(std::int64_t size, Item a, Item b, Item c) {
  return NodeItem<T>(NodeRef<T>(Node<T>::make(size, std::move(a), std::move(b), std::move(c))));
}
template <class T, class Item>
NodeItem<T> node2Sized(std::int64_t size, Item a, Item b) {
  return NodeItem<T>(NodeRef<T>(Node<T>::make(size, std::move(a), std::move(b))));
}
// The same, carved from a builder's blocks.
template <class T, class... A>
NodeItem<T> nodeIn(NodeArena& arena, std::int64_t size, A&&... a) {
  return NodeItem<T>(NodeRef<T>(Node<T>::makeIn(arena, size, std::forward<A>(a)...), zelbase::freshNode));
}

// The bytes a builder of n elements places, about: n/3 leaves and n/6 inner nodes, each
// with the word naming its block (the blocks of a small tree are then sized to fit it).
template <class T>
std::size_t builtBytes(std::int64_t n) noexcept {
  const std::size_t head = sizeof(Node<T>) - sizeof(typename Node<T>::U);
  const std::size_t leaf = head + 3 * (unboxedLeaves<T> ? sizeof(typename Node<T>::Value) : sizeof(Elem<T>));
  const std::size_t inner = head + 3 * sizeof(NodeItem<T>);
  const std::size_t u = n < 0 ? 0 : static_cast<std::size_t>(n);
  return u / 3 * (leaf + 2 * sizeof(void*)) + u / 6 * (inner + sizeof(void*));
}

// The items of one level of `fromList` by position: elements come from the element source
// get(k) (random access); every node of the result is a complete Node3 tree over consecutive
// elements, so the node of size s starting at element p is built from p .. p + s - 1. One
// type serves every level, so the level recursion instantiates one function per item kind.
template <class T, class Get>
struct ListItems {
  Get* get;
  NodeArena* arena;
  // Elements given as values (not cells) go straight into a leaf of values.
  static constexpr bool values = unboxedLeaves<T> && std::is_same_v<std::remove_cvref_t<std::invoke_result_t<Get&, std::int64_t>>, T>;
  Elem<T> elem(std::int64_t p) const { return Elem<T>((*get)(p)); }
  // The nodes are handed up as references, each put in its parent's item in place; the
  // leaves of a parent of leaves are made in its own call.
  [[gnu::always_inline]] inline NodeRef<T> leafRef(std::int64_t p) const {
    if constexpr (values) {
      return NodeRef<T>(Node<T>::makeIn(*arena, 3, typename Node<T>::Values{}, (*get)(p), (*get)(p + 1), (*get)(p + 2)),
                        zelbase::freshNode);
    } else {
      Elem<T> a = elem(p);
      Elem<T> b = elem(p + 1);
      Elem<T> c = elem(p + 2);
      return NodeRef<T>(Node<T>::makeIn(*arena, 3, std::move(a), std::move(b), std::move(c)), zelbase::freshNode);
    }
  }
  NodeRef<T> nodeRef(std::int64_t p, std::int64_t s) const {
    if (s == 3) return leafRef(p);
    const std::int64_t c = s / 3;
    NodeRef<T> a, b, d;
    if (c == 3) {
      a = leafRef(p);
      b = leafRef(p + 3);
      d = leafRef(p + 6);
    } else {
      a = nodeRef(p, c);
      b = nodeRef(p + c, c);
      d = nodeRef(p + 2 * c, c);
    }
    return NodeRef<T>(Node<T>::makeIn(*arena, s, ChildEnds{c, 2 * c}, std::move(a), std::move(b), std::move(d)),
                      zelbase::freshNode);
  }
  NodeItem<T> node(std::int64_t p, std::int64_t s) const { return NodeItem<T>(nodeRef(p, s)); }
  // Item i of a level whose items have size s and whose first item starts at element off.
  template <class Item>
  Item item(std::int64_t off, std::int64_t s, std::int64_t i) const {
    if constexpr (isElemLevel<T, Item>) return elem(off + i);
    else
      return node(off + i * s, s);
  }
};

// The balanced shape of n items of size s: two to six items around an empty middle
// (prefix ceil(n/2), suffix floor(n/2)); from seven on a prefix of two items when
// n mod 3 = 1 and three otherwise, a suffix of three when n mod 3 = 0 and two otherwise,
// and the items between grouped into Node3s one level down, built the same way at once.
template <class T, class Item, class Get>
FingerTree<T, Item> balancedTree(const ListItems<T, Get>& src, std::int64_t off, std::int64_t n, std::int64_t s) {
  auto digit = [&](std::int64_t from, std::int64_t count) {
    Digit<Item> d;
    for (std::int64_t k = 0; k < count; ++k) d.push(src.template item<Item>(off, s, from + k));
    return d;
  };
  if (n == 0) return {};
  if (n == 1) return single<T, Item>(src.template item<Item>(off, s, 0));
  const std::int64_t size = wrapMul(n, s);
  if (n <= 6) {
    const std::int64_t np = (n + 1) / 2;
    Digit<Item> pr = digit(0, np);
    return deep<T, Item>(size, std::move(pr), LazyNodeTree<T>(), digit(np, n - np));
  }
  const std::int64_t r = n % 3;
  const std::int64_t np = r == 1 ? 2 : 3;
  const std::int64_t ns = r == 0 ? 3 : 2;
  Digit<Item> pr = digit(0, np);
  NodeTree<T> mid = balancedTree<T, NodeItem<T>>(src, off + np * s, (n - np - ns) / 3, wrapMul(3, s));
  return deep<T, Item>(size, std::move(pr), LazyNodeTree<T>(std::move(mid)), digit(n - ns, ns));
}

// The tree `fromList` builds from c items of size s. Up to 15 items take the balanced
// shape. Beyond, two levels at a time: the outer Deep has the prefix Three x1 x2 x3 and a
// suffix of the last one to three items; its middle is a Deep whose prefix is the three
// nodes of x4 .. x12, whose suffix is the last one to three nodes of the items between,
// and whose middle is the tree of the remaining nodes grouped in threes (size 9s), built
// by the same rule. Every node is a Node3, every outer prefix a Three.
template <class T, class Item, class Get>
FingerTree<T, Item> listTree(const ListItems<T, Get>& src, std::int64_t off, std::int64_t c, std::int64_t s) {
  if (c <= 15) return balancedTree<T, Item>(src, off, c, s);
  const std::int64_t m = c - 12;
  const std::int64_t d2 = (m - 1) % 3 + 1;
  const std::int64_t p = (m - d2) / 3;
  const std::int64_t d1 = (p - 1) % 3 + 1;
  const std::int64_t q = (p - d1) / 3;
  const std::int64_t s3 = wrapMul(3, s);
  const std::int64_t s9 = wrapMul(9, s);
  Digit<Item> outerPr;
  for (int k = 0; k < 3; ++k) outerPr.push(src.template item<Item>(off, s, k));
  Digit<NodeItem<T>> innerPr;
  for (int k = 0; k < 3; ++k) innerPr.push(src.node(off + (3 + 3 * k) * s, s3));
  NodeTree<T> sub = listTree<T, NodeItem<T>>(src, off + 12 * s, q, s9);
  Digit<NodeItem<T>> innerSf;
  for (std::int64_t k = 0; k < d1; ++k) innerSf.push(src.node(off + (12 + 9 * q + 3 * k) * s, s3));
  Digit<Item> outerSf;
  for (std::int64_t k = c - d2; k < c; ++k) outerSf.push(src.template item<Item>(off, s, k));
  const std::int64_t innerSize = wrapAdd(wrapAdd(s9, wrapMul(d1, s3)), wrapMul(q, s9));
  NodeTree<T> inner = deep<T, NodeItem<T>>(innerSize, std::move(innerPr), LazyNodeTree<T>(std::move(sub)), std::move(innerSf));
  const std::int64_t outerSize = wrapAdd(wrapAdd(s3, wrapMul(d2, s)), innerSize);
  return deep<T, Item>(outerSize, std::move(outerPr), LazyNodeTree<T>(std::move(inner)), std::move(outerSf));
}

template <class T, class Get>
ElemTree<T> listElemTree(Get get, std::int64_t n) {
  NodeArena arena(builtBytes<T>(n));
  ListItems<T, Get> src{&get, &arena};
  return listTree<T, Elem<T>>(src, 0, n, 1);
}

// The number of elements of a sized range as a sequence length; a range longer than any
// sequence raises "Data.Sequence: length overflow".
template <class N>
std::int64_t rangeLength(N n, zelbase::SourceLocation where) {
  if (static_cast<std::uintmax_t>(n) > static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max()))
    zelbase::raise("Data.Sequence: length overflow", where);
  return static_cast<std::int64_t>(n);
}

template <class T, class R>
std::vector<Elem<T>> elemsOf(R&& r) {
  std::vector<Elem<T>> xs;
  if constexpr (zelbase::SizedRange<R>) xs.reserve(static_cast<std::size_t>(std::ranges::size(r)));
  for (auto&& x : r) xs.push_back(Elem<T>(std::forward<decltype(x)>(x)));
  return xs;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------
// From lists

// `fromList`: the elements of a range (of T, or of zelbase::Lazy<T> stored unevaluated), in
// order, in one pass.
template <zelbase::InputRange R>
[[nodiscard]] auto fromList(R&& r, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  using T = detail::ElemOfT<zelbase::RangeValue<R>>;
  if constexpr (zelbase::RandomAccessRange<R> && zelbase::SizedRange<R>) {
    const std::int64_t n = detail::rangeLength(std::ranges::size(r), where);
    auto first = std::ranges::begin(r);
    return Seq<T>(detail::listElemTree<T>([&first](std::int64_t i) -> decltype(auto) { return first[i]; }, n));
  } else {
    std::vector<Elem<T>> xs = detail::elemsOf<T>(std::forward<R>(r));
    return Seq<T>(detail::listElemTree<T>([&xs](std::int64_t i) { return std::move(xs[static_cast<std::size_t>(i)]); },
                                          static_cast<std::int64_t>(xs.size())));
  }
}
template <class T>
[[nodiscard]] Seq<T> fromList(std::initializer_list<T> xs) {
  return fromList(std::vector<T>(xs));
}
// `fromString`: a sequence of the characters of a text (built in the library, so that
// the header does not instantiate the builders for char).
[[nodiscard]] Seq<char> fromString(std::string_view s);

// ---------------------------------------------------------------------------------------
// From index functions and arrays

namespace detail {

template <class T, class F>
Elem<T> indexElem(const std::shared_ptr<const F>& f, std::int64_t j) {
  return Elem<T>::defer([f, j]() { return (*f)(j); });
}
// The Node3 of size ns whose first element is at position j: deferred, except a node of
// three elements, which is built at once (it holds three deferred elements and calls
// nothing of the client's, so only the allocation moves).
template <class T, class F>
NodeItem<T> indexNode(const std::shared_ptr<const F>& f, std::int64_t j, std::int64_t ns) {
  if (ns == 3) return NodeItem<T>(NodeRef<T>(Node<T>::make(3, indexElem<T>(f, j), indexElem<T>(f, j + 1), indexElem<T>(f, j + 2))));
  return NodeItem<T>::defer([f, j, ns]() {
    const std::int64_t cs = ns / 3;
    if (cs == 1) return NodeRef<T>(Node<T>::make(3, indexElem<T>(f, j), indexElem<T>(f, j + 1), indexElem<T>(f, j + 2)));
    return NodeRef<T>(Node<T>::make(ns, indexNode<T>(f, j, cs), indexNode<T>(f, j + cs, cs), indexNode<T>(f, j + 2 * cs, cs)));
  });
}
template <class T, class Item, class F>
Item indexItem(const std::shared_ptr<const F>& f, std::int64_t j, std::int64_t s) {
  if constexpr (isElemLevel<T, Item>) return indexElem<T>(f, j);
  else
    return indexNode<T>(f, j, s);
}

// `create`: the n items of size s starting at position i, in the balanced shape; the top
// level at once, each middle deferred, each item a deferred build.
template <class T, class Item, class F>
FingerTree<T, Item> create(const std::shared_ptr<const F>& f, std::int64_t s, std::int64_t i, std::int64_t n) {
  auto b = [&](std::int64_t k) { return indexItem<T, Item>(f, i + k * s, s); };
  auto digit = [&](std::int64_t from, int count) {
    Digit<Item> d;
    for (int k = 0; k < count; ++k) d.push(b(from + k));
    return d;
  };
  const std::int64_t size = n * s;
  if (n == 1) return single<T, Item>(b(0));
  if (n <= 6) {
    int np = static_cast<int>((n + 1) / 2);
    return deep<T, Item>(size, digit(0, np), LazyNodeTree<T>(), digit(np, static_cast<int>(n) - np));
  }
  const std::int64_t r = n % 3;
  const int np = r == 1 ? 2 : 3;
  const int ns = r == 0 ? 3 : 2;
  const std::int64_t k = (n - np - ns) / 3;
  const std::int64_t s3 = 3 * s;
  const std::int64_t start = i + np * s;
  LazyNodeTree<T> mid = LazyNodeTree<T>::defer([f, s3, start, k]() { return create<T, NodeItem<T>>(f, s3, start, k); });
  return deep<T, Item>(size, digit(0, np), std::move(mid), digit(n - ns, ns));
}

}  // namespace detail

// `fromFunction`: the sequence of length len whose element at position i is f(i), deferred.
// Constant work; each part is built when first reached.
template <class F>
[[nodiscard]] auto fromFunction(std::int64_t len, F f, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  using T = detail::ElemOfT<std::invoke_result_t<F&, std::int64_t>>;
  if (len < 0) zelbase::raise("Data.Sequence.fromFunction called with negative len", where);
  if (len == 0) return Seq<T>();
  auto fp = std::make_shared<const F>(std::move(f));
  return Seq<T>(detail::create<T, Elem<T>>(fp, 1, 0, len));
}

// `fromArray`: the elements of an array in index order.
template <class T>
[[nodiscard]] Seq<T> fromArray(const zelbase::Array<T>& a) {
  return fromFunction(static_cast<std::int64_t>(a.size()),
                      [a](std::int64_t k) -> T { return a.elems()[static_cast<std::size_t>(k)]; });
}

// `mfix`: the sequence whose element k is the value x with x = index(f(x), k). f is applied
// once to a placeholder to learn the length (a placeholder that raises when evaluated), and
// once more for each element used. f must take its argument as a zelbase::Lazy<T> to be
// able to leave it unevaluated. An element that needs its own value raises
// zelbase::LoopError.
template <class T, class F>
[[nodiscard]] Seq<T> mfix(F f) {
  auto fp = std::make_shared<const F>(std::move(f));
  const std::int64_t len = Seq<T>((*fp)(detail::argAt<F, 0>(mfixPlaceholder<T>()))).size();
  // Element k is computed by a cell C_k that hands f a cell following C_k itself; that cell
  // reaches C_k through a weak handle, so no cycle of counts is left behind, and a value
  // that needs itself finds C_k running and raises zelbase::LoopError.
  struct Box {
    std::optional<Elem<T>> cell;
  };
  return fromFunction(len, [fp](std::int64_t k) -> T {
    auto box = std::make_shared<Box>();
    std::weak_ptr<Box> weak = box;
    box->cell = Elem<T>::defer([fp, k, weak]() -> T {
      Elem<T> self = Elem<T>::defer([weak]() -> Elem<T> {
        auto b = weak.lock();
        if (!b) throw zelbase::LoopError();
        return *b->cell;
      });
      Seq<T> r((*fp)(detail::argAt<F, 0>(self)));
      return index(r, k);
    });
    return box->cell->force();
  });
}

// ---------------------------------------------------------------------------------------
// Replication: the balanced shape of n items, with one item value shared, with the items
// drawn from a step in order, or with the items made by an applicative action.

// The shared form: every position holds the very item x; each level is one record whose
// middle, built on first use, repeats one Node3 of the level's item.
template <class T, class Item>
[[nodiscard]] FingerTree<T, Item> replicateTree(std::int64_t n, std::int64_t s, const Item& x) {
  using D = Digit<Item>;
  if (n <= 0) return {};
  if (n == 1) return single<T, Item>(x);
  const std::int64_t size = detail::wrapMul(n, s);
  if (n <= 6) {
    int np = static_cast<int>((n + 1) / 2);
    D pr, sf;
    for (int i = 0; i < np; ++i) pr.push(x);
    for (int i = np; i < n; ++i) sf.push(x);
    return deep<T, Item>(size, std::move(pr), LazyNodeTree<T>(), std::move(sf));
  }
  const std::int64_t r = n % 3;
  const int np = r == 1 ? 2 : 3;
  const int ns = r == 0 ? 3 : 2;
  const std::int64_t k = (n - np - ns) / 3;
  const std::int64_t s3 = detail::wrapMul(3, s);
  D pr, sf;
  for (int i = 0; i < np; ++i) pr.push(x);
  for (int i = 0; i < ns; ++i) sf.push(x);
  LazyNodeTree<T> mid = LazyNodeTree<T>::defer([x, s3, k]() {
    NodeItem<T> node = detail::node3Sized<T, Item>(s3, x, x, x);
    return replicateTree<T, NodeItem<T>>(k, s3, node);
  });
  return deep<T, Item>(size, std::move(pr), std::move(mid), std::move(sf));
}

namespace detail {

// A node of size s drawn from an element step: three draws per Node3, left to right.
template <class T, class Step>
NodeItem<T> drawNode(NodeArena& arena, Step& step, std::int64_t s) {
  if (s == 3) {
    Elem<T> a = step();
    Elem<T> b = step();
    Elem<T> c = step();
    return nodeIn<T>(arena, 3, std::move(a), std::move(b), std::move(c));
  }
  const std::int64_t cs = s / 3;
  NodeItem<T> a = drawNode<T>(arena, step, cs);
  NodeItem<T> b = drawNode<T>(arena, step, cs);
  NodeItem<T> c = drawNode<T>(arena, step, cs);
  return nodeIn<T>(arena, s, ChildEnds{cs, wrapMul(2, cs)}, std::move(a), std::move(b), std::move(c));
}
template <class T, class Item, class Step>
Item drawItem(NodeArena& arena, Step& step, std::int64_t s) {
  if constexpr (isElemLevel<T, Item>) return step();
  else
    return drawNode<T>(arena, step, s);
}

template <class T, class Item, class Step>
FingerTree<T, Item> drawTreeIn(NodeArena& arena, std::int64_t n, std::int64_t s, Step& step) {
  auto digit = [&](int count) {
    Digit<Item> d;
    for (int i = 0; i < count; ++i) d.push(drawItem<T, Item>(arena, step, s));
    return d;
  };
  if (n <= 0) return {};
  if (n == 1) return single<T, Item>(drawItem<T, Item>(arena, step, s));
  const std::int64_t size = wrapMul(n, s);
  if (n <= 6) {
    int np = static_cast<int>((n + 1) / 2);
    Digit<Item> pr = digit(np);
    Digit<Item> sf = digit(static_cast<int>(n) - np);
    return deep<T, Item>(size, std::move(pr), LazyNodeTree<T>(), std::move(sf));
  }
  const std::int64_t r = n % 3;
  const int np = r == 1 ? 2 : 3;
  const int ns = r == 0 ? 3 : 2;
  Digit<Item> pr = digit(np);
  NodeTree<T> mid = drawTreeIn<T, NodeItem<T>>(arena, (n - np - ns) / 3, wrapMul(3, s), step);
  Digit<Item> sf = digit(ns);
  return deep<T, Item>(size, std::move(pr), LazyNodeTree<T>(std::move(mid)), std::move(sf));
}

}  // namespace detail

// The state-passing form: the items drawn in position order (prefix, middle at once,
// suffix), `step()` giving the next element slot. Built completely before it returns; the
// nodes are carved from the builder's blocks.
template <class T, class Item, class Step>
[[nodiscard]] FingerTree<T, Item> drawTree(std::int64_t n, std::int64_t s, Step& step) {
  detail::NodeArena arena(detail::builtBytes<T>(detail::wrapMul(n, s)));
  return detail::drawTreeIn<T, Item>(arena, n, s, step);
}

// The generic form: an action of an applicative context producing the tree of n items of
// size s, the item action m performed once per position, in position order.
template <class T, class Item, class FI>
[[nodiscard]] auto actionTree(std::int64_t n, std::int64_t s, const FI& m) {
  using Tag = zelbase::ContextTag<FI>;
  using A = zelbase::Applicative<Tag>;
  using Tree = FingerTree<T, Item>;
  using D = Digit<Item>;
  using R = zelbase::Apply<Tag, Tree>;
  if (n <= 0) return R(A::pure(Tree()));
  if (n == 1) return R(zelbase::fmap([](const Item& x) { return single<T, Item>(x); }, m));
  auto digitAction = [&](int count) -> zelbase::Apply<Tag, D> {
    if (count == 1) return zelbase::fmap([](const Item& a) { return D{a}; }, m);
    if (count == 2) return zelbase::liftA2([](const Item& a, const Item& b) { return D{a, b}; }, m, m);
    return zelbase::liftA3([](const Item& a, const Item& b, const Item& c) { return D{a, b, c}; }, m, m, m);
  };
  const std::int64_t size = detail::wrapMul(n, s);
  auto deepOf = [size](const D& pr, const NodeTree<T>& mid, const D& sf) {
    return deep<T, Item>(size, pr, LazyNodeTree<T>(mid), sf);
  };
  int np, ns;
  zelbase::Apply<Tag, NodeTree<T>> mid = A::pure(NodeTree<T>());
  if (n <= 6) {
    np = static_cast<int>((n + 1) / 2);
    ns = static_cast<int>(n) - np;
  } else {
    const std::int64_t r = n % 3;
    np = r == 1 ? 2 : 3;
    ns = r == 0 ? 3 : 2;
    const std::int64_t s3 = detail::wrapMul(3, s);
    auto node = zelbase::liftA3(
        [s3](const Item& a, const Item& b, const Item& c) { return detail::node3Sized<T, Item>(s3, a, b, c); }, m, m, m);
    mid = actionTree<T, NodeItem<T>>((n - np - ns) / 3, s3, zelbase::Apply<Tag, NodeItem<T>>(std::move(node)));
  }
  zelbase::Apply<Tag, D> pr = digitAction(np);
  zelbase::Apply<Tag, D> sf = np == ns ? pr : digitAction(ns);
  return R(zelbase::liftA3(deepOf, pr, mid, sf));
}

// `replicate`: n copies of x, sharing every level: logarithmic time and memory.
template <class T>
[[nodiscard]] Seq<T> replicate(std::int64_t n, Elem<T> x, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (n < 0) zelbase::raise("replicate takes a nonnegative integer argument", where);
  return Seq<T>(replicateTree<T, Elem<T>>(n, 1, x));
}
template <class T>
  requires(!zelbase::isLazy<T>)
[[nodiscard]] Seq<T> replicate(std::int64_t n, T x, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return replicate<T>(n, Elem<T>(std::move(x)), where);
}

// `<$`: x at every position of a sequence of s's length, shaped as `replicate`.
template <class U, class T>
[[nodiscard]] Seq<U> replace(const U& x, const Seq<T>& s) {
  return Seq<U>(replicateTree<U, Elem<U>>(s.size(), 1, Elem<U>(x)));
}

// `replicateA` / `replicateM`: the sequence of n results of the action, the effects in
// position order.
template <class FA>
[[nodiscard]] auto replicateA(std::int64_t n, const FA& act, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  using Tag = zelbase::ContextTag<FA>;
  using T = zelbase::ContextValue<FA>;
  if (n < 0) zelbase::raise("replicateA takes a nonnegative integer argument", where);
  zelbase::Apply<Tag, Elem<T>> m = zelbase::fmap([](const T& x) { return Elem<T>(x); }, act);
  return zelbase::fmap([](const ElemTree<T>& t) { return Seq<T>(t); }, actionTree<T, Elem<T>>(n, 1, m));
}
template <class FA>
[[nodiscard]] auto replicateM(std::int64_t n, const FA& act, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return replicateA(n, act, where);
}

// `replicateA` in the state-passing context: step(state) gives (next state, element), the
// state first; the result is (final state, sequence).
template <class S, class F>
[[nodiscard]] auto replicateAState(std::int64_t n, F step, S state,
                                   zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  using P = std::remove_cvref_t<std::invoke_result_t<F&, const S&>>;
  using T = detail::ElemOfT<typename P::second_type>;
  if (n < 0) zelbase::raise("replicateA takes a nonnegative integer argument", where);
  auto draw = [&]() {
    P p = step(std::as_const(state));
    state = std::move(p.first);
    return Elem<T>(std::move(p.second));
  };
  ElemTree<T> t = drawTree<T, Elem<T>>(n, 1, draw);
  return std::pair<S, Seq<T>>(std::move(state), Seq<T>(std::move(t)));
}

// `fromListN`: the first n elements of a range; raises when it holds fewer.
template <zelbase::InputRange R>
[[nodiscard]] auto fromListN(std::int64_t n, R&& r, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  using T = detail::ElemOfT<zelbase::RangeValue<R>>;
  if (n < 0) zelbase::raise("replicateA takes a nonnegative integer argument", where);
  if (n == 0) return Seq<T>();
  auto it = std::ranges::begin(r);
  auto end = std::ranges::end(r);
  auto draw = [&]() {
    if (it == end) zelbase::raise("fromList2: short list", where);
    Elem<T> x(*it);
    ++it;
    return x;
  };
  return Seq<T>(drawTree<T, Elem<T>>(n, 1, draw));
}

// `iterateN`: x, f x, f (f x), ... (n elements); each a deferred application of f to the
// element before it. f is not called here.
template <class T, class F>
[[nodiscard]] Seq<T> iterateN(std::int64_t n, F f, Elem<T> x, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (n < 0) zelbase::raise("iterateN takes a nonnegative integer argument", where);
  auto fp = std::make_shared<const F>(std::move(f));
  Elem<T> y = std::move(x);
  auto draw = [&]() {
    Elem<T> item = y;
    y = Elem<T>::defer([fp, item]() { return (*fp)(detail::argAt<F, 0>(item)); });
    return item;
  };
  return Seq<T>(drawTree<T, Elem<T>>(n, 1, draw));
}
template <class T, class F>
  requires(!zelbase::isLazy<T>)
[[nodiscard]] Seq<T> iterateN(std::int64_t n, F f, T x, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return iterateN<T>(n, std::move(f), Elem<T>(std::move(x)), where);
}

// ---------------------------------------------------------------------------------------
// Unfolding with strict ends

// `snocTree'` / `consTree'`: the item added at one end; a full end digit sends three items
// one level down at once (no deferred push is left on the path).
template <class T, class Item>
[[nodiscard]] FingerTree<T, Item> snocTreeStrict(const FingerTree<T, Item>& t, Item a) {
  if (t.isEmpty()) return single<T, Item>(std::move(a));
  auto grown = [&](std::int64_t n) {
    if constexpr (isElemLevel<T, Item>) return checkedLength(n, 1);
    else
      return detail::wrapAdd(n, itemSize<T, Item>(a));
  };
  if (t.isSingle()) {
    std::int64_t s = grown(itemSize<T, Item>(t.item()));
    return deep<T, Item>(s, Digit<Item>{t.item()}, LazyNodeTree<T>(), Digit<Item>{std::move(a)});
  }
  const std::int64_t s = grown(t.cachedSize());
  const Digit<Item>& sf = t.suffix();
  if (sf.size() < 4) {
    DigitItems<Item> ns = DigitItems<Item>::range(sf.data(), sf.size());
    ns.add(a);
    return deep<T, Item>(s, t.prefix(), t.middle(), ns);
  }
  for (int i = 0; i < 3; ++i) (void)itemSize<T, Item>(sf[i]);
  NodeTree<T> m = snocTreeStrict<T, NodeItem<T>>(t.middle().force(), mkNode3<T, Item>(sf[0], sf[1], sf[2]));
  return deep<T, Item>(s, t.prefix(), LazyNodeTree<T>(std::move(m)), DigitItems<Item>().add(sf[3]).add(a));
}
template <class T, class Item>
[[nodiscard]] FingerTree<T, Item> consTreeStrict(Item a, const FingerTree<T, Item>& t) {
  if (t.isEmpty()) return single<T, Item>(std::move(a));
  auto grown = [&](std::int64_t n) {
    if constexpr (isElemLevel<T, Item>) return checkedLength(n, 1);
    else
      return detail::wrapAdd(itemSize<T, Item>(a), n);
  };
  if (t.isSingle()) {
    std::int64_t s = grown(itemSize<T, Item>(t.item()));
    return deep<T, Item>(s, Digit<Item>{std::move(a)}, LazyNodeTree<T>(), Digit<Item>{t.item()});
  }
  const std::int64_t s = grown(t.cachedSize());
  const Digit<Item>& pr = t.prefix();
  if (pr.size() < 4) {
    DigitItems<Item> np;
    np.add(a);
    for (int i = 0; i < pr.size(); ++i) np.add(pr[i]);
    return deep<T, Item>(s, np, t.middle(), t.suffix());
  }
  for (int i = 1; i < 4; ++i) (void)itemSize<T, Item>(pr[i]);
  NodeTree<T> m = consTreeStrict<T, NodeItem<T>>(mkNode3<T, Item>(pr[1], pr[2], pr[3]), t.middle().force());
  return deep<T, Item>(s, DigitItems<Item>().add(a).add(pr[0]), LazyNodeTree<T>(std::move(m)), t.suffix());
}

// `unfoldr`: step(seed) gives std::nullopt or (element, next seed); elements appended in
// order with an evaluated accumulator.
template <class F, class S>
[[nodiscard]] auto unfoldr(F step, S seed) {
  using O = std::remove_cvref_t<std::invoke_result_t<F&, const S&>>;
  using T = detail::ElemOfT<typename O::value_type::first_type>;
  ElemTree<T> acc;
  for (;;) {
    O r = step(std::as_const(seed));
    if (!r) return Seq<T>(std::move(acc));
    acc = snocTreeStrict<T, Elem<T>>(acc, Elem<T>(std::move(r->first)));
    seed = std::move(r->second);
  }
}
// `unfoldl`: step(seed) gives std::nullopt or (next seed, element); each element prepended.
template <class F, class S>
[[nodiscard]] auto unfoldl(F step, S seed) {
  using O = std::remove_cvref_t<std::invoke_result_t<F&, const S&>>;
  using T = detail::ElemOfT<typename O::value_type::second_type>;
  ElemTree<T> acc;
  for (;;) {
    O r = step(std::as_const(seed));
    if (!r) return Seq<T>(std::move(acc));
    acc = consTreeStrict<T, Elem<T>>(Elem<T>(std::move(r->second)), acc);
    seed = std::move(r->first);
  }
}

// ---------------------------------------------------------------------------------------
// Monadic bind and concatenation of many

// `>>=`: the concatenation of f(x) for every element x, in order, each joined at once.
template <class F, class T>
[[nodiscard]] auto bind(const Seq<T>& xs, F f) {
  using R = std::remove_cvref_t<decltype(f(detail::argAt<F, 0>(std::declval<const Elem<T>&>())))>;
  R acc;
  auto step = [&](const Elem<T>& x) {
    acc = append(acc, R(f(detail::argAt<F, 0>(x))));
    return true;
  };
  forEachL<T, Elem<T>>(xs.tree(), step);
  return acc;
}

// `mconcat`: the concatenation of a range of sequences, joined from the right.
template <zelbase::InputRange R>
[[nodiscard]] auto mconcat(R&& r) {
  using S = std::remove_cvref_t<zelbase::RangeValue<R>>;
  std::vector<S> xs;
  for (auto&& x : r) xs.push_back(x);
  S acc;
  for (std::size_t i = xs.size(); i-- > 0;) acc = append(xs[i], acc);
  return acc;
}
template <class T>
[[nodiscard]] Seq<T> mconcat(std::initializer_list<Seq<T>> xs) {
  return mconcat(std::vector<Seq<T>>(xs));
}
// `sconcat`: the first sequence and the others, joined from the right (the last one is
// not joined with an empty sequence).
template <class T, zelbase::InputRange R>
[[nodiscard]] Seq<T> sconcat(const Seq<T>& first, R&& rest) {
  std::vector<Seq<T>> xs{first};
  for (auto&& x : rest) xs.push_back(x);
  Seq<T> acc = xs.back();
  for (std::size_t i = xs.size() - 1; i-- > 0;) acc = append(xs[i], acc);
  return acc;
}
template <class T>
[[nodiscard]] Seq<T> sconcat(const Seq<T>& first, std::initializer_list<Seq<T>> rest) {
  return sconcat(first, std::vector<Seq<T>>(rest));
}

// ---------------------------------------------------------------------------------------
// Reading

// `liftReadsPrec`: "fromList" followed by a list read by rl(text) -> every (elements, rest);
// parentheses optional at precedence 10 or below, required above. The element reader is
// not used.
template <class T, class RE, class RL>
[[nodiscard]] zelbase::ReadResults<Seq<T>> liftReadsPrec(const RE&, RL rl, int d, std::string_view text) {
  zelbase::ReadPrec<Seq<T>> p([rl](int, std::string_view in) {
    zelbase::ReadResults<Seq<T>> out;
    for (auto& [u, rest] : zelbase::expectIdent("fromList").run(0, in)) {
      (void)u;
      for (auto& [xs, r] : rl(rest)) out.emplace_back(fromList(xs), r);
    }
    return out;
  });
  return zelbase::parens(zelbase::prec(10, p)).run(d, text);
}

// `liftReadPrec`: liftReadsPrec as a precedence parser; the list parser given is run at
// precedence 0 as the list reader.
template <class T>
[[nodiscard]] zelbase::ReadPrec<Seq<T>> liftReadPrec(zelbase::ReadPrec<T> rp, zelbase::ReadPrec<std::vector<T>> rl) {
  return zelbase::ReadPrec<Seq<T>>([rp, rl](int d, std::string_view in) {
    return liftReadsPrec<T>(
        rp, [rl](std::string_view t) { return rl.run(0, t); }, d, in);
  });
}

// `liftReadList`: a list of sequences in the list form, each item read by liftReadsPrec at
// precedence 0 (so an item needs no parentheses).
template <class T, class RE, class RL>
[[nodiscard]] zelbase::ReadResults<std::vector<Seq<T>>> liftReadList(const RE& re, RL rl, std::string_view text) {
  zelbase::ReadPrec<Seq<T>> item([re, rl](int, std::string_view in) { return liftReadsPrec<T>(re, rl, 0, in); });
  return zelbase::listPrec(std::move(item)).run(0, text);
}

// `liftReadListPrec`: liftReadList as a precedence parser; it ignores the precedence.
template <class T>
[[nodiscard]] zelbase::ReadPrec<std::vector<Seq<T>>> liftReadListPrec(zelbase::ReadPrec<T> rp,
                                                                      zelbase::ReadPrec<std::vector<T>> rl) {
  return zelbase::ReadPrec<std::vector<Seq<T>>>([rp, rl](int, std::string_view in) {
    return liftReadList<T>(
        rp, [rl](std::string_view t) { return rl.run(0, t); }, in);
  });
}

}  // namespace vorel::Data::Sequence::Internal

namespace zelbase {

// "EmptyL" at any precedence; "x :< fromList [..]" at precedence 5 or below.
template <class T>
struct Read<vorel::Data::Sequence::Internal::ViewL<T>> {
  using V = vorel::Data::Sequence::Internal::ViewL<T>;
  using S = vorel::Data::Sequence::Internal::Seq<T>;
  static ReadPrec<V> readPrec() {
    ReadPrec<V> emptyL = expectIdent("EmptyL").map([](Unit) { return V(); });
    ReadPrec<V> consL = prec(5, sequenceP(step(readPrecOf<T>()), expectSymbol(":<").then(step(readPrecOf<S>())))
                                    .map([](std::tuple<T, S>&& t) {
                                      return V(vorel::Data::Sequence::Internal::Elem<T>(std::move(std::get<0>(t))),
                                               Lazy<S>(std::move(std::get<1>(t))));
                                    }));
    return parens(emptyL | consL);
  }
};

// "EmptyR" at any precedence; "fromList [..] :> x" at precedence 5 or below.
template <class T>
struct Read<vorel::Data::Sequence::Internal::ViewR<T>> {
  using V = vorel::Data::Sequence::Internal::ViewR<T>;
  using S = vorel::Data::Sequence::Internal::Seq<T>;
  static ReadPrec<V> readPrec() {
    ReadPrec<V> emptyR = expectIdent("EmptyR").map([](Unit) { return V(); });
    ReadPrec<V> snocR = prec(5, sequenceP(step(readPrecOf<S>()), expectSymbol(":>").then(step(readPrecOf<T>())))
                                    .map([](std::tuple<S, T>&& t) {
                                      return V(Lazy<S>(std::move(std::get<0>(t))),
                                               vorel::Data::Sequence::Internal::Elem<T>(std::move(std::get<1>(t))));
                                    }));
    return parens(emptyR | snocR);
  }
};

}  // namespace zelbase

#endif  // VOREL_DATA_SEQUENCE_INTERNAL_CONSTRUCTION_HPP
