// The renderers: compact (no whitespace added), indenting (a newline and the indentation
// before the ">" of every tag) and line-per-tag (one line for each text and each tag,
// three blanks a level), for fragments and for pages with a document type declaration.
//
// Each renderer appends to one output string in document order. The output is reserved at
// once from the measures the top node records (when no deferred part is inside), and the
// pieces are collected in a buffer on the stack and handed on in large pieces. A tag's
// start and end texts are made once, in its head, for every tag that shares it; the
// indenting renderer makes each depth's whitespace once per rendering. Deferred parts are
// computed as the walk reaches them; when one fails, what was rendered before it stays in
// the output.
//
// Recursion: none. walkTree keeps the ranges still to visit, with the end tags that follow
// them, on an explicit stack, so a page nested to any depth renders in a loop.

#include <algorithm>
#include <cstring>

#include "tessaly/Text/XHtml/Internals.hpp"

namespace tessaly::Text::XHtml::Internals {

using detail::EmptyForm;
using detail::Node;
using detail::NodeKind;
using detail::unknownMeasure;

bool isValidHtmlITag(std::string_view name) noexcept {
  // Every listed name has 2 to 8 letters and starts with one of a, b, c, f, h, i, l, m, p.
  if (name.size() < 2 || name.size() > 8) return false;
  switch (name[0]) {
    case 'a':
    case 'b':
    case 'c':
    case 'f':
    case 'h':
    case 'i':
    case 'l':
    case 'm':
    case 'p': break;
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
    std::size_t depth;  // the depth of these items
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
    if (!head.hasNewline) [[likely]]
      return tagText;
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
    if (blanks_.size() < 3 * depth) [[unlikely]]
      grow(3 * depth);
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
    prettyWalk(
        h, [&](std::size_t depth, std::string_view text) __attribute__((always_inline)) {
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

}  // namespace tessaly::Text::XHtml::Internals
