// Fuzzing the import of compact regions. The input is an exported region:
//   u64 root address, u8 block count, a u16 length per block, then the blocks' bytes.
// An import either gives no handle or a value that reads in full, copies out (or refuses a
// tree too deep to be balanced with a zelbase::Error) and exports and imports again.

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

#include "vorel/Data/Map/Internal.hpp"
#include "zel-compact/Zel/Compact.hpp"
#include "zel-compact/Zel/Compact/Serialized.hpp"
#include "zel-compact/Zel/Compact/Vorel.hpp"

namespace {

namespace C = zel::Compact;
namespace S = zel::Compact::Serialized;
using Root = std::pair<vorel::Data::Map::Internal::Map<std::int64_t, std::string>,
                       std::vector<std::optional<std::tuple<bool, double, std::string>>>>;

std::size_t readAll(const C::Rep<Root>& r) {
  std::size_t n = 0;
  const auto& [map, list] = r;
  for (const auto& node : map) {
    n += node.value.size() + static_cast<std::size_t>(node.key & 1);
    n += map.lookup(node.key) ? 1 : 0;
  }
  for (const auto& e : list)
    if (e) n += std::get<2>(std::tuple{e->get<0>(), e->get<1>(), e->get<2>().view()}).size();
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
  auto c = S::importCompactByteStrings(sc, blocks);
  if (!c) return 0;
  (void)readAll(C::getCompact(*c));
  try {
    (void)C::fromCompact<Root>(C::getCompact(*c));
  } catch (const zelbase::Error&) {
  }
  auto again = S::withSerializedCompact(*c, [](const S::SerializedCompact<Root>& d) {
    std::vector<std::string> bytes;
    for (auto [p, n] : d.serializedCompactBlockList) bytes.emplace_back(reinterpret_cast<const char*>(p), n);
    return S::importCompactByteStrings(d, bytes);
  });
  if (!again) {
    std::fprintf(stderr, "an imported region does not import again\n");
    std::abort();
  }
  return 0;
}
