// The ribbon trails (slots, the frame's draw list, the VU1 program 9 packets in either program
// slot), the camera dome (requests, loading a block and its grid, the layers' scrolling) and the
// screen pass parameters and blend pass.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/host/diag.h"
#include "tests/guest/geometry_renderers/geometry_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace geometry_test {
namespace ribbon_dome_test {

constexpr u32 M_INIT = 0x260b90, M_START = 0x260cb0, M_FADE = 0x260e80, M_UPDATE = 0x260ea0;
constexpr u32 M_FRAME = 0x260fc0, M_BEGIN = 0x261140, M_END = 0x261e90, M_EMIT = 0x2611d0;
constexpr u32 FRAME_STEP = 0x39992c;
constexpr u32 COLOURS = 0x5b0000, POINTS = 0x5b0100, TEXTURE = 0x5b0200, TEX_RECORD = 0x5b0300;

u32 slot(u32 i) { return guest::M_SLOTS + guest::M_SLOT_BYTES * i; }

class Ribbons : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    call<void>(M_INIT);
    for (u32 k = 0; k < 4; ++k) put_vec4(COLOURS + 16 * k, {255, 128, 64, 200.7f});
    put_vec4(COLOURS + 16, {10, 20, 30, 40});
    put_f32(FRAME_STEP, 0.25f);
    for (u32 i = 0; i < 4; ++i) put_u32(guest::M_CATMULL_ROM + 4 * i, 0x1000 + i);
  }
  s32 start(u32 texture_record, u32 group) {
    return call<s32>(M_START, COLOURS, COLOURS + 16, COLOURS + 32, COLOURS + 48,
                     texture_record, group);
  }
  // n more pairs: point A of pair j (j, 1, 2), point B (j, -1, -2).
  void record_pairs(s32 s, u32 n) {
    for (u32 i = 0; i < n; ++i) {
      const u32 j = get_u32(slot(u32(s)) + 24);
      put_vec4(POINTS, {f32(j), 1, 2, 0});
      put_vec4(POINTS + 16, {f32(j), -1, -2, 0});
      ASSERT_EQ(call<u32>(M_UPDATE, s, POINTS, POINTS + 16), 1u);
    }
  }
  // The trail blocks of a frame: cnt tags whose data opens with the trail UNPACK.
  std::vector<Tag> blocks(const std::vector<Tag>& t, u32 unpack_mask) {
    std::vector<Tag> out;
    for (const Tag& k : t)
      if (k.id() == 1 && !k.data.empty() && (k.data[0][3] & 0xff00ffff) == unpack_mask)
        out.push_back(k);
    return out;
  }
  // The trails' texture record: an image holder of the directory's whose Surface its class laid
  // out.
  void texture_record() {
    test::plant_holder(TEX_RECORD, guest::RES_CLASS_SURFACE, TEXTURE);
    test::note_image_surface(TEXTURE);
  }
};

