// Writes the reproducers of fuzz_movie's findings (repro/movie/) with the tests' movie writer
// (tests/guest/front_end/movie_file.h), in the input format that fuzz_movie.cpp describes: a
// flags byte, then the movie file. The files are committed; run this again after changing the
// format or the writer:
//   build/tests/fuzz/make_movie_corpus tests/fuzz
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/guest/front_end/movie_file.h"

namespace {

struct Repro {
  const char* name;
  unsigned char flags;  // bit 0: opened with sound
  movie_test_file::MovieShape shape;
};

// Pictures 1 to 8 pixels wide in planar YUV, which the scaler converts 16 pixels at a time:
// their rows once took the conversion up to 60 bytes past a buffer of exactly their size.
const Repro REPROS[] = {
    {"narrow_3x6", 0, {.width = 3, .height = 6, .frames = 2, .sound_tracks = 0, .yuv420 = true}},
    {"narrow_1x1", 0, {.width = 1, .height = 1, .frames = 2, .sound_tracks = 0, .yuv420 = true}},
    {"narrow_8x2", 0, {.width = 8, .height = 2, .frames = 2, .sound_tracks = 0, .yuv420 = true}},
    {"narrow_5x3_with_sound", 1,
     {.width = 5, .height = 3, .frames = 2, .sound_tracks = 1, .yuv420 = true}},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_movie_corpus TESTS_FUZZ_DIR\n");
    return 1;
  }
  const std::filesystem::path dir = std::filesystem::path(argv[1]) / "repro" / "movie";
  std::filesystem::create_directories(dir);
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "make_movie_corpus.nut";
  for (const Repro& r : REPROS) {
    if (!movie_test_file::write_movie(scratch.string(), r.shape)) {
      std::fprintf(stderr, "cannot write %s\n", r.name);
      return 1;
    }
    std::ifstream in(scratch, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(dir / r.name, std::ios::binary);
    out.put(char(r.flags));
    out.write(file.data(), std::streamsize(file.size()));
  }
  std::filesystem::remove(scratch);
  return 0;
}
