// ScriptType26: a game object carrying a model object, a 188-byte pool element and a collision
// volume boxed about its position while enabled, the mask of its nearest lights, and handles of
// pooled records that follow its matrix.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/pooled_records/softbody.h"
#include "guest/script/script.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "runtime/host/diag.h"

namespace guest {
namespace {

// The volume's box: the position plus the two offsets (x, y and z).
void st26_box(GuestContext& c, u32 object, u32 volume) {
  using namespace coll_vec;
  GuestFrame frame(c, 32);
  const V3 p = load(object + GOBJ_POSITION);
  store4(frame.at(0), add(p, load(object + ST26_BOX_MIN)), 0.0f);
  store4(frame.at(16), add(p, load(object + ST26_BOX_MAX)), 0.0f);
  volume_set_box(c, volume, frame.at(0), frame.at(16));
}

}  // namespace

u32 st26_ctor(GuestContext& c, u32 object) {
  obj_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST26_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST26_CLASS);
  str_dup_alloc(c, object, ST26_NAME);
  mem_store32(object + ST26_MODEL, 0);
  for (u32 i = 0; i < ST26_HANDLE_SLOTS; ++i) mem_store32(object + ST26_HANDLES + 4 * i, u32(-1));
  for (u32 i = 0; i < ST26_UNUSED_SLOTS; ++i)
    mem_store32(object + ST26_UNUSED_HANDLES + 4 * i, u32(-1));
  mem_store32(object + ST26_UNUSED_WORD, 0);
  mem_store32(object + ST26_ELEMENT, 0);
  mem_store32(object + ST26_VOLUME, 0);
  mem_store8(object + ST26_HELD, 0);
  return object;
}
GUEST_FUNCTION(st26_ctor, 0x160a80)

// The model loads its resources from the four arguments; its eleven further arguments go in the
// outgoing stack slots, the tenth pointing at a zeroed block of this frame. A model object the
// heap refuses leaves the object without a model: nothing of it is loaded, bound, advanced, posed
// or drawn.
void st26_setup(GuestContext& c, u32 object, u32 r1, u32 r2, u32 r3, u32 r4) {
  const u32 model = model_obj_create(c, 0, object);
  mem_store32(object + ST26_MODEL, model);
  if (model != 0) {
    mo_attach(c, model, object);
    GuestFrame frame(c, 8 * ST26_LOAD_STACK_WORDS + ST26_LOAD_BLOCK_BYTES);
    const u32 block = frame.at(8 * ST26_LOAD_STACK_WORDS);
    for (u32 i = 0; i < ST26_LOAD_STACK_WORDS; ++i)
      mem_store64(frame.at(8 * i), i == ST26_LOAD_BLOCK_SLOT ? block : 0);
    for (u32 w = 0; w < ST26_LOAD_BLOCK_BYTES; w += 4) mem_store32(block + w, 0);
    mo_vcall<void>(c, model, ST26_MODEL_SLOT_LOAD, r1, r2, r3, r4, 0u, 0u, 0u);
  } else {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[st26] object at %08x: no room on the heap for its model object\n", object);
  }
  obj_ensure_helpers(c, object);
  model_obj_bind_matrices(c, model, mem_load32(object + GOBJ_XFORM_HELPER));
  mem_store32(object + ST26_HANDLE_COUNT, 0);
  mem_store8(object + ST26_FLAG704, 0);
}
GUEST_FUNCTION(st26_setup, 0x160b60)

// A pool with no element left leaves its field 0: nothing is configured or attached.
void st26_enable(GuestContext& c, u32 object) {
  if (mem_load8(object + ST26_HELD) != 0) return;
  element_take_loaded(c, object, ST26_ELEMENT,
                      {{{1, ST26_ELEMENT_VEC1}, {2, ST26_ELEMENT_VEC2}, {6, ST26_ELEMENT_VEC6}}});
  const u32 volume = pool272_take(c, VOLUME_POOL);
  mem_store32(object + ST26_VOLUME, volume);
  if (volume != 0) {
    volume_load_constants(volume, ST26_VOLUME_FLOATS, ST26_VOLUME_WORDS);
    st26_box(c, object, volume);
    pool272_attach(c, VOLUME_POOL, volume, object, 0);
  }
  mem_store8(object + ST26_HELD, 1);
}
GUEST_FUNCTION(st26_enable, 0x160c90)

