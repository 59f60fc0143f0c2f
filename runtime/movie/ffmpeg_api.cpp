/*
 * Opens the FFmpeg libraries by versioned name and fills one table of function pointers from them.
 * The first ffmpeg() call builds the table, and each entry fetches its library through
 * ffmpeg_library, which keeps the handle for the next entry.
 */
#include "runtime/movie/ffmpeg_api.h"

#include <libavutil/macros.h>

#include <array>
#include <mutex>

#include "runtime/host/dynamic_library.h"

namespace movie {

// The major version comes from the headers compiled against: 61 for avcodec gives
// "libavcodec.so.61".
const char* ffmpeg_soname(FfmpegLibrary library) {
  switch (library) {
    case FfmpegLibrary::avutil:
      return "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
    case FfmpegLibrary::avcodec:
      return "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
    case FfmpegLibrary::avformat:
      return "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
    case FfmpegLibrary::swscale:
      return "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR);
    case FfmpegLibrary::swresample:
      return "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR);
  }
  return "";
}

void* ffmpeg_library(FfmpegLibrary library) {
  static std::mutex lock;
  static std::array<void*, 5> opened{};
  std::lock_guard<std::mutex> hold(lock);
  // Indexed by enum value, so the array needs one element per library.
  void*& slot = opened[size_t(library)];
  if (!slot) slot = host::library_open(ffmpeg_soname(library), "movie playback");
  return slot;
}

const FfmpegApi& ffmpeg() {
  // Initialised once even if several threads arrive together; the others wait.
  static const FfmpegApi api = [] {
    FfmpegApi a;
#define MOVIE_FFMPEG_LOAD(library, name)                                           \
  host::library_function(ffmpeg_library(FfmpegLibrary::library),                   \
                         ffmpeg_soname(FfmpegLibrary::library), #name, a.name);
    MOVIE_FFMPEG_FUNCTIONS(MOVIE_FFMPEG_LOAD)
#undef MOVIE_FFMPEG_LOAD
    return a;
  }();
  return api;
}

}  // namespace movie
