// Every entry of the HUD module, its panels, the corner image and the marker sprite is in the
// function table and does its own work when reached through ps2_call.
#include <functional>

#include "tests/guest/state_classes_1/hud_fixture.h"

namespace hud_test {
namespace hud_registration_test {

// Walks a table of guest function addresses, where an entry pairs one address with a lambda that
// prepares guest memory, calls the address and checks a visible effect. The whole table runs in
// order inside a single test body, with no SetUp() between entries, so memory written by one entry
// is still there for the next. Entries that depend on the panels therefore call panels() or
// owned() themselves before the guest call. Drawing output is taken between entries, which keeps
// the rectangle and corner counts separate.
constexpr u32 M = 0x5d7000, IMAGE = 0x5d5000, OUT = 0x5d6000;

class HudModuleRegistration : public HudTest {};

TEST_F(HudModuleRegistration, EveryEntryIsReachedThroughPs2Call) {
  const test::ScriptImage script = natives_image();
  // One 64 by 32 image at IMAGE serves the marker, portrait, badge and corner entries; they store
  // its address and do not build their own.
  image(IMAGE, 64, 32);
  struct Entry {
    u32 address;
    std::function<void()> run;
  };
  // Panel 0 gets its owner after panels() has run, for entries whose work depends on an owned
  // panel.
  auto owned = [&] {
    panels();
    put_u32(PANEL0 + HPNL_OWNER, OWNER0);
    health(OWNER0, 100, 100);
  };
  const Entry entries[] = {
      {0x29b180, [&] { call<u32>(0x29b180, M); EXPECT_EQ(get_u32(M + MSPR_TRAIL_ALPHA), 80u); }},
      {0x29aa00, [&] {
         // The sprite draws nothing unless it is enabled, visible and has a drawable image, so all
         // three are set before output is expected.
         put_u32(M + MSPR_ENABLED, 1), put_u8(M + MSPR_VISIBLE, 1), put_u32(M + MSPR_IMAGE, IMAGE);
         call<void>(0x29aa00, M);
         EXPECT_FALSE(sent().empty());
       }},
      {0x29aff0, [&] {
         // The trigger starts the countdown at 6, and the same call does not yet count it down.
         put_u8(M + MSPR_TRIGGER, 1);
         call<void>(0x29aff0, M, 0.0f);
         EXPECT_EQ(get_u32(M + MSPR_COUNTDOWN), 6u);
       }},
      {0x29f1f0, [&] { EXPECT_EQ(call<u32>(0x29f1f0, PANEL0), PANEL0); EXPECT_EQ(get_f32(PANEL0 + HPNL_SCALE), 1.0f); }},
      {0x29e1a0, [&] { call<void>(0x29e1a0); EXPECT_TRUE(natives_bound(script)); EXPECT_NE(get_u32(HUDM_PANELS), 0u); }},
      {0x29e3c0, [&] { call<void>(0x29e3c0); EXPECT_EQ(get_u32(HUDM_SAFE_W), 576u); }},
      {0x29e410, [&] { panels(); put_f32(HUDM_IDLE, 1.0f); call<void>(0x29e410, 0.5f); EXPECT_EQ(get_f32(HUDM_IDLE), 1.5f); }},
      {0x29e8a0, [&] { put_f32(HUDM_COUNTDOWN, 1.0f); call<void>(0x29e8a0, 0.25f); EXPECT_EQ(get_f32(HUDM_COUNTDOWN), 0.75f); }},
      {0x2a1980, [&] { panels(); EXPECT_EQ(call<f32>(0x2a1980, PANEL0), -1.0f); }},
      {0x29e890, [&] { put_f32(HUDM_IDLE, 1.0f); call<void>(0x29e890); EXPECT_EQ(get_f32(HUDM_IDLE), 0.0f); }},
      {0x29e940, [&] { call<void>(0x29e940); EXPECT_EQ(get_f32(HUDM_COUNTDOWN), 3.25f); }},
      {0x29e950, [&] { panels(); call<void>(0x29e950, 1u, OWNER1); EXPECT_EQ(get_u32(PANEL1 + HPNL_OWNER), OWNER1); }},
      {0x29e9c0, [&] { owned(); call<void>(0x29e9c0, 0u); EXPECT_EQ(get_u32(PANEL0 + HPNL_OWNER), 0u); }},
      {0x29e9e0, [&] { panels(); call<void>(0x29e9e0, 1u, 0u); EXPECT_EQ(get_u8(PANEL1 + HPNL_SHOWN), 0u); }},
      {0x29ea00, [&] {
         owned();
         // Panel 0's position pair is 11 and 12. The lookup by owner writes to two output words,
         // so the second, at OUT + 4, must hold 12.
         put_words(HUDM_POSITIONS, {11, 12});
         EXPECT_EQ(call<u32>(0x29ea00, OWNER0, OUT, OUT + 4), 1u);
         EXPECT_EQ(get_u32(OUT + 4), 12u);
       }},
      {0x29fd40, [&] { owned(); call<void>(0x29fd40, PANEL0, 0, 0); EXPECT_EQ(rects().size(), 3u); }},
      {0x2a0d50, [&] {
         owned();
         players(OWNER0, OWNER1);
         put_u8(PANEL0 + HPNL_SPLIT_ON, 1);
         level(OWNER0, 0.5f);
         call<void>(0x2a0d50, PANEL0, 0u, 0u, 1.0f);
         EXPECT_EQ(get_f32(PANEL0 + HPNL_SHARE0), 0.1f);
       }},
      {0x29f520, [&] {
         panels();
         put_u32(PANEL0 + HPNL_MARKER_IMAGE, IMAGE);
         put_f32(OUT, 0.5f);
         // Widget calls recorded during the preparation are dropped, so index 1 below is the
         // second call made by the entry itself.
         widget.clear();
         call<void>(0x29f520, PANEL0, 1u, 100, 50, OUT, OUT);
         EXPECT_EQ(widget.at(1), (Call{HPNL_WOP_POSITION, 63, 39, 0.0f}));
       }},
      {0x29f290, [&] { panels(); call<void>(0x29f290, PANEL0, OWNER0); EXPECT_EQ(get_u8(PANEL0 + HPNL_SIDE), 0u); EXPECT_EQ(get_u32(PANEL0), OWNER0); }},
      {0x29f620, [&] { owned(); put_u8(PANEL0 + HPNL_SPLIT_ON, 0); put_u8(PANEL0 + HPNL_IDLE_STEPPED, 1); call<void>(0x29f620, PANEL0, 0, 0, 0.0f); EXPECT_EQ(get_u8(PANEL0 + HPNL_IDLE_STEPPED), 1u); EXPECT_EQ(rects().size(), 3u); }},
      {0x29f720, [&] { owned(); put_u32(PANEL0 + HPNL_PORTRAIT, IMAGE); call<void>(0x29f720, PANEL0, 0, 0); EXPECT_EQ(draw2d_test::corners(sent()).size(), 2u); }},
      {0x29f930, [&] { owned(); put_u32(PANEL0 + HPNL_BADGE, IMAGE); call<void>(0x29f930, PANEL0, 0, 0, 64, 0.0f); EXPECT_EQ(draw2d_test::corners(sent()).size(), 2u); }},
      {0x29f4e0, [&] {
         owned();
         put_u32(PANEL0 + HPNL_MARKER_IMAGE, IMAGE);
         widget.clear();
         call<void>(0x29f4e0, PANEL0, 0.5f);
         // The whole record is compared, so a further widget call besides the flush would fail the
         // entry.
         EXPECT_EQ(widget, (std::vector<Call>{{HPNL_WOP_FLUSH, 0, 0, 0.5f}}));
       }},
      {0x2a3ce0, [&] { put_u32(HUDM_CORNER_IMAGE + HCRN_IMAGE, 5); call<u32>(0x2a3ce0, HUDM_CORNER_IMAGE); EXPECT_EQ(get_u32(HUDM_CORNER_IMAGE + HCRN_IMAGE), 0u); }},
      {0x2a3c30, [&] {
         // The entry before this one leaves the image word at 0, so it has to be written again
         // here.
         put_u32(HUDM_CORNER_IMAGE + HCRN_IMAGE, IMAGE);
         put_u8(HUDM_CORNER_IMAGE + HCRN_VISIBLE, 1);
         call<void>(0x2a3c30, HUDM_CORNER_IMAGE, 0.0f);
         EXPECT_EQ(draw2d_test::corners(sent()).size(), 2u);
       }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // A failed EXPECT does not stop the loop, so the entry still runs and the later ones are still
    // checked.
    EXPECT_TRUE(guest_function_exists(e.address));
    e.run();
    // Takes the output the entry left behind; otherwise the next entry would count it as its own.
    sent();
  }
}

}  // namespace hud_registration_test
}  // namespace hud_test
