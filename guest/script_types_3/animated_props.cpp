// The animated props: ScriptType37, which owns its draw item, model instance and attachment
// matrices, and ScriptType36, which hands drawing and animation to a model-carrying object.
// Construction, definition (model parts from the keyed entry), reset, enable with the model's
// world box and the collision body, drawing, colour, tint and the break overrides.
#include "guest/draw_methods/draw_items.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {

namespace {

// A draw item of the resource named by the entry value (its word +20, of an object of the draw
// class: draw_res_named); 0 when the heap refuses (nothing is written through the null item).
u32 prop_draw_item(GuestContext& c, u32 value) {
  const u32 item = heap_alloc(c, DITEM_BYTES);
  if (item == 0) return 0;
  draw_item_init(c, item);
  draw_item_set_resource(c, item, draw_res_named(value));
  return item;
}

// The resource the draw item at `field` holds, as it names it.
u32 prop_item_named(u32 object, u32 field) {
  const u32 item = mem_load32(object + field);
  return item == 0 ? 0 : mem_load32(item + DITEM_RESOURCE);
}

// The same when the run-time prepared it, else 0.
u32 prop_item_resource(u32 object, u32 field) {
  return prop_res_prepared(prop_item_named(object, field));
}

// The collision body: the mesh record's shape, or a box of the object's half size about its box
// centre. An empty body pool leaves the object without a body.
void prop_take_body(GuestContext& c, u32 object, bool meshed, u32 mesh) {
  const u32 body = pool384_take(c, STB1_BODY_POOL);
  mem_store32(object + STB1_BODY, body);
  if (body == 0) return;
  if (meshed) {
    coll_shape_set_mesh(c, body, mesh);
  } else {
    coll_shape_set_box(c, body, object + STB1_BOX_HALF);
    for (u32 w = 0; w < 16; w += 4)
      mem_store32(body + CB_OFFSET + w, mem_load32(object + STB1_BOX_CENTRE + w));
  }
  mem_store32(body + CB_MASK, ST34_BODY_FLAGS);
  pool384_attach(c, STB1_BODY_POOL, body, object, 0);
}

// Steps 1-3 of both enable overrides: nothing when enabled already, else the base enable and the
// collision volume on the model's world box (`box` writes the box). Without a volume the box is
// not stored.
bool prop_enable_box(GuestContext& c, u32 object, void (*box)(GuestContext&, u32, u32, u32)) {
  if (stb1_op<u32>(c, object, STB1_OP_IS_ENABLED) != 0) return false;
  stb1_enable(c, object);
  GuestFrame frame(c, 32);
  for (u32 w = 0; w < 32; w += 4) mem_store32(frame.at(w), 0);
  box(c, object, frame.at(0), frame.at(16));
  if (const u32 volume = mem_load32(object + STB1_VOLUME); volume != 0)
    volume_set_box(c, volume, frame.at(0), frame.at(16));
  return true;
}

}  // namespace

u32 st37_ctor(GuestContext& c, u32 object) {
  stb1_ctor(c, object);
  mem_store32(object + ST37_LISTENER, ST37_LISTENER_BASE_VT);
  mem_store32(object + GOBJ_VTABLE, ST37_VTABLE);
  mem_store32(object + ST37_LISTENER, ST37_LISTENER_VT);
  mem_store32(object + GOBJ_DESCRIPTOR, ST37_CLASS);
  mem_store8(object + ST37_BUSY, 0);
  mem_store8(object + ST37_WAITING, 0);
  mem_store32(object + ST37_INSTANCE, 0);
  mem_store8(object + ST37_WINDOW, 0);
  mem_store8(object + ST37_PENDING, 0);
  mem_store32(object + ST37_COLOUR, 0xffffffff);
  // The definition sets the draw item and the attachments; until it has (a script that never
  // defines the prop), the prop has none: its draw and tint find no item instead of the words
  // its block held before.
  mem_store32(object + ST37_ITEM, 0);
  mem_store32(object + ST37_ATTACH_COUNT, 0);
  mem_store32(object + ST37_ATTACH, 0);
  return object;
}
GUEST_FUNCTION(st37_ctor, 0x18da10)

