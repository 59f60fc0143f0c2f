// Pairing script instances with game objects. The game hands the script system two callbacks:
// the resolver that makes a native object from a class-name id and the bind callback that tells
// the game an object has its instance. The static instances of the image are bound in table
// order; object pools bind their own instances one by one. The snapshot keeps the script memory
// as the image brought it, for level restarts. Also the exit-time destruction of the trace nodes.
#include <unordered_map>

#include "guest/script/script_internal.h"

namespace guest {

namespace binding_detail {

constexpr u32 BIND_ALL_HEAD = 0x2472a0;

// A word of the loaded image's header; without an image (its word 0) every word is 0.
inline u32 header_word(u32 field) {
  const u32 header = mem_load32(SCRIPT_HEADER);
  return header != 0 ? mem_load32(header + field) : 0;
}

// Script memory [STK + 4, + size) when it lies in guest RAM; 0 otherwise (no image loaded too).
u32 script_memory(u32& size) {
  const u32 stk = mem_load32(SCRIPT_STK);
  size = header_word(SHDR_STK_SIZE);
  if (mem_load32(SCRIPT_HEADER) == 0) return 0;
  if (stk == 0 || !script_in_ram(stk + 4, size)) {
    script_diag("script memory (0x%08x, %u bytes) lies outside guest RAM", stk + 4, size);
    return 0;
  }
  return stk + 4;
}

}  // namespace binding_detail

using namespace binding_detail;

void script_set_object_resolver(GuestContext&, u32 function) {
  mem_store32(SCRIPT_RESOLVER, function);
}
GUEST_FUNCTION(script_set_object_resolver, 0x247280)

void script_set_bind_callback(GuestContext&, u32 function) {
  mem_store32(SCRIPT_BIND_CALLBACK, function);
}
GUEST_FUNCTION(script_set_bind_callback, 0x247290)

u32 script_bind_static_instances(GuestContext& c, u32) {
  if (mem_load32(SCRIPT_IMAGE) == 0) return 1;
  if (mem_load32(SCRIPT_RESOLVER) == 0) {
    log_printf(c, FMT_NO_RESOLVER);
    return 0;
  }
  if (mem_load32(SCRIPT_BIND_CALLBACK) == 0) {
    log_printf(c, FMT_NO_BIND_CALLBACK);
    return 0;
  }
  // Instances passed over reach the loop budget too.
  for (u32 i = 0;; ++i, guest_back_edge(c, BIND_ALL_HEAD)) {
    const u32 table = mem_load32(SCRIPT_STATICS);
    if (!script_in_ram(table, 4) || i >= mem_load32(table) || !script_in_ram(table + 4 + 4 * i, 4))
      break;
    const u32 p = mem_load32(table + 4 + 4 * i);
    if (!script_instance_held(p, "static instance")) continue;
    if (mem_load8(p + SINST_FLAGS) & SINST_DETACHED) continue;
    const u32 id = mem_load32(p + SINST_NATIVE);
    u32 object = 0;
    if (id != SCRIPT_NO_OBJECT) {
      object = ps2_invoke<u32>(c, mem_load32(SCRIPT_RESOLVER), id);
      if (object == 0) log_printf(c, FMT_NOT_CREATED, script_string(c, id));
    }
    script_bind_instance(c, p, object);
  }
  return 1;
}
GUEST_FUNCTION(script_bind_static_instances, 0x2472a0)

namespace binding_detail {
std::unordered_map<u32, u32>& bound() {
  static std::unordered_map<u32, u32> pairs;
  return pairs;
}
}  // namespace binding_detail

bool script_bound_to(u32 instance, u32 object) {
  const auto it = binding_detail::bound().find(instance);
  return it != binding_detail::bound().end() && it->second == object;
}

void script_bound_pair(u32 instance, u32 object) {
  if (object == 0)
    binding_detail::bound().erase(instance);
  else
    binding_detail::bound()[instance] = object;
}

void script_bound_forget() { binding_detail::bound().clear(); }

// The instance comes from a script (an object pool's native passes the one its script named):
// it is bound only as a record of script memory.
void script_bind_instance(GuestContext& c, u32 instance, u32 object) {
  if (!script_instance_listed(c, instance, "bind")) {
    if (instance == 0) script_diag("bind of the null instance: nothing is bound");
    return;
  }
  const u32 cls = mem_load32(instance + SINST_CLASS);
  if (!script_in_ram(cls, SCLASS_BYTES)) {
    script_diag("bind of the instance at 0x%08x: class record 0x%08x outside guest RAM", instance,
                cls);
    return;
  }
  mem_store16(instance + SINST_STATE, mem_load16(cls + SCLASS_INITIAL));
  mem_store32(instance + SINST_NATIVE, object);
  script_bound_pair(instance, object);
  const u32 name_id = mem_load32(instance + SINST_NAME_ID);
  mem_store32(instance + SINST_NAME_TEXT, script_string(c, name_id));
  if (object != 0) {
    mem_store32(object + SOBJ_INSTANCE, instance);
    const u32 name = script_string(c, name_id);
    mem_store32(object + SOBJ_NAME_TEXT, name);
    mem_store32(object + SOBJ_NAME_HASH, name_hash_of(c, name));
    ps2_invoke<void>(c, mem_load32(SCRIPT_BIND_CALLBACK), object);
  }
  mem_store8(instance + SINST_FLAGS2, mem_load8(instance + SINST_FLAGS2) | SINST_BOUND);
  script_call(c, instance, TEXT_BOUND_FUNCTION);
}
GUEST_FUNCTION(script_bind_instance, 0x2474a0)

void script_snapshot_stk(GuestContext& c) {
  u32 size = header_word(SHDR_STK_SIZE);
  log_printf(c, FMT_SNAPSHOT, size);
  const u32 from = script_memory(size);
  const u32 copy = heap_alloc(c, size);
  mem_store32(SCRIPT_SNAPSHOT, copy);
  // No copy over address 0 when the heap is full, and none from memory outside RAM.
  if (copy == 0 || from == 0 || !script_in_ram(copy, size)) {
    script_diag("no snapshot of script memory (%u bytes, heap block 0x%08x)", size, copy);
    mem_store32(SCRIPT_SNAPSHOT, 0);
    return;
  }
  std::memmove(g_ram + copy, g_ram + from, size);
  mem_store32(SCRIPT_SNAPSHOT_FLAG, 1);
  log_printf(c, FMT_SNAPSHOT_DONE);
}
GUEST_FUNCTION(script_snapshot_stk, 0x247400)

void script_restore_stk(GuestContext&) {
  u32 size;
  const u32 to = script_memory(size);
  const u32 snapshot = mem_load32(SCRIPT_SNAPSHOT);
  if (to == 0 || snapshot == 0 || !script_in_ram(snapshot, size)) return;  // nothing to restore
  std::memmove(g_ram + to, g_ram + snapshot, size);
}
GUEST_FUNCTION(script_restore_stk, 0x247470)

void script_clear_snapshot_flag(GuestContext&) { mem_store32(SCRIPT_SNAPSHOT_FLAG, 0); }
GUEST_FUNCTION(script_clear_snapshot_flag, 0x247490)

// A script's instance outside script memory, or one without a class, has no native class (0).
u32 script_instance_native_class(GuestContext&, u32 instance) {
  if (!script_instance_held(instance, "native class")) return 0;
  const u32 cls = mem_load32(instance + SINST_CLASS);
  return script_in_ram(cls, SCLASS_BYTES) ? mem_load32(cls + SCLASS_NATIVE_HASH) : 0;
}
GUEST_FUNCTION(script_instance_native_class, 0x246e60)

}  // namespace guest
