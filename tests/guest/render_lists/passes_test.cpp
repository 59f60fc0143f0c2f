// The keyed material index and its animation, the sorted draw's groups and state changes, the
// full-screen passes' packets, the backdrop binding and panels, the material set-ups and the
// light cell lists.
#include <cstdio>
#include <string>

#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/render/render.h"
#include "runtime/host/diag.h"
#include "tests/guest/render/render_core_test_support.h"
#include "tests/guest/render_lists/render_lists_fixture.h"

namespace rl_test {
namespace passes_test {

using namespace guest;
using draw2d_test::GsWrite;

constexpr u32 INDEX_INIT = 0x1f3480, INDEX_ADD = 0x1f38c0, INDEX_REMOVE = 0x1f3960,
              LOOKUP = 0x1f3b80, ANIMATE = 0x1f39e0;

using MaterialIndex = RenderListsTest;

TEST_F(MaterialIndex, KeysSlotsAndAnimation) {
  const u32 array = DATA;
  for (u32 j = 0; j < 3; ++j) material(array + 16 * j, (u32[]){5, 1, 7}[j], 0);
  call<void>(INDEX_INIT, 3, 8u, 8u, array);
  EXPECT_EQ(call(LOOKUP, 5), array);
  EXPECT_EQ(call(LOOKUP, 1), array + 16);
  EXPECT_EQ(call(LOOKUP, 7), array + 32);
  EXPECT_EQ(call(LOOKUP, 2), 0u);
  EXPECT_EQ(call(LOOKUP, -1), 0u);
  EXPECT_EQ(call(LOOKUP, 11), 0u);  // at the key count
  const u32 m9 = material(DATA + 0x100, 9, 0), m10 = material(DATA + 0x110, 10, 0);
  call<void>(INDEX_ADD, m9, 0x55u);
  EXPECT_EQ(call(LOOKUP, 9), m9);
  EXPECT_EQ(get_u32(get_u32(0x399c74) + 36), 3u);  // slot 3
  call<void>(INDEX_REMOVE, m9);
  call<void>(INDEX_ADD, m10, 0u);
  EXPECT_EQ(get_u32(get_u32(0x399c74) + 40), 3u);
  call<void>(INDEX_REMOVE, array + 16);  // key 1 frees slot 1
  call<void>(INDEX_ADD, m9, 0u);
  EXPECT_EQ(get_u32(get_u32(0x399c74) + 36), 1u);
  // Animation: 4 frames, frame 0, step 0.5, 0.1 left, dt 1.2: three steps.
  const u32 s = DATA + 0x200, s1 = DATA + 0x300, table = DATA + 0x400;
  put_u32(array + MAT_SURFACE, s);
  put_u32(s + 100, 4);
  put_f32(s + 112, 0.5f);
  put_f32(s + 116, 0.1f);
  put_u32(array + 32 + MAT_SURFACE, s1);  // one frame, rotating table
  put_u32(s1 + 100, 1);
  put_u32(s1 + 120, 8);
  put_u32(s1 + 96, table);
  put_f32(s1 + 112, 10.0f);
  for (u32 i = 0; i < 256; ++i) put_u32(table + 4 * i, i);
  call<void>(ANIMATE, 1.2f);
  EXPECT_EQ(get_u8(s + 111), 3u);
  EXPECT_NEAR(get_f32(s + 116), 0.4f, 1e-6f);
  EXPECT_EQ(get_u32(table), 1u);
  EXPECT_EQ(get_u32(table + 4 * 255), 0u);
  put_u8(s + 111, 2);
  put_u32(s + 100, 3);
  put_f32(s + 116, 0.0f);
  put_f32(s + 112, 0.0f);  // a period that never moves the time left: the steps are bounded
  call<void>(ANIMATE, 0.0f);
  EXPECT_LT(get_f32(s + 116), 0.5f);
  // A rotating Surface without palettes (its table word 0) rotates nothing at address 0; its time
  // still steps.
  put_u32(s1 + 96, 0);
  for (u32 i = 0; i < 256; ++i) put_u32(4 * i, 0x5a000000 | i);
  put_f32(s1 + 116, 0.0f);
  call<void>(ANIMATE, 1.0f);
  for (u32 i = 0; i < 256; ++i) ASSERT_EQ(get_u32(4 * i), 0x5a000000 | i) << i;
  EXPECT_NEAR(get_f32(s1 + 116), 9.0f, 1e-6f);
}

class SortedDraw : public RenderListsTest {
 protected:
  void SetUp() override {
    RenderListsTest::SetUp();
    call<void>(0x1eaa80);  // rlist_init: the blend packets
    for (u32 m = 0; m < 8; ++m) put_u32(0x35de10 + 4 * m, RLIST_BLEND_PACKETS + 128 * m);
    // The view: identity view matrix, pass 1.
    view(VIEW_A, 1);
    put_mat4(VIEW_A + VIEW_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    call<void>(0x1eac60, VIEW_A);
  }
  // A batch with an element set of `n` elements at depths z0, z0 + dz, ..., blend `mode`.
  u32 element_batch(u32 at, f32 centre_z, f32 radius, u32 n, f32 z0, f32 dz, s32 mode,
                    u32 mat = 0) {
    const u32 es = at + 64;
    put_u32(at + DB_MATERIAL, mat);
    put_u16(at + DB_PROGRAM, 7);
    put_u32(at + DB_PARAMS, es);
    put_vec4(es, {0, 0, centre_z, radius});
    put_u32(es + ES_COUNT, n);
    put_u32(es + ES_DATA_OFFSET, 16 * n);
    put_u32(es + ES_BLEND, u32(mode));
    for (u32 j = 0; j < n; ++j) put_vec4(es + ES_CENTRES + 16 * j, {0, 0, z0 + dz * f32(j), 0});
    return at;
  }
};

TEST_F(SortedDraw, GroupsDrawFarthestFirst) {
  // Keys 100 and 140 with radius keys 20: not overlapping, two groups, the farther first.
  const u32 a = element_batch(DATA, 100.0f / 36, 20.0f / 36, 1, 1.0f, 0, 0);
  const u32 b = element_batch(DATA + 0x400, 140.0f / 36, 20.0f / 36, 2, 2.0f, 0.5f, 0xff);
  call<void>(0x1ead10, a, 0u, 0u);
  call<void>(0x1ead10, b, 1u, 0u);
  u32 from = ring_pos();
  call<void>(0x1eb590, 0u);  // the bucket's camera draws in pass 1
  EXPECT_TRUE(tags_of(tags_since(from), "draw").empty());
  from = ring_pos();
  call<void>(0x1eb590, 1u);
  const std::vector<Tag> tags = tags_since(from);
  const std::vector<Tag> draws = tags_of(tags, "draw");
  ASSERT_EQ(draws.size(), 3u);
  // b's elements (farthest element first), then a's; data blocks after the centres.
  const u32 b_data = DATA + 0x400 + 64 + ES_CENTRES + 32;
  EXPECT_EQ(draws[0].addr, b_data + 144);
  EXPECT_EQ(draws[1].addr, b_data);
  EXPECT_EQ(draws[2].addr, DATA + 64 + ES_CENTRES + 16);
  EXPECT_EQ(draws[0].qwc(), 9u);
  // The batch's program (key 7) started at the entry of its flags (odd: 10), then kept.
  EXPECT_EQ(draws[0].vif0, render_test::vif_mscal(800 + 10));  // the program in slot 0
  EXPECT_EQ(draws[0].vif1, MSCAL_3C);
  EXPECT_EQ(get_u32(DRAW_VU1_CACHED_KEY), 7u);
  // The bucket's matrices once; world-space elements keep them (the last matrix starts as 0).
  const std::vector<Tag> cameras = tags_of(tags, "camera");
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(std::vector<render_test::Qword>(cameras[0].data.begin(), cameras[0].data.begin() + 4),
            view_matrix_rows(VIEW_A));
  const u32 records = RLIST_BUCKETS + RB_RECORDS;
  EXPECT_EQ(get_u16(records), 100u);
  EXPECT_EQ(get_u16(records + RLR_RADIUS), 20u);
  EXPECT_EQ(get_u16(records + 16), 140u);
}

TEST_F(SortedDraw, BlendPacketsOnChangeAndAlphaPasses) {
  const u32 a = element_batch(DATA, 2.0f, 0.1f, 2, 2.0f, 0.0f, 4);
  call<void>(0x1ead10, a, 0u, 0u);
  EXPECT_EQ(get_u8(RLIST_ALPHA_WRITTEN), 1u);
  const u32 from = ring_pos();
  call<void>(0x1eb590, 1u);
  EXPECT_EQ(tags_of(tags_since(from), "draw").size(), 2u);
  vu1_ends_at_once();
  run_vif1();
  const std::vector<GsWrite> w = writes();
  // The blur's shrink (10 strips of a 640-pixel display) and stretch (4 strips), two texel
  // positions per strip; the mode-4 blend packet writes the frame alpha (FBMSK 0).
  EXPECT_EQ(values_of(w, 0x03).size(), 2 * 10 + 2 * 4u);
  bool packet = false;
  for (size_t i = 0; i + 1 < w.size(); ++i)
    packet |= w[i].reg == 0x42 && w[i].value == 0x44 && w[i + 1].reg == 0x4c &&
              (w[i + 1].value >> 32) == 0;
  EXPECT_TRUE(packet);
}

// A blend mode whose word of the packet table is 0 sends no packet (no reference to the page at
// address 0); its elements are drawn.
TEST_F(SortedDraw, ABlendModeOfNoPacketSendsNone) {
  put_u32(0x35de10 + 4 * 4, 0);
  const u32 a = element_batch(DATA, 2.0f, 0.1f, 2, 2.0f, 0.0f, 4);
  call<void>(0x1ead10, a, 0u, 0u);
  const u32 from = ring_pos();
  testing::internal::CaptureStderr();
  call<void>(0x1eb590, 1u);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::vector<Tag> tags = tags_since(from);
  EXPECT_EQ(tags_of(tags, "draw").size(), 2u);
  for (const Tag& t : tags) EXPECT_FALSE(t.id() == 3 && t.addr == 0) << "a reference to address 0";
  EXPECT_NE(err.find("has no packet"), std::string::npos) << err;
}

// The shrink packet's strips fit the 512 qwords the packet opens with its VIF code and GIF tag:
// a display 1e6 pixels wide gets 126 strips (four writes each, after four set-up writes), not
// the 127 that would commit 514 qwords.
TEST_F(SortedDraw, TheBlurPassStaysInsideTheRoomItOpens) {
  put_f32(DISP_WIDTH_F, 1e6f);
  const u32 a = element_batch(DATA, 2.0f, 0.1f, 2, 2.0f, 0.0f, 4);
  call<void>(0x1ead10, a, 0u, 0u);
  testing::internal::CaptureStderr();
  call<void>(0x1eb590, 1u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[display] full-area pass of 15625 sprites cut to 126"), std::string::npos)
      << err;
  vu1_ends_at_once();
  run_vif1();
  EXPECT_EQ(values_of(writes(), 0x03).size(), 2 * 126 + 2 * 4u);  // shrink and stretch UVs
}

using Passes = RenderListsTest;

TEST_F(Passes, DepthPalettePacket) {
  call<void>(0x1ec8e0, 0u);
  call<void>(0x1ec830, VIEW_A, 0u, 1.0f);  // switched off: the camera and palette stay
  EXPECT_EQ(get_f32(VIEW_A + 8), 0.0f);
  EXPECT_EQ(get_u32(0x40c8b0), 0u);
  call<void>(0x1ec330);
  run_vif1();
  const std::vector<GsWrite> w = writes();
  EXPECT_EQ(values_of(w, 0x03).size(), 40u);  // 20 strips of 32 pixels, two UVs each
  u32 indexed = 0;  // the packet's TEX0: PSMT8H with the palette loaded
  for (u64 t : values_of(w, 0x06)) indexed += ((t >> 20) & 0x3f) == 0x1b && ((t >> 61) & 1) == 1;
  EXPECT_EQ(indexed, 1u);
  EXPECT_EQ(values_of(w, 0x01).back(), 0x3f80000080808080ull);
}

// Switched on, the set-up builds the palette Surface over the colour table it fills: the
// Surface's palette data is that table (0x40c8b0), which the pass's palette upload reads (it was
// once 0, and the upload read 1024 bytes from address 0).
TEST_F(Passes, TheDepthPalettesSurfaceNamesItsColourTable) {
  call<void>(0x1ec830, VIEW_A, 1u, 1.0f);
  EXPECT_EQ(get_u8(0x40c8b0 + 4 * 255 + 3), 128u) << "the colours filled";
  EXPECT_EQ(get_u32(0x40cd00 + SURFACE_PALETTE_DATA), 0x40c8b0u);
  EXPECT_EQ(get_u8(0x40cd00 + SURFACE_PALETTE_COUNT), 1u);
}

TEST_F(Passes, BackdropBindingRelocatesAndBuildsTemplates) {
  bring_up_registry();
  const u32 base = 0x640000;
  // Table of one backdrop at +0x100; faces' sets at +0x200 + 0x40 f, batches after.
  put_u32(DATA, 0x100);
  for (u32 f = 0; f < 6; ++f) {
    put_u32(base + 0x100 + 4 * f, 0x200 + 0x80 * f);
    const u32 set = base + 0x200 + 0x80 * f;
    put_u32(set + DBS_COUNT, f == 0 ? 2 : 0);
    put_u32(set + DBS_BATCHES, 0x210 + 0x80 * f);
  }
  const u32 b0 = base + 0x210;
  put_u16(b0 + DB_TYPE, 0x0010);
  put_u32(b0 + DB_MATERIAL, 0xffffffff);
  put_u32(b0 + DB_DATA, 0x1000);
  put_u16(b0 + 40 + DB_TYPE, 0x0011);
  put_u32(b0 + 40 + DB_MATERIAL, 0);
  put_u32(RPASS_MATERIAL_SURFACE, 5);
  call<void>(0x1ee1b0, DATA, 1, base);
  EXPECT_EQ(get_u32(DATA), base + 0x100);
  EXPECT_EQ(get_u32(base + 0x100), base + 0x200);
  EXPECT_EQ(get_u32(b0 + DB_OWNER), base + 0x200);
  EXPECT_EQ(get_u32(b0 + DB_DATA), base + 0x1000);
  EXPECT_EQ(get_u32(b0 + DB_MATERIAL), RPASS_NULL_MATERIAL);
  EXPECT_EQ(get_u32(b0 + DB_MAT_BEGIN), 0x1ee0c0u);
  EXPECT_EQ(get_u32(b0 + 40 + DB_MAT_END), 0x1ef9d0u);
  // Both pairs are material calls the frame's draw calls.
  EXPECT_TRUE(dtype_material_calls_known(get_u32(b0 + DB_MAT_BEGIN), get_u32(b0 + DB_MAT_END)));
  EXPECT_TRUE(dtype_material_calls_known(get_u32(b0 + 40 + DB_MAT_BEGIN),
                                         get_u32(b0 + 40 + DB_MAT_END)));
  EXPECT_EQ(get_u16(b0 + DB_TYPE), 0u);  // bound: the registry index of 0x0010
  EXPECT_EQ(get_u32(RPASS_MATERIAL_SURFACE), 0u);
  EXPECT_EQ(get_u64(0x4133b0), 0x1000000000008002ull);
  EXPECT_EQ(get_u32(0x4133b8), 0xeu);
  EXPECT_EQ(get_u64(0x413410), 0x0800000000008200ull);
  EXPECT_EQ(get_u64(0x4133d0), 0x0000002000000040ull);
}

// A panel of a streamed Surface reads its corners (data +32, +48, +64) from its batch's data: a
// batch of fewer than their five quadwords (as a level's backdrop data may give) is not drawn,
// one line; with five the set-up packet goes out and its bands are drawn.
TEST_F(Passes, AStreamedPanelReadsItsCornersOnlyInsideItsData) {
  const u32 t = DATA + 0x800, image = DATA + 0x4000, data = DATA + 0x1000, batch = DATA + 0x100;
  const u32 node = DATA + 0x200;
  render_core_test::plant_surface(t, {64, 32, 0});
  put_u32(t + SURFACE_LEVEL_DATA, image);
  put_u32(t + 120, 1);  // streamed
  put_u32(RPASS_MATERIAL_SURFACE, t);
  const test::Mat4 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  for (u32 at : {VIEW_A + 1312, VIEW_A + 1504, VIEW_A + VIEW_VU1_MATRICES, 0x522800u})
    put_mat4(at, identity);
  put_u16(VIEW_A + VIEW_VIEWPORT, 640);
  put_u16(VIEW_A + VIEW_VIEWPORT + 2, 448);
  put_f32(VIEW_A + VIEW_DEPTH_LIMIT, 1.0f);
  put_f32(VIEW_A + VIEW_DISTANCE, 70000.0f);
  for (u32 k = 0; k < 3; ++k) put_vec4(data + 32 + 16 * k, {f32(k), 1, 2, 1});
  put_u32(batch + DB_DATA, data);
  put_u32(node + DN_BATCH, batch);
  put_u32(node + DN_VIEW, VIEW_A);
  for (u16 qwords : {u16(4), u16(5)}) {
    SCOPED_TRACE(qwords);
    host::diag_limits_reset();
    put_u16(batch + DB_QWORDS, qwords);
    const u32 from = ring_pos();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(0x1ee830, node), 1u);
    const std::string err = testing::internal::GetCapturedStderr();
    const bool drawn = qwords == 5;
    EXPECT_EQ(!tags_since(from).empty(), drawn);
    char line[160];
    std::snprintf(line, sizeof line,
                  "[draw] backdrop batch at %08x: its data (4 quadwords) holds no panel corners: "
                  "not drawn\n",
                  batch);
    EXPECT_EQ(err, drawn ? "" : line);
  }
}

TEST_F(Passes, LightCells) {
  call<void>(0x1ec960);  // light_init
  put_vec4(DATA + 0x800, {0, 0, 0, 1});
  s32 idx[3];
  for (u32 i = 0; i < 3; ++i) idx[i] = call<s32>(0x1ecb70, DATA + 0x800);
  const u32 list = DATA, box_min = DATA + 0x200, box_max = DATA + 0x210, out = DATA + 0x300;
  call<void>(0x1ed1a0, list);
  EXPECT_EQ(get_u32(get_u32(list) + 4), LIGHT_TABLE + 144 * u32(idx[2]));
  // Light 0 touches the box, light 1 (radius 0) lies in it, light 2 lies outside.
  put_vec4(box_min, {0, 0, 0, 0});
  put_vec4(box_max, {1, 1, 1, 0});
  const u32 e0 = LIGHT_TABLE, e1 = e0 + 144, e2 = e1 + 144;
  put_vec4(e0 + LE_POSITION, {2, 0.5f, 0.5f, 0});
  put_f32(e0 + LE_RADIUS, 1.0f);
  put_vec4(e1 + LE_POSITION, {0.5f, 0.5f, 0.5f, 0});
  put_f32(e1 + LE_RADIUS, 0.0f);
  put_vec4(e2 + LE_POSITION, {5, 5, 5, 0});
  put_f32(e2 + LE_RADIUS, 1.0f);
  EXPECT_EQ(call(0x1ed530, box_min, box_max, list, out), 1u);
  EXPECT_EQ(get_u32(out), e2);
  call<void>(0x1ed690, 1, out, list);
  u32 n = 0;
  for (u32 cell = get_u32(list); cell != 0; cell = get_u32(cell)) ++n;
  EXPECT_EQ(n, 3u);
}

TEST_F(Passes, MaterialLevelOfDetail) {
  const u32 t = DATA + 0x100, m = material(DATA, 1, t);
  for (u32 i = 0; i < 8; ++i) put_f32(DATA + 0x200 + 4 * i, f32(i + 1));
  call<void>(0x1f1470, DATA + 0x200, 0.5f);
  EXPECT_EQ(get_f32(0x35dff0 + 4 * 5), 3.0f);
  EXPECT_EQ(get_f32(0x399228), 0.5f);
  put_u32(t + 16, 0);  // MMIN not linear
  const u16 heights[] = {1, 8, 16, 256, 1024};
  const u32 classes[] = {0, 0, 1, 5, 7};
  for (u32 i = 0; i < 5; ++i) {
    put_u16(t + SURFACE_HEIGHT, heights[i]);
    call<void>(0x1f0f00, m);
    const u32 k = u32(get_u64(texstate_current() + TS_STAGED_TEX1) >> 32) & 0xfff;
    EXPECT_EQ(k, u32(16 * 0.5f * f32(classes[i] + 1))) << heights[i];
  }
}

// A model's material whose skin has no Surface (its resource had no data, or its Surface was
// refused) is drawn without a texture: each of the model materials' begin and end calls pushes
// and pops the texture state and reads nothing at address 0, where the words are made a Surface
// that a texture use would make resident (its level and palette words written).
TEST_F(Passes, AMaterialWithoutASurfaceIsDrawnWithoutATexture) {
  const u32 m = material(DATA, 1, 0);
  put_u16(SURFACE_WIDTH, 8), put_u16(SURFACE_HEIGHT, 8);
  put_u32(SURFACE_FORMAT, u32(SURFACE_FMT_IDX8));
  put_u8(SURFACE_LEVEL_COUNT, 1), put_u8(SURFACE_PALETTE_COUNT, 1);
  put_u32(120, 2);  // as a texture's flags: animated
  std::vector<u32> low(SURFACE_HEADER_BYTES / 4);
  for (u32 i = 0; i < low.size(); ++i) low[i] = get_u32(4 * i);
  const u32 depth = get_u32(TEXSTATE_DEPTH);
  const std::pair<u32, u32> calls[] = {{0x1f0fe0, 0x1f13e0}, {0x1f10c0, 0x1f13e0},
                                       {0x1f1210, 0x1f13e0}, {0x1f12f0, 0x1f1430}};
  // ... and so is a batch without a material at all (its word 0, as a mesh element may leave it),
  // with no line.
  for (u32 mat : {m, 0u}) {
    for (auto [begin, end] : calls) {
      SCOPED_TRACE(testing::Message() << std::hex << begin << " material " << mat);
      host::diag_limits_reset();
      testing::internal::CaptureStderr();
      call<void>(begin, mat, 1u);
      EXPECT_EQ(get_u32(TEXSTATE_DEPTH), depth + 1) << "the texture state pushed";
      call<void>(end, mat);
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(get_u32(TEXSTATE_DEPTH), depth);
      for (u32 i = 0; i < low.size(); ++i) EXPECT_EQ(get_u32(4 * i), low[i]) << 4 * i;
      EXPECT_EQ(err, "");
    }
  }
}

// The dual material takes up its second Surface only where it has one, and gives back only what
// it took: a material with one Surface releases nothing at address 0.
TEST_F(Passes, ADualMaterialWithoutItsSecondSurfaceReleasesOnlyTheFirst) {
  const u32 t = DATA + 0x800, m = material(DATA, 1, t, 0);
  render_core_test::plant_surface(t, {64, 32, 0});
  const u32 depth = get_u32(TEXSTATE_DEPTH);
  const u16 uses = get_u16(TEX_TRANSIENT_USES);
  call<void>(0x1f12f0, m, 1u);
  EXPECT_EQ(get_u16(TEX_TRANSIENT_USES), uses + 1);
  call<void>(0x1f1430, m);
  EXPECT_EQ(get_u16(TEX_TRANSIENT_USES), uses);
  EXPECT_EQ(get_u32(TEXSTATE_DEPTH), depth);
}

// A material whose texture's flags say animated (the word as a file gave it) but begun by a
// begin that takes up no height texture ends without popping one: the persistent stack keeps
// the Surface it holds, its count and its top, and the release leaves one line.
TEST_F(Passes, AnAnimatedFlagOnAPlainMaterialPopsNothingOffThePersistentStack) {
  const u32 t = DATA + 0x800, m = material(DATA, 1, t), d = DATA + 0x1800, held = DATA + 0x2000;
  render_core_test::plant_surface(t, {64, 32, 0});
  put_u32(t + 120, 2);  // the flags: animated
  render_core_test::plant_surface(d, {256, 128, 0});
  put_u32(J_SURF_D, d);  // the ripple field's height texture
  render_core_test::plant_surface(held, {64, 64, 0});
  call<void>(0x1ca350, held, u32(TEX_POOL_PERSISTENT), 0u, 0u, 0u);
  // The stack: its count and slots, and its top.
  auto stack = [this] {
    std::vector<u32> w =
        get_words(GSMEM_AREA + GSM_PERSISTENT_COUNT, GSM_WORK_START - GSM_PERSISTENT_COUNT);
    w.push_back(get_u32(GSMEM_AREA + GSM_PERSISTENT_TOP));
    return w;
  };
  const std::vector<u32> area = stack();
  const u32 resident = get_u32(held + SURFACE_LEVEL_GS_ADDR);
  ASSERT_EQ(get_u32(GSMEM_AREA + GSM_PERSISTENT_COUNT), 1u);
  const u32 depth = get_u32(TEXSTATE_DEPTH);
  for (u32 begin : {0x1f0fe0u, 0x1f1210u}) {
    SCOPED_TRACE(testing::Message() << std::hex << begin);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    call<void>(begin, m, 1u);
    call<void>(0x1f13e0, m);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(stack(), area);
    EXPECT_EQ(get_u32(held + SURFACE_LEVEL_GS_ADDR), resident);
    EXPECT_EQ(get_u32(TEXSTATE_DEPTH), depth);
    char line[160];
    std::snprintf(line, sizeof line, "[render] texture Surface 0x%08x released from the "
                  "persistent stack, which does not hold it: left out\n", d);
    EXPECT_NE(err.find(line), std::string::npos) << err;
  }
}

}  // namespace passes_test
}  // namespace rl_test
