// ScriptType14, the weapon piece: a scriptable object that a large object carries in one of its
// six weapon slots. Its keyed entry gives the model of each mode and the trail resources of each
// level; its data-table record the blade, the trail points and colours and the damage factor.
// While enabled it holds an update element and, with a model, a collision volume; the mode
// chooses the model and the effect object it shows.
#include "guest/draw_methods/draw_items.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/sc1_links.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {

namespace {

// Writes whole words, so `bytes` is rounded up to a multiple of 4: 16 clears four words, while 12
// clears three and leaves the fourth as it was.
void zero_words(u32 at, u32 bytes) {
  for (u32 w = 0; w < bytes; w += 4) mem_store32(at + w, 0);
}

// Asks through the piece's own vtable, so the vtable must be in place before the first call. Both
// st14_enable and st14_disable rely on the answer to do their work once per change of state.
u32 is_enabled(GuestContext& c, u32 piece) {
  return obj_vcall<u32>(c, piece, ST14_SLOT_IS_ENABLED);
}

}  // namespace

u32 st14_ctor(GuestContext& c, u32 piece) {
  scriptable_constructor(c, piece);
  // Stored after the base constructor has run, so that the piece ends up with this class's vtable.
  mem_store32(piece + GOBJ_VTABLE, ST14_VTABLE);
  mem_store32(piece + ST14_RECORD, 0);
  draw_item_init(c, piece + ST14_ITEM);
  mem_store32(piece + ST14_OWNER, 0);
  mem_store32(piece + ST14_ATTACH, 0);
  mem_store32(piece + ST14_TRAIL_SLOT, u32(-1));
  mem_storef(piece + ST14_TRAIL_TIME, 0.0f);
  mem_store32(piece + GOBJ_DESCRIPTOR, ST14_CLASS);
  for (u32 w = 0; w < 12; w += 4) mem_store32(piece + ST14_TRAIL_RES + w, 0);
  mem_store32(piece + ST14_LEVEL, 0);
  mem_store32(piece + ST14_WORD576, 0);
  mem_store32(piece + ST14_ENTRY, 0);
  mem_store32(piece + ST14_MODEL, 0);
  mem_store8(piece + ST14_ACTIVE, 0);
  mem_store32(piece + ST14_ACTIVATIONS, 0);
  mem_store32(piece + ST14_DEACTIVATE_COUNT, 0);
  mem_store32(piece + ST14_TRAIL_STOP_COUNT, 0);
  zero_words(piece + ST14_CENTRE, 16);
  zero_words(piece + ST14_HALF, 16);
  mem_storef(piece + ST14_RADIUS, 0.0f);
  // Zero means that no element or volume is held. The enable, disable, teardown and matrix methods
  // test these two words before using them, so they must start out cleared.
  mem_store32(piece + ST14_ELEMENT, 0);
  mem_store32(piece + ST14_VOLUME, 0);
  return piece;
}
GUEST_FUNCTION(st14_ctor, 0x165dd0)

