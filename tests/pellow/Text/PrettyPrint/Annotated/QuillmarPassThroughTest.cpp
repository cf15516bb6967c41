// Text items passing through many waiting steps at once: deep chains of `<>`, `$$`, sep,
// fill and one-line layouts over the same items, with widths near the ends of the column
// range and parts shared between alternatives and documents. The renderer must agree with
// the stepwise layout detail for detail.

#include "pellow/Text/PrettyPrint/Annotated/Quillmar.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace Q = pellow::Text::PrettyPrint::Annotated::Quillmar;

namespace {

using PassDoc = Q::Doc<int>;

struct PassCollect final : Q::core::DetailSink {
  bool put(const Q::core::Details& x) override {
    // an item far wider than any line (an indentation of a saturated column) is compared
    // by its width alone
    const bool readable = x.kind == Q::core::Details::Kind::NoAnnot && x.width < (1 << 20) && x.width > -(1 << 20);
    out.push_back(std::to_string(static_cast<int>(x.kind)) + ":" + std::to_string(x.width) + ":" +
                  (readable ? x.text.string() : std::string()));
    return true;
  }
  std::vector<std::string> out;
};

void passAgree(const PassDoc& d, Q::Mode mode, std::int64_t width, float ribbons) {
  PassCollect fast, stepwise;
  Q::core::renderDetails(mode, width, ribbons, d.rep(), fast);
  Q::core::renderDetailsStepwise(mode, width, ribbons, d.rep(), stepwise);
  ASSERT_EQ(fast.out, stepwise.out) << "mode " << static_cast<int>(mode) << " width " << width;
}

constexpr std::int64_t kPassMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kPassMin = std::numeric_limits<std::int64_t>::min();

// Each level wraps the one inside in another waiting step; the innermost parts are lines
// of several texts, so every text passes all levels.
PassDoc passLevels(int levels, const std::function<PassDoc(int)>& line) {
  PassDoc d = Q::vcat(std::vector<PassDoc>{line(0), line(1)});
  for (int i = 0; i < levels; ++i) {
    switch (i % 6) {
      case 0: d = Q::beside(d, Q::text(",")); break;
      case 1: d = Q::above(d, line(i)); break;
      case 2: d = Q::sep(std::vector<PassDoc>{d, line(i)}); break;
      case 3: d = Q::fsep(std::vector<PassDoc>{line(i), d, line(i + 1)}); break;
      case 4: d = Q::besideSpace(Q::text("("), Q::beside(d, Q::text(")"))); break;
      default: d = Q::hang(line(i), 2, Q::cat(std::vector<PassDoc>{d, line(i + 2)})); break;
    }
  }
  return d;
}

TEST(QuillmarPassThrough, DeepWaitingStepsAgreeWithStepwiseLayout) {
  auto line = [](int i) {
    return Q::hsep(std::vector<PassDoc>{Q::text("a" + std::to_string(i)), Q::text("bb"), Q::int_(i)});
  };
  // beyond the renderer's direct-call depth and well beyond it
  for (int levels : {1, 5, 12, 47, 48, 49, 120}) {
    SCOPED_TRACE("levels " + std::to_string(levels));
    PassDoc d = passLevels(levels, line);
    for (std::int64_t width : {1, 8, 30, 100, 1000}) {
      passAgree(d, Q::PageMode, width, 1.5f);
      passAgree(d, Q::ZigZagMode, width, 2.0f);
    }
    passAgree(d, Q::LeftMode, 80, 1.5f);
    passAgree(d, Q::OneLineMode, 80, 1.5f);
  }
}

// Widths at and beyond the column range's ends: the renderer's columns saturate as the
// stepwise layout's do, at whatever depth the widths pile up.
TEST(QuillmarPassThrough, ExtremeWidthsAgreeWithStepwiseLayout) {
  const std::int64_t widths[] = {kPassMax, kPassMin, kPassMax / 2, -(std::int64_t(1) << 40), std::int64_t(1) << 40,
                                 (std::int64_t(1) << 40) - 1, 0, -3, 7};
  for (std::int64_t big : widths) {
    SCOPED_TRACE("width " + std::to_string(big));
    int n = 0;
    auto line = [&](int i) {
      const bool huge = (n++ % 3) == 1;
      return Q::hsep(std::vector<PassDoc>{Q::text("t" + std::to_string(i)), huge ? Q::sizedText(big, "H") : Q::text("x"),
                                          Q::sizedText(big, "B")});
    };
    for (int levels : {3, 13, 60}) {
      PassDoc d = passLevels(levels, line);
      for (std::int64_t lineWidth : {std::int64_t(10), std::int64_t(200), kPassMax}) {
        passAgree(d, Q::PageMode, lineWidth, 1.5f);
        passAgree(d, Q::ZigZagMode, lineWidth, 1.0f);
      }
    }
  }
}

// One part reached from many places: from both alternatives of the groups around it, from
// several documents, and rendered again after another rendering read it.
TEST(QuillmarPassThrough, SharedPartsAgreeWithStepwiseLayout) {
  std::mt19937_64 rng(777);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  PassDoc shared = Q::fsep(std::vector<PassDoc>{Q::text("s1"), Q::text("s2"), Q::annotate(5, Q::text("s3")), Q::text("s4")});
  std::function<PassDoc(int)> grow = [&](int depth) -> PassDoc {
    if (depth == 0) return pick(2) ? shared : Q::text("leaf");
    PassDoc a = grow(depth - 1);
    switch (pick(6)) {
      case 0: return Q::sep(std::vector<PassDoc>{a, shared, a});
      case 1: return Q::fsep(std::vector<PassDoc>{shared, a});
      case 2: return Q::beside(a, Q::besideSpace(shared, a));
      case 3: return Q::above(Q::nest(pick(4), a), shared);
      case 4: return Q::hang(shared, pick(3), Q::cat(std::vector<PassDoc>{a, a}));
      default: return Q::parens(Q::beside(a, shared));
    }
  };
  for (int iter = 0; iter < 60; ++iter) {
    SCOPED_TRACE("iteration " + std::to_string(iter));
    PassDoc d = grow(2 + pick(5));
    PassDoc e = Q::vcat(std::vector<PassDoc>{d, Q::nest(3, d), shared});
    const std::int64_t width = 5 + pick(80);
    passAgree(d, Q::PageMode, width, 1.5f);
    passAgree(e, Q::PageMode, width, 1.5f);
    passAgree(d, Q::ZigZagMode, width, 1.0f);
  }
}

}  // namespace
