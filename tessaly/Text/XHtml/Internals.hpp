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
// appendHtml(a, b) (any two convertible values); many parts at once with concatHtml, which
// copies each top-level list once (a + b copies both top-level lists, so a page grown by
// repeated + in a loop costs quadratic time).
//
// Strings are UTF-8. Escaping decodes code points: "<", ">", "&" and the double quote
// become entity references, every code point from 128 upward a decimal character
// reference. A byte that does not start a well-formed UTF-8 sequence (a stray
// continuation byte, a truncated sequence, an overlong form, a surrogate or a value
// above U+10FFFF) becomes the reference to U+FFFD, "&#65533;", and decoding resumes at
// the next byte; the output of escaping is therefore always ASCII.
//
// Every renderer appends to one output string in document order and walks the tree
// with an explicit stack, so a page nested to any depth renders without recursion.

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/NonEmpty.hpp"
#include "zelbase/Ref.hpp"
#include "zelbase/Semigroup.hpp"
#include "zelbase/Show.hpp"

namespace tessaly::Text::XHtml::Internals {

// ---------------------------------------------------------------------------------------
// Attributes

// One attribute: a name and a value stored exactly as the renderers write it between the
// double quotes (escaping happens when the attribute is made by strAttr, never later).
class HtmlAttr {
public:
  HtmlAttr(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {}

  const std::string& name() const noexcept { return name_; }
  const std::string& value() const noexcept { return value_; }

  friend bool operator==(const HtmlAttr&, const HtmlAttr&) = default;

private:
  std::string name_;
  std::string value_;
};

using HtmlAttrs = std::vector<HtmlAttr>;

// ---------------------------------------------------------------------------------------
// The element tree

class Html;
class HtmlElement;

namespace detail {
struct HtmlRep;
struct ElementRep;
}  // namespace detail

// A fragment: the list of its top-level elements in document order. The default value is
// the empty fragment (noHtml).
class Html {
public:
  constexpr Html() noexcept = default;
  explicit Html(std::vector<HtmlElement> elements);

  // A fragment computed on first use (by a renderer, getHtmlElements, isNoHtml or `!`).
  // The computation runs at most once; an error it raises surfaces at each use.
  static Html lazy(::zelbase::Lazy<Html> later);

  // The top-level elements, with every deferred part computed.
  std::vector<HtmlElement> getHtmlElements() const;

  // The very same node (a cheap identity test, not structural equality).
  bool sameObject(const Html& o) const noexcept { return rep_ == o.rep_; }

  const detail::HtmlRep* rep() const noexcept { return rep_.get(); }

  // `+++` on two fragments: the elements of a followed by those of b.
  friend Html operator+(const Html& a, const Html& b);

private:
  explicit Html(::zelbase::Ref<const detail::HtmlRep> rep) noexcept : rep_(std::move(rep)) {}
  friend struct HtmlAccess;

  ::zelbase::Ref<const detail::HtmlRep> rep_;
};

// One element: text (HtmlString) or a tag (HtmlTag). Cheap to copy.
class HtmlElement {
public:
  enum class Kind { HtmlString, HtmlTag };

  Kind kind() const noexcept;
  bool isHtmlString() const noexcept { return kind() == Kind::HtmlString; }
  bool isHtmlTag() const noexcept { return kind() == Kind::HtmlTag; }

  // The stored text of an HtmlString; raises the missing-field error on a tag.
  const std::string& htmlString() const;

  const detail::ElementRep* rep() const noexcept { return rep_.get(); }
  bool sameObject(const HtmlElement& o) const noexcept { return rep_ == o.rep_; }

private:
  explicit HtmlElement(::zelbase::Ref<const detail::ElementRep> rep) noexcept : rep_(std::move(rep)) {}
  friend struct HtmlAccess;

