// Module index files: the exact text form, reading it back, hashes of box labels, ordering,
// and writing and finding index files with their consistency checks.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "kov/Trace/Kov/Mix.hpp"
#include "tests/kov/TempDir.hpp"

namespace Mix = kov::Trace::Kov::Mix;
namespace Util = kov::Trace::Kov::Util;
using Mix::BinBox;
using Mix::BoxLabel;
using Mix::ExpBox;
using Mix::LocalBox;
using Mix::MixEntry;
using Mix::TopLevelBox;
using Util::Hash;
using Util::P;

namespace {

// The last argument counts picoseconds: 250'000'000'000 of them is a quarter second, which
// exampleText shows as the trimmed fraction "14:07:09.25".
const Util::UTCTime march5 = Util::utcTime(2024, 3, 5, 14, 7, 9, 250'000'000'000);

// Holds one entry for each of the four label constructors, so the text form and the file tests
// exercise every label shape.
Mix::Mix exampleMix() {
  return Mix::Mix("src/Main", march5, Hash(421), 8,
                  {MixEntry{P(3, 1, 5, 20), TopLevelBox({"main"})}, MixEntry{P(4, 10, 4, 14), ExpBox(false)},
                   MixEntry{P(5, 3, 5, 20), BinBox(Mix::CondBinBox, true)},
                   MixEntry{P(6, 5, 6, 9), LocalBox({"main", "go"})}});
}
// This is the exact shown form of exampleMix. CreateAndFind also expects it byte for byte as the
// file body, with no trailing newline.
const std::string exampleText =
    "Mix \"src/Main\" 2024-03-05 14:07:09.25 UTC 421 8 [(3:1-5:20,TopLevelBox [\"main\"]),(4:10-4:14,ExpBox "
    "False),(5:3-5:20,BinBox CondBinBox True),(6:5-6:9,LocalBox [\"main\",\"go\"])]";

// Returns the message of a zelbase::Error raised by f, or "no error" if f returns. Any other
// exception type escapes and fails the test.
template <class F>
std::string mixErrorOf(F&& f) {
  try {
    f();
  } catch (const zelbase::Error& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

// Each case must show to exactly its text and read back equal through both readMixText and the
// generic zelbase::read.
TEST(MixText, ExactForms) {
  struct Case {
    Mix::Mix mix;
    std::string text;
  };
  const Case cases[] = {
      {exampleMix(), exampleText},
      {Mix::Mix("", Util::utcTime(1858, 11, 17, 0, 0, 0), Hash(0), -8, {}), "Mix \"\" 1858-11-17 00:00:00 UTC 0 (-8) []"},
      {Mix::Mix("a\"\xc3\xa9"
                "1",
                Util::utcTime(12, 1, 2, 3, 4, 5, 1), Hash(4294967295u), 0,
                {MixEntry{P(1, 2, 3, 4), BinBox(Mix::GuardBinBox, false)},
                 MixEntry{P(0, 0, -1, -2), TopLevelBox({})}, MixEntry{P(9, 9, 9, 9), BinBox(Mix::QualBinBox, true)}}),
       "Mix \"a\\\"\\233\\&1\" 0012-01-02 03:04:05.000000000001 UTC 4294967295 0 [(1:2-3:4,BinBox GuardBinBox "
       "False),(0:0--1:-2,TopLevelBox []),(9:9-9:9,BinBox QualBinBox True)]"},
      {Mix::Mix("x", Util::utcTime(2016, 12, 31, 23, 59, 60, 500'000'000'000), Hash(1), 1, {}),
       "Mix \"x\" 2016-12-31 23:59:60.5 UTC 1 1 []"},
      {Mix::Mix("x", Util::UTCTime{Util::fromGregorian(-1, 12, 31), 0}, Hash(1), 1, {}),
       "Mix \"x\" -0001-12-31 00:00:00 UTC 1 1 []"},
  };
  // The cases cover several forms: a negative count shown as "(-8)"; a two-byte character written
  // as its decimal code point 233, followed by "\&" because a digit comes next; a one-picosecond
  // fraction written in full; a leap second "23:59:60.5"; and year -1 padded to "-0001".
  for (const Case& c : cases) {
    EXPECT_EQ(zelbase::show(c.mix), c.text);
    EXPECT_EQ(Mix::readMixText(c.text), c.mix) << c.text;
    EXPECT_EQ(zelbase::read<Mix::Mix>(c.text), c.mix) << c.text;
  }
  // At precedence 11, a constructor with an argument is wrapped as "(ExpBox True)", but the bare
  // QualBinBox is not. Both calls append to s.
  std::string s;
  zelbase::showsPrec(11, ExpBox(true), s);
  zelbase::showsPrec(11, Mix::QualBinBox, s);
  EXPECT_EQ(s, "(ExpBox True)QualBinBox");
  // operator<< writes the same text as show for labels, condition kinds and times.
  std::ostringstream os;
  os << LocalBox({"f"}) << ' ' << Mix::GuardBinBox << ' ' << march5;
  EXPECT_EQ(os.str(), "LocalBox [\"f\"] GuardBinBox 2024-03-05 14:07:09.25 UTC");
}

// Reading is looser than showing. It accepts outer parentheses and a trailing newline, parentheses
// around any field, entry or label, extra spaces, a fraction with a trailing zero (".250" equals
// ".25"), and GMT in place of UTC.
TEST(MixText, AcceptedVariants) {
  const Mix::Mix m = exampleMix();
  for (const std::string& text : std::vector<std::string>{
           "(" + exampleText + ")\n",
           "Mix (\"src/Main\") (2024-03-05  14:07:09.250 UTC) (421) (8) ([((3:1-5:20,TopLevelBox [\"main\"])),(4:10-4:14 "
           ",(ExpBox (False))),( 5:3-5:20,BinBox (CondBinBox) True),(6:5-6:9,((LocalBox [ \"main\" , \"go\" ])))])",
           "Mix \"src/Main\" 2024-03-05 14:07:09.25 GMT 421 8 [(3:1-5:20,TopLevelBox [\"main\"]),(4:10-4:14,ExpBox "
           "False),(5:3-5:20,BinBox CondBinBox True),(6:5-6:9,LocalBox [\"main\",\"go\"])]",
       })
    EXPECT_EQ(Mix::readMixText(text), m) << text;
  // The hash is read modulo 2^32.
  EXPECT_EQ(Mix::readMixText("Mix \"\" 2024-03-05 14:07:09 UTC 4294967296 1 []").hash(), Hash(0));
  // A single label reads on its own, wrapping parentheses included.
  EXPECT_EQ(zelbase::read<BoxLabel>("(BinBox GuardBinBox False)"), BinBox(Mix::GuardBinBox, false));
  EXPECT_EQ(zelbase::read<Util::UTCTime>(" (2024-03-05 14:07:09.25 UTC)"), march5);
}

TEST(MixText, SpansAreReadWhenUsed) {
  // A span text that makes no span does not stop the reading; using the span raises.
  const Mix::Mix m = Mix::readMixText("Mix \"\" 2024-03-05 14:07:09 UTC 1 1 [(12,ExpBox True),((1:2-3:4),ExpBox False)]");
  // Both entries are kept even though neither span text is a valid span.
  ASSERT_EQ(m.entries().size(), 2u);
  // The span parse runs only when the lazy value is forced, and then raises the KovPos reader's
  // message.
  EXPECT_EQ(mixErrorOf([&] { (void)m.entries()[0].first.force(); }), "Read KovPos: Could not parse: \"12\"");
  // With one wrapper fewer than opening parentheses, the span text starts with "(".
  EXPECT_EQ(mixErrorOf([&] { (void)m.entries()[1].first.force(); }), "read: no parse");
  // An entry's label reads normally even when its span does not.
  EXPECT_EQ(m.entries()[1].second, ExpBox(false));
  // Showing the whole Mix forces every span, so the bad first span raises here.
  EXPECT_THROW((void)zelbase::show(m), zelbase::Error);
}

// Every text must raise ReadError. The list includes a trailing word, an unparenthesised negative,
// month 13, 29 February of a non-leap year, hour 24, second 60 at 14:07 (though 23:59:60 is
// accepted above), a zone other than UTC or GMT, a one-digit month, a dot with no digits, and
// malformed entries or labels.
TEST(MixText, Rejected) {
  for (std::string_view text : {
           "",
           "Mix",
           "Mix \"\" 2024-03-05 14:07:09 UTC 1 1 [] x",
           "Mix \"\" 2024-03-05 14:07:09 UTC 1 -1 []",
           "Mix \"\" 2024-13-05 14:07:09 UTC 1 1 []",
           "Mix \"\" 2023-02-29 14:07:09 UTC 1 1 []",
           "Mix \"\" 2024-03-05 24:07:09 UTC 1 1 []",
           "Mix \"\" 2024-03-05 14:07:60 UTC 1 1 []",
           "Mix \"\" 2024-03-05 14:07:09 CET 1 1 []",
           "Mix \"\" 2024-03-05 14:07:09 1 1 []",
           "Mix \"\" 2024-3-05 14:07:09 UTC 1 1 []",
           "Mix \"\" 2024-03-05 14:07:09. UTC 1 1 []",
           "Mix \"\" 2024-03-05 14:07:09 UTC 1 1 [(1:2-3:4,ExpBox Maybe)]",
           "Mix \"\" 2024-03-05 14:07:09 UTC 1 1 [(1:2-3:4,BinBox True True)]",
           "Mix \"\" 2024-03-05 14:07:09 UTC 1 1 [(1:2-3:4,ExpBox True]",
           "Mix \"\" 2024-03-05 14:07:09 UTC 1 1 [(1:2-3:4,ExpBox True))]",
           "Mix \"\" 2024-03-05 14:07:09 UTC 1 1 [1:2-3:4,ExpBox True]",
           "Mix \"\" 2024-03-05 14:07:09 UTC 1 1 [(1:2-3:4)]",
           "Mix \"\" 2024-03-05 14:07:09 UTC 1 1 [(1:2-3:4,TopLevelBox \"f\")]",
       }) {
    EXPECT_THROW((void)Mix::readMixText(text), zelbase::ReadError) << text;
  }
}

// The fixed seed makes each run draw the same 200 cases. Any show/read mismatch prints the
// offending text.
TEST(MixText, RandomRoundTrips) {
  std::mt19937_64 rng(7);
  auto name = [&] {
    std::string s;
    // Code points below 300 include control and non-ASCII characters, so string escapes are
    // exercised.
    for (int k = static_cast<int>(rng() % 4); k > 0; --k) zelbase::text::encodeUtf8(static_cast<char32_t>(rng() % 300), s);
    return s;
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<MixEntry> entries;
    for (int i = static_cast<int>(rng() % 5); i > 0; --i) {
      const auto f = [&] { return static_cast<std::int64_t>(rng() % 1000); };
      // Casting a full 64-bit draw to int64_t yields a negative value about half the time. This
      // tests the parenthesised negative form on the end line and column.
      const Util::KovPos p = P(f(), f(), static_cast<std::int64_t>(rng()), static_cast<std::int64_t>(rng()));
      BoxLabel l;
      switch (rng() % 4) {
        case 0: l = ExpBox(rng() % 2 == 0); break;
        case 1: l = TopLevelBox({name(), name()}); break;
        case 2: l = LocalBox({name()}); break;
        // Draws 0 to 2, each cast to a CondBox value.
        default: l = BinBox(static_cast<Mix::CondBox>(rng() % 3), rng() % 2 == 0); break;
      }
      entries.emplace_back(p, l);
    }
    // Days range over about a million either side of zero. The picosecond part may reach 86400.x
    // seconds, so leap-second times are included.
    const Util::UTCTime t{static_cast<std::int64_t>(rng() % 2000000) - 1000000,
                          static_cast<std::int64_t>(rng() % (86401 * Util::picosecondsPerSecond))};
    const Mix::Mix m(name(), t, Hash(static_cast<std::uint32_t>(rng())), static_cast<std::int64_t>(rng()), entries);
    EXPECT_EQ(Mix::readMixText(zelbase::show(m)), m) << zelbase::show(m);
  }
}

// Fixed expected hashes; in each ExpBox or BinBox pair, True hashes one more than False.
TEST(MixHash, Labels) {
  struct Case {
    BoxLabel label;
    std::uint32_t hash;
  };
  const Case cases[] = {
      {ExpBox(false), 256},
      {ExpBox(true), 257},
      {TopLevelBox({}), 5893},
      {LocalBox({}), 6149},
      {TopLevelBox({"f"}), 614},
      {BinBox(Mix::GuardBinBox, false), 1552},
      {BinBox(Mix::GuardBinBox, true), 1553},
      {BinBox(Mix::CondBinBox, false), 2080},
      {BinBox(Mix::CondBinBox, true), 2081},
      {BinBox(Mix::QualBinBox, false), 2608},
      {BinBox(Mix::QualBinBox, true), 2609},
  };
  for (const Case& c : cases) EXPECT_EQ(Util::toHash(c.label), Hash(c.hash)) << zelbase::show(c.label);
  EXPECT_EQ(Util::toHash(Mix::GuardBinBox), Hash(0x10));
  EXPECT_EQ(Util::toHash(Mix::CondBinBox), Hash(0x20));
  EXPECT_EQ(Util::toHash(Mix::QualBinBox), Hash(0x30));
  // The expected value writes out the combination step: start 5381, multiply by 33, xor. 257 is
  // ExpBox(true)'s hash from the table above.
  EXPECT_EQ(Util::toHash(std::vector<MixEntry>{MixEntry{P(0, 0, 0, 1), ExpBox(true)}}),
            Hash((5381u * 33u) ^ ((1u * 33u) ^ 257u)));
}

// Every ordered pair is checked with both < and ==, so the list must be in strictly increasing
// order. Names compare element by element: {"a"} comes before {"a",""}, and the byte string
// "\xc3\xa9" comes after "b".
TEST(MixOrder, Labels) {
  // In order: by constructor, then by the fields.
  const std::vector<BoxLabel> sorted = {
      ExpBox(false), ExpBox(true), TopLevelBox({}), TopLevelBox({"a"}), TopLevelBox({"a", ""}),
      TopLevelBox({"b"}), TopLevelBox({"\xc3\xa9"}), LocalBox({}), BinBox(Mix::GuardBinBox, false),
      BinBox(Mix::GuardBinBox, true), BinBox(Mix::CondBinBox, false), BinBox(Mix::QualBinBox, true)};
  for (std::size_t i = 0; i < sorted.size(); ++i)
    for (std::size_t j = 0; j < sorted.size(); ++j) {
      EXPECT_EQ(sorted[i] < sorted[j], i < j) << i << " " << j;
      EXPECT_EQ(sorted[i] == sorted[j], i == j) << i << " " << j;
    }
  // The condition kinds also order among themselves.
  EXPECT_LT(Mix::GuardBinBox, Mix::CondBinBox);
}

// Each test gets a fresh TempDir. dir makes a subdirectory and returns its path.
class MixFiles : public ::testing::Test {
protected:
  kovtest::TempDir tmp;
  std::string dir(const std::string& name) {
    const std::string d = tmp.path() + "/" + name;
    std::filesystem::create_directories(d);
    return d;
  }
  // With force false, only errors raised by the readMix call itself show up. Errors deferred to
  // the lazy result are skipped.
  std::string message(const std::vector<std::string>& dirs, const std::string& name, bool force = true) {
    return mixErrorOf([&] {
      auto m = Mix::readMix(dirs, name);
      if (force) (void)m.force();
    });
  }
};

TEST_F(MixFiles, CreateAndFind) {
  const std::string a = dir("a");
  // The file name is the module name plus ".mix".
  Mix::mixCreate(a, "Data.Map", exampleMix());
  EXPECT_EQ(kovtest::contents(a + "/Data.Map.mix"), exampleText);
  EXPECT_EQ(Mix::readMix({a}, "Data.Map").force(), exampleMix());
  // A trailing slash on the directory still finds the same file.
  EXPECT_EQ(Mix::readMix({a + "/"}, "Data.Map").force(), exampleMix());
  // Found in any listed directory; missing and unreadable ones are skipped.
  const std::string b = dir("b");
  const std::string c = dir("c");
  kovtest::writeRaw(c + "/Data.Map.mix", "\xff not UTF-8");
  // The missing directory, the empty one, and c with its non-UTF-8 file are all passed over; the
  // file in a is found.
  EXPECT_EQ(Mix::readMix({tmp.path() + "/none", b, c, a}, "Data.Map").force(), exampleMix());
  // The same directory twice: two equal copies.
  EXPECT_EQ(Mix::readMix({a, a}, "Data.Map").force(), exampleMix());
  // Writing again replaces the file whole; a missing directory is not created.
  Mix::mixCreate(a, "Data.Map", Mix::Mix());
  // Only the one file remains, so no temporary file is left beside it.
  EXPECT_EQ(kovtest::entries(a), std::vector<std::string>{"Data.Map.mix"});
  // Writing into a missing directory raises IOError.
  EXPECT_THROW(Mix::mixCreate(tmp.path() + "/none", "M", exampleMix()), Util::IOError);
  EXPECT_FALSE(std::filesystem::exists(tmp.path() + "/none"));
  // Relative directories are joined as they stand.
  kovtest::CurrentDir cd(tmp.path());
  // Relative names now resolve under tmp. Only "a" has the file, and it holds the empty Mix
  // written by the replace above.
  EXPECT_EQ(Mix::readMix({"b", "c", "a"}, "Data.Map").force(), Mix::Mix());
  // An empty directory string writes into the current directory.
  Mix::mixCreate("", "Here", exampleMix());
  EXPECT_EQ(Mix::readMix({""}, "Here").force(), exampleMix());
}

TEST_F(MixFiles, Messages) {
  const std::string a = dir("a");
  const std::string b = dir("b");
  // With no directories listed, the message simply ends after "in ".
  EXPECT_EQ(message({}, "M"), "can not find M in ");
  EXPECT_EQ(message({a, b}, "M"), "can not find M in " + a + ", " + b);
  Mix::mixCreate(a, "M", exampleMix());
  Mix::Mix later("src/Main", Util::utcTime(2024, 3, 5, 14, 7, 10), Hash(421), 8, exampleMix().entries());
  Mix::mixCreate(b, "M", later);
  // The two files differ only in the time's seconds. The conflict is reported at the call, before
  // any force.
  EXPECT_EQ(message({a, b}, "M", false), "found 2 different instances of M in " + a + ", " + b);
  // A directory listed twice counts as a separate copy in both the count and the list.
  EXPECT_EQ(message({a, a, b}, "M", false), "found 3 different instances of M in " + a + ", " + a + ", " + b);
  // One copy that does not read: found, and failing when first examined.
  kovtest::writeRaw(b + "/Bad.mix", "Mix");
  // A lone unreadable copy raises nothing at the call; the parse error waits for force.
  EXPECT_EQ(message({b}, "Bad", false), "no error");
  EXPECT_EQ(message({b}, "Bad"), "can not parse " + b + "/Bad.mix");
  // With several copies the checks run at once, the second copy's first.
  kovtest::writeRaw(a + "/Bad.mix", "Mix [");
  // Both copies are bad. The message names b's file, though a is listed first.
  EXPECT_EQ(message({a, b}, "Bad", false), "can not parse " + b + "/Bad.mix");
}

TEST_F(MixFiles, HashCheck) {
  const std::string a = dir("a");
  Mix::mixCreate(a, "Main", exampleMix());
  using kov::Trace::Kov::Tix::TixModule;
  // A TixModule whose hash matches the file's 421 loads normally.
  EXPECT_EQ(Mix::readMix({a}, TixModule("Main", Hash(421), 4, {0, 0, 0, 0})).force(), exampleMix());
  // The mismatch is raised only on force. The message gives both hashes and the file's path.
  auto wrong = Mix::readMix({a}, TixModule("Main", Hash(7), 4, {}));
  EXPECT_EQ(mixErrorOf([&] { (void)wrong.force(); }),
            "hash in tix file for module Main (7)\ndoes not match hash in " + a + "/Main.mix (421)");
  // A name alone never checks a hash.
  EXPECT_EQ(Mix::readMix({a}, zelbase::Either<std::string, TixModule>::left("Main")).force().hash(), Hash(421));
}

TEST_F(MixFiles, ModuleNamesArePlainFileNames) {
  const std::string a = dir("a");
  // Each name holds a path separator, is "." or "..", or has an embedded NUL. Both readMix
  // (without forcing) and mixCreate reject it.
  for (const std::string& name : std::vector<std::string>{"../a/M", "a/M", ".", "..", std::string("M\0x", 3)}) {
    EXPECT_NE(mixErrorOf([&] { (void)Mix::readMix({a}, name); }).find("readMix: module name is not a plain file name: "),
              std::string::npos)
        << name;
    EXPECT_NE(mixErrorOf([&] { Mix::mixCreate(a, name, exampleMix()); }).find("mixCreate: module name"), std::string::npos);
  }
  // None of the rejected names created a file.
  EXPECT_EQ(kovtest::entries(a), std::vector<std::string>{});
  // Dots inside a name are fine.
  Mix::mixCreate(a, "..M", exampleMix());
  EXPECT_EQ(Mix::readMix({a}, "..M").force(), exampleMix());
}

TEST(MixErrors, LocationsNameFilesInsideTheSourceTree) {
  // Errors raised by the library carry the place of the raise as a path inside the source
  // tree, whatever directory the library was built in.
  const auto fileOf = [](auto&& f) -> std::string {
    try {
      f();
    } catch (const zelbase::Error& e) {
      // Errors without a recorded location return "no location", so that case fails the comparison
      // too.
      return e.location() ? e.location()->file_name() : "no location";
    }
    return "no error";
  };
  EXPECT_EQ(fileOf([] { (void)Mix::readMix({}, "M"); }), "kov/Trace/Kov/Mix.cpp");
  EXPECT_EQ(fileOf([] { (void)Util::readsKovPos("12").first.force(); }), "kov/Trace/Kov/Util.cpp");
}
