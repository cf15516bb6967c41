// The nesting forest of spans.

#include <gtest/gtest.h>

#include <random>

#include "kov/Trace/Kov/Mix.hpp"

namespace Mix = kov::Trace::Kov::Mix;
namespace Util = kov::Trace::Kov::Util;
using Util::KovPos;
using Util::P;
using Entry = std::pair<KovPos, std::string>;
using Dom = Mix::MixEntryDom<std::string>;

namespace {

KovPos span(std::string_view text) { return Util::readsKovPos(text).first.force(); }

// The forest as text: each tree as "span[labels]{children}".
std::string draw(const Dom& f) {
  std::string out;
  struct Frame {
    const Dom* f;
    std::size_t i;
  };
  std::vector<Frame> stack{{&f, 0}};
  while (!stack.empty()) {
    Frame& fr = stack.back();
    if (fr.i == fr.f->size()) {
      stack.pop_back();
      if (!stack.empty()) out += '}';
      continue;
    }
    if (fr.i > 0) out += ' ';
    const auto& t = (*fr.f)[fr.i++];
    out += zelbase::show(t.rootLabel().first);
    out += '[';
    for (std::size_t k = 0; k < t.rootLabel().second.size(); ++k) out += (k ? "," : "") + t.rootLabel().second[k];
    out += ']';
    if (!t.subForest().empty()) {
      out += '{';
      stack.push_back({&t.subForest(), 0});
    }
  }
  return out;
}

std::vector<Entry> entries(std::initializer_list<std::pair<std::string_view, std::string>> es) {
  std::vector<Entry> out;
  for (const auto& [s, l] : es) out.emplace_back(span(s), l);
  return out;
}

Dom leaf(std::string_view s, std::vector<std::string> labels, Dom children = {}) {
  return Dom{vorel::Data::Tree::Node(Mix::MixEntryDomLabel<std::string>(span(s), std::move(labels)), std::move(children))};
}

}  // namespace

TEST(Forest, Cases) {
  struct Case {
    std::vector<Entry> input;
    std::string forest;
  };
  const Case cases[] = {
      {{}, ""},
      {entries({{"1:1-1:10", "x"}, {"1:1-1:10", "y"}}), "1:1-1:10[x,y]"},
      {entries({{"1:1-1:10", "y"}, {"1:1-1:10", "x"}}), "1:1-1:10[y,x]"},
      {entries({{"1:1-5:1", "p"}, {"2:1-2:5", "c"}}), "1:1-5:1[p]{2:1-2:5[c]}"},
      {entries({{"2:1-2:5", "c"}, {"1:1-5:1", "p"}}), "1:1-5:1[p]{2:1-2:5[c]}"},
      {entries({{"1:1-1:5", "a"}, {"2:1-2:5", "b"}}), "1:1-1:5[a] 2:1-2:5[b]"},
      {entries({{"2:1-2:5", "b"}, {"1:1-1:5", "a"}}), "2:1-2:5[b] 1:1-1:5[a]"},
      {entries({{"1:1-9:1", "p"}, {"2:1-2:5", "b"}, {"3:1-3:5", "c"}}), "1:1-9:1[p]{2:1-2:5[b] 3:1-3:5[c]}"},
      // c goes in first, b encloses it, a overlaps b: c is not put under a.
      {entries({{"1:1-1:10", "a"}, {"1:5-1:15", "b"}, {"1:6-1:8", "c"}}), "1:1-1:10[a] 1:5-1:15[b]{1:6-1:8[c]}"},
      // a and b first, then c inside both goes into each.
      {entries({{"1:6-1:8", "c"}, {"1:1-1:10", "a"}, {"1:5-1:15", "b"}}), "1:1-1:10[a]{1:6-1:8[c]} 1:5-1:15[b]{1:6-1:8[c]}"},
      // Equal spans at several depths merge with their own node.
      {entries({{"1:1-9:9", "p"}, {"2:1-2:9", "q"}, {"1:1-9:9", "r"}, {"2:1-2:9", "s"}}), "1:1-9:9[p,r]{2:1-2:9[q,s]}"},
      // An enclosing span takes the enclosed trees in order and goes in front of the others.
      {entries({{"1:1-9:9", "p"}, {"5:1-5:2", "x"}, {"2:1-2:2", "y"}, {"3:1-3:2", "z"}}),
       "1:1-9:9[p]{5:1-5:2[x] 2:1-2:2[y] 3:1-3:2[z]}"},
  };
  for (const Case& c : cases) {
    const Dom f = Mix::createMixEntryDom(c.input);
    EXPECT_EQ(draw(f), c.forest);
    EXPECT_TRUE(Mix::isGoodForest(f)) << c.forest;
  }
}

