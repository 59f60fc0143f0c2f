// What the on-screen overlays (pulse screen, caption slots, voice subtitles) keep to themselves:
// the text module's layout state they fill and the game data they read.
// The names carry OV_ so that they stay apart from the module's other names, which its files
// bring into one scope in the unity build.
#pragma once
#include "guest/startup/startup.h"

namespace guest {
namespace overlays {

// The text module's layout state (TextLayoutState) and its two flag bytes.
constexpr u32 OV_TEXT_STATE = 0x3eecd0;
constexpr u32 OV_TS_WORD0 = 0, OV_TS_WORD4 = 4, OV_TS_COLOUR_A = 28, OV_TS_COLOUR_B = 32,
              OV_TS_BOX_X = 36, OV_TS_BOX_Y = 40, OV_TS_BOX_W = 44, OV_TS_BOX_H = 48,
              OV_TS_WORD52 = 52, OV_TS_WORD56 = 56;
constexpr u32 OV_TS_ALT_LAYOUT = 0x3eef7c, OV_TS_FLAG_B = 0x3eef7d;

// ---- game data ----
// Pulse screen: the corner colour bytes, the phase sequence, the phase-handler table, the
// fallback line's format and the image record's table.
constexpr u32 PULSE_COLOUR = 0x36fc78;
constexpr u32 PULSE_SEQUENCE = 0x36fc60, PULSE_HANDLERS = 0x36fcc0, PULSE_HANDLER_COUNT = 9;
constexpr u32 PULSE_FALLBACK_FORMAT = 0x36fc80;
constexpr u32 PULSE_IMAGE_TABLE = 0x3927b0;
constexpr u32 PULSE_SURFACE_LARGE = 0x2e5b00, PULSE_SURFACE_SMALL = 0x2f6000;
// The image record built on the stack while drawing.
constexpr u32 OV_IMG_TABLE = 0, OV_IMG_WORD4 = 4, OV_IMG_WORD8 = 8, OV_IMG_WORD12 = 12,
              OV_IMG_SURFACE = 20, OV_IMG_BYTES = 24;
// The nine phase handlers, by their case address.
constexpr u32 OV_PH_REVEAL_UP = 0x19d2d8, OV_PH_REVEAL_DOWN = 0x19d358,
              OV_PH_BRIGHT_UP = 0x19d3d8, OV_PH_BRIGHT_DOWN = 0x19d450, OV_PH_HOLD_HIGH = 0x19d4d0,
              OV_PH_HOLD_LOW = 0x19d510, OV_PH_BRIGHT_FULL = 0x19d550, OV_PH_BRIGHT_ZERO = 0x19d568,
              OV_PH_NOTHING = 0x19d580;

// Caption slots: the names of the five natives and the placement table of the slot draw.
constexpr u32 STEXT_NAME_CREATE = 0x36fd20, STEXT_NAME_SHOW = 0x36fd40,
              STEXT_NAME_HIDE = 0x36fd50, STEXT_NAME_DISMISS = 0x36fd70,
              STEXT_NAME_RELEASE = 0x36fd90;
constexpr u32 STEXT_PLACEMENTS = 0x36fcf0, STEXT_PLACEMENT_COUNT = 10;
constexpr u32 STEXT_BANK = 6;
constexpr u32 STEXT_DRAW_ENTRY = 0x19dd80, STEXT_DRAW_END = 0x19e090;

// Voice subtitles: the string bank of the texts and the callback's own entry.
constexpr u32 SUBTITLE_BANK = 7, SUBTITLE_VOICE_EVENT = 0x19e420;

}  // namespace overlays
}  // namespace guest
