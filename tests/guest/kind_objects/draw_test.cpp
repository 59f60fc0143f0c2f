// The kind objects' base drawing: ground colour, draw matrix and scale, re-probing after a move,
// the attachment matrices, and the drawing reached as the view pass reaches it, through the
// collision volume's draw record, lit by the ground under the object.
#include <cstring>

#include "guest/draw_methods/draw_items.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world_collision.h"
#include "guest/world/world_image.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/guest/kind_objects/kind_fixture.h"
#include "tests/guest/world/coll_programs.h"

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

// The world under the objects: the collision tests' world of one present item whose root holds
// one floor triangle at height 0 under the whole x-y plane, its vertices coloured and no colour
// record. The triangle test's VU0 microprogram (program 4, the game's data) is stood in for by
// the collision tests' page function, which reads its outcome from the triangle's data quadword
// (x non-zero: a hit, y: the fraction along the segment).
constexpr u32 GROUND_WORLD = 0x7d0000, GROUND_ROOT = 0x7d1800, GROUND_TRI = 0x7d2200;
constexpr u32 GROUND_CAMERA = 0x7d4000;
constexpr u32 D_CTRL_REGISTER = 0x1000e000;

class KindGroundTest : public KindDrawTest {
 protected:
  void SetUp() override {
    KindDrawTest::SetUp();
    // The objects' helpers are the pool's real transform nodes and bindings, so that the ground
    // colour walks to the object's component 2, its collision volume. The colour visitor's table
    // (game data) holds its binding operation and a node operation that answers 2 (go on), as
    // the setters rely on: a game entry that answers 2 stands in for the word no document gives.
    script_test::plant_helper_tables();
    put_u32(COMP2_VISIT_VEC_VT + XVISIT_SLOT_NODE, 0x17aa70);
    put_u32(COMP2_VISIT_VEC_VT + XVISIT_SLOT_BINDING, 0x251480);
    put_u32(D_CTRL_REGISTER, 1);  // DMA enabled, as the system start-up leaves it
    static VuPageEntry entry;
    std::memset(g_vu_code[0], 0x11, 512);
    vu_code_dirty[0] = true;
    entry = {0, 0, vu_page_hash(g_vu_code[0]), world_test::coll_segment_page};
    vu_page_table_use(&entry, 1);
    put_u32(VU0PROG_CURRENT, u32(COLL_VU0_SEGMENT));
    world_test::plant_one_triangle_world(GROUND_WORLD, GROUND_ROOT, GROUND_TRI);
    put_u16(GROUND_TRI + CTRI_REC96, 0xffff);
  }
  void TearDown() override {
    vu_page_table_use(nullptr, 0);
    KindDrawTest::TearDown();
  }
  // The floor's colour, every vertex alike, and the triangle test's answer for a segment from
  // `start_z` fifty units down to the floor.
  void floor(u8 r, u8 g, u8 b, f32 start_z) {
    const u8 rgb[3] = {r, g, b};
    for (u32 v = 0; v < 3; ++v)
      for (u32 k = 0; k < 3; ++k) put_u8(GROUND_TRI + 16 * v + CT_COLOUR + k, rgb[k]);
    put_vec4(GROUND_TRI + CTRI_DATA, {f32_from_bits(1), start_z / 50.0f, 0, 0});
    put_u16(GROUND_TRI + CTRI_FLAGS, 1);  // the flags and the record id share the data quadword
    put_u16(GROUND_TRI + CTRI_REC96, 0xffff);
  }
  static test::Vec4 lit(u8 r, u8 g, u8 b, f32 w) {
    const f32 k = HIT_COLOUR_PER_BYTE;
    return {f32(r) * k, f32(g) * k, f32(b) * k, w};
  }
  // A constructed object with the draw resource's box, placed at `at`, given its pool element
  // and collision volume.
  u32 shot(test::Vec4 at) {
    const u32 o = made();
    put_u32(o + KOB_RESOURCE, RESOURCE);
    const f32 box[6] = {-1, -1, -1, 1, 1, 1};
    for (u32 j = 0; j < 6; ++j) put_f32(RESOURCE + DRES_BOX_MIN + 4 * j, box[j]);
    put_f32(RESOURCE + DRES_RADIUS, 1.5f);
    place(o, at);
    put_f32(o + KOB_DRAW_SCALE, 1.0f);
    kobj_create_volumes(ctx, o);
    return o;
  }
  void place(u32 o, test::Vec4 at) {
    put_mat4(o + KOB_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, at}});
    put_vec4(o + KOB_POSITION, at);
  }
  // The volume's draw record called on its owner with a camera and clip flags, as the view pass
  // calls it for every camera that sees the volume.
  void view_pass_draws(u32 volume, u32 flags) {
    cxx_pmf_invoke<void>(ctx, volume + KOB_VOLUME_DRAW, get_u32(volume + CLINK_OWNER),
                         GROUND_CAMERA, flags);
  }
};

