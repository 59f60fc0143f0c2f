// Movie decoding over FFmpeg (libavformat, libavcodec, libswscale, libswresample).
#include "runtime/movie/movie_decoder.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "runtime/movie/ffmpeg_api.h"

namespace movie {

namespace {

// The resampler converts every sound track to this rate, so the ring limit below is 96000 frames,
// or 192000 floats.
constexpr int SOUND_RATE = 48000;
// Sound waits in the ring at most this long; older frames are dropped (a movie decoded faster
// than it plays, as in tests, never grows it without end).
constexpr size_t SOUND_RING_FRAMES = SOUND_RATE * 2;
// A picture of more pixels than this is refused at open (the game's buffer holds 640 x 512).
constexpr uint64_t MAX_PICTURE_PIXELS = 4096ull * 4096ull;
// The scaler writes whole vectors: a row of a narrow picture gets up to 16 pixels (64 bytes),
// whatever its width. It converts into rows of this alignment, from a base of it, with this
// much behind the last row, and the picture's own rows are copied out of them.
constexpr size_t SCALER_ALIGN = 64, SCALER_TAIL = 64;

// Guards the ring, the volume and the pause flag, which the decoder fills and the mixer reads;
// take it for any access to them.
std::mutex g_sound_lock;
std::deque<float> g_sound;  // interleaved left, right
float g_volume = 1.0f;
bool g_paused = false;

// Samples are interleaved, two per frame. Whole frames go in and the limit is even, so dropping
// single floats from the front still ends on a left sample.
void sound_push(const float* samples, size_t frames) {
  std::lock_guard<std::mutex> hold(g_sound_lock);
  g_sound.insert(g_sound.end(), samples, samples + 2 * frames);
  while (g_sound.size() > 2 * SOUND_RING_FRAMES) g_sound.pop_front();
}

}  // namespace

// Memory from the aligned operator new[] must go back through the aligned delete with the same
// alignment; the default deleter would not do that.
struct ScalerFree {
  void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t(SCALER_ALIGN)); }
};
using ScalerRows = std::unique_ptr<uint8_t[], ScalerFree>;

// Owns all its FFmpeg objects. Pointers start null so that release can take down a decoder whose
// opening stopped at any step.
struct MovieDecoder {
  MovieInfo info;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  int video_stream = -1;
  int audio_stream = -1;
  std::vector<int> audio_streams;  // sound tracks in file order
  // Runs parallel to audio_streams: entry i is the id by which the game picks the stream in entry
  // i there.
  std::vector<uint32_t> track_ids;
  SwsContext* scaler = nullptr;
  ScalerRows rows;          // what the scaler writes: aligned rows of `row_stride` bytes
  size_t row_stride = 0;
  SwrContext* resampler = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* sound = nullptr;
  AVPacket* packet = nullptr;
  // True while `picture` holds a decoded picture that decoder_convert may read.
  bool held = false;
  // Final: once set, decoder_next_picture returns false without touching the decoder.
  bool ended = false;
  // The end-of-stream packet has been sent, so no more input may follow.
  bool flushed = false;
};

