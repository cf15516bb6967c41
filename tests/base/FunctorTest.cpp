/*
 * Checks the base context library against the functor, applicative and monad laws, and checks the
 * effect order of its combinators and traversals. A typed suite runs the laws over seven
 * descriptor structs; each supplies samples, continuations k and h, functions in the context and
 * an equality. ConstCase sets monad to false, so the monad checks are compiled out for it. Further
 * tests cover left-to-right effects in Recording, early stopping in Maybe, Either and List
 * traversals, state threading, and long State chains. Counted shows how a client context plugs in
 * through ContextOf, Functor and Applicative specialisations and is then traversed.
 */
#include "base/Functor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using base::Apply;
using Fn = std::function<int(int)>;
using Log = std::vector<std::string>;

// prefix followed by the number (built by appending: g++ 12 warns falsely on literal + string).
std::string label(const char* prefix, long n) {
  // For example, label("k", 3) gives "k3" and label("negative ", -2) gives "negative -2".
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}

// ---------------------------------------------------------------------------------------
// One descriptor per context: sample values, two continuations, sample functions in the
// context, and the equality used to compare results.

struct IdentityCase {
  using Tag = base::Identity;
  // When true, MonadLaws runs the bind checks for this context; ConstCase sets it false.
  static constexpr bool monad = true;
  static std::vector<base::IdentityV<int>> samples() { return {{0}, {7}, {-3}}; }
  static base::IdentityV<int> k(int x) { return {x * 3}; }
  static base::IdentityV<int> h(int x) { return {x - 1}; }
  static std::vector<base::IdentityV<Fn>> fns() { return {{[](int x) { return x + 1; }}}; }
  static bool eq(const base::IdentityV<int>& a, const base::IdentityV<int>& b) { return a == b; }
};

// The samples include nullopt, so every law is also checked on the empty case. k returns nullopt
// above 3 (k(5) is empty, k(1) is 2), so bind meets both branches. fns contains a missing
// function, so ap is checked with nothing to apply.
struct MaybeCase {
  using Tag = base::Maybe;
  static constexpr bool monad = true;
  static std::vector<std::optional<int>> samples() { return {std::nullopt, 1, 5}; }
  static std::optional<int> k(int x) { return x > 3 ? std::nullopt : std::optional<int>(x + 1); }
  static std::optional<int> h(int x) { return x * 2; }
  static std::vector<std::optional<Fn>> fns() { return {std::nullopt, Fn([](int x) { return x * 5; })}; }
  static bool eq(const std::optional<int>& a, const std::optional<int>& b) { return a == b; }
};

using E = base::Either<std::string, int>;
// k fails above 5 and h fails on exactly 3. From Right(2), k gives Right(3), and h then gives
// Left("three"), so associativity is checked across a failure in the second step.
struct EitherCase {
  using Tag = base::EitherOf<std::string>;
  static constexpr bool monad = true;
  static std::vector<E> samples() { return {base::Left(std::string("e")), base::Right(2), base::Right(9)}; }
  static E k(int x) { return x > 5 ? E(base::Left(std::string("big"))) : E(base::Right(x + 1)); }
  static E h(int x) { return x == 3 ? E(base::Left(std::string("three"))) : E(base::Right(-x)); }
  static std::vector<base::Either<std::string, Fn>> fns() {
    return {base::Left(std::string("no function")), base::Right(Fn([](int x) { return x - 4; }))};
  }
  static bool eq(const E& a, const E& b) { return a == b; }
};

// h returns an empty list for odd x, so bind drops those items. For example, {1,2,3} bound with k
// gives {1,11,2,12,3,13}; binding that with h keeps only 2 and 12, giving {2,200,12,1200}.
struct ListCase {
  using Tag = base::List;
  static constexpr bool monad = true;
  static std::vector<std::vector<int>> samples() { return {{}, {1}, {1, 2, 3}}; }
  static std::vector<int> k(int x) { return {x, x + 10}; }
  static std::vector<int> h(int x) { return x % 2 ? std::vector<int>{} : std::vector<int>{x, x * 100}; }
  static std::vector<std::vector<Fn>> fns() {
    return {{}, {[](int x) { return x + 1; }, [](int x) { return x * 2; }}};
  }
  static bool eq(const std::vector<int>& a, const std::vector<int>& b) { return a == b; }
};

