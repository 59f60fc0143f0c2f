// Every guest entry of the large object's actions is in the function table and does its own work
// when reached through ps2_call.
#include <functional>

#include "guest/script_types_2/script_types_2.h"
#include "guest/state_handlers/state_handlers.h"
#include "tests/guest/large_object/lobj_actions_fixture.h"

namespace lobj_test {
namespace {

using LoActionsRegistration = LobjActionsTest;

// The checks run in table order on the same objects, and many lean on what an earlier one left.
// For example, 0x1713c0 reads back the point that 0x171370 stored, 0x172160 returns the link made
// by 0x172200, and 0x16bdf0 returns the word 0x16bde0 wrote. Moving, removing or inserting an
// entry can therefore break others further down.
TEST_F(LoActionsRegistration, EveryEntryIsReachedThroughPs2Call) {
  model();
  put_u32(OBJ + LO_MODEL, MODEL);
  put_u32(MODEL + MO_DRAW_OBJECT, 0);
  put_vec4(LOACT_T_POINTS, {1, 2, 3, 1});
  put_vec4(LOACT_T_POINTS + 16, {1, 9, 3, 1});
  // The objects start on different sides, 1 and 2. The check of 0x1739a0 moves OBJ2 to side 1, and
  // it stays there until the check of 0x17a8d0 puts it back.
  set_def(OBJ, 1);
  set_def(OBJ2, 2);
  struct Entry {
    u32 address;
    // Takes the address as its argument, so a check calls the very entry whose presence in the
    // table was just asserted.
    std::function<void(u32)> check;
  };
  const std::vector<Entry> entries = {
      {0x175ba0, [&](u32 a) {
         put_u32(LOACT_T_PAIR + PAIRREC_REQUIRED_COUNT, 1);
         EXPECT_EQ(call<u32>(a, OBJ, LOACT_T_PAIR), 0u);
         EXPECT_EQ(ops_of(OBJ, LO_SLOT_CONDITION).size(), 1u);
       }},
      {0x174940, [&](u32 a) {
         // One queued answer serves the one segment run expected here. Once it is popped the queue
         // is empty, and later queries get -1, a miss.
         world_answers = {0.5f};
         EXPECT_EQ(call<u32>(a, OBJ, LOACT_T_POINTS, LOACT_T_POINTS + 16, 1.0f, 1.0f), 0u);
         EXPECT_EQ(segments.size(), 1u);
       }},
      {0x1722a0, [&](u32 a) {
         put_f32(LOACT_T_ATTACK + LOMELEE_RADIUS, 1.0f);
         bodies({LOACT_T_OTHERS}, get_vec4(OBJ + LO_POSITION));
         // This object is planted by hand and not constructed, so it needs the class's table
         // before the attack can call its receive operation and have it recorded.
         put_u32(LOACT_T_OTHERS + LO_VTABLE, LO_VTABLE_ADDRESS);
         call(a, OBJ, LOACT_T_ATTACK, 1u);
         EXPECT_EQ(ops_of(LOACT_T_OTHERS, LO_SLOT_RECEIVE).size(), 1u);
       }},
      {0x1739a0, [&](u32 a) {
         put_u32(OBJ2 + LOACT_HEALTH, 10);
         put_u8(state_handlers::SIDE_OPTION, 1);
         answers[{OBJ2, LOACT_SLOT_OTHER_ALLOWS}] = 1;
         EXPECT_EQ(call<u32>(a, OBJ, OBJ2), 1u);
         // Only the side changes between the two calls, so the drop from 1 to 0 comes from OBJ2
         // now sharing side 1 with OBJ.
         set_def(OBJ2, 1);
         EXPECT_EQ(call<u32>(a, OBJ, OBJ2), 0u);
         // Left set for the next entry, 0x173800, which expects 1 while both objects are still on
         // side 1.
         put_u8(OBJ + LO_F490, LOACT_F490_MAY_TARGET);
       }},
      {0x173800, [&](u32 a) {
         EXPECT_EQ(call<u32>(a, OBJ, OBJ2), 1u);
         put_u8(OBJ + LO_F488, LO_F488_SUSPENDED);
         EXPECT_EQ(call<u32>(a, OBJ, OBJ2), 0u);
         // Cleared again so that the checks that follow do not start with a suspended object.
         put_u8(OBJ + LO_F488, 0);
       }},
      {0x1734f0, [&](u32 a) {
         put_vec4(OBJ + LO_POSITION, {1, 2, 3, 1});
         // The object at (1, 2, 3) and the point at (1, 9, 3) are 7 apart, which lies within 0 to
         // 10 but outside the 0 to 5 of the second call.
         EXPECT_EQ(call<u32>(a, OBJ, LOACT_T_POINTS + 16, 0.0f, 10.0f, 1.0f, 0.5f), 1u);
         EXPECT_EQ(call<u32>(a, OBJ, LOACT_T_POINTS + 16, 0.0f, 5.0f, 1.0f, 0.5f), 0u);
       }},
      {0x171370, [&](u32 a) {
         call(a, OBJ, LOACT_T_POINTS);
         EXPECT_EQ(get_vec4(OBJ + LOACT_AIM_POINT), (Vec4{1, 2, 3, 1}));
       }},
      {0x1713c0, [&](u32 a) {
         EXPECT_EQ(call<u32>(a, OBJ, OUT), 1u);
         EXPECT_EQ(get_vec4(OUT), (Vec4{1, 2, 3, 1}));
       }},
      {0x172200, [&](u32 a) {
         call(a, OBJ, OBJ2);
         EXPECT_EQ(get_u32(OBJ + LO_LINKED), OBJ2);
       }},
      {0x172160, [&](u32 a) { EXPECT_EQ(call<u32>(a, OBJ), OBJ2); }},
      {0x17a1f0, [&](u32 a) {
         answers[{MODEL, 8}] = 1;
         call(a, OBJ, LOACT_T_DEF + 0x300, 0u);
         EXPECT_EQ(kinds.made.size(), 1u);
       }},
      {0x17a4c0, [&](u32 a) {
         // With an identity matrix the object adds no turn or offset of its own, so the 2 in the
         // result's last row (byte 48 on) comes from the entry itself.
         put_mat4(OBJ + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
         call(a, OUT, OBJ, 0u);
         EXPECT_EQ(get_vec4(OUT + 48), (Vec4{0, 2, 0, 1}));
       }},
      {0x178b40, [&](u32 a) { EXPECT_EQ(call<u32>(a, OBJ, 0u), 0u); }},
      {0x16be00, [&](u32 a) { EXPECT_EQ(call<s32>(a, OBJ), -1); }},
      {0x16be30, [&](u32 a) {
         // The child count sits in the upper bits of this byte, so 1 shifted up means one child.
         // The start request must reach the model held at offset 204 of that child.
         put_u8(OBJ + LO_F495, 1 << LO_F495_CHILDREN_SHIFT);
         put_u32(OBJ + LO_CHILDREN, LOACT_T_OTHERS);
         put_u32(LOACT_T_OTHERS + 204, MODEL);
         call(a, OBJ, 0xffffffffu, 0u, 0u, 0u, 0u, 0u, 1.0f);
         EXPECT_EQ(ops_of(MODEL, MO_SLOT_MAY_START).size(), 1u);
         put_u8(OBJ + LO_F495, 0);
       }},
      {0x16c4a0, [&](u32 a) {
         // Starts from a nonzero mask, so the 0 expected afterwards shows that the empty light
         // list replaced it.
         put_u32(OBJ + LOACT_LIGHT_MASK, 5);
         put_u32(LOACT_T_LIGHTS, 0);
         call(a, OBJ, LOACT_T_LIGHTS);
         EXPECT_EQ(get_u32(OBJ + LOACT_LIGHT_MASK), 0u);
       }},
      {0x16c550, [&](u32 a) {
         // Suspending has to work with neither a model nor a runner. The model stays detached
         // until the check of 0x16bf30 restores it, and the suspended bit is what the next entry
         // clears.
         put_u32(OBJ + LO_MODEL, 0);
         put_u32(OBJ + LO_RUNNER, 0);
         call(a, OBJ, 1u);
         EXPECT_EQ(get_u8(OBJ + LO_F488) & LO_F488_SUSPENDED, LO_F488_SUSPENDED);
       }},
      {0x16c710, [&](u32 a) {
         call(a, OBJ);
         EXPECT_EQ(get_u8(OBJ + LO_F488) & LO_F488_SUSPENDED, 0u);
       }},
      {0x179210, [&](u32 a) {
         // The list of segments grows over the whole test and already holds the run from 0x174940,
         // so only the increase is compared.
         const size_t n = segments.size();
         call(a, OBJ);
         EXPECT_EQ(segments.size(), n + 1);
       }},
      {0x16bf30, [&](u32 a) {
         // Earlier checks have recorded operations on MODEL, so the log is emptied before the draw
         // is counted.
         ops.clear();
         put_u32(OBJ + LO_MODEL, MODEL);
         put_u8(OBJ + LO_F495, LOACT_F495_DRAWN);
         put_u8(OBJ + LO_F488, LO_F488_SUSPENDED);
         call(a, OBJ, 1u, 2u);
         EXPECT_EQ(ops_of(MODEL, LOACT_MODEL_SLOT_DRAW).size(), 1u);
       }},
      {0x16c100, [&](u32 a) {
         // OBJ2 stays active in the registry after this check, and 0x17a150 later depends on that.
         registered(0, OBJ2, 0, 1);
         put_u32(OBJ2 + LO_TARGET_LINK, LOACT_T_LINK);
         put_u32(LOACT_T_LINK + 8, OBJ);
         spin_marker(0x76a000);
         // Must follow the marker's construction and come before the call, so that a changed word
         // can only come from the draw.
         undrawn(0x76a000);
         put_u32(OBJ2 + LOMARK_PLAYER_RECORD, 0x76a000);
         put_u32(OBJ + LOACT_HEALTH, 1);
         put_vec4(OBJ2 + LO_POSITION, {1, 2, 3, 1});
         call(a, OBJ, 1u, 2u);
         EXPECT_TRUE(drawn(0x76a000));
       }},
      {0x16bde0, [&](u32 a) {
         call(a, OBJ, 0x1234u);
         EXPECT_EQ(get_u32(OBJ + LO_WORD2336), 0x1234u);
       }},
      {0x16bdf0, [&](u32 a) { EXPECT_EQ(call<u32>(a, OBJ), 0x1234u); }},
      {0x16c880, [&](u32 a) {
         put_u8(OBJ + 100, 9);
         call(a, OBJ);
         EXPECT_EQ(get_u8(OBJ + 100), 0u);
       }},
      {0x17ac50, [&](u32 a) {
         call(a, OBJ, 0u);
         EXPECT_EQ(get_u8(OBJ + LO_F490) & 1, 0);
       }},
      {0x17ac70, [&](u32 a) {
         call(a, OBJ, 1u);
         EXPECT_EQ(get_u8(OBJ + LO_F490) & 2, 2);
       }},
      {0x17ad50, [&](u32 a) {
         put_f32(OBJ + LO_ATTACH_TIMER, 1.5f);
         EXPECT_EQ(call<f32>(a, OBJ), 1.5f);
       }},
      {0x17ad60, [&](u32 a) {
         call(a, OBJ, 0x99u);
         EXPECT_EQ(get_u32(OBJ + LO_OWNER), 0x99u);
       }},
      {0x17ad70, [&](u32 a) {
         put_u32(OBJ + LO_WORD2276, 0x77);
         EXPECT_EQ(call<u32>(a, OBJ), 0x77u);
       }},
      {0x17a150, [&](u32 a) {
         // The same flag gives 0 for OBJ2, which is active in the registry, and 1 for the
         // unregistered object, which gives 0 until the flag is set.
         put_u8(OBJ2 + LO_F489, LOACT_F489_NO_CONTROLLED);
         EXPECT_EQ(call<u32>(a, OBJ2), 0u) << "active in the registry";
         EXPECT_EQ(call<u32>(a, LOACT_T_OTHERS), 0u);
         put_u8(LOACT_T_OTHERS + LO_F489, LOACT_F489_NO_CONTROLLED);
         EXPECT_EQ(call<u32>(a, LOACT_T_OTHERS), 1u);
       }},
      {0x17a1a0, [&](u32 a) {
         EXPECT_EQ(call<u32>(a, LOACT_T_OTHERS), 0u);
         // Writes the whole byte, so the flag left by the previous check is dropped and the 1
         // comes from this flag alone.
         put_u8(LOACT_T_OTHERS + LO_F489, LOACT_F489_NO_OTHERS);
         EXPECT_EQ(call<u32>(a, LOACT_T_OTHERS), 1u);
       }},
      {0x17a8d0, [&](u32 a) {
         set_def(OBJ2, 2);
         // Plants the first word of the entry's case table with an address inside the entry's own
         // code, which the call goes on through to request cue 12.
         put_u32(LOACT_CUE_CASES, 0x17a900);
         call(a, OBJ, OBJ2);
         EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{12});
       }},
      {0x17aa00, [&](u32 a) {
         // The relay target names its record (bone word 0, the command's) and a weapon piece
         // that holds its weapon record, as the game's targets do.
         put_u32(0x769100 + LORELAY_TARGET_RECORD, 0x769200);
         put_u32(0x769100 + LORELAY_TARGET_OBJECT, LOACT_T_OTHERS);
         put_u32(LOACT_T_OTHERS + LO_DESCRIPTOR, 0x36e548);
         put_u32(LOACT_T_OTHERS + guest::ST14_RECORD, 0x769400);
         // A nonzero start value makes the 0 expected after the call visible as a write.
         put_u32(LOACT_T_OTHERS + 600, 5);
         put_u8(0x769000 + LORELAY_FLAG, 1);
         EXPECT_EQ(call<u32>(a, 0x769000u, 0x769100u), 2u);
         EXPECT_EQ(get_u32(LOACT_T_OTHERS + 600), 0u) << "the draw slot is started";
       }},
      {0x17aa80, [&](u32 a) {
         // Reuses the relay, target and weapon piece planted by the check of 0x17aa00.
         EXPECT_EQ(call<u32>(a, 0x769000u, 0x769100u), 2u);
         EXPECT_EQ(get_u8(LOACT_T_OTHERS + 553), 1u);
       }},
      {0x17aaf0, [&](u32 a) { EXPECT_EQ(call<u32>(a, 0x769000u, 0x769100u), 2u); }},
      {0x17ab80, [&](u32 a) {
         // Changes the held object's descriptor from the one the three relay checks before used.
         // Here the entry answers 0, not 2, and the object's detach operation is called once.
         put_u32(LOACT_T_OTHERS + LO_DESCRIPTOR, 0x36de08);
         put_u32(LOACT_T_OTHERS + LO_VTABLE, LO_VTABLE_ADDRESS);
         EXPECT_EQ(call<u32>(a, 0x769000u, 0x769100u), 0u);
         EXPECT_EQ(ops_of(LOACT_T_OTHERS, LO_SLOT_DETACH).size(), 1u);
       }},
      // the trivial entries at the end of the class file
      {0x17aa70, [&](u32 a) { EXPECT_EQ(call<s32>(a), 2); }},
      {0x17ad40, [&](u32 a) { EXPECT_EQ(call<s32>(a), -1); }},
      {0x17ad10, [&](u32 a) { EXPECT_EQ(call<f32>(a), 0.0f); }},
  };
  for (const Entry& e : entries) {
    // Stops the whole test at a missing address, since the later checks build on the state the
    // earlier ones leave.
    ASSERT_TRUE(guest_function_exists(e.address)) << std::hex << e.address;
    e.check(e.address);
  }
  for (u32 a : {0x17a4b0u, 0x17a9f0u, 0x17ac00u, 0x17ac10u, 0x17ac20u, 0x17ac30u, 0x17aca0u, 0x17acb0u,
                0x17acc0u, 0x17acd0u, 0x17ad30u}) {
    // Presets the result register with 7, so a 0 must have been written by the entry and cannot be
    // a leftover.
    reg_set_u32(ctx, R_V0, 7);
    EXPECT_EQ(call<s32>(a), 0) << std::hex << a;
  }
  for (u32 a : {0x17ace0u, 0x17acf0u, 0x17ad00u, 0x17ad20u}) EXPECT_EQ(call<f32>(a), 1.0f) << std::hex << a;
  for (u32 a : {0x17ac40u, 0x17ac90u, 0x17ad80u, 0x17ad90u}) {
    // The reverse of the loop over the entries that return 0: these give no result, so the 7 must
    // still be in the register after the call.
    reg_set_u32(ctx, R_V0, 7);
    call(a);
    EXPECT_EQ(reg_u32(ctx, R_V0), 7u) << std::hex << a;
  }
}

}  // namespace
}  // namespace lobj_test
