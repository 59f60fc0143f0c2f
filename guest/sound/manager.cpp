// The SoundManager's set-up and the public operations on sound handles: play, create, start,
// key off, stop, release, move, fade and the two queries. A handle is the address of an active
// SoundInstance or SoundGroup; a group applies each operation to its children.
#include "guest/math/math.h"
#include "guest/sound/sound.h"

namespace guest {
namespace sound_manager_detail {

// Both fields stay 0 for a handle that is not active, and the operations below then leave the
// sounds alone. Callers test the group first.
struct Found {
  u32 inst = 0, group = 0;
};

Found lookup(GuestContext& c, u32 handle) {
  GuestFrame frame(c, 16);
  // sound_lookup writes its results to guest addresses, so the two words live in a guest stack
  // frame and are zeroed before the call.
  mem_store32(frame.at(0), 0);
  mem_store32(frame.at(4), 0);
  Found f;
  if (sound_lookup(c, SOUND_MANAGER, handle, frame.at(0), frame.at(4)) != 0) {
    f.inst = mem_load32(frame.at(0));
    f.group = mem_load32(frame.at(4));
  }
  return f;
}

// Runs `op` on the address of each child word of a group, the count read again after each.
template <typename Op>
void each_child(GuestContext& c, u32 group, u32 loop_head, Op op) {
  for (u32 i = 0; i < mem_load32(group + SG_CHILD_COUNT); ++i, guest_back_edge(c, loop_head))
    op(group + SG_CHILDREN + 4 * i);
}

}  // namespace sound_manager_detail

using namespace sound_manager_detail;

// While the valid flag is 0, sound_start does not key on a positional instance.
void sound_listener_flags_clear(GuestContext&) {
  mem_store8(SOUND_MANAGER + SM_LISTENER_VALID, 0);
  mem_store8(SOUND_MANAGER + SM_LISTENER_SET, 0);
}
GUEST_FUNCTION(sound_listener_flags_clear, 0x267b20)

void sound_manager_init(GuestContext& c, u32 m) {
  mem_store32(m + SM_END_CALLBACK, 0);
  mem_store32(m + SM_CATEGORY_COUNT, 0);
  mem_store32(m + SM_BUS_COUNT, 0);
  mem_store32(m + SM_DATA_USED, 0);
  // The data area starts out empty: nothing used, all of it free, and the base at its first byte.
  mem_store32(m + SM_DATA_FREE, SOUND_DATA_AREA_BYTES);
  mem_store32(m + SM_BANK_COUNT, 0);
  mem_store32(m + SM_DATA_BASE, m + SM_DATA_AREA);
  mem_store32(m + SM_INST_ACTIVE, 0);
  mem_store32(m + SM_INST_FREE, SOUND_INSTANCE_COUNT);
  // Each table starts in record order with an active count of 0. From then on the entries below
  // the active count are the ones in use, which is the range the frame steps walk.
  for (u32 i = 0; i < SOUND_INSTANCE_COUNT; ++i) {
    const u32 r = m + SM_INSTANCES + SI_BYTES * i;
    mem_store32(m + SM_INST_TABLE + 4 * i, r);
    mem_store32(r + SI_SLOT, i);
  }
  mem_store32(m + SM_STREAM_ACTIVE, 0);
  mem_store32(m + SM_STREAM_FREE, SOUND_STREAM_COUNT);
  for (u32 i = 0; i < SOUND_STREAM_COUNT; ++i) {
    const u32 r = m + SM_STREAMS + SS_BYTES * i;
    mem_store32(m + SM_STREAM_TABLE + 4 * i, r);
    mem_store32(r + SS_SLOT, i);
  }
  mem_store8(m + SM_STREAMS_BLOCKED, 0);
  for (u32 n = 0; n < SOUND_CHANNEL_COUNT; ++n) {
    const u32 r = m + SM_CHANNELS + SCH_BYTES * n;
    for (u32 k = 0; k < SCH_BYTES; k += 4) mem_store32(r + k, 0);
    mem_store32(r + SCH_INDEX, n);
    mem_store32(r + SCH_STATE, 0);
  }
  mem_store32(m + SM_GROUP_ACTIVE, 0);
  mem_store32(m + SM_GROUP_FREE, SOUND_GROUP_COUNT);
  for (u32 i = 0; i < SOUND_GROUP_COUNT; ++i) {
    const u32 r = m + SM_GROUPS + SG_BYTES * i;
    mem_store32(m + SM_GROUP_TABLE + 4 * i, r);
    // A leftover released bit would make sound_instances_step free the group as soon as it became
    // active.
    mem_store8(r + SG_FLAGS, 0);
  }
  for (u32 k = 0; k < 16; k += 4) mem_store32(m + SM_LISTENER_POS + k, 0);
  mat4_identity(c, m + SM_LISTENER_MATRIX);
  // Rows pair with the entries of fields: by default the listener's front is +Y, its right is +X
  // and the third axis is +Z.
  const f32 axes[3][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}};
  const u32 fields[3] = {SM_LISTENER_FRONT, SM_LISTENER_RIGHT, SM_LISTENER_AXIS_Z};
  for (u32 a = 0; a < 3; ++a)
    for (u32 k = 0; k < 4; ++k) mem_storef(m + fields[a] + 4 * k, axes[a][k]);
  mem_storef(m + SM_CENTRE_RADIUS, 10.0f);
  mem_storef(m + SM_AUDIBLE_RANGE, 100.0f);
  // This clears the flags of SOUND_MANAGER rather than those of m, so m is expected to be that
  // manager.
  sound_listener_flags_clear(c);
  mem_storef(m + SM_FADE_SCALE, 1.0f);
  mem_storef(m + SM_NEAR_SCALE, 1.0f);
  mem_store8(m + SM_EVENTS_ENABLED, 1);
}
GUEST_FUNCTION(sound_manager_init, 0x267b40)

