// The animated bar gauge: a lead bar grows from the start value to the target, then the main
// bar over the same span, each in one duration; a marker rides on the growing end and glows.
#include "guest/front_end/elements.h"
#include "guest/menus/menus.h"
#include "guest/menus/result_screens.h"
#include "guest/platform/cxx.h"

namespace guest {
namespace bar_gauge_detail {

// A float taken to whole pixels: halves go away from zero.
s32 bg_px(f32 v) { return fpu_cvt_w(v < 0.0f ? fpu_sub(v, 0.5f) : fpu_add(v, 0.5f)); }

s32 bg_full_width_px(u32 bar) { return bg_px(mem_loadf(bar + BG_EL_FULL_W)); }

// Value (a fraction of the main bar's full width) in pixels.
s32 bg_value_px(u32 g, f32 v) { return bg_px(fpu_mul(v, mem_loadf(mem_load32(g + BG_MAIN) + BG_EL_FULL_W))); }

void bg_set_marker_hidden(u32 g, u32 hidden) { mem_store8(mem_load32(g + BG_MARKER) + UE_HIDDEN, u8(hidden)); }

// start + (target - start) x elapsed / duration.
f32 bg_value_at_elapsed(u32 g) {
  // With start 0.2, target 0.8, duration 2 and elapsed 0.5 this gives 0.2 + 0.6 x 0.5 / 2 = 0.35.
  // Nothing caps it, so an elapsed time past the duration yields a value beyond the target.
  const f32 start = mem_loadf(g + BG_START);
  const f32 span = fpu_sub(mem_loadf(g + BG_TARGET), start);
  return fpu_add(start, fpu_div(fpu_mul(span, mem_loadf(g + BG_ELAPSED)), mem_loadf(g + BG_DURATION)));
}

}  // namespace bar_gauge_detail

using namespace bar_gauge_detail;

// start is the guest address of a float, not the value itself. The elements and the anchor mode
// are stored before a bar is sized, because the helpers read them back from the gauge.
void gauge_init(GuestContext& c, u32 g, u32 lead, u32 main, u32 marker, u32 start, u32 mode) {
  mem_store8(g + BG_ACTIVE, 0);
  mem_store8(g + BG_HELD, 1);
  mem_store8(g + BG_FINISHED, 0);
  mem_store8(g + BG_RUNNING, 0);
  mem_storef(g + BG_DURATION, 0.0f);
  mem_storef(g + BG_ELAPSED, 0.0f);
  mem_store32(g + BG_LEAD, lead);
  mem_store32(g + BG_MAIN, main);
  mem_store32(g + BG_MARKER, marker);
  mem_store8(g + BG_ANCHOR, u8(mode));
  const f32 v = mem_loadf(start);
  mem_storef(g + BG_START, v);
  mem_storef(g + BG_CURRENT, v);
  // With an element missing the gauge stays inactive: target, finish and step calls return at
  // once, and gauge_is_done answers 1 so that nobody waits for it.
  if (lead == 0 || main == 0 || marker == 0) return;
  mem_store8(g + BG_ACTIVE, 1);
  const s32 p = bg_value_px(g, v);
  gauge_set_bar_width(c, g, lead, p + BG_LEAD_EXTRA);
  gauge_set_bar_width(c, g, main, p);
  gauge_place_marker(c, g, lead);
  bg_set_marker_hidden(g, 1);
}
GUEST_FUNCTION(gauge_init, 0x2d8030)

void gauge_set_target(GuestContext& c, u32 g, u32 target, u32 duration, u32 sound) {
  if (mem_load8(g + BG_ACTIVE) == 0) return;
  mem_storef(g + BG_DURATION, mem_loadf(duration));
  mem_storef(g + BG_TARGET, mem_loadf(target));
  mem_store8(g + BG_SOUND, u8(sound));
  mem_store8(g + BG_RUNNING, 1);
  mem_store8(g + BG_HELD, 0);
  mem_store8(g + BG_FINISHED, 0);
  mem_storef(g + BG_ELAPSED, 0.0f);
  mem_store8(g + BG_PHASE1, 1);
  bg_set_marker_hidden(g, 0);
  // A step of no time places the lead bar and the marker at the start value. If the target is not
  // above the start, both phases end inside this call.
  gauge_step(c, g, 0.0f);
  if (mem_load8(g + BG_SOUND) != 0) menu_loop_sound_play(c, RSCR_TALLY_SOUND);
}
GUEST_FUNCTION(gauge_set_target, 0x2d8140)

void gauge_finish(GuestContext& c, u32 g) {
  if (mem_load8(g + BG_ACTIVE) == 0) return;
  // The target may lie outside 0 to 1, so it is clamped before it becomes a width;
  // gauge_set_bar_width caps only the upper end.
  f32 v = mem_loadf(g + BG_TARGET);
  if (v < 0.0f) v = 0.0f;
  if (v > 1.0f) v = 1.0f;
  const s32 p = bg_value_px(g, v);
  gauge_set_bar_width(c, g, mem_load32(g + BG_LEAD), p + BG_LEAD_EXTRA);
  gauge_set_bar_width(c, g, mem_load32(g + BG_MAIN), p);
  bg_set_marker_hidden(g, 1);
  if (mem_load8(g + BG_SOUND) != 0) menu_loop_sound_stop(c);
  mem_store8(g + BG_FINISHED, 1);
}
GUEST_FUNCTION(gauge_finish, 0x2d81c0)

// Anchor mode 0 keeps the right edge, so the bar moves left as it narrows the other way.
void gauge_set_bar_width(GuestContext& c, u32 g, u32 bar, s32 width) {
  const s32 full = bg_full_width_px(bar);
  if (width > full) width = full;
  const s32 x = s32(mem_load32(bar + UE_X)), y = s32(mem_load32(bar + UE_Y));
  // The position is worked out from the old width, so it comes before the size call. With x 100,
  // width 80 and a new width of 50, x becomes 130 and the right edge stays at 180.
  if (mem_load8(g + BG_ANCHOR) == 0)
    cxx_vcall(c, bar, UE_OP_SET_POSITION, x + s32(mem_load32(bar + UE_W)) - width, y);
  cxx_vcall(c, bar, UE_OP_SET_SIZE, width, s32(mem_load32(bar + UE_H)));
}
GUEST_FUNCTION(gauge_set_bar_width, 0x2d82a0)

void gauge_place_marker(GuestContext& c, u32 g, u32 bar) {
  const u32 marker = mem_load32(g + BG_MARKER);
  const s32 offset = bg_px(mem_loadf(marker + BG_EL_OFFSET));
  // Reads the bar's position and width, so the bar must be sized first. For a bar at 100 of width
  // 80, a marker of width 10 and an offset of 3, mode 0 gives 103 and the other modes 100 + 3 + 80
  // - 10 = 173.
  s32 x = s32(mem_load32(bar + UE_X)) + offset;
  if (mem_load8(g + BG_ANCHOR) != 0)
    x += s32(mem_load32(bar + UE_W)) - s32(mem_load32(marker + UE_W));
  cxx_vcall(c, marker, UE_OP_SET_POSITION, x, s32(mem_load32(marker + UE_Y)));
}
GUEST_FUNCTION(gauge_place_marker, 0x2d8370)

void gauge_marker_glow(GuestContext&, u32 g) {
  const f32 d = mem_loadf(g + BG_DURATION), t = mem_loadf(g + BG_ELAPSED);
  // The glow rises over the first eighth of the duration, stays full, and falls over the last
  // eighth. For a duration of 2, a time of 0.125 gives 0.5, a time of 1 gives 4, clamped to 1, and
  // 1.875 gives 0.5 again.
  const f32 eighth = fpu_div(d, 8.0f);
  f32 a = fpu_add(t, eighth) <= d ? fpu_div(fpu_mul(8.0f, t), d) : fpu_div(fpu_sub(d, t), eighth);
  if (a < 0.0f) a = 0.0f;
  if (a > 1.0f) a = 1.0f;
  const u32 marker = mem_load32(g + BG_MARKER);
  mem_store8(marker + RSCR_COLOUR, 255);
  mem_store8(marker + RSCR_COLOUR + 1, 255);
  mem_store8(marker + RSCR_COLOUR + 2, 0);
  mem_store8(marker + RSCR_COLOUR + 3, u8(fpu_cvt_w(fpu_mul(255.0f, a))));
}
GUEST_FUNCTION(gauge_marker_glow, 0x2d8470)

void gauge_step(GuestContext& c, u32 g, f32 dt) {
  if (mem_load8(g + BG_ACTIVE) == 0 || mem_load8(g + BG_HELD) != 0 ||
      mem_load8(g + BG_FINISHED) != 0 || mem_load8(g + BG_RUNNING) == 0)
    return;
  const bool sound = mem_load8(g + BG_SOUND) != 0;
  if (mem_load8(g + BG_PHASE1) != 0) {
    f32 current = bg_value_at_elapsed(g);
    mem_storef(g + BG_CURRENT, current);
    // The phase ends by value, not by time. The lead bar is then set to the exact target, without
    // the overshoot of the last step.
    if (!(current < mem_loadf(g + BG_TARGET))) {
      current = mem_loadf(g + BG_TARGET);
      mem_storef(g + BG_CURRENT, current);
      // The main bar covers the same span from the start, so the clock goes back to 0. As the
      // phase byte is cleared too, the block below already runs in this same call and moves the
      // marker to the main bar.
      mem_storef(g + BG_ELAPSED, 0.0f);
      bg_set_marker_hidden(g, 0);
      mem_store8(g + BG_PHASE1, 0);
      if (sound) menu_loop_sound_play(c, RSCR_TALLY_SOUND);
    }
    const u32 lead = mem_load32(g + BG_LEAD);
    gauge_set_bar_width(c, g, lead, bg_value_px(g, current) + BG_LEAD_EXTRA);
    gauge_place_marker(c, g, lead);
    gauge_marker_glow(c, g);
  }
  if (mem_load8(g + BG_PHASE1) == 0) {
    // Not clamped: the main bar keeps the width of the step that ends the phase.
    const f32 current = bg_value_at_elapsed(g);
    mem_storef(g + BG_CURRENT, current);
    if (!(current < mem_loadf(g + BG_TARGET))) {
      mem_store8(g + BG_FINISHED, 1);
      bg_set_marker_hidden(g, 1);
      if (sound) menu_loop_sound_stop(c);
    }
    const u32 main = mem_load32(g + BG_MAIN);
    gauge_set_bar_width(c, g, main, bg_value_px(g, current));
    gauge_place_marker(c, g, main);
    gauge_marker_glow(c, g);
  }
  // Time is added after drawing, so a step shows the time gathered before it and its own dt counts
  // from the next one.
  mem_storef(g + BG_ELAPSED, fpu_add(mem_loadf(g + BG_ELAPSED), dt));
}
GUEST_FUNCTION(gauge_step, 0x2d8580)

u32 gauge_is_done(GuestContext&, u32 g) {
  return mem_load8(g + BG_ACTIVE) == 0 ? 1 : mem_load8(g + BG_FINISHED);
}
GUEST_FUNCTION(gauge_is_done, 0x2d87a0)

}  // namespace guest
