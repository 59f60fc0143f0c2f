#include "runtime/iop/kvaudio.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/host/audio.h"
#include "runtime/host/env.h"
#include "runtime/iop/kvfile.h"
#include "tests/runtime/iop/iop_fixture.h"
#include "tests/support/wait.h"

namespace {

using namespace iop_test;

// Blocks of console ADPCM: header (filter << 4 | shift), flags, then 14 bytes of nibbles.
std::vector<u8> adpcm_block(u8 header, u8 flags, u8 nibbles) {
  std::vector<u8> b(16, nibbles);
  b[0] = header;
  b[1] = flags;
  return b;
}

// A block whose 28 samples are all `nibble` << 12 >> shift 0 (filter 0).
std::vector<u8> flat_block(u8 nibble, u8 flags) {
  return adpcm_block(0x00, flags, u8(nibble * 0x11));
}

TEST(Adpcm, VectorsForEveryFilterAndTheShiftClamp) {
  const u8 data[14] = {0x71, 0x8f, 0x32, 0xe4, 0x07, 0xf9, 0x10,
                       0x00, 0x55, 0xaa, 0x3c, 0xc3, 0x7f, 0x80};
  struct Case {
    u8 header;
    s32 s1, s2;
    std::vector<s16> first;  // leading samples
    s32 end1, end2;          // histories after the block
  } cases[] = {
      {0x00, 0, 0, {4096, 28672, -4096, -32768, 8192, 12288, 16384, -8192}, -32768, 0},
      {0x0c, 0, 0, {1, 7, -1, -8, 2, 3, 4, -2}, -8, 0},
      // filter 1, shift 0: the prediction pushes past the 16-bit range and is clamped
      {0x10,
       100,
       -50,
       {4190, 32600, 26467, -7955, 734, 12976, 28549, 18573, 32767, 30719},
       -27214,
       5924},
      {0x28, 1000, 2000, {188, -363, -821, -1308, -1651, -1856, -1930, -1992}, -558, -538},
      {0x36, -3000, 500, {-4959, -4567, -2796, -869, 1200, 2776, 3476, 2809}, 1542, 1835},
      {0x42, 20000, 19000, {21337, 29092, 32767, 26996, 22790, 21207}, -25813, -23139},
      // filter 4 with shift 9
      {0x49, 5, 5, {13, 76, 125, 103, 95, 109, 151, 170}, -277, -234},
      // filter 7 acts as 4, shift 13 as 9
      {0x7d, 5, 5, {13, 76, 125, 103, 95, 109, 151, 170}, -277, -234},
  };
  for (const Case& c : cases) {
    u8 block[16] = {c.header, 0};
    std::memcpy(block + 2, data, 14);
    s16 out[28];
    s32 s1 = c.s1, s2 = c.s2;
    adpcm_decode_block(block, out, &s1, &s2);
    for (size_t i = 0; i < c.first.size(); ++i)
      EXPECT_EQ(out[i], c.first[i]) << std::hex << int(c.header) << " " << i;
    EXPECT_EQ(s1, c.end1) << int(c.header);
    EXPECT_EQ(s2, c.end2) << int(c.header);
    EXPECT_EQ(out[27], s16(c.end1));
  }
}

class KvAudioTest : public IopTest {
 protected:
  void SetUp() override {
    IopTest::SetUp();
    setenv("PS2_NOSOUND", "1", 1);
    host::env_reset_cache();
    set_receive(EE_RECV);
    testing::internal::CaptureStderr();
    kviop_start();
    testing::internal::GetCapturedStderr();
  }
  void TearDown() override {
    for (const char* v : {"PS2_NOSOUND", "PS2_AUDIOLOG", "PS2_SFXDUMP"}) unsetenv(v);
    IopTest::TearDown();
  }

