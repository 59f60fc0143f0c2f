/*
 * Checks how the two music channels queue track tables, walk command lists and cross-fade between
 * streams, and how streams ramp, close and are freed. Two steps do the work of a frame: the stream
 * step moves ramps, polls and frees, then the channel step reads stream status and position and
 * moves each channel through its states. A channel holds a current stream and a pre-opened next
 * one, and both steps share the records in the manager at M. The tests write status and position
 * into the stream records by hand, then look at the records and at the commands sent.
 */
#include "tests/guest/sound/sound_fixture.h"

namespace sound_test {
namespace channels_test {

constexpr u32 B = 0x1f02000, NAME = 0x1f03000, HOLDER = 0x1f03100;
// Guest entry points. The steps take the manager, and the operations from QUEUE to STOP take a
// channel number first. COMMAND_STEP takes the manager and the address of a channel record, so a
// test can run a single command without a whole frame.
constexpr u32 STREAMS_STEP = 0x268b80, CHANNELS_STEP = 0x2686d0;
constexpr u32 QUEUE = 0x267420, ADVANCE = 0x267470, PLAY = 0x2674c0, PLAY_NEXT = 0x267600;
constexpr u32 SET_VOLUME = 0x2676d0, PAUSE = 0x2677c0, RESUME = 0x267830, STOP = 0x2678d0;
constexpr u32 COMMAND_STEP = 0x26b7b0;

class Channels : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    stand_in_frame_routines();
    // Ramps advance by this time over their length, so a 32 ms fade moves by 0.5 a frame.
    put_f32(SOUND_FRAME_MS, 16.0f);
  }
  // Returns the address of the new stream record. Streams opened under the same name are still
  // separate records.
  u32 open(const std::string& name = "AMB") {
    put_string(NAME, name);
    return call<u32>(0x266f10, NAME, 0u);
  }
  // One frame of the stream and channel steps at a 16 ms time step.
  void frame() {
    // The streams go first, so the channel step sees ramps already moved by this frame.
    call<void>(STREAMS_STEP, M);
    call<void>(CHANNELS_STEP, M);
  }
  u32 ch0() { return sound_channel_at(M, 0); }
  s32 state() { return s32(get_u32(ch0() + SCH_STATE)); }
  // Channel 0 playing `current` (and pre-opened `next`), with the track set of `object`.
  void playing(u32 current, u32 next = 0, u32 object = 0) {
    // Without an object the old track set stays, which lets a test change the streams and keep the
    // tables.
    if (object != 0) put_u32(ch0() + SCH_TRACK_SET, get_u32(object + TRACK_OBJECT_SET));
    put_u32(ch0() + SCH_STATE, u32(SCH_PLAYING));
    put_u32(ch0() + SCH_CURRENT, current);
    put_u32(ch0() + SCH_NEXT, next);
  }
};

// A channel number past the two (as a script may give one) names no channel: each operation does
// nothing, and no memory where such a channel would lie is read or written.
TEST_F(Channels, ANumberPastTheTwoChannelsNamesNone) {
  // Every operation that takes a channel number is tried, with a number just past the end, one
  // that lies before the first record when taken as signed, and one far away.
  const u32 ops[] = {QUEUE, ADVANCE, PLAY, PLAY_NEXT, SET_VOLUME, PAUSE, RESUME, STOP};
  for (u32 n : {2u, 0xffffffffu, 0x8000u}) {
    const u32 at = sound_channel_at(M, n);
    for (u32 k = 0; k < SCH_BYTES; k += 4) put_u32(at + k, 0x5a5a5a5a);
    put_u32(at + SCH_TRACK_SET, B);  // a track set there would take any table index
    // Playing is a state in which most operations act, so only the check of the number can hold
    // them back.
    put_u32(at + SCH_STATE, u32(SCH_PLAYING));
    put_u32(B + TSET_COUNT, 8);
    for (u32 op : ops) {
      SCOPED_TRACE(testing::Message() << std::hex << op << " channel " << n);
      // One argument list serves all eight operations. Table index 1 is below the planted count of
      // 8, so the index gives no reason to refuse.
      call<u32>(op, n, 1u, 0u, 16.0f, 0.0f);
      // The whole record is compared, so a stray write to any field shows up. The two fields
      // planted separately are checked after the loop.
      for (u32 k = 0; k < SCH_BYTES; k += 4) {
        if (k != SCH_TRACK_SET && k != SCH_STATE) {
          EXPECT_EQ(get_u32(at + k), 0x5a5a5a5au) << k;
        }
      }
      EXPECT_EQ(get_u32(at + SCH_TRACK_SET), B);
      EXPECT_EQ(get_u32(at + SCH_STATE), u32(SCH_PLAYING));
    }
  }
}