void sound_set_event_enable(GuestContext&, u32 value) {
  // Only the low byte is kept, so 256 counts as off. Of the operations here only sound_play looks
  // at the switch; sound_create and sound_start work regardless.
  mem_store8(SOUND_MANAGER + SM_EVENTS_ENABLED, u8(value));
}
GUEST_FUNCTION(sound_set_event_enable, 0x2662d0)

void sound_play(GuestContext& c, u32 request) {
  if (mem_load8(SOUND_MANAGER + SM_EVENTS_ENABLED) == 0) return;
  // The handle is not passed back, so the caller cannot stop or move this sound later.
  // sound_create is the form for sounds that need control.
  const u32 handle = sound_manager_create_instance(c, SOUND_MANAGER, request, 1, 1);
  if (handle != 0) sound_start(c, handle);
}
GUEST_FUNCTION(sound_play, 0x266370)

u32 sound_create(GuestContext& c, u32 request) {
  return sound_manager_create_instance(c, SOUND_MANAGER, request, 0, 0);
}
GUEST_FUNCTION(sound_create, 0x2663c0)

void sound_start(GuestContext& c, u32 handle) {
  const Found f = lookup(c, handle);
  if (f.group != 0) {
    const u32 g = f.group;
    if ((mem_load8(g + SG_FLAGS) & SGF_STARTED) != 0) return;
    each_child(c, g, 0x2669e0, [&](u32 child) { sound_start(c, mem_load32(child)); });
    // Both bits change in one store: a restarted group must drop its done mark, or
    // sound_check_ended would go on reporting it as ended.
    mem_store8(g + SG_FLAGS, u8((mem_load8(g + SG_FLAGS) | SGF_STARTED) & ~SGF_DONE));
    return;
  }
  const u32 r = f.inst;
  if (r == 0) return;
  const u8 flags = mem_load8(r + SI_FLAGS);
  if ((flags & (SIF_KEYED_ON | SIF_PAUSE_REQUEST)) != 0 || mem_load32(r + SI_EVENT) == 0) return;
  // With a positive delay the instance is only marked pending, and sound_instances_step keys it on
  // when the delay runs out. With 0 or less the mark is cleared and the start goes ahead now.
  const bool delayed = s32(mem_load32(r + SI_DELAY)) > 0;
  sound_set_bits8(r + SI_FLAGS, SIF_DELAY_PENDING, delayed);
  if (delayed) return;
  if ((flags & SIF_POSITIONAL) != 0 && mem_load8(SOUND_MANAGER + SM_LISTENER_VALID) == 0) return;
  sound_voice_key_on(c, SOUND_MANAGER, r);
}
GUEST_FUNCTION(sound_start, 0x2669e0)

