// The per-frame steps over instances, groups and banks: the bank load steps, delayed key-on and
// volume fades, the freeing of released groups, the reaping of ended instances, and the idle
// mark with its end notification.
#include "guest/sound/sound.h"
#include "guest/system/system.h"

namespace guest {

void sound_banks_step(GuestContext& c, u32 m) {
  // The count is read again on each pass, so a bank added at the end during a step is reached in
  // the same frame.
  for (u32 i = 0; i < mem_load32(m + SM_BANK_COUNT); ++i, guest_back_edge(c, 0x2682a0))
    sound_bank_load_step(c, sound_bank_at(m, i));
}
GUEST_FUNCTION(sound_banks_step, 0x2682a0)

void sound_instances_step(GuestContext& c, u32 m) {
  const f32 step = sys_clock_step(SOUND_FRAME_MS);
  for (u32 i = 0; i < mem_load32(m + SM_INST_ACTIVE); ++i, guest_back_edge(c, 0x268320)) {
    const u32 r = sound_instance_at(m, i);
    // The delay drops by the frame's step, and the key-on comes once less than 1 is left. A delay
    // of 40 with a step of 16 goes 24, 8, -8, so the voice starts on the third pass.
    if ((mem_load8(r + SI_FLAGS) & SIF_DELAY_PENDING) != 0 && s32(mem_load32(r + SI_DELAY)) > 0) {
      const s32 left = fpu_cvt_w(fpu_sub(fpu_cvt_s(s32(mem_load32(r + SI_DELAY))), step));
      mem_store32(r + SI_DELAY, u32(left));
      if (left < 1) {
        sound_set_bits8(r + SI_FLAGS, SIF_DELAY_PENDING, false);
        sound_voice_key_on(c, m, r);
        if ((mem_load8(r + SI_FLAGS) & SIF_POSITIONAL) == 0)
          sound_voice_send_2d(c, m, r);
        else
          sound_voice_update_3d(c, m, r);
      }
    }
    // A silent or paused instance keeps its fade value, so the fade later goes on from where it
    // stood.
    if ((mem_load8(r + SI_FLAGS) & SIF_SILENT) != 0 || (mem_load8(r + SI_FLAGS2) & SIF2_PAUSED) != 0)
      continue;
    const f32 target = mem_loadf(r + SI_FADE_TARGET);
    if (mem_loadf(r + SI_FADE) == target) continue;
    const f32 rate = mem_loadf(r + SI_FADE_RATE);
    f32 fade = fpu_add(mem_loadf(r + SI_FADE), fpu_mul(rate, step));
    // An overshoot is cut to exactly the target, because the equality test above is what ends the
    // fade. From -20 to 0 at a rate of 0.2 and a step of 16, each pass adds 3.2; the seventh would
    // give 2.4 and stores 0.
    if (rate < 0.0f) {
      if (target > fade) fade = target;
    } else if (!(fade <= target)) {
      fade = target;
    }
    mem_storef(r + SI_FADE, fade);
    sound_voice_send_2d(c, m, r);
  }
  for (u32 i = 0; i < mem_load32(m + SM_GROUP_ACTIVE); guest_back_edge(c, 0x268320)) {
    const u32 g = sound_group_at(m, i);
    if ((mem_load8(g + SG_FLAGS) & SGF_RELEASED) == 0) {
      ++i;
      continue;
    }
    // Table entries below the active count are in use and the rest are free, so the group trades
    // places with the last active one. With 4 active and index 1 released, the count becomes 3 and
    // entries 1 and 3 swap. i stays put, since the group moved there is still untested.
    const u32 n = mem_load32(m + SM_GROUP_ACTIVE) - 1;
    mem_store32(m + SM_GROUP_ACTIVE, n);
    mem_store32(m + SM_GROUP_FREE, mem_load32(m + SM_GROUP_FREE) + 1);
    const u32 last = sound_group_at(m, n);
    if (last != g) {
      mem_store32(m + SM_GROUP_TABLE + 4 * i, last);
      mem_store32(m + SM_GROUP_TABLE + 4 * n, g);
    }
  }
}
GUEST_FUNCTION(sound_instances_step, 0x268320)

void sound_instances_reap(GuestContext& c, u32 m) {
  for (u32 i = 0; i < mem_load32(m + SM_INST_ACTIVE); guest_back_edge(c, 0x2685d0)) {
    const u32 r = sound_instance_at(m, i);
    if ((mem_load8(r + SI_FLAGS) & SIF_KEYED_ON) != 0) {
      if ((mem_load8(r + SI_FLAGS) & SIF_IDLE) == 0) sound_voice_poll(c, m, r);
      const u8 flags = mem_load8(r + SI_FLAGS);
      if ((flags & SIF_IDLE) != 0 && (flags & SIF_RELEASED) != 0)
        sound_set_bits8(r + SI_FLAGS, SIF_FREE_PENDING, true);
    }
    // i stays put after a free, so the loop relies on sound_instance_free taking the instance out
    // of the active range.
    if ((mem_load8(r + SI_FLAGS) & SIF_FREE_PENDING) != 0)
      sound_instance_free(c, m, r);
    else
      ++i;
  }
}
GUEST_FUNCTION(sound_instances_reap, 0x2685d0)

void sound_instance_set_idle(GuestContext& c, u32 m, u32 inst, u32 value) {
  sound_set_bits8(inst + SI_FLAGS, SIF_IDLE, (value & 1) != 0);
  // The notice is given once per request: the flag is cleared after the callback, so marking the
  // instance idle again stays quiet.
  if ((mem_load8(inst + SI_FLAGS2) & SIF2_NOTIFY_END) != 0 && value != 0) {
    sound_notify_end(c, m, 1, inst);
    sound_set_bits8(inst + SI_FLAGS2, SIF2_NOTIFY_END, false);
  }
}
GUEST_FUNCTION(sound_instance_set_idle, 0x26a340)

void sound_notify_end(GuestContext& c, u32 m, u32 code, u32 inst) {
  const u32 callback = mem_load32(m + SM_END_CALLBACK);
  if (callback == 0) return;
  ps2_invoke<void>(c, callback, code, mem_load32(mem_load32(inst + SI_EVENT) + SE_KIND_WORD));
}
GUEST_FUNCTION(sound_notify_end, 0x268000)

}  // namespace guest
