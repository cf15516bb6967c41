// Text forms, equality, the composition laws on generated documents, annotations and spans.

#include "pellow/Text/PrettyPrint/Annotated/Quillmar.hpp"

#include <gtest/gtest.h>

#include <gmpxx.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "zelbase/Show.hpp"
#include "zelbase/State.hpp"

namespace Q = pellow::Text::PrettyPrint::Annotated::Quillmar;
using Q::Doc;
using DI = Doc<int>;
using AD = Q::AnnotDetails<int>;

namespace {

TEST(QuillmarModel, TextForms) {
  EXPECT_EQ(zelbase::show(AD::NoAnnot(Q::TextDetails::Str("a\"b"), 3)), "NoAnnot (Str \"a\\\"b\") 3");
  std::string at11;
  zelbase::showsPrec(11, AD::NoAnnot(Q::TextDetails::Str("s"), 3), at11);
  EXPECT_EQ(at11, "(NoAnnot (Str \"s\") 3)");
  EXPECT_EQ(zelbase::show(AD::NoAnnot(Q::TextDetails::Chr(U'x'), -1)), "NoAnnot (Chr 'x') (-1)");
  EXPECT_EQ(zelbase::show(AD::NoAnnot(Q::TextDetails::PStr("p"), 1)), "NoAnnot (PStr \"p\") 1");
  EXPECT_EQ(zelbase::show(AD::AnnotStart()), "AnnotStart");
  EXPECT_EQ(zelbase::show(AD::AnnotEnd(-4)), "AnnotEnd (-4)");
  EXPECT_EQ(zelbase::show(Q::style), "Style {mode = PageMode, lineLength = 100, ribbonsPerLine = 1.5}");
  std::string st;
  zelbase::showsPrec(11, Q::Style{Q::ZigZagMode, -3, 2.0f}, st);
  EXPECT_EQ(st, "(Style {mode = ZigZagMode, lineLength = -3, ribbonsPerLine = 2.0})");
  EXPECT_EQ(zelbase::show(Q::Span<int>{-1, -2, zelbase::Lazy<int>(-3)}),
            "Span {spanStart = -1, spanLength = -2, spanAnnotation = -3}");
  EXPECT_EQ(zelbase::show(Q::LeftMode), "LeftMode");
  EXPECT_EQ(zelbase::show(Q::TextDetails::Chr(U'\'')), "Chr '\\''");
  EXPECT_EQ(zelbase::show(Q::TextDetails::Str("\xC3\xA9"
                                              "1")),
            "Str \"\\233\\&1\"");
  // documents show as their rendering, whatever the precedence
  std::vector<DI> two{Q::text("a"), Q::text("b")};
  EXPECT_EQ(zelbase::show(two), "[a,b]");
  std::string d11 = "<";
  zelbase::showsPrec(11, DI(Q::text("x")), d11);
  EXPECT_EQ(d11, "<x");
}

TEST(QuillmarModel, Equality) {
  using T = Q::TextDetails;
  EXPECT_NE(T::Str("s"), T::PStr("s"));
  EXPECT_EQ(T::Str("  "), T::StrRun(2, ' '));
  EXPECT_NE(AD::NoAnnot(T::Str("s"), 1), AD::NoAnnot(T::Str("s"), 2));
  EXPECT_EQ(AD::AnnotEnd(3), AD::AnnotEnd(3));
  EXPECT_NE(AD::AnnotEnd(3), AD::AnnotStart());
  EXPECT_TRUE(Q::beside(Q::text("a"), Q::text("b")) == Q::text("ab"));
  EXPECT_TRUE(DI(Q::annotate(1, Q::text("a"))) == DI(Q::annotate(2, Q::text("a"))));
  Q::Style nanStyle{Q::PageMode, 100, std::numeric_limits<float>::quiet_NaN()};
  EXPECT_FALSE(nanStyle == nanStyle);
  EXPECT_TRUE(Q::style == (Q::Style{Q::PageMode, 100, 1.5f}));
}

TEST(QuillmarModel, EmptyAndConstants) {
  EXPECT_FALSE(Q::isEmpty(Q::text("")));
  EXPECT_TRUE(Q::isEmpty(Q::hcat(std::vector<Doc<>>{})));
  EXPECT_TRUE(Q::isEmpty(Q::vcat(std::vector<Doc<>>{Q::empty(), Q::empty()})));
  EXPECT_TRUE(Q::isEmpty(Q::nest(3, Q::empty())));
  EXPECT_FALSE(Q::isEmpty(Q::annotate(1, Q::empty())));
  Doc<> p = Q::text("p");
  EXPECT_EQ(Q::beside(p, Q::empty()).rep(), p.rep());
  EXPECT_EQ(Q::beside(Q::empty(), p).rep(), p.rep());
  EXPECT_EQ(Q::maybeParens(false, p).rep(), p.rep());
  EXPECT_EQ(Q::render(Q::maybeParens(true, p)), "(p)");
  std::vector<Doc<>> ps = Q::punctuate(Q::comma(), std::vector<Doc<>>{Q::text("a"), Q::text("b"), Q::text("c")});
  ASSERT_EQ(ps.size(), 3u);
  EXPECT_EQ(Q::render(ps[0]), "a,");
  EXPECT_EQ(Q::render(ps[1]), "b,");
  EXPECT_EQ(Q::render(ps[2]), "c");
  EXPECT_TRUE(Q::punctuate(Q::comma(), std::vector<Doc<>>{}).empty());
  std::string consts;
  for (const Doc<>& c : {Q::semi(), Q::comma(), Q::colon(), Q::space(), Q::equals(), Q::lparen(), Q::rparen(),
                         Q::lbrack(), Q::rbrack(), Q::lbrace(), Q::rbrace()})
    consts += Q::render(c);
  EXPECT_EQ(consts, ";,: =()[]{}");
  EXPECT_EQ(Q::render(Q::mconcat(std::vector<Doc<>>{Q::text("a"), Q::empty(), Q::text("b")})), "ab");
  EXPECT_TRUE(Q::isEmpty(Q::mconcat(std::vector<Doc<>>{})));
  EXPECT_EQ(Q::render(Q::fromString("abc")), "abc");
  EXPECT_EQ(Q::render(Q::integer(mpz_class("1180591620717411303424"))), "1180591620717411303424");
  EXPECT_EQ(Q::render(Q::double_(0.1)), "0.1");
  EXPECT_EQ(Q::render(Q::double_(1e7)), "1.0e7");
  EXPECT_EQ(Q::render(Q::rational(mpq_class(1, 2))), "1 % 2");
}

TEST(QuillmarModel, ReductionHelpers) {
  using K = Q::core::DocKind;
  Doc<> x = Q::text("x");
  EXPECT_EQ(Q::mkNest(0, x).rep(), x.rep());
  Doc<> n5 = Q::mkNest(3, Doc<>::Nest(2, x));
  ASSERT_EQ(n5.kind(), K::Nest);
  EXPECT_EQ(n5.rep()->k, 5);
  EXPECT_TRUE(Q::isEmpty(Q::mkNest(7, Q::empty())));
  EXPECT_EQ(Q::oneLiner(Q::reduceDoc(Doc<>::NilAbove(x))).kind(), K::NoDoc);
  Doc<> textThenBreak = Q::oneLiner(Q::reduceDoc(Q::above(Q::text("a"), Q::text("b"))));
  EXPECT_EQ(textThenBreak.kind(), K::TextBeside);
  EXPECT_FALSE(Q::nonEmptySet(textThenBreak));
  EXPECT_FALSE(Q::nonEmptySet(Doc<>::NoDoc()));
  EXPECT_EQ(Q::first(Doc<>::NoDoc(), x).rep(), x.rep());
  EXPECT_TRUE(Q::nonEmptySet(Q::reduceDoc(Q::sep(std::vector<Doc<>>{x, x}))));
  // sep of one item is that item's own layout, without a union
  EXPECT_EQ(Q::sep(std::vector<Doc<>>{x}).kind(), K::TextBeside);
  // text "hi" $$ nest 5 (text "there") reduces to one line with a padding item of width 3
  Doc<> r = Q::reduceDoc(Q::above(Q::text("hi"), Q::nest(5, Q::text("there"))));
  std::vector<std::string> items;
  std::vector<std::int64_t> widths;
  Q::core::DocRef cur = r.rep();
  while (cur) {
    ASSERT_EQ(cur->kind, K::TextBeside);
    items.push_back(cur->s.text.string());
    widths.push_back(cur->s.width);
    Q::core::DocRef next = cur->p.force();
    cur = next;
  }
  EXPECT_EQ(items, (std::vector<std::string>{"hi", "   ", "there"}));
  EXPECT_EQ(widths, (std::vector<std::int64_t>{2, 3, 5}));
}

// The reduced form of a list whose items are a text joined to a part (as `punctuate` makes
// them) is read without making each item's reduced node; walked through the public fields,
// it must be the form of the same list whose items reduce the general way (a nest of 0
// keeps an item's layout and takes it off that path).
TEST(QuillmarModel, PunctuatedListsReduceAsAnyList) {
  using K = Q::core::DocKind;
  // the nodes of a reduced document, both alternatives of each union, to a bounded depth
  std::function<void(const Q::core::DocRef&, int, std::string&)> shape = [&](const Q::core::DocRef& d, int depth,
                                                                             std::string& out) {
    if (depth == 0) return;
    const K k = Q::core::kindOf(d);
    out += std::to_string(static_cast<int>(k));
    switch (k) {
      case K::TextBeside:
        out += "'" + d->s.text.string() + "'" + std::to_string(d->s.width);
        shape(d->p.force(), depth - 1, out);
        break;
      case K::Nest:
        out += "<" + std::to_string(d->k) + ">";
        shape(d->p.force(), depth - 1, out);
        break;
      case K::NilAbove: shape(d->p.force(), depth - 1, out); break;
      case K::Union:
        out += "(";
        shape(d->p.force(), depth - 1, out);
        out += "|";
        shape(d->q.force(), depth - 1, out);
        out += ")";
        break;
      default: break;
    }
  };
  const Doc<> parts[] = {Q::text("b"), Q::nest(3, Q::text("n")), Q::comma(),
                         Doc<>::NoDoc(), Q::sep(std::vector<Doc<>>{Q::text("s"), Q::text("t")}),
                         Q::reduceDoc(Q::above(Q::text("u"), Q::text("v"))), Q::text("")};
  using List = Doc<> (*)(const std::vector<Doc<>>&);
  const List lists[] = {[](const std::vector<Doc<>>& v) { return Q::sep(v); },
                        [](const std::vector<Doc<>>& v) { return Q::cat(v); },
                        [](const std::vector<Doc<>>& v) { return Q::fsep(v); },
                        [](const std::vector<Doc<>>& v) { return Q::fcat(v); }};
  for (const Doc<>& part : parts)
    for (List list : lists) {
      std::vector<Doc<>> joined, general;
      for (const char* w : {"aa", "b", "cccc"}) {
        joined.push_back(Q::beside(Q::text(w), part));
        general.push_back(Q::nest(0, Q::beside(Q::text(w), part)));
      }
      std::string a, b;
      shape(Q::reduceDoc(list(joined)).rep(), 14, a);
      shape(Q::reduceDoc(list(general)).rep(), 14, b);
      EXPECT_EQ(a, b);
    }
}

TEST(QuillmarModel, InternalErrorsOfUnreducedDocuments) {
  Doc<> bad = Doc<>::TextBeside(Q::AnnotDetails<Q::NoAnnotation>::NoAnnot(Q::TextDetails::Chr(U'a'), 1),
                                Doc<>::Beside(Q::text("b"), false, Q::text("c")));
  try {
    (void)Q::render(bad);
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "best get1 Beside");
  }
  try {
    (void)Q::renderStyle(Q::Style{Q::OneLineMode, 1, 1}, Doc<>::NoDoc());
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "easyDisplay: NoDoc");
  }
  try {
    (void)Q::oneLiner(Doc<>::Above(Q::text("b"), false, Q::text("c")));
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "oneLiner Above");
  }
  // a union left in a layout whose printer meets it
  try {
    (void)Q::renderStyle(Q::Style{Q::PageMode, 100, 1.5f}, Doc<>::Union(Doc<>::NoDoc(), Doc<>::NoDoc()));
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "display lay NoDoc");
  }
}

