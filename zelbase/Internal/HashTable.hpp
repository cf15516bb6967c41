#pragma once
// A small hash table (open addressing, linear probing; the capacity a power of two, at
// most three quarters full) with the part of std::unordered_map's interface the readers
// use: find (a pointer to the entry, end() being null), end, operator[] (a missing key
// enters with a value-initialised value). Keys and values are default-constructible and
// movable. It spares the headers <unordered_map>.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zelbase::detail {

// Pointers hash to their address.
struct PointerHash {
  [[nodiscard]] std::size_t operator()(const void* p) const noexcept { return reinterpret_cast<std::uintptr_t>(p); }
};

template <class K, class V, class Hash>
class HashTable {
public:
  using value_type = std::pair<K, V>;
  using iterator = value_type*;

  [[nodiscard]] iterator end() noexcept { return nullptr; }
  [[nodiscard]] iterator find(const K& k) {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = index(k);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.entry.first == k) return &s.entry;
    }
  }
  V& operator[](const K& k) {
    if (iterator it = find(k)) return it->second;
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    Slot& s = place(k);
    s.entry.second = V();
    ++count_;
    return s.entry.second;
  }
  [[nodiscard]] std::size_t size() const noexcept { return count_; }

private:
  struct Slot {
    bool used = false;
    value_type entry{};
  };

  [[nodiscard]] std::size_t index(const K& k) const {
    // Fibonacci hashing spreads hashes that differ only in their high bits.
    const std::uint64_t h = static_cast<std::uint64_t>(Hash()(k)) * 0x9e3779b97f4a7c15ULL;
    return static_cast<std::size_t>(h >> (64 - shift_));
  }
  // A free slot for k (not present), marked used, its key set.
  Slot& place(const K& k) {
    std::size_t i = index(k);
    while (slots_[i].used) i = (i + 1) & (slots_.size() - 1);
    slots_[i].used = true;
    slots_[i].entry.first = k;
    return slots_[i];
  }
  void grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    shift_ = 0;
    while ((std::size_t{1} << shift_) < slots_.size()) ++shift_;
    for (Slot& o : old)
      if (o.used) place(o.entry.first).entry.second = std::move(o.entry.second);
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  unsigned shift_ = 0;
};

}  // namespace zelbase::detail
