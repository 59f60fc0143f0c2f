// Module p, the strand field: each strand is a base and a tip offset; every draw the tips relax
// toward an upright offset and are pushed out of the collider spheres, then the strands go to the
// VU1 program in chunks of the game's chunk size, one MSCNT per chunk. The camera block and the
// batch's data block are sent only when they differ from the last ones sent. The field is the
// game data's, named by the batch: it is drawn and rewritten only inside the bytes the batch came
// with.
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "guest/draw_methods/draw_items.h"
#include "runtime/host/diag.h"

namespace guest {
namespace strand_field_detail {

constexpr f32 P_REST_Z = 3.0f, P_RATE = 0.75f, P_BLEND = 3.0f, P_NEAR = 40.0f;
constexpr u32 P_UNPACK_CAMERA = 0x6c054000, P_UNPACK_CHUNK = 0x6c00c000;
constexpr u32 P_CAMERA_QWORDS = 7;

// The guest's integer division of the strand count by the chunk size, as the R5900 gives it
// without trapping (a zero divisor gives -1 or 1).
s32 p_full_chunks(s32 n, s32 size) {
  if (size == 0) return n >= 0 ? -1 : 1;
  if (n == INT32_MIN && size == -1) return n;
  return n / size;
}

// One chunk of k strands from `from`: UNPACK, header (k, view flag), the strands, MSCNT.
u32 p_chunk(GuestContext& c, u32 ctx, u32 from, s32 k, u32 flag) {
  const u32 qwords = 2 * u32(k) + 3;
  const u32 p = cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, qwords);
  geo_qword(p, 0, 0, 0, P_UNPACK_CHUNK + ((2 * u32(k) + 1) << 16));
  mem_store32(p + 16, u32(k));
  mem_store32(p + 20, flag);
  u32 at = p + 32;
  s32 left = k;
  // Eight strands at a time while more than eight remain, then one at a time.
  for (; left > 8; left -= 8, from += 8 * PSTRAND_BYTES, at += 8 * PSTRAND_BYTES) {
    for (u32 i = 0; i < 16; ++i) geo_copy_qword(at + 16 * i, from + 16 * i);
    guest_back_edge(c, 0x21f720);
  }
  for (; left > 0; --left, from += PSTRAND_BYTES, at += PSTRAND_BYTES) {
    geo_copy_qword(at, from);
    geo_copy_qword(at + 16, from + 16);
    guest_back_edge(c, 0x21f720);
  }
  geo_qword(at, 0, 0, 0, VIFCODE_MSCNT);
  cxx_vcall(c, ctx, DPK_OP_CLOSE, at + 16);
  return from;
}

// A field the draw may read and rewrite: its header and its N strands (N not negative) lie in
// the bytes its batch came with (the world's block or the pack's resource that holds the batch).
// The update rewrites every strand's tip each draw, so the bound is taken at each draw, of the
// count it is about to follow. Any other field is not touched: its batch is drawn as one of none,
// by its VIF1 data when it has that data (one line for each of the first 16 such batches).
bool p_field_ok(GuestContext& c, u32 batch, u32 field) {
  const u32 left = draw_batch_bytes_left(c, batch, field);
  const s32 n = left >= PFIELD_STRANDS ? s32(mem_load32(field + PFIELD_COUNT)) : 0;
  if (left >= PFIELD_STRANDS && n >= 0 && PFIELD_STRANDS + u64(n) * PSTRAND_BYTES <= left)
    return true;
  static host::DiagOnce lines(16);
  if (lines.take(batch)) {
    const char* how = mem_load32(batch + DB_DATA) != 0 ? "drawn by its VIF1 data" : "left out";
    if (left < PFIELD_STRANDS)
      host::diag("[draw] batch at %08x: its strand field at %08x does not lie in the bytes the "
                 "batch came with: %s\n",
                 batch, field, how);
    else
      host::diag("[draw] batch at %08x: its strand field at %08x of %d strands passes the %u bytes "
                 "the batch came with: %s\n",
                 batch, field, n, left, how);
  }
  return false;
}

// v = v + (rest - v) x 0.75 x dt, all four lanes.
void p_relax(u32 out, u32 tip, f32 dt) {
  const f32 rest[4] = {0.0f, 0.0f, P_REST_Z, 0.0f};
  for (u32 i = 0; i < 4; ++i) {
    const f32 t = mem_loadf(tip + 4 * i);
    mem_storef(out + 4 * i, fpu_add(t, fpu_mul(fpu_mul(fpu_sub(rest[i], t), P_RATE), dt)));
  }
}

}  // namespace strand_field_detail

