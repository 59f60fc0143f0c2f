/*
 * Drives single sound instances of the guest's sound manager by calling its routines at their
 * guest addresses, then checks the record fields, queued commands and notifications that result.
 * The fixture loads one bank with a plain, a silent and a kind 4 event. create() turns a request
 * into an instance and drops the commands this queued, so a test sees just those of its own later
 * calls. Steps inside a test build on each other: fields written for one check stay in guest
 * memory for the next, so their order matters.
 */
#include <cmath>
#include <limits>

#include "tests/guest/sound/sound_fixture.h"

namespace sound_test {
namespace voice_test {

constexpr u32 BANK = 5, OUT = 0x1f01000;

class Voice : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    stand_in_frame_routines();
    image = ready_bank(BANK, {{.id = 1, .kind = K_PLAIN},
                              {.id = 2, .kind = K_SILENCE},
                              {.id = 3, .kind = 4 /* notify kind */}});
    // event_at counts from 0, so entry 1 is the silent event with id 2. Its kind word names a
    // sample of length 1000, which bounds the silence: aged in steps of 400, the instance is idle
    // at 1200.
    put_u32(event_at(image, 1) + SE_KIND_WORD, sample(22050, 1000));
    // Kind 4 plays by the request's parameter: entry 0 is a sample.
    const u32 index = data({ENTRY_SAMPLE, sample(22050)});
    data_next += 20 * 8;
    // For the event with id 3 the kind word holds the index of a data entry, and that entry names
    // the sample.
    put_u32(event_at(image, 2) + SE_KIND_WORD, index);
  }
  // A new instance of `event`, with the commands of its creation cleared.
  u32 create(u32 event) {
    request(BANK, event);
    // The creating routine reads the request record that the line above filled in, so the two must
    // stay in this order.
    const u32 h = call<u32>(0x2663c0, REQ);
    clear_cmds();
    return h;
  }
  u32 image = 0;
};

TEST_F(Voice, LookupFindsOnlyActiveRecords) {
  put_u32(OUT, 0x11), put_u32(OUT + 4, 0x22);
  // The lookup answers 1 or 0 and writes one of two outputs: an instance goes to the first, a
  // group to the second. The markers 0x11 and 0x22 show that the output not concerned, or both on
  // a miss, keep their old value.
  EXPECT_EQ(call<u32>(0x26b0f0, M, 0u, OUT, OUT + 4), 0u);
  EXPECT_EQ(get_u32(OUT), 0x11u);
  const u32 h = create(1);
  EXPECT_EQ(call<u32>(0x26b0f0, M, h, OUT, OUT + 4), 1u);
  EXPECT_EQ(get_u32(OUT), h);
  EXPECT_EQ(get_u32(OUT + 4), 0x22u);
  const u32 g = M + SM_GROUPS;
  put_u32(M + SM_GROUP_ACTIVE, 1);
  put_u32(OUT, 0x11);
  EXPECT_EQ(call<u32>(0x26b0f0, M, g, OUT, OUT + 4), 1u);
  EXPECT_EQ(get_u32(OUT), 0x11u);
  EXPECT_EQ(get_u32(OUT + 4), g);
  call<void>(0x26af70, M, h);
  EXPECT_EQ(call<u32>(0x26b0f0, M, h, OUT, OUT + 4), 0u) << "freed";
}

