/*
 * Runs guest path tasks, one node following one path record, and checks where each step puts the
 * owner. path() writes record and node at fixed addresses and calls START; the tests then call
 * MOVE_STEP, TURN_STEP or the helper entries directly with times of their own. The owner's class
 * table leads to two host callbacks, one keeping the last matrix and one collecting the words
 * handed over. A second path() in the same test overwrites the first, so its results have to be
 * read before that.
 */
#include "guest/pooled_records/pooled_records.h"
#include "tests/guest/math/sincos_table.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/vu0_pages.h"

namespace pooled_records_test {
namespace path_tasks_test {

using namespace guest;

constexpr u32 START = 0x24bb90, MOVE_STEP = 0x24bc50, TURN_STEP = 0x24bdd0, ADVANCE = 0x24bf10;
constexpr u32 POSITION = 0x24bfe0, ROTATION = 0x24c1e0;
constexpr u32 OBJ_CLASS = 0x1f50000, SET_MATRIX = 0x1f50100, TAKE_WORD = 0x1f50300;
constexpr u32 OWNER = 0x1f60000, NODE = 0x1f61000, PATH = 0x1f62000, OUT = 0x1f63000;

class PathTasks : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    test::plant_sincos_table();
    put_u32(OBJ_CLASS + OBJ_SLOT_SET_MATRIX, SET_MATRIX);
    put_u32(OBJ_CLASS + OBJ_SLOT_TAKE_WORD, TAKE_WORD);
    on_call(SET_MATRIX, [this](GuestContext& c) { matrix = get_mat4(reg_u32(c, R_A1)); });
    on_call(TAKE_WORD, [this](GuestContext& c) { words.push_back(reg_u32(c, R_A1)); });
    put_u32(OWNER + OBJ_VTABLE, OBJ_CLASS);
  }
  // A started task over a path of these position keys.
  u32 path(u32 mode, std::vector<test::Vec4> keys, f32 duration, u32 ping_pong, u32 passes,
           u32 vtable = TASK_VT_PATH_MOVE) {
    // Record and node are both cleared first, so that a test can call path() again without pass
    // counts, direction or elapsed time carrying over from the path before.
    for (u32 k = 0; k < 480; k += 4) put_u32(PATH + k, 0);
    put_u32(PATH + PATHREC_COUNT, u32(keys.size()));
    for (u32 i = 0; i < keys.size(); ++i) {
      for (u32 l = 0; l < 3; ++l) put_f32(PATH + PATHREC_POSITIONS + 12 * i + 4 * l, keys[i][l]);
      put_vec4(PATH + PATHREC_ROTATIONS + 16 * i, {0, 0, 0, 1});
    }
    // Six consecutive words from PATHREC_MODE on; the last, 0x77, is the item that the linear test
    // expects back through TAKE_WORD.
    put_words(PATH + PATHREC_MODE, {mode, 0, f32_bits(duration), ping_pong, passes, 0x77});
    for (u32 k = 0; k < 64; k += 4) put_u32(NODE + k, 0);
    task_node_begin(NODE);
    put_u32(NODE + TASK_VTABLE, vtable), put_u32(NODE + TASK_OWNER, OWNER);
    put_u32(NODE + PATH_RECORD, PATH), put_u32(NODE + PATH_MODE, mode);
    // START runs last because it derives the segment count and segment time from the record: three
    // linear keys over 2 s give 2 segments of 1 s.
    call<void>(START, NODE);
    return NODE;
  }
  // Row 3 of the matrix is the translation. The member keeps the last matrix handed over, so a
  // step that sets none returns the previous position.
  test::Vec4 moved(f32 dt) {
    call<void>(MOVE_STEP, NODE, dt);
    return {matrix[3][0], matrix[3][1], matrix[3][2], 0};
  }
  bool removed() { return (get_u8(NODE + TASK_FLAGS) & TASK_REMOVE) != 0; }
  test::Mat4 matrix{};
  std::vector<u32> words;
};

TEST_F(PathTasks, ALinearPassEndsOnItsLastKey) {
  path(1, {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}}, 2.0f, 0, 1);
  EXPECT_EQ(get_u32(NODE + PATH_SEGMENTS), 2u);
  EXPECT_EQ(get_f32(NODE + PATH_SEGMENT_TIME), 1.0f);
  EXPECT_EQ(moved(0.5f), (test::Vec4{1, 0, 0, 0}));
  EXPECT_EQ(moved(1.0f), (test::Vec4{2, 2, 0, 0}));
  // Elapsed time is now exactly the 2 s duration: the owner stands on key 2, but the task ends on
  // the next step, once the time is past it.
  EXPECT_EQ(moved(0.5f), (test::Vec4{2, 4, 0, 0}));
  EXPECT_FALSE(removed());
  EXPECT_EQ(words, (std::vector<u32>{0x77, 0x77, 0x77})) << "the path's item on forward passes";
  EXPECT_EQ(moved(0.1f), (test::Vec4{2, 4, 0, 0}));
  EXPECT_TRUE(removed());
}

