#pragma once
// The element builders of the Strict vocabulary (69 content elements, 8 empty elements).
// A content element is a TagBuilder (a function from content to one tag); an empty element
// is a constant fragment. Attributes are added with withAttrs, content by calling the
// builder (or with nest).

#include "tessaly/Text/XHtml/Internals.hpp"

namespace tessaly::Text::XHtml::Strict::Elements {

using Internals::Html;
using Internals::TagBuilder;

extern const TagBuilder abbr;
extern const TagBuilder acronym;
extern const TagBuilder address;
extern const TagBuilder anchor;  // <a>
extern const Html& area;  // <area />
extern const TagBuilder bdo;
extern const TagBuilder big;
extern const TagBuilder blockquote;
extern const TagBuilder body;
extern const TagBuilder bold;  // <b>
extern const Html& br;  // <br />
extern const TagBuilder button;
extern const TagBuilder caption;
extern const TagBuilder cite;
extern const TagBuilder col;
extern const TagBuilder colgroup;
extern const TagBuilder ddef;  // <dd>
extern const TagBuilder define;  // <dfn>
extern const TagBuilder del;
extern const TagBuilder dlist;  // <dl>
extern const TagBuilder dterm;  // <dt>
extern const TagBuilder emphasize;  // <em>
extern const TagBuilder fieldset;
extern const TagBuilder form;
extern const TagBuilder h1;
extern const TagBuilder h2;
extern const TagBuilder h3;
extern const TagBuilder h4;
extern const TagBuilder h5;
extern const TagBuilder h6;
extern const TagBuilder header;  // <head>
extern const Html& hr;  // <hr />
extern const Html& image;  // <img />
extern const Html& input;  // <input />
extern const TagBuilder ins;
extern const TagBuilder italics;  // <i>
extern const TagBuilder keyboard;  // <kbd>
extern const TagBuilder label;
extern const TagBuilder legend;
extern const TagBuilder li;
extern const Html& meta;  // <meta />
extern const TagBuilder noscript;
extern const TagBuilder object;
extern const TagBuilder olist;  // <ol>
extern const TagBuilder optgroup;
extern const TagBuilder option;
extern const TagBuilder paragraph;  // <p>
extern const Html& param;  // <param />
extern const TagBuilder pre;
extern const TagBuilder quote;  // <q>
extern const TagBuilder sample;  // <samp>
extern const TagBuilder script;
extern const TagBuilder select;
extern const TagBuilder small;
extern const TagBuilder strong;
extern const TagBuilder style;
extern const TagBuilder sub;
extern const TagBuilder sup;
extern const TagBuilder table;
extern const TagBuilder tbody;
extern const TagBuilder td;
extern const TagBuilder textarea;
extern const TagBuilder tfoot;
extern const TagBuilder th;
extern const TagBuilder thead;
extern const Html& thebase;  // <base />
extern const TagBuilder thecode;  // <code>
extern const TagBuilder thediv;  // <div>
extern const TagBuilder thehtml;  // <html>
extern const TagBuilder thelink;  // <link>
extern const TagBuilder themap;  // <map>
extern const TagBuilder thespan;  // <span>
extern const TagBuilder thetitle;  // <title>
extern const TagBuilder tr;
extern const TagBuilder tt;
extern const TagBuilder ulist;  // <ul>
extern const TagBuilder variable;  // <var>

}  // namespace tessaly::Text::XHtml::Strict::Elements
