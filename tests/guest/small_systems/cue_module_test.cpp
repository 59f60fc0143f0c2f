// The sound-cue module: the definitions' loader, the records, the request with its repeat
// guards, redirect and follow-up, the line choice and counting, the ally search, the queue and
// the frame step that plays it through the real sound manager.
#include <set>

#include "guest/platform/libc.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/sound/sound.h"
#include "tests/guest/small_systems/cue_fixture.h"

namespace cue_test {

using tables_test::F;

// Test memory for the spawn table that the positional test builds, apart from the speakers from
// 0x700000 and the bodies from 0x740000.
constexpr u32 SPAWN_ENTRIES = 0x780000;

// ---- definitions and records ----

TEST_F(CueTest, LoaderReadsEveryColumnAndLeavesDefaultsForAbsentOnes) {
  // Every value here differs from its default, so a column that is skipped or stored in the wrong
  // field shows. The two line lists belong to characters 0 and 11, the ends of the twelve columns.
  CueRow full{.id = 7, .lines = {{0, "1 2"}, {11, "9"}}, .limit = 3, .chance = 40,
              .interval = 2.5f, .ally_radius = 12.0f, .redirect = 8, .needs_ally = true,
              .follow_radius = 30.0f, .follow = 9, .linked = 6, .follow_always = true,
              .quiet = 1.5f};
  ASSERT_EQ(load_cues({full}), 1u);
  const u32 a = get_u32(CUE_DEF_ARRAY);
  EXPECT_EQ(get_u32(CUE_DEF_IMAGE), tables_test::IMAGE);
  EXPECT_EQ(slot_word(CUE_CATEGORY, TSLOT_IMAGE), tables_test::IMAGE);
  EXPECT_EQ(slot_word(CUE_CATEGORY, TSLOT_RECORDS), a);
  EXPECT_EQ(slot_word(CUE_CATEGORY, TSLOT_RECORD_SIZE), CDEF_BYTES);
  const std::vector<u32> want = {7, 3, 40, F(2.5f), F(12.0f), 8, 1, F(30.0f), 9, 6, 1, F(1.5f)};
  const u32 offsets[] = {CDEF_ID, CDEF_LIMIT, CDEF_CHANCE, CDEF_INTERVAL, CDEF_ALLY_RADIUS,
                         CDEF_REDIRECT, CDEF_NEEDS_ALLY, CDEF_FOLLOW_RADIUS, CDEF_FOLLOW,
                         CDEF_LINKED, CDEF_FOLLOW_ALWAYS, CDEF_QUIET};
  for (u32 i = 0; i < 12; ++i) {
    // The two flags are single bytes in the record, so a word read there would take in the bytes
    // next to them.
    const bool byte = offsets[i] == CDEF_NEEDS_ALLY || offsets[i] == CDEF_FOLLOW_ALWAYS;
    EXPECT_EQ(byte ? get_u8(a + offsets[i]) : get_u32(a + offsets[i]), want[i]) << offsets[i];
  }
  EXPECT_EQ(get_string(get_u32(a + CDEF_LINES)), "1 2");
  // Line lists are an array of text pointers by character, 4 bytes each: character 11 is at 4 * 11
  // = 44.
  EXPECT_EQ(get_string(get_u32(a + CDEF_LINES + 44)), "9");
  for (u32 k = 1; k < 11; ++k) EXPECT_EQ(get_u32(a + CDEF_LINES + 4 * k), 0u) << k;

  // A row with the id only keeps every default.
  ASSERT_EQ(load_cues({{.id = 4}}, false), 1u);
  // The array word is read again because it names the records of the latest load.
  const u32 d = get_u32(CUE_DEF_ARRAY);
  const std::vector<u32> defaults = {4, 0, 100, F(0.0f), F(20.0f), u32(-1), 0, F(20.0f),
                                     u32(-1), u32(-1), 0, F(0.0f)};
  for (u32 i = 0; i < 12; ++i) {
    const bool byte = offsets[i] == CDEF_NEEDS_ALLY || offsets[i] == CDEF_FOLLOW_ALWAYS;
    EXPECT_EQ(byte ? get_u8(d + offsets[i]) : get_u32(d + offsets[i]), defaults[i]) << offsets[i];
  }
  for (u32 k = 0; k < 12; ++k) EXPECT_EQ(get_u32(d + CDEF_LINES + 4 * k), 0u) << k;
}

// A word of 0 in the game's table of line-list column names names no column: that character's
// lines are not read (one line says so), the others' are.
TEST_F(CueTest, ALineColumnWithoutANameIsNotRead) {
  put_u32(CUE_LINE_COLUMNS + 4 * 11, 0);
  testing::internal::CaptureStderr();
  ASSERT_EQ(load_cues({{.id = 7, .lines = {{0, "1 2"}, {11, "9"}}}}), 1u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[cue] the line-list column of character 11 has no name: its lines are not read\n");
  const u32 a = get_u32(CUE_DEF_ARRAY);
  EXPECT_EQ(get_u32(a + CDEF_ID), 7u);
  EXPECT_EQ(get_string(get_u32(a + CDEF_LINES)), "1 2");
  // The image still holds the text "9" for this character, so the 0 comes from the missing column
  // name and not from missing data.
  EXPECT_EQ(get_u32(a + CDEF_LINES + 44), 0u);
}

TEST_F(CueTest, RefusedImagesRegisterNothing) {
  ASSERT_EQ(load_cues({{.id = 1}}), 1u);
  const u32 array = get_u32(CUE_DEF_ARRAY);
  // A wrong signature.
  ImageBuilder b;
  b.row().cellf(col(CUE_COL_ID), 2.0f);
  put_bytes(tables_test::IMAGE2, b.bytes());
  // The image is valid but for its first byte, so the refusal can come from the signature alone.
  put_u8(tables_test::IMAGE2, 'X');
  EXPECT_EQ(call<u32>(CUE_DEFS_LOAD_ENTRY, tables_test::IMAGE2), 0u);
  // A line-list text outside the image's memory.
  ImageBuilder far;
  // Signature and id are good here. The cell holds a text address far outside the image, which has
  // to be caught before anything is registered.
  far.row().cellf(col(CUE_COL_ID), 2.0f).cell(col(LINE_COLUMN_NAMES + 8 * 3), 0x7ffffff0);
  EXPECT_EQ(call<u32>(CUE_DEFS_LOAD_ENTRY, plant(far, tables_test::IMAGE2)), 0u);
  EXPECT_EQ(get_u32(CUE_DEF_ARRAY), array);
  EXPECT_EQ(slot_word(CUE_CATEGORY, TSLOT_IMAGE), tables_test::IMAGE);
  // A refused load still changes this word, while the record array and the table slot stay with
  // the earlier image. The image word therefore need not belong to the records in use.
  EXPECT_EQ(get_u32(CUE_DEF_IMAGE), tables_test::IMAGE2) << "the image word takes any image";
}

TEST_F(CueTest, RecordsInitBuildsTheArrayAndResetsTheModule) {
  // Two rows with distant ids: the record array has a fixed 74 entries whatever the number of
  // rows, and 73 is the last of them.
  ASSERT_EQ(load_cues({{.id = 3}, {.id = 73}}), 1u);
  for (u32 g : {CUEQ_COUNT, CUE_PLAYING_HANDLE, CUE_CLOCK, CUE_LAST_START}) put_u32(g, 0x1234);
  const u32 heap_before = heap_used();
  cue_records_init(ctx);
  const u32 records = get_u32(CUEQ_RECORDS);
  // A 16-byte header and the records, rounded up to 16: 16 + 74 * 412 = 30504, which takes 30512
  // bytes of heap.
  EXPECT_EQ(heap_used() - heap_before, (16 + 74 * 412 + 15) / 16 * 16);
  const u32 block = records - 16;
  EXPECT_EQ(get_u32(block), 412u);
  EXPECT_EQ(get_u32(block + 4), 74u);
  EXPECT_EQ(get_u32(block + 8), 0u);
  const u32 defs = get_u32(CUE_DEF_ARRAY);
  for (s32 i = 0; i < 74; ++i) {
    const u32 r = records + 412 * u32(i);
    // Records are indexed by cue id but definitions by row, so record 3 points to the first
    // definition and record 73 to the second. The other records have no definition.
    const u32 want = i == 3 ? defs : i == 73 ? defs + CDEF_BYTES : 0;
    EXPECT_EQ(get_u32(r + CREC_DEF), want) << i;
    EXPECT_EQ(get_u8(r + CREC_ENABLED), 0u);
    // These are the bits of the lowest finite float. Measured from there the elapsed time is huge,
    // so a cue that has not played yet passes its repeat interval.
    EXPECT_EQ(get_u32(r + CREC_LAST_PLAYED), 0xff7fffffu);
    EXPECT_EQ(get_u32(r + CREC_LAST_REQUESTED), 0xff7fffffu);
    u32 sum = 0;
    // Unsigned bytes cannot cancel out, so a sum of 0 proves that each counter and play count is
    // 0.
    for (u32 k = CREC_COUNTERS; k < CREC_BYTES; ++k) sum += get_u8(r + k);
    EXPECT_EQ(sum, 0u) << i;
  }
  EXPECT_EQ(get_u8(CUEQ_ENABLED), 1u);
  for (u32 g : {CUEQ_COUNT, CUE_PLAYING_HANDLE, CUE_CLOCK, CUE_LAST_START}) EXPECT_EQ(get_u32(g), 0u);

  // Without heap for them the module stays off and without records.
  put_u32(tables_test::HEAP_FREE_WORD, 0x100);
  cue_records_init(ctx);
  EXPECT_EQ(get_u32(CUEQ_RECORDS), 0u);
  EXPECT_EQ(get_u8(CUEQ_ENABLED), 0u);
  cue_enable(ctx);
  cue_request(ctx, speaker(0, {0, 0, 0, 1}, 1, 0), 3);
  EXPECT_EQ(get_u32(CUEQ_COUNT), 0u);
}

// ---- requests ----

TEST_F(CueTest, ARequestQueuesOneLineAndCountsIt) {
  // The bank has no event 5, so the list comes down to events 3 and 9 at places 0 and 1.
  start({{.id = 5, .lines = {{2, "3, 5 9"}}}});
  const u32 s = speaker(0, {1, 2, 3, 1}, 1, 2);
  put_u8(s + LO_F494, 4);  // asks for the alive check
  const f32 clock = get_f32(CUE_CLOCK);
  cue_request(ctx, s, 5);
  const auto q = queue();
  ASSERT_EQ(q.size(), 1u);
  // Both lines are unplayed and equally likely to be picked, so the test takes either and checks
  // the rest against the one chosen.
  EXPECT_TRUE(q[0].event == 3 || q[0].event == 9) << q[0].event;
  EXPECT_EQ(q[0], (Queued{s, 1, 99, q[0].event, 5}));
  EXPECT_EQ(get_f32(rec(5) + CREC_LAST_PLAYED), clock);
  EXPECT_EQ(get_f32(rec(5) + CREC_LAST_REQUESTED), clock);
  EXPECT_EQ(plays(5, 2), 1u);
  // Counters go by the place among the kept lines, not by event number or place in the text: 9 is
  // third in the text but counts at place 1.
  EXPECT_EQ(counter(5, 2, q[0].event == 3 ? 0 : 1), 1u);
  EXPECT_EQ(counter(5, 2, q[0].event == 3 ? 1 : 0), 0u);
}

TEST_F(CueTest, IgnoredRequestsLeaveEverythingAlone) {
  // Cues 0 and 73 are the ends of the record array, next to the refused ids -1 and 74, so a
  // request that strayed into a neighbouring record would show in its request time.
  start({{.id = 0, .lines = {{0, "1"}}}, {.id = 73, .lines = {{0, "1"}}}});
  const u32 s = speaker(0, {0, 0, 0, 1}, 1, 0);
  struct Case {
    const char* what;
    u32 speaker;
    s32 cue;
    bool enabled;
  };
  const Case cases[] = {{"cue 74", s, 74, true}, {"cue -1", s, -1, true},
                        {"no speaker", 0, 0, true}, {"module off", s, 0, false}};
  for (const Case& k : cases) {
    put_u8(CUEQ_ENABLED, k.enabled ? 1 : 0);
    cue_request(ctx, k.speaker, k.cue);
    EXPECT_EQ(get_u32(CUEQ_COUNT), 0u) << k.what;
    for (s32 i : {0, 73}) {
      EXPECT_EQ(get_u32(rec(i) + CREC_LAST_REQUESTED), 0xff7fffffu) << k.what;
    }
  }
  // Busy: a line playing or waiting. Only the request time changes.
  put_u8(CUEQ_ENABLED, 1);
  put_f32(CUE_CLOCK, 30.0f);
  // A made-up handle is enough, because the request just needs it to be nonzero. It is not a real
  // sound, so it is cleared again and no frame step runs while it is set.
  put_u32(CUE_PLAYING_HANDLE, 0x1234);
  cue_request(ctx, s, 0);
  EXPECT_EQ(get_f32(rec(0) + CREC_LAST_REQUESTED), 30.0f);
  put_u32(CUE_PLAYING_HANDLE, 0);
  // The queue takes cue 74 although no record has that number. The waiting entry then makes the
  // module busy without touching the records of the cues under test.
  cue_enqueue(ctx, s, 10, 11, 74);
  put_f32(CUE_CLOCK, 31.0f);
  cue_request(ctx, s, 0);
  EXPECT_EQ(get_f32(rec(0) + CREC_LAST_REQUESTED), 31.0f);
  EXPECT_EQ(get_u32(CUEQ_COUNT), 1u);
  EXPECT_EQ(get_u32(rec(0) + CREC_LAST_PLAYED), 0xff7fffffu);
  EXPECT_EQ(plays(0, 0), 0u);
}

TEST_F(CueTest, FiveSecondsBetweenStarts) {
  start({{.id = 1, .lines = {{0, "1"}}}});
  const u32 s = speaker(0, {0, 0, 0, 1}, 1, 0);
  put_f32(CUE_CLOCK, 20.0f);
  put_f32(CUE_LAST_START, 15.1f);  // 4.9 seconds ago
  cue_request(ctx, s, 1);
  cue_request(ctx, s, 1);
  EXPECT_EQ(get_u32(CUEQ_COUNT), 0u);
  // 20 - 15 is exactly 5 seconds, and that is enough: the limit itself passes. The refused
  // requests at the same clock do no harm, as this cue has no quiet time.
  put_f32(CUE_LAST_START, 15.0f);
  cue_request(ctx, s, 1);
  EXPECT_EQ(get_u32(CUEQ_COUNT), 1u);
}

TEST_F(CueTest, RepeatIntervalCountsTheLinkedCueToo) {
  start({{.id = 1, .lines = {{0, "1"}}, .interval = 3.0f, .linked = 2},
         {.id = 2, .lines = {{0, "2"}}}});
  const u32 s = speaker(0, {0, 0, 0, 1}, 1, 0);
  put_f32(CUE_CLOCK, 20.0f);
  struct Case {
    f32 own, linked;
    bool heard;
  };
  // At clock 20 with an interval of 3: first the cue itself played 2.5 seconds ago, then the
  // linked cue did, and last both are exactly 3 seconds old, which passes. The interval is that of
  // the requested cue; cue 2 has none of its own.
  const Case cases[] = {{17.5f, 0.0f, false}, {17.0f, 17.5f, false}, {17.0f, 17.0f, true}};
  for (const Case& k : cases) {
    // A line left waiting would refuse the next request as busy. No frame step runs here, so the
    // last start stays at 0 and the interval alone decides.
    clear_queue();
    put_f32(rec(1) + CREC_LAST_PLAYED, k.own);
    put_f32(rec(2) + CREC_LAST_PLAYED, k.linked);
    cue_request(ctx, s, 1);
    EXPECT_EQ(get_u32(CUEQ_COUNT), k.heard ? 1u : 0u) << k.own << " " << k.linked;
  }
  EXPECT_EQ(get_f32(rec(1) + CREC_LAST_PLAYED), 20.0f);
}

TEST_F(CueTest, QuietTimeHearsACueOnlyThroughARedirect) {
  start({{.id = 1, .lines = {{0, "1"}}, .quiet = 1.0f},
         {.id = 2, .lines = {{0, "2"}}, .redirect = 1}});
  const u32 s = speaker(0, {0, 0, 0, 1}, 1, 0);
  const u32 ally = speaker(1, {3, 0, 0, 1}, 1, 4);
  // The redirect of cue 2 needs an ally within its radius, here the default of 20; without these
  // bodies cue 2 would be spoken as itself.
  bodies({s, ally});
  for (int i = 0; i < 3; ++i) {
    // Ten seconds between requests are no help: a direct request counts as the cue's latest one,
    // so the quiet time of 1 second has not passed.
    put_f32(CUE_CLOCK, get_f32(CUE_CLOCK) + 10.0f);
    cue_request(ctx, s, 1);
    EXPECT_EQ(get_u32(CUEQ_COUNT), 0u) << "asked itself: never heard";
  }
  // Asked through cue 2 more than a second after its own last request: heard as cue 1.
  put_f32(CUE_CLOCK, get_f32(CUE_CLOCK) + 1.5f);
  cue_request(ctx, s, 2);
  ASSERT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue()[0], (Queued{s, 0, 99, 1, 1}));
  EXPECT_EQ(get_f32(rec(1) + CREC_LAST_PLAYED), get_f32(CUE_CLOCK));
  // The play time goes to the cue that is spoken. Cue 2, which was asked for, keeps its start
  // value, so its own interval does not begin.
  EXPECT_EQ(get_u32(rec(2) + CREC_LAST_PLAYED), 0xff7fffffu);
}

TEST_F(CueTest, NeedsAllyAndRedirectFollowTheNearestAlly) {
  start({{.id = 1, .lines = {{0, "1"}}, .ally_radius = 5.0f, .needs_ally = true},
         {.id = 2, .lines = {{0, "2"}}, .interval = 4.0f, .ally_radius = 5.0f, .redirect = 3},
         {.id = 3, .lines = {{0, "3"}}}});
  const u32 s = speaker(0, {0, 0, 0, 1}, 1, 0);
  const u32 ally = speaker(1, {8, 0, 0, 1}, 1, 4);
  bodies({s, ally});
  cue_request(ctx, s, 1);
  EXPECT_EQ(get_u32(CUEQ_COUNT), 0u) << "no ally within 5";
  cue_request(ctx, s, 2);
  ASSERT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue()[0].cue, 2) << "no ally: not redirected";
  clear_queue();
  put_vec4(ally + GOBJ_POSITION, {4, 0, 0, 1});
  // The helper copies each owner's position into its body, so the bodies have to be rebuilt after
  // the ally moves from 8 to 4.
  bodies({s, ally});
  cue_request(ctx, s, 1);
  ASSERT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue()[0].cue, 1);
  clear_queue();
  cue_request(ctx, s, 2);
  // Cue 3 has no interval, so the refusal comes from cue 2: the requested cue's interval is
  // checked even when an ally would redirect it.
  EXPECT_EQ(get_u32(CUEQ_COUNT), 0u) << "cue 2 played within its interval";
  put_f32(CUE_CLOCK, get_f32(CUE_CLOCK) + 4.0f);
  cue_request(ctx, s, 2);
  ASSERT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue()[0], (Queued{s, 0, 99, 3, 3}));
}

