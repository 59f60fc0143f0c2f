// The caption slots: allocation and ids, the slot life cycle through the screen fade, the
// placements and colours of one slot's draw, the frame's draw pass, and the five natives called
// by a script through the interpreter.
#include "tests/guest/startup/overlays_test.h"
#include "tests/support/low_memory.h"

namespace overlays_test {
namespace text_slot_cases {

constexpr u32 DESC = 0x500000, TEXT = 0x510000, ID_WORD = 0x500100, STRAY_CASE = 0x0f4000;
// Case addresses inside the slot draw, in code order: the eight edge placements, the explicit
// position, centred.
constexpr u32 CASE[10] = {0x19de00, 0x19de10, 0x19de20, 0x19de30, 0x19de40,
                          0x19de50, 0x19de60, 0x19de70, 0x19de80, 0x19de90};

class TextSlots : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    for (u32 k = 0; k < 0x344; k += 4) put_u32(STEXT_TABLE + k, 0xeeeeeeee);
    // the captions' texts: string 4 of bank 6, and texts of one line placed by the tests
    id_bank(6, {{4, u"AAA"}});
    for (u32 t = TEXT; t < TEXT + 0x100; t += 0x40) put_u16string(t, u"AA");
    stub(STRAY_CASE, [](GuestContext&) { return 0x55; });
    setup(STEXT_NATIVES, STEXT_INIT);
    // Kind 0 is centred, kinds 1 to 8 the edge placements in code order, 9 the explicit one.
    put_u32(STEXT_PLACEMENTS, CASE[9]);
    for (u32 k = 1; k < 10; ++k) put_u32(STEXT_PLACEMENTS + 4 * k, CASE[k - 1]);
    put_u32(G_SCREEN_W, 640);
    put_u32(G_SCREEN_H, 448);
    put_u32(G_MARGIN_X, 32);
    put_u32(G_MARGIN_Y, 24);
  }
  u32 create(u32 kind = 2, f32 x = 0.0f, f32 y = 0.0f, u32 text = TEXT) {
    put_u32(DESC + STD_TEXT, text);
    put_u32(DESC + STD_KIND, kind);
    put_f32(DESC + STD_X, x);
    put_f32(DESC + STD_Y, y);
    return call<u32>(STEXT_CREATE, DESC);
  }
  u32 slot_of(u32 id) { return call<u32>(STEXT_FIND, STEXT_TABLE, id); }
  u32 mode(u32 slot) { return get_u32(slot + ST_MODE); }
  u32 fade_state(u32 slot) { return get_u32(slot + ST_FADE + FADE_STATE); }
  bool is_free(u32 slot) { return get_u8(slot + ST_FREE) != 0; }
  u32 id_word(u32 id) {
    put_u32(ID_WORD, id);
    return ID_WORD;
  }
};

TEST_F(TextSlots, InitFreesEverySlotRestartsTheIdsAndRegistersTheNatives) {
  for (u32 i = 0; i < 16; ++i) EXPECT_TRUE(is_free(slot_at(i))) << i;
  EXPECT_EQ(get_u32(STEXT_TABLE + STEXT_NEXT_ID), 1u);
  EXPECT_EQ(get_u32(slot_at(0) + ST_ID), 0xeeeeeeeeu);  // only the flag is written
  EXPECT_EQ(get_u8(slot_at(15) + ST_FREE + 1), 0xee);   // nothing past the last slot
  for (u32 i = 0; i < STEXT_NATIVES.size(); ++i)
    EXPECT_EQ(get_u32(img.native_cells[i]), STEXT_NATIVES[i].entry) << STEXT_NATIVES[i].name;
  // the descriptor's default
  put_words(DESC, {9, 9, 9, 9});
  EXPECT_EQ(call<u32>(STEXT_DESC_INIT, DESC), DESC);
  EXPECT_EQ(get_u32(DESC + STD_TEXT), 0u);
  EXPECT_EQ(get_u32(DESC + STD_KIND), 2u);
  EXPECT_EQ(get_u32(DESC + STD_X), 9u);
}

