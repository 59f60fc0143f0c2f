// Item distances and lookups, the ramp table and phase rows, the packed counter and the named
// tables.
#include <array>

#include "guest/math/math_approx.h"
#include "tests/guest/world/world_fixture.h"

namespace world_test {
namespace {

using namespace guest;

// Items 0..n-1; portals {item on side 0, item on side 1, depth from side 0, depth from side 1}.
struct Portals : WorldImage {
  Portals(u32 n, const std::vector<std::array<s32, 4>>& links) {
    for (const auto& l : links) {
      const u32 p = portal();
      w32(p + WP_ITEM_0, u32(l[0])), w32(p + WP_ITEM_1, u32(l[1]));
      w32(p + WP_DEPTH_0, u32(l[2])), w32(p + WP_DEPTH_1, u32(l[3]));
    }
    for (u32 i = 0; i < n; ++i) {
      std::vector<u32> mine;
      for (size_t k = 0; k < links.size(); ++k)
        if (links[k][0] == s32(i) || links[k][1] == s32(i)) mine.push_back(u32(k));
      item(std::string(1, char('a' + i)), mine);
    }
    finish();
  }
};

using WorldLookups = WorldTest;

TEST_F(WorldLookups, HopDistances) {
  // 0 -(1 from 0, 0 from 1)- 1 -(3 both ways)- 2 - 3 (depth 3), and 4 alone.
  Portals w(5, {{0, 1, 1, 0}, {1, 2, 3, 3}, {2, 3, 3, 3}});
  place_and_set_up(w);
  struct Case {
    s32 from, to;
    u32 d;
  } cases[] = {{0, 0, 0},   {0, 1, 1},
               {1, 0, 3},    // closed from side 1 at the first hop: reached through 2 and back
               {0, 2, 255},  // the first link's limit is 1
               {1, 3, 2},   {3, 1, 2},   {2, 0, 2},    // later hops ignore the limits
               {0, 4, 255}, {-1, 0, 255}, {0, 5, 255}};
  for (const Case& k : cases) EXPECT_EQ(call<u32>(0x2259d0, k.from, k.to), k.d) << k.from << "->" << k.to;
  EXPECT_EQ(call<u32>(0x225b40, 1, 1, 7, 3), 7u);
  EXPECT_EQ(call<u32>(0x225b40, 1, 2, 3, 3), 255u);
  EXPECT_EQ(call<u32>(0x225b40, 1, 3, 1, 3), 3u);
  // A portal of damaged data naming an item outside the world leads nowhere.
  EXPECT_EQ(call<u32>(0x225b40, 9, 3, 1, 3), 255u);
}

TEST_F(WorldLookups, DistanceWalksAreCutOff) {
  // Eight items all joined to each other, depth 32: the walk would take 7^31 steps.
  std::vector<std::array<s32, 4>> links;
  for (s32 a = 0; a < 8; ++a)
    for (s32 b = a + 1; b < 8; ++b) links.push_back({a, b, 32, 32});
  Portals w(9, links);
  place_and_set_up(w);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(0x2259d0, 0, 8), 255u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[world] item distance 0 to 8 cut off"),
            std::string::npos);
  EXPECT_EQ(call<u32>(0x2259d0, 0, 7), 1u);
}

TEST_F(WorldLookups, ItemsByNameAndIndexAndRecords) {
  Portals w(3, {});
  const u32 world96 = w.alloc(2 * REC96_BYTES), item96 = w.alloc(REC96_BYTES);
  w.w32(WD_REC96, world96);
  w.w32(w.item_offsets[1] + WI_REC96, item96);
  w.w32(w.item_offsets[1] + WI_REC96_COUNT, 1);
  w.finish();
  place_and_set_up(w);
  constexpr u32 TEXT = 0x700000;
  for (auto [name, index] : {std::pair{"b", 1}, {"c", 2}, {"a", 0}, {"zz", 0}, {"", 0}}) {
    put_string(TEXT, name);
    EXPECT_EQ(call<s32>(0x224f00, TEXT), index) << name;
  }
  EXPECT_EQ(call<u32>(0x224ee0, 2), at(w.item_offsets[2]));
  EXPECT_EQ(call<u32>(0x225960, -1, 0), at(world96));
  EXPECT_EQ(call<u32>(0x225960, -1, 1), at(world96) + 96);
  EXPECT_EQ(call<u32>(0x225960, 1, 0), at(item96));
  EXPECT_EQ(call<u32>(0x225960, 1, -1), 0u);
  EXPECT_EQ(call<u32>(0x225960, -1, -5), 0u);
}

TEST_F(WorldLookups, RampsMoveValueSpeedAndPhase) {
  call<void>(0x220ca0, 0);
  EXPECT_EQ(get_u32(WORLD_RAMP_ARRAY), 0u);
  EXPECT_EQ(get_u32(WORLD_RAMP_COUNT), 0u);
  call<void>(0x220e30, 1.0f);  // nothing to step

  call<void>(0x220ca0, 3);
  EXPECT_EQ(get_u32(WORLD_RAMP_CAPACITY), 3u);
  const u32 r = get_u32(WORLD_RAMP_ARRAY);
  call<void>(0x220ce0, 11u, 2.0f, 0.0f);
  call<void>(0x220ce0, 12u, 0.0f, MATH_TWO_PI);
  call<void>(0x220ce0, 13u, 0.0f, -1.0f);
  EXPECT_EQ(get_u32(WORLD_RAMP_COUNT), 3u);
  EXPECT_EQ(get_u32(r + RAMP_KEY), 11u);
  EXPECT_EQ(get_f32(r + RAMP_ELAPSED), -1.0f);
  EXPECT_EQ(get_f32(r + RAMP_SPEED_ELAPSED), -1.0f);
  // A value ramp of 0.5 s to 7 at rate 10, stepped by 0.2 s.
  put_f32(r + RAMP_DURATION, 0.5f);
  put_f32(r + RAMP_TARGET, 7.0f);
  put_f32(r + RAMP_RATE, 10.0f);
  put_f32(r + RAMP_ELAPSED, 0.0f);
  f32 value = 2.0f, elapsed = 0.0f;
  for (int step = 0; step < 2; ++step) {
    call<void>(0x220e30, 0.2f);
    elapsed = fpu_add(elapsed, 0.2f);
    value = fpu_add(value, fpu_mul(0.2f, 10.0f));
    EXPECT_EQ(get_f32(r + RAMP_ELAPSED), elapsed);
    EXPECT_EQ(get_f32(r + RAMP_VALUE), value);
  }
  call<void>(0x220e30, 0.2f);
  EXPECT_EQ(get_f32(r + RAMP_ELAPSED), -1.0f);
  EXPECT_EQ(get_f32(r + RAMP_VALUE), 7.0f);
  // Phases after three steps (0.6 s in all): speed 2 pi turns whole turns away; speed -1 goes
  // below 0 and stays above -2 pi.
  const f32 p1 = get_f32(r + RAMP_BYTES + RAMP_PHASE), p2 = get_f32(r + 2 * RAMP_BYTES + RAMP_PHASE);
  EXPECT_GE(p1, 0.0f);
  EXPECT_LT(p1, MATH_TWO_PI);
  EXPECT_LT(p2, 0.0f);
  EXPECT_GT(p2, -MATH_TWO_PI);
  // Exactly: one step of 1 s at speed 2 pi from phase 0.
  put_f32(r + RAMP_BYTES + RAMP_PHASE, 0.0f);
  call<void>(0x220e30, 1.0f);
  const f32 p = MATH_TWO_PI;
  const f32 expect = fpu_sub(p, fpu_mul(MATH_TWO_PI, fpu_cvt_s(fpu_cvt_w(fpu_mul(p, MATH_INV_TWO_PI)))));
  EXPECT_EQ(f32_bits(get_f32(r + RAMP_BYTES + RAMP_PHASE)), f32_bits(expect));
  // The speed ramp moves the speed the same way.
  put_f32(r + RAMP_SPEED_DURATION, 1.0f);
  put_f32(r + RAMP_SPEED_TARGET, 3.0f);
  put_f32(r + RAMP_SPEED_RATE, 1.0f);
  put_f32(r + RAMP_SPEED_ELAPSED, 0.0f);
  call<void>(0x220e30, 0.5f);
  EXPECT_EQ(get_f32(r + RAMP_SPEED), 0.5f);
  call<void>(0x220e30, 0.75f);
  EXPECT_EQ(get_f32(r + RAMP_SPEED), 3.0f);
  EXPECT_EQ(get_f32(r + RAMP_SPEED_ELAPSED), -1.0f);
}

// Tables the heap had no room for take nothing: the ramps and the visit entries write nothing
// from address 0 up.
TEST_F(WorldLookups, TablesTheHeapCouldNotGiveTakeNothing) {
  for (u32 a = 0; a < 1024; a += 4) put_u32(a, 0xdeadbeef);
  put_u32(HEAP_FREE_WORD, 0);
  call<void>(0x220ca0, 3);
  EXPECT_EQ(get_u32(WORLD_RAMP_ARRAY), 0u);
  for (u32 key : {11u, 12u, 13u}) call<void>(0x220ce0, key, 2.0f, 1.0f);
  EXPECT_EQ(get_u32(WORLD_RAMP_COUNT), 0u);
  call<void>(0x220e30, 0.5f);
  // The visit list of a world of 5 items, and an item of index 3 marked visible.
  constexpr u32 DATA = 0x700000, ITEM = 0x700100;
  put_u32(DATA + WD_ITEM_COUNT, 5);
  put_u32(ITEM + WI_INDEX, 3);
  const u32 list = WORLD_STATE + WS_VISIT_LIST;
  call<void>(0x226390, list, DATA);
  EXPECT_EQ(get_u32(list + WS_VISIT_ENTRIES - WS_VISIT_LIST), 0u);
  EXPECT_EQ(get_u32(list + WS_VISIT_COUNT - WS_VISIT_LIST), 0u);
  call<void>(0x226490, list, ITEM, 2);
  call<void>(0x226430, list);
  for (u32 a = 0; a < 1024; a += 4) EXPECT_EQ(get_u32(a), 0xdeadbeefu) << a;
}

TEST_F(WorldLookups, PhaseRowsAndTheWorldClock) {
  constexpr u32 SEED = 0x3991bc;
  put_u32(SEED, 12345);
  put_f32(WORLD_CLOCK, 9.0f);
  call<void>(0x22a5f0);
  put_u32(SEED, 12345);
  for (u32 i = 0; i < 8; ++i) {
    f32 a[3];
    for (f32& v : a) v = fpu_sub(fpu_mul(MATH_TWO_PI, call<f32>(0x1b7180)), MATH_PI);
    const test::Vec4 row = get_vec4(WORLD_WAVE_PHASES + 16 * i);
    EXPECT_EQ(row, (test::Vec4{a[2], a[1], a[0], 0.0f})) << i;
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(row[k], -MATH_PI);
      EXPECT_LE(row[k], MATH_PI);
    }
  }
  EXPECT_EQ(get_f32(WORLD_CLOCK), 0.0f);
  EXPECT_EQ(get_f32(DRAW_WAVE_SCALE_CACHE), -1.0f);
  const test::Vec4 before = get_vec4(WORLD_WAVE_PHASES + 16 * 3);
  put_f32(DRAW_WAVE_SCALE_CACHE, 5.0f);
  call<void>(0x22a6f0, 0.5f);
  const f32 s = fpu_mul(0.5f, MATH_PI);
  EXPECT_EQ(get_vec4(WORLD_WAVE_PHASES + 16 * 3),
            (test::Vec4{fpu_add(before[0], s), fpu_add(before[1], s), fpu_add(before[2], s), 0.0f}));
  EXPECT_EQ(get_f32(WORLD_CLOCK), 0.5f);
  EXPECT_EQ(get_f32(WORLD_FRAME_TIME), 0.5f);
  EXPECT_EQ(get_f32(DRAW_WAVE_SCALE_CACHE), -1.0f);
}

