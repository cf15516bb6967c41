// The profiling era: a program marks the phases of its run by setting and advancing it.

#include <iostream>

#include "zel-experimental/Zel/Profiling/Eras.hpp"

int main() {
  namespace Eras = zel::Profiling::Eras;
  Eras::setUserEra(1);
  std::cout << "loading in era " << Eras::getUserEra() << "\n";
  const auto next = Eras::incrementUserEra(1);
  std::cout << "computing in era " << next << "\n";
  return 0;
}
