// The scene sequencer: scene data blocks with their record chains, the table of scene slots, the
// arena the scene records allocate from (and its top end lent to one outside owner), and the
// keyframe tracks that the slots and list members play every frame.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- module statics ----
constexpr u32 SEQ_TABLE = 0x399bc0;  // address of the first SeqSlot
// SeqMemDesc: arena total, arena base, slot count.
constexpr u32 SEQ_MEM_DESC = 0x3ee830;
constexpr u32 SEQ_MEM_TOTAL = 0x3ee830, SEQ_MEM_BASE = 0x3ee834, SEQ_SLOT_COUNT = 0x3ee838;
constexpr u32 SEQ_DEFAULT_SLOTS = 6;
// The arena's words and the lent block.
constexpr u32 SEQ_ARENA_SIZE = 0x399b90, SEQ_ARENA_FREE = 0x399b94, SEQ_ARENA_MARK = 0x399b98;
constexpr u32 SEQ_LENT = 0x399b9c, SEQ_SIZE_BEFORE_RETURN = 0x399ba0, SEQ_COUNTDOWN = 0x399ba4;
constexpr u32 SEQ_LENT_FLAG = 0x399bb8, SEQ_LENT_OWNER = 0x399bbc;
constexpr u32 SEQ_LEND_GRAIN = 2048;
constexpr u32 SEQ_STAT_USED = 0x399ba8, SEQ_STAT_FREE = 0x399bac, SEQ_STAT_GROWTH = 0x399bb0;
constexpr u32 SEQ_STREAM = 0x399bb4;
constexpr u32 SEQ_MANAGER = 0x399bcc;                              // the ObjectManager
constexpr u32 SEQ_STREAM_NAME = 0x3ee840, SEQ_STREAM_NAME_BYTES = 128;
constexpr u32 SEQ_STAT_ELAPSED = 0x3ee7b0, SEQ_STAT_BYTES = 0x3ee7f0;  // 16 entries each
constexpr u32 SEQ_DEFAULT_STREAM_NAME = 0x3810e0, SEQ_STREAM_FORMAT = 0x3810e8;
constexpr s32 SEQ_MAX_SLOTS = 16;
constexpr u32 SEQ_ARENA_MODULE = 0x200000, SEQ_ARENA_GAME = 0x100000;
constexpr u32 SEQ_RETURN_NOTICE_NAME = 0x3811a8;  // script function asked of the owner
constexpr u32 SEQ_OWNER_INSTANCE = 196;          // the owner's ScriptInstance word

// ---- SeqSlot (848 bytes) ----
constexpr u32 SEQSLOT_FLAGS_A = 0, SEQSLOT_FLAGS_B = 1, SEQSLOT_SCENE = 4, SEQSLOT_KIND = 8;
constexpr u32 SEQSLOT_BYTES = 848;
constexpr s32 SEQ_KIND_SCENE = 3;
constexpr u8 SEQA_TAKEOVER = 0x08;  // flag byte A, bit 3
constexpr u8 SEQB_HOLD = 0x01;      // flag byte B, bit 0

// ---- SeqScene and its record chain ----
constexpr u32 SEQSCENE_RECORDS = 12, SEQSCENE_WORLD_ITEM = 24, SEQSCENE_INPUT_LOCK = 25;
constexpr u32 SEQREC_SIZE = 0, SEQREC_TAG = 2, SEQREC_BODY = 4;
constexpr u16 SEQTAG_END = 256, SEQTAG_WAIT = 257, SEQTAG_STREAM_NAME = 263, SEQTAG_STREAM_SYNC = 264;
constexpr u16 SEQTAG_WORLD_ITEM = 512, SEQTAG_POINT = 768, SEQTAG_SKIP_A = 2049, SEQTAG_SKIP_B = 2050;
constexpr u32 SEQPOINT_X = 16;  // x, y, z of a point record

// ---- SeqTrack (44 bytes) and its keys ----
constexpr u32 SEQTRK_TIME = 0, SEQTRK_KIND = 4, SEQTRK_REMAINING = 6, SEQTRK_TOTAL = 8;
constexpr u32 SEQTRK_SPLINE = 12, SEQTRK_FROM = 16, SEQTRK_NEXT = 20, SEQTRK_REPORTED = 24;
constexpr u32 SEQTRK_OUT = 28, SEQTRK_BYTES = 44;
constexpr u32 SEQKEY_EASE = 0, SEQKEY_DURATION = 4, SEQKEY_VALUE = 8;
constexpr u32 SEQKEY_SCALAR_BYTES = 12, SEQKEY_VEC_BYTES = 32, SEQKEY_ROT_BYTES = 40;
constexpr u32 SEQKEY_VEC_TANGENT = 20, SEQKEY_ROT_TANGENT = 24;
constexpr s16 SEQ_INTERP_HOLD = 1, SEQ_INTERP_LINEAR = 2, SEQ_INTERP_HERMITE = 3;
constexpr s16 SEQ_INTERP_BLEND = 4, SEQ_INTERP_AUTO = 5, SEQ_INTERP_SPLINE = 6;
constexpr u32 SEQ_EASE_NONE = 1, SEQ_EASE_SMOOTH = 2, SEQ_EASE_OUT = 3, SEQ_EASE_IN = 4;
constexpr u32 SEQ_TRACK_MIN_TOTAL = 0x38d1b717;  // 0.0001: a shorter track is not interpolated