// Active instances fill the front of a table of 4-byte entries, and each record stores its own
// index. Freeing index 2 of 0 to 4 exchanges it with the last active entry, so h[4] moves to index
// 2 and h[2] to index 4, just behind the four still active. Both stored indices must follow the
// swap.
TEST_F(Voice, FreeingSwapsTheLastActiveEntryIn) {
  u32 h[5];
  for (u32& x : h) x = create(1);
  const u32 cat = get_u32(h[0] + SI_CATEGORY);
  clear_cmds();
  call<void>(0x26af70, M, h[2]);
  EXPECT_EQ(active_instances(), 4u);
  EXPECT_EQ(get_u32(M + SM_INST_FREE), 70u);
  EXPECT_EQ(get_u32(M + SM_INST_TABLE + 8), h[4]);
  EXPECT_EQ(get_u32(h[4] + SI_SLOT), 2u);
  EXPECT_EQ(get_u32(M + SM_INST_TABLE + 16), h[2]);
  EXPECT_EQ(get_u32(h[2] + SI_SLOT), 4u);
  EXPECT_EQ(get_u32(cat + SC_LIVE), 4u);
  ASSERT_EQ(cmds().size(), 1u);
  EXPECT_EQ(cmds()[0].sub, 12u);
  // The stop command carries the serial of the freed instance, which can still be read from its
  // record afterwards.
  EXPECT_EQ(cmds()[0].serial, get_u32(h[2] + SI_SERIAL));
  // The last active one: only the counts move.
  call<void>(0x26af70, M, h[1] == get_u32(M + SM_INST_TABLE + 12) ? h[1] : h[3]);
  // After the first swap the table reads h[0], h[1], h[4], h[3], h[2]. The last active entry is
  // therefore h[3] at index 3 (byte 12), and freeing it leaves it where it is.
  EXPECT_EQ(get_u32(M + SM_INST_TABLE + 12), h[3]);
  EXPECT_EQ(get_u32(h[3] + SI_SLOT), 3u);
  // A silent instance is freed without a command.
  const u32 quiet = create(2);
  clear_cmds();
  call<void>(0x26af70, M, quiet);
  EXPECT_TRUE(cmds().empty());
}

TEST_F(Voice, PitchBecomesARate) {
  const u32 h = create(1);
  call<void>(0x26a5a0, M, h, 50.0f);
  EXPECT_EQ(get_f32(h + SI_PITCH), 50.0f);
  EXPECT_TRUE(cmds().empty()) << "no base rate";
  // Without a base rate the pitch is stored but there is nothing to scale, hence no command so
  // far. From here on 22050 is the rate at pitch 0.
  put_f32(h + SI_BASE_RATE, 22050);
  call<void>(0x26a5a0, M, h, 0.0f);
  EXPECT_TRUE(cmds().empty()) << "rate unchanged";
  call<void>(0x26a5a0, M, h, 1200.0f);
  ASSERT_EQ(cmds().size(), 1u);
  EXPECT_EQ(cmds()[0].sub, 17u);
  // Pitch counts 1200 to the octave: 22050 * 2^(1200 / 1200) = 44100.
  EXPECT_EQ(cmds()[0].value, 44100u);
  // A cut-off bank leaves every voice operation alone.
  put_u32(h + SI_BANK_IMAGE, 0);
  clear_cmds();
  // Pitch change, key-on and poll are tried in turn. The pitch stays at the earlier 1200, which
  // shows that the store is skipped too and not just the command.
  call<void>(0x26a5a0, M, h, -1200.0f);
  call<void>(0x26a3c0, M, h);
  call<void>(0x26abd0, M, h);
  EXPECT_TRUE(cmds().empty());
  EXPECT_EQ(get_f32(h + SI_PITCH), 1200.0f);
  EXPECT_EQ(flags(h) & SIF_KEYED_ON, 0u);
}

