// The object animation tasks: fade of the appearance's opacity factor A, wait for a sound bank,
// spin and swing about an axis with their speed ramps, anchoring to another object's frame and
// turning to given angles; and the end messages they send.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/sound/sound.h"
#include "runtime/host/diag.h"

namespace guest {
namespace object_tasks_detail {

constexpr f32 DEG = 0.017453292f;  // pi / 180

// Builds an end message on the stack and hands it to the receiver's message operation.
// `target` fills the reference words; `payload` adds the 36-byte form's angle.
void send(GuestContext& c, u32 receiver, u32 vtable, u32 size, u32 name, u32 target,
          const f32* payload) {
  GuestFrame frame(c, 48);
  const u32 m = frame.at(0);
  for (u32 k = 0; k < 36; k += 4) mem_store32(m + k, 0);
  mem_store32(m + MSG_VTABLE, vtable);
  mem_store16(m + MSG_CODE, u16(vtable == TASK_MSG_FADE_VT ? 5 : 4));
  mem_store16(m + MSG_SIZE, u16(size));
  if (name != 0) name_key_init(c, m, name);
  if (target != 0) objref_set_target(c, m, target);
  if (payload != nullptr) mem_storef(m + MSG_PAYLOAD, *payload);
  // A receiver of no table or of no message operation (a word that names no object, such as a
  // native's own entry) hears nothing, one line.
  const u32 table = mem_load32(receiver + OBJ_VTABLE);
  const u32 op = table != 0 ? mem_load32(table + OBJ_SLOT_MESSAGE) : 0;
  if (op == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[task] end message to %08x (table %08x): no message operation, not sent\n",
                 receiver, table);
    return;
  }
  obj_vcall<void>(c, receiver, OBJ_SLOT_MESSAGE, m);
}

// The orientation of a spin or swing: base Euler angles, then the turn about the axis.
void orient(GuestContext& c, u32 node) {
  GuestFrame frame(c, 80);
  const u32 m = frame.at(0), angles = frame.at(64);
  mat4_identity(c, m);
  mat4_rotate_euler(c, m, fpu_mul(mem_loadf(node + SPIN_BASE), DEG),
                    fpu_mul(mem_loadf(node + SPIN_BASE + 4), DEG),
                    fpu_mul(mem_loadf(node + SPIN_BASE + 8), DEG));
  mat4_rotate_axis(c, m, node + SPIN_AXIS, fpu_mul(mem_loadf(node + SPIN_ANGLE), DEG));
  mat4_to_euler(c, angles, m);
  obj_set_rotation(c, rec_task_owner(node), angles);
}

// The speed ramp of spins and swings; false when the task finished in it.
bool ramp(GuestContext& c, u32 node, f32 dt) {
  f32 factor = mem_loadf(node + SPIN_FACTOR);
  switch (s32(mem_load32(node + SPIN_RAMP))) {
    case 3:
      mem_storef(node + SPIN_FACTOR, 1.0f);
      return true;
    case 0:
      mem_storef(node + SPIN_FACTOR, 0.0f);
      rec_task_spin_finish(c, node);
      return false;
    case 1:
      factor = fpu_add(factor, fpu_div(dt, 0.5f));
      if (factor > 1.0f) {
        factor = 1.0f;
        mem_store32(node + SPIN_RAMP, 3);
      }
      mem_storef(node + SPIN_FACTOR, factor);
      return true;
    case 2:
      factor = fpu_sub(factor, fpu_div(dt, 0.5f));
      if (factor < 0.0f) {
        mem_storef(node + SPIN_FACTOR, 0.0f);
        mem_store32(node + SPIN_RAMP, 0);
        rec_task_spin_finish(c, node);
        return false;
      }
      mem_storef(node + SPIN_FACTOR, factor);
      return true;
    default:
      return true;
  }
}

}  // namespace object_tasks_detail

using namespace object_tasks_detail;

