// Small operations beside the per-frame update: the velocity estimate, the fall-out check, the
// component's timeline firing, the continuous events 158 and 159, the six attachment slots and
// the script call on the latest hitter.
#include "guest/large_object/large_object.h"
#include "guest/model/model.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {


namespace {

constexpr f32 FALL_DEPTH = -1000.0f;

bool updated_once(u32 o) { return (mem_load8(o + LO_F495) & 0x10) != 0; }
bool frozen(u32 o) { return (mem_load8(o + LO_F488) & LO_F488_SUSPENDED) != 0; }

void set_event_vector(u32 o, u8 bit, u32 at, u32 v) {
  lobj_set_bits(o, LO_F494, bit);
  for (u32 k = 0; k < 16; k += 4) mem_store32(o + at + k, mem_load32(v + k));
}

}  // namespace

void lobj_track_velocity(GuestContext& c, u32 o, f32 dt) {
  if (!updated_once(o)) return;
  // Without a model object (the heap gave none) nothing settles and the velocity is not taken.
  const u32 model = mem_load32(o + LO_MODEL);
  if (model != 0) {
    mo_vcall<void>(c, model, LO_MODEL_SLOT_SETTLE);
    const f32 scale = dt > 0.0f ? fpu_div(1.0f, dt) : 1.0f;
    for (u32 k = 0; k < 12; k += 4) {
      const f32 v =
          fpu_sub(mem_loadf(o + LO_POSITION + k), mem_loadf(model + LO_MODEL_TRANSLATION + k));
      mem_storef(o + LO_VELOCITY + k, dt > 0.0f ? fpu_mul(v, scale) : v);
    }
  }
  const u32 d = mem_load32(o + LO_DEFINITION);
  // The fade goes by the distance to the camera: without a director (the heap had no room for
  // it) or a volume it is left out.
  const u32 volume = mem_load32(o + LO_VOLUME), camera = objslot_get(c, 0);
  if (volume != 0 && camera != 0 && registry_active_by_object(c, o) == 0 && !frozen(o) &&
      lobj_component_code_is14(c, o) == 0 && mem_load8(d + LODEF_NO_DISTANCE_FACTOR) == 0)
    volume_update_fade(c, volume, camera);
}
GUEST_FUNCTION(lobj_track_velocity, 0x178840)

void lobj_fall_check(GuestContext& c, u32 o, f32 dt) {
  if (!updated_once(o) || world_item_is_present(c, s32(mem_load32(o + LO_WORLD_ITEM))) == 0 || frozen(o)) return;
  mem_store16(o + LO_EVENT92, 0);
  if (const u32 runner = mem_load32(o + LO_RUNNER)) {
    c.fpr[12].f = dt;  // handed on to the state's handler as it is
    game_runner_query_state(c, runner);
  }
  if (mem_load32(o + LO_OWNER) == 0 && mem_load32(o + LO_SWITCH_VALUE) == 0 &&
      mem_loadf(o + LO_POSITION + 8) < FALL_DEPTH && s32(mem_load32(o + LO_VITALITY + VITAL_HEALTH)) > 0)
    obj_vcall<void>(c, o, LO_SLOT_FALL_OUT);
}
GUEST_FUNCTION(lobj_fall_check, 0x178540)

void lobj_timeline_fire(GuestContext& c, u32 o) {
  if (obj_vcall<u32>(c, o, LO_SLOT_TIMELINE) == 0) return;
  if (obj_vcall<u32>(c, o, LO_SLOT_COMPONENT_DRIVEN) == 0) return;
  const u32 code = lobj_component_code(c, o);
  if (code != 21 && code != 22) return;
  const u32 entry = lobj_component_entry(o);
  const u32 timeline = obj_vcall<u32>(c, o, LO_SLOT_TIMELINE);
  st39_fire_children_in_range(c, timeline, o, mem_loadf(entry + 8), mem_loadf(entry + 4));
}
GUEST_FUNCTION(lobj_timeline_fire, 0x178310)

void lobj_set_flag494_bit5(GuestContext&, u32 o, u32 v) { set_event_vector(o, 0x20, LO_EVENT158_VECTOR, v); }
GUEST_FUNCTION(lobj_set_flag494_bit5, 0x178ae0)

void lobj_set_flag494_bit6(GuestContext&, u32 o, u32 v) { set_event_vector(o, 0x40, LO_EVENT159_VECTOR, v); }
GUEST_FUNCTION(lobj_set_flag494_bit6, 0x178b10)

s32 lobj_attachment_index(GuestContext&, u32 o, u32 attachment) {
  if (attachment == 0) return -1;
  for (u32 i = 0; i < LO_ATTACHMENT_COUNT; ++i)
    if (mem_load32(o + LO_ATTACHMENTS + 4 * i) == attachment) return s32(i);
  return -1;
}
GUEST_FUNCTION(lobj_attachment_index, 0x178be0)

void lobj_attachment_set(GuestContext& c, u32 o, u32 slot, u32 attachment, u32 list) {
  // Six slots: a slot number from outside them would land on the objects after the slots.
  if (slot >= LO_ATTACHMENT_COUNT) return;
  mem_store32(o + LO_ATTACHMENTS + 4 * slot, attachment);
  if (attachment == 0) return;
  if (obj_vcall<u32>(c, o, LO_SLOT_IS_ENABLED) == 0)
    obj_vcall<void>(c, attachment, LO_SLOT_ATTACH_DISABLE);
  obj_vcall<void>(c, attachment, LO_SLOT_ATTACH_ITEM, mem_load32(o + LO_WORLD_ITEM));
  st14_attach(c, attachment, o, s32(list));
}
GUEST_FUNCTION(lobj_attachment_set, 0x1790b0)

void lobj_script_call_by_key(GuestContext& c, u32 o, f32 t) {
  const s32 key = slot8_oldest_tag(c, o + LO_SLOTS8);
  if (key != -1)
    if (const u32 x = registry_object_by_key(c, key)) script_call(c, mem_load32(x + SCRIPTABLE_INSTANCE), LO_HITTER_FUNCTION);
  mem_storef(o + LO_EVENT147, t);
}
GUEST_FUNCTION(lobj_script_call_by_key, 0x179170)

}  // namespace guest
