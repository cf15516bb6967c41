/*
 * Connects Quillmar documents and their parts to the platform's type classes and to C++ output.
 * Show for Mode, Style and TextDetails hands off to the module's own show functions, while
 * AnnotDetails and Span are written here in constructor form. A document's Show, stream output and
 * std::format all render it through core::renderAppend on its representation, so the three give
 * the same text. Semigroup appends with beside, and Monoid's empty is a default-constructed
 * document. Each stream operator first builds its text in a std::string and then writes it with
 * one unformatted call through detail::writeText.
 */
#pragma once
// Part of the module pellow::Text::PrettyPrint::Annotated::Quillmar (included by
// Quillmar.hpp): the instances of the platform layer (NFData, Show, Semigroup, Monoid),
// stream output and std::format for documents and their parts.
//
// Representation: a document shows, streams and formats as its rendering in the default
// style. Recursion: none.

#include <iosfwd>
#include <string>
#include <string_view>
#include <version>
#if defined(__cpp_lib_format)
#include <format>
#endif

#include "zelbase/NFData.hpp"
#include "zelbase/Semigroup.hpp"
#include "zelbase/Show.hpp"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Render.hpp"

// NFData evaluates a document fully by handing it to rnfDoc.
template <class A>
struct zelbase::NFData<pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>> {
  static void rnf(const pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>& d) {
    pellow::Text::PrettyPrint::Annotated::Quillmar::rnfDoc(d);
  }
};

// Text forms.
template <>
struct zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::Mode>
    : zelbase::ShowBase<zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::Mode>,
                        pellow::Text::PrettyPrint::Annotated::Quillmar::Mode> {
  static void showsPrec(int, pellow::Text::PrettyPrint::Annotated::Quillmar::Mode m, std::string& out) {
    out += pellow::Text::PrettyPrint::Annotated::Quillmar::showMode(m);
  }
};
template <>
struct zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::Style>
    : zelbase::ShowBase<zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::Style>,
                        pellow::Text::PrettyPrint::Annotated::Quillmar::Style> {
  static void showsPrec(int d, const pellow::Text::PrettyPrint::Annotated::Quillmar::Style& s, std::string& out) {
    pellow::Text::PrettyPrint::Annotated::Quillmar::showsPrecStyle(d, s, out);
  }
};
template <>
struct zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::TextDetails>
    : zelbase::ShowBase<zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::TextDetails>,
                        pellow::Text::PrettyPrint::Annotated::Quillmar::TextDetails> {
  static void showsPrec(int d, const pellow::Text::PrettyPrint::Annotated::Quillmar::TextDetails& t,
                        std::string& out) {
    pellow::Text::PrettyPrint::Annotated::Quillmar::showsPrecTextDetails(d, t, out);
  }
};
template <class A>
struct zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::AnnotDetails<A>>
    : zelbase::ShowBase<zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::AnnotDetails<A>>,
                        pellow::Text::PrettyPrint::Annotated::Quillmar::AnnotDetails<A>> {
  static void showsPrec(int d, const pellow::Text::PrettyPrint::Annotated::Quillmar::AnnotDetails<A>& x,
                        std::string& out) {
    // AnnotStart has no argument, so it is never parenthesised, whatever the precedence d.
    if (x.isAnnotStart()) {
      out += "AnnotStart";
      return;
    }
    // At precedence 11 or above, the constructor form is wrapped in parentheses, as when it is the
    // argument of another constructor. The arguments inside are shown at 11, so a nested
    // constructor form gets its own parentheses.
    zelbase::showParen(d >= 11, out, [&] {
      if (x.isNoAnnot()) {
        out += "NoAnnot ";
        pellow::Text::PrettyPrint::Annotated::Quillmar::showsPrecTextDetails(11, x.text(), out);
        out += ' ';
        zelbase::showsPrec(11, x.width(), out);
      } else {
        out += "AnnotEnd ";
        zelbase::showsPrec(11, x.annotation(), out);
      }
    });
  }
};
template <class A>
struct zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::Span<A>>
    : zelbase::ShowBase<zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::Span<A>>,
                        pellow::Text::PrettyPrint::Annotated::Quillmar::Span<A>> {
  static void showsPrec(int d, const pellow::Text::PrettyPrint::Annotated::Quillmar::Span<A>& s, std::string& out) {
    // The record form is parenthesised at precedence 11 or above. Its fields are shown at 0
    // because the commas and the braces already delimit them.
    zelbase::showParen(d >= 11, out, [&] {
      out += "Span {spanStart = ";
      zelbase::showsPrec(0, s.spanStart, out);
      out += ", spanLength = ";
      zelbase::showsPrec(0, s.spanLength, out);
      out += ", spanAnnotation = ";
      // The annotation is forced to its value before it is shown.
      zelbase::showsPrec(0, s.spanAnnotation.force(), out);
      out += '}';
    });
  }
};
// A document shows as its rendering, whatever the precedence.
template <class A>
struct zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>>
    : zelbase::ShowBase<zelbase::Show<pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>>,
                        pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>> {
  // Precedence is ignored, so a document nested in another form never gets parentheses.
  static void showsPrec(int, const pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>& d, std::string& out) {
    pellow::Text::PrettyPrint::Annotated::Quillmar::core::renderAppend(d.rep(), out);
  }
};

