#pragma once
// Part of the module vorel::Data::Set::Internal (included by Internal.hpp): equality,
// ordering, the text forms and reading back, the combination wrappers (intersection,
// merge) and the standard interfaces of the platform layer (semigroup, monoid, deep
// evaluation, folding, text).
//
// Equality compares sizes first and then the ascending elements; the ordering is the
// lexicographic order of the ascending element lists.
//
// Recursion: none along the elements; comparisons walk both sets with iterators.

#include <compare>
#include <string>
#include <version>

#include "zelbase/Internal/Functional.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/Semigroup.hpp"
#include "zelbase/Show.hpp"
#include "vorel/Data/Set/Internal/Tree.hpp"
#include "vorel/Data/Set/Internal/Algebra.hpp"
#include "vorel/Data/Set/Internal/Construction.hpp"
#include "vorel/Data/Set/Internal/Folds.hpp"

namespace vorel::Data::Set::Internal {

// ---------------------------------------------------------------------------------------
// Equality and ordering

// Sizes first; the elements only when the sizes agree (a's element on the left).
template <class E, class T, class O>
[[nodiscard]] bool liftEq(E&& eq, const Set<T, O>& a, const Set<T, O>& b) {
  if (a.size() != b.size()) return false;
  auto j = b.begin();
  for (auto i = a.begin(); i != a.end(); ++i, ++j)
    if (!zelbase::invoke(eq, *i, *j)) return false;
  return true;
}

// Lexicographic comparison of the ascending element lists (a's element on the left); a
// proper prefix is smaller.
template <class C, class T, class O>
[[nodiscard]] zelbase::Ordering liftCompare(C&& cmp, const Set<T, O>& a, const Set<T, O>& b) {
  auto i = a.begin();
  auto j = b.begin();
  for (;; ++i, ++j) {
    const bool ai = i == a.end();
    const bool bj = j == b.end();
    if (ai) return bj ? zelbase::EQ : zelbase::LT;
    if (bj) return zelbase::GT;
    zelbase::Ordering o = zelbase::invoke(cmp, *i, *j);
    if (o != zelbase::EQ) return o;
  }
}

namespace detail {

template <class T, class O>
zelbase::Ordering compareSets(const Set<T, O>& a, const Set<T, O>& b) {
  return liftCompare([](const T& x, const T& y) { return zelbase::PolicyFor<O, T>::compare(x, y); }, a, b);
}

}  // namespace detail

template <class T, class O>
bool operator==(const Set<T, O>& a, const Set<T, O>& b) {
  return liftEq([](const T& x, const T& y) { return detail::eqElem<O>(x, y); }, a, b);
}
template <class T, class O>
std::weak_ordering operator<=>(const Set<T, O>& a, const Set<T, O>& b) {
  zelbase::Ordering o = detail::compareSets(a, b);
  return o == zelbase::LT ? std::weak_ordering::less
                          : (o == zelbase::GT ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}
// The relational operators compare the lists in the argument order the system uses.
template <class T, class O>
bool operator<(const Set<T, O>& a, const Set<T, O>& b) {
  return detail::compareSets(b, a) == zelbase::GT;
}
template <class T, class O>
bool operator<=(const Set<T, O>& a, const Set<T, O>& b) {
  return detail::compareSets(a, b) != zelbase::GT;
}
template <class T, class O>
bool operator>(const Set<T, O>& a, const Set<T, O>& b) {
  return detail::compareSets(a, b) == zelbase::GT;
}
template <class T, class O>
bool operator>=(const Set<T, O>& a, const Set<T, O>& b) {
  return b <= a;
}
// The ordering interface's max and min: on equal sets max gives the second, min the first.
template <class T, class O>
[[nodiscard]] Set<T, O> max(const Set<T, O>& a, const Set<T, O>& b) {
  return detail::compareSets(a, b) == zelbase::GT ? a : b;
}
template <class T, class O>
[[nodiscard]] Set<T, O> min(const Set<T, O>& a, const Set<T, O>& b) {
  return detail::compareSets(a, b) == zelbase::GT ? b : a;
}

// The lifted text form: "fromList " and the ascending elements rendered by the given list
// shower (called as showListElems(std::vector<T>, out)), parenthesised when d > 10. The
// element shower is not needed: the list shower renders every element.
template <class SP, class SL, class T, class O>
void liftShowsPrec(SP&&, SL&& showListElems, int d, const Set<T, O>& s, std::string& out) {
  zelbase::showParen(d > 10, out, [&] {
    out += "fromList ";
    zelbase::invoke(showListElems, toAscList(s), out);
  });
}

// The standard list form of sets, each rendered by liftShowsPrec at precedence 0.
template <class SP, class SL, class T, class O>
void liftShowList(SP&& showElem, SL&& showListElems, const std::vector<Set<T, O>>& sets, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (i) out += ',';
    liftShowsPrec(showElem, showListElems, 0, sets[i], out);
  }
  out += ']';
}

// ---------------------------------------------------------------------------------------
// Combination wrappers

// Sets combined by intersection.
template <class T, class O = zelbase::Ord<T>>
struct Intersection {
  Set<T, O> getIntersection;

