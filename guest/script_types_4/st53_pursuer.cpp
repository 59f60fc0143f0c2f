// ScriptType53, the pursuer: a model-carrying script object with its own collision volume that
// scripts give a model, a path, a target and three tuning values. Enabling it joins the per-frame
// callback pool (phases 2 and 5), takes a volume and starts its behaviour afresh: state 0, the
// eight waypoints and the graph that joins them.
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_4/st53.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "runtime/host/diag.h"

namespace guest {
u32 st53_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST53_VTABLE);
  for (u32 f : {ST53_MODEL, ST53_ELEMENT, ST53_VOLUME}) mem_store32(object + f, 0);
  mem_storef(object + ST53_SPEED, 60.0f);
  mem_storef(object + ST53_RATE, f32_from_bits(0x3f19999a));
  mem_storef(object + ST53_LIMIT, 10.0f);
  for (u32 i = 0; i < ST53_NODES * ST53_NODES; i += 4) mem_store32(object + ST53_ADJACENCY + i, 0);
  mem_storef(object + ST53_PATH_TIME, 0.0f);
  mem_store32(object + ST53_PATH, 0);
  // No target until a script gives one: the frames read it from the first update on.
  mem_store32(object + ST53_TARGET, 0);
  mem_store32(object + GOBJ_DESCRIPTOR, ST53_CLASS);
  return object;
}
GUEST_FUNCTION(st53_ctor, 0x2c03e0)

// A second load makes a second model; the first stays where it was. A model object the heap
// refuses leaves the object without a model (the record is still looked up and kept).
void st53_load_model(GuestContext& c, u32 object, s32 key1, s32 key2) {
  const u32 model = model_obj_create(c, 0, object);
  mem_store32(object + ST53_MODEL, model);
  if (model != 0) mo_attach(c, model, object);
  const u32 record = game_keytable_find(c, ST53_TABLE_SLOT, key1, key2);
  if (record == 0) log_printf(c, ST53_MISSING_FORMAT, u64(mem_load32(object + GOBJ_NAME)));
  if (model != 0) st4m_setup_from_record(c, model, record);
  mem_store32(object + ST53_RECORD, record);
}
GUEST_FUNCTION(st53_load_model, 0x2c0490)

void st53_enable(GuestContext& c, u32 object) {
  if (obj_op_is_enabled(c, object)) return;
  scriptable_enable(c, object);
  mem_store32(object + ST53_ELEMENT,
              st4p_take_element(c, object, ST53_CALLBACK_A, ST53_CALLBACK_B));
  mem_store32(object + ST53_VOLUME,
              st4p_take_volume(c, object, mem_load32(object + ST53_MODEL), ST53_VOLUME_CONST_A,
                               ST53_VOLUME_CONST_B));
  mem_store8(object + ST53_STARTED, 0);
  mem_store32(object + ST53_STATE, 0);
  mem_store8(object + ST53_ENTERED, 1);
  mem_storef(object + ST53_STATE_TIME, 0.0f);
  mem_store8(object + ST53_CAUGHT, 0);
  for (u32 i = 0; i < ST53_NODES; ++i) {
    mem_storef(object + ST53_WAYPOINTS + 8 * i, ST53_NODE_XY[i][0]);
    mem_storef(object + ST53_WAYPOINTS + 8 * i + 4, ST53_NODE_XY[i][1]);
  }
  mem_store32(object + ST53_WAYPOINT, u32(-1));
  for (const auto& e : ST53_EDGES) {
    mem_store8(object + ST53_ADJACENCY + ST53_NODES * e[0] + e[1], 1);
    mem_store8(object + ST53_ADJACENCY + ST53_NODES * e[1] + e[0], 1);
  }
}
GUEST_FUNCTION(st53_enable, 0x2c0780)

void st53_disable(GuestContext& c, u32 object) {
  if (!obj_op_is_enabled(c, object)) return;
  scriptable_disable(c, object);
  st4p_release(c, object, ST53_ELEMENT, ST53_VOLUME, true);
}
GUEST_FUNCTION(st53_disable, 0x2c09d0)

// The lists detach whatever is still linked; the elements then go back without a detach.
void st53_teardown(GuestContext& c, u32 object) {
  obj_destroy_lists(c, object);
  st4p_release(c, object, ST53_ELEMENT, ST53_VOLUME, false);
}
GUEST_FUNCTION(st53_teardown, 0x2c0a80)

void st53_set_path_time(GuestContext&, u32 object, u32 path, f32 time) {
  mem_store32(object + ST53_PATH, path);
  mem_storef(object + ST53_PATH_TIME, time);
}
GUEST_FUNCTION(st53_set_path_time, 0x2c0af0)

void st53_native_load_model(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_int(c, frame.at(4));
  obj_vcall<void>(c, object, ST53_SLOT_LOAD_MODEL, mem_load32(frame.at(0)),
                  mem_load32(frame.at(4)));
}
GUEST_FUNCTION(st53_native_load_model, 0x2c0b00)

// Only a path (a ScriptType39 or a class derived from it) is taken; its first key's position is
// kept as the point the object flies to first.
void st53_native_set_path(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  const u32 path = mem_load32(frame.at(0));
  if (path == 0 || !obj_is_kind_of(c, path, ST53_PATH_CLASS)) return;
  mem_store32(object + ST53_PATH, path);
  st39_key_position(c, object + ST53_PATH_START, path, 0);
}
GUEST_FUNCTION(st53_native_set_path, 0x2c0b50)

// The pursuit reads its target's frame, model and movement state and queues the catch among its
// events, a large object's words: an object of another class is no target (one line), and the
// object then pursues none.
void st53_native_set_target(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  u32 target = mem_load32(frame.at(0));
  if (target != 0 && !obj_is_kind_of(c, target, LO_CLASS)) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[st53] the pursuer at 0x%08x is given 0x%08x, no large object, to pursue: it "
                 "has no target\n", object, target);
    target = 0;
  }
  mem_store32(object + ST53_TARGET, target);
}
GUEST_FUNCTION(st53_native_set_target, 0x2c0be0)

void st53_native_set_target_arg(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  mem_store32(object + ST53_TARGET_ARG, mem_load32(frame.at(0)));
}
GUEST_FUNCTION(st53_native_set_target_arg, 0x2c0c10)

void st53_native_set_params(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  for (u32 i = 0; i < 3; ++i) script_pop_float(c, frame.at(4 * i));
  mem_store32(object + ST53_SPEED, mem_load32(frame.at(0)));
  mem_store32(object + ST53_RATE, mem_load32(frame.at(4)));
  mem_store32(object + ST53_LIMIT, mem_load32(frame.at(8)));
}
GUEST_FUNCTION(st53_native_set_params, 0x2c0c40)

void st53_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST53_INVOKERS, ST53_MEMBERS, ST53_CLASS_NAME, ST53_METHOD_NAMES, 9);
}
GUEST_FUNCTION(st53_bind_natives, 0x2c0c80)

}  // namespace guest
