// The script-side classes of the first state-class group and the records they keep: the key-12
// link records with their manager, the sequence state that notifies a watched object's script,
// ScriptType20 (a script listener attached to one LargeObject) with its natives, the HUD's
// tracker slots and text entries with their global natives, ScriptType18 (zone cones on one
// global list) and ScriptType07 (a LargeObject that signals its surroundings).
//
// The link record's base words, the manager's chains and the object lists are the object core's
// and the target queries' (CLINK_*, CMGR_*, TLINK_*, OBJL_*); only what they do not name is here.
#pragma once
#include "guest/state_classes_1/sc1_links.h"
#include "runtime/core/guest.h"

namespace guest {
namespace state_classes_1 {

// ---- Key-12 link record (56 bytes) and its manager at 0x5c7210 ----
// After the component base (owner +4, active chain +8): the owner's side, the object list (count,
// first node, last node, its owner, re-sort timer, limit) and the query record the manager's
// query pass runs (0 = none). List nodes: next +4, the listed object +12.
constexpr u32 REC56_OWNER = 4, REC56_CHAIN = 8, REC56_SIDE = 24, REC56_LIST = 28;
constexpr u32 REC56_LIST_HEAD = 32, REC56_LIMIT = 48, REC56_QUERY = 52;
constexpr u32 REC56_NODE_NEXT = 4, REC56_NODE_OBJECT = 12;
constexpr u32 REC56_BYTES = 56, REC56_KEY = 12;
constexpr u32 LINKMGR_K12 = 0x5c7210;
// The notice every listed object receives when a record is emptied (ObjMessage code 23).
constexpr u32 REC56_NOTICE_TABLE = 0x392f80, REC56_NOTICE_CODE = 23, REC56_NOTICE_BYTES = 40;
constexpr u32 REC56_NOTICE_OWNER = 32;
constexpr u32 LINKMGR_K12_TABLE = 0x395e70;
constexpr u32 LINKMGR_SERVE_EVENT = 23;
// A listed object is free when bit 3 of +494 and bit 1 of +495 are clear and its listener
// component has no word +8.
constexpr u8 REC56_F494_BUSY = 0x08, REC56_F495_BUSY = 0x02;

// ---- The sequence state that notifies the first watched object's script ----
constexpr u32 PLAYSEQNT_IDENTITY = 0x389290;
constexpr u32 PLAYSEQNT_FUNCTION = 0x389270;  // the script function called on the watched object
constexpr u32 PLAYSEQNT_CUE = 49;

// ---- ScriptType20 (256 bytes) ----
constexpr u32 ST20_BYTES = 256, ST20_CLASS = 0x389308, ST20_VTABLE = 0x395ff0;
constexpr u32 ST20_TARGET = 208, ST20_WANTED = 212, ST20_POINT = 224, ST20_RADIUS1 = 240;
constexpr u32 ST20_RADIUS2 = 244;
constexpr u32 ST20_STEP_FUNCTION = 0x389310;  // script function called with the time step
constexpr u32 ST20_HOOK_NAME = 0x389320;      // the event name that raises the component counter
constexpr u32 ST20_FLAG_RADIUS1 = 245, ST20_FLAG_RADIUS2 = 246;
constexpr u32 ST20_EVENT_RESET = 1;
// The listener component a LargeObject keeps at +1720 (264 bytes).
constexpr u32 ST20C_LISTENER = 4, ST20C_WORD8 = 8, ST20C_ATTACHED = 16, ST20C_COUNTER = 24;
constexpr u32 ST20C_FLAGS = 168;
constexpr u32 ST20_ATTACHED_KIND_WORD = 208, ST20_ATTACHED_KIND = 9;  // counts the hook
// The binder: class name, invoker table and the 26 methods' names and member constants.
constexpr u32 ST20_CLASS_NAME = 0x389358, ST20_INVOKERS = 0x395fe0, ST20_MEMBERS = 0x363418;
constexpr u32 ST20_METHOD_COUNT = 26;
inline constexpr u32 ST20_METHOD_NAMES[ST20_METHOD_COUNT] = {
    0x389368, 0x389378, 0x389388, 0x3893a0, 0x3893c0, 0x3893d0, 0x3893f0, 0x389400, 0x389410,
    0x389430, 0x389440, 0x389450, 0x389470, 0x389490, 0x3894b0, 0x3894c0, 0x3894e0, 0x389500,
    0x389518, 0x389528, 0x389538, 0x389548, 0x389560, 0x389580, 0x3895a0, 0x3895b8};
// Natives: the target's fields and events they use.
constexpr u32 ST20_LOBJ_SCRIPT_FLAGS_A = 324, ST20_LOBJ_SCRIPT_FLAGS_B = 328;
constexpr u32 ST20_LOBJ_HEALTH = 1328, ST20_LOBJ_HEALTH_MAX = 1332;
constexpr u32 ST20_LOBJ_F1344 = 1344, ST20_LOBJ_F1348 = 1348, ST20_LOBJ_ZONE = 2316;
constexpr u32 ST20_LOBJ_F2328 = 2328, ST20_LOBJ_NEAR_NEXT = 2308;
constexpr u32 ST20_LOBJ_NEAR_HEAD = 0x3998c0;  // the list of LargeObjects linked through +2308
constexpr u32 ST20_LDEF_TAG_RANGE = 144;
constexpr u32 ST20_EVENT_SIGNAL_ON = 253, ST20_EVENT_SIGNAL_OFF = 252, ST20_EVENT_POSTED = 254;
constexpr u32 ST20_POST_CASES = 0x389330, ST20_POST_CASE_COUNT = 10;
constexpr u32 ST20_POST_FIRST_CASE = 0x29ca5c, ST20_POST_CASE_STRIDE = 24;
constexpr u32 ST20_POST_FIRST_EVENT = 255;

// ---- HUD tracker slots (four of 60 bytes) and text entries (six of 12 bytes) ----
constexpr u32 HUDSLOT_ARRAY = 0x5c7280, HUDSLOT_STRIDE = 60, HUDSLOT_COUNT = 4;
constexpr u32 HUDSLOT_FIRST_IMAGE = 16, HUDSLOT_SECOND_IMAGE = 20, HUDSLOT_TRACKED = 24;
constexpr u32 HUDSLOT_PARTNER = 28, HUDSLOT_ARGUMENT_SET = 33, HUDSLOT_ARG1 = 36;
constexpr u32 HUDSLOT_ARG2 = 40;
constexpr u32 HUDSLOT_OP_CLEAR = 12;  // the slot's operation called on attach and detach
constexpr u32 HUDSLOT_TABLE_ENTRY = 0x39a1f8;  // the HUD's image table (0 = none)
constexpr s32 HUDSLOT_ID_FIRST_ARG = 7010, HUDSLOT_ID_FIRST_PLAIN = 7011;
constexpr s32 HUDSLOT_ID_PARTNER = 7020, HUDSLOT_ID_OWN = 4008;
constexpr u32 HUDSLOT_PAIRED_CLASS = 0x38d0a8;  // two objects of this class share one slot
constexpr u32 HUDSLOT_IMAGE_CLASS = 0x38ce00;   // answers its image through operation +76
constexpr u32 HUDSLOT_OP_IMAGE = 76;
constexpr u32 HUDSLOT_LOBJ_IDS = 332;  // a LargeObject's own counted id table
constexpr u32 HUDTEXT_ARRAY = 0x5c7370, HUDTEXT_STRIDE = 12, HUDTEXT_COUNT = 6;
constexpr u32 HUDTEXT_VALUE = 0, HUDTEXT_STRING = 4, HUDTEXT_IN_USE = 8, HUDTEXT_ENABLED = 9;
constexpr s32 HUDTEXT_STRING_BANK = 6;
constexpr u32 HUD_NATIVE_COUNT = 10;
// The ten global natives in registration order: name text and native entry.
inline constexpr u32 HUD_NATIVE_NAMES[HUD_NATIVE_COUNT] = {
    0x389600, 0x389620, 0x389630, 0x389650, 0x389668,
    0x389680, 0x3896a0, 0x3896c0, 0x3896e0, 0x389700};
inline constexpr u32 HUD_NATIVE_ENTRIES[HUD_NATIVE_COUNT] = {
    0x29edc0, 0x29ee00, 0x29ee30, 0x29ee70, 0x29eea0,
    0x29ef20, 0x29ef80, 0x29efe0, 0x29f050, 0x29f0b0};

// ---- ScriptType18 zone (240 bytes) and the zone list ----
constexpr u32 ST18_BYTES = 240, ST18_CLASS = 0x3897a8, ST18_VTABLE = 0x396110;
constexpr u32 ST18_VALUE = 208, ST18_RADIUS = 212, ST18_ANGLE = 216, ST18_COS_HALF = 220;
constexpr u32 ST18_LISTED = 224, ST18_NEXT = 228;
constexpr u32 ST18_LIST_HEAD = 0x39a22c;
constexpr u32 ST18_CLASS_NAME = 0x3897b0, ST18_INVOKERS = 0x396100, ST18_MEMBERS = 0x3635d0;
constexpr u32 ST18_METHOD_COUNT = 4;
inline constexpr u32 ST18_METHOD_NAMES[ST18_METHOD_COUNT] = {0x3897c0, 0x3897c8, 0x3897d8,
                                                             0x3897e8};
// The zone's nearness flags on the owner's component, and the definition's two radii.
constexpr u32 ST18_FLAG_NEAR_A = 54, ST18_FLAG_NEAR_B = 53;
constexpr u32 ST18_LDEF_RADIUS_B = 236, ST18_LDEF_RADIUS_A = 240;
constexpr u32 ST18_DEG_TO_RAD = 0x3c8efa35;  // pi / 180

// ---- ScriptType07 (a LargeObject of 2384 bytes) ----
constexpr u32 ST07_BYTES = 2384, ST07_CLASS = 0x3897f8, ST07_VTABLE = 0x3961a0;
constexpr u32 ST07_TIMER = 2368;
constexpr u32 ST07_SIGNAL_NAME = 0x389800, ST07_MESSAGE_238 = 0x389820;
constexpr u32 ST07_MESSAGE_237 = 0x389840, ST07_INTERVAL = 0x3993a4;
constexpr u32 ST07_EVENT_KIND = 5, ST07_EVENT_237 = 237, ST07_EVENT_238 = 238;
constexpr u32 ST07_NAMED_MESSAGE = 1;
constexpr f32 ST07_SIGNAL_RADIUS = 100.0f, ST07_LINKED_RADIUS = 50.0f, ST07_SIGNAL_HEIGHT = 10.0f;
constexpr u32 ST07_COMPONENT_LINKED = 28;
constexpr u32 ST07_CLASS_NAME = 0x389860, ST07_INVOKERS = 0x396188, ST07_MEMBERS = 0x363610;
constexpr u32 ST07_METHOD_COUNT = 10;
inline constexpr u32 ST07_METHOD_NAMES[ST07_METHOD_COUNT] = {
    0x389880, 0x389898, 0x3898a8, 0x3898b8, 0x3898c8,
    0x3898d8, 0x3898e8, 0x3898f0, 0x389900, 0x389910};

}  // namespace state_classes_1

// Services of other libraries, declared here: their headers' names clash with the state
// handlers' that this library's other sources include.
u32 lobj_slot(u32 object, u32 slot);  // the LargeObject's operation (table at +24)
u32 lobj_ctor(GuestContext& c, u32 object);
void lobj_update(GuestContext& c, u32 object, f32 dt);
u32 lobj_handle_message(GuestContext& c, u32 object, u32 message);
u32 lobj_get_def184(GuestContext& c, u32 object);
u32 lobj_component_code(GuestContext& c, u32 object);
u32 lobj_component_code_is14(GuestContext& c, u32 object);
void lobj_event_post(GuestContext& c, u32 object, u32 kind, u32 id);
void lobj_event_fire(GuestContext& c, u32 object, u32 kind, u32 id);
void lobj_set_flag494_bit5(GuestContext& c, u32 object, u32 v);
u32 coll_body_cylinder_sector_test(GuestContext& c, u32 body, u32 p, u32 lower, f32 heading,
                                   f32 r, f32 h, f32 sector);
void bind_class_methods(GuestContext& c, u32 invokers, u32 members, u32 class_name,
                        const u32* names, u32 count);
u32 tagpool_find_nearest(GuestContext& c, u32 seeker, u32 unused, f32 tolerance);
u32 ui_string_get(GuestContext& c, s32 bank, u32 id);
void native_bytearray_set(GuestContext& c, u32 array, s32 index, u8 value);
void objlist_free_all(GuestContext& c, u32 list);
void objlist_resort(GuestContext& c, u32 list, f32 dt);
void objkind_query_by_kind(GuestContext& c, u32 query);
u32 objkind_pair_relation(GuestContext& c, u32 query);

// ---- key-12 link records and their manager ----
u32 rec56_count_hostiles(GuestContext& c, u32 record);
u32 rec56mgr_construct(GuestContext& c, u32 manager);
void rec56mgr_update(GuestContext& c, u32 manager, f32 dt);
void rec56mgr_run_queries(GuestContext& c, u32 manager);
u32 linkset_contains(GuestContext& c, u32 manager, u32 object);

// ---- the sequence state with script notice and sound cue ----
s32 playseqnt_enter(GuestContext& c, u32 handler, u32 runner);
u32 playseqnt_class_id(GuestContext& c);

// ---- ScriptType20 ----
u32 st20_ctor(GuestContext& c, u32 object);
void st20_update(GuestContext& c, u32 object, f32 dt);
void st20_call_float(GuestContext& c, u32 object, u32 name, f32 value);
void st20_call_float_vector(GuestContext& c, u32 object, u32 name, u32 vector, f32 value);
void st20_event_hook(GuestContext& c, u32 object, u32 name);
void st20_bind_natives(GuestContext& c);
// Natives (a0 the object; arguments popped, results pushed).
void st20_set_target(GuestContext& c, u32 object);
void st20_get_code(GuestContext& c, u32 object);
void st20_set_code(GuestContext& c, u32 object);
void st20_get_pair_instance(GuestContext& c, u32 object);
void st20_gap_distance(GuestContext& c, u32 object);
void st20_get_f1348(GuestContext& c, u32 object);
void st20_get_attached_instance(GuestContext& c, u32 object);
void st20_get_health_fraction(GuestContext& c, u32 object);
void st20_tagged_distance(GuestContext& c, u32 object);
void st20_has_attached(GuestContext& c, u32 object);
void st20_test_324_328(GuestContext& c, u32 object);
void st20_zone_distance(GuestContext& c, u32 object);
void st20_has_comp8(GuestContext& c, u32 object);
void st20_set_flag494_bit3(GuestContext& c, u32 object);
void st20_set_area(GuestContext& c, u32 object);
void st20_get_f1344(GuestContext& c, u32 object);
void st20_set_pair_word(GuestContext& c, u32 object);
void st20_get_pair_word(GuestContext& c, u32 object);
void st20_signal(GuestContext& c, u32 object);
void st20_get_chosen_instance(GuestContext& c, u32 object);
void st20_post_events(GuestContext& c, u32 object);
void st20_test_flag489_bit7(GuestContext& c, u32 object);
void st20_test_f2328_positive(GuestContext& c, u32 object);
void st20_nearest_listed_instance(GuestContext& c, u32 object);
void st20_broadcast_nearby(GuestContext& c, u32 object);
void st20_pick_near_instance(GuestContext& c, u32 object);

// ---- HUD tracker slots, text entries and their natives ----
void hud_slot_attach(GuestContext& c, u32 object, s32 first, s32 second);
void hud_slot_detach(GuestContext& c, u32 object);
void hud_register_natives(GuestContext& c);
void hud_nat_track(GuestContext& c);
void hud_nat_track_plain(GuestContext& c);
void hud_nat_track_args(GuestContext& c);
void hud_nat_untrack(GuestContext& c);
void hud_nat_text_alloc(GuestContext& c);
void hud_nat_text_free(GuestContext& c);
void hud_nat_text_set_value(GuestContext& c);
void hud_nat_text_set_string(GuestContext& c);
void hud_nat_text_enable(GuestContext& c);
void hud_nat_text_disable(GuestContext& c);

// ---- ScriptType18 zones ----
u32 st18_ctor(GuestContext& c, u32 object);
void st18_enable(GuestContext& c, u32 object);
void st18_disable(GuestContext& c, u32 object);
void st18_set_zone(GuestContext& c, u32 object);
void st18_bind_natives(GuestContext& c);
void st18_list_clear(GuestContext& c);
u32 st18_list_first(GuestContext& c);
void st18_list_add(GuestContext& c, u32 object);
void st18_list_remove(GuestContext& c, u32 object);
u32 st18_find_zone(GuestContext& c, u32 a, u32 b);
s32 st18_zone_proximity_flags(GuestContext& c, u32 handler, u32 runner);

// ---- ScriptType07 ----
u32 st07_ctor(GuestContext& c, u32 object);
void st07_update(GuestContext& c, u32 object, f32 dt);
void st07_return_to_saved(GuestContext& c, u32 object);
void st07_handle_message(GuestContext& c, u32 object, u32 message);
void st07_post_event_237(GuestContext& c, u32 object);
void st07_post_event_238(GuestContext& c, u32 object);
void st07_signal_linked(GuestContext& c, u32 object);
void st07_bind_natives(GuestContext& c);
u32 st07_test_flag490(GuestContext& c, u32 object);

}  // namespace guest
