#pragma once
// Ordered sets: size-balanced binary search trees.
//
// A Set<T, O> is one reference to an immutable node `Bin` (size, element, left, right);
// the empty set `Tip` is the null reference, shared by every empty set and every empty
// subtree. Copying a set is one reference-count increment; sets are safe to share between
// threads. Every operation returns a new set that shares the subtrees it did not visit.
//
// Elements are ordered by the policy O (static members compare, lt, le, gt, ge; see
// zelbase/Ord.hpp), or by a comparison object type O taken as zelbase::OrdBy<O>: every
// walk calls zelbase::PolicyFor<O, T>. The element searched for is always the first
// argument of a comparison. Where the set needs element equality (==, elem, fromAscList,
// fromDescList) it calls the policy's eq when it has one and the element type's ==
// otherwise.
//
// The tree primitives (the node builders, balanceL, balanceR, link, merge, glue,
// insertMin, insertMax, minViewSure, maxViewSure, splitMember) are part of this module's
// interface: the ordered map builds and reads set nodes through them.
//
// Conventions of the interface:
//   - free functions named as the system names them, the set last: insert(x, s),
//     member(x, s), union_(a, b), delete_(x, s), foldr_(f, z, s); an element argument is a
//     std::type_identity_t<T>, so it converts to the set's element type;
//   - lists are std::vector<T>; the builders take any input range (or a braced list) and
//     are called fromList<T, O>(xs), or fromList(xs) for the default ordering;
//   - a function that orders its results (map, mapMonotonic) takes the result ordering as
//     its first template argument (default zelbase::Ord of the result type); derived element
//     types order by PairOrd / EitherOrd of the input orderings, or by zelbase::Ord when the
//     inputs use the default;
//   - partial operations raise zelbase::Error with the caller's source location;
//   - the very same set is s.same(o): the same root node.
//
// Recursion is bounded by the tree height; nothing recurses along the number of elements.
//
// This header is the module: it includes its parts, each in a header of its own under
// Internal/ (the representation, builders and rebalancing in Tree.hpp first).

#include "vorel/Data/Set/Internal/Tree.hpp"
#include "vorel/Data/Set/Internal/Lookup.hpp"
#include "vorel/Data/Set/Internal/Update.hpp"
#include "vorel/Data/Set/Internal/Construction.hpp"
#include "vorel/Data/Set/Internal/Alter.hpp"
#include "vorel/Data/Set/Internal/Positions.hpp"
#include "vorel/Data/Set/Internal/Algebra.hpp"
#include "vorel/Data/Set/Internal/Filtering.hpp"
#include "vorel/Data/Set/Internal/Products.hpp"
#include "vorel/Data/Set/Internal/Folds.hpp"
#include "vorel/Data/Set/Internal/Instances.hpp"
#include "vorel/Data/Set/Internal/Debug.hpp"

// The readers compiled in the library.
#include "vorel/Data/Set/Internal/Instantiations.hpp"
