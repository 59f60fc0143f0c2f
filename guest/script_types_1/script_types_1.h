// Script object types, first group: the timed message emitters, the effect handle registry with
// its pooled effect objects and the global effect natives, the effect owner script class, the
// parameter script class, the tagged object pool of pick-ups and the group tally. Record layouts
// are field offsets; every function is also a guest entry.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- ScriptType24: the collision volume class (272 bytes) ----
constexpr u32 ST24_BODY = 208, ST24_NODE = 212, ST24_NODE_KEY = 232, ST24_CALLBACK = 236,
              ST24_WIDTH = 248, ST24_HEIGHT = 252, ST24_KIND = 256, ST24_FLAT_FLAG = 260,
              ST24_FLAGS = 264, ST24_BYTES = 272;
constexpr u32 ST24_VTABLE = 0x393570, ST24_CLASS = 0x36d7a8, ST24_CLASS_NAME = 0x36d7b0,
              ST24_INVOKERS = 0x393558, ST24_CALLBACK_MEMBER = 0x35bd50,
              DEFAULT_MEMBER = 0x39a388;
constexpr u32 ST24_METHOD_NAMES[6] = {0x36d7c0, 0x36d7d0, 0x36d7e0, 0x36d7f0, 0x36d800, 0x36d810};
constexpr u32 ST24_MEMBERS = 0x35bd60;
constexpr u32 ST24_NODE_KEY_VALUE = 4, ST24_INITIAL_FLAGS = 0x40;
constexpr u32 ST24_SLOT_IS_ENABLED = 68, FRAMECB_SLOT_ATTACH = 8;

// ---- ScriptType22: the controller selector (224 bytes) ----
constexpr u32 ST22_CONTROLLER = 208, ST22_BYTES = 224;
constexpr u32 ST22_VTABLE = 0x3935d0, ST22_CLASS = 0x36d828, ST22_CLASS_NAME = 0x36d830,
              ST22_INVOKERS = 0x3935b8, ST22_MEMBERS = 0x35bdc0;
constexpr u32 ST22_METHOD_NAMES[19] = {0x36d840, 0x36d850, 0x36d868, 0x36d880, 0x36d890,
                                       0x36d8b0, 0x36d8d0, 0x36d8f0, 0x36d910, 0x36d928,
                                       0x36d940, 0x36d960, 0x36d970, 0x36d990, 0x36d9b0,
                                       0x36d9d0, 0x36d9f0, 0x36da10, 0x36da20};
// The controller's parameter block is the calling instance's data area.
constexpr u32 ST22_INSTANCE_DATA = 36, ST22_TARGETS = 5;
// PathController fields and operations the factories use.
constexpr u32 ST22_CTRL_OWNER_NAME = 4, ST22_CTRL_SLOT_LINK = 20;

// ---- ScriptType15: the scene player (256 bytes) ----
constexpr u32 ST15_MEMORY_SCENE = 208, ST15_FILE_SCENE = 212, ST15_COMPANION = 216,
              ST15_SCENE = 220, ST15_LOAD_STATE = 224, ST15_READ_ID = 228, ST15_BUFFER = 232,
              ST15_LABEL = 236, ST15_USE_MATRIX = 240, ST15_REQUEST_FLAG = 241, ST15_BYTES = 256;
constexpr u32 ST15_VTABLE = 0x393630, ST15_CLASS = 0x36da30, ST15_CLASS_NAME = 0x36dae8,
              ST15_INVOKERS = 0x393618, ST15_MEMBERS = 0x35bef0;
constexpr u32 ST15_METHOD_NAMES[14] = {0x36daf8, 0x36db08, 0x36db18, 0x36db30, 0x36db50,
                                       0x36db70, 0x36db90, 0x36dbb0, 0x36dbd0, 0x36dbf0,
                                       0x36dc10, 0x36dc30, 0x36dc50, 0x36dc70};
// Game data: the give-up request asked of the buffer's holder, the file name and log formats,
// the two messages that drop the scene and the engine variable that lets labels through.
constexpr u32 ST15_GIVE_UP_FUNCTION = 0x36da68, ST15_NAME_FORMAT = 0x36da70,
              ST15_LOG_LOADING = 0x36da80, ST15_LOG_OPEN_FAILED = 0x36daa0,
              ST15_LOG_POSTED = 0x36dad0, ST15_MSG_DROP_A = 0x36da38, ST15_MSG_DROP_B = 0x36da50,
              ST15_LABEL_VARIABLE = 0x36dad8, ST15_DEBUG_MARKER = 0x399a3c;
