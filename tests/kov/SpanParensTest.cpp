// Spans of index entries wrapped in many parentheses: read correctly, and at a cost that does
// not grow with the depth of nesting beyond the pass over the text. The work is measured by
// heap allocations, counted by this program's own global allocation functions.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "kov/Trace/Kov/Mix.hpp"

namespace {
std::atomic<bool> counting{false};
std::atomic<std::size_t> allocations{0};
}  // namespace

// The replacements below pair malloc with free, which the compiler cannot see across them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace Mix = kov::Trace::Kov::Mix;
namespace Util = kov::Trace::Kov::Util;

namespace {

std::string wrapped(std::size_t n, std::string_view inner) {
  return std::string(n, '(') + std::string(inner) + std::string(n, ')');
}

std::string indexText(const std::string& span) {
  return "Mix \"\" 2024-03-05 14:07:09 UTC 1 1 [(" + span + ",ExpBox True)]";
}

struct Outcome {
  std::string text;  // the span's text form, or the error it raises
  std::size_t allocations = 0;
};

// Reads an index text with one entry and uses its span, counting the allocations of the use.
Outcome useSpan(const std::string& span) {
  const Mix::Mix m = Mix::readMixText(indexText(span));
  Outcome out;
  counting = true;
  allocations = 0;
  try {
    const Util::KovPos p = m.entries().at(0).first.force();
    counting = false;
    out.text = zelbase::show(p);
  } catch (const zelbase::Error& e) {
    counting = false;
    out.text = e.what();
  }
  out.allocations = allocations;
  return out;
}

}  // namespace

TEST(SpanParens, DeepNestingReadsInBoundedWork) {
  struct Case {
    std::string (*make)(std::size_t);
    std::string expected;
  };
  const Case cases[] = {
      // Parentheses around a field: the field reads through them.
      {[](std::size_t n) { return wrapped(n, "1") + ":2-3:4"; }, "1:2-3:4"},
      {[](std::size_t n) { return "1:2-3:" + wrapped(n, " - 4 "); }, "1:2-3:-4"},
      {[](std::size_t n) { return "1:" + wrapped(n, "0x10") + "-3:4"; }, "1:16-3:4"},
      // Around the whole span: the start line text is "((...(1", which is no number.
      {[](std::size_t n) { return wrapped(n, "1:2-3:4"); }, "read: no parse"},
      // One parenthesis too many or too few.
      {[](std::size_t n) { return wrapped(n, "1") + "):2-3:4"; }, "read: no parse"},
      {[](std::size_t n) { return "1:2-3:(" + wrapped(n, "4"); }, "read: no parse"},
  };
  for (const Case& c : cases) {
    const Outcome shallow = useSpan(c.make(1));
    const Outcome deep = useSpan(c.make(std::size_t{1} << 18));
    EXPECT_EQ(shallow.text, c.expected) << c.make(1);
    EXPECT_EQ(deep.text, c.expected) << c.make(1);
    // The same work at a quarter of a million levels as at one, up to a few buffers growing.
    EXPECT_LE(deep.allocations, shallow.allocations + 8) << c.make(1);
  }
}

TEST(SpanParens, NestingMatchesTheStandardReader) {
  // Every end column text of up to three levels, with white space, reads as the standard
  // reader reads it.
  const std::string inners[] = {"7", " -7 ", "- 7", "0o17", "x", "", "1 2", "-", "(-)", "9223372036854775808"};
  for (const std::string& inner : inners)
    for (int open = 0; open <= 3; ++open)
      for (int close = 0; close <= 3; ++close) {
        const std::string field = std::string(static_cast<std::size_t>(open), '(') + inner + " " +
                                  std::string(static_cast<std::size_t>(close), ')');
        std::string expected;
        try {
          expected = zelbase::show(Util::P(1, 2, 3, zelbase::read<std::int64_t>(field)));
        } catch (const zelbase::Error& e) {
          expected = e.what();
        }
        EXPECT_EQ(useSpan("1:2-3:" + field).text, expected) << field;
      }
}