TEST_F(Ribbons, SlotsStartRecordAndRelease) {
  EXPECT_EQ(get_vec4(guest::M_BASIS + 16), (Vec4{0.008f, 0.04f, 0.2f, 1.0f}));
  EXPECT_EQ(get_vec4(guest::M_BASIS + 64), (Vec4{0.512f, 0.64f, 0.8f, 1.0f}));
  texture_record();
  EXPECT_EQ(start(TEX_RECORD, 0), 10);
  EXPECT_EQ(get_u32(slot(10)), 200u << 24 | 64u << 16 | 128u << 8 | 255u);
  EXPECT_EQ(get_u32(slot(10) + 4), 40u << 24 | 30u << 16 | 20u << 8 | 10u);
  EXPECT_EQ(get_f32(slot(10) + 16), -1.0f);
  EXPECT_EQ(get_u32(slot(10) + 28), TEXTURE);
  for (s32 i = 0; i < 10; ++i) EXPECT_EQ(start(0, 1), i);
  EXPECT_EQ(start(0, 1), -1);  // the second group is full
  EXPECT_EQ(get_u32(slot(3) + 28), 0u);

  // recording: a paused frame (a step of 0, below 0 or NaN) accepts without storing; then the
  // refusals in order
  for (u32 bits : {0u, f32_bits(-0.25f), 0x7fc00000u, 0xffc00000u}) {
    put_u32(FRAME_STEP, bits);
    EXPECT_EQ(call<u32>(M_UPDATE, 10u, POINTS, POINTS + 16), 1u) << std::hex << bits;
    EXPECT_EQ(get_u32(slot(10) + 24), 0u) << std::hex << bits;
  }
  put_f32(FRAME_STEP, 0.25f);
  EXPECT_EQ(call<u32>(M_UPDATE, u32(-1), POINTS, POINTS + 16), 0u);
  EXPECT_EQ(call<u32>(M_UPDATE, 30u, POINTS, POINTS + 16), 0u);
  EXPECT_EQ(call<u32>(M_UPDATE, 11u, POINTS, POINTS + 16), 0u);  // not active
  record_pairs(10, 219);
  EXPECT_EQ(get_vec4(slot(10) + 2048 + 24 * 5) , (Vec4{5, -1, -2, 5}));  // B, then A's x
  EXPECT_EQ(get_f32(slot(10) + 2048 + 24 * 5 + 16), 1.0f);
  EXPECT_EQ(call<u32>(M_UPDATE, 10u, POINTS, POINTS + 16), 0u);  // full
  EXPECT_EQ(get_u32(slot(10) + 24), 219u);
  ctx.fpr[12].f = 0.4f;
  call<void>(M_FADE, 0u);
  EXPECT_EQ(get_f32(slot(0) + 16), 0.4f);
  EXPECT_EQ(call<u32>(M_UPDATE, 0u, POINTS, POINTS + 16), 0u);  // fading
}

// A texture record that is no image holder the directory made gives the trail no texture (one
// line); the trail is recorded as before.
TEST_F(Ribbons, ATextureRecordTheDirectoryDidNotMakeGivesNoTexture) {
  texture_record();
  guest::res_object_forget(TEX_RECORD);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(start(TEX_RECORD, 0), 10);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[image] image: 005b0300 is no resource object the directory made: not drawn\n");
  EXPECT_EQ(get_u32(slot(10) + 28), 0u);
  EXPECT_EQ(get_u8(slot(10) + guest::RTRAIL_ACTIVE), 1u) << "recording";
}

TEST_F(Ribbons, FrameUpdateChainsDrawableTrailsByTexture) {
  texture_record();
  // an animated Surface of two frames: +100 frame count, +111 current, +112 period, +116 left
  render_core_test::plant_surface(TEXTURE, {64, 64, 0, 1, 0, -1, 0, 0x200000});
  put_u32(TEXTURE + 100, 2);
  put_f32(TEXTURE + 112, 1.0f);
  put_f32(TEXTURE + 116, 0.1f);
  const s32 t0 = start(TEX_RECORD, 0), plain = start(0, 0), t1 = start(TEX_RECORD, 0);
  const s32 short_one = start(TEX_RECORD, 0), fading = start(0, 0);
  for (s32 s : {t0, plain, t1, fading}) record_pairs(s, 4);
  record_pairs(short_one, 3);
  put_f32(slot(u32(fading)) + 16, 0.4f);
  put_f32(slot(u32(fading)) + 20, 0.3f);
  put_mat4(CAMERA + 1376, IDENTITY);
  ctx.fpr[12].f = 0.25f;
  call<void>(M_FRAME, CAMERA);
  EXPECT_EQ(get_u32(guest::M_LIST_COUNT), 2u);
  EXPECT_EQ(get_u32(guest::M_DRAW_LIST), slot(u32(t1)));
  EXPECT_EQ(get_u32(slot(u32(t1)) + 32), slot(u32(t0)));
  EXPECT_EQ(get_u32(guest::M_DRAW_LIST + 4), slot(u32(plain)));
  EXPECT_EQ(get_u8(slot(u32(fading)) + 7304), 0);  // 0.55 past 0.4: freed
  EXPECT_EQ(get_mat4(slot(u32(t0)) + 64 + 1376), IDENTITY);
  // the texture advanced once per textured active slot: three steps of 0.25
  EXPECT_EQ(get_u8(TEXTURE + 111), 1);

  // the frame's drawing empties the list and the chains
  plant_program(9, 0x5c8000);
  guest::vu1prog_reset(ctx);
  const u32 from = ring_pos();
  call<void>(M_BEGIN);
  call<void>(M_END);
  EXPECT_EQ(get_u32(guest::M_LIST_COUNT), 0u);
  EXPECT_EQ(get_u32(slot(u32(t1)) + 32), 0u);
  EXPECT_EQ(blocks(tags_since(from), 0x6c00c000).size(), 3u);
}

