// The sound system on the run-time's KvAudio module: the module answers each command in the kind
// the game's response sink reads for it, so a stream opens with its voice, reports its status,
// position and length as it plays and ends, and is freed once closed; a sound's segment cue gets
// its voice; a music channel's track plays to its end. The sink's tables (its operations, the
// response kinds' and the status codes' handlers) are game data, planted as the game holds them.
#include <string>
#include <vector>

#include "runtime/iop/kvaudio.h"
#include "runtime/iop/kvfile.h"
#include "tests/guest/sound/sound_fixture.h"
#include "tests/guest/system/iop_test_support.h"

namespace sound_test {
namespace module_answers_test {

constexpr u32 NAME = 0x1f01000, HOLDER = 0x1f01100, TRACKS = 0x1f02000;
// The module's first allocation number, the voice word of the first cue it allocates.
constexpr u32 FIRST_VOICE = AUDIO_FIRST_SERIAL;

class ModuleAnswers : public SoundFixture<iop_system_test::IopSystemTest> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    link_up();
    put_words(0x384460, {0x264d2c, 0x264d4c, 0x264d70, 0x264d90, 0x264db0, 0x264dd4, 0x264df8,
                         0x264e1c, 0x264e3c, 0x264e68, 0x264ef4, 0x264f08, 0x264f1c, 0x264f30,
                         0x264f4c, 0x264f70, 0x264f90});
    put_words(0x3844b0, {0x265600, 0x265608, 0x265614, 0x265620, 0x26562c, 0x265638, 0x265644,
                         0x265650});
    put_words(0x395960, {0, 0, 0x26bc60, 0x26bc90, 0x26bcc0, 0x26bcf0, 0x26bd20, 0x26bda0,
                         0x26be00, 0x26be50, 0x26be90, 0x26bf30});
    put_u32(SOUND_IOP_SINK, 0x395960);
    testing::internal::CaptureStderr();
    sound_iop_bind(ctx, SOUND_IOP_SINK);
    testing::internal::GetCapturedStderr();
    set_locale("");
  }
  // One frame of the sound system: its steps, then the batch to the module and its answers in.
  void frame() {
    sound_update(ctx);
    flush_and_settle();
  }
  // What the host's output would take of the module: `n` buffers of 960 frames.
  static void mixed(u32 n) {
    std::vector<s16> pcm(AUDIO_BUFFER_FRAMES * 2);
    for (u32 i = 0; i < n; ++i) audio_mix_buffer(pcm.data());
  }
  // A mono ".SEG" file of `samples` samples at `rate`, its blocks silent.
  void seg_file(const std::string& name, u32 rate, u32 samples) {
    const u32 blocks = (samples + 27) / 28;
    std::vector<u8> f(0x4000 + (blocks * 16 + 0x3fff) / 0x4000 * 0x4000, 0);
    const u32 header[10] = {SEG_MAGIC, 0, 0, 0, 0, 0, rate, samples, 0, 1};
    std::memcpy(f.data(), header, sizeof header);
    make_file("AUDIO/" + name, f);
  }
  u32 open(const std::string& name) {
    put_string(NAME, name);
    return sound_stream_open(ctx, NAME, 0);
  }
  s16 state(u32 s) { return s16(get_u16(s + SS_STATUS)); }
};

TEST_F(ModuleAnswers, AStreamOpensPlaysReportsItsStatusAndIsFreedOnceClosed) {
  seg_file("MUSIC.SEG", 48000, 56000);  // 1166 ms
  const u32 s = open("MUSIC");
  ASSERT_NE(s, 0u);
  EXPECT_EQ(state(s), 3) << "opening";
  frame();
  EXPECT_EQ(get_u32(s + SS_VOICE), FIRST_VOICE) << "the stream's voice, from its allocation";
  EXPECT_EQ(get_u32(s + SS_CATEGORY_COUNT), 0u) << "not taken for a category count";
  EXPECT_EQ(state(s), 4) << "ready to start";
  EXPECT_EQ(get_u32(s + SS_POSITION_MS), 0u);
  sound_stream_key_on(ctx, s);
  frame();
  EXPECT_EQ(state(s), 5) << "playing";
  mixed(50);  // 48000 frames: one second
  frame();
  EXPECT_EQ(state(s), 5);
  EXPECT_EQ(get_u32(s + SS_POSITION_MS), 1000u);
  EXPECT_EQ(get_u32(s + SS_LENGTH_MS), 1166u);
  EXPECT_EQ(get_u16(s + SS_STATUS_EXTRA), 10u) << "tenths of a second played";
  mixed(10);
  frame();
  EXPECT_EQ(state(s), 2) << "ended by itself";
  EXPECT_EQ(get_u32(s + SS_POSITION_MS), 1166u);
  EXPECT_EQ(get_u32(M + SM_STREAM_ACTIVE), 1u) << "its owner has not closed it";
  put_u32(HOLDER, s);
  sound_stream_close(ctx, HOLDER);
  frame();
  EXPECT_EQ(get_u32(M + SM_STREAM_ACTIVE), 0u) << "closed and ended: freed";
  EXPECT_EQ(audio_voice_find(get_u32(s + SS_SERIAL)), nullptr) << "its cue freed in the module";
}

