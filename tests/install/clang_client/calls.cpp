// Calls into every package, compiled by clang++: the templates a clang user instantiates
// are compiled here, and the compiled code of each library is reached. Not called: the
// de-duplicating views of vorel/Data/Containers/ListUtils.hpp, which rest on std::views,
// and clang 14 cannot compile std::views::all of the GNU C++ library 12 at all.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <kov/Trace/Kov/Mix.hpp>
#include <kov/Trace/Kov/Reflect.hpp>
#include <kov/Trace/Kov/Tix.hpp>
#include <kov/Trace/Kov/Util.hpp>
#include <modrun/Control/Monad/Accum.hpp>
#include <modrun/Control/Monad/Cont.hpp>
#include <modrun/Control/Monad/Except.hpp>
#include <modrun/Control/Monad/Identity.hpp>
#include <modrun/Control/Monad/RWS.hpp>
#include <modrun/Control/Monad/Reader.hpp>
#include <modrun/Control/Monad/State.hpp>
#include <modrun/Control/Monad/State/Strict.hpp>
#include <modrun/Control/Monad/Trans.hpp>
#include <modrun/Control/Monad/Writer.hpp>
#include <modrun/Control/Monad/Writer/CPS.hpp>
#include <pellow/Text/PrettyPrint.hpp>
#include <pellow/Text/PrettyPrint/Annotated.hpp>
#include <pellow/Text/PrettyPrint/QuillmarClass.hpp>
#include <tessaly/Text/XHtml.hpp>
#include <tessaly/Text/XHtml/BlockTable.hpp>
#include <tessaly/Text/XHtml/Debug.hpp>
#include <tessaly/Text/XHtml/Frameset.hpp>
#include <tessaly/Text/XHtml/Strict.hpp>
#include <vorel/Data/Graph.hpp>
#include <vorel/Data/IntMap.hpp>
#include <vorel/Data/IntMap/Merge/Strict.hpp>
#include <vorel/Data/IntMap/Strict.hpp>
#include <vorel/Data/IntSet.hpp>
#include <vorel/Data/Map.hpp>
#include <vorel/Data/Map/Merge/Strict.hpp>
#include <vorel/Data/Map/Strict.hpp>
#include <vorel/Data/Sequence.hpp>
#include <vorel/Data/Set.hpp>
#include <vorel/Data/Tree.hpp>
#include <zel-compact/Zel/Compact.hpp>
#include <zel-experimental/Prelude/Experimental.hpp>
#include <zel-platform/Zel/Platform/ArchOS.hpp>
#include <zelbase/Read.hpp>
#include <zelbase/Show.hpp>

#include "calls.hpp"

