// KvAudio: voices, ".SEG" segments and the mixer.
#include "runtime/iop/kvaudio.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/core/state.h"
#include "runtime/host/audio.h"
#include "runtime/movie/movie_decoder.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/host/paths.h"
#include "runtime/host/sync.h"
#include "runtime/iop/kvfile.h"
#include "runtime/iop/kviop.h"

namespace audio_impl {

// Volumes are signed 16-bit with 16383 as unity (16385 x 2^-28 to float precision).
const float VOLUME_SCALE = float(16385.0 / 268435456.0);
// At 48000 output frames a second, a fade from full gain to silence takes 50 ms.
const float FADE_STEP = 0.00041666665f;  // 2400 output frames
// Longest sleep of the mixer thread, after which it looks at the buffers again even without a
// signal.
constexpr s64 MIXER_WAIT_NS = 50000000;

// Guards the voices, master volumes, pending words and serial between the command side and the
// mixer thread. run_command, mix_voice and the functions they call expect it to be held already;
// it is not recursive, so they must not call the functions that take it.
std::mutex g_audio_lock;
std::atomic<bool> g_mixer_started{false};
host::EnvFlag g_audio_log("PS2_AUDIOLOG");

AudioVoice g_voices[AUDIO_VOICES];
float g_master_left = 1.0f, g_master_right = 1.0f;
// A new voice is described over several records: sub-command 4 fills these words, 5 to 8 fill the
// name in 24-byte pieces, and allocate then copies what its kind needs.
u32 g_pending_wave[4];
char g_pending_name[AUDIO_NAME_BYTES];
u32 g_next_serial = AUDIO_FIRST_SERIAL;

// Prediction weights in 64ths, by filter number: K0 for the last sample, K1 for the one before it.
const s32 ADPCM_K0[5] = {0, 60, 115, 98, 122};
const s32 ADPCM_K1[5] = {0, 0, -52, -55, -60};

u32 rec(const u8* record, u32 offset) { return iop_get32(record + offset); }

// Reads the low 16 bits as signed: 0x3fff gives about 1.0, and values from 0x8000 up give a
// negative gain, which inverts the wave.
float volume_of(u32 half) { return float(s16(u16(half))) * VOLUME_SCALE; }

// The file is closed before the wipe, which would lose its handle. Volumes, mute and pause live in
// the same record and go to zero too, so a caller that wants them must save them first.
void voice_clear_play(AudioVoice& v) {
  if (v.play.file) std::fclose(v.play.file);
  std::memset(&v.play, 0, sizeof v.play);
}

// A block of sound RAM; the sample memory wraps at its end, as the console's does.
void sound_ram_block(u32 address, u8* out) {
  for (u32 i = 0; i < ADPCM_BLOCK_BYTES; ++i)
    out[i] = sound_ram[(address + i) & (SOUND_RAM_SIZE - 1)];
}

// Source frames per output frame for a rate, the rate held to what the sound processor has.
double voice_step(const AudioVoice& v, s64 rate) {
  if (rate > AUDIO_MAX_RATE) {
    static host::DiagLimit limit(10);
    if (limit.take())
      host::diag("[audio] cue %u: rate %lld Hz played at %lld\n", v.cue, (long long)rate,
                 (long long)AUDIO_MAX_RATE);
    rate = AUDIO_MAX_RATE;
  }
  // 44100 Hz gives 0.91875 source frames for each output frame.
  return double(rate) / 48000.0;
}

void allocate(const u8* record, u32 sub) {
  u32 cue = rec(record, 16);
  // A cue that already has a voice gets the same one again, so no two voices in use share a cue;
  // otherwise the first free voice is taken.
  AudioVoice* v = audio_voice_find(cue);
  for (u32 i = 0; !v && i < AUDIO_VOICES; ++i)
    if (!g_voices[i].in_use) v = &g_voices[i];
  // With no free voice the cue stays without one, which voice_status reports as failed.
  if (!v) return;
  voice_clear_play(*v);
  std::memset(v, 0, sizeof *v);
  v->serial = g_next_serial++;
  v->in_use = 1;
  v->cue = cue;
  v->kind = sub;
  if (sub == VOICE_WAVE) {
    v->wave_channels = s32(g_pending_wave[0]);
    v->wave_rate = s32(g_pending_wave[1]);
    v->wave_size = g_pending_wave[2];
    v->wave_address = g_pending_wave[3];
  } else {
    std::memcpy(v->name, g_pending_name, AUDIO_NAME_BYTES);
    // Cuts the name at the first byte outside printable ASCII; the name's own NUL counts as one.
    for (u32 i = 0; i < AUDIO_NAME_BYTES; ++i)
      if (u8(v->name[i]) < 32 || u8(v->name[i]) > 126) {
        v->name[i] = 0;
        break;
      }
  }
  // The wipe left the volumes at 0, so without this a voice that never gets a volume command would
  // be silent.
  v->play.volume_left = v->play.volume_right = 1.0f;
  if (g_audio_log.on()) {
    if (sub == VOICE_WAVE)
      host::diag("[audio] alloc cue %u wave ch %d rate %d size %#x spu %#x\n", cue,
                 v->wave_channels, v->wave_rate, v->wave_size, v->wave_address);
    else
      host::diag("[audio] alloc cue %u segment \"%s\"\n", cue, v->name);
  }
  // A segment is looked for as it is allocated, so that a stream's status tells at once
  // whether it can play; key on opens it again.
  if (sub != VOICE_WAVE) {
    // Only the side effects are wanted here: segment_file sets segment_missing, segment_rate and
    // segment_samples, which the status functions read before any key on.
    u8 header[SEG_HEADER_BYTES];
    if (std::FILE* f = segment_file(*v, v->name, header)) std::fclose(f);
  }
  // Cleared so that a shorter name sent next does not keep the tail of this one.
  std::memset(g_pending_name, 0, sizeof g_pending_name);
  if (cue != 0)
    if (u8* r = audio_response(sub == VOICE_SEGMENT_B ? ANSWER_STREAM_VOICE : ANSWER_SOUND_VOICE,
                               cue)) {
      iop_put32(r + 16, v->serial);
      iop_put32(r + 24, 1);
    }
}

// Starts the voice from its beginning, even if it is already playing. Volume and mute may be set
// before key on, so they are saved across the wipe and put back last, after segment_open has set
// its own unity volumes. A pause is not kept.
void key_on(AudioVoice& v) {
  float left = v.play.volume_left, right = v.play.volume_right;
  u32 muted = v.play.muted;
  voice_clear_play(v);
  VoicePlay& p = v.play;
  if (v.kind == VOICE_WAVE) {
    p.rate = v.wave_rate > 0 ? v.wave_rate : 22050;
    p.channels = v.wave_channels < 1 ? 1 : std::min(v.wave_channels, 2);
    // The channels lie one after the other in sound RAM: a stereo wave of 0x8000 bytes at 0x10000
    // has its right channel at 0x14000.
    u32 per_channel = v.wave_size / u32(p.channels);
    for (s32 i = 0; i < p.channels; ++i)
      p.address[i] = p.loop_address[i] = v.wave_address + u32(i) * per_channel;
    // The block counts as used up and the source position as one whole frame, so mix_voice fetches
    // a frame, and with it the first block, before its first output.
    p.position = ADPCM_BLOCK_SAMPLES;
    p.source_position = 1.0;
    p.step = voice_step(v, p.rate);
    p.fade = 1.0f;
    p.playing = 1;
  } else {
    segment_open(v, v.name);
  }
  p.volume_left = left;
  p.volume_right = right;
  p.muted = muted;
  p.keyed_on = 1;
  if (g_audio_log.on())
    host::diag("[audio] key on cue %u (%s) vol %.2f %.2f\n", v.cue,
               v.kind == VOICE_WAVE ? "wave" : v.name, double(left), double(right));
}

// The rate a voice's position counts at: a segment's header's, a wave's as key on takes it.
u32 voice_rate(const AudioVoice& v) {
  if (v.kind != VOICE_WAVE) return u32(v.segment_rate);
  // The fallback rate must stay equal to the one in key_on, or the reported time would not match
  // the sound.
  return u32(v.wave_rate > 0 ? v.wave_rate : 22050);
}

// The status word: the code, and while the voice plays its played time in tenths of a second
// in the upper half. A cue with no voice (none was free, or it was freed) has failed.
u32 voice_status(const AudioVoice* v) {
  if (!v) return STATUS_FAILED;
  const VoicePlay& p = v->play;
  if (p.playing) {
    const u32 rate = voice_rate(*v);
    if (rate == 0) return STATUS_PLAYING;
    // 72000 frames at 48000 Hz give 15 tenths, so the upper half holds 15 for 1.5 seconds.
    return u32((p.frames * 10 / rate) << 16) | STATUS_PLAYING;
  }
  // Tested before the finished flag, because a segment that fails to open sets that flag as well.
  if (v->kind != VOICE_WAVE && v->segment_missing) return STATUS_FAILED;
  return p.finished ? STATUS_ENDED : STATUS_READY;
}

// The position in samples: a segment's within the segment (a looping one wraps at its last
// block's end).
u32 voice_position(const AudioVoice& v) {
  u64 frames = v.play.frames;
  if (v.kind != VOICE_WAVE) {
    // The file plays in whole blocks, so the count can pass the segment's length. With 100 samples
    // there are 4 blocks, or 112 frames: a looping voice at frame 250 is at 250 % 112 = 26, and
    // one that played once to frame 112 is held to 100.
    const u64 period = u64(u32(v.play.block_count)) * ADPCM_BLOCK_SAMPLES;
    if (v.play.loop && period != 0) frames %= period;
    frames = std::min<u64>(frames, v.segment_samples);
  }
  return u32(frames);
}

// The answer to a status query: rate, position, status word and length, the words the game's
// sink reads of a stream's status record.
void status_answer(u32 cue, const AudioVoice* v) {
  u8* r = audio_response(ANSWER_STREAM_STATUS, cue);
  if (!r) return;
  iop_put32(r + 16, v ? voice_rate(*v) : 48000);
  iop_put32(r + 20, v ? voice_position(*v) : 0);
  iop_put32(r + 24, voice_status(v));
  iop_put32(r + 28, v && v->kind != VOICE_WAVE ? v->segment_samples : 0);
}

// Runs with g_audio_lock held. The word at +16 is the cue for commands that act on a voice, but
// sub-command 4 carries the wave's rate there and 5 to 8 carry name text.
void run_command(const u8* record, u32 sub) {
  u32 argument = rec(record, 12), cue = rec(record, 16), value = rec(record, 20);
  u32 extra = rec(record, 24);
  // These sub-commands skip the lookup: their word at +16 may be data that matches some voice's
  // cue by chance, and allocate does its own search.
  AudioVoice* v =
      (sub == 1 || sub == 4 || (sub >= 5 && sub <= 11)) ? nullptr : audio_voice_find(cue);
  switch (sub) {
    case 1:
      g_master_left = volume_of(argument & 0xffff);
      g_master_right = volume_of(argument >> 16);
      break;
    case 4:
      g_pending_wave[0] = argument;
      g_pending_wave[1] = cue;
      g_pending_wave[2] = value;
      g_pending_wave[3] = extra;
      break;
    case 5:
    case 6:
    case 7:
    case 8:
      // Sub-command 5 fills bytes 0 to 23 of the name and 8 fills bytes 72 to 95.
      std::memcpy(g_pending_name + 24 * (sub - 5), record + 12, 24);
      break;
    case 9:
    case 10:
    case 11:
      allocate(record, sub);
      break;
    case 12:
      if (v) {
        voice_clear_play(*v);
        std::memset(v, 0, sizeof *v);
      }
      break;
    case 16:
      if (v) {
        v->play.volume_left = volume_of(value & 0xffff);
        v->play.volume_right = volume_of(value >> 16);
      }
      break;
    case 17:
      if (v && value != 0) {
        v->wave_rate = s32(value);
        // Only a wave changes pitch while it plays; an open segment keeps the step from its file
        // header.
        if (!v->play.streamed) v->play.step = voice_step(*v, value);
      }
      break;
    case 18:
      if (u8* r = audio_response(ANSWER_SOUND_RATE, cue))
        iop_put32(r + 16, !v ? 48000 : v->play.streamed ? u32(v->play.rate) : u32(v->wave_rate));
      break;
    case 19:
      if (u8* r = audio_response(ANSWER_SOUND_POSITION, cue)) {
        iop_put32(r + 16, v ? voice_rate(*v) : 48000);
        // The plain count of frames since key on; unlike sub-command 26 it does not wrap when a
        // segment loops.
        iop_put32(r + 20, v ? u32(v->play.frames) : 0);
      }
      break;
    case 20:
      // Only a voice that has ended (or a cue of none) is answered.
      if (!v || !v->play.playing) audio_response(ANSWER_SOUND_ENDED, cue);
      break;
    case 21:
      if (v) key_on(*v);
      break;
    case 22:
      if (v && v->play.playing) {
        // mix_voice lowers the gain from here on and stops the voice when it reaches 0.
        v->play.fading = 1;
        v->play.fade_step = FADE_STEP;
      }
      break;
    case 23:
      if (v) voice_stop(*v);
      break;
    case 24:
      // The mixer skips a paused voice, so it keeps its place, and its status still says playing.
      if (v) v->play.paused = value != 0;
      break;
    case 25:
      // A muted voice runs on without being heard, so its position moves and it can end.
      if (v) v->play.muted = value != 0;
      break;
    case 26:
      status_answer(cue, v);
      break;
    case 29:
      // The value is a sample position, rounded down to a block: 100 gives block 3, which starts
      // at sample 84. Targets past the end are ignored. The decoder history is cleared because the
      // block before the target was not decoded, and the position is set to the block's end so
      // that the next frame decodes the new block.
      if (v && v->play.streamed && s64(value / 28) < v->play.block_count) {
        v->play.block = s32(value / 28);
        v->play.history1[0] = v->play.history1[1] = 0;
        v->play.history2[0] = v->play.history2[1] = 0;
        v->play.position = ADPCM_BLOCK_SAMPLES;
      }
      break;
    default:
      break;
  }
}

// One block of a streamed voice's channel; false when there is none (end or read failure).
bool segment_block(VoicePlay& p, s32 channel, s16* out) {
  if (p.block >= p.block_count) return false;
  // p.block counts blocks of one channel, and a chunk holds this many for each channel, one
  // channel's share after the other.
  u32 per_chunk = p.chunk_channel_bytes / ADPCM_BLOCK_BYTES;
  s32 chunk = s32(u32(p.block) / per_chunk);
  if (chunk != p.chunk) {
    // Zeroed first so that a short last chunk ends in silence instead of data from the chunk
    // before; a block of zeros adds no new signal.
    std::memset(p.stream, 0, sizeof p.stream);
    p.chunk = chunk;
    size_t got = 0;
    // The first SEG_CHUNK_BYTES of the file are set aside for the header, so chunk 0 starts right
    // after them.
    if (std::fseek(p.file, long(chunk) * SEG_CHUNK_BYTES + SEG_CHUNK_BYTES, SEEK_SET) == 0)
      got = std::fread(p.stream, 1, SEG_CHUNK_BYTES, p.file);
    if (got == 0) {
      // Moves the voice to its end, so that the other channel finds no data in this round either.
      p.block = p.block_count;
      return false;
    }
  }
  const u8* block = p.stream + u32(channel) * p.chunk_channel_bytes +
                    (u32(p.block) % per_chunk) * ADPCM_BLOCK_BYTES;
  adpcm_decode_block(block, out, &p.history1[channel], &p.history2[channel]);
  return true;
}

bool wave_block(VoicePlay& p, s32 channel, s16* out) {
  if (p.ended[channel]) return false;
  u8 block[ADPCM_BLOCK_BYTES];
  u32 address = p.address[channel];
  sound_ram_block(address & (SOUND_RAM_SIZE - 1), block);
  u8 flags = block[1];
  // The loop start is noted before the end flags are tested, since one block can be both start and
  // end of a loop.
  if (flags & 4) p.loop_address[channel] = address;
  // Bit 0 marks the last block. With bit 1 the channel goes back to the loop start; without it the
  // channel has ended, but this block is still decoded and played.
  if (!(flags & 1))
    p.address[channel] = address + ADPCM_BLOCK_BYTES;
  else if (flags & 2)
    p.address[channel] = p.loop_address[channel];
  else
    p.ended[channel] = 1;
  adpcm_decode_block(block, out, &p.history1[channel], &p.history2[channel]);
  return true;
}

void mixer_thread_body();

// One voice's 960 output frames added into the mix. The per-frame state lives in locals: the
// mix is float too, so the compiler could not keep the voice's floats in registers otherwise.
void mix_voice(AudioVoice& v, float* mix) {
  VoicePlay& p = v.play;
  double position = p.source_position;
  const double step = p.step;
  float fade = p.fade;
  const float fade_step = p.fade_step, volume_left = p.volume_left, volume_right = p.volume_right;
  const bool fading = p.fading, muted = p.muted;
  bool ended = false;
  for (u32 f = 0; f < AUDIO_BUFFER_FRAMES && !ended; ++f) {
    // Each whole unit of position uses up one source frame. At 24000 Hz the step is 0.5, so a new
    // frame is fetched for every second output frame.
    while (position >= 1.0) {
      position -= 1.0;
      if (!voice_next_frame(v)) {
        ended = true;
        break;
      }
    }
    if (!ended && fading) {
      // The fade runs by output frames and before the mute test, so a muted voice fades out and
      // stops as well.
      fade -= fade_step;
      ended = fade <= 0.0f;
    }
    if (ended) break;
    if (!muted) {
      float t = float(position);
      // Interpolates on a straight line between two source frames: from 100 to 200 at position
      // 0.25 gives 125.
      float left = float(p.current[0] - p.previous[0]) * t + float(p.previous[0]);
      float right = float(p.current[1] - p.previous[1]) * t + float(p.previous[1]);
      mix[2 * f] += left * volume_left * fade;
      mix[2 * f + 1] += right * volume_right * fade;
    }
    position += step;
  }
  // The next buffer goes on from these values, so pitch and fade run evenly across the border
  // between buffers.
  p.source_position = position;
  p.fade = fade;
  if (ended) voice_stop(v);
}

}  // namespace audio_impl

