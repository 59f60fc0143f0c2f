// The HUD module: its reset at world start, the layout and fade of the per-frame pass, the
// countdown, the entry points, and the corner image.
#include <functional>
#include <string>

#include "guest/small_systems/hud_centre_panel.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"
#include "tests/guest/state_classes_1/hud_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/null_page.h"

namespace hud_test {
namespace hud_module_test {

constexpr u32 RESET = 0x29e1a0, LAYOUT = 0x29e410, DRAW = 0x29e8a0, ACTIVITY = 0x2a1980,
              BIND = 0x29e950, CLEAR = 0x29e9c0, SHOWN = 0x29e9e0, FIND = 0x29ea00,
              ARM = 0x29e940, IDLE_RESET = 0x29e890, CORNER_TICK = 0x2a3c30, CORNER_CTOR = 0x2a3ce0;
constexpr u32 VIDEO_X0 = 0x3999dc, VIDEO_Y0 = 0x3999e0;
constexpr u32 CENTRE_A = 0x5d5000, CENTRE_B = 0x5d5100, CENTRE_C = 0x5d5200, CORNER = 0x5d5300;
constexpr u32 OUT = 0x5d6000;

class HudModule : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    put_u32(VIDEO_X0, 32);
    put_u32(VIDEO_Y0, 16);
  }
  std::vector<u32> ticklist() {
    std::vector<u32> out;
    for (u32 n = get_u32(TICKLIST_HEAD); n != 0 && out.size() < 16; n = get_u32(n + TICK_NEXT)) out.push_back(n);
    return out;
  }
};

TEST_F(HudModule, ResetTakesTheFirstEntryFoundAndSetsUpWhatItsIdsGive) {
  const test::ScriptImage script = natives_image();
  for (u32 i = 0; i < HUDM_TEXT_COUNT; ++i) put_u8(HUDM_TEXTS + 12 * i + HTXT_IN_USE, 1);
  put_u32(HUDM_SLOTS + 60 + HTSLOT_TRACKED, 0x1234);
  put_f32(HUDM_SLOTS + 60 + HTSLOT_FADE, 0.3f);
  put_f32(HUDM_IDLE, 9.0f);
  put_u8(HUDM_CORNER_REQUEST, 1);
  image(CENTRE_A, 32, 16);
  image(CENTRE_B, 8, 8);
  image(CORNER, 16, 16);
  // (8, 0) and (8, 2) only: (8, 2) is looked for before (8, 0). 7015 is missing there.
  keyed({{0, {{HUDM_ID_CENTRE_A, 0x999}}},
         {2, {{HUDM_ID_CENTRE_A, CENTRE_A}, {HUDM_ID_CENTRE_B, CENTRE_B}, {HUDM_ID_CORNER, CORNER}}}});
  call<void>(RESET);
  EXPECT_EQ(get_u32(HUDM_TABLE_ENTRY), KEY_RECORDS + KEY_RECORD_BYTES);
  EXPECT_EQ(get_u32(HCP_FRAME + HPS_IMAGE), CENTRE_A);
  EXPECT_EQ(get_u32(HCP_ICON + HPS_IMAGE), CENTRE_B);
  EXPECT_EQ(get_u32(HCP_EMBLEM + HPS_IMAGE), 0u);
  EXPECT_EQ(get_u8(HUDM_CENTRE_IMAGE + HCP_VISIBLE), 1u);
  EXPECT_EQ(get_f32(HUDM_CENTRE_IMAGE + HCP_X), 180.0f);
  EXPECT_EQ(get_f32(HUDM_CENTRE_IMAGE + HCP_Y), 55.0f);
  EXPECT_EQ(get_u32(HUDM_CORNER_IMAGE + HCRN_IMAGE), CORNER);
  EXPECT_EQ(get_u32(HUDM_CORNER_VALUE), CORNER);
  EXPECT_EQ(get_u8(HUDM_CORNER_PRESENT), 1u);
  EXPECT_EQ(get_u8(HUDM_CORNER_REQUEST), 0u);
  EXPECT_EQ(get_f32(HUDM_IDLE), 0.0f);
  // Newest first: the four slots after the corner image; the centre image is not listed.
  const u32 s0 = HUDM_SLOTS;
  EXPECT_EQ(ticklist(), (std::vector<u32>{s0 + 180, s0 + 120, s0 + 60, s0, HUDM_CORNER_IMAGE}));
  // Each slot reset: free, hidden, at full share and opacity.
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(get_u32(s0 + 60 * i + HTSLOT_TRACKED), 0u) << i;
    EXPECT_EQ(get_f32(s0 + 60 * i + HTSLOT_FADE), 1.0f) << i;
  }
  for (u32 i = 0; i < HUDM_TEXT_COUNT; ++i) EXPECT_EQ(get_u8(HUDM_TEXTS + 12 * i + HTXT_IN_USE), 0u) << i;
  EXPECT_TRUE(natives_bound(script));  // the HUD's natives registered
  // Two constructed panels on the heap.
  for (u32 i = 0; i < 2; ++i) {
    const u32 p = get_u32(HUDM_PANELS + 4 * i);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(get_u32(p + HPNL_WIDGET), UI_ANIM_IMAGE_VT);
    EXPECT_EQ(get_u8(p + HPNL_SHOWN), 1u);
    EXPECT_EQ(get_u32(p + HPNL_OWNER), 0u);
    EXPECT_EQ(get_f32(p + HPNL_REF_HEALTH), 1000.0f);
    EXPECT_EQ(get_f32(p + HPNL_BAR_W), 100.0f);
    EXPECT_EQ(get_f32(p + HPNL_GLOW_SPEED), 2.0f);
  }
  EXPECT_NE(get_u32(HUDM_PANELS), get_u32(HUDM_PANELS + 4));
}

