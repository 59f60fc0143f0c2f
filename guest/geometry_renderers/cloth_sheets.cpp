// Module a, the cloth sheets: a table of mass-spring grids stepped once per frame (external
// force, springs, one Euler step with damping, vertex normals, the corners' bounding box), and
// a small timer two controller callbacks start. The table is read afresh at every call: whoever
// fills its base and count words owns the sheets.
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/particles/particles.h"
#include "guest/system/system.h"

namespace guest {
namespace cloth_sheets_detail {

constexpr u32 A_MAX_STEP_BITS = 0x3d08882f;  // 0.033333
constexpr u32 A_DAMPING_BITS = 0x3f7ae148;   // 0.98
constexpr f32 A_HUGE = 3.4028235e38f;

// Adds lanes x, y, z of vf `v` to the vector at `a` (its w kept).
void a_add_xyz(GuestContext& c, u32 a, u32 v) {
  for (u32 i = 0; i < 3; ++i) mem_storef(a + 4 * i, fpu_add(mem_loadf(a + 4 * i), vu0::lane(c, v, int(i))));
}

// Component-wise minimum or maximum of x, y, z into `box`.
void a_box(u32 box, u32 p, bool minimum) {
  for (u32 i = 0; i < 3; ++i) {
    const f32 v = mem_loadf(p + 4 * i), b = mem_loadf(box + 4 * i);
    if (minimum ? v < b : v > b) mem_storef(box + 4 * i, v);
  }
}

f32 a_neg(f32 v) { return f32_from_bits(f32_bits(v) ^ 0x80000000u); }

void a_timer_start(f32 t, u32 running_mode, u32 stopped_mode) {
  if (t <= 0.0f) {
    mem_store32(A_TIMER_MODE, stopped_mode);
    mem_storef(A_TIMER_VALUE, 0.0f);
    return;
  }
  mem_store32(A_TIMER_MODE, running_mode);
  mem_storef(A_TIMER_VALUE, t);
  mem_storef(A_TIMER_DURATION, t);
}

}  // namespace cloth_sheets_detail

void vu1draw_a_spring_force(GuestContext& c, u32 spring) {
  using namespace cloth_sheets_detail;
  const u32 a = mem_load32(spring + CSPRING_A), b = mem_load32(spring + CSPRING_B);
  vu0::lqc2(c, 1, a + CPART_POSITION);
  vu0::lqc2(c, 3, b + CPART_POSITION);
  vu0::vsub(c, vu0::XYZ, 4, 1, 3);
  const f32 len = vu0::length(c, 5, 4);
  vu0::lqc2(c, 6, a + CPART_VELOCITY);
  vu0::lqc2(c, 7, b + CPART_VELOCITY);
  vu0::vsub(c, vu0::XYZ, 6, 6, 7);
  const f32 closing = vu0::dot(c, 8, 6, 4);
  const f32 stretch = fpu_mul(mem_loadf(spring + CSPRING_STIFFNESS),
                              fpu_sub(len, mem_loadf(spring + CSPRING_REST)));
  const f32 f = a_neg(fpu_add(stretch, fpu_mul(mem_loadf(spring + CSPRING_DAMPING), closing)));
  const f32 s = fpu_div(f, len);
  for (u32 i = 0; i < 3; ++i) {
    const f32 v = fpu_mul(vu0::lane(c, 4, int(i)), s);
    const u32 fa = a + CPART_FORCE + 4 * i, fb = b + CPART_FORCE + 4 * i;
    mem_storef(fa, fpu_add(mem_loadf(fa), v));
    mem_storef(fb, fpu_sub(mem_loadf(fb), v));
  }
  mem_storef(spring + CSPRING_LENGTH, len);
}
GUEST_FUNCTION(vu1draw_a_spring_force, 0x252800)

void vu1draw_a_sheet_step(GuestContext& c, u32 sheet, f32 dt) {
  using namespace cloth_sheets_detail;
  const s32 w = s32(mem_load32(sheet + CSHEET_W)), h = s32(mem_load32(sheet + CSHEET_H));
  const s32 n = w * h;
  const u32 parts = mem_load32(sheet + CSHEET_PARTICLES);
  auto part = [parts](s32 i) { return parts + CPART_BYTES * u32(i); };

  // External force: the particle system's vector scaled, plus the game's constant.
  GuestFrame frame(c, 16);
  const u32 v = frame.at(0);
  particle_get_vec(c, v);
  const f32 scale = mem_loadf(A_FORCE_SCALE);
  f32 e[4];
  for (u32 i = 0; i < 3; ++i)
    e[i] = fpu_add(fpu_mul(mem_loadf(v + 4 * i), scale), mem_loadf(A_FORCE_CONSTANT + 4 * i));
  e[3] = mem_loadf(v + 12);
  for (s32 i = 0; i < n; ++i, guest_back_edge(c, 0x2528f0))
    for (u32 k = 0; k < 4; ++k) mem_storef(part(i) + CPART_FORCE + 4 * k, e[k]);

  for (s32 j = 0; j < s32(mem_load32(sheet + CSHEET_SPRING_COUNT)); ++j, guest_back_edge(c, 0x2528f0))
    vu1draw_a_spring_force(c, mem_load32(sheet + CSHEET_SPRINGS) + CSPRING_BYTES * u32(j));

  // One Euler step with damping; normals cleared for the sums below. A step of no time (0, below
  // 0 or NaN) moves no particle and damps no velocity.
  dt = sys_time_step(dt);
  const f32 q = fpu_div(dt, mem_loadf(parts + CPART_MASS));
  const f32 damping = f32_from_bits(A_DAMPING_BITS);
  for (s32 i = 0; i < n; ++i, guest_back_edge(c, 0x2528f0)) {
    const u32 p = part(i);
    if (mem_load32(p + CPART_PINNED) == 0) {
      for (u32 k = 0; k < 3; ++k) {
        const f32 vel = mem_loadf(p + CPART_VELOCITY + 4 * k);
        mem_storef(p + CPART_POSITION + 4 * k, fpu_add(mem_loadf(p + CPART_POSITION + 4 * k), fpu_mul(vel, dt)));
        const f32 dv = fpu_mul(mem_loadf(p + CPART_FORCE + 4 * k), q);
        if (dt > 0.0f) mem_storef(p + CPART_VELOCITY + 4 * k, fpu_mul(fpu_add(vel, dv), damping));
      }
    }
    geo_qword(p + CPART_NORMAL, 0, 0, 0, 0);
  }

  // Face normals of the two triangles of every quad, added to their corners.
  for (s32 col = 0; col + 1 < w; ++col, guest_back_edge(c, 0x2528f0)) {
    for (s32 row = 0; row + 1 < h; ++row, guest_back_edge(c, 0x2528f0)) {
      const s32 k = row * w + col;
      vu0::lqc2(c, 10, part(k) + CPART_POSITION);
      vu0::lqc2(c, 11, part(k + 1) + CPART_POSITION);
      vu0::lqc2(c, 12, part(k + w) + CPART_POSITION);
      vu0::lqc2(c, 13, part(k + w + 1) + CPART_POSITION);
      vu0::vsub(c, vu0::XYZ, 5, 11, 10);
      vu0::normalize_xyz(c, 5, 9);
      vu0::vsub(c, vu0::XYZ, 6, 12, 11);
      vu0::normalize_xyz(c, 6, 9);
      vu0::cross(c, 7, 5, 6);
      for (s32 t : {k, k + 1, k + w}) a_add_xyz(c, part(t) + CPART_NORMAL, 7);
      vu0::vsub(c, vu0::XYZ, 8, 12, 13);
      vu0::normalize_xyz(c, 8, 9);
      vu0::cross(c, 14, 6, 8);
      for (s32 t : {k + 1, k + w + 1, k + w}) a_add_xyz(c, part(t) + CPART_NORMAL, 14);
    }
  }
  for (s32 col = 0; col < w; ++col, guest_back_edge(c, 0x2528f0)) {
    for (s32 row = 0; row < h; ++row, guest_back_edge(c, 0x2528f0)) {
      const u32 nrm = part(row * w + col) + CPART_NORMAL;
      vu0::lqc2(c, 15, nrm);
      vu0::normalize_xyz(c, 15, 9);
      for (u32 i = 0; i < 3; ++i) mem_storef(nrm + 4 * i, vu0::lane(c, 15, int(i)));
    }
  }

  // The box of the four corner particles.
  const u32 bmin = sheet + CSHEET_BOX_MIN, bmax = sheet + CSHEET_BOX_MAX;
  mem_storef(bmin, A_HUGE), mem_storef(bmin + 4, A_HUGE), mem_storef(bmin + 8, A_HUGE);
  mem_storef(bmax, -A_HUGE), mem_storef(bmax + 4, -A_HUGE), mem_storef(bmax + 8, -A_HUGE);
  mem_store32(bmin + 12, 0);
  mem_store32(bmax + 12, 0);
  for (s32 k : {0, w - 1, (h - 1) * w, n - 1}) {
    a_box(bmin, part(k) + CPART_POSITION, true);
    a_box(bmax, part(k) + CPART_POSITION, false);
  }
}
GUEST_FUNCTION(vu1draw_a_sheet_step, 0x2528f0)

void vu1draw_a_update(GuestContext& c, f32 t) {
  using namespace cloth_sheets_detail;
  const f32 limit = f32_from_bits(A_MAX_STEP_BITS);
  t = sys_time_step(t);  // a NaN time is none, not the longest step
  const f32 dt = t <= limit ? t : limit;
  for (s32 i = 0; i < s32(mem_load32(A_SHEET_COUNT)); ++i, guest_back_edge(c, 0x2533e0))
    vu1draw_a_sheet_step(c, mem_load32(A_SHEET_TABLE) + CSHEET_BYTES * u32(i), dt);
}
GUEST_FUNCTION(vu1draw_a_update, 0x2533e0)

void vu1draw_a_timer_start0(GuestContext&, f32 duration) {
  cloth_sheets_detail::a_timer_start(duration, 0, 2);
}
GUEST_FUNCTION(vu1draw_a_timer_start0, 0x252780)

void vu1draw_a_timer_start1(GuestContext&, f32 duration) {
  cloth_sheets_detail::a_timer_start(duration, 1, 3);
}
GUEST_FUNCTION(vu1draw_a_timer_start1, 0x2527c0)

// The timer a level's scenes started is the level's: at its leave its words are a fresh
// machine's.
void vu1draw_a_timer_forget(GuestContext&) {
  mem_store32(A_TIMER_MODE, 0);
  mem_store32(A_TIMER_DURATION, 0);
  mem_store32(A_TIMER_VALUE, 0);
}

}  // namespace guest
