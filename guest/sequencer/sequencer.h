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
constexpr u32 SEQ_RETURN_NOTICE_NAME = 0x3811a8;  // script function asked of the owner
constexpr u32 SEQ_OWNER_INSTANCE = 196;          // the owner's ScriptInstance word

// ---- SeqSlot (848 bytes) ----
constexpr u32 SEQSLOT_FLAGS_A = 0, SEQSLOT_FLAGS_B = 1, SEQSLOT_KIND = 8, SEQSLOT_BYTES = 848;
constexpr s32 SEQ_KIND_SCENE = 3;
constexpr u8 SEQA_TAKEOVER = 0x08;  // flag byte A, bit 3
constexpr u8 SEQB_HOLD = 0x01;      // flag byte B, bit 0

// ---- SeqScene and its record chain ----
constexpr u32 SEQSCENE_RECORDS = 12, SEQSCENE_WORLD_ITEM = 24, SEQSCENE_FLAG25 = 25;
constexpr u32 SEQREC_SIZE = 0, SEQREC_TAG = 2, SEQREC_BODY = 4;
constexpr u16 SEQTAG_END = 256, SEQTAG_SOUND = 263, SEQTAG_WORLD_ITEM = 512, SEQTAG_POINT = 768;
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
// next header would leave the memory region: the walk ends there instead of running on.
u32 seq_record_next(u32 record);
inline u16 seq_record_tag(u32 record) { return mem_load16(record + SEQREC_TAG); }

}  // namespace guest
