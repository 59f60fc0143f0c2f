// Detail level selection: every frame the owner's distance from the camera picks the model
// draw object (one step per update, with separate rising and falling thresholds from the
// game's table) and the animation detail entry; the frame update then steps palette cycling.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"

namespace guest {
namespace detail_level_detail {

constexpr u32 DL_OWNER_POSITION = 112;
constexpr u32 DL_LOD_UP = 0, DL_LOD_DOWN = 4, DL_LOD_ENTRY_BYTES = 8;
constexpr u32 DL_DRAW_OP_DISTANCE = 8, DL_DRAW_OP_COMPONENT = 12;  // ModelDrawObject table words
constexpr u32 DL_COMPONENT_KEY_2 = 2, DL_COMPONENT_BYTE_70 = 70;
constexpr u32 DL_DETAIL_DISTANCE = 16;  // f32 of an animation detail entry

}  // namespace detail_level_detail

void model_obj_update_detail(GuestContext& c, u32 obj) {
  using namespace detail_level_detail;
  const u32 owner = mem_load32(obj + MO_OWNER), camera = mem_load32(obj + MO_CAMERA);
  f32 d = 0.0f;
  if (owner != 0 && camera != 0) {
    GuestFrame frame(c, 16);
    const u32 eye = frame.at(0);
    camera_get_vec(c, eye, camera);
    f32 sum = 0.0f;
    for (u32 i = 0; i < 3; ++i) {
      const f32 delta = fpu_sub(mem_loadf(owner + DL_OWNER_POSITION + 4 * i), mem_loadf(eye + 4 * i));
      sum = i == 0 ? fpu_mul(delta, delta) : fpu_add(sum, fpu_mul(delta, delta));
    }
    d = fpu_sqrt(sum);
  }

  const s32 level = s32(mem_load32(obj + MO_LOD_LEVEL));
  const s32 count = s32(mem_load32(obj + MO_LOD_COUNT));
  const f32 previous = mem_loadf(obj + MO_LOD_PREV_DISTANCE);
  const u32 entry = MODEL_LOD_THRESHOLDS + DL_LOD_ENTRY_BYTES * u32(level);
  s32 next = level;
  if (d > previous && level < count - 1 && d >= mem_loadf(entry + DL_LOD_UP))
    next = level + 1;
  else if (d < previous && level > 0 && d <= mem_loadf(entry + DL_LOD_DOWN))
    next = level - 1;
  mem_storef(obj + MO_LOD_PREV_DISTANCE, d);
  if (next != level) {
    mem_store32(obj + MO_LOD_LEVEL, u32(next));
    mem_store32(obj + MO_DRAW_OBJECT, mem_load32(obj + MO_LOD_DRAW_OBJECTS + 4 * u32(next)));
  }

  const u32 draw = mem_load32(obj + MO_DRAW_OBJECT);
  if (draw != 0) {  // an object without draw objects has no table to call through
    ps2_invoke<void>(c, cxx_vslot(draw, DL_DRAW_OP_DISTANCE), draw, d);
    const u32 component = owner == 0 ? 0 : obj_find_component(c, owner, DL_COMPONENT_KEY_2);
    if (component != 0)
      ps2_invoke<void>(c, cxx_vslot(draw, DL_DRAW_OP_COMPONENT), draw,
                       u32(mem_load8(component + DL_COMPONENT_BYTE_70)));
  }

  const u32 inst = mem_load32(obj + MO_INSTANCE);
  if (inst == 0) return;
  const u32 resource = mem_load32(inst + MINST_RESOURCE);
  s32 k = 1;
  for (; k < s32(anim_res_word72(c, resource)); ++k, guest_back_edge(c, 0x235b80)) {
    const u32 detail = anim_res_mask_record(c, resource, u32(k));
    if (detail == 0 || !(mem_loadf(detail + DL_DETAIL_DISTANCE) <= d)) break;
  }
  const u32 index = u32(k - 1);
  if (index != mem_load32(obj + MO_ANIM_DETAIL_INDEX)) {
    anim_mixer_select_mask(c, mem_load32(inst + MINST_MIXER), index);
    mem_store32(obj + MO_ANIM_DETAIL_INDEX, index);
  }
}
GUEST_FUNCTION(model_obj_update_detail, 0x235b80)

void model_obj_reapply(GuestContext& c, u32 obj, f32 step) {
  model_obj_update_detail(c, obj);
  model_obj_palette_cycle(c, obj, step);
}
GUEST_FUNCTION(model_obj_reapply, 0x236130)

}  // namespace guest
