// Tick files: the exact text form, reading it back, file names, reading and writing files.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

#include <gmpxx.h>

#include "kov/Trace/Kov/Tix.hpp"
#include "tests/kov/TempDir.hpp"

namespace KT = kov::Trace::Kov::Tix;
using kov::Trace::Kov::Util::Hash;
using kov::Trace::Kov::Util::Integer;
using KT::TixModule;

namespace {

// Returns the message of the ReadError thrown by readTixText. If parsing succeeds it returns
// "read", which can never equal the "read: no parse" message the Rejected test expects.
std::string readFailure(std::string_view text) {
  try {
    (void)KT::readTixText(text);
  } catch (const zelbase::ReadError& e) {
    return e.what();
  }
  return "read";
}

}  // namespace

// Each case checks three things: show gives the exact text, and both readTixText and the general
// zelbase::read turn that text back into an equal value.
TEST(TixText, ExactForms) {
  struct Case {
    KT::Tix tix;
    std::string_view text;
  };
  // A negative count is shown parenthesised as (-1), but a negative tick inside the list is not.
  // U+00E9 is shown as \233 followed by \& because the next character is a digit. \SO is followed
  // by \& so that it is not read together with the following H as \SOH.
  const Case cases[] = {
      {KT::Tix{}, "Tix []"},
      {KT::Tix{TixModule("Main", Hash(421), 3, {1, 0, 12}), TixModule("Util.Text", Hash(42), 0, {})},
       "Tix [TixModule \"Main\" 421 3 [1,0,12],TixModule \"Util.Text\" 42 0 []]"},
      {KT::Tix{TixModule("M", Hash(4294967295u), -1, {-1, Integer(mpz_class("123456789012345678901234567890"))})},
       "Tix [TixModule \"M\" 4294967295 (-1) [-1,123456789012345678901234567890]]"},
      // The escapes of names.
      {KT::Tix{TixModule("q\"b\\t\tdel\x7f"
                         "e\xc3\xa9"
                         "1so\x0eH\x01z",
                         Hash(0), 0, {})},
       "Tix [TixModule \"q\\\"b\\\\t\\tdel\\DELe\\233\\&1so\\SO\\&H\\SOHz\" 0 0 []]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zelbase::show(c.tix), c.text);
    EXPECT_EQ(KT::readTixText(c.text), c.tix) << c.text;
    EXPECT_EQ(zelbase::read<KT::Tix>(c.text), c.tix) << c.text;
  }
  // In argument position a value is parenthesised.
  std::string s;
  // Precedence 11 is argument position, so the constructor application gets wrapped in
  // parentheses.
  zelbase::showsPrec(11, KT::Tix{}, s);
  EXPECT_EQ(s, "(Tix [])");
  std::ostringstream os;
  // The stream operator gives the same text as show at precedence 0.
  os << TixModule("A", Hash(1), 1, {7});
  EXPECT_EQ(os.str(), "TixModule \"A\" 1 1 [7]");
}

// Whitespace of any kind, redundant parentheses around any value, and missing spaces between
// tokens are all accepted.
TEST(TixText, AcceptedVariants) {
  const KT::Tix empty;
  for (std::string_view text : {"(Tix [])", "Tix[]", " \n Tix [ ] \n", "((Tix ([])))", "\tTix\n[]\r\n"})
    EXPECT_EQ(KT::readTixText(text), empty) << text;
  // Three of these variants read (-1), (- 3) and \77 back as the same module. (-1) is read modulo
  // 2^32 as 4294967295, (- 3) has a space after the minus, and \77 is the decimal escape for code
  // 77, 'M'.
  const KT::Tix one{TixModule("M", Hash(4294967295u), -3, {1, -2})};
  for (std::string_view text : {
           "Tix [TixModule \"M\" 4294967295 (-3) [1,-2]]",
           "Tix [TixModule \"M\" (-1) (-3) [1,-2]]",  // a hash read modulo 2^32
           "Tix [(TixModule (\"M\") ((4294967295)) (- 3) [(1),(-2)])]",
           "Tix ([ TixModule \"M\"4294967295(-3)[ 1 , - 2 ] ])",
           "Tix [TixModule \"\\77\" 4294967295 (-3) [1,-2]]",  // any escape the lexer knows
       })
    EXPECT_EQ(KT::readTixText(text), one) << text;
}

// Every text is expected to fail with the same message. Hex, exponent and fractional literals are
// refused. So is 99999999999999999999, whether as a count or as a hash. Code 55296 is a surrogate.
TEST(TixText, Rejected) {
  for (std::string_view text : {
           "Tix [] x",
           "Tix",
           "",
           "Tix [",
           "Tix [TixModule \"M\" 1 2]",
           "Tix [TixModule \"M\" 1 -3 []]",  // a negative count needs parentheses
           "Tix [TixModule \"M\" -1 3 []]",
           "Tix [TixModule \"M\" 1 2 [1.5]]",
           "Tix [TixModule \"M\" 1 2 [1e3]]",
           "Tix [TixModule \"M\" 1 2 [0x10]]",
           "Tix [TixModule \"M\" 1 99999999999999999999 []]",
           "Tix [TixModule \"M\" 99999999999999999999 0 []]",
           "Tix [TixModule \"M\" 1 2 [1,]]",
           "Tix [TixModule \"M\" 1 2 [--1]]",
           "Tix [TixModule M 1 2 []]",
           "Tixx []",
           "Tix [TixModules \"M\" 1 2 []]",
           "Tix [(TixModule \"M\" 1 2 [])",
           "Tix [TixModule \"\\55296\" 1 2 []]",  // a surrogate has no UTF-8 form
           "(Tix [])) ",
       })
    EXPECT_EQ(readFailure(text), "read: no parse") << text;
  // A constructor in argument position needs parentheses.
  EXPECT_TRUE(zelbase::reads<KT::Tix>(11, "Tix []").empty());
  // A single parse is returned, leaving " rest" unconsumed for the caller.
  EXPECT_EQ(zelbase::reads<KT::Tix>(11, "(Tix []) rest").size(), 1u);
}

TEST(TixText, RandomRoundTrips) {
  // The fixed seed makes every run produce the same 200 values.
  std::mt19937_64 rng(20240305);
  for (int round = 0; round < 200; ++round) {
    std::vector<TixModule> modules;
    const int nm = static_cast<int>(rng() % 4);
    for (int i = 0; i < nm; ++i) {
      std::string name;
      const int len = static_cast<int>(rng() % 6);
      for (int k = 0; k < len; ++k) {
        // About one character in three is drawn below 0x800 and the rest from ASCII, so names
        // include control characters that need escapes. No value drawn reaches the surrogate
        // range, so each one has a UTF-8 form.
        const char32_t c = static_cast<char32_t>(rng() % 3 == 0 ? rng() % 0x800 : rng() % 128);
        zelbase::text::encodeUtf8(c, name);
      }
      std::vector<Integer> ticks;
      const int nt = static_cast<int>(rng() % 5);
      // A 64-bit draw cast to int64 gives negative ticks as often as positive ones.
      for (int k = 0; k < nt; ++k) ticks.emplace_back(static_cast<std::int64_t>(rng()));
      if (rng() % 4 == 0) ticks.emplace_back(mpz_class("-98765432109876543210987654321"));
      // The count is also any int64, so negative counts exercise the parenthesised form.
      modules.emplace_back(name, Hash(static_cast<std::uint32_t>(rng())), static_cast<std::int64_t>(rng()), ticks);
    }
    const KT::Tix t(modules);
    EXPECT_EQ(KT::readTixText(zelbase::show(t)), t) << zelbase::show(t);
  }
}

TEST(TixFiles, FileNames) {
  struct Case {
    std::string_view path, tix;
  };
  // Only the last dot of the last path component starts the extension that is replaced. So "a.b.c"
  // gives "a.b.tix" and "/x/y.z/w" only gains ".tix". A leading dot counts as an extension too, so
  // ".hidden" gives ".tix".
  const Case cases[] = {{"prog", "prog.tix"}, {"prog.exe", "prog.tix"}, {"run.d/prog", "run.d/prog.tix"}, {"a.b.c", "a.b.tix"}, {"/x/y.z/w", "/x/y.z/w.tix"}, {"prog.", "prog.tix"}, {".hidden", ".tix"}, {"", ".tix"}};
  for (const Case& c : cases) EXPECT_EQ(KT::getTixFileName(c.path), c.tix) << c.path;
}

TEST(TixFiles, WriteAndRead) {
  kovtest::TempDir dir;
  const KT::Tix t{TixModule("Main", Hash(421), 3, {1, 0, 12}), TixModule("Util.Text", Hash(42), 0, {})};
  const std::string path = dir.path() + "/new/dir/prog.tix";
  // The directories "new/dir" do not exist yet, so writeTix must create them.
  KT::writeTix(path, t);
  // The file holds exactly the shown text, with no trailing newline.
  EXPECT_EQ(kovtest::contents(path), "Tix [TixModule \"Main\" 421 3 [1,0,12],TixModule \"Util.Text\" 42 0 []]");
  // readTix gives an optional holding a deferred value; force parses the text.
  auto back = KT::readTix(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->force(), t);
  // Writing again replaces the file as a whole.
  KT::writeTix(path, KT::Tix{});
  EXPECT_EQ(kovtest::contents(path), "Tix []");
  // No temporary or backup file is left beside the target.
  EXPECT_EQ(kovtest::entries(dir.path() + "/new/dir"), std::vector<std::string>{"prog.tix"});
}

TEST(TixFiles, UnreadableAndMalformed) {
  kovtest::TempDir dir;
  // A missing path, a directory and bytes that are not UTF-8 each give an empty optional rather
  // than an exception.
  EXPECT_FALSE(KT::readTix(dir.path() + "/missing.tix").has_value());
  EXPECT_FALSE(KT::readTix(dir.path()).has_value());
  kovtest::writeRaw(dir.path() + "/bad.tix", "Tix [TixModule \"\xff\" 1 0 []]");
  EXPECT_FALSE(KT::readTix(dir.path() + "/bad.tix").has_value());
  // A malformed file reads, and fails when its value is first examined.
  kovtest::writeRaw(dir.path() + "/empty.tix", "");
  auto e = KT::readTix(dir.path() + "/empty.tix");
  ASSERT_TRUE(e.has_value());
  EXPECT_FALSE(e->isEvaluated());
  EXPECT_THROW((void)e->force(), zelbase::ReadError);
  // A file in the way of a directory to create: the failure reaches the caller.
  kovtest::writeRaw(dir.path() + "/file", "x");
  // The IOError from creating the directory propagates out of writeTix.
  EXPECT_THROW(KT::writeTix(dir.path() + "/file/prog.tix", KT::Tix{}), kov::Trace::Kov::Util::IOError);
}
