#include <cmath>
#include <vector>

#include "tests/guest/display/draw2d_test_support.h"
#include "tests/guest/system/system_test_data.h"

namespace profile_fade_test {

constexpr u32 MODE_SCALE_INIT = 0x1bba90, PERF_BEGIN = 0x1bbaf0, PERF_END = 0x1bbb30;
constexpr u32 ID_MAKE = 0x1bbba0, ID_KIND = 0x1bbbc0;
constexpr u32 PERF_SLOTS = 0x35cc30, DISP_WIDTH_F = 0x3999c4, MODE_SCALED = 0x399994;
constexpr u32 MODE_DONE = 0x399998;

constexpr u32 FADE_INIT = 0x1c19a0, FADE_SET_COLOR = 0x1c19d0, FADE_GET_LEVEL = 0x1c19e0;
constexpr u32 FADE_IS_PAST_2 = 0x1c1a30, FADE_UPDATE = 0x1c1a40, FADE_DRAW = 0x1c1b00;
constexpr u32 FADE = 0x240000;
constexpr u32 DISP_WIDTH = 0x3999b4, DISP_HEIGHT = 0x3999bc;

using ProfileSlots = system_test::SystemTest;

TEST_F(ProfileSlots, ElapsedCountWrapsAtTwoToThe31) {
  struct Case {
    u32 slot, start, elapsed;  // the counter reads 0 in this program
  };
  const Case cases[] = {{0, 0, 0}, {1, 10, 0x7ffffff5}, {5, 0x7fffffff, 0}, {1, 0xffffffff, 0x80000000}};
  for (const Case& k : cases) {
    const u32 slot = PERF_SLOTS + 28 * k.slot;
    put_u32(slot, k.start);
    put_u32(slot + 8, 0x1234);
    call<u32>(PERF_END, k.slot);
    EXPECT_EQ(get_u32(slot + 4), k.elapsed) << k.start;
    EXPECT_EQ(get_u32(slot + 8), 0x1234u);  // the rest of the slot is not touched
  }
  put_u32(PERF_SLOTS + 28, 55);
  call<u32>(PERF_BEGIN, 1u);
  call<u32>(PERF_END, 1u);
  EXPECT_EQ(get_u32(PERF_SLOTS + 28), 0u);
  EXPECT_EQ(get_u32(PERF_SLOTS + 32), 0u);
}

TEST_F(ProfileSlots, RequestIdsPackKindAndSerial) {
  EXPECT_EQ(call<u32>(ID_MAKE, 2u, 5u), 0x20005u);
  EXPECT_EQ(call<u32>(ID_MAKE, 1u, 0x18001u), 0x18001u);  // serial cut to 16 bits
  EXPECT_EQ(call<s32>(ID_KIND, 0x18001u), 1);
  EXPECT_EQ(call<s32>(ID_KIND, 0x20005u), 2);
  EXPECT_EQ(call<s32>(ID_KIND, 0x80010002u), -0x7fff);  // the kind's sign is kept
  EXPECT_EQ(ctx.gpr[R_V0].sd[0], -0x7fff);
}

TEST_F(ProfileSlots, ModeScaledOnceAndWarnedAfter) {
  put_string(0x373830, "scaled twice\n");
  const std::pair<f32, u32> cases[] = {{640.0f, 0x43900000}, {576.0f, 0x43819999}};  // 288.0, 259.19998
  for (auto [width, bits] : cases) {
    put_u8(MODE_DONE, 0);
    put_f32(DISP_WIDTH_F, width);
    testing::internal::CaptureStderr();
    call<u32>(MODE_SCALE_INIT);
    call<u32>(MODE_SCALE_INIT);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(MODE_SCALED), bits) << width;
    EXPECT_EQ(get_u8(MODE_DONE), 1);
    EXPECT_EQ(err, "[tty] scaled twice\n");  // printed on the second run only
  }
}

