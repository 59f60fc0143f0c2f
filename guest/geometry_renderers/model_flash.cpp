// Module d's growing model flash: for as long as its timer runs, one object's model is drawn at a
// fixed position, scaled from the start to the end factors over the duration and added over the
// scene, as seen from a camera copy refreshed every frame (begin callback of draw type 0x8055).
// Nothing in the game starts it: a caller sets the object, duration, position and a zero timer,
// then the active byte.
#include "guest/draw_methods/draw_vu1.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "runtime/host/diag.h"

namespace guest {
namespace model_flash_detail {

// The object: its part count, part array and texture record (+4 Surface);
// a part reaches its ready geometry through four records.
constexpr u32 D_OBJ_PART_COUNT = 16, D_OBJ_PARTS = 20, D_OBJ_TEXTURE = 28;
constexpr u32 D_TEXTURE_SURFACE = 4, D_PART_MODEL = 112, D_MODEL_MESH = 16, D_MESH_BATCHES = 0,
              D_BATCHES_FIRST = 12, D_BATCH_QWORDS = 28, D_BATCH_BLOCK = 32;
constexpr u32 SURFACE_FILTER_MIN = 16, SURFACE_FILTER_MAG = 20;
constexpr u32 D_DRAW_KIND = 32, D_DRAW_OPTION = 63;

// A scale factor at t of the way from its start to its end.
f32 d_lerp(u32 start, u32 end, f32 t) {
  const f32 a = mem_loadf(start);
  return fpu_add(a, fpu_mul(fpu_sub(mem_loadf(end), a), t));
}

// The record that holds a part's ready geometry, found through four words from the part; 0
// where one of them is 0 (one line).
u32 d_part_batch(u32 object, u32 i, u32 part) {
  u32 at = part;
  for (u32 offset : {D_PART_MODEL, D_MODEL_MESH, D_MESH_BATCHES, D_BATCHES_FIRST}) {
    if (at == 0) break;
    at = mem_load32(at + offset);
  }
  if (at != 0) return at;
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[draw] the model flash's object %08x: part %u reaches no geometry: it is not "
               "drawn\n",
               object, i);
  return 0;
}

}  // namespace model_flash_detail

void vu1draw_d_frame(GuestContext& c, u32 camera, f32 dt) {
  if (mem_load8(D_ACTIVE) == 0) return;
  camera_copy(c, D_CAMERA, camera);
  const f32 timer = fpu_add(mem_loadf(D_TIMER), dt);
  mem_storef(D_TIMER, timer);
  if (timer > mem_loadf(D_DURATION)) mem_store8(D_ACTIVE, 0);
}
GUEST_FUNCTION(vu1draw_d_frame, 0x2558a0)

void vu1draw_d_clear_flag(GuestContext&) { mem_store8(D_ACTIVE, 0); }
GUEST_FUNCTION(vu1draw_d_clear_flag, 0x255900)

// Without its object, the object's texture record or that record's Surface the flash draws
// nothing (one line); a part whose chain to its geometry breaks at a word of 0 is left out.
void vu1draw_d_draw(GuestContext& c) {
  using namespace model_flash_detail;
  if (mem_load8(D_ACTIVE) == 0) return;
  const u32 object = mem_load32(D_OBJECT);
  const u32 record = object == 0 ? 0 : mem_load32(object + D_OBJ_TEXTURE);
  const u32 tex = record == 0 ? 0 : mem_load32(record + D_TEXTURE_SURFACE);
  if (tex == 0) {
    static host::DiagLimit limit(16);
    if (limit.take())
      host::diag("[draw] the model flash has %s: it draws nothing\n",
                 object == 0 ? "no object" : record == 0 ? "no texture record" : "no Surface");
    return;
  }
  const f32 t = fpu_div(mem_loadf(D_TIMER), mem_loadf(D_DURATION));
  const f32 sh = d_lerp(D_XY_START, D_XY_END, t), sv = d_lerp(D_Z_START, D_Z_END, t);
  GuestFrame f(c, 64);
  const u32 m = f.at(0);
  mat4_identity(c, m);
  mat4_scale(c, m, sh, sh, sv);
  mat4_translate_v(c, m, D_POSITION);
  draw_vu1_begin(c);
  draw_vu1_set_programs(c);
  draw_vu1_upload_matrix2(c, D_CAMERA, m);

  texstate_push(c);
  render_tex_acquire(c, tex, TEX_POOL_TRANSIENT, 3, 0, 0);
  render_tex_bind(c, tex, 0, 0);
  texstate_set_tfx(c, 1);
  texstate_set_filter(c, mem_load32(tex + SURFACE_FILTER_MIN), mem_load32(tex + SURFACE_FILTER_MAG));
  texstate_emit(c);
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_depth_write(c, 0);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 2, 0, 1, 0);
  rstate_emit(c);

  const u32 array = mem_load32(object + D_OBJ_PARTS);
  const s32 parts = array == 0 ? 0 : s32(mem_load32(object + D_OBJ_PART_COUNT));
  for (s32 i = 0; i < parts; ++i) {
    if (const u32 batch = d_part_batch(object, u32(i), mem_load32(array + 4 * u32(i))); batch != 0)
      draw_vu1_call_table(c, s32(D_DRAW_KIND), mem_load32(batch + D_BATCH_BLOCK),
                          u32(mem_load16(batch + D_BATCH_QWORDS)), s32(D_DRAW_OPTION));
    guest_back_edge(c, 0x2556b0);
  }
  draw_vu1_end(c);
  render_tex_release_a(c, tex);
  texstate_pop(c);
  texstate_emit(c);
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(vu1draw_d_draw, 0x2556b0)

}  // namespace guest