// A stream whose segment is missing has failed once the module answers, before any key on; one
// the module has no voice for (every voice in use) has failed too.
TEST_F(ModuleAnswers, AStreamOfNoSegmentOrNoVoiceHasFailed) {
  const u32 s = open("NOPE");
  frame();
  EXPECT_EQ(get_u32(s + SS_VOICE), FIRST_VOICE);
  EXPECT_EQ(state(s), 1);
  seg_file("FULL.SEG", 48000, 28);
  const u32 t = open("FULL");
  ASSERT_NE(audio_voice_find(get_u32(s + SS_SERIAL)), nullptr);
  for (u32 cue = 1000; cue < 1000 + AUDIO_VOICES - 1; ++cue) {  // other cues take the rest
    u8 record[64] = {};
    iop_put32(record, 1);
    iop_put32(record + 8, VOICE_WAVE);
    iop_put32(record + 16, cue);
    audio_command(record);
  }
  frame();
  EXPECT_EQ(get_u32(t + SS_VOICE), 0u) << "no voice was free";
  EXPECT_EQ(state(t), 1);
}

// A sound's cue allocations answer its voice: a sample's wave cue and a segment's cue.
TEST_F(ModuleAnswers, ASoundsSegmentCueGetsItsVoice) {
  const u32 image = ready_bank(5, {{.id = 1, .kind = K_SAMPLE}, {.id = 2, .kind = K_SEGMENT}});
  put_u32(event_at(image, 0) + SE_KIND_WORD, sample(22050));
  const u32 name = data({0, 0, 0, 0});
  put_string(name, "FX");
  put_u32(event_at(image, 1) + SE_KIND_WORD, name);
  const u32 wave = call<u32>(0x2663c0, request(5, 1));
  const u32 segment = call<u32>(0x2663c0, request(5, 2, 0, 0, nullptr, REQ2));
  ASSERT_NE(wave, 0u);
  ASSERT_NE(segment, 0u);
  frame();
  EXPECT_EQ(get_u32(wave + SI_VOICE), FIRST_VOICE);
  EXPECT_EQ(get_u32(segment + SI_VOICE), FIRST_VOICE + 1);
}

// A sound's voice: its position queries report its age and leave the rate its sample gave it,
// its end query makes it idle once the voice has played out, and, released, it is reaped.
TEST_F(ModuleAnswers, ASoundsVoiceReportsItsAgeAndItsEnd) {
  const u32 image = ready_bank(5, {{.id = 1, .kind = K_SAMPLE}});
  put_u32(event_at(image, 0) + SE_KIND_WORD, sample(48000));
  // Its sample in sound memory (where the descriptor puts it): four silent blocks, the last
  // one ending it, 112 samples.
  for (u32 b = 0; b < 4; ++b) sound_ram[0x20000 + 16 * b + 1] = b == 3 ? 1 : 0;
  call<void>(0x266370, request(5, 1));  // played: released, keyed on
  ASSERT_EQ(active_instances(), 1u);
  const u32 h = sound_instance_at(M, 0);
  frame();
  EXPECT_EQ(get_u32(h + SI_VOICE), FIRST_VOICE);
  EXPECT_EQ(flags(h) & (SIF_KEYED_ON | SIF_IDLE), SIF_KEYED_ON) << "playing";
  mixed(1);
  frame();
  EXPECT_EQ(get_u32(h + SI_AGE), 112u * 1000 / 48000) << "its samples played, in ms";
  EXPECT_EQ(get_f32(h + SI_BASE_RATE), 48000.0f) << "its sample's rate";
  EXPECT_NE(flags(h) & SIF_IDLE, 0u) << "ended";
  frame();
  EXPECT_EQ(active_instances(), 0u) << "reaped";
}

// A music channel's track: opened ahead, started by the switch, played at the command's level
// and, when it ends by itself, given up; the list then has no command left.
TEST_F(ModuleAnswers, AMusicChannelsTrackPlaysToItsEnd) {
  seg_file("TRK01.SEG", 48000, 960 * 3);
  const u32 list = command_list(TRACKS + 0x100, 7, {play_command(TRACKS + 0x200, {.number = 1, .level = -6})});
  const u32 object = track_object(TRACKS, {track_table(TRACKS + 0x300, {list})});
  sound_channel_queue(ctx, 0, object, 0);
  sound_channel_advance(ctx, 0);
  const u32 ch = sound_channel_at(M, 0);
  frame();
  const u32 s = get_u32(ch + SCH_NEXT);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(get_string(s + SS_NAME), "TRK01");
  EXPECT_EQ(get_u32(s + SS_VOICE), FIRST_VOICE);
  frame();
  EXPECT_EQ(s32(get_u32(ch + SCH_STATE)), SCH_PLAYING);
  EXPECT_EQ(get_u32(ch + SCH_CURRENT), s);
  AudioVoice* v = audio_voice_find(get_u32(s + SS_SERIAL));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->play.playing, 1u) << "keyed on";
  frame();
  EXPECT_EQ(state(s), 5);
  mixed(1);
  frame();
  EXPECT_EQ(get_u32(s + SS_POSITION_MS), 20u);
  EXPECT_EQ(get_u32(ch + SCH_CURRENT), s);
  mixed(3);
  frame();  // the module reports the end
  frame();  // the channel gives the track up
  EXPECT_EQ(get_u32(ch + SCH_CURRENT), 0u);
  EXPECT_EQ(s32(get_u32(ch + SCH_STATE)), SCH_STOPPED);
  frame();
  EXPECT_EQ(get_u32(M + SM_STREAM_ACTIVE), 0u) << "the track's stream freed";
}

}  // namespace module_answers_test
}  // namespace sound_test