class Fade : public system_test::SystemTest {
 protected:
  void fade(s32 state, f32 level, f32 rate = 1.0f, f32 scale = 1.0f) {
    put_u32(FADE, u32(state));
    put_f32(FADE + 4, level);
    put_f32(FADE + 8, scale);
    put_f32(FADE + 12, rate);
  }
  s32 state() { return s32(get_u32(FADE)); }
  f32 level() { return get_f32(FADE + 4); }
};

TEST_F(Fade, InitAndColour) {
  for (u32 a = FADE; a < FADE + 20; a += 4) put_u32(a, 0xffffffff);
  EXPECT_EQ(call<u32>(FADE_INIT, FADE), FADE);
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(level(), 0.0f);
  EXPECT_EQ(get_f32(FADE + 8), 1.0f);
  EXPECT_EQ(get_f32(FADE + 12), 0.0f);
  EXPECT_EQ(get_u32(FADE + 16), 0xff000000u);  // colour black, the last byte not used
  call<u32>(FADE_SET_COLOR, FADE, 0x1ff, 0x280, 0x7f);
  EXPECT_EQ(get_u32(FADE + 16), 0xff7f80ffu);
}

TEST_F(Fade, RiseAndFallCrossTheirBoundsStrictly) {
  struct Case {
    s32 state;
    f32 level, rate, dt;
    s32 state_after;
    f32 level_after;
  };
  const Case cases[] = {
      {1, 0.9f, 1.0f, 0.1f, 1, 1.0f},   // landing on 1.0 keeps rising
      {1, 1.0f, 1.0f, 0.1f, 2, 1.0f},
      {1, 0.95f, 2.0f, 0.1f, 2, 1.0f},  // 1.15 is replaced by the bound
      {1, 0.2f, 1.0f, 0.25f, 1, 0.45f},
      {3, 0.05f, 1.0f, 0.1f, 4, 0.0f},
      {3, 0.1f, 1.0f, 0.1f, 3, 0.0f},
      {3, 0.5f, -1.0f, 0.1f, 3, 0.6f},  // a negative rate moves the other way
      {4, 0.3f, 1.0f, 0.1f, 5, 0.3f},
      {5, 0.3f, 1.0f, 0.1f, 0, 0.3f},
      {0, 0.3f, 1.0f, 0.1f, 0, 0.3f},
      {2, 0.3f, 1.0f, 0.1f, 2, 0.3f},
      {6, 0.3f, 1.0f, 0.1f, 6, 0.3f},
      {-1, 0.3f, 1.0f, 0.1f, -1, 0.3f},
      // a time below 0 or NaN is no time: no level moves
      {1, 0.5f, 1.0f, -0.1f, 1, 0.5f},
      {3, 0.5f, 1.0f, -0.1f, 3, 0.5f},
      {1, 0.5f, 1.0f, std::nanf(""), 1, 0.5f},
      {3, 0.5f, 1.0f, std::nanf(""), 3, 0.5f},
      {3, 0.5f, 1.0f, -std::nanf(""), 3, 0.5f},
  };
  for (const Case& k : cases) {
    fade(k.state, k.level, k.rate);
    call<u32>(FADE_UPDATE, FADE, k.dt);
    EXPECT_EQ(state(), k.state_after) << k.state << " " << k.level;
    EXPECT_FLOAT_EQ(level(), k.level_after) << k.state << " " << k.level;
  }
  // a completed fade-out passes 3 -> 4 -> 5 -> 0
  fade(3, 0.05f);
  std::vector<s32> states;
  for (int i = 0; i < 4; ++i) {
    call<u32>(FADE_UPDATE, FADE, 0.1f);
    states.push_back(state());
  }
  EXPECT_EQ(states, (std::vector<s32>{4, 5, 0, 0}));
}

TEST_F(Fade, StatesFollowTheirJumpTable) {
  bool reached = false;
  on_call(0x1c1b80, [&](GuestContext&) { reached = true; });
  put_u32(0x373a90, 0x1c1b80);  // state 0 sent elsewhere
  fade(0, 0.5f);
  call<u32>(FADE_UPDATE, FADE, 0.1f);
  EXPECT_TRUE(reached);
  put_u32(0x373a90 + 8, 0x1c1a6c);  // state 2 rises
  fade(2, 0.5f);
  call<u32>(FADE_UPDATE, FADE, 0.1f);
  EXPECT_FLOAT_EQ(level(), 0.6f);
}

