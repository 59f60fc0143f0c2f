// The kind objects' per-frame update: the clocks, the end of life and of view, the state steps
// (flight with the owner notice, the wait before the zone, the zone's pulses, the falling
// pieces, the finish), and the collision volume and effect kept on the object.
#include "guest/kind_objects/kind_objects.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace kobj_update_detail {


// Flight: the kind's motion, its flight sound, its collision step; a hit tells the owner where.
void flight_step(GuestContext& c, u32 o, f32 dt) {
  // The motion must run before the collision step, which sweeps from the previous point to the new
  // one that the motion leaves behind.
  ps2_invoke<void>(c, cxx_vslot(o, KOB_SLOT_FLY, KOB_VTABLE), o, dt);
  kobj_flight_sound_update(c, o);
  if (ps2_invoke<s32>(c, cxx_vslot(o, KOB_SLOT_COLLIDE, KOB_VTABLE), o, dt) == 0) return;
  if (kobj_get_owner(c, o) == 0) return;
  GuestFrame frame(c, KON_BYTES);
  const u32 msg = frame.at(0);
  kobj_message_header(msg, MSG_NO_TABLE, KON_KIND, KON_BYTES);
  objref_set_target(c, msg, kobj_get_owner(c, o));
  // The message carries the object's position after the collision step, all four words of it,
  // rather than the stored hit point.
  for (u32 k = 0; k < 16; k += 4) mem_store32(msg + KON_POSITION + k, mem_load32(o + KOB_POSITION + k));
  kobj_send_message(c, kobj_get_owner(c, o), msg);
}

void wait_step(GuestContext& c, u32 o, u32 def, f32 dt) {
  const f32 left = fpu_sub(mem_loadf(o + KOB_STATE_TIMER), dt);
  mem_storef(o + KOB_STATE_TIMER, left);
  if (left > 0.0f) return;
  kobj_effect_release(c, o, 1);
  // A zero id means the zone has no effect of its own; the flight effect has been released by then
  // either way.
  if (const s32 id = s32(mem_load32(def + KDEF_ZONE_EFFECT)))
    mem_store32(o + KOB_EFFECT, kobj_effect_create(c, o, id, o + KOB_POSITION));
  mem_store32(o + KOB_STATE, KOB_STATE_ZONE);
  // The duration is copied as a raw word, keeping its float bits for the zone step. The pulse
  // timer starts at 0, so the first zone step subtracts dt, falls to 0 or below and pulses at
  // once.
  mem_store32(o + KOB_STATE_TIMER, mem_load32(def + KDEF_ZONE_DURATION));
  mem_storef(o + KOB_PULSE_TIMER, 0.0f);
}

// One pulse: every object whose collision body the zone's sphere touches gets the zone message.
void zone_pulse(GuestContext& c, u32 o, u32 def) {
  // Without a row there is no radius or strength, so the pulse is skipped, yet the zone still runs
  // out its duration.
  const u32 row = table_find(c, KOB_ROW_CATEGORY, s32(mem_load32(def + KDEF_ZONE_ROW)));
  if (row == 0) return;
  GuestFrame frame(c, BSCAN_BYTES + KZP_BYTES);
  const u32 scan = frame.at(0), msg = frame.at(BSCAN_BYTES);
  for (u32 k = 0; k < 16; k += 4) mem_store32(scan + BSCAN_POINT + k, mem_load32(o + KOB_POSITION + k));
  mem_store32(scan + BSCAN_RADIUS, mem_load32(row + KROW_RADIUS));
  mem_store32(scan + BSCAN_MASK, KOB_ZONE_MASK);
  pool384_collect_sphere(c, BODY_POOL, scan);
  const u32 n = mem_load32(scan + BSCAN_COUNT);
  // The loop is also bounded by BSCAN_MAX, so a larger count cannot lead it past the owner list.
  for (u32 i = 0; i < n && i < BSCAN_MAX; ++i) {
    const u32 receiver = mem_load32(scan + BSCAN_OWNERS + 4 * i);
    // The message is rebuilt for each receiver, so nothing one receiver writes into it reaches the
    // next.
    kobj_message_header(msg, KZP_TABLE, KZP_KIND, KZP_BYTES);
    mem_store32(msg + KZP_SENDER, o);
    mem_store32(msg + KZP_WORD, mem_load32(row + KROW_STRENGTH));
    mem_store32(msg + KZP_ROW, row);
    mem_store32(msg + KZP_FLAGS, mem_load32(row + KROW_FLAGS));
    kobj_send_message(c, receiver, msg);
    guest_back_edge(c, 0);
  }
}

void zone_step(GuestContext& c, u32 o, u32 def, f32 dt) {
  mem_storef(o + KOB_STATE_TIMER, fpu_sub(mem_loadf(o + KOB_STATE_TIMER), dt));
  const f32 pulse = fpu_sub(mem_loadf(o + KOB_PULSE_TIMER), dt);
  mem_storef(o + KOB_PULSE_TIMER, pulse);
  // At most one pulse is sent per step, and the timer restarts at the full period without carrying
  // the overshoot: 0.01 left and a dt of 0.03 give -0.02, which is dropped. The pulse comes before
  // the end test, so the zone's last step can still send one.
  if (pulse <= 0.0f) {
    zone_pulse(c, o, def);
    mem_storef(o + KOB_PULSE_TIMER, KOB_PULSE_PERIOD);
  }
  if (mem_loadf(o + KOB_STATE_TIMER) <= 0.0f) {
    kobj_effect_release(c, o, 1);
    mem_store32(o + KOB_STATE, KOB_STATE_FINISH);
  }
}