TEST_F(HudModule, ResetWithoutAnEntryOnlyListsTheSlots) {
  call<void>(RESET);
  EXPECT_EQ(get_u32(HUDM_TABLE_ENTRY), 0u);
  EXPECT_EQ(ticklist().size(), 4u);
  EXPECT_EQ(get_u8(HUDM_CORNER_PRESENT), 0u);
  // All three centre images present: the centre image is listed too.
  image(CENTRE_A, 32, 16);
  keyed({{1, {{HUDM_ID_CENTRE_A, CENTRE_A}, {HUDM_ID_CENTRE_B, CENTRE_A}, {HUDM_ID_CENTRE_C, CENTRE_A}}}});
  call<void>(RESET);
  EXPECT_EQ(get_u32(HUDM_TABLE_ENTRY), KEY_RECORDS);
  EXPECT_EQ(ticklist().size(), 5u);  // the slots stay where they are
  EXPECT_EQ(ticklist().front(), HUDM_CENTRE_IMAGE);
}

TEST_F(HudModule, LayoutPlacesPanelsSlotsAndBarInTheSafeRectangle) {
  panels();
  for (u32 i : {1u, 3u}) {
    put_u32(HUDM_SLOTS + 60 * i + HTSLOT_TRACKED, 0x700000 + i);
    put_f32(HUDM_SLOTS + 60 * i + HTSLOT_ACTIVITY, 1.0f);
  }
  put_u8(HUDM_SLOTS + HTSLOT_VISIBLE, 1);
  put_u8(HUDM_CORNER_REQUEST, 1);
  put_u32(HUDM_CORNER_DX, 5);
  call<void>(LAYOUT, 0.25f);
  // X0 32, X1 608, Y0 16, Y1 432 on the 640 x 448 display: scale 0.75.
  EXPECT_EQ((std::vector<s32>{s32(get_u32(HUDM_X0)), s32(get_u32(HUDM_X1)), s32(get_u32(HUDM_Y0)),
                              s32(get_u32(HUDM_Y1)), s32(get_u32(HUDM_SAFE_W)), s32(get_u32(HUDM_SAFE_H))}),
            (std::vector<s32>{32, 608, 16, 432, 576, 416}));
  EXPECT_EQ((std::vector<u32>{get_u32(HUDM_POSITIONS), get_u32(HUDM_POSITIONS + 4),
                              get_u32(HUDM_POSITIONS + 8), get_u32(HUDM_POSITIONS + 12)}),
            (std::vector<u32>{52, 374, 396, 374}));
  for (u32 p : {PANEL0, PANEL1}) {
    EXPECT_EQ(get_f32(p + HPNL_SCALE), 0.75f);
    EXPECT_EQ(get_f32(p + HPNL_BAR_X), 221.5f);
    EXPECT_EQ(get_f32(p + HPNL_BAR_Y), 403.25f);
    EXPECT_EQ(get_f32(p + HPNL_BAR_W), 197.0f);
    EXPECT_EQ(get_f32(p + HPNL_FADE), 1.0f);
  }
  EXPECT_EQ(get_u8(PANEL0 + HPNL_SPLIT_ON), 1u);
  EXPECT_EQ(get_u8(PANEL1 + HPNL_SPLIT_ON), 0u);
  // Occupied slots stack from the corner without gaps: d = 15, rows 48 + 20 apart.
  EXPECT_EQ(get_u8(HUDM_SLOTS + HTSLOT_VISIBLE), 0u);
  EXPECT_EQ((std::vector<u32>{get_u32(HUDM_SLOTS + 60 + HTSLOT_X), get_u32(HUDM_SLOTS + 60 + HTSLOT_Y),
                              get_u32(HUDM_SLOTS + 180 + HTSLOT_X), get_u32(HUDM_SLOTS + 180 + HTSLOT_Y)}),
            (std::vector<u32>{47, 31, 47, 99}));
  EXPECT_EQ(get_f32(HUDM_SLOTS + 180 + HTSLOT_SCALE), 0.75f);
  EXPECT_EQ(get_u8(HUDM_CORNER_IMAGE + HCRN_VISIBLE), 1u);
  EXPECT_EQ(get_f32(HUDM_CORNER_IMAGE + HCRN_X), 37.0f);
  EXPECT_EQ(get_f32(HUDM_CORNER_IMAGE + HCRN_Y), 16.0f);
  EXPECT_EQ(get_u8(HUDM_CORNER_REQUEST), 0u);
  EXPECT_EQ(get_f32(HUDM_IDLE), 0.25f);
  EXPECT_EQ(get_f32(HUDM_CENTRE_IMAGE + HCP_SCALE), 0.75f);
  EXPECT_EQ(get_f32(HUDM_CENTRE_IMAGE + HCP_X), 320.0f);
  EXPECT_EQ(get_f32(HUDM_CENTRE_IMAGE + HCP_Y), 16.0f + 416.0f * 0.1227678582f);
  // A shown panel hidden, or the first active object linked: no split bar.
  put_u8(PANEL1 + HPNL_SHOWN, 0);
  call<void>(LAYOUT, 0.0f);
  EXPECT_EQ(get_u8(PANEL0 + HPNL_SPLIT_ON), 0u);
  put_u8(PANEL1 + HPNL_SHOWN, 1);
  players(OWNER0, 0);
  put_u32(OWNER0 + LO_SWITCH_VALUE, 1);
  call<void>(LAYOUT, 0.0f);
  EXPECT_EQ(get_u8(PANEL0 + HPNL_SPLIT_ON), 0u);
}

