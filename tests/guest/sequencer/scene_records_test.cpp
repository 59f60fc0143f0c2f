// Scene records of the slot's camera, sound and manager, and the list-3 record loaders.
#include "tests/guest/sequencer/list1_fixture.h"

namespace seq_test {
namespace scene_records_test {

using namespace guest;
using namespace list1_fixture;

using SlotRecords = ListOne;

TEST_F(SlotRecords, CameraRecordsActOnlyForACameraSlot) {
  const u32 v = s + SEQSLOT_VIEW;
  const u32 entries[] = {0x1dc640, 0x1dc7d0, 0x1dc830, 0x1dc880, 0x1dc990};
  put_u32(v + SEQVIEW_ORIENT, 7);
  calls.clear();
  // The seven body words make the record 32 bytes long, enough for the longest of these entries,
  // 0x1dc640, which reads up to byte 28. The closed gate and not a short record must therefore be
  // what stops them.
  for (u32 entry : entries) load(entry, {0, 0, 0, 0, 0, 1, 0});
  EXPECT_EQ(get_u32(v + SEQVIEW_ORIENT), 7u);
  EXPECT_TRUE(calls.empty());
  for (u32 at : {SEQVIEW_POS, SEQVIEW_ROT, SEQVIEW_FOV, SEQVIEW_TARGET, SEQVIEW_PARAM})
    EXPECT_EQ(get_u32(v + at + SEQTRK_NEXT), 0u);
  // Module mode or a camera scene opens the gate.
  for (u8 module : {u8(1), u8(0)}) {
    SCOPED_TRACE(int(module));
    // Each round sets one condition and clears the other, which shows that either is enough by
    // itself.
    put_u8(s + SEQSLOT_FLAGS_A, module ? SEQA_MODULE : 0);
    put_u8(get_u32(s + SEQSLOT_SCENE) + SEQSCENE_WORLD_ITEM, module ? 0 : 1);
    // 7 is a value neither entry stores: 0x1dc7d0 leaves 0 here and 0x1dc880 leaves 1, so both
    // writes can be seen.
    put_u32(v + SEQVIEW_ORIENT, 7);
    load(0x1dc7d0, {2, 0});
    EXPECT_EQ(get_u32(v + SEQVIEW_ORIENT), 0u);  // even without keys
    load(0x1dc880, {2, 0, 0});
    EXPECT_EQ(get_u32(v + SEQVIEW_ORIENT), 1u);
    load(0x1dc830, {1});
    // Keys are used in place, not copied: the track points into the record, behind the 4 byte
    // header and the count word.
    EXPECT_EQ(get_u32(v + SEQVIEW_FOV + SEQTRK_NEXT), REC + 8);
    load(0x1dc990, {1});
    EXPECT_EQ(get_u32(v + SEQVIEW_PARAM + SEQTRK_NEXT), REC + 8);
  }
}

TEST_F(SlotRecords, CameraPathKeysFollowTheRecordSize) {
  const u32 v = s + SEQSLOT_VIEW;
  put_u8(s + SEQSLOT_FLAGS_A, SEQA_MODULE);
  world_items["yard"] = 4;
  // One key: at +32 when the record is 64 bytes long, else at +28.
  for (u32 size : {64u, 60u}) {
    SCOPED_TRACE(size);
    calls.clear();
    const u32 keys = size == 64 ? REC + 32 : REC + 28;
    // The first body word is the name "yard", low byte first. The kind, 2, is at +20 and the key
    // count, 1, at +24.
    put_record(REC, 99, {0x64726179, 0, 0, 0, 2, 1});
    // The size is overwritten because it alone selects the key offset; the fields in front of the
    // keys are the same in both layouts.
    put_u16(REC, u16(size));
    put_words(keys, {1, 0, f32_bits(4), f32_bits(5), f32_bits(6)});
    put_u32(s + SEQSLOT_RECORD, REC);
    // A frame scaled by 2 makes the reset to the identity visible.
    put_mat4(v + SEQVIEW_FRAME, {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}});
    call<void>(0x1dc640, s, REC, 99u);
    EXPECT_EQ(get_u32(v + SEQVIEW_POS + SEQTRK_NEXT), keys);
    // The first key's value is copied out while the record loads, so the position is valid before
    // any update has run.
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(get_f32(v + SEQVIEW_POS_VALUE + 4 * i), f32(4 + i));
    EXPECT_EQ(get_u32(v + SEQVIEW_ITEM), 4u);
    EXPECT_EQ(get_mat4(v + SEQVIEW_FRAME), IDENTITY);
    EXPECT_EQ(manager_calls(24).at(0).a[1], 4u);
    EXPECT_EQ(manager_calls(28).size(), 1u);
    // The manager must be told the item, call 24, before call 28 is made.
    EXPECT_EQ(order_of({MGR_FN + 24, MGR_FN + 28}), (std::vector<u32>{MGR_FN + 24, MGR_FN + 28}));
  }
  // A placed scene uses its own item; kind 6 reserves the curve buffer in the arena.
  put_u32(s + SEQSLOT_PLACE_MODE, 2);
  put_u32(s + SEQSLOT_PLACE_ITEM, 9);
  // The count is 0 here, so the curve buffer follows from kind 6 and not from any keys.
  load(0x1dc640, {0x64726179, 0, 0, 0, 6, 0});
  EXPECT_EQ(get_u32(v + SEQVIEW_ITEM), 9u);  // not the named "yard" (4)
  EXPECT_NE(get_u32(v + SEQVIEW_POS + SEQTRK_SPLINE), 0u);
}

TEST_F(SlotRecords, SnapshotSoundAndManagerNumbers) {
  const u32 v = s + SEQSLOT_VIEW;
  world_items["hall"] = 5;
  // The position is at +4, the rotation at +16 and the name at +32, directly after these seven
  // words.
  put_record(REC, 99, {f32_bits(1), f32_bits(2), f32_bits(3), 0, 0, f32_bits(0.6f),
                       f32_bits(0.8f)});
  put_string(REC + 32, "hall");
  put_u32(s + SEQSLOT_RECORD, REC);
  call<void>(0x1dc9e0, s, REC, 99u);  // not gated
  EXPECT_EQ(get_u8(v + SEQVIEW_SNAP), 1u);
  EXPECT_EQ(get_vec4(v + SEQVIEW_SNAP_POS), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_vec4(v + SEQVIEW_SNAP_ROT), (Vec4{0, 0, 0.6f, 0.8f}));
  EXPECT_EQ(get_u16(v + SEQVIEW_SNAP_ITEM), 5u);
  ready_bank(3, {{.id = 4, .kind = sound_test::K_PLAIN}});  // the bank's event (game data)
  // The words are bank and event. A 0 in either one plays nothing, although bank 3 is ready.
  load(0x1dc5e0, {0, 3});
  load(0x1dc5e0, {3, 0});
  EXPECT_TRUE(playing().empty());
  load(0x1dc5e0, {3, 4});
  ASSERT_EQ(playing(), (std::vector<std::pair<u32, u32>>{{3, 4}}));
  // Not positioned, at the event's own levels.
  const u32 inst = sound_instance_at(sound_test::M, 0);
  EXPECT_EQ(get_u8(inst + SI_FLAGS) & SIF_POSITIONAL, 0);
  EXPECT_EQ(get_f32(inst + SI_EVENT_VOLUME_L), 0.0f);
  manager_results[32] = [](GuestContext&) { return 0x1234u; };
  put_record(REC, 99, {f32_bits(1), f32_bits(2), f32_bits(3), f32_bits(4), f32_bits(5)});
  // The manager's result is passed through as the entry's own. Its call gets the record's five
  // floats in order, followed by a 0.
  EXPECT_EQ(call<u32>(0x1dc960, s, REC, 99u), 0x1234u);
  const Call k = manager_calls(32).at(0);
  EXPECT_EQ((std::vector<f32>(k.f.begin(), k.f.end())), (std::vector<f32>{1, 2, 3, 4, 5, 0}));
}

// A record at the end of guest memory whose fields pass it (scene data at its end) is passed
// over: nothing of it is read there, and the slot's camera, sound and manager are left alone.
TEST_F(SlotRecords, RecordsWhoseFieldsPassTheEndOfMemoryArePassedOver) {
  const u32 v = s + SEQSLOT_VIEW;
  // Module mode opens the camera gate. Otherwise the camera entries would do nothing anyway and
  // the memory check would go untested.
  put_u8(s + SEQSLOT_FLAGS_A, SEQA_MODULE);
  struct Case {
    u32 entry, fields;  // the fields' bytes from the record's start
  };
  const Case cases[] = {{0x1dc9e0, 32}, {0x1dc5e0, 12}, {0x1dc7d0, 12}, {0x1dc830, 8},
                        {0x1dc880, 16}, {0x1dc990, 8},  {0x1dc960, 24}, {0x1dc640, 28}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.entry);
    // The last field word is placed just past the end. With 12 bytes of fields the record starts
    // at RAM_SIZE - 8: header and first word fit, the second would be read at RAM_SIZE.
    const u32 at = RAM_SIZE - (k.fields - 4);
    // The header claims the full length, so the size field gives no reason to pass the record
    // over.
    put_u16(at, u16(k.fields));
    put_u32(s + SEQSLOT_RECORD, at);
    put_u32(v + SEQVIEW_ORIENT, 7);
    calls.clear();
    call<void>(k.entry, s, at, 99u);
    EXPECT_EQ(get_u8(v + SEQVIEW_SNAP), 0u);
    EXPECT_EQ(get_u32(v + SEQVIEW_ORIENT), 7u);
    for (u32 track : {SEQVIEW_POS, SEQVIEW_ROT, SEQVIEW_FOV, SEQVIEW_TARGET, SEQVIEW_PARAM})
      EXPECT_EQ(get_u32(v + track + SEQTRK_NEXT), 0u);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(playing().empty());
  }
}

