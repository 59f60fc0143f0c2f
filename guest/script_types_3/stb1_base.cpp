// ScriptTypeBase1: the scripted prop base. Construction, initialisation from keyed table slot 3
// and its category-2 definition record (bounding box, home matrix), reset, enable and disable
// (the 188-byte element, the collision volume and the two link records held only while enabled),
// teardown and the small operations of its table.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/libc.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/sc1_links.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"

namespace guest {

namespace {

// Sets one bit of a byte field as the game does: read, clear, OR the value's bit 0 in.
void stb1_put_bit(u32 address, u32 bit, u32 value) {
  // The other seven bits survive: 0x0f with bit 2 and value 0 becomes 0x0b. Only the lowest bit of
  // the value counts, so a value of 2 clears the bit just as 0 does.
  const u8 old = mem_load8(address);
  mem_store8(address, u8((old & ~(1u << bit)) | ((value & 1u) << bit)));
}

// Copies whole words, so the size must be a multiple of 4; a size of 6 would copy 8 bytes.
void stb1_copy_quads(u32 to, u32 from, u32 bytes) {
  for (u32 w = 0; w < bytes; w += 4) mem_store32(to + w, mem_load32(from + w));
}

void stb1_health_defaults(u32 counter) {
  mem_store32(counter + HCNT_CURRENT, 0);
  mem_store32(counter + HCNT_MAXIMUM, 0);
  // Turns on the four low source bits and leaves the upper four of that byte as they were.
  for (u32 bit = 0; bit < 4; ++bit) stb1_put_bit(counter + HCNT_SOURCES, bit, 1);
  mem_store32(counter + HCNT_TYPE_MASK, 0xffffffff);
}

// Bounding box from the definition record's two corners, on the three lanes of VU0.
void stb1_box_from_record(GuestContext& c, u32 object, u32 record) {
  using namespace vu0;
  GuestFrame frame(c, 48);
  const u32 lo = frame.at(0), hi = frame.at(16), half = frame.at(32);
  for (u32 i = 0; i < 3; ++i) {
    mem_store32(lo + 4 * i, mem_load32(record + SDEF_BOX_MIN + 4 * i));
    mem_store32(hi + 4 * i, mem_load32(record + SDEF_BOX_MAX + 4 * i));
  }
  // Only the x lane holds the factor, because the two multiplies broadcast x to all three axes.
  mem_storef(half, 0.5f);
  lqc2(c, 1, lo);
  lqc2(c, 2, hi);
  lqc2(c, 3, half);
  vadd(c, XYZ, 4, 2, 1);
  vsub(c, XYZ, 5, 2, 1);
  vmulbc(c, XYZ, 4, 4, 3, BX);
  vmulbc(c, XYZ, 5, 5, 3, BX);
  sqc2(c, 4, object + STB1_BOX_CENTRE);
  sqc2(c, 5, object + STB1_BOX_HALF);
  // The radius is the largest half extent and not the half diagonal. Corners (-1, 0, -2) and (3,
  // 2, 2) give the centre (1, 1, 0), half extents (2, 1, 2) and a radius of 2.
  f32 r = lane(c, 5, 0);
  if (r < lane(c, 5, 1)) r = lane(c, 5, 1);
  if (r < lane(c, 5, 2)) r = lane(c, 5, 2);
  mem_storef(object + STB1_RADIUS, r);
}

}  // namespace

u32 stb1_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, STB1_VTABLE);
  rec24_init(c, object + STB1_LINK);
  rec56_init(c, object + STB1_LISTENER);
  mem_store32(object + STB1_WORD428, 0);
  mem_store32(object + STB1_WORD432, 0);
  mem_store32(object + STB1_WORD424, 0);
  slot8_init(c, object + STB1_HITS);
  const u32 counter = object + STB1_HEALTH;
  // The counter is set up in two stages, with its base table first and its own table after.
  // Nothing dispatches through it in between, and the second table is the one stb1_reset later
  // calls through.
  mem_store32(counter + HCNT_VTABLE, HCNT_BASE_VTABLE);
  mem_store32(counter + HCNT_CURRENT, 0);
  mem_store32(counter + HCNT_MAXIMUM, 0);
  mem_store32(counter + HCNT_VTABLE, HCNT_VTABLE_ADDR);
  for (u32 bit = 0; bit < 4; ++bit) stb1_put_bit(counter + HCNT_SOURCES, bit, 1);
  mem_store32(counter + HCNT_TYPE_MASK, 0xffffffff);
  mem_store32(object + GOBJ_DESCRIPTOR, STB1_CLASS);
  mem_store32(object + STB1_COLL_KIND, 0);
  // Clears a run of bytes with both ends included, so the loop depends on the layout: a field
  // placed between these two offsets is zeroed as well.
  for (u32 b = STB1_BYTE420; b <= STB1_GROUND_SURFACE; ++b) mem_store8(object + b, 0);
  mem_store8(object + STB1_HELD, 0);
  memset(c, object + STB1_SETTINGS, 0, STB1_SETTINGS_BYTES);
  mem_store32(object + STB1_DEF, 0);
  mem_store32(object + STB1_KEY_ENTRY, 0);
  for (u32 w = 0; w < 16; w += 4) mem_store32(object + STB1_GROUND_AT + w, 0);
  // A 0 in the element, volume and body fields means nothing is held. Disable and teardown test
  // for it before they release, so the fields must not start with stray values.
  mem_store32(object + STB1_ELEMENT, 0);
  mem_store32(object + STB1_VOLUME, 0);
  mem_store32(object + STB1_BODY, 0);
  mem_store8(object + STB1_INVULNERABLE, 0);
  mem_store8(object + STB1_REQUIRE_ACTIVE, 0);
  objlist_init(c, object + STB1_LISTENERS, object);
  objlist_free_all(c, object + STB1_LISTENERS);
  mem_store32(object + STB1_LISTENER_SIDE, 0xffffffff);
  for (u32 w = 0; w < 16; w += 4) {
    mem_store32(object + STB1_BOX_CENTRE + w, 0);
    mem_store32(object + STB1_BOX_HALF + w, 0);
  }
  mem_storef(object + STB1_RADIUS, 0.0f);
  mem_store8(object + STB1_RESTORE_HEALTH, 0);
  return object;
}
GUEST_FUNCTION(stb1_ctor, 0x190390)

