/*
 * Builds containers on the side compiled without the sanitizer. Every extend starts from a copy of
 * the container it is given, inserts each key from `from` up to `to - 1` one at a time, and
 * returns the grown copy. graft makes a new root over the tree it is given.
 */
#include "plain_part.hpp"

namespace plain {

namespace M = vorel::Data::Map::Strict;
namespace S = vorel::Data::Set;
namespace IM = vorel::Data::IntMap::Strict;
namespace IS = vorel::Data::IntSet;
namespace Q = vorel::Data::Sequence;

// When from >= to the loop does not run and the result equals m; with from = 200 and to = 1200 it
// adds 1000 keys.
Map extend(const Map& m, std::int64_t from, std::int64_t to) {
  Map r = m;
  for (std::int64_t k = from; k < to; ++k) r = M::insert(k, std::to_string(k), std::move(r));
  return r;
}
Set extend(const Set& s, std::int64_t from, std::int64_t to) {
  Set r = s;
  for (std::int64_t k = from; k < to; ++k) r = S::insert(k, std::move(r));
  return r;
}
IntMap extend(const IntMap& m, std::int64_t from, std::int64_t to) {
  IntMap r = m;
  for (std::int64_t k = from; k < to; ++k) r = IM::insert(k, std::to_string(k), std::move(r));
  return r;
}
IntSet extend(const IntSet& s, std::int64_t from, std::int64_t to) {
  IntSet r = s;
  for (std::int64_t k = from; k < to; ++k) r = IS::insert(k, std::move(r));
  return r;
}
Seq extend(const Seq& s, std::int64_t from, std::int64_t to) {
  Seq r = s;
  for (std::int64_t k = from; k < to; ++k) r = Q::snoc(r, k);
  return r;
}
Tree graft(const Tree& t, std::int64_t label) {
  namespace T = vorel::Data::Tree;
  return T::Node<std::int64_t>(label, {t, T::Node<std::int64_t>(label + 1)});
}

}  // namespace plain
