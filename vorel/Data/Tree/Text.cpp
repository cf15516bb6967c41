// The tree drawings declared extern in Text.hpp.
#include "vorel/Data/Tree/Text.hpp"

#include <string>

namespace vorel::Data::Tree::detail {

template void drawInto<std::string>(const Tree<std::string>& t, std::string& out);

}  // namespace vorel::Data::Tree::detail
