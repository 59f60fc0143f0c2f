// The native side of the value stack: natives pop their arguments (below the frame pointer, in
// the order of the script's parameter list, counted down by the global argument count) and push
// their results at the stack top; references and pointers, string ids and texts are converted on
// the way; ScriptValue records carry typed arguments into script_call_args.
#include "guest/math/math.h"
#include "guest/script/script_internal.h"
#include "guest/startup/startup.h"

namespace guest {

// Moves values between native code and the script's value stack by changing a few shared machine
// words. A pop reads the cell that the argument count selects below the frame pointer and then
// lowers the count, so natives must pop in parameter order; the stack top stays put. A push writes
// at the top and raises it by one cell. The stack carries instances as byte offsets from the
// script memory base, while native code uses addresses, so pops and pushes of instances convert in
// opposite directions. The record builders at the end leave the stack alone and only fill memory
// that the caller supplies.
ScriptPopWatch script_pop_watch = nullptr;

namespace values_detail {

// What the pop about to be made takes, for the watch.
inline void watch_pop(ScriptPopForm form) {
  // Has to run before the pop, since the count it reports is the one that still includes the
  // argument being taken.
  if (script_pop_watch != nullptr) script_pop_watch(form, s32(mem_load32(SCRIPT_ARG_COUNT)));
}

}  // namespace values_detail

u32 script_pop_cell(GuestContext&) {
  const s32 n = s32(mem_load32(SCRIPT_ARG_COUNT));
  // With a count of 3, successive pops read frame - 12, frame - 8 and frame - 4, leaving the count
  // at 0.
  const u32 cell = mem_load32(mem_load32(VM_FRAME) - 4 * u32(n));
  mem_store32(SCRIPT_ARG_COUNT, u32(n - 1));
  return cell;
}

void script_push_cell(GuestContext&, u32 bits) {
  const u32 top = mem_load32(VM_TOP);
  // The top names the next free cell, so the store comes first and the pointer then moves past it.
  mem_store32(top, bits);
  mem_store32(VM_TOP, top + 4);
}

namespace values_detail {

inline bool image_loaded() { return mem_load32(SCRIPT_IMAGE) != 0; }

}  // namespace values_detail

using namespace values_detail;

// ---- conversions ----

u32 script_instance_ptr(GuestContext&, u32 reference) {
  // Offset 0 is reserved for null; without this test it would turn into the memory base itself.
  if (reference == 0) return 0;
  // The signed division drops the low bits toward zero: reference 22 gives cell 5, which is base +
  // 20.
  return mem_load32(VM_BASE) + 4 * u32(s32(reference) / 4);
}
GUEST_FUNCTION(script_instance_ptr, 0x247e30)

u32 script_string(GuestContext& c, u32 id) {
  const u32 str = mem_load32(SCRIPT_STR);
  // Gives 0 while no string table is present, so callers must accept a null text.
  return str == 0 ? 0 : script_string_find(c, str, id);
}
GUEST_FUNCTION(script_string, 0x247df0)

// ---- pops ----

void script_pop_int(GuestContext& c, u32 out) {
  watch_pop(ScriptPopForm::INT);
  mem_store32(out, script_pop_cell(c));
}
GUEST_FUNCTION(script_pop_int, 0x247870)

void script_pop_int_copy(GuestContext& c, u32 out) {
  watch_pop(ScriptPopForm::INT);
  mem_store32(out, script_pop_cell(c));
}
GUEST_FUNCTION(script_pop_int_copy, 0x2478a0)

void script_pop_float(GuestContext& c, u32 out) {
  watch_pop(ScriptPopForm::FLOAT);
  // The cell already holds the float's bits, so they are copied without conversion.
  mem_store32(out, script_pop_cell(c));
}
GUEST_FUNCTION(script_pop_float, 0x2478d0)

void script_pop_bool(GuestContext& c, u32 out) {
  watch_pop(ScriptPopForm::BOOL);
  // Compares the whole cell, so 256 still counts as true, and writes just one byte at the
  // destination.
  mem_store8(out, script_pop_cell(c) != 0 ? 1 : 0);
}
GUEST_FUNCTION(script_pop_bool, 0x247900)

void script_pop_string(GuestContext& c, u32 out) {
  // The count goes down after the lookup.
  watch_pop(ScriptPopForm::STRING);
  const s32 n = s32(mem_load32(SCRIPT_ARG_COUNT));
  const u32 id = mem_load32(mem_load32(VM_FRAME) - 4 * u32(n));
  mem_store32(out, script_string(c, id));
  mem_store32(SCRIPT_ARG_COUNT, u32(n - 1));
}
GUEST_FUNCTION(script_pop_string, 0x247940)

void script_pop_float3(GuestContext& c, u32 out) {
  for (u32 i = 0; i < 3; ++i) script_pop_float(c, out + 4 * i);
}
GUEST_FUNCTION(script_pop_float3, 0x247990)

void script_pop_vector(GuestContext& c, u32 out) {
  alignas(16) u32 v[4];
  // All three cells are taken before anything is written to the destination.
  for (u32 i = 0; i < 3; ++i) {
    watch_pop(ScriptPopForm::FLOAT);
    v[i] = script_pop_cell(c);
  }
  v[3] = f32_bits(0.0f);
  // Stores a full 16 bytes with w as 0, at the address rounded down to a multiple of 16: 0x1008
  // becomes 0x1000.
  mem_store128(out & ~15u, v);
}
GUEST_FUNCTION(script_pop_vector, 0x2479d0)

u32 script_reference_instance(GuestContext& c, u32 reference, const char* what) {
  if (reference == 0) return 0;
  // Tested before the conversion, which would silently round an odd reference down to a
  // neighbouring cell.
  if ((reference & 3) != 0) {
    script_diag("%s: the reference 0x%08x is off its words' alignment: it names no instance", what,
                reference);
    return 0;
  }
  const u32 instance = script_instance_ptr(c, reference);
  return script_instance_listed(c, instance, what) ? instance : 0;
}

// A reference that names no instance of the image is the null one.
void script_pop_instance(GuestContext& c, u32 out) {
  watch_pop(ScriptPopForm::INSTANCE);
  mem_store32(out, script_reference_instance(c, script_pop_cell(c), "instance argument"));
}
GUEST_FUNCTION(script_pop_instance, 0x247a20)

// The same pop; the natives take a script variable's reference with it.
void script_pop_instance_2(GuestContext& c, u32 out) {
  watch_pop(ScriptPopForm::REFERENCE);
  // No check against the image's instances here, because a variable's place is not one and would
  // come back as null.
  mem_store32(out, script_instance_ptr(c, script_pop_cell(c)));
}
GUEST_FUNCTION(script_pop_instance_2, 0x247af0)

u32 script_instance_object(GuestContext& c, u32 instance, const char* what) {
  // The flags may be read only once the address is known to be a listed instance.
  if (!script_instance_listed(c, instance, what)) return 0;
  // The bound flag wins: a bound instance yields its native object even when the detached flag is
  // also set.
  if (mem_load8(instance + SINST_FLAGS2) & SINST_BOUND) return mem_load32(instance + SINST_NATIVE);
  if (mem_load8(instance + SINST_FLAGS) & SINST_DETACHED) return 0;
  return mem_load32(instance + SINST_NATIVE);
}

// A reference that names no instance of the image (a number, a global's or a stack cell's
// place, a word past script memory) names no object.
void script_pop_native_object(GuestContext& c, u32 out) {
  watch_pop(ScriptPopForm::OBJECT);
  const u32 p = script_reference_instance(c, script_pop_cell(c), "object argument");
  mem_store32(out, script_instance_object(c, p, "object argument"));
}
GUEST_FUNCTION(script_pop_native_object, 0x247a80)

void script_pop_instance_assign(GuestContext& c, u32 variable) {
  watch_pop(ScriptPopForm::ASSIGN);
  const u32 p = script_instance_ptr(c, script_pop_cell(c));
  field_set_w00(c, variable, p);
}
GUEST_FUNCTION(script_pop_instance_assign, 0x247b50)

// ---- pushes ----

void script_push_int(GuestContext& c, s32 value) { script_push_cell(c, u32(value)); }
GUEST_FUNCTION(script_push_int, 0x247bc0, 0x247ca0)

void script_push_float(GuestContext& c, f32 value) { script_push_cell(c, f32_bits(value)); }
GUEST_FUNCTION(script_push_float, 0x247bf0, 0x247cd0)

void script_push_bool(GuestContext& c, u32 value) { script_push_cell(c, value & 0xff); }
GUEST_FUNCTION(script_push_bool, 0x247d00)

void script_push_bool_if_loaded(GuestContext& c, u32 value) {
  // Without an image nothing is pushed and the top does not move.
  if (image_loaded()) script_push_cell(c, value & 0xff);
}
GUEST_FUNCTION(script_push_bool_if_loaded, 0x247c20)

void script_push_instance(GuestContext& c, u32 instance) {
  // Inverse of script_instance_ptr: an instance at base + 20 is pushed as 20, and null stays 0.
  script_push_cell(c, instance == 0 ? 0 : instance - mem_load32(VM_BASE));
}
GUEST_FUNCTION(script_push_instance, 0x247d90)

void script_push_instance_if_loaded(GuestContext& c, u32 instance) {
  if (image_loaded()) script_push_instance(c, instance);
}
GUEST_FUNCTION(script_push_instance_if_loaded, 0x247c50)

void script_push_object(GuestContext& c, u32 object) {
  // A null object is pushed as the null reference, without reading its instance field.
  script_push_instance(c, object == 0 ? 0 : mem_load32(object + SOBJ_INSTANCE));
}
GUEST_FUNCTION(script_push_object, 0x247dd0)

void script_push_vector(GuestContext& c, u32 xyz) {
  // x goes in the lowest cell, and the top rises by 12 bytes in total.
  for (u32 i = 0; i < 3; ++i) script_push_cell(c, mem_load32(xyz + 4 * i));
}
GUEST_FUNCTION(script_push_vector, 0x247d10)

void script_push_vec3(GuestContext& c, u32 xyz) {
  GuestFrame frame(c, 16);
  vec3_copy(c, frame.at(0), xyz);
  script_push_vector(c, frame.at(0));
}
GUEST_FUNCTION(script_push_vec3, 0x247d50)

// ---- ScriptValue builders ----

u32 script_value_int(GuestContext&, u32 value, s32 v) {
  // Like the other builders, returns the record's own address, so the result can go straight into
  // an argument list.
  mem_store32(value + SVALUE_KIND, SVALUE_INT);
  mem_store32(value + SVALUE_DATA, u32(v));
  return value;
}
GUEST_FUNCTION(script_value_int, 0x246f10)

u32 script_value_float(GuestContext&, u32 value, f32 v) {
  mem_store32(value + SVALUE_KIND, SVALUE_FLOAT);
  mem_storef(value + SVALUE_DATA, v);
  return value;
}
GUEST_FUNCTION(script_value_float, 0x246f20)

u32 script_value_bool(GuestContext&, u32 value, u32 v) {
  mem_store32(value + SVALUE_KIND, SVALUE_BOOL);
  // Only the first data byte is written; the other three keep whatever the record held before.
  mem_store8(value + SVALUE_DATA, u8(v));
  return value;
}
GUEST_FUNCTION(script_value_bool, 0x246f40)

u32 script_value_vector(GuestContext&, u32 value, u32 xyz) {
  mem_store32(value + SVALUE_KIND, SVALUE_VECTOR);
  // The data part takes 12 bytes here, against at most 4 for the other kinds, so the caller's
  // record must have room for it.
  for (u32 i = 0; i < 3; ++i) mem_store32(value + SVALUE_DATA + 4 * i, mem_load32(xyz + 4 * i));
  return value;
}
GUEST_FUNCTION(script_value_vector, 0x246f60)

u32 script_value_object(GuestContext&, u32 value, u32 instance) {
  mem_store32(value + SVALUE_KIND, SVALUE_INSTANCE);
  // Holds the instance's address as given, not the base-relative offset that script_push_instance
  // puts on the stack.
  mem_store32(value + SVALUE_DATA, instance);
  return value;
}
GUEST_FUNCTION(script_value_object, 0x246f90, 0x246fb0)

}  // namespace guest
