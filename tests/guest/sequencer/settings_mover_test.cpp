// The scene setting records, the scene mover and the two object operations, reached through
// ps2_call at their guest entries: slot tracks armed, renderer values and host operations passed
// on, owner script events; the mover's placement, turning, walking and grounding with the
// animations it starts on the model; the surface probe and the segment fed to the ribbon module.
#include <cmath>

#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/model/model.h"
#include "guest/world/world_collision.h"
#include "tests/guest/math/sincos_table.h"
#include "tests/guest/sequencer/seq_fixture.h"

namespace seq_test {
namespace settings_mover_test {

using namespace guest;

constexpr u32 SLOT = 0x640000, REC = 0x641000, MOVER = 0x642000, OBJ = 0x643000;
constexpr u32 OBJ_TABLE = 0x644000, OBJ_SET_MATRIX = 0x0e0000, OBJ_PLACED = 0x0e0010;
constexpr u32 OWNER = 0x645000, Q = 0x646000;
// The model object the mover starts animations on: its instance (no mixer: a start shows in the
// request words it records) and its game object's helpers, whose link node takes the notice.
constexpr u32 MODEL = 0x650000, MODEL_INST = 0x651000, MODEL_OWNER = 0x653000;
constexpr u32 XFORM = 0x652000, LINK = 0x652100, NOTICE_NODE = 0x652200, NOTICE_TABLE = 0x652300;
constexpr u32 NOTICE_FN = 0x0e0020;
constexpr u32 FRAME_STEP = 0x39992c, M_SLOTS_ADDR = 0x549640, M_SLOT_SIZE = 7360;

class SettingsMover : public SeqTest {
 protected:
  void SetUp() override {
    SeqTest::SetUp();
    // A game object whose set-matrix operation takes the matrix and its translation.
    record(OBJ_SET_MATRIX, [this](GuestContext& c) {
      const u32 o = reg_u32(c, R_A0), m = reg_u32(c, R_A1);
      for (u32 k = 0; k < 64; k += 4) put_u32(o + GOBJ_MATRIX + k, get_u32(m + k));
      put_vec4(o + GOBJ_POSITION, get_vec4(m + 48));
    });
    record(OBJ_PLACED);
    put_u32(OBJ_TABLE + GOBJ_SLOT_SET_MATRIX, OBJ_SET_MATRIX);
    put_u32(OBJ_TABLE + GOBJ_SLOT_REFRESH, OBJ_PLACED);
    put_u32(OBJ + GOBJ_VTABLE, OBJ_TABLE);
    put_mat4(OBJ + GOBJ_MATRIX, IDENTITY);
    test::plant_sincos_table();
    put_u32(MODEL + MO_INSTANCE, MODEL_INST);
    put_u32(MODEL + MO_OWNER, MODEL_OWNER);
    put_u8(HELPER_POOL_READY, 1);
    put_u32(MODEL_OWNER + GOBJ_XFORM_HELPER, XFORM);
    put_u32(MODEL_OWNER + GOBJ_LINK_HELPER, LINK);
    put_u32(LINK + 4, NOTICE_NODE);
    put_u32(NOTICE_NODE, NOTICE_TABLE);
    put_u32(NOTICE_TABLE + RECEIVER_SLOT_EVENT, NOTICE_FN);
    record(NOTICE_FN);
  }
  Vec4 pos() { return get_vec4(OBJ + GOBJ_POSITION); }
  // The last animation start on the model: number, set value, start frame, channel mask, loop
  // flag and rate, as its instance recorded them.
  std::vector<u32> anim_start() {
    return {get_u32(MODEL_INST + MINST_ANIM),       get_u32(MODEL_INST + MINST_ANIM_SET),
            get_u32(MODEL_INST + MINST_ANIM_START), get_u32(MODEL_INST + MINST_ANIM_MASK),
            get_u8(MODEL_INST + MINST_ANIM_LOOP),   f32_bits(get_f32(MODEL_INST + MINST_ANIM_RATE))};
  }
};

TEST_F(SettingsMover, TrackRecordsArmTheSlotsTracks) {
  put_u8(SLOT, 0x01);
  put_words(REC, {0, 0, 3});
  call<void>(0x1dfd80, SLOT, REC);
  EXPECT_EQ(get_u16(SLOT + SEQSLOT_TRACK_RENDER + SEQTRK_REMAINING), 2u);
  EXPECT_EQ(get_u32(SLOT + SEQSLOT_TRACK_RENDER + SEQTRK_NEXT), REC + 12);
  EXPECT_EQ(get_u8(SLOT), 0x11);
  call<void>(0x1dfdd0, SLOT, REC);
  EXPECT_EQ(get_u32(SLOT + SEQSLOT_TRACK_SCALE + SEQTRK_NEXT), REC + 12);
  EXPECT_EQ(get_u8(SLOT), 0x31);
  EXPECT_EQ(get_u32(SLOT + SEQSLOT_SCALE_MODE), 2u);
  // Kind 5 with two keys lasting 0.0001 or more plays linearly.
  put_words(REC, {0, SEQ_INTERP_AUTO, 2});
  put_f32(REC + 12 + SEQKEY_DURATION, 0.5f);
  call<void>(0x1e00f0, SLOT, REC);
  EXPECT_EQ(get_u16(SLOT + SEQSLOT_TRACK_COLOR + SEQTRK_KIND), u16(SEQ_INTERP_LINEAR));
  EXPECT_EQ(get_u32(SLOT + SEQSLOT_COLOR_MODE), 2u);
}

TEST_F(SettingsMover, RendererRecordsNeedTheSlotsFlagAndHostRecordsPassValues) {
  put_words(REC, {0, 1, f32_bits(0.25f), f32_bits(0.75f)});
  put_u32(E_ACTIVE, 7);
  put_u8(DTYPE_OFFSCREEN_SET, 9);
  for (u32 entry : {0x1dfe80u, 0x1dfec0u, 0x1dff20u}) call<void>(entry, SLOT, REC);
  EXPECT_EQ(get_u8(DTYPE_OFFSCREEN_SET), 9);
  EXPECT_EQ(get_u32(E_ACTIVE), 7u);
  EXPECT_EQ(get_u8(N_BLEND_ON), 0);
  put_u8(SLOT, SEQA_TAKEOVER);
  for (u32 entry : {0x1dfe80u, 0x1dfec0u, 0x1dff20u}) call<void>(entry, SLOT, REC);
  EXPECT_EQ(get_u8(DTYPE_OFFSCREEN_SET), 1);  // the draw types' off-screen set
  EXPECT_EQ(get_u8(E_ACTIVE), 1);
  EXPECT_EQ(get_f32(E_MAGNITUDE), 0.25f);
  EXPECT_EQ(get_f32(E_PERIOD), 0.75f);
  EXPECT_EQ(get_u8(N_BLEND_ON), 1);
  EXPECT_EQ(get_f32(N_BLEND_AMOUNT), 0.25f);

  // Selector 0 picks operation 39, anything else (also negative) operation 38.
  for (s32 selector : {0, 5, -1}) {
    calls.clear();
    put_words(REC, {0, u32(selector), f32_bits(-2.5f)});
    call<void>(0x1dfe20, SLOT, REC);
    const u32 op = selector == 0 ? SEQ_HOST_OP_FX_B : SEQ_HOST_OP_FX_A;
    ASSERT_EQ(manager_calls(op).size(), 1u) << selector;
    EXPECT_EQ(manager_calls(op)[0].f[0], -2.5f);
    EXPECT_EQ(manager_calls(op)[0].a[0], MANAGER);
  }
  put_words(REC, {0, 9, f32_bits(1.5f), f32_bits(0.5f)});
  call<void>(0x1dff70, SLOT, REC);
  const auto rumble = manager_calls(SEQ_HOST_OP_RUMBLE);
  ASSERT_EQ(rumble.size(), 1u);
  EXPECT_EQ(rumble[0].a[1], 1u);
  EXPECT_EQ(rumble[0].f[0], 0.5f);
  EXPECT_EQ(rumble[0].f[1], 1.5f);
}

TEST_F(SettingsMover, ScriptEventsReachTheOwnersScriptWithTheRecordsWord) {
  using test::Op;
  constexpr u32 IMAGE = 0x900000, SCRIPT_HEAP = 0xa00000, SCRIPT_FREE = 0x9ffff0;
  test::script_plant_handlers();
  test::script_plant_value_forms();
  put_u32(SCRIPT_FREE, 0x100000);
  heap_set_arena(ctx, SCRIPT_HEAP, SCRIPT_FREE);
  put_string(SEQ_SCRIPT_EVENT_A, "EventA");
  put_string(SEQ_SCRIPT_EVENT_B, "EventB");
  test::ScriptImageDesc desc;
  test::ScriptClassDesc cls;
  cls.name = "Owner";
  cls.native_name = "NOwner";
  auto store_arg = [](s32 global) {
    return test::ScriptCode().op(Op::LOAD, -4, test::FRAME).op(Op::STORE, global, test::GLOBAL).ret(2, 0);
  };
  cls.states.push_back({{"EventA", store_arg(0)}, {"EventB", store_arg(0)}});
  desc.classes.push_back(cls);
  test::ScriptInstanceDesc self;
  self.name = "self";
  self.members = {0, 0, 0, 0};
  desc.instances.push_back(self);
  const test::ScriptImage img = test::write_script_image(IMAGE, desc);
  ASSERT_NE(script_load_image(ctx, IMAGE), 0u);
  heap_set_arena(ctx, 0, 0);

  put_u32(REC + 4, 41);
  call<void>(0x1dffb0, SLOT, REC);  // no owner
  put_u32(SLOT + SEQSLOT_OWNER, OWNER);
  call<void>(0x1dffb0, SLOT, REC);  // an owner without a script instance
  EXPECT_EQ(get_u32(img.base), 0u);
  put_u32(OWNER + SEQ_OWNER_INSTANCE, img.instances[0]);
  call<void>(0x1dffb0, SLOT, REC);
  EXPECT_EQ(get_u32(img.base), 41u);
  put_u32(REC + 4, 42);
  call<void>(0x1e0050, SLOT, REC);
  EXPECT_EQ(get_u32(img.base), 42u);
}

TEST_F(SettingsMover, MoverPlacesAndTurnsTheObject) {
  call<void>(0x1e1bd0, MOVER, OBJ, MODEL);
  EXPECT_EQ(get_vec4(MOVER + SEQMOV_CURRENT), (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(get_vec4(MOVER + SEQMOV_TARGET), (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(get_f32(MOVER + SEQMOV_TURN_RATE), 270.0f);
  EXPECT_EQ(get_u32(MOVER + SEQMOV_MODEL), MODEL);
  put_vec4(Q, {3, 4, 5, 1});
  call<void>(0x1e1c00, MOVER, Q, 0);
  EXPECT_EQ(pos(), (Vec4{3, 4, 5, 1}));
  EXPECT_EQ(count(OBJ_PLACED), 0u);
  call<void>(0x1e1c00, MOVER, Q, 1);
  EXPECT_EQ(count(OBJ_PLACED), 1u);

  // Aim: a new target sets turning, the same one again does not.
  const f32 s = std::sin(0.5f * 90.0f * 0.017453292f), co = std::cos(0.5f * 90.0f * 0.017453292f);
  put_vec4(Q, {0, 0, s, co});  // 90 degrees about z
  call<void>(0x1e1ce0, MOVER, Q);
  EXPECT_EQ(get_u8(MOVER + SEQMOV_TURNING), 1);
  put_u8(MOVER + SEQMOV_TURNING, 0);
  call<void>(0x1e1ce0, MOVER, Q);
  EXPECT_EQ(get_u8(MOVER + SEQMOV_TURNING), 0);
  put_u8(MOVER + SEQMOV_TURNING, 1);

  // No time, or a negative one: nothing. 16 ms at 270 deg/s turns 4.32 of the 90 degrees.
  for (s32 ms : {0, -5}) call<void>(0x1e1d40, MOVER, ms);
  EXPECT_EQ(get_vec4(MOVER + SEQMOV_CURRENT), (Vec4{0, 0, 0, 1}));
  call<void>(0x1e1d40, MOVER, 16);
  Vec4 cur = get_vec4(MOVER + SEQMOV_CURRENT);
  EXPECT_NEAR(2.0f * std::atan2(cur[2], cur[3]) * 57.29578f, 4.32f, 0.05f);
  EXPECT_EQ(get_u8(MOVER + SEQMOV_TURNING), 1);
  // Three degrees left: the step snaps to the target.
  const f32 s3 = std::sin(0.5f * 3.0f * 0.017453292f), c3 = std::cos(0.5f * 3.0f * 0.017453292f);
  put_vec4(MOVER + SEQMOV_CURRENT, {0, 0, 0, 1});
  put_vec4(MOVER + SEQMOV_TARGET, {0, 0, s3, c3});
  call<void>(0x1e1d40, MOVER, 16);
  EXPECT_EQ(get_vec4(MOVER + SEQMOV_CURRENT), (Vec4{0, 0, s3, c3}));
  EXPECT_EQ(get_u8(MOVER + SEQMOV_TURNING), 0);
  // 350 degrees apart is 10 degrees the other way: 16 ms still do not reach it.
  const f32 s350 = std::sin(0.5f * 350.0f * 0.017453292f), c350 = std::cos(0.5f * 350.0f * 0.017453292f);
  put_vec4(MOVER + SEQMOV_TARGET, {0, 0, s350, c350});
  put_vec4(MOVER + SEQMOV_CURRENT, {0, 0, 0, 1});
  put_u8(MOVER + SEQMOV_TURNING, 1);
  call<void>(0x1e1d40, MOVER, 16);
  cur = get_vec4(MOVER + SEQMOV_CURRENT);
  EXPECT_NEAR(2.0f * std::atan2(cur[2], cur[3]) * 57.29578f, -4.32f, 0.05f);

  // Set rotation: both quaternions, turning off, the object turned.
  put_vec4(Q, {0, 0, s, co});
  call<void>(0x1e1ff0, MOVER, Q, 1);
  EXPECT_EQ(get_vec4(MOVER + SEQMOV_TARGET), (Vec4{0, 0, s, co}));
  EXPECT_EQ(get_u8(MOVER + SEQMOV_TURNING), 0);

  EXPECT_NEAR(std::fabs(get_f32(OBJ + GOBJ_MATRIX + 4)), 1.0f, 1e-4f);  // row 0 turned onto y
  EXPECT_EQ(count(OBJ_PLACED), 2u);
}

TEST_F(SettingsMover, WalkingTurnsTowardsTheTargetSinksAndArrives) {
  call<void>(0x1e1bd0, MOVER, OBJ, MODEL);
  put_vec4(OBJ + GOBJ_POSITION, {0, 0, 0, 1});
  put_vec4(Q, {0, 10, 3, 0});
  // The walk starts its animation on the model: number 1, or 7 in the first mode, of the walk's
  // set value, from the first frame on every channel, looping, at the rate given; the object
  // hears of it.
  call<void>(0x1e1c60, MOVER, Q, 0, 1, 12, 0.5f);
  EXPECT_EQ(anim_start(), (std::vector<u32>{1, 12, 0, 0xffffffff, 1, f32_bits(0.5f)}));
  EXPECT_EQ(get_u32(MODEL + MO_CURRENT_ANIM), 1u);
  ASSERT_EQ(count(NOTICE_FN), 1u);
  EXPECT_EQ(calls_to(NOTICE_FN)[0].a[0], NOTICE_NODE);
  EXPECT_EQ(get_u32(calls_to(NOTICE_FN)[0].a[1]), MO_SIGNAL_TABLE);
  call<void>(0x1e1c60, MOVER, Q, 1, 1, 12, 1.0f);
  EXPECT_EQ(anim_start(), (std::vector<u32>{7, 12, 0, 0xffffffff, 1, f32_bits(1.0f)}));
  EXPECT_EQ(get_u8(MOVER + SEQMOV_WALKING), 1);
  EXPECT_EQ(get_u8(MOVER + SEQMOV_GROUND), 1);
  EXPECT_EQ(get_u32(MOVER + SEQMOV_WALK_ANIM), 12u);
  EXPECT_EQ(get_vec4(MOVER + SEQMOV_WALK_TARGET), (Vec4{0, 10, 3, 0}));
  // No ground under the object: it sinks 0.05 per millisecond, and turns to face +y with its
  // back row (row 1) pointing away from the target.
  call<void>(0x1e2090, MOVER, 20);
  EXPECT_EQ(get_u8(MOVER + SEQMOV_TURNING), 1);
  EXPECT_NEAR(pos()[2], -1.0f, 1e-6f);
  const auto probe = manager_calls(SEQ_HOST_OP_PROBE);
  ASSERT_EQ(probe.size(), 1u);
  EXPECT_EQ(get_vec4(probe[0].a[1])[2], 2.0f);   // start = p - (dz - 2)
  EXPECT_EQ(get_vec4(probe[0].a[2])[2], -1.0f);  // end = start + (dz - 2)
  Vec4 target = get_vec4(MOVER + SEQMOV_TARGET);
  EXPECT_NEAR(std::fabs(target[2]), 1.0f, 1e-5f);  // a half turn about z
  // Ground found halfway along the probe.
  manager_results[SEQ_HOST_OP_PROBE] = [this](GuestContext& c) {
    put_f32(reg_u32(c, R_A3), 0.5f);
    return 1u;
  };
  put_vec4(OBJ + GOBJ_POSITION, {0, 0, 0, 1});
  call<void>(0x1e2090, MOVER, 20);
  EXPECT_NEAR(pos()[2], 0.5f, 1e-6f);  // start 2.0 + (-3.0 * 0.5)
  // 0.5 away horizontally and 10 above: arrived, walking stops and the model takes animation 0
  // of the walk's set.
  put_vec4(MOVER + SEQMOV_WALK_TARGET, {0.5f, 0, 10, 0});
  put_vec4(OBJ + GOBJ_POSITION, {0, 0, 0, 1});
  calls.clear();
  call<void>(0x1e2090, MOVER, 20);
  EXPECT_EQ(get_u8(MOVER + SEQMOV_WALKING), 0);
  EXPECT_TRUE(manager_calls(SEQ_HOST_OP_PROBE).empty());
  EXPECT_EQ(anim_start(), (std::vector<u32>{0, 12, 0, 0xffffffff, 1, f32_bits(1.0f)}));
  // Stop ends a walk and starts the animation it names: number, set, start frame, blend length
  // (none here: at once), loop flag and rate.
  put_u8(MOVER + SEQMOV_WALKING, 1);
  call<void>(0x1e2070, MOVER, 3, 5, 2, 0, 0, 0.25f);
  EXPECT_EQ(get_u8(MOVER + SEQMOV_WALKING), 0);
  EXPECT_EQ(anim_start(), (std::vector<u32>{3, 5, 2, 0xffffffff, 0, f32_bits(0.25f)}));
  EXPECT_EQ(get_u32(MODEL + MO_CURRENT_ANIM), 3u);
  // A mover without a model object walks and stops all the same, and starts nothing.
  call<void>(0x1e1bd0, MOVER, OBJ, 0u);
  put_u32(MODEL_INST + MINST_ANIM, 99);
  call<void>(0x1e1c60, MOVER, Q, 1, 1, 12, 1.0f);
  EXPECT_EQ(get_u8(MOVER + SEQMOV_WALKING), 1);
  call<void>(0x1e2070, MOVER, 3, 5, 2, 0, 0, 0.25f);
  EXPECT_EQ(get_u8(MOVER + SEQMOV_WALKING), 0);
  EXPECT_EQ(get_u32(MODEL_INST + MINST_ANIM), 99u);
}

TEST_F(SettingsMover, SurfaceProbeAndRibbonSegment) {
  put_vec4(Q, {1, 2, 3, 0});
  put_vec4(Q + 16, {1, 2, -3, 0});
  put_u32(OUT, 4);
  // Item 4's only surface is closed: no crossing, the item stays.
  const u32 floor = portal(0, 4, 0.0f, 9, 0, 2);
  put_u16(floor + WP_OPEN, 0);  // closed
  call<void>(0x1e0a90, Q, Q + 16, OUT);
  EXPECT_EQ(get_u32(OUT), 4u);
  // Open, the floor at z = 0 is crossed on the way down into item 9.
  put_u16(floor + WP_OPEN, 1);
  call<void>(0x1e0a90, Q, Q + 16, OUT);
  EXPECT_EQ(get_u32(OUT), 9u);

  // The ribbon slot records the segment once per negative timer.
  put_f32(FRAME_STEP, 1.0f);
  const u32 ribbon = M_SLOTS_ADDR + M_SLOT_SIZE * 2;
  put_u8(ribbon + RTRAIL_ACTIVE, 1);
  put_f32(ribbon + RTRAIL_FADE, -1.0f);
  put_mat4(OBJ + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}});
  put_u32(OBJ + 192, 2);
  put_f32(OBJ + 196, 3.0f);
  put_f32(OBJ + 200, 0.0f);
  call<void>(0x1e0b20, OBJ);
  EXPECT_EQ(get_u32(ribbon + RTRAIL_PAIRS), 0u);
  put_f32(OBJ + 200, -1.0f);
  call<void>(0x1e0b20, OBJ);
  call<void>(0x1e0b20, OBJ);
  ASSERT_EQ(get_u32(ribbon + RTRAIL_PAIRS), 1u);
  EXPECT_EQ(get_f32(OBJ + 200), 20.0f);
  const u32 pair = ribbon + RTRAIL_POINTS;
  EXPECT_EQ(get_f32(pair + 4), 6.4f);                  // lo: r3 + r1 * 0.2
  EXPECT_EQ(get_f32(pair + RTRAIL_PAIR_A + 4), 12.0f);  // hi: r3 + r1 * 3
  EXPECT_EQ(get_f32(pair + RTRAIL_PAIR_A + 8), 7.0f);
}

}  // namespace settings_mover_test
}  // namespace seq_test