// Load states.
constexpr s32 ST15_IDLE = 0, ST15_HELD = 1, ST15_READING = 2, ST15_LOADED = 3;
// Keyed-table resources of a scene number, and the file descriptor a file resource names.
constexpr u32 ST15_KEYTABLE_SLOT = 3, ST15_KEYTABLE_KEY = 3, ST15_KEY_MEMORY = 1003,
              ST15_KEY_FILE = 1005, ST15_KEY_COMPANION = 5000, ST15_RESOURCE_DATA = 20;
constexpr u32 ST15_DESC_NAME = 8, ST15_DESC_SIZE = 24, ST15_NAME_BYTES = 32;
// The scene request handed to the sequencer (its fields are the sequencer's `SEQREQ_*`).
constexpr u32 ST15_REQUEST_BYTES = 100, ST15_MODE_PLACED = 2;
// Message record read by the handler.
constexpr u32 ST15_MSG_CODE = 4, ST15_MSG_NAMED = 1, ST15_MSG_SLOT_NAME = 12;
// The engaged targets' link manager.
constexpr u32 ST15_ENGAGED = 0x5c7210;

// ---- ScriptType28: a pooled record in the world (288 bytes) ----
constexpr u32 ST28_ELEMENT = 208, ST28_VOLUME = 212, ST28_LIGHTS = 216, ST28_RECORD = 220,
              ST28_REFERENCE = 224, ST28_BYTES = 288;
constexpr u32 ST28_VTABLE = 0x393690, ST28_CLASS = 0x36dc88, ST28_CLASS_NAME = 0x36dc90,
              ST28_INVOKERS = 0x393678, ST28_MEMBERS = 0x35c010;
constexpr u32 ST28_METHOD_NAMES[6] = {0x36dca0, 0x36dcb0, 0x36dcc8, 0x36dcd0, 0x36dce0, 0x36dcf0};
// Game data copied into the element and the volume on enable.
constexpr u32 ST28_ELEMENT_VEC1 = 0x35bfd0, ST28_ELEMENT_VEC6 = 0x35bfe0,
              ST28_VOLUME_WORDS84 = 0x35bff0, ST28_VOLUME_WORDS96 = 0x35c000;
// The pooled record's draw operation (its fields and other operations: `PREC_*`).
constexpr u32 ST28_REC_SLOT_SUBMIT = 28;

// ---- Group tally ----
constexpr u32 TALLY_RULE = 0x3aba50, TALLY_KEYS = 0x36dd00, TALLY_CHAIN_HEAD = 0x3998bc,
              TALLY_ENGAGED = 0x5c7210;
constexpr u32 TALLY_FACTOR = 0, TALLY_MODE = 4, TALLY_CODE = 8, TALLY_THRESHOLD = 12;
constexpr u32 TALLY_CHAIN_NEXT = 2304;

// ---- Timed message emitters ----
constexpr u32 MSGE_ACTIVE_COUNT = 0x399834, MSGE_CLOCK = 0x399838;
constexpr u32 MSGE_ACTIVE = 0x3aba60, MSGE_FREE = 0x3aba70, MSGE_RECORDS = 0x3aba80;
constexpr u32 MSGE_POOL = 32;
// MsgEmitter (48 bytes) and its node (20 bytes).
constexpr u32 MSGE_DONE = 0, MSGE_SOURCE = 4, MSGE_DATA = 8, MSGE_POSITION = 16, MSGE_TIME = 32;
constexpr u32 MSGE_BYTES = 48, MSGE_NODE_RECORD = 12, MSGE_NODE_BYTES = 20;
// Data record words carried by the message.
constexpr u32 MSGE_DATA_WORD44 = 44, MSGE_DATA_VALUE = 48, MSGE_DATA_WORD52 = 52;
// The global link object whose chain lists the listeners; link record +4 object, +8 next.
constexpr u32 MSGE_LISTENERS = 0x50ee30, LINKREC_OBJECT = 4, LINKREC_NEXT = 8;