void st37_init(GuestContext& c, u32 object, s32 key1, s32 key2, s32 kind) {
  stb1_init(c, object, key1, key2, kind);
  const u32 record = mem_load32(object + STB1_DEF);
  if (const u32 resource = prop_item_resource(object, ST37_ITEM);
      resource != 0 && (record == 0 || mem_load8(record + SDEF_HAS_BOX) == 0))
    draw_res_bounds(c, resource, object + STB1_BOX_CENTRE, object + STB1_BOX_HALF,
                    object + STB1_RADIUS);
}
GUEST_FUNCTION(st37_init, 0x18da90)

void st37_reset(GuestContext& c, u32 object) {
  stb1_reset(c, object);
  mem_store32(object + ST37_INSTANCE, 0);
  for (u32 b : {ST37_BUSY, ST37_WAITING, ST37_WINDOW, ST37_PENDING}) mem_store8(object + b, 0);
}
GUEST_FUNCTION(st37_reset, 0x18daf0)

void st37_model_box(GuestContext& c, u32 object, u32 out_min, u32 out_max) {
  if (const u32 inst = mem_load32(object + ST37_INSTANCE); inst != 0)
    model_bounds_transform(c, inst, object + GOBJ_MATRIX, out_min, out_max);
  else
    model_bounds_point(object + GOBJ_MATRIX, out_min, out_max);
}

void st37_enable(GuestContext& c, u32 object) {
  auto box = [](GuestContext& cc, u32 o, u32 lo, u32 hi) { st37_model_box(cc, o, lo, hi); };
  if (!prop_enable_box(c, object, box)) return;
  const s32 kind = s32(mem_load32(object + STB1_COLL_KIND));
  if (kind == 0) return;
  if (kind == ST34_COLL_MESH) mem_store32(object + STB1_COLL_KIND, u32(ST34_COLL_BOX));
  prop_take_body(c, object, false, 0);
}
GUEST_FUNCTION(st37_enable, 0x18db30)

// A 192-byte or 320-byte block the heap refuses leaves its pointer 0: without the draw item, or
// with a resource the run-time did not prepare, the prop has no parts; without the instance it is
// neither animated nor posed.
void st37_apply_definition(GuestContext& c, u32 object, u32 entry) {
  mem_store32(object + STB1_KEY_ENTRY, entry);
  const u32 draw = table16_find(c, entry, PROP_KEY_DRAW);
  const u32 anim = table16_find(c, entry, PROP_KEY_ANIM);
  const u32 item = prop_draw_item(c, draw);
  mem_store32(object + ST37_ITEM, item);
  mem_store8(object + STB1_BYTE420, 1);
  const u32 resource = prop_item_resource(object, ST37_ITEM);
  const s32 count = prop_res_parts_defined(object, prop_item_named(object, ST37_ITEM), "st37");
  mem_store32(object + ST37_ATTACH_COUNT, u32(count));
  // A count its part table holds: its 64-byte matrices lie well inside a 32-bit size.
  const u32 array = heap_alloc_aligned(c, 64 * u32(count), 16);
  mem_store32(object + ST37_ATTACH, array);
  // Without the array (no room on the heap) the parts have no placements: none is posed, and
  // the item is drawn at the object's own matrix.
  if (array == 0 && count > 0) {
    mem_store32(object + ST37_ATTACH_COUNT, 0);
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[st37] prop at %08x: no room on the heap for the placements of %d parts\n",
                 object, count);
  }
  for (s32 k = 0; k < count && array != 0; ++k) {
    const u32 m = array + 64 * u32(k), entry_k = draw_res_table20_get(c, resource, k);
    for (u32 w = 0; w < 64; w += 4) mem_store32(m + w, mem_load32(entry_k + PROP_ATTACH_MATRIX + w));
    mat4_mul_inplace(c, m, object + GOBJ_MATRIX);
    guest_back_edge(c, 0x18dc20);
  }
  // The instance is made from the animation record, as every model's is; its bone count only
  // from a resource the instance would take (none without the record).
  const u32 res = anim != 0 ? mem_load32(anim + 20) : 0;
  const u32 n = res != 0 && anim_res_valid(res, true) ? anim_res_section_count(c, res) : 0;
  const u32 inst = heap_alloc(c, 320);
  if (inst != 0) model_instance_init(c, inst, anim, u16(n), u16(n));
  mem_store32(object + ST37_INSTANCE, inst);
  if (inst != 0) {
    mem_store32(inst + MINST_LISTENER, object + ST37_LISTENER);
  } else {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[st37] prop at %08x: no room on the heap for its model instance: it is not "
                 "animated or posed\n",
                 object);
  }
}
GUEST_FUNCTION(st37_apply_definition, 0x18dc20)