TEST(QuillmarRender, SecondAlternativeIsBuiltOnlyWhenChosen) {
  // q holds an unreduced node: laying it out raises; a union only lays it out when the
  // first alternative does not fit.
  DI q = DI::TextBeside(AD::NoAnnot(Q::TextDetails::Str("b"), 1), DI::Beside(Q::text("c"), false, Q::text("d")));
  DI u = DI::Union(Q::text("aa"), q);
  EXPECT_EQ(Q::renderStyle(Q::Style{Q::PageMode, 10, 1.0f}, u), "aa");
  try {
    (void)Q::renderStyle(Q::Style{Q::PageMode, 1, 1.0f}, u);
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "best get1 Beside");
  }
  // one-line mode takes the second alternative, left mode the first that has a layout
  EXPECT_EQ(Q::renderStyle(Q::Style{Q::LeftMode, 1, 1.0f}, u), "aa");
  EXPECT_THROW((void)Q::renderStyle(Q::Style{Q::OneLineMode, 1, 1.0f}, u), zelbase::Error);
  // a union whose first alternative has no layout takes the second
  DI v = DI::Union(Q::oneLiner(Q::reduceDoc(Q::above(Q::text("x"), Q::text("y")))), Q::text("z"));
  EXPECT_EQ(Q::render(v), "z");
  EXPECT_EQ(Q::renderStyle(Q::Style{Q::LeftMode, 1, 1.0f}, v), "z");
}