TEST_F(Channels, StreamStepStopsAfterTheFadeAndFreesOnceStopped) {
  const u32 s = open();
  put_u16(s + SS_STATUS, 5);
  put_u32(HOLDER, s);
  // Fades to -96 dB over 32 ms and closes the stream when the ramp ends. The stream is handed over
  // through the word at HOLDER, not by its own address.
  call<void>(0x2672c0, HOLDER, 0u, 32.0f, 0.0f, -96.0f);
  std::vector<std::vector<u32>> sent;
  for (int f = 0; f < 5; ++f) {
    clear_cmds();
    call<void>(STREAMS_STEP, M);
    sent.push_back(subs());
  }
  // Progress 0.5, 1.0, then past 1.0 the ramp ends; the stop goes out once in the next frame;
  // polled every frame while the status is 5.
  EXPECT_EQ(sent, (std::vector<std::vector<u32>>{{16, 26}, {16, 26}, {16, 26}, {23, 26}, {26}}));
  EXPECT_EQ(get_f32(s + SS_LEVEL), -96.0f);
  // The close request is used up: it turns into the closing flag when the stop is sent.
  EXPECT_EQ(get_u8(s + SS_FLAGS) & (SSF_CLOSE_AFTER_RAMP | SSF_CLOSING), SSF_CLOSING);
  // A closing stream in one of these statuses is still busy. It is polled again and keeps its
  // record.
  for (s16 st : {3, 4, 5, 7}) {
    put_u16(s + SS_STATUS, u16(st));
    clear_cmds();
    call<void>(STREAMS_STEP, M);
    EXPECT_EQ(subs(), std::vector<u32>{26}) << "status " << st;
    EXPECT_EQ(get_u32(M + SM_STREAM_ACTIVE), 1u);
  }
  // In these statuses a closing stream is freed in the same step with command 12 and is not
  // polled. The 26 belongs to the first stream, which still has status 7 from the loop above.
  for (s16 st : {0, 1, 2, 6}) {
    const u32 t = open();
    put_u8(t + SS_FLAGS, SSF_CLOSING), put_u16(t + SS_STATUS, u16(st));
    clear_cmds();
    call<void>(STREAMS_STEP, M);
    EXPECT_EQ(subs(), (std::vector<u32>{26, 12})) << "status " << st << ": the first polled";
    EXPECT_EQ(get_u32(M + SM_STREAM_ACTIVE), 1u);
    EXPECT_EQ(sound_stream_at(M, 0), s);
  }
  // Two closing streams are both freed in one pass: the swapped-in entry is examined again.
  const u32 a = open(), b = open();
  put_u8(s + SS_FLAGS, SSF_CLOSING), put_u16(s + SS_STATUS, 0);
  // Status 3 would keep a merely closing stream alive, as seen above; the free-now flag overrides
  // it.
  put_u8(a + SS_FLAGS, SSF_FREE_NOW), put_u16(a + SS_STATUS, 3);
  put_u8(b + SS_FLAGS, SSF_CLOSING), put_u16(b + SS_STATUS, 6);
  call<void>(STREAMS_STEP, M);
  EXPECT_EQ(get_u32(M + SM_STREAM_ACTIVE), 0u);
  EXPECT_EQ(get_u32(M + SM_STREAM_FREE), SOUND_STREAM_COUNT);
}

