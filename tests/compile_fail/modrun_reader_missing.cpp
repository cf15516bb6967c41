// expect: MonadReader: this context has no environment capability
// A state layer over the identity context reads no environment.
#include "modrun/Control/Monad/Reader/Class.hpp"
#include "modrun/Control/Monad/Trans/State/Strict.hpp"

int main() {
  using M = modrun::Control::Monad::Trans::State::Strict::StateT<int, zelbase::Identity>;
  auto m = modrun::Control::Monad::Reader::Class::asks<M>([](int r) { return r + 1; });
  (void)m;
}