// A definition that keyed table slot 3 does not hold is logged and leaves the object without a
// definition record (the game would read the id through the null entry).
void stb1_init(GuestContext& c, u32 object, s32 key1, s32 key2, s32 kind) {
  const u32 entry = game_keytable_find(c, STB1_KEYTABLE_SLOT, key1, key2);
  if (entry == 0) log_printf(c, STB1_NO_ENTRY_FORMAT, u64(s64(key1)), u64(s64(key2)));
  // Dispatched for a missing entry too, which lets the class's own operation clear its definition.
  // The operation is also what stores STB1_KEY_ENTRY, hence the read back from the object below.
  stb1_op(c, object, STB1_OP_APPLY_DEF, entry);
  const u32 held = mem_load32(object + STB1_KEY_ENTRY);
  const u32 record =
      held == 0 ? 0 : table_find(c, STB1_DEF_CATEGORY, s32(mem_load32(held + 4)));
  mem_store32(object + STB1_DEF, record);
  mem_store8(object + STB1_INVULNERABLE, 0);
  mem_store32(object + STB1_COLL_KIND, u32(kind));
  // Comes after the dispatch, so a box in the record replaces bounds that the operation may have
  // set from a model.
  if (record != 0 && mem_load8(record + SDEF_HAS_BOX) != 0) stb1_box_from_record(c, object, record);
  // The matrix held at this moment becomes the home matrix. An object placed later needs
  // stb1_save_home_matrix to make the new place its home.
  stb1_copy_quads(object + STB1_HOME, object + GOBJ_MATRIX, 64);
}
GUEST_FUNCTION(stb1_init, 0x190530)

void stb1_reset(GuestContext& c, u32 object) {
  {
    GuestFrame frame(c, 64);
    mat4_identity(c, frame.at(0));
    // Goes through obj_set_matrix with an identity built on the frame instead of writing the
    // object's matrix directly. The element, volume and body fields are not touched in this
    // function; giving those back is the work of stb1_disable or stb1_teardown.
    obj_set_matrix(c, object, frame.at(0));
  }
  stb1_op(c, object, STB1_OP_RESET_HOOK);
  mem_store32(object + STB1_COLL_KIND, 0);
  mem_store8(object + STB1_BREAKABLE, 0);
  mem_store8(object + STB1_LISTENING, 0);
  memset(c, object + STB1_SETTINGS, 0, STB1_SETTINGS_BYTES);
  cxx_vcall<void>(c, object + STB1_HEALTH, HCNT_SLOT_RESET);
  slot8_reset(c, object + STB1_HITS);
  mem_store32(object + STB1_DEF, 0);
}
GUEST_FUNCTION(stb1_reset, 0x1906a0)

