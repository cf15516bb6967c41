// One document rendered from several threads at once: the deferred parts are computed
// once and shared, and every thread sees the same text.

#include "pellow/Text/PrettyPrint/Annotated/Quillmar.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Q = pellow::Text::PrettyPrint::Annotated::Quillmar;

namespace {

TEST(QuillmarSharing, ConcurrentRenderingOfOneDocument) {
  std::vector<Q::Doc<int>> items;
  for (int i = 0; i < 2000; ++i)
    items.push_back(i % 7 ? Q::Doc<int>(Q::int_(i)) : Q::annotate(i, Q::sep(std::vector<Q::Doc<>>{Q::text("x"), Q::int_(i)})));
  Q::Doc<int> doc = Q::vcat(std::vector<Q::Doc<int>>{Q::fsep(items), Q::nest(4, Q::fcat(items))});
  const std::string expected = Q::renderStyle(Q::Style{Q::PageMode, 60, 1.2f}, Q::fsep(items));
  std::vector<std::string> results(4);
  std::vector<std::size_t> spanCounts(4);
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        results[t] = Q::render(doc);
        spanCounts[t] = Q::renderSpans(doc).second.size();
      });
    for (auto& th : threads) th.join();
  }
  for (int t = 1; t < 4; ++t) {
    EXPECT_EQ(results[t], results[0]);
    EXPECT_EQ(spanCounts[t], spanCounts[0]);
  }
  EXPECT_EQ(spanCounts[0], 2u * 286u);
  EXPECT_FALSE(expected.empty());
}

// A mapped document is laid out through its own deferred parts, which the threads then
// compute and share; every mode at once.
TEST(QuillmarSharing, ConcurrentRenderingOfAMappedDocument) {
  std::vector<Q::Doc<int>> items;
  for (int i = 0; i < 500; ++i) items.push_back(Q::annotate(i, Q::hang(Q::int_(i), 2, Q::text("item"))));
  Q::Doc<std::string> doc = Q::fmap([](int a) { return std::to_string(a); }, Q::fsep(items));
  const Q::Mode modes[] = {Q::PageMode, Q::ZigZagMode, Q::LeftMode, Q::OneLineMode};
  std::vector<std::string> expected;
  for (Q::Mode m : modes) expected.push_back(Q::renderStyle(Q::Style{m, 40, 1.5f}, Q::fsep(items)));
  std::vector<std::string> results(8);
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&, t] { results[t] = Q::renderStyle(Q::Style{modes[t % 4], 40, 1.5f}, doc); });
    for (auto& th : threads) th.join();
  }
  for (int t = 0; t < 8; ++t) EXPECT_EQ(results[t], expected[t % 4]) << "thread " << t;
}

// Nested groups whose choices the printers read from the shared document (the items of the
// groups, their texts and joins), from several threads at once, in documents built by one
// thread while the others render what was built before.
TEST(QuillmarSharing, ConcurrentRenderingOfNestedGroups) {
  std::function<Q::Doc<>(int, int&)> tree = [&](int depth, int& id) -> Q::Doc<> {
    Q::Doc<> label = Q::besideSpace(Q::text("node"), Q::int_(id++));
    if (depth == 0) return label;
    Q::Doc<> a = tree(depth - 1, id);
    Q::Doc<> b = tree(depth - 1, id);
    return Q::hang(label, 2, Q::sep(std::vector<Q::Doc<>>{a, Q::parens(Q::hsep(std::vector<Q::Doc<>>{b}))}));
  };
  int id = 0;
  const Q::Doc<> doc = tree(8, id);
  const std::string expected = Q::render(doc);
  std::vector<std::string> results(4);
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { results[t] = Q::render(doc); });
    int more = 0;
    for (int i = 0; i < 20; ++i) (void)Q::render(tree(4, more));  // built and rendered meanwhile
    for (auto& th : threads) th.join();
  }
  for (int t = 0; t < 4; ++t) EXPECT_EQ(results[t], expected) << "thread " << t;
  EXPECT_NE(expected.find('\n'), std::string::npos);
}

// Documents made on one thread and let go on others: their nodes, recipes and item lists
// are given back on a thread that did not take them, while the making thread goes on
// taking more; every consumer renders what it was handed first and sees the maker's text.
TEST(QuillmarSharing, DocumentsMadeOnOneThreadAndReleasedOnOthers) {
  auto make = [](int i) {
    std::vector<Q::Doc<int>> xs;
    for (int j = 0; j < 40; ++j) xs.push_back(j % 5 ? Q::Doc<int>(Q::int_(i + j)) : Q::annotate(j, Q::text("w")));
    return Q::hang(Q::text("item"), 2, Q::sep(std::vector<Q::Doc<int>>{Q::fsep(xs), Q::nest(3, Q::vcat(xs))}));
  };
  constexpr int kDocs = 200;
  std::vector<Q::Doc<int>> made(kDocs);
  std::vector<std::string> expected(kDocs);
  for (int i = 0; i < kDocs; ++i) expected[i] = Q::renderStyle(Q::Style{Q::PageMode, 50, 1.5f}, make(i));
  std::vector<std::string> seen(kDocs);
  {
    std::vector<std::thread> consumers;
    for (int t = 0; t < 4; ++t) {
      std::vector<Q::Doc<int>> mine(kDocs / 4);
      for (int i = 0; i < kDocs / 4; ++i) mine[i] = make(t * (kDocs / 4) + i);
      consumers.emplace_back([&seen, t, docs = std::move(mine)]() mutable {
        for (int i = 0; i < kDocs / 4; ++i) {
          seen[t * (kDocs / 4) + i] = Q::renderStyle(Q::Style{Q::PageMode, 50, 1.5f}, docs[i]);
          docs[i] = Q::Doc<int>();  // the last reference goes here
        }
      });
      for (int i = 0; i < 50; ++i) made[(t * 50 + i) % kDocs] = make(i);  // the maker goes on
    }
    for (auto& th : consumers) th.join();
  }
  for (int i = 0; i < kDocs; ++i) EXPECT_EQ(seen[i], expected[i]) << "document " << i;
  EXPECT_NE(expected[0].find("item"), std::string::npos);
}

}  // namespace