using St = base::State<int, int>;
// The samples are pure(5), which leaves the state alone, getState, which returns the state, and
// one step that both doubles the value and advances the state.
struct StateCase {
  using Tag = base::StateOf<int>;
  static constexpr bool monad = true;
  static std::vector<St> samples() {
    return {base::Applicative<Tag>::pure(5), base::getState<int>(),
            St([](int s) { return std::pair<int, int>(s * 2, s + 1); })};
  }
  static St k(int x) { return St([x](int s) { return std::pair<int, int>(x + s, s * 2); }); }
  static St h(int x) { return St([x](int s) { return std::pair<int, int>(x * 10, s - x); }); }
  static std::vector<base::State<int, Fn>> fns() {
    // The function returned multiplies by the state it was created in, and the state moves on by
    // 3, so the applicative laws fail if the state is threaded in the wrong order.
    return {base::State<int, Fn>([](int s) { return std::pair<Fn, int>([s](int x) { return x * s; }, s + 3); })};
  }
  // A State holds a function and cannot be compared directly, so two states are equal here when
  // runState agrees for each of four start states.
  static bool eq(const St& a, const St& b) {
    for (int s : {0, 1, 7, -4})
      if (base::runState(a, s) != base::runState(b, s)) return false;
    return true;
  }
};

using Rec = base::Recording<int>;
// The samples carry logs of zero, one and two entries. k logs its argument, so k(2) is {3,
// {"k2"}}, and h always appends two fixed entries after whatever came before.
struct RecordingCase {
  using Tag = base::Recorder;
  static constexpr bool monad = true;
  static std::vector<Rec> samples() { return {{1, {}}, base::record("a", 2), {3, {"x", "y"}}}; }
  static Rec k(int x) { return base::record(label("k", x), x + 1); }
  static Rec h(int x) { return {x * 2, {"h1", "h2"}}; }
  static std::vector<base::Recording<Fn>> fns() { return {{[](int x) { return x + 9; }, {"f"}}}; }
  static bool eq(const Rec& a, const Rec& b) { return a == b; }
};

using Cst = base::Const<std::string, int>;
// There are no k and h because Const is not a monad. The sample with an empty string is what pure
// produces, as ConstContext checks.
struct ConstCase {
  using Tag = base::ConstOf<std::string>;
  static constexpr bool monad = false;
  static std::vector<Cst> samples() { return {{""}, {"ab"}, {"c"}}; }
  static std::vector<base::Const<std::string, Fn>> fns() { return {{"f"}, {""}}; }
  static bool eq(const Cst& a, const Cst& b) { return a == b; }
};

// The fixture is empty. TYPED_TEST_SUITE instantiates every TYPED_TEST once for each descriptor in
// AllContexts, and TypeParam is that descriptor.
template <class C>
class ContextLaws : public ::testing::Test {};
using AllContexts =
    ::testing::Types<IdentityCase, MaybeCase, EitherCase, ListCase, StateCase, RecordingCase, ConstCase>;
TYPED_TEST_SUITE(ContextLaws, AllContexts);

TYPED_TEST(ContextLaws, FunctorIdentityAndComposition) {
  using C = TypeParam;
  using F = base::Functor<typename C::Tag>;
  // g runs first inside the composition, so f(g(x)) must equal mapping g and then mapping f.
  auto f = [](int x) { return x * 2 + 1; };
  auto g = [](int x) { return x - 3; };
  for (const auto& v : C::samples()) {
    EXPECT_TRUE(C::eq(F::fmap([](int x) { return x; }, v), v));
    EXPECT_TRUE(C::eq(F::fmap([&](int x) { return f(g(x)); }, v), F::fmap(f, F::fmap(g, v))));
    // The free function finds the same context.
    EXPECT_TRUE(C::eq(base::fmap(f, v), F::fmap(f, v)));
    // <$ is fmap of a constant.
    EXPECT_TRUE(C::eq(base::replace(42, v), F::fmap([](int) { return 42; }, v)));
  }
}