void st37_set_tint(GuestContext& c, u32 object, f32 a, f32 b, f32 cc) {
  if (const u32 item = mem_load32(object + ST37_ITEM); item != 0)
    draw_item_set_pulse(c, item, a, b, cc);
}
GUEST_FUNCTION(st37_set_tint, 0x18dda0)

// Without a collision volume only the colour word is kept.
void st37_set_colour(GuestContext& c, u32 object, s32 colour) {
  mem_store32(object + ST37_COLOUR, u32(colour));
  if (colour != -1) stb1_colour_volume(c, object, u32(colour));
}
GUEST_FUNCTION(st37_set_colour, 0x18e250)

// Drawn only while the collision volume (taken on enable) supplies the colour.
void st37_draw(GuestContext& c, u32 object, u32 render_type, u32 flags) {
  if (s32(mem_load32(object + ST37_COLOUR)) != -1) stb1_sample_ground_colour(c, object);
  const u32 volume = mem_load32(object + STB1_VOLUME), item = mem_load32(object + ST37_ITEM);
  if (volume == 0 || item == 0) return;
  for (u32 w = 0; w < 12; w += 4)
    mem_store32(item + DITEM_TINT + w, mem_load32(volume + ST34_VOL_COLOUR + w));
  mem_storef(item + DITEM_TINT + 12, 1.0f);
  mem_storef(item + DITEM_OPACITY,
             fpu_mul(mem_loadf(volume + ST34_VOL_SIZE_A), mem_loadf(volume + ST34_VOL_SIZE_B)));
  mem_store8(item + DITEM_OPTION_A, mem_load8(volume + ST34_VOL_BYTE68));
  // Without an attachment (a model without parts) there is no first matrix to draw it by.
  const u32 attach = mem_load32(object + ST37_ATTACH);
  const s32 count = s32(mem_load32(object + ST37_ATTACH_COUNT));
  const bool several = count >= 2;
  draw_item_submit(c, item, render_type,
                   several || count < 1 || attach == 0 ? object + GOBJ_MATRIX : attach,
                   mem_load32(object + STB1_LIGHT_MASK), flags, object + GOBJ_POSITION,
                   several ? attach : 0);
}
GUEST_FUNCTION(st37_draw, 0x18e370)

void st37_break(GuestContext& c, u32 object) {
  if (mem_load8(object + STB1_BREAKABLE) != 0 &&
      stb1_op<u32>(c, object, STB1_OP_IS_ENABLED) != 0)
    stb1_break(c, object);
}
GUEST_FUNCTION(st37_break, 0x18ef10, 0x1902f0)

u32 st36_ctor(GuestContext& c, u32 object) {
  stb1_ctor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST36_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST36_CLASS);
  mem_store8(object + ST36_BUSY, 0);
  mem_store8(object + ST36_WAITING, 0);
  mem_store32(object + ST36_MODEL, 0);
  mem_store32(object + ST36_ITEM, 0);
  mem_store8(object + ST36_WINDOW, 0);
  mem_store8(object + ST36_PENDING, 0);
  return object;
}
GUEST_FUNCTION(st36_ctor, 0x18f1d0)

