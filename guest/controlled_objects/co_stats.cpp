// The stats a player character derives from the items of its profile slot: multipliers and
// additions read through the class's stat queries, per-equipment-slot values, flags, the three
// item key tables and the maximum health, each item's effects by the kinds' maps the engine
// configuration gives; the tables' lookups and the stat getters.
#include "guest/controlled_objects/co_items.h"

#include <cstdio>

#include "guest/controlled_objects/co_record.h"
#include "guest/controlled_objects/co_update.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/game_state/game_state.h"
#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "guest/system/config_values.h"
#include "guest/tables/tables.h"
#include "runtime/core/bindings.h"
#include "runtime/core/fpu.h"

namespace guest {
namespace {

constexpr f32 COS_PERCENT = 0.01f;  // 0x3c23d70a
constexpr u32 COS_HEALTH = LO_VITALITY + VITAL_HEALTH, COS_HEALTH_MAX = LO_VITALITY + VITAL_HEALTH_MAX;
constexpr u32 COS_GAUGE = LO_VITALITY + VITAL_COUNTER, COS_GAUGE_MAX = LO_VITALITY + VITAL_COUNTER_MAX;
constexpr u32 COS_DEF_HEALTH = 48;

f32 cos_percent(u32 row, u32 field) { return fpu_mul(fpu_cvt_s(s32(mem_load32(row + field))), COS_PERCENT); }
s32 cos_s32(u32 a) { return s32(mem_load32(a)); }
f32 cos_get(GuestContext& c, u32 obj, u32 slot) { return obj_vcall<f32>(c, obj, slot); }
f32 cos_get_at(GuestContext& c, u32 obj, u32 slot, u32 i) {
  return obj_vcall<f32>(c, obj, slot, i);
}
s32 cos_get_int(GuestContext& c, u32 obj, u32 slot) { return obj_vcall<s32>(c, obj, slot); }
s32 cos_get_int_at(GuestContext& c, u32 obj, u32 slot, u32 i) {
  return obj_vcall<s32>(c, obj, slot, i);
}
s32 cos_round(f32 x) { return fpu_cvt_w(fpu_add(x, 0.5f)); }

// The flag arrays hold indices 1..292: a larger index from a row sets nothing.
void cos_set_flag(u32 obj, s32 index) {
  if (index != 0 && u32(index) < COI_FLAG_COUNT) mem_store8(obj + CO_ITEM_FLAGS + u32(index), 1);
}

void cos_put_a(GuestContext& c, u32 obj, s32 key, s32 value) {
  if (key == -1) return;
  const s32 i = keyed_max_table_put(c, obj, key, value, obj + CO_ITEM_TABLE_A, obj + CO_ITEM_TABLE_A_COUNT,
                                    COI_TABLE_A_CAP);
  if (i < 0) return;
  const s32 v = cos_s32(obj + CO_ITEM_TABLE_A + COI_ENTRY_BYTES * u32(i) + COI_VALUE);
  mem_store32(obj + CO_ITEM_TABLE_A_ROWS + 4 * u32(i), table_find(c, COI_CAT_A_ROWS, v));
}
void cos_put_b(GuestContext& c, u32 obj, s32 key, s32 value) {
  if (key == -1) return;
  keyed_max_table_put(c, obj, key, value, obj + CO_ITEM_TABLE_B, obj + CO_ITEM_TABLE_B_COUNT, COI_TABLE_B_CAP);
}
void cos_put_c(GuestContext& c, u32 obj, s32 key, s32 value) {
  if (key == -1) return;
  const s32 i = keyed_max_table_put(c, obj, key, value, obj + CO_ITEM_TABLE_C, obj + CO_ITEM_TABLE_C_COUNT,
                                    COI_TABLE_C_CAP);
  if (i < 0) return;
  const s32 v = cos_s32(obj + CO_ITEM_TABLE_C + COI_ENTRY_BYTES * u32(i) + COI_VALUE);
  mem_store32(obj + CO_ITEM_TABLE_C_ROWS + 4 * u32(i), table_find(c, COI_CAT_C_ROWS, v));
}

// Raises the maximum health by a share of the definition's base and keeps the health's
// proportion of the recompute's start.
void cos_raise_health_max(u32 obj, f32 amount, f32 ratio) {
  const u32 def = mem_load32(obj + LO_DEFINITION);
  const s32 base = cos_s32(def + COS_DEF_HEALTH);
  const s32 max = cos_s32(obj + COS_HEALTH_MAX) + cos_round(fpu_mul(fpu_cvt_s(base), amount));
  mem_store32(obj + COS_HEALTH_MAX, u32(max));
  mem_store32(obj + COS_HEALTH, u32(cos_round(fpu_mul(fpu_cvt_s(max), ratio))));
}

}  // namespace

void cobj_item13_effect(GuestContext& c, u32 obj, u32 row, u8 effect, f32 ratio) {
  const f32 amount = cos_percent(row, COI13_AMOUNT);
  const u32 mask = mem_load32(row + COI13_SLOTS);
  switch (effect) {
    case COI_A1:
      for (u32 i = 0; i < COI_EQUIP_SLOTS; ++i)
        if (mask & (1u << i))
          mem_storef(obj + CO_ITEM_SLOT_MUL_4456 + 4 * i, fpu_add(cos_get_at(c, obj, COI_Q_SLOT_MUL, i), amount));
      break;
    case COI_A2: mem_storef(obj + CO_ITEM_MUL_4480, fpu_add(cos_get(c, obj, COI_Q_MUL_4480), amount)); break;
    case COI_A3: mem_storef(obj + CO_ITEM_MUL_4484, fpu_add(cos_get(c, obj, COI_Q_MUL_4484), amount)); break;
    case COI_A4:
      for (u32 i = 0; i < COI_EQUIP_SLOTS; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        const s32 a = cos_get_int_at(c, obj, COI_Q_SLOT_4520, i), a_row = cos_s32(row + COI13_AMOUNT3);
        mem_store32(obj + CO_ITEM_SLOT_INT_4520 + 4 * i, u32(a > a_row ? a : a_row));
        const s32 b = cos_get_int_at(c, obj, COI_Q_SLOT_4544, i), b_row = cos_s32(row + COI13_AMOUNT2);
        mem_store32(obj + CO_ITEM_SLOT_INT_4544 + 4 * i, u32(b > b_row ? b : b_row));
        const s32 v = cos_s32(row + COI13_SLOT_VALUE);
        if (v > 0) mem_store32(obj + CO_ITEM_SLOT_INT_4592 + 4 * i, u32(v));
      }
      break;
    case COI_A5: cos_raise_health_max(obj, amount, ratio); break;
    case COI_A6:
      mem_store32(obj + CO_ITEM_INT_4512, u32(cos_get_int(c, obj, COI_Q_INT_4512) + cos_s32(row + COI13_AMOUNT2)));
      break;
    case COI_A7: mem_store32(obj + CO_ITEM_ID_4516, mem_load32(row + COI13_ID)); break;
    case COI_A8: mem_storef(obj + CO_ITEM_ADD_4496, fpu_add(cos_get(c, obj, COI_Q_ADD_4496), amount)); break;
    case COI_A9: mem_storef(obj + CO_ITEM_ADD_4500, fpu_add(cos_get(c, obj, COI_Q_ADD_4500), amount)); break;
    case COI_A10: mem_storef(obj + CO_ITEM_MUL_4448, fpu_add(cos_get(c, obj, COI_Q_MUL_4448), amount)); break;
    case COI_A11:
      mem_storef(obj + CO_ITEM_MUL_4448,
                 fpu_sub(cos_get(c, obj, COI_Q_MUL_4452), cos_percent(row, COI13_AMOUNT3)));
      break;
    case COI_A12: mem_storef(obj + CO_ITEM_MUL_4508, fpu_add(cos_get(c, obj, COI_Q_MUL_4508), amount)); break;
    case COI_A13: mem_storef(obj + CO_ITEM_ADD_4504, fpu_add(cos_get(c, obj, COI_Q_ADD_4504), amount)); break;
    default: break;
  }
}

void cobj_item12_effect(GuestContext& c, u32 obj, u32 row, u8 effect, f32 ratio) {
  const f32 amount = cos_percent(row, COI12_AMOUNT);
  const u32 mask = mem_load32(row + COI12_SLOTS);
  switch (effect) {
    case COI_B1: mem_store8(obj + CO_ITEM_FLAG_4444, 1); break;
    case COI_B2:
      for (u32 i = 0; i < COI_EQUIP_SLOTS; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        mem_storef(obj + CO_ITEM_SLOT_MUL_4456 + 4 * i, fpu_add(cos_get_at(c, obj, COI_Q_SLOT_MUL, i), amount));
        mem_store32(obj + CO_ITEM_SLOT_INT_4520 + 4 * i,
                    u32(cos_get_int_at(c, obj, COI_Q_SLOT_4520, i) + cos_s32(row + COI12_ADD_4520)));
        mem_store32(obj + CO_ITEM_SLOT_INT_4544 + 4 * i,
                    u32(cos_get_int_at(c, obj, COI_Q_SLOT_4544, i) + cos_s32(row + COI12_ADD_4544)));
        const s32 v = cos_s32(row + COI12_SLOT_VALUE);
        if (v > 0) mem_store32(obj + CO_ITEM_SLOT_INT_4592 + 4 * i, u32(v));
      }
      break;
    case COI_B3: mem_storef(obj + CO_ITEM_MUL_4480, fpu_add(cos_get(c, obj, COI_Q_MUL_4480), amount)); break;
    case COI_B4: cos_raise_health_max(obj, amount, ratio); break;
    case COI_B5:
      mem_store8(obj + CO_ITEM_FLAG_4444, 1);
      mem_storef(obj + CO_ITEM_MUL_4448, fpu_add(cos_get(c, obj, COI_Q_MUL_4448), amount));
      break;
    default: break;
  }
}

bool coi_kind_effect(GuestContext& c, const CoEffectMap& map, s32 kind, u8& effect) {
  effect = COI_NONE;
  if (kind < map.first_kind || kind >= map.first_kind + s32(map.kinds)) return true;
  CfgValues names = config_read(c, map.variable, CFG_TEXT, map.kinds, map.kinds);
  if (names.given()) {
    // Every name is checked, so a map that names no effect anywhere is refused whole.
    u8 found[32] = {};
    for (u32 k = 0; k < map.kinds && names.given(); ++k) {
      const u32 text = names.text(k);
      if (config_text_is(text, "none")) continue;
      u32 n = 0, digits = 0;
      for (u32 at = 1; digits < 3 && mem_load8(text + at) >= '0' && mem_load8(text + at) <= '9'; ++at, ++digits)
        n = 10 * n + (mem_load8(text + at) - '0');
      if (mem_load8(text) == u8(map.letter) && digits != 0 && mem_load8(text + 1) != '0' &&
          mem_load8(text + 1 + digits) == 0 && n >= 1 && n <= map.effects) {
        found[k] = u8(map.first_effect + n - 1);
        continue;
      }
      char reason[96];
      std::snprintf(reason, sizeof reason, "gives a name that is neither none nor %c1 to %c%u (value %u)", map.letter,
                    map.letter, map.effects, k + 1);
      names.refuse(reason);
    }
    if (names.given()) {
      effect = found[kind - map.first_kind];
      return true;
    }
  }
  co_refuse(map.missing, names);
  return false;
}

// A profile list's id count, kept to the list's room.
s32 coi_list_count(u32 slot, u32 field) {
  const s32 n = s32(mem_load32(slot + field));
  if (n < 0) return 0;
  return n > s32(PSL_MAX_IDS) ? s32(PSL_MAX_IDS) : n;
}

// The count is kept within the table's capacity, so neither the search nor the new entry leaves it.
s32 keyed_max_table_put(GuestContext&, u32, s32 key, s32 value, u32 entries, u32 count, s32 capacity) {
  const s32 n = s32(mem_load32(count));
  const s32 searched = n < capacity ? n : capacity;
  for (s32 i = 0; i < searched; ++i) {
    const u32 e = entries + COI_ENTRY_BYTES * u32(i);
    if (s32(mem_load32(e + COI_KEY)) != key) continue;
    if (value > s32(mem_load32(e + COI_VALUE))) mem_store32(e + COI_VALUE, u32(value));
    return i;
  }
  if (n >= capacity || n < 0) return -1;
  const u32 e = entries + COI_ENTRY_BYTES * u32(n);
  mem_store32(e + COI_KEY, u32(key));
  mem_store32(e + COI_VALUE, u32(value));
  mem_store32(count, u32(n + 1));
  return n;
}

void cobj_stats_recompute(GuestContext& c, u32 obj) {
  mem_store8(obj + CO_ITEM_FLAG_4444, 0);
  for (u32 f : {CO_ITEM_MUL_4448, CO_ITEM_MUL_4452, CO_ITEM_MUL_4480, CO_ITEM_MUL_4484, CO_ITEM_MUL_4508})
    mem_storef(obj + f, 1.0f);
  for (u32 f : {CO_ITEM_ADD_4496, CO_ITEM_ADD_4500, CO_ITEM_ADD_4504}) mem_storef(obj + f, 0.0f);
  mem_store32(obj + CO_ITEM_INT_4512, 0);
  mem_store32(obj + CO_ITEM_ID_4516, 0);
  mem_store32(obj + CO_ITEM_INT_4616, 0);
  for (u32 i = 0; i < COI_EQUIP_SLOTS; ++i) {
    mem_storef(obj + CO_ITEM_SLOT_MUL_4456 + 4 * i, 1.0f);
    for (u32 f : {CO_ITEM_SLOT_INT_4520, CO_ITEM_SLOT_INT_4544, CO_ITEM_SLOT_INT_4592}) mem_store32(obj + f + 4 * i, 0);
  }

  const s32 health_max = cos_s32(obj + COS_HEALTH_MAX), gauge_max = cos_s32(obj + COS_GAUGE_MAX);
  const f32 ratio = fpu_div(fpu_cvt_s(cos_s32(obj + COS_HEALTH)), fpu_cvt_s(health_max));
  const f32 ratio2 =
      gauge_max != 0 ? fpu_div(fpu_cvt_s(cos_s32(obj + COS_GAUGE)), fpu_cvt_s(gauge_max)) : 1.0f;
  mem_store32(obj + COS_HEALTH, u32(cos_round(fpu_mul(ratio, fpu_cvt_s(health_max)))));
  mem_store32(obj + COS_GAUGE, u32(cos_round(fpu_mul(fpu_cvt_s(gauge_max), ratio2))));

  const u32 slot = profile_slot(c, state_get_profile(c, GAME_STATE), cos_s32(obj + CO_PLAYER_KEY));
  if (slot == 0) return;

  const s32 n13 = coi_list_count(slot, PSL_COUNT13);
  for (s32 k = 0; k < n13; ++k) {
    const u32 row = table_find(c, COI_CAT13, cos_s32(slot + PSL_IDS13 + 4 * u32(k)));
    if (row == 0) continue;  // an id without a row is passed over
    cos_set_flag(obj, cos_s32(row + COI13_FLAG));
    cos_put_a(c, obj, cos_s32(row + COI13_TABLE_A), cos_s32(row + COI13_TABLE_A + 4));
    cos_put_b(c, obj, cos_s32(row + COI13_TABLE_B), cos_s32(row + COI13_TABLE_B + 4));
    cos_put_c(c, obj, cos_s32(row + COI13_TABLE_C), cos_s32(row + COI13_TABLE_C + 4));
    for (u32 f : {COI13_KIND_A, COI13_KIND_B}) {
      u8 effect = COI_NONE;
      if (coi_kind_effect(c, COI_MAP13, cos_s32(row + f), effect)) cobj_item13_effect(c, obj, row, effect, ratio);
    }
  }

  const s32 n12 = coi_list_count(slot, PSL_COUNT12);
  for (s32 k = 0; k < n12; ++k) {
    const u32 row = table_find(c, COI_CAT12, cos_s32(slot + PSL_IDS12 + 4 * u32(k)));
    if (row == 0) continue;
    cos_set_flag(obj, cos_s32(row + COI12_FLAG));
    for (u32 f : {COI12_TABLE_A1, COI12_TABLE_A2}) cos_put_a(c, obj, cos_s32(row + f), cos_s32(row + f + 4));
    for (u32 f : {COI12_TABLE_B1, COI12_TABLE_B2}) cos_put_b(c, obj, cos_s32(row + f), cos_s32(row + f + 4));
    cos_put_c(c, obj, cos_s32(row + COI12_TABLE_C), cos_s32(row + COI12_TABLE_C + 4));
    const s32 v = cos_s32(row + COI12_INT_4616);
    if (v != -1) mem_store32(obj + CO_ITEM_INT_4616, u32(v));
    u8 effect = COI_NONE;
    if (coi_kind_effect(c, COI_MAP12, cos_s32(row + COI12_KIND), effect))
      cobj_item12_effect(c, obj, row, effect, ratio);
  }
}

// ---- stat getters ----
// The class's stat queries: each sits in the slot of the class's table that the effect writing
// its field reads. The large object's own table holds its operations in those slots, so a
// getter binds only to a word of the class's own code. A slot index outside the six equipment
// slots reads nothing and gives the value a slot has without items.
namespace {
bool cos_slot_ok(s32 slot) { return slot >= 0 && u32(slot) < COI_EQUIP_SLOTS; }
}  // namespace

f32 cobj_istat_get_add_4504(GuestContext&, u32 obj) { return mem_loadf(obj + CO_ITEM_ADD_4504); }
GUEST_SLOT(cobj_istat_get_add_4504, COB_VTABLE_ADDRESS, cob_own_slot(COI_Q_ADD_4504));
f32 cobj_istat_get_mul_4508(GuestContext&, u32 obj) { return mem_loadf(obj + CO_ITEM_MUL_4508); }
GUEST_SLOT(cobj_istat_get_mul_4508, COB_VTABLE_ADDRESS, cob_own_slot(COI_Q_MUL_4508));
f32 cobj_istat_get_mul_4452(GuestContext&, u32 obj) { return mem_loadf(obj + CO_ITEM_MUL_4452); }
GUEST_SLOT(cobj_istat_get_mul_4452, COB_VTABLE_ADDRESS, cob_own_slot(COI_Q_MUL_4452));
f32 cobj_istat_get_mul_4448(GuestContext&, u32 obj) { return mem_loadf(obj + CO_ITEM_MUL_4448); }
GUEST_SLOT(cobj_istat_get_mul_4448, COB_VTABLE_ADDRESS, cob_own_slot(COI_Q_MUL_4448));
f32 cobj_istat_get_add_4500(GuestContext&, u32 obj) { return mem_loadf(obj + CO_ITEM_ADD_4500); }
GUEST_SLOT(cobj_istat_get_add_4500, COB_VTABLE_ADDRESS, cob_own_slot(COI_Q_ADD_4500));
f32 cobj_istat_get_add_4496(GuestContext&, u32 obj) { return mem_loadf(obj + CO_ITEM_ADD_4496); }
GUEST_SLOT(cobj_istat_get_add_4496, COB_VTABLE_ADDRESS, cob_own_slot(COI_Q_ADD_4496));
s32 cobj_istat_get_int_4512(GuestContext&, u32 obj) { return cos_s32(obj + CO_ITEM_INT_4512); }
GUEST_SLOT(cobj_istat_get_int_4512, COB_VTABLE_ADDRESS, cob_own_slot(COI_Q_INT_4512));
s32 cobj_istat_get_slot_4544(GuestContext&, u32 obj, s32 slot) {
  return cos_slot_ok(slot) ? cos_s32(obj + CO_ITEM_SLOT_INT_4544 + 4 * u32(slot)) : 0;
}
GUEST_SLOT(cobj_istat_get_slot_4544, COB_VTABLE_ADDRESS, cob_own_slot(COI_Q_SLOT_4544));
s32 cobj_istat_get_slot_4520(GuestContext&, u32 obj, s32 slot) {
  return cos_slot_ok(slot) ? cos_s32(obj + CO_ITEM_SLOT_INT_4520 + 4 * u32(slot)) : 0;
}
GUEST_SLOT(cobj_istat_get_slot_4520, COB_VTABLE_ADDRESS, cob_own_slot(COI_Q_SLOT_4520));
f32 cobj_istat_get_mul_4484(GuestContext&, u32 obj) { return mem_loadf(obj + CO_ITEM_MUL_4484); }
GUEST_SLOT(cobj_istat_get_mul_4484, COB_VTABLE_ADDRESS, cob_own_slot(COI_Q_MUL_4484));
f32 cobj_istat_get_mul_4480(GuestContext&, u32 obj) { return mem_loadf(obj + CO_ITEM_MUL_4480); }
GUEST_SLOT(cobj_istat_get_mul_4480, COB_VTABLE_ADDRESS, cob_own_slot(COI_Q_MUL_4480));
f32 cobj_istat_get_slot_mul_4456(GuestContext&, u32 obj, s32 slot) {
  return cos_slot_ok(slot) ? mem_loadf(obj + CO_ITEM_SLOT_MUL_4456 + 4 * u32(slot)) : 1.0f;
}
GUEST_SLOT(cobj_istat_get_slot_mul_4456, COB_VTABLE_ADDRESS, cob_own_slot(COI_Q_SLOT_MUL));
// The extra-life query (+360): the item of the extra-life effect held, 0 for none; the damage
// spends a life when it answers non-zero and the loss removes that item.
s32 cobj_istat_get_item_id(GuestContext&, u32 obj) { return cos_s32(obj + CO_ITEM_ID_4516); }
GUEST_SLOT(cobj_istat_get_item_id, COB_VTABLE_ADDRESS, cob_own_slot(COI_Q_DROP_ID));
// The attachment-mode query (+516) that the frame update asks: the class's one operation that
// answers a yes-or-no question of the object alone, the flag items of effects B1 and B5 set, so
// a player holding such an item puts its attachments in mode 3. Which flag the game's word
// tests no document says; this is a reading by the query's shape.
u32 cobj_istat_get_flag_4444(GuestContext&, u32 obj) { return mem_load8(obj + CO_ITEM_FLAG_4444); }
GUEST_SLOT(cobj_istat_get_flag_4444, COB_VTABLE_ADDRESS, cob_own_slot(COU_SLOT_ATTACH_MODE));
s32 cobj_istat_get_slot_4568(GuestContext&, u32 obj, s32 index) {
  return cos_slot_ok(index) ? cos_s32(obj + CO_ITEM_SLOT_INT_4568 + 4 * u32(index)) : 0;
}
s32 cobj_istat_get_slot_4592(GuestContext&, u32 obj, s32 index) {
  return cos_slot_ok(index) ? cos_s32(obj + CO_ITEM_SLOT_INT_4592 + 4 * u32(index)) : 0;
}
GUEST_SLOT(cobj_istat_get_slot_4592, COB_VTABLE_ADDRESS, cob_own_slot(COI_Q_SLOT_4592));
s32 cobj_istat_get_int_4616(GuestContext&, u32 obj) { return cos_s32(obj + CO_ITEM_INT_4616); }

// ---- item key table lookups: the first entry with the key, or -1 ----
namespace {
s32 cos_find(u32 obj, u32 table, u32 count, s32 capacity, s32 key) {
  s32 n = cos_s32(obj + count);
  if (n > capacity) n = capacity;
  for (s32 i = 0; i < n; ++i)
    if (cos_s32(obj + table + COI_ENTRY_BYTES * u32(i) + COI_KEY) == key) return i;
  return -1;
}
}  // namespace

// The three tables answer the class's remaps: an attack's replacement row (+304), an effect
// id's replacement (+308) and a spawn definition's override (+312).
u32 cobj_item_table_a_find(GuestContext&, u32 obj, s32 key) {
  const s32 i = cos_find(obj, CO_ITEM_TABLE_A, CO_ITEM_TABLE_A_COUNT, COI_TABLE_A_CAP, key);
  return i < 0 ? 0 : mem_load32(obj + CO_ITEM_TABLE_A_ROWS + 4 * u32(i));
}
GUEST_SLOT(cobj_item_table_a_find, COB_VTABLE_ADDRESS, cob_own_slot(COI_SLOT_ATTACK_REMAP));
s32 cobj_item_table_b_find(GuestContext&, u32 obj, s32 key) {
  const s32 i = cos_find(obj, CO_ITEM_TABLE_B, CO_ITEM_TABLE_B_COUNT, COI_TABLE_B_CAP, key);
  return i < 0 ? -1 : cos_s32(obj + CO_ITEM_TABLE_B + COI_ENTRY_BYTES * u32(i) + COI_VALUE);
}
GUEST_SLOT(cobj_item_table_b_find, COB_VTABLE_ADDRESS, cob_own_slot(COI_SLOT_ID_REMAP));
u32 cobj_item_table_c_find(GuestContext&, u32 obj, s32 key) {
  const s32 i = cos_find(obj, CO_ITEM_TABLE_C, CO_ITEM_TABLE_C_COUNT, COI_TABLE_C_CAP, key);
  return i < 0 ? 0 : mem_load32(obj + CO_ITEM_TABLE_C_ROWS + 4 * u32(i));
}
GUEST_SLOT(cobj_item_table_c_find, COB_VTABLE_ADDRESS, cob_own_slot(COI_SLOT_DEF_OVERRIDE));

}  // namespace guest
