#pragma once
// Annotated pretty-printing documents.
//
// A document holds, at once, every way of laying itself out. The combinators build it
// cheaply; rendering resolves it into a reduced document (text items, line breaks,
// indentations and alternatives), picks one layout within a line width and a ribbon width,
// and prints it.
//
// Representation. There is one compiled implementation for every annotation type: the
// nodes (namespace `core`) hold annotations as type-erased shared boxes, and every layout,
// selection and printing step lives in the library. `Doc<A>` is a thin typed handle over a
// core node; `Doc<>` (annotation type `NoAnnotation`, which has no values) is a document
// without annotations and converts to `Doc<A>` for every A. The deferred parts of a document
// (the rest after a text item, both alternatives of a union, the layouts the selection
// builds) are `zelbase::Lazy` cells that declare their dependencies, so forcing and freeing a
// document of any depth or length runs as a loop.
//
// Names of the operators: `<>` is `beside`, `<+>` is `besideSpace`, `$$` is `above`,
// `$+$` is `aboveNoOverlap`. Keywords take a trailing underscore: `char_`, `int_`,
// `float_`, `double_`.
//
// Widths count code points of the UTF-8 text (`text`, `ptext`), or are given (`sizedText`,
// `zeroWidthText`). Column arithmetic saturates at the ends of the 64-bit range.

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>
#include <version>
#if defined(__cpp_lib_format)
#include <format>
#endif

#include "zelbase/Error.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/Ref.hpp"
#include "zelbase/Semigroup.hpp"
#include "zelbase/Show.hpp"
#include "zelbase/Unit.hpp"

namespace pellow::Text::PrettyPrint::Annotated::Quillmar {

// ---------------------------------------------------------------------------------------
// Rendering parameters

enum class Mode : std::uint8_t { PageMode, ZigZagMode, LeftMode, OneLineMode };
inline constexpr Mode PageMode = Mode::PageMode;
inline constexpr Mode ZigZagMode = Mode::ZigZagMode;
inline constexpr Mode LeftMode = Mode::LeftMode;
inline constexpr Mode OneLineMode = Mode::OneLineMode;

struct Style {
  Mode mode = Mode::PageMode;
  std::int64_t lineLength = 100;
  float ribbonsPerLine = 1.5f;
  // mode, then lineLength, then ribbonsPerLine with floating-point equality.
  friend bool operator==(const Style& a, const Style& b) noexcept {
    return a.mode == b.mode && a.lineLength == b.lineLength && a.ribbonsPerLine == b.ribbonsPerLine;
  }
};
// The default style: page mode, 100 columns, 1.5 ribbons per line.
inline constexpr Style style{Mode::PageMode, 100, 1.5f};

[[nodiscard]] std::string showMode(Mode m);
void showsPrecStyle(int d, const Style& s, std::string& out);

// ---------------------------------------------------------------------------------------
// Text items

// A piece of text: one character (`Chr`), or a string (`Str`, `PStr`). Strings are UTF-8.
class TextDetails {
public:
  enum class Kind : std::uint8_t { Chr, Str, PStr };

  [[nodiscard]] static TextDetails Chr(char32_t c);
  [[nodiscard]] static TextDetails Str(std::string s);
  [[nodiscard]] static TextDetails PStr(std::string s);
  // `Str` of n copies of the character c (indentation, zig-zag markers); the string is
  // made only when it is read.
  [[nodiscard]] static TextDetails StrRun(std::int64_t n, char c);

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  [[nodiscard]] char32_t chr() const noexcept { return chr_; }
  // The text: the UTF-8 encoding of the character, or the string.
  [[nodiscard]] std::string string() const;
  void appendTo(std::string& out) const;

  friend bool operator==(const TextDetails& a, const TextDetails& b);

private:
  struct StrBox : zelbase::RefCounted {
    explicit StrBox(std::string v) : s(std::move(v)) {}
    std::string s;
  };
  static constexpr std::size_t kInPlace = 16;
  static TextDetails makeString(Kind k, std::string&& s);
  // Str/PStr: the string, when it is one (in place or boxed) and not a run.
  bool isString() const noexcept { return inPlace_ || str_; }
  std::string_view view() const noexcept {
    return inPlace_ ? std::string_view(text_, length_) : std::string_view(str_->s);
  }

