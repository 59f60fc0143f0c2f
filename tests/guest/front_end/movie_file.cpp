/*
 * Writes a small NUT movie with raw video and 48 kHz stereo PCM tracks, whose pixels and samples
 * follow from position, picture number and track number, so a reader of the file can work out what
 * it should decode. FFmpeg is reached through a table of function pointers filled on first use.
 * The streams are opened before the header is written, then each picture is sent followed by its
 * stretch of sound on each track. One success flag runs through the steps: after a failure the
 * rest are skipped, but the clean-up at the end still runs.
 */
#include "tests/guest/front_end/movie_file.h"

#include <vector>

#include "runtime/host/dynamic_library.h"
#include "runtime/movie/ffmpeg_api.h"

namespace movie_test_file {

namespace {

// The writer's FFmpeg functions, opened at the first movie written as the decoder's are
// (runtime/movie/ffmpeg_api.h), so that the tests that write none do not load FFmpeg.
#define MOVIE_WRITER_FUNCTIONS(X)             \
  X(avutil, av_channel_layout_copy)           \
  X(avutil, av_frame_alloc)                   \
  X(avutil, av_frame_free)                    \
  X(avutil, av_frame_get_buffer)              \
  X(avutil, av_frame_unref)                   \
  X(avcodec, av_packet_alloc)                 \
  X(avcodec, av_packet_free)                  \
  X(avcodec, av_packet_rescale_ts)            \
  X(avcodec, avcodec_find_encoder)            \
  X(avcodec, avcodec_alloc_context3)          \
  X(avcodec, avcodec_open2)                   \
  X(avcodec, avcodec_parameters_from_context) \
  X(avcodec, avcodec_send_frame)              \
  X(avcodec, avcodec_receive_packet)          \
  X(avcodec, avcodec_free_context)            \
  X(avformat, avformat_alloc_output_context2) \
  X(avformat, avformat_new_stream)            \
  X(avformat, avio_open)                      \
  X(avformat, avformat_write_header)          \
  X(avformat, av_interleaved_write_frame)     \
  X(avformat, av_write_trailer)               \
  X(avformat, avio_closep)                    \
  X(avformat, avformat_free_context)

// The list expands here to one pointer per function. decltype takes the type from FFmpeg's header
// without using the function, so no link to the library arises.
struct WriterApi {
#define MOVIE_WRITER_ENTRY(library, name) decltype(&::name) name = nullptr;
  MOVIE_WRITER_FUNCTIONS(MOVIE_WRITER_ENTRY)
#undef MOVIE_WRITER_ENTRY
};

// The static local is filled once, at the first call, and shared from then on.
const WriterApi& ff() {
  static const WriterApi api = [] {
    WriterApi a;
// The first list column names both the enumerator and the library, the second both the exported
// symbol and the member it fills.
#define MOVIE_WRITER_LOAD(library, name)                                                  \
  host::library_function(movie::ffmpeg_library(movie::FfmpegLibrary::library),            \
                         movie::ffmpeg_soname(movie::FfmpegLibrary::library), #name, a.name);
    MOVIE_WRITER_FUNCTIONS(MOVIE_WRITER_LOAD)
#undef MOVIE_WRITER_LOAD
    return a;
  }();
  return api;
}

// The format context owns st and frees it; enc belongs to write_movie, which must free it itself.
struct Stream {
  AVStream* st = nullptr;
  AVCodecContext* enc = nullptr;
};

// On failure, whatever was made stays in the Stream, so that write_movie's clean-up can release
// it.
bool add_stream(AVFormatContext* oc, Stream& s, AVCodecID id) {
  const AVCodec* codec = ff().avcodec_find_encoder(id);
  if (!codec) return false;
  s.st = ff().avformat_new_stream(oc, nullptr);
  s.enc = ff().avcodec_alloc_context3(codec);
  return s.st && s.enc;
}

// Encodes one frame and writes the packets it yields, which may be none. A null frame drains the
// encoder at the end of the movie.
bool send(AVFormatContext* oc, Stream& s, AVFrame* frame) {
  if (ff().avcodec_send_frame(s.enc, frame) < 0) return false;
  AVPacket* pkt = ff().av_packet_alloc();
  while (ff().avcodec_receive_packet(s.enc, pkt) >= 0) {
    // Packets carry the encoder's time base, but writing the header may have changed the stream's,
    // so the times are converted.
    ff().av_packet_rescale_ts(pkt, s.enc->time_base, s.st->time_base);
    pkt->stream_index = s.st->index;
    ff().av_interleaved_write_frame(oc, pkt);
  }
  ff().av_packet_free(&pkt);
  return true;
}

}  // namespace

// Needs a rate above zero, since it divides by it, and a track count that is not negative.
bool write_movie(const std::string& path, const MovieShape& shape) {
  AVFormatContext* oc = nullptr;
  if (ff().avformat_alloc_output_context2(&oc, nullptr, "nut", path.c_str()) < 0) return false;
  bool ok = true;
  Stream video;
  std::vector<Stream> audio(size_t(shape.sound_tracks));
  ok = add_stream(oc, video, AV_CODEC_ID_RAWVIDEO);
  if (ok) {
    video.enc->width = shape.width;
    video.enc->height = shape.height;
    video.enc->pix_fmt = shape.yuv420 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGB24;
    // One tick is one picture, so a picture's time stamp is simply its number.
    video.enc->time_base = AVRational{1, shape.rate};
    video.st->time_base = video.enc->time_base;
    video.st->avg_frame_rate = AVRational{shape.rate, 1};
    ok = ff().avcodec_open2(video.enc, video.enc->codec, nullptr) >= 0 &&
         ff().avcodec_parameters_from_context(video.st->codecpar, video.enc) >= 0;
  }
  for (Stream& a : audio) {
    if (!ok) break;
    ok = add_stream(oc, a, AV_CODEC_ID_PCM_S16LE);
    if (!ok) break;
    a.enc->sample_fmt = AV_SAMPLE_FMT_S16;
    a.enc->sample_rate = 48000;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    ff().av_channel_layout_copy(&a.enc->ch_layout, &stereo);
    a.enc->time_base = AVRational{1, 48000};
    a.st->time_base = a.enc->time_base;
    ok = ff().avcodec_open2(a.enc, a.enc->codec, nullptr) >= 0 &&
         ff().avcodec_parameters_from_context(a.st->codecpar, a.enc) >= 0;
  }
  ok = ok && ff().avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
  // The header describes the streams, so they must all be added and opened by now.
  ok = ok && ff().avformat_write_header(oc, nullptr) >= 0;
  AVFrame* frame = ff().av_frame_alloc();
  // At 25 pictures a second this is 1920 samples. A rate that divides 48000 exactly keeps sound
  // and picture in step.
  const int samples_per_picture = 48000 / shape.rate;
  for (int k = 0; ok && k < shape.frames; ++k) {
    // av_frame_unref resets these fields, and av_frame_get_buffer needs them, so they are set
    // again for every picture.
    frame->format = shape.yuv420 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGB24;
    frame->width = shape.width;
    frame->height = shape.height;
    ok = ff().av_frame_get_buffer(frame, 0) >= 0;
    for (int y = 0; ok && y < shape.height; ++y)
      for (int x = 0; x < shape.width; ++x) {
        // A one-pixel checkerboard that swaps with each picture: pixel 0, 0 is 16 in picture 0 and
        // 235 in picture 1.
        if (shape.yuv420) {
          // Video-range luma: 235 is white and 16 black; the chroma planes are neutral.
          frame->data[0][y * frame->linesize[0] + x] = (x + y + k) % 2 ? 235 : 16;
          for (int plane : {1, 2}) frame->data[plane][y / 2 * frame->linesize[plane] + x / 2] = 128;
          continue;
        }
        // Rows are found by linesize, which may be larger than 3 * width because of padding.
        uint8_t* p = frame->data[0] + y * frame->linesize[0] + 3 * x;
        // The values wrap at 256: column 32 is 0 again, and picture 7 has blue 280 - 256 = 24.
        p[0] = uint8_t(8 * x);
        p[1] = uint8_t(8 * y);
        p[2] = uint8_t(40 * k);
      }
    frame->pts = k;
    ok = ok && send(oc, video, frame);
    ff().av_frame_unref(frame);
    for (size_t t = 0; ok && t < audio.size(); ++t) {
      frame->format = AV_SAMPLE_FMT_S16;
      frame->sample_rate = 48000;
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      ff().av_channel_layout_copy(&frame->ch_layout, &stereo);
      frame->nb_samples = samples_per_picture;
      ok = ff().av_frame_get_buffer(frame, 0) >= 0;
      auto* s = reinterpret_cast<int16_t*>(frame->data[0]);
      // A square wave, the same in both channels, changing sign every 24 samples: 48000 / 48 =
      // 1000 Hz. Track 0 swings by 4000 and track 1 by 8000, which tells them apart; the level
      // fits 16 bits up to eight tracks.
      for (int i = 0; ok && i < samples_per_picture; ++i)
        s[2 * i] = s[2 * i + 1] = int16_t((i / 24) % 2 ? 4000 * int(t + 1) : -4000 * int(t + 1));
      // Counted in samples: picture 2 at 25 a second starts at 3840.
      frame->pts = int64_t(k) * samples_per_picture;
      ok = ok && send(oc, audio[t], frame);
      ff().av_frame_unref(frame);
    }
  }
  if (ok) {
    // The encoders are drained before the trailer, which closes the stream of packets.
    send(oc, video, nullptr);
    for (Stream& a : audio) send(oc, a, nullptr);
    ok = ff().av_write_trailer(oc) >= 0;
  }
  // These calls accept null pointers, so a movie abandoned half-way is released the same way.
  ff().av_frame_free(&frame);
  ff().avcodec_free_context(&video.enc);
  for (Stream& a : audio) ff().avcodec_free_context(&a.enc);
  // Set only once the file was opened. Freeing the format context does not close it, so this comes
  // first.
  if (oc->pb) ff().avio_closep(&oc->pb);
  ff().avformat_free_context(oc);
  return ok;
}

}  // namespace movie_test_file