  static Record cmd(u32 sub, u32 argument = 0, u32 cue = 0, u32 value = 0, u32 extra = 0) {
    return {1, 24, sub, argument, cue, value, extra};
  }
  // Sub-commands 5 to 8 with the name in 24-byte slices.
  static std::vector<Record> name_cmds(const std::string& name) {
    std::string padded = name;
    padded.resize(96, '\0');
    std::vector<Record> out;
    for (u32 slice = 0; slice < 4; ++slice) {
      Record r = {1, 24, 5 + slice};
      for (u32 k = 0; k < 24; k += 4)
        r.push_back(iop_get32(reinterpret_cast<const u8*>(padded.data() + 24 * slice + k)));
      out.push_back(r);
    }
    return out;
  }
  std::vector<Bytes> batch(const std::vector<Record>& records) {
    run_batch(records);
    return answers();
  }
  // A wave voice keyed on.
  void wave(u32 cue, u32 channels, u32 rate, u32 size, u32 address) {
    batch({cmd(4, channels, rate, size, address), cmd(9, 0, cue), cmd(21, 0, cue)});
  }
  void segment(u32 cue, const std::string& name) {
    std::vector<Record> r = name_cmds(name);
    r.push_back(cmd(10, 0, cue));
    r.push_back(cmd(21, 0, cue));
    batch(r);
  }
  static void plant(u32 address, const std::vector<u8>& bytes) {
    std::memcpy(sound_ram + address, bytes.data(), bytes.size());
  }
  // `buffers` mixed buffers, interleaved left/right.
  static std::vector<s16> mix(u32 buffers) {
    std::vector<s16> out(buffers * AUDIO_BUFFER_FRAMES * 2);
    for (u32 i = 0; i < buffers; ++i) audio_mix_buffer(out.data() + i * AUDIO_BUFFER_FRAMES * 2);
    return out;
  }
  static std::vector<s16> left(const std::vector<s16>& pcm, size_t from, size_t count) {
    std::vector<s16> out;
    for (size_t i = from; i < from + count; ++i) out.push_back(pcm[2 * i]);
    return out;
  }
  // The sub-command 26 answer: the stream status record the game's sink reads (kind 8). Its
  // word's codes (the sink keeps code - 4 as the stream's state): 5 failed, 6 ended, 8 ready,
  // 9 playing.
  struct Status {
    u32 rate, position, word, length;
    bool operator==(const Status&) const = default;
  };
  Status status(u32 cue) {
    std::vector<Bytes> a = batch({cmd(26, 0, cue)});
    EXPECT_EQ(a.size(), 1u);
    if (a.empty()) return {};
    EXPECT_EQ(a[0].w(8), 8u);
    EXPECT_EQ(a[0].w(12), cue);
    return {a[0].w(16), a[0].w(20), a[0].w(24), a[0].w(28)};
  }
  // A ".SEG" file: mono (channels 1) or stereo; blocks given per channel.
  void seg_file(const std::string& name, u32 rate, u32 samples, u32 loop, u32 channels,
                const std::vector<std::vector<std::vector<u8>>>& blocks) {
    std::vector<u8> f(0x4000, 0);
    u32 header[10] = {SEG_MAGIC, 0, 0, 0, 0, 0, rate, samples, loop, channels};
    std::memcpy(f.data(), header, sizeof header);
    u32 per_channel = 0x4000 / (channels == 1 ? 1 : 2);
    u32 chunks = 1;
    for (auto& ch : blocks)
      chunks = std::max<u32>(chunks, (u32(ch.size()) * 16 + per_channel - 1) / per_channel);
    f.resize(0x4000 + 0x4000 * chunks, 0);
    for (u32 c = 0; c < blocks.size(); ++c)
      for (u32 b = 0; b < blocks[c].size(); ++b) {
        u32 n = per_channel / 16;
        u32 at = 0x4000 + (b / n) * 0x4000 + c * per_channel + (b % n) * 16;
        std::memcpy(f.data() + at, blocks[c][b].data(), 16);
      }
    make_file("AUDIO/" + name, f);
  }
};

TEST_F(KvAudioTest, InitRepliesOfTheRpcServer) {
  Bound s = bind(0xff03);
  Bytes r = rpc(s, 0, {}, 16);
  EXPECT_EQ(r.w(0), 36u);
  EXPECT_EQ(r.w(4), 0x1e0000u);
  EXPECT_EQ(r.w(8), 0x10000u);
  EXPECT_EQ(r.w(12), 0x100000u);
  EXPECT_EQ(rpc(s, 0, {}, 12).w(0), 0u) << "too small for the layout";
  r = rpc(s, 2, {}, 12);
  EXPECT_EQ(r.w(0), 0u);
  EXPECT_EQ(r.w(4), 0x1e0000u);
  EXPECT_EQ(r.w(8), 0x10000u);
  EXPECT_EQ(rpc(s, 2, {}, 8).w(4), 0u);
}

// Each allocation is answered in the kind the game's sink reads for it: a wave or segment cue
// of a sound with the sound's voice (kind 1), a stream's cue with the stream's (kind 2).
TEST_F(KvAudioTest, AllocationAnswersSerialsAndFullTable) {
  std::vector<Bytes> a = batch({cmd(4, 1, 22050, 0x100, 0x1000), cmd(9, 0, 77), cmd(10, 0, 78),
                                cmd(11, 0, 79), cmd(11, 0, 0), cmd(9, 0, 77)});
  ASSERT_EQ(a.size(), 4u) << "cue 0 is not answered";
  struct Answer {
    u32 kind, cue, serial;
  } expected[] = {{1, 77, 4096}, {1, 78, 4097}, {2, 79, 4098}, {1, 77, 4100}};
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].w(0), 1u);
    EXPECT_EQ(a[i].w(4), 24u);
    EXPECT_EQ(a[i].w(8), expected[i].kind);
    EXPECT_EQ(a[i].w(12), expected[i].cue);
    EXPECT_EQ(a[i].w(16), expected[i].serial);
    EXPECT_EQ(a[i].w(24), 1u);
  }
  AudioVoice* v = audio_voice_find(77);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->wave_rate, 22050);
  EXPECT_EQ(v->wave_address, 0x1000u);

  std::vector<Record> fill;
  for (u32 cue = 100; cue < 100 + 124; ++cue) fill.push_back(cmd(9, 0, cue));
  EXPECT_EQ(batch(fill).size(), 124u);
  EXPECT_TRUE(batch({cmd(9, 0, 999)}).empty()) << "all 128 voices in use";
  EXPECT_EQ(audio_voice_find(999), nullptr);
  batch({cmd(12, 0, 100)});
  EXPECT_EQ(batch({cmd(9, 0, 999)}).size(), 1u) << "a freed voice is taken";
}

