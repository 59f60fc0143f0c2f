// The sound-cue script natives through a loaded script image: registration by name, the enabled
// byte of one cue record, requests only for large objects (seen by the module's request stamping
// the cue's record), lines queued directly with the script's cue index, and the bank test.
#include "guest/script_types_5/cue_natives.h"
#include "guest/small_systems/cue_module.h"
#include "tests/guest/script_natives/natives_fixture.h"

namespace cue_natives_test {

using namespace guest;
using natives_test::CONTROLLED;
using natives_test::LARGE;

// Calls the cue natives by their script names and checks what they leave in guest memory: the
// record table planted at this address and the module's line queue with its count. The fixture
// binds the names, points the module at the table, switches it on and empties the queue. Cases in
// one test share that memory, so they either reset it or compare it with a snapshot taken just
// before the call.
constexpr u32 RECORDS = 0x7a0000;

class CueNatives : public natives_test::NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    // The two numbers after each script name agree with the calls below: CueLine takes three
    // arguments and gives no result, CueBank takes one and gives one.
    setup({{CUEN_NAMES[0], CUEN_ENTRIES[0], "CueOn", 2, 0},
           {CUEN_NAMES[1], CUEN_ENTRIES[1], "CueAsk", 2, 0},
           {CUEN_NAMES[2], CUEN_ENTRIES[2], "CueLine", 3, 0},
           {CUEN_NAMES[3], CUEN_ENTRIES[3], "CueBank", 1, 1}},
          0x2df370);
    put_u32(CUEQ_RECORDS, RECORDS);
    put_u8(CUEQ_ENABLED, 1);
    put_u32(CUEQ_COUNT, 0);
  }
  u8 enabled(u32 cue) { return get_u8(RECORDS + CUEQ_RECORD_BYTES * cue + CUEQ_RECORD_ENABLED); }
  u32 entry(u32 n) const { return CUEQ_QUEUE + CUEQ_ENTRY_BYTES * n; }
  // The cues whose record the module's request stamped with the clock.
  std::vector<u32> requested() {
    // The exact float comparison works because the test stores 42 as the clock and clears the
    // stamps before each request.
    std::vector<u32> out;
    for (u32 i = 0; i < CUEQ_CUES; ++i)
      if (get_f32(RECORDS + CREC_BYTES * i + CREC_LAST_REQUESTED) == 42.0f) out.push_back(i);
    return out;
  }
};

TEST_F(CueNatives, RegistrationBindsEveryNative) { expect_bound(); }

TEST_F(CueNatives, SetEnabledWritesOnlyCuesInRange) {
  struct Case {
    s32 cue;
    u32 on;
    s32 changed;  // the record whose byte becomes `on`; -1 none
  };
  // 73 is the last cue accepted and 74 the first refused. The value 7 must be stored as 1, since
  // any nonzero argument means on.
  const Case cases[] = {{0, 1, 0}, {73, 1, 73}, {73, 0, 73}, {74, 1, -1}, {-1, 1, -1}, {5, 7, 5}};
  for (const Case& k : cases) {
    std::vector<u8> before;
    // The loop runs one record past the table, so a write for cue 74 would be noticed. Earlier
    // cases leave their bytes set, which is why the snapshot is taken anew each time.
    for (u32 i = 0; i <= CUEQ_CUES; ++i) before.push_back(enabled(i));
    run("CueOn", {u32(k.cue), k.on});
    for (u32 i = 0; i <= CUEQ_CUES; ++i) {
      const u8 want = s32(i) == k.changed ? u8(k.on != 0) : before[i];
      EXPECT_EQ(enabled(i), want) << "cue " << k.cue << " record " << i;
    }
  }
}

TEST_F(CueNatives, SetEnabledWithoutRecordsWritesNothing) {
  put_u32(CUEQ_RECORDS, 0);
  // With a record base of 0, cue 0's enabled byte would lie at this bare offset, so the marker
  // here catches a write through the null table.
  put_u8(CUEQ_RECORD_ENABLED, 0x5a);
  run("CueOn", {0, 1});
  EXPECT_EQ(get_u8(CUEQ_RECORD_ENABLED), 0x5a);
}