TEST_F(TextSlots, CreateFillsTheFirstFreeSlot) {
  const u32 s = slot_at(0);
  EXPECT_EQ(create(9, 100.5f, -3.0f), 1u);
  EXPECT_EQ(slot_of(1), s);
  EXPECT_EQ(mode(s), ST_IDLE);
  EXPECT_EQ(fade_state(s), 0u);
  EXPECT_EQ(get_f32(s + ST_FADE + FADE_LEVEL), 0.0f);
  EXPECT_EQ(get_f32(s + ST_FADE + FADE_RATE), 5.0f);
  EXPECT_EQ(get_u32(s + ST_TEXT), TEXT);
  EXPECT_EQ(get_u32(s + ST_KIND), 9u);
  EXPECT_EQ(get_f32(s + ST_X), 100.5f);
  EXPECT_EQ(get_f32(s + ST_Y), -3.0f);
  EXPECT_FALSE(is_free(s));
  EXPECT_EQ(get_u32(STEXT_TABLE + STEXT_NEXT_ID), 2u);
  // the position is taken for the explicit kind only
  EXPECT_EQ(create(3, 7.0f, 7.0f), 2u);
  EXPECT_EQ(get_u32(slot_at(1) + ST_X), 0xeeeeeeeeu);
  EXPECT_EQ(get_u32(slot_at(1) + ST_KIND), 3u);
}

TEST_F(TextSlots, TheSeventeenthCaptionGetsNoIdAndIdsAreNotReused) {
  for (u32 i = 1; i <= 16; ++i) EXPECT_EQ(create(), i);
  EXPECT_EQ(create(), 0u);
  EXPECT_EQ(call<u32>(STEXT_ALLOC, STEXT_TABLE, DESC), 0u);
  EXPECT_EQ(get_u32(STEXT_TABLE + STEXT_NEXT_ID), 17u);
  call<void>(STEXT_RELEASE, id_word(5));
  EXPECT_TRUE(is_free(slot_at(4)));
  EXPECT_EQ(create(), 17u);  // the freed slot, a new id
  EXPECT_EQ(slot_of(17), slot_at(4));
  call<void>(STEXT_INIT);
  EXPECT_EQ(create(), 1u);
  EXPECT_EQ(slot_of(1), slot_at(0));
}

TEST_F(TextSlots, LookupsGoByIdAloneAndReachFreedSlots) {
  create();
  create();
  call<void>(STEXT_RELEASE, id_word(1));
  ASSERT_TRUE(is_free(slot_at(0)));
  EXPECT_EQ(slot_of(1), slot_at(0));  // freed, still carrying its id
  call<void>(STEXT_SHOW, 1u);
  EXPECT_EQ(mode(slot_at(0)), ST_SHOWN);
  EXPECT_TRUE(is_free(slot_at(0)));  // changed, yet not visible
  // an update pass leaves the free slot alone
  put_u32(slot_at(0) + ST_MODE, ST_TIMED);
  put_f32(slot_at(0) + ST_SECONDS, 1.0f);
  call<void>(STEXT_UPDATE_ALL, 0.5f);
  EXPECT_EQ(get_f32(slot_at(0) + ST_SECONDS), 1.0f);
  // unknown ids change nothing
  EXPECT_EQ(slot_of(99), 0u);
  call<void>(STEXT_SHOW, 99u);
  call<void>(STEXT_HIDE, 99u);
  call<void>(STEXT_SHOW_FOR, id_word(99), 1.0f);
  call<void>(STEXT_RELEASE, id_word(99));
  EXPECT_EQ(mode(slot_at(1)), ST_IDLE);
  EXPECT_FALSE(is_free(slot_at(1)));
}

