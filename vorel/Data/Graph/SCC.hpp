#pragma once
// Part of the module vorel::Data::Graph (included by vorel/Data/Graph.hpp): the strongly
// connected component type SCC and its standard interfaces. Every interface treats a
// component as its non-empty member list: the one member of AcyclicSCC, or the first
// member of NECyclicSCC followed by the others.

#include <iterator>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/Algorithm.hpp"
#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/NonEmpty.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/Semigroup.hpp"
#include "zelbase/Show.hpp"

namespace vorel::Data::Graph {

// A strongly connected component: AcyclicSCC (one member on no cycle) or NECyclicSCC (the
// members of a component that contains a cycle: a first member and the others).
template <class T>
class SCC {
public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = const_iterator;
  enum class Kind : std::uint8_t { AcyclicSCC,
                                   NECyclicSCC };

  [[nodiscard]] static SCC acyclic(T v) { return SCC(Kind::AcyclicSCC, {std::move(v)}); }
  [[nodiscard]] static SCC cyclic(T first, std::vector<T> others) {
    std::vector<T> ms;
    ms.reserve(others.size() + 1);
    ms.push_back(std::move(first));
    for (T& x : others) ms.push_back(std::move(x));
    return SCC(Kind::NECyclicSCC, std::move(ms));
  }

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  [[nodiscard]] bool isAcyclic() const noexcept { return kind_ == Kind::AcyclicSCC; }
  [[nodiscard]] bool isCyclic() const noexcept { return kind_ == Kind::NECyclicSCC; }
  // The first member (the only one of AcyclicSCC).
  [[nodiscard]] const T& head() const noexcept { return ms_.front(); }
  [[nodiscard]] const T& last() const noexcept { return ms_.back(); }
  // The members in order, the first one first (`flattenSCC`).
  [[nodiscard]] const std::vector<T>& members() const noexcept { return ms_; }
  // NECyclicSCC: the members after the first.
  [[nodiscard]] std::vector<T> others() const { return std::vector<T>(ms_.begin() + 1, ms_.end()); }

  [[nodiscard]] std::size_t size() const noexcept { return ms_.size(); }
  [[nodiscard]] bool empty() const noexcept { return false; }
  [[nodiscard]] const_iterator begin() const noexcept { return ms_.begin(); }
  [[nodiscard]] const_iterator end() const noexcept { return ms_.end(); }