TEST_F(KvAudioTest, SegmentNameIsCutAtTheFirstNonPrintingByte) {
  std::vector<Record> r =
      name_cmds(std::string("AB\x01"
                            "CD",
                            5));
  r.push_back(cmd(10, 0, 5));
  batch(r);
  EXPECT_STREQ(audio_voice_find(5)->name, "AB");
  r = name_cmds(std::string(30, 'x'));
  r.push_back(cmd(11, 0, 6));
  r.push_back(cmd(11, 0, 7));  // the pending name was cleared
  batch(r);
  EXPECT_EQ(std::string(audio_voice_find(6)->name), std::string(30, 'x'));
  EXPECT_STREQ(audio_voice_find(7)->name, "");
}

TEST_F(KvAudioTest, StereoWaveSplitsItsSizeBetweenTheChannels) {
  plant(0x1000, flat_block(1, 0));  // channel 0: 4096
  plant(0x2000, flat_block(2, 0));  // channel 1: 8192
  wave(1, 2, 48000, 0x2000, 0x1000);
  std::vector<s16> pcm = mix(1);
  // At 48 kHz each output frame is the previous source frame.
  EXPECT_EQ(pcm[0], 0);
  EXPECT_EQ(pcm[1], 0);
  for (u32 f = 1; f <= 28; ++f) {
    EXPECT_EQ(pcm[2 * f], 4096) << f;
    EXPECT_EQ(pcm[2 * f + 1], 8192) << f;
  }
  EXPECT_EQ(pcm[2 * 29], 0) << "the next block is silence";
  AudioVoice* v = audio_voice_find(1);
  EXPECT_EQ(v->play.channels, 2);
  EXPECT_EQ(v->play.loop_address[1], 0x2000u);
}