// Waits until its start time; an end time not after the start goes straight to the end value.
void rec_task_fade_step(GuestContext& c, u32 node, f32 dt) {
  const f32 elapsed = fpu_add(mem_loadf(node + TASK_ELAPSED), dt);
  mem_storef(node + TASK_ELAPSED, elapsed);
  const f32 start = mem_loadf(node + FADE_START), end = mem_loadf(node + TASK_DELAY);
  f32 f = 1.0f;
  if (elapsed <= start) {
    f = 0.0f;
  } else if (end > start) {
    f = fpu_div(fpu_sub(elapsed, start), fpu_sub(end, start));
    f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
  }
  const f32 from = mem_loadf(node + FADE_FROM);
  const f32 value = fpu_add(from, fpu_mul(fpu_sub(mem_loadf(node + FADE_TO), from), f));
  const u32 component = obj_find_component(c, rec_task_owner(node), 2);
  if (component != 0) rec_comp2_set_f56(c, component + 32, value);
  if (f < 1.0f) return;
  if (mem_load8(node + FADE_NOTIFY) != 0)
    send(c, rec_task_owner(node), TASK_MSG_FADE_VT, 32, TASK_FADE_END_NAME, 0, nullptr);
  rec_task_set_remove(node);
}
GUEST_FUNCTION(rec_task_fade_step, 0x24b8a0)

// An unregistered bank is not loading, so the wait ends at once.
void rec_task_bank_wait_step(GuestContext& c, u32 node) {
  if (sound_bank_is_loading(c, mem_load32(node + BANK_WAIT_ID)) != 0) return;
  send(c, rec_task_owner(node), TASK_MSG_END_VT, 32, 0, 0, nullptr);
  rec_task_set_remove(node);
}
GUEST_FUNCTION(rec_task_bank_wait_step, 0x24ba20)

u32 rec_task_bank_wait_start(GuestContext& c, u32 owner, u32 bank) {
  const u32 node = rec_task_alloc(c, 24);
  if (node == 0) return 0;
  task_node_begin(node);
  mem_store32(node + TASK_VTABLE, TASK_VT_BANK_WAIT);
  mem_store16(node + TASK_KIND, TASK_KIND_BANK_WAIT);
  mem_store32(node + BANK_WAIT_ID, bank);
  rec_task_attach(c, node, owner);
  return node;
}
GUEST_FUNCTION(rec_task_bank_wait_start, 0x24bab0)

void rec_task_spin_init_ramp(GuestContext&, u32 node) {
  const bool smooth = mem_load8(node + SPIN_SMOOTH) != 0;
  mem_store32(node + SPIN_RAMP, smooth ? 1 : 3);
  mem_storef(node + SPIN_FACTOR, smooth ? 0.0f : 1.0f);
}
GUEST_FUNCTION(rec_task_spin_init_ramp, 0x24c760)

void rec_task_spin_start(GuestContext& c, u32 node) {
  rec_task_spin_init_ramp(c, node);
  mem_store32(node + SWING_DIRECTION, 0);
  mem_storef(node + SWING_PHASE, 0.0f);
}
GUEST_FUNCTION(rec_task_spin_start, 0x24ca40)

void rec_task_spin_finish(GuestContext& c, u32 node) {
  rec_task_set_remove(node);
  const u32 receiver = mem_load32(node + SPIN_RECEIVER);
  if (receiver == 0) return;
  const f32 angle = mem_loadf(node + SPIN_ANGLE);
  send(c, receiver, TASK_MSG_ANGLE_VT, 36, 0, receiver, &angle);
}
GUEST_FUNCTION(rec_task_spin_finish, 0x24c790)

// A negative speed never wraps the angle, so it counts no turns.
void rec_task_spin_step(GuestContext& c, u32 node, f32 dt) {
  const bool timed = mem_load8(node + SPIN_TIMED) != 0;
  if (timed) {
    const f32 left = fpu_sub(mem_loadf(node + SPIN_SECONDS), dt);
    mem_storef(node + SPIN_SECONDS, left);
    if (left < 0.0f) {
      rec_task_spin_finish(c, node);
      return;
    }
  }
  if (!ramp(c, node, dt)) return;
  const f32 step = fpu_mul(fpu_mul(dt, mem_loadf(node + SPIN_SPEED)),
                           math_smoothstep(c, mem_loadf(node + SPIN_FACTOR)));
  f32 angle = fpu_add(mem_loadf(node + SPIN_ANGLE), step);
  mem_storef(node + SPIN_ANGLE, angle);
  if (angle > 360.0f) {
    angle = fpu_sub(angle, 360.0f);
    mem_storef(node + SPIN_ANGLE, angle);
    const s32 turns = s32(mem_load32(node + SPIN_COUNT));
    if (!timed && turns > 0) {
      mem_store32(node + SPIN_COUNT, u32(turns - 1));
      if (turns - 1 == 0) {
        rec_task_spin_finish(c, node);
        return;
      }
    }
  }
  orient(c, node);
}
GUEST_FUNCTION(rec_task_spin_step, 0x24c830)

