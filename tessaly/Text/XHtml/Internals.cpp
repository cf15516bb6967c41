#include "tessaly/Text/XHtml/Internals.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>
#include <unordered_set>

#include "zelbase/Pool.hpp"
#include "zelbase/Show.hpp"

namespace tessaly::Text::XHtml::Internals {

using detail::EmptyForm;
using detail::Node;
using detail::NodeKind;
using detail::unknownMeasure;
using NodeRef = ::zelbase::Ref<const Node>;

struct HtmlAccess {
  static const NodeRef& ref(const Html& h) noexcept { return h.rep_; }
  static const NodeRef& ref(const HtmlElement& e) noexcept { return e.rep_; }
  static Html fragment(NodeRef n) noexcept { return Html(std::move(n)); }
  static HtmlElement element(NodeRef n) noexcept { return HtmlElement(std::move(n)); }
};

namespace {

// ---------------------------------------------------------------------------------------
// Node memory and measures

// Every node is allocated here and freed in Node::operator delete, from the shared pool of
// small blocks (a block may be given back on any thread).
void* allocateNode(std::size_t bytes) { return ::zelbase::poolAllocate(bytes); }
void freeNode(void* p, std::size_t bytes) noexcept { ::zelbase::poolFree(p, bytes); }

template <class N, class... Args>
NodeRef makeNode(Args&&... args) {
  void* mem = allocateNode(sizeof(N));
  const N* n = nullptr;
  try {
    n = ::new (mem) N(std::forward<Args>(args)...);
  } catch (...) {
    freeNode(mem, sizeof(N));
    throw;
  }
  return NodeRef(static_cast<const Node*>(n), ::zelbase::freshNode);
}

// Measures add up to 32 bits; a larger or unknown one is unknownMeasure.
std::uint32_t measure(std::uint64_t n) noexcept {
  return n >= unknownMeasure ? unknownMeasure : static_cast<std::uint32_t>(n);
}
std::uint32_t addMeasures(std::uint32_t a, std::uint32_t b) noexcept {
  if (a == unknownMeasure || b == unknownMeasure) return unknownMeasure;
  return measure(std::uint64_t{a} + b);
}

// A sequence node of n >= 2 parts, the i-th being take(i) (taken in order, not throwing).
template <class Take>
Html makeSeq(std::size_t n, Take take) {
  constexpr std::size_t maxParts = (std::numeric_limits<std::size_t>::max() - sizeof(detail::SeqNode)) / sizeof(Html);
  if (n > maxParts) ::zelbase::raise("Html: too many parts");
  void* mem = allocateNode(sizeof(detail::SeqNode) + n * sizeof(Html));
  auto* seq = ::new (mem) detail::SeqNode(n);
  Html* kids = reinterpret_cast<Html*>(seq + 1);
  for (std::size_t i = 0; i < n; ++i) {
    const Html* slot = ::new (kids + i) Html(take(i));
    const Node* k = slot->rep();
    if (!k) continue;
    seq->nonEmpty = seq->nonEmpty || k->nonEmpty;
    seq->compact = addMeasures(seq->compact, k->compact);
    seq->lines = addMeasures(seq->lines, k->lines);
    seq->depthSum = addMeasures(seq->depthSum, k->depthSum);
  }
  return HtmlAccess::fragment(NodeRef(static_cast<const Node*>(seq), ::zelbase::freshNode));
}

// Calls f(slot) for every top-level item of h in order (slot is an Html holding just that
// item) and stops early when f returns false. The items are the elements and, unless
// OpenDeferred, the deferred parts; with OpenDeferred a deferred part is computed and its
// items take its place. Sequences and deferred parts may nest to any depth: the ranges
// still to visit are kept on an explicit stack, and a range whose last item is entered is
// dropped first.
template <bool OpenDeferred, class F>
void walkTopLevel(const Html& h, F&& f) {
  struct Range {
    const Html* it;
    const Html* end;
  };
  std::vector<Range> stack;
  Range cur{&h, &h + 1};
  auto enter = [&](const Html* b, const Html* e) {
    if (cur.it != cur.end) stack.push_back(cur);
    cur = {b, e};
  };
  for (;;) {
    if (cur.it == cur.end) {
      if (stack.empty()) return;
      cur = stack.back();
      stack.pop_back();
      continue;
    }
    const Html& slot = *cur.it++;
    const Node* n = slot.rep();
    if (!n) continue;
    if (n->kind == NodeKind::Seq) {
      enter(detail::asSeq(n).begin(), detail::asSeq(n).end());
    } else if (OpenDeferred && n->kind == NodeKind::Lazy) {
      const Html& later = detail::asLazy(n).later.force();
      enter(&later, &later + 1);
    } else if (!f(slot)) {
      return;
    }
  }
}

// Every top-level element of h, deferred parts computed.
template <class F>
void forEachTopLevel(const Html& h, F&& f) {
  walkTopLevel<true>(h, std::forward<F>(f));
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

// Escaping writes through a sink: CountSink measures the escaped form, CopySink writes it
// into storage of that size, so text is escaped straight into its node.
struct CountSink {
  std::size_t n = 0;
  void put(const char*, std::size_t k) noexcept { n += k; }
};
struct CopySink {
  char* p;
  void put(const char* s, std::size_t k) noexcept {
    std::memcpy(p, s, k);
    p += k;
  }
};
struct StringSink {
  std::string& out;
  void put(const char* s, std::size_t k) { out.append(s, k); }
};

template <class Sink>
void fixCharWith(char32_t c, Sink& out) {
  switch (c) {
    case U'<': out.put("&lt;", 4); return;
    case U'>': out.put("&gt;", 4); return;
    case U'&': out.put("&amp;", 5); return;
    case U'"': out.put("&quot;", 6); return;
    default: break;
  }
  if (c < 128) {
    const char b = static_cast<char>(c);
    out.put(&b, 1);
    return;
  }
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;  // not a code point
  char buf[16];
  char* e = buf + sizeof buf;
  char* q = e;
  *--q = ';';
  do {
    *--q = static_cast<char>('0' + c % 10);
    c /= 10;
  } while (c != 0);
  *--q = '#';
  *--q = '&';
  out.put(q, static_cast<std::size_t>(e - q));
}

void appendFixChar(char32_t c, std::string& out) {
  StringSink sink{out};
  fixCharWith(c, sink);
}

// The bytes that escaping copies unchanged: ASCII other than the four markup characters.
constexpr std::array<bool, 256> plainBytes = [] {
  std::array<bool, 256> t{};
  for (int b = 0; b < 128; ++b) t[static_cast<std::size_t>(b)] = b != '<' && b != '>' && b != '&' && b != '"';
  return t;
}();

template <class Sink>
void escapeWith(std::string_view s, Sink& out) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // A run of plain bytes is written at once.
    std::size_t j = i;
    while (j < n && plainBytes[static_cast<unsigned char>(s[j])]) ++j;
    if (j != i) {
      out.put(s.data() + i, j - i);
      i = j;
      if (i == n) return;
    }
    if (static_cast<unsigned char>(s[i]) < 0x80)
      fixCharWith(static_cast<char32_t>(s[i++]), out);
    else
      fixCharWith(decodeUtf8(s, i), out);
  }
}

// What escaping adds to the length of each byte: the entity's length less one for the
// four markup characters, nothing for other ASCII, `decodeAt` from 0x80 up.
constexpr std::uint8_t decodeAt = 0xFF;
constexpr std::array<std::uint8_t, 256> escapeGrowth = [] {
  std::array<std::uint8_t, 256> t{};
  t['<'] = 3;
  t['>'] = 3;
  t['&'] = 4;
  t['"'] = 5;
  for (std::size_t b = 0x80; b < 256; ++b) t[b] = decodeAt;
  return t;
}();

// Writes the escaped form of s from `out` on (room for escapedSize(s) bytes); returns its
// end. Byte by byte: the texts of a page are mostly short.
char* escapeInto(std::string_view s, char* out) noexcept {
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    switch (escapeGrowth[static_cast<unsigned char>(c)]) {
      case 0:
        *out++ = c;
        ++i;
        continue;
      case decodeAt: {
        CopySink sink{out};
        fixCharWith(decodeUtf8(s, i), sink);
        out = sink.p;
        continue;
      }
      default: {
        CopySink sink{out};
        fixCharWith(static_cast<char32_t>(c), sink);
        out = sink.p;
        ++i;
        continue;
      }
    }
  }
  return out;
}