TEST_F(KvAudioTest, WaveLoopFlags) {
  // Loop start, then end-with-repeat: A B A B ...
  plant(0x4000, flat_block(1, 4));
  plant(0x4010, flat_block(2, 3));
  wave(1, 1, 48000, 0x20, 0x4000);
  std::vector<s16> pcm = mix(1);
  for (u32 f = 1; f < 140; ++f) {
    s16 expected = ((f - 1) / 28) % 2 == 0 ? 4096 : 8192;
    ASSERT_EQ(pcm[2 * f], expected) << f;
    ASSERT_EQ(pcm[2 * f + 1], expected) << "mono plays on both sides";
  }
  EXPECT_EQ(status(1).word, 9u) << "still playing, under 1/10 s";

  // End without repeat: the channel ends after its block; the voice ends when all have.
  plant(0x8000, flat_block(1, 1));
  plant(0x9000, flat_block(2, 0));
  plant(0x9010, flat_block(3, 1));
  wave(2, 2, 48000, 0x2000, 0x8000);
  batch({cmd(23, 0, 1)});
  pcm = mix(1);
  EXPECT_EQ(pcm[2 * 28], 4096);
  EXPECT_EQ(pcm[2 * 29], 0) << "left ended";
  EXPECT_EQ(pcm[2 * 29 + 1], 12288);
  // Each output frame shows the source frame before it: the last one is never heard.
  EXPECT_EQ(pcm[2 * 55 + 1], 12288);
  EXPECT_EQ(pcm[2 * 56 + 1], 0);
  AudioVoice* v = audio_voice_find(2);
  EXPECT_EQ(v->play.playing, 0u);
  EXPECT_EQ(v->play.finished, 1u);
  EXPECT_EQ(v->play.frames, 56u);
  EXPECT_EQ(status(2).word, 6u);
}

TEST_F(KvAudioTest, WaveBlockAtTheEndOfSoundRamWraps) {
  std::vector<u8> b = flat_block(3, 1);
  std::memcpy(sound_ram + SOUND_RAM_SIZE - 8, b.data(), 8);
  std::memcpy(sound_ram, b.data() + 8, 8);
  wave(1, 1, 48000, 16, 0x3ffff8);  // the address is taken modulo sound RAM
  std::vector<s16> pcm = mix(1);
  EXPECT_EQ(pcm[2], 12288);
  EXPECT_EQ(pcm[2 * 27], 12288);
  EXPECT_EQ(status(1).word, 6u);
}

TEST_F(KvAudioTest, LoopingSegmentRestartsWithClearedHistories) {
  // Filter 1: every sample depends on the history, so a restart with stale history would differ.
  std::vector<std::vector<u8>> blocks = {adpcm_block(0x12, 0, 0x31), adpcm_block(0x12, 0, 0x75)};
  seg_file("LOOP.SEG", 48000, 56, 1, 1, {blocks});
  seg_file("ONCE.SEG", 48000, 56, 0, 1, {blocks});
  s16 expected[56];
  s32 s1 = 0, s2 = 0;
  adpcm_decode_block(blocks[0].data(), expected, &s1, &s2);
  adpcm_decode_block(blocks[1].data(), expected + 28, &s1, &s2);

  segment(1, "loop. ");  // trailing dots and blanks go, ".SEG" is added, case is the host's
  std::vector<s16> pcm = mix(1);
  for (u32 f = 1; f < 170; ++f) ASSERT_EQ(pcm[2 * f], expected[(f - 1) % 56]) << f;
  EXPECT_EQ(audio_voice_find(1)->play.playing, 1u);

  batch({cmd(23, 0, 1)});
  segment(2, "ONCE");
  pcm = mix(1);
  for (u32 f = 1; f < 56; ++f) ASSERT_EQ(pcm[2 * f], expected[f - 1]) << f;
  EXPECT_EQ(pcm[2 * 56], 0);
  EXPECT_EQ(status(2).word, 6u);
  EXPECT_EQ(audio_voice_find(2)->play.file, nullptr) << "closed when it ended";
}