  Kind kind_ = Kind::Chr;
  bool inPlace_ = false;       // Str/PStr: a short string kept in `text_`
  std::uint8_t length_ = 0;    // its length
  char32_t chr_ = 0;           // Chr: the character; a run: the repeated character
  std::int64_t run_ = 0;       // a run: its length
  zelbase::Ref<const StrBox> str_;  // Str/PStr: a longer string
  char text_[kInPlace] = {};
};

void showsPrecTextDetails(int d, const TextDetails& t, std::string& out);
// The system's character and string literals (code points above 127 as decimal escapes).
void showCharLiteral(char32_t c, std::string& out);
void showStringLiteral(const std::string& utf8, std::string& out);
// The UTF-8 encoding of a code point (U+FFFD for one that is not a scalar value).
void appendUtf8(char32_t c, std::string& out);
// The number of code points of UTF-8 text (bytes that do not continue a sequence).
[[nodiscard]] std::int64_t codePoints(const std::string& s) noexcept;

namespace core {

// A type-erased annotation value.
struct AnnotBox : zelbase::RefCounted {
  virtual ~AnnotBox() = default;
};
template <class A>
struct AnnotOf final : AnnotBox {
  template <class... X>
  explicit AnnotOf(X&&... x) : value(std::forward<X>(x)...) {}
  A value;
};
using Annot = zelbase::Ref<const AnnotBox>;
using LAnnot = zelbase::Lazy<Annot>;

// One text item of a document: an annotation start, text with its width, or an annotation
// end carrying the (deferred) annotation.
struct Details {
  enum class Kind : std::uint8_t { AnnotStart, NoAnnot, AnnotEnd };
  Kind kind = Kind::AnnotStart;
  TextDetails text;
  std::int64_t width = 0;
  std::optional<LAnnot> annot;  // AnnotEnd only
};
[[nodiscard]] inline std::int64_t detailWidth(const Details& d) noexcept {
  return d.kind == Details::Kind::NoAnnot ? d.width : 0;
}

enum class DocKind : std::uint8_t { Empty, NilAbove, TextBeside, Nest, Union, NoDoc, Beside, Above };

struct Node;
using DocRef = zelbase::Ref<const Node>;  // null is Empty
using LDoc = zelbase::Lazy<DocRef>;

// A shared list of documents (the items of a list combinator).
struct ItemsBox : zelbase::RefCounted {
  explicit ItemsBox(std::vector<DocRef> ds) : items(std::move(ds)) {}
  std::vector<DocRef> items;
};

// How a combinator made the node that heads its result. The renderer works from this
// description instead of the node's deferred parts, so rendering never has to build and
// store those parts inside the shared document.
struct Recipe : zelbase::RefCounted {
  enum class Kind : std::uint8_t { Chain, Sep, Fill, Hang, Nest, Annotate };
  Kind kind = Kind::Chain;
  bool g = false;         // Chain, Sep, Fill: the spacing flag
  bool vertical = false;  // Chain: vcat rather than hcat/hsep
  std::int64_t k = 0;     // Nest: the indentation
  zelbase::Ref<const ItemsBox> items;  // Chain, Sep, Fill, Hang (the nested second part)
  DocRef a;               // Hang: the head; Nest, Annotate: the document
  Details end;            // Annotate: the end marker with the annotation
};

struct Node : zelbase::RefCounted {
  Node() = default;
  // The fields of one constructor, the deferred parts moved in.
  Node(DocKind kd, bool g, std::int64_t n, LDoc&& p0, LDoc&& q0);
  Node(const Details& s0, LDoc&& p0);
  Node(Details&& s0, LDoc&& p0);

