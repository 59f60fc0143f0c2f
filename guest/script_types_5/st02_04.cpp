// ScriptType02, ScriptType03 and ScriptType04 over the controlled object.
#include "guest/script_types_5/st02_04.h"

#include "guest/controlled_objects/co_lifecycle.h"
#include "guest/controlled_objects/co_update.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_actions.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/native_args.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"

namespace guest {
namespace st02_04_detail {

// Indexed by part number, so the loops and the script slots reach the two pointers the same way: 0
// gives offset 4816, 1 gives 4820, the first words past the ControlledObject's bytes. If
// ST03_PART_COUNT grows, add an offset here too, since an entry left out is zero and would address
// the object's own first word.
constexpr u32 ST0X_PART_FIELDS[ST03_PART_COUNT] = {ST03_PART0, ST03_PART1};

// Shared by the three constructors. The base constructor runs first, so the class's table and
// descriptor are written last and replace whatever it put in those two words.
u32 st0x_ctor(GuestContext& c, u32 object, u32 vtable, u32 descriptor) {
  cobj_ctor(c, object);
  mem_store32(object + GOBJ_VTABLE, vtable);
  mem_store32(object + GOBJ_DESCRIPTOR, descriptor);
  return object;
}

// A part whose allocation failed is left alone, as an idle one is.
u32 st03_part(u32 object, u32 i) { return mem_load32(object + ST0X_PART_FIELDS[i]); }
// Reads through the pointer without a test, so the caller must have ruled out 0; the two
// predicates below do that first.
s32 st03_part_state(u32 part) { return s32(mem_load32(part + GO464_STATE)); }
bool st03_part_in(u32 part, s32 state) { return part != 0 && st03_part_state(part) == state; }
// Busy means any state but finished, so an attached part is busy as well. A part of 0 is not busy,
// which lets update, draw and start skip it with this one test.
bool st03_part_busy(u32 part) { return part != 0 && st03_part_state(part) != GO464_FINISHED; }
// The slot comes from a script and is signed: only 0 and 1 pass. The test must come before the
// cast to u32, where -1 would become 4294967295 and index far outside the offsets.
bool st03_slot_ok(s32 slot) { return slot >= 0 && slot < s32(ST03_PART_COUNT); }

}  // namespace st02_04_detail

using namespace st02_04_detail;

// ---- construction and binders ----

u32 st02_ctor(GuestContext& c, u32 object) { return st0x_ctor(c, object, ST02_VTABLE, ST02_CLASS); }
GUEST_FUNCTION(st02_ctor, 0x2c7180)
GUEST_TABLE_PARENT(ST02_VTABLE, COB_VTABLE_ADDRESS);

// The parts are made by the init; until then the object has none (a native may be called on an
// object that was never initialised).
u32 st03_ctor(GuestContext& c, u32 object) {
  st0x_ctor(c, object, ST03_VTABLE, ST03_CLASS);
  // 0 is the mark for "no part" that every later access tests, so the words must not keep what the
  // memory held before.
  for (u32 i = 0; i < ST03_PART_COUNT; ++i) mem_store32(object + ST0X_PART_FIELDS[i], 0);
  return object;
}
GUEST_FUNCTION(st03_ctor, 0x2c6520)
GUEST_TABLE_PARENT(ST03_VTABLE, COB_VTABLE_ADDRESS);

u32 st04_ctor(GuestContext& c, u32 object) { return st0x_ctor(c, object, ST04_VTABLE, ST04_CLASS); }
GUEST_FUNCTION(st04_ctor, 0x2c7c70)
GUEST_TABLE_PARENT(ST04_VTABLE, COB_VTABLE_ADDRESS);

void st02_bind_natives(GuestContext& c) {
  // The last argument is the length of the method name table, 16 here, 14 and 12 in the next two
  // binders; it has to change together with the table in the header.
  bind_class_methods(c, ST02_INVOKERS, ST02_MEMBERS, ST02_CLASS_NAME, ST02_METHOD_NAMES, 16);
}
GUEST_FUNCTION(st02_bind_natives, 0x2c7310)

void st03_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST03_INVOKERS, ST03_MEMBERS, ST03_CLASS_NAME, ST03_METHOD_NAMES, 14);
}
GUEST_FUNCTION(st03_bind_natives, 0x2c6940)

