// The readers of the common maps, sets and sequences (of ints and strings), which the
// library compiles once: every entry point, against a plain model of the container, on
// texts the writer gives and on hand-written ones, failures included.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorel/Data/Map.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Set.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/ReadFailure.hpp"
#include "zelbase/Show.hpp"

namespace compiledreaders {

namespace Map = vorel::Data::Map;
namespace Seq = vorel::Data::Sequence;
namespace Set = vorel::Data::Set;

// Per container: its plain model, building one from the other and back.
template <class K, class V>
struct MapCase {
  using Type = Map::Map<K, V>;
  using Model = std::map<K, V>;
  static Type build(const Model& m) { return Map::fromList(std::vector<std::pair<K, V>>(m.begin(), m.end())); }
  static Model model(const Type& t) {
    Model m;
    for (const auto& [k, v] : t) m.emplace(k, v);
    return m;
  }
};
template <class T>
struct SetCase {
  using Type = Set::Set<T>;
  using Model = std::set<T>;
  static Type build(const Model& m) { return Set::fromList(std::vector<T>(m.begin(), m.end())); }
  static Model model(const Type& t) { return Model(t.begin(), t.end()); }
};
template <class T>
struct SeqCase {
  using Type = Seq::Seq<T>;
  using Model = std::vector<T>;
  static Type build(const Model& m) { return Seq::fromList(m); }
  static Model model(const Type& t) { return Model(t.begin(), t.end()); }
};

template <class C>
class CompiledReaders : public ::testing::Test {};
using Cases = ::testing::Types<MapCase<std::string, int>, MapCase<std::string, std::string>, MapCase<int, int>,
                               MapCase<int, std::string>, SetCase<int>, SetCase<std::string>, SeqCase<int>,
                               SeqCase<std::string>>;
TYPED_TEST_SUITE(CompiledReaders, Cases);

void randomValue(std::mt19937& g, int& x) { x = std::uniform_int_distribution<int>(-1000, 1000)(g); }
void randomValue(std::mt19937& g, std::string& s) {
  // Letters, the characters a string literal escapes, and characters beyond ASCII.
  static const std::vector<std::string> pieces{"a", "b", "Z", " ", "\"", "\\", "\n", "\x01", "\xc3\xa9", "\xe2\x82\xac", "0"};
  s.clear();
  const int n = std::uniform_int_distribution<int>(0, 5)(g);
  for (int i = 0; i < n; ++i) s += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(g)];
}
template <class K, class V>
void randomModel(std::mt19937& g, std::map<K, V>& m) {
  const int n = std::uniform_int_distribution<int>(0, 12)(g);
  for (int i = 0; i < n; ++i) {
    K k;
    V v;
    randomValue(g, k);
    randomValue(g, v);
    m[k] = v;
  }
}
template <class T>
void randomModel(std::mt19937& g, std::set<T>& m) {
  const int n = std::uniform_int_distribution<int>(0, 12)(g);
  for (int i = 0; i < n; ++i) {
    T x;
    randomValue(g, x);
    m.insert(x);
  }
}
template <class T>
void randomModel(std::mt19937& g, std::vector<T>& m) {
  const int n = std::uniform_int_distribution<int>(0, 12)(g);
  for (int i = 0; i < n; ++i) {
    T x;
    randomValue(g, x);
    m.push_back(x);
  }
}

// What the writer gives reads back through every entry point, alone, in parentheses, inside
// a list and at the precedence of a constructor's argument.
TYPED_TEST(CompiledReaders, WrittenFormsReadBack) {
  using C = TypeParam;
  using T = typename C::Type;
  std::mt19937 g(20261213);
  for (int round = 0; round < 200; ++round) {
    typename C::Model m;
    randomModel(g, m);
    const std::string text = zelbase::show(C::build(m));
    SCOPED_TRACE(text);
    EXPECT_EQ(C::model(zelbase::read<T>(text)), m);
    EXPECT_EQ(C::model(zelbase::read<T>(" ((" + text + ") ) ")), m);
    const std::optional<T> maybe = zelbase::readMaybe<T>(text);
    ASSERT_TRUE(maybe.has_value());
    EXPECT_EQ(C::model(*maybe), m);
    const auto either = zelbase::readEither<T>(text);
    ASSERT_TRUE(either.isRight());
    EXPECT_EQ(C::model(either.fromRight()), m);
    const auto list = zelbase::read<std::vector<T>>("[" + text + "," + text + "]");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(C::model(list[1]), m);
    // At precedence 11 (an argument) the form needs its parentheses.
    EXPECT_TRUE(zelbase::reads<T>(11, text).empty());
    const std::string argument = "(" + text + ") rest";  // the rest is a view into it
    const auto inner = zelbase::reads<T>(11, argument);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(C::model(inner[0].first), m);
    EXPECT_EQ(inner[0].second, " rest");
  }
}

