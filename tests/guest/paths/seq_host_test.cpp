// The sequencer host's service operations, reached through ps2_call at their guest entries: the
// camera director's sets, pad vibration, effect handles, the ground probe, movie counters, the
// renderer switches and the sound-cue switches, on the real translated callees (the camera's
// modifier nodes, the effect handle registry over pooled effect objects).
#include "guest/effects/effects.h"
#include "guest/front_end/front_end.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/world/world.h"
#include "tests/guest/paths/paths_fixture.h"
#include "tests/guest/world/coll_programs.h"
#include "tests/guest/state_classes_2/effects_plant.h"
#include "tests/guest/small_systems/cue_requests.h"

namespace paths_test {
namespace seq_host_test {

constexpr u32 HOST = SEQHOST, A1 = WORK, A2 = WORK + 0x10, A3 = WORK + 0x20;
constexpr u32 PLAYER = 0x660000, PART = 0x660a00, EFFECT_OBJ = 0x661000, OBJ_TABLE = 0x662000;
constexpr u32 OBJ_SET_MATRIX = 0x6f0200, OBJ_SET_ITEM = 0x6f0210, HANDLE_RECORD = 0x663000;
constexpr u32 RUMBLE_ENABLED = 0x399a9c, RUMBLE_EFFECTS = 0x3cfd00, RUMBLE_PAD_BYTES = 120;
// The effect object class's table of operations (game data) answered at FX_OPS + slot.
constexpr u32 FX_OPS = 0x6f1000;
constexpr u32 OP_SET_MATRIX = 52;

class SeqHost : public PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    for (u32 a : {OBJ_SET_MATRIX, OBJ_SET_ITEM}) record(a);
    for (u32 slot = 0; slot < 80; slot += 4) record(FX_OPS + slot);
    // The registry lends pooled effect objects of these effect ids.
    sc2_test::plant_effects(ctx, FX_OPS, {12, 16, 17, 3999}, 8);
    // One live effect handle besides: id 7, its object at EFFECT_OBJ.
    put_u32(HANDLE_RECORD + HREC_ID, 7);
    put_u32(HANDLE_RECORD + HREC_OBJECT, EFFECT_OBJ);
    dlist_push_back(ctx, HREG_EVICTABLE, HANDLE_RECORD);
    put_vtable(OBJ_TABLE, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, OBJ_SET_ITEM, 0, OBJ_SET_MATRIX});
    put_u32(EFFECT_OBJ + GOBJ_VTABLE, OBJ_TABLE);
  }
  // A recorder at `a`; a matrix handed to it (a1) is kept by its translation row.
  void record(u32 a) {
    on_call(a, [this, a](GuestContext& c) {
      Call k{a, {}, {}};
      for (u32 i = 0; i < 8; ++i) k.a[i] = reg_u32(c, R_A0 + i);
      for (u32 i = 0; i < 5; ++i) k.f[i] = c.fpr[12 + i].f;
      calls.push_back(k);
      if (a == OBJ_SET_MATRIX || a == FX_OPS + OP_SET_MATRIX)
        translations.push_back(get_vec4(k.a[1] + 48));
      reg_set_u32(c, R_V0, 0);
    });
  }
  // The shake node at `node` as the camera's point and the amplitudes made it.
  void expect_shake_node(u32 node, Vec4 from) {
    EXPECT_EQ(get_u32(node + CNODE_TABLE), CTRL_SHAKE_NODE_TABLE);
    EXPECT_EQ(get_u8(node + CNODE_IN_USE), 1);
    EXPECT_EQ(get_vec4(node + SNODE_SOURCE), from);
    EXPECT_EQ(get_vec4(node + SNODE_AMPLITUDE), (Vec4{0.1f, 0.2f, 0.3f, get_f32(node + SNODE_DURATION)}));
    EXPECT_EQ(get_f32(node + SNODE_DURATION), 2.0f);
    EXPECT_EQ(get_f32(node + SNODE_ELAPSED), 0.0f);
    EXPECT_EQ(get_f32(node + SNODE_FREQUENCY), 5.0f);
    EXPECT_EQ(get_f32(node + SNODE_RADIUS), 40.0f);
  }
  std::vector<Vec4> translations;
};