TEST_F(Ribbons, TrailBlocksSplitTheirUnpackAt256) {
  plant_program(9, 0x5c8000);
  guest::vu1prog_reset(ctx);
  call<void>(M_BEGIN);
  const s32 s = start(0, 0);
  struct Case {
    u32 pairs, unpack, qwords, continuation_at, continuation;
  } cases[] = {{4, 0x6c13c000, 21, 0, 0},
               {122, 0x6cffc000, 257, 0, 0},
               {123, 0x6c00c000, 260, 256, 0x6c01c100},
               {219, 0x6c00c000, 452, 256, 0x6cc1c100}};
  u32 recorded = 0;
  for (const Case& k : cases) {
    record_pairs(s, k.pairs - recorded);
    recorded = k.pairs;
    const u32 from = ring_pos();
    call<void>(M_EMIT, slot(u32(s)));
    const auto t = blocks(tags_since(from), 0x6c00c000);
    ASSERT_EQ(t.size(), 1u) << k.pairs;
    const auto& d = t[0].data;
    ASSERT_EQ(d.size(), k.qwords) << k.pairs;
    EXPECT_EQ(d[0][3], k.unpack);
    EXPECT_EQ(d.back(), (Qword{0, 0, 0, 0x17000000}));
    const f32 step = 1.0f / f32(4 * (k.pairs - 3));
    EXPECT_EQ(d[5], (Qword{f32_bits(step), 5, k.pairs, 0}));
    EXPECT_EQ(d[11], (Qword{10 | 0x8000, 0x30000000, 0x412, 0}));
    EXPECT_EQ(d[12], (Qword{f32_bits(0), f32_bits(1), f32_bits(2), f32_bits(1)}));  // A of pair 0
    if (k.continuation_at != 0) {
      EXPECT_EQ(d[k.continuation_at + 1], (Qword{0, 0, 0, k.continuation}));
      // data qword 256 is point B of pair 122
      EXPECT_EQ(d[k.continuation_at + 2],
                (Qword{f32_bits(122), f32_bits(-1), f32_bits(-2), f32_bits(1)}));
    }
  }
  // colours: 2 and 3 as floats, the gradients times k, alpha times the fade
  put_f32(slot(u32(s)) + 16, 2.0f);
  put_f32(slot(u32(s)) + 20, 1.0f);
  const u32 from = ring_pos();
  call<void>(M_EMIT, slot(u32(s)));
  const auto d = blocks(tags_since(from), 0x6c00c000).at(0).data;
  const f32 k = 1.0f / f32(4 * 216);
  EXPECT_EQ(d[1], (Qword{f32_bits(255), f32_bits(128), f32_bits(64), f32_bits(100)}));
  EXPECT_EQ(d[4][0], f32_bits((10.0f - 255.0f) * k));
  EXPECT_EQ(d[4][3], f32_bits((40.0f - 200.0f) * k * 0.5f));
}

