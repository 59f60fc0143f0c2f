// Module n's camera dome: a level's dome block (batch sets of up to three texture layers each) is
// checked, relocated and bound once, and a cone-shaped grid of prebuilt VU1 program 15 vertices
// is built for it; each frame the set chosen by the camera's zone is queued, and its node draw
// places the grid at the camera, scaled per layer, with a texture matrix that scrolls.
//
// The dome block is level data: its sets, batch arrays and layer tables must lie in the memory
// that holds them, and the batches it writes may not overlap the sets or each other, before
// anything is relocated; a block that breaks this is refused (one "[dome]" line) and no set is
// queued from it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace camera_dome_detail {

constexpr u32 N_LAYER_ROW = 16;
constexpr u32 N_OFFSET_U = 0, N_OFFSET_V = 1, N_SCALE_U = 2, N_SCALE_V = 3;
constexpr u32 N_SURFACE_SIZE = 64;
constexpr u32 N_XYZ_ADC = 0x8000;  // the vertex starts a new strip
constexpr u32 MATERIAL_SURFACE = 4;
constexpr u32 SURFACE_FILTER_MIN = 16, SURFACE_FILTER_MAG = 20;
constexpr f32 N_DEGREES = 180.0f, N_SIZE_MARGIN = 50.0f;

u32 n_layer_cell(u32 row, u32 layer) { return N_LAYER_TABLE + N_LAYER_ROW * row + 4 * layer; }
u32 n_set(u32 block, u32 i) { return block + 4 + DSET_BYTES * i; }

bool n_refuse(u32 block, const char* why) {
  static host::DiagLimit limit(10);
  if (limit.take()) host::diag("[dome] dome block at 0x%08x refused: %s\n", block, why);
  return false;
}

// A set's first batch and its layer table, as the block gives them before relocation.
struct DomeSet {
  u32 batch, layers;
};

// Where a guest address lies in the host's copy of guest memory: mirrored addresses of one
// byte compare equal.
uintptr_t n_host(u32 a) { return reinterpret_cast<uintptr_t>(mem_host_ptr(a)); }

// The checks of a dome block before it is relocated: the sets, each set's first batch and its
// layer table in memory; the first batches clear of the sets and of one another (through any
// mirror of memory), so that each word relocated is relocated once. The addresses are read
// here, once, before anything is written.
bool n_block_ok(u32 block, u32 base, std::vector<DomeSet>& out) {
  const u32 region = mem_region_left(block);
  if (region < 4) return n_refuse(block, "no set count");
  const u32 n = mem_load32(block);
  if (n > (region - 4) / DSET_BYTES) return n_refuse(block, "sets outside its memory");
  const uintptr_t sets = n_host(block), sets_end = sets + 4 + DSET_BYTES * n;
  std::vector<uintptr_t> batches;
  batches.reserve(n);
  out.clear();
  for (u32 i = 0; i < n; ++i) {
    const u32 b = base + mem_load32(n_set(block, i) + DSET_BATCHES);
    if (mem_region_left(b) < DBATCH_BYTES) return n_refuse(block, "batch outside memory");
    // The load and the registry write into the batches: they lie after the base in its region
    // of memory (through any mirror), not over the game's own data before it.
    if (n_host(b) < n_host(base) || n_host(b) - n_host(base) >= mem_region_left(base))
      return n_refuse(block, "batch before its base");
    // The registry binds and queues every batch of the set: all of them lie in memory.
    const s32 count = s32(mem_load32(n_set(block, i) + DBS_COUNT));
    if (count < 0 || mem_region_left(b) / DBATCH_BYTES < u32(count))
      return n_refuse(block, "batches outside memory");
    const uintptr_t hb = n_host(b);
    if (hb < sets_end && hb + DBATCH_BYTES > sets) return n_refuse(block, "batch over the sets");
    const u32 layers = base + mem_load32(b + DBATCH_DATA);
    if (mem_region_left(layers) < DLAYER_BYTES * DLAYER_COUNT)
      return n_refuse(block, "layer table outside memory");
    batches.push_back(hb);
    out.push_back({b, layers});
  }
  std::sort(batches.begin(), batches.end());
  for (size_t i = 1; i < batches.size(); ++i)
    if (batches[i] - batches[i - 1] < DBATCH_BYTES) return n_refuse(block, "batches overlap");
  return true;
}

