#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"

// A deferred cell and its computation share one block: these cases check that what the
// computation holds is released when the value is stored, or when the cell dies without
// one, for computations of every size (small ones in the pool's classes, large ones beyond
// them), and that a computation failing to be built or run leaves nothing behind.

namespace {

// A callable carrying `N` bytes beside a counted capture.
template <std::size_t N>
struct Sized {
  std::shared_ptr<int> captured;
  std::array<char, N> pad{};
  int operator()() const { return *captured + static_cast<int>(pad.size()); }
};

template <std::size_t N>
void checkReleases() {
  SCOPED_TRACE(N);
  auto captured = std::make_shared<int>(7);
  {
    // Forced: released as soon as the value is stored, while the cell lives on.
    auto a = zelbase::Lazy<int>::defer(Sized<N>{captured});
    auto b = a;
    EXPECT_EQ(captured.use_count(), 2);
    EXPECT_EQ(b.force(), 7 + static_cast<int>(N));
    EXPECT_EQ(captured.use_count(), 1);
    EXPECT_EQ(a.force(), 7 + static_cast<int>(N));
  }
  {
    // Never forced: released with the cell.
    auto a = zelbase::Lazy<int>::defer(Sized<N>{captured});
    EXPECT_EQ(captured.use_count(), 2);
  }
  EXPECT_EQ(captured.use_count(), 1);
  {
    // A dependency form whose value is a string (stored after the computation's room).
    auto dep = zelbase::Lazy<int>::defer([] { return 1; });
    auto s = zelbase::lazyApply([c = Sized<N>{captured}](int x) { return std::to_string(c() + x); }, dep);
    EXPECT_EQ(captured.use_count(), 2);
    EXPECT_EQ(dep.cell()->useCount(), 3u);  // dep, the temporary and s's dependency
    EXPECT_EQ(s.force(), std::to_string(8 + N));
    EXPECT_EQ(captured.use_count(), 1);
    EXPECT_EQ(dep.cell()->useCount(), 2u);
  }
}

TEST(LazyCellBlock, ComputationStateIsReleasedForEverySize) {
  checkReleases<0>();
  checkReleases<40>();
  checkReleases<200>();  // together with the cell, beyond the pool's largest class
  checkReleases<4000>();
}

// A callable whose move throws once armed: building a cell from it fails after its block
// was taken.
struct ThrowOnMove {
  std::shared_ptr<int> captured;
  std::shared_ptr<bool> armed;
  ThrowOnMove(std::shared_ptr<int> c, std::shared_ptr<bool> a) : captured(std::move(c)), armed(std::move(a)) {}
  ThrowOnMove(const ThrowOnMove&) = default;
  ThrowOnMove(ThrowOnMove&& o) : captured(o.captured), armed(o.armed) {
    if (*armed) throw std::runtime_error("move");
  }
  ThrowOnMove& operator=(const ThrowOnMove&) = delete;
  ~ThrowOnMove() = default;
  int operator()(int x) const { return x + *captured; }
};

TEST(LazyCellBlock, ComputationThatFailsToBuildLeavesNothing) {
  auto captured = std::make_shared<int>(3);
  auto armed = std::make_shared<bool>(false);
  auto dep = zelbase::Lazy<int>::defer([] { return 4; });
  ThrowOnMove f(captured, armed);
  *armed = true;
  EXPECT_THROW((void)zelbase::Lazy<int>::apply(f, dep), std::runtime_error);
  EXPECT_EQ(captured.use_count(), 2);  // f and `captured` alone
  EXPECT_EQ(dep.cell()->useCount(), 2u);  // dep and the temporary: the copy given was released
  *armed = false;
  auto ok = zelbase::Lazy<int>::apply(f, dep);
  EXPECT_EQ(ok.force(), 7);
  EXPECT_EQ(captured.use_count(), 2);
}

// A value whose construction throws once: the cell stays unevaluated with its computation
// whole, and the next force runs it again.
struct Fragile {
  static inline int failuresLeft = 0;
  std::string text;
  explicit Fragile(std::string t) : text(std::move(t)) {}
  Fragile(Fragile&& o) : text(std::move(o.text)) {
    if (failuresLeft > 0) {
      --failuresLeft;
      throw std::runtime_error("store");
    }
  }
  Fragile(const Fragile& o) = default;
};

TEST(LazyCellBlock, ValueThatFailsToStoreLeavesTheCellUnevaluated) {
  auto captured = std::make_shared<int>(1);
  int runs = 0;
  auto a = zelbase::Lazy<Fragile>::defer([captured, &runs] { ++runs; return Fragile(std::to_string(*captured)); });
  Fragile::failuresLeft = 1;
  EXPECT_THROW((void)a.force(), std::runtime_error);
  EXPECT_FALSE(a.isEvaluated());
  EXPECT_EQ(captured.use_count(), 2);
  EXPECT_EQ(a.force().text, "1");
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(captured.use_count(), 1);
  Fragile::failuresLeft = 0;
}

// A cell that follows another: the followed cell and the computation are released once
// the value is taken, and a failed follow keeps the computation for the next force.
TEST(LazyCellBlock, FollowedCellsAreReleasedWithTheComputation) {
  auto captured = std::make_shared<int>(5);
  bool fail = true;
  auto inner = zelbase::Lazy<std::string>::defer([&fail]() -> std::string {
    if (fail) zelbase::raise("inner");
    return "in";
  });
  auto outer = zelbase::Lazy<std::string>::defer([captured, inner] { return inner; });
  EXPECT_EQ(inner.cell()->useCount(), 3u);  // inner, the temporary and outer's capture
  EXPECT_THROW((void)outer.force(), zelbase::Error);
  EXPECT_FALSE(outer.isEvaluated());
  EXPECT_EQ(captured.use_count(), 2);
  fail = false;
  EXPECT_EQ(outer.force(), "in");
  EXPECT_EQ(captured.use_count(), 1);
  EXPECT_EQ(inner.cell()->useCount(), 2u);
}

// The value's room and the computation share the block: values of every size and alignment
// (beyond the pool's classes too) are stored whole beside computations of every size, the
// computation's captures intact until it runs.
template <class V, std::size_t N>
void checkValueBesideComputation(const V& expected) {
  SCOPED_TRACE(sizeof(V) * 1000 + N);
  std::array<unsigned char, N> pad{};
  for (std::size_t i = 0; i < N; ++i) pad[i] = static_cast<unsigned char>(i * 7 + 1);
  auto a = zelbase::Lazy<V>::defer([pad, expected] {
    for (std::size_t i = 0; i < N; ++i)
      if (pad[i] != static_cast<unsigned char>(i * 7 + 1)) throw std::logic_error("capture damaged");
    return expected;
  });
  auto dep = zelbase::Lazy<int>::defer([] { return 3; });
  auto b = zelbase::Lazy<V>::apply(
      [pad](int, const V& v) {
        if (pad[N - 1] != static_cast<unsigned char>((N - 1) * 7 + 1)) throw std::logic_error("capture damaged");
        return v;
      },
      dep, a);
  EXPECT_TRUE(b.force() == expected);
  EXPECT_TRUE(a.force() == expected);
  const auto copy = b;
  EXPECT_TRUE(copy.force() == expected);
}

TEST(LazyCellBlock, ValuesOfEverySizeBesideComputationsOfEverySize) {
  std::array<char, 300> big{};
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  const std::string longText(100, 'x');
  checkValueBesideComputation<char, 1>('c');
  checkValueBesideComputation<char, 250>('c');
  checkValueBesideComputation<long double, 1>(1.5L);
  checkValueBesideComputation<long double, 33>(-2.25L);
  checkValueBesideComputation<std::string, 7>("short");
  checkValueBesideComputation<std::string, 120>(longText);
  checkValueBesideComputation<std::array<char, 300>, 1>(big);
  checkValueBesideComputation<std::array<char, 300>, 64>(big);
}

// Cells made on one thread, forced on another and freed on a third.
TEST(LazyCellBlock, CellsCrossThreads) {
  auto captured = std::make_shared<int>(2);
  std::vector<zelbase::Lazy<long>> cells;
  for (int i = 0; i < 5000; ++i) cells.push_back(zelbase::Lazy<long>::defer([captured, i] { return long{*captured} * i; }));
  std::thread([&] {
    for (int i = 0; i < 5000; i += 2) EXPECT_EQ(cells[static_cast<std::size_t>(i)].force(), 2L * i);
  }).join();
  EXPECT_EQ(captured.use_count(), 1 + 2500);
  std::thread([cells = std::move(cells)]() mutable { cells.clear(); }).join();
  EXPECT_EQ(captured.use_count(), 1);
}

}  // namespace
