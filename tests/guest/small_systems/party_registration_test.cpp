// The party monitor's two guest entries, reached through the function table, with their effect.
#include "guest/script/script.h"
#include "guest/small_systems/party_monitor.h"
#include "tests/support/guest_fixture.h"

namespace party_registration_test {

using namespace guest;

// Calls both entries by guest address with player 1 as the source, so a missing registration or a
// wrong handler shows as unexpected values in that player's party record.
class PartyReg : public test::GuestTest {};

TEST_F(PartyReg, HitReportAndTallyResetAreRegistered) {
  constexpr u32 SOURCE = 0x700000, STRUCK = 0x704000;
  put_words(CONTROLLED_OBJECT_CLASS, {0, 0});
  put_u32(SOURCE + GOBJ_DESCRIPTOR, CONTROLLED_OBJECT_CLASS);
  put_u32(SOURCE + PARTY_OBJ_PLAYER_INDEX, 1);
  // Player index 1 selects the second member record, one PMEM_BYTES past the first.
  const u32 m1 = PARTY + PARTY_MEMBERS + PMEM_BYTES;
  call<void>(0x1363c0, SOURCE, STRUCK, 4u);
  EXPECT_EQ(get_u32(m1 + PMEM_TOTAL), 4u);
  EXPECT_EQ(get_u32(m1 + PMEM_CURRENT), 4u);
  // Set beforehand so the reset has a flag to clear; the current count must survive it.
  put_u8(PARTY + PARTY_TALLY_REACHED, 1);
  call<void>(0x137240);
  EXPECT_EQ(get_u32(m1 + PMEM_TOTAL), 0u);
  EXPECT_EQ(get_u8(PARTY + PARTY_TALLY_REACHED), 0u);
  EXPECT_EQ(get_u32(m1 + PMEM_CURRENT), 4u);
}

}  // namespace party_registration_test
