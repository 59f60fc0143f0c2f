// The items of a player character's profile slot: the set-up from the selected named record,
// the immediate effect of a picked-up item, the attachment and part overrides that let items
// change what the character equips and spawns, the pick-up of items of tables 13 and 12, the
// loss of one and the hand-over of the item flags.
#include "guest/controlled_objects/co_items.h"
#include "guest/controlled_objects/co_record.h"
#include "guest/controlled_objects/co_update.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/game_state/game_state.h"
#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/small_systems/named_records.h"
#include "guest/startup/startup.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/tables/tables.h"
#include "runtime/core/bindings.h"
#include "runtime/core/fpu.h"

namespace guest {
namespace {

constexpr f32 CPU_PERCENT = 0.01f;
constexpr u32 CPU_PARTS_MAX = 2;  // the large object's attached parts at +1804 and +1808

s32 cpu_s32(u32 a) { return s32(mem_load32(a)); }
u32 cpu_slot(GuestContext& c, u32 obj) {
  return profile_slot(c, state_get_profile(c, GAME_STATE), cpu_s32(obj + CO_PLAYER_KEY));
}
u32 cpu_row13(GuestContext& c, u32 slot, s32 k) { return table_find(c, COI_CAT13, cpu_s32(slot + PSL_IDS13 + 4 * u32(k))); }
u32 cpu_row12(GuestContext& c, u32 slot, s32 k) { return table_find(c, COI_CAT12, cpu_s32(slot + PSL_IDS12 + 4 * u32(k))); }

void cpu_level_add(GuestContext& c, u32 obj, f32 amount) {
  const u32 vitals = obj + LO_VITALITY;
  lobj_level_set(c, vitals, fpu_add(lobj_level_get(c, vitals), amount));
}

// The model and values an item of table 13 gives the attachments its mask names. An empty
// attachment slot is passed over.
void cpu_equip13(GuestContext& c, u32 obj, u32 row) {
  const u32 mask = mem_load32(row + COI13_SLOTS);
  const s32 model = cpu_s32(row + COI13_MODEL);
  if (model >= 0) {
    const u32 r = table_find(c, COI_CAT_MODEL, model);
    for (u32 i = 0; i < LO_ATTACHMENT_COUNT; ++i) {
      const u32 att = mem_load32(obj + LO_ATTACHMENTS + 4 * i);
      if ((mask & (1u << i)) == 0 || att == 0) continue;
      mem_store32(att + COI_ATT_MODEL_ROW, r);
      st14_setup(c, att, COI_ATT_RESOURCE_KIND, model);
    }
  }
  for (u32 i = 0; i < LO_ATTACHMENT_COUNT; ++i) {
    const u32 att = mem_load32(obj + LO_ATTACHMENTS + 4 * i);
    if ((mask & (1u << i)) == 0 || att == 0) continue;
    if (cpu_s32(row + COI13_ATTACH_A) > 0) mem_store32(att + COI_ATT_VALUE_A, mem_load32(row + COI13_ATTACH_A));
    if (cpu_s32(row + COI13_ATTACH_B) > 0) mem_store32(att + COI_ATT_VALUE_B, mem_load32(row + COI13_ATTACH_B));
  }
}

}  // namespace

void cobj_profile_setup(GuestContext& c, u32 obj) {
  const u32 slot = cpu_slot(c, obj);
  if (slot != 0) {
    mem_store32(slot + PSL_COUNT13, 0);
    mem_store32(slot + PSL_COUNT12, 0);
  }
  const u32 record = namedrec_table_get(c);
  const s32 key = cpu_s32(obj + CO_PLAYER_KEY);
  if (record != 0 && (key == 0 || key == 1)) {
    const u32 vit = record + COI_NR_PLAYER_STRIDE * u32(key);
    const s32 health = fpu_cvt_w(mem_loadf(vit + COI_NR_HEALTH));
    const s32 gauge = fpu_cvt_w(mem_loadf(vit + COI_NR_GAUGE));
    mem_store32(obj + LO_VITALITY + VITAL_HEALTH_MAX, u32(health));
    mem_store32(obj + LO_VITALITY + VITAL_HEALTH, u32(health));
    mem_store32(obj + LO_VITALITY + VITAL_COUNTER_MAX, u32(gauge));
    mem_store32(obj + LO_VITALITY + VITAL_COUNTER, u32(gauge));
    mem_store32(obj + CO_WORD_4488, mem_load32(vit + COI_NR_WORD_4488));
    mem_store32(obj + CO_WORD_4492, mem_load32(vit + COI_NR_WORD_4492));
    if (slot != 0) {
      const u32 items = record + COI_NR_ITEMS_STRIDE * u32(key);
      for (u32 i = 0; i < COI_NR_START_ITEMS; ++i) {
        const s32 id = cpu_s32(items + COI_NR_ITEMS13 + 4 * i);
        if (id >= 0) pslot_add13(c, slot, u32(id));
      }
      for (u32 i = 0; i < COI_NR_START_ITEMS; ++i) {
        const s32 id = cpu_s32(items + COI_NR_ITEMS12 + 4 * i);
        if (id >= 0) pslot_add12(c, slot, u32(id));
      }
    }
  }
  cobj_stats_recompute(c, obj);
}

// A pick-up kind (0 to 7) selects its effect through the map the configuration gives; any other
// kind, a negative one too, does nothing.
void cobj_item_apply_effect(GuestContext& c, u32 obj, s32 kind, u32 row) {
  u8 effect = COI_NONE;
  if (coi_kind_effect(c, COI_MAP_PICKUP, kind, effect) && effect != COI_NONE) cobj_pickup_effect(c, obj, row, effect);
}

void cobj_pickup_effect(GuestContext& c, u32 obj, u32 row, u8 effect) {
  const f32 amount = fpu_mul(fpu_cvt_s(cpu_s32(row + COI13_AMOUNT)), CPU_PERCENT);
  switch (effect) {
    case COI_E2: cpu_level_add(c, obj, amount); break;
    case COI_E3:
      for (s32 key = 0; key < 2; ++key) {
        const u32 o = registry_object_by_key(c, key);
        if (o != 0) cpu_level_add(c, o, amount);
      }
      break;
    case COI_E4: {
      const u32 at = obj + LO_VITALITY + VITAL_HEALTH;
      const s32 max = cpu_s32(obj + LO_VITALITY + VITAL_HEALTH_MAX);
      s32 health = cpu_s32(at) + fpu_cvt_w(fpu_add(fpu_mul(fpu_cvt_s(max), amount), 0.5f));
      if (max < health) health = max;
      mem_store32(at, u32(health));
      break;
    }
    case COI_E6: game_profile_mark_and_cue(c, 0, obj); break;
    default: break;  // E1, E5 and E7 do nothing
  }
}

void cobj_set_attachment(GuestContext& c, u32 obj, u32 slot_number, u32 attachment, u32 fourth) {
  lobj_attachment_set(c, obj, slot_number, attachment, fourth);
  if (attachment == 0) return;
  const u32 slot = cpu_slot(c, obj);
  if (slot == 0) return;
  const u32 mask = slot_number < 32 ? 1u << slot_number : 0;
  const s32 n13 = coi_list_count(slot, PSL_COUNT13);
  for (s32 k = 0; k < n13; ++k) {
    const u32 row = cpu_row13(c, slot, k);
    if (row == 0 || (mem_load32(row + COI13_SLOTS) & mask) == 0) continue;
    const s32 model = cpu_s32(row + COI13_MODEL);
    if (model >= 0) {
      mem_store32(attachment + COI_ATT_MODEL_ROW, table_find(c, COI_CAT_MODEL, model));
      st14_setup(c, attachment, COI_ATT_RESOURCE_KIND, model);
    }
    if (cpu_s32(row + COI13_ATTACH_A) > 0) mem_store32(attachment + COI_ATT_VALUE_A, mem_load32(row + COI13_ATTACH_A));
    if (cpu_s32(row + COI13_ATTACH_B) > 0) mem_store32(attachment + COI_ATT_VALUE_B, mem_load32(row + COI13_ATTACH_B));
  }
  const s32 n12 = coi_list_count(slot, PSL_COUNT12);
  for (s32 k = 0; k < n12; ++k) {
    const u32 row = cpu_row12(c, slot, k);
    if (row == 0 || (mem_load32(row + COI12_SLOTS) & mask) == 0) continue;
    if (cpu_s32(row + COI12_ATTACH_A) > 0) mem_store32(attachment + COI_ATT_VALUE_A, mem_load32(row + COI12_ATTACH_A));
    if (cpu_s32(row + COI12_ATTACH_B) > 0) mem_store32(attachment + COI_ATT_VALUE_B, mem_load32(row + COI12_ATTACH_B));
  }
}
GUEST_SLOT(cobj_set_attachment, COB_VTABLE_ADDRESS, guest_slot_holding(LO_VTABLE_ADDRESS, COU_BASE_ATTACHMENT));

void cobj_spawn_part(GuestContext& c, u32 obj, s32 key1, s32 key2, s32 effect, u32 index, u32 word, u32 angles) {
  lobj_attached_part_add(c, obj, key1, key2, u32(effect), index, word, angles);
  s32 value = effect;
  const u32 slot = cpu_slot(c, obj);
  if (slot != 0) {
    const s32 n13 = coi_list_count(slot, PSL_COUNT13);
    for (s32 k = 0; k < n13; ++k) {
      const u32 row = cpu_row13(c, slot, k);
      if (row != 0 && cpu_s32(row + COI13_PART) > 0) value = cpu_s32(row + COI13_PART);
    }
    const s32 n12 = coi_list_count(slot, PSL_COUNT12);
    for (s32 k = 0; k < n12; ++k) {
      const u32 row = cpu_row12(c, slot, k);
      if (row != 0 && cpu_s32(row + COI12_PART) > 0) value = cpu_s32(row + COI12_PART);
    }
  }
  // The part made last: the large object keeps at most two, their count in +491, so the last
  // is the entry before the count. With none made there is none to set (the words after the
  // two parts are the large object's model children).
  const u32 n = (mem_load8(obj + LO_F491) & LO_F491_PARTS_MASK) >> LO_F491_PARTS_SHIFT;
  if (n == 0 || n > CPU_PARTS_MAX) return;
  const u32 part = mem_load32(obj + LO_ATTACHED_PARTS + 4 * (n - 1));
  if (part != 0) mem_store32(part + LAP_EFFECT_ID, u32(value));
}
GUEST_SLOT(cobj_spawn_part, COB_VTABLE_ADDRESS, guest_slot_holding(LO_VTABLE_ADDRESS, COU_BASE_PART));

// The receiver of a category-13 record (+272): a pick-up's collector, or the player its record
// names, and a script that applies a record by name.
void cobj_take_item13(GuestContext& c, u32 obj, u32 row) {
  for (u32 f : {COI13_KIND_A, COI13_KIND_B}) {
    const s32 kind = cpu_s32(row + f);
    if (kind < COI13_LASTING_FIRST) cobj_item_apply_effect(c, obj, kind, row);
  }
  const u32 slot = cpu_slot(c, obj);
  if (slot == 0) return;
  const u32 id = mem_load32(row + COI13_ID);
  if (pslot_has13(c, slot, id) != 0) return;
  cpu_equip13(c, obj, row);
  pslot_add13(c, slot, id);
  cobj_stats_recompute(c, obj);
  const u32 entry = profile_current_entry(c, state_get_profile(c, GAME_STATE));
  if (entry != 0 && cpu_s32(row + COI13_LOG) != -1) pentry_append_id(c, entry, id);
}
GUEST_SLOT(cobj_take_item13, COB_VTABLE_ADDRESS, cob_own_slot(COI_SLOT_TAKE13));

void cobj_take_item12(GuestContext& c, u32 obj, u32 row) {
  const u32 slot = cpu_slot(c, obj);
  if (slot == 0) return;
  const u32 id = mem_load32(row + COI12_ID);
  if (pslot_has12(c, slot, id) != 0) return;
  pslot_add12(c, slot, id);
  cobj_stats_recompute(c, obj);
}
GUEST_SLOT(cobj_take_item12, COB_VTABLE_ADDRESS, cob_own_slot(COI_SLOT_TAKE12));

// The spending of an extra life (+364): the item the extra-life query names is lost.
void cobj_drop_item13(GuestContext& c, u32 obj) {
  const u32 slot = cpu_slot(c, obj);
  if (slot == 0) return;
  const u32 id = obj_vcall<u32>(c, obj, COI_Q_DROP_ID);
  pslot_remove13(c, slot, id);
  cobj_stats_recompute(c, obj);
}
GUEST_SLOT(cobj_drop_item13, COB_VTABLE_ADDRESS, cob_own_slot(COI_SLOT_SPEND_LIFE));

// The step before the behaviour's update that the large object's table holds as the clearing
// of the condition flags: a player character hands over its items' flags instead.
void cobj_copy_item_flags(GuestContext& c, u32 obj) {
  const u32 component = mem_load32(obj + LO_COMPONENT);
  if (component != 0) objkind_set_block293(c, component, obj + CO_ITEM_FLAGS);
}
constexpr GuestSlotRef CPU_CLEAR_BLOCK_SLOT =
    guest_slot_holding_in_code(LO_VTABLE_ADDRESS, COU_BASE_CLEAR_BLOCK, COB_CODE_FIRST, COB_CODE_LAST);
GUEST_SLOT(cobj_copy_item_flags, COB_VTABLE_ADDRESS, CPU_CLEAR_BLOCK_SLOT);

}  // namespace guest
