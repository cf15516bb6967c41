// The kind of failure a reading of the text gives, for the reader tests; a reading that
// succeeds is a test failure of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "zelbase/Read.hpp"

namespace readtest {

template <class T>
zelbase::ReadError::Kind failureOf(std::string_view text) {
  try {
    (void)zelbase::read<T>(text);
  } catch (const zelbase::ReadError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "read succeeded on " << text;
  return zelbase::ReadError::Kind::NoParse;
}

// Reading the text fails with "read: no parse", having stopped at `stop`. The error is
// returned for further checks; none when the reading succeeded (a test failure of its own).
template <class T>
std::optional<zelbase::ReadError> noParseAt(std::string_view text, std::int64_t stop) {
  try {
    (void)zelbase::read<T>(text);
  } catch (const zelbase::ReadError& e) {
    EXPECT_STREQ(e.what(), "read: no parse");
    EXPECT_EQ(e.kind(), zelbase::ReadError::Kind::NoParse);
    EXPECT_EQ(e.position(), std::optional<std::int64_t>(stop));
    return e;
  }
  ADD_FAILURE() << "no error";
  return std::nullopt;
}

}  // namespace readtest
