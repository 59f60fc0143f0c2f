// Every guest entry of the controller classes (shared operations, static controllers, parameter
// getters, framing, free look, orbit) is in the function table and does its own work when
// reached through ps2_call.
#include <cstring>
#include <functional>

#include "tests/guest/paths/paths_fixture.h"
#include "tests/support/vu0_pages.h"

namespace paths_test {
namespace ctrl_classes_registration_test {

// Calls guest functions by their address and checks at least one result of each: a returned value,
// a register, or a cell in guest memory. The tests plant a parameter record at REC, point a
// controller at it through CTRLB_PARAMS, fill a view state at S, then read the outcome from the
// state, the object or the scratch area OUT. These areas are used again from block to block, so a
// block has to replant the cells it reads, and its planted values differ from the expected ones
// wherever a leftover could pass for a result.
constexpr u32 REC = 0x670000, CTRL = 0x671000, S = WORK + 0x100, OUT = WORK + 0x800;

using ClassRegistration = PathsTest;

// Chooses how a getter's answer is compared: FLOAT as a float result, WORD as the raw 32 bits,
// FLAG and FFLAG as 0 or 1. The last two run the same checks.
enum Kind { FLOAT, WORD, FLAG, FFLAG };

// Gives each cell a value derived from its own offset, so a getter that reads a neighbour is
// caught: cell 8 holds 8.5 and cell 12 holds 12.5.
TEST_F(ClassRegistration, ParameterGettersReadTheirCell) {
  const struct {
    // Byte offset in the parameter record. One offset can stand in several rows with different
    // kinds, as 24 does, because entries differ in how they read the same cell.
    u32 cell;
    Kind kind;
    // Guest addresses of the getters that must all give the same answer for this cell.
    std::vector<u32> entries;
  } getters[] = {
      {8, FLOAT, {0x14ee90, 0x29a2c0, 0x29ba80, 0x2ade90}},
      {12, FLOAT, {0x14eea0, 0x29a2d0, 0x29a850, 0x29ba90, 0x29e160, 0x2adea0, 0x2ae530}},
      {16, FLAG, {0x14eec0}},
      {20, FLOAT, {0x14eed0, 0x29a870}},
      {24, FLOAT, {0x14f550, 0x150420, 0x151230}},
      {24, WORD, {0x14eee0, 0x29a810, 0x2ae5f0}},
      {28, FLOAT, {0x14eeb0, 0x14f560, 0x2adeb0}},
      {28, WORD, {0x150430}},
      {32, FLOAT, {0x14eef0, 0x14f570, 0x2adec0}},
      {36, FLOAT, {0x14ef00, 0x14f580}},
      {40, FLOAT, {0x14ef10, 0x14f590, 0x29a880}},
      {44, WORD, {0x14f4d0}},
      {48, FLOAT, {0x14f5a0, 0x150f50, 0x29a8a0}},
      {52, FLAG, {0x150f60}},
      {52, FLOAT, {0x14f5b0, 0x150ab0}},
      {52, WORD, {0x150280}},
      {56, FLOAT, {0x14f5c0, 0x150ac0, 0x150f70}},
      {56, WORD, {0x1512a0}},
      {60, FLAG, {0x150ad0}},
      {60, FLOAT, {0x14f5d0, 0x150f80, 0x1512b0}},
      {64, FLOAT, {0x150af0, 0x150f90, 0x1512c0}},
      {68, FLOAT, {0x150fa0}},
      {68, WORD, {0x150b10}},
      {72, FLOAT, {0x150ae0, 0x150fb0}},
      {76, FLOAT, {0x150b00, 0x150fc0}},
      {80, FLAG, {0x150f20}},
      {80, FLOAT, {0x150b20}},
      {84, FLOAT, {0x150b30, 0x150f30}},
      {88, FLOAT, {0x150f40}},
      {92, WORD, {0x150fd0}},
      {96, FLOAT, {0x150fe0}},
      {100, FLOAT, {0x150ff0}},
      {388, FLOAT, {0x150700}},
      {392, FLAG, {0x150710}},
      {404, FLOAT, {0x150720}},
      {408, FLOAT, {0x150730}},
      {412, FLOAT, {0x150740, 0x1514f0, 0x151850}},
      {416, FLOAT, {0x150750, 0x151860}},
      {420, FFLAG, {0x151870}},
      {420, FLOAT, {0x150760}},
      {424, FLOAT, {0x1518a0}},
      {424, WORD, {0x150780}},
      {428, FLOAT, {0x150770, 0x151550}},
      {428, WORD, {0x1518b0}},
      {432, FLOAT, {0x151560}},
      {436, FLAG, {0x151570}},
      {440, FLOAT, {0x1507a0, 0x1518c0}},
      {440, WORD, {0x151500}},
      {444, FLOAT, {0x1507b0, 0x1518d0}},
      {800, FLAG, {0x14f8a0}},
      {804, FLOAT, {0x14f8b0}},
      {808, FLOAT, {0x14f8c0}},
      {812, WORD, {0x14f8d0}},
  };
  // The getters receive the controller, not the record, so this pointer has to be in place before
  // the first call.
  put_u32(CTRL + CTRLB_PARAMS, REC);
  // The fill runs to offset 824, past the highest cell in the table (812). No cell is zero, which
  // the flag rows need for their first answer of 1.
  for (u32 k = 0; k < 828; k += 4) put_f32(REC + k, f32(k) + 0.5f);
  for (const auto& g : getters)
    for (u32 entry : g.entries) {
      SCOPED_TRACE(entry);
      switch (g.kind) {
        case FLOAT:
          EXPECT_EQ(call<f32>(entry, CTRL), f32(g.cell) + 0.5f);
          // The float comes back in a floating-point register; V0 is checked separately and must
          // be left holding the record's address.
          EXPECT_EQ(reg_u32(ctx, R_V0), REC);
          break;
        case WORD:
          // Compares bits, not a converted number: cell 24 holds 24.5, so the expected word is
          // 0x41c40000 and not 24.
          EXPECT_EQ(call<u32>(entry, CTRL), get_u32(REC + g.cell));
          break;
        case FLAG:
        case FFLAG:
          // A nonzero cell must be reduced to exactly 1; returning the cell's raw bits would fail.
          EXPECT_EQ(call<u32>(entry, CTRL), 1u);
          put_u32(REC + g.cell, 0);
          EXPECT_EQ(call<u32>(entry, CTRL), 0u);
          // Puts the pattern back because later rows read the same cell: 52 is tested as FLAG
          // first, then as FLOAT, which expects 52.5 again.
          put_f32(REC + g.cell, f32(g.cell) + 0.5f);
          break;
      }
    }
}

// Groups entries by the effect they share and runs each group in a loop over its addresses. The
// blocks depend on their order, since the record, the controller and OUT carry over from one to
// the next.
TEST_F(ClassRegistration, EveryOtherEntryIsReachedThroughPs2Call) {
  place_set();
  controller(CTRL_A, {{1, 1, 1, 0}, {2, 2, 2, 0}, 50.0f, 1.0f, 0.5f, 0, 1, 4});
  put_u32(CTRL_A + CTRLB_PARAMS, REC);
  // Starts from an all-zero record, so a block has to plant just the cells that matter to it.
  for (u32 k = 0; k < 828; k += 4) put_f32(REC + k, 0.0f);
  put_vec4(CTRL_A + 48, {0, 0, 0, 0});
  put_vec4(CTRL_A + 64, {10, 0, 0, 0});
  // Resets the view state between calls, because the entries write into it. The focus (5, 0, 0)
  // lies midway between (0, 0, 0) and (10, 0, 0), and the field of view of 90 differs from the 45
  // expected further down, so a write is visible.
  auto fresh_state = [&] {
    for (u32 o = 0; o < CVS_BYTES; o += 4) put_u32(S + o, 0);
    put_vec4(S + CVS_EYE_NOW, {0, 0, 0, 0});
    put_vec4(S + CVS_LOOK_AT_NOW, {0, 10, 0, 0});
    put_vec4(S + CVS_FOCUS, {5, 0, 0, 0});
    put_f32(S + CVS_STEP, 0.5f);
    put_f32(S + CVS_FOV, 90.0f);
    put_f32(S + CVS_FOV_H, 90.0f);
  };
  const u32 descriptors[][2] = {
      {0x14ec20, 0x36d048}, {0x14ef20, 0x36d058}, {0x14efa0, 0x36d068}, {0x14f5e0, 0x36d078},
      {0x14f970, 0x36d090}, {0x150270, 0x36d0a8}, {0x150440, 0x36d0b8}, {0x1507c0, 0x36d0c8},
      {0x150b40, 0x36d0e0}, {0x151000, 0x36d0f0}, {0x1512d0, 0x36d100},
      {0x1515d0, 0x36d110}, {0x151970, 0x36d128}};
  // The object argument is zero: the descriptor address must come back without a controller to
  // read it from.
  for (const auto& d : descriptors) EXPECT_EQ(call<u32>(d[0], 0u), d[1]) << d[0];
  for (u32 entry : {0x14ebb0u, 0x14ec60u, 0x14ef30u, 0x14efe0u, 0x14f780u, 0x1502c0u, 0x150520u,
                    0x1508e0u, 0x150c60u, 0x151050u, 0x151400u, 0x151700u, 0x2ae030u}) {
    fresh_state();
    // The log of controller calls grows with each call, so without this the size check would fail
    // from the second entry on.
    seen.clear();
    EXPECT_EQ(call<u32>(entry, CTRL_A, S), 1u) << entry;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].op, CTRL_OP_UPDATE);
    EXPECT_EQ(get_vec4(S + CVS_OUT_EYE), (Vec4{1, 1, 1, 0}));
  }
  for (u32 entry : {0x14aac0u, 0x16de60u, 0x16e090u, 0x17ad10u}) {
    // Loads a nonzero value into the float result register first, so that 0 has to come from the
    // entry and can't be a leftover.
    ctx.fpr[0].f = 5.0f;
    EXPECT_EQ(call<f32>(entry), 0.0f) << entry;
  }
  const u8 before[16] = {};
  for (u32 entry : {0x14f870u, 0x1506f0u, 0x2ade60u, 0x1514e0u, 0x151840u}) {
    for (u32 o : {48u, 80u, 752u}) call<void>(0x146980, CTRL_A + o);  // cleared paths
    call<void>(entry, CTRL_A);
    u8 after[16];
    mem_load128(after, CTRL_A + 80);
    EXPECT_EQ(std::memcmp(before, after, 16), 0) << entry;  // points untouched
    EXPECT_EQ(get_u32(CTRL_A + 80 + SPATH_COUNT), 0u);
  }
  // This entry is checked through its argument register, which must end up moved from the
  // controller to the field at 48.
  call<void>(0x150f10, CTRL_A);
  EXPECT_EQ(reg_u32(ctx, R_A0), CTRL_A + 48);
  put_vec4(REC, {1, 2, 3, 0});
  // The two points are packed 12 bytes apart, so this write replaces the fourth word of the first
  // one. Offset 12 then holds 4, yet the first point must come out with w = 0, which shows that w
  // is set and not copied. Writing them in the other order would wipe the 4.
  put_vec4(REC + 12, {4, 5, 6, 0});
  for (u32 entry : {0x14f4f0u, 0x1503c0u, 0x151240u}) {
    put_vec4(OUT, {9, 9, 9, 9});
    call<void>(entry, OUT, CTRL_A);
    EXPECT_EQ(get_vec4(OUT), (Vec4{1, 2, 3, 0})) << entry;
  }
  for (u32 entry : {0x14f520u, 0x1503f0u, 0x151270u}) {
    put_vec4(OUT, {9, 9, 9, 9});
    call<void>(entry, OUT, CTRL_A);
    EXPECT_EQ(get_vec4(OUT), (Vec4{4, 5, 6, 0})) << entry;
  }
  // Parameter objects: cells 0, 4, 48 name script instances (none here).
  for (u32 entry : {0x14ee10u, 0x14ee50u, 0x150a70u, 0x14ee00u, 0x150a60u}) {
    // The points planted above left cells 0 and 4 nonzero, so they are cleared here. V0 is then
    // set to 7 before each call so that a returned 0 can't be a stale register.
    put_u32(REC + 0, 0), put_u32(REC + 4, 0), put_u32(REC + 48, 0);
    ctx.gpr[R_V0].w[0] = 7;
    EXPECT_EQ(call<u32>(entry, CTRL_A), 0u) << entry;
  }
  // Zones at t = 0.5 (focus (5, 0, 0) on the segment (0..10, 0, 0)): threshold 0.5 switches.
  const u32 zones[][4] = {{0x14f8e0, 0x14f920, 820, 824},
                          {0x151510, 0x151580, 444, 448},
                          {0x1518e0, 0x151920, 432, 436}};
  // Each row holds the entry that takes the view state, the entry that takes t directly, the
  // threshold cell and the cell with the answer.
  for (const auto& z : zones) {
    fresh_state();
    put_f32(REC + z[2], 0.5f);
    put_u32(REC + z[3], 66);
    // Here t is 5 / 10 = 0.5, equal to the threshold, so reaching the threshold already counts and
    // the planted 66 comes back.
    EXPECT_EQ(call<s32>(z[0], CTRL_A, S), 66) << z[0];
    // With t = 0.4, below 0.5, the planted 66 must not be returned.
    EXPECT_EQ(call<s32>(z[1], CTRL_A, 0.4f), 104) << z[1];  // operation 20
  }
  // The static controllers (the scene camera's rotation runs the VU0 quaternion routines).
  vu_page_table_use(nullptr, 0);
  ASSERT_TRUE(test::load_vu0_quat_pages());
  call<void>(0x14eb80, CTRL_STATIC_FIXED);
  EXPECT_EQ(get_u32(CTRL_STATIC_FIXED), CTRL_FIXED_TABLE);
  put_u32(CTRL_STATIC_FIXED + 32, 21);
  EXPECT_EQ(call<s32>(0x14ec10, CTRL_STATIC_FIXED), 21);
  fresh_state();
  EXPECT_EQ(call<u32>(0x14ebc0, CTRL_STATIC_FIXED, S), 1u);
  EXPECT_EQ(get_f32(S + CVS_FOV), 45.0f);  // no scene
  fresh_state();
  EXPECT_EQ(call<u32>(0x148c00, S), 1u);
  EXPECT_EQ(get_f32(S + CVS_FOV), 45.0f);
  fresh_state();
  // Marks the output eye so that an unwanted write shows. The entry still returns 1, so its return
  // value does not tell whether an eye was placed; the call to 0x149c40 below reports the refusal
  // as 0.
  put_vec4(S + CVS_OUT_EYE, {3, 3, 3, 3});
  EXPECT_EQ(call<u32>(0x14ef40, CTRL_FIXED_VIEW, S), 1u);  // no source: declined inside
  EXPECT_EQ(get_vec4(S + CVS_OUT_EYE), (Vec4{3, 3, 3, 3}));
  EXPECT_EQ(call<u32>(0x149c40, S), 0u);
  // Framing.
  fresh_state();
  put_vec4(OUT, {12, 10, 0, 0});
  call<void>(0x14a1d0, OUT, S + CVS_EYE_NOW, S + CVS_LOOK_AT_NOW, OUT + 16, OUT + 32,
             1.5707964f, 1.5707964f, 1.0f, 1.0f);
  // The point is 12 to the side and 10 ahead of the eye. A 90 degree view needs a depth of 12 to
  // reach it, so 2 back, and a margin of 1 from the slanted edge adds 1 / sin 45 = 1.414, giving
  // 3.414.
  EXPECT_NEAR(get_f32(OUT + 16), 3.414f, 2e-3f);
  EXPECT_EQ(call<f32>(0x14a9b0, S, 4.0f), 4.0f);
  put_u32(S + CVS_FLAGS, 1);
  EXPECT_EQ(call<u32>(0x14a690, S, 3.0f, 15.0f), 1u);
  EXPECT_EQ(get_f32(CTRL_SMOOTHED_BACKOFF), -3.0f);
  EXPECT_NEAR(call<f32>(0x14aad0, S), 38.66f, 0.01f);
  put_u32(S + CVS_FLAGS, 8);
  call<void>(0x14aee0, S, OUT, OUT + 4, 1.0f, 2.0f, 3.0f);
  // The same angle as the previous call returned, this time delivered through the second output
  // pointer.
  EXPECT_NEAR(get_f32(OUT + 4), 38.66f, 0.01f);
  // Orbit.
  constexpr u32 ORBIT = 0x672000;
  EXPECT_EQ(call<u32>(0x14f980, ORBIT, REC), ORBIT);
  EXPECT_EQ(get_f32(ORBIT + ORBIT_DISTANCE), 15.0f);
  EXPECT_EQ(call<u32>(0x14f9d0, ORBIT), ORBIT);
  // This constructor is given no record, so the parameter pointer followed here is one it set up
  // itself.
  EXPECT_EQ(get_f32(get_u32(ORBIT + CTRLB_PARAMS) + ORBITP_FOV), 45.0f);
  fresh_state();
  put_f32(S + CVS_HEADING, 2.0f);
  EXPECT_EQ(call<u32>(0x14fae0, ORBIT, S), 1u);
  EXPECT_EQ(get_f32(ORBIT + ORBIT_YAW), 2.0f);
  fresh_state();
  put_u32(S + CVS_FLAGS, 1);
  // A heading other than the earlier 2 is needed, since the orbit object keeps its yaw between the
  // two calls.
  put_f32(S + CVS_HEADING, 3.0f);
  EXPECT_EQ(call<u32>(0x14fb00, ORBIT, S), 1u);
  EXPECT_EQ(get_f32(ORBIT + ORBIT_YAW), 3.0f);
}

