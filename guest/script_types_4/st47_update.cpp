// ScriptType47's per-frame update: the bar's value, then, while the overlay is shown, the map
// placed and turned about the anchor so that the tracked object sits on it heading up, and each
// target marked on the turned map, tinted by its value ratio, with a warning marker that shows at
// low ratios and pulses at the lowest. Each target's stage only moves forward, one band a frame.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/script/script.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/script_types_4/st47.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_2/state_classes_2.h"

namespace guest {
namespace st47_update_detail {

using state_classes_2::SIMG_ANGLE;
using state_classes_2::SIMG_PIVOT_X;
using state_classes_2::SIMG_PIVOT_Y;
using state_classes_2::SIMG_RED;
using state_classes_2::SIMG_VISIBLE;
using state_classes_2::SIMG_X;
using state_classes_2::SIMG_Y;

const f32 ST47U_PULSE_FLOOR = f32_from_bits(0x3e99999a);  // 0.3
constexpr f32 ST47U_BAND_HIGH = 0.75f, ST47U_BAND_MID = 0.5f, ST47U_BAND_LOW = 0.25f;
constexpr u8 ST47U_FADED = 192;

void st47_colour(u32 sprite, u8 a, u8 b, u8 cc, u8 d) {
  mem_store8(sprite + SIMG_RED, a);
  mem_store8(sprite + SIMG_RED + 1, b);
  mem_store8(sprite + SIMG_RED + 2, cc);
  mem_store8(sprite + SIMG_RED + 3, d);
}
void st47_alpha(u32 sprite, u8 d) { mem_store8(sprite + SIMG_RED + 3, d); }

// Moves a stage word one step forward when it holds `from`.
void st47_advance(u32 stage, u32 from) {
  if (mem_load32(stage) == from) mem_store32(stage, from + 1);
}

// One pulse step (shared by every slot at the lowest band); the warning's opacity from it.
u8 st47_pulse(u32 object, f32 step) {
  f32 pulse = fpu_add(mem_loadf(object + ST47_PULSE),
                      fpu_mul(step, mem_loadf(object + ST47_PULSE_RATE)));
  mem_storef(object + ST47_PULSE, pulse);
  if (pulse > 1.0f) {
    pulse = 1.0f;
    mem_storef(object + ST47_PULSE, pulse);
    mem_storef(object + ST47_PULSE_RATE, fpu_neg(mem_loadf(object + ST47_PULSE_RATE)));
  }
  if (pulse < ST47U_PULSE_FLOOR) {
    pulse = ST47U_PULSE_FLOOR;
    mem_storef(object + ST47_PULSE, pulse);
    mem_storef(object + ST47_PULSE_RATE, fpu_neg(mem_loadf(object + ST47_PULSE_RATE)));
  }
  return u8(fpu_cvt_w(fpu_mul(255.0f, pulse)));
}

// The value the bar shows: (value - empty) / (full - empty), differences taken on the integers.
f32 st47_bar_value(u32 source) {
  if (source == 0) return 0.0f;
  const u32 empty = mem_load32(source + ST47_SOURCE_EMPTY);
  return fpu_div(fpu_cvt_s(s32(mem_load32(source + ST47_SOURCE_VALUE) - empty)),
                 fpu_cvt_s(s32(mem_load32(source + ST47_SOURCE_FULL) - empty)));
}

// The movement record of the tracked object's current state. Only a large object holds a
// behaviour controller at +1720; an object of another class (a script may give any), or one whose
// controller has no current record yet, places nothing, and the map is not turned.
u32 st47_tracked_record(GuestContext& c, u32 tracked) {
  if (tracked == 0 || !obj_is_kind_of(c, tracked, startup::DESC_LARGE_OBJECT)) return 0;
  const u32 component = mem_load32(tracked + ST47_COMPONENT);
  const u32 current = component != 0 ? mem_load32(component + ST47_COMP_RECORD) : 0;
  const u32 records = component != 0 ? mem_load32(component + ST47_COMP_RECORDS) : 0;
  if (current == 0 || records == 0) return 0;
  return mem_load32(records + 4 * mem_load32(current + ST47_COMP_RECORD_INDEX));
}

}  // namespace st47_update_detail

using namespace st47_update_detail;

void st47_update(GuestContext& c, u32 object, f32 step) {
  if (mem_load8(object + ST47_ENABLED) != 0)
    gauge_set_value(c, object + ST47_BAR, st47_bar_value(mem_load32(object + ST47_BAR_SOURCE)));

  const u8 shown = mem_load8(object + ST47_SHOWN) != 0 ? 1 : 0;
  mem_store8(object + ST47_MAP + SIMG_VISIBLE, shown);
  mem_store8(object + ST47_CENTRE + SIMG_VISIBLE, shown);
  for (u32 i = 0; i < ST47_SLOTS; ++i) mem_store8(st47_marker(object, i) + SIMG_VISIBLE, shown);
  if (shown == 0) return;

  const f32 left = mem_loadf(object + ST47_MAP_LEFT), right = mem_loadf(object + ST47_MAP_RIGHT);
  const f32 bottom = mem_loadf(object + ST47_MAP_BOTTOM), top = mem_loadf(object + ST47_MAP_TOP);
  const f32 width_w = fpu_sub(right, left), height_w = fpu_sub(top, bottom);

  // Without a tracked object the map's middle sits on the anchor, unturned.
  f32 px, py, psi;
  if (const u32 record = st47_tracked_record(c, mem_load32(object + ST47_TRACKED)); record != 0) {
    px = mem_loadf(record + ST47_REC_POSITION);
    py = mem_loadf(record + ST47_REC_POSITION + 4);
    const f32 theta = math_atan2_approx(mem_loadf(record + ST47_REC_HEADING + 4),
                                        mem_loadf(record + ST47_REC_HEADING));
    psi = fpu_sub(MATH_HALF_PI, theta);
  } else {
    px = fpu_div(fpu_add(left, right), 2.0f);
    py = fpu_div(fpu_add(bottom, top), 2.0f);
    psi = 0.0f;
  }
  const f32 phi = fpu_neg(psi);

  const f32 ax = mem_loadf(object + ST47_ANCHOR_X), ay = mem_loadf(object + ST47_ANCHOR_Y);
  const u32 centre = object + ST47_CENTRE;
  mem_storef(centre + SIMG_X, ax);
  mem_storef(centre + SIMG_Y, ay);
  mem_storef(centre + SIMG_ANGLE, 0.0f);
  mem_store8(centre + SIMG_RED, 200);
  mem_store8(centre + SIMG_RED + 1, 0);
  mem_store8(centre + SIMG_RED + 2, 200);

  const f32 s = mem_loadf(object + ST47_SCALE);
  const f32 map_w = mem_loadf(object + ST47_MAP_WIDTH), map_h = mem_loadf(object + ST47_MAP_HEIGHT);
  const f32 u = fpu_div(fpu_sub(px, left), width_w), v = fpu_div(fpu_sub(top, py), height_w);
  const f32 mx = fpu_sub(ax, fpu_mul(s, fpu_mul(u, map_w)));
  const f32 my = fpu_sub(ay, fpu_mul(s, fpu_mul(v, map_h)));
  const u32 map = object + ST47_MAP;
  mem_storef(map + SIMG_X, mx);
  mem_storef(map + SIMG_Y, my);
  mem_storef(map + SIMG_PIVOT_X, ax);
  mem_storef(map + SIMG_PIVOT_Y, ay);
  mem_storef(map + SIMG_ANGLE, phi);

  math_cossin_vu0(c, phi, ST47_SINCOS_TABLE);
  const f32 cs = c.vf[12].f[0], sn = c.vf[12].f[1];

  for (u32 i = 0; i < ST47_SLOTS; ++i) {
    const u32 target = mem_load32(object + ST47_TARGETS + 4 * i);
    if (target == 0) continue;
    const f32 tu = fpu_div(fpu_sub(mem_loadf(target + ST47_TARGET_POSITION), left), width_w);
    const f32 tv = fpu_div(fpu_sub(top, mem_loadf(target + ST47_TARGET_POSITION + 4)), height_w);
    const f32 dx = fpu_sub(fpu_add(mx, fpu_mul(s, fpu_mul(tu, map_w))), ax);
    const f32 dy = fpu_sub(fpu_add(my, fpu_mul(s, fpu_mul(tv, map_h))), ay);
    const f32 x = fpu_sub(fpu_add(ax, fpu_mul(dx, cs)), fpu_mul(dy, sn));
    const f32 y = fpu_add(fpu_add(ay, fpu_mul(dx, sn)), fpu_mul(dy, cs));
    const u32 marker = st47_marker(object, i), warning = st47_warning(object, i);
    mem_storef(marker + SIMG_X, x);
    mem_storef(marker + SIMG_Y, y);
    mem_storef(warning + SIMG_X, x);
    mem_storef(warning + SIMG_Y, y);

    GuestFrame frame(c, 16);
    stb1_get_pair(c, target, frame.at(0), frame.at(4));
    const f32 r = fpu_div(fpu_cvt_s(s32(mem_load32(frame.at(4)))),
                          fpu_cvt_s(s32(mem_load32(frame.at(0)))));
    const u32 stage = object + ST47_STAGES + 4 * i;
    if (!(ST47U_BAND_HIGH >= r)) {
      st47_colour(marker, 0, 255, 0, 255);
      mem_store8(warning + SIMG_VISIBLE, 0);
    } else if (!(ST47U_BAND_MID >= r)) {
      st47_colour(marker, 200, 192, 0, ST47U_FADED);
      mem_store8(warning + SIMG_VISIBLE, 0);
      st47_advance(stage, 0);
    } else if (!(ST47U_BAND_LOW >= r)) {
      st47_alpha(marker, ST47U_FADED);
      mem_store8(warning + SIMG_VISIBLE, 1);
      st47_alpha(warning, 255);
      st47_advance(stage, 1);
    } else if (!(0.0f >= r)) {
      st47_alpha(marker, ST47U_FADED);
      const u8 alpha = st47_pulse(object, step);
      mem_store8(warning + SIMG_VISIBLE, 1);
      st47_alpha(warning, alpha);
      st47_advance(stage, 2);
    } else {
      st47_colour(marker, 0, 0, 0, 255);
      mem_store8(warning + SIMG_VISIBLE, 0);
      st47_advance(stage, 3);
    }
  }
}
GUEST_FUNCTION(st47_update, 0x2be5d0)

}  // namespace guest
