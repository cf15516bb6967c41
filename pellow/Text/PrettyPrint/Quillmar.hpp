/*
 * Gives the unit-annotated document its own type, Doc, which holds one annotated document and adds
 * no state. Each combinator takes and returns Doc. The list forms, punctuate and mconcat unwrap
 * every document to its core representation, call the core function, and wrap the result again
 * through detail::wrap. Rendering, showing, forcing, stream output and format output all reach the
 * annotated document through unDoc. The Semigroup instance appends with beside, and the Monoid's
 * empty value is a default-constructed Doc.
 */
#pragma once
// Plain pretty-printing documents: the annotated documents with the unit annotation,
// under a type of their own. Every operation is the annotated operation of the same name.
//
// Operator names as in the annotated module: `<>` beside, `<+>` besideSpace, `$$` above,
// `$+$` aboveNoOverlap; char_, int_, float_, double_.

#include <cstdint>
#include <iterator>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/BigNumFwd.hpp"
#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/Show.hpp"
#include "zelbase/Unit.hpp"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar.hpp"

namespace pellow::Text::PrettyPrint::Quillmar {

using Annotated::Quillmar::Mode;
using Annotated::Quillmar::Style;
using Annotated::Quillmar::TextDetails;
using Annotated::Quillmar::style;
using Annotated::Quillmar::PageMode;
using Annotated::Quillmar::ZigZagMode;
using Annotated::Quillmar::LeftMode;
using Annotated::Quillmar::OneLineMode;
using Annotated::Quillmar::txtPrinter;

// Holds one annotated document and nothing else; code outside the class reaches it only through
// unDoc.
class Doc {
public:
  using Inner = Annotated::Quillmar::Doc<zelbase::Unit>;

  // Default-constructs the inner document; the Monoid's mempty returns this value.
  Doc() = default;
  // Explicit, so an annotated document becomes a plain one only through a visible wrap such as
  // detail::wrap.
  explicit Doc(Inner d) : d_(std::move(d)) {}

  // The annotated document inside.
  [[nodiscard]] const Inner& unDoc() const noexcept { return d_; }

