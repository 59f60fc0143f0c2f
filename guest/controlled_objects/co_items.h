// Small operations of a controlled object: the memory of recently handled objects, the two
// switches that allow lock-on candidates of either sort (pad command 108 stays enabled while
// one is on), the reset of one word of state 44's data, and the return to a start position.
// The stats a player character derives from its profile's items, the items' set-up, pick-up and
// loss, the regroup with the partner, the lock-on action and the small natives and overrides.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// recent_objects: eight {object, seconds left} entries.
constexpr u32 CO_RECENT_COUNT = 8, CO_RECENT_OBJECT = 0, CO_RECENT_SECONDS = 4, CO_RECENT_BYTES = 8;
// The pad command the candidate switches keep enabled.
constexpr u32 CO_COMMAND_LOCKON = 108;
// The state whose data word +56 the reset clears.
constexpr s32 CO_STATE_44 = 44;
constexpr u32 CO_STATE44_WORD = 56;

void cobj_recent_add(GuestContext& c, u32 obj, u32 object, f32 seconds);
void cobj_set_pick_comp12_ok(GuestContext& c, u32 obj, u8 flag);
void cobj_set_pick_plain_ok(GuestContext& c, u32 obj, u8 flag);
void cobj_state44_reset(GuestContext& c, u32 obj);
// The fall-out operation (LO_SLOT_FALL_OUT), which the large object's fall check calls on an
// object alive below the level: a player character goes back to a start position.
void cobj_return_to_start(GuestContext& c, u32 obj);

// ---- item rows of data tables 13 and 12, and the profile slot's lists ----
constexpr u32 COI_CAT13 = 13, COI_CAT12 = 12, COI_CAT_MODEL = 1, COI_CAT_A_ROWS = 3, COI_CAT_C_ROWS = 5;
constexpr u32 COI13_ID = 0, COI13_LOG = 68, COI13_KIND_A = 100, COI13_KIND_B = 104, COI13_FLAG = 108;
constexpr u32 COI13_AMOUNT = 112, COI13_AMOUNT2 = 116, COI13_AMOUNT3 = 124, COI13_SLOTS = 136;
constexpr u32 COI13_MODEL = 140, COI13_ATTACH_A = 156, COI13_ATTACH_B = 160, COI13_PART = 164;
constexpr u32 COI13_SLOT_VALUE = 168, COI13_TABLE_A = 172, COI13_TABLE_B = 180, COI13_TABLE_C = 188;
constexpr u32 COI12_ID = 0, COI12_FLAG = 72, COI12_KIND = 88, COI12_AMOUNT = 92, COI12_ADD_4544 = 96;
constexpr u32 COI12_ADD_4520 = 100, COI12_SLOTS = 104, COI12_ATTACH_A = 108, COI12_ATTACH_B = 112;
constexpr u32 COI12_PART = 116, COI12_SLOT_VALUE = 120, COI12_TABLE_A1 = 124, COI12_TABLE_A2 = 132;
constexpr u32 COI12_TABLE_B1 = 140, COI12_TABLE_B2 = 148, COI12_TABLE_C = 156, COI12_INT_4616 = 164;
// ItemKeyEntry {key, value} and the three tables' capacities; the flag array's size.
constexpr u32 COI_KEY = 0, COI_VALUE = 4, COI_ENTRY_BYTES = 8;
constexpr s32 COI_TABLE_A_CAP = 15, COI_TABLE_B_CAP = 10, COI_TABLE_C_CAP = 10;
constexpr u32 COI_FLAG_COUNT = 293, COI_EQUIP_SLOTS = 6;
// The class's stat queries in its table of operations (+24), by byte offset: each slot holds the
// getter of the field that the item effect reading it writes (+324, read by the effect that
// lowers item_mul_4448, holds the one getter left, item_mul_4452's).
constexpr u32 COI_Q_MUL_4448 = 320, COI_Q_MUL_4452 = 324, COI_Q_SLOT_MUL = 328, COI_Q_MUL_4480 = 332;
constexpr u32 COI_Q_MUL_4484 = 336, COI_Q_ADD_4496 = 340, COI_Q_ADD_4500 = 344, COI_Q_ADD_4504 = 348;
constexpr u32 COI_Q_MUL_4508 = 352, COI_Q_INT_4512 = 356, COI_Q_DROP_ID = 360, COI_Q_SLOT_4520 = 368;
constexpr u32 COI_Q_SLOT_4544 = 372;
// The item slots of the class's table that other code calls: receiving a category-13 or
// category-12 record (the pick-up's collector, the natives that apply a record by name), the
// extra life (+360 its query, the id of the item to lose; +364 its spending, the loss), the
// weapon slot's effect (+380, the per-slot value the weapon effects write with +368 and +372),
// the attack remap (+304, a category-3 row or 0), the id remap (+308, an id or -1) and the
// spawn definition override (+312, a category-5 row or 0), which the item key tables answer.
constexpr u32 COI_SLOT_TAKE13 = 272, COI_SLOT_TAKE12 = 276, COI_SLOT_SPEND_LIFE = 364;
constexpr u32 COI_Q_SLOT_4592 = 380, COI_SLOT_ATTACK_REMAP = 304, COI_SLOT_ID_REMAP = 308;
constexpr u32 COI_SLOT_DEF_OVERRIDE = 312;
// The attachment (a ScriptType14) fields the items set.
constexpr u32 COI_ATT_MODEL_ROW = 208, COI_ATT_VALUE_A = 580, COI_ATT_VALUE_B = 584;
constexpr s32 COI_ATT_RESOURCE_KIND = 4;
// The selected named record: the two players' blocks 24 bytes apart, their starting items.
constexpr u32 COI_NR_HEALTH = 36, COI_NR_WORD_4488 = 40, COI_NR_GAUGE = 44, COI_NR_WORD_4492 = 56;
constexpr u32 COI_NR_PLAYER_STRIDE = 24, COI_NR_ITEMS13 = 128, COI_NR_ITEMS12 = 192;
constexpr u32 COI_NR_ITEMS_STRIDE = 32, COI_NR_START_ITEMS = 8;
constexpr u32 COI_NR_REFILL_01 = 84, COI_NR_REFILL_3 = 88, COI_NR_REFILL_2 = 92;
constexpr u32 COI_NR_REFILL_ST51 = 100, COI_NR_REFILL_BOOST = 104;
// The frame clock's game time step (f32 seconds).
constexpr u32 COI_FRAME_STEP = 0x39992c;

