// Escaping: text entering the tree.
//
// Text is escaped once, when it enters the tree (a text element made by toHtml, or an
// attribute value made by strAttr); the renderers write what is stored. "<", ">", "&" and
// the double quote become entity references, every code point from 128 up a decimal
// character reference, and a byte that does not start a well-formed UTF-8 sequence the
// reference to U+FFFD. The escaped form is measured first and then written straight into
// the text node that holds it (a short text through a buffer on the stack).
//
// Recursion: none.

#include <array>
#include <cstring>

#include "tessaly/Text/XHtml/Internals.hpp"
#include "tessaly/Text/XHtml/detail/Nodes.hpp"
#include "zelbase/Show.hpp"

namespace tessaly::Text::XHtml::Internals {

namespace {

// Decodes one code point of UTF-8 at s[i]; returns the code point (U+FFFD for a byte
// that does not begin a well-formed sequence) and advances i.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto [cp, len] = ::zelbase::text::decodeUtf8(p + i, p + s.size());
  i += len;
  // The shared decoder gives a stray byte its own value; markup shows it as U+FFFD.
  return (len == 1 && cp >= 0x80) ? char32_t{0xFFFD} : cp;
}

// Escaping writes through a sink: CountSink measures the escaped form, CopySink writes it
// into storage of that size, so text is escaped straight into its node.
struct CountSink {
  std::size_t n = 0;
  void put(const char*, std::size_t k) noexcept { n += k; }
};
struct CopySink {
  char* p;
  void put(const char* s, std::size_t k) noexcept {
    std::memcpy(p, s, k);
    p += k;
  }
};
struct StringSink {
  std::string& out;
  void put(const char* s, std::size_t k) { out.append(s, k); }
};

template <class Sink>
void fixCharWith(char32_t c, Sink& out) {
  switch (c) {
    case U'<': out.put("&lt;", 4); return;
    case U'>': out.put("&gt;", 4); return;
    case U'&': out.put("&amp;", 5); return;
    case U'"': out.put("&quot;", 6); return;
    default: break;
  }
  if (c < 128) {
    const char b = static_cast<char>(c);
    out.put(&b, 1);
    return;
  }
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;  // not a code point
  char buf[16];
  char* e = buf + sizeof buf;
  char* q = e;
  *--q = ';';
  do {
    *--q = static_cast<char>('0' + c % 10);
    c /= 10;
  } while (c != 0);
  *--q = '#';
  *--q = '&';
  out.put(q, static_cast<std::size_t>(e - q));
}

void appendFixChar(char32_t c, std::string& out) {
  StringSink sink{out};
  fixCharWith(c, sink);
}

// The bytes that escaping copies unchanged: ASCII other than the four markup characters.
constexpr std::array<bool, 256> plainBytes = [] {
  std::array<bool, 256> t{};
  for (int b = 0; b < 128; ++b) t[static_cast<std::size_t>(b)] = b != '<' && b != '>' && b != '&' && b != '"';
  return t;
}();

template <class Sink>
void escapeWith(std::string_view s, Sink& out) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // A run of plain bytes is written at once.
    std::size_t j = i;
    while (j < n && plainBytes[static_cast<unsigned char>(s[j])]) ++j;
    if (j != i) {
      out.put(s.data() + i, j - i);
      i = j;
      if (i == n) return;
    }
    if (static_cast<unsigned char>(s[i]) < 0x80)
      fixCharWith(static_cast<char32_t>(s[i++]), out);
    else
      fixCharWith(decodeUtf8(s, i), out);
  }
}

// What escaping adds to the length of each byte: the entity's length less one for the
// four markup characters, nothing for other ASCII, `decodeAt` from 0x80 up.
constexpr std::uint8_t decodeAt = 0xFF;
constexpr std::array<std::uint8_t, 256> escapeGrowth = [] {
  std::array<std::uint8_t, 256> t{};
  t['<'] = 3;
  t['>'] = 3;
  t['&'] = 4;
  t['"'] = 5;
  for (std::size_t b = 0x80; b < 256; ++b) t[b] = decodeAt;
  return t;
}();

// Writes the escaped form of s from `out` on (room for escapedSize(s) bytes); returns its
// end. Byte by byte: the texts of a page are mostly short.
char* escapeInto(std::string_view s, char* out) noexcept {
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    switch (escapeGrowth[static_cast<unsigned char>(c)]) {
      case 0:
        *out++ = c;
        ++i;
        continue;
      case decodeAt: {
        CopySink sink{out};
        fixCharWith(decodeUtf8(s, i), sink);
        out = sink.p;
        continue;
      }
      default: {
        CopySink sink{out};
        fixCharWith(static_cast<char32_t>(c), sink);
        out = sink.p;
        ++i;
        continue;
      }
    }
  }
  return out;
}

// The length of the escaped form of s.
std::size_t escapedSize(std::string_view s) noexcept {
  std::size_t extra = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::uint8_t g = escapeGrowth[static_cast<unsigned char>(s[i])];
    if (g == decodeAt) [[unlikely]] {
      // From the first byte that is not ASCII on, code points are decoded.
      CountSink count;
      escapeWith(s.substr(i), count);
      return i + extra + count.n;
    }
    extra += g;
  }
  return s.size() + extra;
}

}  // namespace

std::string fixChar(char32_t c) {
  std::string out;
  appendFixChar(c, out);
  return out;
}

void appendEscaped(std::string_view s, std::string& out) {
  const std::size_t n = escapedSize(s);
  const std::size_t old = out.size();
  out.resize(old + n);
  escapeInto(s, out.data() + old);
}

std::string stringToHtmlString(std::string_view s) {
  std::string out;
  appendEscaped(s, out);
  return out;
}

Html stringToHtmlFragment(std::string_view s) {
  // Escaping makes at most 8 bytes of one (a byte that is not UTF-8 becomes "&#65533;"), so
  // a short text is escaped in one pass into a buffer and then copied into its node.
  constexpr std::size_t shortText = 64;
  if (s.size() <= shortText) {
    char buf[8 * shortText];
    const std::size_t n = static_cast<std::size_t>(escapeInto(s, buf) - buf);
    return detail::makeInlineText(n, [&](char* chars) noexcept { std::memcpy(chars, buf, n); });
  }
  return detail::makeInlineText(escapedSize(s), [&](char* chars) noexcept { escapeInto(s, chars); });
}

Html codePointsToHtmlFragment(const char32_t* cs, std::size_t n) {
  CountSink count;
  for (std::size_t i = 0; i < n; ++i) fixCharWith(cs[i], count);
  return detail::makeInlineText(count.n, [&](char* chars) noexcept {
    CopySink sink{chars};
    for (std::size_t i = 0; i < n; ++i) fixCharWith(cs[i], sink);
  });
}

}  // namespace tessaly::Text::XHtml::Internals