TEST_F(SeqHost, CameraOperationsActOnEveryRegisteredSet) {
  // No set registered: nothing happens.
  put_u32(SET + PCS_WORLD_ITEM, 3);
  call<void>(0x151a60, HOST, 9);
  call<void>(0x151b10, HOST);
  EXPECT_EQ(get_u32(SET + PCS_WORLD_ITEM), 3u);
  EXPECT_EQ(get_u8(CTRL_NODE_POOL + CNODE_IN_USE), 0);  // no shake node taken
  EXPECT_EQ(get_u32(CTRL_NODE_POOL + CNODE_TABLE), 0u);

  place_set();
  controller(CTRL_STATIC_FIXED);
  call<void>(0x151a60, HOST, 9);
  EXPECT_EQ(get_u32(SET + PCS_WORLD_ITEM), 9u);
  put_u32(SET + PCS_TARGET_COUNT, 2);
  put_f32(SET + PCS_TARGET_RATE + 4, 0.0f);
  call<void>(0x151ac0, HOST);
  EXPECT_EQ(get_f32(SET + PCS_TARGET_WEIGHT), 2.0f);
  EXPECT_EQ(get_f32(SET + PCS_TARGET_WEIGHT + 4), 0.0f);
  EXPECT_TRUE(flags() & PCSF_SETTLING);
  call<void>(0x151a10, HOST);
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_STATIC_FIXED);
  EXPECT_EQ(get_u32(CTRL_STATIC_FIXED_ITEM), 9u);
  call<void>(0x151cb0, HOST, OBJ_A);  // an empty step per set
}

TEST_F(SeqHost, ShakeTakesAPoolNodeFromTheCameraPoint) {
  place_set();
  put_vec4(SET + PCS_CAMERA + CAMERA_POSITION, {1, 2, 3, 4});
  call<void>(0x151b10, HOST, 0.1f, 0.2f, 0.3f, 2.0f, 5.0f, 40.0f);
  expect_shake_node(CTRL_NODE_POOL, {1, 2, 3, 4});
  EXPECT_EQ(get_u32(SET + PCS_MODIFIERS), CTRL_NODE_POOL);
  EXPECT_EQ(get_u8(CTRL_NODE_POOL + CNODE_BYTES + CNODE_IN_USE), 0);  // one node for the one set
  // An exhausted pool: the set is skipped.
  for (u32 i = 0; i < CNODE_POOL_SIZE; ++i) put_u8(CTRL_NODE_POOL + CNODE_BYTES * i + CNODE_IN_USE, 1);
  const u32 second = CTRL_NODE_POOL + CNODE_BYTES;
  put_u32(second + CNODE_TABLE, 0x1234);
  call<void>(0x151b10, HOST, 0.1f, 0.2f, 0.3f, 2.0f, 5.0f, 40.0f);
  EXPECT_EQ(get_u32(SET + PCS_MODIFIERS), CTRL_NODE_POOL);
  EXPECT_EQ(get_u32(second + CNODE_TABLE), 0x1234u);  // no node constructed
}

TEST_F(SeqHost, RumbleGoesToThePadOfEachPresentPlayer) {
  player(0, 0, OBJ_A, 1);
  put_u32(REGISTRY_SLOTS + RSLOTREC_PAD, 1);
  put_u8(RUMBLE_ENABLED + 1, 1);
  put_u8(RUMBLE_ENABLED, 1);
  call<void>(0x151c20, HOST, 1, 0.5f, 2.0f);
  EXPECT_EQ(get_f32(RUMBLE_EFFECTS + RUMBLE_PAD_BYTES + 4), 2.0f);  // pad 1's first effect
  EXPECT_EQ(get_u32(RUMBLE_EFFECTS + RUMBLE_PAD_BYTES), 1u);
  EXPECT_EQ(get_f32(RUMBLE_EFFECTS + 4), 0.0f);  // pad 0 untouched
}

