#pragma once
// The one exception type of every library: the system's exact message and, for errors
// raised by library code, the place of the raise.

#include <exception>
#include <optional>
#include <source_location>
#include <string>
#include <utility>

namespace zelbase {

// The place of a raise: std::source_location where the standard library offers it; Clang
// 14 with libstdc++ 12 gets an equivalent of our own (that library's header needs a
// compiler built-in Clang 14 lacks).
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          const char* function = __builtin_FUNCTION(),
                                          unsigned line = __builtin_LINE(),
                                          unsigned column = __builtin_COLUMN()) noexcept {
    SourceLocation l;
    l.file_ = file;
    l.function_ = function;
    l.line_ = line;
    l.column_ = column;
    return l;
  }
  constexpr SourceLocation() noexcept = default;
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return column_; }

private:
  const char* file_ = "";
  const char* function_ = "";
  unsigned line_ = 0;
  unsigned column_ = 0;
};
#endif

class Error : public std::exception {
public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, SourceLocation where)
      : message_(std::move(message)), where_(where) {}

  // The message alone, never the location.
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }
  const std::optional<SourceLocation>& location() const noexcept { return where_; }

private:
  std::string message_;
  std::optional<SourceLocation> where_;
};

// Forcing a deferred value from inside its own computation.
class LoopError : public Error {
public:
  LoopError() : Error("<<loop>>") {}
};

// A text that does not read as a value: no complete parse, or more than one.
class ReadError : public Error {
public:
  enum class Kind { NoParse, Ambiguous };
  explicit ReadError(Kind kind)
      : Error(kind == Kind::NoParse ? "read: no parse" : "read: ambiguous parse"), kind_(kind) {}
  Kind kind() const noexcept { return kind_; }

private:
  Kind kind_;
};

// Raises an error raised by library code: the message and the caller's location.
[[noreturn]] inline void raise(std::string message,
                               SourceLocation where = SourceLocation::current()) {
  throw Error(std::move(message), where);
}

// Raises a standard failure that carries its message alone (empty-structure folds, parse
// failures).
[[noreturn]] inline void raiseMessage(std::string message) { throw Error(std::move(message)); }

// The standard library's undefined-value error, with the location of the code that is
// never meant to run.
[[noreturn]] inline void undefined(SourceLocation where = SourceLocation::current()) {
  throw Error("undefined", where);
}

}  // namespace zelbase
