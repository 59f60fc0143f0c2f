// Timed routine libraries: the tag and version check and the relocation (directly, or through
// the data-pack load hook of routine resources), then the player over the accepted library:
// routines started by id for script owners and actors, updated for a bounded number of ticks,
// one owner's routine stopped half-way and the starts tried again.
//
// Input: u8 flags (bit 0: the library ends where guest RAM ends, else it starts at 0x100000;
// bit 1: load it through routine_library_load_hook; bit 2: the library is a level pack's
// resource, loaded through the hook, see below; bit 3, with bit 2: the resource is named by a
// second id too, whose object's hook runs after the first's), u8 ticks (1 + value % 64), f32 frame time,
// four starts of u32 routine id, u8 owner (1..4: a static instance of the owners' script image,
// else none), u8 actor (the same, for actor 0); with bit 2 a u32 of the bytes the pack read for
// the library; then the library as on disc (tag "RTN1", version 2, definition count and offset,
// definitions, track tables and parameter blocks; at most 64 KiB).
//
// With bit 2 those bytes (no more than the library's) are noted as the resource directory notes
// a resource's: the hook holds the library to them, so no input is skipped, and a change in the
// bytes placed behind them (the rest of the input, then 0x400 zeroed bytes or the end of RAM)
// by the load or the routines is a finding. With bit 3 so is a second id's hook that answers
// otherwise than the first's, holds another library or writes into the library
// (fuzz::second_id_takes_the_first).
//
// The handler table is the game's 25 command types with the four default handlers (random wait,
// call the owner, actor sound, finish) and the game's own installed for fourteen of them (the
// conditions on a run's actors and on the players, the group tally, the player sound); types
// 0x1000, 0x1001 and 0x1003 run a condition whose result is bit (tick mod 32) of the command's
// parameter, 0x2000 an action. Routine libraries are bounded by guest RAM, so any access that
// reaches the I/O dispatch is a finding.
//
// A library carries no size: relocation writes wherever its definition and track table offsets
// lead in guest RAM, as the game does, and a library that leads it over the player's own records
// (its slot pointers) makes the player follow what it wrote there. That is the game's behaviour
// inside guest memory, so the target keeps its records out of the way: it skips libraries whose
// definitions or track tables leave the library's window (0x100000..0x180000, or from the
// library to the end of RAM) and the cleared memory below 0x100000.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/script_asm.h"