void st36_reset(GuestContext& c, u32 object) {
  stb1_reset(c, object);
  mem_store32(object + ST36_MODEL, 0);
  for (u32 b : {ST36_BUSY, ST36_WAITING, ST36_WINDOW, ST36_PENDING}) mem_store8(object + b, 0);
}
GUEST_FUNCTION(st36_reset, 0x18f230)

// A mesh kind takes the first part whose mesh block holds a non-zero first word, else the last
// one tried. A part without a block (0) has none to read; a draw item whose model has no parts
// (none, or a resource the run-time did not prepare) or whose last part tried has no block gives
// a box, as no draw item does.
void st36_enable(GuestContext& c, u32 object) {
  auto box = [](GuestContext& cc, u32 o, u32 lo, u32 hi) {
    if (const u32 model = mem_load32(o + ST36_MODEL); model != 0)
      mo_vcall<void>(cc, model, ST36_MO_WORLD_BOX, o + GOBJ_MATRIX, lo, hi);
  };
  if (!prop_enable_box(c, object, box)) return;
  const s32 kind = s32(mem_load32(object + STB1_COLL_KIND));
  if (kind == 0) return;
  u32 mesh = 0;
  if (kind == ST34_COLL_MESH) {
    const u32 resource = prop_item_resource(object, ST36_ITEM);
    const s32 count = prop_res_parts(resource);
    for (s32 k = 0; k < count && (k == 0 || mesh == 0 || mem_load32(mesh) == 0); ++k) {
      mesh = mem_load32(draw_res_table20_get(c, resource, k) + PROP_ATTACH_MESH);
      guest_back_edge(c, 0x18f270);
    }
    if (mesh == 0) mem_store32(object + STB1_COLL_KIND, u32(ST34_COLL_BOX));
  }
  prop_take_body(c, object, mesh != 0, mesh);
}
GUEST_FUNCTION(st36_enable, 0x18f270)

void st36_apply_definition(GuestContext& c, u32 object, u32 entry) {
  mem_store32(object + STB1_KEY_ENTRY, entry);
  const u32 e1 = table16_find(c, entry, PROP_KEY_ANIM), e0 = table16_find(c, entry, PROP_KEY_MODEL),
            e2 = table16_find(c, entry, PROP_KEY_SKIN), e3 = table16_find(c, entry, PROP_KEY_EXTRA),
            draw = table16_find(c, entry, PROP_KEY_DRAW);
  // A model object the heap refuses is not set up: the prop is then neither animated nor drawn.
  const u32 model = e1 != 0 && e0 != 0 && e2 != 0 ? model_obj_create(c, 0, object) : 0;
  if (e1 != 0 && e0 != 0 && e2 != 0) {
    mem_store32(object + ST36_MODEL, model);
    static host::DiagLimit limit(8);
    if (model == 0 && limit.take())
      host::diag("[st36] prop at %08x: no room on the heap for its model object\n", object);
  }
  if (model != 0) {
    // Eleven further arguments in the outgoing area (8-byte slots), then the 32-byte scratch.
    GuestFrame frame(c, 128);
    const u32 scratch = frame.at(96);
    for (u32 w = 0; w < 128; w += 4) mem_store32(frame.at(w), 0);
    mem_store32(frame.at(8 * 9), scratch);
    mo_attach(c, model, object);
    mo_vcall<void>(c, model, MO_SLOT_INIT, e1, e0, e2, e3, 0u, 0u, 0u);
    obj_ensure_helpers(c, object);
    model_obj_bind_matrices(c, model, mem_load32(object + GOBJ_XFORM_HELPER));
  }
  if (draw != 0) mem_store32(object + ST36_ITEM, prop_draw_item(c, draw));
}
GUEST_FUNCTION(st36_apply_definition, 0x18f3f0)

void st36_draw(GuestContext& c, u32 object, u32 render_type, u32 flags) {
  stb1_sample_ground_colour(c, object);
  if (const u32 model = mem_load32(object + ST36_MODEL); model != 0)
    mo_vcall<void>(c, model, ST36_MO_DRAW, render_type, mem_load32(object + STB1_LIGHT_MASK),
                   flags);
}
GUEST_FUNCTION(st36_draw, 0x18f910)

}  // namespace guest
