/*
 * Gives each guest test clean run-time state and a working directory of its own, and moves data
 * between host values and guest memory. The scratch directory is a member of the fixture, so it
 * exists before SetUp runs and goes after TearDown. SetUp then brings up memory, context,
 * environment switches, kernel state and devices in that order. Apart from the per-test directory,
 * one folder is shared by the whole process and belongs to the process that made it. Helpers that
 * write small ELF files and count stray guest accesses complete the set.
 */
#include "tests/support/guest_fixture.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "runtime/core/diagnostics.h"
#include "runtime/core/startup.h"
#include "runtime/core/state.h"
#include "runtime/core/threads.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/host/clock.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/host/window.h"

namespace test {

void process_state_reset() {
  host::env_reset_cache();
  host::diag_limits_reset();
  host::clock_use_real();
  host::window_reset();
  script_log_reset();
  vsync_count.store(0);
}

namespace {

// The scratch variable comes first, so a directory made while another is live lands inside it and
// is removed with it. A variable set to an empty string counts as unset.
std::filesystem::path scratch_parent() {
  for (const char* name : {SCRATCH_PARENT_VARIABLE, "TMPDIR"})
    if (const char* dir = std::getenv(name); dir != nullptr && *dir != '\0') return dir;
  return "/tmp";
}

}  // namespace

namespace {

// A forked child inherits a copy of this object, path included. The owner check keeps the child's
// exit or its call to remove() from deleting the parent's folder: the child only forgets the path.
// Clearing the path also makes a second remove() do nothing and lets process_scratch make a new
// folder.
struct ProcessScratch {
  std::filesystem::path path;
  pid_t owner = 0;
  void remove() {
    std::error_code ec;
    if (!path.empty() && owner == getpid()) std::filesystem::remove_all(path, ec);
    path.clear();
  }
  ~ProcessScratch() { remove(); }
};

ProcessScratch& the_process_scratch() {
  // Built at first use and destroyed at a normal exit, which removes the folder; _exit skips that
  // destructor.
  static ProcessScratch scratch;
  return scratch;
}

}  // namespace

const std::filesystem::path& process_scratch() {
  ProcessScratch& s = the_process_scratch();
  if (s.path.empty()) {
    // SCRATCH_PARENT_VARIABLE is passed over here: a first use in the middle of a test would put
    // the shared folder inside that test's directory, and it would vanish with the test.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        (std::filesystem::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / "tarvek-process-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), pattern);
    // Set only once mkdtemp has succeeded, so after a failure the path is still empty and the next
    // call tries again.
    s.path = pattern;
    s.owner = getpid();
  }
  return s.path;
}

void remove_process_scratch() { the_process_scratch().remove(); }

ScratchDir::ScratchDir() {
  previous_ = std::filesystem::current_path();
  // The path is made absolute because the working directory changes below; a relative one would
  // then name another place, both for the removal and for child processes that read the variable.
  std::string pattern = (std::filesystem::absolute(scratch_parent()) / "tarvek-test-XXXXXX").string();
  // A full disk leaves no folder: the test fails with why rather than with a null path.
  const char* made = mkdtemp(pattern.data());
  if (made == nullptr) throw std::system_error(errno, std::generic_category(), pattern);
  path_ = made;
  if (const char* outer = std::getenv(SCRATCH_PARENT_VARIABLE)) outer_ = outer;
  setenv(SCRATCH_PARENT_VARIABLE, path_.c_str(), 1);
  std::filesystem::current_path(path_);
}

// Undoes the constructor: leaves the directory before deleting it, and puts the variable back to
// its earlier value, or unsets it if there was none. Nested directories must therefore end in the
// reverse order of their making. The error code keeps a failed step from throwing out of a
// destructor.
ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  if (outer_)
    setenv(SCRATCH_PARENT_VARIABLE, outer_->c_str(), 1);
  else
    unsetenv(SCRATCH_PARENT_VARIABLE);
  std::filesystem::remove_all(path_, ec);
}

