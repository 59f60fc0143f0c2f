// The strand field's culling, uploads, chunks and tip update; the cloth sheets' step (time
// clamp, springs, Euler step, normals, corner box), timers and their VU1 batches for program 8.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/math.h"
#include "runtime/host/diag.h"
#include "tests/guest/geometry_renderers/geometry_fixture.h"

namespace geometry_test {
namespace strand_cloth_test {

using test::Vec4;

constexpr u32 P_DRAW = 0x21f720, P_UPDATE = 0x21f410;
constexpr u32 RECORD = 0x5b0000, BATCH = 0x5b0040, FIELD = 0x5b1000, BLOCK = 0x5b0800;
constexpr u32 FRUSTUM_BOX_MIN = 144, FRUSTUM_BOX_MAX = 160, FRUSTUM_PLANES = 320;

class StrandCloth : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    put_mat4(CAMERA + 1376, IDENTITY);
    put_u32(CAMERA, 0xabcd1234);
    view(1);
    put_u32(guest::P_CHUNK_SIZE, 2);
    put_u32(RECORD + 4, BATCH);
    put_u32(RECORD + 12, CAMERA);
    put_u16(BATCH + 28, 3);
    put_u16(BATCH + 30, 1);
    put_u32(BATCH + 32, BLOCK);
    put_u32(BATCH + 36, FIELD);
    put_u32(FIELD + 4, 77);
    put_vec4(FIELD + 16, {0, 0, 0, 1});
  }
  // The camera's view volume: 0 the field is outside, 1 crosses it, 2 wholly inside.
  void view(int mode) {
    const u32 f = CAMERA + 32;
    const f32 lo = mode == 0 ? 500.0f : -1000.0f;
    put_vec4(f + FRUSTUM_BOX_MIN, {lo, lo, lo, 0});
    put_vec4(f + FRUSTUM_BOX_MAX, {1000, 1000, 1000, 0});
    for (u32 k = 0; k < 6; ++k) put_vec4(f + FRUSTUM_PLANES + 16 * k, {0, 0, 0, mode == 2 ? -1.0f : 0.0f});
  }
  void strands(s32 n) {
    put_u32(FIELD, u32(n));
    for (s32 j = 0; j < n; ++j) {
      put_vec4(FIELD + 32 + 32 * u32(j), {f32(j), 1, 2, 0});
      put_vec4(FIELD + 48 + 32 * u32(j), {0, 0, 3, 0});  // at rest: unchanged by the update
    }
  }
  std::vector<Tag> draw() {
    const u32 pos = ring_pos();
    EXPECT_EQ(call<u32>(P_DRAW, RECORD), 1u);
    return tags_since(pos);
  }
};

TEST_F(StrandCloth, StrandFieldSkipsEmptyBatchesAndFarFields) {
  strands(1);
  put_vec4(FIELD + 48, {0, 0, 0, 0});
  put_f32(0x39992c, 1.0f);
  put_u16(BATCH + 30, 0);
  EXPECT_TRUE(draw().empty());
  EXPECT_EQ(get_u32(guest::P_LAST_CAMERA), 0u);
  put_u16(BATCH + 30, 1);
  Mat4 far = IDENTITY;
  far[3][3] = 40.5f;  // every corner's w beyond 40
  put_mat4(CAMERA + 1376, far);
  EXPECT_TRUE(draw().empty());
  EXPECT_EQ(get_vec4(FIELD + 48), (Vec4{0, 0, 0, 0}));
  far[3][3] = 40.0f;  // not greater: drawn
  put_mat4(CAMERA + 1376, far);
  EXPECT_FALSE(draw().empty());
  EXPECT_EQ(get_vec4(FIELD + 48), (Vec4{0, 0, 2.25f, 0}));
}

