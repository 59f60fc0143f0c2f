// A large object's pose, model handles, links and basic step, and the effect objects, attached
// parts and model children it owns.
#include <set>

#include "guest/draw_methods/draw_items.h"
#include "guest/script/script.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_4/st53.h"
#include "guest/world/world.h"
#include "tests/guest/large_object/lobj_fixture.h"
#include "tests/guest/large_object/world_pools.h"

namespace lobj_test {
namespace {

constexpr u32 OFFSET = 0x724100, ANGLES = 0x724110, MATRIX_IN = 0x724200;

class LobjPose : public LobjTest {
 protected:
  void SetUp() override {
    LobjTest::SetUp();
    made();
    // The object's set-matrix operation keeps what it is given.
    on_call(FN_LO + GOBJ_SLOT_SET_MATRIX, [this](GuestContext& c) {
      matrices.push_back(get_mat4(reg_u32(c, R_A1)));
      ops.push_back({reg_u32(c, R_A0), GOBJ_SLOT_SET_MATRIX, {}, 0});
    });
  }
};

TEST_F(LobjPose, MatrixChangesTellTheObject) {
  const Mat4 m{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}};
  put_mat4(MATRIX_IN, m);
  call(0x16a350, OBJ, MATRIX_IN);
  EXPECT_EQ(matrices.back(), m);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_MATRIX_CHANGED).size(), 1u);
  put_u32(OBJ + LO_STREAK_ATTACKER, 5);
  put_f32(OBJ + LO_STREAK_TIME, 2.0f);
  put_u32(OBJ + LO_SLOTS8 + SLOT8_KEY, OBJ2);  // a remembered contact
  call(0x16ae70, OBJ);
  EXPECT_EQ(matrices.back(), (Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_MATRIX_CHANGED).size(), 2u);
  EXPECT_EQ(get_u32(OBJ + LO_SLOTS8 + SLOT8_KEY), 0u) << "contacts forgotten";
  EXPECT_EQ(get_u32(OBJ + LO_SLOTS8 + SLOT8_TAG), ~0u);
  EXPECT_EQ(get_u32(OBJ + LO_STREAK_ATTACKER), 0u);
  EXPECT_EQ(get_u32(OBJ + LO_STREAK_TIME), 0u);
  // A draw item takes the four rows.
  put_mat4(MATRIX_IN, m);
  for (u32 entry : {0x16a420u, 0x2d3a80u}) {
    put_mat4(0x725010, {});
    call(entry, 0x725000u, MATRIX_IN);
    EXPECT_EQ(get_mat4(0x725010), m);
  }
}

TEST_F(LobjPose, ModelHandlesForTheFirstTwoPoints) {
  model(0, 5);
  put_u32(OBJ + LO_MODEL, MODEL);
  free_chain_records();
  call(0x16abd0, OBJ);
  EXPECT_EQ(get_u32(OBJ + LO_HANDLE_COUNT), 2u);
  EXPECT_EQ(get_u32(OBJ + LO_HANDLES), 0x10000u);
  EXPECT_EQ(get_u32(OBJ + LO_HANDLES + 4), 0x10001u);
  EXPECT_EQ(get_u32(INST + MINST_HANDLE_COUNT), 2u);
  EXPECT_EQ(get_u32(INST + MINST_HANDLES + 4), 0x10001u);
  // Each record was built from its point of the list, owned by the model object.
  const auto builds = ops_of(REC704_RECORDS, PREC_SLOT_BUILD);
  ASSERT_EQ(builds.size(), 1u);
  EXPECT_EQ(builds[0].a[0], ANIM + 0x200 + 0x100);
  EXPECT_EQ(get_u32(REC704_RECORDS + REC704_OWNER), MODEL);
  call(0x16abd0, OBJ);  // full: nothing more
  EXPECT_EQ(get_u32(INST + MINST_HANDLE_COUNT), 2u);
  // Syncing passes the flag once and keeps the position.
  put_u8(OBJ + LO_HANDLE_FLAG, 1);
  put_vec4(OBJ + LO_POSITION, {4, 5, 6, 1});
  call(0x16a390, OBJ);
  EXPECT_EQ(ops_of(MODEL, LO_MODEL_SLOT_MATRIX).at(0).a[0], OBJ + LO_MATRIX);
  EXPECT_EQ(get_u8(OBJ + LO_HANDLE_FLAG), 0);
  EXPECT_EQ(get_vec4(OBJ + LO_SYNCED_POSITION), (Vec4{4, 5, 6, 1}));
  // Release frees both records.
  call(0x16acd0, OBJ);
  EXPECT_EQ(get_u32(OBJ + LO_HANDLE_COUNT), 0u);
  EXPECT_EQ(get_u32(OBJ + LO_HANDLES), 0xffffffffu);
  EXPECT_EQ(get_u32(OBJ + LO_HANDLES + 4), 0xffffffffu);
  EXPECT_EQ(ops_of(REC704_RECORDS, PREC_SLOT_RELEASE).size(), 1u);
  EXPECT_EQ(get_u32(REC_ACTIVE_HEADS + 4), 0u);
}