void write_elf(const std::filesystem::path& path, const std::vector<ElfSegment>& segments) {
  const u32 phoff = 52, phentsize = 32;
  // Segment data starts right after the headers: with two segments, at 52 + 2 * 32 = 116.
  u32 data_at = phoff + phentsize * u32(segments.size());
  std::vector<u8> file(data_at, 0);
  auto put32 = [&](size_t at, u32 v) { std::memcpy(&file[at], &v, 4); };
  auto put16 = [&](size_t at, u16 v) { std::memcpy(&file[at], &v, 2); };
  put32(0, 0x464c457f);
  file[4] = 1;  // 32-bit
  file[5] = 1;  // little-endian
  file[6] = 1;
  put16(16, 2);  // executable
  put16(18, 8);  // MIPS
  put32(20, 1);
  put32(28, phoff);
  put16(40, 52);
  put16(42, u16(phentsize));
  put16(44, u16(segments.size()));
  for (size_t i = 0; i < segments.size(); ++i) {
    const ElfSegment& s = segments[i];
    size_t h = phoff + phentsize * i;
    put32(h + 0, s.type);
    // The file's present size is this segment's offset, because its data is appended at the end of
    // this same pass. With two segments, the first of 8 bytes, the offsets are 116 and 124.
    put32(h + 4, u32(file.size()));
    put32(h + 8, s.vaddr);
    put32(h + 12, s.vaddr);
    put32(h + 16, u32(s.data.size()));
    put32(h + 20, s.memsz ? s.memsz : u32(s.data.size()));
    put32(h + 24, 7);
    put32(h + 28, 16);
    file.insert(file.end(), s.data.begin(), s.data.end());
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A failed assertion returns from this function only; the calling test runs on unless it checks
  // for a fatal failure.
  ASSERT_NE(f, nullptr);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}

// The counters are global and are not reset here; the watch keeps their starting values and later
// reports the difference, so several watches can overlap.
IoWatch::IoWatch()
    : loads_(io_unclaimed.loads.load(std::memory_order_relaxed)),
      stores_(io_unclaimed.stores.load(std::memory_order_relaxed)) {}

void IoWatch::expect_none(std::string_view span) const {
  const u64 loads = io_unclaimed.loads.load(std::memory_order_relaxed) - loads_;
  const u64 stores = io_unclaimed.stores.load(std::memory_order_relaxed) - stores_;
  if (loads == 0 && stores == 0) return;
  ADD_FAILURE() << span << ": " << loads << " loads and " << stores
                << " stores outside guest memory and the devices (\"[io]\" lines); the latest at "
                << std::hex << io_unclaimed.last_load.load(std::memory_order_relaxed) << " and "
                << io_unclaimed.last_store.load(std::memory_order_relaxed);
}

void GuestTest::SetUp() {
  ASSERT_TRUE(guest_memory_init());
  startup_prepare_context(ctx);
  guest_function_overrides_clear();
  guest_bindings_clear();
  guest_code_clear();
  // Tests draw with the software rasterizer whatever the machine has; the GPU rasterizer's
  // tests ask for it. No test starts the mixer thread on the host's sound device: it would play
  // on the speakers and leave the sound server's folder under TMPDIR. The mixer's tests ask for it.
  setenv("PS2_GPU", "0", 1);
  setenv("PS2_NOSOUND", "1", 1);
  // Must follow the two setenv calls, so that switches cached earlier are read afresh.
  host::env_reset_cache();
  watch_granules[0] = watch_granules[1] = 0;
  loop_budget = LOOP_BUDGET_RELOAD;
  loop_pc = 0;
  kernel_state_reset(ctx);  // ctx is guest thread 1; fresh threads, records, timers and pump
  dmac_init();  // as start-up does: DMAC, VIF and GS privileged registers on the I/O dispatch
}

// Functions given to on_call may capture the fixture, so they are dropped before it is destroyed.
void GuestTest::TearDown() { guest_function_overrides_clear(); }

// The ranges replace those of an earlier call, and are all recorded before the binding runs.
void GuestTest::bind_tables(std::initializer_list<std::pair<u32, u32>> code) {
  guest_code_clear();
  for (const auto& [begin, end] : code) guest_code_add(begin, end);
  guest_bind_tables();
}

void GuestTest::put_bytes(u32 a, const std::vector<u8>& bytes) {
  ::NullPageQuiet quiet;
  for (size_t i = 0; i < bytes.size(); ++i) mem_store8(a + u32(i), bytes[i]);
}

void GuestTest::put_string(u32 a, std::string_view s) {
  ::NullPageQuiet quiet;
  for (size_t i = 0; i < s.size(); ++i) mem_store8(a + u32(i), u8(s[i]));
  mem_store8(a + u32(s.size()), 0);
}

void GuestTest::put_u16string(u32 a, std::u16string_view s) {
  ::NullPageQuiet quiet;
  for (size_t i = 0; i < s.size(); ++i) mem_store16(a + 2 * u32(i), u16(s[i]));
  mem_store16(a + 2 * u32(s.size()), 0);
}

void GuestTest::put_vec4(u32 a, const Vec4& v) {
  for (u32 i = 0; i < 4; ++i) put_f32(a + 4 * i, v[i]);
}

// Rows lie 16 bytes apart, which puts the translation at a + 48.
void GuestTest::put_mat4(u32 a, const Mat4& m) {
  for (u32 r = 0; r < 4; ++r) put_vec4(a + 16 * r, m[r]);
}

void GuestTest::put_words(u32 a, std::initializer_list<u32> words) {
  for (u32 w : words) {
    put_u32(a, w);
    a += 4;
  }
}

// Without a NUL in the first `limit` bytes, the result is those `limit` characters.
std::string GuestTest::get_string(u32 a, size_t limit) {
  ::NullPageQuiet quiet;
  std::string s;
  for (size_t i = 0; i < limit; ++i) {
    u8 ch = mem_load8(a + u32(i));
    if (!ch) break;
    s.push_back(char(ch));
  }
  return s;
}

std::vector<std::string> GuestTest::log_lines() {
  constexpr u32 RING = 0x3bdb50, OLDEST = RING + 20, CURRENT = RING + 24, SLOTS = RING + 64;
  constexpr u32 LINES = 200, LINE_BYTES = 128;
  std::vector<std::string> lines;
  // Walks from the oldest line up to, but not including, the current one, wrapping at 200: oldest
  // 198 and current 1 give slots 198, 199 and 0. Equal indices give no lines. Reducing both by
  // LINES ensures that the loop meets its end.
  for (u32 i = get_u32(OLDEST) % LINES; i != get_u32(CURRENT) % LINES; i = (i + 1) % LINES)
    lines.push_back(get_string(SLOTS + LINE_BYTES * i, LINE_BYTES));
  return lines;
}

// The limit counts characters, not bytes, so up to 2 * limit bytes are read.
std::u16string GuestTest::get_u16string(u32 a, u32 limit) {
  ::NullPageQuiet quiet;
  std::u16string s;
  for (u32 i = 0; i < limit && mem_load16(a + 2 * i) != 0; ++i) s += char16_t(mem_load16(a + 2 * i));
  return s;
}

Vec4 GuestTest::get_vec4(u32 a) {
  return {get_f32(a), get_f32(a + 4), get_f32(a + 8), get_f32(a + 12)};
}

Mat4 GuestTest::get_mat4(u32 a) {
  return {get_vec4(a), get_vec4(a + 16), get_vec4(a + 32), get_vec4(a + 48)};
}

}  // namespace test
