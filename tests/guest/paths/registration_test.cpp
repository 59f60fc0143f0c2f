// Every guest entry of the camera director and spline path library is in the function table and
// does its own work when reached through ps2_call.
#include <functional>

#include "guest/effect_renderers/effect_renderers.h"
#include "tests/guest/paths/paths_fixture.h"

namespace paths_test {
namespace registration_test {

// The slots are 16 bytes apart, room for one vector each. Larger records are placed at offsets
// from R_OUT and A3, and what one entry leaves in this memory is still there for the next.
constexpr u32 R_OUT = WORK, A1 = WORK + 0x10, A2 = WORK + 0x20, A3 = WORK + 0x30;

using Registration = PathsTest;

// Runs the table from top to bottom on one shared set, without resetting between entries. Many
// entries check or reuse what an earlier one left behind, such as a target, a stacked view or a
// transition record, so moving or removing one can break those after it.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  place_set();
  // The last three values are backoff, result and item. Item 4 is why 0x14c780 is expected to
  // answer 104, and item 6 below why 0x150790 answers 106.
  controller(CTRL_A, {{1, 1, 1, 0}, {2, 2, 2, 0}, 50.0f, 1.0f, 0.5f, 0, 1, 4});
  controller(CTRL_B, {{3, 3, 3, 0}, {4, 4, 4, 0}, 40.0f, 2.0f, 0.25f, 0, 1, 6});
  // Planted with the default view because 0x14cb40 makes this controller the active one further
  // down.
  controller(CTRL_STATIC_FIXED);
  put_vtable(NODE_TABLE, {0, 0, NODE_APPLY});
  on_call(NODE_APPLY, [](GuestContext& c) {
    // Asks for the node's removal on its first run, which is what the 0x14da70 entry relies on.
    mem_store8(reg_u32(c, R_A1) + CMS_REMOVE, 1);
    reg_set_u32(c, R_V0, 0);
  });
  object(OBJ_A, {1, 2, 3, 0}, {7, 7, 7, 7});
  object(OBJ_B, {4, 5, 6, 0});
  auto plant_path = [&] {
    // Empties the path first, so planting it again gives four points and not eight. The points lie
    // evenly on the x axis from 0 to 3, so a position on the path can be read from x alone.
    call<void>(0x146980, PATH);
    for (f32 x : {0.0f, 1.0f, 2.0f, 3.0f}) {
      put_vec4(A1, {x, 0, 0, 0});
      call<void>(0x146a60, PATH, A1);
    }
  };
  // Runs one eye operation on a fresh view state (eye (0, 10, 0), look-at at the origin, sentinel
  // outputs) and checks its output eye; with no path nothing is written.
  auto eye_op = [&](u32 entry, Vec4 want_eye, u32 cut, const std::function<u32(u32)>& run) {
    const u32 s = A3 + 0x300;
    put_vec4(s + CVS_EYE_NOW, {0, 10, 0, 0});
    put_vec4(s + CVS_LOOK_AT_NOW, {0, 0, 0, 0});
    put_vec4(s + CVS_FOCUS, {0, 0, 0, 0});
    put_u32(s + CVS_FLAGS, cut ? CVSF_CUT : 0);
    put_f32(s + CVS_STEP, 1.0f);
    put_f32(s + CVS_FOV, 30.0f);
    // The -1 values show whether an output was written: 0x1480a0 is run with a null path and
    // expects them back unchanged.
    put_vec4(s + CVS_OUT_EYE, {-1, -1, -1, -1});
    put_vec4(s + CVS_OUT_LOOK_AT, {-1, -1, -1, -1});
    put_vec4(CTRL_FOCUS_OFFSET, {0, 0, 2, 0});
    put_vec4(A2, {6, 6, 6, 6});
    put_vec4(R_OUT, {0, -5, 0, 0});
    // A square in the plane y = 0, centred on the origin, straight below the eye at (0, 10, 0).
    // That is why 0x148030 is expected to bring the eye to (0, 0, 0).
    const Vec4 square[4] = {{-4, 0, -4, 0}, {4, 0, -4, 0}, {4, 0, 4, 0}, {-4, 0, 4, 0}};
    for (u32 i = 0; i < 4; ++i) put_vec4(A3 + 0x400 + 16 * i, square[i]);
    u32 r = run(s);
    // Set after the run, so this label covers only the checks that follow it.
    SCOPED_TRACE(entry);
    EXPECT_EQ(r, 1u);
    Vec4 got = get_vec4(s + CVS_OUT_EYE);
    // Only x, y and z are compared, within 0.05; w is left out.
    for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want_eye[k], 0.05f) << k;
    if (entry == 0x147da0) {
      EXPECT_EQ(get_vec4(s + CVS_OUT_LOOK_AT), (Vec4{0, 0, 3, 0}));
    }
    // This operation writes the look-at and leaves the eye at y = 10, the reverse of 0x148100,
    // which takes the same vector as the eye.
    if (entry == 0x148120) {
      EXPECT_EQ(get_vec4(s + CVS_OUT_LOOK_AT), (Vec4{6, 6, 6, 6}));
    }
    // The state starts at 30, so 25 shows that the field of view was changed.
    if (entry == 0x1496f0) {
      EXPECT_EQ(get_f32(s + CVS_FOV), 25.0f);
    }
  };
  const struct {
    u32 address;
    std::function<void()> run;
  } entries[] = {
      {0x146810,
       [&] {
         // place_set has already counted SET, so the count goes back to 0 before the set is added
         // through the guest entry. The lookups that follow expect SET at index 0 and an answer of
         // 1 from 0x146890.
         put_u32(OBJSLOT_COUNT, 0);
         EXPECT_EQ(call<u32>(0x146810, SET), 1u);
       }},
      {0x146850, [&] { EXPECT_EQ(call<u32>(0x146850, 0), SET); }},
      {0x146870, [&] { EXPECT_EQ(call<u32>(0x146870, 0), SET); }},
      {0x146890, [&] { EXPECT_EQ(call<u32>(0x146890), 1u); }},
      {0x1468a0,
       [&] {
         call<void>(0x1468a0);
         EXPECT_EQ(get_u32(OBJSLOT_COUNT), 0u);
         // The entry has just emptied the list of sets, so the set is placed again for everything
         // below.
         place_set();
       }},
      {0x1467a0,
       [&] {
         put_u32(CTRL_EVENT_FLAGS, 1);
         call<void>(0x1467a0);
         // 1024 is the view distance that place_set gave the set.
         EXPECT_EQ(get_f32(CTRL_VIEW_DIST_APPLIED), 1024.0f);
         EXPECT_EQ(get_u32(CTRL_EVENT_FLAGS), 0u);
         place_set();
       }},
      {0x1468b0,
       [&] {
         put_u8(CTRL_VIEW_DIST_CHANGEABLE, 1);
         call<void>(0x1468b0, 700.0f);
         // Only the requested distance is checked here, not the applied one.
         EXPECT_EQ(get_f32(CTRL_VIEW_DIST_REQUESTED), 700.0f);
       }},
      {0x1468d0,
       [&] {
         // The flags were left at 0 by 0x1467a0, so exactly 2 is expected, and the next entry
         // reads that same 2 back.
         call<void>(0x1468d0, 2u);
         EXPECT_EQ(get_u32(CTRL_EVENT_FLAGS), 2u);
       }},
      {0x1468e0, [&] { EXPECT_EQ(call<u32>(0x1468e0), 2u); }},
      {0x14b930,
       [&] {
         call<void>(0x14b930, SET, 1, 2, 3, 4, 0);
         // The x of the viewport is the third number passed after the set, not the first.
         EXPECT_EQ(get_u16(SET + CAMERA_VIEWPORT + CAMERA_VP_X), 3u);
       }},
      {0x14c010,
       [&] {
         call<void>(0x14c010, SET, OBJ_B);
         EXPECT_EQ(get_u32(SET + PCS_SUBJECT), OBJ_B);
       }},
      {0x14dbd0,
       [&] {
         call<void>(0x14dbd0, SET);
         EXPECT_EQ(get_u32(FOG_CAMERA), SET);
       }},
      {0x14b420, [&] { EXPECT_NEAR(call<f32>(0x14b420, 30.0f, 1.0f), 30.0f, 0.01f); }},
      {0x14d900,
       [&] {
         // Zeroed first, so the 1024 below can only have been written by the call, from the set's
         // view distance.
         put_f32(SET + CAMERA_FAR, 0.0f);
         call<void>(0x14d900, SET);
         EXPECT_EQ(get_f32(SET + CAMERA_FAR), 1024.0f);
       }},
      {0x14dbe0,
       [&] {
         call<void>(0x14dbe0, SET, 900.0f);
         EXPECT_EQ(get_f32(SET + PCS_VIEW_DISTANCE), 900.0f);
       }},
      {0x14bf80,
       [&] {
         put_u32(SET + PCS_WORLD_ITEM, 3);
         call<void>(0x14bf80, SET);  // no world: nothing hit, the item stays
         EXPECT_EQ(get_u32(SET + PCS_WORLD_ITEM), 3u);
       }},
      {0x14c9a0,
       [&] {
         call<void>(0x14c9a0, SET, OBJ_B);
         EXPECT_EQ(get_u32(SET + PCS_SLOWMO_SUBJECT), OBJ_B);
       }},
      {0x14ca00,
       [&] {
         call<void>(0x14ca00, SET);
         EXPECT_EQ(get_u8(SET + PCS_SLOWMO_ENDED), 1);
       }},
      {0x14c530, [&] { EXPECT_EQ(call<f32>(0x14c530), 2.0f); }},
      {0x14c540, [&] { EXPECT_EQ(call<u32>(0x14c540), 0x36d020u); }},
      {0x14c780, [&] { EXPECT_EQ(call<u32>(0x14c780, CTRL_A), 104u); }},
      {0x150790, [&] { EXPECT_EQ(call<u32>(0x150790, CTRL_B), 106u); }},
      {0x14c480,
       [&] {
         put_vec4(SET + PCS_FOCUS, {5, 6, 7, 8});
         call<void>(0x14c480, R_OUT, SET);
         EXPECT_EQ(get_vec4(R_OUT), (Vec4{5, 6, 7, 8}));
       }},
      {0x14c020,
       [&] {
         // Makes OBJ_A the set's only target, at index 0. The entries down to 0x14c320 work on it.
         call<void>(0x14c020, SET, OBJ_A, A1, 1u, 1.0f, 1.0f);
         EXPECT_EQ(get_u32(SET + PCS_TARGET_COUNT), 1u);
       }},
      {0x14c490,
       [&] {
         call<void>(0x14c490, R_OUT, SET);
         // OBJ_A's second vector, as planted at the top, since OBJ_A is the only target at this
         // point.
         EXPECT_EQ(get_vec4(R_OUT), (Vec4{7, 7, 7, 7}));
       }},
      {0x14c2d0, [&] { EXPECT_EQ(call<s32>(0x14c2d0, SET, OBJ_A), 1); }},
      {0x14ce70, [&] { EXPECT_EQ(call<u32>(0x14ce70, SET, 0), 1u); }},
      {0x14c170,
       [&] {
         call<void>(0x14c170, SET, OBJ_A);
         // place_set left this at 0xffffffff, so 0 shows that OBJ_A's index was stored.
         EXPECT_EQ(get_u32(SET + PCS_PRIMARY_INDEX), 0u);
       }},
      {0x14c220,
       [&] {
         call<void>(0x14c220, SET, OBJ_A);
         // place_set gave this slot the value 2, so the 1 comes from the call.
         EXPECT_EQ(get_u32(SET + PCS_TARGET_LEAVING), 1u);
       }},
      {0x14c320,
       [&] {
         call<void>(0x14c320, SET, 0);
         // With the list empty again, the next entry can add OBJ_B alone.
         EXPECT_EQ(get_u32(SET + PCS_TARGET_COUNT), 0u);
       }},
      {0x14cf20,
       [&] {
         // As the only target, OBJ_B gives the focus its own position exactly. With OBJ_A still in
         // the list there would be two objects to frame.
         call<void>(0x14c020, SET, OBJ_B, A1, 1u, 1.0f, 1.0f);
         call<void>(0x14cf20, SET, 0.0f);
         EXPECT_EQ(get_vec4(SET + PCS_FOCUS), (Vec4{4, 5, 6, 0}));
       }},
      {0x14cc80,
       [&] {
         call<void>(0x14c020, SET, OBJ_A, A1, 1u, 1.0f, 1.0f);
         // Planted so that the hold gets latched, and cleared again afterwards so it doesn't carry
         // over into later entries.
         put_u32(SET + PCS_AT_MAX_BACKOFF, 1);
         EXPECT_EQ(call<u32>(0x14cc80, SET, A1, A2, 0.0f), 1u);
         EXPECT_NE(flags() & PCSF_HOLD_LATCHED, 0);
         put_u32(SET + PCS_AT_MAX_BACKOFF, 0);
       }},
      {0x14ce90,
       [&] {
         call<void>(0x14ce90, SET);
         EXPECT_NE(flags() & PCSF_SETTLING, 0);
       }},
      {0x14c560,
       [&] {
         call<void>(0x14c560, SET, CTRL_A);
         EXPECT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_A);
       }},
      {0x14ca50,
       [&] {
         call<void>(0x14ca50, SET);
         // The active controller was set to CTRL_A by the entry before, so that is what lands at
         // the bottom of the view stack. 0x14ca60 returns to it later.
         EXPECT_EQ(get_u32(SET + PCS_VIEW_STACK), CTRL_A);
       }},
      {0x14c790,
       [&] {
         call<void>(0x14c790, SET, CTRL_B, 0, 0, 0, -1, 1.0f, 0.0f, 0.0f);
         EXPECT_NE(flags() & PCSF_TRANSITIONING, 0);
       }},
      {0x14d490,
       [&] {
         // Puts the transition started by the previous entry far past its end, so a single frame
         // of 0.1 finishes it and clears the flag.
         put_f32(SET + PCS_TRANSITION + CTR_ELAPSED, 10.0f);
         call<void>(0x14d490, SET, 0.1f);
         EXPECT_EQ(flags() & PCSF_TRANSITIONING, 0);
       }},
      {0x14ca60,
       [&] {
         call<void>(0x14ca60, SET, 0, 0, 0, -1, 1.0f, 0.0f, 0.0f);
         // CTRL_B had become the target of the transition; CTRL_A comes back from the view stack.
         EXPECT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_A);
       }},
      {0x14cb40,
       [&] {
         call<void>(0x14cb40, SET);
         EXPECT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_STATIC_FIXED);
       }},
      {0x14d690,
       [&] {
         // Written directly, without a transition, so the eye below is exactly the one CTRL_B
         // proposes.
         put_u32(SET + PCS_ACTIVE, CTRL_B);
         call<void>(0x14d690, SET, 0.0f);
         EXPECT_EQ(get_vec4(SET + PCS_EYE), (Vec4{3, 3, 3, 0}));
       }},
      {0x14b1b0,
       [&] {
         GuestFrame frame(ctx, CVS_BYTES);
         EXPECT_EQ(call<f32>(0x14b1b0, frame.at(0)), 1.0f);
       }},
      {0x14d320,
       [&] {
         // Does by hand what controller() does: the table word makes the virtual call arrive, and
         // the views entry supplies the answer.
         put_u32(CTRL_FIXED_VIEW, CTRL_TABLE);
         put_u32(SET + PCS_SUBJECT, 0);
         views[CTRL_FIXED_VIEW] = {{9, 9, 9, 0}, {8, 8, 8, 0}};
         call<void>(0x14d320, SET, 0.0f);
         EXPECT_EQ(get_vec4(SET + PCS_FIXED_EYE), (Vec4{9, 9, 9, 0}));
       }},
      {0x14dbf0,
       [&] {
         GuestFrame frame(ctx, CVS_BYTES);
         put_f32(frame.at(CVS_STEP), 0.5f);
         put_vec4(SET + PCS_SHAKE_GOAL, {1, 0, 0, 0});
         // Much longer than the step of 0.5. The offset is then expected at 0.75 of the planted
         // goal.
         put_f32(CTRL_SHAKE_INTERVAL, 100.0f);
         call<void>(0x14dbf0, SET, frame.at(0));
         EXPECT_EQ(get_vec4(SET + PCS_SHAKE_OFFSET)[0], 0.75f);
       }},
      {0x1468f0,
       [&] {
         put_u32(CTRL_EVENT_FLAGS, 1);
         call<void>(0x1468f0, 0.0f);
         EXPECT_EQ(get_u32(CTRL_EVENT_FLAGS), 0u);
       }},
      {0x14b940,
       [&] {
         // Cleared first, so any aiming of the camera shows as a difference.
         put_mat4(SET + CAMERA_VIEW, {});
         call<void>(0x14b940, SET, 0.0f);
         EXPECT_NE(get_mat4(SET + CAMERA_VIEW), test::Mat4{});  // the camera was aimed
       }},
      {0x14d930,
       [&] {
         call<void>(0x14d930, SET, CTRL_B);
         // The stack was emptied by 0x14ca60, so the count is 1, and the next entry reads CTRL_B
         // back from it.
         EXPECT_EQ(get_u32(SET + PCS_VIEW_STACK_COUNT), 1u);
       }},
      {0x14da10,
       [&] {
         EXPECT_EQ(call<u32>(0x14da10, SET, R_OUT, A1, A2), 1u);
         EXPECT_EQ(get_u32(R_OUT), CTRL_B);
       }},
      {0x14de50,
       [&] {
         // Marked as used first, so the 0 below shows that the pool was reset. The next entry then
         // gets the first node of the pool.
         put_u8(CTRL_NODE_POOL + CNODE_IN_USE, 1);
         call<void>(0x14de50);
         EXPECT_EQ(get_u8(CTRL_NODE_POOL + CNODE_IN_USE), 0);
       }},
      {0x14df10, [&] { EXPECT_EQ(call<u32>(0x14df10), CTRL_NODE_POOL); }},
      {0x14df70,
       [&] {
         EXPECT_EQ(call<u32>(0x14df70, CTRL_NODE_POOL), CTRL_NODE_POOL);
         EXPECT_EQ(get_u32(CTRL_NODE_POOL), 0x3930c8u);
         // The constructor has just stored the game's own table. It is replaced so that 0x14da70
         // reaches NODE_APPLY.
         put_u32(CTRL_NODE_POOL, NODE_TABLE);
       }},
      {0x14cba0,
       [&] {
         call<void>(0x14cba0, SET, CTRL_NODE_POOL);
         EXPECT_EQ(get_u32(SET + PCS_MODIFIERS), CTRL_NODE_POOL);
       }},
      {0x14da70,
       [&] {
         call<void>(0x14da70, SET, 0.0f);  // the node reports remove
         // The chain is complete here: the node asked for removal, so it was taken off the list
         // and its place in the pool given back.
         EXPECT_EQ(get_u32(SET + PCS_MODIFIERS), 0u);
         EXPECT_EQ(get_u8(CTRL_NODE_POOL + CNODE_IN_USE), 0);
       }},
      {0x14db90,
       [&] {
         // The node is linked by hand, as the entry before left the list empty.
         put_u32(SET + PCS_MODIFIERS, CTRL_NODE_POOL);
         call<void>(0x14db90, SET, CTRL_NODE_POOL);
         EXPECT_EQ(get_u32(SET + PCS_MODIFIERS), 0u);
       }},
      {0x14cc20,
       [&] {
         put_u32(SET + PCS_MODIFIERS, CTRL_NODE_POOL);
         // Without this the byte would still be 0 from before, and the check below would pass even
         // if the call did nothing.
         put_u8(CTRL_NODE_POOL + CNODE_IN_USE, 1);
         call<void>(0x14cc20, SET);
         EXPECT_EQ(get_u8(CTRL_NODE_POOL + CNODE_IN_USE), 0);
       }},
      {0x14df60,
       [&] {
         put_u8(CTRL_NODE_POOL + CNODE_IN_USE, 1);
         call<void>(0x14df60, CTRL_NODE_POOL);
         EXPECT_EQ(get_u8(CTRL_NODE_POOL + CNODE_IN_USE), 0);
       }},
      {0x146b50,
       [&] {
         // The call has eight integer arguments, which fill the argument registers, so a ninth is
         // passed on the guest stack. The 77 planted at the frame's start is that one, and it has
         // to arrive as CTR_EXTRA.
         GuestFrame frame(ctx, 16);
         put_u32(frame.at(0), 77);
         call<void>(0x146b50, A3, CTRL_A, CTRL_B, 1, 0, 0, A1, A2, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f);
         EXPECT_EQ(get_u32(A3 + CTR_EXTRA), 77u);
       }},
      {0x146bf0,
       [&] {
         call<void>(0x146bf0, A3, A1, A2, 4.0f, 1.0f, 1.0f);
         // The record at A3 was begun with CTRL_A outgoing and CTRL_B incoming, so the call has
         // turned the transition round. The getters below are checked against this turned record.
         EXPECT_EQ(get_u32(A3 + CTR_OUTGOING), CTRL_B);
       }},
      {0x146b10,
       [&] {
         put_vec4(A1, {1, 2, 3, 4});
         call<void>(0x146b10, R_OUT + 0x100, A1, A1, A1, A1);
         // The four vectors are stored 16 bytes apart, so offset 0x30 past the start is the last
         // one.
         EXPECT_EQ(get_vec4(R_OUT + 0x130), (Vec4{1, 2, 3, 4}));
       }},
      {0x147420, [&] { EXPECT_EQ(call<u32>(0x147420, A3), CTRL_B); }},
      {0x1540f0, [&] { EXPECT_EQ(call<u32>(0x1540f0, A3), CTRL_B); }},
      {0x154e70, [&] { EXPECT_EQ(call<u32>(0x154e70, A3), CTRL_B); }},
      {0x2dbaa0, [&] { EXPECT_EQ(call<u32>(0x2dbaa0, A3), CTRL_B); }},
      {0x2e5810, [&] { EXPECT_EQ(call<u32>(0x2e5810, A3), CTRL_B); }},
      {0x147430, [&] { EXPECT_EQ(call<u32>(0x147430, A3), CTRL_A); }},
      {0x147440, [&] { EXPECT_EQ(call<u32>(0x147440, A3), 77u); }},
      {0x2dda90, [&] { EXPECT_EQ(call<u32>(0x2dda90, A3), 77u); }},
      {0x147a10, [&] { EXPECT_EQ(call<f32>(0x147a10, 1.0f, 3.0f, 0.5f), 2.0f); }},
      {0x147a30, [&] { EXPECT_NEAR(call<f32>(0x147a30, 1.0f, 3.0f, 1.0f), 3.0f, 1e-4f); }},
      {0x147b80,
       [&] {
         put_vec4(A1, {0, 0, 0, 0});
         put_vec4(A2, {4, 4, 4, 4});
         call<void>(0x147b80, A1, A2, R_OUT, 0.25f);
         // A quarter of the way from 0 to 4 is 1. The w comes out as 0, not as the 1 that blending
         // it would give.
         EXPECT_EQ(get_vec4(R_OUT), (Vec4{1, 1, 1, 0}));
       }},
      {0x147c00,
       [&] {
         // Reuses the two end points that the entry before left in A1 and A2.
         call<void>(0x147c00, A1, A2, R_OUT, 1.0f);
         EXPECT_NEAR(get_vec4(R_OUT)[0], 4.0f, 1e-3f);
       }},
      {0x1479a0,
       [&] {
         put_vec4(R_OUT + 0x100, {0, 0, 0, 0});
         put_vec4(R_OUT + 0x110, {4, 0, 0, 0});
         put_vec4(A1, {1, 3, 0, 0});
         // The point (1, 3) drops onto the segment from x = 0 to x = 4 at x = 1, and 1 / 4 = 0.25.
         EXPECT_EQ(call<f32>(0x1479a0, R_OUT + 0x100, A1), 0.25f);
       }},
      {0x147450,
       [&] {
         const u32 q = R_OUT + 0x200;
         put_vec4(q, {0, 0, 0, 0});
         put_vec4(q + 16, {2, 0, 0, 0});
         put_vec4(q + 32, {2, 2, 0, 0});
         put_vec4(q + 48, {0, 2, 0, 0});
         // A point 4 above a square in the plane z = 0. Its projection keeps x = 1 and loses the
         // height.
         put_vec4(A1, {1, 1, 4, 0});
         call<void>(0x147450, A1, q, q + 16, q + 32, q + 48, R_OUT);
         EXPECT_NEAR(get_vec4(R_OUT)[2], 0.0f, 1e-6f);
         EXPECT_NEAR(get_vec4(R_OUT)[0], 1.0f, 1e-6f);
       }},
      {0x146c90,
       [&] {
         const u32 t = R_OUT + 0x300, st = R_OUT + 0x400;
         put_u32(t + CTR_OUTGOING, CTRL_A);
         put_u32(t + CTR_INCOMING, CTRL_B);
         // Mode 1 cuts, so the very first frame already gives CTRL_B's eye.
         put_u32(t + CTR_MODE, 1);
         put_f32(t + CTR_ELAPSED, 0.0f);
         put_f32(t + CTR_DIRECTION, 1.0f);
         ctrl_view_state_fill(ctx, st, SET, 0, 0.25f, 0.0f);
         EXPECT_EQ(call<u32>(0x146c90, t, st), 1u);
         EXPECT_EQ(get_vec4(st + CVS_OUT_EYE), (Vec4{3, 3, 3, 0}));
         EXPECT_EQ(get_f32(t + CTR_ELAPSED), 0.25f);
       }},
      {0x14b610,
       [&] {
         // Constructs a second set in scratch memory, apart from SET. The next entry goes on with
         // this one.
         EXPECT_EQ(call<u32>(0x14b610, R_OUT + 0x1000), R_OUT + 0x1000);
         EXPECT_EQ(get_f32(R_OUT + 0x1000 + PCS_VIEW_DISTANCE), 1024.0f);
       }},
      {0x14b860,
       [&] {
         put_vec4(A1, {1, 2, 3, 0});
         call<void>(0x14b860, R_OUT + 0x1000, A1, 0);
         // The active controller is the one embedded in the set itself, so its address is an
         // offset from the set's own.
         EXPECT_EQ(get_u32(R_OUT + 0x1000 + PCS_ACTIVE), R_OUT + 0x1000 + PCS_DEFAULT_CTRL);
       }},
      {0x146980,
       [&] {
         // A count other than 0 is planted, so the reset can be seen.
         put_u32(PATH + SPATH_COUNT, 9);
         call<void>(0x146980, PATH);
         EXPECT_EQ(get_u32(PATH + SPATH_COUNT), 0u);
       }},
      {0x146a60,
       [&] {
         // The four points planted here serve the path entries from here on.
         plant_path();
         EXPECT_EQ(get_u32(PATH + SPATH_COUNT), 4u);
       }},
      {0x146a50,
       [&] {
         call<void>(0x146a50, R_OUT, PATH, 0.5f);
         // Halfway along a path whose x runs from 0 to 3.
         EXPECT_EQ(get_f32(R_OUT), 1.5f);
       }},
      {0x146a40,
       [&] {
         // The nearest place on the path to (3, 1) is its end at x = 3, which is parameter 1.
         put_vec4(A1, {3, 1, 0, 0});
         call<void>(0x146a40, PATH, A1, R_OUT, A2);
         EXPECT_EQ(get_f32(A2), 1.0f);
       }},
      {0x1469f0,
       [&] {
         call<void>(0x1469f0, R_OUT, PATH, 2);
         EXPECT_EQ(get_f32(R_OUT), 2.0f);
       }},
      {0x146ac0,
       [&] {
         call<void>(0x146ac0, PATH);
         EXPECT_EQ(get_u32(PATH + SPATH_COUNT), 4u);
       }},
      {0x146b00,
       [&] {
         call<void>(0x146b00, PATH);
         EXPECT_EQ(get_u32(PATH + SPATH_COUNT), 4u);
       }},
      {0x1461c0,
       [&] {
         call<void>(0x1461c0, PATH + SPATH_CACHE);
         EXPECT_EQ(get_u32(PATH + SPATH_CACHE), 4u);
       }},
      {0x146150,
       [&] {
         call<void>(0x146150, A3 + 0x100);
         EXPECT_EQ(get_u32(A3 + 0x100 + 4), 0u);
       }},
      {0x1461a0,
       [&] {
         call<void>(0x1461a0, A3 + 0x100, 5, PATH);
         // Byte 16 is the fifth knot. A cubic over five points has four knots at 0, four at 1 and
         // a single one between them, at 0.5.
         EXPECT_EQ(get_f32(A3 + 0x100 + PCACHE_KNOTS + 16), 0.5f);
       }},
      {0x1460a0,
       [&] {
         // Takes the index of the last point, 4, and the degree, 3, whereas the entry before was
         // given the number of points.
         call<void>(0x1460a0, A3 + 0x200, 4, 3);  // five points
         EXPECT_EQ(get_f32(A3 + 0x200 + 16), 0.5f);
       }},
      {0x146730,
       [&] {
         // A parameter of 2 lies past the end and is held there, giving the last point's x of 3.
         call<void>(0x146730, R_OUT, PATH + SPATH_CACHE, 2.0f);
         EXPECT_EQ(get_f32(R_OUT), 3.0f);
       }},
      {0x146550,
       [&] {
         // Both ends are checked, because the curve has to pass through its first and last points
         // exactly.
         call<void>(0x146550, PATH + SPATH_CACHE + PCACHE_KNOTS, 4, PATH, R_OUT, 0.0f);
         EXPECT_EQ(get_f32(R_OUT), 0.0f);
         call<void>(0x146550, PATH + SPATH_CACHE + PCACHE_KNOTS, 4, PATH, R_OUT, 1.0f);
         EXPECT_EQ(get_f32(R_OUT), 3.0f);
       }},
      {0x146290,
       [&] {
         // The nearest place to this point is the start of the path, so both the parameter and x
         // are 0.
         put_vec4(A1, {0, 1, 0, 0});
         call<void>(0x146290, PATH + SPATH_CACHE, A1, R_OUT, A2);
         EXPECT_EQ(get_f32(A2), 0.0f);
         EXPECT_EQ(get_f32(R_OUT), 0.0f);
       }},
      // Eye and look-at operations on a view state at A3 + 0x300 (eye (0, 10, 0), look-at 0).
      {0x147da0, [&] { eye_op(0x147da0, {0, 10, 0, 0}, 1, [&](u32 s) { return call<u32>(0x147da0, s, 0, 0.0f, 0.0f, 1.0f); }); }},
      {0x147e50, [&] { eye_op(0x147e50, {0, 20, 0, 0}, 1, [&](u32 s) { return call<u32>(0x147e50, s, 20.0f, 1.0f); }); }},
      {0x147f40, [&] { eye_op(0x147f40, {0, 4, 0, 0}, 1, [&](u32 s) { return call<u32>(0x147f40, s, 4.0f, 1.0f); }); }},
      {0x148030, [&] { eye_op(0x148030, {0, 0, 0, 0}, 0, [&](u32 s) { return call<u32>(0x148030, s, A3 + 0x400); }); }},
      {0x1480a0, [&] { eye_op(0x1480a0, {-1, -1, -1, -1}, 0, [&](u32 s) { return call<u32>(0x1480a0, s, 0); }); }},
      {0x148100, [&] { eye_op(0x148100, {6, 6, 6, 6}, 0, [&](u32 s) { return call<u32>(0x148100, s, A2); }); }},
      {0x148120, [&] { eye_op(0x148120, {0, 10, 0, 0}, 0, [&](u32 s) { return call<u32>(0x148120, s, A2); }); }},
      {0x1496f0, [&] { eye_op(0x1496f0, {0, 10, 0, 0}, 0, [&](u32 s) { return call<u32>(0x1496f0, s, 0.5f); }); }},
      {0x149850, [&] { eye_op(0x149850, {0, -32, 0, 0}, 0, [&](u32 s) { return call<u32>(0x149850, s, R_OUT, 0.5f); }); }},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.address);
    // Ends the whole test if the address isn't in the table, since the entries after it may need
    // what this one would have done. A failed EXPECT inside run lets the loop go on.
    ASSERT_TRUE(guest_function_exists(e.address));
    e.run();
  }
}

}  // namespace registration_test
}  // namespace paths_test