using namespace audio_impl;

void audio_reset() {
  std::lock_guard<std::mutex> hold(g_audio_lock);
  // Open files are closed first, as the wipe below would lose their handles. The mixer thread
  // keeps running and finds no voice in use.
  for (AudioVoice& v : g_voices) voice_clear_play(v);
  std::memset(g_voices, 0, sizeof g_voices);
  g_master_left = g_master_right = 1.0f;
  std::memset(g_pending_wave, 0, sizeof g_pending_wave);
  std::memset(g_pending_name, 0, sizeof g_pending_name);
  g_next_serial = AUDIO_FIRST_SERIAL;
}

u32 audio_next_serial() {
  std::lock_guard<std::mutex> hold(g_audio_lock);
  return g_next_serial;
}
void audio_set_next_serial(u32 serial) {
  std::lock_guard<std::mutex> hold(g_audio_lock);
  g_next_serial = serial;
}

void audio_init() {
  static host::EnvFlag no_sound("PS2_NOSOUND");
  // Called for every request, so the cheap load comes first; the exchange then lets just one
  // caller start the thread. With PS2_NOSOUND set none is started.
  if (!g_mixer_started.load(std::memory_order_relaxed) && !no_sound.on() &&
      !g_mixer_started.exchange(true))
    std::thread(mixer_thread_body).detach();
}

