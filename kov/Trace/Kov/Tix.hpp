#pragma once
// Module kov::Trace::Kov::Tix: the tick data of one program run (per instrumented module its
// name, hash, number of tick boxes and the count of each box), its text form (the whole
// content of a tick file), and naming, reading and writing tick files.
//
// Values are immutable and may be shared between threads. The file operations take no lock.

#include <iterator>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/Show.hpp"

#include "kov/Trace/Kov/Util.hpp"

namespace kov::Trace::Kov::Tix {

using Util::Hash;
using Util::Integer;

// `TixModule`: module name, module hash, tick count and the ticks, one per box in box order.
// Nothing checks that the count equals the number of ticks or that ticks are non-negative.
class TixModule {
public:
  TixModule() = default;
  TixModule(std::string name, Hash hash, std::int64_t tickCount, std::vector<Integer> ticks)
      : name_(std::move(name)), hash_(hash), tickCount_(tickCount), ticks_(std::move(ticks)) {}
  template <zelbase::InputRange R>
    requires(!std::same_as<std::remove_cvref_t<R>, std::vector<Integer>> &&
             std::convertible_to<zelbase::RangeReference<R>, Integer>)
  TixModule(std::string name, Hash hash, std::int64_t tickCount, R&& ticks)
      : name_(std::move(name)), hash_(hash), tickCount_(tickCount), ticks_(std::ranges::begin(ticks), std::ranges::end(ticks)) {}
  TixModule(std::string name, Hash hash, std::int64_t tickCount, std::initializer_list<Integer> ticks)
      : name_(std::move(name)), hash_(hash), tickCount_(tickCount), ticks_(ticks) {}

  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  [[nodiscard]] Hash hash() const noexcept { return hash_; }
  [[nodiscard]] std::int64_t tickCount() const noexcept { return tickCount_; }
  [[nodiscard]] const std::vector<Integer>& tixs() const noexcept { return ticks_; }

  // Field by field, in field order.
  [[nodiscard]] friend bool operator==(const TixModule&, const TixModule&) = default;

private:
  std::string name_;
  Hash hash_;
  std::int64_t tickCount_ = 0;
  std::vector<Integer> ticks_;
};

[[nodiscard]] inline const std::string& tixModuleName(const TixModule& m) noexcept { return m.name(); }
[[nodiscard]] inline Hash tixModuleHash(const TixModule& m) noexcept { return m.hash(); }
[[nodiscard]] inline const std::vector<Integer>& tixModuleTixs(const TixModule& m) noexcept { return m.tixs(); }

// `Tix`: the modules of one run, in the order given (not sorted, repeats kept).
class Tix {
public:
  Tix() = default;
  explicit Tix(std::vector<TixModule> modules) : modules_(std::move(modules)) {}
  template <zelbase::InputRange R>
    requires(!std::same_as<std::remove_cvref_t<R>, std::vector<TixModule>> &&
             !std::same_as<std::remove_cvref_t<R>, Tix> &&
             std::convertible_to<zelbase::RangeReference<R>, TixModule>)
  explicit Tix(R&& modules) : modules_(std::ranges::begin(modules), std::ranges::end(modules)) {}
  Tix(std::initializer_list<TixModule> modules) : modules_(modules) {}

  [[nodiscard]] const std::vector<TixModule>& modules() const noexcept { return modules_; }
  [[nodiscard]] auto begin() const noexcept { return modules_.begin(); }
  [[nodiscard]] auto end() const noexcept { return modules_.end(); }
  [[nodiscard]] std::size_t size() const noexcept { return modules_.size(); }
  [[nodiscard]] bool empty() const noexcept { return modules_.empty(); }

  [[nodiscard]] friend bool operator==(const Tix&, const Tix&) = default;

private:
  std::vector<TixModule> modules_;
};

// ---------------------------------------------------------------------------------------
// Text form and files

// Appends the text form at precedence d (parenthesised when d > 10).
void showsTixModule(int d, const TixModule& m, std::string& out);
void showsTix(int d, const Tix& t, std::string& out);

// The one complete reading of `text` as a Tix (white space and parentheses allowed as in
// every text form); zelbase::ReadError (no parse / ambiguous parse) otherwise.
[[nodiscard]] Tix readTixText(std::string_view text);

// The tick file's name: `path` with its extension (from the last '.' of the last path
// component) replaced by "tix": "prog" and "prog.exe" give "prog.tix".
[[nodiscard]] std::string getTixFileName(std::string_view path);

// Reads the tick file at `path`: nothing when it cannot be read (missing, no permission, a
// directory, bytes that are not UTF-8); otherwise the text's Tix, read when first examined
// (a malformed file raises the reading failure then, not here).
[[nodiscard]] std::optional<zelbase::Lazy<Tix>> readTix(const std::string& path);

// Writes the text form of `tix` to `path`, creating missing parent directories. The file is
// replaced as a whole: a failure leaves the earlier file (if any) and no partial one.
void writeTix(const std::string& path, const Tix& tix);

std::ostream& operator<<(std::ostream& os, const TixModule& m);
std::ostream& operator<<(std::ostream& os, const Tix& t);

}  // namespace kov::Trace::Kov::Tix

namespace zelbase {

template <>
struct Show<kov::Trace::Kov::Tix::TixModule> : ShowBase<Show<kov::Trace::Kov::Tix::TixModule>, kov::Trace::Kov::Tix::TixModule> {
  static void showsPrec(int d, const kov::Trace::Kov::Tix::TixModule& m, std::string& out) {
    kov::Trace::Kov::Tix::showsTixModule(d, m, out);
  }
};
template <>
struct Show<kov::Trace::Kov::Tix::Tix> : ShowBase<Show<kov::Trace::Kov::Tix::Tix>, kov::Trace::Kov::Tix::Tix> {
  static void showsPrec(int d, const kov::Trace::Kov::Tix::Tix& t, std::string& out) {
    kov::Trace::Kov::Tix::showsTix(d, t, out);
  }
};

template <>
struct Read<kov::Trace::Kov::Tix::TixModule> {
  [[nodiscard]] static ReadPrec<kov::Trace::Kov::Tix::TixModule> readPrec();
};
template <>
struct Read<kov::Trace::Kov::Tix::Tix> {
  [[nodiscard]] static ReadPrec<kov::Trace::Kov::Tix::Tix> readPrec();
};

}  // namespace zelbase
