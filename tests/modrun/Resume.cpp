// The rest of a run resumed once for every result of an inner context that calls its
// continuation many times (a list of choices), lifted through three layers while frames of
// every layer are pending: each resumption sees the same pending frames and its own state.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Stacks.hpp"
#include "modrun/Control/Monad/Reader/Class.hpp"
#include "modrun/Control/Monad/State/Class.hpp"
#include "modrun/Control/Monad/Trans/Class.hpp"

namespace {

using namespace modrun_test;
namespace RdC = modrun::Control::Monad::Reader::Class;
namespace SC = modrun::Control::Monad::State::Class;
using zelbase::Either;

using L = zelbase::List;
using S = SS::StateT<long, L>;
using R = Rd::ReaderT<long, S>;
using M = Ex::ExceptT<std::string, R>;

constexpr long kChoices = 3;

// n times: c <- one of 0 .. kChoices - 1 (from the list, lifted through every layer);
// s := s * kChoices + c; each step left-nested in two Thens so that frames are pending
// above the lift. Then fails when the state equals the environment, else gives the state.
zelbase::Apply<M, long> walk(int n) {
  using zelbase::Applicative;
  using zelbase::Monad;
  if (n == 0) {
    return Monad<M>::bind(RdC::ask<M>(), [](long e) {
      return Monad<M>::bind(SC::get<M>(), [e](long s) {
        if (s == e) return Ex::throwE<long, R>(std::string("hit"));
        return Applicative<M>::pure(s);
      });
    });
  }
  std::vector<long> choices;
  for (long c = 0; c < kChoices; ++c) choices.push_back(c);
  auto choose = Tr::Class::lift<M>(Tr::Class::lift<R>(Tr::Class::lift<S>(choices)));
  auto stepped = Monad<M>::bind(choose, [](long c) { return SC::modify_<M>([c](long s) { return s * kChoices + c; }); });
  return Monad<M>::then(Monad<M>::then(stepped, Applicative<M>::pure(zelbase::unit)), walk(n - 1));
}

// Every path, in the list's order, against the same enumeration written as loops.
TEST(Resume, EveryChoiceResumesTheSamePendingFrames) {
  for (int depth : {1, 2, 4}) {
    for (long env : {-1L, 0L, 5L}) {
      auto runs = SS::runStateT(Rd::runReaderT(Ex::runExceptT(walk(depth)), env), 0L);
      std::vector<std::pair<Either<std::string, long>, long>> expected;
      long paths = 1;
      for (int i = 0; i < depth; ++i) paths *= kChoices;
      for (long s = 0; s < paths; ++s) {
        // the path's choices, first choice most significant, are s's digits
        if (s == env)
          expected.emplace_back(Either<std::string, long>::left("hit"), s);
        else
          expected.emplace_back(Either<std::string, long>::right(s), s);
      }
      ASSERT_EQ(runs.size(), expected.size()) << "depth " << depth << ", env " << env;
      for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].first, expected[i].first) << "path " << i << ", depth " << depth << ", env " << env;
        EXPECT_EQ(runs[i].second, expected[i].second) << "path " << i << ", depth " << depth << ", env " << env;
      }
    }
  }
}

// One description run twice gives the same paths: nothing in it is used up by a run.
TEST(Resume, ADescriptionRunsAgain) {
  const auto m = walk(3);
  auto once = SS::runStateT(Rd::runReaderT(Ex::runExceptT(m), 7L), 0L);
  auto again = SS::runStateT(Rd::runReaderT(Ex::runExceptT(m), 7L), 0L);
  ASSERT_EQ(once.size(), 27u);
  EXPECT_EQ(once, again);
}

}  // namespace