TEST_F(Ribbons, CameraBlockStartsProgram9WhereverTheCacheLaidIt) {
  plant_program(9, 0x5c8000);
  plant_program(38, 0x5c9000);
  const s32 s = start(0, 0);
  record_pairs(s, 4);
  put_mat4(slot(u32(s)) + 64 + 1376, IDENTITY);
  put_u32(slot(u32(s)) + 64, 0xabcd);
  for (u32 program_slot : {0u, 1u}) {
    guest::vu1prog_reset(ctx);
    put_u32(guest::VU1PROG_NEXT_SLOT, 0);
    if (program_slot == 1) guest::vu1prog_acquire(ctx, 38);
    call<void>(M_BEGIN);
    u32 from = ring_pos();
    call<void>(M_EMIT, slot(u32(s)));
    const auto t = tags_since(from);
    std::vector<Tag> cams;
    for (const Tag& k : t)
      if (k.id() == 1 && !k.data.empty() && k.data[0][0] == 0x11000000) cams.push_back(k);
    ASSERT_EQ(cams.size(), 1u);
    const auto& d = cams[0].data;
    ASSERT_EQ(d.size(), 12u);
    EXPECT_EQ(d[1], (Qword{0x20000000, 0, 0x05000000, 0x6c094000}));
    EXPECT_EQ(d[6], (Qword{0x1000, 0x1001, 0x1002, 0x1003}));
    EXPECT_EQ(d[10], (Qword{5, 0, 0, 0xabcd}));
    EXPECT_EQ(d[11], (Qword{0, 0, 0, 0x14000000u | (800 + 624 * program_slot)}));
    // the same trail again: no second camera block
    from = ring_pos();
    call<void>(M_EMIT, slot(u32(s)));
    for (const Tag& k : tags_since(from)) EXPECT_NE(k.data.at(0)[0], 0x11000000u);
  }
}

constexpr u32 L_INIT = 0x260ab0, L_SET_VALUE = 0x260af0, L_SET_BYTES = 0x260b10,
              L_SET_FLAG = 0x260b20, L_GET = 0x260b30, L_END = 0x260b60;

TEST_F(Ribbons, ScreenPassParametersAndTheirCallback) {
  call<void>(L_INIT);
  ctx.fpr[12].f = -2.5f;
  call<void>(L_SET_VALUE);
  call<void>(L_SET_BYTES, 300u, 1u, 68u);
  const u32 out = 0x5b0400;
  call<void>(L_GET, out, out + 4, out + 8, out + 9, out + 10);
  EXPECT_EQ(get_f32(out), -2.5f);
  EXPECT_EQ(get_u32(out + 4), 0x3fb33333u);
  EXPECT_EQ(get_u8(out + 8), 44);
  EXPECT_EQ(get_u8(out + 9), 1);
  EXPECT_EQ(get_u8(out + 10), 68);
  call<void>(L_INIT);
  call<void>(L_GET, out, out + 4, out + 8, out + 9, out + 10);
  EXPECT_EQ(get_f32(out), 0.6f);
  EXPECT_EQ(get_u8(out + 8), 128);
  u32 from = ring_pos();
  call<void>(L_END);
  EXPECT_TRUE(tags_since(from).empty());
  call<void>(L_SET_FLAG, 0x101u);
  EXPECT_EQ(get_u8(guest::L_ENABLE), 1);
  from = ring_pos();
  call<void>(L_END);
  EXPECT_FALSE(tags_since(from).empty());
}

constexpr u32 N_INIT = 0x262060, N_PUSH = 0x2620b0, N_FLAG = 0x262120, N_LOAD = 0x2622a0;
constexpr u32 N_QUEUE = 0x262e00, N_DRAW = 0x262140, N_LAYER = 0x262950;
constexpr u32 BLOCK = 0x5b1000, BASE = 0x5b0000;

