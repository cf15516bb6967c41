#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "zelbase/Error.hpp"

namespace {

TEST(Error, RaiseCarriesTheMessageAndTheCallersLocation) {
  const int line = __LINE__ + 2;
  try {
    zelbase::raise("Map.elemAt: index out of range");
    FAIL() << "no error";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "Map.elemAt: index out of range");  // the message alone
    EXPECT_EQ(e.message(), "Map.elemAt: index out of range");
    ASSERT_TRUE(e.location().has_value());
    EXPECT_EQ(e.location()->line(), static_cast<unsigned>(line));
    EXPECT_NE(std::string(e.location()->file_name()).find("ErrorTest.cpp"), std::string::npos);
  }
}

TEST(Error, RaiseMessageCarriesNoLocation) {
  try {
    zelbase::raiseMessage("foldr1: empty structure");
    FAIL() << "no error";
  } catch (const std::exception& e) {  // catchable as a standard exception too
    const auto* err = dynamic_cast<const zelbase::Error*>(&e);
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(e.what(), "foldr1: empty structure");
    EXPECT_FALSE(err->location().has_value());
  }
}

TEST(Error, UndefinedNamesItsPlace) {
  const int line = __LINE__ + 2;
  try {
    zelbase::undefined();
    FAIL() << "no error";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "undefined");
    ASSERT_TRUE(e.location().has_value());
    EXPECT_EQ(e.location()->line(), static_cast<unsigned>(line));
  }
}

TEST(Error, RefinementsAreErrors) {
  try {
    throw zelbase::LoopError();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "<<loop>>");
    EXPECT_FALSE(e.location().has_value());
  }
  const zelbase::ReadError noParse(zelbase::ReadError::Kind::NoParse);
  const zelbase::ReadError ambiguous(zelbase::ReadError::Kind::Ambiguous);
  EXPECT_STREQ(noParse.what(), "read: no parse");
  EXPECT_STREQ(ambiguous.what(), "read: ambiguous parse");
  EXPECT_EQ(noParse.kind(), zelbase::ReadError::Kind::NoParse);
  EXPECT_EQ(ambiguous.kind(), zelbase::ReadError::Kind::Ambiguous);
  // Copies keep message and location.
  try {
    zelbase::raise("m");
  } catch (const zelbase::Error& e) {
    zelbase::Error copy = e;
    EXPECT_STREQ(copy.what(), "m");
    EXPECT_EQ(copy.location()->line(), e.location()->line());
  }
}

}  // namespace

namespace {

// One layout for every compiler: the location is our own class of two pointers and two
// numbers, never the standard library's (whose size differs between compilers), so an
// error raised in a library built by one compiler is read correctly by a client built by
// another.
TEST(Error, OneLayoutForEveryCompiler) {
  static_assert(std::is_trivially_copyable_v<zelbase::SourceLocation>);
  static_assert(std::is_standard_layout_v<zelbase::SourceLocation>);
  static_assert(sizeof(zelbase::SourceLocation) == 2 * sizeof(const char*) + 2 * sizeof(unsigned));
  static_assert(sizeof(zelbase::Error) ==
                sizeof(std::exception) + sizeof(std::string) + sizeof(std::optional<zelbase::SourceLocation>));
  const unsigned line = __LINE__ + 2;
  try {
    zelbase::raise("located");
  } catch (const zelbase::Error& e) {
    ASSERT_TRUE(e.location());
    EXPECT_EQ(e.location()->line(), line);
    EXPECT_NE(std::string(e.location()->file_name()).find("ErrorTest.cpp"), std::string::npos);
  }
}

}  // namespace
