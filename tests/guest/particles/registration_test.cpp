// Every guest entry of the particle behaviours is in the function table and, reached through
// ps2_call, has its own effect.
#include <functional>

#include "guest/math/math_approx.h"
#include "guest/particles/behaviours.h"
#include "tests/guest/particles/particles_fixture.h"

namespace pt_test {
namespace registration_test {

using namespace guest;

using Registration = ParticlesTest;

// Checks each listed guest entry by calling its address and looking for one result that belongs to
// that entry, so a missing or swapped registration shows up. A row pairs an address with a lambda
// that plants the inputs, makes the call and tests the outcome. The rows run in table order on one
// fixture and guest memory carries over: the spawner rows leave the particle that the first
// modifier rows then work on. Between rows the loop resets only the newest particle's link, the
// live count and part of the behaviour record, so a row must plant or restore anything else
// itself.
struct Row {
  u32 address;
  std::function<void(Registration&)> run;
};

// How a spawner allocates its particle: a sprite particle (its first frame's slot byte), a
// particle with the frame table's whole slot word, or one of the model list.
enum class Alloc { SPAWN, PACKED, MODEL };

// A spawner reached by its address spawns the one particle of a pending burst at its shape.
void spawns_one(Registration& t, u32 address, Alloc how, f32 x) {
  // The burst sets rate 0 and a cap of 1, and the call below passes a time step of 0, so the one
  // particle can come only from the pending burst.
  t.burst(1);
  t.put_u8(PARAMS + EP_FRAME_COUNT, 1);  // a frame table of one frame
  // Four different bytes let the checks below tell a copy of the whole word from a copy of its low
  // byte, 0x44.
  t.put_u32(PARAMS + EP_FRAMES, 0x11223344);
  const u32 before = t.newest();
  t.run(address, 0.0f);
  const u32 p = t.newest();
  // A spawn that failed would leave the list's head as it was. ASSERT_NE returns from this helper
  // alone: the calling row's remaining checks still run.
  ASSERT_NE(p, before);
  EXPECT_EQ(t.live(), 1u);
  // The pool is told by address. The fixture frees 16 model records, so the range runs from record
  // 0 up to, but not including, record 16.
  const bool model = p >= t.model_particle(0) && p < t.model_particle(16);
  EXPECT_EQ(model, how == Alloc::MODEL);
  if (how == Alloc::PACKED) {
    EXPECT_EQ(t.get_u32(p + PT_SLOT_WORD), 0x11223344u);
  }
  // Both halves are needed: the byte shows that the slot was stored, and the inequality rejects an
  // entry that stores the table's whole word instead.
  if (how == Alloc::SPAWN) {
    EXPECT_EQ(t.get_u8(p + PT_SLOT), 0x44u);
    EXPECT_NE(t.get_u32(p + PT_SLOT_WORD), 0x11223344u);
  }
  EXPECT_NEAR(t.position(p)[0], x, 1e-4);
}

// A particle of its own on the emitter's list.
u32 alone(Registration& t, bool model = false) {
  // Records 40 and 4 lie beyond what the spawner rows consume: 12 particles and 4 chain nodes from
  // the front of the main list, and one record of the model list. The planted particle therefore
  // never overlaps a spawned one.
  const u32 p = model ? t.model_particle(4) : t.particle(40);
  t.put_u32(p + PT_NEXT, 0);
  t.put_u32(EMITTER + EM_HEAD, p);
  return p;
}

// No particle collider in use.
void no_colliders(Registration& t) {
  // A kind of -1 marks a slot as unused. Every slot is written, so that no collider can deflect
  // the movement a row measures.
  for (u32 i = 0; i < PARTICLE_COLLIDER_COUNT; ++i)
    t.put_u32(PARTICLE_COLLIDERS + PARTICLE_COLLIDER_BYTES * i + PC_KIND, u32(-1));
}

TEST_F(Registration, EveryEntryHasItsEffect) {
  // Scratch memory clear of the emitter and the main list's records. It has to stay a compile-time
  // constant, because the lambdas below name it without capturing it.
  constexpr u32 OUT = 0x700000;
  // Order matters here: the modifier rows that start from newest() need a spawner row before them,
  // or they would write through a head of 0.
  const std::vector<Row> rows = {
      {0x1f3bd0, [](Registration& t) {
         // The x, y, z part has length 2, so y comes out as 2 / 2 = 1.
         t.put_vec4(PARTICLE_VEC_A, {0, 2, 0, 1});
         t.call<void>(0x1f3bd0, OUT);
         EXPECT_EQ(t.get_f32(OUT + 4), 1.0f);
       }},
      {0x1f3c10, [](Registration& t) {
         t.put_f32(PARTICLE_VEC_SCALE, 3);
         // The vector's length is 0.5, and the scale of 3 makes it 1.5.
         t.put_vec4(PARTICLE_VEC_A, {0, 0, 0.5f, 0});
         EXPECT_EQ(t.call<f32>(0x1f3c10), 1.5f);
       }},
      {0x1f3c70, [](Registration& t) {
         t.put_u32(PARTICLE_VEC_B + 12, 77);
         t.call<void>(0x1f3c70, OUT);
         EXPECT_EQ(t.get_u32(OUT + 12), 77u);
       }},
      {0x1f3c80, [](Registration& t) {
         // Taken before the call, so that the offset checked below counts from where the packet
         // begins and not from where the feed leaves the pointer.
         const u32 q = t.field(render_test::VIF1, render_test::WRITE_PTR) + 16;
         t.put_mat4(OUT, ParticlesTest::IDENTITY);
         t.call<void>(0x1f3c80, OUT, OUT, OUT + 64, 2.0f);
         EXPECT_EQ(t.get_u32(q + 152), f32_bits(2.0f));
       }},
      {0x1f40b0, [](Registration& t) {
         t.call<void>(0x1f40b0);
         EXPECT_EQ(t.get_u8(PARTICLE_TAG_READY), 1u);
       }},
      {0x1f41c0, [](Registration& t) {
         const u32 p = t.call(0x1f41c0);
         EXPECT_EQ(p, t.get_u32(PARTICLE_BATCH_START) + 32);
       }},
      {0x1f4210, [](Registration& t) {
         const u32 end = t.get_u32(PARTICLE_BATCH_CURSOR) + 48;
         t.call<void>(0x1f4210, 1u, end);
         EXPECT_EQ(t.get_u32(end), 0x17000000u);
       }},
      {0x1f4390, [](Registration& t) {
         t.call<void>(0x1f4390);
         EXPECT_EQ(t.get_u32(PARTICLE_BATCH_STATE), PARTICLE_STATE_IDLE);
       }},
      {0x1f43a0, [](Registration& t) { EXPECT_EQ(t.call(0x1f43a0), 5u); }},
      {0x1f43b0, [](Registration& t) { spawns_one(t, 0x1f43b0, Alloc::SPAWN, 0); }},
      {0x1f4890, [](Registration& t) { spawns_one(t, 0x1f4890, Alloc::SPAWN, 0); }},
      {0x1f4bc0, [](Registration& t) { spawns_one(t, 0x1f4bc0, Alloc::SPAWN, 0); }},
      {0x1f4fe0, [](Registration& t) {
         t.put_f32(REC + 8, 3);  // radius at angle 0
         spawns_one(t, 0x1f4fe0, Alloc::SPAWN, 3);
       }},
      {0x1f54f0, [](Registration& t) {
         t.put_f32(REC + 72, 4);  // offset x; radii 0
         spawns_one(t, 0x1f54f0, Alloc::SPAWN, 4);
       }},
      {0x1f6000, [](Registration& t) {
         // Here the record word is the number of nodes itself, so 1 gives a chain of one.
         t.put_u32(REC + 56, 1);
         spawns_one(t, 0x1f6000, Alloc::PACKED, 0);
         EXPECT_EQ(t.get_u32(t.newest() + PT_CHAIN_COUNT), 1u);
       }},
      {0x1f6580, [](Registration& t) {
         spawns_one(t, 0x1f6580, Alloc::MODEL, 0);
         EXPECT_EQ(t.get_f32(t.newest() + PT_B_MATRIX), 1.0f);
       }},
      {0x1f6cd0, [](Registration& t) {
         // This word counts the points of the path, start included, and the particle stands at the
         // first: 2 points make 1 node. Compare 0x1f9c00, where the same offset holds the node
         // count and 2 gives 2.
         t.put_u32(REC + 80, 2);
         spawns_one(t, 0x1f6cd0, Alloc::PACKED, 0);
         EXPECT_EQ(t.get_u32(t.newest() + PT_CHAIN_COUNT), 1u);
       }},
      {0x1f7380, [](Registration& t) {
         // With both ends at x = 6, the position does not depend on the phase along the segment.
         t.put_floats(REC + 8, {6, 0, 0, 6, 0, 0});  // a segment of one point
         spawns_one(t, 0x1f7380, Alloc::SPAWN, 6);
       }},
      {0x1f7930, [](Registration& t) {
         // The corners are relative to the emitter, which is still at x = 0 in this row, so the
         // upper bound is 2. A row that moved the emitter earlier would shift it.
         t.put_floats(REC + 120, {1, 1, 1, 2, 2, 2});
         spawns_one(t, 0x1f7930, Alloc::SPAWN, 0);
         EXPECT_EQ(t.get_f32(EMITTER + EM_BOX_MAX), 2.0f);
       }},
      {0x1f8130, [](Registration& t) {
         // The expected x goes through the same approximated sine as the guest, whose value at a
         // right angle is slightly below 1: about 4.99999 here and not 5.
         t.put_f32(REC + 120, 5);  // ellipse radius x at angle 0
         spawns_one(t, 0x1f8130, Alloc::SPAWN, fpu_mul(math_sin_approx(MATH_HALF_PI), 5));
       }},
      {0x1f8bc0, [](Registration& t) {
         t.put_f32(REC + 120, 5);
         t.put_floats(REC + 132, {-3, 0, 0, 3, 0, 0});
         spawns_one(t, 0x1f8bc0, Alloc::SPAWN, fpu_mul(math_sin_approx(MATH_HALF_PI), 5));
         EXPECT_EQ(t.get_f32(EMITTER + EM_BOX_MIN), -3.0f);
       }},
      {0x1f9c00, [](Registration& t) {
         t.put_u32(REC + 80, 2);
         spawns_one(t, 0x1f9c00, Alloc::PACKED, 0);
         EXPECT_EQ(t.get_u32(t.newest() + PT_CHAIN_COUNT), 2u);
       }},
      {0x1fa220, [](Registration& t) {
         const u32 p = t.newest();
         t.put_vec4(p + PT_VELOCITY, {1, 0, 0, 0});
         const f32 x = t.position(p)[0];
         EXPECT_EQ(t.run(0x1fa220, 1.0f), 1u);
         EXPECT_EQ(t.position(p)[0], fpu_add(x, 1));
       }},
      {0x1fa4c0, [](Registration& t) {
         const u32 p = t.newest();
         t.put_vec4(p + PT_VELOCITY, {0, 2, 0, 0});
         EXPECT_EQ(t.run(0x1fa4c0, 1.0f), 1u);
         // An absolute value works only because y was still 0: the last spawner placed the
         // particle there and the row before moved it along x alone.
         EXPECT_EQ(t.position(p)[1], 2.0f);
       }},
      {0x1fa5c0, [](Registration& t) {
         const u32 p = t.newest();
         t.put_f32(REC + 8, 4);
         t.put_vec4(p + PT_VELOCITY, {0, 0, 0, 0});
         EXPECT_EQ(t.run(0x1fa5c0, 0.5f), 1u);
         // Acceleration 4 over half a time unit, from rest: 4 * 0.5 = 2.
         EXPECT_EQ(t.velocity(p)[2], 2.0f);
       }},
      {0x1fa700, [](Registration& t) {
         const u32 p = t.newest();
         t.put_floats(REC + 8, {0, 2});
         t.put_floats(p + PT_AGE, {1, 1});
         t.put_f32(p + PT_BASE_SIZE, 3);
         EXPECT_EQ(t.run(0x1fa700, 0.0f), 0u);
         EXPECT_EQ(t.get_f32(p + PT_SIZE), 3.0f);
       }},
      {0x1fa810, [](Registration& t) {
         const u32 p = t.newest();
         t.put_floats(REC + 8, {0, 2});
         // The two words at PT_AGE are still the 1 and 1 of the row before, as the loop clears
         // nothing inside the particle but its link.
         t.put_f32(p + PT_SPAWN_ALPHA, 0.5f);
         EXPECT_EQ(t.run(0x1fa810, 0.0f), 0u);
         EXPECT_EQ(t.get_f32(p + PT_ALPHA), 0.5f);
       }},
      {0x1fa7d0, [](Registration& t) {
         const u32 p = t.newest();
         t.put_f32(REC + 8, 2);
         t.put_f32(p + PT_ROTATION, 0);
         EXPECT_EQ(t.run(0x1fa7d0, 0.25f), 0x1fa7d0u);
         EXPECT_EQ(t.get_f32(p + PT_ROTATION), 0.5f);
       }},
      {0x1fa8e0, [](Registration& t) {
         const u32 p = alone(t);
         t.put_floats(p + PT_AGE, {1, 2});
         t.put_f32(p + PT_BASE_SIZE, 4);  // fades out over the whole life
         EXPECT_EQ(t.run(0x1fa8e0, 1.0f), 0u);
         EXPECT_EQ(t.get_f32(p + PT_SIZE), 2.0f);
       }},
      {0x1fab20, [](Registration& t) {
         const u32 p = alone(t);
         t.put_floats(p + PT_AGE, {1, 2});
         t.put_floats(p + PT_SPIN_RATE1, {0, 2, 0});  // rate r1 after the change, angle 0
         EXPECT_EQ(t.run(0x1fab20, 0.5f), 0x1fab20u);
         EXPECT_EQ(t.get_f32(p + PT_ROTATION), 1.0f);
       }},
      {0x1fb850, [](Registration& t) {
         const u32 p = alone(t);
         t.put_vec4(p + PT_VELOCITY, {2, 0, 0, 0});
         // Record 40 is used again by the rows that follow and its position is not reset, so these
         // rows compare the displacement with the position read just before the call.
         const f32 x = t.position(p)[0];
         EXPECT_EQ(t.run(0x1fb850, 1.0f), 1u);
         EXPECT_EQ(t.position(p)[0], fpu_add(x, 2));
       }},
      {0x1fbd90, [](Registration& t) {
         const u32 p = alone(t);
         t.put_vec4(p + PT_VELOCITY, {0, 2, 0, 0});
         const f32 y = t.position(p)[1];
         EXPECT_EQ(t.run(0x1fbd90, 0.5f), 1u);
         EXPECT_EQ(t.position(p)[1], fpu_add(y, 1));
       }},
      {0x1fc110, [](Registration& t) {
         const u32 p = alone(t);
         t.put_f32(REC + LCG_ACCEL_Z, -2);
         t.put_vec4(p + PT_VELOCITY, {0, 0, 0, 0});
         EXPECT_EQ(t.run(0x1fc110, 0.5f), 1u);
         EXPECT_EQ(t.velocity(p)[2], -1.0f);
       }},
      {0x1faf20, [](Registration& t) {
         const u32 p = alone(t);
         // Empties the chain, so the call has no nodes to follow from whatever the record held;
         // the particle alone moves by 2 * 0.5 = 1.
         t.put_u32(p + PT_CHAIN_FIRST, 0);
         t.put_u32(p + PT_CHAIN_LAST, 0);
         t.put_vec4(p + PT_VELOCITY, {0, 0, 2, 0});
         const f32 z = t.position(p)[2];
         EXPECT_EQ(t.run(0x1faf20, 0.5f), 1u);
         EXPECT_EQ(t.position(p)[2], fpu_add(z, 1));
       }},
      {0x1fb120, [](Registration& t) {
         const u32 p = alone(t, true);
         t.put_u8(PARAMS + EP_FREE_KIND, PK_MODEL);
         t.put_vec4(p + PT_B_ORIENT, {0, 0, 0, 0});
         t.put_vec4(p + PT_B_SPIN, {4, 0, 0, 0});
         EXPECT_EQ(t.run(0x1fb120, 0.5f), 1u);
         EXPECT_EQ(t.get_f32(p + PT_B_ORIENT), 2.0f);
         // The loop does not clear the parameters, so a row that changes the kind puts it back to
         // 0; otherwise the later rows would run with this one.
         t.put_u8(PARAMS + EP_FREE_KIND, 0);
       }},
      {0x1fb2a0, [](Registration& t) {
         const u32 p = alone(t);
         t.put_u8(PARAMS + EP_FREE_KIND, PK_CHAIN_B);
         t.put_u32(p + PT_CHAIN_FIRST, ParticlesTest::node(0));
         t.put_u32(p + PT_CHAIN_LAST, ParticlesTest::node(0));
         t.put_u32(p + PT_CHAIN_COUNT, 1);
         t.put_f32(p + PT_LAYOUT_TIME, 3);
         // The time goes from 3 to 3 + 1 = 4, which stays inside the period of 10.
         t.put_f32(REC + LTN_PERIOD, 10);
         EXPECT_EQ(t.run(0x1fb2a0, 1.0f), 1u);
         EXPECT_EQ(t.get_f32(p + PT_LAYOUT_TIME), 4.0f);
         t.put_u8(PARAMS + EP_FREE_KIND, 0);
       }},
      {0x1fb710, [](Registration& t) {
         const u32 p = alone(t);
         t.put_u8(PARAMS + EP_FREE_KIND, PK_QUAD);
         t.put_vec4(p + PT_ORIENT, {0, 0, 0, 0});
         t.put_vec4(p + PT_SPIN, {0, 6, 0, 0});
         EXPECT_EQ(t.run(0x1fb710, 0.5f), 1u);
         EXPECT_EQ(t.get_f32(p + PT_ORIENT + 4), 3.0f);
         t.put_u8(PARAMS + EP_FREE_KIND, 0);
       }},
      {0x1fce90, [](Registration& t) {
         const u32 p = alone(t);
         no_colliders(t);
         t.put_f32(REC + DR_DRIFT, 60);  // one unit along z per call
         const f32 z = t.position(p)[2];
         EXPECT_EQ(t.run(0x1fce90, 1.0f), 0u);
         EXPECT_NEAR(t.position(p)[2], z + 1, 1e-4);
       }},
      {0x1fc9e0, [](Registration& t) {
         const u32 p = alone(t);
         no_colliders(t);
         t.put_u8(PARAMS + EP_FREE_KIND, PK_CHAIN);
         t.put_vec4(EMITTER + EM_POSITION, {1, 2, 3, 1});
         t.put_u32(p + PT_CHAIN_FIRST, ParticlesTest::node(0));
         t.put_u32(ParticlesTest::node(0) + PN_NEXT, 0);
         EXPECT_EQ(t.run(0x1fc9e0, 1.0f), 0u);
         EXPECT_EQ(t.get_f32(ParticlesTest::node(0) + 4), 2.0f);
         t.put_u8(PARAMS + EP_FREE_KIND, 0);
       }},
      {0x1fd5f0, [](Registration& t) {
         const u32 p = alone(t), n = t.particle(41);
         no_colliders(t);
         t.put_u8(PARAMS + EP_FREE_KIND, PK_NODES);
         t.put_u16(EMITTER + EM_LIVE, 1);
         t.put_u32(p + PT_CHAIN_FIRST, n);
         t.put_u32(p + PT_NODE_COUNT, 1);
         // Record 41 still carries its free-list link to record 42, so the list of one node has to
         // be ended by hand.
         t.put_u32(n + PT_NEXT, 0);
         t.put_vec4(n + SN_POSITION, {0, 0, 0, 0});
         // The drift counts per time unit here, 2 * 1 = 2, while in the 0x1fce90 row a drift of 60
         // with the same time step moves the particle by 1.
         t.put_f32(REC + DR_DRIFT, 2);
         EXPECT_EQ(t.run(0x1fd5f0, 1.0f), 1u);
         EXPECT_NEAR(t.get_f32(n + SN_POSITION + 8), 2.0f, 1e-4);
         t.put_u8(PARAMS + EP_FREE_KIND, 0);
       }},
      {0x204e30, [](Registration& t) {
         no_colliders(t);
         // Slot 0 becomes the plane z = 0. The path from z = 1 to z = -1 crosses it, and the call
         // returns its second argument with the end point pulled back to z = 0, read at REC + 40.
         t.put_u32(PARTICLE_COLLIDERS + PC_KIND, PCK_PLANE);
         t.put_vec4(PARTICLE_COLLIDERS + PC_NORMAL, {0, 0, 1, 0});
         t.put_f32(PARTICLE_COLLIDERS + PC_DISTANCE, 0);
         t.put_vec4(REC + 16, {0, 0, 1, 0});
         t.put_vec4(REC + 32, {0, 0, -1, 0});
         EXPECT_EQ(t.call(0x204e30, REC + 16, REC + 32), REC + 32);
         EXPECT_EQ(t.get_f32(REC + 40), 0.0f);
       }},
      {0x1fc460, [](Registration& t) {
         const u32 p = t.particle(40);
         t.put_vec4(p + PT_POSITION, {5, 0, 0, 1});
         t.put_u32(p + PT_CHAIN_FIRST, ParticlesTest::node(0));
         t.put_u32(ParticlesTest::node(0) + PN_NEXT, 0);
         t.call<void>(0x1fc460, p, REC, 0.0f);
         EXPECT_EQ(t.get_f32(ParticlesTest::node(0)), 5.0f);
       }},
      {0x1fd200, [](Registration& t) {
         t.running(10, 100);
         t.put_u8(PARAMS + EP_FREE_KIND, PK_NODES);
         // One interval at rate 10 is 0.1, so exactly one particle is due although the time step
         // is 0.
         t.put_f32(EMITTER + EM_ACCUMULATOR, 0.1f);
         // Replaces the main list with a single record, which fixes the address of the particle
         // spawned.
         t.free_nodes(1);
         t.put_u8(PARAMS + EP_FRAME_COUNT, 1);  // a frame table of one frame
         t.put_u32(PARAMS + EP_FRAMES, 0x11223344);
         t.call<void>(0x1fd200, EMITTER, REC, 0.0f);
         EXPECT_EQ(t.newest(), ParticlesTest::node(0));
         EXPECT_EQ(t.get_u32(ParticlesTest::node(0) + PT_SLOT_WORD), 0x11223344u);
         EXPECT_EQ(t.live(), 1u);
         t.put_u8(PARAMS + EP_FREE_KIND, 0);
       }},
      {0x1fe720, [](Registration& t) {
         t.free_nodes(1);
         EXPECT_EQ(t.call(0x1fe720), ParticlesTest::node(0));
       }},
      {0x1fe740, [](Registration& t) {
         t.free_nodes(1);
         // Two records are asked of a list holding one, and the answer is 0, not a shorter chain.
         EXPECT_EQ(t.call(0x1fe740, 2), 0u);
       }},
      {0x1fe780, [](Registration& t) {
         t.put_u32(PS_FREE_MODEL_PARTICLES, MODEL_POOL);
         EXPECT_EQ(t.call(0x1fe780), MODEL_POOL);
       }},
      {0x1fe7a0, [](Registration& t) {
         // The row before took this record off the list; handing it back must make it the head
         // again.
         t.call<void>(0x1fe7a0, MODEL_POOL, PK_MODEL);
         EXPECT_EQ(t.get_u32(PS_FREE_MODEL_PARTICLES), MODEL_POOL);
       }},
      {0x1fde70, [](Registration& t) {
         t.put_u32(PS_EFFECT_DATA, OUT);
         // Entry 1 is expected 0x20 bytes past the base, so entries are 32 bytes apart.
         t.put_u32(OUT + ED_ATLAS, 0x1000);
         EXPECT_EQ(t.call(0x1fde70, 1), 0x1020u);
       }},
      {0x1fe870, [](Registration& t) {
         // Planted nonzero, so that the zeros checked after the call can only be its doing.
         t.put_u32(PS_BILLBOARD_COUNT1, 4);
         t.put_u32(fx_render_block(2), 1);
         t.call<void>(0x1fe870);
         EXPECT_EQ(t.get_u32(PS_BILLBOARD_COUNT1), 0u);
         EXPECT_EQ(t.get_u32(fx_render_block(2)), 0u);
       }},
      {0x204590, [](Registration& t) {
         t.put_u32(fx_render_block(0) + FRB_PAGE_COUNT_B, 1);
         t.call<void>(0x204590, fx_render_block(0));
         EXPECT_EQ(t.get_u32(fx_render_block(0) + FRB_PAGE_COUNT_B), 0u);
       }},
      {0x1fdad0, [](Registration& t) { EXPECT_EQ(t.call(0x1fdad0, 2008u), 0x1fa4c0u); }},
      {0x1fda60, [](Registration& t) {
         t.put_f32(REC + 8, -1);
         EXPECT_EQ(t.call(0x1fda60, EMITTER, REC, OUT), 1u);
       }},
      {0x1fda90, [](Registration& t) {
         t.put_f32(REC + 8, 1);
         EXPECT_EQ(t.call(0x1fda90, EMITTER, REC, OUT), 1u);
       }},
      {0x1fda40, [](Registration& t) {
         t.put_f32(REC + 8, 1);
         EXPECT_EQ(t.call(0x1fda40, EMITTER, REC, OUT), 1u);
       }},
      {0x1fdab0, [](Registration& t) {
         t.put_f32(REC + 8, 1);
         EXPECT_EQ(t.call(0x1fdab0, EMITTER, REC, OUT), 1u);
       }},
      {0x1fda30, [](Registration& t) { EXPECT_EQ(t.run(0x1fda30, 1.0f), 0u); }},
  };
  for (const Row& row : rows) {
    // Names the failing row by its address in hex, since every row shares this one test.
    SCOPED_TRACE(testing::Message() << std::hex << row.address);
    EXPECT_TRUE(guest_function_exists(row.address));
    // The modifiers walk the one particle spawned last (the newest of the rows before).
    const u32 last = newest();
    put_u32(EMITTER + EM_HEAD, last);
    // Cuts off the particles of earlier rows, leaving a list of one. In the first rows nothing has
    // been spawned and the head is 0, hence the guard.
    if (last != 0) put_u32(last + PT_NEXT, 0);
    put_u16(EMITTER + EM_LIVE, 0);
    // Zeroes REC + 8 up to REC + 167, which covers the furthest fields planted by number, the six
    // floats at REC + 132. Rows rely on this for every radius, speed and offset they leave unset.
    for (u32 i = 0; i < 160; i += 4) put_u32(REC + 8 + i, 0);
    row.run(*this);
  }
}

}  // namespace registration_test
}  // namespace pt_test
