// The camera director (PathControllerSet): its record, the one-slot object table that finds it,
// the per-frame update, controller switching and transitions, the focus point and target table,
// saved views and modifier nodes; and the cubic B-spline paths the controllers follow.
// Controllers, modifier nodes and the transition blend are reached through their tables of
// virtual operations.
#pragma once
#include "guest/math/math.h"
#include "runtime/core/guest.h"

namespace guest {

// PathControllerSet (3904 bytes). The Camera record is embedded at +0.
constexpr u32 PCS_CAMERA = 0, PCS_CAMERA_WORD28 = 28;
constexpr u32 PCS_EYE = 1984, PCS_LOOK_AT = 2000, PCS_PREV_EYE = 2016, PCS_PREV_LOOK_AT = 2032;
constexpr u32 PCS_FIXED_EYE = 2048, PCS_FIXED_LOOK_AT = 2064;
constexpr u32 PCS_TRANSITION = 2080;
constexpr u32 PCS_VIEW_STACK = 2176, PCS_VIEW_STACK_COUNT = 2432;
constexpr u32 PCS_TARGET_OBJ = 2436, PCS_TARGET_RADIUS_H = 2500, PCS_TARGET_RADIUS_V = 2564;
constexpr u32 PCS_TARGET_WEIGHT = 2628, PCS_TARGET_RATE = 2692, PCS_TARGET_OFFSET = 2768;
constexpr u32 PCS_TARGET_POS = 3024, PCS_TARGET_LEAVING = 3280, PCS_TARGET_KIND = 3344;
constexpr u32 PCS_FOCUS = 3408, PCS_PREV_FOCUS = 3424;
constexpr u32 PCS_PRIMARY_INDEX = 3440, PCS_TARGET_COUNT = 3444, PCS_ACTIVE = 3448;
constexpr u32 PCS_DEFAULT_CTRL = 3456, PCS_AUX_CTRL = 3568;
constexpr u32 PCS_SHAKE_GOAL = 3712, PCS_SHAKE_OFFSET = 3728, PCS_WORLD_ITEM = 3744;
constexpr u32 PCS_FOV = 3748, PCS_PREV_FOV = 3752, PCS_FOV_H = 3756, PCS_ASPECT = 3760;
constexpr u32 PCS_ROLL = 3764, PCS_PREV_ROLL = 3768, PCS_VIEW_DISTANCE = 3772;
constexpr u32 PCS_CTRL_VALUE = 3776, PCS_AT_MAX_BACKOFF = 3780, PCS_MODIFIERS = 3784;
constexpr u32 PCS_SUBJECT = 3788, PCS_FIXED_SUBJECT = 3792;
constexpr u32 PCS_LOW_FOCUS_TIME = 3796, PCS_PULSE_TIME = 3800;
constexpr u32 PCS_SHAKE_ON = 3804, PCS_FOCUS_RAISED = 3805, PCS_FOCUS_LOWERED = 3806;
constexpr u32 PCS_RAISE_BLOCKED = 3807, PCS_LOW_FOCUS_ACTIVE = 3808, PCS_SLOWMO_ACTIVE = 3809;
constexpr u32 PCS_SLOWMO_STARTED = 3810, PCS_SLOWMO_ENDED = 3811, PCS_SLOWMO_SUBJECT = 3812;
constexpr u32 PCS_SLOWMO_TIME = 3816, PCS_SLOWMO_LIMIT = 3820;
constexpr u32 PCS_PENDING = 3824, PCS_PENDING_ARGS = 3828;  // ctrl, kind, dur, i2, f2, i3, f3, item
constexpr u32 PCS_FLAGS = 3860, PCS_HOLD_TIME = 3864, PCS_HOLD_EYE = 3872;
constexpr u32 PCS_HOLD_LOOK_AT = 3888, PCS_BYTES = 3904;
constexpr u32 PCS_TARGET_SLOTS = 16;

// Bits of the flags byte.
constexpr u32 PCSF_SETTLE_COUNT = 0x03, PCSF_TRANSITIONING = 0x04, PCSF_DRAWN = 0x08;
constexpr u32 PCSF_SETTLING = 0x10, PCSF_FIXED_A = 0x20, PCSF_FIXED_B = 0x40;
constexpr u32 PCSF_HOLD_LATCHED = 0x80;

// Saved view (CtrlSavedView, 64 bytes).
constexpr u32 CSV_CTRL = 0, CSV_EYE = 16, CSV_LOOK_AT = 32, CSV_FOV = 48, CSV_FOV_H = 52;
constexpr u32 CSV_BYTES = 64, CSV_DEPTH = 3;

// CtrlViewState: the record handed to every controller call.
constexpr u32 CVS_EYE = 0, CVS_LOOK_AT = 16, CVS_EYE_NOW = 32, CVS_LOOK_AT_NOW = 48;
constexpr u32 CVS_FOCUS = 64, CVS_PRIMARY_POINT = 80, CVS_TARGET_POS = 96;
constexpr u32 CVS_TARGET_OFFSET = 100, CVS_TARGET_RADIUS_H = 104, CVS_TARGET_RADIUS_V = 108;
constexpr u32 CVS_TARGET_COUNT = 112, CVS_FLAGS = 116, CVS_STEP = 120, CVS_SUBJECT = 124;
constexpr u32 CVS_FOV_H = 128, CVS_VIEW_DISTANCE = 132, CVS_PRINT = 136, CVS_KEEP = 137;
constexpr u32 CVS_FOV = 140, CVS_ROLL = 144, CVS_VALUE = 148, CVS_OUT_EYE = 160;
constexpr u32 CVS_OUT_LOOK_AT = 176, CVS_AT_MAX_BACKOFF = 192, CVS_DONE = 196, CVS_BYTES = 208;
// State flags.
constexpr u32 CVSF_CUT = 1, CVSF_SHAKE = 4, CVSF_EFFECT = 8;

// Operations of a controller (byte offsets in its table at +0).
constexpr u32 CTRL_OP_TRANSITION_BEGINS = 8, CTRL_OP_ACTIVATE = 12, CTRL_OP_UPDATE = 16;
constexpr u32 CTRL_OP_WORLD_ITEM = 20, CTRL_OP_WORLD_ITEM_FOR_VIEW = 24;

// CtrlTransition (96 bytes, at set +2080).
constexpr u32 CTR_OUTGOING = 0, CTR_EYE = 16, CTR_LOOK_AT = 32, CTR_FOV = 48, CTR_ROLL = 52;
constexpr u32 CTR_INCOMING = 56, CTR_MODE = 60, CTR_DURATION = 64, CTR_KIND1 = 68;
constexpr u32 CTR_DURATION1 = 72, CTR_KIND2 = 76, CTR_DURATION2 = 80, CTR_ELAPSED = 84;
constexpr u32 CTR_DIRECTION = 88, CTR_EXTRA = 92;

// CtrlNode: modifier node record; the pool holds eight at CTRL_NODE_POOL.
constexpr u32 CNODE_TABLE = 0, CNODE_IN_USE = 4, CNODE_PRIORITY = 8, CNODE_NEXT = 12;
constexpr u32 CNODE_PREV = 16, CNODE_BYTES = 128, CNODE_POOL_SIZE = 8;
constexpr u32 CNODE_OP_APPLY = 8;
constexpr u32 CTRL_NODE_POOL = 0x3a9ec0, CTRL_NODE_BASE_TABLE = 0x3930c8;

// CtrlModifierState.
constexpr u32 CMS_EYE_START = 0, CMS_LOOK_AT_START = 16, CMS_EYE = 32, CMS_LOOK_AT = 48;
constexpr u32 CMS_FOCUS = 64, CMS_PRIMARY_POINT = 80, CMS_STEP = 96, CMS_FOV_H = 100;
constexpr u32 CMS_FOV = 104, CMS_ROLL = 108, CMS_OUT_EYE = 112, CMS_OUT_LOOK_AT = 128;
constexpr u32 CMS_REMOVE = 144, CMS_BYTES = 160;

// Statics of the module.
constexpr u32 OBJSLOT_COUNT = 0x3997cc, OBJSLOT_ENTRY0 = 0x3997d0, CTRL_EVENT_FLAGS = 0x3997d4;
constexpr u32 CTRL_VIEW_DIST_REQUESTED = 0x399144, CTRL_VIEW_DIST_APPLIED = 0x399148;
constexpr u32 CTRL_VIEW_DIST_CHANGEABLE = 0x39914c, CTRL_LONG_VIEW_VAR_NAME = 0x36cf70;
constexpr u32 CTRL_CLASS_DESCRIPTOR = 0x36d020;
constexpr u32 CTRL_TARGET_FULL_FORMAT = 0x36cfb0, CTRL_PRIMARY_MISSING_FORMAT = 0x36cfe0;
constexpr u32 CTRL_STATIC_FIXED = 0x3a9e60, CTRL_STATIC_FIXED_ITEM = 0x3a9e80;
constexpr u32 CTRL_FIXED_VIEW = 0x3a9e90;
constexpr u32 CTRL_SCRATCH_FRUSTUM = 0x3a9a60, CTRL_SCRATCH_FRUSTUM_USED = 0x399800;
constexpr u32 CTRL_SCRATCH_FRUSTUM_BYTES = 1024;  // a view volume's record, up to the next static
constexpr u32 CTRL_SHAKE_INTERVAL = 0x399164, CTRL_SHAKE_CLOCK = 0x399804;
constexpr u32 CTRL_SHAKE_VEL_INIT = 0x399808, CTRL_SHAKE_VELOCITY = 0x3a9eb0;
constexpr u32 CTRL_LARGE_OBJECT_CLASS = 0x36e900;
constexpr u32 CTRL_FOCUS_OFFSET = 0x36cf90;  // Vec4 added to the focus when the look-at follows it
// Frame clock and display words the director reads.
constexpr u32 CLOCK_GAME_STEP = 0x39992c, CLOCK_REAL_STEP = 0x399964, CLOCK_PAUSE_A = 0x399934;
constexpr u32 DISPLAY_ASPECT = 0x3999ec, DISPLAY_VSCALE = 0x3999f0;
// The radius in the large object's definition record that the director reads (the model word
// and the definition record are LO_MODEL and LO_DEFINITION of large_object.h).
constexpr u32 LOBJ_DEF_RADIUS = 168;

// SplinePath (668 bytes) and its PathCache (152 bytes at +516).
constexpr u32 SPATH_POINTS = 0, SPATH_COUNT = 512, SPATH_CACHE = 516, SPATH_MAX_POINTS = 32;
constexpr u32 PCACHE_COUNT = 0, PCACHE_POINTS = 4, PCACHE_KNOTS = 8, PCACHE_KNOT_COUNT = 36;

constexpr f32 CTRL_DEG_TO_RAD = 0.017453292f;  // 0x3c8efa35
constexpr f32 CTRL_RAD_TO_DEG = 57.295776f;   // 0x42652ee0

// Quadword copy between two guest records (eye, look-at, positions).
inline void ctrl_copy_qword(u32 dst, u32 src) {
  u8 v[16];
  mem_load128(v, src);
  mem_store128(dst, v);
}

// min(max(x, 0.0), 1.0), the max first (a NaN becomes 0.0).
inline f32 ctrl_clamp01(f32 x) {
  x = x > 0.0f ? x : 0.0f;
  return x < 1.0f ? x : 1.0f;
}

// Object slot table and module statics.
u32 objslot_add(GuestContext& c, u32 object);
u32 objslot_get(GuestContext& c, s32 index);
s32 objslot_count(GuestContext& c);
void objslot_clear(GuestContext& c);
void ctrl_statics_reset(GuestContext& c);
void ctrl_request_view_distance(GuestContext& c, f32 distance);
void ctrl_post_event(GuestContext& c, u32 bits);
u32 ctrl_event_flags(GuestContext& c);

// Construction and placement.
u32 ctrl_set_construct(GuestContext& c, u32 set);
void ctrl_set_place(GuestContext& c, u32 set, u32 point, u32 object);

// The set record's small operations.
void ctrl_set_viewport(GuestContext& c, u32 set, u32 width, u32 height, u32 x, u32 y, u32 mode);
void ctrl_set_subject(GuestContext& c, u32 set, u32 object);
void ctrl_set_draw_camera(GuestContext& c, u32 set);
f32 ctrl_fov_horizontal(GuestContext& c, f32 fov, f32 aspect);
void ctrl_apply_projection(GuestContext& c, u32 set);
void ctrl_apply_view_distance(GuestContext& c, u32 set, f32 distance);
void ctrl_probe_world_item(GuestContext& c, u32 set);
void ctrl_start_slowmo_focus(GuestContext& c, u32 set, u32 object);
void ctrl_end_slowmo(GuestContext& c, u32 set);
f32 ctrl_near_plane(GuestContext& c);
u32 ctrl_class_descriptor(GuestContext& c);
void ctrl_forward_slot20(GuestContext& c);

// Frame update.
void ctrl_frame_all(GuestContext& c, f32 step);
void ctrl_frame_update(GuestContext& c, u32 set, f32 step);
void ctrl_active_frame(GuestContext& c, u32 set, f32 step);
f32 ctrl_players_in_view(GuestContext& c, u32 state);
// The view volume the players' test builds, as before any test: a left level's is its own.
void ctrl_forget_scratch_view();
void ctrl_fixed_view_frame(GuestContext& c, u32 set, f32 step);
void ctrl_shake_update(GuestContext& c, u32 set, u32 state);

// View state.
void ctrl_get_focus(GuestContext& c, u32 out, u32 set);
void ctrl_get_primary_point(GuestContext& c, u32 out, u32 set);
// Fills a CtrlViewState from the set (flags, step and value as the caller gives).
void ctrl_view_state_fill(GuestContext& c, u32 state, u32 set, u32 flags, f32 step, f32 value);

// Switching and transitions.
void ctrl_switch_to(GuestContext& c, u32 set, u32 ctrl);
void ctrl_switch_blended(GuestContext& c, u32 set, u32 ctrl, s32 kind, s32 int2, s32 int3,
                         s32 world_item, f32 duration, f32 float2, f32 float3);
void ctrl_transition_frame(GuestContext& c, u32 set, f32 step);
void ctrl_view_push_active(GuestContext& c, u32 set);
void ctrl_view_pop_switch(GuestContext& c, u32 set, s32 kind, s32 int2, s32 int3, s32 world_item,
                          f32 duration, f32 float2, f32 float3);
void ctrl_switch_to_fixed(GuestContext& c, u32 set);
void ctrl_reset_weights(GuestContext& c, u32 set);
void ctrl_transition_start(GuestContext& c, u32 rec, u32 outgoing, u32 incoming, s32 mode,
                           u32 unused_t0, u32 unused_t1, u32 eye, u32 look_at, f32 duration,
                           f32 unused_f13, f32 unused_f14, f32 fov, f32 roll);
void ctrl_transition_reverse(GuestContext& c, u32 rec, u32 eye, u32 look_at, f32 duration, f32 fov,
                             f32 roll);
void ctrl_mat4_from_rows(GuestContext& c, u32 out, u32 r0, u32 r1, u32 r2, u32 r3);
u32 ctrl_transition_blend(GuestContext& c, u32 transition, u32 state);

// Focus point, view hold and target table.
void ctrl_update_focus(GuestContext& c, u32 set, f32 step);
u32 ctrl_target_is_kind1(GuestContext& c, u32 set, s32 slot);
u32 ctrl_apply_hold(GuestContext& c, u32 set, u32 eye, u32 look_at, f32 step);
void ctrl_target_add(GuestContext& c, u32 set, u32 object, u32 offset, u32 kind, f32 radius_h,
                     f32 radius_v);
void ctrl_target_set_primary(GuestContext& c, u32 set, u32 object);
void ctrl_target_release(GuestContext& c, u32 set, u32 object);
s32 ctrl_target_kind_of(GuestContext& c, u32 set, u32 object);
void ctrl_target_remove_at(GuestContext& c, u32 set, s32 slot);

// Saved views and modifier nodes.
void ctrl_view_push(GuestContext& c, u32 set, u32 ctrl);
u32 ctrl_view_pop(GuestContext& c, u32 set, u32 ctrl_out, u32 eye_out, u32 look_at_out);
void ctrl_pool_reset(GuestContext& c);
void ctrl_forget_node_pool();
u32 ctrl_pool_alloc(GuestContext& c);
void ctrl_node_free(GuestContext& c, u32 node);
u32 ctrl_node_base_init(GuestContext& c, u32 node);
void ctrl_list_insert_sorted(GuestContext& c, u32 set, u32 node);
void ctrl_list_clear(GuestContext& c, u32 set);
void ctrl_modifiers_frame(GuestContext& c, u32 set, f32 step);
void ctrl_modifier_unlink(GuestContext& c, u32 set, u32 node);

// Kernels on plain vectors and floats.
void ctrl_quad_nearest_point(GuestContext& c, u32 p, u32 a, u32 b, u32 cc, u32 d, u32 out);
f32 ctrl_segment_param(GuestContext& c, u32 segment, u32 p);
f32 ctrl_lerp(GuestContext& c, f32 a, f32 b, f32 t);
f32 ctrl_lerp_cos(GuestContext& c, f32 a, f32 b, f32 t);
void ctrl_vec_lerp(GuestContext& c, u32 a, u32 b, u32 out, f32 t);
void ctrl_vec_lerp_cos(GuestContext& c, u32 a, u32 b, u32 out, f32 t);

// Eye and look-at operations on a view state (1: the output pair was written).
u32 ctrl_look_at_focus(GuestContext& c, u32 state, u32 skip, f32 unused_f12, f32 speed, f32 height);
u32 ctrl_keep_min_distance(GuestContext& c, u32 state, f32 distance, f32 speed);
u32 ctrl_keep_max_distance(GuestContext& c, u32 state, f32 distance, f32 speed);
u32 ctrl_eye_into_quad(GuestContext& c, u32 state, u32 corners);
u32 ctrl_eye_onto_path(GuestContext& c, u32 state, u32 path);
u32 ctrl_set_eye(GuestContext& c, u32 state, u32 point);
u32 ctrl_set_look_at(GuestContext& c, u32 state, u32 point);
u32 ctrl_fov_from_distance(GuestContext& c, u32 state, f32 size);
u32 ctrl_distance_from_fov(GuestContext& c, u32 state, u32 point, f32 size);
// Spline paths.
void path_clear(GuestContext& c, u32 path);
void path_append(GuestContext& c, u32 path, u32 point);
void path_evaluate(GuestContext& c, u32 out, u32 path, f32 t);
void path_find_nearest(GuestContext& c, u32 path, u32 target, u32 out, u32 t_out);
void path_get_point(GuestContext& c, u32 out, u32 path, s32 index);
void path_sample_pass(GuestContext& c, u32 path);
void path_sample_points(GuestContext& c, u32 path);
void path_cache_reset(GuestContext& c, u32 cache);
void path_cache_set_count(GuestContext& c, u32 cache, s32 n, u32 points);
void path_knots_build(GuestContext& c, u32 knots, s32 m, s32 p);
void path_cache_eval(GuestContext& c, u32 out, u32 cache, f32 t);
void path_deboor_eval(GuestContext& c, u32 knots, s32 n, u32 points, u32 out, f32 t);
void path_cache_find_nearest(GuestContext& c, u32 cache, u32 target, u32 out, u32 t_out);
void path_cache_sample_points(GuestContext& c, u32 cache);

// ---- the sequencer host (SeqHost) and trigger volumes ----
// SeqHost (8 bytes): the object through which the scene sequencer asks the game for services.
constexpr u32 SEQHOST = 0x399910, SEQHOST_TABLE_ADDR = 0x393380;
constexpr u32 SEQHOST_TABLE = 0, SEQHOST_MOVIE_BYTE = 4, SEQHOST_MOVIE_SET = 5;
// Its operations, by byte offset in its table (a0 = the host).
constexpr u32 SEQHOST_OP_PROBE = 48, SEQHOST_OP_FX_A = 152, SEQHOST_OP_FX_B = 156;
constexpr u32 SEQHOST_OP_RUMBLE = 36, SEQHOST_OP_ACTOR_FIND = 160, SEQHOST_OP_ACTOR_CREATE = 164;
constexpr u32 SEQHOST_OP_ACTOR_ANNOUNCE = 172;
// Effect ids at or above this name an id kept by a player's first attached object.
constexpr u32 SEQHOST_SPECIAL_ID = 4000;
constexpr u32 SEQHOST_P0_A = 4000, SEQHOST_P0_B = 4001, SEQHOST_P1_A = 4100, SEQHOST_P1_B = 4101;
constexpr u32 SEQHOST_PROBE_POOL = 0x3a9710;  // handed to the segment query, which ignores it
// Large-object fields the host reads: the attached objects and the effect ids a part keeps.
constexpr u32 SEQHOST_LOBJ_PARTS = 1748, SEQHOST_LOBJ_PART_COUNT = 6;
constexpr u32 SEQHOST_PART_EFFECT_A = 580, SEQHOST_PART_EFFECT_B = 584;

void seqhost_movie_progress(GuestContext& c, u32 host, u32 byte, u32 out);
void seqhost_cues_off(GuestContext& c, u32 host, u32 unused, u32 flag);
void seqhost_cues_on(GuestContext& c, u32 host, u32 unused, u32 flag);
void seqhost_cams_to_fixed(GuestContext& c, u32 host);
void seqhost_cams_world_item(GuestContext& c, u32 host, s32 item);
void seqhost_cams_reset_weights(GuestContext& c, u32 host);
void seqhost_cams_shake(GuestContext& c, u32 host, f32 ax, f32 ay, f32 az, f32 duration,
                        f32 frequency, f32 radius);
void seqhost_rumble(GuestContext& c, u32 host, u32 motor, f32 strength, f32 duration);
void seqhost_cams_nop(GuestContext& c, u32 host, u32 unused);
u32 seqhost_probe_segment(GuestContext& c, u32 host, u32 start, u32 end, u32 t_out);
u32 seqhost_effect_create(GuestContext& c, u32 host, u32 id, u32 position, u32 angles, s32 item);
u32 seqhost_effect_object(GuestContext& c, u32 host, u32 handle);
void seqhost_effect_release(GuestContext& c, u32 host, u32 handle, u32 mode);
u32 seqhost_effect_place(GuestContext& c, u32 host, u32 handle, u32 position, u32 angles, s32 item);
void seqhost_fx_mode_a(GuestContext& c, u32 host, f32 value);
void seqhost_fx_mode_b(GuestContext& c, u32 host, f32 value);

// TriggerVolume (80 bytes): a region that reports objects entering, leaving or staying in it.
constexpr u32 TRIGVOL_WORD0 = 0, TRIGVOL_OWNER = 4, TRIGVOL_NEXT = 8, TRIGVOL_PENDING = 12;
constexpr u32 TRIGVOL_SET = 16, TRIGVOL_WORD20 = 20, TRIGVOL_KIND = 24, TRIGVOL_RADIUS = 28;
constexpr u32 TRIGVOL_SHAPE = 32, TRIGVOL_CENTRE = 48, TRIGVOL_FLAGS = 64, TRIGVOL_BYTES = 80;
constexpr s32 TRIGVOL_QUAD = 0, TRIGVOL_PLANES = 1, TRIGVOL_DOUBLE_QUAD = 2, TRIGVOL_CYLINDER = 3;
constexpr u32 TRIGVOL_QUAD_BYTES = 80, TRIGVOL_PLANES_BYTES = 192, TRIGVOL_DOUBLE_BYTES = 128;
constexpr u32 TRIGVOL_CYLINDER_BYTES = 32;
// Shape blocks: the quadrilateral's normal, the double portal's two normals, the cylinder.
constexpr u32 TRIGQ_NORMAL = 64, TRIGD_NORMAL1 = 96, TRIGD_NORMAL2 = 112;
constexpr u32 TRIGC_BASE = 0, TRIGC_RADIUS = 16, TRIGC_HEIGHT = 20;
constexpr u32 TRIGVOL_LINK_MARK = 9;  // the word +20 of a volume and +16 of the set
// TriggerVolumeSet: the one link set of every volume, at TRIGSET.
constexpr u32 TRIGSET = 0x3a9a30, TRIGSET_TABLE_ADDR = 0x395430, TRIGSET_WORD20_VALUE = 0x393080;
constexpr u32 TRIGSET_TABLE = 0, TRIGSET_PENDING_ATTACH = 4, TRIGSET_PENDING_DETACH = 8;
constexpr u32 TRIGSET_FIRST = 12, TRIGSET_MARK = 16, TRIGSET_WORD20 = 20;
// The per-frame test: the large-object list, the test point's height, the event names and the
// TriggerEvent record handed to a volume's owner.
constexpr u32 TRIG_LOBJ_HEAD = 0x3998bc, TRIG_LOBJ_NEXT = 2304;
constexpr u32 TRIG_DEF_HEIGHT = 144, TRIG_DEF_SIDE = 184, TRIG_MODEL_TRANSLATION = 64;
constexpr u32 TRIG_EVENT_ENTRY = 0x36cf40, TRIG_EVENT_EXIT = 0x36cf50, TRIG_EVENT_INSIDE = 0x36cf60;
constexpr u32 TRIG_EVENT_TABLE = 0x3953d0, TRIG_EVENT_CODE = 8, TRIG_EVENT_BYTES = 64;
constexpr u32 TRIG_EVENT_SUBJECT_POS = 48;
constexpr u32 TRIG_OBJ_OP_TRIGGER = 48;  // a game object's trigger operation (table at +24)
// Class bits of an object, matched against a volume's flags.
constexpr u32 TRIGF_CONTROLLED = 0x01, TRIGF_SIDE = 0x02, TRIGF_OTHER = 0x04, TRIGF_ACTIVE = 0x08;
constexpr u32 TRIGF_PLAYER0 = 0x10, TRIGF_PLAYER1 = 0x20;

u32 trig_volume_init(GuestContext& c, u32 volume);
void trig_volume_set_quad(GuestContext& c, u32 volume, u32 corners);
void trig_volume_set_planes(GuestContext& c, u32 volume, u32 planes);
void trig_volume_set_double_quad(GuestContext& c, u32 volume, u32 points);
void trig_volume_set_cylinder(GuestContext& c, u32 volume, u32 base, f32 radius, f32 height);
void trig_volume_set_centre(GuestContext& c, u32 volume, u32 centre);
void trig_volume_add_flags(GuestContext& c, u32 volume, u32 bits);
u32 trig_volume_test_flags(GuestContext& c, u32 volume, u32 bits);
void trig_volume_get_quad(GuestContext& c, u32 volume, u32 out);
void trig_volume_get_double_quad(GuestContext& c, u32 volume, u32 out);
void trig_volume_get_planes(GuestContext& c, u32 volume, u32 out);
void trig_volume_get_cylinder(GuestContext& c, u32 volume, u32 base, u32 radius, u32 height);
void trig_set_construct(GuestContext& c, u32 set);
void trig_set_update(GuestContext& c, u32 set);
void trig_test_object(GuestContext& c, u32 set, u32 p, u32 r, u32 object, u32 mask);
u32 trig_segment_crosses_quad(GuestContext& c, u32 c0, u32 c1, u32 c2, u32 c3, u32 normal,
                              u32 start, u32 end);
u32 trig_object_class_mask(GuestContext& c, u32 object);
void trig_volume_post_event(GuestContext& c, u32 volume, u32 name, u32 subject);

// ---- the sequencer host's scene objects ----
// Class descriptors of the four families (game data).
constexpr u32 SEQHOST_CLASS_STB = 0x36f718, SEQHOST_CLASS_ST34 = 0x36f7c0;
constexpr u32 SEQHOST_CLASS_ST35 = 0x36f988, SEQHOST_CLASS_ST36 = 0x36f5f8;
constexpr u32 SEQHOST_CLASS_ST37 = 0x36f4a0, SEQHOST_CLASS_LOBJ = 0x36e900;
constexpr u32 SEQHOST_CLASS_ST27 = 0x36e120;
// Object sizes, definition keys and fields.
constexpr u32 SEQHOST_ST34_BYTES = 656, SEQHOST_ST35_BYTES = 720, SEQHOST_ST36_BYTES = 656;
constexpr u32 SEQHOST_ST37_BYTES = 672, SEQHOST_ST38_BYTES = 224, SEQHOST_LOBJ_BYTES = 2368;
constexpr u32 SEQHOST_ST27_BYTES = 448;
constexpr u32 SEQHOST_DEF_SLOT = 3, SEQHOST_ACTOR_KEY1 = 14;
constexpr s32 SEQHOST_DEF_KEY_ANIMATED = 2000, SEQHOST_DEF_KEY_1 = 1, SEQHOST_DEF_KEY_0 = 0;
constexpr u32 SEQHOST_STB_FLAG = 579, SEQHOST_ST34_MATRIX_COUNT = 644, SEQHOST_ST34_MATRICES = 648;
constexpr u32 SEQHOST_LOBJ_WORD332 = 332, SEQHOST_LOBJ_WORD468 = 468, SEQHOST_LOBJ_FLAGS = 494;
constexpr u8 SEQHOST_LOBJ_SPAWNED = 0x04;
constexpr u32 SEQHOST_ST27_WORD260 = 260;
constexpr u32 SEQHOST_LOBJ_NAME = 0x36d138, SEQHOST_LOBJ_INIT_TEXT = 0x36d148;
// Object operations by byte offset (table at object +24).
constexpr u32 SEQHOST_OBJ_DESTROY = 8, SEQHOST_OBJ_LINKED = 60, SEQHOST_OBJ_RELEASE = 64;
constexpr u32 SEQHOST_OBJ_INIT = 72, SEQHOST_OBJ_STB_READY = 80, SEQHOST_OBJ_STB_RETURN = 84;
constexpr u32 SEQHOST_OBJ_LOBJ_LEND = 144, SEQHOST_OBJ_LOBJ_RETURN = 148;

u32 seqhost_stb_find(GuestContext& c, u32 host, u32 key);
void stb_flag_set(GuestContext& c, u32 object);
u32 seqhost_stb_create(GuestContext& c, u32 host, s32 key1, s32 key2, u32 hash);
// Also the large objects' and the actors' announcement (one body at three entries).
void seqhost_stb_link(GuestContext& c, u32 host, u32 object, u32 lent);
void seqhost_stb_unlink(GuestContext& c, u32 host, u32 object, u32 lent);
void stb_flag_clear(GuestContext& c, u32 object);
u32 seqhost_st34_matrix_count(GuestContext& c, u32 host, u32 object);
void seqhost_st34_get_matrix(GuestContext& c, u32 host, u32 object, s32 index, u32 out);
void seqhost_st34_set_matrix(GuestContext& c, u32 host, u32 object, s32 index, u32 in);
void seqhost_stb_play_anim(GuestContext& c, u32 host, u32 object, u32 anim, u32 value, u32 unused,
                           u32 value2, f32 f);
void seqhost_st35_apply_id(GuestContext& c, u32 host, u32 object, u32 segment);
u32 seqhost_st38_create(GuestContext& c, u32 host, s32 key1, s32 key2);
void seqhost_st38_link(GuestContext& c, u32 host, u32 object);
void seqhost_st38_unlink(GuestContext& c, u32 host, u32 object);
void seqhost_stb_set_vec(GuestContext& c, u32 host, u32 object, u32 colour);
u32 seqhost_lobj_find(GuestContext& c, u32 host, u32 key);
u32 seqhost_lobj_create(GuestContext& c, u32 host, u32 word);
u32 seqhost_lobj_word468(GuestContext& c, u32 host, u32 object);
void seqhost_lobj_unlink(GuestContext& c, u32 host, u32 object, u32 lent);
void seqhost_lobj_parts_op16(GuestContext& c, u32 host, u32 object);
u32 seqhost_actor_find(GuestContext& c, u32 host, u32 key);
u32 seqhost_actor_create(GuestContext& c, u32 host, s32 key);
u32 seqhost_actor_word260(GuestContext& c, u32 host, u32 object);
void seqhost_actor_release(GuestContext& c, u32 host, u32 object, u32 lent);
// ---- Controller classes: base record, class tables, framing, free look, orbit ----

// PathController base record (36 bytes); class fields follow from +36.
constexpr u32 CTRLB_TABLE = 0, CTRLB_OWNER = 4, CTRLB_LISTENER_COUNT = 8, CTRLB_LISTENERS = 12;
constexpr u32 CTRLB_PARAMS = 32, CTRLB_BYTES = 36;
constexpr u32 CTRL_BASE_TABLE = 0x3930a0;
constexpr u32 CTRL_FIXED_TABLE = 0x393110, CTRL_FREELOOK_TABLE = 0x393170;
constexpr u32 CTRL_ORBIT_TABLE = 0x393200;
// Class fields the shared operations read: the zone segment, the paths, the focus quadrilateral.
constexpr u32 CTRL_ZONE_SEGMENT = 48, CTRL_PATHPAIR_PATH_A = 80, CTRL_PATHPAIR_PATH_B = 752;
constexpr u32 CTRL_PATHEYE_PATH = 48, CTRL_PATH80_PATH = 80, CTRL_FOCUSQUAD_CORNERS = 48;

// CtrlOrbit (112 bytes) and its parameter cells.
constexpr u32 ORBIT_INPUT_TIMER = 36, ORBIT_RESET_TIMER = 40, ORBIT_UNUSED44 = 44;
constexpr u32 ORBIT_YAW = 48, ORBIT_PITCH = 52, ORBIT_DISTANCE = 56, ORBIT_PREV_FOCUS = 64;
constexpr u32 ORBIT_FOCUS_VELOCITY = 80, ORBIT_SMOOTHED_HEADING = 96, ORBIT_BYTES = 112;
constexpr u32 ORBITP_MIN_DISTANCE = 20, ORBITP_MAX_DISTANCE = 24, ORBITP_WORLD_ITEM = 52;
constexpr u32 ORBITP_FOV = 56, ORBITP_LISTENERS = 60, ORBITP_DEFAULT_BYTES = 80;
// The heading the view state carries (third component of the primary point).
constexpr u32 CVS_HEADING = 88;

// Target framing statics (game data).
constexpr u32 CTRL_SMOOTHED_BACKOFF = 0x3997dc, CTRL_BACKOFF_REPORT = 0x399150;
constexpr u32 CTRL_BACKOFF_FORMAT = 0x36cfa0;

// Base construction: base table, no owner, no listeners, then the class table and the record.
void ctrl_base_construct(u32 ctrl, u32 table, u32 params);
void ctrl_forward_slot16(GuestContext& c);
void ctrl_fixed_ctrl_construct(GuestContext& c, u32 ctrl);
u32 ctrl_fixed_update(GuestContext& c, u32 ctrl, u32 state);
u32 ctrl_freelook_update(GuestContext& c, u32 ctrl, u32 state);
u32 ctrl_param_object0(GuestContext& c, u32 ctrl);
u32 ctrl_param_object4(GuestContext& c, u32 ctrl);
u32 ctrl_param_object48(GuestContext& c, u32 ctrl);
void ctrl_param_vec0(GuestContext& c, u32 out, u32 ctrl);
void ctrl_param_vec12(GuestContext& c, u32 out, u32 ctrl);
u32 ctrl_from_scene_camera(GuestContext& c, u32 state);
u32 ctrl_free_look(GuestContext& c, u32 state);

// Target framing.
void ctrl_fit_target(GuestContext& c, u32 p, u32 eye, u32 look_at, u32 out, u32 dir_out,
                     f32 fov_v, f32 fov_h, f32 radius_h, f32 radius_v);
f32 ctrl_targets_max_backoff(GuestContext& c, u32 state, f32 floor);
u32 ctrl_frame_targets(GuestContext& c, u32 state, f32 pull_in, f32 back_off);
f32 ctrl_view_angle_for_distance(GuestContext& c, u32 state);
void ctrl_framing_goal(GuestContext& c, u32 state, u32 dist_out, u32 angle_out, f32 lo, f32 hi,
                       f32 angle);
// Proposal taken: eye_now = out_eye, look_at_now = out_look_at.
inline void ctrl_commit(u32 state) {
  ctrl_copy_qword(state + CVS_EYE_NOW, state + CVS_OUT_EYE);
  ctrl_copy_qword(state + CVS_LOOK_AT_NOW, state + CVS_OUT_LOOK_AT);
}
// The commit after an operation that wrote (non-zero result).
inline void ctrl_commit_if(u32 state, u32 wrote) {
  if (wrote != 0) ctrl_commit(state);
}

// Parameter getters the class updates call (one cell each; the record also stays in v0).
f32 ctrl_param_float0(GuestContext& c, u32 ctrl);
f32 ctrl_param_float4(GuestContext& c, u32 ctrl);
u32 ctrl_param_flag8(GuestContext& c, u32 ctrl);
f32 ctrl_param_float16(GuestContext& c, u32 ctrl);
s32 ctrl_param_word20(GuestContext& c, u32 ctrl);
s32 ctrl_param_word32(GuestContext& c, u32 ctrl);
f32 ctrl_param_float44(GuestContext& c, u32 ctrl);
void ctrl_param_vec20(GuestContext& c, u32 out, u32 ctrl);
void ctrl_param_vec28(GuestContext& c, u32 out, u32 ctrl);
f32 ctrl_param_float8(GuestContext& c, u32 ctrl);
f32 ctrl_param_float12(GuestContext& c, u32 ctrl);
u32 ctrl_param_flag16(GuestContext& c, u32 ctrl);
f32 ctrl_param_float20(GuestContext& c, u32 ctrl);
f32 ctrl_param_float28(GuestContext& c, u32 ctrl);
f32 ctrl_param_float32(GuestContext& c, u32 ctrl);
f32 ctrl_param_float36(GuestContext& c, u32 ctrl);
f32 ctrl_param_float40(GuestContext& c, u32 ctrl);
f32 ctrl_param_float52(GuestContext& c, u32 ctrl);
f32 ctrl_param_float56(GuestContext& c, u32 ctrl);
u32 ctrl_param_flag60(GuestContext& c, u32 ctrl);
f32 ctrl_param_float64(GuestContext& c, u32 ctrl);
f32 ctrl_param_float72(GuestContext& c, u32 ctrl);
f32 ctrl_param_float76(GuestContext& c, u32 ctrl);
f32 ctrl_param_float80(GuestContext& c, u32 ctrl);
f32 ctrl_param_float84(GuestContext& c, u32 ctrl);

// Follow controllers: CtrlFollow is the bare base; CtrlFollowQuad adds four corners at +48.
constexpr u32 CTRL_FOLLOW_TABLE = 0x393140, CTRL_FOLLOWQUAD_TABLE = 0x393290;
constexpr u32 CTRL_QUAD_CORNERS = 48, CTRL_QUAD_BYTES = 112;
// Construction with `table` and the four corner cells (x, y, z at +0, +12, +24, +36).
void ctrl_quad_class_construct(GuestContext& c, u32 ctrl, u32 params, u32 table);
u32 ctrl_follow_construct(GuestContext& c, u32 ctrl, u32 params);
u32 ctrl_follow_update(GuestContext& c, u32 ctrl, u32 state);
u32 ctrl_followquad_construct(GuestContext& c, u32 ctrl, u32 params);
u32 ctrl_followquad_update(GuestContext& c, u32 ctrl, u32 state);

// Path controllers. A control-point list: s32 count, then 32 slots of (x, y, z).
constexpr u32 CPL_COUNT = 0, CPL_POINTS = 4, CPL_BYTES = 388;
constexpr u32 CTRL_PATHPAIR_TABLE = 0x3931d0, CTRL_PATHEYE_TABLE = 0x393260;
constexpr u32 CTRL_BEHINDPATH_TABLE = 0x393320, CTRL_SEGPATH_TABLE = 0x393350;
constexpr u32 CTRL_SEGMENT_START = 48, CTRL_SEGMENT_END = 64;
constexpr u32 CTRL_PATHPAIR_BYTES = 1424, CTRL_PATHEYE_BYTES = 720, CTRL_SEGPATH_BYTES = 752;
constexpr u32 PAIRP_EYE_LIST = 0, PAIRP_LOOK_AT_LIST = 388, PAIRP_START = 776, PAIRP_END = 788;
constexpr u32 SEGP_START = 388, SEGP_END = 400;  // behind-path and segment-path records
f32 ctrl_param_float388(GuestContext& c, u32 ctrl);
u32 ctrl_param_flag392(GuestContext& c, u32 ctrl);
f32 ctrl_param_float404(GuestContext& c, u32 ctrl);
f32 ctrl_param_float408(GuestContext& c, u32 ctrl);
f32 ctrl_param_float412(GuestContext& c, u32 ctrl);
f32 ctrl_param_float416(GuestContext& c, u32 ctrl);
u32 ctrl_param_fflag420(GuestContext& c, u32 ctrl);
f32 ctrl_param_float420(GuestContext& c, u32 ctrl);
f32 ctrl_param_float424(GuestContext& c, u32 ctrl);
f32 ctrl_param_float428(GuestContext& c, u32 ctrl);
f32 ctrl_param_float432(GuestContext& c, u32 ctrl);
u32 ctrl_param_flag436(GuestContext& c, u32 ctrl);
f32 ctrl_param_float440(GuestContext& c, u32 ctrl);
f32 ctrl_param_float444(GuestContext& c, u32 ctrl);
u32 ctrl_param_flag800(GuestContext& c, u32 ctrl);
f32 ctrl_param_float804(GuestContext& c, u32 ctrl);
f32 ctrl_param_float808(GuestContext& c, u32 ctrl);
u32 ctrl_pathpair_construct(GuestContext& c, u32 ctrl, u32 params);
u32 ctrl_pathpair_update(GuestContext& c, u32 ctrl, u32 state);
u32 ctrl_patheye_construct(GuestContext& c, u32 ctrl, u32 params);
u32 ctrl_patheye_update(GuestContext& c, u32 ctrl, u32 state);
u32 ctrl_behindpath_construct(GuestContext& c, u32 ctrl, u32 params);
u32 ctrl_behindpath_update(GuestContext& c, u32 ctrl, u32 state);
u32 ctrl_segpath_construct(GuestContext& c, u32 ctrl, u32 params);
u32 ctrl_segpath_update(GuestContext& c, u32 ctrl, u32 state);

// Point, cone, pivot and focus-quad controllers (the focus quad's corners as the follow quad's).
constexpr u32 CTRL_POINT_TABLE = 0x393230, CTRL_CONE_TABLE = 0x3932f0;
constexpr u32 CTRL_PIVOT_TABLE = 0x3931a0, CTRL_FOCUSQUAD_TABLE = 0x3932c0;
constexpr u32 CONEP_APERTURE = 28, CONEP_SPEED = 32, CONEP_SKIP = 36, CONEP_FIT_FOV = 40;
constexpr u32 CONEP_SIZE = 44, CONEP_UNUSED48 = 48, CONEP_HEIGHT = 52;
constexpr u32 PIVOTP_TILT_X = 12, PIVOTP_TILT_Y = 16;
constexpr u32 FQUADP_MIN_DISTANCE = 68, FQUADP_FOV = 76;
f32 ctrl_param_float24(GuestContext& c, u32 ctrl);
f32 ctrl_param_float48(GuestContext& c, u32 ctrl);
u32 ctrl_param_flag52(GuestContext& c, u32 ctrl);
f32 ctrl_param_float60(GuestContext& c, u32 ctrl);
u32 ctrl_param_flag80(GuestContext& c, u32 ctrl);
f32 ctrl_param_float88(GuestContext& c, u32 ctrl);
f32 ctrl_param_float96(GuestContext& c, u32 ctrl);
f32 ctrl_param_float100(GuestContext& c, u32 ctrl);
u32 ctrl_point_construct(GuestContext& c, u32 ctrl, u32 params);
u32 ctrl_point_update(GuestContext& c, u32 ctrl, u32 state);
u32 ctrl_cone_construct(GuestContext& c, u32 ctrl, u32 params);
u32 ctrl_cone_update(GuestContext& c, u32 ctrl, u32 state);
u32 ctrl_pivot_construct(GuestContext& c, u32 ctrl, u32 params);
u32 ctrl_pivot_update(GuestContext& c, u32 ctrl, u32 state);
u32 ctrl_focusquad_construct(GuestContext& c, u32 ctrl, u32 params);
u32 ctrl_focusquad_update(GuestContext& c, u32 ctrl, u32 state);

// Orbit controller.
u32 ctrl_orbit_construct(GuestContext& c, u32 ctrl, u32 params);
u32 ctrl_orbit_construct_default(GuestContext& c, u32 ctrl);
u32 ctrl_orbit_update(GuestContext& c, u32 ctrl, u32 state);

// ---- Modifier node classes: zoom, shake, dolly ----
constexpr u32 CTRL_ZOOM_NODE_TABLE = 0x3930d8, CTRL_SHAKE_NODE_TABLE = 0x3930e8;
constexpr u32 CTRL_DOLLY_NODE_TABLE = 0x3930f8;
constexpr u32 ZNODE_DURATION = 20, ZNODE_RATE = 24, ZNODE_ELAPSED = 28, ZNODE_GOAL = 32;
constexpr u32 ZNODE_ANGLE = 36, ZNODE_START = 40, ZNODE_SIZE_K = 44;
constexpr u32 SNODE_AMPLITUDE = 20, SNODE_DURATION = 32, SNODE_ELAPSED = 36, SNODE_CLOCK = 40;
constexpr u32 SNODE_FREQUENCY = 44, SNODE_SOURCE = 48, SNODE_RADIUS = 64;
constexpr u32 DNODE_TOTAL = 20, DNODE_PHASE_TIME = 24, DNODE_OFFSET = 28, DNODE_SPEED_IN = 32;
constexpr u32 DNODE_HOLD = 36, DNODE_SPEED_OUT = 40, DNODE_PHASE = 44;
constexpr s32 DNODE_NEW = 0, DNODE_HOLDING = 1, DNODE_OUT = 2, DNODE_DONE = 3, DNODE_IN = 4;
constexpr u32 CLOCK_FRAME_STEP = 0x39994c;  // the frame clock's step
constexpr u32 CTRL_DOLLY_FORMAT_A = 0x36d030, CTRL_DOLLY_FORMAT_B = 0x36d040;

u32 ctrl_zoom_node_construct(GuestContext& c, u32 node, f32 goal, f32 duration, f32 rate,
                             f32 start);
void ctrl_add_zoom_node(GuestContext& c, u32 set, f32 goal, f32 duration, f32 rate, f32 start);
u32 ctrl_zoom_node_apply(GuestContext& c, u32 node, u32 state);
u32 ctrl_shake_node_construct(GuestContext& c, u32 node, u32 source, f32 ax, f32 ay, f32 az,
                              f32 duration, f32 frequency, f32 radius);
void ctrl_add_shake_node(GuestContext& c, u32 set, u32 source, f32 ax, f32 ay, f32 az,
                         f32 duration, f32 frequency, f32 radius);
u32 ctrl_shake_node_apply(GuestContext& c, u32 node, u32 state);
u32 ctrl_dolly_node_construct(GuestContext& c, u32 node, f32 distance_in, f32 speed_in,
                              f32 hold, f32 speed_out);
void ctrl_add_dolly_node(GuestContext& c, u32 set, f32 distance_in, f32 speed_in, f32 hold,
                         f32 speed_out);
u32 ctrl_dolly_node_apply(GuestContext& c, u32 node, u32 state);

// ---- Spring step toward a goal ----
constexpr u32 CTRL_SPRING_VELOCITY = 0x3a9a50, CTRL_SPRING_GUARD = 0x3997d8;
void ctrl_look_at_spring(GuestContext& c, u32 state, u32 goal);
void ctrl_vec_integrate4(GuestContext& c, u32 state, u32 goal, u32 pair);

// ---- Framing springs and zoom pulse (game data constants; zero-initialised guards) ----
constexpr u32 CTRL_SPRING_A_STIFFNESS = 0x399154, CTRL_SPRING_A_MASS = 0x399158;
constexpr u32 CTRL_SPRING_B_STIFFNESS = 0x39915c, CTRL_SPRING_B_MASS = 0x399160;
constexpr u32 CTRL_SPRING_A_GUARD = 0x3997e4, CTRL_SPRING_A_K = 0x3997e0;
constexpr u32 CTRL_SPRING_B_GUARD = 0x3997f0, CTRL_SPRING_B_K = 0x3997ec;
constexpr u32 CTRL_PULSE_ACTIVE = 0x3997fc, CTRL_PULSE_END = 0x3997f8;
constexpr u32 CLOCK_TIME_MS = 0x39991c;  // the frame clock's running time, milliseconds
void ctrl_spring_step_a(GuestContext& c, u32 spring, f32 goal, f32 h);
void ctrl_spring_step_b(GuestContext& c, u32 spring, f32 goal, f32 h);
void ctrl_framing_update(GuestContext& c, u32 state, u32 distance, u32 angle, f32 lo, f32 hi,
                         f32 default_angle);
void ctrl_focus_point(GuestContext& c, u32 out, u32 state);

// ---- Path-following operations ----
u32 ctrl_eye_on_path_by_segment(GuestContext& c, u32 state, u32 segment, u32 path);
u32 ctrl_eye_behind_path_point(GuestContext& c, u32 state, u32 segment, u32 path, u32 mode,
                               f32 distance, f32 height);
u32 ctrl_eye_look_at_on_paths(GuestContext& c, u32 state, u32 segment, u32 eye_path,
                              u32 look_at_path);
u32 ctrl_path_flight(GuestContext& c, u32 state, u32 eye_path, u32 look_at_path, f32 duration);

// ---- View direction limits ----
u32 ctrl_limit_cone(GuestContext& c, u32 state, u32 angles, f32 aperture);
u32 ctrl_limit_pitch(GuestContext& c, u32 state, f32 centre, f32 width);
u32 ctrl_limit_pitch_range(GuestContext& c, u32 state, f32 centre, f32 above, f32 below);

// ---- Angle-driven eye placement ----
u32 ctrl_place_by_angles(GuestContext& c, u32 state, u32 angles, f32 ahead);
u32 ctrl_chase(GuestContext& c, u32 state, u32 subject, u32 pivot_mode, f32 distance,
               f32 eye_height, f32 pivot_height, f32 turn);

}  // namespace guest
