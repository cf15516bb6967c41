#pragma once
// Part of the module pellow::Text::PrettyPrint::Annotated::Quillmar (included by
// Quillmar.hpp): the untyped core of documents: rendering parameters, text items, and the
// compiled core's nodes, combinators and renderers that every annotation type shares.
//
// Representation: a document is a `core::DocRef` (null is Empty) to an immutable `Node`
// whose deferred parts are `zelbase::Lazy` cells; the head node of a combinator's result
// carries the `Recipe` it was made by. Annotations are type-erased shared boxes.
// Recursion: nothing here recurses; the compiled parts force deferred cells with
// zelbase::Lazy's iterative walker or with explicit stacks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zelbase/Function.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Pool.hpp"
#include "zelbase/Ref.hpp"

namespace pellow::Text::PrettyPrint::Annotated::Quillmar {

// ---------------------------------------------------------------------------------------
// Rendering parameters

enum class Mode : std::uint8_t { PageMode,
                                 ZigZagMode,
                                 LeftMode,
                                 OneLineMode };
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
  enum class Kind : std::uint8_t { Chr,
                                   Str,
                                   PStr };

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
  bool inPlace_ = false;  // Str/PStr: a short string kept in `text_`
  std::uint8_t length_ = 0;  // its length
  char32_t chr_ = 0;  // Chr: the character; a run: the repeated character
  std::int64_t run_ = 0;  // a run: its length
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
  enum class Kind : std::uint8_t { AnnotStart,
                                   NoAnnot,
                                   AnnotEnd };
  Kind kind = Kind::AnnotStart;
  TextDetails text;
  std::int64_t width = 0;
  std::optional<LAnnot> annot;  // AnnotEnd only
};
[[nodiscard]] inline std::int64_t detailWidth(const Details& d) noexcept {
  return d.kind == Details::Kind::NoAnnot ? d.width : 0;
}

enum class DocKind : std::uint8_t { Empty,
                                    NilAbove,
                                    TextBeside,
                                    Nest,
                                    Union,
                                    NoDoc,
                                    Beside,
                                    Above };

struct Node;
using DocRef = zelbase::Ref<const Node>;  // null is Empty
using LDoc = zelbase::Lazy<DocRef>;

// A shared list of documents (the items of a list combinator).
struct ItemsBox : zelbase::RefCounted, zelbase::PoolAllocated<ItemsBox> {
  explicit ItemsBox(std::vector<DocRef> ds) : items(std::move(ds)) {}
  std::vector<DocRef> items;
};

// How a combinator made the node that heads its result. The renderer works from this
// description instead of the node's deferred parts, so rendering never has to build and
// store those parts inside the shared document.
struct Recipe : zelbase::RefCounted, zelbase::PoolAllocated<Recipe> {
  enum class Kind : std::uint8_t { Chain,
                                   Sep,
                                   Fill,
                                   Hang,
                                   Nest,
                                   Annotate };
  Kind kind = Kind::Chain;
  bool g = false;  // Chain, Sep, Fill: the spacing flag
  bool vertical = false;  // Chain: vcat rather than hcat/hsep
  std::int64_t k = 0;  // Nest: the indentation
  zelbase::Ref<const ItemsBox> items;  // Chain, Sep, Fill, Hang (the nested second part)
  DocRef a;  // Hang: the head; Nest, Annotate: the document
  Details end;  // Annotate: the end marker with the annotation
};

struct Node : zelbase::RefCounted, zelbase::PoolAllocated<Node> {
  Node() = default;
  // The fields of one constructor, the deferred parts moved in.
  Node(DocKind kd, bool g, std::int64_t n, LDoc&& p0, LDoc&& q0);
  Node(const Details& s0, LDoc&& p0);
  Node(Details&& s0, LDoc&& p0);

  DocKind kind = DocKind::Empty;
  bool gap = false;  // Beside, Above
  std::int64_t k = 0;  // Nest
  // set on the head of a combinator's result (kept beside the kind: the renderer reads both
  // first)
  zelbase::Ref<const Recipe> recipe;
  Details s;  // TextBeside
  LDoc p;  // the child, or the first operand / alternative
  LDoc q;  // the second operand / alternative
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
void rnf(const DocRef& d, const zelbase::Function<void(const Annot&)>& annot);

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

}  // namespace pellow::Text::PrettyPrint::Annotated::Quillmar
