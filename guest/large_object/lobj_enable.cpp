// Enabling and disabling a large object: the element, collision volume and collision body it
// takes from the world's pools, the link records it registers with the two record managers, its
// attachment objects and model children; disabling also stops its sound and effect and fires its
// pending events.
#include "guest/large_object/large_object.h"
#include "guest/model/model.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_4/st53.h"
#include "guest/sequencer/sequencer.h"
#include "guest/sound/sound.h"
#include "guest/state_classes_1/sc1_links.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace {

// Brings a large object into the world and takes it out again. Enabling takes an element and a
// collision volume from their pools, then a collision body, two manager links and the attachments
// unless a flag skips that part; disabling gives them back and clears the fields that held them. A
// zero field means nothing is held, so both directions test the handle before using it. The body
// functions also serve a separate switch, which can drop or rebuild the body while the object
// stays enabled.
constexpr u32 VOLUME_WORDS_A = 84, VOLUME_WORDS_B = 96, VOLUME_COMPONENTS = 32;
constexpr u32 BODY_SIDE_MASK = 168, BODY_ACTIVE = 164, BODY_OFFSET = 240;
constexpr u32 LINK_COMPONENT_KEY = 12;

void copy_words(u32 to, u32 from, u32 bytes) {
  for (u32 k = 0; k < bytes; k += 4) mem_store32(to + k, mem_load32(from + k));
}

void manager_call(GuestContext& c, u32 manager, u32 slot, u32 record, u32 object) {
  // Only the attach operation takes the object as an argument; for a detach the caller's object
  // value is dropped, which is why lobj_disable passes 0.
  if (slot == LO_MANAGER_SLOT_ATTACH)
    ps2_invoke<void>(c, cxx_vslot(manager, slot), manager, record, object, 0u);
  else
    ps2_invoke<void>(c, cxx_vslot(manager, slot), manager, record, 0u);
}

void for_each_attachment(GuestContext& c, u32 o, u32 slot) {
  for (u32 k = 0; k < LO_ATTACHMENT_COUNT; ++k)
    if (const u32 a = mem_load32(o + LO_ATTACHMENTS + 4 * k)) obj_vcall<void>(c, a, slot);
}

// The child count shares its byte with flag bits that lobj_enable changes, so it must be masked
// and shifted out, and that byte must not be written whole.
u32 children(u32 o) { return (mem_load8(o + LO_F495) & LO_F495_CHILDREN_MASK) >> LO_F495_CHILDREN_SHIFT; }
u32 parts(u32 o) { return (mem_load8(o + LO_F491) & LO_F491_PARTS_MASK) >> LO_F491_PARTS_SHIFT; }


}  // namespace