TEST_F(HudModule, FadeFollowsTheLeastIdleTimeOverSixSeconds) {
  struct Case {
    f32 idle, panel_idle, slot_time;
    bool owned;
    f32 alpha;
  };
  const Case cases[] = {
      {6.5f, 0.0f, 9.0f, false, 0.5f},  // an unowned panel does not count
      {6.0f, 0.0f, 9.0f, false, 1.0f},  // exactly six: not faded
      {8.0f, 7.0f, 9.0f, true, 0.0f},
      {8.0f, 6.25f, 9.0f, true, 0.75f},  // the owned panel's idle clock
      {8.0f, 9.0f, -1.0f, true, 1.0f},   // an occupied slot counts whatever its sign
  };
  for (const Case& k : cases) {
    panels();
    put_u32(PANEL0 + HPNL_OWNER, k.owned ? OWNER0 : 0);
    put_f32(PANEL0 + HPNL_IDLE, k.panel_idle);
    put_u32(HUDM_SLOTS + HTSLOT_TRACKED, 0x700000);
    put_f32(HUDM_SLOTS + HTSLOT_ACTIVITY, k.slot_time);
    put_f32(HUDM_IDLE, k.idle);
    put_u8(PANEL1 + HPNL_SHOWN, 0);
    call<void>(LAYOUT, 0.0f);
    EXPECT_EQ(get_f32(PANEL0 + HPNL_FADE), k.alpha) << k.idle << " " << k.panel_idle;
    EXPECT_EQ(get_f32(HUDM_SLOTS + HTSLOT_FADE), k.alpha);
    EXPECT_EQ(get_f32(PANEL1 + HPNL_FADE), 1.0f);  // not shown: not faded
  }
}

