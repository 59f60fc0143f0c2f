// Moves of a kind object between states from outside its update, and the off-screen test.
#include "tests/guest/kind_objects/kind_fixture.h"

namespace kind_test {
namespace {

constexpr u32 CAMERA = 0x768000, OBJSLOT_ENTRY0 = 0x3997d0, FRUSTUM_PLANES = 320;

TEST_F(KindTest, VisibilityGivesAQuarterSecondOutOfView) {
  put_u32(OBJSLOT_ENTRY0, CAMERA);
  // One plane that holds the view to x < 5.
  put_vec4(CAMERA + KOB_CAMERA_FRUSTUM + FRUSTUM_PLANES, {1, 0, 0, -5});
  const u32 o = made();
  struct Step {
    f32 x;
    s32 result;
    f32 grace;
  };
  // The grace starts at 0.25 s and falls by the step of 0.1 while the object is out of view: 0.15,
  // 0.05, then -0.05, and only below zero is the answer 0. One check in view puts it back to 0.25.
  // The plane has some slack: x 5.2 still counts as in view, 5.4 does not.
  const Step steps[] = {{10, 1, 0.15f}, {10, 1, 0.05f}, {10, 0, -0.05f},
                        {0, 1, 0.25f},  {5.2f, 1, 0.25f}, {5.4f, 1, 0.15f}};
  for (const Step& k : steps) {
    SCOPED_TRACE(k.x);
    put_f32(o + KOB_MATRIX + 48, k.x);
    EXPECT_EQ(kobj_visible_check(ctx, o, 0.1f), k.result);
    EXPECT_FLOAT_EQ(get_f32(o + KOB_GRACE), k.grace);
  }
}

TEST_F(KindTest, AttachingFixesTheObjectAndRunsItsImpact) {
  const u32 o = made(), other = bare(4);
  const u32 mid = get_u32(o + KOB_HELPER_MID);
  put_mat4(VECS, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}});
  // The finished byte and the effect are set first so that the checks at the end can see the
  // attachment clear them.
  put_u8(o + KOB_FINISHED, 1);
  put_u32(o + KOB_EFFECT, 55);
  // The impact finishes the object; the attachment still ends in state 1.
  hooks[{o, KOB_SLOT_IMPACT}] = [&] { put_u32(o + KOB_STATE, KOB_STATE_FINISH); };
  ops.clear();
  local_matrices.clear();
  kobj_attach_to(ctx, o, other, 9, VECS);
  std::vector<std::pair<u32, u32>> seen;
  for (const Op& op : ops) seen.push_back({op.object, op.slot});
  // The object is fixed to its holder and its helper is placed before the impact runs, so the
  // impact finds it already in position.
  EXPECT_EQ(seen, (std::vector<std::pair<u32, u32>>{
                      {o, KOB_SLOT_FIX_TO}, {mid, KOB_HELPER_SLOT_LOCAL}, {o, KOB_SLOT_IMPACT}}));
  EXPECT_EQ(ops[0].a[0], other);
  EXPECT_EQ(ops[0].a[1], 9u);
  EXPECT_EQ(ops[0].a[2], VECS);
  EXPECT_EQ(ops[2].a[0], other);
  ASSERT_EQ(local_matrices.size(), 1u);
  EXPECT_EQ(local_matrices[0][3], (test::Vec4{1, 2, 3, 1}));
  EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_ATTACHED);
  EXPECT_EQ(get_u8(o + KOB_FINISHED), 0u);
  EXPECT_EQ(get_u32(o + KOB_EFFECT), 0u);
}

TEST_F(KindTest, ReleaseAndFinish) {
  struct Case {
    u32 state;
    u32 after;
    size_t detaches;
  };
  // Only an attached object is let go: it is detached, with 0 as the argument, and goes to the
  // finish state. States 0 and 2 stay as they are and no detach is sent.
  for (Case k : {Case{KOB_STATE_ATTACHED, KOB_STATE_FINISH, 1}, Case{0, 0, 0}, Case{2, 2, 0}}) {
    SCOPED_TRACE(k.state);
    const u32 o = bare(0);
    put_u32(o + KOB_STATE, k.state);
    ops.clear();
    kobj_release_attached(ctx, o);
    EXPECT_EQ(get_u32(o + KOB_STATE), k.after);
    const auto detach = ops_of(o, KOB_SLOT_DETACH);
    ASSERT_EQ(detach.size(), k.detaches);
    if (k.detaches != 0) {
      EXPECT_EQ(detach[0].a[0], 0u);
    }
  }
  const u32 o = bare(1);
  kobj_finish(ctx, o);
  EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_FINISH);
}

}  // namespace
}  // namespace kind_test
