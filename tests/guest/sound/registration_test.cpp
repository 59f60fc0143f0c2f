/*
 * Checks that each listed guest routine can be found in the function table and does its own work
 * when called by address. The test builds a list of entries, an address with a small check, and
 * runs them in order on one fixture. State carries over from one check to the next: settings,
 * banks, streams and instances stay as earlier entries left them, so the order of the list
 * matters. The helpers make a fresh instance, the single active stream, or a channel in a chosen
 * state, and posted reduces a call to the sub-command it sent.
 */
#include <functional>

#include "tests/guest/sound/sound_fixture.h"

namespace sound_test {
namespace registration_test {

// These guest buffers are shared by the checks, so a check writes the words it depends on before
// its call.
constexpr u32 BANK = 5, OUT = 0x1f01000, BLOCK = 0x1f01100, MAT = 0x1f01200;

class Registration : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    stand_in_frame_routines();
    plant_bank();
    // This choice list is read by the check of 0x269010.
    list = choice(3, {{1, 0, 0xa}});
  }
  void plant_bank() {
    // Equal low and high values pin the draws: volume comes out as -1 and pitch as 7. Event 1 is
    // not positional and event 2 is, which the position checks depend on.
    image = ready_bank(BANK, {{.id = 1, .kind = K_SAMPLE, .volume_lo = -1, .volume_hi = -1,
                               .pitch_lo = 7, .pitch_hi = 7},
                              {.id = 2, .kind = K_PLAIN, .flags = SEF_POSITIONAL}});
    put_u32(event_at(image, 0) + SE_KIND_WORD, sample(22050));
  }
  // A fresh instance of event 1, its creation's commands cleared.
  u32 fresh() {
    // Earlier instances are not freed first, so checks compare active counts with a count taken
    // beforehand instead of with fixed numbers.
    request(BANK, 1);
    const u32 h = call<u32>(0x2663c0, REQ);
    clear_cmds();
    return h;
  }
  // The sub-command of the one record `fn` posted.
  u32 posted(const std::function<void()>& fn) {
    clear_cmds();
    fn();
    const auto k = cmds();
    // Exactly one record has to be posted; none or several give 0xffffffff, which matches no real
    // sub-command.
    return k.size() == 1 ? k[0].sub : 0xffffffffu;
  }
  // A stream at `serial`, the only active one.
  u32 stream(u32 serial) {
    // Only the count and the serial are written. Flags, status and levels stay from earlier use,
    // so a check that depends on them sets them itself, and calling this twice with one serial
    // returns the same record unchanged.
    put_u32(M + SM_STREAM_ACTIVE, 1);
    const u32 s = sound_stream_at(M, 0);
    put_u32(s + SS_SERIAL, serial);
    return s;
  }
  // What the category re-send `fn` posted for a stream linked to the category.
  std::vector<std::string> category_resend(u32 fn) {
    const u32 cat = call<u32>(0x268d40, M, 53u), s = stream(78);
    // The stream has one link, and the category is its first, which is the link that the re-sends
    // look at.
    put_words(s + SS_CATEGORY_COUNT, {1, cat});
    clear_cmds();
    call<void>(fn, M, cat);
    // Without this the stream would still be active for later steps and lookups.
    put_u32(M + SM_STREAM_ACTIVE, 0);
    return posted_cues();
  }
  // Track data: table 0 = {list 5: play stream 7}, table 1 = {list 6: jump to table 0}; returns
  // the object holding the track set.
  u32 tracks() {
    constexpr u32 B = 0x1f02000;
    // The data is built at the same addresses on each call, so calling again gives the same object
    // and the same tables. The members set here let a check name the expected table or command.
    play0 = play_command(B + 0x180, {.number = 7, .level = -3});
    list0 = command_list(B + 0x100, 5, {play0});
    table0 = track_table(B + 0x80, {list0});
    table1 = track_table(B + 0xc0, {command_list(B + 0x140, 6, {jump_command(B + 0x1c0, table0)})});
    return track_object(B, {table0, table1});
  }
  // Channel 0, both channels reset, in `state` with the track set of `tracks`.
  u32 channel(s32 state) {
    // Initialising empties the manager, banks included, so checks that need an event cannot follow
    // one that uses this helper; the channel entries therefore come last.
    sound_manager_init(ctx, M);
    const u32 ch = sound_channel_at(M, 0);
    put_u32(ch + SCH_TRACK_SET, get_u32(tracks() + TRACK_OBJECT_SET));
    put_u32(ch + SCH_STATE, u32(state));
    return ch;
  }
  u32 image = 0, list = 0, play0 = 0, list0 = 0, table0 = 0, table1 = 0;
};

