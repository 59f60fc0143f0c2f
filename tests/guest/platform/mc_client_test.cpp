/*
 * Exercises the memory card client in two steps: a request call returns 0 once accepted, and
 * mc_sync then reports its command number and result through guest memory. The finish helper joins
 * the two, so most checks wrap a request in it. The card in port 0 is the host folder memcard/mc0,
 * which lets the tests check files on both sides. mc_init has to come first, since requests made
 * before it finish with -10.
 */
#include <string>
#include <vector>

#include "tests/guest/platform/client_fixture.h"

namespace mc_client_test {

using namespace client_test;
using namespace guest;

constexpr u32 RESULT = 0x00307000, COMMAND = 0x00307004;
constexpr u32 TYPE = 0x00307010, FREE = 0x00307014, FORMAT = 0x00307018;
constexpr u32 TABLE = 0x00308000;

class McClient : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // The log is captured for the whole test and dropped in TearDown. googletest allows one stderr
    // capture at a time, so a test here must not start its own.
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    testing::internal::GetCapturedStderr();
    ClientTest::TearDown();
  }
  // Waits for the request that was just accepted and returns its result.
  s32 finish(s32 accepted) {
    EXPECT_EQ(accepted, 0) << "request not accepted";
    // A sync that stored no result would show as 0xdeadbeef instead of passing on the previous
    // request's value.
    put_u32(RESULT, 0xdeadbeef);
    EXPECT_EQ(mc_sync(ctx, 0, COMMAND, RESULT), MC_SYNC_FINISHED);
    return s32(get_u32(RESULT));
  }
  std::vector<std::string> listing(const std::string& pattern) {
    // The result is the number of 64-byte entries stored, with the name at offset 32 of each. A
    // negative result skips the loop and gives an empty list.
    s32 n = finish(mc_get_dir(ctx, 0, 0, text(pattern), 0, 20, TABLE));
    std::vector<std::string> names;
    for (s32 i = 0; i < n; ++i) names.push_back(get_string(TABLE + 64 * u32(i) + 32, 32));
    return names;
  }
};

