// What the files of the script system share and nothing else needs: the game's log formats, the
// limits that keep an untrusted image inside guest RAM, the interpreter's internal entry and a
// helper of natives.
#pragma once
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/system/system.h"

namespace guest {

// Log formats and texts of the game's executable.
constexpr u32 FMT_SCRIPT_VERSION = 0x3829b0;
constexpr u32 FMT_SCRIPT_LOADED_A = 0x382a00;
constexpr u32 FMT_SCRIPT_LOADED_B = 0x382a60;
constexpr u32 FMT_NO_RESOLVER = 0x382ad0;
constexpr u32 FMT_NO_BIND_CALLBACK = 0x382b20;
constexpr u32 FMT_NOT_CREATED = 0x382b70;
constexpr u32 FMT_SNAPSHOT = 0x382bb0;
constexpr u32 FMT_SNAPSHOT_DONE = 0x382be0;
constexpr u32 TEXT_BOUND_FUNCTION = 0x382be8;  // script function run on a newly bound instance
constexpr u32 FMT_NO_NATIVE_OBJECT = 0x382cf0;
constexpr u32 FMT_NATIVE_BOUND = 0x382d20;
constexpr u32 FMT_METHOD_BOUND = 0x382d60;

// The interpreter's loop head, for the loop-budget hook and the watchdog.
constexpr u32 SCRIPT_LOOP_HEAD = 0x248430;

// [address, address + bytes) lies wholly in guest RAM above the page at address 0: no script
// data lies there, so an address in the page follows a word of 0 and names nothing.
inline bool script_in_ram(u32 address, u64 bytes) {
  return address >= NULL_PAGE_END && address < RAM_SIZE && bytes <= RAM_SIZE - address;
}

// One "[script]" diagnostic line (limited in number) for data that the script system refuses.
void script_diag(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Where the loaded image lets the interpreter go: code from the image's first byte to the end of
// RAM, the value stack from the image's initial stack position to the end of script memory.
//
// Script memory, the STK data [STK + 4, + the header's size), is the script's own memory: it
// holds the script's globals, its instances with their members and suspend buffers, its requests
// and the value stack, and a reference names a record in it. Every variable a script reads or
// writes, every block it copies and every instance or request it names lies there (`holds`);
// nothing else is the script's (the image's header and tables, the run-time's memory below
// 0x80000, the rest of guest RAM). Without a usable image nothing is.
struct ScriptLimits {
  bool ok = false;
  u32 code_lo = 0;
  u32 mem_lo = ~0u;  // script memory [mem_lo, stack_hi)
  u32 stack_lo = 0, stack_hi = 0;
  bool holds(u32 address, u64 bytes) const {
    return address >= mem_lo && u64(address) + bytes <= stack_hi;
  }
};
ScriptLimits script_limits();
// [address, address + bytes) lies in the loaded image's script memory (ScriptLimits::holds).
inline bool script_memory_holds(u32 address, u64 bytes) {
  return script_limits().holds(address, bytes);
}
// The record of a ScriptInstance at `instance` lies in script memory, with a line naming `what`
// when it does not (the null instance has no line: it names nothing).
bool script_instance_held(u32 instance, const char* what);
// The instance a reference a script passes (to a native, a binding, a call) names: one the
// image lists (`script_instance_listed`), else 0. A reference off the words' alignment names
// none (the game would round it into an instance's record), nor does one the image does not
// list; each with one line naming `what`. The null reference is 0 without a line.
u32 script_reference_instance(GuestContext& c, u32 reference, const char* what);

// Runs a function from `offset` bytes after `start` to its RET or SUSPEND; false when the script
// was stopped (bad image data). The caller has entered the frame and set the current instance.
bool script_run(GuestContext& c, u32 start, u32 offset);
// Forgets script nesting left behind by a guest thread that exited inside a script.
void script_nesting_reset();

// The next argument cell of the running native (the common step of every pop).
u32 script_pop_cell(GuestContext& c);
// Cell bits pushed at the stack top.
void script_push_cell(GuestContext& c, u32 bits);

// A native of the form (int, float, float): the three popped in order and handed to `service`.
template <typename Int>
void script_native_int_float2(GuestContext& c, void (*service)(GuestContext&, Int, f32, f32)) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  script_pop_float(c, frame.at(8));
  service(c, Int(mem_load32(frame.at(0))), mem_loadf(frame.at(4)), mem_loadf(frame.at(8)));
}
// A row of a table of natives to register: the name text in the game's executable and the
// native's guest entry.
struct ScriptNativeRow {
  u32 name;
  u32 native;
};

}  // namespace guest
