// Model rendering: the animation resource ('aniz', version 7) with its accessors, and the model
// draw object with the mesh records it reads. The record layouts below are shared with the model
// runtime (guest/model) and the draw code; every function is also a guest entry.
//
// Animation resources and meshes are untrusted data. Their offsets, counts and bone indices are
// checked before the model code follows them (anim_res_valid, anim_entry_data_ok,
// model_mesh_ok): a resource that fails is refused where it is taken up (its load fails, a model
// built on it gets no skeleton, a draw object built on it has no mesh and draws nothing), with one
// "[model]" diagnostic line, so nothing the data says reaches memory outside guest RAM.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- AnimResource header (offsets from the resource R) ----
constexpr u32 ANIM_RES_MAGIC = 0x7a696e61;  // the bytes "aniz"
constexpr u16 ANIM_RES_VERSION_7 = 7;
constexpr u32 ANIM_RES_VERSION = 4;       // u16
constexpr u32 ANIM_RES_ENTRIES = 6;       // u16 N: base animation entries
constexpr u32 ANIM_RES_SETS = 8;          // u16 S: animation sets, the base set included
constexpr u32 ANIM_RES_SET_SLOTS = 10;    // u16 K: slots of each override set
constexpr u32 ANIM_RES_SKELETON = 12;     // offset from R of the AnimSkeleton
constexpr u32 ANIM_RES_ENTRY_TABLE = 20;  // offset from R: N + (S - 1) K entry offsets from R
constexpr u32 ANIM_RES_SLOT_TABLE = 24;   // offset from R: N s32 override slots, -1 = none
constexpr u32 ANIM_RES_HEADER_BYTES = 28;

// ---- AnimEntry (offsets from the entry E) ----
constexpr u32 ANIM_ENTRY_LENGTH = 8;  // time units
constexpr u32 ANIM_ENTRY_FLAGS = 16;  // bit 0 bone-list controller allowed, bit 1 box valid
constexpr u32 ANIM_ENTRY_FOOT_EVENT = 20;
constexpr u32 ANIM_ENTRY_FOOT_EVENT2 = 24;
constexpr u32 ANIM_ENTRY_DATA_OFS = 28;  // offset from E of the entry's own AnimEntryData
constexpr u32 ANIM_ENTRY_TIMED_COUNT = 32;
constexpr u32 ANIM_ENTRY_TIMED_TABLE = 36;  // offset from E; its words are offsets from itself
constexpr u32 ANIM_ENTRY_MORPH_COUNT = 40;
constexpr u32 ANIM_ENTRY_EVENT_COUNT = 44;
constexpr u32 ANIM_ENTRY_EVENT_KEYS = 48;  // offset from E, 4 bytes per key
constexpr u32 ANIM_ENTRY_EVENT_DATA = 52;  // offset from E, 24 bytes per key
constexpr u32 ANIM_ENTRY_LOOK_MODE = 63;   // s8
constexpr u32 ANIM_ENTRY_BOX_MIN = 64;
constexpr u32 ANIM_ENTRY_BOX_MAX = 80;
constexpr u32 ANIM_ENTRY_DATA = 96;    // AnimEntryData pointer written by relocation; 0 = none
constexpr u32 ANIM_ENTRY_KEY_A = 100;  // key pair of the entry's external data
constexpr u32 ANIM_ENTRY_KEY_B = 104;
constexpr u32 ANIM_ENTRY_BYTES = 108;
constexpr u32 ANIM_EVENT_KEY_BYTES = 4, ANIM_EVENT_DATA_BYTES = 24;

// ---- AnimEntryData (offsets from D = entry +96) ----
constexpr u32 ANIM_DATA_MORPH = 16;        // u16 m: morph channels at D + 16 m, 0 = none
constexpr u32 ANIM_DATA_TRACK_COUNT = 18;  // u16
constexpr u32 ANIM_DATA_TRACKS = 20;  // offset from D: one track offset from D per bone, 0 = none
constexpr u32 ANIM_DATA_BYTES = 24;
// Morph channels (8 bytes), their target tracks (8 bytes) and keys (4 bytes).
constexpr u32 MORPH_CHANNEL_TARGETS = 2, MORPH_CHANNEL_TRACKS = 4, MORPH_CHANNEL_BYTES = 8;
constexpr u32 MORPH_TRACK_KEYS_COUNT = 2, MORPH_TRACK_KEYS = 4, MORPH_TRACK_BYTES = 8;
constexpr u32 MORPH_KEY_BYTES = 4;

// ---- tracks and keys ----
constexpr u32 ANIM_TRACK_POS_COUNT = 1;  // u8
constexpr u32 ANIM_TRACK_ROT_COUNT = 2;  // u8
constexpr u32 ANIM_TRACK_KEYS = 8;       // rotation keys, then the position keys
constexpr u32 ANIM_KEY_BYTES = 8;        // AnimKey and AnimPosKey: u16 time, three s16

