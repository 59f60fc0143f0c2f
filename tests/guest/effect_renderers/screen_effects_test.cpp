// The colour filter's passes, the capture cross-fade's mode machine and blit, the fade-toggle
// record, the engine hook routines and the glow parameters' timed transition.
#include "guest/display/display.h"
#include "guest/effects/effects.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "tests/guest/effect_renderers/effect_fixture.h"

namespace effect_test {
namespace screen_effects_test {

constexpr u32 OVERLAY = 0x271250, FADE_DRAW = 0x272330, FADE_RESET = 0x272310;
constexpr u32 FADE_BUFFER = 0x272320, FADE_START = 0x2723a0, FADE_STEP = 0x2723c0;
constexpr u32 TOGGLE_INIT = 0x2742b0, TOGGLE_FLIP = 0x274380;
constexpr u32 FXL_START = 0x270fc0, FXL_STEP = 0x270cb0;
constexpr u32 BUFFER = 0x600000, NODE = 0x5da000, VAR_VALUE = 0x5da100;
// The glow module's parameters.
constexpr u32 L_FIRST = 0x39a034, L_SECOND = 0x399360, L_A = 0x39a038, L_B = 0x39a03c,
              L_C = 0x39a040, L_ENABLE = 0x39a044;

class ScreenEffects : public EffectTest {
 protected:
  std::vector<Tag> run(u32 entry) {
    const u32 pos = ring_pos();
    call<void>(entry);
    return tags_since(pos);
  }
  // The A+D writes of the DIRECT packets that start with register `first`.
  std::vector<std::vector<std::pair<u32, u64>>> packets(const std::vector<Tag>& tags, u32 first) {
    std::vector<std::vector<std::pair<u32, u64>>> out;
    for (const Tag& t : directs(tags, first)) out.push_back(ad_writes(t));
    return out;
  }
  static u64 xy(u32 x, u32 y) { return u64(16 * x) | u64(16 * y) << 16; }
  void step(f32 dt) {
    ctx.fpr[12].f = dt;
    call<void>(FADE_STEP);
  }
};

TEST_F(ScreenEffects, ColourFilterScalesOneChannelPerPass) {
  EXPECT_TRUE(run(OVERLAY).empty());  // off: nothing at all
  call<void>(0x271210, 1u, 128u, 64u, 0u);
  const auto p = packets(run(OVERLAY), 0x01);
  ASSERT_EQ(p.size(), 3u);
  const u32 factors[3] = {128, 64, 0};
  for (u32 k = 0; k < 3; ++k) {
    ASSERT_EQ(p[k].size(), 41u);  // RGBAQ and 20 strips of 32 pixels
    EXPECT_EQ(p[k][0].second, u64(factors[k]) << 24 | 0x3f800000ull << 32);
    EXPECT_EQ(p[k][1], (std::pair<u32, u64>{0x0d, xy(0, 0)}));
    EXPECT_EQ(p[k][2], (std::pair<u32, u64>{0x05, xy(32, 448)}));
    EXPECT_EQ(p[k][40], (std::pair<u32, u64>{0x05, xy(640, 448)}));
  }
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), 0u);
  const std::pair<f32, u32> widths[] = {{576.0f, 37}, {650.0f, 41}};
  for (auto [w, writes] : widths) {
    display(w, 512.0f);
    const auto q = packets(run(OVERLAY), 0x01);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].size(), writes);
    EXPECT_EQ(q[0].back().second >> 16 & 0xffff, 16u * 512);
  }
}

