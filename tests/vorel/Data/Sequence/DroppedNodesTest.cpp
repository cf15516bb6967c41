// A client that keeps a reference to an element after its sequence is dropped reads freed
// memory. Under AddressSanitizer that read is reported whatever made the nodes: a builder of
// whole trees (fromList, fromListN, which carve their nodes from shared blocks elsewhere) or
// pushes one at a time, as it is for a std::vector.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define DROPPED_NODES_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DROPPED_NODES_ASAN 1
#endif
#endif

namespace {

namespace S = vorel::Data::Sequence::Internal;

#if defined(DROPPED_NODES_ASAN)

volatile std::size_t droppedNodesSink = 0;

std::vector<int> droppedNodesInts() {
  std::vector<int> v(1000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>(i);
  return v;
}
std::vector<std::string> droppedNodesStrings() {
  std::vector<std::string> v;
  for (int i = 0; i < 1000; ++i) v.push_back("element " + std::to_string(i));
  return v;
}

// Reads an element that a dropped sequence held, through the reference taken before the drop.
template <class T>
void readAfterDrop(S::Seq<T> s, std::int64_t i) {
  const T& x = s[i];
  s = S::Seq<T>();
  if constexpr (std::is_same_v<T, std::string>) droppedNodesSink = x.size() + static_cast<std::size_t>(x[0]);
  else
    droppedNodesSink = static_cast<std::size_t>(x);
}

struct DroppedNodesCase {
  const char* what;
  std::function<void()> run;
};

TEST(SequenceDroppedNodes, ReadingAnElementOfADroppedSequenceIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const DroppedNodesCase cases[] = {
      {"std::vector (the control)",
       [] {
         std::vector<int> v = droppedNodesInts();
         const int* p = &v[500];
         v = std::vector<int>();
         droppedNodesSink = static_cast<std::size_t>(*p);
       }},
      {"fromList of ints", [] { readAfterDrop(S::fromList(droppedNodesInts()), 500); }},
      {"fromList of strings", [] { readAfterDrop(S::fromList(droppedNodesStrings()), 500); }},
      {"fromListN", [] { readAfterDrop(S::fromListN(1000, droppedNodesStrings()), 500); }},
      {"a piece of a split list", [] {
         auto [a, b] = S::splitAt(300, S::fromList(droppedNodesStrings()));
         a = S::Seq<std::string>();
         readAfterDrop(std::move(b), 400);
       }},
      {"pushes at the end", [] {
         S::Seq<int> s;
         for (int i = 0; i < 1000; ++i) s = S::snoc(s, i);
         readAfterDrop(std::move(s), 500);
       }},
      {"pushes at the front", [] {
         S::Seq<std::string> s;
         for (const std::string& x : droppedNodesStrings()) s = S::cons(x, s);
         readAfterDrop(std::move(s), 500);
       }},
  };
  for (const DroppedNodesCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(c.run(), "heap-use-after-free");
  }
}

#else

TEST(SequenceDroppedNodes, ReadingAnElementOfADroppedSequenceIsReported) {
  GTEST_SKIP() << "needs AddressSanitizer";
}

#endif

}  // namespace