// ---- AnimSkeleton (offsets from K0 = R + header word +12) ----
constexpr u32 ANIM_SKEL_BONES = 8;
constexpr u32 ANIM_SKEL_BONE_RECORDS = 12;
constexpr u32 ANIM_SKEL_PARENTS = 16;  // one u8 per bone: parent bone + 1, 0 = the root frame
constexpr u32 ANIM_SKEL_INDEX = 20;
constexpr u32 ANIM_SKEL_BYTES = 24;
constexpr u32 ANIM_BONE_LOCAL = 0, ANIM_BONE_OFFSET = 64, ANIM_BONE_BYTES = 192;
constexpr u32 ANIM_MAX_BONES = 128;  // bone sets are 128-bit masks
constexpr u32 ANIM_BONE_SET_BYTES = 16;
// Channels are far fewer in the game's data; the limit bounds the mixer a resource can ask for.
constexpr u32 ANIM_MAX_CHANNELS = 128;

// ---- AnimIndexBlock (offsets from X = K0 + skeleton word +20) ----
constexpr u32 ANIM_INDEX_FOOT_HEIGHT = 4;
constexpr u32 ANIM_INDEX_LIST_COUNT = 8;
constexpr u32 ANIM_INDEX_LISTS = 12;         // list offsets from the table's own start
constexpr u32 ANIM_INDEX_SOCKET_COUNT = 20;  // low 16 bits used
constexpr u32 ANIM_INDEX_SOCKETS = 24;
constexpr u32 ANIM_INDEX_BLOCK28 = 28;
constexpr u32 ANIM_INDEX_BOX_MIN = 32;  // 3 x f32
constexpr u32 ANIM_INDEX_BOX_MAX = 44;  // 3 x f32
constexpr u32 ANIM_INDEX_BLOCK56 = 56;
constexpr u32 ANIM_INDEX_CHANNEL_COUNT = 64;
constexpr u32 ANIM_INDEX_CHANNEL_MASKS = 68;  // 16-byte bone sets
constexpr u32 ANIM_INDEX_WORD72 = 72;
constexpr u32 ANIM_INDEX_MASK_RECORDS = 76;  // 20 bytes each, a bone set first
constexpr u32 ANIM_INDEX_COUNTERS = 80;
constexpr u32 ANIM_INDEX_ATTACHMENTS = 84;
constexpr u32 ANIM_INDEX_S16 = 88;
constexpr u32 ANIM_INDEX_BYTES = 88;
constexpr u32 ANIM_SOCKET_BONE = 0, ANIM_SOCKET_BYTES = 172;
constexpr u32 ANIM_MASK_RECORD_BYTES = 20;
constexpr u32 ANIM_LOOK_LIMITS_BYTES = 12;  // the record that block +28 leads to
// Numbered lists whose items the model code takes as bones (-1 = none).
constexpr u32 ANIM_LIST_FOOT_A = 2, ANIM_LIST_FOOT_B = 3, ANIM_LIST_DUAL_A = 4;
constexpr u32 ANIM_LIST_DUAL_B = 5, ANIM_LIST_LOOK = 6, ANIM_LIST_BONELIST = 8;
constexpr u32 ANIM_NO_BONE = 0xffffffff;

// ---- ModelDrawObject (128 bytes) ----
constexpr u32 MDRAW_TABLE = 0, MDRAW_OWNER = 4, MDRAW_INSTANCE = 8, MDRAW_MORPH = 12;
constexpr u32 MDRAW_WORD16 = 16, MDRAW_COLOR = 32, MDRAW_SPECULAR = 48, MDRAW_SPEC_EXP = 52;
constexpr u32 MDRAW_VEC64 = 64, MDRAW_MESH = 80, MDRAW_DETACHED = 84, MDRAW_SHADOW = 96;
constexpr u32 MDRAW_LOD_SWITCH = 112, MDRAW_LOD_DISTANCE = 116, MDRAW_FLAGS = 120;
constexpr u32 MDRAW_BYTES = 128;
constexpr u8 MDRAW_FLAG_VARIANT = 0x01;
// Tables of virtual operations (game data; stored, never called by the model code).
constexpr u32 MDRAW_BASE_VTABLE = 0x395210, MDRAW_VTABLE = 0x395230;
// The fill-light matrix that every construction resets (read by the light set-up).
constexpr u32 MDRAW_FILL_LIGHT_MATRIX = 0x4f3570;
constexpr u32 MODEL_OBJ_DRAW_OBJECT = 1840;  // owner word: its ModelDrawObject

