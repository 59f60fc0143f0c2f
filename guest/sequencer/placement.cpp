// Placement transforms of the camera block and list members 2 to 5, member lookup by id, and the
// steps every part of the sequencer shares: the slot-table walk, the scene-arena bracket and the
// record chain's next record.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"

namespace guest {

using namespace vu0;

namespace {

// out = in through the owner's placement matrix as a point (mode 2: r3 + r0 x + r1 y + r2 z,
// summed through ACC in that order), else in copied whole.
void place_point(GuestContext& c, u32 out, u32 mode_word, u32 matrix, u32 in) {
  if (s32(mem_load32(mode_word)) != SEQ_PLACE_MAPPED) {
    seq_copy_qword(out, in);
    return;
  }
  seq_point_through(c, out, matrix, in);
}

// out = the rotation of (placement matrix x rotation matrix of q) in mode 2, else q.
void place_quat(GuestContext& c, u32 out, u32 mode_word, u32 matrix, u32 in) {
  if (s32(mem_load32(mode_word)) != SEQ_PLACE_MAPPED) {
    seq_copy_qword(out, in);
    return;
  }
  // The owners keep their rotation values at 8 bytes past a quadword boundary: the quaternion
  // is read whole into an aligned copy first.
  GuestFrame frame(c, 144);
  const u32 r = frame.at(0), m = frame.at(64), q = frame.at(128);
  seq_copy_qword(q, in);
  quat_to_mat4(c, q, r);
  for (u32 i = 0; i < 64; i += 16) seq_copy_qword(m + i, matrix + i);
  mat4_mul_inplace(c, m, r);
  mat4_to_quat(c, out, m);
}

// The first member of a list whose id word equals id.
u32 find_member(u32 head, u32 id_field, u32 next_field, s32 id) {
  for (u32 m = head; m != 0; m = mem_load32(m + next_field))
    if (s32(mem_load32(m + id_field)) == id) return m;
  return 0;
}

}  // namespace

void seq_view_place_point(GuestContext& c, u32 out, u32 view, u32 in) {
  place_point(c, out, view + SEQVIEW_PLACE_MODE, view + SEQVIEW_PLACE_MATRIX, in);
}
GUEST_FUNCTION(seq_view_place_point, 0x1dae10)

void seq_view_place_quat(GuestContext& c, u32 out, u32 view, u32 in) {
  place_quat(c, out, view + SEQVIEW_PLACE_MODE, view + SEQVIEW_PLACE_MATRIX, in);
}
GUEST_FUNCTION(seq_view_place_quat, 0x1dae90)

void seq_l2_place_point(GuestContext& c, u32 out, u32 member, u32 in) {
  place_point(c, out, member + SEQL2_PLACE_MODE, member + SEQL2_PLACE_MATRIX, in);
}
GUEST_FUNCTION(seq_l2_place_point, 0x1db250)

void seq_l2_place_quat(GuestContext& c, u32 out, u32 member, u32 in) {
  place_quat(c, out, member + SEQL2_PLACE_MODE, member + SEQL2_PLACE_MATRIX, in);
}
GUEST_FUNCTION(seq_l2_place_quat, 0x1db2d0)

void seq_l3_place_point(GuestContext& c, u32 out, u32 member, u32 in) {
  place_point(c, out, member + SEQL3_PLACE_MODE, member + SEQL3_PLACE_MATRIX, in);
}
GUEST_FUNCTION(seq_l3_place_point, 0x1db720)

void seq_l3_place_quat(GuestContext& c, u32 out, u32 member, u32 in) {
  place_quat(c, out, member + SEQL3_PLACE_MODE, member + SEQL3_PLACE_MATRIX, in);
}
GUEST_FUNCTION(seq_l3_place_quat, 0x1db7a0)

void seq_l4_place_point(GuestContext& c, u32 out, u32 member, u32 in) {
  place_point(c, out, member + SEQL4_PLACE_MODE, member + SEQL4_PLACE_MATRIX, in);
}
GUEST_FUNCTION(seq_l4_place_point, 0x1db910)

// List-5 members keep their placement where list-3 members do.
void seq_l5_place_point(GuestContext& c, u32 out, u32 member, u32 in) {
  place_point(c, out, member + SEQL3_PLACE_MODE, member + SEQL3_PLACE_MATRIX, in);
}
GUEST_FUNCTION(seq_l5_place_point, 0x1dbc20)

void seq_l5_place_quat(GuestContext& c, u32 out, u32 member, u32 in) {
  place_quat(c, out, member + SEQL3_PLACE_MODE, member + SEQL3_PLACE_MATRIX, in);
}
GUEST_FUNCTION(seq_l5_place_quat, 0x1dbca0)

u32 seq_find_list1(GuestContext&, u32 slot, s32 id) {
  return find_member(mem_load32(slot + SEQSLOT_HEAD_L1), SEQL1_ID, SEQL1_NEXT, id);
}
GUEST_FUNCTION(seq_find_list1, 0x1da940)

u32 seq_find_list2(GuestContext&, u32 slot, s32 id) {
  return find_member(mem_load32(slot + SEQSLOT_HEAD_L2), SEQL2_ID, SEQL2_NEXT, id);
}
GUEST_FUNCTION(seq_find_list2, 0x1da980)

u32 seq_find_list3(GuestContext&, u32 slot, s32 id) {
  return find_member(mem_load32(slot + SEQSLOT_HEAD_L3), SEQL3_ID, SEQL3_NEXT, id);
}
GUEST_FUNCTION(seq_find_list3, 0x1da9c0)

u32 seq_find_list4(GuestContext&, u32 slot, s32 id) {
  return find_member(mem_load32(slot + SEQSLOT_HEAD_L4), SEQL4_ID, SEQL4_NEXT, id);
}
GUEST_FUNCTION(seq_find_list4, 0x1daa00)

u32 seq_find_list5(GuestContext&, u32 slot, s32 id) {
  return find_member(mem_load32(slot + SEQSLOT_HEAD_L5), SEQL3_ID, SEQL3_NEXT, id);
}
GUEST_FUNCTION(seq_find_list5, 0x1daa40)

// ---- shared steps ----

void seq_point_through(GuestContext& c, u32 out, u32 matrix, u32 in) {
  lqc2(c, 1, in);
  lqc2(c, 2, matrix + 48);
  vmulabc(c, XYZW, 2, 0, BW);
  lqc2(c, 2, matrix);
  vmaddabc(c, XYZW, 2, 1, BX);
  lqc2(c, 2, matrix + 16);
  vmaddabc(c, XYZW, 2, 1, BY);
  lqc2(c, 2, matrix + 32);
  vmaddbc(c, XYZW, 3, 2, 1, BZ);
  sqc2(c, 3, out);
}

s32 seq_table_slots(u32& table) {
  table = mem_load32(SEQ_TABLE);
  if (table == 0) return 0;
  // The table never holds more than 16 slots (the per-slot statistics end there): a larger
  // count walks those 16.
  const s32 count = s32(mem_load32(SEQ_SLOT_COUNT));
  return count > SEQ_MAX_SLOTS ? SEQ_MAX_SLOTS : count;
}

void seq_arena_open(GuestContext& c) {
  const u32 base = mem_load32(SEQ_MEM_BASE);
  heap_set_arena(c, base + mem_load32(SEQ_ARENA_SIZE) - mem_load32(SEQ_ARENA_FREE),
                 SEQ_ARENA_FREE);
}

void seq_arena_close(GuestContext& c, u32 slot) {
  heap_set_arena(c, 0, 0);
  const u32 used = mem_load32(SEQ_ARENA_SIZE) - mem_load32(SEQ_ARENA_FREE);
  mem_store32(slot + SEQSLOT_ARENA_BYTES,
              mem_load32(slot + SEQSLOT_ARENA_BYTES) + used - mem_load32(SEQ_ARENA_MARK));
  mem_store32(SEQ_ARENA_MARK, used);
}

u32 seq_arena_push_member(GuestContext& c, u32 slot, u32 bytes, u32 head, u32 next) {
  seq_arena_open(c);
  const u32 m = heap_alloc(c, bytes);
  if (m != 0) {
    mem_store32(m + next, mem_load32(slot + head));
    mem_store32(slot + head, m);
  }
  seq_arena_close(c, slot);
  return m;
}

bool seq_slot_is_camera_source(u32 slot) {
  if (s32(mem_load32(slot + SEQSLOT_KIND)) != SEQ_KIND_SCENE) return false;
  if (mem_load8(slot + SEQSLOT_FLAGS_A) & SEQA_MODULE) return true;
  return mem_load8(mem_load32(slot + SEQSLOT_SCENE) + SEQSCENE_WORLD_ITEM) != 0;
}

}  // namespace guest