// The layer table a batch's data names: the loaded block's sets' first batches name the one its
// load checked; any other batch of the dome's type holds it in its own data, or is not drawn
// (a line for each of the first 16 such batches of a run).
bool n_layers_known(u32 batch) {
  const u32 block = mem_load32(N_DOME_BLOCK), set = mem_load32(batch + DBATCH_OWNER);
  if (block != 0 && set - block >= 4 && (set - block - 4) % DSET_BYTES == 0 &&
      (set - block - 4) / DSET_BYTES < mem_load32(block) && mem_load32(set + DSET_BATCHES) == batch)
    return true;
  if (db_data_holds(batch, DLAYER_BYTES * DLAYER_COUNT)) return true;
  static host::DiagOnce lines(16);
  if (lines.take(batch))
    host::diag("[dome] batch at %08x: its data (%u quadwords) holds no layer table: not drawn\n",
               batch, mem_load16(batch + DBATCH_QWC));
  return false;
}

// Vertex `index` of the grid: ST, RGBA (transparent outside the disc), XYZ on the cone.
void n_vertex(GuestContext& c, u32 mesh, u32 index, f32 r, f32 x, f32 y, f32 s, f32 t, bool adc) {
  const u32 v = vu1batch_record_addr(c, mesh, s32(index), 0);
  const f32 d = fpu_sqrt(fpu_add(fpu_mul(x, x), fpu_mul(y, y)));
  geo_qword(v, f32_bits(s), f32_bits(t), 0, 0);
  geo_qword(v + 16, f32_bits(1.0f), f32_bits(1.0f), f32_bits(1.0f), f32_bits(d < r ? 1.0f : 0.0f));
  geo_qword(v + 32, f32_bits(x), f32_bits(y), f32_bits(fpu_sub(r, d)), adc ? N_XYZ_ADC : 0);
}

// A scroll offset past one whole texture loses its integer part.
f32 n_wrap(f32 v) {
  if (std::fabs(v) > 1.0f) return fpu_sub(v, fpu_cvt_s(fpu_cvt_w(v)));
  return v;
}

}  // namespace camera_dome_detail

void vu1draw_n_init(GuestContext& c) {
  mem_store32(N_REQUEST_COUNT, 0);
  for (u32 s : {N_SURFACE_A, N_SURFACE_B})
    surface_init(c, s, 1, camera_dome_detail::N_SURFACE_SIZE, camera_dome_detail::N_SURFACE_SIZE, 0);
}
GUEST_FUNCTION(vu1draw_n_init, 0x262060)

void vu1draw_n_request_push(GuestContext&, u32, u32 vector, u32 byte, f32 value) {
  const u32 n = mem_load32(N_REQUEST_COUNT);
  if (n >= N_REQUEST_LIMIT) return;
  const u32 r = N_REQUESTS + N_REQUEST_BYTES * n;
  geo_copy_qword(r + 16, vector);
  mem_storef(r + 32, value);
  mem_store8(r + 36, u8(byte));
  mem_store32(N_REQUEST_COUNT, n + 1);
}
GUEST_FUNCTION(vu1draw_n_request_push, 0x2620b0)

void vu1draw_n_set_dome_flag(GuestContext&, u32 on) { mem_store8(N_DOME_PRESENT, u8(on)); }
GUEST_FUNCTION(vu1draw_n_set_dome_flag, 0x262120)

// The dome block and its grid lie in the level's memory: at the leave no word names them, and the
// layer table's scales and scroll offsets are the start's (a world without a dome loads none).
void vu1draw_n_forget_dome(GuestContext& c) {
  vu1draw_n_set_dome_flag(c, 0);
  mem_store32(N_DOME_BLOCK, 0);
  mem_store32(N_DOME_MESH, 0);
  for (u32 a = 0; a < camera_dome_detail::N_LAYER_ROW * 4; a += 4) mem_store32(N_LAYER_TABLE + a, 0);
}