// The pieces fall: each body is pulled down and stepped; its matrix, moved back by the box
// centre, places its piece.
void pieces_step(GuestContext& c, u32 o, f32 dt) {
  GuestFrame frame(c, 112);
  const u32 force = frame.at(0), at = frame.at(16), local = frame.at(32), back = frame.at(96);
  u32 matrix = o + KOB_ATTACH_MATRICES;
  // Node and matrix advance together, one matrix per node, and a node without a body must still
  // use up its matrix or the later pieces would be drawn in the wrong places.
  for (u32 node = mem_load32(o + KOB_BODY_HEAD); node != 0; node = mem_load32(node + BNODE_NEXT)) {
    if (const u32 body = mem_load32(node + BNODE_BODY)) {
      mem_storef(force, 0.0f);
      mem_storef(force + 4, 0.0f);
      mem_storef(force + 8, fpu_mul(KOB_PIECE_GRAVITY, mem_loadf(body)));
      mem_storef(force + 12, 0.0f);
      body_get_position(c, at, body);
      body_add_force_at(c, body, force, at);
      body_step(c, body, dt);
      // Forces are cleared after each step so that this frame's pull is not added to the next
      // one's.
      body_clear_forces(c, body);
      body_get_matrix(c, local, body);
      for (u32 k = 0; k < 64; k += 4) mem_store32(matrix + k, mem_load32(local + k));
      // The body's matrix is placed about the box centre while the part's geometry is not, so the
      // part is moved by minus the centre before the matrix applies.
      for (u32 i = 0; i < 3; ++i) mem_storef(back + 4 * i, -mem_loadf(node + BNODE_CENTRE + 4 * i));
      mem_storef(back + 12, 0.0f);
      mat4_pretranslate_v(c, matrix, back);
    }
    matrix += 64;
    guest_back_edge(c, 0);
  }
}

}  // namespace kobj_update_detail

using namespace kobj_update_detail;

// Two clocks advance together: the run time, which a deflection may restart, and the age, which is
// held against the lifetime. Both move before the state step so that flight sees the time
// including this frame.
void kobj_update(GuestContext& c, u32 o, f32 dt) {
  mem_storef(o + KOB_RUN_TIME, fpu_add(mem_loadf(o + KOB_RUN_TIME), dt));
  mem_storef(o + KOB_AGE, fpu_add(mem_loadf(o + KOB_AGE), dt));
  const u32 def = mem_load32(o + KOB_DEFINITION);
  // Finishing only sets the state, but the switch below reads it afterwards, so the finish is
  // handled in this same update. An age exactly equal to the lifetime does not end the object yet.
  if (mem_loadf(o + KOB_LIFETIME) < mem_loadf(o + KOB_AGE)) kobj_finish(c, o);
  // The view test also counts down the grace time, so it runs only for definitions that limit it.
  if (mem_load8(def + KDEF_VIEW_LIMITED) != 0 && kobj_visible_check(c, o, dt) == 0) kobj_finish(c, o);
  // The state is read once, so a change made inside a step, such as wait to zone, takes effect at
  // the next update.
  switch (mem_load32(o + KOB_STATE)) {
    case KOB_STATE_FLIGHT:
      flight_step(c, o, dt);
      break;
    case KOB_STATE_WAIT:
      wait_step(c, o, def, dt);
      break;
    case KOB_STATE_ZONE:
      zone_step(c, o, def, dt);
      break;
    case KOB_STATE_PIECES:
      pieces_step(c, o, dt);
      break;
    case KOB_STATE_FINISH:
      // The definition chooses how the effect is released; without one, 1 is passed.
      kobj_effect_release(c, o, def != 0 ? mem_load8(def + KDEF_FADE) : 1u);
      mem_store8(o + KOB_FINISHED, 1);
      break;
    default:  // attached, stopped, or no state: nothing
      break;
  }
  // The volume and effect are updated after the state step so that they take the matrix this
  // frame's motion produced.
  if (const u32 volume = mem_load32(o + KOB_VOLUME)) {
    volume_set_local_box(c, volume, o + KOB_MATRIX);
    mem_store32(volume + KOB_VOLUME_LINKED, mem_load32(o + KOB_LINKED));
  }
  if (const u32 effect = mem_load32(o + KOB_EFFECT)) {
    // The effect is held by handle and may no longer resolve to an object, in which case it is
    // skipped.
    if (const u32 object = handle_get_object(c, s32(effect))) {
      ps2_invoke<void>(c, cxx_vslot(object, KOB_SLOT_SET_LINKED, KOB_VTABLE), object, mem_load32(o + KOB_LINKED));
      obj_set_matrix(c, object, o + KOB_MATRIX);
    }
  }
}
GUEST_SLOT(kobj_update, KOB_VTABLE_ADDRESS, KOB_UPDATE_SLOT);
GUEST_SLOT(kobj_update, KOB0_VTABLE_ADDRESS, KOB_UPDATE_SLOT);

}  // namespace guest
