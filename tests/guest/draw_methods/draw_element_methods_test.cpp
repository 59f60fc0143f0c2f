// The element callbacks: the game's sine and wave, the animated texture, pulse and placement
// matrices, the material method with its caches and merged registers, the sway draw type and
// its elements, the camera-matrix element and the two blend elements.
#include "guest/world/world.h"
#include "tests/guest/draw_methods/draw_vu1_fixture.h"

namespace draw_methods_test {
namespace draw_element_methods_test {

using namespace guest;
using render_test::vif_mscal;

constexpr u32 EL = 0x5b0000, P = 0x5b0100, EL2 = 0x5b0200, P2 = 0x5b0300;

// The base for the element tests. Each test fills the parameter block at P, runs a callback on
// ITEM and checks the packets it appended. The tests choose the clock and parameters so that the
// expected values can be worked out by hand.
class Elements : public DrawVu1Test {
 protected:
  void SetUp() override {
    DrawVu1Test::SetUp();
    // The table has to be planted after the base set-up and before any callback that takes a sine
    // or cosine from it.
    plant_sincos(DRAW_SINCOS_TABLE);
    put_item(ITEM, EL, P, CAMERA);
  }
  // The world's animation matrix, which the wave element sets.
  Mat4 world_matrix() { return get_mat4(WORLD_STATE + WS_MATRIX); }
  // Runs a callback on ITEM; the model matrix it uploaded (the last 5-qword packet).
  Mat4 uploaded(u32 callback, u32 want_v0 = 0) {
    auto t = appended([&] { EXPECT_EQ(call<u32>(callback, ITEM), want_v0); });
    // The tags are kept so that a test can also check the render states sent by the same call.
    last = t;
    // The search runs backwards because a callback may append several packets and the last matrix
    // is the one wanted. A match has four matrix rows and then a qword starting with the 0x32
    // call.
    for (auto it = t.rbegin(); it != t.rend(); ++it)
      if (it->data.size() == 5 && it->data[4] == codes(vif_mscal(0x32), 0, 0, 0)) {
        Mat4 m;
        for (int r = 0; r < 4; ++r)
          for (int k = 0; k < 4; ++k) m[r][k] = f32_from_bits(it->data[r][k]);
        return m;
      }
    // This failure does not stop the test. The caller goes on with a zero matrix, so later
    // mismatches may only follow from this one.
    ADD_FAILURE() << "no model matrix";
    return {};
  }
  std::vector<Tag> last;
};

TEST_F(Elements, SineAndWave) {
  // The arguments are period, amplitude, offset and time. Here 3.3 / 2 is 1.65 turns, the sine of
  // 0.65 turns is -0.809, and a quarter of that is -0.2023.
  EXPECT_NEAR(draw_wave(ctx, 2.0f, 0.25f, 0.0f, 3.3f), -0.2023f, 2e-4f);
  const f32 top = draw_wave(ctx, 1.0f, 1.0f, 0.0f, 0.25f);
  EXPECT_NEAR(top, 0.99999f, 2e-5f);
  // The game's sine falls slightly short of 1 at its peak, and the test requires that error to be
  // kept.
  EXPECT_NE(top, 1.0f);
  EXPECT_EQ(draw_wave(ctx, 1.0f, 2.0f, 5.0f, 0.0f), 5.0f);
  EXPECT_TRUE(std::isfinite(draw_wave(ctx, 0.0f, 1.0f, 0.0f, 0.7f)));  // no trap on period 0
  // -4 and 7 lie outside one turn around zero, so they exercise the reduction of the angle as well
  // as the sine.
  for (f32 x : {-4.0f, -1.0f, 0.3f, 2.0f, 3.5f, 7.0f})
    EXPECT_NEAR(draw_sine(x), std::sin(x), 6e-3f) << x;
}

TEST_F(Elements, PulseValues) {
  struct Case {
    s32 mode;
    f32 want;
  } cases[] = {{1, 0.98203f}, {0, 0.6f}, {5, 1.0f}};
  put_f32(WORLD_CLOCK, 3.0f);
  put_words(P, {0, f32_bits(2.0f), f32_bits(0.25f), f32_bits(0.6f)});
  for (const Case& k : cases) {
    // Only the mode word changes between cases. Mode 0 passes on the last parameter, 0.6, and mode
    // 5, which selects neither form, gives a neutral 1.
    put_u32(P, u32(k.mode));
    const Mat4 m = uploaded(0x22b390);
    EXPECT_NEAR(m[0][2], k.want, 1e-5f) << k.mode;
    EXPECT_EQ(m[0][3], 128.0f);
    EXPECT_EQ(m[1], (Vec4{0, 1, 0, 0}));
  }
}

TEST_F(Elements, ScrollMatrices) {
  put_f32(WORLD_CLOCK, 3.0f);
  put_words(P, {f32_bits(0.75f), f32_bits(-0.3f), 0});
  Mat4 m = uploaded(0x22b580);
  // The scroll is speed times clock, 0.75 x 3 = 2.25, and is not wrapped to one unit here, unlike
  // in the material method.
  EXPECT_EQ(m[2][0], 2.25f);
  EXPECT_NEAR(m[2][1], -0.9f, 1e-6f);
  EXPECT_EQ(m[3][0], 2.25f);  // the translation adds them to row 3
  EXPECT_NEAR(m[3][1], -0.9f, 1e-6f);
  EXPECT_EQ(m[0], (Vec4{1, 0, 0, 0}));
  put_words(P, {0, 0, f32_bits(0.5f)});
  m = uploaded(0x22b580);
  // The third word is a turning speed: 0.5 x 3 = 1.5 radians, whose cosine is about 0.0707. The
  // wide tolerance leaves room for the error of the game's own sine and cosine.
  EXPECT_NEAR(m[0][0], 0.070737f, 1e-4f);
  EXPECT_NEAR(m[0][1], 0.99737f, 1e-4f);
  EXPECT_NEAR(m[1][0], -0.99737f, 1e-4f);
  EXPECT_EQ(m[1][1], m[0][0]);
  EXPECT_EQ(m[2], (Vec4{0, 0, 1, 0}));
  // the blend form scales the diagonal only and sets the blend by mode (or keeps it)
  put_words(P, {0, 0, f32_bits(0.5f), f32_bits(2.0f), 0});
  Mat4 b = uploaded(0x22b900);
  // A scale parameter of 2 halves the diagonal. The sine terms stay as they were, so the result is
  // not a uniformly scaled rotation.
  EXPECT_EQ(b[0][0], m[0][0] * 0.5f);
  EXPECT_EQ(b[0][1], m[0][1]);
  EXPECT_EQ(b[1][1], m[1][1] * 0.5f);
  // Register 0x42 is the GS ALPHA_1 register. Its low byte holds the four blend selectors, and the
  // fixed factor sits in the upper word, so the mask leaves the factor out.
  EXPECT_EQ(render_states(last).at(0x42) & 0xff, 0x68u);  // preset 2: Cs x FIX + Cd
  put_u32(P + 16, 1);
  uploaded(0x22b900);
  EXPECT_EQ(render_states(last).at(0x42) & 0xff, 0xa1u);  // preset 3: (Cd - Cs) x FIX
  // Mode 7 selects no preset, so the value from the previous call remains. This check needs the
  // mode 1 call just before it.
  put_u32(P + 16, 7);
  uploaded(0x22b900);
  EXPECT_EQ(render_states(last).at(0x42) & 0xff, 0xa1u);  // unchanged, still emitted
}

TEST_F(Elements, WaveAndPlacementMatrices) {
  put_f32(WORLD_CLOCK, 3.0f);
  put_words(P, {f32_bits(2.0f), 1, 0, 0, f32_bits(0.5f), 90});
  const Mat4 m = uploaded(0x22afe0);
  // the math library's rotation by the wave (0 here) keeps the scale within its cosine's error
  EXPECT_NEAR(m[0][0], 0.5f, 1e-5f);
  EXPECT_EQ(m[0][1], 0.0f);
  EXPECT_NEAR(m[1][1], 0.5f, 1e-5f);
  // The distance is 3 x 0.5 = 1.5, and the 90 degree direction puts all of it in the first column
  // with a negative sign.
  EXPECT_NEAR(m[2][0], -1.5f, 1e-4f);  // scroll 1.5 along 90 degrees
  EXPECT_NEAR(m[2][1], 0.0f, 1e-4f);
  EXPECT_EQ(m[2][2], 0.0f);
  // The wave element stores its matrix in the world state as well as sending it, so both copies
  // must agree.
  EXPECT_EQ(world_matrix(), m);
  put_mat4(CAMERA + DCAM_PLACEMENT, sample_matrix(7));
  // The placement matrix goes out unchanged and is also saved in a global.
  EXPECT_EQ(uploaded(0x22b330), sample_matrix(7));
  EXPECT_EQ(get_mat4(DRAW_CAMERA_PLACEMENT_MATRIX), sample_matrix(7));
}

class Material : public Elements {
 protected:
  void SetUp() override {
    Elements::SetUp();
    put_u16(EL + 30, 80);
    put_u32(P + 76, 5);  // material id
    // All bits are set in the current texture and test registers, so every bit the material
    // replaces with 0 shows up in the merged result.
    put_u64(texstate_current() + TS_TEX0, ~0ull);
    put_u64(rstate_current() + RS_TEST, ~0ull);
  }
  // The GS register packet of the last call (10 qwords, MSCAL 0x5f last).
  std::map<u32, u64> registers() {
    // Qwords 2 to 8 carry seven register writes, each with the 64-bit value in the first two words
    // and the register number in the third. The map is empty if the last run sent no such packet.
    for (const Tag& t : last)
      if (t.data.size() == 10 && t.data[9] == codes(0, 0, 0, vif_mscal(0x5f))) {
        std::map<u32, u64> regs;
        for (u32 i = 2; i < 9; ++i) regs[t.data[i][2]] = u64(t.data[i][1]) << 32 | t.data[i][0];
        return regs;
      }
    return {};
  }
  std::vector<Tag> run() {
    last = appended([&] { EXPECT_EQ(call<u32>(0x22be60, ITEM), 0u); });
    return last;
  }
};

TEST_F(Material, RegistersMergeAndRepeatsSendNothing) {
  // No material has the id -1, so the first run cannot be taken for a repeat of id 5.
  put_u32(DRAW_LAST_MATERIAL, u32(-1));
  put_u64(P, 0x1cull << 32);
  auto t = run();
  ASSERT_FALSE(registers().empty());
  // The unpack covers eight qwords, the GIF tag and seven registers. The tag's 0x8007 means seven
  // loops and end of packet, and 0xe selects address-and-data writes.
  EXPECT_EQ(t.at(0).data[0], codes(0, 0, 0, 0x6c08c000));
  EXPECT_EQ(t[0].data[1], codes(0x8007, 0x10000000, 0xe, 0));
  // The material supplies bits 34 to 36 of TEX0_1. With 0x1c in its upper word they are all ones,
  // and with 0 below they are cleared, giving 0xffffffe3 there. The other bits come from the
  // current texture state.
  EXPECT_EQ(registers().at(0x06), ~0ull);
  EXPECT_EQ(registers().at(0x47), 0xfffffffffff9f800ull);
  EXPECT_EQ(get_u32(DRAW_LAST_MATERIAL), 5u);
  EXPECT_TRUE(run().empty());  // the same material: nothing at all
  // The repeat check looks at the material id alone. Without this call, the new values at P would
  // not be sent, because the id is still 5.
  draw_forget_last_material(ctx);
  put_u64(P, 0);
  put_u64(P + 24, 0x20ull);
  run();
  EXPECT_EQ(registers().at(0x06), 0xffffffe3ffffffffull);
  EXPECT_EQ(registers().at(0x47), 0xfffffffffff9f820ull);
}

TEST_F(Material, MatrixRoutinesAndWaveVectors) {
  put_f32(WORLD_CLOCK, 3.0f);
  put_u32(P + 48, 1);
  put_f32(P + 52, 0.75f);
  put_f32(P + 56, -0.3f);
  put_u32(P + 64, 1);
  put_u32(P + 68, 1);
  put_f32(P + 72, 2.5f);
  // This differs from the scale 2.5 set above, so the wave vectors have to be computed and sent.
  put_f32(DRAW_WAVE_SCALE_CACHE, -1.0f);
  for (u32 i = 0; i < 8; ++i) put_vec4(WORLD_WAVE_PHASES + 16 * i, {0.1f * f32(i), 0.2f, -0.3f, 9});
  put_u32(DRAW_LAST_MATERIAL, u32(-1));
  auto t = run();
  // This keeps the last five-qword packet. The wave packet is told from the register packet of the
  // same length by its closing qword.
  Mat4 sent{};
  std::vector<Qword> waves;
  bool pair2 = false;
  for (const Tag& k : t) {
    if (k.data.size() == 5)
      for (int r = 0; r < 4; ++r)
        for (int j = 0; j < 4; ++j) sent[r][j] = f32_from_bits(k.data[r][j]);
    if (k.data.size() == 10 && k.data[9] == codes(vif_mscal(0x55), 0, 0, 0)) waves = k.data;
    if (k.vif0 == vif_mscal(0x23)) pair2 = true;
  }
  // The scroll of 2.25 is reduced to its fraction, 0.25. A negative value keeps its sign, so -0.9
  // stays -0.9 and does not become 0.1.
  EXPECT_EQ(sent[2][0], 0.25f);
  EXPECT_NEAR(sent[2][1], -0.9f, 1e-5f);
  EXPECT_TRUE(pair2);
  ASSERT_EQ(waves.size(), 10u);
  for (u32 i = 0; i < 8; ++i) {
    // Each component is the sine of phase times scale: for i = 4 that is sin(2.5 x 0.4) = sin(1).
    // The fourth component, planted as 9, is sent as 0.
    EXPECT_NEAR(f32_from_bits(waves[1 + i][0]), std::sin(2.5f * 0.1f * f32(i)), 2e-5f) << i;
    EXPECT_NEAR(f32_from_bits(waves[1 + i][2]), std::sin(2.5f * -0.3f), 2e-5f) << i;
    EXPECT_EQ(waves[1 + i][3], 0u);
  }
  // another material with the same scale in the frame: no second set of vectors
  put_u32(P + 76, 6);
  t = run();
  for (const Tag& k : t) EXPECT_FALSE(k.data.size() == 10 && k.data[9][0] == vif_mscal(0x55));
}

TEST_F(Elements, SwayTypeSendsCameraOnce) {
  put_u16(EL + 28, 3);
  put_u32(EL + 32, DATA);
  put_u32(CAMERA, 0x1234);
  env_sway_init_all(ctx);
  put_mat4(ENV_SWAY_B + ESW_MATRICES + 192, sample_matrix(50));
  // Beginning the draw type raises the render state depth by one and ending it restores the old
  // depth, so the two calls must be paired.
  const u32 depth = get_u32(RSTATE_DEPTH);
  auto t = drawing(appended([&] { draw_sway_begin(ctx); }));
  EXPECT_EQ(get_u32(RSTATE_DEPTH), depth + 1);
  const Tag& block = t.back();
  EXPECT_EQ(block.vif1, 0x6c204000u);
  ASSERT_EQ(block.data.size(), 32u);
  EXPECT_EQ(block.data[0][0], f32_bits(1.0f));
  // The block holds eight matrices of four qwords. The one planted at byte 192, the fourth of its
  // set, is the last of the eight and so starts at qword 28.
  EXPECT_EQ(block.data[28], rows_qword(sample_matrix(50), 0));
  EXPECT_EQ(get_u32(VU1PROG_STATES + VU1PROG_STATE_BYTES * 59 + VP_RESIDENT_SLOT), 0u);
  put_item(ITEM2, EL, P, CAMERA);
  for (u32 item : {ITEM, ITEM2}) {
    t = appended([&] { EXPECT_EQ(call<u32>(0x22d4c0, item), 1u); });
    // The first item sends the camera packet and a reference to its data; the second sends only
    // the reference. 0x30000003 is a DMA ref tag for three qwords, the count planted at EL + 28.
    const size_t want = item == ITEM ? 2 : 1;
    ASSERT_EQ(t.size(), want);
    EXPECT_EQ(t.back().w0, 0x30000003u);
    EXPECT_EQ(t.back().addr, DATA);
    if (item == ITEM) {
      EXPECT_EQ(t[0].data[0], rows_qword(sample_matrix(200), 0));
      EXPECT_EQ(t[0].data[4], codes(0, 0, 0, 0x1234));
      EXPECT_EQ(t[0].data[5], codes(0, 0, 0, vif_mscal(0)));
    }
  }
  draw_sway_end(ctx);
  EXPECT_EQ(get_u32(RSTATE_DEPTH), depth);
}

TEST_F(Elements, CameraMatrixSources) {
  put_f32(WORLD_CLOCK, 0.5f);
  put_mat4(CAMERA + 1568, sample_matrix(10));
  put_mat4(CAMERA + 1056, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
  // The inverse of a rotation with translation: the 3 x 3 part is transposed, and (4, 5, 6) turned
  // by it and negated gives (-5, 4, -6).
  const Mat4 inverse = {{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {-5, 4, -6, 1}}};
  const f32 cs = std::cos(0.5f), sn = std::sin(0.5f);
  auto is_rotation = [&](const Mat4& m) {
    // A rotation about the X axis by the clock, read as 0.5 radians.
    return std::fabs(m[1][1] - cs) < 1e-4f && std::fabs(m[1][2] - sn) < 1e-4f && m[0][0] == 1;
  };
  auto run = [&](f32 blend, s32 source, Mat4& m, std::vector<Qword>& data) {
    put_words(P, {f32_bits(blend), u32(source)});
    auto t = appended([&] { EXPECT_EQ(call<u32>(0x22b1c0, ITEM), 0u); });
    data = t.back().data;
    EXPECT_EQ(t.back().vif1, 0x6c05c000u);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) m[r][k] = f32_from_bits(data[r][k]);
    return render_states(t).at(0x42);
  };
  Mat4 m;
  std::vector<Qword> d;
  struct Fix {
    f32 blend;
    u64 fix;
  } fixes[] = {{1.0f, 0x80}, {0.5f, 0x40}, {2.5f, 0x40}};
  // The blend becomes the fixed factor, with 0x80 as one. 1.0 stays whole, but 2.5 gives the same
  // 0x40 as 0.5.
  for (const Fix& k : fixes) EXPECT_EQ(run(k.blend, 9, m, d), 0x68u | k.fix << 32) << k.blend;
  // drawing not begun: the camera is never read
  put_u32(DRAW_VU1_MODE, 1);
  put_u32(DRAW_VU1_CAMERA, CAMERA);
  // In this mode the sources from -1 to 3 all fall back to the clock rotation, and the word after
  // the matrix stays zero.
  for (s32 s : {-1, 0, 1, 2, 3}) {
    run(1, s, m, d);
    EXPECT_TRUE(is_rotation(m)) << s;
    EXPECT_EQ(d[4], codes(0, 0, 0, 0));
    EXPECT_EQ(d[5], codes(vif_mscal(0x32), 0, 0, 0));
  }
  run(1, 4, m, d);
  EXPECT_EQ(m, IDENTITY);
  // Now the camera is read: source 0 copies its matrix at 1568, and source 2 inverts the one at
  // 1056. Source -1 gives the identity here, not the rotation it gave above.
  put_u32(DRAW_VU1_MODE, 2);
  run(1, 0, m, d);
  EXPECT_EQ(m, sample_matrix(10));
  run(1, 2, m, d);
  EXPECT_EQ(m, inverse);
  run(1, 3, m, d);
  EXPECT_TRUE(is_rotation(m));
  run(1, -1, m, d);
  EXPECT_EQ(m, IDENTITY);
}

TEST_F(Elements, BlendElements) {
  put_words(P, {1, 0x12345688});
  auto regs = render_states(appended([&] { EXPECT_EQ(call<u32>(0x22bd20, ITEM), 0u); }));
  EXPECT_EQ(regs.at(0x42) & 0xff, 0x44u);
  // The low bits of TEST_1 hold the enable bit, the greater comparison (6) and the reference. Only
  // the low byte of the parameter, 0x88, becomes the reference.
  EXPECT_EQ(regs.at(0x47) & 0xfff, 0x88du);
  // Bit 6 of PRIM turns blending on; the first parameter word controls it.
  EXPECT_EQ(regs.at(0x00) >> 6 & 1, 1u);
  put_words(P, {0, 0});
  regs = render_states(appended([&] { call<u32>(0x22bd20, ITEM); }));
  EXPECT_EQ(regs.at(0x00) >> 6 & 1, 0u);
  EXPECT_EQ(regs.at(0x47) & 1, 0u);
  // This element takes its alpha reference from the first word, where the other one has its blend
  // switch.
  put_words(P, {0x7f});
  regs = render_states(appended([&] { EXPECT_EQ(call<u32>(0x22bdc0, ITEM), 0u); }));
  EXPECT_EQ(regs.at(0x42) & 0xff, 0x48u);
  EXPECT_EQ(regs.at(0x47) & 0xfff, 0x7f1u | 6u << 1);
}

}  // namespace draw_element_methods_test
}  // namespace draw_methods_test
