// Construction of the camera director in place, and its placement at a point with the default
// controller active (also how it is moved later).
#include "guest/paths/paths.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/state_classes_1/path_controllers.h"

namespace guest {
namespace ctrl_construct_detail {
constexpr f32 DEFAULT_FOV = 45.0f, DEFAULT_VIEW_DISTANCE = 1024.0f;
// DEFAULT_PARAMS is an offset in the set, the word 32 bytes into the embedded default controller
// that holds its record's address. The other two are offsets in that record and in a placed
// object.
constexpr u32 DEFAULT_PARAMS = PCS_DEFAULT_CTRL + 32, PARAM_WORLD_ITEM = 52, OBJ_WORLD_ITEM = 36;

void zero_qword(u32 a) {
  const u8 zero[16] = {};
  mem_store128(a, zero);
}

// `bit` is a mask, not a bit number. The byte is read, changed and written back so that its other
// flags survive: 0x05 with mask 0x04 off becomes 0x01.
void flag_bit(u32 set, u32 bit, bool on) {
  u8 f = mem_load8(set + PCS_FLAGS);
  mem_store8(set + PCS_FLAGS, u8(on ? f | bit : f & ~bit));
}
}  // namespace ctrl_construct_detail
using namespace ctrl_construct_detail;

u32 ctrl_set_construct(GuestContext& c, u32 set) {
  camera_init(c, set + PCS_CAMERA);
  ctrl_orbit_construct_default(c, set + PCS_DEFAULT_CTRL);
  offctrl_ctor_default(c, set + PCS_AUX_CTRL);
  zero_qword(set + PCS_EYE);
  zero_qword(set + PCS_LOOK_AT);
  ctrl_copy_qword(set + PCS_PREV_EYE, set + PCS_EYE);
  ctrl_copy_qword(set + PCS_PREV_LOOK_AT, set + PCS_LOOK_AT);
  mem_store32(set + PCS_WORLD_ITEM, 0);
  mem_storef(set + PCS_FOV, DEFAULT_FOV);
  mem_storef(set + PCS_PREV_FOV, DEFAULT_FOV);
  mem_storef(set + PCS_ASPECT, mem_loadf(DISPLAY_ASPECT));
  // Reads back the aspect stored just above, so that store has to come first.
  mem_storef(set + PCS_FOV_H, ctrl_fov_horizontal(c, DEFAULT_FOV, mem_loadf(set + PCS_ASPECT)));
  // A zero word is also 0.0f, so one integer store clears float fields such as the roll as well as
  // integer ones.
  for (u32 a : {PCS_ROLL, PCS_PREV_ROLL, PCS_CTRL_VALUE, PCS_AT_MAX_BACKOFF, PCS_FIXED_SUBJECT,
                PCS_SUBJECT})
    mem_store32(set + a, 0);
  for (u32 i = 0; i < PCS_TARGET_SLOTS; ++i) {
    for (u32 f : {PCS_TARGET_OBJ, PCS_TARGET_RADIUS_H, PCS_TARGET_RADIUS_V, PCS_TARGET_WEIGHT})
      mem_store32(set + f + 4 * i, 0);
    mem_storef(set + PCS_TARGET_RATE + 4 * i, 1.0f);
    zero_qword(set + PCS_TARGET_OFFSET + 16 * i);
    zero_qword(set + PCS_TARGET_POS + 16 * i);
    // In ctrl_update_focus, 0 makes a slot follow its object and 1 lets it be removed once its
    // weight reaches zero. The value 2 matches neither test; ctrl_target_add overwrites it with 0.
    mem_store32(set + PCS_TARGET_LEAVING + 4 * i, 2);
    mem_store32(set + PCS_TARGET_KIND + 4 * i, 1);
  }
  zero_qword(set + PCS_FOCUS);
  mem_store32(set + PCS_TARGET_COUNT, 0);
  // Read as signed this is -1, no pinned primary, so ctrl_target_add gives new targets a rate of
  // 1.0 and they fade in.
  mem_store32(set + PCS_PRIMARY_INDEX, 0xffffffffu);
  mem_store32(set + PCS_ACTIVE, 0);
  ctrl_reset_weights(c, set);
  for (u32 k = 0; k < CSV_DEPTH + 1; ++k) mem_store32(set + PCS_VIEW_STACK + CSV_BYTES * k, 0);
  mem_store32(set + PCS_VIEW_STACK_COUNT, 0);
  flag_bit(set, PCSF_FIXED_A, false);
  flag_bit(set, PCSF_FIXED_B, false);
  flag_bit(set, PCSF_TRANSITIONING, false);
  flag_bit(set, PCSF_DRAWN, true);
  mem_store8(set + PCS_PENDING, 0);
  mem_storef(set + PCS_VIEW_DISTANCE, DEFAULT_VIEW_DISTANCE);
  // Clears a whole byte range, both ends included, so a field placed between these two offsets is
  // zeroed too.
  for (u32 b = PCS_SHAKE_ON; b <= PCS_SLOWMO_ENDED; ++b) mem_store8(set + b, 0);
  zero_qword(set + PCS_SHAKE_GOAL);
  zero_qword(set + PCS_SHAKE_OFFSET);
  mem_storef(set + PCS_PULSE_TIME, 0.0f);
  return set;
}
GUEST_FUNCTION(ctrl_set_construct, 0x14b610)

// Sets the eye, not the look-at: the default controller's activation proposes that.
void ctrl_set_place(GuestContext& c, u32 set, u32 point, u32 object) {
  // Only 12 bytes are read from `point`; w is always 0.
  const f32 eye[4] = {mem_loadf(point), mem_loadf(point + 4), mem_loadf(point + 8), 0.0f};
  mem_store128(set + PCS_EYE, eye);
  // Eye and previous eye get the same value, so a move leaves no difference between them.
  mem_store128(set + PCS_PREV_EYE, eye);
  mem_storef(set + PCS_FOV, DEFAULT_FOV);
  mem_storef(set + PCS_FOV_H, ctrl_fov_horizontal(c, DEFAULT_FOV, mem_loadf(set + PCS_ASPECT)));
  mem_storef(set + PCS_ROLL, 0.0f);
  camera_reset_matrices(c, set + PCS_CAMERA);
  mem_store32(set + PCS_CAMERA_WORD28, 0);
  mem_store32(set + PCS_MODIFIERS, 0);
  // Without the default controller's record (the heap had no room for it) there is no world item
  // to keep: the set is placed without it.
  if (const u32 params = mem_load32(set + DEFAULT_PARAMS); params != 0)
    mem_store32(params + PARAM_WORLD_ITEM, object != 0 ? mem_load32(object + OBJ_WORLD_ITEM) : 0);
  // The eye and the record's world item are already written here, so the switch runs with the new
  // placement in memory.
  ctrl_switch_to(c, set, set + PCS_DEFAULT_CTRL);
  ctrl_apply_projection(c, set);
  ctrl_probe_world_item(c, set);
  ctrl_end_slowmo(c, set);
  mem_storef(set + PCS_PULSE_TIME, 0.0f);
}
GUEST_FUNCTION(ctrl_set_place, 0x14b860)

}  // namespace guest
