// The script-made controller classes: each update is its operations in order, committed after
// each one that wrote; the follow classes' focus object and corners, the path classes' lists.
#include "guest/script/script.h"
#include "tests/guest/paths/paths_fixture.h"
#include "tests/support/vu0_pages.h"

namespace paths_test {
namespace ctrl_script_classes_test {

// Runs a controller's update on one state and the operations expected of it, called by hand in
// order, on a copy, then compares the two bit for bit. A constructor gets a block of parameter
// cells at REC and keeps its address, so most cells are read afresh at update time, while corners,
// segments and paths are copied into the controller at construction. The smoothing statics are
// shared by both runs, so they are reset before each one. Other tests check plain results:
// declined updates, capped lists and worked eye positions.
constexpr u32 S = WORK + 0x100, S2 = WORK + 0x200, REC = 0x635000, CTRL = 0x636000;
constexpr u32 INST_SUBJECT = SCRIPT_BASE + 0x100, INST_FOCUS = SCRIPT_BASE + 0x200;

class ScriptClasses : public PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    vu_page_table_use(nullptr, 0);
    ASSERT_TRUE(test::load_vu0_quat_pages());
    put_vec4(CTRL_FOCUS_OFFSET, {0, 0, 2, 0});
    script_instances(SCRIPT_BASE, 8);  // reference cells are offsets from the instance base
    // A reference cell of 0x100 therefore resolves to OBJ_A and one of 0x200 to OBJ_B, which is
    // what the tests write into the subject and focus cells.
    put_u32(INST_SUBJECT + SINST_NATIVE, OBJ_A);
    put_u32(INST_FOCUS + SINST_NATIVE, OBJ_B);
    put_vec4(OBJ_A + 112, {10, 0, 0, 1});
    // The w of 7 is there to be noticed: the focus test expects all four components of this vector
    // to arrive in the state.
    put_vec4(OBJ_B + 112, {0, 4, 1, 7});
    // Cells a test does not set read as 0. This covers the follow, quad, point, cone and pivot
    // cells; the tests with point lists use longer records and fill those themselves.
    for (u32 k = 0; k < 112; k += 4) put_f32(REC + k, 0.0f);
    for (u32 o = 0; o < CVS_BYTES; o += 4) put_u32(S + o, 0);
    put_vec4(S + CVS_EYE, {0, -10, 0, 0});
    put_vec4(S + CVS_FOCUS, {0, 0, 1, 0});
    put_vec4(S + CVS_EYE_NOW, {0, -10, 9, 0});
    put_f32(S + CVS_STEP, 1.0f / 60.0f);
    put_f32(S + CVS_FOV_H, 60.0f);
    put_u32(S + CVS_FLAGS, CVSF_CUT);
  }
  // The statics the chase and the framing smooth with, back to the same start.
  void reset_statics() {
    // An update leaves these changed, so a reference run that followed it without this reset would
    // start from other values and differ even when its operations are right.
    put_u8(CTRL_SPRING_GUARD, 1);
    put_vec4(CTRL_SPRING_VELOCITY, {0, 0, 0, 0});
    put_f32(CTRL_SMOOTHED_BACKOFF, 0.0f);
  }
  void copy_state(u32 dst, u32 src) {
    // Copies raw words rather than floats, so every bit pattern reaches the copy unchanged.
    for (u32 o = 0; o < CVS_BYTES; o += 4) put_u32(dst + o, get_u32(src + o));
  }
  void expect_same_state(u32 a, u32 b) {
    // Bits are compared, not float values: 0.0 against -0.0 fails here, and equal NaN patterns
    // pass. The printed offset tells which state field went apart.
    for (u32 o = 0; o < CVS_BYTES; o += 4) EXPECT_EQ(get_u32(a + o), get_u32(b + o)) << o;
  }
  // A control-point list at `list`: `count`, then the points' (x, y, z).
  void put_list(u32 list, s32 count, std::initializer_list<Vec4> points) {
    // The count is stored as given and need not match the points passed, which lets a list claim
    // more or fewer than it holds.
    put_u32(list + CPL_COUNT, u32(count));
    u32 k = 0;
    for (const Vec4& v : points) {
      // Points are packed 12 bytes apart with no w, so point 1's y sits 16 bytes after the first
      // point's x. The fourth component of the Vec4 is dropped.
      for (u32 i = 0; i < 3; ++i) put_f32(list + CPL_POINTS + 12 * k + 4 * i, v[i]);
      ++k;
    }
  }
};

