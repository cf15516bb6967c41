#pragma once
// Module kov::Trace::Kov::Mix: the module index data of one instrumented module (a source
// span and a box label for every tick box, with the source path, a timestamp, the module's
// hash and the tab stop), its text form (the whole content of an index file), writing index
// files and finding them again, and the nesting forest of spans (kov/Trace/Kov/Mix/Forest.hpp).
//
// Values are immutable and may be shared between threads. The file operations take no lock.

#include <iterator>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Either.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/Show.hpp"

#include "kov/Trace/Kov/Tix.hpp"
#include "kov/Trace/Kov/Util.hpp"

namespace kov::Trace::Kov::Mix {

using Util::Hash;
using Util::KovPos;
using Util::UTCTime;

// `CondBox`: the kind of a binary box, in declaration order.
enum class CondBox : std::uint8_t { GuardBinBox,
                                    CondBinBox,
                                    QualBinBox };
inline constexpr CondBox GuardBinBox = CondBox::GuardBinBox;
inline constexpr CondBox CondBinBox = CondBox::CondBinBox;
inline constexpr CondBox QualBinBox = CondBox::QualBinBox;

[[nodiscard]] const char* condBoxName(CondBox c) noexcept;

// `BoxLabel`: what a tick box counts. Four constructors, in this order: `ExpBox` (a truth
// value), `TopLevelBox` and `LocalBox` (a list of names), `BinBox` (a CondBox and a truth
// value). Ordered by constructor, then by the fields in order.
class BoxLabel {
public:
  enum class Kind : std::uint8_t { ExpBox,
                                   TopLevelBox,
                                   LocalBox,
                                   BinBox };

  BoxLabel() = default;  // ExpBox False

  [[nodiscard]] static BoxLabel expBox(bool b) { return BoxLabel(Kind::ExpBox, b, {}, CondBox::GuardBinBox); }
  [[nodiscard]] static BoxLabel topLevelBox(std::vector<std::string> names) {
    return BoxLabel(Kind::TopLevelBox, false, std::move(names), CondBox::GuardBinBox);
  }
  [[nodiscard]] static BoxLabel localBox(std::vector<std::string> names) {
    return BoxLabel(Kind::LocalBox, false, std::move(names), CondBox::GuardBinBox);
  }
  [[nodiscard]] static BoxLabel binBox(CondBox c, bool b) { return BoxLabel(Kind::BinBox, b, {}, c); }

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  [[nodiscard]] bool isExpBox() const noexcept { return kind_ == Kind::ExpBox; }
  [[nodiscard]] bool isTopLevelBox() const noexcept { return kind_ == Kind::TopLevelBox; }
  [[nodiscard]] bool isLocalBox() const noexcept { return kind_ == Kind::LocalBox; }
  [[nodiscard]] bool isBinBox() const noexcept { return kind_ == Kind::BinBox; }
  // The truth value of ExpBox and BinBox (false for the others).
  [[nodiscard]] bool flag() const noexcept { return flag_; }
  // The names of TopLevelBox and LocalBox (empty for the others).
  [[nodiscard]] const std::vector<std::string>& names() const noexcept { return names_; }
  // The CondBox of BinBox (GuardBinBox for the others).
  [[nodiscard]] CondBox condBox() const noexcept { return cond_; }

  [[nodiscard]] friend bool operator==(const BoxLabel& a, const BoxLabel& b) noexcept {
    return a.kind_ == b.kind_ && a.flag_ == b.flag_ && a.cond_ == b.cond_ && a.names_ == b.names_;
  }
  friend std::strong_ordering operator<=>(const BoxLabel& a, const BoxLabel& b) noexcept;

private:
  BoxLabel(Kind k, bool b, std::vector<std::string> names, CondBox c)
      : kind_(k), flag_(b), cond_(c), names_(std::move(names)) {}

