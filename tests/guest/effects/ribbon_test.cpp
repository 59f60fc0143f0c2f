// Ribbon batches for VU1 program 23 and the two ribbon renderers: the view block, the batch
// frame and its counts, the space rule, trail strips through the particle and its nodes, and
// curve strips sampled on the Bezier curve of the particle and its nodes.
#include "guest/system/system.h"
#include "tests/guest/effects/effects_fixture.h"
#include "tests/support/low_memory.h"

namespace fx_test {
namespace ribbon_test {

using namespace guest;
using test::Mat4;
using test::Vec4;

constexpr u32 UPLOAD_VIEW = 0x2078c0, BEGIN = 0x2079e0, OPEN = 0x207a10, CLOSE = 0x207bc0,
              END = 0x207ce0, FITS = 0x207db0, TAKE = 0x207dd0, TRAIL = 0x2038a0,
              CURVE = 0x203c40;
constexpr u32 DATA = 0x620000, ATLAS = 0x620100, CAMERA = 0x630000, M = 0x631000,
              XYZ = 0x631040;
constexpr u32 UNPACK = 0x6c00c000, MSCNT = 0x17000000, FLUSH = 0x11000000;
// Trail nodes are particle records off every list, from index 20 on.
constexpr u32 NODES = 20;

class Ribbons : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    e = emitter(0);
    put_u32(e + EM_PARAMS, PARAMS);
    put_u32(e + EM_SPAWNER, REC_A);
    put_u8(PARAMS + EP_FREE_KIND, 0);
    put_u8(PARAMS + EP_FLAGS, 0);
    put_u32(PS_EFFECT_DATA, DATA);
    put_u32(DATA + ED_ATLAS, ATLAS);
    put_u32(PS_SLOT_INDEX_OFFSET, 0);
    put_vec4(ATLAS + FTA_SLOTS + 16 * 3, {0.25f, 0.5f, 1.0f, 0.75f});
    rstate_init(ctx);
    call<void>(BEGIN);
    watch_closed_blocks();
  }
  // The ribbon batches closed, with their strip counts checked against the frame.
  struct Batch {
    u32 start, end, strips, unpack_num, nloop;
  };
  std::vector<Batch> batches() {
    std::vector<Batch> out;
    for (auto [start, end] : program_batches(UNPACK)) {
      EXPECT_EQ(get_u32(start + 20), 0x30000000u);  // NREG 3, packed
      EXPECT_EQ(get_u32(start + 24), 0x412u);       // ST, RGBAQ, XYZF2
      out.push_back({start, end, get_u32(start + 96), get_u32(start + 12) >> 16 & 0xff,
                     get_u32(start + 16) & 0x7fff});
      EXPECT_EQ(get_u32(start + 16) & 0x8000, 0x8000u);  // EOP
      EXPECT_EQ((end - start) / 16 - 2, out.back().unpack_num);  // everything between
    }
    return out;
  }
  // Particle i at `pos` with colour (1, 0.5, 0.25, 0.5), width 3, a chain of the given nodes
  // (node k at (k, 2k, 3k) and counted `count`), next `next`.
  void particle_with(u32 i, Vec4 pos, std::vector<u32> nodes, s32 count, u32 next = 0) {
    const u32 p = particle(i);
    put_vec4(p + PT_POSITION, pos);
    put_vec4(p + PT_COLOUR, {1.0f, 0.5f, 0.25f, 0.5f});
    put_f32(p + PT_SIZE, 3.0f);
    put_u32(p + PT_SLOT_WORD, 3);
    put_u32(p + PT_NEXT, next);
    put_u32(p + PT_CHAIN_FIRST, nodes.empty() ? 0 : particle(nodes[0]));
    put_u32(p + PT_CHAIN_COUNT, u32(count));
    for (size_t k = 0; k < nodes.size(); ++k) {
      const u32 n = particle(nodes[k]);
      const f32 v = f32(nodes[k] - NODES + 1);
      put_vec4(n + PT_POSITION, {v, 2 * v, 3 * v, 7.0f});
      put_u32(n + PN_NEXT, k + 1 < nodes.size() ? particle(nodes[k + 1]) : 0);
    }
  }
  static std::vector<u32> nodes(u32 first, u32 n) {
    std::vector<u32> out;
    for (u32 k = 0; k < n; ++k) out.push_back(NODES + first + k);
    return out;
  }
  void live(std::initializer_list<u32> list) {
    put_u32(e + EM_HEAD, list.size() ? particle(*list.begin()) : 0);
    put_u16(e + EM_LIVE, u16(list.size() ? list.size() : 1));
  }
  u64 blend() { return get_u64(rstate_current() + RS_ALPHA); }

