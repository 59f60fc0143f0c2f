// Effect emitters: the effect instance an effect object embeds and its eight emitters, their
// set-up from the loaded effect data, the per-frame step and update, particle allocation and
// spawning, and the particle colliders. Emitter, EmitterParams and Particle fields shared with
// the particle behaviours are named in guest/particles/particles.h; the rest are named here.
#pragma once
#include "guest/particles/particles.h"

namespace guest {

// ---- Emitter (224 bytes) ----

constexpr u32 EMITTER_BYTES = 224;
// Byte +0: behaviour record B or C is the life-curve behaviour (id 2003).
constexpr u32 EM_LIFE_CURVES = 0;
constexpr u32 EM_ID_B = EM_MODIFIER_IDS, EM_ID_C = EM_MODIFIER_IDS + 2;
constexpr u32 EM_REC_B = EM_MODIFIERS, EM_REC_C = EM_MODIFIERS + 4;
constexpr u32 EM_UNUSED = 212;
// Flag word +222: idle, end point given, start follows, state (bits 3..10), pass kind (bits
// 11..12), burst pending.
constexpr u32 EMF_IDLE = 1, EMF_END_POINT = 2, EMF_START_FOLLOWS = 4, EMF_STATE_SHIFT = 3,
              EMF_STATE_MASK = 0xff << 3, EMF_PASS_SHIFT = 11, EMF_PASS_MASK = 3 << 11,
              EMF_BURST = 0x2000;
constexpr u32 EMS_WAITING = 0, EMS_EMITTING = 1, EMS_STOPPING = 2, EMS_FINISHED = 3;
// The id of an empty behaviour slot.
constexpr u16 BEHAVIOUR_NONE = 3004;
constexpr u16 BEHAVIOUR_LIFE_CURVES = 2003, BEHAVIOUR_SPIN_CURVES = 2019,
              BEHAVIOUR_NO_SPIN = 2018;
// Spawners that carry bounds of their own in record A: {id, minimum, maximum}.
constexpr u16 BEHAVIOUR_BOX_A = 1011, BEHAVIOUR_BOX_B = 1007;
constexpr u32 BOX_A_MIN = 132, BOX_A_MAX = 144, BOX_B_MIN = 120, BOX_B_MAX = 132;

// ---- EmitterParams fields beyond those the behaviours read ----

constexpr u32 EP_SPRITE_PATH = 31, EP_START_ARG = 32, EP_STOP_ARG = 36;
constexpr u32 EPF_PASS_SPRITE = 0x40;  // +30 bit 6: pass kind 0 rather than 2
// Frame animation bits (+41).
constexpr u32 EPA_RANDOM_FIXED = 1, EPA_HOLD = 2, EPA_RANDOM_PHASE = 4;
constexpr u32 STOP_TIMED = 3;  // high nibble of +29

// ---- Particle fields the allocation and the step write ----

// The spin rates (+72, +76) and the roll angle (+88) are named in guest/particles/particles.h.
constexpr u32 PT_MIRROR1 = 80, PT_MIRROR2 = 81, PT_SLOT = 82, PT_SLOT_NEXT = 83,
              PT_FRAME_OFFSET = 84, PT_FRAME_BLEND = 85, PT_SLOT_WORD = 80;
// Spin rate ranges of behaviour 2019's record.
constexpr u32 BR_SPIN1_MIN = 68, BR_SPIN1_MAX = 72, BR_SPIN2_MIN = 76, BR_SPIN2_MAX = 80;
constexpr u32 MODEL_PARTICLE_ITEM = 80;

// ---- EffectInstance (embedded in the effect object) ----

constexpr u32 FI_MATRIX = 0, FI_POSITION = 64, FI_PREV_POSITION = 80, FI_BOX_MIN = 96,
              FI_BOX_MAX = 112, FI_DEF = 128, FI_PAUSE = 132, FI_STOP = 133,
              FI_LIGHT_STATE = 136, FI_LIGHT_INDEX = 140, FI_LIGHT_TIMER = 144,
              FI_LIGHT_FACTOR = 148, FI_AGE = 152, FI_EMITTERS = 156;
constexpr u32 FI_SLOTS = 8;
constexpr s32 FIL_WAITING = 0, FIL_FADING_IN = 1, FIL_ON = 2, FIL_FADING_OUT = 3, FIL_DONE = 4;

// ---- EffectDef fields from +32 on ----

constexpr u32 FD_LIGHT_MODE = 33, FD_LIGHT_START = 34, FD_LIGHT_STOP = 35, FD_LIGHT_COLOUR = 36,
              FD_LIGHT_RANGE = 40, FD_LIGHT_VALUE = 44, FD_FADE_IN = 48, FD_FADE_OUT = 52,
              FD_LIGHT_OFFSET = 56, FD_LIGHT_START_ARG = 68, FD_LIGHT_STOP_ARG = 72,
              FD_SECOND_TEXTURE = 76;

// The light description handed to the light table: LD_* of guest/render_lists/render_lists.h.

// Jump tables of the start and stop conditions (game data), and the case addresses they name:
// always, time, has particles, stopping, finished, never. The emitter stop has no time case.
struct ConditionCases {
  u32 table, always, time, has_particles, stopping, finished, never;
};
constexpr ConditionCases EMITTER_START_CASES = {0x381d60, 0x206ba0, 0x206ab0, 0x206ad8,
                                                0x206b10, 0x206b58, 0x206ba8};
constexpr ConditionCases EMITTER_STOP_CASES = {0x381d40, 0x206cd0, 0,        0x206c08,
                                               0x206c40, 0x206c88, 0x206cd8};
constexpr ConditionCases LIGHT_START_CASES = {0x381d20, 0x206e34, 0x206e3c, 0x206e58,
                                              0x206e84, 0x206ec0, 0x206ef8};
constexpr ConditionCases LIGHT_STOP_CASES = {0x381d00, 0x207168, 0x207170, 0x20718c,
                                             0x2071b8, 0x2071f4, 0x20722c};

// ---- render blocks and effect textures ----

constexpr u32 FRB_LIST_CAPACITY = 1024;
constexpr u32 FX_PASS_KINDS = 3;  // the three render blocks
// The slots a render block holds now: its count, or 0 for a count outside 0..8 (one line).
s32 fx_render_block_slots(u32 block);
// One "[effects]" line of a value the effect code leaves out (the first 16 such lines).
void fx_left_out(const char* what, u32 where, s64 value);
// Particle kinds whose words +84 to +95 hold a chain (kinds 1 and 3: first node, last node,
// count) or a node list (kind 5: first node, count), where sprites keep their frame, mirror and
// roll values; and the model kind, whose +80 on is its draw item. Neither takes sprite values.
inline bool fx_kind_has_chain(u32 kind) {
  return kind == PK_CHAIN || kind == PK_CHAIN_B || kind == PK_NODES;
}
inline bool fx_kind_has_frames(u32 kind) { return !fx_kind_has_chain(kind) && kind != PK_MODEL; }
// Surface word +120: bit 0 marks a second effect texture as uploaded page by page.
constexpr u32 SURFACE_PAGED = 120, SURFACE_IMAGE = 32, SURFACE_VRAM = 60;
// One texture page: 64 x 32 texels of 32 bits; its upload is ten quadwords.
constexpr u32 TEX_PAGE_TEXELS = 2048, TEX_PAGE_BYTES = 8192, TEX_UPLOAD_QWORDS = 10;

// ---- quad batches for VU1 program 22 ----

// Camera fields the quad renderers read: the float each batch carries (less 1.0), the
// world-to-screen matrix, the rows of the matrix the billboards face with, and its row 3 w.
constexpr u32 FXCAM_BATCH_W = 8, FXCAM_SCREEN = 1376, FXCAM_BASIS = 1632, FXCAM_BASIS_W = 1692;
// Record A of an oriented-quad emitter: quad extent along y and x, pivot x and y.
constexpr u32 BR_QUAD_EXTENT_Y = 104, BR_QUAD_EXTENT_X = 108, BR_QUAD_PIVOT = 112;
constexpr u32 EPA_CROSS_FADE = 8;  // +41 bit 3: two records per particle, faded by +85
// BillboardEntry (32 bytes): colour bytes, position, size, texture slot, selectors, roll.
constexpr u32 BB_COLOUR = 0, BB_POSITION = 4, BB_SIZE = 16, BB_SLOT = 20, BB_MIRROR1 = 24,
              BB_MIRROR2 = 25, BB_DEPTH = 26, BB_ROLL = 28, BB_BYTES = 32;
// The constants of the oriented quads' sine and cosine (game data).
constexpr u32 FX_SINCOS_TABLE = 0x381cc0;
// A batch: at most ten 144-byte records in a 103-quadword block.
constexpr u32 QB_PROLOGUE_QWORDS = 6, QB_BLOCK_QWORDS = 103, QB_RECORDS = 48,
              QB_RECORD_BYTES = 144, QB_MAX_RECORDS = 10;

// ---- ribbon batches for VU1 program 23 ----

// Batch statics: space left in quadwords, header, VIF code cursor, GIF tag, state.
constexpr u32 RB_SPACE = 0x399cd4, RB_HEADER = 0x399cd8, RB_CURSOR = 0x399cdc, RB_TAG = 0x399ce0,
              RB_STATE = 0x399ce4;
constexpr s32 RB_SPACE_EMPTY = 66;
constexpr u32 RB_STATE_IDLE = 0, RB_STATE_PASS = 1, RB_STATE_BATCH = 2;
// One batch reserves 74 quadwords; its strips start at quadword 7 behind a tag, the object
// matrix and a header. A strip of n points takes n + 6 quadwords.
constexpr u32 RB_BATCH_QWORDS = 74, RB_STRIPS = 112, RB_STRIP_FIXED = 6;
// Strip record: colour, colour step, texture, counts, head, then the points.
constexpr u32 RS_COLOUR = 0, RS_STEP = 16, RS_TEXTURE = 32, RS_COUNTS = 48, RS_HEAD = 64,
              RS_POINTS = 80;
// Curve ribbons: record A's head and tail colour factors; the particle's offset, the far corner
// of its random box and its point count.
constexpr u32 BR_CURVE_HEAD = 108, BR_CURVE_TAIL = 120;
constexpr u32 PT_CURVE_OFFSET = 96, PT_CURVE_BOX = 112, PT_CURVE_POINTS = 124;

// ---- particle colliders ----

constexpr u32 FX_COLLIDERS = 0x4e4b40, FX_COLLIDER_BYTES = 64, FX_COLLIDER_COUNT = 4;
constexpr u32 COL_KIND = 0, COL_CENTRE = 16, COL_NORMAL = 32, COL_RADIUS = 48, COL_DISTANCE = 52;
constexpr s32 COL_FREE = -1, COL_SPHERE = 0, COL_CYLINDER = 1, COL_PLANE = 2;

// ---- emitter state helpers ----

inline u32 fx_emitter_state(u32 e) {
  return (mem_load16(e + EM_STATUS) & EMF_STATE_MASK) >> EMF_STATE_SHIFT;
}
inline void fx_emitter_set_state(u32 e, u32 state) {
  const u16 w = mem_load16(e + EM_STATUS);
  mem_store16(e + EM_STATUS, u16((w & ~EMF_STATE_MASK) | ((state << EMF_STATE_SHIFT) &
                                                          EMF_STATE_MASK)));
}
inline void fx_emitter_set_flag(u32 e, u32 bit, bool on) {
  const u16 w = mem_load16(e + EM_STATUS);
  mem_store16(e + EM_STATUS, u16(on ? (w | bit) : (w & ~bit)));
}
// An emitter the instance operations touch: a non-zero record whose record A is set.
inline bool fx_emitter_active(u32 e) { return e != 0 && mem_load32(e + EM_SPAWNER) != 0; }
inline u32 fx_instance_slot(u32 instance, u32 i) {
  return mem_load32(instance + FI_EMITTERS + 4 * i);
}
constexpr u32 FX_FLT_MAX_BITS = 0x7f7fffff, FX_FLT_MAX_NEG_BITS = 0xff7fffff;
// Bounds that any box grows from: (max, max, max, 0) and (-max, -max, -max, 0).
void fx_store_empty_bounds(u32 min_at, u32 max_at);
// The frame the emitter's particles are drawn in, at m: the identity, or for particles kept
// relative to the emitter its matrix (unless only its position counts) moved to its position.
// True in the second case.
bool fx_emitter_frame(GuestContext& c, u32 e, u32 params, u32 m);
// The point at `pos` (w taken as 1) through frame m, in place.
void fx_frame_point(GuestContext& c, u32 m, u32 pos);

// One quadword at `at`: four words, or four floats.
inline void fx_store_words(u32 at, u32 w0, u32 w1, u32 w2, u32 w3) {
  mem_store32(at, w0);
  mem_store32(at + 4, w1);
  mem_store32(at + 8, w2);
  mem_store32(at + 12, w3);
}
inline void fx_store_floats(u32 at, f32 x, f32 y, f32 z, f32 w) {
  fx_store_words(at, f32_bits(x), f32_bits(y), f32_bits(z), f32_bits(w));
}

// ---- translated functions ----

u32 fx_instance_alloc_emitters(GuestContext& c, u32 instance);
u32 fx_emitter_init(GuestContext& c, u32 e);

void fx_emitter_bind(GuestContext& c, u32 e, u32 params, u32 a, u32 b, u32 cc, u32 d);
void fx_emitter_start(GuestContext& c, u32 e);
void fx_emitter_stop(GuestContext& c, u32 e);
void fx_emitter_kill(GuestContext& c, u32 e);
void fx_emitter_unbind(GuestContext& c, u32 e);
void fx_emitter_place(GuestContext& c, u32 e, u32 pos, u32 matrix);
void fx_emitter_move(GuestContext& c, u32 e, u32 pos);
void fx_emitter_set_end_point(GuestContext& c, u32 e, u32 point);

void fx_emitter_step(GuestContext& c, u32 e, f32 dt, f32 alpha);

u32 fx_particle_alloc(GuestContext& c, u32 e, f32 age);
u32 fx_particle_spawn(GuestContext& c, u32 e, f32 age);
u32 fx_particle_alloc_with_slot(GuestContext& c, u32 e, f32 age);
u32 fx_model_particle_alloc(GuestContext& c, u32 e, f32 age);
f32 fx_emitter_param24(GuestContext& c, u32 e);

void fx_instance_update(GuestContext& c, u32 instance, f32 dt, f32 alpha);
u32 fx_instance_finished(GuestContext& c, u32 instance);

u32 fx_instance_init(GuestContext& c, u32 instance);
u32 fx_instance_bind_effect(GuestContext& c, u32 instance, s32 id);
void fx_instance_set_def(GuestContext& c, u32 instance, u32 def);
u32 fx_instance_emitter(GuestContext& c, u32 instance, u32 slot);
void fx_instance_bind_emitter(GuestContext& c, u32 instance, u32 slot, u32 e, u32 params, u32 a,
                              u32 b, u32 cc, u32 d);
void fx_instance_place(GuestContext& c, u32 instance, u32 pos, u32 matrix);
void fx_instance_move(GuestContext& c, u32 instance, u32 pos);
void fx_instance_set_matrix(GuestContext& c, u32 instance, u32 matrix);
void fx_instance_set_end_point(GuestContext& c, u32 instance, u32 point);
void fx_instance_set_start_follow(GuestContext& c, u32 instance, u32 flag);
u32 fx_instance_has_particles(GuestContext& c, u32 instance);
void fx_instance_stop(GuestContext& c, u32 instance);
void fx_instance_kill(GuestContext& c, u32 instance);
void fx_instance_reset(GuestContext& c, u32 instance);

void fx_instance_draw(GuestContext& c, u32 instance, u32 camera, u32 draw_flags);
u32 fx_render_block_find_or_add(GuestContext& c, u32 block, u32 camera);
void fx_emitter_draw(GuestContext& c, u32 e, u32 camera, u32 draw_flags);
void fx_tex_upload_pages(GuestContext& c, u32 block, u32 surface);
void fx_tex_upload_pages2(GuestContext& c, u32 block, u32 surface);
void fx_offscreen_capture(GuestContext& c, u32 surface);
void fx_offscreen_composite(GuestContext& c, u32 surface);
u32 fx_render_block_slot_list(GuestContext& c, u32 block, s32 k);
void fx_render_passes(GuestContext& c, s32 layer, u32 block);
void fx_render_main_pass(GuestContext& c, s32 layer, u32 block);
void fx_render_offscreen_pass(GuestContext& c, s32 layer, u32 block);
void fx_render_pass_entry(GuestContext& c, s32 layer, u32 kind);

void fx_render_oriented_quads(GuestContext& c, u32 e, u32 camera, u32 dim);
void fx_render_billboards(GuestContext& c, u32 e, u32 camera, u32 unused, u32 dim);
void fx_render_billboard_list(GuestContext& c, u32 dim, u32 camera);
void fx_billboard_list_collect(GuestContext& c, u32 e, u32 camera);
void fx_billboard_entry_copy(GuestContext& c, u32 dst, u32 src);
void fx_billboard_list_sort(GuestContext& c, u32 which);
// The base and count of billboard list `which` (0, or any other value for list 1); false when it
// holds none: no list, or a count below 0 or above its capacity (one line).
bool fx_billboard_list_span(u32 which, u32* base, s32* count);
void fx_render_sprites(GuestContext& c, u32 e, u32 camera, u32 unused, u32 dim);
void fx_render_sprite_list(GuestContext& c, u32 dim);
void fx_ribbon_upload_view(GuestContext& c, u32 matrix, u32 xyz, f32 w);
void fx_ribbon_begin(GuestContext& c);
u32 fx_ribbon_batch_open(GuestContext& c, u32 matrix);
void fx_ribbon_batch_close(GuestContext& c, u32 strips, u32 extra, u32 end);
void fx_ribbon_end(GuestContext& c);
u32 fx_ribbon_batch_fits(GuestContext& c, s32 n);
void fx_ribbon_batch_take(GuestContext& c, s32 n);
void fx_render_trail_ribbons(GuestContext& c, u32 e, u32 camera);
void fx_render_curve_ribbons(GuestContext& c, u32 e, u32 camera);

s32 fx_collider_find_free(GuestContext& c);
void fx_collider_free(GuestContext& c, s32 slot);
void fx_collider_set_sphere(GuestContext& c, s32 slot, u32 centre, f32 radius);
void fx_collider_set_cylinder(GuestContext& c, s32 slot, u32 centre, f32 radius);
void fx_collider_set_plane(GuestContext& c, s32 slot, u32 point, u32 normal);
void fx_collider_free_all(GuestContext& c);
u32 fx_model_particle_construct(GuestContext& c, u32 record);

}  // namespace guest
