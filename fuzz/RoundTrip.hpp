#pragma once
// The check every fuzz target makes: a text either reads (then the value's text form reads
// back to an equal value, and showing that gives the same text again) or fails with a
// zelbase::Error. Anything else is a finding: a failed check aborts with the texts involved,
// and an exception of another type escapes to libFuzzer, which reports it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "zelbase/Error.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/Show.hpp"

namespace fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view input, std::string_view shown) {
  std::fprintf(stderr, "round trip: %s\n  input: %.*s\n  shown: %.*s\n", what,
               static_cast<int>(input.size()), input.data(), static_cast<int>(shown.size()),
               shown.data());
  std::abort();
}

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Reads `input` as T; when it reads, checks show/read/show against `eq`.
template <class T, class Eq>
void roundTrip(std::string_view input, Eq eq) {
  std::optional<T> x;
  try {
    x.emplace(zelbase::read<T>(input));
  } catch (const zelbase::Error&) {
    return;  // not a text form of T: fine
  }
  const std::string shown = zelbase::show(*x);
  std::optional<T> y;
  try {
    y.emplace(zelbase::read<T>(shown));
  } catch (const zelbase::Error& e) {
    fail(e.what(), input, shown);
  }
  if (!eq(*x, *y)) fail("the shown form reads back to a different value", input, shown);
  if (zelbase::show(*y) != shown) fail("showing the value read back gives a different text", input, shown);
}

template <class T>
void roundTrip(std::string_view input) {
  roundTrip<T>(input, [](const T& a, const T& b) { return a == b; });
}

}  // namespace fuzz
