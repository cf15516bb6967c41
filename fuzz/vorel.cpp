// Fuzzing the readers of the containers' text forms. The first byte picks the container;
// the rest of the input is the text. A set that reads must also be a valid tree.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "fuzz/RoundTrip.hpp"
#include "vorel/Data/IntSet/Internal.hpp"
#include "vorel/Data/Set/Internal.hpp"

namespace {

using IntSet = vorel::Data::IntSet::Internal::IntSet;
using Set = vorel::Data::Set::Internal::Set<int>;

void checkSet(std::string_view text) {
  fuzz::roundTrip<Set>(text, [&](const Set& a, const Set& b) {
    if (!vorel::Data::Set::Internal::valid(a) || !vorel::Data::Set::Internal::valid(b))
      fuzz::fail("a set read from text is not a valid tree", text, zelbase::show(a));
    return a == b;
  });
}

void checkIntSet(std::string_view text) {
  fuzz::roundTrip<IntSet>(text);
  // The module's own entry point must agree with zelbase::read.
  std::optional<IntSet> viaBase = zelbase::readMaybe<IntSet>(text);
  std::optional<IntSet> viaModule;
  try {
    viaModule = vorel::Data::IntSet::Internal::read(text);
  } catch (const zelbase::Error&) {
  }
  if (viaBase.has_value() != viaModule.has_value() || (viaBase && !(*viaBase == *viaModule)))
    fuzz::fail("IntSet read and zelbase::read disagree", text, viaBase ? zelbase::show(*viaBase) : "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text = fuzz::textOf(data + 1, size - 1);
  if (data[0] % 2 == 0)
    checkSet(text);
  else
    checkIntSet(text);
  return 0;
}
