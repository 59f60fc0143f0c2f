// Every guest entry of the sequencer library is in the function table and does its own work
// when reached through ps2_call.
#include <functional>

#include "tests/guest/sequencer/seq_fixture.h"

namespace seq_test {
namespace core_registration_test {

using namespace guest;

// Work areas for the rows. SPL carries a built spline from one row to later ones, so it must not
// be cleared or reused in between.
constexpr u32 A = 0x640000, SPL = 0x650000, WORK = 0x651000;

using Registration = SeqTest;

// Nothing is reset between rows, and several depend on the ones before: the arena rows read back
// what 0x1e0960 reserved, and the spline rows work on the block and keys that 0x1e0c40 left. Keep
// their order when adding or moving a row.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  auto fresh_track = [&] {
    for (u32 i = 0; i < SEQTRK_BYTES; i += 4) put_u32(TRACK + i, 0);
  };
  // a scalar, vector and rotation track with a first key of duration 0 and a second of 2
  auto two_keys = [&](u32 size, s16 k) {
    // Halfway, at time 1 of 2, a linear track gives half the second key: 2 on the first component
    // and 6 on the third.
    keys(size, {{1, 0, {0, 0, 0, 0}, {}}, {1, 2, {4, 8, 12, 16}, {}}});
    fresh_track();
    call<void>(0x1e2580, TRACK, s32(k), COUNT, KEYS);
  };
  const struct {
    u32 address;
    std::function<void()> run;
  } entries[] = {
      {0x1e19d0, [&] {
         // The field holds an offset from the start of the data and becomes an address: 8 turns
         // into SCENES + 8.
         put_u32(SCENES + SEQSCENE_RECORDS, 8);
         call<void>(0x1e19d0, SCENES);
         EXPECT_EQ(get_u32(SCENES + SEQSCENE_RECORDS), SCENES + 8);
       }},
      {0x1e19e0, [&] {
         put_record(chain_scene(1, 1), SEQTAG_END);
         call<void>(0x1e19e0, SCENES, A);
         EXPECT_EQ(get_u8(A + 1), 1);
         EXPECT_EQ(get_u8(A + 2), 1);
       }},
      {0x1e1a70, [&] {
         // The item must be known to the world before the call, which looks the record's name up
         // and writes its number, 3, to A.
         world_items = {{"hut", 3}};
         name_record(chain_scene(1), "hut");
         EXPECT_EQ(call<u32>(0x1e1a70, SCENES, A), 1u);
         EXPECT_EQ(get_u32(A), 3u);
       }},
      {0x1e1b10, [&] {
         put_record(point_record(chain_scene(0), 1, 2, 3), SEQTAG_END);
         EXPECT_EQ(call<u32>(0x1e1b10, SCENES, 0, A), 1u);
         EXPECT_EQ(get_vec4(A), (Vec4{1, 2, 3, 0}));
       }},
      {0x1e08f0, [&] {
         put_u32(SEQ_TABLE, TABLE);
         put_u32(SEQ_SLOT_COUNT, 1);
         put_u32(TABLE + SEQSLOT_KIND, SEQ_KIND_SCENE);
         put_u8(TABLE + SEQSLOT_FLAGS_A, SEQA_TAKEOVER);
         put_u8(TABLE + SEQSLOT_FLAGS_B, SEQB_HOLD);
         EXPECT_EQ(call<u32>(0x1e08f0), 1u);
       }},
      {0x1e19a0, [&] {
         call<void>(0x1e19a0, A);
         EXPECT_EQ(get_u32(A + 8), 6u);
       }},
      {0x1e0960, [&] {
         // The result below is the end of the described memory less 2048: 0x800000 + 0x10000 -
         // 0x800 = 0x80f800. The next two rows read back the 0x5000 asked for and the 2048.
         put_words(SEQ_MEM_DESC, {0x10000, 0x800000, 6});
         put_u32(SEQ_ARENA_FREE, 0x8000);
         EXPECT_EQ(call<u32>(0x1e0960, 10, 0x5000u), 0x80f800u);
       }},
      {0x1e09f0, [&] { EXPECT_EQ(call<u32>(0x1e09f0), 0x5000u); }},
      {0x1e0a00, [&] { EXPECT_EQ(call<u32>(0x1e0a00), 2048u); }},
      {0x1e0a10, [&] {
         call<void>(0x1e0a10);
         EXPECT_EQ(get_u32(SEQ_ARENA_FREE), 0x8000u);
         EXPECT_EQ(get_u32(SEQ_COUNTDOWN), 2u);
       }},
      {0x1e0a50, [&] {
         const test::ScriptImage img = borrower_script();
         put_u32(SEQ_LENT_OWNER, BORROWER);
         call<void>(0x1e0a50);
         EXPECT_EQ(get_u32(img.base), 1u);
         // Clears the owner again so that later rows do not run with the arena still lent out.
         put_u32(SEQ_LENT_OWNER, 0);
       }},
      {0x1e2320, [&] {
         put_u32(TRACK + SEQTRK_FROM, 5);
         call<void>(0x1e2320, TRACK);
         EXPECT_EQ(from(), 0u);
       }},
      {0x1e2330, [&] {
         call<void>(0x1e2330, TRACK);
         EXPECT_EQ(out(), (Vec4{0, 0, 0, 1}));
       }},
      {0x1e2380, [&] {
         call<void>(0x1e2380, TRACK, 6);
         // The expected address is the start of the heap, so an earlier row that left a block
         // allocated there would break this one.
         EXPECT_EQ(get_u32(TRACK + SEQTRK_SPLINE), HEAP_START);
       }},
      {0x1e23e0, [&] {
         put_u32(COUNT, 3);
         call<void>(0x1e23e0, TRACK, COUNT, KEYS);
         // Of three keys, two remain after the one the track points at, so the count is one less
         // than the number given.
         EXPECT_EQ(get_u16(TRACK + SEQTRK_REMAINING), 2u);
         EXPECT_EQ(next(), KEYS);
       }},
      {0x1e2580, [&] {
         put_u32(COUNT, 1);
         call<void>(0x1e2580, TRACK, 4, COUNT, KEYS);
         EXPECT_EQ(kind(), 4);
       }},
      {0x1e2400, [&] {
         keys(SEQKEY_VEC_BYTES, {{1, 0, {0, 0, 0}, {}}, {1, 1.5f, {0, 0, 0}, {}}});
         call<void>(0x1e2400, TRACK, 5, COUNT, KEYS);
         // Kind 5 is asked for, but the track ends up linear. Its total is the sum of the key
         // durations, 0 + 1.5.
         EXPECT_EQ(kind(), SEQ_INTERP_LINEAR);
         EXPECT_EQ(get_f32(TRACK + SEQTRK_TOTAL), 1.5f);
       }},
      {0x1e0c00, [&] {
         put_u32(SPL, 7);
         EXPECT_EQ(call<u32>(0x1e0c00, SPL), SPL);
         EXPECT_EQ(get_u32(SPL), 0u);
       }},
      {0x1e0c40, [&] {
         keys(SEQKEY_VEC_BYTES, {{1, 0.5f, {0, 0, 0}, {}}, {1, 1, {3, 0, 0}, {}}});
         call<void>(0x1e0c40, SPL, 2, KEYS, 1.0e30f, 1.0e30f);
         EXPECT_EQ(get_u32(SPL + SEQSPL_COUNT), 2u);
         // Knot times are running sums of the key durations: 0.5, then 0.5 + 1 = 1.5.
         EXPECT_EQ(get_f32(SPL + SEQSPL_KNOT_TIME + 4), 1.5f);
       }},
      {0x1e1000, [&] {
         // Works on the knots and keys of the row above, which lie 1.5 - 0.5 = 1 apart.
         call<void>(0x1e1000, SPL, SPL + SEQSPL_KNOT_TIME, KEYS, 2, SPL + SEQSPL_SECOND,
                    0.0f, 1.0e30f);
         EXPECT_EQ(get_f32(SPL + SEQSPL_SECOND), 9.0f);  // 3 (3 - 0) / 1^2, on x
       }},
      {0x1e15f0, [&] {
         put_words(A, {f32_bits(0), f32_bits(1)});
         put_words(A + 8, {f32_bits(0), f32_bits(2)});
         // With slope 0 at the start and no curvature at the far end, twice the first second
         // derivative equals 6 * (2 - 0) / 1 = 12, which gives 6.
         call<void>(0x1e15f0, 0u, A, A + 8, 2, A + 16, WORK, 0.0f, 1.0e30f);
         EXPECT_EQ(get_f32(A + 16), 6.0f);
       }},
      {0x1e0da0, [&] {
         call<void>(0x1e0da0, A, SPL, 1.5f);  // the built block above, at its last knot
         EXPECT_EQ(get_f32(A), 3.0f);
       }},
      {0x1e2be0, [&] {
         // The step of 2 runs past the total of 1, so the track ends. Its value becomes the key
         // one past KEYS, whose x of 3 is left from the 0x1e0c40 row, and the next pointer goes to
         // 0.
         put_u32(TRACK + SEQTRK_NEXT, KEYS);
         put_u16(TRACK + SEQTRK_REMAINING, 1);
         put_f32(TRACK + SEQTRK_TOTAL, 1.0f);
         call<void>(0x1e2be0, TRACK, 2.0f);
         EXPECT_EQ(out()[0], 3.0f);
         EXPECT_EQ(next(), 0u);
       }},
      {0x1e26c0, [&] {
         two_keys(SEQKEY_SCALAR_BYTES, 0);
         call<void>(0x1e26c0, TRACK, 1.0f);
         EXPECT_EQ(out()[0], 2.0f);
       }},
      {0x1e2800, [&] {
         two_keys(SEQKEY_VEC_BYTES, SEQ_INTERP_LINEAR);
         call<void>(0x1e2800, TRACK, 1.0f);
         EXPECT_EQ(out()[2], 6.0f);
       }},
      {0x1e2ca0, [&] {
         two_keys(SEQKEY_ROT_BYTES, SEQ_INTERP_HERMITE);
         call<void>(0x1e2ca0, TRACK, 1.0f);
         EXPECT_EQ(out()[3], 8.0f);  // tangents 0: h01 = 0.5 of the second key
       }},
      {0x1e3130, [&] {
         // The value at A is both input and output; easing in puts the halfway point below 0.5.
         put_f32(A, 0.5f);
         call<void>(0x1e3130, 0u, SEQ_EASE_IN, A);
         EXPECT_EQ(get_f32(A), 0.375f);
       }},
      {0x1e25b0, [&] {
         two_keys(SEQKEY_VEC_BYTES, SEQ_INTERP_HOLD);
         call<void>(0x1e2800, TRACK, 0.5f);
         // Reading the value uses up the track's pending change, so the same call returns 0 the
         // second time. A held track still shows its first key at 0.5.
         EXPECT_EQ(call<u32>(0x1e25b0, TRACK, A), 1u);
         EXPECT_EQ(get_vec4(A), (Vec4{0, 0, 0, 0}));
         EXPECT_EQ(call<u32>(0x1e25b0, TRACK, A), 0u);
       }},
      {0x1e2630, [&] {
         two_keys(SEQKEY_ROT_BYTES, SEQ_INTERP_HOLD);
         call<void>(0x1e2ca0, TRACK, 2.0f);
         // Planted ones make the copy visible. The key comes back as stored, without being scaled
         // to unit length.
         put_vec4(A, {1, 1, 1, 1});
         EXPECT_EQ(call<u32>(0x1e2630, TRACK, A), 1u);
         EXPECT_EQ(get_vec4(A), (Vec4{4, 8, 12, 16}));
       }},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // Stops the whole test at an unregistered address instead of calling it.
    ASSERT_TRUE(guest_function_exists(e.address));
    e.run();
  }
}

}  // namespace core_registration_test
}  // namespace seq_test
