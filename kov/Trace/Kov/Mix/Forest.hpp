#pragma once
// Part of the module kov::Trace::Kov::Mix (included by kov/Trace/Kov/Mix.hpp): the nesting
// forest of spans. `createMixEntryDom` turns a list of (span, label) entries into rose trees
// of vorel whose every node carries a span and the labels of the entries placed there, with
// the children of a node lying within its span.
//
// The entries are inserted from the last to the first. Inserting (n, a) into a list of trees
// compares n with the span s of every tree of the list in order: `within` when n lies within
// s, else `encloses` when s lies within n. No flag anywhere: a new leaf (n, [a]) goes in front
// of the list. Some `within`: the entry goes into each such tree (an equal span puts a in
// front of that tree's labels, a smaller one is inserted among its children by the same
// rule). Otherwise a new tree (n, [a]) takes the enclosed trees, in order, as its children and
// goes in front of the others. Spans are evaluated as they are compared; labels never are.
//
// The insertion works on nodes of its own (a tree of indices, grown in place) and builds the
// vorel trees once at the end, so nothing recurses along the nesting depth or the number of
// entries. Trees handed in (addNodeToList, addNodeToTree) are taken apart only where the entry
// goes; every other tree is returned as the very same node.

#include <iterator>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Tree/Core.hpp"
#include "vorel/Data/Tree/Folds.hpp"
#include "vorel/Data/Tree/Text.hpp"

#include "kov/Trace/Kov/Util.hpp"

namespace kov::Trace::Kov::Mix {

// A node's label: the span and the labels of the entries with that span, in input order.
template <class L>
using MixEntryDomLabel = std::pair<Util::KovPos, std::vector<L>>;
template <class L>
using MixEntryDomTree = vorel::Data::Tree::Tree<MixEntryDomLabel<L>>;
template <class L>
using MixEntryDom = vorel::Data::Tree::Forest<MixEntryDomLabel<L>>;

namespace detail {

template <class S>
[[nodiscard]] zelbase::Lazy<Util::KovPos> spanCell(S&& s) {
  if constexpr (zelbase::isLazy<std::remove_cvref_t<S>>)
    return std::forward<S>(s);
  else
    return zelbase::Lazy<Util::KovPos>(Util::KovPos(std::forward<S>(s)));
}

template <class L>
class DomBuilder {
public:
  using Tree = MixEntryDomTree<L>;
  using Forest = MixEntryDom<L>;
  static constexpr std::size_t top = static_cast<std::size_t>(-1);

  DomBuilder() = default;
  // Starts from a forest handed in: each tree is one node, taken apart only when needed.
  explicit DomBuilder(const Forest& f) {
    for (auto it = f.rbegin(); it != f.rend(); ++it) topRev_.push_back(adopt(*it));
  }

  // `addNodeToList` of (n, a) into the top-level list.
  void addToList(const zelbase::Lazy<Util::KovPos>& n, const L& a) { run(n, a, top); }

  // `addNodeToTree` of (n, a) into the single top-level tree.
  void addToTree(const zelbase::Lazy<Util::KovPos>& n, const L& a) {
    const std::size_t t = topRev_.front();
    if (n.force() == spanOf(t)) {
      open(t);
      nodes_[t].labelsRev.push_back(a);
    } else {
      run(n, a, t);
    }
  }

  [[nodiscard]] Forest finish() {
    // Children before parents: an explicit post-order walk.
    std::vector<std::optional<Tree>> built(nodes_.size());
    std::vector<std::pair<std::size_t, bool>> stack;
    for (std::size_t r : topRev_) stack.emplace_back(r, false);
    while (!stack.empty()) {
      auto [i, childrenDone] = stack.back();
      stack.pop_back();
      Node& nd = nodes_[i];
      if (!nd.opened) {
        built[i] = *nd.original;
        continue;
      }
      if (!childrenDone) {
        stack.emplace_back(i, true);
        for (std::size_t c : nd.childrenRev) stack.emplace_back(c, false);
        continue;
      }
      Forest children;
      children.reserve(nd.childrenRev.size());
      for (auto it = nd.childrenRev.rbegin(); it != nd.childrenRev.rend(); ++it) children.push_back(std::move(*built[*it]));
      std::vector<L> labels(nd.labelsRev.rbegin(), nd.labelsRev.rend());
      zelbase::Lazy<MixEntryDomLabel<L>> label =
          nd.span.isEvaluated()
              ? zelbase::Lazy<MixEntryDomLabel<L>>(MixEntryDomLabel<L>(nd.span.force(), std::move(labels)))
              : zelbase::Lazy<MixEntryDomLabel<L>>::defer([span = nd.span, labels = std::move(labels)] {
                  return MixEntryDomLabel<L>(span.force(), labels);
                });
      built[i] = vorel::Data::Tree::Node<MixEntryDomLabel<L>>(std::move(label), std::move(children));
    }
    Forest out;
    out.reserve(topRev_.size());
    for (auto it = topRev_.rbegin(); it != topRev_.rend(); ++it) out.push_back(std::move(*built[*it]));
    return out;
  }

private:
  struct Node {
    zelbase::Lazy<Util::KovPos> span;
    std::vector<L> labelsRev;  // last label first
    std::vector<std::size_t> childrenRev;  // last child first
    std::optional<Tree> original;  // a tree handed in, not yet taken apart
    bool opened = true;  // labels and children are held here
  };

