// The model renderer's parameter block: its start-up contents, the per-draw writers and the
// material packets that upload a pair of GS state blocks through the real VIF1 packet context.
#include <cmath>

#include "guest/display/display.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"
#include "tests/guest/model_draw/neighbour_state.h"
#include "tests/guest/render/render_test_support.h"

namespace vu_params_test {

using namespace render_test;
using test::Vec4;

constexpr u32 PARAMS_INIT = 0x20ce30, RESET = 0x20eb10, PROG_SELECT = 0x20eb40;
constexpr u32 SET_LIGHT = 0x2101d0, SET_AMBIENT = 0x210230, SET_AMBIENT4 = 0x210250;
constexpr u32 SET_SHADOW = 0x210280, SET_DIR_W = 0x2102d0, SET_SPECULAR = 0x2102e0;
constexpr u32 SET_MATRICES = 0x210370, SET_STREAMED = 0x210510, SET_AUX_MATRIX = 0x2108e0;
constexpr u32 SET_AUX_COLOR = 0x210910, SET_AREF = 0x210920, MATERIAL_A = 0x210f50;
constexpr u32 MATERIAL_B = 0x211160, SET_MASK = 0x211260;
// Blocks A to D are 0x80 bytes (8 qwords) each and lie back to back. A with B, and C with D,
// therefore form one run of 16 qwords, which is why the packet checks below read a whole pair from
// A or from C alone.
constexpr u32 P = 0x4f5000, A = 0x4f5180, B = 0x4f5200, C = 0x4f5280, D = 0x4f5300;
constexpr u32 ARG = 0x5e0000, CAMERA = 0x5e1000, WORLD = 0x5e2000;
constexpr u32 RING = VIF1_RING | 0x20000000;

// SetUp builds no packet state. A test that makes a routine append to VIF1 must call init() and
// then begin(VIF1) itself before the first such call.
class VuParams : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
  }
  // A 64 x 32 surface whose image lies at GS word address s x 256 (TBP0 s): which surface went
  // where shows in the blocks.
  void plant_surface(u32 s) {
    put_u16(s + guest::SURFACE_WIDTH, 64);
    put_u16(s + guest::SURFACE_HEIGHT, 32);
    put_u32(s + guest::SURFACE_LEVEL_GS_ADDR, (s & 0x3fff) * 256);
  }
  // The texture registers the texture state gives surface s: {TEX0, TEX1}.
  std::pair<u64, u64> regs_of(u32 s) {
    // The expected values come from the texture state's own routine, so they follow the TEX1
    // staged at that moment: stage it before calling this. Each call overwrites the same 16
    // scratch bytes at OUT.
    constexpr u32 OUT = 0x5e3000;
    guest::texstate_surface_regs(ctx, s, OUT, OUT + 8);
    return {get_u64(OUT), get_u64(OUT + 8)};
  }
  Qword q(u32 a) { return get_qword(a); }
};