// A swing is counted when the phase crosses zero falling.
void rec_task_swing_step(GuestContext& c, u32 node, f32 dt) {
  if (!ramp(c, node, dt)) return;
  const f32 s = fpu_div(fpu_mul(dt, math_smoothstep(c, mem_loadf(node + SPIN_FACTOR))),
                        mem_loadf(node + SPIN_SPEED));
  f32 phase = mem_loadf(node + SWING_PHASE);
  if (mem_load32(node + SWING_DIRECTION) == 0) {
    phase = fpu_add(phase, s);
    if (phase > 1.0f) {
      phase = 1.0f;
      mem_store32(node + SWING_DIRECTION, 1);
    }
    mem_storef(node + SWING_PHASE, phase);
  } else {
    const f32 old = phase;
    phase = fpu_sub(phase, s);
    if (phase < -1.0f) {
      phase = -1.0f;
      mem_store32(node + SWING_DIRECTION, 0);
    }
    mem_storef(node + SWING_PHASE, phase);
    const s32 swings = s32(mem_load32(node + SPIN_COUNT));
    if (swings > 0 && old > 0.0f && phase <= 0.0f) {
      mem_store32(node + SPIN_COUNT, u32(swings - 1));
      if (swings - 1 == 0) {
        rec_task_spin_finish(c, node);
        return;
      }
    }
  }
  const f32 u = fpu_mul(fpu_add(phase, 1.0f), 0.5f);
  const f32 range = mem_loadf(node + SWING_RANGE);
  mem_storef(node + SPIN_ANGLE, fpu_mul(range, mem_load8(node + SWING_LINEAR) != 0
                                                   ? u
                                                   : math_smoothstep(c, u)));
  orient(c, node);
}
GUEST_FUNCTION(rec_task_swing_step, 0x24ca70)

void rec_task_anchor_step(GuestContext& c, u32 node) {
  const u32 target = mem_load32(node + ANCHOR_TARGET);
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  for (u32 k = 0; k < 64; k += 4) mem_store32(m + k, mem_load32(target + OBJ_WORLD + k));
  mat4_pretranslate_v(c, m, node + ANCHOR_OFFSET);
  const u32 owner = rec_task_owner(node);
  obj_set_matrix(c, owner, m);
  obj_vcall<void>(c, owner, OBJ_SLOT_TAKE_WORD,
                   mem_load32(target + OBJ_WORD36));
}
GUEST_FUNCTION(rec_task_anchor_step, 0x24cd00)

// Ends exactly at the end angles once the duration has passed.
void rec_task_turn_step(GuestContext& c, u32 node, f32 dt) {
  const f32 elapsed = fpu_add(mem_loadf(node + TASK_ELAPSED), dt);
  mem_storef(node + TASK_ELAPSED, elapsed);
  const f32 duration = mem_loadf(node + TASK_DELAY);
  if (!(duration > elapsed)) {
    obj_set_rotation(c, rec_task_owner(node), node + TURN_TO);
    rec_task_set_remove(node);
    const u32 receiver = mem_load32(node + TURN_RECEIVER);
    if (receiver != 0) send(c, receiver, TASK_MSG_END_VT, 32, 0, receiver, nullptr);
    return;
  }
  f32 f = fpu_div(elapsed, duration);
  if (s32(mem_load32(node + TURN_EASE)) == 1)
    f = fpu_div(fpu_sub(1.0f, math_sin_approx(fpu_add(fpu_mul(f, MATH_PI), MATH_HALF_PI))), 2.0f);
  GuestFrame frame(c, 16);
  const u32 angles = frame.at(0);
  for (u32 k = 0; k < 12; k += 4) {
    const f32 from = mem_loadf(node + TURN_FROM + k);
    mem_storef(angles + k, fpu_add(fpu_sub(from, fpu_mul(from, f)),
                                   fpu_mul(mem_loadf(node + TURN_TO + k), f)));
  }
  mem_storef(angles + 12, 0.0f);
  obj_set_rotation(c, rec_task_owner(node), angles);
}
GUEST_FUNCTION(rec_task_turn_step, 0x24cd80)

}  // namespace guest