  std::size_t adopt(const Tree& t) {
    Node nd;
    nd.original = t;
    nd.opened = false;
    nodes_.push_back(std::move(nd));
    return nodes_.size() - 1;
  }

  const Util::KovPos& spanOf(std::size_t i) {
    const Node& nd = nodes_[i];
    return nd.opened ? nd.span.force() : nd.original->rootLabel().first;
  }

  // Takes an adopted tree apart: its labels and children are held here from now on.
  void open(std::size_t i) {
    if (nodes_[i].opened) return;
    const Tree t = *nodes_[i].original;
    const MixEntryDomLabel<L>& lab = t.rootLabel();
    std::vector<std::size_t> kids;
    const Forest& cs = t.subForest();
    kids.reserve(cs.size());
    for (auto it = cs.rbegin(); it != cs.rend(); ++it) kids.push_back(adopt(*it));
    Node& nd = nodes_[i];
    nd.span = zelbase::Lazy<Util::KovPos>(lab.first);
    nd.labelsRev.assign(lab.second.rbegin(), lab.second.rend());
    nd.childrenRev = std::move(kids);
    nd.original.reset();
    nd.opened = true;
  }

  std::vector<std::size_t>& listOf(std::size_t owner) { return owner == top ? topRev_ : nodes_[owner].childrenRev; }

  std::size_t leaf(const zelbase::Lazy<Util::KovPos>& n, const L& a) {
    Node nd;
    nd.span = n;
    nd.labelsRev.push_back(a);
    nodes_.push_back(std::move(nd));
    return nodes_.size() - 1;
  }

  // Inserts (n, a) into the list owned by `owner` and, through the worklist, into every
  // list below it that the entry reaches.
  void run(const zelbase::Lazy<Util::KovPos>& n, const L& a, std::size_t owner) {
    std::vector<std::size_t> work{owner};
    std::vector<unsigned char> flags;  // per tree in list order: 1 within, 2 encloses
    while (!work.empty()) {
      const std::size_t o = work.back();
      work.pop_back();
      if (o != top) open(o);
      const std::size_t k = listOf(o).size();
      flags.assign(k, 0);
      bool anyWithin = false, anyEncloses = false;
      if (k == 0) {
        // Nothing to compare with: the span is not evaluated here.
        const std::size_t fresh = leaf(n, a);
        listOf(o).push_back(fresh);
        continue;
      }
      const Util::KovPos& span = n.force();
      // In list order (the stored list is reversed).
      for (std::size_t j = 0; j < k; ++j) {
        const std::size_t t = listOf(o)[k - 1 - j];
        const Util::KovPos& s = spanOf(t);
        if (Util::insideKovPos(span, s)) {
          flags[j] = 1;
          anyWithin = true;
        } else if (Util::insideKovPos(s, span)) {
          flags[j] = 2;
          anyEncloses = true;
        }
      }
      if (!anyWithin && !anyEncloses) {
        const std::size_t fresh = leaf(n, a);
        listOf(o).push_back(fresh);
      } else if (anyWithin) {
        // Into every tree that contains the span, in list order.
        std::vector<std::size_t> into;
        for (std::size_t j = 0; j < k; ++j)
          if (flags[j] == 1) into.push_back(listOf(o)[k - 1 - j]);
        for (auto it = into.rbegin(); it != into.rend(); ++it) {
          const std::size_t t = *it;
          if (spanOf(t) == span) {
            open(t);
            nodes_[t].labelsRev.push_back(a);
          } else {
            work.push_back(t);
          }
        }
      } else {
        const std::size_t fresh = leaf(n, a);
        std::vector<std::size_t> keepRev, enclosedRev;
        const std::vector<std::size_t>& lst = listOf(o);
        for (std::size_t idx = 0; idx < k; ++idx) {
          // idx runs over the stored (reversed) list; its tree is at list position k-1-idx.
          (flags[k - 1 - idx] == 2 ? enclosedRev : keepRev).push_back(lst[idx]);
        }
        nodes_[fresh].childrenRev = std::move(enclosedRev);
        keepRev.push_back(fresh);
        listOf(o) = std::move(keepRev);
      }
    }
  }