TEST_F(Channels, PauseFadeCountsAsReachedWithinATenThousandthOfADecibel) {
  struct Case {
    // -30.00005 is 0.00005 dB from its target and counts as reached; -30.0002 is 0.0002 dB away
    // and does not.
    f32 level, target;
    bool paused;
  } cases[] = {{-30.00005f, -30.0f, true}, {-30.0002f, -30.0f, false}, {-10.0f, -10.0f, true}};
  for (const Case& k : cases) {
    // A fresh manager for each row, so that the stream of the row before is not polled or counted.
    sound_manager_init(ctx, M);
    const u32 s = open();
    put_f32(s + SS_LEVEL, k.level), put_f32(s + SS_RAMP_TARGET, k.target);
    playing(s);
    put_u32(ch0() + SCH_STATE, u32(SCH_PAUSING));
    clear_cmds();
    call<void>(CHANNELS_STEP, M);
    EXPECT_EQ(state(), k.paused ? SCH_PAUSED : SCH_PAUSING) << k.level;
    // On arrival the level is set to exactly the target, which removes the small remainder.
    EXPECT_EQ(get_f32(s + SS_LEVEL), k.paused ? k.target : k.level);
    EXPECT_EQ(subs(), k.paused ? std::vector<u32>{24} : std::vector<u32>{});
  }
  // Pausing without a stream waits.
  playing(0);
  put_u32(ch0() + SCH_STATE, u32(SCH_PAUSING));
  call<void>(CHANNELS_STEP, M);
  EXPECT_EQ(state(), SCH_PAUSING);
}

