// The re-exporting module headers: all of them together in one program, each giving the
// names a client of that module writes.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "modrun/Control/Monad/Accum.hpp"
#include "modrun/Control/Monad/Cont.hpp"
#include "modrun/Control/Monad/Except.hpp"
#include "modrun/Control/Monad/Identity.hpp"
#include "modrun/Control/Monad/RWS.hpp"
#include "modrun/Control/Monad/RWS/CPS.hpp"
#include "modrun/Control/Monad/RWS/Lazy.hpp"
#include "modrun/Control/Monad/RWS/Strict.hpp"
#include "modrun/Control/Monad/Reader.hpp"
#include "modrun/Control/Monad/Select.hpp"
#include "modrun/Control/Monad/State.hpp"
#include "modrun/Control/Monad/State/Lazy.hpp"
#include "modrun/Control/Monad/State/Strict.hpp"
#include "modrun/Control/Monad/Trans.hpp"
#include "modrun/Control/Monad/Writer.hpp"
#include "modrun/Control/Monad/Writer/CPS.hpp"
#include "modrun/Control/Monad/Writer/Lazy.hpp"
#include "modrun/Control/Monad/Writer/Strict.hpp"

namespace {

namespace CM = modrun::Control::Monad;
using zelbase::Identity;

// Uses names from the State, Reader and Trans modules together, as a client of each would write
// them.
TEST(Modules, StateAndTrans) {
  using M = CM::State::StateT<int, CM::Reader::ReaderT<int, Identity>>;
  // lift carries the reader's ask into the state layer, and the environment is added to the state.
  auto m = zelbase::Monad<M>::bind(CM::Trans::lift<M>(CM::Reader::ask<CM::Reader::ReaderT<int, Identity>>()),
                                   [](int e) { return CM::State::modify<M>([e](int s) { return s + e; }); });
  // With environment 4 and initial state 1, the final state is 1 + 4 = 5.
  EXPECT_EQ(CM::Reader::runReaderT(CM::State::execStateT(m, 1), 4).value, 5);
  using S = CM::State::Strict::StateT<int, Identity>;
  // put 3 from state 0 leaves 3.
  EXPECT_EQ(CM::State::Strict::execState(CM::State::Strict::put<S>(3), 0), 3);
}

TEST(Modules, WriterRWSExceptContIdentity) {
  using W = CM::Writer::CPS::WriterT<std::string, Identity>;
  // execWriterT keeps only the output of the CPS writer, here "x".
  EXPECT_EQ(CM::Writer::CPS::execWriterT(CM::Writer::CPS::tell<W>(std::string("x"))).value, "x");
  using L = CM::Writer::WriterT<std::string, Identity>;
  // censor rewrites the output of its action, so "y" becomes "y!".
  EXPECT_EQ(CM::Writer::execWriterT(CM::Writer::censor([](std::string s) { return s + "!"; }, CM::Writer::tell<L>(std::string("y")))).value, "y!");
  using R = CM::RWS::RWST<int, std::string, int, Identity>;
  auto r = zelbase::Monad<R>::bind(CM::RWS::ask<R>(), [](int e) { return CM::RWS::put<R>(e * 2); });
  // Environment 5 gives state 10, and index 1 of the runRWST tuple is the final state.
  EXPECT_EQ(std::get<1>(CM::RWS::runRWST(r, 5, 0).value), 10);
  using E = CM::Except::ExceptT<std::string, Identity>;
  // The handler turns the error "e" into its length, 1.
  auto caught = CM::Except::catchError(CM::Except::throwError<E, int>(std::string("e")), [](const std::string& e) {
    return zelbase::Applicative<E>::pure(int(e.size()));
  });
  EXPECT_EQ(CM::Except::runExceptT(caught).value.fromRight(), 1);
  using C = CM::Cont::ContT<int, Identity>;
  // Calling k with 7 escapes and gives 7.
  EXPECT_EQ(CM::Cont::evalContT(CM::Cont::callCC<C, int>([](auto k) { return k(7); })).value, 7);
  using I = CM::Identity::IdentityT<Identity>;
  // IdentityT over Identity is unwrapped twice to reach 2.
  EXPECT_EQ(CM::Identity::runIdentity(CM::Identity::runIdentityT(zelbase::Applicative<I>::pure(2))), 2);
}

}  // namespace
