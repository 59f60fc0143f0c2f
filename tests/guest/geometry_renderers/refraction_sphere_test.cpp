// The refraction sphere: envelopes, effect clock, wobble vectors, the prebuilt bands and draw
// record, and the draw's constant packets for programs 43 and 44 with the band block.
#include <cmath>

#include "guest/math/math_approx.h"
#include "guest/render_lists/render_lists.h"
#include "tests/guest/geometry_renderers/geometry_fixture.h"

namespace geometry_test {
namespace refraction_sphere_test {

using test::Vec4;

// Checks the sphere's timing, its prebuilt geometry and its draw by calling guest entries and
// reading guest memory and the packet ring. The fixture registers the draw types and runs C_INIT,
// which builds the bands and the draw record. Start copies the points and sets the active flag,
// the frame entry then advances the clock, evaluates the envelopes and queues the record, and the
// draw entry turns the stored centre, axis and size into packets. The draw test plants these
// values itself and does not start the effect.
constexpr u32 C_INIT = 0x254510, C_FRAME = 0x255330, C_WOBBLE = 0x254250, C_ENVELOPE = 0x254c50,
              C_START = 0x254d70, C_POINTS = 0x254dc0, C_DRAW = 0x255460;
// Scratch guest addresses. CENTRE and AXIS are 16 bytes apart, so each has room for exactly one
// four-float vector.
constexpr u32 CENTRE = 0x5b0000, AXIS = 0x5b0010, RECORD = 0x5b0100, OVERLAY = 0x5b0200,
              OVERLAY_TEX = 0x5b0300;

class Refraction : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    // Registered ahead of C_INIT because the built item stores the index of 0x8050, expected to be
    // 1 after 0x1000 takes 0.
    registry({0x1000, 0x8050});
    call<void>(C_INIT);
  }
  // Passes the five floats in FPR 12 to 16 and takes the result from FPR 0, where a float return
  // value arrives.
  f32 envelope(f32 s, f32 p, f32 tr, f32 tf, f32 t) {
    ctx.fpr[12].f = s, ctx.fpr[13].f = p, ctx.fpr[14].f = tr, ctx.fpr[15].f = tf, ctx.fpr[16].f = t;
    ps2_call(ctx, C_ENVELOPE);
    return ctx.fpr[0].f;
  }
  void frame(f32 dt) {
    ctx.fpr[12].f = dt;
    ps2_call(ctx, C_FRAME);
  }
  void start(f32 duration, f32 scale) {
    // Floats and pointers use separate registers: the two floats go in by hand, while call passes
    // the addresses.
    ctx.fpr[12].f = duration, ctx.fpr[13].f = scale;
    call<void>(C_START, CENTRE, AXIS);
  }
};

TEST_F(Refraction, EnvelopesRiseHoldAndFall) {
  // The guest's FPU has no infinity; a division by zero gives the largest finite float with the
  // sign of the operands.
  const f32 huge = 3.4028235e38f;
  // Up to Tr the value is S + (P - S) x t / Tr, from Tf on it is P + (S - P) x (t - Tf) / (1 -
  // Tf), and between them it is P. For t = 0.25 that is 1 + 2 x 0.25 / 0.5 = 2; for t = 1.25 it is
  // 3 - 2 x 0.5 / 0.25 = -1, as nothing clamps the time.
  struct Case { f32 s, p, tr, tf, t, want; } cases[] = {
      {1, 3, 0.5f, 0.75f, 0.25f, 2.0f},    // rise
      {1, 3, 0.5f, 0.75f, 0.5f, 3.0f},     // t = Tr already holds
      {1, 3, 0.5f, 0.75f, 0.75f, 3.0f},    // t = Tf already falls (from P)
      {1, 3, 0.5f, 0.75f, 0.875f, 2.0f},   // halfway down
      {1, 3, 0.5f, 0.75f, 1.25f, -1.0f},   // the line continues past 1
      {1, 3, 0.0f, 1.0f, 1.0f, -huge},     // Tf = 1: (S - P) x 0 / 0, sign of the product
      {3, 1, 0.0f, 1.0f, 2.0f, huge}};
  for (const Case& k : cases) EXPECT_EQ(envelope(k.s, k.p, k.tr, k.tf, k.t), k.want) << k.t;
}