TEST_F(SeqHost, EffectIdsResolveThroughThePlayersAttachedObject) {
  player(0, 0, PLAYER, 1);
  put_u32(PLAYER + SEQHOST_LOBJ_PARTS, PART);
  put_u32(PART + SEQHOST_PART_EFFECT_A, 16);
  put_u32(PART + SEQHOST_PART_EFFECT_B, 17);
  put_vec4(A1, {5, 6, 7, 1});
  put_vec4(A2, {0, 0, 0, 0});
  struct Case {
    u32 id, want;
  };
  u32 next_handle = 1;
  for (Case k : {Case{12, 12}, Case{4000, 16}, Case{4001, 17}, Case{4002, 0}, Case{4100, 0},
                 Case{3999, 3999}}) {
    SCOPED_TRACE(k.id);
    calls.clear();
    translations.clear();
    const size_t live = sc2_test::live_effects().size();
    const u32 handle = call<u32>(0x152890, HOST, k.id, A1, A2, 5);
    if (k.want == 0) {  // nothing created
      EXPECT_EQ(handle, 0u);
      EXPECT_EQ(sc2_test::live_effects().size(), live);
      continue;
    }
    EXPECT_EQ(handle, next_handle++);
    const u32 object = call<u32>(0x152980, HOST, handle);
    ASSERT_NE(object, 0u);
    EXPECT_EQ(get_u32(object + EOBJ_TYPE), k.want);  // the effect it started
    EXPECT_EQ(sc2_test::live_effects().size(), live + 1);
    ASSERT_FALSE(translations.empty());
    EXPECT_EQ(translations[0], (Vec4{5, 6, 7, 1}));  // placed at the position
    auto link = calls_to(FX_OPS + EOBJ_SLOT_SET_LINK);
    ASSERT_EQ(link.size(), 1u);
    EXPECT_EQ(link[0].a[1], 5u);  // in the world item
  }
  // A player without an attached object gives id 0: nothing is created.
  put_u32(PLAYER + SEQHOST_LOBJ_PARTS, 0);
  EXPECT_EQ(call<u32>(0x152890, HOST, 4000, A1, A2, 5), 0u);
}

TEST_F(SeqHost, EffectHandlesForwardAndPlace) {
  EXPECT_EQ(call<u32>(0x152980, HOST, 7), EFFECT_OBJ);
  EXPECT_EQ(call<u32>(0x152980, HOST, 8), 0u);  // no live handle 8

  put_vec4(A1, {5, 6, 7, 1});
  put_vec4(A2, {0, 0, 0, 0});
  EXPECT_EQ(call<u32>(0x1529b0, HOST, 8, A1, A2, 4), 0u);  // no object
  EXPECT_TRUE(calls_to(OBJ_SET_MATRIX).empty());
  EXPECT_EQ(call<u32>(0x1529b0, HOST, 7, A1, A2, 4), 1u);
  auto m = calls_to(OBJ_SET_MATRIX);
  ASSERT_EQ(m.size(), 2u);  // position, then rotation
  auto item = calls_to(OBJ_SET_ITEM);
  ASSERT_EQ(item.size(), 1u);
  EXPECT_EQ(item[0].a[0], EFFECT_OBJ);
  EXPECT_EQ(item[0].a[1], 4u);
}

