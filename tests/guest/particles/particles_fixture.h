// Fixture of the particle behaviours' tests: the render core's packet contexts (for the particle
// pass's VU1 feed), an emitter with its parameters and behaviour record, and stand-ins for the
// effect emitters' particle operations, which hand out records from a planted array and keep
// the emitter's list and live count as those operations do, and a main free list of nodes.
#pragma once
#include <vector>

#include "guest/particles/particles.h"
#include "tests/guest/math/sincos_table.h"
#include "tests/guest/render/render_test_support.h"

namespace pt_test {

constexpr u32 EMITTER = 0x500000, PARAMS = 0x500400, REC = 0x500600;
constexpr u32 PARTICLES = 0x600000, PARTICLE_BYTES = 320, NODES = 0x680000, NODE_BYTES = 96;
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
    put_mat4(EMITTER + guest::EM_MATRIX, IDENTITY);
    on_call(guest::FX_EMITTER_PARAM24, [](GuestContext& c) {
      const u32 params = mem_load32(reg_u32(c, R_A0) + guest::EM_PARAMS);
      c.fpr[0].f = f32(mem_load16(params + guest::EP_RATE));
    });
    for (u32 op : {guest::FX_PARTICLE_SPAWN, guest::FX_PARTICLE_SPAWN_PACKED,
                   guest::FX_PARTICLE_ALLOC_B, guest::FX_PARTICLE_ALLOC_WITH_SLOT})
      on_call(op, [this, op](GuestContext& c) { spawn_stand_in(c, op); });
    free_nodes(64);
  }

  void spawn_stand_in(GuestContext& c, u32 op) {
    spawn_ops.push_back(op);
    if (taken >= particles_free) {
      reg_set_u32(c, R_V0, 0);
      return;
    }
    const u32 e = reg_u32(c, R_A0), p = PARTICLES + PARTICLE_BYTES * taken++;
    mem_store32(p + guest::PT_NEXT, mem_load32(e + guest::EM_HEAD));
    mem_store32(e + guest::EM_HEAD, p);
    mem_store16(e + guest::EM_LIVE, u16(mem_load16(e + guest::EM_LIVE) + 1));
    reg_set_u32(c, R_V0, p);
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

  // The main free list: n chain nodes in address order (what the chain spawners take).
  void free_nodes(u32 n) {
    for (u32 i = 0; i < n; ++i) put_u32(node(i) + guest::PT_NEXT, i + 1 < n ? node(i + 1) : 0);
    put_u32(guest::PS_FREE_PARTICLES, n ? node(0) : 0);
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
  // The i-th particle handed out (the emitter's list runs from the last one).
  static u32 particle(u32 i) { return PARTICLES + PARTICLE_BYTES * i; }
  static u32 node(u32 i) { return NODES + NODE_BYTES * i; }
  u32 live() { return get_u16(EMITTER + guest::EM_LIVE); }
  f32 accumulator() { return get_f32(EMITTER + guest::EM_ACCUMULATOR); }
  test::Vec4 position(u32 p) { return get_vec4(p + guest::PT_POSITION); }
  test::Vec4 velocity(u32 p) { return get_vec4(p + guest::PT_VELOCITY); }

  u32 taken = 0, particles_free = 64;
  std::vector<u32> spawn_ops;
};

// x, y, z of a quadword equal to the expected values (exactly; zeros of either sign).
inline void expect_xyz(const test::Vec4& got, f32 x, f32 y, f32 z) {
  EXPECT_EQ(got[0], x);
  EXPECT_EQ(got[1], y);
  EXPECT_EQ(got[2], z);
}

}  // namespace pt_test
