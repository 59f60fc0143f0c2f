// The scene records of list 5, the scene's actors: the creator that binds an actor to a game
// object the host lends or creates (with its element tracks), the position, rotation and element
// track records, and the final pose the slot's finish step gives the object. Records that name no
// actor of the slot, or an element the actor does not have, are passed over.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"

namespace guest {
namespace actor_records_detail {

// The actor record and its followers.
constexpr u32 ACTR_ID = 4, ACTR_LOOKUP = 8, ACTR_CREATE = 12, ACTR_ELEMENTS = 16, ACTR_POS = 20;
constexpr u32 ACTR_ROT = 32, ACTR_NAME = 48;
constexpr u32 ACTP_COUNT = 28, ACTP_KEYS = 32;
constexpr u32 ACTT_KIND = 8, ACTT_COUNT = 12, ACTT_KEYS = 16;
constexpr u32 ACTE_KIND = 8, ACTE_INDEX = 12, ACTE_COUNT = 16, ACTE_KEYS = 20;
constexpr u32 ACTF_POS = 12, ACTF_ROT = 24, ACTF_NAME = 40;
// SeqActorElement (52 bytes): a vector track, its play mode and whether the update plays it.
constexpr u32 SEQAE_MODE = 44, SEQAE_ARMED = 48, SEQAE_BYTES = 52;
constexpr u32 ACT_NAME_FORMAT = 0x381198, ACT_NAME_BYTES = 32;
constexpr u32 ACT_PLAY = 2;

u32 act_record(u32 slot) { return mem_load32(slot + SEQSLOT_RECORD); }
u32 act_find(GuestContext& c, u32 slot) {
  return seq_find_list5(c, slot, s32(mem_load32(act_record(slot) + ACTR_ID)));
}
void act_object_call(GuestContext& c, u32 obj, u32 op, s32 arg = 0) {
  obj_vcall<void>(c, obj, op, arg);
}

// A new object for the actor, made, named and placed with the sequencer arena selected; 0 when
// the host made none.
u32 act_create_object(GuestContext& c, u32 slot, u32 r) {
  GuestFrame frame(c, ACT_NAME_BYTES + 32);
  const u32 name = frame.at(0), pos = frame.at(ACT_NAME_BYTES), zero = frame.at(ACT_NAME_BYTES + 16);
  seq_arena_open(c);
  const u32 obj = seq_manager_call<u32>(c, SEQ_HOST_OP_ACTOR_CREATE, mem_load32(r + ACTR_CREATE));
  if (obj != 0) {
    sprintf_args(c, name, ACT_NAME_FORMAT, {mem_load32(r + ACTR_ID)});
    str_dup_alloc(c, obj, name);
    seq_xyz0(pos, r + ACTR_POS);
    for (u32 k = 0; k < 16; k += 4) mem_store32(zero + k, 0);
    obj_set_position(c, obj, pos);
    obj_set_rotation(c, obj, zero);
    act_object_call(c, obj, GOBJ_SLOT_REFRESH);
    act_object_call(c, obj, GOBJ_SLOT_SET_PROPERTY, world_item_find_by_name(c, r + ACTR_NAME));
  }
  seq_arena_close(c, slot);
  return obj;
}

// The element array from the arena, every element's track cleared and unarmed; none when the
// arena cannot hold it.
void act_make_elements(GuestContext& c, u32 slot, u32 actor, u32 n) {
  const u64 bytes = u64(SEQAE_BYTES) * n;
  seq_arena_open(c);
  const u32 elements = n == 0 || bytes > 0xffffffffull ? 0 : heap_alloc(c, u32(bytes));
  for (u32 i = 0; elements != 0 && i < n; ++i) {
    const u32 e = elements + SEQAE_BYTES * i;
    mem_store8(e + SEQAE_ARMED, 0);
    seq_track_clear(c, e);
  }
  seq_arena_close(c, slot);
  mem_store32(actor + SEQL3_PART_COUNT, elements != 0 ? n : 0);
  mem_store32(actor + SEQL3_PARTS, elements);
}

}  // namespace actor_records_detail
using namespace actor_records_detail;

void seq_rec_actor_create(GuestContext& c, u32 slot) {
  const u32 r = act_record(slot);
  const u32 actor = seq_arena_push_member(c, slot, SEQL3_BYTES, SEQSLOT_HEAD_L5, SEQL3_NEXT);
  if (actor == 0) return;  // a full arena makes no actor
  mem_store32(actor + SEQL3_ID, mem_load32(r + ACTR_ID));
  seq_track_clear(c, actor + SEQL3_POS);
  seq_copy_words(actor + SEQL3_POS_VALUE, r + ACTR_POS, 12);
  seq_track_clear_rot(c, actor + SEQL3_ROT);
  seq_copy_words(actor + SEQL3_ROT_VALUE, r + ACTR_ROT, 16);
  mem_store8(actor + SEQL3_RESTORE, 0);
  mem_store32(actor + SEQL3_ITEM, 0);
  mem_store32(actor + SEQL3_PLACE_MODE, mem_load32(slot + SEQSLOT_PLACE_MODE));
  seq_copy_words(actor + SEQL3_PLACE_MATRIX, slot + SEQSLOT_PLACE_MATRIX, 64);
  mem_store32(actor + SEQL3_PLACE_ITEM, mem_load32(slot + SEQSLOT_PLACE_ITEM));
  u32 obj = seq_manager_call<u32>(c, SEQ_HOST_OP_ACTOR_FIND, mem_load32(r + ACTR_LOOKUP));
  if (obj != 0) {
    mem_store32(actor + SEQL3_FOUND, obj);
    mem_store32(actor + SEQL3_OBJECT, obj);
  } else {
    obj = act_create_object(c, slot, r);
    if (obj == 0) {  // nothing to drive: the actor leaves the list again
      mem_store32(slot + SEQSLOT_HEAD_L5, mem_load32(actor + SEQL3_NEXT));
      return;
    }
    mem_store32(actor + SEQL3_OBJECT, obj);
    mem_store32(actor + SEQL3_FOUND, 0);
  }
  act_make_elements(c, slot, actor, mem_load32(r + ACTR_ELEMENTS));
  seq_manager_call(c, SEQ_HOST_OP_ACTOR_ANNOUNCE, obj,
                   mem_load32(actor + SEQL3_FOUND) != 0 ? 1u : 0u);
  mem_store32(slot + SEQSLOT_COUNT_L5, mem_load32(slot + SEQSLOT_COUNT_L5) + 1);
}
GUEST_FUNCTION(seq_rec_actor_create, 0x1e0130)

void seq_rec_actor_path(GuestContext& c, u32 slot) {
  const u32 r = act_record(slot), actor = act_find(c, slot);
  if (actor == 0) return;
  seq_load_pos_keys(c, slot, actor + SEQL3_POS, actor + SEQL3_ITEM);  // the list-2 layout
  const u32 obj = mem_load32(actor + SEQL3_OBJECT);
  act_object_call(c, obj, GOBJ_SLOT_SET_PROPERTY, s32(mem_load32(actor + SEQL3_ITEM)));
  if (mem_load32(r + ACTP_COUNT) == 0) return;
  GuestFrame frame(c, 32);
  const u32 p = frame.at(0), world = frame.at(16);
  seq_xyz0(p, r + ACTP_KEYS + SEQKEY_VALUE);
  seq_l5_place_point(c, world, actor, p);
  obj_set_position(c, obj, world);
  act_object_call(c, obj, GOBJ_SLOT_REFRESH);
}
GUEST_FUNCTION(seq_rec_actor_path, 0x1e04c0)

void seq_rec_actor_turn(GuestContext& c, u32 slot) {
  const u32 r = act_record(slot), actor = act_find(c, slot);
  if (actor == 0) return;
  seq_track_init_kind(c, actor + SEQL3_ROT, s32(mem_load32(r + ACTT_KIND)), r + ACTT_COUNT,
                      r + ACTT_KEYS);
  if (mem_load32(r + ACTT_COUNT) == 0) return;
  GuestFrame frame(c, 48);
  const u32 q = frame.at(0), world = frame.at(16), angles = frame.at(32);
  seq_copy_qword(q, r + ACTT_KEYS + SEQKEY_VALUE);
  seq_l5_place_quat(c, world, actor, q);
  quat_to_euler(c, world, angles);
  const u32 obj = mem_load32(actor + SEQL3_OBJECT);
  obj_set_rotation(c, obj, angles);
  act_object_call(c, obj, GOBJ_SLOT_REFRESH);
}
GUEST_FUNCTION(seq_rec_actor_turn, 0x1e0650)

void seq_rec_actor_element(GuestContext& c, u32 slot) {
  const u32 r = act_record(slot), actor = act_find(c, slot);
  if (actor == 0) return;
  const u32 index = mem_load32(r + ACTE_INDEX), elements = mem_load32(actor + SEQL3_PARTS);
  if (elements == 0 || index >= mem_load32(actor + SEQL3_PART_COUNT)) return;
  const u32 e = elements + SEQAE_BYTES * index;
  const s32 kind = s32(mem_load32(r + ACTE_KIND));
  seq_arena_open(c);
  seq_track_spline_alloc(c, e, kind);
  seq_arena_close(c, slot);
  seq_track_init_vec(c, e, kind, r + ACTE_COUNT, r + ACTE_KEYS);
  mem_store8(e + SEQAE_ARMED, 1);
  mem_store32(e + SEQAE_MODE, ACT_PLAY);
}
GUEST_FUNCTION(seq_rec_actor_element, 0x1e0730)

void seq_rec_actor_final_pose(GuestContext& c, u32 slot) {
  const u32 r = act_record(slot), actor = act_find(c, slot);
  if (actor == 0) return;
  mem_store8(actor + SEQL3_RESTORE, 1);
  seq_xyz0(actor + SEQL3_RESTORE_POS, r + ACTF_POS);
  seq_copy_words(actor + SEQL3_RESTORE_ROT, r + ACTF_ROT, 16);
  mem_store16(actor + SEQL3_RESTORE_ITEM, u16(world_item_find_by_name(c, r + ACTF_NAME)));
}
GUEST_FUNCTION(seq_rec_actor_final_pose, 0x1e0830)

}  // namespace guest
