// Part of the module vorel::Data::Sequence::Internal, included by Internal.hpp before the
// sequence type: the descents by position and the walk behind the sequence's iterators, in
// the files of Descent/, each building on the ones before it:
// - Choice.hpp: choosing a digit item, the middle or a node's child from sizes kept in the
//   record or node already held;
// - Spine.hpp: the descent down the chain of middles along the skips the records keep;
// - Slot.hpp: the descent from the root to an element's slot;
// - Walk.hpp: the walk over the element slots (a jump, the steps between leaves);
// - Iterator.hpp: the sequence's iterator over the walk.
//
// Representation notes: a node keeps the ends of its first two children, a node-level
// record the sizes of its digits, and every record its middle's record and (node level) a
// record a few spine levels down with the offset where it starts, all filled in by the
// descents themselves; an index then follows one pointer per spine level, one per
// kSpineSkip levels, or one to the last Deep record at once, and one per node level.
//
// Recursion: none. Descents loop down the spine and then down the nodes; the walk keeps its
// path in a fixed array of frames (at most 2 per spine level of a tree of 2^63 elements).

#if !defined(VOREL_DATA_SEQUENCE_INTERNAL_CORE)
// Included on its own: the module header includes this file in its place.
#include "vorel/Data/Sequence/Internal.hpp"
#elif !defined(VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_HPP)
#define VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_HPP

#include "vorel/Data/Sequence/Internal/Descent/Choice.hpp"
#include "vorel/Data/Sequence/Internal/Descent/Spine.hpp"
#include "vorel/Data/Sequence/Internal/Descent/Slot.hpp"
#include "vorel/Data/Sequence/Internal/Descent/Walk.hpp"
#include "vorel/Data/Sequence/Internal/Descent/Iterator.hpp"

#endif  // VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_HPP
