// Every guest entry of the command records is in the function table and does its own work when
// reached through ps2_call.
#include <functional>

#include "tests/guest/large_object/lobj_commands_fixture.h"

namespace lobj_test {
namespace {

using LobjCommandsRegistration = LobjCommandsTest;

TEST_F(LobjCommandsRegistration, EveryEntryIsReachedThroughPs2Call) {
  struct Entry {
    u32 address;
    std::function<void(u32)> check;
  };
  const std::vector<Entry> entries = {
      {0x176330, [&](u32 a) {
         put_u16(LOCMD_T_RECORD, u16(code_of(0x176df4)));
         EXPECT_EQ(call<u32>(a, OBJ, LOCMD_T_RECORD, 0u, 0u), 1u);
         EXPECT_EQ(get_u8(OBJ + LOCMD_ROTATION_LOCK), 1u);
       }},
      {0x179150, [&](u32 a) {
         put_u32(OBJ + LO_ATTACHMENTS + 12, 0x55);
         call(a, OBJ, 3u, 9u);
         const std::vector<Op> got = ops_of(OBJ, LOCMD_SLOT_ATTACH_CALL);
         ASSERT_EQ(got.size(), 1u);
         EXPECT_EQ(got[0].a[0], 3u);
         EXPECT_EQ(got[0].a[1], 0x55u);
         EXPECT_EQ(got[0].a[2], 9u);
       }},
  };
  for (const Entry& e : entries) {
    ASSERT_TRUE(guest_function_exists(e.address)) << std::hex << e.address;
    e.check(e.address);
  }
}

}  // namespace
}  // namespace lobj_test
