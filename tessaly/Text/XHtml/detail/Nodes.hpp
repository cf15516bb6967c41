#pragma once
// Part of the module tessaly::Text::XHtml::Internals, for the library's own source files
// only: making nodes and walking the top level of a fragment.
//
// Every node comes from the shared pool of small blocks and goes back in
// Node::operator delete (Internals.cpp). A sequence node and an inline text node carry
// their children or characters in the same block, after the node. The measures a node
// records saturate at unknownMeasure.
//
// Recursion: none. walkTopLevel keeps the sequences and deferred parts still to visit on
// an explicit stack, so fragments nested to any depth are walked in a loop.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "tessaly/Text/XHtml/Internals.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Pool.hpp"
#include "zelbase/Ref.hpp"

namespace tessaly::Text::XHtml::Internals {

using NodeRef = ::zelbase::Ref<const detail::Node>;

// The library's way into the node that a fragment or an element holds.
struct HtmlAccess {
  static const NodeRef& ref(const Html& h) noexcept { return h.rep_; }
  static const NodeRef& ref(const HtmlElement& e) noexcept { return e.rep_; }
  static Html fragment(NodeRef n) noexcept { return Html(std::move(n)); }
  static HtmlElement element(NodeRef n) noexcept { return HtmlElement(std::move(n)); }
};

}  // namespace tessaly::Text::XHtml::Internals

// What follows is used inside the library only and is not exported from it.
#pragma GCC visibility push(hidden)

namespace tessaly::Text::XHtml::Internals::detail {

// Every node is allocated here and freed in Node::operator delete, from the shared pool of
// small blocks (a block may be given back on any thread).
inline void* allocateNode(std::size_t bytes) { return ::zelbase::poolAllocate(bytes); }
inline void freeNode(void* p, std::size_t bytes) noexcept { ::zelbase::poolFree(p, bytes); }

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
inline std::uint32_t measure(std::uint64_t n) noexcept {
  return n >= unknownMeasure ? unknownMeasure : static_cast<std::uint32_t>(n);
}
inline std::uint32_t addMeasures(std::uint32_t a, std::uint32_t b) noexcept {
  if (a == unknownMeasure || b == unknownMeasure) return unknownMeasure;
  return measure(std::uint64_t{a} + b);
}

// A sequence node of n >= 2 parts, the i-th being take(i) (taken in order, not throwing).
template <class Take>
Html makeSeq(std::size_t n, Take take) {
  constexpr std::size_t maxParts = (std::numeric_limits<std::size_t>::max() - sizeof(SeqNode)) / sizeof(Html);
  if (n > maxParts) ::zelbase::raise("Html: too many parts");
  void* mem = allocateNode(sizeof(SeqNode) + n * sizeof(Html));
  auto* seq = ::new (mem) SeqNode(n);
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

// A text node of n > 0 characters written by fill(chars) (which must not throw), or
// noHtml when n is 0.
template <class Fill>
Html makeInlineText(std::size_t n, Fill fill) {
  if (n == 0) return Html();
  if (n > std::numeric_limits<std::size_t>::max() - sizeof(InlineTextNode)) ::zelbase::raise("Html: text too long");
  void* mem = allocateNode(sizeof(InlineTextNode) + n);
  auto* t = ::new (mem) InlineTextNode(n);
  fill(t->chars());
  return HtmlAccess::fragment(NodeRef(static_cast<const Node*>(t), ::zelbase::freshNode));
}

// A tag node of the head and the content, with its measures.
NodeRef makeTag(HeadRef head, Html content);
// A deferred node.
NodeRef makeLazy(::zelbase::Lazy<Html> later);
// A fresh head (counted, unless permanent).
HeadRef makeHead(std::string name, HtmlAttrs attrs, bool permanent = false);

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
      enter(asSeq(n).begin(), asSeq(n).end());
    } else if (OpenDeferred && n->kind == NodeKind::Lazy) {
      const Html& later = asLazy(n).later.force();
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

}  // namespace tessaly::Text::XHtml::Internals::detail

#pragma GCC visibility pop