TEST_F(SeqHost, EffectReleaseFadesOrDestroys) {
  put_vec4(A1, {5, 6, 7, 1});
  const u32 handle = call<u32>(0x152890, HOST, 12, A1, A2, 0);
  const u32 object = call<u32>(0x152980, HOST, handle);
  ASSERT_NE(object, 0u);
  call<void>(0x152990, HOST, handle, 1);  // mode 1: the effect only fades out
  EXPECT_EQ(call<u32>(0x152980, HOST, handle), object);
  EXPECT_EQ(get_u8(object + EOBJ_GROUP + FI_STOP), 1);
  EXPECT_TRUE(calls_to(FX_OPS + EOBJ_SLOT_RESET).empty());
  call<void>(0x152990, HOST, handle, 0);  // mode 0: the object is reset and the handle freed
  EXPECT_EQ(call<u32>(0x152980, HOST, handle), 0u);
  auto reset = calls_to(FX_OPS + EOBJ_SLOT_RESET);
  ASSERT_EQ(reset.size(), 1u);
  EXPECT_EQ(reset[0].a[0], object);
}

// The probe is the world's segment query from the first point to the second: one present item
// whose tree holds, under a root, a node on the segment's way with one triangle, a node beside
// it with a nearer one, and a body of another flag word on the way (the segment program reports
// a triangle by its record's data, as the collision tests plant it).
TEST_F(SeqHost, ProbeBuildsTheSegmentQueryAndReportsTheHit) {
  constexpr u32 W = 0x670000, ROOT = W + 0x200, ON = W + 0x300, BESIDE = W + 0x400;
  constexpr u32 TRIS = W + 0x800, BODY = W + 0xc00, LINK = W + 0xe00, OWNER = W + 0xf00;
  world_test::plant_collision_programs(0x0e0000);
  put_u32(0x1000e000, 1);  // DMA enabled, as the system start-up leaves it
  put_u32(WORLD_DATA_WORD, W);
  put_u32(W + WD_ITEM_COUNT, 1), put_u32(W + WD_ITEMS, W + 0x100);
  put_u32(W + 0x100, W + 0x180), put_u32(W + 0x180 + WI_COLL_ROOT, ROOT);
  put_u32(WORLD_STREAM + WSTR_ITEM_COUNT, 1);
  put_u32(WORLD_DRIVER_STATES, WORLD_DRIVER_PRESENT);
  auto box = [&](u32 n, Vec4 lo, Vec4 hi) {
    put_vec4(n + CN_BOX_MIN, lo), put_vec4(n + CN_BOX_MAX, hi);
  };
  box(ROOT, {-50, -50, -50, 0}, {50, 50, 50, 0});
  box(ON, {0, 1, 5, 0}, {2, 3, 6, 0});
  box(BESIDE, {20, 20, 5, 0}, {22, 22, 6, 0});
  put_u32(ROOT + NODE_CHILD_COUNT, 2), put_words(ROOT + NODE_CHILDREN, {ON, BESIDE});
  // Triangle records: the data quadword gives hit and fraction, the flag word lies in it.
  auto triangle = [&](u32 n, u32 at, f32 t, u16 flags) {
    put_u32(at, 1), put_u32(at + CTB_TRIS, at + 0x40);
    put_vec4(at + 0x40 + CTRI_DATA, {1, t, 0, 0});
    put_u16(at + 0x40 + CTRI_FLAGS, flags);
    put_u32(n + CN_TRI_BATCH, at);
  };
  triangle(ON, TRIS, 0.25f, 0x20);  // a flag the probe excludes
  triangle(BESIDE, TRIS + 0x100, 0.1f, 1);
  // A sphere body of flag word 1 on the segment, 1 below its start, its owner in item 0.
  put_u32(BODY + CB_MASK, 1);
  put_u32(BODY + CB_OWNER, OWNER);
  put_mat4(BODY + CB_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 9, 1}}});
  put_mat4(BODY + CB_PREVIOUS, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 9, 1}}});
  put_vec4(BODY + CB_CENTRE, {1, 2, 9, 0});
  put_f32(BODY + CB_BOUND, 0.5f), put_f32(BODY + CB_SPHERE_RADIUS, 0.5f);
  put_u32(LINK + CLNK_RECORD, BODY);
  put_u32(ON + CN_BODY_HEAD, LINK), put_u32(ON + CN_BODY_COUNT, 1);

  put_vec4(A1, {1, 2, 10, 0});
  put_vec4(A2, {1, 2, 4, 0});
  put_f32(A3, -1.0f);
  EXPECT_EQ(call<u32>(0x151d10, HOST, A1, A2, A3), 0u);
  EXPECT_EQ(get_f32(A3), -1.0f);
  put_u16(TRIS + 0x40 + CTRI_FLAGS, 1);  // now one the probe meets
  EXPECT_EQ(call<u32>(0x151d10, HOST, A1, A2, A3), 1u);
  EXPECT_EQ(get_f32(A3), 0.25f);
  // A body of the flag word the probe looks for is met first.
  put_u32(BODY + CB_MASK, 8);
  EXPECT_EQ(call<u32>(0x151d10, HOST, A1, A2, A3), 1u);
  EXPECT_NEAR(get_f32(A3), 0.5f / 6, 1e-5f);
  world_test::remove_collision_programs();
}

