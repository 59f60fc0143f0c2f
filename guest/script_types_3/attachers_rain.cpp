// The rain attacher: a spawn frame above the target's anchor (or the attach position), raised
// until it is out of the current view, drops one kind object about every quarter second at a
// random offset until the kind record's count is spent.
#include "guest/kind_objects/kind_objects.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_3/attachers.h"
#include "guest/startup/startup.h"
#include "guest/tables/tables.h"

namespace guest {
namespace {

void rain_vec(u32 v, f32 x, f32 y, f32 z, f32 w) {
  mem_storef(v, x);
  mem_storef(v + 4, y);
  mem_storef(v + 8, z);
  mem_storef(v + 12, w);
}

// Whether the box between the frame's corners (-1, -1, -1) and (1, 1, 1) is in the view.
bool rain_in_view(GuestContext& c, u32 f, u32 view) {
  GuestFrame frame(c, 80);
  const u32 lo = frame.at(0), hi = frame.at(16), c1 = frame.at(32), c2 = frame.at(48), flags = frame.at(64);
  rain_vec(lo, -1.0f, -1.0f, -1.0f, 1.0f);
  rain_vec(hi, 1.0f, 1.0f, 1.0f, 1.0f);
  mat4_transform_point_persp(c, c1, f, lo);
  mat4_transform_point_persp(c, c2, f, hi);
  // Without a director (0) nothing is in view.
  return view != 0 && view_test_box(c, view + RAIN_VIEW_FRUSTUM, c1, c2, flags) != 0;
}

}  // namespace

// A kind without its record has nothing to drop: the attacher finishes at its first update.
void rna_setup(GuestContext& c, u32 a, u32 target, u32 position) {
  game_attacher_bind(c, a, target);
  const u32 r = atc_kind_record(c, s32(mem_load32(a + RAIN_KIND)), "the rain drops nothing");
  mem_store32(a + RAIN_RECORD, r);
  const u32 anchor = obj_vcall<u32>(c, target, ATC_OBJ_SLOT_ANCHOR);
  const u32 f = a + RAIN_FRAME;
  mat4_identity(c, f);
  const u32 from = anchor != 0 ? anchor + ATC_OBJ_POSITION : position;
  for (u32 k = 0; k < 12; k += 4) mem_store32(f + 48 + k, mem_load32(from + k));
  const u32 view = objslot_get(c, 0);
  mat4_pretranslate(c, f, 0.0f, 0.0f, RAIN_START_LIFT);
  for (u32 i = 0; i < RAIN_RAISES && rain_in_view(c, f, view); ++i) {
    mat4_pretranslate(c, f, 0.0f, 0.0f, RAIN_RAISE);
    guest_back_edge(c, 0x199570);
  }
  if (r != 0)
    game_sound_request(c, mem_load32(r + ATKR_BANK), mem_load32(r + ATKR_START_EVENT), f + 48, 0, 0.0f, 0.0f, 0.0f);
  mat4_prerotate_euler(c, f, f32_from_bits(ATC_QUARTER_TURN), 0.0f, 0.0f);
  mem_storef(a + RAIN_TIMER, 0.0f);
  mem_store32(a + RAIN_LEFT, r != 0 ? mem_load32(r + ATKR_COUNT) : 0);
  mem_store32(a + RAIN_ANCHOR, anchor);
}
GUEST_FUNCTION(rna_setup, 0x199570)

void rna_release(GuestContext&, u32 a) { mem_store32(a + RAIN_ANCHOR, 0); }
GUEST_FUNCTION(rna_release, 0x199770)

// The timer restarts from 0 at each spawn: the part of the step beyond the pace is dropped.
void rna_update(GuestContext& c, u32 a, f32 dt) {
  if (s32(mem_load32(a + RAIN_LEFT)) <= 0) {
    mem_store8(a + ATC_DONE, 1);
    return;
  }
  const f32 r1 = math_random_float(c);
  const f32 t = fpu_add(mem_loadf(a + RAIN_TIMER), fpu_add(dt, fpu_mul(RAIN_JITTER, r1)));
  mem_storef(a + RAIN_TIMER, t);
  if (t < RAIN_PACE) return;
  mem_storef(a + RAIN_TIMER, 0.0f);
  mem_store32(a + RAIN_LEFT, mem_load32(a + RAIN_LEFT) - 1);
  const f32 r2 = math_random_float(c), r3 = math_random_float(c), r4 = math_random_float(c);
  const f32 ox = fpu_mul(fpu_mul(fpu_sub(fpu_mul(2.0f, r2), 1.0f), RAIN_SPREAD), r4);
  const f32 oy = fpu_mul(fpu_mul(fpu_sub(fpu_mul(2.0f, r3), 1.0f), RAIN_SPREAD), r4);
  GuestFrame frame(c, 32);
  const u32 o = frame.at(0), back = frame.at(16);
  rain_vec(o, ox, oy, 0.0f, 0.0f);
  rain_vec(back, -ox, -oy, -0.0f, 0.0f);
  const u32 f = a + RAIN_FRAME, r = mem_load32(a + RAIN_RECORD);
  mat4_pretranslate_v(c, f, o);
  const u32 definition = table_find_5(c, s32(mem_load32(r + ATKR_KOBJ)));
  const u32 spawned = kobj_create(c, mem_load32(a + ATC_TARGET), f, 0u, definition, 0u, s32(mem_load32(a + RAIN_KIND)), -1,
                                  0u, 1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f);
  mat4_pretranslate_v(c, f, back);
  if (r != 0 && spawned != 0 && mem_load32(r + ATKR_FLIGHT_EVENT) != 0)
    rec_task_sound_start(c, spawned, mem_load32(r + ATKR_BANK), mem_load32(r + ATKR_FLIGHT_EVENT), 1);
}
GUEST_FUNCTION(rna_update, 0x1997b0)

void rna_forget(GuestContext&, u32 a, u32 object) {
  if (mem_load32(a + RAIN_ANCHOR) == object) mem_store32(a + RAIN_ANCHOR, 0);
}
GUEST_FUNCTION(rna_forget, 0x1999b0)

}  // namespace guest
