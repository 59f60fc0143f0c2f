// Small queries and accessors of the model object: animation-set values, the instance and its
// bones, lists and hit-volume records of the animation resource, the channel override and the
// event user word.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "runtime/host/diag.h"

namespace guest {

namespace model_queries_detail {

// The instance's array at `field` (its bone matrices or socket records), 0 without one.
u32 mo_instance_array(u32 obj, u32 field) {
  return model_obj_has_instance(obj) ? mem_load32(mem_load32(obj + MO_INSTANCE) + field) : 0;
}

}  // namespace model_queries_detail

using namespace model_queries_detail;

void model_obj_set_anim_set_values(GuestContext&, u32 obj, u32 values) {
  for (u32 i = 0; i < 16; i += 4) mem_store32(obj + MO_ANIM_SET_VALUES + i, mem_load32(values + i));
}
GUEST_FUNCTION(model_obj_set_anim_set_values, 0x234c90)

// The index names one of the four values: any other keeps the current one, so no reader of the
// value, and no push after it, goes past them.
void model_obj_select_anim_set(GuestContext&, u32 obj, s32 index) {
  if (index < 0 || index >= s32(MO_ANIM_SET_COUNT)) {
    static host::DiagLimit limit(16);
    if (limit.take())
      host::diag("[model] model object at %08x: animation set %d asked, of its %u: the set stays "
                 "%d\n",
                 obj, index, MO_ANIM_SET_COUNT, s32(mem_load32(obj + MO_ANIM_SET_INDEX)));
    return;
  }
  mem_store32(obj + MO_ANIM_SET_INDEX, u32(index));
}
GUEST_FUNCTION(model_obj_select_anim_set, 0x234cc0)

u32 model_obj_slot_value(GuestContext&, u32 obj) {
  if (obj == 0) return 0;  // a model object the heap could not give: no animation set
  return mem_load32(obj + MO_ANIM_SET_VALUES + 4 * mem_load32(obj + MO_ANIM_SET_INDEX));
}
GUEST_FUNCTION(model_obj_slot_value, 0x234cd0)

u32 model_obj_get_instance(GuestContext&, u32 obj) {
  return model_obj_has_instance(obj) ? mem_load32(obj + MO_INSTANCE) : 0;
}
GUEST_FUNCTION(model_obj_get_instance, 0x234cf0, 0x234d00)

void model_obj_bind_matrices(GuestContext& c, u32 obj, u32 record) {
  if (model_obj_has_instance(obj) && record != 0)
    model_bind_matrix_set(c, mem_load32(obj + MO_INSTANCE), record);
}

u32 model_obj_bone_matrix(GuestContext& c, u32 obj, u32 i) {
  const u32 inst = model_obj_has_instance(obj) ? mem_load32(obj + MO_INSTANCE) : 0;
  if (const u32 m = model_bone_matrix_held(c, inst, i); m != 0) return m;
  // No bone (-1, the lists' none) is the bone at rest too, and no fault of the data.
  static host::DiagOnce once(16);
  if (mo_instance_array(obj, MINST_BONE_MATRICES) != 0 && i != ANIM_NO_BONE &&
      once.take(obj ^ i * 0x9e3779b1u))
    host::diag("[model] model object at %08x: bone %u asked, which its model does not have (it "
               "has %u): the bone at rest stands in\n",
               obj, i, mem_load32(inst + MINST_BONES));
  return model_rest_bone(c);
}
GUEST_FUNCTION(model_obj_bone_matrix, 0x234d10)

u32 model_obj_anim_index_word20(GuestContext& c, u32 obj) {
  if (!model_obj_has_instance(obj)) return 0;  // no records
  return model_anim_index_word20(c, mem_load32(obj + MO_INSTANCE));
}
GUEST_FUNCTION(model_obj_anim_index_word20, 0x234d40)

u32 model_obj_bone_state(GuestContext& c, u32 obj, u32 i) {
  return model_bone_state(c, model_obj_has_instance(obj) ? mem_load32(obj + MO_INSTANCE) : 0, i);
}
GUEST_FUNCTION(model_obj_bone_state, 0x234d70)

u32 model_obj_bone_second_matrix(GuestContext& c, u32 obj, u32 i) {
  return model_obj_bone_state(c, obj, i) + MAT4_BYTES;
}
GUEST_FUNCTION(model_obj_bone_second_matrix, 0x234da0)

u32 model_obj_res_list_count(GuestContext& c, u32 obj, u32 list) {
  const u32 r = model_obj_get_anim_res(c, obj);
  if (r == 0) return 0;
  GuestFrame frame(c, 16);
  const u32 count = frame.at(0);
  mem_store32(count, 0);
  if (anim_res_list(c, r, list, count) == 0) return 0;
  return mem_load32(count);
}
GUEST_FUNCTION(model_obj_res_list_count, 0x234de0)

s32 model_obj_res_list_entry(GuestContext& c, u32 obj, u32 list, s32 index) {
  const u32 r = model_obj_get_anim_res(c, obj);
  if (r == 0) return -1;
  GuestFrame frame(c, 16);
  const u32 count = frame.at(0);
  mem_store32(count, 0);
  const u32 items = anim_res_list(c, r, list, count);
  if (items == 0 || index < 0 || index >= s32(mem_load32(count))) return -1;
  return s32(mem_load32(items + 4 * u32(index)));
}
GUEST_FUNCTION(model_obj_res_list_entry, 0x234e10)

// A record the resource does not hold is none.
s32 model_obj_anim_rec_word(GuestContext& c, u32 obj, u32 i) {
  GuestFrame frame(c, 16);
  const u32 count = frame.at(0);
  const u32 r = model_obj_get_anim_res(c, obj);
  if (r == 0) return -1;  // no resource: no records
  const u32 records = anim_res_records172(c, r, count);
  if (records == 0 || i >= mem_load16(count)) return -1;
  return s32(mem_load32(records + ANIM_SOCKET_BYTES * i));
}
GUEST_FUNCTION(model_obj_anim_rec_word, 0x234e80)

s32 model_obj_find_anim_rec(GuestContext& c, u32 obj, u32 id) {
  GuestFrame frame(c, 16);
  const u32 count = frame.at(0);
  mem_store32(count, 0);
  const u32 r = model_obj_get_anim_res(c, obj);
  if (r == 0) return -1;  // no resource: no records
  const u32 records = anim_res_records172(c, r, count);
  if (records == 0) return -1;
  const u32 n = mem_load16(count);
  for (u32 i = 0; i < n; ++i)
    if (mem_load32(records + ANIM_SOCKET_BYTES * i) == id) return s32(i);
  return -1;
}
GUEST_FUNCTION(model_obj_find_anim_rec, 0x234ed0)

// Without an instance the override is kept on the object alone: no channel is switched.
void model_obj_channel_mask(GuestContext& c, u32 obj, u32 target, f32 value) {
  const u8 flags = mem_load8(obj + MO_FLAGS);
  const u32 inst = mem_load32(obj + MO_INSTANCE);
  if (target != 0) {
    if ((flags & MOF_OVERRIDE) == 0) {
      if (inst != 0)
        model_bonelist_switch(c, inst, 1, mem_load32(obj + MO_CURRENT_ANIM),
                              model_obj_slot_value(c, obj));
      mem_store8(obj + MO_FLAGS, mem_load8(obj + MO_FLAGS) | MOF_OVERRIDE);
    }
    for (u32 i = 0; i < 16; i += 8)
      mem_store64(obj + MO_OVERRIDE_TARGET + i, mem_load64(target + i));
    mem_storef(obj + MO_OVERRIDE_WEIGHT, value);
    return;
  }
  if ((flags & MOF_OVERRIDE) != 0) {
    if (inst != 0) model_bonelist_switch(c, inst, 0, 0, 0);
    mem_store8(obj + MO_FLAGS, mem_load8(obj + MO_FLAGS) & u8(~MOF_OVERRIDE));
  }
}
GUEST_FUNCTION(model_obj_channel_mask, 0x2350c0)

u32 model_obj_channel_target(GuestContext&, u32 obj, u32 out_target, u32 out_value) {
  for (u32 i = 0; i < 16; i += 8)
    mem_store64(out_target + i, mem_load64(obj + MO_OVERRIDE_TARGET + i));
  mem_store32(out_value, mem_load32(obj + MO_OVERRIDE_WEIGHT));
  return (mem_load8(obj + MO_FLAGS) & MOF_OVERRIDE) != 0 ? 1 : 0;
}

void model_obj_set_event_user_word(GuestContext&, u32 obj, u32 value) {
  mem_store32(obj + MO_EVENT_USER_WORD, value);
}
GUEST_SLOT(model_obj_set_event_user_word, MO_TABLE, mo_own_slot(MO_SLOT_SET_USER_WORD));

u32 model_obj_get_event_user_word(GuestContext&, u32 obj) {
  return mem_load32(obj + MO_EVENT_USER_WORD);
}
GUEST_SLOT(model_obj_get_event_user_word, MO_TABLE, mo_own_slot(MO_SLOT_GET_USER_WORD));

// The visit-binding operation of the visitor a direct animation start walks the owner's node
// with: each object bound there is told its placement changed; the walk goes on.
u32 model_obj_forward_target_op(GuestContext& c, u32, u32 record) {
  const u32 target = mem_load32(record + XBIND_OWNER);
  if (target != 0) obj_vcall<void>(c, target, GOBJ_SLOT_REFRESH);
  return 2;
}
GUEST_SLOT(model_obj_forward_target_op, MO_SIGNAL_TABLE, mo_own_slot(XVISIT_SLOT_BINDING));

}  // namespace guest