// Queue, start, switch, fade in, pre-open 2000 ms before the fade-out point, fade out, and the
// next command keyed on; the stream names come from the game's format.
TEST_F(Channels, AChannelPlaysItsCommandListWithCrossFades) {
  // This track fades in to -2 dB over 500 ms from position 100 ms, and out to -40 dB over 1000 ms
  // from 60000 ms.
  const u32 first = play_command(B + 0x200, {.number = 3, .level = -10, .in_db = -2,
                                              .in_ms = 500, .in_at = 100, .out_db = -40,
                                              .out_ms = 1000, .out_at = 60000});
  // The lead belongs to the track being opened and counts back from the fade-out point of the one
  // before: 60000 - 2000 = 58000.
  const u32 second = play_command(B + 0x240, {.number = 12, .level = -5, .in_db = -1, .lead = 2000});
  // The list is the second in its table and has id 9. The pending entry planted below picks it by
  // that id, not by position.
  const u32 list = command_list(B + 0x100, 9, {first, second});
  const u32 table = track_table(B + 0x80, {command_list(B + 0x140, 4, {}), list});
  const u32 object = track_object(B, {table});
  put_f32(ch0() + SCH_CHANNEL_DB, -1.0f);
  EXPECT_EQ(call<u32>(QUEUE, 0u, object, 0u), 1u);
  EXPECT_EQ(state(), SCH_QUEUED);
  put_u32(ch0() + SCH_PENDING_ENTRY, 9);  // as a stream marker would
  clear_cmds();
  frame();
  EXPECT_EQ(state(), SCH_STARTED);
  const u32 s = get_u32(ch0() + SCH_NEXT);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(get_string(s + SS_NAME), "TRK03");
  EXPECT_EQ((get_u16(s + SS_FLAGS) >> 7) & 3, 1u) << "channel 0 + 1";
  EXPECT_EQ(get_f32(s + SS_LEVEL), -11.0f) << "base level plus the channel offset";
  // The fade-in level is stored without the channel offset of -1 dB, which is added only when a
  // ramp starts.
  EXPECT_EQ(get_f32(ch0() + SCH_NEXT_DB), -2.0f);
  EXPECT_EQ(get_u32(s + SS_FADE_OUT_AT), 60000u);
  frame();
  EXPECT_EQ(state(), SCH_STARTED) << "waits for the switch";
  // A started channel holds its stream opened but silent until this flag lets it switch.
  call<void>(ADVANCE, 0u);
  clear_cmds();
  frame();
  EXPECT_EQ(state(), SCH_PLAYING);
  EXPECT_EQ(get_u32(ch0() + SCH_CURRENT), s);
  EXPECT_EQ(get_u32(ch0() + SCH_COMMAND_LIST), list);
  EXPECT_EQ(get_u32(ch0() + SCH_TRACK_TABLE), table);
  // The index already names the command to open next, not the one playing.
  EXPECT_EQ(get_u32(ch0() + SCH_COMMAND_INDEX), 1u);
  EXPECT_EQ(posted_cues().back(), "21:" + std::to_string(get_u32(s + SS_SERIAL))) << "keyed on";
  // Fade-in at 100 ms to its level plus the channel offset.
  put_u16(s + SS_STATUS, 5), put_u32(s + SS_POSITION_MS, 100);
  frame();
  // The target is -2 - 1 = -3 dB, and the rate is the share of the ramp done per millisecond.
  EXPECT_EQ(get_f32(s + SS_RAMP_TARGET), -3.0f);
  EXPECT_EQ(get_f32(s + SS_RAMP_RATE), 1.0f / 500.0f);
  // The next command is pre-opened at 58000 ms, not before.
  put_u32(s + SS_POSITION_MS, 57999);
  frame();
  EXPECT_EQ(get_u32(ch0() + SCH_NEXT), 0u);
  put_u32(s + SS_POSITION_MS, 58000);
  frame();
  const u32 t = get_u32(ch0() + SCH_NEXT);
  ASSERT_NE(t, 0u);
  EXPECT_EQ(get_string(t + SS_NAME), "TRK12");
  EXPECT_EQ(get_u32(ch0() + SCH_CURRENT), s) << "no fade-out before 60000 ms";
  // At the fade-out point the current track fades out and the next one is keyed on.
  put_u32(s + SS_POSITION_MS, 60000);
  clear_cmds();
  frame();
  EXPECT_EQ(get_u32(ch0() + SCH_CURRENT), t);
  EXPECT_EQ(get_u32(ch0() + SCH_NEXT), 0u);
  // -40 for the fade-out and -1 for the channel. The stream leaves the channel here but finishes
  // its fade alone, then closes.
  EXPECT_EQ(get_f32(s + SS_RAMP_TARGET), -41.0f);
  EXPECT_EQ(get_u8(s + SS_FLAGS) & SSF_CLOSE_AFTER_RAMP, SSF_CLOSE_AFTER_RAMP);
  EXPECT_EQ(posted_cues().back(), "21:" + std::to_string(get_u32(t + SS_SERIAL)));
  EXPECT_EQ(get_u32(ch0() + SCH_LAST_INDEX), 1u);
  // The second track stops by itself before its fade-out point: the list is exhausted.
  put_u16(t + SS_STATUS, 2), put_u32(t + SS_POSITION_MS, 10);
  frame();
  EXPECT_EQ(state(), SCH_STOPPED);
  EXPECT_EQ(get_u32(ch0() + SCH_CURRENT), 0u);
  EXPECT_EQ(get_u8(t + SS_FLAGS) & SSF_CLOSING, SSF_CLOSING);
}

