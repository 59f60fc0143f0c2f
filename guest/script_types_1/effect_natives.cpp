// What scripts reach of the effect handle registry: the eight global effect natives, the effect
// owner class ScriptType30 (an object that owns one effect handle and passes its matrix, link
// value and refreshes on to the effect), and the parameter class that no code constructs. Names,
// member-function constants and class tables are the game's data.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"

namespace guest {

namespace {

// The pops fix the script's argument order: type, position, angles, link. The two integers share
// the first 16 bytes of the frame and each vector has 16 bytes of its own. The list argument is
// what separates the plain create native (0) from the persistent one (1).
void native_create(GuestContext& c, u32 list) {
  GuestFrame frame(c, 48);
  const u32 type = frame.at(0), position = frame.at(16), angles = frame.at(32), link = frame.at(4);
  script_pop_int(c, type);
  script_pop_vector(c, position);
  script_pop_vector(c, angles);
  script_pop_int(c, link);
  // The result is pushed whatever handle_create returns, so the script gets one value back on
  // every call.
  script_push_int(c, handle_create(c, s32(mem_load32(type)), position, angles,
                                   mem_load32(link), list, -1.0f));
}

// The handle's effect gets a new position or rotation, then its refresh operation.
void native_place(GuestContext& c, void (*set)(GuestContext&, u32, u32)) {
  GuestFrame frame(c, 32);
  const u32 handle = frame.at(0), vector = frame.at(16);
  // Both arguments are popped before the handle is looked up, so a handle without an effect does
  // not leave the vector behind for the next pop.
  script_pop_int(c, handle);
  script_pop_vector(c, vector);
  const u32 object = handle_get_object(c, s32(mem_load32(handle)));
  if (object == 0) return;
  set(c, object, vector);
  obj_vcall<void>(c, object, EOBJ_SLOT_REFRESH);
}

// A reference of 0, or one outside the script's memory, names no variable: nothing is released
// and nothing is written (the game would read and clear whatever word it names).
void native_release_ref(GuestContext& c, u32 mode) {
  GuestFrame frame(c, 16);
  // The popped word is the address of the script's variable, not the handle. The handle is read
  // through it, which is what allows the variable to be cleared below.
  script_pop_instance_2(c, frame.at(0));
  const u32 variable = mem_load32(frame.at(0));
  if (script_no_variable(variable, "the effect release native")) return;
  handle_release(c, s32(mem_load32(variable)), mode);
  // Cleared after the release, so the script's variable no longer holds the old handle and a
  // second call reads 0.
  mem_store32(variable, 0);
}

}  // namespace

// Also used by the other script classes to bind their methods. Entry i joins the member constant
// at members + MEMBER_STRIDE * i with names[i], so both tables must have at least count entries in
// the same order. The invoker table and the class name are the same for all entries.
void bind_class_methods(GuestContext& c, u32 invokers, u32 members, u32 class_name,
                        const u32* names, u32 count) {
  GuestFrame frame(c, 16);
  const u32 member = frame.at(0);
  for (u32 i = 0; i < count; ++i) {
    const u32 constant = members + MEMBER_STRIDE * i;
    // The three-word member constant is copied to the frame and passed by address. The same frame
    // slot is reused for each method.
    for (u32 w = 0; w < 12; w += 4) mem_store32(member + w, mem_load32(constant + w));
    script_bind_method(c, invokers, member, class_name, names[i]);
  }
}

void effnative_create(GuestContext& c) { native_create(c, 0); }
GUEST_FUNCTION(effnative_create, 0x15d2d0)

void effnative_create_persistent(GuestContext& c) { native_create(c, 1); }
GUEST_FUNCTION(effnative_create_persistent, 0x15d330)

void effnative_set_position(GuestContext& c) { native_place(c, obj_set_position); }
GUEST_FUNCTION(effnative_set_position, 0x15d390)

void effnative_set_rotation(GuestContext& c) { native_place(c, obj_set_rotation); }
GUEST_FUNCTION(effnative_set_rotation, 0x15d3f0)

void effnative_follow(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_native_object(c, frame.at(4));
  // The effect is looked up only after both arguments are popped; if the handle has none, nothing
  // follows.
  const u32 effect = handle_get_object(c, s32(mem_load32(frame.at(0))));
  if (effect != 0) effectobj_follow_object(c, effect, mem_load32(frame.at(4)));
}
GUEST_FUNCTION(effnative_follow, 0x15d450)

void effnative_stop_ref(GuestContext& c) { native_release_ref(c, 1); }
// The two release natives differ only in the mode handed to handle_release, 1 to stop and 0 to
// destroy. Both clear the script's variable.
GUEST_FUNCTION(effnative_stop_ref, 0x15d4d0)

void effnative_destroy_ref(GuestContext& c) { native_release_ref(c, 0); }
GUEST_FUNCTION(effnative_destroy_ref, 0x15d490)

void effnative_attach(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  script_pop_int(c, frame.at(4));
  script_pop_int(c, frame.at(8));
  const u32 object = mem_load32(frame.at(0));
  const s32 type = s32(mem_load32(frame.at(4)));
  const u32 part = mem_load32(frame.at(8));
  // Stays 0, and is returned as 0, for a null object, an object of neither class, a missing or
  // busy model, and also for the ST23 path, which sets an effect but yields no handle.
  s32 handle = 0;
  // Tested before the large-object class, so an object that is of both kinds takes this path.
  if (object != 0 && obj_is_kind_of(c, object, CLASS_ST23)) {
    st23_set_effect(c, object, type, s32(part));
  } else if (object != 0 && obj_is_kind_of(c, object, CLASS_LOBJ)) {
    const u32 model = mem_load32(object + LARGE_MODEL_OBJECT);  // 0: the heap gave none, as if busy
    if (model != 0 && mo_vcall<u32>(c, model, MODEL_OBJ_SLOT_BUSY) == 0) {
      // The effect starts from the object's position, second vector and property, in the same list
      // as the persistent create native.
      handle = handle_create(c, type, object + GOBJ_POSITION, object + GOBJ_VECTOR2,
                             mem_load32(object + GOBJ_PROPERTY), 1, -1.0f);
      // The handle is turned into an object again because the attach operation needs the effect
      // itself. If there is none, the handle is still returned as it came.
      const u32 effect = handle_get_object(c, handle);
      if (effect != 0) {
        // The script's part number is first translated to an entry of the model's resource list;
        // the attach operation receives that entry and not the number.
        const s32 entry = model_obj_res_list_entry(c, model, part, 0);
        obj_vcall<void>(c, effect, EOBJ_SLOT_ATTACH, object,
                         u32(entry));
      }
    }
  }
  // Reached on every path, so the script can count on one result.
  script_push_int(c, handle);
}
GUEST_FUNCTION(effnative_attach, 0x15d510)

void effnative_register_all(GuestContext& c) {
  // The order must follow the name table, not the addresses: 0x15d4d0, the stop native, comes
  // before 0x15d490, the destroy native. Sorting the values would swap those two names.
  static constexpr u32 natives[8] = {0x15d2d0, 0x15d330, 0x15d390, 0x15d3f0,
                                     0x15d450, 0x15d4d0, 0x15d490, 0x15d510};
  for (u32 i = 0; i < 8; ++i) script_register_native(c, EFN_NAMES + EFN_NAME_STRIDE * i, natives[i]);
}
GUEST_FUNCTION(effnative_register_all, 0x15d690)

// ---- ScriptType30 ----

u32 st30_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST30_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST30_CLASS);
  // The object keeps a handle and not a pointer to the effect; the operations below go through
  // this word.
  mem_store32(object + ST30_HANDLE, 0);
  return object;
}
GUEST_FUNCTION(st30_ctor, 0x15d750)