TEST_F(ScreenEffects, FadeModeMachine) {
  call<void>(FADE_BUFFER, BUFFER);
  EXPECT_EQ(get_u32(guest::FXR_FADE_BUFFER), BUFFER);
  ctx.fpr[12].f = 2.0f;
  call<void>(FADE_START);
  EXPECT_EQ(get_u32(guest::FXR_FADE_MODE), 1u);
  step(0.5f);
  EXPECT_EQ(get_u32(guest::FXR_FADE_MODE), 2u);
  put_f32(guest::FXR_FADE_ELAPSED, 9.0f);
  step(0.5f);
  EXPECT_EQ(get_u32(guest::FXR_FADE_MODE), 3u);
  EXPECT_EQ(get_f32(guest::FXR_FADE_ELAPSED), 0.0f);
  step(1.0f);
  step(1.0f);  // elapsed = duration: still fading
  EXPECT_EQ(get_u32(guest::FXR_FADE_MODE), 3u);
  put_u8(guest::FXR_FADE_RESTART, 1);  // a restart request ends in the capture mode
  step(0.1f);
  EXPECT_EQ(get_u32(guest::FXR_FADE_MODE), 2u);
  EXPECT_EQ(get_u8(guest::FXR_FADE_RESTART), 0);
  step(0.0f);
  step(2.5f);  // past the duration: done
  EXPECT_EQ(get_u32(guest::FXR_FADE_MODE), 0u);
  step(1.0f);
  EXPECT_EQ(get_u32(guest::FXR_FADE_MODE), 0u);
  put_u8(guest::FXR_FADE_RESTART, 1);
  call<void>(FADE_RESET);
  EXPECT_EQ(get_u32(guest::FXR_FADE_BUFFER), 0u);
  EXPECT_EQ(get_u8(guest::FXR_FADE_RESTART), 0);
  // no buffer: neither the capture nor the blit draws
  put_u32(guest::FXR_FADE_MODE, 2);
  EXPECT_TRUE(run(FADE_DRAW).empty());
  put_u32(guest::FXR_FADE_MODE, 3);
  EXPECT_TRUE(run(FADE_DRAW).empty());
}

TEST_F(ScreenEffects, FadeBlitsBothHalvesWithFallingFactor) {
  call<void>(FADE_BUFFER, BUFFER);
  put_u32(guest::FXR_FADE_MODE, 3);
  put_f32(guest::FXR_FADE_DURATION, 2.0f);
  const std::pair<f32, u32> fixes[] = {{0.0f, 128}, {1.0f, 64}, {2.0f, 0}};
  for (auto [elapsed, fix] : fixes) {
    SCOPED_TRACE(elapsed);
    put_f32(guest::FXR_FADE_ELAPSED, elapsed);
    const auto tags = run(FADE_DRAW);
    u64 alpha = ~0ull;  // the first ALPHA_1 write (A+D, register 0x42): the fade's own state
    for (const Tag& t : tags)
      for (const Qword& q : t.data)
        if (q[2] == 0x42 && q[3] == 0 && alpha == ~0ull) alpha = u64(q[1]) << 32 | q[0];
    EXPECT_EQ(alpha >> 32 & 0xff, fix);
    EXPECT_EQ(alpha & 0xff, 0x0u | 1u << 2 | 2u << 4 | 1u << 6);  // (Cs - Cd) x FIX + Cd
    const auto p = packets(tags, 0x03);
    ASSERT_EQ(p.size(), 2u);
    for (u32 k = 0; k < 2; ++k) {
      ASSERT_EQ(p[k].size(), 20u);  // 5 strips of 64 per half
      EXPECT_EQ(p[k][0].second, 0u);                                  // texel column restarts
      EXPECT_EQ(p[k][1].second, xy(320 * k, 0) | 0xffffffffull << 32);  // the screen goes on
      EXPECT_EQ(p[k][19].second, xy(320 * k + 320, 448) | 0xffffffffull << 32);
    }
  }
  EXPECT_EQ(get_u32(guest::FXR_FADE_SURFACE + 32), BUFFER + 320 * 448 * 4);  // the right half
  EXPECT_EQ(get_u16(guest::FXR_FADE_SURFACE + 8), 320);
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), 0u);
  EXPECT_EQ(get_u32(guest::TEXSTATE_DEPTH), 0u);
}