// The length of the escaped form of s.
std::size_t escapedSize(std::string_view s) noexcept {
  std::size_t extra = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::uint8_t g = escapeGrowth[static_cast<unsigned char>(s[i])];
    if (g == decodeAt) [[unlikely]] {
      // From the first byte that is not ASCII on, code points are decoded.
      CountSink count;
      escapeWith(s.substr(i), count);
      return i + extra + count.n;
    }
    extra += g;
  }
  return s.size() + extra;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The nodes

namespace detail {

namespace {
template <class N>
void destroyNode(Node* p, std::size_t bytes) noexcept {
  auto* n = static_cast<N*>(p);
  n->~N();
  freeNode(n, bytes);
}
}  // namespace

void Node::operator delete(Node* p, std::destroying_delete_t) noexcept {
  switch (p->kind) {
    case NodeKind::Text:
      if (p->textInline) return destroyNode<InlineTextNode>(p, sizeof(InlineTextNode) + static_cast<TextNode*>(p)->size);
      return destroyNode<StringTextNode>(p, sizeof(StringTextNode));
    case NodeKind::Tag: return destroyNode<TagNode>(p, sizeof(TagNode));
    case NodeKind::Lazy: return destroyNode<LazyNode>(p, sizeof(LazyNode));
    case NodeKind::Seq: {
      const std::size_t count = static_cast<SeqNode*>(p)->count;
      Html* kids = std::launder(reinterpret_cast<Html*>(static_cast<SeqNode*>(p) + 1));
      for (std::size_t i = count; i-- > 0;) kids[i].~Html();
      return destroyNode<SeqNode>(p, sizeof(SeqNode) + count * sizeof(Html));
    }
  }
}

TagHead::TagHead(std::string n, HtmlAttrs a, bool permanentHead)
    : name(std::move(n)), attrs(std::move(a)), permanent(permanentHead) {
  std::size_t size = 2 + name.size();
  for (const HtmlAttr& x : attrs) size += 4 + x.name().size() + x.value().size();
  start.reserve(size);
  renderTag(false, name, attrs, "", start);
  startEmpty.reserve(size + 2);
  renderTag(true, name, attrs, "", startEmpty);
  renderEndTag(name, "", end);
  validITag = isValidHtmlITag(name);
  hasNewline = start.find('\n') != std::string::npos;
}

const std::string& TextNode::asString() const {
  if (!textInline) return static_cast<const StringTextNode*>(this)->owned;
  const auto& self = static_cast<const InlineTextNode&>(*this);
  if (const std::string* made = self.copy.load(std::memory_order_acquire)) return *made;
  auto* made = new std::string(data, size);
  const std::string* first = nullptr;
  if (self.copy.compare_exchange_strong(first, made, std::memory_order_acq_rel, std::memory_order_acquire))
    return *made;
  delete made;  // another thread made it first
  return *first;
}

}  // namespace detail