void sound_key_off(GuestContext& c, u32 handle) {
  const Found f = lookup(c, handle);
  if (f.group != 0) {
    each_child(c, f.group, 0x266b70, [&](u32 child) { sound_key_off(c, mem_load32(child)); });
    return;
  }
  const u32 r = f.inst;
  if (r == 0) return;
  const u8 flags = mem_load8(r + SI_FLAGS);
  if ((flags & SIF_KEYED_ON) == 0 || (flags & (SIF_PAUSE_REQUEST | SIF_SILENT)) != 0) return;
  // Only the command is sent. The keyed-on mark stays, so sound_instances_reap goes on polling the
  // voice until it is idle.
  sound_cmd_key_off(c, mem_load32(r + SI_VOICE), mem_load32(r + SI_SERIAL));
}
GUEST_FUNCTION(sound_key_off, 0x266b70)

void sound_stop(GuestContext& c, u32 handle) {
  const Found f = lookup(c, handle);
  if (f.group != 0)
    each_child(c, f.group, 0x266c50, [&](u32 child) { sound_stop(c, mem_load32(child)); });
  else if (f.inst != 0)
    sound_instance_stop(c, SOUND_MANAGER, f.inst);
}
GUEST_FUNCTION(sound_stop, 0x266c50)

void sound_release(GuestContext& c, u32 handle_word) {
  // The argument is the address of the word holding the handle, which is zeroed at the end even if
  // the handle was stale. Releasing does not stop the sound: a playing instance runs on and is
  // reaped once idle.
  const Found f = lookup(c, mem_load32(handle_word));
  if (f.group != 0) {
    // The child word's own address is passed, so the group's copy of each handle is zeroed too.
    // The group itself is freed later by sound_instances_step.
    each_child(c, f.group, 0x2663e0, [&](u32 child) { sound_release(c, child); });
    sound_set_bits8(f.group + SG_FLAGS, SGF_RELEASED, true);
  } else if (f.inst != 0) {
    sound_set_bits8(f.inst + SI_FLAGS, SIF_RELEASED, true);
  }
  mem_store32(handle_word, 0);
}
GUEST_FUNCTION(sound_release, 0x2663e0)

void sound_stop_release(GuestContext& c, u32 handle_word) {
  const Found f = lookup(c, mem_load32(handle_word));
  if (f.group != 0) {
    each_child(c, f.group, 0x2664c0, [&](u32 child) { sound_stop_release(c, child); });
    sound_set_bits8(f.group + SG_FLAGS, SGF_RELEASED, true);
  } else if (const u32 r = f.inst; r != 0) {
    const u8 flags = mem_load8(r + SI_FLAGS);
    // An instance that is not keyed on is freed at once, because the reap step applies its
    // released test to keyed-on instances only. A keyed-on one is stopped, unless already silent,
    // and left for the reap step to free when idle.
    if ((flags & SIF_KEYED_ON) == 0) {
      sound_instance_free(c, SOUND_MANAGER, r);
    } else {
      if ((flags & SIF_SILENT) == 0) sound_instance_stop(c, SOUND_MANAGER, r);
      sound_set_bits8(r + SI_FLAGS, SIF_RELEASED, true);
    }
  }
  mem_store32(handle_word, 0);
}
GUEST_FUNCTION(sound_stop_release, 0x2664c0)

void sound_set_position(GuestContext& c, u32 handle, u32 position) {
  const Found f = lookup(c, handle);
  if (f.group != 0)
    each_child(c, f.group, 0x266700,
               [&](u32 child) { sound_set_position(c, mem_load32(child), position); });
  else if (f.inst != 0 && (mem_load8(f.inst + SI_FLAGS) & SIF_POSITIONAL) != 0)
    sound_voice_set_position(c, SOUND_MANAGER, f.inst, position);
}
GUEST_FUNCTION(sound_set_position, 0x266700)

