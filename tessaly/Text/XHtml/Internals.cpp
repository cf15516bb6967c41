// The element tree: node memory, fragments, elements and joining.
//
// A fragment is one reference to an immutable node, or null when empty. A node is text
// (stored escaped, its characters moved in or following the node), a tag (a shared head
// with the name and attributes, and the content as a fragment), a sequence (its parts
// following the node in the same block) or a deferred part. Joining refers to the parts
// instead of copying them. Nodes come from the shared pool (detail/Nodes.hpp) and go back
// through Node::operator delete, by kind.
//
// Recursion: none. A node's children are released through Ref, which queues the releases,
// so freeing a tree of any depth is a loop; the walks over the top level and the deep walk
// of forceAll keep explicit stacks.
//
// Escaping is in Internals/Escaping.cpp, the primitives and combinators in
// Internals/Combinators.cpp, the renderers in Internals/Rendering.cpp and the stream
// output in Internals/TextForms.cpp.

#include "tessaly/Text/XHtml/Internals.hpp"

#include <unordered_set>

#include "tessaly/Text/XHtml/detail/Nodes.hpp"

namespace tessaly::Text::XHtml::Internals {

using detail::EmptyForm;
using detail::Node;
using detail::NodeKind;
using detail::unknownMeasure;

namespace {

[[noreturn]] void missingField(const char* field) {
  throw ::zelbase::Error(std::string("No match in record selector ") + field);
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

NodeRef makeTag(HeadRef head, Html content) {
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

NodeRef makeLazy(::zelbase::Lazy<Html> later) { return makeNode<LazyNode>(std::move(later)); }

HeadRef makeHead(std::string name, HtmlAttrs attrs, bool permanent) {
  return HeadRef(new TagHead(std::move(name), std::move(attrs), permanent));
}

}  // namespace detail

// ---------------------------------------------------------------------------------------
// The tree

Html::Html(std::vector<HtmlElement> elements) {
  if (elements.empty()) return;
  if (elements.size() == 1) {
    rep_ = std::move(elements[0].rep_);
    return;
  }
  *this = detail::makeSeq(elements.size(), [&](std::size_t i) { return HtmlAccess::fragment(std::move(elements[i].rep_)); });
}

Html Html::lazy(::zelbase::Lazy<Html> later) {
  if (later.isReady()) return later.force();
  return HtmlAccess::fragment(detail::makeLazy(std::move(later)));
}

std::vector<HtmlElement> Html::getHtmlElements() const {
  std::vector<HtmlElement> out;
  detail::forEachTopLevel(*this, [&](const Html& slot) {
    out.push_back(HtmlAccess::element(HtmlAccess::ref(slot)));
    return true;
  });
  return out;
}

Html operator+(Html a, Html b) {
  if (!a.rep()) return b;
  if (!b.rep()) return a;
  return detail::makeSeq(2, [&](std::size_t i) { return std::move(i == 0 ? a : b); });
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
  return detail::makeSeq(nonEmpty, [&](std::size_t) {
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
  return HtmlAccess::element(detail::makeNode<detail::StringTextNode>(std::move(text).take()));
}

HtmlElement HtmlTag(StringArg markupTag, HtmlAttrs markupAttrs, Html markupContent) {
  return HtmlAccess::element(detail::makeTag(detail::makeHead(std::move(markupTag).take(), std::move(markupAttrs)), std::move(markupContent)));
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
// Deep evaluation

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

}  // namespace tessaly::Text::XHtml::Internals