  friend bool operator==(const SCC& a, const SCC& b) requires requires(const T& x) { x == x; }
  {
    return a.kind_ == b.kind_ && a.ms_ == b.ms_;
  }

private:
  SCC(Kind k, std::vector<T> ms) : kind_(k), ms_(std::move(ms)) {}
  Kind kind_;
  std::vector<T> ms_;  // never empty; one member for AcyclicSCC
};

template <class T>
[[nodiscard]] SCC<T> AcyclicSCC(T v) {
  return SCC<T>::acyclic(std::move(v));
}
template <class T>
[[nodiscard]] SCC<T> NECyclicSCC(T first, std::type_identity_t<std::vector<T>> others) {
  return SCC<T>::cyclic(std::move(first), std::move(others));
}
template <class T>
[[nodiscard]] SCC<T> NECyclicSCC(const zelbase::NonEmpty<T>& ms) {
  return SCC<T>::cyclic(ms.head(), ms.tail());
}
// `CyclicSCC` as a constructor: the empty list raises
// "CyclicSCC: an argument cannot be an empty list".
template <zelbase::InputRange R>
[[nodiscard]] auto CyclicSCC(R&& xs, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  using T = std::remove_cvref_t<zelbase::RangeValue<R>>;
  std::vector<T> v(std::ranges::begin(xs), std::ranges::end(xs));
  if (v.empty()) zelbase::raise("CyclicSCC: an argument cannot be an empty list", where);
  T first = std::move(v.front());
  v.erase(v.begin());
  return SCC<T>::cyclic(std::move(first), std::move(v));
}
template <class T>
[[nodiscard]] SCC<T> CyclicSCC(std::initializer_list<T> xs,
                               zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return CyclicSCC(std::vector<T>(xs), where);
}
// `CyclicSCC` as a view: the members of an NECyclicSCC, nothing for an AcyclicSCC.
template <class T>
[[nodiscard]] std::optional<std::vector<T>> matchCyclicSCC(const SCC<T>& c) {
  if (!c.isCyclic()) return std::nullopt;
  return c.members();
}

// `flattenSCC`: the members, the first one first.
template <class T>
[[nodiscard]] std::vector<T> flattenSCC(const SCC<T>& c) {
  return c.members();
}
// `flattenSCCs`: the members of every component, in order.
template <zelbase::InputRange R>
[[nodiscard]] auto flattenSCCs(R&& cs) {
  using T = typename std::remove_cvref_t<zelbase::RangeValue<R>>::value_type;
  std::vector<T> out;
  for (const auto& c : cs) out.insert(out.end(), c.begin(), c.end());
  return out;
}
template <class T>
[[nodiscard]] std::vector<T> flattenSCCs(std::initializer_list<SCC<T>> cs) {
  return flattenSCCs(std::vector<SCC<T>>(cs));
}

// --- mapping, folding, traversal -------------------------------------------------------

// `fmap`: the same constructor, every member mapped.
template <class F, class T>
[[nodiscard]] auto fmap(F f, const SCC<T>& c) {
  using U = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  if (c.isAcyclic()) return SCC<U>::acyclic(f(c.head()));
  std::vector<U> others;
  others.reserve(c.size() - 1);
  U first = f(c.head());
  for (std::size_t i = 1; i < c.size(); ++i) others.push_back(f(c.members()[i]));
  return SCC<U>::cyclic(std::move(first), std::move(others));
}
// `<$`: every member replaced by y.
template <class U, class T>
[[nodiscard]] SCC<U> replace(const U& y, const SCC<T>& c) {
  return fmap([&y](const T&) { return y; }, c);
}
template <class F, class B, class T>
[[nodiscard]] B foldr(F f, B z, const SCC<T>& c) {
  for (auto it = c.members().rbegin(); it != c.members().rend(); ++it) z = f(*it, std::move(z));
  return z;
}
template <class F, class B, class T>
[[nodiscard]] B foldl(F f, B z, const SCC<T>& c) {
  for (const T& x : c) z = f(std::move(z), x);
  return z;
}
template <class F, class B, class T>
[[nodiscard]] B foldl_(F f, B z, const SCC<T>& c) {
  return foldl(std::move(f), std::move(z), c);
}
template <class F, class B, class T>
[[nodiscard]] B foldr_(F f, B z, const SCC<T>& c) {
  return foldr(std::move(f), std::move(z), c);
}
template <class F, class T>
[[nodiscard]] T foldr1(F f, const SCC<T>& c) {
  T acc = c.last();
  for (std::size_t i = c.size() - 1; i-- > 0;) acc = f(c.members()[i], std::move(acc));
  return acc;
}
template <class F, class T>
[[nodiscard]] T foldl1(F f, const SCC<T>& c) {
  T acc = c.head();
  for (std::size_t i = 1; i < c.size(); ++i) acc = f(std::move(acc), c.members()[i]);
  return acc;
}
// `foldMap1`: f of each member combined in order with the semigroup operation.
template <class F, class T>
[[nodiscard]] auto foldMap1(F f, const SCC<T>& c) {
  using M = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  M acc = f(c.last());
  for (std::size_t i = c.size() - 1; i-- > 0;) acc = zelbase::Semigroup<M>::append(f(c.members()[i]), acc);
  return acc;
}
template <class F, class T>
[[nodiscard]] auto foldMap(F f, const SCC<T>& c) {
  using M = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  M acc = zelbase::Monoid<M>::mempty();
  for (auto it = c.members().rbegin(); it != c.members().rend(); ++it) acc = zelbase::Semigroup<M>::append(f(*it), acc);
  return acc;
}
template <class T>
[[nodiscard]] std::vector<T> toList(const SCC<T>& c) {
  return c.members();
}
template <class T>
[[nodiscard]] zelbase::NonEmpty<T> toNonEmpty(const SCC<T>& c) {
  return zelbase::NonEmpty<T>(c.head(), c.others());
}
template <class T>
[[nodiscard]] bool null(const SCC<T>&) noexcept {
  return false;
}
template <class T>
[[nodiscard]] std::int64_t length(const SCC<T>& c) noexcept {
  return static_cast<std::int64_t>(c.size());
}
template <class T>
[[nodiscard]] bool elem(const T& y, const SCC<T>& c) {
  for (const T& x : c)
    if (y == x) return true;
  return false;
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] T maximum(const SCC<T>& c) {
  return foldl1([](const T& a, const T& b) { return O::max(a, b); }, c);
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] T minimum(const SCC<T>& c) {
  return foldl1([](const T& a, const T& b) { return O::min(a, b); }, c);
}
template <class T>
[[nodiscard]] T sum(const SCC<T>& c) {
  return foldl([](const T& a, const T& b) { return a + b; }, T(0), c);
}
template <class T>
[[nodiscard]] T product(const SCC<T>& c) {
  return foldl([](const T& a, const T& b) { return a * b; }, T(1), c);
}
// `liftEq`: the same constructor and members equal by eq, in order.
template <class E, class A, class B>
[[nodiscard]] bool liftEq(E eq, const SCC<A>& a, const SCC<B>& b) {
  if (a.kind() != b.kind()) return false;
  const std::size_t n = zelbase::detail::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (!eq(a.members()[i], b.members()[i])) return false;
  return a.size() == b.size();
}
// `traverse`: f over the members in order, rebuilding the same constructor.
template <class F, class T>
[[nodiscard]] auto traverse(F f, const SCC<T>& c) {
  using R = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  using Tag = zelbase::ContextTag<R>;
  using U = zelbase::ContextValue<R>;
  if (c.isAcyclic()) return zelbase::Functor<Tag>::fmap([](U u) { return SCC<U>::acyclic(std::move(u)); }, f(c.head()));
  R first = f(c.head());
  auto rest = zelbase::traverseVector(f, zelbase::IteratorRange(c.begin() + 1, c.end()));
  return zelbase::Applicative<Tag>::liftA2(
      [](U u, std::vector<U> us) { return SCC<U>::cyclic(std::move(u), std::move(us)); }, std::move(first),
      std::move(rest));
}
template <class F, class T>
[[nodiscard]] auto mapM(F f, const SCC<T>& c) {
  return traverse(std::move(f), c);
}
template <class T>
[[nodiscard]] auto sequenceA(const SCC<T>& c) {
  return traverse([](const T& x) { return x; }, c);
}

// --- text forms ------------------------------------------------------------------------

// `liftShowsPrec`: members written by sp(precedence, member, out), the member list by the
// non-empty list form at precedence 11.
template <class SP, class T>
void liftShowsPrec(SP sp, int d, const SCC<T>& c, std::string& out) {
  zelbase::showParen(d > 10, out, [&] {
    if (c.isAcyclic()) {
      out += "AcyclicSCC ";
      sp(11, c.head(), out);
      return;
    }
    out += "NECyclicSCC (";
    sp(6, c.head(), out);
    out += " :| [";
    for (std::size_t i = 1; i < c.size(); ++i) {
      if (i > 1) out += ',';
      sp(0, c.members()[i], out);
    }
    out += "])";
  });
}

// `liftReadsPrec` (Read1): also accepts "CyclicSCC" followed by a list read by rl, turned
// into a component by CyclicSCC; an empty list there reads, and raises when the value is
// made (here: at once, when the parse is built).
template <class T>
zelbase::ReadPrec<SCC<T>> liftReadPrec(zelbase::ReadPrec<T> rp, zelbase::ReadPrec<std::vector<T>> rl);

template <class T>
std::ostream& operator<<(std::ostream& os, const SCC<T>& c);

}  // namespace vorel::Data::Graph

