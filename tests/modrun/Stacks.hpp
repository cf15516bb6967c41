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

}  // namespace modrun_test