// Tests the modifier nodes twice, first built by hand in one block of memory and then created
// through the set, and goes on to springs, path following, view limits and angle placement.
TEST_F(ClassRegistration, ModifierNodeAndSpringEntries) {
  place_set();
  ctrl_pool_reset(ctx);
  // The list has to start empty, because the end of this block checks the first three nodes by
  // position.
  put_u32(SET + PCS_MODIFIERS, 0);
  constexpr u32 NODE = 0x673000, MS = WORK + 0x200;
  // Clears the remove byte and the field of view along with the rest, so whatever is read after an
  // update was written by that update.
  auto modifier_state = [&] {
    for (u32 o = 0; o < CMS_BYTES; o += 4) put_u32(MS + o, 0);
    put_vec4(MS + CMS_EYE, {0, 10, 0, 0});
    put_vec4(MS + CMS_LOOK_AT, {0, 0, 0, 0});
    put_f32(MS + CMS_STEP, 0.5f);
  };
  EXPECT_EQ(call<u32>(0x14dfa0, NODE, 30.0f, 4.0f, 30.0f, 60.0f), NODE);
  EXPECT_EQ(get_f32(NODE + ZNODE_GOAL), 30.0f);
  modifier_state();
  EXPECT_EQ(call<u32>(0x14e020, NODE, MS), 1u);
  EXPECT_EQ(get_f32(MS + CMS_FOV), 45.0f);
  put_vec4(OUT, {1, 2, 3, 4});
  EXPECT_EQ(call<u32>(0x14e4c0, NODE, OUT, 1.0f, 1.0f, 1.0f, 0.25f, 1.0f, 0.0f), NODE);
  EXPECT_EQ(get_vec4(NODE + SNODE_SOURCE), (Vec4{1, 2, 3, 4}));
  modifier_state();
  EXPECT_EQ(call<u32>(0x14e570, NODE, MS), 0u);  // elapsed 0.5 beyond 0.25
  EXPECT_EQ(get_u8(MS + CMS_REMOVE), 1);
  EXPECT_EQ(call<u32>(0x14e830, NODE, 2.0f, 1.0f, 1.0f, 1.0f), NODE);
  modifier_state();
  put_f32(CLOCK_FRAME_STEP, 0.25f);
  EXPECT_EQ(call<u32>(0x14e8c0, NODE, MS), 1u);
  EXPECT_EQ(s32(get_u32(NODE + DNODE_PHASE)), DNODE_IN);
  call<void>(0x14e430, SET, 30.0f, 4.0f, 30.0f, 60.0f);
  call<void>(0x14e760, SET, OUT, 1.0f, 1.0f, 1.0f, 0.25f, 1.0f, 0.0f);
  call<void>(0x14eaf0, SET, 2.0f, 1.0f, 1.0f, 1.0f);
  // The list must read zoom, shake, dolly, the order of the three calls above, so a new node goes
  // to the end of the list.
  const u32 first = get_u32(SET + PCS_MODIFIERS);
  EXPECT_EQ(get_u32(first), CTRL_ZOOM_NODE_TABLE);
  EXPECT_EQ(get_u32(get_u32(first + CNODE_NEXT)), CTRL_SHAKE_NODE_TABLE);
  EXPECT_EQ(get_u32(get_u32(get_u32(first + CNODE_NEXT) + CNODE_NEXT)), CTRL_DOLLY_NODE_TABLE);
  // Springs: a step toward (1, 0, 0) moves x up from 0.
  put_vec4(S + CVS_LOOK_AT_NOW, {0, 0, 0, 0});
  put_u32(S + CVS_FLAGS, 0);
  put_f32(S + CVS_STEP, 1.0f / 60.0f);
  put_vec4(OUT, {1, 0, 0, 0});
  call<void>(0x148140, S, OUT);
  EXPECT_GT(get_f32(S + CVS_LOOK_AT_NOW), 0.0f);
  put_vec4(OUT + 32, {0, 0, 0, 0});
  put_vec4(OUT + 48, {0, 0, 0, 0});
  call<void>(0x148500, S, OUT, OUT + 32);
  EXPECT_NEAR(get_f32(OUT + 32), 0.0053f, 1e-4f);
  // Framing springs (constants planted: stiffness 30, mass 1) and the focus accessor.
  for (u32 a : {CTRL_SPRING_A_STIFFNESS, CTRL_SPRING_B_STIFFNESS}) put_f32(a, 30.0f);
  for (u32 a : {CTRL_SPRING_A_MASS, CTRL_SPRING_B_MASS}) put_f32(a, 1.0f);
  for (u32 entry : {0x14ac80u, 0x14adb0u}) {
    // The entry updates these words in place, so both are zeroed for each of the two springs;
    // otherwise the second would start from the first one's result.
    put_f32(OUT, 0.0f);
    put_f32(OUT + 4, 0.0f);
    call<void>(entry, OUT, 1.0f, 1.0f / 60.0f);
    EXPECT_NEAR(get_f32(OUT), 0.0053f, 1e-4f) << entry;
  }
  put_u32(S + CVS_FLAGS, 1);
  // With no targets, the values 2 and 33 passed in must come out unchanged.
  put_u32(S + CVS_TARGET_COUNT, 0);
  call<void>(0x14af90, S, OUT, OUT + 8, 2.0f, 9.0f, 33.0f);
  EXPECT_EQ(get_f32(OUT), 2.0f);
  EXPECT_EQ(get_f32(OUT + 8), 33.0f);
  put_vec4(S + CVS_FOCUS, {1, 2, 3, 4});
  call<void>(0x14a980, OUT + 16, S);
  EXPECT_EQ(get_vec4(OUT + 16)[2], 3.0f);
  // Path-following operations on a one-point path at (4, 5, 6).
  constexpr u32 P1 = PATH + 0x1000, SEG = OUT + 0x100;
  call<void>(0x146980, P1);
  put_vec4(OUT + 0x80, {4, 5, 6, 0});
  // Adds the same point four times. With all control points equal the curve stays at (4, 5, 6) for
  // whatever parameter is derived from the segment, so the checks below need no curve arithmetic.
  for (u32 k = 0; k < 4; ++k) call<void>(0x146a60, P1, OUT + 0x80);
  put_vec4(SEG, {0, 0, 0, 0});
  put_vec4(SEG + 16, {1, 0, 0, 0});
  put_vec4(S + CVS_FOCUS, {0, 0, 0, 0});
  put_vec4(S + CVS_LOOK_AT_NOW, {1, 1, 1, 1});
  EXPECT_EQ(call<u32>(0x148850, S, SEG, P1), 1u);
  EXPECT_NEAR(get_vec4(S + CVS_OUT_EYE)[1], 5.0f, 1e-4f);
  EXPECT_EQ(call<u32>(0x1488c0, S, SEG, P1, 0, 1.0f, 0.0f), 1u);
  EXPECT_NEAR(get_vec4(S + CVS_OUT_LOOK_AT)[2], 6.0f, 1e-4f);
  EXPECT_EQ(call<u32>(0x1489d0, S, SEG, P1, P1), 1u);
  EXPECT_NEAR(get_vec4(S + CVS_OUT_LOOK_AT)[0], 4.0f, 1e-4f);
  // Once the done byte is set, the last path operation must return 0 instead of 1.
  put_u8(S + CVS_DONE, 1);
  EXPECT_EQ(call<u32>(0x148a60, S, P1, P1, 1.0f), 0u);
  // View limits: straight up, clamped to 45 degrees.
  put_vec4(S + CVS_EYE_NOW, {0, 0, 0, 0});
  put_vec4(S + CVS_LOOK_AT_NOW, {0, 0, 10, 0});
  EXPECT_EQ(call<u32>(0x1491d0, S, 0.0f, 90.0f), 1u);
  // The look distance of 10 is kept while the direction is tilted down to 45 degrees, so z becomes
  // 10 * sin 45 = 7.0711. The next call reaches the same value with its limits given as 45 and 45.
  EXPECT_NEAR(get_vec4(S + CVS_OUT_LOOK_AT)[2], 7.0711f, 2e-3f);
  EXPECT_EQ(call<u32>(0x149460, S, 0.0f, 45.0f, 45.0f), 1u);
  EXPECT_NEAR(get_vec4(S + CVS_OUT_LOOK_AT)[2], 7.0711f, 2e-3f);
  put_vec4(OUT, {0, 0, 0, 0});
  put_vec4(S + CVS_LOOK_AT_NOW, {0, 10, 0, 3});
  EXPECT_EQ(call<u32>(0x148cb0, S, OUT, 30.0f), 1u);
  // The look-at passes through unchanged, including the odd w of 3, which would expose a rebuilt
  // vector.
  EXPECT_EQ(get_vec4(S + CVS_OUT_LOOK_AT), (Vec4{0, 10, 0, 3}));
  // Angle placement: the chase without a subject and the pitch ray.
  put_vec4(CTRL_FOCUS_OFFSET, {0, 0, 2, 0});
  put_vec4(S + CVS_FOCUS, {0, 0, 0, 0});
  put_f32(S + CVS_HEADING, 0.0f);
  EXPECT_EQ(call<u32>(0x1499f0, S, 0, 0, 6.0f, 0.0f, 0.0f, 0.0f), 1u);
  EXPECT_NEAR(get_vec4(S + CVS_OUT_EYE)[1], -6.0f, 0.01f);
  put_vec4(OUT, {30, 0, 0, 0});
  put_vec4(S + CVS_EYE_NOW, {0, -5, 12, 0});
  put_u32(S + CVS_FLAGS, CVSF_CUT);
  EXPECT_EQ(call<u32>(0x148f30, S, OUT, 8.0f), 1u);
  // The eye's height of 12 is kept: it is 10 above the centre (0, 0, 2), so a 30 degree ray
  // reaches it at 10 / sin 30 = 20 from the centre.
  EXPECT_NEAR(get_vec4(S + CVS_OUT_EYE)[2], 12.0f, 0.02f);
}