namespace zelbase {

template <class T>
struct Show<vorel::Data::Graph::SCC<T>> : ShowBase<Show<vorel::Data::Graph::SCC<T>>, vorel::Data::Graph::SCC<T>> {
  // The member list in the non-empty list's own form (so a list of characters is a string).
  static void showsPrec(int d, const vorel::Data::Graph::SCC<T>& c, std::string& out) {
    showParen(d > 10, out, [&] {
      if (c.isAcyclic()) {
        out += "AcyclicSCC ";
        zelbase::showsPrec(11, c.head(), out);
        return;
      }
      out += "NECyclicSCC (";
      zelbase::showsPrec(6, c.head(), out);
      out += " :| ";
      zelbase::showList(c.begin() + 1, c.end(), out);
      out += ')';
    });
  }
};

template <class T>
struct Read<vorel::Data::Graph::SCC<T>> {
  using S = vorel::Data::Graph::SCC<T>;
  static ReadPrec<S> readPrec() {
    auto nonEmpty = parens(prec(5, sequenceP(step(readPrecOf<T>()), expectSymbol(":|").then(step(readListPrecOf<T>())))));
    return parens(prec(10, expectIdent("AcyclicSCC").then(step(readPrecOf<T>())).map([](T&& v) {
             return S::acyclic(std::move(v));
           }))) |
           parens(prec(10, expectIdent("NECyclicSCC").then(step(nonEmpty)).map([](std::tuple<T, std::vector<T>>&& t) {
             return S::cyclic(std::move(std::get<0>(t)), std::move(std::get<1>(t)));
           })));
  }
};

template <class T>
struct NFData<vorel::Data::Graph::SCC<T>> {
  static void rnf(const vorel::Data::Graph::SCC<T>& c) {
    for (const T& x : c) zelbase::rnf(x);
  }
};

}  // namespace zelbase