  ::zelbase::Ref<const detail::ElementRep> rep_;
};

namespace detail {

struct ElementRep : ::zelbase::RefCounted {
  HtmlElement::Kind kind;
  std::string text;  // the character data of an HtmlString, the name of an HtmlTag
  HtmlAttrs attrs;
  Html content;
};

// A fragment's node: its items in order, each an element or a part computed on first use.
struct HtmlRep : ::zelbase::RefCounted {
  using Item = std::variant<HtmlElement, ::zelbase::Lazy<Html>>;
  std::vector<Item> items;
};

}  // namespace detail

inline HtmlElement::Kind HtmlElement::kind() const noexcept { return rep_->kind; }

// Constructors of HtmlElement.
HtmlElement HtmlString(std::string text);
HtmlElement HtmlTag(std::string markupTag, HtmlAttrs markupAttrs, Html markupContent);

// Field accessors of HtmlTag; applied to an HtmlString each raises the missing-field
// error naming the field.
const std::string& markupTag(const HtmlElement& e);
const HtmlAttrs& markupAttrs(const HtmlElement& e);
const Html& markupContent(const HtmlElement& e);

inline std::vector<HtmlElement> getHtmlElements(const Html& h) { return h.getHtmlElements(); }

// ---------------------------------------------------------------------------------------
// Escaping

// The escaped form of one code point (`fixChar`).
std::string fixChar(char32_t c);
// The escaped form of a UTF-8 string (`stringToHtmlString`).
std::string stringToHtmlString(std::string_view s);
// Appends the escaped form of s to out.
void appendEscaped(std::string_view s, std::string& out);

// ---------------------------------------------------------------------------------------
// Primitives

inline const Html noHtml{};

bool isNoHtml(const Html& h);
Html tag(std::string name, Html content);
Html itag(std::string name);
// The string stored unescaped; the empty string gives noHtml.
Html primHtml(std::string s);

HtmlAttr emptyAttr(std::string name);
HtmlAttr intAttr(std::string name, std::int64_t n);
HtmlAttr strAttr(std::string name, std::string_view value);
std::pair<std::string, std::string> htmlAttrPair(const HtmlAttr& a);

// ---------------------------------------------------------------------------------------
// Conversion interface HTML

template <class T, class = void>
struct HTML;

template <class T>
concept ToHtml = requires(const T& x) {
  { HTML<std::decay_t<T>>::toHtml(x) } -> std::same_as<Html>;
};

// Concatenation of fragments (the element lists of each, in order).
Html concatFragments(const std::vector<Html>& parts);

// The default list form: the concatenation of toHtml of each item.
template <class Self, class T>
struct HTMLBase {
  static Html toHtmlFromList(const std::vector<T>& xs) {
    std::vector<Html> parts;
    parts.reserve(xs.size());
    for (const T& x : xs) parts.push_back(Self::toHtml(x));
    return concatFragments(parts);
  }
};

template <ToHtml T>
Html toHtml(const T& x) {
  return HTML<std::decay_t<T>>::toHtml(x);
}

template <>
struct HTML<Html> {
  static Html toHtml(const Html& h) { return h; }
  static Html toHtmlFromList(const std::vector<Html>& hs) { return concatFragments(hs); }
};

// Text: one escaped text element; the empty string gives noHtml.
Html stringToHtmlFragment(std::string_view s);

template <>
struct HTML<std::string> : HTMLBase<HTML<std::string>, std::string> {
  static Html toHtml(const std::string& s) { return stringToHtmlFragment(s); }
};
template <>
struct HTML<std::string_view> : HTMLBase<HTML<std::string_view>, std::string_view> {
  static Html toHtml(std::string_view s) { return stringToHtmlFragment(s); }
};
template <>
struct HTML<const char*> : HTMLBase<HTML<const char*>, const char*> {
  static Html toHtml(const char* s) { return stringToHtmlFragment(s); }
};
template <>
struct HTML<char*> : HTMLBase<HTML<char*>, char*> {
  static Html toHtml(const char* s) { return stringToHtmlFragment(s); }
};

// A character is one byte of UTF-8 text; a list of characters is one string.
template <>
struct HTML<char> {
  static Html toHtml(char c) { return stringToHtmlFragment(std::string_view(&c, 1)); }
  static Html toHtmlFromList(const std::vector<char>& cs) {
    return stringToHtmlFragment(std::string_view(cs.data(), cs.size()));
  }
};

// A code point.
Html codePointsToHtmlFragment(const char32_t* cs, std::size_t n);
template <>
struct HTML<char32_t> {
  static Html toHtml(char32_t c) { return codePointsToHtmlFragment(&c, 1); }
  static Html toHtmlFromList(const std::vector<char32_t>& cs) {
    return codePointsToHtmlFragment(cs.data(), cs.size());
  }
};

template <class T>
struct HTML<std::vector<T>, std::enable_if_t<ToHtml<T>>>
    : HTMLBase<HTML<std::vector<T>>, std::vector<T>> {
  static Html toHtml(const std::vector<T>& xs) { return HTML<T>::toHtmlFromList(xs); }
};

template <class T>
struct HTML<std::optional<T>, std::enable_if_t<ToHtml<T>>>
    : HTMLBase<HTML<std::optional<T>>, std::optional<T>> {
  static Html toHtml(const std::optional<T>& x) { return x ? HTML<T>::toHtml(*x) : Html(); }
};

// `concatHtml`: the concatenation of toHtml of each value, in order.
template <ToHtml T>
Html concatHtml(const std::vector<T>& xs) {
  std::vector<Html> parts;
  parts.reserve(xs.size());
  for (const T& x : xs) parts.push_back(toHtml(x));
  return concatFragments(parts);
}

// `+++`: the elements of toHtml a followed by those of toHtml b.
template <ToHtml A, ToHtml B>
Html appendHtml(const A& a, const B& b) {
  return toHtml(a) + toHtml(b);
}

// `<<`: the builder f applied to toHtml of the content.
template <class F, ToHtml C>
  requires std::invocable<const F&, Html>
auto nest(const F& f, const C& content) {
  return f(toHtml(content));
}

// ---------------------------------------------------------------------------------------
// Attribute interface ADDATTRS (`!`) and rewriting interface CHANGEATTRS

// Every top-level tag gets attrs appended after its own; text and nested elements stay.
Html withAttrs(const Html& h, const HtmlAttrs& attrs);
// Every top-level tag gets f applied to its attribute list.
Html changeAttrs(const Html& h, const std::function<HtmlAttrs(const HtmlAttrs&)>& f);

// A content-element builder: a function from content to one tag with a fixed name and
// attribute list. The vocabulary's element builders are objects of this type.
class TagBuilder {
public:
  explicit TagBuilder(std::string name, HtmlAttrs attrs = {})
      : name_(std::move(name)), attrs_(std::move(attrs)) {}

