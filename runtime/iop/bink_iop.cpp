// Bink streaming module: movie blocks, timer ticks and the audio ring.
#include "runtime/iop/bink_iop.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/state.h"
#include "runtime/host/audio.h"
#include "runtime/host/clock.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/host/paths.h"

namespace bink_impl {

constexpr u32 BINK_PATH_BYTES = 512;
constexpr u32 FIRST_PLAIN_SLOT = 3;
constexpr u32 NOT_FOUND_ERROR = 19;
constexpr u32 STATUS_BAD_HANDLE = 1;
constexpr u32 STATUS_NO_SECTOR = 0x32;

// A file opened through the disc prefix, with the range of sector numbers given to it. Entries
// stay until bink_iop_reset, so a handle already given out keeps its meaning.
struct DiscEntry {
  u32 first_sector;
  u32 sector_count;
  std::string host_path;
  std::FILE* file;
};

// One channel's ring in IOP memory, played as two halves; half is 0 or 1 and next_tick is in
// bink_now seconds.
struct AudioChannel {
  u32 on;
  u32 ring;
  double next_tick;
  u32 half;
};

std::FILE* g_plain[BINK_PLAIN_FILES];
DiscEntry g_discs[BINK_DISC_FILES];
u32 g_disc_count = 0;
u32 g_next_sector = BINK_FIRST_SECTOR;
AudioChannel g_channels[2];
double g_period = 6.0;
// Zero means the timer is off. A running timer is set to the current time plus a positive period,
// so it is never zero.
double g_timer_next = 0.0;
bool g_time_started = false;
s64 g_time_base = 0;
host::AudioOut g_out;
u32 g_ring_index = 0;
std::FILE* g_dump = nullptr;
bool g_dump_checked = false;
bool g_dump_wanted = false;
u8 g_read_buffer[BINK_BLOCK_BYTES];
u32 g_reads = 0;
bool g_trace_checked = false;
bool g_trace = false;

// Packs up to eight words into the payload and queues the reply; with no words the payload pointer
// is null.
void answer(u32 kind, const u32* words, u32 count, u32 ee_address = 0, const void* extra = nullptr,
            u32 extra_length = 0) {
  u8 payload[32] = {};
  for (u32 i = 0; i < count; ++i) iop_put32(payload + 4 * i, words[i]);
  sif_queue_packet2(bink_command_id, kind, count ? payload : nullptr, 4 * count, ee_address, extra,
                    extra_length);
}

void answer_open(u32 found, u32 handle, u32 error, u32 size) {
  const u32 w[4] = {found, handle, error, size};
  answer(BINK_REPLY_OPEN, w, 4);
}

// The host path of a name below the data root: separators after the device, '/' or '\' alike,
// and the version from the last ';' on are dropped. nullopt when the name is refused.
std::optional<std::filesystem::path> host_path_of(std::string_view rest) {
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  // With the separators stripped above, \MOVIES\A.BIK;1 becomes MOVIES\A.BIK.
  if (size_t version = rest.rfind(';'); version != std::string_view::npos)
    rest = rest.substr(0, version);
  return host::map_guest_path(std::filesystem::path(data_root), rest);
}

std::FILE* open_file(const std::filesystem::path& path) {
  std::error_code ec;
  // On Linux fopen can open a directory for reading, so directories are turned away first.
  if (std::filesystem::is_directory(path, ec)) return nullptr;
  return std::fopen(path.c_str(), "rb");
}

// Leaves the file positioned at its end, so a reader must seek first, as read_command does. A
// failed ftell gives 0 and a size beyond 32 bits is capped.
u32 file_size(std::FILE* f) {
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  return n < 0 ? 0 : n > 0xffffffffL ? 0xffffffffu : u32(n);
}

void open_command(u32 path_address) {
  char text[BINK_PATH_BYTES];
  // Reads one byte less than the buffer holds, leaving room for the terminator when the name fills
  // it.
  iop_ram_read(path_address, text, sizeof text - 1);
  text[sizeof text - 1] = 0;
  std::string_view name(text);
  constexpr std::string_view disc = "cdrom0:";
  if (name.size() >= disc.size() && strncasecmp(text, disc.data(), disc.size()) == 0) {
    std::optional<std::filesystem::path> path = host_path_of(name.substr(disc.size()));
    std::string shown = path ? path->string() : std::string("refused: ") + text;
    if (path)
      for (u32 i = 0; i < g_disc_count; ++i)
        if (strcasecmp(g_discs[i].host_path.c_str(), shown.c_str()) == 0) {
          answer_open(1, g_discs[i].first_sector | 0x80000000u, 0,
                      g_discs[i].sector_count * BINK_SECTOR_BYTES);
          return;
        }
    std::FILE* f = path ? open_file(*path) : nullptr;
    if (f && g_disc_count < BINK_DISC_FILES) {
      u32 size = file_size(f);
      DiscEntry& e = g_discs[g_disc_count++];
      e.first_sector = g_next_sector;
      // Rounds up to whole sectors; the sum is taken in 64 bits because a size near 4 GiB would
      // wrap in 32.
      e.sector_count = u32((u64(size) + BINK_SECTOR_BYTES - 1) / BINK_SECTOR_BYTES);
      e.host_path = shown;
      e.file = f;
      // Each file's share is rounded up to a multiple of 16 sectors, so 17 sectors advance the
      // counter by 32 and ranges do not overlap.
      g_next_sector += (e.sector_count + 15) & ~15u;
      host::diag("[bink-iop] open \"%s\" -> lsn %u, %u bytes\n", text, e.first_sector, size);
      answer_open(1, e.first_sector | 0x80000000u, 0, size);
      return;
    }
    host::diag("[bink-iop] open \"%s\": not found (%s)\n", text, shown.c_str());
    // The file is open here only when the table was full.
    if (f) std::fclose(f);
    answer_open(0, 0, NOT_FOUND_ERROR, 0);
    return;
  }
  std::optional<std::filesystem::path> path = host_path_of(name);
  // The search starts at slot 3, so handles 0 to 2 are never given out. With every slot taken, or
  // a refused name, nothing is opened and the reply carries all ones as handle and error.
  u32 slot = FIRST_PLAIN_SLOT;
  while (slot < BINK_PLAIN_FILES && g_plain[slot]) ++slot;
  std::FILE* f = slot < BINK_PLAIN_FILES && path ? open_file(*path) : nullptr;
  if (!f) {
    answer_open(0, 0xffffffffu, 0xffffffffu, 0);
    return;
  }
  g_plain[slot] = f;
  answer_open(1, slot, 0, file_size(f));
}

// Finds the file whose range covers a sector. Rounding leaves gaps that belong to no file: one
// starting at 100 with 17 sectors covers 100 to 116, and 117 to 131 give null. The 64-bit sum
// keeps the end of a range from wrapping.
const DiscEntry* disc_holding(u32 sector) {
  for (u32 i = 0; i < g_disc_count; ++i) {
    const DiscEntry& e = g_discs[i];
    if (sector >= e.first_sector && u64(sector) < u64(e.first_sector) + e.sector_count) return &e;
  }
  return nullptr;
}

void read_command(u32 handle, u32 ee_address, u32 block) {
  // The reply carries a whole block whatever happens, so the buffer is cleared first: a short or
  // failed read then sends zeros instead of the previous block.
  std::memset(g_read_buffer, 0, sizeof g_read_buffer);
  u32 status, bytes = 0;
  if (handle & 0x80000000u) {
    // For a disc handle only the top bit matters; the file is found from the block number, which
    // counts in pairs of sectors from the start of the disc. Block 50 is sector 100, and in a file
    // that starts at sector 96 the read begins four sectors in.
    u32 sector = block * 2;
    if (const DiscEntry* e = disc_holding(sector)) {
      off_t at = off_t(sector - e->first_sector) * BINK_SECTOR_BYTES;
      if (fseeko(e->file, at, SEEK_SET) == 0)
        std::fread(g_read_buffer, 1, BINK_BLOCK_BYTES, e->file);
      status = 0;
      // A disc read reports a full block even where the file ends inside it, with zeros as the
      // rest; a plain read reports the bytes it got.
      bytes = BINK_BLOCK_BYTES;
    } else {
      status = STATUS_NO_SECTOR;
    }
  } else if (handle < BINK_PLAIN_FILES && g_plain[handle]) {
    std::FILE* f = g_plain[handle];
    if (fseeko(f, off_t(block) * BINK_BLOCK_BYTES, SEEK_SET) == 0)
      bytes = u32(std::fread(g_read_buffer, 1, BINK_BLOCK_BYTES, f));
    status = 0;
  } else {
    status = STATUS_BAD_HANDLE;
  }
  const u32 w[4] = {bytes, status, ee_address, 0};
  answer(BINK_REPLY_BLOCK, w, 4, ee_address, g_read_buffer, BINK_BLOCK_BYTES);
  if (++g_reads % 64 == 0) {
    const DiscEntry* e = disc_holding(block * 2);
    u32 into = e ? block * 2 - e->first_sector : 0;
    host::diag("[bink-iop] %u reads, last block %u (%.1f MB into file)\n", g_reads, block,
               into / 512.0);
  }
}

void audio_channel_command(u32 channel, u32 on, u32 ring) {
  AudioChannel& c = g_channels[channel & 1];
  c.on = on != 0;
  c.ring = ring;
  c.next_tick = bink_now() + BINK_HALF_SECONDS;
  // The pump flips the half before using it, so starting at 1 makes half 0 the first one played,
  // one half's duration from now.
  c.half = 1;
  if (ring != 0) {
    static const u8 zeros[BINK_RING_BYTES] = {};
    // Silences whatever the ring's memory held, in case a half is played before new sound is
    // written there.
    iop_ram_write(ring, zeros, sizeof zeros);
  }
  // Both channels share one output, opened by the first that is switched on. Switching a channel
  // off leaves it open until the reset.
  if (c.on && !g_out.is_open() && !host::env_set("PS2_NOSOUND"))
    g_out.open(int(BINK_AUDIO_BUFFERS), int(BINK_HALF_BYTES), nullptr);  // failing: stays silent
  host::diag("[bink-iop] audio ch%u %s ring %08x\n", channel & 1, c.on ? "on" : "off", ring);
}

}  // namespace bink_impl

