// Fixture of the particle behaviours' tests: the render core's packet contexts (for the particle
// pass's VU1 feed), an emitter with its parameters and behaviour record, and the two free lists
// the effect emitters' particle operations take their records from: the main list (particles
// and the nodes of their chains, in address order) and the model list.
#pragma once
#include <vector>

#include "guest/effects/effects.h"
#include "guest/particles/particles.h"
#include "tests/guest/math/sincos_table.h"
#include "tests/guest/render/render_test_support.h"

namespace pt_test {

constexpr u32 EMITTER = 0x500000, PARAMS = 0x500400, REC = 0x500600, SPAWNER = 0x500800;
constexpr u32 PARTICLES = 0x600000, PARTICLE_BYTES = 320, NODES = 0x680000;
// The main pool's records (particles and chain nodes alike) are 128 bytes.
constexpr u32 NODE_BYTES = guest::PARTICLE_BYTES;
// The model pool's own records: a particle is a model particle by the pool it lies in.
constexpr u32 MODEL_PARTICLES = guest::MODEL_POOL;
constexpr u32 STACK_TOP = 0x7f0000;
constexpr u32 RNG_SEED = 0x3991bc;  // the shared generator's state word
constexpr u32 MATH_RANDOM_FLOAT = 0x1b7180;
constexpr u32 STATE_RUNNING = 1 << 3;

class ParticlesTest : public render_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    init();
    begin(render_test::VIF1);
    reg_set_u32(ctx, R_SP, STACK_TOP);
    test::plant_sincos_table();  // the rotations and Euler matrices the spawners build
    put_u32(RNG_SEED, 0x2468ace1);
    put_u32(EMITTER + guest::EM_PARAMS, PARAMS);
    // A bound emitter names its spawner's record (here of zeros: no spread of directions).
    put_u32(EMITTER + guest::EM_SPAWNER, SPAWNER);
    put_mat4(EMITTER + guest::EM_MATRIX, IDENTITY);
    free_particles(64);
    free_model_particles(16);
  }

 public:
  // Public, so that tables of cases can drive the fixture.
  using test::GuestTest::get_f32;
  using test::GuestTest::get_u8;
  using test::GuestTest::put_u8;
  using test::GuestTest::put_u16;
  using test::GuestTest::put_f32;
  using test::GuestTest::put_mat4;
  using test::GuestTest::put_vec4;

  // The main free list: n particle records in address order (the particles spawned come off it
  // in turn, as do the nodes of their chains); the model list likewise.
  void free_particles(u32 n) {
    for (u32 i = 0; i < n; ++i)
      put_u32(particle(i) + guest::PT_NEXT, i + 1 < n ? particle(i + 1) : 0);
    put_u32(guest::PS_FREE_PARTICLES, n ? particle(0) : 0);
  }
  // The main free list made of n records at NODES instead (chains, hand-built lists).
  void free_nodes(u32 n) {
    for (u32 i = 0; i < n; ++i) put_u32(node(i) + guest::PT_NEXT, i + 1 < n ? node(i + 1) : 0);
    put_u32(guest::PS_FREE_PARTICLES, n ? node(0) : 0);
  }
  void free_model_particles(u32 n) {
    for (u32 i = 0; i < n; ++i)
      put_u32(model_particle(i) + guest::PT_NEXT, i + 1 < n ? model_particle(i + 1) : 0);
    put_u32(guest::PS_FREE_MODEL_PARTICLES, n ? model_particle(0) : 0);
  }

  static constexpr test::Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

  // A running emitter spawning `rate` per time unit, at most `max_live`, with spawn flags.
  void running(u16 rate, u16 max_live, u8 flags = 0) {
    put_u16(PARAMS + guest::EP_RATE, rate);
    put_u16(PARAMS + guest::EP_MAX_LIVE, max_live);
    put_u8(PARAMS + guest::EP_FLAGS, flags);
    put_u16(EMITTER + guest::EM_STATUS, STATE_RUNNING);
  }
  // A burst of `count` pending on a started emitter of rate 0 with no live particles.
  void burst(u16 count, u8 flags = 0) {
    running(0, count, flags);
    put_u16(EMITTER + guest::EM_LIVE, 0);
    put_u8(EMITTER + guest::EM_STATUS_HI, guest::EMS_HI_BURST);
  }
  void emitter_at(const test::Vec4& now, const test::Vec4& before) {
    put_vec4(EMITTER + guest::EM_POSITION, now);
    put_vec4(EMITTER + guest::EM_PREV_POSITION, before);
  }
  void put_floats(u32 at, std::initializer_list<f32> values) {
    for (f32 v : values) put_f32(at, v), at += 4;
  }
  // Runs behaviour `address` on the emitter and its record.
  u32 run(u32 address, f32 dt) { return call(address, EMITTER, REC, dt); }

  // The next n values of the shared generator, which is left where it was.
  std::vector<f32> draws(int n) {
    const u32 seed = get_u32(RNG_SEED);
    std::vector<f32> out;
    for (int i = 0; i < n; ++i) out.push_back(call<f32>(MATH_RANDOM_FLOAT));
    put_u32(RNG_SEED, seed);
    return out;
  }
  // The i-th record of the main list (the i-th taken), of the model list.
  static u32 particle(u32 i) { return PARTICLES + PARTICLE_BYTES * i; }
  static u32 model_particle(u32 i) { return MODEL_PARTICLES + PARTICLE_BYTES * i; }
  static u32 node(u32 i) { return NODES + NODE_BYTES * i; }
  // The particles on the emitter's list (each one spawned), and the newest of them.
  u32 spawned() {
    u32 n = 0;
    for (u32 p = get_u32(EMITTER + guest::EM_HEAD); p != 0 && n < 1024; p = get_u32(p + guest::PT_NEXT))
      ++n;
    return n;
  }
  u32 newest() { return get_u32(EMITTER + guest::EM_HEAD); }
  u32 live() { return get_u16(EMITTER + guest::EM_LIVE); }
  f32 accumulator() { return get_f32(EMITTER + guest::EM_ACCUMULATOR); }
  test::Vec4 position(u32 p) { return get_vec4(p + guest::PT_POSITION); }
  test::Vec4 velocity(u32 p) { return get_vec4(p + guest::PT_VELOCITY); }

};

// x, y, z of a quadword equal to the expected values (exactly; zeros of either sign).
inline void expect_xyz(const test::Vec4& got, f32 x, f32 y, f32 z) {
  EXPECT_EQ(got[0], x);
  EXPECT_EQ(got[1], y);
  EXPECT_EQ(got[2], z);
}

}  // namespace pt_test
