// The scene camera: each slot's camera block steps its five tracks, follows its world item
// across the surfaces the camera passes through (the frame matrix absorbs their transforms),
// restores its snapshot on a skip, and answers the game's camera queries for the first slot
// that drives the camera.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/libc.h"
#include "guest/sequencer/sequencer.h"
#include "guest/world/world.h"

namespace guest {

using namespace vu0;

namespace {

// The ObjectManager's slots the camera calls.
constexpr u32 MGR_CAMERA_OWNER = 20, MGR_CAMERA_ITEM = 24;

// The first slot that drives the camera, 0 when there is none (or no table).
u32 first_camera_source() {
  u32 table;
  // A null table yields a count of 0, so the loop does not run and the answer is 0.
  const s32 count = seq_table_slots(table);
  for (s32 i = 0; i < count; ++i) {
    const u32 slot = table + SEQSLOT_BYTES * u32(i);
    if (seq_slot_is_camera_source(slot)) return slot;
  }
  return 0;
}

// The camera looks from `eye` at `target`: X right, Y forward, Z up with world z as the up
// reference; the rotation of that frame as a quaternion.
void look_at_quat(GuestContext& c, u32 out, u32 target, u32 eye) {
  GuestFrame frame(c, 144);
  const u32 up = frame.at(0), right = frame.at(16), fwd = frame.at(32), top = frame.at(48);
  const u32 m = frame.at(64);
  mem_store32(up, 0);
  mem_store32(up + 4, 0);
  mem_storef(up + 8, 1.0f);
  mem_store32(up + 12, 0);
  lqc2(c, 1, target);
  lqc2(c, 2, eye);
  // Forward is target minus eye. With forward (0, 1, 0), forward x up gives right (1, 0, 0), and
  // right x forward gives top (0, 0, 1).
  vsub(c, XYZ, 3, 1, 2);
  normalize_xyz(c, 3, 4);
  lqc2(c, 5, up);
  cross(c, 6, 3, 5);
  // Forward and world up are seldom perpendicular, so their product is shorter than 1 and must be
  // scaled. The next product joins two perpendicular unit vectors and needs no scaling.
  normalize_xyz(c, 6, 4);
  cross(c, 7, 6, 3);
  sqc2(c, 6, right);
  sqc2(c, 3, fwd);
  sqc2(c, 7, top);
  mat4_identity(c, m);
  mat4_set_axes(c, m, right, fwd, top);
  mat4_to_quat(c, out, m);
}

}  // namespace

void seq_view_update(GuestContext& c, u32 view, f32 dt) {
  GuestFrame frame(c, 48 + CQ_BYTES + 16 + 64);
  const u32 v = frame.at(0), p0 = frame.at(16), p1 = frame.at(32), query = frame.at(48);
  const u32 flag = frame.at(48 + CQ_BYTES), m = frame.at(48 + CQ_BYTES + 16);
  seq_xyz0(v, view + SEQVIEW_POS_VALUE);
  // The placed position before the tracks step; it has to be taken first, since p0 to p1 is the
  // path tested for surfaces.
  seq_view_place_point(c, p0, view, v);
  seq_track_play_vec(c, view + SEQVIEW_POS, dt);
  seq_track_play_rot(c, view + SEQVIEW_ROT, dt);
  seq_track_play_scalar(c, view + SEQVIEW_FOV, dt);
  seq_track_play_vec(c, view + SEQVIEW_TARGET, dt);
  seq_track_play_scalar(c, view + SEQVIEW_PARAM, dt);
  seq_xyz0(v, view + SEQVIEW_POS_VALUE);
  seq_view_place_point(c, p1, view, v);

  const s32 item = s32(mem_load32(view + SEQVIEW_ITEM));
  // Item -1 means the camera follows no world item, so the surface test is left out.
  if (item != -1) {
    // The query and the flag byte start at 0, so a search that reports nothing cannot be mistaken
    // for a hit on old frame contents.
    memset(c, query, 0, CQ_BYTES);
    mem_store8(flag, 0);
    seq_copy_qword(query + CQ_START, p0);
    seq_copy_qword(query + CQ_END, p1);
    lqc2(c, 1, p0);
    lqc2(c, 2, p1);
    vsub(c, XYZ, 3, 2, 1);
    vsub(c, W, 3, 0, 0);  // w = 0
    sqc2(c, 3, query + CQ_DIR);
    mem_store32(query + CQ_TRI_INCLUDE, 0xffffffffu);
    world_item_find_surface(c, item, query, flag, m);
    // A hit alone is not enough: the flag byte must be set too before the matrix in m is used and
    // the item changes.
    if (mem_load32(query + CQ_HIT) != 0 && mem_load8(flag) != 0) {
      // The frame matrix is multiplied in place, so it gathers the transform of each crossing
      // until seq_view_seek resets it to identity.
      mat4_mul_inplace(c, view + SEQVIEW_FRAME, m);
      const u32 crossed = mem_load32(query + CQ_ITEM);
      // The next update starts its search from the item just entered, and the manager is told of
      // the change at once.
      mem_store32(view + SEQVIEW_ITEM, crossed);
      seq_manager_call(c, MGR_CAMERA_ITEM, crossed);
    }
  }
  // This runs without a new crossing too, so the transforms gathered earlier keep applying to the
  // newly placed position.
  seq_point_through(c, v, view + SEQVIEW_FRAME, p1);
  // Twelve bytes are x, y and z; the fourth word of v is not stored.
  seq_copy_words(view + SEQVIEW_POS_VALUE, v, 12);
}
GUEST_FUNCTION(seq_view_update, 0x1dab20)

void seq_view_seek(GuestContext& c, u32 view) {
  // Without a snapshot the view keeps the state its tracks left.
  if (mem_load8(view + SEQVIEW_SNAP) == 0) return;
  seq_copy_words(view + SEQVIEW_POS_VALUE, view + SEQVIEW_SNAP_POS, 12);
  // Mode 0 makes seq_camera_rotation use the quaternion restored below; in mode 1 it would aim at
  // the target and ignore it.
  mem_store32(view + SEQVIEW_ORIENT, 0);
  seq_copy_qword(view + SEQVIEW_ROT_VALUE, view + SEQVIEW_SNAP_ROT);
  mem_storef(view + SEQVIEW_FOV_VALUE, SEQ_DEFAULT_FOV);
  mem_storef(view + SEQVIEW_PARAM_VALUE, 0.0f);
  // The snapshot holds the item as a signed 16-bit value: 0xffff widens to -1, which
  // seq_view_update reads as no item.
  const s32 item = s16(mem_load16(view + SEQVIEW_SNAP_ITEM));
  mem_store32(view + SEQVIEW_ITEM, u32(item));
  // The restored position must not be moved by crossings made before the skip.
  mat4_identity(c, view + SEQVIEW_FRAME);
  seq_manager_call(c, MGR_CAMERA_ITEM, item);
  seq_manager_call(c, MGR_CAMERA_OWNER, 0u);
}
GUEST_FUNCTION(seq_view_seek, 0x1dad60)

void seq_camera_position(GuestContext& c, u32 out) {
  const u32 slot = first_camera_source();
  // With no slot driving the camera, all four words of the result are 0.
  if (slot == 0) {
    for (u32 i = 0; i < 16; i += 4) mem_store32(out + i, 0);
    return;
  }
  GuestFrame frame(c, 16);
  const u32 view = slot + SEQSLOT_VIEW;
  seq_xyz0(frame.at(0), view + SEQVIEW_POS_VALUE);
  seq_view_place_point(c, out, view, frame.at(0));
}
GUEST_FUNCTION(seq_camera_position, 0x1d85d0)

void seq_camera_rotation(GuestContext& c, u32 out) {
  u32 table;
  const s32 count = seq_table_slots(table);
  // The walk is repeated here because a camera slot whose mode is neither 0 nor 1 is passed over
  // and the next one may answer. The position, fov and param queries take the first camera slot
  // whatever its mode.
  for (s32 i = 0; i < count; ++i) {
    const u32 slot = table + SEQSLOT_BYTES * u32(i);
    if (!seq_slot_is_camera_source(slot)) continue;
    const u32 view = slot + SEQSLOT_VIEW;
    const u32 mode = mem_load32(view + SEQVIEW_ORIENT);
    if (mode == 0) {
      seq_view_place_quat(c, out, view, view + SEQVIEW_ROT_VALUE);
      return;
    }
    if (mode == 1) {
      GuestFrame frame(c, 32);
      const u32 target = frame.at(0), eye = frame.at(16);
      seq_xyz0(target, view + SEQVIEW_TARGET_VALUE);
      seq_view_place_point(c, target, view, target);
      seq_camera_position(c, eye);
      look_at_quat(c, out, target, eye);
      return;
    }
  }
  // No slot answered: the identity rotation, with the 1 in the first word.
  mem_storef(out, 1.0f);
  for (u32 i = 4; i < 16; i += 4) mem_store32(out + i, 0);
}
GUEST_FUNCTION(seq_camera_rotation, 0x1d86d0)

f32 seq_camera_fov(GuestContext&) {
  const u32 slot = first_camera_source();
  // The fallback is the same value that seq_view_seek restores.
  return slot == 0 ? SEQ_DEFAULT_FOV : mem_loadf(slot + SEQSLOT_VIEW + SEQVIEW_FOV_VALUE);
}
GUEST_FUNCTION(seq_camera_fov, 0x1d8900)

f32 seq_camera_param(GuestContext&) {
  const u32 slot = first_camera_source();
  return slot == 0 ? 0.0f : mem_loadf(slot + SEQSLOT_VIEW + SEQVIEW_PARAM_VALUE);
}
GUEST_FUNCTION(seq_camera_param, 0x1d8990)

}  // namespace guest
