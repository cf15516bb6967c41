// Where a failed read stopped: the offset carried by its error beside the fixed message.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/ReadFailure.hpp"

namespace {

struct StopCase {
  std::string_view text;
  std::int64_t stop;  // the first character (after white space) no partial reading took
};

template <class T>
void expectStop(const StopCase& c) {
  SCOPED_TRACE(std::string(c.text));
  if (const auto e = readtest::noParseAt<T>(c.text, c.stop)) {
    EXPECT_FALSE(e->length().has_value());
    EXPECT_TRUE(e->detail().empty());
  }
}

TEST(ReadErrorPosition, IntegersStopAfterTheLongestReading) {
  const StopCase cases[] = {
      {"", 0},  // nothing at all: the end
      {"   ", 3},  // white space only: the end
      {"x", 0},  // nothing reads
      {"  x1", 2},  // nothing reads, after the leading white space
      {"12 x", 3},  // "12" reads, the rest does not
      {"12x", 2},  //
      {"(1))", 3},  // "(1)" reads, the second ")" does not
      {"-3 4", 3},  //
      {"1 \t\n;", 4},  // white space after a reading is skipped
  };
  for (const auto& c : cases) expectStop<std::int64_t>(c);
}

TEST(ReadErrorPosition, StructuresStopAfterTheLongestReading) {
  const StopCase lists[] = {
      {"[1,2] ,", 6},
      {"[] []", 3},
      {"[1,2,x]", 5},  // no prefix reads as a list: reading stopped at the "x"
      {"  [1,", 5},
  };
  for (const auto& c : lists) expectStop<std::vector<int>>(c);
  const StopCase pairs[] = {
      {"(1,\"a\")!", 7},
      {"(1,\"a\"", 6},
  };
  for (const auto& c : pairs) expectStop<std::pair<int, std::string>>(c);
}

// A failure inside brackets: the position is where reading stopped, the first character
// (after white space) that no reading, down any alternative, could take.
TEST(ReadErrorPosition, FailuresInsideBracketsStopWhereReadingStopped) {
  const StopCase lists[] = {
      {"[1,2,x]", 5},
      {"[ 1 , 2 , x ]", 10},
      {"[1,,2]", 3},
      {"[,1]", 1},
      {"[1 2]", 3},  // "," or "]" was wanted
      {"[1,2", 4},  // the end of the text
      {"[1,2,", 5},
      {"[", 1},
      {"[(1),(2]", 7},  // ")" was wanted
      {"[1,(2,3)]", 5},  // an int in parentheses, not a pair
      {"[1,99999999999999999999]", 3},  // out of range: the literal is not taken
      {"[1,2];", 5},  // a complete list, then text: as outside brackets
  };
  for (const auto& c : lists) expectStop<std::vector<int>>(c);
  const StopCase nested[] = {
      {"[[1],[2,]]", 8},
      {"[[1],[2]", 8},
      {"[[1],2]", 5},
      {"[[1],[]],", 8},
  };
  for (const auto& c : nested) expectStop<std::vector<std::vector<int>>>(c);
  expectStop<std::vector<std::vector<std::vector<int>>>>({"[[[1]],[[2],[x]]]", 13});
  const StopCase pairs[] = {
      {"(1,", 3},
      {"(1 2)", 3},
      {"(1,2", 4},
      {"(1,2,3)", 4},  // ")" was wanted
      {"(,2)", 1},
  };
  for (const auto& c : pairs) expectStop<std::pair<int, int>>(c);
  expectStop<std::tuple<int, int, int>>({"(1,2,)", 5});
  expectStop<std::pair<std::pair<int, int>, int>>({"((1,2),)", 7});
  expectStop<std::pair<std::pair<int, int>, int>>({"((1 2),3)", 4});
  expectStop<std::vector<std::pair<int, std::string>>>({"[(1,\"a\"),(2,\"b)]", 12});  // an open string literal
  expectStop<std::optional<std::vector<int>>>({"Just [1,x]", 8});
}

// A record, read with the field helper, and readers that read text of their own making (a
// number written in a string literal): by an inner read, or by running the reader of
// numbers on it. Where either got to in its own text is no place in the text read.
struct Spot {
  int x;
  int y;
};
struct InQuotes {
  int v;
};
struct RunInQuotes {
  int v;
};

}  // namespace

template <>
struct zelbase::Read<Spot> {
  static ReadPrec<Spot> readPrec() {
    return parens(prec(11, expectIdent("Spot")
                               .then(expectPunc("{"))
                               .then(sequenceP(readField("x", readPrecOf<int>()), expectPunc(",").then(readField("y", readPrecOf<int>()))))
                               .followedBy(expectPunc("}"))
                               .map([](std::tuple<int, int>&& t) { return Spot{std::get<0>(t), std::get<1>(t)}; })));
  }
};

template <>
struct zelbase::Read<InQuotes> {
  static ReadPrec<InQuotes> readPrec() {
    return readPrecOf<std::string>().bind([](std::string&& s) {
      try {
        return pureP(InQuotes{zelbase::read<int>(s)});
      } catch (const ReadError&) {
        return failP<InQuotes>();
      }
    });
  }
};

template <>
struct zelbase::Read<RunInQuotes> {
  static ReadPrec<RunInQuotes> readPrec() {
    return readPrecOf<std::string>().bind([](std::string&& s) {
      for (auto& [v, rest] : readPrecOf<int>().run(0, s))
        if (lex::skipSpaces(rest).empty()) return pureP(RunInQuotes{v});
      return failP<RunInQuotes>();
    });
  }
};

namespace {

TEST(ReadErrorPosition, RecordsAndReadersOfTheirOwnText) {
  const StopCase spots[] = {
      {"Spot {x = 1, y = }", 17},
      {"Spot {x = 1 y = 2}", 12},  // "," was wanted
      {"Spot {x = 1, z = 2}", 13},
      {"Spot {x = 1, y = 2", 18},
      {"Spot {x = 1, y = 2} }", 20},
      {"[Spot {x = 1, y = 2},Spot {y = 1}]", 27},
  };
  for (const auto& c : spots) {
    if (c.text.front() == '[')
      expectStop<std::vector<Spot>>(c);
    else
      expectStop<Spot>(c);
  }
  const StopCase quoted[] = {
      {"[\"1\",\"2\" x]", 9},  // after two inner reads
      {"[\"1\",\"x\"]", 5},  // the literal whose text does not read
      {"[\"1\",\"2\",]", 9},
  };
  for (const auto& c : quoted) {
    expectStop<std::vector<InQuotes>>(c);
    expectStop<std::vector<RunInQuotes>>(c);
  }
}

// The other entry points give what they gave before.
TEST(ReadErrorPosition, OtherEntryPointsUnchanged) {
  EXPECT_FALSE(zelbase::readMaybe<std::int64_t>("12 x").has_value());
  const auto e = zelbase::readEither<std::int64_t>("12 x");
  ASSERT_TRUE(e.isLeft());
  EXPECT_EQ(e.fromLeft(), "read: no parse");
  EXPECT_EQ(zelbase::read<std::int64_t>(" 12 "), 12);
}

}  // namespace
