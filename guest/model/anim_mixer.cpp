// The animation mixer: one slot per channel of the resource with its channel objects (two
// layers, an optional dual-bone layer and an optional bone-list controller), the current mask
// record, and the per-bone drive lists rebuilt from the objects' drive queries.
#include <algorithm>

#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace anim_mixer_detail {

// Builds the mixer's slots and channel objects from a resource and turns them into one drive list
// per bone. Setup copies the channels' bone masks into the slots, creates the objects and gives
// them running indices that also select their enable bytes. The list builder finds the slot that
// owns a bone, asks that slot's enabled objects for keys and weight, then empties the lists that
// the mask records exclude. Selecting another mask record just updates the mixer's fields and sets
// the dirty flag; the list builder is what clears that flag.
constexpr f32 MIXER_BONELIST_F92 = 80.0f;

// Bones 0 to bones - 1 that lie in the 128-bit set (0 = the empty set).
u32 mixer_bones_in_set(u32 set, u32 bones) {
  if (set == 0) return 0;
  u32 n = 0;
  // A set has 128 bits, so a caller must not ask for more than 128 bones; anim_layer_init caps its
  // count for this reason.
  for (u32 b = 0; b < bones; ++b) n += anim_bone_set_has(set, b) ? 1 : 0;
  return n;
}

// True when list k holds exactly one item, which goes to *item.
bool mixer_list_single(GuestContext& c, u32 r, u32 list, u32* item) {
  GuestFrame frame(c, 16);
  const u32 count = frame.at(0);
  // The count is passed as a guest address, so it needs a word in guest memory; it is zeroed first
  // so that a lookup which writes nothing reads as an empty list.
  mem_store32(count, 0);
  const u32 items = anim_res_list(c, r, list, count);
  if (mem_load32(count) != 1) return false;
  *item = mem_load32(items);
  return true;
}

// The single item of list k, or -1 when the list does not hold exactly one.
u32 mixer_single_bone(GuestContext& c, u32 r, u32 list) {
  // The item stays at ANIM_NO_BONE unless the list test succeeds.
  u32 item = ANIM_NO_BONE;
  return mixer_list_single(c, r, list, &item) ? item : ANIM_NO_BONE;
}

// A zero-filled block, or 0 when the heap has none.
u32 mixer_alloc_cleared(GuestContext& c, u32 size) {
  const u32 a = heap_alloc(c, size);
  if (a != 0) memset(c, a, 0, size);
  return a;
}

}  // namespace anim_mixer_detail

using namespace anim_mixer_detail;