TEST_F(ScriptClasses, UpdateIsChasePitchAndFramingInOrder) {
  EXPECT_EQ(call<u32>(0x14ec30, CTRL, REC), CTRL);
  EXPECT_EQ(get_u32(CTRL + CTRLB_TABLE), CTRL_FOLLOW_TABLE);
  EXPECT_EQ(get_u32(CTRL + CTRLB_PARAMS), REC);
  // Byte offset and value. Cells 8, 12, 28 and 32 return below as the chase's last four arguments,
  // 20 as the field of view, and 36 and 40 as the pitch range.
  const f32 cells[][2] = {{8, 5}, {12, 3}, {20, 50}, {28, 1}, {32, 0.5f}, {36, -10}, {40, 20}};
  for (const auto& cell : cells) put_f32(REC + u32(cell[0]), cell[1]);
  put_u32(REC + 0, 0x100);  // the subject
  put_u32(REC + 16, 1);     // pivot mode
  // The second pass starts from the state the cut pass left, so it covers the smoothed movement
  // from a settled view.
  for (u32 flags : {CVSF_CUT, 0u}) {
    SCOPED_TRACE(flags);
    put_u32(S + CVS_FLAGS, flags);
    // Must come before the update, which changes S in place; the copy is the reference run's
    // starting state.
    copy_state(S2, S);
    reset_statics();
    EXPECT_EQ(call<u32>(0x14ec70, CTRL, S), 1u);
    reset_statics();
    // The update sets the field of view and clears the roll itself, before its operations, so the
    // reference has to do the same by hand.
    put_f32(S2 + CVS_FOV, 50.0f);
    put_f32(S2 + CVS_ROLL, 0.0f);
    // The result of an operation decides whether its output is committed, and the next operation
    // works from the committed view. Reordering these lines would describe a different update.
    ctrl_commit_if(S2, ctrl_chase(ctx, S2, OBJ_A, 1, 5.0f, 3.0f, 1.0f, 0.5f));
    ctrl_commit_if(S2, ctrl_limit_pitch(ctx, S2, -10.0f, 20.0f));
    ctrl_commit_if(S2, ctrl_frame_targets(ctx, S2, 0.0f, 15.0f));
    expect_same_state(S, S2);
  }
  EXPECT_EQ(get_f32(S + CVS_FOV), 50.0f);
  EXPECT_EQ(get_vec4(S + CVS_EYE_NOW), get_vec4(S + CVS_OUT_EYE));
  EXPECT_EQ(get_vec4(S + CVS_LOOK_AT_NOW), get_vec4(S + CVS_OUT_LOOK_AT));
}

TEST_F(ScriptClasses, FocusObjectReplacesTheWholeFocus) {
  put_u32(REC + 0, 0x100);
  put_u32(REC + 4, 0x200);
  put_f32(REC + 8, 5.0f);
  put_f32(REC + 12, 3.0f);
  // The lower bound in cell 36 stays 0 from SetUp, so the range is 0 to 180.
  put_f32(REC + 40, 180.0f);  // the pitch range lets everything through
  put_u32(CTRL + CTRLB_PARAMS, REC);
  reset_statics();
  EXPECT_EQ(call<u32>(0x14ec70, CTRL, S), 1u);
  EXPECT_EQ(get_vec4(S + CVS_FOCUS), (Vec4{0, 4, 1, 7}));
  // The focus now has z = 1 from OBJ_B, and the height cell adds 3. The old focus also had z = 1,
  // so it is the check above that proves the replacement.
  EXPECT_EQ(get_vec4(S + CVS_EYE_NOW)[2], 4.0f);  // the eye height over that focus
  // A focus cell without a native object leaves the focus as it was.
  put_u32(INST_FOCUS + SINST_NATIVE, 0);
  // Differs from OBJ_B's position, so a focus still taken from that object would show.
  put_vec4(S + CVS_FOCUS, {1, 2, 3, 4});
  call<u32>(0x14ec70, CTRL, S);
  EXPECT_EQ(get_vec4(S + CVS_FOCUS), (Vec4{1, 2, 3, 4}));
}

TEST_F(ScriptClasses, KeepByteDeclinesOnlyThePlainFollow) {
  put_u32(CTRL + CTRLB_PARAMS, REC);
  // The plain follow reads its field of view at 20 and the quad follow at 64, so one record can
  // serve both updates.
  put_f32(REC + 20, 50.0f);
  put_f32(REC + 64, 50.0f);
  put_u8(S + CVS_KEEP, 1);
  put_f32(S + CVS_FOV, 33.0f);
  // Declining means returning 0 with the field of view and the current eye untouched, as the next
  // two checks show; the quad follow then runs on the same state with the keep byte still set.
  EXPECT_EQ(call<u32>(0x14ec70, CTRL, S), 0u);
  EXPECT_EQ(get_f32(S + CVS_FOV), 33.0f);
  EXPECT_EQ(get_vec4(S + CVS_EYE_NOW), (Vec4{0, -10, 9, 0}));
  EXPECT_EQ(call<u32>(0x1508f0, CTRL, S), 1u);
  EXPECT_EQ(get_f32(S + CVS_FOV), 50.0f);
}

