// The running program's tick counters when no module was registered before their first use.

#include <gtest/gtest.h>

#include <cstdint>

#include "kov/Trace/Kov/Reflect.hpp"
#include "kov/Trace/Kov/Registry.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Show.hpp"

namespace {

namespace Reflect = kov::Trace::Kov::Reflect;
using kov::Trace::Kov::Tix::Tix;
using kov::Trace::Kov::Tix::TixModule;
using kov::Trace::Kov::Util::Hash;

// Nothing was registered before first use, so the empty Tix is the only one that matches. Clearing
// and writing it back succeed, and any module at all is refused.
TEST(ReflectEmpty, NoModulesGiveTheEmptyTixAndAcceptOnlyIt) {
  EXPECT_EQ(Reflect::examineTix(), Tix{});
  EXPECT_EQ(zelbase::show(Reflect::examineTix()), "Tix []");
  Reflect::clearTix();
  Reflect::updateTix(Tix{});
  try {
    Reflect::updateTix(Tix{TixModule("Main", Hash(1), 0, {})});
    ADD_FAILURE() << "no error";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "updateTix failed");
  }
}

TEST(ReflectEmpty, AModuleRegisteredAfterFirstUseStaysUnseen) {
  EXPECT_EQ(Reflect::examineTix(), Tix{});
  // This is static so the registry's pointer stays valid after the test. It is aligned because
  // registration refuses arrays that are misaligned for atomic access.
  alignas(8) static std::uint64_t ticks[2] = {3, 4};
  ASSERT_EQ(kov_registerModule("Late", 9, 2, ticks), KOV_REGISTERED);
  ASSERT_NE(kov_rootModule(), nullptr);
  EXPECT_EQ(Reflect::examineTix(), Tix{});
  Reflect::clearTix();
  // clearTix left these values alone because the module list was taken at the first examineTix,
  // before "Late" existed.
  EXPECT_EQ(ticks[0], 3u);
  EXPECT_EQ(ticks[1], 4u);
  EXPECT_THROW(Reflect::updateTix(Tix{TixModule("Late", Hash(9), 2, {0, 0})}), zelbase::Error);
}

}  // namespace
