// Wave capture surfaces: parameters, the five slots bound at start-up, submissions (a sixth is
// dropped), the pass callbacks, and the draw routine's capture and mask strips and the two
// packets of VU1 program 38.
#include <cstdio>
#include <string>

#include "runtime/host/diag.h"
#include "tests/guest/geometry_renderers/geometry_fixture.h"

namespace geometry_test {
namespace wave_surfaces_test {

constexpr u32 PARAMS = 0x25a300, INIT = 0x25a330, SUBMIT = 0x25a450, BEGIN = 0x25a550;
constexpr u32 SELECT = 0x25a5c0, UPDATE = 0x25a5d0, DRAW = 0x25a5f0, END = 0x25b390;
constexpr u32 SHAPE = 0x5b0000, MATRIX = 0x5b0100, MASK = 0x5b0200, REC = 0x5b0400;

class WaveSurfaces : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    plant_program(38, 0x5c8000);
    guest::vu1prog_reset(ctx);
    registry({guest::I_DRAW_TYPE});  // the slots' draw type, registered
    call<void>(INIT);
    // A unit square standing in the x-z plane at y = 10, seen by a camera that maps world
    // (x, y, z) to screen (2048 + 100 x, 2048 - 100 z) with w = y.
    const f32 corners[4][3] = {{-1, 10, -1}, {1, 10, -1}, {-1, 10, 1}, {1, 10, 1}};
    for (u32 k = 0; k < 4; ++k)
      for (u32 i = 0; i < 3; ++i) put_f32(SHAPE + 28 + 12 * k + 4 * i, corners[k][i]);
    put_mat4(CAMERA + 1376, {{{100, 0, 0, 0}, {2048, 2048, 0, 1}, {0, -100, 0, 0}, {0, 0, 0, 0}}});
    put_u16(CAMERA + 1900, 1728);
    put_u16(CAMERA + 1902, 1824);
    put_u32(CAMERA, 0xbeef);
    put_mat4(MATRIX, IDENTITY);
    render_core_test::plant_surface(MASK, {64, 64, 0});
  }
  std::vector<Tag> draw_slot(u32 mask) {
    call<void>(SUBMIT, SHAPE, CAMERA, MATRIX, mask);
    call<void>(BEGIN);
    call<void>(SELECT, 0x5477a0);
    put_u32(REC + 4, 0x5476d0);
    put_u32(REC + 12, CAMERA);
    const u32 from = ring_pos();
    EXPECT_EQ(call<u32>(DRAW, REC), 1u);
    auto t = tags_since(from);
    call<void>(END);
    return t;
  }
  static std::vector<Tag> with_codes(const std::vector<Tag>& t, u32 vif0, u32 vif1) {
    std::vector<Tag> out;
    for (const Tag& k : t)
      if (k.id() == 1 && k.vif0 == vif0 && k.vif1 == vif1) out.push_back(k);
    return out;
  }
};