TEST_F(ScriptClasses, QuadCopiesItsCornersAndHoldsTheEyeOnThem) {
  const Vec4 corners[] = {{-50, -50, 9, 0}, {50, -50, 9, 0}, {50, 50, 9, 0}, {-50, 50, 9, 0}};
  for (u32 k = 0; k < 4; ++k)
    for (u32 i = 0; i < 3; ++i) put_f32(REC + 12 * k + 4 * i, corners[k][i]);
  // All ones is a NaN in every component, so a corner component the constructor left unwritten
  // would fail the comparison. That includes w, which the packed cells do not supply and which
  // must become 0.
  for (u32 o = 48; o < CTRL_QUAD_BYTES; o += 4) put_u32(CTRL + o, 0xffffffffu);
  EXPECT_EQ(call<u32>(0x1507d0, CTRL, REC), CTRL);
  EXPECT_EQ(get_u32(CTRL + CTRLB_TABLE), CTRL_FOLLOWQUAD_TABLE);
  EXPECT_EQ(get_u32(CTRL + CTRLB_PARAMS), REC);
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(get_vec4(CTRL + 48 + 16 * k), corners[k]) << k;
  // This is the z of the first corner, 9 at construction.
  put_f32(REC + 8, 100.0f);  // later cell changes are not seen
  // Unlike the corners, the cells from here on are written after construction and still take
  // effect, because the update reads them through the stored record address.
  put_u32(REC + 48, 0x100);
  put_f32(REC + 52, 5.0f);
  put_f32(REC + 56, 3.0f);
  put_f32(REC + 64, 40.0f);
  put_f32(REC + 84, 180.0f);
  reset_statics();
  EXPECT_EQ(call<u32>(0x1508f0, CTRL, S), 1u);
  EXPECT_EQ(get_vec4(CTRL + 48)[2], 9.0f);
  // Focus height 1 plus the chase's 3 gives the 4; the flat quad then lifts the eye to its own
  // height of 9.
  EXPECT_NEAR(get_vec4(S + CVS_EYE_NOW)[2], 9.0f, 1e-4f);  // the chase put it at 4
  EXPECT_EQ(get_f32(S + CVS_FOV), 40.0f);
}

TEST_F(ScriptClasses, QuadUpdateIsChaseQuadPitchAndFramingInOrder) {
  // A sloping quad: z rises from 0 at y = -20 to 6 at y = 20, so z = 0.15 * (y + 20), for example
  // 1.5 at y = -10. The height the eye gets thus depends on where it stands.
  const Vec4 corners[] = {{-4, -20, 0, 0}, {4, -20, 0, 0}, {4, 20, 6, 0}, {-4, 20, 6, 0}};
  for (u32 k = 0; k < 4; ++k)
    for (u32 i = 0; i < 3; ++i) put_f32(REC + 12 * k + 4 * i, corners[k][i]);
  call<u32>(0x1507d0, CTRL, REC);
  const f32 cells[][2] = {{52, 6}, {56, 2}, {64, 55}, {72, 1.5f}, {76, 0.25f}, {80, 5}, {84, 30}};
  for (const auto& cell : cells) put_f32(REC + u32(cell[0]), cell[1]);
  put_u32(REC + 48, 0x100);
  // Read as a float this word is -0.0 and would compare equal to zero, so the case fails if the
  // cell is tested as a float instead of as a word.
  put_u32(REC + 60, 0x80000000u);  // any non-zero word is pivot mode 1
  for (u32 flags : {CVSF_CUT, 0u}) {
    SCOPED_TRACE(flags);
    put_u32(S + CVS_FLAGS, flags);
    copy_state(S2, S);
    reset_statics();
    EXPECT_EQ(call<u32>(0x1508f0, CTRL, S), 1u);
    reset_statics();
    put_f32(S2 + CVS_FOV, 55.0f);
    put_f32(S2 + CVS_ROLL, 0.0f);
    ctrl_commit_if(S2, ctrl_chase(ctx, S2, OBJ_A, 1, 6.0f, 2.0f, 1.5f, 0.25f));
    // The quad step sits between the chase and the pitch limit, so the limit judges the eye as the
    // quad left it.
    ctrl_commit_if(S2, ctrl_eye_into_quad(ctx, S2, CTRL + CTRL_QUAD_CORNERS));
    ctrl_commit_if(S2, ctrl_limit_pitch(ctx, S2, 5.0f, 30.0f));
    ctrl_commit_if(S2, ctrl_frame_targets(ctx, S2, 0.0f, 15.0f));
    expect_same_state(S, S2);
  }
}

// ---- path classes ----

