// Small entry points through which the object layer and game objects read a model instance or
// switch one of its settings: the bone-list switch, layer rates, the primary channel's resource,
// the frame of a playing animation, record handles, counters and the matrix arrays.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/libc.h"
#include "guest/pooled_records/pooled_records.h"
#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"

namespace guest {

// Reads and edits a model instance in guest memory through its field offsets. Most calls that
// concern animation go from the instance to its mixer, then through the channel slots to a
// controller or to layers A and B, and give up early when the mixer is 0. The rest use fields that
// model_instance_init fills: handles, counters, a timed flag, matrices and sockets. Callers asking
// for a socket record get a shared rest pose instead of a null address when there is none.
void model_bonelist_switch(GuestContext& c, u32 inst, u32 on, u32 anim, u32 set) {
  const u32 mixer = mem_load32(inst + MINST_MIXER);
  if (mixer == 0) return;
  const u32 n = mem_load32(mixer + MIX_CHANNELS);
  for (u32 ch = 0; ch < n; ++ch, guest_back_edge(c, 0x2130a0)) {
    const u32 ctl = mem_load32(mixer_slot(mixer, ch) + SLOT_CONTROLLER);
    const u32 owner = mem_load32(inst + MINST_OWNER);
    if (ctl == 0 || owner == 0) continue;
    // The controller is enabled even when the list is being switched off; off is the value 0
    // stored below, not a disabled object.
    chobj_enable(mixer, ctl, 1);
    u32 value = 0;
    // With on set, a stopped owner gives 1 whatever anim and set are; otherwise the controller's
    // own test decides.
    if (on != 0)
      value = mem_load8(owner + MO_ANIM_STOPPED) != 0 ? 1
              : anim_bonelist_ctl_test(c, ctl, s32(anim), s32(set)) != 0 ? 1
                                                                        : 0;
    anim_bonelist_ctl_set_on(c, ctl, value);
    mem_store32(ctl + BLCTL_FADE, 10);
  }
  mem_store8(mixer + MIX_DIRTY, 1);
}
GUEST_FUNCTION(model_bonelist_switch, 0x2130a0)

void model_anim_set_rate(GuestContext&, u32 inst, s32 anim, s32 set, f32 rate) {
  const u32 mixer = mem_load32(inst + MINST_MIXER);
  if (anim == ANIM_NONE || mixer == 0) return;
  const u32 n = mem_load32(mixer + MIX_CHANNELS);
  // Layer A is searched across the whole mixer before any layer B. If the animation plays in A of
  // channel 0 and in B of channel 2, only channel 0 gets the new rate.
  for (u32 field : {SLOT_LAYER_A, SLOT_LAYER_B}) {
    bool any = false;
    for (u32 ch = 0; ch < n; ++ch) {
      const u32 o = mem_load32(mixer_slot(mixer, ch) + field);
      if (!chobj_enabled(mixer, o) || s32(mem_load32(o + LAYER_ANIM)) != anim ||
          s32(mem_load32(o + LAYER_SET)) != set)
        continue;
      mem_storef(o + LAYER_RATE, rate);
      any = true;
    }
    if (any) return;
  }
}
GUEST_FUNCTION(model_anim_set_rate, 0x213220)

u32 model_primary_anim_flagged(GuestContext&, u32 inst) {
  const u32 mixer = mem_load32(inst + MINST_MIXER);
  if (mixer == 0) return 0;
  const s32 p = mixer_channel_of_bone(mixer, 0);
  if (p < 0) return 0;  // no channel holds the root: no primary channel
  const u32 slot = mixer_slot(mixer, u32(p));
  const u32 a = mem_load32(slot + SLOT_LAYER_A), b = mem_load32(slot + SLOT_LAYER_B);
  // Layer A counts as soon as it exists, while layer B must also be enabled.
  if (a != 0 && (mem_load32(a + LAYER_ANIM) & ANIM_SECOND_RES) != 0) return 1;
  if (chobj_enabled(mixer, b) && (mem_load32(b + LAYER_ANIM) & ANIM_SECOND_RES) != 0) return 1;
  return 0;
}
GUEST_FUNCTION(model_primary_anim_flagged, 0x213320)

s32 model_anim_layer_word8(GuestContext&, u32 inst, s32 anim) {
  const u32 mixer = mem_load32(inst + MINST_MIXER);
  if (mixer == 0) return -1;
  const u32 n = mem_load32(mixer + MIX_CHANNELS);
  // Goes channel by channel, A before B, and compares no set, so the first enabled layer with this
  // animation number gives the frame. -1 means no mixer or no match.
  for (u32 ch = 0; ch < n; ++ch)
    for (u32 field : {SLOT_LAYER_A, SLOT_LAYER_B}) {
      const u32 o = mem_load32(mixer_slot(mixer, ch) + field);
      if (chobj_enabled(mixer, o) && s32(mem_load32(o + LAYER_ANIM)) == anim)
        return s32(mem_load32(o + LAYER_FRAME));
    }
  return -1;
}
GUEST_FUNCTION(model_anim_layer_word8, 0x214a40)

void model_add_record_handle(GuestContext&, u32 inst, u32 handle) {
  const s32 n = s32(mem_load32(inst + MINST_HANDLE_COUNT));
  // A full list drops the new handle without telling the caller. Duplicates are not looked for.
  if (n >= s32(MINST_MAX_HANDLES)) return;
  mem_store32(inst + MINST_HANDLES + 4 * u32(n), handle);
  mem_store32(inst + MINST_HANDLE_COUNT, u32(n + 1));
}
GUEST_FUNCTION(model_add_record_handle, 0x214b50)

void model_counters_reset(GuestContext& c, u32 inst) {
  const u32 r = mem_load32(inst + MINST_RESOURCE);
  const u32 p = r == 0 ? 0 : anim_res_block80(c, r);
  if (p == 0) return;
  mem_storef(inst + MINST_ROOT_Z, 0.0f);
  const s32 n = anim_block80_count(c, p);
  const u32 counters = mem_load32(inst + MINST_COUNTERS);
  // The counter array is 0 when the heap had no room for it. Each counter takes 4 bytes, so 3
  // counters clear 12.
  if (n > 0 && counters != 0) memset(c, counters, 0, 4 * u32(n));
}
GUEST_FUNCTION(model_counters_reset, 0x2151b0)

void model_flag4_set(GuestContext&, u32 inst, u32 value, f32 duration) {
  const u8 flags = mem_load8(inst + MINST_FLAGS);
  // Asking for the state already held leaves a running time and its length alone.
  // model_instance_init sets the flag, so a first call with 1 changes nothing, while 0 clears it
  // and starts the time from 0.
  if (u32((flags & MINST_FLAG_4) >> 4) == (value & 0xff)) return;
  mem_store8(inst + MINST_FLAGS, u8((flags & ~MINST_FLAG_4) | ((value & 1) << 4)));
  mem_storef(inst + MINST_FLAG4_TIME, 0.0f);
  mem_storef(inst + MINST_FLAG4_LENGTH, duration);
}
GUEST_FUNCTION(model_flag4_set, 0x2152d0)

void model_bind_matrix_set(GuestContext& c, u32 inst, u32 record) {
  mem_store32(inst + MINST_BOUND, record);
  rec_set_matrix_array(c, record, mem_load32(inst + MINST_BONES),
                       mem_load32(inst + MINST_BONE_MATRICES));
}
GUEST_FUNCTION(model_bind_matrix_set, 0x215310)

u32 model_bone_matrices(GuestContext&, u32 inst) { return mem_load32(inst + MINST_BONE_MATRICES); }
GUEST_FUNCTION(model_bone_matrices, 0x215330)

// The instance was given one matrix more than its bone count; without them its count is 0.
u32 model_bone_matrix_held(GuestContext& c, u32 inst, u32 bone) {
  const u32 matrices = inst == 0 ? 0 : model_bone_matrices(c, inst);
  // The bone count itself is a valid index: with 20 bones, 0 to 20 are accepted and 21 returns 0.
  if (matrices == 0 || bone > mem_load32(inst + MINST_BONES)) return 0;
  return matrices + MAT4_BYTES * bone;
}

// Two matrices, as in a socket record. Both are rewritten at each call because the storage is
// shared: what a caller writes there lasts only until the next call.
u32 model_rest_bone(GuestContext& c) {
  mat4_identity(c, owned::MODEL_REST_BONE);
  mat4_identity(c, owned::MODEL_REST_BONE + MAT4_BYTES);
  return owned::MODEL_REST_BONE;
}

u32 model_rest_motion() {
  for (u32 k = 0; k < 16; k += 4) mem_store32(owned::MODEL_REST_MOTION + k, 0);
  return owned::MODEL_REST_MOTION;
}

u32 model_anim_index_word20(GuestContext& c, u32 inst) {
  const u32 r = mem_load32(inst + MINST_RESOURCE);
  return r == 0 ? 0 : mem_load32(anim_res_index_block(c, r) + ANIM_INDEX_SOCKET_COUNT);
}
GUEST_FUNCTION(model_anim_index_word20, 0x215d50)

// The instance holds a record for each socket its resource names, unless the heap had no room
// for them (then every record is at rest).
u32 model_bone_state(GuestContext& c, u32 inst, u32 index) {
  const u32 r = inst == 0 ? 0 : mem_load32(inst + MINST_RESOURCE);
  const u32 count = r == 0 ? 0 : mem_load16(anim_res_index_block(c, r) + ANIM_INDEX_SOCKET_COUNT);
  const u32 records = inst == 0 ? 0 : mem_load32(inst + MINST_SOCKETS);
  // The index is unsigned, so -1 becomes 0xffffffff and falls through to the rest pose.
  if (index < count) return records != 0 ? records + MINST_SOCKET_BYTES * index : model_rest_bone(c);
  static host::DiagOnce once(16);  // no record (-1) is none of the data's faults
  // The key mixes instance and index, so different sockets of one model are told apart. The take
  // comes last so that calls without an instance or with -1 are not recorded.
  if (inst != 0 && index != ANIM_NO_BONE && once.take(inst ^ index * 0x9e3779b1u))
    host::diag("[model] instance at %08x: socket record %u asked, which its model does not have "
               "(it has %u): the bone at rest stands in\n",
               inst, index, count);
  return model_rest_bone(c);
}
GUEST_FUNCTION(model_bone_state, 0x215d70)

}  // namespace guest
