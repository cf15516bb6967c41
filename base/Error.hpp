#pragma once
// The one exception type of every library: the system's exact message and, for errors
// raised by library code, the place of the raise.

#include <exception>
#include <optional>
#include <source_location>
#include <string>
#include <utility>

namespace base {

class Error : public std::exception {
public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, std::source_location where)
      : message_(std::move(message)), where_(where) {}

  // The message alone, never the location.
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }
  const std::optional<std::source_location>& location() const noexcept { return where_; }

private:
  std::string message_;
  std::optional<std::source_location> where_;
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
                               std::source_location where = std::source_location::current()) {
  throw Error(std::move(message), where);
}

// Raises a standard failure that carries its message alone (empty-structure folds, parse
// failures).
[[noreturn]] inline void raiseMessage(std::string message) { throw Error(std::move(message)); }

// The standard library's undefined-value error, with the location of the code that is
// never meant to run.
[[noreturn]] inline void undefined(std::source_location where = std::source_location::current()) {
  throw Error("undefined", where);
}

}  // namespace base
