// ScriptType38, the placed model: set up from its keyed-table entry (a draw item with the model
// under key 2000), it takes a collision volume of the model's bounding sphere while it is active
// in the world and draws the model tinted by that volume's colour and factors.
#include "guest/draw_methods/draw_items.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {

// The draw word is handed to the draw as the item's light set: no operation of the class sets
// it, so it starts as none rather than as whatever the heap held.
u32 st38_ctor(GuestContext& c, u32 object) {
  obj_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST38_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST38_CLASS);
  mem_store32(object + ST38_ITEM, 0);
  mem_store32(object + ST38_ENTRY, 0);
  mem_store32(object + ST38_VOLUME, 0);
  mem_store8(object + ST38_ACTIVE, 0);
  mem_store32(object + ST38_DRAW_WORD, 0);
  return object;
}
GUEST_FUNCTION(st38_ctor, 0x2e4c70)

void st38_setup(GuestContext& c, u32 object, s32 key1, s32 key2) {
  const u32 entry = game_keytable_find(c, ST38_TABLE_SLOT, key1, key2);
  if (entry == 0) {
    log_printf(c, ST38_MISSING_FORMAT, u64(s64(key1)), u64(s64(key2)));
    return;
  }
  st38_attach_entry(c, object, entry);
}

// An entry without a model, or whose model is no draw resource the run-time prepared, gives the
// draw item no resource.
void st38_attach_entry(GuestContext& c, u32 object, u32 entry) {
  mem_store32(object + ST38_ENTRY, entry);
  const u32 value = table16_find(c, entry, ST38_MODEL_KEY);
  const u32 resource = draw_res_held(value);
  const u32 item = heap_alloc(c, ST38_ITEM_BYTES);
  if (item != 0) draw_item_init(c, item);
  mem_store32(object + ST38_ITEM, item);
  if (item != 0) draw_item_set_resource(c, item, resource);
}

// An exhausted volume pool leaves the object active without a volume.
void st38_activate(GuestContext& c, u32 object) {
  if (mem_load8(object + ST38_ACTIVE) != 0) return;
  mem_store8(object + ST38_ACTIVE, 1);
  GuestFrame frame(c, 48);
  const u32 centre = frame.at(0), half = frame.at(16), radius = frame.at(32);
  for (u32 w = 0; w < 36; w += 4) mem_store32(frame.at(w), 0);
  // Without a resource the bounds are a point at the object.
  if (const u32 item = mem_load32(object + ST38_ITEM); item != 0)
    if (const u32 resource = mem_load32(item + DITEM_RESOURCE); resource != 0)
      draw_res_bounds(c, resource, centre, half, radius);
  const u32 volume = pool272_take(c, VOLUME_POOL);
  mem_store32(object + ST38_VOLUME, volume);
  if (volume == 0) return;
  volume_set_sphere(c, volume, centre, mem_loadf(radius));
  volume_set_local_box(c, volume, object + GOBJ_MATRIX);
  for (u32 i = 0; i < 12; i += 4) {
    mem_store32(volume + ST38_VOL_CONST_A + i, mem_load32(ST38_CONSTS_A + i));
    mem_store32(volume + ST38_VOL_CONST_B + i, mem_load32(ST38_CONSTS_B + i));
  }
  pool272_attach(c, VOLUME_POOL, volume, object, 0);
}

void st38_deactivate(GuestContext& c, u32 object) {
  if (mem_load8(object + ST38_ACTIVE) == 0) return;
  mem_store8(object + ST38_ACTIVE, 0);
  const u32 volume = mem_load32(object + ST38_VOLUME);
  if (volume == 0) return;
  pool272_detach(c, VOLUME_POOL, volume, 0);
  pool384_release(c, VOLUME_POOL, volume, 0);
  mem_store32(object + ST38_VOLUME, 0);
}

// The object's lists detach a volume still attached; it then goes back to the pool.
void st38_destroy(GuestContext& c, u32 object) {
  obj_destroy_lists(c, object);
  if (const u32 volume = mem_load32(object + ST38_VOLUME); volume != 0) {
    pool384_release(c, VOLUME_POOL, volume, 0);
    mem_store32(object + ST38_VOLUME, 0);
  }
}
GUEST_FUNCTION(st38_destroy, 0x2e4d50)

void st38_place_volume(GuestContext& c, u32 object, u32 matrix) {
  const u32 volume = mem_load32(object + ST38_VOLUME);
  if (volume == 0) return;
  mem_store32(volume + CV_BUCKET, mem_load32(object + GOBJ_PROPERTY));
  volume_set_local_box(c, volume, matrix);
}
GUEST_FUNCTION(st38_place_volume, 0x2e4f90)

// Drawing needs the volume and the draw item: an object without either draws nothing.
void st38_draw(GuestContext& c, u32 object, u32 type, u32 flags) {
  const u32 volume = mem_load32(object + ST38_VOLUME), item = mem_load32(object + ST38_ITEM);
  if (volume == 0 || item == 0) return;
  for (u32 i = 0; i < 12; i += 4)
    mem_store32(item + DITEM_TINT + i, mem_load32(volume + ST38_VOL_COLOUR + i));
  mem_storef(item + DITEM_TINT + 12, 1.0f);
  mem_storef(item + DITEM_OPACITY,
             fpu_mul(mem_loadf(volume + CV_SIZE_A), mem_loadf(volume + CV_SIZE_B)));
  mem_store8(item + DITEM_OPTION_A, mem_load8(volume + ST38_VOL_BYTE68));
  mem_store8(item + DITEM_OPTION_B, mem_load8(volume + ST38_VOL_BYTE69));
  draw_item_submit(c, item, type, object + GOBJ_MATRIX, mem_load32(object + ST38_DRAW_WORD), flags,
                   object + GOBJ_POSITION, 0);
}
GUEST_FUNCTION(st38_draw, 0x2e4fc0)

}  // namespace guest
