// Text items and text forms: the UTF-8 text of a text item (short strings in place, runs
// of one character made only when read), code point widths, the number atoms and the text
// forms of styles, modes and text items.
//
// Representation: `TextDetails` keeps a character, a string of up to 16 bytes in place, a
// shared boxed string, or a run (count and character). Recursion: none.

#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Doc.hpp"

#include "zelbase/BigNum.hpp"
#include "zelbase/Show.hpp"

#include <charconv>
#include <cstring>

namespace pellow::Text::PrettyPrint::Annotated::Quillmar {

// ---------------------------------------------------------------------------------------
// Text items

TextDetails TextDetails::Chr(char32_t c) {
  TextDetails t;
  t.kind_ = Kind::Chr;
  t.chr_ = c;
  return t;
}
TextDetails TextDetails::makeString(Kind k, std::string&& s) {
  TextDetails t;
  t.kind_ = k;
  if (s.size() <= kInPlace) {
    t.inPlace_ = true;
    t.length_ = static_cast<std::uint8_t>(s.size());
    std::memcpy(t.text_, s.data(), s.size());
  } else {
    t.str_ = zelbase::Ref<const StrBox>(new StrBox(std::move(s)));
  }
  return t;
}
TextDetails TextDetails::Str(std::string s) { return makeString(Kind::Str, std::move(s)); }
TextDetails TextDetails::PStr(std::string s) { return makeString(Kind::PStr, std::move(s)); }
TextDetails TextDetails::StrRun(std::int64_t n, char c) {
  TextDetails t;
  t.kind_ = Kind::Str;
  t.chr_ = static_cast<unsigned char>(c);
  t.run_ = n > 0 ? n : 0;
  return t;
}

void appendUtf8(char32_t c, std::string& out) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  zelbase::text::encodeUtf8(c, out);
}

std::int64_t codePoints(const std::string& s) noexcept {
  std::int64_t n = 0;
  for (unsigned char b : s)
    if ((b & 0xC0) != 0x80) ++n;
  return n;
}

void TextDetails::appendTo(std::string& out) const {
  if (kind_ == Kind::Chr) {
    appendUtf8(chr_, out);
  } else if (isString()) {
    out += view();
  } else {
    out.append(static_cast<std::size_t>(run_), static_cast<char>(chr_));
  }
}

std::string TextDetails::string() const {
  std::string s;
  appendTo(s);
  return s;
}

bool operator==(const TextDetails& a, const TextDetails& b) {
  if (a.kind_ != b.kind_) return false;
  if (a.kind_ == TextDetails::Kind::Chr) return a.chr_ == b.chr_;
  if (a.isString() && b.isString()) return a.view() == b.view();
  if (!a.isString() && !b.isString() && a.chr_ == b.chr_) return a.run_ == b.run_;
  return a.string() == b.string();
}

// ---------------------------------------------------------------------------------------
// Numbers

std::string showInteger(const mpz_class& n) { return zelbase::show(n); }
std::string showFloat(float x) { return zelbase::show(x); }
std::string showDouble(double x) { return zelbase::show(x); }
std::string showRational(const mpq_class& x) { return zelbase::show(x); }

Doc<> int_(std::int64_t n) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  (void)ec;
  return Doc<>(core::text(std::string(buf, end)));
}
Doc<> integer(const mpz_class& n) { return text(showInteger(n)); }
Doc<> float_(float x) { return text(showFloat(x)); }
Doc<> double_(double x) { return text(showDouble(x)); }
Doc<> rational(const mpq_class& x) { return text(showRational(x)); }

// ---------------------------------------------------------------------------------------
// Text forms

void showCharLiteral(char32_t c, std::string& out) { zelbase::text::showCharLiteral(c, out); }
void showStringLiteral(const std::string& s, std::string& out) { zelbase::text::showLitString(s, out); }

std::string showMode(Mode m) {
  switch (m) {
    case Mode::PageMode: return "PageMode";
    case Mode::ZigZagMode: return "ZigZagMode";
    case Mode::LeftMode: return "LeftMode";
    case Mode::OneLineMode: return "OneLineMode";
  }
  return "PageMode";
}

void showsPrecStyle(int d, const Style& s, std::string& out) {
  if (d >= 11) out += '(';
  out.append("Style {mode = ");
  out.append(showMode(s.mode));
  out.append(", lineLength = ");
  out.append(std::to_string(s.lineLength));
  out.append(", ribbonsPerLine = ");
  out.append(showFloat(s.ribbonsPerLine));
  out.push_back('}');
  if (d >= 11) out += ')';
}

void showsPrecTextDetails(int d, const TextDetails& t, std::string& out) {
  if (d >= 11) out += '(';
  switch (t.kind()) {
    case TextDetails::Kind::Chr:
      out += "Chr ";
      showCharLiteral(t.chr(), out);
      break;
    case TextDetails::Kind::Str:
      out += "Str ";
      showStringLiteral(t.string(), out);
      break;
    case TextDetails::Kind::PStr:
      out += "PStr ";
      showStringLiteral(t.string(), out);
      break;
  }
  if (d >= 11) out += ')';
}

}  // namespace pellow::Text::PrettyPrint::Annotated::Quillmar
