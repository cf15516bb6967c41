// Integer sets: equality, ordering, the text form and its reader, the tree printer.

#include <charconv>

#include "vorel/Data/IntSet/Internal.hpp"
#include "vorel/Data/IntSet/Nodes.hpp"

namespace vorel::Data::IntSet::Internal {

using namespace detail;

// ---------------------------------------------------------------------------------------
// Equality and ordering

namespace {

bool equalN(const Node* a, const Node* b) noexcept {
  for (;;) {
    if (!a || !b) return a == b;
    if (a->isTip() != b->isTip()) return false;
    if (a->isTip()) return a->prefix == b->prefix && a->word == b->word;
    if (a->word != b->word || a->prefix != b->prefix) return false;
    if (!equalN(a->left.get(), b->left.get())) return false;
    a = a->right.get();
    b = b->right.get();
  }
}

}  // namespace

bool equal(const IntSet& a, const IntSet& b) noexcept { return equalN(a.node(), b.node()); }

base::Ordering compare(const IntSet& a, const IntSet& b) noexcept {
  auto i = a.begin();
  auto j = b.begin();
  const auto end = a.end();
  for (;; ++i, ++j) {
    const bool ai = i == end;
    const bool bj = j == end;
    if (ai || bj) return ai && bj ? base::EQ : (ai ? base::LT : base::GT);
    if (*i != *j) return *i < *j ? base::LT : base::GT;
  }
}

// ---------------------------------------------------------------------------------------
// Text form

namespace {

void appendInt(std::int64_t x, std::string& out) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  out.append(buf, r.ptr);
}

}  // namespace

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

namespace {

class Reader {
public:
  explicit Reader(std::string_view t) : t_(t) {}

  std::size_t pos() const noexcept { return i_; }

  // A set at precedence d: any number of enclosing parentheses; bare only when d <= 10.
  std::optional<IntSet> set(int d) {
    skipWs();
    if (peek() == '(') {
      ++i_;
      auto inner = set(0);
      if (!inner) return std::nullopt;
      skipWs();
      if (peek() != ')') return std::nullopt;
      ++i_;
      return inner;
    }
    if (d > 10) return std::nullopt;
    if (identifier() != "fromList") return std::nullopt;
    return list();
  }

private:
  static bool isIdStart(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  }
  static bool isIdChar(char c) noexcept { return isIdStart(c) || (c >= '0' && c <= '9') || c == '\''; }
  static bool isSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  }

  char peek() const noexcept { return i_ < t_.size() ? t_[i_] : '\0'; }
  void skipWs() noexcept {
    while (i_ < t_.size() && isSpace(t_[i_])) ++i_;
  }

  std::string_view identifier() {
    skipWs();
    const std::size_t start = i_;
    if (!isIdStart(peek())) return {};
    while (i_ < t_.size() && isIdChar(t_[i_])) ++i_;
    return t_.substr(start, i_ - start);
  }

  std::optional<IntSet> list() {
    skipWs();
    if (peek() != '[') return std::nullopt;
    ++i_;
    InsertBuilder b;
    skipWs();
    if (peek() == ']') {
      ++i_;
      return b.finish();
    }
    for (;;) {
      auto k = integer();
      if (!k) return std::nullopt;
      b.push(*k);
      skipWs();
      if (peek() == ',') {
        ++i_;
        continue;
      }
      if (peek() == ']') {
        ++i_;
        return b.finish();
      }
      return std::nullopt;
    }
  }

  // A 64-bit integer: optional parentheses, an optional minus sign, then a decimal,
  // 0x hexadecimal or 0o octal literal. A literal outside the 64-bit range is no parse.
  std::optional<Key> integer() {
    skipWs();
    if (peek() == '(') {
      ++i_;
      auto k = integer();
      if (!k) return std::nullopt;
      skipWs();
      if (peek() != ')') return std::nullopt;
      ++i_;
      return k;
    }
    bool negative = false;
    if (peek() == '-') {
      negative = true;
      ++i_;
      skipWs();
    }
    std::uint64_t base = 10;
    if (peek() == '0' && i_ + 2 < t_.size()) {
      const char c = t_[i_ + 1];
      const char d0 = t_[i_ + 2];
      const bool hexDigit = (d0 >= '0' && d0 <= '9') || (d0 >= 'a' && d0 <= 'f') || (d0 >= 'A' && d0 <= 'F');
      if ((c == 'x' || c == 'X') && hexDigit) {
        base = 16;
        i_ += 2;
      } else if ((c == 'o' || c == 'O') && d0 >= '0' && d0 <= '7') {
        base = 8;
        i_ += 2;
      }
    }
    std::uint64_t mag = 0;
    std::size_t digits = 0;
    bool overflow = false;
    while (i_ < t_.size()) {
      const char c = t_[i_];
      std::uint64_t v;
      if (c >= '0' && c <= '9') v = static_cast<std::uint64_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v = static_cast<std::uint64_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v = static_cast<std::uint64_t>(c - 'A' + 10);
      else break;
      if (v >= base) break;
      if (mag > (~std::uint64_t{0} - v) / base) overflow = true;
      else mag = mag * base + v;
      ++digits;
      ++i_;
    }
    if (digits == 0 || overflow) return std::nullopt;
    const std::uint64_t limit = negative ? (std::uint64_t{1} << 63) : (std::uint64_t{1} << 63) - 1;
    if (mag > limit) return std::nullopt;
    return negative ? s(0 - mag) : s(mag);
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

}  // namespace

std::vector<std::pair<IntSet, std::string_view>> readsPrec(int d, std::string_view text) {
  Reader r(text);
  auto result = r.set(d);
  if (!result) return {};
  return {{std::move(*result), text.substr(r.pos())}};
}

IntSet read(std::string_view text) {
  auto parses = readsPrec(0, text);
  for (auto& [value, rest] : parses) {
    bool blank = true;
    for (char c : rest) {
      if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')) blank = false;
    }
    if (blank) return std::move(value);
  }
  throw base::ReadError(base::ReadError::Kind::NoParse);
}

// ---------------------------------------------------------------------------------------
// Tree printer

namespace {

void showsBars(const Bars& bars, std::string& out) {
  if (bars.empty()) return;
  for (std::size_t i = 0; i + 1 < bars.size(); ++i) out += bars[i];
  out += "+--";
}

void showWide(bool wide, const Bars& bars, std::string& out) {
  if (!wide) return;
  for (const std::string& seg : bars) out += seg;
  out += "|\n";
}

void leafLine(const Node* n, std::string& out) {
  out += ' ';
  appendInt(s(n->prefix), out);
  out += " + [";
  bool first = true;
  foldlBits(0, n->word, [&](Key i) {
    if (!first) out += ',';
    first = false;
    appendInt(i, out);
  });
  out += "]\n";
}

Bars with(const Bars& bars, const char* seg) {
  Bars b = bars;
  b.emplace_back(seg);
  return b;
}

}  // namespace

void showsTreeHang(bool wide, const Bars& bars, const IntSet& t, std::string& out) {
  const Node* n = t.node();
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

void showsTree(bool wide, const Bars& lbars, const Bars& rbars, const IntSet& t, std::string& out) {
  const Node* n = t.node();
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

std::string showTreeWith(bool hang, bool wide, const IntSet& s) {
  std::string out;
  if (hang) showsTreeHang(wide, {}, s, out);
  else showsTree(wide, {}, {}, s, out);
  return out;
}

std::string showTree(const IntSet& s) { return showTreeWith(true, false, s); }

}  // namespace vorel::Data::IntSet::Internal
