#pragma once
// Part of the module vorel::Data::IntMap::Internal (included by Internal.hpp): equality
// and ordering, the map as a mapping context (IntMapOf) and the platform's interfaces
// (Show, Read, ContextOf, Functor, NFData).
//
// Representation: equality walks two tries node for node (the shape is a function of the
// keys); ordering compares the ascending entry lists.
// Recursion: equality recurses on left children and loops on right ones, at most 64
// levels (the key width).

#include "vorel/Data/IntMap/Internal/ShowTree.hpp"

namespace vorel::Data::IntMap::Internal {

// ---------------------------------------------------------------------------------------
// Equality and ordering

namespace detail {
template <class V, class W, class E>
bool equalGo(E& eq, NodePtr<V> a, NodePtr<W> b) {
  for (;;) {
    if (!a || !b) return !a && !b;
    if (a->isTip() != b->isTip()) return false;
    if (a->isTip()) return a->key() == b->key() && eq(a->value(), b->value());
    if (a->mask() != b->mask() || a->key() != b->key()) return false;
    if (!equalGo(eq, a->left().node(), b->left().node())) return false;
    a = a->right().node();
    b = b->right().node();
  }
}
}  // namespace detail

// Node-for-node equality: the same keys, and the values of each key equal under eq
// (compared in trie order, the non-negative keys first).
template <class E, class V, class W>
[[nodiscard]] bool liftEq(E eq, const IntMap<V>& a, const IntMap<W>& b) {
  auto p = detail::cellPredicate(eq);
  return detail::equalGo(p, a.node(), b.node());
}
template <class V>
[[nodiscard]] bool equal(const IntMap<V>& a, const IntMap<V>& b) {
  return liftEq([](const V& x, const V& y) { return static_cast<bool>(x == y); }, a, b);
}
template <class V>
[[nodiscard]] bool nequal(const IntMap<V>& a, const IntMap<V>& b) {
  return !equal(a, b);
}
// Lexicographic comparison of the ascending entry lists under cmp for the values.
template <class C, class V, class W>
[[nodiscard]] zelbase::Ordering liftCompare(C cmp, const IntMap<V>& a, const IntMap<W>& b) {
  auto i = a.begin();
  auto j = b.begin();
  const auto ie = a.end();
  const auto je = b.end();
  for (;; ++i, ++j) {
    if (i == ie) return j == je ? zelbase::Ordering::EQ : zelbase::Ordering::LT;
    if (j == je) return zelbase::Ordering::GT;
    if (i.key() != j.key()) return i.key() < j.key() ? zelbase::Ordering::LT : zelbase::Ordering::GT;
    zelbase::Ordering o;
    if constexpr (detail::takesCells<C>) o = cmp(i.cell(), j.cell());
    else
      o = cmp(i.cell().force(), j.cell().force());
    if (o != zelbase::Ordering::EQ) return o;
  }
}
template <class V, class O = zelbase::Ord<V>>
[[nodiscard]] zelbase::Ordering compare(const IntMap<V>& a, const IntMap<V>& b) {
  return liftCompare([](const V& x, const V& y) { return O::compare(x, y); }, a, b);
}

template <class V>
[[nodiscard]] bool operator==(const IntMap<V>& a, const IntMap<V>& b) {
  return equal(a, b);
}
template <class V>
[[nodiscard]] std::weak_ordering operator<=>(const IntMap<V>& a, const IntMap<V>& b) {
  const zelbase::Ordering o = compare(a, b);
  return o == zelbase::Ordering::LT ? std::weak_ordering::less
                                    : (o == zelbase::Ordering::GT ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}
// The greater (lesser) of two maps: `max` gives a when a > b, else b; `min` b when a > b,
// else a.
template <class V>
[[nodiscard]] IntMap<V> max(const IntMap<V>& a, const IntMap<V>& b) {
  return compare(a, b) == zelbase::Ordering::GT ? a : b;
}
template <class V>
[[nodiscard]] IntMap<V> min(const IntMap<V>& a, const IntMap<V>& b) {
  return compare(a, b) == zelbase::Ordering::GT ? b : a;
}

// The map as a mapping context over its values: zelbase::fmap(f, m) is map(f, m).
struct IntMapOf {
  template <class A>
  using apply = IntMap<A>;
};

}  // namespace vorel::Data::IntMap::Internal

// ---------------------------------------------------------------------------------------
// Standard interfaces

namespace zelbase {

template <class V>
struct Show<vorel::Data::IntMap::Internal::IntMap<V>>
    : ShowBase<Show<vorel::Data::IntMap::Internal::IntMap<V>>, vorel::Data::IntMap::Internal::IntMap<V>> {
  static void showsPrec(int d, const vorel::Data::IntMap::Internal::IntMap<V>& m, std::string& out) {
    vorel::Data::IntMap::Internal::showsPrec(d, m, out);
  }
};

template <class V>
struct Read<vorel::Data::IntMap::Internal::IntMap<V>> {
  static ReadPrec<vorel::Data::IntMap::Internal::IntMap<V>> readPrec() {
    return vorel::Data::IntMap::Internal::liftReadPrec<V>(readPrecOf<V>());
  }
};

template <class V>
struct ContextOf<vorel::Data::IntMap::Internal::IntMap<V>> {
  using type = vorel::Data::IntMap::Internal::IntMapOf;
  using value = V;
};

template <>
struct Functor<vorel::Data::IntMap::Internal::IntMapOf> {
  template <class F, class V>
  static auto fmap(F&& f, const vorel::Data::IntMap::Internal::IntMap<V>& m) {
    return vorel::Data::IntMap::Internal::map(std::forward<F>(f), m);
  }
  template <class B, class V>
  static auto replace(B&& b, const vorel::Data::IntMap::Internal::IntMap<V>& m) {
    using W = std::remove_cvref_t<B>;
    return vorel::Data::IntMap::Internal::replaceValues(zelbase::Lazy<W>(std::forward<B>(b)), m);
  }
};

// Deep evaluation: every value, left subtree before right.
template <class V>
struct NFData<vorel::Data::IntMap::Internal::IntMap<V>> {
  static void rnf(const vorel::Data::IntMap::Internal::IntMap<V>& m) {
    if (m.isNil()) return;
    std::vector<vorel::Data::IntMap::Internal::NodePtr<V>> stack{m.node()};
    while (!stack.empty()) {
      const auto n = stack.back();
      stack.pop_back();
      if (n->isTip()) {
        zelbase::rnf(n->value().force());
        continue;
      }
      stack.push_back(n->right().node());
      stack.push_back(n->left().node());
    }
  }
};

}  // namespace zelbase