void st30_refresh_effect(GuestContext& c, u32 object) {
  // The handle is resolved afresh on each call, so when the registry has no object for it the
  // refresh is skipped and no stale pointer is used.
  const u32 effect = handle_get_object(c, s32(mem_load32(object + ST30_HANDLE)));
  if (effect != 0)
    obj_vcall<void>(c, effect, EOBJ_SLOT_REFRESH);
}
GUEST_FUNCTION(st30_refresh_effect, 0x15d7a0)

void st30_set_matrix(GuestContext& c, u32 object, u32 matrix) {
  // The matrix is passed to the effect alone; this operation does not write the object's own.
  const u32 effect = handle_get_object(c, s32(mem_load32(object + ST30_HANDLE)));
  if (effect != 0) obj_set_matrix(c, effect, matrix);
}
GUEST_FUNCTION(st30_set_matrix, 0x15d7e0)

void st30_set_link_value(GuestContext& c, u32 object, u32 value) {
  // The object's own notification runs first and does not depend on an effect being there.
  obj_linked_notify(c, object, value);
  const u32 effect = handle_get_object(c, s32(mem_load32(object + ST30_HANDLE)));
  if (effect != 0)
    obj_vcall<void>(c, effect, EOBJ_SLOT_SET_LINK, value);
}
GUEST_FUNCTION(st30_set_link_value, 0x15d820)