// A jump to the table already playing starts its list again and keeps the streams. A jump to
// another table queues that one and lets go of both streams.
TEST_F(Channels, JumpsRestartTheListOrQueueAnotherTable) {
  const u32 other = track_table(B + 0x300, {});
  const u32 here = track_table(B + 0x80, {});
  const u32 list = command_list(B + 0x100, 1,
                                {jump_command(B + 0x200, here), jump_command(B + 0x240, other),
                                 B + 0x280});
  put_u32(B + 0x280, 7);  // a command of an unknown kind
  const u32 cur = open(), next = open();
  playing(cur, next);
  put_u32(ch0() + SCH_TRACK_TABLE, here);
  put_u32(ch0() + SCH_COMMAND_LIST, list);
  clear_cmds();
  call<void>(COMMAND_STEP, M, ch0());
  EXPECT_EQ(state(), SCH_RESTART);
  EXPECT_EQ(get_u32(ch0() + SCH_COMMAND_INDEX), 0u);
  EXPECT_EQ(get_u8(ch0() + SCH_FLAGS), SCHF_ADVANCE);
  EXPECT_EQ(get_u32(ch0() + SCH_CURRENT), cur);
  EXPECT_EQ(get_u32(ch0() + SCH_NEXT), next);
  EXPECT_TRUE(cmds().empty()) << "the streams are left alone";
  put_u32(ch0() + SCH_COMMAND_INDEX, 1);
  put_u8(ch0() + SCH_FLAGS, SCHF_SWITCH_AT_END);
  call<void>(COMMAND_STEP, M, ch0());
  EXPECT_EQ(state(), SCH_QUEUED);
  EXPECT_EQ(get_u32(ch0() + SCH_PENDING_TABLE), other);
  // No list is chosen yet; this value marks the entry as open.
  EXPECT_EQ(get_u32(ch0() + SCH_PENDING_ENTRY), 0xffffffffu);
  EXPECT_EQ(get_u32(ch0() + SCH_COMMAND_LIST), 0u);
  // The list being left and the index behind the jump are remembered, 1 + 1 = 2.
  EXPECT_EQ(get_u32(ch0() + SCH_LAST_LIST), list);
  EXPECT_EQ(get_u32(ch0() + SCH_LAST_INDEX), 2u);
  // The planted switch-at-end flag is replaced, not joined, so the new table does not wait for the
  // old track.
  EXPECT_EQ(get_u8(ch0() + SCH_FLAGS), SCHF_SWITCH_NOW);
  EXPECT_EQ(get_u32(ch0() + SCH_CURRENT), 0u);
  EXPECT_EQ(get_u32(ch0() + SCH_NEXT), 0u);
  EXPECT_EQ(posted_cues(), std::vector<std::string>{"23:" + std::to_string(get_u32(next + SS_SERIAL))})
      << "the pre-opened stream stopped; the playing one fades at once";
  // A rate of 0 goes with a fade of no length: the level drops to silence at the next ramp step.
  EXPECT_EQ(get_f32(cur + SS_RAMP_TARGET), -96.0f);
  EXPECT_EQ(get_f32(cur + SS_RAMP_RATE), 0.0f);
  // A command of another kind is consumed and nothing else happens; past the end: stopped.
  put_u32(ch0() + SCH_COMMAND_LIST, list), put_u32(ch0() + SCH_COMMAND_INDEX, 2);
  put_u32(ch0() + SCH_STATE, u32(SCH_PLAYING));
  call<void>(COMMAND_STEP, M, ch0());
  EXPECT_EQ(state(), SCH_PLAYING);
  EXPECT_EQ(get_u32(ch0() + SCH_COMMAND_INDEX), 3u);
  call<void>(COMMAND_STEP, M, ch0());
  EXPECT_EQ(state(), SCH_STOPPED);
  EXPECT_EQ(get_u32(ch0() + SCH_LAST_LIST), 0u);
}

TEST_F(Channels, AStreamThatCannotOpenFailsTheChannel) {
  const u32 list = command_list(B + 0x100, 1, {play_command(B + 0x200, {.number = 1})});
  const u32 object = track_object(B, {track_table(B + 0x80, {list})});
  call<u32>(QUEUE, 0u, object, 0u);
  // The call with 1 makes stream opens fail, and the call with 0 further down lets them work
  // again.
  call<void>(0x267b10, 1u);
  frame();
  EXPECT_EQ(state(), SCH_OPEN_FAILED);
  // A second frame must not try to open again, or the channel would retry in every frame.
  frame();
  EXPECT_EQ(state(), SCH_OPEN_FAILED) << "until queued again";
  call<void>(0x267b10, 0u);
  call<u32>(QUEUE, 0u, object, 0u);
  frame();
  EXPECT_EQ(state(), SCH_STARTED);
}

