// Indexing a vector in a region: the message as it was, the index and the size beside it.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "zelbase/Error.hpp"
#include "zel-compact/Zel/Compact.hpp"

namespace {

namespace C = zel::Compact;

TEST(CompactVectorIndex, OutOfRangeCarriesIndexAndSize) {
  const auto c = C::compact(std::vector<int>{7, 8, 9});
  const auto& v = C::getCompact(c);
  EXPECT_EQ(v[2], 9);
  struct Case {
    std::size_t index;
    const char* message;
  };
  for (const Case& k : {Case{3, "zel::Compact::Vector: index 3 out of range"},
                        Case{1000, "zel::Compact::Vector: index 1000 out of range"}}) {
    try {
      (void)v[k.index];
      ADD_FAILURE() << "no error";
    } catch (const zelbase::Error& e) {
      EXPECT_STREQ(e.what(), k.message);
      EXPECT_EQ(e.position(), std::optional<std::int64_t>(static_cast<std::int64_t>(k.index)));
      EXPECT_EQ(e.length(), std::optional<std::int64_t>(3));
    }
  }
}

}  // namespace