namespace {

// Also the cleanup of a failed open: the FFmpeg free functions used here accept objects that were
// never created.
void release(MovieDecoder* d) {
  if (!d) return;
  ffmpeg().sws_freeContext(d->scaler);
  ffmpeg().swr_free(&d->resampler);
  ffmpeg().av_frame_free(&d->picture);
  ffmpeg().av_frame_free(&d->sound);
  ffmpeg().av_packet_free(&d->packet);
  ffmpeg().avcodec_free_context(&d->video);
  ffmpeg().avcodec_free_context(&d->audio);
  ffmpeg().avformat_close_input(&d->format);
  delete d;
}

// The caller owns the returned context. Null means no decoder or one that would not open.
AVCodecContext* open_codec(const AVStream* st) {
  const AVCodec* codec = ffmpeg().avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* ctx = ffmpeg().avcodec_alloc_context3(codec);
  if (!ctx) return nullptr;
  if (ffmpeg().avcodec_parameters_to_context(ctx, st->codecpar) < 0 ||
      ffmpeg().avcodec_open2(ctx, codec, nullptr) < 0) {
    ffmpeg().avcodec_free_context(&ctx);
    return nullptr;
  }
  return ctx;
}

bool open_input(MovieDecoder* d, const std::filesystem::path& path) {
  if (ffmpeg().avformat_open_input(&d->format, path.string().c_str(), nullptr, nullptr) < 0)
    return false;
  return ffmpeg().avformat_find_stream_info(d->format, nullptr) >= 0;
}

// Pictures in the file when its header does not say: its video packets, counted.
uint32_t count_pictures(MovieDecoder* d) {
  uint32_t n = 0;
  // This reads the input to its end, so the caller has to open the file again before decoding.
  while (ffmpeg().av_read_frame(d->format, d->packet) >= 0) {
    if (d->packet->stream_index == d->video_stream) ++n;
    ffmpeg().av_packet_unref(d->packet);
  }
  return n;
}

// Decodes one sound packet and pushes all resulting frames into the ring. A packet the decoder
// rejects is skipped without stopping the movie.
void decode_sound(MovieDecoder* d, const AVPacket* pkt) {
  if (!d->audio || ffmpeg().avcodec_send_packet(d->audio, pkt) < 0) return;
  while (ffmpeg().avcodec_receive_frame(d->audio, d->sound) >= 0) {
    // Created from the first decoded frame, whose layout, format and rate are those really
    // delivered.
    if (!d->resampler) {
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      if (ffmpeg().swr_alloc_set_opts2(&d->resampler, &stereo, AV_SAMPLE_FMT_FLT, SOUND_RATE,
                                       &d->sound->ch_layout, AVSampleFormat(d->sound->format),
                                       d->sound->sample_rate, 0, nullptr) < 0 ||
          ffmpeg().swr_init(d->resampler) < 0) {
        ffmpeg().swr_free(&d->resampler);
        // This also sets d->audio to null, so later packets of the track return at the top of
        // decode_sound.
        ffmpeg().avcodec_free_context(&d->audio);  // this track stays silent
        return;
      }
    }
    // An upper bound that includes samples the resampler still holds back; swr_convert returns the
    // number really written.
    int room = ffmpeg().swr_get_out_samples(d->resampler, d->sound->nb_samples);
    if (room > 0) {
      std::vector<float> out(size_t(room) * 2);
      uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
      int got = ffmpeg().swr_convert(d->resampler, planes, room,
                                     const_cast<const uint8_t**>(d->sound->extended_data),
                                     d->sound->nb_samples);
      if (got > 0) sound_push(out.data(), size_t(got));
    }
    ffmpeg().av_frame_unref(d->sound);
  }
}

}  // namespace

