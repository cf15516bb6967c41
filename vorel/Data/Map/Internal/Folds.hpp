#pragma once
// Part of the module vorel::Data::Map::Internal (included by Internal.hpp): folds and the
// standard interfaces (equality, ordering, text form, reading back, deep evaluation).
//
// Client functions receive values evaluated, except a parameter declared as a zelbase::Lazy
// cell, which receives the stored cell unforced. A right fold whose step declares its
// last parameter (the rest of the fold) as a zelbase::Lazy<B> gets the rest deferred, so it
// may stop early; every other fold runs strictly, in the order the fold names.

#include <compare>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/Memory.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/Semigroup.hpp"
#include "zelbase/Show.hpp"
#include "vorel/Utils/Containers/Internal/ClientArgs.hpp"
#include "vorel/Data/Map/Internal/Tree.hpp"
#include "vorel/Data/Map/Internal/Lookup.hpp"
#include "vorel/Data/Map/Internal/Update.hpp"
#include "vorel/Data/Map/Internal/OwnedUpdate.hpp"
#include "vorel/Data/Map/Internal/Ends.hpp"
#include "vorel/Data/Map/Internal/Alter.hpp"
#include "vorel/Data/Map/Internal/Positions.hpp"
#include "vorel/Data/Map/Internal/SetOperations.hpp"
#include "vorel/Data/Map/Internal/Construction.hpp"

namespace vorel::Data::Map::Internal {

namespace detail {

using vorel::Utils::Containers::Internal::ClientArgs::argAt;
using vorel::Utils::Containers::Internal::ClientArgs::paramIsLazy;
using vorel::Utils::Containers::Internal::ClientArgs::ParamsOf;

// The right fold with the rest handed over deferred; built only as the step demands it.
template <class B, class K, class V, class O, class Step>
struct LazyRightFold {
  zelbase::detail::Shared<Step> step;
  zelbase::detail::Shared<const B> z;
  Map<K, V, O> map;  // keeps the nodes the iterators point into alive

