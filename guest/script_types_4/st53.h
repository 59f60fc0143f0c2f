// The attachment object a large object hangs on its model's joints, the pursuer ScriptType53 that
// chases a large object along a path, and the constructors of the kind objects of kinds 4 and 8
// with the kind-8 class's growing collision sphere. Records are guest addresses; class tables,
// descriptors, names and member-pointer constants are the game's data, read where they lie.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- the pooled part shared by these classes ----
// The per-frame callback pool (188-byte elements) and the collision-volume pool (272 bytes).
constexpr u32 ST4P_ELEMENT_POOL = 0x3a99e0, ST4P_VOLUME_POOL = 0x3a9760;
// Callback phases the classes fill; the volume's two constant triples.
constexpr s32 ST4P_PHASE_A = 2, ST4P_PHASE_B = 5;
constexpr u32 ST4P_VOLUME_WORDS_A = 84, ST4P_VOLUME_WORDS_B = 96, ST4P_VOLUME_OWNER_WORD = 180;

// ---- the model object's operations (its table at +0) ----
constexpr u32 ST4M_SLOT_SETUP = 12, ST4M_SLOT_ADVANCE = 20, ST4M_SLOT_PASS = 24,
              ST4M_SLOT_PASS_LIT = 28, ST4M_SLOT_WORLD_BOX = 60;
// Keys of a definition record: the seven set-up words and the values the set-up takes.
constexpr s32 ST4M_WORDS_KEY = 8500, ST4M_WORD_COUNT = 7;
constexpr s32 ST4M_REGISTER_KEYS[7] = {1, 0, 2, 3, 20, 21, 22};
constexpr s32 ST4M_STACK_KEYS[8] = {23, 150, 151, 152, 153, 154, 155, 156};

// The pooled parts: a callback element with the two member-pointer constants in phases 2 and 5,
// attached to `owner` (0 when the pool is empty); a volume with the two constant triples, fitted
// to the model's world box (or, without a model, a point at the owner's place) and attached.
u32 st4p_take_element(GuestContext& c, u32 owner, u32 callback_a, u32 callback_b);
u32 st4p_take_volume(GuestContext& c, u32 owner, u32 model, u32 consts_a, u32 consts_b);
// Gives back the element and volume held in the owner's two words; `detach` first unlinks them.
void st4p_release(GuestContext& c, u32 owner, u32 element_field, u32 volume_field, bool detach);

// The model object's set-up from a definition record (0: every value 0).
void st4m_setup_from_record(GuestContext& c, u32 model, u32 record);
// The world box of `model` under `matrix` set into `volume`.
void st4m_fit_volume(GuestContext& c, u32 model, u32 matrix, u32 volume);

// ---- AttachmentObject (224 bytes, a GameObject) ----
constexpr u32 ATTOBJ_CLASS = 0x38ad70, ATTOBJ_VTABLE = 0x397240;
constexpr u32 ATTOBJ_ELEMENT = 192, ATTOBJ_VOLUME = 196, ATTOBJ_LIGHT_MASK = 200,
              ATTOBJ_MODEL = 204, ATTOBJ_ENABLED = 208, ATTOBJ_UPDATED = 209, ATTOBJ_BYTES = 224;
constexpr u32 ATTOBJ_CALLBACK_A = 0x363e00, ATTOBJ_CALLBACK_B = 0x363e10;
constexpr u32 ATTOBJ_VOLUME_CONST_A = 0x363e20, ATTOBJ_VOLUME_CONST_B = 0x363e30;

u32 attobj_ctor(GuestContext& c, u32 object);
void attobj_init_from_record(GuestContext& c, u32 object, u32 record);
void attobj_teardown(GuestContext& c, u32 object);
void attobj_enable(GuestContext& c, u32 object);
void attobj_disable(GuestContext& c, u32 object);
void attobj_update(GuestContext& c, u32 object, f32 step);
void attobj_pass_to_model(GuestContext& c, u32 object, u32 a1, u32 a2, u32 a3);
void attobj_pass_to_model_lit(GuestContext& c, u32 object, u32 a1, u32 a2);
void attobj_select_lights(GuestContext& c, u32 object, u32 list);