TEST(Forest, InsertionSteps) {
  // [x, y] with an entry enclosing y and overlapping x: [new{y}, x].
  const Dom xy = Mix::createMixEntryDom(entries({{"1:1-1:10", "x"}, {"2:1-2:5", "y"}}));
  const Dom r = Mix::addNodeToList(Entry(span("1:5-3:1"), "n"), xy);
  EXPECT_EQ(draw(r), "1:5-3:1[n]{2:1-2:5[y]} 1:1-1:10[x]");
  // Trees the entry does not reach come back as the very same nodes.
  EXPECT_TRUE(r[0].subForest()[0].same(xy[1]));
  const Dom r2 = Mix::addNodeToList(Entry(span("1:2-1:3"), "m"), xy);
  EXPECT_EQ(draw(r2), "1:1-1:10[x]{1:2-1:3[m]} 2:1-2:5[y]");
  EXPECT_TRUE(r2[1].same(xy[1]));
  const auto t = Mix::addNodeToTree(Entry(span("1:1-1:10"), "w"), xy[0]);
  EXPECT_EQ(draw(Dom{t}), "1:1-1:10[w,x]");
  const auto t2 = Mix::addNodeToTree(Entry(span("1:2-1:4"), "v"), t);
  EXPECT_EQ(draw(Dom{t2}), "1:1-1:10[w,x]{1:2-1:4[v]}");
}

TEST(Forest, GoodForests) {
  EXPECT_TRUE(Mix::isGoodForest(Dom{}));
  // Equal spans side by side.
  Dom twins = leaf("1:1-1:5", {"a"});
  twins.push_back(leaf("1:1-1:5", {"b"})[0]);
  EXPECT_FALSE(Mix::isGoodForest(twins));
  // A child equal to its parent, and one reaching outside it.
  EXPECT_FALSE(Mix::isGoodForest(leaf("1:1-1:5", {"a"}, leaf("1:1-1:5", {"b"}))));
  EXPECT_FALSE(Mix::isGoodForest(leaf("1:1-1:5", {"a"}, leaf("1:3-1:9", {"b"}))));
  // Deeper down too.
  EXPECT_FALSE(Mix::isGoodForest(leaf("1:1-9:9", {"a"}, leaf("1:1-1:5", {"b"}, leaf("1:3-1:9", {"c"})))));
  // Overlapping siblings are fine.
  Dom overlap = leaf("1:1-1:10", {"a"});
  overlap.push_back(leaf("1:5-1:15", {"b"})[0]);
  EXPECT_TRUE(Mix::isGoodForest(overlap));
}

TEST(Forest, GoodForestEvaluatesOnlyComparedSpans) {
  using Label = Mix::MixEntryDomLabel<std::string>;
  // A node whose span raises when it is evaluated.
  const auto bad = [](Dom children = {}) {
    return vorel::Data::Tree::Node(zelbase::Lazy<Label>::defer([]() -> Label { zelbase::raise("bad span"); }),
                                   std::move(children));
  };
  // A lone tree without children is compared with nothing.
  EXPECT_TRUE(Mix::isGoodForest(Dom{bad()}));
  // A lone child of a good node is compared with its parent.
  EXPECT_THROW((void)Mix::isGoodForest(leaf("1:1-9:9", {"a"}, Dom{bad()})), zelbase::Error);
  // Siblings are compared with each other.
  EXPECT_THROW((void)Mix::isGoodForest(Dom{bad(), leaf("1:1-1:5", {"a"})[0]}), zelbase::Error);
  // Tree by tree: the first tree and everything below it before the next tree's children.
  Dom firstFails = leaf("1:1-1:9", {"a"}, leaf("1:1-1:5", {"b"}, leaf("1:3-1:9", {"c"})));
  firstFails.push_back(leaf("2:1-2:9", {"d"}, Dom{bad()})[0]);
  EXPECT_FALSE(Mix::isGoodForest(firstFails));
  // A tree's children before the pairs of its list.
  Dom nestedTop = leaf("1:1-1:9", {"a"}, leaf("1:2-1:5", {"b"}, Dom{bad()}));
  nestedTop.push_back(leaf("1:1-1:9", {"d"})[0]);
  EXPECT_THROW((void)Mix::isGoodForest(nestedTop), zelbase::Error);
}

