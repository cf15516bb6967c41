// Spans, hashes, the unbounded tick integer and the file helpers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmpxx.h>

#include "kov/Trace/Kov/Util.hpp"
#include "tests/kov/TempDir.hpp"

namespace Util = kov::Trace::Kov::Util;
using Util::Hash;
using Util::KovPos;
using Util::P;

namespace {

std::string errorOf(const zelbase::Lazy<KovPos>& span) {
  try {
    (void)span.force();
  } catch (const zelbase::Error& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(KovPos, TextForm) {
  EXPECT_EQ(zelbase::show(P(1, 2, 3, 4)), "1:2-3:4");
  EXPECT_EQ(zelbase::show(P(-1, 0, 7, -8)), "-1:0-7:-8");
  // The precedence is ignored: never parenthesised.
  std::string s;
  zelbase::showsPrec(11, P(1, 2, 3, 4), s);
  EXPECT_EQ(s, "1:2-3:4");
  EXPECT_EQ(zelbase::show(std::vector<KovPos>{P(1, 2, 3, 4), P(5, 6, 7, 8)}), "[1:2-3:4,5:6-7:8]");
  std::ostringstream os;
  os << P(9, 8, 7, 6);
  EXPECT_EQ(os.str(), "9:8-7:6");
}

TEST(KovPos, Reading) {
  struct Case {
    std::string_view text;
    KovPos span;
    std::string_view rest;
  };
  const Case cases[] = {
      {"1:2-3:4", P(1, 2, 3, 4), ""},
      {"5:7", P(5, 7, 5, 7), ""},
      {"1:2-3:4,rest", P(1, 2, 3, 4), ",rest"},
      {" 1 : 2 - 3 : 4 ", P(1, 2, 3, 4), ""},
      {"1:2-3:-4", P(1, 2, 3, -4), ""},  // a negative end reads back
      {"1:2-(3):4", P(1, 2, 3, 4), ""},  // each field in the standard form
      {"1:2-3:0x10", P(1, 2, 3, 16), ""},
  };
  for (const Case& c : cases) {
    auto [span, rest] = Util::readsKovPos(c.text);
    EXPECT_EQ(span.force(), c.span) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

TEST(KovPos, MalformedSpansFailWhenUsed) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  const Case cases[] = {
      {"12", "Read KovPos: Could not parse: \"12\""},
      {"1:2-34", "Read KovPos: Could not parse: \"34\""},
      {"1:2-3:x", "read: no parse"},
      {"x:2-3:4", "read: no parse"},
      {"-1:2-3:4", "Read KovPos: Could not parse: \"\""},  // the first '-' splits
      {"1:99999999999999999999-3:4", "read: no parse"},
      {"", "Read KovPos: Could not parse: \"\""},
  };
  for (const Case& c : cases) {
    auto [span, rest] = Util::readsKovPos(c.text);  // reading itself never fails
    EXPECT_EQ(errorOf(span), c.error) << c.text;
    EXPECT_EQ(errorOf(span), c.error) << c.text;  // and fails again on every use
  }
  // The start fields are read before the end part is split.
  EXPECT_EQ(errorOf(Util::readsKovPos("x:1-34").first), "read: no parse");
  // A span with a negative start does not read back.
  EXPECT_NE(errorOf(Util::readsKovPos(zelbase::show(P(-1, 2, 3, 4))).first), "no error");
  // A bracketed list does not read back: the last span takes the closing bracket.
  EXPECT_FALSE(zelbase::readMaybe<std::vector<KovPos>>("[1:2-3:4]").has_value());
  // The general reader gives a span only when it makes one.
  EXPECT_EQ(zelbase::read<KovPos>(" 1:2-3:4"), P(1, 2, 3, 4));
  EXPECT_THROW((void)zelbase::read<KovPos>("12"), zelbase::ReadError);
}

TEST(KovPos, Nesting) {
  struct Case {
    KovPos a, b;
    bool inside;
  };
  const Case cases[] = {
      {P(2, 5, 2, 5), P(1, 1, 3, 1), true},
      {P(2, 5, 2, 5), P(2, 5, 2, 9), true},
      {P(2, 5, 2, 5), P(2, 6, 2, 9), false},
      {P(1, 1, 3, 1), P(2, 5, 2, 5), false},
      {P(1, 5, 4, 1), P(1, 5, 4, 2), true},
      {P(1, 5, 4, 3), P(1, 5, 4, 2), false},
      {P(1, 5, 5, 1), P(1, 5, 4, 9), false},
      {P(0, 9, 3, 1), P(1, 1, 3, 1), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Util::insideKovPos(c.a, c.b), c.inside) << c.a << " in " << c.b;
  for (const KovPos& p : {P(1, 2, 3, 4), P(5, 5, 1, 1), P(-3, 0, -9, 2)}) EXPECT_TRUE(Util::insideKovPos(p, p));
  EXPECT_EQ(Util::toKovPos({1, 2, 3, 4}), P(1, 2, 3, 4));
  EXPECT_EQ(Util::fromKovPos(P(1, 2, 3, 4)), Util::KovPosTuple(1, 2, 3, 4));
  EXPECT_LT(P(1, 2, 3, 4), P(1, 2, 3, 5));
  EXPECT_LT(P(-1, 9, 9, 9), P(0, 0, 0, 0));
}

TEST(Hash, Values) {
  EXPECT_EQ(Util::toHash(std::vector<int>{}), Hash(5381));
  EXPECT_EQ(Util::toHash(std::string("abc")), Hash(193409669));
  EXPECT_EQ(Util::toHash(std::u32string(U"abc")), Hash(193409669));
  EXPECT_EQ(Util::toHash(true), Hash(1));
  EXPECT_EQ(Util::toHash(false), Hash(0));
  EXPECT_EQ(Util::toHash(std::pair<int, bool>(1, true)), Hash(32));
  EXPECT_EQ(Util::toHash(std::int64_t{-1}), Hash(4294967295u));
  EXPECT_EQ(Util::toHash(P(1, 2, 3, 4)), Hash(16909060));
  EXPECT_EQ(Util::toHash(P(1, 300, 2, 5)), Hash(36438533));
  EXPECT_EQ(Util::toHash(Util::Integer(mpz_class("-1"))), Hash(4294967295u));
  EXPECT_EQ(Util::toHash(mpz_class("18446744073709551617")), Hash(1));  // 2^64 + 1
  EXPECT_EQ(Util::toHash(mpz_class("-18446744073709551617")), Hash(4294967295u));
  // A character above 127 hashes by its code point.
  EXPECT_EQ(Util::toHash(std::string("\xc3\xa9")), Hash((5381u * 33u) ^ 0xe9u));
}

TEST(Hash, ArithmeticAndText) {
  EXPECT_EQ(Hash(4294967295u) + Hash(1), Hash(0));
  EXPECT_EQ(Hash(0) - Hash(1), Hash(4294967295u));
  EXPECT_EQ(Hash(65536) * Hash(65536), Hash(0));
  EXPECT_EQ(-Hash(1), Hash(4294967295u));
  EXPECT_EQ(Util::abs(Hash(7)), Hash(7));
  EXPECT_EQ(Util::signum(Hash(0)), Hash(0));
  EXPECT_EQ(Util::signum(Hash(4294967295u)), Hash(1));
  EXPECT_EQ(Hash::fromInteger(std::int64_t{4294967296}), Hash(0));
  EXPECT_EQ(Hash::fromInteger(mpz_class("-2")), Hash(4294967294u));
  EXPECT_EQ(zelbase::show(Hash(4294967295u)), "4294967295");
  EXPECT_EQ(zelbase::read<Hash>("4294967296"), Hash(0));
  EXPECT_EQ(zelbase::read<Hash>("-1"), Hash(4294967295u));
  EXPECT_EQ(zelbase::read<Hash>("(42)"), Hash(42));
  // A negative number needs parentheses above precedence 6.
  EXPECT_TRUE(zelbase::reads<Hash>(7, "-1").empty());
  EXPECT_EQ(zelbase::reads<Hash>(7, "(-1)").size(), 1u);
  EXPECT_FALSE(zelbase::readMaybe<Hash>("99999999999999999999").has_value());
}

TEST(Integer, SmallAndBigValues) {
  using Util::Integer;
  const mpz_class big("123456789012345678901234567890");
  const Integer values[] = {Integer(0), Integer(-5), Integer(std::numeric_limits<std::int64_t>::min()),
                            Integer(std::numeric_limits<std::uint64_t>::max()), Integer(big), Integer(-big)};
  for (const Integer& v : values) {
    EXPECT_EQ(Integer(v.toMpz()), v);
    EXPECT_EQ(zelbase::read<Integer>(zelbase::show(v)), v) << v;
    EXPECT_EQ(v.toString(), v.toMpz().get_str());
  }
  EXPECT_TRUE(Integer(mpz_class("9223372036854775807")).fitsInt64());
  EXPECT_FALSE(Integer(mpz_class("9223372036854775808")).fitsInt64());
  EXPECT_EQ(Integer(std::numeric_limits<std::uint64_t>::max()).low64(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_LT(Integer(-big), Integer(std::numeric_limits<std::int64_t>::min()));
  EXPECT_LT(Integer(std::numeric_limits<std::int64_t>::max()), Integer(big));
  EXPECT_LT(Integer(big), Integer(big + 1));
  // Literals in other bases beyond 64 bits, positive and negative.
  EXPECT_EQ(zelbase::read<Integer>("0x10000000000000000"), Integer(mpz_class("18446744073709551616")));
  EXPECT_EQ(zelbase::read<Integer>("(-0o2000000000000000000000)"), Integer(mpz_class("-18446744073709551616")));
  EXPECT_EQ(zelbase::show(std::vector<Integer>{1, -2}), "[1,-2]");
  std::string s;
  zelbase::showsPrec(11, Integer(-3), s);
  EXPECT_EQ(s, "(-3)");
}

TEST(Files, WriteCreatesParentsAndWritesExactly) {
  kovtest::TempDir dir;
  const std::string path = dir.path() + "/a/b/c.txt";
  Util::writeFileUtf8(path, "caf\xc3\xa9\n\x01 end");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/a/b"));
  EXPECT_EQ(kovtest::contents(path), "caf\xc3\xa9\n\x01 end");
  EXPECT_EQ(Util::readFileUtf8(path), "caf\xc3\xa9\n\x01 end");
  // Replacing leaves exactly the new text and no stray file beside it.
  Util::writeFileUtf8(path, "x");
  EXPECT_EQ(kovtest::contents(path), "x");
  EXPECT_EQ(kovtest::entries(dir.path() + "/a/b"), std::vector<std::string>{"c.txt"});
  // A path without a directory part creates nothing else.
  kovtest::CurrentDir cd(dir.path());
  Util::writeFileUtf8("plain.txt", "");
  EXPECT_EQ(kovtest::contents(dir.path() + "/plain.txt"), "");
}

TEST(Files, Failures) {
  kovtest::TempDir dir;
  const std::string bad = dir.path() + "/bad.txt";
  kovtest::writeRaw(bad, "ok\xff");
  struct Case {
    std::string path;
  };
  for (const std::string& p : {dir.path() + "/missing", dir.path(), bad}) {
    try {
      (void)Util::readFileUtf8(p);
      ADD_FAILURE() << p;
    } catch (const Util::IOError& e) {
      EXPECT_EQ(e.path(), p);
      EXPECT_NE(std::string(e.what()).find(p + ": "), std::string::npos) << e.what();
    }
  }
  // Overlong forms, surrogates and truncated sequences are not UTF-8.
  for (std::string_view s : {"\xc0\x80", "\xed\xa0\x80", "\xe2\x82", "\xf4\x90\x80\x80"})
    EXPECT_FALSE(Util::detail::isUtf8(s));
  EXPECT_TRUE(Util::detail::isUtf8("plain ascii text, long enough for the word loop \xf0\x9f\x98\x80"));
  // Text that is not UTF-8 is not written, and the earlier file stays.
  const std::string out = dir.path() + "/out.txt";
  Util::writeFileUtf8(out, "before");
  EXPECT_THROW(Util::writeFileUtf8(out, "\xff"), Util::IOError);
  EXPECT_EQ(kovtest::contents(out), "before");
  // A parent that is a file cannot be created.
  EXPECT_THROW(Util::writeFileUtf8(bad + "/x.txt", "x"), Util::IOError);
  // A directory in the way of the file: nothing is left behind.
  std::filesystem::create_directory(dir.path() + "/d");
  EXPECT_THROW(Util::writeFileUtf8(dir.path() + "/d", "x"), Util::IOError);
  EXPECT_EQ(kovtest::entries(dir.path()), (std::vector<std::string>{"bad.txt", "d", "out.txt"}));
}

TEST(Files, CatchIO) {
  const int r = Util::catchIO([]() -> int { (void)Util::readFileUtf8("/nonexistent/file"); return 1; },
                              [](const Util::IOError&) { return 2; });
  EXPECT_EQ(r, 2);
  // Other failures pass unchanged.
  EXPECT_THROW((void)Util::catchIO([]() -> int { throw zelbase::Error("other"); },
                                   [](const Util::IOError&) { return 2; }),
               zelbase::Error);
}