TEST_F(LobjPose, NoRecordOrNoResourceGivesNoHandle) {
  model(0, 3);
  put_u32(OBJ + LO_MODEL, MODEL);
  put_u32(REC_FREE_HEADS + 4, 0);
  call(0x16abd0, OBJ);
  EXPECT_EQ(get_u32(OBJ + LO_HANDLE_COUNT), 0u);
  put_u32(INST + MINST_RESOURCE, 0);
  put_words(OBJ + LO_HANDLE_COUNT, {1, 0x10003});
  call(0x16acd0, OBJ);  // no resource: left as it was
  EXPECT_EQ(get_u32(OBJ + LO_HANDLE_COUNT), 1u);
  EXPECT_EQ(get_u32(OBJ + LO_HANDLES), 0x10003u);
}

TEST_F(LobjPose, StepRaisesQueuedEventsThenTicks) {
  put_words(OBJ + LO_EVENTS, {0 | 3 << 7, 2 | 4 << 7});
  put_u32(OBJ + LO_EVENT_COUNT, 2);
  put_u32(OBJ + LO_RUNNER, 0x726000);
  recorders(0x726100, 0x0ea000);
  put_u32(0x726000, 0x726100);
  call(0x16ad60, OBJ, 0.5f);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_BASIC_STEP).at(0).f, 0.5f);
  const auto raised = ops_of(OBJ, LO_SLOT_RAISE);
  ASSERT_EQ(raised.size(), 2u);
  EXPECT_EQ(raised[0].a[0], 3u);
  EXPECT_EQ(raised[1].a[0], 4u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_FIRED).at(0).a[0], 3u);  // kind 0 by the tick
  EXPECT_EQ(get_u32(OBJ + LO_EVENT_COUNT), 1u);
  EXPECT_EQ(ops_of(0x726000, LORUNNER_SLOT_STEP).size(), 1u);
  ops.clear();
  put_u8(OBJ + LO_F488, LO_F488_SUSPENDED);
  call(0x16ad60, OBJ, 0.5f);
  EXPECT_TRUE(ops.empty());
  call(0x16ae40, OBJ);  // no component: nothing
}

