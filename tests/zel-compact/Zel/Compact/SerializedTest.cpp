/*
 * Tests exporting a compact region as a list of blocks plus a root address, and importing it back
 * either through a filler callback or from one byte string per block. Exports come from exportOf
 * in the shared test support, and importOf passes the reason for a refusal through to the caller.
 * The round-trip tests check that an import lands at new addresses with an equal value and a free
 * lock. The corruption tests change single fields of a one-block sample at the offsets given in
 * its layout comment and expect a refusal that names the fault. The cross-process test writes a
 * file that a child run of this same binary imports.
 */
#include "zel-compact/Zel/Compact/Serialized.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "vorel/Data/Map.hpp"
#include "zel-compact/Zel/Compact/Vorel.hpp"
#include "zel-compact/Zel/Compact/ExportSupport.hpp"

namespace C = zel::Compact;
namespace S = zel::Compact::Serialized;
namespace Map = vorel::Data::Map;
using ::testing::HasSubstr;

namespace {

using zel_compact_test::Blocks;
using zel_compact_test::Exported;
using zel_compact_test::exportOf;

// Lets a test pass the whole exported bundle to the byte-string import; on refusal it returns an
// empty optional and, when why is given, fills it with the reason the tests then match.
template <class T>
std::optional<C::Compact<T>> importOf(const Exported<T>& e, std::string* why = nullptr) {
  return S::importCompactByteStrings(e.description, e.bytes, why);
}

TEST(SerializedRoundTrip, ImportGivesAnEqualValueAtNewAddresses) {
  // Storing 100 strings in 512-byte blocks forces several blocks, which the size assertion below
  // relies on.
  auto c = C::compactSized(512, false, std::vector<std::string>(100, "some text that fills blocks"));
  auto e = exportOf(c);
  ASSERT_GT(e.bytes.size(), 1u);
  std::string why;
  auto back = importOf(e, &why);
  ASSERT_TRUE(back) << why;
  // The import allocates fresh blocks, so the region pointer differs from the original even though
  // the contents compare equal.
  EXPECT_NE(back->region(), c.region());
  EXPECT_EQ(C::fromCompact<std::vector<std::string>>(C::getCompact(*back)),
            C::fromCompact<std::vector<std::string>>(C::getCompact(c)));
  // Element 99 lies in the imported region and not in c, so the import moved the internal pointers
  // to the new addresses instead of leaving them pointing into the original.
  EXPECT_TRUE(C::inCompact(*back, C::getCompact(*back)[99]));
  EXPECT_FALSE(C::inCompact(c, C::getCompact(*back)[99]));
  // The new handle's lock is free, and the region grows and exports again.
  EXPECT_FALSE(back->lock()->heldByMe());
  // Adding a pair that copies the whole vector has to outgrow the current blocks, which shows the
  // imported region accepts new blocks; the grown handle is then exported and imported once more.
  const auto size = C::compactSize(*back);
  auto more = C::compactAdd(*back, std::make_pair(C::fromCompact<std::vector<std::string>>(C::getCompact(*back)), 1));
  EXPECT_GT(C::compactSize(*back), size);
  auto again = importOf(exportOf(more), &why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(C::getCompact(*again).first()[0], "some text that fills blocks");
  EXPECT_EQ(C::getCompact(*again).second(), 1);
}

TEST(SerializedRoundTrip, ValuesAddedBeforeTheRootTravelAsInertBytes) {
  // The region holds a vector of strings (of a type the import of an int does not know)
  // before its int root; the import keeps their bytes but never reads their pointers.
  auto first = C::compact(std::vector<std::string>{"earlier", "values"});
  auto c = C::compactAdd(first, std::int64_t{42});
  std::string why;
  auto back = importOf(exportOf(c), &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(C::getCompact(*back), 42);
  // A second round trip starting from the imported region checks that the inert bytes are carried
  // forward intact, which is why the two sizes stay equal.
  auto again = importOf(exportOf(*back), &why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(C::getCompact(*again), 42);
  EXPECT_EQ(C::compactSize(*again), C::compactSize(*back));
}

TEST(SerializedRoundTrip, AnEmptyValueEndingABlockImports) {
  // The elements of an empty string or vector start where its object ends; when that object
  // ends its block, the pointer to them is the block's end. Every block size puts some
  // empty object there, among them sizes whose end falls on a word of the boundary bits.
  std::vector<std::string> texts;
  // A string is empty when i is a multiple of 3 or of 5 (i=5 gives length 0); otherwise it holds 1
  // to 4 bytes. The twenty empty inner vectors add more empty objects.
  for (int i = 0; i < 60; ++i) texts.push_back(i % 3 == 0 ? "" : std::string(static_cast<std::size_t>(i % 5), 'x'));
  const auto value = std::make_pair(texts, std::vector<std::vector<int>>(20));
  // A step of 8 walks every block size from 64 to 1024, so the place where some empty object ends
  // a block moves across every word offset.
  for (std::uint64_t blockSize = 64; blockSize <= 1024; blockSize += 8) {
    std::string why;
    auto back = importOf(exportOf(C::compactSized(blockSize, false, value)), &why);
    ASSERT_TRUE(back) << "block size " << blockSize << ": " << why;
    EXPECT_EQ((C::fromCompact<std::pair<std::vector<std::string>, std::vector<std::vector<int>>>>(C::getCompact(*back))),
              value);
  }
}

TEST(SerializedRoundTrip, FillerIsCalledOncePerBlockInOrder) {
  auto c = C::compactSized(256, false, std::vector<std::string>(20, std::string(50, 'f')));
  auto e = exportOf(c);
  std::vector<std::uint64_t> sizes;
  std::size_t k = 0;
  // The filler gets each block's destination and size, and k indexes the exported strings in turn,
  // so the copy is only right if calls come in block-list order.
  auto back = S::importCompact(e.description, [&](std::byte* at, std::uint64_t size) {
    sizes.push_back(size);
    std::memcpy(at, e.bytes[k++].data(), size);
  });
  ASSERT_TRUE(back);
  std::vector<std::uint64_t> expected;
  // The expected sizes are read in order from the description's block list, so the equality checks
  // both the number of calls and their order.
  for (auto& [address, size] : e.description.serializedCompactBlockList) expected.push_back(size);
  EXPECT_EQ(sizes, expected);
}

TEST(SerializedRoundTrip, EmptyDescriptionAndMismatchedByteStrings) {
  bool called = false;
  // A default description has no blocks; both import forms refuse it, and the filler must never
  // run.
  S::SerializedCompact<int> none;
  EXPECT_FALSE(S::importCompact(none, [&](std::byte*, std::uint64_t) { called = true; }));
  EXPECT_FALSE(called);
  EXPECT_FALSE(S::importCompactByteStrings(none, Blocks{}));

  auto e = exportOf(C::compactSized(256, false, std::vector<std::string>(20, std::string(50, 'f'))));
  struct Case {
    const char* name;
    std::function<void(Blocks&)> change;
    const char* why;
  };
  // Each case changes the byte strings of a valid export in one way, and the reason must name
  // exactly that mismatch.
  const std::vector<Case> cases = {
      {"one string fewer", [](Blocks& b) { b.pop_back(); }, "fewer byte strings than blocks"},
      {"one string more", [](Blocks& b) { b.push_back("extra"); }, "more byte strings than blocks"},
      {"a shorter string", [](Blocks& b) { b[0].pop_back(); }, "length differs"},
  };
  for (const auto& k : cases) {
    Blocks b = e.bytes;
    k.change(b);
    std::string why;
    EXPECT_FALSE(S::importCompactByteStrings(e.description, b, &why)) << k.name;
    EXPECT_THAT(why, HasSubstr(k.why)) << k.name;
  }
}

TEST(SerializedRoundTrip, SizesBeyondTheMachineAreRefusedUnallocated) {
  // Sizes no import can hold are refused through the result, like any other bad
  // description, before a block is allocated or the filler called.
  const auto e = exportOf(C::compactSized(256, false, std::vector<std::string>(20, std::string(50, 'f'))));
  // Every declared size is checked against this runtime limit, both on its own and as a running
  // total.
  const std::uint64_t limit = C::Runtime::rt_compactImportLimit();
  // The true size of block 0 serves as a valid first entry, so that the fault lies only in block
  // 1.
  const std::uint64_t good = e.description.serializedCompactBlockList[0].second;
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* name;
    std::vector<std::uint64_t> sizes;  // the declared sizes, first block first
    const char* why;
  };
  // The max/2+1 pair would overflow 64 bits when summed, but each half already exceeds the limit,
  // so block 0 is blamed. The last pair passes each per-block check and fails only on the total:
  // limit/2+1 twice is limit+2.
  const std::vector<Case> cases = {
      {"2^40 first", {std::uint64_t{1} << 40}, "block 0 declares 1099511627776 bytes"},
      {"2^63 first", {std::uint64_t{1} << 63}, "block 0 declares 9223372036854775808 bytes"},
      {"the largest size first", {max}, "block 0 declares 18446744073709551615 bytes"},
      {"one byte above the limit", {limit + 1}, "block 0 declares"},
      {"a good block, then 2^40", {good, std::uint64_t{1} << 40}, "block 1 declares"},
      {"a good block, then the largest size", {good, max}, "block 1 declares"},
      {"two halves that overflow together", {max / 2 + 1, max / 2 + 1}, "block 0 declares"},
      {"blocks within the limit, too many bytes in all", {limit / 2 + 1, limit / 2 + 1}, "blocks 0 to 1 declare more"},
  };
  for (const auto& k : cases) {
    // On a machine whose limit reaches 2^40, a first size of 2^40 is legal, so the cases that
    // begin with it are skipped.
    if (k.sizes.front() == std::uint64_t{1} << 40 && limit >= k.sizes.front()) continue;  // a machine this large
    // Block addresses are left null, since only the declared sizes decide these refusals; the root
    // is taken from the real export.
    S::SerializedCompact<std::vector<std::string>> sc{{}, e.description.serializedCompactRoot};
    for (std::uint64_t size : k.sizes) sc.serializedCompactBlockList.emplace_back(nullptr, size);
    int calls = 0;
    std::string why;
    std::optional<C::Compact<std::vector<std::string>>> got;
    // The refusal has to come back as an empty result with a reason, and not as an exception.
    EXPECT_NO_THROW(got = S::importCompact(
                        sc, [&](std::byte*, std::uint64_t) { ++calls; }, &why))
        << k.name;
    EXPECT_FALSE(got) << k.name;
    EXPECT_EQ(calls, 0) << k.name;
    EXPECT_THAT(why, HasSubstr(k.why)) << k.name;
    EXPECT_THAT(why, HasSubstr("than this machine can hold")) << k.name;
  }
  // Byte strings: a declared size above the bytes supplied is refused before allocating too.
  for (const std::uint64_t size : {good + 1, std::uint64_t{1} << 40, std::uint64_t{1} << 63, max}) {
    auto changed = e.description;
    // Matching "length differs" even for sizes too large to allocate shows that the length
    // comparison against the supplied bytes comes before any allocation.
    changed.serializedCompactBlockList[0].second = size;
    std::string why;
    EXPECT_FALSE(S::importCompactByteStrings(changed, e.bytes, &why)) << size;
    EXPECT_THAT(why, HasSubstr("length differs")) << size;
  }
}

TEST(SerializedRoundTrip, ExceptionFromTheFillerFreesTheBlocks) {
  // The filler throws on its second call, after one block has been filled, and the exception
  // propagates out of importCompact.
  auto e = exportOf(C::compactSized(256, false, std::vector<std::string>(20, std::string(50, 'f'))));
  int calls = 0;
  EXPECT_THROW((void)S::importCompact(e.description,
                                      [&](std::byte*, std::uint64_t) {
                                        if (++calls == 2) throw std::runtime_error("disk gone");
                                      }),
               std::runtime_error);
  EXPECT_EQ(calls, 2);  // leak checking of the sanitizer build covers the freeing
}

// --- Corrupted imports ----------------------------------------------------------------------

std::uint64_t wordAt(const std::string& b, std::size_t off) {
  // Reads eight bytes at off in host byte order, using memcpy so that an unaligned offset is fine;
  // off+8 must stay within b.
  std::uint64_t w;
  std::memcpy(&w, b.data() + off, 8);
  return w;
}
// Writes w as eight bytes at off in host byte order, the inverse of wordAt; off+8 must stay within
// b.
void setWord(std::string& b, std::size_t off, std::uint64_t w) { std::memcpy(b.data() + off, &w, 8); }

// One block (block header 32 bytes, object headers 16) holding, in this order: "ab"
// (object at 32, bytes at 48), "cd" (at 56), the vector's array of two pointers (at 80,
// elements at 96), the flag vector (at 112, one byte at 128) and the root pair (at 136,
// elements at 152: array pointer, flags pointer).
using Sample = std::pair<std::vector<std::string>, std::vector<bool>>;
Exported<Sample> sample() {
  // A 4096-byte block size keeps the whole sample in one block, and the export holds only the 168
  // bytes in use (root elements at 152 plus 16).
  return exportOf(C::compactSized(4096, false, Sample{{"ab", "cd"}, {true}}));
}

TEST(SerializedCorruption, EveryBadImportGivesNoHandleAndSaysWhy) {
  const auto good = sample();
  ASSERT_EQ(good.bytes.size(), 1u);
  ASSERT_EQ(good.bytes[0].size(), 168u);
  ASSERT_TRUE(importOf(good));
  // The pointers inside the block are absolute addresses based on this recorded address, so the
  // corrupted pointers below are built as base plus an offset from the layout.
  const std::uint64_t base = wordAt(good.bytes[0], 8);  // the block's recorded address
  const std::uint64_t one = std::uint64_t{1} << 40;  // an element size of 1 in a count word

  struct Case {
    const char* name;
    std::function<void(Exported<Sample>&)> change;
    const char* why;
  };
  // Offsets follow the layout comment: 56+2 and 56+8 are the type tag and count word of "cd", 96
  // and 104 the two pointers in the vector's array, 128 the flag byte, and 152 the root's array
  // pointer.
  const std::vector<Case> cases = {
      {"block magic", [](auto& e) { e.bytes[0][0] ^= 1; }, "not a region block"},
      {"truncated block",
       [](auto& e) {
         // The bytes and the declared size are both cut to 140 so that they still agree with each
         // other, leaving only the block's own recorded length of 168 to reveal the cut.
         e.bytes[0].resize(140);
         e.description.serializedCompactBlockList[0].second = 140;
       },
       "holds 140 bytes but records 168"},
      {"object magic", [](auto& e) { e.bytes[0][32] ^= 1; }, "offset 32: not an object"},
      {"type tag", [](auto& e) { e.bytes[0][56 + 2] = 9; }, "offset 56: an unknown type tag"},
      {"count beyond the block", [&](auto& e) { setWord(e.bytes[0], 56 + 8, one | 1000); }, "longer than its block"},
      {"element size of a string", [](auto& e) { setWord(e.bytes[0], 56 + 8, 2); }, "a bad element size"},
      {"pointer into an object", [&](auto& e) { setWord(e.bytes[0], 96, base + 80); }, "earlier object"},
      {"pointer to a later object", [&](auto& e) { setWord(e.bytes[0], 96, base + 152); }, "earlier object"},
      {"pointer outside the blocks", [&](auto& e) { setWord(e.bytes[0], 96, base + 4096); }, "outside the imported blocks"},
      {"null where a string is required", [](auto& e) { setWord(e.bytes[0], 104, 0); }, "null pointer"},
      {"pointer to an object of another type", [&](auto& e) { setWord(e.bytes[0], 152, base + 48); }, "another type"},
      {"string's fingerprint", [](auto& e) { e.bytes[0][32 + 5] ^= 1; }, "another type"},
      {"element size of a known type",
       [](auto& e) {
         e.bytes[0][80 + 3] = 2;  // two words per element
         // The array at 80 holds two 8-byte pointers; recasting it as one 16-byte element keeps
         // the byte count unchanged, yet it must still fail against the known layout of its type.
         setWord(e.bytes[0], 80 + 8, (std::uint64_t{16} << 40) | 1);
       },
       "layout differs"},
      {"invalid bool", [](auto& e) { e.bytes[0][128] = 2; }, "an invalid scalar"},
      {"root address", [&](auto& e) { e.description.serializedCompactRoot = reinterpret_cast<S::Ptr>(base + 96); },
       "the root: a pointer leads to an object of another type"},
      {"root outside", [](auto& e) { e.description.serializedCompactRoot = reinterpret_cast<S::Ptr>(std::uintptr_t{8}); },
       "the root: a pointer leads outside"},
  };
  for (const auto& k : cases) {
    // Each case changes a fresh copy of the good export, so faults never accumulate.
    auto e = good;
    k.change(e);
    std::string why;
    EXPECT_FALSE(importOf(e, &why)) << k.name;
    EXPECT_THAT(why, HasSubstr(k.why)) << k.name;
  }
}

TEST(SerializedCorruption, ImportAsAnotherTypeIsRefused) {
  const auto good = sample();
  // The same blocks, declared as a vector of 64-bit integers, fail at the root, whose object is
  // the pair.
  S::SerializedCompact<std::vector<std::int64_t>> other{good.description.serializedCompactBlockList,
                                                        good.description.serializedCompactRoot};
  std::string why;
  EXPECT_FALSE(S::importCompactByteStrings(other, good.bytes, &why));
  EXPECT_THAT(why, HasSubstr("the root"));
}

TEST(SerializedCorruption, EveryFlippedByteIsCaughtOrHarmless) {
  // A flip anywhere either fails the check or yields a region whose value reads safely.
  const auto good = sample();
  for (std::size_t i = 0; i < good.bytes[0].size(); ++i) {
    // Flipping the lowest and the highest bit of every byte reaches magic words, tags, counts and
    // pointers alike; any import that is accepted is then read out in full.
    for (unsigned char bit : {0x01, 0x80}) {
      auto e = good;
      e.bytes[0][i] = static_cast<char>(e.bytes[0][i] ^ bit);
      if (auto c = importOf(e)) (void)C::fromCompact<Sample>(C::getCompact(*c));
    }
  }
}

// --- Across processes -------------------------------------------------------------------

using Catalogue = std::pair<Map::Map<std::int64_t, std::string>, std::vector<std::string>>;

Catalogue catalogue() {
  Map::Map<std::int64_t, std::string> m;
  // 500 keys spaced by 7, from -1000 up to 2493, make a map large enough to span several 2048-byte
  // blocks.
  for (std::int64_t k = 0; k < 500; ++k) m = Map::insert(k * 7 - 1000, "value " + std::to_string(k), m);
  return {m, {"alpha", "beta"}};
}

// File: block count, root address, then per block its length and bytes.
void writeFile(const std::string& path, const C::Compact<Catalogue>& c) {
  // The file is written inside the callback that supplies the description, reading each block's
  // bytes straight from its recorded address; every word is a raw 64-bit value in host order.
  S::withSerializedCompact(c, [&](const S::SerializedCompact<Catalogue>& sc) {
    std::ofstream out(path, std::ios::binary);
    auto put = [&](std::uint64_t w) { out.write(reinterpret_cast<const char*>(&w), 8); };
    put(sc.serializedCompactBlockList.size());
    put(reinterpret_cast<std::uintptr_t>(sc.serializedCompactRoot));
    // All sizes come before all block bytes, so the reader can build the full block list before
    // the filler streams the bytes in block order.
    for (auto [address, size] : sc.serializedCompactBlockList) put(size);
    for (auto [address, size] : sc.serializedCompactBlockList)
      out.write(reinterpret_cast<const char*>(address), static_cast<std::streamsize>(size));
  });
}

TEST(SerializedAcrossProcesses, ChildProcessImportsTheFile) {
  const char* path = std::getenv("ZEL_COMPACT_IMPORT_FILE");
  // The parent test sets this variable; a direct run of the suite skips this test.
  if (!path) GTEST_SKIP() << "run by SerializedAcrossProcesses.ExportToFileAndImportInAnotherProcess";
  std::ifstream in(path, std::ios::binary);
  auto get = [&] {
    std::uint64_t w = 0;
    in.read(reinterpret_cast<char*>(&w), 8);
    return w;
  };
  S::SerializedCompact<Catalogue> sc;
  // The words are read in the order writeFile put them: count, root, then the sizes, and the
  // filler then reads each block's bytes as the import requests them.
  const std::uint64_t n = get();
  sc.serializedCompactRoot = reinterpret_cast<S::Ptr>(static_cast<std::uintptr_t>(get()));
  for (std::uint64_t i = 0; i < n; ++i) sc.serializedCompactBlockList.emplace_back(nullptr, get());
  std::string why;
  auto c = S::importCompact(
      sc, [&](std::byte* at, std::uint64_t size) {
        in.read(reinterpret_cast<char*>(at), static_cast<std::streamsize>(size));
      },
      &why);
  ASSERT_TRUE(c) << why;
  const auto& [map, names] = C::getCompact(*c);
  const auto expected = catalogue();
  ASSERT_EQ(map.size(), 500);
  for (std::int64_t k = 0; k < 500; ++k) {
    const C::String* v = map.lookup(k * 7 - 1000);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, "value " + std::to_string(k));
  }
  // 2 is not of the form 7k-1000, so this lookup must miss.
  EXPECT_FALSE(map.lookup(2));
  EXPECT_EQ(names[1], "beta");
  // Copying the whole map out and comparing it with a freshly built catalogue checks its structure
  // beyond the sampled lookups.
  EXPECT_TRUE((C::fromCompact<Map::Map<std::int64_t, std::string>>(map) == expected.first));
}

TEST(SerializedAcrossProcesses, ExportToFileAndImportInAnotherProcess) {
  char dir[] = "/tmp/zel-compact-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so dir then names the created directory.
  ASSERT_TRUE(mkdtemp(dir));
  const std::string path = std::string(dir) + "/region.bin";
  writeFile(path, C::compactSized(2048, false, catalogue()));
  char self[4096] = {};
  // The limit of sizeof self - 1 keeps the last byte of the zero-filled buffer as the string's
  // terminator.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  // The child runs this binary with the file path in its environment and a filter that selects
  // only the import test, and its output goes to a log that can be shown on failure.
  const std::string command = "ZEL_COMPACT_IMPORT_FILE='" + path + "' '" + self +
                              "' --gtest_filter=SerializedAcrossProcesses.ChildProcessImportsTheFile > '" + path +
                              ".log' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream log(path + ".log");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(status, 0) << text;
  // A skipped child would also exit with status 0, so the log must report one passed test.
  EXPECT_THAT(text, HasSubstr("[  PASSED  ] 1 test"));
  std::remove((path + ".log").c_str());
  std::remove(path.c_str());
  rmdir(dir);
}

}  // namespace