// A frame step below 0 or NaN relaxes no strand: its tip stays where it is.
TEST_F(StrandCloth, AStepBelowZeroOrNaNMovesNoStrand) {
  strands(1);
  for (u32 bits : {f32_bits(-1.0f), 0x7fc00000u, 0xffc00000u}) {
    put_u32(0x39992c, bits);
    put_vec4(FIELD + 48, {0, 0, 1.0f, 0});
    EXPECT_FALSE(draw().empty());
    EXPECT_EQ(get_vec4(FIELD + 48), (Vec4{0, 0, 1.0f, 0})) << std::hex << bits;
  }
}

TEST_F(StrandCloth, StrandFieldUploadsCameraAndDataOnceThenChunks) {
  strands(5);  // 2C + 1 with C = 2
  put_f32(0x39992c, 0.0f);
  const auto first = draw();
  ASSERT_EQ(first.size(), 6u);  // camera, FLUSH, data block, three chunks
  EXPECT_EQ(first[0].data[0], (Qword{0x11000000, 0, 0, 0x6c054000}));
  EXPECT_EQ(first[0].data[5], (Qword{0, 0, 0x42200000, 0xabcd1234}));
  EXPECT_EQ(first[0].data[6], (Qword{0, 0, 0, 0x14000000}));
  EXPECT_EQ(first[1].data, (std::vector<Qword>{{0x11000000, 0, 0, 0}}));
  EXPECT_EQ(first[2].id(), 3u);
  EXPECT_EQ(first[2].addr, BLOCK);
  EXPECT_EQ(first[2].qwc(), 3u);
  EXPECT_EQ(get_u32(guest::P_LAST_KEY), 77u);
  const u32 unpack[3] = {0x6c05c000, 0x6c05c000, 0x6c03c000}, counts[3] = {2, 2, 1};
  u32 strand = 0;
  for (u32 i = 0; i < 3; ++i) {
    const Tag& t = first[3 + i];
    ASSERT_EQ(t.data.size(), 2 * counts[i] + 3) << i;
    EXPECT_EQ(t.data[0][3], unpack[i]);
    EXPECT_EQ(t.data[1][0], counts[i]);
    EXPECT_EQ(t.data[1][1], 1u);  // crosses the view volume
    for (u32 k = 0; k < counts[i]; ++k, ++strand)
      EXPECT_EQ(t.data[2 + 2 * k][0], std::bit_cast<u32>(f32(strand)));
    EXPECT_EQ(t.data.back(), (Qword{0, 0, 0, 0x17000000}));
  }
  // Same camera and key: only the chunks; wholly inside the view: flag 0.
  view(2);
  const auto again = draw();
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0].data[1][1], 0u);
  // No strands: one empty chunk.
  strands(0);
  const auto empty = draw();
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].data, (std::vector<Qword>{{0, 0, 0, 0x6c01c000}, {0, 0, 0, 0}, {0, 0, 0, 0x17000000}}));
}

TEST_F(StrandCloth, StrandTipsAreKeptOutOfOverlappingColliders) {
  strands(1);
  put_f32(FIELD + 28, 1.0f);
  put_vec4(FIELD + 32, {0, 0, 0, 0});
  put_vec4(FIELD + 48, {0, 0, 1, 0});
  put_u32(guest::P_COLLIDER_COUNT, 2);
  put_vec4(guest::P_COLLIDERS, {0, 0, 1.5f, 0});  // contains base + tip
  put_f32(guest::P_COLLIDERS + 16, 1.0f);
  put_vec4(guest::P_COLLIDERS + 32, {100, 0, 0, 0});  // too far from the field
  put_f32(guest::P_COLLIDERS + 48, 1.0f);
  ctx.fpr[12].f = 0.5f;
  call<void>(P_UPDATE, FIELD, 0.5f);
  EXPECT_EQ(get_u8(guest::P_COLLIDER_FLAGS), 1);
  EXPECT_EQ(get_u8(guest::P_COLLIDER_FLAGS + 1), 0);
  // relaxed = 1 + 2 x 0.75 x 0.5 = 1.75; q = (0, 0, -0.5): candidate = centre + q x 2 = (0, 0, 0.5)
  // on the sphere; tip = (1.75 + 0.5 + 1 x 3 / 0.5) / 3.
  const f32 z = (1.75f + 0.5f + 1.0f * (3.0f / 0.5f)) / 3.0f;
  EXPECT_EQ(get_vec4(FIELD + 48), (Vec4{0, 0, z, 0}));
}