// Returns the mixer in every case, also after a failed check or allocation; such a mixer has zero
// channels and bones, so the loops here and in the list builder do nothing.
u32 anim_mixer_init(GuestContext& c, u32 mixer, u32 r, u32 inst) {
  // A resource that fails its checks (or none) builds a mixer without channels or bones.
  const bool ok = r != 0 && anim_res_valid(r, true);
  u32 channels = ok ? anim_res_channel_count(c, r) : 0;
  u32 bones = ok ? anim_res_section_count(c, r) : 0;
  mem_store32(mixer + MIX_RESOURCE, r);
  mem_store32(mixer + MIX_INSTANCE, inst);
  mem_store32(mixer + MIX_BONES, bones);
  mem_store32(mixer + MIX_CHANNELS, channels);
  const u32 slots = mixer_alloc_cleared(c, SLOT_BYTES * channels);
  mem_store32(mixer + MIX_SLOTS, slots);
  const u32 lists = mixer_alloc_cleared(c, DLIST_BYTES * bones);
  mem_store32(mixer + MIX_DRIVE_LISTS, lists);
  // A channel adds at most four objects, 16 of the 32 bytes reserved for it.
  const u32 objects = mixer_alloc_cleared(c, 32 * channels);
  mem_store32(mixer + MIX_OBJECTS, objects);
  // One enable byte per possible object: three channels give 12 bytes for indices 0 to 11. The
  // block starts cleared, so all objects begin switched off.
  const u32 enables = mixer_alloc_cleared(c, 4 * channels);
  mem_store32(mixer + MIX_ENABLES, enables);
  mem_store32(mixer + MIX_OBJECT_COUNT, 0);
  if (slots == 0 || lists == 0 || objects == 0 || enables == 0) {
    // The heap ran out: a mixer that names no channel and no bone is never followed.
    static host::DiagLimit limit(4);
    if (limit.take()) host::diag("[model] mixer at %08x: the heap is exhausted\n", mixer);
    // The locals are zeroed along with the stored counts, because the loops below run on the
    // locals and would write through the missing blocks.
    channels = bones = 0;
    mem_store32(mixer + MIX_CHANNELS, 0);
    mem_store32(mixer + MIX_BONES, 0);
  }

  // The masks must be in place before any object is created: the layers count the bones of their
  // slot's set, and the tests for the two optional objects look bones up in it.
  for (u32 ch = 0; ch < channels; ++ch) {
    const u32 mask = anim_res_channel_mask(c, r, ch);
    if (mask == 0) continue;  // no mask: the slot's set stays empty
    for (u32 i = 0; i < ANIM_BONE_SET_BYTES; i += 4)
      mem_store32(slots + SLOT_BYTES * ch + i, mem_load32(mask + i));
  }
  // Registers an object under the next free index. The slot field is written even for 0, which is
  // how later code sees that the object is absent; an absent object uses up no index.
  auto add = [&](u32 slot, u32 field, u32 object) {
    mem_store32(slot + field, object);
    if (object == 0) return;  // an object the heap could not hold is left out
    const u32 n = mem_load32(mixer + MIX_OBJECT_COUNT);
    mem_store32(objects + 4 * n, object);
    mem_store32(object + CHOBJ_INDEX, n);
    mem_store32(mixer + MIX_OBJECT_COUNT, n + 1);
  };
  // Objects are numbered channel by channel. If channel 0 has both optional objects it takes
  // indices 0 to 3, and channel 1 then starts at 4.
  for (u32 ch = 0; ch < channels; ++ch, guest_back_edge(c, 0x218050)) {
    const u32 slot = slots + SLOT_BYTES * ch;
    for (u32 field : {SLOT_LAYER_A, SLOT_LAYER_B}) {
      u32 o = heap_alloc(c, LAYER_BYTES);
      if (o != 0) anim_layer_init(c, o, r, inst, slot);
      add(slot, field, o);
    }
    u32 dual = 0;
    if (anim_channel_has_dual_bones(c, slot, r)) {
      dual = heap_alloc(c, DUAL_BYTES);
      if (dual != 0) anim_dual_layer_init(c, dual, r, inst, slot);
    }
    add(slot, SLOT_DUAL, dual);
    u32 ctl = 0;
    if (anim_channel_has_list8_bone(c, slot, r)) {
      ctl = heap_alloc(c, BLCTL_BYTES);
      if (ctl != 0) anim_bonelist_ctl_init(c, ctl, r, inst);
    }
    add(slot, SLOT_CONTROLLER, ctl);
  }

  mem_store8(mixer + MIX_DIRTY, 1);
  anim_mixer_build_drive_lists(c, mixer);
  mem_store32(mixer + MIX_MASK, 0);
  mem_store32(mixer + MIX_PREV_MASK, 0);
  mem_storef(mixer + MIX_MASK_TIMER, 0.0f);
  mem_store8(mixer + MIX_MASK_DONE, 0);
  // With no bones the record is not looked up, so a resource that failed its checks is not read
  // here.
  mem_store32(mixer + MIX_MASK_BONES,
              bones == 0 ? 0 : mixer_bones_in_set(anim_res_mask_record(c, r, 0), bones));
  // The list build above cleared the flag; it is set again because the mask fields have been
  // written since.
  mem_store8(mixer + MIX_DIRTY, 1);
  return mixer;
}
GUEST_FUNCTION(anim_mixer_init, 0x218050)

