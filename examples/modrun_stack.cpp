// Code written once against the state and error capabilities, run on two stacks: a
// bounded counter that fails when it would pass its limit, read from the environment.

#include <iostream>
#include <string>

#include "modrun/Control/Monad/Except.hpp"
#include "modrun/Control/Monad/Reader.hpp"
#include "modrun/Control/Monad/State.hpp"
#include "modrun/Control/Monad/State/Strict.hpp"

namespace CM = modrun::Control::Monad;
using zelbase::Identity;
using zelbase::Unit;

// Adds n to the state; fails with a message when the result would exceed the limit that
// the environment gives.
template <class M>
zelbase::Apply<M, Unit> addUpTo(int n) {
  using zelbase::Monad;
  return Monad<M>::bind(CM::Reader::ask<M>(), [n](int limit) {
    return Monad<M>::bind(CM::State::get<M>(), [n, limit](int s) {
      if (s + n > limit) return CM::Except::throwError<M, Unit>("limit " + std::to_string(limit) + " passed");
      return CM::State::put<M>(s + n);
    });
  });
}

template <class M>
zelbase::Apply<M, Unit> program() {
  using zelbase::Monad;
  return Monad<M>::then(addUpTo<M>(3), Monad<M>::then(addUpTo<M>(4), addUpTo<M>(5)));
}

int main() {
  // Errors over the state: a failure keeps the state reached before it.
  using A = CM::Except::ExceptT<std::string, CM::Reader::ReaderT<int, CM::State::Strict::StateT<int, Identity>>>;
  auto [ra, sa] = CM::State::Strict::runState(CM::Reader::runReaderT(CM::Except::runExceptT(program<A>()), 10), 0);
  std::cout << (ra.isLeft() ? ra.fromLeft() : "ok") << ", state " << sa << "\n";

  // State over errors: a failure drops the state with the rest of the run.
  using B = CM::State::StateT<int, CM::Reader::ReaderT<int, CM::Except::ExceptT<std::string, Identity>>>;
  auto rb = CM::Except::runExceptT(CM::Reader::runReaderT(CM::State::execStateT(program<B>(), 0), 10)).value;
  std::cout << (rb.isLeft() ? rb.fromLeft() : "ok, state " + std::to_string(rb.fromRight())) << "\n";
}
