#pragma once
// Random walks of a container's bidirectional iterators against the sorted elements the walk
// must meet: the integer maps' and sets' iterator tests share them.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace iterator_walk_model {

// Keys of four shapes: dense around 0 (leaves of many keys), sparse of both signs (a key a
// leaf, a root that swaps its children), full-width words, and clusters far apart.
inline std::int64_t drawKey(int kind, std::mt19937_64& rng) {
  switch (kind) {
    case 0: return static_cast<std::int64_t>(rng() % 400) - 200;
    case 1: return (static_cast<std::int64_t>(rng() % 2000) - 1000) * 4096 + static_cast<std::int64_t>(rng() % 2);
    case 2: return static_cast<std::int64_t>(rng());
    default: return static_cast<std::int64_t>((rng() % 6) << 58) + static_cast<std::int64_t>(rng() % 300);
  }
}

// Random steps on a few cursors at once (an iterator and the index of its element in want,
// want.size() for the end): ++, --, both postfix forms, copies kept and assignments. Every
// cursor is checked after every step: its element (by check(it, wanted)), whether it is the
// end, and equality with every other cursor. Past the greatest element an iterator is
// finished and stays so; back from the end is the greatest element, back from the least the
// end.
template <class C, class W, class Check>
void randomWalk(const C& c, const std::vector<W>& want, std::mt19937_64& rng, int steps, Check check) {
  using It = typename C::const_iterator;
  struct Cursor {
    It it;
    std::size_t at;
  };
  const std::size_t n = want.size();
  const auto up = [n](std::size_t at) { return at < n ? at + 1 : n; };
  const auto down = [n](std::size_t at) { return at == 0 ? n : at - 1; };
  std::vector<Cursor> cs{{c.begin(), 0}, {c.end(), n}};
  for (int step = 0; step < steps; ++step) {
    Cursor& cur = cs[rng() % cs.size()];
    switch (rng() % 8) {
      case 0:
      case 1:
        ++cur.it;
        cur.at = up(cur.at);
        break;
      case 2:
      case 3:
        --cur.it;
        cur.at = down(cur.at);
        break;
      case 4: {
        const It before = cur.it;
        const It old = cur.it++;
        ASSERT_TRUE(old == before);
        cur.at = up(cur.at);
        break;
      }
      case 5: {
        const It old = cur.it--;
        ASSERT_EQ(old == c.end(), cur.at == n);
        cur.at = down(cur.at);
        break;
      }
      case 6:
        if (cs.size() < 6) {
          cs.push_back(cur);
        } else {
          cs[rng() % cs.size()] = cur;
        }
        break;
      default: {
        const Cursor from = cs[rng() % cs.size()];
        cur = from;
        break;
      }
    }
    for (std::size_t a = 0; a < cs.size(); ++a) {
      const Cursor& x = cs[a];
      ASSERT_EQ(x.it == c.end(), x.at == n) << "step " << step << " cursor " << a;
      if (x.at < n) {
        SCOPED_TRACE(testing::Message() << "step " << step << " cursor " << a);
        check(x.it, want[x.at]);
        if (testing::Test::HasFatalFailure()) return;
      }
      for (std::size_t b = 0; b < cs.size(); ++b) {
        ASSERT_EQ(x.it == cs[b].it, x.at == cs[b].at) << "step " << step << " cursors " << a << ", " << b;
      }
    }
  }
}

// One thread's walk of an iterator whose container handle is already gone: forward to the
// end, then back from a point that depends on `lane`, two steps back and one forward down to
// the start. Every element met is checked by same(it, wanted); true when all matched.
template <class It, class V, class Same>
bool walkWithoutHandle(It it, const It& end, const std::vector<V>& want, int lane, Same same) {
  bool good = true;
  std::size_t at = 0;
  for (; it != end; ++it, ++at) good = good && same(it, want[at]);
  good = good && at == want.size();
  for (std::size_t i = 0; i < static_cast<std::size_t>(lane) + 1; ++i) --it;
  at = want.size() - static_cast<std::size_t>(lane) - 1;
  while (at >= 2) {
    --it;
    --it;
    ++it;
    --at;
    good = good && same(it, want[at]);
  }
  return good;
}

}  // namespace iterator_walk_model