void stb1_health_reset(GuestContext&, u32 counter) { stb1_health_defaults(counter); }
GUEST_FUNCTION(stb1_health_reset, 0x190720)

// An empty pool leaves the field 0 and nothing is written through it.
void stb1_enable(GuestContext& c, u32 object) {
  // Without this test a second call would take new pool entries and overwrite the only references
  // to the first ones.
  if (stb1_op<u32>(c, object, STB1_OP_IS_ENABLED) != 0) return;
  scriptable_enable(c, object);
  const u32 element = pool188_take(c, STB1_ELEMENT_POOL);
  mem_store32(object + STB1_ELEMENT, element);
  if (element != 0) {
    // The vectors lie 16 bytes apart in one table, but slot 4 is skipped: for i = 3 the vector at
    // offset 48 goes to slot 5.
    const s32 slots[5] = {1, 2, 3, 5, 6};
    for (u32 i = 0; i < 5; ++i)
      obj_set_vec3_at(c, element, slots[i], STB1_ELEMENT_VECTORS + 16 * i);
    pool188_attach(c, STB1_ELEMENT_POOL, element, object, 0);
  }
  const u32 volume = pool272_take(c, STB1_VOLUME_POOL);
  mem_store32(object + STB1_VOLUME, volume);
  if (volume != 0) {
    // Uses the box centre and radius as they are now, so the definition must have been applied
    // before the object is enabled.
    volume_set_sphere(c, volume, object + STB1_BOX_CENTRE, mem_loadf(object + STB1_RADIUS));
    volume_set_local_box(c, volume, object + GOBJ_MATRIX);
    // Two groups of three floats, copied as raw words from the game's own tables to offsets 84 and
    // 96 of the volume.
    for (u32 i = 0; i < 3; ++i) {
      mem_store32(volume + 84 + 4 * i, mem_load32(STB1_VOLUME_FLOATS_A + 4 * i));
      mem_store32(volume + 96 + 4 * i, mem_load32(STB1_VOLUME_FLOATS_B + 4 * i));
    }
    pool272_attach(c, STB1_VOLUME_POOL, volume, object, 0);
  }
  // This flag and the one below are read again by stb1_disable to decide what to unlink. Changing
  // either while the object is enabled would leave a link behind or unlink one that was never
  // attached.
  if (mem_load8(object + STB1_BREAKABLE) != 0)
    obj_link_attach_wrap(c, STB1_LINK_LIST, object + STB1_LINK, object, 0);
  if (mem_load8(object + STB1_LISTENING) != 0)
    cxx_vcall<void>(c, STB1_LINK_MANAGER, 8, object + STB1_LISTENER, object, 0u);
}
GUEST_FUNCTION(stb1_enable, 0x1907a0)

void stb1_disable(GuestContext& c, u32 object) {
  if (stb1_op<u32>(c, object, STB1_OP_IS_ENABLED) == 0) return;
  scriptable_disable(c, object);
  if (const u32 element = mem_load32(object + STB1_ELEMENT); element != 0) {
    // Detached from the object before it is released, in contrast to stb1_teardown, and the field
    // is zeroed so that the next enable starts from nothing held.
    pool188_detach(c, STB1_ELEMENT_POOL, element, 0);
    pool188_release(c, STB1_ELEMENT_POOL, element, 0);
    mem_store32(object + STB1_ELEMENT, 0);
  }
  if (const u32 volume = mem_load32(object + STB1_VOLUME); volume != 0) {
    pool272_detach(c, STB1_VOLUME_POOL, volume, 0);
    pool384_release(c, STB1_VOLUME_POOL, volume, 0);
    mem_store32(object + STB1_VOLUME, 0);
  }
  // stb1_enable does not take this body; the make-collision operation does. Releasing it here
  // means that classes which add one need no release of their own.
  stb1_release_body(c, object);
  if (mem_load8(object + STB1_BREAKABLE) != 0)
    obj_link_unlink_wrap(c, STB1_LINK_LIST, object + STB1_LINK, 0);
  if (mem_load8(object + STB1_LISTENING) != 0)
    rec56_detach(c, STB1_LINK_MANAGER, object + STB1_LISTENER, 0u);
}
GUEST_FUNCTION(stb1_disable, 0x190950)