TEST_F(Refraction, TheEffectRunsForItsDurationAndQueuesItsRecord) {
  put_vec4(CENTRE, {1, 2, 3, 0});
  put_vec4(AXIS, {0, 1, 0, 0});
  ctx.fpr[12].f = 0, ctx.fpr[13].f = 10, ctx.fpr[14].f = 1, ctx.fpr[15].f = 1;
  ps2_call(ctx, 0x254d30);  // size: 0 to 10 over the rise
  start(1.0f, 2.0f);
  EXPECT_EQ(get_u8(guest::C_ACTIVE), 1);
  put_vec4(CENTRE, {9, 9, 9, 0});
  // A second start must change neither the duration nor the points, even though CENTRE now holds
  // other values.
  start(5.0f, 5.0f);  // running: ignored
  EXPECT_EQ(get_f32(guest::C_DURATION), 1.0f);
  EXPECT_EQ(get_vec4(guest::C_CENTRE), (Vec4{1, 2, 3, 0}));
  // The opposite rule to start: new points are taken during a run and ignored when idle, as
  // checked further down.
  call<void>(C_POINTS, CENTRE, AXIS);  // running: replaced
  EXPECT_EQ(get_vec4(guest::C_CENTRE), (Vec4{9, 9, 9, 0}));
  const u32 nodes = get_u32(guest::DTYPE_NODE_COUNT);
  frame(1.0f);  // elapsed = duration: still running, envelope time 0.5
  EXPECT_EQ(get_u8(guest::C_ACTIVE), 1);
  // The scale 2 stretches the envelope to twice the duration, so its time is 1 / (1 x 2) = 0.5 and
  // the size is 0 + 10 x 0.5 = 5.
  EXPECT_EQ(get_f32(guest::C_SIZE), 5.0f);
  EXPECT_EQ(get_u32(guest::DTYPE_NODE_COUNT), nodes + 1);
  EXPECT_EQ(get_u32(guest::DTYPE_NODES + 20 * nodes + 4), guest::C_RECORD_ITEM);
  // Elapsed time becomes 1.25, past the duration, so the effect stops and this frame queues no
  // node.
  frame(0.25f);
  EXPECT_EQ(get_u8(guest::C_ACTIVE), 0);
  EXPECT_EQ(get_u32(guest::DTYPE_NODE_COUNT), nodes + 1);
  put_vec4(CENTRE, {4, 4, 4, 0});
  call<void>(C_POINTS, CENTRE, AXIS);  // idle: kept
  EXPECT_EQ(get_vec4(guest::C_CENTRE), (Vec4{9, 9, 9, 0}));
  // The first stop meets an idle effect; the second must end a run that has just begun.
  call<void>(0x254db0);
  start(2.0f, 1.0f);
  call<void>(0x254db0);
  EXPECT_EQ(get_u8(guest::C_ACTIVE), 0);
}

TEST_F(Refraction, WobbleTurnsAlsoWhileIdle) {
  put_f32(guest::C_SPEED, 0.5f);
  put_f32(guest::C_AMPLITUDE, 2.0f);
  // A negative phase exercises truncation toward zero: the fraction keeps its sign instead of
  // wrapping into 0 to 1.
  put_f32(guest::C_PHASE, -1.0f);
  for (u32 i = 0; i < 32; ++i) put_f32(guest::C_PHASE_OFFSETS + 4 * i, f32(i) / 32);
  ctx.fpr[12].f = 0.5f;
  ps2_call(ctx, C_WOBBLE);
  EXPECT_EQ(get_f32(guest::C_PHASE), -0.75f);
  for (u32 i : {0u, 5u, 31u}) {
    // For i = 0, x and frac are both -0.75, so t = -2.5 pi and the vector is (0, 2, -2, 0). For i
    // = 31, x is +0.21875, which covers the positive side.
    const f32 x = -0.75f + f32(i) / 32, frac = x - std::trunc(x);
    const f32 t = frac * 2.0f * 3.1415927f - 3.1415927f;
    const Vec4 v = get_vec4(guest::C_WOBBLES + 16 * i);
    EXPECT_NEAR(v[0], 2.0f * std::cos(t), 2e-3) << i;
    EXPECT_NEAR(v[2], 2.0f * std::sin(t), 2e-3) << i;
    // Compared exactly, since y is the stored z with its sign turned, not a second calculation.
    EXPECT_EQ(v[1], -v[2]);
    EXPECT_EQ(v[3], 0.0f);
  }
}

