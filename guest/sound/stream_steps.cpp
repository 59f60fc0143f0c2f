// The per-frame steps over streams and music channels: level ramps, the stop at the end of a
// fade-out-and-close, status polls and the freeing of finished streams; then each channel's
// block for its state (wait for the pause fade, start, switch, restart, play with its fades and
// pre-open, pre-open only) and the command step when the channel asks to advance.
#include <cmath>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/sound/sound.h"
#include "runtime/host/diag.h"

namespace guest {
namespace sound_stream_steps_detail {

// The blocks of the channel step by guest address, as the game's state table names them.
enum ChannelBlock : u32 {
  BLOCK_WAIT_FADE = 0x268728,
  BLOCK_START = 0x268778,
  BLOCK_SWITCH = 0x2687e8,
  BLOCK_RESTART = 0x268858,
  BLOCK_PLAY = 0x2688c8,
  BLOCK_PRE_OPEN = 0x268ab0,
  BLOCK_NOTHING = 0x268b20,
};

inline u32 find_entry(GuestContext& c, u32 table, u32 id) {
  return reltab_find_set(c, table, s32(id));
}
inline void set_state(u32 ch, s32 st) { mem_store32(ch + SCH_STATE, u32(st)); }
inline bool status_stopped(s16 st) { return st == 0 || st == 1 || st == 2 || st == 6; }

// Command `i` of `list` when `i` is one of its indices, else 0; a list of 0 (its track table
// has no set of the id, or none at all) holds none.
u32 list_command(u32 list, s32 i) {
  if (list == 0 || i < 0 || i >= s32(mem_load32(list + TLIST_COUNT))) return 0;
  return mem_load32(list + TLIST_COMMANDS + 4 * u32(i));
}
// Command `i` of the channel's list.
u32 command_at(u32 ch, s32 i) { return list_command(mem_load32(ch + SCH_COMMAND_LIST), i); }

// Opens a play command's stream into the channel; a channel left without a next stream has
// failed to open it. No command (a list without its first) opens nothing.
bool open_into(GuestContext& c, u32 m, u32 ch, u32 x) {
  if (x == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[sound] music channel 0x%08x: its command list has no first command, nothing "
                 "opened\n", ch);
  } else if (s32(mem_load32(x + TCMD_KIND)) == TCMD_PLAY) {
    sound_channel_open_track(c, m, x, ch);
  }
  if (mem_load32(ch + SCH_NEXT) != 0) return true;
  set_state(ch, SCH_OPEN_FAILED);
  return false;
}

// The play block: fade in and out at the command's positions, pre-open the next command, and
// advance when the track ends or stopped by itself.
void play(GuestContext& c, u32 m, u32 ch) {
  const u32 s = mem_load32(ch + SCH_CURRENT);
  if (s == 0) {
    sound_set_bits8(ch + SCH_FLAGS, SCHF_ADVANCE, true);
    return;
  }
  const f32 offset = mem_loadf(ch + SCH_CHANNEL_DB);
  auto position = [s] { return s32(mem_load32(s + SS_POSITION_MS)); };
  if ((mem_load8(s + SS_FLAGS2) & SSF2_FADE_IN_STARTED) == 0 &&
      position() >= s32(mem_load32(s + SS_FADE_IN_AT))) {
    sound_stream_fade(c, s, 0, mem_loadf(s + SS_FADE_IN_MS), 0.0f,
                      fpu_add(mem_loadf(s + SS_FADE_IN_DB), offset));
    sound_set_bits8(s + SS_FLAGS2, SSF2_FADE_IN_STARTED, true);
  }
  if (mem_load32(ch + SCH_NEXT) == 0) {
    const u32 x = command_at(ch, s32(mem_load32(ch + SCH_COMMAND_INDEX)));
    if (x != 0 && s32(mem_load32(x + TCMD_KIND)) == TCMD_PLAY &&
        position() >= s32(mem_load32(s + SS_FADE_OUT_AT)) - s32(mem_load32(x + TCMD_LEAD)))
      open_into(c, m, ch, x);
  }
  if ((mem_load8(s + SS_FLAGS2) & SSF2_FADE_OUT_STARTED) == 0 &&
      position() >= s32(mem_load32(s + SS_FADE_OUT_AT))) {
    sound_stream_fade_close(c, ch + SCH_CURRENT, 0, mem_loadf(s + SS_FADE_OUT_MS), 0.0f,
                            fpu_add(mem_loadf(s + SS_FADE_OUT_DB), offset));
  } else if (s16(mem_load16(s + SS_STATUS)) < 3) {
    sound_stream_detach(c, ch + SCH_CURRENT);
  } else {
    return;
  }
  sound_set_bits8(s + SS_FLAGS2, SSF2_FADE_OUT_STARTED, true);
  sound_set_bits8(ch + SCH_FLAGS, SCHF_ADVANCE, true);
}

// A block the state table names that is none of the known ones is entered as a guest routine
// with the manager and the channel.
void run_block(GuestContext& c, u32 m, u32 ch, u32 block) {
  switch (block) {
    case BLOCK_WAIT_FADE: {
      // A channel paused without a stream has nothing to wait for.
      const u32 s = mem_load32(ch + SCH_CURRENT);
      if (s == 0) return;
      const f32 target = mem_loadf(s + SS_RAMP_TARGET);
      if (std::fabs(fpu_sub(mem_loadf(s + SS_LEVEL), target)) < 0.0001f) {
        mem_storef(s + SS_LEVEL, target);
        sound_stream_set_paused(c, s, 1);
        set_state(ch, SCH_PAUSED);
      }
      return;
    }
    case BLOCK_START: {
      mem_store32(ch + SCH_START_INDEX, 0);
      sound_set_bits8(ch + SCH_FLAGS, SCHF_ADVANCE, false);
      set_state(ch, SCH_STARTED);
      const u32 list = find_entry(c, mem_load32(ch + SCH_PENDING_TABLE),
                                    mem_load32(ch + SCH_PENDING_ENTRY));
      open_into(c, m, ch, list_command(list, 0));
      return;
    }
    case BLOCK_SWITCH: {
      if ((mem_load8(ch + SCH_FLAGS) & SCHF_SWITCH_NOW) == 0) return;
      sound_set_bits8(ch + SCH_FLAGS, SCHF_SWITCH_NOW, false);
      const u32 table = mem_load32(ch + SCH_PENDING_TABLE);
      mem_store32(ch + SCH_TRACK_TABLE, table);
      mem_store32(ch + SCH_COMMAND_LIST,
                  find_entry(c, table, mem_load32(ch + SCH_PENDING_ENTRY)));
      mem_store32(ch + SCH_COMMAND_INDEX, mem_load32(ch + SCH_START_INDEX));
      mem_store32(ch + SCH_PENDING_TABLE, 0);
      mem_store32(ch + SCH_START_INDEX, 0);
      sound_set_bits8(ch + SCH_FLAGS, SCHF_ADVANCE, true);
      return;
    }
    case BLOCK_RESTART: {
      if ((mem_load8(ch + SCH_FLAGS) & SCHF_SWITCH_NOW) == 0) return;
      mem_store32(ch + SCH_COMMAND_INDEX, 0);
      open_into(c, m, ch, command_at(ch, 0));
      sound_set_bits8(ch + SCH_FLAGS, SCHF_ADVANCE, true);
      return;
    }
    case BLOCK_PLAY:
      play(c, m, ch);
      return;
    case BLOCK_PRE_OPEN: {
      const u32 x = command_at(ch, s32(mem_load32(ch + SCH_COMMAND_INDEX)));
      if (x != 0 && !open_into(c, m, ch, x))
        sound_set_bits8(ch + SCH_FLAGS, SCHF_ADVANCE, false);
      return;
    }
    case BLOCK_NOTHING:
      return;
    default:
      ps2_invoke<void>(c, block, m, ch);
  }
}

}  // namespace sound_stream_steps_detail