using namespace bink_impl;

// Seconds since the first call after a reset, so that call returns 0. Every deadline here is on
// this scale, which is why the reset clears the channels and the timer along with the time base.
double bink_now() {
  s64 now = host::clock_now_ns();
  if (!g_time_started) {
    g_time_started = true;
    g_time_base = now;
  }
  return double(now - g_time_base) / double(host::NS_PER_SECOND);
}

void bink_iop_reset() {
  for (std::FILE*& f : g_plain)
    if (f) std::fclose(f), f = nullptr;
  for (u32 i = 0; i < g_disc_count; ++i) {
    if (g_discs[i].file) std::fclose(g_discs[i].file);
    g_discs[i] = {};
  }
  g_disc_count = 0;
  g_next_sector = BINK_FIRST_SECTOR;
  std::memset(g_channels, 0, sizeof g_channels);
  g_period = 6.0;
  g_timer_next = 0.0;
  g_time_started = false;
  g_out.close();
  g_ring_index = 0;
  if (g_dump) std::fclose(g_dump);
  g_dump = nullptr;
  g_dump_checked = g_dump_wanted = false;
  g_reads = 0;
  g_trace_checked = g_trace = false;
}

// Decodes one command: its number is at byte 12 and five argument words follow from byte 16, so
// the packet must hold at least 36 bytes, even for commands that use fewer words.
void bink_iop_command(const u8* packet) {
  if (!g_trace_checked) {
    g_trace_checked = true;
    g_trace = host::env_set("PS2_TRACE");
  }
  u32 sub = iop_get32(packet + 12);
  u32 w[5];
  for (u32 i = 0; i < 5; ++i) w[i] = iop_get32(packet + 16 + 4 * i);
  if (g_trace)
    host::diag("[bink-iop] cmd %u: %08x %08x %08x %08x %08x\n", sub, w[0], w[1], w[2], w[3], w[4]);
  switch (sub) {
    case 0:
      read_command(w[0], w[1], w[3]);
      break;
    case 1:
      open_command(w[0]);
      break;
    case 2:
      if (w[0] < BINK_PLAIN_FILES && g_plain[w[0]]) {
        std::fclose(g_plain[w[0]]);
        g_plain[w[0]] = nullptr;
      }
      // Replies even when the handle named no open plain file, so the sender gets an answer to
      // each close.
      answer(BINK_REPLY_CLOSE, nullptr, 0);
      break;
    case 3:
      // The period is given in milliseconds: 33 becomes 0.033 seconds, and anything outside 1 to
      // 6000 selects 6 seconds.
      g_period = w[0] >= 1 && w[0] <= 6000 ? w[0] * 0.001 : 6.0;
      g_timer_next = bink_now() + g_period;
      break;
    case 4:
      audio_channel_command(w[0], w[1], w[2]);
      break;
    case 5:
      break;
    default:
      host::diag("[bink-iop] unknown cmd %u\n", sub);
      break;
  }
}