// ---- list 3 ----

class ListThreeRecords : public ListOne {
 protected:
  void SetUp() override {
    ListOne::SetUp();
    // The format for object names: a member with id 5 gets an object called "o5".
    put_string(0x381140, "o%d");
    // Manager operation 56 makes the object; the tests replace this result to let creation fail.
    manager_results[56] = [](GuestContext&) { return OBJ; };
  }
  // Plants a list-3 creator record, body words first and the name behind them, runs it and returns
  // the list head. That is the new member if one was made, otherwise the previous head.
  u32 create3(u16 tag, std::initializer_list<u32> body, const char* name = "hall") {
    put_record(REC, tag, body);
    const u32 end = REC + 4 + 4 * u32(body.size());
    put_string(end, name);
    // The size has to take in the name as well, for which 8 bytes are allowed; "hall" and its
    // terminator need 5.
    put_u16(REC, u16(end + 8 - REC));
    put_u32(s + SEQSLOT_RECORD, REC);
    call<void>(0x1def00, s, REC, u32(tag));
    return get_u32(s + SEQSLOT_HEAD_L3);
  }
  const u32 P[3] = {f32_bits(1), f32_bits(2), f32_bits(3)};
  const u32 Q[4] = {0, 0, f32_bits(0.6f), f32_bits(0.8f)};
};

