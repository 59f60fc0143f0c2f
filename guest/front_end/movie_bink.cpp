// The Bink decoder's entries as the game's movie code calls them, served by the host's movie
// decoder over FFmpeg (runtime/movie). The decoder record lives in guest memory at the handle,
// taken from the allocator the game hands over, and keeps the words translated code reads. The
// IOP link entries succeed without an IOP side: the host decodes and plays the sound itself.
#include <algorithm>
#include <map>
#include <string>

#include "guest/front_end/front_end.h"
#include "guest/platform/client_memory.h"
#include "runtime/core/memory.h"
#include "runtime/host/clock.h"
#include "runtime/iop/kvfile.h"
#include "runtime/movie/movie_decoder.h"

namespace guest {

namespace bink_impl {

using namespace client_memory;

constexpr u32 BS_ALLOC = 0, BS_RELEASE = 4, BS_TRACK_COUNT = 8, BS_TRACK_IDS = 12;
constexpr u32 IOP_BUFFER_BYTES = 0x8000;

struct OpenMovie {
  movie::MovieDecoder* decoder;
  bool sound;
  s64 start_ns;   // when frame 0 was due
  s64 paused_ns;  // when the pause began, -1 while playing
};

std::map<u32, OpenMovie> g_open;  // by handle

void set_error(const std::string& text) {
  const u32 n = std::min<u32>(u32(text.size()), BINK_ERROR_BYTES - 1);
  mem_write_block(BINK_ERROR_TEXT, text.data(), n);
  mem_store8(BINK_ERROR_TEXT + n, 0);
}

OpenMovie* find(u32 handle) {
  auto it = g_open.find(handle);
  return it == g_open.end() ? nullptr : &it->second;
}

std::string guest_text(u32 address, u32 limit) {
  std::string s;
  for (u32 i = 0; i < limit; ++i) {
    const u8 ch = mem_load8(address + i);
    if (ch == 0) break;
    s += char(ch);
  }
  return s;
}

}  // namespace bink_impl

u32 bink_open(GuestContext& c, u32 path, u32 flags) {
  using namespace bink_impl;
  const std::string name = guest_text(path, MOVIE_PATH_BYTES);
  const auto host_path = kvfile_host_path(name.c_str());
  if (!host_path) {
    set_error("refused movie name: " + name);
    return 0;
  }
  const u32 alloc = mem_load32(BINK_STATE + BS_ALLOC);
  if (alloc == 0 || !guest_function_exists(alloc)) {
    set_error("no decoder memory");
    return 0;
  }
  const bool sound = (flags & BINK_OPEN_NO_SOUND) == 0;
  const u32 track = mem_load32(BINK_STATE + BS_TRACK_COUNT) ? mem_load32(BINK_STATE + BS_TRACK_IDS) : 0;
  std::string why;
  movie::MovieDecoder* d = movie::decoder_open(*host_path, sound, track, why);
  if (!d) {
    set_error(name + ": " + why);
    return 0;
  }
  const u32 record = ps2_invoke<u32>(c, alloc, BK_RECORD_BYTES);
  if (record == 0 || mem_region_left(record) < BK_RECORD_BYTES || !mem_host_ptr(record)) {
    movie::decoder_close(d);
    set_error("decoder memory exhausted");
    return 0;
  }
  const movie::MovieInfo& info = movie::decoder_info(d);
  for (u32 i = 0; i < BK_RECORD_BYTES; i += 4) mem_store32(record + i, 0);
  mem_store32(record + BK_WIDTH, info.width);
  mem_store32(record + BK_HEIGHT, info.height);
  mem_store32(record + BK_FRAMES, info.frames);
  mem_store32(record + BK_RATE_NUM, info.rate_num);
  mem_store32(record + BK_RATE_DEN, info.rate_den);
  mem_store32(record + BK_TRACKS, info.tracks);
  g_open[record] = OpenMovie{d, sound, host::clock_now_ns(), -1};
  return record;
}
GUEST_FUNCTION(bink_open, 0x275668)

void bink_close(GuestContext& c, u32 handle) {
  using namespace bink_impl;
  OpenMovie* m = find(handle);
  if (!m) return;
  movie::decoder_close(m->decoder);
  if (m->sound) movie::movie_sound_clear();
  g_open.erase(handle);
  const u32 release = mem_load32(BINK_STATE + BS_RELEASE);
  if (release != 0 && guest_function_exists(release)) ps2_invoke<u32>(c, release, handle);
}
GUEST_FUNCTION(bink_close, 0x277e30)

u32 bink_last_error(GuestContext&) { return client_memory::BINK_ERROR_TEXT; }
GUEST_FUNCTION(bink_last_error, 0x279578)

void bink_select_tracks(GuestContext&, u32 count, u32 ids) {
  using namespace bink_impl;
  using namespace client_memory;
  count = std::min(count, BINK_MAX_TRACKS);
  mem_store32(BINK_STATE + BS_TRACK_COUNT, count);
  for (u32 i = 0; i < count; ++i) mem_store32(BINK_STATE + BS_TRACK_IDS + 4 * i, mem_load32(ids + 4 * i));
}
GUEST_FUNCTION(bink_select_tracks, 0x279b00)

u32 bink_track_id(GuestContext&, u32 handle, u32 index) {
  const bink_impl::OpenMovie* m = bink_impl::find(handle);
  return m ? movie::decoder_track_id(m->decoder, index) : 0;
}
GUEST_FUNCTION(bink_track_id, 0x279ae0)

void bink_pause(GuestContext&, u32 handle, u8 pause) {
  bink_impl::OpenMovie* m = bink_impl::find(handle);
  if (!m) return;
  const s64 now = host::clock_now_ns();
  if (pause && m->paused_ns < 0) {
    m->paused_ns = now;
  } else if (!pause && m->paused_ns >= 0) {
    m->start_ns += now - m->paused_ns;  // the clock stood still while paused
    m->paused_ns = -1;
  }
  if (m->sound) movie::movie_sound_pause(pause != 0);
}
GUEST_FUNCTION(bink_pause, 0x278238)

void bink_set_track_volume(GuestContext&, u32 handle, u32, s32 volume) {
  const bink_impl::OpenMovie* m = bink_impl::find(handle);
  if (m && m->sound) movie::movie_sound_set_volume(f32(volume) / 32768.0f);
}
GUEST_FUNCTION(bink_set_track_volume, 0x279708)

u32 bink_should_wait(GuestContext&, u32 handle) {
  const bink_impl::OpenMovie* m = bink_impl::find(handle);
  if (!m || m->paused_ns >= 0) return 1;
  const movie::MovieInfo& info = movie::decoder_info(m->decoder);
  const u64 frame = mem_load32(handle + BK_CURRENT);
  // Frame k is due k x den / num seconds after the start.
  const s64 due = m->start_ns + s64(frame * info.rate_den * u64(host::NS_PER_SECOND) / info.rate_num);
  return host::clock_now_ns() < due ? 1 : 0;
}
GUEST_FUNCTION(bink_should_wait, 0x277ff0)

void bink_decode_frame(GuestContext&, u32 handle) {
  bink_impl::OpenMovie* m = bink_impl::find(handle);
  if (!m) return;
  // A file that has no further picture before its count, or a damaged one, stops the movie.
  if (!movie::decoder_next_picture(m->decoder)) mem_store32(handle + BK_STOP, 1);
}
GUEST_FUNCTION(bink_decode_frame, 0x276fc8)

u32 bink_copy_frame(GuestContext&, u32 handle, u32 dest, s32 pitch, u32, u32, u32, u32) {
  bink_impl::OpenMovie* m = bink_impl::find(handle);
  if (!m || !movie::decoder_has_picture(m->decoder)) return 1;
  const movie::MovieInfo& info = movie::decoder_info(m->decoder);
  const u32 row_bytes = info.width * 4;
  std::string pixels(size_t(row_bytes) * info.height, '\0');
  if (!movie::decoder_convert(m->decoder, reinterpret_cast<u8*>(pixels.data()))) return 1;
  // Every row goes to guest memory through the bounded block writer: a destination near the
  // end of RAM loses the rows past it, never host memory.
  for (u32 row = 0; row < info.height; ++row)
    mem_write_block(dest + u32(s64(row) * pitch), pixels.data() + size_t(row) * row_bytes, row_bytes);
  return 0;
}
GUEST_FUNCTION(bink_copy_frame, 0x2796b8)

void bink_advance_frame(GuestContext&, u32 handle) {
  if (bink_impl::find(handle)) mem_store32(handle + BK_CURRENT, mem_load32(handle + BK_CURRENT) + 1);
}
GUEST_FUNCTION(bink_advance_frame, 0x2775d8)

void bink_set_allocator(GuestContext&, u32 alloc, u32 release) {
  mem_store32(client_memory::BINK_STATE + bink_impl::BS_ALLOC, alloc);
  mem_store32(client_memory::BINK_STATE + bink_impl::BS_RELEASE, release);
}
GUEST_FUNCTION(bink_set_allocator, 0x279c08)

u32 bink_iop_buffer_size(GuestContext&, u32) { return bink_impl::IOP_BUFFER_BYTES; }
GUEST_FUNCTION(bink_iop_buffer_size, 0x28a0a8)

u32 bink_iop_open(GuestContext&, u32, u32, u32, u32) { return 1; }
GUEST_FUNCTION(bink_iop_open, 0x288d78)

void bink_iop_set_levels(GuestContext&, u32, u32, u32, u32, u32) {}
GUEST_FUNCTION(bink_iop_set_levels, 0x28a558)

u32 bink_sound_output_open(GuestContext&, u32, u32) { return 1; }
GUEST_FUNCTION(bink_sound_output_open, 0x279b98)

void bink_iop_module_load(GuestContext&) {}
GUEST_FUNCTION(bink_iop_module_load, 0x289140)

}  // namespace guest