void st14_setup(GuestContext& c, u32 piece, s32 category, s32 id) {
  // The first two words of a keyed entry are its category and id. Asking again for the pair
  // already in place, say (1, 7) over (1, 7), returns here and keeps the bounds, level and effects
  // as they are.
  const u32 current = mem_load32(piece + ST14_ENTRY);
  if (current != 0 && s32(mem_load32(current)) == category && s32(mem_load32(current + 4)) == id)
    return;
  const u32 entry = game_keytable_find(c, ST14_KEYTABLE_SLOT, category, id);
  // Must come before the test below, which reads the item resource this call sets. The table is
  // asked as well because st14_set_entry leaves the item alone when the entry has no model, so the
  // item may still hold the resource of an earlier entry.
  st14_set_entry(c, piece, entry);
  // A model that is no draw resource the run-time prepared is none: the blade's bounds.
  if (table16_find(c, entry, s32(ST14_KEY_MODEL)) == 0 ||
      mem_load32(piece + ST14_ITEM_RESOURCE) == 0) {
    // Bounds of the blade: centre and half-size between its two points. A piece without a weapon
    // record (its name, or a picked-up item's model id, found none) has no blade: the bounds of
    // a point.
    const u32 record = mem_load32(piece + ST14_RECORD);
    if (record == 0) {
      static host::DiagOnce once(16);
      if (once.take(piece))
        host::diag("[st14] weapon piece at %08x has no weapon record: no blade\n", piece);
      zero_words(piece + ST14_CENTRE, 12);
      zero_words(piece + ST14_HALF, 12);
      mem_storef(piece + ST14_RADIUS, 0.0f);
    } else {
      // Works on x, y and z in turn: blade points with x at 2 and 6 give a centre of 4 and a
      // half-size of 2.
      for (u32 k = 0; k < 12; k += 4) {
        const f32 p1 = mem_loadf(record + WREC_BLADE1 + k),
                  p2 = mem_loadf(record + WREC_BLADE2 + k);
        mem_storef(piece + ST14_CENTRE + k, fpu_mul(0.5f, fpu_add(p1, p2)));
        mem_storef(piece + ST14_HALF + k, fpu_mul(0.5f, fpu_sub(p2, p1)));
      }
      // The radius is the largest of the three half-size components, not the length of the vector:
      // (2, 0.5, 1) gives 2.
      f32 r = mem_loadf(piece + ST14_HALF);
      if (mem_loadf(piece + ST14_HALF + 4) > r) r = mem_loadf(piece + ST14_HALF + 4);
      if (mem_loadf(piece + ST14_HALF + 8) > r) r = mem_loadf(piece + ST14_HALF + 8);
      mem_storef(piece + ST14_RADIUS, r);
    }
    // st14_enable reads this flag to decide whether to take a collision volume, so setup has to
    // run before the piece is enabled. A piece with only blade bounds gets no volume.
    mem_store8(piece + ST14_NO_MODEL, 1);
  } else {
    mem_store8(piece + ST14_NO_MODEL, 0);
    draw_res_bounds(c, mem_load32(piece + ST14_ITEM_RESOURCE), piece + ST14_CENTRE,
                    piece + ST14_HALF, piece + ST14_RADIUS);
  }
  mem_store32(piece + ST14_LEVEL, 0);
  for (u32 f : {ST14_WORD576, ST14_EFFECT_A, ST14_EFFECT_B, ST14_EFFECT_SHOWN, ST14_EFFECT_HANDLE})
    mem_store32(piece + f, 0);
  // The three levels use consecutive keys, so level 2 is looked up at ST14_KEY_TRAIL + 2.
  for (u32 l = 0; l < 3; ++l)
    mem_store32(piece + ST14_TRAIL_RES + 4 * l, table16_find(c, entry, s32(ST14_KEY_TRAIL + l)));
}
GUEST_FUNCTION(st14_setup, 0x165ea0)

// A pool without a free element leaves the piece without it, and what would use it is skipped.
void st14_enable(GuestContext& c, u32 piece) {
  // A second enable would take another element and volume and overwrite the only pointers to the
  // first ones.
  if (is_enabled(c, piece) != 0) return;
  scriptable_enable(c, piece);
  const u32 e = pool188_take(c, UPDSUB_POOL);
  mem_store32(piece + ST14_ELEMENT, e);
  if (e != 0) {
    GuestFrame frame(c, 16);
    obj_set_vec3_at(c, e, 1, ST14_ELEMENT_VEC1);
    for (u32 w = 0; w < 12; w += 4) mem_store32(frame.at(w), mem_load32(ST14_ELEMENT_VEC0 + w));
    obj_set_vec3_at(c, e, 0, frame.at(0));
    pool188_attach(c, UPDSUB_POOL, e, piece, 0);
  }
  // The sphere comes from the bounds that st14_setup stored, and the piece's current matrix places
  // it. Later moves reach the volume through st14_matrix_changed.
  if (mem_load8(piece + ST14_NO_MODEL) == 0) {
    const u32 v = pool272_take(c, VOLUME_POOL);
    mem_store32(piece + ST14_VOLUME, v);
    if (v != 0) {
      for (u32 w = 0; w < 12; w += 4) {
        mem_store32(v + ST14_VOL_WORDS84 + w, mem_load32(ST14_VOLUME_WORDS84 + w));
        mem_store32(v + ST14_VOL_WORDS96 + w, mem_load32(ST14_VOLUME_WORDS96 + w));
      }
      volume_set_sphere(c, v, piece + ST14_CENTRE, mem_loadf(piece + ST14_RADIUS));
      volume_set_local_box(c, v, piece + GOBJ_MATRIX);
      pool272_attach(c, VOLUME_POOL, v, piece, 0);
    }
  }
  // An owner may have been set while the piece was disabled, or while the owner had no model
  // object. Repeating the attach with the stored index makes the link now if the model is there.
  const u32 owner = mem_load32(piece + ST14_OWNER);
  if (owner != 0) st14_attach(c, piece, owner, s32(mem_load32(piece + ST14_ATTACH)));
}
GUEST_FUNCTION(st14_enable, 0x166020)