TEST_F(VuParams, StartUpContents) {
  call<u32>(PARAMS_INIT);
  const u8 tag_a[16] = {0x06, 0x80, 0, 0, 0, 0, 0, 0x10, 0x0e, 0, 0, 0, 0, 0, 0, 0};
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(get_u8(A + i), tag_a[i]) << i;
  // These addresses are C + 0x20, block C's FRAME qword. The mask word 0x00ffffff planted at
  // start-up is the one the second material writer has to keep.
  EXPECT_EQ(get_u32(0x4f52a0), 0u);
  EXPECT_EQ(get_u32(0x4f52a4), 0x00ffffffu);
  EXPECT_EQ(get_u64(0x4f52a8), 0x4cu);
  // Register data of the four blocks: PRMODE, TEST_1, ALPHA_1 (64 bits), PRIM.
  const u32 blocks[] = {A, B, C, D};
  const u32 prmode[] = {0x18, 0x58, 0x18, 0x58}, test[] = {0x7000d, 0x5000d, 0x5000c, 0x5000d};
  // ALPHA_1 needs 64 bits because its fixed alpha sits in the upper word: 0x8000000064 puts 0x80
  // at block + 0x44, the word the material writer replaces on each draw.
  const u64 alpha[] = {0x8000000064, 0x48, 0x8000000064, 0x54};
  // Each qword after the tag holds register data in its low 64 bits and the GS register number in
  // its third word. A changed order would break the writers, which patch the data at set offsets.
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(q(blocks[k]), (Qword{0x8006, 0x10000000, 0xe, 0})) << k;
    EXPECT_EQ(q(blocks[k] + 0x10), (Qword{prmode[k], 0, 0x1b, 0})) << k;
    EXPECT_EQ(q(blocks[k] + 0x30), (Qword{test[k], 0, 0x47, 0})) << k;
    EXPECT_EQ(get_u64(blocks[k] + 0x40), alpha[k]) << k;
    EXPECT_EQ(get_u64(blocks[k] + 0x48), 0x42u) << k;
    EXPECT_EQ(q(blocks[k] + 0x50), (Qword{0, 0, 0x06, 0})) << k;
    EXPECT_EQ(q(blocks[k] + 0x60), (Qword{0, 0, 0x14, 0})) << k;
    EXPECT_EQ(q(blocks[k] + 0x70), (Qword{4, 0, 0x00, 0})) << k;
  }
  EXPECT_EQ(get_vec4(P + 0x80), (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(q(P + 0xa0), (Qword{0x8001, 0x30020000, 0x412, 0}));
  EXPECT_EQ(get_u32(P + 0xb8), 0x4b7fffffu);
  EXPECT_EQ(get_f32(P + 0xbc), 2.0f);
  EXPECT_EQ(get_vec4(P + 0x150), (Vec4{128, 128, 128, 128}));
  EXPECT_EQ(get_vec4(P + 0x160), (Vec4{1, 0, 0, 1}));
  for (u32 a = P; a < P + 0x80; a += 4) EXPECT_EQ(get_u32(a), 0u) << std::hex << a;
  for (u32 a = P + 0xc0; a < P + 0x140; a += 4) EXPECT_EQ(get_u32(a), 0u) << std::hex << a;
  EXPECT_EQ(get_u8(0x399d20), 1u);
  EXPECT_EQ(get_u32(0x399d24), 1u);
}

TEST_F(VuParams, ResetAndAlphaReference) {
  call<u32>(PARAMS_INIT);
  // The reference is the argument negated and cut to 8 bits: 2 gives 256 - 2 = 254, 0x101 gives
  // 255, and 0 stays 0. It lands in bits 4 to 11 of TEST_1, so 254 turns 0x7000d into 0x70fed.
  struct Case {
    u32 arg, aref;
  } cases[] = {{2, 254}, {0x101, 255}, {0, 0}, {1, 255}, {0x80, 0x80}};
  for (const Case& k : cases) {
    call<u32>(SET_AREF, k.arg);
    EXPECT_EQ(get_u32(A + 0x30), 0x7000du | k.aref << 4) << k.arg;
  }
  // Both effects of the reset have to be visible: the byte is zeroed first, and the last case
  // above has left a reference of 0x80 to be cleared.
  put_u8(0x399294, 0);
  call<u32>(RESET);
  EXPECT_EQ(get_u8(0x399294), 1u);
  EXPECT_EQ(get_u32(A + 0x30), 0x7000du);  // AREF cleared, the other fields kept
}

// Index i asks the VU1 program cache for program i + 1 (1 past the seven): it is made resident,
// its microcode queued into the VIF1 packet on a change of program.
TEST_F(VuParams, ProgramSelectionReturnsThePreviousIndex) {
  init();
  begin(VIF1);
  model_draw_test::plant_vu1_programs(true);
  put_u32(0x399d28, 3);
  struct Case {
    u32 index, program, previous;
  } cases[] = {{0, 1, 3}, {6, 7, 0}, {7, 1, 6}, {0xffffffff, 1, 7}, {2, 3, 0xffffffff}};
  for (const Case& k : cases) {
    EXPECT_EQ(call<u32>(PROG_SELECT, k.index), k.previous) << k.index;
    EXPECT_EQ(model_draw_test::vu1_program_asked(), int(k.program)) << k.index;
    EXPECT_NE(guest::vu1prog_slot_offset(ctx, s32(k.program)), -1) << k.index;
    EXPECT_EQ(get_u32(0x399d28), k.index);
  }
  // Program 1 asked twice in a row is uploaded once.
  EXPECT_EQ(model_draw_test::vu1_programs_uploaded(RING, 0x1000),
            (std::vector<u32>{1, 7, 1, 3}));
}

TEST_F(VuParams, LightsAmbientShadowAndAuxiliaryValues) {
  put_vec4(ARG, {1, 2, 3, 9});
  put_vec4(ARG + 16, {0.5f, 0.25f, 0.125f, 7});
  // Light 2 fills the third column of the rows from P + 0xc0, so x, y and z land 16 bytes apart.
  // The colour goes to P + 0x110 with w set to 1, not the caller's 7.
  call<u32>(SET_LIGHT, 2u, ARG, ARG + 16);
  EXPECT_EQ(get_f32(P + 0xc8), 1.0f);
  EXPECT_EQ(get_f32(P + 0xd8), 2.0f);
  EXPECT_EQ(get_f32(P + 0xe8), 3.0f);
  EXPECT_EQ(get_vec4(P + 0x110), (Vec4{0.5f, 0.25f, 0.125f, 1.0f}));
  call<u32>(SET_AMBIENT, 0.1f, 0.2f, 0.3f);
  EXPECT_EQ(get_vec4(P + 0x130), (Vec4{0.1f, 0.2f, 0.3f, 0.0f}));
  call<u32>(SET_AMBIENT4, 0.4f, 0.5f, 0.6f, 0.7f);
  EXPECT_EQ(get_vec4(P + 0x130), (Vec4{0.4f, 0.5f, 0.6f, 0.7f}));
  // The shadow direction is normalised; its w is left as the caller's.
  put_vec4(ARG, {3, 4, 0, 5});
  // The length comes from x, y and z only: (0, 3, 4) has length 5 and gives (0, 0.6, 0.8), while
  // 42 passes through. The other vector is stored unnormalised with its w of 5 replaced by 0.
  put_vec4(ARG + 16, {0, 3, 4, 42});
  call<u32>(SET_SHADOW, ARG, ARG + 16);
  EXPECT_EQ(get_vec4(P + 0x80), (Vec4{3, 4, 0, 0}));
  EXPECT_EQ(get_vec4(P + 0x90), (Vec4{0, 0.6f, 0.8f, 42}));
  call<u32>(SET_DIR_W, -2.5f);
  EXPECT_EQ(get_f32(P + 0x9c), -2.5f);
  test::Mat4 m = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
  put_mat4(ARG, m);
  // This matrix covers P + 0xc0 to P + 0xff, the same memory as the light columns, so the light
  // checks have to come before it.
  call<u32>(SET_AUX_MATRIX, ARG);
  EXPECT_EQ(get_mat4(P + 0xc0), m);
  // ARG now holds the matrix, so ARG + 16 is its second row.
  call<u32>(SET_AUX_COLOR, ARG + 16);
  EXPECT_EQ(get_vec4(P + 0x100), (Vec4{5, 6, 7, 8}));
}

TEST_F(VuParams, SpecularPowerBias) {
  // The bias is bits(s) - e * bits(1.0), with the float patterns taken as unsigned integers and
  // bits(1.0) = 1065353216. For s = 2, e = 1 that is 1073741824 - 1065353216 = 8388608. With it, e
  // * bits(x) + bias approximates bits(s * x^e) for positive x and s. The first case gives the
  // start-up values, 1 and 0.
  struct Case {
    f32 s, e, bias;
  } cases[] = {
      {1.0f, 1.0f, 0.0f},
      {2.0f, 1.0f, 8388608.0f},
      {1.0f, 2.0f, -1065353216.0f},
      // a negative scale's pattern is above 2^31 and converts as unsigned
      {-1.0f, 1.0f, 3212836864.0f - 1065353216.0f},
  };
  put_vec4(ARG, {0.25f, 0.5f, 0.75f, 9});
  for (const Case& k : cases) {
    call<u32>(SET_SPECULAR, 0u, 0u, ARG, k.s, k.e);
    EXPECT_EQ(get_vec4(P + 0x150), (Vec4{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(get_f32(P + 0x160), k.e);
    EXPECT_EQ(get_f32(P + 0x164), k.bias) << k.s << " " << k.e;
  }
}

TEST_F(VuParams, MatricesFromTheCamera) {
  // World: translation (1, 2, 3); camera matrices: scales by 2, 3, 4 and a swap of y and z.
  const test::Mat4 world = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}};
  // Each camera matrix gets its own scale, so a result shows which one was used. The world matrix
  // applies first with row vectors, so its translation is scaled too: (1, 2, 3) becomes (2, 4, 6)
  // under the scale of 2.
  auto scale = [](f32 s) {
    return test::Mat4{{{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}, {0, 0, 0, 1}}};
  };
  const test::Mat4 swap = {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
  put_mat4(WORLD, world);
  put_f32(CAMERA, 0.75f);
  put_mat4(CAMERA + 1376, scale(2));
  put_mat4(CAMERA + 1824, scale(3));
  put_mat4(CAMERA + 1056, swap);
  put_mat4(CAMERA + 1184, scale(4));
  const test::Mat4 clip_to_screen = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 1, 2, 3}, {4, 5, 6, 7}}};
  put_mat4(CAMERA + 1440, clip_to_screen);
  call<u32>(SET_MATRICES, CAMERA, WORLD);
  EXPECT_EQ(get_mat4(P), (test::Mat4{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {2, 4, 6, 1}}}));
  EXPECT_EQ(get_mat4(P + 0x40),
            (test::Mat4{{{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {3, 6, 9, 1}}}));
  // The full product has 3 in the last row of that column, from the translation. The stored w is 1
  // instead, so the translation does not enter.
  EXPECT_EQ(get_vec4(P + 0x140), (Vec4{0, 0, 1, 1}));  // y column of world x swap
  EXPECT_EQ(get_f32(P + 0xbc), 0.75f);
  // This call writes its three tags over P + 0x140 to P + 0x16f, so the check of the vector at P +
  // 0x140 must come first.
  call<u32>(SET_STREAMED, CAMERA, WORLD);
  EXPECT_EQ(get_mat4(P + 0xc0),
            (test::Mat4{{{4, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 4, 0}, {4, 8, 12, 1}}}));
  EXPECT_EQ(get_mat4(P + 0x100), clip_to_screen);
  EXPECT_EQ(q(P + 0x140), (Qword{0x8001, 0x10024000, 0xf, 0}));
  EXPECT_EQ(q(P + 0x150), (Qword{0x0001, 0x10000000, 0x1, 0}));
  EXPECT_EQ(q(P + 0x160), (Qword{0x8000, 0x1002c000, 0x4, 0}));
}