// Semigroup (`<>`) and Monoid (empty).
template <class A>
struct zelbase::Semigroup<pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>>
    : zelbase::SemigroupDefaults<zelbase::Semigroup<pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>>,
                                 pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>> {
  static pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A> append(
      const pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>& a,
      const pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>& b) {
    return pellow::Text::PrettyPrint::Annotated::Quillmar::beside(a, b);
  }
};
template <class A>
struct zelbase::Monoid<pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>>
    : zelbase::MonoidDefaults<zelbase::Monoid<pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>>,
                              pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>> {
  // The empty element is the default-constructed document.
  static pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A> mempty() { return {}; }
};

namespace pellow::Text::PrettyPrint::Annotated::Quillmar {

namespace detail {
template <class Traits>
std::basic_ostream<char, Traits>& writeText(std::basic_ostream<char, Traits>& os, const std::string& s) {
  // ostream::write is unformatted output, so the stream's width and fill settings do not pad the
  // text as operator<< on a string would.
  return os.write(s.data(), static_cast<std::streamsize>(s.size()));
}
}  // namespace detail
// Streams write the text forms; a document writes its rendering in the default style.
template <class Traits, class A>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& os, const Doc<A>& d) {
  // The whole rendering is built first, then sent to the stream in one write.
  std::string out;
  core::renderAppend(d.rep(), out);
  return detail::writeText(os, out);
}
template <class Traits>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& os, Mode m) {
  return detail::writeText(os, showMode(m));
}
template <class Traits>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& os, const Style& s) {
  std::string out;
  // At precedence 0 the outermost form gets no parentheses.
  showsPrecStyle(0, s, out);
  return detail::writeText(os, out);
}
template <class Traits>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& os, const TextDetails& t) {
  std::string out;
  // At precedence 0 the outermost form gets no parentheses.
  showsPrecTextDetails(0, t, out);
  return detail::writeText(os, out);
}
template <class Traits, class A>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& os, const AnnotDetails<A>& d) {
  // This reuses the Show instance above through zelbase::show, so stream output matches the shown
  // form.
  return detail::writeText(os, zelbase::show(d));
}
template <class Traits, class A>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& os, const Span<A>& s) {
  // This reuses the Show instance above through zelbase::show, so stream output matches the shown
  // form.
  return detail::writeText(os, zelbase::show(s));
}

}  // namespace pellow::Text::PrettyPrint::Annotated::Quillmar

#if defined(__cpp_lib_format)
// std::format writes a document's rendering in the default style, with the options of a
// string (width, fill, alignment, precision).
template <class A>
struct std::formatter<pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>, char>
    : std::formatter<std::string_view, char> {
  template <class Context>
  auto format(const pellow::Text::PrettyPrint::Annotated::Quillmar::Doc<A>& d, Context& ctx) const {
    std::string out;
    // The rendering goes into a local string that lives until the base formatter has written it.
    pellow::Text::PrettyPrint::Annotated::Quillmar::core::renderAppend(d.rep(), out);
    // The inherited string_view formatter has already parsed the format spec, so width, fill,
    // alignment and precision apply to the rendered text. For example, a precision of 3 keeps only
    // its first three characters.
    return std::formatter<std::string_view, char>::format(std::string_view(out), ctx);
  }
};
#endif
