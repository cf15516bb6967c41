/*
 * Wraps the untyped core in typed handles so annotation types are checked at compile time: a
 * `Doc<A>` holds one `core::DocRef`, and every atom or combinator unwraps its operands' reps,
 * makes one core call, and rewraps the result. Result types come from `JoinAnnot`, so `Doc<>`
 * mixes with any `Doc<A>`, while two different real annotation types fail a static_assert.
 * Annotations enter the core through `boxLazy`, which puts a value into an `AnnotOf<A>` behind a
 * shared `Annot`. They come back through `annotValue`/`unboxLazy`, which cast that box back to
 * `AnnotOf<A>`, so the document's type must match the boxed type.
 */
#pragma once
// Part of the module pellow::Text::PrettyPrint::Annotated::Quillmar (included by
// Quillmar.hpp): the typed handles (`Doc<A>`, `AnnotDetails<A>`, `Span<A>`), the atoms and
// the compositions, each a thin typed call into the core.
//
// Representation: `Doc<A>` is one `core::DocRef`; `Doc<>` (annotation type `NoAnnotation`)
// converts to every `Doc<A>`. An annotation is boxed once into the core's shared form.
// Recursion: none; every function here makes a constant number of core calls (a list
// combinator one per item, in a loop).

#include <cstdint>
#include <iterator>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/BigNumFwd.hpp"
#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Core.hpp"

namespace pellow::Text::PrettyPrint::Annotated::Quillmar {

// ---------------------------------------------------------------------------------------
// Typed handles

// The annotation type of a document that carries no annotation: it has no values.
struct NoAnnotation {
  // With the default constructor deleted, no `NoAnnotation` value can be made from nothing, so a
  // `Doc<>` carries no annotation values.
  NoAnnotation() = delete;
};

template <class A>
class AnnotDetails;
// The default argument makes `Doc<>` the unannotated document that converts to every `Doc<A>`.
template <class A = NoAnnotation>
class Doc;

namespace detail {
// Two real annotation types must agree; for example, joining `Doc<int>` with `Doc<std::string>`
// stops at this static_assert.
template <class A, class B>
struct JoinAnnot {
  static_assert(std::is_same_v<A, B>, "documents of different annotation types");
  using type = A;
};
// `NoAnnotation` on either side yields the other side's type.
template <class B>
struct JoinAnnot<NoAnnotation, B> { using type = B; };
template <class A>
struct JoinAnnot<A, NoAnnotation> { using type = A; };
// Without this specialization, `<NoAnnotation, NoAnnotation>` would match both partial
// specializations above equally well and be ambiguous.
template <>
struct JoinAnnot<NoAnnotation, NoAnnotation> { using type = NoAnnotation; };

// This is an unchecked downcast: `a` must be non-null and must have been boxed as `AnnotOf<A>`,
// which the typed `Doc<A>` API is there to guarantee.
template <class A>
[[nodiscard]] const A& annotValue(const core::Annot& a) {
  return static_cast<const core::AnnotOf<A>&>(*a).value;
}
// An annotation that is already a value is boxed at once, giving a ready cell. Otherwise boxing is
// deferred through `apply`, so a deferred annotation is not forced when the document is built.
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

  // A default `core::Details` is already an AnnotStart with empty text, width 0 and no annotation.
  [[nodiscard]] static AnnotDetails AnnotStart() { return AnnotDetails(core::Details{}); }
  // `w` is stored as given, not measured from `t`; it counts toward layout width only because the
  // kind is NoAnnot.
  [[nodiscard]] static AnnotDetails NoAnnot(TextDetails t, std::int64_t w) {
    core::Details d;
    d.kind = Kind::NoAnnot;
    d.text = std::move(t);
    d.width = w;
    return AnnotDetails(std::move(d));
  }
  // The end marker keeps the default text and width 0; only its annotation slot is filled.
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
  // Unlike `annotation()`, this does not force an annotation that is still deferred.
  [[nodiscard]] zelbase::Lazy<A> lazyAnnotation() const {
    if (d_.kind != Kind::AnnotEnd) zelbase::raise("AnnotDetails.annotation: not an AnnotEnd");
    return detail::unboxLazy<A>(*d_.annot);
  }
  const core::Details& raw() const noexcept { return d_; }

