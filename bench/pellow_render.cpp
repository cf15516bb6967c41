// Rendering documents beside the floor: the same final text written with plain
// std::string appends of its pieces.
//
//   bench_pellow_render                    Google Benchmark runs
//   bench_pellow_render --rss <case>       one build and render of <case>, then the peak
//                                          resident size (getrusage) in KiB
//   bench_pellow_render --mem <case>       the heap the rendering of <case> needs at its
//                                          peak, beside the size of its output (the document
//                                          is built first and not counted)
// Cases: fsep, sep, vcat, pretty (the `_w80` runs lay them out at 80 columns, ribbon the
// whole line).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pellow/Text/PrettyPrint.hpp"
#include "pellow/Text/PrettyPrint/QuillmarClass.hpp"

// The heap in use and its peak, counted by the replaced global allocation functions.
#define ZEL_BENCH_HEAP_BYTES 1
#include "AllocCount.hpp"

namespace PP = pellow::Text::PrettyPrint;
namespace PC = pellow::Text::PrettyPrint::QuillmarClass;
using PP::Doc;

namespace {

std::string word(int i) {
  static const char* const ws[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit"};
  return ws[i % 8];
}

Doc fsepDoc() {
  std::vector<Doc> ws;
  ws.reserve(100000);
  for (int i = 0; i < 100000; ++i) ws.push_back(PP::text(word(i)));
  return PP::fsep(ws);
}

// A tree of depth 12 with two children per node, each node a hang of its label over the
// sep of its children.
Doc sepTree(int depth, int& id) {
  Doc label = PP::text("node" + std::to_string(id++));
  if (depth == 0) return label;
  Doc a = sepTree(depth - 1, id);
  Doc b = sepTree(depth - 1, id);
  return PP::hang(label, 2, PP::sep({a, b}));
}
Doc sepDoc() {
  int id = 0;
  return sepTree(12, id);
}

Doc vcatDoc() {
  std::vector<Doc> lines;
  lines.reserve(100000);
  for (int i = 0; i < 100000; ++i) lines.push_back(PP::besideSpace(PP::text("line"), PP::int_(i)));
  return PP::vcat(lines);
}

using Entry = std::pair<std::int64_t, std::optional<std::string>>;
std::vector<Entry> structure() {
  std::vector<Entry> xs;
  xs.reserve(10000);
  for (int i = 0; i < 10000; ++i)
    xs.emplace_back(i * 7919, i % 3 ? std::optional<std::string>(word(i)) : std::nullopt);
  return xs;
}
Doc prettyDoc(const std::vector<Entry>& xs) { return PC::pPrint(xs); }

// The text pieces of the rendering, in output order.
std::vector<std::string> pieces(const Doc& d) {
  std::vector<std::string> out;
  pellow::Text::PrettyPrint::Annotated::Quillmar::renderDetails(
      PP::PageMode, 100, 1.5f,
      [&](const auto& x) {
        if (x.isNoAnnot()) out.push_back(x.text().string());
        return true;
      },
      d.unDoc());
  return out;
}

std::string floorText(const std::vector<std::string>& ps) {
  std::string s;
  for (const std::string& p : ps) s += p;
  return s;
}

template <class Build>
void runDoc(benchmark::State& state, Build build) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    Doc d = build();
    std::string out = PP::render(d);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The same at 80 columns with the ribbon the whole line, so that only the width constrains
// (the layouts the peer printers are compared on).
const PP::Style kPeerStyle{PP::PageMode, 80, 1.0f};
template <class Build>
void runDocPeerStyle(benchmark::State& state, Build build) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    Doc d = build();
    std::string out = PP::renderStyle(kPeerStyle, d);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

template <class Build>
void runFloor(benchmark::State& state, Build build) {
  std::vector<std::string> ps = pieces(build());
  if (floorText(ps) != PP::render(build())) state.SkipWithError("floor text differs");
  for (auto _ : state) {
    std::string out = floorText(ps);
    benchmark::DoNotOptimize(out.data());
  }
}

// Building alone, for the share of the total that rendering takes.
template <class Build>
void runBuild(benchmark::State& state, Build build) {
  for (auto _ : state) {
    Doc d = build();
    benchmark::DoNotOptimize(&d);
  }
}

void BM_fsep_build(benchmark::State& s) { runBuild(s, fsepDoc); }
void BM_sep_tree_build(benchmark::State& s) { runBuild(s, sepDoc); }
void BM_vcat_build(benchmark::State& s) { runBuild(s, vcatDoc); }
void BM_pretty_build(benchmark::State& s) {
  auto xs = structure();
  runBuild(s, [&] { return prettyDoc(xs); });
}

void BM_fsep_pellow(benchmark::State& s) { runDoc(s, fsepDoc); }
void BM_fsep_floor(benchmark::State& s) { runFloor(s, fsepDoc); }
void BM_sep_tree_pellow(benchmark::State& s) { runDoc(s, sepDoc); }
void BM_sep_tree_floor(benchmark::State& s) { runFloor(s, sepDoc); }
void BM_vcat_pellow(benchmark::State& s) { runDoc(s, vcatDoc); }
void BM_vcat_floor(benchmark::State& s) { runFloor(s, vcatDoc); }
void BM_pretty_pellow(benchmark::State& s) {
  auto xs = structure();
  runDoc(s, [&] { return prettyDoc(xs); });
}
void BM_fsep_pellow_w80(benchmark::State& s) { runDocPeerStyle(s, fsepDoc); }
void BM_sep_tree_pellow_w80(benchmark::State& s) { runDocPeerStyle(s, sepDoc); }
void BM_vcat_pellow_w80(benchmark::State& s) { runDocPeerStyle(s, vcatDoc); }
void BM_pretty_pellow_w80(benchmark::State& s) {
  auto xs = structure();
  runDocPeerStyle(s, [&] { return prettyDoc(xs); });
}
void BM_pretty_floor(benchmark::State& s) {
  auto xs = structure();
  runFloor(s, [&] { return prettyDoc(xs); });
}

// ---- the deferred-value costs every layout step pays (zelbase::Lazy), measured alone on the
// document cell type, beside the allocation they contain.
using LDoc = pellow::Text::PrettyPrint::Annotated::Quillmar::core::LDoc;
using DocRef = pellow::Text::PrettyPrint::Annotated::Quillmar::core::DocRef;

const DocRef& someNode() {
  static const DocRef d = pellow::Text::PrettyPrint::Annotated::Quillmar::core::text("x");
  return d;
}

// Copying and dropping a ready value (one reference count up and down).
void BM_lazy_copy_ready(benchmark::State& state) {
  LDoc a(someNode());
  for (auto _ : state) {
    LDoc b = a;
    benchmark::DoNotOptimize(&b);
  }
}
// The same for a deferred value (the shared cell's count).
void BM_lazy_copy_cell(benchmark::State& state) {
  LDoc a = LDoc::defer([] { return someNode(); });
  for (auto _ : state) {
    LDoc b = a;
    benchmark::DoNotOptimize(&b);
  }
}
// Reading a computed cell.
void BM_lazy_force_done(benchmark::State& state) {
  LDoc a = LDoc::defer([] { return someNode(); });
  (void)a.force();
  for (auto _ : state) benchmark::DoNotOptimize(a.force().get());
}
// A plain allocation of a cell's size, for scale.
void BM_lazy_alloc_floor(benchmark::State& state) {
  for (auto _ : state) {
    void* p = ::operator new(96);
    benchmark::DoNotOptimize(p);
    ::operator delete(p);
  }
}
// Making one deferred cell and dropping it unforced.
void BM_lazy_defer_only(benchmark::State& state) {
  for (auto _ : state) {
    LDoc a = LDoc::defer([] { return someNode(); });
    benchmark::DoNotOptimize(&a);
  }
}
// A std::vector of one element made and freed: what each outermost force spends on its
// walk's stack.
void BM_lazy_vector_floor(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::pair<void*, bool>> v;
    v.push_back({&v, false});
    benchmark::DoNotOptimize(v.data());
  }
}
// Making one deferred cell and forcing it (what a layout step pays for each deferred rest).
void BM_lazy_defer_force(benchmark::State& state) {
  for (auto _ : state) {
    LDoc a = LDoc::defer([] { return someNode(); });
    benchmark::DoNotOptimize(a.force().get());
  }
}
// A cell that declares a pending cell as its dependency, forced (the walk's stack grows).
void BM_lazy_apply_force(benchmark::State& state) {
  for (auto _ : state) {
    LDoc a = LDoc::defer([] { return someNode(); });
    LDoc b = LDoc::apply([](const DocRef& d) { return d; }, a);
    benchmark::DoNotOptimize(b.force().get());
  }
}
// A chain of n dependent cells, forced from its end: per cell.
void BM_lazy_chain_force(benchmark::State& state) {
  const auto n = state.range(0);
  for (auto _ : state) {
    LDoc c = LDoc::defer([] { return someNode(); });
    for (std::int64_t i = 0; i < n; ++i) c = LDoc::apply([](const DocRef& d) { return d; }, c);
    benchmark::DoNotOptimize(c.force().get());
  }
  state.SetItemsProcessed(state.iterations() * (n + 1));
}
// A cell whose computation returns another pending cell, which it then follows.
void BM_lazy_follow_force(benchmark::State& state) {
  for (auto _ : state) {
    LDoc inner = LDoc::defer([] { return someNode(); });
    LDoc a = LDoc::defer([inner] { return inner; });
    benchmark::DoNotOptimize(a.force().get());
  }
}

BENCHMARK(BM_lazy_copy_ready);
BENCHMARK(BM_lazy_copy_cell);
BENCHMARK(BM_lazy_force_done);
BENCHMARK(BM_lazy_alloc_floor);
BENCHMARK(BM_lazy_defer_only);
BENCHMARK(BM_lazy_vector_floor);
BENCHMARK(BM_lazy_defer_force);
BENCHMARK(BM_lazy_apply_force);
BENCHMARK(BM_lazy_follow_force);
BENCHMARK(BM_lazy_chain_force)->Arg(1000);

BENCHMARK(BM_fsep_build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sep_tree_build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vcat_build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pretty_build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fsep_pellow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fsep_floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sep_tree_pellow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sep_tree_floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vcat_pellow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vcat_floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pretty_pellow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pretty_floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fsep_pellow_w80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sep_tree_pellow_w80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vcat_pellow_w80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pretty_pellow_w80)->Unit(benchmark::kMillisecond);

long peakKiB() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--rss") == 0) {
    const std::string which = argv[2];
    long before = peakKiB();
    std::size_t n = 0;
    if (which == "fsep") n = PP::render(fsepDoc()).size();
    else if (which == "sep")
      n = PP::render(sepDoc()).size();
    else if (which == "vcat")
      n = PP::render(vcatDoc()).size();
    else if (which == "pretty")
      n = PP::render(prettyDoc(structure())).size();
    else if (which == "fsep-floor")
      n = floorText(pieces(fsepDoc())).size();
    else
      return 2;
    std::printf("%s: output %zu bytes, peak RSS %ld KiB (at start %ld KiB)\n", which.c_str(), n, peakKiB(), before);
    return 0;
  }
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--mem") == 0) {
    // with a third argument "stepwise": the layout through the document's own deferred
    // parts, which the renderer used before it had cells of its own
    const std::string which = argv[2];
    const bool stepwise = argc == 4 && std::strcmp(argv[3], "stepwise") == 0;
    std::vector<Entry> xs = structure();
    Doc d = which == "fsep" ? fsepDoc() : which == "sep" ? sepDoc()
                                      : which == "vcat"  ? vcatDoc()
                                                         : prettyDoc(xs);
    const std::size_t base = benchalloc::heapInUse;
    benchalloc::heapPeak = base;
    std::string out;
    if (stepwise) {
      namespace core = pellow::Text::PrettyPrint::Annotated::Quillmar::core;
      struct Append final : core::DetailSink {
        explicit Append(std::string& o) : s(o) {}
        bool put(const core::Details& x) override {
          if (x.kind == core::Details::Kind::NoAnnot) x.text.appendTo(s);
          return true;
        }
        std::string& s;
      } sink(out);
      core::renderDetailsStepwise(PP::PageMode, 100, 1.5f, d.unDoc().rep(), sink);
    } else {
      out = PP::render(d);
    }
    const std::size_t used = benchalloc::heapPeak - base;
    std::printf("%s: output %zu bytes, rendering peak heap %zu bytes (%.2f x output; output string capacity %zu)\n",
                which.c_str(), out.size(), used, static_cast<double>(used) / static_cast<double>(out.size()),
                out.capacity());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
