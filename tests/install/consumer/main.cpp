// An outside program built against the installed libraries: it calls compiled code of
// each one, and uses the containers the way a C++ programmer reaches for them (iteration
// both ways, key-value entries, the member spellings, braced lists, an ordering from a
// comparison object, streams), checking every result.
#include <cstdio>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <zelbase/Show.hpp>
#include <pellow/Text/PrettyPrint.hpp>
#include <tessaly/Text/XHtml/Internals.hpp>
#include <vorel/Data/IntSet.hpp>
#include <vorel/Data/Map.hpp>
#include <vorel/Data/Set.hpp>
#include <zel-platform/Zel/Platform/ArchOS.hpp>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  namespace IntSet = vorel::Data::IntSet;
  namespace Set = vorel::Data::Set;
  namespace Map = vorel::Data::Map;
  namespace PP = pellow::Text::PrettyPrint;
  namespace X = tessaly::Text::XHtml;
  namespace ArchOS = zel::Platform::ArchOS;

  // Compiled code of every library.
  const std::string ints = zelbase::show(IntSet::fromList({3, -1, 2}));
  const std::string set = zelbase::show(Set::fromList(std::vector<int>{2, 1}));
  const std::string doc = PP::render(PP::beside(PP::text("a"), PP::text("b")));
  const std::string html = X::Internals::showHtmlFragment(X::Internals::toHtml(std::string("<")));
  const std::string arch = ArchOS::stringEncodeArch(ArchOS::ArchX86_64);
  std::printf("%s %s %s %s %s\n", ints.c_str(), set.c_str(), doc.c_str(), html.c_str(), arch.c_str());
  check(ints == "fromList [-1,2,3]" && set == "fromList [1,2]" && doc == "ab" && html == "&lt;" && arch == "x86_64",
        "the libraries' compiled code");

  // Iteration both ways, members, constructors.
  const Set::Set<int> s{5, 1, 3};
  check(*std::prev(s.end()) == 5 && *s.rbegin() == 5 && s.size() == 3 && !s.empty() && s.contains(3),
        "set iteration and members");
  const std::vector<int> src{9, 7, 9};
  const Set::Set<int> fromPair(src.begin(), src.end());
  check(std::vector<int>(fromPair.begin(), fromPair.end()) == std::vector<int>{7, 9}, "set from an iterator pair");

  const Map::Map<std::string, int> m{{"b", 2}, {"a", 1}};
  std::string walked;
  for (const auto& [k, v] : m) walked += k + std::to_string(v);
  for (auto it = m.end(); it != m.begin();) {
    --it;
    walked += it->first;
  }
  check(walked == "a1b2ba", "map entries in both directions");
  check((std::vector<std::pair<std::string, int>>(m.begin(), m.end()) ==
         std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 2}}),
        "map entries as pairs");
  check(m.contains("a") && !m.contains("c") && m.size() == 2, "map members");

  const IntSet::IntSet is{4, -4};
  check(is.size() == 2 && is.contains(-4) && *std::prev(is.end()) == 4, "integer set members");

  // An ordering from a standard comparison object.
  const Set::Set<int, zelbase::OrdBy<std::greater<int>>> desc{1, 3, 2};
  check(*desc.begin() == 3, "descending set");

  // Streams.
  std::ostringstream out;
  out << s << ' ' << m << ' ' << is << ' ' << ArchOS::ArchX86_64;
  check(out.str() == "fromList [1,3,5] fromList [(\"a\",1),(\"b\",2)] fromList [-4,4] ArchX86_64", "stream forms");

  return failures == 0 ? 0 : 1;
}
