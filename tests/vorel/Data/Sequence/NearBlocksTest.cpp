// Nodes made one at a time (pushes, cuts, rebuilt paths) are carved from the thread's current
// small block, and the blocks of builders are kept per thread for the next builder: the nodes
// lie side by side in the order made, stay valid as long as anything holds them (on any
// thread, after the thread that made them ended), an element copy that throws half way
// leaves nothing behind, and the free blocks a thread keeps follow the size of its builds.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"
#include "CountedElement.hpp"
#include "SeqElements.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;
using N = S::Node<int>;

using seq_elements::elems;

using seq_counted::Counted;

// Runs f on a thread of its own (a fresh current block and a fresh list of free blocks).
template <class F>
void onFreshThread(F f) {
  std::thread t(f);
  t.join();
}

TEST(SequenceNearBlocks, NodesMadeInTurnLieSideBySide) {
  if (!S::detail::kNodeBlocks) GTEST_SKIP() << "nodes are allocated one by one in this build";
  onFreshThread([] {
    // Leaves of values, leaves of cells and inner nodes alike.
    const S::NodeRef<int> a(N::make(3, S::Elem<int>(1), S::Elem<int>(2), S::Elem<int>(3)));
    const S::NodeRef<int> b(N::make(2, S::Elem<int>(4), S::Elem<int>(5)));
    const S::NodeRef<int> c(N::make(5, S::NodeItem<int>(a), S::NodeItem<int>(b)));
    const S::NodeRef<std::string> d(S::Node<std::string>::make(2, S::Elem<std::string>("x"), S::Elem<std::string>("y")));
    const auto* pa = reinterpret_cast<const char*>(a.get());
    const auto* pb = reinterpret_cast<const char*>(b.get());
    const auto* pc = reinterpret_cast<const char*>(c.get());
    EXPECT_GT(pb, pa);
    EXPECT_GT(pc, pb);
    EXPECT_LE(pc - pa, 2 * 64);
    EXPECT_EQ(S::detail::NodeArena::blockOf(a.get()), S::detail::NodeArena::blockOf(c.get()));
    EXPECT_EQ(c->size, 5);
    EXPECT_EQ(c->childEnd0(), 3);
    EXPECT_EQ(d->elem(1).force(), "y");
  });
}

