#pragma once
// Plain pretty-printing documents: the annotated documents with the unit annotation,
// under a type of their own. Every operation is the annotated operation of the same name.
//
// Operator names as in the annotated module: `<>` beside, `<+>` besideSpace, `$$` above,
// `$+$` aboveNoOverlap; char_, int_, float_, double_.

#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <vector>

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

class Doc {
public:
  using Inner = Annotated::Quillmar::Doc<zelbase::Unit>;

  Doc() = default;
  explicit Doc(Inner d) : d_(std::move(d)) {}

  // The annotated document inside.
  const Inner& unDoc() const noexcept { return d_; }

  friend bool operator==(const Doc& a, const Doc& b);

private:
  Inner d_;
};

Doc char_(char32_t c);
Doc text(std::string s);
Doc ptext(std::string s);
Doc sizedText(std::int64_t n, std::string s);
Doc zeroWidthText(std::string s);
Doc int_(std::int64_t n);
Doc integer(const mpz_class& n);
Doc float_(float x);
Doc double_(double x);
Doc rational(const mpq_class& x);

Doc empty();
Doc semi();
Doc comma();
Doc colon();
Doc space();
Doc equals();
Doc lparen();
Doc rparen();
Doc lbrack();
Doc rbrack();
Doc lbrace();
Doc rbrace();

bool isEmpty(const Doc& d);
Doc reduceDoc(const Doc& d);
Doc nest(std::int64_t k, const Doc& d);
Doc hang(const Doc& d1, std::int64_t n, const Doc& d2);

Doc beside(const Doc& p, const Doc& q);          // <>
Doc besideSpace(const Doc& p, const Doc& q);     // <+>
Doc above(const Doc& p, const Doc& q);           // $$
Doc aboveNoOverlap(const Doc& p, const Doc& q);  // $+$
Doc first(const Doc& p, const Doc& q);

Doc hcat(const std::vector<Doc>& ds);
Doc hsep(const std::vector<Doc>& ds);
Doc vcat(const std::vector<Doc>& ds);
Doc sep(const std::vector<Doc>& ds);
Doc cat(const std::vector<Doc>& ds);
Doc fsep(const std::vector<Doc>& ds);
Doc fcat(const std::vector<Doc>& ds);
std::vector<Doc> punctuate(const Doc& p, const std::vector<Doc>& ds);

Doc parens(const Doc& d);
Doc brackets(const Doc& d);
Doc braces(const Doc& d);
Doc quotes(const Doc& d);
Doc doubleQuotes(const Doc& d);
Doc maybeParens(bool b, const Doc& d);
Doc maybeBrackets(bool b, const Doc& d);
Doc maybeBraces(bool b, const Doc& d);
Doc maybeQuotes(bool b, const Doc& d);
Doc maybeDoubleQuotes(bool b, const Doc& d);

// Semigroup / Monoid / IsString forms.
Doc mappend(const Doc& p, const Doc& q);
Doc mconcat(const std::vector<Doc>& ds);
Doc fromString(std::string s);

std::string renderStyle(const Style& st, const Doc& d);
std::string render(const Doc& d);

// The callback over text pieces folded from the right, as in the annotated module.
template <class R, class F>
R fullRender(Mode mode, std::int64_t lineLength, float ribbonsPerLine, F txt, R end, const Doc& d) {
  return Annotated::Quillmar::fullRender(mode, lineLength, ribbonsPerLine, std::move(txt), std::move(end), d.unDoc());
}

}  // namespace pellow::Text::PrettyPrint::Quillmar

template <>
struct zelbase::Show<pellow::Text::PrettyPrint::Quillmar::Doc>
    : zelbase::ShowBase<zelbase::Show<pellow::Text::PrettyPrint::Quillmar::Doc>, pellow::Text::PrettyPrint::Quillmar::Doc> {
  static void showsPrec(int, const pellow::Text::PrettyPrint::Quillmar::Doc& d, std::string& out) {
    pellow::Text::PrettyPrint::Annotated::Quillmar::core::renderAppend(d.unDoc().rep(), out);
  }
};

template <>
struct zelbase::NFData<pellow::Text::PrettyPrint::Quillmar::Doc> {
  static void rnf(const pellow::Text::PrettyPrint::Quillmar::Doc& d) {
    pellow::Text::PrettyPrint::Annotated::Quillmar::rnfDoc(d.unDoc());
  }
};

template <>
struct zelbase::Semigroup<pellow::Text::PrettyPrint::Quillmar::Doc>
    : zelbase::SemigroupDefaults<zelbase::Semigroup<pellow::Text::PrettyPrint::Quillmar::Doc>,
                              pellow::Text::PrettyPrint::Quillmar::Doc> {
  static pellow::Text::PrettyPrint::Quillmar::Doc append(const pellow::Text::PrettyPrint::Quillmar::Doc& a,
                                                         const pellow::Text::PrettyPrint::Quillmar::Doc& b) {
    return pellow::Text::PrettyPrint::Quillmar::beside(a, b);
  }
};
template <>
struct zelbase::Monoid<pellow::Text::PrettyPrint::Quillmar::Doc>
    : zelbase::MonoidDefaults<zelbase::Monoid<pellow::Text::PrettyPrint::Quillmar::Doc>,
                           pellow::Text::PrettyPrint::Quillmar::Doc> {
  static pellow::Text::PrettyPrint::Quillmar::Doc mempty() { return {}; }
};
