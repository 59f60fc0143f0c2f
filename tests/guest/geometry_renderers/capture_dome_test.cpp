// The capture dome: the prebuilt mesh and block, its element for draw type 0x8040, the timing
// and fade of the per-frame update, the wave vectors and the parameter block for program 41.
#include <cmath>

#include "guest/render_lists/render_lists.h"
#include "tests/guest/geometry_renderers/geometry_fixture.h"

namespace geometry_test {
namespace capture_dome_test {

using test::Vec4;

// Runs the dome's guest entries on planted guest memory and reads the results back from it and
// from the packet ring. The fixture registers the draw types and runs H_INIT, so a test starts
// with the mesh built and the effect inactive. One test compares the built data with the exact
// shape, one steps the update through a chain of frames, and one draws. The draw needs its calls
// in the order H_BEGIN, H_ITEM, H_END, because the first pushes state that the last pops.
constexpr u32 H_INIT = 0x259170, H_UPDATE = 0x259b00, H_WAVES_UPDATE = 0x258f40,
              H_BEGIN = 0x259b90, H_ITEM = 0x259cc0, H_END = 0x259cf0, H_DOME = 0x259560;
// Scratch draw record; the draw test fills in its word at +12, the camera pointer.
constexpr u32 RECORD = 0x5b0100;

class CaptureDome : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    // Must come before H_INIT, which stores the registry index of 0x8040 in its batch. With 0x1000
    // taking index 0, the expected index is 1, which zeroed memory could not show by chance.
    registry({0x1000, 0x8040});
    call<void>(H_INIT);
  }
  void update(f32 dt) {
    // ps2_call passes nothing but the context, so the float argument is put into FPR 12, the first
    // float argument register, by hand.
    ctx.fpr[12].f = dt;
    ps2_call(ctx, H_UPDATE);
  }
};

TEST_F(CaptureDome, StartUpBuildsTheMeshBlockAndElement) {
  // A negative duration stands for no time limit, as the first step of the update test shows.
  EXPECT_EQ(get_f32(guest::H_DURATION), -1.0f);
  EXPECT_EQ(get_u8(guest::H_ACTIVE), 0);
  EXPECT_EQ(get_qword(guest::H_BLOCK), (Qword{0, 0, 0, 0x6c664030}));
  for (u32 t : {16u, 32u}) EXPECT_EQ(get_qword(guest::H_BLOCK + t), (Qword{0x8028, 0x30000000, 0x412, 0}));
  // Quadword 103 is the last of the block: the draw sends 104 quadwords from H_BLOCK by reference.
  EXPECT_EQ(get_qword(guest::H_BLOCK + 16 * 103), (Qword{0, 0, 0, 0x17000000}));
  for (u32 k = 0; k < 5; ++k)
    for (u32 j = 0; j < 20; ++j) {
      const Vec4 v = get_vec4(guest::H_VERTICES + 16 * (20 * k + j));
      // Five rings climb from the equator (k = 0) to the pole (k = 4), where a = pi / 2 and the 20
      // points fall together at (0, 1, 0). Column 19 gives p = 2 pi, so it repeats column 0 and
      // closes the ring.
      const double a = k * M_PI / 8, p = j * 2 * M_PI / 19;
      EXPECT_NEAR(v[0], std::cos(a) * std::sin(p), 2e-3) << k << " " << j;
      EXPECT_NEAR(v[1], std::sin(a), 2e-3);
      EXPECT_NEAR(v[2], std::cos(a) * std::cos(p), 2e-3);
      EXPECT_EQ(v[3], 1.0f);
    }
  EXPECT_EQ(get_u32(guest::H_ELEMENT + 8), 1u);
  EXPECT_EQ(get_u32(guest::H_ELEMENT + 12), guest::H_BATCH);
  // Element and batch point at each other: the element's word at +12 leads to the batch, and the
  // batch's first word leads back.
  EXPECT_EQ(get_u32(guest::H_BATCH), guest::H_ELEMENT);
  EXPECT_EQ(get_u16(guest::H_BATCH + 12), 9);
  EXPECT_EQ(get_u16(guest::H_BATCH + 14), 1);  // the registry index of 0x8040
  EXPECT_EQ(get_u32(guest::H_BATCH + 16), 0x259cb0u);
  // This is H_ITEM, the routine the draw test calls directly.
  EXPECT_EQ(get_u32(guest::H_BATCH + 20), 0x259cc0u);
  EXPECT_EQ(get_u32(guest::H_BATCH + 24), 0x259ce0u);
  EXPECT_TRUE(guest::dtype_material_calls_known(get_u32(guest::H_BATCH + 16),
                                                get_u32(guest::H_BATCH + 24)))
      << "material calls the frame's draw calls";
}