// Takes no lock: the caller must hold g_audio_lock for as long as it uses the voice.
AudioVoice* audio_voice_find(u32 cue) {
  for (AudioVoice& v : g_voices)
    if (v.in_use && v.cue == cue) return &v;
  return nullptr;
}

// Fills in the kind and cue; the caller adds its own words from +16. The result can be null, so
// each caller tests it before writing.
u8* audio_response(u32 kind, u32 cue) {
  u8* r = kviop_response_add(KVIOP_TYPE_SOUND, 24);
  if (!r) return nullptr;
  iop_put32(r + 8, kind);
  iop_put32(r + 12, cue);
  return r;
}

void kvaudio_server(u32 fn, const u8*, u32 send_size, u8* reply, u32* reply_size, u32) {
  audio_init();
  if (g_audio_log.on())
    host::diag("[audio] rpc fn %u send=%u recv=%u\n", fn, send_size, *reply_size);
  // The size tests make sure that the words written fit the caller's reply; in other cases the
  // reply stays as it came.
  if (fn == 0 && *reply_size >= 16) {
    iop_put32(reply, 36);
    iop_put32(reply + 4, 0x1e0000);
    iop_put32(reply + 8, 0x10000);
    iop_put32(reply + 12, 0x100000);
  } else if (fn == 2 && *reply_size > 11) {
    iop_put32(reply + 4, 0x1e0000);
    iop_put32(reply + 8, 0x10000);
  }
}