  DocKind kind = DocKind::Empty;
  bool gap = false;       // Beside, Above
  std::int64_t k = 0;     // Nest
  Details s;              // TextBeside
  LDoc p;                 // the child, or the first operand / alternative
  LDoc q;                 // the second operand / alternative
  zelbase::Ref<const Recipe> recipe;  // set on the head of a combinator's result
};

[[nodiscard]] inline DocKind kindOf(const DocRef& d) noexcept { return d ? d->kind : DocKind::Empty; }

// Constructors (fields as given; nothing is reduced).
[[nodiscard]] DocRef Empty();
[[nodiscard]] DocRef NoDoc();
[[nodiscard]] DocRef NilAbove(LDoc d);
[[nodiscard]] DocRef TextBeside(const Details& s, LDoc d);
[[nodiscard]] DocRef TextBeside(Details&& s, LDoc d);
[[nodiscard]] DocRef Nest(std::int64_t k, LDoc d);
[[nodiscard]] DocRef Union(LDoc p, LDoc q);
[[nodiscard]] DocRef Beside(LDoc p, bool g, LDoc q);
[[nodiscard]] DocRef Above(LDoc p, bool g, LDoc q);

// Atoms and compositions.
[[nodiscard]] DocRef chr(char32_t c);
[[nodiscard]] DocRef text(std::string s);
[[nodiscard]] DocRef ptext(std::string s);
[[nodiscard]] DocRef sizedText(std::int64_t n, std::string s);
[[nodiscard]] DocRef zeroWidthText(std::string s);
[[nodiscard]] DocRef besideOp(const DocRef& p, bool g, const DocRef& q);
[[nodiscard]] DocRef aboveOp(const DocRef& p, bool g, const DocRef& q);
[[nodiscard]] DocRef hcat(std::vector<DocRef> ds);
[[nodiscard]] DocRef hsep(std::vector<DocRef> ds);
[[nodiscard]] DocRef vcat(std::vector<DocRef> ds);
[[nodiscard]] DocRef sep(std::vector<DocRef> ds);
[[nodiscard]] DocRef cat(std::vector<DocRef> ds);
[[nodiscard]] DocRef fsep(std::vector<DocRef> ds);
[[nodiscard]] DocRef fcat(std::vector<DocRef> ds);
[[nodiscard]] DocRef nest(std::int64_t k, const DocRef& p);
[[nodiscard]] DocRef hang(const DocRef& d1, std::int64_t n, const DocRef& d2);
[[nodiscard]] DocRef bracket(const DocRef& open, const DocRef& p, const DocRef& close);
[[nodiscard]] DocRef annotate(LAnnot a, const DocRef& d);
[[nodiscard]] std::vector<DocRef> punctuate(const DocRef& p, const std::vector<DocRef>& ds);
[[nodiscard]] DocRef reduceDoc(const DocRef& d);
[[nodiscard]] DocRef mkNest(std::int64_t k, const DocRef& p);
[[nodiscard]] DocRef mkUnion(const DocRef& p, const DocRef& q);
[[nodiscard]] DocRef oneLiner(const DocRef& p);
[[nodiscard]] bool nonEmptySet(const DocRef& p);
[[nodiscard]] DocRef first(const DocRef& p, const DocRef& q);

// Shared constants.
[[nodiscard]] const DocRef& charDoc(char c);  // the one-character documents of the punctuation constants
[[nodiscard]] const Details& spaceText();
[[nodiscard]] const Details& newlineText();

// Mapping over annotations, deep evaluation.
struct AnnotMapper : zelbase::RefCounted {
  virtual ~AnnotMapper() = default;
  [[nodiscard]] virtual Annot apply(const Annot& a) const = 0;
};
[[nodiscard]] DocRef fmap(const DocRef& d, zelbase::Ref<const AnnotMapper> f);
void rnf(const DocRef& d, const std::function<void(const Annot&)>& annot);

// Rendering.
[[nodiscard]] std::int64_t ribbonWidth(std::int64_t lineLength, float ribbonsPerLine) noexcept;

// Receives the details of the chosen layout in output order; false stops the printing.
struct DetailSink {
  virtual ~DetailSink() = default;
  [[nodiscard]] virtual bool put(const Details& d) = 0;
};
void renderDetails(Mode mode, std::int64_t lineLength, float ribbonsPerLine, const DocRef& d,
                   DetailSink& sink);
// The same details, laid out through the document's own deferred parts (which it computes
// and keeps, as the public walkers of a reduced document do). The renderers use the faster
// form above; this one is the reference the tests compare it with.
void renderDetailsStepwise(Mode mode, std::int64_t lineLength, float ribbonsPerLine, const DocRef& d,
                           DetailSink& sink);
[[nodiscard]] std::vector<Details> collectDetails(Mode mode, std::int64_t lineLength, float ribbonsPerLine,
                                    const DocRef& d);
[[nodiscard]] std::string renderStyle(Mode mode, std::int64_t lineLength, float ribbonsPerLine, const DocRef& d);
void renderAppend(const DocRef& d, std::string& out);  // default style

struct RawSpan {
  std::int64_t start;
  std::int64_t length;
  LAnnot annot;
};
[[nodiscard]] std::pair<std::string, std::vector<RawSpan>> renderSpans(const DocRef& d);

// The events of a decorated rendering in output order: an annotation start (with the
// annotation of its matching end), an annotation end, or a text piece. Raises
// "renderDecorated: stack underflow" before any event when a start has no end after it.
struct DecorateSink {
  virtual ~DecorateSink() = default;
  virtual void start(const LAnnot& a) = 0;
  virtual void end(const LAnnot& a) = 0;
  virtual void text(const TextDetails& t) = 0;
};
void renderDecorated(const DocRef& d, DecorateSink& sink);

}  // namespace core

// ---------------------------------------------------------------------------------------
// Typed handles

// The annotation type of a document that carries no annotation: it has no values.
struct NoAnnotation {
  NoAnnotation() = delete;
};

template <class A>
class AnnotDetails;
template <class A = NoAnnotation>
class Doc;

namespace detail {
template <class A, class B>
struct JoinAnnot {
  static_assert(std::is_same_v<A, B>, "documents of different annotation types");
  using type = A;
};
template <class B>
struct JoinAnnot<NoAnnotation, B> { using type = B; };
template <class A>
struct JoinAnnot<A, NoAnnotation> { using type = A; };
template <>
struct JoinAnnot<NoAnnotation, NoAnnotation> { using type = NoAnnotation; };

template <class A>
[[nodiscard]] const A& annotValue(const core::Annot& a) {
  return static_cast<const core::AnnotOf<A>&>(*a).value;
}
template <class A>
core::LAnnot boxLazy(const zelbase::Lazy<A>& a) {
  if (a.isReady()) return core::LAnnot(core::Annot(new core::AnnotOf<A>(a.force())));
  return core::LAnnot::apply([](const A& v) { return core::Annot(new core::AnnotOf<A>(v)); }, a);
}
template <class A>
[[nodiscard]] zelbase::Lazy<A> unboxLazy(const core::LAnnot& a) {
  if (a.isEvaluated()) return zelbase::Lazy<A>(annotValue<A>(a.force()));
  return zelbase::Lazy<A>::apply([](const core::Annot& b) { return annotValue<A>(b); }, a);
}
}  // namespace detail

template <class A, class B>
using JoinAnnot = typename detail::JoinAnnot<A, B>::type;

// One text item of a rendered layout.
template <class A>
class AnnotDetails {
public:
  using Kind = core::Details::Kind;

  [[nodiscard]] static AnnotDetails AnnotStart() { return AnnotDetails(core::Details{}); }
  [[nodiscard]] static AnnotDetails NoAnnot(TextDetails t, std::int64_t w) {
    core::Details d;
    d.kind = Kind::NoAnnot;
    d.text = std::move(t);
    d.width = w;
    return AnnotDetails(std::move(d));
  }
  [[nodiscard]] static AnnotDetails AnnotEnd(zelbase::Lazy<A> a) {
    core::Details d;
    d.kind = Kind::AnnotEnd;
    d.annot = detail::boxLazy(a);
    return AnnotDetails(std::move(d));
  }

  explicit AnnotDetails(core::Details d) : d_(std::move(d)) {}

  [[nodiscard]] Kind kind() const noexcept { return d_.kind; }
  [[nodiscard]] bool isAnnotStart() const noexcept { return d_.kind == Kind::AnnotStart; }
  [[nodiscard]] bool isNoAnnot() const noexcept { return d_.kind == Kind::NoAnnot; }
  [[nodiscard]] bool isAnnotEnd() const noexcept { return d_.kind == Kind::AnnotEnd; }
  [[nodiscard]] const TextDetails& text() const noexcept { return d_.text; }
  [[nodiscard]] std::int64_t width() const noexcept { return d_.width; }
  // The annotation of an AnnotEnd (forced).
  [[nodiscard]] const A& annotation() const {
    if (d_.kind != Kind::AnnotEnd) zelbase::raise("AnnotDetails.annotation: not an AnnotEnd");
    return detail::annotValue<A>(d_.annot->force());
  }
  [[nodiscard]] zelbase::Lazy<A> lazyAnnotation() const {
    if (d_.kind != Kind::AnnotEnd) zelbase::raise("AnnotDetails.annotation: not an AnnotEnd");
    return detail::unboxLazy<A>(*d_.annot);
  }
  const core::Details& raw() const noexcept { return d_; }

