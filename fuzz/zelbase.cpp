// Fuzzing the readers of the platform layer's standard instances. The first byte picks the
// type; the rest of the input is the text.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gmpxx.h>

#include "zelbase/BigNum.hpp"
#include "zelbase/Either.hpp"
#include "fuzz/RoundTrip.hpp"

namespace {

// Equal as values, NaN equal to NaN, and the sign of zero kept.
bool sameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text = fuzz::textOf(data + 1, size - 1);
  switch (data[0] % 8) {
    case 0: fuzz::roundTrip<int>(text); break;
    case 1: fuzz::roundTrip<std::int64_t>(text); break;
    case 2: fuzz::roundTrip<double>(text, sameDouble); break;
    case 3: fuzz::roundTrip<std::string>(text); break;
    case 4: fuzz::roundTrip<char>(text); break;
    case 5: fuzz::roundTrip<std::vector<std::pair<int, std::string>>>(text); break;
    case 6: fuzz::roundTrip<std::optional<zelbase::Either<int, std::string>>>(text); break;
    default: fuzz::roundTrip<mpq_class>(text); break;
  }
  return 0;
}