TEST_F(SeqHost, MovieCountersAndRendererSwitches) {
  // The movie arena: 0x1000 of 0x3000 bytes left, its top at 0x5d0000.
  put_words(MOVIE_ARENA_USED, {0x2000, 0x3000, 0x5a0000, 0x5d0000});
  call<void>(0x151980, HOST, 0x1ab, A1);
  EXPECT_EQ(get_u8(HOST + SEQHOST_MOVIE_BYTE), 0xab);
  EXPECT_EQ(get_u8(HOST + SEQHOST_MOVIE_SET), 1);
  EXPECT_EQ(get_u32(A1), 0x1000u);
  EXPECT_EQ(get_u32(A1 + 4), 0x5d0000u);

  call<void>(0x152a40, HOST, 0.5f);
  EXPECT_EQ(get_u32(A_TIMER_MODE), 0u);
  EXPECT_EQ(get_f32(A_TIMER_VALUE), 0.5f);
  call<void>(0x152a50, HOST, 0.75f);
  EXPECT_EQ(get_u32(A_TIMER_MODE), 1u);
  EXPECT_EQ(get_f32(A_TIMER_DURATION), 0.75f);
  call<void>(0x152a50, HOST, 0.0f);
  EXPECT_EQ(get_u32(A_TIMER_MODE), 3u);
  EXPECT_EQ(get_f32(A_TIMER_VALUE), 0.0f);
  // The two empty operations answer 0.
  EXPECT_EQ(call<u32>(0x151d00, HOST), 0u);
  EXPECT_EQ(call<u32>(0x1525b0, HOST), 0u);
}

// The cue switches act only with their flag set: off empties the cue module's queue, resets its
// clock and refuses requests; on accepts them again.
TEST_F(SeqHost, CueSwitchesDisableAndEnableTheCueModule) {
  cue_test::plant_cue_requests();
  put_u32(CUEQ_COUNT, 2);
  call<void>(0x1519c0, HOST, 1, 0);
  EXPECT_EQ(get_u8(CUEQ_ENABLED), 1u);
  EXPECT_EQ(get_u32(CUEQ_COUNT), 2u);
  call<void>(0x1519c0, HOST, 0, 1);
  EXPECT_EQ(get_u8(CUEQ_ENABLED), 0u);
  EXPECT_EQ(get_u32(CUEQ_COUNT), 0u);
  EXPECT_EQ(get_f32(CUE_CLOCK), 0.0f);
  put_f32(CUE_CLOCK, cue_test::REQUEST_CLOCK);
  cue_request(ctx, OBJ_A, 5);
  EXPECT_TRUE(cue_test::requested_cues().empty());
  call<void>(0x1519f0, HOST, 1, 0);
  EXPECT_EQ(get_u8(CUEQ_ENABLED), 0u);
  call<void>(0x1519f0, HOST, 0, 1);
  EXPECT_EQ(get_u8(CUEQ_ENABLED), 1u);
  cue_request(ctx, OBJ_A, 5);
  EXPECT_EQ(cue_test::requested_cues(), (std::vector<s32>{5}));
}

}  // namespace seq_host_test
}  // namespace paths_test
