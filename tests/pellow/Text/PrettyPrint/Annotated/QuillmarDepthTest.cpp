// Long and deep documents render and are freed without deep recursion.

#include "pellow/Text/PrettyPrint/Annotated/Quillmar.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Q = pellow::Text::PrettyPrint::Annotated::Quillmar;
using D = Q::Doc<>;

namespace {

TEST(QuillmarDepth, VcatOfManyLines) {
  const int n = 100000;
  std::vector<D> lines;
  lines.reserve(n);
  for (int i = 0; i < n; ++i) lines.push_back(Q::int_(i));
  std::string expected;
  for (int i = 0; i < n; ++i) {
    if (i) expected += '\n';
    expected += std::to_string(i);
  }
  {
    D doc = Q::vcat(lines);
    lines.clear();
    EXPECT_EQ(Q::render(doc), expected);
  }
  // the same lines, composed one by one from the left with above
  D acc;
  for (int i = 0; i < n; ++i) acc = Q::above(acc, Q::int_(i));
  EXPECT_EQ(Q::render(acc), expected);
}

TEST(QuillmarDepth, LeftNestedBesideChain) {
  const int n = 1000000;
  D acc;
  for (int i = 0; i < n; ++i) acc = Q::beside(acc, Q::char_(U'a' + i % 26));
  std::string out = Q::render(acc);
  ASSERT_EQ(out.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(out.substr(0, 3), "abc");
  EXPECT_EQ(out.substr(n - 2), "mn");
}

TEST(QuillmarDepth, LeftNestedBesideSpaceAndAboveChains) {
  const int n = 100000;
  D words, lines;
  for (int i = 0; i < n; ++i) {
    words = Q::besideSpace(words, Q::char_(U'x'));
    lines = Q::aboveNoOverlap(lines, Q::char_(U'y'));
  }
  EXPECT_EQ(Q::render(words).size(), static_cast<std::size_t>(2 * n - 1));
  EXPECT_EQ(Q::render(lines).size(), static_cast<std::size_t>(2 * n - 1));
}

TEST(QuillmarDepth, DeeplyNestedSep) {
  // Every level tests its first line against the width, so a narrow page keeps the work
  // per level small; the depth is what matters here.
  const Q::Style narrow{Q::PageMode, 12, 1.0f};
  const int n = 30000;
  // right-nested: sep [w, sep [w, sep [...]]]
  {
    D right = Q::text("w");
    for (int i = 0; i < n; ++i) right = Q::sep(std::vector<D>{Q::text("w"), right});
    std::string out = Q::renderStyle(narrow, right);
    EXPECT_EQ(out.size(), static_cast<std::size_t>(2 * (n + 1) - 1));
    EXPECT_EQ(out.substr(0, 4), "w\nw\n");
  }
  // left-nested: sep [sep [sep [...], w], w]; each item of the first item passes through
  // every enclosing level, so the work grows with the square of the depth.
  {
    const int m = 300;
    D left = Q::text("w");
    for (int i = 0; i < m; ++i) left = Q::sep(std::vector<D>{left, Q::text("w")});
    EXPECT_EQ(Q::renderStyle(narrow, left).size(), static_cast<std::size_t>(2 * (m + 1) - 1));
  }
  // fill nested in fill, with nesting (each level re-wraps the layouts of the levels
  // inside it, so the work grows faster than the depth)
  {
    D mixed = Q::text("w");
    for (int i = 0; i < 100; ++i) mixed = Q::fsep(std::vector<D>{Q::text("v"), Q::nest(i % 2 ? 1 : -1, mixed)});
    std::string out = Q::renderStyle(narrow, mixed);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], 'v');
  }
}

TEST(QuillmarDepth, FullyForcedDocumentIsFreed) {
  const int n = 20000;
  Q::Doc<int> doc;
  for (int i = 0; i < n; ++i) doc = Q::above(doc, Q::annotate(i, Q::text("z")));
  Q::Doc<int> annotated = Q::annotate(-1, doc);
  auto [text, spans] = Q::renderSpans(annotated);
  EXPECT_EQ(spans.size(), static_cast<std::size_t>(n + 1));
  Q::rnfDoc(annotated);
}

}  // namespace
