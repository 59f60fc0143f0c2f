// Fixture of the on-screen overlay tests (pulse screen, caption slots, voice subtitles): the
// overlays run on the real text module (a font of one glyph, 40 units high, in slots 0 and 3),
// string banks and HUD panels; the VIF1 packet context the real render state and 2D drawing
// write into hands out one buffer (its table is game data: recording stand-ins), the screen
// fade's state table is planted, and the caption natives are imported by a script image and
// called through the interpreter (NativeTest).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "guest/display/display.h"
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/render/render.h"
#include "guest/startup/overlays_private.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/text_ui/text_ui.h"
#include "tests/guest/script/native_fixture.h"
#include "tests/guest/startup/test_font.h"

namespace overlays_test {

using namespace guest::startup;
using namespace guest::overlays;
using script_test::NativeRow;
using script_test::ServiceCall;

// Entries of the pulse screen.
constexpr u32 PULSE_BEGIN_STATIC = 0x19cbf0, PULSE_FRAME_STATIC = 0x19cc00,
              PULSE_INIT = 0x19cc10, PULSE_DTOR = 0x19cd50, PULSE_BEGIN = 0x19cdb0,
              PULSE_PLACE = 0x19ce20, PULSE_UPDATE = 0x19ce90, PULSE_FRAME = 0x19cf40,
              PULSE_DRAW_LAYERS = 0x19cff0, PULSE_HAS_CALLBACK = 0x19d1a0,
              PULSE_RUN_CALLBACK = 0x19d1b0, PULSE_NEXT_PHASE = 0x19d200,
              PULSE_ANIMATE = 0x19d260, PULSE_SET_SURFACES = 0x19d5c0,
              PULSE_LAYOUT_SURFACES = 0x19d5f0, PULSE_DRAW = 0x19d630,
              NOMINAL_FRAME_TIME = 0x19d710, PULSE_DRAW_LAYER = 0x19d740,
              PULSE_ALPHA_MODE = 0x19d820, PULSE_ALPHA_REF = 0x19d860;
// Entries of the caption slots and their natives.
constexpr u32 STEXT_DESC_INIT = 0x19d870, STEXT_INIT = 0x19d890, STEXT_UPDATE_ALL = 0x19d8e0,
              STEXT_DRAW_ALL = 0x19d950, STEXT_CREATE = 0x19daa0, STEXT_SHOW = 0x19dad0,
              STEXT_HIDE = 0x19db10, STEXT_SHOW_FOR = 0x19db50, STEXT_RELEASE = 0x19dba0,
              STEXT_ALLOC = 0x19dbe0, STEXT_FREE = 0x19dc90, STEXT_FIND = 0x19dca0,
              STEXT_UPDATE = 0x19dce0, STEXT_DRAW = 0x19dd80, STEXT_REGISTER = 0x19e090;
constexpr u32 NATIVE_CREATE = 0x19e110, NATIVE_SHOW = 0x19e190, NATIVE_HIDE = 0x19e1c0,
              NATIVE_DISMISS = 0x19e1f0, NATIVE_RELEASE = 0x19e230;
// Entries of the voice subtitles.
constexpr u32 SUBTITLES_INIT = 0x19e270, SUBTITLE_EVENT = 0x19e420, SUBTITLES_DRAW = 0x19e2a0;

constexpr u32 CONSOLE_ENTRY0 = 0x3c3f90 + 2204, CONSOLE_BLINK_TIMER = 0x3c3f90 + 140;

// The caption natives as the game's image imports them.
inline const std::vector<NativeRow> STEXT_NATIVES = {
    {STEXT_NAME_CREATE, NATIVE_CREATE, "TextCreate", 2, 1},
    {STEXT_NAME_SHOW, NATIVE_SHOW, "TextShow", 1, 0},
    {STEXT_NAME_HIDE, NATIVE_HIDE, "TextHide", 1, 0},
    {STEXT_NAME_DISMISS, NATIVE_DISMISS, "TextDismiss", 1, 0},
    {STEXT_NAME_RELEASE, NATIVE_RELEASE, "TextRelease", 1, 0},
};

inline u32 slot_at(u32 i) { return STEXT_TABLE + STEXT_SLOTS + STEXT_SLOT_BYTES * i; }

class OverlayTest : public script_test::NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    plant_font();
    // the string banks, all empty
    put_u32(guest::UI_BANK_COUNT, BANK_COUNT);
    put_u32(guest::UI_BANK_TABLE, BANK_TABLE);
    put_u16string(guest::UI_STRING_FALLBACK, u"?");
    // the HUD's two panels, and the subtitles switched on
    put_words(guest::state_classes_1::HUDM_PANELS, {HUD_PANELS[0], HUD_PANELS[1]});
    subtitles(true);
    // The VIF1 packet context the render state (the pulse screen's, the console's) is emitted
    // into: reserve hands out PACKET_AT; the DIRECT packets of the 2D drawing (the screen
    // fade's, the pulse screen's clear and images) are opened at DIRECT_AT and kept in `direct`
    // as their A+D writes when closed.
    put_u32(guest::DPK_VIF1_CONTEXT_WORD, VIF1_CONTEXT);
    put_u32(VIF1_CONTEXT, VIF1_VTABLE);
    put_u32(VIF1_VTABLE + PACKET_RESERVE, PACKET_RESERVE_FN);
    put_u32(VIF1_VTABLE + PACKET_COMMIT_TO, PACKET_COMMIT_FN);
    put_u32(VIF1_VTABLE + PACKET_OPEN, PACKET_OPEN_FN);
    put_u32(VIF1_VTABLE + PACKET_CLOSE, PACKET_CLOSE_FN);
    stub(PACKET_RESERVE_FN, [](GuestContext&) { return PACKET_AT; });
    stub(PACKET_COMMIT_FN);
    stub(PACKET_OPEN_FN, [](GuestContext&) { return DIRECT_AT; });
    stub(PACKET_CLOSE_FN, [this](GuestContext& c) {
      std::vector<std::pair<u32, u64>> w;
      for (u32 a = DIRECT_AT + 32; a < reg_u32(c, R_A1); a += 16)
        w.push_back({mem_load32(a + 8) & 0xff, mem_load64(a)});
      direct.push_back(w);
      return 0u;
    });
    // The screen fade's states: 1 rises, 3 falls, 4 and 5 step back to 0, 0 and 2 rest.
    put_words(0x373a90, {0x1c1af0, 0x1c1a6c, 0x1c1af0, 0x1c1aac, 0x1c1ae0, 0x1c1aec});
  }

  static constexpr u32 VIF1_CONTEXT = 0x3cfe80, VIF1_VTABLE = 0x01e00000;
  static constexpr u32 PACKET_OPEN = 44, PACKET_CLOSE = 48, PACKET_RESERVE = 60,
                       PACKET_COMMIT_TO = 68, PACKET_AT = 0x612000, DIRECT_AT = 0x614000;
  static constexpr u32 PACKET_RESERVE_FN = 0x01f00010, PACKET_COMMIT_FN = 0x01f00020,
                       PACKET_OPEN_FN = 0x01f00030, PACKET_CLOSE_FN = 0x01f00040;
  // The DIRECT packets closed, as (register, value) writes.
  std::vector<std::vector<std::pair<u32, u64>>> direct;
  // Render-state packets emitted (reserved on the VIF1 context; texture uploads reserve other
  // sizes).
  size_t emits() const {
    size_t n = 0;
    for (const ServiceCall& k : calls_to(PACKET_RESERVE_FN)) n += k.a[1] == guest::RS_PACKET_QWORDS;
    return n;
  }
  // Textures bound: the reservations of a bind (tag, VIF codes, GIF tag, TEXFLUSH, five
  // registers).
  size_t binds() const {
    size_t n = 0;
    for (const ServiceCall& k : calls_to(PACKET_RESERVE_FN)) n += k.a[1] == 9;
    return n;
  }

  // The addresses of the recorded calls, in order, that are among `wanted`.
  std::vector<u32> order(std::initializer_list<u32> wanted) const {
    std::vector<u32> out;
    for (const ServiceCall& s : seen)
      for (u32 w : wanted)
        if (s.address == w) out.push_back(w);
    return out;
  }

  // A font file of one glyph ('A', advancing 10) with lines 40 units high and no texture pages,
  // built by the real font_init and set in the text module's slots 0 and 3.
  static constexpr u32 FONT = 0x5e0000, FONT_IMAGE = 0x5e1000, FONT_LINE_HEIGHT = 40;
  void plant_font() {
    startup_test::plant_test_font(ctx, FONT, FONT_IMAGE, FONT_LINE_HEIGHT, {0, 3});
  }

  // String banks (game data): bank `bank`'s current variant holds an id-form block with these
  // texts; each text's address is kept in `texts`.
  static constexpr u32 BANK_COUNT = 8, BANK_TABLE = 0x5e2000, BLOCKS = 0x5e3000;
  std::map<std::pair<s32, u32>, u32> texts;
  void id_bank(s32 bank, const std::vector<std::pair<u32, std::u16string>>& entries) {
    const u32 block = BLOCKS + 0x1000 * u32(bank);
    put_u32(BANK_TABLE + guest::UI_BANK_BYTES * u32(bank), block);
    put_u32(block + guest::SB_LAST, u32(entries.size()) - 1);
    u32 text = guest::SB_ENTRIES + guest::SB_ID_BYTES * u32(entries.size());
    for (u32 i = 0; i < entries.size(); ++i) {
      const u32 e = block + guest::SB_ENTRIES + guest::SB_ID_BYTES * i;
      put_u32(e, entries[i].first);
      put_u32(e + guest::SB_ID_OFFSET, text);
      put_u16string(block + text, entries[i].second);
      texts[{bank, entries[i].first}] = block + text;
      text += 2 * u32(entries[i].second.size()) + 2;
    }
  }
  // ... and a name-form block: entries sorted by name, each naming a text already in memory.
  void name_bank(s32 bank, const std::vector<std::pair<std::string, u32>>& entries) {
    const u32 block = BLOCKS + 0x1000 * u32(bank);
    put_u32(BANK_TABLE + guest::UI_BANK_BYTES * u32(bank), block);
    put_u32(block + guest::SB_LAST, u32(entries.size()) - 1);
    for (u32 i = 0; i < entries.size(); ++i) {
      const u32 e = block + guest::SB_ENTRIES + guest::SB_NAME_BYTES * i;
      put_string(e, entries[i].first);
      put_u32(e + guest::SB_NAME_OFFSET, entries[i].second - block);
    }
  }

  // The game state's subtitle switch.
  void subtitles(bool on) { put_u8(guest::GST_B8C, on ? 1 : 0); }
  // The HUD's two panels and whether each is shown.
  static constexpr u32 HUD_PANELS[2] = {0x5e8000, 0x5e8400};
  std::vector<u32> panels_shown() {
    return {get_u8(HUD_PANELS[0] + guest::state_classes_1::HPNL_SHOWN),
            get_u8(HUD_PANELS[1] + guest::state_classes_1::HPNL_SHOWN)};
  }
  // The text module's laid-out lines: their first characters' addresses.
  std::vector<u32> laid_out() {
    std::vector<u32> out;
    for (u32 i = 0; i < get_u32(guest::TEXT_STATE + guest::TLS_LINE_COUNT) && i < 50; ++i)
      out.push_back(get_u32(guest::text_line(guest::TEXT_STATE, i) + guest::TL_START));
    return out;
  }
};

}  // namespace overlays_test