TEST_F(CueTest, FollowUpSpokenByTheNearestAlly) {
  start({{.id = 1, .lines = {{0, "1"}}, .interval = 10.0f, .follow_radius = 6.0f, .follow = 2},
         {.id = 2, .lines = {{3, "7 8"}}, .interval = 2.0f},
         {.id = 4, .lines = {{0, "4"}}, .interval = 10.0f, .follow = 2, .follow_always = true}});
  const u32 s = speaker(0, {0, 0, 0, 1}, 1, 0);
  const u32 near = speaker(1, {2, 2, 0, 1}, 1, 3);
  const u32 far = speaker(2, {5, 0, 0, 1}, 1, 3);
  const u32 enemy = speaker(3, {1, 0, 0, 1}, 2, 3);
  // The nearest ally, about 2.8 away, comes last in the chain, after one at 5 and an enemy at 1.
  // Taking the first body, or the nearest of any side, would fail.
  bodies({s, far, enemy, near});
  const f32 clock = get_f32(CUE_CLOCK);
  cue_request(ctx, s, 1);
  auto q = queue();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0], (Queued{s, 0, 99, 1, 1}));
  EXPECT_EQ(q[1].speaker, near);
  EXPECT_EQ(q[1].cue, 2);
  EXPECT_TRUE(q[1].event == 7 || q[1].event == 8);
  EXPECT_EQ(plays(2, 3), 1u);
  EXPECT_EQ(get_u32(rec(2) + CREC_LAST_PLAYED), 0xff7fffffu) << "the follow-up keeps its time";

  // Refused by its interval, the primary takes no follow-up unless the cue says always.
  clear_queue();
  put_f32(CUE_CLOCK, clock + 1.0f);
  cue_request(ctx, s, 1);
  EXPECT_EQ(get_u32(CUEQ_COUNT), 0u);
  // Cue 4 is marked as played just now, so its interval refuses it and the follow-up goes out
  // alone. Cue 2 was spoken one second ago with an interval of 2, but passes because a follow-up
  // does not store its play time.
  put_f32(rec(4) + CREC_LAST_PLAYED, clock + 1.0f);
  cue_request(ctx, s, 4);
  q = queue();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].speaker, near);
  EXPECT_EQ(q[0].cue, 2);
  // The follow-up's own interval: 2 seconds since it last played.
  clear_queue();
  put_f32(rec(2) + CREC_LAST_PLAYED, clock);
  cue_request(ctx, s, 4);
  EXPECT_EQ(get_u32(CUEQ_COUNT), 0u);
}