// ---- ObjMessage records built on the sender's stack ----
constexpr u32 OBJMSG_TABLE = 0, OBJMSG_KIND = 4, OBJMSG_SIZE = 6;
// kind 6, 96 bytes
constexpr u32 OMSG6_TABLE = 0x392a90, OMSG6_BYTES = 96, OMSG6_SOURCE = 32, OMSG6_POSITION = 48,
              OMSG6_VALUE = 64, OMSG6_DATA = 68, OMSG6_WORD72 = 72, OMSG6_WORD76 = 76,
              OMSG6_VALUE2 = 80, OMSG6_SIDE = 84;
// kind 1, 32 bytes: a name key at +8, an ObjectRef at +20
constexpr u32 OMSG1_TABLE = 0x395410, OMSG1_BYTES = 32, OMSG1_WORD16 = 16, OMSG1_REF = 20;
// The receiving object's operation (table at +24).
constexpr u32 OBJ_SLOT_RECEIVE = 32;

// ---- Effect handle registry ----
constexpr u32 HREG_EVICTABLE = 0x3ac6a0, HREG_FREE = 0x3ac6b0, HREG_PERSISTENT = 0x3ac6c0;
constexpr u32 HREG_CLOCK = 0x399848, HREG_NEXT_ID = 0x399178;
constexpr u32 HREG_NAME_FORMAT = 0x36ddf8;
constexpr u32 HREG_POOL = 144, HREG_NAME_BYTES = 32;
constexpr f32 HREG_EVICT_BOUND = 999999.0f;
// HandleRecord (28 bytes): a DList node, then the registry's fields.
constexpr u32 HREC_OBJECT = 12, HREC_STAMP = 16, HREC_LIFETIME = 20, HREC_ID = 24, HREC_BYTES = 28;
// DList header and node words.
constexpr u32 PLIST_COUNT = 0, PLIST_HEAD = 4, PLIST_TAIL = 8, PNODE_NEXT = 4;

// ---- EffectObject (416 bytes) ----
constexpr u32 EOBJ_ELEMENT = 192, EOBJ_VOLUME = 196, EOBJ_GROUP = 208, EOBJ_TYPE = 400,
              EOBJ_PENDING_DRAW = 404, EOBJ_BYTES = 416;
constexpr u32 EOBJ_VTABLE = 0x393770, EOBJ_CLASS = 0x36de08;
constexpr u32 EOBJ_ZERO_STATIC = 0x36de10, EOBJ_ZERO_GUARD = 0x39984c;
constexpr u32 EOBJ_ELEMENT_VEC = 0x35c080, EOBJ_VOLUME_WORDS = 0x35c090;
// Operations of the table the registry and the natives call.
constexpr u32 EOBJ_SLOT_RESET = 8, EOBJ_SLOT_REFRESH = 12, EOBJ_SLOT_ATTACH = 28,
              EOBJ_SLOT_SET_LINK = 44;
// Definition record byte: keep updating while not drawn.
constexpr u32 FXDEF_KEEP_UPDATING = 32;
// Classes the effect follows or attaches to.
constexpr u32 CLASS_LOBJ = 0x36e900, CLASS_STB1 = 0x36f718, CLASS_ST23 = 0x36e1d0;
constexpr u32 LARGE_MODEL_OBJECT = 468, MODEL_OBJ_SLOT_BUSY = 8;
// The pools of the object's element and collision volume, and the volume's fields.
constexpr u32 POOL_ELEMENTS_188 = 0x3a99e0, POOL_VOLUMES_272 = 0x3a9760;
constexpr u32 VOL_COLOUR = 32, VOL_SCALE_A = 56, VOL_SCALE_B = 60, VOL_WORDS84 = 84,
              VOL_WORDS96 = 96, VOL_LINK = 180;

// ---- Global effect natives ----
constexpr u32 EFN_NAMES = 0x36de20, EFN_NAME_STRIDE = 32;

// ---- ScriptType30: the effect owner (224 bytes) ----
constexpr u32 ST30_HANDLE = 208, ST30_BYTES = 224;
constexpr u32 ST30_VTABLE = 0x3937c0, ST30_CLASS = 0x36df28, ST30_CLASS_NAME = 0x36df30,
              ST30_INVOKERS = 0x3937b0;
constexpr u32 ST30_METHOD_NAMES[7] = {0x36df48, 0x36df58, 0x36df68, 0x36df80,
                                      0x36df90, 0x36dfa8, 0x36dfb8};
constexpr u32 ST30_MEMBERS = 0x35c0a0, MEMBER_STRIDE = 16;

