#include "tessaly/Text/XHtml/Internals.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "zelbase/Show.hpp"

namespace tessaly::Text::XHtml::Internals {

struct HtmlAccess {
  static Html fromItems(std::vector<detail::HtmlRep::Item> items) {
    if (items.empty()) return Html();
    auto rep = ::zelbase::makeRef<detail::HtmlRep>();
    rep->items = std::move(items);
    return Html(::zelbase::Ref<const detail::HtmlRep>(std::move(rep)));
  }
  static HtmlElement element(HtmlElement::Kind kind, std::string text, HtmlAttrs attrs, Html content) {
    auto rep = ::zelbase::makeRef<detail::ElementRep>();
    rep->kind = kind;
    rep->text = std::move(text);
    rep->attrs = std::move(attrs);
    rep->content = std::move(content);
    return HtmlElement(::zelbase::Ref<const detail::ElementRep>(std::move(rep)));
  }
};

namespace {

using Item = detail::HtmlRep::Item;

const std::vector<Item>* itemsOf(const Html& h) {
  const detail::HtmlRep* r = h.rep();
  return r ? &r->items : nullptr;
}

// Calls f(element) for every top-level element of h in order, computing deferred parts;
// stops early when f returns false. Deferred parts may nest to any depth: an explicit
// stack of item ranges keeps this a loop.
template <class F>
void forEachTopLevel(const Html& h, F&& f) {
  struct Range {
    const Item* it;
    const Item* end;
  };
  std::vector<Range> stack;
  auto push = [&](const Html& x) {
    if (const auto* items = itemsOf(x); items && !items->empty())
      stack.push_back({items->data(), items->data() + items->size()});
  };
  push(h);
  while (!stack.empty()) {
    Range& r = stack.back();
    if (r.it == r.end) {
      stack.pop_back();
      continue;
    }
    const Item& item = *r.it++;
    if (const auto* e = std::get_if<HtmlElement>(&item)) {
      if (!f(*e)) return;
    } else {
      push(std::get<::zelbase::Lazy<Html>>(item).force());
    }
  }
}

[[noreturn]] void missingField(const char* field) {
  throw ::zelbase::Error(std::string("No match in record selector ") + field);
}

// Decodes one code point of UTF-8 at s[i]; returns the code point (U+FFFD for a byte
// that does not begin a well-formed sequence) and advances i.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto [cp, len] = ::zelbase::text::decodeUtf8(p + i, p + s.size());
  i += len;
  // The shared decoder gives a stray byte its own value; markup shows it as U+FFFD.
  return (len == 1 && cp >= 0x80) ? char32_t{0xFFFD} : cp;
}

void appendDecimal(std::uint64_t n, std::string& out) {
  char buf[24];
  int k = 0;
  do {
    buf[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (k > 0) out += buf[--k];
}

void appendFixChar(char32_t c, std::string& out) {
  switch (c) {
    case U'<': out += "&lt;"; return;
    case U'>': out += "&gt;"; return;
    case U'&': out += "&amp;"; return;
    case U'"': out += "&quot;"; return;
    default: break;
  }
  if (c < 128) {
    out += static_cast<char>(c);
    return;
  }
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;  // not a code point
  out += "&#";
  appendDecimal(c, out);
  out += ';';
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The tree

Html::Html(std::vector<HtmlElement> elements) {
  std::vector<Item> items;
  items.reserve(elements.size());
  for (auto& e : elements) items.emplace_back(std::move(e));
  *this = HtmlAccess::fromItems(std::move(items));
}

Html Html::lazy(::zelbase::Lazy<Html> later) {
  if (later.isReady()) return later.force();
  std::vector<Item> items;
  items.emplace_back(std::move(later));
  return HtmlAccess::fromItems(std::move(items));
}

std::vector<HtmlElement> Html::getHtmlElements() const {
  std::vector<HtmlElement> out;
  forEachTopLevel(*this, [&](const HtmlElement& e) {
    out.push_back(e);
    return true;
  });
  return out;
}

Html operator+(const Html& a, const Html& b) {
  const auto* ia = itemsOf(a);
  const auto* ib = itemsOf(b);
  if (!ia) return b;
  if (!ib) return a;
  std::vector<Item> items;
  items.reserve(ia->size() + ib->size());
  items.insert(items.end(), ia->begin(), ia->end());
  items.insert(items.end(), ib->begin(), ib->end());
  return HtmlAccess::fromItems(std::move(items));
}

Html concatFragments(const std::vector<Html>& parts) {
  std::size_t n = 0;
  const Html* only = nullptr;
  std::size_t nonEmpty = 0;
  for (const Html& p : parts) {
    if (const auto* it = itemsOf(p)) {
      n += it->size();
      only = &p;
      ++nonEmpty;
    }
  }
  if (nonEmpty == 0) return Html();
  if (nonEmpty == 1) return *only;
  std::vector<Item> items;
  items.reserve(n);
  for (const Html& p : parts)
    if (const auto* it = itemsOf(p)) items.insert(items.end(), it->begin(), it->end());
  return HtmlAccess::fromItems(std::move(items));
}

const std::string& HtmlElement::htmlString() const {
  if (!isHtmlString()) missingField("htmlString");
  return rep_->text;
}

HtmlElement HtmlString(std::string text) {
  return HtmlAccess::element(HtmlElement::Kind::HtmlString, std::move(text), {}, Html());
}

HtmlElement HtmlTag(std::string markupTag, HtmlAttrs markupAttrs, Html markupContent) {
  return HtmlAccess::element(HtmlElement::Kind::HtmlTag, std::move(markupTag), std::move(markupAttrs),
                             std::move(markupContent));
}

const std::string& markupTag(const HtmlElement& e) {
  if (!e.isHtmlTag()) missingField("markupTag");
  return e.rep()->text;
}
const HtmlAttrs& markupAttrs(const HtmlElement& e) {
  if (!e.isHtmlTag()) missingField("markupAttrs");
  return e.rep()->attrs;
}
const Html& markupContent(const HtmlElement& e) {
  if (!e.isHtmlTag()) missingField("markupContent");
  return e.rep()->content;
}

// ---------------------------------------------------------------------------------------
// Escaping

std::string fixChar(char32_t c) {
  std::string out;
  appendFixChar(c, out);
  return out;
}

void appendEscaped(std::string_view s, std::string& out) {
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    switch (c) {
      case '<': out += "&lt;"; ++i; continue;
      case '>': out += "&gt;"; ++i; continue;
      case '&': out += "&amp;"; ++i; continue;
      case '"': out += "&quot;"; ++i; continue;
      default: break;
    }
    if (static_cast<unsigned char>(c) < 0x80) {
      // A run of plain ASCII is copied at once.
      std::size_t j = i + 1;
      while (j < s.size()) {
        const auto d = static_cast<unsigned char>(s[j]);
        if (d >= 0x80 || d == '<' || d == '>' || d == '&' || d == '"') break;
        ++j;
      }
      out.append(s.data() + i, j - i);
      i = j;
      continue;
    }
    appendFixChar(decodeUtf8(s, i), out);
  }
}

std::string stringToHtmlString(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  appendEscaped(s, out);
  return out;
}

Html stringToHtmlFragment(std::string_view s) {
  if (s.empty()) return Html();
  return Html({HtmlString(stringToHtmlString(s))});
}

Html codePointsToHtmlFragment(const char32_t* cs, std::size_t n) {
  if (n == 0) return Html();
  std::string out;
  for (std::size_t i = 0; i < n; ++i) appendFixChar(cs[i], out);
  return Html({HtmlString(std::move(out))});
}

// ---------------------------------------------------------------------------------------
// Primitives

bool isNoHtml(const Html& h) {
  bool any = false;
  forEachTopLevel(h, [&](const HtmlElement&) {
    any = true;
    return false;
  });
  return !any;
}

Html tag(std::string name, Html content) {
  return Html({HtmlTag(std::move(name), {}, std::move(content))});
}

Html itag(std::string name) { return tag(std::move(name), Html()); }

Html primHtml(std::string s) {
  if (s.empty()) return Html();
  return Html({HtmlString(std::move(s))});
}

HtmlAttr emptyAttr(std::string name) {
  std::string value = name;
  return HtmlAttr(std::move(name), std::move(value));
}

HtmlAttr intAttr(std::string name, std::int64_t n) {
  std::string value;
  if (n < 0) {
    value += '-';
    appendDecimal(0 - static_cast<std::uint64_t>(n), value);
  } else {
    appendDecimal(static_cast<std::uint64_t>(n), value);
  }
  return HtmlAttr(std::move(name), std::move(value));
}

HtmlAttr strAttr(std::string name, std::string_view value) {
  return HtmlAttr(std::move(name), stringToHtmlString(value));
}

std::pair<std::string, std::string> htmlAttrPair(const HtmlAttr& a) { return {a.name(), a.value()}; }

// ---------------------------------------------------------------------------------------
// Attributes on fragments

namespace {

// Rewrites the attribute list of every top-level tag. Deferred parts stay deferred: their
// rewrite is computed when they are.
Html mapTopLevelTags(const Html& h, const std::function<HtmlAttrs(const HtmlAttrs&)>& f) {
  const auto* items = itemsOf(h);
  if (!items) return h;
  std::vector<Item> out;
  out.reserve(items->size());
  for (const Item& item : *items) {
    if (const auto* e = std::get_if<HtmlElement>(&item)) {
      if (e->isHtmlTag()) {
        const detail::ElementRep* r = e->rep();
        out.emplace_back(HtmlTag(r->text, f(r->attrs), r->content));
      } else {
        out.push_back(item);
      }
    } else {
      out.emplace_back(::zelbase::Lazy<Html>::apply([f](const Html& later) { return mapTopLevelTags(later, f); },
                                                 std::get<::zelbase::Lazy<Html>>(item)));
    }
  }
  return HtmlAccess::fromItems(std::move(out));
}

}  // namespace

Html withAttrs(const Html& h, const HtmlAttrs& attrs) {
  if (attrs.empty()) return mapTopLevelTags(h, [](const HtmlAttrs& old) { return old; });
  return mapTopLevelTags(h, [attrs](const HtmlAttrs& old) {
    HtmlAttrs all;
    all.reserve(old.size() + attrs.size());
    all.insert(all.end(), old.begin(), old.end());
    all.insert(all.end(), attrs.begin(), attrs.end());
    return all;
  });
}

Html changeAttrs(const Html& h, const std::function<HtmlAttrs(const HtmlAttrs&)>& f) {
  return mapTopLevelTags(h, f);
}

Html TagBuilder::operator()(const Html& content) const {
  return Html({HtmlTag(name_, attrs_, content)});
}

TagBuilder withAttrs(const TagBuilder& b, const HtmlAttrs& attrs) {
  HtmlAttrs all = b.attrs();
  all.insert(all.end(), attrs.begin(), attrs.end());
  return TagBuilder(b.name(), std::move(all));
}

// ---------------------------------------------------------------------------------------
// Rendering

bool isValidHtmlITag(std::string_view name) noexcept {
  // Every listed name has 2 to 8 letters and starts with one of a, b, c, f, h, i, l, m, p.
  if (name.size() < 2 || name.size() > 8) return false;
  switch (name[0]) {
    case 'a': case 'b': case 'c': case 'f': case 'h': case 'i': case 'l': case 'm': case 'p': break;
    default: return false;
  }
  return std::find(validHtmlITags.begin(), validHtmlITags.end(), name) != validHtmlITags.end();
}

const HtmlAttrs& mkHtml_attr() {
  static const HtmlAttrs attrs{strAttr("xmlns", xhtmlNamespace)};
  return attrs;
}

namespace {

void appendNl(std::int64_t n, std::string& out) {
  // Floor division and a non-negative remainder.
  std::int64_t q = n / 8;
  std::int64_t r = n % 8;
  if (r < 0) {
    r += 8;
    --q;
  }
  out += '\n';
  if (q > 0) out.append(static_cast<std::size_t>(q), '\t');
  out.append(static_cast<std::size_t>(r), ' ');
}

bool emptyForm(const detail::ElementRep& r) {
  if (!isValidHtmlITag(r.text)) return false;
  return isNoHtml(r.content);
}

// The walk shared by the compact and indenting renderers. `ws(depth, out)` appends the
// whitespace of a tag at the given nesting depth (0 for the top-level elements).
template <class Ws>
void renderWalk(const Html& top, std::int64_t baseIndent, Ws&& ws, std::string& out) {
  struct Frame {
    enum Kind { Items, Close } kind;
    const Item* it;
    const Item* end;
    const detail::ElementRep* element;  // Close: the element whose end tag is due
    std::int64_t indent;               // the indentation of the elements of this level
  };
  std::vector<Frame> stack;
  std::string wsText;
  auto pushItems = [&](const Html& h, std::int64_t indent) {
    if (const auto* items = itemsOf(h); items && !items->empty())
      stack.push_back({Frame::Items, items->data(), items->data() + items->size(), nullptr, indent});
  };
  pushItems(top, baseIndent);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.kind == Frame::Close) {
      const detail::ElementRep* r = f.element;
      const std::int64_t indent = f.indent;
      stack.pop_back();
      wsText.clear();
      ws(indent, wsText);
      renderEndTag(r->text, wsText, out);
      continue;
    }
    if (f.it == f.end) {
      stack.pop_back();
      continue;
    }
    const Item& item = *f.it++;
    const std::int64_t indent = f.indent;
    if (const auto* lazy = std::get_if<::zelbase::Lazy<Html>>(&item)) {
      pushItems(lazy->force(), indent);
      continue;
    }
    const detail::ElementRep* r = std::get<HtmlElement>(item).rep();
    if (r->kind == HtmlElement::Kind::HtmlString) {
      out += r->text;
      continue;
    }
    wsText.clear();
    ws(indent, wsText);
    if (emptyForm(*r)) {
      renderTag(true, r->text, r->attrs, wsText, out);
      continue;
    }
    renderTag(false, r->text, r->attrs, wsText, out);
    std::int64_t inner = 0;
    if (__builtin_add_overflow(indent, std::int64_t{2}, &inner))
      ::zelbase::raise("renderHtml': indentation out of range");
    stack.push_back({Frame::Close, nullptr, nullptr, r, indent});
    pushItems(r->content, inner);
  }
}

Html singleton(const HtmlElement& e) { return Html({e}); }

void compactWalk(const Html& h, std::string& out) {
  renderWalk(h, 0, [](std::int64_t, std::string&) {}, out);
}

void indentWalk(const Html& h, std::int64_t indent, std::string& out) {
  renderWalk(h, indent, [](std::int64_t n, std::string& o) { appendNl(n, o); }, out);
}

void appendWithoutNewlines(std::string_view s, std::string& out) {
  for (char c : s)
    if (c != '\n') out += c;
}

// The line-per-tag walk: `line(depth, text)` receives each line with its nesting depth.
template <class Line>
void prettyWalk(const Html& top, Line&& line) {
  struct Frame {
    const Item* it;
    const Item* end;
    const detail::ElementRep* element;  // the element whose end tag follows these items
    std::size_t depth;                  // the depth of the items
  };
  std::vector<Frame> stack;
  std::string text, tagText;
  auto pushItems = [&](const Html& h, const detail::ElementRep* owner, std::size_t depth) {
    const auto* items = itemsOf(h);
    if (items && !items->empty())
      stack.push_back({items->data(), items->data() + items->size(), owner, depth});
    else
      stack.push_back({nullptr, nullptr, owner, depth});
  };
  pushItems(top, nullptr, 0);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.it == f.end) {
      const detail::ElementRep* owner = f.element;
      const std::size_t depth = f.depth;
      stack.pop_back();
      if (owner) {
        text.assign("</");
        appendWithoutNewlines(owner->text, text);
        text += '>';
        line(depth - 1, text);
      }
      continue;
    }
    const Item& item = *f.it++;
    const std::size_t depth = f.depth;
    if (const auto* lazy = std::get_if<::zelbase::Lazy<Html>>(&item)) {
      // A deferred part's elements stand at this level; the frame has no end tag.
      const auto* items = itemsOf(lazy->force());
      if (items && !items->empty()) stack.push_back({items->data(), items->data() + items->size(), nullptr, depth});
      continue;
    }
    const detail::ElementRep* r = std::get<HtmlElement>(item).rep();
    if (r->kind == HtmlElement::Kind::HtmlString) {
      line(depth, r->text);
      continue;
    }
    const bool empty = emptyForm(*r);
    tagText.clear();
    renderTag(empty, r->text, r->attrs, "", tagText);
    if (tagText.find('\n') == std::string::npos) {
      line(depth, tagText);
    } else {
      text.clear();
      appendWithoutNewlines(tagText, text);
      line(depth, text);
    }
    if (!empty) pushItems(r->content, r, depth + 1);
  }
}

