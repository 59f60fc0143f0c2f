// Model runtime and animation: the model instance built from an animation resource, the
// animation mixer with its channel objects and per-bone drive lists, key sampling with rotation
// decompression, and the channel evaluators that the pose update calls. Record layouts shared by
// the model code are given as field offsets; every function is also a guest entry.
//
// A model instance whose resource fails anim_res_valid (guest/model_draw/model_draw.h) keeps
// +136 = 0, no bones and a mixer without channels: it animates and poses nothing, and code that
// reads the resource through +136 or the mixer finds nothing to follow.
#pragma once
#include "guest/model_draw/model_draw.h"
#include "runtime/core/guest.h"

namespace guest {

// ---- ModelInstance (320 bytes) ----
constexpr u32 MINST_BOX_MIN = 0, MINST_BOX_MAX = 16, MINST_LISTENER = 32, MINST_OWNER = 36;
constexpr u32 MINST_ROOT_MOTION = 48, MINST_BONES = 64;
constexpr u32 MINST_PALETTE_A = 68, MINST_PALETTE_B = 70;  // u16 matrix counts
constexpr u32 MINST_BONE_MATRICES = 72;                    // B + 1 Mat4, 128-byte aligned
constexpr u32 MINST_PALETTES = 76;                         // group A then group B, 128-byte aligned
constexpr u32 MINST_PALETTE_B_START = 80;
constexpr u32 MINST_TIME_STEP = 84, MINST_TIME_FACTOR = 88, MINST_ROOT_SCALE = 92;
constexpr u32 MINST_REF_BOX_MIN = 96, MINST_REF_BOX_MAX = 112;
constexpr u32 MINST_SOCKETS = 128;  // 128 bytes per socket record, 64-byte aligned
constexpr u32 MINST_MIXER = 132, MINST_RESOURCE = 136, MINST_RESOURCE2 = 140;
constexpr u32 MINST_FOOT_B_HEIGHT = 144, MINST_FOOT_A_HEIGHT = 148;
constexpr u32 MINST_LOOK = 160, MINST_LOOK_TARGET = 176, MINST_ROOT_Z = 192;
constexpr u32 MINST_FLAG4_TIME = 196, MINST_FLAG4_LENGTH = 200, MINST_COUNTERS = 204;
constexpr u32 MINST_HANDLE_COUNT = 208, MINST_HANDLES = 212, MINST_MAX_HANDLES = 16;
constexpr u32 MINST_FLAGS = 276;                                         // u8
constexpr u32 MINST_PRIMARY_SET = 280;                                   // u8: 1 << primary channel
constexpr u32 MINST_PRIMARY_INDEX_A = 281, MINST_PRIMARY_INDEX_B = 282;  // u8 object indices
constexpr u32 MINST_PRIMARY_LAYER_A = 284, MINST_PRIMARY_LAYER_B = 288;
constexpr u32 MINST_BOUND = 292, MINST_ANIM = 296, MINST_ANIM_SET = 300, MINST_ANIM_RATE = 304;
constexpr u32 MINST_ANIM_LOOP = 308, MINST_ANIM_START = 312, MINST_ANIM_MASK = 316;
constexpr u32 MINST_BYTES = 320;
constexpr u8 MINST_FLAG_POSED = 0x01, MINST_FLAG_FOOT_B = 0x02, MINST_FLAG_FOOT_A = 0x04;
constexpr u8 MINST_FLAG_3 = 0x08, MINST_FLAG_4 = 0x10, MINST_FLAG_ROOT_INCOMING = 0x20;
constexpr u32 MINST_SOCKET_BYTES = 128;
constexpr u32 MAT4_BYTES = 64;

// ---- AnimMixer (60 bytes) and its channel slots (32 bytes) ----
constexpr u32 MIX_CHANNELS = 0, MIX_SLOTS = 4, MIX_RESOURCE = 8, MIX_INSTANCE = 12;
constexpr u32 MIX_OBJECT_COUNT = 16, MIX_OBJECTS = 20, MIX_ENABLES = 24, MIX_DIRTY = 28;
constexpr u32 MIX_DRIVE_LISTS = 32, MIX_BONES = 36, MIX_MASK = 40, MIX_PREV_MASK = 44;
constexpr u32 MIX_MASK_TIMER = 48, MIX_MASK_DONE = 52, MIX_MASK_BONES = 56, MIX_BYTES = 60;
constexpr u32 SLOT_BONE_SET = 0, SLOT_LAYER_A = 16, SLOT_LAYER_B = 20, SLOT_DUAL = 24;
constexpr u32 SLOT_CONTROLLER = 28, SLOT_BYTES = 32;
constexpr u32 SLOT_OBJECTS[4] = {SLOT_LAYER_A, SLOT_LAYER_B, SLOT_DUAL, SLOT_CONTROLLER};

// ---- BoneDriveList (68 bytes) and BoneDriveEntry (16 bytes) ----
constexpr u32 DLIST_COUNT = 0, DLIST_ENTRIES = 4, DLIST_BYTES = 68, DLIST_MAX_ENTRIES = 4;
constexpr u32 DENTRY_ROT = 0, DENTRY_POS = 4, DENTRY_WEIGHT = 8, DENTRY_OBJECT = 12;
constexpr u32 DENTRY_BYTES = 16;

// ---- PoseSample (80 bytes, 16-byte aligned) ----
constexpr u32 PSAMPLE_ROT_A = 0, PSAMPLE_ROT_B = 16, PSAMPLE_POS_A = 32, PSAMPLE_POS_B = 48;
constexpr u32 PSAMPLE_WEIGHT = 64, PSAMPLE_ROT_T = 68, PSAMPLE_POS_T = 72, PSAMPLE_FINAL = 76;
constexpr u32 PSAMPLE_BYTES = 80;

// The pose table in the scratchpad, published through POSE_SCRATCH_TABLE while an update runs:
// entry 0 the root frame, b + 1 bone b, then the palettes; at most 256 entries.
constexpr u32 POSE_SCRATCH_TABLE = 0x399d2c;
constexpr u32 POSE_TABLE = 0x70000000;
constexpr u32 POSE_TABLE_MAX = 256;
// Game settings: the mask transition switch (u8) and its length (f32).
constexpr u32 MASK_TRANSITION_SWITCH = 0x3992a8, MASK_TRANSITION_LENGTH = 0x3992ac;

// ---- channel objects ----
constexpr u32 CHOBJ_TABLE = 0, CHOBJ_INDEX = 4;
constexpr u32 CHOBJ_OP_DRIVE = 8, CHOBJ_OP_TIME = 12, CHOBJ_OP_FADE = 16;  // table slots
constexpr u32 ANIM_CHANNEL_VTABLE = 0x395250, ANIM_LAYER_VTABLE = 0x395290;
constexpr u32 ANIM_DUAL_VTABLE = 0x3952b0, ANIM_BONELIST_VTABLE = 0x395270;

// AnimLayer (144 bytes).
constexpr u32 LAYER_FRAME = 8, LAYER_PREV_FRAME = 12, LAYER_LENGTH = 16, LAYER_RATE = 20;
constexpr u32 LAYER_BONE_SET = 24, LAYER_SET_BONES = 28, LAYER_BONE_MAP = 32;
constexpr u32 LAYER_CHANNELS = 36, LAYER_WEIGHT = 40, LAYER_ANIM = 44, LAYER_ANIM_NUMBER = 48;
constexpr u32 LAYER_SET = 52, LAYER_OWN_RES = 56, LAYER_RES = 60, LAYER_INSTANCE = 64;
constexpr u32 LAYER_FADE_ELAPSED = 68, LAYER_FADE_LENGTH = 72, LAYER_LOOP = 76;
constexpr u32 LAYER_FADE_DIR = 77, LAYER_ENDED = 78, LAYER_FADING = 79;
constexpr u32 LAYER_EV_FADE_START = 80, LAYER_EV_FADE_DONE = 81, LAYER_EV_STARTED = 82;
constexpr u32 LAYER_EV_BOUNDARY = 83, LAYER_BONE0 = 84, LAYER_ROOT_PREV = 96;
constexpr u32 LAYER_ROOT_LAST = 112, LAYER_ROOT_TRACK = 128, LAYER_ROOT_POS_KEYS = 132;
constexpr u32 LAYER_BYTES = 144;
// AnimDualBoneLayer (160 bytes): an AnimLayer and the single bones of lists 4 and 5.
constexpr u32 DUAL_BONE_A = 144, DUAL_BONE_B = 148, DUAL_BYTES = 160;
// AnimBoneListController (96 bytes).
constexpr u32 BLCTL_QUAT = 16, BLCTL_WORD32 = 32, BLCTL_WORD36 = 36, BLCTL_BYTE40 = 40;
constexpr u32 BLCTL_ON = 41, BLCTL_BONES = 44, BLCTL_INSTANCE = 48, BLCTL_POINT = 64;
constexpr u32 BLCTL_WORLD = 80, BLCTL_FADE = 88, BLCTL_F92 = 92, BLCTL_BYTES = 96;

// BoneChannels (16 bytes per bone of a layer's set); its second half is an AnimChannel.
constexpr u32 BCH_POS_CURSOR = 0, BCH_POS_COUNT = 1, BCH_POS_KEYS = 4, BCH_ROT = 8;
constexpr u32 BCH_ROT_CURSOR = 12, BCH_ROT_COUNT = 13, BCH_BYTES = 16;
constexpr u32 ACH_KEYS = 0, ACH_CURSOR = 4, ACH_COUNT = 5;
constexpr u16 ANIM_KEY_NEGATIVE = 0x8000;  // AnimKey time bit 15: negate after decompression

// Evaluator entries that drive queries hand out (BoneDriveEntry +0 and +4).
constexpr u32 ANIM_EVAL_POS_FWD = 0x21a0c0, ANIM_EVAL_ROT_FWD = 0x21a130;
constexpr u32 ANIM_EVAL_LOOK_FWD = 0x21a170, ANIM_EVAL_POS_BACK = 0x21a390;
constexpr u32 ANIM_EVAL_ROT_BACK = 0x21a400, ANIM_EVAL_LOOK_BACK = 0x21a440;
constexpr u32 ANIM_EVAL_POS_FWD_LOOP = 0x21a660, ANIM_EVAL_ROT_FWD_LOOP = 0x21a6d0;
constexpr u32 ANIM_EVAL_LOOK_FWD_LOOP = 0x21a710, ANIM_EVAL_POS_BACK_LOOP = 0x21a930;
constexpr u32 ANIM_EVAL_ROT_BACK_LOOP = 0x21a9a0, ANIM_EVAL_LOOK_BACK_LOOP = 0x21a9e0;
constexpr u32 ANIM_EVAL_ROT_DUAL = 0x21b680, ANIM_EVAL_POS_DUAL = 0x21b6c0;

// ---- model instance ----
u32 model_instance_init(GuestContext& c, u32 inst, u32 record, u16 palette_a, u16 palette_b);

// ---- mixer and channel objects ----
u32 anim_mixer_init(GuestContext& c, u32 mixer, u32 r, u32 inst);
void anim_mixer_select_mask(GuestContext& c, u32 mixer, u32 record);
void anim_mixer_build_drive_lists(GuestContext& c, u32 mixer);
u32 anim_layer_init(GuestContext& c, u32 object, u32 r, u32 inst, u32 bone_set);
u32 anim_dual_layer_init(GuestContext& c, u32 object, u32 r, u32 inst, u32 bone_set);
u32 anim_bonelist_ctl_init(GuestContext& c, u32 object, u32 r, u32 inst);
u32 anim_channel_has_dual_bones(GuestContext& c, u32 slot, u32 r);
u32 anim_channel_has_list8_bone(GuestContext& c, u32 slot, u32 r);

// ---- key sampling ----
void anim_key_sample(GuestContext& c, u32 channel, u32 out, u32 time, s32 loop_end, u32 loop,
                     u32 backward);
void anim_quat_unpack16(GuestContext& c, u32 packed);
void anim_pos_key_sample(GuestContext& c, u32 sample, u32 time, u32 loop_end, u32 keys, u32 count,
                         u32 loop, u32 cursor, u32 backward);

// ---- channel evaluators (reached through BoneDriveEntry words) ----
void anim_eval_pos_fwd(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer);
void anim_eval_pos_back(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer);
void anim_eval_pos_fwd_loop(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer);
void anim_eval_pos_back_loop(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer);
void anim_eval_pos_dual(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer);
void anim_eval_rot_fwd(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer, u32 table,
                       u32 previous);
void anim_eval_rot_back(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer, u32 table,
                        u32 previous);
void anim_eval_rot_fwd_loop(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer, u32 table,
                            u32 previous);
void anim_eval_rot_back_loop(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer, u32 table,
                             u32 previous);
void anim_eval_rot_dual(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer, u32 table,
                        u32 previous);
void anim_eval_look_fwd(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer, u32 table,
                        u32 previous);
void anim_eval_look_back(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer, u32 table,
                         u32 previous);
void anim_eval_look_fwd_loop(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer, u32 table,
                             u32 previous);
void anim_eval_look_back_loop(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 layer, u32 table,
                              u32 previous);

}  // namespace guest