// The first kind of category 13's lasting effects (8 to 21; those below are a pick-up's).
constexpr s32 COI13_LASTING_FIRST = 8;
// The effects an item kind selects: lasting effects of category-13 items (A1..A13) and
// category-12 items (B1..B5), and the immediate effects of a pick-up (E1..E7). 0 is no effect.
enum CoItemEffect : u8 {
  COI_NONE = 0,
  COI_A1 = 1, COI_A2, COI_A3, COI_A4, COI_A5, COI_A6, COI_A7, COI_A8, COI_A9, COI_A10, COI_A11,
  COI_A12, COI_A13,
  COI_B1 = 21, COI_B2, COI_B3, COI_B4, COI_B5,
  COI_E1 = 41, COI_E2, COI_E3, COI_E4, COI_E5, COI_E6, COI_E7,
};

// Game data and services of other libraries these operations need that no document places or
// describes, or values of the engine configuration that are not given: each step that needs one
// is refused, and the first refusal of each says so on one "[cobj]" line (a configured value's
// names its variable and whether it is missing or refused).
enum CoMissing : u32 {
  COM_EFFECTS13,            // the lasting effects of category-13 kinds, not configured
  COM_EFFECTS12,            // the lasting effects of category-12 kinds, not configured
  COM_EFFECTS_PICKUP,       // the pick-up effects of kinds 0..7, not configured
  COM_REGROUP_OUT_OF_VIEW,  // the regroup's time out of view, not configured
  COM_REGROUP_CHECK,        // the regroup's check time, not configured
  COM_LOCKON_SCRIPT_A,      // the lock-on action's script for the target, not configured
  COM_LOCKON_SCRIPT_B,      // its script for the acting object, not configured
  COM_LOCKON_TABLE,         // its kind table name, not configured
  COM_KEY_NAME,             // a key-level name none of the class's three texts matches
  COM_RETARGET_DELAY,       // the lock-on's re-target delay, not configured
  COM_PULSE,                // the lock-on highlight's pulse level and rate, not configured
  COM_ST05_METHODS,         // ScriptType05's method names, member records and invoker table
  COM_COUNT
};
struct CfgValues;
void co_refuse(CoMissing what);
void co_refuse(CoMissing what, const CfgValues& values);
// A time of the configuration's (seconds, not below 0) in `seconds`; false, with the step
// refused, when the configuration does not give it.
bool co_configured_seconds(GuestContext& c, const char* variable, CoMissing missing, f32& seconds);

