// ScriptType23: the anchor of a group of kind objects (those whose owner id is the anchor). While
// the group has six members or more, its embedded proxy is offered to every living, enabled
// controlled object and kept at the members' centre; below five it is withdrawn. Scripts also
// spawn objects through it and attach it to another object.
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_4/st21.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/world/world.h"

namespace guest {

namespace {


bool st23_is_enabled(GuestContext& c, u32 object) {
  return obj_vcall<u32>(c, object, GOBJ_SLOT_IS_ENABLED) != 0;
}

// Every living, enabled controlled object of the two-slot object table.
template <class Fn>
void st23_each_controlled(GuestContext& c, u32 loop_pc, Fn&& fn) {
  // The key count is read once, before the loop. `loop_pc` is the guest address of the function
  // that the loop stands in for: 0x163bd0 for st23_disable, 0x163cf0 for st23_update_group.
  const s32 keys = registry_global_a(c);
  for (s32 key = 0; key < keys; ++key) {
    const u32 o = registry_object_by_key(c, key);
    if (registry_is_kind_of_36f088(c, o) != 0 && lobj_is_alive(c, o) != 0 && st23_is_enabled(c, o))
      fn(o);
    guest_back_edge(c, loop_pc);
  }
}

// Goes over the object table afresh and leaves ST23_OFFERED alone. The callers handle the flag:
// st23_update_group clears it beforehand, st23_disable tests it and leaves it set.
void st23_withdraw(GuestContext& c, u32 object) {
  st23_each_controlled(c, 0x163bd0, [&](u32 o) {
    cobj_lists_remove(c, o, object + ST23_PROXY, 1);
  });
}

}  // namespace

u32 st23_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  // Must follow scriptable_constructor, so that this class's table is the one that stays. The
  // proxy is then built in place inside the object, which means its address is valid for exactly
  // as long as the object is.
  mem_store32(object + GOBJ_VTABLE, ST23_VTABLE);
  touchpart_ctor(c, object + ST23_PROXY);
  mem_store32(object + GOBJ_DESCRIPTOR, ST23_CLASS);
  mem_store32(object + ST23_EFFECT, 0);
  // Target 0 makes st23_follow_target return at once, so the offset and rotation need no initial
  // value: st23_native_attach writes them together with the target. The node list is likewise read
  // only when the effect is not 0.
  mem_store32(object + ST23_TARGET, 0);
  mem_store8(object + ST23_OFFERED, 0);
  mem_store32(object + ST23_ELEMENT, 0);
  return object;
}
GUEST_FUNCTION(st23_ctor, 0x163a80)

void st23_set_effect(GuestContext&, u32 object, s32 effect, s32 node_list) {
  // Effect 0 switches the spawn effect off, and the node list is then ignored.
  mem_store32(object + ST23_EFFECT, u32(effect));
  mem_store32(object + ST23_NODE_LIST, u32(node_list));
}
GUEST_FUNCTION(st23_set_effect, 0x163af0)

void st23_teardown(GuestContext& c, u32 object) {
  // The object's lists go before the element is released, and there is no separate detach as in
  // st23_disable. Zeroing the field keeps a later teardown or disable from releasing the element
  // twice.
  obj_destroy_lists(c, object);
  if (const u32 e = mem_load32(object + ST23_ELEMENT); e != 0) {
    pool188_release(c, UPDSUB_POOL, e, 0);
    mem_store32(object + ST23_ELEMENT, 0);
  }
}
GUEST_FUNCTION(st23_teardown, 0x163b00)

// An empty pool leaves the element 0: nothing is loaded or attached.
void st23_enable(GuestContext& c, u32 object) {
  // Without this guard a second enable would take another pool element and overwrite the only
  // reference to the first.
  if (st23_is_enabled(c, object)) return;
  scriptable_enable(c, object);
  const u32 e = pool188_take(c, UPDSUB_POOL);
  mem_store32(object + ST23_ELEMENT, e);
  if (e != 0) {
    obj_set_vec3_at(c, e, 2, ST23_ELEMENT_VEC2);
    pool188_attach(c, UPDSUB_POOL, e, object, 0);
  }
  // Starts the group from "not offered", so the next st23_update_group that counts enough members
  // pushes the proxy again.
  mem_store8(object + ST23_OFFERED, 0);
}
GUEST_FUNCTION(st23_enable, 0x163b50)