TEST(QuillmarRender, DetailsAndCallbacks) {
  // the indentation detail of a negative nesting carries the negative width
  std::vector<std::int64_t> widths;
  std::vector<std::string> texts;
  Q::renderDetails(
      Q::PageMode, 100, 1.5f,
      [&](const Q::AnnotDetails<Q::NoAnnotation>& d) {
        widths.push_back(Q::detailWidth(d));
        texts.push_back(d.text().string());
        return true;
      },
      Q::nest(-3, Q::text("x")));
  EXPECT_EQ(widths, (std::vector<std::int64_t>{-3, 1}));
  EXPECT_EQ(texts, (std::vector<std::string>{"", "x"}));
  // a visitor that stops early reaches no error beyond the stopping point
  Doc<> poisoned = Doc<>::TextBeside(Q::AnnotDetails<Q::NoAnnotation>::NoAnnot(Q::TextDetails::Chr(U'a'), 1),
                                     Doc<>::Beside(Q::text("b"), false, Q::text("c")));
  int seen = 0;
  Q::renderDetails(
      Q::LeftMode, 100, 1.5f, [&](const auto&) { return ++seen < 1; }, poisoned);
  EXPECT_EQ(seen, 1);
  // fullRender folds from the right over the text pieces
  std::string folded = Q::fullRender(
      Q::PageMode, 100, 1.5f, [](const Q::TextDetails& t, std::string rest) { return Q::txtPrinter(t, rest); },
      std::string("!"), Q::above(Q::text("a"), Q::nest(2, Q::text("b"))));
  EXPECT_EQ(folded, "a b!");
  int count = Q::fullRenderAnn(
      Q::OneLineMode, 0, 0.0f, [](const Q::AnnotDetails<int>&, int rest) { return rest + 1; }, 0,
      DI(Q::annotate(5, Q::text("q"))));
  EXPECT_EQ(count, 3);
}

