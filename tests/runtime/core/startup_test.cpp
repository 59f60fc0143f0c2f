#include "tests/support/guest_fixture.h"

#include <fstream>
#include <iterator>

#include "runtime/core/startup.h"
#include "runtime/core/state.h"

namespace {

using test::ElfSegment;
using test::GuestTest;
using Startup = GuestTest;

TEST(StartupDataRoot, CutAtTheLaterSeparator) {
  struct Case {
    const char* path;
    const char* root;
  } cases[] = {
      {"KTAX_590.47", "."},
      {"a/b\\c/KTAX_590.47", "a/b\\c"},
      {"a\\b/c\\KTAX_590.47", "a\\b/c"},
      {"/games/tarvek/KTAX_590.47", "/games/tarvek"},
      {"/KTAX_590.47", ""},
  };
  for (const Case& c : cases) {
    startup_set_data_root(c.path);
    EXPECT_STREQ(data_root, c.root) << c.path;
  }
  std::string longpath(2000, 'x');
  startup_set_data_root((longpath + "/KTAX_590.47").c_str());
  EXPECT_STREQ(data_root, ".");  // cut to the buffer, the separator fell outside it
}

TEST(StartupWatch, GranulesFromOneOrTwoAddresses) {
  startup_parse_watch("12345,abcde");
  EXPECT_EQ(watch_granules[0], 0x12340u);
  EXPECT_EQ(watch_granules[1], 0xabcd0u);
  startup_parse_watch("80100014");
  EXPECT_EQ(watch_granules[0], 0x00100010u);
  EXPECT_EQ(watch_granules[1], 0x00100010u);
  startup_parse_watch("zz");
  EXPECT_EQ(watch_granules[0], 0u);
  watch_granules[0] = watch_granules[1] = 0;
}

TEST_F(Startup, LoadsSegmentsMaskedAndZeroFilled) {
  put_u32(0x00200010, 0xffffffff);  // inside the second segment's tail: zeroed by the load
  put_u32(0x00300000, 0x77777777);  // under a skipped header: untouched
  test::write_elf("game.elf", {
                                  {1, 0x00100000, {1, 2, 3, 4}, 0},
                                  {1, 0x80200000, {5, 6}, 0x20},  // kernel segment address
                                  {4, 0x00300000, {9, 9, 9, 9}, 0},  // not PT_LOAD
                              });
  startup_load_elf("game.elf");
  EXPECT_EQ(get_u32(0x00100000), 0x04030201u);
  EXPECT_EQ(get_u16(0x00200000), 0x0605u);
  EXPECT_EQ(get_u32(0x00200010), 0u);
  EXPECT_EQ(get_u32(0x00300000), 0x77777777u);
}

TEST_F(Startup, ContextStartsWithStackAndVf0) {
  reg_set_u32(ctx, R_S3, 5);
  startup_prepare_context(ctx);
  EXPECT_EQ(reg_u32(ctx, R_SP), 0x1fff000u);
  EXPECT_EQ(ctx.vf[0].w[3], 0x3f800000u);
  EXPECT_EQ(ctx.vf[0].w[0], 0u);
  EXPECT_EQ(reg_u32(ctx, R_S3), 0u);
  EXPECT_EQ(ctx.ram, g_ram);
  EXPECT_EQ(ctx.spr, g_spr);
}

TEST_F(Startup, LoadFailuresAreFatalWithTheirMessages) {
  EXPECT_GUEST_FATAL(startup_load_elf("missing.elf"),
                     "^cannot open missing.elf \\(pass the path to KTAX_590.47\\)\n$");
  std::FILE* f = std::fopen("short.elf", "wb");
  std::fputs("\x7f" "ELF", f);
  std::fclose(f);
  EXPECT_GUEST_FATAL(startup_load_elf("short.elf"), "^short.elf is not an ELF\n$");
  test::write_elf("outside.elf", {{1, 0x01fffff0, {1}, 0x20}});
  EXPECT_GUEST_FATAL(startup_load_elf("outside.elf"), "^segment outside RAM\n$");
  test::write_elf("wrap.elf", {{1, 0x00001000, {1}, 0xfffff800}});
  EXPECT_GUEST_FATAL(startup_load_elf("wrap.elf"), "^segment outside RAM\n$");
  // A program header table that runs past the end of the file.
  test::write_elf("phdr.elf", {{1, 0x1000, {}, 4}});
  std::FILE* g = std::fopen("phdr.elf", "r+b");
  std::fseek(g, 44, SEEK_SET);
  std::fputc(3, g);  // claims three headers, has one
  std::fclose(g);
  EXPECT_GUEST_FATAL(startup_load_elf("phdr.elf"), "^bad program header\n$");
  // A segment whose file part runs past the end of the file.
  test::write_elf("trunc.elf", {{1, 0x100000, {1, 2, 3, 4}, 0}});
  std::FILE* h = std::fopen("trunc.elf", "r+b");
  std::fseek(h, 52 + 16, SEEK_SET);
  u32 big = 64;
  std::fwrite(&big, 4, 1, h);
  std::fclose(h);
  EXPECT_GUEST_FATAL(startup_load_elf("trunc.elf"), "^short segment read\n$");
}

// Program-header tables that would make the loader reread one header, or zero-fill RAM,
// tens of thousands of times: each ends at once as a bad ELF.
TEST_F(Startup, HostileHeaderTablesEndAtOnce) {
  auto patch16 = [](const char* path, long at, u16 v) {
    std::FILE* f = std::fopen(path, "r+b");
    std::fseek(f, at, SEEK_SET);
    std::fwrite(&v, 2, 1, f);
    std::fclose(f);
  };
  // A header size of 0 and 65535 headers: one 32 MiB segment read 65535 times.
  test::write_elf("zero.elf", {{1, 0, {1}, 0x2000000}});
  patch16("zero.elf", 42, 0);
  patch16("zero.elf", 44, 0xffff);
  EXPECT_GUEST_FATAL(startup_load_elf("zero.elf"), "^bad program header\n$");
  // A header size other than 32.
  test::write_elf("size.elf", {{1, 0, {1}, 0}, {1, 0, {1}, 0}});
  patch16("size.elf", 42, 36);
  EXPECT_GUEST_FATAL(startup_load_elf("size.elf"), "^bad program header\n$");
  // 65535 headers in a file that holds one of them.
  test::write_elf("many.elf", {{1, 0, {1}, 0}});
  patch16("many.elf", 44, 0xffff);
  EXPECT_GUEST_FATAL(startup_load_elf("many.elf"), "^bad program header\n$");
  // 65535 real headers, each a 32 MiB segment: four times RAM is the most all may claim.
  std::vector<test::ElfSegment> full(0xffff, test::ElfSegment{1, 0, {}, 0x2000000});
  test::write_elf("full.elf", full);
  EXPECT_GUEST_FATAL(startup_load_elf("full.elf"),
                     "^\\[elf\\] loadable segments claim 2198989701120 bytes, more than "
                     "134217728\n+segment outside RAM\n$");
}

// Segments that together claim four times RAM (four that each cover all of it above the
// run-time's memory, and 2 MiB more) are still an executable: the last one wins.
TEST_F(Startup, OverlappingSegmentsUpToTheLimitLoad) {
  constexpr u32 FROM = 0x80000, ABOVE = 0x2000000 - FROM;
  std::vector<test::ElfSegment> segs;
  for (u8 i = 1; i <= 4; ++i) segs.push_back({1, FROM, {i, i}, ABOVE});
  segs.push_back({1, FROM, {5, 5}, 4 * 0x2000000 - 4 * ABOVE});
  put_u32(FROM + 0x100, 0xffffffff);
  put_u32(FROM - 4, 0x77777777);  // the run-time's: untouched
  test::write_elf("five.elf", segs);
  startup_load_elf("five.elf");
  EXPECT_EQ(get_u16(FROM), 0x0505u);
  EXPECT_EQ(get_u32(FROM + 0x100), 0u);
  EXPECT_EQ(get_u32(FROM - 4), 0x77777777u);
  // Straight from a buffer, as the fuzz target loads.
  const std::vector<u8> bytes = {0x7f, 'E', 'L', 'F'};
  ElfSource short_source{[&](u64 offset, void* out, size_t length) -> size_t {
                           if (offset >= bytes.size()) return 0;
                           const size_t n = std::min(length, size_t(bytes.size() - offset));
                           std::memcpy(out, bytes.data() + offset, n);
                           return n;
                         },
                         bytes.size()};
  EXPECT_EQ(startup_load_elf_from(short_source), ElfLoad::not_elf);
}

// The loader straight over a file's bytes, as the fuzz target runs it.
ElfLoad load_bytes(const std::string& path, std::string* said) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ElfSource source{[&](u64 offset, void* out, size_t length) -> size_t {
                     if (offset >= bytes.size()) return 0;
                     const size_t n = std::min(length, size_t(bytes.size() - offset));
                     std::memcpy(out, bytes.data() + offset, n);
                     return n;
                   },
                   bytes.size()};
  testing::internal::CaptureStderr();
  const ElfLoad result = startup_load_elf_from(source);
  *said = testing::internal::GetCapturedStderr();
  return result;
}