void appendShift(std::size_t depth, std::string& out) { out.append(3 * depth, ' '); }

}  // namespace

std::string nl(std::int64_t n) {
  std::string out;
  appendNl(n, out);
  return out;
}

void renderTag(bool emptyElement, std::string_view name, const HtmlAttrs& attrs, std::string_view ws,
               std::string& out) {
  out += '<';
  out += name;
  for (const HtmlAttr& a : attrs) {
    out += ' ';
    out += a.name();
    out += "=\"";
    out += a.value();
    out += '"';
  }
  out += ws;
  out += emptyElement ? " />" : ">";
}

void renderEndTag(std::string_view name, std::string_view ws, std::string& out) {
  out += "</";
  out += name;
  out += ws;
  out += '>';
}

void showHtml_(const HtmlElement& e, std::string& out) { compactWalk(singleton(e), out); }

void renderHtml_(std::int64_t indent, const HtmlElement& e, std::string& out) {
  indentWalk(singleton(e), indent, out);
}

std::vector<std::string> prettyHtml_(const HtmlElement& e) {
  std::vector<std::string> lines;
  prettyWalk(singleton(e), [&](std::size_t depth, std::string_view text) {
    std::string l;
    appendShift(depth, l);
    l += text;
    lines.push_back(std::move(l));
  });
  return lines;
}

