// The start-up contents of the model renderer's VU1 parameter block and of its four GS state
// blocks; the per-draw writers change single fields afterwards.
#include "guest/model_draw/model_draw.h"
#include "guest/platform/libc.h"

namespace guest {
namespace param_defaults_detail {

void pd_quad(u32 a, u32 w0, u32 w1, u32 w2, u32 w3) {
  mem_store32(a, w0);
  mem_store32(a + 4, w1);
  mem_store32(a + 8, w2);
  mem_store32(a + 12, w3);
}
void pd_quadf(u32 a, f32 x, f32 y, f32 z, f32 w) {
  pd_quad(a, f32_bits(x), f32_bits(y), f32_bits(z), f32_bits(w));
}

// Register data of one block: PRMODE, FRAME_1 (high word), TEST_1, ALPHA_1 (low, high).
struct BlockDefaults {
  u32 block, prmode, frame_hi, test, alpha_lo, alpha_hi;
};
constexpr BlockDefaults PD_BLOCKS[] = {
    {MVP_BLOCK_A, 0x18, 0, 0x7000d, 0x64, 0x80},
    {MVP_BLOCK_B, 0x58, 0, 0x5000d, 0x48, 0},
    {MVP_BLOCK_C, 0x18, 0x00ffffff, 0x5000c, 0x64, 0x80},
    {MVP_BLOCK_D, 0x58, 0, 0x5000d, 0x54, 0},
};
constexpr u32 GS_REG_PRMODE = 0x1b, GS_REG_FRAME_1 = 0x4c, GS_REG_TEST_1 = 0x47;
constexpr u32 GS_REG_ALPHA_1 = 0x42, GS_REG_TEX0_1 = 0x06, GS_REG_TEX1_1 = 0x14;
constexpr u32 GS_REG_PRIM = 0x00;

}  // namespace param_defaults_detail

void mdraw_params_init(GuestContext& c) {
  using namespace param_defaults_detail;
  pd_quadf(MVP_SHADOW_POINT, 0.0f, 0.0f, 0.0f, 1.0f);
  pd_quad(MVP_SHADOW_DIR, 0, 0, 0, 0);
  memset(c, MVP_GIF_TAG, 0, 12);
  mem_store32(MVP_GIF_TAG, 0x00008001);      // NLOOP 1, EOP
  mem_store32(MVP_GIF_TAG + 4, 0x30020000);  // PRIM 4, packed, NREG 3
  mem_store32(MVP_GIF_TAG + 8, 0x00000412);  // ST, RGBAQ, XYZF2
  mem_store32(MVP_CLIP_FLAGS, 0);
  mem_store32(MVP_LOD, 0);
  mem_store32(MVP_WORD_B8, 0x4b7fffff);  // 2^24 - 1
  mem_storef(MVP_NEAR, 2.0f);
  pd_quad(MVP + 0x140, 0, 0, 0, 0);
  pd_quadf(MVP_SPEC_COLOR, 128.0f, 128.0f, 128.0f, 128.0f);
  mem_storef(MVP_SPEC_EXP, 1.0f);
  mem_storef(MVP_SPEC_BIAS, 0.0f);
  mem_storef(MVP_LOD_BLEND, 0.0f);
  mem_storef(MVP_LOD_BLEND_INV, 1.0f);
  for (const BlockDefaults& b : PD_BLOCKS) {
    pd_quad(b.block, 0x00008006, 0x10000000, 0x0000000e, 0);  // NLOOP 6, EOP, A+D
    pd_quad(b.block + GSB_PRMODE, b.prmode, 0, GS_REG_PRMODE, 0);
    pd_quad(b.block + GSB_FRAME, 0, b.frame_hi, GS_REG_FRAME_1, 0);
    pd_quad(b.block + GSB_TEST, b.test, 0, GS_REG_TEST_1, 0);
    pd_quad(b.block + GSB_ALPHA, b.alpha_lo, b.alpha_hi, GS_REG_ALPHA_1, 0);
    pd_quad(b.block + GSB_TEX0, 0, 0, GS_REG_TEX0_1, 0);
    pd_quad(b.block + GSB_TEX1, 0, 0, GS_REG_TEX1_1, 0);
    pd_quad(b.block + GSB_PRIM, 4, 0, GS_REG_PRIM, 0);
  }
  mem_store8(MDRAW_DEFAULTS_BYTE, 1);
  mem_store32(MDRAW_PASS_WORD, 1);
}
GUEST_FUNCTION(mdraw_params_init, 0x20ce30)

}  // namespace guest
