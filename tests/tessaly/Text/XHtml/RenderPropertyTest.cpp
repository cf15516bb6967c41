/*
 * Property tests for the XHtml internals. The first test escapes random code points and checks the
 * result against a small decoder and against the other escaping paths. The second builds random
 * element trees and compares the library's compact, indented and line-per-tag renderers with
 * recursive models written beside them. Gen creates each Html value and its RenderModel together,
 * so the models land in the same order as the top-level elements. Fixed seeds are reported through
 * SCOPED_TRACE so that a failure can be replayed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "zelbase/Show.hpp"
#include "tessaly/Text/XHtml/Internals.hpp"

namespace {

using namespace tessaly::Text::XHtml::Internals;

// ---------------------------------------------------------------------------------------
// Escaping against a decoder: escaping random code points and decoding the references
// gives the code points back, and the escaped text is ASCII without a raw special.

void appendUtf8(char32_t c, std::string& out) { zelbase::text::encodeUtf8(c, out); }

// Decodes only the four named references and decimal numeric ones: for "&#233;" the ref is "#233",
// substr(1) drops the '#', and stoul gives 233. Every other byte becomes one code point, which is
// correct only because the escaped text is checked to be ASCII first.
std::u32string unescape(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '&') {
      out += static_cast<char32_t>(static_cast<unsigned char>(s[i++]));
      continue;
    }
    // Assumes each '&' starts a reference closed by a later ';'.
    const std::size_t semi = s.find(';', i);
    const std::string ref = s.substr(i + 1, semi - i - 1);
    i = semi + 1;
    if (ref == "lt") out += U'<';
    else if (ref == "gt")
      out += U'>';
    else if (ref == "amp")
      out += U'&';
    else if (ref == "quot")
      out += U'"';
    else
      out += static_cast<char32_t>(std::stoul(ref.substr(1)));
  }
  return out;
}

TEST(EscapingProperty, RandomCodePointsRoundTrip) {
  const unsigned seed = 9090;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // Besides markup characters and controls, these sit on the UTF-8 length boundaries: 127/128 (one
  // to two bytes), 0x7FF/0x800, 0xFFFF/0x10000, and the maximum 0x10FFFF.
  const char32_t specials[] = {U'<', U'>', U'&', U'"', U'\'', U'\n', 0, 127, 128, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF};
  for (int iter = 0; iter < 2000; ++iter) {
    std::u32string cps;
    std::string utf8;
    const int n = static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) {
      char32_t c;
      // Weights the picks toward specials, ASCII, the two-byte range and any code point.
      switch (rng() % 4) {
        case 0: c = specials[rng() % std::size(specials)]; break;
        case 1: c = static_cast<char32_t>(rng() % 128); break;
        case 2: c = static_cast<char32_t>(rng() % 0x800); break;
        default: c = static_cast<char32_t>(rng() % 0x110000); break;
      }
      // Surrogates are not scalar values and have no UTF-8 form, so they are replaced with 'x' to
      // keep cps and utf8 in step.
      if (c >= 0xD800 && c <= 0xDFFF) c = U'x';
      cps += c;
      appendUtf8(c, utf8);
    }
    const std::string escaped = stringToHtmlString(utf8);
    for (char ch : escaped) {
      ASSERT_LT(static_cast<unsigned char>(ch), 128);
      ASSERT_TRUE(ch != '<' && ch != '>' && ch != '"');
    }
    ASSERT_EQ(unescape(escaped), cps);
    // The same through code points given one by one, and through text elements.
    std::string viaChars;
    for (char32_t c : cps) viaChars += fixChar(c);
    ASSERT_EQ(viaChars, escaped);
    ASSERT_EQ(showHtmlFragment(toHtml(utf8)), escaped);
    ASSERT_EQ(showHtmlFragment(toHtml(std::vector<char32_t>(cps.begin(), cps.end()))), escaped);
  }
  // Any bytes at all: a text element holds what stringToHtmlString gives.
  for (int iter = 0; iter < 2000; ++iter) {
    std::string bytes(rng() % 12, '\0');
    // Half the bytes are arbitrary and half are continuation bytes 0x80–0xBF, so invalid UTF-8 is
    // frequent. Only agreement between the escaping paths is checked here.
    for (char& b : bytes) b = static_cast<char>(rng() % 2 ? rng() % 256 : 0x80 + rng() % 0x40);
    const std::string escaped = stringToHtmlString(bytes);
    ASSERT_EQ(showHtmlFragment(toHtml(bytes)), escaped) << testing::PrintToString(bytes);
    // Empty input gives no elements, so at(0) is guarded.
    if (!escaped.empty()) {
      ASSERT_EQ(toHtml(bytes).getHtmlElements().at(0).htmlString(), escaped);
    }
  }
}

// ---------------------------------------------------------------------------------------
// The three renderers against recursive models written straight from their rules.

struct RenderModel {
  bool isText;
  std::string text;  // stored text, or the tag name
  HtmlAttrs attrs;
  std::vector<RenderModel> kids;
};

bool voidName(const std::string& n) {
  for (std::string_view v : validHtmlITags)
    if (v == n) return true;
  return false;
}

// Attributes are written as name="value" without escaping, and ws goes before the closing. For
// example, br with k0=v and empty ws gives `<br k0="v" />`.
std::string tagText(const RenderModel& m, bool empty, const std::string& ws) {
  std::string s = "<" + m.text;
  for (const HtmlAttr& a : m.attrs) s += " " + a.name() + "=\"" + a.value() + "\"";
  return s + ws + (empty ? " />" : ">");
}

// Writes a newline, one tab per 8 columns, then the remaining spaces; n=10 gives "\n\t" plus two
// spaces.
std::string nlModel(std::int64_t n) {
  std::string s = "\n";
  for (std::int64_t k = 0; k < n / 8; ++k) s += '\t';
  return s + std::string(static_cast<std::size_t>(n % 8), ' ');
}

std::string compactModel(const RenderModel& m) {
  if (m.isText) return m.text;
  // A tag is self-closing only when it has no children and its name, compared exactly as stored,
  // is in validHtmlITags.
  if (m.kids.empty() && voidName(m.text)) return tagText(m, true, "");
  std::string s = tagText(m, false, "");
  for (const RenderModel& k : m.kids) s += compactModel(k);
  return s + "</" + m.text + ">";
}

// The newline and indent go inside the tag before '>', so no whitespace appears between content.
// Children are indented 2 more columns.
std::string indentModel(const RenderModel& m, std::int64_t n) {
  if (m.isText) return m.text;
  if (m.kids.empty() && voidName(m.text)) return tagText(m, true, nlModel(n));
  std::string s = tagText(m, false, nlModel(n));
  for (const RenderModel& k : m.kids) s += indentModel(k, n + 2);
  return s + "</" + m.text + nlModel(n) + ">";
}

std::string noNl(std::string s) {
  std::erase(s, '\n');
  return s;
}

// Writes one line per tag and per text, with children prefixed by three more spaces. Newlines are
// stripped from tag text (names and attribute values) but kept in text nodes.
void prettyModel(const RenderModel& m, const std::string& prefix, std::string& out) {
  if (m.isText) {
    out += prefix + m.text + "\n";
    return;
  }
  if (m.kids.empty() && voidName(m.text)) {
    out += prefix + noNl(tagText(m, true, "")) + "\n";
    return;
  }
  out += prefix + noNl(tagText(m, false, "")) + "\n";
  for (const RenderModel& k : m.kids) prettyModel(k, prefix + "   ", out);
  out += prefix + "</" + noNl(m.text) + ">\n";
}

// A random fragment and its model; parts of it are deferred or joined with `+`.
struct Gen {
  std::mt19937& rng;

  // Makes 0–3 elements, then joins them in one of five ways, all of which must render alike.
  Html fragment(int depth, std::vector<RenderModel>& models) {
    const int n = static_cast<int>(rng() % 4);
    std::vector<Html> parts;
    for (int i = 0; i < n; ++i) parts.push_back(element(depth, models));
    Html h;
    switch (rng() % 5) {
      case 0: h = concatFragments(parts); break;
      case 1:
        for (const Html& p : parts) h = h + p;
        break;
      case 2:
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) h = *it + std::move(h);
        break;
      case 3: h = concatHtml(std::list<Html>(parts.begin(), parts.end())); break;
      default: {
        const Html c = concatFragments(parts);
        // A deferred part leaves the node's compact measure unknown, which the length check below
        // has to skip.
        h = Html::lazy(zelbase::Lazy<Html>::defer([c] { return c; }));
      }
    }
    return h;
  }

  Html element(int depth, std::vector<RenderModel>& models) {
    static const char* const texts[] = {"t", "a&amp;b", "two\nlines", " ", "x<y"};
    static const char* const names[] = {"p", "br", "img", "div", "BR", "col", "span\nx"};
    // Depth 0 forces a text leaf, which bounds the tree depth.
    if (depth == 0 || rng() % 3 == 0) {
      const std::string t = texts[rng() % std::size(texts)];
      models.push_back({true, t, {}, {}});
      return primHtml(t);
    }
    RenderModel m{false, names[rng() % std::size(names)], {}, {}};
    const int na = static_cast<int>(rng() % 3);
    // Attribute k1 carries a newline, which only the line-per-tag renderer removes.
    for (int k = 0; k < na; ++k) m.attrs.push_back(HtmlAttr("k" + std::to_string(k), k == 1 ? "v\nw" : "v"));
    // Empty content lets void names render self-closing.
    const Html content = rng() % 3 == 0 ? Html() : fragment(depth - 1, m.kids);
    Html h = tag(m.text, content);
    if (!m.attrs.empty()) h = withAttrs(h, m.attrs);
    models.push_back(std::move(m));
    return h;
  }
};

TEST(RenderProperty, RenderersMatchTheirRules) {
  const unsigned seed = 4242;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  Gen gen{rng};
  for (int iter = 0; iter < 500; ++iter) {
    std::vector<RenderModel> models;
    const Html h = gen.fragment(5, models);
    std::string compact, indented, pretty;
    // A fragment renders as the concatenation of its top-level elements, in model order.
    for (const RenderModel& m : models) {
      compact += compactModel(m);
      indented += indentModel(m, 0);
      prettyModel(m, "", pretty);
    }
    ASSERT_EQ(showHtmlFragment(h), compact) << iter;
    ASSERT_EQ(renderHtmlFragment(h), indented) << iter;
    ASSERT_EQ(prettyHtmlFragment(h), pretty) << iter;
    // The compact length a node records (known unless a deferred part is inside) is that of
    // its rendering, and the line-per-tag output stays within the room reserved for it.
    if (const auto* n = h.rep(); n && n->compact != detail::unknownMeasure) {
      ASSERT_EQ(n->compact, compact.size()) << iter;
      // Each line adds at most one newline and each nesting level adds three prefix spaces, which
      // bounds the line-per-tag output.
      ASSERT_LE(pretty.size(), std::size_t{n->compact} + n->lines + 3 * std::size_t{n->depthSum}) << iter;
    }
    const auto top = h.getHtmlElements();
    ASSERT_EQ(top.size(), models.size());
    ASSERT_EQ(isNoHtml(h), models.empty());
    for (std::size_t i = 0; i < top.size(); ++i) {
      std::string one;
      showHtml_(top[i], one);
      ASSERT_EQ(one, compactModel(models[i]));
      std::string at;
      // Starts at column 6, matched by indentModel with n=6.
      renderHtml_(6, top[i], at);
      ASSERT_EQ(at, indentModel(models[i], 6));
      std::string lines;
      for (const std::string& l : prettyHtml_(top[i])) lines += l + "\n";
      std::string expected;
      prettyModel(models[i], "", expected);
      ASSERT_EQ(lines, expected);
    }
  }
}

}  // namespace
