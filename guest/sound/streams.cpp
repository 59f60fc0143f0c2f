// Sound streams: long sounds the KvAudio module reads piece by piece from a named audio segment
// file. Opening, key-on, levels and ramps, pause, closing, the fade-out of every stream before a
// movie, and the voice-level operations the per-frame stream step and the responses use: one step
// of a level ramp, the pause, mute and level sends, the status poll and the freeing of a record.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/libc.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace sound_streams_detail {

constexpr u32 SM = SOUND_MANAGER;

inline u8 stream_flags(u32 s) { return mem_load8(s + SS_FLAGS); }
inline u32 stream_voice(u32 s) { return mem_load32(s + SS_VOICE); }
inline u32 stream_serial(u32 s) { return mem_load32(s + SS_SERIAL); }
inline bool blocked() { return mem_load8(SM + SM_STREAMS_BLOCKED) != 0; }
// Linked categories the loops visit: the count as reported, never past the four slots.
inline u32 linked_count(u32 s) {
  const s32 n = s32(mem_load32(s + SS_CATEGORY_COUNT));
  return n <= 0 ? 0 : n > s32(SS_CATEGORY_SLOTS) ? SS_CATEGORY_SLOTS : u32(n);
}

// A name of 16 bytes or more is cut so the copy stays inside the record. The bytes after it are
// cleared: a longer name an earlier stream of the record had (another level's among them) is not
// kept past this one's end.
void copy_name(u32 s, u32 name) {
  u32 k = 0;
  for (; k + 1 < SS_NAME_BYTES; ++k) {
    const u8 ch = mem_load8(name + k);
    if (ch == 0) break;
    mem_store8(s + SS_NAME + k, ch);
  }
  for (; k < SS_NAME_BYTES; ++k) mem_store8(s + SS_NAME + k, 0);
}

// The curve value of a ramp at progress u; a kind outside 0..4 runs linear.
f32 ramp_curve(GuestContext& c, u32 kind, f32 u) {
  switch (kind) {
    case 1:
      return fpu_div(logf(c, fpu_add(1.0f, fpu_mul(1000.0f, u))), logf(c, 1001.0f));
    case 2:
      return fpu_sub(1.0f, fpu_div(logf(c, fpu_add(1.0f, fpu_mul(1000.0f, u))), logf(c, 1001.0f)));
    case 3:
      return fpu_div(expf(c, fpu_mul(u, logf(c, 1000.0f))), 1000.0f);
    case 4:
      return fpu_sub(1.0f, fpu_div(expf(c, fpu_mul(u, logf(c, 1000.0f))), 1000.0f));
    default:
      return u;
  }
}

}  // namespace sound_streams_detail

using namespace sound_streams_detail;

// ---- The stream operations of the game ----

u32 sound_stream_open(GuestContext& c, u32 name, u32 localise) {
  const u32 active = mem_load32(SM + SM_STREAM_ACTIVE);
  if (blocked() || mem_load32(SM + SM_STREAM_FREE) == 0 ||
      mem_load32(SM + SM_INST_ACTIVE) + active >= SOUND_INSTANCE_COUNT)
    return 0;
  const u32 s = sound_stream_at(SM, active);
  mem_store32(SM + SM_STREAM_ACTIVE, active + 1);
  mem_store32(SM + SM_STREAM_FREE, mem_load32(SM + SM_STREAM_FREE) - 1);
  const u32 cue = mem_load32(SM + SM_NEXT_SERIAL);
  mem_store32(SM + SM_NEXT_SERIAL, cue + 1);
  mem_store32(s + SS_SERIAL, cue);
  mem_store8(s + SS_FLAGS, 0);
  mem_store8(s + SS_FLAGS2, mem_load8(s + SS_FLAGS2) & 0xf0);
  mem_store32(s + SS_VOICE, 0);
  mem_store16(s + SS_STATUS, 3);
  mem_storef(s + SS_LEVEL, 0.0f);
  mem_store32(s + SS_RAMP_CURVE, 0);
  for (u32 k = SS_RAMP_TARGET; k <= SS_RAMP_DELAY; k += 4) mem_store32(s + k, 0);
  mem_store32(s + SS_CATEGORY_COUNT, 0);
  for (u32 k = 0; k < SS_CATEGORY_SLOTS; ++k) mem_store32(s + SS_CATEGORIES + 4 * k, 0);
  copy_name(s, name);
  if (localise == 0) {
    sound_cmd_alloc_stream(c, name, cue, 1);
  } else {
    GuestFrame path(c, 64);
    if (sound_path_localize(c, name, path.at(0), 64) != 0) {
      sound_cmd_alloc_stream(c, path.at(0), cue, 1);
    } else {
      // No path, no request: the module will never answer, so the stream has failed (a waiter
      // for its opening waited for ever).
      mem_store16(s + SS_STATUS, 1);
      static host::DiagLimit limit(4);
      if (limit.take())
        host::diag("[sound] stream %u: its name makes no path of 64 bytes: not opened\n", cue);
    }
  }
  return s;
}
GUEST_FUNCTION(sound_stream_open, 0x266f10)

