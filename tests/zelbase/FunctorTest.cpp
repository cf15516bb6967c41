/*
 * Checks zelbase's functor, applicative and monad operations. A typed test runs the laws over
 * seven contexts. Each context is described by a case struct giving sample values, two
 * continuations k and h, sample functions in the context, and an equality. The remaining tests pin
 * effect order in Recording, call order and short-circuiting in traverseVector, and the list,
 * Const and State contexts. They also cover constant-stack running of long State chains, move-only
 * values, the context traits, a context defined outside zelbase through its specialisation points,
 * and vector<bool> elements.
 */
#include "zelbase/Functor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using zelbase::Apply;
using Fn = std::function<int(int)>;
using Log = std::vector<std::string>;

// prefix followed by the number (built by appending: g++ 12 warns falsely on literal + string).
std::string label(const char* prefix, long n) {
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}

// ---------------------------------------------------------------------------------------
// One descriptor per context: sample values, two continuations, sample functions in the
// context, and the equality used to compare results.

struct IdentityCase {
  using Tag = zelbase::Identity;
  // Gates the MonadLaws test; ConstCase sets it false and defines no k or h.
  static constexpr bool monad = true;
  // Zero and a negative value sit beside a positive one.
  static std::vector<zelbase::IdentityV<int>> samples() { return {{0}, {7}, {-3}}; }
  static zelbase::IdentityV<int> k(int x) { return {x * 3}; }
  static zelbase::IdentityV<int> h(int x) { return {x - 1}; }
  static std::vector<zelbase::IdentityV<Fn>> fns() {
    return {{[](int x) { return x + 1; }}};
  }
  static bool eq(const zelbase::IdentityV<int>& a, const zelbase::IdentityV<int>& b) { return a == b; }
};

struct MaybeCase {
  using Tag = zelbase::Maybe;
  static constexpr bool monad = true;
  // The nullopt sample checks every law on the failed case too.
  static std::vector<std::optional<int>> samples() { return {std::nullopt, 1, 5}; }
  // Fails above 3, so among the MonadLaws values, 0 and 3 give 1 and 4, while 4 and 8 give
  // nullopt.
  static std::optional<int> k(int x) { return x > 3 ? std::nullopt : std::optional<int>(x + 1); }
  static std::optional<int> h(int x) { return x * 2; }
  static std::vector<std::optional<Fn>> fns() {
    // An absent function is included, so interchange and composition also meet a failed function.
    return {std::nullopt, Fn([](int x) { return x * 5; })};
  }
  static bool eq(const std::optional<int>& a, const std::optional<int>& b) { return a == b; }
};

using E = zelbase::Either<std::string, int>;
struct EitherCase {
  using Tag = zelbase::EitherOf<std::string>;
  static constexpr bool monad = true;
  static std::vector<E> samples() { return {zelbase::Left(std::string("e")), zelbase::Right(2), zelbase::Right(9)}; }
  // Gives Left "big" above 5, so left identity at 8 yields Left("big").
  static E k(int x) { return x > 5 ? E(zelbase::Left(std::string("big"))) : E(zelbase::Right(x + 1)); }
  // Fails only on 3: for the sample Right(2), k gives Right(3) and h then gives Left("three"), so
  // associativity meets a Left produced by the second step.
  static E h(int x) { return x == 3 ? E(zelbase::Left(std::string("three"))) : E(zelbase::Right(-x)); }
  static std::vector<zelbase::Either<std::string, Fn>> fns() {
    return {zelbase::Left(std::string("no function")), zelbase::Right(Fn([](int x) { return x - 4; }))};
  }
  static bool eq(const E& a, const E& b) { return a == b; }
};

struct ListCase {
  using Tag = zelbase::List;
  static constexpr bool monad = true;
  // Empty, singleton and three-element lists.
  static std::vector<std::vector<int>> samples() { return {{}, {1}, {1, 2, 3}}; }
  static std::vector<int> k(int x) { return {x, x + 10}; }
  // Empty for odd inputs: from {1}, k gives {1, 11}, h empties both, and both sides of
  // associativity are {}.
  static std::vector<int> h(int x) { return x % 2 ? std::vector<int>{} : std::vector<int>{x, x * 100}; }
  static std::vector<std::vector<Fn>> fns() {
    // No functions at all, then two functions, so ap sees both the empty case and every pairing.
    return {{}, {[](int x) { return x + 1; }, [](int x) { return x * 2; }}};
  }
  static bool eq(const std::vector<int>& a, const std::vector<int>& b) { return a == b; }
};

