#include "zelbase/Function.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using zelbase::Function;

int twice(int x) { return 2 * x; }

struct Counter {
  int base;
  int add(int x) const { return base + x; }
};

TEST(FunctionTest, HoldsEveryKindOfCallable) {
  int k = 5;
  Function<int(int)> lambda = [k](int x) { return x + k; };
  Function<int(int)> pointer = &twice;
  Function<int(const Counter&, int)> member = &Counter::add;
  Function<int(const Counter&)> field = &Counter::base;
  Function<long(short)> converting = [](int x) { return x * 3; };
  EXPECT_EQ(lambda(1), 6);
  EXPECT_EQ(pointer(4), 8);
  EXPECT_EQ(member(Counter{10}, 2), 12);
  EXPECT_EQ(field(Counter{7}), 7);
  EXPECT_EQ(converting(short{4}), 12L);
}

TEST(FunctionTest, EmptyHolders) {
  int (*null)(int) = nullptr;
  int Counter::*nullField = nullptr;
  Function<int(int)> emptyOther;
  const std::vector<std::pair<const char*, bool>> cases = {
      {"default", static_cast<bool>(Function<int(int)>())},
      {"nullptr", static_cast<bool>(Function<int(int)>(nullptr))},
      {"null function pointer", static_cast<bool>(Function<int(int)>(null))},
      {"null pointer to member", static_cast<bool>(Function<int(const Counter&)>(nullField))},
      {"empty holder of another signature", static_cast<bool>(Function<long(int)>(emptyOther))},
  };
  for (const auto& [what, held] : cases) EXPECT_FALSE(held) << what;
  try {
    Function<void()>()();
    ADD_FAILURE() << "calling an empty holder did not throw";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "empty function called");
  }
  Function<int(int)> f = [](int x) { return x; };
  EXPECT_TRUE(f);
  EXPECT_FALSE(f == nullptr);
  f = nullptr;
  EXPECT_FALSE(f);
  EXPECT_TRUE(f == nullptr);
}

// As with std::function, a copy holds a copy of the callable: state changed through one
// holder is not seen through the other, and a const holder still calls a mutable lambda.
TEST(FunctionTest, CopiesCopyTheCallable) {
  const Function<int()> counter = [n = 0]() mutable { return ++n; };
  EXPECT_EQ(counter(), 1);
  EXPECT_EQ(counter(), 2);
  Function<int()> copy = counter;
  EXPECT_EQ(copy(), 3);
  EXPECT_EQ(copy(), 4);
  EXPECT_EQ(counter(), 3);
  Function<int()> moved = std::move(copy);
  EXPECT_FALSE(copy);  // a moved-from holder is empty
  EXPECT_EQ(moved(), 5);
  copy = moved;
  EXPECT_EQ(copy(), 6);
  EXPECT_EQ(moved(), 6);
}

TEST(FunctionTest, ReleasesTheCallable) {
  auto token = std::make_shared<int>(1);
  {
    Function<int()> f = [token] { return *token; };
    Function<int()> g = f;
    EXPECT_EQ(token.use_count(), 3);
    g = [] { return 0; };
    EXPECT_EQ(token.use_count(), 2);
  }
  EXPECT_EQ(token.use_count(), 1);
}

// A holder of a Function that converts from it (as a deferred value does) stays copyable:
// asking whether the holder converts to a Function must not ask whether it is copyable.
template <class T>
struct Holder {
  Holder(const T& t) : value(t) {}
  T value;
};
static_assert(std::is_copy_constructible_v<Holder<Function<int(int)>>>);
static_assert(!std::is_constructible_v<Function<int(int)>, Holder<Function<int(int)>>>);

TEST(FunctionTest, ForwardsArguments) {
  Function<std::string(std::string&&, const std::string&)> join = [](std::string&& a, const std::string& b) {
    return std::move(a) + b;
  };
  EXPECT_EQ(join("ab", "cd"), "abcd");
  Function<void(std::vector<int>&)> push = [](std::vector<int>& v) { v.push_back(1); };
  std::vector<int> v;
  push(v);
  push(v);
  EXPECT_EQ(v, (std::vector<int>{1, 1}));
}

}  // namespace
