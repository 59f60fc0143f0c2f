// Fixture of the per-frame behaviour tests: the particles' fixture with empty bounds, particles
// pushed on the emitter's list with their motion and life values, and the emitter's kind.
#pragma once
#include "guest/particles/behaviours.h"
#include "tests/guest/particles/particles_fixture.h"

namespace pt_test {

constexpr f32 BIG = 3.4028235e38f;

class Behaviours : public ParticlesTest {
 public:
  void SetUp() override {
    ParticlesTest::SetUp();
    empty_bounds();
  }
  void empty_bounds() {
    put_vec4(EMITTER + guest::EM_BOX_MIN, {BIG, BIG, BIG, 7});
    put_vec4(EMITTER + guest::EM_BOX_MAX, {-BIG, -BIG, -BIG, 9});
  }
  // Particle i, pushed at the head of the emitter's list.
  u32 add(u32 i, const test::Vec4& pos, const test::Vec4& vel = {0, 0, 0, 0}, f32 size = 0.0f) {
    return add_record(particle(i), pos, vel, size);
  }
  // The same for the record at `p` (a model particle, say).
  u32 add_record(u32 p, const test::Vec4& pos, const test::Vec4& vel = {0, 0, 0, 0},
                 f32 size = 0.0f) {
    put_vec4(p + guest::PT_POSITION, pos);
    put_vec4(p + guest::PT_VELOCITY, vel);
    put_f32(p + guest::PT_SIZE, size);
    put_u32(p + guest::PT_NEXT, get_u32(EMITTER + guest::EM_HEAD));
    put_u32(EMITTER + guest::EM_HEAD, p);
    return p;
  }
  // Age, lifetime and the spawn values the envelopes start from.
  void life(u32 p, f32 age, f32 lifetime, f32 base_size = 1.0f, f32 base_alpha = 1.0f) {
    put_floats(p + guest::PT_AGE, {age, lifetime});
    put_f32(p + guest::PT_BASE_SIZE, base_size);
    put_f32(p + guest::PT_SPAWN_ALPHA, base_alpha);
  }
  void kind(u8 k) { put_u8(PARAMS + guest::EP_FREE_KIND, k); }
  test::Vec4 box_min() { return get_vec4(EMITTER + guest::EM_BOX_MIN); }
  test::Vec4 box_max() { return get_vec4(EMITTER + guest::EM_BOX_MAX); }
  // Emitter frame: rows 0-2 turn x to y and y to -x, the position moves by +10 in x.
  void turned_frame() {
    put_u8(PARAMS + guest::EP_FLAGS, guest::EPF_LOCAL);
    put_mat4(EMITTER + guest::EM_MATRIX,
             {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 5, 5, 1}}});
    put_vec4(EMITTER + guest::EM_POSITION, {10, 0, 0, 1});
  }
};

}  // namespace pt_test
