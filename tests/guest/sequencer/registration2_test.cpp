// Every guest entry of the sequencer is in the function table and does its own work when reached
// through ps2_call.
#include <functional>

#include "guest/effect_renderers/effect_renderers.h"
#include "tests/guest/sequencer/seq_fixture.h"

namespace seq_test {
namespace registration_test {

using namespace guest;

using ModuleRegistration = SeqTest;

// A and B lie 16 bytes apart, room for one Vec4 each. OWNER is a scratch block that serves as the
// placement owner and then as a bare list member.
constexpr u32 A = SCRATCH, B = SCRATCH + 0x10, OWNER = 0x540000;

// The entries share one running slot and run in table order, so the order matters. The loader at
// 0x1deb40 creates list-2 member 88 for the four entries after it, 0x1df9d0 creates list-4 member
// 44 for the rest of that list, and 0x1d8220 clears the table last.
TEST_F(ModuleRegistration, EveryEntryIsReachedThroughPs2Call) {
  start_module();
  const u32 s = run(0, scene(0, 1, 1));
  const u32 v = s + SEQSLOT_VIEW;
  put_vec4(A, {1, 2, 3, 4});
  // Mode 0 passes the vector through unchanged, so no matrix has to be set up in OWNER. The mode
  // word's offset differs by owner: 356 for the view, 104 for list 2, 164 for lists 3 and 5, 144
  // for list 4.
  auto placed = [&](u32 entry, u32 mode_field) {
    put_u32(OWNER + mode_field, 0);
    call<void>(entry, B, OWNER, A);
    EXPECT_EQ(get_vec4(B), get_vec4(A));
  };
  // Makes OWNER the head of the list with id 77. The search ends on this first member, so its link
  // word is left unset. The id sits at 20 in the list headed at 804 and at 0 in the others.
  auto member_in = [&](u32 head, u32 id_field) {
    put_u32(s + head, OWNER);
    put_u32(OWNER + id_field, 77);
  };
  // The slot's record word must be set as well as the argument: the lookup at 0x1dfd60 is given
  // only the slot and takes the id from that record.
  auto loader = [&](u32 entry, u32 r) {
    put_u32(s + SEQSLOT_RECORD, r);
    call<void>(entry, s, r, 0u);
  };
  const struct {
    u32 address;
    std::function<void()> run;
  } entries[] = {
      {0x1dae10, [&] { placed(0x1dae10, 356); }},
      {0x1dae90, [&] { placed(0x1dae90, 356); }},
      {0x1db250, [&] { placed(0x1db250, 104); }},
      {0x1db2d0, [&] { placed(0x1db2d0, 104); }},
      {0x1db720, [&] { placed(0x1db720, 164); }},
      {0x1db7a0, [&] { placed(0x1db7a0, 164); }},
      {0x1db910, [&] { placed(0x1db910, 144); }},
      {0x1dbc20, [&] { placed(0x1dbc20, 164); }},
      {0x1dbca0, [&] { placed(0x1dbca0, 164); }},
      {0x1da940, [&] { member_in(804, 20); EXPECT_EQ(call<u32>(0x1da940, s, 77u), OWNER); }},
      {0x1da980, [&] { member_in(808, 0); EXPECT_EQ(call<u32>(0x1da980, s, 77u), OWNER); }},
      {0x1da9c0, [&] { member_in(812, 0); EXPECT_EQ(call<u32>(0x1da9c0, s, 77u), OWNER); }},
      {0x1daa00, [&] { member_in(816, 0); EXPECT_EQ(call<u32>(0x1daa00, s, 77u), OWNER); }},
      {0x1daa40, [&] { member_in(820, 0); EXPECT_EQ(call<u32>(0x1daa40, s, 77u), OWNER); }},
      {0x1dab20, [&] {
         put_f32(v + SEQVIEW_POS_VALUE, 2.0f);
         // The frame triples x and has no translation, so the position's x goes from 2 to 2 * 3 =
         // 6.
         put_mat4(v + SEQVIEW_FRAME, {{{3, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
         call<void>(0x1dab20, v, 1.0f);
         EXPECT_EQ(get_f32(v + SEQVIEW_POS_VALUE), 6.0f);
       }},
      {0x1dad60, [&] {
         put_u8(v + SEQVIEW_SNAP, 1);
         call<void>(0x1dad60, v);
         EXPECT_EQ(get_mat4(v + SEQVIEW_FRAME), IDENTITY);
       }},
      {0x1d85d0, [&] {
         // The w of 8 is there to show that the getter returns only x, y and z and writes 0 as w.
         put_vec4(v + SEQVIEW_POS_VALUE, {5, 6, 7, 8});
         call<void>(0x1d85d0, B);
         EXPECT_EQ(get_vec4(B), (Vec4{5, 6, 7, 0}));
       }},
      {0x1d86d0, [&] {
         put_vec4(v + SEQVIEW_ROT_VALUE, {0, 0, 1, 0});
         call<void>(0x1d86d0, B);
         EXPECT_EQ(get_vec4(B), (Vec4{0, 0, 1, 0}));
       }},
      {0x1d8900, [&] { EXPECT_EQ(call<f32>(0x1d8900), 45.0f); }},
      {0x1d8990, [&] {
         put_f32(v + SEQVIEW_PARAM_VALUE, 2.5f);
         EXPECT_EQ(call<f32>(0x1d8990), 2.5f);
       }},
      {0x1daf30, [&] {
         put_u32(s + SEQSLOT_COLOR_MODE, 1);
         // Set first, so that the 0 read back must come from the call.
         put_u8(FXR_FILTER_ENABLE, 1);
         call<void>(0x1daf30, s + SEQSLOT_TRACKS, 1.0f);
         EXPECT_EQ(get_u8(FXR_FILTER_ENABLE), 0u);
       }},
      {0x1dfd70, [&] {
         put_u32(SCENES + 8, 1);  // one key
         call<void>(0x1dfd70, s, SCENES);
         EXPECT_EQ(get_u32(s + SEQSLOT_TRACK_FADE + SEQTRK_NEXT), SCENES + 12);
       }},
      {0x1deb40, [&] {
         // The id is the second payload word, after the object word. The new member goes in front
         // of whatever the list held, so the head is member 88.
         put_record(SCENES + 0x100, 600, {1, 88, 0, 0, 0, 0, 0, 0, 0});
         loader(0x1deb40, SCENES + 0x100);
         EXPECT_EQ(get_u32(get_u32(s + SEQSLOT_HEAD_L2)), 88u);
       }},
      {0x1deca0, [&] {
         put_record(SCENES + 0x140, 601, {88, 1});
         manager_results[132] = [](GuestContext&) { return 0x66u; };
         loader(0x1deca0, SCENES + 0x140);
         EXPECT_EQ(get_u32(get_u32(s + SEQSLOT_HEAD_L2) + SEQL2_HANDLE), 0x66u);
       }},
      {0x1deda0, [&] {
         // With mode 1 the member takes the slot's own item, 9, whatever the record names. Both
         // words stay set, and the list-4 position loader below relies on them.
         put_u32(s + SEQSLOT_PLACE_MODE, 1);
         put_u32(s + SEQSLOT_PLACE_ITEM, 9);
         put_record(SCENES + 0x180, 602, {88, 0, 0, 0, 0, 1, 0});
         loader(0x1deda0, SCENES + 0x180);
         EXPECT_EQ(get_u32(get_u32(s + SEQSLOT_HEAD_L2) + SEQL2_ITEM), 9u);
       }},
      {0x1deeb0, [&] {
         put_record(SCENES + 0x1c0, 603, {88, 4, 0});
         loader(0x1deeb0, SCENES + 0x1c0);
         EXPECT_EQ(get_u16(get_u32(s + SEQSLOT_HEAD_L2) + SEQL2_ROT + SEQTRK_KIND), 4u);
       }},
      {0x1db140, [&] {
         const u32 m = get_u32(s + SEQSLOT_HEAD_L2);
         one_key(m + SEQL2_ROT, SCRATCH + 0x300, SEQKEY_ROT_BYTES, {0, 1, 0, 0});
         call<void>(0x1db140, m, 1.0f);
         EXPECT_EQ(get_vec4(m + SEQL2_ROT_VALUE), (Vec4{0, 1, 0, 0}));
       }},
      {0x1df9d0, [&] {
         put_record(SCENES + 0x200, 604, {44});
         loader(0x1df9d0, SCENES + 0x200);
         EXPECT_EQ(get_u32(get_u32(s + SEQSLOT_HEAD_L4)), 44u);
       }},
      {0x1dfaf0, [&] {
         put_record(SCENES + 0x240, 605, {44, 1});
         loader(0x1dfaf0, SCENES + 0x240);
         // 0 is a real light index here; a member without a light holds 0xffffffff.
         EXPECT_EQ(get_u32(get_u32(s + SEQSLOT_HEAD_L4) + SEQL4_LIGHT), 0u);  // the first light
       }},
      {0x1dfbc0, [&] {
         put_record(SCENES + 0x280, 606, {44, 0, 0, 0, 0, 1, 0});
         loader(0x1dfbc0, SCENES + 0x280);
         EXPECT_EQ(get_u32(get_u32(s + SEQSLOT_HEAD_L4) + SEQL4_ITEM), 9u);
       }},
      {0x1dfcd0, [&] {
         put_record(SCENES + 0x2c0, 607, {44, 5, 0});
         loader(0x1dfcd0, SCENES + 0x2c0);
         EXPECT_EQ(get_u16(get_u32(s + SEQSLOT_HEAD_L4) + SEQL4_COLOR + SEQTRK_KIND), 5u);
       }},
      {0x1dfd20, [&] {
         // The keys follow the 4-byte header and three words (id, kind, count), so they start at
         // 0x300 + 16 = 0x310.
         put_record(SCENES + 0x300, 608, {44, 0, 1});
         loader(0x1dfd20, SCENES + 0x300);
         EXPECT_EQ(get_u32(get_u32(s + SEQSLOT_HEAD_L4) + SEQL4_RANGE + SEQTRK_NEXT),
                   SCENES + 0x310);
       }},
      {0x1dfd60, [&] {
         put_u32(s + SEQSLOT_RECORD, SCENES + 0x300);
         EXPECT_EQ(call<u32>(0x1dfd60, s), get_u32(s + SEQSLOT_HEAD_L4));
       }},
      {0x1db840, [&] {
         const u32 member = get_u32(s + SEQSLOT_HEAD_L4);
         // A radius never goes below 0 in the light table, so -1 can't survive an update that
         // writes the member's range. This needs the light switched on by 0x1dfaf0.
         put_f32(light(0) + LE_RADIUS, -1.0f);
         call<void>(0x1db840, member, 1.0f);
         EXPECT_EQ(get_f32(light(0) + LE_RADIUS), get_f32(member + SEQL4_RANGE_VALUE));
       }},
      {0x1d80b0, [&] {}},  // run by start_module above: slots exist
      {0x1d8230, [&] {
         call<void>(0x1d8230, OWNER + 0x1000, 1);
         EXPECT_EQ(get_u8(OWNER + 0x1000), SEQA_MODULE);
       }},
      {0x1d8a20, [&] { EXPECT_EQ(call<s32>(0x1d8a20), 5); }},
      {0x1d8a70, [&] { EXPECT_EQ(call<u32>(0x1d8a70), 1u); }},
      {0x1d8490, [&] {
         // Overwrites the slot's whole first byte, and the entries below run with that value.
         put_u8(s, SEQA_TAKEOVER);
         EXPECT_EQ(call<u32>(0x1d8490), 1u);
       }},
      {0x1d83e0, [&] { EXPECT_EQ(call<f32>(0x1d83e0), 0.0f); }},
      {0x1d8500, [&] { EXPECT_EQ(call<u32>(0x1d8500), 1u); }},
      {0x1d8570, [&] { EXPECT_EQ(call<u32>(0x1d8570), 0u); }},
      {0x1daa80, [&] {
         // The name resolves through world_items to 3, which is written to B, while the return
         // value 1 reports that an item was found.
         world_items["hut"] = 3;
         put_u8(get_u32(s + SEQSLOT_SCENE) + SEQSCENE_WORLD_ITEM, 1);
         name_world_item(get_u32(s + SEQSLOT_SCENE), "hut");
         EXPECT_EQ(call<u32>(0x1daa80, s, B), 1u);
         EXPECT_EQ(get_u32(B), 3u);
       }},
      {0x1d8aa0, [&] {
         item_present(3, false);
         // The argument block holds the scene's address at +8. The scene still names the item set
         // up by the entry above.
         put_u32(B + 8, get_u32(s + SEQSLOT_SCENE));
         call<void>(0x1d8aa0, B);
         EXPECT_EQ(selected_item(), 3);
       }},
      {0x1daa90, [&] { EXPECT_EQ(call<f32>(0x1daa90, s), 0.0f); }},
      {0x271210, [&] {
         call<void>(0x271210, 1u, 2u, 3u, 4u);
         EXPECT_EQ(get_u8(FXR_FILTER_BLUE), 4u);
       }},
      {0x1d8360, [&] {
         call<void>(0x1d8360);
         EXPECT_EQ(get_u32(s + SEQSLOT_KIND), 1u);
       }},
      {0x1d8220, [&] {
         // Must stay last: it zeroes the table word, and the entries above need the module
         // running.
         call<void>(0x1d8220);
         EXPECT_EQ(get_u32(SEQ_TABLE), 0u);
       }},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.address);
    // An address missing from the table ends the test here, before its call is tried. A failed
    // EXPECT inside a run lets the remaining entries go on.
    ASSERT_NE(guest_function_find(e.address), nullptr);
    e.run();
  }
}

}  // namespace registration_test
}  // namespace seq_test
