#include "kov/Trace/Kov/Util.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <random>

#include <gmpxx.h>

namespace kov::Trace::Kov::Util {

// ---------------------------------------------------------------------------------------
// Integer

Integer::Integer(const mpz_class& v) {
  if (mpz_fits_slong_p(v.get_mpz_t()) && sizeof(long) == sizeof(std::int64_t))
    small_ = mpz_get_si(v.get_mpz_t());
  else
    setBig(v);
}

Integer::Big::Big(const mpz_class& x) { mpz_init_set(v, x.get_mpz_t()); }

Integer::Big::~Big() { mpz_clear(v); }

void Integer::setBig(const mpz_class& v) { big_ = zelbase::makeRef<const Big>(v); }

void Integer::setBigUnsigned(std::uint64_t v) {
  mpz_class z;
  mpz_import(z.get_mpz_t(), 1, 1, sizeof v, 0, 0, &v);
  setBig(z);
}

mpz_class Integer::toMpz() const {
  if (big_) return mpz_class(big_->v);
  return mpz_class(static_cast<long>(small_));
}

std::uint64_t Integer::low64() const noexcept {
  if (!big_) return static_cast<std::uint64_t>(small_);
  const mpz_srcptr z = big_->v;
  // The magnitude's low limb, negated (two's complement) for a negative value.
  const std::uint64_t mag = mpz_size(z) == 0 ? 0 : static_cast<std::uint64_t>(mpz_getlimbn(z, 0));
  return mpz_sgn(z) < 0 ? 0 - mag : mag;
}

int Integer::sign() const noexcept {
  if (!big_) return (small_ > 0) - (small_ < 0);
  return mpz_sgn(big_->v);
}

int Integer::compare(const Integer& a, const Integer& b) noexcept {
  if (a.big_ && b.big_) return mpz_cmp(a.big_->v, b.big_->v);
  // A big value lies beyond every small one: its sign decides.
  if (a.big_) return mpz_sgn(a.big_->v);
  if (b.big_) return -mpz_sgn(b.big_->v);
  return (a.small_ > b.small_) - (a.small_ < b.small_);
}

void Integer::appendDecimal(std::string& out) const {
  if (!big_) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, small_);
    out.append(buf, r.ptr);
    return;
  }
  const mpz_srcptr z = big_->v;
  const std::size_t start = out.size();
  out.resize(start + mpz_sizeinbase(z, 10) + 2);
  mpz_get_str(out.data() + start, 10, z);
  out.resize(start + std::char_traits<char>::length(out.data() + start));
}

Integer Integer::fromDecimal(const char* digits, std::size_t n, bool negative) {
  // Up to 18 digits always fit in 63 bits.
  if (n <= 18) {
    std::int64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = v * 10 + (digits[i] - '0');
    return Integer(negative ? -v : v);
  }
  mpz_class z;
  z.set_str(std::string(digits, n), 10);
  if (negative) z = -z;
  return Integer(z);
}

std::ostream& operator<<(std::ostream& os, const Integer& x) { return os << x.toString(); }

// ---------------------------------------------------------------------------------------
// Spans

void showKovPos(const KovPos& p, std::string& out) {
  char buf[4 * 21 + 3];
  char* e = buf + sizeof buf;
  char* q = std::to_chars(buf, e, p.startLine).ptr;
  *q++ = ':';
  q = std::to_chars(q, e, p.startColumn).ptr;
  *q++ = '-';
  q = std::to_chars(q, e, p.endLine).ptr;
  *q++ = ':';
  q = std::to_chars(q, e, p.endColumn).ptr;
  out.append(buf, q);
}

namespace {

// A field text read as a machine integer: the common plain form ("12", " -3 ") directly,
// anything else by the standard reader. Nothing when it does not read.
std::optional<std::int64_t> fieldValue(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && zelbase::lex::isSpace(s[i])) ++i;
  std::size_t j = s.size();
  while (j > i && zelbase::lex::isSpace(s[j - 1])) --j;
  std::string_view t = s.substr(i, j - i);
  if (!t.empty() && t.size() <= 19 && (zelbase::lex::isDigit(t[0]) || (t[0] == '-' && t.size() > 1))) {
    std::int64_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    const bool plain = t[0] != '-' || zelbase::lex::isDigit(t[1]);
    if (plain && r.ec == std::errc() && r.ptr == t.data() + t.size()) return v;
  }
  return std::nullopt;
}

