// The main menu and the component menu on real screens registered in the screen table, probe
// entries, the real game state and profile, the menu screens' real dialogs (the start chooser,
// the message dialog, the memory-card panel over its ports screen) and the real sound manager:
// every entry reached by address, the title page, the arranged entries, the pulse, the start
// dialog's outcomes, the entries' actions through the game's jump table, and the component
// menu's outcome and fade-out.
#include <functional>
#include <limits>
#include <map>

#include "guest/front_end/front_end.h"
#include "guest/front_end/menus.h"
#include "guest/game_state/game_state.h"
#include "guest/menus/menus.h"
#include "guest/menus/result_screens.h"
#include "guest/tables/tables.h"
#include "tests/guest/front_end/element_fixture.h"
#include "tests/guest/sound/sound_fixture.h"
#include "tests/guest/text_ui/text_fixture.h"

namespace front_end_test {
namespace menus_test {

using namespace guest;

constexpr u32 MENU = MAIN_MENU, CMENU = COMPONENT_MENU;
constexpr u32 SCREENS = 0x500000, SCREEN_STRIDE = 0x400;
constexpr u32 PAGE_DRAW = 0x5e8100, PAGE_UPDATE = 0x5e8110, PAGE_ATTACHED = 0x5e8120;
constexpr u32 ASSIGN = 0x5e8200, ASSIGN_VT = 0x5e8210, ASSIGN_OP = 0x5e8220;
constexpr u32 SOUND_TABLE = 0x5e8300, SOUND_ROWS = 0x5e8400;
constexpr u32 UNKNOWN_CASE = 0x5e8500;
constexpr u32 MEMBER_TARGET = 0x5e8600, MUSIC_CASE = 0x5e8700;
constexpr u32 OTHER_MENU = 0x5e9000, DELEGATE = 0x5ea000, DELEGATE_OWNER = 0x5eb000;
constexpr u32 STANDINS[] = {ASSIGN_OP, UNKNOWN_CASE, MEMBER_TARGET};
// Case addresses inside the entry handler, lowest first: start dialog, final, then the five
// sub-menus.
constexpr u32 CASES[] = {0x2a5300, 0x2a5320, 0x2a5340, 0x2a5360, 0x2a5380, 0x2a53a0, 0x2a53c0};
constexpr s32 PROFILE_START = 3;

struct Hit {
  u32 address, a0, a1;
  f32 f;
};

class Menus : public sound_test::SoundFixture<ElementTestOn<text_ui_test::TextTest>> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    put_vtable(UI_SCREEN_VT, {0, 0, PAGE_DRAW, PAGE_UPDATE, SET_POSITION, SET_SIZE, OP_FOCUS, OP_INPUT,
                              OP_CAN_FOCUS, 0, SET_ALPHA, PAGE_ATTACHED, 0x28fb90, 0, OP_INIT_HOOK});
    for (u32 op : {PAGE_DRAW, PAGE_UPDATE, PAGE_ATTACHED}) stand_in(op);
    for (u32 a : STANDINS) stand_in(a);
    // Music requests leave the music routine (its last request word tells which).
    for (u32 k = 0; k < MUSIC_ACTION_COUNT; ++k) put_u32(MUSIC_ACTIONS + 4 * k, MUSIC_CASE);
    on_call(MUSIC_CASE, [](GuestContext&) {});
    put_u32(MOVIE_ASSIGNMENT, ASSIGN);
    put_u32(ASSIGN, ASSIGN_VT);
    put_vtable(ASSIGN_VT, {0, 0, 0, 0, 0, 0, ASSIGN_OP});
    // Sound rows 5, 9 and 18 (table 19) of bank 1's events 105, 109 and 118 (game data).
    put_u32(TABLE19_IMAGE, SOUND_TABLE);
    put_u32(SOUND_TABLE + TIMAGE_ROW_COUNT, 3);
    put_u32(TABLE19_RECORDS, SOUND_ROWS);
    put_words(SOUND_ROWS, {5, 1, 105, 9, 1, 109, 18, 1, 118});
    ready_bank(1, {{.id = 105, .kind = sound_test::K_PLAIN}, {.id = 109, .kind = sound_test::K_PLAIN},
                   {.id = 118, .kind = sound_test::K_PLAIN}});
    // Profile start rows: row i seeds entry i, row 3 is the one enabled.
    for (u32 i = 0; i < PROFILE_ENTRIES; ++i) {
      put_u32(PROFILE_START_ROWS + PSR_BYTES * i + PSR_ENTRY, i);
      put_u8(PROFILE_START_ROWS + PSR_BYTES * i + PSR_ENABLED, i == u32(PROFILE_START) ? 1 : 0);
    }
    main = screen(0, MM_SCREEN_MAIN);
    title = screen(1, MM_SCREEN_TITLE);
    backdrop = screen(2, MM_SCREEN_BACKDROP);
    page5 = screen(3, CM_SCREEN);
    chooser = screen(4, CHOOSER_SCREEN_ID);  // the start dialog's screen
    ports = screen(5, MCPANEL_PORTS_ID);     // the memory-card panel's first screen
    for (s32 id = MM_FIRST_ENTRY; id <= MM_LAST_ENTRY; ++id) {
      const u32 e = probe(u32(id), id);
      put_words(e + UE_X, {100, u32(20 * id), 80, 16});
      put_u32(e + MM_ENTRY_COLOUR, 0xff102030);  // first style's colour
      ui_node_add_child(ctx, main, e);
    }
    put_u32(MM_UNLOCK_COLOUR, 0x80f0e0d0);
    put_jump_table(MM_ACTIONS, {CASES[0], CASES[1], CASES[2], CASES[3], CASES[4], CASES[5], CASES[6]});
    // The main menu's own table: its relayout slot is the real one.
    put_vtable(MAIN_MENU_VT, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2a4e50});
    call<u32>(0x2a47d0, MENU);
    call<u32>(0x2a4530, CMENU);
    hits.clear();
    calls.clear();
  }
  void stand_in(u32 address) {
    on_call(address, [this, address](GuestContext& c) {
      hits.push_back({address, reg_u32(c, R_A0), reg_u32(c, R_A1), c.fpr[12].f});
      const auto it = answer.find(address);
      reg_set_u32(c, R_V0, it == answer.end() ? 0 : it->second(c));
    });
  }
  u32 screen(u32 i, s32 id) {
    const u32 s = SCREENS + SCREEN_STRIDE * i;
    ui_screen_ctor(ctx, s);
    put_u32(s + UE_ID, u32(id));
    EXPECT_EQ(ui_screen_register(ctx, s), 1u);
    return s;
  }
  u32 entry(s32 id) { return ELEMENTS + ELEMENT_STRIDE * u32(id); }
  std::vector<Hit> hits_of(u32 address) {
    std::vector<Hit> out;
    for (const Hit& h : hits)
      if (h.address == address) out.push_back(h);
    return out;
  }
  // A page's fade finishes hiding.
  void hide(u32 page) {
    put_u32(page + US_SHOW_FADE + SF_STATE, u32(SF_IDLE));
    put_f32(page + US_SHOW_FADE + SF_LEVEL, 0.0f);
  }
  s32 fade_state(u32 page) { return s32(get_u32(page + US_SHOW_FADE + SF_STATE)); }
  s32 result(u32 menu) { return s32(get_u32(menu + MENU_RESULT)); }
  u32 update(u32 menu, f32 dt = 0.25f) {
    return call<u32>(menu == MENU ? 0x2a49e0 : 0x2a4640, menu, dt);
  }
  // Activation, then the title faded out by its input, then the update that opens the main page.
  void reach_main_page() {
    call<u32>(0x2a4970, MENU, 2);
    call<u32>(0x2a5240, MENU, 0x10);
    hide(title);
    update(MENU);
  }

  std::map<u32, std::function<u32(GuestContext&)>> answer;
  std::vector<Hit> hits;
  sound_test::PlayedSounds sounds{1, 0};  // the events of the sounds played
  u32 main = 0, title = 0, backdrop = 0, page5 = 0, chooser = 0, ports = 0;
  u32 dialog() const { return MENU + MM_START_DIALOG; }
  u32 panel() const { return CMENU + CM_PANEL; }
};

