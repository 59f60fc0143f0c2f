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
// Everything must lie between R and the end of R's memory region. With entry_data, every
// non-zero entry +96 must also lead to a sound AnimEntryData (the state after relocation).
bool anim_res_valid(u32 r, bool entry_data);
// One entry's data block: its track table and tracks with their keys, and its morph channels
// (counted by the entry's +40) with their target tracks and keys.
bool anim_entry_data_ok(u32 e, u32 d);
// A mesh header, its packet records and the spans they name (pre-built packets, bone sets,
// section, vertex, face and edge streams). The record array and packet addresses are absolute:
// memory they share with live state can change after the check, so code that follows a record
// when it draws bounds that span again (guest_span_ok) before it reads or sends it.
bool model_mesh_ok(u32 mesh);
// [a, a + n) inside one memory region, computed without wrapping.
bool guest_span_ok(u64 a, u64 n);

// ---- animation resource accessors ----
u32 anim_track_keys(GuestContext& c, u32 track);
u32 anim_res_check_magic(GuestContext& c, u32 r);
void anim_res_relocate(GuestContext& c, u32 r, u32 lookup);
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

}  // namespace guest