namespace {

void st30_create(GuestContext& c, u32 object, u32 list) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  // Position, second vector and property are read from the object at this moment. Unlike the
  // global create natives, the handle is kept in the object and not pushed to the script.
  const s32 handle = handle_create(c, s32(mem_load32(frame.at(0))), object + GOBJ_POSITION,
                                   object + GOBJ_VECTOR2, mem_load32(object + GOBJ_PROPERTY),
                                   list, -1.0f);
  mem_store32(object + ST30_HANDLE, u32(handle));
}

}  // namespace

// The two variants differ only in the list number, 0 here and 1 for the persistent one, as with
// the global natives.
void st30_create_effect(GuestContext& c, u32 object) { st30_create(c, object, 0); }
GUEST_FUNCTION(st30_create_effect, 0x15d880)

void st30_create_effect_persistent(GuestContext& c, u32 object) { st30_create(c, object, 1); }
GUEST_FUNCTION(st30_create_effect_persistent, 0x15d8d0)

void st30_stop_effect(GuestContext& c, u32 object) {
  // Uses the same release modes as the reference natives: 1 to stop here, 0 in
  // st30_destroy_effect.
  handle_release(c, s32(mem_load32(object + ST30_HANDLE)), 1);
}
GUEST_FUNCTION(st30_stop_effect, 0x15d920)

void st30_destroy_effect(GuestContext& c, u32 object) {
  handle_release(c, s32(mem_load32(object + ST30_HANDLE)), 0);
}
GUEST_FUNCTION(st30_destroy_effect, 0x15d930)

void st30_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST30_INVOKERS, ST30_MEMBERS, ST30_CLASS_NAME, ST30_METHOD_NAMES, 7);
}
GUEST_FUNCTION(st30_bind_natives, 0x15d940)

// ---- ParamScriptClass ----

void paramcls_set_params(GuestContext& c, u32 object) {
  GuestFrame frame(c, 32);
  // The integer goes to offset 0 and float i to 4 + 4 * i, so float 2 lands at 12. The 32-byte
  // frame has room for the integer and at most seven floats.
  script_pop_int(c, frame.at(0));
  for (u32 i = 0; i < PARAMCLS_FLOAT_COUNT; ++i) script_pop_float(c, frame.at(4 + 4 * i));
  // Called after the arguments are popped but before any is stored, so this operation still sees
  // the object's previous parameters. Moving it below the stores would show it the new ones.
  obj_vcall<void>(c, object, PARAMCLS_SLOT_BEFORE);
  mem_store32(object + PARAMCLS_INT, mem_load32(frame.at(0)));
  for (u32 i = 0; i < PARAMCLS_FLOAT_COUNT; ++i)
    mem_store32(object + PARAMCLS_FLOATS + 4 * i, mem_load32(frame.at(4 + 4 * i)));
}
GUEST_FUNCTION(paramcls_set_params, 0x15dd90)

void paramcls_bind_natives(GuestContext& c) {
  bind_class_methods(c, PARAMCLS_INVOKERS, PARAMCLS_MEMBERS, PARAMCLS_CLASS_NAME,
               PARAMCLS_METHOD_NAMES, 4);
}
GUEST_FUNCTION(paramcls_bind_natives, 0x15de20)

}  // namespace guest