void stb1_save_home_matrix(GuestContext&, u32 object) {
  stb1_copy_quads(object + STB1_HOME, object + GOBJ_MATRIX, 64);
}
GUEST_FUNCTION(stb1_save_home_matrix, 0x190a70, 0x191290)

void stb1_matrix_changed(GuestContext& c, u32 object, u32 matrix) {
  // The volume's box follows the matrix passed in, while the collision body only receives the
  // object's current item. With neither held, as when the object is disabled, the call does
  // nothing.
  const u32 item = mem_load32(object + GOBJ_PROPERTY);
  if (const u32 volume = mem_load32(object + STB1_VOLUME); volume != 0) {
    mem_store32(volume + CV_BUCKET, item);
    volume_set_local_box(c, volume, matrix);
  }
  if (const u32 body = mem_load32(object + STB1_BODY); body != 0) mem_store32(body + CB_ITEM, item);
}
GUEST_FUNCTION(stb1_matrix_changed, 0x190aa0)

// Released without detaching first; the link records stay as they are.
void stb1_teardown(GuestContext& c, u32 object) {
  obj_destroy_lists(c, object);
  if (const u32 element = mem_load32(object + STB1_ELEMENT); element != 0) {
    pool188_release(c, STB1_ELEMENT_POOL, element, 0);
    // Each field is zeroed right after its release, so a later teardown finds 0 and skips the
    // entry.
    mem_store32(object + STB1_ELEMENT, 0);
  }
  if (const u32 volume = mem_load32(object + STB1_VOLUME); volume != 0) {
    pool384_release(c, STB1_VOLUME_POOL, volume, 0);
    mem_store32(object + STB1_VOLUME, 0);
  }
  if (const u32 body = mem_load32(object + STB1_BODY); body != 0) {
    pool384_release(c, STB1_BODY_POOL, body, 0);
    mem_store32(object + STB1_BODY, 0);
  }
}
GUEST_FUNCTION(stb1_teardown, 0x190b00)

void stb1_select_lights(GuestContext& c, u32 object, u32 list) {
  GuestFrame frame(c, 48);
  const u32 set = frame.at(0);
  lightset_init(c, set);
  // Each list node holds the next node in its first word and the light in its second. An empty
  // list adds nothing.
  for (u32 node = mem_load32(list); node != 0; node = mem_load32(node)) {
    lightset_add_nearest(c, set, object + GOBJ_POSITION, mem_load32(node + 4), 32);
    guest_back_edge(c, 0x1911e0);
  }
  u32 mask = 0;
  const u32 count = mem_load32(set + LS_COUNT);
  // Uses at most three lights, each setting the bit numbered by the low five bits of its first
  // word. Numbers 0, 3 and 5 give 1 + 8 + 32 = 0x29, while 1 and 33 share a bit. With no lights
  // the mask is 0, and st34_draw_item passes it on with each draw.
  for (u32 i = 0; i < count && i < 3; ++i)
    mask |= 1u << (mem_load32(mem_load32(set + LS_SLOTS + 4 * i)) & 31);
  mem_store32(object + STB1_LIGHT_MASK, mask);
}
GUEST_FUNCTION(stb1_select_lights, 0x1911e0)

void stb1_advance_clock(GuestContext&, u32 object, f32 dt) {
  // The clock is the first float of the hits record, so it has no field of its own and shares that
  // record's storage.
  mem_storef(object + STB1_HITS, fpu_add(mem_loadf(object + STB1_HITS), dt));
}
GUEST_FUNCTION(stb1_advance_clock, 0x191360)

void stb1_release_body(GuestContext& c, u32 object) {
  const u32 body = mem_load32(object + STB1_BODY);
  // Callers need not check for a body first, as stb1_disable shows. The field is cleared last,
  // since detach and release both need the address.
  if (body == 0) return;
  pool384_detach(c, STB1_BODY_POOL, body, 0);
  pool384_release(c, STB1_BODY_POOL, body, 0);
  mem_store32(object + STB1_BODY, 0);
}
GUEST_FUNCTION(stb1_release_body, 0x191630)

}  // namespace guest
