// Where a failed read stopped: the offset carried by its error beside the fixed message.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
      {"[1,2,x]", 0},  // no prefix reads as a list: reading stopped at its start
      {"  [1,", 2},
  };
  for (const auto& c : lists) expectStop<std::vector<int>>(c);
  const StopCase pairs[] = {
      {"(1,\"a\")!", 7},
      {"(1,\"a\"", 0},
  };
  for (const auto& c : pairs) expectStop<std::pair<int, std::string>>(c);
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
