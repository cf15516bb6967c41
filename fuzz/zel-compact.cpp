// Fuzzing the import of compact regions. The input is an exported region:
//   u64 root address, u8 block count, a u16 length per block, then the blocks' bytes.
// The root holds one container of each kind that vorel has, besides standard values. An
// import either gives no handle or a value that reads in full in place, copies out to
// containers that pass their own validity checks and agree with the reading in place, and
// exports and imports again.
//
// The seeds in corpus/zel-compact are exports of such roots: seed00 empty, seed01 to seed03
// in one block (seed02 with sharing kept), seed04 in blocks of 160 bytes, so that its trees
// and vectors span blocks.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "vorel/Data/IntMap/Internal.hpp"
#include "vorel/Data/IntSet/Internal.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"
#include "vorel/Data/Set/Internal.hpp"
#include "zel-compact/Zel/Compact.hpp"
#include "zel-compact/Zel/Compact/Serialized.hpp"
#include "zel-compact/Zel/Compact/Vorel.hpp"

namespace {

namespace C = zel::Compact;
namespace S = zel::Compact::Serialized;
namespace MapI = vorel::Data::Map::Internal;
namespace SetI = vorel::Data::Set::Internal;
namespace IntSetI = vorel::Data::IntSet::Internal;
namespace IntMapI = vorel::Data::IntMap::Internal;
namespace SeqI = vorel::Data::Sequence::Internal;

using Root = std::tuple<MapI::Map<std::int64_t, std::string>, SetI::Set<std::string>, IntSetI::IntSet,
                        IntMapI::IntMap<std::string>, SeqI::Seq<std::string>,
                        std::vector<std::optional<std::tuple<bool, double, std::string>>>>;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The integer trie's shape: one-bit masks falling along every path, prefixes under their
// parent's, both children of a Bin present; a set's leaves 64-aligned and non-empty.
template <class Trie>
bool trieValid(const Trie& t, std::uint64_t parent, std::uint64_t pm, bool right) {
  if (t.isNil()) return pm == 0;
  std::uint64_t p = static_cast<std::uint64_t>(t.prefix());
  if constexpr (requires { t.key(); })
    if (!t.isBin()) p = static_cast<std::uint64_t>(t.key());
  if (pm != 0 && ((p & ~(pm | (pm - 1))) != parent || ((p & pm) != 0) != right)) return false;
  if (!t.isBin()) {
    if constexpr (requires { t.bitmap(); }) return (p & 63) == 0 && t.bitmap() != 0;
    else
      return true;
  }
  const std::uint64_t m = static_cast<std::uint64_t>(t.mask());
  if (m == 0 || (m & (m - 1)) != 0 || (pm != 0 && m >= pm) || (p & (m | (m - 1))) != 0) return false;
  if (t.left().isNil() || t.right().isNil()) return false;
  return trieValid(t.left(), p, m, false) && trieValid(t.right(), p, m, true);
}

// Reads every part of the root in place; the count of what it read.
std::size_t readAll(const C::Rep<Root>& r) {
  std::size_t n = 0;
  const auto& map = r.get<0>();
  for (const auto& node : map) {
    n += node.value.size() + static_cast<std::size_t>(node.key & 1);
    n += map.lookup(node.key) ? 1 : 0;
  }
  const auto& set = r.get<1>();
  for (const auto& node : set) n += set.member(std::string(node.element.view())) ? 1 : 0;
  n += static_cast<std::size_t>(r.get<2>().size());
  n += r.get<2>().member(0) ? 1 : 0;
  n += static_cast<std::size_t>(r.get<3>().size());
  n += r.get<3>().lookup(-1) ? 1 : 0;
  for (const auto& s : r.get<4>()) n += s.size();
  for (const auto& e : r.get<5>())
    if (e) n += e->get<2>().size() + (e->get<0>() ? 1 : 0);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  std::uint64_t root;
  std::memcpy(&root, data, 8);
  const std::size_t count = data[8];
  std::size_t at = 9;
  if (size < at + 2 * count) return 0;
  S::SerializedCompact<Root> sc;
  sc.serializedCompactRoot = reinterpret_cast<S::Ptr>(static_cast<std::uintptr_t>(root));
  std::vector<std::string_view> blocks;
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t len = data[at] | (std::size_t{data[at + 1]} << 8);
    at += 2;
    sc.serializedCompactBlockList.emplace_back(nullptr, len);
    total += len;
  }
  if (size - at < total) return 0;
  for (const auto& [p, len] : sc.serializedCompactBlockList) {
    blocks.emplace_back(reinterpret_cast<const char*>(data + at), len);
    at += len;
  }
  std::string why;
  auto c = S::importCompactByteStrings(sc, blocks, &why);
  if (!c) {
    if (why.empty()) fail("an import was refused without a reason");
    return 0;
  }
  const auto& r = C::getCompact(*c);
  (void)readAll(r);
  const Root copy = C::fromCompact<Root>(r);
  const auto& [map, set, intSet, intMap, seq, list] = copy;
  if (!MapI::Debug::valid(map) || map.size() != r.get<0>().size()) fail("an imported map is not valid");
  if (!SetI::valid(set) || set.size() != r.get<1>().size()) fail("an imported set is not valid");
  if (!trieValid(intSet, 0, 0, false) || intSet.size() != r.get<2>().size()) fail("an imported integer set is not valid");
  if (!trieValid(intMap, 0, 0, false) || intMap.size() != r.get<3>().size()) fail("an imported integer map is not valid");
  if (!SeqI::valid(seq) || seq.size() != static_cast<std::int64_t>(r.get<4>().size())) fail("an imported sequence is not valid");
  if (list.size() != r.get<5>().size()) fail("an imported vector differs from its copy");
  auto again = S::withSerializedCompact(*c, [](const S::SerializedCompact<Root>& d) {
    std::vector<std::string> bytes;
    for (auto [p, n] : d.serializedCompactBlockList) bytes.emplace_back(reinterpret_cast<const char*>(p), n);
    return S::importCompactByteStrings(d, bytes);
  });
  if (!again) fail("an imported region does not import again");
  return 0;
}
