// Module f's state: the wave table that rotates every frame, the two grab strips, the patch pool
// with its constructor and destructor, and the registration of a patch, which builds its frame
// facing the camera, projects its corners and files it with the strips its screen box touches.
#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"

namespace guest {
namespace distortion_patches_detail {

u32 f_strip(u32 i) { return F_STRIPS + F_STRIP_BYTES * i; }
u32 f_count_word(u32 i) { return F_STRIP_COUNTS + 4 * i; }

// xyz of v scaled to unit length on VU0 (w cleared), through vf registers 20 and 21.
void f_normalise(GuestContext& c, u32 v) {
  vu0::lqc2(c, 20, v);
  vu0::normalize_xyz(c, 20, 21);
  vu0::sqc2(c, 20, v);
  mem_store32(v + 12, 0);
}

}  // namespace distortion_patches_detail

// Takes the strip sizes from DISP_BACK, which must already have its dimensions.
// vu1draw_f_add_patch runs this once, on its first call.
void vu1draw_f_init(GuestContext& c) {
  using namespace distortion_patches_detail;
  mem_store32(F_PHASE, 0);
  mem_store32(F_PATCH_COUNT, 0);
  for (u32 i = 0; i < F_STRIP_COUNT; ++i) {
    const u32 s = f_strip(i);
    const u32 w = mem_load16(DISP_BACK + SURFACE_WIDTH), h = mem_load16(DISP_BACK + SURFACE_HEIGHT);
    const u32 half = w >> 1;
    // Each strip is half the display plus 64 pixels, and the second starts 64 before the middle.
    // At a width of 640 both are 384 wide, at x 0 and 256, so each reaches 64 pixels past the
    // middle and displaced lookups near it still find picture.
    mem_store32(s + GSTRIP_X, u32(s32(i) * (s32(half) - 64)));
    mem_store32(s + GSTRIP_Y, 0);
    surface_init(c, s, 1, half + 64, h, 0);
    mem_store32(f_count_word(i), 0);
  }
  for (u32 i = 0; i < F_WAVE_COUNT; ++i) {
    // Two random numbers are drawn per wave, offset first and then sign; another order would give
    // other waves from the same generator state.
    mem_storef(F_PHASE_OFFSETS + 4 * i, math_random_float(c));
    const f32 r = math_random_float(c);
    mem_storef(F_SIGNS + 4 * i, r <= 0.5f ? -1.0f : 1.0f);
  }
}
GUEST_FUNCTION(vu1draw_f_init, 0x256250)

void vu1draw_f_frame_reset(GuestContext&) {
  // Written out for two strips, so a larger F_STRIP_COUNT needs more stores here. With the patch
  // count at 0, the next registration reuses the pool from its first record.
  mem_store32(F_STRIP_COUNTS, 0);
  mem_store32(F_STRIP_COUNTS + 4, 0);
  mem_store32(F_PATCH_COUNT, 0);
}
GUEST_FUNCTION(vu1draw_f_frame_reset, 0x256240)

void vu1draw_f_update_waves(GuestContext&, f32 dt) {
  const f32 phase = fpu_add(mem_loadf(F_PHASE), fpu_mul(dt, mem_loadf(F_RATE)));
  mem_storef(F_PHASE, phase);
  for (u32 i = 0; i < F_WAVE_COUNT; ++i) {
    const f32 s = fpu_add(phase, mem_loadf(F_PHASE_OFFSETS + 4 * i));
    // The fraction of the phase is mapped to one turn: s = 3.25 gives f = 0.25 and t = -pi/2. For
    // a phase of 0 or more, t stays between -pi and pi.
    const f32 f = fpu_sub(s, fpu_cvt_s(fpu_cvt_w(s)));
    const f32 t = fpu_sub(fpu_mul(fpu_mul(f, 2.0f), MATH_PI), MATH_PI);
    const u32 w = F_WAVES + 16 * i;
    // The sine a quarter turn ahead is the cosine, so the vector is (cos t, 0, sin t, 0), a point
    // on the unit circle; t = -pi/2 gives about (0, 0, -1, 0).
    mem_storef(w, math_sin_approx(fpu_add(MATH_HALF_PI, t)));
    mem_store32(w + 4, 0);
    mem_storef(w + 8, math_sin_approx(t));
    mem_store32(w + 12, 0);
  }
}
GUEST_FUNCTION(vu1draw_f_update_waves, 0x256360)

u32 vu1draw_f_patch_ctor(GuestContext& c, u32 patch) {
  camera_init(c, patch + DPATCH_CAMERA);
  return patch;
}
GUEST_FUNCTION(vu1draw_f_patch_ctor, 0x258160)

u32 vu1draw_f_patch_dtor(GuestContext& c, u32 patch, u32 flags) {
  return geo_camera_holder_dtor(c, patch, DPATCH_CAMERA, flags);
}
GUEST_FUNCTION(vu1draw_f_patch_dtor, 0x258100)

void vu1draw_f_destroy_patches(GuestContext& c, u32) {
  // 0x258100 is the guest address under which vu1draw_f_patch_dtor is registered; the two have to
  // stay the same.
  cxx_array_destroy(c, F_PATCHES, 0x258100, F_PATCH_BYTES, s32(F_PATCH_POOL));
}
GUEST_FUNCTION(vu1draw_f_destroy_patches, 0x2580e0)

void vu1draw_f_add_patch(GuestContext& c, u32 position, u32 camera, f32 a, f32 b, f32 cc, f32 d,
                         f32 e, f32 f, f32 g) {
  using namespace distortion_patches_detail;
  // Must come before the patch count is read, because the initialisation sets that count to 0.
  if (mem_load8(F_INIT_DONE) == 0) {
    vu1draw_f_init(c);
    mem_store8(F_INIT_DONE, 1);
  }
  // d and e are lower limits for the grid: columns are the largest of a, b and d, rows the larger
  // of cc and e. With a = 4, b = 6 and d = 8 there are 8 columns.
  f32 n = d;
  if (a > n) n = a;
  if (b > n) n = b;
  f32 rows = e;
  if (cc > rows) rows = cc;
  // The pool has ten records: a further registration in the frame is dropped.
  const u32 count = mem_load32(F_PATCH_COUNT);
  if (count >= F_PATCH_POOL) return;
  // The record is filled before it is claimed. Until the count rises at the end, a return leaves
  // it free, and the next registration overwrites it.
  const u32 p = F_PATCHES + F_PATCH_BYTES * count;

  GuestFrame fr(c, 160);
  const u32 side = fr.at(0), facing = fr.at(16), z = fr.at(32), m = fr.at(48), corner = fr.at(112);
  const f32 vx = fpu_sub(mem_loadf(position), mem_loadf(camera + GCAM_POSITION));
  const f32 vy = fpu_sub(mem_loadf(position + 4), mem_loadf(camera + GCAM_POSITION + 4));
  // The view direction in the xy plane turned by a quarter: (vx, vy) becomes (vy, -vx). With the
  // patch at (0, 5) from the camera, facing is (0, 1) and side (1, 0). Height is ignored, so the
  // patch turns about z only and stays upright.
  geo_qword(side, f32_bits(vy), f32_bits(f32_from_bits(f32_bits(vx) ^ 0x80000000u)), 0, 0);
  geo_qword(facing, f32_bits(vx), f32_bits(vy), 0, 0);
  geo_qword(z, 0, 0, f32_bits(1.0f), 0);
  f_normalise(c, side);
  f_normalise(c, facing);
  mat4_identity(c, p + DPATCH_FRAME);
  // The fourth row is the translation, so position is the origin of the patch's own space, the
  // middle of its bottom edge.
  geo_qword(p + DPATCH_FRAME + 48, mem_load32(position), mem_load32(position + 4),
            mem_load32(position + 8), f32_bits(1.0f));
  mat4_set_axes(c, p + DPATCH_FRAME, side, facing, z);

  const f32 inv_rows = fpu_div(1.0f, rows);
  const f32 half_a = fpu_div(a, 2.0f), half_b = fpu_div(b, 2.0f);
  const f32 neg_half_a = fpu_div(f32_from_bits(f32_bits(a) ^ 0x80000000u), 2.0f);
  const f32 neg_half_b = fpu_div(f32_from_bits(f32_bits(b) ^ 0x80000000u), 2.0f);
  // The patch is a trapezoid: top edge b wide at height cc, bottom edge a wide at height 0.
  geo_qword(p + DPATCH_TOP_LEFT, f32_bits(neg_half_b), 0, f32_bits(cc), 0);
  geo_qword(p + DPATCH_TOP_RIGHT, f32_bits(half_b), 0, f32_bits(cc), 0);
  const f32 down = fpu_sub(0.0f, cc);
  // The move down the left edge for one row. With a = 4, b = 2 and cc = rows = 8 it is (-0.125, 0,
  // -1), which takes the top corner (-1, 0, 8) to (-2, 0, 0) after eight rows.
  geo_qword(p + DPATCH_LEFT_STEP, f32_bits(fpu_mul(fpu_sub(neg_half_a, neg_half_b), inv_rows)),
            f32_bits(fpu_mul(fpu_sub(0.0f, 0.0f), inv_rows)), f32_bits(fpu_mul(down, inv_rows)), 0);
  geo_qword(p + DPATCH_RIGHT_STEP, f32_bits(fpu_mul(fpu_sub(half_a, half_b), inv_rows)),
            f32_bits(fpu_mul(fpu_sub(0.0f, 0.0f), inv_rows)), f32_bits(fpu_mul(down, inv_rows)), 0);
  mem_store32(p + DPATCH_COLUMNS, geo_f32_to_u32(n));
  mem_store32(p + DPATCH_ROWS, geo_f32_to_u32(rows));
  mem_storef(p + DPATCH_PARAM_F, f);
  mem_storef(p + DPATCH_PARAM_G, g);

  for (u32 r = 0; r < 4; ++r) {
    Reg128 q;
    mem_load128(&q, camera + GCAM_SCREEN + 16 * r);
    mem_store128(m + 16 * r, &q);
  }
  // m now leads from patch space straight to the camera's screen space; the caller's camera is
  // untouched, since m is a copy.
  mat4_premul_inplace(c, m, p + DPATCH_FRAME);
  // The box starts inside out, so the first corner sets all four limits.
  s32 min_x = 100000, max_x = -100000, min_y = 100000, max_y = -100000;
  const f32 ox = fpu_cvt_s(s16(mem_load16(camera + GCAM_ORIGIN_X)));
  const f32 oy = fpu_cvt_s(s16(mem_load16(camera + GCAM_ORIGIN_Y)));
  for (u32 k = 0; k < 4; ++k) {
    // Corners in the order top left, top right, bottom right, bottom left; the bottom two are the
    // top ones moved by all the row steps.
    const u32 base = (k == 0 || k == 3) ? p + DPATCH_TOP_LEFT : p + DPATCH_TOP_RIGHT;
    const u32 step = k == 2 ? p + DPATCH_RIGHT_STEP : p + DPATCH_LEFT_STEP;
    for (u32 i = 0; i < 3; ++i) {
      f32 v = mem_loadf(base + 4 * i);
      if (k >= 2) v = fpu_add(v, fpu_mul(mem_loadf(step + 4 * i), rows));
      mem_storef(corner + 4 * i, v);
    }
    mem_storef(corner + 12, 1.0f);
    using namespace vu0;
    for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, m + 16 * r);
    lqc2(c, 5, corner);
    // Row vector times matrix: the translation row times w first, then the three axis rows times
    // x, y and z.
    vmulabc(c, XYZW, 4, 5, BW);
    vmaddabc(c, XYZW, 1, 5, BX);
    vmaddabc(c, XYZW, 2, 5, BY);
    vmaddbc(c, XYZW, 6, 3, 5, BZ);
    const f32 hw = lane(c, 6, 3);
    // A single corner this close to the camera plane, or behind it, drops the whole patch, which
    // also keeps the division below away from zero and negative w.
    if (hw < 10.0f) return;
    const f32 inv = fpu_div(1.0f, hw);
    // Subtracting the viewport origin puts the corner in the same pixel coordinates as GSTRIP_X
    // and GSTRIP_Y.
    const f32 sx = fpu_sub(fpu_mul(lane(c, 6, 0), inv), ox);
    const f32 sy = fpu_sub(fpu_mul(lane(c, 6, 1), inv), oy);
    if (sx > fpu_cvt_s(max_x)) max_x = fpu_cvt_w(sx);
    if (sx < fpu_cvt_s(min_x)) min_x = fpu_cvt_w(sx);
    if (sy > fpu_cvt_s(max_y)) max_y = fpu_cvt_w(sy);
    if (sy < fpu_cvt_s(min_y)) min_y = fpu_cvt_w(sy);
  }
  bool taken = false;
  for (u32 i = 0; i < F_STRIP_COUNT; ++i) {
    const u32 s = f_strip(i);
    const s32 x0 = s32(mem_load32(s + GSTRIP_X)), y0 = s32(mem_load32(s + GSTRIP_Y));
    const s32 w = mem_load16(s + SURFACE_WIDTH), h = mem_load16(s + SURFACE_HEIGHT);
    // Touching edges count as overlap. At a width of 640 the strips span 0 to 384 and 256 to 640,
    // so a box from 300 to 350 is listed in both.
    if (!(max_x >= x0 && max_y >= y0 && x0 + w >= min_x && y0 + h >= min_y)) continue;
    // The patch keeps its own camera because drawing happens later, in vu1draw_f_draw_patch, and
    // must use the view that placed it here.
    camera_copy(c, p + DPATCH_CAMERA, camera);
    const u32 listed = mem_load32(f_count_word(i));
    if (listed < F_PATCH_POOL) {
      mem_store32(F_LISTS + F_LIST_BYTES * i + 4 * listed, p);
      mem_store32(f_count_word(i), listed + 1);
    }
    taken = true;
  }
  // Counted once even when both strips list it; a patch that touches neither strip leaves its
  // record free.
  if (taken) mem_store32(F_PATCH_COUNT, count + 1);
}
GUEST_FUNCTION(vu1draw_f_add_patch, 0x256580)

}  // namespace guest
