/*
 * Exposes the unannotated document API by wrapping the annotated core: each function takes the
 * core reference from its Doc arguments with rep, calls the matching core builder, and wraps the
 * result again. The number atoms are built by the annotated layer and then rewrapped. Equality and
 * render both go through rendering, so they share one fixed page style.
 */
#include "pellow/Text/PrettyPrint/Quillmar.hpp"

namespace pellow::Text::PrettyPrint::Quillmar {

namespace A = Annotated::Quillmar;
namespace core = Annotated::Quillmar::core;

namespace {
using detail::wrap;
// Reads the core reference kept by the annotated document inside d, without building anything new.
const core::DocRef& rep(const Doc& d) { return d.unDoc().rep(); }
}  // namespace

// Two documents are equal when their page-mode renderings at 100 columns give the same text, so
// documents built differently but laid out alike compare equal.
bool operator==(const Doc& a, const Doc& b) { return render(a) == render(b); }

Doc char_(char32_t c) { return wrap(core::chr(c)); }
Doc text(std::string_view s) { return wrap(core::text(std::string(s))); }
Doc ptext(std::string_view s) { return wrap(core::ptext(std::string(s))); }
Doc sizedText(std::int64_t n, std::string_view s) { return wrap(core::sizedText(n, std::string(s))); }
Doc zeroWidthText(std::string_view s) { return wrap(core::zeroWidthText(std::string(s))); }
// The number atoms come from the annotated layer, whose core reference is taken with rep() before
// wrapping.
Doc int_(std::int64_t n) { return wrap(A::int_(n).rep()); }
Doc integer(const mpz_class& n) { return wrap(A::integer(n).rep()); }
Doc float_(float x) { return wrap(A::float_(x).rep()); }
Doc double_(double x) { return wrap(A::double_(x).rep()); }
Doc rational(const mpq_class& x) { return wrap(A::rational(x).rep()); }

Doc empty() { return Doc(); }
Doc semi() { return wrap(core::charDoc(';')); }
Doc comma() { return wrap(core::charDoc(',')); }
Doc colon() { return wrap(core::charDoc(':')); }
Doc space() { return wrap(core::charDoc(' ')); }
Doc equals() { return wrap(core::charDoc('=')); }
Doc lparen() { return wrap(core::charDoc('(')); }
Doc rparen() { return wrap(core::charDoc(')')); }
Doc lbrack() { return wrap(core::charDoc('[')); }
Doc rbrack() { return wrap(core::charDoc(']')); }
Doc lbrace() { return wrap(core::charDoc('{')); }
Doc rbrace() { return wrap(core::charDoc('}')); }

// A document counts as empty exactly when its core reference is null.
bool isEmpty(const Doc& d) { return !rep(d); }
Doc reduceDoc(const Doc& d) { return wrap(core::reduceDoc(rep(d))); }
Doc nest(std::int64_t k, const Doc& d) { return wrap(core::nest(k, rep(d))); }
Doc hang(const Doc& d1, std::int64_t n, const Doc& d2) { return wrap(core::hang(rep(d1), n, rep(d2))); }

// The flag passed to besideOp selects whether a blank goes between p and q; for aboveOp the flag
// selects the no-overlap form.
Doc beside(const Doc& p, const Doc& q) { return wrap(core::besideOp(rep(p), false, rep(q))); }
Doc besideSpace(const Doc& p, const Doc& q) { return wrap(core::besideOp(rep(p), true, rep(q))); }
Doc above(const Doc& p, const Doc& q) { return wrap(core::aboveOp(rep(p), false, rep(q))); }
Doc aboveNoOverlap(const Doc& p, const Doc& q) { return wrap(core::aboveOp(rep(p), true, rep(q))); }
Doc first(const Doc& p, const Doc& q) { return wrap(core::first(rep(p), rep(q))); }

// Each bracketing builds fresh one-character documents for the opening and closing marks around d.
Doc parens(const Doc& d) { return wrap(core::bracket(core::charDoc('('), rep(d), core::charDoc(')'))); }
Doc brackets(const Doc& d) { return wrap(core::bracket(core::charDoc('['), rep(d), core::charDoc(']'))); }
Doc braces(const Doc& d) { return wrap(core::bracket(core::charDoc('{'), rep(d), core::charDoc('}'))); }
Doc quotes(const Doc& d) { return wrap(core::bracket(core::charDoc('\''), rep(d), core::charDoc('\''))); }
Doc doubleQuotes(const Doc& d) { return wrap(core::bracket(core::charDoc('"'), rep(d), core::charDoc('"'))); }
// With b false, d is returned as it is, with no brackets added.
Doc maybeParens(bool b, const Doc& d) { return b ? parens(d) : d; }
Doc maybeBrackets(bool b, const Doc& d) { return b ? brackets(d) : d; }
Doc maybeBraces(bool b, const Doc& d) { return b ? braces(d) : d; }
Doc maybeQuotes(bool b, const Doc& d) { return b ? quotes(d) : d; }
Doc maybeDoubleQuotes(bool b, const Doc& d) { return b ? doubleQuotes(d) : d; }

// Appending is horizontal composition without a blank between the parts.
Doc mappend(const Doc& p, const Doc& q) { return beside(p, q); }
Doc fromString(std::string_view s) { return text(s); }

std::string renderStyle(const Style& st, const Doc& d) {
  return core::renderStyle(st.mode, st.lineLength, st.ribbonsPerLine, rep(d));
}
// The style is fixed here at page mode, 100 columns and 1.5 ribbons per line; renderStyle takes
// these three values from a Style instead.
std::string render(const Doc& d) { return core::renderStyle(Mode::PageMode, 100, 1.5f, rep(d)); }

}  // namespace pellow::Text::PrettyPrint::Quillmar