TEST_F(ScriptClasses, PathPairBuildsItsPathsOnceAndCapsTheList) {
  constexpr u32 OTHER = CTRL + 0x1000;
  // Each cell holds its own byte offset as a float, so a point copied from a wrong place reveals
  // where it was read.
  for (u32 k = 0; k < CPL_BYTES + 40; k += 4) put_f32(REC + k, f32(k));  // slot 32 on: 1..
  put_list(REC + PAIRP_LOOK_AT_LIST, 2, {{1, 2, 3, 0}, {4, 5, 6, 0}});
  put_vec4(REC + PAIRP_START, {7, 8, 9, 10});
  put_vec4(REC + PAIRP_END, {11, 12, 13, 14});
  for (u32 o = 48; o < CTRL_PATHPAIR_BYTES; o += 4) put_u32(CTRL + o, 0xffffffffu);
  // Written after the fill, which had put 0.0 in the count cell.
  put_u32(REC + CPL_COUNT, 40);
  EXPECT_EQ(call<u32>(0x14f5f0, CTRL, REC), CTRL);
  EXPECT_EQ(get_u32(CTRL + CTRLB_TABLE), CTRL_PATHPAIR_TABLE);
  EXPECT_EQ(get_u32(CTRL + CTRLB_PARAMS), REC);
  // The source vectors carried w values of 10 and 14; the constructor takes three components and
  // stores 0 as the fourth.
  EXPECT_EQ(get_vec4(CTRL + 48), (Vec4{7, 8, 9, 0}));
  EXPECT_EQ(get_vec4(CTRL + 64), (Vec4{11, 12, 13, 0}));
  const u32 eye = CTRL + CTRL_PATHPAIR_PATH_A, look = CTRL + CTRL_PATHPAIR_PATH_B;
  EXPECT_EQ(get_u32(eye + SPATH_COUNT), 32u);
  // Point 31 is the last one kept. It starts at byte 4 + 12 * 31 = 376, and the cells there hold
  // 376, 380 and 384.
  EXPECT_EQ(get_vec4(eye + 16 * 31), (Vec4{376, 380, 384, 0}));
  EXPECT_EQ(get_u32(look + SPATH_COUNT), 2u);
  EXPECT_EQ(get_vec4(look + 16), (Vec4{4, 5, 6, 0}));
  // A count of 40 builds what a count of 32 builds.
  put_u32(REC + CPL_COUNT, 32);
  call<u32>(0x14f5f0, OTHER, REC);
  // The bound is inclusive so that the count word is compared along with what lies before it.
  for (u32 o = 0; o <= SPATH_COUNT; o += 4)
    ASSERT_EQ(get_u32(eye + o), get_u32(OTHER + 80 + o)) << o;
  // A negative count appends nothing.
  put_u32(REC + CPL_COUNT, 0xffffffffu);
  // The cell is now -1. Taken as unsigned it would be capped to 32 points, so the expected 0 shows
  // the comparison is signed. OTHER also held 32 points from the call before, so construction has
  // to start the path over.
  call<u32>(0x14f5f0, OTHER, REC);
  EXPECT_EQ(get_u32(OTHER + 80 + SPATH_COUNT), 0u);
}

TEST_F(ScriptClasses, PathPairUpdateOnPathsOrInFlight) {
  for (u32 k = 0; k < 848; k += 4) put_u32(REC + k, 0);
  put_list(REC, 4, {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}});
  put_list(REC + PAIRP_LOOK_AT_LIST, 4,
           {{0, 0, 5, 0}, {0, 1, 5, 0}, {0, 2, 5, 0}, {0, 3, 5, 0}});
  put_vec4(REC + PAIRP_END, {10, 0, 0, 0});
  put_f32(REC + 804, 2.0f);
  put_f32(REC + 808, 70.0f);
  call<u32>(0x14f5f0, CTRL, REC);
  // On the segment from x = 0 to 10 this focus is 0.4 of the way along; its y of 3 is off the
  // line.
  put_vec4(S + CVS_FOCUS, {4, 3, 0, 0});
  // With a duration of 2.0 this puts the flight under way instead of at its first point.
  put_f32(S + CVS_VALUE, 0.5f);
  for (u32 flight : {0u, 1u}) {
    SCOPED_TRACE(flight);
    // Written after construction: the choice between following the focus and flying is read at
    // update time, so one controller can switch between them.
    put_u32(REC + 800, flight);
    copy_state(S2, S);
    reset_statics();
    EXPECT_EQ(call<u32>(0x14f790, CTRL, S), 1u);
    reset_statics();
    put_f32(S2 + CVS_FOV, 70.0f);
    const u32 a = CTRL + 80, b = CTRL + 752;
    ctrl_commit_if(S2, flight ? ctrl_path_flight(ctx, S2, a, b, 2.0f)
                         : ctrl_eye_look_at_on_paths(ctx, S2, CTRL + 48, a, b));
    ctrl_commit_if(S2, ctrl_frame_targets(ctx, S2, 0.0f, 15.0f));
    expect_same_state(S, S2);
    EXPECT_EQ(get_f32(S + CVS_FOV), 70.0f);
  }
}