TEST_F(Voice, LevelsAddCategoryBusesFadeAndClamp) {
  const u32 h = create(1);
  const u32 cat = get_u32(h + SI_CATEGORY);
  put_f32(cat + SC_VOLUME_L, -10);
  put_f32(cat + SC_VOLUME_R, -10);
  const u32 b1 = call<u32>(0x268e00, M, 1u), b2 = call<u32>(0x268e00, M, 2u);
  put_f32(b1 + SB_VOLUME_L, -50), put_f32(b2 + SB_VOLUME_L, -50);
  put_f32(b1 + SB_VOLUME_R, 2);
  put_words(cat + SC_BUS_COUNT, {2, b1, b2});
  // Left is -10 - 50 - 50 = -110, raised to the floor of -96. Right is -10 + 2 + 0 = -8, so a bus
  // may also add level.
  EXPECT_EQ(call<f32>(0x26ba70, cat, 0u), -96.0f);
  EXPECT_EQ(call<f32>(0x26ba70, cat, 1u), -8.0f);
  put_f32(h + SI_VOLUME_L, -1), put_f32(h + SI_EVENT_VOLUME_L, -2), put_f32(h + SI_FADE, -3);
  put_f32(h + SI_VOLUME_R, -1), put_f32(h + SI_EVENT_VOLUME_R, -2);
  // The instance adds its own volume, the event's volume and the fade. Left: -96 - 1 - 2 - 3 =
  // -102, clamped to -96. Right: -8 - 1 - 2 - 3 = -14.
  call<void>(0x26a6e0, M, h, OUT);
  EXPECT_EQ(get_f32(OUT), -96.0f) << "clamped again after the own volumes";
  EXPECT_EQ(get_f32(OUT + 4), -14.0f);
  put_u32(h + SI_CATEGORY, 0);
  call<void>(0x26a6e0, M, h, OUT);
  EXPECT_EQ(get_f32(OUT), -6.0f) << "no category: plain sum";
  put_f32(h + SI_FADE, 10);
  // With no category neither limit applies: -1 - 2 + 10 = 7 stays above 0.
  call<void>(0x26a6e0, M, h, OUT);
  EXPECT_EQ(get_f32(OUT), 7.0f) << "not clamped";
  // Sending: volume, or the fixed-angle form.
  put_u32(h + SI_CATEGORY, cat);
  put_u32(cat + SC_BUS_COUNT, 0);
  put_f32(h + SI_FADE, 0);
  clear_cmds();
  // Setting both own volumes to 0 leaves the category's -10 and the event's -2, hence the -12
  // converted below.
  call<void>(0x26a660, M, h, 0.0f, 0.0f);
  ASSERT_EQ(cmds().size(), 1u);
  EXPECT_EQ(cmds()[0].lo(), u16(s32(call<f32>(0x264bc0, -12.0f))));
  put_u8(h + SI_FLAGS2, flags2(h) | SIF2_FIXED_ANGLE);
  put_f32(h + SI_PAN_ANGLE, 45);
  clear_cmds();
  // Sends the levels again without changing them; only the flag and angle set above make the value
  // differ.
  call<void>(0x26a7c0, M, h);
  ASSERT_EQ(cmds().size(), 1u);
  EXPECT_EQ(cmds()[0].lo(), u16(s32(call<f32>(0x264bc0, -12.0f) * (1045.0f / 4096.0f))));
  put_u8(h + SI_FLAGS, flags(h) | SIF_POSITIONAL);
  clear_cmds();
  call<void>(0x26a660, M, h, -50.0f, -50.0f);
  EXPECT_TRUE(cmds().empty()) << "a positional voice takes no 2-D levels";
  EXPECT_EQ(get_f32(h + SI_VOLUME_L), 0.0f);
}