void audio_command(const u8* record) {
  audio_init();
  u32 sub = rec(record, 8);
  {
    // The mixer holds the same lock while it mixes all voices for one buffer, so a command takes
    // effect between buffers and not within one.
    std::lock_guard<std::mutex> hold(g_audio_lock);
    run_command(record, sub);
  }
  if (g_audio_log.on() && sub != 19 && sub != 20 && sub != 26)
    host::diag("[audio] sub %u id %u (%08x %08x %08x)\n", sub, rec(record, 16), rec(record, 12),
               rec(record, 20), rec(record, 24));
}

// Byte 0 holds the filter in its high nibble and the shift in its low one, byte 1 the flags that
// wave_block reads, and the other 14 bytes two samples each, low nibble first. The last two
// outputs are carried to the next block through the pointers, so blocks must be decoded in order,
// with a separate pair for each channel.
void adpcm_decode_block(const u8* block, s16* out, s32* previous, s32* before) {
  // Held to 4 because the weight tables have five entries.
  u32 filter = std::min<u32>(block[0] >> 4, 4);
  u32 shift = block[0] & 15;
  if (shift > 12) shift = 9;
  s32 k0 = ADPCM_K0[filter], k1 = ADPCM_K1[filter];
  s32 s1 = *previous, s2 = *before;
  for (u32 i = 0; i < ADPCM_BLOCK_SAMPLES; ++i) {
    u8 byte = block[2 + i / 2];
    s32 n = s32(u32((i & 1) ? byte >> 4 : byte & 15) << 28) >> 28;  // sign-extended nibble
    // With nibble 15 (-1), shift 4, filter 1, a last sample of 640 and 0 before it: -4096 >> 4 is
    // -256, the prediction is (38400 + 32) >> 6 = 600, and the sample is 344.
    s32 value = ((n << 12) >> shift) + ((k0 * s1 + k1 * s2 + 32) >> 6);
    // Clamped before it enters the history, so later predictions build on the value that was
    // output.
    value = std::clamp(value, -32768, 32767);
    out[i] = s16(value);
    s2 = s1;
    s1 = value;
  }
  *previous = s1;
  *before = s2;
}