// ---- ScriptType53: the pursuer (496 bytes, a ScriptableObject) ----
constexpr u32 ST53_CLASS = 0x38ad98, ST53_VTABLE = 0x397290, ST53_CLASS_NAME = 0x38ade0,
              ST53_INVOKERS = 0x397278, ST53_MEMBERS = 0x363e80, ST53_MISSING_FORMAT = 0x38ada0;
constexpr u32 ST53_METHOD_NAMES[9] = {0x38adf8, 0x38ae10, 0x38ae20, 0x38ae30, 0x38ae50,
                                      0x38ae68, 0x38ae78, 0x38ae88, 0x38ae98};
constexpr u32 ST53_CALLBACK_A = 0x363e40, ST53_CALLBACK_B = 0x363e50;
constexpr u32 ST53_VOLUME_CONST_A = 0x363e60, ST53_VOLUME_CONST_B = 0x363e70;
// Script functions the behaviour calls on the object's instance (named by these texts).
constexpr u32 ST53_FN_LEAVE = 0x38aea8, ST53_FN_GONE = 0x38aeb8, ST53_FN_CAUGHT = 0x38aec0;
// The behaviour's jump table (seven case addresses, by state).
constexpr u32 ST53_STATE_TABLE = 0x38aed0;
constexpr u32 ST53_STEP_FLY = 0x2c1230, ST53_STEP_NONE = 0x2c2288, ST53_STEP_FOLLOW = 0x2c1358,
              ST53_STEP_HOVER = 0x2c1500, ST53_STEP_DRIFT = 0x2c1b10, ST53_STEP_FALL = 0x2c1d90,
              ST53_STEP_VEER = 0x2c2010;

constexpr u32 ST53_MODEL = 208, ST53_RECORD = 212, ST53_STARTED = 216, ST53_ELEMENT = 220,
              ST53_VOLUME = 224, ST53_LIGHT_MASK = 228, ST53_STATE = 232, ST53_STATE_TIME = 236,
              ST53_ENTERED = 240, ST53_PATH_CLOCK = 244, ST53_SPEED = 248, ST53_RATE = 252,
              ST53_LIMIT = 256, ST53_OFFSET_GOAL = 272, ST53_OFFSET = 288, ST53_ADJACENCY = 304,
              ST53_WAYPOINTS = 368, ST53_WAYPOINT = 432, ST53_PREVIOUS = 436,
              ST53_WAYPOINT_TIME = 440, ST53_PATH_TIME = 444, ST53_PATH = 448,
              ST53_PATH_START = 464, ST53_TARGET = 480, ST53_TARGET_ARG = 484,
              ST53_CATCH_TIME = 488, ST53_CAUGHT = 492, ST53_BYTES = 496;
constexpr u32 ST53_NODES = 8;
// Virtual operations: load-model (the natives' call) and the target's caught notice.
constexpr u32 ST53_SLOT_LOAD_MODEL = 72, ST53_TARGET_SLOT_CAUGHT = 176;
// The keyed table of definition records; the animation the first update starts; the event
// the catch posts; the joint list of the target's model.
constexpr u32 ST53_TABLE_SLOT = 3, ST53_ANIM = 150, ST53_CATCH_EVENT = 280, ST53_JOINT_LIST = 10;

// Classes the pursuer tests for; the frame clock.
constexpr u32 ST53_PATH_CLASS = 0x38a338, ST53_PLAYER_CLASS = 0x389f48, ST53_CLOCK = 0x399928;
// The target's movement state object: time and path, frame origin and axes, sub-mode.
constexpr u32 ST53_MOVE_TIME = 4, ST53_MOVE_PATH = 12, ST53_MOVE_ORIGIN = 128,
              ST53_MOVE_AXIS_X = 208, ST53_MOVE_AXIS_Y = 224, ST53_MOVE_AXIS_Z = 240,
              ST53_MOVE_MODE = 444;
