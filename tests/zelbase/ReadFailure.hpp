// The kind of failure a reading of the text gives, for the reader tests; a reading that
// succeeds is a test failure of its own.
#pragma once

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

}  // namespace readtest