  u32 e = 0;
};

TEST_F(Ribbons, ViewBlockAndEmptyBatch) {
  put_mat4(M, {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}});
  put_vec4(XYZ, {-1.0f, -2.0f, -3.0f, 99.0f});
  call<void>(UPLOAD_VIEW, M, XYZ, 0.5f);
  ASSERT_EQ(closed.size(), 1u);
  const u32 v = closed[0].start;
  EXPECT_EQ(closed[0].end, v + 96);
  EXPECT_EQ(get_vec4(v), (Vec4{f32_from_bits(FLUSH), f32_from_bits(0x01000404), 0.0f,
                               f32_from_bits(0x6c054000)}));
  EXPECT_EQ(get_mat4(v + 16), get_mat4(M));
  EXPECT_EQ(get_vec4(v + 80), (Vec4{-1.0f, -2.0f, -3.0f, 0.5f}));

  // Open and close at once: the tag, the matrix and the header, 6 quadwords unpacked.
  const u32 out = call(OPEN, M);
  EXPECT_EQ(get_u32(0x399ce4), 2u);
  call<void>(CLOSE, 0u, 0u, out);
  const auto b = batches();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(out, b[0].start + 112);
  EXPECT_EQ(b[0].unpack_num, 6u);
  EXPECT_EQ(b[0].nloop, 0u);
  EXPECT_EQ(b[0].strips, 0u);
  EXPECT_EQ(get_u32(b[0].start), 0u);  // NOP, NOP, NOP before the UNPACK
  EXPECT_EQ(get_mat4(b[0].start + 32), get_mat4(M));
  EXPECT_EQ(get_u32(out), MSCNT);
  EXPECT_EQ(get_u32(0x399cd4), 66u);
  EXPECT_EQ(get_u32(0x399ce4), 1u);

  // Two strips of ten trail points: 24 extra quadwords.
  const u32 out2 = call(OPEN, M);
  call<void>(CLOSE, 2u, 24u, out2 + 16 * 32);
  EXPECT_EQ(batches().back().unpack_num, 38u);
  EXPECT_EQ(batches().back().nloop, 44u);
  EXPECT_EQ(batches().back().strips, 2u);

  // End after end: a FLUSH each time; the statics cleared, the space kept.
  put_u32(0x399cd4, 5);
  closed.clear();
  call<void>(END);
  call<void>(END);
  ASSERT_EQ(closed.size(), 2u);
  for (const Block& k : closed) {
    EXPECT_EQ(k.end, k.start + 16);
    EXPECT_EQ(get_u32(k.start), FLUSH);
  }
  for (u32 w : {0x399cd8u, 0x399cdcu, 0x399ce0u, 0x399ce4u}) EXPECT_EQ(get_u32(w), 0u);
  EXPECT_EQ(get_u32(0x399cd4), 5u);
}

// A close without an open batch (after the pass's end, or before any open) writes nothing: its
// cursor, tag and header words are 0, and nothing goes through them or to the end given.
TEST_F(Ribbons, ACloseWithoutAnOpenBatchWritesNothing) {
  call<void>(END);
  closed.clear();
  test::low_page_plant();
  put_u32(M, 0x12345678);
  testing::internal::CaptureStderr();
  call<void>(CLOSE, 2u, 24u, M);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[effects] ribbon batch closed without an open batch"), std::string::npos)
      << err;
  EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
  EXPECT_EQ(get_u32(M), 0x12345678u);
  EXPECT_TRUE(closed.empty());
  EXPECT_EQ(get_u32(0x399cd4), 66u);
}

TEST_F(Ribbons, SpaceRule) {
  struct Case {
    s32 space, n;
    u32 fits;
  } cases[] = {{17, 10, 1}, {16, 10, 0}, {66, 59, 1}, {66, 60, 0}, {-5, 0, 0}, {66, -100, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.space << " " << k.n);
    put_u32(0x399cd4, u32(k.space));
    EXPECT_EQ(call(FITS, k.n), k.fits);
    call<void>(TAKE, k.n);
    EXPECT_EQ(s32(get_u32(0x399cd4)), k.space - k.n - 6);
  }
}

