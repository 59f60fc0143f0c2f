// State handlers and relation tests: the angle functions, the per-state flag bits of the state
// runner, the shared motion body of the handlers' move operations with the character mover
// (gravity, collision step, wall sweep, ground probe, pushes, leash, target bounds), the
// top-level factory of the 27 handler kinds and the side tests.
//
// Record layouts are field offsets in namespace state_handlers; every function is a guest entry.
// The LargeObject and its definition record are read here at the offsets the mover uses; their
// owners' own code lives in other libraries. The collision query and the body pool's scan
// records are world_collision.h's and world.h's.
#pragma once
#include "guest/world/world.h"
#include "runtime/core/guest.h"

namespace guest {
namespace state_handlers {

// ---- LargeObject (a ScriptableObject; table of virtual operations at +24) ----
constexpr u32 LOBJ_VTABLE = 24, LOBJ_GROUND_ITEM = 36, LOBJ_MATRIX = 48, LOBJ_ROW1 = 64;
constexpr u32 LOBJ_POSITION = 112, LOBJ_HEADING = 136, LOBJ_REFERENCE = 212;
constexpr u32 LOBJ_REL_HEADING = 240, LOBJ_RADIUS_256 = 256, LOBJ_SIDE_376 = 376;
constexpr u32 LOBJ_MODEL = 468, LOBJ_DEF = 476;
constexpr u32 LOBJ_FLAGS488 = 488, LOBJ_FLAGS489 = 489, LOBJ_FLAGS493 = 493;
constexpr u32 LOBJ_FLAGS494 = 494, LOBJ_FLAGS495 = 495;
constexpr u32 LOBJ_CONTROLLER = 1720, LOBJ_VELOCITY = 1984, LOBJ_VELOCITY_Z = 1992;
constexpr u32 LOBJ_PUSH_BLOCK = 2016, LOBJ_CONTACT_PLANE = 2048, LOBJ_SURFACE_FLAGS = 2064;
constexpr u32 LOBJ_GROUND_POINT = 2128, LOBJ_F2208 = 2208, LOBJ_HOLDER = 2268;
constexpr u32 LOBJ_MODEL_LOCK = 2324, LOBJ_AIR_TIME = 2328;
// Bits of the flag bytes.
constexpr u8 F488_NOT_PUSHED = 0x10, F488_AIR_STOP = 0x60;
constexpr u8 F489_WALL_400 = 0x01, F489_RAIL = 0x02, F489_CRUSH = 0x40;
constexpr u8 F493_COLLIDE_14 = 0x20, F493_WALKS = 0x40;
constexpr u8 F494_PROBE_ONLY = 0x01, F494_AIRBORNE = 0x02;
constexpr u8 F495_COLLIDE = 0x01;
// Operations (slots of the table at +24).
constexpr u32 LOBJ_OP_MESSAGE = 32, LOBJ_OP_GROUND_ITEM = 44, LOBJ_OP_72 = 72;
constexpr u32 LOBJ_OP_HEADING_FROM_INPUT = 108, LOBJ_OP_EVENT = 216, LOBJ_OP_PUSHES = 232;
constexpr u32 LOBJ_OP_GRAVITY = 260, LOBJ_OP_AIR_VETO = 424;
// Event codes the mover raises.
constexpr u32 EV_FALLING = 157, EV_LANDED = 160, EV_BLOCKED_BY = 284, EV_RAIL_BUMP = 288;
constexpr u32 EV_FACING_SURFACE = 292;

// Definition record (LargeObject +476).
constexpr u32 LDEF_RADIUS = 136, LDEF_COLL_RADIUS = 140, LDEF_HEIGHT = 144, LDEF_BOUNDS = 168;
constexpr u32 LDEF_MASS = 176, LDEF_SIDE = 184;

// Model object (LargeObject +468): position +64, root motion +80, its owner +96 (the heading
// record, +136), own table at +0 with set position +40 and ground material +32.
constexpr u32 MODEL_POSITION = 64, MODEL_ROOT_MOTION = 80, MODEL_HEADING_RECORD = 96;
constexpr u32 MODEL_OP_MATERIAL = 32, MODEL_OP_SET_POSITION = 40;

// Class descriptors.
constexpr u32 CLASS_LARGE_OBJECT = 0x36e900, CLASS_CONTROLLED_OBJECT = 0x36f088;
constexpr u32 CLASS_SCRIPT_TYPE_BASE1 = 0x36f718, CLASS_SCRIPT_TYPE17 = 0x369390;
constexpr u32 CLASS_PUSH_OBJECT = 0x36e6a0, CLASS_LIFT_BODY = 0x36dfc8;
constexpr u32 STB1_SIDE = 36, STB1_BLOCKS = 421, STB1_CRUSHABLE = 552, ST17_SIDE = 264;
constexpr u32 LIFT_KIND = 208;

// ObjMessage records built on the stack: code 3 (ground contact) and code 15 (crush).
constexpr u32 OMSG_VTABLE = 0, OMSG_CODE = 4, OMSG_SIZE = 6, OMSG_NAME_KEY = 0;
constexpr u32 OMSG_SENDER = 32, OMSG_SENDER_WORD = 36, OMSG_VALUE = 40;
constexpr u32 OMSG3_VTABLE = 0x395400, OMSG3_NAME = 0x367120, OMSG3_BYTES = 40;
constexpr u32 OMSG15_VTABLE = 0x392910, OMSG15_BYTES = 52, OMSG15_VALUE = 1000000;

// Hit triangle (CollTri): vertices, normal scale, surface flags and material.
constexpr u32 TRI_A = 0, TRI_B = 16, TRI_C = 32, TRI_NORMAL_SCALE = 48, TRI_FLAGS = 58;
constexpr u32 TRI_MATERIAL = 60;
constexpr u16 TRI_FLAGS_PLANE = 0xb00, TRI_FLAG_400 = 0x400;
constexpr u32 ENTITY_OWNER = 4;
// Masks the mover's queries carry.
constexpr u32 MASK76_DEFAULT = 160, MASK76_PLAYER = 0x20a0, MASK80 = 12127, MASK68_BASE = 8;
constexpr u32 MASK68_ACTIVE = 0x10100, MASK68_CONTROLLED = 0x8100, MASK68_SIDE1 = 0x4000;
constexpr u32 MASK68_OTHER = 0x40;

// Collision-body pool scans: the half-height (BodyScan, BSCAN_*) and cylinder (ObjKindScan,
// OKS_*) queries of world.h.
constexpr u32 COLL_BODY_POOL = 0x3a9710;
constexpr u32 SCAN_MAX = 32;  // room of both result lists
constexpr u32 MASK_PUSH_OBJECTS = 519, MASK_PUSH_BODIES = 128, MASK_LIFTS = 32;
constexpr u32 LIFT_FAST = 3, LIFT_SLOW = 2;

// PathControllerSet (one-slot object table entry 0): six bounding planes and the target count.
constexpr u32 PCS_PLANES = 352, PCS_TARGET_COUNT = 3444, PCS_PLANE_COUNT = 6;
constexpr u32 TARGET_BOUNDS_OFF = 0x399968;  // non-zero: target bounds are not applied

// Rigid-body component (key 6): busy word, body; the body's impulse-mode byte.
constexpr u32 COMPONENT_KEY_MOVER = 5, COMPONENT_KEY_RIGID = 6;
constexpr u32 RIGID_BUSY = 28, RIGID_BODY = 128, BODY_IMPULSE_MODE = 321;
constexpr u32 MOVER_COMPONENT_FLAG = 165;

// ---- StateRunner fields the handlers use, and the per-state entries ----
constexpr u32 RUNNER_VTABLE = 0, RUNNER_DEF = 4, RUNNER_CURRENT = 8, RUNNER_PENDING = 12;
constexpr u32 RUNNER_TIME = 20, RUNNER_DURATION = 24, RUNNER_ENTRY_COUNT = 28;
constexpr u32 RUNNER_CONDITIONS = 32, RUNNER_OWNER = 36, RUNNER_ENTRIES = 40;
constexpr u32 RUNNER_OP_RESET = 8, RUNNER_OP_INIT = 12, RUNNER_OP_START = 16;
constexpr u32 RUNNER_OP_UPDATE = 20, RUNNER_OP_TRANSITIONS = 24, RUNNER_OP_ENTER = 28;
constexpr u32 RUNNER_OP_EXIT = 32;
constexpr u32 SUB_RUNNER_BYTES = 48, VT_SUB_RUNNER = 0x3928e0;
// Definition: state count, state-record pointer array, handler table by kind.
constexpr u32 DEF_STATE_COUNT = 12, DEF_STATES = 16, DEF_HANDLER_COUNT = 20, DEF_HANDLERS = 24;
// State record: name, position, kind, hold word, durations, transitions, parameter data.
constexpr u32 STATE_NAME = 0, STATE_POSITION = 4, STATE_KIND = 8, STATE_HOLD = 12;
constexpr u32 STATE_MIN_DURATION = 16, STATE_MAX_DURATION = 20, STATE_DATA_BYTES = 24;
constexpr u32 STATE_TRANSITION_COUNT = 28, STATE_TRANSITIONS = 32, STATE_DATA = 36;
constexpr u32 ENTRY_FLAGS = 4;
// Transition record: type, condition tree root and nodes.
constexpr u32 TRANS_TYPE = 4, TRANS_ROOT = 24, TRANS_NODES = 28;
constexpr u32 TRANS_GOTO = 0, TRANS_RETURN = 2, TRANS_SKIP = 3;
// Handler operations the runners call: enter, update, exit, move.
constexpr u32 HANDLER_OP_ENTER = 8, HANDLER_OP_UPDATE = 12, HANDLER_OP_EXIT = 16;

// ---- ControllerRunner (120 bytes; table 0x392950): a StateRunner with a state stack ----
constexpr u32 CRUN_DEPTH = 48, CRUN_STACK = 52, CRUN_FLAGS = 116, CRUN_BYTES = 120;
constexpr s32 CRUN_STACK_MAX = 16;
constexpr u32 VT_CONTROLLER_RUNNER = 0x392950;
constexpr u32 CRUN_MSG_VTABLE = 0x395410, CRUN_MSG_BYTES = 32;
constexpr u32 CRUN_FMT_ENTER = 0x368fd0, CRUN_FMT_LEAVE = 0x368ff0;
constexpr u32 CRUN_NAME_BYTES = 128;  // the state message's text buffer
constexpr u32 CRUN_PASS_THROUGH_LIMIT = 64;

// ---- BehaviourController (264 bytes; LargeObject +1720) ----
constexpr u32 BCTL_OWNER = 0, BCTL_SCRIPT = 4, BCTL_LISTENER = 8, BCTL_WORD12 = 12;
constexpr u32 BCTL_ORDER = 16, BCTL_ORDER_TIME = 20, BCTL_ORDER_COUNT = 24;
constexpr u32 BCTL_AREA_CENTRE = 28, BCTL_AREA_INNER = 32, BCTL_AREA_OUTER = 36;
constexpr u32 BCTL_AREA_FLAG = 40, BCTL_RUNNER = 44, BCTL_SUB_RUNNERS = 164;
constexpr u32 BCTL_CONDITIONS = 168, BCTL_TABLES = 172, BCTL_VALUE_TABLE = 184;
constexpr u32 BCTL_BYTE188 = 188, BCTL_ALLOW = 192, BCTL_DENY = 228, BCTL_BYTES = 264;
constexpr u32 BCTL_TABLE_COUNT = 4;
// Resource keys of the machines' definitions; the definition lies 24 bytes into a resource.
constexpr s32 BCTL_MAIN_MACHINE_KEY = 100;
constexpr u32 BCTL_DEFINITION_OFFSET = 24;
constexpr u32 BCTL_FMT_NO_MACHINE = 0x368e60, BCTL_LISTENER_FUNCTION = 0x368ea8;
constexpr u32 BCTL_ORDER_CASES = 0x368ec0, BCTL_ORDER_CASE_COUNT = 16;
constexpr u32 BCTL_EVENT_ORDER_SET = 0x368f00, BCTL_EVENT_ORDER_CLEARED = 0x368f20;
// Condition block (NativeByteArray, 304 bytes): count, the game's list of condition words, the
// flag bytes.
constexpr u32 NBA_COUNT = 0, NBA_LIST = 4, NBA_FLAGS = 8, NBA_BYTES = 304;
constexpr u32 CONDITION_LIST = 0x35b380;
// Condition numbers the controller sets itself.
constexpr u32 COND_ORDER = 31, COND_AREA = 55, COND_AREA_INNER = 56, COND_AREA_OUTER = 57;
constexpr u32 COND_PLAYER = 185, COND_RELEASE_A = 162, COND_RELEASE_B = 163;
constexpr u32 COND_ORDER_EXTRA_BASE = 96;
// Direction events of the area centre.
constexpr u32 EV_AREA_LEFT = 58, EV_AREA_RIGHT = 59, EV_AREA_AHEAD = 60;
// LargeObject words of the controller's world.
constexpr u32 LOBJ_RESOURCES = 332, LOBJ_SUB_RUNNER = 496, LOBJ_START_STATE = 500;
constexpr u32 LOBJ_INPUT = 504, LOBJ_QUERY = 1744, LOBJ_TARGET_2316 = 2316;
constexpr u32 LOBJ_PROFILE = 484, LOBJ_CONTROLLING = 2144, LOBJ_SCRIPT_INSTANCE = 196;

// Chance tables (+172..+180: per main state, a sub-table {rows, columns, bytes}) and the value
// table (+184: {rows, columns, row ids, floats}).
constexpr u32 CHANCE_ROWS = 0, CHANCE_COLUMNS = 4, CHANCE_BYTES = 8;
constexpr u32 VALUES_ROWS = 0, VALUES_COLUMNS = 4, VALUES_IDS = 8, VALUES_DATA = 12;
// IdSet8: count and eight items.
constexpr u32 IDSET_COUNT = 0, IDSET_ITEMS = 4, IDSET_MAX = 8;

// ---- ScriptType16: the order object (240 bytes) ----
constexpr u32 ST16_DESCRIPTOR = 0x369008, ST16_VTABLE = 0x3929a0, ST16_BYTES = 240;
constexpr u32 ST16_MODE = 208, ST16_END_OBJECT = 212, ST16_DURATION = 216, ST16_WORD220 = 220;
constexpr u32 ST16_TARGET = 224, ST16_COUNT_LIMIT = 228, ST16_FLAG = 232, ST16_WORD236 = 236;
constexpr u32 ST16_OP_MODE_CHANGED = 56, ST16_OP_MATRIX_RESET = 12;
constexpr u32 SINSTANCE_NATIVE = 16;
constexpr u32 CLASS_SCRIPT_TYPE23 = 0x36e1d0;
constexpr u32 LOBJ_OP_TAKE_OBJECT = 140;
constexpr u32 ST16_NOTIFY_NAME = 0x369010;
// Its bindings: ten pointer-to-member constants, the class and method names, the invoker table.
constexpr u32 ST16_MEMBERS = 0x35b818, ST16_MEMBER_STRIDE = 16, ST16_METHOD_COUNT = 10;
constexpr u32 ST16_CLASS_NAME = 0x369028;
constexpr u32 ST16_METHOD_NAMES[ST16_METHOD_COUNT] = {0x369038, 0x369048, 0x369050, 0x369060,
                                                      0x369070, 0x369080, 0x369090, 0x3690a0,
                                                      0x3690c0, 0x3690d8};
constexpr u32 BINDING_BASE_VTABLE = 0x392988, ST16_INVOKER_VTABLE = 0x392978, BINDING_BYTES = 16;
constexpr u32 SCRIPT_IMAGE_WORD = 0x399e84;

// ---- object queries ----
constexpr u32 POI_CASES = 0x368e40, POI_CASE_COUNT = 8;
constexpr u32 PROXIMITY_MASK = 7;
constexpr u32 LOBJ_OP_CURRENT_TARGET = 196;
constexpr u32 RES1004_SLOT = 3, RES1004_KEY = 1004;
constexpr u32 RES1004_FMT_STATS = 0x368dd0, RES1004_FMT_NO_STATS = 0x368e20;

// ---- state-handler classes: parameter records (+0 table, +4 flags, +8 first field) ----
constexpr u32 PARAMS_FLAGS = 4, PARAMS_FIRST = 8;
constexpr u32 LOBJ_OP_CLIP_START = 124, LOBJ_OP_168 = 168, LOBJ_OP_212 = 212;
constexpr u32 LOBJ_OP_PROFILE = 304;
constexpr u32 MODEL_OP_CLIP_TEST = 64, MODEL_DRAW_OBJECT = 1840;
// ClipMarkParams, FlagSetParams, ClipScriptParams.
constexpr u32 CLIPMARK_ANIM = 8, CLIPMARK_RATE = 12, CLIPMARK_FLAG = 16, CLIPMARK_STARTED = 17;
constexpr u32 CLIPMARK_WORD20 = 20;
constexpr u32 FLAGSET_NO_MOVE = 12, FLAGSET_VALUE = 16;
constexpr f32 FLAGSET_VALUE_DEFAULT = 1.5f;
constexpr u32 CLIPSCRIPT_ANIM = 8, CLIPSCRIPT_RATE = 12, CLIPSCRIPT_FLAG = 16;
constexpr u32 CLIPSCRIPT_FUNCTION = 0x369158;
constexpr u8 F488_FLAGSET_ON = 0x20, F488_FLAGSET_OFF = 0x08;
// ClipCycleParams: clip index and the matrix saved on entry.
constexpr u32 CLIPCYCLE_INDEX = 8, CLIPCYCLE_MATRIX = 16;
constexpr s32 CLIPCYCLE_LAST_INDEX = 512;
constexpr u32 CLIPCYCLE_SEARCH_LIMIT = 2 * 513;  // candidates one search tests at most
// SteerTurnParams.
constexpr u32 STEER_ANIM = 8, STEER_FLAG = 12, STEER_RATE = 16, STEER_CLIP_ARG = 20;
constexpr u32 STEER_PROFILE = 24, STEER_CHOSEN = 28;
constexpr u32 PROFILE_ID = 0, PROFILE_ROTATION_LOCK = 80;
constexpr u32 PROFILE_CATEGORY = 3;
constexpr u32 LDEF_TARGET_RANGE = 192, LDEF_TURN_RATE = 224;
constexpr f32 DEGREES = 0.0174532924f;  // 0x3c8efa35: pi / 180

// LargeObject words of the later handler classes.
constexpr u32 LOBJ_WORLD_LINK = 36, LOBJ_ROTATION = 128, LOBJ_FLAGS1732 = 1732;
constexpr u32 LOBJ_PARTS = 1724, LOBJ_VECTOR2000 = 2000, LOBJ_HEALTH = 1328;
constexpr u32 LOBJ_SPAWN_KIND = 2024, LOBJ_ARRIVAL = 2332, LOBJ_TARGET_3544 = 3544;
constexpr u32 LOBJ_EVENT_DISTANCES = 1336, LOBJ_FLAGS2352 = 2352;
constexpr u8 F488_HELD = 0x80, F489_SPAWN = 0x04, F489_COUPLED = 0x01, F489_HORIZONTAL = 0x02;
constexpr u8 F488_TARGETABLE = 0x20, F494_SPAWN_CHECK = 0x04;
constexpr u32 F1732_MARK = 0x01, F1732_JUMP = 0x02, F1732_COUPLED = 0x04;
constexpr u32 F2352_NO_LAUNCH = 0x100000;
constexpr u32 LOBJ_OP_NOTIFY = 160, LOBJ_OP_SET_FLOAT = 264, LOBJ_OP_GAIT_SLOW = 112;
constexpr u32 LOBJ_OP_GAIT_MIDDLE = 116, LOBJ_OP_GAIT_FAST = 120, LOBJ_OP_QUERY = 224;
constexpr u32 MODEL_OP_SET_HEADING = 48, MODEL_OP_68 = 68, MODEL_OWNER = 96;
constexpr u32 LDEF_STOP_DISTANCE = 148, LDEF_NEAR_B = 196, LDEF_FAR_B = 200;
constexpr u32 LDEF_NEAR = 236, LDEF_FAR = 240, LDEF_REACH = 272, LDEF_STANDOFF = 276;
constexpr u32 LDEF_LUNGE_TIME = 280, LDEF_STRIKE_X = 284, LDEF_STRIKE_Y = 288, LDEF_EFFECT = 408;
constexpr u32 LDEF_KIND = 0;
// Game data of the jumps and the locomotion.
constexpr u32 JUMP_GRAVITY = 0x39910c, JUMP_HSPEED_MAX = 0x399110;
constexpr u32 LUNGE_RADIUS = 0x399114, LUNGE_HEIGHT = 0x399118;
constexpr u32 LOCO_T2 = 0x39911c, LOCO_T1 = 0x399120, LOCO_T7 = 0x399124, LOCO_T6 = 0x399128;
constexpr u32 LOCO_T4 = 0x39912c, LOCO_T3 = 0x399130, LOCO_T5 = 0x399134;

// WallContactParams (40 bytes) and AnchoredFallParams (28 bytes).
constexpr u32 WALL_ANIM = 8, WALL_RATE = 12, WALL_FLAG = 16, WALL_CLIP_ARG = 20;
constexpr u32 WALL_NO_PLACE = 24, WALL_NO_TURN = 25, WALL_GRAVITY_DELAY = 28, WALL_SWEEP = 32;
constexpr u32 WALL_FLOOR_DELAY = 36;
constexpr u32 FALL_ANIM = 8, FALL_RATE = 12, FALL_FLAG = 16, FALL_CLIP_ARG = 20;
constexpr u32 FALL_NO_MOVE = 24, FALL_NO_TURN = 25;
constexpr u32 WALL_MSG_VTABLE = 0x392a90, WALL_MSG_BYTES = 96, WALL_MSG_VALUE = 99999;
constexpr u32 EV_WALL_FLOOR = 93, EV_WALL_SPECIAL = 94, EV_WALL_STEEP = 95;
constexpr u32 CUE_WALL = 26, CUE_WALL_NEAREST = 33;
constexpr u16 TRI_FLAG_SPECIAL = 0x20;
constexpr u32 COMPONENT_POINT = 176, COMPONENT_SIZE = 224, ENTITY_SIZE = 224;
// TargetTrackParams (64 bytes).
constexpr u32 TRACK_ANIM = 8, TRACK_RATE = 12, TRACK_FLAG = 16, TRACK_TIMER = 20;
constexpr u32 TRACK_RESULT = 24, TRACK_HEADING = 28, TRACK_LAST = 32, TRACK_EFFECT = 48;
// LeapParams (64 bytes) and AimedJumpParams (112 bytes).
constexpr u32 LEAP_ANIM = 8, LEAP_SAVED = 12, LEAP_RATE = 16, LEAP_FLAG = 20, LEAP_CLIP_ARG = 24;
constexpr u32 LEAP_FACTOR = 28, LEAP_BYTE32 = 32, LEAP_MODE = 36, LEAP_VECTOR = 48, LEAP_VZ = 56;
constexpr u32 AJ_ANIM = 8, AJ_LAUNCH = 16, AJ_LAUNCH_Z = 24, AJ_FLIGHT = 32, AJ_GRAVITY = 80;
constexpr u32 AJ_RATE = 84, AJ_FLAG = 88, AJ_CLIP_ARG = 92, AJ_VZ0 = 96, AJ_MODE = 100;
constexpr u32 AJ_MODE_CASES = 0x3691a0, AJ_MODE_COUNT = 8;
constexpr u32 CANDIDATE_KIND = 208, CANDIDATE_POINT_KIND = 6, LINK_POINT = 224;
// SteerDriftParams (28 bytes).
constexpr u32 DRIFT_ANIM = 8, DRIFT_FLAG = 12, DRIFT_RATE = 16, DRIFT_PROFILE = 20;
constexpr u32 DRIFT_CHOSEN = 24;
// ClipHaltParams, ClipParams, ClipLaunchParams.
constexpr u32 HALT_ANIM = 8, HALT_RATE = 12, HALT_FLAG = 16, HALT_CLIP_ARG = 20;
constexpr u32 CLIP_ANIM = 8, CLIP_RATE = 12, CLIP_FLAG = 16, CLIP_CLIP_ARG = 20, CLIP_LOCK = 24;
constexpr u32 CLIP_COUPLE = 25;
constexpr u32 LAUNCH_ANIM = 8, LAUNCH_FLAG = 12, LAUNCH_DONE = 13, LAUNCH_LOCK = 14;
constexpr u32 LAUNCH_RATE = 16, LAUNCH_WORD20 = 20, LAUNCH_F2340 = 24;
constexpr u32 LAUNCH_RECORD_NAME = 0x368918, LAUNCH_STATE_A = 0x368920, LAUNCH_STATE_B = 0x368930;
constexpr u32 LAUNCH_KIND = 16, NAMEDREC_NAME = 4;
// LungeParams (64 bytes).
constexpr u32 LUNGE_ANIM = 8, LUNGE_FLAG = 12, LUNGE_RATE = 16, LUNGE_START = 32;
constexpr u32 LUNGE_TARGET = 48, LUNGE_CHECK = 52, LUNGE_ENGAGED = 53;
constexpr u32 LUNGE_MSG_VTABLE = 0x392c20, LUNGE_MSG_BYTES = 52, LUNGE_MSG_VALUE = 100000;
constexpr u32 LUNGE_MSG_WORD48 = 0x400010, EV_LUNGE_TARGETED = 286, LUNGE_MASK = 4;
// PadLocoParams (64 bytes).
constexpr u32 LOCO_GAIT = 8, LOCO_HEADING = 12, LOCO_LATCHED = 16, LOCO_LATCH_TIMER = 20;
constexpr u32 LOCO_OWNER_POS = 32, LOCO_GAIT_TIME = 48, LOCO_IDLE = 52;
constexpr s32 GAIT_TURN = 13;
constexpr u32 EV_IDLE = 127, EV_FAST = 209, EV_BLOCKED_INPUT = 211, QUERY_INPUT_BLOCK = 113;
// Proximity events and the order handler's conditions and report names.
constexpr u32 EV_NEAR_A = 153, EV_NEAR_B = 154, EV_NEAR_C = 155;
constexpr u32 QUERY_KIND = 0, QUERY_FORCED = 36;
constexpr u32 COND_FINISHED = 11, COND_NO_TARGET = 12, COND_FACING = 36, COND_NEAR = 51;
constexpr u32 COND_FAR = 52;
constexpr u32 ORDER_DONE_NAME = 0x369260, ORDER_FAILED_NAME = 0x369270;

// ---- state-handler factory ----
constexpr u32 HANDLER_KIND_COUNT = 27;
constexpr u32 HANDLER_KIND_TABLE = 0x368f50;  // kind -> case body, 27 words of game data
constexpr u32 VT_STATE_HANDLER = 0x392890;    // the base class, overwritten at once
constexpr u32 STATE_HANDLER_FACTORY = 0x12e500;  // handed to the main runner as its callback

// ---- sides ----
constexpr u32 SIDE_OPTION = 0x3995b4;  // u8: side 1 opposes sides 2 and up
constexpr s32 SIDE_NONE = -1;

// ---- small module words ----
constexpr u32 HANDLER_GLOBAL = 0x399570;
constexpr u32 BIT_LIST_DELIMITERS = 0x367130;
constexpr u32 HANDLER_MODULE_DESCRIPTOR = 0x35b380;
constexpr u32 NODE_TABLE_OWNER_RECORD = 52, NODE_TABLE_INDEX = 4, NODE_TABLE = 84;
constexpr u32 NODE_MATRIX = 368;

}  // namespace state_handlers

// ---- angles (heading 0 faces +y; positive angles turn towards -x) ----
void math_wrap_angle_pi(GuestContext& c, u32 object, u32 angle);
f32 math_atan2_poly(GuestContext& c, u32 object, f32 u, f32 v);
f32 math_atan2_poly_2(GuestContext& c, f32 u, f32 v);
void math_wrap_angle_pi_2(GuestContext& c, u32 angle);
f32 obj_bearing_to_point(GuestContext& c, u32 object, u32 point);
f32 obj_heading_sync(GuestContext& c, u32 object, f32 x, f32 y, f32 z);
// The camera's heading: the angle of the second row of the camera director's view matrix. Without
// a director (the heap had no room for it) the stick is read against the world's own axes: 0.
f32 camera_heading(GuestContext& c);

// ---- per-state flag bits of the runner's current state ----
u32 fsm_state_flag_test(GuestContext& c, u32 handler, u32 runner, u64 bit);
void fsm_state_flag_set(GuestContext& c, u32 handler, u32 runner, u64 bit);
void fsm_state_flag_clear(GuestContext& c, u32 handler, u32 runner, u64 bit);
void fsm_state_flags_reset(GuestContext& c, u32 handler, u32 runner);

// ---- shared motion body and the mover ----
void fsm_state_update_common(GuestContext& c, u32 object, u32 velocity, f32 dt);
void objkind_rotate_by_heading(GuestContext& c, u32 out, u32 object);
void vec3_damp_dt(GuestContext& c, u32 v, f32 dt);
void mover_platform_carry(GuestContext& c, u32 object, u32 step, u32 position, u32 ground);
u32 mover_collide(GuestContext& c, u32 object, u32 position, u32 model_position, u32 step,
                  u32 normal, u32 ground, u32 hit, u32 air, f32 dt);
void mover_query_masks(GuestContext& c, u32 object, u32 mask76, u32 mask80, u32 mask68);
u32 mover_wall_slide(GuestContext& c, u32 object, u32 q, u32 step, u32 hit, u32 normal, u32 air,
                     f32 radius, f32 height);
u32 mover_ground_probe(GuestContext& c, u32 object, u32 q, u32 step, u32 ground, u32 air,
                       f32 height);
u32 mover_sweep_guard(GuestContext& c, u32 object, u32 q, u32 step);
u32 mover_push_objects(GuestContext& c, u32 object, u32 position, u32 step);
u32 mover_push_bodies(GuestContext& c, u32 object, u32 position, u32 step, f32 dt);
u32 mover_leash(GuestContext& c, u32 object, u32 model_position, u32 step);
u32 mover_target_bounds(GuestContext& c, u32 object, u32 model_position, u32 step);
u32 mover_push_rigid_body(GuestContext& c, u32 object, u32 q, u32 entity, u32 step, f32 dt);
// The paired body: mover_pair_collide takes the hit word and the contact byte from the
// caller's argument area; C++ callers use the body.
void fsm_pair_update_common(GuestContext& c, u32 a, u32 b, f32 dt);
u32 mover_pair_collide(GuestContext& c, u32 a, u32 b, u32 na, u32 nb, u32 pa, u32 pb, u32 da,
                       u32 db, f32 dt);
u32 mover_pair_collide_body(GuestContext& c, u32 a, u32 b, u32 pa, u32 pb, u32 da, u32 db,
                            u32 hit, u32 contact);
// Sends X the crush message (code 15) from `sender` with the sender's side word.
void send_crush_message(GuestContext& c, u32 x, u32 sender);

// ---- small functions of the handler module ----
u32 objkind_contact_push(GuestContext& c, u32 object, u32 unused, u32 v, f32 dt);
u32 parse_bit_list(GuestContext& c, u32 text);
void handler_global_set(GuestContext& c, u32 value);
u32 handler_global_get(GuestContext& c);
f32 obj_gap_between(GuestContext& c, u32 a, u32 b);
void lobj_node_matrix(GuestContext& c, u32 out, u32 object);
u32 point_in_box_margin(GuestContext& c, u32 point, u32 matrix, u32 extents, f32 margin);
void linked_set_position(GuestContext& c, u32 receiver, u32 position);
f32 lobj_float_2208(GuestContext& c, u32 object);
u32 lobj_test_flags488(GuestContext& c, u32 object);
u32 cls_get_descriptor(GuestContext& c, u32 object);

// ---- ScriptType16 (the order object) and its natives ----
void st16_ctor(GuestContext& c, u32 object);
void st16_reset_matrix(GuestContext& c, u32 object);
u32 objkind_target_or_self(GuestContext& c, u32 object);
u32 st16_target_instance_object(GuestContext& c, u32 object);
void st16_set_i208(GuestContext& c, u32 object);
void st16_set_obj212(GuestContext& c, u32 object);
void st16_set_f216(GuestContext& c, u32 object);
void st16_set_i220(GuestContext& c, u32 object);
void st16_set_inst224(GuestContext& c, u32 object);
void st16_set_i228(GuestContext& c, u32 object);
void st16_set_b232(GuestContext& c, u32 object);
void st16_set_i236(GuestContext& c, u32 object);
void st16_notify_object(GuestContext& c, u32 object);
void objkind_bind_natives(GuestContext& c);

// ---- behaviour controller ----
void bctl_ctor(GuestContext& c, u32 controller, u32 owner);
void bctl_reset(GuestContext& c, u32 controller);
void bctl_build_machines(GuestContext& c, u32 controller);
void bctl_update(GuestContext& c, u32 controller, f32 dt);
void bctl_enter_pending(GuestContext& c, u32 controller);
void bctl_notify_listener(GuestContext& c, u32 controller);
void objkind_set_block293(GuestContext& c, u32 controller, u32 source);
void bctl_set_conditions(GuestContext& c, u32 controller);
void bctl_step_machine(GuestContext& c, u32 controller, f32 dt);
void bctl_select_sub_runner(GuestContext& c, u32 controller, s32 index);
void bctl_set_order(GuestContext& c, u32 controller, u32 order);
// The controller's current order: the ScriptType16 its word names; 0 for a controller of 0, no
// order, or an object of another class there (a word a script handed over), which has no order's
// words (one line).
u32 bctl_order(GuestContext& c, u32 controller);
void bctl_set_area(GuestContext& c, u32 controller, u32 centre, u32 flag, f32 inner, f32 outer);

// ---- controller state runner ----
void crun_reset(GuestContext& c, u32 runner);
void crun_init(GuestContext& c, u32 runner, u32 definition, u32 callback);
void crun_start(GuestContext& c, u32 runner, u32 name);
s32 crun_update(GuestContext& c, u32 runner, f32 dt);
s32 crun_transitions(GuestContext& c, u32 runner);
void crun_enter_pending(GuestContext& c, u32 runner);
void crun_exit_current(GuestContext& c, u32 runner, u32 next);
void crun_push(GuestContext& c, u32 runner, u32 state);
u32 crun_pop(GuestContext& c, u32 runner);
void crun_flag_set(GuestContext& c, u32 runner, s32 index, u32 bit);
void crun_flag_clear(GuestContext& c, u32 runner, s32 index, u32 bit);
u32 crun_flag_test(GuestContext& c, u32 runner, s32 index, u32 bit);

// ---- chance tables and target lists ----
u32 bctl_chance_roll0(GuestContext& c, u32 controller, s32 column);
u32 bctl_chance_roll1(GuestContext& c, u32 controller, s32 column);
u32 bctl_chance_roll2(GuestContext& c, u32 controller, s32 column, u32 above_100);
f32 bctl_table3_value(GuestContext& c, u32 controller, s32 id, s32 column);
u32 bctl_accepts_object(GuestContext& c, u32 controller, u32 object);
void bctl_list_add(GuestContext& c, u32 controller, u32 item, u32 selector);
void bctl_list_remove(GuestContext& c, u32 controller, u32 item, u32 selector);
void bctl_list_clear(GuestContext& c, u32 controller, u32 selector);
u32 bctl_list_contains(GuestContext& c, u32 controller, u32 selector, u32 item);
s32 bctl_list_count(GuestContext& c, u32 controller, u32 selector);
u32 bctl_list_item(GuestContext& c, u32 controller, u32 selector, s32 index);
u32 idset8_add(GuestContext& c, u32 list, u32 item);
u32 idset8_contains(GuestContext& c, u32 list, u32 item);
void idset8_remove(GuestContext& c, u32 list, u32 item);

// ---- object queries and small routines ----
void objkind_table_lookup_apply(GuestContext& c, u32 x, u32 name, u32 same_side, u32 skip,
                                u32 self_too, f32 extent_a, f32 extent_b);
u32 objkind_point_of_interest(GuestContext& c, u32 x, u32 kind, u32 position, u32 object,
                              u32 flag);
void game_res1004_load(GuestContext& c);
f32 math_wrap_angle_pi_f12(GuestContext& c, f32 angle);

// ---- state-handler classes: shared members (handlers take (handler, runner[, dt])) ----
s32 handler_damp_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 handler_common_move(GuestContext& c, u32 handler, u32 runner, f32 dt);
u32 objkind_chain_last(GuestContext& c, u32 object);
// Clip-start handlers.
s32 clipmark_enter(GuestContext& c, u32 handler, u32 runner);
u32 clipmark_read_fields(GuestContext& c, u32 params, u32 state);
s32 flagset_enter(GuestContext& c, u32 handler, u32 runner);
s32 flagset_move(GuestContext& c, u32 handler, u32 runner, f32 dt);
u32 flagset_read_fields(GuestContext& c, u32 params, u32 state);
s32 clipscript_enter(GuestContext& c, u32 handler, u32 runner);
u32 clipscript_read_fields(GuestContext& c, u32 params, u32 state);
// Clip-cycle handler.
s32 clipcycle_enter(GuestContext& c, u32 handler, u32 runner);
s32 clipcycle_hold(GuestContext& c, u32 handler, u32 runner);
s32 clipcycle_step(GuestContext& c, u32 handler, u32 runner, f32 dt);
void clipcycle_advance(GuestContext& c, u32 handler, u32 runner, s32 step);
// Steer-turn handler.
s32 steerturn_enter(GuestContext& c, u32 handler, u32 runner);
s32 steerturn_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 steerturn_exit(GuestContext& c, u32 handler, u32 runner);
void steerturn_turn(GuestContext& c, u32 handler, u32 runner, f32 x, f32 y, f32 z, f32 dt);
u32 steerturn_read_fields(GuestContext& c, u32 params, u32 state);

// Wall-contact and anchored-fall handlers.
s32 wallcontact_enter(GuestContext& c, u32 handler, u32 runner);
s32 wallcontact_move(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 wallcontact_exit(GuestContext& c, u32 handler, u32 runner);
u32 wallcontact_read_fields(GuestContext& c, u32 params, u32 state);
s32 anchoredfall_enter(GuestContext& c, u32 handler, u32 runner);
s32 anchoredfall_move(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 anchoredfall_exit(GuestContext& c, u32 handler, u32 runner);
u32 anchoredfall_read_fields(GuestContext& c, u32 params, u32 state);
// Target-track handler.
s32 targettrack_enter(GuestContext& c, u32 handler, u32 runner);
s32 targettrack_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 targettrack_exit(GuestContext& c, u32 handler, u32 runner);
u32 targettrack_read_fields(GuestContext& c, u32 params, u32 state);
// Leap and aimed jump handlers.
s32 leap_enter(GuestContext& c, u32 handler, u32 runner);
void lobj_store_f2208(GuestContext& c, u32 object, f32 value);
s32 leap_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 leap_exit(GuestContext& c, u32 handler, u32 runner);
void jump_aim_velocity(GuestContext& c, u32 out, u32 handler, u32 runner);
void jump_aim_velocity_2(GuestContext& c, u32 out, u32 handler, u32 runner);
u32 leap_read_fields(GuestContext& c, u32 params, u32 state);
s32 aimedjump_enter(GuestContext& c, u32 handler, u32 runner);
s32 aimedjump_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 aimedjump_exit(GuestContext& c, u32 handler, u32 runner);
void aimed_jump_launch(GuestContext& c, u32 handler, u32 runner);
void aimed_jump_steer(GuestContext& c, u32 out, u32 handler, u32 runner);
u32 aimedjump_read_fields(GuestContext& c, u32 params, u32 state);
// Steer-drift handler (its turn is SteerTurn's).
s32 steerdrift_enter(GuestContext& c, u32 handler, u32 runner);
s32 steerdrift_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 steerdrift_exit(GuestContext& c, u32 handler, u32 runner);
u32 steerdrift_read_fields(GuestContext& c, u32 params, u32 state);
// Clip-playing handlers.
s32 cliphalt_enter(GuestContext& c, u32 handler, u32 runner);
u32 cliphalt_read_fields(GuestContext& c, u32 params, u32 state);
s32 clip_enter(GuestContext& c, u32 handler, u32 runner);
s32 clip_move(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 clip_exit(GuestContext& c, u32 handler, u32 runner);
u32 clip_read_fields(GuestContext& c, u32 params, u32 state);
s32 cliplaunch_enter(GuestContext& c, u32 handler, u32 runner);
s32 cliplaunch_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
u32 cliplaunch_read_fields(GuestContext& c, u32 params, u32 state);
// Lunge-and-strike handler.
s32 lunge_enter(GuestContext& c, u32 handler, u32 runner);
s32 lunge_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 lunge_exit(GuestContext& c, u32 handler, u32 runner);
u32 lunge_read_fields(GuestContext& c, u32 params, u32 state);
// Pad-driven locomotion handler and the two small functions beside it.
s32 padloco_enter(GuestContext& c, u32 handler, u32 runner);
s32 padloco_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
void model_owner_set_heading(GuestContext& c, u32 model, f32 angle);
u32 lobj_condition_flag(GuestContext& c, u32 object, s32 index);
s32 padloco_exit(GuestContext& c, u32 handler, u32 runner);
void padloco_choose_gait(GuestContext& c, u32 handler, u32 runner, f32 magnitude);
void padloco_steer(GuestContext& c, u32 handler, u32 runner, f32 x, f32 y, f32 z, f32 dt);
void padloco_read_fields(GuestContext& c, u32 params);
// Four-operation handlers and the script-order update.
s32 query_refresh_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 proximity_event_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 query_kind_swap_enter(GuestContext& c, u32 handler, u32 runner);
s32 query_kind_swap_restore(GuestContext& c, u32 handler, u32 runner);
s32 script_order_update(GuestContext& c, u32 handler, u32 runner, f32 dt);

// ---- top-level state-handler factory (the 27 kinds) ----
u32 fsm_handler_create(GuestContext& c, u32 record);
// The bytes the factory gave a handler object, known by its table word (0 for an object it did
// not make).
u32 fsm_handler_bytes(u32 handler);
// The object the behaviour controller's main runner keeps for its current state, when the
// factory made it of at least `bytes` bytes (so that the fields read there lie in it); else 0.
u32 bctl_current_state_object(u32 controller, u32 bytes);
// Whether `index` names one of the states of the controller's main machine (its definition's).
bool bctl_state_index_held(u32 controller, s32 index);

// ---- sides ----
s32 objclass_side_of(GuestContext& c, u32 object);
u32 obj_side_pair_test(GuestContext& c, u32 a, u32 b);
u32 obj_same_side(GuestContext& c, u32 a, u32 b);
u32 side_pair_test(GuestContext& c, s32 a, s32 b);
u32 ptr_equal(GuestContext& c, u32 a, u32 b);

// ---- target queries (target_queries.h: their collectors and the object lists) ----
void objkind_query_init(GuestContext& c, u32 query, u32 owner);
void objkind_query_update(GuestContext& c, u32 query, f32 dt);
void objkind_query_by_kind(GuestContext& c, u32 query);
u32 objkind_line_of_sight(GuestContext& c, u32 query, u32 candidate);
void objkind_set_target(GuestContext& c, u32 query, u32 target, u32 notify_old);
void objkind_force_target(GuestContext& c, u32 query, u32 target, u32 notify_old, u8 lock);
void objkind_clear_target(GuestContext& c, u32 query);
void objkind_query_revalidate(GuestContext& c, u32 query);
u32 objkind_pair_relation(GuestContext& c, u32 query);
u32 objkind_target_ahead(GuestContext& c, u32 query);
void objkind_target_position(GuestContext& c, u32 out, u32 query);
u32 objkind_target_reach_point(GuestContext& c, u32 query, u32 out);

// ---- services of other libraries, declared here: the large object's, the world's and the
// path controllers' headers carry names that clash with the handlers' record fields ----
u32 lobj_is_alive(GuestContext& c, u32 object);
u32 lobj_get_def184(GuestContext& c, u32 object);
u32 lobj_component_code_is14(GuestContext& c, u32 object);
void lobj_get_world_matrix(GuestContext& c, u32 out, u32 object);
void lobj_event_post_delayed(GuestContext& c, u32 object, u32 id, f32 seconds);
void lobj_event_fire_kind(GuestContext& c, u32 object, u32 kind);
void lobj_script_call_by_key(GuestContext& c, u32 object, f32 t);
void lobj_set_byte2344(GuestContext& c, u32 object, u32 byte);
void lobj_set_volume_vectors(GuestContext& c, u32 object, u32 v1, u32 v2);
void lobj_drop_reward(GuestContext& c, u32 object, u32 receiver);
void coll_query_segment(GuestContext& c, u32 q);
void coll_query_first_hit(GuestContext& c, u32 pool, u32 query);
void coll_query_body_hit(GuestContext& c, u32 pool, u32 query);
void coll_query_segment_ex(GuestContext& c, u32 pool, u32 query);
u32 pool384_collect_cylinder(GuestContext& c, u32 pool, u32 scan);
u32 pool384_collect_halfheight(GuestContext& c, u32 pool, u32 scan);
void coll_hit_color(GuestContext& c, u32 triangle, u32 point, u32 unused, u32 out, s32 item);
u32 world_item_has_portal(GuestContext& c, s32 item);
void world_item_find_surface(GuestContext& c, s32 item, u32 query, u32 linked, u32 out);
u32 objslot_get(GuestContext& c, s32 index);
s32 ctrl_target_kind_of(GuestContext& c, u32 set, u32 object);

}  // namespace guest
