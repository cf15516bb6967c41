// Iterators over sequences large enough for the walk to request nodes ahead: steps between
// sibling leaves leave the walk's frames to be brought up to date only when the stack is next
// used, so runs of steps in both directions, copies taken between leaves, and jumps from
// such positions must all read the model's elements, in every shape.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "PositionalSupport.hpp"
#include "vorel/Data/Sequence.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;
using seqtest::build;
using seqtest::range;

std::vector<std::pair<std::string, Sq>> largeShapes(int n) {
  std::vector<std::pair<std::string, Sq>> r;
  for (int shape : {0, 1, 2}) r.emplace_back("shape " + std::to_string(shape), build(n, shape));
  r.emplace_back("fromList", S::fromList(range(n)));
  r.emplace_back("split half", S::drop(n / 3, S::fromList(range(n + n / 3, -(n / 3)))));
  return r;
}

TEST(SequenceWalkAhead, MixedStepsCopiesAndJumpsMatchTheModel) {
  for (const int n : {(1 << 15) + 1, 100003}) {
    const std::vector<int> v = range(n);
    std::mt19937 rng(static_cast<unsigned>(n));
    for (const auto& [name, s] : largeShapes(n)) {
      SCOPED_TRACE(name + ", n = " + std::to_string(n));
      ASSERT_EQ(s.size(), n);
      auto it = s.begin();
      std::ptrdiff_t at = 0;
      for (int run = 0; run < 400; ++run) {
        // Mostly forwards (past many sibling leaves), sometimes back across leaf boundaries.
        const bool forward = rng() % 4 != 0;
        const int len = 1 + static_cast<int>(rng() % (forward ? 400 : 40));
        for (int k = 0; k < len; ++k) {
          if (forward && at + 1 < n) {
            ++it;
            ++at;
          } else if (!forward && at > 0) {
            --it;
            --at;
          } else {
            break;
          }
          ASSERT_EQ(*it, v[static_cast<std::size_t>(at)]) << at;
        }
        switch (run % 5) {
          case 1: {
            // A copy steps back a leaf or two and forwards again; the original is unaffected.
            auto copy = it;
            std::ptrdiff_t c = at;
            for (int k = 0; k < 7 && c > 0; ++k) ASSERT_EQ(*--copy, v[static_cast<std::size_t>(--c)]) << c;
            for (int k = 0; k < 20 && c + 1 < n; ++k) ASSERT_EQ(*++copy, v[static_cast<std::size_t>(++c)]) << c;
            ASSERT_EQ(*it, v[static_cast<std::size_t>(at)]);
            break;
          }
          case 3: {
            // A jump from here, and back by the same distance.
            const std::ptrdiff_t d = static_cast<std::ptrdiff_t>(rng() % 5000);
            if (at + d < n) {
              auto j = it + d;
              ASSERT_EQ(*j, v[static_cast<std::size_t>(at + d)]);
              j -= d;
              ASSERT_EQ(j, it);
              ASSERT_EQ(*j, v[static_cast<std::size_t>(at)]);
            }
            break;
          }
          default:
            break;
        }
      }
      // A whole walk each way.
      std::int64_t i = 0;
      for (int x : s) ASSERT_EQ(x, v[static_cast<std::size_t>(i++)]);
      ASSERT_EQ(i, n);
      for (auto r = s.end(); r != s.begin();) ASSERT_EQ(*--r, v[static_cast<std::size_t>(--i)]);
    }
  }
}

}  // namespace
