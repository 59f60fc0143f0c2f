// The end of a large object and its small services: effects with sounds, the animation-set
// stack, attachment commands, attachers and setters.
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/script_types_5/effect_attacher.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "tests/guest/large_object/lobj_fixture.h"

namespace lobj_test {
namespace {

constexpr u32 CHILD = 0x72a000, PART464 = 0x72b000, LINK = 0x72c000;

class LobjTeardown : public LobjTest {
 protected:
  void SetUp() override {
    LobjTest::SetUp();
    made();
    put_u32(OBJ + LO_MODEL, model());
    put_u32(LO_VISIT_FUNCTOR_A, 0);
    // The helper takes a functor at the second offer.
    on_call(FN_PLACER + LO_HELPER_SLOT_VISIT, [this](GuestContext& c) {
      ops.push_back({reg_u32(c, R_A0), LO_HELPER_SLOT_VISIT, {get_u32(reg_u32(c, R_A1))}, 0});
      reg_set_u32(c, R_V0, ++offers % 2 == 0 ? 1 : 0);
    });
  }
  u32 offers = 0;
};

TEST_F(LobjTeardown, ReleasesInItsOrder) {
  put_u32(OBJ + LO_COMPONENT, COMPONENT);
  put_u32(COMPONENT + LOC_STATE, 0x72d000);
  put_words(0x72d000, {0, 0, 15});
  put_u8(OBJ + LO_F495, 1 << LO_F495_CHILDREN_SHIFT);
  put_u32(OBJ + LO_CHILDREN, CHILD);
  put_u32(CHILD + LO_VTABLE, LO_VTABLE_ADDRESS);
  put_u8(OBJ + LO_F491, 2 << LO_F491_GO464_SHIFT);
  put_words(OBJ + LO_GO464, {PART464, PART464 + 0x400});
  put_u32(PART464 + LO_VTABLE, LO_VTABLE_ADDRESS);
  put_u32(PART464 + 0x400 + LO_VTABLE, LO_VTABLE_ADDRESS);
  put_u32(PART464 + 0x400 + LO_GO464_STATE, 1);  // still busy: skipped
  lobjlist_near_push(ctx, OBJ);
  call(0x171910, OBJ);
  // The held component state detaches the object first.
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops[0].object, OBJ);
  EXPECT_EQ(ops[0].slot, LO_SLOT_DETACH);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_ATTACH_DISABLE).size(), 1u);
  EXPECT_EQ(ops_of(CHILD, LO_SLOT_DETACH).size(), 1u);
  EXPECT_EQ(ops_of(CHILD, LO_SLOT_RELEASE).size(), 1u);
  EXPECT_EQ(ops_of(PART464, LO_SLOT_RELEASE).size(), 1u);
  EXPECT_TRUE(ops_of(PART464 + 0x400, LO_SLOT_RELEASE).empty());
  EXPECT_EQ(ops_of(MODEL, LO_MODEL_SLOT_END).size(), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_END).size(), 1u);
  EXPECT_NE(get_u32(LOBJL_NEAR_HEAD), OBJ) << "off the near list";
  EXPECT_EQ(get_u8(OBJ + LO_F492) & LOBJL_NEAR_BIT, 0);
  // Both helper visits, each offered until taken.
  std::vector<u32> functors;
  for (const Op& op : ops)
    if (op.slot == LO_HELPER_SLOT_VISIT) functors.push_back(op.a[0]);
  EXPECT_EQ(functors, (std::vector<u32>{LO_VISIT_FUNCTOR_A, LO_VISIT_FUNCTOR_A, LO_VISIT_FUNCTOR_B, LO_VISIT_FUNCTOR_B}));
  EXPECT_EQ(get_u32(OBJ + SCRIPTABLE_INSTANCE), 0u);
}

TEST_F(LobjTeardown, TheTargetLinkForgetsItsObject) {
  put_u32(OBJ + LO_TARGET_LINK, LINK);
  put_words(LINK, {0, OBJ, OBJ2});
  put_u32(OBJ2 + LO_VTABLE, LO_VTABLE_ADDRESS);
  call(0x171910, OBJ);
  EXPECT_EQ(get_u32(LINK + 8), 0u);
  EXPECT_EQ(ops_of(OBJ2, LO_SLOT_RECEIVE).size(), 1u);  // the old target is told
}

class LobjServices : public LobjTeardown {};

TEST_F(LobjServices, EffectAndSoundAtTheObject) {
  call(0x1728e0, OBJ, 0u, 0u, 5u, 1.0f);  // no bank: no sound; no effect kind: nothing more
  EXPECT_TRUE(ops_of(OBJ, LO_SLOT_ATTACH_POINT).empty());
  EXPECT_EQ(offers, 2u);  // the helper visit runs in any case
  call(0x1728e0, OBJ, 7u, 0u, 0u, 1.0f);  // the registry has no record: no effect to attach
  EXPECT_TRUE(ops_of(OBJ, LO_SLOT_ATTACH_POINT).empty());
}

