// The pointers an index keeps down the spine: the record below the top keeps the last Deep
// record of its chain once a descent ends there, the records below keep the record a fixed
// number of levels down, and every index reads the right element before and after they are
// kept, on sequences built in several ways and on versions that share records.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;
using Rec = S::NodeRec<int>;

Sq bySnoc(int from, int n) {
  Sq s;
  for (int i = 0; i < n; ++i) s = S::snoc(s, from + i);
  return s;
}
Sq byCons(int from, int n) {
  Sq s;
  for (int i = n - 1; i >= 0; --i) s = S::cons(from + i, s);
  return s;
}
Sq byFromList(int from, int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = from + i;
  return S::fromList(v);
}

// The chain of node-level records below the top, each with the offset where its elements
// start in the first one's, forced.
struct Level {
  const Rec* rec;
  std::int64_t start;
};
std::vector<Level> chain(const Sq& s) {
  std::vector<Level> out;
  if (!s.tree().isDeep()) return out;
  S::NodeTree<int> m = s.tree().middle().force();
  std::int64_t start = 0;
  while (!m.isEmpty()) {
    out.push_back({m.rec(), start});
    if (m.isSingle()) break;
    start += S::digitSize<int, S::NodeItem<int>>(m.prefix());
    m = m.middle().force();
  }
  return out;
}

void expectEveryPosition(const Sq& s, int from, const char* what) {
  for (std::int64_t i = 0; i < s.size(); ++i) ASSERT_EQ(S::index(s, i), from + i) << what << " at " << i;
}

TEST(SequenceSpineSkip, TheRecordBelowTheTopKeepsTheLastDeepRecord) {
  // Lengths whose last record is a Deep one and lengths where a Single ends the chain.
  for (int n : {40, 364, 1093, 3280, 9841, 29524, 100000, 100003}) {
    for (int way = 0; way < 3; ++way) {
      const Sq s = way == 0 ? bySnoc(7, n) : way == 1 ? byCons(7, n)
                                                      : byFromList(7, n);
      for (int round = 0; round < 2; ++round) expectEveryPosition(s, 7, "round");
      ASSERT_TRUE(S::valid(s)) << n << " " << way;
      const std::vector<Level> levels = chain(s);
      ASSERT_FALSE(levels.empty());
      // The last Deep record of the chain and how far down it is.
      int last = static_cast<int>(levels.size()) - 1;
      if (levels[static_cast<std::size_t>(last)].rec->single) --last;
      const Rec* first = levels[0].rec;
      if (last <= 0) {
        EXPECT_EQ(first->spine.skip.load(), nullptr) << n << " " << way;
        continue;
      }
      const Level& want = levels[static_cast<std::size_t>(last)];
      EXPECT_EQ(first->spine.skip.load(), want.rec) << n << " " << way;
      EXPECT_EQ(first->skipLevels.load(), last) << n << " " << way;
      EXPECT_EQ(first->spine.skipOff.load(), want.start) << n << " " << way;
      // The records further down keep records kSpineSkip levels down, never the last one
      // for the first's sake.
      for (std::size_t a = 1; a < levels.size(); ++a) {
        const Rec* r = levels[a].rec;
        if (const Rec* k = r->spine.skip.load()) {
          ASSERT_LT(a + S::kSpineSkip, levels.size());
          EXPECT_EQ(r->skipLevels.load(), S::kSpineSkip);
          EXPECT_EQ(k, levels[a + S::kSpineSkip].rec);
          EXPECT_EQ(r->spine.skipOff.load(), levels[a + S::kSpineSkip].start - levels[a].start);
        }
      }
    }
  }
}

// Versions made from an indexed sequence share its records below the top (a push that does
// not overflow, a pop that leaves the prefix), and their own descents use and fill the same
// kept pointers.
TEST(SequenceSpineSkip, VersionsSharingRecordsReadTheirOwnElements) {
  const int n = 29524;
  const Sq s = bySnoc(0, n);
  expectEveryPosition(s, 0, "base");
  const Sq pushed = S::snoc(s, n);
  const Sq popped = S::viewl(s).rest();
  const Sq front = S::cons(-1, s);
  expectEveryPosition(pushed, 0, "pushed");
  expectEveryPosition(popped, 1, "popped");
  expectEveryPosition(front, -1, "front");
  // A version sharing nothing below the top yet (its new middle is deferred), read first in
  // the middle of the sequence and then everywhere.
  Sq grown = s;
  for (int i = 0; i < 50; ++i) grown = S::snoc(grown, n + i);
  EXPECT_EQ(S::index(grown, n / 2), n / 2);
  expectEveryPosition(grown, 0, "grown");
  EXPECT_TRUE(S::valid(s));
  EXPECT_TRUE(S::valid(pushed));
  EXPECT_TRUE(S::valid(popped));
  EXPECT_TRUE(S::valid(grown));
}

// The last record is only kept when its middle is known to be empty or a Single: an index into
// its prefix does not force a deferred middle to find out.
TEST(SequenceSpineSkip, AnIndexIntoAPrefixForcesNoDeferredMiddle) {
  Sq s = bySnoc(0, 9);  // Deep 9 (One 1) (deferred: Single (Node3 2 3 4)...) (suffix)
  ASSERT_FALSE(s.tree().middle().isEvaluated());
  EXPECT_EQ(S::index(s, 0), 0);
  EXPECT_FALSE(s.tree().middle().isEvaluated());
  // One level further down: a record whose own middle is still deferred.
  Sq t = bySnoc(0, 30);
  const S::NodeTree<int>& m = t.tree().middle().force();
  ASSERT_TRUE(m.isDeep());
  const bool deferredBelow = !m.middle().isEvaluated();
  EXPECT_EQ(S::index(t, 1), 1);  // in the first node of the record's prefix
  if (deferredBelow) {
    EXPECT_FALSE(m.middle().isEvaluated());
    EXPECT_EQ(m.rec()->spine.skip.load(), nullptr);
  }
  expectEveryPosition(t, 0, "after");
  EXPECT_TRUE(S::valid(t));
}

}  // namespace