TEST_F(ScriptClasses, PathEyeUpdateInOrderAndDeclinesOnKeep) {
  for (u32 k = 0; k < 480; k += 4) put_u32(REC + k, 0);
  put_list(REC, 4, {{0, -9, 2, 0}, {3, -9, 2, 0}, {6, -9, 2, 0}, {9, -9, 2, 0}});
  // Cell 388 feeds the look-at step together with 404; 416 and 408 feed the minimum distance, 420
  // and 412 the maximum. Cell 428 is the field of view, and 440 and 444 bound the pitch.
  const f32 cells[][2] = {{388, 0.5f}, {404, 99}, {408, 0.25f}, {412, 0.75f}, {416, 4},
                          {420, 6},    {428, 65}, {440, 0},     {444, 30}};
  for (const auto& cell : cells) put_f32(REC + u32(cell[0]), cell[1]);
  EXPECT_EQ(call<u32>(0x150450, CTRL, REC), CTRL);
  EXPECT_EQ(get_u32(CTRL + CTRLB_TABLE), CTRL_PATHEYE_TABLE);
  EXPECT_EQ(get_u32(CTRL + CTRL_PATHEYE_PATH + SPATH_COUNT), 4u);
  put_vec4(S + CVS_LOOK_AT_NOW, {1, 1, 1, 0});
  for (u32 skip : {0u, 1u}) {
    SCOPED_TRACE(skip);
    put_u32(REC + 392, skip);
    copy_state(S2, S);
    reset_statics();
    EXPECT_EQ(call<u32>(0x150530, CTRL, S), 1u);
    reset_statics();
    put_f32(S2 + CVS_FOV, 65.0f);
    ctrl_commit_if(S2, ctrl_look_at_focus(ctx, S2, skip, 99.0f, 0.5f, 0.0f));
    ctrl_commit_if(S2, ctrl_keep_min_distance(ctx, S2, 4.0f, 0.25f));
    ctrl_commit_if(S2, ctrl_keep_max_distance(ctx, S2, 6.0f, 0.75f));
    // Runs after both distance limits, so the path has the last word on where the eye stands
    // before the pitch is limited.
    ctrl_commit_if(S2, ctrl_eye_onto_path(ctx, S2, CTRL + CTRL_PATHEYE_PATH));
    ctrl_commit_if(S2, ctrl_limit_pitch(ctx, S2, 0.0f, 30.0f));
    ctrl_commit_if(S2, ctrl_frame_targets(ctx, S2, 0.0f, 15.0f));
    expect_same_state(S, S2);
  }
  put_u8(S + CVS_KEEP, 1);
  // Copied again after the keep byte is set; otherwise the byte itself would count as a
  // difference. The declined update may not change a single word.
  copy_state(S2, S);
  EXPECT_EQ(call<u32>(0x150530, CTRL, S), 0u);
  expect_same_state(S, S2);
}

