// Cost of the sound mixer: one 20 ms buffer (960 frames at 48 kHz) with all 128 voices playing
// console ADPCM from sound RAM, resampled from 44.1 kHz.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "runtime/host/env.h"
#include "runtime/iop/kvaudio.h"
#include "runtime/iop/kvfile.h"
#include "runtime/iop/sif.h"

namespace {

void command(u32 sub, u32 argument, u32 cue, u32 value, u32 extra) {
  u8 record[64] = {};
  u32 words[7] = {1, 24, sub, argument, cue, value, extra};
  std::memcpy(record, words, sizeof words);
  audio_command(record);
}

void start_voices() {
  setenv("PS2_NOSOUND", "1", 1);  // the benchmark mixes by itself
  host::env_reset_cache();
  iop_init();
  // 64 looping blocks of varied filters and samples.
  for (u32 b = 0; b < 64; ++b) {
    u8* block = sound_ram + 0x10000 + 16 * b;
    block[0] = u8(((b % 5) << 4) | (4 + b % 8));
    block[1] = b == 0 ? 4 : b == 63 ? 3 : 0;
    for (u32 i = 2; i < 16; ++i) block[i] = u8(b * 37 + i * 11);
  }
  for (u32 v = 0; v < AUDIO_VOICES; ++v) {
    u32 channels = v % 2 ? 2 : 1;
    command(4, channels, 44100, 64 * 16 * channels, 0x10000);
    command(9, 0, v + 1, 0, 0);
    command(21, 0, v + 1, 0, 0);
    command(16, 0, v + 1, 0x0800 | (0x0800 << 16), 0);
  }
}

void BM_audio_mix_buffer_128_voices(benchmark::State& state) {
  start_voices();
  s16 out[AUDIO_BUFFER_FRAMES * 2];
  for (auto _ : state) {
    audio_mix_buffer(out);
    benchmark::DoNotOptimize(out[0]);
  }
  AudioVoice* v = audio_voice_find(AUDIO_VOICES);
  state.counters["voices_playing_at_end"] = v && v->play.playing ? 128 : 0;
}
BENCHMARK(BM_audio_mix_buffer_128_voices)->Unit(benchmark::kMicrosecond);

}  // namespace