TEST_F(CueNatives, RequestsOnlyForLargeObjectsAndCuesInRange) {
  make(1, LARGE);
  make(2, CONTROLLED);  // a large object's subclass
  struct Case {
    u32 object;
    s32 cue;
    bool requested;
  };
  // Object 3 is not made large, so it is refused although it exists; cues 74 and -1 are refused
  // although object 1 is large.
  const Case cases[] = {{ref(1), 5, true},   {ref(2), 73, true}, {ref(3), 5, false},
                        {none_ref(), 5, false}, {ref(1), 74, false}, {ref(1), -1, false}};
  put_f32(CUE_CLOCK, 42.0f);
  for (const Case& k : cases) {
    // A stamp left by the previous case would otherwise count as a request.
    for (u32 i = 0; i < CUEQ_CUES; ++i) put_u32(RECORDS + CREC_BYTES * i + CREC_LAST_REQUESTED, 0);
    run("CueAsk", {k.object, u32(k.cue)});
    if (k.requested) {
      EXPECT_EQ(requested(), std::vector<u32>{u32(k.cue)}) << k.cue;
    } else {
      EXPECT_TRUE(requested().empty()) << k.cue;
    }
  }
}

TEST_F(CueNatives, QueuedLinesCarryTheScriptCueIndex) {
  const u32 large = make(1, LARGE);
  // Both speakers carry the same flag bit, so the differing alive bytes below can come only from
  // the kind of object.
  put_u8(large + CUEQ_SPEAKER_FLAGS, 0x04);
  put_u8(obj(3) + CUEQ_SPEAKER_FLAGS, 0x04);  // ignored: not a large object
  // Unlike a request, a line is queued for either kind of object, and entries fill in call order.
  run("CueLine", {ref(1), 10, 5});
  run("CueLine", {ref(3), 99, 12});
  ASSERT_EQ(get_u32(CUEQ_COUNT), 2u);
  struct Want {
    u32 speaker;
    u8 alive;
    u32 bank, event;
  };
  const Want want[] = {{large, 1, 10, 5}, {obj(3), 0, 99, 12}};
  for (u32 n = 0; n < 2; ++n) {
    EXPECT_EQ(get_u32(entry(n) + CUEQ_SPEAKER), want[n].speaker);
    EXPECT_EQ(get_u8(entry(n) + CUEQ_CHECK_ALIVE), want[n].alive);
    EXPECT_EQ(get_u32(entry(n) + CUEQ_BANK), want[n].bank);
    EXPECT_EQ(get_u32(entry(n) + CUEQ_EVENT), want[n].event);
    EXPECT_EQ(s32(get_u32(entry(n) + CUEQ_CUE)), CUEN_SCRIPT_CUE);
  }
}

TEST_F(CueNatives, LinesThatCannotQueueAreDropped) {
  struct Case {
    const char* what;
    u32 object;
    s32 bank, event;
    u8 module_on;
    u32 count;
  };
  const Case cases[] = {{"bank 0", ref(1), 0, 5, 1, 0},       {"event 0", ref(1), 10, 0, 1, 0},
                        {"negative bank", ref(1), -2, 5, 1, 0}, {"no object", none_ref(), 10, 5, 1, 0},
                        {"module off", ref(1), 10, 5, 0, 0},  {"queue full", ref(1), 10, 5, 1, 8}};
  for (const Case& k : cases) {
    put_u8(CUEQ_ENABLED, k.module_on);
    put_u32(CUEQ_COUNT, k.count);
    // The entry at the current count is where the next line would go. The marker shows that it
    // stays untouched, so a dropped line must leave both the count and the entry alone; with a
    // count of 8 it also guards the place behind a full queue.
    put_u32(entry(k.count) + CUEQ_SPEAKER, 0xfeed);
    run("CueLine", {k.object, u32(k.bank), u32(k.event)});
    EXPECT_EQ(get_u32(CUEQ_COUNT), k.count) << k.what;
    EXPECT_EQ(get_u32(entry(k.count) + CUEQ_SPEAKER), 0xfeedu) << k.what;
  }
}

TEST_F(CueNatives, OnlyBanks90And99AreCueBanks) {
  // The neighbours 98 and 100 rule out a range test, and -99 rules out comparing magnitudes.
  const std::pair<s32, u32> cases[] = {{90, 1}, {99, 1}, {98, 0}, {100, 0}, {0, 0}, {-99, 0}};
  for (auto [bank, want] : cases) EXPECT_EQ(run1("CueBank", {u32(bank)}), want) << bank;
}

}  // namespace cue_natives_test
