// Calls between scripts and native code. Script to native: the five call kinds that the native
// call instructions use, which set the argument count for the pops and count the cells the
// native pushed. Native to script: calls by function name on an instance (with typed arguments),
// the broadcast to every static instance, and the resume of a suspended frame. Also the
// trace-marker list of the TRACEPUSH and TRACEPOP instructions.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script_internal.h"

namespace guest {

namespace calls_detail {

constexpr u32 BROADCAST_HEAD = 0x247690, FIND_HEAD = 0x2483d0, ARGS_HEAD = 0x2475a0;

inline u32 vm_top() { return mem_load32(VM_TOP); }
// Cells pushed since the top was t0, truncated toward zero.
inline s32 pushed_since(u32 t0) { return s32(vm_top() - t0) / 4; }

// The native object a method acts on; 0 (with the game's log line naming the instance) when the
// instance has none, so that no binding or native is made to act on a null object. The bind
// pairs an instance with its object, and the run-time keeps the pairing: a word +16 holds that is
// not the object the bind gave the instance (the image's class-name id of an instance the bind
// passed over, a number a file or a script wrote) is no object either, and no method runs on it
// (one line).
u32 native_object(GuestContext& c, u32 instance) {
  if (!script_instance_listed(c, instance, "native call")) return 0;
  const u32 object = mem_load32(instance + SINST_NATIVE);
  if (object == 0) {
    log_printf(c, FMT_NO_NATIVE_OBJECT, script_string(c, mem_load32(instance + SINST_NAME_ID)));
    return 0;
  }
  if (!script_bound_to(instance, object)) {
    script_diag("native call on the instance at 0x%08x: its word 0x%08x names no object bound to "
                "it: no method runs", instance, object);
    return 0;
  }
  return object;
}

// The stack top lies in the loaded image's value stack with room for n more cells.
bool has_room(u32 n) {
  const ScriptLimits lim = script_limits();
  const u32 top = vm_top();
  return lim.ok && top >= lim.stack_lo && u64(top) + 4 * u64(n) <= lim.stack_hi;
}

inline void copy_registers(u32 to, u32 from) {
  for (u32 i = 0; i < 16; i += 4) mem_store32(to + i, mem_load32(from + i));
}

// The ways script_push_value pushes a value.
enum class Form { none, integer, real, truth, three, four, instance };

// script_push_value's jump table is game data: a kind whose word equals the word of a kind of
// known form shares that form; kinds 3, 4, 6 and 7 otherwise take three floats, four floats, four
// floats and nothing.
Form value_form(u32 kind) {
  struct Known {
    u32 kind;
    Form form;
  };
  static constexpr Known KNOWN[] = {{SVALUE_INT, Form::integer},   {SVALUE_FLOAT, Form::real},
                                    {SVALUE_BOOL, Form::truth},    {SVALUE_VECTOR, Form::three},
                                    {SVALUE_INSTANCE, Form::instance}};
  const u32 word = mem_load32(SCRIPT_VALUE_FORMS + 4 * kind);
  for (const Known& k : KNOWN)
    if (mem_load32(SCRIPT_VALUE_FORMS + 4 * k.kind) == word) return k.form;
  switch (kind) {
    case 3: return Form::three;
    case 4: case 6: return Form::four;
    default: return Form::none;
  }
}

}  // namespace calls_detail

using namespace calls_detail;

// ---- script to native ----

s32 script_call_native(GuestContext& c, u32 native, s32 args) {
  const u32 t0 = vm_top(), running = mem_load32(SCRIPT_RUNNING_NATIVE);
  mem_store32(SCRIPT_ARG_COUNT, u32(args));
  mem_store32(SCRIPT_RUNNING_NATIVE, native);
  ps2_invoke<void>(c, native, native, args);
  mem_store32(SCRIPT_RUNNING_NATIVE, running);
  return pushed_since(t0);
}
GUEST_FUNCTION(script_call_native, 0x249790)

s32 script_call_binding_on(GuestContext& c, u32 binding, s32 args) {
  const u32 t0 = vm_top();
  // The null reference, or one that names no instance, gives no object to call on.
  const u32 instance = script_reference_instance(
      c, mem_load32(mem_load32(VM_FRAME) - 4 * u32(args)), "binding on an argument");
  if (instance == 0) return 0;
  const u32 object = native_object(c, instance);
  if (object == 0) return 0;
  mem_store32(SCRIPT_ARG_COUNT, u32(args - 1));
  cxx_vcall(c, binding, SBIND_INVOKE_SLOT, object);
  return pushed_since(t0);
}
GUEST_FUNCTION(script_call_binding_on, 0x2497f0)

s32 script_call_method_this(GuestContext& c, u32 native, u32 instance, s32 args) {
  const u32 t0 = vm_top(), running = mem_load32(SCRIPT_RUNNING_NATIVE);
  const u32 object = native_object(c, instance);
  if (object == 0) return 0;
  mem_store32(SCRIPT_ARG_COUNT, u32(args));
  mem_store32(SCRIPT_RUNNING_NATIVE, native);
  ps2_invoke<void>(c, native, object, instance, args);
  mem_store32(SCRIPT_RUNNING_NATIVE, running);
  return pushed_since(t0);
}
GUEST_FUNCTION(script_call_method_this, 0x2498c0)

s32 script_call_binding_this(GuestContext& c, u32 binding, u32 instance, s32 args) {
  const u32 t0 = vm_top();
  mem_store32(SCRIPT_ARG_COUNT, u32(args));
  const u32 object = native_object(c, instance);
  if (object == 0) return 0;
  cxx_vcall(c, binding, SBIND_INVOKE_SLOT, object);
  return pushed_since(t0);
}
GUEST_FUNCTION(script_call_binding_this, 0x249930)

s32 script_call_native_init(GuestContext& c, u32 native, s32 args) {
  const u32 t0 = vm_top();
  mem_store32(SCRIPT_ARG_COUNT, u32(args));
  const u32 instance = script_reference_instance(c, script_pop_cell(c), "initialising native");
  if (instance == 0) return 0;
  const u32 cls = mem_load32(instance + SINST_CLASS);
  if (!script_in_ram(cls, SCLASS_BYTES)) {
    script_diag("initialising native on the instance at 0x%08x without a class", instance);
    return 0;
  }
  mem_store16(instance + SINST_STATE, mem_load16(cls + SCLASS_INITIAL));
  const u32 ok = ps2_invoke<u32>(c, native, instance);
  script_push_bool(c, ok != 0 ? 1 : 0);
  return pushed_since(t0);
}
GUEST_FUNCTION(script_call_native_init, 0x249990)

// ---- native to script ----

u32 script_find_function(GuestContext& c, u32 instance, u32 state, u32 hash) {
  if (!script_instance_held(instance, "function lookup")) return 0;
  const u32 cls = mem_load32(instance + SINST_CLASS);
  if (!script_in_ram(cls, SCLASS_BYTES)) {
    script_diag("instance at 0x%08x: class record 0x%08x outside guest RAM", instance, cls);
    return 0;
  }
  if (state >= mem_load32(cls + SCLASS_STATES)) return 0;
  const u32 word = mem_load32(cls + SCLASS_STATE_TABLE) + 4 * state;
  const u32 list = script_in_ram(word, 4) ? mem_load32(word) : 0;
  if (!script_in_ram(list, SLIST_FUNCS)) {
    script_diag("class at 0x%08x: function list of state %u outside guest RAM", cls, state);
    return 0;
  }
  for (u32 j = 0; j < mem_load32(list + SLIST_COUNT); ++j) {
    const u32 at = list + SLIST_FUNCS + 4 * j;
    if (!script_in_ram(at, 4)) return 0;
    const u32 record = mem_load32(at);
    if (script_in_ram(record, SFUNC_CODE) && mem_load32(record + SFUNC_HASH) == hash) return record;
    guest_back_edge(c, FIND_HEAD);
  }
  return 0;
}
GUEST_FUNCTION(script_find_function, 0x2483d0)

u32 script_prepare_call(GuestContext& c, u32 instance, u32 name) {
  if (mem_load32(SCRIPT_IMAGE) == 0) return 1;
  copy_registers(VM_SAVE, VM_BASE);
  if (!script_instance_held(instance, "call into a script")) return 0;  // also the null one
  if (name == 0) {  // a script's string its table has not: no function is named
    script_diag("call into a script by a name of 0: nothing runs");
    return 0;
  }
  const u32 hash = name_hash(c, name);
  u32 f = script_find_function(c, instance, mem_load16(instance + SINST_STATE), hash);
  if (f == 0 || (mem_load8(instance + SINST_FLAGS) & SINST_NATIVE_CALL))
    f = script_find_function(c, instance, 0, hash);
  if (f == 0) return 0;
  const u32 top = vm_top();
  if (!has_room(2)) {  // the instance reference and the link cell
    script_diag("no room on the value stack (top 0x%08x) for a call into a script", top);
    return 0;
  }
  const u32 base = mem_load32(VM_BASE);
  mem_store32(top, instance - base);
  mem_store32(VM_SELF, instance);
  mem_store32(SCRIPT_PREPARED, f);
  mem_store32(VM_TOP, top + 4);
  return 1;
}
GUEST_FUNCTION(script_prepare_call, 0x247f20)

u32 script_run_prepared(GuestContext& c) {
  if (mem_load32(SCRIPT_IMAGE) == 0) return 1;
  u32 saved[4];
  for (u32 i = 0; i < 4; ++i) saved[i] = mem_load32(VM_SAVE + 4 * i);
  const u32 f = mem_load32(SCRIPT_PREPARED);
  mem_store32(SCRIPT_PREPARED, 0);
  auto restore = [&saved] {
    for (u32 i = 0; i < 4; ++i) mem_store32(VM_BASE + 4 * i, saved[i]);
  };
  if (f == 0) {
    restore();
    return 0;
  }
  const u32 kind = mem_load32(SCRIPT_ENTRY_KIND);
  mem_store32(SCRIPT_ENTRY_KIND, 1);
  if (has_room(1)) {
    script_frame_enter(c);
    script_run(c, f + SFUNC_CODE, 0);
  } else {
    script_diag("no room on the value stack (top 0x%08x) for a call into a script", vm_top());
  }
  restore();
  mem_store32(SCRIPT_ENTRY_KIND, kind);
  return 1;
}
GUEST_FUNCTION(script_run_prepared, 0x248060)

u32 script_call(GuestContext& c, u32 instance, u32 name) {
  if (instance == 0) return 0;
  script_prepare_call(c, instance, name);
  return script_run_prepared(c);
}
GUEST_FUNCTION(script_call, 0x247570)

namespace calls_detail {

u32 call_with_values(GuestContext& c, u32 instance, u32 name, s32 count, GuestVaList& values) {
  if (instance == 0) return 0;
  const u32 prepared = script_prepare_call(c, instance, name);
  if (prepared != 0 && mem_load32(SCRIPT_IMAGE) != 0 && count > 0) {
    GuestFrame frame(c, 32);  // the local copy of each value
    const u32 local = frame.at(0);
    for (s32 i = 0; i < count; ++i) {
      const u32 value = u32(values.next());
      if (value == 0) {
        script_diag("call into a script with value %d of %d missing: nothing runs", i + 1, count);
        mem_store32(SCRIPT_PREPARED, 0);  // run nothing; the registers come back
        break;
      }
      for (u32 w = 0; w < SVALUE_BYTES; w += 4) mem_store32(local + w, mem_load32(value + w));
      if (!has_room(4 + 1)) {  // the widest value and the link cell
        script_diag("no room on the value stack for the arguments of a call into a script");
        mem_store32(SCRIPT_PREPARED, 0);  // run nothing; the registers come back
        break;
      }
      script_push_value(c, local);
      guest_back_edge(c, ARGS_HEAD);
    }
  }
  return script_run_prepared(c);
}

}  // namespace calls_detail

u32 script_call_args(GuestContext& c, u32 instance, u32 name, s32 count) {
  GuestVaList values = GuestVaList::from_registers(c, 3);
  return call_with_values(c, instance, name, count, values);
}
GUEST_FUNCTION(script_call_args, 0x2475a0)

// At most eight values, as GuestVaList holds.
u32 script_call_values(GuestContext& c, u32 instance, u32 name, std::initializer_list<u32> values) {
  u64 words[8] = {};
  u32 n = 0;
  for (u32 v : values)
    if (n < 8) words[n++] = v;
  GuestVaList list = GuestVaList::from_values({words[0], words[1], words[2], words[3], words[4],
                                               words[5], words[6], words[7]});
  return call_with_values(c, instance, name, s32(n), list);
}

void script_push_value(GuestContext& c, u32 value) {
  const u32 kind = mem_load32(value + SVALUE_KIND);
  if (kind >= 9) return;
  const u32 data = value + SVALUE_DATA;
  switch (value_form(kind)) {
    case Form::integer: script_push_int(c, s32(mem_load32(data))); break;
    case Form::real: script_push_float(c, mem_loadf(data)); break;
    case Form::truth: script_push_bool_if_loaded(c, mem_load8(data)); break;
    case Form::three:
    case Form::four: {
      const u32 n = value_form(kind) == Form::three ? 3 : 4;
      for (u32 i = 0; i < n; ++i) script_push_float(c, mem_loadf(data + 4 * i));
      break;
    }
    case Form::instance: script_push_instance_if_loaded(c, mem_load32(data)); break;
    case Form::none: break;
  }
}
GUEST_FUNCTION(script_push_value, 0x246fd0)

void script_broadcast(GuestContext& c, u32 name) {
  if (mem_load32(SCRIPT_IMAGE) == 0) return;
  for (u32 i = 0;; ++i) {
    const u32 table = mem_load32(SCRIPT_STATICS);
    if (!script_in_ram(table, 4) || i >= mem_load32(table)) break;
    if (!script_in_ram(table + 4 + 4 * i, 4)) break;
    const u32 instance = mem_load32(table + 4 + 4 * i);
    if (!script_instance_held(instance, "broadcast")) break;
    if (!(mem_load8(instance + SINST_FLAGS) & SINST_DETACHED)) script_call(c, instance, name);
    guest_back_edge(c, BROADCAST_HEAD);
  }
}
GUEST_FUNCTION(script_broadcast, 0x247690)

u32 script_resume(GuestContext& c, u32 instance) {
  if (!script_instance_held(instance, "resume")) return 1;  // nothing suspended
  const u32 end = mem_load32(instance + SINST_SUSPEND_END);
  const u32 buffer = mem_load32(instance + SINST_SUSPEND_BUF);
  if (end == 0 || end <= buffer) return 1;

  u32 saved[4];
  for (u32 i = 0; i < 4; ++i) saved[i] = mem_load32(VM_BASE + 4 * i);
  // The saved frame and its trailer come from the instance's buffer: they must fit the value
  // stack. The trailer is read only once the buffer up to it is known to lie in script memory
  // (an instance without a buffer has none).
  const ScriptLimits lim = script_limits();
  const u32 top = saved[3];
  const u64 bytes = u64(end) - 12 - buffer;
  const bool inside = end >= u64(buffer) + 12 && lim.holds(buffer, u64(end) - buffer);
  const s32 n = inside ? s32(mem_load32(end - 4)) : -1;
  if (!lim.ok || !inside || top < lim.stack_lo || u64(top) + bytes > lim.stack_hi || n < 0 ||
      4 * u64(n) + 4 > bytes) {
    script_diag("instance at 0x%08x: suspended frame (0x%08x..0x%08x) does not fit the value stack",
                instance, buffer, end);
    mem_store32(instance + SINST_SUSPEND_END, 0);
    return 1;
  }
  const u32 start = mem_load32(end - 8), offset = mem_load32(end - 12);
  std::memmove(g_ram + top, g_ram + buffer, bytes);
  mem_store32(instance + SINST_SUSPEND_END, 0);
  const u32 frame = top + 4 * u32(n);
  mem_store32(frame, saved[2]);
  mem_store32(VM_FRAME, frame);
  mem_store32(VM_TOP, top + 4 * u32(bytes / 4));
  mem_store32(VM_SELF, instance);
  mem_store8(instance + SINST_FLAGS, mem_load8(instance + SINST_FLAGS) & ~SINST_NATIVE_CALL);

  const u32 kind = mem_load32(SCRIPT_ENTRY_KIND);
  mem_store32(SCRIPT_ENTRY_KIND, 2);
  script_run(c, start, offset);
  for (u32 i = 0; i < 4; ++i) mem_store32(VM_BASE + 4 * i, saved[i]);
  mem_store32(SCRIPT_ENTRY_KIND, kind);
  return 1;
}
GUEST_FUNCTION(script_resume, 0x247720)

// ---- trace markers ----

void script_trace_push(GuestContext& c, u32 marker) {
  u32 node = dlist_pop_front(c, SCRIPT_TRACE_FREE);
  if (node == 0) node = dlist_pop_back(c, SCRIPT_TRACE_ACTIVE);  // the oldest marker is dropped
  if (node == 0) return;  // the lists were never built
  mem_store32(node + 12, marker);
  dlist_push_front(c, SCRIPT_TRACE_ACTIVE, node);
}
GUEST_FUNCTION(script_trace_push, 0x246e70)

void script_trace_pop(GuestContext& c) {
  const u32 node = dlist_pop_front(c, SCRIPT_TRACE_ACTIVE);
  if (node != 0) dlist_push_back(c, SCRIPT_TRACE_FREE, node);
}
GUEST_FUNCTION(script_trace_pop, 0x246ed0)

// The exit destroy the static initialiser registers: each node's destructor, last node first.
void script_trace_nodes_destroy(GuestContext& c) {
  cxx_array_destroy(c, SCRIPT_TRACE_NODES, SCRIPT_TRACE_NODE_DTOR, SCRIPT_TRACE_NODE_BYTES,
                    s32(SCRIPT_TRACE_NODE_COUNT));
}
GUEST_FUNCTION(script_trace_nodes_destroy, 0x249ce0)

}  // namespace guest