TEST_F(LobjPose, WorldLinkAndUnlinkingEverything) {
  put_u8(OBJ + LO_F488, 0);
  put_u8(OBJ + LO_F495, 0);
  put_u32(OBJ + LO_MODE_WORD, 3);
  recorders(0x5a6000, 0x0ee000, 8);  // the world list's own operations
  put_u32(LO_WORLD_LIST, 0x5a6000);
  call(0x16aab0, OBJ);
  EXPECT_EQ(get_u32(LO_WORLD_LIST + CMGR_CHAIN), OBJ + LO_LINK10);
  EXPECT_EQ(get_u8(OBJ + LO_F488), 0x08);
  EXPECT_EQ(get_u8(OBJ + LO_F495), 0x01);
  EXPECT_EQ(get_u32(OBJ + LO_MODE_WORD), 0u);
  lobjlist_enabled_push(ctx, OBJ);
  call(0x16ab20, OBJ);
  EXPECT_EQ(ops_of(LO_WORLD_LIST, 12).at(0).a[0], OBJ + LO_LINK10);  // the component lists let go
  EXPECT_FALSE(on_enabled_list(OBJ));
}

// An object unlinked from the global object list and then torn down leaves twice: the second
// leaving finds nothing left to undo and disturbs no other object's links. The world list is the
// real link manager; its table is game data, whose detach here takes the link off the manager's
// chain as obj_link_unlink does.
TEST_F(LobjPose, LeavingTwiceUndoesNothingMore) {
  constexpr u32 DETACH = 0x0ef00c;
  linkmgr_construct(ctx, LO_WORLD_LIST);
  put_u32(LINK_MANAGER_VTABLE + CMGR_SLOT_DETACH, DETACH);
  u32 detaches = 0;
  on_call(DETACH, [&](GuestContext& c) {
    ++detaches;
    obj_link_unlink(c, reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2));
  });
  for (u32 table : {UPDSUB_TABLE, VOLUME_POOL_TABLE, BODY_POOL_TABLE}) recorders(table, 0x0ed000 + table - BODY_POOL_TABLE, 8);
  create_world_pools(ctx, 2);
  made(OBJ2);
  for (u32 o : {OBJ, OBJ2}) {
    call(0x16aab0, o);
    lobjlist_enabled_push(ctx, o);
  }
  const u32 element = pool188_take(ctx, LO_POOL188);
  put_u32(OBJ + LO_ELEMENT, element);
  for (u32 run = 0; run < 2; ++run) {
    call(0x16ab20, OBJ);
    EXPECT_EQ(detaches, 1u) << run;
    EXPECT_EQ(get_u32(LO_WORLD_LIST + CMGR_CHAIN), OBJ2 + LO_LINK10) << run;
    EXPECT_EQ(get_u32(OBJ2 + LO_LINK10 + CLINK_OWNER), OBJ2) << run;
    EXPECT_EQ(get_u32(OBJ + LO_ELEMENT), 0u) << run;
    EXPECT_FALSE(on_enabled_list(OBJ)) << run;
    EXPECT_TRUE(on_enabled_list(OBJ2)) << run;
  }
  // The element went back once: the pool hands it out once more, and then its other one.
  EXPECT_EQ(pool188_take(ctx, LO_POOL188), element);
  EXPECT_NE(pool188_take(ctx, LO_POOL188), element);
}

class LobjOwned : public LobjTest {
 protected:
  void SetUp() override {
    LobjTest::SetUp();
    made();
    put_vec4(OFFSET, {1, 2, 3, 9});
    put_vec4(ANGLES, {0, 0, 0, 0});
  }
  u32 go464_count() { return (get_u8(OBJ + LO_F491) >> 1) & 15; }
  u32 part_count() { return (get_u8(OBJ + LO_F491) >> 5) & 3; }
};