TEST_F(Channels, PlayAndPlayNextSwitchTables) {
  const u32 t0 = track_table(B + 0x80, {}), t1 = track_table(B + 0xc0, {});
  const u32 object = track_object(B, {t0, t1});
  const u32 cur = open(), next = open();
  playing(cur, next, object);
  put_u32(ch0() + SCH_TRACK_TABLE, t0);
  clear_cmds();
  // The object has two tables. Index 0 is the one playing and index 2 is past the end, so neither
  // call may touch a stream or the state.
  call<void>(PLAY, 0u, 0u, 300.0f, -50.0f);
  call<void>(PLAY, 0u, 2u, 300.0f, -50.0f);
  EXPECT_EQ(state(), SCH_PLAYING) << "the table already playing, or no such table";
  EXPECT_TRUE(cmds().empty());
  put_u8(ch0() + SCH_FLAGS, SCHF_SWITCH_AT_END);
  call<void>(PLAY, 0u, 1u, 300.0f, -50.0f);
  EXPECT_EQ(state(), SCH_QUEUED);
  EXPECT_EQ(get_u32(ch0() + SCH_PENDING_TABLE), t1);
  EXPECT_EQ(get_u8(ch0() + SCH_FLAGS), SCHF_SWITCH_NOW);
  EXPECT_EQ(subs(), std::vector<u32>{23}) << "the pre-opened stream stops at once";
  // The channel drops its current stream at once, while the 300 ms fade to -50 dB runs on in the
  // stream record.
  EXPECT_EQ(get_u32(ch0() + SCH_CURRENT), 0u);
  EXPECT_EQ(get_f32(cur + SS_RAMP_TARGET), -50.0f);
  EXPECT_EQ(get_f32(cur + SS_RAMP_RATE), 1.0f / 300.0f);
  // Play-next needs a current stream and switches at its end.
  playing(0, 0, object);
  call<void>(PLAY_NEXT, 0u, 1u);
  EXPECT_EQ(state(), SCH_PLAYING);
  const u32 again = open();
  // The track set is left from the call above, so only the index decides the next two results.
  playing(again);
  put_u8(ch0() + SCH_FLAGS, 0);
  call<void>(PLAY_NEXT, 0u, 5u);
  EXPECT_EQ(state(), SCH_PLAYING) << "no such table";
  call<void>(PLAY_NEXT, 0u, 0u);
  EXPECT_EQ(state(), SCH_QUEUED);
  EXPECT_EQ(get_u32(ch0() + SCH_PENDING_TABLE), t0);
  EXPECT_EQ(get_u8(ch0() + SCH_FLAGS), SCHF_SWITCH_AT_END);
  EXPECT_EQ(get_u32(ch0() + SCH_CURRENT), again) << "the current track plays on";
  // Without a track set nothing happens.
  put_u32(ch0() + SCH_TRACK_SET, 0);
  put_u32(ch0() + SCH_STATE, u32(SCH_PLAYING));
  call<void>(PLAY, 0u, 1u, 0.0f, 0.0f);
  call<void>(ADVANCE, 0u);
  EXPECT_EQ(state(), SCH_PLAYING);
  EXPECT_EQ(get_u8(ch0() + SCH_FLAGS) & SCHF_SWITCH_NOW, 0u);
}