// ---- SeqSpline (656 bytes) ----
constexpr u32 SEQSPL_COUNT = 0, SEQSPL_KEYS = 4, SEQSPL_KNOT_TIME = 8, SEQSPL_SECOND = 144;
constexpr u32 SEQSPL_BYTES = 656, SEQSPL_MAX_KNOTS = 32;
constexpr u32 SEQSPL_NATURAL_SLOPE = 0x7149f2ca;  // 1.0e30: no slope given, a natural end
constexpr u32 SEQSPL_SIXTH = 0x3e2aaaab;          // 0.16666667

// ---- scene slot and record queries ----
// Whether scene data of `bytes` bytes can be relocated and played: its header and its whole
// record chain lie in the bytes, the chain starting past the offset word the relocation
// rewrites and ending inside them (at its end record or a record shorter than its head).
bool seq_scene_data_ok(u32 scene, u32 bytes);
void seq_reloc_field12(GuestContext& c, u32 scene);
void seq_scene_scan_flags(GuestContext& c, u32 scene, u32 out);
u32 seq_scene_world_item(GuestContext& c, u32 scene, u32 item_out);
u32 seq_find_point(GuestContext& c, u32 scene, s32 n, u32 dst);
u32 seq_any_scene_flag08_b1(GuestContext& c);

// ---- arena lending ----
void seq_mem_desc_init(GuestContext& c, u32 desc);
u32 seq_arena_lend(GuestContext& c, s32 bytes, u32 owner);
u32 seq_arena_lend_owner(GuestContext& c);
u32 seq_arena_lend_size(GuestContext& c);
void seq_arena_lend_return(GuestContext& c);
void seq_arena_lend_notify(GuestContext& c);

// ---- track set-up ----
void seq_track_clear(GuestContext& c, u32 track);
void seq_track_clear_rot(GuestContext& c, u32 track);
void seq_track_spline_alloc(GuestContext& c, u32 track, s32 kind);
void seq_track_init(GuestContext& c, u32 track, u32 count, u32 keys);
void seq_track_init_kind(GuestContext& c, u32 track, s32 kind, u32 count, u32 keys);
void seq_track_init_vec(GuestContext& c, u32 track, s32 kind, u32 count, u32 keys);

// ---- spline tracks ----
u32 seq_spline_construct(GuestContext& c, u32 block);
void seq_spline_build(GuestContext& c, u32 block, s32 count, u32 keys, f32 start_slope,
                      f32 end_slope);
void seq_spline_solve_xyz(GuestContext& c, u32 block, u32 knot_time, u32 keys, s32 count,
                          u32 second, f32 start_slope, f32 end_slope);
void seq_spline_solve(GuestContext& c, u32 block, u32 x, u32 y, s32 n, u32 d, u32 work,
                      f32 start_slope, f32 end_slope);
void seq_spline_eval(GuestContext& c, u32 dst, u32 block, f32 time);
void seq_track_play_spline(GuestContext& c, u32 track, f32 dt);

// ---- keyframe players ----
void seq_track_play_scalar(GuestContext& c, u32 track, f32 dt);
void seq_track_play_vec(GuestContext& c, u32 track, f32 dt);
void seq_track_play_rot(GuestContext& c, u32 track, f32 dt);
void seq_ease_apply(GuestContext& c, u32 track, u32 mode, u32 t_address);
u32 seq_track_poll_vec(GuestContext& c, u32 track, u32 dst);
u32 seq_track_poll_rot(GuestContext& c, u32 track, u32 dst);

// ---- shared steps (no guest entry of their own) ----
// The record after `record` in its chain, or 0 when its size is below the 4-byte header or the
// next header would leave the bytes that hold the record (its resource's, else its memory
// region's): the walk ends there instead of running on.
u32 seq_record_next(u32 record);
inline u16 seq_record_tag(u32 record) { return mem_load16(record + SEQREC_TAG); }

