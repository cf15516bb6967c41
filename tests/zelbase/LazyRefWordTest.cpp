#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "zelbase/Lazy.hpp"
#include "zelbase/Ref.hpp"

// A deferred reference is one word: the reference itself when ready, the cell's address with
// the low bit set when deferred. These cases move, copy and assign the two forms across each
// other, force them from several threads and check that every node and every cell is
// released (the sanitizer builds report any leak).

namespace {

std::atomic<int> refWordLiveBoxes{0};

struct RefWordBox : zelbase::RefCounted {
  explicit RefWordBox(int x) noexcept : v(x) { refWordLiveBoxes.fetch_add(1, std::memory_order_relaxed); }
  RefWordBox(const RefWordBox&) = delete;
  RefWordBox& operator=(const RefWordBox&) = delete;
  ~RefWordBox() { refWordLiveBoxes.fetch_sub(1, std::memory_order_relaxed); }
  int v;
};

using BoxRef = zelbase::Ref<const RefWordBox>;
using LazyBox = zelbase::Lazy<BoxRef>;

static_assert(sizeof(LazyBox) == sizeof(void*), "a deferred reference takes one word");
static_assert(alignof(LazyBox) == alignof(void*));
static_assert(sizeof(zelbase::Lazy<zelbase::Ref<RefWordBox>>) == sizeof(void*));

BoxRef refWordBox(int v) { return BoxRef(new RefWordBox(v)); }

// The value a Lazy holds: the box's number, or -1 for a null reference.
int refWordValue(const LazyBox& x) {
  const BoxRef& r = x.force();
  return r ? r->v : -1;
}

// A deferred box counting the runs of its computation.
LazyBox refWordDeferred(int v, std::atomic<int>* runs = nullptr) {
  return LazyBox::defer([v, runs] {
    if (runs) runs->fetch_add(1);
    return v < 0 ? BoxRef() : refWordBox(v);
  });
}

// One of the forms a Lazy reference takes: ready with a node, ready null, deferred not yet
// forced, deferred and forced, deferred giving null.
enum class RefWordForm { Ready,
                         ReadyNull,
                         Deferred,
                         Forced,
                         DeferredNull };
constexpr RefWordForm refWordForms[] = {RefWordForm::Ready, RefWordForm::ReadyNull, RefWordForm::Deferred,
                                        RefWordForm::Forced, RefWordForm::DeferredNull};

LazyBox refWordMake(RefWordForm f, int v) {
  switch (f) {
    case RefWordForm::Ready:
      return LazyBox(refWordBox(v));
    case RefWordForm::ReadyNull:
      return LazyBox();
    case RefWordForm::Deferred:
      return refWordDeferred(v);
    case RefWordForm::Forced: {
      LazyBox x = refWordDeferred(v);
      x.force();
      return x;
    }
    case RefWordForm::DeferredNull:
      return refWordDeferred(-1);
  }
  return LazyBox();
}
bool refWordIsReady(RefWordForm f) { return f == RefWordForm::Ready || f == RefWordForm::ReadyNull; }
int refWordExpected(RefWordForm f, int v) {
  return f == RefWordForm::ReadyNull || f == RefWordForm::DeferredNull ? -1 : v;
}

TEST(LazyRefWord, FormsReportWhatTheyHold) {
  {
    LazyBox d;
    EXPECT_TRUE(d.isReady());
    EXPECT_TRUE(d.isEvaluated());
    EXPECT_EQ(d.cellPtr(), nullptr);
    EXPECT_FALSE(d.cell());
    EXPECT_FALSE(d.force());
    EXPECT_FALSE(d.sameCell(d));
    LazyBox n{BoxRef()};
    EXPECT_TRUE(n.isReady());
    EXPECT_EQ(n.force(), nullptr);
    EXPECT_TRUE(d == n);  // both null references
  }
  {
    BoxRef b = refWordBox(4);
    LazyBox r(b);
    EXPECT_TRUE(r.isReady());
    EXPECT_EQ(r.force().get(), b.get());  // the very reference, not a copy of the node
    EXPECT_EQ(b->useCount(), 2u);
    EXPECT_EQ(r->get()->v, 4);
    EXPECT_TRUE(r == b);
    LazyBox moved(std::move(b));
    EXPECT_FALSE(b);
    EXPECT_EQ(moved.force()->useCount(), 2u);
  }
  EXPECT_EQ(refWordLiveBoxes.load(), 0);
  {
    std::atomic<int> runs{0};
    LazyBox x = refWordDeferred(9, &runs);
    EXPECT_FALSE(x.isReady());
    EXPECT_FALSE(x.isEvaluated());
    ASSERT_NE(x.cellPtr(), nullptr);
    EXPECT_EQ(x.cellPtr()->useCount(), 1u);
    EXPECT_TRUE(x.sameCell(x));
    EXPECT_EQ(refWordLiveBoxes.load(), 0);
    EXPECT_EQ(refWordValue(x), 9);
    EXPECT_EQ(refWordValue(x), 9);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_FALSE(x.isReady());  // forcing does not change the item itself
    EXPECT_TRUE(x.isEvaluated());
    EXPECT_EQ(x.force()->useCount(), 1u);  // held by the cell alone
    // Forcing an rvalue copy gives a reference of its own.
    BoxRef taken = LazyBox(x).force();
    EXPECT_EQ(taken->useCount(), 2u);
    LazyBox n = refWordDeferred(-1);
    EXPECT_FALSE(n.force());
    EXPECT_FALSE(n.isReady());
    EXPECT_TRUE(n.isEvaluated());
  }
  EXPECT_EQ(refWordLiveBoxes.load(), 0);
}

// Copy and move construction and assignment between every two forms (ready and deferred,
// forced or not, null or not), then the source and the target are checked and dropped in
// either order.
TEST(LazyRefWord, CopiesAndMovesBetweenEveryTwoForms) {
  for (RefWordForm from : refWordForms) {
    for (RefWordForm to : refWordForms) {
      for (int op = 0; op < 4; ++op) {
        SCOPED_TRACE(testing::Message() << "from " << static_cast<int>(from) << " to " << static_cast<int>(to)
                                        << " op " << op);
        {
          LazyBox src = refWordMake(from, 1);
          LazyBox dst = refWordMake(to, 2);
          const auto* srcCell = src.cellPtr();
          const std::size_t cellCount = srcCell ? srcCell->useCount() : 0;
          switch (op) {
            case 0:
              dst = src;
              break;
            case 1:
              dst = std::move(src);
              break;
            case 2: {
              LazyBox c(src);
              dst = std::move(c);
              break;
            }
            case 3: {
              LazyBox c(std::move(src));
              dst = c;
              break;
            }
          }
          const bool moved = op == 1 || op == 3;
          EXPECT_EQ(dst.isReady(), refWordIsReady(from));
          EXPECT_EQ(dst.cellPtr(), srcCell);
          if (srcCell) {
            EXPECT_EQ(srcCell->useCount(), cellCount + (moved ? 0 : 1));
            if (!moved) {
              EXPECT_TRUE(dst.sameCell(src));
            }
          }
          EXPECT_EQ(refWordValue(dst), refWordExpected(from, 1));
          if (!moved) {
            EXPECT_EQ(refWordValue(src), refWordExpected(from, 1));
            EXPECT_EQ(src.force().get(), dst.force().get());
            if (dst.force()) {
              EXPECT_EQ(dst.force()->useCount(), srcCell ? 1u : 2u);
            }
          } else {
            // A moved-from item takes a new value.
            src = refWordMake(to, 3);
            EXPECT_EQ(refWordValue(src), refWordExpected(to, 3));
            EXPECT_EQ(src.isReady(), refWordIsReady(to));
            if (dst.force()) {
              EXPECT_EQ(dst.force()->useCount(), 1u);
            }
          }
          if (op % 2 == 0) {
            LazyBox drop = std::move(src);
          } else {
            LazyBox drop = std::move(dst);
          }
        }
        EXPECT_EQ(refWordLiveBoxes.load(), 0);
      }
    }
  }
}

TEST(LazyRefWord, SelfAssignmentKeepsTheValue) {
  for (RefWordForm f : refWordForms) {
    LazyBox x = refWordMake(f, 5);
    const auto* cell = x.cellPtr();
    const LazyBox& alias = x;
    x = alias;
    x = std::move(x);
    EXPECT_EQ(x.isReady(), refWordIsReady(f));
    EXPECT_EQ(x.cellPtr(), cell);
    if (cell) {
      EXPECT_EQ(cell->useCount(), 1u);
    }
    EXPECT_EQ(refWordValue(x), refWordExpected(f, 5));
  }
  EXPECT_EQ(refWordLiveBoxes.load(), 0);
}

// A node holding a deferred reference to its own kind (as a tree's inner node does): the
// item type is used while the node is incomplete.
struct RefWordParent : zelbase::RefCounted {
  RefWordParent(int x, zelbase::Lazy<zelbase::Ref<const RefWordParent>> c) noexcept : v(x), child(std::move(c)) {
    refWordLiveBoxes.fetch_add(1, std::memory_order_relaxed);
  }
  RefWordParent(const RefWordParent&) = delete;
  RefWordParent& operator=(const RefWordParent&) = delete;
  ~RefWordParent() { refWordLiveBoxes.fetch_sub(1, std::memory_order_relaxed); }
  int v;
  zelbase::Lazy<zelbase::Ref<const RefWordParent>> child;
};
using ParentRef = zelbase::Ref<const RefWordParent>;
using LazyParent = zelbase::Lazy<ParentRef>;
static_assert(sizeof(LazyParent) == sizeof(void*));

LazyParent refWordParentIn(RefWordForm f, int v) {
  auto leaf = [v] { return ParentRef(new RefWordParent(v, LazyParent())); };
  switch (f) {
    case RefWordForm::Ready:
      return LazyParent(leaf());
    case RefWordForm::ReadyNull:
      return LazyParent();
    case RefWordForm::Deferred:
      return LazyParent::defer(leaf);
    case RefWordForm::Forced: {
      LazyParent x = LazyParent::defer(leaf);
      x.force();
      return x;
    }
    case RefWordForm::DeferredNull:
      return LazyParent::defer([] { return ParentRef(); });
  }
  return LazyParent();
}

// An item assigned one of the children of the node only it holds: the node (and the source
// with it) goes during the assignment, which must have taken the child's contents first.
TEST(LazyRefWord, AssignmentFromAChildOfTheTargetsOwnNode) {
  for (bool deferredTarget : {false, true}) {
    for (RefWordForm childForm : refWordForms) {
      for (bool move : {false, true}) {
        SCOPED_TRACE(testing::Message() << deferredTarget << " " << static_cast<int>(childForm) << " " << move);
        {
          const int expected = refWordExpected(childForm, 7);
          auto make = [childForm] { return ParentRef(new RefWordParent(1, refWordParentIn(childForm, 7))); };
          LazyParent target = deferredTarget ? LazyParent::defer(make) : LazyParent(make());
          const RefWordParent& node = *target.force();
          EXPECT_EQ(node.useCount(), 1u);
          if (move)
            target = std::move(const_cast<LazyParent&>(node.child));
          else
            target = node.child;
          EXPECT_EQ(target.isReady(), refWordIsReady(childForm));
          const ParentRef& now = target.force();
          EXPECT_EQ(now ? now->v : -1, expected);
          EXPECT_EQ(refWordLiveBoxes.load(), expected < 0 ? 0 : 1);
        }
        EXPECT_EQ(refWordLiveBoxes.load(), 0);
      }
    }
  }
}

TEST(LazyRefWord, ForcedOnceFromManyThreads) {
  constexpr int kThreads = 8;
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> runs{0};
    std::atomic<int> arrived{0};
    LazyBox shared = LazyBox::defer([&runs] {
      runs.fetch_add(1);
      std::this_thread::yield();
      return refWordBox(11);
    });
    std::vector<const RefWordBox*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t, mine = shared] {
        arrived.fetch_add(1);
        while (arrived.load() < kThreads) std::this_thread::yield();
        seen[static_cast<std::size_t>(t)] = mine.force().get();
      });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(runs.load(), 1);
    ASSERT_NE(seen[0], nullptr);
    for (const RefWordBox* p : seen) EXPECT_EQ(p, shared.force().get());
    EXPECT_EQ(shared.force()->v, 11);
    EXPECT_EQ(shared.cellPtr()->useCount(), 1u);  // the threads' copies are gone
  }
  EXPECT_EQ(refWordLiveBoxes.load(), 0);
}