  // As a friend it can compare the private inner documents; it is defined out of line.
  friend bool operator==(const Doc& a, const Doc& b);

private:
  Inner d_;
};

[[nodiscard]] Doc char_(char32_t c);
[[nodiscard]] Doc text(std::string_view s);
[[nodiscard]] Doc ptext(std::string_view s);
[[nodiscard]] Doc sizedText(std::int64_t n, std::string_view s);
[[nodiscard]] Doc zeroWidthText(std::string_view s);
[[nodiscard]] Doc int_(std::int64_t n);
[[nodiscard]] Doc integer(const mpz_class& n);
[[nodiscard]] Doc float_(float x);
[[nodiscard]] Doc double_(double x);
[[nodiscard]] Doc rational(const mpq_class& x);

[[nodiscard]] Doc empty();
[[nodiscard]] Doc semi();
[[nodiscard]] Doc comma();
[[nodiscard]] Doc colon();
[[nodiscard]] Doc space();
[[nodiscard]] Doc equals();
[[nodiscard]] Doc lparen();
[[nodiscard]] Doc rparen();
[[nodiscard]] Doc lbrack();
[[nodiscard]] Doc rbrack();
[[nodiscard]] Doc lbrace();
[[nodiscard]] Doc rbrace();

[[nodiscard]] bool isEmpty(const Doc& d);
[[nodiscard]] Doc reduceDoc(const Doc& d);
[[nodiscard]] Doc nest(std::int64_t k, const Doc& d);
[[nodiscard]] Doc hang(const Doc& d1, std::int64_t n, const Doc& d2);

[[nodiscard]] Doc beside(const Doc& p, const Doc& q);  // <>
[[nodiscard]] Doc besideSpace(const Doc& p, const Doc& q);  // <+>
[[nodiscard]] Doc above(const Doc& p, const Doc& q);  // $$
[[nodiscard]] Doc aboveNoOverlap(const Doc& p, const Doc& q);  // $+$
// `a + b` is beside(a, b): joining two documents side by side, as `+` joins two Html values.
[[nodiscard]] inline Doc operator+(const Doc& p, const Doc& q) { return beside(p, q); }
[[nodiscard]] Doc first(const Doc& p, const Doc& q);

namespace detail {
// An input range of plain documents.
template <class R>
concept DocRange =
    zelbase::InputRange<R> && std::is_same_v<std::remove_cvref_t<zelbase::RangeReference<R>>, Doc>;
// Walks the range once, in order, taking each document's core representation; that single pass
// lets one-shot input ranges be used.
template <class R>
std::vector<Annotated::Quillmar::core::DocRef> reps(R&& ds) {
  std::vector<Annotated::Quillmar::core::DocRef> r;
  // The size is asked for only when the range can give it without being walked; otherwise the
  // vector grows as elements arrive.
  if constexpr (zelbase::SizedRange<R>) r.reserve(static_cast<std::size_t>(std::ranges::size(ds)));
  for (auto&& d : ds) r.push_back(d.unDoc().rep());
  return r;
}
// Turns a core representation back into a plain Doc in two steps: first into the annotated
// document, then into the wrapper.
inline Doc wrap(Annotated::Quillmar::core::DocRef r) { return Doc(Doc::Inner(std::move(r))); }
}  // namespace detail

// The list compositions take any input range of documents, or a braced list.
#define PELLOW_PLAIN_LIST_COMBINATOR(name)                                                   \
  template <detail::DocRange R>                                                              \
  [[nodiscard]] Doc name(R&& ds) {                                                           \
    return detail::wrap(Annotated::Quillmar::core::name(detail::reps(std::forward<R>(ds)))); \
  }                                                                                          \
  [[nodiscard]] inline Doc name(std::initializer_list<Doc> ds) {                             \
    return detail::wrap(Annotated::Quillmar::core::name(detail::reps(ds)));                  \
  }
// Each name gets two overloads: a template over any document range, and one over a braced list,
// since a braced list gives the template no type from which to deduce R.
PELLOW_PLAIN_LIST_COMBINATOR(hcat)
PELLOW_PLAIN_LIST_COMBINATOR(hsep)
PELLOW_PLAIN_LIST_COMBINATOR(vcat)
PELLOW_PLAIN_LIST_COMBINATOR(sep)
PELLOW_PLAIN_LIST_COMBINATOR(cat)
PELLOW_PLAIN_LIST_COMBINATOR(fsep)
PELLOW_PLAIN_LIST_COMBINATOR(fcat)
#undef PELLOW_PLAIN_LIST_COMBINATOR

template <detail::DocRange R>
[[nodiscard]] std::vector<Doc> punctuate(const Doc& p, R&& ds) {
  std::vector<Doc> out;
  if constexpr (zelbase::SizedRange<R>) out.reserve(static_cast<std::size_t>(std::ranges::size(ds)));
  // Every document is copied first, because an input range can be walked only once and which
  // element is last is known only at its end.
  for (auto&& d : ds) out.push_back(d);
  // every document but the last followed by p
  for (std::size_t i = 0; i + 1 < out.size(); ++i)
    out[i] = detail::wrap(Annotated::Quillmar::core::besideOp(out[i].unDoc().rep(), false, p.unDoc().rep()));
  // An empty range gives an empty vector and a single document comes back unchanged, since the
  // bound i + 1 < size never holds for them; for {a, b, c} with a comma, a and b each carry the
  // comma on their right and c does not.
  return out;
}
[[nodiscard]] inline std::vector<Doc> punctuate(const Doc& p, std::initializer_list<Doc> ds) {
  // The braced list is copied into a vector so that the range template does the work.
  return punctuate(p, std::vector<Doc>(ds));
}

[[nodiscard]] Doc parens(const Doc& d);
[[nodiscard]] Doc brackets(const Doc& d);
[[nodiscard]] Doc braces(const Doc& d);
[[nodiscard]] Doc quotes(const Doc& d);
[[nodiscard]] Doc doubleQuotes(const Doc& d);
[[nodiscard]] Doc maybeParens(bool b, const Doc& d);
[[nodiscard]] Doc maybeBrackets(bool b, const Doc& d);
[[nodiscard]] Doc maybeBraces(bool b, const Doc& d);
[[nodiscard]] Doc maybeQuotes(bool b, const Doc& d);
[[nodiscard]] Doc maybeDoubleQuotes(bool b, const Doc& d);

// Semigroup / Monoid / IsString forms.
[[nodiscard]] Doc mappend(const Doc& p, const Doc& q);
template <detail::DocRange R>
[[nodiscard]] Doc mconcat(R&& ds) {
  // The representations are gathered first so that they can be walked from the back.
  std::vector<Annotated::Quillmar::core::DocRef> rs = detail::reps(std::forward<R>(ds));
  Annotated::Quillmar::core::DocRef acc;
  // Folds from the right onto a default core representation: for [a, b, c] it builds a joined with
  // (b joined with (c joined with the starting value)). An empty input returns that starting
  // value, wrapped.
  for (auto it = rs.rbegin(); it != rs.rend(); ++it) acc = Annotated::Quillmar::core::besideOp(*it, false, acc);
  return detail::wrap(std::move(acc));
}
[[nodiscard]] inline Doc mconcat(std::initializer_list<Doc> ds) { return mconcat(std::vector<Doc>(ds)); }
[[nodiscard]] Doc fromString(std::string_view s);

[[nodiscard]] std::string renderStyle(const Style& st, const Doc& d);
[[nodiscard]] std::string render(const Doc& d);

// The callback over text pieces folded from the right, as in the annotated module.
template <class R, class F>
[[nodiscard]] R fullRender(Mode mode, std::int64_t lineLength, float ribbonsPerLine, F txt, R end, const Doc& d) {
  // Only the document is unwrapped; the mode, the sizes, the text callback and the end value go
  // unchanged to the annotated fullRender, which fixes the result type R.
  return Annotated::Quillmar::fullRender(mode, lineLength, ribbonsPerLine, std::move(txt), std::move(end), d.unDoc());
}

}  // namespace pellow::Text::PrettyPrint::Quillmar