TEST_F(Fade, LevelAndPastTwo) {
  const std::pair<f32, f32> levels[] = {{3.0f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}};
  for (auto [stored, got] : levels) {
    fade(0, stored);
    EXPECT_EQ(call<f32>(FADE_GET_LEVEL, FADE), got) << stored;
  }
  put_u32(FADE + 4, 0x7fc00000);  // compares false both ways
  EXPECT_EQ(call<f32>(FADE_GET_LEVEL, FADE), 1.0f);
  for (s32 s = -1; s <= 6; ++s) {
    fade(s, 0.0f);
    EXPECT_EQ(call<u32>(FADE_IS_PAST_2, FADE), s >= 3 ? 1u : 0u) << s;
  }
}

// A fade in the page at address 0 (an owner of 0 plus the fade's offset) is none: nothing is
// written there, it reads as hidden and it moves nothing.
TEST_F(Fade, AFadeInThePageAtAddress0IsNone) {
  for (u32 f : {0u, 0x24u}) {
    EXPECT_EQ(call<u32>(FADE_INIT, f), f);
    call<u32>(FADE_SET_COLOR, f, 1u, 2u, 3u);
    call<u32>(FADE_UPDATE, f, 0.5f);
    EXPECT_EQ(call<f32>(FADE_GET_LEVEL, f), 0.0f);
    EXPECT_EQ(call<u32>(FADE_IS_PAST_2, f), 0u);
  }
}

// The drawing goes through the real 2D rectangle into the real packet contexts: what reaches the
// GIF is one sprite over the display in the fade's colour, its alpha on the GS scale.
class FadeDraw : public draw2d_test::Draw2dTest {
 protected:
  void SetUp() override {
    Draw2dTest::SetUp();
    put_u32(DISP_WIDTH, 640);
    put_u32(DISP_HEIGHT, 448);
  }
};

TEST_F(FadeDraw, DrawCoversTheDisplayWithTheColour) {
  using draw2d_test::Corner;
  struct Case {
    s32 state;
    f32 level, scale, opacity;
    int alpha;  // the colour's alpha byte; -1: nothing drawn
  };
  const Case cases[] = {
      {2, 1.0f, 1.0f, 1.0f, -1},  // fully risen: clear
      {2, 0.0f, 1.0f, 1.0f, -1},
      {2, 1.0f, 0.5f, 1.0f, 127},  // 127.5 truncated
      {0, 0.0f, 1.0f, 0.4961f, 126},  // 126.5 truncated: on the GS scale 63, not 64
      {0, 0.0f, 1.0f, 1.0f, 255},
      {1, 1.0f, 1.0f, 1.0f, 0},
      {0, 0.0f, 1.0f, 0.5f, 127},
      {0, 0.0f, 1.0f, 2.0f, 254},  // 510: the low byte
      {7, 0.5f, 1.0f, 1.0f, 127},  // any state other than 2 draws
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.state << " " << k.level << " " << k.opacity);
    test::gif_rec = {};
    put_u32(FADE, u32(k.state));
    put_f32(FADE + 4, k.level);
    put_f32(FADE + 8, k.scale);
    put_f32(FADE + 12, 0.0f);
    call<u32>(FADE_SET_COLOR, FADE, 10u, 20u, 30u);
    begin(draw2d_test::VIF1);
    call<u32>(FADE_DRAW, FADE, k.opacity);
    run_vif1();
    const std::vector<Corner> drawn = draw2d_test::corners(writes());
    if (k.alpha < 0) {
      EXPECT_TRUE(drawn.empty());
      continue;
    }
    const u32 colour = 30u << 16 | 20u << 8 | 10u | u32((k.alpha + 1) >> 1) << 24;
    EXPECT_EQ(drawn, (std::vector<Corner>{{0, 0, colour, 0x0d}, {640, 448, colour, 0x05}}));
  }
}

}  // namespace profile_fade_test