constexpr u32 ST53_COMP_RECORD = 52, ST53_COMP_STATES = 84, ST53_COMP_RECORD_INDEX = 4;

// The waypoints enable writes (x, y per node) and the joined pairs.
constexpr f32 ST53_NODE_XY[8][2] = {{-15.0f, 10.0f}, {0.0f, 8.0f},    {15.0f, 10.0f},
                                    {-12.0f, 0.0f},  {12.0f, 0.0f},   {-15.0f, -10.0f},
                                    {0.0f, -8.0f},   {15.0f, -10.0f}};
constexpr u32 ST53_EDGES[12][2] = {{0, 1}, {0, 3}, {1, 3}, {1, 2}, {1, 4}, {2, 4},
                                   {3, 5}, {3, 6}, {5, 6}, {4, 6}, {4, 7}, {6, 7}};

u32 st53_ctor(GuestContext& c, u32 object);
void st53_load_model(GuestContext& c, u32 object, s32 key1, s32 key2);
void st53_enable(GuestContext& c, u32 object);
void st53_disable(GuestContext& c, u32 object);
void st53_teardown(GuestContext& c, u32 object);
void st53_set_path_time(GuestContext& c, u32 object, u32 path, f32 time);
void st53_native_load_model(GuestContext& c, u32 object);
void st53_native_set_path(GuestContext& c, u32 object);
void st53_native_set_target(GuestContext& c, u32 object);
void st53_native_set_target_arg(GuestContext& c, u32 object);
void st53_native_set_params(GuestContext& c, u32 object);
void st53_bind_natives(GuestContext& c);
void st53_update(GuestContext& c, u32 object, f32 dt);
void st53_pass_to_model(GuestContext& c, u32 object);
void st53_pass_to_model_lit(GuestContext& c, u32 object, u32 a1, u32 a2);
void st53_select_lights(GuestContext& c, u32 object, u32 list);

// ---- KindObject4: kind 3 with a timed life in three phases ----
constexpr u32 KOBJ4_VTABLE = 0x3972f0;
constexpr u32 KOBJ4_AGE = 1328, KOBJ4_PHASE1 = 1332, KOBJ4_PHASE2 = 1336, KOBJ4_PHASE3 = 1340,
              KOBJ4_EFFECT = 1392;
constexpr u32 KOBJ4_PHASE1_START = 0x3eb33333, KOBJ4_PHASE2_START = 0x3eb33333,
              KOBJ4_PHASE3_START = 0x3e800000;
u32 kobj4_ctor(GuestContext& c, u32 object);

// ---- KindObject8: the mover with a growing collision sphere ----
constexpr u32 KOBJ8_VTABLE = 0x3973d0;
constexpr u32 KOBJ8_DEF_VALUE = 1248, KOBJ8_GROWTH = 1252, KOBJ8_RADIUS = 1256;
// Definition record: the sweep test's switch, the kept value and the growth rate.
constexpr u32 KOBJ8_DEF_SWEEPS = 196, KOBJ8_DEF_START = 204, KOBJ8_DEF_RATE = 208;
// The collision-body pool the query runs on, the query's fixed words, the rest point's share.
constexpr u32 KOBJ8_BODY_POOL = 0x3a9710, KOBJ8_QUERY_WORD72 = 0x40000, KOBJ8_QUERY_WORD76 = 0x40b0;
constexpr u32 KOBJ8_REST_SHARE = 0x3f4ccccd;  // 0.8
constexpr u32 KOBJ8_SLOT_ON_HIT = 108;
u32 kobj8_ctor(GuestContext& c, u32 object);
void kobj8_setup(GuestContext& c, u32 object, u32 owner, u32 placement, u32 target, u32 def,
                 u32 aux, s32 arg6, s32 arg7, f32 scale, f32 speed, f32 range, f32 f4, f32 f5,
                 f32 f6);
u32 kobj8_sweep_test(GuestContext& c, u32 object, f32 step);
void kobj8_update(GuestContext& c, u32 object, f32 step);

}  // namespace guest
