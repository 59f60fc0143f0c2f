// What the effect object does to its effect instance besides the update: the initial state,
// starting an effect by id from the loaded effect data (its definition and the binding of each
// emitter slot, with the render pass kind), placing, moving and turning it, the end point and
// start-follow requests, and stopping, killing and resetting it. Each operation applies the
// emitter operation to the active emitters of the eight slots, in slot order.
#include "guest/draw_methods/draw_items.h"
#include "guest/effects/effects.h"
#include "guest/math/math.h"
#include "guest/render_lists/render_lists.h"

namespace guest {
namespace instance_ops_detail {

// Applies each request to the instance's own words and passes it on to its emitters. Starting an
// effect looks its id up in the loaded data, stores the definition and binds its entries to
// emitter records already held in the slots. Placing restarts age, box and light, while moving
// only shifts positions. The light is held by index, negative for none: stop lets it fade, while
// kill and reset free it at once. The emitter records are allocated separately, after the instance
// is initialised.
constexpr u32 BIND_EFFECT = 0x1fe580;

template <typename F>
void for_each_active(u32 instance, F&& f) {
  for (u32 i = 0; i < FI_SLOTS; ++i) {
    const u32 e = fx_instance_slot(instance, i);
    if (fx_emitter_active(e)) f(e);
  }
}

// Bounds, age and light back to the start of an effect at the position quadword `pos`.
void restart(u32 instance, u32 pos) {
  mem_storef(instance + FI_AGE, 0.0f);
  // The box shrinks to a single point at the position, the same fallback the update uses when no
  // emitter supplies bounds.
  draw_copy_qwords(instance + FI_BOX_MIN, pos, 1);
  draw_copy_qwords(instance + FI_BOX_MAX, pos, 1);
  mem_store32(instance + FI_LIGHT_STATE, u32(FIL_WAITING));
  mem_storef(instance + FI_LIGHT_TIMER, 0.0f);
  mem_store32(instance + FI_LIGHT_INDEX, u32(-1));
}

void free_light(GuestContext& c, u32 instance) {
  const s32 index = s32(mem_load32(instance + FI_LIGHT_INDEX));
  // Index 0 is a real light, so the test is for a negative value. Storing -1 after the release
  // keeps a second kill or reset from freeing the same light again.
  if (index >= 0) {
    light_free(c, index);
    mem_store32(instance + FI_LIGHT_INDEX, u32(-1));
  }
  // Done is set even when there was no light. The update does nothing in that state, so a light
  // still waiting cannot start later.
  mem_store32(instance + FI_LIGHT_STATE, u32(FIL_DONE));
}

void zero_qword(u32 at) {
  for (u32 i = 0; i < 16; i += 4) mem_store32(at + i, 0);
}

}  // namespace instance_ops_detail

using namespace instance_ops_detail;

u32 fx_instance_init(GuestContext& c, u32 instance) {
  // The slots are zeroed without looking at what they held, so fx_instance_alloc_emitters has to
  // run after this.
  for (u32 i = 0; i < FI_SLOTS; ++i) mem_store32(instance + FI_EMITTERS + 4 * i, 0);
  mem_store8(instance + FI_PAUSE, 0);
  mem_storef(instance + FI_AGE, 0.0f);
  mem_storef(instance + FI_LIGHT_TIMER, 0.0f);
  mem_store32(instance + FI_LIGHT_STATE, u32(FIL_WAITING));
  mem_store32(instance + FI_LIGHT_INDEX, u32(-1));
  zero_qword(instance + FI_POSITION);
  zero_qword(instance + FI_PREV_POSITION);
  mat4_identity(c, instance + FI_MATRIX);
  mem_store32(instance + FI_DEF, 0);
  fx_store_empty_bounds(instance + FI_BOX_MIN, instance + FI_BOX_MAX);
  mem_store8(instance + FI_STOP, 0);
  mem_storef(instance + FI_LIGHT_FACTOR, 0.0f);
  return instance;
}
GUEST_FUNCTION(fx_instance_init, 0x206620)

// A slot whose emitter record is missing (its allocation failed) is not bound: binding writes
// through the record.
u32 fx_instance_bind_effect(GuestContext& c, u32 instance, s32 id) {
  if (instance == 0) return 0;
  const u32 data = mem_load32(PS_EFFECT_DATA);
  if (data == 0) return 0;
  // The effects word is an offset from the start of the data, and the table holds pairs of id and
  // definition address. The third pair, for example, has its id at table + 16 and its definition
  // at table + 20.
  const u32 table = data + mem_load32(data + ED_EFFECTS);
  if (s32(mem_load32(data + ED_EFFECT_COUNT)) <= 0) return 0;
  u32 def = 0;
  for (u32 i = 0; s32(i) < s32(mem_load32(data + ED_EFFECT_COUNT));
       ++i, guest_back_edge(c, BIND_EFFECT)) {
    if (s32(mem_load32(table + 8 * i)) == id) {
      // Unlike the table offset, this word is used as an address as it stands. The first match
      // wins if an id occurs twice.
      def = mem_load32(table + 8 * i + 4);
      break;
    }
  }
  // Covers both an unknown id and an entry whose definition is 0. The instance has not been
  // changed up to here.
  if (def == 0) return 0;
  fx_instance_set_def(c, instance, def);
  for (u32 i = 0; i < FI_SLOTS; ++i) {
    const u32 ed = mem_load32(def + 4 * i);
    // The definition opens with one word for each slot. A 0 leaves that slot's emitter as it
    // stands; nothing is unbound.
    if (ed == 0) continue;
    const u32 e = fx_instance_emitter(c, instance, i);
    if (e == 0) continue;
    fx_instance_bind_emitter(c, instance, i, e, mem_load32(ed + EMD_PARAMS),
                             mem_load32(ed + EMD_A), mem_load32(ed + EMD_B),
                             mem_load32(ed + EMD_C), mem_load32(ed + EMD_D));
    const u32 atlas = mem_load32(mem_load32(PS_EFFECT_DATA) + ED_ATLAS);
    u32 kind;
    // The second texture takes precedence: with both its surface and the definition's byte set,
    // the kind is 1 even if the parameters carry the sprite flag. If either is missing, the flag
    // decides between 0 and 2.
    if (mem_load32(atlas + FTA_SURFACE_B) != 0 && mem_load8(def + FD_SECOND_TEXTURE) != 0)
      kind = 1;
    else if (mem_load8(mem_load32(e + EM_PARAMS) + EP_FLAGS) & EPF_PASS_SPRITE)
      kind = 0;
    else
      kind = 2;
    const u16 w = mem_load16(e + EM_STATUS);
    // Clears the old pass bits before putting in the new kind, so the other flags in the status
    // word are kept.
    mem_store16(e + EM_STATUS, u16((w & ~EMF_PASS_MASK) | (kind << EMF_PASS_SHIFT)));
  }
  return 1;
}
GUEST_FUNCTION(fx_instance_bind_effect, 0x1fe580)

void fx_instance_set_def(GuestContext&, u32 instance, u32 def) {
  mem_store8(instance + FI_STOP, 0);
  mem_store8(instance + FI_PAUSE, 0);
  // The effect begins where the instance already stands: position and matrix are kept.
  restart(instance, instance + FI_POSITION);
  mem_store32(instance + FI_DEF, def);
}
GUEST_FUNCTION(fx_instance_set_def, 0x206960)

// The instance has eight slots: any other slot holds no emitter.
u32 fx_instance_emitter(GuestContext&, u32 instance, u32 slot) {
  // The slot is unsigned, so a guest value of -1 arrives as a very large number and is refused
  // too.
  if (slot >= FI_SLOTS) {
    fx_left_out("emitter slot of instance", instance, slot);
    return 0;
  }
  return mem_load32(instance + FI_EMITTERS + 4 * slot);
}
GUEST_FUNCTION(fx_instance_emitter, 0x2075f0)

// A slot outside the eight, or no emitter record, binds nothing.
void fx_instance_bind_emitter(GuestContext& c, u32 instance, u32 slot, u32 e, u32 params, u32 a,
                              u32 b, u32 cc, u32 d) {
  if (slot >= FI_SLOTS || e == 0) {
    fx_left_out("emitter binding of slot", instance, s32(slot));
    return;
  }
  mem_store32(instance + FI_EMITTERS + 4 * slot, e);
  fx_emitter_bind(c, e, params, a, b, cc, d);
}
GUEST_FUNCTION(fx_instance_bind_emitter, 0x207600)

void fx_instance_place(GuestContext& c, u32 instance, u32 pos, u32 matrix) {
  // Placing lifts a stop but leaves a pause in force.
  mem_store8(instance + FI_STOP, 0);
  draw_copy_qwords(instance + FI_PREV_POSITION, pos, 1);
  draw_copy_qwords(instance + FI_POSITION, pos, 1);
  draw_copy_qwords(instance + FI_MATRIX, matrix, 4);
  restart(instance, pos);
  for_each_active(instance, [&](u32 e) { fx_emitter_place(c, e, pos, matrix); });
}
GUEST_FUNCTION(fx_instance_place, 0x207510)

void fx_instance_move(GuestContext& c, u32 instance, u32 pos) {
  // Saved first, since the next line overwrites it. A lit light is not moved here; the update
  // hands it the new position.
  draw_copy_qwords(instance + FI_PREV_POSITION, instance + FI_POSITION, 1);
  draw_copy_qwords(instance + FI_POSITION, pos, 1);
  for_each_active(instance, [&](u32 e) { fx_emitter_move(c, e, pos); });
}
GUEST_FUNCTION(fx_instance_move, 0x207680)

void fx_instance_set_matrix(GuestContext&, u32 instance, u32 matrix) {
  draw_copy_qwords(instance + FI_MATRIX, matrix, 4);
  for_each_active(instance, [&](u32 e) { draw_copy_qwords(e + EM_MATRIX, matrix, 4); });
}
GUEST_FUNCTION(fx_instance_set_matrix, 0x2077e0)

void fx_instance_set_end_point(GuestContext& c, u32 instance, u32 point) {
  // The instance keeps no copy of the point, and binding clears the end point flag, so this has to
  // be called after the effect is bound.
  for_each_active(instance, [&](u32 e) { fx_emitter_set_end_point(c, e, point); });
}
GUEST_FUNCTION(fx_instance_set_end_point, 0x207710)

void fx_instance_set_start_follow(GuestContext&, u32 instance, u32 flag) {
  // Bit 0 alone counts: 3 sets the flag and 2 clears it.
  for_each_active(instance,
                  [&](u32 e) { fx_emitter_set_flag(e, EMF_START_FOLLOWS, (flag & 1) != 0); });
}
GUEST_FUNCTION(fx_instance_set_start_follow, 0x207780)

u32 fx_instance_has_particles(GuestContext&, u32 instance) {
  for (u32 i = 0; i < FI_SLOTS; ++i) {
    const u32 e = fx_instance_slot(instance, i);
    if (fx_emitter_active(e) && mem_load32(e + EM_HEAD) != 0) return 1;
  }
  return 0;
}
GUEST_FUNCTION(fx_instance_has_particles, 0x207630)

void fx_instance_stop(GuestContext& c, u32 instance) {
  mem_store8(instance + FI_STOP, 1);
  for_each_active(instance, [&](u32 e) { fx_emitter_stop(c, e); });
  const u32 state_at = instance + FI_LIGHT_STATE;
  // Without a light the state goes straight to done, so none can start after the stop. A second
  // stop during the fade also ends it, but the index is kept for free_light.
  if (s32(mem_load32(instance + FI_LIGHT_INDEX)) < 0 ||
      s32(mem_load32(state_at)) == FIL_FADING_OUT) {
    mem_store32(state_at, u32(FIL_DONE));
    return;
  }
  mem_store32(state_at, u32(FIL_FADING_OUT));
  // The fade starts from full strength, whatever a fade-in had reached. With a fade-out time of 2,
  // a timer of 0.5 gives a factor of 0.75.
  mem_storef(instance + FI_LIGHT_FACTOR, 1.0f);
  mem_storef(instance + FI_LIGHT_TIMER, 0.0f);
}
GUEST_FUNCTION(fx_instance_stop, 0x2066e0)

void fx_instance_kill(GuestContext& c, u32 instance) {
  for_each_active(instance, [&](u32 e) { fx_emitter_kill(c, e); });
  // Once every active emitter is finished the update returns before its light step, so the light
  // could not fade and is freed here.
  free_light(c, instance);
}
GUEST_FUNCTION(fx_instance_kill, 0x206790)

void fx_instance_reset(GuestContext& c, u32 instance) {
  mem_store8(instance + FI_STOP, 0);
  mem_store8(instance + FI_PAUSE, 0);
  zero_qword(instance + FI_POSITION);
  zero_qword(instance + FI_PREV_POSITION);
  mat4_identity(c, instance + FI_MATRIX);
  mem_storef(instance + FI_AGE, 0.0f);
  // The position was zeroed above, so the box collapses to the origin.
  draw_copy_qwords(instance + FI_BOX_MIN, instance + FI_POSITION, 1);
  draw_copy_qwords(instance + FI_BOX_MAX, instance + FI_POSITION, 1);
  // The slots keep their record addresses, so a later effect can bind the same emitters.
  for_each_active(instance, [&](u32 e) { fx_emitter_unbind(c, e); });
  free_light(c, instance);
}
GUEST_FUNCTION(fx_instance_reset, 0x206820)

}  // namespace guest