  zelbase::Lazy<B> from(typename Map<K, V, O>::const_iterator it) const {
    if (it == map.end()) return zelbase::Lazy<B>(*z);
    return zelbase::Lazy<B>::defer([self = *this, it]() {
      auto next = it;
      ++next;
      return (*self.step)(it.node(), self.from(next));
    });
  }
};

using vorel::Utils::Containers::Internal::ClientArgs::evaluateAccumulator;
// An accumulator evaluated: a deferred one is forced, any other is a value already.
template <class B>
void evaluateAcc(const B& acc) {
  evaluateAccumulator(acc);
}

// The folds from the ends of the tree; Strict evaluates the initial accumulator and every
// accumulator a step produces, before the next step.
template <bool Strict = false, class F, class B, class K, class V, class O>
B foldrWithKeyGo(F& f, B acc, const Map<K, V, O>& t) {
  if (t.isTip()) return acc;
  acc = foldrWithKeyGo<Strict>(f, std::move(acc), t.right());
  acc = f(t.key(), argAt<F, 1>(t.value()), std::move(acc));
  if constexpr (Strict) evaluateAcc(acc);
  return foldrWithKeyGo<Strict>(f, std::move(acc), t.left());
}
template <bool Strict = false, class F, class B, class K, class V, class O>
B foldlWithKeyGo(F& f, B acc, const Map<K, V, O>& t) {
  if (t.isTip()) return acc;
  acc = foldlWithKeyGo<Strict>(f, std::move(acc), t.left());
  acc = f(std::move(acc), t.key(), argAt<F, 2>(t.value()));
  if constexpr (Strict) evaluateAcc(acc);
  return foldlWithKeyGo<Strict>(f, std::move(acc), t.right());
}
template <bool Strict = false, class F, class B, class K, class V, class O>
B foldrGo(F& f, B acc, const Map<K, V, O>& t) {
  if (t.isTip()) return acc;
  acc = foldrGo<Strict>(f, std::move(acc), t.right());
  acc = f(argAt<F, 0>(t.value()), std::move(acc));
  if constexpr (Strict) evaluateAcc(acc);
  return foldrGo<Strict>(f, std::move(acc), t.left());
}
template <bool Strict = false, class F, class B, class K, class V, class O>
B foldlGo(F& f, B acc, const Map<K, V, O>& t) {
  if (t.isTip()) return acc;
  acc = foldlGo<Strict>(f, std::move(acc), t.left());
  acc = f(std::move(acc), argAt<F, 1>(t.value()));
  if constexpr (Strict) evaluateAcc(acc);
  return foldlGo<Strict>(f, std::move(acc), t.right());
}

}  // namespace detail

// --- right and left folds -----------------------------------------------------------------

// f(k1, v1, f(k2, v2, ... f(kn, vn, z))), keys ascending. A step whose last parameter is a
// zelbase::Lazy<B> receives the rest deferred (it may stop early, and should return the rest
// cell itself to pass it on); any other step is applied from the greatest key down.
template <class F, class B, class K, class V, class O>
[[nodiscard]] B foldrWithKey(F f, B z, const Map<K, V, O>& m) {
  if constexpr (detail::paramIsLazy<F, 2>()) {
    auto step = [f](const Node<K, V, O>& n, zelbase::Lazy<B> rest) mutable {
      return f(n.key, detail::argAt<F, 1>(n.value), std::move(rest));
    };
    using S = decltype(step);
    detail::LazyRightFold<B, K, V, O, S> fold{zelbase::detail::makeShared<S>(std::move(step)), zelbase::detail::makeShared<const B>(std::move(z)), m};
    return fold.from(m.begin()).force();
  } else {
    return detail::foldrWithKeyGo(f, std::move(z), m);
  }
}
// f(v1, f(v2, ... f(vn, z))); a last parameter zelbase::Lazy<B> receives the rest deferred.
template <class F, class B, class K, class V, class O>
[[nodiscard]] B foldr(F f, B z, const Map<K, V, O>& m) {
  if constexpr (detail::paramIsLazy<F, 1>()) {
    auto step = [f](const Node<K, V, O>& n, zelbase::Lazy<B> rest) mutable {
      return f(detail::argAt<F, 0>(n.value), std::move(rest));
    };
    using S = decltype(step);
    detail::LazyRightFold<B, K, V, O, S> fold{zelbase::detail::makeShared<S>(std::move(step)), zelbase::detail::makeShared<const B>(std::move(z)), m};
    return fold.from(m.begin()).force();
  } else {
    return detail::foldrGo(f, std::move(z), m);
  }
}
// f(... f(f(z, k1, v1), k2, v2) ..., kn, vn), keys ascending.
template <class F, class B, class K, class V, class O>
[[nodiscard]] B foldlWithKey(F f, B z, const Map<K, V, O>& m) {
  return detail::foldlWithKeyGo(f, std::move(z), m);
}
template <class F, class B, class K, class V, class O>
[[nodiscard]] B foldl(F f, B z, const Map<K, V, O>& m) {
  return detail::foldlGo(f, std::move(z), m);
}
// `foldrWithKey'`, `foldr'`: strict, from the greatest key down. The initial value and every
// accumulator a step gives are evaluated (a zelbase::Lazy accumulator is forced) before the
// next step, so no deferred accumulator builds up.
template <class F, class B, class K, class V, class O>
[[nodiscard]] B foldrWithKey_(F f, B z, const Map<K, V, O>& m) {
  detail::evaluateAcc(z);
  return detail::foldrWithKeyGo<true>(f, std::move(z), m);
}
template <class F, class B, class K, class V, class O>
[[nodiscard]] B foldr_(F f, B z, const Map<K, V, O>& m) {
  detail::evaluateAcc(z);
  return detail::foldrGo<true>(f, std::move(z), m);
}
// `foldlWithKey'`, `foldl'`: strict, from the least key up, evaluating as the right folds do.
template <class F, class B, class K, class V, class O>
[[nodiscard]] B foldlWithKey_(F f, B z, const Map<K, V, O>& m) {
  detail::evaluateAcc(z);
  return detail::foldlWithKeyGo<true>(f, std::move(z), m);
}
template <class F, class B, class K, class V, class O>
[[nodiscard]] B foldl_(F f, B z, const Map<K, V, O>& m) {
  detail::evaluateAcc(z);
  return detail::foldlGo<true>(f, std::move(z), m);
}
// Other names of foldrWithKey and foldlWithKey.
template <class F, class B, class K, class V, class O>
[[nodiscard]] B foldrFB(F f, B z, const Map<K, V, O>& m) {
  return foldrWithKey(std::move(f), std::move(z), m);
}
template <class F, class B, class K, class V, class O>
[[nodiscard]] B foldlFB(F f, B z, const Map<K, V, O>& m) {
  return foldlWithKey(std::move(f), std::move(z), m);
}

// --- combining through a monoid ---------------------------------------------------------

namespace detail {

// The tree-shaped combination: Tip gives the shared mempty, a leaf its contribution alone,
// any other node left <> (contribution <> right). `part(node)` gives the contribution.
template <class M, class K, class V, class O, class P>
M foldMapTree(P& part, std::optional<M>& empty, const Map<K, V, O>& t) {
  if (t.isTip()) {
    if (!empty) empty.emplace(zelbase::Monoid<M>::mempty());
    return *empty;
  }
  if (t.size() == 1) return part(*t.node());
  M l = foldMapTree<M>(part, empty, t.left());
  M x = part(*t.node());
  M r = foldMapTree<M>(part, empty, t.right());
  return zelbase::Semigroup<M>::append(l, zelbase::Semigroup<M>::append(x, r));
}

}  // namespace detail

// The monoid combination of f(key, value) over the tree's shape.
template <class F, class K, class V, class O>
[[nodiscard]] auto foldMapWithKey(F f, const Map<K, V, O>& m) {
  using R = std::remove_cvref_t<std::invoke_result_t<F&, const K&, detail::CellOrValue<F, V>>>;
  auto part = [&](const Node<K, V, O>& n) -> R { return f(n.key, detail::arg<F>(n.value)); };
  std::optional<R> empty;
  return detail::foldMapTree<R>(part, empty, m);
}
template <class F, class K, class V, class O>
[[nodiscard]] auto foldMap(F f, const Map<K, V, O>& m) {
  using R = std::remove_cvref_t<std::invoke_result_t<F&, detail::CellOrValue<F, V>>>;
  auto part = [&](const Node<K, V, O>& n) -> R { return f(detail::arg<F>(n.value)); };
  std::optional<R> empty;
  return detail::foldMapTree<R>(part, empty, m);
}
// The values themselves combined over the tree's shape.
template <class K, class V, class O>
[[nodiscard]] V fold(const Map<K, V, O>& m) {
  auto part = [](const Node<K, V, O>& n) -> V { return n.value.force(); };
  std::optional<V> empty;
  return detail::foldMapTree<V>(part, empty, m);
}
// `foldMap'`: mempty first, then acc <> f(value) in ascending key order.
template <class F, class K, class V, class O>
[[nodiscard]] auto foldMap_(F f, const Map<K, V, O>& m) {
  using R = std::remove_cvref_t<std::invoke_result_t<F&, detail::CellOrValue<F, V>>>;
  R acc = zelbase::Monoid<R>::mempty();
  for (const auto& n : detail::nodes(m)) acc = zelbase::Semigroup<R>::append(acc, f(detail::arg<F>(n.value)));
  return acc;
}

// Keys and values: a leaf gives f(k) <> g(v); any other node
// left <> (f(k) <> (g(v) <> right)).
template <class F, class G, class K, class V, class O>
[[nodiscard]] auto bifoldMap(F f, G g, const Map<K, V, O>& m) {
  using R = std::remove_cvref_t<std::invoke_result_t<F&, const K&>>;
  std::optional<R> empty;
  auto go = [&](auto& self, const Map<K, V, O>& t) -> R {
    if (t.isTip()) {
      if (!empty) empty.emplace(zelbase::Monoid<R>::mempty());
      return *empty;
    }
    if (t.size() == 1) {
      R a = f(t.key());
      return zelbase::Semigroup<R>::append(a, R(g(detail::arg<G>(t.value()))));
    }
    R l = self(self, t.left());
    R a = f(t.key());
    R b = g(detail::arg<G>(t.value()));
    R r = self(self, t.right());
    return zelbase::Semigroup<R>::append(l, zelbase::Semigroup<R>::append(a, zelbase::Semigroup<R>::append(b, r)));
  };
  return go(go, m);
}
template <class K, class O>
[[nodiscard]] K bifold(const Map<K, K, O>& m) {
  return bifoldMap([](const K& k) { return k; }, [](const K& v) { return v; }, m);
}
// f(k1, g(v1, f(k2, g(v2, ... z)))), computed from the greatest key down.
template <class F, class G, class B, class K, class V, class O>
[[nodiscard]] B bifoldr(F f, G g, B z, const Map<K, V, O>& m) {
  auto step = [&](const K& k, const V& v, B acc) { return f(k, g(v, std::move(acc))); };
  return detail::foldrWithKeyGo(step, std::move(z), m);
}
// g(f(... g(f(z, k1), v1) ..., kn), vn), from the least key up.
template <class F, class G, class B, class K, class V, class O>
[[nodiscard]] B bifoldl(F f, G g, B z, const Map<K, V, O>& m) {
  auto step = [&](B acc, const K& k, const V& v) { return g(f(std::move(acc), k), v); };
  return detail::foldlWithKeyGo(step, std::move(z), m);
}

// --- the rest of the folding interface --------------------------------------------------

// f(v1, f(v2, ... f(v(n-1), vn))); the empty map raises "foldr1: empty structure".
template <class F, class K, class V, class O>
[[nodiscard]] V foldr1(F f, const Map<K, V, O>& m) {
  if (m.isTip()) zelbase::raiseMessage("foldr1: empty structure");
  std::optional<V> acc;
  auto go = [&](auto& self, const Map<K, V, O>& t) -> void {
    if (t.isTip()) return;
    self(self, t.right());
    if (!acc) acc.emplace(t.value().force());
    else
      acc.emplace(f(t.value().force(), std::move(*acc)));
    self(self, t.left());
  };
  go(go, m);
  return std::move(*acc);
}
// f(... f(f(v1, v2), v3) ..., vn); the empty map raises "foldl1: empty structure".
template <class F, class K, class V, class O>
[[nodiscard]] V foldl1(F f, const Map<K, V, O>& m) {
  if (m.isTip()) zelbase::raiseMessage("foldl1: empty structure");
  std::optional<V> acc;
  for (const auto& n : detail::nodes(m)) {
    if (!acc) acc.emplace(n.value.force());
    else
      acc.emplace(f(std::move(*acc), n.value.force()));
  }
  return std::move(*acc);
}

template <class K, class V, class O>
[[nodiscard]] std::int64_t length(const Map<K, V, O>& m) noexcept {
  return m.size();
}

namespace detail {

template <class E, class K, class V, class O>
bool elemGo(const V& x, const Map<K, V, O>& t) {
  if (t.isTip()) return false;
  if (E::eq(x, t.value().force())) return true;
  return elemGo<E>(x, t.left()) || elemGo<E>(x, t.right());
}

template <class Pick, class K, class V, class O>
V extremumGo(Pick& pick, const Map<K, V, O>& root) {
  V acc = root.value().force();
  auto go = [&](auto& self, const Map<K, V, O>& t) -> void {
    if (t.isTip()) return;
    acc = pick(acc, t.value().force());
    self(self, t.left());
    self(self, t.right());
  };
  go(go, root.left());
  go(go, root.right());
  return acc;
}

}  // namespace detail

// Whether some value equals x (x on the left); the nodes are searched in pre-order.
template <class K, class V, class O, class E = zelbase::Eq<V>>
[[nodiscard]] bool elem(const std::type_identity_t<V>& x, const Map<K, V, O>& m) {
  return detail::elemGo<E>(x, m);
}

// The least value under the value ordering's min (accumulator first), the nodes in
// pre-order from the root.
template <class K, class V, class O, class OV = zelbase::Ord<V>>
[[nodiscard]] V minimum(const Map<K, V, O>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (m.isTip()) throw zelbase::Error("Data.Foldable.minimum (for Data.Map): empty map", where);
  auto pick = [](const V& a, const V& b) -> V { return OV::min(a, b); };
  return detail::extremumGo(pick, m);
}
template <class K, class V, class O, class OV = zelbase::Ord<V>>
[[nodiscard]] V maximum(const Map<K, V, O>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (m.isTip()) throw zelbase::Error("Data.Foldable.maximum (for Data.Map): empty map", where);
  auto pick = [](const V& a, const V& b) -> V { return OV::max(a, b); };
  return detail::extremumGo(pick, m);
}

template <class K, class V, class O>
[[nodiscard]] V sum(const Map<K, V, O>& m) {
  V acc = V(0);
  for (const auto& n : detail::nodes(m)) acc = acc + n.value.force();
  return acc;
}
template <class K, class V, class O>
[[nodiscard]] V product(const Map<K, V, O>& m) {
  V acc = V(1);
  for (const auto& n : detail::nodes(m)) acc = acc * n.value.force();
  return acc;
}

// --- equality and ordering ----------------------------------------------------------------

// Sizes first; the entries (first map's on the left, key before value) only when the
// sizes agree.
template <class EK, class EV, class K, class V, class W, class O>
[[nodiscard]] bool liftEq2(EK eqKey, EV eqValue, const Map<K, V, O>& a, const Map<K, W, O>& b) {
  if (a.size() != b.size()) return false;
  auto j = b.begin();
  for (auto i = a.begin(); i != a.end(); ++i, ++j) {
    if (!static_cast<bool>(eqKey(i.node().key, j.node().key))) return false;
    if (!static_cast<bool>(eqValue(i.node().value.force(), j.node().value.force()))) return false;
  }
  return true;
}
// The keys compared by the ordering policy's equality (O::eq, or the key type's ==).
template <class EV, class K, class V, class W, class O>
[[nodiscard]] bool liftEq(EV eqValue, const Map<K, V, O>& a, const Map<K, W, O>& b) {
  return liftEq2([](const K& x, const K& y) { return vorel::Data::Set::Internal::detail::eqElem<O>(x, y); },
                 std::move(eqValue), a, b);
}

// Lexicographic comparison of the ascending entry lists, key first, then value; a proper
// prefix is smaller. No size test.
template <class CK, class CV, class K, class V, class W, class O>
[[nodiscard]] zelbase::Ordering liftCompare2(CK cmpKey, CV cmpValue, const Map<K, V, O>& a, const Map<K, W, O>& b) {
  auto j = b.begin();
  auto i = a.begin();
  for (;; ++i, ++j) {
    const bool ai = i == a.end();
    const bool bj = j == b.end();
    if (ai) return bj ? zelbase::EQ : zelbase::LT;
    if (bj) return zelbase::GT;
    zelbase::Ordering o = cmpKey(i.node().key, j.node().key);
    if (o != zelbase::EQ) return o;
    o = cmpValue(i.node().value.force(), j.node().value.force());
    if (o != zelbase::EQ) return o;
  }
}
template <class CV, class K, class V, class W, class O>
[[nodiscard]] zelbase::Ordering liftCompare(CV cmpValue, const Map<K, V, O>& a, const Map<K, W, O>& b) {
  return liftCompare2([](const K& x, const K& y) { return zelbase::PolicyFor<O, K>::compare(x, y); }, std::move(cmpValue), a, b);
}

namespace detail {

template <class K, class V, class O>
zelbase::Ordering compareMaps(const Map<K, V, O>& a, const Map<K, V, O>& b) {
  return liftCompare([](const V& x, const V& y) { return zelbase::Ord<V>::compare(x, y); }, a, b);
}

}  // namespace detail

template <class K, class V, class O>
bool operator==(const Map<K, V, O>& a, const Map<K, V, O>& b) {
  return liftEq([](const V& x, const V& y) { return zelbase::Eq<V>::eq(x, y); }, a, b);
}
template <class K, class V, class O>
std::weak_ordering operator<=>(const Map<K, V, O>& a, const Map<K, V, O>& b) {
  zelbase::Ordering o = detail::compareMaps(a, b);
  return o == zelbase::LT ? std::weak_ordering::less
                          : (o == zelbase::GT ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}
// The relational operators compare the lists in the argument order the system uses.
template <class K, class V, class O>
bool operator<(const Map<K, V, O>& a, const Map<K, V, O>& b) {
  return detail::compareMaps(b, a) == zelbase::GT;
}
template <class K, class V, class O>
bool operator<=(const Map<K, V, O>& a, const Map<K, V, O>& b) {
  return detail::compareMaps(a, b) != zelbase::GT;
}
template <class K, class V, class O>
bool operator>(const Map<K, V, O>& a, const Map<K, V, O>& b) {
  return detail::compareMaps(a, b) == zelbase::GT;
}
template <class K, class V, class O>
bool operator>=(const Map<K, V, O>& a, const Map<K, V, O>& b) {
  return detail::compareMaps(b, a) != zelbase::GT;
}
// The ordering interface's max and min: on equal maps max gives the second, min the first.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> max(const Map<K, V, O>& a, const Map<K, V, O>& b) {
  return detail::compareMaps(a, b) == zelbase::GT ? a : b;
}
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> min(const Map<K, V, O>& a, const Map<K, V, O>& b) {
  return detail::compareMaps(a, b) == zelbase::GT ? b : a;
}

// --- text form ----------------------------------------------------------------------------

// "fromList " and the entry list, keys and values rendered by the given renderers
// (called as showKey(int prec, const K&, std::string&)) at precedence 0; parenthesised
// when d > 10. The list renderers are not used for the entries.
template <class SK, class SLK, class SV, class SLV, class K, class V, class O>
void liftShowsPrec2(SK showKey, SLK&&, SV showValue, SLV&&, int d, const Map<K, V, O>& m, std::string& out) {
  zelbase::showParen(d > 10, out, [&] {
    out += "fromList [";
    bool first = true;
    for (const auto& n : detail::nodes(m)) {
      if (!first) out += ',';
      first = false;
      out += '(';
      showKey(0, n.key, out);
      out += ',';
      showValue(0, n.value.force(), out);
      out += ')';
    }
    out += ']';
  });
}
template <class SV, class SLV, class K, class V, class O>
void liftShowsPrec(SV showValue, SLV&& showValues, int d, const Map<K, V, O>& m, std::string& out) {
  liftShowsPrec2([](int p, const K& k, std::string& o) { zelbase::showsPrec(p, k, o); }, 0, std::move(showValue),
                 std::forward<SLV>(showValues), d, m, out);
}
// A list of maps, each at precedence 0.
template <class SK, class SLK, class SV, class SLV, class K, class V, class O>
void liftShowList2(SK showKey, SLK&& slk, SV showValue, SLV&& slv, const std::vector<Map<K, V, O>>& ms,
                   std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < ms.size(); ++i) {
    if (i) out += ',';
    liftShowsPrec2(showKey, slk, showValue, slv, 0, ms[i], out);
  }
  out += ']';
}
template <class SV, class SLV, class K, class V, class O>
void liftShowList(SV showValue, SLV&& slv, const std::vector<Map<K, V, O>>& ms, std::string& out) {
  liftShowList2([](int p, const K& k, std::string& o) { zelbase::showsPrec(p, k, o); }, 0, std::move(showValue), slv, ms, out);
}

