// The box spawners: random positions and velocities from boxes of the behaviour record, brought
// into the world by the emitter matrix; the point spawners; the chain spawners that give each
// particle a list of sub-particles; and the oriented spawners that draw Euler angles and a spin.
#include "guest/effects/effects.h"
#include "guest/math/math.h"
#include "guest/particles/particles.h"

namespace guest {
namespace spawners_box_detail {

using namespace pbhv;

// Record offsets shared by the box spawners.
constexpr u32 REC_VELOCITY = 8, REC_POSITION = 32, REC_ORIENT = 56, REC_SPIN = 80;
constexpr u32 REC_CHAIN_1003 = 56, REC_EULER_1012 = 56, REC_CHAIN_1012 = 80;
constexpr u32 REC_WORD_1004 = 104, REC_CORNERS_1007 = 120;

constexpr u32 SPAWN_BOX = 0x1f43b0, SPAWN_POINT = 0x1f4890, SPAWN_POINT_VELOCITY = 0x1f4bc0,
              SPAWN_BOX_CHAIN = 0x1f6000, SPAWN_ORIENTED_B = 0x1f6580,
              SPAWN_ORIENTED = 0x1f7930, SPAWN_BOX_CHAIN_ROTATED = 0x1f9c00;

void sb_store_xyz0(u32 a, const f32 v[3]) {
  for (u32 i = 0; i < 3; ++i) mem_storef(a + 4 * i, v[i]);
  mem_storef(a + 12, 0.0f);
}

// The plain box frame: position then velocity, both from boxes (or zero).
template <typename F>
void sb_spawn_loop(GuestContext& c, u32 e, f32 dt, u32 loop_head, F each) {
  SpawnFrame f;
  if (!spawn_frame_begin(c, e, dt, f)) return;
  for (s32 i = 0; i < f.n; ++i, guest_back_edge(c, loop_head)) {
    spawn_frame_tick(f);
    const u32 p = fx_particle_spawn(c, e, 0.0f);
    if (p != 0) each(f, p);
  }
}

// Behaviours 1003 and 1012: packed particles with chains; an empty pool ends the call.
void sb_spawn_chains(GuestContext& c, u32 e, u32 rec, SpawnFrame& f, u32 chain_off,
                     u32 loop_head) {
  const s32 length = s32(mem_load32(rec + chain_off));
  for (s32 i = 0; i < f.n; ++i, guest_back_edge(c, loop_head)) {
    spawn_frame_tick(f);
    const u32 p = fx_particle_alloc_with_slot(c, e, 0.0f);
    if (p == 0) return;
    f32 v[3];
    random_in_box(c, rec, REC_POSITION, v);
    place_position(f, p, v);
    mem_store32(p + PT_CHAIN_FIRST, 0);
    mem_store32(p + PT_CHAIN_LAST, 0);
    random_in_box(c, rec, REC_VELOCITY, v);
    place_velocity(f, p, v);
    build_chain(c, p, length, loop_head);
  }
}

}  // namespace spawners_box_detail

using namespace spawners_box_detail;

// The emitter's box from two corners of a record, through the emitter matrix, about +80.
namespace pbhv {
void emitter_box_from_corners(u32 e, u32 corners) {
  f32 m[4][4];
  for (u32 r = 0; r < 4; ++r)
    for (u32 k = 0; k < 4; ++k) m[r][k] = mem_loadf(e + EM_MATRIX + 16 * r + 4 * k);
  f32 c1[3], c2[3], a[3], b[3];
  for (u32 i = 0; i < 3; ++i) {
    c1[i] = mem_loadf(corners + 4 * i);
    c2[i] = mem_loadf(corners + 12 + 4 * i);
  }
  transform_point(m, c1, a);
  transform_point(m, c2, b);
  for (u32 i = 0; i < 3; ++i) {
    const f32 at = mem_loadf(e + EM_POSITION + 4 * i);
    mem_storef(e + EM_BOX_MIN + 4 * i, fpu_add(a[i] < b[i] ? a[i] : b[i], at));
    mem_storef(e + EM_BOX_MAX + 4 * i, fpu_add(a[i] > b[i] ? a[i] : b[i], at));
  }
}

// Orientation O (degrees) at `at`: drawn angles to a matrix, composed with the placement matrix
// unless positions are raw, and back to angles in the normalised form of that function pair.
void store_orientation(GuestContext& c, const SpawnFrame& f, u32 at, const f32 degrees[3]) {
  GuestFrame frame(c, 144);
  const u32 r = reg_u32(c, R_SP), m = r + 64, out = r + 128;
  mat4_from_euler(c, r, fpu_mul(degrees[0], DEG_TO_RAD), fpu_mul(degrees[1], DEG_TO_RAD),
                  fpu_mul(degrees[2], DEG_TO_RAD));
  if (!(f.flags & EPF_POSITION_RAW)) {
    for (u32 i = 0; i < 4; ++i)
      for (u32 k = 0; k < 4; ++k) mem_storef(m + 16 * i + 4 * k, f.m[i][k]);
    mat4_mul_inplace(c, r, m);
  }
  mat4_to_euler(c, out, r);
  f32 e[3];
  for (u32 i = 0; i < 3; ++i) e[i] = fpu_mul(mem_loadf(out + 4 * i), RAD_TO_DEG);
  sb_store_xyz0(at, e);
}
}  // namespace pbhv

void pbhv_spawn_box(GuestContext& c, u32 e, u32 rec, f32 dt) {
  sb_spawn_loop(c, e, dt, SPAWN_BOX, [&](SpawnFrame& f, u32 p) {
    f32 v[3];
    random_in_box(c, rec, REC_POSITION, v);
    place_position(f, p, v);
    random_in_box(c, rec, REC_VELOCITY, v);
    place_velocity(f, p, v);
  });
}
GUEST_FUNCTION(pbhv_spawn_box, 0x1f43b0)

void pbhv_spawn_point(GuestContext& c, u32 e, u32, f32 dt) {
  sb_spawn_loop(c, e, dt, SPAWN_POINT, [&](SpawnFrame& f, u32 p) {
    const f32 zero[3] = {0.0f, 0.0f, 0.0f};
    place_position(f, p, zero);
    place_velocity(f, p, zero);
  });
}
GUEST_FUNCTION(pbhv_spawn_point, 0x1f4890)

void pbhv_spawn_point_velocity(GuestContext& c, u32 e, u32 rec, f32 dt) {
  sb_spawn_loop(c, e, dt, SPAWN_POINT_VELOCITY, [&](SpawnFrame& f, u32 p) {
    const f32 zero[3] = {0.0f, 0.0f, 0.0f};
    place_position(f, p, zero);
    f32 v[3];
    random_in_box(c, rec, REC_VELOCITY, v);
    place_velocity(f, p, v);
  });
}
GUEST_FUNCTION(pbhv_spawn_point_velocity, 0x1f4bc0)

void pbhv_spawn_box_chain(GuestContext& c, u32 e, u32 rec, f32 dt) {
  SpawnFrame f;
  if (!spawn_frame_begin(c, e, dt, f)) return;
  sb_spawn_chains(c, e, rec, f, REC_CHAIN_1003, SPAWN_BOX_CHAIN);
}
GUEST_FUNCTION(pbhv_spawn_box_chain, 0x1f6000)

void pbhv_spawn_box_chain_rotated(GuestContext& c, u32 e, u32 rec, f32 dt) {
  SpawnFrame f;
  if (!spawn_frame_begin(c, e, dt, f)) return;
  if (!(f.flags & EPF_LOCAL)) {
    // The emitter matrix followed by the record's fixed rotation: M = M R, row by row.
    GuestFrame frame(c, 64);
    const u32 r = reg_u32(c, R_SP);
    mat4_from_euler(c, r, mem_loadf(rec + REC_EULER_1012), mem_loadf(rec + REC_EULER_1012 + 4),
                    mem_loadf(rec + REC_EULER_1012 + 8));
    f32 rm[4][4], out[4][4];
    for (u32 i = 0; i < 4; ++i)
      for (u32 k = 0; k < 4; ++k) rm[i][k] = mem_loadf(r + 16 * i + 4 * k);
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k) {
        f32 s = fpu_mul(f.m[i][0], rm[0][k]);
        for (int j = 1; j < 4; ++j) s = fpu_add(s, fpu_mul(f.m[i][j], rm[j][k]));
        out[i][k] = s;
      }
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k) f.m[i][k] = out[i][k];
  }
  sb_spawn_chains(c, e, rec, f, REC_CHAIN_1012, SPAWN_BOX_CHAIN_ROTATED);
}
GUEST_FUNCTION(pbhv_spawn_box_chain_rotated, 0x1f9c00)