TEST_F(KindGroundTest, TheVolumesDrawRecordDrawsTheObjectInTheGroundsColour) {
  const u32 o = shot({1, 2, 3, 1});
  const u32 volume = get_u32(o + KOB_VOLUME), item = o + KOB_DRAW_ITEM;
  ASSERT_NE(volume, 0u);
  EXPECT_EQ(get_u32(volume + CLINK_OWNER), o);
  floor(64, 128, 192, 4.0f);  // from one above the object, four units down
  put_u32(DTYPE_VIEW, 0);
  view_pass_draws(volume, 0x40);
  // The first draw probes (the last probe was at the origin): the ground's colour goes to the
  // volume and from it to the draw record, which is submitted for the camera.
  EXPECT_EQ(get_vec4(o + KOB_PROBE_POSITION), (test::Vec4{1, 2, 3, 1}));
  EXPECT_EQ(get_vec4(volume + KOB_VOLUME_COLOUR), lit(64, 128, 192, 0));
  EXPECT_EQ(get_vec4(item + DITEM_TINT), lit(64, 128, 192, 1.0f));
  EXPECT_EQ(get_f32(item + DITEM_OPACITY),
            get_f32(volume + KOB_VOLUME_FADE_A) * get_f32(volume + KOB_VOLUME_FADE_B));
  EXPECT_EQ(get_u32(DTYPE_VIEW), GROUND_CAMERA);
  kobj_get_draw_matrix(ctx, o, OUT);
  EXPECT_EQ(get_mat4(item + DITEM_MATRIX), get_mat4(OUT));
  EXPECT_EQ(get_vec4(item + DITEM_POSITION), (test::Vec4{1, 2, 3, 1}));

  // The ground turns red. A move of 0.005 draws with the colour it had; one of 0.02 probes
  // again and the volume's colour takes a fifth of the new ground's; a move over no ground (the
  // triangle test misses) keeps it.
  floor(200, 60, 90, 4.0f);
  place(o, {1.005f, 2, 3, 1});
  view_pass_draws(volume, 0);
  EXPECT_EQ(get_vec4(item + DITEM_TINT), lit(64, 128, 192, 1.0f));
  place(o, {1.02f, 2, 3, 1});
  view_pass_draws(volume, 0);
  const test::Vec4 before = lit(64, 128, 192, 1.0f), ground = lit(200, 60, 90, 1.0f);
  test::Vec4 blended = get_vec4(item + DITEM_TINT);
  for (u32 i = 0; i < 3; ++i)
    EXPECT_NEAR(blended[i], 0.8f * before[i] + 0.2f * ground[i], 1e-6f) << i;
  EXPECT_EQ(blended[3], 1.0f);
  put_u32(GROUND_TRI + CTRI_DATA, 0);
  place(o, {5, 2, 3, 1});
  view_pass_draws(volume, 0);
  EXPECT_EQ(get_vec4(o + KOB_PROBE_POSITION), (test::Vec4{5, 2, 3, 1}));
  EXPECT_EQ(get_vec4(item + DITEM_TINT), blended);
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
