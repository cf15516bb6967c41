// Integer maps built by insertion and by the list builders: iteration both ways against
// std::map, iterators that outlive the map object they came from (while a map holding the
// entries lives), in-place updates of a map whose nodes another map shares (checked against
// snapshots of a model), and lookup handles that outlive every map holding their entry.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vorel/Data/IntMap.hpp"

namespace {

namespace I = vorel::Data::IntMap::Internal;
using I::Key;
using M = I::IntMap<std::int64_t>;
using SM = I::IntMap<std::string>;
using Pairs = std::vector<std::pair<Key, std::int64_t>>;

// Keys of three shapes: dense around 0, sparse of both signs with close pairs, full-width.
Key draw(int kind, std::mt19937_64& rng) {
  switch (kind) {
    case 0: return static_cast<Key>(rng() % 400) - 200;
    case 1: return (static_cast<Key>(rng() % 2000) - 1000) * 4096 + static_cast<Key>(rng() % 2);
    default: return static_cast<Key>(rng());
  }
}

Pairs entries(const M& m) {
  Pairs out;
  for (const auto& [k, v] : I::toAscList(m)) out.emplace_back(k, v.force());
  return out;
}
Pairs entries(const std::map<Key, std::int64_t>& m) { return {m.begin(), m.end()}; }

// Walks the map forward and back, and steps both ways from its middle, against the model.
void checkWalks(const M& m, const std::map<Key, std::int64_t>& model) {
  Pairs fwd;
  for (auto it = m.begin(); it != m.end(); ++it) fwd.emplace_back(it->first, it->second);
  EXPECT_EQ(fwd, entries(model));
  Pairs back;
  for (auto it = m.rbegin(); it != m.rend(); ++it) back.emplace_back(it->first, it->second);
  EXPECT_EQ(back, Pairs(model.rbegin(), model.rend()));
  if (model.empty()) {
    EXPECT_TRUE(m.begin() == m.end());
    return;
  }
  auto it = m.begin();
  auto mt = model.begin();
  std::advance(it, static_cast<std::ptrdiff_t>(model.size() / 2));
  std::advance(mt, static_cast<std::ptrdiff_t>(model.size() / 2));
  for (int step = 0; step < 5 && mt != model.begin(); ++step) {
    --it;
    --mt;
    EXPECT_EQ(it.key(), mt->first);
    EXPECT_EQ((*it).second, mt->second);
  }
  for (int step = 0; step < 10 && std::next(mt) != model.end(); ++step) {
    ++it;
    ++mt;
    EXPECT_EQ(it.key(), mt->first);
    EXPECT_EQ(it.cell().force(), mt->second);
  }
  // The end steps back onto the last entry.
  auto last = m.end();
  --last;
  EXPECT_EQ(last->first, model.rbegin()->first);
  EXPECT_EQ(last->second, model.rbegin()->second);
}

TEST(IntMapLeafLayout, IterationBothWaysMatchesTheModel) {
  std::mt19937_64 rng(0x1EAF);
  for (int kind = 0; kind < 3; ++kind) {
    for (int n : {0, 1, 2, 3, 50, 700}) {
      SCOPED_TRACE("kind " + std::to_string(kind) + " n " + std::to_string(n));
      std::map<Key, std::int64_t> model;
      M byInsert;
      M owned;
      Pairs list;
      for (int i = 0; i < n; ++i) {
        const Key k = draw(kind, rng);
        const auto v = static_cast<std::int64_t>(rng() % 1000);
        model[k] = v;
        list.emplace_back(k, v);
        byInsert = I::insert(k, zelbase::Lazy<std::int64_t>(v), byInsert);
        owned = I::insert(k, zelbase::Lazy<std::int64_t>(v), std::move(owned));
      }
      {
        SCOPED_TRACE("persistent insert");
        checkWalks(byInsert, model);
      }
      {
        SCOPED_TRACE("insert into an owned map");
        checkWalks(owned, model);
      }
      {
        SCOPED_TRACE("fromList");
        checkWalks(I::fromList(list), model);
      }
    }
  }
}

// Two steps forward and one back over the whole map, then the same backwards from the end:
// every descent is taken both ways at every depth, on tries built three ways.
TEST(IntMapLeafLayout, ZigZagWalksMatchTheModel) {
  std::mt19937_64 rng(0x216);
  for (int kind = 0; kind < 3; ++kind) {
    for (int n : {1, 2, 5, 300}) {
      SCOPED_TRACE("kind " + std::to_string(kind) + " n " + std::to_string(n));
      std::map<Key, std::int64_t> model;
      M byInsert;
      Pairs list;
      for (int i = 0; i < n; ++i) {
        const Key k = draw(kind, rng);
        const auto v = static_cast<std::int64_t>(rng() % 1000);
        model[k] = v;
        list.emplace_back(k, v);
        byInsert = I::insert(k, zelbase::Lazy<std::int64_t>(v), byInsert);
      }
      const Pairs want = entries(model);
      for (const M& m : {byInsert, I::fromList(list), I::fromAscList(want)}) {
        auto it = m.begin();
        std::size_t at = 0;
        while (at + 2 < want.size()) {
          ++it;
          ++it;
          --it;
          ++at;
          ASSERT_EQ(std::pair(it->first, it->second), want[at]) << "forward, at " << at;
        }
        it = m.end();
        at = want.size();
        while (at >= 3) {
          --it;
          --it;
          ++it;
          --at;
          ASSERT_EQ(std::pair(it->first, it->second), want[at]) << "backward, at " << at;
        }
      }
    }
  }
}

TEST(IntMapLeafLayout, IteratorsOutliveTheMapObject) {
  // A map of one entry: the iterator stays valid after the map object it came from goes,
  // while another map holding the entry lives.
  const SM oneKept = I::singleton<std::string>(-5, std::string(40, 'x'));
  auto it = [&] {
    const SM one = oneKept;
    return one.begin();
  }();
  EXPECT_EQ(it->first, -5);
  EXPECT_EQ(it->second, std::string(40, 'x'));
  const SM nineKept = I::singleton<std::string>(9, std::string("nine"));
  auto rit = [&] {
    const SM one = nineKept;
    return one.rbegin();
  }();
  EXPECT_EQ(rit->second, "nine");
  // A larger map: the iterator reads nodes that a copy of the map keeps.
  const SM keep = I::fromList<std::string>({{1, std::string("a")}, {1000, std::string("b")}, {-100000, std::string("c")}});
  auto jt = [&] {
    const SM copy = keep;
    return copy.begin();
  }();
  std::vector<std::pair<Key, std::string>> seen;
  for (; jt != keep.end(); ++jt) seen.emplace_back(jt->first, jt->second);
  EXPECT_EQ(seen, (std::vector<std::pair<Key, std::string>>{{-100000, "c"}, {1, "a"}, {1000, "b"}}));
  // An iterator over a map of two entries, after the map object and every copy are moved on.
  SM two = I::fromList<std::string>({{3, std::string("three")}, {4, std::string("four")}});
  auto kt = two.begin();
  SM other = std::move(two);
  ++kt;
  EXPECT_EQ(kt->second, "four");
  EXPECT_EQ(I::size(other), 2);
}

TEST(IntMapLeafLayout, InPlaceUpdatesLeaveSharedNodesAlone) {
  std::mt19937_64 rng(0xB1A5);
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    std::map<Key, std::int64_t> model;
    M m;
    std::vector<std::pair<M, Pairs>> snapshots;
    for (int i = 0; i < 3000; ++i) {
      const Key k = rng() % 3 == 0 && !model.empty() ? model.begin()->first : draw(kind, rng);
      const auto v = static_cast<std::int64_t>(i);
      switch (rng() % 4) {
        case 0:
          model.erase(k);
          m = I::delete_(k, std::move(m));
          break;
        case 1:
          model.erase(k);
          m = I::delete_(k, m);
          break;
        case 2:
          model[k] = v;
          m = I::insert(k, zelbase::Lazy<std::int64_t>(v), m);
          break;
        default:
          model[k] = v;
          m = I::insert(k, zelbase::Lazy<std::int64_t>(v), std::move(m));
          break;
      }
      if (i % 97 == 0) snapshots.emplace_back(m, entries(model));
    }
    EXPECT_EQ(entries(m), entries(model));
    checkWalks(m, model);
    for (const auto& [snap, es] : snapshots) EXPECT_EQ(entries(snap), es);
  }
}