// Which states each operation acts in, and what it leaves.
TEST_F(Channels, PauseResumeStopAndVolumeActOnlyInTheirStates) {
  // Each row gives an operation, the state before and after, and the commands sent at once.
  // Pausing sends nothing because it only starts a fade; the 23 of a stop is for the pre-opened
  // stream, as the current one fades out first.
  struct Case {
    u32 op;
    s32 from, to;
    std::vector<u32> sent;
  } cases[] = {
      {PAUSE, SCH_PLAYING, SCH_PAUSING, {}},      {PAUSE, SCH_PAUSED, SCH_PAUSED, {}},
      {PAUSE, SCH_QUEUED, SCH_QUEUED, {}},        {RESUME, SCH_PAUSING, SCH_PLAYING, {}},
      {RESUME, SCH_PAUSED, SCH_PLAYING, {24}},    {RESUME, SCH_PLAYING, SCH_PLAYING, {}},
      {STOP, SCH_PLAYING, SCH_STOPPED, {23}},     {STOP, 1, SCH_STOPPED, {23}},
      {STOP, 7, SCH_STOPPED, {23}},               {STOP, SCH_QUEUED, SCH_QUEUED, {}},
      {STOP, SCH_STOPPED, SCH_STOPPED, {}},       {SET_VOLUME, SCH_QUEUED, SCH_QUEUED, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.op << std::dec << " from " << k.from);
    sound_manager_init(ctx, M);
    const u32 cur = open(), next = open();
    // Command 24 is expected when a paused channel resumes, and the stream must carry a pause
    // request for that.
    put_u8(cur + SS_FLAGS, k.from == SCH_PAUSED ? SSF_PAUSE_REQUEST : 0);
    playing(cur, next);
    put_u32(ch0() + SCH_STATE, u32(k.from));
    put_f32(ch0() + SCH_CHANNEL_DB, -2.0f);
    clear_cmds();
    call<void>(k.op, 0u, 200.0f, -20.0f);
    EXPECT_EQ(state(), k.to);
    EXPECT_EQ(subs(), k.sent);
    const bool ramped = (get_u8(cur + SS_FLAGS2) & SSF2_RAMP_RUNNING) != 0;
    // In each row a ramp goes with a change of state, so one comparison covers acting and doing
    // nothing alike.
    EXPECT_EQ(ramped, k.to != k.from) << "the current stream's ramp";
    if (k.op == PAUSE && ramped) {
      // The pause level is taken as given, while resuming below adds the channel offset: -20 - 2 =
      // -22.
      EXPECT_EQ(get_f32(cur + SS_RAMP_TARGET), -20.0f);
    }
    if (k.op == RESUME && ramped) {
      EXPECT_EQ(get_f32(cur + SS_RAMP_TARGET), -22.0f);
    }
    if (k.op == STOP && ramped) {
      EXPECT_EQ(get_u8(cur + SS_FLAGS) & SSF_CLOSE_AFTER_RAMP, SSF_CLOSE_AFTER_RAMP);
      EXPECT_EQ(get_u32(ch0() + SCH_CURRENT), 0u);
      EXPECT_EQ(get_u32(ch0() + SCH_NEXT), 0u);
    }
    if (k.op == SET_VOLUME) {
      // In a queued channel no stream ramps, but the new offset is kept for the tracks to come.
      EXPECT_EQ(get_f32(ch0() + SCH_CHANNEL_DB), -20.0f);
    }
  }
  // Stopping a stream already closing after a ramp detaches it.
  const u32 cur = open();
  put_u8(cur + SS_FLAGS, SSF_CLOSE_AFTER_RAMP);
  playing(cur);
  call<void>(STOP, 0u, 200.0f, -20.0f);
  // The closing flag is added to the pending one, so the stream no longer waits for its ramp.
  EXPECT_EQ(get_u8(cur + SS_FLAGS), SSF_CLOSE_AFTER_RAMP | SSF_CLOSING);
  EXPECT_EQ(get_u32(ch0() + SCH_CURRENT), 0u);
}

TEST_F(Channels, VolumeRampsTheStreamsOfPlayingAndStartedChannels) {
  const u32 cur = open(), next = open();
  playing(cur, next);
  put_f32(ch0() + SCH_CURRENT_DB, -3.0f), put_f32(ch0() + SCH_NEXT_DB, -6.0f);
  call<void>(SET_VOLUME, 0u, 400.0f, -10.0f);
  // The new offset is added to each stream's own level: -3 - 10 = -13 for the current one and -6 -
  // 10 = -16 for the next.
  EXPECT_EQ(get_f32(cur + SS_RAMP_TARGET), -13.0f);
  EXPECT_EQ(get_f32(next + SS_RAMP_TARGET), -16.0f);
  EXPECT_EQ(get_f32(cur + SS_RAMP_RATE), 1.0f / 400.0f);
  put_u32(ch0() + SCH_STATE, u32(SCH_STARTED));
  call<void>(SET_VOLUME, 0u, 400.0f, -1.0f);
  EXPECT_EQ(get_f32(cur + SS_RAMP_TARGET), -13.0f) << "a started channel ramps only the next";
  // -6 - 1 = -7. The current stream keeps the -13 of the first call.
  EXPECT_EQ(get_f32(next + SS_RAMP_TARGET), -7.0f);
}

}  // namespace channels_test
}  // namespace sound_test
