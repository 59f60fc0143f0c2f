// The list-5 actor records through ps2_call at their guest entries: an actor bound to a lent or
// a created object (named, placed, announced), its element array, the position, rotation and
// element track records with their immediate placement, and the final pose.
#include "tests/guest/math/sincos_table.h"
#include "tests/guest/sequencer/list1_fixture.h"

namespace seq_test {
namespace actor_records_test {

using namespace list1_fixture;

constexpr u32 ACT_CREATE = 0x1e0130, ACT_PATH = 0x1e04c0, ACT_TURN = 0x1e0650;
constexpr u32 ACT_ELEMENT = 0x1e0730, ACT_FINAL = 0x1e0830;

class ActorRecords : public ListOne {
 protected:
  void SetUp() override {
    ListOne::SetUp();
    test::plant_sincos_table();
    put_string(0x381198, "actor%d");
    manager_results[SEQ_HOST_OP_ACTOR_CREATE] = [](GuestContext&) { return OBJ; };
  }
  // The actor record: id, lookup key, creation key, element count, position, rotation, name.
  u32 actor(s32 id, u32 lookup, u32 elements) {
    put_record(REC, 99, {u32(id), lookup, 0x77, elements, f32_bits(1), f32_bits(2), f32_bits(3),
                         0, 0, f32_bits(0.6f), f32_bits(0.8f)});
    put_string(REC + 48, "hall");
    put_u16(REC, 56);
    put_u32(s + SEQSLOT_RECORD, REC);
    call<void>(ACT_CREATE, s, REC, 99u);
    return get_u32(s + SEQSLOT_HEAD_L5);
  }
};

TEST_F(ActorRecords, CreatedActorsAreNamedPlacedAndAnnounced) {
  put_u32(s + SEQSLOT_PLACE_MODE, 2);
  put_u32(s + SEQSLOT_PLACE_ITEM, 6);
  const u32 a = actor(5, 0x11, 3);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(manager_calls(SEQ_HOST_OP_ACTOR_FIND).at(0).a[1], 0x11u);
  EXPECT_EQ(manager_calls(SEQ_HOST_OP_ACTOR_CREATE).at(0).a[1], 0x77u);
  EXPECT_EQ(get_u32(a + SEQL3_ID), 5u);
  EXPECT_EQ(get_u32(a + SEQL3_OBJECT), OBJ);
  EXPECT_EQ(get_u32(a + SEQL3_FOUND), 0u);
  EXPECT_EQ(get_f32(a + SEQL3_POS_VALUE + 8), 3.0f);
  EXPECT_EQ(get_f32(a + SEQL3_ROT_VALUE + 12), 0.8f);
  EXPECT_EQ(get_u32(a + SEQL3_PLACE_MODE), 2u);
  EXPECT_EQ(get_u32(a + SEQL3_PLACE_ITEM), 6u);
  EXPECT_EQ(get_string(get_u32(OBJ + GOBJ_NAME)), "actor5");
  EXPECT_EQ(get_vec4(OBJ + GOBJ_POSITION), (Vec4{1, 2, 3, 1}));
  EXPECT_EQ(calls_to(OBJ_FN + GOBJ_SLOT_SET_PROPERTY).at(0).a[1], 5u);  // "hall"
  EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_REFRESH), 1u);
  const auto announce = manager_calls(SEQ_HOST_OP_ACTOR_ANNOUNCE);
  ASSERT_EQ(announce.size(), 1u);
  EXPECT_EQ(announce[0].a[1], OBJ);
  EXPECT_EQ(announce[0].a[2], 0u);
  EXPECT_EQ(get_u32(a + SEQL3_PART_COUNT), 3u);
  const u32 e = get_u32(a + SEQL3_PARTS);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(get_u32(e + 52 * 2 + SEQTRK_NEXT), 0u);
  EXPECT_EQ(get_u32(s + SEQSLOT_COUNT_L5), 1u);
}

TEST_F(ActorRecords, LentObjectsAreNeitherMadeNorNamed) {
  constexpr u32 LENT = 0x658000;
  manager_results[SEQ_HOST_OP_ACTOR_FIND] = [](GuestContext&) { return LENT; };
  const u32 a = actor(6, 0x12, 0);
  EXPECT_TRUE(manager_calls(SEQ_HOST_OP_ACTOR_CREATE).empty());
  EXPECT_EQ(get_u32(a + SEQL3_OBJECT), LENT);
  EXPECT_EQ(get_u32(a + SEQL3_FOUND), LENT);
  EXPECT_EQ(get_u32(LENT + GOBJ_NAME), 0u);
  EXPECT_EQ(manager_calls(SEQ_HOST_OP_ACTOR_ANNOUNCE).at(0).a[2], 1u);
  EXPECT_EQ(get_u32(a + SEQL3_PART_COUNT), 0u);
  EXPECT_EQ(get_u32(a + SEQL3_PARTS), 0u);
  // A host that neither lends nor makes an object: no actor.
  manager_results[SEQ_HOST_OP_ACTOR_FIND] = [](GuestContext&) { return 0u; };
  manager_results[SEQ_HOST_OP_ACTOR_CREATE] = [](GuestContext&) { return 0u; };
  EXPECT_EQ(actor(7, 0, 0), a);
  EXPECT_EQ(get_u32(s + SEQSLOT_COUNT_L5), 1u);
}