void vu1draw_n_dome_load(GuestContext& c, u32 block, u32 base, f32 r) {
  using namespace camera_dome_detail;
  std::vector<DomeSet> sets;
  if (!n_block_ok(block, base, sets)) {
    mem_store32(N_DOME_BLOCK, 0);
    return;
  }
  mem_store32(N_DOME_BLOCK, block);
  for (u32 i = 0; i < u32(sets.size()); ++i) {
    const u32 set = n_set(block, i), b = sets[i].batch, layers = sets[i].layers;
    mem_store32(set + DSET_BATCHES, b);
    mem_store32(b + DBATCH_OWNER, set);
    mem_store32(b + DBATCH_TEXTURE, 0);
    mem_store16(b + DBATCH_KIND, u16(N_PROGRAM));
    mem_store32(b + DBATCH_DATA, layers);
    mem_store32(b + DBATCH_BEGIN, N_BATCH_BEGIN);
    mem_store32(b + DBATCH_END, N_BATCH_END);
    for (u32 k = 0; k < DLAYER_COUNT; ++k) {
      const u32 layer = layers + DLAYER_BYTES * k;
      mem_store32(n_layer_cell(N_SCALE_U, k), mem_load32(layer + DLAYER_SCALE_U));
      mem_store32(n_layer_cell(N_SCALE_V, k), mem_load32(layer + DLAYER_SCALE_V));
      mem_store32(n_layer_cell(N_OFFSET_U, k), 0);
      mem_store32(n_layer_cell(N_OFFSET_V, k), 0);
    }
    dtype_bind_records(c, set, 0);
    guest_back_edge(c, 0x2622a0);
  }

  // The grid: a strip of vertex pairs per row, from y = +r down and x = -r across; the mesh
  // has room for 544 vertices and the grid's size in the game's data stays within it.
  const u32 mesh = vu1batch_build(c, 0, 0, s32(N_MESH_VERTICES));
  mem_store32(N_DOME_MESH, mesh);
  if (mesh == 0) return;  // no room on the heap for it (its line says so): the dome has no grid
  const f32 nu = mem_loadf(N_GRID_U), nv = mem_loadf(N_GRID_V);
  const f32 two_r = fpu_mul(2.0f, r);
  u32 index = 0;
  for (s32 j = 0; fpu_cvt_s(j) < nv && index < N_MESH_VERTICES; ++j) {
    const f32 y0 = fpu_sub(r, fpu_div(fpu_mul(two_r, fpu_cvt_s(j)), nv));
    const f32 y1 = fpu_sub(r, fpu_div(fpu_mul(two_r, fpu_cvt_s(j + 1)), nv));
    const f32 t0 = fpu_div(fpu_cvt_s(j), nv), t1 = fpu_div(fpu_cvt_s(j + 1), nv);
    for (s32 k = 0; fpu_cvt_s(k) <= nu && index + 2 <= N_MESH_VERTICES; ++k) {
      const f32 x = fpu_add(fpu_neg(r), fpu_div(fpu_mul(two_r, fpu_cvt_s(k)), nu));
      const f32 s = fpu_div(fpu_cvt_s(k), nu);
      n_vertex(c, mesh, index++, r, x, y0, s, t0, k == 0);
      n_vertex(c, mesh, index++, r, x, y1, s, t1, k == 0);
      guest_back_edge(c, 0x2622a0);
    }
  }
}
GUEST_FUNCTION(vu1draw_n_dome_load, 0x2622a0)

void vu1draw_n_dome_queue(GuestContext& c, s32 set) {
  using namespace camera_dome_detail;
  if (mem_load8(N_DOME_PRESENT) == 0) return;
  // Only a set of the loaded block: none when its block was refused.
  const u32 block = mem_load32(N_DOME_BLOCK);
  // The load writes through the block's batches, which may lie over the block's word: only a
  // set that lies in memory is queued.
  const u32 region = mem_region_left(block);
  if (block == 0 || set < 0 || region < 4 || (region - 4) / DSET_BYTES <= u32(set)) return;
  if (u32(set) >= mem_load32(block)) return;
  dtype_process_item(c, n_set(block, u32(set)), 0, 0, 0);
}
GUEST_FUNCTION(vu1draw_n_dome_queue, 0x262e00)