void anim_mixer_select_mask(GuestContext& c, u32 mixer, u32 record) {
  // Selecting the current record again changes nothing, so a running mask timer is not restarted.
  if (mem_load32(mixer + MIX_MASK) == record) return;
  const u32 bones = mem_load32(mixer + MIX_BONES);
  const u32 q = bones == 0 ? 0 : anim_res_mask_record(c, mem_load32(mixer + MIX_RESOURCE), record);
  // The old record must be saved before MIX_MASK is overwritten below; the list builder uses it to
  // keep bones during a transition.
  mem_store32(mixer + MIX_PREV_MASK, mem_load32(mixer + MIX_MASK));
  mem_store32(mixer + MIX_MASK_BONES, mixer_bones_in_set(q, bones));
  mem_store8(mixer + MIX_MASK_DONE, 0);
  mem_storef(mixer + MIX_MASK_TIMER, 0.0f);
  mem_store32(mixer + MIX_MASK, record);
  mem_store8(mixer + MIX_DIRTY, 1);
}
GUEST_FUNCTION(anim_mixer_select_mask, 0x218420)

void anim_mixer_build_drive_lists(GuestContext& c, u32 mixer) {
  const u32 inst = mem_load32(mixer + MIX_INSTANCE);
  const u32 backward = mem_loadf(inst + MINST_TIME_FACTOR) < 0.0f ? 1 : 0;
  const u32 bones = mem_load32(mixer + MIX_BONES), channels = mem_load32(mixer + MIX_CHANNELS);
  const u32 slots = mem_load32(mixer + MIX_SLOTS), lists = mem_load32(mixer + MIX_DRIVE_LISTS);
  const u32 enables = mem_load32(mixer + MIX_ENABLES);
  GuestFrame frame(c, 16);
  const u32 result = frame.at(0);
  for (u32 b = 0; b < bones; ++b, guest_back_edge(c, 0x2184e0)) {
    const u32 list = lists + DLIST_BYTES * b;
    mem_store32(list + DLIST_COUNT, 0);
    u32 slot = 0;
    // The first channel whose set holds the bone owns it; later channels with the same bone are
    // ignored. A bone in no channel keeps an empty list.
    for (u32 ch = 0; ch < channels && slot == 0; ++ch)
      if (anim_bone_set_has(slots + SLOT_BYTES * ch, b)) slot = slots + SLOT_BYTES * ch;
    if (slot == 0) continue;
    for (u32 field : SLOT_OBJECTS) {
      const u32 object = mem_load32(slot + field);
      if (object == 0) continue;
      const u32 index = mem_load32(object + CHOBJ_INDEX);
      // The object's index doubles as the offset of its enable byte.
      if (mem_load8(enables + index) == 0) continue;
      // The result record goes first (a0), the object after it.
      ps2_invoke<void>(c, cxx_vslot(object, CHOBJ_OP_DRIVE, CHOBJ_TABLE), result, object, b,
                       backward);
      // The entry is written at position n first and counted only if its weight is not zero. With
      // weights 0 and 0.5 the second object overwrites the first one's entry and the count ends at
      // 1.
      const u32 n = mem_load32(list + DLIST_COUNT);
      const u32 entry = list + DLIST_ENTRIES + DENTRY_BYTES * n;
      mem_store32(entry + DENTRY_ROT, mem_load32(result + DENTRY_ROT));
      mem_store32(entry + DENTRY_POS, mem_load32(result + DENTRY_POS));
      mem_store32(entry + DENTRY_WEIGHT, mem_load32(result + DENTRY_WEIGHT));
      mem_store8(entry + DENTRY_OBJECT, mem_load8(result + DENTRY_OBJECT));
      if (mem_load32(result + DENTRY_WEIGHT) != 0) {
        // The object byte from the query is replaced by the mixer's own index.
        mem_store8(entry + DENTRY_OBJECT, u8(index));
        mem_store32(list + DLIST_COUNT, n + 1);
      }
      if (b == 0) mem_store32(entry + DENTRY_POS, 0);  // the root bone never moves by its keys
    }
  }

  // Pruning by the current (and, during a transition, the previous) mask record.
  const u32 r = mem_load32(mixer + MIX_RESOURCE);
  // A record that cannot be found gives 0, which counts as a mask without bones.
  const u32 q = bones == 0 ? 0 : anim_res_mask_record(c, r, mem_load32(mixer + MIX_MASK));
  const u32 p = bones == 0 ? 0 : anim_res_mask_record(c, r, mem_load32(mixer + MIX_PREV_MASK));
  const bool keep_previous = mem_load8(MASK_TRANSITION_SWITCH) != 0;
  for (u32 b = 0; b < bones; ++b) {
    const u32 list = lists + DLIST_BYTES * b;
    const u32 n = mem_load32(list + DLIST_COUNT);
    if (n == 0) continue;
    bool evaluated = false;
    for (u32 j = 0; j < n && j < DLIST_MAX_ENTRIES; ++j) {
      const u32 entry = list + DLIST_ENTRIES + DENTRY_BYTES * j;
      // A list is worth keeping if at least one entry has rotation or position keys; otherwise it
      // is emptied below.
      evaluated |= mem_load32(entry + DENTRY_ROT) != 0 || mem_load32(entry + DENTRY_POS) != 0;
    }
    if (!evaluated) mem_store32(list + DLIST_COUNT, 0);
    const bool in_q = q != 0 && anim_bone_set_has(q, b);
    const bool in_p = p != 0 && anim_bone_set_has(p, b);
    // A bone outside the current mask is dropped, unless the transition switch is on and the
    // previous mask still holds it.
    if (!in_q && (!keep_previous || !in_p)) mem_store32(list + DLIST_COUNT, 0);
  }
  mem_store8(mixer + MIX_DIRTY, 0);
}
GUEST_FUNCTION(anim_mixer_build_drive_lists, 0x2184e0)

