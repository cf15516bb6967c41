// What the compiled library and the code compiled from the headers share: one set of
// per-thread lists for the node pool, and one identity for each error type, whichever side
// raises it.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <thread>
#include <typeinfo>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Pool.hpp"

namespace {

namespace sharedPool = zelbase::detail::pool;

// A new thread's first take goes through the library's slow path, which makes the thread's
// cache live; the inline fast path must see that very cache (not a copy of its own), and
// the refill the library put in it.
TEST(SharedState, TheLibraryFillsTheThreadCacheTheInlinePathReads) {
  for (std::size_t bytes : {16u, 64u, 256u}) {
    SCOPED_TRACE(bytes);
    bool liveAfterFirstTake = false;
    bool secondFromList = false;
    std::thread t([&] {
      const std::size_t cls = sharedPool::classOf(bytes);
      sharedPool::ThreadCache& c = sharedPool::threadCache();
      void* first = sharedPool::take(cls);  // slow path: enlists the thread, refills its list
      liveAfterFirstTake = c.state == sharedPool::CacheState::live;
      const std::uint32_t before = c.lists[cls].count;
      void* second = sharedPool::take(cls);  // fast path: from the list the library filled
      secondFromList = before > 0 && c.lists[cls].count == before - 1;
      sharedPool::give(second, cls);
      sharedPool::give(first, cls);
    });
    t.join();
    EXPECT_TRUE(liveAfterFirstTake);
    EXPECT_TRUE(secondFromList);
  }
}

// Errors raised inside the library are caught by their types here, and an error made here
// is one of the library's types too.
TEST(SharedState, ErrorsKeepOneTypeAcrossTheLibrary) {
  try {
    zelbase::raise("raised by the library");
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(dynamic_cast<const zelbase::Error*>(&e), nullptr);
    EXPECT_EQ(typeid(e), typeid(zelbase::Error));
    EXPECT_STREQ(e.what(), "raised by the library");
  }
  // A cell that forces itself: the library's force loop raises LoopError.
  zelbase::Lazy<int> self;
  self = zelbase::Lazy<int>::defer([&self] { return self.force() + 1; });
  try {
    (void)self.force();
    FAIL() << "no error";
  } catch (const zelbase::Error& e) {
    EXPECT_EQ(typeid(e), typeid(zelbase::LoopError));
    EXPECT_NE(dynamic_cast<const zelbase::LoopError*>(&e), nullptr);
    EXPECT_EQ(e.message(), "<<loop>>");
  }
  // Copies made on this side keep the type and the message.
  const zelbase::ReadError made(zelbase::ReadError::Kind::Ambiguous, 3);
  const zelbase::ReadError copy = made;
  EXPECT_EQ(copy.message(), "read: ambiguous parse");
  EXPECT_EQ(copy.position(), 3);
  EXPECT_EQ(copy.kind(), zelbase::ReadError::Kind::Ambiguous);
}

}  // namespace
