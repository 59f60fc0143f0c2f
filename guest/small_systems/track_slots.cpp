// The tracked-object gauges: the fraction shown, how long it has stood still, and the drawing.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/script/script.h"
#include "guest/small_systems/track_slots.h"
#include "guest/state_classes_1/hud_module.h"

namespace guest {
namespace track_slots_detail {

// A corner is two float screen coordinates, a colour word and two 16-bit texel coordinates.
// tsl_sprite finds the second corner this many bytes after the first, so a pair must be adjacent.
constexpr u32 TSL_CORNER_BYTES = 16;

// The bar's rectangle relative to the slot's position, at scale 1.
struct TslLayout {
  f32 bar_x, bar_y, bar_w, bar_h;
};
constexpr TslLayout TSL_SHORT = {33.0f, 51.0f, 57.0f, 7.0f}, TSL_WIDE = {55.0f, 35.0f, 150.0f, 6.0f};

// Sizes and offsets are scaled before the integer slot position is added, so the position itself
// is never scaled.
s32 tsl_scaled(f32 v, f32 s) { return fpu_cvt_w(fpu_mul(v, s)); }

// The tracked object's gauge record by its class, or 0.
u32 tsl_gauge(GuestContext& c, u32 object) {
  // Two of the classes hold the record at a fixed offset inside the object; the third is asked for
  // its address through a virtual call.
  if (obj_is_kind_of(c, object, TRKS_LOBJ_CLASS)) return object + TRKS_LOBJ_GAUGE;
  if (obj_is_kind_of(c, object, TRKS_STB1_CLASS)) return object + TRKS_STB1_GAUGE;
  if (obj_is_kind_of(c, object, TRKS_ST50_CLASS))
    return obj_vcall<u32>(c, object, TRKS_ST50_OP_GAUGE);
  return 0;
}

// The stored word is a signed integer, converted by value and not read as float bits.
f32 tsl_word(u32 at) { return fpu_cvt_s(s32(mem_load32(at))); }

void tsl_corner(u32 at, s32 x, s32 y, u32 colour, u32 u, u32 v) {
  mem_storef(at, fpu_cvt_s(x));
  mem_storef(at + 4, fpu_cvt_s(y));
  mem_store32(at + 8, colour);
  mem_store16(at + 12, u16(u));
  mem_store16(at + 14, u16(v));
}

void tsl_sprite(GuestContext& c, u32 image, u32 corners) {
  const u32 surface = keyed_image_surface(image);
  // Leaving before the acquire keeps acquire and release paired.
  if (surface == 0) return;
  render_tex_acquire(c, surface, 0, 3, 0, 0);
  draw2d_sprite_record(c, image, corners, corners + TSL_CORNER_BYTES);
  render_tex_release_a(c, surface);
}

}  // namespace track_slots_detail

using namespace track_slots_detail;

u32 trackslot_ctor(GuestContext& c, u32 slot) {
  mem_store32(slot, TRKS_BASE_VTABLE);
  mem_store32(slot + TRKS_NEXT, 0);
  mem_store32(slot, TRKS_VTABLE);
  // The reset goes through the vtable, so TRKS_VTABLE must already be stored here.
  cxx_vcall(c, slot, TRKS_OP_RESET);
  return slot;
}
GUEST_FUNCTION(trackslot_ctor, 0x2d1940)

// The further word keeps its value.
void trackslot_reset(GuestContext&, u32 slot) {
  for (u32 f : {TRKS_X, TRKS_Y, TRKS_FRAME, TRKS_ICON, TRKS_FIRST, TRKS_SECOND, TRKS_KIND})
    mem_store32(slot + f, 0);
  mem_store8(slot + TRKS_VISIBLE, 0);
  mem_store8(slot + TRKS_STYLE, 0);
  mem_storef(slot + TRKS_STILL, 0.0f);
  // Shown starts at full, so a gauge that is full on its first tick counts as standing still at
  // once, while any other fraction restarts the count.
  mem_storef(slot + TRKS_SHOWN, 1.0f);
  mem_storef(slot + TRKS_OPACITY, 1.0f);
  mem_storef(slot + TRKS_SCALE, 1.0f);
}
GUEST_FUNCTION(trackslot_reset, 0x2d11b0)

// A pair shows the sum of both, except that a ScriptType09 partner caps the first one's value.
// With no maximum the bar is empty.
void trackslot_tick(GuestContext& c, u32 slot, f32 step) {
  const u32 first = mem_load32(slot + TRKS_FIRST);
  // A hidden or empty slot also stops counting its still time.
  if (mem_load8(slot + TRKS_VISIBLE) == 0 || first == 0) return;
  const TslLayout& l = mem_load8(slot + TRKS_STYLE) == 0 ? TSL_SHORT : TSL_WIDE;
  const f32 s = mem_loadf(slot + TRKS_SCALE);
  const s32 x = s32(mem_load32(slot + TRKS_X)), y = s32(mem_load32(slot + TRKS_Y));
  const s32 bar_x = tsl_scaled(l.bar_x, s) + x, bar_y = tsl_scaled(l.bar_y, s) + y,
            bar_w = tsl_scaled(l.bar_w, s), bar_h = tsl_scaled(l.bar_h, s);
  const u32 record = tsl_gauge(c, first);
  if (record == 0) return;
  f32 current = tsl_word(record + TRKS_GAUGE_CURRENT), max = tsl_word(record + TRKS_GAUGE_MAX);
  if (const u32 second = mem_load32(slot + TRKS_SECOND); second != 0) {
    // This test comes before the TRKS_LOBJ_CLASS one because an object that is a kind of both must
    // cap and not add. With the first at 80 of 100 and this partner at 30, the bar shows 30 / 100
    // = 0.3.
    if (obj_is_kind_of(c, second, TRKS_ST09_CLASS)) {
      current = fpu_min(current, tsl_word(second + TRKS_LOBJ_GAUGE + TRKS_GAUGE_CURRENT));
    } else if (obj_is_kind_of(c, second, TRKS_LOBJ_CLASS)) {
      // Both sums grow together: 80 of 100 with 20 of 100 gives 100 / 200 = 0.5. A partner of none
      // of these classes leaves the first one's values alone.
      current = fpu_add(current, tsl_word(second + TRKS_LOBJ_GAUGE + TRKS_GAUGE_CURRENT));
      max = fpu_add(max, tsl_word(second + TRKS_LOBJ_GAUGE + TRKS_GAUGE_MAX));
    } else if (obj_is_kind_of(c, second, TRKS_STB1_CLASS)) {
      current = fpu_add(current, tsl_word(second + TRKS_STB1_GAUGE + TRKS_GAUGE_CURRENT));
      max = fpu_add(max, tsl_word(second + TRKS_STB1_GAUGE + TRKS_GAUGE_MAX));
    }
  }
  const f32 fraction = max == 0.0f ? 0.0f : fpu_div(current, max);
  // Exact comparison works because unchanged values give the same quotient; any change, up or
  // down, restarts the still time.
  if (fraction == mem_loadf(slot + TRKS_SHOWN)) {
    mem_storef(slot + TRKS_STILL, fpu_add(mem_loadf(slot + TRKS_STILL), step));
  } else {
    mem_storef(slot + TRKS_STILL, 0.0f);
    mem_storef(slot + TRKS_SHOWN, fraction);
  }
  // Opacity 1.0 gives 255, which goes in the top byte of each colour below.
  const u32 alpha = u32(fpu_cvt_w(fpu_mul(255.0f, mem_loadf(slot + TRKS_OPACITY)))) & 0xff;
  if (const u32 frame_image = mem_load32(slot + TRKS_FRAME); frame_image != 0) {
    const u32 white = alpha << 24 | 0xffffffu;
    s32 w = 0, h = 0;
    state_classes_1::hud_image_size(c, frame_image, w, h);
    // The corners are built in guest memory because the sprite call takes guest addresses; the
    // icon reuses the same two.
    GuestFrame frame(c, 2 * TSL_CORNER_BYTES);
    const u32 a = frame.at(0), b = a + TSL_CORNER_BYTES;
    tsl_corner(a, x, y, white, 0, 0);
    // The screen size is scaled but the texel corner is the full image size, so the whole image is
    // stretched to fit.
    tsl_corner(b, x + tsl_scaled(fpu_cvt_s(w), s), y + tsl_scaled(fpu_cvt_s(h), s), white, u32(w),
               u32(h));
    tsl_sprite(c, frame_image, a);
    // The icon is drawn only with a frame, and after it, so it lies on top.
    if (const u32 icon = mem_load32(slot + TRKS_ICON); icon != 0) {
      state_classes_1::hud_image_size(c, icon, w, h);
      // The icon is inset by 9 on both axes and drawn 41 square at scale 1, whatever its image
      // size.
      const s32 k = tsl_scaled(9.0f, s), j = tsl_scaled(41.0f, s);
      // u from the width down to 0: the icon faces the other way.
      tsl_corner(a, x + k, y + k, white, u32(w), 0);
      tsl_corner(b, x + k + j, y + k + j, white, 0, u32(h));
      tsl_sprite(c, icon, a);
    }
  }
  // Only the width follows the fraction, so the bar empties towards its left edge: the wide bar at
  // scale 1 and fraction 0.5 is 75 of 150. It is drawn even when there is no frame image.
  state_classes_1::hud_fill_rect(c, bar_x, bar_y, fpu_cvt_w(fpu_mul(fpu_cvt_s(bar_w), fraction)),
                                 bar_h, alpha << 24 | 220u);
}
GUEST_FUNCTION(trackslot_tick, 0x2d11f0)

}  // namespace guest
