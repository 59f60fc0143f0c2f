// Pooled records and lookup modules: the task pool whose per-frame tasks follow sounds, animate
// objects and call scripts, with the task classes of those modules. Record layouts are field
// offsets; every function is also a guest entry.
#pragma once
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "runtime/core/guest.h"

namespace guest {

// TaskNode words: kind, flags, next and owner (and task_node_begin, the base construction) come
// with the object core; the pending link, the table of virtual operations and the remove bit
// with the start-up's task classes.
using startup::TASK_PENDING;
using startup::TASK_REMOVE;
using startup::TASK_SLOT_STEP;
using startup::TASK_VTABLE;

// ---- Task pool statics ----
constexpr u32 TASK_POOL_BASE = 0x399eac, TASK_POOL_COUNT = 0x399eb0, TASK_POOL_STRIDE = 0x399eb4;
constexpr u32 TASK_WALKING = 0x399eb8, TASK_ACTIVE_HEAD = 0x399ebc;
constexpr u32 TASK_PENDING_ADD = 0x399ec0, TASK_PENDING_REMOVE = 0x399ec4;

// ---- TimedTask ----
constexpr u32 TASK_ELAPSED = 20, TASK_DELAY = 24;
constexpr u32 TASK_SLOT_START = 12;
constexpr u32 TASK_VT_TIMED = 0x393818;

// GameObject fields the tasks use.
constexpr u32 OBJ_POSITION = 112, OBJ_OWN_TASKS = 168, OBJ_OWN_TASK_FLAG = 172;

// ---- ScriptCallTask (kind 13, 40 bytes) ----
constexpr u16 TASK_KIND_SCRIPT_CALL = 13;
constexpr u32 TASK_VT_SCRIPT_CALL = 0x395810;
constexpr u32 STASK_NAME = 28, STASK_INSTANCE = 32, STASK_ARG = 36, STASK_BYTES = 40;

// ---- SoundFollowTask (kind 12, 64 bytes) and SoundLineTask (kind 16, 192 bytes) ----
constexpr u16 TASK_KIND_SOUND_FOLLOW = 12, TASK_KIND_SOUND_LINE = 16;
constexpr u32 TASK_VT_SOUND_FOLLOW = 0x395830, TASK_VT_SOUND_LINE = 0x395820;
constexpr u32 SFT_POSITION = 32, SFT_HANDLE = 48, SFT_END_WHEN_DONE = 52, SFT_ENDED = 53;
constexpr u32 SFT_BYTES = 64;
constexpr u32 SLT_POINTS = 32, SLT_POSITION = 160, SLT_COUNT = 176, SLT_HANDLE = 180;
constexpr u32 SLT_BYTES = 192, SLT_MAX_POINTS = 8;

// ---- Object animation tasks ----
constexpr u16 TASK_KIND_BANK_WAIT = 3;
constexpr u32 TASK_VT_FADE = 0x395780, TASK_VT_BANK_WAIT = 0x395790, TASK_VT_SPIN = 0x3957d0;
constexpr u32 TASK_VT_SWING = 0x3957c0, TASK_VT_ANCHOR = 0x3957b0, TASK_VT_TURN = 0x3957a0;
// FadeTask (+24 end time), BankWaitTask, SpinTask / SwingTask, AnchorTask, TurnTask (+24
// duration).
constexpr u32 FADE_START = 28, FADE_FROM = 32, FADE_TO = 36, FADE_NOTIFY = 40;
constexpr u32 BANK_WAIT_ID = 20;
constexpr u32 SPIN_TIMED = 28, SPIN_SMOOTH = 29, SPIN_COUNT = 32, SPIN_SECONDS = 36;
constexpr u32 SPIN_SPEED = 40, SPIN_ANGLE = 44, SPIN_BASE = 48, SPIN_AXIS = 64;
constexpr u32 SPIN_RECEIVER = 80, SPIN_FACTOR = 84, SPIN_RAMP = 88;
constexpr u32 SWING_LINEAR = 96, SWING_RANGE = 100, SWING_DIRECTION = 104, SWING_PHASE = 108;
constexpr u32 ANCHOR_TARGET = 32, ANCHOR_OFFSET = 48;
constexpr u32 TURN_EASE = 28, TURN_FROM = 32, TURN_TO = 48, TURN_RECEIVER = 64;
// End messages: their tables, the fade's name text (game data), the layout.
constexpr u32 TASK_MSG_FADE_VT = 0x395770, TASK_MSG_END_VT = 0x3953f0, TASK_MSG_ANGLE_VT = 0x3953e0;
constexpr u32 TASK_FADE_END_NAME = 0x383458;
constexpr u32 MSG_VTABLE = 0, MSG_CODE = 4, MSG_SIZE = 6, MSG_PAYLOAD = 32;
// GameObject: world matrix, the word handed to another object's slot +44, message slot.
constexpr u32 OBJ_WORLD = 48, OBJ_WORD36 = 36, OBJ_SLOT_MESSAGE = 32, OBJ_SLOT_TAKE_WORD = 44;

// ---- Path tasks: PathRecord (game data) and PathTask (kinds 7, 8, 9) ----
constexpr u32 PATHREC_COUNT = 0, PATHREC_POSITIONS = 4, PATHREC_ROTATIONS = 196;
constexpr u32 PATHREC_MODE = 452, PATHREC_DURATION = 460, PATHREC_PING_PONG = 464;
constexpr u32 PATHREC_PASSES = 468, PATHREC_ITEM = 472;
constexpr u32 TASK_VT_PATH = 0x395800, TASK_VT_PATH_MOVE = 0x3957f0, TASK_VT_PATH_TURN = 0x3957e0;
constexpr u32 PATH_RECORD = 28, PATH_MODE = 32, PATH_FORWARD = 36, PATH_PASSES = 40;
constexpr u32 PATH_SEGMENTS = 44, PATH_SEGMENT_TIME = 48, PATH_SEGMENT_START = 52;
constexpr u32 PATH_SEGMENT = 56, PATH_PASS_FORWARD = 60;

// ---- Drift module ----
constexpr u32 DRIFT_STRENGTH = 0x399de0, DRIFT_PERIOD = 0x399de4, DRIFT_TIMER = 0x399de8;
constexpr u32 DRIFT_ENABLED = 0x399dec, DRIFT_BASE = 0x50ee50, DRIFT_TARGET = 0x50ee60;
constexpr u32 DRIFT_VARIATION = 0x50ee70, DRIFT_CURRENT = 0x50ee80;
constexpr u32 DRIFT_POINT = 0x50ee90, DRIFT_GRID = 0x50eef0;
// DriftPoint (96 bytes), DriftGrid (80 bytes) and a grid cell (24 bytes).
constexpr u32 DPT_POSITION = 16, DPT_VELOCITY = 64, DPT_ACTIVE = 80;
constexpr u32 DGR_EXTENT = 32, DGR_SPACING = 44, DGR_COUNTS = 56, DGR_CELLS = 68;
constexpr u32 DGR_GENERATION = 72, DGR_ACTIVE = 76;
constexpr u32 DCELL_CLOSED = 0, DCELL_GENERATION = 4, DCELL_SNAPSHOT = 8, DCELL_VALUE = 12;
constexpr u32 DCELL_RATE = 16, DCELL_DIVISOR = 20, DCELL_BYTES = 24;

// ---- Helper-object pool: XformNode (176 bytes) and XformBinding (32 bytes) ----
constexpr u32 OBJHELPER_GUARD = 0x399880, OBJHELPER_POOL = 0x399884;
constexpr u32 HELPER_POOL_SIZE = 384;
constexpr u32 XNODE_ARRAY = 0x522840, XNODE_POOL_COUNT = 0x533040, XNODE_POOL_FREE = 0x533044;
constexpr u32 XNODE_POOL_USED = 0x533048;
constexpr u32 XBIND_ARRAY = 0x533050, XBIND_POOL_COUNT = 0x536050, XBIND_POOL_FREE = 0x536054;
constexpr u32 XBIND_POOL_USED = 0x536058;
constexpr u32 XNODE_VTABLE = 0, XNODE_PARENT = 4, XNODE_BINDINGS = 8, XNODE_CHILDREN = 12;
constexpr u32 XNODE_MATRIX_COUNT = 16, XNODE_MATRICES = 20, XNODE_PARENT_INDEX = 24;
constexpr u32 XNODE_SIBLING = 28, XNODE_LOCAL = 32, XNODE_WORLD = 96, XNODE_POOL_PREV = 160;
constexpr u32 XNODE_POOL_NEXT = 164, XNODE_BYTES = 176;
constexpr u32 XBIND_VTABLE = 0, XBIND_NODE = 4, XBIND_OWNER = 8, XBIND_NEXT = 12;
constexpr u32 XBIND_POOL_PREV = 16, XBIND_POOL_NEXT = 20, XBIND_BYTES = 32;
constexpr u32 XNODE_VT = 0x3958b0, XBIND_VT = 0x395890;

// ---- Component 2's appearance block (at component +32) ----
constexpr u32 COMP_OWNER = 4, OBJ_XFORM_NODE = 176, OBJ_XFORM_BINDING = 180;
constexpr u32 COMP2_COLOUR = 32, COMP2_F56 = 56, COMP2_F60 = 60;
constexpr u32 COMP2_B68 = 68, COMP2_B69 = 69, COMP2_B70 = 70, COMP2_B71 = 71;
constexpr u32 APP_COMPONENT = 16, APP_FIRST_SAMPLE = 41;  // offsets in the block
// Slots of the node's, the binding's and a visitor's tables; the owner object's set-matrix.
constexpr u32 XNODE_SLOT_SET_PARENT = 8, XNODE_SLOT_SET_PARENT_INDEXED = 12, XNODE_SLOT_UPDATE = 16;
constexpr u32 XNODE_SLOT_SET_LOCAL = 20, XNODE_SLOT_SET_WORLD = 24, XNODE_SLOT_WALK = 28;
constexpr u32 XNODE_SLOT_ADD_BINDING = 32, XNODE_SLOT_ADD_CHILD = 36;
constexpr u32 XNODE_SLOT_REMOVE_BINDING = 40, XNODE_SLOT_REMOVE_CHILD = 44;
constexpr u32 XNODE_SLOT_COMPUTE_WORLD = 48, XNODE_SLOT_PROPAGATE = 52;
constexpr u32 XBIND_SLOT_ATTACH = 8, XBIND_SLOT_ACCEPT = 12, XBIND_SLOT_PUSH_MATRIX = 16;
constexpr u32 XVISIT_SLOT_NODE = 8, XVISIT_SLOT_BINDING = 12;
constexpr u32 OBJ_VTABLE = 24, OBJ_SLOT_SET_MATRIX = 52;
// The setters' visitor classes (game data).
constexpr u32 COMP2_VISIT_VEC_VT = 0x3958f0, COMP2_VISIT_F60_VT = 0x395900;
constexpr u32 COMP2_VISIT_F56_VT = 0x395910, COMP2_VISIT_B71_VT = 0x395920;
constexpr u32 COMP2_VISIT_B70_VT = 0x395930, COMP2_VISIT_B69_VT = 0x395940;
constexpr u32 COMP2_VISIT_B68_VT = 0x395950;

// ---- Prop animator (44 bytes) ----
constexpr u32 ANIM_TIME = 0, ANIM_INDEX = 4, ANIM_ROT_CURSORS = 8, ANIM_POS_CURSORS = 12;
constexpr u32 ANIM_MODE = 16, ANIM_WORLD_REC = 20, ANIM_SET = 24, ANIM_POSE_NODE = 28;
constexpr u32 ANIM_ENTRY = 32, ANIM_STATE = 36, ANIM_OWNER = 40, ANIM_BYTES = 44;
constexpr u32 ANIM_PLAYING = 0, ANIM_ENDED = 1, ANIM_IDLE = 2, ANIM_MODE_ONCE = 1;
// The prop's 160-byte world record; bounds-track set +16: 8-byte entries (count, keys).
constexpr u32 PROP_SET_INDEX = 132, PROP_BOUNDS = 140, PROP_ANIMATED = 144, BOUNDS_TRACKS = 16;
// Skeleton +8: bones of 112 bytes, +104 the bone's AnimTrack array (36 bytes per animation).
constexpr u32 SKEL_BONES = 8, BONE_BYTES = 112, BONE_TRACKS = 104;
constexpr u32 TRACK_BASE = 0, TRACK_SCALE = 12, TRACK_ROT_COUNT = 24, TRACK_POS_COUNT = 26;
constexpr u32 TRACK_ROT_KEYS = 28, TRACK_POS_KEYS = 32, TRACK_BYTES = 36;
constexpr u32 ROT_KEY_BYTES = 10, POS_KEY_BYTES = 8;
constexpr u32 BKEY_MIN = 0, BKEY_TIME = 12, BKEY_MAX = 16, BKEY_BYTES = 32;
// The end message: its table, code, size and the event name (game data).
constexpr u32 ANIM_MSG_VT = 0x3953c0, ANIM_MSG_NAME = 0x3837a8, ANIM_MSG_CODE = 9, ANIM_MSG_BYTES = 36;

// ---- Camera (1984 bytes) ----
constexpr u32 CAMERA_NEAR = 0, CAMERA_FAR = 4, CAMERA_DEPTH_RANGE = 8, CAMERA_FOV = 12, CAMERA_ASPECT = 16;
constexpr u32 CAMERA_ASPECT_FACTOR = 20, CAMERA_TAG = 24, CAMERA_WORLD_MASTER = 28, CAMERA_FRUSTUM = 32;
constexpr u32 CAMERA_VIEW = 1056, CAMERA_VIEW_PROJ = 1120, CAMERA_VIEW_CLIP = 1184, CAMERA_VIEW_SCREEN = 1248;
constexpr u32 CAMERA_DEPTH_MATRIX = 1312, CAMERA_VIEW_SCREEN_DEPTH = 1376, CAMERA_SCREEN_DEPTH = 1440;
constexpr u32 CAMERA_PROJECTION = 1504, CAMERA_VIEW_PRE = 1568, CAMERA_WORLD = 1632, CAMERA_POSITION = 1680;
constexpr u32 CAMERA_VIEW_PROJ_WIDE = 1696, CAMERA_PROJECTION_WIDE = 1760, CAMERA_VIEW_CLIP_WIDE = 1824;
constexpr u32 CAMERA_VIEWPORT = 1888, CAMERA_RECORD_BYTES = 1984, CAMERA_FRUSTUM_BYTES = 1024;
// Viewport block fields the camera reads: size, origin and the screen matrix S.
constexpr u32 CAMERA_VP_WIDTH = 0, CAMERA_VP_HEIGHT = 2, CAMERA_VP_X = 8, CAMERA_VP_Y = 10, CAMERA_VP_SCREEN = 32;
// The two global matrices every rebuild multiplies by (game data).
constexpr u32 CAMERA_G1 = 0x5227c0, CAMERA_G2 = 0x522800;

// ---- Task pool ----
void rec_task_pool_init(GuestContext& c, u32 count, u32 size);
u32 rec_task_alloc(GuestContext& c, u32 size);
void rec_task_attach(GuestContext& c, u32 node, u32 owner);
void rec_task_detach(GuestContext& c, u32 node);
u32 rec_task_find(GuestContext& c, u32 owner, u32 kind, u32 out);
void rec_task_detach_owner(GuestContext& c, u32 owner);
void rec_task_step_all(GuestContext& c, f32 dt);
void rec_task_walk_begin(GuestContext& c);
void rec_task_walk_end(GuestContext& c);
u32 rec_task_script_init(GuestContext& c, u32 rec, u32 name, u32 instance);
u32 rec_task_script_init_delayed(GuestContext& c, u32 rec, u32 name, u32 instance, f32 delay);
void rec_task_script_set_arg(GuestContext& c, u32 rec, u32 object);
void rec_task_script_step(GuestContext& c, u32 rec, f32 dt);
void rec_task_script_fire(GuestContext& c, u32 rec);

// ---- Sound tasks ----
u32 rec_task_sound_start(GuestContext& c, u32 owner, u32 bank, u32 event, u32 end_when_done);
void rec_task_sound_step(GuestContext& c, u32 node, f32 dt);
void rec_task_sound_end(GuestContext& c, u32 node);
u32 rec_task_line_sound_start(GuestContext& c, u32 owner, u32 bank, u32 event, u32 count,
                              u32 points);
void rec_task_line_sound_step(GuestContext& c, u32 node, f32 dt);
void rec_task_line_sound_end(GuestContext& c, u32 node);

// ---- Helper-object pool ----
u32 objhelper_pool_init(GuestContext& c, u32 pool);
void objhelper_pool_reset(GuestContext& c, u32 pool);
u32 objhelper_pool_alloc(GuestContext& c, u32 pool);
u32 objhelper_pool_alloc_binding(GuestContext& c, u32 pool, u32 owner);
void objhelper_pool_free(GuestContext& c, u32 pool, u32 node);
void objhelper_pool_free_binding(GuestContext& c, u32 pool, u32 binding);
// Whether `r` is a node or binding of the pool that is in use (a record its holder took and has
// not given back, and no reset took back since); its operations are called only then.
bool objhelper_in_use(u32 r);
// Every record free and every word of the records as at the pool's first start (the level's
// leave, after its objects' releases).
void objhelper_pool_forget(GuestContext& c);
u32 xnode_construct(GuestContext& c, u32 r);
u32 xbind_construct(GuestContext& c, u32 r);

// ---- Component setters ----
void comp2_appearance_init(GuestContext& c, u32 block, u32 component);
void rec_comp2_set_b68(GuestContext& c, u32 block, u32 v);
void rec_comp2_set_b69(GuestContext& c, u32 block, u32 v);
void rec_comp2_set_b70(GuestContext& c, u32 block, u32 v);
void rec_comp2_set_b71(GuestContext& c, u32 block, u32 v);
void rec_comp2_set_f56(GuestContext& c, u32 block, f32 v);
void rec_comp2_set_f60(GuestContext& c, u32 block, f32 v);
void rec_comp2_set_vec(GuestContext& c, u32 block, u32 vec);
void rec_vec_smooth(GuestContext& c, u32 colour, u32 vec);
u32 comp2_visit_vec(GuestContext& c, u32 visitor, u32 binding);
u32 comp2_visit_f60(GuestContext& c, u32 visitor, u32 binding);
u32 comp2_visit_f56(GuestContext& c, u32 visitor, u32 binding);
u32 comp2_visit_b71(GuestContext& c, u32 visitor, u32 binding);
u32 comp2_visit_b70(GuestContext& c, u32 visitor, u32 binding);
u32 comp2_visit_b69(GuestContext& c, u32 visitor, u32 binding);
u32 comp2_visit_b68(GuestContext& c, u32 visitor, u32 binding);

// ---- Transform node hierarchy ----
void xbind_attach(GuestContext& c, u32 b, u32 node);
void xbind_push_matrix(GuestContext& c, u32 b);
u32 xbind_accept(GuestContext& c, u32 b, u32 visitor);
void mat4_relative_to(GuestContext& c, u32 out, u32 m, u32 p);
void xnode_set_parent(GuestContext& c, u32 x, u32 parent);
void xnode_set_parent_indexed(GuestContext& c, u32 x, u32 parent, u32 index);
void xnode_set_local(GuestContext& c, u32 x, u32 m);
void xnode_set_world(GuestContext& c, u32 x, u32 w);
u32 xnode_walk(GuestContext& c, u32 x, u32 visitor);
u32 xnode_find_binding(GuestContext& c, u32 x);
void xnode_add_child(GuestContext& c, u32 x, u32 child);
void xnode_add_binding(GuestContext& c, u32 x, u32 b);
void xnode_remove_child(GuestContext& c, u32 x, u32 child);
void xnode_remove_binding(GuestContext& c, u32 x, u32 b);
void rec_set_matrix_array(GuestContext& c, u32 x, u32 count, u32 matrices);
void xnode_update(GuestContext& c, u32 x);
void xnode_compute_world(GuestContext& c, u32 x);
void xnode_propagate(GuestContext& c, u32 x);
void slist12_remove(GuestContext& c, u32 owner, u32 head, u32 item);
void slist28_remove(GuestContext& c, u32 owner, u32 head, u32 item);
void slist12_push(GuestContext& c, u32 owner, u32 head, u32 item);
void slist28_push(GuestContext& c, u32 owner, u32 head, u32 item);

// ---- Object animation tasks ----
void rec_task_fade_step(GuestContext& c, u32 node, f32 dt);
void rec_task_bank_wait_step(GuestContext& c, u32 node);
u32 rec_task_bank_wait_start(GuestContext& c, u32 owner, u32 bank);
void rec_task_spin_start(GuestContext& c, u32 node);
void rec_task_spin_init_ramp(GuestContext& c, u32 node);
void rec_task_spin_step(GuestContext& c, u32 node, f32 dt);
void rec_task_swing_step(GuestContext& c, u32 node, f32 dt);
void rec_task_spin_finish(GuestContext& c, u32 node);
void rec_task_anchor_step(GuestContext& c, u32 node);
void rec_task_turn_step(GuestContext& c, u32 node, f32 dt);

// ---- Path tasks ----
void rec_path_task_start(GuestContext& c, u32 node);
void rec_path_task_move_step(GuestContext& c, u32 node, f32 dt);
void rec_path_task_turn_step(GuestContext& c, u32 node, f32 dt);
u32 rec_path_task_advance(GuestContext& c, u32 node);
void rec_path_task_position(GuestContext& c, u32 out, u32 node, f32 t);
void rec_path_task_rotation(GuestContext& c, u32 out, u32 node, f32 t);
void rec_path_bspline_position(GuestContext& c, u32 out, u32 node, u32 first, f32 t);
void rec_path_bspline_rotation(GuestContext& c, u32 out, u32 node, u32 first, f32 t);
void rec_path_task_track_item(GuestContext& c, u32 node, u32 from, u32 to, u32 item);

// ---- Drift module ----
void drift_init(GuestContext& c);
void drift_update(GuestContext& c, f32 dt);
void drift_set_direction(GuestContext& c, f32 strength, f32 x, f32 y, f32 z);
void drift_set_variation(GuestContext& c, f32 period, f32 x, f32 y, f32 z);
void drift_point_init(GuestContext& c, u32 rec);
void drift_point_step(GuestContext& c, u32 rec, f32 dt);
void drift_grid_init(GuestContext& c, u32 rec);
void drift_grid_step(GuestContext& c, u32 rec, f32 dt);

// ---- Prop animator ----
u32 animator_init(GuestContext& c, u32 a, s32 world_index);
void animator_play(GuestContext& c, u32 a, u32 name, u32 mode);
void animator_reset(GuestContext& c, u32 a);
void animator_jump_end(GuestContext& c, u32 a, s32 anim, u32 out_min, u32 out_max);
void animator_jump_start(GuestContext& c, u32 a, s32 anim, u32 out_min, u32 out_max);
void animator_pose_at(GuestContext& c, u32 a, s32 anim, u32 t);
void animator_bounds_at(GuestContext& c, u32 a, s32 anim, s32 t, u32 out_min, u32 out_max);
// Whether the animator's set has animation `anim` where the world holds it.
bool animator_has_anim(u32 a, s32 anim);
s32 animator_anim_start(GuestContext& c, u32 a, s32 anim);
s32 animator_anim_end(GuestContext& c, u32 a, s32 anim);
void animator_tick(GuestContext& c, u32 a, f32 dt);
u32 animator_bounds_sample(GuestContext& c, u32 a, u32 out_min, u32 out_max);
void animator_set_owner(GuestContext& c, u32 a, u32 owner);
void anim_rot_sample(GuestContext& c, u32 out, u32 a, u32 t, u32 cursor, u32 track);
void anim_pos_key(GuestContext& c, u32 out, u32 unused, u32 k, u32 track);
void anim_pos_sample(GuestContext& c, u32 out, u32 a, u32 t, u32 cursor, u32 track);

// ---- Camera ----
u32 camera_init(GuestContext& c, u32 cam);
void camera_init_copy(GuestContext& c, u32 cam, u32 src);
void camera_copy(GuestContext& c, u32 cam, u32 src);
void camera_set_depth_range(GuestContext& c, u32 cam, f32 range);
void camera_reset_matrices(GuestContext& c, u32 cam);
void camera_set_viewport(GuestContext& c, u32 cam, s32 width, s32 height, s32 x, s32 y, s32 mode);
s32 camera_depth_to_z(GuestContext& c, u32 cam, f32 z);
void camera_get_vec(GuestContext& c, u32 out, u32 cam);
void camera_rotate_y(GuestContext& c, u32 cam, f32 angle);
void camera_apply_transform(GuestContext& c, u32 cam, u32 t);
void camera_set_projection(GuestContext& c, u32 cam, f32 fov, f32 aspect, f32 factor, f32 near, f32 far);
void camera_set_projection_points(GuestContext& c, u32 cam, s32 n, u32 points, u32 corners, f32 fov,
                                  f32 aspect, f32 factor, f32 near, f32 far);
void camera_apply_viewport(GuestContext& c, u32 cam);
void camera_update_matrices(GuestContext& c, u32 cam);
void camera_look_at(GuestContext& c, u32 cam, u32 eye, u32 target);
s32 camera_clip_polygon(GuestContext& c, u32 cam, s32 count, u32 verts, u32 flag);
void camera_get_frustum(GuestContext& c, u32 cam, u32 out);
void camera_get_corner_slopes(GuestContext& c, u32 cam, u32 out);
void camera_get_corners(GuestContext& c, u32 cam, u32 out);
void camera_set_near(GuestContext& c, u32 cam, f32 near);
void camera_set_far(GuestContext& c, u32 cam, f32 far);
void camera_world_to_screen(GuestContext& c, u32 cam, u32 out, u32 p);
void camera_set_tag(GuestContext& c, u32 cam, u32 tag);

// Whether `node` is a node of the task pool (a word a script keeps as a task's handle may be any
// number): its address one of the pool's entries.
inline bool rec_task_is_node(u32 node) {
  const u32 base = mem_load32(TASK_POOL_BASE), stride = mem_load32(TASK_POOL_STRIDE);
  const u32 count = mem_load32(TASK_POOL_COUNT);
  return node != 0 && stride != 0 && node >= base && (node - base) % stride == 0 &&
         (node - base) / stride < count;
}
inline u32 rec_task_owner(u32 node) { return mem_load32(node + TASK_OWNER); }
// Whether `owner` may own a task: 0 (no owner: the task goes on the pool's active list) or an
// object in guest RAM above the page at address 0 up to its word at `field` (by default the
// own-list flag the pool reads). Any other word (a number where a script instance's object would
// be) names no object: what would start a task under it is left out, with one "[task]" line
// naming `who`.
bool rec_task_owner_usable(u32 owner, const char* who, u32 field = OBJ_OWN_TASK_FLAG);
inline void rec_task_set_remove(u32 node) {
  mem_store8(node + TASK_FLAGS, mem_load8(node + TASK_FLAGS) | TASK_REMOVE);
}

}  // namespace guest
