// Convex polygon clipping against the six planes of a view frustum (Sutherland-Hodgman), one
// plane after the other, alternating between the caller's vertex array and the frustum's own
// work buffer.
#include "guest/math/geometry.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"

namespace guest {

namespace clip_detail {

using namespace vu0;

constexpr u32 CLIP_CROSSED = 848, CLIP_FIRST_PLANE = 850, CLIP_COUNT = 852, CLIP_OUT = 856;
constexpr u32 CLIP_WORK = 864, FRUSTUM_SIZE = 1024, PLANES = 320;
constexpr f32 KEEP_TOLERANCE = -0.001f;  // 0xba83126f

// p'.xyz . vf[v] + p'.w into lane x of vf[out] (plane in vf1).
inline f32 plane_value(GuestContext& c, u32 out, u32 v) {
  vmul(c, XYZ, out, 1, v);
  sum_xyz(c, out, out);
  vaddbc(c, X, out, out, 1, BW);
  return lane(c, out, 0);
}

// Appends one vertex to the current output. The work buffer ends with the frustum record: a
// pass that would run past it drops the vertex rather than write over what follows the record.
inline void append(GuestContext& c, u32 f, u32 vf) {
  u32 out = mem_load32(f + CLIP_OUT);
  u32 work = f + CLIP_WORK, end = f + FRUSTUM_SIZE;
  if (out >= work && out <= end && out + 16 > end) return;
  sqc2(c, vf, out);
  mem_store32(f + CLIP_OUT, out + 16);
  mem_store32(f + CLIP_COUNT, mem_load32(f + CLIP_COUNT) + 1);
}

}  // namespace clip_detail

void view_clip_intersect(GuestContext& c, u32 f, u32 plane, u32 p0, u32 p1) {
  using namespace clip_detail;
  lqc2(c, 1, plane);
  lqc2(c, 2, p0);
  lqc2(c, 3, p1);
  vsub(c, XYZ, 4, 3, 2);  // dir
  vmul(c, XYZ, 5, 1, 4);
  sum_xyz(c, 5, 5);
  f32 den = lane(c, 5, 0);
  if (den == 0.0f) return;
  f32 t = fpu_div(fpu_neg(plane_value(c, 6, 2)), den);
  if (t <= 0.0f || t >= 1.0f) return;
  mem_store16(f + CLIP_CROSSED, 1);
  set_x(c, 7, t);
  vmulbc(c, XYZ, 8, 4, 7, BX);
  vadd(c, XYZ, 8, 2, 8);
  append(c, f, 8);
}
GUEST_FUNCTION(view_clip_intersect, 0x1b0c50)

void view_clip_edge(GuestContext& c, u32 f, u32 plane, u32 p0, u32 p1) {
  using namespace clip_detail;
  view_clip_intersect(c, f, plane, p0, p1);
  lqc2(c, 1, plane);
  lqc2(c, 3, p1);
  if (!(plane_value(c, 5, 3) < KEEP_TOLERANCE)) append(c, f, 3);
}
GUEST_FUNCTION(view_clip_edge, 0x1b0bb0)

s32 view_clip_polygon(GuestContext& c, u32 f, s32 count, u32 verts, u32 flag) {
  using namespace clip_detail;
  GuestFrame frame(c, 0x20);
  u32 neg_plane = frame.at(0);
  mem_store32(f + CLIP_COUNT, u32(count));
  mem_store16(f + CLIP_CROSSED, 0);
  mem_store8(flag, 0);
  mem_store32(f + CLIP_OUT, f + CLIP_WORK);
  // No vertices (a count of 0 or below): nothing to clip, and no edge from vertex -1 to read.
  if (count <= 0) {
    mem_store32(f + CLIP_COUNT, 0);
    return 0;
  }
  u32 input = verts;
  for (u32 k = 0; k < 6; ++k) {
    lqc2(c, 1, f + PLANES + 16 * k);
    vsub(c, XYZW, 2, 0, 0);  // (0, 0, 0, 0)
    vsub(c, XYZW, 1, 2, 1);
    sqc2(c, 1, neg_plane);
    s32 n = s32(mem_load32(f + CLIP_COUNT));
    mem_store32(f + CLIP_COUNT, 0);
    u32 output = mem_load32(f + CLIP_OUT);
    for (s32 i = 0; i < n - 1; ++i) {
      view_clip_edge(c, f, neg_plane, input + 16 * u32(i), input + 16 * u32(i + 1));
      guest_back_edge(c, 0x1b0a50);
    }
    view_clip_edge(c, f, neg_plane, input + 16 * u32(n - 1), input);
    if (mem_load32(f + CLIP_COUNT) == 0) break;
    if (k == 0 && mem_load16(f + CLIP_CROSSED) != 0) {
      mem_store16(f + CLIP_FIRST_PLANE, 1);
      mem_store8(flag, 1);
    }
    mem_store32(f + CLIP_OUT, input);
    input = output;
    guest_back_edge(c, 0x1b0a50);
  }
  if (s32(mem_load32(f + CLIP_COUNT)) < 3) mem_store32(f + CLIP_COUNT, 0);
  return s32(mem_load32(f + CLIP_COUNT));
}
GUEST_FUNCTION(view_clip_polygon, 0x1b0a50)

}  // namespace guest