TEST(LazyRefWord, AFailedComputationRunsAgain) {
  int runs = 0;
  BoxRef captured = refWordBox(1);
  {
    LazyBox x = LazyBox::defer([&runs, captured] {
      if (++runs == 1) throw std::runtime_error("first run fails");
      return BoxRef(new RefWordBox(captured->v + 20));
    });
    LazyBox copy = x;
    EXPECT_THROW(x.force(), std::runtime_error);
    EXPECT_FALSE(x.isEvaluated());
    EXPECT_FALSE(copy.isEvaluated());
    EXPECT_EQ(captured->useCount(), 2u);  // the computation keeps what it captured
    EXPECT_EQ(refWordValue(copy), 21);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(x.isEvaluated());
    EXPECT_EQ(x.force().get(), copy.force().get());
    EXPECT_EQ(captured->useCount(), 1u);  // released once the value is stored
  }
  EXPECT_EQ(refWordLiveBoxes.load(), 1);
  captured.reset();
  EXPECT_EQ(refWordLiveBoxes.load(), 0);
}

TEST(LazyRefWord, CellsAreReleased) {
  BoxRef captured = refWordBox(2);
  {
    // Never forced: the cell and what its computation captured go with the last item.
    LazyBox a = LazyBox::defer([captured] { return captured; });
    LazyBox b = a;
    std::vector<LazyBox> many(5, b);
    EXPECT_EQ(a.cellPtr()->useCount(), 7u);
    EXPECT_EQ(captured->useCount(), 2u);
  }
  EXPECT_EQ(captured->useCount(), 1u);
  {
    // Forced: the computation is released at once, the value with the last item.
    LazyBox a = LazyBox::defer([captured] { return captured; });
    EXPECT_EQ(a.force().get(), captured.get());
    EXPECT_EQ(captured->useCount(), 2u);  // the stored value only
  }
  EXPECT_EQ(captured->useCount(), 1u);
  {
    // Dependencies and a followed cell: the value comes through, and everything is released.
    LazyBox dep = LazyBox::defer([] { return refWordBox(30); });
    LazyBox sum = zelbase::lazyApply(
        [](const BoxRef& x, const BoxRef& y) { return refWordDeferred(x->v + y->v); }, dep, LazyBox(captured));
    static_assert(std::is_same_v<decltype(sum), LazyBox>);
    EXPECT_FALSE(dep.isEvaluated());
    EXPECT_EQ(refWordValue(sum), 32);
    EXPECT_TRUE(dep.isEvaluated());
    EXPECT_EQ(dep.cellPtr()->useCount(), 1u);  // sum's computation gave its count back
    EXPECT_EQ(refWordLiveBoxes.load(), 3);
  }
  EXPECT_EQ(captured->useCount(), 1u);
  captured.reset();
  EXPECT_EQ(refWordLiveBoxes.load(), 0);
  {
    // A long chain of deferred references, each depending on the one before, is forced and
    // freed without deep recursion.
    LazyBox chain = LazyBox(refWordBox(0));
    for (int i = 0; i < 200000; ++i)
      chain = LazyBox::apply([](const BoxRef& r) { return BoxRef(new RefWordBox(r->v + 1)); }, chain);
    EXPECT_EQ(refWordValue(chain), 200000);
  }
  EXPECT_EQ(refWordLiveBoxes.load(), 0);
}

