// Module b, the texture projectors: up to five projectors cast a texture on the world around a
// point for a hold time and a linear fade. While the world is drawn, each visible node near a
// projector gets projected copies of its elements' first world batch: pool elements with one
// batch of draw type 0x1038 that carry the source's geometry, the projector's texture and index.
// A copy's batch names the projector upload as its per-draw routine, so the draw pass sends the
// copy's projector matrix before it draws the copied geometry (the game's pool holds the type id
// 0x1038 in that word, which the draw pass would call as a code address).
#include "guest/display/display.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/render_lists/render_lists.h"

namespace guest {
namespace texture_projectors_detail {

constexpr u32 B_ROTATE_BITS = 0xbfc90fdb;  // -pi/2
constexpr f32 B_REACH = 10.0f, B_DROP_HEIGHT = 10.0f;
constexpr u32 B_TYPE_A = 0x1011, B_TYPE_B = 0x10e8;
constexpr u32 TEXHOLDER_SURFACE = 20;
// WorldDrawNode fields, an object's element list, an element list's count and array.
constexpr u32 WNODE_MIN = 0, WNODE_MAX = 16, WNODE_OBJECT_COUNT = 76, WNODE_ELEMENTS = 84,
              WNODE_OBJECTS = 92, WOBJECT_ELEMENTS = 64;

// The first free projector, or 0.
u32 b_take() {
  for (u32 k = 0; k < B_PROJECTOR_COUNT; ++k) {
    const u32 p = B_PROJECTORS + TPROJ_BYTES * k;
    if (mem_load32(p + TPROJ_IN_USE) == 0) return p;
  }
  return 0;
}

void b_start(u32 p, u32 position, u32 holder, f32 hold, f32 fade) {
  mem_store32(B_PROJECTORS_IN_USE, mem_load32(B_PROJECTORS_IN_USE) + 1);
  geo_copy_qword(p + TPROJ_POSITION, position);
  mem_storef(p + TPROJ_HOLD, hold);
  mem_storef(p + TPROJ_FADE, fade);
  mem_store32(p + TPROJ_HOLDER, holder);
  mem_storef(p + TPROJ_AGE, 0.0f);
  mem_store32(p + TPROJ_IN_USE, 1);
  mem_storef(p + TPROJ_INTENSITY, 1.0f);
}

// Copies of the first projectable batch of every element of list `list`; false once the pool
// is full.
bool b_scan(GuestContext& c, u32 list, u32 k, u32 flags, u32 object) {
  const u32 projector = B_PROJECTORS + TPROJ_BYTES * k;
  for (s32 e = 0; e < s32(mem_load32(list + DELIST_COUNT)); ++e, guest_back_edge(c, 0x2538a0)) {
    const u32 element = mem_load32(mem_load32(list + DELIST_TABLE) + 4 * u32(e));
    const u32 batches = mem_load32(element + DELEM_BATCHES);
    if (batches == 0) continue;
    for (s32 b = 0; b < s32(mem_load32(element + DELEM_BATCH_COUNT)); ++b, guest_back_edge(c, 0x2538a0)) {
      const u32 batch = batches + DBATCH_BYTES * u32(b);
      const u32 id = dtype_id_at(c, s32(mem_load16(batch + DBATCH_TYPE)));
      if (id != B_TYPE_A && id != B_TYPE_B) continue;
      const u32 n = mem_load32(B_COPY_COUNT);
      if (s32(n) >= s32(B_COPY_POOL)) return false;
      const u32 tex = B_COPY_TEXTURES + DTEX_BYTES * n, copy = B_COPY_BATCHES + DBATCH_BYTES * n;
      const u32 el = B_COPY_ELEMENTS + DELEM_HEADER_BYTES * n;
      mem_store32(tex + 4, mem_load32(mem_load32(projector + TPROJ_HOLDER) + TEXHOLDER_SURFACE));
      mem_store32(copy + DBATCH_DATA, mem_load32(batch + DBATCH_DATA));
      mem_store16(copy + DBATCH_QWC, mem_load16(batch + DBATCH_QWC));
      mem_store32(copy + DBATCH_PARAMS, mem_load32(batch + DBATCH_PARAMS));
      mem_store16(copy + DBATCH_COUNT2, mem_load16(batch + DBATCH_COUNT2));
      mem_store8(el + DELEM_KIND, mem_load8(element + DELEM_KIND));
      mem_store8(el + DELEM_PROJECTOR, u8(k));
      dtype_process_item(c, el, flags, object, 0);
      mem_store32(B_COPY_COUNT, n + 1);
      break;
    }
  }
  return true;
}

}  // namespace texture_projectors_detail

void vu1draw_b_init(GuestContext& c) {
  for (u32 i = 0; i < B_COPY_POOL; ++i, guest_back_edge(c, 0x253790)) {
    const u32 el = B_COPY_ELEMENTS + DELEM_HEADER_BYTES * i, b = B_COPY_BATCHES + DBATCH_BYTES * i;
    geo_one_batch_element(el, b, B_BATCH_KIND, B_DRAW_TYPE, B_BATCH_BEGIN, B_UPLOAD_PROJECTOR,
                          B_BATCH_END);
    mem_store8(el + DELEM_KIND, 1);
    mem_store32(b + DBATCH_TEXTURE, B_COPY_TEXTURES + DTEX_BYTES * i);
    dtype_bind_records(c, el, 0);
  }
  mem_store32(B_COPY_COUNT, 0);
  mem_store32(B_PROJECTORS_IN_USE, 0);
  for (u32 k = 0; k < B_PROJECTOR_COUNT; ++k) mem_store32(B_PROJECTORS + TPROJ_BYTES * k + TPROJ_IN_USE, 0);
}
GUEST_FUNCTION(vu1draw_b_init, 0x253790)

// The holder is an image's of the directory: one that names no Surface its class laid out
// (keyed_image_surface, one "[image]" line) casts nothing, as the copies would take its word for
// their texture.
void vu1draw_b_add_projector(GuestContext& c, u32 position, u32 matrix, u32 holder, f32 hold,
                             f32 fade, f32 scale) {
  using namespace texture_projectors_detail;
  if (keyed_image_surface(holder) == 0) return;
  const u32 p = b_take();
  if (p == 0) return;
  b_start(p, position, holder, hold, fade);
  const u32 m = p + TPROJ_MATRIX;
  for (u32 i = 0; i < 4; ++i) geo_copy_qword(m + 16 * i, matrix + 16 * i);
  mat4_invert(c, m);
  mat4_mul_inplace(c, m, B_AXIS_SWAP);
  const f32 inv = fpu_div(1.0f, scale);
  mat4_scale(c, m, inv, inv, 1.0f);
}
GUEST_FUNCTION(vu1draw_b_add_projector, 0x253cb0)

void vu1draw_b_add_drop_projector(GuestContext& c, u32 position, u32 holder, f32 hold, f32 fade,
                                  f32 height) {
  using namespace texture_projectors_detail;
  if (keyed_image_surface(holder) == 0) return;
  const u32 p = b_take();
  if (p == 0) return;
  b_start(p, position, holder, hold, fade);
  const u32 m = p + TPROJ_MATRIX;
  mat4_identity(c, m);
  mat4_rotate_x(c, m, f32_from_bits(B_ROTATE_BITS));
  GuestFrame f(c, 16);
  const u32 t = f.at(0);
  geo_copy_qword(t, position);
  mem_storef(t + 8, fpu_add(mem_loadf(position + 8), fpu_mul(B_DROP_HEIGHT, height)));
  mat4_translate_v(c, m, t);
  mat4_invert(c, m);
  mat4_mul_inplace(c, m, B_AXIS_SWAP);
}
GUEST_FUNCTION(vu1draw_b_add_drop_projector, 0x253da0)

void vu1draw_b_update(GuestContext& c, f32 dt) {
  for (u32 k = 0; k < B_PROJECTOR_COUNT; ++k, guest_back_edge(c, 0x253ea0)) {
    const u32 p = B_PROJECTORS + TPROJ_BYTES * k;
    if (mem_load32(p + TPROJ_IN_USE) == 0) continue;
    const f32 age = fpu_add(mem_loadf(p + TPROJ_AGE), dt);
    mem_storef(p + TPROJ_AGE, age);
    const f32 hold = mem_loadf(p + TPROJ_HOLD), fade = mem_loadf(p + TPROJ_FADE);
    if (fpu_add(hold, fade) >= age) {
      if (age > hold) mem_storef(p + TPROJ_INTENSITY, fpu_sub(1.0f, fpu_div(fpu_sub(age, hold), fade)));
    } else {
      mem_store32(p + TPROJ_IN_USE, 0);
      mem_store32(B_PROJECTORS_IN_USE, mem_load32(B_PROJECTORS_IN_USE) - 1);
    }
  }
}
GUEST_FUNCTION(vu1draw_b_update, 0x253ea0)

void vu1draw_b_project_node(GuestContext& c, u32 node, u32 flags) {
  using namespace texture_projectors_detail;
  for (u32 k = 0; k < B_PROJECTOR_COUNT; ++k, guest_back_edge(c, 0x2538a0)) {
    const u32 p = B_PROJECTORS + TPROJ_BYTES * k;
    if (mem_load32(p + TPROJ_IN_USE) == 0) continue;
    bool near = true;
    for (u32 i = 0; i < 3 && near; ++i) {
      const f32 at = mem_loadf(p + TPROJ_POSITION + 4 * i);
      near = fpu_add(at, B_REACH) > mem_loadf(node + WNODE_MIN + 4 * i) &&
             fpu_sub(at, B_REACH) < mem_loadf(node + WNODE_MAX + 4 * i);
    }
    if (!near) continue;
    const u32 own = mem_load32(node + WNODE_ELEMENTS);
    if (own != 0 && !b_scan(c, own, k, flags, 0)) return;
    if (mem_load32(node + WNODE_OBJECT_COUNT) == 0) continue;
    for (s32 o = 0; o < s32(mem_load32(node + WNODE_OBJECT_COUNT)); ++o, guest_back_edge(c, 0x2538a0)) {
      const u32 object = mem_load32(mem_load32(node + WNODE_OBJECTS) + 4 * u32(o));
      if (object == 0) continue;
      const u32 list = mem_load32(object + WOBJECT_ELEMENTS);
      if (list != 0 && !b_scan(c, list, k, flags, object)) return;
    }
  }
}
GUEST_FUNCTION(vu1draw_b_project_node, 0x2538a0)

}  // namespace guest