namespace vorel::Data::Graph {

template <class T>
zelbase::ReadPrec<SCC<T>> liftReadPrec(zelbase::ReadPrec<T> rp, zelbase::ReadPrec<std::vector<T>> rl) {
  using namespace zelbase;
  auto nonEmpty = parens(prec(5, sequenceP(step(rp), expectSymbol(":|").then(step(rl)))));
  auto body = ReadPrec<SCC<T>>([rp, rl, nonEmpty](int d, std::string_view in) {
    ReadResults<SCC<T>> out;
    auto ident = lexeme().run(0, in);
    for (auto& [tok, rest] : ident) {
      if (tok.kind != Lexeme::Kind::Ident) continue;
      if (tok.text == "AcyclicSCC") {
        for (auto& [v, r] : rp.run(11, rest)) out.emplace_back(SCC<T>::acyclic(std::move(v)), r);
      } else if (tok.text == "NECyclicSCC") {
        for (auto& [t, r] : nonEmpty.run(11, rest))
          out.emplace_back(SCC<T>::cyclic(std::move(std::get<0>(t)), std::move(std::get<1>(t))), r);
      } else if (tok.text == "CyclicSCC") {
        for (auto& [xs, r] : rl.run(11, rest)) out.emplace_back(CyclicSCC(std::move(xs)), r);
      }
    }
    (void)d;
    return out;
  });
  // Parenthesised when the precedence is above 10, optionally otherwise.
  return parens(prec(10, std::move(body)));
}

template <class T>
std::ostream& operator<<(std::ostream& os, const SCC<T>& c) {
  return os << zelbase::show(c);
}

}  // namespace vorel::Data::Graph
