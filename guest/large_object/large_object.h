// The large script object (LargeObject, 2368 bytes): construction, initialisation from its
// definition record, enable and disable with the world's pools, its pose and model handles, the
// effect objects and parts it owns, the event queue, the state and component queries, its
// matrices and the embedded vitality record. Record layouts are field offsets; every function is
// also a guest entry.
#pragma once
#include "guest/large_object/lobj_definition.h"
#include "runtime/core/guest.h"

namespace guest {

// ---- LargeObject ----
constexpr u32 LO_BYTES = 2368;
constexpr u32 LO_CLASS = 0x36e900, LO_VTABLE_ADDRESS = 0x393c70;
// GameObject and ScriptableObject fields the class uses.
constexpr u32 LO_DESCRIPTOR = 8, LO_NAME = 12, LO_VTABLE = 24, LO_WORLD_ITEM = 36, LO_MATRIX = 48;
constexpr u32 LO_POSITION = 112, LO_ROTATION = 128, LO_HELPER_B = 180;
// Own fields.
constexpr u32 LO_WORD208 = 208, LO_GROUP = 212, LO_TARGET_GROUP = 248, LO_WORD252 = 252;
constexpr u32 LO_EVENT_COUNT = 256, LO_EVENTS = 260, LO_EVENT_SLOTS = 16;
constexpr u32 LO_SCRIPT_FLAGS_REQ = 324, LO_SCRIPT_FLAGS_DONE = 328, LO_MODEL_TABLE = 332;
constexpr u32 LO_ELEMENT = 336, LO_VOLUME = 340, LO_BODY = 344;
constexpr u32 LO_LINK11 = 348, LO_LINK11_KEY = 368, LO_LINK11_VECTOR = 372;
constexpr u32 LO_LINK10 = 384, LO_LINK12 = 408, LO_SIDE = 432, LO_LINKED_LIST = 436;
constexpr u32 LO_LINK_RECORD_COPY = 460, LO_ATTACHER_CATEGORY = 464;
constexpr u32 LO_MODEL = 468, LO_DEF20 = 480;
constexpr u32 LO_CONTACT_DATA = 484, LO_FLAGS = 488, LO_RUNNER = 496, LO_WORD500 = 500;
constexpr u32 LO_PARAMS = 504, LO_PARAMS_OWNER = 1276;
constexpr u32 LO_VITALITY = 1324, LO_RELATED_A = 1392, LO_RELATED_B = 1396;
constexpr u32 LO_FOLLOWER = 1408, LO_KILLER = 1696, LO_HIT_VALUE = 1700, LO_GAUGE = 1704;
constexpr u32 LO_REWARD_WORDS = 1708, LO_COMPONENT = 1720, LO_PARTS = 1724, LO_TARGET_LINK = 1744;
constexpr u32 LO_ATTACHMENTS = 1748, LO_ATTACHMENT_COUNT = 6;
constexpr u32 LO_GO464 = 1772, LO_GO464_MAX = 8, LO_ATTACHED_PARTS = 1804, LO_CHILDREN = 1812;
constexpr u32 LO_SOUND = 1824, LO_GROUND_EFFECT = 1828, LO_EFFECT_A = 1832, LO_EFFECT_B = 1836;
constexpr u32 LO_TRAIL_TIMER = 1840, LO_SLOTS8 = 1848;
constexpr u32 LO_VELOCITY = 2000, LO_MODE_WORD = 2016, LO_WORD2020 = 2020;
constexpr u32 LO_POOL_ID = 2024, LO_SERIAL = 2026, LO_DAMAGE_FACTOR = 2040, LO_EVENT92 = 2064;
constexpr u32 LO_IMMUNITY_A = 2068, LO_REACTION_MASK = 2092;
constexpr u32 LO_HANDLE_COUNT = 2100, LO_HANDLES = 2104, LO_SYNCED_POSITION = 2128;
constexpr u32 LO_INPUT_HOLDERS = 2144, LO_STREAK_ATTACKER = 2148, LO_STREAK_TIME = 2152;
constexpr u32 LO_REACTION_LEFT = 2156, LO_REACTION_INTERVAL = 2160, LO_REACTION_DAMAGE = 2164;
constexpr u32 LO_REACTION_JITTER = 2168, LO_REACTION_EFFECT = 2172, LO_REACTION_SINCE = 2176;
constexpr u32 LO_REACTION_SOURCE = 2180;
constexpr u32 LO_EVENT158_VECTOR = 1952, LO_EVENT159_VECTOR = 1968;
constexpr u32 LO_REACTION_HANDLES = 2184, LO_SECOND_CLOCK = 2204, LO_LINKED = 2212;
constexpr u32 LO_RANK = 2216, LO_DEF_F472 = 2220, LO_STAGGER = 2224, LO_ATTACH_TIMER = 2228;
constexpr u32 LO_SPAWN_TIMER = 2232, LO_PAIR_COUNT = 2244, LO_OWNER = 2264, LO_SWITCH_VALUE = 2268;
constexpr u32 LO_SWITCH_WORD = 2272, LO_WORD2276 = 2276, LO_F2280 = 2280, LO_GLOBAL_NEXT = 2304;
constexpr u32 LO_PENDING_LINK = 2308, LO_HANDLE_FLAG = 2312, LO_VOLUME_BYTE = 2313;
constexpr u32 LO_WORD2316 = 2316, LO_FADE_CLOCK = 2320, LO_MODEL_STEP = 2324;
constexpr u32 LO_MARKER_TIMER = 2328, LO_F2332 = 2332, LO_WORD2336 = 2336, LO_EVENT147 = 2340;
constexpr u32 LO_VOLUME_VECTOR = 2112, LO_WORD456 = 456, LO_F4492 = 4492;
constexpr u32 LO_BYTE2344 = 2344, LO_WORD2348 = 2348, LO_HIT_FLAGS = 2352, LO_HIT_IMMUNITY = 2356;
// Flag bytes +488..+495: byte and bit.
constexpr u32 LO_F488 = 488, LO_F489 = 489, LO_F490 = 490, LO_F491 = 491, LO_F492 = 492;
constexpr u32 LO_F493 = 493, LO_F494 = 494, LO_F495 = 495;
constexpr u8 LO_F488_SUSPENDED = 0x02;
constexpr u8 LO_F491_GO464_SHIFT = 1, LO_F491_GO464_MASK = 0x1e;
constexpr u8 LO_F491_PARTS_SHIFT = 5, LO_F491_PARTS_MASK = 0x60;
constexpr u8 LO_F493_SKIP_WORLD = 0x01;
constexpr u8 LO_F495_CHILDREN_SHIFT = 2, LO_F495_CHILDREN_MASK = 0x0c;

// Operations of the object's own table (+24), by byte offset.
constexpr u32 LO_SLOT_MATRIX_CHANGED = 12, LO_SLOT_INIT_56 = 56, LO_SLOT_IS_ENABLED = 68;
constexpr u32 LO_SLOT_RESOURCE = 104, LO_SLOT_DISABLE_A = 200, LO_SLOT_DISABLE_B = 204;
constexpr u32 LO_SLOT_RAISE = 216, LO_SLOT_FIRED = 220, LO_SLOT_BASIC_STEP = 228;
constexpr u32 LO_SLOT_INIT_264 = 264, LO_SLOT_RESTORE = 396, LO_SLOT_COMPONENT_DRIVEN = 416;
constexpr u32 LO_SLOT_RECEIVE = 32, LO_SLOT_ATTACH_ENABLE = 60, LO_SLOT_ATTACH_DISABLE = 64;
constexpr u32 LO_SLOT_ATTACH_ITEM = 44;
constexpr u32 LO_SLOT_REACTION_HIT = 152, LO_SLOT_AMOUNT_APPLY = 176, LO_SLOT_CHANNEL_TARGET = 184;
constexpr u32 LO_SLOT_CONDITION = 224, LO_SLOT_AMOUNT = 356, LO_SLOT_HELD_VALUE = 396;
constexpr u32 LO_SLOT_HELD_QUERY = 404, LO_SLOT_HELD_ACTION = 408, LO_SLOT_TIMELINE = 424;
constexpr u32 LO_SLOT_LATE_STEP = 452, LO_SLOT_FALL_OUT = 488;
constexpr u32 LO_SLOT_DETACH = 20, LO_SLOT_END = 40, LO_SLOT_RELEASE = 8, LO_SLOT_ATTACH_POINT = 28;
constexpr u32 LO_SLOT_NAMED_ACTION = 164, LO_SLOT_RESET_A = 208, LO_SLOT_RESET_B = 212;
constexpr u32 LO_SLOT_COMMAND = 444, LO_SLOT_KIND_HIT = 480;
constexpr u32 LO_SLOT_ATTACHMENTS_FIRST = 192, LO_MODEL_SLOT_END = 16, LO_HELPER_SLOT_VISIT = 28;

// Definition record (category 0, 556 bytes) fields.
constexpr u32 LODEF_HEALTH = 48, LODEF_COUNTER = 52, LODEF_RADIUS = 136, LODEF_BODY_RADIUS = 140;
constexpr u32 LODEF_HEIGHT = 144, LODEF_REACH_A = 148, LODEF_REACH_B = 152, LODEF_SIDE = 184;
constexpr u32 LODEF_F204 = 204, LODEF_F208 = 208, LODEF_F212 = 212, LODEF_F216 = 216;
constexpr u32 LODEF_MODE = 220, LODEF_F232 = 232, LODEF_F252 = 252, LODEF_MASK = 384;
constexpr u32 LODEF_AMOUNT = 328, LODEF_SOUND_BANK = 396, LODEF_SOUND_EVENT = 400;
constexpr u32 LODEF_GROUND_EFFECT = 404, LODEF_TRAIL = 424, LODEF_TRAIL_RATE = 428;
constexpr u32 LODEF_NO_DISTANCE_FACTOR = 532;
constexpr u32 LODEF_EFFECT_A = 416, LODEF_EFFECT_B = 420, LODEF_THRESHOLDS = 432;
constexpr u32 LODEF_RANK_VALUES = 452, LODEF_F472 = 472, LODEF_HEIGHT_OFFSET = 508;

// ---- VitalityRecord (at +1324, own table at +0) ----
constexpr u32 VITAL_TABLE = 0, VITAL_HEALTH = 4, VITAL_HEALTH_MAX = 8, VITAL_FLOATS = 12;
constexpr u32 VITAL_COUNTER = 36, VITAL_COUNTER_MAX = 40, VITAL_WORD44 = 44, VITAL_WORD48 = 48;
constexpr u32 VITAL_LEVEL = 52, VITAL_HOLD = 56, VITAL_MASK = 60, VITAL_WORD64 = 64;
constexpr u32 VITAL_TABLE_BASE = 0x393bb8, VITAL_TABLE_OWN = 0x393e60;
constexpr u32 LO_GLOBAL_FACTOR = 0x3991a0;

// ---- Game data ----
constexpr u32 LO_INIT_VECTOR = 0x39a388, LO_ENABLE_VECTORS = 0x35c4f0, LO_VOLUME_VECTORS = 0x35c530;
constexpr u32 LO_LINK_VECTOR = 0x35c550, LO_INIT_FLOAT = 0x39910c;
constexpr u32 LO_MISSING_RESOURCE_FORMAT = 0x36e910, LO_EVENTS_FULL_FORMAT = 0x36ec70;
constexpr u32 LO_PART_NAME = 0x36e948, LO_CHILD_NAME = 0x36e960;
constexpr u32 LO_SOUND_PARAMS = 0x36e970, LO_TRAIL_SWITCH = 0x3998d4, LO_MENU_STATE = 0x5ca930;
constexpr u32 LO_HITTER_FUNCTION = 0x36ee00, LO_CONTACT_MESSAGE_TABLE = 0x392910;
constexpr u32 LO_RELATED_FUNCTION = 0x36ebf0, LO_LAST_FUNCTION = 0x36ec00;
constexpr u32 LO_VISIT_FUNCTOR_A = 0x393c20, LO_VISIT_FUNCTOR_B = 0x393c10;
// Pools and managers of the world.
constexpr u32 LO_POOL188 = 0x3a99e0, LO_POOL272 = 0x3a9760, LO_POOL384 = 0x3a9710;
constexpr u32 LO_MANAGER11 = 0x3a9790, LO_MANAGER12 = 0x5c7210, LO_WORLD_LIST = 0x50ee30;
constexpr u32 LO_MANAGER_SLOT_ATTACH = 8, LO_MANAGER_SLOT_DETACH = 12;

// ---- Contact message (ObjMessage code 15, 52 bytes) and the contact data it carries ----
constexpr u32 CMSG_SENDER = 32, CMSG_SIDE = 36, CMSG_AMOUNT = 40, CMSG_DATA = 44, CMSG_FLAGS = 48;
constexpr u32 CMSG_CODE = 15, CMSG_BYTES = 52, CMSG_BEHIND = 0x400;
constexpr u32 CONTACT_DATA_FLAGS = 36, CONTACT_DATA_AMOUNT = 40;

// ---- ObjMessage ----
constexpr u32 OMSG_TABLE = 0, OMSG_CODE = 4, OMSG_SIZE = 6, OMSG_PAYLOAD = 32;
constexpr u32 OMSG_SLOT_DEFAULT = 8, OMSG_SLOT_NAME = 12;
constexpr u32 LO_MSG_NAME = 0x36ec10, LO_MSG_CASES = 0x36ec20, LO_ST06_CLASS = 0x389f48;

// ---- Event list entries ----
constexpr u32 LO_EVENT_KIND_MASK = 0x7f, LO_EVENT_ID_SHIFT = 7, LO_EVENT_ID_MASK = 0x1ff;
constexpr u32 LO_EVENT_TIMER = 4, LO_EVENT_KEPT = 5;

// ---- Component (264 bytes) and state records as the queries read them ----
constexpr u32 LOC_SCRIPT = 4, LOC_RUNNER_PART = 44, LOC_OWNER_RECORD = 48, LOC_STATE = 52;
constexpr u32 LOC_ENTRIES = 84, LOC_BLOCK = 168, LOC_OWNER_STATES = 16;
constexpr u32 LOSTATE_INDEX = 4, LOSTATE_KIND = 8, LORUNNER_STATE = 8;
constexpr u32 LOENTRY_VALUE = 4, LOENTRY_TARGET = 12, LOENTRY_ORIGIN = 128, LOENTRY_AXES = 208;
constexpr u32 LOENTRY_OVERRIDE21 = 324, LOENTRY_OVERRIDE22 = 468;
constexpr u32 LORUNNER_SLOT_SET = 16, LORUNNER_SLOT_START = 32, LORUNNER_SLOT_STEP = 28;
constexpr u32 LO_TARGET_LINK_OBJECT = 8, LO_TARGET_LINK_WORD32 = 32;

// ---- Owned objects ----
// LobjAttachedPart (416 bytes)
constexpr u32 LAP_BYTES = 416, LAP_CLASS = 0x36f020, LAP_VTABLE = 0x393e70;
constexpr u32 LAP_RESOURCE = 192, LAP_DRAW_ITEM = 208, LAP_INDEX = 400, LAP_ON = 404;
constexpr u32 LAP_EFFECT_ID = 408, LAP_EFFECT = 412;
constexpr u32 LAP_KEY_PRIMARY = 2002, LAP_KEY_FALLBACK = 2000, LAP_ENTRY_RESOURCE = 20;
// GameObject464 and the model child
constexpr u32 LO_GO464_BYTES = 464, LO_GO464_STATE = 436, LO_GO464_KIND = 448, SMALLCHILD_BYTES = 224;
// The parts record at +1724 and its four 176-byte part records.
constexpr u32 LOPARTS_ARRAY = 0, LOPARTS_OWNER = 4, LOPARTS_WORD8 = 8, LOPARTS_WORD12 = 12;
constexpr u32 LOPART_BYTES = 176, LOPART_COUNT = 4;
// The placing helper's operations (second helper's word +4).
constexpr u32 LO_HELPER_OBJECT = 4, LO_PLACER_SLOT_HANG = 12, LO_PLACER_SLOT_LOCAL = 20;
constexpr u32 LO_PART_MODEL_LIST = 33, LO_EFFECT_SLOT_ATTACH = 28;
// Operations of the model object (table at its +0).
constexpr u32 LO_MODEL_SLOT_MATRIX = 56, LO_MODEL_SLOT_BOX = 60, LO_MODEL_SLOT_PASSIVE = 80;
constexpr u32 LO_MODEL_SLOT_BUSY = 8, LO_MODEL_SLOT_STEP = 20, LO_MODEL_SLOT_SETTLE = 24;
constexpr u32 LO_MODEL_SLOT_MODE = 36, LO_MODEL_TRANSLATION = 64;
constexpr u32 LO_MODE_MOVING = 15, LO_MODE_STANDING = 16;
constexpr u32 LO_MODEL_WORD96 = 96, LO_MODEL_ANIM_SETS = 2348, LO_MODEL_ANIM_SET_INDEX = 2364;

// Services of the path controllers, declared here: their header's names clash with the state
// handlers' that this library also includes.
u32 objslot_get(GuestContext& c, s32 index);
void ctrl_target_release(GuestContext& c, u32 set, u32 object);

// The object's operation `slot` of its table at +24.
u32 lobj_slot(u32 object, u32 slot);
// Bits of one flag byte, the other bits kept.
inline void lobj_set_bits(u32 o, u32 byte, u8 mask) { mem_store8(o + byte, u8(mem_load8(o + byte) | mask)); }
inline void lobj_clear_bits(u32 o, u32 byte, u8 mask) { mem_store8(o + byte, u8(mem_load8(o + byte) & ~mask)); }
// The keyed-table slot of the objects' kind resources.
constexpr u32 LO_RESOURCE_SLOT = 3;

// Record and construction.
u32 lobj_ctor(GuestContext& c, u32 object);
void lobj_vitality_ctor(GuestContext& c, u32 record);
// Initialisation.
void lobj_init(GuestContext& c, u32 object, u32 kind, s32 key1, s32 key2, u32 name);
void lobj_load_definition(GuestContext& c, u32 object, u32 name);
void lobj_events_clear(GuestContext& c, u32 object);
void lobj_vitality_set_mask(GuestContext& c, u32 record, u32 mask);
// Whether `object`'s initialisation found no resource of its kind: it was left a passive object
// without what the resource gives (no component, parameter block or follower) and takes no part
// in the world (its enable leaves it out). The run-time's own note, whatever its flag bytes say;
// its constructor and initialisation start it afresh.
bool lobj_unmade(u32 object);
void lobj_unmade_forget(u32 object);
// Enable and disable.
void lobj_enable(GuestContext& c, u32 object);
void lobj_disable(GuestContext& c, u32 object);
void lobj_events_flush(GuestContext& c, u32 object);
void lobj_body_create(GuestContext& c, u32 object, u32 definition);
void lobj_body_remove(GuestContext& c, u32 object);
void lobj_body_switch(GuestContext& c, u32 object, u32 off, u32 word);
// Pose, model handles and links.
void lobj_set_matrix_notify(GuestContext& c, u32 object, u32 m);
void lobj_reset_pose(GuestContext& c, u32 object);
void lobj_sync_model_transform(GuestContext& c, u32 object);
void drawitem_set_matrix(GuestContext& c, u32 item, u32 m);
void lobj_model_parts_attach(GuestContext& c, u32 object);
void lobj_model_parts_release(GuestContext& c, u32 object);
void lobj_world_link(GuestContext& c, u32 object);
void lobj_unlink_all(GuestContext& c, u32 object);
void lobj_step_events(GuestContext& c, u32 object, f32 dt);
void lobj_component_clear_block(GuestContext& c, u32 object);
// Owned effect objects, attached parts and model children.
void lobj_go464_add(GuestContext& c, u32 object, u32 p1, u32 p2, u32 p3, u32 p4, u32 p5, u32 p6,
                    u32 p7);
u32 lobj_go464_start_random(GuestContext& c, u32 object, u32 level_bits);
void lobj_attached_part_add(GuestContext& c, u32 object, s32 key1, s32 key2, u32 effect,
                            u32 index, u32 offset, u32 angles);
void lobj_attached_part_switch(GuestContext& c, u32 object, u32 on, s32 index);
void lobj_child_attach(GuestContext& c, u32 object, s32 key1, s32 key2, u32 index, u32 offset,
                       u32 angles);
u32 lobj_attached_part_ctor(GuestContext& c, u32 part);
void lobj_part_setup(GuestContext& c, u32 part, u32 resource, u32 index);
void lobj_part_on(GuestContext& c, u32 part, u32 owner);
void lobj_part_off(GuestContext& c, u32 part);
void lobj_parts_init(GuestContext& c, u32 parts, u32 owner);
u32 lobj_parts_reset(GuestContext& c, u32 parts);
// Restore and small methods.
void lobj_restore(GuestContext& c, u32 object);
u32 lobj_rank_lookup(GuestContext& c, u32 object, u32 bonus, u32 rank_out, u32 value_out);
void lobj_set_attachment_timer(GuestContext& c, u32 object, f32 value);
void lobj_copy_def_f472(GuestContext& c, u32 object);
void lobj_set_flag488_bit2(GuestContext& c, u32 object);
// Event queue.
void lobj_event_post(GuestContext& c, u32 object, u32 kind, u32 id);
void lobj_event_post_delayed(GuestContext& c, u32 object, u32 id, f32 seconds);
void lobj_event_fire(GuestContext& c, u32 object, u32 kind, u32 id);
void lobj_event_fire_kind(GuestContext& c, u32 object, u32 kind);
void lobj_event_tick(GuestContext& c, u32 object, f32 seconds);
u32 lobj_event_is_queued(GuestContext& c, u32 object, u32 kind, u32 id);
// State and component queries.
u32 lobj_is_alive(GuestContext& c, u32 object);
u32 lobj_get_state_code(GuestContext& c, u32 object);
u32 lobj_component_code(GuestContext& c, u32 object);
u32 lobj_component_code_is14(GuestContext& c, u32 object);
void lobj_component_notify14(GuestContext& c, u32 object);
u32 lobj_component_code_is21or22(GuestContext& c, u32 object);
void lobj_component_state_override(GuestContext& c, u32 object, u32 target, u32 flag, f32 value);
f32 lobj_component_state_value(GuestContext& c, u32 object);
u32 lobj_component_state_target(GuestContext& c, u32 object);
void lobj_component_set_value(GuestContext& c, u32 object, u32 value);
u32 lobj_get_target_object(GuestContext& c, u32 object);
// The current state's data entry of the component (the component and its state must exist).
u32 lobj_component_entry(u32 object);
// Matrices and definition values.
void lobj_get_world_matrix(GuestContext& c, u32 out, u32 object);
// The world matrix of one point (bone) of the object's model.
void lobj_bone_world_matrix(GuestContext& c, u32 out, u32 object, s32 point);
void lobj_get_component_matrix(GuestContext& c, u32 object, u32 out);
u32 lobj_get_def184(GuestContext& c, u32 object);
// Per-frame update, contact probe, attachments, velocity and fall check.
void lobj_update(GuestContext& c, u32 object, f32 dt);
u32 lobj_sound_param_lookup(GuestContext& c, u32 index);
void lobj_reaction_stop(GuestContext& c, u32 object);
u32 lobj_slot_levels_full(GuestContext& c);
void lobj_contact_probe(GuestContext& c, u32 object);
// Fills the contact message (code 15) `object` sends `receiver` about its contact data.
void lobj_contact_message(u32 message, u32 object, u32 data, u32 receiver);
void lobj_attachment_step(GuestContext& c, u32 object, f32 dt);
void lobj_attachments_release(GuestContext& c, u32 object);
void lobj_track_velocity(GuestContext& c, u32 object, f32 dt);
void lobj_fall_check(GuestContext& c, u32 object, f32 dt);
void lobj_timeline_fire(GuestContext& c, u32 object);
void lobj_set_flag494_bit5(GuestContext& c, u32 object, u32 v);
void lobj_set_flag494_bit6(GuestContext& c, u32 object, u32 v);
s32 lobj_attachment_index(GuestContext& c, u32 object, u32 attachment);
void lobj_attachment_set(GuestContext& c, u32 object, u32 slot, u32 attachment, u32 list);
void lobj_script_call_by_key(GuestContext& c, u32 object, f32 t);
// Teardown and the helper visits.
void lobj_teardown(GuestContext& c, u32 object);
void lobj_attached_parts_release(GuestContext& c, u32 object);
void lobj_helper_visit_a(GuestContext& c, u32 object);
void lobj_helper_visit_b(GuestContext& c, u32 object);
// Model, effect and attachment services.
void lobj_effect_and_sound(GuestContext& c, u32 object, u32 effect, u32 bank, u32 event, f32 parameter);
void lobj_copy_anim_set(GuestContext& c, u32 destination, u32 source);
void lobj_anim_set_push_pop(GuestContext& c, u32 object, u32 n);
u32 lobj_anim_set_current(GuestContext& c, u32 object);
void lobj_set_pair2276(GuestContext& c, u32 object, u32 word, f32 value);
void lobj_set_word456(GuestContext& c, u32 object, u32 word);
void lobj_set_byte2344(GuestContext& c, u32 object, u32 byte);
void lobj_clear_flag488_bit2(GuestContext& c, u32 object);
void lobj_attachments_deactivate(GuestContext& c, u32 object);
void lobj_attachments_release_slots(GuestContext& c, u32 object);
void lobj_attachments_mark596(GuestContext& c, u32 object);
void lobj_attachments_mark600(GuestContext& c, u32 object);
void lobj_set_volume_vectors(GuestContext& c, u32 object, u32 v1, u32 v2);
f32 lobj_get_f4492(GuestContext& c, u32 object);
void lobj_attach(GuestContext& c, u32 object, s32 kind, u32 position, u32 unused, u32 parameter);
void lobj_attach_finish(GuestContext& c, u32 object, s32 kind);
// Message handling.
u32 lobj_handle_message(GuestContext& c, u32 object, u32 message);
u32 lobj_linked_add(GuestContext& c, u32 object, u32 item);
u32 lobj_linked_remove(GuestContext& c, u32 object, u32 item);
s32 lobj_state_id(GuestContext& c, u32 object);
void lobj_msg_mark_st06(GuestContext& c, u32 object, u32 message);
void lobj_msg_apply_amount(GuestContext& c, u32 object, u32 message);
// The sound request of the code-2 sound case (group and variant rules): false when it is not played.
bool lobj_msg_sound_request(GuestContext& c, u32 object, u32 message, u32 request);
// Level and vitality record.
f32 lobj_level_get(GuestContext& c, u32 record);
void lobj_level_set(GuestContext& c, u32 record, f32 level);
void lobj_level_add(GuestContext& c, u32 record, f32 amount);
u32 lobj_vital_mask_test(GuestContext& c, u32 record, u32 kind);
void lobj_reset_global_factor(GuestContext& c);

}  // namespace guest
