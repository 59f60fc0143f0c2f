// The tracked-object gauges as they reach the GS: the share shown for one object or a pair, how
// long it has stood still, the images and the bar, and the three entries of the slot class.
#include "guest/small_systems/track_slots.h"
#include "tests/guest/state_classes_1/hud_fixture.h"

namespace hud_test {
namespace track_slots_test {

constexpr u32 SLOT = 0x5c7280, FRAME_IMAGE = 0x5db000, ICON_IMAGE = 0x5db100;
constexpr u32 FIRST = 0x610000, SECOND = 0x618000, ST50_OBJ = 0x620000;
constexpr u32 CTOR = 0x2d1940, RESET = 0x2d11b0, TICK = 0x2d11f0;

// Each test gets one slot built by the constructor and then made visible by hand at (100, 200).
// The two table entries must be planted before the constructor runs, because it dispatches its
// reset through that table.
class TrackSlots : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    put_u32(TRKS_VTABLE + 8, TICK);
    put_u32(TRKS_VTABLE + TRKS_OP_RESET, RESET);
    EXPECT_EQ(call<u32>(CTOR, SLOT), SLOT);
    // The reset leaves the slot hidden, so without this byte no test would see a bar.
    put_u8(SLOT + TRKS_VISIBLE, 1);
    put_words(SLOT + TRKS_X, {100, 200});
  }
  // The class word picks where the gauge lies in the object; current stands 4 bytes into the gauge
  // and the maximum right behind it.
  void large(u32 o, s32 current, s32 max) {
    put_u32(o + GOBJ_DESCRIPTOR, TRKS_LOBJ_CLASS);
    put_words(o + TRKS_LOBJ_GAUGE + 4, {u32(current), u32(max)});
  }
  void base1(u32 o, s32 current, s32 max) {
    put_u32(o + GOBJ_DESCRIPTOR, TRKS_STB1_CLASS);
    put_words(o + TRKS_STB1_GAUGE + 4, {u32(current), u32(max)});
  }
  // Leaving out the second object writes 0 over it, which also drops the partner of a previous
  // case.
  void track(u32 first, u32 second = 0) { put_words(SLOT + TRKS_FIRST, {first, second}); }
  void tick(f32 step) { call<void>(TICK, SLOT, step); }
  static u32 bar(u32 alpha) { return gs_alpha(alpha << 24 | 220u); }
};

TEST_F(TrackSlots, ConstructedThroughItsOwnReset) {
  EXPECT_EQ(get_u32(SLOT), TRKS_VTABLE);
  EXPECT_EQ(get_u32(SLOT + TRKS_NEXT), 0u);
  put_u32(SLOT + TRKS_WORD, 77);
  // Dirty values go in first, so the checks below show what the reset itself writes.
  put_u32(SLOT + TRKS_FIRST, FIRST);
  put_f32(SLOT + TRKS_SHOWN, 0.25f);
  call<void>(RESET, SLOT);
  EXPECT_EQ(get_u32(SLOT + TRKS_FIRST), 0u);
  EXPECT_EQ(get_u8(SLOT + TRKS_VISIBLE), 0u);
  EXPECT_EQ(get_f32(SLOT + TRKS_SHOWN), 1.0f);
  EXPECT_EQ(get_f32(SLOT + TRKS_OPACITY), 1.0f);
  EXPECT_EQ(get_f32(SLOT + TRKS_SCALE), 1.0f);
  EXPECT_EQ(get_u32(SLOT + TRKS_WORD), 77u);  // kept
}