void showHtmlFragment(const Html& h, std::string& out) { compactWalk(h, out); }
void renderHtmlFragment(const Html& h, std::string& out) { indentWalk(h, 0, out); }
void prettyHtmlFragment(const Html& h, std::string& out) {
  prettyWalk(h, [&](std::size_t depth, std::string_view text) {
    appendShift(depth, out);
    out += text;
    out += '\n';
  });
}

std::string showHtmlFragment(const Html& h) {
  std::string out;
  showHtmlFragment(h, out);
  return out;
}
std::string renderHtmlFragment(const Html& h) {
  std::string out;
  renderHtmlFragment(h, out);
  return out;
}
std::string prettyHtmlFragment(const Html& h) {
  std::string out;
  prettyHtmlFragment(h, out);
  return out;
}

Html mkHtml(const Html& content) {
  return Html({HtmlTag(std::string(mkHtml_str), mkHtml_attr(), content)});
}

std::string showHtmlInternal(std::string_view docType, const Html& content) {
  std::string out(docType);
  compactWalk(mkHtml(content), out);
  return out;
}

std::string renderHtmlInternal(std::string_view docType, const Html& content) {
  std::string out(docType);
  out += '\n';
  indentWalk(mkHtml(content), 0, out);
  out += '\n';
  return out;
}