void lobj_enable(GuestContext& c, u32 o) {
  // An object its kind's resource never made (its initialisation said so) stays out of the world:
  // nothing updates, draws, hits or registers what was not made.
  if (lobj_unmade(o)) return;
  // Leaving here when already enabled keeps a second call from taking new pool entries over the
  // handles still held.
  if (obj_vcall<u32>(c, o, LO_SLOT_IS_ENABLED) != 0) return;
  lobj_clear_bits(o, LO_F495, 0x10);
  scriptable_enable(c, o);
  lobjlist_enabled_push(c, o);

  // An empty pool hands out 0: that element's set-up is left out.
  const u32 element = pool188_take(c, LO_POOL188);
  mem_store32(o + LO_ELEMENT, element);
  if (element != 0) {
    // Vectors 2 to 5 come from four consecutive 16-byte slots: i = 2 reads offset 0, i = 5 reads
    // offset 48.
    for (u32 i = 2; i <= 5; ++i) obj_set_vec3_at(c, element, s32(i), LO_ENABLE_VECTORS + 16 * (i - 2));
    pool188_attach(c, LO_POOL188, element, o, 0);
  }
  const u32 volume = pool272_take(c, LO_POOL272);
  // Stored before the test, so an empty pool leaves 0 here and lobj_disable has nothing to
  // release.
  mem_store32(o + LO_VOLUME, volume);
  if (volume != 0) {
    copy_words(volume + VOLUME_WORDS_A, LO_VOLUME_VECTORS, 12);
    copy_words(volume + VOLUME_WORDS_B, LO_VOLUME_VECTORS + 16, 12);
    const u32 model = mem_load32(o + LO_MODEL);
    GuestFrame frame(c, 32);
    if (model != 0) {
      // The scratch frame holds two 16-byte vectors, at 0 and 16, which the model's box operation
      // receives with the object's matrix and which then define the volume.
      mo_vcall<void>(c, model, LO_MODEL_SLOT_BOX, o + LO_MATRIX, frame.at(0), frame.at(16));
      volume_set_box(c, volume, frame.at(0), frame.at(16));
    } else {
      // Without a model the volume becomes a sphere of radius 0 about a zero centre, with its
      // local box taken from the object's matrix.
      for (u32 k = 0; k < 16; k += 4) mem_store32(frame.at(0) + k, 0);
      volume_set_sphere(c, volume, frame.at(0), 0.0f);
      volume_set_local_box(c, volume, o + LO_MATRIX);
    }
    pool272_attach(c, LO_POOL272, volume, o, 0);
    if (registry_active_by_object(c, o) != 0) rec_comp2_init(c, volume, 0);
    rec_comp2_set_b70(c, volume + VOLUME_COMPONENTS, mem_load8(o + LO_VOLUME_BYTE));
  }
  // The element and volume above exist even when this flag is set; only the body, links and
  // attachments are skipped. lobj_disable tests the same bit, so changing it while the object is
  // enabled would unbalance the two.
  if ((mem_load8(o + LO_F493) & LO_F493_SKIP_WORLD) == 0) {
    lobj_body_create(c, o, mem_load32(o + LO_DEFINITION));
    copy_words(o + LO_LINK11_VECTOR, LO_LINK_VECTOR, 12);
    manager_call(c, LO_MANAGER11, LO_MANAGER_SLOT_ATTACH, o + LO_LINK11, o);
    mem_store32(o + LO_LINK_RECORD_COPY, mem_load32(o + LO_TARGET_LINK));
    const u32 d = mem_load32(o + LO_DEFINITION);
    // An object without a definition counts as side 0, and lobj_body_create has given it no body.
    mem_store32(o + LO_SIDE, d != 0 ? mem_load32(d + LODEF_SIDE) : 0);
    manager_call(c, LO_MANAGER12, LO_MANAGER_SLOT_ATTACH, o + LO_LINK12, o);
    for_each_attachment(c, o, 60);
    lobj_set_bits(o, LO_F488, 0x08);
    lobj_set_bits(o, LO_F495, 0x01);
    lobj_clear_bits(o, LO_F488, 0x70);
    lobj_clear_bits(o, LO_F489, 0x18);
    mem_store32(o + LO_MODE_WORD, 0);
    if (const u32 link = mem_load32(o + LO_TARGET_LINK)) mem_store32(link + LO_TARGET_LINK_WORD32, 0);
  }
  // Children follow the object whether or not the world part was skipped. The count is read again
  // on each pass.
  for (u32 i = 0; i < children(o); ++i)
    attobj_enable(c, mem_load32(o + LO_CHILDREN + 4 * i));
}
GUEST_FUNCTION(lobj_enable, 0x16aed0)

void lobj_disable(GuestContext& c, u32 o) {
  if (obj_vcall<u32>(c, o, LO_SLOT_IS_ENABLED) == 0) return;
  seq_reset_named(c, mem_load32(o + LO_NAME));
  scriptable_disable(c, o);
  lobjlist_enabled_remove(c, o);
  if (const u32 e = mem_load32(o + LO_ELEMENT)) {
    // Detach comes before release, while the element is still held; zeroing the field afterwards
    // prevents a second release.
    pool188_detach(c, LO_POOL188, e, 0);
    pool188_release(c, LO_POOL188, e, 0);
    mem_store32(o + LO_ELEMENT, 0);
  }
  if (const u32 v = mem_load32(o + LO_VOLUME)) {
    pool272_detach(c, LO_POOL272, v, 0);
    pool384_release(c, LO_POOL272, v, 0);
    mem_store32(o + LO_VOLUME, 0);
  }
  if (obj_find_component(c, o, LINK_COMPONENT_KEY) != 0)
    rec56_detach(c, LO_MANAGER12, o + LO_LINK12, 0);
  if ((mem_load8(o + LO_F493) & LO_F493_SKIP_WORLD) == 0) {
    lobj_body_remove(c, o);
    manager_call(c, LO_MANAGER11, LO_MANAGER_SLOT_DETACH, o + LO_LINK11, 0);
    // The object's own two disable operations run before the queue is flushed. Handlers fired by
    // the flush therefore find the element, volume and body already gone, but the attachments not
    // yet told to stop. Entries of the kept kind stay queued.
    obj_vcall<void>(c, o, LO_SLOT_DISABLE_A);
    obj_vcall<void>(c, o, LO_SLOT_DISABLE_B);
    lobj_events_flush(c, o);
    for_each_attachment(c, o, 64);
    for (u32 i = 0; i < parts(o); ++i) lobj_part_off(c, mem_load32(o + LO_ATTACHED_PARTS + 4 * i));
    mem_store32(o + LO_GROUP, 0);
    mem_store32(o + LO_WORD208, 0);
    mem_store32(o + LO_WORD252, 0);
  }
  if (const u32 h = mem_load32(o + LO_SOUND)) {
    // The key-off needs the handle, so it precedes the release, which is given the address of the
    // field instead. The effect below is released by handle and its field is cleared here.
    sound_key_off(c, h);
    sound_release(c, o + LO_SOUND);
  }
  if (const u32 h = mem_load32(o + LO_GROUND_EFFECT)) {
    handle_release(c, s32(h), 1);
    mem_store32(o + LO_GROUND_EFFECT, 0);
  }
  for (u32 i = 0; i < children(o); ++i)
    attobj_disable(c, mem_load32(o + LO_CHILDREN + 4 * i));
}
GUEST_FUNCTION(lobj_disable, 0x16b280)