TEST_F(LobjOwned, EffectObjectsUpToEightStartedByLevel) {
  // The parts hang on a point of the owner's model; no sound bank, so starting one plays nothing.
  put_u32(OBJ + LO_MODEL, model(0, 0));
  put_u8(OBJ + LO_F491, 0x81);
  const u32 kinds[9] = {0, 1, 2, 3, 4, 1, 2, 3, 0};
  for (u32 k : kinds) call(0x16a450, OBJ, 11u, 12u, k, OFFSET, ANGLES, u32(-1), 17u);
  EXPECT_EQ(go464_count(), 8u);
  EXPECT_EQ(get_u8(OBJ + LO_F491) & 0x81, 0x81);
  auto part = [&](u32 i) { return get_u32(OBJ + LO_GO464 + 4 * i); };
  for (u32 i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(get_u32(part(i) + GOBJ_DESCRIPTOR), GO464_CLASS);
    EXPECT_EQ(get_u32(part(i) + GO464_OWNER), OBJ);
    EXPECT_EQ(get_u32(part(i) + GO464_STATE), u32(GO464_ATTACHED));
    EXPECT_EQ(get_u32(part(i) + GO464_MODE), kinds[i]);
    EXPECT_EQ(get_u32(part(i) + GO464_EVENT), 17u);  // the last argument, on the stack
  }
  struct Case {
    u32 bits;
    std::vector<u32> admitted;  // kinds
  };
  for (const Case& k : std::vector<Case>{{0, {0}}, {0x20000, {0, 1}}, {0x40000, {0, 1, 2}}, {0x80000, {0, 1, 2, 3}}}) {
    SCOPED_TRACE(k.bits);
    std::set<u32> started;
    for (u32 n = 0; n < 64; ++n) {
      cue_test::clear_cue_requests();
      EXPECT_EQ(call<u32>(0x16a570, OBJ, k.bits), 1u);
      // The one started breaks off (and its owner asks for the part's cue); it is hung back for
      // the next draw.
      u32 flying = 0;
      for (u32 i = 0; i < 8; ++i) {
        if (get_u32(part(i) + GO464_STATE) != u32(GO464_FLYING)) continue;
        ++flying;
        started.insert(get_u32(part(i) + GO464_MODE));
        put_u32(part(i) + GO464_STATE, u32(GO464_ATTACHED));
      }
      EXPECT_EQ(flying, 1u);
      EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{GO464_CUE});
    }
    EXPECT_EQ(started, std::set<u32>(k.admitted.begin(), k.admitted.end()));
  }
  // Busy objects are no candidates.
  for (u32 i = 0; i < 8; ++i) put_u32(part(i) + LO_GO464_STATE, 1);
  cue_test::clear_cue_requests();
  EXPECT_EQ(call<u32>(0x16a570, OBJ, 0x80000u), 0u);
  EXPECT_TRUE(cue_test::requested_cues().empty());
}

TEST_F(LobjOwned, AttachedPartsSwitchOnAndOff) {
  model(0, 0);
  put_u32(OBJ + LO_MODEL, MODEL);
  keyed_record(3, 2, 5, {{2000, 0x7a0000}});
  put_u32(0x7a0000 + LAP_ENTRY_RESOURCE, 0x7a1000);
  res_prepared_mark(0x7a1000);  // stands for a draw resource the directory prepared
  put_string(LO_PART_NAME, "part");
  put_u8(OBJ + LO_F491, 0x9f);
  for (u32 i = 0; i < 3; ++i) call(0x16a6e0, OBJ, 2, 5, 0u, 4u + i, OFFSET, ANGLES);
  EXPECT_EQ(part_count(), 2u);
  EXPECT_EQ(get_u8(OBJ + LO_F491) & 0x9f, 0x9f);
  const u32 p = get_u32(OBJ + LO_ATTACHED_PARTS);
  EXPECT_EQ(get_u32(p + LO_VTABLE), LAP_VTABLE);
  EXPECT_EQ(get_u32(p + LO_DESCRIPTOR), LAP_CLASS);
  EXPECT_EQ(get_u32(p + LAP_RESOURCE), 0x7a0000u);
  EXPECT_EQ(get_u32(p + LAP_INDEX), 4u);
  EXPECT_EQ(get_string(get_u32(p + GOBJ_NAME)), "part");
  EXPECT_EQ(get_u32(p + LAP_DRAW_ITEM + DITEM_RESOURCE), 0x7a1000u);
  // Its placer took the local matrix: no turn, the offset as translation.
  const auto placed = ops_of(get_u32(get_u32(p + GOBJ_LINK_HELPER) + LO_HELPER_OBJECT), LO_PLACER_SLOT_LOCAL);
  ASSERT_EQ(placed.size(), 1u);
  // Switching: one past the last does nothing, -1 switches all, twice on is once.
  call(0x16a840, OBJ, 1u, 2);
  EXPECT_EQ(get_u8(p + LAP_ON), 0);
  call(0x16a840, OBJ, 1u, -1);
  call(0x16a840, OBJ, 1u, 0);
  const u32 q = get_u32(OBJ + LO_ATTACHED_PARTS + 4);
  EXPECT_EQ(get_u8(p + LAP_ON), 1);
  EXPECT_EQ(get_u8(q + LAP_ON), 1);
  const u32 placer = get_u32(get_u32(p + GOBJ_LINK_HELPER) + LO_HELPER_OBJECT);
  EXPECT_EQ(ops_of(placer, LO_PLACER_SLOT_HANG).size(), 1u);
  call(0x16a840, OBJ, 0u, 1);
  EXPECT_EQ(get_u8(q + LAP_ON), 0);
  EXPECT_EQ(get_u8(p + LAP_ON), 1);
  EXPECT_EQ(ops_of(q, LO_PLACER_SLOT_LOCAL).at(0).a[0], 0u);  // detached
}