using St = zelbase::State<int, int>;
struct StateCase {
  using Tag = zelbase::StateOf<int>;
  static constexpr bool monad = true;
  static std::vector<St> samples() {
    // A constant, the state read back, and a computation that takes s to s + 1 with value s * 2.
    return {zelbase::Applicative<Tag>::pure(5), zelbase::getState<int>(),
            St([](int s) { return std::pair<int, int>(s * 2, s + 1); })};
  }
  static St k(int x) {
    return St([x](int s) { return std::pair<int, int>(x + s, s * 2); });
  }
  static St h(int x) {
    return St([x](int s) { return std::pair<int, int>(x * 10, s - x); });
  }
  static std::vector<zelbase::State<int, Fn>> fns() {
    // The function it yields depends on the state, and the state advances by 3.
    return {zelbase::State<int, Fn>([](int s) { return std::pair<Fn, int>([s](int x) { return x * s; }, s + 3); })};
  }
  // State values are functions of the starting state, so equality is judged by running both from
  // four starting states and comparing value and final state.
  static bool eq(const St& a, const St& b) {
    for (int s : {0, 1, 7, -4})
      if (zelbase::runState(a, s) != zelbase::runState(b, s)) return false;
    return true;
  }
};

using Rec = zelbase::Recording<int>;
struct RecordingCase {
  using Tag = zelbase::Recorder;
  static constexpr bool monad = true;
  // An empty log, a one-entry log and a two-entry log.
  static std::vector<Rec> samples() { return {{1, {}}, zelbase::record("a", 2), {3, {"x", "y"}}}; }
  // The log entry names the argument, so a wrong order of binds shows in the log.
  static Rec k(int x) { return zelbase::record(label("k", x), x + 1); }
  static Rec h(int x) { return {x * 2, {"h1", "h2"}}; }
  static std::vector<zelbase::Recording<Fn>> fns() {
    return {{[](int x) { return x + 9; }, {"f"}}};
  }
  static bool eq(const Rec& a, const Rec& b) { return a == b; }
};

using Cst = zelbase::Const<std::string, int>;
struct ConstCase {
  using Tag = zelbase::ConstOf<std::string>;
  // Only the functor and applicative laws are run for this context.
  static constexpr bool monad = false;
  // The string is the accumulated part; no int is ever held.
  static std::vector<Cst> samples() { return {{""}, {"ab"}, {"c"}}; }
  // Function samples carry only their accumulated strings.
  static std::vector<zelbase::Const<std::string, Fn>> fns() { return {{"f"}, {""}}; }
  static bool eq(const Cst& a, const Cst& b) { return a == b; }
};

template <class C>
class ContextLaws : public ::testing::Test {};
using AllContexts =
    ::testing::Types<IdentityCase, MaybeCase, EitherCase, ListCase, StateCase, RecordingCase, ConstCase>;
// Every TYPED_TEST below runs once per case struct.
TYPED_TEST_SUITE(ContextLaws, AllContexts);

TYPED_TEST(ContextLaws, FunctorIdentityAndComposition) {
  using C = TypeParam;
  using F = zelbase::Functor<typename C::Tag>;
  auto f = [](int x) { return x * 2 + 1; };
  auto g = [](int x) { return x - 3; };
  for (const auto& v : C::samples()) {
    // Identity law: mapping the identity changes nothing.
    EXPECT_TRUE(C::eq(F::fmap([](int x) { return x; }, v), v));
    // Composition law: mapping g and then f equals mapping their composition once.
    EXPECT_TRUE(C::eq(F::fmap([&](int x) { return f(g(x)); }, v), F::fmap(f, F::fmap(g, v))));
    // The free function finds the same context.
    EXPECT_TRUE(C::eq(zelbase::fmap(f, v), F::fmap(f, v)));
    // <$ is fmap of a constant.
    EXPECT_TRUE(C::eq(zelbase::replace(42, v), F::fmap([](int) { return 42; }, v)));
  }
}

