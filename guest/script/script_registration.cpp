// Binding the image's imports by name hash: global natives into the NTV entries, native methods
// (NativeBinding records) into the method tables of every class whose own or native-class name
// hash matches. An entry is bound once; a later registration of it only logs. Also the invoke
// operation of the binding invoker tables, which calls the bound member function.
#include "guest/script/script_internal.h"
#include "runtime/core/diagnostics.h"
#include "runtime/host/diag.h"

namespace guest {

namespace registration_detail {

constexpr u32 IMPORTS_HEAD = 0x249a20, METHODS_HEAD = 0x249b20;

// [address, address + bytes) lies in the loaded image's bytes. The tables a registration walks
// are the image's own; an image the load refused keeps its address as the loaded one, and the
// section words its relocation stored before it stopped (or a count past its end) may name any
// memory, which is not the script's to bind into.
bool image_holds(u32 address, u64 bytes) {
  const u32 image = mem_load32(SCRIPT_IMAGE);
  if (!script_in_ram(image, 1) || address < image) return false;
  return u64(address) + bytes <= u64(image) + res_bytes_left(image);
}

// Whether a registration's name text holds a name. An empty one hashes to 0, as does an import's
// hash word that a file left 0: a registration with no name is bound to no import.
bool named(u32 text) { return text != 0 && mem_load8(text) != 0; }

void say_nameless(u32 entry) {
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[script] the import at 0x%08x is not bound to a registration with no name\n",
               entry);
}

// Binds every unbound entry with the hash in the import table at `table` (+4 count, entries from
// +8); each entry that is bound already gets one log line. True when one was bound. A nameless
// registration binds nothing.
template <typename Log>
bool bind_entries(GuestContext& c, u32 table, u32 hash, bool nameless, u32 code, u32 loop_head,
                  Log log) {
  bool bound = false;
  if (table != 0 && !image_holds(table, 8)) {
    script_diag("the import table at 0x%08x lies outside the loaded image: nothing is bound", table);
    return false;
  }
  for (u32 i = 0; table != 0 && i < mem_load32(table + 4); ++i) {
    const u32 entry = table + 8 + SIMPORT_BYTES * i;
    if (!image_holds(entry, SIMPORT_BYTES)) {
      script_diag("the import table at 0x%08x: entry %u lies past the loaded image: it and the "
                  "rest are not bound", table, i);
      break;
    }
    if (mem_load32(entry + SIMPORT_HASH) == hash) {
      if (nameless) {
        say_nameless(entry);
      } else if (mem_load32(entry + SIMPORT_CODE) == SCRIPT_UNBOUND) {
        mem_store32(entry + SIMPORT_CODE, code);
        bound = true;
      } else {
        log();
      }
    }
    guest_back_edge(c, loop_head);
  }
  return bound;
}

}  // namespace registration_detail

using namespace registration_detail;

ScriptRegistrationWatch script_registration_watch = nullptr;

u32 script_bind_native_imports(GuestContext& c, u32 name, u32 code) {
  const bool nameless = !named(name);
  const u32 hash = nameless ? 0 : name_hash(c, name);
  const bool bound = bind_entries(c, mem_load32(SCRIPT_NTV), hash, nameless, code, IMPORTS_HEAD,
                                  [&] { log_printf(c, FMT_NATIVE_BOUND, name); });
  return bound ? 1 : 0;
}
GUEST_FUNCTION(script_bind_native_imports, 0x249a20)

namespace registration_detail {

u32 register_native(GuestContext& c, u32 name, u32 native) {
  if (script_registration_watch != nullptr) script_registration_watch(0, name, native);
  if (mem_load32(SCRIPT_IMAGE) != 0) script_bind_native_imports(c, name, native);
  return 1;
}

}  // namespace registration_detail

// The first entry hands its arguments to the run-time's script log; the other two do not.
u32 script_register_native(GuestContext& c, u32 name, u32 native) {
  reg_set_u32(c, R_A0, name);
  reg_set_u32(c, R_A1, native);
  script_log_hook(c, 1);
  return register_native(c, name, native);
}
GUEST_FUNCTION(script_register_native, 0x247e60)

u32 script_register_native_alt(GuestContext& c, u32 name, u32 native) {
  return register_native(c, name, native);
}
GUEST_FUNCTION(script_register_native_alt, 0x247ea0, 0x247ee0)

