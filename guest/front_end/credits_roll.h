// CreditsRoll: a front-end element that scrolls the lines of one string bank upward through a
// clipped box, fading them in and out at its edges, and starts over after the last line.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

constexpr u32 CREDITS_ROLL_VT = 0x3951b0;
constexpr u32 CR_BANK = 72, CR_LINE_COUNT = 76, CR_BOX_W = 80, CR_BOX_H = 84, CR_SPEED = 88,
              CR_LEAD_IN = 92, CR_TOP_OFFSET = 96, CR_REVEAL_LEFT = 100, CR_VISIBLE = 104,
              CR_FIRST = 108, CR_ZERO = 112, CR_LINES = 116, CR_BYTES = 12404;
constexpr u32 CR_MAX_LINES = 1024;
// A line: its level (the font slot), its colour bytes, its string.
constexpr u32 CRL_LEVEL = 0, CRL_COLOUR = 4, CRL_STRING = 8, CRL_BYTES = 12;
inline u32 roll_line(u32 roll, s32 i) { return roll + CR_LINES + u32(s32(CRL_BYTES) * i); }

u32 roll_ctor(GuestContext& c, u32 roll);
void roll_rewind(GuestContext& c, u32 roll);
void roll_set_size(GuestContext& c, u32 roll, s32 w, s32 h);
void roll_load_lines(GuestContext& c, u32 roll, s32 bank);
void roll_set_speed(GuestContext& c, u32 roll, f32 speed);
void roll_update(GuestContext& c, u32 roll, f32 dt);
void roll_draw(GuestContext& c, u32 roll);
void roll_scroll_top(GuestContext& c, u32 roll, f32 d);
void roll_reveal_bottom(GuestContext& c, u32 roll, f32 d);
s32 roll_line_height(GuestContext& c, u32 roll, u32 line);

}  // namespace guest