// ---- SeqSlot fields of the slot, camera and member code ----
constexpr u32 SEQSLOT_ARENA_BYTES = 12, SEQSLOT_ELAPSED = 16, SEQSLOT_WAIT = 20;
constexpr u32 SEQSLOT_RECORD = 24, SEQSLOT_SYNC = 28, SEQSLOT_OWNER = 32;
constexpr u32 SEQSLOT_TIME_RECORD = 36, SEQSLOT_ID = 40, SEQSLOT_PARENT = 44;
constexpr u32 SEQSLOT_PLACE_MODE = 48, SEQSLOT_PLACE_MATRIX = 64, SEQSLOT_PLACE_ITEM = 128;
constexpr u32 SEQSLOT_TRACKS = 132;  // the slot-track block
constexpr u32 SEQSLOT_TRACK_FADE = 132, SEQSLOT_TRACK_RENDER = 176, SEQSLOT_TRACK_SCALE = 220;
constexpr u32 SEQSLOT_TRACK_COLOR = 264, SEQSLOT_FADE = 308;
constexpr u32 SEQSLOT_FADE_VALUE = 160, SEQSLOT_RENDER_VALUE = 204, SEQSLOT_SCALE_VALUE = 248;
constexpr u32 SEQSLOT_COLOR_VALUE = 292, SEQSLOT_COLOR_CURRENT = 284;
constexpr u32 SEQSLOT_SCALE_MODE = 328, SEQSLOT_COLOR_MODE = 332;
constexpr u32 SEQSLOT_VIEW = 336;
constexpr u32 SEQSLOT_COUNT_L1 = 784, SEQSLOT_COUNT_L2 = 788, SEQSLOT_COUNT_L3 = 792;
constexpr u32 SEQSLOT_COUNT_L4 = 796, SEQSLOT_COUNT_L5 = 800;
constexpr u32 SEQSLOT_HEAD_L1 = 804, SEQSLOT_HEAD_L2 = 808, SEQSLOT_HEAD_L3 = 812;
constexpr u32 SEQSLOT_HEAD_L4 = 816, SEQSLOT_HEAD_L5 = 820;
constexpr u32 SEQSLOT_KEPT_STREAM = 836, SEQSLOT_LENGTH = 840;
constexpr s32 SEQ_KIND_FREE = 1;
// Flag byte A.
constexpr u8 SEQA_STREAM_NAME = 0x01, SEQA_MODULE = 0x02, SEQA_ASPECT = 0x04;
constexpr u8 SEQA_RENDER_TRACK = 0x10, SEQA_SCALE_TRACK = 0x20;
// Flag byte B.
constexpr u8 SEQB_RESET_ANIMS = 0x02, SEQB_PAUSE = 0x04, SEQB_SKIPPABLE = 0x08;


// ---- SeqView (the camera block at slot +336) ----
constexpr u32 SEQVIEW_POS = 0, SEQVIEW_POS_VALUE = 28, SEQVIEW_ROT = 44, SEQVIEW_ROT_VALUE = 72;
constexpr u32 SEQVIEW_FOV = 88, SEQVIEW_FOV_VALUE = 116, SEQVIEW_TARGET = 132;
constexpr u32 SEQVIEW_TARGET_VALUE = 160, SEQVIEW_PARAM = 176, SEQVIEW_PARAM_VALUE = 204;
constexpr u32 SEQVIEW_ITEM = 220, SEQVIEW_ORIENT = 224, SEQVIEW_FRAME = 240;
constexpr u32 SEQVIEW_SNAP = 304, SEQVIEW_SNAP_POS = 320, SEQVIEW_SNAP_ROT = 336;
constexpr u32 SEQVIEW_SNAP_ITEM = 352, SEQVIEW_PLACE_MODE = 356, SEQVIEW_PLACE_MATRIX = 368;
constexpr u32 SEQVIEW_PLACE_ITEM = 432;
constexpr f32 SEQ_DEFAULT_FOV = 45.0f;