TEST_F(ScreenEffects, FadeToggleRecord) {
  put_string(0x384750, "FadeToggle");
  const std::pair<s32, s32> standards[] = {{640, 448}, {576, 512}};
  for (auto [w, h] : standards) {
    put_u32(guest::DISP_WIDTH, u32(w));
    put_u32(guest::DISP_HEIGHT, u32(h));
    put_u32(guest::DISP_SAFE_X, 32);
    put_f32(0x5c65a4, 0.5f);
    call<void>(TOGGLE_INIT);  // no such variable: no flip
    EXPECT_EQ(get_u32(0x5c6584), u32(h / 2));
    EXPECT_EQ(get_u32(0x5c6588), 32u);
    EXPECT_EQ(get_u32(0x5c658c), u32(h / 2 + 3));
    EXPECT_EQ(get_u32(0x5c6590), u32(w));
    EXPECT_EQ(get_u32(0x5c6594), u32(h / 2));
    EXPECT_EQ(get_f32(0x5c65ac), 5.0f);
    EXPECT_EQ(get_f32(0x5c65a4), 0.0f);
    EXPECT_EQ(get_u32(0x5c65a0), 0u);
    EXPECT_EQ(get_u8(0x5c65b4), 0);
  }
  for (u32 expected : {1u, 3u, 1u}) {
    call<void>(TOGGLE_FLIP);
    EXPECT_EQ(get_u32(0x5c65a0), expected);
    EXPECT_EQ(get_u8(0x5c65b4), expected == 1 ? 1 : 0);
  }
}

TEST_F(ScreenEffects, HooksReachTheirModules) {
  // the helper pool: both arrays reset, their free lists from the first record
  auto pool_reset = [this] {
    return get_u32(guest::XNODE_POOL_COUNT) == 0 && get_u32(guest::XBIND_POOL_COUNT) == 0 &&
           get_u32(guest::XNODE_POOL_FREE) == guest::XNODE_ARRAY &&
           get_u32(guest::XBIND_POOL_FREE) == guest::XBIND_ARRAY;
  };
  auto dirty = [this] {
    put_u32(guest::XNODE_POOL_COUNT, 5);
    put_u32(guest::XBIND_POOL_COUNT, 6);
    put_u32(guest::XNODE_POOL_FREE, 0);
  };
  dirty();
  call<void>(0x2744f0);
  EXPECT_TRUE(pool_reset());
  EXPECT_EQ(get_u8(guest::HOOK_POOL_READY), 1);
  dirty();
  call<void>(0x2744f0);  // initialised once, never reset by this hook
  EXPECT_EQ(get_u32(guest::XNODE_POOL_COUNT), 5u);
  put_u32(guest::HOOK_PASS_LEVEL, 3);
  put_u8(guest::HOOK_PASS_RECOMPUTE, 1);
  call<void>(0x274410);
  EXPECT_EQ(get_u32(guest::HOOK_PASS_LEVEL), 64u);
  EXPECT_EQ(get_u8(guest::HOOK_PASS_RECOMPUTE), 0);
  EXPECT_EQ(get_u8(guest::HOOK_POOL_READY), 1);
  EXPECT_TRUE(pool_reset());
  dirty();
  call<void>(0x274460);
  EXPECT_TRUE(pool_reset());
  // every effect collider is freed
  for (u32 i = 0; i < guest::FX_COLLIDER_COUNT; ++i)
    put_u32(guest::FX_COLLIDERS + guest::FX_COLLIDER_BYTES * i + guest::COL_KIND, u32(guest::COL_SPHERE));
  call<void>(0x2744a0);
  for (u32 i = 0; i < guest::FX_COLLIDER_COUNT; ++i)
    EXPECT_EQ(get_u32(guest::FX_COLLIDERS + guest::FX_COLLIDER_BYTES * i + guest::COL_KIND),
              u32(guest::COL_FREE)) << i;
}