  friend bool operator==(const AnnotDetails& a, const AnnotDetails& b) {
    if (a.d_.kind != b.d_.kind) return false;
    switch (a.d_.kind) {
      case Kind::AnnotStart: return true;
      case Kind::NoAnnot: return a.d_.text == b.d_.text && a.d_.width == b.d_.width;
      case Kind::AnnotEnd: return a.annotation() == b.annotation();
    }
    return false;
  }

private:
  core::Details d_;
};

template <class A>
[[nodiscard]] std::int64_t detailWidth(const AnnotDetails<A>& d) noexcept {
  return core::detailWidth(d.raw());
}

// Where an annotated region landed in rendered text.
template <class A>
struct Span {
  std::int64_t spanStart;
  std::int64_t spanLength;
  zelbase::Lazy<A> spanAnnotation;

  friend bool operator==(const Span& a, const Span& b) {
    return a.spanStart == b.spanStart && a.spanLength == b.spanLength &&
           a.spanAnnotation.force() == b.spanAnnotation.force();
  }
};

template <class A>
class Doc {
public:
  using annotation_type = A;

  // The empty document.
  Doc() = default;
  explicit Doc(core::DocRef r) : rep_(std::move(r)) {}
  // A document without annotations serves every annotation type.
  template <class B, class = std::enable_if_t<std::is_same_v<B, NoAnnotation> &&
                                              !std::is_same_v<A, NoAnnotation>>>
  Doc(const Doc<B>& d) : rep_(d.rep()) {}

  [[nodiscard]] const core::DocRef& rep() const noexcept { return rep_; }
  [[nodiscard]] core::DocKind kind() const noexcept { return core::kindOf(rep_); }

  // The constructors of the representation.
  [[nodiscard]] static Doc Empty() { return Doc(); }
  [[nodiscard]] static Doc NoDoc() { return Doc(core::NoDoc()); }
  [[nodiscard]] static Doc NilAbove(const Doc& d) { return Doc(core::NilAbove(d.rep_)); }
  [[nodiscard]] static Doc TextBeside(const AnnotDetails<A>& s, const Doc& d) {
    return Doc(core::TextBeside(s.raw(), d.rep_));
  }
  [[nodiscard]] static Doc Nest(std::int64_t k, const Doc& d) { return Doc(core::Nest(k, d.rep_)); }
  [[nodiscard]] static Doc Union(const Doc& p, const Doc& q) { return Doc(core::Union(p.rep_, q.rep_)); }
  [[nodiscard]] static Doc Beside(const Doc& p, bool g, const Doc& q) { return Doc(core::Beside(p.rep_, g, q.rep_)); }
  [[nodiscard]] static Doc Above(const Doc& p, bool g, const Doc& q) { return Doc(core::Above(p.rep_, g, q.rep_)); }

