// The lock-on action: one of five numbered actions of a controlled object on the target of its
// running mode-1 lock-on, paid from the action gauge unless its action record makes it free. It
// launches an action, takes a prop, turns a kind object back or copies it, or calls the target's
// script, then asks for the action's sound cue and applies the kind table entry. An action is
// launched as an attachment of the action's kind on the object, with the object's heading. The
// prop is a group anchor's touch part (its class by the descriptor chain): action 1 touches it
// and drops it from list 1. The two script names and the kind table name come from the engine's
// configuration.
#include <cmath>

#include "guest/controlled_objects/co_items.h"
#include "guest/controlled_objects/co_record.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/script/script.h"
#include "guest/script_types_4/st21.h"
#include "guest/small_systems/cue_module.h"
#include "guest/small_systems/named_records.h"
#include "guest/small_systems/screen_marker.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/system/config_values.h"
#include "guest/tables/tables.h"
#include "runtime/core/fpu.h"

namespace guest {
namespace {

constexpr u32 CLA_ST51_CLASS = 0x38a630;
constexpr u32 CLA_SCRIPT_INSTANCE = 196;
constexpr s32 CLA_LIST_1 = 1;
constexpr f32 CLA_KIND_EXTENT_A = 50.0f, CLA_KIND_EXTENT_B = 10.0f;
constexpr f32 CLA_PLAIN_REFILL_MS = 3000.0f;

void cla_cue(GuestContext& c, u32 obj, s32 cue) { cue_request(c, obj, cue); }

void cla_store3(u32 v, f32 x, f32 y, f32 z) {
  mem_storef(v, x);
  mem_storef(v + 4, y);
  mem_storef(v + 8, z);
  mem_storef(v + 12, 0.0f);
}

// xyz times the reciprocal square root of the squared length (a zero vector stays zero).
void cla_normalise(u32 v) {
  const f32 x = mem_loadf(v), y = mem_loadf(v + 4), z = mem_loadf(v + 8);
  const f32 s = fpu_add(fpu_add(fpu_mul(x, x), fpu_mul(y, y)), fpu_mul(z, z));
  const f32 r = fpu_div(1.0f, std::sqrt(s));
  cla_store3(v, fpu_mul(x, r), fpu_mul(y, r), fpu_mul(z, r));
}

// D = unit (to - from); B = unit ((0, 0, -1) + D).
void cla_directions(u32 d, u32 b, u32 to, u32 from) {
  cla_store3(d, fpu_sub(mem_loadf(to), mem_loadf(from)), fpu_sub(mem_loadf(to + 4), mem_loadf(from + 4)),
             fpu_sub(mem_loadf(to + 8), mem_loadf(from + 8)));
  cla_normalise(d);
  cla_store3(b, mem_loadf(d), mem_loadf(d + 4), fpu_add(-1.0f, mem_loadf(d + 8)));
  cla_normalise(b);
}

// The script the variable names, called on `object`'s script instance (refused when not given).
void cla_script(GuestContext& c, u32 object, bool with_args, const char* variable, CoMissing missing) {
  const CfgValues script = config_read(c, variable, CFG_TEXT, 1, 1);
  if (!script.given()) {
    co_refuse(missing, script);
    return;
  }
  const u32 name = script.text(0);
  const u32 instance = mem_load32(object + CLA_SCRIPT_INSTANCE);
  if (with_args)
    script_call_args(c, instance, name, 0);
  else
    script_call(c, instance, name);
}

// The upward launch direction (0, 0, heading, 0). A launch is the large object's attach: an
// attachment of the action's kind on the object at the origin, turned by the object's heading
// (the direction is handed on as the game does, and not read).
void cla_heading(u32 v, u32 obj) { cla_store3(v, 0.0f, 0.0f, mem_loadf(obj + COI_LO_Z)); }

}  // namespace

// The origin and the pass-through word go only to the launch; the fourth argument is not read.
void cobj_lockon_action(GuestContext& c, u32 obj, s32 code, u32 origin, u32, u32 word) {
  const u32 record = table_find(c, COI_CAT_ACTION, code);
  const u32 answer = obj_vcall<u32>(c, obj, COI_SLOT_TARGET_QUERY, code);
  if (code != 2 && code != 3 && code != 4 && answer != mem_load32(obj + COI_ACTION_WORD)) return;
  if (mem_load8(obj + CO_LOCKON_ACTIVE) == 0 || s32(mem_load32(obj + CO_LOCKON_MODE)) != 1) return;
  const u32 link = mem_load32(obj + COB_TARGET_LINK);
  const u32 target = link != 0 ? mem_load32(link + OKQ_TARGET) : 0;

  const bool costless = record != 0 && mem_load32(record + COI_ACT_COST) == 0;
  const u32 gauge_max = mem_load32(obj + LO_VITALITY + VITAL_COUNTER_MAX);
  if (!costless && (obj_vcall<u32>(c, obj, COI_SLOT_SPEND, gauge_max) & 0xff) == 0) {
    cla_cue(c, obj, COI_CUE_DENIED);
    return;
  }
  const u32 refill = obj + COI_GAUGE_REFILL_MS;
  if (record != 0 && s32(mem_load32(record + COI_ACT_COST)) > 0) {
    mem_storef(refill, mem_loadf(record + COI_ACT_REFILL));
    mem_storef(obj + CO_GAUGE_REFILL_ELAPSED_MS, 0.0f);
  }
  const u32 receiver = mem_load32(obj + COB_LINKED_RECEIVER);
  if (receiver != 0) mem_storef(refill, 0.0f);
  const u32 named = namedrec_table_get(c);
  if (named != 0) {
    const u32 factor = code == 3 ? COI_NR_REFILL_3 : code == 2 ? COI_NR_REFILL_2 : (code == 0 || code == 1) ? COI_NR_REFILL_01 : 0;
    if (factor != 0) mem_storef(refill, fpu_mul(mem_loadf(refill), mem_loadf(named + factor)));
    if (obj_vcall<u32>(c, obj, COI_SLOT_BOOSTED) != 0)
      mem_storef(refill, fpu_mul(mem_loadf(refill), mem_loadf(named + COI_NR_REFILL_BOOST)));
  }

  GuestFrame frame(c, 32);
  const u32 d = frame.at(0), b = frame.at(16);
  bool acted = true;
  if (code == 3) {
    mem_storef(obj + COI_ACTION_TIMER, 2.0f);
    cla_heading(d, obj);
    lobj_attach(c, obj, code, origin, d, word);
  } else if (target == 0) {
    return;
  } else if (obj_is_kind_of(c, target, ST23_TOUCH_CLASS)) {
    if (code != 1) return;
    cla_directions(d, b, target + LO_POSITION, obj + LO_POSITION);
    touchpart_on_touch(c, target, b, 0.0f);
    cobj_lists_remove(c, obj, target, CLA_LIST_1);
  } else if (obj_is_kind_of(c, target, KOB_CLASS)) {
    if (code != 1) return;
    cla_directions(d, b, target + LO_POSITION, obj + LO_POSITION);
    if (mem_load8(mem_load32(target + COI_KIND_RECORD) + COI_KIND_RECORD_BYTE) == 0) {
      obj_vcall<void>(c, target, COI_KIND_SLOT_DEFLECT, b);
      cobj_lists_remove(c, obj, target, CLA_LIST_1);
    } else {
      cobj_lists_remove(c, obj, target, CLA_LIST_1);
      u32 owner = kobj_get_owner(c, target);
      if (owner != 0 && obj_is_kind_of(c, owner, LO_CLASS) && mem_load32(owner + COB_LINKED_RECEIVER) != 0)
        owner = mem_load32(owner + COB_LINKED_RECEIVER);
      const u32 copy = kobj_spawn_copy(c, target, owner, obj);
      cla_cue(c, obj, COI_CUE_COPY);
      cobj_lists_remove(c, obj, copy, CLA_LIST_1);
      cobj_state44_reset(c, obj);
    }
    cla_script(c, receiver != 0 ? receiver : obj, true, COI_LOCKON_SCRIPT_B_VAR, COM_LOCKON_SCRIPT_B);
  } else if (obj_find_component(c, target, COB_COMPONENT_SIDE) != 0) {
    cla_heading(d, obj);
    lobj_attach(c, obj, code, origin, d, word);
  } else if (code == 4 && cobj_list2_contains(c, obj, target) != 0) {
    cla_script(c, target, false, COI_LOCKON_SCRIPT_A_VAR, COM_LOCKON_SCRIPT_A);
  } else if (code == 1) {
    cla_script(c, target, false, COI_LOCKON_SCRIPT_A_VAR, COM_LOCKON_SCRIPT_A);
    acted = false;
    cla_directions(d, b, target + LO_POSITION, origin);
    lobj_attach(c, obj, code, origin, d, word);  // toward the target
    mem_storef(refill, CLA_PLAIN_REFILL_MS);
    if (obj_is_kind_of(c, target, CLA_ST51_CLASS)) {
      mem_storef(refill, fpu_div(fpu_mul(1000.0f, mem_loadf(target + COI_ST51_REFILL)), 2.0f));
      if (named != 0) mem_storef(refill, fpu_mul(mem_loadf(refill), mem_loadf(named + COI_NR_REFILL_ST51)));
    }
    smarker_set_timer(c, obj + CO_AIM_MARKER, 1, fpu_div(mem_loadf(refill), 1000.0f));
  } else {
    return;
  }
  if (!acted) return;
  static constexpr s32 cues[4] = {44, 45, 46, 43};
  if (code >= 0 && code <= 3) cla_cue(c, obj, code == 1 && receiver != 0 ? 47 : cues[code]);
  if (code == 4) return;
  const CfgValues table = config_read(c, COI_LOCKON_TABLE_VAR, CFG_TEXT, 1, 1);
  if (table.given())
    objkind_table_lookup_apply(c, obj, table.text(0), 0, 0, 1, CLA_KIND_EXTENT_A, CLA_KIND_EXTENT_B);
  else
    co_refuse(COM_LOCKON_TABLE, table);
}
GUEST_SLOT(cobj_lockon_action, COB_VTABLE_ADDRESS, cob_own_slot(COI_SLOT_POINT_EFFECT));

}  // namespace guest