TEST(QuillmarAnnotations, SpansAndDecorations) {
  DI ab = Q::aboveNoOverlap(Q::text("ab"), Q::nest(4, Q::annotate(7, Q::text("cd"))));
  auto [text, spans] = Q::renderSpans(ab);
  EXPECT_EQ(text, "ab\n    cd");
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].spanStart, 7);
  EXPECT_EQ(spans[0].spanLength, 2);
  EXPECT_EQ(spans[0].spanAnnotation.force(), 7);

  // enclosing before enclosed; side by side in output order; empty annotated parts
  DI nested = Q::beside(Q::annotate(1, Q::annotate(2, Q::text("x"))),
                        Q::beside(Q::annotate(3, Q::empty()), Q::annotate(4, Q::zeroWidthText("zz"))));
  auto [t2, s2] = Q::renderSpans(nested);
  EXPECT_EQ(t2, "xzz");
  ASSERT_EQ(s2.size(), 4u);
  EXPECT_EQ((std::vector<int>{s2[0].spanAnnotation.force(), s2[1].spanAnnotation.force(),
                              s2[2].spanAnnotation.force(), s2[3].spanAnnotation.force()}),
            (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(s2[0].spanStart, 0);
  EXPECT_EQ(s2[0].spanLength, 1);
  EXPECT_EQ(s2[2].spanStart, 1);
  EXPECT_EQ(s2[2].spanLength, 0);
  EXPECT_EQ(s2[3].spanLength, 0);

  auto start = [](int a) { return "<" + std::to_string(a) + ">"; };
  auto end = [](int a) { return "</" + std::to_string(a) + ">"; };
  EXPECT_EQ(Q::renderDecorated(start, end, Q::beside(DI(Q::annotate(1, Q::text("x"))), Q::text("y"))),
            "<1>x</1>y");
  EXPECT_EQ(Q::renderDecorated(start, end, nested), "<1><2>x</2></1><3></3><4>zz</4>");
  EXPECT_EQ(Q::renderDecorated(start, end, DI(Q::text("plain"))), "plain");
  EXPECT_TRUE(Q::renderSpans(DI(Q::text("plain"))).second.empty());

  // renderDecoratedM: the pieces as the layout holds them, then the final action
  using Log = std::vector<std::string>;
  using Act = std::function<void(Log&)>;
  Act act = Q::renderDecoratedM(
      [](int a) -> Act { return [a](Log& l) { l.push_back("S" + std::to_string(a)); }; },
      [](int a) -> Act { return [a](Log& l) { l.push_back("E" + std::to_string(a)); }; },
      [](std::string s) -> Act { return [s](Log& l) { l.push_back("T" + s); }; },
      Act([](Log& l) { l.push_back("final"); }),
      [](Act a, Act rest) -> Act { return [a, rest](Log& l) { a(l); rest(l); }; },
      DI(Q::above(Q::text("a"), Q::annotate(9, Q::text("b")))));
  Log log;
  act(log);
  EXPECT_EQ(log, (Log{"T", "Ta", "T\n", "T", "S9", "Tb", "E9", "final"}));

  // through the Monad of a state context: the log is the state
  using St = zelbase::State<Log, zelbase::Unit>;
  auto say = [](std::string w) -> St {
    return zelbase::modifyState<Log>([w](Log l) { l.push_back(w); return l; });
  };
  St prog = Q::renderDecoratedM([&](int a) { return say("S" + std::to_string(a)); },
                                [&](int a) { return say("E" + std::to_string(a)); },
                                [&](std::string t) { return say("T" + t); }, say("final"),
                                DI(Q::beside(Q::text("a"), Q::annotate(9, Q::text("b")))));
  EXPECT_EQ(zelbase::execState(prog, Log{}), (Log{"T", "Ta", "S9", "Tb", "E9", "final"}));

  // an unmatched start raises the underflow errors
  DI unmatched = DI::TextBeside(AD::AnnotStart(), Q::text("x"));
  try {
    (void)Q::renderSpans(unmatched);
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "renderSpans: stack underflow");
  }
  try {
    (void)Q::renderDecorated(start, end, unmatched);
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "renderDecorated: stack underflow");
  }
  // an end without a start is dropped
  DI endOnly = DI::TextBeside(AD::AnnotEnd(3), Q::text("x"));
  EXPECT_TRUE(Q::renderSpans(endOnly).second.empty());
}

TEST(QuillmarAnnotations, FmapAndDeferredAnnotations) {
  int calls = 0;
  DI d = Q::above(Q::annotate(2, Q::text("a")), Q::annotate(3, Q::text("b")));
  Doc<std::string> m = Q::fmap([&calls](int a) { ++calls; return std::to_string(a * 10); }, d);
  EXPECT_EQ(Q::render(m), Q::render(d));
  EXPECT_EQ(calls, 0);  // rendering never looks at annotations
  auto [text, spans] = Q::renderSpans(m);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].spanAnnotation.force(), "20");
  EXPECT_EQ(spans[1].spanAnnotation.force(), "30");
  EXPECT_EQ(calls, 2);
  // text items and spans map their annotation only
  auto twice = [](int a) { return 2 * a; };
  EXPECT_EQ(Q::fmap(twice, AD::AnnotEnd(4)).annotation(), 8);
  EXPECT_TRUE(Q::fmap(twice, AD::AnnotStart()).isAnnotStart());
  EXPECT_EQ(Q::fmap(twice, AD::NoAnnot(Q::TextDetails::Str("w"), 1)), (Q::AnnotDetails<int>::NoAnnot(Q::TextDetails::Str("w"), 1)));
  Q::Span<int> sp = Q::fmap(twice, Q::Span<int>{3, 4, zelbase::Lazy<int>(5)});
  EXPECT_EQ(sp.spanStart, 3);
  EXPECT_EQ(sp.spanLength, 4);
  EXPECT_EQ(sp.spanAnnotation.force(), 10);
  // a deferred annotation whose computation throws is never forced by rendering
  DI lazy = Q::annotate(zelbase::Lazy<int>::defer([]() -> int { throw zelbase::Error("forced"); }), Q::text("z"));
  EXPECT_EQ(Q::render(lazy), "z");
  EXPECT_EQ(Q::renderSpans(lazy).second.size(), 1u);
  EXPECT_THROW(Q::rnfDoc(lazy), zelbase::Error);
}