TEST_F(Menus, EveryEntryDoesItsOwnWork) {
  struct Case {
    u32 address;
    std::function<void()> run;
  };
  const Case cases[] = {
      {0x2a47d0, [&] {
         put_u32(OTHER_MENU + MM_START_DIALOG + CHOOSER_SCREEN, 0x1234);
         call<u32>(0x2a47d0, OTHER_MENU);
         EXPECT_EQ(get_u32(OTHER_MENU), MAIN_MENU_VT);
         EXPECT_EQ(get_u32(OTHER_MENU + MENU_RESULT), u32(MENU_DEFAULT_MODE));  // the base's
         EXPECT_EQ(get_u32(OTHER_MENU + MM_ENTRY + MDG_VTABLE), MENU_DELEGATE_VT);
         EXPECT_EQ(get_u32(OTHER_MENU + MM_TITLE_INPUT + MDG_OWNER), OTHER_MENU);
         // The start dialog (a closed chooser) and the second component (a message dialog).
         EXPECT_EQ(get_u32(OTHER_MENU + MM_START_DIALOG + CHOOSER_SCREEN), 0u);
         EXPECT_EQ(get_u32(OTHER_MENU + MM_START_DIALOG + CHOOSER_INPUT_CB + MCB_TARGET),
                   OTHER_MENU + MM_START_DIALOG);
         EXPECT_EQ(get_u32(OTHER_MENU + MM_SECOND + MSGDLG_CALLBACK + MCB_VTABLE), MSGDLG_VT);
       }},
      {0x2a5430, [&] {
         EXPECT_EQ(call<u32>(0x2a5430, MENU, 0), MENU);
         EXPECT_EQ(get_u32(MENU), MENU_OBJECT_VT);
         EXPECT_EQ(call<u32>(0x2a5430, 0, 1), 0u);
         put_u32(MENU, MAIN_MENU_VT);
       }},
      {0x2a4970, [&] {
         call<u32>(0x2a4970, MENU, 7);
         EXPECT_EQ(get_u32(MENU + MM_TITLE), title);
         EXPECT_EQ(get_u8(MENU_VISITED_FLAG), 1);
         EXPECT_EQ(hits_of(ASSIGN_OP).size(), 1u);
       }},
      {0x2a4930, [&] {
         EXPECT_EQ(call<u32>(0x2a4930, MENU), 1u);
         put_u32(title + US_LAST_BITS, 0x100);
         EXPECT_EQ(call<u32>(0x2a4930, MENU), 0u);
       }},
      {0x2a5240, [&] {
         call<u32>(0x2a5240, MENU, 0x10);
         EXPECT_EQ(fade_state(title), SF_FALLING);
         EXPECT_EQ(sounds, std::vector<s32>{118});
       }},
      {0x2a49e0, [&] {
         hide(title);
         EXPECT_EQ(update(MENU), 0u);
         EXPECT_EQ(get_u32(MENU + MM_TITLE), 0u);
         EXPECT_EQ(get_u32(MENU + MM_MAIN), main);
       }},
      {0x2a5280, [&] {
         call<u32>(0x2a5280, MENU, 0x2);
         call<u32>(0x2a5280, MENU, 0x100);
         EXPECT_EQ(sounds, std::vector<s32>{105});
       }},
      {0x2a4be0, [&] {
         put_u32(DRAW2D_CLIP_X0, 7);  // the menus' draw set-up makes the whole display the clip
         put_u32(dialog() + CHOOSER_SCREEN, chooser);  // the start dialog shown
         call<u32>(0x2a4be0, MENU, 0.5f);
         EXPECT_EQ(get_u32(DRAW2D_CLIP_X0), 0u);
         const auto draws = hits_of(PAGE_DRAW);
         ASSERT_EQ(draws.size(), 3u);
         EXPECT_EQ(draws[0].a0, backdrop);
         EXPECT_EQ(draws[1].a0, main);
         EXPECT_EQ(draws[2].a0, chooser);
         put_u32(dialog() + CHOOSER_SCREEN, 0);
       }},
      {0x2a4e50, [&] {
         call<u32>(0x2a4e50, MENU);
         EXPECT_EQ(hits_of(PAGE_ATTACHED).size(), 2u);
       }},
      {0x2a4ca0, [&] {
         call<u32>(0x2a4ca0, MENU, 8, 4, 0);
         EXPECT_EQ(get_u8(entry(8) + UE_HIDDEN), 1);
         EXPECT_EQ(get_u32(entry(8) + UE_LISTENER), 0u);
         EXPECT_EQ(s32(get_u32(entry(8) + UE_Y)), 20 * 4 + 16);
       }},
      {0x2a4da0, [&] {
         call<u32>(0x2a4da0, MENU);
         EXPECT_EQ(get_u8(main + US_VISIBLE), 1);
         EXPECT_EQ(get_u32(MENU + MM_TITLE), 0u);
       }},
      {0x2a4de0, [&] {
         call<u32>(0x2a4de0, MENU);
         EXPECT_EQ(get_u32(title + US_INPUT_LISTENER), MENU + MM_TITLE_INPUT);
         EXPECT_EQ(get_u32(MUSIC_LAST_REQUEST), 1u);
       }},
      {0x2a4ed0, [&] {
         put_u32(0x3ab9c0, 0x3);
         EXPECT_EQ(call<u32>(0x2a4ed0), 1u);
         put_u32(0x3ab9c4, 0x300);
         EXPECT_EQ(call<u32>(0x2a4ed0), 0u);
       }},
      {0x2a50e0, [&] {
         call<u32>(0x2a50e0);
         EXPECT_EQ(s32(get_u32(MM_PULSE_FADE + SF_STATE)), SF_RISING);
         EXPECT_EQ(get_f32(MM_PULSE_FADE + SF_RATE), 0.2f);
       }},
      {0x2a4f10, [&] {
         put_f32(MM_PULSE_FADE + SF_LEVEL, 1.0f);
         put_u32(MM_PULSE_FADE + SF_STATE, u32(SF_SHOWN));
         call<u32>(0x2a4f10, MENU, 0.0f);
         EXPECT_EQ(s32(get_u32(MM_PULSE_FADE + SF_STATE)), SF_FALLING);
         EXPECT_EQ(get_u32(entry(9) + MM_ENTRY_COLOUR), get_u32(entry(4) + MM_ENTRY_COLOUR));
       }},
      {0x2a5100, [&] {
         call<u32>(0x2a5100, MENU);
         EXPECT_EQ(get_u32(main + US_FOCUS), entry(4));
         EXPECT_EQ(get_u32(main + US_INPUT_LISTENER), MENU + MM_MAIN_INPUT);
       }},
      {0x2a52c0, [&] {
         call<u32>(0x2a52c0, MENU, 5);
         EXPECT_EQ(result(MENU), 0);
         EXPECT_EQ(fade_state(backdrop), SF_FALLING);
       }},
      {0x2a5490, [&] {
         put_words(DELEGATE, {MENU_DELEGATE_VT, DELEGATE_OWNER, 0, 0xffffffff, MEMBER_TARGET});
         call<u32>(0x2a5490, DELEGATE, 77);
         ASSERT_EQ(hits_of(MEMBER_TARGET).size(), 1u);
         EXPECT_EQ(hits_of(MEMBER_TARGET)[0].a0, DELEGATE_OWNER);
         EXPECT_EQ(hits_of(MEMBER_TARGET)[0].a1, 77u);
       }},
      {0x2a4530, [&] {
         call<u32>(0x2a4530, OTHER_MENU);
         EXPECT_EQ(get_u32(OTHER_MENU), COMPONENT_MENU_VT);
         // The memory-card panel: its listeners aim at it.
         EXPECT_EQ(get_u32(OTHER_MENU + CM_PANEL + MCPANEL_PORTS_INPUT_CB + MCB_VTABLE),
                   MCPANEL_CB_VT);
         EXPECT_EQ(get_u32(OTHER_MENU + CM_PANEL + MCPANEL_PORTS_INPUT_CB + MCB_TARGET),
                   OTHER_MENU + CM_PANEL);
       }},
      {0x2a4570, [&] {
         EXPECT_EQ(call<u32>(0x2a4570, CMENU, 0), CMENU);
         EXPECT_EQ(get_u32(CMENU), MENU_OBJECT_VT);
       }},
      {0x2a4760, [&] {
         put_u32(CMENU, 0);
         EXPECT_EQ(call<u32>(0x2a4760, CMENU, 0), CMENU);
         EXPECT_EQ(get_u32(CMENU), MENU_OBJECT_VT);
       }},
      {0x2a45d0, [&] {
         call<u32>(0x2a45d0, CMENU, 3);
         EXPECT_EQ(get_u32(CMENU + CM_PAGE), page5);
         EXPECT_EQ(fade_state(page5), SF_RISING);
         // The panel opened on its ports screen.
         EXPECT_EQ(get_u32(panel() + MCPANEL_PORTS), ports);
         EXPECT_EQ(get_u8(ports + US_VISIBLE), 1);
       }},
      {0x2a4640, [&] {
         hide(ports);  // the panel's last screen gone: the panel is finished
         EXPECT_EQ(update(CMENU), 0u);
         EXPECT_EQ(result(CMENU), CM_RESULT_LEFT);
       }},
      {0x2a4710, [&] {
         put_u32(panel() + MCPANEL_PORTS, ports);
         call<u32>(0x2a4710, CMENU, 0.5f);
         const auto draws = hits_of(PAGE_DRAW);
         ASSERT_EQ(draws.size(), 2u);
         EXPECT_EQ(draws[0].a0, page5);
         EXPECT_EQ(draws[1].a0, ports);  // the panel's screen, with the frame time
         EXPECT_EQ(draws[1].f, 0.5f);
         put_u32(panel() + MCPANEL_PORTS, 0);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.address);
    ASSERT_TRUE(guest_function_exists(k.address));
    hits.clear();
    sounds.clear();
    k.run();
  }
  // The shared one-line entries of the two classes.
  for (u32 empty : {0x2a45c0u, 0x2a4630u, 0x2a47c0u, 0x2a4920u, 0x2a49d0u, 0x2a5420u}) {
    reg_set_u32(ctx, R_V0, 0x1234);
    EXPECT_EQ(call<u32>(empty, CMENU), 0x1234u) << std::hex << empty;  // no result
  }
  reg_set_u32(ctx, R_V0, 0x1234);
  EXPECT_EQ(call<u32>(0x2a4620, CMENU), 0u);
}

TEST_F(Menus, TitleFirstThenTheArrangedMainPage) {
  call<u32>(0x2a4970, MENU, 2);
  EXPECT_EQ(result(MENU), 2);
  EXPECT_EQ(get_u32(MENU + MM_MAIN), 0u);
  EXPECT_EQ(get_u8(title + US_VISIBLE), 1);
  EXPECT_EQ(fade_state(title), SF_RISING);
  // Other bits leave the title; the title stays while it fades.
  call<u32>(0x2a5240, MENU, 0x100);
  EXPECT_EQ(fade_state(title), SF_RISING);
  call<u32>(0x2a5240, MENU, 0x10);
  EXPECT_EQ(update(MENU), 0u);
  EXPECT_EQ(get_u32(MENU + MM_TITLE), title);
  hide(title);
  EXPECT_EQ(update(MENU), 0u);
  EXPECT_EQ(get_u8(title + US_VISIBLE), 0);
  EXPECT_EQ(get_u32(MENU + MM_BACKDROP), backdrop);
  // Entries 6 and 10 are hidden without a listener; the rest listen; 7 sits below 5, 8 below 7.
  for (s32 id = MM_FIRST_ENTRY; id <= MM_LAST_ENTRY; ++id) {
    const bool off = id == 6 || id == 10;
    EXPECT_EQ(get_u8(entry(id) + UE_HIDDEN), off ? 1 : 0) << id;
    EXPECT_EQ(get_u32(entry(id) + UE_LISTENER), off ? 0u : MENU + MM_ENTRY) << id;
  }
  EXPECT_EQ(s32(get_u32(entry(7) + UE_Y)), 20 * 5 + 16);
  EXPECT_EQ(s32(get_u32(entry(8) + UE_Y)), s32(get_u32(entry(7) + UE_Y)) + 16);
  EXPECT_EQ(s32(get_u32(entry(6) + UE_Y)), 20 * 5 + 16);
  EXPECT_EQ(s32(get_u32(entry(10) + UE_Y)), 20 * 10);
  EXPECT_EQ(get_u32(main + US_FOCUS), entry(4));
  EXPECT_EQ(get_u32(MUSIC_LAST_REQUEST), 2u);
  // A second activation skips the title and keeps the focus where it was.
  put_u32(main + US_FOCUS, entry(7));
  call<u32>(0x2a4970, MENU, 2);
  EXPECT_EQ(get_u32(MENU + MM_TITLE), 0u);
  EXPECT_EQ(fade_state(title), SF_IDLE);
  EXPECT_EQ(get_u32(main + US_FOCUS), entry(7));
  // A focused entry that is disabled loses the focus.
  call<u32>(0x2a4ca0, MENU, 7, 0, 0);
  EXPECT_EQ(get_u32(main + US_FOCUS), 0u);
  EXPECT_EQ(get_u32(entry(7) + UE_FOCUS_STATE), 3u);
  call<u32>(0x2a4ca0, MENU, 7, 0, 1);
  EXPECT_EQ(get_u32(entry(7) + UE_FOCUS_STATE), 0u);
}

// The front end left: the menu names none of its pages, whose memory the heap takes back. Entered
// again, it opens on the main page once the title page was passed (the pages found afresh), and on
// the title page while it was not.
TEST_F(Menus, TheFrontEndLeftHoldsNoPageAndEnteredAgainSkipsAPassedTitle) {
  const struct {
    const char* what;
    bool passed;
  } cases[] = {{"left on the title page", false}, {"the title passed", true}, {"entered again", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    if (k.passed) {
      reach_main_page();
      ASSERT_EQ(get_u32(MENU + MM_MAIN), main);
    } else {
      call<u32>(0x2a4970, MENU, 2);
      ASSERT_EQ(get_u32(MENU + MM_TITLE), title);
    }
    main_menu_forget_pages(ctx);
    for (u32 field : {MM_MAIN, MM_TITLE, MM_BACKDROP, MM_EXTRA})
      EXPECT_EQ(get_u32(MENU + field), 0u) << "field +" << field;
    put_u8(title + US_VISIBLE, 0);
    hide(title);
    call<u32>(0x2a4970, MENU, 2);
    EXPECT_EQ(get_u32(MENU + MM_TITLE), k.passed ? 0u : title);
    EXPECT_EQ(get_u8(title + US_VISIBLE), k.passed ? 0 : 1);
    EXPECT_EQ(get_u32(MENU + MM_MAIN), k.passed ? main : 0u);
    EXPECT_EQ(get_u32(MENU + MM_BACKDROP), k.passed ? backdrop : 0u);
    EXPECT_EQ(get_u32(MUSIC_LAST_REQUEST), k.passed ? 2u : 1u);
  }
}

TEST_F(Menus, PulseBlendsTowardsTheUnlockColourOnlyWithNewUnlocks) {
  reach_main_page();
  struct Case {
    u32 unlocked, viewed;
    f32 level;
    u32 want;
  };
  // A = 30 20 10 ff, B = d0 e0 f0 80 (bytes in memory order).
  const Case cases[] = {
      {0x7, 0x1, 0.5f, 0xc0808080},      // half way: (A + B) / 2, halves away from zero
      {0x7, 0x1, 0.25f, 0xdf485058},     // a quarter of the way
      {0x7, 0x700000, 0.5f, 0xff102030}, // as many viewed bits (other bits): no pulse
      {0x800003, 0x1, 0.5f, 0xc0808080}, // bit 23 does not count: 2 against 1
      {0x1800000, 0x1, 0.5f, 0xff102030},
  };
  for (const Case& k : cases) {
    put_u32(0x3ab9c0, k.unlocked);
    put_u32(0x3ab9c4, k.viewed);
    put_u32(MM_PULSE_FADE + SF_STATE, u32(SF_RISING));
    put_f32(MM_PULSE_FADE + SF_LEVEL, k.level);
    call<u32>(0x2a4f10, MENU, 0.0f);
    EXPECT_EQ(get_u32(entry(9) + MM_ENTRY_COLOUR), k.want) << std::hex << k.unlocked << " " << k.level;
  }
  // The fade rises and falls again by itself.
  put_u32(MM_PULSE_FADE + SF_STATE, u32(SF_IDLE));
  call<u32>(0x2a4f10, MENU, 0.0f);
  EXPECT_EQ(s32(get_u32(MM_PULSE_FADE + SF_STATE)), SF_RISING);
}

// A negative or NaN frame time is no time: the pulse stays where it is and the pages are
// updated with none.
TEST_F(Menus, TimesOfNoTimeMoveNoFade) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  reach_main_page();
  call<u32>(0x2a45d0, CMENU, 0);
  for (f32 dt : {-1.0f, nan}) {
    SCOPED_TRACE(dt);
    put_u32(MM_PULSE_FADE + SF_STATE, u32(SF_RISING));
    put_f32(MM_PULSE_FADE + SF_LEVEL, 0.5f);
    hits.clear();
    update(MENU, dt);
    update(CMENU, dt);
    EXPECT_EQ(s32(get_u32(MM_PULSE_FADE + SF_STATE)), SF_RISING);
    EXPECT_EQ(get_f32(MM_PULSE_FADE + SF_LEVEL), 0.5f);
    const std::vector<Hit> pages = hits_of(PAGE_UPDATE);
    ASSERT_FALSE(pages.empty());
    for (const Hit& h : pages) EXPECT_EQ(h.f, 0.0f) << std::hex << h.a0;
  }
}

// Without its main page (no screen 1 registered), the main menu arranges, pulses and acts on no
// entry, and nothing is read at address 0; without the controller assignment the start mode
// names, activation resets none.
TEST_F(Menus, NoMainPageAndNoAssignmentAreNone) {
  put_u32(MENU + MM_MAIN, 0);
  calls.clear();
  hits.clear();
  call<void>(0x2a4ca0, MENU, 4, 0, 1u);
  call<void>(0x2a4f10, MENU, 0.1f);
  call<void>(0x2a52c0, MENU, 4);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(hits.empty());
  EXPECT_EQ(get_u32(entry(4) + UE_LISTENER), 0u);
  put_u32(MOVIE_ASSIGNMENT, 0);
  call<u32>(0x2a4970, MENU, 2);
  EXPECT_TRUE(hits_of(ASSIGN_OP).empty());
  EXPECT_EQ(result(MENU), 2);
}

TEST_F(Menus, StartDialogOutcomes) {
  reach_main_page();
  // Entry 4 (first case) opens the dialog and closes the main page at once.
  call<u32>(0x2a52c0, MENU, 4);
  EXPECT_EQ(get_u32(dialog() + CHOOSER_SCREEN), chooser);
  EXPECT_EQ(get_u8(chooser + US_VISIBLE), 1);
  EXPECT_EQ(get_u8(main + US_VISIBLE), 0);
  EXPECT_EQ(result(MENU), 2);
  // While the dialog's screen is up the menu waits.
  EXPECT_EQ(update(MENU), 0u);
  EXPECT_EQ(get_u32(dialog() + CHOOSER_SCREEN), chooser);
  // Left with its back action: the main page comes back, nothing else changes.
  put_u32(GST_W08, 7);
  call<void>(0x2dbb80, dialog(), UI_INPUT_BACK);  // the chooser's input listener
  EXPECT_EQ(get_u8(dialog() + CHS_CANCELLED), 1);
  hide(chooser);
  EXPECT_EQ(update(MENU), 0u);
  EXPECT_EQ(get_u32(dialog() + CHOOSER_SCREEN), 0u);
  EXPECT_EQ(get_u8(main + US_VISIBLE), 1);
  EXPECT_EQ(fade_state(main), SF_RISING);
  EXPECT_EQ(get_u32(GST_W08), 7u);
  EXPECT_EQ(result(MENU), 2);
  // Confirmed: the choice is stored, the profile starts over and the menu ends with 2.
  call<u32>(0x2a52c0, MENU, 4);
  call<void>(0x2dbac0, dialog(), CHOOSER_FIRST_OPTION + 2);  // the third option chosen
  put_words(GST_PAIR10, {5, 6});
  put_u32(GST_W84, 3);
  put_u32(GST_W88, 1);
  hide(chooser);
  EXPECT_EQ(update(MENU), 0u);
  EXPECT_EQ(get_u32(GST_W08), 2u);
  EXPECT_EQ(get_u32(GST_PAIR10), 5u);
  EXPECT_EQ(s32(get_u32(GST_PAIR10 + 4)), -1);
  EXPECT_EQ(s32(get_u32(GST_W84)), -1);
  EXPECT_EQ(s32(get_u32(GST_W88)), -1);
  const u32 profile = state_get_profile(ctx, GAME_STATE);
  EXPECT_EQ(s32(get_u32(profile + PRF_CURRENT)), PROFILE_START);
  EXPECT_EQ(get_u8(profile + PRF_START_SELECTED), 1);
  EXPECT_EQ(fade_state(backdrop), SF_FALLING);
  // The menu finishes when the backdrop has hidden.
  hide(backdrop);
  EXPECT_EQ(update(MENU), 1u);
  EXPECT_EQ(get_u8(main + US_VISIBLE), 0);
  EXPECT_EQ(get_u8(backdrop + US_VISIBLE), 0);
  EXPECT_EQ(result(MENU), 2);
}

TEST_F(Menus, EntryActionsFollowTheJumpTable) {
  reach_main_page();
  // The data maps ids 4..10 to the cases in reverse: id 10 -> start dialog, id 9 -> final,
  // ids 8..4 -> sub-menus 6, 8, 9, 11, 12.
  put_jump_table(MM_ACTIONS, {CASES[6], CASES[5], CASES[4], CASES[3], CASES[2], CASES[1], CASES[0]});
  struct Case {
    s32 id, result;
  };
  for (const Case& k : {Case{9, 0}, Case{8, 6}, Case{7, 8}, Case{6, 9}, Case{5, 11}, Case{4, 12}}) {
    put_u32(MENU + MENU_RESULT, 2);
    sounds.clear();
    for (u32 page : {main, backdrop}) put_u32(page + US_SHOW_FADE + SF_STATE, u32(SF_SHOWN));
    call<u32>(0x2a52c0, MENU, k.id);
    EXPECT_EQ(result(MENU), k.result) << k.id;
    EXPECT_EQ(fade_state(main), SF_FALLING) << k.id;
    EXPECT_EQ(fade_state(backdrop), SF_FALLING) << k.id;
    EXPECT_EQ(sounds, std::vector<s32>{109}) << k.id;
  }
  call<u32>(0x2a52c0, MENU, 10);
  EXPECT_EQ(get_u32(dialog() + CHOOSER_SCREEN), chooser);  // the start dialog
  // Ids that are not on the page, or outside the table, do nothing.
  hits.clear();
  sounds.clear();
  put_u32(MENU + MENU_RESULT, 2);
  call<u32>(0x2a52c0, MENU, 3);
  call<u32>(0x2a52c0, MENU, 11);
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(result(MENU), 2);
  // A case word that leads out of the handler goes where it leads.
  put_u32(MM_ACTIONS, UNKNOWN_CASE);
  call<u32>(0x2a52c0, MENU, 4);
  EXPECT_EQ(hits_of(UNKNOWN_CASE).size(), 1u);
}

TEST_F(Menus, ComponentMenuOutcomeAndFadeOut) {
  struct Case {
    u8 done;
    s32 result;
  };
  for (const Case& k : {Case{0, CM_RESULT_LEFT}, Case{1, CM_RESULT_DONE}, Case{9, CM_RESULT_DONE}}) {
    put_u32(CMENU + MENU_RESULT, 2);
    call<u32>(0x2a45d0, CMENU, 0);
    put_u32(page5 + US_SHOW_FADE + SF_STATE, u32(SF_SHOWN));
    put_f32(page5 + US_SHOW_FADE + SF_LEVEL, 1.0f);
    put_u8(page5 + US_VISIBLE, 1);
    put_u8(panel() + MCPANEL_DONE, k.done);
    // The panel's ports screen is up: nothing decided.
    EXPECT_EQ(update(CMENU), 0u);
    EXPECT_EQ(result(CMENU), 2);
    EXPECT_EQ(get_u32(panel() + MCPANEL_PORTS), ports);
    // Its screen gone, the panel is finished: the outcome, the panel closed, the page closing.
    hide(ports);
    EXPECT_EQ(update(CMENU), 0u);  // still fading out
    EXPECT_EQ(result(CMENU), k.result);
    EXPECT_EQ(get_u32(panel() + MCPANEL_PORTS), 0u);
    EXPECT_EQ(get_u32(panel() + MCPANEL_FLOW), 0u);  // closed: the flow idle
    EXPECT_EQ(get_u8(page5 + US_VISIBLE), 0);
    EXPECT_EQ(fade_state(page5), SF_FALLING);
    EXPECT_EQ(update(CMENU), 0u);
    hide(page5);
    EXPECT_EQ(update(CMENU), 1u);
    EXPECT_EQ(get_u32(CMENU + CM_PAGE), 0u);
    EXPECT_EQ(update(CMENU), 0u);
  }
  hits.clear();
  call<u32>(0x2a4710, CMENU, 0.5f);
  EXPECT_TRUE(hits_of(PAGE_DRAW).empty());  // neither the page nor a panel screen
}

}  // namespace menus_test
}  // namespace front_end_test
