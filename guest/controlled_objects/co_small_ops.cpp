// Small operations of a controlled object (see co_items.h).
#include "guest/controlled_objects/co_items.h"

#include "guest/controlled_objects/co_record.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/script/script.h"

namespace guest {
namespace {

// PadInputRecord (at LargeObject +504): 16-byte bindings, their count at +768.
// StateRunner: current state record +8 (its index +4), per-state data records +40.
constexpr u32 CORUN_STATE = 8, CORUN_STATE_INDEX = 4, CORUN_DATA = 40;
constexpr u32 CO_MOVEMENT = 1984, CO_SLOT_PLACED = 12;

// One candidate switch: its own byte, and command 108 on while either byte is set.
void set_pick(GuestContext& c, u32 obj, u32 own, u32 other, u8 flag) {
  mem_store8(obj + own, flag);
  if (flag != 0)
    cobj_input_set_enabled(c, obj + LO_PARAMS, CO_COMMAND_LOCKON, 1);
  else if (mem_load8(obj + other) == 0)
    cobj_input_set_enabled(c, obj + LO_PARAMS, CO_COMMAND_LOCKON, 0);
}

}  // namespace

void cobj_recent_add(GuestContext&, u32 obj, u32 object, f32 seconds) {
  u32 chosen = obj + CO_RECENT_OBJECTS;
  f32 least = mem_loadf(chosen + CO_RECENT_SECONDS);
  for (u32 i = 0; i < CO_RECENT_COUNT; ++i) {
    const u32 e = obj + CO_RECENT_OBJECTS + CO_RECENT_BYTES * i;
    if (mem_load32(e + CO_RECENT_OBJECT) == object) {
      mem_storef(e + CO_RECENT_SECONDS, seconds);
      return;
    }
    const f32 left = mem_loadf(e + CO_RECENT_SECONDS);
    if (left < least) {
      least = left;
      chosen = e;
    }
  }
  mem_store32(chosen + CO_RECENT_OBJECT, object);
  mem_storef(chosen + CO_RECENT_SECONDS, seconds);
}

void cobj_set_pick_comp12_ok(GuestContext& c, u32 obj, u8 flag) {
  set_pick(c, obj, CO_PICK_COMP12_OK, CO_PICK_PLAIN_OK, flag);
}
GUEST_FUNCTION(cobj_set_pick_comp12_ok, 0x181290)

void cobj_set_pick_plain_ok(GuestContext& c, u32 obj, u8 flag) {
  set_pick(c, obj, CO_PICK_PLAIN_OK, CO_PICK_COMP12_OK, flag);
}
GUEST_FUNCTION(cobj_set_pick_plain_ok, 0x1812e0)

void cobj_state44_reset(GuestContext& c, u32 obj) {
  if (s32(lobj_get_state_code(c, obj)) != CO_STATE_44) return;
  const u32 runner = mem_load32(obj + LO_RUNNER);
  const u32 index = mem_load32(mem_load32(runner + CORUN_STATE) + CORUN_STATE_INDEX);
  const u32 data = mem_load32(mem_load32(runner + CORUN_DATA) + 4 * index);
  if (data != 0) mem_store32(data + CO_STATE44_WORD, 0);  // a state without data keeps nothing
}

// With no active player to join the object stays where it is.
void cobj_return_to_start(GuestContext& c, u32 obj) {
  u32 at = obj + LO_SYNCED_POSITION;
  if (registry_active_by_object(c, obj) == 0) {
    const u32 first = registry_first_active_object(c);
    if (first == 0) return;
    at = first + LO_POSITION;
  }
  GuestFrame frame(c, 16);
  const u32 p = frame.at(0);
  for (u32 k = 0; k < 16; k += 4) mem_store32(p + k, mem_load32(at + k));
  obj_set_position(c, obj, p);
  for (u32 k = 0; k < 16; k += 4) mem_store32(obj + CO_MOVEMENT + k, 0);
  obj_vcall<void>(c, obj, CO_SLOT_PLACED);
}
GUEST_SLOT(cobj_return_to_start, COB_VTABLE_ADDRESS, cob_own_slot(LO_SLOT_FALL_OUT));

}  // namespace guest