TEST_F(TextSlots, ShowHideAndTimedModes) {
  const u32 s = slot_at(0);
  create();
  call<void>(STEXT_SHOW, 1u);
  EXPECT_EQ(mode(s), ST_SHOWN);
  EXPECT_EQ(fade_state(s), 1u);
  call<void>(STEXT_UPDATE_ALL, 0.1f);
  EXPECT_EQ(get_f32(s + ST_FADE + FADE_LEVEL), 0.5f);
  call<void>(STEXT_HIDE, 1u);
  EXPECT_EQ(mode(s), ST_IDLE);
  EXPECT_EQ(fade_state(s), 3u);
  // hidden captions keep their slot after the fade-out
  for (int i = 0; i < 5; ++i) call<void>(STEXT_UPDATE_ALL, 0.1f);
  EXPECT_EQ(fade_state(s), 0u);
  EXPECT_FALSE(is_free(s));
  // shown for a time: the fade is left as it is until the time runs out
  call<void>(STEXT_SHOW, 1u);
  call<void>(STEXT_SHOW_FOR, id_word(1), 0.25f);
  EXPECT_EQ(mode(s), ST_TIMED);
  EXPECT_EQ(fade_state(s), 1u);
  call<void>(STEXT_UPDATE, s, 0.1f);
  EXPECT_EQ(get_f32(s + ST_SECONDS), 0.25f - 0.1f);
  EXPECT_EQ(mode(s), ST_TIMED);
  call<void>(STEXT_UPDATE, s, 0.1f);
  EXPECT_EQ(mode(s), ST_TIMED);
  call<void>(STEXT_UPDATE, s, 0.1f);
  EXPECT_EQ(mode(s), ST_CLOSING);
  EXPECT_EQ(fade_state(s), 3u);
  EXPECT_LE(get_f32(s + ST_SECONDS), 0.0f);
  // time running out exactly closes too
  call<void>(STEXT_SHOW_FOR, id_word(1), 0.5f);
  call<void>(STEXT_UPDATE, s, 0.5f);
  EXPECT_EQ(get_f32(s + ST_SECONDS), 0.0f);
  EXPECT_EQ(mode(s), ST_CLOSING);
}

// Dismiss (no time left): closing at the next update, freed once the fade state is back to 0.
TEST_F(TextSlots, DismissFadesOutAndFreesTheSlot) {
  run_native("TextCreate", {4, 2});
  const u32 id = result(), s = slot_of(id);
  ASSERT_EQ(id, 1u);
  run_native("TextShow", {id});
  for (int i = 0; i < 3; ++i) call<void>(STEXT_UPDATE_ALL, 0.1f);
  ASSERT_EQ(fade_state(s), 2u);  // fully in
  run_native("TextDismiss", {id});
  EXPECT_EQ(mode(s), ST_TIMED);
  EXPECT_EQ(get_f32(s + ST_SECONDS), 0.0f);
  call<void>(STEXT_UPDATE_ALL, 0.1f);
  EXPECT_EQ(mode(s), ST_CLOSING);
  EXPECT_EQ(fade_state(s), 3u);
  // the level falls by 0.5 a step; the state passes 4 and 5 and comes back to 0
  std::vector<u32> states;
  for (int i = 0; i < 6 && !is_free(s); ++i) {
    call<void>(STEXT_UPDATE_ALL, 0.1f);
    states.push_back(fade_state(s));
  }
  EXPECT_EQ(states, (std::vector<u32>{3, 3, 4, 5, 0}));
  EXPECT_TRUE(is_free(s));
  EXPECT_EQ(unpopped(), 0);
}

