// Pretty-printing: compose a document once, render it at several widths, print standard
// values through the Pretty class, and find where annotated parts land in the output.

#include <cstdio>
#include <iostream>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "pellow/Text/PrettyPrint.hpp"
#include "pellow/Text/PrettyPrint/Annotated.hpp"
#include "pellow/Text/PrettyPrint/QuillmarClass.hpp"

namespace PP = pellow::Text::PrettyPrint;
namespace Ann = pellow::Text::PrettyPrint::Annotated;
namespace Pretty = pellow::Text::PrettyPrint::QuillmarClass;

// function name(arg1, arg2, ...) { body }
PP::Doc function(std::string_view name, const std::vector<std::string>& args, const std::vector<PP::Doc>& body) {
  // any range of documents will do: here a view that makes them from the names
  auto argDocs = args | std::views::transform([](const std::string& a) { return PP::text(a); });
  PP::Doc header = PP::beside(PP::text(name), PP::parens(PP::fsep(PP::punctuate(PP::comma(), argDocs))));
  return PP::aboveNoOverlap(PP::besideSpace(PP::besideSpace(PP::text("function"), header), PP::lbrace()),
                            PP::aboveNoOverlap(PP::nest(2, PP::vcat(body)), PP::rbrace()));
}

int main() {
  PP::Doc f = function("render", {"document", "lineLength", "ribbonsPerLine", "mode"},
                       {PP::sep({PP::text("let chosen ="), PP::nest(2, PP::text("best(document, lineLength)"))}),
                        PP::text("return display(chosen);")});
  for (std::int64_t width : {80, 30}) {
    std::printf("-- %lld columns --\n%s\n", static_cast<long long>(width),
                PP::renderStyle(PP::Style{PP::PageMode, width, 1.0f}, f).c_str());
  }
  std::printf("-- one line --\n%s\n", PP::renderStyle(PP::Style{PP::OneLineMode, 0, 1.0f}, f).c_str());
  // a stream writes the rendering in the default style
  std::cout << "-- streamed --\n"
            << PP::hsep({PP::text("x"), PP::equals(), PP::int_(42)}) << std::endl;

  std::vector<std::pair<int, std::optional<std::string>>> table{{1, "one"}, {2, std::nullopt}, {3, "three"}};
  std::printf("-- Pretty --\n%s\n", Pretty::prettyShow(table).c_str());

  enum class Colour { Keyword,
                      Name };
  Ann::Doc<Colour> code = Ann::besideSpace(Ann::annotate(Colour::Keyword, Ann::text("return")),
                                           Ann::annotate(Colour::Name, Ann::text("result")));
  auto [text, spans] = Ann::renderSpans(code);
  std::printf("-- spans of \"%s\" --\n", text.c_str());
  for (const auto& s : spans)
    std::printf("%s at %lld, length %lld\n", s.spanAnnotation.force() == Colour::Keyword ? "keyword" : "name",
                static_cast<long long>(s.spanStart), static_cast<long long>(s.spanLength));
  std::printf("%s\n", Ann::renderDecorated([](Colour c) { return c == Colour::Keyword ? "\x1b[1m" : "\x1b[4m"; },
                                           [](Colour) { return "\x1b[0m"; }, code)
                          .c_str());
  // text annotations (literals included) are kept as std::string; a braced list that mixes
  // plain and annotated documents names its annotation type
  Ann::Doc<std::string> tagged = Ann::hsep<std::string>({Ann::annotate("em", Ann::text("lazy")), Ann::text("layouts")});
  std::printf("%s\n", Ann::renderDecorated([](const std::string& t) { return "<" + t + ">"; },
                                           [](const std::string& t) { return "</" + t + ">"; }, tagged)
                          .c_str());
  return 0;
}