// The tag decides where the creation words are: 1300 has its third word in front of the other two,
// 1280 has an extra word behind them that goes to manager operation 100, and 1024 passes 0 as the
// third.
TEST_F(ListThreeRecords, CreatorLayoutsByTag) {
  const struct {
    u16 tag;
    std::vector<u32> head;  // before the position
    std::array<u32, 3> words;
    bool after_register;
  } cases[] = {
      {1280, {5, 0x11, 0xa1, 0xa2, 0xa5}, {0xa1, 0xa2, 0}, true},
      {1300, {5, 0x11, 0xa3, 0xa1, 0xa2}, {0xa1, 0xa2, 0xa3}, false},
      {1024, {5, 0x11, 0xa1, 0xa2}, {0xa1, 0xa2, 0}, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.tag);
    calls.clear();
    std::vector<u32> body = k.head;
    // The pose follows the head directly, so its offset moves with the tag: +24 after the five
    // head words of 1280, +20 after the four of 1024.
    body.insert(body.end(), {P[0], P[1], P[2], Q[0], Q[1], Q[2], Q[3]});
    put_record(REC, k.tag, {});
    for (size_t i = 0; i < body.size(); ++i) put_u32(REC + 4 + 4 * u32(i), body[i]);
    const u32 end = REC + 4 + 4 * u32(body.size());
    put_string(end, "hall");
    put_u16(REC, u16(end + 8 - REC));
    put_u32(s + SEQSLOT_RECORD, REC);
    call<void>(0x1def00, s, REC, u32(k.tag));
    const u32 m = get_u32(s + SEQSLOT_HEAD_L3);
    const Call cr = manager_calls(56).at(0);
    EXPECT_EQ((std::array<u32, 3>{cr.a[1], cr.a[2], cr.a[3]}), k.words);
    EXPECT_EQ(manager_calls(52).at(0).a[1], 0x11u);
    EXPECT_EQ(get_u32(m + SEQL3_ID), 5u);
    EXPECT_EQ(get_f32(m + SEQL3_POS_VALUE), 1.0f);
    EXPECT_EQ(get_f32(m + SEQL3_POS_VALUE + 8), 3.0f);
    EXPECT_EQ(get_f32(m + SEQL3_ROT_VALUE + 12), 0.8f);
    EXPECT_EQ(get_u32(m + SEQL3_OBJECT), OBJ);
    // Nothing was found under 0x11 by operation 52, which is why operation 56 was asked for an
    // object.
    EXPECT_EQ(get_u32(m + SEQL3_FOUND), 0u);
    EXPECT_EQ(get_string(get_u32(OBJ + GOBJ_NAME)), "o5");
    EXPECT_EQ(get_vec4(OBJ + GOBJ_POSITION), (Vec4{1, 2, 3, 1}));
    EXPECT_EQ(calls_to(OBJ_FN + GOBJ_SLOT_SET_PROPERTY).at(0).a[1], 5u);  // "hall"
    EXPECT_EQ(manager_calls(60).at(0).a[2], 0u);
    ASSERT_EQ(manager_calls(100).size(), k.after_register ? 1u : 0u);
    if (k.after_register) {
      EXPECT_EQ(manager_calls(100)[0].a[2], 0xa5u);
    }
  }
  // The slot is not cleared between the cases, so their three members add up.
  EXPECT_EQ(get_u32(s + SEQSLOT_COUNT_L3), 3u);
}

