// Runs a piece of a benchmark in a child process and hands its figures back: for the memory
// benchmarks, whose resident-size readings must not see what earlier benchmarks of the same
// program left behind. Only the programs that fork include it.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <type_traits>

namespace bench {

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
