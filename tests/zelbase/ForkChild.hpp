#pragma once
// What the fork tests share: whether the build runs under a sanitizer whose runtime does not
// support fork() in a threaded program (ThreadSanitizer; AddressSanitizer, whose allocator is
// not held across fork(), so a child can hang in it before any code of ours runs), how a
// forked child ended, waited for up to a deadline, and what threads that churn in the parent
// are told.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace fork_child {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// "" when the child exited with 0, else what happened to it. A child still running at the
// deadline is killed and reported hung; one stopped by SIGALRM (its own alarm) too.
inline std::string outcome(pid_t child, std::chrono::seconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(child, &status, WNOHANG);
    if (r == child) break;
    if (r < 0) return "waitpid failed";
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return "hung (killed at the deadline)";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? "" : "exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    if (WTERMSIG(status) == SIGALRM) return "hung (stopped by its alarm)";
    return "killed by signal " + std::to_string(WTERMSIG(status));
  }
  return "ended oddly";
}

// What the churning threads are told: to stop, or to pause while a child runs (so that the
// child has the processor; the locks only matter at the moment of the fork).
struct ChurnControl {
  std::atomic<bool> stop{false};
  std::atomic<bool> pause{false};
  // False when the thread is to stop; waits while it is to pause.
  bool proceed() const {
    while (pause.load(std::memory_order_relaxed) && !stop.load(std::memory_order_relaxed))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    return !stop.load(std::memory_order_relaxed);
  }
};

// Forks from a thread started for the purpose, so that in the child the forking thread has
// none of the libraries' per-thread state yet; the child runs `work`, which never returns.
// The child's pid, or -1.
template <class Work>
pid_t forkOnFreshThread(Work work) {
  pid_t child = -1;
  std::thread([&child, &work] {
    child = ::fork();
    if (child == 0) work();
  }).join();
  return child;
}

// Forks `forks` children one after another, each waited for up to `within`: `resume()` lets
// the other threads go on before each fork, `makeChild()` forks (its child runs the child's
// work and never returns) and gives the child's pid, and `rest()` quiets the other threads
// while the child runs. "" when every child exited with 0, else what befell the first that
// did not.
template <class Resume, class MakeChild, class Rest>
std::string forkEach(int forks, std::chrono::seconds within, Resume resume, MakeChild makeChild, Rest rest) {
  for (int i = 0; i < forks; ++i) {
    resume();
    const pid_t child = makeChild();
    rest();
    if (child < 0) return "fork failed";
    const std::string what = outcome(child, within);
    if (!what.empty()) return "child " + std::to_string(i) + " " + what;
  }
  return "";
}

}  // namespace fork_child
