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
#include <cstring>
#include <new>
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

  // Chr '\0'.
  TextDetails() noexcept = default;
  TextDetails(const TextDetails& o) noexcept { copyFrom(o); }
  TextDetails(TextDetails&& o) noexcept { moveFrom(o); }
  TextDetails& operator=(const TextDetails& o) noexcept {
    if (this != &o) {
      TextDetails t(o);
      clear();
      moveFrom(t);
    }
    return *this;
  }
  TextDetails& operator=(TextDetails&& o) noexcept {
    if (this != &o) {
      clear();
      moveFrom(o);
    }
    return *this;
  }
  ~TextDetails() { clear(); }

  [[nodiscard]] Kind kind() const noexcept { return static_cast<Kind>(tag_ & 3u); }
  [[nodiscard]] char32_t chr() const noexcept;
  // The text: the UTF-8 encoding of the character, or the string.
  [[nodiscard]] std::string string() const;
  void appendTo(std::string& out) const {
    // short strings and ASCII characters (most items) here, the others out of line
    if (form() == Form::InPlace) {
      out.append(b_, length_);
      return;
    }
    if (form() == Form::Chr) {
      char32_t c;
      std::memcpy(&c, b_, sizeof c);
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        return;
      }
    }
    appendOther(out);
  }

  friend bool operator==(const TextDetails& a, const TextDetails& b);

private:
  struct StrBox : zelbase::RefCounted {
    explicit StrBox(std::string v) : s(std::move(v)) {}
    std::string s;
  };
  using StrRef = zelbase::Ref<const StrBox>;
  // How the text is kept: one character, a short string in place, a shared longer string,
  // or a run of one character.
  enum class Form : std::uint8_t { Chr,
                                   InPlace,
                                   Boxed,
                                   Run };
  static constexpr std::size_t kInPlace = 14;
  static TextDetails makeString(Kind k, std::string&& s);
  [[nodiscard]] Form form() const noexcept { return static_cast<Form>(tag_ >> 2); }
  void setTag(Kind k, Form f) noexcept { tag_ = static_cast<std::uint8_t>(static_cast<unsigned>(k) | static_cast<unsigned>(f) << 2); }
  [[nodiscard]] const StrRef& boxed() const noexcept { return *std::launder(reinterpret_cast<const StrRef*>(b_)); }
  [[nodiscard]] std::int64_t runLength() const noexcept;
  void appendOther(std::string& out) const;
  // The fields of o; a shared string takes a count of its own (copy) or o's (move, which
  // leaves o the empty string in place).
  void copyFrom(const TextDetails& o) noexcept {
    if (o.form() == Form::Boxed) {
      ::new (static_cast<void*>(b_)) StrRef(o.boxed());
      length_ = o.length_;
      tag_ = o.tag_;
    } else {
      std::memcpy(static_cast<void*>(this), static_cast<const void*>(&o), sizeof(TextDetails));
    }
  }
  void moveFrom(TextDetails& o) noexcept {
    if (o.form() == Form::Boxed) {
      StrRef& r = *std::launder(reinterpret_cast<StrRef*>(o.b_));
      ::new (static_cast<void*>(b_)) StrRef(std::move(r));
      r.~StrRef();
      length_ = o.length_;
      tag_ = o.tag_;
      o.length_ = 0;
      o.setTag(o.kind(), Form::InPlace);
    } else {
      std::memcpy(static_cast<void*>(this), static_cast<const void*>(&o), sizeof(TextDetails));
    }
  }
  // Gives the shared string's count back (the fields are then rewritten or gone).
  void clear() noexcept {
    if (form() == Form::Boxed) std::launder(reinterpret_cast<StrRef*>(b_))->~StrRef();
  }
  // Str/PStr: the string, when it is one (in place or boxed) and not a run.
  bool isString() const noexcept { return form() == Form::InPlace || form() == Form::Boxed; }
  std::string_view view() const noexcept {
    return form() == Form::InPlace ? std::string_view(b_, length_) : std::string_view(boxed()->s);
  }

  // The text in place; or the shared string's reference; or a run's length (bytes 0-7) and
  // character (bytes 8-11); or the character of a Chr (bytes 0-3).
  alignas(8) char b_[kInPlace] = {};
  std::uint8_t length_ = 0;  // in place: the string's length
  std::uint8_t tag_ = 0;  // the kind (bits 0-1) and the form (bits 2-3)
};
static_assert(sizeof(TextDetails) == 16);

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

// The annotation of an end marker, read as a std::optional<LAnnot> is (a truth test, `*`,
// `->`): nothing, or a deferred annotation kept in a shared box, so that it takes one word
// in every text item.
class AnnotSlot {
public:
  AnnotSlot() noexcept = default;
  AnnotSlot(std::nullopt_t) noexcept {}
  AnnotSlot(LAnnot a) : box_(new Box(std::move(a))) {}

  [[nodiscard]] bool has_value() const noexcept { return static_cast<bool>(box_); }
  explicit operator bool() const noexcept { return static_cast<bool>(box_); }
  // Only when an annotation is held.
  [[nodiscard]] const LAnnot& operator*() const noexcept { return box_->annot; }
  const LAnnot* operator->() const noexcept { return &box_->annot; }

private:
  struct Box : zelbase::RefCounted, zelbase::PoolAllocated<Box> {
    explicit Box(LAnnot a) : annot(std::move(a)) {}
    LAnnot annot;
  };
  zelbase::Ref<const Box> box_;
};

// One text item of a document: an annotation start, text with its width, or an annotation
// end carrying the (deferred) annotation.
struct Details {
  enum class Kind : std::uint8_t { AnnotStart,
                                   NoAnnot,
                                   AnnotEnd };
  Kind kind = Kind::AnnotStart;
  TextDetails text;
  std::int64_t width = 0;
  AnnotSlot annot;  // AnnotEnd only
};
static_assert(sizeof(Details) == 40);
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
  DocRef end;  // Annotate: the text item of the end marker with the annotation
};

// A node keeps the fields of its kind only: `k` (Nest), `s` (TextBeside) and `q` (Union,
// Beside, Above) share their place.
struct Node : zelbase::RefCounted, zelbase::PoolAllocated<Node> {
  // A node without parts (NoDoc).
  explicit Node(DocKind kd) noexcept : kind(kd), k(0) {}
  // The fields of one constructor, the deferred parts moved in (`n` for a Nest, `q0` for the
  // kinds with two parts; the other is ignored).
  Node(DocKind kd, bool g, std::int64_t n, LDoc&& p0, LDoc&& q0);
  Node(const Details& s0, LDoc&& p0);
  Node(Details&& s0, LDoc&& p0);
  // The same fields (a head that takes a recipe), without the recipe.
  Node(const Node& o);
  Node& operator=(const Node&) = delete;
  ~Node();

  [[nodiscard]] static bool hasQ(DocKind kd) noexcept {
    return kd == DocKind::Union || kd == DocKind::Beside || kd == DocKind::Above;
  }

  DocKind kind = DocKind::Empty;
  bool gap = false;  // Beside, Above
  // set on the head of a combinator's result (kept beside the kind: the renderer reads both
  // first)
  zelbase::Ref<const Recipe> recipe;
  LDoc p;  // the child, or the first operand / alternative
  union {
    std::int64_t k;  // Nest (0 for the kinds without a field here)
    Details s;  // TextBeside
    LDoc q;  // Union, Beside, Above: the second operand / alternative
  };
};
static_assert(sizeof(Node) <= 80);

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