// Returns a decoder positioned before its first picture, or null with the reason in `error` and
// everything released.
MovieDecoder* decoder_open(const std::filesystem::path& path, bool sound, uint32_t track_id,
                           std::string& error) {
  // Failures reach the game's log through the failure text, not FFmpeg's own lines.
  ffmpeg().av_log_set_level(AV_LOG_QUIET);
  auto* d = new MovieDecoder;
  d->picture = ffmpeg().av_frame_alloc();
  d->sound = ffmpeg().av_frame_alloc();
  d->packet = ffmpeg().av_packet_alloc();
  auto fail = [&](const char* why) -> MovieDecoder* {
    error = why;
    release(d);
    return nullptr;
  };
  if (!d->picture || !d->sound || !d->packet) return fail("out of memory");
  if (!open_input(d, path)) return fail("cannot open or read the file");
  d->video_stream =
      ffmpeg().av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (d->video_stream < 0) return fail("no picture stream");
  const AVStream* vs = d->format->streams[d->video_stream];
  const AVCodecParameters* vp = vs->codecpar;
  // The signs are checked before the casts, and the product is formed in 64 bits so that it cannot
  // overflow.
  if (vp->width <= 0 || vp->height <= 0 ||
      uint64_t(vp->width) * uint64_t(vp->height) > MAX_PICTURE_PIXELS)
    return fail("bad picture size");
  // The average rate is preferred; r_frame_rate serves only when the container gives no usable
  // average.
  AVRational rate = vs->avg_frame_rate.num > 0 && vs->avg_frame_rate.den > 0 ? vs->avg_frame_rate
                                                                             : vs->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) return fail("no frame rate");
  d->info.width = uint32_t(vp->width);
  d->info.height = uint32_t(vp->height);
  // Rounded up to a multiple of 64: a width of 650 needs 2600 bytes and gets 2624, while 640 stays
  // at 2560.
  d->row_stride = (size_t(d->info.width) * 4 + SCALER_ALIGN - 1) / SCALER_ALIGN * SCALER_ALIGN;
  const size_t row_bytes = d->row_stride * d->info.height + SCALER_TAIL;
  d->rows.reset(static_cast<uint8_t*>(
      ::operator new[](row_bytes, std::align_val_t(SCALER_ALIGN), std::nothrow)));
  if (!d->rows) return fail("out of memory");
  d->info.rate_num = uint32_t(rate.num);
  d->info.rate_den = uint32_t(rate.den);
  const bool bink = std::strcmp(d->format->iformat->name, "bink") == 0;
  for (unsigned i = 0; i < d->format->nb_streams; ++i) {
    const AVStream* st = d->format->streams[i];
    if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    // Bink files carry their own track ids; in other formats the tracks are numbered 0, 1, 2 in
    // file order.
    d->track_ids.push_back(bink ? uint32_t(st->id) : uint32_t(d->audio_streams.size()));
    d->audio_streams.push_back(int(i));
  }
  d->info.tracks = uint32_t(d->audio_streams.size());
  if (vs->nb_frames > 0 && vs->nb_frames <= INT32_MAX) {
    d->info.frames = uint32_t(vs->nb_frames);
  } else {
    d->info.frames = count_pictures(d);
    // Closing frees the streams, so `vs` and `vp` must not be used from here on; later lines fetch
    // streams from d->format by index.
    ffmpeg().avformat_close_input(&d->format);
    if (!open_input(d, path)) return fail("cannot read the file again");
  }
  if (d->info.frames == 0) return fail("no pictures");
  d->video = open_codec(d->format->streams[d->video_stream]);  // the input may be new
  if (!d->video) return fail("no decoder for the picture stream");
  if (sound) {
    // Drops sound left by an earlier movie and also resets volume and pause, so those must be set
    // after opening.
    movie_sound_clear();
    for (size_t i = 0; i < d->track_ids.size(); ++i)
      if (d->track_ids[i] == track_id) {
        // With no matching id audio_stream stays -1, which no packet carries, and the movie plays
        // without sound.
        d->audio_stream = d->audio_streams[i];
        d->audio = open_codec(d->format->streams[d->audio_stream]);
        break;
      }
  }
  return d;
}

void decoder_close(MovieDecoder* d) { release(d); }

const MovieInfo& decoder_info(const MovieDecoder* d) { return d->info; }

// An index out of range gives 0, which can also be a real id; bound the index by info.tracks to
// tell them apart.
uint32_t decoder_track_id(const MovieDecoder* d, uint32_t index) {
  return index < d->track_ids.size() ? d->track_ids[index] : 0;
}

bool decoder_has_picture(const MovieDecoder* d) { return d->held; }

