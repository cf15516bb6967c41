#include "zel-compact/Zel/Compact/Runtime.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <shared_mutex>

#include <pthread.h>
#include <sys/sysinfo.h>

#include "zelbase/Error.hpp"

namespace zel::Compact::Runtime {

namespace {

constexpr Word defaultImportBlockSize = 31268;
// No block is larger than this: a size beyond it is a corrupted description or a bug.
constexpr Word maxBlockBytes = Word{1} << 46;

[[nodiscard]] constexpr bool roundUp8(Word n, Word& out) noexcept {
  if (n > ~Word{0} - 7) return false;
  out = (n + 7) & ~Word{7};
  return true;
}

// Every live block of every region, for isCompact and inCompact: start -> (end, region).
struct Registry {
  std::shared_mutex m;
  std::map<std::uintptr_t, std::pair<std::uintptr_t, const Region*>> blocks;
};
Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: regions may outlive static objects
  return *r;
}

// The registry's lock across fork(): taken by the forking thread first, so that no other
// thread holds it when the process is copied; given back in the parent, and made afresh in
// the child, whose copy is held by a thread the reader-writer lock no longer recognises.
// A region's own locks are left as they are, as any lock held by another thread: a child
// does not use a region that a thread it does not have was changing.
void takeRegistryBeforeFork() noexcept { registry().m.lock(); }
void giveRegistryBackInParent() noexcept { registry().m.unlock(); }
void renewRegistryInChild() noexcept { ::new (static_cast<void*>(&registry().m)) std::shared_mutex; }
[[maybe_unused]] const int registryForkHandlers =
    ::pthread_atfork(&takeRegistryBeforeFork, &giveRegistryBackInParent, &renewRegistryInChild);

}  // namespace

// A block: this header, kept out of the exported bytes, then the data area that is
// exported (a BlockHeader followed by the objects).
class Block {
public:
  [[nodiscard]] static Block* create(Word capacity) {
    if (capacity > maxBlockBytes) zelbase::raise("compact: block of " + std::to_string(capacity) + " bytes is too large");
    Block* b = tryCreate(capacity);
    if (!b) zelbase::raise("compact: out of memory for a block of " + std::to_string(capacity) + " bytes");
    return b;
  }
  // A block of at most maxBlockBytes, or null when the allocator refuses it.
  [[nodiscard]] static Block* tryCreate(Word capacity) noexcept {
    if (capacity > maxBlockBytes) return nullptr;
    void* p = std::malloc(sizeof(Block) + static_cast<std::size_t>(capacity));
    return p ? new (p) Block(capacity) : nullptr;
  }
  static void destroy(Block* b) noexcept {
    b->~Block();
    std::free(b);
  }
  [[nodiscard]] std::byte* data() noexcept { return reinterpret_cast<std::byte*>(this + 1); }
  [[nodiscard]] const std::byte* data() const noexcept { return reinterpret_cast<const std::byte*>(this + 1); }
  [[nodiscard]] BlockHeader* header() noexcept { return reinterpret_cast<BlockHeader*>(data()); }

  Block* next = nullptr;
  Word capacity;
  Word used = 0;

private:
  explicit Block(Word c) noexcept : capacity(c) {}
};
static_assert(sizeof(Block) % 8 == 0);

namespace {

void registerBlock(const Block* b, const Region* r) {
  auto& reg = registry();
  std::unique_lock g(reg.m);
  auto start = reinterpret_cast<std::uintptr_t>(b->data());
  reg.blocks.emplace(start, std::pair{start + b->capacity, r});
}
void unregisterBlock(const Block* b) noexcept {
  auto& reg = registry();
  std::unique_lock g(reg.m);
  reg.blocks.erase(reinterpret_cast<std::uintptr_t>(b->data()));
}
// The region owning the block that holds p, or null.
const Region* owner(const void* p) noexcept {
  auto& reg = registry();
  std::shared_lock g(reg.m);
  auto a = reinterpret_cast<std::uintptr_t>(p);
  auto it = reg.blocks.upper_bound(a);
  if (it == reg.blocks.begin()) return nullptr;
  --it;
  return a < it->second.first ? it->second.second : nullptr;
}

}  // namespace

