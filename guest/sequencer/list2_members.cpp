// List 2: members standing for objects that the ObjectManager creates in the world from a word
// of the scene data. The sequencer keeps only the manager's handle and moves the object every
// frame from a position and a rotation track.
#include "guest/math/math.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"

namespace guest {

namespace {

// ObjectManager slots: create in the world, remove, move.
constexpr u32 L2_MGR_CREATE = 132, L2_MGR_REMOVE = 140, L2_MGR_MOVE = 148;

// Records (after the header).
constexpr u32 L2_CREATE_OBJECT_WORD = 4, L2_CREATE_ID = 8, L2_CREATE_POS = 12, L2_CREATE_ROT = 24;
constexpr u32 L2_SHOW_ID = 4, L2_SHOW_ON = 8;
// The name field has 16 bytes, from 8 up to the kind at 24. List 3's position records pass through
// the same loader, so a change to these offsets affects both lists.
constexpr u32 L2_POSKEYS_ID = 4, L2_POSKEYS_NAME = 8, L2_POSKEYS_KIND = 24, L2_POSKEYS_COUNT = 28;
constexpr u32 L2_POSKEYS_KEYS = 32;
constexpr u32 L2_ROTKEYS_ID = 4, L2_ROTKEYS_KIND = 8, L2_ROTKEYS_COUNT = 12, L2_ROTKEYS_KEYS = 16;

}  // namespace

// A new member has no object in the world yet. Its handle stays 0 until seq_l2_show creates one.
void seq_l2_create(GuestContext& c, u32 slot) {
  const u32 r = mem_load32(slot + SEQSLOT_RECORD);
  const u32 m = seq_arena_push_member(c, slot, SEQL2_BYTES, SEQSLOT_HEAD_L2, SEQL2_NEXT);
  if (m == 0) return;  // a full arena creates nothing
  mem_store32(m + SEQL2_OBJECT_WORD, mem_load32(r + L2_CREATE_OBJECT_WORD));
  mem_store32(m + SEQL2_ID, mem_load32(r + L2_CREATE_ID));
  seq_track_clear(c, m + SEQL2_POS);
  // The start pose is written after both tracks are cleared, so a member without any keys still
  // has the record's position and quaternion to show.
  seq_copy_words(m + SEQL2_POS_VALUE, r + L2_CREATE_POS, 12);
  seq_track_clear_rot(c, m + SEQL2_ROT);
  seq_copy_words(m + SEQL2_ROT_VALUE, r + L2_CREATE_ROT, 16);
  mem_store32(m + SEQL2_ITEM, 0);
  mem_store32(m + SEQL2_HANDLE, 0);
  // The placement is a copy taken now. Later changes to the slot's placement do not reach this
  // member.
  mem_store32(m + SEQL2_PLACE_MODE, mem_load32(slot + SEQSLOT_PLACE_MODE));
  seq_copy_words(m + SEQL2_PLACE_MATRIX, slot + SEQSLOT_PLACE_MATRIX, 64);
  mem_store32(m + SEQL2_PLACE_ITEM, mem_load32(slot + SEQSLOT_PLACE_ITEM));
  mem_store32(slot + SEQSLOT_COUNT_L2, mem_load32(slot + SEQSLOT_COUNT_L2) + 1);
}
GUEST_FUNCTION(seq_l2_create, 0x1deb40)

void seq_l2_show(GuestContext& c, u32 slot) {
  const u32 r = mem_load32(slot + SEQSLOT_RECORD);
  const u32 m = seq_find_list2(c, slot, s32(mem_load32(r + L2_SHOW_ID)));
  if (m == 0) return;
  const u32 handle = mem_load32(m + SEQL2_HANDLE);
  if (mem_load32(r + L2_SHOW_ON) != 0) {
    // Showing a member that already has an object does nothing, so a repeated record cannot create
    // a second one.
    if (handle != 0) return;
    GuestFrame frame(c, 48);
    const u32 p = frame.at(0), e = frame.at(16), q = frame.at(32);
    seq_copy_qword(q, m + SEQL2_ROT_VALUE);  // not quadword-aligned in the member
    quat_to_euler(c, q, e);
    seq_xyz0(p, m + SEQL2_POS_VALUE);
    // If the manager returns 0, the member simply stays hidden and a later show record tries
    // again.
    mem_store32(m + SEQL2_HANDLE,
                seq_manager_call<u32>(c, L2_MGR_CREATE, mem_load32(m + SEQL2_OBJECT_WORD), p, e,
                                      mem_load32(m + SEQL2_ITEM)));
  } else if (handle != 0) {
    seq_manager_call(c, L2_MGR_REMOVE, handle, 1u);
    // Clearing the handle stops seq_l2_update from moving the removed object and lets a later show
    // create a fresh one.
    mem_store32(m + SEQL2_HANDLE, 0);
  }
}
GUEST_FUNCTION(seq_l2_show, 0x1deca0)

void seq_load_pos_keys(GuestContext& c, u32 slot, u32 track, u32 item_word) {
  const u32 r = mem_load32(slot + SEQSLOT_RECORD);
  const u32 kind = mem_load32(r + L2_POSKEYS_KIND);
  // The spline's memory must be taken while the arena is open, and closing it hands the result
  // back to this slot.
  seq_arena_open(c);
  seq_track_spline_alloc(c, track, s32(kind));
  seq_arena_close(c, slot);
  // In placement mode 0 the world item is looked up by the record's name. In any other mode the
  // name is ignored and the slot's current item is used.
  const s32 item = s32(mem_load32(slot + SEQSLOT_PLACE_MODE)) == 0
                       ? world_item_find_by_name(c, r + L2_POSKEYS_NAME)
                       : s32(mem_load32(slot + SEQSLOT_PLACE_ITEM));
  mem_store32(item_word, u32(item));
  seq_track_init_vec(c, track, s32(kind), r + L2_POSKEYS_COUNT, r + L2_POSKEYS_KEYS);
}

void seq_l2_load_pos_track(GuestContext& c, u32 slot) {
  const u32 r = mem_load32(slot + SEQSLOT_RECORD);
  const u32 m = seq_find_list2(c, slot, s32(mem_load32(r + L2_POSKEYS_ID)));
  if (m != 0) seq_load_pos_keys(c, slot, m + SEQL2_POS, m + SEQL2_ITEM);
}
GUEST_FUNCTION(seq_l2_load_pos_track, 0x1deda0)

void seq_l2_load_rot_track(GuestContext& c, u32 slot) {
  const u32 r = mem_load32(slot + SEQSLOT_RECORD);
  const u32 m = seq_find_list2(c, slot, s32(mem_load32(r + L2_ROTKEYS_ID)));
  if (m == 0) return;
  seq_track_init_kind(c, m + SEQL2_ROT, s32(mem_load32(r + L2_ROTKEYS_KIND)), r + L2_ROTKEYS_COUNT,
                          r + L2_ROTKEYS_KEYS);
}
GUEST_FUNCTION(seq_l2_load_rot_track, 0x1deeb0)

void seq_l2_update(GuestContext& c, u32 m, f32 dt) {
  // The tracks advance before the handle is tested, so time runs on for a hidden member and
  // showing it later does not restart them.
  seq_track_play_vec(c, m + SEQL2_POS, dt);
  seq_track_play_rot(c, m + SEQL2_ROT, dt);
  const u32 handle = mem_load32(m + SEQL2_HANDLE);
  if (handle == 0) return;
  GuestFrame frame(c, 48);
  const u32 q = frame.at(0), e = frame.at(16), p = frame.at(32);
  // The placed rotation goes to the frame, not back into the member. Writing it back would apply
  // the placement again on every frame.
  seq_l2_place_quat(c, q, m, m + SEQL2_ROT_VALUE);
  quat_to_euler(c, q, e);
  seq_xyz0(p, m + SEQL2_POS_VALUE);
  seq_l2_place_point(c, p, m, p);
  // A result of 0 from the move drops the handle without a remove call. From then on only the
  // tracks are stepped, until another show record.
  if (seq_manager_call<u32>(c, L2_MGR_MOVE, handle, p, e, mem_load32(m + SEQL2_ITEM)) == 0)
    mem_store32(m + SEQL2_HANDLE, 0);
}
GUEST_FUNCTION(seq_l2_update, 0x1db140)

}  // namespace guest