TEST_F(Voice, PauseAndMuteStates) {
  const u32 h = create(1);
  const u32 cat = get_u32(h + SI_CATEGORY);
  const u32 bus = call<u32>(0x268e00, M, 1u);
  put_words(cat + SC_BUS_COUNT, {1, bus});
  // Each row sets the sources of one state and the result expected. Pause and mute are each the OR
  // of their sources: own request, category and bus. The global flag adds to pause alone.
  struct Case {
    u8 own, own2, cat_flags, bus_flags, global;
    u32 pause, mute;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 1, 1, 0},
      {SIF_PAUSE_REQUEST, 0, 0, 0, 0, 1, 0},
      {0, SIF2_MUTE_REQUEST, 0, 0, 0, 0, 1},
      {0, 0, SCF_PAUSED, 0, 0, 1, 0},
      {0, 0, 0, SCF_MUTED, 0, 0, 1},
      {0, 0, 0, SCF_PAUSED | SCF_MUTED, 0, 1, 1},
  };
  for (const Case& k : cases) {
    put_u8(h + SI_FLAGS, u8((flags(h) & ~SIF_PAUSE_REQUEST) | k.own));
    // Overwrites the whole byte, so paused and muted bits left by the previous row are gone and
    // the checks below see what this row's calls set.
    put_u8(h + SI_FLAGS2, k.own2);
    put_u8(cat + SC_FLAGS, k.cat_flags);
    put_u8(bus + SB_FLAGS, k.bus_flags);
    put_u8(M + SM_GLOBAL_FLAGS, k.global);
    clear_cmds();
    call<void>(0x26a860, M, h);
    call<void>(0x26a980, M, h);
    const auto r = cmds();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].sub, 24u);
    EXPECT_EQ(r[0].value, k.pause) << int(k.own) << int(k.cat_flags) << int(k.bus_flags);
    EXPECT_EQ(r[1].sub, 25u);
    EXPECT_EQ(r[1].value, k.mute) << int(k.own2) << int(k.cat_flags) << int(k.bus_flags);
    EXPECT_EQ((flags2(h) & SIF2_PAUSED) != 0, k.pause != 0);
    EXPECT_EQ((flags2(h) & SIF2_MUTED) != 0, k.mute != 0);
  }
  // The last row left the category's own flags at 0, so both answers of 1 come from its bus.
  EXPECT_EQ(call<u32>(0x26bb90, cat), 1u);
  EXPECT_EQ(call<u32>(0x26bbf0, cat), 1u);
}

TEST_F(Voice, KeyOnPollAndPositionReports) {
  put_u8(image + SBI_NOTIFY_FLAGS, 1);
  const u32 h = create(3);
  call<void>(0x26a3c0, M, h);
  EXPECT_EQ(subs(), (std::vector<u32>{21, 25, 24}));
  EXPECT_EQ(flags(h) & (SIF_KEYED_ON | SIF_IDLE), SIF_KEYED_ON);
  EXPECT_NE(flags2(h) & SIF2_START_NOTIFY, 0u) << "kind 4 of a notifying bank";
  clear_cmds();
  call<void>(0x26abd0, M, h);
  EXPECT_EQ(subs(), (std::vector<u32>{19, 20}));
  call<void>(0x26a4b0, M, h, 0u, 48000u);
  EXPECT_EQ(get_u32(h + SI_AGE), 0u);
  EXPECT_TRUE(calls.empty()) << "no notification at position 0";
  // Age is position over rate in milliseconds: 24000 / 48000 * 1000 = 500. The first position
  // above 0 also fires the pending start notification and swaps its flag for the end one.
  call<void>(0x26a4b0, M, h, 24000u, 48000u);
  EXPECT_EQ(get_u32(h + SI_AGE), 500u);
  EXPECT_EQ(calls, std::vector<std::string>{"end:0"}) << "the start notification";
  EXPECT_EQ(flags2(h) & (SIF2_START_NOTIFY | SIF2_NOTIFY_END), SIF2_NOTIFY_END);
  call<void>(0x26a4b0, M, h, 10u, 0u);
  EXPECT_EQ(get_u32(h + SI_AGE), u32(std::numeric_limits<s32>::max())) << "rate 0";
  // A silent instance ages by the frame time and ends with its sample's duration.
  const u32 q = create(2);
  put_f32(SOUND_FRAME_MS, 400.7f);
  call<void>(0x26a3c0, M, q);
  clear_cmds();
  calls.clear();
  // Each step is cut to whole milliseconds before it is added: 400 + 400 = 800, where adding 400.7
  // twice would give 801.
  for (int i = 0; i < 2; ++i) call<void>(0x26abd0, M, q);
  EXPECT_EQ(get_u32(q + SI_AGE), 800u);
  for (u32 bits : {f32_bits(-400.7f), 0x7fc00000u, 0xffc00000u}) {
    put_u32(SOUND_FRAME_MS, bits);
    call<void>(0x26abd0, M, q);
    EXPECT_EQ(get_u32(q + SI_AGE), 800u) << "a frame step below 0 or NaN: no ageing";
  }
  put_f32(SOUND_FRAME_MS, 400.7f);
  EXPECT_TRUE(calls.empty());
  put_u8(q + SI_FLAGS2, flags2(q) | SIF2_PAUSED);
  call<void>(0x26abd0, M, q);
  EXPECT_EQ(get_u32(q + SI_AGE), 800u) << "paused: no ageing";
  put_u8(q + SI_FLAGS2, flags2(q) & ~SIF2_PAUSED);
  call<void>(0x26abd0, M, q);
  EXPECT_EQ(get_u32(q + SI_AGE), 1200u);
  EXPECT_NE(flags(q) & SIF_IDLE, 0u);
  EXPECT_TRUE(calls.empty()) << "no end notification asked for";
  EXPECT_TRUE(cmds().empty());
  // ... and one of an event that names no sample lasts no time.
  put_u32(event_at(image, 1) + SE_KIND_WORD, 0);
  const u32 none = create(2);
  call<void>(0x26a3c0, M, none);
  call<void>(0x26abd0, M, none);
  EXPECT_NE(flags(none) & SIF_IDLE, 0u);
}

