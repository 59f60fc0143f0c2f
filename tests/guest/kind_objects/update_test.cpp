// The kind objects' per-frame update: clocks and end of life, the state steps, the volume.
#include "guest/script_types_3/script_types_3.h"
#include "tests/guest/kind_objects/kind_fixture.h"

namespace kind_test {
namespace {

// Objects are built in block 0 on every call, so a test that loops gets its object remade there.
// They stand at (1, 2, 3), which is where the hit message's position and the zone's distances come
// from.
class KindUpdateTest : public KindTest {
 protected:
  // An object with the definition at DEF in `state`, a long life.
  u32 object(u32 state, f32 lifetime = 100.0f) {
    const u32 o = bare(0, 0, {1, 2, 3, 1});
    put_u32(o + KOB_DEFINITION, DEF);
    put_u32(o + KOB_STATE, state);
    put_f32(o + KOB_LIFETIME, lifetime);
    return o;
  }
};

TEST_F(KindUpdateTest, LifetimeEndsStrictlyAfterItAndFinishesInThatUpdate) {
  const u32 o = object(KOB_STATE_ATTACHED, 2.0f);
  // Steps of 0.5 are exact in binary, so the fourth update lands on 2.0 itself and shows that the
  // comparison is strict. The fifth reaches 2.5 and both ends the life and sets the finished byte,
  // with no further update between.
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    kobj_update(ctx, o, 0.5f);
    EXPECT_EQ(get_u8(o + KOB_FINISHED), i == 5 ? 1u : 0u);  // age 2.5, not 2.0
  }
  EXPECT_EQ(get_f32(o + KOB_RUN_TIME), 2.5f);
}

TEST_F(KindUpdateTest, OutOfViewEndsOnlyWhereTheDefinitionAsks) {
  put_u32(0x3997d0, 0x768000);                              // the camera, entry 0 of its table
  put_vec4(0x768000 + KOB_CAMERA_FRUSTUM + 320, {1, 0, 0, -5});  // in view only for x < 5
  for (u8 limited : {0, 1}) {
    SCOPED_TRACE(limited);
    put_u8(DEF + KDEF_VIEW_LIMITED, limited);
    const u32 o = object(KOB_STATE_ATTACHED);
    put_f32(o + KOB_MATRIX + 48, 10.0f);
    // A bare object's grace has to be filled in. One step of 0.2 leaves 0.05 of the quarter second
    // and the second takes it below zero; the finished byte expected then is the definition's byte
    // itself.
    put_f32(o + KOB_GRACE, KOB_GRACE_START);
    kobj_update(ctx, o, 0.2f);
    EXPECT_EQ(get_u8(o + KOB_FINISHED), 0u);
    kobj_update(ctx, o, 0.2f);
    EXPECT_EQ(get_u8(o + KOB_FINISHED), limited);
  }
}

TEST_F(KindUpdateTest, FlightMovesThenCollidesAndTellsTheOwnerOfAHit) {
  const u32 owner = bare(4);
  put_u32(owner + GOBJ_SERIAL, 0x31);
  for (u32 hit : {0u, 1u}) {
    SCOPED_TRACE(hit);
    const u32 o = object(KOB_STATE_FLIGHT);
    put_u32(o + KOB_OWNER, owner);
    answers[{o, KOB_SLOT_COLLIDE}] = hit;
    ops.clear();
    kobj_update(ctx, o, 0.25f);
    std::vector<u32> slots;
    for (const Op& op : ops)
      if (op.object == o) slots.push_back(op.slot);
    EXPECT_EQ(slots, (std::vector<u32>{KOB_SLOT_FLY, KOB_SLOT_COLLIDE}));
    EXPECT_EQ(ops_of(o, KOB_SLOT_FLY)[0].f, 0.25f);
    const auto told = ops_of(owner, KOB_SLOT_MESSAGE);
    ASSERT_EQ(told.size(), hit);
    if (hit != 0) {
      EXPECT_EQ(told[0].msg_kind, KON_KIND);
      EXPECT_EQ(told[0].msg_size, KON_BYTES);
      EXPECT_EQ(told[0].msg[5], owner);  // the reference to the owner
      EXPECT_EQ(told[0].msg[7], 0x31u);
      EXPECT_EQ(f32_from_bits(told[0].msg[KON_POSITION / 4 + 1]), 2.0f);
    }
  }
}

TEST_F(KindUpdateTest, ZonePulsesEveryEighthSecondUntilItEnds) {
  row3(30);
  put_u32(DEF + KDEF_ZONE_ROW, 30);
  put_f32(ROW + KROW_RADIUS, 4.0f);
  put_u32(ROW + KROW_STRENGTH, 0x52);
  put_u32(ROW + KROW_FLAGS, 0x36);
  const u32 near = bare(5), far = bare(6, 0, {5.6f, 2, 3, 1});  // beyond the radius 4
  bodies({near, far});
  struct Case {
    f32 step;
    std::vector<int> pulses;  // pulses seen after each update
    int ends;                 // the update that ends the zone
  };
  // The pulse timer starts at 0, so the first update pulses at once. The wait then starts afresh
  // at 0.125 with no overrun carried over: in steps of 0.05 the pulses fall on updates 1, 4, 7 and
  // 10, while in steps of 0.125 they fall on every update. The update that uses up the 0.5 s still
  // sends its pulse as the zone ends.
  const Case cases[] = {{0.125f, {1, 2, 3, 4}, 4}, {0.05f, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4}, 10}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.step);
    const u32 o = object(KOB_STATE_ZONE);
    put_f32(o + KOB_STATE_TIMER, 0.5f);
    put_f32(o + KOB_PULSE_TIMER, 0.0f);
    ops.clear();
    for (size_t i = 0; i < k.pulses.size(); ++i) {
      kobj_update(ctx, o, k.step);
      EXPECT_EQ(ops_of(near, KOB_SLOT_MESSAGE).size(), size_t(k.pulses[i])) << i;
      EXPECT_EQ(get_u32(o + KOB_STATE), int(i) + 1 == k.ends ? KOB_STATE_FINISH : KOB_STATE_ZONE) << i;
    }
    const Op pulse = ops_of(near, KOB_SLOT_MESSAGE)[0];
    EXPECT_EQ(pulse.msg[0], KZP_TABLE);
    EXPECT_EQ(pulse.msg_kind, KZP_KIND);
    EXPECT_EQ(pulse.msg_size, KZP_BYTES);
    EXPECT_EQ(pulse.msg[KZP_SENDER / 4], o);
    EXPECT_EQ(pulse.msg[KZP_WORD / 4], 0x52u);
    EXPECT_EQ(pulse.msg[KZP_ROW / 4], ROW);
    EXPECT_EQ(pulse.msg[KZP_FLAGS / 4], 0x36u);
    EXPECT_TRUE(ops_of(far, KOB_SLOT_MESSAGE).empty());
  }
}

