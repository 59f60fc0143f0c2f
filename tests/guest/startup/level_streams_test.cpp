// Streams of a level, on the real code and the run-time's KvAudio module: the keyed level
// (level_keyed.h) with one more instance, "voices", whose start opens a stream of the level's
// AUDIO folder and waits for it (StreamOpenWait), starts it, waits for a stream of no segment
// (which has failed: the wait gives 0), opens a third without waiting (StreamOpen), and starts
// the music the keyed instance queued on its channel (the channel's switch, named ChannelSwitch
// here). Each stream had stayed "opening" for ever, and a wait for one never returned.
//
// Planted besides the keyed level's: the names of the four natives (game data no document
// gives), and the segment files below the data root.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "guest/script/script.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "runtime/core/memory.h"
#include "runtime/iop/kvaudio.h"
#include "tests/guest/startup/level_keyed.h"
#include "tests/support/script_asm.h"

namespace level_keyed {
namespace {

using test::Op;

constexpr u32 NAME_STREAM_OPEN = 0x382e70, NAME_STREAM_OPEN_WAIT = 0x382e90,
              NAME_STREAM_START = 0x382eb0, NAME_CHANNEL_SWITCH = 0x383070;
// The script's globals that keep what the natives pushed (the level fixture's own are 0 to 12).
constexpr u32 G_VOICE = 32, G_NONE = 36, G_SPEECH = 40;
constexpr f32 VOICE_DB = -3.0f;
// The segments: the waited and started one (two seconds, so it plays through the frames), the
// opened one; at 48 kHz.
constexpr u32 RATE = 48000, VOICE_SAMPLES = 2 * RATE, SPEECH_SAMPLES = 28;
// The music track's segment, long enough to play through the frames, and its fade-out point;
// the track set's play command (at TRACK_COMMAND in its file) and its fade-out point's word
// (the sixth of its fade words).
constexpr u32 TRACK_SAMPLES = 60 * RATE, TRACK_FADE_OUT_MS = 50000;
constexpr u32 TRACK_COMMAND = 0x40, FADE_OUT_AT = guest::TCMD_FADES + 20;
// Guest time, in milliseconds, one machine of the test may take (it takes under two seconds).
constexpr u64 PACE_BOUND = 30000;

// A mono ".SEG" file of `samples` silent samples at RATE.
std::vector<u8> seg_file(u32 samples) {
  const u32 blocks = (samples + 27) / 28;
  std::vector<u8> f(0x4000 + (blocks * 16 + 0x3fff) / 0x4000 * 0x4000, 0);
  const u32 header[10] = {SEG_MAGIC, 0, 0, 0, 0, 0, RATE, samples, 0, 1};
  std::memcpy(f.data(), header, sizeof header);
  return f;
}

class LevelStreams : public LevelKeyed {
 protected:
  void more_game_data() override {
    LevelKeyed::more_game_data();
    put_string(NAME_STREAM_OPEN, "StreamOpen");
    put_string(NAME_STREAM_OPEN_WAIT, "StreamOpenWait");
    put_string(NAME_STREAM_START, "StreamStart");
    put_string(NAME_CHANNEL_SWITCH, "ChannelSwitch");
  }
  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override {
    LevelKeyed::more_level_files(files, groups);
    // The track's command fades the track out at TRACK_FADE_OUT_MS, as a track that plays for a
    // while has it (the keyed level's fades it out at 0 ms).
    std::ifstream in(root / "LEVELS/TRACKS.SET", std::ios::binary);
    level_fixture::FileBytes set{{std::istreambuf_iterator<char>(in), {}}};
    set.w32(TRACK_COMMAND + FADE_OUT_AT, TRACK_FADE_OUT_MS);
    make_file("LEVELS/TRACKS.SET", set.bytes);
    make_file("AUDIO/VOICE.SEG", seg_file(VOICE_SAMPLES));
    make_file("AUDIO/SPEECH.SEG", seg_file(SPEECH_SAMPLES));
  }
  void more_script(test::ScriptImageDesc& desc) override {
    using test::GLOBAL, test::script_hash;
    LevelKeyed::more_script(desc);
    desc.natives.insert(desc.natives.end(),
                        {"StreamOpen", "StreamOpenWait", "StreamStart", "ChannelSwitch"});
    desc.strings.insert(desc.strings.end(), {"VOICE", "NOSUCH", "SPEECH"});
    test::ScriptClassDesc voices{"Voices", "Scriptable", 0, {}, {}};
    voices.states.push_back(
        {{"LevelStart", test::ScriptCode()
                            .push(script_hash("VOICE")).native(Op::CALLN, "StreamOpenWait", 1)
                            .op(Op::STORE, G_VOICE, GLOBAL)
                            .op(Op::LOAD, G_VOICE, GLOBAL).pushf(VOICE_DB)
                            .native(Op::CALLN, "StreamStart", 2)
                            .push(script_hash("NOSUCH")).native(Op::CALLN, "StreamOpenWait", 1)
                            .op(Op::STORE, G_NONE, GLOBAL)
                            .push(script_hash("SPEECH")).native(Op::CALLN, "StreamOpen", 1)
                            .op(Op::STORE, G_SPEECH, GLOBAL)
                            .push(TRACK_CHANNEL).native(Op::CALLN, "ChannelSwitch", 1)
                            .ret(1, 0)}});
    desc.classes.push_back(voices);
    test::ScriptInstanceDesc inst;
    inst.name = "voices";
    inst.cls = u32(desc.classes.size() - 1);
    inst.native = test::script_hash("Scriptable");
    inst.members = {0, 0, 0, 0};
    desc.instances.push_back(inst);
  }