TEST_F(WorldLookups, PackedCounterAndNamedTables) {
  constexpr u32 REC = 0x700000;
  struct Case {
    u32 before;
    u32 after_up, after_tick, positive;
  } cases[] = {{0x00abcdef, 0x01abcdef, 0x00abcdef, 0},
               {0x7f000001, 0x80000001, 0x7e000001, 1},
               {0x80000001, 0x80000001, 0x7f000001, 1},
               {0xff123456, 0xff123456, 0xfe123456, 1}};
  for (const Case& k : cases) {
    put_u32(REC + 32, k.before);
    EXPECT_EQ(call<u32>(0x226920, REC), k.positive);
    call<void>(0x2268c0, REC);
    EXPECT_EQ(get_u32(REC + 32), k.after_up);
    put_u32(REC + 32, k.before);
    call<void>(0x2268f0, REC);
    EXPECT_EQ(get_u32(REC + 32), k.after_tick);
  }

  constexpr u32 TABLE = 0x701000, ENTRIES = 0x702000, TEXT = 0x703000;
  put_u32(TABLE + NAMED_TABLE_COUNT, 3);
  put_u32(TABLE + NAMED_TABLE_ENTRIES, ENTRIES);
  put_string(ENTRIES, "door");
  put_string(ENTRIES + 36, "lamp");
  put_string(ENTRIES + 72, "lamp");
  for (auto [name, index] : {std::pair{"lamp", 1}, {"door", 0}, {"gate", -1}}) {
    put_string(TEXT, name);
    EXPECT_EQ(call<s32>(0x226c70, TABLE, TEXT), index);
    EXPECT_EQ(call<u32>(0x226cf0, TABLE, TEXT), index < 0 ? 0u : ENTRIES + 36 * u32(index));
  }
  put_u32(TABLE + NAMED_TABLE_COUNT, 0);
  EXPECT_EQ(call<s32>(0x226c70, TABLE, TEXT), -1);
}

}  // namespace
}  // namespace world_test