// Moves the voice one source frame on, decoding a new block for every channel when the last is
// used up. Returns 0 once no channel has data left, and mix_voice then stops the voice.
int voice_next_frame(AudioVoice& v) {
  VoicePlay& p = v.play;
  if (p.position >= s32(ADPCM_BLOCK_SAMPLES)) {
    bool any = false;
    for (s32 ch = 0; ch < p.channels; ++ch) {
      bool got =
          p.streamed ? segment_block(p, ch, p.decoded[ch]) : wave_block(p, ch, p.decoded[ch]);
      // A channel that has ended plays silence while the other goes on.
      if (!got) std::memset(p.decoded[ch], 0, sizeof p.decoded[ch]);
      any |= got;
    }
    // The block number moves on after both channels are decoded, since both read it. On a loop the
    // history is cleared, so block 0 decodes as it did the first time.
    if (p.streamed && ++p.block == p.block_count && p.loop) {
      p.block = 0;
      p.history1[0] = p.history1[1] = p.history2[0] = p.history2[1] = 0;
    }
    if (!any) return 0;
    p.position = 0;
  }
  p.previous[0] = p.current[0];
  p.previous[1] = p.current[1];
  p.current[0] = p.decoded[0][p.position];
  // A mono voice is copied to the right side, so mix_voice needs no separate case for it.
  p.current[1] = p.channels == 1 ? p.current[0] : p.decoded[1][p.position];
  if (p.channels == 1) p.previous[1] = p.previous[0];
  ++p.frames;
  ++p.position;
  return 1;
}