TEST_F(VuParams, MaterialPacketsUploadAStateBlockPair) {
  init();
  begin(VIF1);
  call<u32>(PARAMS_INIT);
  // the current render state's FRAME, the texture state's staged TEX1 and four surfaces, each
  // in GS memory at its own address's low 14 bits (times 256)
  constexpr u32 S1 = 0x640700, S2 = 0x640800, S3 = 0x640900, S4 = 0x640a00;
  // The two halves differ so that the copies can be told apart: the first material writer takes
  // all 64 bits, the second only the low word.
  put_u64(guest::rstate_current() + guest::RS_FRAME, 0x00ff00ff12345678ull);
  put_u64(guest::texstate_current() + guest::TS_STAGED_TEX1, 0x60ull);
  for (u32 s : {S1, S2, S3, S4}) {
    plant_surface(s);
    EXPECT_EQ(regs_of(s).first & 0x3fff, s & 0x3fff);
    EXPECT_EQ(regs_of(s).second, 0x60u);
  }
  // Alpha 128 clears the blending bit 0x40 of PRMODE and stores a fixed alpha of 0. The other
  // values set the bit and store their low 8 bits, so 255 + 0x100 gives 255.
  struct Case {
    u32 alpha;
    u32 prmode, fix, test;
  } cases[] = {
      {128, 0x18, 0, 0x6000d}, {127, 0x58, 127, 0x4000d}, {255 + 0x100, 0x58, 255, 0x4000d}};
  u32 at = RING;
  for (const Case& k : cases) {
    call<u32>(MATERIAL_A, S1, S2, k.alpha);
    EXPECT_EQ(get_u32(A + 0x10), k.prmode) << k.alpha;
    EXPECT_EQ(get_u32(A + 0x44), k.fix) << k.alpha;
    EXPECT_EQ(get_u32(A + 0x30), k.test) << k.alpha;
    EXPECT_EQ(get_u64(A + 0x20), 0x00ff00ff12345678ull);
    EXPECT_EQ(get_u64(B + 0x20), 0x00ff00ff12345678ull);
    EXPECT_EQ(get_u64(A + 0x50), regs_of(S1).first);
    EXPECT_EQ(get_u64(A + 0x60), regs_of(S1).second);
    EXPECT_EQ(get_u64(B + 0x50), regs_of(S2).first);
    EXPECT_EQ(get_u64(B + 0x60), regs_of(S2).second);
    // block B: ATE 1, ATST never, AFAIL frame only
    EXPECT_EQ(get_u32(B + 0x30), (0x5000du & ~0x3fffu) | 0x1001u);
    // A cnt tag for 16 qwords, with an unpack code of the same count to VU1 data address 0x18. The
    // C and D pair goes to the same address, so the later upload replaces the earlier one there.
    EXPECT_EQ(q(at), (Qword{0x10000010, 0, 0x11000000, 0x6c104018}));
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(q(at + 16 + 16 * i), q(A + 16 * i)) << i;
    at += 17 * 16;
  }
  // The order is crossed compared with the first writer: the first surface goes to the second
  // block, D, and the second surface to C.
  call<u32>(MATERIAL_B, S3, S4);
  EXPECT_EQ(q(C + 0x20), (Qword{0x12345678, 0x00ffffff, 0x4c, 0}));  // FBMSK kept
  EXPECT_EQ(q(D + 0x20), (Qword{0x12345678, 0, 0x4c, 0}));
  EXPECT_EQ(get_u64(D + 0x50), regs_of(S3).first);
  EXPECT_EQ(get_u64(D + 0x60), regs_of(S3).second);
  EXPECT_EQ(get_u64(C + 0x50), regs_of(S4).first);
  EXPECT_EQ(get_u64(C + 0x60), regs_of(S4).second);
  EXPECT_EQ(q(at), (Qword{0x10000010, 0, 0x11000000, 0x6c104018}));
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(q(at + 16 + 16 * i), q(C + 16 * i)) << i;
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), 4 * 17u);
}