TEST_F(TrackSlots, ShareOfOneObjectOrAPair) {
  struct Case {
    const char* name;
    std::function<void()> plant;
    u8 style;
    Rect bar;
  };
  // A full bar is 56 wide, or 148 in the wide style. 30 of 120 is a quarter: 14 or 37. The partner
  // caps the current value but not the maximum: min(80, 50) of 100 gives 28. A summed pair gives
  // 50 of 150, a third of 56, rounded to 19.
  const Case cases[] = {
      {"large object 30 of 120", [&] { large(FIRST, 30, 120); track(FIRST); }, 0,
       {133, 251, 14, 7, bar(255)}},
      {"the wide style", [&] { large(FIRST, 30, 120); track(FIRST); }, 1, {155, 235, 37, 6, bar(255)}},
      {"capped by a ScriptType09 partner", [&] {
         large(FIRST, 80, 100);
         large(SECOND, 50, 500);
         put_u32(SECOND + GOBJ_DESCRIPTOR, TRKS_ST09_CLASS);
         track(FIRST, SECOND);
       }, 0, {133, 251, 28, 7, bar(255)}},
      {"a large object and a ScriptTypeBase1 summed", [&] {
         large(FIRST, 40, 100);
         base1(SECOND, 10, 50);
         track(FIRST, SECOND);
       }, 0, {133, 251, 19, 7, bar(255)}},
      {"no maximum: an empty bar", [&] { base1(FIRST, 5, 0); track(FIRST); }, 0, {133, 251, 0, 7, bar(255)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.plant();
    put_u8(SLOT + TRKS_STYLE, k.style);
    // A step of 0 draws the gauge without moving the still time.
    tick(0.0f);
    EXPECT_EQ(rects(), std::vector<Rect>{k.bar});
  }
}

TEST_F(TrackSlots, StillTimeGrowsUntilTheShareChanges) {
  large(FIRST, 50, 100);
  track(FIRST);
  tick(0.25f);  // 0.5 after the reset's 1.0: a change
  EXPECT_EQ(get_f32(SLOT + TRKS_STILL), 0.0f);
  EXPECT_EQ(get_f32(SLOT + TRKS_SHOWN), 0.5f);
  tick(0.25f);
  tick(0.5f);
  EXPECT_EQ(get_f32(SLOT + TRKS_STILL), 0.75f);
  // Only the current value changes, so the share falls from 0.5 to 0.4 and the still time starts
  // again.
  put_u32(FIRST + TRKS_LOBJ_GAUGE + 4, 40);
  tick(0.25f);
  EXPECT_EQ(get_f32(SLOT + TRKS_STILL), 0.0f);
  EXPECT_EQ(get_f32(SLOT + TRKS_SHOWN), 0.4f);
  // Takes away what the earlier ticks drew, so that the empty check below sees the next tick
  // alone.
  rects();
  // Nothing of a class without a gauge: no drawing and the clock stands.
  put_u32(FIRST + GOBJ_DESCRIPTOR, 0x382710);
  tick(0.25f);
  EXPECT_TRUE(rects().empty());
  EXPECT_EQ(get_f32(SLOT + TRKS_STILL), 0.0f);
  EXPECT_EQ(get_f32(SLOT + TRKS_SHOWN), 0.4f);
}

TEST_F(TrackSlots, ImagesAndOpacity) {
  large(FIRST, 60, 60);
  track(FIRST);
  image(FRAME_IMAGE, 64, 32);
  image(ICON_IMAGE, 16, 20);
  put_f32(SLOT + TRKS_OPACITY, 0.5f);
  // Each image and the bar send two corners: 6 for all three, 4 without the icon. An icon without
  // a frame is not drawn, which leaves 2.
  struct Case {
    const char* name;
    u32 frame, icon;
    size_t corners;
  } cases[] = {{"frame and icon", FRAME_IMAGE, ICON_IMAGE, 6},
               {"frame only", FRAME_IMAGE, 0, 4},
               {"icon only: the bar alone", 0, ICON_IMAGE, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_words(SLOT + TRKS_FRAME, {k.frame, k.icon});
    tick(0.0f);
    const std::vector<GsWrite> w = sent();
    const auto c = draw2d_test::corners(w);
    ASSERT_EQ(c.size(), k.corners);
    // Alpha 127: textured corners reach the GS at a quarter, the bar at a half.
    for (size_t i = 0; i + 2 < c.size(); ++i) EXPECT_EQ(c[i].colour >> 24, (127u + 1) >> 2) << i;
    EXPECT_EQ(c[c.size() - 2].colour, bar(127));
    if (k.corners == 6) {
      // The frame ends at the slot position plus its own size, (100 + 64, 200 + 32). The icon
      // starts 9 in from the slot and covers 41 by 41 whatever its image size.
      EXPECT_EQ(std::pair(c[1].x, c[1].y), std::pair(164u, 232u));
      EXPECT_EQ(std::pair(c[2].x, c[2].y), std::pair(109u, 209u));
      EXPECT_EQ(std::pair(c[3].x, c[3].y), std::pair(150u, 250u));
      const auto uv = uvs(w);
      EXPECT_EQ(uv[2], std::pair(16u, 0u));  // mirrored
      EXPECT_EQ(uv[3], std::pair(0u, 20u));
    }
  }
}

TEST_F(TrackSlots, ScriptType50AnswersThroughItsOperation) {
  constexpr u32 ST50_TABLE = 0x5dc000, LINKED = 0x628000;
  put_u32(ST50_OBJ + GOBJ_DESCRIPTOR, TRKS_ST50_CLASS);
  put_u32(ST50_OBJ + GOBJ_VTABLE, ST50_TABLE);
  put_u32(ST50_TABLE + TRKS_ST50_OP_GAUGE, 0x2e15d0);  // its gauge query
  // The query follows the word at 228 to the linked object and takes its word at 208 as the
  // current value; a quarter of 56 is the 14 expected below.
  put_u32(ST50_OBJ + 228, LINKED);
  put_u32(LINKED + 208, 25);
  track(ST50_OBJ);
  tick(0.0f);
  EXPECT_EQ(rects(), (std::vector<Rect>{{133, 251, 14, 7, bar(255)}}));  // 25 of 100
}

}  // namespace track_slots_test
}  // namespace hud_test
