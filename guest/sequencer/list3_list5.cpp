// List-3 and list-5 members: game objects whose whole matrix follows a position and a rotation
// track every frame; list-3 parts follow tracks of their own through the ObjectManager's part
// matrices, list-5 parts offer their track's value to the pooled records matching the object.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/softbody.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"

namespace guest {

namespace {

constexpr u32 MGR_PART_MATRIX_GET = 72, MGR_PART_MATRIX_SET = 76, MGR_RESTORE = 84;
constexpr u32 MGR_POOL_KEY = 168;
constexpr u32 MAT_TRANSLATION = 48;
constexpr u32 SEQL5_PART_BYTES = 52, SEQL5P_KIND = 44, SEQL5P_ON = 48;
constexpr s32 SEQL5P_POSITION = 2;

using PlaceFn = void (*)(GuestContext&, u32, u32, u32);

// The member's own pose: both tracks stepped, the placed rotation and position as the object's
// matrix, and the world item carried along the move.
void pose_object(GuestContext& c, u32 m, f32 dt, PlaceFn place_quat, PlaceFn place_point) {
  seq_track_play_vec(c, m + SEQL3_POS, dt);
  seq_track_play_rot(c, m + SEQL3_ROT, dt);
  GuestFrame frame(c, 144);
  const u32 q = frame.at(0), r = frame.at(16), p = frame.at(80), old_pos = frame.at(96);
  const u32 new_pos = frame.at(112), item = frame.at(128);
  place_quat(c, q, m, m + SEQL3_ROT_VALUE);
  quat_to_mat4(c, q, r);
  seq_xyz0(p, m + SEQL3_POS_VALUE);
  place_point(c, p, m, p);
  seq_copy_words(r + MAT_TRANSLATION, p, 12);
  const u32 obj = mem_load32(m + SEQL3_OBJECT);
  seq_copy_qword(old_pos, obj + GOBJ_POSITION);
  obj_set_matrix(c, obj, r);
  seq_copy_qword(new_pos, obj + GOBJ_POSITION);
  mem_store32(item, mem_load32(obj + GOBJ_PROPERTY));
  if (s32(mem_load32(item)) < 0) return;
  seq_probe_item_surface(c, old_pos, new_pos, item);
  obj_vcall<void>(c, obj, GOBJ_SLOT_SET_PROPERTY, mem_load32(item));
}

// The restore pose of a skipped scene, set directly on the object.
void restore_pose(GuestContext& c, u32 m) {
  seq_restore_object_pose(c, mem_load32(m + SEQL3_OBJECT), m + SEQL3_RESTORE_POS,
                          m + SEQL3_RESTORE_ROT, m + SEQL3_RESTORE_ITEM);
}

void l3_part(GuestContext& c, u32 obj, s32 i, u32 e, f32 dt) {
  GuestFrame frame(c, 160);
  const u32 mat = frame.at(0), w = frame.at(64), keep = frame.at(128), t = frame.at(144);
  if (mem_load8(e + SEQL3P_POS_ON) != 0) {
    seq_track_play_vec(c, e + SEQL3P_POS, dt);
    mat4_identity(c, mat);
    seq_manager_call(c, MGR_PART_MATRIX_GET, obj, i, mat);
    seq_xyz0(t, e + SEQL3P_POS + SEQTRK_OUT);
    mem_storef(t + 12, 1.0f);
    seq_point_through(c, t, obj + GOBJ_MATRIX, t);
    seq_copy_words(mat + MAT_TRANSLATION, t, 12);
    seq_manager_call(c, MGR_PART_MATRIX_SET, obj, i, mat);
  }
  if (mem_load8(e + SEQL3P_ROT_ON) != 0) {
    seq_track_play_rot(c, e + SEQL3P_ROT, dt);
    seq_manager_call(c, MGR_PART_MATRIX_GET, obj, i, mat);
    seq_copy_qword(keep, mat + MAT_TRANSLATION);
    seq_copy_qword(t, e + SEQL3P_ROT_VALUE);
    vec4_normalize(c, t);
    quat_to_mat4(c, t, mat);
    seq_copy_words(w, obj + GOBJ_MATRIX, 64);
    mat4_mul_inplace(c, w, mat);
    seq_copy_words(w + MAT_TRANSLATION, keep, 12);
    seq_manager_call(c, MGR_PART_MATRIX_SET, obj, i, w);
  }
}

}  // namespace

void seq_restore_object_pose(GuestContext& c, u32 obj, u32 pos, u32 quat, u32 item) {
  GuestFrame frame(c, 16);
  const u32 e = frame.at(0);
  quat_to_euler(c, quat, e);
  obj_set_position(c, obj, pos);
  obj_set_rotation(c, obj, e);
  obj_vcall<void>(c, obj, GOBJ_SLOT_REFRESH);
  obj_vcall<void>(c, obj, GOBJ_SLOT_SET_PROPERTY,
                   s32(s16(mem_load16(item))));
}

void seq_l3_update(GuestContext& c, u32 m, f32 dt) {
  pose_object(c, m, dt, seq_l3_place_quat, seq_l3_place_point);
  const u32 obj = mem_load32(m + SEQL3_OBJECT);
  for (s32 i = 0; i < s32(mem_load32(m + SEQL3_PART_COUNT)); ++i)
    l3_part(c, obj, i, mem_load32(m + SEQL3_PARTS) + SEQL3_PART_BYTES * u32(i), dt);
}
GUEST_FUNCTION(seq_l3_update, 0x1db370)

void seq_l3_seek(GuestContext& c, u32 m) {
  if (mem_load8(m + SEQL3_RESTORE) == 0) return;
  const s32 k = s16(mem_load16(m + SEQL3_RESTORE_INDEX));
  if (k >= 0) {
    seq_manager_call(c, MGR_RESTORE, mem_load32(m + SEQL3_OBJECT), k);
    return;
  }
  restore_pose(c, m);
}
GUEST_FUNCTION(seq_l3_seek, 0x1db680)

void seq_l5_update(GuestContext& c, u32 m, f32 dt) {
  pose_object(c, m, dt, seq_l5_place_quat, seq_l5_place_point);
  const u32 obj = mem_load32(m + SEQL3_OBJECT);
  for (s32 i = 0; i < s32(mem_load32(m + SEQL3_PART_COUNT)); ++i) {
    const u32 e = mem_load32(m + SEQL3_PARTS) + SEQL5_PART_BYTES * u32(i);
    if (mem_load8(e + SEQL5P_ON) == 0 || s32(mem_load32(e + SEQL5P_KIND)) != SEQL5P_POSITION)
      continue;
    seq_track_play_vec(c, e, dt);
    // Without the host's operation the object has no key (-1), not the key 0 of a record.
    const s32 key =
        seq_manager_op(MGR_POOL_KEY) != 0 ? seq_manager_call<s32>(c, MGR_POOL_KEY, obj) : -1;
    if (key == -1) continue;
    GuestFrame frame(c, 16);
    const u32 v = frame.at(0);
    seq_xyz0(v, e + SEQTRK_OUT);
    rec_walk_matches(c, key, i, v);
  }
}
GUEST_FUNCTION(seq_l5_update, 0x1db990)

void seq_l5_seek(GuestContext& c, u32 m) {
  if (mem_load8(m + SEQL3_RESTORE) != 0) restore_pose(c, m);
}
GUEST_FUNCTION(seq_l5_seek, 0x1dbba0)

}  // namespace guest
