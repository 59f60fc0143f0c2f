// Fixture of the on-screen overlay tests (pulse screen, caption slots, voice subtitles): every
// service the overlays reach by guest address is a recording stand-in (ServiceTest), the VIF1
// packet context the real render state and 2D drawing write into hands out one buffer, the
// screen fade's state table is planted, and the caption natives are imported by a script image
// and called through the interpreter (NativeTest).
#pragma once
#include <string>
#include <vector>

#include "guest/display/display.h"
#include "guest/render/render.h"
#include "guest/startup/overlays_private.h"
#include "tests/guest/script/native_fixture.h"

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
    for (u32 a : {OV_TEXT_SELECT_FONT, OV_TEXT_RESET_LAYOUT, OV_TEXT_BIND_FONT, OV_TEXT_LAYOUT,
                  OV_TEXT_DRAW, OV_U16STR_COPY, OV_UI_STRING_GET, OV_UI_STRING_FIND,
                  OV_SOUND_SET_VOICE_CALLBACK, OV_HUD_SET_PANEL_SHOWN})
      stub(a);
    stub(OV_TEXT_LAYOUT_MARKUP, [this](GuestContext&) { return text_height; });
    stub(OV_STATE_GET_SUBTITLES, [this](GuestContext&) { return subtitle_option; });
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

  u32 text_height = 40;      // what the text module measures
  u32 subtitle_option = 1;   // the game state's subtitle byte
};

}  // namespace overlays_test
