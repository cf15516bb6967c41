// A program linked by hand against the installed pretty-printer alone: `-lpellow`, no
// pkg-config, no CMake. Building documents runs the headers' inline code, which calls into
// the platform library; rendering runs the library's compiled code.
#include <cstdio>
#include <string>
#include <vector>

#include <pellow/Text/PrettyPrint.hpp>

int main() {
  namespace PP = pellow::Text::PrettyPrint;
  std::vector<PP::Doc> words;
  for (int i = 0; i < 200; ++i) words.push_back(PP::text("w" + std::to_string(i)));
  const std::string wide = PP::render(PP::hsep(words));
  std::string expected;
  for (int i = 0; i < 200; ++i) expected += (i == 0 ? "w" : " w") + std::to_string(i);
  const std::string pair = PP::render(PP::beside(PP::text("a"), PP::text("b")));
  std::printf("%s %zu\n", pair.c_str(), wide.size());
  if (pair != "ab" || wide != expected) {
    std::fprintf(stderr, "failed: the rendered documents\n");
    return 1;
  }
}
