// An outside program built against the installed libraries: it calls compiled code of
// each one and checks the results.
#include <cstdio>
#include <string>

#include <zelbase/Show.hpp>
#include <pellow/Text/PrettyPrint.hpp>
#include <tessaly/Text/XHtml/Internals.hpp>
#include <vorel/Data/IntSet.hpp>
#include <vorel/Data/Set.hpp>
#include <zel-platform/Zel/Platform/ArchOS.hpp>

int main() {
  namespace IntSet = vorel::Data::IntSet;
  namespace Set = vorel::Data::Set;
  namespace PP = pellow::Text::PrettyPrint;
  namespace X = tessaly::Text::XHtml;
  namespace ArchOS = zel::Platform::ArchOS;

  const std::string ints = zelbase::show(IntSet::fromList({3, -1, 2}));
  const std::string set = zelbase::show(Set::fromList(std::vector<int>{2, 1}));
  const std::string doc = PP::render(PP::beside(PP::text("a"), PP::text("b")));
  const std::string html = X::Internals::showHtmlFragment(X::Internals::toHtml(std::string("<")));
  const std::string arch = ArchOS::stringEncodeArch(ArchOS::ArchX86_64);
  std::printf("%s %s %s %s %s\n", ints.c_str(), set.c_str(), doc.c_str(), html.c_str(), arch.c_str());
  return ints == "fromList [-1,2,3]" && set == "fromList [1,2]" && doc == "ab" && html == "&lt;" &&
                 arch == "x86_64"
             ? 0
             : 1;
}