class Dome : public Ribbons {
 protected:
  // Two sets: batches at BASE + 0x2000 + 0x100 i, layer tables at BASE + 0x3000 + 0x100 i.
  // The dome block: two sets of one batch each, of draw type DOME_TYPE (registered).
  static constexpr u32 DOME_TYPE = 0x1094;
  void plant_block() {
    put_u32(0x399a60, 0x1000000);  // the heap's bottom, where the mesh goes
    registry({DOME_TYPE});
    put_u32(BLOCK, 2);
    for (u32 i = 0; i < 2; ++i) {
      put_u32(BLOCK + 4 + 16 * i + 8, 1);
      put_u32(BLOCK + 4 + 16 * i + 12, 0x2000 + 0x100 * i);
      const u32 b = BASE + 0x2000 + 0x100 * i;
      put_u16(b + 14, u16(DOME_TYPE));
      put_u32(b + 32, 0x3000 + 0x100 * i);
      for (u32 k = 0; k < 3; ++k) {
        const u32 l = BASE + 0x3000 + 0x100 * i + 32 * k;
        put_f32(l + 20, f32(10 * i + k));
        put_f32(l + 24, f32(100 + 10 * i + k));
      }
    }
    put_f32(guest::N_GRID_U, 16.0f);
    put_f32(guest::N_GRID_V, 16.0f);
  }
  Vec4 vertex(u32 index, u32 q) {
    return get_vec4(guest::vu1batch_record_addr(ctx, get_u32(guest::N_DOME_MESH), s32(index), 0) +
                    16 * q);
  }
};