// ---- generated documents

struct Gen {
  std::mt19937_64 rng;
  int nextId = 0;
  int minNest = -3;
  int nestRange = 9;
  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  DI atom() {
    switch (pick(4)) {
      case 0: return Q::empty();
      case 1: return Q::char_(U'a' + pick(26));
      default: {
        std::string s;
        for (int i = pick(5); i > 0; --i) s += static_cast<char>('a' + pick(26));
        return Q::text(s);
      }
    }
  }
  std::vector<DI> list(int depth) {
    std::vector<DI> v;
    for (int i = pick(5); i > 0; --i) v.push_back(doc(depth - 1));
    return v;
  }
  DI doc(int depth) {
    if (depth <= 0) return atom();
    switch (pick(14)) {
      case 0: return Q::beside(doc(depth - 1), doc(depth - 1));
      case 1: return Q::besideSpace(doc(depth - 1), doc(depth - 1));
      case 2: return Q::above(doc(depth - 1), doc(depth - 1));
      case 3: return Q::aboveNoOverlap(doc(depth - 1), doc(depth - 1));
      case 4: return Q::nest(pick(nestRange) + minNest, doc(depth - 1));
      case 5: return Q::sep(list(depth));
      case 6: return Q::cat(list(depth));
      case 7: return Q::fsep(list(depth));
      case 8: return Q::fcat(list(depth));
      case 9: return Q::hang(doc(depth - 1), pick(nestRange) + minNest, doc(depth - 1));
      case 10: return Q::annotate(nextId++, doc(depth - 1));
      case 11: return Q::parens(doc(depth - 1));
      case 12: return Q::vcat(list(depth));
      default: return atom();
    }
  }
};

struct Params {
  std::int64_t width;
  float ribbons;
  Q::Mode mode;
};

TEST(QuillmarLaws, CompositionLawsOnGeneratedDocuments) {
  const std::uint64_t seed = 20261212;
  SCOPED_TRACE("seed " + std::to_string(seed));
  Gen g{std::mt19937_64(seed)};
  const Q::Mode modes[] = {Q::PageMode, Q::ZigZagMode, Q::LeftMode, Q::OneLineMode};
  const float ribbons[] = {1.0f, 1.5f, 2.0f};
  using Op = DI (*)(const DI&, const DI&);
  const Op ops[] = {[](const DI& a, const DI& b) { return Q::beside(a, b); },
                    [](const DI& a, const DI& b) { return Q::besideSpace(a, b); },
                    [](const DI& a, const DI& b) { return Q::above(a, b); },
                    [](const DI& a, const DI& b) { return Q::aboveNoOverlap(a, b); }};
  for (int iter = 0; iter < 300; ++iter) {
    SCOPED_TRACE("iteration " + std::to_string(iter));
    DI p = g.doc(3), q = g.doc(3), r = g.doc(3);
    Params pr{1 + g.pick(30), ribbons[g.pick(3)], modes[g.pick(4)]};
    Q::Style st{pr.mode, pr.width, pr.ribbons};
    auto R = [&](const DI& d) { return Q::renderStyle(st, d); };
    const std::string rp = R(p);
    for (Op op : ops) {
      // empty is a unit of every composition
      EXPECT_EQ(R(op(p, Q::empty())), rp);
      EXPECT_EQ(R(op(Q::empty(), p)), rp);
      // every composition is associative
      EXPECT_EQ(R(op(op(p, q), r)), R(op(p, op(q, r))));
    }
    // nesting adds up and vanishes at 0 and on empty
    EXPECT_EQ(R(Q::nest(0, p)), rp);
    EXPECT_EQ(R(Q::nest(2, Q::nest(-5, p))), R(Q::nest(-3, p)));
    // mapping annotations changes no layout
    EXPECT_EQ(R(Q::fmap([](int a) { return a + 1; }, p)), rp);
    // hcat/hsep/vcat are the folds of their binary operations
    std::vector<DI> ds{p, q, r};
    EXPECT_EQ(R(Q::hcat(ds)), R(Q::beside(p, Q::beside(q, r))));
    EXPECT_EQ(R(Q::hsep(ds)), R(Q::besideSpace(p, Q::besideSpace(q, r))));
    EXPECT_EQ(R(Q::vcat(ds)), R(Q::above(p, Q::above(q, r))));
  }
}