TEST_F(Ribbons, TrailStripsThroughTheParticleAndItsNodes) {
  particle_with(0, {10, 20, 30, 1}, nodes(0, 3), 3, particle(1));
  particle_with(1, {40, 50, 60, 1}, {}, 0, particle(2));  // no trail: skipped
  particle_with(2, {70, 80, 90, 1}, nodes(3, 2), 2);
  live({0, 1, 2});
  call<void>(TRAIL, e, CAMERA);
  const auto b = batches();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].strips, 2u);
  EXPECT_EQ(b[0].unpack_num, 9u + 8 + 6);
  EXPECT_EQ(b[0].nloop, 2u * (4 + 3));  // the heads and every point, twice
  EXPECT_EQ(get_mat4(b[0].start + 32),
            (Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
  const u32 r = b[0].start + 112;
  EXPECT_EQ(get_vec4(r + 0), (Vec4{128.0f, 64.0f, 32.0f, 64.0f}));
  EXPECT_EQ(get_vec4(r + 16), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_vec4(r + 32), (Vec4{0.25f, 0.5f, 0.75f, fpu_div(0.75f, 3.0f)}));
  EXPECT_EQ(get_vec4(r + 48), (Vec4{3.0f, 0, 0, 3.0f}));
  EXPECT_EQ(get_vec4(r + 64), (Vec4{10, 20, 30, 32768.0f}));
  EXPECT_EQ(get_vec4(r + 80), (Vec4{1, 2, 3, 1}));  // point 1 twice
  for (u32 k = 0; k < 3; ++k) {
    const f32 v = f32(k + 1);
    EXPECT_EQ(get_vec4(r + 96 + 16 * k), (Vec4{v, 2 * v, 3 * v, 1}));
  }
  const u32 r2 = r + 16 * 9;
  EXPECT_EQ(get_vec4(r2 + 48), (Vec4{2.0f, 0, 0, 3.0f}));
  EXPECT_EQ(get_vec4(r2 + 64), (Vec4{70, 80, 90, 32768.0f}));
  EXPECT_EQ(get_vec4(r2 + 96 + 16), (Vec4{5, 10, 15, 1}));
  EXPECT_EQ(get_u32(r2 + 16 * 8), MSCNT);
}

TEST_F(Ribbons, TrailBatchesFillAndLongTrailsEndTheEmitter) {
  // Strips of 20 points take 26 quadwords: two to a batch.
  particle_with(0, {0, 0, 0, 1}, nodes(0, 20), 20, particle(1));
  particle_with(1, {0, 0, 0, 1}, nodes(0, 20), 20, particle(2));
  particle_with(2, {0, 0, 0, 1}, nodes(0, 20), 20);
  live({0, 1, 2});
  call<void>(TRAIL, e, CAMERA);
  auto b = batches();
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].strips, 2u);
  EXPECT_EQ(b[1].strips, 1u);
  // 60 nodes fit no batch: the batch so far is closed and the rest is not drawn.
  closed.clear();
  particle_with(0, {0, 0, 0, 1}, nodes(0, 5), 5, particle(1));
  particle_with(1, {0, 0, 0, 1}, nodes(10, 60), 60, particle(2));
  particle_with(2, {0, 0, 0, 1}, nodes(0, 5), 5);
  call<void>(TRAIL, e, CAMERA);
  b = batches();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].strips, 1u);
  // Only that particle: nothing at all is sent.
  closed.clear();
  live({1});
  put_u32(particle(1) + PT_NEXT, 0);
  call<void>(TRAIL, e, CAMERA);
  EXPECT_TRUE(batches().empty());
  // A chain longer than its count is cut at the count.
  closed.clear();
  particle_with(0, {0, 0, 0, 1}, nodes(0, 4), 2);
  live({0});
  call<void>(TRAIL, e, CAMERA);
  b = batches();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].unpack_num, 2u + 2 + 4 + 6);
  EXPECT_EQ(get_f32(b[0].start + 112 + 48), 2.0f);
}