template <>
struct zelbase::Show<pellow::Text::PrettyPrint::Quillmar::Doc>
    : zelbase::ShowBase<zelbase::Show<pellow::Text::PrettyPrint::Quillmar::Doc>, pellow::Text::PrettyPrint::Quillmar::Doc> {
  // The precedence is ignored: the document's rendering is appended to out, with no parentheses
  // added.
  static void showsPrec(int, const pellow::Text::PrettyPrint::Quillmar::Doc& d, std::string& out) {
    pellow::Text::PrettyPrint::Annotated::Quillmar::core::renderAppend(d.unDoc().rep(), out);
  }
};

template <>
struct zelbase::NFData<pellow::Text::PrettyPrint::Quillmar::Doc> {
  static void rnf(const pellow::Text::PrettyPrint::Quillmar::Doc& d) {
    // Forcing goes to the annotated document, so a plain Doc is forced exactly as its inner one
    // is.
    pellow::Text::PrettyPrint::Annotated::Quillmar::rnfDoc(d.unDoc());
  }
};

template <>
struct zelbase::Semigroup<pellow::Text::PrettyPrint::Quillmar::Doc>
    : zelbase::SemigroupDefaults<zelbase::Semigroup<pellow::Text::PrettyPrint::Quillmar::Doc>,
                                 pellow::Text::PrettyPrint::Quillmar::Doc> {
  static pellow::Text::PrettyPrint::Quillmar::Doc append(const pellow::Text::PrettyPrint::Quillmar::Doc& a,
                                                         const pellow::Text::PrettyPrint::Quillmar::Doc& b) {
    // Appending is beside, the same joining that operator+ uses.
    return pellow::Text::PrettyPrint::Quillmar::beside(a, b);
  }
};
template <>
struct zelbase::Monoid<pellow::Text::PrettyPrint::Quillmar::Doc>
    : zelbase::MonoidDefaults<zelbase::Monoid<pellow::Text::PrettyPrint::Quillmar::Doc>,
                              pellow::Text::PrettyPrint::Quillmar::Doc> {
  // The identity is a default-constructed Doc.
  static pellow::Text::PrettyPrint::Quillmar::Doc mempty() { return {}; }
};

namespace pellow::Text::PrettyPrint::Quillmar {
// A document writes its rendering in the default style.
template <class Traits>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& os, const Doc& d) {
  // Writes through the annotated document's stream operator, so a plain document prints as its
  // inner one does.
  return os << d.unDoc();
}
}  // namespace pellow::Text::PrettyPrint::Quillmar

#if defined(__cpp_lib_format)
// Present only when the standard library has std::format. Inheriting the annotated document's
// formatter keeps its format-spec parsing, and format hands the inner document to it.
template <>
struct std::formatter<pellow::Text::PrettyPrint::Quillmar::Doc, char>
    : std::formatter<pellow::Text::PrettyPrint::Quillmar::Doc::Inner, char> {
  template <class Context>
  auto format(const pellow::Text::PrettyPrint::Quillmar::Doc& d, Context& ctx) const {
    return std::formatter<pellow::Text::PrettyPrint::Quillmar::Doc::Inner, char>::format(d.unDoc(), ctx);
  }
};
#endif
