// The two music channels: each walks a command list of streamed tracks, pre-opening the next
// track while the current one plays. Here are the operations game code and script natives call
// (queue, advance, play or play-next another track table, level, pause, resume, stop) and the
// three steps that drive a channel from its command list: queueing a track table, executing the
// next command and opening a play command's stream.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace sound_channels_detail {


inline s32 state(u32 ch) { return s32(mem_load32(ch + SCH_STATE)); }
inline void set_state(u32 ch, s32 st) { mem_store32(ch + SCH_STATE, u32(st)); }
inline f32 channel_db(u32 ch) { return mem_loadf(ch + SCH_CHANNEL_DB); }

// Whether the channel has a track set of which `i` is a table index.
bool has_table(u32 ch, u32 i) {
  const u32 set = mem_load32(ch + SCH_TRACK_SET);
  return set != 0 && s32(i) >= 0 && s32(i) < s32(mem_load32(set + TSET_COUNT));
}
u32 table_at(u32 ch, u32 i) { return mem_load32(mem_load32(ch + SCH_TRACK_SET) + TSET_TABLES + 4 * i); }

// The channel an operation names: one of the manager's two, or none (0) for a number past them
// (a script's), with one line.
u32 channel_of(u32 n) {
  if (n < SOUND_CHANNEL_COUNT) return sound_channel_at(SOUND_MANAGER, n);
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[sound] music channel %d is none of the two: nothing is done\n", s32(n));
  return 0;
}

// A linear ramp of `field`'s stream (when there is one) to `db` over `ms`.
void ramp(GuestContext& c, u32 ch, u32 field, f32 ms, f32 db) {
  const u32 s = mem_load32(ch + field);
  if (s != 0) sound_stream_fade(c, s, 0, ms, 0.0f, db);
}

}  // namespace sound_channels_detail

using namespace sound_channels_detail;

// ---- The operations of the game ----

u32 sound_channel_queue(GuestContext& c, u32 n, u32 object, u32 table) {
  const u32 ch = channel_of(n);
  if (ch == 0) return 0;
  mem_store32(ch + SCH_PENDING_ENTRY, u32(-1));
  sound_channel_set_entry(c, SOUND_MANAGER, ch, object, table);
  return 1;
}
GUEST_FUNCTION(sound_channel_queue, 0x267420)

void sound_channel_advance(GuestContext&, u32 n) {
  const u32 ch = channel_of(n);
  if (ch == 0) return;
  if (mem_load32(ch + SCH_TRACK_SET) != 0) sound_set_bits8(ch + SCH_FLAGS, SCHF_SWITCH_NOW, true);
}
GUEST_FUNCTION(sound_channel_advance, 0x267470)

// The table already playing changes nothing; the pending entry keeps its value.
void sound_channel_play(GuestContext& c, u32 n, u32 table, f32 ms, f32 db) {
  const u32 ch = channel_of(n);
  if (ch == 0) return;
  if (!has_table(ch, table)) return;
  const u32 t = table_at(ch, table);
  if (t == mem_load32(ch + SCH_TRACK_TABLE)) return;
  sound_set_bits8(ch + SCH_FLAGS, SCHF_SWITCH_AT_END, false);
  if (mem_load32(ch + SCH_NEXT) != 0) sound_stream_close(c, ch + SCH_NEXT);
  mem_store32(ch + SCH_PENDING_TABLE, t);
  set_state(ch, SCH_QUEUED);
  if (mem_load32(ch + SCH_CURRENT) != 0) {
    sound_stream_fade_close(c, ch + SCH_CURRENT, 0, ms, 0.0f, db);
    mem_store32(ch + SCH_CURRENT, 0);
  }
  sound_set_bits8(ch + SCH_FLAGS, SCHF_SWITCH_NOW, true);
}
GUEST_FUNCTION(sound_channel_play, 0x2674c0)

// The current track plays on; the switch comes when it reaches its end.
void sound_channel_play_next(GuestContext& c, u32 n, u32 table) {
  const u32 ch = channel_of(n);
  if (ch == 0) return;
  if (!has_table(ch, table) || mem_load32(ch + SCH_CURRENT) == 0) return;
  if (mem_load32(ch + SCH_NEXT) != 0) sound_stream_close(c, ch + SCH_NEXT);
  mem_store32(ch + SCH_PENDING_TABLE, table_at(ch, table));
  set_state(ch, SCH_QUEUED);
  sound_set_bits8(ch + SCH_FLAGS, SCHF_SWITCH_AT_END, true);
}
GUEST_FUNCTION(sound_channel_play_next, 0x267600)

