#pragma once
// The structural invariants of an integer map, checked node by node, and the entries of a
// map as plain (key, value) pairs.

#include <bit>
#include <initializer_list>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/IntMap/Internal.hpp"

namespace intmap_test {

namespace I = vorel::Data::IntMap::Internal;

// An empty text when every invariant holds, otherwise the first violation found.
template <class V>
std::string checkTrie(const I::IntMap<V>& m) {
  struct Go {
    std::string error;
    void fail(std::string what) {
      if (error.empty()) error = std::move(what);
    }
    // Collects the keys of the subtree; checks the Bin invariants against those keys.
    void run(const I::IntMap<V>& t, std::vector<std::uint64_t>& keys, std::uint64_t parentMask, bool root) {
      if (t.isNil()) {
        if (!root) fail("Nil below the root");
        return;
      }
      if (t.isTip()) {
        keys.push_back(static_cast<std::uint64_t>(t.key()));
        return;
      }
      const auto p = static_cast<std::uint64_t>(t.prefix());
      const auto m = static_cast<std::uint64_t>(t.mask());
      if (std::popcount(m) != 1) fail("mask without exactly one bit");
      if (!root && m >= parentMask) fail("child mask not below its parent's");
      if (t.left().isNil() || t.right().isNil()) fail("Bin with an empty child");
      std::vector<std::uint64_t> l, r;
      run(t.left(), l, m, false);
      run(t.right(), r, m, false);
      const std::uint64_t above = ~((m - 1) | m);
      for (auto k : l) {
        if ((k & m) != 0) fail("left key with the mask bit set");
        if ((k & above) != p) fail("left key outside the prefix");
      }
      for (auto k : r) {
        if ((k & m) == 0) fail("right key without the mask bit");
        if ((k & above) != p) fail("right key outside the prefix");
      }
      if ((p & ~above) != 0) fail("prefix with bits at or below the mask");
      keys.insert(keys.end(), l.begin(), l.end());
      keys.insert(keys.end(), r.begin(), r.end());
    }
  } go;
  std::vector<std::uint64_t> keys;
  go.run(m, keys, 0, true);
  return go.error;
}

// The entries in ascending key order, values forced.
template <class V>
std::vector<std::pair<std::int64_t, V>> entries(const I::IntMap<V>& m) {
  std::vector<std::pair<std::int64_t, V>> out;
  for (auto [k, v] : m) out.emplace_back(k, v);
  return out;
}

// A map of int values from a braced list of pairs.
inline I::IntMap<int> mk(std::initializer_list<std::pair<I::Key, zelbase::Lazy<int>>> xs) { return I::fromList<int>(xs); }

// A deferred value that throws when forced.
inline zelbase::Lazy<int> boom() {
  return zelbase::Lazy<int>::defer([]() -> int { throw std::runtime_error("boom"); });
}

// The message of the zelbase::Error that run() raises, or "<no error>".
template <class F>
std::string messageOf(F&& run) {
  try {
    run();
  } catch (const zelbase::Error& e) {
    return e.what();
  }
  return "<no error>";
}

}  // namespace intmap_test