// ---- lines ----

TEST_F(CueTest, LineListsKeepTheEventsTheBankHas) {
  constexpr u32 TEXT = 0x790000, OUT = 0x790100;
  struct Case {
    const char* text;
    s32 max;
    std::vector<s32> want;
  };
  // Repeated events are kept as separate places, as the last case shows, and a list with no event
  // in the bank gives no lines.
  const Case cases[] = {{"3, 5, 9", 32, {3, 9}},     {"3,5,9", 1, {3}},
                        {"", 32, {}},                 {"5 , 50", 32, {}},
                        {"0 1 2 3 4 6 7 8 9 20 0 1", 32, {0, 1, 2, 3, 4, 6, 7, 8, 9, 20, 0, 1}}};
  for (const Case& k : cases) {
    put_string(TEXT, k.text);
    const s32 n = cue_parse_lines(ctx, TEXT, OUT, k.max);
    std::vector<s32> got;
    for (s32 i = 0; i < n; ++i) got.push_back(s32(get_u32(OUT + 4 * u32(i))));
    EXPECT_EQ(got, k.want) << k.text;
  }
  // A text longer than 255 characters is read up to there.
  std::string longer(250, ' ');
  // The first 255 characters hold 250 spaces and "1 2 3", so the 4, at index 256, is cut off.
  longer += "1 2 3 4";
  put_string(TEXT, longer);
  EXPECT_EQ(cue_parse_lines(ctx, TEXT, OUT, 32), 3);
}

