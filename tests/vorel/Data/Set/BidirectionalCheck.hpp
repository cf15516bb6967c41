#pragma once
// Checks a container's iterators against a plain model (the expected elements in order):
// the forward walk, the backward walk from end(), the reverse view, post-increment and
// post-decrement, and a seeded random walk of single steps both ways that compares the
// element under the iterator at every position.

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <random>
#include <ranges>
#include <vector>

namespace itercheck {

template <class C, class T, class Same>
void checkBidirectional(const C& c, const std::vector<T>& model, std::mt19937_64& rng, Same same) {
  const std::size_t n = model.size();
  std::size_t i = 0;
  for (auto it = c.begin(); it != c.end(); ++it, ++i) {
    ASSERT_LT(i, n);
    ASSERT_TRUE(same(*it, model[i])) << "forward at " << i;
  }
  ASSERT_EQ(i, n);
  i = n;
  for (auto it = c.end(); it != c.begin();) {
    --it;
    ASSERT_GT(i, 0u);
    --i;
    ASSERT_TRUE(same(*it, model[i])) << "backward at " << i;
  }
  ASSERT_EQ(i, 0u);
  i = n;
  for (auto&& x : c | std::views::reverse) {
    ASSERT_GT(i, 0u);
    ASSERT_TRUE(same(x, model[--i])) << "reverse view at " << i;
  }
  ASSERT_EQ(i, 0u);
  if (n == 0) {
    ASSERT_TRUE(c.begin() == c.end());
    return;
  }
  ASSERT_TRUE(same(*std::prev(c.end()), model[n - 1]));
  ASSERT_TRUE(same(*c.rbegin(), model[n - 1]));
  ASSERT_TRUE(std::prev(c.rend()).base() == std::next(c.begin()));
  auto a = c.begin();
  auto old = a++;
  ASSERT_TRUE(old == c.begin());
  old = a--;
  ASSERT_TRUE(a == c.begin());
  ASSERT_TRUE(old == std::next(c.begin()));

  auto it = c.begin();
  std::size_t pos = 0;
  for (int step = 0; step < 400; ++step) {
    const bool forwards = pos == 0 || (pos < n && (rng() & 1) != 0);
    if (forwards) {
      ++it;
      ++pos;
    } else {
      --it;
      --pos;
    }
    if (pos == n) {
      ASSERT_TRUE(it == c.end()) << "step " << step;
    } else {
      ASSERT_FALSE(it == c.end()) << "step " << step;
      ASSERT_TRUE(same(*it, model[pos])) << "step " << step << " at " << pos;
    }
  }
}

}  // namespace itercheck
