// The later entries of the second group of state classes (the path ride's world step, the
// screen image, the wind-up kind object and the homing pickup) are in the function table and do
// their own work when reached through ps2_call.
#include <functional>

#include "guest/render/render.h"
#include "guest/small_systems/named_records.h"
#include "tests/guest/kind_objects/kind_fixture.h"
#include "tests/guest/state_classes_2/ride_fixture.h"

namespace sc2_test {
namespace ride_extra_registration_test {

struct Entry {
  u32 address;
  std::function<void()> run;
};

inline void run_all(const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    EXPECT_TRUE(guest_function_exists(e.address));
    e.run();
  }
}

class RideExtra : public RideTest {};

// The world step, and the screen image (its tick on an image without a texture only sets the
// viewports, leaving the mode-2 one).
TEST_F(RideExtra, TheRideAndScreenEntriesAreReachedThroughPs2Call) {
  constexpr u32 OFF = SCRATCH + 0x100, VEL = OFF + 8, ACC = OFF + 16, IMG = SCRATCH + 0x400;
  const std::vector<Entry> entries = {
      {0x2b0ff0, [&] {
         plain_frames();
         probes({1, 2, 3, 1}, {4, 5, 6, 1});
         call<void>(0x2b0ff0, HANDLER, RUNNER, OFF, VEL, ACC, 0.25f);
         EXPECT_EQ(v(PRH_PROBE2), (Vec4{4, 5, 6, 1}));
       }},
      {0x2bf640, [&] {
         EXPECT_EQ(call<u32>(0x2bf640, IMG), IMG);
         EXPECT_EQ(get_f32(IMG + SIMG_SCALE), 1.0f);
       }},
      {0x2bf170, [&] {
         put_u8(IMG + SIMG_VISIBLE, 1);
         guest::rstate_init(ctx);
         guest::rstate_set_viewport(ctx, 64, 64, 0);
         call<void>(0x2bf170, IMG, 0.0f);
         EXPECT_EQ(guest::rstate_get_origin_x(ctx), (4096 - 640) / 2);
       }},
  };
  run_all(entries);
  EXPECT_EQ(entries.size(), 3u);
}

class RideExtraKinds : public kind_test::KindTest {};

// The wind-up kind object and the homing pickup, on the kind objects' fixture.
TEST_F(RideExtraKinds, TheKindAndPickupEntriesAreReachedThroughPs2Call) {
  using namespace guest::state_classes_2;
  constexpr u32 PK = 0x7b0000, TARGET = 0x7b4000, DEF = kind_test::DEF;
  u32 o = 0;
  recorders(WKO_VTABLE_ADDRESS, kind_test::FN_K3);
  recorders(HPK_VTABLE_ADDRESS, kind_test::FN_KOB);
  // The pickup's target raises its own level, by the value over 6.
  put_u32(TARGET + guest::KOB_VTABLE, 0x7b5000);
  put_u32(0x7b5000 + HPK_TARGET_OP_SHARED, 0x0eb200);
  on_call(0x0eb200, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
  // The selected named record, its value +116 at 6.
  put_u32(guest::NAMEDREC_SELECTED, 0x7b6000);
  put_f32(0x7b6000 + guest::NREC_F116, 6.0f);
  const std::vector<Entry> entries = {
      {0x2c26f0, [&] {
         o = call<u32>(0x2c26f0, block(0));
         EXPECT_EQ(get_u32(o + guest::KOB_VTABLE), WKO_VTABLE_ADDRESS);
         EXPECT_EQ(get_f32(o + WKO_STAGE3), 0.25f);
         put_u32(o + guest::KOB_HELPER_A, 0);
         put_u32(o + guest::KOB_DEFINITION, DEF);
       }},
      {0x2c2980, [&] {
         put_vec4(o + guest::KOB_POSITION, {1, 2, 3, 1});
         call<void>(0x2c2980, o);
         EXPECT_EQ(get_vec4(o + WKO_START_POS), (Vec4{1, 2, 3, 1}));
       }},
      {0x2c2e20, [&] {
         put_f32(o + guest::KOB_SPEED, 2.0f);
         put_f32(o + guest::KOB_RANGE, 8.0f);
         call<void>(0x2c2e20, o, 0.0f);
         EXPECT_EQ(get_f32(o + guest::KOB_FLIGHT_TIME), 4.0f);
       }},
      {0x2c2750, [&] {
         call<void>(0x2c2750, o, 0.125f);
         EXPECT_EQ(get_f32(o + WKO_TIME), 0.125f);
       }},
      {0x2c2d00, [&] {
         reg_set_u32(ctx, R_A0, o);
         reg_set_u32(ctx, R_V0, 0x1234);
         ps2_call(ctx, 0x2c2d00);
         EXPECT_EQ(reg_u32(ctx, R_V0), 0u) << "0 while winding up";
       }},
      {0x2c2d90, [&] {
         put_vec4(o + guest::K3_PREVIOUS, {9, 9, 9, 9});
         call<void>(0x2c2d90, o, 0.5f);
         EXPECT_EQ(get_vec4(o + guest::K3_PREVIOUS), (Vec4{9, 9, 9, 9})) << "held while winding up";
         put_f32(o + WKO_STAGE1, 0), put_f32(o + WKO_STAGE2, 0), put_f32(o + WKO_STAGE3, 0);
         call<void>(0x2c2d90, o, 0.5f);
         EXPECT_NE(get_vec4(o + guest::K3_PREVIOUS), (Vec4{9, 9, 9, 9}));
       }},
      {0x2c8770, [&] {
         EXPECT_EQ(call<u32>(0x2c8770, PK), PK);
         EXPECT_EQ(get_u32(PK + 8), HPK_CLASS);
       }},
      {0x2c87c0, [&] {
         call<void>(0x2c87c0, PK);
         EXPECT_NE(get_u32(PK + HPK_ELEMENT), 0u);
       }},
      {0x2c8830, [&] {
         call<void>(0x2c8830, PK);
         EXPECT_EQ(get_u32(PK + HPK_ELEMENT), 0u);
       }},
      {0x2c8880, [&] {
         call<void>(0x2c8880, PK, PK, TARGET, 1u, 2u, 0, 0, 0, 3.0f);
         EXPECT_EQ(get_f32(PK + HPK_ANGLE), 3.1415927f);
         EXPECT_EQ(get_u32(PK + HPK_TARGET), TARGET);
       }},
      {0x2c8d60, [&] {
         put_u32(PK + HPK_TRAIL, 77);
         call<void>(0x2c8d60, PK);
         EXPECT_EQ(get_u32(PK + HPK_TRAIL), 0u);
       }},
      {0x2c8da0, [&] {
         put_vec4(TARGET + guest::KOB_POSITION, {0, 100, 0, 1});
         put_f32(PK + HPK_TIME, 0.5f);
         call<void>(0x2c8da0, PK, 0.25f);
         EXPECT_EQ(get_f32(PK + HPK_TIME), 0.75f);
         EXPECT_GT(get_f32(PK + guest::KOB_POSITION + 4), 0.0f);
       }},
      {0x2c9000, [&] {
         call<void>(0x2c9000, PK, TARGET);
         EXPECT_EQ(get_f32(TARGET + HPK_TARGET_LEVEL + guest::VITAL_LEVEL), 0.5f);
       }},
  };
  run_all(entries);
  EXPECT_EQ(entries.size(), 13u);
}

}  // namespace ride_extra_registration_test
}  // namespace sc2_test