  // Equality by rendering.
  friend bool operator==(const Doc& a, const Doc& b) {
    return core::renderStyle(PageMode, 100, 1.5f, a.rep_) == core::renderStyle(PageMode, 100, 1.5f, b.rep_);
  }

private:
  core::DocRef rep_;
};

namespace detail {
template <class T>
struct IsDoc : std::false_type {};
template <class A>
struct IsDoc<Doc<A>> : std::true_type {};

// An input range of documents of one annotation type.
template <class R>
concept DocRange = std::ranges::input_range<R> && IsDoc<std::remove_cvref_t<std::ranges::range_reference_t<R>>>::value;
template <DocRange R>
using RangeAnnot = typename std::remove_cvref_t<std::ranges::range_reference_t<R>>::annotation_type;

template <class R>
[[nodiscard]] std::vector<core::DocRef> reps(R&& ds) {
  std::vector<core::DocRef> r;
  if constexpr (std::ranges::sized_range<R>) r.reserve(static_cast<std::size_t>(std::ranges::size(ds)));
  for (auto&& d : ds) r.push_back(d.rep());
  return r;
}

// The stored form of an annotation: text given as a literal, a pointer or a view is kept
// as a std::string.
template <class A>
using AnnotStore = std::conditional_t<
    std::is_array_v<std::remove_cvref_t<A>> || std::is_pointer_v<std::decay_t<A>> ||
        std::is_same_v<std::remove_cvref_t<A>, std::string_view>,
    std::conditional_t<std::is_convertible_v<const A&, std::string_view>, std::string, std::decay_t<A>>,
    std::remove_cvref_t<A>>;
}  // namespace detail

// ---------------------------------------------------------------------------------------
// Atoms

[[nodiscard]] inline Doc<> char_(char32_t c) { return Doc<>(core::chr(c)); }
[[nodiscard]] inline Doc<> text(std::string_view s) { return Doc<>(core::text(std::string(s))); }
[[nodiscard]] inline Doc<> ptext(std::string_view s) { return Doc<>(core::ptext(std::string(s))); }
[[nodiscard]] inline Doc<> sizedText(std::int64_t n, std::string_view s) { return Doc<>(core::sizedText(n, std::string(s))); }
[[nodiscard]] inline Doc<> zeroWidthText(std::string_view s) { return Doc<>(core::zeroWidthText(std::string(s))); }
[[nodiscard]] Doc<> int_(std::int64_t n);
[[nodiscard]] Doc<> integer(const mpz_class& n);
[[nodiscard]] Doc<> float_(float x);
[[nodiscard]] Doc<> double_(double x);
[[nodiscard]] Doc<> rational(const mpq_class& x);

[[nodiscard]] inline Doc<> empty() { return Doc<>(); }
[[nodiscard]] inline Doc<> semi() { return Doc<>(core::charDoc(';')); }
[[nodiscard]] inline Doc<> comma() { return Doc<>(core::charDoc(',')); }
[[nodiscard]] inline Doc<> colon() { return Doc<>(core::charDoc(':')); }
[[nodiscard]] inline Doc<> space() { return Doc<>(core::charDoc(' ')); }
[[nodiscard]] inline Doc<> equals() { return Doc<>(core::charDoc('=')); }
[[nodiscard]] inline Doc<> lparen() { return Doc<>(core::charDoc('(')); }
[[nodiscard]] inline Doc<> rparen() { return Doc<>(core::charDoc(')')); }
[[nodiscard]] inline Doc<> lbrack() { return Doc<>(core::charDoc('[')); }
[[nodiscard]] inline Doc<> rbrack() { return Doc<>(core::charDoc(']')); }
[[nodiscard]] inline Doc<> lbrace() { return Doc<>(core::charDoc('{')); }
[[nodiscard]] inline Doc<> rbrace() { return Doc<>(core::charDoc('}')); }

// The number text forms used by int_/integer/float_/double_/rational.
[[nodiscard]] std::string showInteger(const mpz_class& n);
[[nodiscard]] std::string showFloat(float x);
[[nodiscard]] std::string showDouble(double x);
[[nodiscard]] std::string showRational(const mpq_class& x);

// ---------------------------------------------------------------------------------------
// Compositions

// `<>`: q continues p's last line.
template <class A, class B>
[[nodiscard]] Doc<JoinAnnot<A, B>> beside(const Doc<A>& p, const Doc<B>& q) {
  return Doc<JoinAnnot<A, B>>(core::besideOp(p.rep(), false, q.rep()));
}
// `<+>`: as beside, with one blank between two non-empty documents.
template <class A, class B>
[[nodiscard]] Doc<JoinAnnot<A, B>> besideSpace(const Doc<A>& p, const Doc<B>& q) {
  return Doc<JoinAnnot<A, B>>(core::besideOp(p.rep(), true, q.rep()));
}
// `$$`: q below p; q's first line may move up onto p's last line.
template <class A, class B>
[[nodiscard]] Doc<JoinAnnot<A, B>> above(const Doc<A>& p, const Doc<B>& q) {
  return Doc<JoinAnnot<A, B>>(core::aboveOp(p.rep(), false, q.rep()));
}
// `$+$`: q below p, never overlapping.
template <class A, class B>
[[nodiscard]] Doc<JoinAnnot<A, B>> aboveNoOverlap(const Doc<A>& p, const Doc<B>& q) {
  return Doc<JoinAnnot<A, B>>(core::aboveOp(p.rep(), true, q.rep()));
}

// The list compositions take any input range of documents, or a braced list.
#define PELLOW_LIST_COMBINATOR(name)                                                          \
  template <detail::DocRange R>                                                              \
  [[nodiscard]] Doc<detail::RangeAnnot<R>> name(R&& ds) {                                    \
    return Doc<detail::RangeAnnot<R>>(core::name(detail::reps(std::forward<R>(ds))));        \
  }                                                                                          \
  template <class A>                                                                         \
  [[nodiscard]] Doc<A> name(std::initializer_list<Doc<A>> ds) {                              \
    return Doc<A>(core::name(detail::reps(ds)));                                             \
  }
PELLOW_LIST_COMBINATOR(hcat)
PELLOW_LIST_COMBINATOR(hsep)
PELLOW_LIST_COMBINATOR(vcat)
PELLOW_LIST_COMBINATOR(sep)
PELLOW_LIST_COMBINATOR(cat)
PELLOW_LIST_COMBINATOR(fsep)
PELLOW_LIST_COMBINATOR(fcat)
#undef PELLOW_LIST_COMBINATOR

template <class A> [[nodiscard]] Doc<A> nest(std::int64_t k, const Doc<A>& p) { return Doc<A>(core::nest(k, p.rep())); }
template <class A, class B>
[[nodiscard]] Doc<JoinAnnot<A, B>> hang(const Doc<A>& d1, std::int64_t n, const Doc<B>& d2) {
  return Doc<JoinAnnot<A, B>>(core::hang(d1.rep(), n, d2.rep()));
}
template <class A, detail::DocRange R>
[[nodiscard]] std::vector<Doc<JoinAnnot<A, detail::RangeAnnot<R>>>> punctuate(const Doc<A>& p, R&& ds) {
  std::vector<Doc<JoinAnnot<A, detail::RangeAnnot<R>>>> out;
  std::vector<core::DocRef> rs = core::punctuate(p.rep(), detail::reps(std::forward<R>(ds)));
  out.reserve(rs.size());
  for (core::DocRef& r : rs) out.push_back(Doc<JoinAnnot<A, detail::RangeAnnot<R>>>(std::move(r)));
  return out;
}
template <class A, class B>
[[nodiscard]] std::vector<Doc<JoinAnnot<A, B>>> punctuate(const Doc<A>& p, std::initializer_list<Doc<B>> ds) {
  return punctuate(p, std::vector<Doc<B>>(ds));
}

template <class A> [[nodiscard]] Doc<A> parens(const Doc<A>& p) { return Doc<A>(core::bracket(core::charDoc('('), p.rep(), core::charDoc(')'))); }
template <class A> [[nodiscard]] Doc<A> brackets(const Doc<A>& p) { return Doc<A>(core::bracket(core::charDoc('['), p.rep(), core::charDoc(']'))); }
template <class A> [[nodiscard]] Doc<A> braces(const Doc<A>& p) { return Doc<A>(core::bracket(core::charDoc('{'), p.rep(), core::charDoc('}'))); }
template <class A> [[nodiscard]] Doc<A> quotes(const Doc<A>& p) { return Doc<A>(core::bracket(core::charDoc('\''), p.rep(), core::charDoc('\''))); }
template <class A> [[nodiscard]] Doc<A> doubleQuotes(const Doc<A>& p) { return Doc<A>(core::bracket(core::charDoc('"'), p.rep(), core::charDoc('"'))); }
template <class A> [[nodiscard]] Doc<A> maybeParens(bool b, const Doc<A>& p) { return b ? parens(p) : p; }
template <class A> [[nodiscard]] Doc<A> maybeBrackets(bool b, const Doc<A>& p) { return b ? brackets(p) : p; }
template <class A> [[nodiscard]] Doc<A> maybeBraces(bool b, const Doc<A>& p) { return b ? braces(p) : p; }
template <class A> [[nodiscard]] Doc<A> maybeQuotes(bool b, const Doc<A>& p) { return b ? quotes(p) : p; }
template <class A> [[nodiscard]] Doc<A> maybeDoubleQuotes(bool b, const Doc<A>& p) { return b ? doubleQuotes(p) : p; }

template <class A> [[nodiscard]] bool isEmpty(const Doc<A>& d) noexcept { return d.kind() == core::DocKind::Empty; }

// `annotate a d`: d between an annotation start and an end carrying a. Text given as a
// literal, a character pointer or a view is stored as a std::string annotation.
template <class A, class B>
[[nodiscard]] Doc<A> annotate(zelbase::Lazy<A> a, const Doc<B>& d) {
  static_assert(std::is_same_v<B, A> || std::is_same_v<B, NoAnnotation>,
                "annotate: the document has another annotation type");
  return Doc<A>(core::annotate(detail::boxLazy(a), d.rep()));
}
template <class A, class B>
[[nodiscard]] Doc<detail::AnnotStore<A>> annotate(const A& a, const Doc<B>& d) {
  return annotate(zelbase::Lazy<detail::AnnotStore<A>>(detail::AnnotStore<A>(a)), d);
}

template <class A> [[nodiscard]] Doc<A> reduceDoc(const Doc<A>& d) { return Doc<A>(core::reduceDoc(d.rep())); }
template <class A> [[nodiscard]] Doc<A> mkNest(std::int64_t k, const Doc<A>& d) { return Doc<A>(core::mkNest(k, d.rep())); }
template <class A> [[nodiscard]] Doc<A> mkUnion(const Doc<A>& p, const Doc<A>& q) { return Doc<A>(core::mkUnion(p.rep(), q.rep())); }
template <class A> [[nodiscard]] Doc<A> oneLiner(const Doc<A>& p) { return Doc<A>(core::oneLiner(p.rep())); }
template <class A> [[nodiscard]] bool nonEmptySet(const Doc<A>& p) { return core::nonEmptySet(p.rep()); }
template <class A> [[nodiscard]] Doc<A> first(const Doc<A>& p, const Doc<A>& q) { return Doc<A>(core::first(p.rep(), q.rep())); }

// Semigroup / Monoid / IsString forms.
template <class A> [[nodiscard]] Doc<A> mappend(const Doc<A>& p, const Doc<A>& q) { return beside(p, q); }
template <detail::DocRange R>
[[nodiscard]] Doc<detail::RangeAnnot<R>> mconcat(R&& ds) {
  std::vector<core::DocRef> rs = detail::reps(std::forward<R>(ds));
  core::DocRef acc;
  for (auto it = rs.rbegin(); it != rs.rend(); ++it) acc = core::besideOp(*it, false, acc);
  return Doc<detail::RangeAnnot<R>>(std::move(acc));
}
template <class A>
[[nodiscard]] Doc<A> mconcat(std::initializer_list<Doc<A>> ds) {
  return mconcat(std::vector<Doc<A>>(ds));
}
[[nodiscard]] inline Doc<> fromString(std::string_view s) { return text(s); }

// Mapping over annotations: every AnnotEnd a becomes AnnotEnd (f a), deferred.
template <class F, class A, class B = std::remove_cvref_t<std::invoke_result_t<F&, const A&>>>
[[nodiscard]] Doc<B> fmap(F f, const Doc<A>& d) {
  struct M final : core::AnnotMapper {
    explicit M(F g) : fn(std::move(g)) {}
    core::Annot apply(const core::Annot& a) const override {
      return core::Annot(new core::AnnotOf<B>(fn(detail::annotValue<A>(a))));
    }
    F fn;
  };
  return Doc<B>(core::fmap(d.rep(), zelbase::Ref<const core::AnnotMapper>(new M(std::move(f)))));
}

// Mapping over the annotation of a text item (deferred) and of a span.
template <class F, class A, class B = std::remove_cvref_t<std::invoke_result_t<F&, const A&>>>
[[nodiscard]] AnnotDetails<B> fmap(F f, const AnnotDetails<A>& d) {
  if (!d.isAnnotEnd()) {
    core::Details raw = d.raw();
    return AnnotDetails<B>(std::move(raw));
  }
  return AnnotDetails<B>::AnnotEnd(zelbase::Lazy<B>::apply([f](const A& a) { return f(a); }, d.lazyAnnotation()));
}
template <class F, class A, class B = std::remove_cvref_t<std::invoke_result_t<F&, const A&>>>
[[nodiscard]] Span<B> fmap(F f, const Span<A>& s) {
  return Span<B>{s.spanStart, s.spanLength, zelbase::Lazy<B>::apply([f](const A& a) { return f(a); }, s.spanAnnotation)};
}

// ---------------------------------------------------------------------------------------
// Rendering

// The callback folded over the details of the chosen layout from the right:
// txt(d1, txt(d2, ... txt(dn, end))). The layout is printed completely first.
template <class A, class R, class F>
[[nodiscard]] R fullRenderAnn(Mode mode, std::int64_t lineLength, float ribbonsPerLine, F txt, R end, const Doc<A>& d) {
  std::vector<core::Details> ds = core::collectDetails(mode, lineLength, ribbonsPerLine, d.rep());
  R acc = std::move(end);
  for (auto it = ds.rbegin(); it != ds.rend(); ++it) acc = txt(AnnotDetails<A>(std::move(*it)), std::move(acc));
  return acc;
}

// The incremental form: visit(d) receives the details in output order and returns false
// to stop; nothing after the stopping point is computed.
template <class A, class F>
void renderDetails(Mode mode, std::int64_t lineLength, float ribbonsPerLine, F visit, const Doc<A>& d) {
  struct Sink final : core::DetailSink {
    explicit Sink(F& f) : fn(f) {}
    [[nodiscard]] bool put(const core::Details& x) override { return fn(AnnotDetails<A>(x)); }
    F& fn;
  } sink(visit);
  core::renderDetails(mode, lineLength, ribbonsPerLine, d.rep(), sink);
}

// As fullRenderAnn over the text pieces alone; annotations are skipped.
template <class A, class R, class F>
[[nodiscard]] R fullRender(Mode mode, std::int64_t lineLength, float ribbonsPerLine, F txt, R end, const Doc<A>& d) {
  std::vector<core::Details> ds = core::collectDetails(mode, lineLength, ribbonsPerLine, d.rep());
  R acc = std::move(end);
  for (auto it = ds.rbegin(); it != ds.rend(); ++it)
    if (it->kind == core::Details::Kind::NoAnnot) acc = txt(it->text, std::move(acc));
  return acc;
}

// The default text printer: the text in front of the rest.
[[nodiscard]] inline std::string txtPrinter(const TextDetails& t, std::string rest) { return t.string() + rest; }

template <class A>
[[nodiscard]] std::string renderStyle(const Style& st, const Doc<A>& d) {
  return core::renderStyle(st.mode, st.lineLength, st.ribbonsPerLine, d.rep());
}
template <class A>
[[nodiscard]] std::string render(const Doc<A>& d) {
  return core::renderStyle(PageMode, 100, 1.5f, d.rep());
}

// The rendered text with the span of every annotation, in the order the annotations start.
template <class A>
[[nodiscard]] std::pair<std::string, std::vector<Span<A>>> renderSpans(const Doc<A>& d) {
  auto [out, raw] = core::renderSpans(d.rep());
  std::vector<Span<A>> spans;
  spans.reserve(raw.size());
  for (core::RawSpan& s : raw) spans.push_back(Span<A>{s.start, s.length, detail::unboxLazy<A>(s.annot)});
  return {std::move(out), std::move(spans)};
}

// The rendered text with start(a) before and end(a) after the text of every annotation a.
template <class A, class FS, class FE>
[[nodiscard]] std::string renderDecorated(FS start, FE end, const Doc<A>& d) {
  struct Sink final : core::DecorateSink {
    Sink(FS& s, FE& e) : fs(s), fe(e) {}
    void start(const core::LAnnot& a) override { out += fs(detail::annotValue<A>(a.force())); }
    void end(const core::LAnnot& a) override { out += fe(detail::annotValue<A>(a.force())); }
    void text(const TextDetails& t) override { t.appendTo(out); }
    FS& fs;
    FE& fe;
    std::string out;
  } sink(start, end);
  core::renderDecorated(d.rep(), sink);
  return std::move(sink.out);
}

// The decorated rendering as one action: start(a), end(a) and txt(piece) give actions,
// joined in output order by seq(action, rest) and followed by `final`. Every check is done
// before any action is built.
template <class A, class M, class FS, class FE, class FT, class Seq>
[[nodiscard]] M renderDecoratedM(FS start, FE end, FT txt, M final, Seq seq, const Doc<A>& d) {
  using E = std::remove_cvref_t<std::invoke_result_t<FT&, std::string>>;
  struct Sink final : core::DecorateSink {
    Sink(FS& s, FE& e, FT& t) : fs(s), fe(e), ft(t) {}
    void start(const core::LAnnot& a) override { acts.push_back(fs(detail::annotValue<A>(a.force()))); }
    void end(const core::LAnnot& a) override { acts.push_back(fe(detail::annotValue<A>(a.force()))); }
    void text(const TextDetails& t) override { acts.push_back(ft(t.string())); }
    FS& fs;
    FE& fe;
    FT& ft;
    std::vector<E> acts;
  } sink(start, end, txt);
  core::renderDecorated(d.rep(), sink);
  M acc = std::move(final);
  for (auto it = sink.acts.rbegin(); it != sink.acts.rend(); ++it) acc = seq(std::move(*it), std::move(acc));
  return acc;
}

// The same, sequencing with the Monad of the actions' context (`>>`).
template <class A, class M, class FS, class FE, class FT>
[[nodiscard]] M renderDecoratedM(FS start, FE end, FT txt, M final, const Doc<A>& d) {
  return renderDecoratedM(
      std::move(start), std::move(end), std::move(txt), std::move(final),
      [](auto a, M rest) -> M { return zelbase::Monad<zelbase::ContextTag<M>>::then(std::move(a), std::move(rest)); }, d);
}

// Deep evaluation: forces every deferred part (both alternatives of every union).
template <class A>
void rnfDoc(const Doc<A>& d) {
  core::rnf(d.rep(), [](const core::Annot& a) {
    if constexpr (!std::is_same_v<A, NoAnnotation>) zelbase::rnf(detail::annotValue<A>(a));
  });
}

}  // namespace pellow::Text::PrettyPrint::Annotated::Quillmar