TEST_F(McClient, FileCreatedWrittenReadListedAndDeletedInTheCardFolder) {
  ASSERT_EQ(mc_init(ctx), 0);
  EXPECT_EQ(finish(mc_mkdir(ctx, 0, 0, text("/SAVE"))), 0);
  EXPECT_EQ(get_u32(COMMAND), 2u);
  EXPECT_EQ(finish(mc_mkdir(ctx, 0, 0, text("/SAVE"))), -4) << "the directory exists";

  std::vector<u8> data = pattern(3000);
  put_bytes(BUFFER, data);
  s32 fd = finish(mc_open(ctx, 0, 0, text("/SAVE/DATA"), 0x202));
  ASSERT_GE(fd, 0);
  EXPECT_EQ(finish(mc_write(ctx, fd, BUFFER, 3000)), 3000);
  EXPECT_EQ(finish(mc_close(ctx, fd)), 0);
  std::filesystem::path host = std::filesystem::path("memcard") / "mc0" / "SAVE" / "DATA";
  EXPECT_EQ(std::filesystem::file_size(host), 3000u);

  fd = finish(mc_open(ctx, 0, 0, text("/SAVE/DATA"), 1));
  ASSERT_GE(fd, 0);
  for (u32 i = 0; i < 3000; ++i) put_u8(BUFFER + 0x10000 + i, 0);
  EXPECT_EQ(finish(mc_read(ctx, fd, BUFFER + 0x10000, 1000)), 1000);
  // Without this seek the next read would start at 1000 and return 2000; from 0 it asks for 5000
  // and gets the 3000 there are.
  EXPECT_EQ(finish(mc_seek(ctx, fd, 0, 0)), 0);
  EXPECT_EQ(finish(mc_read(ctx, fd, BUFFER + 0x10000, 5000)), 3000);
  EXPECT_EQ(get_bytes(BUFFER + 0x10000, 3000), data);
  EXPECT_EQ(finish(mc_close(ctx, fd)), 0);

  EXPECT_EQ(listing("/SAVE/*"), (std::vector<std::string>{".", "..", "DATA"}));
  // DATA is the third entry, at 2 * 64 = 128, with its size word at offset 16.
  EXPECT_EQ(get_u32(TABLE + 128 + 16), 3000u);
  EXPECT_EQ(get_u16(TABLE + 128 + 20), 0x8497);
  EXPECT_EQ(finish(mc_delete(ctx, 0, 0, text("/SAVE/DATA"))), 0);
  EXPECT_FALSE(std::filesystem::exists(host));
  EXPECT_EQ(listing("/SAVE/*"), (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(finish(mc_delete(ctx, 0, 0, text("/SAVE/DATA"))), -4);
  EXPECT_EQ(finish(mc_close(ctx, fd)), -5) << "closed already";
}

TEST_F(McClient, CardInformationAsTheSaveCodeReadsIt) {
  ASSERT_EQ(mc_init(ctx), 0);
  put_words(TYPE, {0xeeeeeeee, 0xeeeeeeee, 0xeeeeeeee});
  // -1 is not a failure here: the outputs are filled in, and the second query of the same card
  // returns 0.
  EXPECT_EQ(finish(mc_get_info(ctx, 0, 0, TYPE, FREE, FORMAT)), -1) << "a new formatted card";
  EXPECT_EQ(get_u32(TYPE), 2u);
  EXPECT_EQ(get_u32(FREE), 8000u);
  EXPECT_EQ(get_u32(FORMAT), 1u);
  EXPECT_EQ(finish(mc_get_info(ctx, 0, 0, TYPE, FREE, FORMAT)), 0) << "the same card";
  put_words(TYPE, {0xeeeeeeee, 0xeeeeeeee, 0xeeeeeeee});
  EXPECT_EQ(finish(mc_get_info(ctx, 1, 0, TYPE, FREE, FORMAT)), -10) << "no card in port 1";
  EXPECT_EQ(get_u32(TYPE), 0xeeeeeeeeu);
  EXPECT_EQ(finish(mc_format(ctx, 0, 0)), 0);
  EXPECT_EQ(listing("/NOSUCH/*"), std::vector<std::string>{});
}

TEST_F(McClient, OneRequestAtATimeAndEveryPollMakesProgress) {
  ASSERT_EQ(mc_init(ctx), 0);
  EXPECT_EQ(mc_sync(ctx, 1, 0, RESULT), MC_SYNC_NONE);
  // Called without finish, so the request stays outstanding for the two refusals below.
  EXPECT_EQ(mc_mkdir(ctx, 0, 0, text("/DIR")), 0);
  EXPECT_EQ(mc_mkdir(ctx, 0, 0, text("/OTHER")), -1) << "the first waits for its sync";
  EXPECT_EQ(mc_get_info(ctx, 0, 0, TYPE, FREE, FORMAT), -1);
  // A poll loop with no wait of its own: each poll lets the answer through.
  int polls = 0;
  // Mode 1 returns at once, where mode 0 waits. The limit on polls turns a stalled request into a
  // failure instead of a hang.
  s32 r;
  put_u32(RESULT, 0xdeadbeef);
  while ((r = mc_sync(ctx, 1, 0, RESULT)) == MC_SYNC_RUNNING) ASSERT_LT(++polls, 10);
  EXPECT_EQ(r, MC_SYNC_FINISHED);
  EXPECT_EQ(get_u32(RESULT), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path("memcard") / "mc0" / "DIR"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("memcard") / "mc0" / "OTHER"));
  EXPECT_EQ(mc_sync(ctx, 1, 0, RESULT), MC_SYNC_NONE);
  EXPECT_EQ(mc_mkdir(ctx, 0, 0, text("/OTHER")), 0) << "accepted once the first is synced";
  EXPECT_EQ(finish(0), 0);
}

TEST_F(McClient, UnusableNamesAndNoCardServer) {
  // Before the start-up every request finishes as "no card".
  EXPECT_EQ(finish(mc_open(ctx, 0, 0, text("/A"), 1)), -10);
  EXPECT_EQ(finish(mc_get_info(ctx, 0, 0, TYPE, FREE, FORMAT)), -10);
  ASSERT_EQ(mc_init(ctx), 0);
  EXPECT_EQ(finish(mc_open(ctx, 0, 0, text(std::string(1100, 'x')), 0x202)), -4);
  // Joined to memcard/mc0, this path would name ESCAPE beside the memcard folder, where the next
  // check looks.
  EXPECT_EQ(finish(mc_open(ctx, 0, 0, text("/../../ESCAPE"), 0x202)), -4);
  EXPECT_FALSE(std::filesystem::exists("ESCAPE"));
}

}  // namespace mc_client_test
