#pragma once
// Export and import of compact regions as blocks of bytes.
//
// withSerializedCompact describes a region as its blocks (address and length, first block
// first) and the address of its root, and runs an action on that description while the
// region is locked and kept alive; the action stores the blocks' bytes as it likes. An
// import allocates blocks of the same lengths, lets a filler put the exported bytes into
// them, and fixes every pointer up for the new addresses. The fix-up checks the bytes:
// every pointer must lead into the new blocks, to the start of an earlier object of the
// expected type, and every object must have a valid tag and fit its block. The values are
// then checked against their own invariants (zel::Compact::Checker): a container's tree must
// be a tree, its sizes, order and balance right, a trie's prefixes under their masks. Bytes
// that fail give no handle (std::nullopt), with the reason in *why when asked, and their
// blocks are freed.

#include <cstddef>
#include <cstring>
#include <optional>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "zel-compact/Zel/Compact.hpp"

#include "zelbase/Internal/Ranges.hpp"

namespace zel::Compact::Serialized {

using Ptr = const std::byte*;
using Word = Runtime::Word;

// The description of an exported region: its blocks and the address of its root.
template <class T>
struct SerializedCompact {
  std::vector<std::pair<Ptr, Word>> serializedCompactBlockList;
  Ptr serializedCompactRoot = nullptr;
};

// Runs action(description) under the region's lock and returns its result.
template <class T, class F>
decltype(auto) withSerializedCompact(const Compact<T>& c, F&& action) {
  RegionRef keepAlive = c.region();
  return detail::locked(*c.lock(), [&]() -> decltype(auto) {
    SerializedCompact<T> sc{keepAlive->blocks(), reinterpret_cast<Ptr>(c.root())};
    return std::forward<F>(action)(std::as_const(sc));
  });
}

// A new region rebuilt from the blocks that filler(address, length) fills, one call per
// block in order; nothing when the description has no blocks, declares more bytes than
// this machine can hold (Runtime::rt_compactImportLimit, checked before any block is
// allocated or filled), declares a block or a region that the allocator refuses (a limit
// on the process below the machine's memory), or the bytes do not check out. An exception
// from the filler reaches the caller, and the blocks are freed.
template <class T, class F>
[[nodiscard]] std::optional<Compact<T>> importCompact(const SerializedCompact<T>& sc, F&& filler,
                                                      std::string* why = nullptr) {
  const auto& blocks = sc.serializedCompactBlockList;
  if (blocks.empty()) {
    if (why) *why = "no blocks";
    return std::nullopt;
  }
  // The declared sizes, before anything is allocated for them.
  const Word limit = Runtime::rt_compactImportLimit();
  Word total = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Word size = blocks[i].second;
    if (size > limit || total > limit - size) {
      if (why) {
        *why = size > limit ? "block " + std::to_string(i) + " declares " + std::to_string(size) + " bytes, more"
                            : "blocks 0 to " + std::to_string(i) + " declare more bytes in all";
        *why += " than this machine can hold (" + std::to_string(limit) + " bytes)";
      }
      return std::nullopt;
    }
    total += size;
  }
  Runtime::PendingImport pending(*typeInfo<Rep<T>>());
  std::byte* first = nullptr;
  std::byte* previous = nullptr;
  for (const auto& [address, size] : blocks) {
    (void)address;
    std::byte* b = pending.rt_compactAllocateBlock(size, previous);
    if (!b) {
      if (why) *why = pending.problem();
      return std::nullopt;
    }
    if (!first) first = b;
    filler(b, size);
    previous = b;
  }
  auto fix = pending.rt_compactFixupPointers(first, reinterpret_cast<std::uintptr_t>(sc.serializedCompactRoot));
  if (!fix.root) {
    if (why) *why = std::move(fix.problem);
    return std::nullopt;
  }
  const auto* root = static_cast<const Rep<T>*>(fix.root);
  if constexpr (Checked<T>) {
    try {
      Checker checker(*fix.region);
      checkRep<T>(*root, checker);
    } catch (Checker::Refusal& r) {
      if (why) *why = std::move(r.why);
      return std::nullopt;
    } catch (const std::bad_alloc&) {
      // The marks of the check grow with the region.
      if (why) *why = "no memory to check the values";
      return std::nullopt;
    }
  }
  return Compact<T>(std::move(fix.region), root, detail::freeLock());
}

// importCompact with the bytes of every block taken from a range of byte strings (any
// contiguous ranges of one-byte elements: std::string, std::vector<std::byte>, spans). The
// number of strings and each one's length must match the blocks, or there is no handle.
template <class T, zelbase::InputRange R>
[[nodiscard]] std::optional<Compact<T>> importCompactByteStrings(const SerializedCompact<T>& sc, const R& strings,
                                                                 std::string* why = nullptr) {
  using S = zelbase::RangeValue<R>;
  static_assert(std::ranges::contiguous_range<S> && sizeof(zelbase::RangeValue<S>) == 1,
                "zel::Compact::Serialized: byte strings are contiguous ranges of bytes");
  const auto& blocks = sc.serializedCompactBlockList;
  auto it = std::ranges::begin(strings);
  auto end = std::ranges::end(strings);
  for (const auto& block : blocks) {
    if (it == end || static_cast<Word>(std::ranges::size(*it)) != block.second) {
      if (why) *why = it == end ? "fewer byte strings than blocks" : "a byte string's length differs from its block's";
      return std::nullopt;
    }
    ++it;
  }
  if (it != end) {
    if (why) *why = "more byte strings than blocks";
    return std::nullopt;
  }
  auto next = std::ranges::begin(strings);
  return importCompact(
      sc,
      [&](std::byte* address, Word size) {
        const auto& s = *next;
        if (size != 0) std::memcpy(address, std::ranges::data(s), static_cast<std::size_t>(size));
        ++next;
      },
      why);
}

}  // namespace zel::Compact::Serialized
