/*
 * Checks the model that turns a source position into left and right levels, an angle and a
 * priority. run fills a guest block, calls 0x264120 on it and leaves the posted commands and the
 * block's updated angle and sign to be read. The pan table holds (1000 + entry) / 4096 for the
 * left and (2000 + entry) / 4096 for the right, so a level tells which table entry was used. The
 * output mode is a global word, not part of the block, and must be set before each call.
 */
#include <cmath>

#include "tests/guest/sound/sound_fixture.h"

namespace sound_test {
namespace pan3d_test {

constexpr u32 BLOCK = 0x1f01000, GAINS = 0x1f01100;

class Pan3d : public SoundTest {
 protected:
  struct Setup {
    test::Vec4 source;
    f32 inner = 5, fall = 20, margin = 100;
    u8 invert = 0, silent = 0;
    f32 angle = 0, sign = 0;
    u32 cls = 1, mode = 2;
  };
  // The model run on a block with the listener at the origin, right axis +x, front axis +z.
  void run(const Setup& s) {
    // Clearing the block first keeps angles, signs and switches of an earlier case out of this
    // one, and puts the listener at the origin.
    for (u32 k = 0; k < V3_BYTES; k += 4) put_u32(BLOCK + k, 0);
    put_vec4(BLOCK + V3_SOURCE, s.source);
    put_vec4(BLOCK + V3_RIGHT, {1, 0, 0, 0});
    put_vec4(BLOCK + V3_FRONT, {0, 0, 1, 0});
    put_f32(BLOCK + V3_INNER, s.inner);
    put_f32(BLOCK + V3_FALL, s.fall);
    put_f32(BLOCK + V3_MARGIN, s.margin);
    put_f32(BLOCK + V3_ANGLE, s.angle);
    put_f32(BLOCK + V3_SIGN, s.sign);
    put_u32(BLOCK + V3_HANDLE, 0x44);
    put_u32(BLOCK + V3_SERIAL, 0x55);
    put_u32(BLOCK + V3_PRIORITY, s.cls);
    put_u8(BLOCK + V3_INVERT_ON, s.invert);
    put_u8(BLOCK + V3_SILENT_ON, s.silent);
    put_u32(SIL_OUTPUT_MODE, s.mode);
    clear_cmds();
    call<void>(0x264120, BLOCK);
  }
  // The 0 dB level times a pan-table gain, as the module receives it.
  u16 level(u32 entry, u32 side, f32 gain = 1.0f) {
    const f32 g = gain * (f32(1000 * (side + 1) + entry) / 4096.0f);
    return u16(s32(call<f32>(0x264bc0, 0.0f) * g));
  }
};

TEST_F(Pan3d, DistanceGivesGainAndPriority) {
  // At distance 10 the gain is 1 - (10 - 5) / 20 = 0.75, and straight right is entry 90: 1090 /
  // 4096 * 0.75 * 16383 is 3269 once cut to whole. The priority is 1000 times the class plus 999
  // times the lost gain, 1000 + 249 = 1249. Inversion swaps 0.75 for 0.25. Class 0 gives 1 here,
  // and class 7 counts as 3.
  struct Case {
    const char* what;
    Setup s;
    u16 left, right;
    u32 priority;
  } cases[] = {
      {"at 10", {{10, 0, 0, 0}}, 3269, 6269, 1249},
      {"inside inner", {{3, 0, 0, 0}}, 4359, 8359, 1000},
      {"past the fall-off", {{30, 0, 0, 0}}, 0, 0, 1999},
      {"margin reached", {{25, 0, 0, 0}, 10, 20, 5}, 1089, 2089, 1749},
      {"margin short", {{25, 0, 0, 0}, 10, 20, 4.99f}, 0, 0, 1999},
      {"inverted", {{10, 0, 0, 0}, 5, 20, 100, 1}, 1089, 2089, 1749},
      {"class 0", {{10, 0, 0, 0}, 5, 20, 100, 0, 0, 0, 0, 0}, 3269, 6269, 1},
      {"class 7 as 3", {{10, 0, 0, 0}, 5, 20, 100, 0, 0, 0, 0, 7}, 3269, 6269, 3249},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    run(k.s);
    const auto r = cmds();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].sub, 16u);
    EXPECT_EQ(r[0].handle, 0x44u);
    EXPECT_EQ(r[0].serial, 0x55u);
    EXPECT_EQ(r[0].lo(), k.left);
    EXPECT_EQ(r[0].hi(), k.right);
    EXPECT_EQ(r[1].sub, 14u);
    EXPECT_EQ(r[1].serial, 0x55u);
    EXPECT_EQ(r[1].extra, k.priority);
    EXPECT_EQ(get_f32(BLOCK + V3_ANGLE), 90.0f);
    EXPECT_EQ(get_f32(BLOCK + V3_SIGN), 1.0f) << "set on the first update";
  }
}

