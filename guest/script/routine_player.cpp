// The timed routine player: up to four data-defined routines run at once for a script instance
// (the owner) and four actors. Each routine's tracks carry an arm condition, a fire condition and
// an action; at every tick at most one armed track fires, otherwise the idle action runs, and a
// continue condition ends the routine. Commands go through a 25-entry handler table of the
// game's executable, where the game registers its own condition handlers.
//
// Routine libraries (the trigger definitions) are resource data. Their load hook checks every
// table, command and parameter block the relocation reaches against the bytes the library came
// with (res_bytes_left) before anything is relocated, and refuses the library whole otherwise.
// At run time the tables and blocks are read only inside the bytes that hold them (a definition
// whose track table leaves them runs without tracks, a parameter block outside them is not read),
// a definition's tracks are bounded by the 32 bits of the track masks, and an actor index by the
// four actors of a run.
#include <algorithm>
#include <vector>

#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script_internal.h"
#include "runtime/core/jump_cases.h"
#include "runtime/host/diag.h"

namespace guest {

namespace routine_detail {

constexpr u32 RT_SLOTS = ROUTINE_PLAYER + RPLAYER_BYTES;  // the four RoutineSlots
// The handler table: command type, default handler, registered handler.
constexpr u32 RT_HANDLER_TABLE = 0x35e170, RT_HANDLER_COUNT = 25;
constexpr u32 RT_HANDLER_TYPE = 0, RT_HANDLER_DEFAULT = 4, RT_HANDLER_REGISTERED = 8,
              RT_HANDLER_BYTES = 12;
// Texts and tables of the game's executable.
constexpr u32 RT_FINISHED_FUNCTION = 0x3828a8;  // the owner's notice when its routine ends
constexpr u32 RT_OWNER_FUNCTIONS[] = {0x382888, 0x382890, 0x382898, 0x3828a0};
constexpr u32 RT_LIBRARY_TAG = 0x3828b0, RT_FMT_BAD_TAG = 0x3828c0, RT_FMT_BAD_VERSION = 0x3828f0;
constexpr u32 RT_FLOAT_COMPARISONS = 0x382940, RT_INT_COMPARISONS = 0x382960,
              RT_COMPARISON_COUNT = 6;
// The bodies of the two comparison functions, where their case addresses lie.
constexpr u32 RT_FLOAT_COMPARE_ENTRY = 0x246d10, RT_INT_COMPARE_ENTRY = 0x246de0;
constexpr u32 RT_INT_COMPARE_END = 0x246e70;
// Loop heads for the loop-budget hook.
constexpr u32 RT_UPDATE_HEAD = 0x246060, RT_START_HEAD = 0x246100, RT_ARM_HEAD = 0x2468e0;
constexpr u32 RT_TICK_HEAD = 0x246780, RT_RELOCATE_HEAD = 0x246ac0;

// A track's wait time that no random wait has drawn since the track was armed: negative zero,
// which reads as the 0.0 of a cleared run (a draw that gives it, a wait of no time, is only drawn
// again).
constexpr u32 RT_WAIT_UNDRAWN = 0x80000000;

inline u32 rt_slot_at(u32 player, u32 i) { return mem_load32(player + RPLAYER_SLOTS + 4 * i); }
inline u32 rt_run_of(u32 slot) { return slot + RSLOT_RUN; }
inline u32 rt_def_of(u32 run) { return mem_load32(run + RRUN_DEF); }

// The tracks a table at `tracks` has room for in the bytes that hold it (none at 0, in the page
// at address 0 or outside guest RAM).
inline u32 rt_tracks_room(u32 tracks) {
  return tracks < NULL_PAGE_END || tracks >= RAM_SIZE ? 0 : res_bytes_left(tracks) / RTRACK_BYTES;
}
// Tracks of a definition that the masks can tell apart; none when its track table has no room
// for them (`room`, of its table).
inline u32 rt_track_count(u32 def, u32 room) {
  const u32 n = std::min(mem_load32(def + RDEF_TRACK_COUNT), RTRACK_MAX);
  return n <= room ? n : 0;
}
inline u32 rt_track_count(u32 def) {
  return rt_track_count(def, rt_tracks_room(mem_load32(def + RDEF_TRACKS)));
}

// The parameter block of the running command; false when its `bytes` do not lie in the bytes
// that hold it (or in guest RAM above the page at address 0).
bool rt_block(u32 context, u32 bytes, u32& block) {
  block = mem_load32(mem_load32(context + RCTX_COMMAND) + RCMD_PARAM);
  if (block >= NULL_PAGE_END && block < RAM_SIZE && bytes <= res_bytes_left(block)) return true;
  script_diag("routine command: parameter block 0x%08x lies outside its library or guest RAM",
              block);
  return false;
}

// Runs one command with a context in the frame; track -1 for the routine-level commands.
u32 rt_run_command_in_frame(GuestContext& c, u32 run, u32 command, s32 track, f32 frame_time) {
  GuestFrame frame(c, RCTX_BYTES);
  const u32 context = frame.at(0);
  mem_store32(context + RCTX_RUN, run);
  mem_store32(context + RCTX_TRACK, u32(track));
  mem_storef(context + RCTX_FRAME_TIME, frame_time);
  return routine_run_command(c, run, command, context);
}

// The command types whose parameter is an offset to a parameter block.
constexpr u32 RT_BLOCK_TYPES[] = {0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x2001,
                                  0x2002, 0x2003, 0x2005, 0x2007, 0x3001, 0x3002,
                                  0x3003, 0x3004, 0x4002, 0x4003, 0x4004};
bool rt_has_parameter_block(u32 type) {
  for (u32 t : RT_BLOCK_TYPES)
    if (t == type) return true;
  return false;
}

// The comparisons lie in their function in the order less, less or equal, equal, not equal,
// greater or equal, greater; the table of the executable maps an operator to one of those case
// addresses (placed by jump_case_rank).

}  // namespace routine_detail

using namespace routine_detail;

// ---- the player ----

void routine_module_init(GuestContext& c) {
  routine_player_init(c);
  routine_handlers_reset(c);
}
GUEST_FUNCTION(routine_module_init, 0x245ec0)

void routine_player_init(GuestContext& c) {
  const u32 p = ROUTINE_PLAYER;
  mem_store32(p + RPLAYER_SERIAL, 1);
  mem_store32(p + RPLAYER_LIB_COUNT, 0);
  routine_player_end_runs(c);
}
GUEST_FUNCTION(routine_player_init, 0x245ef0)

void routine_player_end_runs(GuestContext&) {
  const u32 p = ROUTINE_PLAYER;
  mem_store32(p + RPLAYER_ACTIVE, 0);
  mem_store32(p + RPLAYER_FREE, ROUTINE_SLOT_COUNT);
  for (u32 i = 0; i < ROUTINE_SLOT_COUNT; ++i) {
    const u32 slot = RT_SLOTS + RSLOT_BYTES * i;
    mem_store32(p + RPLAYER_SLOTS + 4 * i, slot);
    mem_store32(slot + RSLOT_POSITION, i);
  }
}

u32 routine_library_capacity(GuestContext&) { return ROUTINE_LIBRARY_MAX; }
GUEST_FUNCTION(routine_library_capacity, 0x245f60)

u32 routine_add_library(GuestContext&, u32 library) {
  const u32 n = mem_load32(ROUTINE_PLAYER + RPLAYER_LIB_COUNT);
  if (n >= ROUTINE_LIBRARY_MAX) return 0;
  mem_store32(ROUTINE_PLAYER + RPLAYER_LIBS + 4 * n, library);
  mem_store32(ROUTINE_PLAYER + RPLAYER_LIB_COUNT, n + 1);
  return 1;
}
GUEST_FUNCTION(routine_add_library, 0x245f70)

void routine_register_handler(GuestContext& c, u32 type, u32 handler) {
  routine_handler_set(c, type, handler);
}
GUEST_FUNCTION(routine_register_handler, 0x245fc0)

void routine_update_all(GuestContext& c, f32 frame_time) {
  routine_player_update(c, ROUTINE_PLAYER, frame_time);
}
GUEST_FUNCTION(routine_update_all, 0x245fd0)

u32 routine_start(GuestContext& c, u32 params) {
  return routine_player_start(c, ROUTINE_PLAYER, params) != 0 ? 1 : 0;
}
GUEST_FUNCTION(routine_start, 0x245fe0)

// The release itself comes at the next update, after the routine has run once more.
u32 routine_stop_owner(GuestContext&, u32 owner) {
  const u32 p = ROUTINE_PLAYER;
  for (u32 i = 0; i < mem_load32(p + RPLAYER_ACTIVE) && i < ROUTINE_SLOT_COUNT; ++i) {
    const u32 slot = rt_slot_at(p, i);
    if (mem_load32(rt_run_of(slot) + RRUN_OWNER) == owner) {
      mem_store8(slot + RSLOT_RELEASE, 1);
      return 1;
    }
  }
  return 0;
}
GUEST_FUNCTION(routine_stop_owner, 0x246010)

// A released slot takes the last running slot's place, so the same position is visited again.
void routine_player_update(GuestContext& c, u32 player, f32 frame_time) {
  u32 i = 0;
  while (i < mem_load32(player + RPLAYER_ACTIVE) && i < ROUTINE_SLOT_COUNT) {
    const u32 slot = rt_slot_at(player, i);
    routine_run_update(c, rt_run_of(slot), frame_time);
    if (mem_load8(slot + RSLOT_RELEASE) != 0)
      routine_player_release(c, player, slot);
    else
      ++i;
    guest_back_edge(c, RT_UPDATE_HEAD);
  }
}
GUEST_FUNCTION(routine_player_update, 0x246060)

u32 routine_player_start(GuestContext& c, u32 player, u32 params) {
  const u32 active = mem_load32(player + RPLAYER_ACTIVE);
  if (active >= ROUTINE_SLOT_COUNT) return 0;
  const u32 slot = rt_slot_at(player, active);
  const u32 run = rt_run_of(slot);
  mem_store8(slot + RSLOT_RELEASE, 0);
  routine_run_clear(c, run);
  mem_store32(run + RRUN_SERIAL, mem_load32(player + RPLAYER_SERIAL));
  for (u32 k = 0; k < RSTART_BYTES; k += 4) mem_store32(run + RRUN_ID + k, mem_load32(params + k));

  const u32 id = mem_load32(params + RSTART_ID);
  u32 found = 0;
  const u32 libraries = mem_load32(player + RPLAYER_LIB_COUNT);
  for (u32 l = 0; l < libraries && l < ROUTINE_LIBRARY_MAX && found == 0; ++l) {
    const u32 library = mem_load32(player + RPLAYER_LIBS + 4 * l);
    // A library that no resource held (its data word 0) has no definitions.
    if (library == 0 || res_bytes_left(library) < RLIB_DEFS + 4) continue;
    const u64 end = u64(library) + res_bytes_left(library);
    const u32 defs = mem_load32(library + RLIB_DEFS);
    const s32 count = s32(mem_load32(library + RLIB_DEF_COUNT));
    for (s32 d = 0; d < count; ++d) {
      const u64 def = u64(defs) + u64(RDEF_BYTES) * u64(d);
      if (def < library || def + RDEF_BYTES > end) break;
      if (mem_load32(u32(def) + RDEF_ID) == id) {
        found = u32(def);
        break;
      }
      guest_back_edge(c, RT_START_HEAD);
    }
  }
  if (found == 0) return 0;
  mem_store32(run + RRUN_DEF, found);
  if (mem_load32(found + RDEF_IMMEDIATE) == 0) routine_run_schedule(c, run);
  mem_store32(player + RPLAYER_ACTIVE, active + 1);
  mem_store32(player + RPLAYER_FREE, mem_load32(player + RPLAYER_FREE) - 1);
  mem_store32(player + RPLAYER_SERIAL, mem_load32(player + RPLAYER_SERIAL) + 1);
  return slot;
}
GUEST_FUNCTION(routine_player_start, 0x246100)

void routine_player_release(GuestContext&, u32 player, u32 slot) {
  const u32 active = mem_load32(player + RPLAYER_ACTIVE) - 1;
  mem_store32(player + RPLAYER_ACTIVE, active);
  mem_store32(player + RPLAYER_FREE, mem_load32(player + RPLAYER_FREE) + 1);
  const u32 last = mem_load32(player + RPLAYER_SLOTS + 4 * active);
  if (last != slot) {
    const u32 position = mem_load32(slot + RSLOT_POSITION);
    mem_store32(player + RPLAYER_SLOTS + 4 * position, last);
    mem_store32(last + RSLOT_POSITION, position);
    mem_store32(player + RPLAYER_SLOTS + 4 * active, slot);
  }
  mem_store32(slot + RSLOT_POSITION, active);
}
GUEST_FUNCTION(routine_player_release, 0x246260)

// ---- the handler table ----

void routine_handlers_reset(GuestContext&) {
  for (u32 i = 0; i < RT_HANDLER_COUNT; ++i)
    mem_store32(RT_HANDLER_TABLE + RT_HANDLER_BYTES * i + RT_HANDLER_REGISTERED, 0);
}
GUEST_FUNCTION(routine_handlers_reset, 0x2462d0)

void routine_handler_set(GuestContext&, u32 type, u32 handler) {
  for (u32 i = 0; i < RT_HANDLER_COUNT; ++i) {
    const u32 entry = RT_HANDLER_TABLE + RT_HANDLER_BYTES * i;
    if (mem_load32(entry + RT_HANDLER_TYPE) == type) {
      mem_store32(entry + RT_HANDLER_REGISTERED, handler);
      return;
    }
  }
}
GUEST_FUNCTION(routine_handler_set, 0x246320)

u32 routine_handler_find(GuestContext&, u32 type) {
  for (u32 i = 0; i < RT_HANDLER_COUNT; ++i) {
    const u32 entry = RT_HANDLER_TABLE + RT_HANDLER_BYTES * i;
    if (mem_load32(entry + RT_HANDLER_TYPE) != type) continue;
    const u32 registered = mem_load32(entry + RT_HANDLER_REGISTERED);
    return registered != 0 ? registered : mem_load32(entry + RT_HANDLER_DEFAULT);
  }
  return 0;
}
GUEST_FUNCTION(routine_handler_find, 0x246360)

// ---- one run ----

void routine_run_clear(GuestContext&, u32 run) {
  for (u32 k = 0; k <= RRUN_STATE; k += 4) mem_store32(run + k, 0);
  mem_store32(run + RRUN_ARMED, 0xffffffff);
  mem_store32(run + RRUN_FIRED, 0);
  // Every track starts armed: a random wait it fires on is drawn when it is first asked.
  for (u32 i = 0; i < RTRACK_MAX; ++i) mem_store32(run + RRUN_TRACK_TIMES + 4 * i, RT_WAIT_UNDRAWN);
  mem_storef(run + RRUN_ELAPSED, 0.0f);
  mem_storef(run + RRUN_NEXT_TICK, 0.0f);
  mem_storef(run + RRUN_PREV_TICK, 0.0f);
  mem_store8(run + RRUN_NOTICE, 0);
}
GUEST_FUNCTION(routine_run_clear, 0x246600)

// The previous tick time is the run's time at the tick: the scheduled time while the run keeps
// to its schedule, later where its ticks fall behind it (a tick interval of 0, or shorter than a
// frame), so that a wait measured from it starts when the tick came. The schedule itself goes on
// from the scheduled time.
void routine_run_schedule(GuestContext& c, u32 run) {
  const u32 def = rt_def_of(run);
  const f32 next = mem_loadf(run + RRUN_NEXT_TICK), now = mem_loadf(run + RRUN_ELAPSED);
  mem_storef(run + RRUN_PREV_TICK, now > next ? now : next);
  const f32 low = mem_loadf(def + RDEF_MIN_INTERVAL);
  f32 range = fpu_sub(mem_loadf(def + RDEF_MAX_INTERVAL), low);
  if (range < 0.0f) range = 0.0f;
  const f32 step = fpu_add(low, fpu_mul(math_random_float(c), range));
  mem_storef(run + RRUN_NEXT_TICK, fpu_add(next, step));
}
GUEST_FUNCTION(routine_run_schedule, 0x246680)

void routine_run_update(GuestContext& c, u32 run, f32 frame_time) {
  if (mem_load32(run + RRUN_STATE) == RRUN_RUNNING) {
    mem_storef(run + RRUN_ELAPSED, fpu_add(mem_loadf(run + RRUN_ELAPSED), frame_time));
    routine_run_arm_tracks(c, run, frame_time);
    routine_run_tick(c, run, frame_time);
  }
  if (mem_load8(run + RRUN_NOTICE) != 0) {
    mem_store8(run + RRUN_NOTICE, 0);
    script_call(c, mem_load32(run + RRUN_OWNER), RT_FINISHED_FUNCTION);
  }
}
GUEST_FUNCTION(routine_run_update, 0x246700)

void routine_run_tick(GuestContext& c, u32 run, f32 frame_time) {
  const u32 def = rt_def_of(run);
  if (rt_run_command_in_frame(c, run, def + RDEF_CONTINUE, -1, frame_time) == 0) {
    routine_run_finish(c, run);
    return;
  }
  if (mem_loadf(run + RRUN_NEXT_TICK) > mem_loadf(run + RRUN_ELAPSED)) return;
  routine_run_schedule(c, run);
  const u32 tracks = mem_load32(def + RDEF_TRACKS), room = rt_tracks_room(tracks);
  bool fired = false;
  for (u32 i = 0; i < rt_track_count(def, room); ++i) {
    const u32 bit = 1u << i;
    if (mem_load32(run + RRUN_ARMED) & bit) {
      const u32 track = tracks + RTRACK_BYTES * i;
      if (rt_run_command_in_frame(c, run, track + RTRACK_FIRE, s32(i), frame_time) != 0) {
        mem_store32(run + RRUN_ARMED, mem_load32(run + RRUN_ARMED) & ~bit);
        mem_store32(run + RRUN_FIRED, mem_load32(run + RRUN_FIRED) | bit);
        rt_run_command_in_frame(c, run, track + RTRACK_ACTION, s32(i), frame_time);
        fired = true;
        break;
      }
    }
    guest_back_edge(c, RT_TICK_HEAD);
  }
  if (!fired) rt_run_command_in_frame(c, run, def + RDEF_IDLE, -1, frame_time);
}
GUEST_FUNCTION(routine_run_tick, 0x246780)

// Armed tracks are not evaluated and keep their just-fired bit. A track armed again waits anew:
// a random wait it fires on is drawn when it is next asked.
void routine_run_arm_tracks(GuestContext& c, u32 run, f32 frame_time) {
  const u32 def = rt_def_of(run);
  const u32 tracks = mem_load32(def + RDEF_TRACKS), room = rt_tracks_room(tracks);
  for (u32 i = 0; i < rt_track_count(def, room); ++i) {
    const u32 bit = 1u << i;
    if (!(mem_load32(run + RRUN_ARMED) & bit)) {
      const u32 track = tracks + RTRACK_BYTES * i;
      if (rt_run_command_in_frame(c, run, track + RTRACK_ARM, s32(i), frame_time) != 0) {
        mem_store32(run + RRUN_ARMED, mem_load32(run + RRUN_ARMED) | bit);
        mem_store32(run + RRUN_TRACK_TIMES + 4 * i, RT_WAIT_UNDRAWN);
      }
      mem_store32(run + RRUN_FIRED, mem_load32(run + RRUN_FIRED) & ~bit);
    }
    guest_back_edge(c, RT_ARM_HEAD);
  }
}
GUEST_FUNCTION(routine_run_arm_tracks, 0x2468e0)

u32 routine_run_command(GuestContext& c, u32, u32 command, u32 context) {
  mem_store32(context + RCTX_COMMAND, command);
  const u32 handler = routine_handler_find(c, mem_load32(command + RCMD_TYPE));
  if (handler == 0) return 0;
  return ps2_invoke<u32>(c, handler, context);
}
GUEST_FUNCTION(routine_run_command, 0x2469b0)

// The slot stays in use until the script stops the owner's routine.
void routine_run_finish(GuestContext&, u32 run) {
  if (mem_load32(run + RRUN_STATE) != RRUN_RUNNING) return;
  mem_store8(run + RRUN_NOTICE, 1);
  mem_store32(run + RRUN_STATE, RRUN_FINISHED);
}
GUEST_FUNCTION(routine_run_finish, 0x2469f0)

u32 routine_run_actor(u32 run, u32 index, const char* user) {
  if (index >= RRUN_ACTOR_COUNT) {
    script_diag("%s: actor %d of a run's four", user, s32(index));
    return 0;
  }
  return mem_load32(run + RRUN_ACTORS + 4 * index);
}

// ---- default handlers ----

// Parameter block {minimum, maximum}: the track's wait, from the previous tick. A new wait is
// drawn while some track has just fired (as the arm condition of a track that fired), and when
// none has been drawn since the track was armed (as its fire condition): it fires once a wait.
// A routine-level command (track -1) has no wait time of its own: it waits for nothing, as a
// wait of no time does, with one line where its block asks for a wait of some time.
u32 routine_cmd_random_wait(GuestContext& c, u32 context) {
  u32 block;
  const bool readable = rt_block(context, 8, block);
  const u32 run = mem_load32(context + RCTX_RUN);
  const s32 track = s32(mem_load32(context + RCTX_TRACK));
  if (track < 0 || u32(track) >= RTRACK_MAX) {
    const f32 low = readable ? mem_loadf(block) : 0.0f, high = readable ? mem_loadf(block + 4) : 0.0f;
    static host::DiagLimit limit(4);
    if ((low > 0.0f || high > 0.0f) && limit.take())
      host::diag("[script] routine command: a random wait of %g to %g seconds for track %d, which "
                 "has no wait time: it waits for nothing\n", double(low), double(high), track);
    return 1;
  }
  const u32 time = run + RRUN_TRACK_TIMES + 4 * u32(track);
  if ((mem_load32(run + RRUN_FIRED) != 0 || mem_load32(time) == RT_WAIT_UNDRAWN) && readable) {
    const f32 low = mem_loadf(block), high = mem_loadf(block + 4);
    const f32 start = fpu_add(mem_loadf(run + RRUN_PREV_TICK), low);
    mem_storef(time, fpu_add(start, fpu_mul(math_random_float(c), fpu_sub(high, low))));
  }
  return mem_loadf(run + RRUN_ELAPSED) < mem_loadf(time) ? 0 : 1;
}
GUEST_FUNCTION(routine_cmd_random_wait, 0x2463e0)

// Parameter block {selector}: one of four script functions of the owner.
u32 routine_cmd_call_owner(GuestContext& c, u32 context) {
  u32 block;
  if (!rt_block(context, 4, block)) return 1;
  const u32 run = mem_load32(context + RCTX_RUN);
  const u32 selector = mem_load32(block);
  if (selector < 4) script_call(c, mem_load32(run + RRUN_OWNER), RT_OWNER_FUNCTIONS[selector]);
  return 1;
}
GUEST_FUNCTION(routine_cmd_call_owner, 0x2464b0)

// Parameter block {actor index, bank, event}: a sound that follows the actor's object. An index
// beyond the four actors plays nothing.
u32 routine_cmd_actor_sound(GuestContext& c, u32 context) {
  u32 block;
  if (!rt_block(context, 12, block)) return 1;
  const u32 instance =
      routine_run_actor(mem_load32(context + RCTX_RUN), mem_load32(block), "routine command");
  const u32 object = script_instance_object(c, instance, "routine actor");
  if (object != 0)
    rec_task_sound_start(c, object, mem_load32(block + 4), mem_load32(block + 8), 1u);
  return 1;
}
GUEST_FUNCTION(routine_cmd_actor_sound, 0x246560)

u32 routine_cmd_finish(GuestContext& c, u32 context) {
  routine_run_finish(c, mem_load32(context + RCTX_RUN));
  return 1;
}
GUEST_FUNCTION(routine_cmd_finish, 0x2465e0)

// ---- libraries ----

u32 routine_library_check(GuestContext& c, u32 library) {
  for (u32 i = 0; i < 4; ++i) {
    if (mem_load8(library + RLIB_TAG + i) != mem_load8(RT_LIBRARY_TAG + i)) {
      log_printf(c, RT_FMT_BAD_TAG);
      return 0;
    }
  }
  if (mem_load32(library + RLIB_VERSION) != ROUTINE_LIBRARY_VERSION) {
    log_printf(c, RT_FMT_BAD_VERSION);
    return 0;
  }
  return 1;
}
GUEST_FUNCTION(routine_library_check, 0x246a20)

namespace routine_detail {

// The words a library's relocation writes and those it reads as counts and command types, as
// offsets from its start; the reason it cannot be relocated in its `bytes`, or nullptr.
struct LibraryWords {
  std::vector<u64> written, read = {RLIB_TAG, RLIB_VERSION, RLIB_DEF_COUNT};
  u64 at = 0;  // where the reason was found
};
const char* library_problem(u32 library, u64 bytes, LibraryWords& w) {
  auto word = [library](u64 offset) { return mem_load32(library + u32(offset)); };
  auto command = [&](u64 cmd) -> const char* {
    w.read.push_back(cmd + RCMD_TYPE);
    if (!rt_has_parameter_block(word(cmd + RCMD_TYPE))) return nullptr;
    const u32 param = word(cmd + RCMD_PARAM);
    if (param == 0) return nullptr;
    w.written.push_back(cmd + RCMD_PARAM);
    w.at = param;
    return u64(param) + 4 <= bytes ? nullptr : "parameter block outside it";
  };
  if (bytes < RLIB_DEFS + 4) return "header past its bytes";
  const u32 count = word(RLIB_DEF_COUNT), defs = word(RLIB_DEFS);
  if (count == 0) return nullptr;
  w.written.push_back(RLIB_DEFS);
  w.at = count;
  if (defs == 0 || u64(defs) + u64(RDEF_BYTES) * count > bytes) return "definitions past its bytes";
  for (u32 d = 0; d < count; ++d) {
    const u64 def = defs + u64(RDEF_BYTES) * d;
    w.read.push_back(def + RDEF_TRACK_COUNT);
    const u32 n = std::min(word(def + RDEF_TRACK_COUNT), RTRACK_MAX);
    const u32 tracks = word(def + RDEF_TRACKS);
    if (tracks != 0) w.written.push_back(def + RDEF_TRACKS);
    w.at = def;
    if (n != 0 && (tracks == 0 || u64(tracks) + u64(RTRACK_BYTES) * n > bytes))
      return "track table past its bytes";
    for (u32 t = 0; t < n; ++t)
      for (u32 cmd : {RTRACK_ARM, RTRACK_FIRE, RTRACK_ACTION})
        if (const char* p = command(tracks + u64(RTRACK_BYTES) * t + cmd)) return p;
    for (u32 cmd : {RDEF_CONTINUE, RDEF_IDLE})
      if (const char* p = command(def + cmd)) return p;
  }
  return nullptr;
}

}  // namespace routine_detail

bool routine_library_fits(u32 library) {
  using namespace routine_detail;
  LibraryWords w;
  const char* problem = library_problem(library, library != 0 ? res_bytes_left(library) : 0, w);
  if (problem == nullptr) {
    std::sort(w.written.begin(), w.written.end());
    std::sort(w.read.begin(), w.read.end());
    for (size_t i = 0; i < w.written.size() && problem == nullptr; ++i)
      if ((i > 0 && w.written[i] == w.written[i - 1]) ||
          std::binary_search(w.read.begin(), w.read.end(), w.written[i]))
        problem = "a word relocated twice or read as a count", w.at = w.written[i];
  }
  if (problem == nullptr) return true;
  script_diag("routine library at 0x%08x refused: %s (0x%llx)", library, problem,
              (unsigned long long)w.at);
  return false;
}

void routine_library_relocate(GuestContext& c, u32 library) {
  if (mem_load32(library + RLIB_DEFS) != 0)
    mem_store32(library + RLIB_DEFS, mem_load32(library + RLIB_DEFS) + library);
  const u32 defs = mem_load32(library + RLIB_DEFS);
  const u32 count = mem_load32(library + RLIB_DEF_COUNT);
  const u64 end = u64(library) + res_bytes_left(library);
  for (u32 d = 0; d < count; ++d) {
    const u64 at = u64(defs) + u64(RDEF_BYTES) * d;
    if (at < library || at + RDEF_BYTES > end) {
      script_diag("routine library at 0x%08x: definition %u lies outside its bytes", library, d);
      return;
    }
    const u32 def = u32(at);
    if (mem_load32(def + RDEF_TRACKS) != 0)
      mem_store32(def + RDEF_TRACKS, mem_load32(def + RDEF_TRACKS) + library);
    const u32 tracks = mem_load32(def + RDEF_TRACKS);
    if (mem_load32(def + RDEF_TRACK_COUNT) > RTRACK_MAX)
      script_diag("routine %u: %u tracks, only the first %u can run", mem_load32(def + RDEF_ID),
                  mem_load32(def + RDEF_TRACK_COUNT), RTRACK_MAX);
    if (mem_load32(def + RDEF_TRACK_COUNT) != 0 && rt_track_count(def) == 0)
      script_diag("routine %u: its track table at 0x%08x lies outside its bytes; it runs without "
                  "tracks", mem_load32(def + RDEF_ID), tracks);
    const u32 room = rt_tracks_room(tracks);
    for (u32 t = 0; t < rt_track_count(def, room); ++t) {
      const u32 track = tracks + RTRACK_BYTES * t;
      routine_command_relocate(c, track + RTRACK_ARM, library);
      routine_command_relocate(c, track + RTRACK_FIRE, library);
      routine_command_relocate(c, track + RTRACK_ACTION, library);
    }
    routine_command_relocate(c, def + RDEF_CONTINUE, library);
    routine_command_relocate(c, def + RDEF_IDLE, library);
    guest_back_edge(c, RT_RELOCATE_HEAD);
  }
}
GUEST_FUNCTION(routine_library_relocate, 0x246ac0)

void routine_command_relocate(GuestContext&, u32 command, u32 library) {
  if (!rt_has_parameter_block(mem_load32(command + RCMD_TYPE))) return;
  const u32 param = mem_load32(command + RCMD_PARAM);
  if (param != 0) mem_store32(command + RCMD_PARAM, param + library);
}
GUEST_FUNCTION(routine_command_relocate, 0x246bb0)

// ---- comparisons ----

u32 routine_compare_float(GuestContext& c, u32 op, f32 x, f32 y) {
  if (op >= RT_COMPARISON_COUNT) return 0;
  switch (
      jump_case_rank(RT_FLOAT_COMPARISONS, RT_COMPARISON_COUNT, op, RT_FLOAT_COMPARE_ENTRY, RT_INT_COMPARE_ENTRY)) {
    case 0: return x < y ? 1 : 0;
    case 1: return x <= y ? 1 : 0;
    case 2: return x == y ? 1 : 0;
    case 3: return !(x == y) ? 1 : 0;
    case 4: return !(x < y) ? 1 : 0;
    case 5: return !(x <= y) ? 1 : 0;
    default: ps2_call_tail(c, mem_load32(RT_FLOAT_COMPARISONS + 4 * op)); return reg_u32(c, R_V0);
  }
}
GUEST_FUNCTION(routine_compare_float, 0x246d10)

u32 routine_compare_int(GuestContext& c, u32 op, s32 x, s32 y) {
  if (op >= RT_COMPARISON_COUNT) return 0;
  switch (jump_case_rank(RT_INT_COMPARISONS, RT_COMPARISON_COUNT, op, RT_INT_COMPARE_ENTRY, RT_INT_COMPARE_END)) {
    case 0: return x < y ? 1 : 0;
    case 1: return x <= y ? 1 : 0;
    case 2: return x == y ? 1 : 0;
    case 3: return x != y ? 1 : 0;
    case 4: return x >= y ? 1 : 0;
    case 5: return x > y ? 1 : 0;
    default: ps2_call_tail(c, mem_load32(RT_INT_COMPARISONS + 4 * op)); return reg_u32(c, R_V0);
  }
}
GUEST_FUNCTION(routine_compare_int, 0x246de0)

}  // namespace guest
