/*
 * Implements Mix values, their text form and their index files. Box labels order by kind and then
 * by fields, and Mix values compare field by field. Printers write labels and whole Mix values in
 * constructor style, adding parentheses when the precedence exceeds 10. Readers built on
 * TextReader take the fields in the same order the printers write them. readMixText requires one
 * complete reading, and readMix builds a deferred reading for each copy found and checks that the
 * copies agree. The zelbase Read instances wrap the same readers through direct, and KovHash gives
 * labels a hash per kind.
 */
#include "kov/Trace/Kov/Mix.hpp"

#include <charconv>
#include <ostream>

#include "kov/Trace/Kov/Util/Reader.hpp"

namespace kov::Trace::Kov::Mix {

// Delegates to the domOfEntries template, so the string-label instance is compiled here once
// rather than in every user.
MixEntryDom<std::string> detail::domOfStringEntries(
    const std::vector<std::pair<zelbase::Lazy<Util::KovPos>, std::string>>& all) {
  return domOfEntries(all);
}

// ---------------------------------------------------------------------------------------
// Values

const char* condBoxName(CondBox c) noexcept {
  switch (c) {
    case CondBox::GuardBinBox: return "GuardBinBox";
    case CondBox::CondBinBox: return "CondBinBox";
    case CondBox::QualBinBox: return "QualBinBox";
  }
  // Reached only by a value outside the three enumerators, which gets the first name.
  return "GuardBinBox";
}

// Kind decides first, in declaration order, so any ExpBox sorts before any TopLevelBox. Within a
// kind, flags order false before true, and BinBox compares its CondBox before its flag.
std::strong_ordering operator<=>(const BoxLabel& a, const BoxLabel& b) noexcept {
  if (auto c = a.kind_ <=> b.kind_; c != 0) return c;
  switch (a.kind_) {
    case BoxLabel::Kind::ExpBox:
      return a.flag_ <=> b.flag_;
    case BoxLabel::Kind::TopLevelBox:
    case BoxLabel::Kind::LocalBox:
      // Names by code point: the byte order of UTF-8 is the order of its code points.
      return std::lexicographical_compare_three_way(
          a.names_.begin(), a.names_.end(), b.names_.begin(), b.names_.end(),
          [](const std::string& x, const std::string& y) {
            // A name that is a prefix of another comes first, so "a" sorts before "ab".
            const int c = x.compare(y);
            return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater
                                                              : std::strong_ordering::equal;
          });
    case BoxLabel::Kind::BinBox:
      if (auto c = a.cond_ <=> b.cond_; c != 0) return c;
      return a.flag_ <=> b.flag_;
  }
  return std::strong_ordering::equal;
}

// Cheap fields and entry counts are checked before the loop, so Mix values of different lengths
// never force a span.
bool operator==(const Mix& a, const Mix& b) {
  if (a.sourcePath_ != b.sourcePath_ || a.timestamp_ != b.timestamp_ || a.hash_ != b.hash_ || a.tabStop_ != b.tabStop_ ||
      a.entries_.size() != b.entries_.size())
    return false;
  for (std::size_t i = 0; i < a.entries_.size(); ++i) {
    const MixEntry& x = a.entries_[i];
    const MixEntry& y = b.entries_[i];
    if (x.first.force() != y.first.force() || x.second != y.second) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Text form

namespace {

using Util::detail::appendInt;
using Util::detail::appendIntArg;

// Writes names with no spaces, so {"f","g"} gives ["f","g"] with each name written by
// showLitString.
void appendNames(const std::vector<std::string>& names, std::string& out) {
  out += '[';
  bool first = true;
  for (const std::string& n : names) {
    if (!first) out += ',';
    first = false;
    zelbase::text::showLitString(n, out);
  }
  out += ']';
}

// Writes no outer parentheses; showsBoxLabel adds them, and inside an entry pair the comma already
// delimits the label.
void appendLabel(const BoxLabel& l, std::string& out) {
  switch (l.kind()) {
    case BoxLabel::Kind::ExpBox:
      out += l.flag() ? "ExpBox True" : "ExpBox False";
      break;
    case BoxLabel::Kind::TopLevelBox:
      out += "TopLevelBox ";
      appendNames(l.names(), out);
      break;
    case BoxLabel::Kind::LocalBox:
      out += "LocalBox ";
      appendNames(l.names(), out);
      break;
    case BoxLabel::Kind::BinBox:
      out += "BinBox ";
      out += condBoxName(l.condBox());
      out += l.flag() ? " True" : " False";
      break;
  }
}

}  // namespace

// The precedence is ignored because a CondBox name is a bare word.
void showsCondBox(int, CondBox c, std::string& out) { out += condBoxName(c); }

void showsBoxLabel(int d, const BoxLabel& l, std::string& out) {
  // Above precedence 10 the label is a constructor argument, so ExpBox True is printed as "(ExpBox
  // True)".
  zelbase::showParen(d > 10, out, [&] { appendLabel(l, out); });
}

void showsMix(int d, const Mix& m, std::string& out) {
  // This is only a capacity guess: 64 characters, plus the path, plus 40 per entry.
  out.reserve(out.size() + 64 + m.sourcePath().size() + 40 * m.entries().size());
  zelbase::showParen(d > 10, out, [&] {
    out += "Mix ";
    zelbase::text::showLitString(m.sourcePath(), out);
    out += ' ';
    Util::showUTCTime(m.timestamp(), out);
    out += ' ';
    // The hash goes out as its integer, which readMixValue reads back with int64 and
    // Hash::fromInteger.
    appendInt(m.hash().value(), out);
    out += ' ';
    appendIntArg(m.tabStop(), out);
    out += " [";
    bool first = true;
    for (const MixEntry& e : m.entries()) {
      if (!first) out += ',';
      first = false;
      out += '(';
      // Forcing here means that printing a Mix raises the deferred error of any span that does not
      // parse.
      Util::showKovPos(e.first.force(), out);
      out += ',';
      appendLabel(e.second, out);
      out += ')';
    }
    out += ']';
  });
}

std::ostream& operator<<(std::ostream& os, CondBox c) { return os << condBoxName(c); }
std::ostream& operator<<(std::ostream& os, const BoxLabel& l) { return zelbase::writeShown(os, l); }
std::ostream& operator<<(std::ostream& os, const Mix& m) { return zelbase::writeShown(os, m); }

// ---------------------------------------------------------------------------------------
// Reading

namespace {

using Util::detail::TextReader;

// Reads at precedence 11, so a flag may appear as "(True)". Any identifier other than True or
// False fails.
bool readBool(TextReader& r, bool& out) {
  return r.parens(11, [&](int) {
    const std::string_view w = r.anyIdent();
    if (w == "True") out = true;
    else if (w == "False")
      out = false;
    else
      return false;
    return true;
  });
}

bool readCondBox(TextReader& r, int d, CondBox& out) {
  return r.parens(d, [&](int) {
    const std::string_view w = r.anyIdent();
    if (w == "GuardBinBox") out = CondBox::GuardBinBox;
    else if (w == "CondBinBox")
      out = CondBox::CondBinBox;
    else if (w == "QualBinBox")
      out = CondBox::QualBinBox;
    else
      return false;
    return true;
  });
}

bool readNames(TextReader& r, std::vector<std::string>& out) {
  return r.list(11, [&] {
    std::string s;
    if (!r.string(s)) return false;
    out.push_back(std::move(s));
    return true;
  });
}

// A constructor with arguments is refused when the body's precedence exceeds 10, which matches
// showsBoxLabel adding parentheses from d > 10.
bool readLabel(TextReader& r, int d, BoxLabel& out) {
  return r.parens(d, [&](int e) {
    if (e > 10) return false;
    const std::string_view w = r.anyIdent();
    if (w == "ExpBox") {
      bool b = false;
      if (!readBool(r, b)) return false;
      out = BoxLabel::expBox(b);
    } else if (w == "TopLevelBox" || w == "LocalBox") {
      std::vector<std::string> names;
      if (!readNames(r, names)) return false;
      out = w == "LocalBox" ? BoxLabel::localBox(std::move(names)) : BoxLabel::topLevelBox(std::move(names));
    } else if (w == "BinBox") {
      CondBox c{};
      bool b = false;
      if (!readCondBox(r, 11, c) || !readBool(r, b)) return false;
      out = BoxLabel::binBox(c, b);
    } else {
      return false;
    }
    return true;
  });
}

// One entry inside the entry list: "(" span "," label ")", with parentheses around it. The
// span takes the raw text after the pair's own "(" up to the first ","; the pair's "(" is the
// one that leaves as many ")" after the pair as there are "(" before it.
bool readEntry(TextReader& r, MixEntry& out) {
  // The position after each "(" (almost always one or two of them).
  struct Opens {
    // The first four positions stay in this array, so the usual one or two "(" need no heap
    // allocation. Slots at n or beyond are never read.
    const char* inline_[4];
    std::vector<const char*> more;
    std::size_t n = 0;
    void push(const char* p) {
      if (n < 4) inline_[n] = p;
      else
        more.push_back(p);
      ++n;
    }
    [[nodiscard]] const char* operator[](std::size_t i) const { return i < 4 ? inline_[i] : more[i - 4]; }
    [[nodiscard]] std::size_t size() const noexcept { return n; }
  } opens;
  while (r.punc('(')) opens.push(r.position());
  // An entry must begin with at least one "(".
  if (opens.size() == 0) return false;
  // This first attempt reads the span after the last "(". For "((1:1-1:5,ExpBox True))", two
  // positions are pushed and the span text is "1:1-1:5".
  auto [span, rest] = Util::readsKovPos(r.rest());
  r.setPosition(rest.data());
  BoxLabel& label = out.second;
  if (!r.punc(',') || !readLabel(r, 0, label) || !r.punc(')')) return false;
  std::size_t closers = 0;
  for (;;) {
    const char* at = r.position();
    if (!r.punc(')')) {
      // Puts the reader back where the failed attempt began, so anything that attempt may have
      // skipped is kept.
      r.setPosition(at);
      break;
    }
    ++closers;
  }
  // More ")" than "(" means a ")" closes something outside the entry.
  if (closers + 1 > opens.size()) return false;
  // For "((1:1-1:5,ExpBox True)", closers is 0 and there are 2 opens. The pair's "(" is then the
  // first one, and the span is reread from "(1:1-1:5".
  if (closers + 1 < opens.size()) {
    // Fewer wrappers: the span text starts earlier, "(" and all; it still ends at that ",".
    span = Util::readsKovPos(std::string_view(opens[closers], static_cast<std::size_t>(rest.data() - opens[closers]))).first;
  }
  out.first = std::move(span);
  return true;
}

// readsUTCTime reports in its second member how many characters it took, and the reader advances
// by exactly that count.
bool readTime(TextReader& r, Util::UTCTime& out) {
  return r.parens(11, [&](int) {
    auto t = Util::readsUTCTime(r.rest());
    if (!t) return false;
    out = t->first;
    r.setPosition(r.position() + t->second);
    return true;
  });
}

// Reads the fields in the order showsMix writes them. out changes only after every field and the
// whole list have been read.
bool readMixValue(TextReader& r, int d, Mix& out) {
  return r.parens(d, [&](int e) {
    if (e > 10 || !r.ident("Mix")) return false;
    std::string path;
    Util::UTCTime time;
    std::int64_t hash = 0;
    std::int64_t tabStop = 0;
    std::vector<MixEntry> entries;
    if (!r.string(path) || !readTime(r, time) || !r.int64(11, hash) || !r.int64(11, tabStop)) return false;
    // Room for the entries the text can hold at the printed form's usual length.
    entries.reserve(r.rest().size() / 32);
    // emplace_back adds an entry before it is read. On failure the whole read fails, so the
    // half-filled entry is discarded together with the vector.
    if (!r.list(11, [&] { return readEntry(r, entries.emplace_back()); })) return false;
    out = Mix(std::move(path), time, Hash::fromInteger(hash), tabStop, std::move(entries));
    return true;
  });
}

}  // namespace

Mix readMixText(std::string_view text) {
  TextReader r(text);
  Mix m;
  // Trailing text after a complete Mix is also a failure, so the reading must use up the whole
  // text.
  if (!readMixValue(r, 0, m) || !r.atEnd()) {
    // Where reading stopped: the first character (after white space) not taken.
    r.skipSpaces();
    // The error's offset counts from the start of text to the first character that was not taken.
    throw zelbase::ReadError(zelbase::ReadError::Kind::NoParse, r.position() - text.data());
  }
  return m;
}

// ---------------------------------------------------------------------------------------
// Files

namespace {

// A module name becomes part of a path only as a plain file name.
void checkModuleName(const std::string& name, const char* operation) {
  // This check runs before any path is built. A name such as "../x" or "a/b" would otherwise point
  // outside the directory.
  if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos || name == "." || name == "..") {
    std::string msg = operation;
    msg += ": module name is not a plain file name: ";
    zelbase::text::showLitString(name, msg);
    zelbase::raise(std::move(msg));
  }
}

// The path of a directory joined with a file name, by the POSIX rules: one "/" between them
// unless the directory is empty or already ends in one.
std::string joinPath(const std::string& dir, const std::string& file) {
  // For example, ("", "M.mix") gives "M.mix", ("d/", "M.mix") gives "d/M.mix", and ("d", "M.mix")
  // gives "d/M.mix".
  if (dir.empty()) return file;
  if (dir.back() == '/') return dir + file;
  return dir + "/" + file;
}

}  // namespace

void mixCreate(const std::string& dir, const std::string& name, const Mix& mix) {
  checkModuleName(name, "mixCreate");
  std::string text;
  // Printed at precedence 0, so the file's text has no outer parentheses.
  showsMix(0, mix, text);
  Util::detail::writeFileReplacing(joinPath(dir, name + ".mix"), text);
}

zelbase::Lazy<Mix> readMix(const std::vector<std::string>& dirs,
                           const zelbase::Either<std::string, Tix::TixModule>& module) {
  const Tix::TixModule* record = module.rightPtr();
  // A Right takes the name from the tick record and a Left uses the string itself.
  const std::string name = record ? record->name() : *module.leftPtr();
  checkModuleName(name, "readMix");
  const std::string file = name + ".mix";
  std::optional<Tix::TixModule> rec;
  // The record is copied because each deferred reading keeps its own copy after readMix returns.
  if (record) rec = *record;

  std::vector<zelbase::Lazy<Mix>> copies;
  for (const std::string& d : dirs) {
    std::string path = joinPath(d, file);
    std::optional<std::string> text = Util::catchIO(
        [&]() -> std::optional<std::string> { return Util::readFileUtf8(path); },
        [](const Util::IOError&) -> std::optional<std::string> { return std::nullopt; });
    // A file that fails with an IOError counts as absent, and the search goes on with the next
    // directory.
    if (!text) continue;
    // The text, path and record are captured by value, so each copy can be parsed and checked
    // later, independent of this call.
    copies.push_back(zelbase::Lazy<Mix>::defer([text = std::move(*text), path, rec]() -> Mix {
      Mix m;
      try {
        m = readMixText(text);
      } catch (const zelbase::ReadError&) {
        zelbase::raise("can not parse " + path);
      }
      if (rec && rec->hash() != m.hash()) {
        zelbase::raise("hash in tix file for module " + rec->name() + " (" + std::to_string(rec->hash().value()) +
                       ")\ndoes not match hash in " + path + " (" + std::to_string(m.hash().value()) + ")");
      }
      return m;
    }));
  }

  std::string dirsText;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    if (i > 0) dirsText += ", ";
    dirsText += dirs[i];
  }
  // The message lists the directories joined by ", ", for example "can not find M in a, b".
  if (copies.empty()) zelbase::raise("can not find " + name + " in " + dirsText);
  for (std::size_t j = 1; j < copies.size(); ++j) {
    // The later copy is forced before the first, so if both fail to read, the error names the
    // later copy's path.
    const Mix& cj = copies[j].force();
    const Mix& c1 = copies[0].force();
    if (!(cj == c1)) zelbase::raise("found " + std::to_string(copies.size()) + " different instances of " + name + " in " + dirsText);
  }
  // Returns the first copy, which is already forced whenever two or more copies were found.
  return copies[0];
}

zelbase::Lazy<Mix> readMix(const std::vector<std::string>& dirs, const std::string& name) {
  return readMix(dirs, zelbase::Either<std::string, Tix::TixModule>::left(name));
}

zelbase::Lazy<Mix> readMix(const std::vector<std::string>& dirs, const Tix::TixModule& record) {
  return readMix(dirs, zelbase::Either<std::string, Tix::TixModule>::right(record));
}

}  // namespace kov::Trace::Kov::Mix