TEST_F(ListThreeRecords, ExistingObjectsKeepTheirPoseAndGetParts) {
  // The lookup now finds an object, so none is made, and its own pose of 7, 8, 9 wins over the 1,
  // 2, 3 in the record.
  manager_results[52] = [](GuestContext&) { return OBJ; };
  manager_results[68] = [](GuestContext&) { return 2u; };
  put_vec4(OBJ + GOBJ_POSITION, {7, 8, 9, 1});
  put_vec4(OBJ + GOBJ_VECTOR2, {0, 0, 0, 0});
  const u32 before = get_u32(s + SEQSLOT_ARENA_BYTES);
  const u32 m = create3(1024, {5, 0x11, 0, 0, P[0], P[1], P[2], Q[0], Q[1], Q[2], Q[3]});
  EXPECT_TRUE(manager_calls(56).empty());
  EXPECT_EQ(get_u32(m + SEQL3_FOUND), OBJ);
  EXPECT_EQ(get_f32(m + SEQL3_POS_VALUE), 7.0f);
  EXPECT_EQ(get_f32(m + SEQL3_POS_VALUE + 8), 9.0f);
  EXPECT_NEAR(get_f32(m + SEQL3_ROT_VALUE + 12), 1.0f, 1e-5f);  // zero angles
  // This argument is 1 for an object that was found and 0 for one that was made.
  EXPECT_EQ(manager_calls(60).at(0).a[2], 1u);
  EXPECT_EQ(get_u32(m + SEQL3_PART_COUNT), 2u);
  const u32 parts = get_u32(m + SEQL3_PARTS);
  ASSERT_NE(parts, 0u);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(get_u8(parts + 92 * i + SEQL3P_POS_ON), 0u);
    EXPECT_EQ(get_u32(parts + 92 * i + SEQL3P_ROT + SEQTRK_OUT + 12), 0u);  // a plain clear
  }
  // Two parts of 92 bytes are 184, rounded up to 192 in the arena; the other 256 are taken besides
  // the parts.
  EXPECT_EQ(get_u32(s + SEQSLOT_ARENA_BYTES) - before, 256u + 192u);
  // A part count the arena cannot hold leaves the member without parts.
  manager_results[68] = [](GuestContext&) { return 0x4000000u; };
  // 0x4000000 parts of 92 bytes come to 0x170000000, which does not even fit 32 bits. The member
  // is still created, with a part count of 0 to match its null array.
  const u32 big = create3(1024, {6, 0x11, 0, 0, P[0], P[1], P[2], Q[0], Q[1], Q[2], Q[3]});
  EXPECT_EQ(get_u32(big + SEQL3_PART_COUNT), 0u);
  EXPECT_EQ(get_u32(big + SEQL3_PARTS), 0u);
  // A manager that makes no object: no member.
  manager_results[52] = [](GuestContext&) { return 0u; };
  manager_results[56] = [](GuestContext&) { return 0u; };
  create3(1024, {7, 0x11, 0, 0, P[0], P[1], P[2], Q[0], Q[1], Q[2], Q[3]});
  // The head and the count are as before, so a failed creation leaves no half linked member
  // behind.
  EXPECT_EQ(get_u32(s + SEQSLOT_HEAD_L3), big);
  EXPECT_EQ(get_u32(s + SEQSLOT_COUNT_L3), 2u);
}