TEST_F(VuParams, MaskSwitchUploadsOnlyWhenAsked) {
  init();
  begin(VIF1);
  call<u32>(PARAMS_INIT);
  // A zero first argument clears the texture bit 0x10 of PRMODE in both blocks, and the second
  // argument becomes the FRAME mask. The third is 0, so only memory changes and nothing is
  // committed.
  call<u32>(SET_MASK, 0u, 0xffffffffu, 0u);
  EXPECT_EQ(get_u32(A + 0x10), 0x08u);
  EXPECT_EQ(get_u32(B + 0x10), 0x48u);
  EXPECT_EQ(q(A + 0x20), (Qword{0, 0xffffffff, 0x4c, 0}));
  EXPECT_EQ(q(B + 0x20), (Qword{0, 0xffffffff, 0x4c, 0}));
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), 0u);
  // the next upload carries the change
  call<u32>(SET_MASK, 3u, 0u, 1u);
  EXPECT_EQ(get_u32(A + 0x10), 0x18u);
  EXPECT_EQ(q(A + 0x20), (Qword{0, 0, 0x4c, 0}));
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), 17u);
  // Skips the DMA tag and then the block's own GIF tag to reach PRMODE in the uploaded copy.
  EXPECT_EQ(q(RING + 16 + 0x10), (Qword{0x18, 0, 0x1b, 0}));
}

}  // namespace vu_params_test
