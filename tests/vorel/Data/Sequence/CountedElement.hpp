#pragma once
// An element type for the builders' failure tests: its live copies are counted, and its
// copy throws when the countdown set in throwAfter runs out.

#include <atomic>
#include <stdexcept>

namespace seq_counted {

struct Counted {
  static inline std::atomic<long> live{0};
  static inline long throwAfter = -1;
  int v = 0;
  Counted() { ++live; }
  explicit Counted(int x) : v(x) { ++live; }
  Counted(const Counted& o) : v(o.v) {
    if (throwAfter >= 0 && throwAfter-- == 0) throw std::runtime_error("copy failed");
    ++live;
  }
  Counted& operator=(const Counted&) = default;
  ~Counted() { --live; }
  friend bool operator==(const Counted& a, const Counted& b) { return a.v == b.v; }
};

}  // namespace seq_counted
