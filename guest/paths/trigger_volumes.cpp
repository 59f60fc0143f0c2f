// Trigger volumes: quadrilateral portals, six-plane volumes, double portals and upright
// cylinders, each with a bounding sphere and class flags, kept in one link set. A volume is
// built once and only read afterwards.
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"
#include "guest/system/system.h"

namespace guest {
namespace trigger_volumes_detail {

void copy_qwords(u32 dst, u32 src, u32 bytes) {
  for (u32 k = 0; k < bytes; k += 16) ctrl_copy_qword(dst + k, src + k);
}

// Stores the kind, then takes the shape block and copies the input into it; 0 when the heap had
// no room (the volume keeps its kind and no shape, and the per-frame test passes it over).
u32 begin_shape(GuestContext& c, u32 volume, s32 kind, u32 bytes, u32 input, u32 copied) {
  mem_store32(volume + TRIGVOL_KIND, u32(kind));
  const u32 block = heap_alloc(c, bytes);
  mem_store32(volume + TRIGVOL_SHAPE, block);
  if (block != 0) copy_qwords(block, input, copied);
  return block;
}

// n = normalise((b - a) x (d - b)) on xyz into the block at `at`, w from d.
void store_normal(GuestContext& c, u32 at, u32 a, u32 b, u32 d) {
  vu0::lqc2(c, 4, d);
  vu0::lqc2(c, 5, a);
  vu0::lqc2(c, 6, b);
  vu0::vsub(c, vu0::XYZ, 5, 6, 5);
  vu0::vsub(c, vu0::XYZ, 6, 4, 6);
  vu0::cross(c, 4, 5, 6);
  vu0::sqc2(c, 4, at);
  vu0::lqc2(c, 4, at);
  vu0::normalize_xyz(c, 4, 7);
  vu0::sqc2(c, 4, at);
}

// Centre: the mean of `count` points at `stride`; radius: the length of the per-lane largest
// offset of the first `extent` points from it.
void centre_and_radius(GuestContext& c, u32 volume, u32 points, u32 stride, u32 count,
                       u32 extent, f32 k) {
  vu0::lqc2(c, 1, points);
  for (u32 i = 1; i < count; ++i) {
    vu0::lqc2(c, 2, points + stride * i);
    vu0::vadd(c, vu0::XYZ, 1, 1, 2);
  }
  vu0::vsub(c, vu0::XYZW, 3, 0, 0);
  vu0::vadd(c, vu0::XYZ, 3, 3, 1);
  vu0::set_x(c, 4, k);
  vu0::vmulbc(c, vu0::XYZ, 3, 3, 4, vu0::BX);
  GuestFrame frame(c, 16);
  vu0::sqc2(c, 3, frame.at(0));
  trig_volume_set_centre(c, volume, frame.at(0));
  vu0::vsub(c, vu0::XYZW, 5, 0, 0);
  for (u32 i = 0; i < extent; ++i) {
    vu0::lqc2(c, 2, points + stride * i);
    vu0::vsub(c, vu0::XYZ, 6, 3, 2);
    vu0::vabs(c, vu0::XYZ, 6, 6);
    vu0::vmax(c, vu0::XYZ, 5, 5, 6);
  }
  mem_storef(volume + TRIGVOL_RADIUS, vu0::length(c, 6, 5));
}

constexpr f32 QUARTER = 0.25f, SIXTH = 0.16666667f;  // 0x3e2aaaab

}  // namespace trigger_volumes_detail
using namespace trigger_volumes_detail;

u32 trig_volume_init(GuestContext&, u32 volume) {
  for (u32 f : {TRIGVOL_WORD0, TRIGVOL_OWNER, TRIGVOL_NEXT, TRIGVOL_PENDING, TRIGVOL_SET})
    mem_store32(volume + f, 0);
  mem_store32(volume + TRIGVOL_WORD20, TRIGVOL_LINK_MARK);
  mem_store32(volume + TRIGVOL_KIND, 0);
  mem_store32(volume + TRIGVOL_FLAGS, 0);
  return volume;
}
GUEST_FUNCTION(trig_volume_init, 0x144d40)

// Only the first three corners enter the extent.
void trig_volume_set_quad(GuestContext& c, u32 volume, u32 corners) {
  const u32 b = begin_shape(c, volume, TRIGVOL_QUAD, TRIGVOL_QUAD_BYTES, corners, 64);
  if (b == 0) return;
  store_normal(c, b + TRIGQ_NORMAL, b, b + 16, b + 48);
  centre_and_radius(c, volume, b, 16, 4, 3, QUARTER);
}
GUEST_FUNCTION(trig_volume_set_quad, 0x144d70)

void trig_volume_set_planes(GuestContext& c, u32 volume, u32 planes) {
  const u32 b = begin_shape(c, volume, TRIGVOL_PLANES, TRIGVOL_PLANES_BYTES, planes, 192);
  if (b == 0) return;
  centre_and_radius(c, volume, b, 32, 6, 6, SIXTH);
}
GUEST_FUNCTION(trig_volume_set_planes, 0x144f00)

void trig_volume_set_double_quad(GuestContext& c, u32 volume, u32 points) {
  const u32 b = begin_shape(c, volume, TRIGVOL_DOUBLE_QUAD, TRIGVOL_DOUBLE_BYTES, points, 96);
  if (b == 0) return;
  store_normal(c, b + TRIGD_NORMAL1, b, b + 16, b + 32);
  store_normal(c, b + TRIGD_NORMAL2, b + 32, b + 48, b + 64);
  centre_and_radius(c, volume, b, 16, 6, 6, SIXTH);
}
GUEST_FUNCTION(trig_volume_set_double_quad, 0x1450b0)

// The bounding radius is the larger of the radius and half the height; the centre lies half the
// height above the base.
void trig_volume_set_cylinder(GuestContext& c, u32 volume, u32 base, f32 radius, f32 height) {
  const u32 b = begin_shape(c, volume, TRIGVOL_CYLINDER, TRIGVOL_CYLINDER_BYTES, base, 16);
  if (b == 0) return;
  mem_storef(b + TRIGC_RADIUS, radius);
  mem_storef(b + TRIGC_HEIGHT, height);
  const f32 half = fpu_mul(height, 0.5f);
  mem_storef(volume + TRIGVOL_RADIUS, radius > half ? radius : half);
  vu0::lqc2(c, 1, b + TRIGC_BASE);
  c.vf[2].f[0] = 0.0f, c.vf[2].f[1] = 0.0f, c.vf[2].f[2] = half, c.vf[2].f[3] = 0.0f;
  vu0::vadd(c, vu0::XYZ, 3, 1, 2);
  GuestFrame frame(c, 16);
  vu0::sqc2(c, 3, frame.at(0));
  trig_volume_set_centre(c, volume, frame.at(0));
}
GUEST_FUNCTION(trig_volume_set_cylinder, 0x1452c0)

void trig_volume_set_centre(GuestContext&, u32 volume, u32 centre) {
  ctrl_copy_qword(volume + TRIGVOL_CENTRE, centre);
}
GUEST_FUNCTION(trig_volume_set_centre, 0x1454e0)

void trig_volume_add_flags(GuestContext&, u32 volume, u32 bits) {
  mem_store32(volume + TRIGVOL_FLAGS, mem_load32(volume + TRIGVOL_FLAGS) | bits);
}
GUEST_FUNCTION(trig_volume_add_flags, 0x145380)

u32 trig_volume_test_flags(GuestContext&, u32 volume, u32 bits) {
  return (mem_load32(volume + TRIGVOL_FLAGS) & bits) != 0 ? 1 : 0;
}
GUEST_FUNCTION(trig_volume_test_flags, 0x145390)

void trig_volume_get_quad(GuestContext&, u32 volume, u32 out) {
  copy_qwords(out, mem_load32(volume + TRIGVOL_SHAPE), TRIGVOL_QUAD_BYTES);
}
GUEST_FUNCTION(trig_volume_get_quad, 0x1453a0)

void trig_volume_get_double_quad(GuestContext&, u32 volume, u32 out) {
  copy_qwords(out, mem_load32(volume + TRIGVOL_SHAPE), TRIGVOL_DOUBLE_BYTES);
}
GUEST_FUNCTION(trig_volume_get_double_quad, 0x1453d0)

void trig_volume_get_planes(GuestContext&, u32 volume, u32 out) {
  copy_qwords(out, mem_load32(volume + TRIGVOL_SHAPE), TRIGVOL_PLANES_BYTES);
}
GUEST_FUNCTION(trig_volume_get_planes, 0x145430)

void trig_volume_get_cylinder(GuestContext&, u32 volume, u32 base, u32 radius, u32 height) {
  const u32 b = mem_load32(volume + TRIGVOL_SHAPE);
  ctrl_copy_qword(base, b + TRIGC_BASE);
  mem_store32(radius, mem_load32(b + TRIGC_RADIUS));
  mem_store32(height, mem_load32(b + TRIGC_HEIGHT));
}
GUEST_FUNCTION(trig_volume_get_cylinder, 0x1454b0)

void trig_set_construct(GuestContext&, u32 set) {
  mem_store32(set + TRIGSET_TABLE, TRIGSET_TABLE_ADDR);
  mem_store32(set + TRIGSET_PENDING_ATTACH, 0);
  mem_store32(set + TRIGSET_PENDING_DETACH, 0);
  mem_store32(set + TRIGSET_FIRST, 0);
  mem_store32(set + TRIGSET_MARK, TRIGVOL_LINK_MARK);
  mem_store32(set + TRIGSET_WORD20, TRIGSET_WORD20_VALUE);
}
GUEST_FUNCTION(trig_set_construct, 0x1455b0)

}  // namespace guest
