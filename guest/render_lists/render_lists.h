// Render lists, passes and the draw-type registry: the road every drawn batch takes between the
// code that draws an object and the render-state stack. The registry of draw types keyed by
// 16-bit ids, the batch sets bound to its per-type state slots, the per-frame draw lists and
// the driver that draws two passes type by type, the depth-sorted render list, the render-pass
// module (backdrops, light spots) and the light table. Translated guest functions that other
// translated code calls directly; records are guest addresses.
#pragma once
#include <iterator>
#include <span>

#include "guest/draw_methods/draw_items.h"
#include "runtime/core/guest.h"

namespace guest {

// ---- draw-type registry ----

constexpr u32 DTYPE_ENTRIES = 0x448200, DTYPE_ENTRY_BYTES = 7808, DTYPE_MAX = 61;
constexpr u32 DTYPE_COUNT = 0x399c4c;       // u32 registered types; dtype_find reads 16 bits
constexpr u32 DTYPE_INIT_DONE = 0x399c44;   // u8
constexpr u32 DTYPE_PASS_HOOKS = 0x399c50;  // u32[2]: called before the types of pass 0 / 1
constexpr u32 DTYPE_OFFSCREEN_MODE = 0x399c28, DTYPE_OFFSCREEN_SET = 0x399c2c;  // u8
constexpr u32 DTYPE_DEFAULT_NAME = 0x381ca0;  // game data: the name of an empty entry
constexpr u32 DTYPE_NONE = 0xffff;            // dtype_find: no such type
// The world's two pass hooks that the registry installs.
constexpr u32 DTYPE_WORLD_PASS0_HOOK = 0x224fc0, DTYPE_WORLD_PASS1_HOOK = 0x225020;

// DrawTypeEntry fields.
constexpr u32 DTE_ID = 0, DTE_FLAGS = 4, DTE_PASS = 8, DTE_BEGIN = 12, DTE_END = 16,
              DTE_LISTS = 20, DTE_SLOTS_USED = 28, DTE_SLOTS = 32, DTE_REGISTERED = 7712,
              DTE_NAME = 7716, DTE_QUEUED = 7748;
constexpr u32 DTE_NAME_BYTES = 32;
// Flags: callbacks without batches, VU1 base upload (alt in pass 0), base reset after pass 1,
// base upload in both passes.
constexpr u32 DTF_ALWAYS = 1, DTF_BASE_UPLOAD_ALT = 2, DTF_BASE_RESET = 4, DTF_BASE_UPLOAD = 8;

// DrawTypeSlot (48 bytes, 160 per entry).
constexpr u32 DTS_INDEX = 0, DTS_PROGRAM = 8, DTS_TYPE = 10, DTS_MAT_BEGIN = 12,
              DTS_NODE_DRAW = 16, DTS_MAT_END = 20, DTS_REFS = 24, DTS_ENTRY = 28,
              DTS_MATERIAL = 32;
constexpr u32 DTS_BYTES = 48, DTS_PER_TYPE = 160;
constexpr u32 DTS_NO_MATERIAL = 0xffffffff;

inline u32 dtype_entry(u32 index) { return DTYPE_ENTRIES + DTYPE_ENTRY_BYTES * index; }
inline u32 dtype_slot(u32 entry, u32 k) { return entry + DTE_SLOTS + DTS_BYTES * k; }

// ---- draw batches ----

// DrawBatchSet (16 bytes).
constexpr u32 DBS_WORD0 = 0, DBS_KIND = 2, DBS_BYTE3 = 3, DBS_WORD4 = 4, DBS_COUNT = 8,
              DBS_BATCHES = 12;
constexpr u32 DBS_BYTES = 16;
// DrawBatch (40 bytes), one layout for every owner of batches: the registry's sets, the world's
// draw resources and the drawing methods' resources name some fields after what they keep there
// (+4 the Material, or the texture record; +12 the VU1 program, or the batch kind; +32 the VU1
// data, or the DMA chain or data block; +36 the type's word, or the parameter block; +0 the
// owning set, entry or element).
// The offsets are the drawing methods' (`DBATCH_*`), under the names the registry uses.
constexpr u32 DB_OWNER = DBATCH_OWNER, DB_MATERIAL = DBATCH_TEXTURE, DB_SLOT = DBATCH_STATE,
              DB_PROGRAM = DBATCH_KIND, DB_TYPE = DBATCH_TYPE, DB_MAT_BEGIN = DBATCH_BEGIN,
              DB_NODE_DRAW = DBATCH_DRAW, DB_MAT_END = DBATCH_END, DB_QWORDS = DBATCH_QWC,
              DB_COUNT2 = DBATCH_COUNT2, DB_DATA = DBATCH_DATA, DB_PARAMS = DBATCH_PARAMS;
constexpr u32 DB_BYTES = DBATCH_BYTES;
constexpr u32 DB_TEX_RECORD = DB_MATERIAL, DB_KIND = DB_PROGRAM;
// Material (16 bytes): key, Surface, second Surface, a word.
constexpr u32 MAT_KEY = 0, MAT_SURFACE = 4, MAT_SURFACE2 = 8, MAT_WORD12 = 12, MAT_BYTES = 16;
// A material's Surface word (MAT_SURFACE or MAT_SURFACE2); a batch without a material (its word
// 0, as a mesh element may leave it) is drawn as one without a Surface.
u32 mat_surface_word(u32 material, u32 field);
// A mesh element's record word that tells its binding to leave it as the file gave it: the batch
// has no material, as with 0.
constexpr u32 DB_KEPT_MATERIAL = 0xffffffff;
// A batch's Material, 0 for none.
inline u32 db_material(u32 batch) {
  const u32 m = mem_load32(batch + DB_MATERIAL);
  return m == DB_KEPT_MATERIAL ? 0 : m;
}
// Whether a batch's VIF1 data (+32, its +28 quadwords) holds `bytes`: a node draw that reads a
// record of its own there reads it only inside them, and never at address 0 (no data: a kind-3
// element's word as its file gave it). The frame's draw hands a node draw a pack resource's batch
// only when those quadwords lie in the resource (dtype_batch_data_held).
inline bool db_data_holds(u32 batch, u32 bytes) {
  return mem_load32(batch + DB_DATA) != 0 && 16 * u32(mem_load16(batch + DB_QWORDS)) >= bytes;
}
// Game data: 37 callback-id pairs {unused, id, guest address}.
constexpr u32 DTYPE_CALLBACK_IDS = 0x35de30, DTYPE_CALLBACK_ID_COUNT = 37,
              DTYPE_CALLBACK_ID_BYTES = 12;
// The node draws: the draw routines that the game's draw types give their batches, which the
// frame's draw calls with the batch's draw node (a0) and which answer 1 when they drew it. The
// frame's draw calls no other word (and for a batch only its type's, below), a callback-id pair
// maps only to one of these (or to none), and so mesh binding takes no other callback for an
// element's node draw word: any other function would be called with a draw node it does not
// read as one.
constexpr u32 DTYPE_NODE_DRAWS[] = {
    0x1ee830,  // rpass_draw_panel: the backdrops' panels
    0x262140,  // vu1draw_n_dome_draw: the camera dome's layers
    0x209d90,  // mdraw_draw_by_component: the model renderer's draws, ...
    0x20a050,  // mdraw_draw_trail
    0x20a930,  // mdraw_draw_view_space
    0x20ab40,  // mdraw_draw_palette_wave
    0x20b7e0,  // mdraw_draw_streamed
    0x20b9c0,  // mdraw_draw_render_texture
    0x20bc20,  // mdraw_draw_lit
    0x22f910,  // draw_silhouette_quads
    0x21f720,  // vu1draw_p_draw: the strand field
    0x254040,  // vu1draw_b_upload_projector: a texture projector's copy (answers 0: drawn too)
    0x255460,  // vu1draw_c_draw: the refraction sphere
    0x259cc0,  // vu1draw_h_draw_item: the capture dome
    0x25a5f0,  // vu1draw_i_draw: the wave capture surfaces
};
// Where `draw` lies in DTYPE_NODE_DRAWS (its size when it is none of them).
constexpr u32 dtype_node_draw_index(u32 draw) {
  u32 i = 0;
  while (i < std::size(DTYPE_NODE_DRAWS) && DTYPE_NODE_DRAWS[i] != draw) ++i;
  return i;
}
// Node draws of one draw type: DTYPE_NODE_DRAWS[first, first + count).
struct DtypeTypeDraws {
  u32 type, first, count;
};
// The model renderer's draws in DTYPE_NODE_DRAWS, the node draws of every model type.
constexpr u32 DTYPE_MODEL_DRAWS = dtype_node_draw_index(0x209d90), DTYPE_MODEL_DRAW_COUNT = 7;
// Each draw type's node draws, by the type's id (a batch's +14 as its data gives it; the registry
// entry's id once bound): the only draws its batches are drawn by, as any other would read the
// type's draw node as its own record (the silhouette quads' draw, given a model's, never lets the
// frame end). The model types (the model renderer's draw modes and the two off-screen groups)
// take its seven draws; the backdrops' type, the camera dome's, a texture projector's copies',
// the refraction sphere's, the capture dome's and the wave capture surfaces' their own.
constexpr DtypeTypeDraws DTYPE_TYPE_DRAWS[] = {
    {0x0010, dtype_node_draw_index(0x1ee830), 1},
    {0x9010, dtype_node_draw_index(0x262140), 1},
    {0x2004, DTYPE_MODEL_DRAWS, DTYPE_MODEL_DRAW_COUNT},
    {0x2010, DTYPE_MODEL_DRAWS, DTYPE_MODEL_DRAW_COUNT},
    {0x2080, DTYPE_MODEL_DRAWS, DTYPE_MODEL_DRAW_COUNT},
    {0x2008, DTYPE_MODEL_DRAWS, DTYPE_MODEL_DRAW_COUNT},
    {0x2020, DTYPE_MODEL_DRAWS, DTYPE_MODEL_DRAW_COUNT},
    {0x2028, DTYPE_MODEL_DRAWS, DTYPE_MODEL_DRAW_COUNT},
    {0x2030, DTYPE_MODEL_DRAWS, DTYPE_MODEL_DRAW_COUNT},
    {0x2040, DTYPE_MODEL_DRAWS, DTYPE_MODEL_DRAW_COUNT},
    {0x2050, DTYPE_MODEL_DRAWS, DTYPE_MODEL_DRAW_COUNT},
    {0x2070, DTYPE_MODEL_DRAWS, DTYPE_MODEL_DRAW_COUNT},
    {0x2060, DTYPE_MODEL_DRAWS, DTYPE_MODEL_DRAW_COUNT},
    {0x2090, DTYPE_MODEL_DRAWS, DTYPE_MODEL_DRAW_COUNT},
    {0x2093, DTYPE_MODEL_DRAWS, DTYPE_MODEL_DRAW_COUNT},
    {0x2096, DTYPE_MODEL_DRAWS, DTYPE_MODEL_DRAW_COUNT},
    {0x2098, DTYPE_MODEL_DRAWS, DTYPE_MODEL_DRAW_COUNT},
    {0x1038, dtype_node_draw_index(0x254040), 1},
    {0x8050, dtype_node_draw_index(0x255460), 1},
    {0x8040, dtype_node_draw_index(0x259cc0), 1},
    {0x8010, dtype_node_draw_index(0x25a5f0), 1},
};
// The node draws of every other registered type: the ones the level's data names for its
// batches (the silhouette quads', the strand field's), whose types are the data's too, so no
// type id is held here for them. Both read the batch's parameter block (+36) as their own record
// (the silhouette quads' the draw node's owner as a draw item too), as the draw resources' batches
// carry them.
constexpr DtypeTypeDraws DTYPE_DATA_DRAWS = {0, dtype_node_draw_index(0x22f910), 2};
// The node draws of type `id` that the game's code gives (none when it gives none: the data's).
constexpr const DtypeTypeDraws* dtype_declared_draws(u32 id) {
  for (const DtypeTypeDraws& t : DTYPE_TYPE_DRAWS)
    if (t.type == id) return &t;
  return nullptr;
}
// The node draws a batch of type `id` may be drawn by.
constexpr std::span<const u32> dtype_type_node_draws(u32 id) {
  const DtypeTypeDraws* t = dtype_declared_draws(id);
  const DtypeTypeDraws& d = t != nullptr ? *t : DTYPE_DATA_DRAWS;
  return std::span(DTYPE_NODE_DRAWS).subspan(d.first, d.count);
}
// Whether `draw` is one of them.
constexpr bool dtype_type_takes(u32 id, u32 draw) {
  for (u32 d : dtype_type_node_draws(id))
    if (d == draw) return true;
  return false;
}
// Whether `id` is a model draw type: one whose node draws are the model renderer's.
constexpr bool dtype_is_model_type(u32 id) {
  const DtypeTypeDraws* t = dtype_declared_draws(id);
  return t != nullptr && t->first == DTYPE_MODEL_DRAWS;
}
// Whether `draw` is one of the model renderer's draws, which read the draw node's owner (+16) as a
// model's draw object: the frame's draw calls one only for a node that a model's own submission
// queued (dtype_process_model_item), and only such a submission hands the model draw queue its
// items.
constexpr bool dtype_is_model_draw(u32 draw) {
  const u32 i = dtype_node_draw_index(draw);
  return i >= DTYPE_MODEL_DRAWS && i < DTYPE_MODEL_DRAWS + DTYPE_MODEL_DRAW_COUNT;
}
// The row ids: the words that the game's code building a draw type's batches gives them for
// their node draw (mesh binding's rows for the model renderer's types; the renderers' for their
// own batches, which here name a projector's, the sphere's and the capture dome's draws by
// address), each with the type it gives it, and that binding maps through the level's
// callback-id table. A pair whose id is a row id maps only to one of that type's node draws.
struct DtypeRowType {
  u32 id, type;
};
constexpr DtypeRowType DTYPE_ROW_TYPES[] = {
    {0x2010, 0x2020}, {0x2028, 0x2028}, {0x2020, 0x2030}, {0x2030, 0x2040},
    {0x2040, 0x2050}, {0x2080, 0x2010}, {0x2070, 0x2070},
    {0x1038, 0x1038},  // a texture projector's copies: its upload
    {0x8050, 0x8050},  // the refraction sphere's draw record
    {0x8040, 0x8040},  // the capture dome's batch
    {0x7010, 0x8010},  // the wave capture surfaces' batches
};
// The row of DTYPE_ROW_TYPES whose id is `id`, nullptr when it is no row id.
constexpr const DtypeRowType* dtype_row_type(u32 id) {
  for (const DtypeRowType& row : DTYPE_ROW_TYPES)
    if (row.id == id) return &row;
  return nullptr;
}
// The material calls {begin, end} that the game's code gives batches, each called with the
// batch's material: the material set-ups that binding gives the registry's types, each with the
// tear-down that undoes it (mat_begin_animated and mat_begin_highlight2 with mat_end,
// mat_begin_dual with mat_end_dual); the backdrops' (rpass_material_begin and its end, and the
// forwarders to them of the backdrops' other types); and those the renderers give their own
// batches: a texture projector's copies', the refraction sphere's, the capture dome's, the wave
// capture surfaces' and the camera dome's layers'. The frame's draw and the direct queue call no
// other pair.
constexpr u32 DTYPE_MATERIAL_CALLS[][2] = {
    {0x1f10c0, 0x1f13e0}, {0x1f1210, 0x1f13e0}, {0x1f12f0, 0x1f1430},
    {0x1ee0c0, 0x1ee150}, {0x1ef9c0, 0x1ef9d0},
    {0x253fd0, 0x2541a0}, {0x255450, 0x255680}, {0x259cb0, 0x259ce0},
    {0x25a5c0, 0x25b380}, {0x262130, 0x262290}};

// ---- frame draw lists ----

constexpr u32 DTYPE_VIEW = 0x399c5c;   // u32 current view (Camera), 0 = none
constexpr u32 DTYPE_PASS = 0x399c58;   // u32 pass the driver draws, 0 otherwise
constexpr u32 DTYPE_LISTS = 0x413700;  // list table: count, high-water, records
constexpr u32 DTL_TABLE_COUNT = 0, DTL_TABLE_PEAK = 4, DTL_TABLE_RECORDS = 16;
constexpr u32 DTYPE_LIST_MAX = 32, DTL_BYTES = 1616;
constexpr u32 DTL_USED = 0, DTL_SLOT_NODES = 16, DTL_SLOT_FIRST = 20, DTL_USED_LIST = 1296;
constexpr u32 DTYPE_NODE_COUNT = 0x420180, DTYPE_NODE_PEAK = 0x420184, DTYPE_NODES = 0x420190;
constexpr u32 DTYPE_NODE_MAX = 8192, DN_BYTES = 20;
// DrawNode fields.
constexpr u32 DN_NEXT = 0, DN_BATCH = 4, DN_FLAGS = 8, DN_KIND = 9, DN_TICK = 10, DN_VIEW = 12,
              DN_OWNER = 16;
constexpr u32 DTYPE_FLAG_BOTH_PASSES = 0x10000;
// Words handed to the direct drawing method just before each call.
constexpr u32 DTYPE_DIRECT_VIEW = 0x399db8, DTYPE_DIRECT_TICK = 0x399dc0;

// Fields of the view (the Camera record) read here.
constexpr u32 VIEW_DEPTH_LIMIT = 0, VIEW_DISTANCE = 4, VIEW_PASS = 24, VIEW_VU1_MATRICES = 1376,
              VIEW_DEPTH_PARAM = 1544, VIEW_MATRIX = 1568, VIEW_EYE = 1680,
              VIEW_VIEWPORT = 1888;
constexpr u32 VIEW_VIEWPORT_BYTES = 96;

void dtype_registry_init(GuestContext& c);
void dtype_register(GuestContext& c, u32 id, u32 name, u32 begin, u32 end, u32 flags, s32 pass);
void dtype_register_all(GuestContext& c);
u32 dtype_find(GuestContext& c, u32 id);
u32 dtype_id_at(GuestContext& c, s32 index);
u32 dtype_entry_at(GuestContext& c, s32 index);
u32 dtype_item_count(GuestContext& c, s32 index);
u32 dtype_offscreen_mode_get(GuestContext& c);
u32 dtype_offscreen_set_get(GuestContext& c);
void dtype_offscreen_set_select(GuestContext& c, u32 set);

void dtype_alloc_records(GuestContext& c, s32 n, u32 sets, u32 count_out, u32 array_out);
void dtype_bind_records(GuestContext& c, u32 set, u32 owner_set);
void dtype_remap_ids(GuestContext& c, u32 set);
// Whether `address` is one of DTYPE_NODE_DRAWS that is a translated function.
bool dtype_is_node_draw(u32 address);
// Whether `address` is one of the node draws of type `id` that is a translated function.
bool dtype_is_node_draw_of(u32 id, u32 address);
// The node draw word that binding leaves for a batch's word: the callback the callback-id table
// gives for it (the first entry whose id it is, when its callback is none or a node draw, of the
// id's own type when the id is a row id: one of any other address maps nothing), else the word
// itself.
u32 dtype_node_draw_of(u32 word);
// Whether `address` is the callback of a callback-id pair that maps (so a node draw, and one of
// the pair's row's type when its id is a row id).
bool dtype_node_draw_known(u32 address);
// Whether a batch of draw type `id` (as its data gives it) may carry the material word `word`:
// the registry reads a bound batch's word as the address of a Material, so it must be 0 or the
// kept word (no material) or a Material in guest memory above the page at address 0; a batch of a
// type the registry does not know is never bound and may carry any.
bool dtype_material_word_ok(GuestContext& c, u32 id, u32 word);
// Whether a batch's material calls are none (both 0) or a begin and end of DTYPE_MATERIAL_CALLS.
bool dtype_material_calls_known(u32 begin, u32 end);
// Whether the batch's material calls (+16, +24) may be called: they are known. Any other pair
// (a word where no function starts, a translated function that is no material call, a begin
// without its own end) is called neither at the begin nor at the end, and the batch is drawn
// without it; a "[draw]" line for each of the first 16 such batches of a run.
bool dtype_batch_material_calls_ok(u32 batch);
// Whether the batch names VIF1 data to send: its data address (+32) is not 0. No DMA reference
// or call is built to guest address 0 from a batch's words: a batch without data is left out of
// what would send it, with a "[draw]" line for each of the first 16 such batches of a run. (A
// quadword count of 0 with an address sends the chain there by a call.)
bool dtype_batch_has_data(u32 batch);
// Whether the batch's VIF1 data lies in the bytes it came with, as the frame's draw and the draw
// queue send it: for a batch of a pack's draw resource (a noted resource holds it), its element
// (+0, a header in the same resource) is of a kind that carries a data block (2 or 4), and the
// data lies in the resource: its +28 quadwords (16-aligned) by reference, or with no count a
// chain there that is sound inside the resource (draw_chain_fault). A world's batch (its block
// checked its data when it came in), a batch no pack resource holds (the run-time's own) and one
// whose data is at 0 (dtype_batch_has_data's) pass. Any other batch is neither sent nor handed
// to a node draw, which would send or read its data; a "[draw]" line for each of the first 16
// such batches of a run.
bool dtype_batch_data_held(u32 batch);
u32 dtype_slot_matches(GuestContext& c, u32 batch, u32 slot);
void dtype_slot_fill(GuestContext& c, u32 slot, u32 batch, u32 entry);
void dtype_slot_release(GuestContext& c, u32 slot);
void dtype_batch_release(GuestContext& c, u32 batch);
void dtype_slots_reset(GuestContext& c);
// A free slot keeps the state of the batch it last held (its program, type, callbacks and
// entry): at a level's leave, once its slots are reset, every free slot's are 0, as at start-up,
// and the next level's slots hold only what its own batches set. Their own indices and the
// material words a release put back stay. Not a guest entry.
void dtype_forget_slots(GuestContext& c);

void dtype_set_current(GuestContext& c, u32 view, u32 select_bucket);
void dtype_process_item(GuestContext& c, u32 set, u32 flags, u32 owner, u32 light_mask);
// The per-item dispatch of a model's own batch set with the draw object it draws them with (the
// model object's groups, a prop's records): as dtype_process_item, and the owner is known to be
// that draw object. Only such a set's owner is read as a model's draw object (a kind-3 set's fade,
// the model draw queue), and only its nodes are drawn by a model draw: the owner of any other set
// is the data's (a world slot's record, a draw item, 0), which a model draw would follow as
// pointers.
void dtype_process_model_item(GuestContext& c, u32 set, u32 flags, u32 draw_object,
                              u32 light_mask);
// Whether draw node `node` was queued by a model's own submission.
bool dtype_node_of_model(u32 node);
void dtype_frame_begin(GuestContext& c);
// The frame lists and their nodes hold a level's draw records, and their high-water marks count
// how many its frames queued: at a level's leave the lists are empty, every record they used is
// cleared and the marks are 0, as at start-up. Not a guest entry.
void dtype_forget_frames(GuestContext& c);
void dtype_lists_reset(GuestContext& c, u32 table);
void dtype_lists_clear_all(GuestContext& c, u32 table);
void dtype_draw_frame(GuestContext& c);

// ---- sorted render list ----

constexpr u32 RLIST_BUCKETS = 0x3ef000, RLIST_BUCKET_BYTES = 12416, RLIST_BUCKET_COUNT = 8;
constexpr u32 RB_KEY = 0, RB_COUNT = 4, RB_RECORDS = 16, RB_LINKS = 8208;
constexpr u32 RLIST_RECORD_MAX = 512, RLR_BYTES = 16, RLK_BYTES = 8;
constexpr u32 RLIST_CURRENT = 0x399be4, RLIST_USED = 0x399be8;
constexpr u32 RLIST_ALPHA_WRITTEN = 0x399c08, RLIST_PACKETS_BUILT = 0x399c0c;
// RenderListRecord and RenderElement fields; RenderListLink fields.
constexpr u32 RLR_KEY = 0, RLR_FLAGS = 2, RLR_BLEND = 3, RLR_BATCH = 4, RLR_QWORDS = 8,
              RLR_RADIUS = 10, RLR_LINK = 12;
constexpr u32 RLK_MATRIX = 0, RLK_DATA = 4;
// ElementSet fields.
constexpr u32 ES_CENTRE = 0, ES_RADIUS = 12, ES_COUNT = 16, ES_DATA_OFFSET = 20, ES_BLEND = 24,
              ES_CENTRES = 32;
constexpr u32 ES_ELEMENT_DATA_BYTES = 144, ES_ELEMENT_QWORDS = 9;
// The eight blend packets (three qwords in 128-byte slots), by blend mode.
constexpr u32 RLIST_BLEND_PACKETS = 0x40c500, RLIST_BLEND_PACKET_STRIDE = 128;
constexpr u32 RLIST_BLEND_MODES = 8;
// Counters of the depth sort on the scratchpad, and where callers may place records after them.
constexpr u32 RLIST_SORT_COUNTERS = 0x70000000, RLIST_SORT_SCRATCH = 0x70000210;

void rlist_build_blend_packet(GuestContext& c, u32 dst, u32 a, u32 b, u32 cc, u32 d, u32 fix,
                              u32 frame_mask);
void rlist_init(GuestContext& c);
void rlist_select_bucket(GuestContext& c, u32 key);
void rlist_add(GuestContext& c, u32 batch, u32 flags, u32 matrix);
u32 rlist_pass_has_records(GuestContext& c, u32 pass);
void rlist_sort(GuestContext& c, u32 records, u32 temp, s32 count);

// ---- render-pass module ----

constexpr u32 RPASS_VIEW = 0x399c10;              // u32
constexpr u32 RPASS_LIGHT_MODE = 0x399c14;        // u8
constexpr u32 RPASS_MATERIAL_SURFACE = 0x399c18;  // u32
constexpr u32 RPASS_SPOT_SURFACE = 0x40e200;      // 128-byte Surface, 128 x 128 falloff
constexpr u32 RPASS_LIGHT_POOL = 0x40e280, RPASS_LIGHT_POOL_MAX = 1024, LDR_BYTES = 20;
constexpr u32 RPASS_LIGHT_POOL_USED = 0x413280;
constexpr u32 RPASS_LIGHT_LISTS = 0x413290, RPASS_LIGHT_LIST_BLOCK = 128;  // 32 heads per pass
constexpr u32 RPASS_NULL_MATERIAL = 0x413390;
constexpr u32 RPASS_TILE_TEMPLATES = 0x4133a0;
constexpr u32 RPASS_SPOT_SIZE = 128;
// LightDrawRecord fields.
constexpr u32 LDR_FLAGS = 0, LDR_QWORDS = 2, LDR_DATA = 4, LDR_MATRIX = 8, LDR_VIEW = 12,
              LDR_NEXT = 16;
// Game data: the light kind's choice of light program, seven jump-table words.
constexpr u32 RPASS_LIGHT_KIND_TABLE = 0x3812d0, RPASS_LIGHT_KINDS = 7;

void rpass_init(GuestContext& c);
void rpass_set_view(GuestContext& c, u32 view);
void rpass_set_light_mode(GuestContext& c, u32 mode);
void rpass_light_queue(GuestContext& c, u32 data, u32 qwords, u32 mask, u32 flags, u32 matrix);
void rpass_light_draw(GuestContext& c);
// Whether the light-spot Surface has its image: without one (the heap had no room for it at
// rpass_init) nothing uploads or binds it, and no light spot is drawn.
bool rpass_spot_ready();

// ---- light table and light sets ----

constexpr u32 LIGHT_TABLE = 0x40cd80, LIGHT_ENTRY_BYTES = 144, LIGHT_COUNT = 32;
constexpr u32 LIGHT_FREE_HEAD = 0x40df80, LIGHT_ACTIVE_HEAD = 0x40df84,
              LIGHT_ACTIVE_TAIL = 0x40df88, LIGHT_ACTIVE_COUNT = 0x40df8c;
constexpr u32 LIGHT_RECORD_A = 0x40df90, LIGHT_RECORD_B = 0x40e010, LIGHT_RECORD_C = 0x40e090,
              LIGHT_RECORD_D = 0x40e110;
// Game data: the light kind's behaviour, seven jump-table words.
constexpr u32 LIGHT_KIND_TABLE = 0x3812b0, LIGHT_KINDS = 7;
// LightDef fields (64 bytes).
constexpr u32 LD_POSITION = 0, LD_KIND = 16, LD_COLOUR = 20, LD_COLOUR_MAX = 32, LD_RADIUS = 44,
              LD_RADIUS_MAX = 48, LD_FADE_IN = 52, LD_FADE_OUT = 56, LD_PERIOD = 60;
constexpr u32 LD_BYTES = 64;
// LightEntry fields (144 bytes; records A to D are its first 128 bytes).
constexpr u32 LE_INDEX = 0, LE_KIND = 4, LE_STATE = 8, LE_PERIOD = 12, LE_POSITION = 16,
              LE_COLOUR_MAX = 32, LE_RADIUS_MAX = 44, LE_BASE = 48, LE_BASE_RADIUS = 60,
              LE_PREV = 64, LE_PREV_RADIUS = 76, LE_COLOUR = 80, LE_RADIUS = 92, LE_NEXT_C = 96,
              LE_NEXT_RADIUS = 108, LE_TIMER = 112, LE_FADE_IN = 116, LE_FADE_OUT = 120,
              LE_NEXT = 128, LE_PREV_LINK = 132;
constexpr u32 LIGHT_STEADY = 0, LIGHT_FADING_IN = 1, LIGHT_FADING_OUT = 2;
// LightSet fields (36 bytes).
constexpr u32 LS_COUNT = 0, LS_RECORD_A = 4, LS_RECORD_B = 8, LS_SLOTS = 12, LS_DISTANCES = 24;
constexpr u32 LS_SLOT_COUNT = 3;

void light_init(GuestContext& c);
// The lights' table as the machine's start has it: no light keeps a word of what a level set.
void light_forget_level(GuestContext& c);
s32 light_alloc(GuestContext& c, u32 def);
void light_release(GuestContext& c, s32 index);
void light_free(GuestContext& c, s32 index);
void light_update_all(GuestContext& c, f32 dt);
void light_set_color(GuestContext& c, s32 index, f32 r, f32 g, f32 b);
void light_set_radius(GuestContext& c, s32 index, f32 radius);
void light_set_position(GuestContext& c, s32 index, u32 position);
u32 light_entry(GuestContext& c, s32 index);
void lightset_set_a(GuestContext& c, u32 def);
void lightset_set_b(GuestContext& c, u32 def);
u32 lightset_table_a(GuestContext& c);
u32 lightset_table_b(GuestContext& c);
u32 lightset_table_c(GuestContext& c);
u32 lightset_table_d(GuestContext& c);
void lightset_init(GuestContext& c, u32 set);
void lightset_add_nearest(GuestContext& c, u32 set, u32 position, u32 entry, s32 limit);
u32 lightset_mask_near(GuestContext& c, u32 position, u32 list, u32 back_edge);
u32 light_falloff_texture(GuestContext& c);
void light_clear_links(GuestContext& c, u32 entry);
void light_fill_fwd(GuestContext& c, u32 entry, u32 def);
void rpass_light_copy(GuestContext& c, u32 entry, u32 def);
void light_fx_frame(GuestContext& c, u32 a0, f32 f12);
void light_fx_reset(GuestContext& c);
u32 light_fade_in_step(GuestContext& c, u32 entry);
u32 light_fade_out_step(GuestContext& c, u32 entry);

// ---- keyed material index, sorted draw, full-screen passes ----

void dtype_index_init(GuestContext& c, s32 n, u32 extra, u32 runtime, u32 array);
void dtype_index_add(GuestContext& c, u32 material, u32 value);
void dtype_index_remove(GuestContext& c, u32 material);
u32 dtype_lookup_indexed(GuestContext& c, s32 key);
void dtype_index_animate(GuestContext& c, f32 dt);
// The index of no world: no key and no slot (a left level's tables lie in memory the heap has
// taken back).
void dtype_index_clear(GuestContext& c);

void rlist_draw_sorted(GuestContext& c, u32 pass);
void rlist_draw_group(GuestContext& c, u32 records, s32 first, s32 end, u32 total);
// The depth palette pass's colour table (256 colours) and the palette Surface built over it.
constexpr u32 DP_COLOURS = 0x40c8b0, DP_PALETTE = 0x40cd00;
constexpr u32 DP_COLOURS_BYTES = 1024, DP_PALETTE_BYTES = 128;
void rlist_depth_palette_setup(GuestContext& c, u32 camera, u32 enable, f32 distance);
void rlist_depth_palette_forget(GuestContext& c);
void rlist_depth_palette_draw(GuestContext& c, u32 enable);
void rlist_depth_palette_pass(GuestContext& c);

// ---- backdrops ----

void rpass_backdrops_bind(GuestContext& c, u32 table, s32 count, u32 base);
void rpass_backdrop_bind(GuestContext& c, u32 block, u32 base);
void rpass_type_begin(GuestContext& c);
void rpass_type_end(GuestContext& c);
void rpass_material_begin(GuestContext& c, u32 material);
void rpass_material_end(GuestContext& c, u32 material);
void rpass_backdrop_submit(GuestContext& c, u32 block, u32 view);
u32 rpass_draw_panel(GuestContext& c, u32 node);

// ---- material set-ups ----

void mat_begin(GuestContext& c, u32 material, u32 lod);
void mat_begin_animated(GuestContext& c, u32 material);
void mat_begin_highlight2(GuestContext& c, u32 material);
void mat_begin_dual(GuestContext& c, u32 material);
void mat_end(GuestContext& c, u32 material);
void mat_end_dual(GuestContext& c, u32 material);
void mat_set_tex_lod(GuestContext& c, u32 material);
void mat_set_lod_table(GuestContext& c, u32 values, f32 scale);

// ---- light cell lists ----

void cellist_init_cells(GuestContext& c, u32 list);
void cellist_push(GuestContext& c, u32 list, u32 payload);
void cellist_remove(GuestContext& c, u32 list, u32 payload);
void cellist_rebuild(GuestContext& c, u32 list);
u32 cellist_box_overlap(GuestContext& c, u32 min_a, u32 max_a, u32 min_b, u32 max_b);
u32 cellist_cull_box(GuestContext& c, u32 box_min, u32 box_max, u32 list, u32 out);
void cellist_insert_array(GuestContext& c, s32 count, u32 array, u32 list);


}  // namespace guest