template <class A>
struct zelbase::NFData<pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>> {
  static void rnf(const pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>& d) {
    pellow::Text::PrettyPrint::Annotated::Quillmar::rnfDoc(d);
  }
};

// Text forms.
template <>
struct zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::Mode>
    : zelbase::ShowBase<zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::Mode>,
                     pellow::Text::PrettyPrint::Annotated::Quillmar::Mode> {
  static void showsPrec(int, pellow::Text::PrettyPrint::Annotated::Quillmar::Mode m, std::string& out) {
    out += pellow::Text::PrettyPrint::Annotated::Quillmar::showMode(m);
  }
};
template <>
struct zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::Style>
    : zelbase::ShowBase<zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::Style>,
                     pellow::Text::PrettyPrint::Annotated::Quillmar::Style> {
  static void showsPrec(int d, const pellow::Text::PrettyPrint::Annotated::Quillmar::Style& s, std::string& out) {
    pellow::Text::PrettyPrint::Annotated::Quillmar::showsPrecStyle(d, s, out);
  }
};
template <>
struct zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::TextDetails>
    : zelbase::ShowBase<zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::TextDetails>,
                     pellow::Text::PrettyPrint::Annotated::Quillmar::TextDetails> {
  static void showsPrec(int d, const pellow::Text::PrettyPrint::Annotated::Quillmar::TextDetails& t,
                        std::string& out) {
    pellow::Text::PrettyPrint::Annotated::Quillmar::showsPrecTextDetails(d, t, out);
  }
};
template <class A>
struct zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::AnnotDetails<A>>
    : zelbase::ShowBase<zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::AnnotDetails<A>>,
                     pellow::Text::PrettyPrint::Annotated::Quillmar::AnnotDetails<A>> {
  static void showsPrec(int d, const pellow::Text::PrettyPrint::Annotated::Quillmar::AnnotDetails<A>& x,
                        std::string& out) {
    if (x.isAnnotStart()) {
      out += "AnnotStart";
      return;
    }
    zelbase::showParen(d >= 11, out, [&] {
      if (x.isNoAnnot()) {
        out += "NoAnnot ";
        pellow::Text::PrettyPrint::Annotated::Quillmar::showsPrecTextDetails(11, x.text(), out);
        out += ' ';
        zelbase::showsPrec(11, x.width(), out);
      } else {
        out += "AnnotEnd ";
        zelbase::showsPrec(11, x.annotation(), out);
      }
    });
  }
};
template <class A>
struct zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::Span<A>>
    : zelbase::ShowBase<zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::Span<A>>,
                     pellow::Text::PrettyPrint::Annotated::Quillmar::Span<A>> {
  static void showsPrec(int d, const pellow::Text::PrettyPrint::Annotated::Quillmar::Span<A>& s, std::string& out) {
    zelbase::showParen(d >= 11, out, [&] {
      out += "Span {spanStart = ";
      zelbase::showsPrec(0, s.spanStart, out);
      out += ", spanLength = ";
      zelbase::showsPrec(0, s.spanLength, out);
      out += ", spanAnnotation = ";
      zelbase::showsPrec(0, s.spanAnnotation.force(), out);
      out += '}';
    });
  }
};
// A document shows as its rendering, whatever the precedence.
template <class A>
struct zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>>
    : zelbase::ShowBase<zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>>,
                     pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>> {
  static void showsPrec(int, const pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>& d, std::string& out) {
    pellow::Text::PrettyPrint::Annotated::Quillmar::core::renderAppend(d.rep(), out);
  }
};

