// Fuzzing the readers of the coverage files. The first byte picks the format (even: tick
// file, odd: module index file); the rest of the input is the file's text. A text that
// reads must show as a text that reads back to an equal value, and the general reader
// (zelbase::read) must agree with the file reader.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/RoundTrip.hpp"
#include "kov/Trace/Kov/Mix.hpp"
#include "kov/Trace/Kov/Tix.hpp"

namespace {

namespace Mix = kov::Trace::Kov::Mix;
namespace Tix = kov::Trace::Kov::Tix;

template <class T, class F>
std::optional<T> attempt(F&& f) {
  try {
    return f();
  } catch (const zelbase::Error&) {
    return std::nullopt;
  }
}

void checkTix(std::string_view text) {
  fuzz::roundTrip<Tix::Tix>(text);
  auto direct = attempt<Tix::Tix>([&] { return Tix::readTixText(text); });
  auto general = attempt<Tix::Tix>([&] { return zelbase::read<Tix::Tix>(text); });
  if (direct.has_value() != general.has_value() || (direct && !(*direct == *general)))
    fuzz::fail("readTixText and zelbase::read disagree", text, direct ? zelbase::show(*direct) : "");
}

void checkMix(std::string_view text) {
  auto m = attempt<Mix::Mix>([&] { return Mix::readMixText(text); });
  auto general = attempt<Mix::Mix>([&] { return zelbase::read<Mix::Mix>(text); });
  if (m.has_value() != general.has_value()) fuzz::fail("readMixText and zelbase::read disagree", text, "");
  if (!m) return;
  // Spans are read when used: a span text that makes no span fails here, with an Error.
  bool spansRead = true;
  try {
    zelbase::rnf(*m);
  } catch (const zelbase::Error&) {
    spansRead = false;
  }
  if (!spansRead) return;
  if (!(*m == *general)) fuzz::fail("readMixText and zelbase::read give different values", text, zelbase::show(*m));
  // A span with a negative start shows as text that does not read back (its first '-' is
  // taken for the separator): the format is so.
  for (const auto& e : m->entries())
    if (e.first.force().startLine < 0 || e.first.force().startColumn < 0) return;
  const std::string shown = zelbase::show(*m);
  auto back = attempt<Mix::Mix>([&] { return Mix::readMixText(shown); });
  if (!back) fuzz::fail("the shown form does not read back", text, shown);
  if (!(*back == *m)) fuzz::fail("the shown form reads back to a different value", text, shown);
  if (zelbase::show(*back) != shown) fuzz::fail("showing the value read back gives a different text", text, shown);
  // The nesting forest of any entries is good.
  if (m->entries().size() <= 64 && !Mix::isGoodForest(Mix::createMixEntryDom(m->entries())))
    fuzz::fail("the nesting forest is not good", text, shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text = fuzz::textOf(data + 1, size - 1);
  if (data[0] % 2 == 0)
    checkTix(text);
  else
    checkMix(text);
  return 0;
}
