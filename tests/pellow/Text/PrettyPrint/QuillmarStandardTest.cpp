// Documents meet the standard library: any input range or a braced list where a list of
// documents is taken, text from views, string annotations, streams.

#include "pellow/Text/PrettyPrint.hpp"
#include "pellow/Text/PrettyPrint/Annotated.hpp"

#include <gtest/gtest.h>

#include <array>
#include <forward_list>
#include <list>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "zelbase/Show.hpp"

namespace Q = pellow::Text::PrettyPrint::Annotated::Quillmar;
namespace P = pellow::Text::PrettyPrint::Quillmar;

namespace {

// Page mode at line length 6 is too narrow for the five words on one line, so compositions that
// choose between horizontal and vertical layouts must break. Each face has its own Style and
// renderStyle, so the renderer is picked by document type.
template <class D>
std::string narrow(const D& d) {
  if constexpr (std::is_same_v<D, P::Doc>) return P::renderStyle(P::Style{P::PageMode, 6, 1.0f}, d);
  else
    return Q::renderStyle(Q::Style{Q::PageMode, 6, 1.0f}, d);
}

// The empty word becomes a default-constructed document rather than a text, so every range also
// carries an empty item at the same position.
const std::vector<std::string> kWords{"ab", "cd", "", "efg", "h"};

// Every list composition gives the same layout from every kind of range of the same items.
template <class D, class Text, class Compose>
void expectSameFromEveryRange(const char* name, Text text, Compose compose) {
  SCOPED_TRACE(name);
  std::vector<D> v;
  for (const std::string& w : kWords) v.push_back(w.empty() ? D() : D(text(w)));
  // The vector gives the reference layout; the non-empty check keeps a composition that yields
  // nothing from passing every comparison trivially.
  const std::string expected = narrow(compose(v));
  ASSERT_FALSE(expected.empty());
  std::list<D> l(v.begin(), v.end());
  // A forward_list has no size(), so compositions must work with a single forward walk.
  std::forward_list<D> f(v.begin(), v.end());
  // The array's five elements match the five entries of kWords.
  std::array<D, 5> a{v[0], v[1], v[2], v[3], v[4]};
  const std::vector<D>& cv = v;
  EXPECT_EQ(narrow(compose(l)), expected);
  EXPECT_EQ(narrow(compose(f)), expected);
  EXPECT_EQ(narrow(compose(a)), expected);
  EXPECT_EQ(narrow(compose(cv)), expected);
  EXPECT_EQ(narrow(compose(std::vector<D>(v))), expected);
  // a lazy view, made from the words on the way
  auto view = kWords | std::views::transform([&](const std::string& w) { return w.empty() ? D() : D(text(w)); });
  EXPECT_EQ(narrow(compose(view)), expected);
  EXPECT_EQ(narrow(compose(std::span<const D>(v))), expected);
}

// Applies every list composition to every kind of range. punctuate returns a list rather than a
// document, so it is checked through hsep.
#define EVERY_COMPOSITION(NS, D, TEXT)                                                     \
  expectSameFromEveryRange<D>("hcat", TEXT, [](auto&& ds) { return NS::hcat(ds); });       \
  expectSameFromEveryRange<D>("hsep", TEXT, [](auto&& ds) { return NS::hsep(ds); });       \
  expectSameFromEveryRange<D>("vcat", TEXT, [](auto&& ds) { return NS::vcat(ds); });       \
  expectSameFromEveryRange<D>("sep", TEXT, [](auto&& ds) { return NS::sep(ds); });         \
  expectSameFromEveryRange<D>("cat", TEXT, [](auto&& ds) { return NS::cat(ds); });         \
  expectSameFromEveryRange<D>("fsep", TEXT, [](auto&& ds) { return NS::fsep(ds); });       \
  expectSameFromEveryRange<D>("fcat", TEXT, [](auto&& ds) { return NS::fcat(ds); });       \
  expectSameFromEveryRange<D>("mconcat", TEXT, [](auto&& ds) { return NS::mconcat(ds); }); \
  expectSameFromEveryRange<D>("punctuate", TEXT, [](auto&& ds) { return NS::hsep(NS::punctuate(NS::comma(), ds)); })

TEST(QuillmarStandard, ListCompositionsTakeAnyInputRange) {
  // Three document kinds: annotated with the word's length as an int annotation, annotated with
  // the default annotation type, and plain.
  EVERY_COMPOSITION(Q, Q::Doc<int>, [](const std::string& w) { return Q::annotate(static_cast<int>(w.size()), Q::text(w)); });
  EVERY_COMPOSITION(Q, Q::Doc<>, [](const std::string& w) { return Q::text(w); });
  EVERY_COMPOSITION(P, P::Doc, [](const std::string& w) { return P::text(w); });
}

TEST(QuillmarStandard, BracedLists) {
  const Q::Doc<> a = Q::text("a"), b = Q::text("b");
  EXPECT_EQ(Q::render(Q::hsep({a, b})), "a b");
  EXPECT_EQ(Q::render(Q::hcat({a, b})), "ab");
  EXPECT_EQ(Q::render(Q::vcat({a, b})), "a\nb");
  EXPECT_EQ(Q::render(Q::sep({a, b})), "a b");
  EXPECT_EQ(Q::render(Q::cat({a, b})), "ab");
  EXPECT_EQ(Q::render(Q::fsep({a, b})), "a b");
  EXPECT_EQ(Q::render(Q::fcat({a, b})), "ab");
  EXPECT_EQ(Q::render(Q::mconcat({a, Q::empty(), b})), "ab");
  // punctuate returns one element per input document.
  EXPECT_EQ(Q::punctuate(Q::comma(), {a, b}).size(), 2u);
  // documents without annotations join annotated ones once the annotation type is named
  Q::Doc<int> mixed = Q::hsep<int>({a, Q::annotate(7, b)});
  auto [text, spans] = Q::renderSpans(mixed);
  EXPECT_EQ(text, "a b");
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].spanStart, 2);

  const P::Doc pa = P::text("a"), pb = P::text("b");
  EXPECT_EQ(P::render(P::hsep({pa, pb})), "a b");
  EXPECT_EQ(P::render(P::vcat({pa, pb})), "a\nb");
  EXPECT_EQ(P::render(P::fcat({pa, pb})), "ab");
  EXPECT_EQ(P::render(P::mconcat({pa, pb})), "ab");
  // hcat of an empty braced list is the empty document.
  EXPECT_TRUE(P::isEmpty(P::hcat({})));
  EXPECT_EQ(P::punctuate(P::semi(), {pa, pb, pa}).size(), 3u);
}

