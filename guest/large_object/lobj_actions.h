// What a large object does towards others and itself beyond its update: the paired action's
// participant and path checks, the melee hit query of one strike, the target, side and range
// tests with the aim point and linked object, the kind-object spawn with its aim matrix,
// suspend and resume with the ground snap, light choice and animation fan-out, the drawing with
// the players' target markers, and the small methods, flag tests, contact cue and relay command
// handlers. Record layouts are field offsets; every function is also a guest entry.
#pragma once
#include "guest/large_object/large_object.h"

namespace guest {

// ---- LargeObject fields used here (beyond large_object.h) ----
constexpr u32 LOACT_HEADING = 136, LOACT_HEALTH = 1328, LOACT_SPAWN_PERMIT_ARG = 1364;
constexpr u32 LOACT_LIGHT_MASK = 1820, LOACT_SPAWN_RANGE = 1844, LOACT_AIM_POINT = 2288;
// Flag bits of the flag bytes +488..+495 read or written here.
constexpr u8 LOACT_F488_LINKED_GONE = 0x20;     // read on the linked object
constexpr u8 LOACT_F489_NO_CONTROLLED = 0x08;   // not against controlled objects while inactive
constexpr u8 LOACT_F489_NO_OTHERS = 0x10;       // not against the others while inactive
constexpr u8 LOACT_F490_MAY_TARGET = 0x01, LOACT_F490_BIT1 = 0x02;
constexpr u8 LOACT_F492_TRACKED_LINK = 0x08, LOACT_F492_TAKE_CONTROLLED = 0x80;
constexpr u8 LOACT_F493_AIM_POINT = 0x04;
constexpr u8 LOACT_F494_TRACKED_SPAWN = 0x04, LOACT_F494_OUT_OF_SET = 0x10;
constexpr u8 LOACT_F495_DRAWN = 0x10;
// Operations of the object's table (+24), by byte offset.
constexpr u32 LOACT_SLOT_OTHER_ACCEPT = 68, LOACT_SLOT_OTHER_ALLOWS = 128, LOACT_SLOT_OTHER_REFUSES = 292;
constexpr u32 LOACT_SLOT_FLAG_VALUE = 96, LOACT_SLOT_SPAWN_PERMIT = 180, LOACT_SLOT_TARGET = 196;
constexpr u32 LOACT_SLOT_DEF_OVERRIDE = 312, LOACT_SLOT_ATTACH_FACTOR = 328;
constexpr u32 LOACT_SLOT_STATE17_FACTOR = 336, LOACT_SLOT_SECOND_RANGE = 404;
constexpr u32 LOACT_SLOT_DRAW_EXTRA = 472, LOACT_SLOT_KIND_RELEASE = 72;
// Operations of the model object (table at its +0).
constexpr u32 LOACT_MODEL_SLOT_DRAW = 28, LOACT_MODEL_SLOT_RESUME = 84;
// The state machine's record chain: machine +4 -> record, record +16 -> the state word.
constexpr u32 LOACT_RUNNER_RECORD = 4, LOACT_RUNNER_STATE_WORD = 16;

// ---- PairRecord lists and time window (the record is named in lobj_secondary.h) ----
constexpr u32 PAIRREC_ALLOWED = 108, PAIRREC_ALLOWED_COUNT = 140;
constexpr u32 PAIRREC_EXCLUDED = 144, PAIRREC_EXCLUDED_COUNT = 176;
constexpr u32 PAIRREC_REQUIRED = 216, PAIRREC_REQUIRED_COUNT = 248;
constexpr u32 PAIRREC_FORBIDDEN = 252, PAIRREC_FORBIDDEN_COUNT = 284;
constexpr u32 PAIRREC_WINDOW_START = 288, PAIRREC_WINDOW_END = 292;
constexpr s32 PAIRREC_ANY = -1;

// ---- melee strike: attack record (category 3) words, the attachment's modifier ----
constexpr u32 LOMELEE_FLAGS = 44, LOMELEE_RADIUS = 48, LOMELEE_DAMAGE = 52, LOMELEE_OFFSET = 56;
constexpr u32 LOMELEE_PASSED = 128;
constexpr u32 LOMELEE_ACTIVE = 553, LOMELEE_MODIFIER = 208, LOMELEE_MOD_FACTOR = 40;
constexpr u32 LOMELEE_MOD_FLAGS = 44, LOMELEE_ORIGIN_COMPONENT = 5, LOMELEE_STATE_CODE = 17;
constexpr u32 LOMELEE_MASK = 0x88f;
constexpr f32 LOMELEE_HEIGHT = 5.0f;
// The hit message (code 14, 60 bytes).
constexpr u32 LOHIT_TABLE = 0x393c30, LOHIT_CODE = 14, LOHIT_BYTES = 60, LOHIT_SENDER = 32;
constexpr u32 LOHIT_ORIGIN = 36, LOHIT_SIDE = 40, LOHIT_DAMAGE = 44, LOHIT_RECORD = 48;
constexpr u32 LOHIT_FLAGS = 52, LOHIT_PASSED = 56, LOHIT_BEHIND = 0x400;

// ---- the path check's collision categories ----
constexpr u32 LOPATH_BODY_BASE = 8, LOPATH_TRI_BASE = 160, LOPATH_BODY_REGISTERED = 0x10100;
constexpr u32 LOPATH_BODY_CONTROLLED = 0x8100, LOPATH_TRI_PLAYER = 0x2000;
constexpr u32 LOPATH_BODY_SIDE1 = 0x4000, LOPATH_BODY_OTHER = 0x40;

// ---- target tests: classes and the option byte ----
constexpr u32 LOACT_CLASS_PUSH = 0x36e6a0, LOACT_CLASS_DRIVER = 0x369390;
constexpr u32 LOACT_CLASS_ST51 = 0x38a630, LOACT_CLASS_PROP = 0x36f718;
constexpr u32 LOACT_PROP_ANSWER = 422, LOACT_DEF_LINK_CHECK = 336;

// ---- kind-object spawn ----
constexpr u32 LOSPAWN_DEF_ID = 0, LOSPAWN_DEF_KIND = 36, LOSPAWN_DEF_NEEDS_PERMIT = 88;
constexpr u32 LOSPAWN_SLOT_LIST = 564, LOSPAWN_SLOT_TABLE = 220, LOSPAWN_SLOT_SCALE_RECORD = 208;
constexpr u32 LOSPAWN_SCALE = 36, LOSPAWN_PART_VALUE = 192, LOSPAWN_TABLE_KEY = 2002;
constexpr u32 LOSPAWN_DEF_TIMER = 476, LOSPAWN_NAMED_FACTOR = 96, LOSPAWN_NAMED_SECOND = 104;
constexpr u32 LOSPAWN_NAMED_NAME = 4, LOSPAWN_PROFILE_OPEN = 18, LOSPAWN_PROFILE_NAMED = 22;
constexpr u32 LOSPAWN_PROFILE_NAME = 0x36efe0;
constexpr f32 LOSPAWN_RANGE = 2000.0f, LOSPAWN_AIM_AHEAD = 2.0f;

// ---- suspend, resume, ground snap ----
constexpr u32 LOACT_SET_COMPONENT = 12, LOACT_SNAP_TRI_INCLUDE = 0x2f5f;
constexpr u32 LOACT_VOLUME_RECORD = 32;

// ---- drawing and target markers ----
constexpr u32 LOMARK_PLAYER_RECORD = 4784, LOMARK_HIGHLIGHT = 385, LOMARK_CONDITION = 152;
constexpr u32 LOMARK_TRI_EXCLUDE = 0xffffffdf, LOMARK_TRI_INCLUDE = 32;
constexpr f32 LOMARK_RANGE_SQ = 900.0f, LOMARK_LIFT = 0.04f, LOMARK_LIFT_SECOND = 0.02f;

// ---- relay command handlers and the contact cue ----
constexpr u32 LORELAY_TARGET_RECORD = 4, LORELAY_TARGET_OBJECT = 8, LORELAY_BONE_WORD = 24;
constexpr u32 LOACT_CUE_CLASS = 188, LOACT_CUE_CASES = 0x36eff0, LOACT_CUE_CASE_COUNT = 12;

// Paired action participant and path checks.
u32 lobj_pair_participant_ok(GuestContext& c, u32 object, u32 record);
u32 lobj_pair_path_clear(GuestContext& c, u32 object, u32 from, u32 to, f32 radius, f32 height);
// Melee hit query.
void lobj_melee_hit_query(GuestContext& c, u32 object, u32 attack, u32 mode);
// Target, side and range tests.
u32 lobj_target_test(GuestContext& c, u32 self, u32 other);
u32 lobj_targetable_test(GuestContext& c, u32 self, u32 other);
u32 lobj_point_in_cone(GuestContext& c, u32 object, u32 point, f32 facing, f32 range, f32 height,
                       f32 width);
void lobj_set_aim_point(GuestContext& c, u32 object, u32 point);
u32 lobj_get_aim_point(GuestContext& c, u32 object, u32 out);
void lobj_set_linked_object(GuestContext& c, u32 object, u32 other);
u32 lobj_get_linked_object(GuestContext& c, u32 object);
// Kind-object spawn and aim matrix.
void lobj_spawn_kind_object(GuestContext& c, u32 object, u32 definition, u32 attach_id);
void lobj_aim_matrix(GuestContext& c, u32 out, u32 object, u32 bone);
u32 lobj_find_attach_slot(GuestContext& c, u32 object, u32 id);
// Suspend and resume, ground snap, light choice and animation fan-out.
s32 lobj_model_rec1840_query(GuestContext& c, u32 object);
void lobj_play_anim(GuestContext& c, u32 object, s32 anim, s32 a2, s32 a3, u8 t0, s32 t1, s32 t2,
                    f32 rate);
void lobj_pick_lights(GuestContext& c, u32 object, u32 list);
void lobj_suspend(GuestContext& c, u32 object, u32 flag);
void lobj_resume(GuestContext& c, u32 object);
// The suspended bits set or cleared by the state's low bit, the marker timer cleared, and the
// attachments told (through their disable or enable operation); the word is not read.
void lobj_set_suspended(GuestContext& c, u32 object, u32 word, u32 state);
// While the object is enabled, each of its six attachments' operation at `slot` (its enable or
// disable), as resuming and suspending tell them.
void lobj_attachments_tell(GuestContext& c, u32 object, u32 slot);
void lobj_snap_to_ground(GuestContext& c, u32 object);
// Drawing and target markers.
void lobj_draw(GuestContext& c, u32 object, u32 a1, u32 a2);
void lobj_draw_target_markers(GuestContext& c, u32 object, u32 a1, u32 a2);
// Small methods, flag tests, contact cue and relay command handlers.
void lobj_set_word2336(GuestContext& c, u32 object, u32 value);
u32 lobj_get_word2336(GuestContext& c, u32 object);
void lobj_clear_byte100(GuestContext& c, u32 object);
void lobj_set_flag490_bit0(GuestContext& c, u32 object, u32 value);
void lobj_set_flag490_bit1(GuestContext& c, u32 object, u32 value);
f32 lobj_get_f2228(GuestContext& c, u32 object);
void lobj_set_word2264(GuestContext& c, u32 object, u32 value);
u32 lobj_get_word2276(GuestContext& c, u32 object);
u32 lobj_flag489_bit3_if_inactive(GuestContext& c, u32 object);
u32 lobj_flag489_bit4_if_inactive(GuestContext& c, u32 object);
void lobj_request_cue_against(GuestContext& c, u32 a, u32 b);
u32 lobj_cmd_switch_effect14(GuestContext& c, u32 command, u32 target);
u32 lobj_cmd_switch_active14(GuestContext& c, u32 command, u32 target);
u32 lobj_cmd_release_kind_object(GuestContext& c, u32 command, u32 target);
u32 lobj_cmd_release_effect_object(GuestContext& c, u32 command, u32 target);

}  // namespace guest
