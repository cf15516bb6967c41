/*
 * Checks that removed map operations and the deprecated showTree functions cannot be called with
 * the listed argument types. Each check is a concept that is false when its call does not compile.
 * The file also checks that TypeError::unreachable raises "undefined" with a recorded source
 * location.
 */
#include <gtest/gtest.h>

#include <string>

#include "zelbase/Error.hpp"
#include "vorel/Data/Map/Internal/DeprecatedShowTree.hpp"
#include "vorel/Data/Map/Removed.hpp"
#include "vorel/Utils/Containers/Internal/TypeError.hpp"

namespace {

// The removed operations cannot be used; the compile-failure tests check the messages.
template <class... A>
concept CanInsertWith_ = requires(A... a) { vorel::Data::Map::insertWith_(a...); };
// Each concept wraps one call in a requires-expression, so asserting its negation checks the call
// fails to resolve without breaking the build.
template <class... A>
concept CanInsertWithKey_ = requires(A... a) { vorel::Data::Map::insertWithKey_(a...); };
template <class... A>
concept CanInsertLookupWithKey_ = requires(A... a) { vorel::Data::Map::insertLookupWithKey_(a...); };
template <class... A>
concept CanFold = requires(A... a) { vorel::Data::Map::fold(a...); };
template <class... A>
concept CanFoldWithKey = requires(A... a) { vorel::Data::Map::foldWithKey(a...); };
template <class... A>
concept CanShowTree = requires(A... a) {
  vorel::Data::Map::Internal::DeprecatedShowTree::showTree(a...);
};
template <class... A>
concept CanShowTreeWith = requires(A... a) {
  vorel::Data::Map::Internal::DeprecatedShowTree::showTreeWith(a...);
};

TEST(TypeError, RemovedOperationsAreRejectedAtCompileTime) {
  // These checks cover only these argument types.
  static_assert(!CanInsertWith_<int, int, int, int>);
  static_assert(!CanInsertWithKey_<int, int, int, int>);
  static_assert(!CanInsertLookupWithKey_<int, int, int, int>);
  static_assert(!CanFold<int, int, int>);
  static_assert(!CanFoldWithKey<int, int, int>);
  static_assert(!CanShowTree<int>);
  static_assert(!CanShowTreeWith<bool, bool, int, int>);
  // Every check above runs at compile time, so the body only records a pass.
  SUCCEED();
}

// The body of a removed operation, were it ever reached, raises the undefined-value error
// with the location of the code that holds it.
TEST(TypeError, ReachedBodyRaisesUndefined) {
  try {
    vorel::Utils::Containers::Internal::TypeError::unreachable();
    FAIL() << "no error";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "undefined");
    ASSERT_TRUE(e.location().has_value());
    // The location names this test file, where unreachable is called, rather than the header that
    // defines it.
    EXPECT_NE(std::string(e.location()->file_name()).find("TypeErrorTest.cpp"), std::string::npos);
  }
}

}  // namespace