TEST_F(KindUpdateTest, WaitEntersTheZoneAndAnUnknownZoneRowStillEnds) {
  put_f32(DEF + KDEF_ZONE_DURATION, 0.1f);
  put_u32(DEF + KDEF_ZONE_ROW, 99);  // no such row
  const u32 o = object(KOB_STATE_WAIT);
  // The wait of 0.15 has 0.05 left after one step, so the state holds; the next update passes zero
  // and loads the zone's full 0.1 s, without taking off the overrun. A state entered here is first
  // stepped one update later: the zone in the third, the finish in the fourth.
  put_f32(o + KOB_STATE_TIMER, 0.15f);
  kobj_update(ctx, o, 0.1f);
  EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_WAIT);
  kobj_update(ctx, o, 0.1f);
  EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_ZONE);
  EXPECT_EQ(get_f32(o + KOB_STATE_TIMER), 0.1f);
  EXPECT_EQ(get_f32(o + KOB_PULSE_TIMER), 0.0f);
  kobj_update(ctx, o, 0.1f);
  EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_FINISH);
  kobj_update(ctx, o, 0.1f);
  EXPECT_EQ(get_u8(o + KOB_FINISHED), 1u);
}

TEST_F(KindUpdateTest, StatesOutsideTheMachineRunNoStepButKeepTheVolume) {
  for (u32 state : {7u, 0xffffffffu}) {
    SCOPED_TRACE(state);
    // No state step runs for these values, yet the age advances and the linked word is copied to
    // the volume, so that work must not depend on the state.
    const u32 o = object(state);
    put_u32(o + KOB_LINKED, 0x77);
    const u32 volume = pool272_take(ctx, KOB_VOLUME_POOL);
    put_u32(o + KOB_VOLUME, volume);
    ops.clear();
    kobj_update(ctx, o, 0.1f);
    EXPECT_TRUE(ops_of(o, KOB_SLOT_FLY).empty());
    EXPECT_EQ(get_u8(o + KOB_FINISHED), 0u);
    EXPECT_EQ(get_u32(volume + KOB_VOLUME_LINKED), 0x77u);
    EXPECT_EQ(get_f32(o + KOB_AGE), 0.1f);
  }
}

TEST_F(KindUpdateTest, PiecesFallAndTheirMatricesFollowTheBodies) {
  // The physics pool, the rigid body blocks and the node pool must be ready before a node is taken
  // and set up; the asserts stop the test before a missing node or body is used as address 0.
  pool144_construct(ctx, STB1_PHYSICS_POOL);
  pool144_create(ctx, STB1_PHYSICS_POOL, 4);
  rigidbody_blocks_init(ctx, STB1_PHYSICS_POOL);
  stb1_body_pool_init(ctx);
  const u32 o = object(KOB_STATE_PIECES);
  const u32 node = stb1_body_node_take(ctx);
  ASSERT_NE(node, 0u);
  put_vec4(VECS, {0, 0, 10, 1});
  put_vec4(VECS + 16, {0.5f, 0.5f, 0.5f, 0});
  put_mat4(VECS + 32, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}}});
  stb1_body_node_setup(ctx, node, VECS, VECS + 16, VECS + 32, 1.0f);
  const u32 body = get_u32(node + BNODE_BODY);
  ASSERT_NE(body, 0u);
  dlist_push_back(ctx, o + KOB_BODY_NODES, node);
  const f32 z0 = get_f32(body + 96 + 8);
  kobj_update(ctx, o, 0.1f);
  const f32 z1 = get_f32(body + 96 + 8);
  EXPECT_LT(z1, z0);  // pulled down
  const test::Vec4 row3 = get_mat4(o + KOB_ATTACH_MATRICES)[3];
  EXPECT_FLOAT_EQ(row3[2], z1 - 10.0f);  // moved back by the box centre
}

TEST_F(KindUpdateTest, FinishReleasesTheEffectWithTheDefinitionsFade) {
  const u32 o = object(KOB_STATE_FINISH);
  // A nonzero handle makes the release visible: one update in the finish state both clears it and
  // sets the finished byte.
  put_u32(o + KOB_EFFECT, 0x55);
  kobj_update(ctx, o, 0.1f);
  EXPECT_EQ(get_u32(o + KOB_EFFECT), 0u);
  EXPECT_EQ(get_u8(o + KOB_FINISHED), 1u);
}

}  // namespace
}  // namespace kind_test
