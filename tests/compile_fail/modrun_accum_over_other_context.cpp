// expect: MonadAccum: this context has no accumulation capability
// An accumulation layer has the capability only over the identity context.
#include "modrun/Control/Monad/Accum.hpp"

int main() {
  using M = modrun::Control::Monad::Trans::Accum::AccumT<std::string, zelbase::Maybe>;
  auto m = modrun::Control::Monad::Accum::look<M>();
  (void)m;
}
