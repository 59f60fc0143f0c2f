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
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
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
// The type id of an animation holder's directory entry (a model's, a prop's): its object is of the
// class that id selects.
constexpr s32 MODEL_ANIM_TYPE = 1;
// Not a guest entry: the animation resource of the animation holder `holder` (a directory entry's
// value, 0 for none): its word +20, read only of an object the directory made of the animation
// holders' class; none (0) for any other, with one "[model]" line (keyed_holder_is).
u32 model_anim_resource(u32 holder);
// Not a guest entry: that resource as a model takes it: none (0) besides for one that fails its
// checks (anim_res_valid with the entries' data), with one "[model]" line.
u32 model_sound_anim_resource(u32 holder);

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

// ==== Animation selection, frame setting, root motion, events, look-at support, the bone-list
// controller and the layer steps ====

// The instance's owner is a model object (MO_* fields below): its look target is its channel
// target (model_obj_channel_target), and a stopped animation (MO_ANIM_STOPPED) turns looking off.
constexpr u32 MO_SLOT_LOOK_VETO = 8;  // table slot: non-zero disables looking
constexpr u32 LISTENER_OP_EVENT = 8;  // table slot of the event listener's event operation

// Animation numbers: -1 = none, bit 15 = the instance's second resource.
constexpr s32 ANIM_NONE = -1;
constexpr u32 ANIM_SECOND_RES = 0x8000;
constexpr u32 ANIM_MASK_CHANNELS = 32;  // channels a 32-bit mask can name

// AnimLayer start modes.
constexpr s32 LAYER_START_FRAME = 0, LAYER_START_PHASE = 1, LAYER_START_OPPOSITE = 2;
constexpr s32 LAYER_START_SAME = 3;
// AnimDualBoneLayer play cycle.
constexpr u32 DUAL_STATE = 152, DUAL_FADE_OUT = 156;
constexpr s32 DUAL_IDLE = 0, DUAL_FADING_IN = 1, DUAL_PLAYING = 2, DUAL_FADING_OUT = 3;
// AnimBoneListController fields by their use.
constexpr u32 BLCTL_ELAPSED = BLCTL_WORD32, BLCTL_PREV_ELAPSED = BLCTL_WORD36;
constexpr u32 BLCTL_FADE_IN = BLCTL_BYTE40, BLCTL_DONE = 42, BLCTL_WEIGHT = 84;
constexpr u32 BLCTL_RANGE = BLCTL_F92;
constexpr u32 ANIM_BONELIST_EVAL_ROT = 0x219060;
// LookLimits: the block of index word +56 (f32 fields).
constexpr u32 LOOK_LIMIT_LO = 0, LOOK_LIMIT_HI = 12, LOOK_LIMIT_SPEED = 24;
constexpr u32 LOOK_LIMIT_FORWARD = 28, LOOK_LIMIT_UP = 40, LOOK_LIMITS_BYTES = 52;
// The pitch limits record that index block +28 leads to (f32 fields).
constexpr u32 PITCH_LIMIT_LO = 0, PITCH_LIMIT_HI = 4, PITCH_LIMIT_HEIGHT = 8;

// Event queues shared by every instance, emptied at each collection.
constexpr u32 LAYER_EVQ = 0x4f5790, LAYER_EVQ_COUNT = 768, LAYER_EVQ_MAX = 16;
constexpr u32 LEVQ_ENTRY_BYTES = 48, LEVQ_SLOT_BYTES = 12;
constexpr u32 LEVQ_NOTED = 0, LEVQ_ANIM = 4, LEVQ_MASK = 8;
constexpr u32 KEY_EVQ = 0x4f5380, KEY_EVQ_ENTRIES = 4, KEY_EVQ_MAX = 64;
constexpr u32 KEVQ_ANIM = 0, KEVQ_ID = 4, KEVQ_MASK = 8, KEVQ_DATA = 12, KEVQ_ENTRY_BYTES = 16;
void anim_key_evq_forget();
enum ModelEventCode : u32 {
  MODEL_EV_FADE_START = 0,
  MODEL_EV_FADE_DONE = 1,
  MODEL_EV_STARTED = 2,
  MODEL_EV_BOUNDARY = 3,
  MODEL_EV_KEY = 5,
  MODEL_EV_FOOT = 6,
  MODEL_EV_TIMED = 7,
};

// Helpers of the channel objects (host side; the guest code does these inline).
inline u32 mixer_slot(u32 mixer, u32 ch) { return mem_load32(mixer + MIX_SLOTS) + SLOT_BYTES * ch; }
inline bool chobj_enabled(u32 mixer, u32 object) {
  return object != 0 && mem_load8(mem_load32(mixer + MIX_ENABLES) + mem_load32(object + CHOBJ_INDEX)) != 0;
}
// Whether a layer holds its bone map and its channel records: the heap may have refused either,
// and a layer without them drives, binds and samples no bone.
inline bool anim_layer_holds_bones(u32 layer) {
  return mem_load32(layer + LAYER_BONE_MAP) != 0 && mem_load32(layer + LAYER_CHANNELS) != 0;
}
// Writes the object's enable byte and marks the drive lists dirty (nothing for object 0).
inline void chobj_enable(u32 mixer, u32 object, u8 on) {
  if (object == 0) return;
  mem_store8(mem_load32(mixer + MIX_ENABLES) + mem_load32(object + CHOBJ_INDEX), on);
  mem_store8(mixer + MIX_DIRTY, 1);
}
// Calls the listener's event operation with its ten arguments (D and E in the argument area);
// the vector is a zero vector on the stack unless `vec` names one.
void model_event_send(GuestContext& c, u32 listener, u32 anim, u32 mask, u32 code, u32 a, u32 b,
                      u32 word_c, u32 d, u32 e, u32 vec = 0);