  Kind kind_ = Kind::ExpBox;
  bool flag_ = false;
  CondBox cond_ = CondBox::GuardBinBox;
  std::vector<std::string> names_;
};

// The constructors by their names.
[[nodiscard]] inline BoxLabel ExpBox(bool b) { return BoxLabel::expBox(b); }
[[nodiscard]] inline BoxLabel TopLevelBox(std::vector<std::string> names) { return BoxLabel::topLevelBox(std::move(names)); }
[[nodiscard]] inline BoxLabel LocalBox(std::vector<std::string> names) { return BoxLabel::localBox(std::move(names)); }
[[nodiscard]] inline BoxLabel BinBox(CondBox c, bool b) { return BoxLabel::binBox(c, b); }

// `MixEntry`: a span and its box label. The span is deferred: a span read from text that
// makes no span raises its error when it is first used.
using MixEntry = std::pair<zelbase::Lazy<KovPos>, BoxLabel>;

// `Mix`: source path, timestamp, the module's hash, tab stop, and the entries in order.
class Mix {
public:
  Mix() = default;
  Mix(std::string sourcePath, UTCTime timestamp, Hash hash, std::int64_t tabStop, std::vector<MixEntry> entries)
      : sourcePath_(std::move(sourcePath)), timestamp_(timestamp), hash_(hash), tabStop_(tabStop), entries_(std::move(entries)) {}
  template <zelbase::InputRange R>
    requires(!std::same_as<std::remove_cvref_t<R>, std::vector<MixEntry>> &&
             std::convertible_to<zelbase::RangeReference<R>, MixEntry>)
  Mix(std::string sourcePath, UTCTime timestamp, Hash hash, std::int64_t tabStop, R&& entries)
      : sourcePath_(std::move(sourcePath)), timestamp_(timestamp), hash_(hash), tabStop_(tabStop), entries_(std::ranges::begin(entries), std::ranges::end(entries)) {}
  Mix(std::string sourcePath, UTCTime timestamp, Hash hash, std::int64_t tabStop, std::initializer_list<MixEntry> entries)
      : sourcePath_(std::move(sourcePath)), timestamp_(timestamp), hash_(hash), tabStop_(tabStop), entries_(entries) {}

  [[nodiscard]] const std::string& sourcePath() const noexcept { return sourcePath_; }
  [[nodiscard]] const UTCTime& timestamp() const noexcept { return timestamp_; }
  [[nodiscard]] Hash hash() const noexcept { return hash_; }
  [[nodiscard]] std::int64_t tabStop() const noexcept { return tabStop_; }
  [[nodiscard]] const std::vector<MixEntry>& entries() const noexcept { return entries_; }

  // Field by field in field order, stopping at the first difference (spans are evaluated as
  // they are compared).
  friend bool operator==(const Mix& a, const Mix& b);

private:
  std::string sourcePath_;
  UTCTime timestamp_;
  Hash hash_;
  std::int64_t tabStop_ = 0;
  std::vector<MixEntry> entries_;
};

// ---------------------------------------------------------------------------------------
// Text form and files

void showsCondBox(int d, CondBox c, std::string& out);
void showsBoxLabel(int d, const BoxLabel& l, std::string& out);
void showsMix(int d, const Mix& m, std::string& out);

// The one complete reading of `text` as a Mix; zelbase::ReadError otherwise.
[[nodiscard]] Mix readMixText(std::string_view text);

// Writes the text form of `mix` as UTF-8 into `dir`/`name`.mix; `dir` must exist. The file
// is replaced as a whole: a failure leaves the earlier file (if any) and no partial one.
// A name holding '/' or NUL, or the name "." or "..", raises an error.
void mixCreate(const std::string& dir, const std::string& name, const Mix& mix);

// Looks for `name`.mix in every directory of `dirs`, in order (the name given, or the
// module name of a tick record). At least one copy must be found ("can not find …"), and
// every copy must read and equal the first ("found k different instances of …"). Each copy
// must read as exactly one Mix ("can not parse …") and, with a tick record, carry its hash
// ("hash in tix file for module …"). With a single copy those two checks run when the
// returned value is first forced; with several they run here. The module name is checked as
// by mixCreate.
[[nodiscard]] zelbase::Lazy<Mix> readMix(const std::vector<std::string>& dirs,
                                         const zelbase::Either<std::string, Tix::TixModule>& module);
[[nodiscard]] zelbase::Lazy<Mix> readMix(const std::vector<std::string>& dirs, const std::string& name);
[[nodiscard]] zelbase::Lazy<Mix> readMix(const std::vector<std::string>& dirs, const Tix::TixModule& record);

std::ostream& operator<<(std::ostream& os, CondBox c);
std::ostream& operator<<(std::ostream& os, const BoxLabel& l);
std::ostream& operator<<(std::ostream& os, const Mix& m);

}  // namespace kov::Trace::Kov::Mix

