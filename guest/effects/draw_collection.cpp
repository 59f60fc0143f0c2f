// The draw collection of the effect emitters: each drawn emitter is listed under the camera in
// the render block of its pass kind and flags the texture pages its frames touch; model
// particles are not listed but submitted at once as draw items, each with a matrix built here.
#include "guest/draw_methods/draw_items.h"
#include "guest/effects/effects.h"
#include "guest/math/math.h"
#include "guest/startup/startup.h"
#include "runtime/host/diag.h"

namespace guest {
namespace draw_collection_detail {

constexpr u32 FIND_OR_ADD = 0x204b90, EMITTER_DRAW = 0x1fe8d0;
constexpr u32 PAGE_W = 64, PAGE_H = 32;
constexpr f32 DEG_TO_RAD_F = 0.0174533f;  // 0x3c8efa35

// Flags the page under (u, v) of a surface: its flag byte set once, its counter raised once.
// A corner outside the flag array (u = 1.0 lies one page past a row) flags nothing.
void mark_page(u32 surface, f32 u, f32 v, u32 flags, u32 counter, u32 limit) {
  const u32 width = mem_load16(surface + 8), height = mem_load16(surface + 10);
  const s32 x = fpu_cvt_w(fpu_mul(f32(width), u)), y = fpu_cvt_w(fpu_mul(f32(height), v));
  const s64 page = s64(y / s32(PAGE_H)) * s32(width / PAGE_W) + x / s32(PAGE_W);
  if (page < 0 || page >= s64(limit)) return;
  if (mem_load8(flags + u32(page)) != 0) return;
  mem_store8(flags + u32(page), 1);
  mem_store32(counter, mem_load32(counter) + 1);
}

void mark_frames(GuestContext& c, u32 params, u32 surface, u32 slot_offset, u32 flags,
                 u32 counter, u32 limit) {
  const u32 n = mem_load8(params + EP_FRAME_COUNT);
  for (u32 i = 0; i < n; ++i) {
    mem_store32(PS_SLOT_INDEX_OFFSET, slot_offset);
    const u32 slot = particle_slot_addr(c, s32(mem_load32(params + EP_FRAMES + 4 * i)));
    for (u32 corner = 0; corner < 2; ++corner)
      mark_page(surface, mem_loadf(slot + 8 * corner), mem_loadf(slot + 8 * corner + 4), flags,
                counter, limit);
  }
}

void set_row3_xyz(u32 m, u32 from) {
  for (u32 i = 0; i < 12; i += 4) mem_store32(m + 48 + i, mem_load32(from + i));
}

// Only records of the model pool hold a draw item and a matrix: a main-pool particle in a list
// whose emitter says model particles is left out.
void draw_models(GuestContext& c, u32 e, u32 camera, u32 draw_flags) {
  const u32 head = mem_load32(e + EM_HEAD);
  if (head == 0) return;
  if (!particle_is_model(head)) {
    fx_left_out("main-pool particle drawn as a model", head, 0);
    return;
  }
  const u32 key = mem_load32(head + PT_B_WORD);
  const s32 count = s32(mem_load32(mem_load32(PS_EFFECT_DATA) + ED_RESOURCE_COUNT));
  u32 resource = 0;
  bool found = false;
  for (s32 i = 0; i < count && i < s32(DRAW_RESOURCE_SLOTS); ++i) {
    if (mem_load32(DRAW_RESOURCE_TABLE + 8 * u32(i)) == key) {
      resource = mem_load32(DRAW_RESOURCE_TABLE + 8 * u32(i) + 4);
      found = true;
      break;
    }
  }
  if (!found) return;
  const u32 params = mem_load32(e + EM_PARAMS);
  const u8 options = mem_load8(params + EP_FLAGS);
  const bool local = (options & EPF_LOCAL) != 0;
  GuestFrame frame(c, 80);
  const u32 emitter_frame = frame.at(0), row3 = frame.at(64);
  mat4_identity(c, emitter_frame);
  if (local) {
    if (!(options & EPF_POSITION_RAW)) draw_copy_qwords(emitter_frame, e + EM_MATRIX, 4);
    set_row3_xyz(emitter_frame, e + EM_POSITION);
  }
  for (u32 p = head; p != 0; p = mem_load32(p + PT_NEXT), guest_back_edge(c, EMITTER_DRAW)) {
    if (!particle_is_model(p)) {
      fx_left_out("main-pool particle drawn as a model", p, 0);
      continue;
    }
    const u32 m = p + PT_B_MATRIX;
    const f32 size = mem_loadf(p + PT_SIZE);
    mat4_identity(c, m);
    mat4_scale(c, m, size, size, size);
    mat4_rotate_x_vu0(c, m, fpu_mul(mem_loadf(p + PT_B_ORIENT), DEG_TO_RAD_F));
    mat4_rotate_y_vu0(c, m, fpu_mul(mem_loadf(p + PT_B_ORIENT + 4), DEG_TO_RAD_F));
    mat4_rotate_z_vu0(c, m, fpu_mul(mem_loadf(p + PT_B_ORIENT + 8), DEG_TO_RAD_F));
    set_row3_xyz(m, p + PT_POSITION);
    if (local) mat4_mul_inplace(c, m, emitter_frame);
    draw_item_set_resource(c, p + MODEL_PARTICLE_ITEM, resource);
    draw_copy_qwords(row3, m + 48, 1);
    draw_item_submit(c, p + MODEL_PARTICLE_ITEM, camera, m, 0, draw_flags, row3, 0);
  }
}

}  // namespace draw_collection_detail

using namespace draw_collection_detail;

void fx_left_out(const char* what, u32 where, s64 value) {
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[effects] %s at 0x%08x (%lld): left out\n", what, where, (long long)value);
}

s32 fx_render_block_slots(u32 block) {
  const s32 used = s32(mem_load32(block + FRB_SLOTS_USED));
  if (used >= 0 && used <= s32(FRB_SLOTS)) return used;
  fx_left_out("render block slot count", block, used);
  return 0;
}

void fx_instance_draw(GuestContext& c, u32 instance, u32 camera, u32 draw_flags) {
  shared_return_void(c);
  for (u32 i = 0; i < FI_SLOTS; ++i) {
    const u32 e = fx_instance_slot(instance, i);
    if (fx_emitter_active(e)) fx_emitter_draw(c, e, camera, draw_flags);
  }
}
GUEST_FUNCTION(fx_instance_draw, 0x207490)

// A camera of 0 is no key: it gets no slot.
u32 fx_render_block_find_or_add(GuestContext& c, u32 block, u32 camera) {
  if (camera == 0) {
    fx_left_out("camera 0 for render block", block, 0);
    return 0;
  }
  const s32 used = fx_render_block_slots(block);
  if (used != s32(mem_load32(block + FRB_SLOTS_USED))) return 0;  // a count outside 0..8
  for (s32 i = 0; i < used; ++i, guest_back_edge(c, FIND_OR_ADD))
    if (mem_load32(block + FRB_KEYS + 4 * u32(i)) == camera)
      return block + FRB_LISTS + FRB_LIST_BYTES * u32(i);
  if (used >= s32(FRB_SLOTS)) return 0;
  const u32 k = u32(used);
  mem_store32(block + FRB_KEYS + 4 * k, camera);
  mem_store32(block + FRB_SLOTS_USED, k + 1);
  return block + FRB_LISTS + FRB_LIST_BYTES * k;
}
GUEST_FUNCTION(fx_render_block_find_or_add, 0x204b90)

// The second entry is a jump to this body. Without effect data nothing is drawn; pass kind 3
// names no render block, and a list count below 0 no place in the list: such an emitter is left
// out.
void fx_emitter_draw(GuestContext& c, u32 e, u32 camera, u32 draw_flags) {
  if (mem_load32(PS_EFFECT_DATA) == 0) return;
  const u32 kind = (mem_load16(e + EM_STATUS) & EMF_PASS_MASK) >> EMF_PASS_SHIFT;
  if (kind >= FX_PASS_KINDS) {
    fx_left_out("emitter of pass kind 3", e, kind);
    return;
  }
  const u32 block = fx_render_block(kind);
  const u32 list = fx_render_block_find_or_add(c, block, camera);
  if (list == 0) return;
  const u32 count = mem_load32(list);
  if (s32(count) < 0) fx_left_out("render list count", list, s32(count));
  if (s32(count) < 0 || s32(count) >= s32(FRB_LIST_CAPACITY)) return;
  const u32 params = mem_load32(e + EM_PARAMS);
  if ((mem_load8(params + EP_FREE_KIND) & 15) == PK_MODEL) {
    draw_models(c, e, camera, draw_flags);
    return;
  }
  mem_store32(list + 4 + 4 * count, e);
  mem_store32(list, count + 1);
  const u32 atlas = mem_load32(mem_load32(PS_EFFECT_DATA) + ED_ATLAS);
  const u32 second = mem_load32(atlas + FTA_SURFACE_B);
  if (second != 0 && kind == 1) {
    if (!(mem_load32(second + SURFACE_PAGED) & 1)) return;
    mark_frames(c, params, second, mem_load32(atlas + FTA_SECOND_SLOT),
                block + FRB_PAGE_FLAGS_B, block + FRB_PAGE_COUNT_B, FRB_PAGES_B);
  } else {
    mark_frames(c, params, mem_load32(atlas + FTA_SURFACE_A), 0, block + FRB_PAGE_FLAGS_A,
                block + FRB_PAGE_COUNT_A, FRB_PAGES_A);
  }
}
GUEST_FUNCTION(fx_emitter_draw, 0x1fe8d0, 0x205bd0)

}  // namespace guest