TEST_F(Ribbons, TrailRenderStateAndFrame) {
  constexpr u64 UNSET = 9ull << 32 | 0xff, PRESET1 = 0x44, ADD = 0x48, FIX128 = 0xa4 | 128ull << 32;
  const std::pair<u8, u64> cases[] = {{0, PRESET1}, {1, ADD}, {2, FIX128}, {3, UNSET}};
  particle_with(0, {0, 0, 0, 1}, nodes(0, 1), 1);
  live({0});
  for (auto [mode, alpha] : cases) {
    rstate_set_blend(ctx, 3, 3, 3, 3, 9);
    put_u8(PARAMS + EP_FREE_KIND, u8(mode << 4 | PK_CHAIN));
    call<void>(TRAIL, e, CAMERA);
    EXPECT_EQ(blend() & 0xff000000ffull, alpha) << "mode " << u32(mode);
  }
  // Local frame: the emitter's matrix moved to its position goes with the batch.
  put_mat4(e + EM_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {7, 7, 7, 1}}});
  put_vec4(e + EM_POSITION, {10, 20, 30, 1});
  put_u8(PARAMS + EP_FLAGS, EPF_LOCAL);
  closed.clear();
  call<void>(TRAIL, e, CAMERA);
  ASSERT_EQ(batches().size(), 1u);
  EXPECT_EQ(get_mat4(batches()[0].start + 32),
            (Mat4{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}}));
  // Live count 0: not even the render state. An empty list: the state, no batch.
  watch_raw_packet();
  put_u16(e + EM_LIVE, 0);
  call<void>(TRAIL, e, CAMERA);
  EXPECT_EQ(committed, 0u);
  put_u16(e + EM_LIVE, 1);
  put_u32(e + EM_HEAD, 0);
  closed.clear();
  call<void>(TRAIL, e, CAMERA);
  EXPECT_EQ(committed, reserved + 16 * RS_PACKET_QWORDS);
  EXPECT_TRUE(batches().empty());
}

class Curves : public Ribbons {
 protected:
  void SetUp() override {
    Ribbons::SetUp();
    put_vec4(REC_A + BR_CURVE_HEAD, {2, 2, 2, 0});
    put_vec4(REC_A + BR_CURVE_TAIL, {0, 0, 4, 0});
    put_f32(FRAME_TIME_STEP, 0.0f);
  }
  // Particle 0 at the origin with the given nodes, n points, offset A = (1, 1, 1), box to C.
  void curve(std::vector<u32> chain, s32 count, s32 n, Vec4 c = {1, 1, 1, 0}) {
    particle_with(0, {0, 0, 0, 1}, chain, count);
    put_vec4(particle(0) + PT_CURVE_OFFSET, {1, 1, 1, 0});
    put_vec4(particle(0) + PT_CURVE_BOX, c);
    put_u32(particle(0) + PT_CURVE_POINTS, u32(n));
    live({0});
  }
  u32 strip() {
    const auto b = batches();
    EXPECT_EQ(b.size(), 1u);
    return b.empty() ? 0 : b[0].start + 112;
  }
};

TEST_F(Curves, StraightSegmentWithTheClockStopped) {
  curve(nodes(0, 1), 5, 4);  // one node (1, 2, 3); the count asks for more than there are
  const auto twelve = draws(13);
  call<void>(CURVE, e, CAMERA);
  EXPECT_EQ(call<f32>(MATH_RANDOM_FLOAT), twelve[12]);  // three draws per point
  const u32 r = strip();
  EXPECT_EQ(get_vec4(r + 0), (Vec4{1.0f, 0.5f, 0.25f, 64.0f}));
  EXPECT_EQ(get_vec4(r + 16), (Vec4{-0.25f, -0.125f, 0.0625f, 0.0f}));
  EXPECT_EQ(get_vec4(r + 32), (Vec4{0.25f, 0.5f, 0.75f, 0.1875f}));
  EXPECT_EQ(get_vec4(r + 48), (Vec4{4.0f, 0, 0, 3.0f}));
  EXPECT_EQ(get_vec4(r + 64), (Vec4{0, 0, 0, 32768.0f}));
  EXPECT_EQ(get_vec4(r + 80), (Vec4{1.25f, 1.5f, 1.75f, 2.0f}));
  const Vec4 points[] = {{1.25f, 1.5f, 1.75f, 2}, {1.5f, 2, 2.5f, 2}, {1.75f, 2.5f, 3.25f, 2},
                         {2, 3, 4, 2}};
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(get_vec4(r + 96 + 16 * k), points[k]) << k;
  EXPECT_EQ(batches()[0].unpack_num, 6u + 4 + 6);
  EXPECT_EQ(get_u32(r + 16 * 10), MSCNT);
}