TEST_F(ScriptClasses, BehindAndSegmentPathUpdates) {
  for (u32 k = 0; k < 480; k += 4) put_u32(REC + k, 0);
  put_list(REC, 4, {{0, 0, 4, 0}, {5, 0, 4, 0}, {10, 0, 4, 0}, {15, 0, 4, 0}});
  put_vec4(REC + SEGP_START, {0, 5, 0, 0});
  // The w of 9 must not reach the controller, whose stored end point is expected with w = 0.
  put_vec4(REC + SEGP_END, {10, 5, 0, 9});
  put_f32(REC + 412, 48.0f);
  // At x = 6 on a segment from 0 to 10 the focus gives the parameter 0.6.
  put_vec4(S + CVS_FOCUS, {6, 5, 0, 0});
  put_u8(S + CVS_KEEP, 1);  // neither class looks at it
  // Behind the focus, looking at the path point (0) or the focus (any non-zero word).
  EXPECT_EQ(call<u32>(0x1512e0, CTRL, REC), CTRL);
  EXPECT_EQ(get_u32(CTRL + CTRLB_TABLE), CTRL_BEHINDPATH_TABLE);
  EXPECT_EQ(get_vec4(CTRL + CTRL_SEGMENT_END), (Vec4{10, 5, 0, 0}));
  put_f32(REC + 428, 3.0f);
  put_f32(REC + 432, 1.5f);
  // The second word is -0.0 as a float but counts as set here, because this class tests the raw
  // word. The segment path class below treats the same bits in its skip cell as zero.
  for (u32 word : {0u, 0x80000000u}) {
    SCOPED_TRACE(word);
    put_u32(REC + 436, word);
    copy_state(S2, S);
    reset_statics();
    EXPECT_EQ(call<u32>(0x151410, CTRL, S), 1u);
    reset_statics();
    put_f32(S2 + CVS_FOV, 48.0f);
    ctrl_commit_if(S2, ctrl_eye_behind_path_point(ctx, S2, CTRL + 48, CTRL + 80, word ? 1 : 0, 3.0f,
                                             1.5f));
    ctrl_commit_if(S2, ctrl_frame_targets(ctx, S2, 0.0f, 15.0f));
    expect_same_state(S, S2);
  }
  // The segment path: -0.0 in the skip cell does not skip, 1.0 does.
  EXPECT_EQ(call<u32>(0x1515e0, CTRL, REC), CTRL);
  EXPECT_EQ(get_u32(CTRL + CTRLB_TABLE), CTRL_SEGPATH_TABLE);
  put_f32(REC + 416, 0.5f);
  put_f32(REC + 424, 77.0f);
  put_f32(REC + 440, -5.0f);
  put_f32(REC + 444, 40.0f);
  for (f32 skip : {-0.0f, 1.0f}) {
    SCOPED_TRACE(skip);
    put_f32(REC + 420, skip);
    copy_state(S2, S);
    reset_statics();
    EXPECT_EQ(call<u32>(0x151710, CTRL, S), 1u);
    reset_statics();
    put_f32(S2 + CVS_FOV, 48.0f);
    // The answer is kept and checked because equal states alone would not prove that the look-at
    // step ran for -0.0 and was skipped for 1.0.
    const u32 looked = ctrl_look_at_focus(ctx, S2, skip != 0.0f ? 1 : 0, 77.0f, 0.5f, 0.0f);
    EXPECT_EQ(looked, skip != 0.0f ? 0u : 1u);
    ctrl_commit_if(S2, looked);
    ctrl_commit_if(S2, ctrl_eye_on_path_by_segment(ctx, S2, CTRL + 48, CTRL + 80));
    ctrl_commit_if(S2, ctrl_limit_pitch(ctx, S2, -5.0f, 40.0f));
    ctrl_commit_if(S2, ctrl_frame_targets(ctx, S2, 0.0f, 15.0f));
    expect_same_state(S, S2);
  }
}

// ---- point, cone, pivot and focus quad ----

TEST_F(ScriptClasses, PointPutsEyeAndLookAtOnItsCells) {
  put_vec4(REC, {1, 2, 3, 9});
  // The two points lie 12 bytes apart, so this write replaces the 9 the first one left at REC +
  // 12. It leaves its own 9 at REC + 24, which is why the field of view is stored last.
  put_vec4(REC + 12, {4, 5, 6, 9});
  put_f32(REC + 24, 30.0f);
  EXPECT_EQ(call<u32>(0x150290, CTRL, REC), CTRL);
  EXPECT_EQ(get_u32(CTRL + CTRLB_TABLE), CTRL_POINT_TABLE);
  copy_state(S2, S);
  reset_statics();
  EXPECT_EQ(call<u32>(0x1502d0, CTRL, S), 1u);
  // The cell after the first point holds 4, yet w is 0: three components are read.
  EXPECT_EQ(get_vec4(S + CVS_EYE_NOW), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_vec4(S + CVS_LOOK_AT_NOW), (Vec4{4, 5, 6, 0}));
  reset_statics();
  put_f32(S2 + CVS_FOV, 30.0f);
  // The operations take guest addresses, so the expected points are first placed in scratch
  // memory.
  put_vec4(WORK, {1, 2, 3, 0});
  put_vec4(WORK + 16, {4, 5, 6, 0});
  ctrl_commit_if(S2, ctrl_set_eye(ctx, S2, WORK));
  ctrl_commit_if(S2, ctrl_set_look_at(ctx, S2, WORK + 16));
  ctrl_commit_if(S2, ctrl_frame_targets(ctx, S2, 0.0f, 15.0f));
  expect_same_state(S, S2);
  put_u8(S + CVS_KEEP, 1);
  // A changed cell makes the refusal visible: 30 stays in the state although the record now says
  // 31.
  put_f32(REC + 24, 31.0f);
  EXPECT_EQ(call<u32>(0x1502d0, CTRL, S), 0u);
  EXPECT_EQ(get_f32(S + CVS_FOV), 30.0f);
}