// ---- list members: ids, links, tracks and placements ----
// List 2: world objects through the ObjectManager (192 bytes).
constexpr u32 SEQL2_ID = 0, SEQL2_HANDLE = 4, SEQL2_ITEM = 8, SEQL2_OBJECT_WORD = 12;
constexpr u32 SEQL2_POS = 16, SEQL2_POS_VALUE = 44, SEQL2_ROT = 60, SEQL2_ROT_VALUE = 88;
constexpr u32 SEQL2_PLACE_MODE = 104, SEQL2_PLACE_MATRIX = 112, SEQL2_PLACE_ITEM = 176;
constexpr u32 SEQL2_NEXT = 180, SEQL2_BYTES = 192;
// List 4: lights (240 bytes).
constexpr u32 SEQL4_ID = 0, SEQL4_LIGHT = 4, SEQL4_ITEM = 8, SEQL4_POS = 12;
constexpr u32 SEQL4_POS_VALUE = 40, SEQL4_COLOR = 56, SEQL4_COLOR_VALUE = 84;
constexpr u32 SEQL4_RANGE = 100, SEQL4_RANGE_VALUE = 128, SEQL4_PLACE_MODE = 144;
constexpr u32 SEQL4_PLACE_MATRIX = 160, SEQL4_PLACE_ITEM = 224, SEQL4_NEXT = 228;
constexpr u32 SEQL4_BYTES = 240;
// LightDesc fields the switch record writes.
constexpr u32 LDESC_POSITION = 0, LDESC_WORD16 = 16, LDESC_COLOR = 20, LDESC_INTENSITY = 32;
constexpr u32 LDESC_RANGE = 44, LDESC_WORD60 = 60, LDESC_BYTES = 64;
// Lists 3 and 5 share the object, track and placement layout (256 bytes).
constexpr u32 SEQL3_ID = 0, SEQL3_ITEM = 4, SEQL3_OBJECT = 8, SEQL3_FOUND = 12, SEQL3_POS = 16;
constexpr u32 SEQL3_POS_VALUE = 44, SEQL3_ROT = 60, SEQL3_ROT_VALUE = 88;
constexpr u32 SEQL3_PART_COUNT = 104, SEQL3_PARTS = 108, SEQL3_RESTORE = 112;
constexpr u32 SEQL3_RESTORE_POS = 128, SEQL3_RESTORE_ROT = 144, SEQL3_RESTORE_ITEM = 160;
constexpr u32 SEQL3_RESTORE_INDEX = 162, SEQL3_PLACE_MODE = 164, SEQL3_PLACE_MATRIX = 176;
constexpr u32 SEQL3_PLACE_ITEM = 240, SEQL3_NEXT = 244, SEQL3_BYTES = 256;
// A list-3 part entry: its position and rotation tracks and whether each one runs.
constexpr u32 SEQL3_PART_BYTES = 92, SEQL3P_POS = 0, SEQL3P_ROT = 44, SEQL3P_ROT_VALUE = 72;
constexpr u32 SEQL3P_POS_ON = 88, SEQL3P_ROT_ON = 89;
// List 1 (640 bytes): the fields other lists' code touches; the rest in the list-1 sources.
constexpr u32 SEQL1_ID = 20, SEQL1_NEXT = 628, SEQL1_BYTES = 640;

// Placement modes: 2 transforms the owner's values through its placement matrix.
constexpr s32 SEQ_PLACE_MAPPED = 2;

// ---- scene slot table, module start, reset and whole-scene queries ----
void seq_module_init(GuestContext& c, s32 arg);
void seq_table_clear(GuestContext& c);
void seq_slot_init(GuestContext& c, u32 slot, s32 arg);
void seq_module_reset(GuestContext& c);
s32 seq_count_kind1(GuestContext& c);
u32 seq_many_kind1(GuestContext& c);
u32 seq_any_scene_flag08(GuestContext& c);
f32 seq_min_fade_level(GuestContext& c);
u32 seq_input_locked(GuestContext& c);
u32 seq_input_free(GuestContext& c);
u32 seq_slot_world_item(GuestContext& c, u32 slot, u32 item);
void seq_enter_scene_world_item(GuestContext& c, u32 request);
f32 seq_scene_length(GuestContext& c, u32 slot);

// ---- placement transforms (out, owner, in) ----
void seq_view_place_point(GuestContext& c, u32 out, u32 view, u32 in);
void seq_view_place_quat(GuestContext& c, u32 out, u32 view, u32 in);
void seq_l2_place_point(GuestContext& c, u32 out, u32 member, u32 in);
void seq_l2_place_quat(GuestContext& c, u32 out, u32 member, u32 in);
void seq_l3_place_point(GuestContext& c, u32 out, u32 member, u32 in);
void seq_l3_place_quat(GuestContext& c, u32 out, u32 member, u32 in);
void seq_l4_place_point(GuestContext& c, u32 out, u32 member, u32 in);
void seq_l5_place_point(GuestContext& c, u32 out, u32 member, u32 in);
void seq_l5_place_quat(GuestContext& c, u32 out, u32 member, u32 in);

// ---- member lookup by id ----
u32 seq_find_list1(GuestContext& c, u32 slot, s32 id);
u32 seq_find_list2(GuestContext& c, u32 slot, s32 id);
u32 seq_find_list3(GuestContext& c, u32 slot, s32 id);
u32 seq_find_list4(GuestContext& c, u32 slot, s32 id);
u32 seq_find_list5(GuestContext& c, u32 slot, s32 id);

// ---- scene camera ----
void seq_view_update(GuestContext& c, u32 view, f32 dt);
void seq_view_seek(GuestContext& c, u32 view);
void seq_camera_position(GuestContext& c, u32 out);
void seq_camera_rotation(GuestContext& c, u32 out);
f32 seq_camera_fov(GuestContext& c);
f32 seq_camera_param(GuestContext& c);

// ---- slot tracks ----
void seq_slot_tracks_update(GuestContext& c, u32 block, f32 dt);
void seq_rec_slot_track132(GuestContext& c, u32 slot, u32 record);

// ---- list 2 and list 4 ----
void seq_l2_create(GuestContext& c, u32 slot);
void seq_l2_show(GuestContext& c, u32 slot);
void seq_l2_load_pos_track(GuestContext& c, u32 slot);
void seq_l2_load_rot_track(GuestContext& c, u32 slot);
void seq_l2_update(GuestContext& c, u32 member, f32 dt);
void seq_l4_create(GuestContext& c, u32 slot);
void seq_l4_switch(GuestContext& c, u32 slot);
void seq_l4_load_pos_track(GuestContext& c, u32 slot);
void seq_l4_load_color_track(GuestContext& c, u32 slot);
void seq_l4_load_range_track(GuestContext& c, u32 slot);
u32 seq_l4_lookup(GuestContext& c, u32 slot);
void seq_l4_update(GuestContext& c, u32 member, f32 dt);

