// Where the readers of tick and module index texts stopped on a text that does not read:
// the offset carried by the error beside its fixed message.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zelbase/Error.hpp"
#include "kov/Trace/Kov/Mix.hpp"
#include "kov/Trace/Kov/Tix.hpp"

namespace {

struct StoppedAt {
  std::string_view text;
  std::string_view at;  // the text from the first character not read
};

void expectStoppedAt(const std::function<void(std::string_view)>& read, const StoppedAt& c) {
  SCOPED_TRACE(std::string(c.text));
  const auto want = static_cast<std::int64_t>(c.text.rfind(c.at));
  ASSERT_NE(want, static_cast<std::int64_t>(std::string_view::npos));
  try {
    read(c.text);
    ADD_FAILURE() << "no error";
  } catch (const zelbase::ReadError& e) {
    EXPECT_STREQ(e.what(), "read: no parse");
    EXPECT_EQ(e.position(), std::optional<std::int64_t>(want));
  }
}

TEST(TextReadPosition, TickTexts) {
  const StoppedAt cases[] = {
      {"Tix [] x", "x"},
      {"Tix []   ", ""},  // complete
      {"Tix [TixModule \"M\" 1 2 [1,x]]", "x]]"},
      {"Tix [TixModule \"M\" 1 2 [1,2]] ]", "]"},
      {"  Tox []", "Tox []"},
  };
  for (const auto& c : cases) {
    if (c.at.empty()) {
      EXPECT_NO_THROW((void)kov::Trace::Kov::Tix::readTixText(c.text));
      continue;
    }
    expectStoppedAt([](std::string_view t) { (void)kov::Trace::Kov::Tix::readTixText(t); }, c);
  }
}

TEST(TextReadPosition, ModuleIndexTexts) {
  const StoppedAt cases[] = {
      {"Mix \"\" 2024-03-05 14:07:09 UTC 1 1 [] x", "x"},
      // A word is taken whole before it is found not to be a truth value.
      {"Mix \"\" 2024-03-05 14:07:09 UTC 1 1 [(1:2-3:4,ExpBox Maybe)]", ")]"},
      {"Mix \"\" 2024-03-05 14:07:09 UTC 1 -1 []", "-1 []"},
  };
  for (const auto& c : cases)
    expectStoppedAt([](std::string_view t) { (void)kov::Trace::Kov::Mix::readMixText(t); }, c);
}

}  // namespace