void st14_disable(GuestContext& c, u32 piece) {
  if (is_enabled(c, piece) == 0) return;
  scriptable_disable(c, piece);
  const u32 e = mem_load32(piece + ST14_ELEMENT);
  if (e != 0) {
    // Undoes the take and attach of st14_enable in reverse order: detach first, then release.
    // Clearing the pointer afterwards keeps st14_teardown from releasing the same element again.
    pool188_detach(c, UPDSUB_POOL, e, 0);
    pool188_release(c, UPDSUB_POOL, e, 0);
    mem_store32(piece + ST14_ELEMENT, 0);
  }
  const u32 v = mem_load32(piece + ST14_VOLUME);
  if (v != 0) {
    pool272_detach(c, VOLUME_POOL, v, 0);
    pool384_release(c, VOLUME_POOL, v, 0);
    // With this word at 0, st14_matrix_changed no longer writes into a volume that has gone back
    // to the pool.
    mem_store32(piece + ST14_VOLUME, 0);
  }
  const s32 handle = s32(mem_load32(piece + ST14_EFFECT_HANDLE));
  if (handle != 0) {
    handle_release(c, handle, 0);
    mem_store32(piece + ST14_EFFECT_HANDLE, 0);
  }
}
GUEST_FUNCTION(st14_disable, 0x166180)

void st14_attach(GuestContext& c, u32 piece, u32 owner, s32 index) {
  // Owner and index are stored before the model is checked, so an owner without a model object is
  // still remembered and st14_enable can try the link again.
  mem_store32(piece + ST14_OWNER, owner);
  mem_store32(piece + ST14_ATTACH, u32(index));
  const u32 model = mem_load32(owner + ST2_LOBJ_MODEL_OBJECT);
  if (model == 0) return;
  // The index selects an entry in the owner model's resource list, and the node found there is
  // what the piece is linked to.
  const s32 node = model_obj_res_list_entry(c, model, u32(index), 0);
  obj_vcall<void>(c, piece, ST14_SLOT_LINK_NODE, owner, u32(node));
}
GUEST_FUNCTION(st14_attach, 0x166240)

void st14_set_entry(GuestContext& c, u32 piece, u32 entry) {
  // The entry is replaced even when it names no model. In that case the return below leaves the
  // previous model and item resource in place.
  mem_store32(piece + ST14_ENTRY, entry);
  const u32 v = table16_find(c, entry, s32(ST14_KEY_MODEL));
  if (v == 0) return;
  // The model is the draw resource the value's object names, asked its class first.
  const u32 resource = draw_res_named(v);
  // Keeps the resource as named, while the draw item gets it only if it is prepared. st14_set_mode
  // compares against this word, so naming the same resource again does not set the item a second
  // time.
  mem_store32(piece + ST14_MODEL, resource);
  draw_item_set_resource(c, piece + ST14_ITEM, draw_res_if_prepared(resource));
}
GUEST_FUNCTION(st14_set_entry, 0x1662a0)