u32 script_register_method(GuestContext& c, u32 class_name, u32 method_name, u32 binding) {
  reg_set_u32(c, R_A0, class_name);
  reg_set_u32(c, R_A1, method_name);
  reg_set_u32(c, R_A2, binding);
  script_log_hook(c, 2);
  if (script_registration_watch != nullptr) script_registration_watch(class_name, method_name, binding);
  const bool nameless = !named(class_name) || !named(method_name);
  const u32 class_hash = named(class_name) ? name_hash(c, class_name) : 0;
  const u32 method_hash = named(method_name) ? name_hash(c, method_name) : 0;
  bool bound = false;
  for (u32 i = 0;; ++i) {
    const u32 vtl = mem_load32(SCRIPT_VTL);
    if (!image_holds(vtl, 8) || i >= mem_load32(vtl + 4) || !image_holds(vtl + 8 + 4 * i, 4))
      break;
    const u32 cls = mem_load32(vtl + 8 + 4 * i);
    if (image_holds(cls, SCLASS_BYTES) && (mem_load32(cls + SCLASS_HASH) == class_hash ||
                                             mem_load32(cls + SCLASS_NATIVE_HASH) == class_hash)) {
      bound |= bind_entries(c, mem_load32(cls + SCLASS_METHODS), method_hash, nameless, binding,
                            METHODS_HEAD,
                            [&] { log_printf(c, FMT_METHOD_BOUND, class_name, method_name); });
    }
    guest_back_edge(c, METHODS_HEAD);
  }
  return bound ? 1 : 0;
}
GUEST_FUNCTION(script_register_method, 0x249b20)

// A heap that cannot give a binding record leaves that method unbound rather than building the
// binding at guest address 0 and registering it there.
void script_bind_method(GuestContext& c, u32 invoker_table, u32 member, u32 class_name,
                        u32 method_name) {
  if (mem_load32(SCRIPT_IMAGE) == 0) return;
  const u32 binding = heap_alloc(c, SBIND_BYTES);
  if (binding == 0) return;
  mem_store32(binding + SBIND_TABLE, SBIND_BASE_TABLE);
  mem_store32(binding + SBIND_TABLE, invoker_table);
  for (u32 w = 0; w < SBIND_MEMBER_BYTES; w += 4)
    mem_store32(binding + SBIND_MEMBER + w, mem_load32(EMPTY_MEMBER + w));
  native_binding_set_member(c, binding, member);
  script_register_method(c, class_name, method_name, binding);
}

// The member function: this adjustment, then a virtual slot of the object's table or a plain
// function. A binding is game data, but an image can name a record of its own as one: a target
// that is no translated function is refused with a line instead of stopping the program.
// The binding stays in v0 for a member that leaves it alone.
void native_binding_invoke(GuestContext& c, u32 binding, u32 object) {
  reg_set_u32(c, R_V0, binding);
  u32 self = object;
  const u32 function = cxx_pmf_resolve(binding + SBIND_MEMBER, self);
  if (!guest_function_exists(function)) {
    script_diag("method binding at 0x%08x leads to 0x%08x, which is no function", binding,
                function);
    return;
  }
  reg_set_u32(c, R_A0, self);
  ps2_call_tail(c, function);
}
GUEST_FUNCTION(native_binding_invoke, 0x12fad0, 0x139de0, 0x157760, 0x158fc0, 0x15a130, 0x15ac20,
               0x15dd70, 0x15e0a0, 0x194840,
               0x1678c0, 0x163a60, 0x1650a0, 0x165a40, 0x168010,
               0x164740, 0x17adc0, 0x197820, 0x2cb750, 0x2da870,
               0x29dbf0, 0x2a2bb0, 0x2a37a0,
               0x2b5b90, 0x2b92e0, 0x2b99a0, 0x2bd1c0,
               0x2c26d0, 0x2c5c60,
               0x2d1b80, 0x2d21a0, 0x2d9950, 0x2e10d0, 0x2e1890,
               0x2e1d10, 0x2e4c50, 0x2dff80,
               0x2c4620, 0x2c6500,
               0x2bf150,
               0x2ba610, 0x2ba9c0,
               0x2d6610,
               0x2cf990, 0x2cf800, 0x2d02e0,
               0x2acf00, 0x2bdc20,
               0x2c7160, 0x2c7c50, 0x2c8420)

// The member function's three words (this adjustment, slot or -1, function or table field),
// all read before the first is stored, so a source that overlaps the binding still copies whole.
void native_binding_set_member(GuestContext&, u32 binding, u32 member) {
  u32 words[3];
  for (u32 i = 0; i < 3; ++i) words[i] = mem_load32(member + 4 * i);
  for (u32 i = 0; i < 3; ++i) mem_store32(binding + SBIND_MEMBER + 4 * i, words[i]);
}
GUEST_FUNCTION(native_binding_set_member, 0x12fab0, 0x139dc0, 0x157740, 0x158fa0, 0x15a110,
               0x15ac00, 0x15dd50, 0x15e080, 0x194820,
               0x1678a0, 0x163a40, 0x165080, 0x165a20, 0x167ff0,
               0x164720, 0x17ada0, 0x197800, 0x2cb730, 0x2da850,
               0x29dbd0, 0x2a2b90, 0x2a3780,
               0x2b5b70, 0x2b92c0, 0x2b9980, 0x2bd1a0,
               0x2c26b0, 0x2c5c40,
               0x2d1b60, 0x2d2180, 0x2d9930, 0x2e10b0, 0x2e1870,
               0x2e1cf0, 0x2e4c30, 0x2dff60,
               0x2c4600, 0x2c64e0,
               0x2bf130,
               0x2ba5f0, 0x2ba9a0,
               0x2d65f0,
               0x2cf970, 0x2cf7e0, 0x2d02c0,
               0x2acee0, 0x2bdc00,
               0x2c7140, 0x2c7c30, 0x2c8400)

}  // namespace guest
