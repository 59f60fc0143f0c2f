// The objects a large object owns and places on itself: up to eight effect objects started at
// random by level, up to two attached parts switched on and off, up to two model children hung on
// points of its model; the attached part class and the parts record.
#include "guest/draw_methods/draw_items.h"
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_4/st53.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"

namespace guest {
namespace {

// Each add function tests the room in its list, allocates from the heap, constructs and sets up
// the new object, and only then appends it, so a full list or a spent heap leaves the owner
// unchanged. The lists are fixed arrays inside the owner, and their counts are bit fields that
// share flag bytes with other bits. An attached part is placed when it is added but is hung on the
// model only by lobj_part_on, which also creates its effect; a child is hung at once. Effect
// objects are listed idle, and lobj_go464_start_random later picks one to start.
constexpr u32 LOPART_ZEROED[] = {60, 64, 72, 148};

// The mask is in place within the byte, not shifted down: with mask 0x0c and shift 2, a byte of
// 0x0b yields (0x0b & 0x0c) >> 2 = 2.
u32 count_of(u32 o, u32 byte, u8 mask, u8 shift) { return (mem_load8(o + byte) & mask) >> shift; }
// Appends `item` to a list whose count is a bit field of a flag byte (other bits kept).
void append(u32 o, u32 list, u32 byte, u8 mask, u8 shift, u32 item) {
  // The old count is also the index of the free slot. There is no limit test here, so callers must
  // compare the count with the list's capacity first; the final mask only keeps a carry out of the
  // neighbouring bits.
  const u32 n = count_of(o, byte, mask, shift);
  mem_store32(o + list + 4 * n, item);
  mem_store8(o + byte, u8((mem_load8(o + byte) & ~mask) | (((n + 1) << shift) & mask)));
}

u32 keyed_resource(GuestContext& c, s32 k1, s32 k2) {
  // A negative key means that no resource is wanted, and the lookup is skipped. Callers go on with
  // 0, so a part can exist without a resource.
  return k1 >= 0 && k2 >= 0 ? game_keytable_find(c, LO_RESOURCE_SLOT, k1, k2) : 0;
}

// The local placement: the Euler angles turned into a matrix whose translation is the offset.
void place_locally(GuestContext& c, u32 object, u32 offset, u32 angles) {
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  mat4_identity(c, m);
  mat4_prerotate_euler(c, m, mem_loadf(angles), mem_loadf(angles + 4), mem_loadf(angles + 8));
  // The translation is the fourth row, bytes 48 to 59; the word at 60 keeps its value from the
  // steps before.
  for (u32 k = 0; k < 12; k += 4) mem_store32(m + 48 + k, mem_load32(offset + k));
  // The link helper must be there before it is followed to the placer, so this call comes ahead of
  // the loads.
  obj_ensure_helpers(c, object);
  const u32 placer = mem_load32(mem_load32(object + GOBJ_LINK_HELPER) + LO_HELPER_OBJECT);
  cxx_vcall<void>(c, placer, LO_PLACER_SLOT_LOCAL, m);
}

// Hangs `object` on point `index` of the owner's model.
void hang_on_model(GuestContext& c, u32 object, u32 owner, u32 index) {
  // Only the owner's helpers are ensured below. The object's own must exist already: lobj_part_on
  // ensures them just before, and lobj_child_attach gets them through place_locally.
  const u32 placer = mem_load32(mem_load32(object + GOBJ_LINK_HELPER) + LO_HELPER_OBJECT);
  obj_ensure_helpers(c, owner);
  const u32 anchor = mem_load32(mem_load32(owner + GOBJ_LINK_HELPER) + LO_HELPER_OBJECT);
  const s32 point = model_obj_res_list_entry(c, mem_load32(owner + LO_MODEL), index, 0);
  cxx_vcall<void>(c, placer, LO_PLACER_SLOT_HANG, anchor, u32(point));
}

}  // namespace

void lobj_go464_add(GuestContext& c, u32 o, u32 p1, u32 p2, u32 p3, u32 p4, u32 p5, u32 p6, u32 p7) {
  if (count_of(o, LO_F491, LO_F491_GO464_MASK, LO_F491_GO464_SHIFT) >= LO_GO464_MAX) return;
  u32 g = heap_alloc(c, LO_GO464_BYTES);
  if (g == 0) return;  // nothing to set up or list
  g = go464_ctor(c, g);
  GuestFrame frame(c, 16);
  mem_store32(frame.at(0), p7);  // the set-up's ninth argument, on the stack
  go464_setup(c, g, o, s32(p1), s32(p2), s32(p3), p4, p5, s32(p6));
  append(o, LO_GO464, LO_F491, LO_F491_GO464_MASK, LO_F491_GO464_SHIFT, g);
}
GUEST_FUNCTION(lobj_go464_add, 0x16a450)

u32 lobj_go464_start_random(GuestContext& c, u32 o, u32 level_bits) {
  u32 candidates[LO_GO464_MAX];
  u32 n = 0;
  for (u32 i = 0; i < count_of(o, LO_F491, LO_F491_GO464_MASK, LO_F491_GO464_SHIFT); ++i) {
    const u32 g = mem_load32(o + LO_GO464 + 4 * i);
    // An effect object whose state is not 0 is passed over, so the draw is among the idle ones
    // only.
    if (mem_load32(g + LO_GO464_STATE) != 0) continue;
    bool admitted = false;
    // The admitted kinds are nested by the level bits. A level of 0x40000 meets the masks of kinds
    // 1 and 2 but not 0x80000, so kinds 0, 1 and 2 may start and kind 3 may not; with none of the
    // three bits set only kind 0 is left.
    switch (mem_load32(g + LO_GO464_KIND)) {
      case 0: admitted = true; break;
      case 1: admitted = (level_bits & 0xe0000) != 0; break;
      case 2: admitted = (level_bits & 0xc0000) != 0; break;
      case 3: admitted = (level_bits & 0x80000) != 0; break;
      default: break;
    }
    if (admitted && n < LO_GO464_MAX) candidates[n++] = g;
  }
  if (n == 0) return 0;
  // The cast keeps the remainder in 0 to n - 1 whatever the sign of the random number, and n is
  // not 0 here. With three candidates a draw of 7 picks index 1.
  const u32 r = u32(rand(c)) % n;
  go464_start(c, candidates[r]);
  return 1;
}
GUEST_FUNCTION(lobj_go464_start_random, 0x16a570)

void lobj_attached_part_add(GuestContext& c, u32 o, s32 k1, s32 k2, u32 effect, u32 index, u32 offset,
                            u32 angles) {
  if (count_of(o, LO_F491, LO_F491_PARTS_MASK, LO_F491_PARTS_SHIFT) >= 2) return;
  const u32 res = keyed_resource(c, k1, k2);
  const u32 p = heap_alloc(c, LAP_BYTES);
  if (p == 0) return;  // the heap is spent: no part is made or listed
  lobj_attached_part_ctor(c, p);
  lobj_part_setup(c, p, res, index);
  // Has to follow lobj_part_setup, which clears the effect id.
  mem_store32(p + LAP_EFFECT_ID, effect);
  str_dup_alloc(c, p, LO_PART_NAME);
  place_locally(c, p, offset, angles);
  append(o, LO_ATTACHED_PARTS, LO_F491, LO_F491_PARTS_MASK, LO_F491_PARTS_SHIFT, p);
}
GUEST_FUNCTION(lobj_attached_part_add, 0x16a6e0)

void lobj_attached_part_switch(GuestContext& c, u32 o, u32 on, s32 index) {
  const s32 count = s32(count_of(o, LO_F491, LO_F491_PARTS_MASK, LO_F491_PARTS_SHIFT));
  // An index past the list is ignored, while a negative one passes this test and switches every
  // listed part.
  if (index >= count) return;
  auto one = [&](u32 part) {
    if (on != 0)
      lobj_part_on(c, part, o);
    else
      lobj_part_off(c, part);
  };
  if (index >= 0) {
    one(mem_load32(o + LO_ATTACHED_PARTS + 4 * u32(index)));
    return;
  }
  for (u32 j = 0; j < count_of(o, LO_F491, LO_F491_PARTS_MASK, LO_F491_PARTS_SHIFT); ++j)
    one(mem_load32(o + LO_ATTACHED_PARTS + 4 * j));
}
GUEST_FUNCTION(lobj_attached_part_switch, 0x16a840)

void lobj_child_attach(GuestContext& c, u32 o, s32 k1, s32 k2, u32 index, u32 offset, u32 angles) {
  if (count_of(o, LO_F495, LO_F495_CHILDREN_MASK, LO_F495_CHILDREN_SHIFT) >= 2) return;
  const u32 res = keyed_resource(c, k1, k2);
  u32 child = heap_alloc(c, SMALLCHILD_BYTES);
  if (child == 0) return;  // the heap is spent: no child is made or listed
  child = attobj_ctor(c, child);
  attobj_init_from_record(c, child, res);
  str_dup_alloc(c, child, LO_CHILD_NAME);
  // Must precede hang_on_model, which relies on the helpers ensured in here.
  place_locally(c, child, offset, angles);
  hang_on_model(c, child, o, index);
  append(o, LO_CHILDREN, LO_F495, LO_F495_CHILDREN_MASK, LO_F495_CHILDREN_SHIFT, child);
}
GUEST_FUNCTION(lobj_child_attach, 0x16a920)

u32 lobj_attached_part_ctor(GuestContext& c, u32 p) {
  obj_constructor(c, p);
  // Stored after the base constructor has run, so that the part's own table is the one that stays.
  mem_store32(p + LO_VTABLE, LAP_VTABLE);
  draw_item_init(c, p + LAP_DRAW_ITEM);
  mem_store32(p + LO_DESCRIPTOR, LAP_CLASS);
  mem_store32(p + LAP_RESOURCE, 0);
  return p;
}
GUEST_FUNCTION(lobj_attached_part_ctor, 0x17afd0)

void lobj_part_setup(GuestContext& c, u32 p, u32 res, u32 index) {
  if (res != 0) {
    u32 entry = table16_find(c, res, LAP_KEY_PRIMARY);
    if (entry == 0) entry = table16_find(c, res, LAP_KEY_FALLBACK);
    // Stored even when both keys miss; lobj_part_draw takes the 0 as nothing to draw.
    mem_store32(p + LAP_RESOURCE, entry);
    // Data that is no draw resource the run-time prepared is none: the part draws nothing.
    if (entry != 0)
      draw_item_set_resource(c, p + LAP_DRAW_ITEM, draw_res_held(entry));
  }
  mem_store32(p + LAP_INDEX, index);
  mem_store8(p + LAP_ON, 0);
  mem_store32(p + LAP_EFFECT_ID, 0);
  mem_store32(p + LAP_EFFECT, 0);
}
GUEST_FUNCTION(lobj_part_setup, 0x17b020)

void lobj_part_on(GuestContext& c, u32 p, u32 owner) {
  // A part that is already on keeps its effect; without this test a repeated call would release
  // and recreate it.
  if (mem_load8(p + LAP_ON) != 0) return;
  mem_store8(p + LAP_ON, 1);
  obj_ensure_helpers(c, p);
  hang_on_model(c, p, owner, mem_load32(p + LAP_INDEX));
  // A handle still held is let go before the field is reused, so the part holds one effect at
  // most. An effect id of 0 then leaves the field at 0.
  if (const u32 h = mem_load32(p + LAP_EFFECT)) handle_release(c, s32(h), 1);
  mem_store32(p + LAP_EFFECT, 0);
  if (const u32 id = mem_load32(p + LAP_EFFECT_ID))
    mem_store32(p + LAP_EFFECT, u32(handle_create(c, s32(id), p + LO_POSITION, p + LO_ROTATION,
                                                  mem_load32(p + LO_WORLD_ITEM), 0, -1.0f)));
}
GUEST_FUNCTION(lobj_part_on, 0x17b190)

void lobj_part_off(GuestContext& c, u32 p) {
  // Pairs with the test in lobj_part_on: hanging and effect are undone once for each time the part
  // was switched on.
  if (mem_load8(p + LAP_ON) == 0) return;
  mem_store8(p + LAP_ON, 0);
  obj_vcall<void>(c, p, LO_PLACER_SLOT_LOCAL, 0u);
  if (const u32 h = mem_load32(p + LAP_EFFECT)) handle_release(c, s32(h), 0);
  mem_store32(p + LAP_EFFECT, 0);
}
GUEST_FUNCTION(lobj_part_off, 0x17b2a0)

void lobj_parts_init(GuestContext& c, u32 parts, u32 owner) {
  mem_store32(parts + LOPARTS_OWNER, owner);
  mem_store32(parts + LOPARTS_WORD8, 0);
  mem_store32(parts + LOPARTS_WORD12, 0);
  const u32 array = heap_alloc(c, 4 * LOPART_COUNT);
  mem_store32(parts + LOPARTS_ARRAY, array);
  if (array == 0) return;
  for (u32 k = 0; k < LOPART_COUNT; ++k) {
    const u32 part = heap_alloc(c, LOPART_BYTES);
    if (part != 0)
      for (u32 f : LOPART_ZEROED) mem_store32(part + f, 0);
    // A part the heap could not give is stored as 0, so the array has no unset slots and readers
    // must test each entry.
    mem_store32(array + 4 * k, part);
  }
}
GUEST_FUNCTION(lobj_parts_init, 0x17b330)

u32 lobj_parts_reset(GuestContext&, u32 parts) {
  // The array pointer is not touched and nothing is freed here.
  for (u32 f : {LOPARTS_OWNER, LOPARTS_WORD8, LOPARTS_WORD12}) mem_store32(parts + f, 0);
  return parts;
}
GUEST_FUNCTION(lobj_parts_reset, 0x17b310, 0x2209c0)

}  // namespace guest
