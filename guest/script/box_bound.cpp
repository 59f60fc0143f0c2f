// The box of a model resource (eight corners, six face normals) in the forms that tests need:
// corners and normals as quadwords, the face planes, the mean of the corners, the axis-aligned
// minimum and maximum, and the radii of the enclosing sphere and of the enclosing circle in the
// x-y plane, all on VU0 in the game's order of operations.
#include "guest/math/vu0_ops.h"
#include "guest/script/script_internal.h"

namespace guest {

namespace box_bound_detail {

using namespace vu0;

// Three packed floats as a quadword (x, y, z, 0).
inline void store_xyz0(u32 to, u32 from) {
  for (u32 i = 0; i < 12; i += 4) mem_store32(to + i, mem_load32(from + i));
  mem_store32(to + 12, 0);
}

}  // namespace box_bound_detail

void bound_from_corners(GuestContext& c, u32 bound, u32 corners, u32 normals) {
  using namespace box_bound_detail;
  // the centre: mean of the corners
  vsub(c, XYZW, 1, 0, 0);
  sqc2(c, 1, bound + BOX_CENTRE);
  for (u32 i = 0; i < 8; ++i) {
    const u32 corner = bound + BOX_CORNERS + 16 * i;
    store_xyz0(corner, corners + 12 * i);
    lqc2(c, 2, corner);
    vadd(c, XYZ, 1, 1, 2);
  }
  set_x(c, 8, 0.125f);
  vmulbc(c, XYZ, 1, 1, 8, BX);
  sqc2(c, 1, bound + BOX_CENTRE);
  mem_storef(bound + BOX_RADIUS, 0.0f);
  // face planes through the tabled corner of each face
  for (u32 k = 0; k < 6; ++k) {
    const u32 normal = bound + BOX_NORMALS + 16 * k;
    store_xyz0(normal, normals + 12 * k);
    lqc2(c, 5, normal);
    const s32 index = s8(mem_load8(BOX_FACE_CORNERS + 4 * k));
    lqc2(c, 7, bound + BOX_CORNERS + 16 * u32(index));
    const f32 d = dot(c, 6, 5, 7);
    mem_store32(bound + BOX_OFFSETS + 4 * k, f32_bits(d) ^ 0x80000000u);
  }
  // axis-aligned extent
  lqc2(c, 3, bound + BOX_CORNERS);
  lqc2(c, 4, bound + BOX_CORNERS);
  for (u32 i = 1; i < 8; ++i) {
    lqc2(c, 2, bound + BOX_CORNERS + 16 * i);
    vmini(c, XYZ, 3, 3, 2);
    vmax(c, XYZ, 4, 4, 2);
  }
  sqc2(c, 3, bound + BOX_MIN);
  sqc2(c, 4, bound + BOX_MAX);
  // radii from the half extent
  vsub(c, XYZ, 6, 4, 3);
  set_x(c, 8, 0.5f);
  vmulbc(c, XYZ, 6, 6, 8, BX);
  vmul(c, XYZ, 6, 6, 6);
  vaddbc(c, X, 9, 6, 6, BY);
  vsqrt(c, 9, BX);
  vwaitq(c);
  mem_storef(bound + BOX_RADIUS_XY, q(c));
  vaddbc(c, X, 9, 9, 6, BZ);
  vsqrt(c, 9, BX);
  vwaitq(c);
  mem_storef(bound + BOX_RADIUS, q(c));
}
GUEST_FUNCTION(bound_from_corners, 0x23dab0)

}  // namespace guest