TEST(QuillmarStandard, TextFromViewsAndLiterals) {
  const std::string backing = "hello world";
  // The view covers only "hello" inside a longer string with no terminator after it, so each
  // result shows that the view's length is respected.
  const std::string_view hello = std::string_view(backing).substr(0, 5);
  EXPECT_EQ(Q::render(Q::text(hello)), "hello");
  EXPECT_EQ(Q::render(Q::ptext(hello)), "hello");
  // A declared size of 1 affects layout only; the whole text is still emitted.
  EXPECT_EQ(Q::render(Q::beside(Q::sizedText(1, hello), Q::text("|"))), "hello|");
  EXPECT_EQ(Q::render(Q::zeroWidthText(hello)), "hello");
  EXPECT_EQ(Q::render(Q::fromString(hello)), "hello");
  EXPECT_EQ(P::render(P::text(hello)), "hello");
  EXPECT_EQ(P::render(P::ptext(hello)), "hello");
  EXPECT_EQ(P::render(P::sizedText(2, hello)), "hello");
  EXPECT_EQ(P::render(P::zeroWidthText(hello)), "hello");
  EXPECT_EQ(P::render(P::fromString(hello)), "hello");
  // the text is copied: the view may go
  Q::Doc<> kept = [] {
    std::string temp = "temporary";
    return Q::text(std::string_view(temp));
  }();
  EXPECT_EQ(Q::render(kept), "temporary");
}

TEST(QuillmarStandard, TextAnnotationsAreStrings) {
  const char* pointer = "ptr";
  std::string owned = "owned";
  // Literals, pointers, views and strings as annotations all deduce Doc<std::string>, as the
  // static_asserts check.
  auto fromLiteral = Q::annotate("bold", Q::text("x"));
  auto fromPointer = Q::annotate(pointer, Q::text("y"));
  auto fromView = Q::annotate(std::string_view("view"), Q::text("z"));
  auto fromString = Q::annotate(owned, Q::text("w"));
  static_assert(std::is_same_v<decltype(fromLiteral), Q::Doc<std::string>>);
  static_assert(std::is_same_v<decltype(fromPointer), Q::Doc<std::string>>);
  static_assert(std::is_same_v<decltype(fromView), Q::Doc<std::string>>);
  static_assert(std::is_same_v<decltype(fromString), Q::Doc<std::string>>);
  Q::Doc<std::string> all = Q::hsep({fromLiteral, fromPointer, fromView, fromString});
  // renderDecorated wraps each annotated span in the strings made by the start and end functions.
  std::string deco = Q::renderDecorated([](const std::string& a) { return "<" + a + ">"; },
                                        [](const std::string& a) { return "</" + a + ">"; }, all);
  EXPECT_EQ(deco, "<bold>x</bold> <ptr>y</ptr> <view>z</view> <owned>w</owned>");
  // a literal annotation on a document that already holds string annotations
  EXPECT_EQ(Q::renderSpans(Q::annotate("outer", all)).second.size(), 5u);
}

TEST(QuillmarStandard, StreamsWriteTheTextForms) {
  auto streamed = [](const auto& x) {
    std::ostringstream os;
    os << x;
    return os.str();
  };
  Q::Doc<int> d = Q::vcat({Q::Doc<int>(Q::text("a")), Q::nest(2, Q::annotate(1, Q::text("b")))});
  EXPECT_EQ(streamed(d), Q::render(d));
  EXPECT_EQ(streamed(Q::Doc<>()), "");
  P::Doc pd = P::hang(P::text("head"), 4, P::text("tail"));
  EXPECT_EQ(streamed(pd), "head tail");
  EXPECT_EQ(streamed(Q::ZigZagMode), "ZigZagMode");
  // Streaming a style writes the same text as show.
  EXPECT_EQ(streamed(Q::style), zelbase::show(Q::style));
  EXPECT_EQ(streamed(Q::TextDetails::Str("s")), "Str \"s\"");
  // A negative annotation is parenthesised, as in show.
  EXPECT_EQ(streamed(Q::AnnotDetails<int>::AnnotEnd(-2)), "AnnotEnd (-2)");
  EXPECT_EQ(streamed(Q::Span<int>{1, 2, zelbase::Lazy<int>(3)}), "Span {spanStart = 1, spanLength = 2, spanAnnotation = 3}");
  // a stream keeps its own state around the text
  std::ostringstream os;
  // operator<< returns the stream, so chained writes keep the brackets around the text.
  os << '[' << pd << ']';
  EXPECT_EQ(os.str(), "[head tail]");
}

}  // namespace
