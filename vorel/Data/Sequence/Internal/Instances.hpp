// Part of the module vorel::Data::Sequence::Internal (included by Internal.hpp): equality,
// ordering, text forms, deep evaluation, combination, and the folds and mapping of the end
// views.

#include <compare>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/Semigroup.hpp"
#include "zelbase/Show.hpp"
#include "vorel/Data/Sequence/Internal.hpp"

// Included first, this file is reached again through the module header above, in its place
// among the parts; the guard below keeps the one body that comes at that place.
#ifndef VOREL_DATA_SEQUENCE_INTERNAL_INSTANCES_HPP
#define VOREL_DATA_SEQUENCE_INTERNAL_INSTANCES_HPP
#include "vorel/Data/Sequence/Internal/Folds.hpp"
#include "vorel/Data/Sequence/Internal/Mapping.hpp"

namespace vorel::Data::Sequence::Internal {

// --- equality and ordering ----------------------------------------------------------------

// `liftEq`: the lengths first, then the elements pair by pair from the front.
template <class F, class T, class U>
[[nodiscard]] bool liftEq(F eq, const Seq<T>& a, const Seq<U>& b) {
  // Unequal lengths decide at once, without calling eq. This is also why the loop below only
  // checks b's end: with equal sizes, i reaches a's end at the same step.
  if (a.size() != b.size()) return false;
  // The pairs are visited from the front, and the first pair eq rejects ends the walk. For [1,2,3]
  // against [1,9,3], eq is called on 1,1 and on 2,9, never on 3,3.
  auto i = a.begin();
  for (auto j = b.begin(); j != b.end(); ++i, ++j)
    if (!eq(*i, *j)) return false;
  return true;
}
// `liftCompare`: the element lists compared lexicographically; the lengths are not read.
template <class F, class T, class U>
[[nodiscard]] zelbase::Ordering liftCompare(F cmp, const Seq<T>& a, const Seq<U>& b) {
  // Both ends are kept because the lengths may differ. The walk stops at whichever sequence runs
  // out first.
  auto i = a.begin(), ie = a.end();
  auto j = b.begin(), je = b.end();
  for (; i != ie && j != je; ++i, ++j) {
    zelbase::Ordering o = cmp(*i, *j);
    // The first pair that is not EQ decides, and nothing after it is compared.
    if (o != zelbase::EQ) return o;
  }
  // Every shared position was equal, so the shorter list is the lesser one. [1,2] against [1,2,3]
  // ends with i at ie and j short of je, giving LT; the reverse order falls through to GT.
  if (i == ie) return j == je ? zelbase::EQ : zelbase::LT;
  return zelbase::GT;
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] zelbase::Ordering compare(const Seq<T>& a, const Seq<T>& b) {
  // The ordering policy O defaults to zelbase::Ord<T>; the lexicographic walk comes from
  // liftCompare.
  return liftCompare([](const T& x, const T& y) { return O::compare(x, y); }, a, b);
}

template <class T>
bool operator==(const Seq<T>& a, const Seq<T>& b) {
  return liftEq([](const T& x, const T& y) { return zelbase::Eq<T>::eq(x, y); }, a, b);
}
template <class T>
std::weak_ordering operator<=>(const Seq<T>& a, const Seq<T>& b) {
  // Maps the three-way zelbase::Ordering onto std::weak_ordering, with EQ becoming equivalent.
  zelbase::Ordering o = compare(a, b);
  return o == zelbase::LT ? std::weak_ordering::less
                          : (o == zelbase::GT ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}
// The relational operators compare in the operand order the system uses.
template <class T>
bool operator<(const Seq<T>& a, const Seq<T>& b) {
  // a < b holds exactly when compare(b, a) gives GT, so a and b are passed to compare in swapped
  // order.
  return compare(b, a) == zelbase::GT;
}
template <class T>
bool operator<=(const Seq<T>& a, const Seq<T>& b) {
  // a <= b is anything but GT from compare(a, b), so equal sequences satisfy it.
  return compare(a, b) != zelbase::GT;
}
template <class T>
bool operator>(const Seq<T>& a, const Seq<T>& b) {
  return compare(a, b) == zelbase::GT;
}
template <class T>
bool operator>=(const Seq<T>& a, const Seq<T>& b) {
  // a >= b holds unless compare(b, a) gives GT, again with the operands swapped.
  return compare(b, a) != zelbase::GT;
}

// The views: fields compared in the order the constructor holds them.
template <class T>
bool operator==(const ViewL<T>& v, const ViewL<T>& w) {
  // An empty view equals only another empty view. This check also keeps head() and rest() from
  // being read on an empty one.
  if (v.empty() || w.empty()) return v.empty() && w.empty();
  // Heads are compared first, and the rests only if the heads are equal; the rests use the Seq
  // equality above.
  return zelbase::Eq<T>::eq(v.head(), w.head()) && v.rest() == w.rest();
}
template <class T>
bool operator==(const ViewR<T>& v, const ViewR<T>& w) {
  if (v.empty() || w.empty()) return v.empty() && w.empty();
  // The rests are compared as whole sequences before the last elements.
  return v.rest() == w.rest() && zelbase::Eq<T>::eq(v.last(), w.last());
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] zelbase::Ordering compare(const ViewL<T>& v, const ViewL<T>& w) {
  // An empty view sorts before any non-empty one, and two empty views are EQ.
  if (v.empty()) return w.empty() ? zelbase::EQ : zelbase::LT;
  if (w.empty()) return zelbase::GT;
  zelbase::Ordering o = O::compare(v.head(), w.head());
  // The head decides unless it is EQ; only then are the rests compared with the same policy O.
  return o != zelbase::EQ ? o : compare<T, O>(v.rest(), w.rest());
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] zelbase::Ordering compare(const ViewR<T>& v, const ViewR<T>& w) {
  if (v.empty()) return w.empty() ? zelbase::EQ : zelbase::LT;
  if (w.empty()) return zelbase::GT;
  // The rest is compared as a whole sequence first, so the length of the rest can decide before
  // the last elements are read. A rest of [1] with last 5 against a rest of [1,2] with last 0
  // gives LT.
  zelbase::Ordering o = compare<T, O>(v.rest(), w.rest());
  return o != zelbase::EQ ? o : O::compare(v.last(), w.last());
}
template <class T>
std::weak_ordering operator<=>(const ViewL<T>& a, const ViewL<T>& b) {
  // The same mapping from zelbase::Ordering to std::weak_ordering, using the default policy.
  zelbase::Ordering o = compare(a, b);
  return o == zelbase::LT ? std::weak_ordering::less
                          : (o == zelbase::GT ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}
template <class T>
std::weak_ordering operator<=>(const ViewR<T>& a, const ViewR<T>& b) {
  zelbase::Ordering o = compare(a, b);
  return o == zelbase::LT ? std::weak_ordering::less
                          : (o == zelbase::GT ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}

// --- folds and mapping of the end views -------------------------------------------------------

template <class F, class B, class T>
[[nodiscard]] B foldr(F f, B z, const ViewL<T>& v) {
  // An empty view returns the start value untouched, and f is not called.
  if (v.empty()) return z;
  // The head is applied to the right fold of the rest; that fold is the Seq foldr, so a step with
  // a lazy last parameter still gets its deferred rest there.
  return f(v.head(), foldr(f, std::move(z), v.rest()));
}
template <class F, class B, class T>
[[nodiscard]] B foldr(F f, B z, const ViewR<T>& v) {
  if (v.empty()) return z;
  // The last element is applied to z first, and the result becomes the start value for folding the
  // rest. Together this gives f(x1, ... f(xn, z)) in sequence order.
  return foldr(f, f(v.last(), std::move(z)), v.rest());
}
template <class F, class B, class T>
[[nodiscard]] B foldl(F f, B z, const ViewL<T>& v) {
  if (v.empty()) return z;
  // The head is combined with z first, and that value seeds the Seq left fold of the rest.
  return foldl(f, f(std::move(z), v.head()), v.rest());
}
template <class F, class B, class T>
[[nodiscard]] B foldl(F f, B z, const ViewR<T>& v) {
  if (v.empty()) return z;
  // The rest is folded first and the last element is combined at the end. With + over a rest of
  // [1,2] and last 3, from 0, this gives ((0+1)+2)+3.
  return f(foldl(f, std::move(z), v.rest()), v.last());
}
template <class F, class T>
[[nodiscard]] T foldl1(F f, const ViewL<T>& v, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  // The error carries the caller's source location, taken by default at the call site.
  if (v.empty()) zelbase::raise("foldl1: empty view", where);
  // The head is the start value, so a view with only its head returns that head without calling f.
  return foldl(f, v.head(), v.rest());
}
template <class F, class T>
[[nodiscard]] T foldr1(F f, const ViewR<T>& v, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (v.empty()) zelbase::raise("foldr1: empty view", where);
  // The last element is the start value of a right fold over the rest.
  return foldr(f, v.last(), v.rest());
}
template <class F, class T>
[[nodiscard]] T foldr1(F f, const ViewL<T>& v) {
  // This error goes through raiseMessage, with no source location.
  if (v.empty()) zelbase::raiseMessage("foldr1: empty structure");
  // A single element comes back as it is; otherwise the recursion continues on the rest through
  // the Seq foldr1.
  if (v.rest().empty()) return v.head();
  return f(v.head(), foldr1(f, v.rest()));
}
template <class F, class T>
[[nodiscard]] T foldl1(F f, const ViewR<T>& v) {
  if (v.empty()) zelbase::raiseMessage("foldl1: empty structure");
  // The last element alone is returned when the rest is empty; otherwise the Seq foldl1 of the
  // rest is combined with it.
  if (v.rest().empty()) return v.last();
  return f(foldl1(f, v.rest()), v.last());
}
template <class T>
[[nodiscard]] std::vector<T> toList(const ViewL<T>& v) {
  if (v.empty()) return {};
  // The head goes in first, then the rest in iteration order.
  std::vector<T> r{v.head()};
  for (const T& x : v.rest()) r.push_back(x);
  return r;
}
template <class T>
[[nodiscard]] std::vector<T> toList(const ViewR<T>& v) {
  if (v.empty()) return {};
  // The rest's list is built first and the last element is appended, so the result follows the
  // order of the sequence.
  std::vector<T> r = toList(v.rest());
  r.push_back(v.last());
  return r;
}
template <class T>
[[nodiscard]] std::int64_t length(const ViewL<T>& v) {
  return v.size();
}
template <class T>
[[nodiscard]] std::int64_t length(const ViewR<T>& v) {
  return v.size();
}
template <class T>
[[nodiscard]] bool null(const ViewL<T>& v) noexcept {
  return v.empty();
}
template <class T>
[[nodiscard]] bool null(const ViewR<T>& v) noexcept {
  return v.empty();
}

// The elements of a view in the order of the sequence it stands for.
template <class F, class T>
[[nodiscard]] auto foldMap(F f, const ViewL<T>& v) {
  using M = std::remove_cvref_t<decltype(f(std::declval<const T&>()))>;
  // An empty view yields mempty of the mapped type M.
  if (v.empty()) return zelbase::Monoid<M>::mempty();
  // f(head) is appended on the left of the rest's monoid fold, which keeps the sequence order for
  // monoids that are not commutative.
  return zelbase::Semigroup<M>::append(f(v.head()), foldMap(f, v.rest()));
}
template <class F, class T>
[[nodiscard]] auto foldMap(F f, const ViewR<T>& v) {
  using M = std::remove_cvref_t<decltype(f(std::declval<const T&>()))>;
  if (v.empty()) return zelbase::Monoid<M>::mempty();
  // The rest's fold is appended on the left and f(last) on the right.
  return zelbase::Semigroup<M>::append(foldMap(f, v.rest()), f(v.last()));
}
// ViewL tests its element first; ViewR searches its rest first.
template <class T>
[[nodiscard]] bool elem(const std::type_identity_t<T>& y, const ViewL<T>& v) {
  // The search short-circuits: if the head matches, the rest is never searched.
  return !v.empty() && (y == v.head() || elem(y, v.rest()));
}
template <class T>
[[nodiscard]] bool elem(const std::type_identity_t<T>& y, const ViewR<T>& v) {
  // The last element is tested only when the rest holds no match.
  return !v.empty() && (elem(y, v.rest()) || y == v.last());
}
template <class T>
[[nodiscard]] T sum(const ViewL<T>& v) {
  T acc(0);
  // The list is materialized first and summed from the left, starting at T(0). An empty view gives
  // T(0).
  for (const T& x : toList(v)) acc = acc + x;
  return acc;
}
template <class T>
[[nodiscard]] T sum(const ViewR<T>& v) {
  T acc(0);
  for (const T& x : toList(v)) acc = acc + x;
  return acc;
}
template <class T>
[[nodiscard]] T product(const ViewL<T>& v) {
  T acc(1);
  // An empty view gives T(1); otherwise the elements are multiplied from the left.
  for (const T& x : toList(v)) acc = acc * x;
  return acc;
}
template <class T>
[[nodiscard]] T product(const ViewR<T>& v) {
  T acc(1);
  for (const T& x : toList(v)) acc = acc * x;
  return acc;
}
// The first of several greatest (least) elements, in the order the view stands for.
template <class T, class O = zelbase::Ord<T>, class V>
T viewExtreme(const V& v, bool greatest, const char* message) {
  // Copies the elements into a vector so the winner can be picked by index in the view's order.
  std::vector<T> xs = toList(v);
  if (xs.empty()) zelbase::raiseMessage(message);
  std::size_t best = 0;
  for (std::size_t i = 1; i < xs.size(); ++i)
    if (greatest ? !O::ge(xs[best], xs[i]) : !O::le(xs[best], xs[i])) best = i;
  return xs[best];
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] T maximum(const ViewL<T>& v) {
  // Each overload passes only its own flag and error text; the shared search is in viewExtreme.
  return viewExtreme<T, O>(v, true, "maximum: empty structure");
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] T maximum(const ViewR<T>& v) {
  return viewExtreme<T, O>(v, true, "maximum: empty structure");
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] T minimum(const ViewL<T>& v) {
  return viewExtreme<T, O>(v, false, "minimum: empty structure");
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] T minimum(const ViewR<T>& v) {
  return viewExtreme<T, O>(v, false, "minimum: empty structure");
}

// `fmap` of a view: the element and the rest mapped when first needed.
template <class F, class T>
[[nodiscard]] auto fmap(F f, const ViewL<T>& v) {
  using U = detail::MappedT<F, T>;
  if (v.empty()) return ViewL<U>();
  // The function is put behind a shared pointer so the mapped element and the deferred rest both
  // use the same f after this call returns.
  auto fp = std::make_shared<const F>(std::move(f));
  // The rest is mapped by zelbase::Lazy::apply over the rest slot. The lambda holds fp, which
  // keeps f alive until that mapping is forced.
  return ViewL<U>(detail::mapElem<U>(fp, v.headCell()),
                  zelbase::Lazy<Seq<U>>::apply([fp](const Seq<T>& r) { return fmap(*fp, r); }, v.restCell()));
}
template <class F, class T>
[[nodiscard]] auto fmap(F f, const ViewR<T>& v) {
  using U = detail::MappedT<F, T>;
  if (v.empty()) return ViewR<U>();
  auto fp = std::make_shared<const F>(std::move(f));
  return ViewR<U>(zelbase::Lazy<Seq<U>>::apply([fp](const Seq<T>& r) { return fmap(*fp, r); }, v.restCell()),
                  detail::mapElem<U>(fp, v.lastCell()));
}

// `<$` of a view: the value in the element's place and at every place of the rest.
template <class U, class T>
[[nodiscard]] ViewL<U> replace(const U& x, const ViewL<T>& v) {
  if (v.empty()) return ViewL<U>();
  // x is captured by value, because the deferred replacement of the rest may run after this call
  // has returned.
  return ViewL<U>(Elem<U>(x), zelbase::Lazy<Seq<U>>::apply([x](const Seq<T>& r) { return replace(x, r); }, v.restCell()));
}
template <class U, class T>
[[nodiscard]] ViewR<U> replace(const U& x, const ViewR<T>& v) {
  if (v.empty()) return ViewR<U>();
  return ViewR<U>(zelbase::Lazy<Seq<U>>::apply([x](const Seq<T>& r) { return replace(x, r); }, v.restCell()), Elem<U>(x));
}

// `traverse` of a view: the element's effect first for ViewL, last for ViewR.
template <class F, class T>
[[nodiscard]] auto traverse(F f, const ViewL<T>& v) {
  using R = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  using Tag = zelbase::ContextTag<R>;
  using W = zelbase::ContextValue<R>;
  // An empty view becomes the empty view wrapped by pure, with no effect from f.
  if (v.empty()) return zelbase::Applicative<Tag>::pure(ViewL<W>());
  // liftA2 receives the element's action before the traversal of the rest. The combining lambda
  // puts the traversed rest back as an already-built lazy slot.
  return zelbase::Applicative<Tag>::liftA2(
      [](const W& x, const Seq<W>& r) { return ViewL<W>(Elem<W>(x), zelbase::Lazy<Seq<W>>(r)); }, f(v.head()),
      traverse(f, v.rest()));
}
template <class F, class T>
[[nodiscard]] auto traverse(F f, const ViewR<T>& v) {
  using R = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  using Tag = zelbase::ContextTag<R>;
  using W = zelbase::ContextValue<R>;
  if (v.empty()) return zelbase::Applicative<Tag>::pure(ViewR<W>());
  // The rest is traversed into a local first, and liftA2 receives it before f applied to the last
  // element.
  auto rest = traverse(f, v.rest());
  return zelbase::Applicative<Tag>::liftA2(
      [](const Seq<W>& r, const W& x) { return ViewR<W>(zelbase::Lazy<Seq<W>>(r), Elem<W>(x)); }, std::move(rest),
      f(v.last()));
}

}  // namespace vorel::Data::Sequence::Internal

// ---------------------------------------------------------------------------------------
// Standard interfaces

namespace zelbase {

template <class T>
struct Show<vorel::Data::Sequence::Internal::Seq<T>>
    : ShowBase<Show<vorel::Data::Sequence::Internal::Seq<T>>, vorel::Data::Sequence::Internal::Seq<T>> {
  // "fromList " and the elements in the element type's list form; in parentheses when d > 10.
  static void showsPrec(int d, const vorel::Data::Sequence::Internal::Seq<T>& s, std::string& out) {
    // Parentheses are added only above precedence 10; at precedence 11 the output is wrapped as
    // "(fromList ...)".
    showParen(d > 10, out, [&] {
      out += "fromList ";
      zelbase::showList(s.begin(), s.end(), out);
    });
  }
};

template <class T>
struct Show<vorel::Data::Sequence::Internal::ViewL<T>>
    : ShowBase<Show<vorel::Data::Sequence::Internal::ViewL<T>>, vorel::Data::Sequence::Internal::ViewL<T>> {
  static void showsPrec(int d, const vorel::Data::Sequence::Internal::ViewL<T>& v, std::string& out) {
    // The empty view is printed bare, with no parentheses at any precedence.
    if (v.empty()) {
      out += "EmptyL";
      return;
    }
    // Both sides are shown at precedence 6, so a nested view is parenthesized. The rest sequence,
    // shown at 6, is not, since 6 is not above 10.
    showParen(d >= 6, out, [&] {
      zelbase::showsPrec(6, v.head(), out);
      out += " :< ";
      zelbase::showsPrec(6, v.rest(), out);
    });
  }
};

template <class T>
struct Show<vorel::Data::Sequence::Internal::ViewR<T>>
    : ShowBase<Show<vorel::Data::Sequence::Internal::ViewR<T>>, vorel::Data::Sequence::Internal::ViewR<T>> {
  static void showsPrec(int d, const vorel::Data::Sequence::Internal::ViewR<T>& v, std::string& out) {
    if (v.empty()) {
      out += "EmptyR";
      return;
    }
    showParen(d >= 6, out, [&] {
      // The rest sequence comes first in the text, matching the field order used by the ViewR
      // comparison.
      zelbase::showsPrec(6, v.rest(), out);
      out += " :> ";
      zelbase::showsPrec(6, v.last(), out);
    });
  }
};

// Deep evaluation: at every level the prefix, then the suffix, then the middle.
template <class T>
struct NFData<vorel::Data::Sequence::Internal::Seq<T>> {
  static void rnf(const vorel::Data::Sequence::Internal::Seq<T>& s) {
    namespace I = vorel::Data::Sequence::Internal;
    I::detail::rnfTree<T, I::Elem<T>>(s.tree());
  }
};

// Reading back "fromList [..]" (at precedence 10, in parentheses as needed).
template <class T>
struct Read<vorel::Data::Sequence::Internal::Seq<T>> {
  using S = vorel::Data::Sequence::Internal::Seq<T>;
  static ReadPrec<S> readPrec() {
    // prec(10, ...) with parens accepts the form both bare and in any number of parentheses. The
    // element list is read with the element type's own list reader.
    return parens(prec(10, expectIdent("fromList").then(readListPrecOf<T>()).map([](std::vector<T>&& xs) {
      namespace I = vorel::Data::Sequence::Internal;
      I::ElemTree<T> t;
      // Each element is snoc'd onto the end of the tree, so the tree keeps the order of the text;
      // "fromList []" yields the empty tree.
      for (T& x : xs) t = I::snocTree<T, I::Elem<T>>(t, I::Elem<T>(std::move(x)));
      return S(std::move(t));
    })));
  }
};

// Concatenation.
template <class T>
struct Semigroup<vorel::Data::Sequence::Internal::Seq<T>>
    : SemigroupDefaults<Semigroup<vorel::Data::Sequence::Internal::Seq<T>>, vorel::Data::Sequence::Internal::Seq<T>> {
  using S = vorel::Data::Sequence::Internal::Seq<T>;
  // Delegates to the sequence append, so a <> b is the elements of a followed by those of b.
  static S append(const S& a, const S& b) { return vorel::Data::Sequence::Internal::append(a, b); }
  template <std::integral N>
  static S stimes(N n, const S& x);  // defined with the cycling operations
};
template <class T>
struct Monoid<vorel::Data::Sequence::Internal::Seq<T>>
    : MonoidDefaults<Monoid<vorel::Data::Sequence::Internal::Seq<T>>, vorel::Data::Sequence::Internal::Seq<T>> {
  // The empty sequence is the identity for append.
  static vorel::Data::Sequence::Internal::Seq<T> mempty() noexcept { return {}; }
};

}  // namespace zelbase

namespace vorel::Data::Sequence::Internal {

// `liftShowsPrec`: the text form with the element list rendered by sl(elements, out).
template <class SL, class T>
void liftShowsPrec(SL sl, int d, const Seq<T>& s, std::string& out) {
  zelbase::showParen(d > 10, out, [&] {
    out += "fromList ";
    // The elements are first copied into a vector by toList, and sl renders that vector.
    sl(toList(s), out);
  });
}

template <class T>
std::ostream& operator<<(std::ostream& os, const Seq<T>& s) {
  // The whole text form is built as a string by zelbase::show and then written to the stream.
  return os << zelbase::show(s);
}
template <class T>
std::ostream& operator<<(std::ostream& os, const ViewL<T>& v) {
  return os << zelbase::show(v);
}
template <class T>
std::ostream& operator<<(std::ostream& os, const ViewR<T>& v) {
  return os << zelbase::show(v);
}

}  // namespace vorel::Data::Sequence::Internal

#endif  // VOREL_DATA_SEQUENCE_INTERNAL_INSTANCES_HPP