TEST_F(Refraction, BandsAreReadyStreamsOfTheUnitSphere) {
  // The first and last band stand for the row. A band is 83 quadwords: two in front, 20 columns x
  // 2 vertices x 2 quadwords, and one at the end, which is 1328 bytes.
  for (u32 k : {0u, 9u}) {
    const u32 b = guest::C_BANDS + 1328 * k;
    EXPECT_EQ(get_qword(b), (Qword{0, 0, 0, 0x6c51c000}));
    EXPECT_EQ(get_qword(b + 16), (Qword{0x8028, 0x30000000, 0x412, 0}));
    EXPECT_EQ(get_qword(b + 1312), (Qword{0, 0, 0, 0x17000000}));
  }
  for (u32 k = 0; k < 10; ++k)
    for (u32 j = 0; j < 20; ++j)
      for (u32 v = 0; v < 2; ++v) {
        // Skips the two leading quadwords, then 64 bytes per column and 32 per vertex: texture
        // coordinates first, position after them.
        const u32 g = guest::C_BANDS + 1328 * k + 32 + 64 * j + 32 * v;
        // v picks the edge of the band, so v = 1 of one band lies on the same circle as v = 0 of
        // the next. Column 19 meets column 0 at 2 pi.
        const double a = double(k + v) * M_PI / 10, p = double(j) * 2 * M_PI / 19;
        const Vec4 st = get_vec4(g), pos = get_vec4(g + 16);
        // The math library's sine and cosine, turned step by step: near the exact sphere.
        EXPECT_NEAR(pos[0], std::sin(a) * std::sin(p), 2e-3) << k << " " << j;
        EXPECT_NEAR(pos[1], std::cos(a), 2e-3);
        EXPECT_NEAR(pos[2], std::sin(a) * std::cos(p), 2e-3);
        // Built from the stored floats, not from the exact sphere: a rounding difference too small
        // for the position checks could still change this integer.
        const s32 i = s32(10000.0f * pos[0] + 1000000.0f * pos[2] + 100.0f * pos[1]);
        // The position's fourth word holds an integer, not a float. It is one step of the random
        // sequence that the distortion test uses, wrapping at 32 bits.
        EXPECT_EQ(get_u32(g + 28), u32(i) * 0x19fb4787u + 0x37ed14ffu);
        // The radius in texture space grows evenly from 0 at one pole to 1 at the other, where k +
        // v is 10.
        EXPECT_NEAR(st[0], -0.1 * (k + v) * std::sin(p), 2e-3);
        EXPECT_NEAR(st[1], -0.1 * (k + v) * std::cos(p), 2e-3);
        EXPECT_EQ(st[2], 1.0f);
        EXPECT_EQ(st[3], 0.0f);
      }
  // The draw record: one item of type 0x8050 that draws through the sphere's draw routine.
  EXPECT_EQ(get_u32(guest::C_RECORD + 8), 1u);
  EXPECT_EQ(get_u32(guest::C_RECORD + 12), guest::C_RECORD_ITEM);
  EXPECT_EQ(get_u16(guest::C_RECORD_ITEM + 12), 9);
  EXPECT_EQ(get_u16(guest::C_RECORD_ITEM + 14), 1);  // registry index of 0x8050
  // The address of C_DRAW, the entry called directly in the draw test.
  EXPECT_EQ(get_u32(guest::C_RECORD_ITEM + 20), 0x255460u);
  EXPECT_EQ(get_u32(guest::C_RECORD_ITEM + 16), 0x255450u);
  EXPECT_EQ(get_u32(guest::C_RECORD_ITEM + 24), 0x255680u);
  EXPECT_TRUE(guest::dtype_material_calls_known(get_u32(guest::C_RECORD_ITEM + 16),
                                                get_u32(guest::C_RECORD_ITEM + 24)))
      << "material calls the frame's draw calls";
  EXPECT_EQ(get_u32(guest::C_OVERLAY), 0u);
}

