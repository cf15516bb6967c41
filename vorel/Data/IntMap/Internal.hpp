#pragma once
// Maps from 64-bit signed integers: a big-endian Patricia trie over the unsigned bit pattern
// of the keys, with one entry per leaf.
//
// An IntMap<V> is one reference to an immutable node, or null for the empty map (Nil). A
// node is either
//   Bin (prefix, mask, left, right): mask has one bit set; the prefix holds the key bits
//        above the mask bit shared by every key below; keys whose mask bit is 0 are on the
//        left, those whose mask bit is 1 on the right; both children are non-empty;
//   Tip (key, value): one entry; the value is a zelbase::Lazy<V> cell, so the operations of
//        this module store deferred applications of client functions and the value-strict
//        twins (vorel::Data::IntMap::Strict::Internal) store ready cells in the same node.
// The shape is a function of the keys alone. In trie (unsigned) order the negative keys
// come after the non-negative ones, so only a root Bin can carry the sign bit as its mask;
// every operation that lists, picks or visits keys in order tests the root mask and
// handles the negative half first, so results come in signed order. Operations whose
// result does not depend on that order walk the trie as stored.
//
// Key, prefix and mask arithmetic is the integer set's (unsigned words, no undefined shift
// at any key). Walks recurse along the height of the trie only (at most 64 inner levels).
//
// Client functions and deferred values follow the ordered map: a function applied to stored
// values gets the values (forced) unless it declares its value parameters as zelbase::Lazy
// cells (or optionals of cells); deferred applications declare the cells they read.
//
// The module is split by concern into the files of Internal/, each included after the one
// it builds on.

#include "vorel/Data/IntMap/Internal/Trie.hpp"
#include "vorel/Data/IntMap/Internal/Lookups.hpp"
#include "vorel/Data/IntMap/Internal/Updates.hpp"
#include "vorel/Data/IntMap/Internal/Owned.hpp"
#include "vorel/Data/IntMap/Internal/Folds.hpp"
#include "vorel/Data/IntMap/Internal/Construction.hpp"
#include "vorel/Data/IntMap/Internal/Mapping.hpp"
#include "vorel/Data/IntMap/Internal/Neighbours.hpp"
#include "vorel/Data/IntMap/Internal/SetOps.hpp"
#include "vorel/Data/IntMap/Internal/Text.hpp"
#include "vorel/Data/IntMap/Internal/ShowTree.hpp"
#include "vorel/Data/IntMap/Internal/Instances.hpp"