// A field text by the standard reading rules, in time linear in its length: any number of
// parentheses around a number ("-" and a number token, or a number token). The parentheses
// are matched here in one pass, and only the number itself goes to the standard reader, so
// deep nesting costs no more than its length.
std::int64_t readField(std::string_view s) {
  if (auto v = fieldValue(s)) return *v;
  std::size_t i = 0;
  std::size_t opens = 0;
  for (;; ++i) {
    while (i < s.size() && zelbase::lex::isSpace(s[i])) ++i;
    if (i == s.size() || s[i] != '(') break;
    ++opens;
  }
  const std::string_view from = s.substr(i);
  auto t = zelbase::lex::next(from);
  if (!t || t->first.kind == zelbase::Lexeme::Kind::End || t->first.kind == zelbase::Lexeme::Kind::Punc)
    throw zelbase::ReadError(zelbase::ReadError::Kind::NoParse);
  if (t->first.isSymbol("-")) {
    t = zelbase::lex::next(t->second);
    if (!t || t->first.kind != zelbase::Lexeme::Kind::Number) throw zelbase::ReadError(zelbase::ReadError::Kind::NoParse);
  }
  const std::string_view number = from.substr(0, static_cast<std::size_t>(t->second.data() - from.data()));
  std::string_view rest = t->second;
  for (; opens > 0; --opens) {
    auto close = zelbase::lex::punc(rest, ')');
    if (!close) throw zelbase::ReadError(zelbase::ReadError::Kind::NoParse);
    rest = *close;
  }
  if (!zelbase::lex::skipSpaces(rest).empty()) throw zelbase::ReadError(zelbase::ReadError::Kind::NoParse);
  return zelbase::read<std::int64_t>(number);
}

[[noreturn]] void couldNotParse(std::string_view part) {
  std::string msg = "Read KovPos: Could not parse: ";
  zelbase::text::showLitString(part, msg);
  zelbase::raise(std::move(msg));
}

// The span of a span text, raising the first failing step's error.
KovPos spanOf(std::string_view text) {
  const std::size_t dash = text.find('-');
  const std::string_view start = dash == std::string_view::npos ? text : text.substr(0, dash);
  const std::string_view end = dash == std::string_view::npos ? text : text.substr(dash + 1);
  const std::size_t c1 = start.find(':');
  if (c1 == std::string_view::npos) couldNotParse(start);
  const std::int64_t l1 = readField(start.substr(0, c1));
  const std::int64_t col1 = readField(start.substr(c1 + 1));
  const std::size_t c2 = end.find(':');
  if (c2 == std::string_view::npos) couldNotParse(end);
  const std::int64_t l2 = readField(end.substr(0, c2));
  const std::int64_t col2 = readField(end.substr(c2 + 1));
  return KovPos{l1, col1, l2, col2};
}

// The span when every step succeeds in its plain form; nothing otherwise.
std::optional<KovPos> plainSpanOf(std::string_view text) {
  const std::size_t dash = text.find('-');
  const std::string_view start = dash == std::string_view::npos ? text : text.substr(0, dash);
  const std::string_view end = dash == std::string_view::npos ? text : text.substr(dash + 1);
  const std::size_t c1 = start.find(':');
  const std::size_t c2 = end.find(':');
  if (c1 == std::string_view::npos || c2 == std::string_view::npos) return std::nullopt;
  auto a = fieldValue(start.substr(0, c1));
  auto b = a ? fieldValue(start.substr(c1 + 1)) : std::nullopt;
  auto c = b ? fieldValue(end.substr(0, c2)) : std::nullopt;
  auto d = c ? fieldValue(end.substr(c2 + 1)) : std::nullopt;
  if (!d) return std::nullopt;
  return KovPos{*a, *b, *c, *d};
}

}  // namespace

