// Deferred values: a cell computes at most once, on first use, and every copy sees the
// result; a failing computation fails again on the next use; long chains of deferred
// steps are forced without deep recursion.

#include <cstdio>
#include <string>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"

int main() {
  int calls = 0;
  auto answer = zelbase::Lazy<int>::defer([&] {
    ++calls;
    return 6 * 7;
  });
  auto copy = answer;
  std::printf("before forcing: evaluated=%s, computations=%d\n",
              answer.isEvaluated() ? "yes" : "no", calls);
  const int viaCopy = copy.force();
  const int viaOriginal = answer.force();
  std::printf("copy.force() = %d, answer.force() = %d, computations=%d\n", viaCopy, viaOriginal,
              calls);

  auto doubled = zelbase::lazyApply([](int x) { return 2 * x; }, answer);
  std::printf("a cell built on it: %d\n", doubled.force());

  auto failing = zelbase::Lazy<std::string>::defer([]() -> std::string {
    zelbase::raise("no value here");
  });
  for (int attempt = 1; attempt <= 2; ++attempt) {
    try {
      (void)failing.force();
    } catch (const zelbase::Error& e) {
      std::printf("attempt %d failed: %s\n", attempt, e.what());
    }
  }

  zelbase::Lazy<long> chain = 0L;
  for (int i = 0; i < 1'000'000; ++i) chain = zelbase::lazyApply([](long v) { return v + 1; }, chain);
  std::printf("a chain of a million deferred increments gives %ld\n", chain.force());
  return calls == 1 ? 0 : 1;
}
