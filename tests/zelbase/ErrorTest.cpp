/*
 * Checks the errors zelbase throws. raise, raiseMessage and undefined all throw a zelbase::Error
 * whose what() is the bare message; raise and undefined attach the caller's source location, while
 * raiseMessage attaches none. LoopError and ReadError are Errors with fixed messages, and
 * ReadError also reports its kind. The size assertions pin Error to its exception base, message,
 * optional location and ErrorInfo. The detail tests show that detail, position and length are kept
 * apart from what() and survive copies and moves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "zelbase/Error.hpp"

namespace {

TEST(Error, RaiseCarriesTheMessageAndTheCallersLocation) {
  // The expected line is taken two lines above the raise call, so adding or removing a line
  // between them breaks the check.
  const int line = __LINE__ + 2;
  try {
    zelbase::raise("Map.elemAt: index out of range");
    // Reached only if raise returned instead of throwing.
    FAIL() << "no error";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "Map.elemAt: index out of range");  // the message alone
    EXPECT_EQ(e.message(), "Map.elemAt: index out of range");
    ASSERT_TRUE(e.location().has_value());
    EXPECT_EQ(e.location()->line(), static_cast<unsigned>(line));
    // Only the file's name is looked for, so the check does not depend on the directory part of
    // the stored path.
    EXPECT_NE(std::string(e.location()->file_name()).find("ErrorTest.cpp"), std::string::npos);
  }
}

TEST(Error, RaiseMessageCarriesNoLocation) {
  try {
    zelbase::raiseMessage("foldr1: empty structure");
    FAIL() << "no error";
  } catch (const std::exception& e) {  // catchable as a standard exception too
    // The thrown object must still be a zelbase::Error behind the std::exception reference; a null
    // result means it was not one.
    const auto* err = dynamic_cast<const zelbase::Error*>(&e);
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(e.what(), "foldr1: empty structure");
    EXPECT_FALSE(err->location().has_value());
  }
}

TEST(Error, UndefinedNamesItsPlace) {
  // The same two-line offset applies: the undefined call must sit exactly two lines below.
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
    // Thrown directly rather than through raise, so no location is attached.
    throw zelbase::LoopError();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "<<loop>>");
    EXPECT_FALSE(e.location().has_value());
  }
  // The kind alone chooses the fixed message.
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
    // The copy is made through the base type.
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
  // Two pointers and two unsigned numbers with nothing else, so any further member changes the
  // size and stops the build.
  static_assert(sizeof(zelbase::SourceLocation) == 2 * sizeof(const char*) + 2 * sizeof(unsigned));
  static_assert(sizeof(zelbase::ErrorInfo) == sizeof(std::string) + 2 * sizeof(std::optional<std::int64_t>));
  // Error holds exactly the exception base, the message string, the optional location and the
  // ErrorInfo.
  static_assert(sizeof(zelbase::Error) == sizeof(std::exception) + sizeof(std::string) +
                                              sizeof(std::optional<zelbase::SourceLocation>) + sizeof(zelbase::ErrorInfo));
  // Unsigned to match line() directly; the raise call sits two lines below.
  const unsigned line = __LINE__ + 2;
  try {
    zelbase::raise("located");
  } catch (const zelbase::Error& e) {
    // The optional's bool conversion tests presence here.
    ASSERT_TRUE(e.location());
    EXPECT_EQ(e.location()->line(), line);
    EXPECT_NE(std::string(e.location()->file_name()).find("ErrorTest.cpp"), std::string::npos);
  }
}

}  // namespace

namespace {

// What a raise knows beside its message travels in the error, never in what().
TEST(Error, DetailsTravelBesideTheMessage) {
  const int line = __LINE__ + 2;
  try {
    // A negative position is accepted and returned exactly as given.
    zelbase::raise("Map.elemAt: index out of range", {.detail = "k", .position = -3, .length = 7});
    FAIL() << "no error";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "Map.elemAt: index out of range");
    EXPECT_EQ(e.detail(), "k");
    EXPECT_EQ(e.position(), std::optional<std::int64_t>(-3));
    EXPECT_EQ(e.length(), std::optional<std::int64_t>(7));
    ASSERT_TRUE(e.location().has_value());
    EXPECT_EQ(e.location()->line(), static_cast<unsigned>(line));
    // Copies and moves keep them.
    zelbase::Error copy = e;
    EXPECT_EQ(copy.detail(), "k");
    EXPECT_EQ(copy.position(), std::optional<std::int64_t>(-3));
    // The moved-to error still carries the message and every detail.
    zelbase::Error moved = std::move(copy);
    EXPECT_EQ(moved.length(), std::optional<std::int64_t>(7));
    EXPECT_STREQ(moved.what(), "Map.elemAt: index out of range");
  }
}

TEST(Error, ErrorsWithoutDetailsCarryNone) {
  const zelbase::Error plain("m");
  const zelbase::ReadError ambiguous(zelbase::ReadError::Kind::Ambiguous);
  const zelbase::LoopError loop;
  // Each error is read through a base pointer, so the derived types are checked as plain Errors.
  for (const zelbase::Error* e : {static_cast<const zelbase::Error*>(&plain), static_cast<const zelbase::Error*>(&ambiguous),
                                  static_cast<const zelbase::Error*>(&loop)}) {
    EXPECT_TRUE(e->detail().empty());
    EXPECT_FALSE(e->position().has_value());
    EXPECT_FALSE(e->length().has_value());
  }
  try {
    // Only position is given; the other fields stay unset.
    zelbase::raise("only a position", {.position = 0});
  } catch (const zelbase::Error& e) {
    EXPECT_TRUE(e.detail().empty());
    EXPECT_EQ(e.position(), std::optional<std::int64_t>(0));  // 0 is a position, not "none"
    EXPECT_FALSE(e.length().has_value());
  }
}

TEST(Error, ReadErrorCarriesWhereReadingStopped) {
  // The second argument is the position where reading stopped; no length or detail is set.
  const zelbase::ReadError e(zelbase::ReadError::Kind::NoParse, 12);
  EXPECT_STREQ(e.what(), "read: no parse");
  EXPECT_EQ(e.kind(), zelbase::ReadError::Kind::NoParse);
  EXPECT_EQ(e.position(), std::optional<std::int64_t>(12));
  EXPECT_FALSE(e.length().has_value());
  EXPECT_TRUE(e.detail().empty());
}

}  // namespace