void st14_set_mode(GuestContext& c, u32 piece, s32 mode) {
  // Modes other than 2 and 3 share the base model key. If the entry has nothing under the chosen
  // key, the piece goes on showing its present model.
  const u32 key = mode == 3 ? ST14_KEY_MODEL_MODE3 : mode == 2 ? ST14_KEY_MODEL_MODE2 : ST14_KEY_MODEL;
  const u32 v = table16_find(c, mem_load32(piece + ST14_ENTRY), s32(key));
  if (const u32 resource = draw_res_named(v);
      v != 0 && resource != mem_load32(piece + ST14_MODEL)) {
    mem_store32(piece + ST14_MODEL, resource);
    draw_item_set_resource(c, piece + ST14_ITEM, draw_res_if_prepared(resource));
  }
  // Modes 2 and 3 prefer effect B and fall back to A: with A = 40 and B = 0 they show 40, with B =
  // 55 they show 55. Mode 1 uses only A, and other modes show no effect.
  s32 id = 0;
  if (mode == 2 || mode == 3) {
    id = s32(mem_load32(piece + ST14_EFFECT_B));
    if (id == 0) id = s32(mem_load32(piece + ST14_EFFECT_A));
  } else if (mode == 1) {
    id = s32(mem_load32(piece + ST14_EFFECT_A));
  }
  // A record whose WREC_EFFECTS word is 0 suppresses the effect in every mode. A piece without a
  // record is not held back by this test.
  const u32 record = mem_load32(piece + ST14_RECORD);
  if (record != 0 && mem_load32(record + WREC_EFFECTS) == 0) id = 0;
  // An unchanged effect keeps running; without this return each call would release it and create
  // it anew.
  if (id == s32(mem_load32(piece + ST14_EFFECT_SHOWN))) return;
  if (mem_load32(piece + ST14_EFFECT_SHOWN) != 0) {
    handle_release(c, s32(mem_load32(piece + ST14_EFFECT_HANDLE)), 1);
    // Cleared here because the new mode may have no effect, in which case no later line writes the
    // handle.
    mem_store32(piece + ST14_EFFECT_HANDLE, 0);
  }
  if (id != 0) {
    const s32 handle = handle_create(c, id, piece + GOBJ_POSITION, piece + GOBJ_VECTOR2,
                                     mem_load32(piece + GOBJ_PROPERTY), 0, -1.0f);
    mem_store32(piece + ST14_EFFECT_HANDLE, u32(handle));
    const u32 obj = handle_get_object(c, handle);
    if (obj != 0) {
      // The 64 bytes hold one 4x4 float matrix. The helper pointer is read only after
      // obj_ensure_helpers, which has to provide it. The effect's helper is given an identity
      // matrix before the effect is told to follow the piece.
      GuestFrame frame(c, 64);
      mat4_identity(c, frame.at(0));
      obj_ensure_helpers(c, obj);
      const u32 helper = mem_load32(obj + GOBJ_XFORM_HELPER);
      cxx_vcall<void>(c, helper, ST14_HELPER_SLOT_MATRIX, frame.at(0));
      obj_vcall<void>(c, obj, ST14_EFFECT_SLOT_FOLLOW, piece);
    }
  }
  mem_store32(piece + ST14_EFFECT_SHOWN, u32(id));
}
GUEST_FUNCTION(st14_set_mode, 0x1662f0)

void st14_activate(GuestContext&, u32 piece) {
  mem_store8(piece + ST14_ACTIVE, 1);
  // Drops a stop requested earlier through st14_deactivate_soon, so that it does not carry over
  // into the new activation.
  mem_store32(piece + ST14_DEACTIVATE_COUNT, 0);
  // The slot table adds this count to the piece's address. With the driver's state count
  // unchanged, a piece at 0x1000 going from 3 to 4 changes its key from 0x1003 to 0x1004, so the
  // new swing counts as a new source even within the same second.
  mem_store32(piece + ST14_ACTIVATIONS, mem_load32(piece + ST14_ACTIVATIONS) + 1);
}
GUEST_FUNCTION(st14_activate, 0x166470)

