// Program coverage: read a run's tick file and the index file of each module it names,
// print how much of each module ran, and draw the nesting of one module's boxes with the
// count of each.
//
// Usage: example_kov_coverage [tick file] [index directory]...
// Without arguments it reads the small data set shipped with the examples.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "kov/Trace/Kov/Mix.hpp"
#include "kov/Trace/Kov/Tix.hpp"
#include "vorel/Data/Tree.hpp"

#ifndef ZEL_EXAMPLE_DATA
#define ZEL_EXAMPLE_DATA "examples/data"
#endif

namespace Mix = kov::Trace::Kov::Mix;
namespace Tix = kov::Trace::Kov::Tix;

namespace {

std::string percent(std::int64_t part, std::int64_t whole) {
  return whole == 0 ? "-" : std::to_string(100 * part / whole) + "%";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string tixPath = argc > 1 ? argv[1] : std::string(ZEL_EXAMPLE_DATA) + "/kov/prog.tix";
  std::vector<std::string> dirs;
  for (int i = 2; i < argc; ++i) dirs.emplace_back(argv[i]);
  if (dirs.empty()) dirs.push_back(std::string(ZEL_EXAMPLE_DATA) + "/kov/mix");

  const auto tix = Tix::readTix(tixPath);
  if (!tix) {
    std::cerr << "cannot read " << tixPath << '\n';
    return 1;
  }
  try {
    for (const Tix::TixModule& module : tix->force()) {
      // The index must be the one the run was built with: readMix checks the hash.
      const Mix::Mix& mix = Mix::readMix(dirs, module).force();
      const auto& ticks = module.tixs();
      if (ticks.size() != mix.entries().size()) {
        std::cerr << module.name() << ": " << ticks.size() << " ticks for " << mix.entries().size() << " boxes\n";
        return 1;
      }
      std::int64_t ran = 0, total = 0, defs = 0, defsRan = 0;
      std::vector<std::string> neverEntered;
      for (std::size_t i = 0; i < ticks.size(); ++i) {
        const Mix::BoxLabel& label = mix.entries()[i].second;
        const bool hit = ticks[i].sign() > 0;
        ++total;
        ran += hit;
        if (label.isTopLevelBox()) {
          ++defs;
          defsRan += hit;
          if (!hit) neverEntered.push_back(label.names().front() + " (" + zelbase::show(mix.entries()[i].first.force()) + ")");
        }
      }
      std::cout << module.name() << " (" << mix.sourcePath() << "): " << ran << " of " << total << " boxes ticked ("
                << percent(ran, total) << "), " << defsRan << " of " << defs << " top-level definitions entered\n";
      for (const std::string& d : neverEntered) std::cout << "  never entered: " << d << '\n';

      // The nesting of the boxes, each shown with its label and count.
      std::vector<std::pair<kov::Trace::Kov::Util::KovPos, std::string>> boxes;
      for (std::size_t i = 0; i < ticks.size(); ++i)
        boxes.emplace_back(mix.entries()[i].first.force(), zelbase::show(mix.entries()[i].second) + " x" + ticks[i].toString());
      for (const auto& tree : Mix::createMixEntryDom(boxes)) {
        const auto drawn = vorel::Data::Tree::fmap(
            [](const Mix::MixEntryDomLabel<std::string>& l) {
              std::string s = zelbase::show(l.first);
              for (const std::string& b : l.second) s += "  " + b;
              return s;
            },
            tree);
        std::cout << vorel::Data::Tree::drawTree(drawn);
      }
      std::cout << '\n';
    }
  } catch (const zelbase::Error& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
