/*
 * Checks each element and attribute builder of the Strict, Transitional and Frameset vocabularies
 * against the name it writes. Each table row holds a builder's listed name, a value built with it,
 * a Kind and the expected written name. checkElements renders elements with showHtmlFragment, and
 * checkAttributes reads an attribute's name() and value(). Row counts and per-Kind tallies fix the
 * size of each vocabulary, so adding a builder means adding its row and updating the counts. Later
 * tests render worked examples through the top module and check each flavour's document type
 * declaration.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tessaly/Text/XHtml.hpp"
#include "tessaly/Text/XHtml/Frameset.hpp"
#include "tessaly/Text/XHtml/Strict.hpp"

namespace {

using namespace tessaly::Text::XHtml::Internals;
namespace SE = tessaly::Text::XHtml::Strict::Elements;
namespace SA = tessaly::Text::XHtml::Strict::Attributes;
namespace TE = tessaly::Text::XHtml::Transitional::Elements;
namespace TA = tessaly::Text::XHtml::Transitional::Attributes;
namespace FE = tessaly::Text::XHtml::Frameset::Elements;
namespace FA = tessaly::Text::XHtml::Frameset::Attributes;

// Content and Empty classify element rows, while String, Number and Flag classify attribute rows;
// the checkers choose the expected rendering by this value.
enum class Kind { Content,
                  Empty,
                  String,
                  Number,
                  Flag };

// builder is the name as listed, used for the duplicate check and the trace; writes is the tag
// expected in the output, which can differ (anchor writes a).
struct ElementRow {
  const char* builder;
  Html made;  // a content element given the content "c", or the empty element
  Kind kind;
  const char* writes;
};

// nameConstant is the builder's name constant, such as SA::action_s, and must equal writes just as
// the built attribute's name() must.
struct AttributeRow {
  const char* builder;
  HtmlAttr made;  // a string attribute given "<v>", a number attribute given -7
  std::string_view nameConstant;
  Kind kind;
  const char* writes;
};

// std::map's operator[] starts an unseen Kind at zero, so a Kind with no rows is absent rather
// than 0, and the expected maps list only the kinds present.
std::map<Kind, int> countKinds(const std::vector<ElementRow>& rows) {
  std::map<Kind, int> n;
  for (const auto& r : rows) ++n[r.kind];
  return n;
}
std::map<Kind, int> countKinds(const std::vector<AttributeRow>& rows) {
  std::map<Kind, int> n;
  for (const auto& r : rows) ++n[r.kind];
  return n;
}

// Every builder name must be unique: set::insert returns false for a repeat.
void checkElements(const std::vector<ElementRow>& rows) {
  std::set<std::string> names;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.builder);
    EXPECT_TRUE(names.insert(r.builder).second) << "listed twice";
    const std::string w = r.writes;
    // A content element given "c" must render as <w>c</w>; any other Kind is taken as empty and
    // must render self-closed as <w />.
    if (r.kind == Kind::Content)
      EXPECT_EQ(showHtmlFragment(r.made), "<" + w + ">c</" + w + ">");
    else
      EXPECT_EQ(showHtmlFragment(r.made), "<" + w + " />");
  }
}

// Checks both the attribute's name() and its name constant against writes, then checks its value
// by Kind.
void checkAttributes(const std::vector<AttributeRow>& rows) {
  std::set<std::string> names;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.builder);
    EXPECT_TRUE(names.insert(r.builder).second) << "listed twice";
    EXPECT_EQ(r.made.name(), r.writes);
    EXPECT_EQ(r.nameConstant, r.writes);
    switch (r.kind) {
      // Given "<v>", a string attribute stores its value already escaped as &lt;v&gt;. A number
      // attribute given -7 keeps the sign. A flag's value repeats its name, as in
      // checked="checked".
      case Kind::String: EXPECT_EQ(r.made.value(), "&lt;v&gt;"); break;
      case Kind::Number: EXPECT_EQ(r.made.value(), "-7"); break;
      case Kind::Flag: EXPECT_EQ(r.made.value(), r.writes); break;
      // Element kinds have no meaning for attributes, so reaching here fails the row.
      default: ADD_FAILURE();
    }
  }
}

// Some builders write a different tag than their name (bold writes b, header writes head, thebase
// writes base), and only the eight Empty rows are bare values rather than functions of content.
TEST(Vocabulary, StrictElements) {
  const std::vector<ElementRow> rows = {
      {"abbr", SE::abbr(primHtml("c")), Kind::Content, "abbr"},
      {"acronym", SE::acronym(primHtml("c")), Kind::Content, "acronym"},
      {"address", SE::address(primHtml("c")), Kind::Content, "address"},
      {"anchor", SE::anchor(primHtml("c")), Kind::Content, "a"},
      {"area", SE::area, Kind::Empty, "area"},
      {"bdo", SE::bdo(primHtml("c")), Kind::Content, "bdo"},
      {"big", SE::big(primHtml("c")), Kind::Content, "big"},
      {"blockquote", SE::blockquote(primHtml("c")), Kind::Content, "blockquote"},
      {"body", SE::body(primHtml("c")), Kind::Content, "body"},
      {"bold", SE::bold(primHtml("c")), Kind::Content, "b"},
      {"br", SE::br, Kind::Empty, "br"},
      {"button", SE::button(primHtml("c")), Kind::Content, "button"},
      {"caption", SE::caption(primHtml("c")), Kind::Content, "caption"},
      {"cite", SE::cite(primHtml("c")), Kind::Content, "cite"},
      {"col", SE::col(primHtml("c")), Kind::Content, "col"},
      {"colgroup", SE::colgroup(primHtml("c")), Kind::Content, "colgroup"},
      {"ddef", SE::ddef(primHtml("c")), Kind::Content, "dd"},
      {"define", SE::define(primHtml("c")), Kind::Content, "dfn"},
      {"del", SE::del(primHtml("c")), Kind::Content, "del"},
      {"dlist", SE::dlist(primHtml("c")), Kind::Content, "dl"},
      {"dterm", SE::dterm(primHtml("c")), Kind::Content, "dt"},
      {"emphasize", SE::emphasize(primHtml("c")), Kind::Content, "em"},
      {"fieldset", SE::fieldset(primHtml("c")), Kind::Content, "fieldset"},
      {"form", SE::form(primHtml("c")), Kind::Content, "form"},
      {"h1", SE::h1(primHtml("c")), Kind::Content, "h1"},
      {"h2", SE::h2(primHtml("c")), Kind::Content, "h2"},
      {"h3", SE::h3(primHtml("c")), Kind::Content, "h3"},
      {"h4", SE::h4(primHtml("c")), Kind::Content, "h4"},
      {"h5", SE::h5(primHtml("c")), Kind::Content, "h5"},
      {"h6", SE::h6(primHtml("c")), Kind::Content, "h6"},
      {"header", SE::header(primHtml("c")), Kind::Content, "head"},
      {"hr", SE::hr, Kind::Empty, "hr"},
      {"image", SE::image, Kind::Empty, "img"},
      {"input", SE::input, Kind::Empty, "input"},
      {"ins", SE::ins(primHtml("c")), Kind::Content, "ins"},
      {"italics", SE::italics(primHtml("c")), Kind::Content, "i"},
      {"keyboard", SE::keyboard(primHtml("c")), Kind::Content, "kbd"},
      {"label", SE::label(primHtml("c")), Kind::Content, "label"},
      {"legend", SE::legend(primHtml("c")), Kind::Content, "legend"},
      {"li", SE::li(primHtml("c")), Kind::Content, "li"},
      {"meta", SE::meta, Kind::Empty, "meta"},
      {"noscript", SE::noscript(primHtml("c")), Kind::Content, "noscript"},
      {"object", SE::object(primHtml("c")), Kind::Content, "object"},
      {"olist", SE::olist(primHtml("c")), Kind::Content, "ol"},
      {"optgroup", SE::optgroup(primHtml("c")), Kind::Content, "optgroup"},
      {"option", SE::option(primHtml("c")), Kind::Content, "option"},
      {"paragraph", SE::paragraph(primHtml("c")), Kind::Content, "p"},
      {"param", SE::param, Kind::Empty, "param"},
      {"pre", SE::pre(primHtml("c")), Kind::Content, "pre"},
      {"quote", SE::quote(primHtml("c")), Kind::Content, "q"},
      {"sample", SE::sample(primHtml("c")), Kind::Content, "samp"},
      {"script", SE::script(primHtml("c")), Kind::Content, "script"},
      {"select", SE::select(primHtml("c")), Kind::Content, "select"},
      {"small", SE::small(primHtml("c")), Kind::Content, "small"},
      {"strong", SE::strong(primHtml("c")), Kind::Content, "strong"},
      {"style", SE::style(primHtml("c")), Kind::Content, "style"},
      {"sub", SE::sub(primHtml("c")), Kind::Content, "sub"},
      {"sup", SE::sup(primHtml("c")), Kind::Content, "sup"},
      {"table", SE::table(primHtml("c")), Kind::Content, "table"},
      {"tbody", SE::tbody(primHtml("c")), Kind::Content, "tbody"},
      {"td", SE::td(primHtml("c")), Kind::Content, "td"},
      {"textarea", SE::textarea(primHtml("c")), Kind::Content, "textarea"},
      {"tfoot", SE::tfoot(primHtml("c")), Kind::Content, "tfoot"},
      {"th", SE::th(primHtml("c")), Kind::Content, "th"},
      {"thead", SE::thead(primHtml("c")), Kind::Content, "thead"},
      {"thebase", SE::thebase, Kind::Empty, "base"},
      {"thecode", SE::thecode(primHtml("c")), Kind::Content, "code"},
      {"thediv", SE::thediv(primHtml("c")), Kind::Content, "div"},
      {"thehtml", SE::thehtml(primHtml("c")), Kind::Content, "html"},
      {"thelink", SE::thelink(primHtml("c")), Kind::Content, "link"},
      {"themap", SE::themap(primHtml("c")), Kind::Content, "map"},
      {"thespan", SE::thespan(primHtml("c")), Kind::Content, "span"},
      {"thetitle", SE::thetitle(primHtml("c")), Kind::Content, "title"},
      {"tr", SE::tr(primHtml("c")), Kind::Content, "tr"},
      {"tt", SE::tt(primHtml("c")), Kind::Content, "tt"},
      {"ulist", SE::ulist(primHtml("c")), Kind::Content, "ul"},
      {"variable", SE::variable(primHtml("c")), Kind::Content, "var"},
  };
  // 77 rows: 69 content and 8 empty; both counts must change when a Strict element is added or
  // removed.
  EXPECT_EQ(rows.size(), 77u);
  EXPECT_EQ(countKinds(rows), (std::map<Kind, int>{{Kind::Content, 69}, {Kind::Empty, 8}}));
  checkElements(rows);
}

// height, width, size, cols and rows take strings, so they are String rows; only the six numeric
// builders are called with -7.
TEST(Vocabulary, StrictAttributes) {
  const std::vector<AttributeRow> rows = {
      {"action", SA::action("<v>"), SA::action_s, Kind::String, "action"},
      {"align", SA::align("<v>"), SA::align_s, Kind::String, "align"},
      {"alt", SA::alt("<v>"), SA::alt_s, Kind::String, "alt"},
      {"altcode", SA::altcode("<v>"), SA::altcode_s, Kind::String, "altcode"},
      {"archive", SA::archive("<v>"), SA::archive_s, Kind::String, "archive"},
      {"base", SA::base("<v>"), SA::base_s, Kind::String, "base"},
      {"border", SA::border(-7), SA::border_s, Kind::Number, "border"},
      {"bordercolor", SA::bordercolor("<v>"), SA::bordercolor_s, Kind::String, "bordercolor"},
      {"cellpadding", SA::cellpadding(-7), SA::cellpadding_s, Kind::Number, "cellpadding"},
      {"cellspacing", SA::cellspacing(-7), SA::cellspacing_s, Kind::Number, "cellspacing"},
      {"checked", SA::checked, SA::checked_s, Kind::Flag, "checked"},
      {"codebase", SA::codebase("<v>"), SA::codebase_s, Kind::String, "codebase"},
      {"cols", SA::cols("<v>"), SA::cols_s, Kind::String, "cols"},
      {"colspan", SA::colspan(-7), SA::colspan_s, Kind::Number, "colspan"},
      {"content", SA::content("<v>"), SA::content_s, Kind::String, "content"},
      {"coords", SA::coords("<v>"), SA::coords_s, Kind::String, "coords"},
      {"disabled", SA::disabled, SA::disabled_s, Kind::Flag, "disabled"},
      {"enctype", SA::enctype("<v>"), SA::enctype_s, Kind::String, "enctype"},
      {"height", SA::height("<v>"), SA::height_s, Kind::String, "height"},
      {"href", SA::href("<v>"), SA::href_s, Kind::String, "href"},
      {"hreflang", SA::hreflang("<v>"), SA::hreflang_s, Kind::String, "hreflang"},
      {"httpequiv", SA::httpequiv("<v>"), SA::httpequiv_s, Kind::String, "http-equiv"},
      {"identifier", SA::identifier("<v>"), SA::identifier_s, Kind::String, "id"},
      {"ismap", SA::ismap, SA::ismap_s, Kind::Flag, "ismap"},
      {"lang", SA::lang("<v>"), SA::lang_s, Kind::String, "lang"},
      {"maxlength", SA::maxlength(-7), SA::maxlength_s, Kind::Number, "maxlength"},
      {"method", SA::method("<v>"), SA::method_s, Kind::String, "method"},
      {"multiple", SA::multiple, SA::multiple_s, Kind::Flag, "multiple"},
      {"name", SA::name("<v>"), SA::name_s, Kind::String, "name"},
      {"nohref", SA::nohref, SA::nohref_s, Kind::Flag, "nohref"},
      {"rel", SA::rel("<v>"), SA::rel_s, Kind::String, "rel"},
      {"rev", SA::rev("<v>"), SA::rev_s, Kind::String, "rev"},
      {"rows", SA::rows("<v>"), SA::rows_s, Kind::String, "rows"},
      {"rowspan", SA::rowspan(-7), SA::rowspan_s, Kind::Number, "rowspan"},
      {"rules", SA::rules("<v>"), SA::rules_s, Kind::String, "rules"},
      {"selected", SA::selected, SA::selected_s, Kind::Flag, "selected"},
      {"shape", SA::shape("<v>"), SA::shape_s, Kind::String, "shape"},
      {"size", SA::size("<v>"), SA::size_s, Kind::String, "size"},
      {"src", SA::src("<v>"), SA::src_s, Kind::String, "src"},
      {"theclass", SA::theclass("<v>"), SA::theclass_s, Kind::String, "class"},
      {"thefor", SA::thefor("<v>"), SA::thefor_s, Kind::String, "for"},
      {"thestyle", SA::thestyle("<v>"), SA::thestyle_s, Kind::String, "style"},
      {"thetype", SA::thetype("<v>"), SA::thetype_s, Kind::String, "type"},
      {"title", SA::title("<v>"), SA::title_s, Kind::String, "title"},
      {"usemap", SA::usemap("<v>"), SA::usemap_s, Kind::String, "usemap"},
      {"valign", SA::valign("<v>"), SA::valign_s, Kind::String, "valign"},
      {"value", SA::value("<v>"), SA::value_s, Kind::String, "value"},
      {"width", SA::width("<v>"), SA::width_s, Kind::String, "width"},
  };
  // 48 rows: 36 string, 6 number and 6 flag attributes.
  EXPECT_EQ(rows.size(), 48u);
  EXPECT_EQ(countKinds(rows), (std::map<Kind, int>{{Kind::String, 36}, {Kind::Number, 6}, {Kind::Flag, 6}}));
  checkAttributes(rows);
}

// Covers only the builders the Transitional namespace adds beyond Strict, so there is no per-Kind
// tally here, just the total counts.
TEST(Vocabulary, TransitionalElementsAndAttributes) {
  const std::vector<ElementRow> elements = {
      {"applet", TE::applet(primHtml("c")), Kind::Content, "applet"},
      {"basefont", TE::basefont, Kind::Empty, "basefont"},
      {"center", TE::center(primHtml("c")), Kind::Content, "center"},
      {"dir", TE::dir(primHtml("c")), Kind::Content, "dir"},
      {"font", TE::font(primHtml("c")), Kind::Content, "font"},
      {"iframe", TE::iframe(primHtml("c")), Kind::Content, "iframe"},
      {"isindex", TE::isindex, Kind::Empty, "isindex"},
      {"strike", TE::strike(primHtml("c")), Kind::Content, "strike"},
      {"themenu", TE::themenu(primHtml("c")), Kind::Content, "menu"},
      {"underline", TE::underline(primHtml("c")), Kind::Content, "u"},
  };
  EXPECT_EQ(elements.size(), 10u);
  checkElements(elements);
  const std::vector<AttributeRow> attributes = {
      {"alink", TA::alink("<v>"), TA::alink_s, Kind::String, "alink"},
      {"background", TA::background("<v>"), TA::background_s, Kind::String, "background"},
      {"bgcolor", TA::bgcolor("<v>"), TA::bgcolor_s, Kind::String, "bgcolor"},
      {"clear", TA::clear("<v>"), TA::clear_s, Kind::String, "clear"},
      {"code", TA::code("<v>"), TA::code_s, Kind::String, "code"},
      {"color", TA::color("<v>"), TA::color_s, Kind::String, "color"},
      {"compact", TA::compact, TA::compact_s, Kind::Flag, "compact"},
      {"face", TA::face("<v>"), TA::face_s, Kind::String, "face"},
      {"hspace", TA::hspace(-7), TA::hspace_s, Kind::Number, "hspace"},
      {"link", TA::link("<v>"), TA::link_s, Kind::String, "link"},
      {"noshade", TA::noshade, TA::noshade_s, Kind::Flag, "noshade"},
      {"nowrap", TA::nowrap, TA::nowrap_s, Kind::Flag, "nowrap"},
      {"start", TA::start(-7), TA::start_s, Kind::Number, "start"},
      {"target", TA::target("<v>"), TA::target_s, Kind::String, "target"},
      {"text", TA::text("<v>"), TA::text_s, Kind::String, "text"},
      {"version", TA::version("<v>"), TA::version_s, Kind::String, "version"},
      {"vlink", TA::vlink("<v>"), TA::vlink_s, Kind::String, "vlink"},
      {"vspace", TA::vspace(-7), TA::vspace_s, Kind::Number, "vspace"},
  };
  EXPECT_EQ(attributes.size(), 18u);
  checkAttributes(attributes);
  // The colour constants are string views whose text equals their own colour name, so they can be
  // passed straight to bgcolor or color.
  const std::vector<std::pair<std::string, std::string_view>> colours = {
      {"aqua", TA::aqua},
      {"black", TA::black},
      {"blue", TA::blue},
      {"fuchsia", TA::fuchsia},
      {"gray", TA::gray},
      {"green", TA::green},
      {"lime", TA::lime},
      {"maroon", TA::maroon},
      {"navy", TA::navy},
      {"olive", TA::olive},
      {"purple", TA::purple},
      {"red", TA::red},
      {"silver", TA::silver},
      {"teal", TA::teal},
      {"white", TA::white},
      {"yellow", TA::yellow},
  };
  EXPECT_EQ(colours.size(), 16u);
  for (const auto& [name, value] : colours) EXPECT_EQ(name, value);
}

// frame is a Content row here, so given "c" it writes open and close tags; given noHtml it renders
// self-closed, as the worked examples show.
TEST(Vocabulary, FramesetElementsAndAttributes) {
  const std::vector<ElementRow> elements = {
      {"frame", FE::frame(primHtml("c")), Kind::Content, "frame"},
      {"frameset", FE::frameset(primHtml("c")), Kind::Content, "frameset"},
      {"noframes", FE::noframes(primHtml("c")), Kind::Content, "noframes"},
  };
  EXPECT_EQ(elements.size(), 3u);
  checkElements(elements);
  const std::vector<AttributeRow> attributes = {
      {"frameborder", FA::frameborder(-7), FA::frameborder_s, Kind::Number, "frameborder"},
      {"marginheight", FA::marginheight(-7), FA::marginheight_s, Kind::Number, "marginheight"},
      {"marginwidth", FA::marginwidth(-7), FA::marginwidth_s, Kind::Number, "marginwidth"},
      {"noresize", FA::noresize, FA::noresize_s, Kind::Flag, "noresize"},
      {"scrolling", FA::scrolling("<v>"), FA::scrolling_s, Kind::String, "scrolling"},
  };
  EXPECT_EQ(attributes.size(), 5u);
  checkAttributes(attributes);
}

// Renders builders reached through the top namespace alone, including Transitional ones such as
// code and link and Frameset ones such as frameset and noresize, which the top module must export.
TEST(Vocabulary, WorkedExamples) {
  using namespace tessaly::Text::XHtml;  // the whole vocabulary through the top module
  struct Case {
    const char* name;
    Html html;
    std::string compact;
  };
  // Attributes keep the order given. An '&' in a value becomes &amp;, and a negative colspan is
  // written unchanged. With noHtml, col, frame and link close themselves, while div, td, span,
  // style, menu and table still write both tags.
  const std::vector<Case> cases = {
      {"anchor", withAttrs(anchor, {href("a.html?x=1&y=2")})(std::string("go")), "<a href=\"a.html?x=1&amp;y=2\">go</a>"},
      {"image", withAttrs(image, {src("i.png"), alt("pic")}), "<img src=\"i.png\" alt=\"pic\" />"},
      {"table", withAttrs(table, {border(0), cellpadding(0), cellspacing(2)})(noHtml),
       "<table border=\"0\" cellpadding=\"0\" cellspacing=\"2\"></table>"},
      {"spans", withAttrs(td, {colspan(-1), width("100%")})(noHtml), "<td colspan=\"-1\" width=\"100%\"></td>"},
      {"flag and colour", withAttrs(input, {checked, bgcolor(white)}), "<input checked=\"checked\" bgcolor=\"white\" />"},
      {"div", thediv(noHtml), "<div></div>"},
      {"col empty", col(noHtml), "<col />"},
      {"col with content", col(std::string("x")), "<col>x</col>"},
      {"frame and link empty", frame(noHtml) + thelink(noHtml), "<frame /><link />"},
      {"br", br, "<br />"},
      {"head and title", header(thetitle(std::string("t"))), "<head><title>t</title></head>"},
      {"title attribute", withAttrs(thespan, {title("t"), thestyle("s")})(noHtml), "<span title=\"t\" style=\"s\"></span>"},
      {"style element", style(noHtml), "<style></style>"},
      {"code", withAttrs(thecode, {code("c"), link("l")})(noHtml), "<code code=\"c\" link=\"l\"></code>"},
      {"menu element", themenu(noHtml), "<menu></menu>"},
      {"frameset", withAttrs(frameset, {frameborder(1), noresize, scrolling("no")})(noHtml),
       "<frameset frameborder=\"1\" noresize=\"noresize\" scrolling=\"no\"></frameset>"},
  };
  // Each case is checked alone, with its name as trace, so one wrong case does not hide the
  // others.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(showHtmlFragment(c.html), c.compact);
  }
}

// Each flavour namespace provides its own showHtml, prettyHtml and renderHtml, which differ in the
// declaration written before the root element and in how lines are laid out.
TEST(Vocabulary, FlavourModulesOfferTheirVocabularies) {
  namespace S = tessaly::Text::XHtml::Strict;
  namespace T = tessaly::Text::XHtml::Transitional;
  namespace F = tessaly::Text::XHtml::Frameset;
  // The Strict page is only checked from its root element onward; its declaration is checked in
  // the next test.
  const std::string s = S::showHtml(S::paragraph(std::string("x")));
  const std::string t = T::showHtml(T::center(std::string("x")));
  const std::string f = F::showHtml(F::frameset(F::frame(noHtml)));
  // showHtml wraps the content in an html root with the XHTML namespace and adds no line breaks.
  EXPECT_EQ(s.substr(s.find("<html")), "<html xmlns=\"http://www.w3.org/1999/xhtml\"><p>x</p></html>");
  // rfind with position 0 can match only at the start, so comparing its result to 0 is a prefix
  // check.
  EXPECT_EQ(t.rfind(std::string(T::docType), 0), 0u);
  EXPECT_NE(t.find("<center>x</center>"), std::string::npos);
  EXPECT_EQ(std::string(T::docType),
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
  EXPECT_EQ(std::string(F::docType),
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Frameset//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd\">");
  EXPECT_EQ(f, std::string(F::docType) + "<html xmlns=\"http://www.w3.org/1999/xhtml\"><frameset><frame /></frameset></html>");
  // The top namespace's showHtml starts with the Transitional declaration.
  EXPECT_EQ(tessaly::Text::XHtml::showHtml(noHtml).rfind(std::string(T::docType), 0), 0u);
  // prettyHtml puts the declaration and each tag on its own line and ends with a newline.
  EXPECT_EQ(T::prettyHtml(noHtml), std::string(T::docType) + "\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n</html>\n");
  // renderHtml breaks the line before each tag's closing '>' rather than between tags.
  EXPECT_EQ(F::renderHtml(noHtml), std::string(F::docType) + "\n<html xmlns=\"http://www.w3.org/1999/xhtml\"\n></html\n>\n");
}

// Every flavour's page renderers, for an Html and for a value converted with toHtml, write
// that flavour's own declaration before the root element's rendering.
TEST(Vocabulary, EveryFlavourWritesItsOwnDeclaration) {
  // Holds the six page renderers of one flavour as std::function values so the three namespaces
  // can be walked in one loop; the Text members take a plain string, which the renderers escape.
  struct Flavour {
    const char* name;
    std::string_view docType;
    std::function<std::string(const Html&)> show, render, pretty;
    std::function<std::string(const std::string&)> showText, renderText, prettyText;
  };
// #NS turns the qualified namespace into the flavour's name, and the lambdas pick the Html or
// string overload of each renderer.
#define VOCABULARY_TEST_FLAVOUR(NS)                                                                                                                                                                                                                                                                            \
  Flavour {                                                                                                                                                                                                                                                                                                    \
#NS,                                                                                                                                                                                                                                                                                                       \
        NS::docType,                                                                                                                                                                                                                                                                                           \
        [](const Html& h) { return NS::showHtml(h); },                                                                                                                                                                                                                                                         \
                                                    [](const Html& h) { return NS::renderHtml(h); },                                                                                                                                                                                                           \
                                                                                                  [](const Html& h) { return NS::prettyHtml(h); },                                                                                                                                                             \
                                                                                                                                                [](const std::string& s) { return NS::showHtml(s); },                                                                                                          \
                                                                                                                                                                                                   [](const std::string& s) { return NS::renderHtml(s); },                                                     \
                                                                                                                                                                                                                                                        [](const std::string& s) { return NS::prettyHtml(s); } \
  }
  const std::vector<Flavour> flavours = {VOCABULARY_TEST_FLAVOUR(tessaly::Text::XHtml::Strict),
                                         VOCABULARY_TEST_FLAVOUR(tessaly::Text::XHtml::Transitional),
                                         VOCABULARY_TEST_FLAVOUR(tessaly::Text::XHtml::Frameset)};
#undef VOCABULARY_TEST_FLAVOUR
  // The '<' in the text must come out as &lt; wherever the text is rendered.
  const std::string text = "a<b";
  const Html body = SE::paragraph(text) + SE::br;
  // Collects declarations so no two flavours share one.
  std::set<std::string_view> seen;
  for (const Flavour& f : flavours) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(seen.insert(f.docType).second) << "declaration shared with another flavour";
    // Keeps the text after the last ':', so "tessaly::Text::XHtml::Frameset" gives "Frameset", and
    // the declaration must then contain "XHTML 1.0 Frameset//EN".
    const std::string flavour = std::string(f.name).substr(std::string(f.name).rfind(':') + 1);
    EXPECT_NE(f.docType.find("XHTML 1.0 " + flavour + "//EN"), std::string_view::npos);
    const std::string decl(f.docType);
    EXPECT_EQ(f.show(body), decl + "<html xmlns=\"http://www.w3.org/1999/xhtml\"><p>a&lt;b</p><br /></html>");
    // render is the declaration, a newline, the fragment rendering of mkHtml(body) and a final
    // newline. pretty adds no final newline of its own, since the pretty fragment ends with one,
    // as the earlier prettyHtml check shows.
    EXPECT_EQ(f.render(body), decl + "\n" + renderHtmlFragment(mkHtml(body)) + "\n");
    EXPECT_EQ(f.pretty(body), decl + "\n" + prettyHtmlFragment(mkHtml(body)));
    // Text given as a string is escaped and placed straight inside the root element, with no
    // wrapping tag.
    EXPECT_EQ(f.showText(text), decl + "<html xmlns=\"http://www.w3.org/1999/xhtml\">a&lt;b</html>");
    // The string overloads must agree with the Html overloads applied to toHtml of the same text.
    EXPECT_EQ(f.renderText(text), f.render(toHtml(text)));
    EXPECT_EQ(f.prettyText(text), f.pretty(toHtml(text)));
  }
}

}  // namespace