TEST_F(Pan3d, DirectionGivesTheAngleByOutputMode) {
  const f32 s30 = 5.0f, c30 = 8.660254f;
  // Mode 2 uses the whole circle, mode 1 folds the back onto the front (150 degrees becomes 30),
  // and mode 0 gives 0. A source at the listener's own place gives 0 as well.
  struct Case {
    test::Vec4 source;
    u32 mode;
    f32 angle_lo, angle_hi;
  } cases[] = {
      {{0, 0, 10, 0}, 2, 0, 0},          {{0, 0, -10, 0}, 2, 180, 180},
      {{-10, 0, 0, 0}, 2, 270, 270},     {{s30, 0, c30, 0}, 2, 29.999f, 29.99999f},
      {{s30, 0, -c30, 0}, 1, 29.999f, 30.001f}, {{s30, 0, -c30, 0}, 0, 0, 0},
      {{-10, 0, 0, 0}, 0, 0, 0},         {{0, 0, 0, 0}, 2, 0, 0},
  };
  for (const Case& k : cases) {
    Setup s{k.source};
    s.mode = k.mode;
    run(s);
    const f32 a = get_f32(BLOCK + V3_ANGLE);
    EXPECT_GE(a, k.angle_lo) << k.source[0] << "," << k.source[2] << " mode " << k.mode;
    EXPECT_LE(a, k.angle_hi) << k.source[0] << "," << k.source[2] << " mode " << k.mode;
  }
  // 30 degrees to the right is just short of 30: table entry 29.
  Setup s{{s30, 0, c30, 0}};
  // With the inner radius at 20 a source at distance 10 has full gain, so the level depends on the
  // table entry alone.
  s.inner = 20;
  run(s);
  EXPECT_EQ(cmds()[0].lo(), level(29, 0));
}

TEST_F(Pan3d, TheSignFlipsWhenTheAngleWrapsPastTheBack) {
  // 350.5 degrees: from 10 the step is more than 270, so the sign flips and the levels go
  // negative in two's complement.
  const f32 rad = 350.5f * 3.14159265f / 180.0f;
  // Sine goes to x, the right axis, and cosine to z, the front axis, so angles grow from the front
  // towards the right.
  Setup s{{10 * std::sin(rad), 0, 10 * std::cos(rad), 0}};
  s.angle = 10;
  s.sign = 1;
  run(s);
  EXPECT_EQ(get_f32(BLOCK + V3_SIGN), -1.0f);
  // Entry 350 at gain 0.75 gives 1350 / 4096 * 0.75 * 16383 = 4049, and 65536 - 4049 = 61487; the
  // right side is 65536 - 7049 = 58487.
  EXPECT_EQ(cmds()[0].lo(), 61487);
  EXPECT_EQ(cmds()[0].hi(), 58487);
  // From 350 to 90 the step is 260: the sign stays.
  s = Setup{{10, 0, 0, 0}};
  s.angle = 350;
  s.sign = -1;
  run(s);
  EXPECT_EQ(get_f32(BLOCK + V3_SIGN), -1.0f);
  EXPECT_EQ(get_f32(BLOCK + V3_ANGLE), 90.0f);
}

TEST_F(Pan3d, TheSilentSwitchKeepsTheAngleAndSendsNothing) {
  Setup s{{10, 0, 0, 0}};
  s.silent = 1;
  run(s);
  EXPECT_TRUE(cmds().empty());
  EXPECT_EQ(get_f32(BLOCK + V3_ANGLE), 90.0f);
  EXPECT_EQ(get_f32(BLOCK + V3_SIGN), 1.0f);
}

TEST_F(Pan3d, FixedAnglesFoldByOutputMode) {
  // Mode 1 moves angles behind the listener to the nearer side: 91 to 179.9 give entry 90, and 180
  // to 269.9 give 270. Mode 2 wraps once, so -10 gives 350 and 400 gives 40.
  struct Case {
    u32 mode;
    f32 angle;
    s32 entry;  // -1: no direction (both gains 1)
  } cases[] = {{1, 91, 90},   {1, 179.9f, 90}, {1, 180, 270}, {1, 269.9f, 270},
               {1, 271, 271}, {1, 45, 45},     {2, -10, 350}, {2, 400, 40},
               {0, 123, -1}};
  for (const Case& k : cases) {
    put_u32(SIL_OUTPUT_MODE, k.mode);
    clear_cmds();
    call<void>(0x2647b0, 3u, 4u, k.angle, 0.0f, 0.0f);
    const auto r = cmds();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].sub, 16u);
    EXPECT_EQ(r[0].handle, 3u);
    EXPECT_EQ(r[0].serial, 4u);
    const u16 unity = u16(s32(call<f32>(0x264bc0, 0.0f)));
    EXPECT_EQ(r[0].lo(), k.entry < 0 ? unity : level(u32(k.entry), 0)) << k.mode << " " << k.angle;
    EXPECT_EQ(r[0].hi(), k.entry < 0 ? unity : level(u32(k.entry), 1)) << k.mode << " " << k.angle;
  }
  EXPECT_EQ(u16(s32(call<f32>(0x264bc0, 0.0f))), 16383);
}

TEST_F(Pan3d, PanGainsWrapTheAngleOnce) {
  // The entry is cut towards zero: -0.5 reads entry 0, while -1 wraps to 359.
  struct Case {
    f32 angle;
    u32 entry;
  } cases[] = {{-0.5f, 0}, {-1.0f, 359}, {719, 359}, {0, 0}, {359.9f, 359}, {360, 0}};
  for (const Case& k : cases) {
    call<void>(0x2640c0, GAINS, GAINS + 4, k.angle, 2.0f);
    EXPECT_EQ(get_f32(GAINS), 2.0f * (f32(1000 + k.entry) / 4096.0f)) << k.angle;
    EXPECT_EQ(get_f32(GAINS + 4), 2.0f * (f32(2000 + k.entry) / 4096.0f)) << k.angle;
  }
  // Far outside the callers' range the table is still read inside its entries.
  call<void>(0x2640c0, GAINS, GAINS + 4, 5000.0f, 1.0f);
  // 5000 - 13 * 360 = 320.
  EXPECT_EQ(get_f32(GAINS), f32(1000 + 320) / 4096.0f);
}

}  // namespace pan3d_test
}  // namespace sound_test
