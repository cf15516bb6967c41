// What the containers hand out and take back without copying: the very same stored object
// given back to an insertion is recognised as unchanged, and a lookup hands out the stored
// value cell itself.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Set/Internal.hpp"
#include "zelbase/SameObject.hpp"

namespace {

namespace SI = vorel::Data::Set::Internal;
namespace MI = vorel::Data::Map::Internal;

// The stored element (or key and value) itself, given back to insert, returns the input:
// the same address is the same object for every type (before the fix only for trivially
// copyable types).
TEST(SharedStorage, InsertingTheStoredObjectItselfChangesNothing) {
  const auto s = SI::fromList<std::string>({"b", "a", "c"});
  EXPECT_TRUE(SI::insert(s.element(), s).same(s));
  EXPECT_FALSE(SI::insert(std::string(s.element()), s).same(s));  // an equal copy is not the same object

  using M = MI::Map<int, std::string>;
  M m = MI::insert(2, zelbase::Lazy<std::string>(std::string("two")), M());
  m = MI::insert(1, zelbase::Lazy<std::string>(std::string("one")), m);
  m = MI::insert(3, zelbase::Lazy<std::string>::defer([] { return std::string("three"); }), m);
  EXPECT_TRUE(MI::insert(m.key(), m.value(), m).same(m));
  EXPECT_TRUE(MI::insert(m.right().key(), m.right().value(), m).same(m));  // a deferred value
  EXPECT_FALSE(MI::insert(m.key(), zelbase::Lazy<std::string>(m.value().force()), m).same(m));

  const std::string x = "x";
  EXPECT_TRUE(zelbase::sameObject(x, x));
  EXPECT_FALSE(zelbase::sameObject(x, std::string("x")));
}

// A lookup hands out the stored cell with a count on its node: no copy of a ready value,
// and a reference into the found value stays valid as long as the map (a dangling
// reference into a temporary copy before the fix).
TEST(SharedStorage, LookupHandsOutTheStoredCell) {
  using M = MI::Map<int, std::string>;
  M m = MI::insert(1, zelbase::Lazy<std::string>(std::string(50, 'r')), M());
  m = MI::insert(2, zelbase::Lazy<std::string>::defer([] { return std::string(50, 'd'); }), m);
  const std::string& ready = MI::lookup(1, m)->force();
  const std::string& deferred = MI::lookup(2, m)->force();
  EXPECT_EQ(ready, std::string(50, 'r'));
  EXPECT_EQ(deferred, std::string(50, 'd'));
  EXPECT_EQ(&MI::lookup(1, m)->force(), &ready);

  // The handle keeps the node alive after the map is gone, and converts to an optional.
  auto found = MI::lookup(1, MI::insert(1, zelbase::Lazy<std::string>(std::string("kept")), M()));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->force(), "kept");
  EXPECT_EQ(found.value().force(), "kept");
  std::optional<zelbase::Lazy<std::string>> copy = found;
  EXPECT_EQ(copy->force(), "kept");
  EXPECT_TRUE(MI::lookup(9, m) == std::nullopt);
  EXPECT_FALSE(MI::lookupQ(m, 9).has_value());
  EXPECT_THROW((void)MI::lookup(9, m).value(), std::bad_optional_access);
}

// Sets have every operation of the ordering interface, max and min included.
TEST(SharedStorage, SetsHaveMaxAndMin) {
  const auto a = SI::fromList({1, 2});
  const auto b = SI::fromList({1, 3});
  const auto a2 = SI::fromList({2, 1});
  EXPECT_TRUE(max(a, b).same(b));
  EXPECT_TRUE(min(a, b).same(a));
  EXPECT_TRUE(max(b, a).same(b));
  // Equal sets: max gives the second, min the first.
  EXPECT_TRUE(max(a, a2).same(a2));
  EXPECT_TRUE(min(a, a2).same(a));
}

}  // namespace
