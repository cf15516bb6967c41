#pragma once
// Part of the module vorel::Data::IntSet::Internal (included by Internal.hpp): building
// from keys fed one by one (fromList, fromAscList, fromDistinctAscList, fromRange) and the
// builders map and mapMonotonic share.
//
// Representation: a builder gathers a leaf's bitmap while the keys stay in one 64-key
// block; runs of leaves in trie order are linked bottom-up, each node built once, and a
// run that breaks the order is joined to the result by union.
// Recursion: none; the builders are loops over the input with a stack bounded by 58
// levels (the key width).

#include <iterator>

#include "vorel/Data/IntSet/Internal/Operations.hpp"

#include "zelbase/Internal/Ranges.hpp"

namespace vorel::Data::IntSet::Internal {

// ---------------------------------------------------------------------------------------
// Construction

namespace detail {

// Builds a set from keys fed one by one. Runs of leaves whose prefixes ascend, or descend,
// in trie order are linked bottom-up in linear time (each node built once); where the
// order breaks, the finished run is joined to the result by union, so any input order
// gives the right set.
class MonoBuilder {
public:
  MonoBuilder() = default;
  void push(Key k) {
    const std::uint64_t p = prefixOfW(u(k));
    if (haveLeaf_ && p == leafPrefix_) {
      leafBits_ |= bitmapOfW(u(k));
    } else {
      pushLeaf(p, bitmapOfW(u(k)));
    }
  }
  IntSet finish();

private:
  enum class Direction : std::uint8_t { Unknown,
                                        Up,
                                        Down };
  void pushLeaf(std::uint64_t p, std::uint64_t bm);
  void addLeaf(std::uint64_t p, std::uint64_t bm);
  void closeRun();

  struct Pending {
    NodeRef tree;  // a complete subtree awaiting its sibling
    std::uint64_t mask;  // the mask of the Bin that will join them
  };
  bool haveLeaf_ = false;
  std::uint64_t leafPrefix_ = 0;
  std::uint64_t leafBits_ = 0;
  NodeRef current_;  // the complete subtree of the run that holds the last leaf
  std::uint64_t lastPrefix_ = 0;
  Direction direction_ = Direction::Unknown;
  std::vector<Pending> stack_;
  IntSet done_;  // runs already finished
};

// Accumulates keys by insertion, leaf bits of consecutive keys of one leaf together. The
// trie under construction belongs to the builder alone until finish() hands it out, so
// its nodes are updated in place instead of copying the path at every insertion; the
// result is the trie that inserting the keys one by one gives.
class InsertBuilder {
public:
  void push(Key k) {
    const std::uint64_t p = prefixOfW(u(k));
    if (have_ && p == prefix_) {
      bits_ |= bitmapOfW(u(k));
    } else {
      flush();
      have_ = true;
      prefix_ = p;
      bits_ = bitmapOfW(u(k));
    }
  }
  IntSet finish() {
    flush();
    return IntSet(std::move(acc_));
  }

private:
  void flush() {
    if (have_) insertOwned(prefix_, bits_);
    have_ = false;
  }
  void insertOwned(std::uint64_t kx, std::uint64_t bm);

  bool have_ = false;
  std::uint64_t prefix_ = 0;
  std::uint64_t bits_ = 0;
  NodeRef acc_;
};

}  // namespace detail

namespace detail {
// The set of the keys, which it reorders: sorted in trie order they are linked bottom-up
// by the ascending builder, each node built once and every subtree's nodes made one after
// the other, close together in memory.
[[nodiscard]] IntSet fromKeys(std::vector<Key>& keys);
}  // namespace detail

// The set of the keys of a range, in any order, repeats allowed.
template <zelbase::InputRange R>
  requires(std::convertible_to<zelbase::RangeReference<R>, Key>)
[[nodiscard]] IntSet fromList(R&& keys) {
  std::vector<Key> xs;
  if constexpr (zelbase::SizedRange<R>) xs.reserve(static_cast<std::size_t>(std::ranges::size(keys)));
  for (auto&& k : keys) xs.push_back(static_cast<Key>(k));
  return detail::fromKeys(xs);
}
[[nodiscard]] IntSet fromList(std::initializer_list<Key> keys);

// The set of the keys of a sorted range (ascending or descending); the order is not
// checked, and an input that breaks it still gives the set of its keys.
template <zelbase::InputRange R>
  requires(std::convertible_to<zelbase::RangeReference<R>, Key>)
[[nodiscard]] IntSet fromAscList(R&& keys) {
  detail::MonoBuilder b;
  for (auto&& k : keys) b.push(static_cast<Key>(k));
  return b.finish();
}
[[nodiscard]] IntSet fromAscList(std::initializer_list<Key> keys);
template <class R>
[[nodiscard]] IntSet fromDistinctAscList(R&& keys) {
  return fromAscList(std::forward<R>(keys));
}
[[nodiscard]] IntSet fromDistinctAscList(std::initializer_list<Key> keys);
// fromListN ignores the count.
template <class R>
[[nodiscard]] IntSet fromListN(std::int64_t, R&& keys) {
  return fromList(std::forward<R>(keys));
}

// Every key k with lx <= k <= rx; empty when lx > rx.
[[nodiscard]] IntSet fromRange(std::pair<Key, Key> range);

}  // namespace vorel::Data::IntSet::Internal
