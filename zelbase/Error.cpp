// Errors are built and thrown here, once for the whole program: the constructors, the
// class's virtual table and type information live in this library, not in every file that
// raises or catches one.

#include "zelbase/Error.hpp"

#include <string>
#include <utility>

namespace zelbase {

Error::Error(std::string message) : message_(std::move(message)) {}
Error::Error(std::string message, SourceLocation where) : message_(std::move(message)), where_(where) {}
Error::Error(std::string message, ErrorInfo info) : message_(std::move(message)), info_(std::move(info)) {}
Error::Error(std::string message, SourceLocation where, ErrorInfo info)
    : message_(std::move(message)), where_(where), info_(std::move(info)) {}
Error::Error(const Error&) = default;
Error::Error(Error&&) noexcept = default;
Error& Error::operator=(const Error&) = default;
Error& Error::operator=(Error&&) noexcept = default;
Error::~Error() = default;

// Carries only the fixed message "<<loop>>", with no location and no details.
LoopError::LoopError() : Error("<<loop>>") {}
LoopError::LoopError(const LoopError&) = default;
LoopError::LoopError(LoopError&&) noexcept = default;
LoopError& LoopError::operator=(const LoopError&) = default;
LoopError& LoopError::operator=(LoopError&&) noexcept = default;
LoopError::~LoopError() = default;

// The message depends on kind alone; position is stored as ErrorInfo's position with detail and
// length left empty, so what() never shows the offset.
ReadError::ReadError(Kind kind, std::optional<std::int64_t> position)
    : Error(kind == Kind::NoParse ? "read: no parse" : "read: ambiguous parse", ErrorInfo{{}, position, {}}),
      kind_(kind) {}
ReadError::ReadError(const ReadError&) = default;
ReadError::ReadError(ReadError&&) noexcept = default;
ReadError& ReadError::operator=(const ReadError&) = default;
ReadError& ReadError::operator=(ReadError&&) noexcept = default;
ReadError::~ReadError() = default;

// The default where is evaluated at the caller in the header's declaration, so the location is the
// raising code's, not this file's.
void raise(std::string message, SourceLocation where) { throw Error(std::move(message), where); }

void raise(std::string message, ErrorInfo info, SourceLocation where) {
  throw Error(std::move(message), where, std::move(info));
}

// Nothing but the message is recorded, so location() on the thrown error is empty.
void raiseMessage(std::string message) { throw Error(std::move(message)); }

// The message is exactly "undefined"; only the location tells which code ran.
void undefined(SourceLocation where) { throw Error("undefined", where); }

}  // namespace zelbase