// A loadable segment that would write into the run-time's own part of RAM (below 0x80000, the
// console kernel's, where the run-time keeps its tables' entries and its libraries' state)
// refuses the executable before anything is written, with one line naming the segment's range
// and the run-time's; the game's own layout, from 0x100000, loads, and so does a segment that
// starts where the run-time's memory ends, one of no bytes or one that is not loadable.
TEST_F(Startup, ASegmentInTheRunTimesMemoryRefusesTheExecutable) {
  struct Case {
    const char* what;
    std::vector<ElfSegment> segments;
    u32 memsz_zero;  // 1 + the index of a segment whose memory size the file gives as 0
    std::string line;  // empty: it loads
  };
  const std::string in_runtime = " lies in the run-time's memory (0x00000000 to 0x00080000): not loaded\n";
  const Case cases[] = {
      {"at 0x6e000, over the run-time's table entries",
       {{1, 0x00100000, {1, 2, 3, 4}, 0}, {1, 0x0006e000, {5, 6, 7, 8}, 0x100}}, 0,
       "[elf] segment 1 at 0x0006e000 to 0x0006e100" + in_runtime},
      {"at a kernel segment address that masks into it", {{1, 0x8006e000, {5, 6, 7, 8}, 0}}, 0,
       "[elf] segment 0 at 0x0006e000 to 0x0006e004" + in_runtime},
      {"ending past the run-time's end", {{1, 0x0007fffc, {5, 6, 7, 8}, 0x10}}, 0,
       "[elf] segment 0 at 0x0007fffc to 0x0008000c" + in_runtime},
      {"a file part with no memory size", {{1, 0x0006e000, {5, 6, 7, 8}, 0}}, 1,
       "[elf] segment 0 at 0x0006e000 to 0x0006e004" + in_runtime},
      {"the first of two named", {{1, 0x00001000, {5}, 0}, {1, 0x0006e000, {5}, 0}}, 0,
       "[elf] segment 0 at 0x00001000 to 0x00001001" + in_runtime},
      {"the game's layout", {{1, 0x00100000, {1, 2, 3, 4}, 0}, {1, 0x80200000, {5, 6}, 0x20}}, 0, ""},
      {"from the run-time's end", {{1, 0x00080000, {1, 2, 3, 4}, 0}}, 0, ""},
      {"of no bytes, or not loadable, below it",
       {{1, 0x0006e000, {}, 0}, {4, 0x0006e000, {9, 9, 9, 9}, 0}, {1, 0x00100000, {1, 2, 3, 4}, 0}}, 0, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    test::write_elf("case.elf", k.segments);
    if (k.memsz_zero != 0) {
      std::FILE* f = std::fopen("case.elf", "r+b");
      std::fseek(f, long(52 + 32 * (k.memsz_zero - 1) + 20), SEEK_SET);
      const u32 zero = 0;
      std::fwrite(&zero, 4, 1, f);
      std::fclose(f);
    }
    for (u32 a : {0x0006e000u, 0x0007fffcu, 0x00001000u, 0x00080000u, 0x00100000u, 0x00200000u})
      put_u32(a, 0x77777777);
    std::string said;
    const ElfLoad result = load_bytes("case.elf", &said);
    EXPECT_EQ(said, k.line);
    if (!k.line.empty()) {
      EXPECT_EQ(result, ElfLoad::segment_in_runtime_memory);
      for (u32 a : {0x0006e000u, 0x0007fffcu, 0x00001000u, 0x00100000u, 0x00200000u})
        EXPECT_EQ(get_u32(a), 0x77777777u) << std::hex << a;  // nothing written
      continue;
    }
    EXPECT_EQ(result, ElfLoad::ok);
    EXPECT_EQ(get_u32(0x0006e000), 0x77777777u);
    for (const ElfSegment& seg : k.segments) {
      if (seg.type == 1 && !seg.data.empty()) {
        EXPECT_EQ(get_u8(seg.vaddr & 0x1ffffff), seg.data[0]) << std::hex << seg.vaddr;
      }
    }
  }
  // Start-up ends on it with the loader's message.
  test::write_elf("low.elf", {{1, 0x00100000, {1, 2, 3, 4}, 0}, {1, 0x0006e000, {5, 6, 7, 8}, 0x100}});
  EXPECT_GUEST_FATAL(startup_load_elf("low.elf"),
                     "^\\[elf\\] segment 1 at 0x0006e000 to 0x0006e100 lies in the run-time's memory "
                     "\\(0x00000000 to 0x00080000\\): not loaded\nsegment in the run-time's memory\n$");
}

TEST_F(Startup, BreakAndUnimplementedDumpRamFirst) {
  reg_set_u32(ctx, R_RA, 0x00123458);
  EXPECT_GUEST_FATAL(guest_break(ctx, 0x00200040, 7), "^break 0x7 at 0x00200040 \\(ra=0x00123458\\)\n$");
  EXPECT_TRUE(std::filesystem::exists("ramdump.bin"));
  std::filesystem::remove("ramdump.bin");
  EXPECT_GUEST_FATAL(guest_unimplemented(ctx, 0x00200044, 0x4a000038, "VU0 special1 op"),
                     "^unimplemented VU0 special1 op \\(4a000038\\) at 0x00200044 \\(ra=0x00123458\\)\n$");
  EXPECT_TRUE(std::filesystem::exists("ramdump.bin"));
}

}  // namespace

