// Module C, second part: natives that read or set a large object's state, forward one call to an
// operation of the object, post an event, look up a data-table record or query the object slot
// registry; and the module's registration of all 93 of its natives.
#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/script_natives/lobj_natives.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "guest/tables/tables.h"

namespace guest {
namespace lobj_state_natives_detail {

using namespace natives;

// REC6_NAME and VOLUME_RECORD are byte offsets added to a guest address. Nothing is loaded there
// to get a pointer, because the name text lies inside its record and the sub-record inside the
// volume.
constexpr u32 REC6_NAME = 88, VOLUME_RECORD = 32, STATE_CODE_14 = 14;
constexpr u32 REACTION_CATEGORY = 3, RULE_CATEGORY = 6;
// A mask belongs only to the flag byte at the offset in its name, and its bit number counts from 0
// at the low end: bit 2 is 1 << 2 = 0x04 and bit 7 is 0x80.
constexpr u8 F489_BIT2 = 0x04, F493_BIT1 = 0x02, F494_BIT7 = 0x80, F494_BIT0 = 0x01;
constexpr u8 F488_BIT4 = 0x10;

// The natives of the form (object, bool) setting one bit of a large object's flag bytes.
void state_bit(GuestContext& c, u32 field, u8 mask, const char* native) {
  NativeArgs a(c);
  const u32 object = a.object();
  const u8 on = a.flag();
  // Both arguments are taken before the class is asked, so a refused object still uses them up.
  // Any nonzero flag sets the bit and the other seven are kept: 0x81 with mask 0x04 becomes 0x85
  // when on and stays 0x81 when off.
  if (native_is_kind(c, object, LOBJ_CLASS, native)) set_bit(object + field, mask, on);
}

// The natives of the form (object): one operation of a large object, with the given word.
void state_op(GuestContext& c, u32 slot, bool with_zero) {
  NativeArgs a(c);
  const u32 object = a.object();
  // The slot is an offset into the object's own table of operations, so the class and the table
  // must both be confirmed before the call. A refused object makes the native do nothing.
  if (!native_is_kind(c, object, LOBJ_CLASS) || !native_has_table(object, "a large object's native"))
    return;
  // The two calls differ in their argument list, and the caller must choose the form that the
  // operation in the slot expects. Only slot 140 is called with the extra zero word here.
  if (with_zero)
    obj_vcall<void>(c, object, slot, 0u);
  else
    obj_vcall<void>(c, object, slot);
}

// The natives of the form (object, name): a record found by name handed to an operation.
void state_by_name(GuestContext& c, u32 (*find)(GuestContext&, u32), u32 slot) {
  NativeArgs a(c);
  const u32 object = a.object(), name = a.string();
  if (!native_is_kind(c, object, LOBJ_CLASS) || !native_has_table(object, "a large object's native"))
    return;
  // `find` and `slot` form a pair: the record's address goes to the operation unconverted, so the
  // lookup must yield the kind of record that the slot takes. An unknown name gives 0 and the
  // operation is not called.
  const u32 record = find(c, name);
  if (record != 0) obj_vcall<void>(c, object, slot, record);
}

}  // namespace lobj_state_natives_detail

using namespace lobj_state_natives_detail;

// Only -1.0 itself takes the default (NaN is stored as it comes).
void nat_lobj_set_float1356(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const f32 value = a.real();
  if (!native_is_kind(c, object, LOBJ_CLASS)) return;
  if (value != -1.0f) {
    mem_storef(object + LOBJ_F1356, value);
  } else if (const u32 def = native_definition(object, "nat_lobj_set_float1356"); def != 0) {
    // The field changes only if there is a definition to read. For example, -1.0 with 30.0 at +232
    // of the definition stores 30.0, and with no definition the old value stays. Here 0.0 is an
    // ordinary value and is stored, unlike in nat_lobj_set_floats1336, where it asks for the
    // default.
    mem_storef(object + LOBJ_F1356, mem_loadf(def + LDEF_F232));
  }
}
// The address is this function's guest entry, and a row of ROWS in native_register_module_c
// repeats it beside the script name. The two must be changed together.
GUEST_FUNCTION(nat_lobj_set_float1356, 0x1a4e50)

void nat_lobj_requery_target(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const u8 sight = a.flag();
  // The query word is a large object's.
  if (!native_is_kind(c, object, LOBJ_CLASS, "nat_lobj_requery_target")) return;
  const u32 query = mem_load32(object + LOBJ_QUERY);
  if (query == 0) return;
  // The flag is written into the query record before the query runs on that same record. The timer
  // is cleared afterwards, so whatever value the query leaves there is replaced by 0.0.
  mem_store8(query + OKQ_SIGHT, sight);
  objkind_query_by_kind(c, query);
  mem_storef(query + OKQ_TIMER, 0.0f);
}
GUEST_FUNCTION(nat_lobj_requery_target, 0x1a4ef0)

void nat_lobj_set_flag489_bit2(GuestContext& c) {
  state_bit(c, LOBJ_FLAGS489, F489_BIT2, "nat_lobj_set_flag489_bit2");
}
GUEST_FUNCTION(nat_lobj_set_flag489_bit2, 0x1a4fe0)

void nat_lobj_call268(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const u8 flag = a.flag();
  if (native_is_kind(c, object, LOBJ_CLASS) && native_has_table(object, "nat_lobj_call268"))
    obj_vcall<void>(c, object, LOP_268, u32(flag));
}
GUEST_FUNCTION(nat_lobj_call268, 0x1a5210)

void nat_lobj_apply_rule_record(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 rule = a.integer();
  if (!native_is_kind(c, object, LOBJ_CLASS) ||
      !native_has_table(object, "nat_lobj_apply_rule_record"))
    return;
  // Two four-byte guest words through which tagpool_spawn_decide can hand back its answers. Only
  // `id` is read here, and only after a nonzero result.
  const u32 flag = a.space(4), id = a.space(4);
  if (tagpool_spawn_decide(c, rule, object, flag, id) == 0) return;
  // The chosen id leads to the final record in two steps: id to a category 6 record, then the name
  // inside that record to a category 13 record. A miss at either step ends the native without
  // touching the object.
  const u32 record6 = table_find(c, RULE_CATEGORY, s32(mem_load32(id)));
  // A first byte of 0 means an empty name, which is not looked up.
  if (record6 == 0 || mem_load8(record6 + REC6_NAME) == 0) return;
  const u32 record13 = table_find_13_by_name(c, record6 + REC6_NAME);
  if (record13 != 0)
    obj_vcall<void>(c, object, LOP_REC13, record13);
}
GUEST_FUNCTION(nat_lobj_apply_rule_record, 0x1a5290)

void nat_lobj_apply_rec13_by_name(GuestContext& c) {
  // This reaches the same operation as nat_lobj_apply_rule_record, but the script names the
  // category 13 record itself, so no rule is consulted.
  state_by_name(c, table_find_13_by_name, LOP_REC13);
}
GUEST_FUNCTION(nat_lobj_apply_rec13_by_name, 0x1a5360)

void nat_lobj_apply_rec12_by_name(GuestContext& c) {
  state_by_name(c, table_find_12_by_name, LOP_REC12);
}
GUEST_FUNCTION(nat_lobj_apply_rec12_by_name, 0x1a5400)

void nat_lobj_call160(GuestContext& c) { state_op(c, LOP_160, false); }
// nat_obj_call160_log uses the same slot but takes an object of any class that has a table, and
// also writes an event log entry. This form asks for a large object and logs nothing.
GUEST_FUNCTION(nat_lobj_call160, 0x1a54a0)

void nat_lobj_call140(GuestContext& c) { state_op(c, LOP_140, true); }
GUEST_FUNCTION(nat_lobj_call140, 0x1a5510)

void nat_lobj_start_reaction(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 id = a.integer();
  const u32 record = table_find(c, REACTION_CATEGORY, id);
  // Both the record and the class must hold. An unknown id therefore leaves the object's present
  // reaction alone instead of stopping it.
  if (record != 0 && native_is_kind(c, object, LOBJ_CLASS))
    lobj_start_reaction(c, object, 0u, record);
}
GUEST_FUNCTION(nat_lobj_start_reaction, 0x1a57b0)

void nat_lobj_stop_reaction(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  if (native_is_kind(c, object, LOBJ_CLASS)) lobj_reaction_stop(c, object);
}
GUEST_FUNCTION(nat_lobj_stop_reaction, 0x1a5840)

void nat_obj_call28_res_entry(GuestContext& c) {
  NativeArgs a(c);
  const u32 x = a.object(), y = a.object();
  const s32 list = a.integer();
  // `x` may be of any class, so the test is for this one operation and not for a class.
  if (y == 0 || !native_has_operation(x, LOP_28, "nat_obj_call28_res_entry")) return;
  // The model object is a large object's word: an object of another class gives none (-1).
  const u32 model = native_is_kind(c, y, LOBJ_CLASS) ? mem_load32(y + LOBJ_MODEL) : 0;
  const s32 entry = model_obj_res_list_entry(c, model, u32(list), 0);
  // The call is made even when no model was found, so the operation must accept an entry of -1.
  obj_vcall<void>(c, x, LOP_28, y, entry);
}
GUEST_FUNCTION(nat_obj_call28_res_entry, 0x1a58b0)

void nat_obj_call20(GuestContext& c) {
  NativeArgs a(c);
  const u32 x = a.object(), y = a.object();
  // `y` only decides whether the call is made. The operation itself receives 0, not `y`.
  if (y != 0 && native_has_table(x, "nat_obj_call20"))
    obj_vcall<void>(c, x, LOP_NOTIFY20, 0u);
}
GUEST_FUNCTION(nat_obj_call20, 0x1a5920)

void nat_lobj_volume_set_b69(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const u8 on = a.flag();
  if (!native_is_kind(c, object, LOBJ_CLASS)) return;
  const u32 volume = mem_load32(object + LOBJ_VOLUME);
  // The address passed is that of the sub-record 32 bytes into the volume, not of the volume
  // itself.
  if (volume != 0) rec_comp2_set_b69(c, volume + VOLUME_RECORD, u32(on));
}
GUEST_FUNCTION(nat_lobj_volume_set_b69, 0x1a5970)

void nat_lobj_set_flag493_bit1(GuestContext& c) {
  state_bit(c, LOBJ_FLAGS493, F493_BIT1, "nat_lobj_set_flag493_bit1");
}
GUEST_FUNCTION(nat_lobj_set_flag493_bit1, 0x1a59f0)

void nat_lobj_call388(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 value = a.integer();
  if (native_is_kind(c, object, LOBJ_CLASS) && native_has_table(object, "nat_lobj_call388"))
    obj_vcall<void>(c, object, LOP_388, value);
}
GUEST_FUNCTION(nat_lobj_call388, 0x1a5a80)

void nat_lobj_state_is14(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  // The tests run left to right, so the operation is called only on a large object with a table. A
  // failed test pushes false, and the script gets a result on every path.
  script_push_bool(c, native_is_kind(c, object, LOBJ_CLASS) &&
                          native_has_table(object, "nat_lobj_state_is14") &&
                          obj_vcall<u32>(c, object, LOP_STATE) ==
                              STATE_CODE_14);
}
GUEST_FUNCTION(nat_lobj_state_is14, 0x1a5b00)

void nat_pop_object_bool(GuestContext& c) {
  NativeArgs a(c);
  // Taking the two arguments is the whole effect: the object is not touched and no result is
  // pushed.
  a.object();
  a.flag();
}
GUEST_FUNCTION(nat_pop_object_bool, 0x1a5c90)

void nat_registry_set_float_a(GuestContext& c) {
  NativeArgs a(c);
  registry_set_join_distance(c, a.real());
}
GUEST_FUNCTION(nat_registry_set_float_a, 0x1a5dd0)

void nat_lobj_post_event_219(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  if (native_is_kind(c, object, LOBJ_CLASS) && native_has_table(object, "nat_lobj_post_event_219"))
    lobj_event_post(c, object, 3, 219);
}
GUEST_FUNCTION(nat_lobj_post_event_219, 0x1a5ea0)

void nat_lobj_set_flag494_bit7(GuestContext& c) {
  state_bit(c, LOBJ_FLAGS494, F494_BIT7, "nat_lobj_set_flag494_bit7");
}
GUEST_FUNCTION(nat_lobj_set_flag494_bit7, 0x1a6030)

void nat_lobj_set_flag494_bit0(GuestContext& c) {
  state_bit(c, LOBJ_FLAGS494, F494_BIT0, "nat_lobj_set_flag494_bit0");
}
GUEST_FUNCTION(nat_lobj_set_flag494_bit0, 0x1a60c0)

void nat_st03_call292(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  u32 r = 0;
  if (native_is_kind(c, object, ST03_CLASS) && native_has_table(object, "nat_st03_call292"))
    r = obj_vcall<u32>(c, object, LOP_292) & 0xff;
  script_push_bool(c, r);
}
GUEST_FUNCTION(nat_st03_call292, 0x1a6150)

void nat_lobj_get_side(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  // An object of another class yields -1, and its definition is not consulted.
  script_push_int(c, native_is_kind(c, object, LOBJ_CLASS) ? s32(lobj_get_def184(c, object)) : -1);
}
GUEST_FUNCTION(nat_lobj_get_side, 0x1a61e0)

void nat_registry_first_active(GuestContext& c) {
  // The result is 0 when no object is active, and it is passed on untested.
  // nat_registry_first_instance handles that case itself and pushes the integer 0.
  script_push_object(c, registry_first_active_object(c));
}
GUEST_FUNCTION(nat_registry_first_active, 0x1a6310)

void nat_registry_global_a(GuestContext& c) { script_push_int(c, registry_global_a(c)); }
// The number pushed is the bound the key loops use: a result of 2 means keys 0 and 1 are visited.
// A key below it may still have no object.
GUEST_FUNCTION(nat_registry_global_a, 0x1a6340)

void nat_registry_object_by_key(GuestContext& c) {
  NativeArgs a(c);
  // The key is passed on as the script gave it, with no range check here.
  script_push_object(c, registry_object_by_key(c, a.integer()));
}
GUEST_FUNCTION(nat_registry_object_by_key, 0x1a6370)

void nat_registry_two_active(GuestContext& c) { script_push_bool(c, registry_two_active(c)); }
// The body matches nat_registry_pair_active, but each has its own entry and its own row in ROWS,
// so both must stay.
GUEST_FUNCTION(nat_registry_two_active, 0x1a63a0)

void nat_lobj_set_float2320(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const f32 value = a.real();
  // No value stands for a default here: -1.0 and 0.0 are stored like any other.
  if (native_is_kind(c, object, LOBJ_CLASS)) mem_storef(object + LOBJ_F2320, value);
}
GUEST_FUNCTION(nat_lobj_set_float2320, 0x1a63d0)

void nat_lobj_set_words1708(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  s32 w[3];
  // All three integers are taken before the class test, so either all three words change or none
  // does. They land at +1708, +1712 and +1716.
  for (s32& x : w) x = a.integer();
  if (!native_is_kind(c, object, LOBJ_CLASS)) return;
  for (u32 i = 0; i < 3; ++i) mem_store32(object + LOBJ_WORDS1708 + 4 * i, u32(w[i]));
}
GUEST_FUNCTION(nat_lobj_set_words1708, 0x1a6440)

void nat_lobj_set_flag488_bit4(GuestContext& c) {
  state_bit(c, LOBJ_FLAGS488, F488_BIT4, "nat_lobj_set_flag488_bit4");
}
GUEST_FUNCTION(nat_lobj_set_flag488_bit4, 0x1a69f0)

// The maximum word is tested as bits: -0.0 divides (and gives the clamped quotient).
void nat_lobj_health_fraction(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  f32 r = 0.0f;
  // The script receives 0.0 for an object of another class or a maximum word of zero. The bit test
  // keeps +0.0 from being a divisor.
  if (native_is_kind(c, object, LOBJ_CLASS) && mem_load32(object + LOBJ_HEALTH_MAX) != 0)
    r = fpu_div(mem_loadf(object + LOBJ_HEALTH), mem_loadf(object + LOBJ_HEALTH_MAX));
  script_push_float(c, r);
}
GUEST_FUNCTION(nat_lobj_health_fraction, 0x1a6c10)

void nat_registry_scale_float2040(GuestContext& c) {
  NativeArgs a(c);
  const f32 scale = a.real();
  const s32 n = registry_global_a(c);
  for (s32 key = 0; key < n; ++key) {
    const u32 object = registry_object_by_key(c, key);
    // A key with no object is skipped and the loop goes on, since a later key may still have one.
    if (object == 0) continue;
    const f32 x = mem_loadf(object + LOBJ_F2040);
    // The new value is built as (x * scale - x) + x, one rounded step at a time. With x = 2.0 and
    // scale = 1.5 the steps are 3.0, 1.0 and 3.0. Folding them into x * scale can change the
    // result: for x = 16777216 and a scale of 2^-25 the product is 0.5, but the difference needs
    // 25 significant bits, so the sum comes back as a whole number.
    const f32 t = fpu_mul(x, scale), u = fpu_sub(t, x);
    mem_storef(object + LOBJ_F2040, fpu_add(u, x));
  }
}
GUEST_FUNCTION(nat_registry_scale_float2040, 0x1a6cb0)

void nat_lobj_has_target(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  // Another class and a large object without a query both give 0 here, so the target word is read
  // only through a real query record.
  const u32 query = native_is_kind(c, object, LOBJ_CLASS) ? mem_load32(object + LOBJ_QUERY) : 0;
  script_push_bool(c, query != 0 && mem_load32(query + OKQ_TARGET) != 0);
}
GUEST_FUNCTION(nat_lobj_has_target, 0x1a4f50)

void nat_lobj_cue_about_196(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  if (!native_is_kind(c, object, LOBJ_CLASS) || !native_has_table(object, "nat_lobj_cue_about_196"))
    return;
  // The object's own operation names the other party. A result of 0 means there is none, and no
  // cue is requested.
  const u32 other = obj_vcall<u32>(c, object, LOBJ_SLOT_TARGET);
  if (other != 0) lobj_request_cue_against(c, object, other);
}
GUEST_FUNCTION(nat_lobj_cue_about_196, 0x1a6d30)

// Positions 56 and 83 register names whose entries are the shared empty body.
void native_register_module_c(GuestContext& c) {
  // Each row pairs the guest address of a name with the entry that runs for it. Rows ascend by
  // name address, not by entry: 0x1a3f00 stands before 0x1a3e20. A wrong pairing would still
  // build, and the script name would then reach another native.
  static constexpr NativeEntry ROWS[] = {
      {0x371280, 0x1a3c00}, {0x371290, 0x1a3c70}, {0x3712b0, 0x1a3d30}, {0x3712d0, 0x1a3d60},
      {0x3712f0, 0x1a3dd0}, {0x371308, 0x1a3f00}, {0x371320, 0x1a3e20}, {0x371330, 0x1a3e90},
      {0x371350, 0x1a3f90}, {0x371368, 0x1a3ff0}, {0x371380, 0x1a4020}, {0x3713a0, 0x1a40a0},
      {0x3713c0, 0x1a4190}, {0x3713f0, 0x1a4220}, {0x371410, 0x1a4260}, {0x371440, 0x1a4320},
      {0x371470, 0x1a43e0}, {0x371490, 0x1a44f0}, {0x3714b0, 0x1a4590}, {0x3714d0, 0x1a4630},
      {0x3714f0, 0x1a4670}, {0x371510, 0x1a46b0}, {0x371530, 0x1a46f0}, {0x371550, 0x1a4730},
      {0x371570, 0x1a4770}, {0x371590, 0x1a47c0}, {0x3715b0, 0x1a4890}, {0x3715c8, 0x1a48e0},
      {0x3715e0, 0x1a4a60}, {0x371600, 0x1a4af0}, {0x371618, 0x1a4b40}, {0x371630, 0x1a4b90},
      {0x371650, 0x1a4be0}, {0x371668, 0x1a4cd0}, {0x371680, 0x1a4d80}, {0x3716a0, 0x1a4e50},
      {0x3716c0, 0x1a4ef0}, {0x3716e0, 0x1a4fe0}, {0x3716f0, 0x1a5030}, {0x371710, 0x1a50f0},
      {0x371730, 0x1a5210}, {0x371748, 0x1a5290}, {0x371758, 0x1a5360}, {0x371768, 0x1a5400},
      {0x371780, 0x1a54a0}, {0x3717a0, 0x1a4930}, {0x3717b0, 0x1a49c0}, {0x3717d0, 0x1a5510},
      {0x3717f0, 0x1a5580}, {0x371810, 0x1a5680}, {0x371830, 0x1a5730}, {0x371850, 0x1a57b0},
      {0x371870, 0x1a5840}, {0x371890, 0x1a58b0}, {0x3718a0, 0x1a5920}, {0x3718c0, 0x1a4a50},
      {0x3718e0, 0x1a5970}, {0x371900, 0x1a59f0}, {0x371920, 0x1a5a80}, {0x371940, 0x1a5b00},
      {0x371958, 0x1a5bb0}, {0x371970, 0x1a5c90}, {0x371988, 0x1a5dc0}, {0x3719a0, 0x1a5cc0},
      {0x3719c0, 0x1a5d70}, {0x3719d0, 0x1a5dd0}, {0x3719f0, 0x1a5e00}, {0x371a10, 0x1a5ea0},
      {0x371a30, 0x1a5f10}, {0x371a50, 0x1a5f90}, {0x371a70, 0x1a6030}, {0x371a90, 0x1a60c0},
      {0x371ab0, 0x1a6150}, {0x371ac0, 0x1a61e0}, {0x371ad0, 0x1a6270}, {0x371ae0, 0x1a6310},
      {0x371b00, 0x1a6340}, {0x371b18, 0x1a6370}, {0x371b30, 0x1a63a0}, {0x371b50, 0x1a63d0},
      {0x371b70, 0x1a6440}, {0x371b80, 0x1a64d0}, {0x371ba0, 0x1a6600}, {0x371bc0, 0x1a69f0},
      {0x371be0, 0x1a6a80}, {0x371c00, 0x1a6b20}, {0x371c30, 0x1a6ba0}, {0x371c60, 0x1a6610},
      {0x371c80, 0x1a6980}, {0x371cb0, 0x1a6c10}, {0x371cd0, 0x1a6cb0}, {0x371cf0, 0x1a4f50},
      {0x371d00, 0x1a6d30}};
  // Adding or dropping a row stops the build until this count is changed too. It checks the number
  // of rows only, not their contents.
  static_assert(sizeof(ROWS) / sizeof(ROWS[0]) == 93);
  native_register_rows(c, ROWS);
}
GUEST_FUNCTION(native_register_module_c, 0x1a6dc0)

}  // namespace guest