  friend bool operator==(const Intersection& a, const Intersection& b) {
    return a.getIntersection == b.getIntersection;
  }
  friend std::weak_ordering operator<=>(const Intersection& a, const Intersection& b) {
    return a.getIntersection <=> b.getIntersection;
  }
};

// Sets combined by merge: every element of the first below every element of the second.
template <class T, class O = zelbase::Ord<T>>
struct MergeSet {
  Set<T, O> getMergeSet;
};

}  // namespace vorel::Data::Set::Internal

// ---------------------------------------------------------------------------------------
// Standard interfaces

namespace zelbase {

template <class T, class O>
struct Show<vorel::Data::Set::Internal::Set<T, O>>
    : ShowBase<Show<vorel::Data::Set::Internal::Set<T, O>>, vorel::Data::Set::Internal::Set<T, O>> {
  // "fromList " and the ascending elements in the element type's list form; in
  // parentheses when d > 10.
  static void showsPrec(int d, const vorel::Data::Set::Internal::Set<T, O>& s, std::string& out) {
    showParen(d > 10, out, [&] {
      out += "fromList ";
      zelbase::showList(s.begin(), s.end(), out);
    });
  }
};

template <class T, class O>
struct Show<vorel::Data::Set::Internal::Intersection<T, O>>
    : ShowBase<Show<vorel::Data::Set::Internal::Intersection<T, O>>,
               vorel::Data::Set::Internal::Intersection<T, O>> {
  static void showsPrec(int d, const vorel::Data::Set::Internal::Intersection<T, O>& s, std::string& out) {
    showParen(d >= 11, out, [&] {
      out += "Intersection {getIntersection = ";
      zelbase::showsPrec(0, s.getIntersection, out);
      out += '}';
    });
  }
};

// Deep evaluation: every element, in node, left, right order.
template <class T, class O>
struct NFData<vorel::Data::Set::Internal::Set<T, O>> {
  static void rnf(const vorel::Data::Set::Internal::Set<T, O>& s) {
    using S = vorel::Data::Set::Internal::Set<T, O>;
    std::vector<const S*> stack;
    if (s.isBin()) stack.push_back(&s);
    while (!stack.empty()) {
      const S* t = stack.back();
      stack.pop_back();
      zelbase::rnf(t->element());
      if (t->right().isBin()) stack.push_back(&t->right());
      if (t->left().isBin()) stack.push_back(&t->left());
    }
  }
};

// Union; stimes is the idempotent-monoid repetition.
template <class T, class O>
struct Semigroup<vorel::Data::Set::Internal::Set<T, O>> {
  using S = vorel::Data::Set::Internal::Set<T, O>;
  static S append(const S& a, const S& b) { return vorel::Data::Set::Internal::union_(a, b); }
  // union s0 (union s1 (... sn)), the innermost union first.
  static S sconcat(const NonEmpty<S>& xs) {
    const std::vector<S>& v = xs.toList();
    S acc = v.back();
    for (std::size_t i = v.size() - 1; i-- > 0;) acc = vorel::Data::Set::Internal::union_(v[i], acc);
    return acc;
  }
  template <std::integral N>
  static S stimes(N n, const S& x) {
    return stimesIdempotentMonoid(n, x);
  }
};
template <class T, class O>
struct Monoid<vorel::Data::Set::Internal::Set<T, O>> {
  using S = vorel::Data::Set::Internal::Set<T, O>;
  static S mempty() noexcept { return S(); }
  // A left fold with union, starting from the empty set.
  template <class R>
  static S mconcat(const R& xs) {
    S acc;
    for (const S& x : xs) acc = vorel::Data::Set::Internal::union_(acc, x);
    return acc;
  }
};

// Intersection; no Monoid. sconcat stops at the first empty set without combining the rest.
template <class T, class O>
struct Semigroup<vorel::Data::Set::Internal::Intersection<T, O>> {
  using I = vorel::Data::Set::Internal::Intersection<T, O>;
  static I append(const I& a, const I& b) {
    return I{vorel::Data::Set::Internal::intersection(a.getIntersection, b.getIntersection)};
  }
  // s0 `intersection` (s1 `intersection` (... sn)): each inner part is needed only when
  // every set before it is non-empty.
  static I sconcat(const NonEmpty<I>& xs) {
    const std::vector<I>& v = xs.toList();
    for (const I& x : v)
      if (x.getIntersection.isTip()) return I{};
    I acc = v.back();
    for (std::size_t i = v.size() - 1; i-- > 0;) acc = append(v[i], acc);
    return acc;
  }
  template <std::integral N>
  static I stimes(N n, const I& x) {
    return stimesIdempotent(n, x);
  }
};

// merge; stimes is the default repetition by squaring.
template <class T, class O>
struct Semigroup<vorel::Data::Set::Internal::MergeSet<T, O>>
    : SemigroupDefaults<Semigroup<vorel::Data::Set::Internal::MergeSet<T, O>>,
                        vorel::Data::Set::Internal::MergeSet<T, O>> {
  using M = vorel::Data::Set::Internal::MergeSet<T, O>;
  static M append(const M& a, const M& b) {
    return M{vorel::Data::Set::Internal::merge(a.getMergeSet, b.getMergeSet)};
  }
};
template <class T, class O>
struct Monoid<vorel::Data::Set::Internal::MergeSet<T, O>> {
  using M = vorel::Data::Set::Internal::MergeSet<T, O>;
  static M mempty() noexcept { return M{}; }
  // merge s0 (merge s1 (... (merge sn Tip))), from the innermost outwards.
  template <class R>
  static M mconcat(const R& xs) {
    std::vector<const M*> ps;
    for (const M& x : xs) ps.push_back(&x);
    M acc{};
    for (std::size_t i = ps.size(); i-- > 0;) acc = Semigroup<M>::append(*ps[i], acc);
    return acc;
  }
};

// Reading: optional parentheses, then (at precedence 10 or below) the identifier
// "fromList" and a list of elements; the set is fromList of that list.
template <class T, class O>
struct Read<vorel::Data::Set::Internal::Set<T, O>> {
  using S = vorel::Data::Set::Internal::Set<T, O>;
  static ReadPrec<S> readPrec() {
    return parens(prec(10, expectIdent("fromList").then(readListPrecOf<T>()).map([](std::vector<T>&& xs) {
      return vorel::Data::Set::Internal::fromList<T, O>(xs);
    })));
  }
};

}  // namespace zelbase

namespace vorel::Data::Set::Internal {

// Writes the text form ("fromList [1,2,3]").
template <class Tr, class T, class O>
std::basic_ostream<char, Tr>& operator<<(std::basic_ostream<char, Tr>& os, const Set<T, O>& s) {
  return os << zelbase::show(s);
}

}  // namespace vorel::Data::Set::Internal

#if defined(__cpp_lib_format)
#include <format>
// std::format("{}", s) gives the text form; the format spec is that of a string.
template <class T, class O>
struct std::formatter<vorel::Data::Set::Internal::Set<T, O>, char> : std::formatter<std::string_view, char> {
  template <class Ctx>
  auto format(const vorel::Data::Set::Internal::Set<T, O>& s, Ctx& ctx) const {
    return std::formatter<std::string_view, char>::format(zelbase::show(s), ctx);
  }
};
#endif
