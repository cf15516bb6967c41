/*
 * Gives the transformer layers short namespace aliases and defines peel functors, each of which
 * runs one outer layer of a stack and maps the inner context's result to the bare value, dropping
 * that layer's own register. Tests pass a peel as a template argument, then run the remaining
 * inner context themselves, as Writer.cpp's Lifted does with the strict writer base.
 */
#pragma once
// The layer types the capability tests stack, under short names.

#include <string>
#include <utility>

#include "modrun/Control/Monad/Trans/Accum.hpp"
#include "modrun/Control/Monad/Trans/Cont.hpp"
#include "modrun/Control/Monad/Trans/Except.hpp"
#include "modrun/Control/Monad/Trans/Identity.hpp"
#include "modrun/Control/Monad/Trans/Maybe.hpp"
#include "modrun/Control/Monad/Trans/RWS/CPS.hpp"
#include "modrun/Control/Monad/Trans/RWS/Lazy.hpp"
#include "modrun/Control/Monad/Trans/RWS/Strict.hpp"
#include "modrun/Control/Monad/Trans/Reader.hpp"
#include "modrun/Control/Monad/Trans/Select.hpp"
#include "modrun/Control/Monad/Trans/State/Lazy.hpp"
#include "modrun/Control/Monad/Trans/State/Strict.hpp"
#include "modrun/Control/Monad/Trans/Writer/CPS.hpp"
#include "modrun/Control/Monad/Trans/Writer/Lazy.hpp"
#include "modrun/Control/Monad/Trans/Writer/Strict.hpp"

namespace modrun_test {

namespace Tr = modrun::Control::Monad::Trans;
namespace SL = Tr::State::Lazy;
namespace SS = Tr::State::Strict;
namespace RL = Tr::RWS::Lazy;
namespace RS = Tr::RWS::Strict;
namespace RC = Tr::RWS::CPS;
namespace WL = Tr::Writer::Lazy;
namespace WS = Tr::Writer::Strict;
namespace WC = Tr::Writer::CPS;
namespace Ex = Tr::Except;
namespace Mb = Tr::Maybe;
namespace It = Tr::Identity;
namespace Rd = Tr::Reader;
namespace Ac = Tr::Accum;
namespace Ct = Tr::Cont;
namespace Se = Tr::Select;
using zelbase::Identity;

// Runs the outermost layer of a stack: the inner context's computation of the result alone.
struct PeelIdentity {
  auto operator()(const auto& m) const { return It::runIdentityT(m); }
};
struct PeelMaybe {
  auto operator()(const auto& m) const {
    // Keeps only the present value, so it fits only programs that never give nothing.
    return zelbase::fmap([](const auto& o) { return o.value(); }, Mb::runMaybeT(m));
  }
};
struct PeelExcept {
  auto operator()(const auto& m) const {
    // Takes the Right side; the error alternative is not kept.
    return zelbase::fmap([](const auto& e) { return e.fromRight(); }, Ex::runExceptT(m));
  }
};
struct PeelWriter {
  auto operator()(const auto& m) const {
    // Unqualified, so argument-dependent lookup picks the lazy, strict or CPS runWriterT matching
    // m's type; the output is dropped.
    return zelbase::fmap([](const auto& p) { return p.first; }, runWriterT(m));
  }
};

}  // namespace modrun_test
