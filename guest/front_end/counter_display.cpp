// CounterDisplay: measured from its icon or its text, placed from the left/top or the right/bottom
// edge, drawn at the alpha of its fade.
#include "guest/front_end/counter_display.h"

#include <algorithm>

#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "guest/front_end/elements.h"
#include "runtime/host/diag.h"

namespace guest {
namespace counter_display_detail {

constexpr u32 TEXT_BYTES = CD_TEXT_BYTES;  // on the stack
constexpr s32 TEXT_CHARS = TEXT_BYTES / 2;
constexpr u16 TAG_OPEN = '{', TAG_CLOSE = '}';
constexpr s32 SHADOW_X = 2, SHADOW_Y = 1;
constexpr f32 INSTANT = 0.01f;

s32 trunc_at(u32 at) { return fpu_cvt_w(mem_loadf(at)); }
// 255 times the fade level, truncated: the alpha byte in the top of a colour word.
u32 alpha_bits(u32 d) { return u32(u8(fpu_cvt_w(fpu_mul(255.0f, mem_loadf(d + CD_FADE + SF_LEVEL))))) << 24; }

// How many of the label's first `n` characters the text keeps: all of them, unless a markup tag
// opened among them does not close among them, which the text module would run to the text's
// end; the label then ends before that tag's '{'.
s32 label_kept(u32 label, s32 n) {
  for (s32 i = 0; i < n; ++i) {
    if (mem_load16(label + 2 * u32(i)) != TAG_OPEN) continue;
    s32 close = i + 1;
    while (close < n && mem_load16(label + 2 * u32(close)) != TAG_CLOSE) ++close;
    if (close >= n) return i;
    i = close;
  }
  return n;
}

void plain_layout(GuestContext& c) {
  mem_store8(TEXT_STATE + TLS_WORD_MODE, 0);
  mem_store32(TEXT_STATE + TLS_ALIGN_X, 0);
  mem_store32(TEXT_STATE + TLS_ALIGN_Y, 0);
  text_select_font(c, 0);
}

void counter_corner(u32 at, s32 x, s32 y, u32 colour, s32 u, s32 v) {
  mem_storef(at + D2F_X, fpu_cvt_s(x));
  mem_storef(at + D2F_Y, fpu_cvt_s(y));
  mem_store32(at + D2F_COLOUR, colour);
  mem_store16(at + D2F_U, u16(u));
  mem_store16(at + D2F_V, u16(v));
}

}  // namespace counter_display_detail

using namespace counter_display_detail;

// The label comes from the game's string files: one too long for the buffer is cut so that the
// blank and the value still fit (the value alone when none of it does).
void counter_text(GuestContext& c, u32 d, u32 buffer) {
  const u32 record = mem_load32(d + CD_RECORD);
  GuestFrame digits(c, 32);
  mem_store16(digits.at(0), 0);
  if (record != 0) {
    u16str_from_int(c, digits.at(0), s32(mem_load32(record + CD_RECORD_VALUE)));
  } else {
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[counter] display at %08x has no bound record: its value is left out\n", d);
  }
  mem_store16(buffer, 0);
  const s32 room = TEXT_CHARS - 2 - s32(u16str_len(c, digits.at(0)));  // the blank, the end
  if (const u32 label = mem_load32(d + CD_LABEL); label != 0 && room > 0) {
    const s32 kept = label_kept(label, std::min(s32(u16str_len(c, label)), room));
    u16str_copy_n(c, buffer, label, kept + 1);
    if (record != 0) u16str_append_space(c, buffer);
  }
  u16str_cat(c, buffer, digits.at(0));
}

u32 counter_dtor(GuestContext& c, u32 d, u32 flag) {
  if (d == 0) return d;
  mem_store32(d + CD_VTABLE, COUNTER_VT);
  if (s16(flag) > 0) operator_delete(c, d);
  return d;
}
GUEST_FUNCTION(counter_dtor, 0x2e0020)

void counter_place(GuestContext& c, u32 d) {
  counter_measure(c, d);
  const f32 w = mem_loadf(DISP_WIDTH_F), h = mem_loadf(DISP_HEIGHT_F);
  f32 x = fpu_mul(w, mem_loadf(d + CD_FRAC_X));
  if (mem_load8(d + CD_FROM_RIGHT) != 0) x = fpu_sub(fpu_sub(w, x), fpu_cvt_s(s32(mem_load32(d + CD_CONTENT_W))));
  mem_storef(d + CD_X, x);
  f32 y = fpu_mul(h, mem_loadf(d + CD_FRAC_Y));
  if (mem_load8(d + CD_FROM_BOTTOM) != 0) y = fpu_sub(fpu_sub(h, y), fpu_cvt_s(s32(mem_load32(d + CD_CONTENT_H))));
  mem_storef(d + CD_Y, y);
}
GUEST_FUNCTION(counter_place, 0x2e0070)

void counter_set_fade_times(GuestContext&, u32 d, f32 in, f32 out) {
  mem_storef(d + CD_FADE_IN, in);
  mem_storef(d + CD_FADE_OUT, out);
}
GUEST_FUNCTION(counter_set_fade_times, 0x2e0120)

void counter_show(GuestContext&, u32 d, u32 flag) {
  const u32 fade = d + CD_FADE;
  const f32 time = mem_loadf(d + (flag != 0 ? CD_FADE_IN : CD_FADE_OUT));
  // A fade time that is no time (below 0.01 s, negative or NaN) switches at once.
  if (!(time >= INSTANT)) {
    mem_storef(fade + SF_LEVEL, flag != 0 ? 1.0f : 0.0f);
    mem_store32(fade + SF_STATE, u32(flag != 0 ? SF_SHOWN : SF_IDLE));
    return;
  }
  mem_store32(fade + SF_STATE, u32(flag != 0 ? SF_RISING : SF_FALLING));
  mem_storef(fade + SF_RATE, fpu_div(1.0f, time));
}
GUEST_FUNCTION(counter_show, 0x2e0130)

void counter_measure(GuestContext& c, u32 d) {
  if (const u32 icon = mem_load32(d + CD_ICON); icon != 0) {
    keyed_image_size(c, icon, d + CD_CONTENT_W, d + CD_CONTENT_H);
    return;
  }
  plain_layout(c);
  GuestFrame f(c, TEXT_BYTES);
  counter_text(c, d, f.at(0));
  mem_store32(d + CD_CONTENT_W, u32(text_measure(c, 0, f.at(0))));
  mem_store32(d + CD_CONTENT_H, text_font_line_height(c, 0));
}
GUEST_FUNCTION(counter_measure, 0x2e01e0)

void counter_update(GuestContext& c, u32 d, f32 dt) {
  fade_update(c, d + CD_FADE, fe_frame_time(dt));
  if (mem_load32(d + CD_FADE + SF_STATE) == 0) return;
  counter_place(c, d);
  counter_draw_icon(c, d);
  counter_draw_text(c, d);
}
GUEST_FUNCTION(counter_update, 0x2e02b0)

void counter_draw_icon(GuestContext& c, u32 d) {
  const u32 icon = mem_load32(d + CD_ICON);
  if (icon == 0) return;
  GuestFrame f(c, 2 * D2F_BYTES + 16);
  const u32 size = f.at(2 * D2F_BYTES);
  keyed_image_size(c, icon, size, size + 4);
  const s32 w = s32(mem_load32(size)), h = s32(mem_load32(size + 4));
  const u32 colour = 0x00ffffffu | alpha_bits(d);
  const s32 x = trunc_at(d + CD_X), y = trunc_at(d + CD_Y);
  counter_corner(f.at(0), x, y, colour, 0, 0);
  counter_corner(f.at(D2F_BYTES), x + w, y + h, colour, w, h);
  const u32 surface = keyed_image_surface(icon);
  if (surface == 0) return;
  render_tex_acquire(c, surface, 0, 3, 0, 0);
  draw2d_sprite_record(c, icon, f.at(0), f.at(D2F_BYTES));
  render_tex_release_a(c, surface);
}
GUEST_FUNCTION(counter_draw_icon, 0x2e0300)

void counter_draw_text(GuestContext& c, u32 d) {
  const s32 lh = s32(text_font_line_height(c, 0));
  text_font_acquire(c, 0);
  plain_layout(c);
  mem_store8(TEXT_STATE + TLS_SHADOW_ON, 1);
  mem_store32(TEXT_STATE + TLS_SHADOW_X, u32(SHADOW_X));
  mem_store32(TEXT_STATE + TLS_SHADOW_Y, u32(SHADOW_Y));
  const u32 alpha = alpha_bits(d);
  mem_store32(TEXT_STATE + TLS_COLOUR, 0x00ffffffu | alpha);
  mem_store32(TEXT_STATE + TLS_SHADOW_COLOUR, alpha);
  GuestFrame f(c, TEXT_BYTES);
  counter_text(c, d, f.at(0));
  const s32 width = text_measure(c, 0, f.at(0));
  text_reset_layout(c);
  mem_store32(TEXT_STATE + TLS_BOX_X, u32(trunc_at(d + CD_X) + trunc_at(d + CD_TEXT_DX) - width / 2));
  mem_store32(TEXT_STATE + TLS_BOX_Y, u32(trunc_at(d + CD_Y) + trunc_at(d + CD_TEXT_DY)));
  mem_store32(TEXT_STATE + TLS_BOX_W, u32(width));
  mem_store32(TEXT_STATE + TLS_BOX_H, u32(lh));
  text_layout(c, f.at(0));
  text_draw(c);
  text_font_release(c, 0);
}
GUEST_FUNCTION(counter_draw_text, 0x2e0490)

}  // namespace guest