// ---- ParamScriptClass ----
constexpr u32 PARAMCLS_INT = 208, PARAMCLS_FLOATS = 212, PARAMCLS_FLOAT_COUNT = 5;
constexpr u32 PARAMCLS_CLASS = 0x36dfc8, PARAMCLS_CLASS_NAME = 0x36dfd0,
              PARAMCLS_INVOKERS = 0x393808;
constexpr u32 PARAMCLS_METHOD_NAMES[4] = {0x36dff0, 0x36e008, 0x36e018, 0x36e028};
constexpr u32 PARAMCLS_MEMBERS = 0x35c110;
constexpr u32 PARAMCLS_SLOT_BEFORE = 56;

// ---- Tagged object pool ----
constexpr u32 TPOOL_CLOCK = 0x399854, TPOOL_ACTIVE = 0x3ac910, TPOOL_FREE = 0x3ac920;
constexpr u32 TPOOL_NAME_FORMAT = 0x36e038, TPOOL_DECIDE_CASES = 0x36e050;
constexpr u32 TPOOL_SIZE = 32, TPOOL_KINDS = 11, TPOOL_NAME_BYTES = 32;
constexpr u32 TPOOL_NODE_OBJECT = 12, TPOOL_NODE_STAMP = 16, TPOOL_NODE_BYTES = 20;
// The cases of the spawn rules' jump table.
constexpr u32 TPOOL_CASE_CHANCE = 0x15e568, TPOOL_CASE_HEALTH = 0x15e598,
              TPOOL_CASE_FIXED0 = 0x15e63c, TPOOL_CASE_FIXED1 = 0x15e64c,
              TPOOL_CASE_FIXED2 = 0x15e65c, TPOOL_CASE_FIXED3 = 0x15e670,
              TPOOL_CASE_FIXED4 = 0x15e684, TPOOL_CASE_FIXED5 = 0x15e698,
              TPOOL_CASE_FIXED6 = 0x15e6ac, TPOOL_CASE_NONE = 0x15e6c0;
constexpr f32 TPOOL_CHANCE = 0.25f, TPOOL_HEALTH_FACTOR = 0.9f;
constexpr s32 TPOOL_CUE_KIND2 = 38, TPOOL_CUE_KIND3 = 39;
// TaggedPoolObject (544 bytes).
constexpr u32 TPO_HAS_RESOURCE = 192, TPO_ITEM = 208, TPO_ITEM_COLOUR = 288,
              TPO_ITEM_RESOURCE = 308, TPO_ITEM_FADE = 368, TPO_EFFECT = 400, TPO_ELEMENT = 404,
              TPO_VOLUME = 408, TPO_LIGHTS = 412, TPO_AGE = 416, TPO_SPEED = 420, TPO_SPIN = 424,
              TPO_RELEASE = 428, TPO_DEF = 432, TPO_FADE_TASK = 436, TPO_SPAWNER_WORD = 440,
              TPO_CENTRE = 448, TPO_HALF = 464, TPO_RADIUS = 480, TPO_COLOUR = 496,
              TPO_TAGS = 512, TPO_TAG_COUNT = 4, TPO_NOTIFY = 528, TPO_LIFETIME = 532,
              TPO_LIFETIME_SET = 536, TPO_BYTES = 544;
constexpr u32 TPO_VTABLE = 0x393840, TPO_CLASS = 0x36e080;
constexpr u32 TPO_MSG_RELEASE = 0x36e0b8, TPO_MSG_EXPIRY = 0x36e0c8, TPO_MSG_COLLECT = 0x36e0d8,
              TPO_MSG_GO = 0x36e0e8, TPO_FMT_NO_DEF = 0x36e090;
constexpr u32 TPO_ELEMENT_VEC3 = 0x35c150, TPO_ELEMENT_VEC6 = 0x35c160,
              TPO_VOLUME_WORDS84 = 0x35c170, TPO_VOLUME_WORDS96 = 0x35c180;
constexpr u32 TPO_KEYTABLE_SLOT = 3, TPO_KEYTABLE_KEY = 13, TPO_RESOURCE_KEY = 2000,
              TPO_RESOURCE_WORD = 20, TPO_DEF_CATEGORY = 6, TPO_COLOUR_COMPONENT = 2,
              TPO_COMPONENT_COLOUR = 32;
