#pragma once
// The set-up the benchmark programs share: seeded key sets and the pinned sizes. Every
// data set comes from a fixed seed, so that two runs (and two builds) measure the same
// keys in the same order. Allocation counting lives in AllocCount.hpp: it replaces the
// global operator new, so only the programs that count include it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace bench {

// The generator of every data set.
using Rng = std::mt19937_64;

// The two sizes most comparisons are made at.
inline constexpr std::int64_t kSmall = 1000;
inline constexpr std::int64_t kLarge = 1000000;

// Arguments: {n} for n in {10^3, 10^6}.
inline void pinnedSizes(benchmark::internal::Benchmark* b) { b->Arg(kSmall)->Arg(kLarge); }

// A whole run: {10^6}, one iteration, in milliseconds.
inline void wholeRun(benchmark::internal::Benchmark* b) { b->Arg(kLarge)->Iterations(1)->Unit(benchmark::kMillisecond); }

// Arguments: {n, dense?} for n in {10^3, 10^6}, dense keys first (see makeKeys).
inline void sizesByDensity(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : {kSmall, kLarge})
    for (std::int64_t dense : {1, 0}) b->Args({n, dense});
  b->ArgNames({"n", "dense"});
}

// n distinct keys first, first + step, ..., first + (n-1) step in a random order.
template <class T = std::int64_t>
[[nodiscard]] std::vector<T> shuffledRange(std::int64_t n, std::uint64_t seed, T first = T{0}, T step = T{1}) {
  std::vector<T> ks(static_cast<std::size_t>(n));
  T k = first;
  for (T& x : ks) {
    x = k;
    k = static_cast<T>(k + step);
  }
  std::shuffle(ks.begin(), ks.end(), Rng(seed));
  return ks;
}

// n random 64-bit words (distinct but for a chance of about n^2 / 2^65).
[[nodiscard]] inline std::vector<std::int64_t> randomKeys64(std::int64_t n, std::uint64_t seed) {
  Rng rng(seed);
  std::vector<std::int64_t> v(static_cast<std::size_t>(n));
  for (auto& k : v) k = static_cast<std::int64_t>(rng());
  return v;
}

// `count` draws from [0, bound), repeats allowed.
template <class T = std::int64_t>
[[nodiscard]] std::vector<T> randomBelow(std::size_t count, std::uint64_t bound, std::uint64_t seed) {
  Rng rng(seed);
  std::vector<T> v(count);
  for (T& x : v) x = static_cast<T>(rng() % bound);
  return v;
}

// The same keys in another fixed random order.
template <class T>
[[nodiscard]] std::vector<T> reshuffled(std::vector<T> v, std::uint64_t seed) {
  std::shuffle(v.begin(), v.end(), Rng(seed));
  return v;
}

// The n keys of a data set in a random order: dense keys are 0..n-1, the others random
// 64-bit words. `salt` gives a second set sharing half of its keys with the first: dense
// keys n/2..3n/2-1, or half of the random words replaced by others.
[[nodiscard]] inline std::vector<std::int64_t> makeKeys(bool dense, std::size_t n, int salt = 0) {
  Rng rng(12345);
  std::vector<std::int64_t> xs(n);
  if (dense) {
    std::iota(xs.begin(), xs.end(), static_cast<std::int64_t>(salt ? n / 2 : 0));
  } else {
    for (auto& x : xs) x = static_cast<std::int64_t>(rng());
    if (salt) {
      Rng other(999);
      for (std::size_t i = 0; i < n / 2; ++i) xs[i] = static_cast<std::int64_t>(other());
    }
  }
  std::shuffle(xs.begin(), xs.end(), rng);
  return xs;
}

// Key-value pairs of 64-bit keys, each value a small number taken from its key.
inline std::vector<std::pair<std::int64_t, int>> pairsOf(const std::vector<std::int64_t>& ks) {
  std::vector<std::pair<std::int64_t, int>> out;
  out.reserve(ks.size());
  for (std::int64_t k : ks) out.emplace_back(k, static_cast<int>(k & 1023));
  return out;
}

}  // namespace bench