TYPED_TEST(ContextLaws, ApplicativeLaws) {
  using C = TypeParam;
  using Tag = typename C::Tag;
  using A = base::Applicative<Tag>;
  using F = base::Functor<Tag>;
  Fn id = [](int x) { return x; };
  Fn inc = [](int x) { return x + 1; };
  // Homomorphism.
  EXPECT_TRUE(C::eq(A::ap(A::pure(inc), A::pure(4)), A::pure(5)));
  // The free pure, given the tag explicitly, must agree with the class member.
  EXPECT_TRUE(C::eq(base::pure<Tag>(4), A::pure(4)));
  for (const auto& v : C::samples()) {
    // Identity.
    EXPECT_TRUE(C::eq(A::ap(A::pure(id), v), v));
    for (const auto& u : C::fns()) {
      // Interchange.
      EXPECT_TRUE(C::eq(A::ap(u, A::pure(3)), A::ap(A::pure(std::function<int(Fn)>([](Fn g) { return g(3); })), u)));
      // Composition: pure (.) <*> u <*> w <*> v = u <*> (w <*> v).
      for (const auto& w : C::fns()) {
        using Compose = std::function<std::function<Fn(Fn)>(Fn)>;
        // This is curried composition: compose(a)(b)(x) is a(b(x)).
        Compose compose = [](Fn a) { return std::function<Fn(Fn)>([a](Fn b) { return Fn([a, b](int x) { return a(b(x)); }); }); };
        EXPECT_TRUE(C::eq(A::ap(A::ap(A::ap(A::pure(compose), u), w), v), A::ap(u, A::ap(w, v))));
      }
    }
    for (const auto& v2 : C::samples()) {
      auto f = [](int a, int b) { return a * 10 + b; };
      // liftA2 agrees with fmap and ap; *> and <* keep one side's value.
      auto viaAp = A::ap(F::fmap([f](int a) { return Fn([f, a](int b) { return f(a, b); }); }, v), v2);
      EXPECT_TRUE(C::eq(A::liftA2(f, v, v2), viaAp));
      EXPECT_TRUE(C::eq(base::liftA2(f, v, v2), viaAp));
      // then keeps the right value and before keeps the left, but the effects of both sides
      // remain. In List, for example, before({1,2},{7,8}) is {1,1,2,2}.
      EXPECT_TRUE(C::eq(base::then(v, v2), A::liftA2([](int, int b) { return b; }, v, v2)));
      EXPECT_TRUE(C::eq(base::before(v, v2), A::liftA2([](int a, int) { return a; }, v, v2)));
    }
  }
}

