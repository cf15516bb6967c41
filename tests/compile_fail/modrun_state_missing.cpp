// expect: MonadState: this context has no state capability
// An environment layer over the identity context holds no state.
#include "modrun/Control/Monad/State/Class.hpp"
#include "modrun/Control/Monad/Trans/Reader.hpp"

int main() {
  using M = modrun::Control::Monad::Trans::Reader::ReaderT<int, zelbase::Identity>;
  auto m = modrun::Control::Monad::State::Class::modify<M>([](int s) { return s + 1; });
  (void)m;
}
