// The scene records of list 3: the creator that binds a member to an existing or a new game
// object (with one part entry per part of the object), the track loaders of the member and its
// parts, commands passed to the object or the ObjectManager, and the restore state of a skip.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"

namespace guest {

namespace {

// ObjectManager slots.
constexpr u32 L3R_MGR_FIND = 52, L3R_MGR_CREATE = 56, L3R_MGR_REGISTER = 60, L3R_MGR_PARTS = 68;
constexpr u32 L3R_MGR_COMMAND = 80, L3R_MGR_AFTER_REGISTER = 100;
constexpr u32 L3R_GOBJ_SLOT_ON = 60, L3R_GOBJ_SLOT_OFF = 64;
constexpr u32 L3R_NAME_FORMAT = 0x381140, L3R_NAME_BYTES = 32;
// The creator's three layouts, told apart by the record's tag.
constexpr u16 L3R_TAG_REGISTERED = 1280, L3R_TAG_THREE_WORDS = 1300;
// Each field is a byte offset from the start of the record. Offset 0 can mean "none" because the
// id and key already put every real field at 12 or later.
struct L3rLayout {
  u32 word1, word2, word3;  // word3 0: none (0 is passed)
  u32 after_register;       // 0: none
  u32 pos, rot, name;
};
// Against the plain layout, the other two carry one more word, which shifts the pose by 4 bytes:
// position 20 becomes 24, rotation 32 becomes 36 and name 48 becomes 52. In the registered layout
// the extra word is at 20 and is passed after registration. In the three-word layout it is at 12
// and goes to the create call as its last argument.
constexpr L3rLayout L3R_LAYOUT_REGISTERED = {12, 16, 0, 20, 24, 36, 52};
constexpr L3rLayout L3R_LAYOUT_THREE_WORDS = {16, 20, 12, 0, 24, 36, 52};
constexpr L3rLayout L3R_LAYOUT_PLAIN = {12, 16, 0, 0, 20, 32, 48};
constexpr u32 L3R_ID = 4, L3R_KEY = 8;
// Track records.
constexpr u32 L3R_POS_COUNT = 28, L3R_POS_KEYS = 32;
constexpr u32 L3R_ROT_KIND = 8, L3R_ROT_COUNT = 12, L3R_ROT_KEYS = 16;
constexpr u32 L3R_PART_KIND = 8, L3R_PART_INDEX = 12, L3R_PART_COUNT = 16, L3R_PART_KEYS = 20;
// Other records.
constexpr u32 L3R_VALUE = 8;
constexpr u32 L3R_CMD_A = 8, L3R_CMD_F = 16, L3R_CMD_C = 20, L3R_CMD_B = 24, L3R_CMD_FLAG = 28;
constexpr u32 L3R_RESTORE_POS = 8, L3R_RESTORE_ROT = 20, L3R_RESTORE_NAME = 36;

u32 l3r_record(u32 slot) { return mem_load32(slot + SEQSLOT_RECORD); }
// Gives 0 when no member has the record's id. The handlers below then ignore the record.
u32 l3r_member(GuestContext& c, u32 slot) {
  return seq_find_list3(c, slot, s32(mem_load32(l3r_record(slot) + L3R_ID)));
}
u32 l3r_object(u32 m) { return mem_load32(m + SEQL3_OBJECT); }

void l3r_object_call(GuestContext& c, u32 obj, u32 slot) {
  obj_vcall<void>(c, obj, slot);
}

// A new object for the member: named by the id, at the record's position with zero angles, in
// the world item the record names. 0 when the manager made none.
u32 l3r_create_object(GuestContext& c, u32 slot, u32 r, const L3rLayout& k) {
  GuestFrame frame(c, L3R_NAME_BYTES + 32);
  const u32 name = frame.at(0), pos = frame.at(L3R_NAME_BYTES);
  const u32 zero = frame.at(L3R_NAME_BYTES + 16);
  // The arena stays open across both the object's creation and the copy of its name. The close
  // below is reached on failure too, so the two calls stay paired.
  seq_arena_open(c);
  const u32 obj = seq_manager_call<u32>(c, L3R_MGR_CREATE, mem_load32(r + k.word1),
                                        mem_load32(r + k.word2),
                                        k.word3 != 0 ? mem_load32(r + k.word3) : 0u);
  if (obj != 0) {
    sprintf_args(c, name, L3R_NAME_FORMAT, {mem_load32(r + L3R_ID)});
    // The formatted name lives in this function's frame, so the object needs a copy that outlasts
    // it.
    str_dup_alloc(c, obj, name);
    seq_xyz0(pos, r + k.pos);
    for (u32 i = 0; i < 16; i += 4) mem_store32(zero + i, 0);
    obj_set_position(c, obj, pos);
    // The record's rotation is not lost: seq_l3_create has already stored it in the member, and
    // the first seq_l3_update builds the object's matrix from it.
    obj_set_rotation(c, obj, zero);
    l3r_object_call(c, obj, GOBJ_SLOT_REFRESH);
    const s32 item = world_item_find_by_name(c, r + k.name);
    obj_vcall<void>(c, obj, GOBJ_SLOT_SET_PROPERTY, item);
  }
  seq_arena_close(c, slot);
  return obj;
}

// One part entry per part of the object, both tracks cleared and off.
void l3r_make_parts(GuestContext& c, u32 slot, u32 m, u32 n) {
  // Count and pointer are set before the early return, so an object without parts still leaves
  // both fields defined.
  mem_store32(m + SEQL3_PART_COUNT, n);
  mem_store32(m + SEQL3_PARTS, 0);
  if (n == 0) return;
  // A part count the arena cannot hold (or whose size overflows) leaves the member without
  // parts rather than writing past its block.
  const u64 bytes = u64(SEQL3_PART_BYTES) * n;
  seq_arena_open(c);
  const u32 parts = bytes > 0xffffffffull ? 0 : heap_alloc(c, u32(bytes));
  for (u32 i = 0; parts != 0 && i < n; ++i) {
    const u32 e = parts + SEQL3_PART_BYTES * i;
    mem_store8(e + SEQL3P_POS_ON, 0);
    mem_store8(e + SEQL3P_ROT_ON, 0);
    seq_track_clear(c, e + SEQL3P_POS);
    seq_track_clear(c, e + SEQL3P_ROT);
  }
  seq_arena_close(c, slot);
  mem_store32(m + SEQL3_PARTS, parts);
  // The count must be 0 whenever there is no array, because seq_l3_update loops on the count alone
  // and would otherwise step entries at addresses near 0.
  if (parts == 0) mem_store32(m + SEQL3_PART_COUNT, 0);
}

}  // namespace

void seq_l3_create(GuestContext& c, u32 slot) {
  const u32 r = l3r_record(slot);
  const u16 tag = seq_record_tag(r);
  // Any tag other than 1280 and 1300 is read with the plain layout.
  const L3rLayout& k = tag == L3R_TAG_REGISTERED    ? L3R_LAYOUT_REGISTERED
                       : tag == L3R_TAG_THREE_WORDS ? L3R_LAYOUT_THREE_WORDS
                                                    : L3R_LAYOUT_PLAIN;
  // The member joins the list before its object is known, so the failure path further down has to
  // unlink it.
  const u32 m = seq_arena_push_member(c, slot, SEQL3_BYTES, SEQSLOT_HEAD_L3, SEQL3_NEXT);
  if (m == 0) return;  // a full arena creates nothing
  mem_store32(m + SEQL3_ID, mem_load32(r + L3R_ID));
  seq_track_clear(c, m + SEQL3_POS);
  seq_copy_words(m + SEQL3_POS_VALUE, r + k.pos, 12);
  seq_track_clear_rot(c, m + SEQL3_ROT);
  seq_copy_words(m + SEQL3_ROT_VALUE, r + k.rot, 16);
  mem_store8(m + SEQL3_RESTORE, 0);
  mem_store32(m + SEQL3_ITEM, 0);
  mem_store32(m + SEQL3_PLACE_MODE, mem_load32(slot + SEQSLOT_PLACE_MODE));
  seq_copy_words(m + SEQL3_PLACE_MATRIX, slot + SEQSLOT_PLACE_MATRIX, 64);
  mem_store32(m + SEQL3_PLACE_ITEM, mem_load32(slot + SEQSLOT_PLACE_ITEM));

  u32 obj = seq_manager_call<u32>(c, L3R_MGR_FIND, mem_load32(r + L3R_KEY));
  if (obj != 0) {  // an existing object keeps its pose: the member starts from it
    // This field also serves as a flag: non-zero means the object existed before the scene. It
    // decides the 1 or 0 passed at registration.
    mem_store32(m + SEQL3_FOUND, obj);
    mem_store32(m + SEQL3_OBJECT, obj);
    seq_copy_words(m + SEQL3_POS_VALUE, obj + GOBJ_POSITION, 12);
    GuestFrame frame(c, 16);
    const u32 q = frame.at(0);
    // The object keeps its rotation as Euler angles while the member's track works with a
    // quaternion, hence the conversion. Both pose values from the record are overwritten here.
    quat_from_euler(c, q, obj + GOBJ_VECTOR2);
    seq_copy_words(m + SEQL3_ROT_VALUE, q, 16);
  } else {
    obj = l3r_create_object(c, slot, r, k);
    if (obj == 0) {  // nothing to drive: the member leaves the list again
      // Restoring the head is enough because the push put this member first and nothing has been
      // pushed onto list 3 since. The list's count has not been raised yet, so it needs no
      // correction.
      mem_store32(slot + SEQSLOT_HEAD_L3, mem_load32(m + SEQL3_NEXT));
      return;
    }
    mem_store32(m + SEQL3_OBJECT, obj);
    mem_store32(m + SEQL3_FOUND, 0);
  }
  // The parts can only be made now, since their number comes from the manager and depends on the
  // object, found or new.
  l3r_make_parts(c, slot, m, seq_manager_call<u32>(c, L3R_MGR_PARTS, obj));
  seq_manager_call(c, L3R_MGR_REGISTER, obj, mem_load32(m + SEQL3_FOUND) != 0 ? 1u : 0u);
  if (k.after_register != 0)
    seq_manager_call(c, L3R_MGR_AFTER_REGISTER, obj, mem_load32(r + k.after_register));
  // Counted last, so neither early return leaves a member in the count that is not in the list.
  mem_store32(slot + SEQSLOT_COUNT_L3, mem_load32(slot + SEQSLOT_COUNT_L3) + 1);
}
GUEST_FUNCTION(seq_l3_create, 0x1def00)

void seq_l3_load_pos_track(GuestContext& c, u32 slot) {
  const u32 r = l3r_record(slot), m = l3r_member(c, slot);
  if (m == 0) return;
  seq_load_pos_keys(c, slot, m + SEQL3_POS, m + SEQL3_ITEM);  // the list-2 record layout
  const u32 obj = l3r_object(m);
  // The object receives its world item even when the record has no keys, because this comes before
  // the test for an empty track.
  obj_vcall<void>(c, obj, GOBJ_SLOT_SET_PROPERTY,
                   mem_load32(m + SEQL3_ITEM));
  if (mem_load32(r + L3R_POS_COUNT) == 0) return;
  GuestFrame frame(c, 16);
  const u32 p = frame.at(0);
  // The first key is applied at once, so the object already stands at the start of its track
  // before the first update. The placement is worked out on a frame copy and the key in the record
  // stays as it was.
  seq_xyz0(p, r + L3R_POS_KEYS + SEQKEY_VALUE);
  seq_l3_place_point(c, p, m, p);
  obj_set_position(c, obj, p);
  l3r_object_call(c, obj, GOBJ_SLOT_REFRESH);
}
GUEST_FUNCTION(seq_l3_load_pos_track, 0x1df380)

void seq_l3_load_rot_track(GuestContext& c, u32 slot) {
  const u32 r = l3r_record(slot), m = l3r_member(c, slot);
  if (m == 0) return;
  seq_track_init_kind(c, m + SEQL3_ROT, s32(mem_load32(r + L3R_ROT_KIND)), r + L3R_ROT_COUNT,
                      r + L3R_ROT_KEYS);
  // With no keys there is no first value to read, and the object keeps its present rotation.
  if (mem_load32(r + L3R_ROT_COUNT) == 0) return;
  GuestFrame frame(c, 32);
  const u32 q = frame.at(0), e = frame.at(16);
  seq_copy_qword(q, r + L3R_ROT_KEYS + SEQKEY_VALUE);
  seq_l3_place_quat(c, q, m, q);
  // The placement works on the quaternion, but obj_set_rotation takes Euler angles, so the
  // conversion has to come after it.
  quat_to_euler(c, q, e);
  const u32 obj = l3r_object(m);
  obj_set_rotation(c, obj, e);
  l3r_object_call(c, obj, GOBJ_SLOT_REFRESH);
}
GUEST_FUNCTION(seq_l3_load_rot_track, 0x1df510)

u32 seq_l3_lookup(GuestContext& c, u32 slot) { return l3r_member(c, slot); }
GUEST_FUNCTION(seq_l3_lookup, 0x1df5f0)

namespace {

// The record's entry among the member's object parts, or 0 for an index outside them.
u32 l3r_part(u32 m, u32 r) {
  const u32 i = mem_load32(r + L3R_PART_INDEX);
  // The comparison is unsigned, so a negative index is refused as well: with 4 parts, 3 is
  // accepted, while 4 and -1 (0xffffffff) give 0.
  if (i >= mem_load32(m + SEQL3_PART_COUNT) || mem_load32(m + SEQL3_PARTS) == 0) return 0;
  return mem_load32(m + SEQL3_PARTS) + SEQL3_PART_BYTES * i;
}

}  // namespace

void seq_l3_load_part_pos_track(GuestContext& c, u32 slot) {
  const u32 r = l3r_record(slot), m = l3r_member(c, slot);
  if (m == 0) return;
  const u32 e = l3r_part(m, r);
  if (e == 0) return;
  const s32 kind = s32(mem_load32(r + L3R_PART_KIND));
  seq_arena_open(c);
  seq_track_spline_alloc(c, e + SEQL3P_POS, kind);
  seq_arena_close(c, slot);
  seq_track_init_vec(c, e + SEQL3P_POS, kind, r + L3R_PART_COUNT, r + L3R_PART_KEYS);
  // The flag goes on only after the track has its keys. Until then seq_l3_update leaves the part's
  // position alone, as l3r_make_parts switched it off.
  mem_store8(e + SEQL3P_POS_ON, 1);
}
GUEST_FUNCTION(seq_l3_load_part_pos_track, 0x1df600)

void seq_l3_load_part_rot_track(GuestContext& c, u32 slot) {
  const u32 r = l3r_record(slot), m = l3r_member(c, slot);
  if (m == 0) return;
  const u32 e = l3r_part(m, r);
  if (e == 0) return;
  // Position and rotation have separate flags, so a part may follow either track alone. Unlike the
  // position loader, this one opens no arena.
  seq_track_init_kind(c, e + SEQL3P_ROT, s32(mem_load32(r + L3R_PART_KIND)), r + L3R_PART_COUNT,
                      r + L3R_PART_KEYS);
  mem_store8(e + SEQL3P_ROT_ON, 1);
}
GUEST_FUNCTION(seq_l3_load_part_rot_track, 0x1df6f0)

void seq_l3_set_comp2_flag(GuestContext& c, u32 slot) {
  const u32 r = l3r_record(slot), m = l3r_member(c, slot);
  if (m == 0) return;
  // An object without this component is skipped. Any non-zero value in the record is passed on as
  // 1.
  if (const u32 comp = obj_find_component(c, l3r_object(m), SEQ_COMP2_KEY))
    rec_comp2_set_b68(c, comp + SEQ_COMP2_RECORD, mem_load32(r + L3R_VALUE) != 0 ? 1u : 0u);
}
GUEST_FUNCTION(seq_l3_set_comp2_flag, 0x1df780)

void seq_l3_object_command(GuestContext& c, u32 slot) {
  const u32 r = l3r_record(slot), m = l3r_member(c, slot);
  if (m == 0) return;
  // The arguments are not in record order: the words at 8, 24 and 20 go first, then the flag at 28
  // reduced to 0 or 1, and the float at 16 comes last.
  seq_manager_call(c, L3R_MGR_COMMAND, l3r_object(m), mem_load32(r + L3R_CMD_A),
                   mem_load32(r + L3R_CMD_B), mem_load32(r + L3R_CMD_C),
                   mem_load32(r + L3R_CMD_FLAG) != 0 ? 1u : 0u, mem_loadf(r + L3R_CMD_F));
}
GUEST_FUNCTION(seq_l3_object_command, 0x1df7e0)

void seq_l3_switch(GuestContext& c, u32 slot) {
  const u32 r = l3r_record(slot), m = l3r_member(c, slot);
  if (m == 0) return;
  // A non-zero value calls the object's virtual slot 60, and zero calls slot 64.
  l3r_object_call(c, l3r_object(m),
                  mem_load32(r + L3R_VALUE) != 0 ? L3R_GOBJ_SLOT_ON : L3R_GOBJ_SLOT_OFF);
}
GUEST_FUNCTION(seq_l3_switch, 0x1df860)

void seq_l3_set_restore_pose(GuestContext& c, u32 slot) {
  const u32 r = l3r_record(slot), m = l3r_member(c, slot);
  if (m == 0) return;
  mem_store8(m + SEQL3_RESTORE, 1);
  // 0xffff reads back as -1 in seq_l3_seek, which selects the stored pose instead of the manager's
  // restore call. It also cancels an index set by an earlier record.
  mem_store16(m + SEQL3_RESTORE_INDEX, 0xffff);
  seq_xyz0(m + SEQL3_RESTORE_POS, r + L3R_RESTORE_POS);
  seq_copy_words(m + SEQL3_RESTORE_ROT, r + L3R_RESTORE_ROT, 16);
  // The item is kept in 16 bits and sign-extended when restored, so -1 survives the round trip as
  // 0xffff.
  mem_store16(m + SEQL3_RESTORE_ITEM, u16(world_item_find_by_name(c, r + L3R_RESTORE_NAME)));
}
GUEST_FUNCTION(seq_l3_set_restore_pose, 0x1df8d0)

void seq_l3_set_restore_index(GuestContext& c, u32 slot) {
  const u32 r = l3r_record(slot), m = l3r_member(c, slot);
  if (m == 0) return;
  mem_store8(m + SEQL3_RESTORE, 1);
  // Only the low 16 bits are kept and they are read back as signed. An index from 0 to 32767 leads
  // to the manager's restore call with that number, and it takes precedence over a pose stored
  // earlier.
  mem_store16(m + SEQL3_RESTORE_INDEX, u16(mem_load32(r + L3R_VALUE)));
}
GUEST_FUNCTION(seq_l3_set_restore_index, 0x1df990)

}  // namespace guest
