#pragma once
// Part of the module vorel::Data::IntMap::Internal (included by Internal.hpp): point
// queries (lookup, !, find, member, findWithDefault) and the descents they share with the
// updates.
//
// Representation: a descent reads the chosen child of a Bin (the next Bin's tag and
// address, or the leaf) from the Bin's line, picked without a branch.
// Recursion: none; every descent is a loop of at most 64 steps (the key width).

#include "vorel/Data/IntMap/Internal/Trie.hpp"
#include "vorel/Utils/Containers/Internal/KeySearch.hpp"
#include "vorel/Utils/Containers/Internal/Raising.hpp"

namespace vorel::Data::IntMap::Internal {

// ---------------------------------------------------------------------------------------
// Point queries

namespace detail {

// The child of a Bin on k's side, seen without a count. Both children are read from the
// Bin's line and one is selected without a branch: the side is as good as random.
template <class V>
NodePtr<V> selectChild(std::uint64_t k, std::uint64_t m, NodePtr<V> n) noexcept {
  const BinNode<V>* b = n.bin();
  const std::uintptr_t l = NodePtr<V>(b->kids[0]).word();
  const std::uintptr_t r = NodePtr<V>(b->kids[1]).word();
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
// from one comparison with the tag, and the child is chosen (a conditional move between
// the two children's addresses in the Bin): a reference to a Bin holds its tag, so each
// level reads one child in the line of the Bin before it, and only the next Bin's line
// waits on it. Below the root the prefixes are not tested: a key outside a subtree leads
// to a leaf whose key differs, so the answer is the same and a present key pays for no
// test. The root's prefix is tested once, so a key beyond the map's range stops there.
template <class V>
[[gnu::always_inline]] inline NodePtr<V> findIn(std::uint64_t k, const IntMap<V>& root) noexcept {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  const IntMap<V>* t = &root;
  if (!t->isLeafForm()) {
    std::uint64_t tag = t->keyOrTag();
    std::uintptr_t a = t->address();
    if (a == 0) return nullptr;
    const std::uint64_t m = tag & (0 - tag);
    if (((k & (0 - m)) | m) != tag) [[unlikely]]
      return nullptr;
    for (;;) {
      const BinNode<V>* b = reinterpret_cast<const BinNode<V>*>(a);
      t = KS::stepPast(k, tag, &b->kids[0], &b->kids[1]);
      if (t->isLeafForm()) break;
      tag = t->keyOrTag();
      a = t->address();
    }
  }
  return t->keyOrTag() == k ? NodePtr<V>(*t) : nullptr;
}
// The same from a subtree seen without a count.
template <class V>
[[gnu::always_inline]] inline NodePtr<V> findNode(std::uint64_t k, NodePtr<V> n) noexcept {
  if (!n) return nullptr;
  if (n->isTip()) return findIn(k, *n.leaf());
  // A view of a Bin: read its tag as a reference to it would hold it.
  const BinNode<V>* b = n.bin();
  const std::uint64_t tag = b->tag;
  const std::uint64_t m = tag & (0 - tag);
  if (((k & (0 - m)) | m) != tag) return nullptr;
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  return findIn(k, *KS::stepPast(k, tag, &b->kids[0], &b->kids[1]));
}

}  // namespace detail

// The stored cell at k, or none.
template <class V>
[[nodiscard]] std::optional<zelbase::Lazy<V>> lookup(Key k, const IntMap<V>& m) {
  NodePtr<V> n = detail::findIn(natFromInt(k), m);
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
  NodePtr<V> n = detail::findIn(natFromInt(k), m);
  if (!n) detail::missingKey(k, where);
  return n->value().force();
}
template <class V>
const V& IntMap<V>::at(Key k, zelbase::SourceLocation where) const {
  NodePtr<V> n = detail::findIn(natFromInt(k), *this);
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
  return detail::findIn(natFromInt(k), m) != nullptr;
}
template <class V>
[[nodiscard]] bool notMember(Key k, const IntMap<V>& m) noexcept {
  return !member(k, m);
}
template <class V>
bool IntMap<V>::contains(Key k) const noexcept {
  return detail::findIn(natFromInt(k), *this) != nullptr;
}
// The value at k, or the default (forced only when k is absent).
template <class V>
[[nodiscard]] V findWithDefault(const std::type_identity_t<zelbase::Lazy<V>>& d, Key k, const IntMap<V>& m) {
  NodePtr<V> n = detail::findIn(natFromInt(k), m);
  return n ? n->value().force() : d.force();
}

}  // namespace vorel::Data::IntMap::Internal
