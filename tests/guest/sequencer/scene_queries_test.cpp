// Scene chain queries, the slot table's takeover question and the lending of the sequencer
// arena's top end.
#include "tests/guest/sequencer/seq_fixture.h"

namespace seq_test {
namespace scene_queries_test {

using namespace guest;

// RELOC to LEND_NOTIFY are guest entry addresses handed to call<>(), while FLAGS is plain guest
// data: the place where SCAN leaves its three result bytes.
constexpr u32 RELOC = 0x1e19d0, SCAN = 0x1e19e0, WORLD_ITEM = 0x1e1a70, FIND_POINT = 0x1e1b10;
constexpr u32 TAKEOVER = 0x1e08f0, LEND = 0x1e0960, LEND_RETURN = 0x1e0a10;
constexpr u32 LEND_NOTIFY = 0x1e0a50, FLAGS = 0x640000;

using SceneQueries = SeqTest;

// The scene's records word goes in as an offset from the scene block, 0x40, and comes out as an
// absolute address, SCENES + 0x40.
TEST_F(SceneQueries, RelocationAddsTheBlockAddress) {
  put_u32(SCENES + SEQSCENE_RECORDS, 0x40);
  call<void>(RELOC, SCENES);
  EXPECT_EQ(get_u32(SCENES + SEQSCENE_RECORDS), SCENES + 0x40);
}

// SCAN answers in three bytes: +0 tells whether a stream name record was met on the walk, +1 and
// +2 reflect the two values chain_scene() was given. The unrelated records in front show that the
// walk steps over other tags and body lengths.
TEST_F(SceneQueries, ScanReportsTheSoundRecordAndTheSceneFlags) {
  u32 r = chain_scene(1, 0);
  r = put_record(r, 264);
  r = put_record(r, 1000, {5});
  r = put_record(r, SEQTAG_STREAM_NAME);
  put_record(r, SEQTAG_END);
  // The bytes start as 9 so that an expected 0 proves a write and not memory that happened to be
  // clear.
  put_bytes(FLAGS, {9, 9, 9});
  call<void>(SCAN, SCENES, FLAGS);
  EXPECT_EQ(get_u8(FLAGS), 1);
  EXPECT_EQ(get_u8(FLAGS + 1), 1);
  EXPECT_EQ(get_u8(FLAGS + 2), 0);

  // a sound record after the end record is not seen
  r = chain_scene(0, 7);
  r = put_record(r, SEQTAG_END);
  put_record(r, SEQTAG_STREAM_NAME);
  call<void>(SCAN, SCENES, FLAGS);
  EXPECT_EQ(get_u8(FLAGS), 0);
  EXPECT_EQ(get_u8(FLAGS + 1), 0);
  // The scene was built with 7 here and 1 comes back, so this output is a truth value and not a
  // copy of the scene's byte.
  EXPECT_EQ(get_u8(FLAGS + 2), 1);

  // a record too short to be one ends the walk with what was seen so far
  r = chain_scene(0);
  r = put_record(r, SEQTAG_STREAM_NAME);
  // One zero word clears both the size and the tag. A walk that moved on by a size of 0 would stay
  // on this record forever.
  put_u32(r, 0);
  call<void>(SCAN, SCENES, FLAGS);
  EXPECT_EQ(get_u8(FLAGS), 1);
}

TEST_F(SceneQueries, WorldItemIsTheFirstNamedRecordOfAnEnabledScene) {
  world_items = {{"dock", 4}, {"pier", 9}};
  u32 r = chain_scene(1);
  r = put_record(r, 1000, {1, 2});
  r = name_record(r, "pier");
  r = name_record(r, "dock");
  put_record(r, SEQTAG_END);
  put_u32(OUT, 0xaaaa);
  // The return value says whether a named record was found; the item itself comes back through
  // OUT. "pier" stands before "dock" in the chain, so 9 is expected and not 4, whatever the order
  // in world_items.
  EXPECT_EQ(call<u32>(WORLD_ITEM, SCENES, OUT), 1u);
  EXPECT_EQ(get_u32(OUT), 9u);  // the first named record's item: "pier"

  // a name that matches no item stores 0 and still reports the record
  name_record(chain_scene(1), "nowhere");
  EXPECT_EQ(call<u32>(WORLD_ITEM, SCENES, OUT), 1u);
  EXPECT_EQ(get_u32(OUT), 0u);

  struct Case {
    const char* what;
    u8 enabled;
    bool chain, end_first;
  } cases[] = {
      {"scene byte +24 clear", 0, true, false},
      {"no chain", 1, false, false},
      {"end record first", 1, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    r = chain_scene(k.enabled);
    if (k.end_first) r = put_record(r, SEQTAG_END);
    // "dock" is a known item in each of these cases, so a query that ignored the condition under
    // test would return 1 and store 4.
    name_record(r, "dock");
    // The records stay in memory and just the pointer to them is cleared, so the null pointer
    // alone must stop the query.
    if (!k.chain) put_u32(SCENES + SEQSCENE_RECORDS, 0);
    put_u32(OUT, 0xaaaa);
    EXPECT_EQ(call<u32>(WORLD_ITEM, SCENES, OUT), 0u);
    // A failed query leaves OUT untouched, unlike the unknown name above, which stores 0.
    EXPECT_EQ(get_u32(OUT), 0xaaaau);
  }
}

TEST_F(SceneQueries, FindPointCountsPointRecords) {
  u32 r = chain_scene(0);
  r = put_record(r, 1000);
  r = point_record(r, 1.5f, -2.0f, 3.25f);
  r = put_record(r, 264);
  r = point_record(r, 7.0f, 8.0f, 9.0f);
  put_record(r, SEQTAG_END);
  put_vec4(OUT, {5, 5, 5, 5});
  // The index counts point records alone: the records tagged 1000 and 264 do not use up a number,
  // so n = 1 is the point at 7, 8, 9. The fourth component is written as 0, replacing the 5
  // planted there.
  EXPECT_EQ(call<u32>(FIND_POINT, SCENES, 1, OUT), 1u);
  EXPECT_EQ(get_vec4(OUT), (Vec4{7, 8, 9, 0}));
  EXPECT_EQ(call<u32>(FIND_POINT, SCENES, 0, OUT), 1u);
  EXPECT_EQ(get_vec4(OUT), (Vec4{1.5f, -2.0f, 3.25f, 0}));
  // The earlier hits overwrote OUT, so it is filled again before checking that a miss writes
  // nothing.
  put_vec4(OUT, {5, 5, 5, 5});
  EXPECT_EQ(call<u32>(FIND_POINT, SCENES, 2, OUT), 0u);
  EXPECT_EQ(call<u32>(FIND_POINT, SCENES, -1, OUT), 0u);
  EXPECT_EQ(get_vec4(OUT), (Vec4{5, 5, 5, 5}));

  // one point record is found as n = 0 only; a chain that starts with its end or a scene
  // without a chain has none
  r = point_record(chain_scene(0), 1, 2, 3);
  put_record(r, SEQTAG_END);
  EXPECT_EQ(call<u32>(FIND_POINT, SCENES, 1, OUT), 0u);
  EXPECT_EQ(call<u32>(FIND_POINT, SCENES, 0, OUT), 1u);
  EXPECT_EQ(get_vec4(OUT), (Vec4{1, 2, 3, 0}));
  point_record(put_record(chain_scene(0), SEQTAG_END), 1, 2, 3);
  EXPECT_EQ(call<u32>(FIND_POINT, SCENES, 0, OUT), 0u);
  put_u32(SCENES + SEQSCENE_RECORDS, 0);
  // A valid looking point record is planted at guest address 0: size 0x10 is the 4 byte header
  // plus three floats. A query that followed the null chain pointer would find it and return 1.
  put_u16(0, 0x10);
  put_u16(2, SEQTAG_POINT);
  EXPECT_EQ(call<u32>(FIND_POINT, SCENES, 0, OUT), 0u);
  // no scene at all (a scene record whose data was refused): none, its header never read
  put_vec4(OUT, {5, 5, 5, 5});
  EXPECT_EQ(call<u32>(FIND_POINT, 0u, 0, OUT), 0u);
  EXPECT_EQ(get_vec4(OUT), (Vec4{5, 5, 5, 5}));
}

// The answer is 1 when a slot below the count has kind 3, bit 3 set in its byte +0 and bit 0 set
// in its byte +1. The failing values set neighbouring bits instead: 0x07 has bits 0 to 2, 0x02 has
// bit 1.
TEST_F(SceneQueries, TakeoverNeedsAHeldSceneSlotWithBothFlags) {
  struct Case {
    const char* what;
    s32 count, kind;
    u8 a, b;
    u32 expect;
  } cases[] = {
      {"both flags on a scene", 3, 3, 0x08, 0x01, 1},
      {"byte +1 bit 0 missing", 3, 3, 0x08, 0x02, 0},
      {"byte +0 bit 3 missing", 3, 3, 0x07, 0x01, 0},
      {"not a scene", 3, 1, 0x08, 0x01, 0},
      {"slot past the count", 2, 3, 0x08, 0x01, 0},
      {"no slots", 0, 3, 0x08, 0x01, 0},
      {"negative count", -1, 3, 0x08, 0x01, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_u32(SEQ_TABLE, TABLE);
    put_u32(SEQ_SLOT_COUNT, u32(k.count));
    // Index 2 is reached with a count of 3 but not with 2. The slot is filled in either way, so
    // the count alone decides; -1 has to be compared as signed, or it would admit every slot.
    const u32 slot = TABLE + 2 * SEQSLOT_BYTES;  // the third slot
    put_u32(slot + SEQSLOT_KIND, u32(k.kind));
    put_u8(slot + SEQSLOT_FLAGS_A, k.a);
    put_u8(slot + SEQSLOT_FLAGS_B, k.b);
    EXPECT_EQ(call<u32>(TAKEOVER), k.expect);
  }
  // a count far past guest memory ends with the table's region
  put_u32(SEQ_TABLE, 0x1ff0000);
  put_u32(SEQ_SLOT_COUNT, 0x7fffffff);
  EXPECT_EQ(call<u32>(TAKEOVER), 0u);
}

// ---- arena lending ----

class ArenaLending : public SeqTest {
 protected:
  // TOTAL is larger than SIZE, so block addresses show which of them the top is taken from: BASE +
  // TOTAL, 0x840000.
  static constexpr u32 BASE = 0x800000, TOTAL = 0x40000, SIZE = 0x30000, FREE = 0x20000;
  void SetUp() override {
    SeqTest::SetUp();
    call<void>(0x1e19a0, SEQ_MEM_DESC);
    EXPECT_EQ(get_u32(SEQ_SLOT_COUNT), SEQ_DEFAULT_SLOTS);
    // These words go in after the call above, so that the tests work on known numbers whatever the
    // call stored.
    put_words(SEQ_MEM_DESC, {TOTAL, BASE, 6});
    put_u32(SEQ_ARENA_SIZE, SIZE);
    put_u32(SEQ_ARENA_FREE, FREE);
  }
};

TEST_F(ArenaLending, LendRoundsToWholeGrainsFromTheTop) {
  const struct {
    s32 wanted;
    // Sizes round up to multiples of 2048: 4097 needs three grains, 6144 bytes, while 4096 is
    // exactly two.
    u32 lent;
  } cases[] = {{1, 2048}, {4096, 4096}, {4097, 6144}, {0, 0}};
  for (auto k : cases) {
    SCOPED_TRACE(k.wanted);
    put_u32(SEQ_ARENA_SIZE, SIZE);
    put_u32(SEQ_ARENA_FREE, FREE);
    // A request for 0 bytes still succeeds: it returns the top address itself and sets the lent
    // flag, so the flag and not the byte count tells that a loan is open.
    EXPECT_EQ(call<u32>(LEND, k.wanted, 0x5000u), BASE + TOTAL - k.lent);
    EXPECT_EQ(call<u32>(0x1e0a00), k.lent);
    EXPECT_EQ(call<u32>(0x1e09f0), 0x5000u);
    EXPECT_EQ(get_u8(SEQ_LENT_FLAG), 1);
    EXPECT_EQ(get_u32(SEQ_ARENA_SIZE), SIZE - k.lent);
    EXPECT_EQ(get_u32(SEQ_ARENA_FREE), FREE - k.lent);
    // Without this return the next case would be refused, as one loan can be open at a time.
    call<void>(LEND_RETURN);
  }
}

TEST_F(ArenaLending, SecondLendIsRefusedUntilTheReturn) {
  ASSERT_NE(call<u32>(LEND, 100, 0x5000u), 0u);
  EXPECT_EQ(call<u32>(LEND, 100, 0x6000u), 0u);
  EXPECT_EQ(get_u32(SEQ_LENT_OWNER), 0x5000u);
  EXPECT_EQ(get_u32(SEQ_LENT), 2048u);
  EXPECT_EQ(get_u32(SEQ_ARENA_FREE), FREE - 2048);
  call<void>(LEND_RETURN);
  EXPECT_EQ(get_u32(SEQ_ARENA_SIZE), SIZE);
  EXPECT_EQ(get_u32(SEQ_ARENA_FREE), FREE);
  // The return notes the reduced size before adding the lent bytes back, and sets the countdown to
  // 2.
  EXPECT_EQ(get_u32(SEQ_SIZE_BEFORE_RETURN), SIZE - 2048);
  EXPECT_EQ(get_u32(SEQ_COUNTDOWN), 2u);
  EXPECT_EQ(get_u32(SEQ_LENT_OWNER), 0u);
  EXPECT_EQ(get_u32(SEQ_LENT), 0u);
  EXPECT_EQ(get_u8(SEQ_LENT_FLAG), 0);
  EXPECT_EQ(call<u32>(LEND, 100, 0x6000u), BASE + TOTAL - 2048);
}

TEST_F(ArenaLending, ReturnWithoutALendOnlyResetsTheState) {
  // An owner is planted with no loan open: the return clears it and sets the countdown, but has no
  // bytes to add to size or free.
  put_u32(SEQ_LENT_OWNER, 0x5000);
  call<void>(LEND_RETURN);
  EXPECT_EQ(get_u32(SEQ_ARENA_SIZE), SIZE);
  EXPECT_EQ(get_u32(SEQ_ARENA_FREE), FREE);
  EXPECT_EQ(get_u32(SEQ_SIZE_BEFORE_RETURN), SIZE);
  EXPECT_EQ(get_u32(SEQ_COUNTDOWN), 2u);
  EXPECT_EQ(get_u32(SEQ_LENT_OWNER), 0u);
}

TEST_F(ArenaLending, ABlockPastTheFreeBytesOrOfNegativeSizeIsRefused) {
  // FREE + 1 rounds up to 0x20800, more than is free. Rounding 0x7fffffff up would overflow a
  // signed word, so a check made on the rounded value alone could let it through.
  for (s32 wanted : {s32(FREE) + 1, -4097, 0x7fffffff}) {
    SCOPED_TRACE(wanted);
    EXPECT_EQ(call<u32>(LEND, wanted, 0x5000u), 0u);
    EXPECT_EQ(get_u8(SEQ_LENT_FLAG), 0);
    EXPECT_EQ(get_u32(SEQ_LENT_OWNER), 0u);
    EXPECT_EQ(get_u32(SEQ_ARENA_FREE), FREE);
    EXPECT_EQ(get_u32(SEQ_ARENA_SIZE), SIZE);
  }
  EXPECT_EQ(call<u32>(LEND, s32(FREE), 0x5000u), BASE + TOTAL - FREE);  // all of it is fine
  EXPECT_EQ(get_u32(SEQ_ARENA_FREE), 0u);
}

TEST_F(ArenaLending, NotifyAsksTheOwnersScriptToGiveTheBlockBack) {
  const test::ScriptImage img = borrower_script();
  call<void>(LEND_NOTIFY);  // nobody borrows: nothing runs
  // The word at the image's base shows whether the script ran: 0 before, 1 after a notify with a
  // loan open.
  EXPECT_EQ(get_u32(img.base), 0u);
  ASSERT_NE(call<u32>(LEND, 64, BORROWER), 0u);
  call<void>(LEND_NOTIFY);
  EXPECT_EQ(get_u32(img.base), 1u);
  EXPECT_EQ(get_u8(SEQ_LENT_FLAG), 1);  // the script decides when to give it back
}

}  // namespace scene_queries_test
}  // namespace seq_test
