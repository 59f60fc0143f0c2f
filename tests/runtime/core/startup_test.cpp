#include "tests/support/guest_fixture.h"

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

// Four segments that each cover all of RAM are still an executable: the last one wins.
TEST_F(Startup, OverlappingSegmentsUpToTheLimitLoad) {
  std::vector<test::ElfSegment> segs;
  for (u8 i = 1; i <= 4; ++i) segs.push_back({1, 0, {i, i}, 0x2000000});
  put_u32(0x100, 0xffffffff);
  test::write_elf("four.elf", segs);
  startup_load_elf("four.elf");
  EXPECT_EQ(get_u16(0), 0x0404u);
  EXPECT_EQ(get_u32(0x100), 0u);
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
