// What the memory benchmarks share: readings of the resident size and of the node pool, and a
// piece of a benchmark run in a child process that hands its figures back, so that its
// readings do not see what earlier benchmarks of the same program left behind.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <type_traits>

#include "zelbase/Pool.hpp"

namespace bench {

// The resident size of this process in bytes (0 where it cannot be read).
inline double residentBytes() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// What the node pool holds from the system, in MiB (0 in a build without the pool).
inline double poolMB() {
#if ZELBASE_POOL_BUILT
  return static_cast<double>(zelbase::detail::pool::reservedBytes()) / (1 << 20);
#else
  return 0;
#endif
}

// What a child's work gave and what the child used (its peak resident size among others).
template <class T>
struct ChildResult {
  T value;
  struct rusage usage;
};

// work() run in a forked child; its result, a trivially copyable value, comes back through a
// pipe. Nothing when the pipe, the fork or the child fails.
template <class Work>
auto inChild(Work work) -> std::optional<ChildResult<std::invoke_result_t<Work&>>> {
  using T = std::invoke_result_t<Work&>;
  static_assert(std::is_trivially_copyable_v<T>);
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const T value = work();
    const bool ok = write(fds[1], &value, sizeof value) == static_cast<ssize_t>(sizeof value);
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  ChildResult<T> r{};
  const bool got = child > 0 && read(fds[0], &r.value, sizeof r.value) == static_cast<ssize_t>(sizeof r.value);
  close(fds[0]);
  int status = 0;
  if (child < 0 || wait4(child, &status, 0, &r.usage) != child || !got || status != 0) return std::nullopt;
  return r;
}

}  // namespace bench