void bink_iop_timer_start() { g_timer_next = bink_now() + g_period; }

// Does the work that has fallen due and returns, so it has to be called regularly. Each call
// handles at most one half per channel and one timer tick.
void bink_iop_pump() {
  double now = bink_now();
  for (u32 ch = 0; ch < 2; ++ch) {
    AudioChannel& c = g_channels[ch];
    if (!c.on || now < c.next_tick) continue;
    c.half ^= 1;
    // Steps from the old deadline, not from the current time, so late calls do not add up to
    // drift. A small lag is caught up over the next calls; one of more than 0.1 seconds is
    // dropped.
    c.next_tick += BINK_HALF_SECONDS;
    if (now - 0.1 > c.next_tick) c.next_tick = now + BINK_HALF_SECONDS;  // drop the backlog
    u32 half_address = c.ring + c.half * BINK_HALF_BYTES;
    u8 half[BINK_HALF_BYTES];
    // The half is copied out and submitted before the refill reply is queued, since that reply
    // names the same memory as ready for new sound.
    iop_ram_read(half_address, half, sizeof half);
    bink_audio_submit(half);
    const u32 w[2] = {ch, half_address};
    answer(BINK_REPLY_REFILL, w, 2);
  }
  if (g_timer_next != 0.0 && now >= g_timer_next) {
    // Counted from now, so ticks missed during a long pause are not made up.
    g_timer_next = now + g_period;
    answer(BINK_REPLY_TICK, nullptr, 0);
  }
}