TEST_F(KvAudioTest, StereoSegmentChunkLayoutAndSeek) {
  // 600 blocks per channel: the second chunk starts at block 512.
  std::vector<std::vector<u8>> l, r;
  for (u32 b = 0; b < 600; ++b) {
    l.push_back(flat_block(u8(b % 7), 0));
    r.push_back(flat_block(u8((b + 3) % 7), 0));
  }
  seg_file("ST.SEG", 48000, 600 * 28, 0, 2, {l, r});
  segment(1, "ST");
  std::vector<s16> pcm = mix(1);
  EXPECT_EQ(pcm[2 * 1], 0);
  EXPECT_EQ(pcm[2 * 1 + 1], 3 * 4096);
  EXPECT_EQ(pcm[2 * 29], 4096);
  EXPECT_EQ(pcm[2 * 29 + 1], 4 * 4096);
  // Seek to sample 520 x 28 (+5): block 520, in the second chunk.
  batch({cmd(29, 0, 1, 520 * 28 + 5)});
  pcm = mix(1);
  // The block in hand plays out first.
  u32 f = 1;
  while (pcm[2 * f] == pcm[0] && f < 60) ++f;
  EXPECT_EQ(pcm[2 * f], s16((520 % 7) * 4096)) << f;
  EXPECT_EQ(pcm[2 * f + 1], s16(((520 + 3) % 7) * 4096));
  s32 block = audio_voice_find(1)->play.block;
  batch({cmd(29, 0, 1, 600 * 28)});  // past the end: ignored
  EXPECT_EQ(audio_voice_find(1)->play.block, block);
}

TEST_F(KvAudioTest, MissingSegmentFinishesWithoutPlaying) {
  setenv("PS2_AUDIOLOG", "1", 1);
  host::env_reset_cache();
  make_file("AUDIO/BAD.SEG", std::vector<u8>(100, 1));
  testing::internal::CaptureStderr();
  segment(1, "NOPE");
  segment(2, "BAD");
  segment(3, "../../etc/passwd");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[audio] segment \"NOPE\" not found (" +
                     (root / "AUDIO" / "NOPE.SEG").string() + ")\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[audio] segment \"BAD\" not found"), std::string::npos);
  EXPECT_NE(err.find("[audio] segment \"../../etc/passwd\" not found (refused"), std::string::npos);
  EXPECT_NE(err.find("[audio] alloc cue 1 segment \"NOPE\"\n"), std::string::npos);
  EXPECT_NE(err.find("[audio] key on cue 1 (NOPE) vol 1.00 1.00\n"), std::string::npos);
  EXPECT_NE(err.find("[audio] sub 21 id 1 (00000000 00000000 00000000)\n"), std::string::npos);
  for (u32 cue : {1u, 2u, 3u}) EXPECT_EQ(status(cue).word, 5u) << cue;
}

TEST_F(KvAudioTest, FadeOutEndsAfterFiftyMilliseconds) {
  plant(0x100, flat_block(1, 7));  // one block looping on itself
  wave(1, 1, 48000, 16, 0x100);
  mix(1);
  batch({cmd(22, 0, 1)});
  std::vector<s16> pcm = mix(2);
  EXPECT_EQ(pcm[0], s16(4096.0f * (1.0f - 0.00041666665f)));
  EXPECT_LT(pcm[2 * 1919], pcm[2 * 1000]);
  EXPECT_GT(pcm[2 * 1919], 0);
  EXPECT_EQ(status(1).word, 9u) << "1920 frames in: still fading";
  pcm = mix(1);
  EXPECT_GT(pcm[2 * 470], 0);
  EXPECT_EQ(pcm[2 * 481], 0) << "ended near frame 2400";
  EXPECT_EQ(status(1).word, 6u);
  batch({cmd(22, 0, 2)});  // no voice: nothing
}