TEST_F(ScriptClasses, ConeUpdateInOrderInBothFramingModes) {
  put_vec4(REC, {0, -12, 3, 0});
  put_vec4(REC + 12, {0, 0, 0.5f, 0});
  // Cell 24 is the field of view, 28 the cone's angle, and 60 and 64 the pitch range. Cells 48, 32
  // and 52 go to the look-at step in that order.
  const f32 cells[][2] = {{24, 44}, {28, 50}, {32, 0.5f}, {48, 99}, {52, 1.5f}, {60, 5}, {64, 40}};
  for (const auto& cell : cells) put_f32(REC + u32(cell[0]), cell[1]);
  call<u32>(0x151010, CTRL, REC);
  EXPECT_EQ(get_u32(CTRL + CTRLB_TABLE), CTRL_CONE_TABLE);
  put_vec4(S + CVS_FOCUS, {4, 2, 1, 0});
  put_u8(S + CVS_KEEP, 1);  // not looked at
  // The sizes include 0 and a negative one, so both framing modes are also compared on a target
  // without a usable size. The state carries over from one case to the next.
  const struct {
    u32 skip, fit_fov;
    f32 size;
  } cases[] = {{0, 0, 2.0f}, {0, 1, 2.0f}, {1, 0, 3.0f}, {0, 1, 0.0f}, {0, 0, -1.0f}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.skip << " " << k.fit_fov << " " << k.size);
    put_u32(REC + 36, k.skip);
    put_u32(REC + 40, k.fit_fov);
    put_f32(REC + 44, k.size);
    copy_state(S2, S);
    reset_statics();
    EXPECT_EQ(call<u32>(0x151060, CTRL, S), 1u);
    reset_statics();
    put_f32(S2 + CVS_FOV, 44.0f);
    put_vec4(WORK, {0, -12, 3, 0});
    put_vec4(WORK + 16, {0, 0, 0.5f, 0});
    ctrl_commit_if(S2, ctrl_look_at_focus(ctx, S2, k.skip, 99.0f, 0.5f, 1.5f));
    ctrl_commit_if(S2, ctrl_set_eye(ctx, S2, WORK));
    ctrl_commit_if(S2, ctrl_limit_cone(ctx, S2, WORK + 16, 50.0f));
    // A non-zero cell at 40 picks the first operation, zero the second, which also needs the eye's
    // point at WORK. Both results go through the same commit.
    ctrl_commit_if(S2, k.fit_fov ? ctrl_fov_from_distance(ctx, S2, k.size)
                            : ctrl_distance_from_fov(ctx, S2, WORK, k.size));
    ctrl_commit_if(S2, ctrl_limit_pitch(ctx, S2, 5.0f, 40.0f));
    ctrl_commit_if(S2, ctrl_frame_targets(ctx, S2, 0.0f, 15.0f));
    expect_same_state(S, S2);
  }
}