namespace {

// The printed form "l1:c1-l2:c2" followed by ',' or the end, in one pass (fields of at most
// 18 digits, no sign, no white space); nothing for any other text.
std::optional<std::pair<KovPos, std::size_t>> printedSpan(std::string_view in) noexcept {
  const char* p = in.data();
  const char* const end = p + in.size();
  std::int64_t f[4];
  for (int k = 0; k < 4; ++k) {
    const char* q = p;
    std::int64_t v = 0;
    while (q != end && static_cast<unsigned char>(*q - '0') < 10 && q - p < 18) v = v * 10 + (*q++ - '0');
    if (q == p) return std::nullopt;
    f[k] = v;
    const char sep = k == 3 ? ',' : (k == 1 ? '-' : ':');
    if (q == end) {
      if (k != 3) return std::nullopt;
    } else if (*q != sep) {
      return std::nullopt;
    }
    p = q + (k == 3 ? 0 : 1);
  }
  return std::pair{KovPos{f[0], f[1], f[2], f[3]}, static_cast<std::size_t>(p - in.data())};
}

}  // namespace

std::pair<zelbase::Lazy<KovPos>, std::string_view> readsKovPos(std::string_view in) {
  if (auto fast = printedSpan(in)) return {zelbase::Lazy<KovPos>(fast->first), in.substr(fast->second)};
  const std::size_t comma = in.find(',');
  const std::string_view text = comma == std::string_view::npos ? in : in.substr(0, comma);
  const std::string_view rest = comma == std::string_view::npos ? in.substr(in.size()) : in.substr(comma);
  // A span that reads at once is stored ready; any other is read (and fails) on first use.
  if (auto p = plainSpanOf(text)) return {zelbase::Lazy<KovPos>(*p), rest};
  return {zelbase::Lazy<KovPos>::defer([t = std::string(text)] { return spanOf(t); }), rest};
}

std::ostream& operator<<(std::ostream& os, const KovPos& p) {
  std::string s;
  showKovPos(p, s);
  return os << s;
}

std::ostream& operator<<(std::ostream& os, Hash h) { return os << h.value(); }

Hash hashString(std::string_view s) noexcept {
  std::uint32_t h = 5381;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p != end) {
    if (*p < 0x80) {
      h = (h * 33u) ^ *p++;
      continue;
    }
    auto [c, n] = zelbase::text::decodeUtf8(p, end);
    p += n;
    h = (h * 33u) ^ static_cast<std::uint32_t>(c);
  }
  return Hash(h);
}

// ---------------------------------------------------------------------------------------
// Files

namespace {

std::string ioMessage(const std::string& path, const std::string& operation, const std::string& reason) {
  std::string m = path;
  m += ": ";
  m += operation;
  m += ": ";
  m += reason;
  return m;
}

[[noreturn]] void throwErrno(const std::string& path, const char* operation, int err) {
  throw IOError(path, operation, std::error_code(err, std::generic_category()), std::strerror(err));
}

class Fd {
public:
  explicit Fd(int fd) noexcept : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const noexcept { return fd_; }
  // Closes now, reporting the result (0 or an errno value).
  [[nodiscard]] int close() noexcept {
    const int fd = std::exchange(fd_, -1);
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
  }

private:
  int fd_;
};

// The file that opening `path` reaches: symbolic links followed, a relative link read from
// the directory holding it. The path itself when it is no link or cannot be examined (the
// opening then reports why).
std::string resolveLinks(const std::string& path) {
  std::string p = path;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    if (hops == 40) throwErrno(path, "openFile", ELOOP);
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 1, '\0');
    for (;;) {
      const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
      if (n < 0) throwErrno(path, "openFile", errno);
      if (static_cast<std::size_t>(n) < link.size()) {
        link.resize(static_cast<std::size_t>(n));
        break;
      }
      link.resize(link.size() * 2);
    }
    if (link.empty()) throwErrno(path, "openFile", ENOENT);
    if (link.front() == '/') {
      p = std::move(link);
    } else {
      const std::size_t slash = p.rfind('/');
      p = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + link;
    }
  }
}

