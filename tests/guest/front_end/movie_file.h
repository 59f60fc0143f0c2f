// Writes a short movie at test time with libavcodec's own encoders (raw RGB pictures and 16-bit
// PCM sound in a NUT file, whose header gives no picture count): FFmpeg cannot write the game's format, and the decoder opens any
// container libavformat reads. Pixel (x, y) of picture k is R = 8x, G = 8y, B = 40k; in planar
// YUV 4:2:0 pictures (`yuv420`, which the scaler converts a vector of pixels at a time) it is
// white where x + y + k is odd and black elsewhere.
#pragma once
#include <cstdint>
#include <string>

namespace movie_test_file {

struct MovieShape {
  int width = 32, height = 16, frames = 5, rate = 10;
  int sound_tracks = 1;  // 48 kHz stereo tones, track t at amplitude 4000 x (t + 1)
  bool yuv420 = false;
};

// true when the file was written.
bool write_movie(const std::string& path, const MovieShape& shape);

}  // namespace movie_test_file