// ---- accessors ----
void model_bonelist_switch(GuestContext& c, u32 inst, u32 on, u32 anim, u32 set);
void model_anim_set_rate(GuestContext& c, u32 inst, s32 anim, s32 set, f32 rate);
u32 model_primary_anim_flagged(GuestContext& c, u32 inst);
s32 model_anim_layer_word8(GuestContext& c, u32 inst, s32 anim);
void model_add_record_handle(GuestContext& c, u32 inst, u32 handle);
void model_counters_reset(GuestContext& c, u32 inst);
void model_flag4_set(GuestContext& c, u32 inst, u32 value, f32 duration);
void model_bind_matrix_set(GuestContext& c, u32 inst, u32 record);
u32 model_bone_matrices(GuestContext& c, u32 inst);
// A bone whose matrices the heap could not give is at rest: the run-time's record of two identity
// matrices (owned::MODEL_REST_BONE), written afresh, so no caller reads low memory as a bone.
u32 model_rest_bone(GuestContext& c);
// The root motion of a model object the heap could not give: none, the run-time's zero vector
// (owned::MODEL_REST_MOTION), written afresh.
u32 model_rest_motion();
// The matrix of bone `bone` as the pose left it: one of the matrices the instance holds (its bone
// count and one), else 0 (no instance, no matrices, or a bone its model does not have).
u32 model_bone_matrix_held(GuestContext& c, u32 inst, u32 bone);
u32 model_anim_index_word20(GuestContext& c, u32 inst);
// Socket record `index`: only one of the records the instance holds (as many as its resource
// names); any other index answers the rest record (model_rest_bone), with one line for each
// instance and index the resource does not name.
u32 model_bone_state(GuestContext& c, u32 inst, u32 index);

// ---- animation selection and layer binding ----
void model_anim_set(GuestContext& c, u32 inst, s32 anim, s32 set, u8 loop, s32 start, u32 mask,
                    f32 rate);
void model_anim_blend(GuestContext& c, u32 inst, s32 anim, s32 set, s32 length, s8 mode, u8 loop,
                      s32 start, u32 mask, f32 rate);
void model_anim_start(GuestContext& c, u32 inst, s32 anim, s32 set, s32 length, s8 mode, s32 start,
                      u32 mask, u8 loop, f32 rate);
s32 model_anim_length(GuestContext& c, u32 inst, s32 anim, s32 set);
void anim_layer_set_start(GuestContext& c, u32 layer, s32 mode, s32 start, s32 anim, s32 set,
                          u32 other, f32 factor);
void anim_layer_bind(GuestContext& c, u32 layer, s32 anim, s32 set, u8 loop, f32 rate, f32 factor);
void anim_layer_blend_in(GuestContext& c, u32 layer, s32 length);
void anim_bone_channels_init(GuestContext& c, u32 record, u32 track, u32 backward);
u32 anim_res_bone_track(GuestContext& c, u32 r, u32 entry, u32 set, s32 bone);
u32 anim_track_pos_keys(GuestContext& c, u32 track);
void model_channel_promote(GuestContext& c, u32 inst, u32 mask);
u32 anim_bonelist_ctl_test(GuestContext& c, u32 ctl, s32 anim, s32 set);
void anim_bonelist_ctl_set_on(GuestContext& c, u32 ctl, u32 value);
// The primary-channel fields +280 to +288, chosen again as at initialisation.
void model_primary_refresh(u32 inst);
// The first channel (below the count) whose bone set holds the bone, or -1.
s32 mixer_channel_of_bone(u32 mixer, u32 bone);

// ---- frame setting ----
void model_set_frame(GuestContext& c, u32 inst, u32 elapsed_ms);
void model_layers_step(GuestContext& c, u32 inst, s32 step);
void model_layers_post_step(GuestContext& c, u32 inst, s32 step);
void anim_mixer_mask_timer_step(GuestContext& c, u32 mixer, f32 step);

// ---- root motion ----
void model_root_motion_update(GuestContext& c, u32 inst);
void anim_layer_root_delta(GuestContext& c, u32 out, u32 layer, u32 backward);
void anim_layer_root_pos(GuestContext& c, u32 out, u32 layer, u32 frame, u32 cursor, u32 backward);

// ---- animation events ----
void model_anim_events_run(GuestContext& c, u32 inst);
void model_layer_events_collect(GuestContext& c, u32 inst);
u32 anim_layer_evq_new(GuestContext& c, u32 queue);
void anim_layer_evq_note(GuestContext& c, u32 queue, u32 kind, s32 anim, u32 bit);
void anim_layer_evq_dispatch(GuestContext& c, u32 queue, u32 listener);
void model_key_events_collect(GuestContext& c, u32 inst);
u32 anim_key_evq_scan_body(u32 queue, u32 prev, u32 cur, u32 backward, u32 keys, u32 data,
                           u32 count, u32 anim, u32 bit);
void model_timed_records_fire(GuestContext& c, u32 inst, s32 anim, s32 set, u32 prev, u32 cur);
u32 anim_res_timed_record(GuestContext& c, u32 r, u32 entry, u32 set, u32 k);

// ---- look-at support ----
void anim_layer_drive_query(GuestContext& c, u32 out, u32 layer, u32 bone, u32 backward);
u32 model_look_pitch_update(GuestContext& c, u32 inst, s32 anim, s32 set);
u32 model_look_layer_own(GuestContext& c, u32 inst);
u32 anim_id_is_own(GuestContext& c, u32 unused, s32 anim, u32 unused2);
void model_set_look_target(GuestContext& c, u32 inst, u32 v);
u32 anim_bone_track_has_rot(GuestContext& c, u32 channels);
void model_bonelist_point_update(GuestContext& c, u32 inst, u32 world, u32 bone_records, u32 bit);
void anim_bonelist_ctl_point_update(GuestContext& c, u32 ctl, u32 table, u32 bone_records);

