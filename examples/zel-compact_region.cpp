// A compact region: copy a small catalogue into one, read it in place, export its blocks
// as bytes (as a program would write them to a file) and import them again.

#include <cstdint>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "zel-compact/Zel/Compact.hpp"
#include "zel-compact/Zel/Compact/Serialized.hpp"

struct Book {
  std::string title;
  std::int32_t year;
  std::vector<std::string> authors;
};

template <>
struct zel::Compact::Fields<Book> {
  static constexpr auto members = std::make_tuple(&Book::title, &Book::year, &Book::authors);
};

int main() {
  namespace C = zel::Compact;
  namespace S = zel::Compact::Serialized;

  std::vector<Book> books = {{"Notes on Regions", 2021, {"A. Writer"}},
                             {"Blocks and Pointers", 2024, {"B. Author", "C. Editor"}}};
  auto region = C::compact(books);

  // Read in place: no string is copied out of the region.
  for (const auto& book : C::getCompact(region))
    std::cout << book.field<&Book::title>() << " (" << book.field<&Book::year>() << "), "
              << book.field<&Book::authors>().size() << " author(s)\n";
  std::cout << "region size: " << C::compactSize(region) << " bytes\n";

  // Export the blocks, then import them into a new region.
  auto copy = S::withSerializedCompact(region, [](const S::SerializedCompact<std::vector<Book>>& sc) {
    std::vector<std::string> bytes;
    for (auto [address, size] : sc.serializedCompactBlockList)
      bytes.emplace_back(reinterpret_cast<const char*>(address), size);
    return S::importCompactByteStrings(sc, bytes);
  });
  if (!copy) return 1;
  const auto& second = C::getCompact(*copy)[1];
  std::cout << "imported: " << second.field<&Book::title>() << " by " << second.field<&Book::authors>()[0]
            << " and " << second.field<&Book::authors>()[1] << "\n";
  return 0;
}