TEST_F(CaptureDome, UpdateTimesFadesAndSubmits) {
  // At rate 1 the phase grows by exactly the frame time; the amplitude 2 comes back in the wave
  // vectors below.
  put_f32(guest::H_WAVE_RATE, 1.0f);
  put_f32(guest::H_WAVE_AMPLITUDE, 2.0f);
  u32 nodes = get_u32(guest::DTYPE_NODE_COUNT);
  update(0.5f);  // inactive: nothing
  EXPECT_EQ(get_f32(guest::H_PHASE), 0.0f);
  EXPECT_EQ(get_u32(guest::DTYPE_NODE_COUNT), nodes);
  put_u8(guest::H_ACTIVE, 1);
  // The steps are one chain, since elapsed time carries over: 0, then 0.5, then 0.5 + 1.5 = 2,
  // then 2.25. The fade is 1 - elapsed / duration, so 1 - 0.5 / 2 = 0.75. The step that passes the
  // duration ends the effect and puts the fade back to 1.
  struct Step { f32 dt, duration, elapsed, fade; bool drawn; } steps[] = {
      {0.25f, -1.0f, 0.0f, 1.0f, true},  // no limit: fade 1, time not summed
      {0.5f, 2.0f, 0.5f, 0.75f, true},
      {1.5f, 2.0f, 2.0f, 0.0f, true},    // elapsed = duration still draws
      {0.25f, 2.0f, 2.25f, 1.0f, false}};
  for (const Step& s : steps) {
    put_f32(guest::H_DURATION, s.duration);
    update(s.dt);
    EXPECT_EQ(get_f32(guest::H_ELAPSED), s.elapsed) << s.dt;
    EXPECT_EQ(get_f32(guest::H_FADE), s.fade);
    EXPECT_EQ(get_u32(guest::DTYPE_NODE_COUNT), nodes + (s.drawn ? 1 : 0));
    if (s.drawn) {
      // Nodes are 20 bytes with the batch at +4; the count taken before the update is the index of
      // the new node.
      EXPECT_EQ(get_u32(guest::DTYPE_NODES + 20 * nodes + 4), guest::H_BATCH);
    }
    nodes = get_u32(guest::DTYPE_NODE_COUNT);
  }
  EXPECT_EQ(get_u8(guest::H_ACTIVE), 0);
  // The sum of the four active steps, 0.25 + 0.5 + 1.5 + 0.25; the inactive 0.5 at the start adds
  // nothing.
  EXPECT_EQ(get_f32(guest::H_PHASE), 2.5f);  // the last frame turns the waves before it ends
  // The wave vectors: (A cos t, 0, A sin t, 0); a zero frame time leaves them as they are.
  const auto before = qwords(guest::H_WAVES, guest::H_WAVES + 512);
  ctx.fpr[12].f = 0.0f;
  ps2_call(ctx, H_WAVES_UPDATE);
  EXPECT_EQ(qwords(guest::H_WAVES, guest::H_WAVES + 512), before);
  for (u32 i : {0u, 17u}) {
    // With an offset of 0.25, s = 2.75, fr = 0.75 and t = pi / 2, which gives the vector (0, 0, 2,
    // 0).
    const f32 s = 2.5f + get_f32(guest::H_PHASE_OFFSETS + 4 * i), fr = s - std::trunc(s);
    const f32 t = fr * 2.0f * 3.1415927f - 3.1415927f;
    const Vec4 v = get_vec4(guest::H_WAVES + 16 * i);
    EXPECT_NEAR(v[0], 2.0f * std::cos(t), 2e-3) << i;
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_NEAR(v[2], 2.0f * std::sin(t), 2e-3);
    EXPECT_EQ(v[3], 0.0f);
  }
}