// The kinds' effects are the game's data, which no document places: the engine configuration's
// list variables map every kind of a range, in order, to one effect by its name ("A1" to "A13",
// "B1" to "B5", "E1" to "E7") or to none ("none").
inline constexpr char COI_EFFECTS13_VAR[] = "item13_effects";
inline constexpr char COI_EFFECTS12_VAR[] = "item12_effects";
inline constexpr char COI_PICKUP_EFFECTS_VAR[] = "item_pickup_effects";
struct CoEffectMap {
  const char* variable;
  s32 first_kind;
  u32 kinds;
  char letter;  // of its effects' names
  u8 first_effect, effects;
  CoMissing missing;
};
inline constexpr CoEffectMap COI_MAP13 = {COI_EFFECTS13_VAR, COI13_LASTING_FIRST, 14, 'A', COI_A1, 13, COM_EFFECTS13};
inline constexpr CoEffectMap COI_MAP12 = {COI_EFFECTS12_VAR, 0, 7, 'B', COI_B1, 5, COM_EFFECTS12};
inline constexpr CoEffectMap COI_MAP_PICKUP = {COI_PICKUP_EFFECTS_VAR, 0, COI13_LASTING_FIRST, 'E', COI_E1, 7,
                                               COM_EFFECTS_PICKUP};
// The effect `map` gives `kind` in `effect` (COI_NONE for a kind outside its range or mapped to
// none); false, with the step refused, when the kind is in its range and the configuration does
// not give the map or gives one that cannot serve.
bool coi_kind_effect(GuestContext& c, const CoEffectMap& map, s32 kind, u8& effect);

// ---- item-derived stats ----
// A profile slot list's id count, kept to the list's room.
s32 coi_list_count(u32 slot, u32 field);
s32 keyed_max_table_put(GuestContext& c, u32 obj, s32 key, s32 value, u32 entries, u32 count, s32 capacity);
void cobj_stats_recompute(GuestContext& c, u32 obj);
// The lasting effects of a category-13 item row (A1..A13) and of a category-12 row (B1..B5),
// `ratio` being the health proportion the recompute started from; the immediate effects of a
// pick-up (E1..E7). The recompute and the pick-up apply the effect each kind is mapped to.
void cobj_item13_effect(GuestContext& c, u32 obj, u32 row, u8 effect, f32 ratio);
void cobj_item12_effect(GuestContext& c, u32 obj, u32 row, u8 effect, f32 ratio);
void cobj_pickup_effect(GuestContext& c, u32 obj, u32 row, u8 effect);
f32 cobj_istat_get_add_4504(GuestContext& c, u32 obj);
f32 cobj_istat_get_mul_4508(GuestContext& c, u32 obj);
f32 cobj_istat_get_mul_4452(GuestContext& c, u32 obj);
f32 cobj_istat_get_mul_4448(GuestContext& c, u32 obj);
f32 cobj_istat_get_add_4500(GuestContext& c, u32 obj);
f32 cobj_istat_get_add_4496(GuestContext& c, u32 obj);
s32 cobj_istat_get_int_4512(GuestContext& c, u32 obj);
s32 cobj_istat_get_slot_4544(GuestContext& c, u32 obj, s32 slot);
s32 cobj_istat_get_slot_4520(GuestContext& c, u32 obj, s32 slot);
f32 cobj_istat_get_mul_4484(GuestContext& c, u32 obj);
f32 cobj_istat_get_mul_4480(GuestContext& c, u32 obj);
f32 cobj_istat_get_slot_mul_4456(GuestContext& c, u32 obj, s32 slot);
// Lookups in the item key tables and the remaining getters.
u32 cobj_item_table_a_find(GuestContext& c, u32 obj, s32 key);
s32 cobj_item_table_b_find(GuestContext& c, u32 obj, s32 key);
u32 cobj_item_table_c_find(GuestContext& c, u32 obj, s32 key);
s32 cobj_istat_get_item_id(GuestContext& c, u32 obj);
u32 cobj_istat_get_flag_4444(GuestContext& c, u32 obj);
s32 cobj_istat_get_slot_4568(GuestContext& c, u32 obj, s32 index);
s32 cobj_istat_get_slot_4592(GuestContext& c, u32 obj, s32 index);
s32 cobj_istat_get_int_4616(GuestContext& c, u32 obj);

