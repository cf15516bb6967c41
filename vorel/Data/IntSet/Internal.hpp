#pragma once
// Sets of 64-bit signed integers: a big-endian Patricia trie over the unsigned bit pattern
// of the keys, whose leaves are 64-bit bitmaps.
//
// An IntSet is one reference to an immutable node, or null for the empty set (Nil). A node
// is either
//   Bin (prefix, mask, left, right): mask has one bit set (bit 6 or higher); the prefix
//        holds the bits above the mask bit shared by every key below; keys whose mask bit
//        is 0 are on the left, those whose mask bit is 1 on the right; both children are
//        non-empty;
//   Tip (prefix, bitmap): the prefix is a multiple of 64, the bitmap is non-zero, and bit i
//        set means prefix + i is a member.
// The shape is a function of the members alone. In the trie (unsigned) order the negative
// keys come after the non-negative ones, so only a root Bin can have the sign bit as its
// mask; every operation that lists, picks or visits keys in order tests that root mask and
// handles the negative half first, so every result comes in signed order.
//
// All key, prefix, mask and bitmap arithmetic is done on unsigned 64-bit words: no shift
// reaches 64, no count of leading or trailing zeros is taken of 0, and every key from
// INT64_MIN to INT64_MAX is allowed.
//
// Walks recurse along the height of the trie only (at most 58 inner levels), never along
// the number of members; building from long ranges is a loop.
//
// The set is a concrete type: everything that is not generic over a client function is
// compiled into libvorel.
//
// The module is split by concern into the files of Internal/, each included after the one
// it builds on.

#include "vorel/Data/IntSet/Internal/Trie.hpp"
#include "vorel/Data/IntSet/Internal/Operations.hpp"
#include "vorel/Data/IntSet/Internal/Construction.hpp"
#include "vorel/Data/IntSet/Internal/Folds.hpp"
#include "vorel/Data/IntSet/Internal/Mapping.hpp"
#include "vorel/Data/IntSet/Internal/Instances.hpp"
