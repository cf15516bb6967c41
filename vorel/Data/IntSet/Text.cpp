// Integer sets: equality, ordering, the text form and its reader, the tree printer.

#include <charconv>
#include <ostream>

#include "vorel/Data/IntSet/Internal.hpp"
#include "vorel/Data/IntSet/Nodes.hpp"

namespace zelbase {

// "fromList [k1,k2,...]": bare at precedence 10 or below, in any number of parentheses at
// any precedence; the members are read as 64-bit integers (out of range: no parse).
ReadPrec<vorel::Data::IntSet::Internal::IntSet> Read<vorel::Data::IntSet::Internal::IntSet>::readPrec() {
  using vorel::Data::IntSet::Internal::IntSet;
  using vorel::Data::IntSet::Internal::Key;
  return parens(prec(10, expectIdent("fromList").then(readListPrecOf<Key>()).map([](const std::vector<Key>& ks) {
    return vorel::Data::IntSet::Internal::fromList(ks);
  })));
}

}  // namespace zelbase

namespace vorel::Data::IntSet::Internal {

using namespace detail;

// ---------------------------------------------------------------------------------------
// Equality and ordering

namespace {

// Structural equality: null matches only null, tips match on prefix and bitmap, and Bins on mask
// and prefix and then both children. The left child is compared by recursion and the right one by
// the loop, so stack depth grows only with left descents.
bool equalN(NodeView a, NodeView b) noexcept {
  for (;;) {
    if (!a || !b) return a == b;
    if (a->isTip() != b->isTip()) return false;
    if (a->isTip()) return a->prefix() == b->prefix() && a->word() == b->word();
    if (a->word() != b->word() || a->prefix() != b->prefix()) return false;
    if (!equalN(a->left().get(), b->left().get())) return false;
    a = a->right().get();
    b = b->right().get();
  }
}

}  // namespace

bool equal(const IntSet& a, const IntSet& b) noexcept { return equalN(a.node(), b.node()); }

// Lexicographic over the members in ascending iteration order, with the first differing pair
// deciding: {1,5} against {1,3,9} gives GT at 5 versus 3.
zelbase::Ordering compare(const IntSet& a, const IntSet& b) {
  auto i = a.begin();
  auto j = b.begin();
  const auto end = a.end();
  for (;; ++i, ++j) {
    const bool ai = i == end;
    const bool bj = j == end;
    if (ai || bj) return ai && bj ? zelbase::EQ : (ai ? zelbase::LT : zelbase::GT);
    if (*i != *j) return *i < *j ? zelbase::LT : zelbase::GT;
  }
}

// ---------------------------------------------------------------------------------------
// Text form

namespace {

// 24 bytes hold any 64-bit value: the longest, -9223372036854775808, is 20 characters, and no
// terminator is written.
void appendInt(std::int64_t x, std::string& out) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  out.append(buf, r.ptr);
}

}  // namespace

// Parenthesized only above precedence 10, matching the reader: d 0 gives fromList [1,2,3], d 11
// gives (fromList [1,2,3]), and an empty set prints fromList [].
void showsPrec(int d, const IntSet& s, std::string& out) {
  if (d > 10) out += '(';
  out += "fromList [";
  bool first = true;
  forEachAsc(s, [&](Key x) {
    if (!first) out += ',';
    first = false;
    appendInt(x, out);
  });
  out += ']';
  if (d > 10) out += ')';
}

std::string show(const IntSet& s) {
  std::string out;
  showsPrec(0, s, out);
  return out;
}

std::ostream& operator<<(std::ostream& os, const IntSet& s) { return os << show(s); }

// Each set at precedence 0, comma-separated with no spaces, e.g. [fromList [1],fromList []].
void showList(const std::vector<IntSet>& sets, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (i) out += ',';
    showsPrec(0, sets[i], out);
  }
  out += ']';
}

// ---------------------------------------------------------------------------------------
// Reading

std::vector<std::pair<IntSet, std::string_view>> readsPrec(int d, std::string_view text) {
  return zelbase::reads<IntSet>(d, text);
}

IntSet read(std::string_view text) { return zelbase::read<IntSet>(text); }

// ---------------------------------------------------------------------------------------
// Tree printer

namespace {

// Every bar segment but the last, then the branch mark: bars {"|  ","   "} print "|  +--". The
// root has no bars and prints nothing before its line.
void showsBars(const Bars& bars, std::string& out) {
  if (bars.empty()) return;
  for (std::size_t i = 0; i + 1 < bars.size(); ++i) out += bars[i];
  out += "+--";
}

// In wide mode, a spacer line of all the bars and a lone bar goes between siblings.
void showWide(bool wide, const Bars& bars, std::string& out) {
  if (!wide) return;
  for (const std::string& seg : bars) out += seg;
  out += "|\n";
}

// A tip as its prefix and the bit offsets relative to it: prefix 64 with bits 1 and 3 prints " 64
// + [1,3]".
void leafLine(NodeView n, std::string& out) {
  out += ' ';
  appendInt(s(n->prefix()), out);
  out += " + [";
  bool first = true;
  foldlBits(0, n->word(), [&](Key i) {
    if (!first) out += ',';
    first = false;
    appendInt(i, out);
  });
  out += "]\n";
}

// Copies the bars, so each child's list grows independently of its sibling's.
Bars with(const Bars& bars, const char* seg) {
  Bars b = bars;
  b.emplace_back(seg);
  return b;
}

}  // namespace

// Hanging layout, parent line first. The left child goes below with a continuing bar, since the
// right child still follows, and the right child goes below with blank space. A null node prints a
// lone bar, a Bin a star.
void showsTreeHang(bool wide, const Bars& bars, const IntSet& t, std::string& out) {
  NodeView n = t.node();
  showsBars(bars, out);
  if (!n) {
    out += "|\n";
    return;
  }
  if (n->isTip()) {
    leafLine(n, out);
    return;
  }
  out += "*\n";
  showWide(wide, bars, out);
  showsTreeHang(wide, with(bars, "|  "), t.left(), out);
  showWide(wide, bars, out);
  showsTreeHang(wide, with(bars, "   "), t.right(), out);
}

// Rotated layout: the right child prints above its parent and the left below. lbars prefix the
// node's own line and everything under it, rbars everything above it. A child takes "|  " on the
// side facing its parent, so the right child extends its lbars and the left child its rbars with
// it.
void showsTree(bool wide, const Bars& lbars, const Bars& rbars, const IntSet& t, std::string& out) {
  NodeView n = t.node();
  if (!n) {
    showsBars(lbars, out);
    out += "|\n";
    return;
  }
  if (n->isTip()) {
    showsBars(lbars, out);
    leafLine(n, out);
    return;
  }
  showsTree(wide, with(rbars, "|  "), with(rbars, "   "), t.right(), out);
  showWide(wide, rbars, out);
  showsBars(lbars, out);
  out += "*\n";
  showWide(wide, lbars, out);
  showsTree(wide, with(lbars, "   "), with(lbars, "|  "), t.left(), out);
}

// hang picks the hanging layout, else the rotated one; showTree is hanging without spacer lines.
std::string showTreeWith(bool hang, bool wide, const IntSet& s) {
  std::string out;
  if (hang) showsTreeHang(wide, {}, s, out);
  else
    showsTree(wide, {}, {}, s, out);
  return out;
}

std::string showTree(const IntSet& s) { return showTreeWith(true, false, s); }

}  // namespace vorel::Data::IntSet::Internal