// ---- ModelMesh header (stream and section offsets count quadwords from the mesh) ----
constexpr u32 MESH_SHADOW_LEVEL = 4, MESH_PALETTE_A = 8, MESH_PALETTE_B = 10;
constexpr u32 MESH_SECTION_LEN = 16, MESH_SECTION_OFS = 18;
constexpr u32 MESH_VERTEX_COUNT = 24, MESH_VERTEX_OFS = 26, MESH_FACE_COUNT = 28;
constexpr u32 MESH_FACE_OFS = 30, MESH_EDGE_COUNT = 32, MESH_EDGE_OFS = 34;
constexpr u32 MESH_COLOR = 36, MESH_SPECULAR = 48, MESH_SPEC_EXP = 52, MESH_SPEC_SWITCH = 56;
constexpr u32 MESH_VIF_BASE = 58, MESH_VIF_OFFSET = 60, MESH_VIF_ITOP = 62;
constexpr u32 MESH_PALETTE_OFFSET = 64, MESH_PALETTE_SCALE = 80;
constexpr u32 MESH_PACKET_COUNT = 100, MESH_PACKETS = 104, MESH_BONE_SETS = 108;
constexpr u32 MESH_HEADER_BYTES = 112;
constexpr u32 MESH_VERTEX_BYTES = 8, MESH_FACE_GROUP_BYTES = 48, MESH_EDGE_BYTES = 8;
constexpr u32 MODEL_RES_MESH = 20;  // word of a resource record: the ModelMesh (or AnimResource)

// ---- MeshPacketRecord (32 bytes) ----
constexpr u32 MPKT_KIND = 0, MPKT_MORPH_STATE = 2, MPKT_FLAGS = 3, MPKT_QWC = 4;
constexpr u32 MPKT_BATCHES = 6, MPKT_TARGETS = 8, MPKT_TARGET_STRIDE = 10, MPKT_ADDRESS = 12;
constexpr u32 MPKT_BATCH_TABLE = 16, MPKT_GROUPS = 20, MPKT_TARGET_DATA = 24, MPKT_BYTES = 32;
constexpr u16 MPKT_KIND_PACKET = 0, MPKT_KIND_MORPH = 1;
constexpr u8 MPKT_FLAG_PLAIN = 0x01, MPKT_FLAG_SWITCHED = 0x02, MPKT_FLAG_DISABLED = 0x04;

// ---- checks of untrusted data (run-time side) ----
// The whole resource: magic and version, header tables, every entry's fixed fields and record
// tables, the skeleton (at most 128 bones, parents before children) and the index block (lists,
// whose bone items are bones or -1, sockets on bones, channel masks, counters, attachments).
// Everything must lie between R and the end of the bytes that came with R (res_bytes_left: what
// its pack read for the resource that holds R, else R's memory region). With entry_data, every
// non-zero entry +96 must also lead to a sound AnimEntryData (the state after relocation).
bool anim_res_valid(u32 r, bool entry_data);
// One entry's data block: its track table and tracks with their keys, and its morph channels
// (counted by the entry's +40) with their target tracks and keys.
bool anim_entry_data_ok(u32 e, u32 d);
// A mesh header, its packet records and the spans they name (pre-built packets, bone sets,
// section, vertex, face and edge streams), each inside the bytes the mesh came with
// (res_bytes_left), the bone sets in guest memory. The record array and packet addresses are
// absolute: memory they share with live state can change after the check, so code that follows a
// record when it draws bounds that span again (guest_span_ok) before it reads or sends it.
bool model_mesh_ok(u32 mesh);
// [a, a + n) inside one memory region, computed without wrapping.
bool guest_span_ok(u64 a, u64 n);

// ---- animation resource accessors ----
u32 anim_track_keys(GuestContext& c, u32 track);
u32 anim_res_check_magic(GuestContext& c, u32 r);
void anim_res_relocate(GuestContext& c, u32 r, u32 lookup);
// The same; false when the resource was refused (one line) and nothing of it written.
bool anim_res_relocated(GuestContext& c, u32 r, u32 lookup);
void anim_entry_relocate(GuestContext& c, u32 e, u32 lookup);
s32 anim_res_entry_word8(GuestContext& c, u32 r, u32 index, u32 set);
u32 anim_res_section_count(GuestContext& c, u32 r);
u32 anim_res_bone_records(GuestContext& c, u32 r);
u32 anim_res_bone_parents(GuestContext& c, u32 r);
u32 anim_res_has_entry(GuestContext& c, u32 r, u32 index);
u32 anim_res_entry(GuestContext& c, u32 r, u32 index, u32 set);
u32 anim_res_index_block(GuestContext& c, u32 r);
u32 anim_res_list(GuestContext& c, u32 r, u32 list, u32 count_out);
u32 anim_res_records172(GuestContext& c, u32 r, u32 count_out);
u32 anim_res_list84_count(GuestContext& c, u32 r);
u32 anim_res_list84_entry(GuestContext& c, u32 r, s32 index);
u32 anim_res_block28(GuestContext& c, u32 r);
u32 anim_res_block56(GuestContext& c, u32 r);
u32 anim_res_channel_count(GuestContext& c, u32 r);
u32 anim_res_channel_mask(GuestContext& c, u32 r, u32 channel);
u32 anim_res_word72(GuestContext& c, u32 r);
u32 anim_res_mask_record(GuestContext& c, u32 r, u32 record);
u32 anim_res_block80(GuestContext& c, u32 r);
s32 anim_block80_count(GuestContext& c, u32 p);
s32 anim_res_s16_at88(GuestContext& c, u32 r, u32 index);

