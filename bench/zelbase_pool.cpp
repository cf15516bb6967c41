// The node pool beside the global allocator: single allocate/free pairs, bursts (a batch
// of nodes allocated, then freed, as a path copy and its release do), a producer thread
// allocating what a consumer thread frees, and build/drop cycles (a structure of some MiB of
// nodes built and dropped again and again, as a program rebuilding a document does).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "zelbase/Pool.hpp"

namespace {

struct PoolAlloc {
  static void* allocate(std::size_t n) { return zelbase::poolAllocate(n); }
  static void free(void* p, std::size_t n) noexcept { zelbase::poolFree(p, n); }
};
struct GlobalAlloc {
  static void* allocate(std::size_t n) { return ::operator new(n); }
  static void free(void* p, std::size_t n) noexcept { ::operator delete(p, n); }
};

template <class A>
void BM_Pair(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    void* p = A::allocate(n);
    benchmark::DoNotOptimize(p);
    A::free(p, n);
  }
}
BENCHMARK_TEMPLATE(BM_Pair, PoolAlloc)->Arg(32)->Arg(64)->Arg(160);
BENCHMARK_TEMPLATE(BM_Pair, GlobalAlloc)->Arg(32)->Arg(64)->Arg(160);

// 1000 blocks allocated and written to, then freed in the same order.
template <class A>
void BM_Burst(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  constexpr int kBurst = 1000;
  std::vector<void*> blocks(kBurst);
  for (auto _ : state) {
    for (auto& p : blocks) {
      p = A::allocate(n);
      *static_cast<long*>(p) = 1;
    }
    benchmark::ClobberMemory();
    for (void* p : blocks) A::free(p, n);
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK_TEMPLATE(BM_Burst, PoolAlloc)->Arg(32)->Arg(64)->Arg(160);
BENCHMARK_TEMPLATE(BM_Burst, GlobalAlloc)->Arg(32)->Arg(64)->Arg(160);

// The benchmark thread allocates batches of 256 blocks and hands them to a consumer
// thread that frees them; at most 8 batches are in flight.
template <class A>
void BM_ProducerConsumer(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  constexpr int kBatch = 256;
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::vector<void*>> queue;
  bool done = false;
  std::thread consumer([&] {
    for (;;) {
      std::vector<void*> batch;
      {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return !queue.empty() || done; });
        if (queue.empty()) return;
        batch = std::move(queue.front());
        queue.pop_front();
      }
      cv.notify_all();
      for (void* p : batch) A::free(p, n);
    }
  });
  for (auto _ : state) {
    std::vector<void*> batch(kBatch);
    for (auto& p : batch) {
      p = A::allocate(n);
      *static_cast<long*>(p) = 1;
    }
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return queue.size() < 8; });
    queue.push_back(std::move(batch));
    cv.notify_all();
  }
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  consumer.join();
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK_TEMPLATE(BM_ProducerConsumer, PoolAlloc)->Arg(64)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ProducerConsumer, GlobalAlloc)->Arg(64)->UseRealTime();

long minorFaults() {
  struct rusage u {};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// Each iteration takes MiB (the argument) of 80-byte blocks, writes the first word of each
// and gives them back in the order taken. Reports the page faults per cycle.
template <class A>
void BM_BuildDropCycle(benchmark::State& state) {
  constexpr std::size_t kBytes = 80;
  const auto n = (static_cast<std::size_t>(state.range(0)) << 20) / kBytes;
  std::vector<void*> blocks(n);
  const long faultsBefore = minorFaults();
  for (auto _ : state) {
    for (auto& p : blocks) {
      p = A::allocate(kBytes);
      *static_cast<long*>(p) = 1;
    }
    benchmark::ClobberMemory();
    for (void* p : blocks) A::free(p, kBytes);
  }
  state.counters["faults_per_cycle"] =
      static_cast<double>(minorFaults() - faultsBefore) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK_TEMPLATE(BM_BuildDropCycle, PoolAlloc)->ArgName("MiB")->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BuildDropCycle, GlobalAlloc)->ArgName("MiB")->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
