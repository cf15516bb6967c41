#pragma once
// The one exception type of every library: the system's exact message and, for errors
// raised by library code, the place of the raise and what the raise knew beside its
// message (a key's text form, an index and the length it had to fall within, a position
// in the input read).

#include <cstdint>
#include <exception>
#include <optional>
#include <source_location>
#include <string>
#include <utility>

namespace zelbase {

// The place of a raise. One class of our own for every compiler, so that an Error has the
// same layout in every build: an error raised inside a library built by one compiler is
// caught by code built by another. Filled in by the compiler's built-ins, the same ones
// std::source_location uses; converts from std::source_location where that exists.
class SourceLocation {
public:
#if defined(__cpp_lib_source_location)
  [[nodiscard]] static constexpr SourceLocation current(
      std::source_location l = std::source_location::current()) noexcept {
    return SourceLocation(l);
  }
#else
  [[nodiscard]] static constexpr SourceLocation current(const char* file = __builtin_FILE(),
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
#endif
  constexpr SourceLocation() noexcept = default;
#if defined(__cpp_lib_source_location)
  constexpr SourceLocation(const std::source_location& l) noexcept
      : file_(l.file_name()), function_(l.function_name()), line_(l.line()), column_(l.column()) {}
#endif
  [[nodiscard]] constexpr const char* file_name() const noexcept { return file_; }
  [[nodiscard]] constexpr const char* function_name() const noexcept { return function_; }
  [[nodiscard]] constexpr unsigned line() const noexcept { return line_; }
  [[nodiscard]] constexpr unsigned column() const noexcept { return column_; }

private:
  const char* file_ = "";
  const char* function_ = "";
  unsigned line_ = 0;
  unsigned column_ = 0;
};

// The layout every compiler must agree on (checked here, and by the tests of a client
// built by another compiler).
static_assert(sizeof(SourceLocation) == 2 * sizeof(const char*) + 2 * sizeof(unsigned));

// What a raise knows beside its fixed message, for callers that want more than what():
// the text form of the key or element that was not found (empty when there is none or the
// type has no text form), the position that failed (an index, or an offset in bytes into
// an input that did not read) and the length it had to fall within (the size of the
// structure indexed). Filled only when raising; never part of the message.
struct ErrorInfo {
  std::string detail{};
  std::optional<std::int64_t> position{};
  std::optional<std::int64_t> length{};
};

// Standard types only, as the location: one layout for every compiler.
static_assert(sizeof(ErrorInfo) == sizeof(std::string) + 2 * sizeof(std::optional<std::int64_t>));

class Error : public std::exception {
public:
  explicit Error(std::string message);
  Error(std::string message, SourceLocation where);
  Error(std::string message, ErrorInfo info);
  Error(std::string message, SourceLocation where, ErrorInfo info);
  Error(const Error&);
  Error(Error&&) noexcept;
  Error& operator=(const Error&);
  Error& operator=(Error&&) noexcept;
  ~Error() override;

  // The message alone, never the location nor the details.
  [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }
  [[nodiscard]] const std::string& message() const noexcept { return message_; }
  [[nodiscard]] const std::optional<SourceLocation>& location() const noexcept { return where_; }

  // The details the raise carried (see ErrorInfo); empty / none when it carried none.
  [[nodiscard]] const std::string& detail() const noexcept { return info_.detail; }
  [[nodiscard]] std::optional<std::int64_t> position() const noexcept { return info_.position; }
  [[nodiscard]] std::optional<std::int64_t> length() const noexcept { return info_.length; }
  [[nodiscard]] const ErrorInfo& info() const noexcept { return info_; }

private:
  std::string message_;
  std::optional<SourceLocation> where_;
  ErrorInfo info_;
};

// Forcing a deferred value from inside its own computation.
class LoopError : public Error {
public:
  LoopError();
  LoopError(const LoopError&);
  LoopError(LoopError&&) noexcept;
  LoopError& operator=(const LoopError&);
  LoopError& operator=(LoopError&&) noexcept;
  ~LoopError() override;
};

// A text that does not read as a value: no complete parse, or more than one. A reader that
// knows where the input stopped reading gives that offset as the position.
class ReadError : public Error {
public:
  enum class Kind { NoParse,
                    Ambiguous };
  explicit ReadError(Kind kind, std::optional<std::int64_t> position = std::nullopt);
  ReadError(const ReadError&);
  ReadError(ReadError&&) noexcept;
  ReadError& operator=(const ReadError&);
  ReadError& operator=(ReadError&&) noexcept;
  ~ReadError() override;
  [[nodiscard]] Kind kind() const noexcept { return kind_; }

private:
  Kind kind_;
};

// Raises an error raised by library code: the message and the caller's location.
[[noreturn]] void raise(std::string message, SourceLocation where = SourceLocation::current());

// The same, with what the raise knows beside the message:
//     zelbase::raise("Map.elemAt: index out of range", {.position = i, .length = n}, where);
[[noreturn]] void raise(std::string message, ErrorInfo info, SourceLocation where = SourceLocation::current());

// Raises a standard failure that carries its message alone (empty-structure folds, parse
// failures).
[[noreturn]] void raiseMessage(std::string message);

// The standard library's undefined-value error, with the location of the code that is
// never meant to run.
[[noreturn]] void undefined(SourceLocation where = SourceLocation::current());

}  // namespace zelbase