void lobj_body_create(GuestContext& c, u32 o, u32 d) {
  if (d == 0) return;
  // The old value of the body field is overwritten without a release, so a caller must make sure
  // no body is held.
  const u32 body = pool384_take(c, LO_POOL384);
  mem_store32(o + LO_BODY, body);
  if (body == 0) return;  // an empty pool leaves the object without a body
  // The horizontal radius is the largest of three definition values, and the vertical one is never
  // smaller than it. With 1.0, 1.5 and 2.0, rxy is 2.0; a second reach of 3.0 makes rz 3.0, while
  // 1.0 leaves it at 2.0.
  const f32 rxy = fpu_max(fpu_max(mem_loadf(d + LODEF_RADIUS), mem_loadf(d + LODEF_BODY_RADIUS)),
                          mem_loadf(d + LODEF_REACH_A));
  const f32 rz = fpu_max(rxy, mem_loadf(d + LODEF_REACH_B));
  coll_shape_set_spheroid(c, body, rxy, rz);
  mem_storef(body + BODY_OFFSET, 0.0f);
  mem_storef(body + BODY_OFFSET + 4, 0.0f);
  // The height is moved as a raw word, which keeps its float bits, and gives the offset (0, 0,
  // height, 0).
  mem_store32(body + BODY_OFFSET + 8, mem_load32(d + LODEF_HEIGHT));
  mem_storef(body + BODY_OFFSET + 12, 0.0f);
  const s32 side = s32(mem_load32(d + LODEF_SIDE));
  // Each side gets one bit: side 0 gives 1, side 1 gives 2, and any other value gives 4.
  mem_store32(body + BODY_SIDE_MASK, side == 0 ? 1 : side == 1 ? 2 : 4);
  mem_store8(body + BODY_ACTIVE, 1);
  pool384_attach(c, LO_POOL384, body, o, 0);
}
GUEST_FUNCTION(lobj_body_create, 0x17a7e0)

void lobj_body_remove(GuestContext& c, u32 o) {
  const u32 body = mem_load32(o + LO_BODY);
  if (body == 0) return;
  pool384_detach(c, LO_POOL384, body, 0);
  pool384_release(c, LO_POOL384, body, 0);
  mem_store32(o + LO_BODY, 0);
}
GUEST_FUNCTION(lobj_body_remove, 0x179620)

void lobj_body_switch(GuestContext& c, u32 o, u32 off, u32 word) {
  // A body already there goes back first, so switching on twice leaves no element behind.
  lobj_body_remove(c, o);
  // A nonzero `off` leaves the object without a body. The value is stored too, and dmg_kill reads
  // it: the slow-motion focus starts only while it is 0.
  if (off == 0) lobj_body_create(c, o, mem_load32(o + LO_DEFINITION));
  mem_store32(o + LO_SWITCH_VALUE, off);
  mem_store32(o + LO_SWITCH_WORD, word);
}
GUEST_FUNCTION(lobj_body_switch, 0x17a750)

}  // namespace guest
