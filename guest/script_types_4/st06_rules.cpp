// ScriptType06's damage rules, death and path start, and the small operations other classes
// and subsystems drive it by: the flags, the caught notice, the saved values.
#include "guest/controlled_objects/co_items.h"
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_commands.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/large_object/lobj_natives.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/small_systems/cue_module.h"
#include "guest/small_systems/named_records.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"

namespace guest {

// The controller set's list (its header's names meet the state handlers' in a batch).
void ctrl_list_clear(GuestContext& c, u32 set);

namespace st06_rules_detail {

constexpr u32 ST06_NAMED_RECORD_NAME = 4, ST06_DAMAGE_NAME = 4;
constexpr u32 ST06_CUE_HIT = 66, ST06_CUE_LINKED_DIES = 55;
constexpr u32 ST06_LEVEL_RULE_A = 18, ST06_LEVEL_RULE_B = 14, ST06_LEVEL_NAMED = 22;
constexpr u32 ST06_RUMBLE_MOTOR = 1;
constexpr f32 ST06_RUMBLE_STRENGTH = 0.1f, ST06_RUMBLE_TIME = 0.2f;

bool st06_named(GuestContext& c, u32 record, u32 name) {
  return record != 0 && strcmp(c, record + ST06_DAMAGE_NAME, name) == 0;
}

// The level's rule through the selected named record (level 22 only).
bool st06_level_record_is(GuestContext& c, u32 name) {
  const u32 record = namedrec_table_get(c);
  return record != 0 && strcmp(c, record + ST06_NAMED_RECORD_NAME, name) == 0;
}

void st06_rumble_for(GuestContext& c, u32 object) {
  const s32 pad = registry_word8_by_object(c, object);
  if (pad >= 0) rumble_start(c, u32(pad), ST06_RUMBLE_MOTOR, ST06_RUMBLE_STRENGTH, ST06_RUMBLE_TIME);
}

// A controller node of four units' reach at the object replaces the set's list.
void st06_control_node(GuestContext& c, u32 object) {
  const u32 node = ctrl_pool_alloc(c);
  if (node == 0) return;
  GuestFrame frame(c, 16);
  for (u32 w = 0; w < 16; w += 4) mem_store32(frame.at(w), mem_load32(object + GOBJ_POSITION + w));
  ctrl_shake_node_construct(c, node, frame.at(0), 4.0f, 4.0f, 4.0f, 1.5f, 50.0f, 0.0f);
  const u32 set = objslot_get(c, 0);
  if (set == 0) return;  // no controller set: nothing to clear at guest address 0
  ctrl_list_clear(c, set);
  ctrl_list_insert_sorted(c, set, node);
}

}  // namespace st06_rules_detail

using namespace st06_rules_detail;

s32 st06_apply_damage(GuestContext& c, u32 object, u32 source, u32 record, s32 amount, u32 extra) {
  if (source != 0 && obj_is_kind_of(c, source, ST06_HIT_SOURCE_CLASS) &&
      st06_named(c, record, ST06_NAME_HIT_CUE))
    cue_request(c, object, ST06_CUE_HIT);
  const u32 level = mem_load32(state_get_profile(c, 0));
  const bool rule_a = level == ST06_LEVEL_RULE_A ||
                      (level == ST06_LEVEL_NAMED && st06_level_record_is(c, ST06_RECORD_NAME_A));
  const bool rule_b = level == ST06_LEVEL_RULE_B ||
                      (level == ST06_LEVEL_NAMED && st06_level_record_is(c, ST06_RECORD_NAME_B));
  if (rule_a && st06_named(c, record, ST06_NAME_CONTROL)) st06_control_node(c, object);
  // With no record of the level's settings selected the amount passes unhalved.
  const u32 settings = table_get_selected_21(c);
  if (rule_b && settings != 0 && mem_load32(settings) == 0) amount /= 2;  // toward zero
  const bool alive = s32(mem_load32(object + ST06_HEALTH)) > 0;
  const s32 r = lobj_apply_damage(c, object, source, record, amount, extra);
  if (alive && s32(mem_load32(object + ST06_HEALTH)) <= 0)
    obj_vcall<void>(c, object, ST06_SLOT_DIE);
  return r;
}
GUEST_FUNCTION(st06_apply_damage, 0x2b4170)

void st06_die(GuestContext& c, u32 object) {
  if (const u32 linked = mem_load32(object + ST06_LINKED)) {
    obj_vcall<void>(c, linked, ST06_SLOT_DIE);
    cue_request(c, object, ST06_CUE_LINKED_DIES);
  }
  lobj_die(c, object);
}
GUEST_FUNCTION(st06_die, 0x2b4100)

void st06_kill(GuestContext& c, u32 object) { cobj_kill(c, object); }
GUEST_FUNCTION(st06_kill, 0x2b4160)

void st06_follow_path(GuestContext& c, u32 object, u32 path, u32 mode, f32 time) {
  st06_sync_path_triggers(c, object, path, time);
  lobj_component_state_override(c, object, path, mode, time);
}
GUEST_FUNCTION(st06_follow_path, 0x2b4640)

// Every enabled trigger of the path gets its update with the window from the lowest float to
// the start time, unless the object follows a timeline.
void st06_sync_path_triggers(GuestContext& c, u32 object, u32 path, f32 time) {
  if (obj_vcall<u32>(c, object, ST06_SLOT_TIMELINE) != 0) return;
  st39_update_triggers(c, path, 0, f32_from_bits(0xff7fffff), time);
}
GUEST_FUNCTION(st06_sync_path_triggers, 0x2b49b0)

// Command 60 ends the path's phases (phase 4) in whatever state the component is; an object
// without a component or current state has no state object to write.
u32 st06_handle_command(GuestContext& c, u32 object, u32 record, u32 a2, u32 a3) {
  const u32 component = mem_load32(object + LO_COMPONENT);
  if (mem_load16(record) == ST06_COMMAND_STOP && component != 0 &&
      mem_load32(component + LOC_STATE) != 0) {
    const u32 s = lobj_component_entry(object);
    mem_store32(s + ST06_STATE22_PHASE, 4);
    mem_store32(s + ST06_STATE22_COMMAND, 0);
  }
  return lobj_exec_command(c, object, record, a2, a3);
}
GUEST_FUNCTION(st06_handle_command, 0x2b4a10)

void st06_set_caught(GuestContext& c, u32 object, u8 value) {
  mem_store8(object + ST06_CAUGHT, value);
  if (value == 0) return;
  const u32 entry = profile_current_entry(c, state_get_profile(c, 0));
  mem_store32(entry + ST06_PROFILE_CATCHES, mem_load32(entry + ST06_PROFILE_CATCHES) + 1);
  script_call(c, mem_load32(object + SCRIPTABLE_INSTANCE), ST06_FN_CAUGHT);
  st06_rumble_for(c, object);
  if (const u32 linked = mem_load32(object + ST06_LINKED)) st06_rumble_for(c, linked);
}
GUEST_FUNCTION(st06_set_caught, 0x2b44d0)

f32 st06_path_rate(GuestContext& c, u32 object) {
  if (obj_vcall<u32>(c, object, ST06_SLOT_COMPONENT_DRIVEN) == 0) return 1.0f;
  const u32 s = st06_path_state(c, object, ST06_PATH_STATE_B);
  return s != 0 ? mem_loadf(s + ST06_STATE_RATE) : 1.0f;
}
GUEST_FUNCTION(st06_path_rate, 0x2b4db0)

void st06_set_b4827(GuestContext& c, u32 object, u8 value) {
  mem_store8(object + ST06_B4827, value);
  script_call(c, mem_load32(object + SCRIPTABLE_INSTANCE), ST06_FN_B4827);
}
GUEST_FUNCTION(st06_set_b4827, 0x2b45b0)

void st06_set_b4828(GuestContext&, u32 object, u8 value) { mem_store8(object + ST06_B4828, value); }
GUEST_FUNCTION(st06_set_b4828, 0x2b45d0)

void st06_set_b4830(GuestContext&, u32 object) { mem_store8(object + ST06_REFILL_STOP, 1); }
GUEST_FUNCTION(st06_set_b4830, 0x2b4710)

void st06_clear_b4830(GuestContext&, u32 object) { mem_store8(object + ST06_REFILL_STOP, 0); }
GUEST_FUNCTION(st06_clear_b4830, 0x2b4720)

void st06_set_b4831(GuestContext&, u32 object) { mem_store8(object + ST06_B4831, 1); }
GUEST_FUNCTION(st06_set_b4831, 0x2b4f70)

void st06_set_pair4848(GuestContext&, u32 object, u32 from) {
  mem_store32(object + ST06_PAIR, mem_load32(from));
  mem_store32(object + ST06_PAIR + 4, mem_load32(from + 4));
}
GUEST_FUNCTION(st06_set_pair4848, 0x2b4e50)

void st06_get_pair4848(GuestContext&, u32 object, u32 to) {
  mem_store32(to, mem_load32(object + ST06_PAIR));
  mem_store32(to + 4, mem_load32(object + ST06_PAIR + 4));
}
GUEST_FUNCTION(st06_get_pair4848, 0x2b4e30)

void st06_get_prev_matrix(GuestContext&, u32 object, u32 to) {
  for (u32 k = 0; k < 64; k += 4) mem_store32(to + k, mem_load32(object + ST06_PREV_MATRIX + k));
}
GUEST_FUNCTION(st06_get_prev_matrix, 0x2b4e70)

}  // namespace guest