// The offer flag stays set: the next enable clears it.
void st23_disable(GuestContext& c, u32 object) {
  if (!st23_is_enabled(c, object)) return;
  scriptable_disable(c, object);
  if (const u32 e = mem_load32(object + ST23_ELEMENT); e != 0) {
    pool188_detach(c, UPDSUB_POOL, e, 0);
    pool188_release(c, UPDSUB_POOL, e, 0);
    mem_store32(object + ST23_ELEMENT, 0);
  }
  if (mem_load8(object + ST23_OFFERED) != 0) st23_withdraw(c, object);
}
GUEST_FUNCTION(st23_disable, 0x163bd0)

void st23_group_apply(GuestContext& c, u32 object, f32 value) {
  kobj_reverse_by_owner_id(c, object, value);
}
GUEST_FUNCTION(st23_group_apply, 0x163ce0)

// Five members keep the current state either way.
void st23_update_group(GuestContext& c, u32 object) {
  const s32 n = kobj_count_by_owner_id(c, object);
  const bool offered = mem_load8(object + ST23_OFFERED) != 0;
  // Two thresholds keep the offer from flickering when the count wavers. With counts 4, 5, 6, 5, 4
  // in successive updates, the proxy is offered at 6, kept at the second 5 and withdrawn at the
  // last 4.
  if (!offered && n >= ST23_OFFER_AT) {
    mem_store8(object + ST23_OFFERED, 1);
    // The owner is set before the proxy enters a list, so whoever finds it there can already get
    // back to the anchor.
    mem_store32(object + ST23_PROXY + ST23_PROXY_OWNER, object);
    st23_each_controlled(c, 0x163cf0, [&](u32 o) {
      cobj_lists_push(c, o, object + ST23_PROXY, 1, 1);
    });
  } else if (offered && n < ST23_WITHDRAW_BELOW) {
    mem_store8(object + ST23_OFFERED, 0);
    st23_withdraw(c, object);
  }
  // The flag is read again because either branch above may have changed it: the update that offers
  // the proxy also places it, the one that withdraws it stops here. Past this point the group has
  // at least ST23_WITHDRAW_BELOW members, so the average is not taken over an empty group.
  if (mem_load8(object + ST23_OFFERED) == 0) return;
  GuestFrame frame(c, 16);
  kobj_average_position_by_owner_id(c, frame.at(0), object);
  obj_set_position(c, object + ST23_PROXY, frame.at(0));
}
GUEST_FUNCTION(st23_update_group, 0x163cf0)

// A spawn the table refuses (no free entry, unknown class) places nothing; the script still
// gets its true.
void st23_spawn(GuestContext& c, u32 object, u32 instance, u32 position, u32 rotation) {
  const u32 spawned = spawntab_spawn(c, instance);
  if (spawned != 0) {
    // Spawner, position and rotation are in place before the start slot runs, so that code can
    // rely on them. The anchor's property is handed over after the start, and the effect below
    // reads it back from the spawned object.
    mem_store32(spawned + ST23_SPAWNED_BY, object);
    obj_set_position(c, spawned, position);
    obj_set_rotation(c, spawned, rotation);
    obj_vcall<void>(c, spawned, ST23_SPAWN_SLOT_START);
    obj_vcall<void>(c, spawned, GOBJ_SLOT_SET_PROPERTY,
                     mem_load32(object + GOBJ_PROPERTY));
    if (const s32 effect = s32(mem_load32(object + ST23_EFFECT)); effect != 0) {
      const s32 h = handle_create(c, effect, spawned + GOBJ_POSITION, spawned + GOBJ_VECTOR2,
                                  mem_load32(spawned + GOBJ_PROPERTY), 0, -1.0f);
      // The handle may have no object behind it, in which case the link to the model is skipped
      // and the spawn still counts.
      if (const u32 e = handle_get_object(c, h); e != 0) {
        const u32 model = mem_load32(spawned + ST2_LOBJ_MODEL_OBJECT);
        // Takes entry 0 of the chosen node list in the spawned object's own model.
        const s32 node = model_obj_res_list_entry(c, model, mem_load32(object + ST23_NODE_LIST), 0);
        obj_vcall<void>(c, e, ST23_EFFECT_SLOT_LINK,
                         mem_load32(model + ST23_MODEL_WORD96), u32(node));
      }
    }
  }
  script_push_bool(c, 1);
}
GUEST_FUNCTION(st23_spawn, 0x163e90)