// Bit b of a 128-bit bone set; bones outside 0..127 (and -1) are in no set.
inline bool anim_bone_set_has(u32 set, u32 bone) {
  return bone < ANIM_MAX_BONES && (mem_load32(set + 4 * (bone >> 5)) >> (bone & 31) & 1) != 0;
}

// ---- model draw object ----
u32 mdraw_base_init(GuestContext& c, u32 object);
u32 mdraw_object_init(GuestContext& c, u32 object, u32 owner, u32 record, u8 detached);
// The mesh a draw object takes up from a mesh holder (`record`): the holder's word where a pack
// resource starts, unless binding refused it or its header and records pass its bytes
// (model_mesh_ok; refused here, with one line); else 0. What the model sizes by its mesh (the
// palettes) it takes from the holder only when this answers a mesh.
u32 mdraw_mesh_taken(u32 record);

// ==== Model draw: packet kick and uploads, parameter block, morph build, visibility and level
// of detail, lights and shadow, afterimage ring, draw queue ====

// ---- ModelVuParams (guest 0x4f5000): the image of the model renderer's VU1 parameter area ----
constexpr u32 MVP = 0x4f5000;
constexpr u32 MVP_SCREEN = MVP + 0x000, MVP_CLIP = MVP + 0x040, MVP_SHADOW_POINT = MVP + 0x080;
constexpr u32 MVP_SHADOW_DIR = MVP + 0x090, MVP_DIR_W = MVP + 0x09c, MVP_GIF_TAG = MVP + 0x0a0;
constexpr u32 MVP_GIF_TAG_W3 = MVP + 0x0ac, MVP_CLIP_FLAGS = MVP + 0x0b0, MVP_LOD = MVP + 0x0b4;
constexpr u32 MVP_WORD_B8 = MVP + 0x0b8, MVP_NEAR = MVP + 0x0bc, MVP_LIGHT_X = MVP + 0x0c0;
constexpr u32 MVP_LIGHT_Y = MVP + 0x0d0, MVP_LIGHT_Z = MVP + 0x0e0, MVP_LIGHT_COLOR = MVP + 0x0f0;
constexpr u32 MVP_AUX_MATRIX = MVP + 0x0c0, MVP_AUX_COLOR = MVP + 0x100;
constexpr u32 MVP_CLIP_SCREEN = MVP + 0x100;
constexpr u32 MVP_AMBIENT = MVP + 0x130, MVP_VIEW_Y = MVP + 0x140, MVP_SPEC_COLOR = MVP + 0x150;
constexpr u32 MVP_SPEC_EXP = MVP + 0x160, MVP_SPEC_BIAS = MVP + 0x164, MVP_LOD_BLEND = MVP + 0x168;
constexpr u32 MVP_LOD_BLEND_INV = MVP + 0x16c;
constexpr u32 MVP_PARAM_QWORDS = 23;  // uploaded to VU1 qwords 1..23
// GS state blocks (8 qwords: a GIF tag and seven A+D writes).
constexpr u32 MVP_BLOCK_A = MVP + 0x180, MVP_BLOCK_B = MVP + 0x200, MVP_BLOCK_C = MVP + 0x280;
constexpr u32 MVP_BLOCK_D = MVP + 0x300, MVP_BLOCK_BYTES = 0x80;
constexpr u32 GSB_PRMODE = 0x10, GSB_FRAME = 0x20, GSB_TEST = 0x30, GSB_ALPHA = 0x40;
constexpr u32 GSB_TEX0 = 0x50, GSB_TEX1 = 0x60, GSB_PRIM = 0x70;
// VU1 data memory of the model renderer: parameters from qword 1, state blocks from 24,
// skinning matrices from 40.
constexpr u32 MVU1_STATE_BLOCKS = 24, MVU1_MATRICES = 40;
// Statics: the per-draw VU0 set-up flag, the selected VU1 program, the small-model flag.
constexpr u32 MDRAW_VU0_PENDING = 0x399294, MDRAW_VU1_PROGRAM = 0x399d28;
constexpr u32 MDRAW_SMALL_MODEL = 0x399298;
constexpr u32 MDRAW_DEFAULTS_BYTE = 0x399d20, MDRAW_PASS_WORD = 0x399d24;

// ---- scratchpad DMA (channels 8 from and 9 to the scratchpad) ----
constexpr u32 SPR_BASE = 0x70000000;
constexpr u32 D8_CHCR = 0x1000d000, D8_MADR = 0x1000d010, D8_QWC = 0x1000d020;
constexpr u32 D8_SADR = 0x1000d080, D9_CHCR = 0x1000d400, D9_MADR = 0x1000d410;
constexpr u32 D9_QWC = 0x1000d420, D9_SADR = 0x1000d480;
constexpr u32 DMA_CHCR_STR = 0x100;
constexpr u32 VU0_DATA_MEM = 0x11004000;