// Opens the segment, checks its header and records rate and length in the voice. On success the
// caller owns the file and must close it; on failure the voice is marked missing and the result is
// null. The header buffer needs SEG_HEADER_BYTES bytes.
std::FILE* segment_file(AudioVoice& v, const char* name, u8* header) {
  std::string file(name, strnlen(name, 127));
  while (!file.empty() && (file.back() == '.' || file.back() == ' ')) file.pop_back();
  // The extension is added only to a name without a dot, after trailing dots and spaces are gone:
  // "THEME." becomes "THEME.SEG".
  if (file.find('.') == std::string::npos) file += ".SEG";
  std::optional<std::filesystem::path> path =
      host::map_guest_path(std::filesystem::path(data_root), "AUDIO/" + file);
  std::string shown = path ? path->string() : "refused: AUDIO/" + file;
  std::FILE* f = nullptr;
  std::error_code ec;
  if (path && !std::filesystem::is_directory(*path, ec)) f = std::fopen(path->c_str(), "rb");
  if (!f || std::fread(header, 1, SEG_HEADER_BYTES, f) != SEG_HEADER_BYTES ||
      iop_get32(header) != SEG_MAGIC) {
    if (f) std::fclose(f);
    if (g_audio_log.on())
      host::diag("[audio] segment \"%s\" not found (%s)\n", name, shown.c_str());
    v.segment_missing = 1;
    v.segment_rate = 0;
    v.segment_samples = 0;
    return nullptr;
  }
  v.segment_missing = 0;
  v.segment_rate = s32(iop_get32(header + 24));
  v.segment_samples = iop_get32(header + 28);
  return f;
}