// A strand field is drawn and its tips rewritten only when its header and its N strands (N not
// negative) lie in the bytes its batch came with: the world's block that holds the batch (its
// resident image or the streamed block in its slot), or, with no world holding it, its memory
// region. Any other field is not touched: the draw answers 0 (the frame's draw then draws the
// batch by its VIF1 data), sends nothing, changes no guest word (its statics and the field
// included) and says so once for the batch. A field inside is drawn, its tips relaxing: (0, 0, 0,
// 0) after a time step of 1 becomes (0, 0, 2.25, 0).
TEST_F(StrandCloth, AFieldIsDrawnOnlyInsideTheBytesItsBatchCameWith) {
  constexpr u32 HEAP = 0x800000, RESIDENT = 0x8000, SLOT_BYTES = 0x4000, SLOT_OFFSET = 0x10000;
  enum Place { IMAGE, SLOT, MEMORY };
  const struct {
    const char* what;
    Place batch;
    Place field;
    u32 at;  // the field's offset from its place's start (from the end of RAM when negative)
    s32 n;
    bool drawn;
  } cases[] = {
      {"inside the resident image", IMAGE, IMAGE, 0x2000, 3, true},
      {"to the image's last byte", IMAGE, IMAGE, RESIDENT - 32 - 3 * 32, 3, true},
      {"in the streamed block with its batch", SLOT, SLOT, 0x200, 3, true},
      {"across the image's end", IMAGE, IMAGE, RESIDENT - 32 - 2 * 32, 3, false},
      {"its header across the image's end", IMAGE, IMAGE, RESIDENT - 16, 1, false},
      {"far past the image", IMAGE, IMAGE, 0x2000, 0x100000, false},
      {"a negative count", IMAGE, IMAGE, 0x2000, -1000, false},
      {"a count near 2^31", IMAGE, IMAGE, 0x2000, 0x7fffffff, false},
      {"in another block than its batch", IMAGE, SLOT, 0x200, 3, false},
      {"no world: in memory", MEMORY, MEMORY, 0x5b1000, 3, true},
      {"no world: across the end of memory", MEMORY, MEMORY, RAM_SIZE - 64, 3, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    const u32 image = plant_world(HEAP, RESIDENT, SLOT_BYTES, SLOT_OFFSET);
    const u32 slot = guest::pagemap_translate(ctx, SLOT_OFFSET);
    if (k.batch == MEMORY) put_u32(WORLD_LOADED, 0);
    auto place = [&](Place p, u32 at) {
      return p == IMAGE ? image + at : p == SLOT ? slot + at : at;
    };
    // The bytes of the field's place, and whether its header lies in the batch's.
    const u32 bytes = k.field == IMAGE ? RESIDENT : k.field == SLOT ? SLOT_BYTES : RAM_SIZE;
    const bool header = k.field == k.batch && k.at + 32 <= bytes;
    const u32 batch = k.batch == MEMORY ? BATCH : place(k.batch, 0x100);
    const u32 field = place(k.field, k.at);
    put_u32(RECORD + 4, batch);
    put_u16(batch + 28, 3);
    put_u16(batch + 30, 1);
    put_u32(batch + 32, k.batch == MEMORY ? BLOCK : place(k.batch, 0x800));
    put_u32(batch + 36, field);
    put_u32(field, u32(k.n));
    put_u32(field + 4, 77);
    put_vec4(field + 16, {0, 0, 0, 1});
    for (s32 j = 0; j < std::min(k.n, 2); ++j) {
      put_vec4(field + 32 + 32 * u32(j), {f32(j), 1, 2, 0});
      put_vec4(field + 48 + 32 * u32(j), {0, 0, 0, 0});
    }
    put_f32(0x39992c, 1.0f);
    put_u32(guest::P_LAST_CAMERA, 0x1234);
    put_u32(guest::P_LAST_KEY, 0x5678);
    const u32 pos = ring_pos();
    const std::vector<u8> before(g_ram, g_ram + RAM_SIZE);
    testing::internal::CaptureStderr();
    const u32 result = call<u32>(P_DRAW, RECORD);
    const u32 again = call<u32>(P_DRAW, RECORD);
    const std::string err = testing::internal::GetCapturedStderr();
    if (k.drawn) {
      EXPECT_EQ(result, 1u);
      EXPECT_EQ(again, 1u);
      EXPECT_EQ(err, "");
      EXPECT_FALSE(tags_since(pos).empty());
      EXPECT_EQ(get_u32(guest::P_LAST_KEY), 77u);
      EXPECT_EQ(get_u32(guest::P_LAST_CAMERA), CAMERA);
      // Two steps of 1: 0 to 2.25, then 2.25 + 0.75 x 0.75.
      EXPECT_EQ(get_vec4(field + 48), (Vec4{0, 0, 2.25f + 0.75f * 0.75f, 0}));
    } else {
      EXPECT_EQ(result, 0u);
      EXPECT_EQ(again, 0u);
      EXPECT_EQ(ring_pos(), pos) << "nothing sent";
      EXPECT_TRUE(std::equal(before.begin(), before.end(), g_ram)) << "no guest word changed";
      char line[200];
      if (!header)
        std::snprintf(line, sizeof line,
                      "[draw] batch at %08x: its strand field at %08x does not lie in the bytes "
                      "the batch came with: drawn by its VIF1 data\n",
                      batch, field);
      else
        std::snprintf(line, sizeof line,
                      "[draw] batch at %08x: its strand field at %08x of %d strands passes the %u "
                      "bytes the batch came with: drawn by its VIF1 data\n",
                      batch, field, k.n, bytes - k.at);
      EXPECT_EQ(err, line);
    }
  }
}

// ---- cloth sheets ----

constexpr u32 A_UPDATE = 0x2533e0, A_STEP = 0x2528f0, A_SPRING = 0x252800, A_DRAW = 0x253470,
              A_PACKETS = 0x252db0;
constexpr u32 SHEET = 0x5b2000, PARTS = 0x5b3000, SPRINGS = 0x5b2800, HOLDER = 0x5b2400,
              TEX = 0x5b2500;

class Cloth : public StrandCloth {
 protected:
  void SetUp() override {
    StrandCloth::SetUp();
    put_u32(guest::A_SHEET_TABLE, SHEET);
    put_u32(SHEET + 32, PARTS);
    put_u32(SHEET + 36, SPRINGS);
    put_u32(SHEET + 56, HOLDER);
    put_u32(HOLDER + 20, TEX);
    render_core_test::plant_surface(TEX, {64, 64, 0, 1, 0, -1, 0, 0x200000});
  }
  // A W x H grid in the xy plane, one unit apart, mass 1.
  void grid(s32 w, s32 h) {
    put_u32(SHEET + 48, u32(w));
    put_u32(SHEET + 52, u32(h));
    for (s32 r = 0; r < h; ++r)
      for (s32 c = 0; c < w; ++c) {
        const u32 p = part(r * w + c);
        put_vec4(p, {f32(c), f32(r), 0, 1});
        put_vec4(p + 16, {0, 0, 0, 0});
        put_f32(p + 64, f32(c) / 8), put_f32(p + 68, f32(r) / 8);
        put_u32(p + 72, 0);
        put_f32(p + 76, 1.0f);
      }
  }
  static u32 part(s32 i) { return PARTS + 96 * u32(i); }
};

TEST_F(Cloth, UpdateClampsTheStepAndMovesFreeParticles) {
  put_u32(guest::A_SHEET_COUNT, 1);
  grid(1, 1);
  struct Case { f32 frame, step; } cases[] = {{0.05f, std::bit_cast<f32>(0x3d08882fu)}, {0.02f, 0.02f}};
  for (const Case& k : cases) {
    put_vec4(part(0), {0, 0, 0, 7});
    put_vec4(part(0) + 16, {1, 0, 0, 9});
    ctx.fpr[12].f = k.frame;
    ps2_call(ctx, A_UPDATE);
    EXPECT_EQ(get_vec4(part(0)), (Vec4{k.step, 0, 0, 7})) << k.frame;
    EXPECT_EQ(get_vec4(part(0) + 16), (Vec4{0.98f, 0, 0, 9}));
    EXPECT_EQ(get_vec4(part(0) + 48), (Vec4{0, 0, 0, 0}));  // one particle: no face
    EXPECT_EQ(get_vec4(SHEET), (Vec4{k.step, 0, 0, 0}));
    EXPECT_EQ(get_vec4(SHEET + 16), (Vec4{k.step, 0, 0, 0}));
  }
}

// A step of no time (0, below 0 or NaN) moves no particle and damps no velocity.
TEST_F(Cloth, AStepOfNoTimeKeepsTheParticles) {
  put_u32(guest::A_SHEET_COUNT, 1);
  grid(1, 1);
  for (f32 t : {0.0f, -0.05f, std::nanf(""), -std::nanf("")}) {
    put_vec4(part(0), {0, 0, 0, 7});
    put_vec4(part(0) + 16, {1, 0, 0, 9});
    ctx.fpr[12].f = t;
    ps2_call(ctx, A_UPDATE);
    EXPECT_EQ(get_vec4(part(0)), (Vec4{0, 0, 0, 7})) << t;
    EXPECT_EQ(get_vec4(part(0) + 16), (Vec4{1, 0, 0, 9})) << t;
  }
}

TEST_F(Cloth, SpringsPushBothEndsAndPinnedParticlesStay) {
  grid(2, 1);
  put_u32(SHEET + 40, 1);
  put_u32(SPRINGS, part(0));
  put_u32(SPRINGS + 4, part(1));
  put_f32(SPRINGS + 16, 0.5f);   // rest length: stretched by 0.5
  put_f32(SPRINGS + 20, 4.0f);   // stiffness
  put_f32(SPRINGS + 24, 1.0f);   // damping
  put_vec4(part(1) + 16, {2, 0, 0, 0});
  put_u32(part(0) + 72, 1);  // pinned
  put_vec4(0x4bc6a0, {0, -1, 0, 0});  // the particle system's vector
  put_f32(guest::A_FORCE_SCALE, 2.0f);
  put_vec4(guest::A_FORCE_CONSTANT, {0, 0, 1, 0});
  call<void>(A_STEP, SHEET, 0.5f);
  // d = (-1, 0, 0), len 1; f = -(4 x 0.5 + 1 x ((0 - 2) x -1)) = -4; F = d x -4 = (4, 0, 0).
  EXPECT_EQ(get_f32(SPRINGS + 8), 1.0f);
  const Vec4 fa = get_vec4(part(0) + 32), fb = get_vec4(part(1) + 32);
  EXPECT_EQ((Vec4{fa[0], fa[1], fa[2], 0}), (Vec4{4, -2, 1, 0}));
  EXPECT_EQ((Vec4{fb[0], fb[1], fb[2], 0}), (Vec4{-4, -2, 1, 0}));
  EXPECT_EQ(get_vec4(part(0)), (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(get_vec4(part(0) + 16), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_vec4(part(1)), (Vec4{2, 0, 0, 1}));
  EXPECT_EQ(get_vec4(part(1) + 16), (Vec4{(2.0f + -4.0f * 0.5f) * 0.98f, -1.0f * 0.98f, 0.5f * 0.98f, 0}));
  // H = 1: no faces, box of the corners 0 and W - 1.
  EXPECT_EQ(get_vec4(part(1) + 48), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_vec4(SHEET), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_vec4(SHEET + 16), (Vec4{2, 0, 0, 0}));
}

TEST_F(Cloth, NormalsAreUnitSumsAndTheBoxTakesOnlyCorners) {
  grid(3, 3);
  put_vec4(part(4), {1, 1, 5, 1});  // the middle bulges out of the corners' box
  call<void>(A_STEP, SHEET, 0.0f);
  const Vec4 n0 = get_vec4(part(0) + 48);
  EXPECT_EQ(n0[0], 0.0f);
  EXPECT_EQ(n0[1], 0.0f);
  EXPECT_NEAR(n0[2], 1.0f, 1e-6);
  EXPECT_EQ(n0[3], 0.0f);
  const Vec4 n1 = get_vec4(part(1) + 48);
  EXPECT_NEAR(std::sqrt(n1[0] * n1[0] + n1[1] * n1[1] + n1[2] * n1[2]), 1.0f, 1e-6);
  EXPECT_GT(std::fabs(n1[1]), 0.1f);  // tilted by the bulge
  EXPECT_EQ(get_vec4(SHEET), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_vec4(SHEET + 16), (Vec4{2, 2, 0, 0}));
}

TEST_F(Cloth, TimersStartRunningOrStopped) {
  struct Case { u32 entry; f32 t; u32 mode; f32 value, duration; } cases[] = {
      {0x252780, 2.0f, 0, 2.0f, 2.0f}, {0x252780, 0.0f, 2, 0.0f, 7.0f},
      {0x2527c0, 3.0f, 1, 3.0f, 3.0f}, {0x2527c0, -1.0f, 3, 0.0f, 7.0f}};
  for (const Case& k : cases) {
    put_f32(guest::A_TIMER_DURATION, 7.0f);
    put_f32(guest::A_TIMER_VALUE, 5.0f);
    ctx.fpr[12].f = k.t;
    ps2_call(ctx, k.entry);
    EXPECT_EQ(get_u32(guest::A_TIMER_MODE), k.mode) << k.t;
    EXPECT_EQ(get_f32(guest::A_TIMER_VALUE), k.value);
    EXPECT_EQ(get_f32(guest::A_TIMER_DURATION), k.duration);
  }
}

TEST_F(Cloth, SheetsGoToProgram8InBatchesOfFiveQuads) {
  struct Case { s32 w, h; std::vector<u32> sizes; } cases[] = {
      {2, 2, {15}}, {4, 4, {63, 51}}, {7, 2, {63, 15}}, {1, 3, {3}}};
  for (const Case& k : cases) {
    grid(k.w, k.h);
    const u32 pos = ring_pos();
    call<void>(A_PACKETS, SHEET, 0);
    const auto tags = tags_since(pos);
    ASSERT_EQ(tags.size(), k.sizes.size()) << k.w << "x" << k.h;
    for (size_t i = 0; i < tags.size(); ++i) {
      const auto& d = tags[i].data;
      const u32 quads = (k.sizes[i] - 3) / 12;
      ASSERT_EQ(d.size(), k.sizes[i]);
      EXPECT_EQ(d[0], (Qword{0, 0, 0, 0x6c00c000 + ((k.sizes[i] - 2) << 16)}));
      EXPECT_EQ(d[1], (Qword{0x8000 + quads, 0xc0000000, 0x21421421, 0x4214}));
      const bool last = i + 1 == tags.size();
      EXPECT_EQ(d.back(), (Qword{0x17000000, last ? 0x11000000u : 0u, 0, 0}));
    }
  }
  // The first quad of a 4 x 4 sheet: particles 0, 1, 4, 5; the second is the next row's.
  grid(4, 4);
  put_vec4(part(0) + 48, {0, 0, 1, 0});
  const u32 pos = ring_pos();
  call<void>(A_PACKETS, SHEET, 0);
  const auto d = tags_since(pos).at(0).data;
  EXPECT_EQ(d[2], (Qword{0, 0, 0, 0x3f800000}));
  EXPECT_EQ(d[3], (Qword{0, 0, 0x3f800000, 0}));
  EXPECT_EQ(d[4], (Qword{0, 0, 0x3f800000, 0}));
  EXPECT_EQ(d[5][0], 0x3f800000u);  // particle 1 at x 1
  EXPECT_EQ(d[8][1], 0x3f800000u);  // particle 4 at y 1
  EXPECT_EQ(d[13 + 1][1], 0x3f800000u);  // quad 2 starts at particle 4
  EXPECT_EQ(d[13 + 1 + 12][1], 0x40000000u);  // quad 3 at particle 8
}

TEST_F(Cloth, DrawSendsConstantsAndCullsSheets) {
  EXPECT_TRUE([&] { const u32 p = ring_pos(); call<void>(A_DRAW, CAMERA); return tags_since(p).empty(); }());
  plant_program(8, 0x5c8000);
  guest::vu1prog_reset(ctx);
  put_u32(guest::A_SHEET_COUNT, 2);
  grid(2, 2);
  for (u32 s : {SHEET, SHEET + 64}) {
    put_u32(s + 56, HOLDER);
    put_vec4(s, {-1, -1, -1, 0});
    put_vec4(s + 16, {1, 1, 1, 0});
  }
  put_u32(SHEET + 64 + 32, PARTS);
  put_u32(SHEET + 64 + 48, 2);
  put_u32(SHEET + 64 + 52, 2);
  put_vec4(SHEET + 64, {2000, 2000, 2000, 0});  // outside the view
  put_vec4(SHEET + 64 + 16, {2100, 2100, 2100, 0});
  put_vec4(LIGHTSET_A + 16, {0, 3, 4, 9});
  put_vec4(LIGHTSET_A + 80, {1, 0.5f, 0.25f, 0});
  put_vec4(LIGHTSET_B + 80, {0, 1, 2, 0});
  put_u32(SHEET + 124, 1);
  const u32 pos = ring_pos();
  call<void>(A_DRAW, CAMERA);
  const auto tags = tags_since(pos);
  EXPECT_EQ(get_u32(SHEET + 60), 1u);
  EXPECT_EQ(get_u32(SHEET + 124), 0u);
  std::vector<Qword> consts;
  size_t geometry = 0;
  for (const Tag& t : tags) {
    if (t.data.size() == 10 && t.data[0][3] == 0x6c084000) consts = t.data;
    if (!t.data.empty() && (t.data[0][3] & 0xff00ffff) == 0x6c00c000) ++geometry;
  }
  ASSERT_EQ(consts.size(), 10u);
  EXPECT_EQ(geometry, 1u);
  const auto f = [](f32 v) { return std::bit_cast<u32>(v); };
  EXPECT_EQ(consts[5], (Qword{f(128), f(64), f(32), f(128)}));
  EXPECT_EQ(consts[6][0], 0u);
  EXPECT_NEAR(std::bit_cast<f32>(consts[6][1]), 0.6f, 1e-6);
  EXPECT_NEAR(std::bit_cast<f32>(consts[6][2]), 0.8f, 1e-6);
  EXPECT_EQ(consts[6][3], f(9));
  EXPECT_EQ(consts[7], (Qword{0, f(128), f(256), f(128)}));
  EXPECT_EQ(consts[8], (Qword{0, 0, 0, 0xabcd1234}));
  EXPECT_EQ(consts[9], (Qword{guest::vu1prog_mscal(ctx, 8, 0), 0x11000000, 0, 0}));
}

}  // namespace strand_cloth_test
}  // namespace geometry_test
