// Deferred maps handed by value to a constructor whose object lives in a pooled shared node
// (a class with a virtual base, as the run loop's boxes are): the moved-from parameter's
// destruction, inlined, must not look like a read of uninitialised memory in either of the
// deferred value's states.
#include "boxed.hpp"

#include <utility>

#include <modrun/Control/Monad/Trans/Internal/NodePool.hpp>
#include <zelbase/Internal/Memory.hpp>

namespace {

struct Base {
  virtual ~Base() = default;
  [[nodiscard]] virtual int size() const = 0;
};
struct Box final : Base {
  explicit Box(zelbase::Lazy<std::map<int, int>> a) : value(std::move(a)) {}
  [[nodiscard]] int size() const override { return static_cast<int>(value.force().size()); }
  zelbase::Lazy<std::map<int, int>> value;
};
using Pooled = modrun::Control::Monad::Trans::Internal::NodePool::Pooled;

}  // namespace

int boxedSize(const std::map<int, int>& m, bool deferred) {
  const zelbase::detail::Shared<const Base> box =
      deferred ? zelbase::detail::makeSharedIn<const Box, Pooled>(zelbase::Lazy<std::map<int, int>>::defer([m] { return m; }))
               : zelbase::detail::makeSharedIn<const Box, Pooled>(zelbase::Lazy<std::map<int, int>>(m));
  return box->size();
}