// Semigroup (`<>`) and Monoid (empty).
template <class A>
struct zelbase::Semigroup<pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>>
    : zelbase::SemigroupDefaults<zelbase::Semigroup<pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>>,
                              pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>> {
  static pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A> append(
      const pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>& a,
      const pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>& b) {
    return pellow::Text::PrettyPrint::Annotated::Quillmar::beside(a, b);
  }
};
template <class A>
struct zelbase::Monoid<pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>>
    : zelbase::MonoidDefaults<zelbase::Monoid<pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>>,
                           pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>> {
  static pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A> mempty() { return {}; }
};

namespace pellow::Text::PrettyPrint::Annotated::Quillmar {

// Streams write the text forms; a document writes its rendering in the default style.
template <class A>
std::ostream& operator<<(std::ostream& os, const Doc<A>& d) {
  std::string out;
  core::renderAppend(d.rep(), out);
  return os << out;
}
inline std::ostream& operator<<(std::ostream& os, Mode m) { return os << showMode(m); }
inline std::ostream& operator<<(std::ostream& os, const Style& s) {
  std::string out;
  showsPrecStyle(0, s, out);
  return os << out;
}
inline std::ostream& operator<<(std::ostream& os, const TextDetails& t) {
  std::string out;
  showsPrecTextDetails(0, t, out);
  return os << out;
}
template <class A>
std::ostream& operator<<(std::ostream& os, const AnnotDetails<A>& d) {
  return os << zelbase::show(d);
}
template <class A>
std::ostream& operator<<(std::ostream& os, const Span<A>& s) {
  return os << zelbase::show(s);
}

}  // namespace pellow::Text::PrettyPrint::Annotated::Quillmar

#if defined(__cpp_lib_format)
// std::format writes a document's rendering in the default style, with the options of a
// string (width, fill, alignment, precision).
template <class A>
struct std::formatter<pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>, char>
    : std::formatter<std::string_view, char> {
  template <class Context>
  auto format(const pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>& d, Context& ctx) const {
    std::string out;
    pellow::Text::PrettyPrint::Annotated::Quillmar::core::renderAppend(d.rep(), out);
    return std::formatter<std::string_view, char>::format(std::string_view(out), ctx);
  }
};
#endif
