// The boot flow: each entry's own work, the first screen chosen on entry, the notice timings, the
// region and language choices on the real widget, the memory-card message and dialog, and the
// autoload's ends.
#include <algorithm>
#include <limits>
#include <string>

#include "guest/game_state/game_state.h"
#include "guest/front_end/message_box.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "runtime/host/diag.h"
#include "tests/guest/front_end/game_modes_fixture.h"
#include "tests/support/keyed_images.h"
#include "tests/support/pack_file_notes.h"

namespace game_modes_test {
namespace boot_flow_test {

constexpr u32 CONFIRMED = 0x2aa320, INIT = 0x2aa3c0, ENTER = 0x2aa420, EXIT = 0x2aa520,
              UPDATE = 0x2aa5e0, LOAD = 0x2aa7e0, REGION_MENU = 0x2aaa70,
              REGION_STEP = 0x2aabc0, FIRST_NOTICE = 0x2aaef0, NOSAVE_STEP = 0x2aaf00,
              NOSAVE_DRAW = 0x2aaf40, CARD_CHECK = 0x2aaf80, LANGUAGE_MENU = 0x2aaf90,
              LANGUAGE_STEP = 0x2ab1c0, CHECK_STEP = 0x2ab2c0, DIALOG_STEP = 0x2ab360,
              DIALOG_DRAW = 0x2ab4e0, AUTOLOAD = 0x2ab4f0, FINAL_STEP = 0x2ab660,
              FINAL_DRAW = 0x2ab730, PAGE = 0x2ab770, CHECK_DRAW = 0x2ab880,
              FIRST_STEP = 0x2ab8c0, FIRST_DRAW = 0x2ab950, MESSAGE_AT = 0x2ab990,
              PORT_STATUS = 0x2aba70, DIALOG_BUILD = 0x2abb70, COMPOSE = 0x2abd10,
              REGION_IMAGE = 0x2abdc0;
constexpr u32 WIDGET_UPDATE = 0x1e5f90, WIDGET_CAPTION = 0x1e86c0, WIDGET_FRAME = 0x1e74e0;
constexpr u32 SETTINGS = 0x3bac50, REGIONS = 0x3bac64, REGION_BYTES = 68;
constexpr u32 TITLE_FORMAT = 0x380a30, TITLE_PART1 = 0x3ed910, TITLE_PART2 = 0x3ed930;
constexpr u32 W = FLOW + BF_WIDGET;

class BootFlow : public GameModes {
 protected:
  void SetUp() override {
    GameModes::SetUp();
    put_f32(FE_FRAME_STEP, 0.5f);
    // The flow as the mode manager builds it: its widget's table with the real update.
    put_u32(W, UI_WIDGET_VT);
    put_vtable(UI_WIDGET_VT, {0, 0, 0, WIDGET_UPDATE, WIDGET_CAPTION, WIDGET_FRAME});
    put_u32(FLOW + BF_MESSAGE, MESSAGE);
    // Nine distinct cases of the state table and six of each fade table, in code order.
    for (u32 k = 0; k < BF_STATE_COUNT; ++k) put_u32(BF_STATE_TABLE + 4 * k, BF_UPDATE_ENTRY + 0x40 + 8 * k);
    put_jump_table(BF_FINAL_FADE_TABLE, {BF_FINAL_ENTRY + 0x20, BF_FINAL_ENTRY + 0x60, BF_FINAL_ENTRY + 0x40,
                                         BF_FINAL_ENTRY + 0x60, BF_FINAL_ENTRY + 0x60, BF_FINAL_ENTRY + 0x60});
    put_jump_table(BF_DIALOG_FADE_TABLE, {BF_DIALOG_ENTRY + 0x40, BF_DIALOG_ENTRY + 0x100, BF_DIALOG_ENTRY + 0x80,
                                          BF_DIALOG_ENTRY + 0x100, BF_DIALOG_ENTRY + 0x100, BF_DIALOG_ENTRY + 0x100});
    put_bytes(BF_TEXT_COLOUR, {200, 180, 160, 255});
    put_string(TITLE_FORMAT, "%s");
    put_string(BF_CARD_JOIN_TEXT, " ");
    strings(0, 0, {{2, u"go on"}, {3, u"retry"}, {4, u"language"}, {5, u"english"}, {14, u"need"},
                   {16, u"r1"}, {17, u"r2"}, {18, u"r3"}, {19, u"r4"}, {20, u"r5"}, {30, u"checking"},
                   {53, u"no save"}});
    strings(0, 1, {{5, u"deutsch"}});
    strings(0, 2, {{5, u"francais"}});
    strings(5, 0, {{1, u"none"}, {2, u"full0"}, {3, u"full1"}, {4, u"fullboth"}, {5, u"blocks"},
                   {9, u"notice"}, {1000, u"final"}});
  }
  void regions(u32 count, std::vector<u32> codes) {
    put_u32(SETTINGS + 16, count);
    for (u32 i = 0; i < codes.size(); ++i) {
      const u32 r = REGIONS + REGION_BYTES * i;
      put_u32(r, codes[i]);
      put_string(r + 4, "savea" + std::to_string(i));
      put_string(r + 36, "saveb" + std::to_string(i));
    }
  }
  void language_codes(u32 a, u32 b, u32 cc) { put_words(SETTINGS + 4, {a, b, cc}); }
  void confirm(bool down) { pad[pad_slot(0)] = {1, {}, 0.0f, 0.0f, down ? std::vector<u32>{0x100} : std::vector<u32>{}}; }
  // What reached the GIF since the last look, the VIF1 frame open again.
  std::vector<draw2d_test::GsWrite> sent() {
    run_vif1();
    const auto all = writes();
    test::gif_rec.path2.clear();
    begin(render_test::VIF1);
    return all;
  }
  s32 state() { return word(FLOW + BF_STATE); }
  s32 flow_fade() { return word(FLOW + BF_FADE_STATE); }
  void flow_state(s32 s, s32 fade = GMODE_SHOWN) {
    put_u32(FLOW + BF_STATE, u32(s));
    put_u32(FLOW + BF_FADE_STATE, u32(fade));
  }
  // The widget's items: (id, y) in list order.
  std::vector<std::pair<s32, s32>> items() {
    std::vector<std::pair<s32, s32>> out;
    for (u32 it = get_u32(W + W_HEAD); it != 0 && out.size() < 40; it = get_u32(it + UI_NEXT))
      out.push_back({word(it + UI_ID), word(it + UI_ABS_Y)});
    return out;
  }
  // The widget shown and ready for input, with item `id` current.
  void widget_ready(s32 id) {
    put_u32(W + W_FADE + WF_STATE, 2);
    put_f32(W + W_FADE + WF_LEVEL, 1.0f);
    put_u8(W + W_INPUT_ON, 1);
    call<void>(0x1e5ef0, W, id);
  }
  std::u16string message() { return get_u16string(MESSAGE); }
};

TEST_F(BootFlow, EveryEntryDoesItsOwnWork) {
  variable(BF_DEBUG_VAR, "bootdebug", 5);
  put_words(FLOW + BF_CARD_PORT, {7, 7});
  call<void>(INIT, FLOW);
  EXPECT_EQ(get_u8(BF_DEBUG_BYTE), 1);
  EXPECT_EQ(word(FLOW + BF_CARD_PORT), 0);
  EXPECT_EQ(word(FLOW + BF_CARD_STEP), 0);

  confirm(true);
  EXPECT_EQ(call<u32>(CONFIRMED), 1u);
  confirm(false);
  EXPECT_EQ(call<u32>(CONFIRMED), 0u);

  put_f32(FLOW + BF_TIMER, 9.0f);
  call<void>(FIRST_NOTICE, FLOW);
  EXPECT_EQ(state(), BF_FIRST_NOTICE);
  EXPECT_EQ(get_f32(FLOW + BF_TIMER), 0.0f);
  put_f32(FLOW + BF_TIMER, 9.0f);
  call<void>(CARD_CHECK, FLOW);
  EXPECT_EQ(state(), BF_CARD_CHECK);
  EXPECT_EQ(get_f32(FLOW + BF_TIMER), 0.0f);

  // A page: the text colour of the game's data, the safe area as the box, word wrapping.
  call<void>(PAGE, FLOW, MESSAGE);
  EXPECT_EQ(get_u32(TEXT_STATE + TLS_COLOUR), get_u32(BF_TEXT_COLOUR));
  EXPECT_EQ(get_u8(TEXT_STATE + TLS_WORD_MODE), 1);
  EXPECT_EQ((std::vector<u32>{get_u32(TEXT_STATE + TLS_BOX_X), get_u32(TEXT_STATE + TLS_BOX_Y),
                              get_u32(TEXT_STATE + TLS_BOX_W), get_u32(TEXT_STATE + TLS_BOX_H)}),
            (std::vector<u32>{32, 32, 576, 384}));
  for (u32 draw : {FIRST_DRAW, NOSAVE_DRAW, FINAL_DRAW, CHECK_DRAW}) {
    SCOPED_TRACE(draw);
    put_u32(TEXT_STATE + TLS_CHAR_COUNT, 0);
    call<void>(draw, FLOW);
    EXPECT_GT(get_u32(TEXT_STATE + TLS_CHAR_COUNT), 0u);
  }

  // The no-save notice goes on to the autoload on confirm.
  flow_state(BF_NO_SAVE);
  call<void>(NOSAVE_STEP, FLOW);
  EXPECT_EQ(state(), BF_NO_SAVE);
  confirm(true);
  call<void>(NOSAVE_STEP, FLOW);
  EXPECT_EQ(state(), BF_AUTOLOAD);
  confirm(false);

  // The data load without its common file: nothing loaded, both load records cleared, and none
  // of what an earlier load left (the banks and fonts planted here, region images) is kept.
  const u32 bank_bytes = UI_BANK_BYTES * get_u32(UI_BANK_COUNT);
  auto bank_table = [this, bank_bytes] {
    std::vector<u8> b(bank_bytes);
    for (u32 i = 0; i < bank_bytes; ++i) b[i] = get_u8(get_u32(UI_BANK_TABLE) + i);
    return b;
  };
  const std::vector<u8> banks = bank_table();
  const u32 fonts[2] = {get_u32(TEXT_STATE + TLS_FONTS), get_u32(TEXT_STATE + TLS_FONTS + 4)};
  for (u32 i = 0; i < BF_IMAGE_COUNT; ++i) put_u32(FLOW + BF_IMAGES + 4 * i, 0x5be000);
  put_words(FLOW + BF_PACK_COMMON, {5, 5});
  EXPECT_EQ(call<u32>(LOAD, FLOW), 0u);
  EXPECT_EQ(get_u32(FLOW + BF_PACK_COMMON), 0u);
  EXPECT_EQ(get_u32(FLOW + BF_PACK_LOCAL), 0u);
  EXPECT_EQ(bank_table(), std::vector<u8>(bank_bytes, 0));
  for (u32 n = 0; n < 2; ++n) EXPECT_EQ(get_u32(TEXT_STATE + TLS_FONTS + 4 * n), 0u) << n;
  for (u32 i = 0; i < BF_IMAGE_COUNT; ++i) EXPECT_EQ(get_u32(FLOW + BF_IMAGES + 4 * i), 0u) << i;

  // Enter (NTSC, one language): the first notice, fading in, next mode the front end.
  regions(0, {});
  language_codes(1, 1, 1);
  put_u32(FLOW + BF_MESSAGE, 0);
  call<void>(ENTER, FLOW, 1);
  EXPECT_EQ(menu_mode(), FEMENU_MODE_TITLE);
  EXPECT_EQ(word(FLOW + GMODE_NEXT), GMODE_FRONT_END);
  EXPECT_EQ(state(), BF_FIRST_NOTICE);
  EXPECT_EQ(flow_fade(), GMODE_FADE_IN);
  EXPECT_EQ(get_f32(FLOW + BF_FADE_RATE), 2.0f);
  EXPECT_NE(get_u32(FLOW + BF_MESSAGE), 0u);

  // Update: the fade steps and the state's work runs; state 8 completes the flow. The flow's
  // strings and fonts as a load that found its file would give them.
  put_bytes(get_u32(UI_BANK_TABLE), banks);
  for (u32 n = 0; n < 2; ++n) put_u32(TEXT_STATE + TLS_FONTS + 4 * n, fonts[n]);
  put_u32(FLOW + BF_MESSAGE, MESSAGE);
  flow_state(BF_FIRST_NOTICE, GMODE_FADE_IN);
  put_f32(FLOW + BF_FADE_LEVEL, 0.0f);
  put_f32(FLOW + BF_TIMER, 0.0f);
  put_u32(TEXT_STATE + TLS_CHAR_COUNT, 0);
  EXPECT_EQ(call<u32>(UPDATE, FLOW), 0u);
  // The frame time is the frame timer's step of this frame.
  const f32 dt = get_f32(FE_FRAME_STEP);
  EXPECT_EQ(get_f32(FLOW + BF_FADE_LEVEL), std::min(1.0f, 2.0f * dt));
  EXPECT_EQ(get_f32(FLOW + BF_TIMER), dt);
  EXPECT_GT(get_u32(TEXT_STATE + TLS_CHAR_COUNT), 0u);
  flow_state(BF_COMPLETE);
  EXPECT_EQ(call<u32>(UPDATE, FLOW), 1u);
  flow_state(12);
  EXPECT_EQ(call<u32>(UPDATE, FLOW), 0u);

  // Exit: the intro list is played in order (a movie that does not open is skipped); after a
  // region choice nothing plays.
  put_u8(TASK_RUNNING_BYTE, 1);
  put_string(0x5bf000, "intro1");
  put_string(0x5bf010, "intro2");
  put_words(BF_INTRO_MOVIES, {0x5bf000, 0x5bf010, 0});
  put_u32(FLOW + GMODE_NEXT, u32(GMODE_FRONT_END));
  call<void>(EXIT, FLOW);
  EXPECT_EQ(word(FLOW + BF_MOVIE_INDEX), 2);
  put_u32(FLOW + BF_MOVIE_INDEX, 9);
  put_u32(FLOW + GMODE_NEXT, u32(GMODE_BOOT));
  call<void>(EXIT, FLOW);
  EXPECT_EQ(word(FLOW + BF_MOVIE_INDEX), 9);
  put_u32(BF_INTRO_MOVIES, 0);
  put_u32(FLOW + GMODE_NEXT, u32(GMODE_FRONT_END));
  call<void>(EXIT, FLOW);
  EXPECT_EQ(word(FLOW + BF_MOVIE_INDEX), 0);
}

TEST_F(BootFlow, EnterChoosesTheFirstScreen) {
  struct Case {
    const char* what;
    u8 pal;
    u32 region_count;
    std::vector<u32> codes;  // language codes of variants 0, 1, 2
    s32 previous;
    s32 state;
    std::vector<s32> item_ids;
  };
  const Case cases[] = {
      {"NTSC, one language", 0, 5, {7, 7, 7}, 1, BF_FIRST_NOTICE, {}},
      {"PAL with regions", 1, 5, {7, 7, 7}, 1, BF_REGION, {1, 2, 3, 4, 5}},
      {"PAL after a region choice", 1, 5, {7, 7, 7}, GMODE_BOOT, BF_FIRST_NOTICE, {}},
      {"PAL, one region, languages differ", 1, 1, {7, 8, 7}, 1, BF_LANGUAGE, {1, 2}},
      {"third offered only after the second", 0, 0, {7, 7, 8}, 1, BF_LANGUAGE, {1}},
      {"three languages", 0, 0, {7, 8, 9}, 1, BF_LANGUAGE, {1, 2, 3}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_u8(DISP_VIDEO_STANDARD, k.pal);
    regions(k.region_count, {1, 2, 3, 4, 5});
    language_codes(k.codes[0], k.codes[1], k.codes[2]);
    put_u32(W + W_HEAD, 0);
    put_u32(W + W_COUNT, 0);
    flow_state(-1);
    call<void>(ENTER, FLOW, k.previous);
    EXPECT_EQ(state(), k.state);
    std::vector<s32> ids;
    for (auto [id, y] : items()) ids.push_back(id);
    EXPECT_EQ(ids, k.item_ids);
  }
}

TEST_F(BootFlow, RegionMenuRowsAndChoice) {
  // A 448-line display and a line height of 16: rows from 64, texts 24 below each row's top.
  put_u8(DISP_VIDEO_STANDARD, 1);
  regions(5, {11, 12, 13, 14, 15});
  call<void>(REGION_MENU, FLOW);
  EXPECT_EQ(items(), (std::vector<std::pair<s32, s32>>{{1, 88}, {2, 152}, {3, 216}, {4, 280}, {5, 344}}));
  EXPECT_EQ(word(W + W_CAPTION_FONT), 1);
  EXPECT_EQ(word(W + W_ITEM_FONT), 1);
  EXPECT_EQ(word(W + W_WIDTH), 180);
  EXPECT_EQ(word(W + W_HEIGHT), 448);
  EXPECT_EQ(get_u8(W + W_FRAME_ON), 0);
  EXPECT_EQ(word(W + W_INPUT_MODE), WIDGET_INPUT_ALL);
  EXPECT_EQ(get_u32(W + W_CURRENT + 0) != 0 ? word(get_u32(W + W_CURRENT) + UI_ID) : 0, 1);
  EXPECT_EQ(get_u16string(get_u32(get_u32(W + W_HEAD) + UI_TEXT)), u"r1");

  // The second region chosen: its language for all three variants, its save names, the widget
  // closed and the flow fading out.
  put_words(SETTINGS, {2, 0, 0, 0});
  widget_ready(2);
  confirm(true);
  flow_state(BF_REGION, GMODE_SHOWN);
  EXPECT_EQ(call<u32>(REGION_STEP, FLOW, 0.01f), 0u);
  EXPECT_EQ((std::vector<u32>{get_u32(SETTINGS), get_u32(SETTINGS + 4), get_u32(SETTINGS + 8),
                              get_u32(SETTINGS + 12)}),
            (std::vector<u32>{0, 12, 12, 12}));
  EXPECT_EQ(get_string(TITLE_PART1), "savea1");
  EXPECT_EQ(get_string(TITLE_PART2), "saveb1");
  EXPECT_EQ(flow_fade(), GMODE_FADE_OUT);
  EXPECT_EQ(word(W + W_FADE + WF_STATE), GMODE_FADE_OUT);
  // Once faded out the flow completes and names itself as the next mode.
  flow_state(BF_REGION, GMODE_FADED_OUT);
  EXPECT_EQ(call<u32>(REGION_STEP, FLOW, 0.01f), 1u);
  EXPECT_EQ(word(FLOW + GMODE_NEXT), GMODE_BOOT);
}

TEST_F(BootFlow, RegionRowsAreFramedInPlace) {
  // A 448-line display: rows from y = 64; the current row (the first) gets the highlight frame
  // at 192..280 x 70..131, every row its box at 194..278 x (y + 8)..(y + 65).
  put_u8(DISP_VIDEO_STANDARD, 1);
  regions(5, {11, 12, 13, 14, 15});
  call<void>(REGION_MENU, FLOW);
  widget_ready(1);
  flow_state(BF_REGION, GMODE_SHOWN);
  test::gif_rec = {};
  begin(render_test::VIF1);
  call<u32>(REGION_STEP, FLOW, 0.01f);
  run_vif1();
  const auto v = draw2d_test::corners(writes());
  auto rect_count = [&v](u32 x0, u32 y0, u32 x1, u32 y1) {
    size_t n = 0;
    for (size_t i = 0; i + 1 < v.size(); ++i)
      n += v[i].x == x0 && v[i].y == y0 && v[i + 1].x == x1 && v[i + 1].y == y1;
    return n;
  };
  EXPECT_EQ(rect_count(192, 70, 280, 131), 1u);
  for (u32 row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    const u32 y = 64 + 64 * row;
    EXPECT_EQ(rect_count(194, y + 8, 278, y + 65), 1u);
    if (row > 0) {
      EXPECT_EQ(rect_count(192, y + 6, 280, y + 67), 0u);
    }
  }
}

TEST_F(BootFlow, StateCaseOutsideTheRoutineIsCalled) {
  // A state whose case word leads elsewhere: that code runs with the flow and the frame time,
  // and its result is the update's.
  constexpr u32 ELSEWHERE = 0x5bf100;
  put_u32(BF_STATE_TABLE + 4 * 3, ELSEWHERE);
  u32 seen = 0;
  on_call(ELSEWHERE, [&seen](GuestContext& c) {
    seen = reg_u32(c, R_A0);
    reg_set_u32(c, R_V0, 7);
  });
  flow_state(3);
  EXPECT_EQ(call<u32>(UPDATE, FLOW), 7u);
  EXPECT_EQ(seen, FLOW);
}

// A negative or NaN frame time is no time: the notice and card-check timers keep what they hold
// (a NaN one turned into the largest float and moved on at once), and the screens' widget is
// stepped and drawn with none.
TEST_F(BootFlow, TimesOfNoTimeMoveNoTimer) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  confirm(false);
  put_u32(SMC_STATE, SMC_STATES);  // the card manager neither steps nor reports idle
  for (f32 dt : {-1.0f, nan}) {
    SCOPED_TRACE(dt);
    flow_state(BF_FIRST_NOTICE);
    put_f32(FLOW + BF_TIMER, 2.0f);
    call<void>(FIRST_STEP, FLOW, dt);
    EXPECT_EQ(state(), BF_FIRST_NOTICE);
    EXPECT_EQ(get_f32(FLOW + BF_TIMER), 2.0f);
    flow_state(BF_FINAL_NOTICE, GMODE_SHOWN);
    put_f32(FLOW + BF_FINAL_TIMER, 4.0f);
    call<void>(FINAL_STEP, FLOW, dt);
    EXPECT_EQ(flow_fade(), GMODE_SHOWN);
    EXPECT_EQ(get_f32(FLOW + BF_FINAL_TIMER), 4.0f);
    flow_state(BF_CARD_CHECK);
    put_f32(FLOW + BF_TIMER, 2.0f);
    call<void>(CHECK_STEP, FLOW, dt);
    EXPECT_EQ(state(), BF_CARD_CHECK);
    EXPECT_EQ(get_f32(FLOW + BF_TIMER), 2.0f);
    // The card dialog's widget, half faded in: its fade stays where it is.
    port(0, 2, 2, 0);
    port(1, 2, 2, 0);
    blocks_needed(137);
    call<void>(DIALOG_BUILD, FLOW);
    put_u32(W + W_FADE + WF_STATE, 1);
    put_f32(W + W_FADE + WF_LEVEL, 0.5f);
    flow_state(BF_CARD_DIALOG, GMODE_FADE_IN);
    call<void>(DIALOG_STEP, FLOW, dt);
    call<void>(DIALOG_DRAW, FLOW, dt);
    EXPECT_EQ(get_u32(W + W_FADE + WF_STATE), 1u);
    EXPECT_EQ(get_f32(W + W_FADE + WF_LEVEL), 0.5f);
  }
}

// The flow holds six region images: an index past them draws nothing and reads no word past
// the six.
TEST_F(BootFlow, ARegionImagePastTheSixIsNotDrawn) {
  constexpr u32 IMAGE_RECORD = 0x5be000;
  test::plant_holder(IMAGE_RECORD, guest::RES_CLASS_SURFACE, page_surface(0));
  test::note_image_surface(page_surface(0));
  put_bytes(0x5be100, {255, 255, 255, 255});
  // What lies past the six image words (and before them): a drawable image, were it taken.
  put_u32(FLOW + BF_IMAGES + 4 * BF_IMAGE_COUNT, IMAGE_RECORD);
  put_u32(FLOW + BF_IMAGES - 4, IMAGE_RECORD);
  for (s32 index : {6, -1, 100000}) {
    sent();
    call<void>(REGION_IMAGE, FLOW, 196, 74, 0x5be100u, index);
    EXPECT_TRUE(sent().empty()) << index;
  }
  put_u32(FLOW + BF_IMAGES + 4 * 5, IMAGE_RECORD);
  sent();
  call<void>(REGION_IMAGE, FLOW, 196, 74, 0x5be100u, 5);
  EXPECT_FALSE(sent().empty()) << "image 5 draws";
}

TEST_F(BootFlow, RegionImageIsDrawnWithItsTexture) {
  // The image record of index 3 holds a Surface; drawing it takes and gives back one use.
  constexpr u32 IMAGE_RECORD = 0x5be000;
  put_u32(FLOW + BF_IMAGES + 12, IMAGE_RECORD);
  test::plant_holder(IMAGE_RECORD, guest::RES_CLASS_SURFACE, page_surface(0));
  test::note_image_surface(page_surface(0));  // the flow's images are its directory's objects
  put_bytes(0x5be100, {255, 255, 255, 255});
  const auto before = writes().size();
  call<void>(REGION_IMAGE, FLOW, 196, 74, 0x5be100u, 3);
  run_vif1();
  EXPECT_GT(writes().size(), before);
}

TEST_F(BootFlow, ARegionImageWhoseKeyAnotherClassMadeFirstIsNotDrawnAndNothingIsWritten) {
  // The flow's region images as its directory (slot 1) gives them, entry 7000 of groups (23, 1)
  // and (23, 2): the first the sound image, an 8 x 8 Surface of its own; the second of the key a
  // plain, save-data, font or world object was made first for, whose word +20 is no Surface its
  // class laid out (the plain object's own file, a three-plane image as stored, its plane words
  // offsets). The second is not drawn, with one line, and nothing is written where its word
  // points nor in low memory; the first is drawn as it is drawn alone.
  put_bytes(0x5be100, {255, 255, 255, 255});
  for (const test::FirstMade first : test::ALL_FIRST_MADE) {
    SCOPED_TRACE(test::first_made_name(first));
    const test::KeyedImages k = test::keyed_images(
        ctx, BF_KEY_SLOT, first,
        {{u32(BF_KEY_IMAGES), 1, BF_RES_IMAGE, false}, {u32(BF_KEY_IMAGES), 2, BF_RES_IMAGE, true}},
        0);
    ASSERT_TRUE(test::shared_word_as_made(k, first)) << std::hex << k.word;
    for (u32 i : {0u, 1u}) {
      const u32 group = game_keytable_find(ctx, BF_KEY_SLOT, BF_KEY_IMAGES, s32(i + 1));
      put_u32(FLOW + BF_IMAGES + 4 * i, table16_find(ctx, group, BF_RES_IMAGE));
    }
    ASSERT_EQ(get_u32(FLOW + BF_IMAGES + 4), k.shared) << "the shared object is the image";
    ASSERT_EQ(get_u32(FLOW + BF_IMAGES), k.sound);
    sent();
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::image_word_kept(
        k.word, [&] { call<void>(REGION_IMAGE, FLOW, 196, 74, 0x5be100u, 1); }))
        << "what lay there unchanged";
    call<void>(REGION_IMAGE, FLOW, 196, 74, 0x5be100u, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    const auto drawn = sent();
    EXPECT_TRUE(test::one_image_refusal(err, k.shared, first)) << err;
    call<void>(REGION_IMAGE, FLOW, 196, 74, 0x5be100u, 0);
    const auto alone = sent();
    EXPECT_EQ(draw2d_test::corners(drawn), draw2d_test::corners(alone));
    // The sound image's sprite: its 8 x 8 texels at (196, 74).
    const auto c = draw2d_test::corners(drawn);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ((std::vector<u32>{c[0].x, c[0].y, c[1].x, c[1].y}), (std::vector<u32>{196, 74, 204, 82}));
  }
}

TEST_F(BootFlow, LanguageChoiceSetsTheVariant) {
  language_codes(7, 8, 9);
  put_u8(DISP_VIDEO_STANDARD, 0);
  for (s32 id : {3, 2, 1}) {
    SCOPED_TRACE(id);
    put_u32(W + W_HEAD, 0);
    put_u32(W + W_COUNT, 0);
    call<void>(LANGUAGE_MENU, FLOW);
    // Centred: 640 - 64 - 64 = 512 wide, (448 - 64) / 2 = 192 high.
    EXPECT_EQ((std::vector<s32>{word(W + W_X), word(W + W_Y), word(W + W_WIDTH), word(W + W_HEIGHT)}),
              (std::vector<s32>{64, 128, 512, 192}));
    EXPECT_EQ(get_u8(W + W_ARROW_ON), 1);
    widget_ready(id);
    confirm(true);
    put_u32(SETTINGS, 5);
    flow_state(BF_LANGUAGE, GMODE_SHOWN);
    call<void>(LANGUAGE_STEP, FLOW, 0.01f);
    EXPECT_EQ(word(SETTINGS), id - 1);
    EXPECT_EQ(flow_fade(), GMODE_FADE_OUT);
  }
  // From then on the strings come in the chosen variant.
  put_u32(SETTINGS, 1);
  EXPECT_EQ(get_u16string(call<u32>(0x290c50, 0, 5u)), u"deutsch");
  // Faded out: the first notice, fading in.
  confirm(false);
  flow_state(BF_LANGUAGE, GMODE_FADED_OUT);
  call<void>(LANGUAGE_STEP, FLOW, 0.01f);
  EXPECT_EQ(state(), BF_FIRST_NOTICE);
  EXPECT_EQ(flow_fade(), GMODE_FADE_IN);
}

TEST_F(BootFlow, NoticeTimings) {
  struct Case {
    f32 before, dt;
    bool confirm;
    s32 state;
  };
  const Case cases[] = {{2.8f, 0.1f, true, BF_FIRST_NOTICE},  // 2.9 s: confirm ignored
                        {2.9f, 0.1f, true, BF_CARD_CHECK},    // 3.0 s: confirm moves on
                        {4.4f, 0.1f, false, BF_FIRST_NOTICE}, // 4.5 s: still waiting
                        {4.5f, 0.1f, false, BF_CARD_CHECK}};  // past 4.5 s without input
  for (const Case& k : cases) {
    SCOPED_TRACE(k.before);
    flow_state(BF_FIRST_NOTICE);
    put_f32(FLOW + BF_TIMER, k.before);
    confirm(k.confirm);
    call<void>(FIRST_STEP, FLOW, k.dt);
    EXPECT_EQ(state(), k.state);
  }

  // Final notice: 4.5 seconds fully shown, then the fade-out; faded out: complete.
  flow_state(BF_FINAL_NOTICE, GMODE_SHOWN);
  confirm(false);
  put_f32(FLOW + BF_FINAL_TIMER, 4.0f);
  call<void>(FINAL_STEP, FLOW, 0.4f);
  EXPECT_EQ(flow_fade(), GMODE_SHOWN);
  call<void>(FINAL_STEP, FLOW, 0.1f);
  EXPECT_EQ(flow_fade(), GMODE_FADE_OUT);
  EXPECT_EQ(state(), BF_FINAL_NOTICE);
  put_u32(FLOW + BF_FADE_STATE, u32(GMODE_FADED_OUT));
  put_u32(FLOW + BF_MOVIE_INDEX, 5);
  call<void>(FINAL_STEP, FLOW, 0.1f);
  EXPECT_EQ(state(), BF_COMPLETE);
  EXPECT_EQ(flow_fade(), GMODE_FADE_IN);
  EXPECT_EQ(word(FLOW + BF_DONE), 1);
  EXPECT_EQ(word(FLOW + BF_MOVIE_INDEX), 0);
  // Confirm cuts it short, except on the media that carries the boot flow.
  for (u8 media : {0, 1}) {
    SCOPED_TRACE(int(media));
    put_u8(MOVIE_MEDIA_BYTE, media);
    flow_state(BF_FINAL_NOTICE, GMODE_SHOWN);
    put_f32(FLOW + BF_FINAL_TIMER, 0.0f);
    confirm(true);
    call<void>(FINAL_STEP, FLOW, 0.1f);
    EXPECT_EQ(state(), media == 0 ? BF_COMPLETE : BF_FINAL_NOTICE);
  }
}

TEST_F(BootFlow, CardStatusAndMessage) {
  struct Case {
    const char* what;
    std::vector<u32> port0, port1;  // type, status word, free blocks
    s32 r0, r1;
    u32 usable;
    std::u16string text;
  };
  blocks_needed(137);
  const Case cases[] = {
      {"both lack space", {2, 0, 10}, {2, 0, 3}, BF_CARD_FULL, BF_CARD_FULL, 0, u"fullboth need 140blocks"},
      {"port 0 lacks space", {2, 0, 10}, {2, 2, 0}, BF_CARD_FULL, 2, 0, u"full0 need 140blocks"},
      {"port 1 lacks space", {0, 0, 0}, {2, 0, 10}, BF_CARD_UNUSABLE, BF_CARD_FULL, 0, u"full1 need 140blocks"},
      {"no card", {0, 2, 0}, {0, 2, 0}, 2, 2, 0, u"none need 140blocks"},
      {"room on port 1", {0, 2, 0}, {2, 0, 137}, 2, BF_CARD_USABLE, 1, u""},
      {"status word 1, usable", {2, 1, 0}, {0, 2, 0}, BF_CARD_USABLE, 2, 1, u""},
      {"status word 1, not usable", {1, 1, 0}, {0, 2, 0}, BF_CARD_UNUSABLE, 2, 0, u"none need 140blocks"},
      {"other status words pass", {2, 5, 0}, {2, 7, 0}, 5, 7, 0, u"none need 140blocks"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    port(0, k.port0[0], k.port0[1], k.port0[2]);
    port(1, k.port1[0], k.port1[1], k.port1[2]);
    EXPECT_EQ(call<s32>(PORT_STATUS, FLOW, 0), k.r0);
    EXPECT_EQ(call<s32>(PORT_STATUS, FLOW, 1), k.r1);
    put_u16string(MESSAGE, u"old");
    EXPECT_EQ(call<u32>(MESSAGE_AT, FLOW), k.usable);
    EXPECT_EQ(message(), k.text);
  }
  // The blocks to ask for: the next multiple of 5 above what is needed.
  for (auto [n, k] : {std::pair{137, u"140"}, std::pair{140, u"145"}, std::pair{7, u"10"}}) {
    blocks_needed(n);
    put_u16string(MESSAGE, u"");
    call<void>(COMPOSE, FLOW, 5, 0u);
    EXPECT_EQ(message(), std::u16string(u"need ") + k + u"blocks");
  }
}

// The card flow's save name word is 0 until the game's start names its save: a name of 0
// matches no file of the card (not even one whose name is empty), and no text is read at
// address 0; the port's status follows its free space.
TEST_F(BootFlow, WithoutASaveNameNoFileOfTheCardIsTheSave) {
  struct Case {
    u32 free;
    s32 status;
  };
  blocks_needed(137);
  put_u32(MCF_NAME, 0);
  // Port 0's listing (after the directory's two entries): one file with an empty name.
  put_u32(SMC_COUNT0, 3);
  put_u8(MC_LISTING0 + 2 * MCD_BYTES + MCD_NAME, 0);
  testing::internal::CaptureStderr();
  for (const Case& k : {Case{10, BF_CARD_FULL}, Case{200, BF_CARD_USABLE}}) {
    SCOPED_TRACE(k.free);
    port(0, 2, 0, k.free);
    put_u8(FLOW + BF_SAVE_FOUND, 0);
    EXPECT_EQ(call<s32>(PORT_STATUS, FLOW, 0), k.status);
    EXPECT_EQ(get_u8(FLOW + BF_SAVE_FOUND), 0);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  const size_t line = said.find("[boot] the save has no name");
  EXPECT_NE(line, std::string::npos) << said;
  EXPECT_EQ(said.find("[boot] the save has no name", line + 1), std::string::npos) << "one line";
  // With the save named, the card's file of that name is the save.
  put_string(0x5a0000, "SAVE");
  put_u32(MCF_NAME, 0x5a0000);
  put_string(MC_LISTING0 + 2 * MCD_BYTES + MCD_NAME, "SAVE");
  port(0, 2, 0, 10);
  EXPECT_EQ(call<s32>(PORT_STATUS, FLOW, 0), BF_CARD_USABLE);
  EXPECT_EQ(get_u8(FLOW + BF_SAVE_FOUND), 1);
}

// The card message's parts come from the string files: a message string longer than the
// 4096-byte buffer, or one that leaves no room for the parts after it, is cut to the buffer and
// ends in a 0 inside it (one line); nothing behind the buffer is written.
TEST_F(BootFlow, ACardMessageTooLongForItsBufferIsCutInsideIt) {
  constexpr u32 LAST = BF_MESSAGE_BYTES / 2 - 1;  // the place of the final 0
  constexpr u32 BUFFER = 0x5a0000, BEHIND = BUFFER + BF_MESSAGE_BYTES, BEHIND_BYTES = 0x1000;
  put_u32(FLOW + BF_MESSAGE, BUFFER);
  struct Case {
    u32 chars;              // of the message string (5, 2)
    std::u16string ending;  // what the text ends in
  };
  blocks_needed(137);
  port(0, 2, 0, 10);  // too little free space on port 0 alone: message 2
  port(1, 2, 2, 0);
  const std::u16string tail = u" need 140blocks";
  for (const Case& k : {Case{2100, u"x"}, Case{3000, u"x"}, Case{2047, u"x"},
                        Case{LAST - 8, u"x need 14"}, Case{LAST - u32(tail.size()), tail},
                        Case{100, tail}}) {
    SCOPED_TRACE(k.chars);
    strings(5, 0, {{2, std::u16string(k.chars, u'x')}, {5, u"blocks"}});
    for (u32 a = BEHIND; a < BEHIND + BEHIND_BYTES; a += 4) put_u32(a, 0x5a5a5a5a);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(MESSAGE_AT, FLOW), 0u);
    const std::string said = testing::internal::GetCapturedStderr();
    const bool fits = k.chars + tail.size() <= LAST;
    if (!fits) {
      ASSERT_EQ(get_u16(BUFFER + 2 * LAST), 0u);
    }
    const std::u16string text = get_u16string(BUFFER, 4 * BF_MESSAGE_BYTES);
    EXPECT_EQ(text.size(), fits ? k.chars + tail.size() : LAST);
    const size_t xs = std::min<size_t>(k.chars, LAST);
    EXPECT_EQ(text.substr(0, xs), std::u16string(xs, u'x'));
    ASSERT_GE(text.size(), k.ending.size());
    EXPECT_EQ(text.substr(text.size() - k.ending.size()), k.ending);
    for (u32 a = BEHIND; a < BEHIND + BEHIND_BYTES; a += 4) ASSERT_EQ(get_u32(a), 0x5a5a5a5au) << std::hex << a;
    size_t lines = 0;
    const std::string cut = "[boot] the card message is cut";
    for (size_t at = said.find(cut); at != std::string::npos; at = said.find(cut, at + 1)) ++lines;
    EXPECT_EQ(lines, fits ? 0u : 1u) << said;
    host::diag_limits_reset();
  }
}

TEST_F(BootFlow, CardCheckAndDialog) {
  // The card manager in a state outside its table: it neither steps nor reports idle, so the
  // port records keep what the test plants.
  put_u32(SMC_STATE, SMC_STATES);
  blocks_needed(137);
  port(0, 2, 0, 10);
  port(1, 2, 2, 0);
  // The check page for 3 seconds, then the dialog (no card holds the save).
  flow_state(BF_CARD_CHECK);
  put_f32(FLOW + BF_TIMER, 2.0f);
  call<void>(CHECK_STEP, FLOW, 0.5f);
  EXPECT_EQ(state(), BF_CARD_CHECK);
  call<void>(CHECK_STEP, FLOW, 0.5f);
  EXPECT_EQ(state(), BF_CARD_DIALOG);
  EXPECT_EQ(word(FLOW + BF_DIALOG_TARGET), BF_CARD_DIALOG);
  EXPECT_EQ(flow_fade(), GMODE_FADED_OUT);
  EXPECT_EQ(word(FLOW + BF_PORT0_SEEN), -1);
  EXPECT_EQ(message(), u"full0 need 140blocks");
  // The dialog: centred, the message as its body, "retry" current.
  EXPECT_EQ((std::vector<s32>{word(W + W_X), word(W + W_Y), word(W + W_WIDTH), word(W + W_HEIGHT)}),
            (std::vector<s32>{82, 82, 476, 284}));
  EXPECT_EQ(get_u32(W + W_BODY), MESSAGE);
  EXPECT_EQ(get_u32(W + W_COLOR2), get_u32(BF_TEXT_COLOUR));
  EXPECT_EQ(word(get_u32(W + W_CURRENT) + UI_ID), 2);

  // Faded out in the target state with no usable card: the dialog is rebuilt and fades in.
  call<void>(DIALOG_STEP, FLOW, 0.01f);
  EXPECT_EQ(state(), BF_CARD_DIALOG);
  EXPECT_EQ(flow_fade(), GMODE_FADE_IN);
  EXPECT_EQ(word(FLOW + BF_PORT0_SEEN), 0);
  EXPECT_EQ(word(FLOW + BF_PORT1_SEEN), 2);

  // Fully shown: a card inserted in port 1 starts the fade-out.
  put_u32(FLOW + BF_FADE_STATE, u32(GMODE_SHOWN));
  call<void>(DIALOG_STEP, FLOW, 0.01f);
  EXPECT_EQ(flow_fade(), GMODE_SHOWN);
  port(1, 2, 0, 200);
  call<void>(DIALOG_STEP, FLOW, 0.01f);
  EXPECT_EQ(flow_fade(), GMODE_FADE_OUT);
  // Faded out again: now a card is usable, the autoload follows.
  put_u32(FLOW + BF_FADE_STATE, u32(GMODE_FADED_OUT));
  call<void>(DIALOG_STEP, FLOW, 0.01f);
  EXPECT_EQ(state(), BF_AUTOLOAD);

  // Going on without saving: the target becomes the no-save notice, the game state remembers.
  port(1, 2, 2, 0);
  flow_state(BF_CARD_DIALOG, GMODE_SHOWN);
  put_u32(FLOW + BF_PORT0_SEEN, 0);
  put_u32(FLOW + BF_PORT1_SEEN, 2);
  call<void>(DIALOG_BUILD, FLOW);
  widget_ready(1);
  confirm(true);
  call<void>(DIALOG_STEP, FLOW, 0.01f);
  EXPECT_EQ(word(FLOW + BF_DIALOG_TARGET), BF_NO_SAVE);
  EXPECT_EQ(get_u8(0x3aa350), 1);
  EXPECT_EQ(flow_fade(), GMODE_FADE_OUT);
  put_u32(FLOW + BF_FADE_STATE, u32(GMODE_FADED_OUT));
  call<void>(DIALOG_STEP, FLOW, 0.01f);
  EXPECT_EQ(state(), BF_NO_SAVE);
  EXPECT_EQ(flow_fade(), GMODE_FADE_IN);

  // The dialog draws its widget.
  const auto before = writes().size();
  call<void>(DIALOG_DRAW, FLOW, 0.01f);
  run_vif1();
  EXPECT_GT(writes().size(), before);
}

TEST_F(BootFlow, AutoloadEnds) {
  // Finished: straight on to the final notice.
  flow_state(BF_AUTOLOAD);
  put_words(FLOW + BF_CARD_PORT, {0, u32(BF_AUTO_FINISHED)});
  call<void>(AUTOLOAD, FLOW);
  EXPECT_EQ(state(), BF_FINAL_NOTICE);
  // Both ports done: the final notice, and the autoload marked finished.
  flow_state(BF_AUTOLOAD);
  put_words(FLOW + BF_CARD_PORT, {2, u32(BF_AUTO_QUERY)});
  call<void>(AUTOLOAD, FLOW);
  EXPECT_EQ(state(), BF_FINAL_NOTICE);
  EXPECT_EQ(word(FLOW + BF_CARD_STEP), BF_AUTO_FINISHED);
}

}  // namespace boot_flow_test
}  // namespace game_modes_test