// ---- scene start, record interpreter, per-frame driver, stream, teardown, resets ----
// SeqStartRequest (100 bytes, read only).
constexpr u32 SEQREQ_FLAGS = 0, SEQREQ_SCENE = 8, SEQREQ_OWNER = 12, SEQREQ_TIME_RECORD = 16;
constexpr u32 SEQREQ_ID = 20, SEQREQ_PARENT = 24, SEQREQ_PLACE_MODE = 28;
constexpr u32 SEQREQ_PLACE_MATRIX = 32, SEQREQ_PLACE_ITEM = 96;
constexpr u8 SEQREQ_RESET_ANIMS = 0x01, SEQREQ_SKIPPABLE = 0x02;
// The time record a starter may give: its words set at start.
constexpr u32 SEQTIME_ACTIVE = 32, SEQTIME_VALUE = 36;
// SeqRecordHandler table (guest data): tag, this-adjustment, index, function or table field.
constexpr u32 SEQ_HANDLERS = 0x380c30, SEQ_HANDLER_COUNT = 75, SEQHND_BYTES = 16;
constexpr u32 SEQHND_TAG = 0, SEQHND_ADJUST = 4, SEQHND_INDEX = 8, SEQHND_TARGET = 12;
// Game state the start and the teardown touch.
constexpr u32 SEQ_ASPECT_MODE = 0x3999e8, SEQ_PAD_OBJECT = 0x3ce450;
constexpr u32 SEQ_TIMER_PAUSE_A = 0x399934, SEQ_TIMER_PAUSE_B = 0x399938;
constexpr u32 SEQ_APP_OBJECT = 0x399b8c, SEQ_APP_SLOT_FRAME = 36;
constexpr u32 SEQ_EVENT_ENDED = 0x381108, SEQ_EVENT_RESET = 0x381120;
constexpr u32 SEQ_EVENT_TABLE = 0x395410, SEQ_EVENT_BYTES = 32;
// The class table of the message a list-1 message record sends its member's object (code 10).
constexpr u32 L1R_MSG_TABLE = 0x395130;
constexpr f32 SEQ_SKIP_AFTER_MS = 3000.0f;
// Stream states acted on.
constexpr s16 SEQ_STREAM_FAILED = 1, SEQ_STREAM_GONE = 2, SEQ_STREAM_LOADING = 3;
constexpr s16 SEQ_STREAM_READY = 4;
// List-1 member fields the driver and the teardown touch, and its flag bits.
constexpr u32 SEQL1_FLAGS = 0, SEQL1_WEIGHT = 4, SEQL1_WORD8 = 8, SEQL1_OBJECT = 32;
constexpr u32 SEQL1_FOUND = 36, SEQL1_WORD40 = 40, SEQL1_MOTION = 272, SEQL1_MODEL = 372;
constexpr u32 SEQL1_START_POSE = 384, SEQL1_ATTACH = 444, SEQL1_ATTACH_BYTES = 12;
constexpr u32 SEQL1_ATTACH_COUNT = 8, SEQL1_EFFECT = 540;
constexpr u32 SEQL1F_LIVE = 1u << 0, SEQL1F_SWITCH = 1u << 3, SEQL1F_COMP = 1u << 4;
constexpr u32 SEQL1F_PART = 1u << 5, SEQL1F_HELD = 1u << 21;
constexpr u32 SEQL1_EFFECT_SLOT = 192;  // the effect node's draw-module slot, -1 = none
// The rest of the list-1 member: target fade times (seconds), object key, the tracks (A
// position, B rotation, C model target, D component vector, E component scalar), the start
// pose, the copied scene placement.
constexpr u32 SEQL1_FADE_IN = 12, SEQL1_FADE_OUT = 16, SEQL1_KEY = 24, SEQL1_ITEM = 28;
constexpr u32 SEQL1_TRACK_A = 44, SEQL1_TRACK_B = 88, SEQL1_TRACK_C = 132, SEQL1_TRACK_D = 176;
constexpr u32 SEQL1_TRACK_E = 220, SEQL1_START_POS = 400, SEQL1_START_ROT = 416;
constexpr u32 SEQL1_START_ITEM = 432, SEQL1_START_ANIM = 434, SEQL1_START_WORD1 = 436;
constexpr u32 SEQL1_START_WORD2 = 440, SEQL1_PARENT = 544, SEQL1_PLACE_MODE = 548;
constexpr u32 SEQL1_PLACE_MATRIX = 560, SEQL1_PLACE_ITEM = 624;
constexpr u32 SEQL1_MOTION_OBJECT = 368;  // the motion block's object and model words
// Flag word: bits 1 and 2 go to the walk, the five modes are 3-bit fields.
constexpr u32 SEQL1F_WALK_ANIM = 1u << 1, SEQL1F_WALK_FLAG = 1u << 2;
constexpr u32 SEQL1F_MODE_A = 6, SEQL1F_MODE_B = 9, SEQL1F_MODE_C = 12, SEQL1F_MODE_D = 15;
constexpr u32 SEQL1F_MODE_E = 18;
constexpr u32 SEQL1_MODE_IDLE = 1, SEQL1_MODE_TRACK = 2, SEQL1_MODE_STEER = 3;
inline u32 seq_l1_mode(u32 flags, u32 shift) { return (flags >> shift) & 7; }
inline u32 seq_l1_with_mode(u32 flags, u32 shift, u32 mode) {
  return (flags & ~(7u << shift)) | (mode << shift);
}
// SeqL1Attachment: state, the thing held, the model list it hangs at.
constexpr u32 SEQL1A_STATE = 0, SEQL1A_VALUE = 4, SEQL1A_KEY = 8;
constexpr u32 SEQL1A_FREE = 0, SEQL1A_OBJECT = 1, SEQL1A_WORLD = 2, SEQL1A_MEMBER = 3;
// The effect node: a game object with its own table, its draw slot's value and timer.
constexpr u32 SEQL1_NODE_BYTES = 208, SEQL1_NODE_TABLE = 0x395140;
constexpr u32 SEQL1_NODE_VALUE = 196, SEQL1_NODE_TIMER = 200;
// The model object's game object, and the component-2 record the pooled-record setters take.
constexpr u32 SEQ_MODEL_GAME_OBJECT = 96, SEQ_COMP2_KEY = 2, SEQ_COMP2_RECORD = 32;
// The format the sequencer names a created list-1 object with (its id).
constexpr u32 SEQL1_NAME_FORMAT = 0x381138;