// ---- bone-list controller ----
void anim_bonelist_ctl_drive_query(GuestContext& c, u32 out, u32 ctl, u32 bone, u32 backward);
void anim_bonelist_ctl_time_step(GuestContext& c, u32 ctl, s32 step);
void anim_bonelist_ctl_fade_step(GuestContext& c, u32 ctl, s32 step);
void anim_bonelist_ctl_eval_rot(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 ctl, u32 table,
                                u32 previous);
u32 anim_look_solve(GuestContext& c, u32 ctl, u32 world, u32 parent, u32 bone_record, u32 target,
                    u32 out, u8 fixed);
void anim_look_rate_limit(GuestContext& c, u32 ctl, u32 previous, u32 target, u32 out, f32 dt);

// ---- layer time and fade steps; dual-bone layer ----
void anim_layer_time_step(GuestContext& c, u32 layer, s32 step);
void anim_layer_wrap_frame(GuestContext& c, u32 layer);
void anim_layer_fade_step(GuestContext& c, u32 layer, s32 step);
void anim_layer_blend_out(GuestContext& c, u32 layer, s32 length);
void anim_dual_drive_query(GuestContext& c, u32 out, u32 layer, u32 bone, u32 backward);
void anim_dual_time_step(GuestContext& c, u32 layer, s32 step);
void anim_dual_fade_step(GuestContext& c, u32 layer, s32 step);

// ==== Model object: segment test against bone hit volumes, decal composition, palette alpha
// ==== cycling, detail level and frame update, ground colour sampling, named part data

// HitPlaneSet (bound_from_corners, guest/script/script.h) and the 172-byte hit volume records
// of an animation resource: id, eight corners and six face normals in the bone's frame.
constexpr u32 HITVOL_CORNERS = 4, HITVOL_NORMALS = 100, HITVOL_BYTES = 172;

// ---- segment test against bone hit volumes ----
s32 model_obj_segment_hit(GuestContext& c, u32 obj, u32 start, u32 offset, u32 out_face,
                          u32 best_t, u32 radius);
// Clips a segment against the six planes of a HitPlaneSet; 1 with the hit parameter at out_t.
// (Reached only from model_obj_segment_hit: no guest entry of its own is known.)
u32 hit_volume_segment_test(GuestContext& c, u32 start, u32 offset, u32 planes, u32 out_face,
                            u32 out_t, f32 radius);

// ---- decal composition (called by a model draw method; no guest entry of its own is known) ----
void model_obj_draw_decals(GuestContext& c, u32 obj, u32 target);

// ---- palette alpha cycling ----
void model_obj_palette_copy(GuestContext& c, u32 obj, f32 duration, f32 rate, f32 elapsed);
void model_obj_palette_cycle(GuestContext& c, u32 obj, f32 step);

// ---- detail level selection and frame update ----
constexpr u32 MODEL_LOD_THRESHOLDS = 0x35e040;  // {f32 up, f32 down} per detail level
void model_obj_update_detail(GuestContext& c, u32 obj);
void model_obj_reapply(GuestContext& c, u32 obj, f32 step);

// ---- ground colour sampling ----
void model_obj_ground_sample(GuestContext& c, u32 obj);

// ---- named part data ----
constexpr u32 NAMED_PART_TAG_2 = 0x3825c0, NAMED_PART_TAG_3 = 0x3825c8;  // four-character tags
u32 model_obj_apply_named_part(GuestContext& c, u32 obj, u32 record);
// The type id of a named part's directory entry: the part's record is an object of the class it
// selects.
constexpr s32 MODEL_PART_TYPE = 8600;
u32 model_obj_remove_named_part(GuestContext& c, u32 obj);

// ==== Pose update, aim chains, pose side passes, model bounds, the morph controller, morph
// weights and morph animation start ====

// Labels handed to the VU0 program selection (not read) and the routines of VU0 program 1.
constexpr u32 POSE_VU0_LABEL = 0x381e30, BOUNDS_VU0_LABEL = 0x381e50;
constexpr u32 POSE_VU0_BOX = 0x0, POSE_VU0_BEGIN = 0x180, POSE_VU0_BONE = 0x1b0;
constexpr u32 POSE_VU0_SOCKET = 0x860;
// Operation of the instance's bound record (+292) told that the pose changed.
constexpr u32 MINST_BOUND_OP_POSED = 16;
// Default palette scale and offset (game data) for a model without a mesh.
constexpr u32 POSE_PALETTE_SCALE = 0x381e10, POSE_PALETTE_OFFSET = 0x381e20;

// Aim chains: kind-1 pooled records' items, their links and chain objects.
constexpr u32 POOLED_REC_ITEM_COUNT = 116;
constexpr u32 AIM_ITEM_FIRST = 0, AIM_ITEM_LINKS = 4;
constexpr u32 AIM_LINK_OBJECT = 0, AIM_LINK_NEXT = 4;
constexpr u32 AIM_OBJ_POSITION = 0, AIM_OBJ_BONE = 104;  // s32, negative: not a bone
constexpr u32 AIM_ALIGNED_BITS = 0x3f7ff972;             // 0.9999: directions already aligned

// ---- pose update and side passes ----
void model_pose_update(GuestContext& c, u32 inst, u32 world, u32 mode);
void model_pose_eval(GuestContext& c, u32 mixer, u32 inst, u32 world, u32 table);
void model_aim_chains_solve(GuestContext& c, u32 inst, u32 world);
void model_socket_matrices_update(GuestContext& c, u32 inst, u32 table, u32 world);
void model_foot_events_update(GuestContext& c, u32 inst, u32 table, u32 world);
void model_palettes_build(GuestContext& c, u32 mixer, u32 inst, u32 world, u32 table);
void mdraw_palettes_from_pose(GuestContext& c, u32 mesh, u32 table, u32 bones);

