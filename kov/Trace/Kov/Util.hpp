#pragma once
// Module kov::Trace::Kov::Util: the source span KovPos of a counted region (with its text
// form and nesting test), the 32-bit Hash with the interface KovHash that fingerprints index
// data, and the file helpers the tick-file and index-file operations rest on.
//
// Everything here is pure and thread-safe except the file helpers, which take no lock.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/Show.hpp"

#include "kov/Trace/Kov/Util/Integer.hpp"
#include "kov/Trace/Kov/Util/Time.hpp"

namespace kov::Trace::Kov::Util {

// ---------------------------------------------------------------------------------------
// Source spans

// A source span: start line, start column, end line, end column. Nothing is checked: a
// start after the end, zero and negative values are kept as given.
struct KovPos {
  std::int64_t startLine = 0;
  std::int64_t startColumn = 0;
  std::int64_t endLine = 0;
  std::int64_t endColumn = 0;

  [[nodiscard]] friend constexpr bool operator==(const KovPos&, const KovPos&) noexcept = default;
  // Lexicographic over (start line, start column, end line, end column).
  [[nodiscard]] friend constexpr auto operator<=>(const KovPos&, const KovPos&) noexcept = default;
};

// `P`: the span with the fields in field order.
[[nodiscard]] constexpr KovPos P(std::int64_t startLine, std::int64_t startColumn, std::int64_t endLine,
                                 std::int64_t endColumn) noexcept {
  return KovPos{startLine, startColumn, endLine, endColumn};
}

using KovPosTuple = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>;

[[nodiscard]] constexpr KovPos toKovPos(const KovPosTuple& t) noexcept {
  return KovPos{std::get<0>(t), std::get<1>(t), std::get<2>(t), std::get<3>(t)};
}
[[nodiscard]] constexpr KovPosTuple fromKovPos(const KovPos& p) noexcept {
  return {p.startLine, p.startColumn, p.endLine, p.endColumn};
}

// Whether a lies within b: a's start is not before b's and a's end is not after b's,
// positions compared as (line, column). Equal spans lie within each other.
[[nodiscard]] constexpr bool insideKovPos(const KovPos& a, const KovPos& b) noexcept {
  if (a.startLine < b.startLine) return false;
  if (a.startLine == b.startLine && a.startColumn < b.startColumn) return false;
  if (a.endLine > b.endLine) return false;
  if (a.endLine == b.endLine) return a.endColumn <= b.endColumn;
  return true;
}

// Appends the text form "l1:c1-l2:c2".
void showKovPos(const KovPos& p, std::string& out);

// Reads a span from the front of `in`: the text up to the first ',' (all of `in` when it has
// none) is the span, the rest (from that comma on) is returned unread. Always one result;
// the span is deferred, and a span text that does not make a span raises its error when the
// span is first used: "Read KovPos: Could not parse: " and the quoted start or end part, or
// the standard reading failure for a field that is no machine integer.
[[nodiscard]] std::pair<zelbase::Lazy<KovPos>, std::string_view> readsKovPos(std::string_view in);

// ---------------------------------------------------------------------------------------
// Hashes

// A 32-bit unsigned hash. Arithmetic works modulo 2^32; equality as numbers; no ordering.
class Hash {
public:
  constexpr Hash() noexcept = default;
  constexpr explicit Hash(std::uint32_t v) noexcept : v_(v) {}

  [[nodiscard]] constexpr std::uint32_t value() const noexcept { return v_; }

