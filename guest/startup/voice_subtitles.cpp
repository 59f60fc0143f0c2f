// Voice subtitles: the sound system reports each voice file that starts and ends; a start looks
// the file's key up in string bank 7 and keeps the text, and the overlay step draws the kept text
// while a voice plays and the player's subtitle option is on.
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/sound/sound.h"
#include "guest/startup/overlays_private.h"
#include "guest/text_ui/text_ui.h"

namespace guest {

namespace voice_subtitles_detail {

constexpr u32 SUB_EVENT_START = 0, SUB_EVENT_END = 1;
constexpr u32 SUB_KEY_BYTES = 16, SUB_KEY_COPY = 8;
constexpr u16 SUB_AT_SIGN = 64;
constexpr u32 SUB_FONT = 3;

// The key: the file name after its last '\' up to the first '.' after it, without its last
// character. Only eight characters are copied; a longer name part gives those eight (the game
// left the buffer between them and its two terminating zeros unwritten, and wrote past its 16
// bytes from a name part of 16 characters on).
void sub_key(GuestContext& c, u32 name, u32 key) {
  const u32 n = strlen(c, name);
  u32 start = 0, end = n;
  for (u32 i = n; i-- > 0;) {
    const u8 ch = mem_load8(name + i);
    if (ch == '.') end = i;
    if (ch == '\\') {
      start = i + 1;
      break;
    }
  }
  for (u32 k = 0; k < SUB_KEY_BYTES; k += 4) mem_store32(key + k, 0);
  if (start >= end) return;
  const u32 m = end - start;
  strncpy(c, key, name + start, m < SUB_KEY_COPY ? m : SUB_KEY_COPY);
  if (m < SUB_KEY_BYTES) mem_store8(key + m, 0);
  if (m - 1 < SUB_KEY_BYTES) mem_store8(key + m - 1, 0);
}

// A text that does not fit the buffer is cut to it rather than run into the flag byte and the
// level driver's object that follow it.
void sub_keep_text(GuestContext& c, u32 text) {
  using namespace startup;
  u32 units = 0;
  while (units < SUBTITLE_TEXT_UNITS && mem_load16(text + 2 * units) != 0) ++units;
  if (units < SUBTITLE_TEXT_UNITS) {
    u16str_copy(c, SUBTITLE_TEXT, text);
    return;
  }
  for (u32 i = 0; i + 1 < SUBTITLE_TEXT_UNITS; ++i)
    mem_store16(SUBTITLE_TEXT + 2 * i, mem_load16(text + 2 * i));
  mem_store16(SUBTITLE_TEXT + 2 * (SUBTITLE_TEXT_UNITS - 1), 0);
}

}  // namespace voice_subtitles_detail

void game_subtitles_init(GuestContext& c) {
  sound_set_end_callback(c, overlays::SUBTITLE_VOICE_EVENT);
  mem_store32(startup::SUBTITLE_COUNT, 0);
}
GUEST_FUNCTION(game_subtitles_init, 0x19e270)

// The count rises also when no text was found: the previous text is then shown again.
void game_subtitle_voice_event(GuestContext& c, u32 event, u32 name) {
  using namespace startup;
  using namespace voice_subtitles_detail;
  if (event == SUB_EVENT_END) {
    mem_store32(SUBTITLE_COUNT, mem_load32(SUBTITLE_COUNT) - 1);
    return;
  }
  if (event != SUB_EVENT_START) return;
  GuestFrame frame(c, SUB_KEY_BYTES);
  const u32 key = frame.at(0);
  sub_key(c, name, key);
  // A lookup by name: the bank of the subtitles is keyed by the voices' names.
  u32 text = ui_string_get_by_name(c, overlays::SUBTITLE_BANK, key);
  if (text != 0) {
    const bool at_sign = mem_load16(text) == SUB_AT_SIGN;
    mem_store8(SUBTITLE_AT_SIGN, at_sign ? 1 : 0);
    if (at_sign) text += 2;
    sub_keep_text(c, text);
  }
  mem_store32(SUBTITLE_COUNT, mem_load32(SUBTITLE_COUNT) + 1);
}
GUEST_FUNCTION(game_subtitle_voice_event, 0x19e420)

void game_subtitles_draw(GuestContext& c) {
  using namespace startup;
  using namespace overlays;
  using namespace voice_subtitles_detail;
  if ((state_get_b8c(c, G_GAME_STATE) & 0xff) == 0) return;
  if (mem_load32(SUBTITLE_COUNT) == 0) return;
  const s32 mx = s32(mem_load32(G_MARGIN_X)), my = s32(mem_load32(G_MARGIN_Y));
  const s32 w = s32(mem_load32(G_SCREEN_W)), h = s32(mem_load32(G_SCREEN_H));
  text_select_font(c, SUB_FONT);
  text_font_acquire(c, SUB_FONT);  // the draw's use of the font, which its end releases
  const u32 t = OV_TEXT_STATE;
  mem_store32(t + OV_TS_WORD0, 0);
  mem_store32(t + OV_TS_WORD4, 4);
  for (u32 k = 0; k < 4; ++k) mem_store8(t + OV_TS_COLOUR_B + k, k == 3 ? 255 : 0);
  mem_store8(OV_TS_ALT_LAYOUT, 1);
  mem_store32(t + OV_TS_WORD52, 2);
  mem_store32(t + OV_TS_WORD56, 1);
  mem_store8(OV_TS_FLAG_B, 1);
  mem_store32(t + OV_TS_BOX_X, u32(mx));
  mem_store32(t + OV_TS_BOX_Y, u32(my));
  mem_store32(t + OV_TS_BOX_W, u32(w - 2 * mx));
  mem_store32(t + OV_TS_BOX_H, u32(h - 2 * my));
  for (u32 k = 0; k < 4; ++k) mem_store8(t + OV_TS_COLOUR_A + k, 255);
  text_reset_layout(c);
  text_layout(c, SUBTITLE_TEXT);
  text_draw(c);
  mem_store8(OV_TS_FLAG_B, 0);
  text_font_release(c, SUB_FONT);
}
GUEST_FUNCTION(game_subtitles_draw, 0x19e2a0)

}  // namespace guest