TEST_F(ScriptClasses, PivotSwingsTheEyeTowardTheFocus) {
  put_vec4(REC, {1, 2, 3, 0});  // the pivot
  put_f32(REC + 24, 5.0f);      // distance
  put_f32(REC + 28, 1.0f);      // rate
  put_f32(REC + 36, 360.0f);    // the cone and the pitch range let everything through
  put_f32(REC + 60, 360.0f);
  put_f32(REC + 40, 62.0f);
  EXPECT_EQ(call<u32>(0x14efb0, CTRL, REC), CTRL);
  EXPECT_EQ(get_u32(CTRL + CTRLB_TABLE), CTRL_PIVOT_TABLE);
  const struct {
    Vec4 focus;
    f32 yaw;
    Vec4 eye;  // offset from the pivot
  } cases[] = {
      {{1, 9, 3, 0}, 0, {0, 5, 0, 0}},      // straight along +y: heading 0
      {{8, 2, 3, 0}, 0, {5, 0, 0, 0}},      // along +x: -pi/2
      {{1, -4, 3, 0}, 0, {0, -5, 0, 0}},    // along -y: -pi
      {{-6, 2, 3, 0}, 0, {-5, 0, 0, 0}},    // along -x: pi/2
      {{4, 5, 3, 0}, 0, {3.5355f, 3.5355f, 0, 0}},
      {{-2, -1, 9, 0}, 0, {-3.5355f, -3.5355f, 0, 0}},  // height does not tilt the circle
      {{1, 9, 3, 0}, 180, {0, -5, 0, 0}},   // pi wraps to -pi and back
      {{1, 9, 3, 0}, 90, {-5, 0, 0, 0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.focus[0] << " " << k.focus[1] << " " << k.yaw);
    put_f32(REC + 32, k.yaw);
    put_vec4(S + CVS_FOCUS, k.focus);
    // The cut and the old eye are set again for each case so that no case depends on where the one
    // before it left the eye.
    put_u32(S + CVS_FLAGS, CVSF_CUT);
    put_vec4(S + CVS_EYE_NOW, {0, -10, 9, 0});
    EXPECT_EQ(call<u32>(0x14eff0, CTRL, S), 1u);
    const Vec4 e = get_vec4(S + CVS_EYE_NOW);
    // For the focus (4, 5) and the pivot (1, 2) the direction is (3, 3); at distance 5 that is 5 /
    // sqrt(2) = 3.5355 on both axes. The height comes from the pivot alone.
    for (u32 i = 0; i < 3; ++i) EXPECT_NEAR(e[i], get_f32(REC + 4 * i) + k.eye[i], 2e-3f) << i;
    EXPECT_EQ(get_f32(S + CVS_FOV), 62.0f);
  }
  // Without the cut the eye moves by step * rate toward the goal, capped at the goal.
  put_f32(REC + 32, 0.0f);
  put_vec4(S + CVS_FOCUS, {1, 9, 3, 0});
  put_u32(S + CVS_FLAGS, 0);
  for (f32 rate : {30.0f, 120.0f}) {  // step 1/60: 0.5 and 2.0
    SCOPED_TRACE(rate);
    put_f32(REC + 28, rate);
    // The goal is the pivot plus (0, 5, 0), which is (1, 7, 3). Starting right above it leaves a
    // single difference, 4 in z, to be covered.
    put_vec4(S + CVS_EYE_NOW, {1, 7, 7, 0});
    call<u32>(0x14eff0, CTRL, S);
    const f32 t = rate == 30.0f ? 0.5f : 1.0f;
    // Rate 30 covers 30 / 60 = 0.5 of the way and ends at z = 5. Rate 120 would give 2.0, is held
    // at 1 and ends at z = 3 without overshooting.
    const Vec4 want{1, 7, 7 - 4 * t, 0};
    for (u32 i = 0; i < 3; ++i) EXPECT_NEAR(get_vec4(S + CVS_EYE_NOW)[i], want[i], 1e-4f) << i;
  }
}

TEST_F(ScriptClasses, FocusQuadCommitsAfterItsLastQuadStepInBothModes) {
  const Vec4 corners[] = {{-4, -20, 0, 0}, {4, -20, 0, 0}, {4, 20, 6, 0}, {-4, 20, 6, 0}};
  for (u32 k = 0; k < 4; ++k)
    for (u32 i = 0; i < 3; ++i) put_f32(REC + 12 * k + 4 * i, corners[k][i]);
  EXPECT_EQ(call<u32>(0x150b50, CTRL, REC), CTRL);
  EXPECT_EQ(get_u32(CTRL + CTRLB_TABLE), CTRL_FOCUSQUAD_TABLE);
  // The fourth corner: 48 + 16 * 3 = 96.
  EXPECT_EQ(get_vec4(CTRL + 96), (Vec4{-4, 20, 6, 0}));
  const f32 cells[][2] = {{48, 0.5f}, {56, 6},  {60, 0.25f}, {64, 0.75f}, {68, 3},
                          {72, 8},    {76, 52}, {84, 20},    {88, 45},    {96, 0},
                          {100, 50}};
  for (const auto& cell : cells) put_f32(REC + u32(cell[0]), cell[1]);
  // Lies beyond the quad's far edge at y = 20, so following the focus pulls the eye toward the
  // border.
  put_vec4(S + CVS_FOCUS, {1, 30, 2, 0});
  put_vec4(S + CVS_LOOK_AT_NOW, {0, 0, 0, 0});
  put_u8(S + CVS_KEEP, 1);  // not looked at
  for (u32 mode : {0u, 1u}) {
    SCOPED_TRACE(mode);
    put_u32(REC + 80, mode);
    put_u32(REC + 52, 0);
    copy_state(S2, S);
    reset_statics();
    EXPECT_EQ(call<u32>(0x150c70, CTRL, S), 1u);
    reset_statics();
    put_f32(S2 + CVS_FOV, 52.0f);
    const u32 quad = CTRL + CTRL_QUAD_CORNERS;
    if (mode == 0) {
      ctrl_commit_if(S2, ctrl_look_at_focus(ctx, S2, 0, 6.0f, 0.5f, 0.0f));
      ctrl_commit_if(S2, ctrl_keep_min_distance(ctx, S2, 3.0f, 0.25f));
      ctrl_commit_if(S2, ctrl_keep_max_distance(ctx, S2, 8.0f, 0.75f));
      ctrl_commit_if(S2, ctrl_eye_into_quad(ctx, S2, quad));
    } else {
      // This mode skips the look-at and distance steps. It brings the eye into the quad, places it
      // by the angles in cells 84 and 88, then applies the quad again, because the placement can
      // move the eye off it.
      ctrl_commit_if(S2, ctrl_eye_into_quad(ctx, S2, quad));
      put_vec4(WORK, {20, 0, 45, 0});
      ctrl_commit_if(S2, ctrl_place_by_angles(ctx, S2, WORK, 6.0f));
      ctrl_commit_if(S2, ctrl_eye_into_quad(ctx, S2, quad));
    }
    // Unlike the others, this commit does not wait for an operation's answer: the update commits
    // here in both modes even if the last quad step returned 0.
    ctrl_commit(S2);
    ctrl_commit_if(S2, ctrl_limit_pitch(ctx, S2, 0.0f, 50.0f));
    ctrl_commit_if(S2, ctrl_frame_targets(ctx, S2, 0.0f, 15.0f));
    expect_same_state(S, S2);
  }
}

}  // namespace ctrl_script_classes_test
}  // namespace paths_test