// ---- model bounds and root position sampling ----
u32 model_anim_bounds(GuestContext& c, u32 inst, u32 bmin, u32 bmax);
void model_bounds_transform(GuestContext& c, u32 inst, u32 m, u32 bmin, u32 bmax);
// The box of a model without an instance to bound: no extent, the point where m places it.
void model_bounds_point(u32 m, u32 bmin, u32 bmax);
// anim_root_pos_at takes its reverse flag from the caller's argument area; C++ callers use the body.
void anim_root_pos_at(GuestContext& c, u32 out, u32 unused, u32 res, u32 anim, u32 set, u32 time,
                      u32 loop, u32 cursor);
void anim_root_pos_at_body(GuestContext& c, u32 out, u32 res, u32 anim, u32 set, u32 time,
                           u32 loop, u32 cursor, u32 reverse);

// ---- MorphController (172 bytes) ----
constexpr u32 MORPH_CTL_SELECTOR = 0, MORPH_CTL_MESH = 4, MORPH_CTL_RES = 8, MORPH_CTL_RES2 = 12;
constexpr u32 MORPH_CTL_SCALE = 16, MORPH_CTL_STOPS = 20, MORPH_CTL_TARGET_COUNT = 24;
constexpr u32 MORPH_CTL_PART_COUNT = 28, MORPH_CTL_SLOT0 = 32, MORPH_CTL_SLOT1 = 36;
constexpr u32 MORPH_CTL_ACTIVE0 = 40, MORPH_CTL_ACTIVE1 = 41, MORPH_CTL_TARGETS = 44;
constexpr u32 MORPH_CTL_PARTS = 48, MORPH_CTL_TRACK_A = 52, MORPH_CTL_TRACK_B = 112;
constexpr u32 MORPH_CTL_BYTES = 172;
// MorphTrack (60 bytes).
constexpr u32 MTRACK_TIME = 0, MTRACK_PREV = 4, MTRACK_LENGTH = 8;
constexpr u32 MTRACK_RATE = 12, MTRACK_ANIM = 16, MTRACK_SET = 20;
constexpr u32 MTRACK_FADE_WEIGHT = 24, MTRACK_SETUP = 28, MTRACK_LOOP = 29;
constexpr u32 MTRACK_HELD = 30, MTRACK_CROSSED = 31, MTRACK_FADING = 32;
constexpr u32 MTRACK_FADE_OUT = 33, MTRACK_FADE_DONE = 34, MTRACK_UNUSED35 = 35;
constexpr u32 MTRACK_FADE_ELAPSED = 36, MTRACK_FADE_LENGTH = 40;
constexpr u32 MTRACK_UNUSED44 = 44, MTRACK_CHANNEL_COUNT = 46;  // u16 each
constexpr u32 MTRACK_RESOURCE = 48, MTRACK_CHANNELS = 52, MTRACK_ENTRY = 56;
constexpr u32 MTRACK_BYTES = 60;
// MorphPartState (32 bytes, one per packet record).
constexpr u32 MORPH_PART_INDEX = 0, MORPH_PART_BUFFER = 2, MORPH_PART_TARGETS = 3;
constexpr u32 MORPH_PART_GROUPS = 4, MORPH_PART_PAIRS = 6, MORPH_PART_FIRST_TARGET = 8;
constexpr u32 MORPH_PART_VERTS = 12, MORPH_PART_BUF0 = 16, MORPH_PART_BUF1 = 20;
constexpr u32 MORPH_PART_CHAIN0 = 24, MORPH_PART_CHAIN1 = 28, MORPH_PART_BYTES = 32;
// MorphTarget (16 bytes).
constexpr u32 MORPH_TARGET_ORDINAL = 0, MORPH_TARGET_INDEX = 2, MORPH_TARGET_RECORD = 4;
constexpr u32 MORPH_TARGET_DATA = 6, MORPH_TARGET_WEIGHT = 8, MORPH_TARGET_SLOT1 = 12;
constexpr u32 MORPH_TARGET_BYTES = 16;
// MorphWeightList: a count, then (f32 weight, u32 target data offset) pairs.
constexpr u32 MWL_COUNT = 0, MWL_PAIRS = 4, MWL_PAIR_BYTES = 8, MWL_MAX_PAIRS = 36;
constexpr u32 MWL_KEEP = 12, MWL_BYTES = MWL_PAIRS + MWL_PAIR_BYTES * MWL_MAX_PAIRS;

// ---- morph controller ----
// Where a morph record's words lead and the bytes its data may lie in: as its mesh's binding reads
// it (`base` the mesh while its words are offsets from it, 0 once they are addresses; the data in
// the mesh's bytes [lo, hi)), or as the controller and the draw read it (base 0, hi 0: each piece
// in the bytes of the resource holding its start, which a named part's block may be). Loops
// reach the loop budget at `loop_head`.
struct MorphRecordPlace {
  u32 base = 0;
  u64 lo = 0, hi = 0;
  u32 loop_head = 0;
};
// Why the morph record `rec`, record `index` of its mesh, cannot be built and drawn as the
// controller's state and chains and the morph build take it, nullptr when it can: its state is its
// own (the controller makes state i from record i: its buffers sized by record i's batches, its
// chains sending record i's packets); its batch table, each batch's pre-built packet, its vertex
// groups and every target's blocks lie in its bytes; each batch's vertex count and packet fit
// their tags' fields and its vertices lie in the record's buffers; at most 255 targets.
const char* morph_record_fault(GuestContext& c, u32 rec, u32 index, const MorphRecordPlace& place);
u32 morph_ctrl_init(GuestContext& c, u32 ctl, u32 anim_record, u32 mesh_record);
void morph_track_reset(GuestContext& c, u32 track);
void morph_ctrl_part(GuestContext& c, u32 ctl, u32 index, u32 out);
void morph_collect_weights(GuestContext& c, u32 ctl, u32 index, u32 list);
u32 morph_weight_partition(GuestContext& c, u32 list, u32 lo, u32 hi, u32 x);

