#pragma once
// The marker that rejects removed operations when the client is compiled.
//
// Whoops<"message", Args...> is a constraint that no use can satisfy; its diagnostics
// show the message. A removed operation is a function template constrained by it:
//
//     template <class A, class B>
//       requires TypeError::Whoops<"f is removed: use g", A, B>
//     void f(const A&, const B&) { TypeError::unreachable(); }
//
// Any call of f, or any naming of a specialisation of it, fails to compile with a report
// that quotes the message. The body is never reached from a program that compiles; were
// it reached, it raises zelbase::undefined() with the removed operation's own location.

#include <cstddef>
#include <source_location>

#include "zelbase/Error.hpp"

namespace vorel::Utils::Containers::Internal::TypeError {

// A message text known when the client is compiled.
template <std::size_t N>
struct Message {
  char text[N];
  constexpr Message(const char (&s)[N]) noexcept {  // NOLINT: implicit by design
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

// Never true; the dependence on Args keeps it from being decided before a use.
template <Message M, class... Args>
inline constexpr bool removedOperation = false;

// The marker: holds for no message and no arguments.
template <Message M, class... Args>
concept Whoops = removedOperation<M, Args...>;

// The body of a removed operation.
[[noreturn]] inline void unreachable(zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  zelbase::undefined(where);
}

}  // namespace vorel::Utils::Containers::Internal::TypeError