// ---------------------------------------------------------------------------------------
// Hashes and the general readers

namespace kov::Trace::Kov::Util {

Hash KovHash<Mix::BoxLabel>::toHash(const Mix::BoxLabel& l) {
  using K = Mix::BoxLabel::Kind;
  switch (l.kind()) {
    // Each kind adds its field hash to a different base value.
    case K::ExpBox: return Hash(0x100) + Util::toHash(l.flag());
    case K::TopLevelBox: return Hash(0x200) + hashList(l.names().begin(), l.names().end());
    case K::LocalBox: return Hash(0x300) + hashList(l.names().begin(), l.names().end());
    case K::BinBox: return Hash(0x400) + Util::toHash(std::pair<Mix::CondBox, bool>(l.condBox(), l.flag()));
  }
  return Hash(0);
}

}  // namespace kov::Trace::Kov::Util

namespace zelbase {

namespace {
// Turns a reader of the form (reader, precedence, out) into a ReadPrec. It gives one result with
// the unread rest when the reader succeeds, and none when it fails.
template <class T, class F>
ReadPrec<T> direct(F f) {
  return ReadPrec<T>([f](int d, std::string_view in) {
    ReadResults<T> out;
    kov::Trace::Kov::Util::detail::TextReader r(in);
    T x{};
    if (f(r, d, x)) out.emplace_back(std::move(x), r.rest());
    return out;
  });
}
}  // namespace

ReadPrec<kov::Trace::Kov::Mix::CondBox> Read<kov::Trace::Kov::Mix::CondBox>::readPrec() {
  return direct<kov::Trace::Kov::Mix::CondBox>(kov::Trace::Kov::Mix::readCondBox);
}
ReadPrec<kov::Trace::Kov::Mix::BoxLabel> Read<kov::Trace::Kov::Mix::BoxLabel>::readPrec() {
  return direct<kov::Trace::Kov::Mix::BoxLabel>(kov::Trace::Kov::Mix::readLabel);
}
ReadPrec<kov::Trace::Kov::Mix::Mix> Read<kov::Trace::Kov::Mix::Mix>::readPrec() {
  return direct<kov::Trace::Kov::Mix::Mix>(kov::Trace::Kov::Mix::readMixValue);
}
ReadPrec<kov::Trace::Kov::Util::UTCTime> Read<kov::Trace::Kov::Util::UTCTime>::readPrec() {
  return direct<kov::Trace::Kov::Util::UTCTime>(
      [](kov::Trace::Kov::Util::detail::TextReader& r, int, kov::Trace::Kov::Util::UTCTime& t) {
        return kov::Trace::Kov::Mix::readTime(r, t);
      });
}

}  // namespace zelbase
