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

}  // namespace