std::string prettyHtmlInternal(std::string_view docType, const Html& content) {
  std::string out(docType);
  out += '\n';
  prettyHtmlFragment(mkHtml(content), out);
  return out;
}

void forceAll(const Html& h) {
  // Shared sub-fragments are visited once, so a fragment that shares its parts many times
  // over costs the size of its nodes, not of its unfolded tree.
  std::unordered_set<const detail::HtmlRep*> seen;
  std::vector<const detail::HtmlRep*> stack;
  if (h.rep()) stack.push_back(h.rep());
  while (!stack.empty()) {
    const detail::HtmlRep* r = stack.back();
    stack.pop_back();
    for (const Item& item : r->items) {
      const Html* next = nullptr;
      if (const auto* lazy = std::get_if<::zelbase::Lazy<Html>>(&item))
        next = &lazy->force();
      else
        next = &std::get<HtmlElement>(item).rep()->content;
      if (next->rep() && seen.insert(next->rep()).second) stack.push_back(next->rep());
    }
  }
}

HtmlAttr htmlAttr(std::string name, const Html& h) {
  // The rendered markup is escaped like any other value, so that a quote or "<" in it
  // cannot end the attribute.
  return strAttr(std::move(name), renderHtmlFragment(h));
}

// ---------------------------------------------------------------------------------------
// Text forms

void showStringLiteral(std::string_view s, std::string& out) { ::zelbase::text::showLitString(s, out); }

}  // namespace tessaly::Text::XHtml::Internals
