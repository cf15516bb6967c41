#pragma once
// A region exported as the blocks of bytes a program would write to a file: the tests
// import, alter and re-import these.

#include <string>
#include <vector>

#include "zel-compact/Zel/Compact.hpp"
#include "zel-compact/Zel/Compact/Serialized.hpp"

namespace zel_compact_test {

using Blocks = std::vector<std::string>;

template <class T>
struct Exported {
  zel::Compact::Serialized::SerializedCompact<T> description;
  Blocks bytes;
};

template <class T>
Exported<T> exportOf(const zel::Compact::Compact<T>& c) {
  namespace S = zel::Compact::Serialized;
  return S::withSerializedCompact(c, [](const S::SerializedCompact<T>& sc) {
    Exported<T> e{sc, {}};
    for (auto [address, size] : sc.serializedCompactBlockList)
      e.bytes.emplace_back(reinterpret_cast<const char*>(address), size);
    return e;
  });
}

}  // namespace zel_compact_test