void st14_deactivate(GuestContext& c, u32 piece) {
  // Cleared before the owner is looked at, so a piece without an owner also becomes inactive; only
  // the script event is left out.
  mem_store8(piece + ST14_ACTIVE, 0);
  const u32 owner = mem_load32(piece + ST14_OWNER);
  if (owner == 0) return;
  const u32 component = mem_load32(owner + ST2_LOBJ_COMPONENT);
  const u32 target = mem_load32(component + 4);
  if (target != 0) st20_script_event(c, target, ST14_EVENT_DEACTIVATE);
}
GUEST_FUNCTION(st14_deactivate, 0x166490)

void st14_deactivate_soon(GuestContext&, u32 piece) {
  // Only stores the count: the piece stays active and no event is sent from here.
  mem_store32(piece + ST14_DEACTIVATE_COUNT, u32(ST14_STOP_COUNT));
}
GUEST_FUNCTION(st14_deactivate_soon, 0x1664d0)

void st14_set_word432(GuestContext&, u32 piece, s32 value) {
  // Sets the level that st14_setup puts back to 0 whenever it takes a new entry. Setup loads trail
  // resources for levels 0 to 2.
  mem_store32(piece + ST14_LEVEL, u32(value));
}
GUEST_FUNCTION(st14_set_word432, 0x1666d0)

void st14_set_word576(GuestContext&, u32 piece, s32 value) {
  mem_store32(piece + ST14_WORD576, u32(value));
}
GUEST_FUNCTION(st14_set_word576, 0x1666e0)

void st14_matrix_changed(GuestContext& c, u32 piece, u32 matrix) {
  // A volume is held only while the piece is enabled and has a model, so at other times a move has
  // nothing to update here.
  const u32 v = mem_load32(piece + ST14_VOLUME);
  if (v == 0) return;
  mem_store32(v + ST14_VOL_ITEM, mem_load32(piece + GOBJ_PROPERTY));
  volume_set_local_box(c, v, matrix);
}
GUEST_FUNCTION(st14_matrix_changed, 0x1666f0)

void st14_teardown(GuestContext& c, u32 piece) {
  obj_destroy_lists(c, piece);
  // After st14_disable both pointers are already 0, and neither block below releases anything.
  const u32 e = mem_load32(piece + ST14_ELEMENT);
  if (e != 0) {
    pool188_release(c, UPDSUB_POOL, e, 0);
    mem_store32(piece + ST14_ELEMENT, 0);
  }
  const u32 v = mem_load32(piece + ST14_VOLUME);
  if (v != 0) {
    pool384_release(c, VOLUME_POOL, v, 0);
    mem_store32(piece + ST14_VOLUME, 0);
  }
}
GUEST_FUNCTION(st14_teardown, 0x166730)

void st14_native_setup(GuestContext& c, u32 piece) {
  GuestFrame frame(c, 16);
  // The first value popped is the category and the second the id; swapping the two pops would look
  // up a different entry.
  script_pop_int(c, frame.at(0));
  script_pop_int(c, frame.at(4));
  st14_setup(c, piece, s32(mem_load32(frame.at(0))), s32(mem_load32(frame.at(4))));
}
GUEST_FUNCTION(st14_native_setup, 0x1667a0)

void st14_native_set_record(GuestContext& c, u32 piece) {
  GuestFrame frame(c, 16);
  script_pop_string(c, frame.at(0));
  // Only the record pointer changes here. Blade bounds are computed in st14_setup, so the record
  // has to be set before the setup that needs it.
  mem_store32(piece + ST14_RECORD, table_find_1_by_name(c, mem_load32(frame.at(0))));
}
GUEST_FUNCTION(st14_native_set_record, 0x1667e0)

void st14_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST14_INVOKERS, ST14_MEMBERS, ST14_CLASS_NAME, ST14_METHOD_NAMES, 4);
}
GUEST_FUNCTION(st14_bind_natives, 0x166830)

}  // namespace guest