void st04_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST04_INVOKERS, ST04_MEMBERS, ST04_CLASS_NAME, ST04_METHOD_NAMES, 12);
}
GUEST_FUNCTION(st04_bind_natives, 0x2c7d20)

// ---- the animation queries ----

u32 st0x_anim_in_84_106(GuestContext& c, u32 object) {
  const s32 id = lobj_model_rec1840_query(c, object);
  // Both ends count: 84 and 106 answer 1, 83 and 107 answer 0.
  return id >= ST0X_ANIM_RANGE_LOW && id <= ST0X_ANIM_RANGE_HIGH ? 1 : 0;
}
GUEST_FUNCTION(st0x_anim_in_84_106, 0x2c6730, 0x2c71c0, 0x2c7cb0)

u32 st0x_anim_is_37_38(GuestContext& c, u32 object) {
  const s32 id = lobj_model_rec1840_query(c, object);
  return id == ST0X_ANIM_PAIR_A || id == ST0X_ANIM_PAIR_B ? 1 : 0;
}
GUEST_FUNCTION(st0x_anim_is_37_38, 0x2c6770, 0x2c7200, 0x2c7cf0)

// ---- ScriptType02 ----

void st02_get_charge_max(GuestContext& c, u32 object) {
  script_push_int(c, s32(mem_load32(object + ST02_CHARGE_MAX)));
}
GUEST_FUNCTION(st02_get_charge_max, 0x2c7230)

void st02_set_charge_max(GuestContext& c, u32 object) {
  NativeArgs args(c, 16);
  // Stored as given. The maximum and the charge are separate words, and setting one neither clamps
  // nor updates the other.
  mem_store32(object + ST02_CHARGE_MAX, u32(args.integer()));
}
GUEST_FUNCTION(st02_set_charge_max, 0x2c7240)

void st02_get_charge(GuestContext& c, u32 object) {
  script_push_int(c, s32(mem_load32(object + ST02_CHARGE)));
}
GUEST_FUNCTION(st02_get_charge, 0x2c7270)

void st02_set_charge(GuestContext& c, u32 object) {
  NativeArgs args(c, 16);
  mem_store32(object + ST02_CHARGE, u32(args.integer()));
}
GUEST_FUNCTION(st02_set_charge, 0x2c7280)

// The sound plays before the restore, whatever the object's state. The request's two level words
// are not the restore's to give: they are cleared rather than left as the stack held them.
void st02_restore(GuestContext& c, u32 object) {
  // The request is built in guest stack memory because sound_play takes a guest address; the frame
  // lasts until the function returns.
  GuestFrame frame(c, 48);
  const u32 r = frame.at(0);
  // Copies the four words of the position quadword, at offsets 0, 4, 8 and 12.
  for (u32 w = 0; w < 16; w += 4) mem_store32(r + SR_POSITION + w, mem_load32(object + GOBJ_POSITION + w));
  mem_store32(r + SR_PARAM, ST02_RESTORE_PARAM);
  mem_storef(r + SR_VOLUME_L, 0.0f);
  mem_storef(r + SR_VOLUME_R, 0.0f);
  mem_store32(r + SR_BANK, u32(ST02_RESTORE_BANK));
  mem_store32(r + SR_EVENT, u32(ST02_RESTORE_EVENT));
  mem_store8(r + SR_POSITIONAL, 0);
  sound_play(c, r);
  lobj_restore(c, object);
}
GUEST_FUNCTION(st02_restore, 0x2c72b0)

// ---- ScriptType03 ----

void st03_init(GuestContext& c, u32 object, u32 kind, s32 key1, s32 key2, u32 name) {
  cobj_init(c, object, kind, key1, key2, name);
  for (u32 i = 0; i < ST03_PART_COUNT; ++i) {
    // Each part is allocated on its own, so one may exist while the other is 0. The pointer kept
    // is the one the constructor returns.
    const u32 memory = heap_alloc(c, GO464_BYTES);
    mem_store32(object + ST0X_PART_FIELDS[i], memory != 0 ? go464_ctor(c, memory) : 0);
  }
}
GUEST_FUNCTION(st03_init, 0x2c6560)

