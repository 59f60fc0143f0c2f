#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/core/startup.h"
#include "runtime/core/state.h"
#include "runtime/core/threads.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/dma_vif_vu/vu.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/iop/sif.h"

namespace fuzz {
namespace {

void write_file(const std::filesystem::path& p, const std::vector<u8>& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                           std::streamsize(bytes.size()));
}

// A few game files for the file and audio servers: a data file, a ".SEG" and a sound bank.
void plant_data_root(const std::filesystem::path& root) {
  std::vector<u8> data(4096);
  for (size_t i = 0; i < data.size(); ++i) data[i] = u8(i * 7);
  write_file(root / "DATA" / "A.BIN", data);
  write_file(root / "SOUND" / "A.BNK", data);
  std::vector<u8> seg(0x8000, 0x11);
  const u32 header[10] = {0x00676573, 0, 0, 0, 0, 0, 22050, 2000, 1, 2};
  std::memcpy(seg.data(), header, sizeof header);
  write_file(root / "AUDIO" / "A.SEG", seg);
}

// The scratch directory runtime_once makes, removed when the process exits.
char scratch_dir[64];

void remove_scratch_dir() {
  std::error_code ec;
  std::filesystem::remove_all(scratch_dir, ec);
}

}  // namespace

namespace {
bool io_trap_read(u32, u64*) { std::abort(); }
bool io_trap_write(u32, u64) { std::abort(); }
bool io_trap_fifo(u32, const void*) { std::abort(); }
}  // namespace

IoTrap::IoTrap() : saved_(io_handlers) {
  io_handlers.reg_read64 = io_trap_read;
  io_handlers.reg_write = io_trap_write;
  io_handlers.fifo_write = io_trap_fifo;
}

void runtime_once() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("PS2_GS_SYNC", "1", 1);
  setenv("PS2_GS_THREADS", "1", 1);
  setenv("PS2_NOWINDOW", "1", 1);
  setenv("PS2_NOSOUND", "1", 1);
  // Files the servers write (memory cards, dumps) land in a scratch directory.
  std::snprintf(scratch_dir, sizeof scratch_dir, "/tmp/tarvek_fuzz_XXXXXX");
  if (char* dir = mkdtemp(scratch_dir)) {
    std::atexit(remove_scratch_dir);
    std::filesystem::current_path(dir);
    plant_data_root(std::filesystem::path(dir) / "game");
    std::snprintf(data_root, sizeof data_root, "%s/game", dir);
  }
#ifdef TARVEK_FUZZING
  // Under libFuzzer a program caught in a loop costs milliseconds rather than seconds; the
  // replays in the test suite keep the real limits.
  vu_step_limit = 20000;
  vu_work_limit = 200000;
#endif
  guest_memory_init();
  // Guest thread 1 on the main context: VU0 runs on the current thread's registers.
  startup_prepare_context(g_main_context);
  kernel_state_reset(g_main_context);
  dmac_init();
  gs_init();
  iop_init();
}

u64 counted_path1 = 0, counted_path2 = 0;

void reset_dma_units() {
  dmac_init();
  gs_init();
  for (int u = 0; u < 2; ++u) {
    const u32 size = u ? VU1_MEM_SIZE : VU0_MEM_SIZE;
    std::memset(g_vu_code[u], 0, size);
    std::memset(g_vu_data[u], 0, size);
  }
  counted_path1 = counted_path2 = 0;
  gif_link.submit = [](int, const void*, u32 count) {
    counted_path1 += count;
    return count;
  };
  gif_link.path2_push = [](const void*) { ++counted_path2; };
  gif_link.path2_flush = [] {};
}

void clear_low_ram() {
  std::memset(g_ram, 0, LOW_RAM_MASK + 1);
  std::memset(g_spr, 0, SPR_SIZE);
}

u32 place_at_ram_end(Input& in, size_t max) {
  size_t n = 0;
  const u8* bytes = in.bytes(max, &n);
  std::memset(mem_host_ptr(u32(RAM_SIZE - 2 * max)), 0, 2 * max);
  const u32 at = u32(RAM_SIZE - n) & ~15u;
  if (n != 0) std::memcpy(mem_host_ptr(at), bytes, n);
  return at;
}

}  // namespace fuzz