TEST_F(CueTest, TheLeastPlayedLinesAreChosen) {
  start({{.id = 6, .lines = {{1, "0 1 2"}}}});
  const u32 s = speaker(0, {0, 0, 0, 1}, 1, 1);
  constexpr u32 OUT = 0x790200;
  // Each character has 32 counters, so this is place 0 of character 1: event 0 has one play and
  // events 1 and 2 have none.
  put_u8(rec(6) + CREC_COUNTERS + 32 + 0, 1);
  std::set<u32> picked;
  for (u32 seed = 1; seed <= 40; ++seed) {
    srand(ctx, seed);
    // The seed varies the pick among the least played lines, while the chance draw is fixed apart
    // from it. Choosing counts nothing, or these forty calls would shift the counters.
    next_draw(0.0);
    ASSERT_EQ(cue_choose_line(ctx, s, 6, OUT), 1u);
    picked.insert(get_u32(OUT));
  }
  EXPECT_EQ(picked, (std::set<u32>{1, 2}));
  // Counting moves the choice: line 1 played once more leaves line 2 alone.
  cue_count_play(ctx, s, 6, 1);
  EXPECT_EQ(counter(6, 1, 1), 1u);
  EXPECT_EQ(plays(6, 1), 1u);
  for (u32 seed = 1; seed <= 10; ++seed) {
    srand(ctx, seed);
    next_draw(0.0);
    ASSERT_EQ(cue_choose_line(ctx, s, 6, OUT), 1u);
    EXPECT_EQ(get_u32(OUT), 2u);
  }
}