  std::vector<Node> nodes_;  // indices stay valid as it grows; no reference into it is kept
  std::vector<std::size_t> topRev_;
};

// The forest of entries in order, built by inserting them last to first.
template <class L>
[[nodiscard]] MixEntryDom<L> domOfEntries(const std::vector<std::pair<zelbase::Lazy<Util::KovPos>, L>>& all) {
  DomBuilder<L> b;
  for (auto it = all.rbegin(); it != all.rend(); ++it) b.addToList(it->first, it->second);
  return b.finish();
}
// The same for string labels (a Mix's entries shown), compiled once in the library.
[[nodiscard]] MixEntryDom<std::string> domOfStringEntries(
    const std::vector<std::pair<zelbase::Lazy<Util::KovPos>, std::string>>& all);

}  // namespace detail

// `createMixEntryDom`: the nesting forest of the entries, a range of (span, label) pairs
// whose span is a KovPos or a zelbase::Lazy<KovPos> (such as the entries of a Mix).
template <zelbase::InputRange R>
[[nodiscard]] auto createMixEntryDom(R&& entries) {
  using Entry = std::remove_cvref_t<zelbase::RangeReference<R>>;
  using L = std::remove_cvref_t<decltype(std::declval<Entry>().second)>;
  std::vector<std::pair<zelbase::Lazy<Util::KovPos>, L>> all;
  if constexpr (zelbase::SizedRange<R>) all.reserve(std::ranges::size(entries));
  for (auto&& e : entries) all.emplace_back(detail::spanCell(e.first), e.second);
  if constexpr (std::is_same_v<L, std::string>)
    return detail::domOfStringEntries(all);
  else
    return detail::domOfEntries(all);
}
template <class S, class L>
[[nodiscard]] auto createMixEntryDom(std::initializer_list<std::pair<S, L>> entries) {
  return createMixEntryDom(std::vector<std::pair<S, L>>(entries));
}

// `addNodeToList`: the forest with the entry (span, label) inserted.
template <class S, class L>
[[nodiscard]] MixEntryDom<L> addNodeToList(const std::pair<S, L>& entry, const MixEntryDom<L>& forest) {
  detail::DomBuilder<L> b(forest);
  b.addToList(detail::spanCell(entry.first), entry.second);
  return b.finish();
}

// `addNodeToTree`: the tree, whose span must contain the entry's span, with the entry
// inserted.
template <class S, class L>
[[nodiscard]] MixEntryDomTree<L> addNodeToTree(const std::pair<S, L>& entry, const MixEntryDomTree<L>& tree) {
  detail::DomBuilder<L> b(MixEntryDom<L>{tree});
  b.addToTree(detail::spanCell(entry.first), entry.second);
  return b.finish().front();
}

// `isGoodForest`: every child lies within its parent and differs from it, and no two trees
// of one list (the top level or the children of one node) nest, equal spans included.
// Tree by tree, in order: its children against it, then its children's forest; then the
// pairs of the list. A span is evaluated only when it is compared, so a lone tree without
// children is never looked at. An explicit stack stands in for the recursion.
template <class L>
[[nodiscard]] bool isGoodForest(const MixEntryDom<L>& forest) {
  using Forest = MixEntryDom<L>;
  const auto spanOf = [](const auto& t) -> const Util::KovPos& { return t.rootLabel().first; };
  struct Frame {
    const Forest* f;
    std::size_t next;
  };
  std::vector<Frame> stack{{&forest, 0}};
  while (!stack.empty()) {
    Frame& fr = stack.back();
    const Forest& f = *fr.f;
    if (fr.next < f.size()) {
      const auto& t = f[fr.next++];
      const Forest& cs = t.subForest();
      if (cs.empty()) continue;
      const Util::KovPos& s = spanOf(t);
      for (const auto& c : cs)
        if (!Util::insideKovPos(spanOf(c), s)) return false;
      for (const auto& c : cs)
        if (spanOf(c) == s) return false;
      stack.push_back({&cs, 0});
      continue;
    }
    for (std::size_t i = 0; i < f.size(); ++i)
      for (std::size_t j = 0; j < f.size(); ++j) {
        if (i == j) continue;
        const Util::KovPos& a = spanOf(f[i]);
        const Util::KovPos& b = spanOf(f[j]);
        if (Util::insideKovPos(a, b) || Util::insideKovPos(b, a)) return false;
      }
    stack.pop_back();
  }
  return true;
}

}  // namespace kov::Trace::Kov::Mix
