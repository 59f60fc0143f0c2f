// ScriptType34, the breakable prop: its construction and definition (main and broken models,
// part matrices, bounds), collision body by collision kind, the optional whole-object rigid
// body, enable, disable, reset and teardown overrides, colour and drawing.
#include <algorithm>

#include "guest/draw_methods/draw_items.h"
#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"

namespace guest {

namespace {

// A draw item for the model named by this key of the definition entry (by an object of the draw
// class: draw_res_named); 0 when the entry has no such key or the heap refuses the item.
u32 st34_model_item(GuestContext& c, u32 entry, s32 key) {
  const u32 value = table16_find(c, entry, key);
  if (value == 0) return 0;
  const u32 item = heap_alloc(c, DITEM_BYTES);
  if (item == 0) return 0;
  draw_item_init(c, item);
  draw_item_set_resource(c, item, draw_res_named(value));
  return item;
}

// The main model's resource as its draw item holds it.
u32 st34_main_named(u32 object) {
  const u32 item = mem_load32(object + ST34_MAIN_ITEM);
  return item == 0 ? 0 : mem_load32(item + DITEM_RESOURCE);
}

// The same when the run-time prepared it, else 0.
u32 st34_main_resource(u32 object) { return prop_res_prepared(st34_main_named(object)); }

// Both models are drawn through this one path, so tint, opacity and the two option bytes are
// stored into the item again on each draw, before the submit. The colour is copied as four raw
// words. The part-matrix address goes along as it is and is 0 for an object that holds no such
// array.
void st34_draw_item(GuestContext& c, u32 object, u32 item, u32 render_type, u32 flags,
                    u32 colour, f32 alpha, u32 volume) {
  for (u32 w = 0; w < 16; w += 4) mem_store32(item + DITEM_TINT + w, mem_load32(colour + w));
  mem_storef(item + DITEM_OPACITY, alpha);
  mem_store8(item + DITEM_OPTION_A, mem_load8(volume + ST34_VOL_BYTE68));
  mem_store8(item + DITEM_OPTION_B, mem_load8(volume + ST34_VOL_BYTE69));
  draw_item_submit(c, item, render_type, object + GOBJ_MATRIX, mem_load32(object + STB1_LIGHT_MASK),
                   flags, object + GOBJ_POSITION, mem_load32(object + ST34_PART_MATRICES));
}

}  // namespace

// The number of part matrices that may be indexed: the smaller of the model's part count and the
// count stored with the array, a negative stored count being taken as 0. A model with 6 parts and
// a stored count of 4 gives 4, and without an array the result is 0. Loops that write part
// matrices bound themselves by this to stay inside the allocation.
s32 st34_held_parts(u32 object) {
  if (mem_load32(object + ST34_PART_MATRICES) == 0) return 0;
  const s32 held = s32(mem_load32(object + ST34_PART_COUNT));
  return std::min(prop_res_parts(st34_main_resource(object)), std::max(held, 0));
}

// Rebuilds each held matrix from the part's own matrix in the resource and the object's current
// matrix. Whatever the pieces of a broken prop wrote there is lost, which is how st34_reset_state
// puts the parts back in place.
void st34_update_part_matrices(GuestContext& c, u32 object) {
  const u32 parts = mem_load32(object + ST34_PART_MATRICES);
  const u32 resource = st34_main_resource(object);
  for (s32 i = 0, n = st34_held_parts(object); i < n; ++i) {
    const u32 part = draw_res_table20_get(c, resource, i), m = parts + 64 * u32(i);
    for (u32 w = 0; w < 64; w += 4) mem_store32(m + w, mem_load32(part + ST34_PART_MATRIX + w));
    // The multiply changes its first operand, so it works on the object's copy and the matrix
    // inside the resource stays as it was.
    mat4_mul_inplace(c, m, object + GOBJ_MATRIX);
    guest_back_edge(c, 0x192b60);
  }
}

// Unlinks each node before clearing it and giving it back, so the list never holds a node that has
// already gone. An empty list is accepted. The state word is left to the caller: st34_disable
// keeps it as broken, while st34_clear_pieces and st34_reset_state store a new one afterwards.
void st34_give_pieces(GuestContext& c, u32 object) {
  for (u32 node = dlist_pop_front(c, object + ST34_PIECES); node != 0;
       node = dlist_pop_front(c, object + ST34_PIECES)) {
    stb1_body_node_clear(c, node);
    stb1_body_node_give(c, node);
    guest_back_edge(c, 0x192920);
  }
}

u32 st34_ctor(GuestContext& c, u32 object) {
  stb1_ctor(c, object);
  // Has to follow stb1_ctor, which stores its own table and descriptor in the same two fields. The
  // state and colour words are not set in this constructor but in st34_init.
  mem_store32(object + GOBJ_VTABLE, ST34_VTABLE);
  mem_store32(object + ST34_PIECES_HEAD, 0);
  mem_store32(object + ST34_PIECES_TAIL, 0);
  mem_store32(object + ST34_PIECES, 0);
  mem_store32(object + GOBJ_DESCRIPTOR, ST34_CLASS);
  for (u32 f : {ST34_PHYSICS, ST34_MAIN_ITEM, ST34_BROKEN_ITEM, ST34_PART_COUNT,
                ST34_PART_MATRICES, ST34_ELEMENT, STB1_BODY})
    mem_store32(object + f, 0);
  return object;
}
GUEST_FUNCTION(st34_ctor, 0x192550)

void st34_init(GuestContext& c, u32 object, s32 key1, s32 key2, s32 kind, s32 physics) {
  // The base goes first because it dispatches the definition operation and settles STB1_DEF, and
  // the choice of bounds below reads that record.
  stb1_init(c, object, key1, key2, kind);
  mem_store32(object + ST34_PHYSICS, u32(physics));
  const u32 record = mem_load32(object + STB1_DEF);
  // A record with its own box has already had it written by stb1_init, so the model's bounds are
  // used only when there is no record or its box flag is 0. Dropping the test would overwrite the
  // defined box.
  if (const u32 resource = st34_main_resource(object);
      resource != 0 && (record == 0 || mem_load8(record + SDEF_HAS_BOX) == 0))
    draw_res_bounds(c, resource, object + STB1_BOX_CENTRE, object + STB1_BOX_HALF,
                    object + STB1_RADIUS);
  mem_store32(object + ST34_STATE, u32(ST34_WHOLE));
  mem_store32(object + ST34_PIECES_HEAD, 0);
  mem_store32(object + ST34_PIECES_TAIL, 0);
  mem_store32(object + ST34_PIECES, 0);
  // All bits set is -1 as a signed word, the mark for no colour chosen, which st34_draw tests
  // before it samples the ground colour.
  mem_store32(object + ST34_COLOUR, 0xffffffff);
}
GUEST_FUNCTION(st34_init, 0x1925c0)

// Without an entry (keyed table slot 3 had none) the object gets no definition and no models; a
// main model whose resource the run-time did not prepare has no parts or bounds, and one whose
// part-matrix array the heap refuses has no parts.
void st34_apply_definition(GuestContext& c, u32 object, u32 entry) {
  // Stored even when it is 0, because stb1_init reads this field back after its dispatch and looks
  // the record up from it.
  mem_store32(object + STB1_KEY_ENTRY, entry);
  if (entry == 0) {
    mem_store32(object + STB1_DEF, 0);
    return;
  }
  mem_store32(object + STB1_DEF, table_find(c, STB1_DEF_CATEGORY, s32(mem_load32(entry + 4))));
  mem_store32(object + ST34_MAIN_ITEM, st34_model_item(c, entry, ST34_KEY_MAIN));
  if (const u32 broken = st34_model_item(c, entry, ST34_KEY_BROKEN); broken != 0)
    mem_store32(object + ST34_BROKEN_ITEM, broken);
  const s32 count = prop_res_parts_defined(object, st34_main_named(object), "st34");
  const u32 resource = st34_main_resource(object);
  if (resource == 0) return;
  if (count != 0) {
    // A count its part table holds: its 64-byte matrices lie well inside a 32-bit size.
    const u32 parts = heap_alloc_aligned(c, 64 * u32(count), 16);
    if (parts != 0) {
      // Set only once the matrix array exists. st34_break tests this byte, so a prop without part
      // matrices still breaks but skips the shatter and the blast.
      mem_store8(object + STB1_BYTE420, 1);
      // Count and array address must both be in place before the update call, since
      // st34_held_parts reads the two fields and would otherwise return 0, leaving the new
      // matrices unfilled.
      mem_store32(object + ST34_PART_COUNT, u32(count));
      mem_store32(object + ST34_PART_MATRICES, parts);
      st34_update_part_matrices(c, object);
    }
  }
  // These bounds come from the model and are not final: when the record has a box, stb1_init
  // writes that over them after its dispatch.
  draw_res_bounds(c, resource, object + STB1_BOX_CENTRE, object + STB1_BOX_HALF,
                  object + STB1_RADIUS);
}
GUEST_FUNCTION(st34_apply_definition, 0x1929e0)

void st34_reset(GuestContext& c, u32 object) {
  stb1_reset(c, object);
  for (u32 f : {ST34_PHYSICS, ST34_PART_COUNT, ST34_PART_MATRICES, ST34_PIECES_HEAD,
                ST34_PIECES_TAIL, ST34_PIECES})
    mem_store32(object + f, 0);
}
GUEST_FUNCTION(st34_reset, 0x192650)

void st34_teardown(GuestContext& c, u32 object) {
  stb1_teardown(c, object);
  const u32 element = mem_load32(object + ST34_ELEMENT);
  if (element == 0) return;
  // Released without a detach, as the base teardown does with its own pool entries, whereas
  // st34_disable detaches first. Zeroing the field keeps a second call from releasing the element
  // twice.
  pool144_release(c, STB1_PHYSICS_POOL, element, 0);
  mem_store32(object + ST34_ELEMENT, 0);
}
GUEST_FUNCTION(st34_teardown, 0x192d00)

// An empty body pool leaves the object without a collision body.
void st34_make_collision(GuestContext& c, u32 object) {
  const s32 kind = s32(mem_load32(object + STB1_COLL_KIND));
  if (kind == 0) return;
  const u32 body = pool384_take(c, STB1_BODY_POOL);
  mem_store32(object + STB1_BODY, body);
  if (body == 0) return;
  if (kind == ST34_COLL_BOX) {
    coll_shape_set_box(c, body, object + STB1_BOX_HALF);
    // The shape takes only half extents, so the box centre goes in as the body's offset. Without
    // it the box would sit on the object's origin.
    for (u32 w = 0; w < 16; w += 4)
      mem_store32(body + CB_OFFSET + w, mem_load32(object + STB1_BOX_CENTRE + w));
  } else if (kind == ST34_COLL_MESH && mem_load32(object + ST34_MAIN_ITEM) != 0) {
    const u32 resource = st34_main_resource(object);
    const s32 count = prop_res_parts(resource);
    u32 mesh = 0;
    // Takes the first part whose collision record has a non-zero leading count: with counts 0, 0
    // and 12 the mesh comes from part 2. A part without a record counts as 0. For part 0 the count
    // is compared as signed, so one with the top bit set is passed over there but accepted on a
    // later part.
    for (s32 i = 0; i < count && mesh == 0; ++i) {
      const u32 record = mem_load32(draw_res_table20_get(c, resource, i) + ST34_PART_COLLISION);
      const u32 n = record == 0 ? 0 : mem_load32(record);
      if (i == 0 ? s32(n) > 0 : n != 0) mesh = record;
      guest_back_edge(c, 0x192690);
    }
    // No part has a mesh. The body was not attached yet, so it is released without a detach, and
    // the kind is cleared so that later calls return at the top instead of taking a body again.
    if (mesh == 0) {
      pool384_release(c, STB1_BODY_POOL, body, 0);
      mem_store32(object + STB1_BODY, 0);
      mem_store32(object + STB1_COLL_KIND, 0);
      return;
    }
    coll_shape_set_mesh(c, body, mesh);
  }
  // Reached with the shape already chosen. The flags go in before the attach, which ties the body
  // to its owner as the last step.
  mem_store32(body + CB_MASK, ST34_BODY_FLAGS);
  pool384_attach(c, STB1_BODY_POOL, body, object, 0);
}
GUEST_FUNCTION(st34_make_collision, 0x192690)

// An empty element pool leaves the object without its rigid-body element.
void st34_enable(GuestContext& c, u32 object) {
  if (stb1_op<u32>(c, object, STB1_OP_IS_ENABLED) != 0) return;
  if (mem_load32(object + ST34_STATE) != 0) return;
  stb1_enable(c, object);
  // stb1_enable takes no collision body, so it is made here through the object's table. The
  // release needs no counterpart in st34_disable because stb1_disable does it through
  // stb1_release_body.
  stb1_op(c, object, STB1_OP_MAKE_COLLISION);
  // Any non-zero value gets an element here, but st34_whole_body accepts it only when the value is
  // exactly 1.
  if (mem_load32(object + ST34_PHYSICS) == 0) return;
  GuestFrame frame(c, 80);
  // The 80 bytes are a 64-byte block for the inertia followed by a 16-byte zero vector.
  const u32 inertia = frame.at(0), zero = frame.at(64);
  stb1_box_inertia(c, inertia, object + STB1_BOX_HALF);
  for (u32 w = 0; w < 16; w += 4) mem_store32(zero + w, 0);
  const u32 element = pool144_take(c, STB1_PHYSICS_POOL);
  mem_store32(object + ST34_ELEMENT, element);
  if (element == 0) return;
  rbody_element_set(c, element, inertia, zero, BNODE_MASS);
  pool144_attach(c, STB1_PHYSICS_POOL, element, object, 0);
}
GUEST_FUNCTION(st34_enable, 0x1927f0)

void st34_disable(GuestContext& c, u32 object) {
  if (stb1_op<u32>(c, object, STB1_OP_IS_ENABLED) == 0) return;
  stb1_disable(c, object);
  const u32 element = mem_load32(object + ST34_ELEMENT);
  if (mem_load32(object + ST34_PHYSICS) != 0 && element != 0) {
    pool144_detach(c, STB1_PHYSICS_POOL, element, 0);
    pool144_release(c, STB1_PHYSICS_POOL, element, 0);
    mem_store32(object + ST34_ELEMENT, 0);
  }
  // The state stays broken although the list is now empty, so st34_update and st34_apply_blast
  // find no pieces to walk until the state is reset.
  if (s32(mem_load32(object + ST34_STATE)) == ST34_BROKEN) st34_give_pieces(c, object);
}
GUEST_FUNCTION(st34_disable, 0x192920)

void st34_set_tint(GuestContext& c, u32 object, f32 a, f32 b, f32 cc) {
  // Both models get the values, whichever is being drawn, so the pulse carries over when a break
  // switches from one to the other.
  for (u32 f : {ST34_MAIN_ITEM, ST34_BROKEN_ITEM})
    if (const u32 item = mem_load32(object + f); item != 0) draw_item_set_pulse(c, item, a, b, cc);
}
GUEST_FUNCTION(st34_set_tint, 0x192c90)

// Without a collision volume only the colour word is kept.
void st34_set_colour(GuestContext& c, u32 object, s32 colour) {
  mem_store32(object + ST34_COLOUR, u32(colour));
  // The value -1 means no colour: it leaves the volume alone and, for an object without a helper
  // sub-object, makes st34_draw sample the ground again.
  if (colour != -1) stb1_colour_volume(c, object, u32(colour));
}
GUEST_FUNCTION(st34_set_colour, 0x192fa0)

// Drawn only while the collision volume (taken on enable) supplies the colour.
void st34_draw(GuestContext& c, u32 object, u32 render_type, u32 flags) {
  if (obj_helper_subobject(c, object) == 0 && s32(mem_load32(object + ST34_COLOUR)) == -1)
    stb1_sample_ground_colour(c, object);
  const u32 volume = mem_load32(object + STB1_VOLUME);
  if (volume == 0) return;
  GuestFrame frame(c, 16);
  const u32 colour = frame.at(0);
  // Only three words come from the volume and the fourth is fixed at 1.0, because opacity travels
  // separately as the product of two volume fields. Values of 0.5 and 0.5 give an alpha of 0.25.
  for (u32 w = 0; w < 12; w += 4) mem_store32(colour + w, mem_load32(volume + ST34_VOL_COLOUR + w));
  mem_storef(colour + 12, 1.0f);
  const f32 alpha =
      fpu_mul(mem_loadf(volume + ST34_VOL_SIZE_A), mem_loadf(volume + ST34_VOL_SIZE_B));
  const s32 state = s32(mem_load32(object + ST34_STATE));
  const u32 broken = mem_load32(object + ST34_BROKEN_ITEM);
  // The broken model serves both the broken and the cleared state. Without one, a broken prop
  // falls through to the main model, whose part matrices the pieces move, and a cleared prop draws
  // nothing.
  if ((state == ST34_BROKEN || state == ST34_CLEARED) && broken != 0) {
    st34_draw_item(c, object, broken, render_type, flags, colour, alpha, volume);
    return;
  }
  const u32 main = mem_load32(object + ST34_MAIN_ITEM);
  if ((state == ST34_WHOLE || state == ST34_BROKEN) && main != 0)
    st34_draw_item(c, object, main, render_type, flags, colour, alpha, volume);
}
GUEST_FUNCTION(st34_draw, 0x1930c0)

}  // namespace guest
