// The timed transition of the glow module's parameters: at once, or linearly over a duration by
// a node of the engine's task pool that the pool steps each frame until it reaches the targets.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"

namespace guest {
namespace glow_transition_detail {

// A start call either applies the glow parameters at once or records the current and target values
// in a task node. Each step adds its time to the node, blends the two sets and writes the result
// through the module's setters. When the time is used up, the step writes the stored targets and
// flags the node for removal.
f32 lerp(f32 from, f32 to, f32 t) { return fpu_add(from, fpu_mul(fpu_sub(to, from), t)); }

u32 lerp_byte(u32 node, u32 k, f32 t) {
  // The blend is done in floats, so a falling value works like a rising one: from 200 to 100 at t
  // = 0.25 gives 175.
  return u32(fpu_cvt_w(lerp(fpu_cvt_s(mem_load8(node + FXL_FROM_BYTES + k)),
                            fpu_cvt_s(mem_load8(node + FXL_TO_BYTES + k)), t)));
}

}  // namespace glow_transition_detail

u32 fxl_transition_start(GuestContext& c, u32 a, u32 b, u32 cc, u32 enable, f32 first,
                         f32 second, f32 duration) {
  // Only the low byte of enable counts; when it is zero the other arguments are ignored.
  if (u8(enable) == 0) {
    vu1draw_l_set_flag(c, 0);
    return 0;
  }
  // A zero or negative duration needs no node, so the targets take effect here and the caller gets
  // 0.
  if (duration <= 0.0f) {
    vu1draw_l_set_value(c, first);
    vu1draw_l_set_value2(c, second);
    vu1draw_l_set_bytes3(c, a, b, cc);
    vu1draw_l_set_flag(c, 1);
    return 0;
  }
  const u32 node = rec_task_alloc(c, 0);  // the pool's nodes are of one size
  // With no node to be had, the glow parameters stay as they were.
  if (node == 0) return 0;
  mem_store16(node + TASK_KIND, FXL_NODE_KIND);
  mem_store8(node + TASK_FLAGS, TASK_IN_USE);
  for (u32 f : {TASK_NEXT, FXL_TASK_PENDING, TASK_OWNER}) mem_store32(node + f, 0);
  mem_store32(node + FXL_TASK_OPS, FXL_NODE_OPS);
  // The blend starts from the values in force now, read straight into the node.
  vu1draw_l_get_params(c, node + FXL_FROM_FIRST, node + FXL_FROM_SECOND, node + FXL_FROM_BYTES,
                       node + FXL_FROM_BYTES + 1, node + FXL_FROM_BYTES + 2);
  mem_storef(node + FXL_TO_FIRST, first);
  mem_storef(node + FXL_TO_SECOND, second);
  mem_store8(node + FXL_TO_BYTES, u8(a));
  mem_store8(node + FXL_TO_BYTES + 1, u8(b));
  mem_store8(node + FXL_TO_BYTES + 2, u8(cc));
  mem_storef(node + FXL_ELAPSED, 0.0f);
  mem_storef(node + FXL_DURATION, duration);
  // Attached last, once the start, target and timing fields are all filled.
  rec_task_attach(c, node, 0);
  return node;
}
GUEST_FUNCTION(fxl_transition_start, 0x270fc0)

void fxl_transition_step(GuestContext& c, u32 node, f32 dt) {
  using namespace glow_transition_detail;
  const f32 elapsed = fpu_add(mem_loadf(node + FXL_ELAPSED), dt);
  mem_storef(node + FXL_ELAPSED, elapsed);
  const f32 duration = mem_loadf(node + FXL_DURATION);
  // With a duration of 2 and 0.5 elapsed, t is 0.25; both bounds are strict, so t stays between
  // the ends.
  if (0.0f < elapsed && elapsed < duration) {
    const f32 t = fpu_div(elapsed, duration);
    vu1draw_l_set_value(c, lerp(mem_loadf(node + FXL_FROM_FIRST), mem_loadf(node + FXL_TO_FIRST), t));
    vu1draw_l_set_value2(c,
                         lerp(mem_loadf(node + FXL_FROM_SECOND), mem_loadf(node + FXL_TO_SECOND), t));
    vu1draw_l_set_bytes3(c, lerp_byte(node, 0, t), lerp_byte(node, 1, t), lerp_byte(node, 2, t));
    vu1draw_l_set_flag(c, 1);
    return;
  }
  // The stored targets are written as they are, so a step that runs past the duration cannot
  // overshoot.
  vu1draw_l_set_value(c, mem_loadf(node + FXL_TO_FIRST));
  vu1draw_l_set_value2(c, mem_loadf(node + FXL_TO_SECOND));
  vu1draw_l_set_bytes3(c, mem_load8(node + FXL_TO_BYTES), mem_load8(node + FXL_TO_BYTES + 1),
                       mem_load8(node + FXL_TO_BYTES + 2));
  // The OR keeps the node's other flag bits.
  mem_store8(node + TASK_FLAGS, mem_load8(node + TASK_FLAGS) | FXL_TASK_REMOVE);
}
GUEST_FUNCTION(fxl_transition_step, 0x270cb0)

}  // namespace guest