namespace {

// A tag node and its measures.
NodeRef makeTag(detail::HeadRef head, Html content) {
  void* mem = allocateNode(sizeof(detail::TagNode));
  auto* t = ::new (mem) detail::TagNode(std::move(head), std::move(content));
  const detail::TagHead& h = *t->head;
  const Node* inner = t->content.rep();
  if (!h.validITag || (inner && inner->nonEmpty))
    t->emptyForm = EmptyForm::No;
  else if (!inner)
    t->emptyForm = EmptyForm::Yes;
  else
    t->emptyForm = EmptyForm::Unknown;  // decided when the deferred content is computed
  switch (t->emptyForm) {
    case EmptyForm::Yes:
      t->compact = measure(h.startEmpty.size());
      t->lines = 1;
      break;
    case EmptyForm::No:
      if (inner) {
        t->compact = addMeasures(measure(h.start.size() + h.end.size()), inner->compact);
        t->lines = addMeasures(inner->lines, 2);
        t->depthSum = addMeasures(inner->depthSum, inner->lines);
      } else {
        t->compact = measure(h.start.size() + h.end.size());
        t->lines = 2;
      }
      break;
    case EmptyForm::Unknown:
      t->compact = t->lines = t->depthSum = unknownMeasure;
      break;
  }
  return NodeRef(static_cast<const Node*>(t), ::zelbase::freshNode);
}

NodeRef makeLazy(::zelbase::Lazy<Html> later) { return makeNode<detail::LazyNode>(std::move(later)); }

detail::HeadRef makeHead(std::string name, HtmlAttrs attrs, bool permanent = false) {
  return detail::HeadRef(new detail::TagHead(std::move(name), std::move(attrs), permanent));
}

// A text node of n > 0 characters written by fill(chars) (which must not throw), or
// noHtml when n is 0.
template <class Fill>
Html makeInlineText(std::size_t n, Fill fill) {
  if (n == 0) return Html();
  if (n > std::numeric_limits<std::size_t>::max() - sizeof(detail::InlineTextNode)) ::zelbase::raise("Html: text too long");
  void* mem = allocateNode(sizeof(detail::InlineTextNode) + n);
  auto* t = ::new (mem) detail::InlineTextNode(n);
  fill(t->chars());
  return HtmlAccess::fragment(NodeRef(static_cast<const Node*>(t), ::zelbase::freshNode));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The tree

Html::Html(std::vector<HtmlElement> elements) {
  if (elements.empty()) return;
  if (elements.size() == 1) {
    rep_ = std::move(elements[0].rep_);
    return;
  }
  *this = makeSeq(elements.size(), [&](std::size_t i) { return HtmlAccess::fragment(std::move(elements[i].rep_)); });
}

Html Html::lazy(::zelbase::Lazy<Html> later) {
  if (later.isReady()) return later.force();
  return HtmlAccess::fragment(makeLazy(std::move(later)));
}

std::vector<HtmlElement> Html::getHtmlElements() const {
  std::vector<HtmlElement> out;
  forEachTopLevel(*this, [&](const Html& slot) {
    out.push_back(HtmlAccess::element(HtmlAccess::ref(slot)));
    return true;
  });
  return out;
}

Html operator+(Html a, Html b) {
  if (!a.rep()) return b;
  if (!b.rep()) return a;
  return makeSeq(2, [&](std::size_t i) { return std::move(i == 0 ? a : b); });
}

namespace {

// The sequence of the non-empty parts, each copied or moved by take(part).
template <class Parts, class Take>
Html concatWith(Parts&& parts, Take take) {
  std::size_t nonEmpty = 0;
  auto* only = parts.data();
  for (auto& p : parts) {
    if (p.rep()) {
      only = &p;
      ++nonEmpty;
    }
  }
  if (nonEmpty == 0) return Html();
  if (nonEmpty == 1) return take(*only);
  auto* next = parts.data();
  const std::size_t size = parts.size();
  return makeSeq(nonEmpty, [&](std::size_t) {
    while (!next->rep()) ++next;
    // Taking a part writes its count and reads its measures: start loading a later one.
    constexpr std::size_t ahead = 8;
    if (static_cast<std::size_t>(next - parts.data()) + ahead < size) __builtin_prefetch(next[ahead].rep(), 1);
    return take(*next++);
  });
}

}  // namespace

Html concatFragments(std::span<const Html> parts) {
  return concatWith(parts, [](const Html& p) { return p; });
}

Html concatFragments(const std::vector<Html>& parts) { return concatFragments(std::span<const Html>(parts)); }

Html concatFragments(std::vector<Html>&& parts) {
  return concatWith(parts, [](Html& p) { return std::move(p); });
}

const std::string& HtmlElement::htmlString() const {
  if (!isHtmlString()) missingField("htmlString");
  return detail::asText(rep_.get()).asString();
}

HtmlElement HtmlString(StringArg text) {
  return HtmlAccess::element(makeNode<detail::StringTextNode>(std::move(text).take()));
}

HtmlElement HtmlTag(StringArg markupTag, HtmlAttrs markupAttrs, Html markupContent) {
  return HtmlAccess::element(makeTag(makeHead(std::move(markupTag).take(), std::move(markupAttrs)), std::move(markupContent)));
}

const std::string& markupTag(const HtmlElement& e) {
  if (!e.isHtmlTag()) missingField("markupTag");
  return detail::asTag(e.rep()).head->name;
}
const HtmlAttrs& markupAttrs(const HtmlElement& e) {
  if (!e.isHtmlTag()) missingField("markupAttrs");
  return detail::asTag(e.rep()).head->attrs;
}
const Html& markupContent(const HtmlElement& e) {
  if (!e.isHtmlTag()) missingField("markupContent");
  return detail::asTag(e.rep()).content;
}

// ---------------------------------------------------------------------------------------
// Escaping

std::string fixChar(char32_t c) {
  std::string out;
  appendFixChar(c, out);
  return out;
}

void appendEscaped(std::string_view s, std::string& out) {
  const std::size_t n = escapedSize(s);
  const std::size_t old = out.size();
  out.resize(old + n);
  escapeInto(s, out.data() + old);
}

std::string stringToHtmlString(std::string_view s) {
  std::string out;
  appendEscaped(s, out);
  return out;
}

Html stringToHtmlFragment(std::string_view s) {
  // Escaping makes at most 8 bytes of one (a byte that is not UTF-8 becomes "&#65533;"), so
  // a short text is escaped in one pass into a buffer and then copied into its node.
  constexpr std::size_t shortText = 64;
  if (s.size() <= shortText) {
    char buf[8 * shortText];
    const std::size_t n = static_cast<std::size_t>(escapeInto(s, buf) - buf);
    return makeInlineText(n, [&](char* chars) noexcept { std::memcpy(chars, buf, n); });
  }
  return makeInlineText(escapedSize(s), [&](char* chars) noexcept { escapeInto(s, chars); });
}

Html codePointsToHtmlFragment(const char32_t* cs, std::size_t n) {
  CountSink count;
  for (std::size_t i = 0; i < n; ++i) fixCharWith(cs[i], count);
  return makeInlineText(count.n, [&](char* chars) noexcept {
    CopySink sink{chars};
    for (std::size_t i = 0; i < n; ++i) fixCharWith(cs[i], sink);
  });
}

// ---------------------------------------------------------------------------------------
// Primitives

bool isNoHtml(const Html& h) {
  const Node* n = h.rep();
  if (!n) return true;
  if (n->nonEmpty) return false;
  bool any = false;
  forEachTopLevel(h, [&](const Html&) {
    any = true;
    return false;
  });
  return !any;
}

Html tag(StringArg name, Html content) { return Html(HtmlTag(std::move(name), {}, std::move(content))); }

Html itag(StringArg name) { return tag(std::move(name), Html()); }

Html primHtml(StringArg s) {
  std::string text = std::move(s).take();
  if (text.empty()) return Html();
  return Html(HtmlString(std::move(text)));
}

HtmlAttr emptyAttr(StringArg name) {
  std::string n = std::move(name).take();
  std::string value = n;
  return HtmlAttr(std::move(n), std::move(value));
}

HtmlAttr intAttr(StringArg name, std::int64_t n) {
  std::string value;
  if (n < 0) {
    value += '-';
    appendDecimal(0 - static_cast<std::uint64_t>(n), value);
  } else {
    appendDecimal(static_cast<std::uint64_t>(n), value);
  }
  return HtmlAttr(std::move(name), std::move(value));
}

HtmlAttr strAttr(StringArg name, std::string_view value) {
  return HtmlAttr(std::move(name), stringToHtmlString(value));
}

std::pair<std::string, std::string> htmlAttrPair(const HtmlAttr& a) { return {a.name(), a.value()}; }

// ---------------------------------------------------------------------------------------
// Attributes on fragments

namespace {

// Rewrites the attribute list of every top-level tag. Deferred parts stay deferred: their
// rewrite is computed when they are.
Html mapTopLevelTags(const Html& h, const std::function<HtmlAttrs(const HtmlAttrs&)>& f) {
  if (!h.rep()) return h;
  std::vector<Html> out;
  walkTopLevel<false>(h, [&](const Html& slot) {
    const Node* n = slot.rep();
    if (n->kind == NodeKind::Tag) {
      const detail::TagNode& t = detail::asTag(n);
      out.push_back(HtmlAccess::fragment(makeTag(makeHead(t.head->name, f(t.head->attrs)), t.content)));
    } else if (n->kind == NodeKind::Lazy) {
      out.push_back(HtmlAccess::fragment(makeLazy(::zelbase::Lazy<Html>::apply(
          [f](const Html& later) { return mapTopLevelTags(later, f); }, detail::asLazy(n).later))));
    } else {
      out.push_back(slot);
    }
    return true;
  });
  return concatFragments(std::move(out));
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

TagBuilder::TagBuilder(StringArg name, HtmlAttrs attrs) : head_(makeHead(std::move(name).take(), std::move(attrs))) {}

TagBuilder::TagBuilder(detail::PermanentTag, StringArg name, HtmlAttrs attrs)
    : head_(makeHead(std::move(name).take(), std::move(attrs), true)) {}

Html TagBuilder::operator()(const Html& content) const { return HtmlAccess::fragment(makeTag(head_, content)); }
Html TagBuilder::operator()(Html&& content) const { return HtmlAccess::fragment(makeTag(head_, std::move(content))); }

const std::string& TagBuilder::name() const noexcept { return head_->name; }
const HtmlAttrs& TagBuilder::attrs() const noexcept { return head_->attrs; }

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
  static const HtmlAttrs& attrs = *new HtmlAttrs{strAttr("xmlns", xhtmlNamespace)};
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

bool emptyForm(const detail::TagNode& t) {
  switch (t.emptyForm) {
    case EmptyForm::Yes: return true;
    case EmptyForm::No: return false;
    case EmptyForm::Unknown: break;
  }
  return isNoHtml(t.content);
}

// Reserves room for `more` bytes after what out holds (nothing when that cannot be).
void reserveMore(std::string& out, std::uint64_t more) {
  if (more <= out.max_size() - out.size()) out.reserve(out.size() + static_cast<std::size_t>(more));
}

// The output of each renderer is bounded by the measures of the top node: the compact
// rendering exactly; the line-per-tag one adds a newline and three blanks per level to
// every line; the indenting one adds to every tag's start and end at most a newline, the
// tabs of its indentation and seven blanks.
void reserveCompact(const Html& h, std::string& out) {
  if (const Node* n = h.rep(); n && n->compact != unknownMeasure) reserveMore(out, n->compact);
}
void reservePretty(const Html& h, std::string& out) {
  const Node* n = h.rep();
  if (!n || n->compact == unknownMeasure || n->lines == unknownMeasure || n->depthSum == unknownMeasure) return;
  reserveMore(out, std::uint64_t{n->compact} + n->lines + 3 * std::uint64_t{n->depthSum});
}
void reserveIndented(const Html& h, std::int64_t indent, std::string& out) {
  const Node* n = h.rep();
  if (!n || n->compact == unknownMeasure || n->lines == unknownMeasure || n->depthSum == unknownMeasure) return;
  const std::uint64_t perTag = 9 + static_cast<std::uint64_t>(std::max<std::int64_t>(indent, 0) / 8);
  std::uint64_t ws = 0;
  if (__builtin_mul_overflow(perTag, std::uint64_t{n->lines}, &ws)) return;
  reserveMore(out, std::uint64_t{n->compact} + ws + n->depthSum / 4);
}

// Collects a renderer's output in a local buffer and hands it on in large pieces, so that
// writing one short piece of markup costs a copy, not a call into the string.
class Writer {
public:
  explicit Writer(std::string& out) noexcept : out_(out) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  [[gnu::always_inline]] void put(std::string_view s) {
    if (s.size() > static_cast<std::size_t>(end_ - p_)) [[unlikely]] {
      flush();
      if (s.size() > sizeof buf_) {
        out_.append(s);
        return;
      }
    }
    copy(s.data(), s.size(), p_);
    p_ += s.size();
  }
  [[gnu::always_inline]] void put(char c) {
    if (p_ == end_) flush();
    *p_++ = c;
  }
  // Hands on what is buffered; called at the end of a rendering.
  void flush() {
    out_.append(buf_, static_cast<std::size_t>(p_ - buf_));
    p_ = buf_;
  }

private:
  // Most pieces are a few bytes long: those are copied with fixed-size moves (two that
  // may overlap) instead of a call.
  [[gnu::always_inline]] static void copy(const char* from, std::size_t n, char* to) noexcept {
    if (n >= 8 && n <= 16) {
      std::uint64_t a = 0, b = 0;
      std::memcpy(&a, from, 8);
      std::memcpy(&b, from + n - 8, 8);
      std::memcpy(to, &a, 8);
      std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
      std::uint32_t a = 0, b = 0;
      std::memcpy(&a, from, 4);
      std::memcpy(&b, from + n - 4, 4);
      std::memcpy(to, &a, 4);
      std::memcpy(to + n - 4, &b, 4);
    } else if (n > 0 && n < 4) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    } else if (n > 16) {
      std::memcpy(to, from, n);
    }
  }

  std::string& out_;
  char buf_[16384];
  char* p_ = buf_;
  char* end_ = buf_ + sizeof buf_;
};

// The whitespace the indenting renderer puts before the ">" of a tag at each depth (a
// newline and the indentation), followed by ">" and by " />", made once per depth.
class IndentCache {
public:
  explicit IndentCache(std::int64_t base) : base_(base) { reach(0); }
  // The whitespace of a depth already reached followed by ">" (or " />" when empty).
  std::string_view close(std::size_t depth, bool empty) const noexcept {
    return empty ? forms_[depth].second : forms_[depth].first;
  }
  // Makes the forms of every depth up to d; raises when the indentation leaves the range
  // of the indentation type.
  void reach(std::size_t depth) {
    while (forms_.size() <= depth) {
      const std::size_t d = forms_.size();
      std::int64_t indent = 0;
      if (d > static_cast<std::size_t>(INT64_MAX / 2) ||
          __builtin_add_overflow(base_, static_cast<std::int64_t>(2 * d), &indent))
        ::zelbase::raise("renderHtml': indentation out of range");
      std::string ws;
      appendNl(indent, ws);
      forms_.push_back({ws + ">", ws + " />"});
    }
  }

private:
  std::int64_t base_;
  std::vector<std::pair<std::string, std::string>> forms_;
};

// The walk of every renderer, in document order: v.text(text, depth) for a text element,
// v.start(tag, empty, depth) for a start tag (empty: written in the empty-element form, with
// no content and no end tag) and v.end(tag, depth) for an end tag. Deferred parts are
// computed as they are reached and their elements stand at the depth of the part.
template <class Visitor>
void walkTree(const Html& top, Visitor& v) {
  struct Frame {
    const Html* it;
    const Html* end;
    const detail::TagNode* close;  // the element whose end tag follows these items
    std::size_t depth;             // the depth of these items
  };
  std::vector<Frame> stack;
  Frame cur{&top, &top + 1, nullptr, 0};
  auto enter = [&](const Html* b, const Html* e, const detail::TagNode* close, std::size_t depth) {
    if (cur.it != cur.end || cur.close) stack.push_back(cur);
    cur = {b, e, close, depth};
  };
  for (;;) {
    if (cur.it == cur.end) {
      if (cur.close) v.end(*cur.close, cur.depth - 1);
      if (stack.empty()) return;
      cur = stack.back();
      stack.pop_back();
      continue;
    }
    const Node* n = (cur.it++)->rep();
    // The next sibling is needed once this item is written: start loading it now.
    if (cur.it != cur.end) __builtin_prefetch(cur.it->rep());
    if (!n) continue;
    switch (n->kind) {
      case NodeKind::Text:
        v.text(detail::asText(n).text(), cur.depth);
        break;
      case NodeKind::Seq:
        enter(detail::asSeq(n).begin(), detail::asSeq(n).end(), nullptr, cur.depth);
        break;
      case NodeKind::Lazy: {
        const Html& later = detail::asLazy(n).later.force();
        enter(&later, &later + 1, nullptr, cur.depth);
        break;
      }
      case NodeKind::Tag: {
        const detail::TagNode& t = detail::asTag(n);
        const bool empty = emptyForm(t);
        v.start(t, empty, cur.depth);
        if (!empty) enter(&t.content, &t.content + 1, &t, cur.depth + 1);
        break;
      }
    }
  }
}

// The compact and indenting renderers. With Indent, every tag's start and end get a
// newline and the indentation of its depth before their ">".
template <bool Indent>
class MarkupWriter {
public:
  MarkupWriter(std::string& out, std::int64_t baseIndent) : out_(out), indents_(baseIndent) {}

  void text(std::string_view t, std::size_t) { out_.put(t); }
  void start(const detail::TagNode& t, bool empty, std::size_t depth) {
    const detail::TagHead& head = *t.head;
    if constexpr (Indent) {
      out_.put(head.open());
      out_.put(indents_.close(depth, empty));
      // The content's indentation must exist even when nothing uses it.
      if (!empty) indents_.reach(depth + 1);
    } else {
      out_.put(empty ? head.startEmpty : head.start);
    }
  }
  void end(const detail::TagNode& t, std::size_t depth) {
    const detail::TagHead& head = *t.head;
    if constexpr (Indent) {
      out_.put(head.openEnd());
      out_.put(indents_.close(depth, false));
    } else {
      out_.put(head.end);
    }
  }
  void finish() { out_.flush(); }

private:
  Writer out_;
  IndentCache indents_;
};

template <bool Indent>
void renderWalk(const Html& top, std::int64_t baseIndent, std::string& out) {
  MarkupWriter<Indent> w(out, baseIndent);
  try {
    walkTree(top, w);
  } catch (...) {
    w.finish();  // what was rendered before a deferred part failed stays in out
    throw;
  }
  w.finish();
}

void compactWalk(const Html& h, std::string& out) {
  reserveCompact(h, out);
  renderWalk<false>(h, 0, out);
}

void indentWalk(const Html& h, std::int64_t indent, std::string& out) {
  reserveIndented(h, indent, out);
  renderWalk<true>(h, indent, out);
}

void appendWithoutNewlines(std::string_view s, std::string& out) {
  for (char c : s)
    if (c != '\n') out += c;
}

// The line-per-tag walk: `line(depth, text)` receives each line with its nesting depth; the
// newlines in a tag's name and attributes are left out.
template <class Line>
class LineWriter {
public:
  explicit LineWriter(Line& line) : line_(line) {}

  [[gnu::always_inline]] void text(std::string_view t, std::size_t depth) { line_(depth, t); }
  [[gnu::always_inline]] void start(const detail::TagNode& t, bool empty, std::size_t depth) {
    line_(depth, oneLine(*t.head, empty ? t.head->startEmpty : t.head->start));
  }
  [[gnu::always_inline]] void end(const detail::TagNode& t, std::size_t depth) {
    line_(depth, oneLine(*t.head, t.head->end));
  }

private:
  [[gnu::always_inline]] std::string_view oneLine(const detail::TagHead& head, const std::string& tagText) {
    if (!head.hasNewline) [[likely]] return tagText;
    text_.clear();
    appendWithoutNewlines(tagText, text_);
    return text_;
  }

  Line& line_;
  std::string text_;
};

template <class Line>
void prettyWalk(const Html& top, Line&& line) {
  LineWriter<std::remove_reference_t<Line>> w(line);
  walkTree(top, w);
}

// Blanks for the line-per-tag renderer: three per level.
class ShiftCache {
public:
  [[gnu::always_inline]] std::string_view operator()(std::size_t depth) {
    if (blanks_.size() < 3 * depth) [[unlikely]] grow(3 * depth);
    return std::string_view(blanks_.data(), 3 * depth);
  }

private:
  void grow(std::size_t n) { blanks_.assign(std::max(n, 2 * blanks_.size()), ' '); }

  std::string blanks_;
};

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

void showHtml_(const HtmlElement& e, std::string& out) { compactWalk(Html(e), out); }

void renderHtml_(std::int64_t indent, const HtmlElement& e, std::string& out) { indentWalk(Html(e), indent, out); }

std::vector<std::string> prettyHtml_(const HtmlElement& e) {
  std::vector<std::string> lines;
  ShiftCache shift;
  prettyWalk(Html(e), [&](std::size_t depth, std::string_view text) {
    std::string l;
    l.reserve(3 * depth + text.size());
    l += shift(depth);
    l += text;
    lines.push_back(std::move(l));
  });
  return lines;
}

void showHtmlFragment(const Html& h, std::string& out) { compactWalk(h, out); }
void renderHtmlFragment(const Html& h, std::string& out) { indentWalk(h, 0, out); }
void prettyHtmlFragment(const Html& h, std::string& out) {
  reservePretty(h, out);
  ShiftCache shift;
  Writer w(out);
  try {
    prettyWalk(h, [&](std::size_t depth, std::string_view text) __attribute__((always_inline)) {
      w.put(shift(depth));
      w.put(text);
      w.put('\n');
    });
  } catch (...) {
    w.flush();  // what was rendered before a deferred part failed stays in out
    throw;
  }
  w.flush();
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
  // Never destroyed: pages may be rendered while static objects are destroyed at exit.
  static const TagBuilder& root = *new TagBuilder(detail::permanent, mkHtml_str, mkHtml_attr());
  return root(content);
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
  // Depth first in document order. A node held once can be reached only once; a shared
  // one is visited the first time only, so a fragment that shares its parts many times
  // over costs the size of its nodes, not of its unfolded tree.
  std::unordered_set<const Node*> seen;
  std::vector<const Node*> stack;
  auto visit = [&](const Html& x) {
    const Node* n = x.rep();
    if (!n || n->kind == NodeKind::Text) return;
    if (n->useCount() > 1 && !seen.insert(n).second) return;
    stack.push_back(n);
  };
  visit(h);
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    switch (n->kind) {
      case NodeKind::Text: break;
      case NodeKind::Tag: visit(detail::asTag(n).content); break;
      case NodeKind::Seq: {
        const detail::SeqNode& s = detail::asSeq(n);
        for (const Html* k = s.end(); k != s.begin();) visit(*--k);
        break;
      }
      case NodeKind::Lazy: visit(detail::asLazy(n).later.force()); break;
    }
  }
}

HtmlAttr htmlAttr(StringArg name, const Html& h) {
  // The rendered markup is escaped like any other value, so that a quote or "<" in it
  // cannot end the attribute.
  return strAttr(std::move(name), renderHtmlFragment(h));
}

// ---------------------------------------------------------------------------------------
// Text forms

void showStringLiteral(std::string_view s, std::string& out) { ::zelbase::text::showLitString(s, out); }

std::ostream& operator<<(std::ostream& os, const Html& h) { return os << showHtmlFragment(h); }

std::ostream& operator<<(std::ostream& os, const HtmlElement& e) { return os << showHtmlFragment(Html(e)); }

std::ostream& operator<<(std::ostream& os, const HtmlAttr& a) { return os << ::zelbase::show(a); }

}  // namespace tessaly::Text::XHtml::Internals