TEST_F(ScreenEffects, GlowTransition) {
  // a task pool of one free node, no walk under way
  put_u32(guest::TASK_POOL_BASE, NODE);
  put_u32(guest::TASK_POOL_STRIDE, 0x80);
  put_u32(guest::TASK_POOL_COUNT, 1);
  put_u32(guest::TASK_ACTIVE_HEAD, 0);
  put_u8(guest::TASK_WALKING, 0);
  auto start = [this](u32 a, u32 b, u32 cc, u32 on, f32 first, f32 second, f32 duration) {
    ctx.fpr[12].f = first;
    ctx.fpr[13].f = second;
    ctx.fpr[14].f = duration;
    return call<u32>(FXL_START, a, b, cc, on);
  };
  auto step = [this](f32 dt) {
    ctx.fpr[12].f = dt;
    call<void>(FXL_STEP, NODE);
  };
  put_f32(L_FIRST, 0.6f);
  put_f32(L_SECOND, 1.4f);
  put_u8(L_A, 128);
  put_u8(L_B, 0);
  put_u8(L_C, 68);
  put_u8(L_ENABLE, 1);
  EXPECT_EQ(start(1, 2, 3, 0x100, 1.0f, 1.0f, 1.0f), 0u);  // low byte 0: off
  EXPECT_EQ(get_u8(L_ENABLE), 0);
  EXPECT_EQ(get_f32(L_FIRST), 0.6f);
  EXPECT_EQ(start(1, 2, 3, 1, 0.9f, 1.9f, 0.0f), 0u);  // at once
  EXPECT_EQ(get_f32(L_FIRST), 0.9f);
  EXPECT_EQ(get_u8(L_C), 3);
  EXPECT_EQ(get_u8(L_ENABLE), 1);

  put_u32(guest::TASK_POOL_COUNT, 0);  // the pool is full: nothing changes
  EXPECT_EQ(start(9, 9, 9, 1, 5.0f, 5.0f, 2.0f), 0u);
  EXPECT_EQ(get_f32(L_FIRST), 0.9f);
  EXPECT_EQ(get_u32(guest::TASK_ACTIVE_HEAD), 0u);

  put_u32(guest::TASK_POOL_COUNT, 1);
  put_u8(L_A, 0);
  put_u8(L_B, 255);
  put_u8(L_ENABLE, 0);
  EXPECT_EQ(start(255, 0, 10, 1, 1.9f, 0.9f, 2.0f), NODE);
  EXPECT_EQ(get_u32(guest::TASK_ACTIVE_HEAD), NODE);  // on the global list, of no owner
  EXPECT_EQ(get_u32(NODE + guest::TASK_OWNER), 0u);
  EXPECT_EQ(get_u16(NODE), 15);
  EXPECT_EQ(get_u8(NODE + 2), 2);
  EXPECT_EQ(get_u32(NODE + 16), 0x395990u);
  EXPECT_EQ(get_f32(NODE + 28), 0.9f);
  EXPECT_EQ(get_u8(NODE + 36), 0);
  EXPECT_EQ(get_u8(NODE + 37), 255);
  EXPECT_EQ(get_u8(NODE + 48), 255);
  EXPECT_EQ(get_f32(NODE + 24), 2.0f);
  step(0.5f);  // a quarter: bytes truncated
  EXPECT_EQ(get_f32(L_FIRST), 0.9f + (1.9f - 0.9f) * 0.25f);
  EXPECT_EQ(get_u8(L_A), 63);
  EXPECT_EQ(get_u8(L_B), 191);
  EXPECT_EQ(get_u8(L_C), 4);
  EXPECT_EQ(get_u8(L_ENABLE), 1);
  put_u8(L_ENABLE, 0);
  step(1.5f);  // the duration reached: targets, no enabling, the node asks for removal
  EXPECT_EQ(get_f32(L_FIRST), 1.9f);
  EXPECT_EQ(get_u8(L_A), 255);
  EXPECT_EQ(get_u8(L_ENABLE), 0);
  EXPECT_EQ(get_u8(NODE + 2), 3);
}

}  // namespace screen_effects_test
}  // namespace effect_test