constexpr u32 TPO_SLOT_SPAWNER_WORD = 24;
constexpr s32 TPO_MESSAGE_KIND_NAMED = 5;
constexpr u32 TPO_MSG_SLOT_NAME = 12;
constexpr f32 TPO_TOP_SPEED = 20.0f;
// TagPoolDef (172 bytes, data-table category 6).
constexpr u32 TPD_HEAL = 40, TPD_LEVEL = 44, TPD_AMOUNT = 48, TPD_EMIT_COUNT = 52,
              TPD_EMIT_PARAMS = 56, TPD_LIFETIME = 68, TPD_FADE = 72, TPD_TOUCH = 76,
              TPD_ATTRACT = 80, TPD_HEALTH_LIMIT = 84, TPD_RECORD_NAME = 88,
              TPD_SPAWN_EFFECT = 152, TPD_COLLECT_EFFECT = 156, TPD_BANK = 160, TPD_EVENT = 164,
              TPD_CUE = 168;
// LargeObject fields the pool reads and changes.
constexpr u32 LARGE_WORD212 = 212, LARGE_DEF = 476, LARGE_FLAGS489 = 489, LARGE_STATE = 496,
              LARGE_LEVEL = 1324, LARGE_HEALTH = 1328, LARGE_HEALTH_MAX = 1332,
              LARGE_AMOUNT = 1360, LARGE_AMOUNT_MAX = 1364;
constexpr u32 LARGE_DEF_HEIGHT = 144;
constexpr u32 LARGE_SLOT_HEAL = 176, LARGE_SLOT_RECORD = 272, LSTATE_SLOT_A = 32, LSTATE_SLOT_B = 16;
constexpr u32 TABLE13_OWNER_KEY = 68;
// The fade task (kind 2).
constexpr u32 TPO_FADE_TASK_TABLE = 0x395780, TPO_FADE_TASK_BYTES = 44;

// ScriptType24.
u32 st24_ctor(GuestContext& c, u32 object);
void st24_enable(GuestContext& c, u32 object);
void st24_disable(GuestContext& c, u32 object);
void st24_register_frame_callback(GuestContext& c, u32 object);
void st24_teardown(GuestContext& c, u32 object);
void st24_set_rotation(GuestContext& c, u32 object);
void st24_set_size(GuestContext& c, u32 object);
void st24_set_flags(GuestContext& c, u32 object);
void st24_set_shape_kind(GuestContext& c, u32 object);
void st24_bind_natives(GuestContext& c);
// Binds each method of a class (invoker table, member constants 16 bytes apart, class name,
// method names) through its own binding while a script image is loaded.
void bind_class_methods(GuestContext& c, u32 invokers, u32 members, u32 class_name,
                        const u32* names, u32 count);

// ScriptType22.
u32 st22_ctor(GuestContext& c, u32 object);
void st22_bind_natives(GuestContext& c);
void st22_activate(GuestContext& c, u32 object);
void st22_make_pctrl01(GuestContext& c, u32 object);
void st22_make_pctrl02(GuestContext& c, u32 object);
void st22_make_pctrl03(GuestContext& c, u32 object);
void st22_make_pctrl04(GuestContext& c, u32 object);
void st22_make_pctrl05(GuestContext& c, u32 object);
void st22_make_pctrl06(GuestContext& c, u32 object);
void st22_make_pctrl07(GuestContext& c, u32 object);
void st22_make_pctrl08(GuestContext& c, u32 object);
void st22_make_pctrl09(GuestContext& c, u32 object);
void st22_make_pctrl10(GuestContext& c, u32 object);
void st22_make_pctrl11(GuestContext& c, u32 object);
void st22_make_pctrl12(GuestContext& c, u32 object);
void st22_make_pctrl13(GuestContext& c, u32 object);
void st22_make_pctrl14(GuestContext& c, u32 object);
void st22_make_pctrl15(GuestContext& c, u32 object);
void st22_make_pctrl16(GuestContext& c, u32 object);
void st22_make_pctrl17(GuestContext& c, u32 object);

