// FFmpeg's libraries, opened at the first movie (host/dynamic_library.h): the decoder calls
// through a table filled then, ffmpeg().avcodec_send_packet(...). A process that plays no movie
// never loads FFmpeg and the codec libraries it depends on.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace movie {

enum class FfmpegLibrary { avutil, avcodec, avformat, swscale, swresample };

// The library's run-time name, for the major version the headers describe.
const char* ffmpeg_soname(FfmpegLibrary library);
// Opened once for the life of the process; a library that cannot be opened ends the process
// with status 1, as it did when the program was linked to it.
void* ffmpeg_library(FfmpegLibrary library);

// The decoder's functions, each with the library that has it.
#define MOVIE_FFMPEG_FUNCTIONS(X)            \
  X(avutil, av_log_set_level)                \
  X(avutil, av_frame_alloc)                  \
  X(avutil, av_frame_free)                   \
  X(avutil, av_frame_unref)                  \
  X(avcodec, av_packet_alloc)                \
  X(avcodec, av_packet_free)                 \
  X(avcodec, av_packet_unref)                \
  X(avcodec, avcodec_find_decoder)           \
  X(avcodec, avcodec_alloc_context3)         \
  X(avcodec, avcodec_parameters_to_context)  \
  X(avcodec, avcodec_open2)                  \
  X(avcodec, avcodec_free_context)           \
  X(avcodec, avcodec_send_packet)            \
  X(avcodec, avcodec_receive_frame)          \
  X(avformat, avformat_open_input)           \
  X(avformat, avformat_find_stream_info)     \
  X(avformat, avformat_close_input)          \
  X(avformat, av_find_best_stream)           \
  X(avformat, av_read_frame)                 \
  X(swscale, sws_getCachedContext)           \
  X(swscale, sws_scale)                      \
  X(swscale, sws_freeContext)                \
  X(swresample, swr_alloc_set_opts2)         \
  X(swresample, swr_init)                    \
  X(swresample, swr_get_out_samples)         \
  X(swresample, swr_convert)                 \
  X(swresample, swr_free)

#define MOVIE_FFMPEG_ENTRY(library, name) decltype(&::name) name = nullptr;
struct FfmpegApi {
  MOVIE_FFMPEG_FUNCTIONS(MOVIE_FFMPEG_ENTRY)
};
#undef MOVIE_FFMPEG_ENTRY

// Loaded at the first call, from any thread.
const FfmpegApi& ffmpeg();

}  // namespace movie
