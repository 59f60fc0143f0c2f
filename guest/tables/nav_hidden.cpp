// The search for a point of the navigation mesh outside the camera's view: among the triangles
// remembered in the history ring, or in the region a position belongs to. Visibility is the
// view frustum's sphere and box tests against the view object's frustum (+32); by default the
// view object is the one in slot 0 of the one-slot object table.
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/paths/paths.h"
#include "guest/tables/nav_mesh.h"

namespace guest {
namespace nav_hidden_detail {

constexpr u32 VIEW_FRUSTUM = 32;
constexpr f32 RECENT_RADIUS = 6.0f, NEAR_RADIUS = 10.0f;
constexpr s32 ALL_PLANES = 63;
constexpr u32 RES_RECENT_HEAD = 0x137e70, RES_NEAR_HEAD = 0x137f50;

u32 default_view(GuestContext& c) { return objslot_get(c, 0); }

void copy_vec(u32 dst, u32 src) {
  for (u32 k = 0; k < 16; k += 4) mem_store32(dst + k, mem_load32(src + k));
}

}  // namespace nav_hidden_detail

// The newest entry first; the walk ends at an empty entry or after the whole ring. An entry
// whose triangle the region's current variant does not have is examined as the zero vector.
u32 res_find_hidden_recent(GuestContext& c, u32 out) {
  using namespace nav_hidden_detail;
  const s32 head = s32(mem_load32(NAV_RING_HEAD));
  const s32 start = head - 1 < 0 ? s32(NAV_RING_ENTRIES) - 1 : head - 1;
  GuestFrame frame(c, 16);
  const u32 centre = frame.at(0);
  u32 found = 0;
  bool examined = false;
  s32 i = start;
  while (found == 0) {
    const u32 entry = NAV_RING + NHIST_BYTES * u32(i);
    const u32 region = mem_load32(entry + NHIST_REGION);
    if (region == 0) break;
    nav_store_vec(centre, {0.0f, 0.0f, 0.0f, 0.0f});
    res_tri_centroid_at(c, centre, region, s32(mem_load32(entry + NHIST_TRI)));
    examined = true;
    // Without a director (0) nothing is in view.
    const u32 view = default_view(c);
    if (view == 0 || view_test_sphere(c, view + VIEW_FRUSTUM, centre, RECENT_RADIUS) == 0)
      found = 1;
    i = i - 1 < 0 ? s32(NAV_RING_ENTRIES) - 1 : i - 1;
    if (i == start) break;
    guest_back_edge(c, RES_RECENT_HEAD);
  }
  if (examined) copy_vec(out, centre);
  return found;
}
GUEST_FUNCTION(res_find_hidden_recent, 0x137e70)

u32 res_find_hidden_near(GuestContext& c, u32 position, u32 out, u32 view) {
  using namespace nav_hidden_detail;
  if (view == 0) view = default_view(c);  // 0 still without a director: nothing is in view
  const u32 frustum = view + VIEW_FRUSTUM;
  u32 candidates[NAV_MAX_CANDIDATES];
  const u32 n = nav_candidates(c, position, candidates);
  f32 best_d = NAV_FLT_MAX;
  u32 chosen = 0;
  s32 chosen_t = -1;
  for (u32 k = 0; k < n; ++k) {
    s32 t = -1;
    const f32 d = nav_region_nearest_tri(c, candidates[k], position, t);
    if (d < best_d) {
      best_d = d;
      chosen = candidates[k];
      chosen_t = t;
    }
  }
  if (chosen == 0) return 0;
  GuestFrame frame(c, 32);
  const u32 flags = frame.at(0), centre = frame.at(16);
  mem_store32(flags, u32(ALL_PLANES));
  if (view == 0 ||
      view_test_box(c, frustum, chosen + NREG_BOX_MIN, chosen + NREG_BOX_MAX, flags) == 0) {
    // The whole region is out of view: its triangle nearest to the position.
    res_tri_centroid_at(c, out, chosen, chosen_t);
    return 1;
  }
  u32 found = 0;
  f32 best = NAV_FLT_MAX;
  for (s32 j = 0; j < res_region_tri_count(c, chosen); ++j) {
    res_tri_centroid_at(c, centre, chosen, j);
    if (view_test_sphere(c, frustum, centre, NEAR_RADIUS) == 0) {
      found = 1;
      f32 d2 = 0.0f;
      for (u32 k = 0; k < 3; ++k) {
        const f32 d = fpu_sub(mem_loadf(centre + 4 * k), mem_loadf(position + 4 * k));
        d2 = k == 0 ? fpu_mul(d, d) : fpu_add(d2, fpu_mul(d, d));
      }
      if (d2 < best) {
        best = d2;
        copy_vec(out, centre);
      }
    }
    guest_back_edge(c, RES_NEAR_HEAD);
  }
  return found;
}
GUEST_FUNCTION(res_find_hidden_near, 0x137f50)

}  // namespace guest