void st26_disable(GuestContext& c, u32 object) {
  if (mem_load8(object + ST26_HELD) == 0) return;
  if (const u32 e = mem_load32(object + ST26_ELEMENT); e != 0) {
    pool188_detach(c, UPDSUB_POOL, e, 0);
    pool188_release(c, UPDSUB_POOL, e, 0);
    mem_store32(object + ST26_ELEMENT, 0);
  }
  if (const u32 v = mem_load32(object + ST26_VOLUME); v != 0) {
    pool272_detach(c, VOLUME_POOL, v, 0);
    pool384_release(c, VOLUME_POOL, v, 0);
    mem_store32(object + ST26_VOLUME, 0);
  }
  mem_store8(object + ST26_HELD, 0);
}
GUEST_FUNCTION(st26_disable, 0x160dd0)

void st26_teardown(GuestContext& c, u32 object) {
  obj_destroy_lists(c, object);
  if (const u32 e = mem_load32(object + ST26_ELEMENT); e != 0) {
    pool188_release(c, UPDSUB_POOL, e, 0);
    mem_store32(object + ST26_ELEMENT, 0);
  }
  if (const u32 v = mem_load32(object + ST26_VOLUME); v != 0) {
    pool384_release(c, VOLUME_POOL, v, 0);
    mem_store32(object + ST26_VOLUME, 0);
  }
}
GUEST_FUNCTION(st26_teardown, 0x160e80)

void st26_sync_attached_records(GuestContext& c, u32 object) {
  for (s32 i = 0; i < s32(mem_load32(object + ST26_HANDLE_COUNT)); ++i) {
    const s32 handle = s32(mem_load32(object + ST26_HANDLES + 4 * u32(i)));
    if (handle != -1)
      rec_handle_set_transform(c, handle, object + ST26_REST, object + GOBJ_MATRIX, 0);
    guest_back_edge(c, 0x160ef0);
  }
}
GUEST_FUNCTION(st26_sync_attached_records, 0x160ef0)

void st26_push_lights(GuestContext& c, u32 object, u32 x, u32 y) {
  mo_vcall<void>(c, mem_load32(object + ST26_MODEL), ST26_MODEL_SLOT_DRAW, x,
                 mem_load32(object + ST26_LIGHTS), y);
}
GUEST_FUNCTION(st26_push_lights, 0x160f70)

void st26_collect_lights(GuestContext& c, u32 object, u32 list) {
  mem_store32(object + ST26_LIGHTS, nearest_light_mask(c, object + GOBJ_POSITION, list, 0x160f90));
}
GUEST_FUNCTION(st26_collect_lights, 0x160f90)

void st26_save_rest_matrix(GuestContext&, u32 object) {
  for (u32 w = 0; w < 64; w += 4) mem_store32(object + ST26_REST + w, mem_load32(object + GOBJ_MATRIX + w));
}
GUEST_FUNCTION(st26_save_rest_matrix, 0x16103c)

void st26_refresh(GuestContext& c, u32 object) {
  mo_vcall<void>(c, mem_load32(object + ST26_MODEL), ST26_MODEL_SLOT_ADVANCE, 0u);
  const u32 volume = mem_load32(object + ST26_VOLUME);
  if (volume == 0) return;
  mem_store32(volume + ST27_VOL_ITEM, mem_load32(object + GOBJ_PROPERTY));
  st26_box(c, object, volume);
}
GUEST_FUNCTION(st26_refresh, 0x161070)

// A model object without an instance (or none at all) holds no records.
void st26_sync_model_records(GuestContext& c, u32 object) {
  const u32 model = mem_load32(object + ST26_MODEL);
  const u32 instance = model_obj_get_instance(c, model);
  const s32 n = instance == 0 ? 0 : s32(mem_load32(instance + MINST_HANDLE_COUNT));
  for (s32 i = 0; i < n; ++i) {
    const u32 record = rec_handle_resolve(c, s32(mem_load32(instance + MINST_HANDLES + 4 * u32(i))));
    if (record != 0) rec_set_transform(c, record, object + GOBJ_MATRIX, object + GOBJ_MATRIX, 0, 0);
    guest_back_edge(c, 0x1610f0);
  }
  mo_vcall<void>(c, model, ST26_MODEL_SLOT_POSE);
}
GUEST_FUNCTION(st26_sync_model_records, 0x1610f0)

}  // namespace guest
