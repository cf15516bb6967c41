// The release queue's heap part (zelbase/Ref.hpp).

#include "zelbase/Ref.hpp"

#include <cstddef>
#include <cstdlib>

namespace zelbase::detail {

void ReleaseQueue::pushSpilled(PendingDelete d) noexcept {
  const std::size_t k = size - inPlace;
  if (k == spillCapacity) {
    const std::size_t cap = spillCapacity ? 2 * spillCapacity : 256;
    auto* grown = static_cast<PendingDelete*>(std::realloc(spill, cap * sizeof(PendingDelete)));
    if (!grown) std::abort();  // out of memory while freeing: nothing sound remains
    spill = grown;
    spillCapacity = cap;
  }
  spill[k] = d;
  ++size;
}

}  // namespace zelbase::detail