TEST_F(LobjServices, AnimationSetStack) {
  put_u32(MODEL + LO_MODEL_ANIM_SET_INDEX, 0);
  for (u32 i = 0; i < 5; ++i) call(0x172a10, OBJ, 2u);
  EXPECT_EQ(get_u32(MODEL + LO_MODEL_ANIM_SET_INDEX), 3u);
  EXPECT_EQ(call<u32>(0x172a50, OBJ), 1u);  // n = 2 pushes 1
  call(0x172a10, OBJ, 0u);
  EXPECT_EQ(get_u32(MODEL + LO_MODEL_ANIM_SET_INDEX), 2u);
  // Copy to an object without a model: nothing; with one: the stack and its index.
  put_u32(OBJ2 + LO_MODEL, 0);
  call(0x1729c0, OBJ2, OBJ);
  put_u32(OBJ2 + LO_MODEL, MODEL + 0x1000);
  call(0x1729c0, OBJ2, OBJ);
  for (u32 k = 0; k < 16; k += 4)
    EXPECT_EQ(get_u32(MODEL + 0x1000 + LO_MODEL_ANIM_SETS + k), get_u32(MODEL + LO_MODEL_ANIM_SETS + k));
  EXPECT_EQ(get_u32(MODEL + 0x1000 + LO_MODEL_ANIM_SET_INDEX), 2u);
}

TEST_F(LobjServices, AttachmentCommandsVisitThePresentSlots) {
  put_words(OBJ + LO_ATTACHMENTS, {0, OBJ2, 0, 0, OBJ2 + 0x100, 0});
  // Each command leaves its mark in a word of every present piece (the active flag is a byte).
  struct Case {
    u32 entry, field, planted, expected;
    bool first;
  };
  const u32 stop = u32(ST14_STOP_COUNT);
  for (const Case& k : std::vector<Case>{{0x173fc0, ST14_ACTIVE, 1, 0, true},
                                         {0x174040, ST14_TRAIL_SLOT, 2, ~0u, false},
                                         {0x1740a0, ST14_DEACTIVATE_COUNT, 0, stop, true},
                                         {0x174100, ST14_TRAIL_STOP_COUNT, 0, stop, false}}) {
    SCOPED_TRACE(k.entry);
    const bool byte = k.field == ST14_ACTIVE;
    for (u32 piece : {OBJ2, OBJ2 + 0x100, OBJ2 + 0x200}) {
      put_u32(piece + ST14_OWNER, 0);
      put_u32(piece + ST14_TRAIL_SLOT, 5);
      byte ? put_u8(piece + k.field, u8(k.planted)) : put_u32(piece + k.field, k.planted);
    }
    ops.clear();
    call(k.entry, OBJ);
    for (u32 piece : {OBJ2, OBJ2 + 0x100})
      EXPECT_EQ(byte ? get_u8(piece + k.field) : get_u32(piece + k.field), k.expected) << piece;
    EXPECT_EQ(byte ? get_u8(OBJ2 + 0x200 + k.field) : get_u32(OBJ2 + 0x200 + k.field), k.planted)
        << "an empty slot is skipped";
    EXPECT_EQ(ops_of(OBJ, LO_SLOT_ATTACHMENTS_FIRST).size(), k.first ? 1u : 0u);
  }
}

// The attacher pool hands the attacher the object's heading as its rotation, not the caller's a3.
// The attachment is built in the node's slot by the class the kind table (game data) names for
// kind 4, here the effect attacher, whose table's operations (game data) are recorders.
TEST_F(LobjServices, AttacherTakesTheObjectsHeading) {
  using namespace startup;
  constexpr u32 NODE = 0x72e000, ATTACHER = 0x72e100;
  put_u8(G_ATT_READY, 1);
  put_u32(NODE + ATTNODE_ATTACHER, ATTACHER);
  dlist_push_back(ctx, ATT_FREE, NODE);
  constexpr u32 KIND_TABLE = 0x36fb70, EFFECT_ATTACHER_CASE = 0x19a9f0;  // game data, a case
  put_u32(KIND_TABLE + 4 * 4, EFFECT_ATTACHER_CASE);
  recorders(EFFATT_VTABLE, 0x0ef000, 8);
  std::vector<Vec4> rotations;
  on_call(0x0ef000 + ATT_SLOT_START, [&](GuestContext& c) { rotations.push_back(get_vec4(reg_u32(c, R_A3))); });
  put_f32(OBJ + LO_ROTATION + 8, 1.25f);
  put_vec4(OUT, {1, 2, 3, 1});
  put_vec4(OUT + 16, {9, 9, 9, 9});
  ps2_invoke<void>(ctx, 0x175f70, OBJ, 4u, OUT, OUT + 16, 9u);
  ASSERT_EQ(rotations.size(), 1u);
  EXPECT_EQ(rotations[0], (Vec4{0, 0, 1.25f, 0}));
  EXPECT_EQ(get_u32(ATTACHER), EFFATT_VTABLE);
  EXPECT_EQ(get_u32(ATTACHER + EFFATT_KIND), 4u);  // built for kind 4
}

}  // namespace
}  // namespace lobj_test
