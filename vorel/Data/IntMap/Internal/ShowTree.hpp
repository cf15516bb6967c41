#pragma once
// Part of the module vorel::Data::IntMap::Internal (included by Internal.hpp): the
// debugging tree printer (showTree, showTreeWith), published by Internal::Debug.
//
// Representation: the trie is drawn as stored (non-negative keys first), each Bin with its
// prefix and mask, each Tip with its key and value.
// Recursion: one call per level drawn, at most 64 (the key width).

#include "vorel/Data/IntMap/Internal/Text.hpp"

namespace vorel::Data::IntMap::Internal {

// ---------------------------------------------------------------------------------------
// The tree printer

namespace detail {

using Bars = std::vector<std::string>;
inline Bars withBar(const Bars& b) {
  Bars r = b;
  r.emplace_back("|  ");
  return r;
}
inline Bars withEmpty(const Bars& b) {
  Bars r = b;
  r.emplace_back("   ");
  return r;
}
inline void showsBars(const Bars& bars, std::string& out) {
  if (bars.empty()) return;
  for (std::size_t i = 0; i + 1 < bars.size(); ++i) out += bars[i];
  out += "+--";
}
inline void showWide(bool wide, const Bars& bars, std::string& out) {
  if (!wide) return;
  for (const auto& b : bars) out += b;
  out += "|\n";
}
template <class V>
void nodeLine(NodePtr<V> n, std::string& out) {
  if (!n) {
    out += "|";
  } else if (n->isTip()) {
    out += ' ';
    out += std::to_string(intFromNat(n->key()));
    out += ":=";
    zelbase::showsPrec(0, n->value().force(), out);
  } else {
    out += '*';
  }
  out += '\n';
}
template <class V>
void showsTreeHang(bool wide, const Bars& bars, NodePtr<V> n, std::string& out) {
  showsBars(bars, out);
  nodeLine(n, out);
  if (!n || n->isTip()) return;
  showWide(wide, bars, out);
  showsTreeHang(wide, withBar(bars), n->left().node(), out);
  showWide(wide, bars, out);
  showsTreeHang(wide, withEmpty(bars), n->right().node(), out);
}
template <class V>
void showsTree(bool wide, const Bars& lbars, const Bars& rbars, NodePtr<V> n, std::string& out) {
  if (!n || n->isTip()) {
    showsBars(lbars, out);
    nodeLine(n, out);
    return;
  }
  showsTree(wide, withBar(rbars), withEmpty(rbars), n->right().node(), out);
  showWide(wide, rbars, out);
  showsBars(lbars, out);
  nodeLine(n, out);
  showWide(wide, lbars, out);
  showsTree(wide, withEmpty(lbars), withBar(lbars), n->left().node(), out);
}

}  // namespace detail

// The drawing of the trie as stored: hanging (each node above its subtrees, left first) or
// rotated (right subtrees above their parent), optionally with blank connecting lines.
template <class V>
[[nodiscard]] std::string showTreeWith(bool hang, bool wide, const IntMap<V>& m) {
  std::string out;
  if (hang) detail::showsTreeHang(wide, {}, m.node(), out);
  else
    detail::showsTree(wide, {}, {}, m.node(), out);
  return out;
}
template <class V>
[[nodiscard]] std::string showTree(const IntMap<V>& m) {
  return showTreeWith(true, false, m);
}

}  // namespace vorel::Data::IntMap::Internal