void vu1draw_p_update(GuestContext& c, u32 field, f32 dt) {
  using namespace strand_field_detail;
  const s32 n = s32(mem_load32(P_COLLIDER_COUNT));
  u32 any = 0;
  vu0::lqc2(c, 2, field + PFIELD_CENTRE);
  for (s32 i = 0; i < n; ++i) {
    const u32 col = P_COLLIDERS + PCOLLIDER_BYTES * u32(i);
    vu0::lqc2(c, 1, col + PCOLLIDER_CENTRE);
    vu0::vsub(c, vu0::XYZW, 3, 1, 2);
    const f32 d = vu0::length(c, 4, 3);
    const bool hit = fpu_add(mem_loadf(col + PCOLLIDER_RADIUS), mem_loadf(field + PFIELD_RADIUS)) > d;
    mem_store8(P_COLLIDER_FLAGS + u32(i), hit ? 1 : 0);
    if (hit) any = 1;
    guest_back_edge(c, 0x21f410);
  }
  const s32 count = s32(mem_load32(field + PFIELD_COUNT));
  GuestFrame f(c, 48);
  const u32 relaxed = f.at(0), cand = f.at(16), q = f.at(32);
  for (s32 j = 0; j < count; ++j, guest_back_edge(c, 0x21f410)) {
    const u32 s = field + PFIELD_STRANDS + PSTRAND_BYTES * u32(j);
    const u32 base = s + PSTRAND_BASE, tip = s + PSTRAND_TIP;
    if (any == 0) {
      p_relax(tip, tip, dt);
      continue;
    }
    p_relax(relaxed, tip, dt);
    geo_copy_qword(cand, relaxed);
    for (s32 i = 0; i < n; ++i) {
      if (mem_load8(P_COLLIDER_FLAGS + u32(i)) == 0) continue;
      const u32 col = P_COLLIDERS + PCOLLIDER_BYTES * u32(i);
      for (u32 k = 0; k < 4; ++k)
        mem_storef(q + 4 * k, fpu_sub(fpu_add(mem_loadf(base + 4 * k), mem_loadf(tip + 4 * k)),
                                      mem_loadf(col + PCOLLIDER_CENTRE + 4 * k)));
      vu0::lqc2(c, 5, q);
      const f32 len = vu0::length(c, 6, 5);
      const f32 radius = mem_loadf(col + PCOLLIDER_RADIUS);
      if (!(len < radius)) continue;
      const f32 s_out = fpu_div(radius, len);
      for (u32 k = 0; k < 4; ++k)
        mem_storef(cand + 4 * k,
                   fpu_sub(fpu_add(mem_loadf(col + PCOLLIDER_CENTRE + 4 * k),
                                   fpu_mul(mem_loadf(q + 4 * k), s_out)),
                           mem_loadf(base + 4 * k)));
    }
    vu0::lqc2(c, 7, cand);
    const f32 w = fpu_div(P_BLEND, vu0::length(c, 8, 7));
    for (u32 k = 0; k < 4; ++k) {
      const f32 sum = fpu_add(fpu_add(mem_loadf(relaxed + 4 * k), mem_loadf(cand + 4 * k)),
                              fpu_mul(mem_loadf(tip + 4 * k), w));
      mem_storef(tip + 4 * k, fpu_div(sum, P_BLEND));
    }
  }
}
GUEST_FUNCTION(vu1draw_p_update, 0x21f410)