u32 vu1draw_n_dome_draw(GuestContext& c, u32 node) {
  using namespace camera_dome_detail;
  const u32 batch = mem_load32(node + RREC_BATCH), camera = mem_load32(node + RREC_CAMERA);
  const u32 layers = mem_load32(batch + DBATCH_DATA);
  if (!n_layers_known(batch)) return 1;
  GuestFrame f(c, 80);
  const u32 m = f.at(0), p = f.at(64);
  for (u32 k = 0; k < DLAYER_COUNT; ++k) {
    const u32 layer = layers + DLAYER_BYTES * k;
    if (mem_load32(layer + DLAYER_ENABLED) == 0) continue;
    geo_copy_qword(p, camera + GCAM_POSITION);
    mem_storef(p + 8, fpu_add(mem_loadf(p + 8), mem_loadf(layer + DLAYER_HEIGHT)));
    const f32 size = mem_loadf(layer + DLAYER_SIZE), cd = mem_loadf(camera + 4);
    const f32 s = fpu_add(fpu_div(size, cd), 1.0f);
    mat4_identity(c, m);
    mat4_scale(c, m, s, s, fpu_div(fpu_add(size, N_SIZE_MARGIN), cd));
    mat4_translate_v(c, m, p);
    const u32 material = dtype_lookup_indexed(c, s32(mem_load32(layer + DLAYER_MATERIAL)));
    // A key the index does not hold, or a Material without a Surface, has no texture to draw
    // with (taking one up at 0 would write its GS place there).
    const u32 tex = material != 0 ? mem_load32(material + MATERIAL_SURFACE) : 0;
    if (tex == 0) continue;
    render_tex_acquire(c, tex, TEX_POOL_TRANSIENT, 3, 0, 0);
    render_tex_bind(c, tex, 0, 0);
    texstate_set_filter(c, mem_load32(tex + SURFACE_FILTER_MIN), mem_load32(tex + SURFACE_FILTER_MAG));
    texstate_emit(c);
    vu1draw_n_dome_layer_draw(c, camera, m, layer, k);
    render_tex_release_a(c, tex);
  }
  return 1;
}
GUEST_FUNCTION(vu1draw_n_dome_draw, 0x262140)

void vu1draw_n_dome_layer_draw(GuestContext& c, u32 camera, u32 placement, u32 layer, u32 k) {
  using namespace camera_dome_detail;
  GuestFrame f(c, 128);
  const u32 w = f.at(0), t = f.at(64);
  for (u32 r = 0; r < 4; ++r) geo_copy_qword(w + 16 * r, placement + 16 * r);
  mat4_mul_inplace(c, w, camera + GCAM_SCREEN);
  const f32 theta = fpu_div(fpu_mul(mem_loadf(layer + DLAYER_DIRECTION), MATH_PI), N_DEGREES);
  const f32 speed = mem_loadf(layer + DLAYER_SPEED), dt = sys_clock_step(FRAME_TIME_STEP);
  const u32 ou = n_layer_cell(N_OFFSET_U, k), ov = n_layer_cell(N_OFFSET_V, k);
  mem_storef(ou, n_wrap(fpu_sub(mem_loadf(ou), fpu_mul(fpu_mul(speed, math_sin_approx(theta)), dt))));
  mem_storef(ov, n_wrap(fpu_sub(mem_loadf(ov), fpu_mul(fpu_mul(speed, math_cos_approx(theta)), dt))));
  mat4_identity(c, t);
  mem_store32(t, mem_load32(n_layer_cell(N_SCALE_U, k)));
  mem_store32(t + 20, mem_load32(n_layer_cell(N_SCALE_V, k)));
  mem_store32(t + 32, mem_load32(ou));
  mem_store32(t + 36, mem_load32(ov));
  vu1batch_set_matrix(c, w, mem_loadf(camera + GCAM_WORD0));
  vu1batch_set_vectors(c, t);
  vu1batch_submit(c, mem_load32(N_DOME_MESH));
}
GUEST_FUNCTION(vu1draw_n_dome_layer_draw, 0x262950)

void vu1draw_n_dome_begin(GuestContext& c) {
  vu1batch_begin(c);
  rstate_push(c);
  rstate_load_defaults(c);
  texstate_push(c);
  rstate_set_wrap_s(c, 0);
  rstate_set_wrap_t(c, 0);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 1, 0, 1, 0);
  rstate_set_alpha_test(c, 1);
  rstate_set_alpha_method(c, 6);
  rstate_set_alpha_ref(c, 0);
  rstate_set_depth_test(c, 2);
  rstate_set_depth_write(c, 0);
  rstate_emit(c);
}
GUEST_FUNCTION(vu1draw_n_dome_begin, 0x262d20)

void vu1draw_n_dome_end(GuestContext& c) {
  texstate_pop(c);
  texstate_emit(c);
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(vu1draw_n_dome_end, 0x262dc0)

}  // namespace guest
