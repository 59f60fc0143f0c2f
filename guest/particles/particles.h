// Particle behaviours: the spawners, movers and faders that an emitter's per-frame update calls
// through its behaviour records, the spawning frame they share, and the small module that feeds
// the particle pass's VU1 program. Records are guest addresses; fields are named here once.
#pragma once
#include <vector>

#include "runtime/core/guest.h"

namespace guest {

// ---- records ----

// BehaviourRecord: id, second id, function address, then the behaviour's own parameters.
constexpr u32 BR_ID = 0, BR_ID2 = 2, BR_FUNCTION = 4, BR_PARAMS = 8;

// Emitter fields behaviours read or write.
constexpr u32 EM_MATRIX = 16, EM_POSITION = 80, EM_TARGET = 96, EM_PREV_POSITION = 112,
              EM_BOX_MIN = 128, EM_BOX_MAX = 144, EM_SPAWNER_ID = 160, EM_MODIFIER_IDS = 162,
              EM_KILL_ID = 166, EM_SPAWNER = 168, EM_SPAWNER_STATE = 172, EM_MODIFIERS = 188,
              EM_KILL = 196, EM_PARAMS = 200, EM_HEAD = 204, EM_ACCUMULATOR = 208, EM_AGE = 216,
              EM_LIVE = 220, EM_STATUS = 222, EM_STATUS_HI = 223;
constexpr u32 EMS_STOPPED = 1, EMS_TARGET_SET = 2;  // bits of +222
constexpr u32 EMS_HI_BURST = 0x20;                  // bit of +223

// EmitterParams fields (effect data).
constexpr u32 EP_COLOUR_A = 0, EP_COLOUR_B = 4, EP_SIZE = 8, EP_LIFETIME = 16, EP_RATE = 24,
              EP_MAX_LIVE = 26, EP_FREE_KIND = 28, EP_END_MODE = 29, EP_FLAGS = 30,
              EP_EMIT_TIME = 36, EP_FRAME_COUNT = 40, EP_FRAME_FLAGS = 41, EP_FRAME_TIME = 44,
              EP_FRAMES = 48;
// Spawn flags (+30).
constexpr u32 EPF_MIRROR1 = 1, EPF_MIRROR2 = 2, EPF_FADE_OUT = 4, EPF_LOCAL = 8,
              EPF_VELOCITY_RAW = 0x10, EPF_POSITION_RAW = 0x20, EPF_RANDOM_ROTATION = 0x80;

// Particle fields. Chain particles hold their chain's first and last node at +84 and +88.
constexpr u32 PT_POSITION = 0, PT_VELOCITY = 16, PT_COLOUR = 32, PT_ALPHA = 44, PT_NEXT = 48,
              PT_SIZE = 52, PT_BASE_SIZE = 56, PT_AGE = 60, PT_LIFETIME = 64,
              PT_SPAWN_ALPHA = 68, PT_SPIN_RATE1 = 72, PT_SPIN_RATE2 = 76, PT_CHAIN_FIRST = 84,
              PT_CHAIN_LAST = 88, PT_ROTATION = 88, PT_CHAIN_COUNT = 92, PT_ORIENT = 96,
              PT_SPIN = 112;
// Chain node links (nodes are Particle records off every list).
constexpr u32 PN_PREV = 80, PN_NEXT = 84;
// Second-pool particles: matrix, orientation, spin and the record word.
constexpr u32 PT_B_MATRIX = 96, PT_B_ORIENT = 272, PT_B_SPIN = 288, PT_B_WORD = 304;

// Node-list particles (kind 5) count their nodes at +88.
constexpr u32 PT_NODE_COUNT = 88;

// Particle kinds (low nibble of EmitterParams +28): the pool and how a particle is given back.
constexpr u32 PK_CHAIN = 1, PK_MODEL = 2, PK_CHAIN_B = 3, PK_NODES = 5;

// ---- particle system statics ----

constexpr u32 PS_PARTICLE_COUNT = 0x399238, PS_BILLBOARD_CAPACITY1 = 0x39923c,
              PS_BLEND_FLAG = 0x399240, PS_DEFAULT_BEHAVIOUR = 0x399248,
              PS_POOL_BYTES = 0x399c98, PS_POOL_BASE = 0x399c9c, PS_FREE_PARTICLES = 0x399ca0,
              PS_FREE_MODEL_PARTICLES = 0x399ca4, PS_BILLBOARD_LIST0 = 0x399ca8,
              PS_BILLBOARD_SORT = 0x399cac, PS_BILLBOARD_LIST1 = 0x399cb0,
              PS_BILLBOARD_COUNT0 = 0x399cb4, PS_BILLBOARD_COUNT1 = 0x399cb8,
              PS_EFFECT_DATA = 0x399cc0, PS_CURRENT_PASS_KIND = 0x399cc4,
              PS_SLOT_INDEX_OFFSET = 0x399cc8;
constexpr u32 PARTICLE_BYTES = 128, MODEL_PARTICLE_BYTES = 320;
constexpr u32 MODEL_POOL = 0x4d5ac0, MODEL_POOL_COUNT = 192;
// A record of the model pool: what holds a model particle's fields past +128. The pool a
// particle came from is its address's, whatever kind the effect data gives its emitter.
inline bool particle_is_model(u32 p) {
  return p >= MODEL_POOL && p < MODEL_POOL + MODEL_POOL_COUNT * MODEL_PARTICLE_BYTES &&
         (p - MODEL_POOL) % MODEL_PARTICLE_BYTES == 0;
}

// EffectData: the effect count, the atlas offset (relocated to its address at start-up), the
// draw resource count and table offset, the effect table offset. Effect table entries are {id,
// EffectDef}; an EffectDef starts with eight EmitterDef words (0: no emitter in that slot).
constexpr u32 ED_EFFECT_COUNT = 12, ED_ATLAS = 16, ED_RESOURCE_COUNT = 20, ED_RESOURCES = 24,
              ED_EFFECTS = 28, ED_HEADER_BYTES = 32;
constexpr u32 EFFECT_DEF_BYTES = 80, EFFECT_DEF_SLOTS = 8;
// EmitterDef (20 bytes): behaviour records A, B, C (B and C may be 0), D, then EmitterParams.
constexpr u32 EMD_A = 0, EMD_B = 4, EMD_C = 8, EMD_D = 12, EMD_PARAMS = 16, EMITTER_DEF_BYTES = 20;
// FxTextureAtlas: the two surfaces, the first slot of the second surface, the slots.
constexpr u32 FTA_SURFACE_A = 4, FTA_SURFACE_B = 8, FTA_SECOND_SLOT = 12, FTA_SLOTS = 16;
constexpr u32 FX_SLOT_BYTES = 16;  // FxTextureSlot: u0, v0, u1, v1
constexpr u32 SURFACE_BYTES = 128;
// The effect data's draw resources by key ({key, pointer}; room for 16 before the colliders),
// and the head of one texture page upload that the render passes copy.
constexpr u32 DRAW_RESOURCE_TABLE = 0x4e4ac0, DRAW_RESOURCE_SLOTS = 16;
constexpr u32 UPLOAD_TEMPLATE = 0x4e4c40;

// FxRenderBlock: three per-frame blocks, one per pass kind.
constexpr u32 FX_RENDER_BLOCKS = 0x4bd8e0, FX_RENDER_BLOCK_BYTES = 32916;
constexpr u32 FRB_SLOTS_USED = 0, FRB_KEYS = 4, FRB_LISTS = 36, FRB_LIST_BYTES = 4100,
              FRB_PAGE_FLAGS_A = 32836, FRB_PAGE_FLAGS_B = 32900, FRB_PAGE_COUNT_A = 32908,
              FRB_PAGE_COUNT_B = 32912;
constexpr u32 FRB_SLOTS = 8, FRB_PAGES_A = 64, FRB_PAGES_B = 8;
inline u32 fx_render_block(u32 kind) { return FX_RENDER_BLOCKS + FX_RENDER_BLOCK_BYTES * kind; }

// ---- particle pass statics ----

constexpr u32 PARTICLE_VEC_SCALE = 0x4bc68c, PARTICLE_VEC_A = 0x4bc690,
              PARTICLE_VEC_B = 0x4bc6a0, PARTICLE_GIF_TAG = 0x4bc6c0;
constexpr u32 PARTICLE_BATCH_CURSOR = 0x399c80, PARTICLE_BATCH_START = 0x399c84,
              PARTICLE_BATCH_TAG_PTR = 0x399c88, PARTICLE_BATCH_STATE = 0x399c8c,
              PARTICLE_TAG_READY = 0x399c94;
// The batch state word: 0 outside a pass, 1 in a pass, 2 while a batch is open.
constexpr u32 PARTICLE_STATE_IDLE = 0, PARTICLE_STATE_PASS = 1, PARTICLE_STATE_BATCH = 2;
constexpr u32 PARTICLE_BATCH_MAX = 5, PARTICLE_BATCH_QWORDS = 18;
// The force that behaviour 2000 scales (x, y, z).
constexpr u32 PARTICLE_FORCE_VEC = 0x4bc6d0;

// ---- the spawning frame every spawner follows ----

namespace pbhv {

// What steps 1 to 5 give the spawn loop: the count, the accumulator's step per particle, the
// base that walks back along the emitter's travel and the placement matrix (rows r0..r3).
struct SpawnFrame {
  u32 emitter = 0, params = 0;
  u8 flags = 0;  // EmitterParams +30
  s32 n = 0;
  f32 interval = 0.0f;
  f32 base[3] = {}, step[3] = {};
  f32 m[4][4] = {};
};

// Steps 1 to 5. False when the call spawns nothing (stopped, no rate); the frame is then unset.
bool spawn_frame_begin(GuestContext& c, u32 emitter, f32 dt, SpawnFrame& f);
// The emitter matrix, or the identity for emitter-local particles.
void spawn_frame_matrix(GuestContext& c, SpawnFrame& f, bool local);
// Accumulator -= interval (each attempt of the loop).
void spawn_frame_tick(const SpawnFrame& f);
// out = r3 + v.x r0 + v.y r1 + v.z r2 of m.
void transform_point(const f32 m[4][4], const f32 v[3], f32 out[3]);
// Position of a spawned particle: through the matrix unless raw, plus the base, stored at +0
// (x, y, z); the base then steps back.
void place_position(SpawnFrame& f, u32 particle, const f32 local[3]);
// Velocity: through the matrix (r3 included) unless raw, stored at +16 (x, y, z).
void place_velocity(const SpawnFrame& f, u32 particle, const f32 local[3]);
// A random point of the box {min at rec+min_off, max at rec+min_off+12}: draws z, y, x.
void random_in_box(GuestContext& c, u32 rec, u32 min_off, f32 out[3]);
// Builds a chain of up to `length` nodes from the main pool at the particle's position.
void build_chain(GuestContext& c, u32 particle, s32 length, u32 loop_head);

// The emitter's box (+128, +144) from the two corners at `corners` (six floats), through the
// emitter matrix, about the emitter position.
void emitter_box_from_corners(u32 emitter, u32 corners);
// Orientation of a spawned particle from drawn Euler angles (degrees), composed with the
// placement matrix unless positions are raw, stored at `at` as degrees (w = 0).
void store_orientation(GuestContext& c, const SpawnFrame& f, u32 at, const f32 degrees[3]);

constexpr f32 DEG_TO_RAD = 0.0174532924f;  // 0x3c8efa35
constexpr f32 RAD_TO_DEG = 57.2957764f;    // 0x42652ee0

// Walks the emitter's particle list from its head: each(particle).
template <typename F>
void each_particle(GuestContext& c, u32 emitter, u32 loop_head, F each) {
  for (u32 p = mem_load32(emitter + EM_HEAD); p != 0;
       p = mem_load32(p + PT_NEXT), guest_back_edge(c, loop_head))
    each(p);
}

}  // namespace pbhv

// ---- translated functions ----

u32 particle_pool_take(GuestContext& c);
u32 particle_pool_has(GuestContext& c, s32 n);
u32 particle_model_pool_take(GuestContext& c);
void particle_release(GuestContext& c, u32 particle, u32 kind);
u32 particle_slot_addr(GuestContext& c, s32 slot);
void fx_render_block_reset(GuestContext& c, u32 block);
void particle_frame_reset(GuestContext& c);
u32 particle_behaviour_lookup(GuestContext& c, u64 id);
u32 particle_system_init(GuestContext& c, u32 image, s32 count, u32 use_default_count);
// The system keeps nothing of a level left: no effect data, no draw resource, no particle of
// the main pool and no billboard list, each of them in the level's memory. Effects bind and
// draw nothing and spawn no particle until the next start-up.
void particle_system_forget(GuestContext& c);
void particle_upload_template_init(GuestContext& c);
// The effect data image at `image` is sound to relocate: every table, record and surface that
// start-up relocates or writes lies in the image's bytes (res_bytes_left), each relocated word is
// relocated once and each behaviour record names a known behaviour. False (with one "[effects]"
// line) refuses the image. `structure`, where given, receives the spans (offsets from the image)
// that the effects read once it is started.
struct EffectSpan {
  u32 offset, bytes;
};
bool effect_data_ok(GuestContext& c, u32 image, std::vector<EffectSpan>* structure = nullptr);
// The bytes of a behaviour record, from its start, that its behaviour reads (the header's 8 for
// an id no behaviour has): what the check holds each record to, with what the other readers of
// an emitter's first record read of it.
u32 particle_behaviour_reach(u16 id);
u32 particle_test_age(GuestContext& c, u32 emitter, u32 rec, u32 particle);
u32 particle_test_alpha(GuestContext& c, u32 emitter, u32 rec, u32 particle);
u32 particle_test_size(GuestContext& c, u32 emitter, u32 rec, u32 particle);

void particle_get_vec_xy_dir(GuestContext& c, u32 out);
f32 particle_get_vec_z_factor(GuestContext& c);
void particle_get_vec(GuestContext& c, u32 out);
void particle_vu1_setup(GuestContext& c, u32 view, u32 upload, u32 viewport, f32 word);
void particle_pass_begin(GuestContext& c);
void particle_pass_end(GuestContext& c);
u32 particle_batch_open(GuestContext& c);
void particle_batch_close(GuestContext& c, u32 n, u32 end);
u32 particle_batch_capacity(GuestContext& c);

void pbhv_spawn_box(GuestContext& c, u32 emitter, u32 rec, f32 dt);
void pbhv_spawn_point(GuestContext& c, u32 emitter, u32 rec, f32 dt);
void pbhv_spawn_point_velocity(GuestContext& c, u32 emitter, u32 rec, f32 dt);
void pbhv_spawn_circle(GuestContext& c, u32 emitter, u32 rec, f32 dt);
void pbhv_spawn_shell(GuestContext& c, u32 emitter, u32 rec, f32 dt);
void pbhv_spawn_box_chain(GuestContext& c, u32 emitter, u32 rec, f32 dt);
void pbhv_spawn_box_oriented_b(GuestContext& c, u32 emitter, u32 rec, f32 dt);
void pbhv_spawn_box_oriented(GuestContext& c, u32 emitter, u32 rec, f32 dt);
void pbhv_spawn_jitter_chain(GuestContext& c, u32 emitter, u32 rec, f32 dt);
void pbhv_spawn_segment(GuestContext& c, u32 emitter, u32 rec, f32 dt);
void pbhv_spawn_ring(GuestContext& c, u32 emitter, u32 rec, f32 dt);
void pbhv_spawn_ring_facing(GuestContext& c, u32 emitter, u32 rec, f32 dt);
void pbhv_spawn_box_chain_rotated(GuestContext& c, u32 emitter, u32 rec, f32 dt);

u32 pbhv_move_forces(GuestContext& c, u32 emitter, u32 rec, f32 dt);
u32 pbhv_move_linear(GuestContext& c, u32 emitter, u32 rec, f32 dt);
u32 pbhv_move_accel_z(GuestContext& c, u32 emitter, u32 rec, f32 dt);
u32 pbhv_fade_size(GuestContext& c, u32 emitter, u32 rec, f32 dt);
u32 pbhv_fade_alpha(GuestContext& c, u32 emitter, u32 rec, f32 dt);
u32 pbhv_spin_angle(GuestContext& c, u32 emitter, u32 rec, f32 dt);

}  // namespace guest