u32 seq_scene_setup(GuestContext& c, u32 request);
void seq_slot_run_records(GuestContext& c, u32 slot, f32 dt);
void seq_frame_update(GuestContext& c, f32 dt);
void seq_slot_update_objects(GuestContext& c, u32 slot, f32 dt);
void seq_frame_screen_effects(GuestContext& c);
void seq_frame_time_records(GuestContext& c);
void seq_stream_preload(GuestContext& c, u32 scene);
void seq_stream_preload_wait(GuestContext& c, u32 scene);
void seq_slot_teardown(GuestContext& c, u32 slot, u32 ended);
void model_obj_set_flag_bit1(GuestContext& c, u32 obj, u32 value);
void seq_l3_update(GuestContext& c, u32 member, f32 dt);
void seq_l3_seek(GuestContext& c, u32 member);
void seq_l5_update(GuestContext& c, u32 member, f32 dt);
void seq_l5_seek(GuestContext& c, u32 member);
void seq_l1_create(GuestContext& c, u32 slot);
void seq_l1_place_point(GuestContext& c, u32 out, u32 member, u32 in);
void seq_l1_place_quat(GuestContext& c, u32 out, u32 member, u32 in);
void seq_l1_update(GuestContext& c, u32 member, f32 dt);
void seq_l1_seek(GuestContext& c, u32 member);
void seq_l1_attach_object(GuestContext& c, u32 slot);
void seq_l1_attach_world_object(GuestContext& c, u32 slot);
void seq_l1_attach_member(GuestContext& c, u32 slot);
void seq_l1_effect_slot(GuestContext& c, u32 slot);
// List-1 record loaders: tracks, walks, animations, start pose, properties, sound, messages.
void seq_l1_load_pos_track(GuestContext& c, u32 slot);
void seq_l1_load_rot_track(GuestContext& c, u32 slot);
void seq_l1_load_walk(GuestContext& c, u32 slot);
void seq_l1_load_turn(GuestContext& c, u32 slot);
void seq_l1_load_target_track(GuestContext& c, u32 slot);
void seq_l1_load_comp_track(GuestContext& c, u32 slot);
void seq_l1_load_scalar_track(GuestContext& c, u32 slot);
void seq_l1_play_anim(GuestContext& c, u32 slot);
void seq_l1_set_start_pose(GuestContext& c, u32 slot);
void seq_l1_set_anim_res(GuestContext& c, u32 slot);
void seq_l1_apply_part(GuestContext& c, u32 slot);
void seq_l1_sound(GuestContext& c, u32 slot);
u32 seq_l1_lookup(GuestContext& c, u32 slot);
void seq_l1_model_switch(GuestContext& c, u32 slot);
void seq_l1_model_flag_bit2(GuestContext& c, u32 slot);
void seq_l1_comp_flag68(GuestContext& c, u32 slot);
void seq_l1_comp_flag69(GuestContext& c, u32 slot);
void seq_l1_comp_flag69_all(GuestContext& c, u32 slot);
void seq_l1_model_comp_flag71(GuestContext& c, u32 slot);
void seq_l1_palette(GuestContext& c, u32 slot);
void seq_l1_manager_flag(GuestContext& c, u32 slot);
void seq_l1_send_message(GuestContext& c, u32 slot);
u32 model_obj_get_flag_bit1(GuestContext& c, u32 model);
// Slot camera, sound and manager records.
void seq_rec_play_sound(GuestContext& c, u32 slot);
void seq_rec_cam_path(GuestContext& c, u32 slot);
void seq_rec_cam_rot(GuestContext& c, u32 slot);
void seq_rec_cam_fov(GuestContext& c, u32 slot);
void seq_rec_cam_target(GuestContext& c, u32 slot);
u32 seq_rec_manager_call(GuestContext& c, u32 slot);
void seq_rec_cam_param(GuestContext& c, u32 slot);
void seq_rec_cam_snapshot(GuestContext& c, u32 slot);
// List-3 record loaders.
void seq_l3_create(GuestContext& c, u32 slot);
void seq_l3_load_pos_track(GuestContext& c, u32 slot);
void seq_l3_load_rot_track(GuestContext& c, u32 slot);
u32 seq_l3_lookup(GuestContext& c, u32 slot);
void seq_l3_load_part_pos_track(GuestContext& c, u32 slot);
void seq_l3_load_part_rot_track(GuestContext& c, u32 slot);
void seq_l3_set_comp2_flag(GuestContext& c, u32 slot);
void seq_l3_object_command(GuestContext& c, u32 slot);
void seq_l3_switch(GuestContext& c, u32 slot);
void seq_l3_set_restore_pose(GuestContext& c, u32 slot);
void seq_l3_set_restore_index(GuestContext& c, u32 slot);
void seq_reset_all(GuestContext& c);
void seq_reset_by_scene(GuestContext& c, u32 scene);
void seq_reset_by_owner(GuestContext& c, u32 owner);
void seq_reset_by_id(GuestContext& c, u32 id);
// Ends the scenes started under an object's name (+12), keyed by its hash (name_hash_of). An
// object with no name (0) started none under it: nothing ends.
void seq_reset_named(GuestContext& c, u32 name);
void seq_skip_skippable(GuestContext& c);
void seq_slot_skip(GuestContext& c, u32 slot);
u32 seq_skippable_running(GuestContext& c);
f32 seq_elapsed_seconds(GuestContext& c, u32 id);
f32 seq_length_seconds(GuestContext& c, u32 id);
// The handler table's entry for `tag` called with (slot + adjustment, record, tag); false when
// no entry holds the tag.
bool seq_dispatch_record(GuestContext& c, u32 slot, u32 record, u32 tag);
// The stream-name record: opens the named stream unless it is the current one.
void seq_stream_name_record(GuestContext& c, u32 record);
// The sync check at the start of a frame of a slot whose stream-sync byte is set.
void seq_stream_sync(GuestContext& c, u32 slot);