// ---- level of detail ----
constexpr u32 MDRAW_LOD_TABLE = 0x35e010;  // game data: 3 x {f32 far limit, f32 blend range}
constexpr u32 MDRAW_LOD_LEVELS = 3, MDRAW_LOD_ENTRY_BYTES = 8;
constexpr u32 MDRAW_LOD_CROSSFADE = 0x4000;
constexpr u32 MDISPLAY_COMPONENT_KEY = 2, MDISPLAY_TINT = 32, MDISPLAY_LOD_SWITCH = 70;

// ---- afterimage ring (TrailRing, one instance) ----
constexpr u32 TRAIL_RING = 0x4e4cc0;
constexpr u32 TRAIL_COUNTDOWN = 0, TRAIL_NEXT = 4, TRAIL_AGES = 8, TRAIL_MATRICES = 48;
constexpr u32 TRAIL_WORLD = 0xe630, TRAIL_SLOTS = 10, TRAIL_SLOT_BYTES = 5888;
constexpr u32 TRAIL_SLOT_MATRICES = 92;
constexpr u32 TRAIL_PERIOD_BITS = 0x3cf5c28f, TRAIL_AGE_BITS = 0x3e999999;  // 0.03, 0.3

// ---- draw queue and clock ----
constexpr u32 MDQ_QUEUE = 0x4f35c0, MDQ_COUNT = 0x399cf8, MDQ_FLUSHING = 0x399cfc;
constexpr u32 MDQ_MAX = 64, MDQ_ENTRY_BYTES = 40;
constexpr u32 MDQ_CAMERA = 0, MDQ_ITEM = 4, MDQ_FLAGS = 8, MDQ_OBJECT = 12, MDQ_WORD = 16;
constexpr u32 MDQ_CALL = 20;  // the ModelDrawCall
constexpr u32 MDCALL_ZERO = 0, MDCALL_ITEM = 4, MDCALL_KIND = 8, MDCALL_BYTE9 = 9;
constexpr u32 MDCALL_HALF10 = 10, MDCALL_CAMERA = 12, MDCALL_OBJECT = 16;
constexpr u32 MDITEM_MATERIAL = 4, MDITEM_TYPE = 14, MDITEM_STATE_BEGIN = 16, MDITEM_DRAW = 20;
constexpr u32 MDITEM_STATE_END = 24;
constexpr u32 DTYPE_BEGIN = 12, DTYPE_END = 16;
constexpr u32 MDRAW_CLOCK = 0x399ce8, MDRAW_LAST_STEP = 0x399cec, MDRAW_CLOCK_BYTE = 0x399cf0;
// The MorphController's two slot switches (bytes).
constexpr u32 MDRAW_MORPH_SLOT0_ON = 40, MDRAW_MORPH_SLOT1_ON = 41;

// ---- lights and shadow ----
constexpr u32 MODEL_OBJ_SCENE = 96, MODEL_OBJ_FLAGS = 2340;  // owner fields
constexpr u8 MODEL_OBJ_FLAG_LIGHTSET2 = 0x08;
constexpr u32 MDRAW_DEFAULT_LIGHT_DIR = 0x381d90, MDRAW_DEFAULT_LIGHT_COLOR = 0x381d80;
constexpr u32 MDRAW_DEFAULT_SHADOW = 0x4f35b0;
constexpr u32 MDRAW_SHADOW_KEEP_OUT = 0x399cf4, MDRAW_SHADOW_MODE = 0x399250;

// Camera fields.
constexpr u32 CAM_NEAR = 0, CAM_FRUSTUM = 32, CAM_VIEW = 1056, CAM_CLIP1 = 1184;
constexpr u32 CAM_SCREEN = 1376, CAM_CLIP_TO_SCREEN = 1440, CAM_CLIP2 = 1824;

// Packet kick and uploads.
u32 mdraw_palette_a_to_spr(GuestContext& c, u32 inst);
u32 mdraw_palette_b_to_spr(GuestContext& c, u32 inst);
void mdraw_matrices_send(GuestContext& c, s32 count, u32 source, u32 vu0_copy);
void mdraw_params_send(GuestContext& c);
void mdraw_kick_packets(GuestContext& c, u32 mesh, u32 object, u32 selector);
// Not a guest entry: the wait of the scratchpad copies for both channels (8, then 9).
void mdraw_spr_wait(GuestContext& c, u32 loop_head);

// Parameter block defaults and writers.
void mdraw_params_init(GuestContext& c);
void mdraw_params_reset(GuestContext& c);
u32 mdraw_vu1prog_select(GuestContext& c, u32 index);
void mdraw_params_set_light(GuestContext& c, u32 slot, u32 dir, u32 color);
void mdraw_params_set_ambient(GuestContext& c, f32 r, f32 g, f32 b);
void mdraw_params_set_ambient4(GuestContext& c, f32 r, f32 g, f32 b, f32 w);
void mdraw_params_set_shadow(GuestContext& c, u32 point, u32 dir);
void mdraw_params_set_dir_w(GuestContext& c, f32 w);
void mdraw_params_set_specular(GuestContext& c, u32 unused0, u32 unused1, u32 color, f32 scale,
                               f32 exponent);
