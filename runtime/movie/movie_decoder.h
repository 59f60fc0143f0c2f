// The movie decoder behind the game's Bink calls: FFmpeg opens and demultiplexes the file
// (whatever container libavformat reads, the game's Bink files among them), decodes its pictures
// and one of its sound tracks, and converts each picture to 32-bit pixels. The sound goes into a
// ring that the KvAudio mixer plays beside its voices. Everything read from the file is
// untrusted: a stream the decoders refuse ends the movie, never the program.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace movie {

struct MovieInfo {
  uint32_t width = 0, height = 0;
  uint32_t frames = 0;              // pictures in the file
  uint32_t rate_num = 0, rate_den = 1;  // frames per second = num / den
  uint32_t tracks = 0;              // sound tracks
};

struct MovieDecoder;

// Opens a movie. With `sound`, the sound track whose id is `track_id` (or none, when no track
// has that id) is decoded into the movie sound ring, which is emptied first. nullptr with the
// reason in `error` when the file cannot be played.
MovieDecoder* decoder_open(const std::filesystem::path& path, bool sound, uint32_t track_id,
                           std::string& error);
void decoder_close(MovieDecoder* d);
const MovieInfo& decoder_info(const MovieDecoder* d);
// The id of sound track `index` (0 when there is none).
uint32_t decoder_track_id(const MovieDecoder* d, uint32_t index);
// Decodes the next picture (and the sound read on the way). false when the file has no further
// picture, is damaged, or the picture's size differs from the movie's.
bool decoder_next_picture(MovieDecoder* d);
// true when a decoded picture is held.
bool decoder_has_picture(const MovieDecoder* d);
// The held picture as rows of width x 4 bytes (R, G, B, A = 0x80, the GS's full alpha), top row
// first, into `out` (height rows of `width` x 4 bytes each; nothing behind them is written, at
// any width). false when no picture is held.
bool decoder_convert(MovieDecoder* d, uint8_t* out);

// The movie sound ring: 48 kHz stereo, mixed by the audio mixer.
void movie_sound_set_volume(float volume);  // 0.0 .. 1.0
void movie_sound_pause(bool paused);
// Adds up to `frames` stereo frames of movie sound to `mix` (interleaved left, right).
void movie_sound_mix(float* mix, uint32_t frames);
// Frames waiting in the ring.
uint32_t movie_sound_queued();
// Empties the ring; full volume, not paused.
void movie_sound_clear();

}  // namespace movie
