#pragma once
// Part of the module vorel::Data::Sequence::Internal: the raw shape of a sequence as text,
// for debugging and tests, e.g. "Deep 6 (One 1) (Single (Node3 3 2 3 4)) (Two 5 6)".
// Middles and nodes are forced; elements are shown with their text form.

#include <string>

#include "zelbase/Show.hpp"
#include "vorel/Data/Sequence/Internal.hpp"

namespace vorel::Data::Sequence::Internal {

namespace detail {

template <class T>
void showNodeShape(const Node<T>& n, std::string& out) {
  out += n.arity == 2 ? "(Node2 " : "(Node3 ";
  out += std::to_string(n.size);
  for (int i = 0; i < n.arity; ++i) {
    out += ' ';
    if (n.leaf) zelbase::showsPrec(11, n.elem(i).force(), out);
    else
      showNodeShape(*n.u.n[i].force(), out);
  }
  out += ')';
}
template <class T, class Item>
void showItemShape(const Item& x, std::string& out) {
  if constexpr (isElemLevel<T, Item>) zelbase::showsPrec(11, x.force(), out);
  else
    showNodeShape(*x.force(), out);
}
template <class T, class Item>
void showTreeShape(const FingerTree<T, Item>& t, std::string& out) {
  if (t.isEmpty()) {
    out += "EmptyT";
    return;
  }
  if (t.isSingle()) {
    out += "Single ";
    showItemShape<T, Item>(t.item(), out);
    return;
  }
  static const char* const names[] = {"One", "Two", "Three", "Four"};
  auto digit = [&](const Digit<Item>& d) {
    out += '(';
    out += names[d.size() - 1];
    for (int i = 0; i < d.size(); ++i) {
      out += ' ';
      showItemShape<T, Item>(d[i], out);
    }
    out += ')';
  };
  out += "Deep ";
  out += std::to_string(t.cachedSize());
  out += ' ';
  digit(t.prefix());
  out += " (";
  showTreeShape<T, NodeItem<T>>(t.middle().force(), out);
  out += ") ";
  digit(t.suffix());
}

}  // namespace detail

// The shape of the tree, every level forced.
template <class T>
[[nodiscard]] std::string showTree(const Seq<T>& s) {
  std::string out;
  detail::showTreeShape<T, Elem<T>>(s.tree(), out);
  return out;
}

// Whether every cached size equals the sum of the sizes below it, every digit holds one to
// four items and every node two or three (forces the whole structure).
template <class T>
[[nodiscard]] bool valid(const Seq<T>& s);

namespace detail {

template <class T>
bool validNode(const Node<T>& n, std::int64_t& size) {
  if (n.arity < 2 || n.arity > 3) return false;
  std::int64_t s = 0;
  std::int64_t ends[3] = {0, 0, 0};
  for (int i = 0; i < n.arity; ++i) {
    if (n.leaf) {
      s += 1;
    } else {
      std::int64_t c;
      if (!validNode(*n.u.n[i].force(), c)) return false;
      s += c;
    }
    ends[i] = s;
  }
  // The child ends an inner node keeps, when it keeps them.
  if (n.hasChildEnds() && (n.leaf || n.childEnd0() != ends[0] || n.childEnd1() != ends[1])) return false;
  size = s;
  return s == n.size;
}
template <class T, class Item>
bool validItem(const Item& x, std::int64_t& size) {
  if constexpr (isElemLevel<T, Item>) {
    size = 1;
    return true;
  } else {
    return validNode(*x.force(), size);
  }
}
// The pointers down the spine a Deep record keeps, when it keeps them: `mid` is its
// middle's record; `skip` is the Deep record `skipLevels` middles down (passing Deep records
// only), and `skipOff` the summed prefix sizes of the records passed on the way.
template <class T, class Item>
bool validSpine(const FingerTree<T, Item>& t) {
  const TreeRec<T, Item>* r = t.rec();
  if (r->npr != r->pr.size() || r->nsf != r->sf.size()) return false;
  if (const auto* m = r->spine.mid.load(); m && m != t.middle().force().rec()) return false;
  if constexpr (!isElemLevel<T, Item>) {
    const NodeRec<T>* k = r->spine.skip.load();
    if (!k) return true;
    const int levels = r->skipLevels.load();
    if (levels < 1) return false;
    const NodeRec<T>* at = r;
    std::int64_t off = 0;
    for (int level = 0; level < levels; ++level) {
      if (at->single) return false;
      off += digitSize<T, NodeItem<T>>(at->pr);
      at = at->mid.force().rec();
      if (!at) return false;
    }
    return at == k && !k->single && off == r->spine.skipOff.load();
  } else {
    return true;
  }
}

template <class T, class Item>
bool validTree(const FingerTree<T, Item>& t, std::int64_t& size) {
  if (t.isEmpty()) {
    size = 0;
    return true;
  }
  if (t.isSingle()) return validItem<T, Item>(t.item(), size);
  std::int64_t s = 0, c;
  for (const Digit<Item>* d : {&t.prefix(), &t.suffix()}) {
    if (d->size() < 1 || d->size() > 4) return false;
    std::int64_t ds = 0;
    for (int i = 0; i < d->size(); ++i) {
      if (!validItem<T, Item>((*d)[i], c)) return false;
      ds += c;
    }
    // The digit sizes a node-level record keeps, when it keeps them.
    if constexpr (!isElemLevel<T, Item>) {
      const std::int64_t kept = (d == &t.prefix() ? t.rec()->digitSizes.pr : t.rec()->digitSizes.sf).load();
      if (kept >= 0 && kept != ds) return false;
    }
    s += ds;
  }
  if (!validTree<T, NodeItem<T>>(t.middle().force(), c)) return false;
  s += c;
  size = s;
  if (s != t.cachedSize()) return false;
  return validSpine<T, Item>(t);
}

}  // namespace detail

template <class T>
bool valid(const Seq<T>& s) {
  std::int64_t n;
  return detail::validTree<T, Elem<T>>(s.tree(), n);
}

}  // namespace vorel::Data::Sequence::Internal
