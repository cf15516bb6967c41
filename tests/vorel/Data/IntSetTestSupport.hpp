#pragma once
// What the integer-set tests share: the structural invariants of a set (every node checked
// against its parent's prefix and mask) and conversions to and from a std::set model.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "vorel/Data/IntSet/Internal.hpp"

namespace intsettest {

namespace I = vorel::Data::IntSet::Internal;
using I::IntSet;
using I::Key;
using Model = std::set<std::int64_t>;

constexpr Key kMin = std::numeric_limits<Key>::min();
constexpr Key kMax = std::numeric_limits<Key>::max();

// ---------------------------------------------------------------------------------------
// The structural invariants

struct Checker {
  std::string error;
  std::set<std::uint64_t> tipPrefixes;

  void fail(const std::string& what) {
    if (error.empty()) error = what;
  }
  // Checks the subtree; every key in it must lie inside (p, m) of each ancestor, which the
  // parents check through `match` on the child's prefix.
  void go(const IntSet& t, bool root, std::uint64_t parentMask) {
    switch (t.kind()) {
      case IntSet::Kind::Nil:
        if (!root) fail("Nil below the root");
        return;
      case IntSet::Kind::Tip: {
        const auto p = static_cast<std::uint64_t>(t.prefix());
        if (t.bitmap() == 0) fail("empty bitmap");
        if ((p & 63) != 0) fail("tip prefix not aligned");
        if (!tipPrefixes.insert(p).second) fail("two tips with one prefix");
        return;
      }
      case IntSet::Kind::Bin: {
        const auto p = static_cast<std::uint64_t>(t.prefix());
        const auto m = static_cast<std::uint64_t>(t.mask());
        if (std::popcount(m) != 1) fail("mask not one bit");
        if (m < 64) fail("mask below bit 6");
        if (!root && m >= parentMask) fail("child mask not smaller");
        if (!root && m == (std::uint64_t{1} << 63)) fail("sign-bit mask below the root");
        if ((p & (m | (m - 1))) != 0) fail("prefix has bits at or below the mask");
        if (t.left().isNil() || t.right().isNil()) fail("empty child");
        checkSide(t.left(), p, m, false);
        checkSide(t.right(), p, m, true);
        go(t.left(), false, m);
        go(t.right(), false, m);
        return;
      }
    }
  }
  void checkSide(const IntSet& c, std::uint64_t p, std::uint64_t m, bool one) {
    if (c.isNil()) return;
    const auto cp = static_cast<std::uint64_t>(c.prefix());
    if (I::mask(static_cast<Key>(cp), static_cast<Key>(m)) != static_cast<Key>(p)) fail("child outside prefix");
    if (((cp & m) != 0) != one) fail("child on the wrong side");
  }
};

inline ::testing::AssertionResult valid(const IntSet& s) {
  Checker c;
  c.go(s, true, 0);
  if (c.error.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << c.error << " in\n"
                                       << I::showTree(s);
}

inline std::vector<Key> keys(const IntSet& s) { return std::vector<Key>(s.begin(), s.end()); }
inline std::vector<Key> keys(const Model& m) { return std::vector<Key>(m.begin(), m.end()); }

inline IntSet fromModel(const Model& m) { return I::fromList(keys(m)); }

}  // namespace intsettest