TEST_F(PathTasks, PingPongAndRepeatedPasses) {
  // Ping-pong, one pass: there and back, ending on key 0.
  path(1, {{0, 0, 0}, {4, 0, 0}}, 1.0f, 1, 1);
  EXPECT_EQ(moved(0.5f), (test::Vec4{2, 0, 0, 0}));
  // 1.25 s in all, so 0.25 s of the way back from x = 4 is done: 4 - 1 = 3.
  EXPECT_EQ(moved(0.75f), (test::Vec4{3, 0, 0, 0})) << "back from the far end";
  EXPECT_EQ(get_u8(NODE + PATH_FORWARD), 0u);
  EXPECT_EQ(get_u32(NODE + PATH_PASSES), 0u) << "the far end is no pass end";
  EXPECT_EQ(moved(1.0f), (test::Vec4{0, 0, 0, 0}));
  EXPECT_TRUE(removed());
  // Without ping-pong the second pass starts at key 0 with the overshoot kept.
  path(1, {{0, 0, 0}, {4, 0, 0}}, 1.0f, 0, 2);
  EXPECT_EQ(moved(1.25f), (test::Vec4{1, 0, 0, 0}));
  EXPECT_EQ(get_u32(NODE + PATH_PASSES), 1u);
  EXPECT_FALSE(removed());
  // A long frame passes one segment per step.
  path(1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 3.0f, 0, 1);
  // 2.5 s belongs to segment 2 of three one-second segments, but this step moves from 0 to 1. The
  // first ADVANCE closes the gap, the second changes nothing.
  call<void>(MOVE_STEP, NODE, 2.5f);
  EXPECT_EQ(get_u32(NODE + PATH_SEGMENT), 1u);
  EXPECT_EQ(call<u32>(ADVANCE, NODE), 1u);
  EXPECT_EQ(get_u32(NODE + PATH_SEGMENT), 2u);
  EXPECT_EQ(call<u32>(ADVANCE, NODE), 1u);
  EXPECT_EQ(get_u32(NODE + PATH_SEGMENT), 2u) << "caught up";
}

TEST_F(PathTasks, BSplinePaths) {
  // At parameter 0 the weights 1/6, 4/6, 1/6 fall on keys 0 to 2: x = 36 / 6 = 6, y = 6 / 6 = 1.
  // At parameter 1 they fall on keys 1 to 3: x = 72 / 6 = 12.
  path(2, {{0, 0, 0}, {6, 0, 0}, {12, 6, 0}, {18, 0, 0}}, 1.0f, 0, 1);
  EXPECT_EQ(get_u32(NODE + PATH_SEGMENTS), 1u);
  call<void>(POSITION, OUT, NODE, 0.0f);
  EXPECT_NEAR(get_f32(OUT), (0 + 4 * 6 + 12) / 6.0f, 1e-5f);
  EXPECT_NEAR(get_f32(OUT + 4), 1.0f, 1e-6f);
  call<void>(POSITION, OUT, NODE, 1.0f);
  EXPECT_NEAR(get_f32(OUT), (6 + 4 * 12 + 18) / 6.0f, 1e-5f);
  put_u8(NODE + PATH_FORWARD, 0);
  call<void>(POSITION, OUT, NODE, 1.0f);
  EXPECT_NEAR(get_f32(OUT), 6.0f, 1e-5f) << "backward: the parameter runs from the other end";
  call<void>(ROTATION, OUT, NODE, 0.5f);
  EXPECT_NEAR(get_f32(OUT + 12), 1.0f, 1e-6f) << "weights sum to one";
  // Three keys: no segment; the owner stays on key 0 and the task does not end.
  path(2, {{5, 1, 0}, {6, 0, 0}, {7, 0, 0}}, 1.0f, 0, 1);
  EXPECT_EQ(get_u32(NODE + PATH_SEGMENTS), 0u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(moved(10.0f), (test::Vec4{5, 1, 0, 0}));
  EXPECT_FALSE(removed());
}

TEST_F(PathTasks, TurnTaskEndsOnItsLastRotationKey) {
  ASSERT_TRUE(test::load_vu0_quat_pages());
  path(1, {{0, 0, 0}, {0, 0, 0}}, 1.0f, 0, 1, TASK_VT_PATH_TURN);
  const f32 h = 0.70710677f;  // a quarter turn about z as the last key
  // Written after path(), which fills the rotation keys with the identity; the steps read the key
  // from the record.
  put_vec4(PATH + PATHREC_ROTATIONS + 16, {0, 0, h, h});
  call<void>(TURN_STEP, NODE, 0.5f);
  EXPECT_FALSE(removed());
  call<void>(TURN_STEP, NODE, 0.75f);
  EXPECT_TRUE(removed());
  EXPECT_NEAR(std::fabs(matrix[0][1]), 1.0f, 1e-4f);
  EXPECT_NEAR(matrix[0][0], 0.0f, 1e-4f);
}

}  // namespace path_tasks_test
}  // namespace pooled_records_test
