// SpinMarker. All markers share one draw factor: each draw takes the last value a model choice
// copied from the selected settings record.
#include "guest/draw_methods/draw_items.h"
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/script/script.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/startup/startup.h"
#include "guest/tables/tables.h"

namespace guest {

u32 spinmarker_ctor(GuestContext& c, u32 marker) {
  obj_constructor(c, marker);
  mem_store32(marker + GOBJ_VTABLE, SPINM_VTABLE);
  draw_item_init(c, marker + SPINM_ITEM);
  mem_store32(marker + GOBJ_DESCRIPTOR, SPINM_CLASS);
  mem_store8(marker + SPINM_VISIBLE, 0);
  mem_store8(marker + SPINM_SPINNING, 1);
  mem_storef(marker + SPINM_ANGLE, 0.0f);
  return marker;
}

// The marker shows even when the id names no model: it keeps the model it had. Data that is no
// draw resource the run-time prepared is no model: it draws nothing.
void spinmarker_set_model(GuestContext& c, u32 marker, s32 id) {
  if (const u32 selected = mem_load32(TABLE14_SELECTED); selected != 0)
    mem_store32(SPINM_DRAW_FACTOR, mem_load32(selected + SPINM_SELECTED_FACTOR));
  if (const u32 entry = game_keytable_find(c, SPINM_TABLE_SLOT, 2, id); entry != 0)
    if (const u32 asset = table16_find(c, entry, SPINM_MODEL_KEY); asset != 0)
      draw_item_set_resource(c, marker + SPINM_ITEM, draw_res_held(asset));
  mem_store8(marker + SPINM_VISIBLE, 1);
}

void spinmarker_draw(GuestContext& c, u32 marker, u32 colour, u32 type, u32 placement, u32 word,
                     u32 flags, u32 vec) {
  if (mem_load8(marker + SPINM_VISIBLE) == 0) return;
  if (state_test_flags(c, GAME_STATE, SPINM_HIDDEN_FLAG) == 1) return;
  const u32 item = marker + SPINM_ITEM;
  mem_store32(item + DITEM_OPACITY, mem_load32(SPINM_DRAW_FACTOR));
  for (u32 i = 0; i < 12; i += 4) mem_store32(item + DITEM_TINT + i, mem_load32(colour + i));
  mem_storef(item + DITEM_TINT + 12, 1.0f);
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  mat4_identity(c, m);
  mat4_rotate_z(c, m, mem_loadf(marker + SPINM_ANGLE));
  for (u32 i = 0; i < 12; i += 4) mem_store32(m + 48 + i, mem_load32(placement + 48 + i));
  draw_item_submit(c, item, type, m, word, flags, vec, 0);
}
GUEST_FUNCTION(spinmarker_draw, 0x2d8de0)

void spinmarker_update(GuestContext&, u32 marker, f32 step) {
  if (mem_load8(marker + SPINM_SPINNING) == 0) return;
  mem_storef(marker + SPINM_ANGLE,
             fpu_add(mem_loadf(marker + SPINM_ANGLE), fpu_mul(SPINM_RATE, step)));
}

}  // namespace guest