namespace {

// Builds small values with each vorel container module and returns true only when every size,
// lookup and traversal matches the values worked out by hand below.
bool vorelModules() {
  namespace M = vorel::Data::Map;
  namespace MS = vorel::Data::Map::Strict;
  namespace MM = vorel::Data::Map::Merge::Strict;
  namespace IM = vorel::Data::IntMap;
  namespace IMS = vorel::Data::IntMap::Strict;
  namespace IMM = vorel::Data::IntMap::Merge::Strict;
  namespace IS = vorel::Data::IntSet;
  namespace S = vorel::Data::Set;
  namespace Q = vorel::Data::Sequence;
  namespace T = vorel::Data::Tree;
  namespace G = vorel::Data::Graph;

  const M::Map<int, int> m1 = M::fromList(std::vector<std::pair<int, int>>{{1, 10}, {2, 20}});
  // Key 2 already holds 20, so it becomes 5 + 20 = 25, which the findWithDefault check reads; key
  // 1 keeps 10.
  const M::Map<int, int> m2 = MS::insertWith(std::plus<int>(), 2, 5, m1);
  // m1 and m2 have the same keys 1 and 2, so only the matched tactic acts: merged holds 1 -> 20
  // and 2 -> 45, two keys.
  const auto merged = MM::merge(MM::preserveMissing(), MM::dropMissing(),
                                MM::zipWithMatched([](const int&, int x, int y) { return x + y; }), m1, m2);
  const IM::IntMap<int> i1 = IM::fromList<int>({{5, 1}, {-3, 2}});
  // Key 5 already holds 1, so it becomes 10 + 1 = 11; key -3 keeps 2.
  const IM::IntMap<int> i2 = IMS::insertWith([](int x, int y) { return x + y; }, 5, 10, i1);
  // The key sets agree again, so imerged keeps both keys -3 and 5; the lambda's first parameter
  // receives the integer key.
  const auto imerged = IMM::merge(IMM::preserveMissing(), IMM::dropMissing(),
                                  IMM::zipWithMatched([](std::int64_t, int x, int y) { return x + y; }), i1, i2);
  // 7 is new to {1, 2, 3}, giving size 4; likewise 4 joins {1, 3} for size 3.
  const IS::IntSet is = IS::insert(7, IS::fromList({1, 2, 3}));
  const S::Set<int> s = S::insert(4, S::fromList(std::vector<int>{3, 1}));
  // Prepending 0 and appending 3 to 1, 2 gives 0, 1, 2, 3, length 4.
  const Q::Seq<int> q = Q::snoc(Q::cons(0, Q::Seq<int>{1, 2}), 3);
  const T::Tree<std::string> t = T::Node<std::string>("a", {T::Node<std::string>("b")});
  // Vertices 0..2 with edges 0->1->2->0 form one cycle, so scc finds one component; in the second
  // graph 0 points to 1 and 2, and topSort lists all three vertices.
  const G::Graph g = G::buildG({0, 2}, {{0, 1}, {1, 2}, {2, 0}});
  // flatten lists the root before its child, giving "a" then "b"; drawTree only has to produce
  // some text.
  return M::size(merged) == 2 && M::findWithDefault(0, 2, m2) == 25 && IM::size(imerged) == 2 &&
         IM::findWithDefault(0, 5, i2) == 11 && IS::size(is) == 4 && S::size(s) == 3 && Q::length(q) == 4 &&
         T::flatten(t) == std::vector<std::string>{"a", "b"} && !T::drawTree(t).empty() &&
         G::scc(g).size() == 1 && G::topSort(G::buildG({0, 2}, {{0, 1}, {0, 2}})).size() == 3;
}

// Runs each modrun transformer once; every check below unwraps the Identity at the bottom through
// its value member or runIdentity.
bool modrunModules() {
  namespace CM = modrun::Control::Monad;
  using zelbase::Identity;
  using M = CM::State::StateT<int, CM::Reader::ReaderT<int, Identity>>;
  // ask comes from the Reader layer under State and is lifted; its environment e is added to the
  // state, so run with state 1 and environment 4 the final state is 1 + 4 = 5.
  auto m = zelbase::Monad<M>::bind(CM::Trans::lift<M>(CM::Reader::ask<CM::Reader::ReaderT<int, Identity>>()),
                                   [](int e) { return CM::State::modify<M>([e](int s) { return s + e; }); });
  using SS = CM::State::Strict::StateT<int, Identity>;
  using W = CM::Writer::CPS::WriterT<std::string, Identity>;
  using LW = CM::Writer::WriterT<std::string, Identity>;
  using R = CM::RWS::RWST<int, std::string, int, Identity>;
  // put stores twice the environment, so run with environment 5 and state 0 the state at tuple
  // index 1 is 10.
  auto r = zelbase::Monad<R>::bind(CM::RWS::ask<R>(), [](int e) { return CM::RWS::put<R>(e * 2); });
  using E = CM::Except::ExceptT<std::string, Identity>;
  // The handler turns the thrown string "e" into its length, so runExceptT yields a Right holding
  // 1.
  auto caught = CM::Except::catchError(CM::Except::throwError<E, int>(std::string("e")), [](const std::string& e) {
    return zelbase::Applicative<E>::pure(int(e.size()));
  });
  using C = CM::Cont::ContT<int, Identity>;
  using I = CM::Identity::IdentityT<Identity>;
  // censor appends "!" to the "y" written by tell, giving "y!"; calling the escape k(7) inside
  // callCC makes 7 the result.
  return CM::Reader::runReaderT(CM::State::execStateT(m, 1), 4).value == 5 &&
         CM::State::Strict::execState(CM::State::Strict::put<SS>(3), 0) == 3 &&
         CM::Writer::CPS::execWriterT(CM::Writer::CPS::tell<W>(std::string("x"))).value == "x" &&
         CM::Writer::execWriterT(CM::Writer::censor([](std::string w) { return w + "!"; },
                                                    CM::Writer::tell<LW>(std::string("y"))))
                 .value == "y!" &&
         std::get<1>(CM::RWS::runRWST(r, 5, 0).value) == 10 &&
         CM::Except::runExceptT(caught).value.fromRight() == 1 &&
         CM::Cont::evalContT(CM::Cont::callCC<C, int>([](auto k) { return k(7); })).value == 7 &&
         CM::Identity::runIdentity(CM::Identity::runIdentityT(zelbase::Applicative<I>::pure(2))) == 2;
}

// Renders values of both pretty-printers and of the XHtml modules, and checks pieces of the
// produced text.
bool textModules() {
  namespace PP = pellow::Text::PrettyPrint;
  namespace PA = pellow::Text::PrettyPrint::Annotated;
  namespace X = tessaly::Text::XHtml;
  namespace BT = tessaly::Text::XHtml::BlockTable;
  // beside joins without a space, so "a" and "b" render as "ab".
  const std::string doc = PP::render(PP::beside(PP::text("a"), PP::text("b")));
  const std::string ann = PA::render(PA::text("c"));
  const std::string shown = pellow::Text::PrettyPrint::QuillmarClass::prettyShow(std::vector<int>{1, 2});
  // toHtml escapes its string, so "<" must appear as &lt; in the strict rendering.
  const std::string strict = X::Strict::showHtml(X::toHtml(std::string("<")));
  const std::string frames = X::Frameset::showHtml(X::stringToHtml("f"));
  const std::string debug = X::showHtmlFragment(X::Debug::debugHtml(X::noHtml));
  // With both empty arguments and one row holding one cell, the output must contain that cell as
  // <td>t</td>.
  const std::string table = X::showHtmlFragment(X::simpleTable({}, {}, std::vector<std::vector<X::Html>>{{X::toHtml(std::string("t"))}}));
  // Two single blocks placed beside each other form one row, so getMatrix returns one row.
  const auto blocks = BT::getMatrix(BT::beside(BT::single(1), BT::single(2)));
  return doc == "ab" && ann == "c" && shown == "[1, 2]" && strict.find("&lt;") != std::string::npos &&
         frames.find('f') != std::string::npos && !debug.empty() && table.find("<td>t</td>") != std::string::npos &&
         blocks.size() == 1;
}

// Reaches the kov trace, compact region, platform and base show/read libraries, one call or two
// each.
bool otherModules() {
  namespace Tix = kov::Trace::Kov::Tix;
  namespace Util = kov::Trace::Kov::Util;
  namespace Mix = kov::Trace::Kov::Mix;
  namespace C = zel::Compact;
  namespace ArchOS = zel::Platform::ArchOS;
  std::string span;
  // showKovPos appends the position to span as line:col-line:col, here "1:2-3:4".
  Util::showKovPos(Util::P(1, 2, 3, 4), span);
  // "Tix []" holds no entries, so it must compare equal to a default Tix.
  const auto tix = Tix::readTixText("Tix []");
  const auto mine = kov::Trace::Kov::Reflect::examineTix();
  // The span 1:2-1:3 lies inside 1:1-1:9, so the two entries nest into one tree and the forest has
  // size 1.
  const auto forest = Mix::createMixEntryDom(std::vector<std::pair<Util::KovPos, int>>{{Util::P(1, 1, 1, 9), 1}, {Util::P(1, 2, 1, 3), 2}});
  const auto compacted = C::compact(std::string("kept"));
  // The era is set through PrimOps and read back through Prelude::Experimental, so both paths must
  // reach the same value, 7.
  zel::PrimOps::setUserEra(7);
  return span == "1:2-3:4" && tix == Tix::Tix{} && mine.size() >= 0 && forest.size() == 1 &&
         C::getCompact(compacted) == "kept" && zel::Prelude::Experimental::getUserEra() == 7u &&
         ArchOS::stringEncodeArch(ArchOS::ArchX86_64) == "x86_64" && zelbase::show(zelbase::read<int>("42")) == "42";
}

}  // namespace

// Counts the groups whose checks fail: each false result adds 1 through negation, so zero means
// all four passed.
int callEveryPackage() {
  int failed = 0;
  failed += !vorelModules();
  failed += !modrunModules();
  failed += !textModules();
  failed += !otherModules();
  return failed;
}