int segment_open(AudioVoice& v, const char* name) {
  voice_clear_play(v);
  VoicePlay& p = v.play;
  u8 header[SEG_HEADER_BYTES];
  std::FILE* f = segment_file(v, name, header);
  if (!f) {
    p.finished = 1;
    return 0;
  }
  p.streamed = 1;
  p.file = f;
  // Any channel count other than 1 is played as stereo.
  p.channels = iop_get32(header + 36) == 1 ? 1 : 2;
  p.rate = s32(iop_get32(header + 24));
  p.loop = iop_get32(header + 32) != 0;
  // Matches no chunk number, so the first block forces a read.
  p.chunk = -1;
  p.chunk_channel_bytes = SEG_CHUNK_BYTES / u32(p.channels);
  p.position = ADPCM_BLOCK_SAMPLES;
  p.fade = p.volume_left = p.volume_right = 1.0f;
  // Rounds up to whole blocks: 100 samples give 127 / 28 = 4. The sum is 64-bit so that a large
  // count cannot wrap.
  p.block_count = s32((u64(iop_get32(header + 28)) + 27) / 28);
  p.source_position = 1.0;
  p.step = voice_step(v, p.rate);
  p.playing = 1;
  return 1;
}

// Ends playback but keeps the cue, volumes and frame count, so status queries still get an answer
// until the voice is freed or keyed on again.
void voice_stop(AudioVoice& v) {
  if (v.play.file) std::fclose(v.play.file);
  v.play.file = nullptr;
  v.play.finished = 1;
  v.play.playing = 0;
}

void audio_mix_buffer(s16* out) {
  float mix[AUDIO_BUFFER_FRAMES * 2];
  std::memset(mix, 0, sizeof mix);
  float master_left, master_right;
  {
    std::lock_guard<std::mutex> hold(g_audio_lock);
    for (AudioVoice& v : g_voices)
      if (v.in_use && v.play.playing && !v.play.paused) mix_voice(v, mix);
    // Copied under the lock, so the rest of the mixing can run without holding up commands.
    master_left = g_master_left;
    master_right = g_master_right;
  }
  // The movie's sound plays beside the voices, at its own volume.
  float movie_mix[AUDIO_BUFFER_FRAMES * 2] = {};
  movie::movie_sound_mix(movie_mix, AUDIO_BUFFER_FRAMES);
  for (u32 i = 0; i < AUDIO_BUFFER_FRAMES * 2; ++i) {
    float s = mix[i] * ((i & 1) ? master_right : master_left) + movie_mix[i];
    out[i] = s16(std::clamp(s, -32768.0f, 32767.0f));  // truncates toward zero
  }
}

namespace audio_impl {

void mixer_thread_body() {
  host::AutoResetEvent played;
  host::AudioOut out;
  // On failure the thread ends and g_mixer_started stays set, so no later call tries again.
  if (!out.open(AUDIO_BUFFERS, AUDIO_BUFFER_BYTES, &played)) {
    host::diag("[audio] waveOutOpen failed: no game audio\n");
    return;
  }
  host::audio_thread_time_critical();
  std::FILE* dump = host::env_set("PS2_SFXDUMP") ? std::fopen("sfx_audio.raw", "wb") : nullptr;
  s16 pcm[AUDIO_BUFFER_FRAMES * 2];
  for (;;) {
    bool any = false;
    for (u32 i = 0; i < AUDIO_BUFFERS; ++i) {
      if (!out.buffer_done(int(i))) continue;
      any = true;
      audio_mix_buffer(pcm);
      if (dump) {
        std::fwrite(pcm, 1, sizeof pcm, dump);
        // The loop has no end and the file is never closed, so each buffer is flushed as it is
        // written.
        std::fflush(dump);
      }
      out.write(int(i), pcm);
    }
    // Sleeps only when a full pass found no finished buffer; otherwise it looks again at once, as
    // others may have finished during the mixing.
    if (!any) played.wait_for_ns(MIXER_WAIT_NS);
  }
}

}  // namespace audio_impl
