// Every guest entry of the kind objects, reached through ps2_call, doing its own work.
#include <functional>

#include "tests/guest/kind_objects/kind_fixture.h"

namespace kind_test {
namespace {

using KindEntryTest = KindTest;

// The table pairs what to run with what must then be found in guest memory or in the recorded
// calls. All the entries share one fixture, so what one leaves behind is there for the next. The
// definitions are kept apart at steps of 0x100 from DEF, and run and check stay together because
// block 0 and the pool are used more than once.
TEST_F(KindEntryTest, EveryEntryDoesItsWork) {
  struct Entry {
    u32 address;
    std::function<void()> run, check;
  };
  const u32 rec = slot_record(5);
  const Entry entries[] = {
      {0x188950,  // the world start-up's reset of the pool
       [&] {
         // Two takes move the free list's head on to slot 2 and the count to 2, so the check
         // cannot pass merely because the pool was already in its reset state.
         kslot_pool_reset(ctx);
         kslot_take(ctx);
         kslot_take(ctx);
         call<void>(0x188950);
       },
       [&] {
         EXPECT_EQ(get_u32(KSLOT_IN_USE), 0u);
         EXPECT_EQ(get_u32(KSLOT_FREE + KLIST_COUNT), KSLOT_COUNT);
         EXPECT_EQ(get_u32(KSLOT_FREE + KLIST_HEAD), slot_record(0));
       }},
      {0x188ab0,  // the per-frame sweep (its frame time is not read)
       [&] {
         kslot_pool_reset(ctx);
         // After a reset the first take gives slot 0, which is why the object is built in block 0
         // and looked for there in the check. It is linked as well, because releasing a finished
         // object takes it off the global list.
         const u32 slot = kslot_take(ctx), o = bare(0);
         put_u32(slot + KSLOT_OBJECT, o);
         game_objlist_link(ctx, o);
         put_u8(o + KOB_FINISHED, 1);
         call<void>(0x188ab0, 0.016f);
       },
       [&] {
         EXPECT_EQ(get_u32(KSLOT_IN_USE), 0u);
         EXPECT_EQ(ops_of(block(0), KOB_SLOT_END).size(), 1u);
       }},
      {0x1891c0, [&] { put_u32(OUT, call<u32>(0x1891c0, rec, -1)); },
       [&] { EXPECT_EQ(get_u32(OUT), rec); }},
      {0x1891a0,  // the records' exit-time destructor: each record, last first, flags -1
       [&] {
         script_test::ObjectTest::calls.clear();
         // The recorder hands its first argument back in v0, as the destructor itself does with
         // the record it is given.
         record(KSLOT_RECORD_DTOR, 2, [](GuestContext& c) { reg_set_u32(c, R_V0, reg_u32(c, R_A0)); });
         call<void>(0x1891a0);
       },
       [&] {
         const auto seen = calls_to(KSLOT_RECORD_DTOR);
         // An assertion that fails here returns from this lambda only: the first and last calls
         // are not read from a list of the wrong length, and the loop goes on to the next entry.
         ASSERT_EQ(seen.size(), KSLOT_COUNT);
         EXPECT_EQ(seen.front().a[0], slot_record(KSLOT_COUNT - 1));
         EXPECT_EQ(seen.back().a[0], slot_record(0));
         EXPECT_EQ(seen.front().a[1], 0xffffffffu);
       }},
      {0x18b2e0,  // the definition's two random offsets
       [&] {
         put_u32(block(1) + KOB_DEFINITION, DEF);
         // The low and high limits are equal, so the random draw drops out: (2 - 2) x r + 2 is 2
         // for any r, and the distance is -3 likewise.
         put_words(DEF + KDEF_HEIGHT_LOW, {f32_bits(2.0f), f32_bits(2.0f), f32_bits(-3.0f), f32_bits(-3.0f)});
         call<void>(0x18b2e0, block(1), OUT + 32, OUT + 36);
       },
       [&] {
         EXPECT_EQ(get_f32(OUT + 32), 2.0f);
         EXPECT_EQ(get_f32(OUT + 36), -3.0f);
       }},
      {0x1899e0,  // the target, hidden by the definition's byte +188
       [&] {
         const u32 o = bare(2);
         put_u32(o + KOB_TARGET, block(3));
         put_u32(o + KOB_DEFINITION, DEF + 0x100);
         put_u32(OUT + 40, call<u32>(0x1899e0, o));
         put_u8(DEF + 0x100 + KDEF_HIDES_TARGET, 1);
         put_u32(OUT + 44, call<u32>(0x1899e0, o));
       },
       [&] {
         EXPECT_EQ(get_u32(OUT + 40), block(3));
         EXPECT_EQ(get_u32(OUT + 44), 0u);
       }},
      {0x18a170,  // the definition's byte +192
       [&] {
         const u32 o = bare(4);
         put_u32(o + KOB_DEFINITION, DEF + 0x200);
         put_u8(DEF + 0x200 + KDEF_BYTE192, 5);
         put_u32(OUT + 48, call<u32>(0x18a170, o));
       },
       [&] { EXPECT_EQ(get_u32(OUT + 48), 5u); }},
      {0x2d21d0, [&] { call<void>(0x2d21d0, rec, block(9)); },
       [&] { EXPECT_EQ(kslot_get_block(ctx, rec), block(9)); }},
      {0x188b20,  // creation: a kind-3 object in the first free slot's block
       [&] {
         creatable();
         put_u32(DEF + 0x300 + KDEF_KIND, 3);
         put_u32(OUT + 52, call<u32>(0x188b20, 0u, VECS, 0u, DEF + 0x300, 0u, -1, -1, 0u, 1.0f, -1.0f,
                                     -1.0f, 0.0f, 0.0f, 0.0f));
       },
       [&] {
         EXPECT_EQ(get_u32(OUT + 52), block(0));
         EXPECT_EQ(get_u32(block(0) + KOB_VTABLE), KOB3_VTABLE_ADDRESS);
         ASSERT_EQ(inits.size(), 1u);
         EXPECT_EQ(inits[0].a[2], VECS);
       }},
      {0x18bc00, [&] { put_u32(OUT + 56, call<u32>(0x18bc00, block(10))); },
       [&] {
         EXPECT_EQ(get_u32(OUT + 56), block(10));
         EXPECT_EQ(get_u32(block(10) + KOB_VTABLE), KOB3_VTABLE_ADDRESS);
         EXPECT_EQ(get_u32(block(10) + KOB_DESCRIPTOR), KOB_CLASS);
       }},
      {0x18bfa0,  // the kind-3 launch: aim straight ahead at the range, tail one length behind
       [&] {
         const u32 o = bare(11, 0, {0, 0, 0, 1});
         // With an identity matrix at the origin, ahead is -y: a range of 20 puts the aim at y
         // -20, and 20 at speed 10 takes 2 seconds.
         put_mat4(o + KOB_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
         put_u32(o + KOB_DEFINITION, DEF + 0x400);
         put_u32(DEF + 0x400 + KDEF_EFFECT, 0xffffffff);
         put_f32(o + KOB_SPEED, 10.0f);
         put_f32(o + KOB_RANGE, 20.0f);
         call<void>(0x18bfa0, o);
       },
       [&] {
         EXPECT_EQ(get_vec4(block(11) + K3_AIM)[1], -20.0f);
         EXPECT_EQ(get_f32(block(11) + KOB_FLIGHT_TIME), 2.0f);
       }},
      {0x18cb10,  // the kind-3 flight step: the head moves by its velocity
       [&] {
         const u32 o = bare(12, 0, {0, 0, 0, 1});
         put_u32(o + KOB_DEFINITION, DEF + 0x500);
         // In 0.1 s a velocity of -10 carries the head 1 unit along -y; the previous position
         // keeps where it stood before the step, the origin.
         put_vec4(o + K3_VELOCITY, {0, -10, 0, 0});
         put_vec4(o + K3_TAIL, {0, 1, 0, 1});
         call<void>(0x18cb10, o, 0.1f);
       },
       [&] { EXPECT_EQ(get_vec4(block(12) + K3_PREVIOUS), (test::Vec4{0, 0, 0, 1})); }},
      {0x18c900,  // the kind-3 collision step: none without the definition's byte
       [&] {
         const u32 o = bare(13);
         put_u32(o + KOB_DEFINITION, DEF + 0x600);
         put_u32(OUT + 60, 7);
         put_u32(OUT + 60, call<u32>(0x18c900, o, 0.1f));
       },
       [&] { EXPECT_EQ(get_u32(OUT + 60), 0u); }},
      {0x18bdb0,  // the kind-3 update: the tail clock, then the base update's clocks
       [&] {
         const u32 o = bare(14);
         put_u32(o + KOB_DEFINITION, DEF + 0x700);
         // An attached object does not fly, so this update comes down to its clocks; the lifetime
         // of 10 is far above the step of 0.25 and cannot end the object.
         put_u32(o + KOB_STATE, KOB_STATE_ATTACHED);
         put_f32(o + KOB_LIFETIME, 10.0f);
         call<void>(0x18bdb0, o, 0.25f);
       },
       [&] {
         EXPECT_EQ(get_f32(block(14) + K3_TAIL_TIME), 0.25f);
         EXPECT_EQ(get_f32(block(14) + KOB_AGE), 0.25f);
       }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.address);
    EXPECT_TRUE(guest_function_exists(e.address));
    e.run();
    e.check();
  }
}

}  // namespace
}  // namespace kind_test
