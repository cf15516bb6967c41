// A client built at -O2 and -O3 with -Wall -Wextra -Werror: a std::map kept in the state of
// a run (strict and deferred state), one read from its environment, and one held by a boxed
// deferred value (boxed.cpp) compile without a warning and give the right results.
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include <modrun/Control/Monad/Trans/Reader.hpp>
#include <modrun/Control/Monad/Trans/State/Lazy.hpp>
#include <modrun/Control/Monad/Trans/State/Strict.hpp>
#include <zelbase/Functor.hpp>

#include "boxed.hpp"

namespace {

namespace Tr = modrun::Control::Monad::Trans;
using Map = std::map<int, int>;
using zelbase::Identity;

int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

// Adds key -> 10 key for each key below n, reading the state back after every put; the
// result is the sum of the sizes read. The count comes from the command line, so that
// nothing folds to a constant.
template <class M, class Get, class Put>
zelbase::Apply<M, int> fill(int key, int n, Get get, Put put) {
  using zelbase::Monad;
  if (key >= n) return zelbase::Applicative<M>::pure(0);
  return Monad<M>::bind(get(), [=](const Map& m) {
    Map next = m;
    next[key] = 10 * key;
    return Monad<M>::then(put(std::move(next)), Monad<M>::bind(get(), [=](const Map& now) {
                            const int size = static_cast<int>(now.size());
                            return zelbase::fmap([size](int rest) { return size + rest; },
                                                 fill<M>(key + 1, n, get, put));
                          }));
  });
}

template <class M, class Run, class Get, class Put>
void stateRun(const char* name, int n, Run run, Get get, Put put) {
  const auto [total, final] = run(fill<M>(0, n, get, put), Map{{-1, -10}});
  int expected = 0;
  for (int i = 0; i < n; ++i) expected += i + 2;
  check(total == expected, name);
  check(static_cast<int>(final.size()) == n + 1 && final.at(n - 1) == 10 * (n - 1) && final.at(-1) == -10, name);
}

void states(int n) {
  namespace SS = Tr::State::Strict;
  namespace SL = Tr::State::Lazy;
  using MS = SS::StateT<Map, Identity>;
  using ML = SL::StateT<Map, Identity>;
  stateRun<MS>(
      "strict state", n, [](const auto& m, Map s) { return SS::runState(m, std::move(s)); },
      [] { return SS::get<Map, Identity>(); }, [](Map s) { return SS::put<Identity>(std::move(s)); });
  stateRun<ML>(
      "deferred state", n, [](const auto& m, Map s) { return SL::runState(m, std::move(s)); },
      [] { return SL::get<Map, Identity>(); }, [](Map s) { return SL::put<Identity>(std::move(s)); });
}

void environment(int n) {
  namespace Rd = Tr::Reader;
  using M = Rd::ReaderT<Map, Identity>;
  Map env;
  for (int i = 0; i < n; ++i) env[i] = i * i;
  const auto look = zelbase::Monad<M>::bind(Rd::ask<Map, Identity>(), [n](const Map& e) {
    return zelbase::Applicative<M>::pure(e.at(n - 1) + static_cast<int>(e.size()));
  });
  const int got = Rd::runReaderT(look, std::move(env)).value;
  check(got == (n - 1) * (n - 1) + n, "environment");
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::stoi(argv[1]) : 5;
  states(n);
  environment(n);
  Map m;
  for (int i = 0; i < n; ++i) m[i] = i;
  check(boxedSize(m, false) == n && boxedSize(m, true) == n, "boxed");
  if (failures != 0) return 1;
  std::printf("modrun client: maps in state and environment fine\n");
  return 0;
}