// Takes one half of 1024 samples, 2048 bytes, and hands it to the output as 512 interleaved
// frames. With no output open it does nothing, not even the dump.
void bink_audio_submit(const u8* half) {
  if (!g_out.is_open()) return;
  if (!g_out.buffer_done(int(g_ring_index))) return;  // still playing: this half is dropped
  s16 samples[1024];
  std::memcpy(samples, half, sizeof samples);
  s16 frames[1024];
  // The input is four runs of 256 samples, paired first with second and third with fourth. For k =
  // 0, samples 0 and 256 form frame 0, and samples 512 and 768 form frame 256.
  for (u32 k = 0; k < 256; ++k) {
    frames[2 * k] = samples[k];
    frames[2 * k + 1] = samples[256 + k];
    frames[2 * (256 + k)] = samples[512 + k];
    frames[2 * (256 + k) + 1] = samples[768 + k];
  }
  g_out.write(int(g_ring_index), frames);
  if (!g_dump_checked) {
    g_dump_checked = true;
    g_dump_wanted = host::env_set("PS2_AUDIODUMP");
  }
  if (g_dump_wanted && !g_dump) g_dump = std::fopen("bink_audio.raw", "wb");
  if (g_dump) {
    std::fwrite(frames, 1, sizeof frames, g_dump);
    // Flushed after each half, so the dump is complete up to that point however the process ends.
    std::fflush(g_dump);
  }
  // Advances only after a write, so a dropped half leaves the next one to try the same buffer.
  g_ring_index = (g_ring_index + 1) % BINK_AUDIO_BUFFERS;
}