// A string missing from bank 6 gives the string banks' fallback text, which is captioned too.
TEST_F(TextSlots, NativesIgnoreIdZeroAndTakeTheFallbackOfMissingStrings) {
  run_native("TextCreate", {5, 2});  // no string 5 in bank 6
  EXPECT_EQ(result(), 1u);
  EXPECT_EQ(get_u32(slot_at(0) + ST_TEXT), guest::UI_STRING_FALLBACK);
  call<void>(STEXT_RELEASE, id_word(1));
  run_native("TextCreate", {4, 9});
  EXPECT_EQ(result(), 2u);
  const u32 s = slot_at(0);
  EXPECT_EQ(get_u32(s + ST_TEXT), (texts[{6, 4}]));
  EXPECT_EQ(get_u32(s + ST_KIND), 9u);
  EXPECT_EQ(get_f32(s + ST_X), 0.0f);  // a native gives no position
  EXPECT_EQ(get_f32(s + ST_Y), 0.0f);
  // id 0 reaches nothing, not even a slot that carries id 0
  put_u32(slot_at(3) + ST_ID, 0);
  for (const char* n : {"TextShow", "TextHide", "TextDismiss"}) {
    run_native(n, {0});
    EXPECT_EQ(unpopped(), 0) << n;
  }
  EXPECT_EQ(get_u32(slot_at(3) + ST_MODE), 0xeeeeeeeeu);
  run_native("TextShow", {2});
  EXPECT_EQ(mode(s), ST_SHOWN);
  run_native("TextHide", {2});
  EXPECT_EQ(mode(s), ST_IDLE);
  EXPECT_EQ(fade_state(s), 3u);
}

TEST_F(TextSlots, ReleaseFreesTheVariablesCaptionAndClearsIt) {
  create();
  create();
  set_var(2);
  run_native("TextRelease", {VAR});
  EXPECT_EQ(unpopped(), 0);
  EXPECT_EQ(var(), 0u);
  EXPECT_TRUE(is_free(slot_at(1)));
  EXPECT_FALSE(is_free(slot_at(0)));
  // a variable without a caption: nothing
  run_native("TextRelease", {VAR});
  EXPECT_EQ(var(), 0u);
  EXPECT_FALSE(is_free(slot_at(0)));
  // an id that names no slot: the table is untouched, the variable cleared
  set_var(42);
  run_native("TextRelease", {VAR});
  EXPECT_EQ(var(), 0u);
  EXPECT_FALSE(is_free(slot_at(0)));
}

// A reference of 0 names no variable: nothing is released and nothing is read or written at the
// page at address 0 (its word was taken for a caption's id there).
TEST_F(TextSlots, ReleaseOfNoVariableReleasesNothing) {
  create();
  EXPECT_TRUE(test::low_memory_kept([&] { run_native("TextRelease", {0}); }));
  EXPECT_EQ(unpopped(), 0);
  EXPECT_FALSE(is_free(slot_at(0)));
  // Nor does a reference past RAM (a number passed for it): nothing is read there.
  testing::internal::CaptureStderr();
  run_native("TextRelease", {0xff000000u});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("outside the script's memory"), std::string::npos) << said;
  EXPECT_EQ(said.find("[io]"), std::string::npos) << said;
  EXPECT_EQ(unpopped(), 0);
  EXPECT_FALSE(is_free(slot_at(0)));
}

