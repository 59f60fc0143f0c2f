// The pad input record of a controlled object: its reset, owner and enable switches, the
// per-frame read of the owner's pad slot (button bindings fire command events delivered to the
// owner and its two receivers; the two sticks become a unit direction and a magnitude; a press
// of one of the activity buttons wakes the HUD), the accessors the state handlers read, and the
// parser of the binding text that fills it.
// Binding loops stop at the record's 48 bindings whatever the count word says.
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/system/system.h"

namespace guest {
namespace co_input_detail {

u32 binding_at(u32 record, u32 i) { return record + PIR_BINDINGS + PB_BYTES * i; }

// The bindings in use: the count word, held to [0, 48].
u32 bindings_in_use(u32 record) {
  const s32 n = s32(mem_load32(record + PIR_BINDING_COUNT));
  return n < 0 ? 0 : (u32(n) > PIR_MAX_BINDINGS ? PIR_MAX_BINDINGS : u32(n));
}

// The pad slot of an owner: port 0, the pad index of the owner's player slot.
u32 pad_slot_of(GuestContext& c, u32 owner) {
  return pad_get_slot(c, PAD_DEVICE_ADDRESS, 0, registry_word8_by_object(c, owner));
}

f32 pad_value(GuestContext& c, u32 slot, u32 mask) {
  return ps2_invoke<f32>(c, cxx_vslot(slot, PIR_SLOT_VALUE), slot, mask);
}

bool camera_blocks(u32 object) {
  return object != 0 && (mem_load8(object + PIR_CAMERA_FLAGS) & PIR_CAMERA_BLOCK) != 0;
}

void post_event(GuestContext& c, u32 object, u32 code) {
  obj_vcall<void>(c, object, COB_SLOT_POST_EVENT, code);
}

// One stick: the raw pair is kept; a pair inside the dead zone gives magnitude 0 and direction
// (0, 1), any other its length and unit direction.
void convert_stick(u32 record, u32 dir_x, u32 dir_y, u32 mag) {
  const f32 x = mem_loadf(record + dir_x), y = mem_loadf(record + dir_y);
  if (std::fabs(x) < PIR_DEAD_ZONE && std::fabs(y) < PIR_DEAD_ZONE) {
    mem_storef(record + mag, 0.0f);
    mem_storef(record + dir_x, 0.0f);
    mem_storef(record + dir_y, 1.0f);
    return;
  }
  const f32 m = fpu_sqrt(fpu_add(fpu_mul(y, y), fpu_mul(x, x)));
  mem_storef(record + mag, m);
  mem_storef(record + dir_x, fpu_div(x, m));
  mem_storef(record + dir_y, fpu_div(y, m));
}

void store_three(u32 record, bool enabled, u32 x, u32 y, u32 mag, u32 fx, u32 fy, u32 fm) {
  if (enabled) {
    mem_storef(x, mem_loadf(record + fx));
    mem_storef(y, mem_loadf(record + fy));
    mem_storef(mag, mem_loadf(record + fm));
  } else {
    mem_storef(mag, 0.0f);
    mem_storef(y, 0.0f);
    mem_storef(x, 0.0f);
  }
}

}  // namespace co_input_detail

using namespace co_input_detail;

void cobj_input_reset(GuestContext&, u32 record) {
  mem_store32(record + PIR_OWNER, 0);
  for (u32 i = 0; i < PIR_MAX_BINDINGS; ++i) {
    const u32 b = binding_at(record, i);
    mem_store32(b + PB_COMMAND, 0);
    mem_store32(b + PB_MASK, 0);
    mem_store8(b + PB_DOWN, 0);
    mem_store8(b + PB_FIRED, 0);
    mem_store8(b + PB_HOLD, 0);
    mem_store8(b + PB_EDGE_ONLY, 1);
    mem_store8(b + PB_ENABLED, 1);
  }
  mem_store8(record + PIR_INPUT_ENABLED, 1);
  mem_store8(record + PIR_FLAG_817, 1);
}

void cobj_input_set_owner(GuestContext&, u32 record, u32 owner) { mem_store32(record + PIR_OWNER, owner); }
GUEST_FUNCTION(cobj_input_set_owner, 0x185110)

u32 cobj_input_owner(GuestContext& c, u32 record) {
  const u32 owner = mem_load32(record + PIR_OWNER);
  return owner != 0 && registry_is_kind_of_36f088(c, owner) == 1 ? owner : 0;
}

void cobj_input_set_enabled(GuestContext&, u32 record, u32 command, u32 value) {
  for (u32 i = 0; i < bindings_in_use(record); ++i)
    if (mem_load32(binding_at(record, i) + PB_COMMAND) == command)
      mem_store8(binding_at(record, i) + PB_ENABLED, u8(value));
}

void cobj_input_clear_latches(GuestContext&, u32 record, u32 all) {
  for (u32 i = 0; i < bindings_in_use(record); ++i) {
    const u32 b = binding_at(record, i);
    if (all != 0 || mem_load8(b + PB_HOLD) == 0) mem_store8(b + PB_FIRED, 0);
  }
}
GUEST_FUNCTION(cobj_input_clear_latches, 0x185550)

void cobj_read_sticks(GuestContext& c, u32 record) {
  if (mem_load32(record + PIR_OWNER) == 0) return;
  const u32 owner = cobj_input_owner(c, record);
  if (owner == 0) return;
  const u32 camera = objslot_get(c, 0);
  if (camera != 0 && (camera_blocks(camera) || mem_load8(record + PIR_INPUT_ENABLED) == 0)) {
    for (const u32 base : {PIR_STICK1_X, PIR_STICK2_X}) {
      for (const u32 k : {0u, 4u, 8u, 16u}) mem_storef(record + base + k, 0.0f);
      mem_storef(record + base + 12, 1.0f);
    }
    return;
  }
  const u32 slot = pad_slot_of(c, owner);
  if (slot == 0) return;
  const u32 axes[4][3] = {{PIR_AXIS_1X, PIR_STICK1_X, PIR_STICK1_DIR_X},
                          {PIR_AXIS_1Y, PIR_STICK1_Y, PIR_STICK1_DIR_Y},
                          {PIR_AXIS_2X, PIR_STICK2_X, PIR_STICK2_DIR_X},
                          {PIR_AXIS_2Y, PIR_STICK2_Y, PIR_STICK2_DIR_Y}};
  for (const auto& a : axes) {
    const f32 v = pad_value(c, slot, a[0]);
    mem_storef(record + a[1], v);
    mem_storef(record + a[2], v);
  }
  convert_stick(record, PIR_STICK1_DIR_X, PIR_STICK1_DIR_Y, PIR_STICK1_MAG);
  convert_stick(record, PIR_STICK2_DIR_X, PIR_STICK2_DIR_Y, PIR_STICK2_MAG);
}

void cobj_read_input(GuestContext& c, u32 record, f32) {
  bool blocked = seq_input_locked(c) != 0;
  for (s32 i = 0; i < objslot_count(c); ++i)
    if (camera_blocks(objslot_get(c, i))) blocked = true;
  if (blocked) {
    cobj_input_clear_latches(c, record, 1);
    for (u32 k = PIR_STICK1_X; k <= PIR_STICK2_MAG; k += 4) mem_storef(record + k, 0.0f);
    return;
  }
  cobj_input_clear_latches(c, record, 0);
  cobj_read_sticks(c, record);
  const u32 owner = cobj_input_owner(c, record);
  if (owner == 0) return;
  if (const u32 slot = pad_slot_of(c, owner); slot != 0) {
    for (u32 i = 0; i < bindings_in_use(record); ++i) {
      const u32 b = binding_at(record, i);
      if (mem_load32(b + PB_COMMAND) == 0 || mem_load8(b + PB_ENABLED) == 0) continue;
      const f32 v = pad_value(c, slot, mem_load32(b + PB_MASK));
      const bool pressed = !(v == 0.0f);  // a NaN counts as pressed
      if (pressed && (mem_load8(b + PB_EDGE_ONLY) == 0 || mem_load8(b + PB_DOWN) == 0)) mem_store8(b + PB_FIRED, 1);
      mem_store8(b + PB_DOWN, pressed ? 1 : 0);
    }
    // Any of the four activity buttons down wakes the HUD: its idle time starts again.
    for (const u32 mask : PIR_ACTIVITY_MASKS) {
      if (pad_value(c, slot, mask) == 0.0f) continue;
      hud_reset_idle_time(c);
      break;
    }
  }
  for (u32 i = 0; i < bindings_in_use(record); ++i) {
    const u32 b = binding_at(record, i);
    if (mem_load8(b + PB_FIRED) == 0) continue;
    const u32 command = mem_load32(b + PB_COMMAND);
    post_event(c, owner, command);
    const u32 linked = mem_load32(owner + COB_LINKED_RECEIVER);
    if (linked != 0 && registry_active_by_object(c, linked) == 0) post_event(c, linked, command);
    if (registry_is_kind_of_36f088(c, owner) != 0)
      if (const u32 receiver = mem_load32(owner + CO_COMMAND_RECEIVER); receiver != 0) post_event(c, receiver, command);
    if (mem_load8(b + PB_HOLD) == 0) mem_store8(b + PB_FIRED, 0);
  }
}
GUEST_FUNCTION(cobj_read_input, 0x185170)

void cobj_get_input_vec3(GuestContext&, u32 record, u32 x, u32 y, u32 mag) {
  store_three(record, mem_load8(record + PIR_INPUT_ENABLED) != 0, x, y, mag, PIR_STICK1_DIR_X, PIR_STICK1_DIR_Y,
              PIR_STICK1_MAG);
}
GUEST_FUNCTION(cobj_get_input_vec3, 0x1857f0)

void cobj_get_input_vec2(GuestContext&, u32 record, u32 x, u32 y) {
  if (mem_load8(record + PIR_INPUT_ENABLED) != 0) {
    mem_storef(x, mem_loadf(record + PIR_STICK1_X));
    mem_storef(y, mem_loadf(record + PIR_STICK1_Y));
  } else {
    mem_storef(y, 0.0f);
    mem_storef(x, 0.0f);
  }
}
GUEST_FUNCTION(cobj_get_input_vec2, 0x185830)

void cobj_get_input2_vec3(GuestContext&, u32 record, u32 x, u32 y, u32 mag) {
  store_three(record, mem_load8(record + PIR_INPUT_ENABLED) != 0, x, y, mag, PIR_STICK2_DIR_X, PIR_STICK2_DIR_Y,
              PIR_STICK2_MAG);
}

}  // namespace guest
