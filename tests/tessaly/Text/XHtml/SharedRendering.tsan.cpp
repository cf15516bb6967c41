#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tessaly/Text/XHtml.hpp"
#include "tessaly/Text/XHtml/Debug.hpp"
#include "tessaly/Text/XHtml/Strict.hpp"

namespace {

using namespace tessaly::Text::XHtml;

// One page with parts computed on first use (a table, a debugging view, a deferred
// fragment), rendered by several threads at once: every thread sees the same text and the
// deferred parts are computed once.
TEST(SharedRendering, ThreadsRenderOnePageAtOnce) {
  std::atomic<int> computed{0};
  std::vector<std::vector<Html>> rows;
  for (int i = 0; i < 200; ++i) rows.push_back({primHtml(std::to_string(i)), stringToHtml("<" + std::to_string(i))});
  const Html later = Html::lazy(zelbase::Lazy<Html>::defer([&] {
    ++computed;
    return paragraph(std::string("late \xc3\xa9"));
  }));
  const Html page = header(thetitle(std::string("t"))) +
                    body(simpleTable({border(1)}, {}, rows) + later + Debug::debugHtml(thediv(bold(std::string("x")))) +
                         withAttrs(later, {identifier("again")}));

  constexpr int threads = 6;
  std::vector<std::string> compact(threads), indented(threads), pretty(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      const Html copy = page;  // copies share the nodes
      compact[t] = Strict::showHtml(copy);
      indented[t] = Strict::renderHtml(copy);
      pretty[t] = Strict::prettyHtml(copy);
    });
  }
  for (auto& th : pool) th.join();
  for (int t = 1; t < threads; ++t) {
    EXPECT_EQ(compact[t], compact[0]);
    EXPECT_EQ(indented[t], indented[0]);
    EXPECT_EQ(pretty[t], pretty[0]);
  }
  EXPECT_EQ(computed.load(), 1);
  EXPECT_NE(compact[0].find("<p>late &#233;</p>"), std::string::npos);
  EXPECT_NE(compact[0].find("<p id=\"again\">late &#233;</p>"), std::string::npos);
  EXPECT_NE(compact[0].find("<td>&lt;199</td>"), std::string::npos);
}

// Threads join their own parts to one shared fragment, rewrite its attributes, render the
// results and drop them, while others render the shared fragment: the shared nodes never
// change and their counts stay right (the last thread to let go frees them).
TEST(SharedRendering, ThreadsBuildOnSharedPartsAtOnce) {
  const Html later = Html::lazy(zelbase::Lazy<Html>::defer([] { return paragraph(std::string("l")); }));
  Html shared = thediv(later + br);
  const std::string alone = showHtmlFragment(shared);
  constexpr int threads = 6;
  std::vector<std::string> got(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&got, shared, t] {
      std::string last;
      for (int i = 0; i < 200; ++i) {
        Html mine = shared + primHtml(std::to_string(t));
        mine = concatHtml({mine, withAttrs(shared, {identifier("x")}), shared});
        last = showHtmlFragment(mine);
      }
      got[t] = last;
    });
  }
  shared = Html();  // the threads hold their own copies
  for (auto& th : pool) th.join();
  for (int t = 0; t < threads; ++t) {
    const std::string tail = alone.substr(std::string("<div>").size());
    EXPECT_EQ(got[t], alone + std::to_string(t) + "<div id=\"x\">" + tail + alone);
  }
}

// Threads ask for the text of one escaped element at once: all get the one string.
TEST(SharedRendering, ThreadsReadOneTextAtOnce) {
  for (int round = 0; round < 20; ++round) {
    const HtmlElement e = toHtml(std::string("a<b \xc3\xa9 ") + std::to_string(round)).getHtmlElements()[0];
    constexpr int threads = 4;
    std::vector<const std::string*> seen(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back([&, t] { seen[t] = &e.htmlString(); });
    for (auto& th : pool) th.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(*seen[0], "a&lt;b &#233; " + std::to_string(round));
  }
}

}  // namespace