// ---- profile items: set-up, pick-up effects, attachments and parts; pick-up and loss ----
void cobj_profile_setup(GuestContext& c, u32 obj);
void cobj_item_apply_effect(GuestContext& c, u32 obj, s32 kind, u32 row);
void cobj_set_attachment(GuestContext& c, u32 obj, u32 slot, u32 attachment, u32 fourth);
void cobj_spawn_part(GuestContext& c, u32 obj, s32 key1, s32 key2, s32 effect, u32 index, u32 word, u32 angles);
void cobj_take_item13(GuestContext& c, u32 obj, u32 row);
void cobj_take_item12(GuestContext& c, u32 obj, u32 row);
void cobj_drop_item13(GuestContext& c, u32 obj);
void cobj_copy_item_flags(GuestContext& c, u32 obj);

// ---- small natives and overrides ----
constexpr u32 COI_SLOT_TARGET_QUERY = 196, COI_COMPANION_SLOT = 8;
constexpr s32 COI_RECENT_QUERY_MODE = 0;  // the target query's mode, the same for both calls
constexpr u32 COI_ANCHOR_LIST = 34, COI_HOLDER_OBJECT = 96;
void cobj_native_set_player_key(GuestContext& c, u32 obj);
void cobj_native_recent_add(GuestContext& c, u32 obj);
void cobj_native_show_companion(GuestContext& c, u32 obj);
void cobj_kill(GuestContext& c, u32 obj);
// The teardown: the companion's end (its +8), then the large object's teardown, in whose slot of
// the large object's table the class's table holds it.
void cobj_companion_then_base(GuestContext& c, u32 obj);
void cobj_model_anchor_point(GuestContext& c, u32 out, u32 obj);
void obj_forward_set_matrix(GuestContext& c, u32 holder, u32 matrix);

// ---- regroup with the partner ----
constexpr u32 COI_SLOT_REGROUP = 520, COI_SLOT_REGROUP_144 = 144, COI_SLOT_REGROUP_148 = 148;
constexpr u32 COI_SLOT_REGROUP_JOIN = 440;
constexpr u32 COI_STATE_SLOT_START = 32, COI_STATE_SLOT_RUN = 16;
constexpr s32 COI_STATE_BLOCKED = 22;
constexpr u32 COI_DEF_DIAMETER = 168, COI_DEF_CENTRE_Z = 172, COI_CAMERA_FRUSTUM = 32;
// The share of the partner distance limit at which the check asks for a regroup.
constexpr f32 COI_REGROUP_LEASH_SHARE = 0.9f;
// The regroup's two times (seconds) are the game's data, which no document places: the engine
// configuration's variables give them.
inline constexpr char COI_REGROUP_OUT_OF_VIEW_VAR[] = "regroup_out_of_view_time";
inline constexpr char COI_REGROUP_CHECK_VAR[] = "regroup_check_time";
void cobj_regroup_check(GuestContext& c, u32 obj, f32 dt);
s32 cobj_regroup_try(GuestContext& c, u32 obj);
// The three requests, each the class's operation in the slot its callers use: the follow state's
// placement at a point (+80, the point and the reference object) and its catch-up behind the
// first active object (+500), and the frame update's pad that asks to join as the second player
// (+504, the pad slot: the regroup re-activates player slot 1 with it).
constexpr u32 COI_SLOT_PLACE = 80, COI_SLOT_FOLLOW = 500, COI_SLOT_JOIN_PAD = 504;
void cobj_regroup_to_point(GuestContext& c, u32 obj, u32 point, u32 partner);
void cobj_regroup_to_object(GuestContext& c, u32 obj, u32 partner);
void cobj_regroup_to_slot(GuestContext& c, u32 obj, s32 word);

