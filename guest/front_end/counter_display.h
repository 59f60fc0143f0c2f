// CounterDisplay: a number on screen (an optional icon, then a label, a blank and the value of a
// bound record), placed by fractions of the display and faded in and out.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

constexpr u32 COUNTER_VT = 0x398a40;
constexpr u32 CD_VTABLE = 0, CD_BASE_WORD = 4, CD_X = 8, CD_Y = 12, CD_CONTENT_W = 16,
              CD_CONTENT_H = 20, CD_FRAC_X = 24, CD_FRAC_Y = 28, CD_TEXT_DX = 32, CD_TEXT_DY = 36,
              CD_LABEL = 40, CD_ICON = 44, CD_RECORD = 48, CD_FROM_RIGHT = 52, CD_FROM_BOTTOM = 53,
              CD_FADE = 56, CD_FADE_IN = 76, CD_FADE_OUT = 80, CD_BYTES = 84;
constexpr u32 CD_RECORD_VALUE = 208;  // the bound record's shown word
constexpr u32 CD_TEXT_BYTES = 512;    // the counter text's buffer

// The counter text the display measures and draws, into `buffer` (CD_TEXT_BYTES): the label, a
// blank and the bound record's value, the number alone without a label, the label alone while no
// record is bound. A label too long for the buffer is cut so that the blank and the value fit,
// and never inside a markup tag: a tag the cut (or the label's end) would leave open is dropped
// from its '{', so that it cannot run over the blank and the value.
void counter_text(GuestContext& c, u32 d, u32 buffer);

u32 counter_dtor(GuestContext& c, u32 d, u32 flag);
void counter_place(GuestContext& c, u32 d);
void counter_set_fade_times(GuestContext& c, u32 d, f32 in, f32 out);
void counter_show(GuestContext& c, u32 d, u32 flag);
void counter_measure(GuestContext& c, u32 d);
void counter_update(GuestContext& c, u32 d, f32 dt);
void counter_draw_icon(GuestContext& c, u32 d);
void counter_draw_text(GuestContext& c, u32 d);

}  // namespace guest