// Texts that are no form of the type: the error of the entry points, and where reading
// stopped (the first character, after white space, that no reading could take: inside the
// form where it goes wrong there, after the longest complete reading when text follows it).
struct BadText {
  std::string_view text;
  std::int64_t stop;
};
template <class T>
void expectNoParse(const BadText& c) {
  SCOPED_TRACE(std::string(c.text));
  (void)readtest::noParseAt<T>(c.text, c.stop);
  EXPECT_FALSE(zelbase::readMaybe<T>(c.text).has_value());
  const auto either = zelbase::readEither<T>(c.text);
  ASSERT_TRUE(either.isLeft());
  EXPECT_EQ(either.fromLeft(), "read: no parse");
}

TEST(CompiledReadersTexts, MapsOfStringsToInts) {
  using T = Map::Map<std::string, int>;
  const std::vector<std::pair<std::string_view, std::map<std::string, int>>> good{
      {"fromList []", {}},
      {"fromList [(\"a\",1),(\"b\",-2)]", {{"a", 1}, {"b", -2}}},
      {" fromList [ ( \"b\" , 2 ) , ( \"a\" , (-1) ) ] ", {{"a", -1}, {"b", 2}}},
      {"fromList [(\"a\",1),(\"a\",2)]", {{"a", 2}}},  // a later pair wins
      {"(fromList [(['x','y'],3)])", {{"xy", 3}}},
  };
  for (const auto& [text, m] : good) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ((MapCase<std::string, int>::model(zelbase::read<T>(text))), m);
  }
  for (const BadText& c : std::vector<BadText>{{"fromList [(\"a\",1)", 17},
                                               {"  fromList [(1,\"a\")]", 13},
                                               {"fromList [(\"a\",1.5)]", 15},
                                               {"fromList (\"a\",1)", 10},  // "(" may open a list in parentheses
                                               {"fromlist []", 0},
                                               {"fromList [] x", 12},
                                               {"fromList [(\"a\",1)] ]", 19}})
    expectNoParse<T>(c);
}

TEST(CompiledReadersTexts, MapsFromInts) {
  EXPECT_EQ((MapCase<int, int>::model(zelbase::read<Map::Map<int, int>>("fromList [(3,-4),(0x10,1)]"))),
            (std::map<int, int>{{3, -4}, {16, 1}}));
  EXPECT_EQ((MapCase<int, std::string>::model(zelbase::read<Map::Map<int, std::string>>("fromList [(1,\"\\233\")]"))),
            (std::map<int, std::string>{{1, "\xc3\xa9"}}));
  expectNoParse<Map::Map<int, int>>({"fromList [(99999999999,1)]", 11});
  expectNoParse<Map::Map<int, std::string>>({"fromList [(1,2)]", 13});
  expectNoParse<Map::Map<int, int>>({"fromList [(1,2),(3]", 18});
  expectNoParse<Map::Map<int, int>>({"fromList [(1,2),(3,x)]", 19});
  expectNoParse<Map::Map<int, int>>({"fromList [(1,2)] (", 17});
}

TEST(CompiledReadersTexts, SetsAndSequences) {
  EXPECT_EQ(SetCase<int>::model(zelbase::read<Set::Set<int>>("fromList [3,1,3,2]")), (std::set<int>{1, 2, 3}));
  EXPECT_EQ(SetCase<std::string>::model(zelbase::read<Set::Set<std::string>>("fromList [\"b\",\"a\",\"b\"]")),
            (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(SeqCase<int>::model(zelbase::read<Seq::Seq<int>>("fromList [3,1,3,2]")), (std::vector<int>{3, 1, 3, 2}));
  EXPECT_EQ(SeqCase<std::string>::model(zelbase::read<Seq::Seq<std::string>>("(fromList [\"b\",\"\",\"b\"])")),
            (std::vector<std::string>{"b", "", "b"}));
  expectNoParse<Set::Set<int>>({"fromList [1,,2]", 12});
  expectNoParse<Set::Set<int>>({"fromList [1] 2", 13});
  expectNoParse<Set::Set<std::string>>({" fromList [\"a\"", 14});
  expectNoParse<Seq::Seq<int>>({"fromList [1,\"a\"]", 12});
  expectNoParse<Seq::Seq<std::string>>({"fromList [1]", 10});
  expectNoParse<Seq::Seq<std::string>>({"fromList [] []", 12});
}

}  // namespace compiledreaders
