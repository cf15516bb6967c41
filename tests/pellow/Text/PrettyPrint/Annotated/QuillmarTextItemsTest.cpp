// Text items in each of their forms (a character, a short string kept in place, a longer
// shared string, a run of one character) against a plain model of their text: reading,
// equality, copies and moves between forms, and the annotations of end markers.

#include "pellow/Text/PrettyPrint/Annotated/Quillmar.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "zelbase/Show.hpp"

namespace Q = pellow::Text::PrettyPrint::Annotated::Quillmar;

namespace textitems {
namespace {

using T = Q::TextDetails;

struct Case {
  const char* name;
  T item;
  T::Kind kind;
  std::string text;  // the model: the UTF-8 text
  char32_t chr;  // what chr() reads
};

std::string repeat(std::size_t n, char c) { return std::string(n, c); }
std::string eAcute(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += "\xC3\xA9";
  return s;
}

std::vector<Case> cases() {
  std::vector<Case> cs;
  for (std::size_t n : {0, 1, 2, 13, 14, 15, 16, 17, 40}) {
    const std::string s = repeat(n, static_cast<char>('a' + n % 26));
    cs.push_back({"Str", T::Str(s), T::Kind::Str, s, 0});
    cs.push_back({"PStr", T::PStr(s), T::Kind::PStr, s, 0});
  }
  // strings of two-byte characters around the in-place limit, and one with a NUL byte
  for (std::size_t n : {6, 7, 8}) cs.push_back({"Str utf8", T::Str(eAcute(n)), T::Kind::Str, eAcute(n), 0});
  cs.push_back({"Str nul", T::Str(std::string("a\0b", 3)), T::Kind::Str, std::string("a\0b", 3), 0});
  cs.push_back({"Chr a", T::Chr(U'a'), T::Kind::Chr, "a", U'a'});
  cs.push_back({"Chr nul", T::Chr(U'\0'), T::Kind::Chr, std::string(1, '\0'), U'\0'});
  cs.push_back({"Chr e-acute", T::Chr(U'\u00E9'), T::Kind::Chr, "\xC3\xA9", U'\u00E9'});
  cs.push_back({"Chr astral", T::Chr(U'\U0001F600'), T::Kind::Chr, "\xF0\x9F\x98\x80", U'\U0001F600'});
  cs.push_back({"Chr surrogate", T::Chr(char32_t(0xD800)), T::Kind::Chr, "\xEF\xBF\xBD", char32_t(0xD800)});
  cs.push_back({"Chr default", T(), T::Kind::Chr, std::string(1, '\0'), U'\0'});
  cs.push_back({"run 0", T::StrRun(0, ' '), T::Kind::Str, "", U' '});
  cs.push_back({"run negative", T::StrRun(-5, 'x'), T::Kind::Str, "", U'x'});
  cs.push_back({"run 3", T::StrRun(3, '/'), T::Kind::Str, "///", U'/'});
  cs.push_back({"run 1", T::StrRun(1, 'a'), T::Kind::Str, "a", U'a'});
  cs.push_back({"run 40", T::StrRun(40, '\\'), T::Kind::Str, repeat(40, '\\'), U'\\'});
  return cs;
}

// What each case reads as.
void expectReads(const T& t, const Case& c) {
  EXPECT_EQ(t.kind(), c.kind) << c.name;
  EXPECT_EQ(t.string(), c.text) << c.name;
  std::string appended = "<";
  t.appendTo(appended);
  EXPECT_EQ(appended, "<" + c.text) << c.name;
  EXPECT_EQ(t.chr(), c.chr) << c.name;
}

TEST(QuillmarTextItems, EachFormReadsAsItsText) {
  for (const Case& c : cases()) expectReads(c.item, c);
}

TEST(QuillmarTextItems, EqualityFollowsKindAndText) {
  const std::vector<Case> cs = cases();
  for (const Case& a : cs)
    for (const Case& b : cs) {
      const bool model =
          a.kind == b.kind && (a.kind == T::Kind::Chr ? a.chr == b.chr : a.text == b.text);
      EXPECT_EQ(a.item == b.item, model) << a.name << " \"" << a.text << "\" vs " << b.name << " \"" << b.text << "\"";
    }
}

TEST(QuillmarTextItems, CopiesAndMovesBetweenForms) {
  const std::vector<Case> cs = cases();
  for (const Case& a : cs)
    for (const Case& b : cs) {
      T copied = a.item;
      copied = b.item;  // copy assignment over another form
      expectReads(copied, b);
      EXPECT_TRUE(copied == b.item);
      expectReads(b.item, b);  // the source is unchanged

      T source = b.item;
      T moved = a.item;
      moved = std::move(source);  // move assignment over another form
      expectReads(moved, b);
      T again(std::move(moved));  // move construction
      expectReads(again, b);
      // a moved-from item can still be read, assigned and destroyed
      (void)moved.string();
      moved = a.item;
      expectReads(moved, a);

      T self = a.item;
      const T& alias = self;
      self = alias;  // self-assignment keeps the item
      expectReads(self, a);
    }
}

TEST(QuillmarTextItems, SharedStringsOutliveTheirFirstOwner) {
  const std::string text = repeat(100, 'q');
  std::vector<T> copies;
  {
    T first = T::Str(text);
    for (int i = 0; i < 8; ++i) copies.push_back(first);
  }
  for (const T& c : copies) EXPECT_EQ(c.string(), text);
  copies.erase(copies.begin(), copies.begin() + 7);
  EXPECT_EQ(copies.front().string(), text);
}

TEST(QuillmarTextItems, DocumentsKeepTheirTextsThroughEveryForm) {
  // texts of every length around the in-place limit, rendered on one line and in a column
  std::vector<Q::Doc<>> ds;
  std::string oneLine, column;
  for (std::size_t n = 0; n < 40; ++n) {
    const std::string s = repeat(n + 1, static_cast<char>('a' + n % 26));
    ds.push_back(Q::text(s));
    oneLine += (n ? " " : "") + s;
    column += (n ? "\n" : "") + s;
  }
  EXPECT_EQ(Q::renderStyle(Q::Style{Q::OneLineMode, 80, 1.0f}, Q::hsep(ds)), oneLine);
  EXPECT_EQ(Q::render(Q::vcat(ds)), column);
}

// Lists of every length up to past the node pool's largest block, against plain models of
// their layouts: joined by nothing, by spaces, by line breaks, and filled greedily.
TEST(QuillmarTextItems, ListsOfEveryLengthLayOutTheirItems) {
  constexpr std::size_t kWidth = 80;
  const Q::Style st{Q::PageMode, static_cast<std::int64_t>(kWidth), 1.0f};
  for (std::size_t n : {0, 1, 2, 3, 7, 29, 30, 31, 32, 33, 64, 200}) {
    std::vector<Q::Doc<>> ds;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < n; ++i) {
      words.push_back(repeat(1 + i % 9, static_cast<char>('a' + i % 26)));
      ds.push_back(Q::text(words.back()));
    }
    std::string cat, spaced, lines, filled, line;
    for (std::size_t i = 0; i < n; ++i) {
      cat += words[i];
      spaced += (i ? " " : "") + words[i];
      lines += (i ? "\n" : "") + words[i];
      if (line.empty()) {
        line = words[i];
      } else if (line.size() + 1 + words[i].size() <= kWidth) {
        line += " " + words[i];
      } else {
        filled += line + "\n";
        line = words[i];
      }
    }
    filled += line;
    const bool oneLine = spaced.size() <= kWidth;
    EXPECT_EQ(Q::renderStyle(st, Q::hcat(ds)), cat) << n;
    EXPECT_EQ(Q::renderStyle(st, Q::hsep(ds)), spaced) << n;
    EXPECT_EQ(Q::renderStyle(st, Q::vcat(ds)), lines) << n;
    EXPECT_EQ(Q::renderStyle(st, Q::sep(ds)), oneLine ? spaced : lines) << n;
    EXPECT_EQ(Q::renderStyle(st, Q::cat(ds)), cat.size() <= kWidth ? cat : lines) << n;
    EXPECT_EQ(Q::renderStyle(st, Q::fsep(ds)), filled) << n;
  }
}

TEST(QuillmarTextItems, EndMarkersKeepTheirAnnotationsThroughCopies) {
  using AD = Q::AnnotDetails<int>;
  AD end = AD::AnnotEnd(zelbase::Lazy<int>(7));
  AD copy = end;
  EXPECT_EQ(copy.annotation(), 7);
  EXPECT_TRUE(copy == end);
  AD deferred = AD::AnnotEnd(zelbase::Lazy<int>::defer([] { return 9; }));
  AD other = deferred;
  EXPECT_EQ(other.annotation(), 9);
  EXPECT_EQ(deferred.lazyAnnotation().force(), 9);
  EXPECT_EQ(zelbase::show(other), "AnnotEnd 9");
  EXPECT_FALSE(AD::AnnotStart().raw().annot);
  EXPECT_FALSE(AD::NoAnnot(T::Str("x"), 1).raw().annot.has_value());
  EXPECT_TRUE(end.raw().annot.has_value());
  EXPECT_THROW((void)AD::AnnotStart().annotation(), zelbase::Error);
}

// The width of a text is its number of code points, whatever the length of the text and
// wherever a sequence starts or ends (the count reads several bytes at a time).
TEST(QuillmarTextItems, WidthCountsCodePointsOfEveryLengthAndPlacement) {
  auto model = [](const std::string& s) {
    std::int64_t n = 0;
    for (unsigned char b : s) n += (b & 0xC0) != 0x80;
    return n;
  };
  const std::string pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\x7F", "\xFF", "\xC0"};
  std::uint32_t seed = 12345;
  for (int round = 0; round < 400; ++round) {
    std::string s;
    const int count = round % 23;
    for (int i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      s += pieces[(seed >> 16) % std::size(pieces)];
    }
    SCOPED_TRACE(s.size());
    EXPECT_EQ(Q::codePoints(s), model(s));
    EXPECT_EQ(Q::render(Q::text(s)), s);
  }
  EXPECT_EQ(Q::codePoints(std::string(17, '\x80')), 0);
  EXPECT_EQ(Q::codePoints(std::string(17, '\xBF') + "x"), 1);
  EXPECT_EQ(Q::codePoints(std::string(16, '\xC0')), 16);
}

}  // namespace
}  // namespace textitems