TEST_F(KvAudioTest, PauseKeepsThePositionAndMuteKeepsAdvancing) {
  plant(0x100, flat_block(1, 7));
  wave(1, 1, 48000, 16, 0x100);
  mix(1);
  AudioVoice* v = audio_voice_find(1);
  EXPECT_EQ(v->play.frames, 960u);
  batch({cmd(24, 0, 1, 1)});
  std::vector<s16> pcm = mix(1);
  EXPECT_EQ(v->play.frames, 960u);
  EXPECT_EQ(pcm[2 * 500], 0);
  batch({cmd(24, 0, 1, 0), cmd(25, 0, 1, 1)});
  pcm = mix(1);
  EXPECT_EQ(v->play.frames, 1920u);
  EXPECT_EQ(pcm[2 * 500], 0);
  batch({cmd(25, 0, 1, 0)});
  pcm = mix(1);
  EXPECT_EQ(pcm[2 * 500], 4096);
  // Key on keeps muted and the volumes.
  batch({cmd(25, 0, 1, 1), cmd(16, 0, 1, 0x2000u | (0xe000u << 16)), cmd(21, 0, 1)});
  EXPECT_EQ(v->play.muted, 1u);
  EXPECT_EQ(v->play.frames, 0u);
}

TEST_F(KvAudioTest, VoiceAndMasterVolumes) {
  plant(0x100, flat_block(1, 7));
  wave(1, 1, 48000, 16, 0x100);
  // Voice: left +0x2000, right -0x2000 (about one half); master: left 0x3fff (unity), right half.
  batch({cmd(16, 0, 1, 0x2000u | (0xe000u << 16)), cmd(1, 0x3fffu | (0x2000u << 16))});
  std::vector<s16> pcm = mix(1);
  const float k = float(16385.0 / 268435456.0);
  float vl = 8192 * k, vr = -8192 * k, ml = 16383 * k, mr = 8192 * k;
  EXPECT_EQ(pcm[2 * 10], s16(4096.0f * vl * 1.0f * ml));
  EXPECT_EQ(pcm[2 * 10 + 1], s16(4096.0f * vr * 1.0f * mr));
  EXPECT_EQ(pcm[2 * 10], 2048);
  EXPECT_EQ(pcm[2 * 10 + 1], -1024);
  // Sums clamp at the 16-bit range.
  for (u32 cue = 2; cue < 12; ++cue) wave(cue, 1, 48000, 16, 0x100);
  batch({cmd(1, 0x7fff7fff)});
  pcm = mix(1);
  EXPECT_EQ(pcm[2 * 10 + 1], 32767);
}

// A status query is answered with the stream status record (kind 8) the game's sink reads: the
// rate, the position and the length in samples and the status word, whose code tells a cue of
// no voice or of a missing segment (failed), one allocated (ready), one playing (its played time
// in tenths of a second in the upper half) and one that has ended. A sound's queries are
// answered in the kinds the sink reads for them too.
TEST_F(KvAudioTest, QueryAnswersOfEachState) {
  plant(0x100, flat_block(1, 7));
  EXPECT_EQ(status(5), (Status{48000, 0, 5, 0})) << "no voice";
  batch({cmd(4, 1, 22050, 16, 0x100), cmd(9, 0, 5)});
  EXPECT_EQ(status(5), (Status{22050, 0, 8, 0})) << "allocated, not playing";
  batch({cmd(21, 0, 5)});
  audio_voice_find(5)->play.frames = 44100;
  EXPECT_EQ(status(5), (Status{22050, 44100, (20u << 16) | 9u, 0}));

  // A sound's queries, answered in the kinds the sink reads for them: the position (kind 6: the
  // rate and the samples played), the end (kind 5, only once the voice has ended: a cue of no
  // voice has) and the rate (kind 7).
  std::vector<Bytes> a = batch(
      {cmd(19, 0, 5), cmd(20, 0, 5), cmd(18, 0, 5), cmd(19, 0, 6), cmd(20, 0, 6), cmd(18, 0, 6)});
  ASSERT_EQ(a.size(), 5u) << "a playing voice's end query is not answered";
  struct Answer {
    u32 kind, cue, w16, w20;
  } expected[] = {{6, 5, 22050, 44100}, {7, 5, 22050, 0}, {6, 6, 48000, 0}, {5, 6, 0, 0},
                  {7, 6, 48000, 0}};
  for (u32 i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].w(8), expected[i].kind);
    EXPECT_EQ(a[i].w(12), expected[i].cue);
    EXPECT_EQ(a[i].w(16), expected[i].w16);
    EXPECT_EQ(a[i].w(20), expected[i].w20);
  }

  // Rate: the step follows it for a wave, and so do the position's rate and played time.
  batch({cmd(17, 0, 5, 24000)});
  audio_voice_find(5)->play.frames = 0;
  mix(1);
  a = batch({cmd(19, 0, 5), cmd(18, 0, 5)});
  EXPECT_EQ(a[0].w(20), 480u) << "one source frame every two output frames";
  EXPECT_EQ(a[1].w(16), 24000u);
  audio_voice_find(5)->play.frames = 48000;
  EXPECT_EQ(status(5), (Status{24000, 48000, (20u << 16) | 9u, 0}));
  batch({cmd(23, 0, 5)});
  EXPECT_EQ(status(5).word, 6u) << "stopped";
  a = batch({cmd(20, 0, 5)});
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].w(8), 5u) << "ended";

  // A segment answers its own rate; with rate 0 it plays with no played time.
  seg_file("ZERO.SEG", 0, 28, 0, 1, {{flat_block(1, 0)}});
  segment(7, "ZERO");
  EXPECT_EQ(status(7).word, 9u);
  seg_file("RATE.SEG", 32000, 28, 0, 1, {{flat_block(1, 0)}});
  segment(8, "RATE");
  batch({cmd(17, 0, 8, 11025)});
  a = batch({cmd(18, 0, 8)});
  EXPECT_EQ(a[0].w(16), 32000u);
  EXPECT_DOUBLE_EQ(audio_voice_find(8)->play.step, 32000 / 48000.0) << "a stream keeps its step";
  EXPECT_EQ(status(8).rate, 32000u);

  batch({cmd(12, 0, 5)});
  EXPECT_EQ(status(5), (Status{48000, 0, 5, 0})) << "freed";
}