// ---- morph weights ----
// Game settings: the default weights of slots 0 and 1 (f32).
constexpr u32 MORPH_DEFAULT_W0 = 0x3992a0, MORPH_DEFAULT_W1 = 0x3992a4;
void morph_ctrl_update(GuestContext& c, u32 ctl, s32 ms);
void morph_ctrl_advance_tracks(GuestContext& c, u32 ctl, s32 step);
void morph_ctrl_update_fades(GuestContext& c, u32 ctl, s32 step);
void morph_track_advance(GuestContext& c, u32 track, s32 ms);
void morph_track_fade(GuestContext& c, u32 track, s32 ms);
void morph_key_bracket(GuestContext& c, u32 n, u32 keys, s32 t, u32 out0, u32 out1);
void morph_set_target_weight(GuestContext& c, u32 ctl, u32 ordinal, u32 index, u32 slot, f32 value);
u32 anim_rel_ptr4(GuestContext& c, u32 record);

// ---- morph animation start ----
void morph_anim_start(GuestContext& c, u32 ctl, s32 x, s32 set, s32 fade, s32 mode, s32 start,
                      u32 loop, f32 rate);
void morph_anim_start_now(GuestContext& c, u32 ctl, s32 x, s32 set, u32 loop, s32 start, f32 rate);
void morph_anim_start_fade(GuestContext& c, u32 ctl, s32 x, s32 set, s32 fade, s32 mode, u32 loop,
                           s32 start, f32 rate);
void morph_track_setup(GuestContext& c, u32 track, u32 res, u32 entry, s32 x, s32 set, u32 loop,
                       f32 rate, f32 scale);
void morph_track_set_start(GuestContext& c, u32 track, s32 mode, s32 start, u32 other, f32 scale);
void morph_track_fade_in(GuestContext& c, u32 track, s32 fade);
void morph_clear_weights(GuestContext& c, u32 ctl, u32 mask);
// ==== Model object: layout and construction, mesh binding and texture records, frame step, pose
// and draw, animation control and events, name key, queries and accessors, object parts ====