using namespace sound_stream_steps_detail;

// The stop of a fade-out-and-close goes out in the frame after its ramp ended; a closing stream
// is freed once the module reports it stopped.
void sound_streams_step(GuestContext& c, u32 m) {
  for (u32 i = 0; i < mem_load32(m + SM_STREAM_ACTIVE); guest_back_edge(c, 0x268b80)) {
    const u32 s = sound_stream_at(m, i);
    if ((mem_load8(s + SS_FLAGS2) & SSF2_RAMP_RUNNING) == 0) {
      if ((mem_load8(s + SS_FLAGS) & SSF_CLOSE_AFTER_RAMP) != 0) {
        sound_cmd_stop(c, mem_load32(s + SS_VOICE), mem_load32(s + SS_SERIAL));
        sound_set_bits8(s + SS_FLAGS, SSF_CLOSE_AFTER_RAMP, false);
        sound_set_bits8(s + SS_FLAGS, SSF_CLOSING, true);
      }
    } else {
      sound_stream_ramp_step(c, m, s, mem_loadf(SOUND_FRAME_MS));
      sound_stream_send_level(c, m, s);
    }
    if ((mem_load8(s + SS_FLAGS) & SSF_CLOSING) != 0 &&
        status_stopped(s16(mem_load16(s + SS_STATUS))))
      sound_set_bits8(s + SS_FLAGS, SSF_FREE_NOW, true);
    else
      sound_stream_poll(c, m, s);
    if ((mem_load8(s + SS_FLAGS) & SSF_FREE_NOW) != 0)
      sound_stream_free(c, m, s);
    else
      ++i;
  }
}
GUEST_FUNCTION(sound_streams_step, 0x268b80)

// States past the table run no block; the command step follows any block that asks to advance.
void sound_channels_step(GuestContext& c, u32 m) {
  for (u32 n = 0; n < SOUND_CHANNEL_COUNT; ++n, guest_back_edge(c, 0x2686d0)) {
    const u32 ch = sound_channel_at(m, n);
    const u32 st = mem_load32(ch + SCH_STATE);
    if (st < SCH_STATE_COUNT) run_block(c, m, ch, mem_load32(SOUND_CHANNEL_STEP_BLOCKS + 4 * st));
    if ((mem_load8(ch + SCH_FLAGS) & SCHF_ADVANCE) != 0) {
      sound_set_bits8(ch + SCH_FLAGS, SCHF_ADVANCE, false);
      sound_channel_command_step(c, m, ch);
    }
  }
}
GUEST_FUNCTION(sound_channels_step, 0x2686d0)

}  // namespace guest