u32 vu1draw_p_draw(GuestContext& c, u32 record) {
  using namespace strand_field_detail;
  const u32 batch = mem_load32(record + RREC_BATCH), camera = mem_load32(record + RREC_CAMERA);
  if (mem_load16(batch + DB_QWORDS) == 0 || mem_load16(batch + DB_COUNT2) == 0) return 1;
  const u32 field = mem_load32(batch + DB_PARAMS);
  if (!p_field_ok(c, batch, field)) return 0;
  const f32 x = mem_loadf(field + PFIELD_CENTRE), y = mem_loadf(field + PFIELD_CENTRE + 4),
            z = mem_loadf(field + PFIELD_CENTRE + 8), r = mem_loadf(field + PFIELD_RADIUS);

  // Distance cull: the four corners of the bounds' square in the camera's space.
  const u32 m = camera + GCAM_SCREEN;
  for (u32 i = 0; i < 4; ++i) vu0::lqc2(c, 1 + i, m + 16 * i);
  u32 near = 0;
  const f32 xs[2] = {fpu_sub(x, r), fpu_add(x, r)}, ys[2] = {fpu_sub(y, r), fpu_add(y, r)};
  for (u32 k = 0; k < 4; ++k) {
    c.vf[5].f[0] = xs[k >> 1];
    c.vf[5].f[1] = ys[k & 1];
    c.vf[5].f[2] = z;
    c.vf[5].f[3] = 1.0f;
    vu0::mat_row(c, 6, 1, 2, 3, 4, 5);
    if (!(vu0::lane(c, 6, 3) > P_NEAR)) ++near;
  }
  if (near == 0) return 1;

  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  cxx_vcall(c, ctx, DPK_OP_SET_STAGING, 0u);
  if (camera != mem_load32(P_LAST_CAMERA)) {
    mem_store32(P_LAST_CAMERA, camera);
    const u32 p = cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, P_CAMERA_QWORDS);
    geo_qword(p, VIFCODE_FLUSH, 0, 0, P_UNPACK_CAMERA);
    for (u32 i = 0; i < 4; ++i) geo_copy_qword(p + 16 + 16 * i, m + 16 * i);
    mem_storef(p + 80, 0.0f);
    mem_storef(p + 84, 0.0f);
    mem_storef(p + 88, P_NEAR);
    mem_store32(p + 92, mem_load32(camera + GCAM_WORD0));
    geo_qword(p + 96, 0, 0, 0, VIFCODE_MSCAL);
    cxx_vcall(c, ctx, DPK_OP_CLOSE, p + 16 * P_CAMERA_QWORDS);
  }

  GuestFrame f(c, 48);
  const u32 bmin = f.at(0), bmax = f.at(16), flags = f.at(32);
  mem_storef(bmin, fpu_sub(x, r));
  mem_storef(bmin + 4, fpu_sub(y, r));
  mem_storef(bmin + 8, fpu_sub(z, r));
  mem_storef(bmax, fpu_add(x, r));
  mem_storef(bmax + 4, fpu_add(y, r));
  mem_storef(bmax + 8, fpu_add(z, r));
  mem_store32(flags, 0);
  const s32 t = view_test_box(c, camera + GCAM_FRUSTUM, bmin, bmax, flags);

  const u32 key = mem_load32(field + PFIELD_KEY);
  if (key != mem_load32(P_LAST_KEY)) {
    const u32 p = cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, 1u);
    geo_qword(p, VIFCODE_FLUSH, 0, 0, 0);
    cxx_vcall(c, ctx, DPK_OP_CLOSE, p + 16);
    cxx_vcall(c, ctx, DPK_OP_REF, mem_load32(batch + DB_DATA), u32(mem_load16(batch + DB_QWORDS)));
    mem_store32(P_LAST_KEY, key);
  }

  vu1draw_p_update(c, field, sys_clock_step(FRAME_TIME_STEP));

  const s32 n = s32(mem_load32(field + PFIELD_COUNT)), size = s32(mem_load32(P_CHUNK_SIZE));
  const u32 flag = t != 2 ? 1 : 0;
  const s32 full = p_full_chunks(n, size);
  s32 remaining = n;
  u32 from = field + PFIELD_STRANDS;
  for (s32 i = 0; i < full; ++i, guest_back_edge(c, 0x21f720)) {
    from = p_chunk(c, ctx, from, size, flag);
    remaining -= size;
  }
  p_chunk(c, ctx, from, remaining, flag);
  cxx_vcall(c, ctx, DPK_OP_SET_STAGING, 1u);
  return 1;
}
GUEST_FUNCTION(vu1draw_p_draw, 0x21f720)

}  // namespace guest
