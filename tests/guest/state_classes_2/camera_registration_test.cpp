// Every entry of the two camera controllers and the link list is in the function table and does
// its own work when reached through ps2_call.
#include <functional>

#include "tests/guest/state_classes_2/camera_fixture.h"

namespace cam_test {
namespace camera_registration_test {

using namespace guest;

// Walks a table of entry addresses, checks that each is registered, then runs a small closure that
// calls it and checks one visible effect. The closures share one controller, parameter record and
// view state, which are not reset between entries. A row may therefore rest on what earlier rows
// left behind, so the order of the table matters.
class CamCtlRegistration : public CamTest {};

TEST_F(CamCtlRegistration, EveryEntryIsReachedThroughPs2Call) {
  auto v0_after = [&](u32 a) {
    reg_set_u32(ctx, R_A0, CTRL);
    // The seed shows whether the callee writes v0: the entries expected to give 0x1234 must leave
    // the register alone, while the others must replace it.
    reg_set_u32(ctx, R_V0, 0x1234);
    ps2_call(ctx, a);
    return reg_u32(ctx, R_V0);
  };
  auto f0_after = [&](u32 a) {
    reg_set_u32(ctx, R_A0, CTRL);
    ps2_call(ctx, a);
    // A float result comes back in f0, so v0 is not looked at here.
    return ctx.fpr[0].f;
  };
  // Each of the first sixteen words holds its own byte offset as a float, so a result tells which
  // field was read: a focus z of 3 with the height at offset 4 gives 7. Integer fields in that
  // range get float bits too, so a closure that needs one must write it after this call.
  auto params = [&] {
    for (u32 k = 0; k < 64; k += 4) put_f32(PARAMS + k, f32(k));
    put_u32(CTRL + CTRLB_PARAMS, PARAMS);
  };
  // Only focus and flags are written. The switch-in and step rows reuse them, and the zero flags
  // let the step count settle from 2 to 1 instead of rearming it.
  auto view = [&](Vec4 focus, u32 flags) {
    put_vec4(BLOCK + CVS_FOCUS, focus);
    put_u32(BLOCK + CVS_FLAGS, flags);
  };
  struct Entry {
    u32 address;
    std::function<void()> run;
  };
  // The second constructor row turns the same memory into the other controller, so rows for the
  // first kind come before it, apart from stubs that only return. At the end, the link added by
  // 0x2da890 is what both walks visit, and the disable walk also needs the instance planted by the
  // enable row.
  const Entry entries[] = {
      {0x2ad9d0, [&] { put_u32(PARAMS + PCCP_POINT_COUNT, 3); EXPECT_EQ(call<u32>(0x2ad9d0, CTRL, PARAMS), CTRL); EXPECT_EQ(get_u32(CTRL), PCC_TABLE); EXPECT_EQ(get_u32(CTRL + PCC_PATH + SPATH_COUNT), 3u); }},
      {0x2adaf0, [&] { call<void>(0x2adaf0, CTRL); EXPECT_EQ(get_u32(CTRL + PCC_SETTLE), 5u); }},
      {0x2adb00, [&] { params(); view({1, 2, 3, 0}, 0); call<void>(0x2adb00, SCRATCH, CTRL, BLOCK); EXPECT_EQ(get_f32(SCRATCH + 8), 3.0f + 4.0f); }},
      {0x2adb80, [&] { params(); put_u32(PCC_TABLE + 16, 0x2adba0); put_u32(CTRL + PCC_SETTLE, 0); EXPECT_EQ(call<u32>(0x2adb80, CTRL, BLOCK), 1u); EXPECT_EQ(get_u32(CTRL + PCC_SETTLE), 4u); }},
      {0x2adba0, [&] { params(); put_u32(CTRL + PCC_SETTLE, 2); put_u8(BLOCK + CVS_KEEP, 0); EXPECT_EQ(call<u32>(0x2adba0, CTRL, BLOCK), 1u); EXPECT_EQ(get_u32(CTRL + PCC_SETTLE), 1u); }},
      {0x2aded0, [&] { put_u32(PARAMS + PCCP_KEY, 77); EXPECT_EQ(call<u32>(0x2aded0, CTRL), 77u); }},
      {0x2adee0, [&] { put_u32(PARAMS + PCCP_ZONE_COUNT, 0); put_u32(PARAMS + PCCP_ZONE_VALUES, 31); EXPECT_EQ(call<u32>(0x2adee0, CTRL, BLOCK), 31u); }},
      {0x2adf80, [&] { EXPECT_EQ(v0_after(0x2adf80), PCC_DESCRIPTOR); }},
      {0x2adfd0, [&] { EXPECT_EQ(call<u32>(0x2adfd0, CTRL, PARAMS), CTRL); EXPECT_EQ(get_u32(CTRL), ACC_TABLE); }},
      {0x2ae010, [&] { put_f32(CTRL + ACC_PITCH, 1); call<void>(0x2ae010, CTRL); EXPECT_EQ(get_u32(CTRL + ACC_PITCH), 0u); }},
      {0x2ae040, [&] { params(); put_u32(PARAMS + ACCP_TARGET, 0); put_u8(BLOCK + CVS_KEEP, 0); EXPECT_EQ(call<u32>(0x2ae040, CTRL, BLOCK), 1u); EXPECT_EQ(get_f32(BLOCK + CVS_FOV), 0.0f); }},
      {0x2ae4d0, [&] { params(); EXPECT_EQ(f0_after(0x2ae4d0), 0.0f); }},
      {0x2ae4f0, [&] { params(); EXPECT_EQ(f0_after(0x2ae4f0), 4.0f * 0.017453292f); }},
      {0x2ae510, [&] { params(); EXPECT_EQ(f0_after(0x2ae510), 8.0f * 0.017453292f); }},
      {0x2ae550, [&] { put_u32(PARAMS + ACCP_TARGET, ref(0)); instance(0); EXPECT_EQ(call<u32>(0x2ae550, CTRL), object(0)); }},
      {0x2ae600, [&] { world(); put_u32(PARAMS + ACCP_ITEM, 3); put_vec4(SCRATCH, {0, 0, 0, 1}); put_vec4(SCRATCH + 16, {0, 20, 1, 1}); call<void>(0x2ae600, CTRL, SCRATCH, SCRATCH + 16); EXPECT_EQ(get_u32(PARAMS + ACCP_ITEM), 9u); }},
      {0x2ae690, [&] { EXPECT_EQ(v0_after(0x2ae690), ACC_DESCRIPTOR); }},
      {0x2adfc0, [&] { EXPECT_EQ(v0_after(0x2adfc0), 0x1234u); }},
      {0x2ae4b0, [&] { EXPECT_EQ(v0_after(0x2ae4b0), 0x1234u); }},
      {0x2adf90, [&] { EXPECT_EQ(v0_after(0x2adf90), 0xffffffffu); }},
      {0x2ae5f0, [&] { put_u32(PARAMS + ACCP_ITEM, 12); EXPECT_EQ(v0_after(0x2ae5f0), 12u); }},
      {0x2da890, [&] { put_u32(CTRL + CTRLB_LISTENER_COUNT, 0); call<void>(0x2da890, CTRL, ref(0)); EXPECT_EQ(get_u32(CTRL + CTRLB_LISTENERS), ref(0)); }},
      {0x2da8c0, [&] { instance(0); received.clear(); call<void>(0x2da8c0, CTRL); EXPECT_EQ(received.at(0), (Received{CLINK_OP_ENABLE, object(0), received.at(0).a1})); }},
      {0x2da930, [&] { received.clear(); call<void>(0x2da930, CTRL); EXPECT_EQ(received.at(0).slot, CLINK_OP_DISABLE); }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // A missing entry does not stop the loop, so its closure still runs.
    EXPECT_TRUE(guest_function_exists(e.address));
    e.run();
  }
}

}  // namespace camera_registration_test
}  // namespace cam_test