// ---- shared steps of the slot and member code (no guest entry of their own) ----
// The slot table and its count for a whole-table walk: 0 slots when there is no table, at
// most 16.
s32 seq_table_slots(u32& table);
// The slot at index i of the table when it is running, else 0.
inline u32 seq_running_slot(u32 table, s32 i) {
  const u32 slot = table + SEQSLOT_BYTES * u32(i);
  return s32(mem_load32(slot + SEQSLOT_KIND)) == SEQ_KIND_SCENE ? slot : 0;
}
// The camera block cleared: no keys, the default field of view, no world item, identity frame.
void seq_view_clear(GuestContext& c, u32 view);
// The scene arena bracket: selects it for heap allocations, then deselects it and charges the
// bytes used since the last accounting to the slot.
void seq_arena_open(GuestContext& c);
void seq_arena_close(GuestContext& c, u32 slot);
// A member of `bytes` from the scene arena, pushed in front of the slot's list (head word at
// slot + head, link at member + next); 0 when the arena is full.
u32 seq_arena_push_member(GuestContext& c, u32 slot, u32 bytes, u32 head, u32 next);
// out = r3 + r0 in.x + r1 in.y + r2 in.z of `matrix` (all four lanes, through ACC in that
// order, on VU0 vf1 to vf3): a point through a row-vector matrix.
void seq_point_through(GuestContext& c, u32 out, u32 matrix, u32 in);
// 1 when the slot is running and drives the camera (its scene's byte +24 or module mode).
bool seq_slot_is_camera_source(u32 slot);
// Copies `bytes` (a multiple of 4) word by word.
inline void seq_copy_words(u32 to, u32 from, u32 bytes) {
  for (u32 i = 0; i < bytes; i += 4) mem_store32(to + i, mem_load32(from + i));
}
// (x, y, z of the vector at `from`, 0) at `to`.
inline void seq_xyz0(u32 to, u32 from) {
  seq_copy_words(to, from, 12);
  mem_store32(to + 12, 0);
}
// The position-keys record of lists 2 and 4 at slot +24: the track's curve buffer (kind 6) from
// the arena, the world item (by name unless the scene is placed) and the keys.
void seq_load_pos_keys(GuestContext& c, u32 slot, u32 track, u32 item_word);
// A stored pose put back on a game object: position, the Euler angles of the quaternion, the
// pose notification, then the world item (the s16 at `item`).
void seq_restore_object_pose(GuestContext& c, u32 obj, u32 pos, u32 quat, u32 item);
// Copies one quadword.
inline void seq_copy_qword(u32 dst, u32 src) {
  alignas(16) u8 q[16];
  mem_load128(q, src);
  mem_store128(dst, q);
}
// The ObjectManager's operation at `slot` (the word its table holds there), or 0 with one "[seq]"
// line: the host word is 0 until the front end's start mode names the host, and a host whose
// table or operation word is 0 names no operation.
u32 seq_manager_op(u32 slot);
// The ObjectManager's operation at `slot`, with the manager in a0. Without it nothing is called
// and the answer is 0: no object found, made, resolved or keyed.
template <typename R = void, typename... A>
inline R seq_manager_call(GuestContext& c, u32 slot, A... args) {
  const u32 op = seq_manager_op(slot);
  if (op == 0) return R();
  return ps2_invoke<R>(c, op, mem_load32(SEQ_MANAGER), args...);
}

