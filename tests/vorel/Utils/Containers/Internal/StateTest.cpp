/*
 * Checks State, which wraps a function from a state to a pair of new state and Lazy result.
 * runState exposes that function and execState runs it from an initial state and returns the
 * result cell. The combinators are checked for running steps left to right while threading the
 * state. They are also checked for deferring applied functions until the result is forced, and for
 * passing a deferred state on unforced. Steps made by tick append to a log captured by reference,
 * so each test clears it between runs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Utils/Containers/Internal/State.hpp"

namespace {

namespace St = vorel::Utils::Containers::Internal::State;
using St::State;

// A step that takes the next number from a counter state and logs that it ran.
State<int, int> tick(std::vector<std::string>& log, std::string name) {
  // log is captured by reference and must outlive the step. From state 3 the step gives state 4
  // and result 30.
  return State<int, int>([&log, name](int s) {
    log.push_back(name);
    return std::pair<int, int>(s + 1, s * 10);
  });
}

TEST(State, ExecStateGivesTheResultNotTheState) {
  EXPECT_EQ(St::execState(St::pure<int>(std::string("x")), 42).force(), "x");
  EXPECT_EQ(St::execState(St::return_<int>(7), 42).force(), 7);
  std::vector<std::string> log;
  auto r = St::runState(tick(log, "a"))(3);
  EXPECT_EQ(r.first, 4);  // the state comes first
  EXPECT_EQ(r.second.force(), 30);
  EXPECT_EQ(St::execState(tick(log, "a"), 3).force(), 30);
}

TEST(State, SequencingRunsTheFirstStepFirstAndThreadsTheState) {
  std::vector<std::string> log;
  auto a = tick(log, "a");
  auto b = tick(log, "b");

  // From state 1, a gives state 2 with result 10, then b gives state 3 with result 20.
  auto r1 = St::then(a, b)(1);  // *>
  EXPECT_EQ(r1.first, 3);
  EXPECT_EQ(r1.second.force(), 20);  // the second step's result
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

  log.clear();
  auto r2 = St::before(a, b)(1);  // <*
  EXPECT_EQ(r2.first, 3);
  EXPECT_EQ(r2.second.force(), 10);  // the first step's result
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

  log.clear();
  auto r3 = St::liftA2([](int x, int y) { return x * 1000 + y; }, a, b)(1);
  EXPECT_EQ(r3.first, 3);
  EXPECT_EQ(r3.second.force(), 10 * 1000 + 20);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

  log.clear();
  // a's result 10 becomes the function y -> 10 - y, which ap applies to b's 20, giving -10.
  auto mf = St::fmap([](int x) { return std::function<int(int)>([x](int y) { return x - y; }); }, a);
  auto r4 = St::ap(mf, b)(1);
  EXPECT_EQ(r4.first, 3);
  EXPECT_EQ(r4.second.force(), 10 - 20);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

  log.clear();
  // bind hands a's result 10 to the continuation, which runs tick "k" from state 2 (result 20). b
  // never runs, so the log is a then k.
  auto r5 = St::bind(a, [&](int x) { return St::fmap([x](int y) { return x + y; }, tick(log, "k")); })(1);
  EXPECT_EQ(r5.first, 3);
  EXPECT_EQ(r5.second.force(), 10 + 20);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "k"}));

  log.clear();
  // replace still runs a from 5, moving the state to 6, but drops a's result for "y".
  auto r6 = St::replace(std::string("y"), a)(5);
  EXPECT_EQ(r6.first, 6);
  EXPECT_EQ(r6.second.force(), "y");
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

// fmap, ap and liftA2 defer their applications: a failing function surfaces only when the
// result is used.
TEST(State, CombinedResultsAreDeferred) {
  std::vector<std::string> log;
  auto a = tick(log, "a");
  auto b = tick(log, "b");
  int calls = 0;
  auto failing2 = [&](int, int) -> int { ++calls; zelbase::raise("combine"); };
  auto failing1 = [&](int) -> int { ++calls; zelbase::raise("map"); };

  // From state 0 both steps run and move the state to 2, while failing2 waits until the result is
  // forced.
  auto r = St::liftA2(failing2, a, b)(0);
  EXPECT_EQ(r.first, 2);
  EXPECT_EQ(calls, 0);
  EXPECT_THROW((void)r.second.force(), zelbase::Error);
  EXPECT_EQ(calls, 1);

  auto m = St::fmap(failing1, a)(0);
  EXPECT_EQ(m.first, 1);
  EXPECT_EQ(calls, 1);
  EXPECT_THROW((void)m.second.force(), zelbase::Error);

  auto fs = St::pure<int>(std::function<int(int)>(failing1));
  auto p = St::ap(fs, a)(0);
  EXPECT_EQ(p.first, 1);
  // The count is 2 from forcing m. Building p ran a but did not apply failing1.
  EXPECT_EQ(calls, 2);
  EXPECT_THROW((void)p.second.force(), zelbase::Error);

  // A failing result that is dropped by *> is never computed.
  auto q = St::then(St::liftA2(failing2, a, b), b)(0);
  EXPECT_EQ(q.second.force(), 20);
  // The count is still 3, from forcing p. q's dropped liftA2 result was never computed.
  EXPECT_EQ(calls, 3);
}

// A deferred state is passed on without being forced; it fails only when used.
TEST(State, ADeferredStateIsPassedOnUnforced) {
  using LS = zelbase::Lazy<int>;
  // The new state is a cell that raises when forced, and ignore hands the state on as it came.
  State<LS, int> poison([](LS) {
    return std::pair<LS, int>(LS::defer([]() -> int { zelbase::raise("state"); }), 1);
  });
  State<LS, int> ignore([](LS s) { return std::pair<LS, int>(s, 2); });
  auto r = St::then(poison, ignore)(LS(0));
  EXPECT_EQ(r.second.force(), 2);
  EXPECT_THROW((void)r.first.force(), zelbase::Error);
  // bind hands a continuation that takes the cell the result unforced.
  auto lazyResult = State<int, int>([](int s) {
    return std::pair<int, zelbase::Lazy<int>>(s, zelbase::Lazy<int>::defer([]() -> int { zelbase::raise("x"); }));
  });
  // k ignores the cell, so the raising result is never forced.
  auto k = [](const zelbase::Lazy<int>&) { return St::pure<int>(5); };
  EXPECT_EQ(St::execState(St::bind(lazyResult, k), 0).force(), 5);
}

TEST(State, CopiesShareTheStep) {
  std::vector<std::string> log;
  auto a = tick(log, "a");
  State<int, int> b = a;
  // runState returns a reference to the same stored step in both copies.
  EXPECT_EQ(&a.runState(), &b.runState());
  EXPECT_EQ(St::execState(b, 2).force(), 20);
}

}  // namespace
