// The builders' shared store of free blocks (vorel/Data/Sequence/Internal/NodeMemory.hpp),
// one per process, and the handlers that keep its lock sound across fork().

#include "vorel/Data/Sequence/Internal/NodeMemory.hpp"

#include <pthread.h>

namespace vorel::Data::Sequence::Internal::detail {

// Never destroyed (nothing to destroy): trees are dropped, and threads that built end,
// until the very end of the process.
BlockDepot& blockDepot() noexcept {
  static constinit BlockDepot depot{};
  return depot;
}

namespace {

// A thread inside the store when another forks would hold its lock for ever in the child,
// which has only the forking thread: the child's first builder to reach the store would
// wait for good. So the forking thread takes the lock first and gives it back in both
// processes afterwards. The threads' own lists need nothing: the child keeps the forking
// thread's, which only that thread touches, and the others' are simply not there (their
// blocks stay allocated in the child, unused).
//
// Order: this library is loaded after libzelbase, so its handlers are registered after
// zelbase's, and a prepare step registered later runs first: the store's lock is taken
// before the wait registry's and the pool depot's. That is sound as long as no thread holds
// either of those while it waits for the store's. Under the pool depot's lock only the
// pool's own lists are touched. Under the registry's, waiters' records are kept and failures
// handed over, and no exception is dropped (a waiter keeps a failure it has not taken yet
// rather than have it replaced). And under the store's lock only the store's list is
// touched: it allocates and frees nothing (blocks beyond its bound go back to the system
// once the lock is left), so its holder never waits for another lock.
void takeStoreBeforeFork() noexcept { blockDepot().lock.lock(); }
void giveStoreBackAfterFork() noexcept { blockDepot().lock.unlock(); }

// Registered once, when the library is loaded.
[[maybe_unused]] const int storeForkHandlers =
    ::pthread_atfork(&takeStoreBeforeFork, &giveStoreBackAfterFork, &giveStoreBackAfterFork);

}  // namespace

}  // namespace vorel::Data::Sequence::Internal::detail