TEST_F(ListThreeRecords, TrackRecordsPlaceTheObjectAtOnce) {
  manager_results[68] = [](GuestContext&) { return 2u; };
  const u32 m = create3(1024, {5, 0x11, 0, 0, P[0], P[1], P[2], Q[0], Q[1], Q[2], Q[3]});
  world_items["yard"] = 4;
  put_u32(m + SEQL3_PLACE_MODE, 2);
  put_mat4(m + SEQL3_PLACE_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
  // Creating the member already set the item property for "hall"; clearing the log makes the track
  // record's call the first one.
  calls.clear();
  put_record(REC, 99, {5, 0x64726179, 0, 0, 0, 2, 1, 1, 0, f32_bits(4), f32_bits(5), f32_bits(6)});
  put_u32(s + SEQSLOT_RECORD, REC);
  call<void>(0x1df380, s, REC, 99u);
  EXPECT_EQ(get_u32(m + SEQL3_ITEM), 4u);
  EXPECT_EQ(calls_to(OBJ_FN + GOBJ_SLOT_SET_PROPERTY).at(0).a[1], 4u);
  // The key 4, 5, 6 goes through the placement matrix, which moves x by 10, giving 14, 5, 6.
  EXPECT_EQ(get_vec4(OBJ + GOBJ_POSITION), (Vec4{14, 5, 6, 1}));
  EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_REFRESH), 1u);
  // No keys: the item, but no move; a placed scene's item wins over the name.
  calls.clear();
  put_u32(s + SEQSLOT_PLACE_MODE, 2);
  put_u32(s + SEQSLOT_PLACE_ITEM, 9);
  // The word at +28 is the key count: header, id, name, three zero words and the kind come before
  // it.
  put_u32(REC + 28, 0);
  call<void>(0x1df380, s, REC, 99u);
  EXPECT_EQ(get_u32(m + SEQL3_ITEM), 9u);
  EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_REFRESH), 0u);
  // Rotation: bound, and the object told.
  load(0x1df510, {5, 2, 1, 1, 0, 0, 0, 0, f32_bits(1)});
  // The keys begin after the header, id, kind and count. Part records carry a part index as well,
  // so theirs begin at +20.
  EXPECT_EQ(get_u32(m + SEQL3_ROT + SEQTRK_NEXT), REC + 16);
  EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_REFRESH), 1u);
  // Parts: in range only.
  const u32 parts = get_u32(m + SEQL3_PARTS);
  load(0x1df600, {5, 2, 1, 1});
  EXPECT_EQ(get_u8(parts + 92 + SEQL3P_POS_ON), 1u);
  EXPECT_EQ(get_u32(parts + 92 + SEQL3P_POS + SEQTRK_NEXT), REC + 20);
  load(0x1df6f0, {5, 2, 0, 1});
  EXPECT_EQ(get_u8(parts + SEQL3P_ROT_ON), 1u);
  EXPECT_EQ(get_u32(parts + SEQL3P_ROT + SEQTRK_NEXT), REC + 20);
  // Index 2 equals the part count, the first value out of range. The checks below read where a
  // third part's flags would be, to show that nothing was written past the array.
  load(0x1df600, {5, 2, 2, 1});
  load(0x1df6f0, {5, 2, 2, 1});
  EXPECT_EQ(get_u8(parts + 2 * 92 + SEQL3P_POS_ON), 0u);
  EXPECT_EQ(get_u8(parts + 2 * 92 + SEQL3P_ROT_ON), 0u);
}