// A run of pushes lays its leaves out in the order of the sequence.
TEST(SequenceNearBlocks, PushedLeavesFollowTheSequence) {
  if (!S::detail::kNodeBlocks) GTEST_SKIP() << "nodes are allocated one by one in this build";
  onFreshThread([] {
    Sq s;
    for (int i = 0; i < 3000; ++i) s = S::snoc(s, i);
    std::vector<int> seen;
    for (auto it = s.begin(); it != s.end(); ++it) seen.push_back(*it);
    std::vector<int> model(3000);
    for (int i = 0; i < 3000; ++i) model[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(seen, model);
    // Consecutive positions three apart inside the middle sit in leaves at rising addresses
    // (each made after the one before).
    int rising = 0, total = 0;
    const char* last = nullptr;
    for (std::int64_t i = 10; i < 2990; i += 3) {
      const S::detail::SlotAddr<int> slot = S::detail::slotAtRec<int>(s.tree().rec(), i);
      const char* p = reinterpret_cast<const char*>(slot.cell ? static_cast<const void*>(slot.cell) : static_cast<const void*>(slot.value));
      if (last) {
        ++total;
        if (p > last && p - last < 512) ++rising;
      }
      last = p;
    }
    EXPECT_GT(rising, total * 9 / 10);
  });
}

// Nodes made on threads that have ended (their current blocks closed) stay valid, are shared
// by later operations and are freed on another thread; the sanitizers check the memory.
TEST(SequenceNearBlocks, NodesOutliveTheThreadThatMadeThem) {
  std::vector<Sq> made(4);
  std::vector<std::thread> ts;
  for (int k = 0; k < 4; ++k) {
    ts.emplace_back([&made, k] {
      Sq s;
      for (int i = 0; i < 5000; ++i) s = k % 2 ? S::cons(i, s) : S::snoc(s, i);
      made[static_cast<std::size_t>(k)] = S::update(17, -1, s);
    });
  }
  for (auto& t : ts) t.join();
  Sq all;
  for (const Sq& s : made) all = S::append(all, s);
  EXPECT_TRUE(S::valid(all));
  EXPECT_EQ(all.size(), 20000);
  for (int k = 0; k < 4; ++k) {
    std::vector<int> model;
    for (int i = 0; i < 5000; ++i) model.push_back(k % 2 ? 4999 - i : i);
    model[17] = -1;
    EXPECT_EQ(elems(made[static_cast<std::size_t>(k)]), model);
  }
  // Released on other threads, in pieces.
  std::vector<std::thread> rs;
  for (int k = 0; k < 4; ++k) rs.emplace_back([s = std::move(made[static_cast<std::size_t>(k)])]() mutable { s = Sq(); });
  for (auto& t : rs) t.join();
  std::vector<int> whole = elems(all);
  const auto [a, b] = S::splitAt(9999, all);
  all = Sq();
  std::vector<int> joined = elems(a);
  for (int x : b) joined.push_back(x);
  EXPECT_EQ(a.size(), 9999);
  EXPECT_EQ(joined, whole);
}

// Pushes, pops, cuts and updates against a plain model, the versions dropped in random order.
TEST(SequenceNearBlocks, MixedOperationsMatchTheModel) {
  std::mt19937 rng(11);
  std::vector<Sq> versions{Sq()};
  std::vector<std::deque<int>> models{{}};
  for (int step = 0; step < 4000; ++step) {
    const std::size_t from = rng() % versions.size();
    Sq s = versions[from];
    std::deque<int> m = models[from];
    const int x = static_cast<int>(rng() % 1000);
    switch (rng() % 6) {
      case 0:
        s = S::snoc(s, x);
        m.push_back(x);
        break;
      case 1:
        s = S::cons(x, s);
        m.push_front(x);
        break;
      case 2:
        if (!m.empty()) {
          s = S::viewl(s).rest();
          m.pop_front();
        }
        break;
      case 3:
        if (!m.empty()) {
          s = S::viewr(s).rest();
          m.pop_back();
        }
        break;
      case 4:
        if (!m.empty()) {
          const std::size_t i = rng() % m.size();
          s = S::update(static_cast<std::int64_t>(i), x, s);
          m[i] = x;
        }
        break;
      default: {
        const std::size_t i = m.empty() ? 0 : rng() % (m.size() + 1);
        s = S::take(static_cast<std::int64_t>(i), s);
        m.resize(i);
        break;
      }
    }
    versions.push_back(s);
    models.push_back(m);
    if (versions.size() > 64) {
      const std::size_t drop = rng() % versions.size();
      versions.erase(versions.begin() + static_cast<std::ptrdiff_t>(drop));
      models.erase(models.begin() + static_cast<std::ptrdiff_t>(drop));
    }
  }
  for (std::size_t j = 0; j < versions.size(); ++j) {
    EXPECT_TRUE(S::valid(versions[j]));
    EXPECT_EQ(elems(versions[j]), std::vector<int>(models[j].begin(), models[j].end())) << j;
  }
}

// An element copy that throws while a push makes a node: the sequence pushed onto is
// unchanged, and nothing leaks.
TEST(SequenceNearBlocks, ThrowingElementCopyLeavesNothingBehind) {
  const long before = Counted::live;
  {
    S::Seq<Counted> s;
    for (int i = 0; i < 40; ++i) s = S::snoc(s, Counted(i));
    for (long k = 0; k < 12; ++k) {
      SCOPED_TRACE(k);
      S::Seq<Counted> t = s;
      const std::string shape = S::showTree(S::fmap([](const Counted& c) { return c.v; }, t));
      bool threw = false;
      Counted::throwAfter = k;
      try {
        for (int i = 0; i < 8; ++i) t = S::snoc(t, Counted(100 + i));
      } catch (const std::runtime_error&) {
        threw = true;
      }
      Counted::throwAfter = -1;
      EXPECT_TRUE(threw);
      EXPECT_TRUE(S::valid(t));
      EXPECT_EQ(S::showTree(S::fmap([](const Counted& c) { return c.v; }, s)), shape);
    }
  }
  EXPECT_EQ(Counted::live, before);
}

// The free blocks of builders a thread keeps: as many as its last builder took (a thread that
// builds and drops large trees keeps one tree's memory), and fewer again after a small
// builder.
TEST(SequenceNearBlocks, KeptBlocksFollowTheLastBuilder) {
  if (!S::detail::kNodeBlocks) GTEST_SKIP() << "nodes are allocated one by one in this build";
  onFreshThread([] {
    std::vector<int> big(1000000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<int>(i);
    std::size_t taken;
    {
      const Sq s = S::fromList(big);
      EXPECT_EQ(S::index(s, 654321), 654321);
      taken = S::detail::blockCache().keep;
      EXPECT_GT(taken, 512u);
      EXPECT_LE(taken, S::detail::BlockDepot::kKeepMost);
    }
    EXPECT_EQ(S::detail::blockCache().count, taken);
    {
      // Built again from the blocks kept.
      const Sq s = S::fromList(big);
      EXPECT_LE(S::detail::blockCache().count, 2u);
      EXPECT_EQ(S::index(s, 999999), 999999);
    }
    const Sq small = S::fromList(std::vector<int>(20000, 1));
    EXPECT_LT(S::detail::blockCache().keep, taken / 10);
    EXPECT_LE(S::detail::blockCache().count, S::detail::blockCache().keep);
    EXPECT_EQ(small.size(), 20000);
  });
}

}  // namespace
