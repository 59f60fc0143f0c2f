// The game's KvAudio module: 128 voices that play either console ADPCM from sound RAM ("wave")
// or ".SEG" files streamed from the AUDIO folder below the data root ("segment"), and a mixer
// thread that resamples every playing voice to 48 kHz stereo in 20 ms buffers for the host's
// sound output. Sound requests arrive as records of the KvIOP batch; voice-state questions are
// answered in the batch's answer block.
#pragma once
#include <cstdio>

#include "runtime/iop/sif.h"

constexpr u32 AUDIO_VOICES = 128;
constexpr u32 AUDIO_NAME_BYTES = 96;
constexpr u32 AUDIO_BUFFERS = 4;
constexpr u32 AUDIO_BUFFER_FRAMES = 960;  // 20 ms at 48 kHz
constexpr u32 AUDIO_BUFFER_BYTES = AUDIO_BUFFER_FRAMES * 4;
constexpr u32 AUDIO_FIRST_SERIAL = 4096;
constexpr u32 ADPCM_BLOCK_BYTES = 16;
constexpr u32 ADPCM_BLOCK_SAMPLES = 28;
constexpr u32 SEG_MAGIC = 0x00676573;  // "seg"
constexpr u32 SEG_HEADER_BYTES = 64;
constexpr u32 SEG_CHUNK_BYTES = 0x4000;
// The highest sample rate a voice plays at: the sound processor's top pitch is four times its
// 48 kHz output. A higher rate (the guest's rate words are never checked) is played at this one,
// with a line, so that the mixer never steps thousands of source frames per output frame while
// it holds the lock that the guest's audio commands wait for. Answers keep the rate as given.
constexpr s64 AUDIO_MAX_RATE = 192000;

// Voice kinds (the allocating sub-command): a wave cue, a sound's segment cue, a stream.
constexpr u32 VOICE_WAVE = 9;
constexpr u32 VOICE_SEGMENT = 10;
constexpr u32 VOICE_SEGMENT_B = 11;

// Answer kinds, as the game's response sink reads them: a sound's voice (+16; after the
// allocation of a wave or segment cue), a stream's voice (+16; after a stream's), a sound's end
// (after an end query, once its voice has ended), its position (after a position query: +16
// rate, +20 samples played), its rate (+16; after a rate query), and a stream's status record
// (after a status query: +16 rate, +20 position in samples, +24 status word, +28 length in
// samples).
constexpr u32 ANSWER_SOUND_VOICE = 1, ANSWER_STREAM_VOICE = 2, ANSWER_SOUND_ENDED = 5,
              ANSWER_SOUND_POSITION = 6, ANSWER_SOUND_RATE = 7, ANSWER_STREAM_STATUS = 8;
// Status codes of the status word's low half; the sink keeps code - 4 as the stream's state.
constexpr u32 STATUS_FAILED = 5;   // no voice, or its segment is missing or no segment
constexpr u32 STATUS_ENDED = 6;    // played out, stopped or faded out
constexpr u32 STATUS_READY = 8;    // allocated, not keyed on yet
constexpr u32 STATUS_PLAYING = 9;  // keyed on and playing (paused or muted too)

// What key on starts and stop or free ends: everything after the wave parameters.
struct VoicePlay {
  u32 playing, paused, muted, fading, finished, streamed;
  s32 channels;  // 1 or 2
  s32 rate;
  u32 address[2], loop_address[2], ended[2];
  std::FILE* file;
  s32 block, block_count;
  u32 loop;
  u8 stream[SEG_CHUNK_BYTES];
  s32 chunk;  // chunk held in `stream`, -1 none
  u32 chunk_channel_bytes;
  s32 history1[2], history2[2];  // previous sample, the one before
  s16 decoded[2][ADPCM_BLOCK_SAMPLES];
  s32 position;                 // in the decoded block; 28 = used up
  s16 previous[2], current[2];  // output frames, left and right
  double source_position, step;
  float volume_left, volume_right, fade, fade_step;
  u64 frames;
  u32 keyed_on;
};

struct AudioVoice {
  u32 in_use, cue, serial, kind;
  char name[AUDIO_NAME_BYTES + 1];
  s32 wave_channels, wave_rate;
  u32 wave_size, wave_address;
  // A segment voice's file as its allocation or key on last found it: missing (or no segment),
  // else its header's rate and samples per channel.
  u32 segment_missing;
  s32 segment_rate;
  u32 segment_samples;
  VoicePlay play;
};

// RPC server "KvAudio" (0xff03).
void kvaudio_server(u32 fn, const u8* send, u32 send_size, u8* reply, u32* reply_size, u32 ee_recv);
// One sound record (type 1, 64 bytes) of a batch, under the audio lock.
void audio_command(const u8* record);
// Starts the mixer thread at the first call without PS2_NOSOUND (it runs until the process ends).
void audio_init();
// Adds a sound answer {type 1, size 24, kind, cue}; nullptr when the answer block is full.
u8* audio_response(u32 kind, u32 cue);
// One 16-byte ADPCM block to 28 samples; the two history values move along.
void adpcm_decode_block(const u8* block, s16* out, s32* previous, s32* before);
// One source frame of a voice; 0 when it has nothing left.
int voice_next_frame(AudioVoice& v);
// The ".SEG" file of a segment name in the AUDIO folder, open, its header read into `header`
// (SEG_HEADER_BYTES) and the voice's segment words set from it; nullptr, and the voice's
// segment missing, when there is no such file or it is no segment (one line with PS2_AUDIOLOG).
std::FILE* segment_file(AudioVoice& v, const char* name, u8* header);
// Opens the voice's ".SEG" file and starts it; 0 (and finished) when missing or invalid.
int segment_open(AudioVoice& v, const char* name);
// Closes the voice's file, sets finished, clears playing.
void voice_stop(AudioVoice& v);
// Mixes every playing voice into one buffer of AUDIO_BUFFER_FRAMES interleaved stereo frames
// (the mixer thread's work for one buffer).
void audio_mix_buffer(s16* out);
// The first voice in use with this cue id, or nullptr. Call under the audio lock (or with no
// mixer thread running).
AudioVoice* audio_voice_find(u32 cue);
// Start state of the voices (the mixer thread, once started, stays); called by iop_init.
void audio_reset();
// The serial the next voice allocated gets (the sweeps start a run's next level with a fresh
// machine's, as they do the game's own counters).
u32 audio_next_serial();
void audio_set_next_serial(u32 serial);