TEST_F(Voice, FlagThirteenAndVoiceWordsGoEvenForSilentInstances) {
  const u32 q = create(2);
  clear_cmds();
  // Only the low byte counts: 0x100 reads as 0, the stored state. Of the two calls after it, 0x101
  // changes the bit to 1 and sends a command, and the plain 1 finds it already set.
  call<void>(0x26aaf0, M, q, 0x100u);
  EXPECT_TRUE(cmds().empty()) << "the low byte equals the stored bit";
  call<void>(0x26aaf0, M, q, 0x101u);
  call<void>(0x26aaf0, M, q, 1u);
  put_words(OUT, {0x00020001});
  call<void>(0x26ab80, M, q, OUT);
  call<void>(0x26aab0, M, q, 0x77u);
  const auto r = cmds();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].sub, 13u);
  EXPECT_EQ(r[0].value, 1u);
  EXPECT_EQ(r[1].sub, 15u);
  EXPECT_EQ(r[1].value, 0x00020001u);
  EXPECT_NE(flags2(q) & SIF2_FLAG13, 0u);
  EXPECT_EQ(get_u32(q + SI_PARAM), 0x77u);
}

TEST_F(Voice, AudibilityAndRepeatTests) {
  const u32 e = event_at(image, 0);
  put_f32(e + SE_FADE_DIST, 20);
  put_vec4(OUT, {0, 120, 0, 0});
  EXPECT_EQ(call<u32>(0x26acb0, M, OUT, e), 1u) << "exactly fade + range";
  put_vec4(OUT, {0, 120.01f, 0, 0});
  EXPECT_EQ(call<u32>(0x26acb0, M, OUT, e), 0u);
  EXPECT_EQ(call<u32>(0x26ad10, M, OUT, e), 1u) << "no active instance";
  const u32 h = create(1);
  put_f32(e + SE_RETRIGGER_MS, 100);
  EXPECT_EQ(call<u32>(0x26ad10, M, OUT, e), 1u) << "not keyed on";
  put_u8(h + SI_FLAGS, flags(h) | SIF_KEYED_ON);
  put_vec4(h + SI_POSITION, {500, 0, 0, 0});
  // The keyed-on instance has age 0, inside the retrigger time of 100, so it blocks a repeat
  // although it stands far from the tested position. At age 101 it no longer does.
  EXPECT_EQ(call<u32>(0x26ad10, M, OUT, e), 0u) << "radius 0: anywhere";
  put_u32(h + SI_AGE, 101);
  EXPECT_EQ(call<u32>(0x26ad10, M, OUT, e), 1u);
}

TEST_F(Voice, StopIdlesAKeyedOnVoiceOnly) {
  const u32 h = create(1);
  call<void>(0x26b080, M, h);
  EXPECT_TRUE(cmds().empty());
  EXPECT_TRUE(calls.empty());
  call<void>(0x26a3c0, M, h);
  clear_cmds();
  call<void>(0x26b080, M, h);
  EXPECT_EQ(subs(), std::vector<u32>{23});
  EXPECT_NE(flags(h) & SIF_IDLE, 0u);
}

}  // namespace voice_test
}  // namespace sound_test