// One slot's draw: placement by kind, the colours from the fade level, the text box, and
// whether its top edge lies below three quarters of the screen.
TEST_F(TextSlots, PlacementsColoursAndTheLowFlag) {
  struct Row {
    u32 kind;
    s32 w, h;
    f32 ex, ey;  // explicit position
    s32 x, y;
    u32 low;
  };
  const f32 nan = f32_from_bits(0x7fc00000);
  const Row rows[] = {
      {0, 512, 40, 0, 0, 64, 204, 0},     // centred
      {1, 512, 40, 0, 0, 32, 24, 0},      // top left
      {2, 512, 40, 0, 0, 64, 24, 0},      // top centre
      {3, 512, 40, 0, 0, 96, 24, 0},      // top right
      {4, 512, 40, 0, 0, 32, 204, 0},     // middle left
      {5, 512, 40, 0, 0, 96, 204, 0},     // middle right
      {6, 512, 40, 0, 0, 32, 384, 1},     // bottom left
      {7, 512, 40, 0, 0, 64, 384, 1},     // bottom centre
      {8, 512, 40, 0, 0, 96, 384, 1},     // bottom right
      {9, 512, 40, 100.7f, -3.9f, 100, -3, 0},
      {9, 512, 40, nan, 1e10f, 0x7fffffff, 0x7fffffff, 1},
      {9, 512, 40, 0, 336.0f, 0, 336, 0},  // exactly three quarters is not below
      {9, 512, 40, 0, 337.0f, 0, 337, 1},
      {12, 512, 40, 0, 0, 64, 204, 0},     // past the table: centred
      {u32(-1), 512, 40, 0, 0, 64, 204, 0},
      {0, 645, 41, 0, 0, -2, 203, 0},      // halves round toward zero
  };
  const u32 s = slot_at(0);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "kind " << s32(r.kind) << " w " << r.w);
    put_u32(s + ST_KIND, r.kind);
    put_f32(s + ST_X, r.ex);
    put_f32(s + ST_Y, r.ey);
    put_u32(s + ST_TEXT, TEXT);
    put_f32(s + ST_FADE + FADE_LEVEL, 0.5f);
    put_u32(OV_TEXT_STATE + guest::TLS_LINE_COUNT, 3);  // an earlier layout
    EXPECT_EQ(call<u32>(STEXT_DRAW, s, r.w, r.h), r.low);
    std::vector<u32> box;
    for (u32 k : {OV_TS_BOX_X, OV_TS_BOX_Y, OV_TS_BOX_W, OV_TS_BOX_H, OV_TS_COLOUR_A,
                  OV_TS_COLOUR_B})
      box.push_back(get_u32(OV_TEXT_STATE + k));
    EXPECT_EQ(box, (std::vector<u32>{u32(r.x), u32(r.y), u32(r.w), u32(r.h), 0x7fffffffu,
                                     0x7f000000u}));
    // the layout reset, then the caption laid out alone
    EXPECT_EQ(laid_out(), std::vector<u32>{TEXT});
  }
}

TEST_F(TextSlots, FadeLevelSetsTheAlphaAndZeroDrawsNothing) {
  const u32 s = slot_at(0);
  put_u32(s + ST_KIND, 7);  // low on the screen
  struct Row {
    f32 level;
    u32 alpha;
  } rows[] = {{1.0f, 255}, {2.0f, 255}, {0.25f, 63}, {0.002f, 0}};
  for (const Row& r : rows) {
    put_f32(s + ST_FADE + FADE_LEVEL, r.level);
    EXPECT_EQ(call<u32>(STEXT_DRAW, s, 512, 40), 1u);
    EXPECT_EQ(get_u8(OV_TEXT_STATE + OV_TS_COLOUR_A + 3), r.alpha) << r.level;
    EXPECT_EQ(get_u8(OV_TEXT_STATE + OV_TS_COLOUR_B + 3), r.alpha) << r.level;
  }
  // level 0.0 (also below it, as the level is read clamped): not drawn, not low
  for (f32 level : {0.0f, -1.0f}) {
    put_u32(OV_TEXT_STATE + guest::TLS_LINE_COUNT, 0);
    put_u32(OV_TEXT_STATE + OV_TS_BOX_Y, 0x1234);
    put_f32(s + ST_FADE + FADE_LEVEL, level);
    EXPECT_EQ(call<u32>(STEXT_DRAW, s, 512, 40), 0u);
    EXPECT_EQ(get_u32(OV_TEXT_STATE + OV_TS_BOX_Y), 0x1234u);
    EXPECT_TRUE(laid_out().empty());
  }
}

TEST_F(TextSlots, AKindLeadingOutOfTheDrawIsFollowed) {
  const u32 s = slot_at(0);
  put_u32(STEXT_PLACEMENTS + 4 * 3, STRAY_CASE);
  put_u32(s + ST_KIND, 3);
  put_f32(s + ST_FADE + FADE_LEVEL, 1.0f);
  put_u32(s + ST_TEXT, TEXT);
  EXPECT_EQ(call<u32>(STEXT_DRAW, s, 512, 40), 0x55u);
  EXPECT_EQ(calls_to(STRAY_CASE).size(), 1u);
  EXPECT_TRUE(laid_out().empty()) << "nothing laid out after the stray case";
}