TEST_F(ListThreeRecords, CommandsSwitchesAndRestoreState) {
  const u32 m = create3(1024, {5, 0x11, 0, 0, P[0], P[1], P[2], Q[0], Q[1], Q[2], Q[3]});
  put_record(REC, 99, {5});
  // This entry returns the member whose id is the record's first body word.
  EXPECT_EQ(call<u32>(0x1df5f0, s, REC, 99u), m);
  calls.clear();
  put_u8(COMP + COMP2_B68, 0);
  load(0x1df780, {5, 7});
  EXPECT_EQ(get_u8(COMP + COMP2_B68), 1);  // the member object's component 2
  // Record order and argument order differ: 0xb and 0xc change places, 0xdead is not among the
  // arguments, and the last argument is 1 where the record has 3.
  load(0x1df7e0, {5, 0xa, 0xdead, f32_bits(2.5f), 0xc, 0xb, 3});
  const Call k = manager_calls(80).at(0);
  EXPECT_EQ((std::vector<u32>{k.a[1], k.a[2], k.a[3], k.a[4], k.a[5]}),
            (std::vector<u32>{OBJ, 0xa, 0xb, 0xc, 1}));
  EXPECT_EQ(k.f[0], 2.5f);
  load(0x1df860, {5, 0});
  // Any nonzero word is meant to count as on, hence 2: it reaches object operation 60, while 0
  // reaches 64.
  load(0x1df860, {5, 2});
  EXPECT_EQ(order_of({OBJ_FN + 60, OBJ_FN + 64}), (std::vector<u32>{OBJ_FN + 64, OBJ_FN + 60}));
  put_record(REC, 99, {5, f32_bits(1), f32_bits(2), f32_bits(3), 0, 0, 0, f32_bits(1)});
  put_string(REC + 36, "hall");
  put_u32(s + SEQSLOT_RECORD, REC);
  call<void>(0x1df8d0, s, REC, 99u);
  EXPECT_EQ(get_u8(m + SEQL3_RESTORE), 1u);
  // Loading the restore pose stores -1 as the index; the later 0x1df990 record is what supplies a
  // real one.
  EXPECT_EQ(s16(get_u16(m + SEQL3_RESTORE_INDEX)), -1);
  EXPECT_EQ(get_vec4(m + SEQL3_RESTORE_POS), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_vec4(m + SEQL3_RESTORE_ROT), (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(get_u16(m + SEQL3_RESTORE_ITEM), 5u);
  // The index is kept in 16 bits, so 0x10003 is stored as 3.
  load(0x1df990, {5, 0x10003});
  EXPECT_EQ(get_u16(m + SEQL3_RESTORE_INDEX), 3u);
  // A member the id does not name: nothing.
  calls.clear();
  // The slot's one member has id 5, so looking up 6 finds none and the object receives no call.
  load(0x1df860, {6, 1});
  EXPECT_TRUE(calls.empty());
}

}  // namespace scene_records_test
}  // namespace seq_test