// Each detail of a rendering as a line of text (kind, width, and its text or annotation).
struct DetailText final : Q::core::DetailSink {
  bool put(const Q::core::Details& x) override {
    std::string s = std::to_string(static_cast<int>(x.kind)) + ":" + std::to_string(x.width) + ":";
    if (x.kind == Q::core::Details::Kind::NoAnnot) s += x.text.string();
    if (x.kind == Q::core::Details::Kind::AnnotEnd) s += std::to_string(Q::detail::annotValue<int>(x.annot->force()));
    out.push_back(std::move(s));
    return true;
  }
  std::vector<std::string> out;
};

// The renderer lays documents out on cells of its own; the stepwise layout through the
// document's deferred parts is the reference it must agree with, detail for detail.
TEST(QuillmarLaws, RendererAgreesWithStepwiseLayout) {
  const std::uint64_t seed = 4242;
  SCOPED_TRACE("seed " + std::to_string(seed));
  Gen g{std::mt19937_64(seed)};
  const Q::Mode modes[] = {Q::PageMode, Q::ZigZagMode, Q::LeftMode, Q::OneLineMode};
  const float ribbons[] = {1.0f, 1.5f, 2.0f, 0.5f};
  for (int iter = 0; iter < 400; ++iter) {
    SCOPED_TRACE("iteration " + std::to_string(iter));
    DI d = g.doc(4);
    // parts already computed or mapped: read through their deferred parts, not recipes
    if (iter % 4 == 1) d = Q::reduceDoc(Q::beside(d, Q::nest(2, g.doc(3))));
    if (iter % 4 == 2) d = Q::fmap([](int a) { return a + 1; }, Q::vcat(std::vector<DI>{d, g.doc(3)}));
    for (int m = 0; m < 4; ++m) {
      const std::int64_t width = 1 + g.pick(40);
      const float rb = ribbons[g.pick(4)];
      DetailText fast, stepwise;
      Q::core::renderDetails(modes[m], width, rb, d.rep(), fast);
      Q::core::renderDetailsStepwise(modes[m], width, rb, d.rep(), stepwise);
      ASSERT_EQ(fast.out, stepwise.out) << "mode " << m << " width " << width << " ribbons " << rb;
    }
  }
}

// Documents whose top is a chain of `<>` and `<+>` joins (nested to the left, as brackets
// and hand-written joins make them) around generated parts: empty parts, parts that end in
// a nest or below a line break, groups whose choice depends on what the joins add to their
// line, and joins made by the node constructors with an empty operand. The printer goes on
// with each join's right operand where the part before it ends; the layout must be the
// stepwise one, detail for detail, in the modes that select layouts.
TEST(QuillmarLaws, JoinsAtTheTopAgreeWithStepwiseLayout) {
  const std::uint64_t seed = 7171;
  SCOPED_TRACE("seed " + std::to_string(seed));
  Gen g{std::mt19937_64(seed)};
  const Q::Mode modes[] = {Q::PageMode, Q::ZigZagMode};
  const float ribbons[] = {1.0f, 1.5f, 2.0f, 0.5f};
  auto part = [&]() -> DI {
    switch (g.pick(8)) {
      case 0: return Q::empty();
      case 1: return Q::nest(g.pick(7) - 3, g.doc(2));  // ends inside a nest
      case 2: return Q::above(g.doc(2), Q::nest(g.pick(5), g.atom()));  // ends below a line break
      case 3: return Q::sep(g.list(3));
      case 4: return Q::fsep(g.list(3));
      case 5: return Q::reduceDoc(g.doc(3));  // computed already
      default: return g.doc(3);
    }
  };
  for (int iter = 0; iter < 600; ++iter) {
    SCOPED_TRACE("iteration " + std::to_string(iter));
    DI d = part();
    for (int j = g.pick(5); j >= 0; --j) {
      switch (g.pick(4)) {
        case 0: d = Q::beside(d, part()); break;
        case 1: d = Q::besideSpace(d, part()); break;
        // joins of the node constructors keep an empty operand
        case 2: d = DI::Beside(d, g.pick(2) == 0, part()); break;
        default: d = Q::brackets(d); break;
      }
    }
    for (const Q::Mode mode : modes) {
      const std::int64_t width = 1 + g.pick(40);
      const float rb = ribbons[g.pick(4)];
      DetailText fast, stepwise;
      Q::core::renderDetails(mode, width, rb, d.rep(), fast);
      Q::core::renderDetailsStepwise(mode, width, rb, d.rep(), stepwise);
      ASSERT_EQ(fast.out, stepwise.out) << "mode " << static_cast<int>(mode) << " width " << width << " ribbons " << rb;
    }
  }
}

