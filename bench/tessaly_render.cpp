// Rendering a table of 10^5 rows with the three renderers, each beside building the very
// same text with plain std::string appends. A check at start-up makes sure each pair
// produces identical text. Building the table is measured on its own too, with the
// allocations it makes per row (counted by replacing the global operator new). Nodes come
// from the node pool, which takes its slabs from malloc, so they are not counted there: a
// row takes six pool blocks (tr, the join of the cells, two td, two texts).
//
// Targets: each renderer within 2x its plain-append peer; building within 3x the compact
// rendering; a few allocations per element (a row has five: tr, two td, two texts).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tessaly/Text/XHtml.hpp"

#include "AllocCount.hpp"

namespace {

using namespace tessaly::Text::XHtml;

constexpr int kRows = 100000;

std::string rowLabel(int i) { return "row <" + std::to_string(i) + "> & more"; }
std::string escapedLabel(int i) { return "row &lt;" + std::to_string(i) + "&gt; &amp; more"; }

// table > tr > (td number, td label)
Html buildPage() {
  std::vector<Html> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) rows.push_back(tr(td(std::to_string(i)) + td(rowLabel(i))));
  return withAttrs(table, {border(1)})(concatHtml(rows));
}

const Html& page() {
  static const Html h = buildPage();
  return h;
}

std::string plainCompact() {
  std::string out = "<table border=\"1\">";
  for (int i = 0; i < kRows; ++i) {
    out += "<tr><td>";
    out += std::to_string(i);
    out += "</td><td>";
    out += escapedLabel(i);
    out += "</td></tr>";
  }
  out += "</table>";
  return out;
}

std::string plainIndented() {
  std::string out = "<table border=\"1\"\n>";
  for (int i = 0; i < kRows; ++i) {
    out += "<tr\n  ><td\n    >";
    out += std::to_string(i);
    out += "</td\n    ><td\n    >";
    out += escapedLabel(i);
    out += "</td\n    ></tr\n  >";
  }
  out += "</table\n>";
  return out;
}

std::string plainPretty() {
  std::string out = "<table border=\"1\">\n";
  for (int i = 0; i < kRows; ++i) {
    out += "   <tr>\n      <td>\n         ";
    out += std::to_string(i);
    out += "\n      </td>\n      <td>\n         ";
    out += escapedLabel(i);
    out += "\n      </td>\n   </tr>\n";
  }
  out += "</table>\n";
  return out;
}

void check(const char* what, const std::string& a, const std::string& b) {
  if (a != b) {
    std::fprintf(stderr, "%s: the renderer and the plain peer differ\n", what);
    std::abort();
  }
}

void BM_CompactRenderer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(showHtmlFragment(page()));
}
void BM_CompactPlainAppends(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plainCompact());
}
void BM_IndentingRenderer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(renderHtmlFragment(page()));
}
void BM_IndentingPlainAppends(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plainIndented());
}
void BM_LinePerTagRenderer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(prettyHtmlFragment(page()));
}
void BM_LinePerTagPlainAppends(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plainPretty());
}

// Runs make() once per iteration and reports the allocations it made per row; what it
// makes is freed outside the timed part.
template <class Make>
void timeBuilding(benchmark::State& state, Make make) {
  std::size_t allocated = 0;
  for (auto _ : state) {
    const AllocCount count;
    auto made = make();
    allocated += count.count();
    benchmark::DoNotOptimize(made);
    state.PauseTiming();
    made = {};
    state.ResumeTiming();
  }
  state.counters["allocs/row"] =
      static_cast<double>(allocated) / static_cast<double>(state.iterations()) / kRows;
}

// Building the element tree (escaping and the row labels included).
void BM_Build(benchmark::State& state) { timeBuilding(state, buildPage); }
// Building the element tree and freeing it.
void BM_BuildAndFree(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(buildPage());
}
// The row labels alone: the part of building that is not the tree.
void BM_BuildLabelsOnly(benchmark::State& state) {
  timeBuilding(state, [] {
    std::vector<std::string> rows;
    rows.reserve(2 * kRows);
    for (int i = 0; i < kRows; ++i) {
      rows.push_back(std::to_string(i));
      rows.push_back(rowLabel(i));
    }
    return rows;
  });
}

// Building the element tree (escaping included) and then rendering it compactly.
void BM_BuildAndRenderCompact(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(showHtmlFragment(buildPage()));
}

// A page grown one row at a time with +.
void BM_BuildByRepeatedAppend(benchmark::State& state) {
  for (auto _ : state) {
    Html rows;
    for (int i = 0; i < kRows; ++i) rows = rows + tr(td(std::to_string(i)) + td(rowLabel(i)));
    benchmark::DoNotOptimize(showHtmlFragment(withAttrs(table, {border(1)})(rows)));
  }
}

// The same rows laid out by the table algebra (simpleTable), built and rendered.
void BM_SimpleTableBuildAndRenderCompact(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::vector<Html>> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) rows.push_back({toHtml(std::to_string(i)), toHtml(rowLabel(i))});
    benchmark::DoNotOptimize(showHtmlFragment(simpleTable({border(1)}, {}, rows)));
  }
}

BENCHMARK(BM_CompactRenderer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompactPlainAppends)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndentingRenderer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndentingPlainAppends)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinePerTagRenderer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinePerTagPlainAppends)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildLabelsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndRenderCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildByRepeatedAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleTableBuildAndRenderCompact)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  check("compact", showHtmlFragment(page()), plainCompact());
  check("indenting", renderHtmlFragment(page()), plainIndented());
  check("line-per-tag", prettyHtmlFragment(page()), plainPretty());
  std::vector<std::vector<Html>> rows;
  for (int i = 0; i < kRows; ++i) rows.push_back({toHtml(std::to_string(i)), toHtml(rowLabel(i))});
  check("simpleTable", showHtmlFragment(simpleTable({border(1)}, {}, rows)), plainCompact());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
