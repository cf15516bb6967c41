#pragma once
// Force-included into the fuzz build (and only there) when the compiler and standard
// library together lack std::source_location: Clang 14 with libstdc++ 12, whose
// <source_location> needs a builtin Clang 14 does not have, so the header is empty. This
// stand-in has the same interface, filled from the location builtins Clang 14 does have.

#include <source_location>
#include <version>

#if !defined(__cpp_lib_source_location)
namespace std {

struct source_location {
  // constexpr, not consteval: Clang 14 rejects a consteval call in a default argument.
  static constexpr source_location current(unsigned line = __builtin_LINE(),
                                           unsigned column = __builtin_COLUMN(),
                                           const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION()) noexcept {
    source_location l;
    l.line_ = line;
    l.column_ = column;
    l.file_ = file;
    l.function_ = function;
    return l;
  }
  constexpr source_location() noexcept = default;

  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return column_; }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }

private:
  unsigned line_ = 0;
  unsigned column_ = 0;
  const char* file_ = "";
  const char* function_ = "";
};

}  // namespace std
#endif