TEST_F(CueTest, ChoiceRefusals) {
  // Where a choice can succeed, the event has the number of its cue, so the loop below can compare
  // the result with the cue. Cue 4 lists only event 5, which the bank lacks, and cue 5 has no
  // definition.
  start({{.id = 1, .lines = {{0, "1"}}, .limit = 2, .chance = 50},
         {.id = 2, .lines = {{0, "2"}}, .chance = 0},
         {.id = 3, .lines = {{0, "3"}}, .chance = 100},
         {.id = 4, .lines = {{0, "5"}}},
         {.id = 7, .lines = {{1, "7"}}}});
  constexpr u32 OUT = 0x790200;
  const u32 s = speaker(0, {0, 0, 0, 1}, 1, 0);
  struct Case {
    const char* what;
    u32 speaker;
    s32 cue;
    double draw;
    u32 want;
  };
  const u32 none = speaker(1, {0, 0, 0, 1}, 1, -2);
  const u32 twelve = speaker(2, {0, 0, 0, 1}, 1, 12);
  const u32 negative = speaker(3, {0, 0, 0, 1}, 1, -1);
  // The draw must be below the chance: 0.49 passes 50 percent and 0.5 does not. So chance 0 fails
  // even on a draw of 0, and chance 100 passes on the highest draws.
  const Case cases[] = {
      {"chance 50, draw 0.49", s, 1, 0.49, 1},  {"chance 50, draw 0.5", s, 1, 0.5, 0},
      {"chance 0", s, 2, 0.0, 0},               {"chance 100", s, 3, 0.9999999, 1},
      {"no line in the bank", s, 4, 0.0, 0},    {"no list for the character", s, 7, 0.0, 0},
      {"no definition record", none, 1, 0.0, 0}, {"character 12", twelve, 1, 0.0, 0},
      {"character -1", negative, 1, 0.0, 0},    {"no definition", s, 5, 0.0, 0},
  };
  for (const Case& k : cases) {
    // A marker shows that a refusal leaves the output word unwritten.
    put_u32(OUT, 0xeeee);
    next_draw(k.draw);
    EXPECT_EQ(cue_choose_line(ctx, k.speaker, k.cue, OUT), k.want) << k.what;
    EXPECT_EQ(get_u32(OUT), k.want != 0 ? u32(k.cue) : 0xeeeeu) << k.what;
  }
  // The limit: two plays of the character end it; the cue's enabled byte switches it off.
  cue_count_play(ctx, s, 1, 1);
  next_draw(0.0);
  EXPECT_EQ(cue_choose_line(ctx, s, 1, OUT), 1u);
  cue_count_play(ctx, s, 1, 1);
  next_draw(0.0);
  EXPECT_EQ(cue_choose_line(ctx, s, 1, OUT), 0u);
  next_draw(0.0);
  put_u8(rec(3) + CREC_ENABLED, 0);
  EXPECT_EQ(cue_choose_line(ctx, s, 3, OUT), 0u);
}

