// ScriptType12's track follower: the play position on a ScriptType39 track, which fires the
// track's children only while its owner is near the track's current frame, and the object's
// operations over it.
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_3/attachers.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_5/st12.h"

namespace guest {
namespace st12_track_detail {

constexpr f32 ST12_END_MARGIN = 0.01f;

void st12_copy_mat4(u32 to, u32 from) {
  for (u32 w = 0; w < 64; w += 4) mem_store32(to + w, mem_load32(from + w));
}

}  // namespace st12_track_detail

using namespace st12_track_detail;

u32 trackf_init(GuestContext& c, u32 r) {
  mem_storef(r + TRKF_TIME, 0.0f);
  mem_storef(r + TRKF_RATE, 1.0f);
  mat4_identity(c, r + TRKF_FRAME);
  mem_store32(r + TRKF_TRACK, 0);
  mem_store32(r + TRKF_OWNER, 0);
  mem_store8(r + TRKF_END_REPORTED, 1);
  mem_store8(r + TRKF_FIRED, 0);
  return r;
}

// Time stands still while the owner is out of range; the frame is refreshed every step.
void trackf_advance(GuestContext& c, u32 r, f32 dt) {
  const u32 track = mem_load32(r + TRKF_TRACK), owner = mem_load32(r + TRKF_OWNER);
  if (track == 0 || owner == 0) return;
  if (trackf_owner_in_range(c, r) != 0) {
    const f32 t0 = mem_loadf(r + TRKF_TIME);
    st39_fire_children_in_range(c, track, owner, t0, fpu_add(t0, fpu_mul(dt, mem_loadf(r + TRKF_RATE))));
    mem_storef(r + TRKF_TIME, fpu_add(t0, dt));
    mem_store8(r + TRKF_FIRED, 1);
  }
  st39_frame_transform(c, track, r + TRKF_FRAME, mem_loadf(r + TRKF_TIME));
  if (mem_loadf(r + TRKF_TIME) >= fpu_sub(st39_end_time(c, track), ST12_END_MARGIN) &&
      mem_load8(r + TRKF_END_REPORTED) == 0)
    trackf_finished(c, r);
}

void trackf_get_frame(GuestContext&, u32 r, u32 out) { st12_copy_mat4(out, r + TRKF_FRAME); }

// The frame is the record's first matrix after 16 bytes, as a draw item's: one body serves both.
void trackf_set_frame(GuestContext& c, u32 r, u32 m) { drawitem_set_matrix(c, r, m); }

u32 trackf_get_track(GuestContext& c, u32 r) { return u32(att_kind_at80(c, r)); }

u32 trackf_has_track(GuestContext& c, u32 r) { return trackf_get_track(c, r) != 0 ? 1 : 0; }

void trackf_set_track(GuestContext&, u32 r, u32 track) {
  mem_store32(r + TRKF_TRACK, track);
  mem_store8(r + TRKF_END_REPORTED, 0);
  mem_store8(r + TRKF_FIRED, 0);
}

void trackf_finished(GuestContext& c, u32 r) {
  const u32 owner = mem_load32(r + TRKF_OWNER);
  obj_vcall<void>(c, owner, ST12_SLOT_STOP, 0u);
  mem_store8(r + TRKF_END_REPORTED, 1);
}

u32 trackf_fired(GuestContext&, u32 r) { return mem_load8(r + TRKF_FIRED); }

u32 trackf_owner_in_range(GuestContext&, u32 r) {
  const u32 owner = mem_load32(r + TRKF_OWNER), frame = r + TRKF_FRAME + 48;
  f32 d[3];
  for (u32 i = 0; i < 3; ++i)
    d[i] = fpu_sub(mem_loadf(owner + ST12_WORLD_POSITION + 4 * i), mem_loadf(frame + 4 * i));
  const f32 square = fpu_add(fpu_add(fpu_mul(d[0], d[0]), fpu_mul(d[1], d[1])), fpu_mul(d[2], d[2]));
  const f32 near = mem_loadf(owner + ST12_NEAR_DISTANCE);
  return square <= fpu_mul(near, near) ? 1 : 0;
}

u32 st12_has_track(GuestContext& c, u32 o) { return trackf_has_track(c, o + ST12_FOLLOWER); }
GUEST_FUNCTION(st12_has_track, 0x2d3d00)

u32 st12_get_track(GuestContext& c, u32 o) { return trackf_get_track(c, o + ST12_FOLLOWER); }
GUEST_FUNCTION(st12_get_track, 0x2d3d60, 0x2d3df0)

void st12_set_track(GuestContext& c, u32 o, u32 track) {
  trackf_set_track(c, o + ST12_FOLLOWER, track);
  mem_storef(o + ST12_FOLLOWER + TRKF_TIME, 0.0f);
  st12_track_capture(c, o);
}
GUEST_FUNCTION(st12_set_track, 0x2d3d70, 0x2d3db0)

void st12_set_frame(GuestContext& c, u32 o, u32 m) {
  GuestFrame frame(c, 64);
  st12_copy_mat4(frame.at(0), m);
  trackf_set_frame(c, o + ST12_FOLLOWER, frame.at(0));
  st12_stop_following(c, o);
  st12_clear_speed_override(c, o);
}
GUEST_FUNCTION(st12_set_frame, 0x2d51c0)

// The frame turned half a revolution about its own z axis.
void st12_get_frame_turned(GuestContext& c, u32 o, u32 out) {
  trackf_get_frame(c, o + ST12_FOLLOWER, out);
  mat4_prerotate_z(c, out, MATH_PI);
}
GUEST_FUNCTION(st12_get_frame_turned, 0x2d3d20)

// With no anchor the last anchor position stays as it was.
void st12_track_capture(GuestContext& c, u32 o) {
  mem_storef(o + ST12_TRAVELLED, 0.0f);
  const u32 anchor = mem_load32(o + ST12_ANCHOR);
  if (anchor == 0) return;
  GuestFrame frame(c, 64);
  lobj_get_component_matrix(c, anchor, frame.at(0));
  for (u32 w = 0; w < 16; w += 4) mem_store32(o + ST12_LAST_ANCHOR_POS + w, mem_load32(frame.at(48) + w));
}

}  // namespace guest