  // A wait that never ends keeps the frames from coming back to the test: past PACE_BOUND
  // milliseconds of guest time on one machine the run has stuck, and it ends here, failed.
  void paced() override {
    if (++passes_ <= PACE_BOUND) return;
    ADD_FAILURE() << "the level's start waited " << PACE_BOUND << " ms of guest time";
    std::_Exit(1);
  }
  void SetUp() override {
    passes_ = 0;
    LevelKeyed::SetUp();
  }
  u64 passes_ = 0;

  u32 global(u32 at) { return get_u32(get_u32(guest::VM_BASE) + at); }
  static s16 state(u32 s) { return s16(mem_load16(s + guest::SS_STATUS)); }
  // The module's voice of a stream, by its serial.
  static const AudioVoice* module_voice(u32 s) { return audio_voice_find(mem_load32(s + guest::SS_SERIAL)); }
  // The music track's segment name: the track set's play command names it by its value, which
  // the set's load relocates.
  std::string track_name() {
    const u32 set = get_u32(record(27, TRACK_GROUP, 10000) + level_fixture::gs::RES_DATA);
    return "TRACK" + std::to_string(set + TRACK_NUMBER);
  }
};

TEST_F(LevelStreams, AScriptsStreamsOpenAndPlayAndTheLevelsMusicPlays) {
  using namespace guest;
  // The track's name is known once the set is loaded: a first machine tells it, and the
  // machine of the run writes its segment with the level's files (the same files, the same
  // addresses).
  boot();
  make_play_phase();
  enter_level();
  const std::string track = track_name();
  leave_level();
  restart();
  make_file("AUDIO/" + track + ".SEG", seg_file(TRACK_SAMPLES));
  boot();
  make_play_phase();
  enter_level();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  ASSERT_EQ(track_name(), track);
  played();

  // The waited stream: opened (its voice the module's), started at its level, playing.
  const u32 voice = global(G_VOICE);
  ASSERT_NE(voice, 0u) << "the wait returned the stream";
  EXPECT_EQ(get_string(voice + SS_NAME), "VOICE");
  const AudioVoice* v = module_voice(voice);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(get_u32(voice + SS_VOICE), v->serial);
  EXPECT_EQ(state(voice), 5) << "playing";
  EXPECT_EQ(v->play.playing, 1u);
  EXPECT_EQ(get_f32(voice + SS_LEVEL), VOICE_DB);
  // The host's output takes a second of it: the stream reports where it is.
  std::vector<s16> pcm(AUDIO_BUFFER_FRAMES * 2);
  for (u32 i = 0; i < RATE / AUDIO_BUFFER_FRAMES; ++i) audio_mix_buffer(pcm.data());
  ASSERT_TRUE(frames(2));
  EXPECT_EQ(state(voice), 5);
  EXPECT_EQ(get_u32(voice + SS_POSITION_MS), 1000u);
  EXPECT_EQ(get_u32(voice + SS_LENGTH_MS), 2000u);
  // The wait for a stream of no segment returned 0: the stream failed, was closed and freed.
  EXPECT_EQ(global(G_NONE), 0u);
  for (u32 i = 0; i < get_u32(SOUND_MANAGER + SM_STREAM_ACTIVE); ++i)
    EXPECT_NE(get_string(sound_stream_at(SOUND_MANAGER, i) + SS_NAME), "NOSUCH");
  // The opened stream: ready, never started.
  const u32 speech = global(G_SPEECH);
  ASSERT_NE(speech, 0u);
  EXPECT_EQ(state(speech), 4) << "ready";
  ASSERT_NE(module_voice(speech), nullptr);
  EXPECT_EQ(get_u32(speech + SS_VOICE), module_voice(speech)->serial);
  EXPECT_EQ(module_voice(speech)->play.playing, 0u);

  // The level's music: the channel's track plays, at its command's level.
  const u32 channel = sound_channel_at(SOUND_MANAGER, TRACK_CHANNEL);
  EXPECT_EQ(s32(get_u32(channel + SCH_STATE)), SCH_PLAYING);
  const u32 music = get_u32(channel + SCH_CURRENT);
  ASSERT_NE(music, 0u);
  EXPECT_EQ(get_string(music + SS_NAME), track);
  ASSERT_NE(module_voice(music), nullptr);
  EXPECT_EQ(get_u32(music + SS_VOICE), module_voice(music)->serial);
  EXPECT_EQ(state(music), 5) << "playing";
  EXPECT_GT(get_u32(music + SS_POSITION_MS), 0u);
  EXPECT_EQ(module_voice(music)->play.playing, 1u);
  leave_level();
}

}  // namespace
}  // namespace level_keyed