// Asks the decoder for a picture first and feeds it another packet only when it wants input. Sound
// packets met on the way go to the ring, so sound advances only as pictures are fetched.
bool decoder_next_picture(MovieDecoder* d) {
  d->held = false;
  if (d->ended) return false;
  for (;;) {
    int r = ffmpeg().avcodec_receive_frame(d->video, d->picture);
    if (r >= 0) {
      if (d->picture->width != int(d->info.width) || d->picture->height != int(d->info.height)) {
        ffmpeg().av_frame_unref(d->picture);
        d->ended = true;  // a picture of another size than the movie's is refused
        return false;
      }
      d->held = true;
      return true;
    }
    // EAGAIN means the decoder needs another packet. Any other result, or any failure after the
    // flush, ends the movie.
    if (r != AVERROR(EAGAIN) || d->flushed) {
      d->ended = true;
      return false;
    }
    if (ffmpeg().av_read_frame(d->format, d->packet) < 0) {
      // Pictures may still be buffered for reordering; a null packet makes the decoder hand them
      // out in the following passes. A read error is treated like the end of the file.
      ffmpeg().avcodec_send_packet(d->video, nullptr);  // drain what the decoder holds
      d->flushed = true;
      continue;
    }
    if (d->packet->stream_index == d->video_stream) {
      r = ffmpeg().avcodec_send_packet(d->video, d->packet);
      // Damaged data costs only this packet and decoding goes on; other errors end the movie.
      if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) {
        ffmpeg().av_packet_unref(d->packet);
        d->ended = true;
        return false;
      }
    } else if (d->packet->stream_index == d->audio_stream) {
      decode_sound(d, d->packet);
    }
    ffmpeg().av_packet_unref(d->packet);
  }
}

// `out` must hold width * height * 4 bytes, with no padding between rows. The picture stays held,
// so it can be converted again.
bool decoder_convert(MovieDecoder* d, uint8_t* out) {
  if (!d->held) return false;
  // Returns the same context while the parameters are unchanged and replaces it otherwise, so the
  // old pointer must not be kept.
  d->scaler = ffmpeg().sws_getCachedContext(d->scaler, d->picture->width, d->picture->height,
                                            AVPixelFormat(d->picture->format), int(d->info.width),
                                            int(d->info.height), AV_PIX_FMT_RGBA, SWS_POINT,
                                            nullptr, nullptr, nullptr);
  if (!d->scaler) return false;
  uint8_t* planes[4] = {d->rows.get(), nullptr, nullptr, nullptr};
  int strides[4] = {int(d->row_stride), 0, 0, 0};
  ffmpeg().sws_scale(d->scaler, d->picture->data, d->picture->linesize, 0, d->picture->height,
                     planes, strides);
  const size_t row_bytes = size_t(d->info.width) * 4;
  for (uint32_t y = 0; y < d->info.height; ++y) {
    uint8_t* row = out + row_bytes * y;
    std::memcpy(row, d->rows.get() + d->row_stride * y, row_bytes);
    // Overwrites the fourth byte of each pixel (offsets 3, 7, 11 and so on), whatever the scaler
    // put there.
    for (size_t i = 3; i < row_bytes; i += 4) row[i] = 0x80;
  }
  return true;
}

void movie_sound_set_volume(float volume) {
  std::lock_guard<std::mutex> hold(g_sound_lock);
  g_volume = std::clamp(volume, 0.0f, 1.0f);
}

void movie_sound_pause(bool paused) {
  std::lock_guard<std::mutex> hold(g_sound_lock);
  g_paused = paused;
}

// Adds to `mix`, which holds interleaved stereo, and removes what it used. While paused the ring
// is left alone, so sound resumes where it stopped.
void movie_sound_mix(float* mix, uint32_t frames) {
  std::lock_guard<std::mutex> hold(g_sound_lock);
  if (g_paused) return;
  // When the ring runs short the rest of `mix` is left as it was: 512 frames asked with 600 floats
  // queued mixes 300.
  const size_t n = std::min<size_t>(frames, g_sound.size() / 2);
  for (size_t i = 0; i < 2 * n; ++i) {
    // The ring holds -1.0 .. 1.0; the mixer works in 16-bit units.
    mix[i] += g_sound.front() * 32767.0f * g_volume;
    g_sound.pop_front();
  }
}

uint32_t movie_sound_queued() {
  std::lock_guard<std::mutex> hold(g_sound_lock);
  return uint32_t(g_sound.size() / 2);
}

void movie_sound_clear() {
  std::lock_guard<std::mutex> hold(g_sound_lock);
  g_sound.clear();
  g_paused = false;
  g_volume = 1.0f;
}

}  // namespace movie