TEST_F(CueTest, PlayCountsWrapAndFollowTheLinesPlace) {
  start({{.id = 1, .lines = {{0, "9 5 1 9"}}}});
  const u32 s = speaker(0, {0, 0, 0, 1}, 1, 0);
  put_u8(rec(1) + CREC_PLAYS, 255);
  cue_count_play(ctx, s, 1, 9);
  // Event 9 is in the list twice, yet the play count rises once per call: from 255 a second step
  // would have left 1.
  EXPECT_EQ(plays(1, 0), 0u) << "the byte wraps";
  // Places among the lines the bank has (5 is not one): 9 at 0 and 2.
  EXPECT_EQ(counter(1, 0, 0), 1u);
  EXPECT_EQ(counter(1, 0, 1), 0u);
  EXPECT_EQ(counter(1, 0, 2), 1u);
}

// ---- allies ----

TEST_F(CueTest, TheNearestAllyOfTheSameSide) {
  const u32 s = speaker(0, {0, 0, 0, 1}, 1, 0);
  const u32 a = speaker(1, {3, 0, 0, 1}, 1, 1);
  const u32 b = speaker(2, {0, 3, 0, 1}, 1, 2);        // as near as a: a stays
  const u32 c = speaker(3, {1, 0, 0, 1}, 2, 2);        // other side
  const u32 d = speaker(4, {1, 1, 0, 1}, 1, -1);       // no lines
  const u32 e = speaker(5, {0, 1, 0, 1}, 1, -2);       // no definition
  const u32 f = speaker(6, {0, 0, 1, 1}, 1, 2);        // nearest, above
  const u32 g = speaker(7, {30, 0, 0, 1}, 1, 2);       // out of the radius
  // The speaker's own body is in the chain at distance 0 and must be skipped. The search works
  // without loaded definitions, as it needs just the bodies and their owners' records.
  bodies({s, c, d, e, a, b, g});
  EXPECT_EQ(cue_find_ally(ctx, s, 10.0f), a);
  bodies({s, c, d, e, a, b, g, f});
  EXPECT_EQ(cue_find_ally(ctx, s, 10.0f), f);
  bodies({s, c, d, e, g});
  EXPECT_EQ(cue_find_ally(ctx, s, 10.0f), 0u);
  EXPECT_EQ(cue_find_ally(ctx, s, 40.0f), g);
  EXPECT_EQ(cue_find_ally(ctx, d, 40.0f), 0u) << "a speaker without lines has no allies";
}