TEST(IntMapLeafLayout, HandlesOutliveEveryMapHoldingTheEntry) {
  std::mt19937_64 rng(0x4A4D);
  for (int n : {1, 2, 3, 40}) {
    SCOPED_TRACE("n " + std::to_string(n));
    std::map<Key, std::string> model;
    std::optional<SM> m = SM();
    for (int i = 0; i < n; ++i) {
      const Key k = draw(2, rng);
      std::string v = std::to_string(k) + std::string(32, '#');
      model[k] = v;
      m = I::insert(k, zelbase::Lazy<std::string>(v), *m);
    }
    const Key probe = std::next(model.begin(), static_cast<std::ptrdiff_t>(model.size() / 2))->first;
    I::FoundForced<std::string> found = I::lookupForced(probe, *m);
    I::FoundEntry<std::string> lo = I::lookupMinForced(*m);
    I::FoundEntry<std::string> hi = I::lookupMaxForced(*m);
    I::FoundEntry<std::string> ge = I::lookupGEForced(probe, *m);
    // The map gives way to others built from it, then goes.
    SM changed = I::insert(probe, zelbase::Lazy<std::string>(std::string("new")), std::move(*m));
    changed = I::delete_(model.begin()->first, std::move(changed));
    m.reset();
    changed = SM();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, model.at(probe));
    ASSERT_TRUE(lo.has_value());
    EXPECT_EQ(lo->first, model.begin()->first);
    EXPECT_EQ(lo->second, model.begin()->second);
    ASSERT_TRUE(hi.has_value());
    EXPECT_EQ(hi->first, model.rbegin()->first);
    EXPECT_EQ(hi->second, model.rbegin()->second);
    ASSERT_TRUE(ge.has_value());
    EXPECT_EQ(ge->first, probe);
    EXPECT_EQ(ge->second, model.at(probe));
  }
}

}  // namespace
