#pragma once
// Part of the module vorel::Data::IntSet::Internal (included by Internal.hpp): equality,
// ordering, the text forms, the debugging tree printer (compiled in Text.cpp) and the
// platform's interfaces (Show, Read, NFData, Semigroup, Monoid, std::formatter).
//
// Representation: equal sets have equal tries (the shape is a function of the members),
// so equality compares node for node.
// Recursion: at most 58 levels (the key width).

#include "vorel/Data/IntSet/Internal/Mapping.hpp"

namespace vorel::Data::IntSet::Internal {

// ---------------------------------------------------------------------------------------
// Equality, ordering, text forms, tree printer

// Node-for-node equality (which is set equality).
[[nodiscard]] bool equal(const IntSet& a, const IntSet& b) noexcept;
[[nodiscard]] inline bool nequal(const IntSet& a, const IntSet& b) noexcept { return !equal(a, b); }
// Lexicographic comparison of the ascending member lists.
[[nodiscard]] zelbase::Ordering compare(const IntSet& a, const IntSet& b);

inline bool operator==(const IntSet& a, const IntSet& b) noexcept { return equal(a, b); }
inline std::strong_ordering operator<=>(const IntSet& a, const IntSet& b) {
  const zelbase::Ordering o = compare(a, b);
  return o == zelbase::LT ? std::strong_ordering::less
                          : (o == zelbase::GT ? std::strong_ordering::greater : std::strong_ordering::equal);
}

// "fromList [x1,x2,...]", in parentheses when d > 10.
void showsPrec(int d, const IntSet& s, std::string& out);
[[nodiscard]] std::string show(const IntSet& s);
// Writes the text form.
std::ostream& operator<<(std::ostream& os, const IntSet& s);
void showList(const std::vector<IntSet>& sets, std::string& out);

// Every reading of a set at the start of `text` at precedence d, with the rest of the text
// after it (zelbase::Read<IntSet>). Members are 64-bit integers; a literal outside that range
// is no parse.
[[nodiscard]] std::vector<std::pair<IntSet, std::string_view>> readsPrec(int d, std::string_view text);
// The one complete reading of the whole text (white space around it allowed); raises
// zelbase::ReadError otherwise.
[[nodiscard]] IntSet read(std::string_view text);

// The debugging tree printer. A bars list holds the segments of a line's indentation,
// oldest first ("|  " below a left child whose sibling is still to come, "   " otherwise).
using Bars = std::vector<std::string>;
[[nodiscard]] std::string showTree(const IntSet& s);
[[nodiscard]] std::string showTreeWith(bool hang, bool wide, const IntSet& s);
void showsTreeHang(bool wide, const Bars& bars, const IntSet& s, std::string& out);
void showsTree(bool wide, const Bars& lbars, const Bars& rbars, const IntSet& s, std::string& out);

inline IntSet::IntSet(std::initializer_list<Key> keys) : IntSet(fromList(keys)) {}
template <std::input_iterator I, std::sentinel_for<I> S>
  requires(std::convertible_to<std::iter_reference_t<I>, Key>)
IntSet::IntSet(I first, S last) : IntSet(fromList(zelbase::IteratorRange(std::move(first), std::move(last)))) {}
inline std::int64_t IntSet::size() const noexcept { return Internal::size(*this); }
inline bool IntSet::contains(Key k) const noexcept { return member(k, *this); }

}  // namespace vorel::Data::IntSet::Internal

// ---------------------------------------------------------------------------------------
// Standard interfaces

namespace zelbase {

template <>
struct Show<vorel::Data::IntSet::Internal::IntSet>
    : ShowBase<Show<vorel::Data::IntSet::Internal::IntSet>, vorel::Data::IntSet::Internal::IntSet> {
  static void showsPrec(int d, const vorel::Data::IntSet::Internal::IntSet& s, std::string& out) {
    vorel::Data::IntSet::Internal::showsPrec(d, s, out);
  }
};

template <>
struct Read<vorel::Data::IntSet::Internal::IntSet> {
  static ReadPrec<vorel::Data::IntSet::Internal::IntSet> readPrec();
};

template <>
struct NFData<vorel::Data::IntSet::Internal::IntSet> {
  // Every part of a set is evaluated when it is built.
  static void rnf(const vorel::Data::IntSet::Internal::IntSet&) noexcept {}
};

template <>
struct Semigroup<vorel::Data::IntSet::Internal::IntSet> {
  using S = vorel::Data::IntSet::Internal::IntSet;
  static S append(const S& a, const S& b) { return vorel::Data::IntSet::Internal::union_(a, b); }
  // a <> (b <> (c <> ...)), the innermost union first; a single set is returned itself.
  static S sconcat(const NonEmpty<S>& xs) {
    std::vector<const S*> ps;
    for (const S& x : xs) ps.push_back(&x);
    S acc = *ps.back();
    for (std::size_t i = ps.size() - 1; i-- > 0;) acc = vorel::Data::IntSet::Internal::union_(*ps[i], acc);
    return acc;
  }
  template <std::integral N>
  static S stimes(N n, const S& x) {
    return stimesIdempotentMonoid(n, x);
  }
};

template <>
struct Monoid<vorel::Data::IntSet::Internal::IntSet> {
  using S = vorel::Data::IntSet::Internal::IntSet;
  static S mempty() { return S(); }
  template <class R>
  static S mconcat(const R& xs) {
    return vorel::Data::IntSet::Internal::unions(xs);
  }
};

}  // namespace zelbase

#if defined(__cpp_lib_format)
#include <format>

#include "zelbase/Internal/Ranges.hpp"
// std::format("{}", s) gives the text form; the format spec is that of a string.
template <>
struct std::formatter<vorel::Data::IntSet::Internal::IntSet, char> : std::formatter<std::string_view, char> {
  template <class Ctx>
  auto format(const vorel::Data::IntSet::Internal::IntSet& s, Ctx& ctx) const {
    return std::formatter<std::string_view, char>::format(vorel::Data::IntSet::Internal::show(s), ctx);
  }
};
#endif
