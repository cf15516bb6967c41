#pragma once
// Part of the module vorel::Data::IntMap::Internal (included by Internal.hpp): point
// queries (lookup, !, find, member, findWithDefault) and the descents they share with the
// updates.
//
// Representation: a descent reads a Bin's tag and both children from one 32-byte block and
// picks the child on the key's side without a branch.
// Recursion: none; every descent is a loop of at most 64 steps (the key width).

#include "vorel/Data/IntMap/Internal/Trie.hpp"
#include "vorel/Utils/Containers/Internal/KeySearch.hpp"
#include "vorel/Utils/Containers/Internal/Raising.hpp"

namespace vorel::Data::IntMap::Internal {

// ---------------------------------------------------------------------------------------
// Point queries

namespace detail {

// The child of a Bin on k's side. Both children are read with the tag (one block) and one
// is selected without a branch: the side is as good as random, and choosing the address
// of the read from the tag would put a second load on the path of every level.
template <class V>
NodePtr<V> selectChild(std::uint64_t k, std::uint64_t m, NodePtr<V> n) noexcept {
  const BinNode<V>* b = n.bin();
  const std::uintptr_t l = b->kids[0].node().word();
  const std::uintptr_t r = b->kids[1].node().word();
  const std::uintptr_t right = std::uintptr_t{0} - static_cast<std::uintptr_t>((k & m) != 0);
  return NodePtr<V>((l & ~right) | (r & right));
}
template <class V>
NodePtr<V> childOn(std::uint64_t k, NodePtr<V> n) noexcept {
  return selectChild(k, n->mask(), n);
}
// The bit descent: the zero test at every Bin, the key compared at the leaf.
template <class V>
NodePtr<V> lookupNode(std::uint64_t k, NodePtr<V> n) noexcept {
  if (!n) return nullptr;
  while (!n->isTip()) n = childOn(k, n);
  return n->key() == k ? n : nullptr;
}
// The descent of the point queries. Inside a subtree k's mask bit is set exactly when k is
// at least the tag (the prefix with the mask bit set, nothing below), so the side comes
// from one comparison with the tag, and the child is selected (a conditional move) from
// the two read with the tag: one load on the path of every level, as in the ordered map.
// Below the root the prefixes are not tested: a key outside a subtree leads to a leaf
// whose key differs, so the answer is the same and a present key pays for no test. The
// root's prefix is tested once, so a key beyond the map's range stops there.
template <class V>
[[gnu::always_inline]] inline NodePtr<V> findNode(std::uint64_t k, NodePtr<V> n) noexcept {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  std::uintptr_t w = n.word();
  if (w == 0) return nullptr;
  if ((w & 1) == 0) {
    std::uint64_t tag = NodePtr<V>(w).bin()->tag;
    const std::uint64_t m = tag & (0 - tag);
    if (((k & (0 - m)) | m) != tag) [[unlikely]]
      return nullptr;
    for (;;) {
      const BinNode<V>* b = NodePtr<V>(w).bin();
      const char* l = reinterpret_cast<const char*>(b->kids[0].node().word());
      const char* r = reinterpret_cast<const char*>(b->kids[1].node().word());
      w = reinterpret_cast<std::uintptr_t>(KS::stepPast(k, tag, l, r));
      if ((w & 1) != 0) break;
      tag = NodePtr<V>(w).bin()->tag;
    }
  }
  const NodePtr<V> leaf(w);
  return leaf.tip()->key == k ? leaf : nullptr;
}

}  // namespace detail

// The stored cell at k, or none.
template <class V>
[[nodiscard]] std::optional<zelbase::Lazy<V>> lookup(Key k, const IntMap<V>& m) {
  NodePtr<V> n = detail::findNode(natFromInt(k), m.node());
  if (!n) return std::nullopt;
  return n->value();
}
// `!?`: lookup with the arguments swapped.
template <class V>
[[nodiscard]] std::optional<zelbase::Lazy<V>> lookupQ(const IntMap<V>& m, Key k) {
  return lookup(k, m);
}
namespace detail {
// The error of `!`: "IntMap.!: key <k> is not an element of the map", the key's text as its
// detail().
[[noreturn, gnu::cold, gnu::noinline]] inline void missingKey(Key k, zelbase::SourceLocation where) {
  std::string key = std::to_string(k);
  std::string message = "IntMap.!: key " + key + " is not an element of the map";
  zelbase::raise(std::move(message), zelbase::ErrorInfo{std::move(key), std::nullopt, std::nullopt}, where);
}
}  // namespace detail

// `!`: the value at k, evaluated; "IntMap.!: key <k> is not an element of the map" when
// absent.
template <class V>
[[nodiscard]] V index(const IntMap<V>& m, Key k,
                      zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  NodePtr<V> n = detail::findNode(natFromInt(k), m.node());
  if (!n) detail::missingKey(k, where);
  return n->value().force();
}
template <class V>
const V& IntMap<V>::at(Key k, zelbase::SourceLocation where) const {
  NodePtr<V> n = detail::findNode(natFromInt(k), node());
  if (!n) detail::missingKey(k, where);
  return n->value().force();
}
// The value at k, evaluated (as `!`, with the key first, as Map's find).
template <class V>
[[nodiscard]] V find(Key k, const IntMap<V>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return index(m, k, where);
}
template <class V>
[[nodiscard]] bool member(Key k, const IntMap<V>& m) noexcept {
  return detail::findNode(natFromInt(k), m.node()) != nullptr;
}
template <class V>
[[nodiscard]] bool notMember(Key k, const IntMap<V>& m) noexcept {
  return !member(k, m);
}
template <class V>
bool IntMap<V>::contains(Key k) const noexcept {
  return detail::findNode(natFromInt(k), node()) != nullptr;
}
// The value at k, or the default (forced only when k is absent).
template <class V>
[[nodiscard]] V findWithDefault(const std::type_identity_t<zelbase::Lazy<V>>& d, Key k, const IntMap<V>& m) {
  NodePtr<V> n = detail::findNode(natFromInt(k), m.node());
  return n ? n->value().force() : d.force();
}

}  // namespace vorel::Data::IntMap::Internal