TEST_F(LobjOwned, ModelChildrenHangOnModelPoints) {
  model(0, 0);
  put_u32(OBJ + LO_MODEL, MODEL);
  put_string(LO_CHILD_NAME, "child");
  for (u32 i = 0; i < 3; ++i) call(0x16a920, OBJ, -1, 1, 6u, OFFSET, ANGLES);
  EXPECT_EQ((get_u8(OBJ + LO_F495) >> 2) & 3, 2u);
  const u32 child = get_u32(OBJ + LO_CHILDREN);
  for (u32 k = 0; k < 2; ++k) {
    const u32 made_child = get_u32(OBJ + LO_CHILDREN + 4 * k);
    EXPECT_EQ(get_u32(made_child + GOBJ_DESCRIPTOR), ATTOBJ_CLASS);
    EXPECT_EQ(get_u32(made_child + ATTOBJ_MODEL), 0u);  // a negative key: no resource, no model
  }
  EXPECT_EQ(get_string(get_u32(child + GOBJ_NAME)), "child");
  const u32 placer = get_u32(get_u32(child + GOBJ_LINK_HELPER) + LO_HELPER_OBJECT);
  const auto hung = ops_of(placer, LO_PLACER_SLOT_HANG);
  ASSERT_EQ(hung.size(), 1u);
  EXPECT_EQ(hung[0].a[0], get_u32(get_u32(OBJ + GOBJ_LINK_HELPER) + LO_HELPER_OBJECT));
}

TEST_F(LobjOwned, PartsRecordSetUpAndReset) {
  const u32 parts = OBJ + LO_PARTS;
  call(0x17b330, parts, OBJ);
  EXPECT_EQ(get_u32(parts + LOPARTS_OWNER), OBJ);
  const u32 array = get_u32(parts + LOPARTS_ARRAY);
  ASSERT_NE(array, 0u);
  for (u32 k = 0; k < 4; ++k) {
    const u32 part = get_u32(array + 4 * k);
    ASSERT_NE(part, 0u);
    for (u32 f : {60u, 64u, 72u, 148u}) EXPECT_EQ(get_u32(part + f), 0u);
  }
  put_words(parts, {array, 1, 2, 3});
  EXPECT_EQ(call<u32>(0x17b310, parts), parts);
  EXPECT_EQ(get_u32(parts), array);
  for (u32 f : {4u, 8u, 12u}) EXPECT_EQ(get_u32(parts + f), 0u);
}

}  // namespace
}  // namespace lobj_test