  // Start markers are always equal, and text items compare by text and width. End markers force
  // both annotations and compare them with A's `==`, so comparing ends requires A to be
  // equality-comparable.
  friend bool operator==(const AnnotDetails& a, const AnnotDetails& b) {
    if (a.d_.kind != b.d_.kind) return false;
    switch (a.d_.kind) {
      case Kind::AnnotStart: return true;
      case Kind::NoAnnot: return a.d_.text == b.d_.text && a.d_.width == b.d_.width;
      case Kind::AnnotEnd: return a.annotation() == b.annotation();
    }
    // Reached only for a kind value outside the three enumerators.
    return false;
  }

private:
  core::Details d_;
};

// Start and end markers count as 0 columns; only a text item contributes its stored width.
template <class A>
[[nodiscard]] std::int64_t detailWidth(const AnnotDetails<A>& d) noexcept {
  return core::detailWidth(d.raw());
}

// Where an annotated region landed in rendered text.
template <class A>
struct Span {
  // Offset where the annotated region begins in the rendered text.
  std::int64_t spanStart;
  // Extent of the region, counted in the same units as `spanStart`.
  std::int64_t spanLength;
  zelbase::Lazy<A> spanAnnotation;

  // Forces both annotations, so comparing spans evaluates any deferred annotation.
  friend bool operator==(const Span& a, const Span& b) {
    return a.spanStart == b.spanStart && a.spanLength == b.spanLength &&
           a.spanAnnotation.force() == b.spanAnnotation.force();
  }
};

// A typed handle over one core document reference; copies share the same immutable nodes.
template <class A>
class Doc {
public:
  using annotation_type = A;

  // The empty document.
  Doc() = default;
  // A null reference is the Empty document, which is also what the default constructor gives.
  explicit Doc(core::DocRef r) : rep_(std::move(r)) {}
  // A document without annotations serves every annotation type.
  template <class B, class = std::enable_if_t<std::is_same_v<B, NoAnnotation> &&
                                              !std::is_same_v<A, NoAnnotation>>>
  Doc(const Doc<B>& d) : rep_(d.rep()) {}

  [[nodiscard]] const core::DocRef& rep() const noexcept { return rep_; }
  // Empty when the reference is null, otherwise the head node's kind.
  [[nodiscard]] core::DocKind kind() const noexcept { return core::kindOf(rep_); }

  // The constructors of the representation.
  [[nodiscard]] static Doc Empty() { return Doc(); }
  // These build raw nodes exactly as given (no reduction), unlike the combinators further below.
  [[nodiscard]] static Doc NoDoc() { return Doc(core::NoDoc()); }
  [[nodiscard]] static Doc NilAbove(const Doc& d) { return Doc(core::NilAbove(d.rep_)); }
  // The item's raw `Details` are copied into the node, so the `AnnotDetails` can be discarded
  // afterwards.
  [[nodiscard]] static Doc TextBeside(const AnnotDetails<A>& s, const Doc& d) {
    return Doc(core::TextBeside(s.raw(), d.rep_));
  }
  [[nodiscard]] static Doc Nest(std::int64_t k, const Doc& d) { return Doc(core::Nest(k, d.rep_)); }
  [[nodiscard]] static Doc Union(const Doc& p, const Doc& q) { return Doc(core::Union(p.rep_, q.rep_)); }
  [[nodiscard]] static Doc Beside(const Doc& p, bool g, const Doc& q) { return Doc(core::Beside(p.rep_, g, q.rep_)); }
  [[nodiscard]] static Doc Above(const Doc& p, bool g, const Doc& q) { return Doc(core::Above(p.rep_, g, q.rep_)); }