void st03_update(GuestContext& c, u32 object, f32 step) {
  // The object updates first, so the parts step against its state after this update. Finished
  // parts are not stepped.
  cobj_update(c, object, step);
  for (u32 i = 0; i < ST03_PART_COUNT; ++i)
    if (const u32 part = st03_part(object, i); st03_part_busy(part)) go464_step(c, part, step);
}
GUEST_FUNCTION(st03_update, 0x2c65d0)

// The parts draw with the arguments the large object gives its own parts.
void st03_draw(GuestContext& c, u32 object, u32 d1, u32 d2) {
  lobj_draw(c, object, d1, d2);
  // Finished parts are not drawn. The position is handed over as an address inside the object, not
  // as a copy.
  for (u32 i = 0; i < ST03_PART_COUNT; ++i)
    if (const u32 part = st03_part(object, i); st03_part_busy(part))
      go464_draw(c, part, d1, mem_load32(object + ST03_DRAW_WORD), d2, object + GOBJ_POSITION);
}
GUEST_FUNCTION(st03_draw, 0x2c6640)

void st03_parts_notify(GuestContext& c, u32 object) {
  // Narrower than the busy test: only attached parts are told, through their own operation table,
  // with 0 as the argument.
  for (u32 i = 0; i < ST03_PART_COUNT; ++i)
    if (const u32 part = st03_part(object, i); st03_part_in(part, GO464_ATTACHED))
      obj_vcall<void>(c, part, GO464_SLOT_NOTIFY, 0u);
}
GUEST_FUNCTION(st03_parts_notify, 0x2c66d0)

u32 st03_ready_part_at_code13(GuestContext& c, u32 object) {
  bool found = false;
  // Stops at the first attached part; one is enough.
  for (u32 i = 0; i < ST03_PART_COUNT && !found; ++i) found = st03_part_in(st03_part(object, i), GO464_ATTACHED);
  if (!found) return 0;
  // The state code is asked for only once a part is attached, through the object's table, so a
  // derived table can supply its own answer.
  const u32 code = obj_vcall<u32>(c, object, ST03_SLOT_STATE_CODE);
  return s32(code) == ST03_READY_STATE_CODE ? 1 : 0;
}
GUEST_FUNCTION(st03_ready_part_at_code13, 0x2c67a0)

// Every argument is popped whatever the slot; the start sound's event goes on the stack as the
// set-up's ninth argument.
void st03_part_setup(GuestContext& c, u32 object) {
  NativeArgs args(c, 80);
  // Declarators are initialised from left to right, so the pops follow the order written: slot,
  // key, list, offset, rotation, bank, event. Moving them into a call's argument list would lose
  // that guarantee.
  const s32 slot = args.integer(), key = args.integer(), list = args.integer();
  const u32 offset = args.vector(), rotation = args.vector();
  const s32 bank = args.integer(), event = args.integer();
  if (!st03_slot_ok(slot)) return;
  const u32 part = st03_part(object, u32(slot));
  if (part == 0) return;
  // Opened after the arguments are read and kept open across the call, so the event lies in the
  // innermost frame's first word when the set-up runs.
  GuestFrame outgoing(c, 16);
  mem_store32(outgoing.at(0), u32(event));
  go464_setup(c, part, object, key, list, 0, offset, rotation, bank);
}
GUEST_FUNCTION(st03_part_setup, 0x2c6820)

void st03_part_start(GuestContext& c, u32 object) {
  NativeArgs args(c, 16);
  const s32 slot = args.integer();
  // A slot other than 0 or 1 ends the call with nothing started, and so does a part that is 0 or
  // finished.
  if (!st03_slot_ok(slot)) return;
  if (const u32 part = st03_part(object, u32(slot)); st03_part_busy(part)) go464_start(c, part);
}
GUEST_FUNCTION(st03_part_start, 0x2c68d0)

}  // namespace guest
