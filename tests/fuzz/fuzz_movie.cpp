// Movie files as the decoder's entries read them: the open (container and stream headers), every
// picture decoded and copied into guest memory, the sound decoded on the way, and the close that
// returns the decoder's record to its arena. The pictures are also converted host side into a
// buffer of exactly their rows with a guard behind it: a conversion that writes into the guard
// (or a copy behind the picture's rows in guest memory) is a finding.
//
// Input: u8 flags (bit 0: open with sound), then the file's bytes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "guest/front_end/front_end.h"
#include "runtime/core/startup.h"
#include "runtime/core/state.h"
#include "runtime/movie/movie_decoder.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 ARENA = 0x1000000, FRAME_BUFFER = 0x1200000, PATH = 0x100000;
constexpr u32 STACK_TOP = 0x1800000;
constexpr size_t MAX_FILE = 1 << 20;
constexpr u32 MAX_PICTURES = 64;
constexpr u8 GUARD = 0xcd;
constexpr size_t GUARD_BYTES = 256;

// The pictures through the host decoder alone, each converted into its rows and a guard.
void convert_host_side(const std::filesystem::path& file) {
  std::string why;
  movie::MovieDecoder* d = movie::decoder_open(file, false, 0, why);
  if (d == nullptr) return;
  const movie::MovieInfo& info = movie::decoder_info(d);
  const size_t bytes = size_t(info.width) * info.height * 4;
  std::vector<u8> out(bytes + GUARD_BYTES, GUARD);
  for (u32 k = 0; k < MAX_PICTURES && movie::decoder_next_picture(d); ++k) {
    movie::decoder_convert(d, out.data());
    for (size_t i = bytes; i < out.size(); ++i)
      if (out[i] != GUARD) std::abort();
  }
  movie::decoder_close(d);
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  static const std::filesystem::path root = [] {
    // In the scratch directory runtime_once made the working directory.
    std::filesystem::path p = std::filesystem::current_path() / "movie";
    std::filesystem::create_directories(p);
    return p;
  }();
  std::snprintf(data_root, sizeof data_root, "%s", root.c_str());
  fuzz::Input in(data, size);
  const bool sound = (in.byte() & 1) != 0;
  size_t n = 0;
  const u8* bytes = in.bytes(MAX_FILE, &n);
  if (std::FILE* f = std::fopen((root / "M.BIN").c_str(), "wb")) {
    std::fwrite(bytes, 1, n, f);
    std::fclose(f);
  }
  mem_store32(guest::MOVIE_ARENA_BASE, ARENA);
  mem_store32(guest::MOVIE_ARENA_TOP, ARENA);
  mem_store32(guest::MOVIE_ARENA_SIZE, guest::MOVIE_ARENA_BYTES);
  guest::bink_set_allocator(c, guest::MOVIE_MEM_ALLOC_ENTRY, guest::MOVIE_MEM_FREE_ENTRY);
  const char name[] = "M.BIN";
  mem_write_block(PATH, name, sizeof name);
  const u32 h = guest::bink_open(c, PATH, sound ? guest::BINK_OPEN_PLAY : guest::BINK_OPEN_PROBE);
  if (h == 0) return 0;
  const u32 width = mem_load32(h + guest::BK_WIDTH);
  // A guard behind the picture's rows, where guest memory holds one.
  const u64 rows_end = FRAME_BUFFER + u64(width) * 4 * mem_load32(h + guest::BK_HEIGHT);
  const bool guarded = rows_end + GUARD_BYTES <= RAM_SIZE;
  for (u32 i = 0; guarded && i < GUARD_BYTES; ++i) mem_store8(u32(rows_end) + i, GUARD);
  guest::bink_track_id(c, h, 0);
  for (u32 k = 0; k < MAX_PICTURES && mem_load32(h + guest::BK_STOP) == 0 &&
                  mem_load32(h + guest::BK_CURRENT) < mem_load32(h + guest::BK_FRAMES);
       ++k) {
    guest::bink_decode_frame(c, h);
    guest::bink_copy_frame(c, h, FRAME_BUFFER, s32(width * 4), 0, 0, 0, 3);
    guest::bink_advance_frame(c, h);
  }
  guest::bink_close(c, h);
  if (mem_load32(guest::MOVIE_ARENA_TOP) != ARENA) __builtin_trap();  // the record came back
  for (u32 i = 0; guarded && i < GUARD_BYTES; ++i)
    if (mem_load8(u32(rows_end) + i) != GUARD) std::abort();
  movie::movie_sound_clear();
  convert_host_side(root / "M.BIN");
  return 0;
}
