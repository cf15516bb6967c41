#pragma once
// The region runtime under zel::Compact: regions made of chained memory blocks, the
// objects laid out in them, the lock that guards a region's handles, and the pointer
// fix-up that rebuilds a region from exported blocks.
//
// Block layout (every block, exported as it stands up to its used length):
//   BlockHeader { magic, self (the block's address when written), used, reserved }
//   objects, each 8-aligned:
//     word 0  info: bits 0-15 object magic, 16-23 kind, 24-31 element words (Words),
//             32-63 the element type's fingerprint
//     word 1  bits 0-39 the number of elements, 40-63 the size of one element in bytes
//     the elements, padded to a multiple of 8 bytes
// A pointer stored in a region is the address of the elements of an object, or null.
// Which words of an element are pointers is the element type's: the fix-up knows it for
// the types reachable from the root, and turns objects of other types (unreachable from
// the root) into inert bytes.
// The writer lays out children before the objects that point to them, so every pointer
// leads to an earlier object: the graph in a region has no cycles, and the fix-up checks
// that this still holds for imported bytes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Internal/Lock.hpp"

namespace zel::Compact::Runtime {

using Word = std::uint64_t;

inline constexpr Word blockMagic = 0x316B6C4263656C5AULL;  // "ZelcBlk1"
inline constexpr std::uint64_t objectMagic = 0x6F5A;
inline constexpr std::size_t objectHeaderBytes = 16;
inline constexpr unsigned countBits = 40;
inline constexpr Word maxCount = (Word{1} << countBits) - 1;
inline constexpr Word maxElementBytes = (Word{1} << (64 - countBits)) - 1;
// The fingerprint of inert bytes, which no type has.
inline constexpr std::uint32_t inertFingerprint = 0;
inline constexpr std::size_t maxElementWords = 64;

enum class Kind : std::uint8_t { Bytes = 1,
                                 Words = 2 };

struct BlockHeader {
  Word magic;
  Word self;
  Word used;
  Word reserved;
};
inline constexpr std::size_t blockHeaderBytes = sizeof(BlockHeader);

// What a pointer slot of an element must lead to.
struct TypeInfo;
struct Slot {
  const TypeInfo* (*target)() = nullptr;  // the type of the elements of the target object
  bool single = false;  // the target holds exactly one element
  bool nullable = false;  // the slot may be null
};

// The description of one element type, as the fix-up checks it.
struct TypeInfo {
  std::uint32_t fingerprint;
  Kind kind;  // Words when the element holds pointers, Bytes otherwise
  std::uint32_t elemBytes;  // the element's size (a multiple of 8 for Words)
  Word mask;  // Words: the pointer words of one element
  const Slot* slots;  // Words: 64 entries, one per word of the element
  // Checks the scalars of one element that not every bit pattern is valid for (bool);
  // null when every pattern is valid.
  bool (*checkScalars)(const unsigned char* element) noexcept;
};

// The info word of an object holding elements of `t`.
[[nodiscard]] constexpr Word infoWord(const TypeInfo& t) noexcept {
  const Word words = t.kind == Kind::Words ? t.elemBytes / 8 : 0;
  return objectMagic | (Word(static_cast<std::uint8_t>(t.kind)) << 16) | (words << 24) |
         (Word(t.fingerprint) << 32);
}
// The second header word of an object of `count` elements of `t`.
[[nodiscard]] constexpr Word countWord(const TypeInfo& t, Word count) noexcept {
  return count | (Word(t.elemBytes) << countBits);
}

// The count of the object whose elements start at `elements`.
[[nodiscard]] inline Word objectCount(const void* elements) noexcept {
  return static_cast<const Word*>(elements)[-1] & maxCount;
}

// The mutual-exclusion variable of a region's handles. It remembers the thread that holds
// it, so that a thread taking it a second time gets an error instead of waiting forever.
class Lock {
public:
  // Takes the lock, waiting while another thread holds it; raises when the calling
  // thread holds it already.
  void take();
  void give() noexcept;
  [[nodiscard]] bool heldByMe() const noexcept;

private:
  zelbase::detail::Lock m_;
  std::atomic<const void*> owner_{};  // the holding thread's tag (see Runtime.cpp), or null
};

class Block;

// A region: a chain of blocks and the block size for blocks to come. Allocation goes
// through a Session, which holds the region's own mutex, so the region stays sound even
// when handles with different locks (mkCompact) add to it at once.
class Region {
public:
  explicit Region(Word blockSize);
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  ~Region();