u32 sound_stream_get_state(GuestContext&, u32 s) { return u32(s32(s16(mem_load16(s + SS_STATUS)))); }
GUEST_FUNCTION(sound_stream_get_state, 0x2671a0)

void sound_stream_set_volume(GuestContext& c, u32 s, f32 db) {
  const f32 v = sound_db_clamp(c, db);
  mem_storef(s + SS_RAMP_TARGET, v);
  mem_storef(s + SS_LEVEL, v);
  sound_stream_send_level(c, SM, s);
}
GUEST_FUNCTION(sound_stream_set_volume, 0x2671b0)

void sound_stream_fade(GuestContext& c, u32 s, u32 curve, f32 duration, f32 delay, f32 target) {
  const f32 t = sound_db_clamp(c, target);
  const f32 d = fpu_sub(t, mem_loadf(s + SS_LEVEL));
  if (d == 0.0f) return;
  mem_storef(s + SS_RAMP_START, mem_loadf(s + SS_LEVEL));
  mem_store32(s + SS_RAMP_CURVE, curve);
  mem_storef(s + SS_RAMP_TARGET, t);
  mem_storef(s + SS_RAMP_DELTA, d);
  mem_storef(s + SS_RAMP_DELAY, delay);
  // A duration of none (0, below 0 or NaN, a script's word among them) ends at once; a rate of
  // one below 0 would run the level away from its target for good.
  const bool now = !(duration > 0.0f);
  mem_storef(s + SS_RAMP_PROGRESS, now ? 1.0f : 0.0f);
  mem_storef(s + SS_RAMP_RATE, now ? 0.0f : fpu_div(1.0f, duration));
  mem_storef(s + SS_RAMP_SHAPE, 0.0f);
  sound_set_bits8(s + SS_FLAGS2, SSF2_RAMP_RUNNING, true);
}
GUEST_FUNCTION(sound_stream_fade, 0x2671e0)

void sound_stream_key_on(GuestContext& c, u32 s) {
  if (!blocked()) sound_cmd_key_on(c, stream_voice(s), stream_serial(s));
}
GUEST_FUNCTION(sound_stream_key_on, 0x267290)

// The caller's pointer stays when the stream is already closing or closing after a ramp.
void sound_stream_fade_close(GuestContext& c, u32 holder, u32 curve, f32 duration, f32 delay,
                             f32 target) {
  const u32 s = mem_load32(holder);
  if ((stream_flags(s) & (SSF_CLOSE_AFTER_RAMP | SSF_CLOSING)) != 0) return;
  sound_stream_fade(c, s, curve, duration, delay, target);
  sound_set_bits8(s + SS_FLAGS, SSF_CLOSE_AFTER_RAMP, true);
  mem_store32(holder, 0);
}
GUEST_FUNCTION(sound_stream_fade_close, 0x2672c0)

void sound_stream_set_paused(GuestContext& c, u32 s, u32 paused) {
  if (u32((stream_flags(s) & SSF_PAUSE_REQUEST) >> 1) == (paused & 0xff)) return;
  sound_set_bits8(s + SS_FLAGS, SSF_PAUSE_REQUEST, (paused & 1) != 0);
  sound_stream_send_pause(c, SM, s);
}
GUEST_FUNCTION(sound_stream_set_paused, 0x267340)

void sound_stream_detach(GuestContext&, u32 holder) {
  sound_set_bits8(mem_load32(holder) + SS_FLAGS, SSF_CLOSING, true);
  mem_store32(holder, 0);
}
GUEST_FUNCTION(sound_stream_detach, 0x2673a0)

void sound_stream_close(GuestContext& c, u32 holder) {
  const u32 s = mem_load32(holder);
  sound_set_bits8(s + SS_FLAGS, SSF_CLOSING, true);
  sound_cmd_stop(c, stream_voice(s), stream_serial(s));
  mem_store32(holder, 0);
}
GUEST_FUNCTION(sound_stream_close, 0x2673d0)

u32 sound_streams_fade_out(GuestContext& c, u32 all) {
  if (all != 0) {
    bool started = false;
    for (u32 i = 0; i < mem_load32(SM + SM_STREAM_ACTIVE); ++i, guest_back_edge(c, 0x2679c0)) {
      const u32 s = sound_stream_at(SM, i);
      if (s16(mem_load16(s + SS_STATUS)) != 5 ||
          (stream_flags(s) & (SSF_CLOSE_AFTER_RAMP | SSF_CLOSING)) != 0)
        continue;
      GuestFrame copy(c, 16);
      mem_store32(copy.at(0), s);
      sound_stream_fade_close(c, copy.at(0), 0, 500.0f, 0.0f, -96.0f);
      started = true;
    }
    if (started) return 1;
  }
  for (u32 i = 0; i < mem_load32(SM + SM_STREAM_ACTIVE); ++i, guest_back_edge(c, 0x2679c0)) {
    const s16 st = s16(mem_load16(sound_stream_at(SM, i) + SS_STATUS));
    if (st == 3 || st == 5 || st == 7) return 1;
  }
  return 0;
}
GUEST_FUNCTION(sound_streams_fade_out, 0x2679c0)

