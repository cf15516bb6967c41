/*
 * Turns Tix values into their text form, reads that text back, and names, reads and writes tick
 * files. appendModule builds the module text that both showsTixModule and showsTix emit, and the
 * readers mirror it: readTixValue reads a list of modules through readModule, which takes its
 * ticks through readTicks. readTixText accepts only a reading that uses up the whole text. readTix
 * parses lazily and writeTix writes the shown form. The zelbase Read specialisations use the same
 * readers and hand back the unread rest.
 */
#include "kov/Trace/Kov/Tix.hpp"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "kov/Trace/Kov/Util/Reader.hpp"

namespace kov::Trace::Kov::Tix {

// ---------------------------------------------------------------------------------------
// Text form

namespace {

using Util::detail::appendInt;
using Util::detail::appendIntArg;

void appendModule(const TixModule& m, std::string& out) {
  out += "TixModule ";
  zelbase::text::showLitString(m.name(), out);
  out += ' ';
  appendInt(m.hash().value(), out);
  out += ' ';
  appendIntArg(m.tickCount(), out);
  out += " [";
  bool first = true;
  for (const Integer& t : m.tixs()) {
    if (!first) out += ',';
    first = false;
    // Ticks that fit an int64 use the quick integer append; larger values go through the general
    // decimal rendering.
    if (t.fitsInt64())
      appendInt(t.toInt64(), out);
    else
      t.appendDecimal(out);
  }
  out += ']';
}

}  // namespace

void showsTixModule(int d, const TixModule& m, std::string& out) {
  // Parenthesised only above precedence 10, that is, when the value is an argument of another
  // constructor.
  zelbase::showParen(d > 10, out, [&] { appendModule(m, out); });
}

void showsTix(int d, const Tix& t, std::string& out) {
  // Room for the usual sizes: a few digits per tick and a short name per module.
  std::size_t estimate = 8;
  // A guess, not a bound: a module "Main" with 3 ticks adds 32 + 4 + 12 = 48, so 56 in all.
  for (const TixModule& m : t) estimate += 32 + m.name().size() + 4 * m.tixs().size();
  out.reserve(out.size() + estimate);
  zelbase::showParen(d > 10, out, [&] {
    out += "Tix [";
    bool first = true;
    for (const TixModule& m : t) {
      if (!first) out += ',';
      first = false;
      appendModule(m, out);
    }
    out += ']';
  });
}

std::ostream& operator<<(std::ostream& os, const TixModule& m) { return zelbase::writeShown(os, m); }
std::ostream& operator<<(std::ostream& os, const Tix& t) { return zelbase::writeShown(os, t); }

// ---------------------------------------------------------------------------------------
// Reading

namespace {

using Util::detail::TextReader;

// The ticks as printed ("[1,0,12]": digits and commas only) in one tight loop; any other
// form (white space, parentheses, signs, long numbers) by the general list reader.
bool readTicks(TextReader& r, std::vector<Integer>& ticks) {
  const char* const start = r.position();
  const std::string_view rest = r.rest();
  const char* p = rest.data();
  const char* const end = p + rest.size();
  if (p != end && *p == ' ') ++p;
  if (p != end && *p == '[') {
    ++p;
    if (p != end && *p == ']') {
      r.setPosition(p + 1);
      return true;
    }
    for (;;) {
      const char* q = p;
      std::int64_t v = 0;
      while (q != end && static_cast<unsigned char>(*q - '0') < 10 && q - p < 18) v = v * 10 + (*q++ - '0');
      // An empty element ("[,"), a digit run that reaches the end, or any other following
      // character leaves the quick path.
      if (q == p || q == end || (*q != ',' && *q != ']')) break;
      ticks.emplace_back(v);
      p = q + 1;
      if (*q == ']') {
        r.setPosition(p);
        return true;
      }
    }
  }
  // Ticks the quick path already pushed are dropped, and the position is rewound. For "[1, 2]", 1
  // is taken, then the space stops the loop, so the general reader starts again at the original
  // position.
  ticks.clear();
  r.setPosition(start);
  return r.list(11, [&] {
    Integer x;
    if (!r.integer(0, x)) return false;
    ticks.push_back(std::move(x));
    return true;
  });
}

bool readModule(TextReader& r, int d, TixModule& out) {
  return r.parens(d, [&](int e) {
    // Mirrors showParen(d > 10): a bare application is refused where an argument is expected.
    if (e > 10 || !r.ident("TixModule")) return false;
    std::string name;
    std::int64_t hash = 0;
    std::int64_t count = 0;
    std::vector<Integer> ticks;
    if (!r.string(name) || !r.int64(11, hash) || !r.int64(11, count)) return false;
    // The count is a hint for the room the ticks need, never more than the text can hold.
    if (count > 0) ticks.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(r.rest().size() / 2 + 1))));
    if (!readTicks(r, ticks)) return false;
    // The count is kept as read, even when it differs from the number of ticks.
    out = TixModule(std::move(name), Hash::fromInteger(hash), count, std::move(ticks));
    return true;
  });
}