TEST_F(CaptureDome, DrawSendsTheParameterBlockAndTheDomeBlock) {
  plant_program(41, 0x5c8000);
  guest::vu1prog_reset(ctx);
  put_u32(RECORD + 12, CAMERA);
  // An identity matrix here keeps the camera from changing the expected rows.
  put_mat4(CAMERA + 1376, IDENTITY);
  put_vec4(CAMERA + 1648, {0, 1, 0, 0});
  put_u32(CAMERA, 0x5eed);
  put_u16(CAMERA + 1888, 512), put_u16(CAMERA + 1890, 256);
  put_u16(CAMERA + 1900, 64), put_u16(CAMERA + 1902, 32);
  const u32 rs = get_u32(guest::RSTATE_DEPTH), ts = get_u32(guest::TEXSTATE_DEPTH);
  ps2_call(ctx, H_BEGIN);
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), rs + 1);
  EXPECT_EQ(get_u32(guest::TEXSTATE_DEPTH), ts + 1);
  EXPECT_EQ(get_u16(guest::H_CAPTURE + 8), 64);
  // Centre and reference at one point: nothing.
  u32 pos = ring_pos();
  // The item returns 1 whether or not it draws, so the ring has to tell the two cases apart.
  EXPECT_EQ(call<u32>(H_ITEM, RECORD), 1u);
  EXPECT_TRUE(tags_since(pos).empty());
  // The two points lie 2 apart along y, which makes y the dome's axis. Their w values 7 and 5 must
  // not leak through: the world row below ends in 1.
  put_vec4(guest::H_CENTRE, {1, 2, 3, 7});
  put_vec4(guest::H_REFERENCE, {1, 0, 3, 5});
  put_f32(guest::H_SCALE, 2.0f);
  put_f32(guest::H_FADE, 0.5f);
  put_f32(guest::H_END_FACTOR, 10.0f);
  put_f32(guest::H_DISTANCE_DIVISOR, 2.0f);
  pos = ring_pos();
  EXPECT_EQ(call<u32>(H_ITEM, RECORD), 1u);
  const auto tags = tags_since(pos);
  ASSERT_EQ(tags.size(), 2u);
  const auto& d = tags[0].data;
  ASSERT_EQ(d.size(), 50u);
  const auto f = [](f32 v) { return std::bit_cast<u32>(v); };
  const auto row = [&](const Qword& q) { return Vec4{std::bit_cast<f32>(q[0]), std::bit_cast<f32>(q[1]),
                                                     std::bit_cast<f32>(q[2]), std::bit_cast<f32>(q[3])}; };
  EXPECT_EQ(d[0], (Qword{0x11000000, 0, 0, 0x6c304000}));
  EXPECT_EQ(d[1], get_qword(guest::H_WAVES));
  // The diagonal of the world rows is H_SCALE. In the texture rows, -0.125 is -64 / 512 in x and
  // -32 / 256 in y, from the sizes and offsets planted in the camera.
  const Vec4 want[12] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1},        // world
                         {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, -64, 0, 1},      // basis
                         {1.0f / 512, 0, 0, 0}, {0, 1.0f / 256, 0, 0}, {0, 0, 0, 0},
                         {-0.125f + 0.0078125f, -0.125f + 0.0078125f, 1, 1}};          // texture
  // Quadwords 1 to 32 hold the wave vectors, so these rows start at 33.
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(row(d[33 + i]), want[i]) << i;
  EXPECT_EQ(d[45], (Qword{4, 20, 9, 0x5eed}));
  EXPECT_EQ(d[46], (Qword{0, 0, 0, f(64)}));
  EXPECT_EQ(row(d[47]), (Vec4{0, -2.0f * 0.11111111f, 0, 1}));
  // G is 4, and 3 / 9 is (4 - 1) / (10 - 1) with the end factor 10.
  EXPECT_EQ(d[48][0], f(3.0f / 9.0f));  // G = (2 / 2 + 1) x 2
  EXPECT_EQ(d[49], (Qword{0, 0, 0, guest::vu1prog_mscal(ctx, 41, 0)}));
  EXPECT_EQ(tags[1].id(), 3u);
  EXPECT_EQ(tags[1].addr, guest::H_BLOCK);
  EXPECT_EQ(tags[1].qwc(), 104u);
  ps2_call(ctx, H_END);
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), rs);
  EXPECT_EQ(get_u32(guest::TEXSTATE_DEPTH), ts);
}

}  // namespace capture_dome_test
}  // namespace geometry_test
