#include "guest/pooled_records/pooled_records.h"
#include "runtime/core/owned_memory.h"
#include "tests/guest/model/anim_runtime_fixture.h"

namespace model_test {
namespace model_accessors_test {

constexpr u32 BONELIST_SWITCH = 0x2130a0, SET_RATE = 0x213220, PRIMARY_FLAGGED = 0x213320;
constexpr u32 LAYER_FRAME = 0x214a40, ADD_HANDLE = 0x214b50, COUNTERS_RESET = 0x2151b0;
constexpr u32 FLAG4_SET = 0x2152d0, BIND_MATRIX = 0x215310, BONE_MATRICES = 0x215330;
constexpr u32 INDEX_WORD20 = 0x215d50, BONE_STATE = 0x215d70;
constexpr u32 BOUND = 0x5fe800;

using Accessors = AnimRuntime;

TEST_F(Accessors, RatesFramesAndThePrimaryResource) {
  make();
  anim_set(0, 1, 0, 0xffffffff);
  anim_blend(0, 100, 0, 1, 0, 2);  // channel 1's second layer plays 0 as well
  put_u32(layer_a(1) + 8, 77);
  // pass 1 sets every matching first layer; the second layers are left
  call<void>(SET_RATE, INST, 0, 0, 2.0f);
  EXPECT_EQ(get_f32(layer_a(0) + 20), 2.0f);
  EXPECT_EQ(get_f32(layer_a(1) + 20), 2.0f);
  EXPECT_EQ(get_f32(layer_b(1) + 20), 1.0f);
  // no first layer matches: pass 2 on the second layers
  put_u32(layer_a(0) + 52, 5);
  put_u32(layer_a(1) + 52, 5);
  call<void>(SET_RATE, INST, 0, 0, 3.0f);
  EXPECT_EQ(get_f32(layer_b(1) + 20), 3.0f);
  // a matching layer that is not enabled keeps its rate; -1 changes nothing
  enable(layer_b(1), 0);
  call<void>(SET_RATE, INST, 0, 0, 4.0f);
  EXPECT_EQ(get_f32(layer_b(1) + 20), 3.0f);
  call<void>(SET_RATE, INST, -1, 5, 4.0f);
  EXPECT_EQ(get_f32(layer_a(0) + 20), 2.0f);

  // the frame of the first enabled layer that plays the animation
  put_u32(layer_a(0) + 8, 33);
  EXPECT_EQ(call<s32>(LAYER_FRAME, INST, 0), 33);
  enable(layer_a(0), 0);
  EXPECT_EQ(call<s32>(LAYER_FRAME, INST, 0), 77);
  EXPECT_EQ(call<s32>(LAYER_FRAME, INST, 2), -1);

  // the primary channel plays the second resource: its first layer whether enabled or not,
  // its second only when enabled
  struct Case {
    u32 a_anim, b_anim;
    u8 b_on;
    u32 flagged;
  } cases[] = {{0x8000, 0, 0, 1}, {0, 0x8001, 1, 1}, {0, 0x8001, 0, 0}, {0x7fff, 0, 1, 0}};
  for (const Case& k : cases) {
    put_u32(layer_a(0) + 44, k.a_anim);
    put_u32(layer_b(0) + 44, k.b_anim);
    enable(layer_b(0), k.b_on);
    EXPECT_EQ(call<u32>(PRIMARY_FLAGGED, INST), k.flagged) << k.a_anim << " " << k.b_anim;
  }
}

TEST_F(Accessors, HandlesCountersFlagAndMatrices) {
  const Built b = make();
  for (u32 i = 0; i < 18; ++i) call<void>(ADD_HANDLE, INST, 0x100 + i);
  EXPECT_EQ(get_u32(INST + 208), 16u);
  EXPECT_EQ(get_u32(INST + 212), 0x100u);
  EXPECT_EQ(get_u32(INST + 212 + 60), 0x10fu);
  EXPECT_EQ(get_u8(INST + 276), 0x10u) << "the seventeenth handle is dropped, not written on";

  // without a counter block nothing changes
  put_f32(INST + 192, 3.0f);
  call<void>(COUNTERS_RESET, INST);
  EXPECT_EQ(get_f32(INST + 192), 3.0f);
  Desc s = runtime_desc();
  s.counters = 3;
  make(s);
  const u32 counters = get_u32(INST + 204);
  put_words(counters, {1, 2, 3, 4});
  put_f32(INST + 192, 3.0f);
  call<void>(COUNTERS_RESET, INST);
  EXPECT_EQ(get_f32(INST + 192), 0.0f);
  EXPECT_EQ(get_u32(counters + 8), 0u);
  EXPECT_EQ(get_u32(counters + 12), 4u);

  // the bit-4 switch restarts its transition only on a change
  put_f32(INST + 196, 0.5f);
  put_f32(INST + 200, 0.7f);
  call<void>(FLAG4_SET, INST, 1, 2.0f);  // set already (initialisation)
  EXPECT_EQ(get_f32(INST + 196), 0.5f);
  EXPECT_EQ(get_f32(INST + 200), 0.7f);
  call<void>(FLAG4_SET, INST, 0, 2.0f);
  EXPECT_EQ(get_u8(INST + 276) & 0x10, 0);
  EXPECT_EQ(get_f32(INST + 196), 0.0f);
  EXPECT_EQ(get_f32(INST + 200), 2.0f);
  call<void>(FLAG4_SET, INST, 0x101, 3.0f);  // low byte 1, bit 0 set
  EXPECT_EQ(get_u8(INST + 276) & 0x10, 0x10);

  // the bound record (a transform node) gets the bone count and the matrices
  call<void>(BIND_MATRIX, INST, BOUND);
  EXPECT_EQ(get_u32(INST + 292), BOUND);
  EXPECT_EQ(get_u32(BOUND + guest::XNODE_MATRIX_COUNT), 4u);
  EXPECT_EQ(get_u32(BOUND + guest::XNODE_MATRICES), get_u32(INST + 72));
  EXPECT_EQ(call<u32>(BONE_MATRICES, INST), get_u32(INST + 72));
  put_u32(b.index + 20, 0x10002);
  EXPECT_EQ(call<u32>(INDEX_WORD20, INST), 0x10002u);
  put_u32(INST + 128, 0x5f0000);
  EXPECT_EQ(call<u32>(BONE_STATE, INST, 1), 0x5f0000u + 128);  // of the two it holds
  EXPECT_EQ(call<u32>(BONE_STATE, INST, 2), owned::MODEL_REST_BONE) << "past them: at rest";
}

TEST_F(Accessors, BoneListSwitch) {
  make();
  const u32 ctl = controller(1);
  put_u8(mixer + 28, 0);
  call<void>(BONELIST_SWITCH, INST, 1, 0, 0);
  EXPECT_EQ(enabled(ctl), 0u) << "no owner: only the dirty byte";
  EXPECT_EQ(get_u8(mixer + 28), 1u);
  attach_owner();
  struct Case {
    u32 on, anim;
    u8 look_off;
    u8 value;
  } cases[] = {{1, 0, 0, 1}, {1, 1, 0, 0}, {1, 1, 1, 1}, {0, 0, 1, 0}};
  for (const Case& k : cases) {
    put_u8(OWNER + 100, k.look_off);
    put_u32(ctl + 88, 0);
    call<void>(BONELIST_SWITCH, INST, k.on, k.anim, 0);
    EXPECT_EQ(enabled(ctl), 1u);
    EXPECT_EQ(get_u8(ctl + 41), k.value) << k.on << k.anim << int(k.look_off);
    EXPECT_EQ(get_u32(ctl + 88), 10u);
  }
}

}  // namespace model_accessors_test
}  // namespace model_test