// --- Lock ---------------------------------------------------------------------------------

namespace {
// The calling thread's tag: an address of its own, distinct from that of every other
// running thread.
[[nodiscard]] const void* thisThread() noexcept {
  static constinit thread_local char tag = 0;
  return &tag;
}
}  // namespace

void Lock::take() {
  if (heldByMe()) zelbase::raise("compact: the region's lock is already held by this thread");
  m_.lock();
  owner_.store(thisThread(), std::memory_order_relaxed);
}
void Lock::give() noexcept {
  owner_.store(nullptr, std::memory_order_relaxed);
  m_.unlock();
}
bool Lock::heldByMe() const noexcept {
  return owner_.load(std::memory_order_relaxed) == thisThread();
}

// --- Region -------------------------------------------------------------------------------

Region::Region(Word blockSize) : blockSize_(blockSize) {}

Region::~Region() {
  for (Block* b = first_; b;) {
    Block* n = b->next;
    unregisterBlock(b);
    Block::destroy(b);
    b = n;
  }
}

void Region::append(Block* b) {
  registerBlock(b, this);
  if (last_) last_->next = b;
  else
    first_ = b;
  last_ = b;
  total_.fetch_add(b->capacity, std::memory_order_relaxed);
}

void Region::resize(Word blockSize) noexcept { blockSize_.store(blockSize, std::memory_order_relaxed); }

bool Region::contains(const void* p) const noexcept { return owner(p) == this; }

std::vector<std::pair<const std::byte*, Word>> Region::blocks() const {
  zelbase::detail::LockGuard g(m_);
  std::vector<std::pair<const std::byte*, Word>> out;
  for (const Block* b = first_; b; b = b->next) out.emplace_back(b->data(), b->used);
  return out;
}

// A value being added may run code (a deferred value forced on the way) that adds to the
// same region through a handle with another lock: refused, where waiting would never end.
Region::Session::Session(Region& r) : r_(r) {
  if (r.adder_.load(std::memory_order_relaxed) == thisThread())
    zelbase::raise("compact: the region is already being added to by this thread");
  r.m_.lock();
  r.adder_.store(thisThread(), std::memory_order_relaxed);
}
Region::Session::~Session() {
  r_.adder_.store(nullptr, std::memory_order_relaxed);
  r_.m_.unlock();
}

void* Region::Session::allocate(const TypeInfo& t, Word count) {
  Word payload = 0, padded = 0;
  if (count > maxCount || (t.elemBytes != 0 && count > (maxBlockBytes / t.elemBytes)))
    zelbase::raise("compact: a value of " + std::to_string(count) + " elements is too large for a region");
  payload = count * t.elemBytes;
  (void)roundUp8(payload, padded);
  const Word need = objectHeaderBytes + padded;
  Block* b = r_.last_;
  if (!b || b->capacity - b->used < need) {
    Word cap = std::max<Word>(r_.blockSize_.load(std::memory_order_relaxed), blockHeaderBytes + need);
    if (!roundUp8(cap, cap) || cap > maxBlockBytes) cap = blockHeaderBytes + need;
    b = Block::create(cap);
    BlockHeader* h = b->header();
    h->magic = blockMagic;
    h->self = reinterpret_cast<std::uintptr_t>(b->data());
    h->used = blockHeaderBytes;
    h->reserved = 0;
    b->used = blockHeaderBytes;
    try {
      r_.append(b);
    } catch (...) {
      Block::destroy(b);
      throw;
    }
  }
  std::byte* at = b->data() + b->used;
  Word* hdr = reinterpret_cast<Word*>(at);
  hdr[0] = infoWord(t);
  hdr[1] = countWord(t, count);
  std::memset(at + objectHeaderBytes, 0, static_cast<std::size_t>(padded));
  b->used += need;
  b->header()->used = b->used;
  return at + objectHeaderBytes;
}

// --- Marks --------------------------------------------------------------------------------