void st23_native_spawn_here(GuestContext& c, u32 object) {
  GuestFrame frame(c, 32);
  script_pop_instance(c, frame.at(0));
  const u32 rotation = frame.at(16);
  // Only the third component of the anchor's rotation is passed on: (0.2, 0.1, 1.5) becomes (0, 0,
  // 1.5), and the fourth word is 0 too.
  for (u32 w : {0u, 4u, 12u}) mem_store32(rotation + w, 0);
  mem_store32(rotation + 8, mem_load32(object + GOBJ_VECTOR2 + 8));
  st23_spawn(c, object, mem_load32(frame.at(0)), object + GOBJ_POSITION, rotation);
  script_push_bool(c, 1);
}
GUEST_FUNCTION(st23_native_spawn_here, 0x163f90)

void st23_native_spawn_at(GuestContext& c, u32 object) {
  GuestFrame frame(c, 48);
  // The pops fix the argument order: instance, position, rotation.
  script_pop_instance(c, frame.at(0));
  script_pop_vector(c, frame.at(16));
  script_pop_vector(c, frame.at(32));
  st23_spawn(c, object, mem_load32(frame.at(0)), frame.at(16), frame.at(32));
  script_push_bool(c, 1);
}
GUEST_FUNCTION(st23_native_spawn_at, 0x164000)

void st23_native_attach(GuestContext& c, u32 object) {
  GuestFrame frame(c, 48);
  script_pop_instance(c, frame.at(0));
  script_pop_vector(c, frame.at(16));
  script_pop_vector(c, frame.at(32));
  const u32 instance = mem_load32(frame.at(0));
  // Checked after the pops, so the arguments are consumed either way. A null instance leaves the
  // earlier target, offset and rotation in force.
  if (instance == 0) return;
  // An instance of another class stores target 0, which ends the following.
  mem_store32(object + ST23_TARGET, script_instance_is_kind_of(c, instance, CLASS_SCRIPTABLE) != 0
                                        ? mem_load32(instance + SINST_NATIVE)
                                        : 0);
  for (u32 w = 0; w < 16; w += 4) {
    mem_store32(object + ST23_OFFSET + w, mem_load32(frame.at(16) + w));
    mem_store32(object + ST23_ROTATION + w, mem_load32(frame.at(32) + w));
  }
}
GUEST_FUNCTION(st23_native_attach, 0x164060)

// Rotation, then the offset, then the target's world matrix (row vectors).
void st23_follow_target(GuestContext& c, u32 object) {
  const u32 target = mem_load32(object + ST23_TARGET);
  if (target == 0) return;
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  mat4_identity(c, m);
  mat4_rotate_euler(c, m, mem_loadf(object + ST23_ROTATION), mem_loadf(object + ST23_ROTATION + 4),
                    mem_loadf(object + ST23_ROTATION + 8));
  // The offset comes after the rotation, so it runs along the target's axes and is not turned by
  // ST23_ROTATION. With an unrotated target at (10, 0, 0), an offset of (1, 0, 0) puts the object
  // at (11, 0, 0).
  mat4_translate_v(c, m, object + ST23_OFFSET);
  mat4_mul_inplace(c, m, target + GOBJ_MATRIX);
  obj_set_matrix(c, object, m);
  // The object takes over the target's property on each call as well, so a change there carries
  // across with the position.
  obj_vcall<void>(c, object, GOBJ_SLOT_SET_PROPERTY,
                   mem_load32(target + GOBJ_PROPERTY));
}
GUEST_FUNCTION(st23_follow_target, 0x1640d0)

void st23_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST23_INVOKERS, ST23_MEMBERS, ST23_CLASS_NAME, ST23_METHOD_NAMES, 10);
}
GUEST_FUNCTION(st23_bind_natives, 0x164160)

}  // namespace guest