// ModelObject (2384 bytes): the model-carrying component of a game object.
constexpr u32 MO_VTABLE = 0, MO_RESERVED_04 = 4, MO_WORLD = 16;
constexpr u32 MO_WORLD_TRANSLATION = 64;  // row 3 of the world matrix (object offset)
constexpr u32 MO_ROOT_MOTION = 80, MO_OWNER = 96, MO_ANIM_STOPPED = 100, MO_EVENT_IFACE = 112;
constexpr u32 MO_DRAW_ARG = 116, MO_DECAL_MESH_HOLDER = 120, MO_INIT_WORD_124 = 124;
constexpr u32 MO_INIT_WORD_128 = 128, MO_RANDOM_PHASE = 132, MO_WORD_136 = 136, MO_WORD_140 = 140;
constexpr u32 MO_WORD_144 = 144, MO_PAL_CYCLE_PERIOD = 148, MO_PAL_CYCLE_COUNTDOWN = 152;
constexpr u32 MO_PAL_CYCLE_STEP = 156, MO_PAL_CYCLE_PALETTE = 160;  // palette: 1024 bytes
constexpr u32 MO_PAL_TIME_LEFT = 1184, MO_PAL_DURATION = 1188, MO_GROUND_MARK = 1192;
constexpr u32 MO_ANIM_HOLDER = 1196, MO_MESH_HOLDER = 1200, MO_TEX_HOLDERS = 1204;
constexpr u32 MO_DECAL_RECTS = 1228;
constexpr u32 MO_INIT_WORD_1708 = 1708, MO_DECAL_TEX_HOLDERS = 1712, MO_DECAL_COUNTS = 1724;
constexpr u32 MO_LOD_MESH_COUNT = 1748, MO_LOD_MESH_HOLDERS = 1752, MO_INSTANCE = 1784;
constexpr u32 MO_SECOND_INSTANCE = 1788, MO_LOD_DRAW_OBJECTS = 1792, MO_LOD_PREV_DISTANCE = 1824;
constexpr u32 MO_LOD_COUNT = 1828, MO_LOD_LEVEL = 1832, MO_ANIM_DETAIL_INDEX = 1836;
constexpr u32 MO_DRAW_OBJECT = 1840, MO_CAMERA = 1844, MO_PARTS = 1848, MO_PART_COUNT = 2104;
constexpr u32 MO_OVERRIDE_TARGET = 2112, MO_OVERRIDE_WEIGHT = 2128, MO_WORD_2180 = 2180;
constexpr u32 MO_BYTE_2184 = 2184, MO_PENDING_YAW = 2192, MO_EVENT_USER_WORD = 2196;
constexpr u32 MO_MAIN_GROUP_COUNT = 2200, MO_MAIN_GROUPS = 2204, MO_DECAL_GROUP_COUNT = 2208;
constexpr u32 MO_DECAL_GROUPS = 2212, MO_LOD_GROUP_COUNTS = 2216, MO_LOD_GROUPS = 2244;
constexpr u32 MO_TEX_RECORD_COUNT = 2272, MO_TEX_RECORDS = 2276, MO_FLAGS = 2340;
constexpr u32 MO_CURRENT_ANIM = 2344, MO_ANIM_SET_VALUES = 2348, MO_ANIM_SET_INDEX = 2364;
constexpr u32 MO_ANIM_SET_COUNT = 4;  // the animation set values
constexpr u32 MO_EVENT_OVERRIDE_A = 2368, MO_EVENT_OVERRIDE_B = 2372, MO_BOUNDS_PARAM = 2376;
constexpr u32 MO_BYTES = 2384, MO_MAX_LOD_MESHES = 8, MO_LOD_GROUP_LISTS = 7, MO_MAX_PARTS = 64;
constexpr u32 MO_TEX_HOLDER_COUNT = 6, MO_TEX_RECORD_SLOTS = 4;
// Flag bits of MO_FLAGS (the low byte is updated on its own).
constexpr u8 MOF_OVERRIDE = 0x01, MOF_ANIMATING = 0x02, MOF_ALT_LAYER = 0x04, MOF_BIT3 = 0x08;
constexpr u8 MOF_EXPLICIT_ANIM = 0x10, MOF_ANIM_FLAG = 0x20, MOF_NAMED_PART = 0x40;
constexpr u32 MOF_KEEP_FIELD = 0x8000007f;  // clears the 24-bit field of bits 7 to 30
// Class tables (game data) and their slots.
constexpr u32 MO_TABLE = 0x395340, MO_TABLE_BASE = 0x3952d0;
constexpr u32 MO_IFACE_TABLE = 0x395398, MO_IFACE_TABLE_BASE = 0x393708;
constexpr u32 MO_SLOT_INIT = 12, MO_SLOT_MAY_START = 64, MO_SLOT_STOP_HOOK = 68;
constexpr u32 MO_SLOT_ATTACH = 76;
// The event user word's pair in the primary table: the ground probe gives the model the ground's
// material code (+32); the large object's update and perception step read the word back as the
// model's mode (+36).
constexpr u32 MO_SLOT_SET_USER_WORD = 32, MO_SLOT_GET_USER_WORD = 36;
// The model's point (+44: the regroup and the edge hang's travel, which place the owner
// themselves, hand it the point) and its placement (+52: the steering record's placement and the
// input sequence hand it a matrix), read by shape and data as two operations of the controlled
// object's code and bound there (guest/controlled_objects).
constexpr u32 MO_SLOT_POINT = 44, MO_SLOT_PLACEMENT = 52;
// The object's own code lies strictly between its first and last documented entries
// (model_obj_create, the event interface's entry). The operations of its tables that no document
// gives an entry for are bound only to a word there: elsewhere a slot's word may be a base
// class's operation that other classes share.
constexpr u32 MO_CODE_FIRST = 0x232e20, MO_CODE_LAST = 0x2365e0;
constexpr GuestSlotRef mo_own_slot(u32 slot) { return guest_slot_in_code(slot, MO_CODE_FIRST, MO_CODE_LAST); }
// A slot of a model object's table (its +0): every call through that table goes by these two, so
// the slot census counts the calls a model object receives (a large object's +468 holds its
// model). A model object the heap could not give (0 in its owner's field) receives no call: the
// call is left out and answers 0 (one "[model]" line for each of the first 16 such calls). A
// model's table is game data: a slot of it that holds no function is left out the same way (one
// "[object]" line for the table and slot).
inline u32 mo_vslot(u32 model, u32 slot) { return cxx_vslot(model, slot); }
void mo_no_model(u32 slot);
template <typename R = void, typename... A>
R mo_vcall(GuestContext& c, u32 model, u32 slot, A... args) {
  if (model == 0) {
    mo_no_model(slot);
    return R();
  }
  if (!obj_has_operation(model, slot, MO_VTABLE)) return R();
  return ps2_invoke<R>(c, mo_vslot(model, slot), model, args...);
}
// The attach through the primary table's +76; every call there goes by this (none for 0, as
// above). The attach is not
// one of the model object's own operations, but the object relies on it making its argument the
// owner (+96): where the model's table is the class's and its word there is no translated
// function's entry, model_obj_attach answers the call. The word itself is not bound, as it may be
// a routine that other classes' tables hold in other slots.
void mo_attach(GuestContext& c, u32 model, u32 owner);
constexpr u32 MESH_HOLDER_SLOT_VALUE = 16;   // (holder, 0 or 1): the instance's palette counts
constexpr u32 MDRAW_SLOT_DETAIL = 8, MDRAW_SLOT_LAYER_CHANGED = 16;
constexpr u32 RES_HOLDER_RESOURCE = 20;
constexpr u32 MO_SECOND_RES = 12, MO_SECOND_RATE = 16;  // fields of the second instance

// TexRecord (16 bytes).
constexpr u32 TEXREC_INDEX = 0, TEXREC_FIRST = 4, TEXREC_SECOND = 8, TEXREC_BYTES = 16;
// MeshResource fields that binding touches.
constexpr u32 MRES_PREPARED = 6, MRES_GROUP_COUNT = 92, MRES_GROUPS = 96;
constexpr u32 MRES_ELEMENT_COUNT = 100, MRES_ELEMENTS = 104, MRES_OPTIONAL = 108;
// MeshGroup (16 bytes) and MeshElement (40 bytes).
constexpr u32 MGROUP_LAYER = 4, MGROUP_ELEMENT_COUNT = 8, MGROUP_ELEMENTS = 12, MGROUP_BYTES = 16;
constexpr u32 MELEM_GROUP = 0, MELEM_TEXREC = 4, MELEM_KEY = 8, MELEM_TYPE = 14;
constexpr u32 MELEM_CALLBACK_A = 16, MELEM_TYPE_B = 20, MELEM_CALLBACK_B = 24, MELEM_BYTES = 40;
constexpr u32 MGROUP_ALT_LAYER = 1, MELEM_TEXREC_KEEP = 0xffffffff;
// Element-table entry (32 bytes) and its 16-byte sub-records.
constexpr u32 METAB_FLAGS = 3, METAB_SUB_COUNT = 6, METAB_SUBS = 16, METAB_BYTES = 32;
constexpr u32 METAB_SUB_WORD = 12, METAB_SUB_BYTES = 16;
// Draw-type callbacks that binding stores into elements.
constexpr u32 DTYPE_CB_A1 = 0x1f10c0, DTYPE_CB_A2 = 0x1f12f0, DTYPE_CB_B1 = 0x1f13e0;
constexpr u32 DTYPE_CB_B2 = 0x1f1430;
// The size of the ground mark a model object posts under its owner.
constexpr u32 GROUND_MARK_VALUE_BITS = 0x3e851eb8;  // 0.26

