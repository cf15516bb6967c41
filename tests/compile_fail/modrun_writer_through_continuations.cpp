// expect: MonadWriter: this context has no output capability
// Output does not pass through the continuation layer, even over a layer that has it.
#include "modrun/Control/Monad/Trans/Writer/Strict.hpp"
#include "modrun/Control/Monad/Writer/Class.hpp"

int main() {
  using Inner = modrun::Control::Monad::Trans::Writer::Strict::WriterT<std::string, zelbase::Identity>;
  using M = modrun::Control::Monad::Trans::Cont::ContT<int, Inner>;
  auto m = modrun::Control::Monad::Writer::Class::tell<M>(std::string("x"));
  (void)m;
}
