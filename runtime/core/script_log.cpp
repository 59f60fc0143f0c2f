// Script log (PS2_SCRIPTLOG): the game's script natives by name, from their registration on,
// and the calls that reach them.
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "runtime/core/diagnostics.h"
#include "runtime/core/memory.h"
#include "runtime/core/pump.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"

// -1 until the environment has been looked at, then 0 for off or 1 for on.
int script_log_active = -1;

namespace {

constexpr u32 SCRIPT_NATIVES_MAX = 2048;
constexpr u32 GUEST_CSTR_MAX = 64;  // the NUL must come within this many bytes
constexpr u32 SCRIPT_LINES_MAX = 20000;
constexpr u32 SAU_CALL_LINES_MAX = 200000;
constexpr u32 SAU_RESULT_LINES_MAX = 200;

// The name is copied out of guest RAM, so later changes there do not affect the log.
struct ScriptNative {
  u32 code;
  char name[GUEST_CSTR_MAX];
};

ScriptNative g_natives[SCRIPT_NATIVES_MAX];
u32 g_native_count = 0;
// Maps a native's code address to its position in g_natives. Being a local static, the map is
// built at first use.
std::unordered_map<u32, u32>& native_index() {
  static std::unordered_map<u32, u32> map;
  return map;
}
char g_prev_text[160] = "";
host::DiagLimit g_script_lines(SCRIPT_LINES_MAX);
host::DiagLimit g_sau_call_lines(SAU_CALL_LINES_MAX);
host::DiagLimit g_sau_result_lines(SAU_RESULT_LINES_MAX);
u32 g_last_enter_pc = 0;

const ScriptNative* native_find(u32 pc) {
  auto& index = native_index();
  auto it = index.find(pc);
  return it == index.end() ? nullptr : &g_natives[it->second];
}

}  // namespace

const char* guest_cstr(u32 address) {
  // Refuses addresses whose offset in RAM lies below 1 MiB (0x000fffff fails, 0x00100000 passes),
  // which also covers null and small integers passed as arguments.
  if ((address & 0x1f00000) == 0 || !g_ram) return nullptr;
  const u32 offset = address & (RAM_SIZE - 1);
  const char* text = reinterpret_cast<const char*>(g_ram + offset);
  // Never past the end of RAM: a text that runs into it has no terminator there.
  const u32 limit = RAM_SIZE - offset < GUEST_CSTR_MAX ? RAM_SIZE - offset : GUEST_CSTR_MAX;
  for (u32 i = 0; i < limit; ++i) {
    const u8 ch = u8(text[i]);
    // An empty text counts as no text. The pointer returned leads into guest RAM itself, so it
    // holds only while the guest leaves those bytes alone.
    if (ch == 0) return i >= 1 ? text : nullptr;
    if (ch < 32 || ch > 126) return nullptr;
  }
  return nullptr;
}

void script_log_hook(GuestContext& c, int kind) {
  if (script_log_active < 0) script_log_active = host::env_set("PS2_SCRIPTLOG") ? 1 : 0;
  if (!script_log_active) return;
  const u32 a0 = reg_u32(c, R_A0), a1 = reg_u32(c, R_A1), a2 = reg_u32(c, R_A2);
  // Kind 1 registers a native: a0 is its name, a1 its code address. Once the table is full, such
  // calls fall through and are logged like the other kinds.
  if (kind == 1 && g_native_count < SCRIPT_NATIVES_MAX) {
    const char* name = guest_cstr(a0);
    if (!name) return;
    if (a1 < 0x100000 || a1 > 0x5fffff) return;
    // The first name registered for an address stays.
    if (native_find(a1)) return;
    ScriptNative& n = g_natives[g_native_count];
    n.code = a1;
    std::snprintf(n.name, sizeof n.name, "%s", name);
    native_index().emplace(a1, g_native_count);
    ++g_native_count;
    return;
  }
  const char* first = guest_cstr(a0);
  const char* second = guest_cstr(a1);
  char text[sizeof g_prev_text];
  std::snprintf(text, sizeof text, "%d %s %s", kind, first ? first : "-", second ? second : "-");
  // a2 is not part of the compared text, so consecutive calls that differ only in a2 give one
  // line. Repeats return before the line limit is asked.
  if (std::strcmp(text, g_prev_text) == 0) return;
  std::memcpy(g_prev_text, text, sizeof text);
  if (!g_script_lines.take()) return;
  host::diag("[script] v%u %s a2=%08x\n", vblank_count.load(std::memory_order_relaxed), text, a2);
}

void script_log_enter(u32 pc) {
  const ScriptNative* n = native_find(pc);
  // Only consecutive entries to one native are merged: A, A, B, A logs A, B, A.
  if (!n || pc == g_last_enter_pc) return;
  g_last_enter_pc = pc;
  if (!g_sau_call_lines.take()) return;
  host::diag("[sau] v%u %s\n", vblank_count.load(std::memory_order_relaxed), n->name);
}

void script_log_exit(u32 pc, const GuestContext& c) {
  const ScriptNative* n = native_find(pc);
  // Results are logged just for names containing "Player" or "Respawn", case-sensitively. v0 and
  // v1 must already hold the routine's results.
  if (!n || (!std::strstr(n->name, "Player") && !std::strstr(n->name, "Respawn"))) return;
  if (!g_sau_result_lines.take()) return;
  host::diag("[sau] v%u %s -> v0=%08x v1=%08x\n", vblank_count.load(std::memory_order_relaxed),
             n->name, reg_u32(c, R_V0), reg_u32(c, R_V1));
}

// The count and the index are cleared together, because the index holds positions in g_natives.
// Setting -1 makes the next hook read the environment again.
void script_log_reset() {
  script_log_active = -1;
  g_native_count = 0;
  native_index().clear();
  g_prev_text[0] = 0;
  g_last_enter_pc = 0;
}