TEST_F(ActorRecords, TrackRecordsPlaceTheObjectThroughTheSceneFrame) {
  const u32 a = actor(5, 0x11, 2);
  world_items["yard"] = 4;
  put_u32(a + SEQL3_PLACE_MODE, 2);
  put_mat4(a + SEQL3_PLACE_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
  calls.clear();
  // Path: name "yard", kind 2, one key at (4, 5, 6).
  put_record(REC, 99, {5, 0x64726179, 0, 0, 0, 2, 1, 1, 0, f32_bits(4), f32_bits(5), f32_bits(6)});
  put_u32(s + SEQSLOT_RECORD, REC);
  call<void>(ACT_PATH, s, REC, 99u);
  EXPECT_EQ(get_u32(a + SEQL3_ITEM), 4u);
  EXPECT_EQ(get_u32(a + SEQL3_POS + SEQTRK_NEXT), REC + 32);
  EXPECT_EQ(calls_to(OBJ_FN + GOBJ_SLOT_SET_PROPERTY).at(0).a[1], 4u);
  EXPECT_EQ(get_vec4(OBJ + GOBJ_POSITION), (Vec4{14, 5, 6, 1}));
  EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_REFRESH), 1u);
  // No keys: no move; a placed slot's item wins over the name.
  calls.clear();
  put_u32(s + SEQSLOT_PLACE_MODE, 2);
  put_u32(s + SEQSLOT_PLACE_ITEM, 9);
  put_u32(REC + 28, 0);
  call<void>(ACT_PATH, s, REC, 99u);
  EXPECT_EQ(get_u32(a + SEQL3_ITEM), 9u);
  EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_REFRESH), 0u);
  // Turn: one key turns the object at once.
  load(ACT_TURN, {5, 2, 1, 1, 0, 0, 0, 0, f32_bits(1)});
  EXPECT_EQ(get_u32(a + SEQL3_ROT + SEQTRK_NEXT), REC + 16);
  EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_REFRESH), 1u);
  // Elements: only the one named, only in range.
  const u32 e = get_u32(a + SEQL3_PARTS);
  load(ACT_ELEMENT, {5, 2, 1, 1});
  EXPECT_EQ(get_u8(e + 52 + 48), 1u);
  EXPECT_EQ(get_u32(e + 52 + 44), 2u);
  EXPECT_EQ(get_u32(e + 52 + SEQTRK_NEXT), REC + 20);
  EXPECT_EQ(get_u8(e + 48), 0u);
  load(ACT_ELEMENT, {5, 2, 2, 1});
  EXPECT_EQ(get_u8(e + 2 * 52 + 48), 0u);
  // Records for an actor the slot does not have change nothing.
  calls.clear();
  load(ACT_TURN, {8, 2, 1, 1, 0, 0, 0, 0, f32_bits(1)});
  load(ACT_PATH, {8, 0, 0, 0, 0, 2, 1});
  EXPECT_TRUE(calls_to(OBJ_FN + GOBJ_SLOT_REFRESH).empty());
}

TEST_F(ActorRecords, FinalPoseIsKeptForTheFinish) {
  const u32 a = actor(5, 0x11, 0);
  world_items["yard"] = 0x10004;
  put_record(REC, 99, {5, 0xffff, f32_bits(7), f32_bits(8), f32_bits(9), 0, 0, f32_bits(0.6f),
                       f32_bits(0.8f)});
  put_string(REC + 40, "yard");
  put_u32(s + SEQSLOT_RECORD, REC);
  call<void>(ACT_FINAL, s, REC, 99u);
  EXPECT_EQ(get_u8(a + SEQL3_RESTORE), 1u);
  EXPECT_EQ(get_vec4(a + SEQL3_RESTORE_POS), (Vec4{7, 8, 9, 0}));
  EXPECT_EQ(get_vec4(a + SEQL3_RESTORE_ROT), (Vec4{0, 0, 0.6f, 0.8f}));
  EXPECT_EQ(get_u16(a + SEQL3_RESTORE_ITEM), 4u);
}

}  // namespace actor_records_test
}  // namespace seq_test
