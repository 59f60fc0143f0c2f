// Guest data that the engine services read from the executable, planted for their tests, and
// the log ring's line slots as text.
#pragma once
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

#include "guest/oslib/oslib.h"
#include "guest/render/render.h"
#include "guest/system/system.h"
#include "runtime/core/kernel.h"
#include "runtime/core/state.h"
#include "runtime/core/threads.h"
#include "runtime/core/timers.h"
#include "runtime/host/clock.h"
#include "tests/support/guest_fixture.h"

namespace system_test {

constexpr u32 LOG_RING = 0x3bdb50;
constexpr u32 LOG_FLAGS = LOG_RING, LOG_SEMA_ID = LOG_RING + 4, LOG_PAGE_TOP = LOG_RING + 12;
constexpr u32 LOG_TICK_CURRENT = LOG_RING + 16, LOG_OLDEST = LOG_RING + 20;
constexpr u32 LOG_CURRENT = LOG_RING + 24, LOG_COLUMN = LOG_RING + 28;
constexpr u32 LOG_VISIBLE = LOG_RING + 32, LOG_LINE_HEIGHT = LOG_RING + 40;
constexpr u32 LOG_PROGRESS = LOG_RING + 44, LOG_BLINK = LOG_RING + 48;
constexpr u32 LOG_TOP_MARGIN = LOG_RING + 52, LOG_BOTTOM_MARGIN = LOG_RING + 56;
constexpr u32 LOG_NESTING = LOG_RING + 60, LOG_SLOTS = LOG_RING + 64;

// A signal handler for death tests of code that idles for ever: writes the log ring's lines to
// standard error and leaves with status 3.
inline void show_log_and_leave(int) {
  for (u32 i = 0; i < 200; ++i) {
    const char* line = reinterpret_cast<const char*>(mem_host_ptr(LOG_SLOTS + 128 * i));
    [[maybe_unused]] ssize_t w = write(2, line, strnlen(line, 127));
    w = write(2, "\n", 1);
  }
  _exit(3);
}

// The kernel library's thread request server, started by its system initialisation.
constexpr u32 OS_THREAD_REQ_INIT = 0x10a0b8, OS_THREAD_SERVER_ID = 0x3576b0;

// A little over one period of the run-time's vertical blank.
constexpr int64_t FRAME_NS = 16683351;
// Where the tests' own kernel calls (`guest::os_syscall32`) say they come from.
constexpr u32 TEST_SYSCALL_PC = 0x100000;
// The engine's blank handler: its id word and its count of blanks; a test routine that paces
// the blanks.
constexpr u32 ENGINE_VBLANK_ID = 0x3991f8, ENGINE_VBLANKS = 0x399b24, ENGINE_VBLANK_FLAG = 0x399b2c;
constexpr u32 BLANK_PACER = 0x63f000;
// The engine's table of named variables: count, entries (first value's address, name).
constexpr u32 NAMED_VARS = 0x3bb610, NAMED_VARS_COUNT = 552, NAMED_VARS_ENTRIES = 556;
constexpr u32 NAMED_VAR_BYTES = 76, NAMED_VAR_FIRST = 8, NAMED_VAR_NAME = 12;

// A named variable `name` whose first value is at `first`, put into the engine's table as its
// loader leaves an entry.
inline void plant_named_var(const std::string& name, u32 first) {
  const u32 count = mem_load32(NAMED_VARS + NAMED_VARS_COUNT);
  const u32 entry = NAMED_VARS + NAMED_VARS_ENTRIES + NAMED_VAR_BYTES * count;
  mem_store32(entry + NAMED_VAR_FIRST, first);
  for (size_t i = 0; i <= name.size(); ++i)
    mem_store8(entry + NAMED_VAR_NAME + u32(i), i < name.size() ? u8(name[i]) : 0);
  mem_store32(NAMED_VARS + NAMED_VARS_COUNT, count + 1);
}

// The lexer's two tables of cases and its token kind names, as the executable holds them.
inline void plant_lexer_tables() {
  const std::pair<u32, std::vector<u32>> tables[] = {
      {0x373780, {0x1bb3a8, 0x1bb610, 0x1bb650, 0x1bb818, 0x1bb6e0, 0x1bb7a0, 0x1bb668, 0x1bb570}},
      {0x373810, {0x1bb8a0, 0x1bb8b8, 0x1bb8d0, 0x1bb8e8, 0x1bb900, 0x1bb918}}};
  for (const auto& [at, cases] : tables) {
    u32 a = at;
    for (u32 w : cases) mem_store32(a, w), a += 4;
  }
  const std::pair<u32, const char*> texts[] = {
      {0x3737a0, "none"},   {0x3737a8, "read"},   {0x3737b0, "char"}, {0x3737b8, "string"},
      {0x3737c0, "code 4"}, {0x3737d0, "code 5"}, {0x3737d8, "other"}, {0x3737e0, " line "},
      {0x3737f0, "%d"},     {0x3737f8, " col "}};
  for (auto [at, text] : texts)
    for (u32 i = 0;; ++i) {
      mem_store8(at + i, u8(text[i]));
      if (text[i] == 0) break;
    }
}

// Vertical blanks on the manual clock, one at every pass of the event pump, seen by the engine's
// own blank handler (installed here unless the code under test installs it), which sets the flag
// that the blank waits take and counts the blanks in ENGINE_VBLANKS. A pacer runs first at each
// blank: it notes whether the last blank's flag was taken and makes the next blank due; `each`
// runs there besides.
class EngineBlanks {
 public:
  void start(GuestContext& c, std::function<void()> each = {}, bool install_engine_handler = true) {
    seen_ = flags_taken_ = 0;
    host::clock_use_manual(host::clock_now_ns());  // the run-time's time base stays behind it
    mem_store8(ENGINE_VBLANK_FLAG, 0);
    guest_function_override(BLANK_PACER, [this, each](GuestContext&) {
      if (seen_++ > 0 && mem_load8(ENGINE_VBLANK_FLAG) == 0) ++flags_taken_;
      host::clock_advance_ns(FRAME_NS);
      if (each) each();
    });
    guest::os_syscall32(c, TEST_SYSCALL_PC, guest::SYS_ADD_INTC_HANDLER, 2, BLANK_PACER);
    mem_store32(ENGINE_VBLANK_ID, 0xffffffff);  // not installed yet
    if (install_engine_handler) guest::sys_intr_install_vblank(c);
    host::clock_advance_ns(FRAME_NS);
  }
  // The blanks that a wait took (their flag cleared), the last one included.
  u32 taken() const { return flags_taken_ + (seen_ > 0 && mem_load8(ENGINE_VBLANK_FLAG) == 0 ? 1 : 0); }
  u32 seen() const { return seen_; }

