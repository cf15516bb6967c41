#pragma once
// The makers of the vocabularies. Each vocabulary header lists its elements and its
// attributes once, as X-macro lists, and declares them with
// TESSALY_XHTML_DECLARE_ELEMENTS(list) and TESSALY_XHTML_DECLARE_ATTRIBUTES(list) in its
// namespace; its flavour's source file defines them from the same lists with the DEFINE
// forms.
//
// An element list is list(CONTENT, EMPTY) with entries CONTENT(builder, "name"), a
// TagBuilder (a function from content to one tag), and EMPTY(builder, "name"), a constant
// fragment written in the empty-element form. An attribute list is list(TEXT, NUMBER,
// FLAG): TEXT(builder, "name") takes text (escaped when the attribute is made), NUMBER a
// machine integer, and FLAG is a constant whose value is its own name; every attribute
// also has the constant builder_s holding the name it writes.

#include <cstdint>
#include <string>
#include <string_view>

#include "tessaly/Text/XHtml/Internals.hpp"

#define TESSALY_XHTML_DECLARE_ELEMENTS(list) \
  list(TESSALY_XHTML_DECLARE_CONTENT_ELEMENT, TESSALY_XHTML_DECLARE_EMPTY_ELEMENT)
#define TESSALY_XHTML_DEFINE_ELEMENTS(list) \
  list(TESSALY_XHTML_DEFINE_CONTENT_ELEMENT, TESSALY_XHTML_DEFINE_EMPTY_ELEMENT)

#define TESSALY_XHTML_DECLARE_ATTRIBUTES(list)                                                   \
  list(TESSALY_XHTML_ATTRIBUTE_NAME, TESSALY_XHTML_ATTRIBUTE_NAME, TESSALY_XHTML_ATTRIBUTE_NAME) \
      list(TESSALY_XHTML_DECLARE_TEXT_ATTRIBUTE, TESSALY_XHTML_DECLARE_NUMBER_ATTRIBUTE,         \
           TESSALY_XHTML_DECLARE_FLAG_ATTRIBUTE)
#define TESSALY_XHTML_DEFINE_ATTRIBUTES(list)                                      \
  list(TESSALY_XHTML_DEFINE_TEXT_ATTRIBUTE, TESSALY_XHTML_DEFINE_NUMBER_ATTRIBUTE, \
       TESSALY_XHTML_DEFINE_FLAG_ATTRIBUTE)

// Elements.
#define TESSALY_XHTML_DECLARE_CONTENT_ELEMENT(builder, name) \
  extern const ::tessaly::Text::XHtml::Internals::TagBuilder builder;
#define TESSALY_XHTML_DECLARE_EMPTY_ELEMENT(builder, name) \
  extern const ::tessaly::Text::XHtml::Internals::Html& builder;

// The vocabulary's heads are permanent: the tags a builder makes refer to them uncounted.
#define TESSALY_XHTML_DEFINE_CONTENT_ELEMENT(builder, name) \
  const ::tessaly::Text::XHtml::Internals::TagBuilder builder{::tessaly::Text::XHtml::Internals::detail::permanent, name};
// Never destroyed: pages may be rendered while static objects are destroyed at exit.
#define TESSALY_XHTML_DEFINE_EMPTY_ELEMENT(builder, name)  \
  const ::tessaly::Text::XHtml::Internals::Html& builder = \
      *new ::tessaly::Text::XHtml::Internals::Html(::tessaly::Text::XHtml::Internals::itag(name));

// Attributes.
#define TESSALY_XHTML_ATTRIBUTE_NAME(builder, name) inline constexpr std::string_view builder##_s = name;

#define TESSALY_XHTML_DECLARE_TEXT_ATTRIBUTE(builder, name) \
  [[nodiscard]] ::tessaly::Text::XHtml::Internals::HtmlAttr builder(std::string_view value);
#define TESSALY_XHTML_DECLARE_NUMBER_ATTRIBUTE(builder, name) \
  [[nodiscard]] ::tessaly::Text::XHtml::Internals::HtmlAttr builder(std::int64_t value);
#define TESSALY_XHTML_DECLARE_FLAG_ATTRIBUTE(builder, name) \
  extern const ::tessaly::Text::XHtml::Internals::HtmlAttr builder;

#define TESSALY_XHTML_DEFINE_TEXT_ATTRIBUTE(builder, name)                              \
  ::tessaly::Text::XHtml::Internals::HtmlAttr builder(std::string_view value) {         \
    return ::tessaly::Text::XHtml::Internals::strAttr(std::string(builder##_s), value); \
  }
#define TESSALY_XHTML_DEFINE_NUMBER_ATTRIBUTE(builder, name)                            \
  ::tessaly::Text::XHtml::Internals::HtmlAttr builder(std::int64_t value) {             \
    return ::tessaly::Text::XHtml::Internals::intAttr(std::string(builder##_s), value); \
  }
#define TESSALY_XHTML_DEFINE_FLAG_ATTRIBUTE(builder, name)    \
  const ::tessaly::Text::XHtml::Internals::HtmlAttr builder = \
      ::tessaly::Text::XHtml::Internals::emptyAttr(std::string(builder##_s));
