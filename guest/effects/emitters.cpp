// The emitter records of an effect instance and the operations on one emitter: allocation and
// the empty state, binding to an effect's parameters and behaviour records, start, stop, kill,
// unbind, place, move and the end point.
#include "guest/draw_methods/draw_items.h"
#include "guest/effects/effects.h"
#include "guest/system/system.h"

namespace guest {
namespace emitters_detail {

// Takes one emitter record in guest memory from blank through bound, emitting and stopping to
// finished, and back to blank. Init and bind both leave the emitter waiting; start, stop and kill
// then change its state and its idle flag together. Particles hang on the emitter as a linked
// list, and the pool they return to is found through the bound parameters. So a release must come
// while the parameter address is still set.
constexpr u32 KILL_LOOP = 0x2052b0;

void store_ids(u32 e, u16 a, u16 b, u16 cc, u16 d) {
  mem_store16(e + EM_KILL_ID, d);
  mem_store16(e + EM_ID_C, cc);
  mem_store16(e + EM_ID_B, b);
  mem_store16(e + EM_SPAWNER_ID, a);
}

// Gives every particle of the list back to the pool of the emitter's particle kind.
void release_all(GuestContext& c, u32 e) {
  // With an empty list the parameter address is not read, so a blank emitter with EM_PARAMS 0 can
  // pass through here. EM_LIVE is left alone; kill and unbind zero it themselves.
  while (u32 p = mem_load32(e + EM_HEAD)) {
    // The link is read before the release, because the record belongs to the pool again
    // afterwards.
    const u32 next = mem_load32(p + PT_NEXT);
    particle_release(c, p, mem_load8(mem_load32(e + EM_PARAMS) + EP_FREE_KIND) & 15);
    mem_store32(e + EM_HEAD, next);
    guest_back_edge(c, KILL_LOOP);
  }
}

}  // namespace emitters_detail

using namespace emitters_detail;

// The minimum starts at the largest float and the maximum at the most negative one, so the first
// box merged in replaces both: merging x from 3 to 5 gives exactly 3 and 5.
void fx_store_empty_bounds(u32 min_at, u32 max_at) {
  for (u32 i = 0; i < 12; i += 4) {
    mem_store32(min_at + i, FX_FLT_MAX_BITS);
    mem_store32(max_at + i, FX_FLT_MAX_NEG_BITS);
  }
  mem_store32(min_at + 12, 0);
  mem_store32(max_at + 12, 0);
}

u32 fx_instance_alloc_emitters(GuestContext& c, u32 instance) {
  for (u32 i = 0; i < FI_SLOTS; ++i) {
    u32 e = heap_alloc(c, EMITTER_BYTES);
    if (e != 0) e = fx_emitter_init(c, e);
    mem_store32(instance + FI_EMITTERS + 4 * i, e);
    // The first failure ends the loop with 0 in that slot. Earlier slots keep their emitters and
    // later slots are not written.
    if (e == 0) return 0;
  }
  return 1;
}
GUEST_FUNCTION(fx_instance_alloc_emitters, 0x2068f0)

u32 fx_emitter_init(GuestContext&, u32 e) {
  store_ids(e, BEHAVIOUR_NONE, BEHAVIOUR_NONE, BEHAVIOUR_NONE, BEHAVIOUR_NONE);
  for (u32 off : {EM_KILL, EM_REC_C, EM_REC_B, EM_SPAWNER, EM_HEAD, EM_PARAMS})
    mem_store32(e + off, 0);
  mem_store16(e + EM_LIVE, 0);
  fx_emitter_set_state(e, EMS_WAITING);
  mem_storef(e + EM_AGE, 0.0f);
  fx_store_empty_bounds(e + EM_BOX_MIN, e + EM_BOX_MAX);
  mem_store32(e + EM_UNUSED, 0);
  for (u32 i = 0; i < 16; i += 4) mem_store32(e + EM_TARGET + i, 0);
  fx_emitter_set_flag(e, EMF_END_POINT | EMF_START_FOLLOWS, false);
  return e;
}
GUEST_FUNCTION(fx_emitter_init, 0x205190)

// Parameters, record A and record D are required: without one of them the emitter is left
// inactive (its record A word 0) and nothing is read through the 0.
void fx_emitter_bind(GuestContext&, u32 e, u32 params, u32 a, u32 b, u32 cc, u32 d) {
  if (params == 0 || a == 0 || d == 0) {
    fx_left_out("emitter binding without its parameters or records", e, 0);
    mem_store32(e + EM_SPAWNER, 0);
    return;
  }
  mem_store32(e + EM_PARAMS, params);
  mem_store16(e + EM_SPAWNER_ID, mem_load16(a + BR_ID));
  mem_store32(e + EM_SPAWNER, a);
  // Records B and C are optional. An absent one gets BEHAVIOUR_NONE, so spawn_spin_rates can
  // compare ids without reading through a 0 address.
  mem_store16(e + EM_ID_B, b != 0 ? mem_load16(b + BR_ID) : BEHAVIOUR_NONE);
  mem_store32(e + EM_REC_B, b);
  mem_store16(e + EM_ID_C, cc != 0 ? mem_load16(cc + BR_ID) : BEHAVIOUR_NONE);
  mem_store32(e + EM_REC_C, cc);
  mem_store16(e + EM_KILL_ID, mem_load16(d + BR_ID));
  mem_store32(e + EM_KILL, d);
  // The list starts empty here; unlike kill and unbind, binding releases nothing.
  mem_store32(e + EM_HEAD, 0);
  for (u32 i = 16; i > 0; i -= 4) mem_store32(e + EM_SPAWNER_STATE + i - 4, 0);
  fx_emitter_set_flag(e, EMF_IDLE, true);
  mem_storef(e + EM_ACCUMULATOR, 0.0f);
  fx_emitter_set_state(e, EMS_WAITING);
  mem_storef(e + EM_AGE, 0.0f);
  fx_store_empty_bounds(e + EM_BOX_MIN, e + EM_BOX_MAX);
  mem_store32(e + EM_UNUSED, 0);
  fx_emitter_set_flag(e, EMF_END_POINT, false);
  fx_emitter_set_flag(e, EMF_START_FOLLOWS, false);
  const bool curves = (b != 0 && mem_load16(b + BR_ID) == BEHAVIOUR_LIFE_CURVES) ||
                      (cc != 0 && mem_load16(cc + BR_ID) == BEHAVIOUR_LIFE_CURVES);
  mem_store8(e + EM_LIFE_CURVES, curves ? 1 : 0);
  fx_emitter_set_flag(e, EMF_BURST, false);
}
GUEST_FUNCTION(fx_emitter_bind, 0x205460)

void fx_emitter_start(GuestContext& c, u32 e) {
  fx_emitter_set_flag(e, EMF_IDLE, false);
  fx_emitter_set_state(e, EMS_EMITTING);
  mem_storef(e + EM_AGE, 0.0f);
  // A rate of 0 marks a burst. The rate is read through EM_PARAMS, so the emitter must be bound
  // before it is started.
  fx_emitter_set_flag(e, EMF_BURST, fx_emitter_param24(c, e) == 0.0f);
}
GUEST_FUNCTION(fx_emitter_start, 0x205340)

void fx_emitter_stop(GuestContext&, u32 e) {
  // The particle list stays as it is, and the state is not yet finished, so the instance goes on
  // being updated.
  fx_emitter_set_flag(e, EMF_IDLE, true);
  fx_emitter_set_state(e, EMS_STOPPING);
}
GUEST_FUNCTION(fx_emitter_stop, 0x205270)

void fx_emitter_kill(GuestContext& c, u32 e) {
  // The ids, records and parameters survive a kill, so placing the emitter again returns it to
  // waiting without a new binding.
  release_all(c, e);
  mem_store32(e + EM_HEAD, 0);
  mem_store16(e + EM_LIVE, 0);
  fx_emitter_set_flag(e, EMF_IDLE, true);
  fx_emitter_set_state(e, EMS_FINISHED);
}
GUEST_FUNCTION(fx_emitter_kill, 0x2052b0)

void fx_emitter_unbind(GuestContext& c, u32 e) {
  mem_storef(e + EM_AGE, 0.0f);
  // This must precede the clearing of EM_PARAMS below, which the release reads for the pool kind.
  release_all(c, e);
  store_ids(e, BEHAVIOUR_NONE, BEHAVIOUR_NONE, BEHAVIOUR_NONE, BEHAVIOUR_NONE);
  for (u32 off : {EM_KILL, EM_REC_C, EM_REC_B, EM_SPAWNER, EM_HEAD}) mem_store32(e + off, 0);
  mem_store16(e + EM_LIVE, 0);
  mem_store32(e + EM_PARAMS, 0);
}
GUEST_FUNCTION(fx_emitter_unbind, 0x2053d0)

void fx_emitter_place(GuestContext&, u32 e, u32 pos, u32 matrix) {
  // Previous and current position get the same value, so a placed emitter shows no movement from
  // where it was before.
  draw_copy_qwords(e + EM_PREV_POSITION, pos, 1);
  draw_copy_qwords(e + EM_POSITION, pos, 1);
  draw_copy_qwords(e + EM_MATRIX, matrix, 4);
  fx_emitter_set_state(e, EMS_WAITING);
}
GUEST_FUNCTION(fx_emitter_place, 0x205be0)

void fx_emitter_move(GuestContext&, u32 e, u32 pos) {
  // The old position must be saved before it is overwritten: moving from x 1 to x 4 leaves 1 as
  // previous and 4 as current.
  draw_copy_qwords(e + EM_PREV_POSITION, e + EM_POSITION, 1);
  draw_copy_qwords(e + EM_POSITION, pos, 1);
}
GUEST_FUNCTION(fx_emitter_move, 0x205c30)

void fx_emitter_set_end_point(GuestContext&, u32 e, u32 point) {
  draw_copy_qwords(e + EM_TARGET, point, 1);
  fx_emitter_set_flag(e, EMF_END_POINT, true);
}
GUEST_FUNCTION(fx_emitter_set_end_point, 0x205c50)

}  // namespace guest
