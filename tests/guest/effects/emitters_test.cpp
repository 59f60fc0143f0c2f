// Emitter records and operations: allocation of an instance's emitters, the empty state, bind,
// start, stop, kill, unbind, place, move, end point; and the particle colliders.
#include "guest/system/system.h"
#include "tests/guest/effects/effects_fixture.h"
#include "tests/support/low_memory.h"

namespace fx_test {
namespace emitters_test {

using namespace guest;

// Calls the guest's emitter and collider operations by address and checks the records they leave
// behind. Emitter tests mostly start from bound, while those for init and bind dirty a raw record
// first, so that fields left alone can be told from fields written. Start, stop, kill and place
// move the emitter between its states; kill and unbind also return its particles to the free
// lists. The collider test works on a table of four slots that outlives a single call, so it frees
// all of them first.
constexpr u32 ALLOC = 0x2068f0, INIT = 0x205190, BIND = 0x205460, START = 0x205340,
              STOP = 0x205270, KILL = 0x2052b0, UNBIND = 0x2053d0, PLACE = 0x205be0,
              MOVE = 0x205c30, END_POINT = 0x205c50;
constexpr u32 FIND_FREE = 0x204c60, FREE = 0x204ca0, SPHERE = 0x204ce0, CYLINDER = 0x204d40,
              PLANE = 0x204da0, FREE_ALL = 0x205120;
// ARENA_FREE is the word that holds the bytes left in the arena. V has 64 bytes before M, enough
// for the second vector the collider test puts at V + 16.
constexpr u32 ARENA_FREE = 0x700000, ARENA = 0x710000, V = 0x720000, M = 0x720040;

using Emitters = EffectsTest;

TEST_F(Emitters, AllocationStopsAtTheFirstFailedBlock) {
  // The 16 bytes over are too few for a fourth record, so the fourth allocation fails.
  put_u32(ARENA_FREE, 3 * EMITTER_BYTES + 16);  // room for three records
  heap_set_arena(ctx, ARENA, ARENA_FREE);
  for (u32 i = 0; i < FI_SLOTS; ++i) put_u32(INSTANCE + FI_EMITTERS + 4 * i, 0);
  // The result 0 does not mean that nothing was allocated: the first three slots keep their
  // initialised records, and the rest stay 0.
  EXPECT_EQ(call(ALLOC, INSTANCE), 0u);
  for (u32 i = 0; i < FI_SLOTS; ++i) {
    SCOPED_TRACE(i);
    const u32 e = get_u32(INSTANCE + FI_EMITTERS + 4 * i);
    EXPECT_EQ(e, i < 3 ? ARENA + EMITTER_BYTES * i : 0u);
    if (e != 0) {
      EXPECT_EQ(get_u16(e + EM_SPAWNER_ID), BEHAVIOUR_NONE);  // initialised
    }
  }
  put_u32(ARENA_FREE, 8 * EMITTER_BYTES + 16);
  EXPECT_EQ(call(ALLOC, INSTANCE), 1u);
}

TEST_F(Emitters, InitLeavesAnEmptyInactiveRecord) {
  const u32 e = emitter(0);
  // Filling the record with ones makes each field the call leaves alone readable as all ones
  // afterwards.
  for (u32 i = 0; i < EMITTER_BYTES; i += 4) put_u32(e + i, 0xffffffff);
  EXPECT_EQ(call(INIT, e), e);
  for (u32 off : {EM_SPAWNER_ID, EM_ID_B, EM_ID_C, EM_KILL_ID})
    EXPECT_EQ(get_u16(e + off), BEHAVIOUR_NONE);
  for (u32 off : {EM_SPAWNER, EM_REC_B, EM_REC_C, EM_KILL, EM_PARAMS, EM_HEAD, EM_UNUSED, EM_AGE,
                  EM_TARGET, EM_TARGET + 12})
    EXPECT_EQ(get_u32(e + off), 0u) << off;
  EXPECT_EQ(get_u16(e + EM_LIVE), 0u);
  // State 0, end point and start-follows clear; idle, pass kind, burst and the rest kept.
  EXPECT_EQ(flags(e), 0xffffu & ~(EMF_STATE_MASK | EMF_END_POINT | EMF_START_FOLLOWS));
  EXPECT_EQ(get_u32(e + EM_BOX_MIN), 0x7f7fffffu);
  // The maximum's third component is still part of the empty box; the fourth, checked next, is
  // cleared to 0 instead.
  EXPECT_EQ(get_u32(e + EM_BOX_MAX + 8), 0xff7fffffu);
  EXPECT_EQ(get_u32(e + EM_BOX_MAX + 12), 0u);
  EXPECT_EQ(get_u32(e + EM_ACCUMULATOR), 0xffffffffu);  // left for bind
}

TEST_F(Emitters, BindTakesTheRecordsAndWaits) {
  struct Case {
    bool b, c;
    u16 id_b, id_c;
    u8 life_curves;
  };
  // The life-curve byte follows the ids: 2003 sets it whether it comes as B or as C, 2010 and 2011
  // do not. A record passed as 0 gives BEHAVIOUR_NONE.
  const Case cases[] = {
      {false, false, BEHAVIOUR_NONE, BEHAVIOUR_NONE, 0},
      {true, false, 2003, BEHAVIOUR_NONE, 1},
      {false, true, BEHAVIOUR_NONE, 2003, 1},
      {true, true, 2010, 2011, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id_b);
    // Taken raw instead of through bound, whose init would clear the values planted below before
    // bind sees them.
    const u32 e = emitter(1);
    put_u16(e + EM_STATUS, 0xffff);
    put_u32(e + EM_HEAD, particle(0));
    put_u16(e + EM_LIVE, 5);
    put_u32(e + EM_SPAWNER_STATE + 8, 9);
    put_u16(REC_B, k.id_b);
    put_u16(REC_C, k.id_c);
    call<void>(BIND, e, PARAMS, REC_A, k.b ? REC_B : 0u, k.c ? REC_C : 0u, REC_D);
    EXPECT_EQ(get_u32(e + EM_PARAMS), PARAMS);
    EXPECT_EQ(get_u16(e + EM_SPAWNER_ID), ID_SPAWNER);
    EXPECT_EQ(get_u16(e + EM_ID_B), k.b ? k.id_b : BEHAVIOUR_NONE);
    EXPECT_EQ(get_u16(e + EM_ID_C), k.c ? k.id_c : BEHAVIOUR_NONE);
    EXPECT_EQ(get_u16(e + EM_KILL_ID), ID_TEST_AGE);
    EXPECT_EQ(get_u32(e + EM_REC_B), k.b ? REC_B : 0u);
    EXPECT_EQ(get_u32(e + EM_REC_C), k.c ? REC_C : 0u);
    // Bind empties the list but leaves the count at 5, so the two agree afterwards only if the
    // emitter was emptied or initialised before.
    EXPECT_EQ(get_u32(e + EM_HEAD), 0u);
    EXPECT_EQ(get_u32(e + EM_SPAWNER_STATE + 8), 0u);
    EXPECT_EQ(get_u16(e + EM_LIVE), 5u);  // not written
    EXPECT_EQ(get_u8(e + EM_LIFE_CURVES), k.life_curves);
    // Idle, waiting, no end point, no start-follows, no burst; pass kind and bits 14, 15 kept.
    EXPECT_EQ(flags(e), EMF_IDLE | EMF_PASS_MASK | 0xc000);
  }
}

TEST_F(Emitters, StartStopKillFollowTheStates) {
  const u32 e = bound(0);
  // A rate of 0 makes start choose a burst, and any such choice is made anew at each start: the
  // second one, with rate 10, clears the bit again.
  put_u16(PARAMS + EP_RATE, 0);
  call<void>(START, e);
  EXPECT_EQ(state(e), EMS_EMITTING);
  EXPECT_EQ(flags(e) & (EMF_IDLE | EMF_BURST), EMF_BURST);
  put_u16(PARAMS + EP_RATE, 10);
  call<void>(START, e);
  EXPECT_EQ(flags(e) & EMF_BURST, 0u);
  call<void>(STOP, e);
  EXPECT_EQ(state(e), EMS_STOPPING);
  EXPECT_EQ(flags(e) & EMF_IDLE, EMF_IDLE);
  // Set directly, so that stop is tried from the finished state without running a step.
  fx_emitter_set_state(e, EMS_FINISHED);
  call<void>(STOP, e);  // a finished emitter stops again
  EXPECT_EQ(state(e), EMS_STOPPING);
}

// Each record goes back to the pool it came from, whatever kind the emitter's parameters give:
// a main-pool record on the model list would be taken by the model spawner, which writes 320
// bytes (its record word over the next record's link).
TEST_F(Emitters, KillAndUnbindGiveTheParticlesBack) {
  auto model = [](u32 i) { return MODEL_PARTICLES + MODEL_PARTICLE_BYTES * i; };
  struct Case {
    const char* what;
    u32 op;
    bool model_records;
  };
  // All four cases run with parameters that say model, so the last two show that the pool is
  // chosen by the record itself.
  const Case cases[] = {{"kill, model records", KILL, true},
                        {"unbind, model records", UNBIND, true},
                        {"kill, main-pool records of a model emitter", KILL, false},
                        {"unbind, main-pool records of a model emitter", UNBIND, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const u32 op = k.op;
    const u32 e = bound(0);
    put_u8(PARAMS + EP_FREE_KIND, 0x20 | PK_MODEL);
    // Both free lists start empty, so a record pushed to the wrong one shows as a nonzero head
    // there.
    put_u32(PS_FREE_MODEL_PARTICLES, 0);
    put_u32(PS_FREE_PARTICLES, 0);
    auto rec = [&](u32 i) { return k.model_records ? model(i) : particle(i); };
    // Links main-pool records and sets the count to 3. For the model cases the head and links are
    // then replaced, and the count still fits.
    give_particles(e, {3, 4, 5});
    if (k.model_records) {
      put_u32(e + EM_HEAD, model(3));
      put_u32(model(3) + PT_NEXT, model(4));
      put_u32(model(4) + PT_NEXT, model(5));
      put_u32(model(5) + PT_NEXT, 0);
    }
    put_f32(e + EM_AGE, 2.0f);
    call<void>(op, e);
    // Pushed in list order: the last one ends up at the head.
    const u32 into = k.model_records ? PS_FREE_MODEL_PARTICLES : PS_FREE_PARTICLES;
    const u32 other = k.model_records ? PS_FREE_PARTICLES : PS_FREE_MODEL_PARTICLES;
    // The list 3, 4, 5 is pushed one by one, each in front of the last, so the free list reads 5,
    // 4, 3.
    EXPECT_EQ(get_u32(into), rec(5));
    EXPECT_EQ(get_u32(other), 0u);
    EXPECT_EQ(get_u32(rec(5) + PT_NEXT), rec(4));
    EXPECT_EQ(get_u32(rec(4) + PT_NEXT), rec(3));
    EXPECT_EQ(get_u32(e + EM_HEAD), 0u);
    EXPECT_EQ(get_u16(e + EM_LIVE), 0u);
    if (op == KILL) {
      EXPECT_EQ(state(e), EMS_FINISHED);
      // Kill keeps the binding and only ends the run, whereas unbind clears the records, ids and
      // age but leaves the state as it was.
      EXPECT_EQ(get_u32(e + EM_SPAWNER), REC_A);
    } else {
      EXPECT_EQ(state(e), EMS_WAITING);  // flags untouched
      EXPECT_EQ(get_u32(e + EM_SPAWNER), 0u);
      EXPECT_EQ(get_u32(e + EM_PARAMS), 0u);
      EXPECT_EQ(get_u16(e + EM_SPAWNER_ID), BEHAVIOUR_NONE);
      EXPECT_EQ(get_f32(e + EM_AGE), 0.0f);
    }
  }
}

TEST_F(Emitters, PlaceMoveAndEndPoint) {
  const u32 e = bound(0);
  // Starts from finished so that the return to waiting can be seen as the work of place.
  fx_emitter_set_state(e, EMS_FINISHED);
  put_vec4(V, {1, 2, 3, 4});
  put_mat4(M, {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}});
  call<void>(PLACE, e, V, M);
  // Place writes the position to both the previous and the current field, so a newly placed
  // emitter shows no movement from where it was before.
  EXPECT_EQ(get_vec4(e + EM_PREV_POSITION), (test::Vec4{1, 2, 3, 4}));
  EXPECT_EQ(get_vec4(e + EM_POSITION), (test::Vec4{1, 2, 3, 4}));
  EXPECT_EQ(get_mat4(e + EM_MATRIX), get_mat4(M));
  EXPECT_EQ(state(e), EMS_WAITING);
  put_vec4(V, {5, 6, 7, 8});
  call<void>(MOVE, e, V);
  // Move first copies the current position to the previous one, then stores the new one. After one
  // move the previous is still the placed 1, 2, 3, 4; only a second move to the same point brings
  // both to 5, 6, 7, 8.
  EXPECT_EQ(get_vec4(e + EM_PREV_POSITION), (test::Vec4{1, 2, 3, 4}));
  call<void>(MOVE, e, V);
  EXPECT_EQ(get_vec4(e + EM_PREV_POSITION), (test::Vec4{5, 6, 7, 8}));
  EXPECT_EQ(get_vec4(e + EM_POSITION), (test::Vec4{5, 6, 7, 8}));
  put_vec4(V, {-1, 0, 1, 0});
  call<void>(END_POINT, e, V);
  EXPECT_EQ(get_vec4(e + EM_TARGET), (test::Vec4{-1, 0, 1, 0}));
  EXPECT_EQ(flags(e) & EMF_END_POINT, EMF_END_POINT);
}

u32 collider(u32 i) { return FX_COLLIDERS + FX_COLLIDER_BYTES * i; }

TEST_F(Emitters, CollidersTakeFreeSlotsAndKeepOtherKindsFields) {
  call<void>(FREE_ALL);
  put_vec4(V, {0, 10, 0, 1});
  put_vec4(V + 16, {0, 1, 0, 0});
  call<void>(SPHERE, 0, V, 2.5f);
  call<void>(PLANE, 2, V, V + 16);
  // Slots 1 and 3 are both free here, and the search returns the lower. Once all four are taken it
  // returns -1.
  EXPECT_EQ(call<s32>(FIND_FREE), 1);
  call<void>(CYLINDER, 1, V, 1.0f);
  EXPECT_EQ(call<s32>(FIND_FREE), 3);
  call<void>(SPHERE, 3, V, 1.0f);
  EXPECT_EQ(call<s32>(FIND_FREE), -1);
  call<void>(FREE, 1);
  EXPECT_EQ(call<s32>(FIND_FREE), 1);
  EXPECT_EQ(s32(get_u32(collider(1))), COL_FREE);
  // The plane is kept as a normal and a distance, the negated dot product of point and normal: -(0
  // x 0 + 10 x 1 + 0 x 0) = -10.
  EXPECT_EQ(get_f32(collider(2) + COL_DISTANCE), -10.0f);
  EXPECT_EQ(get_vec4(collider(2) + COL_NORMAL), (test::Vec4{0, 1, 0, 0}));
  // A sphere turned plane keeps its centre and radius; a plane turned sphere its plane.
  call<void>(PLANE, 0, V, V + 16);
  EXPECT_EQ(get_f32(collider(0) + COL_RADIUS), 2.5f);
  EXPECT_EQ(get_vec4(collider(0) + COL_CENTRE), (test::Vec4{0, 10, 0, 1}));
  // Changing the kind rewrites only that kind's own fields. The old plane distance stays in
  // memory, so a slot's fields mean something only together with its kind word.
  call<void>(SPHERE, 2, V + 16, 4.0f);
  EXPECT_EQ(s32(get_u32(collider(2))), COL_SPHERE);
  EXPECT_EQ(get_f32(collider(2) + COL_DISTANCE), -10.0f);
  // Slots outside 0..3 change nothing.
  std::vector<u32> before;
  // The snapshot takes 96 words, from 64 bytes in front of the table to 320 bytes past its start,
  // so that a write for slot -1 or 4 is looked for outside the four slots too.
  for (u32 a = FX_COLLIDERS - 64; a < FX_COLLIDERS + 5 * 64; a += 4) before.push_back(get_u32(a));
  call<void>(SPHERE, 4, V, 1.0f);
  call<void>(PLANE, -1, V, V + 16);
  call<void>(FREE, -1);
  call<void>(FREE, 4);
  for (u32 i = 0; i < before.size(); ++i) EXPECT_EQ(get_u32(FX_COLLIDERS - 64 + 4 * i), before[i]);
  call<void>(FREE_ALL);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(s32(get_u32(collider(i))), COL_FREE);
}

// A bind without its parameters, record A or record D leaves the emitter inactive (one line);
// nothing is read through the 0, and the instance operations then pass the emitter over.
TEST_F(Emitters, BindWithoutItsRecordsLeavesTheEmitterInactive) {
  // Records B and C are passed as 0 in every case and are not the reason for the refusal: they are
  // optional.
  struct Case {
    u32 params, a, d;
  } cases[] = {{0, REC_A, REC_D}, {PARAMS, 0, REC_D}, {PARAMS, REC_A, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.params << " " << k.a << " " << k.d);
    // The earlier binding had put REC_A in the spawner field, so the 0 read below shows that a
    // refused bind clears the old binding instead of leaving it in force.
    const u32 e = bound(0);  // active before
    // Planted after bound and just before the refused bind, so the final check covers that call
    // alone.
    test::low_page_plant();
    testing::internal::CaptureStderr();
    call<void>(0x205460, e, k.params, k.a, 0u, 0u, k.d);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[effects] emitter binding without"), std::string::npos) << err;
    EXPECT_EQ(get_u32(e + EM_SPAWNER), 0u);
    EXPECT_FALSE(fx_emitter_active(e));
    EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
  }
}

}  // namespace emitters_test
}  // namespace fx_test