TEST_F(HudModule, DrawPassRunsTheCountdownDownWhilePositive) {
  panels();
  for (f32 start : {3.25f, 0.0f, -0.5f}) {
    put_f32(HUDM_COUNTDOWN, start);
    call<void>(DRAW, 0.5f);
    EXPECT_EQ(get_f32(HUDM_COUNTDOWN), start > 0.0f ? start - 0.5f : start);
  }
  call<void>(ARM);
  EXPECT_EQ(get_f32(HUDM_COUNTDOWN), 3.25f);
  put_f32(HUDM_IDLE, 4.0f);
  call<void>(IDLE_RESET);
  EXPECT_EQ(get_f32(HUDM_IDLE), 0.0f);
}

TEST_F(HudModule, EntryPointsOnThePanels) {
  panels();
  put_words(HUDM_POSITIONS, {52, 374, 396, 375});
  put_f32(PANEL1 + HPNL_IDLE, 2.5f);
  EXPECT_EQ(call<f32>(ACTIVITY, PANEL1), -1.0f);
  call<void>(BIND, 1u, OWNER1);
  EXPECT_EQ(get_u32(PANEL1 + HPNL_OWNER), OWNER1);
  EXPECT_EQ(get_f32(PANEL1 + HPNL_REF_HEALTH), 0.0f);  // no profile entries
  EXPECT_EQ(get_f32(PANEL1 + HPNL_REF_SECOND), 100.0f);
  put_f32(PANEL1 + HPNL_IDLE, 2.5f);
  EXPECT_EQ(call<f32>(ACTIVITY, PANEL1), 2.5f);
  // Found by owner; an object of no panel leaves the outputs alone; 0 finds an unowned panel.
  struct Case {
    u32 object, found, x, y;
  };
  for (const Case& k : {Case{OWNER1, 1, 396, 375}, Case{OWNER0, 0, 7, 7}, Case{0, 1, 52, 374}}) {
    put_words(OUT, {7, 7});
    EXPECT_EQ(call<u32>(FIND, k.object, OUT, OUT + 4), k.found);
    EXPECT_EQ(get_u32(OUT), k.x);
    EXPECT_EQ(get_u32(OUT + 4), k.y);
  }
  call<void>(CLEAR, 1u);
  EXPECT_EQ(get_u32(PANEL1 + HPNL_OWNER), 0u);
  call<void>(SHOWN, 0u, 0u);
  EXPECT_EQ(get_u8(PANEL0 + HPNL_SHOWN), 0u);
  // A panel the heap could not give is passed over.
  put_u32(HUDM_PANELS + 4, 0);
  call<void>(BIND, 1u, OWNER1);
  call<void>(SHOWN, 1u, 1u);
  call<void>(LAYOUT, 0.0f);
  EXPECT_EQ(get_u32(HUDM_POSITIONS + 8), 396u);
}