// Random copies, moves, assignments and forces over a row of items, against a model of what
// each item holds (its value, whether ready, which cell it shares).
TEST(LazyRefWord, RandomOperationsAgainstAModel) {
  struct Model {
    int value;  // -1: null
    bool ready;
    int cell;  // the cell's number, for deferred items
  };
  std::mt19937 rng(20261214);
  for (int trial = 0; trial < 30; ++trial) {
    std::vector<LazyBox> items;
    std::vector<Model> model;
    std::vector<int> runs(1000, 0);
    int nextCell = 0;
    auto fresh = [&](int v) -> std::pair<LazyBox, Model> {
      switch (rng() % 3) {
        case 0:
          return {LazyBox(refWordBox(v)), Model{v, true, -1}};
        case 1:
          return {LazyBox(), Model{-1, true, -1}};
        default: {
          const int c = nextCell++;
          int* counter = &runs[static_cast<std::size_t>(c % 1000)];
          return {LazyBox::defer([v, counter] {
                    ++*counter;
                    return refWordBox(v);
                  }),
                  Model{v, false, c}};
        }
      }
    };
    for (int i = 0; i < 8; ++i) {
      auto [x, m] = fresh(i);
      items.push_back(std::move(x));
      model.push_back(m);
    }
    for (int step = 0; step < 400; ++step) {
      const std::size_t i = rng() % items.size(), j = rng() % items.size();
      switch (rng() % 6) {
        case 0:
          items[i] = items[j];
          model[i] = model[j];
          break;
        case 1:
          if (i != j) {
            items[i] = std::move(items[j]);
            model[i] = model[j];
            auto [x, m] = fresh(100 + step);
            items[j] = std::move(x);
            model[j] = m;
          }
          break;
        case 2: {
          auto [x, m] = fresh(200 + step);
          items[i] = std::move(x);
          model[i] = m;
          break;
        }
        case 3:
          EXPECT_EQ(refWordValue(items[i]), model[i].value);
          break;
        case 4:
          std::swap(items[i], items[j]);
          std::swap(model[i], model[j]);
          break;
        case 5: {
          LazyBox copy(items[i]);
          items.push_back(std::move(copy));
          model.push_back(model[i]);
          if (items.size() > 16) {
            items.erase(items.begin());
            model.erase(model.begin());
          }
          break;
        }
      }
      for (std::size_t k = 0; k < items.size(); ++k) {
        ASSERT_EQ(items[k].isReady(), model[k].ready) << k;
        if (!model[k].ready) {
          EXPECT_EQ(items[k].sameCell(items[(k + 1) % items.size()]),
                    !model[(k + 1) % model.size()].ready && model[(k + 1) % model.size()].cell == model[k].cell);
        }
      }
    }
    for (std::size_t k = 0; k < items.size(); ++k) EXPECT_EQ(refWordValue(items[k]), model[k].value) << k;
    for (int r : runs) EXPECT_LE(r, 1);
    items.clear();
    EXPECT_EQ(refWordLiveBoxes.load(), 0);
  }
}

}  // namespace