TYPED_TEST(ContextLaws, MonadLaws) {
  using C = TypeParam;
  // This is if constexpr, so bind is never instantiated for a context without a Monad
  // specialisation. For Const the test body is empty and it passes.
  if constexpr (C::monad) {
    using Tag = typename C::Tag;
    using M = base::Monad<Tag>;
    using A = base::Applicative<Tag>;
    // The values 0, 3, 4 and 8 fall on both sides of k's cut-offs (above 3 for Maybe, above 5 for
    // Either). Streaming a into the expectation names the failing value.
    for (int a : {0, 3, 4, 8}) EXPECT_TRUE(C::eq(M::bind(A::pure(a), C::k), C::k(a))) << a;
    for (const auto& m : C::samples()) {
      EXPECT_TRUE(C::eq(M::bind(m, [](int x) { return A::pure(x); }), m));
      // Associativity compares binding k and then h with binding one function that runs k and then
      // h.
      EXPECT_TRUE(C::eq(M::bind(M::bind(m, C::k), C::h), M::bind(m, [](int x) { return M::bind(C::k(x), C::h); })));
      EXPECT_TRUE(C::eq(base::bind(m, C::k), M::bind(m, C::k)));
      for (const auto& m2 : C::samples()) {
        // >> agrees with *>, and with bind ignoring the value.
        EXPECT_TRUE(C::eq(M::then(m, m2), A::then(m, m2)));
        // The lambda ignores its argument and returns m2, so seq must run m's effects and then
        // m2's.
        EXPECT_TRUE(C::eq(M::seq(m, m2), M::bind(m, [&](int) { return m2; })));
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Effect order

TEST(Recording, CombinationsRunLeftThenRight) {
  auto a = base::record("a", 1);
  auto b = base::record("b", 2);
  auto c = base::record("c", 3);
  // The logs are joined left then right in every case. a minus b is 1 - 2 = -1 with log {a, b};
  // swapping the arguments gives 1 with log {b, a}.
  EXPECT_EQ(base::liftA2([](int x, int y) { return x - y; }, a, b), (base::Recording<int>{-1, {"a", "b"}}));
  EXPECT_EQ(base::liftA2([](int x, int y) { return x - y; }, b, a), (base::Recording<int>{1, {"b", "a"}}));
  EXPECT_EQ(base::ap(base::record("f", Fn([](int x) { return x * 7; })), b), (base::Recording<int>{14, {"f", "b"}}));
  EXPECT_EQ(base::then(a, b), (base::Recording<int>{2, {"a", "b"}}));
  EXPECT_EQ(base::before(a, b), (base::Recording<int>{1, {"a", "b"}}));
  // 3*100 + 1*10 + 2 = 312, and the log follows the argument order c, a, b.
  EXPECT_EQ(base::liftA3([](int x, int y, int z) { return x * 100 + y * 10 + z; }, c, a, b),
            (base::Recording<int>{312, {"c", "a", "b"}}));
  EXPECT_EQ(base::bind(a, [](int x) { return base::record("k", x + 1); }), (base::Recording<int>{2, {"a", "k"}}));
  EXPECT_EQ(base::replace(std::string("z"), a), (base::Recording<std::string>{"z", {"a"}}));
  // A record with only a message carries Unit as its value.
  EXPECT_EQ(base::record("u"), (base::Recording<base::Unit>{base::unit, {"u"}}));
  EXPECT_EQ(base::pure<base::Recorder>(5), (base::Recording<int>{5, {}}));
}

TEST(TraverseVector, CallsInOrderAndCombinesLeftToRight) {
  // calls shows that f runs exactly once per element, in input order, duplicates included.
  std::vector<int> calls;
  auto r = base::traverseVector(
      [&](int x) {
        calls.push_back(x);
        return base::record(label("e", x), x * x);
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
    auto t = base::traverseVector([](int x) { return base::record(std::to_string(x), x); }, xs);
    EXPECT_EQ(t.value, xs) << n;
    EXPECT_EQ(t.log, expected) << n;
    // In List, each singleton makes traverseVector return a one-element outer vector. Element [0]
    // is the vector of Recordings, and sequenceVector combines it into one Recording whose log
    // must keep order.
    auto s = base::sequenceVector(base::traverseVector(
        [](int x) { return std::vector<base::Recording<int>>{base::record(std::to_string(x), x)}; }, xs)[0]);
    EXPECT_EQ(s.log, expected) << n;
  }
}

TEST(TraverseVector, LongVectorInRecordingAndStateContexts) {
  constexpr int n = 100000;
  std::vector<int> xs(n);
  for (int i = 0; i < n; ++i) xs[i] = i;
  // There are 100000 elements, and every index is checked so that no value or log entry is lost or
  // reordered.
  auto r = base::traverseVector([](int x) { return base::record(std::to_string(x), x + 1); }, xs);
  ASSERT_EQ(r.value.size(), std::size_t(n));
  ASSERT_EQ(r.log.size(), std::size_t(n));
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(r.value[i], i + 1);
    ASSERT_EQ(r.log[i], std::to_string(i));
  }
  // State: each element takes the running total as its value and adds itself to it.
  constexpr int m = 20000;
  // Each step returns the running total and then adds x. Over 0..m-1 the final state is m(m-1)/2 =
  // 199990000, and the last value is the sum up to m-2.
  auto st = base::traverseVector(
      [](int x) { return base::state<long>([x](long s) { return std::pair<long, long>(s, s + x); }); },
      std::vector<int>(xs.begin(), xs.begin() + m));
  auto [vals, total] = base::runState(st, 0L);
  EXPECT_EQ(total, long(m) * (m - 1) / 2);
  ASSERT_EQ(vals.size(), std::size_t(m));
  EXPECT_EQ(vals[0], 0);
  EXPECT_EQ(vals[m - 1], long(m - 1) * (m - 2) / 2);
}

TEST(TraverseVector, IdentityAndEmpty) {
  // In Identity the traversal simply maps: "ab", "" and "xyz" give 2, 0 and 3.
  auto r = base::traverseVector([](const std::string& s) { return base::IdentityV<std::size_t>{s.size()}; },
                                std::vector<std::string>{"ab", "", "xyz"});
  EXPECT_EQ(base::runIdentity(r), (std::vector<std::size_t>{2, 0, 3}));
  int calls = 0;
  // For an empty input f is never called, and the result is pure of an empty vector, which has an
  // empty log.
  auto e = base::traverseVector(
      [&](int x) {
        ++calls;
        return base::record("x", x);
      },
      std::vector<int>{});
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(e, (base::Recording<std::vector<int>>{{}, {}}));
  auto el = base::traverseVector([](int x) { return std::vector<int>{x}; }, std::vector<int>{});
  EXPECT_EQ(el, (std::vector<std::vector<int>>{{}}));  // pure of the empty list
}

// ---------------------------------------------------------------------------------------
// Contexts

TEST(ListContext, AllCombinationsFirstArgumentSlowest) {
  // The first list varies slowest: two values times three gives six pairs, all of 1 before any of
  // 2.
  auto p = base::liftA2([](int a, char b) { return std::pair<int, char>(a, b); }, std::vector<int>{1, 2},
                        std::vector<char>{'x', 'y', 'z'});
  EXPECT_EQ(p, (std::vector<std::pair<int, char>>{{1, 'x'}, {1, 'y'}, {1, 'z'}, {2, 'x'}, {2, 'y'}, {2, 'z'}}));
  // Three elements with two choices each give 2^3 = 8 lists, and the last position flips fastest.
  auto t = base::traverseVector([](int x) { return std::vector<int>{x, -x}; }, std::vector<int>{1, 2, 3});
  EXPECT_EQ(t, (std::vector<std::vector<int>>{
                   {1, 2, 3}, {1, 2, -3}, {1, -2, 3}, {1, -2, -3}, {-1, 2, 3}, {-1, 2, -3}, {-1, -2, 3}, {-1, -2, -3}}));
  // std::vector<int>(x, x) is x copies of x, so the result has 1 + 2 + 3 = 6 elements.
  auto b = base::bind(std::vector<int>{1, 2, 3}, [](int x) { return std::vector<int>(x, x); });
  EXPECT_EQ(b, (std::vector<int>{1, 2, 2, 3, 3, 3}));
  auto fs = std::vector<Fn>{[](int x) { return x + 1; }, [](int x) { return x * 10; }};
  // Each function is applied to every value in turn: 1+1, 2+1, 1*10, 2*10.
  EXPECT_EQ(base::ap(fs, std::vector<int>{1, 2}), (std::vector<int>{2, 3, 10, 20}));
  // then repeats the right list once for each left element. before repeats each left element once
  // for each right element.
  EXPECT_EQ(base::then(std::vector<int>{1, 2}, std::vector<int>{7, 8}), (std::vector<int>{7, 8, 7, 8}));
  EXPECT_EQ(base::before(std::vector<int>{1, 2}, std::vector<int>{7, 8}), (std::vector<int>{1, 1, 2, 2}));
}

// half fails on odd numbers. With {2,3,4,5} the traversal stops after calling 3, so 4 and 5 are
// never visited.
TEST(ShortCircuit, TraversalStopsCallingAfterFailure) {
  std::vector<int> calls;
  auto half = [&](int x) {
    calls.push_back(x);
    return x % 2 == 0 ? std::optional<int>(x / 2) : std::nullopt;
  };
  EXPECT_EQ(base::traverseVector(half, std::vector<int>{2, 4, 8}), (std::optional<std::vector<int>>{{1, 2, 4}}));
  calls.clear();
  EXPECT_EQ(base::traverseVector(half, std::vector<int>{2, 3, 4, 5}), std::nullopt);
  EXPECT_EQ(calls, (std::vector<int>{2, 3}));

  // The first Left is the result.
  calls.clear();
  auto check = [&](int x) {
    calls.push_back(x);
    return x < 0 ? E(base::Left(label("negative ", x))) : E(base::Right(x));
  };
  // The traversal stops at -2, so the error text is "negative -2" and -4 is never called.
  auto r = base::traverseVector(check, std::vector<int>{1, -2, 3, -4});
  ASSERT_TRUE(r.isLeft());
  EXPECT_EQ(r.fromLeft(), "negative -2");
  EXPECT_EQ(calls, (std::vector<int>{1, -2}));
  EXPECT_EQ(base::traverseVector(check, std::vector<int>{5, 6}).fromRight(), (std::vector<int>{5, 6}));
  // When both sides are Left, the left one is the result.
  EXPECT_EQ(base::liftA2(std::plus<>(), E(base::Left(std::string("l"))), E(base::Left(std::string("r")))).fromLeft(),
            "l");

  // An empty list of choices ends a list traversal too.
  calls.clear();
  auto choices = [&](int x) {
    calls.push_back(x);
    return x == 0 ? std::vector<int>{} : std::vector<int>{x, x};
  };
  // 0 yields no choices, so the product is empty and f is not called for 2.
  EXPECT_TRUE(base::traverseVector(choices, std::vector<int>{1, 0, 2}).empty());
  EXPECT_EQ(calls, (std::vector<int>{1, 0}));

  // Only an empty optional stops a combination. A present 0 does not, and Recording never does.
  EXPECT_TRUE(base::stopsCombination(std::optional<int>()));
  EXPECT_FALSE(base::stopsCombination(std::optional<int>(0)));
  EXPECT_FALSE(base::stopsCombination(base::record("a", 1)));

  EXPECT_EQ(base::sequenceVector(std::vector<std::optional<int>>{1, 2, 3}), (std::optional<std::vector<int>>{{1, 2, 3}}));
  EXPECT_EQ(base::sequenceVector(std::vector<std::optional<int>>{1, std::nullopt, 3}), std::nullopt);
}

TEST(ConstContext, AccumulatesLeftToRight) {
  using C = base::Const<std::string, int>;
  // The value is ignored and the strings are joined in order, "1" + "2" + "3". pure contributes
  // the empty string, and fmap leaves the accumulated string as it is.
  auto t = base::traverseVector([](int x) { return C{std::to_string(x)}; }, std::vector<int>{1, 2, 3});
  EXPECT_EQ(base::getConst(t), "123");
  EXPECT_EQ(base::liftA2([](int a, int b) { return a + b; }, C{"ab"}, C{"cd"}).value, "abcd");
  EXPECT_EQ((base::pure<base::ConstOf<std::string>>(99).value), "");
  EXPECT_EQ(base::fmap([](int x) { return x * 2.5; }, C{"kept"}).value, "kept");
  // With Sum<int> as the accumulator, the traversal adds 1 + 2 + 3 + 4 = 10.
  auto sum = base::traverseVector([](int x) { return base::Const<base::Sum<int>, base::Unit>{{x}}; },
                                  std::vector<int>{1, 2, 3, 4});
  EXPECT_EQ(sum.value.value, 10);
  auto empty = base::traverseVector([](int x) { return C{std::to_string(x)}; }, std::vector<int>{});
  EXPECT_EQ(empty.value, "");
}

TEST(StateContext, ThreadsTheState) {
  using S = base::State<int, int>;
  // A fresh number for every element.
  auto fresh = base::state<int>([](int s) { return std::pair<int, int>(s, s + 1); });
  // fresh returns the counter and increments it. Starting from 10 this gives a10, b11 and c12,
  // with 13 left as the next state.
  auto labels = base::traverseVector(
      [&](char c) { return base::fmap([c](int n) { return label(std::string(1, c).c_str(), n); }, fresh); },
      std::string("abc"));
  auto [names, next] = base::runState(labels, 10);
  EXPECT_EQ(names, (std::vector<std::string>{"a10", "b11", "c12"}));
  EXPECT_EQ(next, 13);

  // liftA2 runs the left computation first.
  auto pushDigit = [](int d) { return S([d](int s) { return std::pair<int, int>(s, s * 10 + d); }); };
  // pushDigit returns the old state and appends d to it. From 0, the first gives 0 and leaves 1;
  // the second gives 1 and leaves 12. The combined value is 0*1000 + 1 = 1.
  auto both = base::liftA2([](int a, int b) { return a * 1000 + b; }, pushDigit(1), pushDigit(2));
  EXPECT_EQ(base::runState(both, 0), (std::pair<int, int>(1, 12)));
  EXPECT_EQ(base::evalState(both, 0), 1);
  EXPECT_EQ(base::execState(both, 0), 12);

  // From 5: put 10, add 1 to get 11, then read 11 as "11". From 0 the same program gives "1" and
  // 1.
  auto prog = base::bind(base::getState<int>(), [](int s) {
    return base::then(base::putState(s * 2),
                      base::then(base::modifyState<int>([](int x) { return x + 1; }), base::getsState<int>([](int x) {
                                   return std::to_string(x);
                                 })));
  });
  EXPECT_EQ(base::runState(prog, 5), (std::pair<std::string, int>("11", 11)));

  // A value may be run any number of times, each run independent.
  EXPECT_EQ(base::runState(prog, 5), base::runState(prog, 5));
  EXPECT_EQ(base::runState(prog, 0), (std::pair<std::string, int>("1", 1)));
}

// A loop written as a recursion through bind and then runs in constant stack.
base::State<long, long> countDown(long n) {
  // Each level adds 1 to the state, so counting down from n starting at state 0 ends with state n.
  // getState then returns n, giving 100000.
  if (n == 0) return base::getState<long>();
  return base::then(base::modifyState<long>([](long s) { return s + 1; }),
                    base::bind(base::pure<base::StateOf<long>>(n - 1), [](long m) { return countDown(m); }));
}

TEST(StateContext, LongContinuationChainsDoNotGrowTheStack) {
  // Built lazily: each bind step makes the next computation only when it runs.
  EXPECT_EQ(base::evalState(countDown(100000), 0L), 100000);
}

TEST(StateContext, LongLeftNestedChainsRunAndFreeWithoutRecursion) {
  constexpr int n = 60000;
  // A chain of fmaps, each waiting for the one before it.
  auto m = base::getState<long>();
  // This builds 60000 nested fmaps, each adding 2. Run from state 1, the value is 1 + 2n and the
  // state is unchanged.
  for (int i = 0; i < n; ++i) m = base::fmap([](long x) { return x + 2; }, m);
  EXPECT_EQ(base::runState(m, 1L), (std::pair<long, long>(1 + 2L * n, 1)));

  // A left fold with liftA2, as a naive traversal would build it.
  auto tick = base::state<long>([](long s) { return std::pair<long, long>(s, s + 1); });
  auto acc = base::pure<base::StateOf<long>>(0L);
  // tick returns the count and increments it, so the sum is 0 + … + (n-1) and the final state is
  // n.
  for (int i = 0; i < n; ++i) acc = base::liftA2([](long a, long b) { return a + b; }, acc, tick);
  EXPECT_EQ(base::runState(acc, 0L), (std::pair<long, long>(long(n) * (n - 1) / 2, n)));

  // Binds nested to the left.
  auto b = base::pure<base::StateOf<long>>(0L);
  for (int i = 0; i < n; ++i)
    b = base::bind(b, [](long x) { return base::state<long>([x](long s) { return std::pair<long, long>(x + s, s * 1); }); });
  EXPECT_EQ(base::runState(b, 3L), (std::pair<long, long>(3L * n, 3)));

  // A client function's error surfaces from run and leaves the computation usable.
  auto failing = base::fmap(
      [](long x) {
        // From state 0, m yields 2n, which is above 5, so the throw always happens. Running m
        // again afterwards must still give 2n.
        if (x > 5) throw std::runtime_error("too big");
        return x;
      },
      m);
  EXPECT_THROW(base::runState(failing, 0L), std::runtime_error);
  EXPECT_EQ(base::evalState(m, 0L), 2L * n);
}

TEST(Contexts, MoveOnlyValuesPassThroughRvalues) {
  // The unique_ptr arguments are passed as rvalues. A copy would not compile, so this checks that
  // each context moves its values through.
  auto m = base::fmap([](std::unique_ptr<int> p) { return *p + 1; }, std::optional<std::unique_ptr<int>>(std::make_unique<int>(4)));
  EXPECT_EQ(m, 5);
  // The logs are joined a then b, and 6 * 7 = 42.
  auto r = base::liftA2([](std::unique_ptr<int> a, std::unique_ptr<int> b) { return *a * *b; },
                        base::record("a", std::make_unique<int>(6)), base::record("b", std::make_unique<int>(7)));
  EXPECT_EQ(r, (base::Recording<int>{42, {"a", "b"}}));
  auto i = base::bind(base::IdentityV<std::unique_ptr<int>>{std::make_unique<int>(3)},
                      [](std::unique_ptr<int> p) { return base::IdentityV<int>{*p}; });
  EXPECT_EQ(i.value, 3);
}

TEST(Contexts, ContextOfNamesTagAndValue) {
  // These checks run at compile time. References and const are stripped before the tag and value
  // type are found, and SUCCEED only marks that the test ran.
  static_assert(std::is_same_v<base::ContextTag<std::optional<int>>, base::Maybe>);
  static_assert(std::is_same_v<base::ContextValue<const std::vector<char>&>, char>);
  static_assert(std::is_same_v<base::ContextTag<E>, base::EitherOf<std::string>>);
  static_assert(std::is_same_v<base::ContextTag<base::State<int, char>>, base::StateOf<int>>);
  static_assert(std::is_same_v<base::ContextValue<base::Const<std::string, double>>, double>);
  static_assert(std::is_same_v<Apply<base::Recorder, int>, base::Recording<int>>);
  // A plain int has no ContextOf, so it is not a context.
  static_assert(!base::InContext<int>);
  SUCCEED();
}

// ---------------------------------------------------------------------------------------
// A context defined outside base: a counter of effects, to show the specialisation points.

template <class A>
struct Counted {
  A value;
  int effects;
};
// This is the tag for Counted; its apply template gives the context type for a value type.
struct CountedTag {
  template <class A>
  using apply = Counted<A>;
};

}  // namespace

// This specialisation is how the library finds the tag and the value type of a Counted.
template <class A>
struct base::ContextOf<Counted<A>> {
  using type = CountedTag;
  using value = A;
};
// fmap changes only the value and keeps the count. The defaults base supplies the rest of the
// functor interface, including the replace used by ClientContextTraverses.
template <>
struct base::Functor<CountedTag> : base::FunctorDefaults<base::Functor<CountedTag>> {
  template <class F, class FA>
  static auto fmap(F&& f, FA&& fa) {
    return Counted<std::remove_cvref_t<decltype(f(fa.value))>>{f(fa.value), fa.effects};
  }
};
template <>
struct base::Applicative<CountedTag> : base::ApplicativeDefaults<base::Applicative<CountedTag>> {
  // pure counts no effects, so traversing an empty vector gives a count of 0.
  template <class A>
  static Counted<std::remove_cvref_t<A>> pure(A&& a) {
    return {std::forward<A>(a), 0};
  }
  // Combining two values adds their counts. then and the other applicative operations come from
  // ApplicativeDefaults built on this.
  template <class F, class FA, class FB>
  static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    return Counted<std::remove_cvref_t<decltype(f(fa.value, fb.value))>>{f(fa.value, fb.value),
                                                                         fa.effects + fb.effects};
  }
};

namespace {

TEST(Contexts, ClientContextTraverses) {
  // Each element contributes one effect, so three elements give a count of 3. then keeps the right
  // value, 5.
  auto r = base::traverseVector([](int x) { return Counted<int>{x * 2, 1}; }, std::vector<int>{1, 2, 3});
  EXPECT_EQ(r.value, (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(r.effects, 3);
  EXPECT_EQ(base::then(Counted<int>{1, 2}, Counted<int>{5, 3}).value, 5);
  EXPECT_EQ(base::replace('c', Counted<int>{1, 2}).value, 'c');
}

}  // namespace

namespace {

// std::vector<bool> hands out proxy references rather than bool&, so this checks that fmap and
// bind accept them. bind gives two 7s for true and one for false.
TEST(ListContext, ProxyElements) {
  EXPECT_EQ(base::fmap([](bool b) { return b ? 1 : 0; }, std::vector<bool>{true, false}), (std::vector<int>{1, 0}));
  std::vector<bool> bs{false, true};
  EXPECT_EQ(base::fmap([](bool b) { return !b; }, bs), (std::vector<bool>{true, false}));
  EXPECT_EQ(base::bind(std::vector<bool>{true, false}, [](bool b) { return std::vector<int>(b ? 2 : 1, 7); }),
            (std::vector<int>{7, 7, 7}));
}

}  // namespace
