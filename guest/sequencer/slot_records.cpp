// Scene records that act on the slot itself: the keys of the scene camera's tracks, a camera
// snapshot for the seek, a sound, and five numbers for the ObjectManager.
#include "guest/math/math.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"
#include "guest/sound/sound.h"
#include "guest/world/world_image.h"

namespace guest {

namespace {

constexpr u32 SR_MGR_CAMERA_ITEM = 24, SR_MGR_CAMERA_PATH = 28, SR_MGR_NUMBERS = 32;
// This is the length that must be present, counted from the record's start: 4 + 5 x 4 = 24.
constexpr u32 SR_NUMBERS_BYTES = 24;  // the record's five numbers, from +4
constexpr u32 SR_SOUND_BANK = 4, SR_SOUND_EVENT = 8;
constexpr u32 SR_REQ_BANK = 28, SR_REQ_EVENT = 32, SR_REQ_BYTES = 48;
constexpr u32 SR_PATH_NAME = 4, SR_PATH_KIND = 20, SR_PATH_COUNT = 24, SR_PATH_KEYS = 28;
constexpr u32 SR_PATH_KEYS_PADDED = 32;
constexpr u32 SR_KIND = 4, SR_COUNT = 8, SR_KEYS = 12;          // rotation
constexpr u32 SR_SCALAR_COUNT = 4, SR_SCALAR_KEYS = 8;          // field of view, parameter
constexpr u32 SR_TARGET_KEYS = 16;
constexpr u32 SR_SNAP_POS = 4, SR_SNAP_ROT = 16, SR_SNAP_NAME = 32;
// These are the values of SEQVIEW_ORIENT. The rotation and target records each write their own, so
// the one handled last decides; seq_view_clear also leaves 0.
constexpr s32 SR_ORIENT_TRACK = 0, SR_ORIENT_TARGET = 1;

// The camera records act only for a slot that drives the camera.
bool sr_camera_gate(u32 slot) {
  // A slot with SEQA_MODULE passes without its scene being read; for others the scene's world-item
  // byte must be nonzero.
  return (mem_load8(slot + SEQSLOT_FLAGS_A) & SEQA_MODULE) != 0 ||
         mem_load8(mem_load32(slot + SEQSLOT_SCENE) + SEQSCENE_WORLD_ITEM) != 0;
}

u32 sr_record(u32 slot) { return mem_load32(slot + SEQSLOT_RECORD); }

// The slot's record when its first `bytes` lie in the scene's bytes, else 0: a record whose
// fields leave them is passed over.
u32 sr_record_of(u32 slot, u32 bytes) {
  // The length is counted from the record's start, so callers pass the end of the last field they
  // read. Keys that follow the fixed fields are not covered by it.
  const u32 r = sr_record(slot);
  return res_bytes_left(r) >= bytes ? r : 0;
}

}  // namespace

void seq_rec_play_sound(GuestContext& c, u32 slot) {
  // The event is the last field read, so 8 + 4 = 12 bytes must be present.
  const u32 r = sr_record_of(slot, SR_SOUND_EVENT + 4);
  if (r == 0) return;
  const u32 bank = mem_load32(r + SR_SOUND_BANK), event = mem_load32(r + SR_SOUND_EVENT);
  if (bank == 0 || event == 0) return;
  GuestFrame frame(c, SR_REQ_BYTES);
  const u32 request = frame.at(0);
  // The frame's memory is cleared first so that sound_play sees 0 in each field except the bank
  // and the event.
  for (u32 i = 0; i < SR_REQ_BYTES; i += 4) mem_store32(request + i, 0);
  mem_store32(request + SR_REQ_BANK, bank);
  mem_store32(request + SR_REQ_EVENT, event);
  sound_play(c, request);
}
GUEST_FUNCTION(seq_rec_play_sound, 0x1dc5e0)

void seq_rec_cam_path(GuestContext& c, u32 slot) {
  if (!sr_camera_gate(slot)) return;
  const u32 r = sr_record_of(slot, SR_PATH_KEYS);
  if (r == 0) return;
  const u32 view = slot + SEQSLOT_VIEW, kind = mem_load32(r + SR_PATH_KIND);
  // The count also selects where the keys start: with 3 keys, a record size of exactly 3 key
  // lengths plus 32 puts them at +32, and any other size at +28.
  const u32 count = mem_load32(r + SR_PATH_COUNT);
  // A record sized for its keys after one more word keeps them 16-byte aligned at +32.
  const u32 keys = r + (mem_load16(r + SEQREC_SIZE) == SEQKEY_VEC_BYTES * count + 32
                            ? SR_PATH_KEYS_PADDED
                            : SR_PATH_KEYS);
  // The spline block is taken before the track is set up below, because a spline track without a
  // block plays as a simpler kind. The allocation stays between open and close, and the close is
  // told which slot it was for.
  seq_arena_open(c);
  seq_track_spline_alloc(c, view + SEQVIEW_POS, s32(kind));
  seq_arena_close(c, slot);
  // Place mode 0 looks the item up by the record's name; any other mode uses the item stored in
  // the slot and ignores the name.
  const s32 item = mem_load32(slot + SEQSLOT_PLACE_MODE) == 0
                       ? world_item_find_by_name(c, r + SR_PATH_NAME)
                       : s32(mem_load32(slot + SEQSLOT_PLACE_ITEM));
  mem_store32(view + SEQVIEW_ITEM, u32(item));
  seq_track_init_vec(c, view + SEQVIEW_POS, s32(kind), r + SR_PATH_COUNT, keys);
  // The frame goes back to identity before the host hears of the item and the path, so nothing of
  // an earlier path's frame remains.
  mat4_identity(c, view + SEQVIEW_FRAME);
  seq_manager_call(c, SR_MGR_CAMERA_ITEM, item);
  seq_manager_call(c, SR_MGR_CAMERA_PATH);
  // The first key's position, where it lies in the scene's bytes.
  if (count != 0 && res_bytes_left(r) >= keys - r + SEQKEY_VEC_BYTES)
    seq_copy_words(view + SEQVIEW_POS_VALUE, keys + SEQKEY_VALUE, 12);
}
GUEST_FUNCTION(seq_rec_cam_path, 0x1dc640)

void seq_rec_cam_rot(GuestContext& c, u32 slot) {
  if (!sr_camera_gate(slot)) return;
  const u32 r = sr_record_of(slot, SR_KEYS);
  if (r == 0) return;
  // The kind is taken from the low 16 bits and sign-extended here, whereas the path and target
  // records read a full word.
  seq_track_init_kind(c, slot + SEQSLOT_VIEW + SEQVIEW_ROT, s32(s16(mem_load16(r + SR_KIND))),
                      r + SR_COUNT, r + SR_KEYS);
  mem_store32(slot + SEQSLOT_VIEW + SEQVIEW_ORIENT, u32(SR_ORIENT_TRACK));
}
GUEST_FUNCTION(seq_rec_cam_rot, 0x1dc7d0)

void seq_rec_cam_fov(GuestContext& c, u32 slot) {
  if (!sr_camera_gate(slot)) return;
  const u32 r = sr_record_of(slot, SR_SCALAR_KEYS);
  if (r == 0) return;
  // Scalar records have no kind word, so the count is at +4 and the keys follow at +8. The
  // orientation mode is left alone.
  seq_track_init(c, slot + SEQSLOT_VIEW + SEQVIEW_FOV, r + SR_SCALAR_COUNT, r + SR_SCALAR_KEYS);
}
GUEST_FUNCTION(seq_rec_cam_fov, 0x1dc830)

void seq_rec_cam_target(GuestContext& c, u32 slot) {
  if (!sr_camera_gate(slot)) return;
  // Keys start at +16 here, not +12 as for rotation; the word between the count and the keys is
  // not read.
  const u32 r = sr_record_of(slot, SR_TARGET_KEYS);
  if (r == 0) return;
  const u32 track = slot + SEQSLOT_VIEW + SEQVIEW_TARGET;
  const s32 kind = s32(mem_load32(r + SR_KIND));
  seq_arena_open(c);
  seq_track_spline_alloc(c, track, kind);
  seq_arena_close(c, slot);
  seq_track_init_vec(c, track, kind, r + SR_COUNT, r + SR_TARGET_KEYS);
  // From here on the view's orientation mode names the target track, until a rotation record sets
  // it back.
  mem_store32(slot + SEQSLOT_VIEW + SEQVIEW_ORIENT, u32(SR_ORIENT_TARGET));
}
GUEST_FUNCTION(seq_rec_cam_target, 0x1dc880)

u32 seq_rec_manager_call(GuestContext& c, u32 slot) {
  // There is no camera gate here, so any slot may send the numbers. A record that is too short
  // returns 0 without calling the host; otherwise the host's own result is returned.
  const u32 r = sr_record_of(slot, SR_NUMBERS_BYTES);
  if (r == 0) return 0;
  return seq_manager_call<u32>(c, SR_MGR_NUMBERS, mem_loadf(r + 4), mem_loadf(r + 8),
                               mem_loadf(r + 12), mem_loadf(r + 16), mem_loadf(r + 20), 0.0f);
}
GUEST_FUNCTION(seq_rec_manager_call, 0x1dc960)

void seq_rec_cam_param(GuestContext& c, u32 slot) {
  if (!sr_camera_gate(slot)) return;
  const u32 r = sr_record_of(slot, SR_SCALAR_KEYS);
  if (r == 0) return;
  // The layout is that of the field-of-view record; just the destination track differs.
  seq_track_init(c, slot + SEQSLOT_VIEW + SEQVIEW_PARAM, r + SR_SCALAR_COUNT,
                 r + SR_SCALAR_KEYS);
}
GUEST_FUNCTION(seq_rec_cam_param, 0x1dc990)

void seq_rec_cam_snapshot(GuestContext& c, u32 slot) {
  // This record skips the camera gate, as it only fills the snapshot fields of the view and leaves
  // the tracks and the orientation mode unchanged.
  const u32 r = sr_record_of(slot, SR_SNAP_NAME), view = slot + SEQSLOT_VIEW;
  if (r == 0) return;
  mem_store8(view + SEQVIEW_SNAP, 1);
  seq_xyz0(view + SEQVIEW_SNAP_POS, r + SR_SNAP_POS);
  // Four words at +16 to +31 are copied, ending where the name begins at +32.
  seq_copy_words(view + SEQVIEW_SNAP_ROT, r + SR_SNAP_ROT, 16);
  // The item is cut to 16 bits, so -1 would be kept as 0xffff and a reader must sign-extend it.
  mem_store16(view + SEQVIEW_SNAP_ITEM, u16(world_item_find_by_name(c, r + SR_SNAP_NAME)));
}
GUEST_FUNCTION(seq_rec_cam_snapshot, 0x1dc9e0)

}  // namespace guest
