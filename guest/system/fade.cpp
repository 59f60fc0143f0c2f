// The screen fade: a level between 0.0 (faded out) and 1.0 (fully in) that rises or falls at a
// rate per second, and a colour. Only fade_draw gives the level a meaning on screen: it covers
// the display with the colour, opaque at level 0.0 and clear at level 1.0.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/system/support.h"
#include "guest/system/system.h"

namespace guest {
namespace fade_detail {

constexpr u32 FADE_STATE = 0, FADE_LEVEL = 4, FADE_SCALE = 8, FADE_RATE = 12;
constexpr u32 FADE_RED = 16, FADE_GREEN = 17, FADE_BLUE = 18;
constexpr s32 FADE_IDLE = 0, FADE_RISEN = 2, FADE_FALLING = 3, FADE_FALLEN = 4, FADE_RESETTING = 5;

// fade_update's jump table over the six states and its case addresses.
constexpr u32 FADE_STATE_TABLE = 0x373a90;
constexpr u32 FADE_STATE_COUNT = 6;
constexpr u32 CASE_RISE = 0x1c1a6c, CASE_FALL = 0x1c1aac, CASE_TO_RESETTING = 0x1c1ae0;
constexpr u32 CASE_TO_IDLE = 0x1c1aec, CASE_REST = 0x1c1af0;

constexpr u32 FADE_COLOUR_BYTES = 16;  // the four colour bytes' stack slot

// A fade in the page at address 0 (an owner of 0 plus the fade's offset in it) is none: it is
// not moved or drawn, and it reads as hidden (state 0, level 0.0).
bool fade_given(u32 fade, const char* routine) {
  static host::DiagLimit limit(4);
  return system_support::record_given(limit, fade, routine);
}

}  // namespace fade_detail

using namespace fade_detail;

u32 fade_init(GuestContext&, u32 fade) {
  if (!fade_given(fade, "fade_init")) return fade;
  mem_store32(fade + FADE_STATE, u32(FADE_IDLE));
  mem_storef(fade + FADE_LEVEL, 0.0f);
  mem_storef(fade + FADE_SCALE, 1.0f);
  mem_storef(fade + FADE_RATE, 0.0f);
  mem_store8(fade + FADE_RED, 0);
  mem_store8(fade + FADE_GREEN, 0);
  mem_store8(fade + FADE_BLUE, 0);
  return fade;
}
GUEST_FUNCTION(fade_init, 0x1c19a0)

void fade_set_color(GuestContext&, u32 fade, u32 red, u32 green, u32 blue) {
  if (!fade_given(fade, "fade_set_color")) return;
  mem_store8(fade + FADE_RED, u8(red));
  mem_store8(fade + FADE_GREEN, u8(green));
  mem_store8(fade + FADE_BLUE, u8(blue));
}
GUEST_FUNCTION(fade_set_color, 0x1c19d0)

f32 fade_get_level(GuestContext&, u32 fade) {
  if (!fade_given(fade, "fade_get_level")) return 0.0f;
  const f32 level = mem_loadf(fade + FADE_LEVEL);
  if (!(level <= 1.0f)) return 1.0f;
  if (level < 0.0f) return 0.0f;
  return level;
}
GUEST_FUNCTION(fade_get_level, 0x1c19e0)

u32 fade_is_past_2(GuestContext&, u32 fade) {
  if (!fade_given(fade, "fade_is_past_2")) return 0;
  return s32(mem_load32(fade + FADE_STATE)) >= FADE_FALLING ? 1 : 0;
}
GUEST_FUNCTION(fade_is_past_2, 0x1c1a30)

// The level is stored before the bound test; a level landing exactly on a bound stays moving.
void fade_update(GuestContext& c, u32 fade, f32 dt) {
  dt = sys_time_step(dt);  // a negative or NaN time moves no level
  if (!fade_given(fade, "fade_update")) return;
  const u32 state = mem_load32(fade + FADE_STATE);
  if (state >= FADE_STATE_COUNT) return;
  const u32 case_address = mem_load32(FADE_STATE_TABLE + 4 * state);
  switch (case_address) {
    case CASE_RISE: {
      const f32 level = fpu_add(mem_loadf(fade + FADE_LEVEL), fpu_mul(dt, mem_loadf(fade + FADE_RATE)));
      mem_storef(fade + FADE_LEVEL, level);
      if (level <= 1.0f) return;
      mem_storef(fade + FADE_LEVEL, 1.0f);
      mem_store32(fade + FADE_STATE, u32(FADE_RISEN));
      return;
    }
    case CASE_FALL: {
      const f32 level = fpu_sub(mem_loadf(fade + FADE_LEVEL), fpu_mul(dt, mem_loadf(fade + FADE_RATE)));
      mem_storef(fade + FADE_LEVEL, level);
      if (level >= 0.0f) return;
      mem_storef(fade + FADE_LEVEL, 0.0f);
      mem_store32(fade + FADE_STATE, u32(FADE_FALLEN));
      return;
    }
    case CASE_TO_RESETTING:
      mem_store32(fade + FADE_STATE, u32(FADE_RESETTING));
      return;
    case CASE_TO_IDLE:
      mem_store32(fade + FADE_STATE, u32(FADE_IDLE));
      return;
    case CASE_REST:
      return;
    default:
      ps2_call_tail(c, case_address);
      return;
  }
}
GUEST_FUNCTION(fade_update, 0x1c1a40)

void fade_draw(GuestContext& c, u32 fade, f32 opacity) {
  if (!fade_given(fade, "fade_draw")) return;
  const f32 level = mem_loadf(fade + FADE_LEVEL), scale = mem_loadf(fade + FADE_SCALE);
  if (s32(mem_load32(fade + FADE_STATE)) == FADE_RISEN && scale == 1.0f) return;
  const f32 cover = fpu_sub(1.0f, fpu_mul(level, scale));
  const f32 a = fpu_mul(fpu_mul(opacity, cover), 255.0f);
  const u8 alpha = u8(fpu_cvt_w(a));
  GuestFrame frame(c, FADE_COLOUR_BYTES);
  const u32 colour = frame.at(0);
  mem_store8(colour + 0, mem_load8(fade + FADE_RED));
  mem_store8(colour + 1, mem_load8(fade + FADE_GREEN));
  mem_store8(colour + 2, mem_load8(fade + FADE_BLUE));
  mem_store8(colour + 3, alpha);
  draw2d_fill_rect(c, 0, 0, s32(mem_load32(DISP_WIDTH)), s32(mem_load32(DISP_HEIGHT)), colour);
}
GUEST_FUNCTION(fade_draw, 0x1c1b00)

}  // namespace guest