Marks::Marks(const Region& r) {
  std::size_t bits = 0;
  for (auto [data, used] : r.blocks()) {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    spans_.push_back({start, start + static_cast<std::uintptr_t>(used), bits});
    bits += (static_cast<std::size_t>(used / 8) + 63) / 64 * 64;
  }
  if (spans_.empty()) spans_.push_back({0, 0, 0});
  std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  words_ = bits / 64;
}

const Marks::Span& Marks::spanOf(std::uintptr_t a) {
  auto it = std::upper_bound(spans_.begin(), spans_.end(), a, [](std::uintptr_t x, const Span& s) { return x < s.start; });
  if (it == spans_.begin() || a >= std::prev(it)->end) zelbase::raise("compact: a marked object lies outside its region");
  last_ = static_cast<std::size_t>(std::prev(it) - spans_.begin());
  return spans_[last_];
}

Word* Marks::addSet(std::size_t set) {
  while (sets_.size() <= set) sets_.push_back(std::make_unique<Word[]>(words_ + 1));  // zeroed
  return sets_[set].get();
}

// --- Runtime operations -------------------------------------------------------------------

RegionRef rt_compactNew(Word blockSize) { return std::make_shared<Region>(blockSize); }
Word rt_compactSize(const Region& r) noexcept { return r.size(); }
void rt_compactResize(Region& r, Word blockSize) noexcept { r.resize(blockSize); }
bool rt_compactContains(const Region& r, const void* p) noexcept { return r.contains(p); }
bool rt_compactContainsAny(const void* p) noexcept { return owner(p) != nullptr; }

// --- Import -------------------------------------------------------------------------------

struct ImportAccess {
  // Moves the blocks into the region one by one; a block left behind by an exception
  // stays in `blocks` for its owner to free.
  static void adopt(Region& r, std::vector<Block*>& blocks) {
    zelbase::detail::LockGuard g(r.m_);
    for (Block*& b : blocks) {
      b->next = nullptr;
      r.append(b);
      b = nullptr;
    }
  }
};

namespace {

struct Range {
  Word oldStart, oldEnd;  // [oldStart, oldEnd): the block's addresses when it was written
  std::byte* data;  // its new data area
  std::size_t bitBase;  // its first bit in the boundary bitmap
};

// What a pointer slot of a known type expects of its target.
struct SlotCheck {
  std::uint32_t fingerprint = 0;
  bool single = false;
  bool nullable = true;
};
struct Known {
  const TypeInfo* type;
  std::uint32_t fingerprint;
  std::array<SlotCheck, maxElementWords> slots;
};

}  // namespace

// Checks and relocates imported blocks one at a time, each as soon as it is filled (while
// its bytes are still in the cache): pointers lead only to earlier objects, so a block's
// pointers are settled by the blocks before it.
class Fixer {
public:
  explicit Fixer(const TypeInfo& rootType) : rootType_(rootType) { problem_ = collectTypes(); }

  [[nodiscard]] bool failed() const noexcept { return !problem_.empty(); }
  [[nodiscard]] const std::string& problem() const noexcept { return problem_; }

  // Checks and relocates the filled block b, the next of the import.
  void add(Block* b) {
    if (failed()) return;
    const std::size_t i = ranges_.size();
    problem_ = readBlock(b, i);
    if (failed()) return;
    current_ = i;
    problem_ = walk(b, i);
  }

