#pragma once
// The XHTML element tree, its conversion interfaces, escaping and the three renderers.
//
// An Html value is a fragment: a sequence of top-level elements, each a piece of text
// (stored already escaped) or a tag with attributes and child content. Html is one
// reference to an immutable node, so copying it is one atomic increment and any number
// of threads may share it. A fragment may hold parts that are computed on first use
// (Html::lazy); the renderers and getHtmlElements compute them as they reach them.
//
// Conversion interface: HTML<T> (specialise it with static toHtml and, optionally,
// toHtmlFromList; derive from HTMLBase for the default list form). Attribute interface:
// the overloads of withAttrs (the system's `!`). Rewriting interface: the overloads of
// changeAttrs. Text entering the tree through toHtml or strAttr is escaped there; the
// renderers write everything exactly as stored.
//
// Spelling: a builder is applied to its content by calling it, builder(content), or with
// nest(builder, content); fragments are joined with a + b (two Html values) or
// appendHtml(a, b) (any two convertible values); many parts at once with concatHtml (any
// range or a braced list). Joining refers to the parts instead of copying them, so a page
// grown by repeated + in a loop costs linear time.
//
// Strings are UTF-8. Escaping decodes code points: "<", ">", "&" and the double quote
// become entity references, every code point from 128 upward a decimal character
// reference. A byte that does not start a well-formed UTF-8 sequence (a stray
// continuation byte, a truncated sequence, an overlong form, a surrogate or a value
// above U+10FFFF) becomes the reference to U+FFFD, "&#65533;", and decoding resumes at
// the next byte; the output of escaping is therefore always ASCII.
//
// Every renderer appends to one output string in document order, reserved at once from
// the sizes the nodes record, and walks the tree with an explicit stack, so a page nested
// to any depth renders without recursion.

#include <array>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <new>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>
#include <version>
#if defined(__cpp_lib_format)
#include <format>
#endif

#include "zelbase/Function.hpp"
#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/NonEmpty.hpp"
#include "zelbase/Ref.hpp"
#include "zelbase/Semigroup.hpp"
#include "zelbase/Show.hpp"

namespace tessaly::Text::XHtml::Internals {

// ---------------------------------------------------------------------------------------
// Text arguments

// Text handed to a builder: a std::string (moved in when it is an rvalue), a
// std::string_view or a string literal.
class StringArg {
public:
  StringArg(std::string s) noexcept : s_(std::move(s)) {}
  StringArg(std::string_view s) : s_(s) {}
  StringArg(const char* s) : s_(s) {}

  [[nodiscard]] std::string take() && noexcept { return std::move(s_); }

private:
  std::string s_;
};

// ---------------------------------------------------------------------------------------
// Attributes

// One attribute: a name and a value stored exactly as the renderers write it between the
// double quotes (escaping happens when the attribute is made by strAttr, never later).
class HtmlAttr {
public:
  HtmlAttr(StringArg name, StringArg value)
      : name_(std::move(name).take()), value_(std::move(value).take()) {}

  const std::string& name() const noexcept { return name_; }
  const std::string& value() const noexcept { return value_; }

  friend bool operator==(const HtmlAttr&, const HtmlAttr&) = default;

private:
  std::string name_;
  std::string value_;
};

using HtmlAttrs = std::vector<HtmlAttr>;

// Any range of attributes other than HtmlAttrs itself (which the overloads taking
// `const HtmlAttrs&` accept, together with braced lists).
template <class R>
concept AttrRange = zelbase::InputRange<R> &&
    std::convertible_to<zelbase::RangeReference<R>, HtmlAttr> &&
    !std::same_as<std::remove_cvref_t<R>, HtmlAttrs>;

namespace detail {
// A vector of T made from f of each item of a range, in order.
template <class T, zelbase::InputRange R, class F>
[[nodiscard]] std::vector<T> mapToVector(R&& xs, F f) {
  std::vector<T> out;
  if constexpr (zelbase::SizedRange<R>) out.reserve(std::ranges::size(xs));
  for (auto&& x : xs) out.push_back(f(std::forward<decltype(x)>(x)));
  return out;
}
}  // namespace detail

template <zelbase::InputRange R>
  requires(std::convertible_to<zelbase::RangeReference<R>, HtmlAttr>)
[[nodiscard]] HtmlAttrs toAttrs(R&& attrs) {
  return detail::mapToVector<HtmlAttr>(std::forward<R>(attrs), [](auto&& a) { return HtmlAttr(std::forward<decltype(a)>(a)); });
}

// ---------------------------------------------------------------------------------------
// The element tree

class Html;
class HtmlElement;

namespace detail {
struct Node;
struct TagHead;
// Selects the permanent form of a TagBuilder.
struct PermanentTag {
  explicit PermanentTag() = default;
};
inline constexpr PermanentTag permanent{};
}  // namespace detail

// A fragment: a sequence of elements in document order. The default value is the empty
// fragment (noHtml).
class Html {
public:
  constexpr Html() noexcept = default;
  explicit Html(std::vector<HtmlElement> elements);
  // One element as a fragment (the same node: no allocation).
  explicit Html(const HtmlElement& element) noexcept;

