// The primitives and the combinators: empty and text fragments, attribute makers, adding
// and rewriting attributes, and the tag builders.
//
// An attribute's value is stored as the renderers write it (strAttr escapes it here). A
// tag builder holds one head (name, attributes and their renderings); every tag it makes
// refers to that head, so making a tag costs one node. Adding or rewriting the attributes
// of a fragment makes a new head for each top-level tag and keeps the content as it is;
// a deferred part gets a deferred rewrite.
//
// Recursion: none. The top level is walked with an explicit stack (detail/Nodes.hpp); the
// rewrite of a deferred part runs when that part is computed, not inside this walk.

#include "tessaly/Text/XHtml/Internals.hpp"
#include "tessaly/Text/XHtml/detail/Nodes.hpp"

namespace tessaly::Text::XHtml::Internals {

using detail::Node;
using detail::NodeKind;

namespace {

void appendDecimal(std::uint64_t n, std::string& out) {
  char buf[24];
  int k = 0;
  do {
    buf[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (k > 0) out += buf[--k];
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Primitives

bool isNoHtml(const Html& h) {
  const Node* n = h.rep();
  if (!n) return true;
  if (n->nonEmpty) return false;
  bool any = false;
  detail::forEachTopLevel(h, [&](const Html&) {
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
Html mapTopLevelTags(const Html& h, const zelbase::Function<HtmlAttrs(const HtmlAttrs&)>& f) {
  if (!h.rep()) return h;
  std::vector<Html> out;
  detail::walkTopLevel<false>(h, [&](const Html& slot) {
    const Node* n = slot.rep();
    if (n->kind == NodeKind::Tag) {
      const detail::TagNode& t = detail::asTag(n);
      out.push_back(HtmlAccess::fragment(detail::makeTag(detail::makeHead(t.head->name, f(t.head->attrs)), t.content)));
    } else if (n->kind == NodeKind::Lazy) {
      out.push_back(HtmlAccess::fragment(detail::makeLazy(::zelbase::Lazy<Html>::apply(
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

Html changeAttrs(const Html& h, const zelbase::Function<HtmlAttrs(const HtmlAttrs&)>& f) {
  return mapTopLevelTags(h, f);
}

TagBuilder::TagBuilder(StringArg name, HtmlAttrs attrs) : head_(detail::makeHead(std::move(name).take(), std::move(attrs))) {}

TagBuilder::TagBuilder(detail::PermanentTag, StringArg name, HtmlAttrs attrs)
    : head_(detail::makeHead(std::move(name).take(), std::move(attrs), true)) {}

Html TagBuilder::operator()(const Html& content) const { return HtmlAccess::fragment(detail::makeTag(head_, content)); }
Html TagBuilder::operator()(Html&& content) const { return HtmlAccess::fragment(detail::makeTag(head_, std::move(content))); }

const std::string& TagBuilder::name() const noexcept { return head_->name; }
const HtmlAttrs& TagBuilder::attrs() const noexcept { return head_->attrs; }

TagBuilder withAttrs(const TagBuilder& b, const HtmlAttrs& attrs) {
  HtmlAttrs all = b.attrs();
  all.insert(all.end(), attrs.begin(), attrs.end());
  return TagBuilder(b.name(), std::move(all));
}

HtmlAttr htmlAttr(StringArg name, const Html& h) {
  // The rendered markup is escaped like any other value, so that a quote or "<" in it
  // cannot end the attribute.
  return strAttr(std::move(name), renderHtmlFragment(h));
}

}  // namespace tessaly::Text::XHtml::Internals