// A stream's segment is looked for as its cue is allocated: one that is missing has failed
// before any key on, one that is there is ready with its header's rate and length; played, its
// position is its place in the segment (a looping one wraps, one that has ended stays at its
// length).
TEST_F(KvAudioTest, AStreamsStatusFollowsItsSegment) {
  auto allocate = [this](u32 cue, const std::string& name) {
    std::vector<Record> r = name_cmds(name);
    r.push_back(cmd(11, 0, cue));
    batch(r);
  };
  allocate(1, "NOPE");
  EXPECT_EQ(status(1), (Status{0, 0, 5, 0})) << "missing: failed";
  batch({cmd(21, 0, 1)});
  EXPECT_EQ(status(1).word, 5u) << "keyed on, still failed";

  std::vector<std::vector<u8>> ten(10, flat_block(1, 0));
  seg_file("LOOP.SEG", 32000, 10 * 28, 1, 1, {ten});
  allocate(2, "LOOP");
  EXPECT_EQ(status(2), (Status{32000, 0, 8, 280})) << "ready";
  batch({cmd(21, 0, 2)});
  EXPECT_EQ(status(2), (Status{32000, 0, 9, 280})) << "keyed on";
  audio_voice_find(2)->play.frames = 64050;  // 228 rounds and 210 samples, 2.0 s
  EXPECT_EQ(status(2), (Status{32000, 210, (20u << 16) | 9u, 280}));

  seg_file("SHORT.SEG", 48000, 50, 0, 1, {{flat_block(1, 0), flat_block(2, 0)}});
  allocate(3, "SHORT");
  batch({cmd(21, 0, 3)});
  mix(1);
  EXPECT_EQ(audio_voice_find(3)->play.frames, 56u) << "both blocks played";
  EXPECT_EQ(status(3), (Status{48000, 50, 6, 50})) << "ended";

  // A file that appears after the allocation is found at key on; one gone by then fails.
  allocate(4, "LATE");
  EXPECT_EQ(status(4).word, 5u);
  seg_file("LATE.SEG", 48000, 28, 0, 1, {{flat_block(1, 0)}});
  batch({cmd(21, 0, 4)});
  EXPECT_EQ(status(4).word, 9u);
  std::filesystem::remove(root / "AUDIO" / "LOOP.SEG");
  batch({cmd(21, 0, 2)});
  EXPECT_EQ(status(2), (Status{0, 0, 5, 0})) << "gone at its key on";
}