// Animation entry words read by the object's animation control.
constexpr u32 AENTRY_FRAMES = 8, AENTRY_FLAGS = 16, AENTRY_REF_FRAMES = 56, AENTRY_BLEND = 60;
constexpr u32 AENTRY_NO_REF = 0xffff, AENTRY_FLAG_COPIED = 4;

// AnimEvent (80 bytes) and the name key inside event records.
constexpr u32 AEV_TABLE = 0x3946f0, AEV_NAME = 0x382590, AEV_JUMP_TABLE = 0x3825a0;
constexpr u32 AEV_CODE = 4, AEV_SIZE = 6, AEV_P1 = 32, AEV_P2 = 36, AEV_KIND = 40, AEV_P4 = 44;
constexpr u32 AEV_POS = 48, AEV_WORDS = 64, AEV_BYTES = 80, AEV_KINDS = 8;
constexpr u32 AEV_FILL_P3 = 0x2347fc, AEV_FILL_P5_USER = 0x234804, AEV_FILL_OVERRIDE = 0x234824;
constexpr u32 AEV_FILL_NONE = 0x234860;
constexpr u32 NAMEKEY_HASH = 8, NAMEKEY_TEXT = 12;
// The name key's code: from name_key_init, its one documented entry, to the script messages'
// first dispatch body, which follows it. The message classes' name operation (+12) is bound only
// to a word strictly between them: another word may be another class's name operation.
constexpr u32 NAMEKEY_CODE_FIRST = 0x2365f0, NAMEKEY_CODE_LAST = 0x236730;
constexpr u32 EVREC_CODE = 4;
constexpr u32 NAMEKEY_DEFAULT_NAMES[11] = {0x3825d0, 0x3825d8, 0x3825e0, 0x3825e8,
                                           0x3825f0, 0x3825f8, 0x382600, 0x382610,
                                           0x382620, 0x382630, 0x382640};
// The one-word event a direct start sends to the owner's second helper.
constexpr u32 MO_SIGNAL_TABLE = 0x395330, RECEIVER_SLOT_EVENT = 28;

// Part descriptors (32 bytes) and blocks; PartRecord fields.
constexpr u32 PDESC_KIND = 0, PDESC_VALUE = 4, PDESC_KEY = 12, PDESC_POS = 16, PDESC_BYTES = 32;
constexpr u32 PBLOCK_COUNT = 20, PBLOCK_FIRST = 36;
constexpr u32 PART_KEY = 208, PART_SLOT_RELEASE = 8, PART_SLOT_CREATED = 28;

// ---- model object ----
u32 model_obj_create(GuestContext& c, u32 kind, u32 owner);
u32 model_obj_ctor(GuestContext& c, u32 obj);
// The attach the model object's table asks for at +76: its argument becomes the owner.
void model_obj_attach(GuestContext& c, u32 obj, u32 owner);
void model_obj_init(GuestContext& c, u32 obj, u32 anim_holder, u32 mesh_holder, u32 tex0, u32 tex1,
                    u32 tex2, u32 tex3, u32 tex4);
void model_obj_update_flag_bit2(GuestContext& c, u32 obj, u32 want);
u32 model_obj_has_named_part(GuestContext& c, u32 obj);

// ---- mesh binding and texture records ----
void model_obj_build_tex_records(GuestContext& c, u32 obj, u32 out_x, u32 out_y, u32 out_z);
void model_obj_bind_meshes(GuestContext& c, u32 obj, u32 x, u32 y, u32 z);
void model_obj_bind_mesh(GuestContext& c, u32 obj, u32 resource, u32 x, u32 y, u32 z,
                         u32 out_count, u32 out_list);
// The resource's own bytes: to the end of the pack resource that holds it (what the pack's loader
// read there, short of its directory record's size, as the directory noted it: res_bytes_left),
// or to the end of its memory region where no pack resource holds it.
u32 model_mesh_bytes(GuestContext& c, u32 resource);
// The check binding makes first: the resource's counts are not negative, its header, group table,
// element table (its packet records), element arrays, sub-record arrays and the pre-built packets
// its records name lie in its own bytes (offsets before preparation, addresses after), the walks
// over them visit no more bytes than those, its morph records pass morph_record_fault against
// those bytes, no array that preparation writes meets a table whose counts it follows, another
// such array or a tag of an element's chain, and an element of a registered
// draw type has draw words the draw can take (the ones binding gives the types it prepares, the
// file's for the others): its material calls none or one of the registry's set-ups with its
// tear-down, its node draw word (as the callback-id table remaps it) the callback of a pair of
// that table that maps (a node draw, its row's type's for a row id) and a node draw the code
// gives the element's type, or 0 with its VIF1 data
// (quadwords, or a chain that returns) in its own bytes; an element of another registered type
// also keeps a material word of 0, -1 or a Material in guest memory. The fault found (the text
// of the binding's line, which for draw words also names the element, its type and its node draw
// word), nullptr for a sound resource; in `*element`, when given, the element whose draw words
// are at fault, else 0.
const char* model_mesh_tables_fault(GuestContext& c, u32 resource, u32* element = nullptr);

// ---- frame step, pose and draw ----
void model_obj_apply_root_motion(GuestContext& c, u32 obj, u32 hold, f32 time);
void model_obj_update_pose(GuestContext& c, u32 obj);
void model_obj_draw(GuestContext& c, u32 obj, u32 camera, u32 arg_b, u32 arg_c);
void model_obj_release_elements(GuestContext& c, u32 obj);
void model_obj_refresh_bounds(GuestContext& c, u32 obj, u32 m, u32 out_min, u32 out_max);
void model_obj_get_bounds(GuestContext& c, u32 obj, u32 out_min, u32 out_max, u32 origin);
void model_obj_set_time(GuestContext& c, u32 obj, f32 seconds);
s32 model_obj_decal_count(GuestContext& c, u32 obj);
bool model_obj_complete(u32 obj);
// Whether the heap gave the object its instance (initialisation said so in one line when it did
// not): every user of the instance tests this first, and without it leaves out what needs it. A
// model object the heap could not give at all (0, which its owner's fields then hold) has none.
bool model_obj_has_instance(u32 obj);
// Complete and with its instance: what the frame step, the pose and the draw need.
bool model_obj_ready(u32 obj);