void mdraw_params_set_matrices(GuestContext& c, u32 camera, u32 m);
void mdraw_params_set_streamed(GuestContext& c, u32 camera, u32 m);
void mdraw_params_set_aux_matrix(GuestContext& c, u32 m);
void mdraw_params_set_aux_color(GuestContext& c, u32 q);
void mdraw_params_set_aref(GuestContext& c, u32 a);
void mdraw_material_packet_a(GuestContext& c, u32 s1, u32 s2, u8 alpha);
void mdraw_material_packet_b(GuestContext& c, u32 s1, u32 s2);
void mdraw_material_set_mask(GuestContext& c, u32 texture, u32 frame_mask, u32 upload);

// Morph mesh build. It reads a morph record's vertex groups (MDRAW_MORPH_GROUP_BYTES each, as
// many as its state holds) and, for each target it uses, that target's blocks: from the target's
// first block, 48 x trunc(3 x offset / 16) bytes into the record's target data (offset: the
// target's data offset), one block per batch of at most 40 groups, 36 bytes a group of the batch
// rounded up to a multiple of 4, each batch's 48 x trunc(12 x groups / 16) bytes past the last
// (a full batch's 1440 both). The bytes from the target data's start to the end of the last
// block one target reads, 0 for no groups.
constexpr u32 MDRAW_MORPH_GROUP_BYTES = 96, MDRAW_MORPH_BATCH_GROUPS = 40;
constexpr u64 mdraw_morph_target_bytes(u32 groups, u32 offset) {
  if (groups == 0) return 0;
  const u64 rest = groups % MDRAW_MORPH_BATCH_GROUPS;
  return 48 * (3 * u64(offset) / 16) + 1440 * u64(groups / MDRAW_MORPH_BATCH_GROUPS) +
         36 * ((rest + 3) & ~u64(3));
}
void mdraw_morph_build(GuestContext& c, u32 mesh, u32 record, u32 controller);
void mdraw_skin_morphed_pairs(GuestContext& c, u32 buffer, u32 pairs, u32 out);
void mdraw_skin_pairs(GuestContext& c, u32 buffer, u32 pairs, u32 out);
void mdraw_morph_first_target(GuestContext& c, u32 block, u32 pairs);
void mdraw_morph_add_target(GuestContext& c, u32 block, u32 pairs);

// Visibility, clip flags and level of detail.
u32 mdraw_view_test(GuestContext& c, u32 object, u32 camera, u32 m, u32 flags_out);
void mdraw_box_corner(GuestContext& c, u32 k, u32 bmin, u32 bmax, u32 out);
u32 mdraw_box_guard_flags(GuestContext& c, u32 unused, u32 camera, u32 m, u32 bmin, u32 bmax);
void mdraw_lod_setup(GuestContext& c, u32 object, u32 flags, u32 camera, u32 m);
void mdraw_lod_setup_boxed(GuestContext& c, u32 object, u32 flags, u32 camera, u32 m);
void mdraw_lod_select(GuestContext& c, u32 flags, f32 distance);
void mdraw_set_small_flag(GuestContext& c, u32 value);

// Afterimage ring.
void mdraw_trail_record(GuestContext& c, u32 ring, u32 mats, u32 n, u32 world);
void mdraw_trail_age(GuestContext& c, u32 ring, f32 dt);
u32 mdraw_trail_fetch(GuestContext& c, u32 ring, u32 slot, u32 n);

// Lights and shadow.
void mdraw_lights_setup(GuestContext& c, u32 object, u32 position, u32 camera, u32 m, u32 mask);
void mdraw_shadow_setup(GuestContext& c, u32 object, u32 position, u32 unused, u32 m);

// Draw queue, clock, passes and draw-object operations.
void mdraw_queue_add(GuestContext& c, u32 camera, u32 item, u32 flags, u32 object, u32 word);
void mdraw_queue_flush(GuestContext& c);
void mdraw_queue_reset(GuestContext& c);
void mdraw_clock_reset(GuestContext& c);
void mdraw_frame_step(GuestContext& c, f32 dt);
u32 mdraw_pass_begin(GuestContext& c, u32 program);
void mdraw_pass_end(GuestContext& c);
s32 mdraw_bone0_anim(GuestContext& c, u32 object);
u32 mdraw_bone0_layer_a(GuestContext& c, u32 object);
u32 mdraw_bone0_layer_b(GuestContext& c, u32 object);
void mdraw_set_section_variant(GuestContext& c, u32 object, u32 on);
void mdraw_set_lod_distance(GuestContext& c, u32 object, f32 distance);
void mdraw_set_lod_enable(GuestContext& c, u32 object, u8 on);

// ==== Model draw: camera record table, draw callbacks, trail and palette-wave draws, shadow
// volume draw and streams, draw passes ====