u32 anim_layer_init(GuestContext& c, u32 object, u32 r, u32 inst, u32 bone_set) {
  mem_store32(object + CHOBJ_TABLE, ANIM_CHANNEL_VTABLE);
  // The layer's table replaces the base table just stored, as when a derived constructor runs
  // after its base.
  mem_store32(object + CHOBJ_TABLE, ANIM_LAYER_VTABLE);
  mem_store32(object + LAYER_OWN_RES, r);
  mem_store32(object + LAYER_RES, r);
  mem_store32(object + LAYER_INSTANCE, inst);
  // The layer keeps the address of the set, not a copy, so the slot has to outlive the layer.
  mem_store32(object + LAYER_BONE_SET, bone_set);
  // A bone set holds bones 0 to 127 only.
  const u32 bones = std::min(anim_res_section_count(c, r), ANIM_MAX_BONES);
  const u32 in_set = mixer_bones_in_set(bone_set, bones);
  mem_store32(object + LAYER_SET_BONES, in_set);
  const u32 map = mixer_alloc_cleared(c, bones);
  mem_store32(object + LAYER_BONE_MAP, map);
  // Key cursor records exist just for the bones in the set, packed together; the map above leads
  // from a bone to its record.
  const u32 channels = mixer_alloc_cleared(c, BCH_BYTES * in_set);
  mem_store32(object + LAYER_CHANNELS, channels);
  if (map != 0) {
    u32 rank = 0;
    // Bones in the set are numbered in order and the others get 0xff. For the set 0, 3, 5 the map
    // holds 0, 1 and 2 at those bones. With 128 bones at most the highest number is 127, so it
    // cannot be mistaken for 0xff.
    for (u32 b = 0; b < bones; ++b)
      mem_store8(map + b, anim_bone_set_has(bone_set, b) ? u8(rank++) : 0xff);
  }
  const bool root_in_set = map != 0 && bones != 0 && mem_load8(map) != 0xff;
  // A direct pointer to the root bone's record, or 0 when this channel does not hold bone 0.
  mem_store32(object + LAYER_BONE0, root_in_set ? channels + BCH_BYTES * mem_load8(map) : 0);
  mem_store32(object + LAYER_FRAME, 0);
  mem_store32(object + LAYER_PREV_FRAME, 0);
  mem_store32(object + LAYER_LENGTH, 0);
  mem_storef(object + LAYER_WEIGHT, 0.0f);
  for (u32 f : {LAYER_ROOT_PREV, LAYER_ROOT_LAST})
    for (u32 i = 0; i < 16; i += 4) mem_store32(object + f + i, 0);
  // Clears the flag bytes as one run, so they must stay adjacent, with LAYER_ENDED first and
  // LAYER_EV_BOUNDARY last.
  for (u32 f = LAYER_ENDED; f <= LAYER_EV_BOUNDARY; ++f) mem_store8(object + f, 0);
  mem_storef(object + LAYER_RATE, 1.0f);
  mem_store32(object + LAYER_ROOT_TRACK, 0);
  mem_store32(object + LAYER_ROOT_POS_KEYS, 0);
  return object;
}
GUEST_FUNCTION(anim_layer_init, 0x21ac00)