  // A fragment computed on first use (by a renderer, getHtmlElements, isNoHtml or `!`).
  // The computation runs at most once; an error it raises surfaces at each use.
  [[nodiscard]] static Html lazy(::zelbase::Lazy<Html> later);

  // The top-level elements, with every deferred part computed.
  [[nodiscard]] std::vector<HtmlElement> getHtmlElements() const;

  // The very same node (a cheap identity test, not structural equality).
  [[nodiscard]] bool sameObject(const Html& o) const noexcept { return rep_ == o.rep_; }

  [[nodiscard]] const detail::Node* rep() const noexcept { return rep_.get(); }

  // `+++` on two fragments: the elements of a followed by those of b. Neither side is
  // copied: the result is one node referring to both.
  friend Html operator+(Html a, Html b);

private:
  explicit Html(::zelbase::Ref<const detail::Node> rep) noexcept : rep_(std::move(rep)) {}
  friend struct HtmlAccess;

  ::zelbase::Ref<const detail::Node> rep_;
};

[[nodiscard]] Html operator+(Html a, Html b);

// One element: text (HtmlString) or a tag (HtmlTag). Cheap to copy.
class HtmlElement {
public:
  enum class Kind { HtmlString,
                    HtmlTag };

  [[nodiscard]] Kind kind() const noexcept;
  [[nodiscard]] bool isHtmlString() const noexcept { return kind() == Kind::HtmlString; }
  [[nodiscard]] bool isHtmlTag() const noexcept { return kind() == Kind::HtmlTag; }

  // The stored text of an HtmlString; raises the missing-field error on a tag.
  const std::string& htmlString() const;

  [[nodiscard]] const detail::Node* rep() const noexcept { return rep_.get(); }
  [[nodiscard]] bool sameObject(const HtmlElement& o) const noexcept { return rep_ == o.rep_; }

private:
  explicit HtmlElement(::zelbase::Ref<const detail::Node> rep) noexcept : rep_(std::move(rep)) {}
  friend struct HtmlAccess;
  friend class Html;

  ::zelbase::Ref<const detail::Node> rep_;
};

namespace detail {

// The nodes of the tree. A fragment is one node (or null when empty): an element (text or
// tag) stands for the fragment of itself, a sequence node for the concatenation of its
// children, a deferred node for a fragment computed on first use. Sequences refer to their
// parts rather than copying them, so joining fragments costs one small node whatever
// their sizes.
//
// Every node carries three measures of what it renders to (when no deferred part is
// inside), which let the renderers reserve the whole output at once: the length of the
// compact rendering, the number of lines of the line-per-tag rendering and the sum of
// those lines' nesting depths. A measure too large for 32 bits, or not known before a
// deferred part is computed, is `unknownMeasure`.
enum class NodeKind : std::uint8_t { Text,
                                     Tag,
                                     Seq,
                                     Lazy };
enum class EmptyForm : std::uint8_t { No,
                                      Yes,
                                      Unknown };
inline constexpr std::uint32_t unknownMeasure = UINT32_MAX;

struct Node : ::zelbase::RefCounted {
  NodeKind kind;
  bool nonEmpty;  // holds an element for certain (deferred parts aside)
  EmptyForm emptyForm;  // a tag: written in the empty-element form
  bool textInline;  // a text: an InlineTextNode
  std::uint32_t compact;
  std::uint32_t lines;
  std::uint32_t depthSum;

