// Draw items: the per-instance record through which game objects submit a prepared draw
// resource every frame (defaults, resource, the sine pulse the draw queue evaluates for kind-23
// batches), and the walk that hands every element of every part to the draw-type registry.
#include "guest/draw_methods/draw_items.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
void draw_item_init(GuestContext& c, u32 item) {
  mem_storef(item + DITEM_PULSE_HIGH, 1.0f);
  mem_store32(item + DITEM_PULSE_LOW, 0);
  mem_storef(item + DITEM_PULSE_RATE, 1.0f);
  mem_store32(item + DITEM_RESOURCE, 0);
  mem_store8(item + DITEM_OPTION_A, 0);
  mem_store8(item + DITEM_OPTION_B, 1);
  for (u32 i = 0; i < 3; ++i) mem_store32(item + DITEM_RESERVED + 4 * i, 0);
  mem_storef(item + DITEM_OPACITY, 1.0f);
  mem_storef(item + DITEM_SEED, math_random_float(c));
  mem_store8(item + DITEM_PULSE_OVERRIDE, 0);
  for (u32 i = 0; i < 4; ++i) mem_storef(item + DITEM_TINT + 4 * i, 1.0f);
}
GUEST_FUNCTION(draw_item_init, 0x230610)

void draw_item_set_resource(GuestContext&, u32 item, u32 resource) {
  mem_store32(item + DITEM_RESOURCE, resource);
  mem_storef(item + DITEM_OPACITY, 1.0f);
}
GUEST_FUNCTION(draw_item_set_resource, 0x230690)

void draw_item_set_pulse(GuestContext&, u32 item, f32 high, f32 low, f32 rate) {
  mem_store8(item + DITEM_PULSE_OVERRIDE, 1);
  mem_storef(item + DITEM_PULSE_HIGH, high);
  mem_storef(item + DITEM_PULSE_LOW, low);
  mem_storef(item + DITEM_PULSE_RATE, rate);
}
GUEST_FUNCTION(draw_item_set_pulse, 0x2306a0)

// A batch without its pulse parameters (its word 0) gives no mode: the steady value 1.0.
void draw_item_eval_pulse(GuestContext&, u32 item, u32 params) {
  if (params == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[draw] pulsing draw item %08x: its batch has no pulse parameters: held at 1\n",
                 item);
  }
  const f32 rate = mem_load8(item + DITEM_PULSE_OVERRIDE) != 0 ? mem_loadf(item + DITEM_PULSE_RATE)
                   : params != 0                                ? mem_loadf(params + DPULSE_RATE)
                                                                : 0.0f;
  f32 v = 1.0f;
  const s32 mode = params != 0 ? s32(mem_load32(params + DPULSE_MODE)) : -1;
  if (mode == 0) v = mem_loadf(params + DPULSE_VALUE);
  if (mode == 1) {
    const f32 t = fpu_div(mem_loadf(FRAME_CLOCK_MS), 1000.0f);
    const f32 x = fpu_add(fpu_mul(MATH_TWO_PI, mem_loadf(params + DPULSE_PHASE)), fpu_mul(t, rate));
    // The library's sine folds a negative argument by x -> pi - x before its reduction.
    const f32 s = math_sin_approx(x);
    const f32 w = fpu_div(fpu_add(s, 1.0f), 2.0f);
    const f32 low = mem_loadf(item + DITEM_PULSE_LOW), high = mem_loadf(item + DITEM_PULSE_HIGH);
    v = fpu_add(0.1f, fpu_mul(0.9f, fpu_add(low, fpu_mul(fpu_sub(high, low), w))));
  }
  const u32 out = item + DITEM_PULSE_OUT;
  mem_store32(out, 0);
  mem_store32(out + 4, 0);
  mem_storef(out + 8, v);
  mem_storef(out + 12, 128.0f);
}
GUEST_FUNCTION(draw_item_eval_pulse, 0x2306c0)

void draw_item_submit(GuestContext& c, u32 item, u32 camera, u32 matrix, u32 lights, u32 flags,
                      u32 position, u32 part_matrices) {
  dtype_set_current(c, camera, 0);
  mem_store32(item + DITEM_LIGHTS, lights);
  draw_copy_qwords(item + DITEM_MATRIX, matrix, 4);
  draw_copy_qwords(item + DITEM_POSITION, position, 1);
  // An unordered comparison counts as not equal.
  if (!(mem_loadf(item + DITEM_OPACITY) == 1.0f)) flags |= DRAW_FLAG_TRANSLUCENT;
  draw_res_submit_parts(c, mem_load32(item + DITEM_RESOURCE), flags, item, lights, part_matrices);
}
GUEST_FUNCTION(draw_item_submit, 0x2308c0)

void draw_res_submit_parts(GuestContext& c, u32 resource, u32 flags, u32 item, u32 lights,
                           u32 part_matrices) {
  // A resource the run-time did not prepare (refused, or never seen by preparation) has offsets
  // where the walk expects pointers, whatever its byte +12 says: nothing of it is drawn.
  if (!res_prepared(resource)) return;
  for (s32 i = 0; i < s32(mem_load32(resource + DRES_PART_COUNT)); ++i) {
    const u32 part = mem_load32(mem_load32(resource + DRES_PARTS) + 4 * u32(i));
    mem_store32(item + DITEM_PART_MATRIX,
                part_matrices == 0 ? item + DITEM_MATRIX : part_matrices + 64 * u32(i));
    for (s32 j = 0;; ++j) {
      // A part without an element list (its word 0) has nothing to draw.
      const u32 list = mem_load32(part + DPART_ELEMENTS);
      if (list == 0 || j >= s32(mem_load32(list + DELIST_COUNT))) break;
      const u32 element = mem_load32(mem_load32(list + DELIST_TABLE) + 4 * u32(j));
      dtype_process_item(c, element, flags, item, lights);
      guest_back_edge(c, 0x22f2d0);
    }
    guest_back_edge(c, 0x22f2d0);
  }
}
GUEST_FUNCTION(draw_res_submit_parts, 0x22f2d0)

}  // namespace guest
