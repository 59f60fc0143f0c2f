// The one fixture for tests of guest code: fresh guest memory and a main context per test,
// writers and readers at guest addresses, tables of virtual operations and jump tables, host
// functions registered at guest addresses, calls with arguments in the guest registers, small
// ELF files, and a scratch working directory for files the code under test writes.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/core/call_overrides.h"
#include "runtime/core/guest.h"
#include "tests/support/null_page.h"

// The process ends through guest_fatal with status 1 and a message matching `pattern`.
#define EXPECT_GUEST_FATAL(statement, pattern) \
  EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), pattern)

namespace test {

using Vec4 = std::array<f32, 4>;
using Mat4 = std::array<Vec4, 4>;  // rows, translation in the fourth

// What a fresh process holds of the run-time's own state, put back (the environment's cached
// switches, the diagnostics' limits, the real clock, the window, the script log, the vertical
// blank count): before each test, and before each level a sweep's worker brings up.
void process_state_reset();

// Names the innermost live scratch directory to the processes a test starts (a death test's
// child run afresh by the "threadsafe" style, a program the test runs).
inline constexpr char SCRATCH_PARENT_VARIABLE[] = "TARVEK_TEST_SCRATCH";

// A directory for what every machine of a process shares, made under TMPDIR (else /tmp) at its
// first use and removed as the process that made it exits (a forked child shares it and leaves it).
// A process that ends through _exit calls remove_process_scratch before it.
const std::filesystem::path& process_scratch();
void remove_process_scratch();

// A fresh directory that is the working directory for the test's lifetime, removed with all it
// holds at its end. It is made in the scratch directory named by SCRATCH_PARENT_VARIABLE, else
// under TMPDIR, else under /tmp: however a process the test started ends (a fatal stop, a
// signal), what it wrote goes with the directory of the test that waited for it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
  std::optional<std::string> outer_;  // the variable's value before this directory
};

struct ElfSegment {
  u32 type = 1;  // PT_LOAD
  u32 vaddr = 0;
  std::vector<u8> data;  // p_filesz bytes
  u32 memsz = 0;         // 0: the size of data
};

// A 32-bit little-endian ELF with the given program headers.
void write_elf(const std::filesystem::path& path, const std::vector<ElfSegment>& segments);

// The guest's loads and stores that neither memory nor a device took (each met first at its
// address slot prints an "[io]" line) from its making on. A span of play expects none: a word it
// reads that nothing wrote (a heap's fill, an earlier level's bytes) is not followed outside
// guest memory.
class IoWatch {
 public:
  IoWatch();
  // A failure of the test, naming `span`, the counts and the latest addresses, when any came.
  void expect_none(std::string_view span) const;

 private:
  u64 loads_, stores_;
};

class GuestTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  GuestContext ctx{};

  // ---- guest memory ----
  // The fixture's own writers and readers are no game code: the page at address 0's watch does
  // not count them.
  void put_u8(u32 a, u8 v) { ::NullPageQuiet q; mem_store8(a, v); }
  void put_u16(u32 a, u16 v) { ::NullPageQuiet q; mem_store16(a, v); }
  void put_u32(u32 a, u32 v) { ::NullPageQuiet q; mem_store32(a, v); }
  void put_u64(u32 a, u64 v) { ::NullPageQuiet q; mem_store64(a, v); }
  void put_f32(u32 a, f32 v) { ::NullPageQuiet q; mem_storef(a, v); }
  void put_bytes(u32 a, const std::vector<u8>& bytes);
  void put_string(u32 a, std::string_view s);  // with its terminating NUL
  void put_u16string(u32 a, std::u16string_view s);  // 16-bit characters and a 0 character
  void put_vec4(u32 a, const Vec4& v);
  void put_mat4(u32 a, const Mat4& m);
  // Consecutive words: a table of virtual operations, a jump table, any list of addresses.
  void put_words(u32 a, std::initializer_list<u32> words);
  void put_vtable(u32 a, std::initializer_list<u32> functions) { put_words(a, functions); }
  void put_jump_table(u32 a, std::initializer_list<u32> cases) { put_words(a, cases); }

  u8 get_u8(u32 a) { ::NullPageQuiet q; return mem_load8(a); }
  u16 get_u16(u32 a) { ::NullPageQuiet q; return mem_load16(a); }
  u32 get_u32(u32 a) { ::NullPageQuiet q; return mem_load32(a); }
  u64 get_u64(u32 a) { ::NullPageQuiet q; return mem_load64(a); }
  f32 get_f32(u32 a) { ::NullPageQuiet q; return mem_loadf(a); }
  // The words of [a, a + bytes).
  std::vector<u32> get_words(u32 a, u32 bytes) {
    std::vector<u32> w;
    for (u32 k = 0; k < bytes; k += 4) w.push_back(get_u32(a + k));
    return w;
  }
  std::string get_string(u32 a, size_t limit = 4096);
  std::u16string get_u16string(u32 a, u32 limit = 512);
  // The complete lines of the engine's debug log ring so far, oldest first.
  std::vector<std::string> log_lines();
  Vec4 get_vec4(u32 a);
  Mat4 get_mat4(u32 a);

  // ---- calls ----
  // ps2_call reaches fn at this guest address (ahead of the generated table).
  void on_call(u32 address, std::function<void(GuestContext&)> fn) {
    guest_function_override(address, std::move(fn));
  }
  // The binding step of start-up over what the test planted: `code` is the executable's code as
  // the loader would record it, the tables are the ones the tree declares (GUEST_TABLE,
  // GUEST_SLOT).
  void bind_tables(std::initializer_list<std::pair<u32, u32>> code);
  // Calls the function at address with arguments in a0..t3 / f12..f19; returns v0 / f0 as R.
  template <typename R = u32, typename... A>
  R call(u32 address, A... args) {
    return ps2_invoke<R>(ctx, address, args...);
  }

 private:
  ScratchDir scratch_;
};

}  // namespace test