// A short file name not likely to be taken: ".kov" and eight letters or digits.
std::string freshName() {
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t seed = [] {
    std::uint64_t v = static_cast<std::uint64_t>(::getpid()) ^
                      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
      std::random_device rd;
      v ^= (std::uint64_t{rd()} << 32) ^ rd();
    } catch (const std::exception&) {
      // No source of randomness: the time and process stand alone.
    }
    return v;
  }();
  // A 64-bit mix of the seed and a count, so that names differ between calls and processes.
  std::uint64_t x = seed + 0x9E3779B97F4A7C15ULL * (counter.fetch_add(1, std::memory_order_relaxed) + 1);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name = ".kov";
  for (int i = 0; i < 8; ++i) {
    name += digits[x % 62];
    x /= 62;
  }
  return name;
}

// Writes all of `text` to fd: 0 or an errno value.
int writeAll(int fd, std::string_view text) noexcept {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    left -= static_cast<std::size_t>(w);
  }
  return 0;
}

// Writes `text` into the existing file `target`, where it is. A regular file first gets the
// room for the whole text, beyond its old bytes, so that a disk or quota too full for it
// raises with the old bytes untouched; only then is the text written over them and the file
// cut to its length. Not atomic: a crash part way may leave a mixture. Another kind of file
// (a device or pipe) is just written. Failures name `path`.
void writeInPlace(const std::string& path, const std::string& target, std::string_view text) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throwErrno(path, "openFile", errno);
  Fd file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) throwErrno(path, "openFile", errno);
  const bool regular = S_ISREG(st.st_mode);
  if (regular && !text.empty()) {
    if (const int e = ::posix_fallocate(fd, 0, static_cast<off_t>(text.size())); e != 0) {
      // A reservation that failed part way may have lengthened the file: its old length back.
      struct stat now;
      if (::fstat(fd, &now) == 0 && now.st_size != st.st_size) (void)::ftruncate(fd, st.st_size);
      throwErrno(path, "hPutStr", e);
    }
  }
  if (const int e = writeAll(fd, text); e != 0) throwErrno(path, "hPutStr", e);
  if (regular) {
    if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0) throwErrno(path, "hPutStr", errno);
    if (::fsync(fd) != 0) throwErrno(path, "fsync", errno);
  }
  if (const int e = file.close(); e != 0) throwErrno(path, "hClose", e);
}

// Puts a new name in `dir` ("" for the working directory) on the disk. A directory that
// cannot be opened for reading, or a file system that does not synchronise directories, is
// left as it is.
void syncDirectory(const std::string& path, const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  Fd d(fd);
  if (::fsync(fd) != 0 && errno != EINVAL) throwErrno(path, "fsync", errno);
}

}  // namespace

IOError::IOError(std::string path, std::string operation, std::error_code code, std::string reason)
    : zelbase::Error(ioMessage(path, operation, reason)), path_(std::move(path)), code_(code) {}

namespace detail {

bool isUtf8(std::string_view s) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p != end) {
    // Runs of ASCII eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      if (w & 0x8080808080808080ULL) break;
      p += 8;
    }
    if (p == end) break;
    if (*p < 0x80) {
      ++p;
      continue;
    }
    auto [c, n] = zelbase::text::decodeUtf8(p, end);
    if (n == 1) return false;  // a byte that starts no well-formed sequence
    (void)c;
    p += n;
  }
  return true;
}

