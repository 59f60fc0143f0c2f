// Compiled script images: the load (tag, version, relocation of every section), the binding of
// natives, native methods and static instances, then calls by name into the first static
// instance (plain and with typed argument values), its resume after a SUSPEND, and a broadcast.
//
// Input: u8 flags (bit 0: the image ends where guest RAM ends, else it starts at 0x100000; bit 1:
// bind the static instances through the resolver before the calls; bit 2: the image is a level
// pack's resource, see below), u8 name count (at most 8 are used), that many function names
// (each up to 31 bytes, ended by a NUL), with bit 2 a u32 of the bytes the pack read for the
// image, then the image as on disc (at most 64 KiB). Seeds are written by make_script_corpus.cpp.
//
// With bit 2 those bytes (no more than the image's) are noted as the resource directory notes a
// resource's: the load holds the image to them, and a change by the load in the bytes placed
// behind them (the rest of the input, then 0x400 zeroed bytes or the end of RAM) is a finding.
//
// The handler table maps the three jump instructions to NOP1: straight-line code cannot loop,
// and script calls nest at most 512 deep (a failed call ends its callers), so every input ends.
// A script that loops for ever is the game's own behaviour, not the image reader's. The natives
// bound here ("N0", "N1", "N2", the methods "NThing.M" through a binding record and "NThing.MT"
// as a plain native) pop their arguments as ints, floats, strings, vectors and instances, push
// one result, and one of them calls back into the script once (not again from inside that call).
// The script system keeps every access of the image inside guest RAM, so any access that reaches
// the I/O dispatch is a finding; and a script reaches only its own memory, so a change, from the
// load on, in the run-time's part of RAM (owned_memory.h: the C library's state, the SetSyscall
// table, the built tables...) or, with the image low, in the last 4 KiB of guest RAM is one too.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "guest/script/script.h"
#include "guest/system/system.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/owned_memory.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/script_asm.h"

