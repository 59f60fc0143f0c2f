// The kind objects' base drawing: the draw record lit with the ground colour under the object
// (probed again only after it has moved), the draw matrix scaled by the draw scale, and the
// attachment matrices of a model of several parts: brought to the object's world matrix at each
// draw, except while its pieces fall, when the update has set them from the pieces' bodies. The
// view pass reaches it once per camera that sees the object, through its collision volume's draw
// record (camera, clip flags), so an object without a draw resource, which has no volume, is
// never drawn.
#include "guest/draw_methods/draw_items.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace kobj_draw_detail {

bool attachments_drawn(u32 o) {
  const s32 n = s32(mem_load32(o + KOB_ATTACH_COUNT));
  return n >= 2 && n <= s32(KOB_ATTACH_MAX);
}

// The ground under the object: a segment 50 units down from 1 unit above it; on a hit the
// volume's ground colour takes the colour there.
void probe_ground(GuestContext& c, u32 o, u32 volume) {
  GuestFrame frame(c, CQ_BYTES + 16);
  const u32 q = frame.at(0), colour = frame.at(CQ_BYTES);
  const f32 x = mem_loadf(o + KOB_POSITION), y = mem_loadf(o + KOB_POSITION + 4);
  const f32 z = fpu_add(mem_loadf(o + KOB_POSITION + 8), 1.0f);
  const f32 start[3] = {x, y, z}, dir[3] = {0.0f, 0.0f, KOB_PROBE_DROP};
  for (u32 i = 0; i < 3; ++i) {
    mem_storef(q + CQ_START + 4 * i, start[i]);
    mem_storef(q + CQ_END + 4 * i, fpu_add(start[i], dir[i]));
    mem_storef(q + CQ_DIR + 4 * i, dir[i]);
  }
  mem_storef(q + CQ_DIR + 12, 0.0f);
  // Word +68 is left as the stack held it by the game; 0, like its neighbours, here.
  for (u32 f : {CQ_EXCLUDE_A, CQ_EXCLUDE_B, CQ_BODY_INCLUDE, CQ_BODY_EXCLUDE}) mem_store32(q + f, 0);
  mem_store32(q + CQ_TRI_EXCLUDE, KOB_PROBE_MASK);
  mem_store32(q + CQ_TRI_INCLUDE, u32(-1));
  coll_query_segment(c, q);
  if (mem_load32(q + CQ_HIT) == 0) return;
  const f32 t = mem_loadf(q + CQ_T);
  for (u32 i = 0; i < 3; ++i) mem_storef(q + CQ_START + 4 * i, fpu_add(start[i], fpu_mul(dir[i], t)));
  coll_hit_color(c, mem_load32(q + CQ_TRI), q + CQ_START, 0, colour, s32(mem_load32(q + CQ_ITEM)));
  rec_comp2_set_vec(c, volume + KOB_VOLUME_COLOUR, colour);
}

}  // namespace kobj_draw_detail

using namespace kobj_draw_detail;

void kobj_draw(GuestContext& c, u32 o, u32 type, u32 flags) {
  const u32 volume = mem_load32(o + KOB_VOLUME);
  f32 d2 = 0.0f;
  for (u32 i = 0; i < 3; ++i) {
    const f32 d = fpu_sub(mem_loadf(o + KOB_POSITION + 4 * i), mem_loadf(o + KOB_PROBE_POSITION + 4 * i));
    d2 = fpu_add(d2, fpu_mul(d, d));
  }
  if (d2 > KOB_PROBE_MOVE) {
    for (u32 k = 0; k < 16; k += 4) mem_store32(o + KOB_PROBE_POSITION + k, mem_load32(o + KOB_POSITION + k));
    // An object without a draw resource has no volume to colour: the probe's colour is dropped.
    if (volume != 0) probe_ground(c, o, volume);
  }
  const u32 item = o + KOB_DRAW_ITEM;
  if (volume != 0) {
    for (u32 i = 0; i < 3; ++i)
      mem_store32(item + DITEM_TINT + 4 * i, mem_load32(volume + KOB_VOLUME_COLOUR + 4 * i));
    mem_storef(item + DITEM_TINT + 12, 1.0f);
    mem_storef(item + DITEM_OPACITY, fpu_mul(mem_loadf(volume + KOB_VOLUME_FADE_A),
                                             mem_loadf(volume + KOB_VOLUME_FADE_B)));
    mem_store8(item + DITEM_OPTION_A, mem_load8(volume + KOB_VOLUME_OPTION));
  }
  GuestFrame frame(c, 128);
  const u32 d = frame.at(0), m = frame.at(64);
  ps2_invoke<void>(c, cxx_vslot(o, KOB_SLOT_DRAW_MATRIX, KOB_VTABLE), o, d);
  mat4_identity(c, m);
  const f32 s = mem_loadf(o + KOB_DRAW_SCALE);
  for (u32 i = 0; i < 3; ++i) mem_storef(m + 20 * i, s);
  mat4_mul_inplace(c, m, d);
  if (mem_load32(o + KOB_STATE) != KOB_STATE_PIECES) kobj_update_attachments(c, o);
  draw_item_submit(c, item, type, m, 0, flags, d + 48, attachments_drawn(o) ? o + KOB_ATTACH_MATRICES : 0);
}
// The game's entry is not known: the volume's draw record names the run-time's own.
static_assert(KOB_DRAW_ENTRY == 0x0006df00);
GUEST_FUNCTION(kobj_draw, 0x0006df00)

void kobj_get_draw_matrix(GuestContext& c, u32 o, u32 out) {
  for (u32 k = 0; k < 64; k += 4) mem_store32(out + k, mem_load32(o + KOB_MATRIX + k));
  mat4_prerotate_euler(c, out, 1.5707963705062866f, 0.0f, 3.1415927410125732f);
}
GUEST_SLOT(kobj_get_draw_matrix, KOB_VTABLE_ADDRESS, KOB_SLOT_DRAW_MATRIX);

void kobj_update_attachments(GuestContext& c, u32 o) {
  if (!attachments_drawn(o)) return;
  const u32 resource = mem_load32(o + KOB_RESOURCE);
  const s32 n = s32(mem_load32(o + KOB_ATTACH_COUNT));
  for (s32 i = 0; i < n; ++i) {
    const u32 part = draw_res_table20_get(c, resource, i);
    const u32 at = o + KOB_ATTACH_MATRICES + 64 * u32(i);
    for (u32 k = 0; k < 64; k += 4) mem_store32(at + k, mem_load32(part + KOB_PART_MATRIX + k));
    mat4_mul_inplace(c, at, o + KOB_MATRIX);
  }
}

}  // namespace guest