// Runs constructor and update as pairs for each class. The constructor must return the object and
// store the class's table address in its first word; the update must then take the field of view
// from that class's own cell.
TEST_F(ClassRegistration, ScriptMadeClassEntries) {
  for (u32 k = 0; k < 1024; k += 4) put_f32(REC + k, 0.0f);
  auto fresh_state = [&] {
    for (u32 o = 0; o < CVS_BYTES; o += 4) put_u32(S + o, 0);
    put_vec4(S + CVS_EYE_NOW, {0, -10, 0, 0});
    put_f32(S + CVS_STEP, 0.5f);
    put_f32(S + CVS_FOV, 90.0f);
  };
  // Follow: construction, the keep byte declines, the fov cell is taken.
  EXPECT_EQ(call<u32>(0x14ec30, CTRL, REC), CTRL);
  EXPECT_EQ(get_u32(CTRL), CTRL_FOLLOW_TABLE);
  fresh_state();
  // With the keep byte set this class declines: it returns 0 and leaves the 90 alone. Clearing the
  // byte below lets the same call succeed.
  put_u8(S + CVS_KEEP, 1);
  EXPECT_EQ(call<u32>(0x14ec70, CTRL, S), 0u);
  EXPECT_EQ(get_f32(S + CVS_FOV), 90.0f);
  put_f32(REC + 20, 35.0f);
  put_f32(REC + 40, 180.0f);
  put_u8(S + CVS_KEEP, 0);
  EXPECT_EQ(call<u32>(0x14ec70, CTRL, S), 1u);
  EXPECT_EQ(get_f32(S + CVS_FOV), 35.0f);
  // Follow quad: the corners are copied, the fov cell is taken.
  put_vec4(REC + 24, {1, 2, 3, 4});
  EXPECT_EQ(call<u32>(0x1507d0, CTRL, REC), CTRL);
  EXPECT_EQ(get_u32(CTRL), CTRL_FOLLOWQUAD_TABLE);
  // Corners are 12 bytes apart in the record and 16 in the object, so the third moves from 24 to
  // 32. Its w is set to 0; the 4 planted after it is not carried over.
  EXPECT_EQ(get_vec4(CTRL + CTRL_QUAD_CORNERS + 32), (Vec4{1, 2, 3, 0}));
  fresh_state();
  put_f32(REC + 64, 25.0f);
  EXPECT_EQ(call<u32>(0x1508f0, CTRL, S), 1u);
  EXPECT_EQ(get_f32(S + CVS_FOV), 25.0f);
  // Path classes: a one-point list each; construction builds the path, the update takes the fov.
  const u32 path_classes[][6] = {
      // construct, update, table, path field, fov cell, keep declines
      {0x14f5f0, 0x14f790, CTRL_PATHPAIR_TABLE, CTRL_PATHPAIR_PATH_A, 808, 0},
      {0x150450, 0x150530, CTRL_PATHEYE_TABLE, CTRL_PATHEYE_PATH, 428, 1},
      {0x1512e0, 0x151410, CTRL_BEHINDPATH_TABLE, CTRL_PATH80_PATH, 412, 0},
      {0x1515e0, 0x151710, CTRL_SEGPATH_TABLE, CTRL_PATH80_PATH, 412, 0}};
  constexpr u32 BIG = 0x674000;
  for (const auto& k : path_classes) {
    SCOPED_TRACE(k[0]);
    for (u32 o = 0; o < 1024; o += 4) put_u32(REC + o, 0);
    // The record begins with the number of points, and the points follow from offset 4.
    put_u32(REC, 1);
    put_vec4(REC + 4, {3, 4, 5, 6});
    put_f32(REC + k[4], 21.0f);
    EXPECT_EQ(call<u32>(k[0], BIG, REC), BIG);
    EXPECT_EQ(get_u32(BIG), k[2]);
    EXPECT_EQ(get_u32(BIG + k[3] + SPATH_COUNT), 1u);
    // The 6 planted as a fourth word lies beyond the single point, so the stored point must have w
    // = 0.
    EXPECT_EQ(get_vec4(BIG + k[3]), (Vec4{3, 4, 5, 0}));
    fresh_state();
    put_u8(S + CVS_KEEP, 1);
    // The keep byte is set for every row, but only a row whose last column is 1 may decline; the
    // others must ignore it and still write 21.
    EXPECT_EQ(call<u32>(k[1], BIG, S), k[5] ? 0u : 1u);
    EXPECT_EQ(get_f32(S + CVS_FOV), k[5] ? 90.0f : 21.0f);
  }
  // Point, cone, pivot, focus quad: the table, then the update takes its fov cell.
  const u32 point_classes[][5] = {
      // construct, update, table, fov cell, keep declines
      {0x150290, 0x1502d0, CTRL_POINT_TABLE, 24, 1},
      {0x151010, 0x151060, CTRL_CONE_TABLE, 24, 0},
      {0x14efb0, 0x14eff0, CTRL_PIVOT_TABLE, 40, 0},
      {0x150b50, 0x150c70, CTRL_FOCUSQUAD_TABLE, 76, 0}};
  for (const auto& k : point_classes) {
    SCOPED_TRACE(k[0]);
    for (u32 o = 0; o < 1024; o += 4) put_u32(REC + o, 0);
    put_vec4(REC, {0, 1, 0, 0});
    put_f32(REC + k[3], 23.0f);
    EXPECT_EQ(call<u32>(k[0], BIG, REC), BIG);
    EXPECT_EQ(get_u32(BIG), k[2]);
    // The object refers to the record by address, so the record has to stay in place as long as
    // the controller is used.
    EXPECT_EQ(get_u32(BIG + CTRLB_PARAMS), REC);
    fresh_state();
    put_u8(S + CVS_KEEP, 1);
    EXPECT_EQ(call<u32>(k[1], BIG, S), k[4] ? 0u : 1u);
    EXPECT_EQ(get_f32(S + CVS_FOV), k[4] ? 90.0f : 23.0f);
  }
}

}  // namespace ctrl_classes_registration_test
}  // namespace paths_test