namespace fuzz_script_detail {

constexpr size_t MAX_IMAGE = 0x10000, MAX_NAMES = 8, MAX_NAME = 31, BEHIND = 0x400;
constexpr u32 LOW_IMAGE = 0x100000, TEXTS = 0x1c0000, SCRATCH = 0x1d0000, VALUES = 0x1d1000;
constexpr u32 HEAP = 0x1e0000, HEAP_FREE_WORD = 0x1ffff0;
constexpr u32 OBJECT = 0x1f0000, BINDING = 0x1f1000, BINDING_TABLE = 0x1f1100;
// Stand-ins of the natives, the resolver, the bind callback and the pointer store.
constexpr u32 NATIVE_POP = 0x0f0000, NATIVE_NOTHING = 0x0f0010, NATIVE_CALLBACK = 0x0f0020;
constexpr u32 RESOLVER = 0x0f1000, BIND_CALLBACK = 0x0f1100;
constexpr u32 BINDING_INVOKE = 0x12fad0;  // native_binding_invoke
constexpr u32 STACK_TOP = 0x1800000;
constexpr u32 RAM_END_WATCHED = 0x1000;

// The game's log formats the script system prints with (texts of our own).
struct Format {
  u32 address;
  const char* text;
};
constexpr Format FORMATS[] = {
    {0x3829b0, "version %d, want %d\n"}, {0x382a00, "loaded %x, %u bytes\n"},
    {0x382a60, "%u classes, %u instances\n"}, {0x382ad0, "no resolver\n"},
    {0x382b20, "no bind callback\n"}, {0x382b70, "no object for %s\n"},
    {0x382bb0, "snapshot of %u\n"}, {0x382be0, "done\n"}, {0x382cf0, "no native object: %s\n"},
    {0x382d20, "native %s bound\n"}, {0x382d60, "method %s.%s bound\n"},
};

u32 text_next = TEXTS;
u32 text(const std::string& s) {
  const u32 at = text_next;
  mem_write_block(at, s.c_str(), s.size() + 1);
  text_next += u32(s.size() + 16) & ~7u;
  return at;
}

u32 first_instance = 0, callback_name = 0;
bool in_callback = false;

// One result cell, when it still lies in guest RAM (natives of the game push without a check).
void push_result(GuestContext& c, s32 v) {
  if (mem_load32(guest::VM_TOP) <= RAM_SIZE - 4) guest::script_push_int(c, v);
}

// Pops every argument, each as another kind of value.
void pop_arguments(GuestContext& c) {
  const s32 n = s32(mem_load32(guest::SCRIPT_ARG_COUNT));
  for (s32 i = 0; i < n && i < 8; ++i) {
    switch (i % 6) {
      case 0: guest::script_pop_int(c, SCRATCH); break;
      case 1: guest::script_pop_float(c, SCRATCH); break;
      case 2: guest::script_pop_string(c, SCRATCH); break;
      case 3: guest::script_pop_vector(c, SCRATCH); break;
      case 4: guest::script_pop_instance(c, SCRATCH); break;
      default: guest::script_pop_bool(c, SCRATCH); break;
    }
  }
}

void plant(GuestContext& c) {
  std::vector<test::Op> order;
  for (u32 i = 0; i < test::OP_COUNT; ++i) {
    const test::Op op = test::Op(i);
    const bool jump = op == test::Op::JT || op == test::Op::JF || op == test::Op::JMP;
    order.push_back(jump ? test::Op::NOP1 : op);
  }
  order.push_back(test::Op::NOP1);  // opcode 63 too names a handler
  test::script_plant_handlers(order);
  test::script_plant_value_forms();
  for (const Format& f : FORMATS) mem_write_block(f.address, f.text, std::strlen(f.text) + 1);
  // The trace-marker lists and their nodes.
  for (u32 a = guest::SCRIPT_TRACE_ACTIVE; a < guest::SCRIPT_TRACE_NODES + 16 * 32; a += 4)
    mem_store32(a, 0);
  for (u32 i = 0; i < 32; ++i)
    guest::dlist_push_back(c, guest::SCRIPT_TRACE_FREE, guest::SCRIPT_TRACE_NODES + 16 * i);
  mem_store32(HEAP_FREE_WORD, 0xf000);
  guest::heap_set_arena(c, HEAP, HEAP_FREE_WORD);
  // A native-method binding: invoker table, then the member function (the plain native).
  mem_store32(BINDING, BINDING_TABLE);
  mem_store32(BINDING + 4, 0);
  mem_store32(BINDING + 8, 0xffffffff);
  mem_store32(BINDING + 12, NATIVE_POP);
  mem_store32(BINDING_TABLE + guest::SBIND_INVOKE_SLOT, BINDING_INVOKE);
  // Values for the call with arguments: int, float, bool, vector, instance.
  const u32 kinds[] = {guest::SVALUE_INT, guest::SVALUE_FLOAT, guest::SVALUE_BOOL,
                       guest::SVALUE_VECTOR, guest::SVALUE_INSTANCE};
  for (u32 k = 0; k < 5; ++k) {
    const u32 v = VALUES + guest::SVALUE_BYTES * k;
    mem_store32(v + guest::SVALUE_KIND, kinds[k]);
    for (u32 w = 0; w < 4; ++w) mem_store32(v + guest::SVALUE_DATA + 4 * w, 0x3f800000 + w);
  }
}

void install_stand_ins() {
  guest_function_override(NATIVE_POP, [](GuestContext& c) {
    pop_arguments(c);
    push_result(c, 1);
    reg_set_u32(c, R_V0, 1);
  });
  guest_function_override(NATIVE_NOTHING, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
  guest_function_override(NATIVE_CALLBACK, [](GuestContext& c) {
    pop_arguments(c);
    if (!in_callback && first_instance != 0 && callback_name != 0) {
      in_callback = true;
      guest::script_call(c, first_instance, callback_name);
      in_callback = false;
    }
    push_result(c, 2);
    reg_set_u32(c, R_V0, 1);
  });
  guest_function_override(RESOLVER, [](GuestContext& c) { reg_set_u32(c, R_V0, OBJECT); });
  guest_function_override(BIND_CALLBACK, [](GuestContext&) {});
}

}  // namespace fuzz_script_detail

int fuzz::one_input(const u8* data, size_t size) {
  using namespace fuzz_script_detail;
  static const bool once = [] {
    fuzz::runtime_once();
    install_stand_ins();
    return true;
  }();
  (void)once;
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  text_next = TEXTS;
  first_instance = callback_name = 0;

  fuzz::Input in(data, size);
  const u8 flags = in.byte();
  const size_t name_count = in.byte() % (MAX_NAMES + 1);
  std::vector<u32> names;
  for (size_t i = 0; i < name_count; ++i) {
    std::string name;
    while (!in.empty()) {
      const char ch = char(in.byte());
      if (ch == 0) break;
      if (name.size() < MAX_NAME) name += ch;
    }
    names.push_back(text(name));
  }
  const bool resource = (flags & 4) != 0;
  const u32 claimed = resource ? in.word() : 0;
  size_t n = 0;
  const u8* bytes = in.bytes(MAX_IMAGE, &n);
  const u32 image = (flags & 1) ? u32(RAM_SIZE - std::max<size_t>(n, 4)) & ~3u : LOW_IMAGE;
  std::memset(g_ram + RAM_SIZE - MAX_IMAGE - 16, 0, MAX_IMAGE + 16);
  mem_write_block(image, bytes, n);
  const u32 held = std::min<u64>(claimed, n);
  if (resource) guest::res_bytes_note(3, image, held);
  const fuzz::Watch behind(image, held, 0, u32(n) - held + BEHIND);

  guest::script_vm_reset(c);
  plant(c);
  const fuzz::IoTrap trap;
  // Nothing of the script's lies there: the run-time's memory, and the end of RAM.
  const fuzz::Watch runtime_memory(owned::END, 0, owned::END - owned::LIBC_STATE, 0);
  const fuzz::Watch ram_end(RAM_SIZE, 0, (flags & 1) ? 0 : RAM_END_WATCHED, 0);

  const u32 loaded = guest::script_load_image(c, image);
  if (resource && behind.changed()) std::abort();  // the load wrote past the image's bytes
  if (loaded == 1) {
    guest::script_register_native(c, text("N0"), NATIVE_POP);
    guest::script_register_native(c, text("N1"), NATIVE_NOTHING);
    guest::script_register_native(c, text("N2"), NATIVE_CALLBACK);
    guest::script_register_method(c, text("NThing"), text("M"), BINDING);
    guest::script_register_method(c, text("NThing"), text("MT"), NATIVE_POP);
    guest::script_set_object_resolver(c, RESOLVER);
    guest::script_set_bind_callback(c, BIND_CALLBACK);
    if (flags & 2) guest::script_bind_static_instances(c, 0);
    const u32 statics = mem_load32(guest::SCRIPT_STATICS);
    first_instance = mem_load32(statics) != 0 ? mem_load32(statics + 4) : 0;
    callback_name = names.empty() ? 0 : names[0];
    for (u32 name : names) {
      guest::script_call(c, first_instance, name);
      guest::script_resume(c, first_instance);
    }
    if (!names.empty()) {
      const u32 v = VALUES;
      const u32 step = guest::SVALUE_BYTES;
      guest::script_call_values(c, first_instance, names.back(),
                                {v, v + step, v + 2 * step, v + 3 * step, v + 4 * step});
      guest::script_resume(c, first_instance);
      guest::script_broadcast(c, names[0]);
    }
  }
  if (runtime_memory.changed() || ram_end.changed()) std::abort();  // outside the script's memory
  return 0;
}