// Voices at rates far past the sound processor's (a wave of 0x7fffffff Hz, a rate change to
// 0xffffffff, a segment header's huge rate) play at its highest rate: one mixed buffer fetches
// at most four source frames per output frame for each, and the answers keep the rates given.
TEST_F(KvAudioTest, RatesAreHeldToTheSoundProcessorsRange) {
  plant(0x4000, flat_block(1, 4 | 3));  // one block that loops on itself
  testing::internal::CaptureStderr();
  for (u32 cue = 1; cue <= 4; ++cue) wave(cue, 1, 0x7fffffff, 0x10, 0x4000);
  wave(5, 1, 22050, 0x10, 0x4000);
  batch({cmd(17, 0, 5, 0xffffffff)});
  seg_file("FAST.SEG", 0x7fffffff, 0x7fffffff, 1, 1, {{flat_block(2, 0)}});
  segment(6, "FAST");
  wave(7, 1, 192000, 0x10, 0x4000);  // the highest rate itself: as before
  mix(1);
  const std::string err = testing::internal::GetCapturedStderr();
  for (u32 cue = 1; cue <= 7; ++cue) {
    const AudioVoice* v = audio_voice_find(cue);
    ASSERT_NE(v, nullptr) << cue;
    EXPECT_EQ(v->play.step, 4.0) << cue;
    // One fetch for the first frame, then four for each further one.
    EXPECT_EQ(v->play.frames, 1u + 4u * (AUDIO_BUFFER_FRAMES - 1)) << cue;
  }
  EXPECT_NE(err.find("[audio] cue 1: rate 2147483647 Hz played at 192000\n"), std::string::npos)
      << err;
  EXPECT_NE(err.find("[audio] cue 5: rate 4294967295 Hz played at 192000\n"), std::string::npos);
  EXPECT_EQ(err.find("cue 7"), std::string::npos);
  std::vector<Bytes> a = batch({cmd(18, 0, 1), cmd(18, 0, 5), cmd(18, 0, 6)});
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].w(16), 0x7fffffffu);
  EXPECT_EQ(a[1].w(16), 0xffffffffu);
  EXPECT_EQ(a[2].w(16), 0x7fffffffu);
}

// The mixer thread runs until its process ends: the test runs in a fresh process of its own.
TEST_F(KvAudioTest, MixerThreadFeedsTheDeviceAndTheDump) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto child = [this] {
    unsetenv("PS2_NOSOUND");
    setenv("PS2_SFXDUMP", "1", 1);
    host::env_reset_cache();
    host::audio_use_manual(true);
    plant(0x100, flat_block(1, 7));
    wave(1, 1, 48000, 16, 0x100);  // starts the mixer
    auto dump_size = [] {
      std::error_code ec;
      auto n = std::filesystem::file_size("sfx_audio.raw", ec);
      return ec ? 0u : u32(n);
    };
    auto mixed = [&](u32 bytes) {
      test::wait_until([&] { return dump_size() >= bytes; });
      return dump_size();
    };
    std::string bad;
    if (mixed(4 * AUDIO_BUFFER_BYTES) != 4 * AUDIO_BUFFER_BYTES) bad += "not four in flight\n";
    host::audio_manual_play(AUDIO_BUFFER_BYTES);  // the device plays one
    if (mixed(5 * AUDIO_BUFFER_BYTES) != 5 * AUDIO_BUFFER_BYTES) bad += "not one more buffer\n";
    // The fifth buffer was mixed after the key on (earlier ones may hold silence).
    std::vector<s16> pcm(5 * AUDIO_BUFFER_FRAMES * 2);
    std::FILE* f = std::fopen("sfx_audio.raw", "rb");
    if (!f || std::fread(pcm.data(), 2, pcm.size(), f) != pcm.size()) bad += "no dump\n";
    if (f) std::fclose(f);
    if (pcm[4 * AUDIO_BUFFER_FRAMES * 2 + 200] != 4096 ||
        pcm[4 * AUDIO_BUFFER_FRAMES * 2 + 201] != 4096)
      bad += "the fifth buffer is not the voice\n";
    std::fputs(bad.c_str(), stderr);
    std::fflush(stderr);
    _exit(bad.empty() ? 0 : 1);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

}  // namespace