// A frame step below 0 or NaN is the clock stopped: the segment is drawn without jitter.
TEST_F(Curves, AStepBelowZeroOrNaNIsTheClockStopped) {
  const Vec4 points[] = {{1.25f, 1.5f, 1.75f, 2}, {1.5f, 2, 2.5f, 2}, {1.75f, 2.5f, 3.25f, 2},
                         {2, 3, 4, 2}};
  for (u32 bits : {f32_bits(-0.016f), 0x7fc00000u, 0xffc00000u}) {
    put_u32(FRAME_TIME_STEP, bits);
    curve(nodes(0, 1), 5, 4);
    call<void>(CURVE, e, CAMERA);
    const auto b = batches();
    ASSERT_FALSE(b.empty());
    const u32 r = b.back().start + 112;
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(get_vec4(r + 96 + 16 * k), points[k]) << std::hex << bits;
  }
}

// The curve ribbons read their emitter's first record to +132 (its head and tail colours), as
// the effect data's check holds that record for an emitter of curves: with its last byte the
// last of guest RAM nothing is read past it; 4 bytes shorter, its tail's blue is.
TEST_F(Curves, CurvesReadTheFirstRecordTo132) {
  constexpr u32 CURVE_READS = 132;
  for (u32 bytes : {CURVE_READS, CURVE_READS - 4}) {
    SCOPED_TRACE(bytes);
    curve(nodes(0, 1), 1, 2);
    const u32 at = RAM_SIZE - bytes;
    for (u32 k = 0; k < bytes; k += 4) put_u32(at + k, get_u32(REC_A + k));
    put_u32(e + EM_SPAWNER, at);
    const u64 before = io_unclaimed.loads.load();
    call<void>(CURVE, e, CAMERA);
    const u64 past = io_unclaimed.loads.load() - before;
    if (bytes == CURVE_READS)
      EXPECT_EQ(past, 0u);
    else
      EXPECT_GT(past, 0u);
  }
}

TEST_F(Curves, JitterInsideTheBoxWhileTheClockRuns) {
  put_f32(FRAME_TIME_STEP, 0.016f);
  curve(nodes(0, 2), 2, 1, {3, 5, 9, 0});  // N = 1: the last control point
  const auto r123 = draws(3);
  call<void>(CURVE, e, CAMERA);
  const u32 r = strip();
  // d = C - A = (2, 4, 8); x takes the third draw, z the first.
  const Vec4 expected = {fpu_add(3.0f, fpu_mul(2.0f, r123[2])),
                         fpu_add(5.0f, fpu_mul(4.0f, r123[1])),
                         fpu_add(7.0f, fpu_mul(8.0f, r123[0])), 3.0f};
  EXPECT_EQ(get_vec4(r + 80), expected);
  EXPECT_EQ(get_vec4(r + 96), expected);
  EXPECT_EQ(get_u32(r + 112), MSCNT);  // 7 quadwords
}

TEST_F(Curves, ControlPointsAndGuards) {
  // Two nodes (1, 2, 3), (2, 4, 6), N = 2: the middle point is a quarter, a half, a quarter.
  curve(nodes(0, 2), 2, 2);
  call<void>(CURVE, e, CAMERA);
  u32 r = strip();
  EXPECT_EQ(get_vec4(r + 80), (Vec4{2.0f, 3.0f, 4.0f, 2.0f}));  // (1, 2, 3) + A
  EXPECT_EQ(get_vec4(r + 112), (Vec4{3.0f, 5.0f, 7.0f, 2.0f}));
  // At most 15 nodes are control points: N = 1 ends at node 15, not node 17.
  closed.clear();
  curve(nodes(0, 17), 17, 1);
  call<void>(CURVE, e, CAMERA);
  r = strip();
  EXPECT_EQ(get_vec4(r + 80), (Vec4{16.0f, 31.0f, 46.0f, 2.0f}));
  // No count, a point count of 0 or one that fits no batch: nothing is sent.
  for (auto [count, n] : {std::pair<s32, s32>{0, 3}, {2, 0}, {2, -4}, {2, 60}}) {
    closed.clear();
    curve(nodes(0, 2), count, n);
    call<void>(CURVE, e, CAMERA);
    EXPECT_TRUE(batches().empty()) << count << " " << n;
  }
}

}  // namespace ribbon_test
}  // namespace fx_test