// Deep groups of texts, as trees of sep, hang, fsep, cat and horizontal joins, with texts
// of unusual widths (zero, negative, larger than the line), empty parts, and parts whose
// one-line layout is not plain text (vertical joins, annotations, reduced documents) mixed
// in: the renderer decides many of these groups' choices from the shared document without
// laying the first alternative out, and must agree with the stepwise layout everywhere.
TEST(QuillmarLaws, NestedGroupsAgreeWithStepwiseLayout) {
  const std::uint64_t seed = 9090;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  int id = 0;
  auto atom = [&]() -> DI {
    switch (pick(8)) {
      case 0: return Q::empty();
      case 1: return Q::sizedText(pick(7) - 3, "w");
      case 2: return Q::zeroWidthText("z");
      case 3: return Q::sizedText(1000, "huge");
      default: return Q::text("n" + std::to_string(id++));
    }
  };
  std::function<DI(int)> tree = [&](int depth) -> DI {
    if (depth <= 0) return atom();
    auto kids = [&] {
      std::vector<DI> v;
      for (int i = 1 + pick(3); i > 0; --i) v.push_back(tree(depth - 1));
      return v;
    };
    switch (pick(12)) {
      case 0:
      case 1:
      case 2: return Q::hang(atom(), pick(4), Q::sep(kids()));
      case 3: return Q::sep(kids());
      case 4: return Q::cat(kids());
      case 5: return Q::fsep(kids());
      case 6: return Q::hsep(kids());
      case 7: return Q::besideSpace(tree(depth - 1), Q::beside(tree(depth - 1), atom()));
      case 8: return Q::nest(pick(5) - 1, tree(depth - 1));
      case 9: return pick(2) ? Q::vcat(kids()) : Q::above(tree(depth - 1), atom());
      case 10: return pick(2) ? Q::annotate(id++, tree(depth - 1)) : Q::reduceDoc(tree(depth - 1));
      default: return Q::hang(tree(depth - 1), 2, Q::sep(kids()));
    }
  };
  const Q::Mode modes[] = {Q::PageMode, Q::ZigZagMode};
  for (int iter = 0; iter < 400; ++iter) {
    SCOPED_TRACE("iteration " + std::to_string(iter));
    DI d = tree(3 + pick(4));
    for (int m = 0; m < 2; ++m) {
      const std::int64_t width = 1 + pick(60);
      const float rb = m == 0 ? 1.5f : 1.0f + static_cast<float>(pick(3));
      DetailText fast, stepwise;
      Q::core::renderDetails(modes[m], width, rb, d.rep(), fast);
      Q::core::renderDetailsStepwise(modes[m], width, rb, d.rep(), stepwise);
      ASSERT_EQ(fast.out, stepwise.out) << "mode " << m << " width " << width << " ribbons " << rb;
    }
  }
}

// Fill and sep lay items out on one line; for items built of text the renderer reads that
// line from the shared document. Items of every kind (texts of unusual widths, horizontal
// and spaced joins, brackets, nested lists, nests, hangs, and parts whose one-line layout is
// not plain text: vertical joins, annotations, reduced documents, empty and raw nodes) must
// give the stepwise layout, detail for detail.
TEST(QuillmarLaws, FilledItemsAgreeWithStepwiseLayout) {
  const std::uint64_t seed = 777;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  int id = 0;
  auto atom = [&]() -> DI {
    switch (pick(10)) {
      case 0: return Q::empty();
      case 1: return Q::sizedText(pick(7) - 3, "w");
      case 2: return Q::zeroWidthText("z");
      case 3: return Q::sizedText(1000, "huge");
      case 4: return Q::text("");
      case 5: return DI::Beside(Q::empty(), false, Q::empty());
      default: return Q::text("t" + std::to_string(id++));
    }
  };
  std::function<DI(int)> item = [&](int depth) -> DI {
    if (depth <= 0) return atom();
    auto items = [&] {
      std::vector<DI> v;
      for (int i = pick(4); i > 0; --i) v.push_back(item(depth - 1));
      return v;
    };
    switch (pick(16)) {
      case 0: return Q::beside(item(depth - 1), item(depth - 1));
      case 1: return Q::besideSpace(item(depth - 1), item(depth - 1));
      case 2: return Q::parens(item(depth - 1));
      case 3: return Q::fsep(Q::punctuate(Q::comma(), items()));
      case 4: return Q::fcat(items());
      case 5: return Q::sep(items());
      case 6: return Q::hang(atom(), pick(4), item(depth - 1));
      case 7: return Q::nest(pick(5) - 2, item(depth - 1));
      case 8: return pick(2) ? Q::hcat(items()) : Q::hsep(items());
      case 9: return pick(2) ? Q::vcat(items()) : Q::above(item(depth - 1), atom());
      case 10: return Q::annotate(id++, item(depth - 1));
      case 11: return Q::reduceDoc(item(depth - 1));
      case 12: return Q::nest(pick(3), Q::nest(pick(3) - 1, item(depth - 1)));
      default: return atom();
    }
  };
  const Q::Mode modes[] = {Q::PageMode, Q::ZigZagMode, Q::LeftMode, Q::OneLineMode};
  for (int iter = 0; iter < 600; ++iter) {
    SCOPED_TRACE("iteration " + std::to_string(iter));
    std::vector<DI> ds;
    for (int i = 1 + pick(12); i > 0; --i) ds.push_back(item(pick(4)));
    DI d;
    switch (pick(4)) {
      case 0: d = Q::fsep(ds); break;
      case 1: d = Q::fcat(ds); break;
      case 2: d = Q::sep(ds); break;
      default: d = Q::brackets(Q::fsep(Q::punctuate(Q::comma(), ds))); break;
    }
    if (pick(3) == 0) d = Q::hang(Q::text("head"), 2, d);
    for (int m = 0; m < 4; ++m) {
      const std::int64_t width = 1 + pick(50);
      const float rb = 1.0f + static_cast<float>(pick(2));
      DetailText fast, stepwise;
      std::string fastError, stepwiseError;
      try {
        Q::core::renderDetails(modes[m], width, rb, d.rep(), fast);
      } catch (const zelbase::Error& e) {
        fastError = e.what();
      }
      try {
        Q::core::renderDetailsStepwise(modes[m], width, rb, d.rep(), stepwise);
      } catch (const zelbase::Error& e) {
        stepwiseError = e.what();
      }
      ASSERT_EQ(fastError, stepwiseError) << "mode " << m << " width " << width << " ribbons " << rb;
      ASSERT_EQ(fast.out, stepwise.out) << "mode " << m << " width " << width << " ribbons " << rb;
    }
  }
}