// A panel index is a player index: one past the two panels names the module's other globals,
// which hold no panel; a binding, an unbinding or a showing of it changes nothing (one line). A
// panel bound to no owner reads no owner's player index.
TEST_F(HudModule, APanelIndexPastTheTwoPanelsAndABindingToNoOwner) {
  constexpr u32 DECOY = 0x5d7000;  // where a word past the panels would lead
  panels();
  keyed({{0, {}}});
  const struct {
    u32 index;
    const char* what;
  } indices[] = {{2, "2"}, {3, "3"}, {0xffffffff, "-1"}, {0x7fffffff, "0x7fffffff"}};
  const struct {
    const char* what;
    std::function<void(u32)> run;
  } ops[] = {
      {"bind", [&](u32 i) { call<void>(BIND, i, OWNER1); }},
      {"clear", [&](u32 i) { call<void>(CLEAR, i); }},
      {"shown", [&](u32 i) { call<void>(SHOWN, i, 0u); }},
  };
  testing::internal::CaptureStderr();
  host::diag_limits_reset();
  for (const auto& k : indices) {
    for (const auto& op : ops) {
      SCOPED_TRACE(std::string(op.what) + " " + k.what);
      for (u32 w = 0; w < HPNL_BYTES; w += 4) put_u32(DECOY + w, 0xcdcdcdcd);
      const u32 word = HUDM_PANELS + 4 * k.index;
      const bool plantable = word >= 0x300000 && word < 0x2000000;
      if (plantable) put_u32(word, DECOY);
      op.run(k.index);
      for (u32 w = 0; w < HPNL_BYTES; w += 4) EXPECT_EQ(get_u32(DECOY + w), 0xcdcdcdcdu) << w;
      EXPECT_EQ(get_u32(PANEL0 + HPNL_OWNER), 0u);
      EXPECT_EQ(get_u32(PANEL1 + HPNL_OWNER), 0u);
    }
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[hud] a binding of panel 2: there are two panels"), std::string::npos) << err;
  const test::NullPageExpected page;
  EXPECT_TRUE(test::low_memory_kept([&] { call<void>(0x29f290, PANEL1, 0u); }));
  EXPECT_EQ(page.reached(), 0u);
  EXPECT_EQ(get_u32(PANEL1 + HPNL_OWNER), 0u);
}

TEST_F(HudModule, CornerImageDrawsOnlyWhenVisibleWithASurface) {
  EXPECT_EQ(call<u32>(CORNER_CTOR, HUDM_CORNER_IMAGE), HUDM_CORNER_IMAGE);
  EXPECT_EQ(get_u32(HUDM_CORNER_IMAGE), HCRN_VT);
  image(CORNER, 16, 8);
  put_u32(HUDM_CORNER_IMAGE + HCRN_IMAGE, CORNER);
  put_f32(HUDM_CORNER_IMAGE + HCRN_X, -0.5f);
  put_f32(HUDM_CORNER_IMAGE + HCRN_Y, 20.75f);
  call<void>(CORNER_TICK, HUDM_CORNER_IMAGE, 0.0f);
  EXPECT_TRUE(sent().empty());
  put_u8(HUDM_CORNER_IMAGE + HCRN_VISIBLE, 1);
  call<void>(CORNER_TICK, HUDM_CORNER_IMAGE, 0.0f);
  // The image unscaled at the truncated position (the Surface is 64 x 32).
  const auto c = draw2d_test::corners(sent());
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ((std::vector<u32>{c[0].x, c[0].y, c[1].x, c[1].y}), (std::vector<u32>{0, 20, 64, 52}));
  image(CORNER, 16, 8, false);
  call<void>(CORNER_TICK, HUDM_CORNER_IMAGE, 0.0f);
  EXPECT_TRUE(sent().empty());
}

TEST_F(HudModule, ACornerImageWhoseSurfaceFileIsShorterThanItsHeaderIsNotDrawn) {
  // The corner image's Surface where a pack resource of 16 bytes starts, the rest of its header
  // in the next resource's bytes: acquiring its texture would write GS addresses there. It is
  // not drawn, with one line, and nothing past its 16 bytes changes.
  constexpr u32 FILE_BYTES = 16;
  call<u32>(CORNER_CTOR, HUDM_CORNER_IMAGE);
  test::plant_holder(CORNER, RES_CLASS_SURFACE, draw2d_test::TEXTURE, IMAGE_VT);
  sizes[CORNER] = {16, 8};
  res_bytes_note(HUDM_KEY_SLOT, draw2d_test::TEXTURE, FILE_BYTES, RES_CLASS_SURFACE);
  res_bytes_note(HUDM_KEY_SLOT, draw2d_test::TEXTURE + FILE_BYTES, SURFACE_HEADER_BYTES - FILE_BYTES);
  put_u32(HUDM_CORNER_IMAGE + HCRN_IMAGE, CORNER);
  put_u8(HUDM_CORNER_IMAGE + HCRN_VISIBLE, 1);
  std::vector<u8> next(SURFACE_HEADER_BYTES - FILE_BYTES), after(next.size());
  mem_read_block(draw2d_test::TEXTURE + FILE_BYTES, next.data(), next.size());
  sent();
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  call<void>(CORNER_TICK, HUDM_CORNER_IMAGE, 0.0f);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(sent().empty());
  mem_read_block(draw2d_test::TEXTURE + FILE_BYTES, after.data(), after.size());
  EXPECT_EQ(after, next) << "the next resource's bytes unchanged";
  char line[128];
  std::snprintf(line, sizeof line,
                "[image] image at %08x: its Surface at %08x lies in a resource of 16 bytes, short "
                "of its header: not drawn\n",
                CORNER, draw2d_test::TEXTURE);
  EXPECT_EQ(err, line);
}

}  // namespace hud_module_test
}  // namespace hud_test