TYPED_TEST(ContextLaws, ApplicativeLaws) {
  using C = TypeParam;
  using Tag = typename C::Tag;
  using A = zelbase::Applicative<Tag>;
  using F = zelbase::Functor<Tag>;
  Fn id = [](int x) { return x; };
  Fn inc = [](int x) { return x + 1; };
  // Homomorphism.
  EXPECT_TRUE(C::eq(A::ap(A::pure(inc), A::pure(4)), A::pure(5)));
  // The free pure, given the tag explicitly, matches the context's own.
  EXPECT_TRUE(C::eq(zelbase::pure<Tag>(4), A::pure(4)));
  for (const auto& v : C::samples()) {
    // Identity.
    EXPECT_TRUE(C::eq(A::ap(A::pure(id), v), v));
    for (const auto& u : C::fns()) {
      // Interchange.
      EXPECT_TRUE(C::eq(A::ap(u, A::pure(3)), A::ap(A::pure(std::function<int(Fn)>([](Fn g) { return g(3); })), u)));
      // Composition: pure (.) <*> u <*> w <*> v = u <*> (w <*> v).
      for (const auto& w : C::fns()) {
        using Compose = std::function<std::function<Fn(Fn)>(Fn)>;
        // Curried composition: pure(compose) <*> u <*> w yields the composition of u's and w's
        // functions, which the last ap applies to v.
        Compose compose = [](Fn a) { return std::function<Fn(Fn)>([a](Fn b) { return Fn([a, b](int x) { return a(b(x)); }); }); };
        EXPECT_TRUE(C::eq(A::ap(A::ap(A::ap(A::pure(compose), u), w), v), A::ap(u, A::ap(w, v))));
      }
    }
    for (const auto& v2 : C::samples()) {
      auto f = [](int a, int b) { return a * 10 + b; };
      // liftA2 agrees with fmap and ap; *> and <* keep one side's value.
      auto viaAp = A::ap(F::fmap([f](int a) { return Fn([f, a](int b) { return f(a, b); }); }, v), v2);
      // f is curried by hand: fmap turns each a into a function of b and ap applies it, which must
      // match liftA2 from both the member and the free function.
      EXPECT_TRUE(C::eq(A::liftA2(f, v, v2), viaAp));
      EXPECT_TRUE(C::eq(zelbase::liftA2(f, v, v2), viaAp));
      EXPECT_TRUE(C::eq(zelbase::then(v, v2), A::liftA2([](int, int b) { return b; }, v, v2)));
      EXPECT_TRUE(C::eq(zelbase::before(v, v2), A::liftA2([](int a, int) { return a; }, v, v2)));
    }
  }
}