// ScriptType15.
u32 st15_ctor(GuestContext& c, u32 object);
void st15_select_scene(GuestContext& c, u32 object);
void st15_set_resources(GuestContext& c, u32 object, u32 entry);
u32 st15_load_begin(GuestContext& c, u32 object);
u32 st15_load_step(GuestContext& c, u32 object, u32 wait);
void st15_unload(GuestContext& c, u32 object);
// Whether a scene file read into `scene` (at most `bytes` long) can be relocated and played: its
// header and its whole record chain lie in the bytes, the chain ending inside them.
bool st15_scene_file_ok(u32 scene, u32 bytes);
void st15_prepare(GuestContext& c, u32 object);
void st15_start(GuestContext& c, u32 object);
void st15_play(GuestContext& c, u32 object);
void st15_stop(GuestContext& c, u32 object);
// The marker a labelled scene player sets while it plays, put back as the level leaves.
void st15_forget_marker();
u32 st15_handle_message(GuestContext& c, u32 object, u32 message);
void st15_native_play(GuestContext& c, u32 object);
void st15_native_stop(GuestContext& c, u32 object);
void st15_native_load_begin(GuestContext& c, u32 object);
void st15_native_load_poll(GuestContext& c, u32 object);
void st15_native_prepare(GuestContext& c, u32 object);
void st15_native_start(GuestContext& c, u32 object);
void st15_set_label(GuestContext& c, u32 object);
void st15_set_use_matrix(GuestContext& c, u32 object);
void st15_set_request_flag(GuestContext& c, u32 object);
void st15_native_unload(GuestContext& c, u32 object);
void st15_bind_natives(GuestContext& c);

// ScriptType28.
u32 st28_ctor(GuestContext& c, u32 object);
void st28_enable(GuestContext& c, u32 object);
void st28_disable(GuestContext& c, u32 object);
void st28_update_record(GuestContext& c, u32 object);
void st28_set_record_matrix(GuestContext& c, u32 object, u32 matrix);
void st28_teardown(GuestContext& c, u32 object);
void st28_submit_record(GuestContext& c, u32 object, u32 a1, u32 a2);
void st28_select_lights(GuestContext& c, u32 object, u32 list);
void st28_capture_reference(GuestContext& c, u32 object);
void st28_fit_volume(GuestContext& c, u32 object);
void st28_set_record_axis(GuestContext& c, u32 object);
void st28_release_record(GuestContext& c, u32 object);
void st28_bind_natives(GuestContext& c);
// The mask of the (at most three) lights of a light list nearest to a position: bit n for the
// light numbered n.
u32 nearest_lights_mask(GuestContext& c, u32 position, u32 list, u32 loop_head);

// Group tally.
void tally_reset(GuestContext& c);
void tally_set_rule(GuestContext& c, s32 mode, s32 code, s32 threshold, f32 factor);
u32 group_tally_apply(GuestContext& c);
u32 tally_compare(GuestContext& c, u32 rule, f32 m, f32 r);

// Timed message emitters.
void msgemit_startup(GuestContext& c);
void msgemit_reset(GuestContext& c);
void msgemit_add_node(GuestContext& c, u32 record);
void msgemit_update(GuestContext& c, f32 t);
void msgemit_retire(GuestContext& c, u32 node);
u32 msgemit_init(GuestContext& c, u32 record);
void msgemit_step(GuestContext& c, u32 record, f32 t);

// Effect handle registry.
void handle_registry_startup(GuestContext& c);
void handle_registry_reset(GuestContext& c);
void handle_record_add(GuestContext& c, u32 object);
void handle_registry_update(GuestContext& c, f32 step);
s32 handle_create(GuestContext& c, s32 type, u32 position, u32 angles, u32 link, u32 list,
                  f32 lifetime);
void handle_release(GuestContext& c, s32 id, u32 mode);
void handle_release_by_object(GuestContext& c, u32 object, u32 mode);
void handle_release_all(GuestContext& c);
u32 handle_take_record(GuestContext& c, u32 list);
void handle_free_record(GuestContext& c, u32 record);
u32 handle_get_object(GuestContext& c, s32 id);
u32 handle_find(GuestContext& c, s32 id);
u32 handle_find_by_object(GuestContext& c, u32 object);