// Outside playing and started the new offset only applies to later levels.
void sound_channel_set_volume(GuestContext& c, u32 n, f32 ms, f32 db) {
  const u32 ch = channel_of(n);
  if (ch == 0) return;
  mem_storef(ch + SCH_CHANNEL_DB, db);
  switch (state(ch)) {
    case SCH_PLAYING:
      ramp(c, ch, SCH_CURRENT, ms, fpu_add(db, mem_loadf(ch + SCH_CURRENT_DB)));
      ramp(c, ch, SCH_NEXT, ms, fpu_add(db, mem_loadf(ch + SCH_NEXT_DB)));
      return;
    case SCH_STARTED:
      ramp(c, ch, SCH_NEXT, ms, fpu_add(db, mem_loadf(ch + SCH_NEXT_DB)));
      return;
    default:
      log_printf(c, SOUND_FMT_CHANNEL_VOLUME);
  }
}
GUEST_FUNCTION(sound_channel_set_volume, 0x2676d0)

// The pause level is absolute; the channel step pauses the stream once it is reached.
void sound_channel_pause(GuestContext& c, u32 n, f32 ms, f32 db) {
  const u32 ch = channel_of(n);
  if (ch == 0) return;
  if (state(ch) != SCH_PLAYING) return;
  ramp(c, ch, SCH_CURRENT, ms, db);
  set_state(ch, SCH_PAUSING);
}
GUEST_FUNCTION(sound_channel_pause, 0x2677c0)

void sound_channel_resume(GuestContext& c, u32 n, f32 ms, f32 db) {
  const u32 ch = channel_of(n);
  if (ch == 0) return;
  const s32 st = state(ch);
  if (st != SCH_PAUSED && st != SCH_PAUSING) return;
  ramp(c, ch, SCH_CURRENT, ms, fpu_add(db, channel_db(ch)));
  const u32 s = mem_load32(ch + SCH_CURRENT);
  if (st == SCH_PAUSED && s != 0) sound_stream_set_paused(c, s, 0);
  set_state(ch, SCH_PLAYING);
}
GUEST_FUNCTION(sound_channel_resume, 0x267830)

// States 1 and 7 count as states with streams.
void sound_channel_stop(GuestContext& c, u32 n, f32 ms, f32 db) {
  const u32 ch = channel_of(n);
  if (ch == 0) return;
  switch (state(ch)) {
    case 1: case SCH_STARTED: case 7: case SCH_PAUSED: case SCH_PAUSING: case SCH_PLAYING: break;
    default: return;
  }
  const u32 s = mem_load32(ch + SCH_CURRENT);
  if (s != 0) {
    if ((mem_load8(s + SS_FLAGS) & SSF_CLOSE_AFTER_RAMP) == 0)
      sound_stream_fade_close(c, ch + SCH_CURRENT, 0, ms, 0.0f, db);
    else
      sound_stream_detach(c, ch + SCH_CURRENT);
    mem_store32(ch + SCH_CURRENT, 0);
  }
  if (mem_load32(ch + SCH_NEXT) != 0) sound_stream_close(c, ch + SCH_NEXT);
  set_state(ch, SCH_STOPPED);
}
GUEST_FUNCTION(sound_channel_stop, 0x2678d0)

// ---- Steps over the command list ----

// A track set whose table was left out (no data) queues nothing.
u32 sound_channel_set_entry(GuestContext& c, u32, u32 ch, u32 object, u32 entry) {
  const u32 set = grouptab_res_data(c, object);
  if (set == 0) {
    static host::DiagLimit limit(16);
    if (limit.take())
      host::diag("[sound] track set object 0x%08x has no table: nothing queued\n", object);
    return 1;
  }
  // A set of no table at `entry` (its count says how many it holds) queues nothing.
  const s32 count = s32(mem_load32(set + TSET_COUNT));
  if (s32(entry) < 0 || s32(entry) >= count) {
    static host::DiagLimit limit(16);
    if (limit.take())
      host::diag("[sound] track set 0x%08x holds %d tables, none at %d: nothing queued\n", set,
                 count, s32(entry));
    return 1;
  }
  mem_store32(ch + SCH_TRACK_SET, set);
  mem_store32(ch + SCH_PENDING_TABLE, mem_load32(set + TSET_TABLES + 4 * entry));
  set_state(ch, SCH_QUEUED);
  return 1;
}
GUEST_FUNCTION(sound_channel_set_entry, 0x26b740)

