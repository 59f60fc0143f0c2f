// The large object's command records: one 16-bit code and its parameters, carried out for the
// object by the handler the game's table names for the code (behaviour flags, effects at bones,
// events, melee strikes, attack and damage messages, pad vibration, turning towards the target,
// camera controller nodes, script calls). Record layouts are field offsets; every function is
// also a guest entry.
#pragma once
#include "guest/large_object/large_object.h"

namespace guest {

// ---- command record ----
constexpr u32 LOCMD_CODE = 0, LOCMD_P0 = 4, LOCMD_NAME = 4;
constexpr u32 LOCMD_CODES = 60, LOCMD_HANDLERS = 0x36ecb0;
// The codes the two shared handlers test.
constexpr u32 LOCMD_CODE_POINT_EFFECT = 3, LOCMD_CODE_BONE_EFFECT = 6;

// ---- LargeObject fields the commands use ----
constexpr u32 LOCMD_EFFECT_LINK = 36, LOCMD_HEADING = 136, LOCMD_ROTATION_LOCK = 144;
constexpr u32 LOCMD_SCRIPT_INSTANCE = 196;
constexpr u32 LOCMD_VALUE2068 = 2068, LOCMD_VALUE2072 = 2072, LOCMD_VALUE2076 = 2076,
              LOCMD_VALUE2080 = 2080, LOCMD_VALUE2084 = 2084, LOCMD_VALUE2088 = 2088,
              LOCMD_VALUE2092 = 2092, LOCMD_VALUE2240 = 2240, LOCMD_LIST_COUNT = 2244,
              LOCMD_LIST = 2248, LOCMD_LIST_MAX = 4;
// Operations of the object's table (+24), by byte offset.
constexpr u32 LOCMD_SLOT_RECEIVE = 32, LOCMD_SLOT_FLAG_VALUE = 96, LOCMD_SLOT_RATE = 168,
              LOCMD_SLOT_ON = 188, LOCMD_SLOT_OFF = 192, LOCMD_SLOT_TARGET = 196,
              LOCMD_SLOT_RAISE = 216, LOCMD_SLOT_EFFECT_AT = 252, LOCMD_SLOT_EFFECT_ID = 256,
              LOCMD_SLOT_ATTACK_REMAP = 304, LOCMD_SLOT_ID_REMAP = 308,
              LOCMD_SLOT_DAMAGE_FACTOR = 328, LOCMD_SLOT_ATTACH_CALL = 484,
              LOCMD_SLOT_APPLY_RECORD = 492;
// The model object's operation that answers whether it is busy (its table at +0), and the
// object's helper operations: the relay record's receiver and the effect's placing helper.
constexpr u32 LOCMD_MODEL_SLOT_BUSY = 8, LOCMD_RELAY_SLOT = 28, LOCMD_EFFECT_SLOT_ATTACH = 28,
              LOCMD_HELPER_SLOT_LOCAL = 20, LOCMD_XFORM_HELPER = 176;
// Model object fields: the pair link and a float the commands set.
constexpr u32 LOCMD_PAIR_PARTNER = 2180, LOCMD_PAIR_CHECKED = 2184, LOCMD_PAIR_ROLE = 2185,
              LOCMD_PAIR_RECORD = 2188, LOCMD_MODEL_ANGLE = 2192, LOCMD_PAIR_RECORD_WORD76 = 76;
// Data-table categories looked up, the raised event passed on to the partner, the state code of
// aiming, the model list of the aiming bone.
constexpr u32 LOCMD_CATEGORY_RECORD = 5, LOCMD_CATEGORY_ATTACK = 3, LOCMD_PARTNER_EVENT = 184,
              LOCMD_STATE_AIMING = 34, LOCMD_AIM_LIST = 34;
constexpr f32 LOCMD_DEGREES = 0.017453292f;
// The scripted prop base class, whose matrix the target's position comes from.
constexpr u32 LOCMD_STB1_CLASS = 0x36f718;

// ---- relay record (12 bytes, on the stack) ----
constexpr u32 LORELAY_TABLE = 0, LORELAY_FLAG = 4, LORELAY_VALUE = 8, LORELAY_BYTES = 12;
constexpr u32 LORELAY_TABLE_A = 0x393c00, LORELAY_TABLE_B = 0x393bf0;

// ---- attack message (ObjMessage code 28, 40 bytes) and damage message (code 19, 52 bytes) ----
constexpr u32 LOATK_TABLE = 0x393c40, LOATK_CODE = 28, LOATK_BYTES = 40, LOATK_SENDER = 32,
              LOATK_RECORD = 36;
constexpr u32 LODMG_TABLE = 0x393be0, LODMG_CODE = 19, LODMG_BYTES = 52, LODMG_SENDER = 32,
              LODMG_ATTACHMENT = 36, LODMG_RECORD = 40, LODMG_AMOUNT = 44, LODMG_FLAGS = 48,
              LODMG_PAIR_FLAG = 0x4000000;
// Attack record (data-table category 3) words, and the attachment's damage modifier record.
constexpr u32 LOATKREC_FLAGS = 36, LOATKREC_AMOUNT = 40;
constexpr u32 LOATT_MODIFIER = 208, LOMOD_FACTOR = 40, LOMOD_FLAGS = 44;

u32 lobj_exec_command(GuestContext& c, u32 object, u32 record, u32 bone, u32 state);
void lobj_attach_call(GuestContext& c, u32 object, u32 index, u32 value);
// The target's position as the large object reads it: the translation of its world matrix for a
// large object or a scripted prop, else its position.
void lobj_target_point(GuestContext& c, u32 target, u32 out);
// trunc(float(x) * f + 0.5), saturating.
s32 lobj_scale_amount(s32 x, f32 f);

// Services of other libraries, declared here: their headers' names clash with the state handlers'
// that this library also includes.
u32 ctrl_pool_alloc(GuestContext& c);
void ctrl_list_insert_sorted(GuestContext& c, u32 set, u32 node);
void ctrl_post_event(GuestContext& c, u32 bits);
u32 ctrl_shake_node_construct(GuestContext& c, u32 node, u32 source, f32 ax, f32 ay, f32 az,
                              f32 duration, f32 frequency, f32 radius);
void stb1_get_matrix(GuestContext& c, u32 out, u32 object);

}  // namespace guest