TEST_F(WaveSurfaces, ParametersSlotsAndSubmissions) {
  EXPECT_EQ(get_u32(0x399338), 0x4544597cu);
  ctx.fpr[12].f = 0.3f;
  ctx.fpr[13].f = 0.05f;
  ctx.fpr[14].f = 2.0f;
  call<void>(PARAMS);
  EXPECT_EQ(get_f32(0x399330), 0.1f);
  EXPECT_EQ(get_f32(0x39933c), 0.3f);
  ctx.fpr[12].f = 0.5f;
  call<void>(UPDATE);
  EXPECT_EQ(get_f32(0x399338), 3141.5928f + 1.0f);
  // the slots, bound once each: their batches filed under the type's index, one state slot of
  // the type shared by the five
  const u32 type = guest::dtype_entry(0);
  EXPECT_EQ(get_u32(type + guest::DTE_SLOTS_USED), 1u);
  EXPECT_EQ(get_u32(guest::dtype_slot(type, 0) + guest::DTS_REFS), 5u);
  for (u32 n = 0; n < 5; ++n) {
    const u32 e = 0x547680 + 16 * n, b = 0x5476d0 + 40 * n;
    EXPECT_EQ(get_u16(b + 14), 0u);
    EXPECT_EQ(get_u32(e + 12), b);
    EXPECT_EQ(get_u32(b + 4), 0x5477a0 + 16 * n);
    EXPECT_EQ(get_u16(b + 12), 38);
    EXPECT_EQ(get_u32(b + 16), 0x25a5c0u);
    EXPECT_EQ(get_u32(b + 24), 0x25b380u);
    EXPECT_TRUE(guest::dtype_material_calls_known(get_u32(b + 16), get_u32(b + 24)))
        << "material calls the frame's draw calls";
  }
  // five submissions fill the slots; a sixth changes nothing
  for (u32 n = 0; n < 6; ++n) {
    put_mat4(MATRIX, {{{f32(n), 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    call<void>(SUBMIT, SHAPE + n, CAMERA, MATRIX, n == 2 ? MASK : 0u);
  }
  EXPECT_EQ(get_u32(0x399ff4), 5u);
  EXPECT_EQ(get_u32(type + guest::DTE_QUEUED), 5u);  // each submission queued for the view
  EXPECT_EQ(get_u32(guest::DTYPE_VIEW), CAMERA);
  EXPECT_EQ(get_u32(0x5476d0 + 40 * 4 + 32), SHAPE + 4);
  EXPECT_EQ(get_f32(0x5477f0 + 64 * 4), 4.0f);
  EXPECT_EQ(get_u32(0x5477a0 + 16 * 2 + 4), MASK);
  EXPECT_EQ(get_u32(0x5476d0 + 28), 0x00400040u);
  call<void>(BEGIN);
  call<void>(END);
  EXPECT_EQ(get_u32(0x399ff4), 0u);
  call<void>(SUBMIT, SHAPE, CAMERA, MATRIX, 0u);
  EXPECT_EQ(get_u32(0x5476d0 + 32), SHAPE);
}

TEST_F(WaveSurfaces, DrawCapturesMasksAndStartsTheWave) {
  auto t = draw_slot(0);
  auto strips = with_codes(t, 0, 0x5000000d);
  ASSERT_EQ(strips.size(), 1u);  // the capture only
  const auto& s = strips[0].data;
  EXPECT_EQ(s[0], (Qword{0x8004, 0x30000000, 0x512, 0}));
  // corner A (-1, 10, -1): screen (2038, 2058) - origin, over 1024 and 512, times w = 10
  EXPECT_EQ(s[1][0], f32_bits(((2038.0f - 1728) * (1.0f / 1024)) * 10));
  EXPECT_EQ(s[1][1], f32_bits(((2058.0f - 1824) * (1.0f / 512)) * 10));
  EXPECT_EQ(s[1][2], f32_bits(10));
  EXPECT_EQ(s[3][0], 0u);
  EXPECT_EQ(s[3][1], 4096u);
  EXPECT_EQ(s[3][3], 0x8000u);
  EXPECT_EQ(s[12][0], 4096u);
  EXPECT_EQ(s[12][3], 0u);
  auto p1 = with_codes(t, 0x11000000, 0x01000101), p2 = with_codes(t, 0x11000000, 0x6c0d4000);
  ASSERT_EQ(p1.size(), 1u);
  ASSERT_EQ(p2.size(), 1u);
  EXPECT_EQ(p1[0].data[0], (Qword{0x20000000, 0, 0x05000000, 0x6c054000}));
  EXPECT_EQ(p1[0].data[5], (Qword{0, 0, 0, 0xbeef}));
  EXPECT_EQ(p1[0].data[6], (Qword{0, 0, 0, 0x14000000u | 800}));
  const auto& d = p2[0].data;
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_NEAR(f32_from_bits(d[k][1]), 0.0f, 1e-5f) << k;  // in the frame's x-z plane
    EXPECT_EQ(d[k][3], f32_bits(1.0f)) << k;
  }
  EXPECT_EQ(d[8], (Qword{0x8052, 0x30000000, 0x412, 0}));
  EXPECT_EQ(d[9], (Qword{0x3ccccccd, 0x3ccccccd, 40, 40}));
  EXPECT_EQ(d[10][0], f32_bits(0.1f));
  EXPECT_EQ(d[11][1], f32_bits(0.1f * -0.5f));
  EXPECT_EQ(d[12], (Qword{f32_bits(-0.4f), 0x4544597c, 0x40c90fdb, 0x40490fdb}));
  EXPECT_EQ(d[13], (Qword{0, 0, 0, 0x17000000}));

  // with a mask: a second strip through the matrix; with the scale at 0.1 no VU1 packets
  put_f32(0x399330, 0.1f);
  t = draw_slot(MASK);
  strips = with_codes(t, 0, 0x5000000d);
  ASSERT_EQ(strips.size(), 2u);
  const auto& m = strips[1].data;
  const f32 st[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(m[1 + 3 * k][0], f32_bits(st[k][0])) << k;
    EXPECT_EQ(m[1 + 3 * k][1], f32_bits(st[k][1])) << k;
    EXPECT_EQ(m[1 + 3 * k][2], f32_bits(1.0f)) << k;
  }
  EXPECT_TRUE(with_codes(t, 0x11000000, 0x6c0d4000).empty());
  EXPECT_EQ(get_u32(guest::TEXSTATE_DEPTH), 0u);
}

// A batch of the wave type that is none of the module's slots (as a level's world data may
// declare one naming the draw): its shape is read only inside its data's quadwords (the shape
// ends 76 bytes in), its matrix word naming a matrix in memory; else nothing is sent, one line,
// and it answers 1.
TEST_F(WaveSurfaces, AnotherBatchIsDrawnOnlyWithItsShapeInItsData) {
  constexpr u32 OTHER = 0x5b0600;
  put_u32(OTHER + guest::DBATCH_DATA, SHAPE);
  put_u32(OTHER + guest::DBATCH_PARAMS, MATRIX);
  put_u32(REC + 4, OTHER);
  put_u32(REC + 12, CAMERA);
  call<void>(BEGIN);
  for (u16 qwords : {u16(4), u16(5)}) {
    SCOPED_TRACE(qwords);
    host::diag_limits_reset();
    put_u16(OTHER + guest::DBATCH_QWC, qwords);
    const u32 depth = get_u32(guest::TEXSTATE_DEPTH), from = ring_pos();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(DRAW, REC), 1u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(guest::TEXSTATE_DEPTH), depth);
    const bool drawn = qwords == 5;
    EXPECT_EQ(with_codes(tags_since(from), 0, 0x5000000d).size(), drawn ? 1u : 0u);
    char line[160];
    std::snprintf(line, sizeof line,
                  "[draw] wave batch at %08x: its data (4 quadwords) and matrix word 0x%08x hold "
                  "no wave shape and matrix: not drawn\n",
                  OTHER, MATRIX);
    EXPECT_EQ(err, drawn ? "" : line);
  }
  call<void>(END);
}

}  // namespace wave_surfaces_test
}  // namespace geometry_test