TYPED_TEST(ContextLaws, MonadLaws) {
  using C = TypeParam;
  // Discarded at compile time for contexts without a monad, whose case structs lack k and h.
  if constexpr (C::monad) {
    using Tag = typename C::Tag;
    using M = zelbase::Monad<Tag>;
    using A = zelbase::Applicative<Tag>;
    // Left identity; the values reach both branches of each k, e.g. MaybeCase::k(3) is 4 while
    // k(4) is nullopt.
    for (int a : {0, 3, 4, 8}) EXPECT_TRUE(C::eq(M::bind(A::pure(a), C::k), C::k(a))) << a;
    for (const auto& m : C::samples()) {
      // Right identity.
      EXPECT_TRUE(C::eq(M::bind(m, [](int x) { return A::pure(x); }), m));
      // Associativity.
      EXPECT_TRUE(C::eq(M::bind(M::bind(m, C::k), C::h), M::bind(m, [](int x) { return M::bind(C::k(x), C::h); })));
      EXPECT_TRUE(C::eq(zelbase::bind(m, C::k), M::bind(m, C::k)));
      for (const auto& m2 : C::samples()) {
        // >> agrees with *>, and with bind ignoring the value.
        EXPECT_TRUE(C::eq(M::then(m, m2), A::then(m, m2)));
        EXPECT_TRUE(C::eq(M::seq(m, m2), M::bind(m, [&](int) { return m2; })));
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Effect order

TEST(Recording, CombinationsRunLeftThenRight) {
  auto a = zelbase::record("a", 1);
  auto b = zelbase::record("b", 2);
  auto c = zelbase::record("c", 3);
  // 1 - 2 = -1 with log a then b; swapping the arguments gives 2 - 1 = 1 with log b then a, so the
  // log follows argument order.
  EXPECT_EQ(zelbase::liftA2([](int x, int y) { return x - y; }, a, b), (zelbase::Recording<int>{-1, {"a", "b"}}));
  EXPECT_EQ(zelbase::liftA2([](int x, int y) { return x - y; }, b, a), (zelbase::Recording<int>{1, {"b", "a"}}));
  // The function's entry comes first, and its value is 2 * 7 = 14.
  EXPECT_EQ(zelbase::ap(zelbase::record("f", Fn([](int x) { return x * 7; })), b), (zelbase::Recording<int>{14, {"f", "b"}}));
  EXPECT_EQ(zelbase::then(a, b), (zelbase::Recording<int>{2, {"a", "b"}}));
  EXPECT_EQ(zelbase::before(a, b), (zelbase::Recording<int>{1, {"a", "b"}}));
  // Digits come in argument order: 3*100 + 1*10 + 2 = 312, logged c, a, b.
  EXPECT_EQ(zelbase::liftA3([](int x, int y, int z) { return x * 100 + y * 10 + z; }, c, a, b),
            (zelbase::Recording<int>{312, {"c", "a", "b"}}));
  // a's entry precedes the continuation's, and the value is 1 + 1.
  EXPECT_EQ(zelbase::bind(a, [](int x) { return zelbase::record("k", x + 1); }), (zelbase::Recording<int>{2, {"a", "k"}}));
  EXPECT_EQ(zelbase::replace(std::string("z"), a), (zelbase::Recording<std::string>{"z", {"a"}}));
  // Given only a message, record yields the unit value.
  EXPECT_EQ(zelbase::record("u"), (zelbase::Recording<zelbase::Unit>{zelbase::unit, {"u"}}));
  // pure adds no entry.
  EXPECT_EQ(zelbase::pure<zelbase::Recorder>(5), (zelbase::Recording<int>{5, {}}));
}

TEST(TraverseVector, CallsInOrderAndCombinesLeftToRight) {
  std::vector<int> calls;
  // calls records the order in which the function is applied.
  auto r = zelbase::traverseVector(
      [&](int x) {
        calls.push_back(x);
        return zelbase::record(label("e", x), x * x);
      },
      std::vector<int>{3, 1, 4, 1, 5});
  EXPECT_EQ(calls, (std::vector<int>{3, 1, 4, 1, 5}));
  EXPECT_EQ(r.value, (std::vector<int>{9, 1, 16, 1, 25}));
  EXPECT_EQ(r.log, (Log{"e3", "e1", "e4", "e1", "e5"}));

  // Every length from 0 up, so that every shape of the pairwise combination is seen.
  for (int n = 0; n <= 17; ++n) {
    std::vector<int> xs;
    Log expected;
    for (int i = 0; i < n; ++i) {
      xs.push_back(i);
      expected.push_back(std::to_string(i));
    }
    auto t = zelbase::traverseVector([](int x) { return zelbase::record(std::to_string(x), x); }, xs);
    EXPECT_EQ(t.value, xs) << n;
    EXPECT_EQ(t.log, expected) << n;
    // In the list context each element has one choice, so the traversal yields exactly one vector
    // of Recordings, and sequenceVector must merge their logs in order.
    auto s = zelbase::sequenceVector(zelbase::traverseVector(
        [](int x) { return std::vector<zelbase::Recording<int>>{zelbase::record(std::to_string(x), x)}; }, xs)[0]);
    EXPECT_EQ(s.log, expected) << n;
  }
}

TEST(TraverseVector, LongVectorInRecordingAndStateContexts) {
  // A large input; every value and log entry is then checked at its index.
  constexpr int n = 100000;
  std::vector<int> xs(n);
  for (int i = 0; i < n; ++i) xs[i] = i;
  auto r = zelbase::traverseVector([](int x) { return zelbase::record(std::to_string(x), x + 1); }, xs);
  ASSERT_EQ(r.value.size(), std::size_t(n));
  ASSERT_EQ(r.log.size(), std::size_t(n));
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(r.value[i], i + 1);
    ASSERT_EQ(r.log[i], std::to_string(i));
  }
  // State: each element takes the running total as its value and adds itself to it.
  constexpr int m = 20000;
  // Each element reads the running total as its value and adds itself to it, starting from 0.
  auto st = zelbase::traverseVector(
      [](int x) { return zelbase::state<long>([x](long s) { return std::pair<long, long>(s, s + x); }); },
      std::vector<int>(xs.begin(), xs.begin() + m));
  auto [vals, total] = zelbase::runState(st, 0L);
  // The total is 0 + 1 + ... + (m - 1) = m(m - 1)/2, which is 199990000 for m = 20000.
  EXPECT_EQ(total, long(m) * (m - 1) / 2);
  ASSERT_EQ(vals.size(), std::size_t(m));
  EXPECT_EQ(vals[0], 0);
  // The last element sees the sum of 0..m-2, which is (m - 1)(m - 2)/2.
  EXPECT_EQ(vals[m - 1], long(m - 1) * (m - 2) / 2);
}

TEST(TraverseVector, IdentityAndEmpty) {
  // In Identity the traversal is a plain map, giving sizes 2, 0, 3.
  auto r = zelbase::traverseVector([](const std::string& s) { return zelbase::IdentityV<std::size_t>{s.size()}; },
                                   std::vector<std::string>{"ab", "", "xyz"});
  EXPECT_EQ(zelbase::runIdentity(r), (std::vector<std::size_t>{2, 0, 3}));
  int calls = 0;
  auto e = zelbase::traverseVector(
      [&](int x) {
        ++calls;
        return zelbase::record("x", x);
      },
      std::vector<int>{});
  // An empty input never calls the function.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(e, (zelbase::Recording<std::vector<int>>{{}, {}}));
  auto el = zelbase::traverseVector([](int x) { return std::vector<int>{x}; }, std::vector<int>{});
  EXPECT_EQ(el, (std::vector<std::vector<int>>{{}}));  // pure of the empty list
}

// ---------------------------------------------------------------------------------------
// Contexts

TEST(ListContext, AllCombinationsFirstArgumentSlowest) {
  // Two by three gives six pairs, with the first list's element changing slowest.
  auto p = zelbase::liftA2([](int a, char b) { return std::pair<int, char>(a, b); }, std::vector<int>{1, 2},
                           std::vector<char>{'x', 'y', 'z'});
  EXPECT_EQ(p, (std::vector<std::pair<int, char>>{{1, 'x'}, {1, 'y'}, {1, 'z'}, {2, 'x'}, {2, 'y'}, {2, 'z'}}));
  // Each element chooses itself or its negation, giving 2^3 = 8 results, with the last element's
  // choice changing fastest.
  auto t = zelbase::traverseVector([](int x) { return std::vector<int>{x, -x}; }, std::vector<int>{1, 2, 3});
  EXPECT_EQ(t, (std::vector<std::vector<int>>{
                   {1, 2, 3}, {1, 2, -3}, {1, -2, 3}, {1, -2, -3}, {-1, 2, 3}, {-1, 2, -3}, {-1, -2, 3}, {-1, -2, -3}}));
  // Each x becomes x copies of x, concatenated in order: 1, 2, 2, 3, 3, 3.
  auto b = zelbase::bind(std::vector<int>{1, 2, 3}, [](int x) { return std::vector<int>(x, x); });
  EXPECT_EQ(b, (std::vector<int>{1, 2, 2, 3, 3, 3}));
  auto fs = std::vector<Fn>{[](int x) { return x + 1; }, [](int x) { return x * 10; }};
  // Functions are outermost: 1+1, 2+1, then 1*10, 2*10.
  EXPECT_EQ(zelbase::ap(fs, std::vector<int>{1, 2}), (std::vector<int>{2, 3, 10, 20}));
  // then repeats the right list once per left element; before repeats each left element once per
  // right element.
  EXPECT_EQ(zelbase::then(std::vector<int>{1, 2}, std::vector<int>{7, 8}), (std::vector<int>{7, 8, 7, 8}));
  EXPECT_EQ(zelbase::before(std::vector<int>{1, 2}, std::vector<int>{7, 8}), (std::vector<int>{1, 1, 2, 2}));
}

TEST(ShortCircuit, TraversalStopsCallingAfterFailure) {
  std::vector<int> calls;
  // Fails on odd inputs.
  auto half = [&](int x) {
    calls.push_back(x);
    return x % 2 == 0 ? std::optional<int>(x / 2) : std::nullopt;
  };
  EXPECT_EQ(zelbase::traverseVector(half, std::vector<int>{2, 4, 8}), (std::optional<std::vector<int>>{{1, 2, 4}}));
  calls.clear();
  // The failure at 3 stops the traversal, so 4 and 5 are never passed to half.
  EXPECT_EQ(zelbase::traverseVector(half, std::vector<int>{2, 3, 4, 5}), std::nullopt);
  EXPECT_EQ(calls, (std::vector<int>{2, 3}));

  // The first Left is the result.
  calls.clear();
  auto check = [&](int x) {
    calls.push_back(x);
    return x < 0 ? E(zelbase::Left(label("negative ", x))) : E(zelbase::Right(x));
  };
  // -2 is the first negative, so its message is the result and -4 is never checked.
  auto r = zelbase::traverseVector(check, std::vector<int>{1, -2, 3, -4});
  ASSERT_TRUE(r.isLeft());
  EXPECT_EQ(r.fromLeft(), "negative -2");
  EXPECT_EQ(calls, (std::vector<int>{1, -2}));
  EXPECT_EQ(zelbase::traverseVector(check, std::vector<int>{5, 6}).fromRight(), (std::vector<int>{5, 6}));
  // With both arguments Left, the left one is kept.
  EXPECT_EQ(zelbase::liftA2(std::plus<>(), E(zelbase::Left(std::string("l"))), E(zelbase::Left(std::string("r")))).fromLeft(),
            "l");

  // An empty list of choices ends a list traversal too.
  calls.clear();
  auto choices = [&](int x) {
    calls.push_back(x);
    return x == 0 ? std::vector<int>{} : std::vector<int>{x, x};
  };
  // 0 has no choices, so the result is empty and 2 is never visited.
  EXPECT_TRUE(zelbase::traverseVector(choices, std::vector<int>{1, 0, 2}).empty());
  EXPECT_EQ(calls, (std::vector<int>{1, 0}));

  // Only the failed optional stops; a present 0 and a Recording do not.
  EXPECT_TRUE(zelbase::stopsCombination(std::optional<int>()));
  EXPECT_FALSE(zelbase::stopsCombination(std::optional<int>(0)));
  EXPECT_FALSE(zelbase::stopsCombination(zelbase::record("a", 1)));

  EXPECT_EQ(zelbase::sequenceVector(std::vector<std::optional<int>>{1, 2, 3}), (std::optional<std::vector<int>>{{1, 2, 3}}));
  // One missing element makes the whole sequence missing.
  EXPECT_EQ(zelbase::sequenceVector(std::vector<std::optional<int>>{1, std::nullopt, 3}), std::nullopt);
}

TEST(ConstContext, AccumulatesLeftToRight) {
  using C = zelbase::Const<std::string, int>;
  // The Const strings concatenate left to right: "1" + "2" + "3".
  auto t = zelbase::traverseVector([](int x) { return C{std::to_string(x)}; }, std::vector<int>{1, 2, 3});
  EXPECT_EQ(zelbase::getConst(t), "123");
  EXPECT_EQ(zelbase::liftA2([](int a, int b) { return a + b; }, C{"ab"}, C{"cd"}).value, "abcd");
  // pure contributes the empty string and ignores 99.
  EXPECT_EQ((zelbase::pure<zelbase::ConstOf<std::string>>(99).value), "");
  // fmap only changes the value type to double; the accumulated string is kept.
  EXPECT_EQ(zelbase::fmap([](int x) { return x * 2.5; }, C{"kept"}).value, "kept");
  // With Sum<int> the accumulations add: 1 + 2 + 3 + 4 = 10.
  auto sum = zelbase::traverseVector([](int x) { return zelbase::Const<zelbase::Sum<int>, zelbase::Unit>{{x}}; },
                                     std::vector<int>{1, 2, 3, 4});
  EXPECT_EQ(sum.value.value, 10);
  auto empty = zelbase::traverseVector([](int x) { return C{std::to_string(x)}; }, std::vector<int>{});
  EXPECT_EQ(empty.value, "");
}

TEST(StateContext, ThreadsTheState) {
  using S = zelbase::State<int, int>;
  // A fresh number for every element.
  auto fresh = zelbase::state<int>([](int s) { return std::pair<int, int>(s, s + 1); });
  // fresh returns the state and increments it, so starting from 10 the labels are a10, b11, c12
  // and the state ends at 13.
  auto labels = zelbase::traverseVector(
      [&](char c) { return zelbase::fmap([c](int n) { return label(std::string(1, c).c_str(), n); }, fresh); },
      std::string("abc"));
  auto [names, next] = zelbase::runState(labels, 10);
  EXPECT_EQ(names, (std::vector<std::string>{"a10", "b11", "c12"}));
  EXPECT_EQ(next, 13);

  // liftA2 runs the left computation first.
  auto pushDigit = [](int d) { return S([d](int s) { return std::pair<int, int>(s, s * 10 + d); }); };
  // From 0, pushDigit(1) yields 0 and leaves 1, then pushDigit(2) yields 1 and leaves 12; the
  // combined value is 0 * 1000 + 1 = 1.
  auto both = zelbase::liftA2([](int a, int b) { return a * 1000 + b; }, pushDigit(1), pushDigit(2));
  EXPECT_EQ(zelbase::runState(both, 0), (std::pair<int, int>(1, 12)));
  EXPECT_EQ(zelbase::evalState(both, 0), 1);
  EXPECT_EQ(zelbase::execState(both, 0), 12);

  // From 5 the program puts 10, adds 1 and reads "11"; from 0 it gives "1" and 1.
  auto prog = zelbase::bind(zelbase::getState<int>(), [](int s) {
    return zelbase::then(zelbase::putState(s * 2),
                         zelbase::then(zelbase::modifyState<int>([](int x) { return x + 1; }), zelbase::getsState<int>([](int x) {
                                         return std::to_string(x);
                                       })));
  });
  EXPECT_EQ(zelbase::runState(prog, 5), (std::pair<std::string, int>("11", 11)));

  // A value may be run any number of times, each run independent.
  EXPECT_EQ(zelbase::runState(prog, 5), zelbase::runState(prog, 5));
  EXPECT_EQ(zelbase::runState(prog, 0), (std::pair<std::string, int>("1", 1)));
}

// A loop written as a recursion through bind and then runs in constant stack.
zelbase::State<long, long> countDown(long n) {
  // The base case reads the state, which by then counts the steps taken.
  if (n == 0) return zelbase::getState<long>();
  // The recursive call sits inside the continuation, so each level is built only after the
  // previous step has run; from 0, 100000 steps leave 100000.
  return zelbase::then(zelbase::modifyState<long>([](long s) { return s + 1; }),
                       zelbase::bind(zelbase::pure<zelbase::StateOf<long>>(n - 1), [](long m) { return countDown(m); }));
}

TEST(StateContext, LongContinuationChainsDoNotGrowTheStack) {
  // Built lazily: each bind step makes the next computation only when it runs.
  EXPECT_EQ(zelbase::evalState(countDown(100000), 0L), 100000);
}

TEST(StateContext, LongLeftNestedChainsRunAndFreeWithoutRecursion) {
  constexpr int n = 60000;
  // A chain of fmaps, each waiting for the one before it.
  auto m = zelbase::getState<long>();
  // Each fmap adds 2 to the read state, so from 1 the value is 1 + 2n and the state stays 1.
  for (int i = 0; i < n; ++i) m = zelbase::fmap([](long x) { return x + 2; }, m);
  EXPECT_EQ(zelbase::runState(m, 1L), (std::pair<long, long>(1 + 2L * n, 1)));

  // A left fold with liftA2, as a naive traversal would build it.
  auto tick = zelbase::state<long>([](long s) { return std::pair<long, long>(s, s + 1); });
  auto acc = zelbase::pure<zelbase::StateOf<long>>(0L);
  // Each liftA2 adds tick's value, which is the current state, to the running sum: 0 + 1 + ... +
  // (n - 1), with the state ending at n.
  for (int i = 0; i < n; ++i) acc = zelbase::liftA2([](long a, long b) { return a + b; }, acc, tick);
  EXPECT_EQ(zelbase::runState(acc, 0L), (std::pair<long, long>(long(n) * (n - 1) / 2, n)));

  // Binds nested to the left.
  auto b = zelbase::pure<zelbase::StateOf<long>>(0L);
  // Each bind adds the state to the value and keeps the state (s * 1), so from 3 the value is 3n.
  for (int i = 0; i < n; ++i)
    b = zelbase::bind(b, [](long x) { return zelbase::state<long>([x](long s) { return std::pair<long, long>(x + s, s * 1); }); });
  EXPECT_EQ(zelbase::runState(b, 3L), (std::pair<long, long>(3L * n, 3)));

  // A client function's error surfaces from run and leaves the computation usable.
  auto failing = zelbase::fmap(
      [](long x) {
        // From 0, m yields 2n, far above 5, so running throws.
        if (x > 5) throw std::runtime_error("too big");
        return x;
      },
      m);
  EXPECT_THROW((void)zelbase::runState(failing, 0L), std::runtime_error);
  // The throw leaves m usable for a later run.
  EXPECT_EQ(zelbase::evalState(m, 0L), 2L * n);
}

TEST(Contexts, MoveOnlyValuesPassThroughRvalues) {
  // The unique_ptr is moved into the function, and the result is an optional holding 5.
  auto m = zelbase::fmap([](std::unique_ptr<int> p) { return *p + 1; }, std::optional<std::unique_ptr<int>>(std::make_unique<int>(4)));
  EXPECT_EQ(m, 5);
  // Both values are moved out to give 6 * 7 = 42, and the logs still join in order.
  auto r = zelbase::liftA2([](std::unique_ptr<int> a, std::unique_ptr<int> b) { return *a * *b; },
                           zelbase::record("a", std::make_unique<int>(6)), zelbase::record("b", std::make_unique<int>(7)));
  EXPECT_EQ(r, (zelbase::Recording<int>{42, {"a", "b"}}));
  auto i = zelbase::bind(zelbase::IdentityV<std::unique_ptr<int>>{std::make_unique<int>(3)},
                         [](std::unique_ptr<int> p) { return zelbase::IdentityV<int>{*p}; });
  EXPECT_EQ(i.value, 3);
}

TEST(Contexts, ContextOfNamesTagAndValue) {
  static_assert(std::is_same_v<zelbase::ContextTag<std::optional<int>>, zelbase::Maybe>);
  // Const and reference are stripped before the value type is read.
  static_assert(std::is_same_v<zelbase::ContextValue<const std::vector<char>&>, char>);
  static_assert(std::is_same_v<zelbase::ContextTag<E>, zelbase::EitherOf<std::string>>);
  static_assert(std::is_same_v<zelbase::ContextTag<zelbase::State<int, char>>, zelbase::StateOf<int>>);
  static_assert(std::is_same_v<zelbase::ContextValue<zelbase::Const<std::string, double>>, double>);
  static_assert(std::is_same_v<Apply<zelbase::Recorder, int>, zelbase::Recording<int>>);
  // A plain int has no context.
  static_assert(!zelbase::InContext<int>);
  SUCCEED();
}

// ---------------------------------------------------------------------------------------
// A context defined outside zelbase: a counter of effects, to show the specialisation points.

template <class A>
struct Counted {
  A value;
  int effects;
};
// apply maps a value type to its Counted form, the tag's side of ContextOf.
struct CountedTag {
  template <class A>
  using apply = Counted<A>;
};

}  // namespace

// Tells zelbase's traits that Counted<A> is in the CountedTag context with value A.
template <class A>
struct zelbase::ContextOf<Counted<A>> {
  using type = CountedTag;
  using value = A;
};
template <>
struct zelbase::Functor<CountedTag> : zelbase::FunctorDefaults<zelbase::Functor<CountedTag>> {
  template <class F, class FA>
  static auto fmap(F&& f, FA&& fa) {
    // The value goes through f while the effect count is kept.
    return Counted<std::remove_cvref_t<decltype(f(fa.value))>>{f(fa.value), fa.effects};
  }
};
// Only pure and liftA2 are written here: pure counts no effects, and liftA2 adds both counts.
template <>
struct zelbase::Applicative<CountedTag> : zelbase::ApplicativeDefaults<zelbase::Applicative<CountedTag>> {
  template <class A>
  static Counted<std::remove_cvref_t<A>> pure(A&& a) {
    return {std::forward<A>(a), 0};
  }
  template <class F, class FA, class FB>
  static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    return Counted<std::remove_cvref_t<decltype(f(fa.value, fb.value))>>{f(fa.value, fb.value),
                                                                         fa.effects + fb.effects};
  }
};

namespace {

TEST(Contexts, ClientContextTraverses) {
  // Three elements with one effect each give an effect count of 3.
  auto r = zelbase::traverseVector([](int x) { return Counted<int>{x * 2, 1}; }, std::vector<int>{1, 2, 3});
  EXPECT_EQ(r.value, (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(r.effects, 3);
  // then keeps the right value, 5.
  EXPECT_EQ(zelbase::then(Counted<int>{1, 2}, Counted<int>{5, 3}).value, 5);
  EXPECT_EQ(zelbase::replace('c', Counted<int>{1, 2}).value, 'c');
}

}  // namespace

namespace {

// vector<bool> hands out proxy references instead of bool&, which fmap and bind must still accept.
TEST(ListContext, ProxyElements) {
  EXPECT_EQ(zelbase::fmap([](bool b) { return b ? 1 : 0; }, std::vector<bool>{true, false}), (std::vector<int>{1, 0}));
  std::vector<bool> bs{false, true};
  EXPECT_EQ(zelbase::fmap([](bool b) { return !b; }, bs), (std::vector<bool>{true, false}));
  // true gives two 7s and false gives one, three in all.
  EXPECT_EQ(zelbase::bind(std::vector<bool>{true, false}, [](bool b) { return std::vector<int>(b ? 2 : 1, 7); }),
            (std::vector<int>{7, 7, 7}));
}

}  // namespace
