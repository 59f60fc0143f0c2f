// Fixture of the game-mode tests (start mode, boot flow, front-end mode): the widget fixture on
// the text module's (real packet contexts, a 640 x 448 display, a font in slots 0 and 1, the pad
// device with scripted answers), the real IOP side, string banks with planted blocks, named
// engine variables, the music request table, and the real menu manager over screens of one test
// class whose operations are recorded.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "guest/display/display.h"
#include "guest/front_end/front_end.h"
#include "guest/front_end/game_modes.h"
#include "guest/menus/menus.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"
#include "tests/guest/system/iop_test_support.h"
#include "tests/guest/system/system_test_data.h"
#include "tests/guest/text_ui/text_fixture.h"
#include "tests/guest/text_ui/widget_fixture.h"
#include "tests/support/iop_world.h"

namespace game_modes_test {

using namespace guest;
using text_ui_test::Glyph;

constexpr u32 FLOW = 0x3a3ce0, FRONT = 0x3a47bc, START = 0x3a3cd8;
constexpr u32 BANKS = 0x5b0000, BLOCKS = 0x5b1000, BLOCK_STRIDE = 0x800;
constexpr u32 MESSAGE = 0x5b8000, SINGLETON = 0x39a2f8, APP = 0x5ba000, APP_TABLE = 0x5ba100,
              APP_DISPLAY_OP = 0x5ba200, APP_FRAME_OP = 0x5ba210;
constexpr u32 VAR_VALUES = 0x5bc000;
constexpr u32 TASK_RUNNING_BYTE = 0x3badc0 + 2096;
constexpr u32 LOG_SLOTS = 0x3bdb50 + 64, LOG_LINE_BYTES = 128, LOG_LINES = 200;
constexpr u32 MOTOR_OP = 0x5ba300;
constexpr u32 SCREEN_VT = 0x5be000, SCREEN_OPS = 0x5be100;  // the test screen class

class GameModes : public text_ui_test::WidgetTestOn<text_ui_test::TextTest>,
                  public test::IopWorld {
 protected:
  void SetUp() override {
    WidgetTestOn<TextTest>::SetUp();
    iop_world_start();
    put_words(DISP_SAFE_X, {32, 32});
    // The engine heap from HEAP_AT, 8 MiB, so that its reset stays inside.
    put_u32(0x399a5c, text_ui_test::HEAP_AT);
    put_u32(0x399a54, 0x800000);
    put_u32(HEAP_FREE_WORD_AT, 0x800000);
    // The pad slots' vibration setting, which the frame's vibration step sends.
    put_u32(text_ui_test::PAD_SLOT_TABLE + 104, MOTOR_OP);
    on_call(MOTOR_OP, [](GuestContext&) {});
    // Letters 10 wide, lines 16 high, in font slots 0 and 1.
    make_font(text_ui_test::glyphs_of(u"abcdefghijklmnopqrstuvwxyz0123456789 "));
    call<u32>(0x1e31c0, 1, get_u32(guest::TEXT_STATE + guest::TLS_FONTS));
    // Eight string banks, empty until a test plants blocks.
    put_u32(UI_BANK_COUNT, 8);
    put_u32(UI_BANK_TABLE, BANKS);
    put_u16string(UI_STRING_FALLBACK, u"?");
    // The application object with stand-ins in its display-changed and frame slots.
    put_u32(FE_APP_POINTER, APP);
    put_u32(APP, APP_TABLE);
    put_u32(APP_TABLE + FE_APP_DISPLAY_CHANGED, APP_DISPLAY_OP);
    put_u32(APP_TABLE + 36, APP_FRAME_OP);
    on_call(APP_DISPLAY_OP, [this](GuestContext&) { ++display_changed; });
    // The per-frame service of the blocking loads: the batch goes to the IOP, its answers come in.
    on_call(APP_FRAME_OP, [](GuestContext& c) {
      guest::iopcmd_flush(c);
      for (int i = 0; i < 64 && (sif_queue_size() != 0 || dmac_pending.load() != 0); ++i)
        guest_loop_budget(c);
    });
    link_up();
    // Eleven distinct cases of the music requests inside their routine.
    for (u32 k = 0; k < MUSIC_ACTION_COUNT; ++k)
      put_u32(MUSIC_ACTIONS + 4 * k, MUSIC_REQUEST_ENTRY + 0x20 + 0x20 * k);
    put_u32(MUSIC_LAST_REQUEST, 0xffff);
    plant_menu_manager();
  }
  void TearDown() override {
    iop_world_stop();
    WidgetTestOn<TextTest>::TearDown();
  }
  static constexpr u32 HEAP_FREE_WORD_AT = 0x399a64;

  // The IOP link and the file-service client as the system start-up brings them up.
  void link_up() {
    iop_system_test::plant_iop_texts(ctx);
    put_string(0x5bf800, "cdrom0:\\");
    guest::iopcmd_file_set_root(ctx, 0x5bf800);
    testing::internal::CaptureStderr();
    guest::iopcmd_file_cd_init(ctx);
    guest::iop_link_reset(ctx);
    guest::iop_link_bind(ctx);
    guest::iopcmd_file_init(ctx);
    guest::sound_iop_bind(ctx, guest::SOUND_IOP_SINK);  // the sound module's link
    testing::internal::GetCapturedStderr();
  }

  // ---- the menu manager ----
  // Every member of the menu system is a screen of one test class (game data: the screens' class
  // tables), loaded, and the mode switch's table sends every mode to the first of them (game
  // data). The class's operations are recorded by their MOBJ_OP_* offset; a screen done updating
  // asks for mode `menu_choice`.
  std::vector<u32> menu_calls;
  std::vector<f32> menu_times;  // the frame times given to update and draw
  u32 menu_done = 0, menu_idle = 0;
  s32 menu_choice = 0;
  void plant_menu_manager() {
    for (u32 op = 0; op <= MOBJ_OP_REFRESH; op += 4) {
      put_u32(SCREEN_VT + op, SCREEN_OPS + op);
      on_call(SCREEN_OPS + op, [this, op](GuestContext& c) {
        menu_calls.push_back(op);
        u32 v = 0;
        if (op == MOBJ_OP_UPDATE && menu_done != 0)
          mem_store32(reg_u32(c, R_A0) + MOBJ_NEXT_MODE, u32(menu_choice));
        if (op == MOBJ_OP_UPDATE) v = menu_done;
        if (op == MOBJ_OP_IDLE) v = menu_idle;
        if (op == MOBJ_OP_UPDATE || op == MOBJ_OP_DRAW) menu_times.push_back(c.fpr[12].f);
        reg_set_u32(c, R_V0, v);
      });
    }
    for (u32 member : {MSYS_STARTCHK, MSYS_FE_A, MSYS_DIFFICULTY, MSYS_FE_B, MSYS_SAVE,
                       MSYS_OPTIONS, MSYS_TEXTVIEW, MSYS_RESULTS, MSYS_MOVLIST, MSYS_STAGESEL,
                       MSYS_ENTSUM})
      put_u32(MENU_SYSTEM + member + MOBJ_VTABLE, SCREEN_VT);
    for (u32 mode = 0; mode < MENU_MODE_COUNT; ++mode)
      put_u32(MENU_MODE_TABLE + 4 * mode, MENU_MODE_CASE_FIRST + MENU_MODE_CASE_STEP);
    put_u8(MENU_SYSTEM + MSYS_LOADED, 1);
    menu_set_mode(ctx, MENU_DEFAULT_MODE);
  }
  size_t menu_count(u32 op) const {
    size_t n = 0;
    for (u32 x : menu_calls) n += x == op;
    return n;
  }
  s32 menu_mode() { return s32(get_u32(MENU_SYSTEM + MSYS_MODE)); }
  u32 menu_screen() { return get_u32(MENU_SYSTEM + MSYS_SCREEN); }

  // ---- strings ----
  // Bank `bank`, variant `variant`: an id-form block of the entries.
  void strings(s32 bank, s32 variant, std::vector<std::pair<u32, std::u16string>> entries) {
    const u32 block = BLOCKS + BLOCK_STRIDE * u32(3 * bank + variant);
    put_u32(block + SB_LAST, u32(entries.size()) - 1);
    u32 text = SB_ENTRIES + SB_ID_BYTES * u32(entries.size());
    for (u32 i = 0; i < entries.size(); ++i) {
      const u32 e = block + SB_ENTRIES + SB_ID_BYTES * i;
      put_u32(e, entries[i].first);
      put_u32(e + SB_ID_OFFSET, text);
      put_u16string(block + text, entries[i].second);
      text += 2 * u32(entries[i].second.size()) + 2;
    }
    put_u32(BANKS + UI_BANK_BYTES * u32(bank) + 4 * u32(variant), block);
  }

  // ---- named engine variables ----
  u32 next_value_ = VAR_VALUES;
  u32 next_name_ = VAR_VALUES + 0x800;
  // The variable named by the text at `name_at` (planted here as `name`) with `value`.
  void variable(u32 name_at, const std::string& name, u32 value) {
    put_string(name_at, name);
    put_u32(next_value_, value);
    system_test::plant_named_var(name, next_value_);
    next_value_ += 4;
  }

  // ---- the memory-card ports ----
  // Port record: type (2 formatted-usable), status word (0 or 1 examinable), free blocks.
  void port(u32 p, u32 type, u32 status, u32 free) {
    put_words(0x3ee780 + 20 * p, {type, status, free});
  }
  // The blocks the save needs: size words chosen so that the count is `n` (n >= 7).
  void blocks_needed(s32 n) {
    put_u32(0x5c6550, u32((n - 7) * 1023));
    put_u32(0x5c6578, 0);
    put_u32(0x5c657c, 0);
  }

  // ---- the log ring ----
  std::string log_line(u32 i) { return get_string(LOG_SLOTS + LOG_LINE_BYTES * i, LOG_LINE_BYTES); }

  s32 word(u32 at) { return s32(get_u32(at)); }
  u32 display_changed = 0;
};

}  // namespace game_modes_test