// Every guest entry of the sound system is in the function table and does its own work when
// reached through ps2_call.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  // The address is taken once, before the list runs, and the checks go on using it after the bank
  // is planted again.
  const u32 e0 = event_at(image, 0);
  struct Entry {
    u32 address;
    // The check receives the address as an argument, so the call under test uses the same number
    // that was looked up in the table.
    std::function<void(u32)> check;
  };
  // Builders of one record about a cue: address and sub-command.
  const std::pair<u32, u32> cue_builders[] = {
      {0x264930, 12}, {0x263cf0, 23}, {0x263d30, 21}, {0x263d70, 22}, {0x264030, 19},
      {0x264070, 20}, {0x2649c0, 26}, {0x263db0, 13}, {0x263f10, 24}, {0x263f70, 25},
      {0x263fd0, 15}};
  std::vector<Entry> entries;
  // The copy sub = sub gives the lambda its own value, as it runs long after the loop variable is
  // gone.
  for (auto [address, sub] : cue_builders)
    entries.push_back({address, [this, sub = sub](u32 a) {
                         EXPECT_EQ(posted([&] { call<void>(a, 1u, 2u, OUT); }), sub);
                       }});
  const std::vector<Entry> rest = {
      {0x264b90, [this](u32 a) {
         // With the records cleared the next one is number 0; its body is returned, and the word 8
         // bytes before it becomes 1.
         clear_cmds();
         EXPECT_EQ(call<u32>(a), body(0));
         EXPECT_EQ(get_u32(body(0) - 8), 1u);
       }},
      {0x263b00, [this](u32 a) { EXPECT_EQ(posted([&] { call<void>(a, 0.0f, 0.0f); }), 1u); }},
      {0x263b80, [this](u32 a) { EXPECT_EQ(posted([&] { call<void>(a, 2u); }), 2u); }},
      {0x263a00, [this](u32 a) {
         // A table with one element: the count 1 at +24, its address at +28, and at +64 of the
         // element the number 6 that the call asks for.
         put_words(BLOCK + 24, {1, BLOCK + 32});
         put_u32(BLOCK + 32 + 64, 6);
         EXPECT_EQ(posted([&] { call<void>(a, BLOCK, 6u); }), 3u);
       }},
      {0x263c10, [this](u32 a) {
         clear_cmds();
         call<void>(a, 1u, 1u, 100u, 64u, 0x10000u, 1u);
         EXPECT_EQ(subs(), (std::vector<u32>{4, 9}));
       }},
      {0x265470, [this](u32 a) {
         clear_cmds();
         call<void>(a, TEXT);
         EXPECT_EQ(subs(), (std::vector<u32>{5, 6, 7, 8}));
       }},
      {0x263ca0, [this](u32 a) {
         clear_cmds();
         call<void>(a, 1u, TEXT, 1u);
         // Only the last sub-command is compared, because a call that takes a text may post other
         // records before this one.
         EXPECT_EQ(subs().back(), 10u);
       }},
      {0x264970, [this](u32 a) {
         clear_cmds();
         call<void>(a, TEXT, 1u, 1u);
         EXPECT_EQ(subs().back(), 11u);
       }},
      {0x263e10, [this](u32 a) { EXPECT_EQ(posted([&] { call<void>(a, 1u, 2u, 9.0f); }), 17u); }},
      {0x263e70, [this](u32 a) {
         EXPECT_EQ(posted([&] { call<void>(a, 1u, 2u, 0.0f, 0.0f); }), 16u);
       }},
      {0x264bc0, [this](u32 a) { EXPECT_NEAR(call<f32>(a, 0.0f), 16383.0f, 0.01f); }},
      {0x2654f0, [this](u32 a) { EXPECT_EQ(call<f32>(a, 3.0f), 0.0f); }},
      {0x264b50, [this](u32 a) {
         const u32 next = get_u32(SIL_SAMPLE_NEXT);
         EXPECT_EQ(call<u32>(a, 64u), next);
         // The call returns the old next address and moves it on by the 64 asked for.
         EXPECT_EQ(get_u32(SIL_SAMPLE_NEXT), next + 64);
       }},
      {0x263bd0, [this](u32 a) {
         EXPECT_EQ(call<u32>(a, 1u, OUT), 1u);
         // A request for 1 moves the next address by 64, so sizes are rounded up.
         EXPECT_EQ(get_u32(OUT) + 64, get_u32(SIL_SAMPLE_NEXT));
       }},
      {0x2654e0, [this](u32 a) { EXPECT_EQ(call<u32>(a, fresh()), 1u); }},
      {0x265810, [this](u32 a) {
         put_string(TEXT, "a.seg");
         EXPECT_EQ(call<u32>(a, TEXT, OUT, 64u), 1u);
         EXPECT_EQ(get_string(OUT), "a.seg");
       }},
      {0x2640c0, [this](u32 a) {
         call<void>(a, OUT, OUT + 4, 90.0f, 1.0f);
         // At 90 degrees entry 90 is read, and the planted table holds 1090 / 4096 there.
         EXPECT_EQ(get_f32(OUT), 1090.0f / 4096.0f);
       }},
      {0x264120, [this](u32 a) {
         put_f32(BLOCK + V3_SOURCE, 1);
         // Only the source and the class are set here; the check looks at which commands are
         // posted, the levels then the priority, and not at their values.
         put_u32(BLOCK + V3_PRIORITY, 0);
         clear_cmds();
         call<void>(a, BLOCK);
         EXPECT_EQ(subs(), (std::vector<u32>{16, 14}));
       }},
      {0x2647b0, [this](u32 a) {
         EXPECT_EQ(posted([&] { call<void>(a, 1u, 2u, 0.0f, 0.0f, 0.0f); }), 16u);
       }},
      // Records and lookups.
      {0x2680f0, [this](u32 a) { EXPECT_EQ(call<u32>(a, M, BANK), sound_bank_at(M, 0)); }},
      {0x268150, [this](u32 a) { EXPECT_EQ(call<u32>(a, M, BANK), sound_bank_at(M, 0)); }},
      {0x269420, [this, e0](u32 a) { EXPECT_EQ(call<u32>(a, M, image, 1u), e0); }},
      {0x269390, [this, e0](u32 a) {
         request(BANK, 1);
         EXPECT_EQ(call<u32>(a, M, REQ), e0);
       }},
      {0x268d40, [this](u32 a) { EXPECT_EQ(get_u32(call<u32>(a, M, 33u) + SC_KEY), 33u); }},
      {0x268e00, [this](u32 a) { EXPECT_EQ(get_u32(call<u32>(a, M, 34u) + SB_KEY), 34u); }},
      // Manager and requests.
      {0x267b40, [this](u32 a) {
         // A wrong value is planted so that the 32 can only come from the call.
         put_u32(M + SM_GROUP_FREE, 0);
         call<void>(a, M);
         EXPECT_EQ(get_u32(M + SM_GROUP_FREE), 32u);
         // Initialising dropped the bank, and the entries that follow request events from it.
         plant_bank();
       }},
      {0x267b20, [this](u32 a) {
         put_u8(M + SM_LISTENER_SET, 1);
         call<void>(a);
         EXPECT_EQ(get_u8(M + SM_LISTENER_SET), 0);
       }},
      {0x2662d0, [this](u32 a) {
         call<void>(a, 0u);
         EXPECT_EQ(get_u8(M + SM_EVENTS_ENABLED), 0);
         // Events must be enabled again, or the next entry could not play anything.
         call<void>(a, 1u);
       }},
      {0x266370, [this](u32 a) {
         const u32 n = active_instances();
         request(BANK, 1);
         call<void>(a, REQ);
         EXPECT_EQ(active_instances(), n + 1);
       }},
      {0x2663c0, [this](u32 a) {
         request(BANK, 1);
         EXPECT_NE(call<u32>(a, REQ), 0u);
       }},
      {0x2669e0, [this](u32 a) {
         const u32 h = fresh();
         call<void>(a, h);
         EXPECT_NE(flags(h) & SIF_KEYED_ON, 0u);
       }},
      {0x266b70, [this](u32 a) {
         const u32 h = fresh();
         // A stop is posted for a sounding instance, so it is started first; posted clears the
         // start's commands before the call.
         call<void>(0x2669e0, h);
         EXPECT_EQ(posted([&] { call<void>(a, h); }), 22u);
       }},
      {0x266c50, [this](u32 a) {
         const u32 h = fresh();
         call<void>(0x2669e0, h);
         EXPECT_EQ(posted([&] { call<void>(a, h); }), 23u);
       }},
      {0x2663e0, [this](u32 a) {
         const u32 h = fresh();
         put_u32(OUT, h);
         call<void>(a, OUT);
         EXPECT_NE(flags(h) & SIF_RELEASED, 0u);
         EXPECT_EQ(get_u32(OUT), 0u);
       }},
      {0x2664c0, [this](u32 a) {
         // The instance was not started, so stop-release frees it at once and posts 12, not a
         // stop.
         put_u32(OUT, fresh());
         EXPECT_EQ(posted([&] { call<void>(a, OUT); }), 12u);
       }},
      {0x266700, [this](u32 a) {
         // Event 2 is used because this routine ignores a position for an instance that is not
         // positional.
         const test::Vec4 at{1, 1, 1, 0};
         request(BANK, 2, 0, 0, &at);
         const u32 h = call<u32>(0x2663c0, REQ);
         put_vec4(OUT, {3, 4, 5, 0});
         call<void>(a, h, OUT);
         EXPECT_EQ(get_vec4(h + SI_POSITION), (test::Vec4{3, 4, 5, 0}));
       }},
      {0x2665e0, [this](u32 a) {
         const u32 h = fresh();
         call<void>(a, h, 0.0f, -10.0f, -20.0f);
         // With a duration of 0 the rate is the whole change: -20 - -10 = -10.
         EXPECT_EQ(get_f32(h + SI_FADE_RATE), -10.0f);
       }},
      {0x2667d0, [this](u32 a) {
         const u32 h = fresh();
         call<void>(0x2669e0, h);
         EXPECT_EQ(call<u32>(a, h), 1u);
       }},
      {0x266840, [this](u32 a) { EXPECT_EQ(call<u32>(a, fresh()), 1u); }},
      {0x2662e0, [this](u32 a) { EXPECT_EQ(call<u32>(a, BANK, 2u), 1u); }},
      {0x266310, [this](u32 a) {
         request(BANK, 2);
         EXPECT_EQ(call<u32>(a, REQ, OUT), 1u);
         EXPECT_EQ(get_u8(OUT), 1);
       }},
      // Start-up, frame entry, settings (the IOP calls are tested on the real IOP side).
      {0x265af0, [this](u32 a) {
         // The frame's stream step sends a finished fade-out's stop; the channel step runs the
         // command step of a channel that asks to advance.
         const u32 s = stream(80), ch = sound_channel_at(M, 1);
         // The flag asks for a close after the ramp, and the cleared second flag byte means that
         // no ramp is running, so the step treats the fade-out as finished.
         put_u8(s + SS_FLAGS, SSF_CLOSE_AFTER_RAMP);
         put_u8(s + SS_FLAGS2, 0);
         put_u16(s + SS_STATUS, 5);
         // A command list with a count of 0 has nothing to run, so advancing the channel stops it.
         put_u32(ch + SCH_COMMAND_LIST, WORDS), put_u32(WORDS + TLIST_COUNT, 0);
         put_u8(ch + SCH_FLAGS, SCHF_ADVANCE);
         clear_cmds();
         call<void>(a);
         const auto cues = posted_cues();
         ASSERT_GE(cues.size(), 2u);
         // Only the last two cues are compared, since instances left by earlier entries may post
         // commands of their own in the same frame.
         EXPECT_EQ(cues[cues.size() - 2] + " " + cues.back(), "23:80 26:80");
         EXPECT_EQ(get_u32(ch + SCH_STATE), u32(SCH_STOPPED));
         put_u32(M + SM_STREAM_ACTIVE, 0);
       }},
      {0x266d20, [this](u32 a) {
         put_mat4(MAT, {{{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {0, 0, 0, 1}}});
         call<void>(a, OUT, MAT);
         // The second row of the matrix is the front axis, so its first number, 4, is expected.
         EXPECT_EQ(get_f32(M + SM_LISTENER_FRONT), 4.0f);
       }},
      {0x266eb0, [this](u32 a) {
         call<void>(a, OUT, MAT);
         EXPECT_EQ(get_f32(MAT + 4), get_f32(M + SM_LISTENER_RIGHT + 4));
       }},
      {0x265ae0, [this](u32 a) { EXPECT_EQ(posted([&] { call<void>(a, 0u); }), 2u); }},
      {0x265b70, [this](u32 a) {
         EXPECT_EQ(posted([&] { call<void>(a, -1.0f, -2.0f); }), 1u);
         EXPECT_EQ(get_f32(M + SM_MASTER_R_DB), -2.0f);
       }},
      {0x265b90, [this](u32 a) {
         call<void>(a, 0.5f);
         // 0.5 gives exactly -12 dB, not the -6.02 that 20 * log10(0.5) would give.
         EXPECT_EQ(get_f32(M + SM_MASTER_L_DB), -12.0f);
       }},
      {0x265be0, [this](u32 a) {
         // The same one-element table as for 0x263a00, reached here through the public entry.
         put_words(BLOCK + 24, {1, BLOCK + 32});
         put_u32(BLOCK + 32 + 64, 6);
         EXPECT_EQ(posted([&] { call<void>(a, BLOCK, 6u); }), 3u);
       }},
      {0x266d00, [this](u32 a) {
         call<void>(a, 1.0f, 2.0f);
         // This range of 2 stays in force for the entries after it.
         EXPECT_EQ(get_f32(M + SM_AUDIBLE_RANGE), 2.0f);
       }},
      {0x265bf0, [this](u32 a) {
         call<void>(a, 3.0f, 4.0f);
         EXPECT_EQ(get_f32(M + SM_FADE_SCALE), 4.0f);
       }},
      {0x265c10, [this](u32 a) {
         call<void>(a, 1u);
         EXPECT_EQ(get_u8(M + SM_GLOBAL_FLAGS) & 1, 1);
       }},
      {0x265d10, [this](u32 a) { EXPECT_EQ(call<u32>(a), 1u); }},
      {0x265d30, [this](u32 a) {
         call<void>(a, 0x1234u);
         EXPECT_EQ(get_u32(M + SM_END_CALLBACK), 0x1234u);
       }},
      {0x265e20, [this](u32 a) {
         call<void>(a, 40u, 1u);
         // The setting is read back by looking the category up by its key. Each setter uses a key
         // of its own, so one check cannot pass on what another stored.
         EXPECT_EQ(get_u8(call<u32>(0x268d40, M, 40u) + SC_FLAGS), 1);
       }},
      {0x265e90, [this](u32 a) {
         call<void>(a, 41u, -2.0f, -3.0f);
         EXPECT_EQ(get_f32(call<u32>(0x268d40, M, 41u) + SC_VOLUME_R), -3.0f);
       }},
      {0x265f30, [this](u32 a) {
         call<void>(a, 42u, 5);
         EXPECT_EQ(get_u32(call<u32>(0x268d40, M, 42u) + SC_MAX), 5u);
       }},
      {0x265d40, [this](u32 a) {
         call<void>(a, 43u, -4.0f, -5.0f);
         // This setter's records are in a separate table from the categories, hence the other
         // lookup routine.
         EXPECT_EQ(get_f32(call<u32>(0x268e00, M, 43u) + SB_VOLUME_L), -4.0f);
       }},
      // Banks.
      {0x265f70, [this](u32 a) { EXPECT_EQ(call<u32>(a, 6u, 0u), 1u); }},
      {0x266180, [this](u32 a) {
         put_string(TEXT, "B.BNK");
         EXPECT_EQ(call<u32>(a, 6u, TEXT), 1u);
       }},
      {0x266250, [this](u32 a) { EXPECT_EQ(call<u32>(a, 6u), 2u); }},
      {0x266220, [this](u32 a) { EXPECT_EQ(call<u32>(a, 6u), 1u); }},
      {0x266280, [this](u32 a) { EXPECT_EQ(call<u32>(a), 0u); }},
      {0x2660d0, [this](u32 a) { EXPECT_EQ(call<u32>(a, 99u, TEXT), 0u); }},
      {0x264a00, [this](u32 a) { EXPECT_EQ(call<u32>(a), 0x10000u); }},
      {0x264a10, [this](u32 a) {
         const u32 bank = sound_bank_find(ctx, M, 6);
         // One wait is left, and this call uses it up and moves the bank to state 3.
         put_u32(bank + SBK_WAIT, 1);
         call<void>(a, bank);
         EXPECT_EQ(get_u32(bank + SBK_STATE), 3u);
       }},
      {0x264fa0, [this](u32 a) {
         // The image has no tag, so the call fails; capturing stderr keeps its message out of the
         // test output.
         testing::internal::CaptureStderr();
         EXPECT_EQ(call<u32>(a, sound_bank_find(ctx, M, 6)), 0u) << "no tag";
         testing::internal::GetCapturedStderr();
       }},
      {0x2650a0, [this](u32 a) {
         const u32 bank = sound_bank_find(ctx, M, 6), b = get_u32(bank + SBK_IMAGE);
         put_u32(b + SBI_TABLE64, 0x400);
         call<void>(a, bank);
         // The stored offset 0x400 is turned into an address by adding the image's base. Running
         // it twice on one image would add the base twice, so the offset is planted just before
         // the call.
         EXPECT_EQ(get_u32(b + SBI_TABLE64), b + 0x400);
       }},
      // Creation.
      {0x269380, [this](u32 a) {
         request(BANK, 1);
         EXPECT_NE(call<u32>(a, M, REQ, 0u, 1u), 0u);
       }},
      {0x269490, [this](u32 a) {
         request(BANK, 1);
         // The routine is called with the same four arguments as 0x269380; here the check is that
         // the instance comes back already released.
         EXPECT_NE(flags(call<u32>(a, M, REQ, 0u, 1u)) & SIF_RELEASED, 0u);
       }},
      {0x268eb0, [this](u32 a) {
         // The seed fixes the draw at 0.5, so the answer 49 is the same on each run.
         put_u32(RANDOM_SEED, seed_giving(0.5));
         EXPECT_EQ(call<u32>(a), 49u);
       }},
      {0x268ef0, [this, e0](u32 a) { EXPECT_EQ(call<f32>(a, M, e0), -1.0f); }},
      {0x268f40, [this, e0](u32 a) { EXPECT_EQ(call<f32>(a, M, e0), 7.0f); }},
      {0x268f90, [this, e0](u32 a) {
         // -10 wraps to 350. The range stays on event 1, so instances made from it later have this
         // angle too.
         put_f32(e0 + SE_ANGLE_LO, -10), put_f32(e0 + SE_ANGLE_HI, -10);
         EXPECT_EQ(call<f32>(a, M, e0), 350.0f);
       }},
      {0x269010, [this](u32 a) { EXPECT_EQ(call<u32>(a, M, 0u, list), get_u32(list + 8)); }},
      {0x2690f0, [this, e0](u32 a) {
         put_u32(e0 + SE_TOGGLE, 1);
         // Toggle 1 picks the second block of 84 bytes and index 2 its third word, so the answer
         // is read at 84 + 8; the toggle then goes back to 0.
         put_u32(OUT + 84 + 8, 0x77);
         const u32 saved = get_u32(e0 + SE_KIND_WORD);
         put_u32(e0 + SE_KIND_WORD, OUT);
         EXPECT_EQ(call<u32>(a, M, e0, 2u), 0x77u);
         EXPECT_EQ(get_u32(e0 + SE_TOGGLE), 0u);
         // The kind word is put back because later entries make instances of this event and need
         // its sample.
         put_u32(e0 + SE_KIND_WORD, saved);
       }},
      {0x26a150, [this, e0](u32 a) {
         const u32 h = fresh();
         call<void>(a, M, h, e0, get_u32(e0 + SE_KIND_WORD), 0u);
         EXPECT_EQ(subs(), (std::vector<u32>{4, 9}));
       }},
      // Voice control.
      {0x26a3c0, [this](u32 a) {
         const u32 h = fresh();
         call<void>(a, M, h);
         EXPECT_EQ(subs(), (std::vector<u32>{21, 25, 24}));
       }},
      {0x26a4b0, [this](u32 a) {
         const u32 h = fresh();
         call<void>(a, M, h, 100u, 1000u);
         EXPECT_EQ(get_u32(h + SI_AGE), 100u);
       }},
      {0x26a5a0, [this](u32 a) {
         const u32 h = fresh();
         EXPECT_EQ(posted([&] { call<void>(a, M, h, 1200.0f); }), 17u);
       }},
      {0x26a660, [this](u32 a) {
         const u32 h = fresh();
         EXPECT_EQ(posted([&] { call<void>(a, M, h, -5.0f, -5.0f); }), 16u);
       }},
      {0x26a6e0, [this](u32 a) {
         const u32 h = fresh();
         call<void>(a, M, h, OUT);
         // The level written out is the event's own volume of -1.
         EXPECT_EQ(get_f32(OUT), -1.0f);
       }},
      {0x26a7c0, [this](u32 a) {
         const u32 h = fresh();
         EXPECT_EQ(posted([&] { call<void>(a, M, h); }), 16u);
       }},
      {0x26a860, [this](u32 a) {
         const u32 h = fresh();
         EXPECT_EQ(posted([&] { call<void>(a, M, h); }), 24u);
       }},
      {0x26a980, [this](u32 a) {
         const u32 h = fresh();
         EXPECT_EQ(posted([&] { call<void>(a, M, h); }), 25u);
       }},
      {0x26aa50, [this](u32 a) {
         const u32 h = fresh();
         // Event 1 is not positional, yet the position is stored: that test is made in 0x266700,
         // not here.
         put_vec4(OUT, {6, 7, 8, 0});
         call<void>(a, M, h, OUT);
         EXPECT_EQ(get_vec4(h + SI_POSITION), (test::Vec4{6, 7, 8, 0}));
       }},
      {0x26aab0, [this](u32 a) {
         const u32 h = fresh();
         call<void>(a, M, h, 9u);
         EXPECT_EQ(get_u32(h + SI_PARAM), 9u);
       }},
      {0x26aaf0, [this](u32 a) {
         const u32 h = fresh();
         EXPECT_EQ(posted([&] { call<void>(a, M, h, 1u); }), 13u);
       }},
      {0x26ab80, [this](u32 a) {
         const u32 h = fresh();
         EXPECT_EQ(posted([&] { call<void>(a, M, h, OUT); }), 15u);
       }},
      {0x26abd0, [this](u32 a) {
         const u32 h = fresh();
         call<void>(a, M, h);
         // The two polls that the reap sends for a sounding instance.
         EXPECT_EQ(subs(), (std::vector<u32>{19, 20}));
       }},
      {0x26acb0, [this, e0](u32 a) {
         // 1000 is far beyond the audible range of 2 left by the check of 0x266d00.
         put_vec4(OUT, {1000, 0, 0, 0});
         EXPECT_EQ(call<u32>(a, M, OUT, e0), 0u);
       }},
      {0x26ad10, [this, e0](u32 a) {
         EXPECT_EQ(call<u32>(a, M, OUT, e0), 0u) << "a keyed-on instance of the event, age 0";
         // The age rule looks at one event at a time: instances of event 1 keyed on by earlier
         // entries do not hold back event 2.
         EXPECT_EQ(call<u32>(a, M, OUT, e0 + SE_BYTES), 1u) << "none of event 2 keyed on";
       }},
      {0x26ade0, [this](u32 a) {
         const u32 h = fresh();
         // The instance is keyed on first and those commands are cleared, so the levels and the
         // priority seen below come from the update alone.
         call<void>(0x26a3c0, M, h);
         clear_cmds();
         call<void>(a, M, h);
         EXPECT_EQ(subs(), (std::vector<u32>{16, 14}));
       }},
      {0x26af70, [this](u32 a) {
         const u32 h = fresh();
         const u32 n = active_instances();
         call<void>(a, M, h);
         EXPECT_EQ(active_instances(), n - 1);
       }},
      {0x26b080, [this](u32 a) {
         const u32 h = fresh();
         call<void>(0x26a3c0, M, h);
         EXPECT_EQ(posted([&] { call<void>(a, M, h); }), 23u);
       }},
      {0x26b0f0, [this](u32 a) {
         const u32 h = fresh();
         EXPECT_EQ(call<u32>(a, M, h, OUT, OUT + 4), 1u);
       }},
      {0x26ba70, [this](u32 a) {
         const u32 c = call<u32>(0x268d40, M, 50u);
         put_f32(c + SC_VOLUME_R, -200.0f);
         // Argument 1 reads the right volume, and -200 is limited to the floor of -96.
         EXPECT_EQ(call<f32>(a, c, 1u), -96.0f);
       }},
      {0x26bb90, [this](u32 a) {
         const u32 c = call<u32>(0x268d40, M, 51u);
         // This check sets bit 0 of the flag byte and the next one bit 1; each uses a new
         // category, so the two bits are tested apart.
         put_u8(c + SC_FLAGS, 1);
         EXPECT_EQ(call<u32>(a, c), 1u);
       }},
      {0x26bbf0, [this](u32 a) {
         const u32 c = call<u32>(0x268d40, M, 52u);
         put_u8(c + SC_FLAGS, 2);
         EXPECT_EQ(call<u32>(a, c), 1u);
       }},
      // Per-frame instance, group and bank update.
      {0x2682a0, [this](u32 a) {
         // Earlier entries took bank 6 on to state 3, so it is made and loaded again to have a
         // wait that this step can count.
         call<u32>(0x265f70, 6u, 0u);
         put_string(TEXT, "B.BNK");
         call<u32>(0x266180, 6u, TEXT);
         const u32 bank = call<u32>(0x2680f0, M, 6u);
         call<void>(a, M);
         EXPECT_EQ(get_u32(bank + SBK_WAIT), 2u);
       }},
      {0x268320, [this](u32 a) {
         const u32 h = fresh();
         put_f32(h + SI_FADE, 0.0f);
         put_f32(h + SI_FADE_TARGET, -10.0f);
         put_f32(h + SI_FADE_RATE, -1.0f);
         // -1 per ms for 2 ms moves the fade from 0 to -2, well short of its target. The frame
         // time stays at 2 afterwards.
         put_f32(SOUND_FRAME_MS, 2.0f);
         call<void>(a, M);
         EXPECT_EQ(get_f32(h + SI_FADE), -2.0f);
       }},
      {0x2685d0, [this](u32 a) {
         const u32 h = fresh();
         const u32 n = active_instances();
         put_u8(h + SI_FLAGS, flags(h) | SIF_FREE_PENDING);
         call<void>(a, M);
         // A drop of exactly one also shows that no instance left by earlier entries was reaped
         // with it.
         EXPECT_EQ(active_instances(), n - 1);
       }},
      {0x26a340, [this](u32 a) {
         const u32 h = fresh();
         call<void>(a, M, h, 1u);
         EXPECT_NE(flags(h) & SIF_IDLE, 0u);
       }},
      {0x268000, [this](u32 a) {
         // Replaces the address 0x1234 left by the check of 0x265d30 with a callback that records
         // its calls.
         put_u32(M + SM_END_CALLBACK, END_CALLBACK);
         calls.clear();
         call<void>(a, M, 1u, fresh());
         EXPECT_EQ(calls, std::vector<std::string>{"end:1"});
       }},
      // Bank cut-off and category re-send.
      {0x2681d0, [this](u32 a) {
         const u32 h = fresh();
         // The cut-off unlinks only sounding instances, so this one is keyed on first.
         call<void>(0x26a3c0, M, h);
         call<void>(a, M, get_u32(h + SI_BANK));
         EXPECT_EQ(get_u32(h + SI_BANK), 0u);
       }},
      {0x269130, [this](u32 a) { EXPECT_EQ(category_resend(a), std::vector<std::string>{"24:78"}); }},
      {0x269240, [this](u32 a) { EXPECT_EQ(category_resend(a), std::vector<std::string>{"16:78"}); }},
      // Audio responses and the sink's operations.
      {0x265510, [this](u32 a) {
         const u32 h = fresh();
         EXPECT_EQ(call<u32>(a, get_u32(h + SI_SERIAL)), h);
       }},
      {0x265570, [this](u32 a) { EXPECT_EQ(call<u32>(a, 77u), stream(77)); }},
      {0x2655d0, [this](u32 a) {
         const u32 s = stream(77);
         put_u32(0x3844b0 + 4, 0x265608);  // status code 5: state 1
         // The low half of 0x00030005 is the status code 5, and the high half is the extra value
         // 3.
         call<void>(a, s, 0x00030005u);
         EXPECT_EQ(get_u16(s + SS_STATUS), 1u);
         EXPECT_EQ(get_u16(s + SS_STATUS_EXTRA), 3u);
       }},
      {0x265670, [this](u32 a) {
         const u32 s = stream(77);
         put_u16(s + SS_FLAGS, 0x80);
         call<void>(a, 77u, 2u, 0u, 0u, 0u, 9u, 0.0f);
         // A channel is 72 bytes, so byte 56 falls in channel 0; the sixth argument, 9, ends up
         // there.
         EXPECT_EQ(get_u32(M + SM_CHANNELS + 56), 9u);
       }},
      {0x264cf0, [this](u32 a) {
         put_u32(0x384460 + 40, 0x264ef4);  // kind 10: the first status words
         // The third word is the kind, 10, and it picks the handler at byte 4 * 10 = 40 of the
         // table, planted just above.
         put_words(OUT, {1, 24, 10, 0x11, 0x22});
         call<void>(a, OUT);
         EXPECT_EQ(get_u32(SIL_STATUS_WORDS), 0x11u);
         EXPECT_EQ(get_u32(SIL_STATUS_WORDS + 4), 0x22u);
       }},
      {0x26bc60, [this](u32 a) {
         const u32 h = fresh();
         // The sink's operations take the sink itself as their first argument and find the record
         // by serial.
         call<void>(a, SOUND_IOP_SINK, get_u32(h + SI_SERIAL), 0x55u);
         EXPECT_EQ(get_u32(h + SI_VOICE), 0x55u);
       }},
      {0x26bc90, [this](u32 a) {
         const u32 h = fresh();
         call<void>(a, SOUND_IOP_SINK, get_u32(h + SI_SERIAL), 0x56u, 0u);
         EXPECT_EQ(get_u32(h + SI_VOICE), 0x56u);
       }},
      {0x26bcc0, [this](u32 a) {
         const u32 s = stream(77);
         call<void>(a, SOUND_IOP_SINK, 77u, 0x57u);
         EXPECT_EQ(get_u32(s + SS_VOICE), 0x57u);
       }},
      {0x26bcf0, [this](u32 a) {
         const u32 s = stream(77);
         call<void>(a, SOUND_IOP_SINK, 77u, 2u);
         EXPECT_EQ(get_u32(s + SS_CATEGORY_COUNT), 2u);
       }},
      {0x26bd20, [this](u32 a) {
         const u32 s = stream(77);
         clear_cmds();
         call<void>(a, SOUND_IOP_SINK, 77u, 1u, 54u);
         // Index 1 is the second link, so it is stored 4 bytes into the list of categories.
         EXPECT_EQ(get_u32(s + SS_CATEGORIES + 4), call<u32>(0x268d40, M, 54u));
         EXPECT_EQ(subs(), (std::vector<u32>{25, 24})) << "the mute and pause states sent again";
       }},
      {0x26bda0, [this](u32 a) {
         const u32 h = fresh();
         call<void>(0x26a3c0, M, h);
         call<void>(a, SOUND_IOP_SINK, get_u32(h + SI_SERIAL), 1u);
         EXPECT_NE(flags(h) & SIF_IDLE, 0u);
       }},
      {0x26be00, [this](u32 a) {
         const u32 h = fresh();
         call<void>(a, SOUND_IOP_SINK, get_u32(h + SI_SERIAL), 24000u, 48000u);
         // 24000 samples at 48000 a second are 500 ms.
         EXPECT_EQ(get_u32(h + SI_AGE), 500u);
       }},
      {0x26be50, [this](u32 a) {
         const u32 h = fresh();
         call<void>(a, SOUND_IOP_SINK, get_u32(h + SI_SERIAL), 22050u);
         EXPECT_EQ(get_f32(h + SI_BASE_RATE), 22050.0f);
       }},
      {0x26be90, [this](u32 a) {
         const u32 s = stream(77);
         // The handler for status code 5 is planted again, so this entry does not depend on the
         // one for 0x2655d0.
         put_u32(0x3844b0 + 4, 0x265608);
         call<void>(a, SOUND_IOP_SINK, 77u, 0x00000005u, 24000u, 48000u, 96000u);
         EXPECT_EQ(get_u16(s + SS_STATUS), 1u);
         EXPECT_EQ(get_u32(s + SS_POSITION_MS), 500u);
         // Position and length share the rate of 48000: 24000 samples give 500 ms and 96000 give
         // 2000.
         EXPECT_EQ(get_u32(s + SS_LENGTH_MS), 2000u);
       }},
      {0x26bf30, [this](u32 a) {
         const u32 s = stream(77);
         put_u16(s + SS_FLAGS, 0x80);
         call<void>(a, SOUND_IOP_SINK, 77u, 2u, 0u, 0u, 0u, 8u, 0.0f);
         // The same store as in 0x265670, with the sink put in front of the arguments, and 8 in
         // place of 9 so that the old value cannot pass.
         EXPECT_EQ(get_u32(M + SM_CHANNELS + 56), 8u);
       }},
      // Sound streams and their voice operations.
      {0x266f10, [this](u32 a) {
         put_string(TEXT, "S1");
         // With no stream active the new one must take the first record.
         put_u32(M + SM_STREAM_ACTIVE, 0);
         const u32 s = call<u32>(a, TEXT, 0u);
         EXPECT_EQ(s, sound_stream_at(M, 0));
         EXPECT_EQ(get_u32(M + SM_STREAM_ACTIVE), 1u);
         EXPECT_EQ(get_u16(s + SS_STATUS), 3u);
       }},
      {0x2671a0, [this](u32 a) {
         put_u16(stream(77) + SS_STATUS, 0xfffe);
         // The 16-bit status is sign-extended: 0xfffe comes back as 0xfffffffe, which is -2.
         EXPECT_EQ(call<u32>(a, stream(77)), 0xfffffffeu);
       }},
      {0x267290, [this](u32 a) { EXPECT_EQ(posted([&] { call<void>(a, stream(77)); }), 21u); }},
      {0x2671b0, [this](u32 a) {
         const u32 s = stream(77);
         EXPECT_EQ(posted([&] { call<void>(a, s, -6.0f); }), 16u);
         EXPECT_EQ(get_f32(s + SS_LEVEL), -6.0f);
       }},
      {0x2671e0, [this](u32 a) {
         const u32 s = stream(77);
         put_f32(s + SS_LEVEL, 0.0f);
         call<void>(a, s, 0u, 100.0f, 0.0f, -10.0f);
         // The stored delta is target minus start, -10 - 0.
         EXPECT_EQ(get_f32(s + SS_RAMP_DELTA), -10.0f);
         EXPECT_NE(get_u8(s + SS_FLAGS2) & SSF2_RAMP_RUNNING, 0u);
       }},
      {0x2672c0, [this](u32 a) {
         const u32 s = stream(77);
         put_u8(s + SS_FLAGS, 0);
         put_u32(OUT, s);
         // The arguments are those of the plain ramp, but the routine takes the word holding the
         // stream and clears it, as the caller gives the stream up.
         call<void>(a, OUT, 0u, 100.0f, 0.0f, -10.0f);
         EXPECT_EQ(get_u32(OUT), 0u);
         EXPECT_EQ(get_u8(s + SS_FLAGS) & SSF_CLOSE_AFTER_RAMP, SSF_CLOSE_AFTER_RAMP);
       }},
      {0x267340, [this](u32 a) {
         const u32 s = stream(77);
         put_u8(s + SS_FLAGS, 0);
         EXPECT_EQ(posted([&] { call<void>(a, s, 1u); }), 24u);
       }},
      {0x2673a0, [this](u32 a) {
         const u32 s = stream(77);
         put_u8(s + SS_FLAGS, 0);
         put_u32(OUT, s);
         EXPECT_EQ(posted([&] { call<void>(a, OUT); }), 0xffffffffu) << "nothing sent";
         // Closing only marks the stream; the command that frees it is posted later by the stream
         // step at 0x268b80.
         EXPECT_EQ(get_u8(s + SS_FLAGS), SSF_CLOSING);
       }},
      {0x2673d0, [this](u32 a) {
         put_u32(OUT, stream(77));
         EXPECT_EQ(posted([&] { call<void>(a, OUT); }), 23u);
         EXPECT_EQ(get_u32(OUT), 0u);
       }},
      {0x2679c0, [this](u32 a) {
         put_u16(stream(77) + SS_STATUS, 7);
         // Status 7 counts for this query and 6 does not.
         EXPECT_EQ(call<u32>(a, 0u), 1u);
         put_u16(stream(77) + SS_STATUS, 6);
         EXPECT_EQ(call<u32>(a, 0u), 0u);
       }},
      {0x267b10, [this](u32 a) {
         call<void>(a, 0x101u);
         EXPECT_EQ(get_u8(M + SM_STREAMS_BLOCKED), 1u);
         // Streams are unblocked again so that later entries can open them.
         call<void>(a, 0u);
       }},
      {0x26b1c0, [this](u32 a) {
         const u32 s = stream(77);
         put_f32(s + SS_RAMP_DELAY, 10.0f);
         call<void>(a, M, s, 4.0f);
         // A step of 4 comes off the delay of 10 before the ramp itself moves.
         EXPECT_EQ(get_f32(s + SS_RAMP_DELAY), 6.0f);
       }},
      {0x26b410, [this](u32 a) { EXPECT_EQ(posted([&] { call<void>(a, M, stream(77)); }), 24u); }},
      {0x26b520, [this](u32 a) { EXPECT_EQ(posted([&] { call<void>(a, M, stream(77)); }), 25u); }},
      {0x26b5e0, [this](u32 a) { EXPECT_EQ(posted([&] { call<void>(a, M, stream(77)); }), 16u); }},
      {0x26b640, [this](u32 a) { EXPECT_EQ(posted([&] { call<void>(a, M, stream(77)); }), 26u); }},
      {0x26b650, [this](u32 a) {
         const u32 s = stream(77);
         EXPECT_EQ(posted([&] { call<void>(a, M, s); }), 12u);
         EXPECT_EQ(get_u32(M + SM_STREAM_ACTIVE), 0u);
       }},
      // Music channels and the per-frame stream and channel steps.
      {0x267420, [this](u32 a) {
         EXPECT_EQ(call<u32>(a, 1u, tracks(), 1u), 1u);
         const u32 ch = sound_channel_at(M, 1);
         EXPECT_EQ(get_u32(ch + SCH_PENDING_TABLE), table1);
         // No entry is chosen yet, which is stored as 0xffffffff.
         EXPECT_EQ(get_u32(ch + SCH_PENDING_ENTRY), 0xffffffffu);
         EXPECT_EQ(get_u32(ch + SCH_STATE), u32(SCH_QUEUED));
       }},
      {0x267470, [this](u32 a) {
         const u32 ch = channel(13);
         call<void>(a, 0u);
         EXPECT_EQ(get_u8(ch + SCH_FLAGS), SCHF_SWITCH_NOW);
       }},
      {0x2674c0, [this](u32 a) {
         const u32 ch = channel(10);
         call<void>(a, 0u, 1u, 100.0f, -20.0f);
         EXPECT_EQ(get_u32(ch + SCH_PENDING_TABLE), table1);
         EXPECT_EQ(get_u32(ch + SCH_STATE), u32(SCH_QUEUED));
         // This switch sets the flag for changing at once; the next entry, with a current stream,
         // sets the one for changing at its end.
         EXPECT_EQ(get_u8(ch + SCH_FLAGS), SCHF_SWITCH_NOW);
       }},
      {0x267600, [this](u32 a) {
         const u32 ch = channel(10);
         put_u32(ch + SCH_CURRENT, stream(81));
         call<void>(a, 0u, 1u);
         EXPECT_EQ(get_u8(ch + SCH_FLAGS), SCHF_SWITCH_AT_END);
         EXPECT_EQ(get_u32(ch + SCH_STATE), u32(SCH_QUEUED));
       }},
      {0x2676d0, [this](u32 a) {
         const u32 ch = channel(2), s = stream(82);
         put_u32(ch + SCH_NEXT, s), put_f32(ch + SCH_NEXT_DB, -4.0f), put_f32(s + SS_LEVEL, 0.0f);
         call<void>(a, 0u, 100.0f, -2.0f);
         EXPECT_EQ(get_f32(ch + SCH_CHANNEL_DB), -2.0f);
         // The target adds the next track's level and the channel's: -4 + -2 = -6.
         EXPECT_EQ(get_f32(s + SS_RAMP_TARGET), -6.0f);
       }},
      {0x2677c0, [this](u32 a) {
         const u32 ch = channel(10), s = stream(83);
         put_u32(ch + SCH_CURRENT, s), put_f32(s + SS_LEVEL, 0.0f);
         call<void>(a, 0u, 100.0f, -30.0f);
         EXPECT_EQ(get_u32(ch + SCH_STATE), u32(SCH_PAUSING));
         EXPECT_EQ(get_f32(s + SS_RAMP_TARGET), -30.0f);
       }},
      {0x267830, [this](u32 a) {
         const u32 ch = channel(8), s = stream(84);
         put_u32(ch + SCH_CURRENT, s), put_u8(s + SS_FLAGS, SSF_PAUSE_REQUEST);
         EXPECT_EQ(posted([&] { call<void>(a, 0u, 100.0f, 0.0f); }), 24u) << "unpaused";
         EXPECT_EQ(get_u32(ch + SCH_STATE), u32(SCH_PLAYING));
       }},
      {0x2678d0, [this](u32 a) {
         const u32 ch = channel(2);
         put_u32(ch + SCH_NEXT, stream(85));
         EXPECT_EQ(posted([&] { call<void>(a, 0u, 100.0f, -96.0f); }), 23u);
         EXPECT_EQ(get_u32(ch + SCH_STATE), u32(SCH_STOPPED));
         // The stream waiting as next is stopped as well, and the channel no longer holds it.
         EXPECT_EQ(get_u32(ch + SCH_NEXT), 0u);
       }},
      {0x26b740, [this](u32 a) {
         const u32 ch = sound_channel_at(M, 0);
         EXPECT_EQ(call<u32>(a, M, ch, tracks(), 0u), 1u);
         EXPECT_EQ(get_u32(ch + SCH_PENDING_TABLE), table0);
         EXPECT_EQ(get_u32(ch + SCH_TRACK_SET), tracks() + 0x40);
         // A track set whose table was left out (its object keeps no data) queues nothing, and
         // reads nothing at address 0.
         const u32 empty = tracks() + 0x200;
         put_u32(empty + 20, 0);
         put_u32(ch + SCH_STATE, u32(SCH_STOPPED));
         // A mark is placed where a read through a null table address would land, so such a read
         // would yield 0x1234 instead of passing unnoticed.
         put_u32(TSET_TABLES, 0x1234);
         EXPECT_EQ(call<u32>(a, M, ch, empty, 1u), 1u);
         EXPECT_EQ(get_u32(ch + SCH_TRACK_SET), tracks() + 0x40);
         EXPECT_EQ(get_u32(ch + SCH_PENDING_TABLE), table0);
         EXPECT_EQ(get_u32(ch + SCH_STATE), u32(SCH_STOPPED));
         // The low memory is put back to 0 for the entries that follow.
         put_u32(TSET_TABLES, 0);
       }},
      {0x26b7b0, [this](u32 a) {
         const u32 ch = channel(2);
         put_u32(ch + SCH_COMMAND_LIST, list0), put_u32(ch + SCH_COMMAND_INDEX, 0);
         call<void>(a, M, ch);
         EXPECT_EQ(get_u32(ch + SCH_STATE), u32(SCH_PLAYING));
         // The play command was at index 0, and the index now points past it.
         EXPECT_EQ(get_u32(ch + SCH_COMMAND_INDEX), 1u);
       }},
      {0x26b970, [this](u32 a) {
         const u32 ch = channel(13);
         // The count is cleared so that the track's stream has a record to open in.
         put_u32(M + SM_STREAM_ACTIVE, 0);
         call<void>(a, M, play0, ch);
         ASSERT_NE(get_u32(ch + SCH_NEXT), 0u);
         EXPECT_EQ(get_string(get_u32(ch + SCH_NEXT) + SS_NAME), "TRK07");
         put_u32(M + SM_STREAM_ACTIVE, 0);
       }},
      {0x268b80, [this](u32 a) {
         const u32 s = stream(86);
         // A stream marked as closing with status 1 is over, so the step posts 12 and frees it.
         put_u8(s + SS_FLAGS, SSF_CLOSING), put_u8(s + SS_FLAGS2, 0), put_u16(s + SS_STATUS, 1);
         EXPECT_EQ(posted([&] { call<void>(a, M); }), 12u);
         EXPECT_EQ(get_u32(M + SM_STREAM_ACTIVE), 0u);
       }},
      {0x2686d0, [this](u32 a) {
         const u32 ch = channel(13);
         // Entry 5 is the number of table 0's command list, which starts with the play command, so
         // a stream is opened as the next one.
         put_u32(ch + SCH_PENDING_TABLE, table0), put_u32(ch + SCH_PENDING_ENTRY, 5);
         put_u32(M + SM_STREAM_ACTIVE, 0);
         call<void>(a, M);
         EXPECT_EQ(get_u32(ch + SCH_STATE), u32(SCH_STARTED));
         EXPECT_NE(get_u32(ch + SCH_NEXT), 0u);
         put_u32(M + SM_STREAM_ACTIVE, 0);
       }},
  };
  entries.insert(entries.end(), rest.begin(), rest.end());
  // The link's RPC entries and the bank wait run against the real IOP side in the bank tests.
  for (u32 a : {0x264c30u, 0x263840u, 0x263960u, 0x2639c0u, 0x2659a0u, 0x265a80u, 0x265a50u,
                0x268030u})
    EXPECT_NE(guest_function_find(a), nullptr) << std::hex << a;
  // The entries run in the order in which they were listed, builders first; the trace adds the
  // address to a failure message, as the checks share this loop.
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // An address missing from the table ends the test here, before its check would try to call it.
    ASSERT_NE(guest_function_find(e.address), nullptr);
    e.check(e.address);
  }
  // The 8 are the addresses checked above for presence only. A fixed total makes the test fail
  // when an entry is dropped from the list.
  EXPECT_EQ(entries.size() + 8, 170u) << "169 bodies, the creation at two entries";
}

}  // namespace registration_test
}  // namespace sound_test