TEST_F(Dome, RequestsFillUpToTen) {
  call<void>(N_INIT);
  EXPECT_EQ(get_u16(guest::N_SURFACE_B + 8), 64);
  put_vec4(0x5b0500, {1, 2, 3, 4});
  ctx.fpr[12].f = 0.5f;
  for (u32 i = 0; i < 11; ++i) call<void>(N_PUSH, 0u, 0x5b0500u, 7u + i);
  EXPECT_EQ(get_u32(guest::N_REQUEST_COUNT), 10u);
  const u32 last = guest::N_REQUESTS + 48 * 9;
  EXPECT_EQ(get_vec4(last + 16), (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(get_f32(last + 32), 0.5f);
  EXPECT_EQ(get_u8(last + 36), 16);
}

TEST_F(Dome, LoadingRelocatesBindsAndBuildsTheCone) {
  plant_block();
  call<void>(N_FLAG, 0u);
  call<void>(N_QUEUE, 0u);
  EXPECT_EQ(get_u32(guest::DTYPE_NODE_COUNT), 0u);  // no dome
  ctx.fpr[12].f = 100.0f;
  call<void>(N_LOAD, BLOCK, BASE);
  call<void>(N_FLAG, 1u);
  EXPECT_GE(get_u32(guest::N_DOME_MESH), 0x1000000u);
  for (u32 i = 0; i < 2; ++i) {
    const u32 set = BLOCK + 4 + 16 * i, b = BASE + 0x2000 + 0x100 * i;
    EXPECT_EQ(get_u32(set + 12), b);
    EXPECT_EQ(get_u32(b), set);
    EXPECT_EQ(get_u16(b + 12), 15);
    EXPECT_EQ(get_u32(b + 16), 0x262130u);
    EXPECT_EQ(get_u32(b + 24), 0x262290u);
    EXPECT_TRUE(guest::dtype_material_calls_known(get_u32(b + 16), get_u32(b + 24)))
        << "material calls the frame's draw calls";
    EXPECT_EQ(get_u32(b + 32), BASE + 0x3000 + 0x100 * i);
    EXPECT_EQ(get_u16(b + 14), 0u);  // bound: the registry's index of its type
  }
  // the scales of the second set; offsets zero
  EXPECT_EQ(get_vec4(guest::N_LAYER_TABLE + 32), (Vec4{10, 11, 12, 0}));
  EXPECT_EQ(get_vec4(guest::N_LAYER_TABLE + 48), (Vec4{110, 111, 112, 0}));
  // the grid: the corner outside the disc, the centre on the cone's tip
  EXPECT_EQ(vertex(0, 0), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(vertex(0, 1), (Vec4{1, 1, 1, 0}));
  const Vec4 corner = vertex(0, 2);
  EXPECT_EQ(corner[0], -100.0f);
  EXPECT_EQ(corner[1], 100.0f);
  EXPECT_NEAR(corner[2], 100.0f - 141.42136f, 1e-4f);
  EXPECT_EQ(f32_bits(corner[3]), 0x8000u);
  EXPECT_EQ(f32_bits(vertex(1, 2)[3]), 0x8000u);
  EXPECT_EQ(f32_bits(vertex(2, 2)[3]), 0u);
  const u32 centre = 8 * 34 + 2 * 8;
  EXPECT_EQ(vertex(centre, 2), (Vec4{0, 0, 100, 0}));
  EXPECT_EQ(vertex(centre, 1)[3], 1.0f);
  EXPECT_EQ(vertex(centre + 1, 0), (Vec4{0.5f, 9.0f / 16.0f, 0, 0}));
  EXPECT_EQ(f32_bits(vertex(543, 2)[3]), 0u);

  call<void>(N_QUEUE, 1u);
  ASSERT_EQ(get_u32(guest::DTYPE_NODE_COUNT), 1u);  // set 1's batch queued for the view
  EXPECT_EQ(get_u32(guest::DTYPE_NODES + guest::DN_BATCH), BASE + 0x2100);
  EXPECT_EQ(get_u32(guest::DTYPE_NODES + guest::DN_VIEW), CAMERA);
}

TEST_F(Dome, ABlockWhoseBatchLiesOverItsSetsIsRefused) {
  plant_block();
  // set 1's batch at the block itself, through the memory's upper mirror
  put_u32(BLOCK + 20 + 12, 0x80000000u + BLOCK - BASE);
  ctx.fpr[12].f = 100.0f;
  call<void>(N_LOAD, BLOCK, BASE);
  EXPECT_EQ(get_u32(guest::N_DOME_BLOCK), 0u);
  EXPECT_EQ(get_u32(BLOCK + 4 + 12), 0x2000u);  // nothing relocated
  EXPECT_EQ(get_u16(BASE + 0x2000 + 14), DOME_TYPE);  // nor bound
  call<void>(N_FLAG, 1u);
  call<void>(N_QUEUE, 0u);
  EXPECT_EQ(get_u32(guest::DTYPE_NODE_COUNT), 0u);
}

TEST_F(Dome, ABlockWhoseBatchLiesBeforeItsBaseIsRefused) {
  // set 1's batch offset wraps round to the game's own data below the base
  constexpr u32 LOW = 0x100000;
  plant_block();
  put_u32(BLOCK + 20 + 12, LOW - BASE);
  put_u32(LOW + 20, 0x12345678);
  ctx.fpr[12].f = 100.0f;
  call<void>(N_LOAD, BLOCK, BASE);
  EXPECT_EQ(get_u32(guest::N_DOME_BLOCK), 0u);
  EXPECT_EQ(get_u32(BLOCK + 4 + 12), 0x2000u);  // nothing relocated
  EXPECT_EQ(get_u32(LOW + 20), 0x12345678u);   // nor written below the base
}

TEST_F(Dome, LayersScrollAndWrapTheirOffsets) {
  plant_block();
  ctx.fpr[12].f = 100.0f;
  call<void>(N_LOAD, BLOCK, BASE);
  const u32 layers = BASE + 0x3000;
  put_f32(layers + 12, 2.0f);   // speed
  put_f32(layers + 16, 90.0f);  // direction
  put_mat4(0x5b0600, IDENTITY);
  put_mat4(CAMERA + 1376, IDENTITY);
  put_f32(FRAME_STEP, 0.25f);
  plant_program(15, 0x5c8000);
  guest::vu1prog_reset(ctx);
  call<void>(0x262d20);
  call<void>(N_LAYER, CAMERA, 0x5b0600u, layers, 0u);
  EXPECT_NEAR(get_f32(guest::N_LAYER_TABLE), -0.5f, 1e-5f);
  EXPECT_NEAR(get_f32(guest::N_LAYER_TABLE + 16), 0.0f, 1e-5f);
  // a frame step below 0 or NaN scrolls nothing
  for (u32 bits : {f32_bits(-0.25f), 0x7fc00000u, 0xffc00000u}) {
    put_u32(FRAME_STEP, bits);
    call<void>(N_LAYER, CAMERA, 0x5b0600u, layers, 0u);
    EXPECT_NEAR(get_f32(guest::N_LAYER_TABLE), -0.5f, 1e-5f) << std::hex << bits;
    EXPECT_NEAR(get_f32(guest::N_LAYER_TABLE + 16), 0.0f, 1e-5f) << std::hex << bits;
  }
  put_f32(FRAME_STEP, 0.25f);
  // still: 1.0 stays, the next float above loses its integer part
  put_f32(layers + 12, 0.0f);
  put_f32(guest::N_LAYER_TABLE, 1.0f);
  put_f32(guest::N_LAYER_TABLE + 16, std::nextafter(1.0f, 2.0f));
  call<void>(N_LAYER, CAMERA, 0x5b0600u, layers, 0u);
  EXPECT_EQ(get_f32(guest::N_LAYER_TABLE), 1.0f);
  EXPECT_EQ(get_f32(guest::N_LAYER_TABLE + 16), std::nextafter(1.0f, 2.0f) - 1.0f);

  // the node draw: disabled layers are skipped, an enabled one draws with the texture of its
  // key's Material in the material index (a key the index does not hold has none), and it
  // always returns 1
  const u32 materials = 0x5b0800, tex = 0x5b0900;
  render_core_test::plant_surface(tex, {64, 64, 0, 1, 0, -1, 0, 0x200000});
  put_words(materials, {0x77, tex, 0, 0});
  put_u32(0x399a60, 0x1400000);
  guest::dtype_index_init(ctx, 1, 0x80, 0, materials);
  put_u32(0x5b0700 + 4, BASE + 0x2000);
  put_u32(0x5b0700 + 12, CAMERA);
  put_u32(layers + 32 + 0, 1);
  for (u32 key : {0x78u, 0x77u}) {
    put_u32(layers + 32 + 4, key);
    const u32 from = ring_pos();
    EXPECT_EQ(call<u32>(N_DRAW, 0x5b0700u), 1u);
    const std::vector<Tag> t = tags_since(from);
    EXPECT_EQ(directs(t, 0x06).size(), key == 0x77 ? 1u : 0u) << std::hex << key;  // TEX0_1
  }
}

// The node draw reads a layer table only where it is: the loaded block's batches name the table
// its load checked; another batch of the dome's type (as a level's world data may declare) holds
// its table in its own data's quadwords, or is not drawn (one line; it still answers 1). A
// layer whose Material has no Surface draws nothing: no texture is taken up at address 0, whose
// bytes stay as they were.
TEST_F(Dome, LayersAreReadInsideTheirBatchAndNeedASurface) {
  plant_block();
  ctx.fpr[12].f = 100.0f;
  call<void>(N_LOAD, BLOCK, BASE);
  put_mat4(CAMERA + 1376, IDENTITY);
  plant_program(15, 0x5c8000);
  guest::vu1prog_reset(ctx);
  call<void>(0x262d20);
  const u32 materials = 0x5b0800, tex = 0x5b0900;
  render_core_test::plant_surface(tex, {64, 64, 0, 1, 0, -1, 0, 0x200000});
  put_words(materials, {0x77, tex, 0, 0, 0x79, 0, 0, 0});
  put_u32(0x399a60, 0x1400000);
  guest::dtype_index_init(ctx, 2, 0x80, 0, materials);
  const u32 layers = BASE + 0x3000, node = 0x5b0700;
  put_u32(layers + 32 + 0, 1);
  put_u32(node + 12, CAMERA);
  auto low_words = [this] {
    std::vector<u32> w;
    for (u32 a = 0; a < 128; a += 4) w.push_back(get_u32(a));
    return w;
  };
  const std::vector<u32> low = low_words();
  // The block's own batch, its layer's Material without a Surface, then with one.
  put_u32(node + 4, BASE + 0x2000);
  for (u32 key : {0x79u, 0x77u}) {
    put_u32(layers + 32 + 4, key);
    const u32 from = ring_pos();
    EXPECT_EQ(call<u32>(N_DRAW, node), 1u);
    EXPECT_EQ(directs(tags_since(from), 0x06).size(), key == 0x77 ? 1u : 0u) << std::hex << key;
  }
  EXPECT_EQ(low_words(), low);
  // Another batch naming the same table as its data, of 5 quadwords (the table is 6), then 6;
  // and one of 6 quadwords whose data word is 0 (a kind-3 element's as its file gave it), whose
  // table would be read at address 0.
  const u32 other = 0x5b0a00;
  put_u32(node + 4, other);
  const struct {
    u32 data;
    u16 qwords;
  } cases[] = {{layers, 5}, {layers, 6}, {0, 6}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.data << " " << k.qwords);
    host::diag_limits_reset();
    put_u32(other + guest::DBATCH_DATA, k.data);
    put_u16(other + guest::DBATCH_QWC, k.qwords);
    const u32 from = ring_pos();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(N_DRAW, node), 1u);
    const std::string err = testing::internal::GetCapturedStderr();
    const bool drawn = k.data != 0 && k.qwords == 6;
    EXPECT_EQ(directs(tags_since(from), 0x06).size(), drawn ? 1u : 0u);
    char line[120];
    std::snprintf(line, sizeof line,
                  "[dome] batch at %08x: its data (%u quadwords) holds no layer table: not "
                  "drawn\n",
                  other, k.qwords);
    EXPECT_EQ(err, drawn ? "" : line);
  }
  EXPECT_EQ(low_words(), low);
}

constexpr u32 N_BLEND_INIT = 0x262e40, N_BLEND_VALUE = 0x2637f0, N_BLEND_FLAG = 0x263800,
              N_BLEND_END = 0x263810;

TEST_F(Dome, BlendPassCopiesDownAndMixesBack) {
  put_u32(guest::N_WORK_W, 256);
  put_u32(guest::N_WORK_H, 224);
  call<void>(N_BLEND_INIT);
  u32 from = ring_pos();
  call<void>(N_BLEND_END);
  EXPECT_TRUE(tags_since(from).empty());
  call<void>(N_BLEND_FLAG, 1u);
  const std::pair<f32, u32> amounts[] = {{1.0f, 128}, {0.5f, 64}, {0.0f, 0}, {2.0f, 0}};
  for (auto [amount, fix] : amounts) {
    ctx.fpr[12].f = amount;
    call<void>(N_BLEND_VALUE);
    from = ring_pos();
    call<void>(N_BLEND_END);
    const auto t = tags_since(from);
    const auto blocks = directs(t, 0x4c);
    ASSERT_EQ(blocks.size(), 2u);
    for (const Tag& b : blocks) {
      EXPECT_EQ(b.data[0][3], 0x50000000u | 9);
      EXPECT_EQ(b.data[1][0] & 0x7fff, 8u);
    }
    const auto copy = ad_writes(blocks[0]), back = ad_writes(blocks[1]);
    EXPECT_EQ(copy[2].second >> 26 & 0xf, 10u);  // 640
    EXPECT_EQ(copy[2].second >> 30 & 0xf, 9u);   // 448
    EXPECT_EQ(copy[2].second & 0x3fff, 0x118000u >> 8);
    EXPECT_EQ(copy[6].second, u64(16 * 640 - 8) | u64(16 * 448 - 8) << 16);
    EXPECT_EQ(copy[7].second, u64(16 * 256) | u64(16 * 224) << 16);
    EXPECT_EQ(back[0].second & 0x1ff, 0x118000u >> 13);
    EXPECT_EQ(back[2].second >> 26 & 0xf, 8u);
    EXPECT_EQ(back[7].second, u64(16 * 640) | u64(16 * 448) << 16);
    // the blend between the two blocks carries FIX
    bool found = false;
    for (const Tag& k : t) {
      if (&k == &t.back()) break;
      for (const auto& w : ad_writes(k))
        if (w.first == 0x42 && (w.second & 0xff) == 0x64) {
          EXPECT_EQ(w.second >> 32 & 0xff, fix) << amount;
          found = true;
        }
    }
    EXPECT_TRUE(found) << amount;
  }
}

}  // namespace ribbon_dome_test
}  // namespace geometry_test
