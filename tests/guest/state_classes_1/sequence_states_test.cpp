// The two sequence-playing states: their readers, entries, the moving state's push and the
// shared leave.
#include "guest/large_object/lobj_behaviour.h"
#include "tests/guest/state_classes_1/class_fixture.h"

namespace sc1_test {
namespace sequence_states_test {

constexpr u32 PS_ENTER = 0x29bb70, PS_READ = 0x29bca0, LEAVE_A = 0x29bc90, LEAVE_B = 0x29bf00;
constexpr u32 MV_ENTER = 0x29bd90, MV_FRAME = 0x29be40, MV_READ = 0x29bf10;
constexpr u32 PARTS = 0x5d7800, PART_RECORDS = 0x5d7900;

class SequenceStates : public ClassTest {
 protected:
  // The per-state object as the factory might leave it: every byte 0xcc.
  void scrub() {
    for (u32 w = 4; w < 28; w += 4) put_u32(P + w, 0xcccccccc);
  }
};

TEST_F(SequenceStates, TheReaderGivesDefaultsOnlyAfterTheFirstThreeFields) {
  const u32 full[] = {33, 1, f32_bits(0.5f), f32_bits(2.7f), 7};
  // (bytes, result, rate read, count, mark)
  const struct {
    u32 bytes, result;
    bool rate_read;
    u32 count;
    u32 mark;
  } cases[] = {{8, 0, false, 0xcccccccc, 0xcc},
               {12, 0, true, f32_bits(-1.0f), 0},
               {16, 0, true, f32_bits(2.7f), 0},
               {20, 1, true, f32_bits(2.7f), 1}};
  for (const auto& k : cases) {
    scrub();
    data({full[0], full[1], full[2], full[3], full[4]});
    put_u32(STATE + STATE_DATA_BYTES, k.bytes);
    EXPECT_EQ(read(PS_READ), k.result) << k.bytes;
    EXPECT_EQ(get_u32(P + PARAMS_FLAGS), 0u);
    EXPECT_EQ(seq(), 33);
    EXPECT_EQ(get_u8(P + PLAYSEQ_FLAG), 1u);
    EXPECT_EQ(get_u32(P + PLAYSEQ_RATE), k.rate_read ? f32_bits(0.5f) : 0xccccccccu) << k.bytes;
    EXPECT_EQ(get_u32(P + PLAYSEQ_COUNT), k.count) << k.bytes;
    EXPECT_EQ(get_u8(P + PLAYSEQ_MARK), k.mark) << k.bytes;
  }
  // An empty block: only the header.
  scrub();
  put_u32(STATE + STATE_DATA_BYTES, 0);
  EXPECT_EQ(read(PS_READ), 0u);
  EXPECT_EQ(seq(), -1);
  EXPECT_EQ(get_u32(P + PARAMS_FLAGS), 0u);
  EXPECT_EQ(get_u32(P + PLAYSEQ_RATE), 0xccccccccu);
  // The moving class reads the same three fields and no more.
  scrub();
  data({21, 0, f32_bits(1.5f), 99});
  EXPECT_EQ(call<u32>(MV_READ, P, STATE), 1u);
  EXPECT_EQ(seq(), 21);
  EXPECT_EQ(get_u8(P + PLAYSEQ_FLAG), 0u);
  EXPECT_EQ(get_f32(P + PLAYSEQ_RATE), 1.5f);
  EXPECT_EQ(get_u32(P + PLAYSEQ_COUNT), 0xccccccccu);
  put_u32(STATE + STATE_DATA_BYTES, 7);
  EXPECT_EQ(call<u32>(MV_READ, P, STATE), 0u);
}

TEST_F(SequenceStates, EntryTruncatesTheCountAndSetsTheMode) {
  // The object's four parts, their hits to be cleared by each entry.
  put_u32(o.o + LOBJ_PARTS, PARTS);
  for (u32 i = 0; i < 4; ++i) put_u32(PARTS + 4 * i, PART_RECORDS + 0x100 * i);
  const auto hits_noted = [&] {
    for (u32 i = 0; i < 4; ++i) put_u32(PART_RECORDS + 0x100 * i + guest::BREC_HIT, 7);
  };
  const auto hits_cleared = [&] {
    for (u32 i = 0; i < 4; ++i)
      if (get_u32(PART_RECORDS + 0x100 * i + guest::BREC_HIT) != 0) return false;
    return true;
  };
  // (count, a2, mark, byte 144 before, after)
  const struct {
    f32 count;
    u32 arg;
    u8 mark, before, after;
  } cases[] = {{2.7f, 2, 1, 0, 1},
               {-2.7f, u32(-2), 0, 0, 0},
               {-1.0f, u32(-1), 0, 1, 1},  // a clear mark never clears the byte
               {3e9f, 0x7fffffff, 0, 0, 0},
               {-3e9f, 0x80000000, 0, 0, 0}};
  for (const auto& k : cases) {
    log.clear();
    hits_noted();
    put_u32(P + PARAMS_FIRST, 40);
    put_f32(P + PLAYSEQ_RATE, 0.75f);
    put_u8(P + PLAYSEQ_FLAG, 1);
    put_f32(P + PLAYSEQ_COUNT, k.count);
    put_u8(P + PLAYSEQ_MARK, k.mark);
    put_u8(o.o + LOBJ_BYTE144, k.before);
    put_u32(o.o + LOBJ_FLAGS1732, 0xf6);
    EXPECT_EQ(call<s32>(PS_ENTER, 0u, RUNNER), -1);
    EXPECT_EQ(clips(), (std::vector<Clip>{{40, k.arg, 1, 0.75f, 0}})) << k.count;
    EXPECT_EQ(get_u8(o.o + LOBJ_BYTE144), k.after) << k.count;
    EXPECT_TRUE(hits_cleared()) << k.count;
    EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 1u);
  }
  // The moving state passes no count, mode 8, and clears the motion vector.
  log.clear();
  hits_noted();
  put_vec4(o.o + LOBJ_VELOCITY, {1, 2, 3, 4});
  put_u8(P + PLAYSEQ_FLAG, 0);
  EXPECT_EQ(call<s32>(MV_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(clips(), (std::vector<Clip>{{40, 0, 0, 0.75f, 0}}));
  EXPECT_TRUE(hits_cleared());
  EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 8u);
  EXPECT_EQ(velocity(), (Vec4{0, 0, 0, 0}));
  // Both leave through the one body.
  for (u32 leave : {LEAVE_A, LEAVE_B}) {
    put_u32(o.o + LOBJ_FLAGS1732, 9);
    EXPECT_EQ(call<s32>(leave, 0u, RUNNER), -1);
    EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0u);
  }
}

TEST_F(SequenceStates, TheMovingStatePushesAlongTheSecondRowKeepingZ) {
  put_vec4(o.o + LOBJ_MATRIX, {100, 200, 300, 1});
  put_vec4(o.o + LOBJ_ROW1, {1, 2, 3, 4});
  put_vec4(o.o + LOBJ_ROW1 + 16, {-50, 60, 70, 1});
  put_vec4(o.o + LOBJ_VELOCITY, {9, 9, 5, 6});
  ctx.vf[2].f[3] = 42.0f;
  // The flag clear: only the damping (dt 0.1: factor 1 - 0.6).
  put_u8(o.o + LOBJ_FLAGS494, 0xfd);
  EXPECT_EQ(call<s32>(MV_FRAME, 0u, RUNNER, 0.1f), -1);
  const Vec4 damped = velocity();
  for (int i : {0, 1}) EXPECT_NEAR(damped[i], 9 * 0.4f, 1e-5);
  EXPECT_EQ(damped[3], 6.0f);
  // The flag set: x and y from 8 x the row, z survives, w is vf2's.
  put_u8(o.o + LOBJ_FLAGS494, 0x02);
  put_vec4(o.o + LOBJ_VELOCITY, {9, 9, 5, 6});
  EXPECT_EQ(call<s32>(MV_FRAME, 0u, RUNNER, 0.0f), -1);
  EXPECT_EQ(velocity(), (Vec4{8, 16, 5, 42}));
  EXPECT_EQ(call<s32>(MV_FRAME, 0u, RUNNER, 1.0f), -1);  // damping saturates at 1
  EXPECT_EQ(velocity()[0], 0.0f);
  EXPECT_EQ(velocity()[1], 0.0f);
  EXPECT_EQ(velocity()[3], 42.0f);
}

}  // namespace sequence_states_test
}  // namespace sc1_test