TEST(Forest, FromIndexEntries) {
  // The entries of an index file, labels never examined, spans evaluated as compared.
  const Mix::Mix m = Mix::readMixText(
      "Mix \"\" 2024-03-05 14:07:09 UTC 1 1 [(1:1-9:1,TopLevelBox [\"f\"]),(2:1-2:5,ExpBox True),(2:1-2:5,ExpBox False)]");
  const auto f = Mix::createMixEntryDom(m.entries());
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].rootLabel().second, std::vector<Mix::BoxLabel>{Mix::TopLevelBox({"f"})});
  EXPECT_EQ(f[0].subForest()[0].rootLabel().second, (std::vector<Mix::BoxLabel>{Mix::ExpBox(true), Mix::ExpBox(false)}));
  // A malformed span fails when it is compared...
  const Mix::Mix bad = Mix::readMixText("Mix \"\" 2024-03-05 14:07:09 UTC 1 1 [(1:1-9:1,ExpBox True),(12,ExpBox True)]");
  EXPECT_THROW((void)Mix::createMixEntryDom(bad.entries()), zelbase::Error);
  // ... and, never compared, when the node's label is used.
  const Mix::Mix lone = Mix::readMixText("Mix \"\" 2024-03-05 14:07:09 UTC 1 1 [(12,ExpBox True)]");
  const auto f2 = Mix::createMixEntryDom(lone.entries());
  ASSERT_EQ(f2.size(), 1u);
  EXPECT_THROW((void)f2[0].rootLabel(), zelbase::Error);
  // Nothing to compare it with: the forest is good without evaluating it.
  EXPECT_TRUE(Mix::isGoodForest(f2));
}

TEST(Forest, RandomAgainstModel) {
  // A plain recursive model of the insertion rules, on small random spans.
  struct MTree {
    KovPos s;
    std::vector<std::string> ls;
    std::vector<MTree> cs;
  };
  struct Model {
    static void addList(const KovPos& n, const std::string& a, std::vector<MTree>& ts) {
      std::vector<int> flags(ts.size(), 0);
      bool within = false, encl = false;
      for (std::size_t i = 0; i < ts.size(); ++i) {
        if (Util::insideKovPos(n, ts[i].s)) flags[i] = 1, within = true;
        else if (Util::insideKovPos(ts[i].s, n))
          flags[i] = 2, encl = true;
      }
      if (!within && !encl) {
        ts.insert(ts.begin(), MTree{n, {a}, {}});
      } else if (within) {
        for (std::size_t i = 0; i < ts.size(); ++i)
          if (flags[i] == 1) {
            if (ts[i].s == n) ts[i].ls.insert(ts[i].ls.begin(), a);
            else
              addList(n, a, ts[i].cs);
          }
      } else {
        MTree t{n, {a}, {}};
        std::vector<MTree> rest;
        for (std::size_t i = 0; i < ts.size(); ++i) (flags[i] == 2 ? t.cs : rest).push_back(ts[i]);
        rest.insert(rest.begin(), t);
        ts = rest;
      }
    }
    static std::string draw(const std::vector<MTree>& ts) {
      std::string out;
      for (std::size_t i = 0; i < ts.size(); ++i) {
        if (i) out += ' ';
        out += zelbase::show(ts[i].s) + '[';
        for (std::size_t k = 0; k < ts[i].ls.size(); ++k) out += (k ? "," : "") + ts[i].ls[k];
        out += ']';
        if (!ts[i].cs.empty()) out += '{' + draw(ts[i].cs) + '}';
      }
      return out;
    }
  };
  std::mt19937 rng(99);
  for (int round = 0; round < 300; ++round) {
    std::vector<Entry> in;
    const int n = static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) {
      const auto a = static_cast<std::int64_t>(rng() % 4), b = static_cast<std::int64_t>(rng() % 4);
      in.emplace_back(P(1, std::min(a, b), 1, std::max(a, b) + static_cast<std::int64_t>(rng() % 2)), std::to_string(i));
    }
    std::vector<MTree> model;
    for (auto it = in.rbegin(); it != in.rend(); ++it) Model::addList(it->first, it->second, model);
    const Dom f = Mix::createMixEntryDom(in);
    ASSERT_EQ(draw(f), Model::draw(model)) << round;
    EXPECT_TRUE(Mix::isGoodForest(f));
  }
}

TEST(Forest, DeepNesting) {
  // Nesting as deep as the input is long builds, checks and frees without recursion.
  std::vector<Entry> in;
  const std::int64_t n = 20000;
  for (std::int64_t i = 0; i < n; ++i) in.emplace_back(P(1 + i, 1, 2 * n - i, 1), "e");
  const Dom f = Mix::createMixEntryDom(in);
  EXPECT_TRUE(Mix::isGoodForest(f));
  std::int64_t depth = 0;
  for (const Dom* d = &f; !d->empty(); d = &(*d)[0].subForest()) ++depth;
  EXPECT_EQ(depth, n);
}