bool readTixValue(TextReader& r, int d, Tix& out) {
  return r.parens(d, [&](int e) {
    if (e > 10 || !r.ident("Tix")) return false;
    std::vector<TixModule> modules;
    if (!r.list(11, [&] {
          TixModule m;
          // List elements are read at precedence 0, since the brackets already delimit them.
          if (!readModule(r, 0, m)) return false;
          modules.push_back(std::move(m));
          return true;
        }))
      return false;
    out = Tix(std::move(modules));
    return true;
  });
}

}  // namespace

Tix readTixText(std::string_view text) {
  TextReader r(text);
  Tix t;
  // Trailing text after a complete Tix makes the whole read fail.
  if (!readTixValue(r, 0, t) || !r.atEnd()) {
    // Where reading stopped: the first character (after white space) not taken.
    r.skipSpaces();
    throw zelbase::ReadError(zelbase::ReadError::Kind::NoParse, r.position() - text.data());
  }
  return t;
}

// ---------------------------------------------------------------------------------------
// Files

std::string getTixFileName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // A dot counts only inside the last component: "dir.d/prog" gives "dir.d/prog.tix".
  const std::size_t baseEnd = dot != std::string_view::npos && dot >= nameStart ? dot : path.size();
  std::string out(path.substr(0, baseEnd));
  out += ".tix";
  return out;
}

std::optional<zelbase::Lazy<Tix>> readTix(const std::string& path) {
  return Util::catchIO(
      [&]() -> std::optional<zelbase::Lazy<Tix>> {
        std::string text = Util::readFileUtf8(path);
        // The file is read now, so I/O failures become nullopt here. The text moves into the
        // closure and is parsed only when the value is first examined.
        return zelbase::Lazy<Tix>::defer([text = std::move(text)] { return readTixText(text); });
      },
      [](const Util::IOError&) -> std::optional<zelbase::Lazy<Tix>> { return std::nullopt; });
}

void writeTix(const std::string& path, const Tix& tix) {
  std::string text;
  showsTix(0, tix, text);
  Util::writeFileUtf8(path, text);
}

}  // namespace kov::Trace::Kov::Tix

namespace zelbase {

ReadPrec<kov::Trace::Kov::Tix::TixModule> Read<kov::Trace::Kov::Tix::TixModule>::readPrec() {
  using kov::Trace::Kov::Tix::TixModule;
  return ReadPrec<TixModule>([](int d, std::string_view in) {
    ReadResults<TixModule> out;
    kov::Trace::Kov::Util::detail::TextReader r(in);
    TixModule m;
    // At most one result, paired with the input the reader left unread.
    if (kov::Trace::Kov::Tix::readModule(r, d, m)) out.emplace_back(std::move(m), r.rest());
    return out;
  });
}

ReadPrec<kov::Trace::Kov::Tix::Tix> Read<kov::Trace::Kov::Tix::Tix>::readPrec() {
  using kov::Trace::Kov::Tix::Tix;
  return ReadPrec<Tix>([](int d, std::string_view in) {
    ReadResults<Tix> out;
    kov::Trace::Kov::Util::detail::TextReader r(in);
    Tix t;
    if (kov::Trace::Kov::Tix::readTixValue(r, d, t)) out.emplace_back(std::move(t), r.rest());
    return out;
  });
}

}  // namespace zelbase