// ---- setting records, actor records, the scene mover and object operations ----
// Host operations (byte offsets in the table of the object at SEQ_MANAGER).
constexpr u32 SEQ_HOST_OP_RUMBLE = 36, SEQ_HOST_OP_PROBE = 48, SEQ_HOST_OP_FX_A = 152;
constexpr u32 SEQ_HOST_OP_FX_B = 156, SEQ_HOST_OP_ACTOR_FIND = 160, SEQ_HOST_OP_ACTOR_CREATE = 164;
constexpr u32 SEQ_HOST_OP_ACTOR_ANNOUNCE = 172;
// Script functions of the scene owner that the two event records call.
constexpr u32 SEQ_SCRIPT_EVENT_A = 0x381160, SEQ_SCRIPT_EVENT_B = 0x381180;
void seq_rec_slot_track176(GuestContext& c, u32 slot, u32 record);
void seq_rec_time_scale_track(GuestContext& c, u32 slot, u32 record);
void seq_rec_overlay_color_track(GuestContext& c, u32 slot, u32 record);
void seq_rec_host_switch(GuestContext& c, u32 slot, u32 record);
void seq_rec_dtype_flag(GuestContext& c, u32 slot, u32 record);
void seq_rec_render_e(GuestContext& c, u32 slot, u32 record);
void seq_rec_render_n(GuestContext& c, u32 slot, u32 record);
void seq_rec_host_op9(GuestContext& c, u32 slot, u32 record);
void seq_rec_script_event_a(GuestContext& c, u32 slot, u32 record);
void seq_rec_script_event_b(GuestContext& c, u32 slot, u32 record);
// SeqMover (at +272 of a list-1 member).
constexpr u32 SEQMOV_TARGET = 0, SEQMOV_CURRENT = 16, SEQMOV_TURNING = 32, SEQMOV_TURN_RATE = 36;
constexpr u32 SEQMOV_WALK_TARGET = 48, SEQMOV_WALK_ANIM = 64, SEQMOV_OBJECT = 96;
constexpr u32 SEQMOV_MODEL = 100, SEQMOV_WALKING = 104, SEQMOV_GROUND = 105;
void seq_mover_init(GuestContext& c, u32 mover, u32 object, u32 model);
void seq_mover_set_position(GuestContext& c, u32 mover, u32 point, u32 notify);
void seq_mover_walk_to(GuestContext& c, u32 mover, u32 target, u32 mode, u32 ground, s32 anim,
                       f32 rate);
void seq_mover_aim(GuestContext& c, u32 mover, u32 q);
void seq_mover_turn_step(GuestContext& c, u32 mover, s32 ms);
void seq_mover_set_rotation(GuestContext& c, u32 mover, u32 q, u32 notify);
void seq_mover_stop(GuestContext& c, u32 mover, u32 anim, u32 set, u32 start, u32 blend, u32 loop,
                    f32 rate);
void seq_mover_update(GuestContext& c, u32 mover, s32 ms);
void seq_probe_item_surface(GuestContext& c, u32 start, u32 end, u32 item);
void seq_obj_add_m_segment(GuestContext& c, u32 object);
// List-5 actor records (the actors share the list-3 member layout, SEQL3_*).
void seq_rec_actor_create(GuestContext& c, u32 slot);
void seq_rec_actor_path(GuestContext& c, u32 slot);
void seq_rec_actor_turn(GuestContext& c, u32 slot);
void seq_rec_actor_element(GuestContext& c, u32 slot);
void seq_rec_actor_final_pose(GuestContext& c, u32 slot);

}  // namespace guest