// A jump within the playing table leaves the streams alone; a jump to another table closes the
// pre-opened stream and fades the playing one out at once.
void sound_channel_command_step(GuestContext& c, u32, u32 ch) {
  const s32 i = s32(mem_load32(ch + SCH_COMMAND_INDEX));
  const u32 list = mem_load32(ch + SCH_COMMAND_LIST);
  // A list of 0 (the table had no set to give) has no command: the channel stops.
  if (list == 0 || i < 0 || i >= s32(mem_load32(list + TLIST_COUNT))) {
    mem_store32(ch + SCH_LAST_LIST, 0);
    mem_store32(ch + SCH_LAST_INDEX, 0);
    set_state(ch, SCH_STOPPED);
    return;
  }
  const u32 x = mem_load32(list + TLIST_COMMANDS + 4 * u32(i));
  mem_store32(ch + SCH_LAST_LIST, list);
  mem_store32(ch + SCH_LAST_INDEX, u32(i));
  mem_store32(ch + SCH_COMMAND_INDEX, u32(i + 1));
  const s32 kind = s32(mem_load32(x + TCMD_KIND));
  if (kind == TCMD_PLAY) {
    mem_store32(ch + SCH_CURRENT, mem_load32(ch + SCH_NEXT));
    mem_store32(ch + SCH_CURRENT_DB, mem_load32(ch + SCH_NEXT_DB));
    mem_store32(ch + SCH_NEXT, 0);
    mem_store32(ch + SCH_NEXT_DB, 0);
    if (mem_load32(ch + SCH_CURRENT) != 0) sound_stream_key_on(c, mem_load32(ch + SCH_CURRENT));
    set_state(ch, SCH_PLAYING);
    return;
  }
  if (kind != TCMD_JUMP) return;
  const u32 target = mem_load32(x + TCMD_VALUE);
  mem_store32(ch + SCH_LAST_LIST, mem_load32(ch + SCH_COMMAND_LIST));
  mem_store32(ch + SCH_LAST_INDEX, mem_load32(ch + SCH_COMMAND_INDEX));
  if (target == mem_load32(ch + SCH_TRACK_TABLE)) {
    mem_store32(ch + SCH_COMMAND_INDEX, 0);
    sound_set_bits8(ch + SCH_FLAGS, SCHF_ADVANCE, true);
    set_state(ch, SCH_RESTART);
    return;
  }
  mem_store32(ch + SCH_COMMAND_LIST, 0);
  mem_store32(ch + SCH_COMMAND_INDEX, 0);
  sound_set_bits8(ch + SCH_FLAGS, SCHF_SWITCH_AT_END, false);
  if (mem_load32(ch + SCH_NEXT) != 0) sound_stream_close(c, ch + SCH_NEXT);
  mem_store32(ch + SCH_PENDING_TABLE, target);
  mem_store32(ch + SCH_PENDING_ENTRY, u32(-1));
  set_state(ch, SCH_QUEUED);
  if (mem_load32(ch + SCH_CURRENT) != 0) {
    sound_stream_fade_close(c, ch + SCH_CURRENT, 0, 0.0f, 0.0f, -96.0f);
    mem_store32(ch + SCH_CURRENT, 0);
  }
  sound_set_bits8(ch + SCH_FLAGS, SCHF_SWITCH_NOW, true);
}
GUEST_FUNCTION(sound_channel_command_step, 0x26b7b0)

// The name is cut to the 64-byte buffer. The stream carries its channel so that the status
// response can find the channel again.
void sound_channel_open_track(GuestContext& c, u32, u32 command, u32 ch) {
  if (s32(mem_load32(command + TCMD_KIND)) != TCMD_PLAY) return;
  GuestFrame frame(c, SOUND_TRACK_NAME_BYTES);
  const u32 name = frame.at(0);
  snprintf_args(c, name, SOUND_TRACK_NAME_BYTES, SOUND_FMT_TRACK_NAME,
                {u64(s64(s32(mem_load32(command + TCMD_VALUE))))});
  const u32 s = sound_stream_open(c, name, 0);
  mem_store32(ch + SCH_NEXT, s);
  if (s == 0) return;
  const u16 bits = u16(((mem_load32(ch + SCH_INDEX) + 1) & 3) << 7);
  mem_store16(s + SS_FLAGS, u16((mem_load16(s + SS_FLAGS) & ~0x180u) | bits));
  sound_set_bits8(s + SS_FLAGS2, SSF2_FADE_IN_STARTED | SSF2_FADE_OUT_STARTED, false);
  for (u32 k = 0; k < 24; k += 4)
    mem_store32(s + SS_FADE_IN_DB + k, mem_load32(command + TCMD_FADES + k));
  mem_store32(ch + SCH_NEXT_DB, mem_load32(command + TCMD_FADES));
  sound_stream_set_volume(c, s, fpu_add(mem_loadf(command + TCMD_LEVEL), channel_db(ch)));
}
GUEST_FUNCTION(sound_channel_open_track, 0x26b970)

}  // namespace guest
