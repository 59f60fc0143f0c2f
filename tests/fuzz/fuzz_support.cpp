#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "runtime/core/call_overrides.h"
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

// The scratch directory runtime_once makes (under TMPDIR, else /tmp), removed when the process
// exits.
std::string scratch_dir;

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
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tarvek_fuzz_XXXXXX";
  if (char* dir = mkdtemp(pattern.data())) {
    scratch_dir = dir;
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
  // Game code that reaches the page at address 0 follows a word of 0: a finding, as the "[null]"
  // line says.
  null_page_reach.trap = [](u32, u32, bool) { std::abort(); };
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
  // What the run-time knew of the last input's resources is no knowledge of this one's.
  guest::res_bytes_reset();
}

namespace {

constexpr u32 FEED_READ_CHAR = 0x0f2000, FEED_UNGET_CHAR = 0x0f2010, FEED_INPUT_STATUS = 0x0f2020;
// The fed text: position, end, the characters given back, the input status.
u32 feed_pos = 0, feed_end = 0;
std::vector<u8> feed_given_back;
s32 feed_status = 0;

void feed_install_once() {
  static bool done = false;
  if (done) return;
  done = true;
  guest_function_override(FEED_READ_CHAR, [](GuestContext& c) {
    u8 ch;
    if (!feed_given_back.empty()) {
      ch = feed_given_back.back();
      feed_given_back.pop_back();
    } else if (feed_pos < feed_end) {
      ch = mem_load8(LEXER_FEED_TEXT + feed_pos++);
    } else {
      feed_status = 2;
      reg_set_u32(c, R_V0, 0);
      return;
    }
    feed_status = 0;
    mem_store8(reg_u32(c, R_A1), ch);
    reg_set_u32(c, R_V0, 1);
  });
  // As the stream reader: nothing is given back once the input has ended.
  guest_function_override(FEED_UNGET_CHAR, [](GuestContext& c) {
    if (feed_status != 2) feed_given_back.push_back(u8(reg_u32(c, R_A1)));
    if (feed_given_back.size() > 16) std::abort();  // the lexer gives back one character at a time
    reg_set_u32(c, R_V0, 1);
  });
  guest_function_override(FEED_INPUT_STATUS, [](GuestContext& c) { reg_set_u32(c, R_V0, u32(feed_status)); });
}

}  // namespace

u32 lexer_feed_length() { return feed_end; }

void lexer_feed_start(u32 n) {
  feed_install_once();
  // The scanner's jump table, the texts of its error messages and the variable-name format.
  const u32 states[] = {0x1bb3a8, 0x1bb610, 0x1bb650, 0x1bb818, 0x1bb6e0, 0x1bb7a0, 0x1bb668, 0x1bb570};
  for (u32 i = 0; i < 8; ++i) mem_store32(0x373780 + 4 * i, states[i]);
  const u32 errors[] = {0x1bb8a0, 0x1bb8b8, 0x1bb8d0, 0x1bb8e8, 0x1bb900, 0x1bb918};
  for (u32 i = 0; i < 6; ++i) mem_store32(0x373810 + 4 * i, errors[i]);
  const std::pair<u32, const char*> texts[] = {
      {0x3737a0, "none"},   {0x3737a8, "read"},   {0x3737b0, "char"}, {0x3737b8, "string"},
      {0x3737c0, "code 4"}, {0x3737d0, "code 5"}, {0x3737d8, "other"}, {0x3737e0, " line "},
      {0x3737f0, "%d"},     {0x3737f8, " col "},  {0x373698, "%s"}};
  for (const auto& [at, text] : texts) mem_write_block(at, text, std::strlen(text) + 1);
  mem_store32(LEXER_FEED_OPS + 16, FEED_READ_CHAR);
  mem_store32(LEXER_FEED_OPS + 20, FEED_UNGET_CHAR);
  mem_store32(LEXER_FEED_OPS + 24, FEED_INPUT_STATUS);
  feed_pos = 0;
  feed_end = n;
  feed_given_back.clear();
  feed_status = 0;
}

u32 place_at_ram_end(Input& in, size_t max) {
  size_t n = 0;
  return place_before_ram_end(in, max, 0, &n);
}

u32 place_before_ram_end(Input& in, size_t max, u32 behind, size_t* got) {
  size_t& n = *got;
  const u8* bytes = in.bytes(max, &n);
  std::memset(mem_host_ptr(u32(RAM_SIZE - 2 * max - behind)), 0, 2 * max + behind);
  const u32 at = u32(RAM_SIZE - behind - n) & ~15u;
  if (n != 0) std::memcpy(mem_host_ptr(at), bytes, n);
  return at;
}

}  // namespace fuzz