// Both renderers raise the same message at the same point, and neither reaches a fault that
// lies beyond the point where the visitor stops.
TEST(QuillmarLaws, RenderersFailAlikeAndOnlyWhenReached) {
  using AN = Q::AnnotDetails<Q::NoAnnotation>;
  const Doc<> poisonedLine = Doc<>::TextBeside(AN::NoAnnot(Q::TextDetails::Chr(U'a'), 1),
                                               Doc<>::NilAbove(Doc<>::Beside(Q::text("b"), false, Q::text("c"))));
  const Doc<> poisonedChoice = Q::above(Q::text("x"), Doc<>::Union(Q::text("yy"), poisonedLine));
  struct Case {
    const char* name;
    Doc<> doc;
    Q::Mode mode;
    std::int64_t width;
    const char* message;
  };
  const Case cases[] = {
      {"line start", poisonedLine, Q::PageMode, 100, "best get Beside"},
      {"zig-zag line start", poisonedLine, Q::ZigZagMode, 100, "best get Beside"},
      {"left", poisonedLine, Q::LeftMode, 100, "easyDisplay Beside"},
      {"second alternative", poisonedChoice, Q::PageMode, 1, "best get Beside"},
      {"no layout", Q::above(Q::text("x"), Doc<>::NoDoc()), Q::PageMode, 100, "display lay NoDoc"},
  };
  struct Stop final : Q::core::DetailSink {
    explicit Stop(int n) : left(n) {}
    bool put(const Q::core::Details&) override { return --left > 0; }
    int left;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool stepwise : {false, true}) {
      auto run = [&](Q::core::DetailSink& sink) {
        if (stepwise) Q::core::renderDetailsStepwise(c.mode, c.width, 1.0f, c.doc.rep(), sink);
        else
          Q::core::renderDetails(c.mode, c.width, 1.0f, c.doc.rep(), sink);
      };
      Stop early(2);  // the indentation and the first text
      EXPECT_NO_THROW(run(early)) << "stepwise " << stepwise;
      Stop never(1 << 30);
      try {
        run(never);
        ADD_FAILURE() << "no error, stepwise " << stepwise;
      } catch (const zelbase::Error& e) {
        EXPECT_STREQ(e.what(), c.message) << "stepwise " << stepwise;
      }
    }
  }
}

TEST(QuillmarLaws, SpansAgreeWithDecoratedText) {
  const std::uint64_t seed = 77;
  SCOPED_TRACE("seed " + std::to_string(seed));
  Gen g{std::mt19937_64(seed)};
  // Offsets count widths: an annotation around a nested document leaves the nesting after
  // its start marker, where printing skips it, so later lines get negative indentations
  // that count but write nothing. Without nesting, widths and characters agree.
  g.minNest = 0;
  g.nestRange = 1;
  for (int iter = 0; iter < 300; ++iter) {
    SCOPED_TRACE("iteration " + std::to_string(iter));
    DI d = Q::annotate(g.nextId++, g.doc(4));
    auto [text, spans] = Q::renderSpans(d);
    EXPECT_EQ(text, Q::render(d));
    // decorate with markers that the generated text never holds, then read the spans back
    std::string deco = Q::renderDecorated([](int a) { return "{" + std::to_string(a) + "|"; },
                                          [](int a) { return "|" + std::to_string(a) + "}"; }, d);
    struct Open {
      std::size_t index;
      std::int64_t start;
    };
    std::vector<std::tuple<std::int64_t, std::int64_t, int>> got;
    std::vector<std::size_t> open;
    std::string plain;
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < deco.size();) {
      if (deco[i] == '{' || (deco[i] == '|' && i + 1 < deco.size() && std::isdigit(static_cast<unsigned char>(deco[i + 1])))) {
        bool isStart = deco[i] == '{';
        std::size_t j = deco.find(isStart ? '|' : '}', i + 1);
        int id = std::stoi(deco.substr(i + 1, j - i - 1));
        if (isStart) {
          open.push_back(got.size());
          got.emplace_back(offset, 0, id);
        } else {
          auto& [s, len, a] = got[open.back()];
          EXPECT_EQ(a, id);
          len = offset - s;
          open.pop_back();
        }
        i = j + 1;
      } else {
        plain += deco[i++];
        ++offset;
      }
    }
    EXPECT_TRUE(open.empty());
    EXPECT_EQ(plain, text);
    ASSERT_EQ(got.size(), spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(std::get<0>(got[i]), spans[i].spanStart);
      EXPECT_EQ(std::get<1>(got[i]), spans[i].spanLength);
      EXPECT_EQ(std::get<2>(got[i]), spans[i].spanAnnotation.force());
      // spans index the text (all widths equal the text lengths here)
      ASSERT_LE(spans[i].spanStart + spans[i].spanLength, static_cast<std::int64_t>(text.size()));
    }
  }
}

}  // namespace