// --- reading back -------------------------------------------------------------------------

// The reader of "fromList [(k,v),...]" with values read by readValue (precedence 0): after
// optional parentheses, at precedence 10 or less; the map is fromList of the pairs.
template <class K, class V, class O = zelbase::Ord<K>>
[[nodiscard]] zelbase::ReadPrec<Map<K, V, O>> liftReadPrec(zelbase::ReadPrec<V> readValue) {
  auto pair = zelbase::parens(zelbase::expectPunc("(")
                                  .then(zelbase::sequenceP(zelbase::reset(zelbase::readPrecOf<K>()),
                                                           zelbase::expectPunc(",").then(zelbase::reset(std::move(readValue)))))
                                  .followedBy(zelbase::expectPunc(")")));
  return zelbase::parens(zelbase::prec(10, zelbase::expectIdent("fromList").then(zelbase::listPrec(pair)).map([](std::vector<std::tuple<K, V>>&& xs) {
    std::vector<Entry<K, V>> es;
    es.reserve(xs.size());
    for (auto& t : xs) es.emplace_back(std::move(std::get<0>(t)), zelbase::Lazy<V>(std::move(std::get<1>(t))));
    return fromList<K, V, O>(es);
  })));
}

}  // namespace vorel::Data::Map::Internal

namespace zelbase {

template <class K, class V, class O>
struct Show<vorel::Data::Map::Internal::Map<K, V, O>>
    : ShowBase<Show<vorel::Data::Map::Internal::Map<K, V, O>>, vorel::Data::Map::Internal::Map<K, V, O>> {
  // "fromList [(k,v),...]" in ascending key order; in parentheses when d > 10.
  static void showsPrec(int d, const vorel::Data::Map::Internal::Map<K, V, O>& m, std::string& out) {
    vorel::Data::Map::Internal::liftShowsPrec2([](int p, const K& k, std::string& o) { zelbase::showsPrec(p, k, o); }, 0,
                                               [](int p, const V& v, std::string& o) { zelbase::showsPrec(p, v, o); }, 0, d,
                                               m, out);
  }
};

template <class K, class V, class O>
struct Read<vorel::Data::Map::Internal::Map<K, V, O>> {
  static ReadPrec<vorel::Data::Map::Internal::Map<K, V, O>> readPrec() {
    return vorel::Data::Map::Internal::liftReadPrec<K, V, O>(readPrecOf<V>());
  }
};

// Deep evaluation: the nodes in pre-order, key before value.
template <class K, class V, class O>
struct NFData<vorel::Data::Map::Internal::Map<K, V, O>> {
  static void rnf(const vorel::Data::Map::Internal::Map<K, V, O>& m) {
    using M = vorel::Data::Map::Internal::Map<K, V, O>;
    std::vector<const M*> stack;
    if (m.isBin()) stack.push_back(&m);
    while (!stack.empty()) {
      const M* t = stack.back();
      stack.pop_back();
      zelbase::rnf(t->key());
      zelbase::rnf(t->value());
      if (t->right().isBin()) stack.push_back(&t->right());
      if (t->left().isBin()) stack.push_back(&t->left());
    }
  }
};

}  // namespace zelbase

namespace vorel::Data::Map::Internal {

// Writes the text form ("fromList [(1,\"a\"),(2,\"b\")]"), forcing every value.
template <class Tr, class K, class V, class O>
std::basic_ostream<char, Tr>& operator<<(std::basic_ostream<char, Tr>& os, const Map<K, V, O>& m) {
  return os << zelbase::show(m);
}

}  // namespace vorel::Data::Map::Internal

#if defined(__cpp_lib_format)
#include <format>
// std::format("{}", m) gives the text form; the format spec is that of a string.
template <class K, class V, class O>
struct std::formatter<vorel::Data::Map::Internal::Map<K, V, O>, char> : std::formatter<std::string_view, char> {
  template <class Ctx>
  auto format(const vorel::Data::Map::Internal::Map<K, V, O>& m, Ctx& ctx) const {
    return std::formatter<std::string_view, char>::format(zelbase::show(m), ctx);
  }
};
#endif
