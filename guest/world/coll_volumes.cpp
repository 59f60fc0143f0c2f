// Collision volumes: the shape setters (box, sphere, oriented box) that keep the world box the
// trees and the view test use and move an attached volume in its tree, the view test behind the
// visibility walk, and the distance fade of the volume's second factor.
#include "guest/math/geometry.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/world/world_private.h"
#include "guest/world/world_view.h"

namespace guest {

using namespace world;
using namespace coll_vec;

namespace {

bool owned(u32 v) { return mem_load32(v + CB_OWNER) != 0; }

// The world box of a sphere of radius r about c.
void sphere_box(u32 v, V3 c, f32 r) {
  store(v + CV_BOX_MIN, sub(c, {r, r, r}));
  store(v + CV_BOX_MAX, add(c, {r, r, r}));
}

}  // namespace

void volume_set_box(GuestContext& c, u32 volume, u32 lo, u32 hi) {
  mem_store32(volume + CV_KIND, u32(VOLUME_BOX));
  copy_qwords(volume + CV_BOX_MIN, lo, 1);
  copy_qwords(volume + CV_BOX_MAX, hi, 1);
  if (owned(volume)) volume_reregister(c, volume);
}
GUEST_FUNCTION(volume_set_box, 0x23c640)

void volume_set_oriented_box(GuestContext&, u32 volume, u32 half, u32 lo, u32 hi) {
  mem_store32(volume + CV_KIND, u32(VOLUME_ORIENTED));
  copy_qwords(volume + CVOL_HALF, half, 1);
  copy_qwords(volume + CV_BOX_MIN, lo, 1);
  copy_qwords(volume + CV_BOX_MAX, hi, 1);
}
GUEST_FUNCTION(volume_set_oriented_box, 0x23c680)

void volume_set_sphere(GuestContext& c, u32 volume, u32 centre, f32 radius) {
  mem_store32(volume + CV_KIND, u32(VOLUME_SPHERE));
  copy_qwords(volume + CVOL_LOCAL_CENTRE, centre, 1);
  if (!owned(volume)) {
    mem_storef(volume + CVOL_RADIUS, radius);
    return;
  }
  const V3 p = transform(load(volume + CVOL_LOCAL_CENTRE), mem_load32(volume + CB_OWNER) + GOBJ_MATRIX);
  store4(volume + CVOL_SPHERE, p, radius);
  sphere_box(volume, p, radius);
  volume_reregister(c, volume);
}
GUEST_FUNCTION(volume_set_sphere, 0x23c6b0)

void volume_set_local_box(GuestContext& c, u32 volume, u32 m) {
  const s32 kind = s32(mem_load32(volume + CV_KIND));
  if (kind == VOLUME_SPHERE) {
    const V3 p = transform(load(volume + CVOL_LOCAL_CENTRE), m);
    store(volume + CVOL_SPHERE, p);
    sphere_box(volume, p, mem_loadf(volume + CVOL_RADIUS));
  } else if (kind == VOLUME_ORIENTED) {
    copy_qwords(volume + CVOL_MATRIX, m, 4);
    const V3 h = load(volume + CVOL_HALF);
    coll_corner_box(c, m, neg(h), h, volume + CV_BOX_MIN, volume + CV_BOX_MAX);
  } else {
    return;
  }
  if (owned(volume)) volume_reregister(c, volume);
}
GUEST_FUNCTION(volume_set_local_box, 0x23c760)

// A volume of no kind is never in view; its flags word reads 0.
u32 volume_view_test(GuestContext& c, u32 volume, u32 camera, u32 flags) {
  if (!(fpu_mul(mem_loadf(volume + CV_SIZE_A), mem_loadf(volume + CV_SIZE_B)) >
        mem_loadf(VOLUME_VIEW_THRESHOLD)))
    return 0;
  GuestFrame frame(c, 16);
  const u32 local = frame.at(0);
  mem_store32(local, 0);
  u32 seen = 0;
  if (mem_load32(volume + CV_KIND) <= u32(VOLUME_ORIENTED))
    seen = view_test_box(c, camera + WCAM_FRUSTUM, volume + CV_BOX_MIN, volume + CV_BOX_MAX, local) != 0;
  if (flags != 0) mem_store32(flags, mem_load32(local));
  return seen;
}
GUEST_FUNCTION(volume_view_test, 0x23ca00)

void rec_comp2_init(GuestContext& c, u32 volume, u8 on) {
  mem_store8(volume + CVOL_FADE_ON, on);
  rec_comp2_set_f60(c, volume + CVOL_FADE_HANDLE, 1.0f);
}
GUEST_FUNCTION(rec_comp2_init, 0x23cae0)

// The reference point: a sphere's centre, the middle of the world box of a box or an oriented
// box; a volume of no kind is not faded.
void volume_update_fade(GuestContext& c, u32 volume, u32 camera) {
  if (mem_load8(volume + CVOL_FADE_ON) == 0) return;
  const s32 kind = s32(mem_load32(volume + CV_KIND));
  if (kind < VOLUME_BOX || kind > VOLUME_ORIENTED) return;
  GuestFrame frame(c, 16);
  camera_get_vec(c, frame.at(0), camera);
  V3 ref;
  if (kind == VOLUME_SPHERE) {
    ref = load(volume + CVOL_LOCAL_CENTRE);
  } else {
    const V3 lo = load(volume + CV_BOX_MIN);
    ref = add(lo, scale(sub(load(volume + CV_BOX_MAX), lo), 0.5f));
  }
  const f32 d = length(sub(ref, load(frame.at(0))));
  const f32 far = mem_loadf(VOLUME_FADE_FAR), near = mem_loadf(VOLUME_FADE_NEAR);
  f32 f = 1.0f;
  if (far >= d) {
    f = fpu_div(fpu_sub(d, near), fpu_sub(far, near));
    f = f < 0.0f ? 0.0f : f;
    f = f > 1.0f ? 1.0f : f;
  }
  rec_comp2_set_f60(c, volume + CVOL_FADE_HANDLE, f);
}
GUEST_FUNCTION(volume_update_fade, 0x23cb00)

}  // namespace guest