  // Checks the root; the new root, or null with the problem recorded.
  const void* finish(Word root, const std::vector<Block*>& blocks) {
    if (failed()) return nullptr;
    const SlotCheck rootCheck{rootType_.fingerprint, true, false};
    Bad bad = Bad::None;
    current_ = npos;
    const std::byte* r = locate(root, &rootCheck, bad);
    if (!r) {
      problem_ = std::string("the root: ") + describe(bad == Bad::None ? Bad::Null : bad);
      return nullptr;
    }
    // The blocks now record where they are, for an export of the new region.
    for (Block* b : blocks) b->header()->self = reinterpret_cast<std::uintptr_t>(b->data());
    return r;
  }

private:
  std::string readBlock(Block* b, std::size_t i) {
    const std::string at = "block " + std::to_string(i) + ": ";
    if (b->capacity < blockHeaderBytes) return at + "too short for a block header";
    const BlockHeader* h = b->header();
    if (h->magic != blockMagic) return at + "not a region block";
    if (h->used != b->capacity)
      return at + "holds " + std::to_string(b->capacity) + " bytes but records " + std::to_string(h->used);
    if (b->capacity % 8 != 0) return at + "a length that is not a multiple of 8";
    if (h->self == 0 || h->self % 8 != 0 || h->self > ~Word{0} - h->used) return at + "bad recorded address";
    const Word start = h->self, end = h->self + h->used;
    auto next = byStart_.lower_bound(start);
    if (next != byStart_.end() && ranges_[next->second].oldStart < end) return "two blocks record overlapping addresses";
    if (next != byStart_.begin() && ranges_[std::prev(next)->second].oldEnd > start)
      return "two blocks record overlapping addresses";
    ranges_.push_back({start, end, b->data(), bits_});
    byStart_.emplace_hint(next, start, i);
    // One bit per word of the block and one for its end, where the elements of an empty
    // object that ends the block start; each block's bits start a word.
    bits_ += (static_cast<std::size_t>(b->capacity / 8) + 1 + 63) / 64 * 64;
    // The bitmap grows with the declared sizes: without the memory for it, the bytes are
    // refused like those of a block that cannot be allocated.
    try {
      boundary_.resize(bits_ / 64, 0);
    } catch (const std::bad_alloc&) {
      Word bytes = 0;
      for (const Range& r : ranges_) bytes += r.oldEnd - r.oldStart;
      return at + "no memory to check the " + std::to_string(bytes) + " bytes of the blocks up to it";
    }
    return {};
  }

  // The types reachable from the root type, each with what its pointer slots expect;
  // distinct types must not share a fingerprint.
  std::string collectTypes() {
    std::vector<const TypeInfo*> work{&rootType_};
    while (!work.empty()) {
      const TypeInfo* t = work.back();
      work.pop_back();
      bool seen = false;
      for (const Known& k : types_) {
        if (k.type == t) seen = true;
        else if (k.type->fingerprint == t->fingerprint)
          return "two element types share the fingerprint " + std::to_string(t->fingerprint);
      }
      if (seen) continue;
      Known k{t, t->fingerprint, {}};
      if (t->kind == Kind::Words)
        for (unsigned w = 0; w < maxElementWords; ++w)
          if ((t->mask >> w) & 1) {
            const TypeInfo* target = t->slots[w].target();
            k.slots[w] = SlotCheck{target->fingerprint, t->slots[w].single, t->slots[w].nullable};
            work.push_back(target);
          }
      types_.push_back(k);
    }
    return {};
  }

  const Known* known(std::uint32_t fp) noexcept {
    if (lastType_ < types_.size() && types_[lastType_].fingerprint == fp) return &types_[lastType_];
    for (std::size_t i = 0; i < types_.size(); ++i)
      if (types_[i].fingerprint == fp) {
        lastType_ = i;
        return &types_[i];
      }
    return nullptr;
  }

  // The block holding the old address a, or npos.
  std::size_t blockOf(Word a) const noexcept {
    if (current_ < ranges_.size() && a >= ranges_[current_].oldStart && a < ranges_[current_].oldEnd) return current_;
    if (last_ < ranges_.size() && a >= ranges_[last_].oldStart && a < ranges_[last_].oldEnd) return last_;
    auto it = byStart_.upper_bound(a);
    if (it == byStart_.begin()) return npos;
    const std::size_t i = std::prev(it)->second;
    if (a >= ranges_[i].oldEnd) return npos;
    last_ = i;
    return i;
  }

  bool isBoundary(std::size_t block, Word offset) const noexcept {
    const std::size_t bit = ranges_[block].bitBase + static_cast<std::size_t>(offset / 8);
    return (boundary_[bit / 64] >> (bit % 64)) & 1;
  }

