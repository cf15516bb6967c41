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
  t.setTag(Kind::Chr, Form::Chr);
  std::memcpy(t.b_, &c, sizeof c);
  return t;
}
TextDetails TextDetails::makeString(Kind k, std::string&& s) {
  TextDetails t;
  if (s.size() <= kInPlace) {
    t.setTag(k, Form::InPlace);
    t.length_ = static_cast<std::uint8_t>(s.size());
    std::memcpy(t.b_, s.data(), s.size());
  } else {
    ::new (static_cast<void*>(t.b_)) StrRef(new StrBox(std::move(s)));
    t.setTag(k, Form::Boxed);
  }
  return t;
}
TextDetails TextDetails::Str(std::string s) { return makeString(Kind::Str, std::move(s)); }
TextDetails TextDetails::PStr(std::string s) { return makeString(Kind::PStr, std::move(s)); }
TextDetails TextDetails::StrRun(std::int64_t n, char c) {
  TextDetails t;
  t.setTag(Kind::Str, Form::Run);
  const std::int64_t len = n > 0 ? n : 0;
  const char32_t ch = static_cast<unsigned char>(c);
  std::memcpy(t.b_, &len, sizeof len);
  std::memcpy(t.b_ + sizeof len, &ch, sizeof ch);
  return t;
}

char32_t TextDetails::chr() const noexcept {
  // a Chr's character, or a run's; 0 for a string
  char32_t c = 0;
  if (form() == Form::Chr) std::memcpy(&c, b_, sizeof c);
  else if (form() == Form::Run)
    std::memcpy(&c, b_ + sizeof(std::int64_t), sizeof c);
  return c;
}
std::int64_t TextDetails::runLength() const noexcept {
  std::int64_t n;
  std::memcpy(&n, b_, sizeof n);
  return n;
}

void appendUtf8(char32_t c, std::string& out) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  zelbase::text::encodeUtf8(c, out);
}

std::int64_t codePoints(const std::string& s) noexcept {
  // The bytes less those that continue a sequence (10xxxxxx), counted eight at a time: a
  // byte's top bit is kept when its next bit is clear, and the kept bits are summed.
  const char* p = s.data();
  std::size_t n = s.size();
  std::int64_t continuing = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    const std::uint64_t tops = (w & ~(w << 1) & 0x8080808080808080u) >> 7;
    continuing += static_cast<std::int64_t>((tops * 0x0101010101010101u) >> 56);
  }
  for (; n > 0; ++p, --n)
    if ((static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++continuing;
  return static_cast<std::int64_t>(s.size()) - continuing;
}

void TextDetails::appendOther(std::string& out) const {
  switch (form()) {
    case Form::Chr: appendUtf8(chr(), out); return;
    case Form::InPlace:
    case Form::Boxed: out += view(); return;
    case Form::Run: out.append(static_cast<std::size_t>(runLength()), static_cast<char>(chr())); return;
  }
}

std::string TextDetails::string() const {
  std::string s;
  appendTo(s);
  return s;
}

bool operator==(const TextDetails& a, const TextDetails& b) {
  if (a.kind() != b.kind()) return false;
  if (a.kind() == TextDetails::Kind::Chr) return a.chr() == b.chr();
  if (a.isString() && b.isString()) return a.view() == b.view();
  if (!a.isString() && !b.isString() && a.chr() == b.chr()) return a.runLength() == b.runLength();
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