// ---------------------------------------------------------------------------------------
// Hashes, text forms, deep evaluation

namespace kov::Trace::Kov::Util {

template <>
struct KovHash<Mix::CondBox> {
  [[nodiscard]] static constexpr Hash toHash(Mix::CondBox c) noexcept {
    return Hash(0x10u * (static_cast<std::uint32_t>(c) + 1));
  }
};
template <>
struct KovHash<Mix::BoxLabel> {
  [[nodiscard]] static Hash toHash(const Mix::BoxLabel& l);
};

}  // namespace kov::Trace::Kov::Util

namespace zelbase {

template <>
struct Show<kov::Trace::Kov::Mix::CondBox> : ShowBase<Show<kov::Trace::Kov::Mix::CondBox>, kov::Trace::Kov::Mix::CondBox> {
  static void showsPrec(int d, kov::Trace::Kov::Mix::CondBox c, std::string& out) {
    kov::Trace::Kov::Mix::showsCondBox(d, c, out);
  }
};
template <>
struct Show<kov::Trace::Kov::Mix::BoxLabel> : ShowBase<Show<kov::Trace::Kov::Mix::BoxLabel>, kov::Trace::Kov::Mix::BoxLabel> {
  static void showsPrec(int d, const kov::Trace::Kov::Mix::BoxLabel& l, std::string& out) {
    kov::Trace::Kov::Mix::showsBoxLabel(d, l, out);
  }
};
template <>
struct Show<kov::Trace::Kov::Mix::Mix> : ShowBase<Show<kov::Trace::Kov::Mix::Mix>, kov::Trace::Kov::Mix::Mix> {
  static void showsPrec(int d, const kov::Trace::Kov::Mix::Mix& m, std::string& out) {
    kov::Trace::Kov::Mix::showsMix(d, m, out);
  }
};
template <>
struct Show<kov::Trace::Kov::Util::UTCTime> : ShowBase<Show<kov::Trace::Kov::Util::UTCTime>, kov::Trace::Kov::Util::UTCTime> {
  static void showsPrec(int, const kov::Trace::Kov::Util::UTCTime& t, std::string& out) {
    kov::Trace::Kov::Util::showUTCTime(t, out);
  }
};

template <>
struct Read<kov::Trace::Kov::Mix::CondBox> {
  [[nodiscard]] static ReadPrec<kov::Trace::Kov::Mix::CondBox> readPrec();
};
template <>
struct Read<kov::Trace::Kov::Mix::BoxLabel> {
  [[nodiscard]] static ReadPrec<kov::Trace::Kov::Mix::BoxLabel> readPrec();
};
template <>
struct Read<kov::Trace::Kov::Mix::Mix> {
  [[nodiscard]] static ReadPrec<kov::Trace::Kov::Mix::Mix> readPrec();
};
template <>
struct Read<kov::Trace::Kov::Util::UTCTime> {
  [[nodiscard]] static ReadPrec<kov::Trace::Kov::Util::UTCTime> readPrec();
};

// Deep evaluation of a Mix evaluates every span.
template <>
struct NFData<kov::Trace::Kov::Mix::Mix> {
  static void rnf(const kov::Trace::Kov::Mix::Mix& m) {
    for (const auto& e : m.entries()) (void)e.first.force();
  }
};

}  // namespace zelbase

#include "kov/Trace/Kov/Mix/Forest.hpp"