// A placement word that leads to no code (0, as before the table is loaded) is not followed:
// nothing is laid out and the draw answers 0.
TEST_F(TextSlots, AKindLeadingToNoCodeIsNotDrawn) {
  const u32 s = slot_at(0);
  put_u32(STEXT_PLACEMENTS + 4 * 3, 0);
  put_u32(s + ST_KIND, 3);
  put_f32(s + ST_FADE + FADE_LEVEL, 1.0f);
  put_u32(s + ST_TEXT, TEXT);
  EXPECT_EQ(call<u32>(STEXT_DRAW, s, 512, 40), 0u);
  EXPECT_TRUE(laid_out().empty());
}

// The frame's pass: slots in use are measured (one line, 40 high) and drawn in slot order; a low
// caption hides both HUD panels.
TEST_F(TextSlots, DrawPassMeasuresDrawsAndTellsTheHud) {
  create(0, 0, 0, TEXT);         // slot 0: centred
  create(7, 0, 0, TEXT + 0x40);  // slot 1: bottom centre, level 0
  create(7, 0, 0, TEXT + 0x80);  // slot 2: bottom centre
  create(0, 0, 0, TEXT + 0xc0);  // slot 3: freed below
  call<void>(STEXT_RELEASE, id_word(4));
  put_f32(slot_at(0) + ST_FADE + FADE_LEVEL, 1.0f);
  put_f32(slot_at(2) + ST_FADE + FADE_LEVEL, 1.0f);
  put_u32(OV_TEXT_STATE + OV_TS_WORD0, 9);
  put_u32(OV_TEXT_STATE + OV_TS_WORD4, 9);
  put_u32(OV_TEXT_STATE + guest::TLS_FONT_SLOT, 3);
  call<void>(STEXT_DRAW_ALL);
  // the last caption drawn is slot 2's, bottom centre, in the box its measure gave
  EXPECT_EQ(laid_out(), std::vector<u32>{TEXT + 0x80});
  EXPECT_EQ(get_u32(OV_TEXT_STATE + OV_TS_BOX_Y), 384u);
  EXPECT_EQ(get_u32(OV_TEXT_STATE + OV_TS_BOX_W), 512u);
  EXPECT_EQ(get_u32(OV_TEXT_STATE + OV_TS_BOX_H), FONT_LINE_HEIGHT);
  EXPECT_EQ(get_u32(OV_TEXT_STATE + guest::TLS_FONT_SLOT), 0u);
  EXPECT_EQ(get_u8(OV_TS_ALT_LAYOUT), 1);
  EXPECT_EQ(get_u8(OV_TS_FLAG_B), 1);
  EXPECT_EQ(get_u32(OV_TEXT_STATE + OV_TS_WORD0), 0u);
  EXPECT_EQ(get_u32(OV_TEXT_STATE + OV_TS_WORD4), 0u);
  EXPECT_EQ(get_u32(OV_TEXT_STATE + OV_TS_WORD52), 2u);
  EXPECT_EQ(get_u32(OV_TEXT_STATE + OV_TS_WORD56), 1u);
  EXPECT_EQ(panels_shown(), (std::vector<u32>{0, 0}));
  // without the low caption both panels are shown; the centred one is drawn last
  call<void>(STEXT_RELEASE, id_word(3));
  call<void>(STEXT_DRAW_ALL);
  EXPECT_EQ(laid_out(), std::vector<u32>{TEXT});
  EXPECT_EQ(get_u32(OV_TEXT_STATE + OV_TS_BOX_Y), 204u);
  EXPECT_EQ(panels_shown(), (std::vector<u32>{1, 1}));
  // A slot in use without its text has nothing to measure or draw, nothing of a text at address 0.
  guest::text_reset_layout(ctx);
  put_u32(slot_at(0) + ST_TEXT, 0);
  call<void>(STEXT_DRAW_ALL);
  EXPECT_TRUE(laid_out().empty());
  EXPECT_EQ(panels_shown(), (std::vector<u32>{1, 1}));
}

}  // namespace text_slot_cases
}  // namespace overlays_test