  Html operator()(const Html& content) const;
  template <ToHtml C>
    requires(!std::same_as<std::decay_t<C>, Html>)
  Html operator()(const C& content) const {
    return (*this)(toHtml(content));
  }

  const std::string& name() const noexcept { return name_; }
  const HtmlAttrs& attrs() const noexcept { return attrs_; }

private:
  std::string name_;
  HtmlAttrs attrs_;
};

// `!` on a builder: every fragment it makes carries attrs after its own attributes.
TagBuilder withAttrs(const TagBuilder& b, const HtmlAttrs& attrs);

// `!` on any other function whose result takes attributes: the function that applies f
// and then `!` with attrs to the result.
template <class F>
  requires(!ToHtml<F> && !std::same_as<std::decay_t<F>, TagBuilder> && !std::same_as<std::decay_t<F>, HtmlAttrs>)
auto withAttrs(F f, HtmlAttrs attrs) {
  return [f = std::move(f), attrs = std::move(attrs)](auto&&... args) {
    return withAttrs(std::invoke(f, std::forward<decltype(args)>(args)...), attrs);
  };
}

// changeAttrs on a function: the function that applies v and then changeAttrs with g.
template <class F>
  requires(!ToHtml<F>)
auto changeAttrs(F v, std::function<HtmlAttrs(const HtmlAttrs&)> g) {
  return [v = std::move(v), g = std::move(g)](auto&&... args) {
    return changeAttrs(std::invoke(v, std::forward<decltype(args)>(args)...), g);
  };
}

// ---------------------------------------------------------------------------------------
// Rendering

// Element names written in the empty-element form when they have no content.
inline constexpr std::array<std::string_view, 13> validHtmlITags = {
    "area", "base", "basefont", "br", "col", "frame", "hr", "img", "input", "isindex",
    "link", "meta", "param"};
bool isValidHtmlITag(std::string_view name) noexcept;

// The root element's name and its namespace attribute.
inline constexpr std::string_view mkHtml_str = "html";
inline constexpr std::string_view xhtmlNamespace = "http://www.w3.org/1999/xhtml";
const HtmlAttrs& mkHtml_attr();

// A newline, then n div 8 tabs and n mod 8 blanks (floor division).
std::string nl(std::int64_t n);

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
std::vector<std::string> prettyHtml_(const HtmlElement& e);

std::string showHtmlFragment(const Html& h);
std::string renderHtmlFragment(const Html& h);
std::string prettyHtmlFragment(const Html& h);
// Appending forms of the fragment renderers.
void showHtmlFragment(const Html& h, std::string& out);
void renderHtmlFragment(const Html& h, std::string& out);
void prettyHtmlFragment(const Html& h, std::string& out);

template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
std::string showHtmlFragment(const T& x) {
  return showHtmlFragment(toHtml(x));
}
template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
std::string renderHtmlFragment(const T& x) {
  return renderHtmlFragment(toHtml(x));
}
template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
std::string prettyHtmlFragment(const T& x) {
  return prettyHtmlFragment(toHtml(x));
}

// One root "html" element with the namespace attribute, holding the content.
Html mkHtml(const Html& content);
template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
Html mkHtml(const T& x) {
  return mkHtml(toHtml(x));
}

// Page renderers for a document type declaration.
std::string showHtmlInternal(std::string_view docType, const Html& content);
std::string renderHtmlInternal(std::string_view docType, const Html& content);
std::string prettyHtmlInternal(std::string_view docType, const Html& content);
template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
std::string showHtmlInternal(std::string_view docType, const T& x) {
  return showHtmlInternal(docType, toHtml(x));
}
template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
std::string renderHtmlInternal(std::string_view docType, const T& x) {
  return renderHtmlInternal(docType, toHtml(x));
}
template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
std::string prettyHtmlInternal(std::string_view docType, const T& x) {
  return prettyHtmlInternal(docType, toHtml(x));
}

// An attribute whose value is the text form of h (its indenting rendering), escaped as
// text like every other attribute value.
HtmlAttr htmlAttr(std::string name, const Html& h);

// Computes every deferred part of the fragment, at every depth (a loop, not a recursion).
void forceAll(const Html& h);

// ---------------------------------------------------------------------------------------
// Text forms

// The standard quoted form of a UTF-8 string (a string literal with escapes), as every
// library of the project writes it.
void showStringLiteral(std::string_view s, std::string& out);

}  // namespace tessaly::Text::XHtml::Internals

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
  static Html append(const Html& a, const Html& b) { return a + b; }
  static Html sconcat(const zelbase::NonEmpty<Html>& xs) {
    return tessaly::Text::XHtml::Internals::concatFragments(std::vector<Html>(xs.begin(), xs.end()));
  }
};
template <>
struct zelbase::Monoid<tessaly::Text::XHtml::Internals::Html> {
  using Html = tessaly::Text::XHtml::Internals::Html;
  static Html mempty() { return Html(); }
  template <class R>
  static Html mconcat(const R& xs) {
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
    tessaly::Text::XHtml::Internals::forceAll(tessaly::Text::XHtml::Internals::Html({e}));
  }
};