void writeFileReplacing(const std::string& path, std::string_view text) {
  const std::size_t slash = path.rfind('/');
  if (path.substr(slash == std::string::npos ? 0 : slash + 1).empty()) throwErrno(path, "openFile", EISDIR);

  // The file the path names: a symbolic link is written through, so its target is replaced.
  const std::string target = resolveLinks(path);
  const std::size_t tslash = target.rfind('/');
  const std::string dir = tslash == std::string::npos ? std::string() : target.substr(0, tslash + 1);
  if (tslash != std::string::npos && tslash + 1 == target.size()) throwErrno(path, "openFile", EISDIR);

  struct stat st;
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throwErrno(path, "openFile", EISDIR);
  // A device, pipe or socket is written, never replaced.
  if (exists && !S_ISREG(st.st_mode)) return writeInPlace(path, target, text);

  // A fresh file beside the target under a short name of its own (so that a target name of
  // any legal length works), created exclusively, so no other file is touched.
  std::string tmp;
  int fd = -1;
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    tmp = dir + freshName();
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    err = fd < 0 ? errno : 0;
  }
  if (fd < 0) {
    // A directory that takes no new files may still hold a file that can be written.
    if (exists && (err == EACCES || err == EPERM)) return writeInPlace(path, target, text);
    throwErrno(path, "openFile", err);
  }
  Fd file(fd);
  auto fail = [&](const char* operation, int e) {
    (void)file.close();
    ::unlink(tmp.c_str());
    throwErrno(path, operation, e);
  };
  // An existing file keeps its permissions.
  if (exists) (void)::fchmod(fd, st.st_mode & 07777);
  if (const int e = writeAll(fd, text); e != 0) fail("hPutStr", e);
  // On the disk before it gets the name, so the name never points at a file not yet written.
  if (::fsync(fd) != 0) fail("fsync", errno);
  if (const int e = file.close(); e != 0) {
    ::unlink(tmp.c_str());
    throwErrno(path, "hClose", e);
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    // A name that may not be replaced (another's file in a sticky directory, a mount point)
    // whose file may be written.
    if (exists && (e == EACCES || e == EPERM || e == EBUSY)) return writeInPlace(path, target, text);
    throwErrno(path, "rename", e);
  }
  syncDirectory(path, dir);
}

}  // namespace detail

std::string readFileUtf8(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throwErrno(path, "openBinaryFile", errno);
  Fd file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) throwErrno(path, "openBinaryFile", errno);
  if (S_ISDIR(st.st_mode)) throwErrno(path, "openBinaryFile", EISDIR);
  std::string out;
  std::size_t used = 0;
  std::size_t cap = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096;
  for (;;) {
    if (out.size() < used + 1) out.resize(std::max(cap, used * 2));
    const ssize_t r = ::read(fd, out.data() + used, out.size() - used);
    if (r < 0) {
      if (errno == EINTR) continue;
      throwErrno(path, "hGetContents", errno);
    }
    if (r == 0) break;
    used += static_cast<std::size_t>(r);
  }
  out.resize(used);
  if (const int err = file.close(); err != 0) throwErrno(path, "hClose", err);
  if (!detail::isUtf8(out))
    throw IOError(path, "hGetContents", std::make_error_code(std::errc::illegal_byte_sequence),
                  "invalid argument (invalid UTF-8 byte sequence)");
  return out;
}

void writeFileUtf8(const std::string& path, std::string_view text) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path.substr(0, slash)), ec);
    if (ec) throw IOError(path, "createDirectory", ec, ec.message());
  }
  if (!detail::isUtf8(text))
    throw IOError(path, "hPutStr", std::make_error_code(std::errc::illegal_byte_sequence),
                  "invalid argument (cannot encode character)");
  detail::writeFileReplacing(path, text);
}

}  // namespace kov::Trace::Kov::Util

namespace zelbase {

ReadPrec<kov::Trace::Kov::Util::Integer> Read<kov::Trace::Kov::Util::Integer>::readPrec() {
  return detail::numberReader<kov::Trace::Kov::Util::Integer>(
      [](const Lexeme& t, bool neg) -> std::optional<kov::Trace::Kov::Util::Integer> {
        if (t.kind != Lexeme::Kind::Number || !t.number.isInteger()) return std::nullopt;
        if (t.number.base == 10)
          return kov::Trace::Kov::Util::Integer::fromDecimal(t.number.digits.data(), t.number.digits.size(), neg);
        mpz_class z;
        z.set_str(std::string(t.number.digits), t.number.base);
        if (neg) z = -z;
        return kov::Trace::Kov::Util::Integer(z);
      });
}

}  // namespace zelbase