  // `fromInteger`: the low 32 bits of the two's-complement value.
  [[nodiscard]] static constexpr Hash fromInteger(std::int64_t v) noexcept {
    return Hash(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
  }
  [[nodiscard]] static Hash fromInteger(const Integer& v) noexcept {
    return Hash(static_cast<std::uint32_t>(v.low64()));
  }
  [[nodiscard]] static Hash fromInteger(const mpz_class& v) { return fromInteger(Integer(v)); }

  [[nodiscard]] friend constexpr Hash operator+(Hash a, Hash b) noexcept { return Hash(a.v_ + b.v_); }
  [[nodiscard]] friend constexpr Hash operator-(Hash a, Hash b) noexcept { return Hash(a.v_ - b.v_); }
  [[nodiscard]] friend constexpr Hash operator*(Hash a, Hash b) noexcept {
    return Hash(static_cast<std::uint32_t>(std::uint64_t{a.v_} * b.v_));
  }
  [[nodiscard]] friend constexpr Hash operator-(Hash a) noexcept { return Hash(0u - a.v_); }
  [[nodiscard]] friend constexpr bool operator==(Hash a, Hash b) noexcept = default;

private:
  std::uint32_t v_ = 0;
};

// `negate`, `abs` (the value unchanged) and `signum` (0 for 0, 1 otherwise).
[[nodiscard]] constexpr Hash negate(Hash h) noexcept { return -h; }
[[nodiscard]] constexpr Hash abs(Hash h) noexcept { return h; }
[[nodiscard]] constexpr Hash signum(Hash h) noexcept { return Hash(h.value() == 0 ? 0u : 1u); }

// The interface `KovHash`: a specialisation gives `static Hash toHash(const T&)`.
template <class T, class = void>
struct KovHash;

template <class T>
concept KovHashable = requires(const T& x) {
  { KovHash<T>::toHash(x) } -> std::same_as<Hash>;
};

template <class T>
[[nodiscard]] Hash toHash(const T& x) {
  return KovHash<T>::toHash(x);
}

// Machine integers: the low 32 bits of the two's-complement value.
template <class I>
struct KovHash<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                                   !std::is_same_v<I, char> && !std::is_same_v<I, char32_t>>> {
  [[nodiscard]] static constexpr Hash toHash(I v) noexcept {
    return Hash(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
  }
};
template <>
struct KovHash<Integer> {
  [[nodiscard]] static Hash toHash(const Integer& v) noexcept { return Hash::fromInteger(v); }
};
template <>
struct KovHash<mpz_class> {
  [[nodiscard]] static Hash toHash(const mpz_class& v) { return Hash::fromInteger(v); }
};
// Characters: the code point (a char is one byte of UTF-8; strings are hashed by their
// code points, below).
template <>
struct KovHash<char32_t> {
  [[nodiscard]] static constexpr Hash toHash(char32_t c) noexcept { return Hash(static_cast<std::uint32_t>(c)); }
};
template <>
struct KovHash<bool> {
  [[nodiscard]] static constexpr Hash toHash(bool b) noexcept { return Hash(b ? 1u : 0u); }
};
template <class A, class B>
struct KovHash<std::pair<A, B>> {
  [[nodiscard]] static Hash toHash(const std::pair<A, B>& p) {
    return Hash((Util::toHash(p.first).value() * 33u) ^ Util::toHash(p.second).value());
  }
};

// The list rule: h = 5381, then h = h * 33 xor toHash(x) for each element in order.
template <class It>
[[nodiscard]] Hash hashList(It first, It last) {
  std::uint32_t h = 5381;
  for (; first != last; ++first) h = (h * 33u) ^ Util::toHash(*first).value();
  return Hash(h);
}
template <class T, class A>
struct KovHash<std::vector<T, A>> {
  [[nodiscard]] static Hash toHash(const std::vector<T, A>& xs) { return hashList(xs.begin(), xs.end()); }
};
// A string is the list of its code points (UTF-8 decoded; a byte that does not start a
// well-formed sequence counts as the code point of its value, as its text form shows it).
[[nodiscard]] Hash hashString(std::string_view s) noexcept;
template <>
struct KovHash<std::string> {
  [[nodiscard]] static Hash toHash(const std::string& s) noexcept { return hashString(s); }
};
template <>
struct KovHash<std::u32string> {
  [[nodiscard]] static Hash toHash(const std::u32string& s) { return hashList(s.begin(), s.end()); }
};
template <>
struct KovHash<KovPos> {
  [[nodiscard]] static constexpr Hash toHash(const KovPos& p) noexcept {
    const auto u = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
    const std::uint64_t sum =
        (u(p.startLine) << 24) + (u(p.startColumn) << 16) + (u(p.endLine) << 8) + u(p.endColumn);
    return Hash(static_cast<std::uint32_t>(sum));
  }
};
template <class T>
struct KovHash<zelbase::Lazy<T>> {
  [[nodiscard]] static Hash toHash(const zelbase::Lazy<T>& x) { return Util::toHash(x.force()); }
};

// ---------------------------------------------------------------------------------------
// File helpers

// The I/O failure of the file helpers: the system's message ("<path>: <operation>: <reason>")
// and the error code of the operating system (an invalid byte sequence gives
// std::errc::illegal_byte_sequence).
class IOError : public zelbase::Error {
public:
  IOError(std::string path, std::string operation, std::error_code code, std::string reason);
  [[nodiscard]] const std::string& path() const noexcept { return path_; }
  [[nodiscard]] const std::error_code& code() const noexcept { return code_; }

private:
  std::string path_;
  std::error_code code_;
};

// Runs `action()`; an IOError raised by it runs `handler(error)` instead, whose result is
// the result. Any other exception passes unchanged.
template <class Action, class Handler>
auto catchIO(Action&& action, Handler&& handler) -> decltype(action()) {
  try {
    return std::forward<Action>(action)();
  } catch (const IOError& e) {
    return std::forward<Handler>(handler)(e);
  }
}

// The whole file, checked to be well-formed UTF-8 (its bytes unchanged). Every failure
// (missing file, no permission, a directory, an invalid byte sequence) raises IOError; the
// file is closed on every path.
[[nodiscard]] std::string readFileUtf8(const std::string& path);

// Creates the parent directories of `path` (with every missing ancestor), then writes
// `text` (well-formed UTF-8, else IOError) exactly, with no line break added, as
// detail::writeFileReplacing does: as a rule a failure or a crash leaves the earlier file
// or the new one whole, never a partial one.
void writeFileUtf8(const std::string& path, std::string_view text);

namespace detail {
// Writes `text` to the file `path` names (the directory must exist). A symbolic link is
// followed, and its target is what gets replaced. The text goes to a fresh file under a
// short name beside that target, is flushed to the disk and renamed over it, and the
// directory is flushed after; an existing file keeps its permissions. Written where it is,
// not atomically, only when nothing else can be: when its directory takes no new file or
// its name may not be replaced (another's file in a sticky directory, a mount point, after
// the fresh file took the whole text), and when it is no regular file (a device or pipe).
// Written in place, a regular file first gets room for the whole text, so that a full disk
// raises before any old byte is overwritten. IOError on failure (no space, an I/O error),
// after removing the fresh file, with the existing file as it was.
void writeFileReplacing(const std::string& path, std::string_view text);
// Whether `s` is well-formed UTF-8.
[[nodiscard]] bool isUtf8(std::string_view s) noexcept;
}  // namespace detail

std::ostream& operator<<(std::ostream& os, const KovPos& p);
std::ostream& operator<<(std::ostream& os, Hash h);

}  // namespace kov::Trace::Kov::Util

// ---------------------------------------------------------------------------------------
// Text forms

namespace zelbase {

template <>
struct Show<kov::Trace::Kov::Util::KovPos> : ShowBase<Show<kov::Trace::Kov::Util::KovPos>, kov::Trace::Kov::Util::KovPos> {
  // The precedence is ignored: a span is never parenthesised.
  static void showsPrec(int, const kov::Trace::Kov::Util::KovPos& p, std::string& out) {
    kov::Trace::Kov::Util::showKovPos(p, out);
  }
};

// Reading a span takes the text up to the first ',' and ignores the precedence. A C++ value
// is used as soon as it is read, and a general reader must be free to try a reading and drop
// it, so here a span text that makes no span gives no reading; readsKovPos keeps the span
// deferred, with its own error, for the file formats.
template <>
struct Read<kov::Trace::Kov::Util::KovPos> {
  [[nodiscard]] static ReadPrec<kov::Trace::Kov::Util::KovPos> readPrec() {
    return ReadPrec<kov::Trace::Kov::Util::KovPos>([](int, std::string_view in) {
      auto [span, rest] = kov::Trace::Kov::Util::readsKovPos(in);
      ReadResults<kov::Trace::Kov::Util::KovPos> out;
      if (span.isReady()) {
        out.emplace_back(span.force(), rest);
      } else {
        try {
          out.emplace_back(span.force(), rest);
        } catch (const Error&) {
        }
      }
      return out;
    });
  }
};

template <>
struct Show<kov::Trace::Kov::Util::Hash> : ShowBase<Show<kov::Trace::Kov::Util::Hash>, kov::Trace::Kov::Util::Hash> {
  static void showsPrec(int, kov::Trace::Kov::Util::Hash h, std::string& out) {
    Show<std::uint32_t>::showsPrec(0, h.value(), out);
  }
};

// A machine integer at the given precedence, kept modulo 2^32.
template <>
struct Read<kov::Trace::Kov::Util::Hash> {
  [[nodiscard]] static ReadPrec<kov::Trace::Kov::Util::Hash> readPrec() {
    return readPrecOf<std::int64_t>().map([](std::int64_t v) { return kov::Trace::Kov::Util::Hash::fromInteger(v); });
  }
};

template <>
struct Show<kov::Trace::Kov::Util::Integer> : ShowBase<Show<kov::Trace::Kov::Util::Integer>, kov::Trace::Kov::Util::Integer> {
  static void showsPrec(int d, const kov::Trace::Kov::Util::Integer& x, std::string& out) {
    showParen(d > 6 && x.sign() < 0, out, [&] { x.appendDecimal(out); });
  }
};

// An integer literal of any size; a negative one at precedence 6 or less.
template <>
struct Read<kov::Trace::Kov::Util::Integer> {
  [[nodiscard]] static ReadPrec<kov::Trace::Kov::Util::Integer> readPrec();
};

}  // namespace zelbase