void sound_set_volume_fade(GuestContext& c, u32 handle, f32 duration, f32 start_db, f32 end_db) {
  const Found f = lookup(c, handle);
  if (f.group != 0) {
    each_child(c, f.group, 0x2665e0, [&](u32 child) {
      sound_set_volume_fade(c, mem_load32(child), duration, start_db, end_db);
    });
    return;
  }
  const u32 r = f.inst;
  if (r == 0) return;
  const f32 s = sound_db_clamp(c, start_db), e = sound_db_clamp(c, end_db);
  mem_storef(r + SI_FADE, s);
  mem_storef(r + SI_FADE_TARGET, e);
  const f32 span = fpu_sub(e, s);
  // The rate is the change per unit of duration, in the unit of the frame step: -20 to 0 over 100
  // gives 0.2. A zero duration avoids the division by using the whole span as the rate, so any
  // step of 1 or more reaches the target in one pass.
  mem_storef(r + SI_FADE_RATE, duration == 0.0f ? span : fpu_div(span, duration));
}
GUEST_FUNCTION(sound_set_volume_fade, 0x2665e0)

u32 sound_is_playing(GuestContext& c, u32 handle) {
  const Found f = lookup(c, handle);
  // A group answers from its own started mark, not from its children. A delayed instance counts as
  // not playing until its key-on.
  if (f.group != 0) return (mem_load8(f.group + SG_FLAGS) & SGF_STARTED) != 0 ? 1 : 0;
  if (f.inst != 0) return (mem_load8(f.inst + SI_FLAGS) & SIF_KEYED_ON) != 0 ? 1 : 0;
  return 0;
}
GUEST_FUNCTION(sound_is_playing, 0x2667d0)

// An ended child loses its started or keyed-on mark, so each child is counted once.
u32 sound_check_ended(GuestContext& c, u32 handle) {
  const Found f = lookup(c, handle);
  if (const u32 g = f.group; g != 0) {
    if ((mem_load8(g + SG_FLAGS) & SGF_STARTED) != 0) {
      each_child(c, g, 0x266840, [&](u32 child) {
        const u32 h = mem_load32(child);
        // The playing test has to come first, since sound_check_ended clears the mark it reads.
        // SG_ENDED adds up over calls: with 3 children, one ended in the first call and two in the
        // next give 1, then 3, and the group is done.
        if (sound_is_playing(c, h) != 0 && sound_check_ended(c, h) != 0)
          mem_store32(g + SG_ENDED, mem_load32(g + SG_ENDED) + 1);
      });
      if (mem_load32(g + SG_ENDED) == mem_load32(g + SG_CHILD_COUNT))
        mem_store8(g + SG_FLAGS, u8((mem_load8(g + SG_FLAGS) & ~SGF_STARTED) | SGF_DONE));
    }
    return (mem_load8(g + SG_FLAGS) & SGF_DONE) != 0 ? 1 : 0;
  }
  const u32 r = f.inst;
  if (r == 0) return 0;
  const u8 flags = mem_load8(r + SI_FLAGS);
  // This query changes state: dropping the keyed-on mark of an idle voice is what lets sound_start
  // accept the instance again.
  if ((flags & SIF_KEYED_ON) != 0 && (flags & SIF_IDLE) != 0) {
    sound_set_bits8(r + SI_FLAGS, SIF_KEYED_ON, false);
    sound_set_bits8(r + SI_FLAGS2, SIF2_MUTE_REQUEST, false);
  }
  return (mem_load8(r + SI_FLAGS) & SIF_IDLE) != 0 ? 1 : 0;
}
GUEST_FUNCTION(sound_check_ended, 0x266840)

u32 sound_event_exists(GuestContext& c, u32 bank, u32 event) {
  GuestFrame request(c, 48);
  // Only the bank and event fields are filled in; the rest of the request is left unset.
  mem_store32(request.at(SR_BANK), bank);
  mem_store32(request.at(SR_EVENT), event);
  return sound_event_find(c, SOUND_MANAGER, request.at(0)) != 0 ? 1 : 0;
}
GUEST_FUNCTION(sound_event_exists, 0x2662e0)

u32 sound_event_query_3d(GuestContext& c, u32 request, u32 out) {
  const u32 e = sound_event_find(c, SOUND_MANAGER, request);
  if (e == 0) return 0;
  // The byte holds the masked flag bit, so test it for nonzero rather than for 1. When the event
  // is not found, out is left untouched and the result is 0.
  mem_store8(out, mem_load8(e + SE_FLAGS) & SEF_POSITIONAL);
  return 1;
}
GUEST_FUNCTION(sound_event_query_3d, 0x266310)

}  // namespace guest