namespace {

TEST_F(Startup, WithoutArgumentOpensTheDefaultNameHere) {
  char prog[] = "tarvek";
  char* argv[] = {prog, nullptr};
  EXPECT_GUEST_FATAL(runtime_main(1, argv),
                     "^cannot open KTAX_590.47 \\(pass the path to KTAX_590.47\\)\n$");
}

// An executable with a segment over the run-time's memory runs nothing: start-up ends at the
// load, before the binding step and the boot.
TEST_F(Startup, ASegmentInTheRunTimesMemoryRunsNothing) {
  test::write_elf("KTAX_590.47", {{1, 0x00100000, {1, 2, 3, 4}, 0}, {1, 0x0006e000, {5, 6, 7, 8}, 0x100}});
  char prog[] = "tarvek", path[] = "./KTAX_590.47";
  char* argv[] = {prog, path, nullptr};
  on_call(guest_boot_address, [](GuestContext& c) { ps2_call(c, 0x00000010); });  // ends the run
  EXPECT_GUEST_FATAL(runtime_main(2, argv),
                     "^\\[elf\\] segment 1 at 0x0006e000 to 0x0006e100 lies in the run-time's memory "
                     "\\(0x00000000 to 0x00080000\\): not loaded\nsegment in the run-time's memory\n$");
}

TEST_F(Startup, BootsAtTheEntryWithTheRealCount) {
  test::write_elf("KTAX_590.47", {{1, 0x00100000, {1, 2, 3, 4}, 0}});
  char prog[] = "tarvek", path[] = "./KTAX_590.47";
  char* argv[] = {prog, path, nullptr};
  // The translated start-up stands at the boot address; a stand-in in its place calls an
  // address with no function, which ends the run as guest code would. The binding step before
  // it says which slots of this executable's (empty) tables bind nothing.
  on_call(guest_boot_address, [](GuestContext& c) { ps2_call(c, 0x00000010); });
  char expect[240];
  std::snprintf(expect, sizeof expect,
                "^(\\[bind\\] [^\n]*\n)*booting at 0x00293b70 \\(%u recompiled functions\\)\n"
                "ps2_call: no function starts at 0x00000010 ",
                guest_function_count);
  EXPECT_GUEST_FATAL(runtime_main(2, argv), expect);
  EXPECT_TRUE(std::filesystem::exists("ramdump.bin"));
}

}  // namespace