// ---- key level ring ----
constexpr u32 COI_RING_KEY = 0, COI_RING_LEVEL = 4, COI_RING_BYTES = 8;
constexpr s32 COI_RING_SIZE = 20;
constexpr u8 COI_LEVEL_A = 0, COI_LEVEL_C = 1, COI_LEVEL_B = 2, COI_LEVEL_CLEARED = 3;
// The key records are the trigger volumes the object passes through (+4 the owner told of it,
// +20 a non-zero word, +64 the kinds of object it reports), and +48 is the class's trigger
// operation, which the volumes' per-frame test calls with a volume and the name of its event:
// the three key-level names are those of the events, the game's texts at their documented
// places (name A entry, B exit, C inside).
constexpr u32 COI_KEY_OBJECT = 4, COI_KEY_ADVANCES = 20, COI_SLOT_KEY_MARK = 48;
constexpr u32 COI_KEY_NAME_A = 0x36cf40, COI_KEY_NAME_B = 0x36cf50, COI_KEY_NAME_C = 0x36cf60;
u32 cobj_key_name(u8 level);
// The trigger volumes' routines of the path controllers' library, declared here: its header's
// names clash with the state handlers' that this library also includes.
u32 trig_object_class_mask(GuestContext& c, u32 object);
u32 trig_volume_test_flags(GuestContext& c, u32 volume, u32 bits);
void trig_volume_post_event(GuestContext& c, u32 volume, u32 name, u32 subject);
void cobj_key_ring_clear(GuestContext& c, u32 obj);
void cobj_key_level_mark(GuestContext& c, u32 obj, u32 key, u32 name);
void cobj_key_level_merge(GuestContext& c, u32 obj, u32 other);

// ---- lock-on action ----
constexpr u32 COI_CAT_ACTION = 8, COI_ACT_COST = 4, COI_ACT_REFILL = 52;
constexpr u32 COI_SLOT_SPEND = 180, COI_SLOT_BOOSTED = 404;
constexpr u32 COI_KIND_SLOT_DEFLECT = 68, COI_KIND_RECORD = 1024, COI_KIND_RECORD_BYTE = 199;
constexpr u32 COI_ST51_REFILL = 244, COI_GAUGE_REFILL_MS = 1844, COI_LO_Z = 136;
constexpr u32 COI_ACTION_WORD = 2348, COI_ACTION_TIMER = 2356;
constexpr s32 COI_CUE_DENIED = 24, COI_CUE_COPY = 73;
// The action's two script function names (A for the target, B for the acting object or its
// receiver) and its kind table name are game data no document places: the engine's configuration
// gives them, as the texts of these variables. A name it does not give makes its step refused.
inline constexpr char COI_LOCKON_SCRIPT_A_VAR[] = "lockon_script_a";
inline constexpr char COI_LOCKON_SCRIPT_B_VAR[] = "lockon_script_b";
inline constexpr char COI_LOCKON_TABLE_VAR[] = "lockon_kind_table";
// The class adds the action in the slot of the command records' point effect of code 3 (+252:
// object, id, point, angles, bone), the large object's attach, whose shape it has: the id is the
// action's code, the point its origin, the angles its unread fourth argument and the bone its
// pass-through word.
constexpr u32 COI_SLOT_POINT_EFFECT = 252;
void cobj_lockon_action(GuestContext& c, u32 obj, s32 code, u32 origin, u32 fourth, u32 word);

}  // namespace guest