u32 anim_dual_layer_init(GuestContext& c, u32 object, u32 r, u32 inst, u32 bone_set) {
  anim_layer_init(c, object, r, inst, bone_set);
  // Must follow anim_layer_init, which stores the plain layer's table in the same word.
  mem_store32(object + CHOBJ_TABLE, ANIM_DUAL_VTABLE);
  mem_store32(object + LAYER_INSTANCE, inst);
  // Either bone is ANIM_NO_BONE when its list does not hold exactly one item.
  mem_store32(object + DUAL_BONE_A, mixer_single_bone(c, r, ANIM_LIST_DUAL_A));
  mem_store32(object + DUAL_BONE_B, mixer_single_bone(c, r, ANIM_LIST_DUAL_B));
  return object;
}
GUEST_FUNCTION(anim_dual_layer_init, 0x21b7b0)

u32 anim_bonelist_ctl_init(GuestContext& c, u32 object, u32, u32 inst) {
  mem_store32(object + CHOBJ_TABLE, ANIM_CHANNEL_VTABLE);
  mem_store32(object + CHOBJ_TABLE, ANIM_BONELIST_VTABLE);
  mem_store32(object + BLCTL_INSTANCE, inst);
  // The list comes from the instance's own resource; the resource argument is not read.
  const u32 r = mem_load32(inst + MINST_RESOURCE);
  u32 items = 0;
  if (r != 0) {
    GuestFrame frame(c, 16);
    mem_store32(frame.at(0), 0);
    items = anim_res_list(c, r, ANIM_LIST_BONELIST, frame.at(0));
    // An empty list is stored as 0, so the field is non-zero only when there are bones to read.
    if (mem_load32(frame.at(0)) == 0) items = 0;
  }
  mem_store32(object + BLCTL_BONES, items);
  for (u32 i = 0; i < 16; i += 4) mem_store32(object + BLCTL_POINT + i, 0);
  // The identity rotation, with the scalar part last.
  const f32 quat[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  for (u32 i = 0; i < 4; ++i) mem_storef(object + BLCTL_QUAT + 4 * i, quat[i]);
  mem_storef(object + BLCTL_F92, MIXER_BONELIST_F92);
  mem_store32(object + BLCTL_WORD32, 0);
  mem_store32(object + BLCTL_WORD36, 0);
  mem_store8(object + BLCTL_BYTE40, 0);
  return object;
}
GUEST_FUNCTION(anim_bonelist_ctl_init, 0x219330)

u32 anim_channel_has_dual_bones(GuestContext& c, u32 slot, u32 r) {
  u32 a = 0, b = 0;
  // Both lists must hold exactly one bone, but one of the two lying in this channel is enough.
  if (!mixer_list_single(c, r, ANIM_LIST_DUAL_A, &a) ||
      !mixer_list_single(c, r, ANIM_LIST_DUAL_B, &b))
    return 0;
  return anim_bone_set_has(slot + SLOT_BONE_SET, a) || anim_bone_set_has(slot + SLOT_BONE_SET, b)
             ? 1
             : 0;
}
GUEST_FUNCTION(anim_channel_has_dual_bones, 0x21b870)

u32 anim_channel_has_list8_bone(GuestContext& c, u32 slot, u32 r) {
  GuestFrame frame(c, 16);
  mem_store32(frame.at(0), 0);
  const u32 items = anim_res_list(c, r, ANIM_LIST_BONELIST, frame.at(0));
  const u32 n = mem_load32(frame.at(0));
  // The bone list alone is not sufficient; the resource must also have its block56, which
  // anim_bonelist_ctl_test requires as well.
  if (items == 0 || n == 0 || anim_res_block56(c, r) == 0) return 0;
  for (u32 i = 0; i < n; ++i)
    if (anim_bone_set_has(slot + SLOT_BONE_SET, mem_load32(items + 4 * i))) return 1;
  return 0;
}
GUEST_FUNCTION(anim_channel_has_list8_bone, 0x2193e0)

}  // namespace guest