// ---- deduplicating camera table (16 slots of 2048 bytes, header behind the pool) ----
constexpr u32 DEDUP_POOL = 0x4f5ac0, DEDUP_SLOT_BYTES = 2048, DEDUP_POOL_SLOTS = 16;
constexpr u32 DEDUP_BUCKETS = 0x4fdac0, DEDUP_SECOND = 0x4fdac4, DEDUP_HEADS = 0x4fdac8;
constexpr u32 DEDUP_POOL_USED = 0x4fdacc;
constexpr u32 DEDUP_CAMERA_BYTES = 1984, DEDUP_SLOT_NEXT = 1984, DEDUP_SLOT_PENDING = 1988;
constexpr u32 DEDUP_SLOT_RESULT = 1989, DEDUP_SLOT_VIEWPORT_FLAG = 1894;
constexpr u32 DEDUP_SLOT_DTOR = 0x21bd50;

void dedup_init(GuestContext& c);
void dedup_reset(GuestContext& c);
u32 dedup_find_or_insert(GuestContext& c, u32 record, u32 bucket);
u32 dedup_get_entry(GuestContext& c, u32 bucket);
u32 dedup_used_mask(GuestContext& c);
void dedup_mark_all(GuestContext& c);
u32 dedup_pool_count(GuestContext& c);
u32 dedup_pool_destroy(GuestContext& c, u32 pool, s16 flags);
u32 dedup_slot_dtor(GuestContext& c, u32 slot, s16 flags);
u32 dedup_slot_ctor(GuestContext& c, u32 slot);
// The pool's slots as the start constructed them, kept once they are made (the static
// initialiser's); a level's release leaves the table no buckets and every slot so.
void dedup_pool_keep_start();
void dedup_forget_level();

// ---- draw callbacks and passes ----
constexpr u32 CAM_OBJECT_TO_CAMERA = 1568, CAM_VIEWPORT = 1888;
constexpr u32 MDISPLAY_THRESHOLD = 52, MDISPLAY_FADE_A = 56, MDISPLAY_FADE_B = 60;
constexpr u32 MDISPLAY_AREF = 64, MDISPLAY_SHADOW_ON = 69, MDISPLAY_TRAIL = 71;
constexpr u32 MDISPLAY_ALT = 72;
// Owner (ModelObject) fields read by the draws.
constexpr u32 MODEL_OBJ_LIGHT_MASK = 116, MODEL_OBJ_RT_RECORD = 120, MODEL_OBJ_LAYER_A = 124;
constexpr u32 MODEL_OBJ_LAYER_B = 128, MODEL_OBJ_DISSOLVE_IMAGE = 160;
constexpr u32 MODEL_OBJ_RT_MESH = 20;  // of the record: its mesh
constexpr u32 MODEL_OBJ_DISSOLVE = 1184, MODEL_OBJ_DISSOLVE_LEN = 1188;
constexpr u32 MODEL_OBJ_SHADOW_W = 2376;
// Surface fields the dissolve swaps.
constexpr u32 MDRAW_SURF_FORMAT = 12, MDRAW_SURF_DATA = 96;
// Statics and constant vectors (game data).
constexpr u32 MDRAW_FRAME_STEP = 0x39992c;
constexpr u32 MDRAW_ZERO_VECTOR = 0x381d80, MDRAW_ONE_VECTOR = 0x381da0;
constexpr u32 MDRAW_HIGHLIGHT_COLOR = 0x381da0;

// Not guest entries: helpers the callbacks and passes share.
// Key 2 of the owner's scene object; 0 for a draw object without an owner, an owner without a
// scene object or a scene object without the component.
u32 mdraw_display_component(GuestContext& c, u32 object);
// The display component's tint (x, y, z); without a component, the (1, 1, 1) of one at rest.
void mdraw_display_tint(GuestContext& c, u32 object, f32 tint[3]);
u32 mdraw_f2i8(f32 x);  // truncated, saturated, low 8 bits
u32 mdraw_f2u(f32 x);   // float to unsigned, the compiler's way
void mdraw_tint(GuestContext& c, u32 object, u32 out);  // object colour x component tint
u32 mdraw_model_view(GuestContext& c, u32 out, u32 m, u32 camera);  // m x camera +1568
// The callbacks' common start: the scene's world matrix into m, the view test into clip, the
// parameter reset and, with aref, the display component's alpha reference. False: not visible.
bool mdraw_callback_begin(GuestContext& c, u32 call, u32 m, u32 clip, bool aref);
// Its parts on their own, for a callback that does other work between them.
bool mdraw_callback_view(GuestContext& c, u32 call, u32 m, u32 clip);
void mdraw_callback_aref(GuestContext& c, u32 object);
f32 mdraw_fade(GuestContext& c, u32 object);  // the component's two opacity factors multiplied
u8 mdraw_fade_alpha(f32 fade);                // 128 when opaque, else fade x 128 (low byte)

void mdraw_pass_basic(GuestContext& c, u32 d, u32 camera, u32 m, u32 s, u32 mask, u32 sel);
void mdraw_pass_dissolve_trail(GuestContext& c, u32 d, u32 camera, u32 m, u32 s, u32 mask,
                               u32 sel);