  enum class Bad { None,
                   Null,
                   Outside,
                   NotObject,
                   OtherType,
                   NotSingle };
  static const char* describe(Bad b) noexcept {
    switch (b) {
      case Bad::Null: return "a null pointer where a value is required";
      case Bad::Outside: return "a pointer leads outside the imported blocks";
      case Bad::NotObject: return "a pointer does not lead to an earlier object";
      case Bad::OtherType: return "a pointer leads to an object of another type";
      case Bad::NotSingle: return "a pointer to one value leads to an object of several";
      case Bad::None: break;
    }
    return "";
  }

  // The new address of old pointer v, which must lead to the elements of an object laid
  // out before the one being walked; checked against the slot's expectation when given.
  const std::byte* locate(Word v, const SlotCheck* expect, Bad& bad) noexcept {
    if (v == 0) {
      if (expect && !expect->nullable) bad = Bad::Null;
      return nullptr;
    }
    std::size_t j = blockOf(v);
    // The elements of an empty object that ends its block start at the block's end.
    if ((j == npos || v == ranges_[j].oldStart) && v >= 8) {
      const std::size_t k = blockOf(v - 8);
      if (k != npos && ranges_[k].oldEnd == v && isBoundary(k, v - ranges_[k].oldStart)) j = k;
    }
    if (j == npos) {
      bad = Bad::Outside;
      return nullptr;
    }
    const Word off = v - ranges_[j].oldStart;
    if (off % 8 != 0 || !isBoundary(j, off)) {
      bad = Bad::NotObject;
      return nullptr;
    }
    const std::byte* target = ranges_[j].data + off;
    if (expect) {
      const Word* h = reinterpret_cast<const Word*>(target) - 2;
      if (static_cast<std::uint32_t>(h[0] >> 32) != expect->fingerprint) {
        bad = Bad::OtherType;
        return nullptr;
      }
      if (expect->single && (h[1] & maxCount) != 1) {
        bad = Bad::NotSingle;
        return nullptr;
      }
    }
    return target;
  }

  std::string walk(Block* b, std::size_t i) {
    std::byte* data = b->data();
    Word* bits = boundary_.data() + ranges_[i].bitBase / 64;  // this block's object starts
    const Word used = b->capacity;
    Word pos = blockHeaderBytes;
    while (pos < used) {
      auto fail = [&](const std::string& what) {
        return "block " + std::to_string(i) + ", offset " + std::to_string(pos) + ": " + what;
      };
      if (used - pos < objectHeaderBytes) return fail("a truncated object header");
      Word* h = reinterpret_cast<Word*>(data + pos);
      const Word info = h[0], count = h[1] & maxCount, elemBytes = h[1] >> countBits;
      if ((info & 0xFFFF) != objectMagic) return fail("not an object");
      const auto kindByte = static_cast<std::uint8_t>(info >> 16);
      const unsigned words = static_cast<unsigned>((info >> 24) & 0xFF);
      const bool isWords = kindByte == static_cast<std::uint8_t>(Kind::Words);
      if (isWords) {
        if (words == 0 || words > maxElementWords || elemBytes != Word{words} * 8) return fail("a bad element size");
      } else if (kindByte == static_cast<std::uint8_t>(Kind::Bytes)) {
        if (words != 0 || elemBytes == 0) return fail("a bad element size");
      } else {
        return fail("an unknown type tag");
      }
      const Word room = used - pos - objectHeaderBytes;
      Word payload = 0, padded = 0;
      if (__builtin_mul_overflow(count, elemBytes, &payload) || !roundUp8(payload, padded) || padded > room)
        return fail("an object longer than its block");

      const std::uint32_t fp = static_cast<std::uint32_t>(info >> 32);
      const Known* k = fp == inertFingerprint ? nullptr : known(fp);
      const TypeInfo* t = k ? k->type : nullptr;
      std::byte* elems = data + pos + objectHeaderBytes;
      if (t) {
        if (kindByte != static_cast<std::uint8_t>(t->kind) || elemBytes != t->elemBytes)
          return fail("an object whose layout differs from its type");
        if (t->mask != 0)
          for (Word e = 0; e < count; ++e) {
            Word* el = reinterpret_cast<Word*>(elems + e * elemBytes);
            for (Word m = t->mask; m != 0; m &= m - 1) {
              const unsigned w = static_cast<unsigned>(std::countr_zero(m));
              Bad bad = Bad::None;
              const std::byte* to = locate(el[w], &k->slots[w], bad);
              if (bad != Bad::None) return fail(describe(bad));
              el[w] = reinterpret_cast<std::uintptr_t>(to);
            }
          }
        if (t->checkScalars)
          for (Word e = 0; e < count; ++e)
            if (!t->checkScalars(reinterpret_cast<const unsigned char*>(elems + e * elemBytes)))
              return fail("an invalid scalar");
      } else if (isWords || fp != inertFingerprint) {
        // Not reachable from the root: its pointers are never read again, so it becomes
        // inert bytes of the same extent.
        if (payload > maxCount) return fail("an object too large");
        h[0] = objectMagic | (Word(static_cast<std::uint8_t>(Kind::Bytes)) << 16) | (Word{inertFingerprint} << 32);
        h[1] = payload | (Word{1} << countBits);
      }
      const Word start = (pos + objectHeaderBytes) / 8;
      bits[start / 64] |= Word{1} << (start % 64);
      pos += objectHeaderBytes + padded;
    }
    return {};
  }