namespace spawners_box_detail {

// Behaviours 1004 and 1007: one design on the second pool (1004) and the main pool (1007).
void sb_spawn_oriented(GuestContext& c, u32 e, u32 rec, f32 dt, bool second_pool) {
  if (!second_pool) emitter_box_from_corners(e, rec + REC_CORNERS_1007);
  SpawnFrame f;
  if (!spawn_frame_begin(c, e, dt, f)) return;
  const u32 orient = second_pool ? PT_B_ORIENT : PT_ORIENT;
  const u32 spin = second_pool ? PT_B_SPIN : PT_SPIN;
  const u32 head = second_pool ? SPAWN_ORIENTED_B : SPAWN_ORIENTED;
  for (s32 i = 0; i < f.n; ++i, guest_back_edge(c, head)) {
    spawn_frame_tick(f);
    const u32 p =
        second_pool ? fx_model_particle_alloc(c, e, 0.0f) : fx_particle_spawn(c, e, 0.0f);
    if (p == 0) continue;
    if (second_pool) mem_store32(p + PT_B_WORD, mem_load32(rec + REC_WORD_1004));
    f32 v[3];
    random_in_box(c, rec, REC_POSITION, v);
    place_position(f, p, v);
    random_in_box(c, rec, REC_VELOCITY, v);
    place_velocity(f, p, v);
    random_in_box(c, rec, REC_ORIENT, v);
    sb_store_xyz0(p + orient, v);
    store_orientation(c, f, p + orient, v);
    random_in_box(c, rec, REC_SPIN, v);
    sb_store_xyz0(p + spin, v);
    if (second_pool) mat4_identity(c, p + PT_B_MATRIX);
  }
}

}  // namespace spawners_box_detail

void pbhv_spawn_box_oriented_b(GuestContext& c, u32 e, u32 rec, f32 dt) {
  sb_spawn_oriented(c, e, rec, dt, true);
}
GUEST_FUNCTION(pbhv_spawn_box_oriented_b, 0x1f6580)

void pbhv_spawn_box_oriented(GuestContext& c, u32 e, u32 rec, f32 dt) {
  sb_spawn_oriented(c, e, rec, dt, false);
}
GUEST_FUNCTION(pbhv_spawn_box_oriented, 0x1f7930)

}  // namespace guest