  class Session {
  public:
    explicit Session(Region& r);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();
    // Room for an object of `count` elements of `t`, header written, elements zeroed;
    // returns the elements' address. Raises when the size overflows.
    [[nodiscard]] void* allocate(const TypeInfo& t, Word count);

  private:
    Region& r_;  // whose m_ it holds
  };

  [[nodiscard]] Word size() const noexcept { return total_.load(std::memory_order_relaxed); }
  void resize(Word blockSize) noexcept;
  [[nodiscard]] bool contains(const void* p) const noexcept;
  // (address, used length) of every block, first block first.
  [[nodiscard]] std::vector<std::pair<const std::byte*, Word>> blocks() const;

private:
  friend class Block;
  friend struct ImportAccess;
  void append(Block* b);

  mutable zelbase::detail::Lock m_;
  std::atomic<const void*> adder_{};  // the tag of the thread in a Session, or null
  std::atomic<Word> blockSize_;
  std::atomic<Word> total_{0};
  Block* first_ = nullptr;
  Block* last_ = nullptr;
};

using RegionRef = std::shared_ptr<Region>;

// Marks on the objects of a region, in several independent sets of one bit per 8 bytes of
// its blocks: the checks of an import visit each node of one kind once with them.
class Marks {
public:
  explicit Marks(const Region& r);

  // Marks the object whose elements start at p (inside the region) in the given set;
  // whether it was unmarked there.
  [[nodiscard]] bool mark(std::size_t set, const void* p) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    const Span& s = a - spans_[last_].start < spans_[last_].end - spans_[last_].start ? spans_[last_] : spanOf(a);
    Word* bits = set < sets_.size() ? sets_[set].get() : addSet(set);
    const std::size_t bit = s.bitBase + static_cast<std::size_t>((a - s.start) / 8);
    Word& w = bits[bit / 64];
    const Word m = Word{1} << (bit % 64);
    const bool fresh = (w & m) == 0;
    w |= m;
    return fresh;
  }

private:
  struct Span {
    std::uintptr_t start, end;
    std::size_t bitBase;
  };
  // The span holding a, which becomes the last one met; raises for an address outside.
  const Span& spanOf(std::uintptr_t a);
  Word* addSet(std::size_t set);

  std::vector<Span> spans_;  // by start address; never empty
  std::size_t words_ = 0;
  std::vector<std::unique_ptr<Word[]>> sets_;
  std::size_t last_ = 0;
};

// --- The runtime operations -------------------------------------------------------------

[[nodiscard]] RegionRef rt_compactNew(Word blockSize);
[[nodiscard]] Word rt_compactSize(const Region& r) noexcept;
void rt_compactResize(Region& r, Word blockSize) noexcept;
[[nodiscard]] bool rt_compactContains(const Region& r, const void* p) noexcept;
[[nodiscard]] bool rt_compactContainsAny(const void* p) noexcept;

// Import: blocks are allocated one after the other, chained to the previous one, and
// filled by the caller; each block is checked and its pointers rewritten once it is filled
// (when the next one is allocated, or at the fix-up for the last), and the fix-up then
// checks the root and makes a region of the blocks.
class Fixer;

// The most bytes the blocks of one import may declare in all: what this machine can hold
// (its memory and swap), and never more than one block may have. An import checks the
// declared sizes against it before allocating anything.
[[nodiscard]] Word rt_compactImportLimit() noexcept;

class PendingImport {
public:
  // An import whose root holds one element of `rootType`.
  explicit PendingImport(const TypeInfo& rootType);
  PendingImport(const PendingImport&) = delete;
  PendingImport& operator=(const PendingImport&) = delete;
  ~PendingImport();  // frees every block not taken by a successful fix-up

  // A new block of `size` bytes (uninitialised), chained after `previous` (null for the
  // first), which must have been filled by now; null when the allocator refuses the size
  // (an address-space or container limit below the machine's memory), with the reason in
  // problem(). Raises when `previous` is not the last block.
  [[nodiscard]] std::byte* rt_compactAllocateBlock(Word size, std::byte* previous);
  // Why the last block was refused.
  [[nodiscard]] const std::string& problem() const noexcept { return problem_; }

  struct Fixup {
    RegionRef region;  // null when the fix-up failed
    const void* root;  // null when the fix-up failed
    std::string problem;  // why it failed
  };
  // Finishes checking the filled blocks (every pointer rewritten for the new addresses) and
  // the root; a region of the blocks, or the problem found.
  [[nodiscard]] Fixup rt_compactFixupPointers(std::byte* firstBlock, Word root);

private:
  std::vector<Block*> blocks_;
  std::unique_ptr<Fixer> fixer_;
  std::string problem_;
};

}  // namespace zel::Compact::Runtime