// ---- animation control ----
void model_obj_play_anim(GuestContext& c, u32 obj, s32 anim, s32 blend_frames, s32 blend_arg,
                         u8 mode_byte, s32 mode_word_b, s32 mode_word_a, f32 rate);
void model_obj_play_anim_direct(GuestContext& c, u32 obj, s32 anim, s32 set, s32 blend_frames,
                                s32 blend_arg, s32 mode_word_a, s32 mode_word_b, u8 mode_byte,
                                f32 rate);
u32 model_obj_has_anim(GuestContext& c, u32 obj, u32 anim);
u32 model_obj_anim_differs(GuestContext& c, u32 obj, s32 anim, u32 set_a, u32 set_b);
void model_obj_push_anim_set(GuestContext& c, u32 obj, u32 value);
void model_obj_pop_anim_set(GuestContext& c, u32 obj);
void model_obj_stop_anim_base(GuestContext& c, u32 obj);
void model_obj_stop_anim(GuestContext& c, u32 obj);
void model_obj_resume_anim(GuestContext& c, u32 obj);
void model_obj_set_frame_rate(GuestContext& c, u32 obj, f32 rate);
f32 model_obj_get_frame_rate(GuestContext& c, u32 obj);
void model_obj_adjust_channels(GuestContext& c, u32 obj, s32 value, f32 f);
s32 model_obj_current_frame(GuestContext& c, u32 obj, s32 anim);
u32 model_obj_near_anim_end(GuestContext& c, u32 obj, s32 anim, s32 margin);
u32 model_obj_drive_query(GuestContext& c, u32 obj);
void model_obj_set_aux_anim_res(GuestContext& c, u32 obj, u32 resource);
u32 model_obj_get_anim_res(GuestContext& c, u32 obj);
void model_obj_set_flag20(GuestContext& c, u32 obj, u32 on);

// ---- animation events ----
void model_obj_send_anim_event(GuestContext& c, u32 obj, u32 p1, u32 p2, u32 kind, u32 p3, u32 p4,
                               u32 pos, u32 p5);
// The body with the caller's two outgoing argument words given.
void model_obj_send_anim_event_body(GuestContext& c, u32 obj, u32 p1, u32 p2, u32 kind, u32 p3,
                                    u32 p4, u32 pos, u32 p5, u32 w0, u32 w1);
void model_obj_iface_anim_event(GuestContext& c, u32 iface, u32 p1, u32 p2, u32 kind, u32 p3,
                                u32 p4, u32 pos, u32 p5);

// ---- name key ----
void name_key_init(GuestContext& c, u32 record, u32 text);
// The message classes' name operation (+12 of their tables): no entry of its own, it is bound
// where their tables hold it.
u32 name_key_record_name(GuestContext& c, u32 record);

// ---- queries and accessors ----
void model_obj_set_anim_set_values(GuestContext& c, u32 obj, u32 values);
void model_obj_select_anim_set(GuestContext& c, u32 obj, s32 index);
u32 model_obj_slot_value(GuestContext& c, u32 obj);
u32 model_obj_get_instance(GuestContext& c, u32 obj);
// What the owners do once their helpers are made: the instance's bone matrices handed to
// `record` (model_bind_matrix_set). Without an instance or a record nothing is bound.
void model_obj_bind_matrices(GuestContext& c, u32 obj, u32 record);
// A bone whose matrices the heap could not give (no instance, or no bone matrices or socket
// records in it) answers the rest record (model_rest_bone); so does a bone or record its model
// does not have (model_bone_matrix_held, model_bone_state), with one line for each object and
// bone.
u32 model_obj_bone_matrix(GuestContext& c, u32 obj, u32 i);
u32 model_obj_anim_index_word20(GuestContext& c, u32 obj);
u32 model_obj_bone_state(GuestContext& c, u32 obj, u32 i);
u32 model_obj_bone_second_matrix(GuestContext& c, u32 obj, u32 i);
u32 model_obj_res_list_count(GuestContext& c, u32 obj, u32 list);
s32 model_obj_res_list_entry(GuestContext& c, u32 obj, u32 list, s32 index);
s32 model_obj_anim_rec_word(GuestContext& c, u32 obj, u32 i);
s32 model_obj_find_anim_rec(GuestContext& c, u32 obj, u32 id);
void model_obj_channel_mask(GuestContext& c, u32 obj, u32 target, f32 value);
u32 model_obj_channel_target(GuestContext& c, u32 obj, u32 out_target, u32 out_value);
void model_obj_set_event_user_word(GuestContext& c, u32 obj, u32 value);
u32 model_obj_get_event_user_word(GuestContext& c, u32 obj);
u32 model_obj_forward_target_op(GuestContext& c, u32 obj, u32 record);

// ---- object parts ----
void model_obj_create_parts(GuestContext& c, u32 obj, u32 block);
u32 model_obj_part_missing(GuestContext& c, u32 obj, u32 descriptor);
u32 model_obj_has_part(GuestContext& c, u32 obj, u32 key);
void model_obj_collect_parts(GuestContext& c, u32 obj, u32 list, u32 key, u32 word);
void model_obj_release_parts(GuestContext& c, u32 obj);
void model_obj_signal_owner(GuestContext& c, u32 obj);
void model_obj_for_each_anim_entry(GuestContext& c, u32 obj);

}  // namespace guest
