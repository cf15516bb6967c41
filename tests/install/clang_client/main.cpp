// A client built by another compiler than the installed libraries: it includes every
// installed public header (all_headers.cpp, generated), calls into every package
// (calls.cpp), and catches an error raised inside the compiled integer set code and prints
// the error's message and the location recorded in it: its own call's, made by this
// compiler and carried through the library's raise.
#include <cstdio>
#include <cstring>

#include <vorel/Data/IntSet.hpp>
#include <zelbase/Error.hpp>

#include "calls.hpp"

int main() {
  if (const int failed = callEveryPackage()) {
    std::printf("%d packages gave wrong results\n", failed);
    return 1;
  }
  namespace IntSet = vorel::Data::IntSet;
  const unsigned callLine = __LINE__ + 2;
  try {
    const auto least = IntSet::findMin(IntSet::IntSet());
    std::printf("no error: %lld\n", static_cast<long long>(least));
    return 1;
  } catch (const zelbase::Error& e) {
    if (!e.location()) {
      std::printf("caught \"%s\" without a location\n", e.what());
      return 1;
    }
    const char* file = e.location()->file_name();
    const unsigned line = e.location()->line();
    std::printf("caught \"%s\" raised at %s:%u\n", e.what(), file, line);
    return std::strcmp(e.what(), "findMin: empty set has no minimal element") == 0 && std::strcmp(file, __FILE__) == 0 &&
                   line == callLine
               ? 0
               : 1;
  }
}
