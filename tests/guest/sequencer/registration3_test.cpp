// Every guest entry of the list-1 members, their records, the slot camera and sound records and
// the list-3 records is in the function table and does its own work when reached through it.
#include <functional>

#include "tests/guest/model_draw/anim_builder.h"
#include "tests/guest/sequencer/list1_fixture.h"

namespace seq_test {
namespace registration3_test {

using namespace guest;
using namespace list1_fixture;

using RecordRegistration = ListOneUpdate;

// The rows share one slot, one member m and the memory planted below, and they run in table order.
// Between rows the loop resets just the call log, the member's flags and its attachments. Whatever
// else a row plants, such as a manager result or a byte in COMP, stays for the rows after it, so a
// row that needs a known start value has to write it before calling its entry.
TEST_F(RecordRegistration, EveryEntryIsReachedThroughTheTable) {
  // Both addresses are read once, so node stays the effect node that m had before the first row
  // ran.
  const u32 v = s + SEQSLOT_VIEW, node = get_u32(m + SEQL1_EFFECT);
  put_u8(s + SEQSLOT_FLAGS_A, SEQA_MODULE);  // the camera records act
  // The records {7, 1, 2} and {1, 2} further down name this bank and event; changing either number
  // here means changing them there.
  ready_bank(1, {{.id = 2, .kind = sound_test::K_PLAIN}});  // the sound records' event
  put_u32(node + GOBJ_VTABLE, OBJ_TABLE);
  // Format for the names of created objects: scene_play_test puts "a%x" at this address and gets
  // "a7" for id 7.
  put_string(0x381140, "o%d");
  // The keys are byte offsets into the manager's table of operations, four bytes each, so 56 is
  // operation 14.
  manager_results[56] = [](GuestContext&) { return OBJ; };
  manager_results[88] = [](GuestContext&) { return OBJ; };
  manager_results[132] = [](GuestContext&) { return 0x77u; };
  manager_results[136] = [](GuestContext&) { return OBJ; };
  // Records name data by its offset from this block. The model image built at +0x4000 is reached
  // through a record word of 0x4000, and the string at +0x300 through 0x300.
  const u32 scene_block = get_u32(s + SEQSLOT_SCENE);
  model_test::Desc d;
  d.entries.push_back(model_test::Entry{});
  const model_test::Built res = model_test::build(d, scene_block + 0x4000);
  put_bytes(res.base, res.bytes);
  put_u32(MODEL + MO_INSTANCE, 0x65c000);
  put_u32(0x65c000 + MINST_BONE_MATRICES, 0x65d000);
  // Reads one mode field out of the member's flags. The loop sets the flags back to SEQL1F_LIVE
  // before a row runs, so a mode left by an earlier row cannot satisfy a check.
  auto mode_of = [&](u32 shift) { return seq_l1_mode(get_u32(m + SEQL1_FLAGS), shift); };
  // Reads the list head at the moment of use, so a row sees the member that make_l3 has just
  // created.
  auto l3 = [&] { return get_u32(s + SEQSLOT_HEAD_L3); };
  // Creates the list-3 member with id 5, which later records address through their first word. The
  // loader is called directly here, so the slot's current record is set by hand first, and the
  // record's tag is passed as the third argument.
  auto make_l3 = [&] {
    put_record(REC, 1024, {5, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    put_u32(s + SEQSLOT_RECORD, REC);
    call<void>(0x1def00, s, REC, 1024u);
  };
  constexpr u32 FAKE = 0x65e000;  // a planted member held by m
  // The address field serves just to label a failure. run makes the call itself, so an entry that
  // moves has to be changed in both.
  const struct {
    u32 address;
    std::function<void()> run;
  } entries[] = {
      {0x1dca80, [&] { EXPECT_EQ(get_u32(create(creator(9, 0x33)) + SEQL1_ID), 9u); }},
      {0x1dc360, [&] { put_u32(m + SEQL1_PLACE_MODE, 4); put_vec4(SCRATCH, {1, 2, 3, 4});
                       call<void>(0x1dc360, OUT, m, SCRATCH);
                       EXPECT_EQ(get_vec4(OUT), (Vec4{1, 2, 3, 4})); }},
      {0x1dc4a0, [&] { put_u32(m + SEQL1_PLACE_MODE, 4); put_vec4(SCRATCH, {0, 0, 0.6f, 0.8f});
                       // The input is a unit quaternion (0.36 + 0.64 = 1), and place mode 4 is
                       // expected to hand it back unchanged.
                       call<void>(0x1dc4a0, OUT, m, SCRATCH);
                       EXPECT_EQ(get_vec4(OUT), (Vec4{0, 0, 0.6f, 0.8f})); }},
      {0x1dbd40, [&] { put_u32(node + SEQL1_EFFECT_SLOT, 1); put_f32(node + SEQL1_NODE_TIMER, 5);
                       // The step is taken off the node's timer: 5 - 2 = 3.
                       update(2.0f); EXPECT_EQ(get_f32(node + SEQL1_NODE_TIMER), 3.0f); }},
      {0x1dc2c0, [&] { put_u8(m + SEQL1_START_POSE, 1); put_vec4(m + SEQL1_START_POS, {6, 6, 6, 0});
                       // The position is planted with w 0, yet the object is expected to end with
                       // w 1.
                       put_vec4(m + SEQL1_START_ROT, {0, 0, 0, 1}); call<void>(0x1dc2c0, m);
                       EXPECT_EQ(get_vec4(OBJ + GOBJ_POSITION), (Vec4{6, 6, 6, 1})); }},
      {0x1dd760, [&] { load(0x1dd760, {7, 1, 2, 4, 1, 0, 0, 0, 0, 0, 0});
                       EXPECT_EQ(get_u32(m + SEQL1_ATTACH), 1u); }},
      {0x1dda60, [&] { load(0x1dda60, {7, 1, 5, 1, 0, 0, 0, 0, 0, 0});
                       EXPECT_EQ(get_u32(m + SEQL1_ATTACH), 2u); }},
      {0x1de5d0, [&] { put_u32(FAKE + SEQL1_FLAGS, SEQL1F_HELD); put_u32(FAKE + SEQL1_OBJECT, OBJ);
                       // The 6 planted here matches the 6 in the record below. FAKE carries the
                       // held flag and nothing else, so flags of 0 afterwards show that it was let
                       // go.
                       put_words(m + SEQL1_ATTACH + 24, {3, FAKE, 6});
                       load(0x1de5d0, {7, 0, 6, 0, 0, 0, 0, 0, 0, 0});
                       EXPECT_EQ(get_u32(FAKE + SEQL1_FLAGS), 0u); }},
      {0x1de430, [&] { load(0x1de430, {7, 1, 0, 0, 0, 0, 0});
                       EXPECT_GE(s32(get_u32(node + SEQL1_EFFECT_SLOT)), 0); }},
      {0x1dd0a0, [&] { load(0x1dd0a0, {7, 0, 0, 0, 0, 2, 0}); EXPECT_EQ(mode_of(SEQL1F_MODE_A), 2u); }},
      {0x1dd240, [&] { load(0x1dd240, {7, 2, 0}); EXPECT_EQ(mode_of(SEQL1F_MODE_B), 2u); }},
      {0x1dd320, [&] { load(0x1dd320, {7, 0, 0, 0, 0, 0}); EXPECT_EQ(mode_of(SEQL1F_MODE_A), 3u); }},
      {0x1dd420, [&] { load(0x1dd420, {7, 0}); EXPECT_EQ(mode_of(SEQL1F_MODE_B), 3u); }},
      {0x1dde70, [&] { load(0x1dde70, {7, 0, 0, 2, 0}); EXPECT_EQ(mode_of(SEQL1F_MODE_C), 2u); }},
      {0x1de180, [&] { load(0x1de180, {7, 2, 0}); EXPECT_EQ(mode_of(SEQL1F_MODE_D), 2u); }},
      {0x1de270, [&] { load(0x1de270, {7, 2, 0}); EXPECT_EQ(mode_of(SEQL1F_MODE_E), 2u); }},
      {0x1dd490, [&] { put_u8(m + SEQL1_MOTION + SEQMOV_WALKING, 1);
                       load(0x1dd490, {7, 3, 0, 0, 0, 0, 0, 0});
                       EXPECT_EQ(get_u8(m + SEQL1_MOTION + SEQMOV_WALKING), 0u); }},
      {0x1dea30, [&] { load(0x1dea30, {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
                       EXPECT_EQ(get_u8(m + SEQL1_START_POSE), 1u); }},
      {0x1dd010, [&] { load(0x1dd010, {7, 0x4000}); EXPECT_EQ(get_u32(m + SEQL1_WORD40), res.base); }},
      {0x1dd670, [&] { put_string(scene_block + 0x300, "zzzz"); load(0x1dd670, {7, 0x300});
                       // The string has to be in the scene block before the load, because the
                       // record holds just its offset.
                       EXPECT_NE(get_u32(m + SEQL1_FLAGS) & SEQL1F_PART, 0u); }},
      {0x1ddd50, [&] { const u32 before = active_instances(); load(0x1ddd50, {7, 1, 2});
                       // Compared with the count taken before, since sounds started by other rows
                       // may still be active.
                       EXPECT_EQ(active_instances(), before + 1); }},
      {0x1dddf0, [&] { load(0x1dddf0, {7}); EXPECT_EQ(call<u32>(0x1dddf0, s, REC, 0u), m); }},
      {0x1dde00, [&] { load(0x1dde00, {7}); EXPECT_EQ(call<u32>(0x1dde00, s, REC, 0u), m); }},
      {0x1de110, [&] { load(0x1de110, {7}); EXPECT_EQ(call<u32>(0x1de110, s, REC, 0u), m); }},
      {0x1dde10, [&] { load(0x1dde10, {7, 0}); EXPECT_EQ(calls_to(MODEL_FN + 108).at(0).a[1], 0u); }},
      {0x1ddf80, [&] { put_u8(MODEL + MO_FLAGS, MOF_ALT_LAYER); load(0x1ddf80, {7, 0});
                       EXPECT_EQ(get_u8(MODEL + MO_FLAGS), 0u); }},
      {0x1ddfe0, [&] { put_u8(COMP + COMP2_B68, 0); load(0x1ddfe0, {7, 1});
                       // The byte is zeroed first so that the 1 can come just from the record's
                       // last word.
                       EXPECT_EQ(get_u8(COMP + COMP2_B68), 1u); }},
      {0x1de3c0, [&] { put_u8(COMP + COMP2_B69, 0); load(0x1de3c0, {7, 1});
                       EXPECT_EQ(get_u8(COMP + COMP2_B69), 1u); }},
      {0x1de050, [&] { put_u8(COMP + COMP2_B69, 0); load(0x1de050, {7, 1});
                       EXPECT_EQ(get_u8(COMP + COMP2_B69), 1u); }},
      {0x1de350, [&] { put_u8(COMP + COMP2_B71, 0); load(0x1de350, {7, 1});
                       EXPECT_EQ(get_u8(COMP + COMP2_B71), 1u); }},
      {0x1de120, [&] { load(0x1de120, {7, f32_bits(2), f32_bits(1)});
                       EXPECT_EQ(get_f32(MODEL + MO_PAL_DURATION), 2.0f); }},
      {0x1de8a0, [&] { put_u32(m + SEQL1_FOUND, OBJ); load(0x1de8a0, {7, 1});
                       EXPECT_EQ(manager_calls(128).size(), 1u); }},
      {0x1de910, [&] { load(0x1de910, {7, 0, 0}); EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_MESSAGE), 1u); }},
      {0x1dcff0, [&] { put_u8(MODEL + MO_FLAGS, MOF_ANIMATING);
                       // This entry takes the model itself rather than a slot and a record, so it
                       // is called without load.
                       EXPECT_EQ(call<u32>(0x1dcff0, MODEL), 1u); }},
      {0x1dc5e0, [&] { const u32 before = active_instances(); load(0x1dc5e0, {1, 2});
                       EXPECT_EQ(active_instances(), before + 1); }},
      {0x1dc640, [&] { load(0x1dc640, {0, 0, 0, 0, 2, 0}); EXPECT_EQ(manager_calls(28).size(), 1u); }},
      {0x1dc7d0, [&] { put_u32(v + SEQVIEW_ORIENT, 1); load(0x1dc7d0, {2, 0});
                       // Orientation is planted as 1 so that the change to 0 shows; the row for
                       // 0x1dc880 then expects it to go back to 1.
                       EXPECT_EQ(get_u32(v + SEQVIEW_ORIENT), 0u); }},
      {0x1dc830, [&] { load(0x1dc830, {1}); EXPECT_EQ(get_u32(v + SEQVIEW_FOV + SEQTRK_NEXT), REC + 8); }},
      {0x1dc880, [&] { load(0x1dc880, {2, 0, 0}); EXPECT_EQ(get_u32(v + SEQVIEW_ORIENT), 1u); }},
      {0x1dc960, [&] { manager_results[32] = [](GuestContext&) { return 3u; };
                       // The manager's answer of 3 is expected back as the loader's own result,
                       // which is why the call is made directly and its value kept.
                       EXPECT_EQ(call<u32>(0x1dc960, s, loader_record({0, 0, 0, 0, 0}), 0u), 3u); }},
      {0x1dc990, [&] { load(0x1dc990, {1}); EXPECT_EQ(get_u32(v + SEQVIEW_PARAM + SEQTRK_NEXT), REC + 8); }},
      {0x1dc9e0, [&] { load(0x1dc9e0, {0, 0, 0, 0, 0, 0, 0, 0});
                       EXPECT_EQ(get_u8(v + SEQVIEW_SNAP), 1u); }},
      {0x1def00, [&] { make_l3(); EXPECT_EQ(get_u32(l3() + SEQL3_OBJECT), OBJ); }},
      {0x1df380, [&] { make_l3(); load(0x1df380, {5, 0, 0, 0, 0, 2, 1});
                       // The record's words start at REC + 4: the id, four words of name, the
                       // interpolation kind and the key count. That is seven words, so the first
                       // key lies at 4 + 7 * 4 = 32.
                       EXPECT_EQ(get_u32(l3() + SEQL3_POS + SEQTRK_NEXT), REC + 32); }},
      {0x1df510, [&] { make_l3(); load(0x1df510, {5, 2, 1, 0, 0, 0, 0, 0, f32_bits(1)});
                       // There is no name in this record: id, kind and count fill bytes 4 to 15
                       // and the key starts at 16. The closing 1 is the w of an identity rotation.
                       EXPECT_EQ(get_u32(l3() + SEQL3_ROT + SEQTRK_NEXT), REC + 16); }},
      {0x1df5f0, [&] { make_l3(); load(0x1df5f0, {5}); EXPECT_EQ(call<u32>(0x1df5f0, s, REC, 0u), l3()); }},
      {0x1df600, [&] { manager_results[68] = [](GuestContext&) { return 1u; }; make_l3();
                       // The result for offset 68 is planted before make_l3 runs, and it remains
                       // in place for the rows below.
                       load(0x1df600, {5, 2, 0, 0});
                       EXPECT_EQ(get_u8(get_u32(l3() + SEQL3_PARTS) + SEQL3P_POS_ON), 1u); }},
      {0x1df6f0, [&] { manager_results[68] = [](GuestContext&) { return 1u; }; make_l3();
                       load(0x1df6f0, {5, 2, 0, 0});
                       EXPECT_EQ(get_u8(get_u32(l3() + SEQL3_PARTS) + SEQL3P_ROT_ON), 1u); }},
      {0x1df780, [&] { make_l3(); put_u8(COMP + COMP2_B68, 0); load(0x1df780, {5, 1});
                       EXPECT_EQ(get_u8(COMP + COMP2_B68), 1u); }},
      {0x1df7e0, [&] { make_l3(); load(0x1df7e0, {5, 0, 0, 0, 0, 0, 0});
                       // The log also holds the calls made by make_l3, so creating the member must
                       // not use this operation itself.
                       EXPECT_EQ(manager_calls(80).size(), 1u); }},
      {0x1df860, [&] { make_l3(); load(0x1df860, {5, 1}); EXPECT_EQ(count(OBJ_FN + 60), 1u); }},
      {0x1df8d0, [&] { make_l3(); load(0x1df8d0, {5, 0, 0, 0, 0, 0, 0, 0, 0});
                       // The index is 16 bits wide, so it is read as signed to compare with -1;
                       // unsigned it would be 0xffff.
                       EXPECT_EQ(s16(get_u16(l3() + SEQL3_RESTORE_INDEX)), -1); }},
      {0x1df990, [&] { make_l3(); load(0x1df990, {5, 4});
                       EXPECT_EQ(get_u16(l3() + SEQL3_RESTORE_INDEX), 4u); }},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.address);
    // Without this, the rows that expect exactly one call would also count those of earlier rows.
    calls.clear();
    put_u32(m + SEQL1_FLAGS, SEQL1F_LIVE);
    // Attachments are cleared a word at a time, so the rows that attach find their first record
    // empty and can check the word at SEQL1_ATTACH.
    for (u32 i = 0; i < SEQL1_ATTACH_BYTES * SEQL1_ATTACH_COUNT; i += 4)
      put_u32(m + SEQL1_ATTACH + i, 0);
    e.run();
  }
}

}  // namespace registration3_test
}  // namespace seq_test