  static constexpr std::size_t npos = ~std::size_t{0};
  const TypeInfo& rootType_;
  std::string problem_;
  std::vector<Range> ranges_;  // by block index
  std::map<Word, std::size_t> byStart_;  // old start address -> block index
  std::size_t bits_ = 0;
  std::vector<Word> boundary_;
  std::vector<Known> types_;
  std::size_t lastType_ = 0;
  std::size_t current_ = npos;
  mutable std::size_t last_ = npos;
};

Word rt_compactImportLimit() noexcept {
  static const Word limit = [] {
    struct sysinfo si;
    if (::sysinfo(&si) != 0) return maxBlockBytes;
    const Word unit = si.mem_unit == 0 ? 1 : si.mem_unit;
    const Word pages = Word{si.totalram} + Word{si.totalswap};
    if (pages > maxBlockBytes / unit) return maxBlockBytes;
    return pages * unit;
  }();
  return limit;
}

PendingImport::PendingImport(const TypeInfo& rootType) : fixer_(std::make_unique<Fixer>(rootType)) {}

PendingImport::~PendingImport() {
  for (Block* b : blocks_)
    if (b) Block::destroy(b);
}

std::byte* PendingImport::rt_compactAllocateBlock(Word size, std::byte* previous) {
  std::byte* expected = blocks_.empty() ? nullptr : blocks_.back()->data();
  if (previous != expected) zelbase::raise("compact: import blocks must be allocated in order");
  // The previous block has been filled: check it while its bytes are at hand.
  if (!blocks_.empty()) fixer_->add(blocks_.back());
  blocks_.reserve(blocks_.size() + 1);
  Block* b = Block::tryCreate(size);
  if (!b) {
    problem_ = "block " + std::to_string(blocks_.size()) + ": no memory for its " + std::to_string(size) + " bytes";
    return nullptr;
  }
  b->used = size;
  blocks_.push_back(b);
  return b->data();
}

PendingImport::Fixup PendingImport::rt_compactFixupPointers(std::byte* firstBlock, Word root) {
  if (blocks_.empty() || firstBlock != blocks_.front()->data()) return {nullptr, nullptr, "no blocks were imported"};
  fixer_->add(blocks_.back());
  const void* newRoot = fixer_->finish(root, blocks_);
  if (!newRoot) return {nullptr, nullptr, fixer_->problem()};
  auto region = std::make_shared<Region>(defaultImportBlockSize);
  ImportAccess::adopt(*region, blocks_);
  blocks_.clear();
  return {std::move(region), newRoot, {}};
}

}  // namespace zel::Compact::Runtime