void mdraw_pass_threshold(GuestContext& c, u32 d, u32 camera, u32 m, u32 s, u32 mask);
void mdraw_pass_translucent(GuestContext& c, u32 d, u32 camera, u32 m, u32 s, u32 t, u32 mask,
                            u32 sel);
void mdraw_pass_additive(GuestContext& c, u32 d, u32 camera, u32 m, u32 s, u32 t, u32 mask,
                         u32 sel);
void mdraw_pass_ghost(GuestContext& c, u32 d, u32 camera, u32 m, u32 s, u32 t, u32 mask, u32 sel);
// The untextured, depth-tested additive state of a glow overlay, emitted between a push and a pop.
void mdraw_overlay_state(GuestContext& c);

// Draw callbacks (reached through a ModelDrawItem's callback word); all return 1.
u32 mdraw_draw_by_component(GuestContext& c, u32 call);
u32 mdraw_draw_trail(GuestContext& c, u32 call);
u32 mdraw_draw_view_space(GuestContext& c, u32 call);
u32 mdraw_draw_palette_wave(GuestContext& c, u32 call);
u32 mdraw_draw_streamed(GuestContext& c, u32 call);
u32 mdraw_draw_render_texture(GuestContext& c, u32 call);
u32 mdraw_draw_lit(GuestContext& c, u32 call);

// ---- palette-wave draw: statics (several are game data) ----
constexpr u32 PW_REQUESTED = 0x39928c, PW_IN_FORCE = 0x399290, PW_PULSE_SWITCH = 0x399254;
constexpr u32 PW_SPEED1 = 0x399258, PW_PHASE1 = 0x399d00, PW_SPEED2 = 0x39925c;
constexpr u32 PW_PHASE2 = 0x399260, PW_ALPHA_BASE = 0x399268, PW_ALPHA_SWING = 0x39926c;
constexpr u32 PW_AMBIENT_BASE = 0x399274, PW_AMBIENT_SWING = 0x399278, PW_AREF = 0x399264;
constexpr u32 PW_AMBIENT = 0x399270, PW_SPEED = 0x39927c, PW_AMPLITUDE = 0x399280;
constexpr u32 PW_THRESHOLD = 0x399284, PW_COUNTED_THRESHOLD = 0x399288, PW_TFX = 0x399d04;
constexpr u32 PW_RAMP_STEP = 0x399d08, PW_KIND = 0x399d0c, PW_BLEND = 0x399d10;
constexpr u32 PW_GUARD_MAX = 0x399d18, PW_GUARD_MIN = 0x399d1c;
constexpr u32 PW_MAX_VECTOR = 0x381dd0, PW_MIN_VECTOR = 0x381de0, PW_BASE_PALETTE = 0x4f3fc0;
// Not guest entries: the wave's sine and the palette rewrite of one call.
f32 mdraw_wave_sin(f32 x);
void mdraw_palette_wave_step(GuestContext& c, u32 tex);
s32 mdraw_palette_preset(GuestContext& c);  // applies a newly requested preset; the request
void mdraw_palette_pulse(GuestContext& c, s32 requested);  // pulse, then the preset's override

// ---- shadow volume draw ----
constexpr u32 CAMERA_BYTES = 1984;
// ShadowVolumeWork (12 bytes): face-byte area, vertex-record area, matrix count (at least 12).
constexpr u32 SVOL_FACES = 0, SVOL_RECORDS = 4, SVOL_MATRICES = 8;
constexpr u32 SVOL_RECORD_AREA = 0x70001700, SVOL_FACE_AREA = 0x70003b80;
constexpr u32 SVOL_MAX_RECORDS = 584, SVOL_MAX_FACES = 1152, SVOL_MAX_EDGES = 584;
// The largest matrix count the side-quad layout takes (the matrix upload stops there too).
constexpr u32 SVOL_MAX_MATRICES = 128;
constexpr u32 SVOL_DRAW_SURFACE_W = 0x3ce288, SVOL_DRAW_SURFACE_H = 0x3ce28a;
constexpr u32 SVOL_ENTRY_VERTS_A = 0x250, SVOL_ENTRY_VERTS_B = 0x310;
constexpr u32 SVOL_ENTRY_FACES_A = 0x0, SVOL_ENTRY_FACES_B = 0x128;

void mdraw_svol_draw(GuestContext& c, u32 mesh, u32 s, u32 n);
u32 mdraw_svol_work_init(GuestContext& c, u32 w, u32 mesh, u32 s, u32 n);
void mdraw_svol_section_send(GuestContext& c, u32 w, u32 a, u32 q);
void mdraw_svol_vertices(GuestContext& c, u32 w, u32 a, u32 n);
void mdraw_svol_faces(GuestContext& c, u32 w, u32 a, u32 n);
void mdraw_svol_sides(GuestContext& c, u32 w, u32 a, u32 n);

}  // namespace guest
