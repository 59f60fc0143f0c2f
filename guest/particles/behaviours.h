// The per-frame particle behaviours that shape, move and re-lay particles after they are spawned:
// the life curves (colour ramp, alpha and size envelopes) and their movers, the ballistic
// movers with their trail and lightning chains, the directed drifts with the collider clip and
// the trail re-spacing, and the spawner of node-list particles. Fields are named here once.
#pragma once
#include "guest/particles/particles.h"

namespace guest {

// ---- behaviour record parameters ----

// Life curves: alpha envelope (birth, end of fade-in, start of fade-out, death), size envelope
// (same four), start of the colour ramp and its two colours (0-255).
constexpr u32 LC_ALPHA = 8, LC_SIZE = 24, LC_RAMP_START = 40, LC_COLOUR_A = 44, LC_COLOUR_B = 56;
// Offsets inside one envelope.
constexpr u32 ENV_BIRTH = 0, ENV_IN_END = 4, ENV_OUT_START = 8, ENV_DEATH = 12;
// Wind mover: turbulence range, velocity factor, wind strength.
constexpr u32 LCW_TURB_MIN = 68, LCW_TURB_MAX = 80, LCW_VELOCITY_FACTOR = 92, LCW_WIND = 96;
// Spinner: phase ends of the rate change, weight of the eased curve, decay after the change.
constexpr u32 LCS_T1 = 84, LCS_T2 = 88, LCS_EASE = 92, LCS_DECAY = 96;
// Gravity mover: acceleration along z.
constexpr u32 LCG_ACCEL_Z = 68;
// Ballistic movers: acceleration (x, y, z).
constexpr u32 BAL_ACCEL = 8;
// Lightning: offset range and layout period.
constexpr u32 LTN_OFFSET_MIN = 8, LTN_OFFSET_MAX = 20, LTN_PERIOD = 32;
// Directed drifts: the angle range (in the first-slot record), jitter, drift, droop, spacing,
// tension; the sub-list drift reads +24 as its jitter distance and +28 as its jitter rate.
constexpr u32 DR_ANGLE_MIN = 56, DR_ANGLE_MAX = 68, DR_JITTER = 8, DR_DRIFT = 20, DR_DROOP = 24,
              DR_SPACING_MIN = 28, DR_SPACING_MAX = 32, DR_TENSION = 36, DR_JITTER_RATE = 28;
// Node-list spawner: velocity box, position box, node count.
constexpr u32 SUB_VELOCITY_MIN = 8, SUB_POSITION_MIN = 32, SUB_COUNT = 80;

// ---- particle fields beyond particles.h ----

constexpr u32 PT_LAYOUT_TIME = 108;
// Node-list particles: each node's position, velocity and timer.
constexpr u32 SN_POSITION = 80, SN_VELOCITY = 96, SN_TIMER = 112;
// Emitter status bit (+222): the chain start follows the emitter position.
constexpr u32 EMS_START_FOLLOWS = 4;
constexpr u32 PK_QUAD = 4;

// Particle colliders: four 64-byte slots.
constexpr u32 PARTICLE_COLLIDERS = 0x4e4b40, PARTICLE_COLLIDER_BYTES = 64,
              PARTICLE_COLLIDER_COUNT = 4;
constexpr u32 PC_KIND = 0, PC_CENTRE = 16, PC_NORMAL = 32, PC_RADIUS = 48, PC_DISTANCE = 52;
constexpr s32 PCK_SPHERE = 0, PCK_CYLINDER = 1, PCK_PLANE = 2;

// Trail re-spacing scratch: node positions before and after, segment lengths.
constexpr u32 TRAIL_POINTS = 0x4bc6e0, TRAIL_OUT = 0x4bcee0, TRAIL_LENGTHS = 0x4bd6e0,
              TRAIL_MAX_NODES = 128;

namespace pbhv {

// The frame the bounds are kept in: the emitter's rows 0-2 and its position, or none.
struct EmitterFrame {
  bool on = false;
  f32 m[4][4] = {};
};
EmitterFrame emitter_frame(u32 emitter);
// p.x r0 + p.y r1 + p.z r2 + r3 under the frame, p unchanged without it.
void frame_map(const EmitterFrame& f, const f32 p[3], f32 out[3]);
// Grows the emitter's bounds to take in the corners lo and hi (x, y, z).
void bounds_grow(u32 emitter, const f32 lo[3], const f32 hi[3]);
// The bounds step: the point at `at` through the frame, half-extent r.
void bounds_point(u32 emitter, const EmitterFrame& f, u32 at, f32 r);
// Colour ramp, alpha envelope and size envelope of one particle from its normalised age t.
f32 life_curve_step(u32 rec, u32 particle);

}  // namespace pbhv

// ---- translated functions ----

u32 particle_life_curves(GuestContext& c, u32 emitter, u32 rec, f32 dt);
u32 particle_drift_life_curves(GuestContext& c, u32 emitter, u32 rec, f32 dt);
u32 particle_wind_life_curves(GuestContext& c, u32 emitter, u32 rec, f32 dt);
u32 particle_spin_life_curves(GuestContext& c, u32 emitter, u32 rec, f32 dt);
u32 particle_gravity_life_curves(GuestContext& c, u32 emitter, u32 rec, f32 dt);

u32 particle_ballistic_trail(GuestContext& c, u32 emitter, u32 rec, f32 dt);
u32 particle_ballistic_model(GuestContext& c, u32 emitter, u32 rec, f32 dt);
u32 particle_ballistic_quad(GuestContext& c, u32 emitter, u32 rec, f32 dt);
u32 particle_lightning_chain(GuestContext& c, u32 emitter, u32 rec, f32 dt);

u32 particle_directed_drift(GuestContext& c, u32 emitter, u32 rec, f32 dt);
u32 particle_trail_drift(GuestContext& c, u32 emitter, u32 rec, f32 dt);
u32 particle_sublist_drift(GuestContext& c, u32 emitter, u32 rec, f32 dt);
u32 fx_collider_clip(GuestContext& c, u32 a, u32 b);
void particle_trail_resample(GuestContext& c, u32 particle, u32 rec, f32 unused);

void particle_sublist_spawner(GuestContext& c, u32 emitter, u32 rec, f32 dt);

}  // namespace guest