// ---- the queue and the frame step ----

TEST_F(CueTest, TheQueueHoldsEightLines) {
  // An empty definition table still loads and switches the module on. The queue takes bank, event
  // and cue as given, so no definitions are needed.
  start({});
  const u32 s = speaker(0, {0, 0, 0, 1}, 1, 0);
  const u32 plain = speaker(1, {0, 0, 0, 1}, 1, 0, OTHER_CLASS);
  put_u8(plain + LO_F494, 4);
  for (s32 i = 0; i < 8; ++i) EXPECT_EQ(cue_enqueue(ctx, i % 2 ? plain : s, 10, i, 74), 1u);
  EXPECT_EQ(cue_enqueue(ctx, s, 10, 8, 74), 0u);
  ASSERT_EQ(queue().size(), 8u);
  EXPECT_EQ(queue()[1], (Queued{plain, 0, 10, 1, 74})) << "not a large object: no alive check";
  clear_queue();
  cue_disable(ctx);
  EXPECT_EQ(cue_enqueue(ctx, s, 10, 8, 74), 0u);
}

TEST_F(CueTest, TheFrameStepPlaysTheQueueInOrder) {
  start({});
  const u32 s = speaker(0, {1, 2, 3, 1}, 1, 0);
  cue_enqueue(ctx, s, 99, 2, 1);
  cue_enqueue(ctx, s, 99, 3, 2);
  const f32 clock = get_f32(CUE_CLOCK);
  cue_tick(ctx, 0.25f);
  EXPECT_EQ(get_f32(CUE_CLOCK), clock + 0.25f);
  const u32 h = get_u32(CUE_PLAYING_HANDLE);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(get_u32(h + SI_EVENT), event_at(get_u32(sound_bank_find(ctx, SOUND_MANAGER, 99) + SBK_IMAGE), 2));
  EXPECT_NE(flags(h) & SIF_KEYED_ON, 0u) << "started";
  // The clock moves before the line starts, so the start time already includes this frame's 0.25
  // seconds.
  EXPECT_EQ(get_f32(CUE_LAST_START), clock + 0.25f);
  EXPECT_EQ(get_u32(CUE_PLAYING + CUEQ_EVENT), 2u);
  ASSERT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue()[0].event, 3);
  // Still playing: the queue waits.
  cue_tick(ctx, 0.25f);
  EXPECT_EQ(get_u32(CUEQ_COUNT), 1u);
  EXPECT_EQ(get_u32(CUE_PLAYING_HANDLE), h);
  // Ended: released, and the next line starts in the same frame.
  put_u8(h + SI_FLAGS, u8(flags(h) | SIF_IDLE));
  cue_tick(ctx, 0.25f);
  EXPECT_EQ(get_u32(CUEQ_COUNT), 0u);
  EXPECT_EQ(get_u32(CUE_PLAYING + CUEQ_EVENT), 3u);
  EXPECT_NE(get_u32(CUE_PLAYING_HANDLE), 0u);
  // The second line starts 0.5 seconds after the first: the five-second gap holds back requests,
  // not lines already in the queue.
  EXPECT_EQ(get_f32(CUE_LAST_START), clock + 0.75f);
}