// Effect object.
u32 effectobj_ctor(GuestContext& c, u32 object);
u32 effectobj_start(GuestContext& c, u32 object, s32 type);
u32 effectobj_is_finished(GuestContext& c, u32 object);
u32 effectobj_has_particles(GuestContext& c, u32 object);
void effectobj_stop(GuestContext& c, u32 object);
void effectobj_kill(GuestContext& c, u32 object);
void effectobj_clear(GuestContext& c, u32 object);
void effectobj_set_vector(GuestContext& c, u32 object, u32 vector);
void effectobj_set_flag4(GuestContext& c, u32 object, u32 flag);
void effectobj_follow_object(GuestContext& c, u32 object, u32 target);
void effectobj_update(GuestContext& c, u32 object, f32 step);
void effectobj_draw(GuestContext& c, u32 object, u32 a1, u32 a2);
void effectobj_mark_drawn(GuestContext& c, u32 object);
void effectobj_attach_parts(GuestContext& c, u32 object);
void effectobj_release_parts(GuestContext& c, u32 object);
// The object's lists destroyed, then its pooled element and collision volume (words at the two
// fields, 0 when not taken) given back and the words cleared.
void pooled_parts_release(GuestContext& c, u32 object, u32 element_field, u32 volume_field);

// Global effect natives.
void effnative_register_all(GuestContext& c);
void effnative_create(GuestContext& c);
void effnative_create_persistent(GuestContext& c);
void effnative_set_position(GuestContext& c);
void effnative_set_rotation(GuestContext& c);
void effnative_follow(GuestContext& c);
void effnative_stop_ref(GuestContext& c);
void effnative_destroy_ref(GuestContext& c);
void effnative_attach(GuestContext& c);

// ScriptType30 and the parameter class.
u32 st30_ctor(GuestContext& c, u32 object);
void st30_refresh_effect(GuestContext& c, u32 object);
void st30_set_matrix(GuestContext& c, u32 object, u32 matrix);
void st30_set_link_value(GuestContext& c, u32 object, u32 value);
void st30_create_effect(GuestContext& c, u32 object);
void st30_create_effect_persistent(GuestContext& c, u32 object);
void st30_stop_effect(GuestContext& c, u32 object);
void st30_destroy_effect(GuestContext& c, u32 object);
void st30_bind_natives(GuestContext& c);
void paramcls_set_params(GuestContext& c, u32 object);
void paramcls_bind_natives(GuestContext& c);

// Tagged object pool.
void tagpool_startup(GuestContext& c);
void tagpool_reset(GuestContext& c);
void tagpool_update(GuestContext& c, f32 dt);
u32 tagpool_spawn(GuestContext& c, u32 spawner, s32 kind);
u32 tagpool_find_nearest(GuestContext& c, u32 seeker, u32 unused, f32 tolerance);
void tagpool_add_node(GuestContext& c, u32 object);
void tagpool_release_node(GuestContext& c, u32 node);
u32 tagpool_take_node(GuestContext& c);
u32 tagpool_spawn_decide(GuestContext& c, s32 kind, u32 spawner, u32 type1, u32 type2);
void tagpool_obj_set_notify(GuestContext& c, u32 object, u32 notify);
void tagpool_obj_set_lifetime(GuestContext& c, u32 object, f32 seconds);
// Whether `object` is one the pool handed out and holds now (a script's handle may be any word).
bool tagpool_holds(u32 object);
void tagpool_obj_on_release(GuestContext& c, u32 object);
void tagpool_obj_add_tag(GuestContext& c, u32 object, u32 tag);
u32 tagpool_obj_has_tag(GuestContext& c, u32 object, u32 tag);
// Named message (kind 1) to the object's notified object, when it has one.
void tagpool_obj_notify(GuestContext& c, u32 object, u32 name);

// Tagged pool object.
u32 tagpool_obj_ctor(GuestContext& c, u32 object);
void tagpool_obj_init(GuestContext& c, u32 object, u32 spawner, s32 t1, s32 t2);
void tagpool_obj_fit_volume(GuestContext& c, u32 object, u32 matrix);
void tagpool_obj_attach_parts(GuestContext& c, u32 object);
void tagpool_obj_detach_parts(GuestContext& c, u32 object);
void tagpool_obj_draw(GuestContext& c, u32 object, u32 render_type, u32 flags);
void tagpool_obj_select_lights(GuestContext& c, u32 object, u32 list);
void tagpool_obj_spin(GuestContext& c, u32 object, f32 dt);
u32 tagpool_obj_on_message(GuestContext& c, u32 object, u32 message);
void tagpool_obj_drop_claims(GuestContext& c, u32 object);
void tagpool_obj_update(GuestContext& c, u32 object, f32 dt);
u32 tagpool_obj_apply(GuestContext& c, u32 object, u32 collector, u32 test_only);
void tagpool_obj_start_fade(GuestContext& c, u32 object);

}  // namespace guest
