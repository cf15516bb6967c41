// The map's tree printer and invariant checks.

#include "vorel/Data/Map/Internal/Debug.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "TestSupport.hpp"
#include "zelbase/Show.hpp"

namespace maptest {
// A number with a text form of its own (negative numbers in parentheses above
// precedence 6, like the standard numbers).
struct Num {
  // The only field: the map's order and the text form are both read from it.
  int v;
};
// Num keys are ordered by comparing their v fields with IntOrd, so a Num-keyed map sorts like an
// int map.
struct NumOrd : zelbase::OrdFromCompare<NumOrd, Num> {
  static zelbase::Ordering compare(const Num& a, const Num& b) { return IntOrd::compare(a.v, b.v); }
};
}  // namespace maptest

template <>
struct zelbase::Show<maptest::Num> : zelbase::ShowBase<zelbase::Show<maptest::Num>, maptest::Num> {
  // Parentheses are added only when the precedence d is above 6 and the number is negative.
  static void showsPrec(int d, const maptest::Num& x, std::string& out) {
    zelbase::showParen(d > 6 && x.v < 0, out, [&] { out += std::to_string(x.v); });
  }
};

namespace {

namespace MI = vorel::Data::Map::Internal;
namespace D = vorel::Data::Map::Internal::Debug;
using maptest::Num;
using NM = MI::Map<Num, Num, maptest::NumOrd>;
using M = maptest::IM;

NM fromInts(std::initializer_list<int> ks) {
  NM m;
  // Built by repeated insert, so the shape follows insertion order: {2, 1, 3} gives root 2 with
  // children 1 and 3.
  for (int k : ks) m = MI::insert(Num{k}, Num{k * 10}, m);
  return m;
}

std::string showKV(const int& k, const int& v) { return std::to_string(k) + ":=" + std::to_string(v); }

TEST(MapDebug, WorkedExamples) {
  NM m = fromInts({2, 1, 3});
  EXPECT_EQ(D::showTree(m), "2:=20\n+--1:=10\n+--3:=30\n");
  auto elem = [](const Num& k, const Num& v) { return zelbase::show(k) + ":=" + zelbase::show(v); };
  // With hang false the tree is drawn sideways, the right subtree above its node and the left one
  // below; with wide true an extra bar line separates neighbouring entries.
  EXPECT_EQ(D::showTreeWith(elem, false, false, m), "+--3:=30\n2:=20\n+--1:=10\n");
  EXPECT_EQ(D::showTreeWith(elem, true, true, m), "2:=20\n|\n+--1:=10\n|\n+--3:=30\n");
  EXPECT_EQ(D::showTreeWith(&D::showElem<Num, Num>, true, false, m), D::showTree(m));
  // The renderers append to the text that follows.
  std::string out = "<";
  // out starts as "<" and both renderers append, so the expected text is "<", then the hanging
  // drawing, then the sideways keys-only drawing.
  D::showsTreeHang(elem, false, D::Bars{}, m, out);
  D::showsTree([](const Num& k, const zelbase::Lazy<Num>&) { return zelbase::show(k); }, false, D::Bars{}, D::Bars{}, m, out);
  EXPECT_EQ(out, "<2:=20\n+--1:=10\n+--3:=30\n+--3\n2\n+--1\n");
  EXPECT_EQ(D::showTreeWith(elem, false, true, m), "+--3:=30\n|\n2:=20\n|\n+--1:=10\n");
}

TEST(MapDebug, SevenNodeLayouts) {
  M m = maptest::fromList({{4, 0}, {2, 0}, {6, 0}, {1, 0}, {3, 0}, {5, 0}, {7, 0}});
  auto key = [](const int& k, const zelbase::Lazy<int>&) { return std::to_string(k); };
  EXPECT_EQ(D::showTreeWith(key, true, false, m), "4\n+--2\n|  +--1\n|  +--3\n+--6\n   +--5\n   +--7\n");
  EXPECT_EQ(D::showTreeWith(key, true, true, m),
            "4\n|\n+--2\n|  |\n|  +--1\n|  |\n|  +--3\n|\n+--6\n   |\n   +--5\n   |\n   +--7\n");
  // Sideways, "   " indents the subtree nearest the outside edge and "|  " the one that still has
  // a line to reach past.
  EXPECT_EQ(D::showTreeWith(key, false, false, m), "   +--7\n+--6\n|  +--5\n4\n|  +--3\n+--2\n   +--1\n");
  EXPECT_EQ(D::showTreeWith(key, false, true, m),
            "   +--7\n   |\n+--6\n|  |\n|  +--5\n|\n4\n|\n|  +--3\n|  |\n+--2\n   |\n   +--1\n");
  // An empty subtree below a non-leaf node gets its own line.
  M two = maptest::fromList({{2, 0}, {1, 0}});
  // Node 2 has a left child 1 and an empty right subtree, which prints as "+--|" below the child
  // in hanging form and above the node sideways.
  EXPECT_EQ(D::showTreeWith(key, true, false, two), "2\n+--1\n+--|\n");
  EXPECT_EQ(D::showTreeWith(key, false, false, two), "+--|\n2\n+--1\n");
}

TEST(MapDebug, EmptyAndOneEntryInAllModes) {
  for (bool hang : {true, false}) {
    for (bool wide : {true, false}) {
      // In every mode an empty map prints "|" and a single entry prints just its line, with no
      // bars or wide lines.
      EXPECT_EQ(D::showTreeWith(showKV, hang, wide, M()), "|\n");
      EXPECT_EQ(D::showTreeWith(showKV, hang, wide, maptest::fromList({{1, 2}})), "1:=2\n");
    }
  }
  EXPECT_EQ(D::showTree(NM()), "|\n");
  // Negative numbers are shown at precedence 0: no parentheses.
  EXPECT_EQ(D::showTree(fromInts({0, -1})), "0:=0\n+---1:=-10\n+--|\n");
}

TEST(MapDebug, NodeLineGetsKeyFirstAndValuesStayUnforced) {
  M m = MI::insert(1, zelbase::Lazy<int>::defer([]() -> int { throw std::runtime_error("v"); }),
                   maptest::fromList({{2, 0}, {3, 0}}));
  auto keyOnly = [](const int& k, const zelbase::Lazy<int>&) { return std::to_string(k); };
  // The key-only printer never touches the value, so the throwing deferred value stays unforced;
  // showKV takes an int value, which forces it and lets the exception out.
  EXPECT_EQ(D::showTreeWith(keyOnly, true, false, m), "2\n+--1\n+--3\n");
  EXPECT_THROW(D::showTreeWith(showKV, true, false, m), std::runtime_error);
}

TEST(MapDebug, LayoutHelpers) {
  EXPECT_EQ(D::node(), "+--");
  // withBar({}) gives {"|  "} and withEmpty puts "   " in front, so the newest prefix comes first.
  D::Bars b = D::withEmpty(D::withBar({}));
  EXPECT_EQ(b, (D::Bars{"   ", "|  "}));
  std::string out;
  // showsBars writes the older prefixes in reverse order and puts "+--" in place of the newest
  // one: {"   ", "|  "} gives "|  +--".
  D::showsBars(b, out);
  EXPECT_EQ(out, "|  +--");
  out.clear();
  D::showsBars({}, out);
  EXPECT_EQ(out, "");
  D::showWide(true, b, out);
  // showWide(true) writes every prefix, oldest first, then "|" and a newline; with false it writes
  // nothing.
  EXPECT_EQ(out, "|     |\n");
  out.clear();
  D::showWide(false, b, out);
  EXPECT_EQ(out, "");
}

TEST(MapDebug, Validity) {
  EXPECT_TRUE(D::valid(M()));
  EXPECT_TRUE(D::valid(maptest::range(100)));
  auto leaf = [](int k) { return MI::singleton<int, int, maptest::IntOrd>(k, 0); };
  // A left child holding a key equal to its own fails the order.
  M bad = MI::makeBin(2, 5, zelbase::Lazy<int>(0), leaf(5), M());
  EXPECT_FALSE(D::ordered(bad));
  EXPECT_TRUE(D::balanced(bad));
  EXPECT_FALSE(D::valid(bad));
  // A left subtree of 2 entries opposite an empty one fails the balance.
  M heavy = MI::makeBin(4, 9, zelbase::Lazy<int>(0), MI::makeBin(2, 5, zelbase::Lazy<int>(0), leaf(3), M()), M());
  // A left subtree of 2 entries against an empty right one is out of balance; heavy claims size 4
  // while holding 3 entries, so its size check fails.
  EXPECT_FALSE(D::balanced(MI::makeBin(3, 9, zelbase::Lazy<int>(0), MI::makeBin(2, 5, zelbase::Lazy<int>(0), leaf(3), M()), M())));
  EXPECT_FALSE(D::validsize(heavy));
  // Children of sizes 3 and 1 pass, 4 and 1 fail.
  M three = maptest::fromList({{2, 0}, {1, 0}, {3, 0}});
  M four = MI::insert(4, 0, three);
  // bin builds the node from its children; left sizes 3 against 1 pass the balance check, 4
  // against 1 fail.
  EXPECT_TRUE(D::balanced(MI::bin(10, zelbase::Lazy<int>(0), three, leaf(11))));
  EXPECT_FALSE(D::balanced(MI::bin(10, zelbase::Lazy<int>(0), four, leaf(11))));
  // A wrong stored size.
  EXPECT_FALSE(D::validsize(MI::makeBin(5, 1, zelbase::Lazy<int>(0), M(), M())));
  // Checks never force values.
  M lazyVals = MI::insert(1, zelbase::Lazy<int>::defer([]() -> int { throw std::runtime_error("v"); }), three);
  // The checks read only keys, sizes and shape, so a throwing deferred value does not affect them.
  EXPECT_TRUE(D::valid(lazyVals));
}

}  // namespace