TEST_F(CueTest, APositionalLineFollowsItsSpeaker) {
  start({});
  const u32 s = speaker(0, {1, 2, 3, 1}, 1, 0);
  cue_enqueue(ctx, s, 99, s32(POSITIONAL_EVENT), 1);
  cue_tick(ctx, 0.1f);
  const u32 h = get_u32(CUE_PLAYING_HANDLE);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(get_vec4(CUE_LAST_POSITION), (test::Vec4{1, 2, 3, 1}));
  EXPECT_EQ(get_vec4(h + SI_POSITION), (test::Vec4{1, 2, 3, 1}));
  // Unchanged: nothing is sent (the marker stays).
  put_vec4(h + SI_POSITION, {9, 9, 9, 9});
  cue_tick(ctx, 0.1f);
  EXPECT_EQ(get_vec4(h + SI_POSITION), (test::Vec4{9, 9, 9, 9}));
  put_vec4(s + GOBJ_POSITION, {1, 2, 4, 1});
  cue_tick(ctx, 0.1f);
  EXPECT_EQ(get_vec4(h + SI_POSITION)[2], 4.0f);
  EXPECT_EQ(get_vec4(CUE_LAST_POSITION), (test::Vec4{1, 2, 4, 1}));
  // A speaker that left the spawn table keeps its sound where it was.
  put_u8(s + LO_F494, 4);
  // The flag is normally taken from the speaker when the line is queued. This line was queued
  // before the speaker had it, so the playing entry is changed as well.
  put_u8(CUE_PLAYING + CUEQ_CHECK_ALIVE, 1);
  put_vec4(s + GOBJ_POSITION, {5, 5, 5, 1});
  cue_tick(ctx, 0.1f);
  EXPECT_EQ(get_vec4(CUE_LAST_POSITION), (test::Vec4{1, 2, 4, 1}));
  put_u32(SPAWNT_ENTRIES, SPAWN_ENTRIES);
  put_u32(SPAWNT_COUNT, 1);
  // The entry names the speaker and carries serial 7, which matches the object's own. The sound
  // then follows again, so losing the speaker for a frame is not final.
  put_words(SPAWN_ENTRIES, {s, 0, 0, 7});
  put_u16(s + ST2_LOBJ_SERIAL16, 7);
  cue_tick(ctx, 0.1f);
  EXPECT_EQ(get_vec4(CUE_LAST_POSITION), (test::Vec4{5, 5, 5, 1}));
}

TEST_F(CueTest, LinesThatCannotPlayAreConsumed) {
  start({});
  const u32 gone = speaker(0, {0, 0, 0, 1}, 1, 0);
  put_u8(gone + LO_F494, 4);
  const u32 s = speaker(1, {0, 0, 0, 1}, 1, 0);
  // Queueing checks neither spawn table, event nor bank; the frame step finds out. Each step drops
  // one bad line and starts nothing else, so three frames pass before the good line is at the
  // front.
  cue_enqueue(ctx, gone, 99, 1, 1);  // not in the spawn table
  cue_enqueue(ctx, s, 99, 5, 1);     // no such event
  cue_enqueue(ctx, s, 98, 1, 1);     // no such bank
  cue_enqueue(ctx, s, 99, 1, 1);
  for (u32 left : {3u, 2u, 1u}) {
    cue_tick(ctx, 0.1f);
    EXPECT_EQ(get_u32(CUEQ_COUNT), left);
    EXPECT_EQ(get_u32(CUE_PLAYING_HANDLE), 0u);
  }
  // The module off: a waiting line does not start.
  cue_disable(ctx);
  cue_enqueue(ctx, s, 99, 1, 1);
  EXPECT_EQ(get_u32(CUEQ_COUNT), 0u);
  // Switched off, the queue takes no lines, so the count is set by hand to show that the frame
  // step leaves a waiting line alone.
  put_u32(CUEQ_COUNT, 1);
  cue_tick(ctx, 0.1f);
  EXPECT_EQ(get_u32(CUEQ_COUNT), 1u);
  EXPECT_EQ(get_u32(CUE_PLAYING_HANDLE), 0u);
}

TEST_F(CueTest, DisableStopsThePlayingLineAndEnableOnlySwitchesOn) {
  start({{.id = 1, .lines = {{0, "1"}}}});
  const u32 s = speaker(0, {0, 0, 0, 1}, 1, 0);
  cue_request(ctx, s, 1);
  // With one line playing and one waiting, the disable below has a handle, a queue count, a clock
  // and a start time to clear.
  cue_enqueue(ctx, s, 99, 2, 74);
  cue_tick(ctx, 0.5f);
  const u32 h = get_u32(CUE_PLAYING_HANDLE);
  ASSERT_NE(h, 0u);
  const u32 played = get_u32(rec(1) + CREC_LAST_PLAYED);
  // Earlier sound commands are dropped, so those found below come from the disable.
  clear_cmds();
  cue_disable(ctx);
  EXPECT_FALSE(cmds().empty()) << "the sound is stopped";
  EXPECT_EQ(flags(h) & SIF_RELEASED, 0u) << "stopped, not released";
  for (u32 g : {CUEQ_COUNT, CUE_PLAYING_HANDLE, CUE_CLOCK, CUE_LAST_START}) EXPECT_EQ(get_u32(g), 0u);
  EXPECT_EQ(get_u8(CUEQ_ENABLED), 0u);
  // Play times in the records outlive a disable, unlike the clock; cue_records_init is what resets
  // them.
  EXPECT_EQ(get_u32(rec(1) + CREC_LAST_PLAYED), played);
  put_f32(CUE_CLOCK, 3.0f);
  cue_enable(ctx);
  EXPECT_EQ(get_u8(CUEQ_ENABLED), 1u);
  EXPECT_EQ(get_f32(CUE_CLOCK), 3.0f);
}

}  // namespace cue_test
