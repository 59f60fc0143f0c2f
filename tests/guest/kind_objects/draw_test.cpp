// The kind objects' base drawing: ground colour, draw matrix and scale, re-probing after a move,
// the attachment matrices.
#include "guest/draw_methods/draw_items.h"
#include "guest/render_lists/render_lists.h"
#include "tests/guest/kind_objects/kind_fixture.h"

namespace kind_test {
namespace {

constexpr u32 FN_DRAW_MATRIX = 0x0e7000, VOLUME = 0x765000;

class KindDrawTest : public KindTest {
 protected:
  void SetUp() override {
    KindTest::SetUp();
    // The table's draw-matrix slot holds the base operation.
    put_u32(KOB_VTABLE_ADDRESS + KOB_SLOT_DRAW_MATRIX, FN_DRAW_MATRIX);
    on_call(FN_DRAW_MATRIX, [](GuestContext& c) {
      kobj_get_draw_matrix(c, reg_u32(c, R_A0), reg_u32(c, R_A1));
    });
  }
  u32 object(test::Vec4 position) {
    const u32 o = bare(0, 0, position);
    put_mat4(o + KOB_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, position}});
    put_u32(o + KOB_VOLUME, VOLUME);
    put_f32(o + KOB_DRAW_SCALE, 1.0f);
    return o;
  }
};

TEST_F(KindDrawTest, DrawTakesTheVolumesLightAndScalesTheDrawMatrix) {
  const u32 o = object({1, 2, 3, 1});
  put_vec4(o + KOB_PROBE_POSITION, {1, 2, 3, 1});  // no move: no probe
  put_vec4(VOLUME + KOB_VOLUME_COLOUR, {0.5f, 0.25f, 0.125f, 9.0f});
  put_f32(VOLUME + KOB_VOLUME_FADE_A, 0.5f);
  put_f32(VOLUME + KOB_VOLUME_FADE_B, 0.25f);
  put_u8(VOLUME + KOB_VOLUME_OPTION, 3);
  put_f32(o + KOB_DRAW_SCALE, 2.0f);
  put_u32(guest::DTYPE_VIEW, 0);
  kobj_draw(ctx, o, 17, 0x40);
  const u32 item = o + KOB_DRAW_ITEM;
  EXPECT_EQ(get_vec4(item + DITEM_TINT), (test::Vec4{0.5f, 0.25f, 0.125f, 1.0f}));
  EXPECT_EQ(get_f32(item + DITEM_OPACITY), 0.125f);
  EXPECT_EQ(get_u8(item + DITEM_OPTION_A), 3u);
  EXPECT_EQ(get_u32(guest::DTYPE_VIEW), 17u);  // the camera made the current view
  // D = R(pi/2, 0, pi) x world; the submitted matrix has D's rotation rows doubled and its
  // translation unchanged, which is also the submitted position.
  kobj_get_draw_matrix(ctx, o, OUT);
  const test::Mat4 d = get_mat4(OUT), m = get_mat4(item + DITEM_MATRIX);
  for (u32 r = 0; r < 3; ++r)
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(m[r][i], 2.0f * d[r][i]) << r << "," << i;
  EXPECT_EQ(m[3], d[3]);
  EXPECT_EQ(d[3], (test::Vec4{1, 2, 3, 1}));
  EXPECT_EQ(get_vec4(item + DITEM_POSITION), d[3]);
  // The rotation turns the model's axes: x to -x, y to z, z to y (to the game's sine).
  const test::Vec4 rows[3] = {{-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}};
  for (u32 r = 0; r < 3; ++r)
    for (u32 i = 0; i < 4; ++i) EXPECT_NEAR(d[r][i], rows[r][i], 1e-5f) << r << "," << i;
}

TEST_F(KindDrawTest, GroundIsProbedOnlyAfterAMove) {
  struct Case {
    f32 move;
    bool probes;
  };
  for (Case k : {Case{0.005f, false}, Case{0.02f, true}, Case{-0.02f, true}}) {
    SCOPED_TRACE(k.move);
    const u32 o = object({4 + k.move, 5, 6, 1});
    put_vec4(o + KOB_PROBE_POSITION, {4, 5, 6, 0});
    kobj_draw(ctx, o, 1, 0);
    EXPECT_EQ(get_vec4(o + KOB_PROBE_POSITION),
              k.probes ? (test::Vec4{4 + k.move, 5, 6, 1}) : (test::Vec4{4, 5, 6, 0}));
  }
}

TEST_F(KindDrawTest, AttachmentMatricesFollowThePartsAndTheWorldMatrix) {
  for (u32 i = 0; i < 9; ++i) {
    const u32 part = VECS + 0x100 * i;
    put_u32(RESOURCE + 0x200 + 4 * i, part);
    put_mat4(part + KOB_PART_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {f32(i), 0, 0, 1}}});
  }
  put_u32(RESOURCE + 20, RESOURCE + 0x200);
  for (s32 count : {3, 8, 1, 9, 0}) {
    SCOPED_TRACE(count);
    const u32 o = object({1, 2, 3, 1});
    put_u32(o + KOB_RESOURCE, RESOURCE);
    put_u32(o + KOB_ATTACH_COUNT, u32(count));
    kobj_update_attachments(ctx, o);
    const bool drawn = count >= 2 && count <= 8;
    for (s32 i = 0; i < 8; ++i) {
      const test::Vec4 t = get_mat4(o + KOB_ATTACH_MATRICES + 64 * u32(i))[3];
      if (drawn && i < count)
        EXPECT_EQ(t, (test::Vec4{1.0f + f32(i), 2, 3, 1})) << i;
      else
        EXPECT_EQ(t, (test::Vec4{0, 0, 0, 0})) << i;
    }
  }
}

}  // namespace
}  // namespace kind_test