  // A node is freed through its kind (no virtual destructor): the one place where node
  // memory goes back.
  static void operator delete(Node* p, std::destroying_delete_t) noexcept;

protected:
  explicit Node(NodeKind k) noexcept
      : kind(k), nonEmpty(false), emptyForm(EmptyForm::No), textInline(false), compact(0), lines(0), depthSum(0) {}
};

// What tags made by one builder share: the name, the attributes and their renderings. A
// head is counted by HeadRef; a permanent head (a vocabulary builder's) lives until the
// program ends, so the tags that refer to it take no count.
struct TagHead {
  TagHead(std::string n, HtmlAttrs a, bool permanentHead);
  TagHead(const TagHead&) = delete;
  TagHead& operator=(const TagHead&) = delete;

  // "<name a=\"v\"" up to the end, then the end of each form.
  std::string_view open() const noexcept { return std::string_view(start).substr(0, start.size() - 1); }
  // "</name" up to the end.
  std::string_view openEnd() const noexcept { return std::string_view(end).substr(0, end.size() - 1); }

  std::string name;
  HtmlAttrs attrs;
  std::string start;  // "<name a=\"v\">"
  std::string startEmpty;  // "<name a=\"v\" />"
  std::string end;  // "</name>"
  bool validITag;  // written in the empty-element form when the content is empty
  bool hasNewline;  // the name or an attribute holds a newline
  bool permanent;  // never freed; not counted
  mutable std::atomic<std::size_t> refs{0};
};

// An owning reference to a TagHead: a count on an ordinary head, a plain pointer to a
// permanent one.
class HeadRef {
public:
  HeadRef() noexcept = default;
  // Takes the first count on a head nobody else can reach yet (none on a permanent one).
  explicit HeadRef(const TagHead* fresh) noexcept : p_(fresh) {
    if (p_ && !p_->permanent) p_->refs.store(1, std::memory_order_relaxed);
  }
  HeadRef(const HeadRef& o) noexcept : p_(o.p_) { retain(); }
  HeadRef(HeadRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  HeadRef& operator=(HeadRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~HeadRef() { drop(); }

  const TagHead& operator*() const noexcept { return *p_; }
  const TagHead* operator->() const noexcept { return p_; }
  const TagHead* get() const noexcept { return p_; }

private:
  void retain() const noexcept {
    if (p_ && !p_->permanent) p_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void drop() noexcept {
    if (!p_ || p_->permanent) return;
    // The sole owner needs no atomic decrement: nobody else can take a count meanwhile.
    if (p_->refs.load(std::memory_order_acquire) == 1 || p_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
      delete p_;
  }

  const TagHead* p_ = nullptr;
};

// Text, stored as the renderers write it. The characters are either a std::string moved
// in (StringTextNode) or follow the node in its allocation (InlineTextNode, made by
// escaping); `textInline` tells which.
struct TextNode : Node {
  const char* data;
  std::size_t size;
  std::string_view text() const noexcept { return {data, size}; }
  // The text as a std::string (made once for inline text, on first request).
  const std::string& asString() const;

protected:
  TextNode(const char* d, std::size_t n) noexcept : Node(NodeKind::Text), data(d), size(n) {
    nonEmpty = true;
    compact = n >= unknownMeasure ? unknownMeasure : static_cast<std::uint32_t>(n);
    lines = 1;
  }
};

struct StringTextNode final : TextNode {
  explicit StringTextNode(std::string t) noexcept : TextNode(nullptr, t.size()), owned(std::move(t)) {
    data = owned.data();
  }
  std::string owned;
};

struct InlineTextNode final : TextNode {
  explicit InlineTextNode(std::size_t n) noexcept : TextNode(nullptr, n) {
    textInline = true;
    data = chars();
  }
  ~InlineTextNode() { delete copy.load(std::memory_order_acquire); }
  char* chars() noexcept { return reinterpret_cast<char*>(this + 1); }
  mutable std::atomic<const std::string*> copy{nullptr};
};

// The measures are set by the maker.
struct TagNode final : Node {
  TagNode(HeadRef h, Html c) noexcept : Node(NodeKind::Tag), head(std::move(h)), content(std::move(c)) {
    nonEmpty = true;
  }
  HeadRef head;
  Html content;
};

// The children follow the node in the same allocation.
struct SeqNode final : Node {
  explicit SeqNode(std::size_t n) noexcept : Node(NodeKind::Seq), count(n) {}
  std::size_t count;
  const Html* begin() const noexcept { return std::launder(reinterpret_cast<const Html*>(this + 1)); }
  const Html* end() const noexcept { return begin() + count; }
};

struct LazyNode final : Node {
  explicit LazyNode(::zelbase::Lazy<Html> l) noexcept : Node(NodeKind::Lazy), later(std::move(l)) {
    compact = lines = depthSum = unknownMeasure;  // known once computed
  }
  ::zelbase::Lazy<Html> later;
};

inline const TextNode& asText(const Node* n) noexcept { return *static_cast<const TextNode*>(n); }
inline const TagNode& asTag(const Node* n) noexcept { return *static_cast<const TagNode*>(n); }
inline const SeqNode& asSeq(const Node* n) noexcept { return *static_cast<const SeqNode*>(n); }
inline const LazyNode& asLazy(const Node* n) noexcept { return *static_cast<const LazyNode*>(n); }

}  // namespace detail

inline HtmlElement::Kind HtmlElement::kind() const noexcept {
  return rep_->kind == detail::NodeKind::Text ? Kind::HtmlString : Kind::HtmlTag;
}
inline Html::Html(const HtmlElement& element) noexcept : rep_(element.rep_) {}

// Constructors of HtmlElement.
[[nodiscard]] HtmlElement HtmlString(StringArg text);
[[nodiscard]] HtmlElement HtmlTag(StringArg markupTag, HtmlAttrs markupAttrs, Html markupContent);
template <AttrRange R>
[[nodiscard]] HtmlElement HtmlTag(StringArg markupTag, R&& markupAttrs, Html markupContent) {
  return HtmlTag(std::move(markupTag), toAttrs(std::forward<R>(markupAttrs)), std::move(markupContent));
}

// Field accessors of HtmlTag; applied to an HtmlString each raises the missing-field
// error naming the field.
const std::string& markupTag(const HtmlElement& e);
const HtmlAttrs& markupAttrs(const HtmlElement& e);
const Html& markupContent(const HtmlElement& e);

[[nodiscard]] inline std::vector<HtmlElement> getHtmlElements(const Html& h) { return h.getHtmlElements(); }

// ---------------------------------------------------------------------------------------
// Escaping

// The escaped form of one code point (`fixChar`).
[[nodiscard]] std::string fixChar(char32_t c);
// The escaped form of a UTF-8 string (`stringToHtmlString`).
[[nodiscard]] std::string stringToHtmlString(std::string_view s);
// Appends the escaped form of s to out.
void appendEscaped(std::string_view s, std::string& out);

// ---------------------------------------------------------------------------------------
// Primitives

inline const Html noHtml{};

[[nodiscard]] bool isNoHtml(const Html& h);
[[nodiscard]] Html tag(StringArg name, Html content);
[[nodiscard]] Html itag(StringArg name);
// The string stored unescaped; the empty string gives noHtml.
[[nodiscard]] Html primHtml(StringArg s);

[[nodiscard]] HtmlAttr emptyAttr(StringArg name);
[[nodiscard]] HtmlAttr intAttr(StringArg name, std::int64_t n);
[[nodiscard]] HtmlAttr strAttr(StringArg name, std::string_view value);
[[nodiscard]] std::pair<std::string, std::string> htmlAttrPair(const HtmlAttr& a);

// ---------------------------------------------------------------------------------------
// Conversion interface HTML

template <class T, class = void>
struct HTML;

template <class T>
concept ToHtml = requires(const T& x) {
  { HTML<std::decay_t<T>>::toHtml(x) } -> std::same_as<Html>;
};

// Concatenation of fragments (the elements of each, in order). The parts are referred to,
// not copied.
[[nodiscard]] Html concatFragments(std::span<const Html> parts);
[[nodiscard]] Html concatFragments(const std::vector<Html>& parts);
[[nodiscard]] Html concatFragments(std::vector<Html>&& parts);

// The default list form: the concatenation of toHtml of each item.
template <class Self, class T>
struct HTMLBase {
  [[nodiscard]] static Html toHtmlFromList(const std::vector<T>& xs) {
    std::vector<Html> parts;
    parts.reserve(xs.size());
    for (const T& x : xs) parts.push_back(Self::toHtml(x));
    return concatFragments(parts);
  }
};

template <ToHtml T>
[[nodiscard]] Html toHtml(const T& x) {
  return HTML<std::decay_t<T>>::toHtml(x);
}

template <>
struct HTML<Html> {
  [[nodiscard]] static Html toHtml(const Html& h) { return h; }
  [[nodiscard]] static Html toHtmlFromList(const std::vector<Html>& hs) { return concatFragments(hs); }
};

// Text: one escaped text element; the empty string gives noHtml.
[[nodiscard]] Html stringToHtmlFragment(std::string_view s);

template <>
struct HTML<std::string> : HTMLBase<HTML<std::string>, std::string> {
  [[nodiscard]] static Html toHtml(const std::string& s) { return stringToHtmlFragment(s); }
};
template <>
struct HTML<std::string_view> : HTMLBase<HTML<std::string_view>, std::string_view> {
  [[nodiscard]] static Html toHtml(std::string_view s) { return stringToHtmlFragment(s); }
};
template <>
struct HTML<const char*> : HTMLBase<HTML<const char*>, const char*> {
  [[nodiscard]] static Html toHtml(const char* s) { return stringToHtmlFragment(s); }
};
template <>
struct HTML<char*> : HTMLBase<HTML<char*>, char*> {
  [[nodiscard]] static Html toHtml(const char* s) { return stringToHtmlFragment(s); }
};

// A character is one byte of UTF-8 text; a list of characters is one string.
template <>
struct HTML<char> {
  [[nodiscard]] static Html toHtml(char c) { return stringToHtmlFragment(std::string_view(&c, 1)); }
  [[nodiscard]] static Html toHtmlFromList(const std::vector<char>& cs) {
    return stringToHtmlFragment(std::string_view(cs.data(), cs.size()));
  }
};

// A code point.
[[nodiscard]] Html codePointsToHtmlFragment(const char32_t* cs, std::size_t n);
template <>
struct HTML<char32_t> {
  [[nodiscard]] static Html toHtml(char32_t c) { return codePointsToHtmlFragment(&c, 1); }
  [[nodiscard]] static Html toHtmlFromList(const std::vector<char32_t>& cs) {
    return codePointsToHtmlFragment(cs.data(), cs.size());
  }
};

template <class T>
struct HTML<std::vector<T>, std::enable_if_t<ToHtml<T>>>
    : HTMLBase<HTML<std::vector<T>>, std::vector<T>> {
  [[nodiscard]] static Html toHtml(const std::vector<T>& xs) { return HTML<T>::toHtmlFromList(xs); }
};

template <class T>
struct HTML<std::optional<T>, std::enable_if_t<ToHtml<T>>>
    : HTMLBase<HTML<std::optional<T>>, std::optional<T>> {
  [[nodiscard]] static Html toHtml(const std::optional<T>& x) { return x ? HTML<T>::toHtml(*x) : Html(); }
};

// A range whose items convert to Html. Text is one value, not a list of characters, so a
// string is not such a range.
template <class R>
concept HtmlRange = zelbase::InputRange<R> && ToHtml<zelbase::RangeValue<R>> &&
    !std::convertible_to<const R&, std::string_view>;

// toHtml of each item of a range, in order.
template <HtmlRange R>
[[nodiscard]] std::vector<Html> toHtmlEach(R&& xs) {
  return detail::mapToVector<Html>(std::forward<R>(xs), [](const auto& x) { return toHtml(x); });
}

// `concatHtml`: the concatenation of toHtml of each value, in order; any input range or a
// braced list.
template <HtmlRange R>
[[nodiscard]] Html concatHtml(R&& xs) {
  if constexpr (std::same_as<R, std::vector<Html>>)
    return concatFragments(std::move(xs));  // a vector handed over: its parts are moved
  else if constexpr (std::ranges::contiguous_range<R> && zelbase::SizedRange<R> &&
                     std::same_as<zelbase::RangeValue<R>, Html>)
    return concatFragments(std::span<const Html>(std::ranges::data(xs), std::ranges::size(xs)));
  else
    return concatFragments(toHtmlEach(std::forward<R>(xs)));
}
template <ToHtml T>
[[nodiscard]] Html concatHtml(std::initializer_list<T> xs) {
  return concatFragments(toHtmlEach(xs));
}

// `+++`: the elements of toHtml a followed by those of toHtml b.
template <ToHtml A, ToHtml B>
[[nodiscard]] Html appendHtml(const A& a, const B& b) {
  return toHtml(a) + toHtml(b);
}

// `<<`: the builder f applied to toHtml of the content.
template <class F, ToHtml C>
  requires(std::invocable<const F&, Html>)
[[nodiscard]] auto nest(const F& f, const C& content) {
  return f(toHtml(content));
}

// ---------------------------------------------------------------------------------------
// Attribute interface ADDATTRS (`!`) and rewriting interface CHANGEATTRS

// Every top-level tag gets attrs appended after its own; text and nested elements stay.
[[nodiscard]] Html withAttrs(const Html& h, const HtmlAttrs& attrs);
// Every top-level tag gets f applied to its attribute list.
[[nodiscard]] Html changeAttrs(const Html& h, const zelbase::Function<HtmlAttrs(const HtmlAttrs&)>& f);

// A content-element builder: a function from content to one tag with a fixed name and
// attribute list. The vocabulary's element builders are objects of this type.
// The tags a builder makes share its name and attributes: making one costs one node.
class TagBuilder {
public:
  explicit TagBuilder(StringArg name, HtmlAttrs attrs = {});
  // A builder whose name and attributes are kept until the program ends (the
  // vocabulary's): the tags it makes refer to them without counting.
  TagBuilder(detail::PermanentTag, StringArg name, HtmlAttrs attrs = {});
  template <AttrRange R>
  explicit TagBuilder(StringArg name, R&& attrs) : TagBuilder(std::move(name), toAttrs(std::forward<R>(attrs))) {}

  [[nodiscard]] Html operator()(const Html& content) const;
  [[nodiscard]] Html operator()(Html&& content) const;
  template <ToHtml C>
    requires(!std::same_as<std::decay_t<C>, Html>)
  [[nodiscard]] Html operator()(const C& content) const {
    return (*this)(toHtml(content));
  }

  const std::string& name() const noexcept;
  const HtmlAttrs& attrs() const noexcept;

private:
  detail::HeadRef head_;
};

// `!` on a builder: every fragment it makes carries attrs after its own attributes.
[[nodiscard]] TagBuilder withAttrs(const TagBuilder& b, const HtmlAttrs& attrs);

// `!` on any other function whose result takes attributes: the function that applies f
// and then `!` with attrs to the result.
template <class F>
  requires(!ToHtml<F> && !std::same_as<std::decay_t<F>, TagBuilder> && !std::same_as<std::decay_t<F>, HtmlAttrs>)
[[nodiscard]] auto withAttrs(F f, HtmlAttrs attrs) {
  return [f = std::move(f), attrs = std::move(attrs)](auto&&... args) {
    return withAttrs(zelbase::invoke(f, std::forward<decltype(args)>(args)...), attrs);
  };
}

// `!` with the attributes of any other range: the same as with the list of them.
template <class T, AttrRange R>
  requires requires(const T& x, const HtmlAttrs& a) { withAttrs(x, a); }
[[nodiscard]] auto withAttrs(const T& x, R&& attrs) {
  return withAttrs(x, toAttrs(std::forward<R>(attrs)));
}

// changeAttrs on a function: the function that applies v and then changeAttrs with g.
template <class F>
  requires(!ToHtml<F>)
[[nodiscard]] auto changeAttrs(F v, zelbase::Function<HtmlAttrs(const HtmlAttrs&)> g) {
  return [v = std::move(v), g = std::move(g)](auto&&... args) {
    return changeAttrs(zelbase::invoke(v, std::forward<decltype(args)>(args)...), g);
  };
}

// ---------------------------------------------------------------------------------------
// Rendering

// Element names written in the empty-element form when they have no content.
inline constexpr std::array<std::string_view, 13> validHtmlITags = {
    "area", "base", "basefont", "br", "col", "frame", "hr", "img", "input", "isindex",
    "link", "meta", "param"};
[[nodiscard]] bool isValidHtmlITag(std::string_view name) noexcept;

// The root element's name and its namespace attribute.
inline constexpr std::string_view mkHtml_str = "html";
inline constexpr std::string_view xhtmlNamespace = "http://www.w3.org/1999/xhtml";
const HtmlAttrs& mkHtml_attr();

// A newline, then n div 8 tabs and n mod 8 blanks (floor division).
[[nodiscard]] std::string nl(std::int64_t n);

// Each renderer below appends its text to `out` (the text that follows is whatever the
// caller appends afterwards).
void renderTag(bool emptyElement, std::string_view name, const HtmlAttrs& attrs, std::string_view ws,
               std::string& out);
void renderEndTag(std::string_view name, std::string_view ws, std::string& out);

// Compact renderer: no whitespace added.
void showHtml_(const HtmlElement& e, std::string& out);
// Indenting renderer: a newline and the indentation inside every tag, before ">".
void renderHtml_(std::int64_t indent, const HtmlElement& e, std::string& out);
// Line-per-tag renderer: the lines of the element, without line ends.
[[nodiscard]] std::vector<std::string> prettyHtml_(const HtmlElement& e);

[[nodiscard]] std::string showHtmlFragment(const Html& h);
[[nodiscard]] std::string renderHtmlFragment(const Html& h);
[[nodiscard]] std::string prettyHtmlFragment(const Html& h);
// Appending forms of the fragment renderers.
void showHtmlFragment(const Html& h, std::string& out);
void renderHtmlFragment(const Html& h, std::string& out);
void prettyHtmlFragment(const Html& h, std::string& out);

template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
[[nodiscard]] std::string showHtmlFragment(const T& x) {
  return showHtmlFragment(toHtml(x));
}
template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
[[nodiscard]] std::string renderHtmlFragment(const T& x) {
  return renderHtmlFragment(toHtml(x));
}
template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
[[nodiscard]] std::string prettyHtmlFragment(const T& x) {
  return prettyHtmlFragment(toHtml(x));
}

// One root "html" element with the namespace attribute, holding the content.
[[nodiscard]] Html mkHtml(const Html& content);
template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
[[nodiscard]] Html mkHtml(const T& x) {
  return mkHtml(toHtml(x));
}

// Page renderers for a document type declaration.
[[nodiscard]] std::string showHtmlInternal(std::string_view docType, const Html& content);
[[nodiscard]] std::string renderHtmlInternal(std::string_view docType, const Html& content);
[[nodiscard]] std::string prettyHtmlInternal(std::string_view docType, const Html& content);
template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
[[nodiscard]] std::string showHtmlInternal(std::string_view docType, const T& x) {
  return showHtmlInternal(docType, toHtml(x));
}
template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
[[nodiscard]] std::string renderHtmlInternal(std::string_view docType, const T& x) {
  return renderHtmlInternal(docType, toHtml(x));
}
template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
[[nodiscard]] std::string prettyHtmlInternal(std::string_view docType, const T& x) {
  return prettyHtmlInternal(docType, toHtml(x));
}

// An attribute whose value is the text form of h (its indenting rendering), escaped as
// text like every other attribute value.
[[nodiscard]] HtmlAttr htmlAttr(StringArg name, const Html& h);

// Computes every deferred part of the fragment, at every depth (a loop, not a recursion).
void forceAll(const Html& h);

// ---------------------------------------------------------------------------------------
// Text forms

// The standard quoted form of a UTF-8 string (a string literal with escapes), as every
// library of the project writes it.
void showStringLiteral(std::string_view s, std::string& out);

// Stream output: a fragment or an element writes its compact rendering, an attribute its
// text form (name="value").
std::ostream& operator<<(std::ostream& os, const Html& h);
std::ostream& operator<<(std::ostream& os, const HtmlElement& e);
std::ostream& operator<<(std::ostream& os, const HtmlAttr& a);

}  // namespace tessaly::Text::XHtml::Internals

#if defined(__cpp_lib_format)
// std::format writes what operator<< writes; the format specification is that of a string.
namespace tessaly::Text::XHtml::Internals::detail {
template <class T, void (*Write)(const T&, std::string&)>
struct TextFormatter : std::formatter<std::string_view> {
  template <class Ctx>
  [[nodiscard]] auto format(const T& x, Ctx& ctx) const {
    std::string text;
    Write(x, text);
    return std::formatter<std::string_view>::format(text, ctx);
  }
};
inline void writeCompact(const Html& h, std::string& out) { showHtmlFragment(h, out); }
inline void writeCompactElement(const HtmlElement& e, std::string& out) { showHtml_(e, out); }
inline void writeAttr(const HtmlAttr& a, std::string& out) {
  out += a.name();
  out += '=';
  showStringLiteral(a.value(), out);
}
}  // namespace tessaly::Text::XHtml::Internals::detail

template <>
struct std::formatter<tessaly::Text::XHtml::Internals::Html>
    : tessaly::Text::XHtml::Internals::detail::TextFormatter<tessaly::Text::XHtml::Internals::Html,
                                                             &tessaly::Text::XHtml::Internals::detail::writeCompact> {};
template <>
struct std::formatter<tessaly::Text::XHtml::Internals::HtmlElement>
    : tessaly::Text::XHtml::Internals::detail::TextFormatter<
          tessaly::Text::XHtml::Internals::HtmlElement, &tessaly::Text::XHtml::Internals::detail::writeCompactElement> {};
template <>
struct std::formatter<tessaly::Text::XHtml::Internals::HtmlAttr>
    : tessaly::Text::XHtml::Internals::detail::TextFormatter<tessaly::Text::XHtml::Internals::HtmlAttr,
                                                             &tessaly::Text::XHtml::Internals::detail::writeAttr> {};
#endif

// Text form of Html: its indenting fragment rendering; a list shows as the concatenation.
template <>
struct zelbase::Show<tessaly::Text::XHtml::Internals::Html> {
  using Html = tessaly::Text::XHtml::Internals::Html;
  static void showsPrec(int, const Html& h, std::string& out) {
    tessaly::Text::XHtml::Internals::renderHtmlFragment(h, out);
  }
  template <class It>
  static void showList(It first, It last, std::string& out) {
    for (; first != last; ++first) showsPrec(0, *first, out);
  }
};

// Text form of HtmlAttr: name, "=", the quoted value; lists take the standard list form.
template <>
struct zelbase::Show<tessaly::Text::XHtml::Internals::HtmlAttr>
    : zelbase::ShowBase<zelbase::Show<tessaly::Text::XHtml::Internals::HtmlAttr>,
                        tessaly::Text::XHtml::Internals::HtmlAttr> {
  static void showsPrec(int, const tessaly::Text::XHtml::Internals::HtmlAttr& a, std::string& out) {
    out += a.name();
    out += '=';
    tessaly::Text::XHtml::Internals::showStringLiteral(a.value(), out);
  }
};

// Combining fragments concatenates them; the empty fragment is neutral.
template <>
struct zelbase::Semigroup<tessaly::Text::XHtml::Internals::Html>
    : zelbase::SemigroupDefaults<zelbase::Semigroup<tessaly::Text::XHtml::Internals::Html>,
                                 tessaly::Text::XHtml::Internals::Html> {
  using Html = tessaly::Text::XHtml::Internals::Html;
  [[nodiscard]] static Html append(const Html& a, const Html& b) { return a + b; }
  [[nodiscard]] static Html sconcat(const zelbase::NonEmpty<Html>& xs) {
    return tessaly::Text::XHtml::Internals::concatFragments(std::vector<Html>(xs.begin(), xs.end()));
  }
};
template <>
struct zelbase::Monoid<tessaly::Text::XHtml::Internals::Html> {
  using Html = tessaly::Text::XHtml::Internals::Html;
  [[nodiscard]] static Html mempty() { return Html(); }
  template <class R>
  [[nodiscard]] static Html mconcat(const R& xs) {
    std::vector<Html> parts;
    for (const Html& x : xs) parts.push_back(x);
    return tessaly::Text::XHtml::Internals::concatFragments(parts);
  }
};

// Deep evaluation computes every deferred part of a fragment or element.
template <>
struct zelbase::NFData<tessaly::Text::XHtml::Internals::Html> {
  static void rnf(const tessaly::Text::XHtml::Internals::Html& h) { tessaly::Text::XHtml::Internals::forceAll(h); }
};
template <>
struct zelbase::NFData<tessaly::Text::XHtml::Internals::HtmlElement> {
  static void rnf(const tessaly::Text::XHtml::Internals::HtmlElement& e) {
    tessaly::Text::XHtml::Internals::forceAll(tessaly::Text::XHtml::Internals::Html(e));
  }
};
