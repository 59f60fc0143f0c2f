// Voice control: keeps each KvAudio voice in step with its SoundInstance (key on and stop,
// pitch, 2-D and 3-D levels, pause and mute from the instance, its category and buses and the
// global pause, the per-frame poll, freeing), the handle check, the audibility and repeat
// tests of the creation, and the category queries the stream code shares. Every operation on an
// instance whose bank was cut off (no image) does nothing.
#include <utility>

#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/libc.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"

namespace guest {
namespace sound_voice_detail {

inline bool has_image(GuestContext& c, u32 inst) { return sound_instance_has_image(c, inst) != 0; }
inline bool flag(u32 inst, u8 bits) { return (mem_load8(inst + SI_FLAGS) & bits) != 0; }
inline bool flag2(u32 inst, u8 bits) { return (mem_load8(inst + SI_FLAGS2) & bits) != 0; }
inline u32 voice(u32 inst) { return mem_load32(inst + SI_VOICE); }
inline u32 serial(u32 inst) { return mem_load32(inst + SI_SERIAL); }

void set_idle(GuestContext& c, u32 m, u32 inst) {
  sound_instance_set_idle(c, m, inst, 1);
}

// Squared distance over x, y and z, summed in that order.
f32 distance_sq(u32 a, u32 b) {
  f32 sum = 0.0f;
  for (u32 k = 0; k < 3; ++k) {
    const f32 d = fpu_sub(mem_loadf(a + 4 * k), mem_loadf(b + 4 * k));
    sum = k == 0 ? fpu_mul(d, d) : fpu_add(sum, fpu_mul(d, d));
  }
  return sum;
}

// The category's own flags and the flags of its buses are tested with the same mask, so a state
// bit must sit at the same position in both. The first hit ends the search. loop_head is the
// address each caller passes for guest_back_edge, which lets two guest functions share this one
// loop.
u32 category_any_bit(GuestContext& c, u32 category, u8 bit, u32 loop_head) {
  if ((mem_load8(category + SC_FLAGS) & bit) != 0) return 1;
  const s32 buses = s32(mem_load32(category + SC_BUS_COUNT));
  // The count is read as signed, so a zero or negative one runs no pass and the answer rests on
  // the category's own flag.
  for (s32 k = 0; k < buses; ++k, guest_back_edge(c, loop_head))
    if ((mem_load8(mem_load32(category + SC_BUSES + 4 * u32(k)) + SB_FLAGS) & bit) != 0) return 1;
  return 0;
}

}  // namespace sound_voice_detail

using namespace sound_voice_detail;

// A silent instance goes through the same state changes as one with a voice; just the commands are
// held back.
void sound_voice_key_on(GuestContext& c, u32 m, u32 inst) {
  if (!has_image(c, inst)) return;
  if (!flag(inst, SIF_SILENT)) sound_cmd_key_on(c, voice(inst), serial(inst));
  // Both bits change in one store. Until the idle bit is clear sound_voice_update_3d returns at
  // once, and until the keyed-on bit is set the silent branch of the poll, the stop and the repeat
  // guard pass the instance over.
  mem_store8(inst + SI_FLAGS, u8((mem_load8(inst + SI_FLAGS) | SIF_KEYED_ON) & ~SIF_IDLE));
  // Mute and pause follow the key-on command, so a voice started under a muted category or a
  // global pause is told of that state straight away.
  sound_voice_send_mute(c, m, inst);
  sound_voice_send_pause(c, m, inst);
  const u32 image = mem_load32(inst + SI_BANK_IMAGE);
  // Arms a one-time notification that sound_voice_on_position sends on the first non-zero
  // position. It needs both the bank's notify bit and an event of the notify kind.
  if ((mem_load8(image + SBI_NOTIFY_FLAGS) & 1) != 0 &&
      mem_load8(mem_load32(inst + SI_EVENT) + SE_KIND) == SE_KIND_NOTIFY)
    sound_set_bits8(inst + SI_FLAGS2, SIF2_START_NOTIFY, true);
}
GUEST_FUNCTION(sound_voice_key_on, 0x26a3c0)

void sound_voice_on_position(GuestContext& c, u32 m, u32 inst, u32 count, u32 rate) {
  if (!has_image(c, inst)) return;
  // Turns a sample count into milliseconds: a count of 22050 at a rate of 44100 gives 500. Both
  // integers are converted as signed values.
  const f32 ms = fpu_div(fpu_mul(fpu_cvt_s(s32(count)), 1000.0f), fpu_cvt_s(s32(rate)));
  mem_store32(inst + SI_AGE, u32(fpu_cvt_w(ms)));
  // A count of zero leaves the notification armed for a later report.
  if (flag2(inst, SIF2_START_NOTIFY) && count != 0) {
    sound_notify_end(c, m, 0, inst);
    // The flags are loaded again after the call, so bits changed during sound_notify_end survive.
    // Clearing the start bit here is what keeps the notification from being sent twice.
    mem_store8(inst + SI_FLAGS2,
               u8((mem_load8(inst + SI_FLAGS2) & ~SIF2_START_NOTIFY) | SIF2_NOTIFY_END));
  }
}
GUEST_FUNCTION(sound_voice_on_position, 0x26a4b0)

void sound_voice_set_pitch(GuestContext& c, u32, u32 inst, f32 cents) {
  if (!has_image(c, inst)) return;
  // The pitch is stored before the early returns, so the instance records it even when no rate
  // command goes out.
  mem_storef(inst + SI_PITCH, cents);
  const f32 base = mem_loadf(inst + SI_BASE_RATE);
  if (base == 0.0f) return;
  // 1200 cents make one octave, a factor of two: with a base of 22050, 1200 gives 44100 and -1200
  // gives 11025.
  const f32 rate = fpu_mul(base, powf(c, 2.0f, fpu_div(cents, 1200.0f)));
  if (rate == base || flag(inst, SIF_SILENT)) return;
  sound_cmd_rate(c, voice(inst), serial(inst), rate);
}
GUEST_FUNCTION(sound_voice_set_pitch, 0x26a5a0)

void sound_voice_set_levels(GuestContext& c, u32 m, u32 inst, f32 left_db, f32 right_db) {
  // For a positional instance neither the stored levels nor the voice change.
  if (!has_image(c, inst) || flag(inst, SIF_POSITIONAL)) return;
  mem_storef(inst + SI_VOLUME_L, left_db);
  mem_storef(inst + SI_VOLUME_R, right_db);
  sound_voice_send_2d(c, m, inst);
}
GUEST_FUNCTION(sound_voice_set_levels, 0x26a660)

void sound_voice_mix_db(GuestContext& c, u32, u32 inst, u32 out) {
  if (!has_image(c, inst)) return;
  const u32 category = mem_load32(inst + SI_CATEGORY);
  const f32 fade = mem_loadf(inst + SI_FADE);
  for (u32 side = 0; side < 2; ++side) {
    const f32 own = mem_loadf(inst + SI_VOLUME_L + 4 * side);
    const f32 event = mem_loadf(inst + SI_EVENT_VOLUME_L + 4 * side);
    f32 v;
    if (category != 0) {
      // The category level arrives already clamped, and the full sum is clamped once more below.
      // With category -6, own -3, event -2 and fade -1, the value handed to that clamp is -12.
      v = sound_category_level_db(c, category, side);
      v = fpu_add(v, own);
      v = fpu_add(v, event);
      v = sound_db_clamp(c, fpu_add(v, fade));
    } else {
      // Without a category the plain sum is stored, with no clamp.
      v = fpu_add(fpu_add(own, event), fade);
    }
    mem_storef(out + 4 * side, v);
  }
}
GUEST_FUNCTION(sound_voice_mix_db, 0x26a6e0)

void sound_voice_send_2d(GuestContext& c, u32 m, u32 inst) {
  if (!has_image(c, inst) || flag(inst, SIF_SILENT)) return;
  GuestFrame levels(c, 16);
  sound_voice_mix_db(c, m, inst, levels.at(0));
  const f32 left = mem_loadf(levels.at(0)), right = mem_loadf(levels.at(4));
  // A fixed-angle instance sends its stored pan angle along with the two levels; the others send
  // the levels alone.
  if (!flag2(inst, SIF2_FIXED_ANGLE))
    sound_cmd_volume(c, voice(inst), serial(inst), left, right);
  else
    sound_cmd_volume_pan(c, voice(inst), serial(inst), mem_loadf(inst + SI_PAN_ANGLE), left, right);
}
GUEST_FUNCTION(sound_voice_send_2d, 0x26a7c0)

void sound_voice_send_pause(GuestContext& c, u32 m, u32 inst) {
  if (!has_image(c, inst)) return;
  const u32 category = mem_load32(inst + SI_CATEGORY);
  u32 p;
  // The instance's own request wins, then the category or one of its buses, and the global pause
  // is consulted last. That last case yields the masked bit itself, so p means paused when
  // non-zero.
  if (flag(inst, SIF_PAUSE_REQUEST))
    p = 1;
  else if (category != 0 && sound_category_is_paused(c, category) == 1)
    p = 1;
  else
    p = mem_load8(m + SM_GLOBAL_FLAGS) & SM_GLOBAL_PAUSE;
  // Recorded for silent instances too, because sound_voice_poll reads this bit to hold their age
  // still while paused.
  sound_set_bits8(inst + SI_FLAGS2, SIF2_PAUSED, p != 0);
  if (!flag(inst, SIF_SILENT)) sound_cmd_pause(c, voice(inst), serial(inst), p);
}
GUEST_FUNCTION(sound_voice_send_pause, 0x26a860)

void sound_voice_send_mute(GuestContext& c, u32, u32 inst) {
  if (!has_image(c, inst)) return;
  const u32 category = mem_load32(inst + SI_CATEGORY);
  u32 muted = 0;
  // The same order as for pause, but there is no global mute: an instance without a category is
  // muted by its own request alone.
  if (flag2(inst, SIF2_MUTE_REQUEST))
    muted = 1;
  else if (category != 0)
    muted = sound_category_is_muted(c, category);
  sound_set_bits8(inst + SI_FLAGS2, SIF2_MUTED, muted != 0);
  if (!flag(inst, SIF_SILENT)) sound_cmd_mute(c, voice(inst), serial(inst), muted);
}
GUEST_FUNCTION(sound_voice_send_mute, 0x26a980)

void sound_voice_set_position(GuestContext& c, u32 m, u32 inst, u32 position) {
  if (!has_image(c, inst)) return;
  // All four words are copied. An idle instance keeps the new position too, since the idle test
  // comes later, in sound_voice_update_3d.
  for (u32 k = 0; k < 16; k += 4) mem_store32(inst + SI_POSITION + k, mem_load32(position + k));
  sound_voice_update_3d(c, m, inst);
}
GUEST_FUNCTION(sound_voice_set_position, 0x26aa50)

void sound_voice_set_param(GuestContext& c, u32, u32 inst, u32 param) {
  if (has_image(c, inst)) mem_store32(inst + SI_PARAM, param);
}
GUEST_FUNCTION(sound_voice_set_param, 0x26aab0)

// Posted for silent instances too.
void sound_voice_set_flag13(GuestContext& c, u32, u32 inst, u32 value) {
  if (!has_image(c, inst)) return;
  const u32 current = flag2(inst, SIF2_FLAG13) ? 1 : 0;
  // The whole low byte is compared, while the store and the command use bit 0. A value of 2
  // matches neither state, so it clears the flag and posts 0.
  if (current == (value & 0xff)) return;
  sound_set_bits8(inst + SI_FLAGS2, SIF2_FLAG13, (value & 1) != 0);
  sound_cmd_switch(c, voice(inst), serial(inst), value & 1);
}
GUEST_FUNCTION(sound_voice_set_flag13, 0x26aaf0)

void sound_voice_send_block15(GuestContext& c, u32, u32 inst, u32 words) {
  if (has_image(c, inst)) sound_cmd_voice_words(c, voice(inst), serial(inst), words);
}
GUEST_FUNCTION(sound_voice_send_block15, 0x26ab80)

// A silent instance lasts for its sample's duration without a voice; one of no sample, none.
void sound_voice_poll(GuestContext& c, u32 m, u32 inst) {
  if (!has_image(c, inst)) return;
  // With a real voice the age is not advanced here; sound_voice_on_position stores it from the
  // reported position.
  if (!flag(inst, SIF_SILENT)) {
    sound_cmd_query_position(c, voice(inst), serial(inst));
    sound_cmd_query_end(c, voice(inst), serial(inst));
    return;
  }
  // Time counts only between key-on and idle, and not during a pause.
  if (!flag(inst, SIF_KEYED_ON) || flag2(inst, SIF2_PAUSED)) return;
  // The frame step becomes an integer before it is added, so no fraction carries over to the next
  // frame.
  const s32 age = s32(mem_load32(inst + SI_AGE)) + fpu_cvt_w(sys_clock_step(SOUND_FRAME_MS));
  mem_store32(inst + SI_AGE, u32(age));
  const u32 sample = mem_load32(mem_load32(inst + SI_EVENT) + SE_KIND_WORD);
  const s32 duration = sample != 0 ? s32(mem_load32(sample + SD_DURATION)) : 0;
  // With a duration of 500, an age of 490 and a step of 16 reach 506 and the instance goes idle.
  // Without a sample the duration is 0, so the first counted poll ends it.
  if (age >= duration) set_idle(c, m, inst);
}
GUEST_FUNCTION(sound_voice_poll, 0x26abd0)

u32 sound_audible_test(GuestContext&, u32 m, u32 position, u32 event) {
  const f32 d = fpu_sqrt(distance_sq(position, m + SM_LISTENER_POS));
  return fpu_sub(d, mem_loadf(event + SE_FADE_DIST)) <= mem_loadf(m + SM_AUDIBLE_RANGE) ? 1 : 0;
}
GUEST_FUNCTION(sound_audible_test, 0x26acb0)

u32 sound_repeat_guard(GuestContext& c, u32 m, u32 position, u32 event) {
  const f32 interval = mem_loadf(event + SE_RETRIGGER_MS);
  const f32 radius = mem_loadf(event + SE_RETRIGGER_RADIUS);
  const u32 active = mem_load32(m + SM_INST_ACTIVE);
  for (u32 i = 0; i < active; ++i, guest_back_edge(c, 0x26ad10)) {
    const u32 j = sound_instance_at(m, i);
    if (mem_load32(j + SI_EVENT) != event || !flag(j, SIF_KEYED_ON)) continue;
    // The limit itself still blocks: with an interval of 100, an age of 100 refuses the new sound
    // and 101 lets it through.
    if (!(interval >= fpu_cvt_s(s32(mem_load32(j + SI_AGE))))) continue;
    // A zero radius means distance does not matter, so a recent instance anywhere blocks.
    if (radius == 0.0f) return 0;
    // Squares are compared, which spares the root. With a radius of 5 and an offset of 3, 4, 0 the
    // test is 25 >= 25, so the edge blocks as well.
    if (fpu_mul(radius, radius) >= distance_sq(j + SI_POSITION, position)) return 0;
  }
  return 1;
}
GUEST_FUNCTION(sound_repeat_guard, 0x26ad10)

// A silent instance still runs the model, so its angle follows the listener.
void sound_voice_update_3d(GuestContext& c, u32 m, u32 inst) {
  if (!has_image(c, inst) || flag(inst, SIF_IDLE)) return;
  // The model works on this stack block alone: everything it needs from the instance, the event
  // and the listener is copied in first, and two results are copied back afterwards.
  GuestFrame frame(c, 144);
  const u32 b = frame.at(0);
  sound_voice_mix_db(c, m, inst, b + V3_LEFT_DB);
  const std::pair<u32, u32> vectors[] = {{V3_SOURCE, inst + SI_POSITION},
                                         {V3_LISTENER, m + SM_LISTENER_POS},
                                         {V3_ORIGIN, m + SM_LISTENER_ORIGIN},
                                         {V3_RIGHT, m + SM_LISTENER_RIGHT},
                                         {V3_FRONT, m + SM_LISTENER_FRONT}};
  for (auto [to, from] : vectors)
    for (u32 k = 0; k < 16; k += 4) mem_store32(b + to + k, mem_load32(from + k));
  const u32 event = mem_load32(inst + SI_EVENT);
  const u8 eflags = mem_load8(event + SE_FLAGS);
  mem_store32(b + V3_INNER, mem_load32(event + SE_NEAR));
  mem_store32(b + V3_FALL, mem_load32(event + SE_FADE_DIST));
  // Angle and sign are both input and output, so each update starts from the result of the
  // previous one.
  mem_store32(b + V3_ANGLE, mem_load32(inst + SI_PAN_ANGLE));
  mem_store32(b + V3_SIGN, mem_load32(inst + SI_PAN_SIGN));
  mem_store32(b + V3_INNER_SCALE, mem_load32(m + SM_NEAR_SCALE));
  mem_store32(b + V3_FALL_SCALE, mem_load32(m + SM_FADE_SCALE));
  mem_store32(b + V3_CENTRE, mem_load32(m + SM_CENTRE_RADIUS));
  mem_store32(b + V3_MARGIN, mem_load32(m + SM_AUDIBLE_RANGE));
  mem_store32(b + V3_HANDLE, voice(inst));
  mem_store32(b + V3_SERIAL, serial(inst));
  mem_store32(b + V3_PRIORITY, mem_load32(event + SE_PRIORITY));
  mem_store8(b + V3_SCALE_ON, (eflags & SEF_SCALE_DISTANCES) != 0 ? 1 : 0);
  mem_store8(b + V3_CENTRE_ON, (eflags & SEF_CENTRE) != 0 ? 1 : 0);
  mem_store8(b + V3_INVERT_ON, (eflags & SEF_INVERT) != 0 ? 1 : 0);
  // Tells the model that there is no voice to command, while the angle is still worked out.
  mem_store8(b + V3_SILENT_ON, flag(inst, SIF_SILENT) ? 1 : 0);
  sound_voice_send_3d(c, b);
  // Without this write-back the next update would start again from the old sign and angle.
  mem_store32(inst + SI_PAN_SIGN, mem_load32(b + V3_SIGN));
  mem_store32(inst + SI_PAN_ANGLE, mem_load32(b + V3_ANGLE));
}
GUEST_FUNCTION(sound_voice_update_3d, 0x26ade0)

void sound_instance_free(GuestContext& c, u32 m, u32 inst) {
  if (!flag(inst, SIF_SILENT)) sound_cmd_free(c, voice(inst), serial(inst));
  const u32 category = mem_load32(inst + SI_CATEGORY);
  mem_store32(category + SC_LIVE, mem_load32(category + SC_LIVE) - 1);
  const u32 n = mem_load32(m + SM_INST_ACTIVE) - 1;
  mem_store32(m + SM_INST_ACTIVE, n);
  mem_store32(m + SM_INST_FREE, mem_load32(m + SM_INST_FREE) + 1);
  // The count has already dropped, so index n is the last entry that was active.
  const u32 last = sound_instance_at(m, n);
  if (last != inst) {
    // With five active and this instance in slot 2, n is 4: the instance from slot 4 moves to slot
    // 2 and this one takes slot 4. The old slot must be read before SI_SLOT is overwritten below.
    const u32 slot = mem_load32(inst + SI_SLOT);
    mem_store32(m + SM_INST_TABLE + 4 * slot, last);
    mem_store32(last + SI_SLOT, slot);
    mem_store32(m + SM_INST_TABLE + 4 * n, inst);
  }
  mem_store32(inst + SI_SLOT, n);
}
GUEST_FUNCTION(sound_instance_free, 0x26af70)

void sound_instance_stop(GuestContext& c, u32 m, u32 inst) {
  // An instance that was never keyed on has nothing to stop. Stopping marks it idle but does not
  // call sound_instance_free, so its table slot is not given back here.
  if (!flag(inst, SIF_KEYED_ON)) return;
  if (!flag(inst, SIF_SILENT)) sound_cmd_stop(c, voice(inst), serial(inst));
  set_idle(c, m, inst);
}
GUEST_FUNCTION(sound_instance_stop, 0x26b080)

u32 sound_lookup(GuestContext& c, u32 m, u32 handle, u32 inst_out, u32 group_out) {
  if (handle == 0) return 0;
  const u32 instances = mem_load32(m + SM_INST_ACTIVE);
  for (u32 i = 0; i < instances; ++i, guest_back_edge(c, 0x26b0f0))
    if (sound_instance_at(m, i) == handle) {
      mem_store32(inst_out, handle);
      return 1;
    }
  const u32 groups = mem_load32(m + SM_GROUP_ACTIVE);
  for (u32 i = 0; i < groups; ++i, guest_back_edge(c, 0x26b0f0))
    if (sound_group_at(m, i) == handle) {
      mem_store32(group_out, handle);
      return 1;
    }
  return 0;
}
GUEST_FUNCTION(sound_lookup, 0x26b0f0)

f32 sound_category_level_db(GuestContext& c, u32 category, u32 side) {
  const u32 field = side == 0 ? 0u : 4u;
  f32 s = mem_loadf(category + SC_VOLUME_L + field);
  const s32 buses = s32(mem_load32(category + SC_BUS_COUNT));
  for (s32 k = 0; k < buses; ++k, guest_back_edge(c, 0x26ba70))
    s = fpu_add(s, mem_loadf(mem_load32(category + SC_BUSES + 4 * u32(k)) + SB_VOLUME_L + field));
  return sound_db_clamp(c, s);
}
GUEST_FUNCTION(sound_category_level_db, 0x26ba70)

u32 sound_category_is_paused(GuestContext& c, u32 category) {
  return category_any_bit(c, category, SCF_PAUSED, 0x26bb90);
}
GUEST_FUNCTION(sound_category_is_paused, 0x26bb90)

u32 sound_category_is_muted(GuestContext& c, u32 category) {
  return category_any_bit(c, category, SCF_MUTED, 0x26bbf0);
}
GUEST_FUNCTION(sound_category_is_muted, 0x26bbf0)

}  // namespace guest