TEST_F(Refraction, DrawSendsOnePassOrTwoWithTheOverlay) {
  plant_program(43, 0x5c8000);
  plant_program(44, 0x5c8800);
  guest::vu1prog_reset(ctx);
  // An axis of length 5 shows that the draw normalises it: N is (0.6, 0.8, 0). The 7 and 9 in the
  // w places must not reach the packet.
  put_vec4(guest::C_AXIS, {3, 4, 0, 7});
  put_vec4(guest::C_CENTRE, {1, 2, 3, 9});
  put_f32(guest::C_SIZE, 2.0f);
  put_f32(guest::C_SHIFT, 0.5f);
  put_f32(guest::C_OVERLAY_SCALE, 3.0f);
  put_mat4(CAMERA + 1376, IDENTITY);
  put_vec4(CAMERA + 1648, {0, 1, 0, 0});
  put_u32(CAMERA, 0x5eed);
  put_u16(CAMERA + 1888, 512), put_u16(CAMERA + 1890, 256);
  put_u16(CAMERA + 1900, 64), put_u16(CAMERA + 1902, 32);
  put_u32(RECORD + 12, CAMERA);
  put_u32(OVERLAY + 20, OVERLAY_TEX);
  render_core_test::plant_surface(OVERLAY_TEX, {64, 64, 0, 1, 0, -1, 0, 0x200000});
  const auto f = [](f32 v) { return std::bit_cast<u32>(v); };
  // The screen texture matrix: 1 / width and 1 / height from the camera's 512 x 256, with -64 /
  // 512 and -32 / 256 both giving -0.125.
  const test::Mat4 t0 = {{{1.0f / 512, 0, 0, 0}, {0, 1.0f / 256, 0, 0}, {0, 0, 0, 0},
                          {-0.125f + 0.00390625f, -0.125f + 0.00390625f, 1, 1}}};
  // The overlay matrix: 1.5 is half the overlay scale 3, and coordinate 0 lands on the texture's
  // middle, 0.5.
  const test::Mat4 t1 = {{{1.5f, 0, 0, 0}, {0, 1.5f, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.5f, 0, 1}}};
  for (u32 with_overlay = 0; with_overlay < 2; ++with_overlay) {
    put_u32(guest::C_OVERLAY, with_overlay ? OVERLAY : 0);
    const u32 depth = get_u32(guest::RSTATE_DEPTH);
    const u32 pos = ring_pos();
    EXPECT_EQ(call<u32>(C_DRAW, RECORD), 1u);
    // The draw pushes and pops its render state itself, so the depth is the same before and after.
    EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), depth);
    std::vector<std::vector<Qword>> constants;
    u32 bands = 0;
    bool additive = false;
    for (const Tag& t : tags_since(pos)) {
      // Constant packets are recognised by their length and first code, because the ring also
      // holds state packets.
      if (t.data.size() == 47 && t.data[0][3] == 0x6c2d4000) constants.push_back(t.data);
      // Ten bands of 83 quadwords go out as one reference of 830, once per pass.
      if (t.id() == 3 && t.addr == guest::C_BANDS && t.qwc() == 830) ++bands;
      // Register 0x42 is the GS blend register ALPHA_1; the value 0x48 must appear with the
      // overlay and be absent without it.
      for (const Qword& q : t.data) additive |= q[2] == 0x42 && q[0] == 0x48;
    }
    ASSERT_EQ(constants.size(), 1 + with_overlay);
    EXPECT_EQ(bands, 1 + with_overlay);
    EXPECT_EQ(additive, with_overlay == 1);
    for (u32 pass = 0; pass < constants.size(); ++pass) {
      const auto& d = constants[pass];
      EXPECT_EQ(d[0][0], 0x11000000u);
      EXPECT_EQ(d[1], get_qword(guest::C_WOBBLES));
      EXPECT_EQ(d[33], (Qword{f(2), 0, 0, 0}));
      EXPECT_EQ(d[36], (Qword{f(1), f(2), f(3), f(1)}));
      EXPECT_EQ(d[37], (Qword{f(0.8f), f(-0.6f), 0, 0}));  // U
      EXPECT_EQ(d[38], (Qword{f(0.6f), f(0.8f), 0, 0}));   // N, w 0 whatever the axis's
      EXPECT_EQ(d[39][3], 0u);
      // U x N has z = 0.8 x 0.8 + 0.6 x 0.6 = 1. It goes through rounded products, hence the small
      // tolerance.
      EXPECT_NEAR(std::bit_cast<f32>(d[39][2]), 1.0f, 1e-6);  // U x N
      EXPECT_EQ(std::bit_cast<f32>(d[40][1]), -64.0f);
      EXPECT_EQ(d[40][3], f(1));
      const test::Mat4& want = pass == 0 ? t0 : t1;
      for (u32 r = 0; r < 4; ++r)
        for (u32 i = 0; i < 4; ++i) EXPECT_EQ(std::bit_cast<f32>(d[41 + r][i]), want[r][i]) << pass << r << i;
      EXPECT_EQ(d[45], (Qword{0, 0, 0, 0x5eed}));
      // Program 43 lies in cache slot 0 (instruction 800), 44 in slot 1 (800 + 624): the start
      // reaches each one's entry 0 where it lies.
      EXPECT_EQ(d[46], (Qword{0, 0, 0, pass == 0 ? 0x14000320u : 0x14000590u}));
    }
  }
}

}  // namespace refraction_sphere_test
}  // namespace geometry_test
