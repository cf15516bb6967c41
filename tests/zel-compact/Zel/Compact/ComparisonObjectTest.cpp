// Sets and maps ordered by a standard comparison object in a region: searched in place and
// checked on import by that ordering, as with zelbase::OrdBy of it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vorel/Data/Map.hpp"
#include "vorel/Data/Set.hpp"
#include "zel-compact/Zel/Compact.hpp"
#include "zel-compact/Zel/Compact/Serialized.hpp"
#include "zel-compact/Zel/Compact/Vorel.hpp"

namespace C = zel::Compact;
namespace S = zel::Compact::Serialized;
namespace Set = vorel::Data::Set;
namespace Map = vorel::Data::Map;

namespace zel_compact_Zel_Compact_ComparisonObjectTest {

using Blocks = std::vector<std::string>;

// Exports the region and copies each block's bytes out inside the export callback, so the returned
// strings stay valid after the callback ends and can be imported like a file's contents.
template <class T>
std::pair<S::SerializedCompact<T>, Blocks> exportOf(const C::Compact<T>& c) {
  return S::withSerializedCompact(c, [](const S::SerializedCompact<T>& sc) {
    Blocks bytes;
    // Each block-list entry is an address and a byte count, and the string copies exactly that
    // many bytes from the address.
    for (auto [address, size] : sc.serializedCompactBlockList)
      bytes.emplace_back(reinterpret_cast<const char*>(address), size);
    return std::pair(sc, bytes);
  });
}

TEST(CompactComparisonObject, SearchedAndImportedUnderTheComparisonObject) {
  using Desc = Set::Set<int, std::greater<int>>;
  // With std::greater the set orders its elements 9, 7, 4, 0, -2.
  const auto s = Set::fromList<int, std::greater<int>>(std::vector<int>{4, 9, -2, 7, 0});
  const auto c = C::compact(s);
  // member searches the region in place by the descending ordering; 8 is absent.
  EXPECT_TRUE(C::getCompact(c).member(7));
  EXPECT_FALSE(C::getCompact(c).member(8));
  EXPECT_TRUE((C::fromCompact<Desc>(C::getCompact(c)) == s));

  const auto [description, bytes] = exportOf(c);
  std::string why;
  // If the import is refused, why receives the reason.
  const auto back = S::importCompactByteStrings(description, bytes, &why);
  ASSERT_TRUE(back.has_value()) << why;
  EXPECT_TRUE((C::fromCompact<Desc>(C::getCompact(*back)) == s));

  // The same elements in ascending order are out of order for the descending set.
  const auto up = C::compact(Set::fromList(std::vector<int>{4, 9, -2, 7, 0}));
  const auto [upDescription, upBytes] = exportOf(up);
  // Relabels the ascending export as a descending set, keeping the same blocks and root, so the
  // import checks -2, 0, 4, 7, 9 against greater<int> and must refuse it.
  const S::SerializedCompact<Desc> asDesc{upDescription.serializedCompactBlockList, upDescription.serializedCompactRoot};
  EXPECT_FALSE(S::importCompactByteStrings(asDesc, upBytes, &why).has_value());
  EXPECT_NE(why.find("out of order"), std::string::npos) << why;

  // std::greater<> compares the strings, so the keys order as c, b, a.
  const auto m = Map::fromList<std::string, int, std::greater<>>(
      std::vector<std::pair<std::string, int>>{{"b", 2}, {"a", 1}, {"c", 3}});
  const auto cm = C::compact(m);
  // lookup returns a pointer into the region, or null for an absent key such as "d".
  ASSERT_NE(C::getCompact(cm).lookup("c"), nullptr);
  EXPECT_EQ(*C::getCompact(cm).lookup("c"), 3);
  EXPECT_EQ(C::getCompact(cm).lookup("d"), nullptr);
  const auto [mDescription, mBytes] = exportOf(cm);
  const auto mBack = S::importCompactByteStrings(mDescription, mBytes, &why);
  ASSERT_TRUE(mBack.has_value()) << why;
  // After the round trip, the keys still come out in descending order.
  EXPECT_EQ(Map::keys(C::fromCompact<decltype(m)>(C::getCompact(*mBack))), (std::vector<std::string>{"c", "b", "a"}));
}

}  // namespace zel_compact_Zel_Compact_ComparisonObjectTest