namespace fuzz_routines_detail {

constexpr size_t MAX_LIBRARY = 0x10000, BEHIND = 0x400;
constexpr u32 LOW_LIBRARY = 0x100000, LOW_WINDOW_END = 0x180000, SCRATCH_END = 0x100000;
constexpr u32 OWNER_IMAGE = 0x1c0000, PARAMS = 0x1f0000;
constexpr u32 RESOURCE = 0x1f0100, SECOND_RESOURCE = 0x1f0140;
constexpr u32 COND_FN = 0x0f4000, ACTION_FN = 0x0f4100, SOUND_START = 0x24d950;
constexpr u32 STACK_TOP = 0x1800000;
// Game data: the handler table, the library tag, log formats and the owners' function names.
constexpr u32 HANDLER_TABLE = 0x35e170;
// The comparisons' case tables: the case addresses of the float and the integer comparison.
constexpr u32 FLOAT_CASES = 0x382940, INT_CASES = 0x382960;
constexpr u32 FLOAT_CASE_ADDRESSES[] = {0x246d30, 0x246d48, 0x246d60, 0x246d78, 0x246d90, 0x246da8};
constexpr u32 INT_CASE_ADDRESSES[] = {0x246e00, 0x246e10, 0x246e20, 0x246e30, 0x246e40, 0x246e50};
constexpr u32 DEFAULT_WAIT = 0x2463e0, DEFAULT_CALL_OWNER = 0x2464b0,
              DEFAULT_ACTOR_SOUND = 0x246560, DEFAULT_FINISH = 0x2465e0;
constexpr u32 TYPES[25] = {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006,
                           0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007,
                           0x3000, 0x3001, 0x3002, 0x3003, 0x3004,
                           0x4000, 0x4001, 0x4002, 0x4003, 0x4004};
const std::pair<u32, const char*> TEXTS[] = {
    {0x3828b0, "RTN1"},    {0x3828c0, "bad routine tag\n"}, {0x3828f0, "bad routine version\n"},
    {0x3828a8, "OnDone"},  {0x382888, "OnCue0"}, {0x382890, "OnCue1"}, {0x382898, "OnCue2"},
    {0x3828a0, "OnCue3"},  {0x3829b0, "version %d, want %d\n"},
    {0x382cf0, "no native object: %s\n"}};

u32 tick = 0;
std::vector<u8> owner_image;
std::vector<u32> owners;  // the owner image's static instances, relocated

// The owners: one class whose functions count their calls in globals, four static instances
// (the first with a native object).
void build_owner_image() {
  auto counter = [](s32 global) {
    return test::ScriptCode()
        .op(test::Op::LOAD, global, test::GLOBAL)
        .op(test::Op::INC)
        .op(test::Op::STORE, global, test::GLOBAL)
        .ret(1, 0);
  };
  test::ScriptImageDesc desc;
  test::ScriptClassDesc cls;
  cls.name = "Owner";
  cls.native_name = "NOwner";
  cls.states.push_back({{"OnDone", counter(0)}, {"OnCue0", counter(4)}, {"OnCue1", counter(8)},
                        {"OnCue2", counter(12)}, {"OnCue3", counter(16)}});
  desc.classes.push_back(cls);
  for (u32 i = 0; i < 4; ++i) {
    test::ScriptInstanceDesc o;
    o.name = "owner" + std::to_string(i);
    o.native = i == 0 ? 0x1f0200 : 0;
    desc.instances.push_back(o);
  }
  const test::ScriptImage img = test::build_script_image(OWNER_IMAGE, desc);
  owner_image = img.bytes;
  owners = img.instances;
}

void install_stand_ins() {
  guest_function_override(COND_FN, [](GuestContext& c) {
    const u32 command = mem_load32(reg_u32(c, R_A0) + guest::RCTX_COMMAND);
    reg_set_u32(c, R_V0, (mem_load32(command + guest::RCMD_PARAM) >> (tick & 31)) & 1);
  });
  guest_function_override(ACTION_FN, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
  guest_function_override(SOUND_START, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
}

void plant(GuestContext& c) {
  for (u32 i = 0; i < 25; ++i) {
    u32 fallback = 0;
    if (TYPES[i] == 0x1002) fallback = DEFAULT_WAIT;
    if (TYPES[i] == 0x3001) fallback = DEFAULT_CALL_OWNER;
    if (TYPES[i] == 0x3002) fallback = DEFAULT_ACTOR_SOUND;
    if (TYPES[i] == 0x3000) fallback = DEFAULT_FINISH;
    mem_store32(HANDLER_TABLE + 12 * i, TYPES[i]);
    mem_store32(HANDLER_TABLE + 12 * i + 4, fallback);
  }
  for (const auto& [at, s] : TEXTS) mem_write_block(at, s, std::strlen(s) + 1);
  for (u32 i = 0; i < 6; ++i) {
    mem_store32(FLOAT_CASES + 4 * i, FLOAT_CASE_ADDRESSES[i]);
    mem_store32(INT_CASES + 4 * i, INT_CASE_ADDRESSES[i]);
  }
  test::script_plant_handlers();
  test::script_plant_value_forms();
  guest::script_vm_reset(c);
  mem_write_block(OWNER_IMAGE, owner_image.data(), owner_image.size());
  guest::script_load_image(c, OWNER_IMAGE);
  mem_store32(0x3991bc, 12345);  // the random generator's seed
  guest::routine_module_init(c);
  guest::game_trigger_handlers_install(c);
  guest::routine_register_handler(c, 0x1000, COND_FN);
  guest::routine_register_handler(c, 0x1001, COND_FN);
  guest::routine_register_handler(c, 0x1003, COND_FN);
  guest::routine_register_handler(c, 0x2000, ACTION_FN);
}

// Whether relocation of the library would write only inside its window or the cleared memory
// below it (the same walk as routine_library_relocate).
bool relocation_stays_home(u32 library, u32 window_end) {
  const NullPageQuiet own;  // the target's own walk, which follows offsets of 0 to address 0
  auto home = [&](u64 at, u64 bytes) {
    return at + bytes <= SCRATCH_END || (at >= library && at + bytes <= window_end);
  };
  const u32 raw = mem_load32(library + guest::RLIB_DEFS);
  const u64 defs = raw != 0 ? u64(u32(raw + library)) : 0;
  const u32 count = mem_load32(library + guest::RLIB_DEF_COUNT);
  for (u64 d = 0; d < count; ++d) {
    const u64 def = defs + guest::RDEF_BYTES * d;
    if (def + guest::RDEF_BYTES > RAM_SIZE) break;
    if (!home(def, guest::RDEF_BYTES)) return false;
    const u32 t = mem_load32(u32(def) + guest::RDEF_TRACKS);
    const u64 tracks = t != 0 ? u64(u32(t + library)) : 0;
    const u32 n = std::min(mem_load32(u32(def) + guest::RDEF_TRACK_COUNT), guest::RTRACK_MAX);
    if (n != 0 && tracks + u64(guest::RTRACK_BYTES) * n <= RAM_SIZE &&
        !home(tracks, u64(guest::RTRACK_BYTES) * n))
      return false;
  }
  return true;
}

}  // namespace fuzz_routines_detail

int fuzz::one_input(const u8* data, size_t size) {
  using namespace fuzz_routines_detail;
  static const bool once = [] {
    fuzz::runtime_once();
    install_stand_ins();
    build_owner_image();
    return true;
  }();
  (void)once;
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  tick = 0;

  fuzz::Input in(data, size);
  const u8 flags = in.byte();
  const u32 ticks = 1 + in.byte() % 64;
  const f32 frame_time = f32_from_bits(in.word());
  struct Start {
    u32 id, owner, actor;
  } starts[4];
  auto instance = [](u8 k) { return k >= 1 && k <= 4 ? owners[k - 1] : 0u; };
  for (Start& s : starts) {
    s.id = in.word();
    s.owner = instance(in.byte());
    s.actor = instance(in.byte());
  }
  const bool resource = (flags & 4) != 0;
  const u32 claimed = resource ? in.word() : 0;
  size_t n = 0;
  const u8* bytes = in.bytes(MAX_LIBRARY, &n);
  // At the end of RAM the header's 20 bytes lie in RAM whatever the input's length.
  const u32 library = (flags & 1) ? u32(RAM_SIZE - std::max<size_t>(n, 20)) & ~3u : LOW_LIBRARY;
  std::memset(g_ram + RAM_SIZE - MAX_LIBRARY - 16, 0, MAX_LIBRARY + 16);
  mem_write_block(library, bytes, n);
  plant(c);

  const fuzz::IoTrap trap;
  const u32 held = u32(std::min<u64>(claimed, n));
  if (resource) guest::res_bytes_note(3, library, held);
  const fuzz::Watch behind(library, held, 0, u32(n) - held + BEHIND);
  const u32 window_end = (flags & 1) ? RAM_SIZE : LOW_WINDOW_END;
  if (!resource && !relocation_stays_home(library, window_end)) {
    return 0;
  }
  u32 accepted;
  if (flags & 6) {
    mem_store32(RESOURCE + 20, library);
    accepted = guest::routine_library_load_hook(c, RESOURCE);
    if (resource && (flags & 8) != 0 && accepted != 0)
      fuzz::second_id_takes_the_first(library, held, RESOURCE, SECOND_RESOURCE, accepted, [&] {
        mem_store32(SECOND_RESOURCE + 20, library);
        return guest::routine_library_load_hook(c, SECOND_RESOURCE);
      }, {20});
  } else {
    accepted = guest::routine_library_check(c, library);
    if (accepted) guest::routine_library_relocate(c, library);
  }
  if (accepted) {
    guest::routine_add_library(c, library);
    auto start_all = [&] {
      for (const Start& s : starts) {
        mem_store32(PARAMS + guest::RSTART_ID, s.id);
        mem_store32(PARAMS + guest::RSTART_OWNER, s.owner);
        mem_store32(PARAMS + 8, s.actor);
        for (u32 k = 12; k < guest::RSTART_BYTES; k += 4) mem_store32(PARAMS + k, 0);
        guest::routine_start(c, PARAMS);
      }
    };
    start_all();
    for (tick = 0; tick < ticks; ++tick) {
      guest::routine_update_all(c, frame_time);
      if (tick == ticks / 2) {
        guest::routine_stop_owner(c, starts[0].owner);
        start_all();
      }
    }
  }
  if (resource && behind.changed()) std::abort();  // the load or routines wrote past its bytes
  return 0;
}