 private:
  u32 seen_ = 0, flags_taken_ = 0;
};

class SystemTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    plant_lexer_tables();
    put_words(0x373a90, {0x1c1af0, 0x1c1a6c, 0x1c1af0, 0x1c1aac, 0x1c1ae0, 0x1c1aec});  // fade
  }

  void plant_lexer_tables() { system_test::plant_lexer_tables(); }

  std::string log_line(u32 slot) { return get_string(LOG_SLOTS + 128 * slot, 128); }

  // A stand-in at `address` that notes the call in `calls` as "name" or, with `args` > 0, as
  // "name(a0,a1,...)" in hexadecimal, and returns `result` in v0.
  void record(u32 address, const std::string& name, int args = 0, u32 result = 0) {
    on_call(address, [this, name, args, result](GuestContext& c) {
      std::string line = name;
      for (int i = 0; i < args; ++i) {
        char word[16];
        std::snprintf(word, sizeof word, "%x", reg_u32(c, R_A0 + i));
        line += (i == 0 ? "(" : ",") + std::string(word);
      }
      if (args > 0) line += ")";
      calls.push_back(line);
      reg_set_u32(c, R_V0, result);
    });
  }

  // Vertical blanks at every pass of the event pump (see EngineBlanks).
  void engine_vblanks_each_pump(std::function<void()> each = {}) {
    blanks.start(ctx, std::move(each));
    manual_clock = true;
  }
  u32 blanks_taken() { return blanks.taken(); }
  EngineBlanks blanks;
  void TearDown() override {
    GuestTest::TearDown();
    if (manual_clock) host::clock_use_real();
  }
  bool manual_clock = false;

  // The calls noted whose text begins with `prefix`.
  std::vector<std::string> calls_of(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& s : calls)
      if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s);
    return out;
  }

  std::vector<std::string> calls;
};

}  // namespace system_test