  // Equality by rendering.
  friend bool operator==(const Doc& a, const Doc& b) {
    // Equality means the same text in the default style (page mode, 100 columns, 1.5 ribbons).
    // Differently built documents with identical output compare equal, and each comparison renders
    // both documents in full.
    return core::renderStyle(PageMode, 100, 1.5f, a.rep_) == core::renderStyle(PageMode, 100, 1.5f, b.rep_);
  }

private:
  core::DocRef rep_;
};

namespace detail {
template <class T>
struct IsDoc : std::false_type {};
// Lets `DocRange` accept only ranges whose elements are some `Doc<A>`, of any value category.
template <class A>
struct IsDoc<Doc<A>> : std::true_type {};

// An input range of documents of one annotation type.
template <class R>
concept DocRange = zelbase::InputRange<R> && IsDoc<std::remove_cvref_t<zelbase::RangeReference<R>>>::value;
// The annotation type of the range's elements, used as the list combinator's result type.
template <DocRange R>
using RangeAnnot = typename std::remove_cvref_t<zelbase::RangeReference<R>>::annotation_type;

// Collects the references in range order; the capacity is reserved only when the range can report
// its size without being walked.
template <class R>
[[nodiscard]] std::vector<core::DocRef> reps(R&& ds) {
  std::vector<core::DocRef> r;
  if constexpr (zelbase::SizedRange<R>) r.reserve(static_cast<std::size_t>(std::ranges::size(ds)));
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
// The view is copied into an owned string before the core call, so the caller's buffer need not
// outlive the document.
[[nodiscard]] inline Doc<> text(std::string_view s) { return Doc<>(core::text(std::string(s))); }
[[nodiscard]] inline Doc<> ptext(std::string_view s) { return Doc<>(core::ptext(std::string(s))); }
// The layout width is `n` as given, independent of the string's length.
[[nodiscard]] inline Doc<> sizedText(std::int64_t n, std::string_view s) { return Doc<>(core::sizedText(n, std::string(s))); }
// The text is output but counts as zero columns in layout.
[[nodiscard]] inline Doc<> zeroWidthText(std::string_view s) { return Doc<>(core::zeroWidthText(std::string(s))); }
[[nodiscard]] Doc<> int_(std::int64_t n);
[[nodiscard]] Doc<> integer(const mpz_class& n);
[[nodiscard]] Doc<> float_(float x);
[[nodiscard]] Doc<> double_(double x);
[[nodiscard]] Doc<> rational(const mpq_class& x);

// The null reference, that is, the Empty document.
[[nodiscard]] inline Doc<> empty() { return Doc<>(); }
// The punctuation atoms wrap the core's shared one-character documents, so repeated calls reuse
// the same nodes.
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
  // The spacing flag false means no blank is put between p and q.
  return Doc<JoinAnnot<A, B>>(core::besideOp(p.rep(), false, q.rep()));
}
// `a + b` is beside(a, b).
template <class A, class B>
[[nodiscard]] Doc<JoinAnnot<A, B>> operator+(const Doc<A>& p, const Doc<B>& q) {
  // Same as `beside`, including the annotation-type join.
  return beside(p, q);
}
// `<+>`: as beside, with one blank between two non-empty documents.
template <class A, class B>
[[nodiscard]] Doc<JoinAnnot<A, B>> besideSpace(const Doc<A>& p, const Doc<B>& q) {
  // The spacing flag true asks the core for one blank between two non-empty documents.
  return Doc<JoinAnnot<A, B>>(core::besideOp(p.rep(), true, q.rep()));
}
// `$$`: q below p; q's first line may move up onto p's last line.
template <class A, class B>
[[nodiscard]] Doc<JoinAnnot<A, B>> above(const Doc<A>& p, const Doc<B>& q) {
  // Flag false allows q's first line to overlap p's last line.
  return Doc<JoinAnnot<A, B>>(core::aboveOp(p.rep(), false, q.rep()));
}
// `$+$`: q below p, never overlapping.
template <class A, class B>
[[nodiscard]] Doc<JoinAnnot<A, B>> aboveNoOverlap(const Doc<A>& p, const Doc<B>& q) {
  // Flag true keeps q strictly below p.
  return Doc<JoinAnnot<A, B>>(core::aboveOp(p.rep(), true, q.rep()));
}

// The list compositions take any input range of documents, or a braced list.
#define PELLOW_LIST_COMBINATOR(name)                                                  \
  template <detail::DocRange R>                                                       \
  [[nodiscard]] Doc<detail::RangeAnnot<R>> name(R&& ds) {                             \
    return Doc<detail::RangeAnnot<R>>(core::name(detail::reps(std::forward<R>(ds)))); \
  }                                                                                   \
  template <class A>                                                                  \
  [[nodiscard]] Doc<A> name(std::initializer_list<Doc<A>> ds) {                       \
    return Doc<A>(core::name(detail::reps(ds)));                                      \
  }
// Each list combinator gets a range overload and an initializer_list overload, because a braced
// list cannot be deduced as the range type `R`.
PELLOW_LIST_COMBINATOR(hcat)
PELLOW_LIST_COMBINATOR(hsep)
PELLOW_LIST_COMBINATOR(vcat)
PELLOW_LIST_COMBINATOR(sep)
PELLOW_LIST_COMBINATOR(cat)
PELLOW_LIST_COMBINATOR(fsep)
PELLOW_LIST_COMBINATOR(fcat)
#undef PELLOW_LIST_COMBINATOR

template <class A>
[[nodiscard]] Doc<A> nest(std::int64_t k, const Doc<A>& p) { return Doc<A>(core::nest(k, p.rep())); }
template <class A, class B>
[[nodiscard]] Doc<JoinAnnot<A, B>> hang(const Doc<A>& d1, std::int64_t n, const Doc<B>& d2) {
  return Doc<JoinAnnot<A, B>>(core::hang(d1.rep(), n, d2.rep()));
}
// The core punctuates the references, then each resulting reference is moved into a typed handle;
// the result's type joins the separator's type with the items' type.
template <class A, detail::DocRange R>
[[nodiscard]] std::vector<Doc<JoinAnnot<A, detail::RangeAnnot<R>>>> punctuate(const Doc<A>& p, R&& ds) {
  std::vector<Doc<JoinAnnot<A, detail::RangeAnnot<R>>>> out;
  std::vector<core::DocRef> rs = core::punctuate(p.rep(), detail::reps(std::forward<R>(ds)));
  out.reserve(rs.size());
  for (core::DocRef& r : rs) out.push_back(Doc<JoinAnnot<A, detail::RangeAnnot<R>>>(std::move(r)));
  return out;
}
// Copies the braced list into a vector so the range overload does the work.
template <class A, class B>
[[nodiscard]] std::vector<Doc<JoinAnnot<A, B>>> punctuate(const Doc<A>& p, std::initializer_list<Doc<B>> ds) {
  return punctuate(p, std::vector<Doc<B>>(ds));
}

// Brackets reuse the shared character documents as opening and closing delimiters.
template <class A>
[[nodiscard]] Doc<A> parens(const Doc<A>& p) { return Doc<A>(core::bracket(core::charDoc('('), p.rep(), core::charDoc(')'))); }
template <class A>
[[nodiscard]] Doc<A> brackets(const Doc<A>& p) { return Doc<A>(core::bracket(core::charDoc('['), p.rep(), core::charDoc(']'))); }
template <class A>
[[nodiscard]] Doc<A> braces(const Doc<A>& p) { return Doc<A>(core::bracket(core::charDoc('{'), p.rep(), core::charDoc('}'))); }
template <class A>
[[nodiscard]] Doc<A> quotes(const Doc<A>& p) { return Doc<A>(core::bracket(core::charDoc('\''), p.rep(), core::charDoc('\''))); }
template <class A>
[[nodiscard]] Doc<A> doubleQuotes(const Doc<A>& p) { return Doc<A>(core::bracket(core::charDoc('"'), p.rep(), core::charDoc('"'))); }
// When `b` is false, `p` is returned unchanged (the same reference).
template <class A>
[[nodiscard]] Doc<A> maybeParens(bool b, const Doc<A>& p) { return b ? parens(p) : p; }
template <class A>
[[nodiscard]] Doc<A> maybeBrackets(bool b, const Doc<A>& p) { return b ? brackets(p) : p; }
template <class A>
[[nodiscard]] Doc<A> maybeBraces(bool b, const Doc<A>& p) { return b ? braces(p) : p; }
template <class A>
[[nodiscard]] Doc<A> maybeQuotes(bool b, const Doc<A>& p) { return b ? quotes(p) : p; }
template <class A>
[[nodiscard]] Doc<A> maybeDoubleQuotes(bool b, const Doc<A>& p) { return b ? doubleQuotes(p) : p; }

// True only for the null reference. A built document that prints nothing, such as a Nest around
// Empty, has another kind and is not Empty.
template <class A>
[[nodiscard]] bool isEmpty(const Doc<A>& d) noexcept { return d.kind() == core::DocKind::Empty; }

// `annotate a d`: d between an annotation start and an end carrying a. Text given as a
// literal, a character pointer or a view is stored as a std::string annotation.
template <class A, class B>
[[nodiscard]] Doc<A> annotate(zelbase::Lazy<A> a, const Doc<B>& d) {
  // An unannotated document may be annotated with any type; an annotated one only with its own
  // type.
  static_assert(std::is_same_v<B, A> || std::is_same_v<B, NoAnnotation>,
                "annotate: the document has another annotation type");
  // The annotation is boxed, deferred if it is not ready, before the core wraps `d` between the
  // start and end markers.
  return Doc<A>(core::annotate(detail::boxLazy(a), d.rep()));
}
template <class A, class B>
[[nodiscard]] Doc<detail::AnnotStore<A>> annotate(const A& a, const Doc<B>& d) {
  // Normalises the stored type; for example, `annotate("x", d)` stores `std::string("x")` and
  // yields a `Doc<std::string>`.
  return annotate(zelbase::Lazy<detail::AnnotStore<A>>(detail::AnnotStore<A>(a)), d);
}

template <class A>
[[nodiscard]] Doc<A> reduceDoc(const Doc<A>& d) { return Doc<A>(core::reduceDoc(d.rep())); }
template <class A>
[[nodiscard]] Doc<A> mkNest(std::int64_t k, const Doc<A>& d) { return Doc<A>(core::mkNest(k, d.rep())); }
// Both alternatives must have the same annotation type; no join is applied here.
template <class A>
[[nodiscard]] Doc<A> mkUnion(const Doc<A>& p, const Doc<A>& q) { return Doc<A>(core::mkUnion(p.rep(), q.rep())); }
template <class A>
[[nodiscard]] Doc<A> oneLiner(const Doc<A>& p) { return Doc<A>(core::oneLiner(p.rep())); }
template <class A>
[[nodiscard]] bool nonEmptySet(const Doc<A>& p) { return core::nonEmptySet(p.rep()); }
template <class A>
[[nodiscard]] Doc<A> first(const Doc<A>& p, const Doc<A>& q) { return Doc<A>(core::first(p.rep(), q.rep())); }

// Semigroup / Monoid / IsString forms.
template <class A>
[[nodiscard]] Doc<A> mappend(const Doc<A>& p, const Doc<A>& q) { return beside(p, q); }
// Folds from the right with no spacing; for example, [a, b, c] becomes a beside (b beside (c
// beside Empty)). An empty range gives Empty.
template <detail::DocRange R>
[[nodiscard]] Doc<detail::RangeAnnot<R>> mconcat(R&& ds) {
  std::vector<core::DocRef> rs = detail::reps(std::forward<R>(ds));
  core::DocRef acc;
  for (auto it = rs.rbegin(); it != rs.rend(); ++it) acc = core::besideOp(*it, false, acc);
  return Doc<detail::RangeAnnot<R>>(std::move(acc));
}
// Copies the braced list into a vector and reuses the range overload.
template <class A>
[[nodiscard]] Doc<A> mconcat(std::initializer_list<Doc<A>> ds) {
  return mconcat(std::vector<Doc<A>>(ds));
}
// A string literal becomes a plain `text` document.
[[nodiscard]] inline Doc<> fromString(std::string_view s) { return text(s); }

// Mapping over annotations: every AnnotEnd a becomes AnnotEnd (f a), deferred.
template <class F, class A, class B = std::remove_cvref_t<std::invoke_result_t<F&, const A&>>>
[[nodiscard]] Doc<B> fmap(F f, const Doc<A>& d) {
  // Adapts `f` to the core's untyped mapper: `apply` unboxes each annotation as A, calls `fn`, and
  // boxes the result as B. The core applies it to every end marker, deferred; B is `f`'s result
  // with cv-qualifiers and references removed.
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
  // Start markers and text items carry no annotation, so their raw fields are copied and only the
  // static type changes.
  if (!d.isAnnotEnd()) {
    core::Details raw = d.raw();
    return AnnotDetails<B>(std::move(raw));
  }
  // The mapping is deferred over the lazy annotation, so neither the old nor the new annotation is
  // forced here.
  return AnnotDetails<B>::AnnotEnd(zelbase::Lazy<B>::apply([f](const A& a) { return f(a); }, d.lazyAnnotation()));
}
template <class F, class A, class B = std::remove_cvref_t<std::invoke_result_t<F&, const A&>>>
[[nodiscard]] Span<B> fmap(F f, const Span<A>& s) {
  // Start and length are kept; only the annotation is mapped, lazily.
  return Span<B>{s.spanStart, s.spanLength, zelbase::Lazy<B>::apply([f](const A& a) { return f(a); }, s.spanAnnotation)};
}

}  // namespace pellow::Text::PrettyPrint::Annotated::Quillmar
