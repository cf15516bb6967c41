#pragma once
// Code built without the sanitizer: each function builds a container that shares the one
// it is given and holds new nodes of its own.
#include <cstdint>
#include <string>

#include <vorel/Data/IntMap/Strict.hpp>
#include <vorel/Data/IntSet.hpp>
#include <vorel/Data/Map/Strict.hpp>
#include <vorel/Data/Sequence.hpp>
#include <vorel/Data/Set.hpp>
#include <vorel/Data/Tree.hpp>

#define PLAIN_PART_API __attribute__((visibility("default")))

namespace plain {

using Map = vorel::Data::Map::Strict::Map<std::int64_t, std::string>;
using Set = vorel::Data::Set::Set<std::int64_t>;
using IntMap = vorel::Data::IntMap::Strict::IntMap<std::string>;
using IntSet = vorel::Data::IntSet::IntSet;
using Seq = vorel::Data::Sequence::Seq<std::int64_t>;
using Tree = vorel::Data::Tree::Tree<std::int64_t>;

// Each adds the keys (or elements) from, ..., to - 1 to what it is given.
PLAIN_PART_API Map extend(const Map& m, std::int64_t from, std::int64_t to);
PLAIN_PART_API Set extend(const Set& s, std::int64_t from, std::int64_t to);
PLAIN_PART_API IntMap extend(const IntMap& m, std::int64_t from, std::int64_t to);
PLAIN_PART_API IntSet extend(const IntSet& s, std::int64_t from, std::int64_t to);
PLAIN_PART_API Seq extend(const Seq& s, std::int64_t from, std::int64_t to);
// A tree whose root holds `label` and whose children are `t` and a leaf.
PLAIN_PART_API Tree graft(const Tree& t, std::int64_t label);

}  // namespace plain
