// The draw-type state callbacks: the render state each begin callback emits (blend equation,
// alpha and depth tests, texturing, wrap modes), the alpha reference setting, the render-pass
// Surface bound as texture by the pass-texture type, and the stack depth each pair leaves.
#include <map>

#include "tests/guest/draw_methods/draw_items_fixture.h"
#include "tests/guest/render/render_core_test_support.h"

namespace draw_methods_test {
namespace draw_state_callbacks_test {

constexpr u32 ALPHA = 0x230990, ADDITIVE_REF = 0x230a30, ADDITIVE = 0x230ad0;
constexpr u32 PASS_BEGIN = 0x230b30, PASS_END = 0x230bd0;
constexpr u32 SPOT_IMAGE = 0x5b0000;
constexpr u32 R_PRIM = 0x00, R_CLAMP = 0x08, R_ALPHA = 0x42, R_TEST = 0x47, R_PRMODE = 0x1b;

class StateCallbacks : public DrawMethodsTest {
 protected:
  void SetUp() override {
    DrawMethodsTest::SetUp();
    render_core_test::plant_format_tables();
    guest::render_core_init(ctx);
    guest::rstate_init(ctx);
    render_core_test::plant_surface(PASS_SURFACE, {128, 128, 0});
    put_u32(PASS_SURFACE + guest::SURFACE_LEVEL_DATA, SPOT_IMAGE);  // as the set-up gives it
  }
  // The A+D registers of the one render-state packet a callback emitted.
  std::map<u32, u64> begin(u32 callback) {
    const u32 from = ring_pos();
    call<void>(callback);
    std::map<u32, u64> regs;
    for (const Tag& t : tags_since(from)) {
      if (t.qwc() != 16) continue;
      for (u32 i = 1; i < 16; ++i) regs[t.data[i][2]] = u64(t.data[i][1]) << 32 | t.data[i][0];
    }
    return regs;
  }
};

TEST_F(StateCallbacks, EachBeginEmitsItsLook) {
  put_u8(0x399db4, 0x40);
  struct Case {
    u32 callback;
    u32 alpha_abcd, fix;
    bool tme, abe, ate;
    u32 atst, aref, ztst, wrap;
  } cases[] = {
      {ALPHA, 0x44, 0, true, true, true, 6, 0, 2, 0},
      {ADDITIVE_REF, 0x48, 0, true, true, true, 6, 0x40, 2, 0},
      {ADDITIVE, 0x68, 128, false, true, false, 1, 0, 2, 0},
      {PASS_BEGIN, 0x68, 48, true, true, false, 1, 0, 2, 5},
  };
  for (const Case& k : cases) {
    const u32 depth = get_u32(guest::RSTATE_DEPTH);
    auto regs = begin(k.callback);
    ASSERT_FALSE(regs.empty()) << std::hex << k.callback;
    EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), depth + 1);
    EXPECT_EQ(regs[R_ALPHA] & 0xff, k.alpha_abcd) << std::hex << k.callback;
    EXPECT_EQ(regs[R_ALPHA] >> 32 & 0xff, k.fix) << std::hex << k.callback;
    for (u32 r : {R_PRIM, R_PRMODE}) {
      EXPECT_EQ((regs[r] >> 4 & 1) != 0, k.tme) << std::hex << k.callback;
      EXPECT_EQ((regs[r] >> 6 & 1) != 0, k.abe) << std::hex << k.callback;
    }
    EXPECT_EQ((regs[R_TEST] & 1) != 0, k.ate) << std::hex << k.callback;
    EXPECT_EQ(regs[R_TEST] >> 1 & 7, k.atst) << std::hex << k.callback;
    EXPECT_EQ(regs[R_TEST] >> 4 & 0xff, k.aref) << std::hex << k.callback;
    EXPECT_EQ(regs[R_TEST] >> 17 & 3, k.ztst) << std::hex << k.callback;
    EXPECT_EQ(regs[R_CLAMP] & 0xf, k.wrap) << std::hex << k.callback;
    if (k.callback == PASS_BEGIN) {
      // the render-pass Surface staged as texture, modulated: TFX 0, 128 x 128 is TW = TH = 7
      const u64 tex0 = get_u64(guest::texstate_current() + guest::TS_TEX0);
      EXPECT_EQ(tex0 >> 35 & 3, 0u);
      EXPECT_EQ(tex0 >> 26 & 15, 7u);
      EXPECT_EQ(tex0 >> 30 & 15, 7u);
      call<void>(PASS_END);
    } else {
      guest::rstate_pop(ctx);  // the registry's end callback
    }
    EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), depth);
  }
}

// The render-pass Surface without its image (the heap had no room for it): the state is pushed and
// emitted as ever, but nothing is uploaded or bound, and the end releases nothing.
TEST_F(StateCallbacks, PassTextureWithoutTheSpotImageBindsNothing) {
  put_u32(PASS_SURFACE + guest::SURFACE_LEVEL_DATA, 0);
  const u32 tex0 = guest::texstate_current() + guest::TS_TEX0;
  put_u64(tex0, 0x1234);
  const u16 uses = get_u16(guest::TEX_TRANSIENT_USES);
  const u32 depth = get_u32(guest::RSTATE_DEPTH);
  const auto regs = begin(PASS_BEGIN);
  EXPECT_EQ(regs.at(R_ALPHA) >> 32 & 0xff, 48u) << "the state is emitted";
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), depth + 1);
  EXPECT_EQ(get_u64(tex0), 0x1234u) << "nothing bound";
  EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), uses) << "nothing acquired";
  call<void>(PASS_END);
  EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), uses) << "nothing released";
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), depth);
}

}  // namespace draw_state_callbacks_test
}  // namespace draw_methods_test