void sound_set_streams_blocked(GuestContext&, u32 value) {
  mem_store8(SM + SM_STREAMS_BLOCKED, u8(value));
}
GUEST_FUNCTION(sound_set_streams_blocked, 0x267b10)

// ---- Voice-level operations ----

void sound_stream_ramp_step(GuestContext& c, u32, u32 s, f32 step) {
  step = sys_time_step(step);  // a negative or NaN time moves no ramp
  const f32 delay = mem_loadf(s + SS_RAMP_DELAY);
  if (delay != 0.0f) {
    const f32 left = fpu_sub(delay, step);
    mem_storef(s + SS_RAMP_DELAY, left < 0.0f ? 0.0f : left);
    return;
  }
  const f32 rate = mem_loadf(s + SS_RAMP_RATE);
  const f32 p = fpu_acc_madd(mem_loadf(s + SS_RAMP_PROGRESS), step, rate);
  mem_storef(s + SS_RAMP_PROGRESS, p);
  if (p > 1.0f || rate == 0.0f) {
    mem_storef(s + SS_RAMP_PROGRESS, 1.0f);
    sound_set_bits8(s + SS_FLAGS2, SSF2_RAMP_RUNNING, false);
  }
  const f32 shape =
      ramp_curve(c, mem_load32(s + SS_RAMP_CURVE), mem_loadf(s + SS_RAMP_PROGRESS));
  mem_storef(s + SS_RAMP_SHAPE, shape);
  mem_storef(s + SS_LEVEL,
             fpu_acc_madd(mem_loadf(s + SS_RAMP_START), shape, mem_loadf(s + SS_RAMP_DELTA)));
}
GUEST_FUNCTION(sound_stream_ramp_step, 0x26b1c0)

// Any paused linked category pauses the stream.
void sound_stream_send_pause(GuestContext& c, u32 m, u32 s) {
  bool paused = (stream_flags(s) & SSF_PAUSE_REQUEST) != 0 ||
                (mem_load8(m + SM_GLOBAL_FLAGS) & SM_GLOBAL_PAUSE) != 0;
  sound_set_bits8(s + SS_FLAGS, SSF_PAUSED, paused);
  for (u32 k = 0; k < linked_count(s); ++k, guest_back_edge(c, 0x26b410)) {
    const u32 category = mem_load32(s + SS_CATEGORIES + 4 * k);
    if (category != 0 && !paused) {
      paused = sound_category_is_paused(c, category) != 0;
      sound_set_bits8(s + SS_FLAGS, SSF_PAUSED, paused);
    }
  }
  sound_cmd_pause(c, stream_voice(s), stream_serial(s), paused ? 1 : 0);
}
GUEST_FUNCTION(sound_stream_send_pause, 0x26b410)

// Only the first linked category counts, without its buses.
void sound_stream_send_mute(GuestContext& c, u32, u32 s) {
  const u32 category = mem_load32(s + SS_CATEGORIES);
  const bool muted = (stream_flags(s) & SSF_MUTE_REQUEST) != 0 ||
                     (category != 0 && (mem_load8(category + SC_FLAGS) & SCF_MUTED) != 0);
  sound_set_bits8(s + SS_FLAGS, SSF_MUTED, muted);
  sound_cmd_mute(c, stream_voice(s), stream_serial(s), muted ? 1 : 0);
}
GUEST_FUNCTION(sound_stream_send_mute, 0x26b520)

// Without a linked category the level goes unclamped.
void sound_stream_send_level(GuestContext& c, u32, u32 s) {
  f32 v = mem_loadf(s + SS_LEVEL);
  if (mem_load32(s + SS_CATEGORY_COUNT) != 0)
    v = sound_db_clamp(c, fpu_add(v, sound_category_level_db(c, mem_load32(s + SS_CATEGORIES), 0)));
  sound_cmd_volume(c, stream_voice(s), stream_serial(s), v, v);
}
GUEST_FUNCTION(sound_stream_send_level, 0x26b5e0)

void sound_stream_poll(GuestContext& c, u32, u32 s) { sound_cmd_query_status(c, stream_voice(s), stream_serial(s)); }
GUEST_FUNCTION(sound_stream_poll, 0x26b640)

void sound_stream_free(GuestContext& c, u32 m, u32 s) {
  const u32 n = mem_load32(m + SM_STREAM_ACTIVE) - 1;
  mem_store32(m + SM_STREAM_ACTIVE, n);
  mem_store32(m + SM_STREAM_FREE, mem_load32(m + SM_STREAM_FREE) + 1);
  sound_cmd_free(c, stream_voice(s), stream_serial(s));
  const u32 last = sound_stream_at(m, n);
  if (last != s) {
    const u32 slot = mem_load32(s + SS_SLOT);
    mem_store32(m + SM_STREAM_TABLE + 4 * slot, last);
    mem_store32(last + SS_SLOT, slot);
    mem_store32(m + SM_STREAM_TABLE + 4 * n, s);
  }
  mem_store32(s + SS_SLOT, n);
}
GUEST_FUNCTION(sound_stream_free, 0x26b650)

}  // namespace guest
