// What the native modules share: the argument pops into a frame on the guest stack, the class
// test, the registration loop and the classes and fields the natives touch.
#pragma once
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/native_args.h"
#include "guest/script/script.h"
#include "guest/script_natives/script_natives.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {
namespace natives {

// Whether a non-null object address a native was given (an integer a script made up, or a word
// it wrote) names guest RAM above the page at address 0 up to its word at `field`; when not,
// one "[script]" line naming the native (when it names itself) says what is left `out`.
inline bool native_object_in_ram(u32 object, u32 field, const char* native, const char* out) {
  if (object >= NULL_PAGE_END && u64(object) + field + 4 <= RAM_SIZE) return true;
  static host::DiagLimit limit(32);
  if (native != nullptr && limit.take())
    host::diag("[script] %s: 0x%08x names no object in guest RAM: %s\n", native, object, out);
  return false;
}

// The class test of the natives: a null object fails it, and so does an address that names no
// object in RAM. A native that reads, writes or calls what only objects of one class hold
// (their fields, the slots of their tables) names itself: an object of another class is then
// left out as a null one, with one "[script]" line, as its words there are another class's
// fields or lie past its end.
inline bool native_is_kind(GuestContext& c, u32 object, u32 descriptor,
                           const char* native = nullptr) {
  if (object == 0 || !native_object_in_ram(object, GOBJ_VTABLE, native, "left out")) return false;
  if (obj_is_kind_of(c, object, descriptor)) return true;
  static host::DiagLimit limit(32);
  if (native != nullptr && limit.take())
    host::diag("[script] %s: the object at 0x%08x is of another class: left out\n", native,
               object);
  return false;
}

// Whether a native may call through `object`'s table of operations (word +24, or `field`): a null
// object has none, and neither has an object whose table word is 0 or an address outside RAM
// above the page, which the native then leaves out as it would a null one (one "[script]" line
// naming it), calling nothing through address 0.
inline bool native_has_table(u32 object, const char* native, u32 field = GOBJ_VTABLE) {
  if (object == 0 || !native_object_in_ram(object, field, native, "nothing is called"))
    return false;
  if (mem_load32(object + field) != 0) return true;
  static host::DiagLimit limit(32);
  if (limit.take())
    host::diag("[script] %s: the object at 0x%08x has no table of operations: nothing is called "
               "through it\n", native, object);
  return false;
}

// Whether `object`'s table holds operation `slot` (after `native_has_table`): a slot of 0 names
// no function, so what would call it is left out, with one "[script]" line naming the native.
inline bool native_has_operation(u32 object, u32 slot, const char* native,
                                 u32 field = GOBJ_VTABLE) {
  if (!native_has_table(object, native, field)) return false;
  const u32 table = mem_load32(object + field);
  if (table >= NULL_PAGE_END && u64(table) + slot + 4 <= RAM_SIZE && mem_load32(table + slot) != 0)
    return true;
  static host::DiagLimit limit(32);
  if (limit.take())
    host::diag("[script] %s: the table of the object at 0x%08x holds no operation +%u: it is "
               "not called\n", native, object, slot);
  return false;
}

// A word a native follows (a hit's owner, a holder, a task's owner, a definition): 0 names
// nothing to read or call, with one line naming the native and the word.
inline bool native_word_present(u32 word, const char* native, const char* what) {
  if (word != 0) return true;
  static host::DiagLimit limit(32);
  if (limit.take()) host::diag("[script] %s: the %s word is 0: left out\n", native, what);
  return false;
}

// An object a native finds through a word and calls through its table.
inline bool native_found_object(u32 object, const char* native, const char* what,
                                u32 field = GOBJ_VTABLE) {
  return native_word_present(object, native, what) && native_has_table(object, native, field);
}

// A task a script names by its node's address (a timer's handle, a task variable's word): only a
// node of the task pool is one; any other word (a number the script made up) names no task, with
// one line naming the native. 0 is no task, without a line.
inline bool native_task_node(u32 node, const char* native) {
  if (node == 0) return false;
  if (rec_task_is_node(node)) return true;
  static host::DiagLimit limit(32);
  if (limit.take())
    host::diag("[script] %s: 0x%08x is no node of the task pool: no task is named\n", native, node);
  return false;
}

// A large object's definition (+476), which natives read defaults and sizes from; 0, with one
// line, for an object that has none: what would come from it is left out.
inline u32 native_definition(u32 object, const char* native) {
  const u32 def = mem_load32(object + LOBJ_DEF);
  return native_word_present(def, native, "large object's definition") ? def : 0;
}

// The native object of a script instance when it is of the class, else 0 (the class test itself
// answers only 1 or 0).
inline u32 native_instance_object(GuestContext& c, u32 instance, u32 descriptor) {
  return script_instance_is_kind_of(c, instance, descriptor) != 0
             ? mem_load32(instance + SINST_NATIVE)
             : 0;
}

// One row of a module's registration: the guest address of the native's name text and its entry.
struct NativeEntry {
  u32 name, entry;
};
template <size_t N>
void native_register_rows(GuestContext& c, const NativeEntry (&rows)[N]) {
  for (const NativeEntry& r : rows) script_register_native(c, r.name, r.entry);
}

// ---- task classes ----
using startup::TASK_KIND_VIEWFX;
using startup::TASK_VTABLE;
using startup::VIEWFX_PARAMS;
using startup::VIEWFX_VECTOR;
using startup::VT_TASK_EFFECT;
using startup::VT_TASK_VIEWFX;
constexpr u32 VT_TASK_BASE2 = 0x393818;  // the second base class of the natives' tasks
constexpr u32 TASK_SLOT_INIT = 12;       // the operation a task runs once its payload is in

// ---- classes ----
constexpr u32 COBJ_CLASS = CONTROLLED_OBJECT_CLASS, ST51_CLASS = 0x38a630, ST12_CLASS = 0x38c670;
constexpr u32 ST03_CLASS = 0x38b2a8, ST16_CLASS = 0x369008, ST06_CLASS = 0x389f48;
constexpr u32 TIMED_PATH_CLASS = 0x38a338;  // ScriptType39

// The keyed directory the natives look their tables up in, and the game screen.
constexpr u32 KEYTABLE_SLOT = 3, GAME_SCREEN = 0x399500;
// The data-table category of the records that messages carry.
constexpr u32 RECORD_CATEGORY = 3;

inline f32 lane(u32 v, u32 k) { return mem_loadf(v + 4 * k); }
// Dot product over x, y, z summed as (x + y) + z.
inline f32 dot3(u32 a, u32 b) {
  return fpu_add(fpu_add(fpu_mul(lane(a, 0), lane(b, 0)), fpu_mul(lane(a, 1), lane(b, 1))),
                 fpu_mul(lane(a, 2), lane(b, 2)));
}

void send_record_message(GuestContext& c, u32 receiver, u32 sender, u32 record);

// GameObject words beside guest/script's: the world item number, the object's controller.
constexpr u32 GOBJ_WORLD_ITEM = 36, GOBJ_CONTROLLER = 208;

}  // namespace natives
}  // namespace guest
