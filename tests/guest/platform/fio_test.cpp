/*
 * Drives the file client from open to close against host files under a temporary data root, and
 * checks counts, positions, negative error results and the bytes that arrive in guest memory or on
 * disk. Names pass through one guest text buffer and data through another. Standard error is
 * captured around each test, so a test that reads the capture itself must leave a new one running
 * at its end.
 */
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/guest/platform/client_fixture.h"

namespace fio_test {

using namespace client_test;
using namespace guest;

constexpr u32 STAT = 0x00304000;

class FileIo : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    testing::internal::CaptureStderr();  // the binds' lines
  }
  void TearDown() override {
    testing::internal::GetCapturedStderr();
    ClientTest::TearDown();
  }
  // Each call overwrites the name at TEXT, so only one name is held there at a time.
  s32 open(const std::string& name, u32 flags) { return fio_open(ctx, text(name), flags); }
};

TEST_F(FileIo, OpenedReadInChunksSoughtAndClosed) {
  std::vector<u8> content = pattern(20000);
  // The file is made in upper case and opened in lower case: the lookup has to ignore case.
  make_file("DATA/FILE.BIN", content);
  s32 fd = open("host0:data/file.bin", 1);
  ASSERT_GE(fd, 0);
  std::vector<u8> got;
  s32 counts[4];
  // Four reads of 8192 over 20000 bytes give 8192, 8192, 3616 and then 0, which is how the end of
  // the file shows.
  for (s32& n : counts) {
    n = fio_read(ctx, fd, BUFFER, 8192);
    for (s32 i = 0; i < n; ++i) got.push_back(get_u8(BUFFER + u32(i)));
  }
  EXPECT_EQ(counts[0], 8192);
  EXPECT_EQ(counts[1], 8192);
  EXPECT_EQ(counts[2], 20000 - 16384);
  EXPECT_EQ(counts[3], 0);
  EXPECT_EQ(got, content);
  EXPECT_EQ(fio_lseek(ctx, fd, 100, 0), 100);
  EXPECT_EQ(fio_read(ctx, fd, BUFFER, 16), 16);
  EXPECT_EQ(get_bytes(BUFFER, 16), std::vector<u8>(content.begin() + 100, content.begin() + 116));
  // The last argument picks the base: 0 the start, 1 the current position, 2 the end. Here 100 +
  // 16 bytes read = 116; below, 20000 - 10 = 19990 leaves 10 bytes to read, and base 7 is refused
  // with -22.
  EXPECT_EQ(fio_lseek(ctx, fd, 0, 1), 116);
  EXPECT_EQ(fio_lseek(ctx, fd, -10, 2), 19990);
  EXPECT_EQ(fio_read(ctx, fd, BUFFER, 100), 10);
  EXPECT_EQ(fio_lseek(ctx, fd, 0, 7), -22);
  EXPECT_EQ(fio_close(ctx, fd), 0);
  EXPECT_EQ(fio_close(ctx, fd), -9);
  EXPECT_EQ(fio_read(ctx, fd, BUFFER, 16), -9);
  EXPECT_EQ(fio_read(ctx, -1, BUFFER, 16), -9);
}

TEST_F(FileIo, WrittenCreatedAppendedAndStatted) {
  put_string(BUFFER, "hello");
  s32 fd = open("cdrom0:\\LOGS\\RUN.TXT;1", 0x602);
  EXPECT_EQ(fd, -2) << "no such folder: nothing is created above a missing one";
  std::filesystem::create_directories(root / "LOGS");
  fd = open("cdrom0:\\LOGS\\RUN.TXT;1", 0x602);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fio_write(ctx, fd, BUFFER, 5), 5);
  EXPECT_EQ(fio_close(ctx, fd), 0);
  put_string(BUFFER, " world");
  // The plain name reaches the file created through the cdrom0: form with backslashes and ";1".
  // This open keeps the contents, so the end is at 5 and the next write makes eleven bytes.
  fd = open("LOGS/RUN.TXT", 0x102);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fio_lseek(ctx, fd, 0, 2), 5);
  EXPECT_EQ(fio_write(ctx, fd, BUFFER, 6), 6);
  EXPECT_EQ(fio_close(ctx, fd), 0);
  EXPECT_EQ(read_host_file(root / "LOGS" / "RUN.TXT"), "hello world");
  // Truncating create; exclusive create of an existing file fails.
  fd = open("LOGS/RUN.TXT", 0x602);
  EXPECT_EQ(fio_close(ctx, fd), 0);
  EXPECT_EQ(read_host_file(root / "LOGS" / "RUN.TXT"), "");
  EXPECT_EQ(open("LOGS/RUN.TXT", 0xa02), -17);
  EXPECT_EQ(open("LOGS/RUN.TXT", 0), -22) << "no access mode";
  EXPECT_EQ(open("LOGS", 1), -21) << "a folder is no file";

  make_file("STAMP.BIN", pattern(1234));
  struct stat st {};
  ASSERT_EQ(::stat((root / "STAMP.BIN").c_str(), &st), 0);
  std::tm tm{};
  // The guest's stamp is in local time, so the expected fields are too; tm counts months from 0
  // and years from 1900, hence the + 1 and + 1900 below.
  localtime_r(&st.st_mtime, &tm);
  // Filling the record first means the zero words checked at +36 and +60 must have been written by
  // the call.
  for (u32 i = 0; i < 64; ++i) put_u8(STAT + i, 0xee);
  EXPECT_EQ(fio_getstat(ctx, text("host0:STAMP.BIN"), STAT), 0);
  EXPECT_EQ(get_u32(STAT) & 0xf000, 0x2000u);
  EXPECT_EQ(get_u32(STAT + 8), 1234u);
  EXPECT_EQ(get_u8(STAT + 29), tm.tm_sec);
  EXPECT_EQ(get_u8(STAT + 30), tm.tm_min);
  EXPECT_EQ(get_u8(STAT + 31), tm.tm_hour);
  EXPECT_EQ(get_u8(STAT + 32), tm.tm_mday);
  EXPECT_EQ(get_u8(STAT + 33), tm.tm_mon + 1);
  EXPECT_EQ(get_u16(STAT + 34), tm.tm_year + 1900);
  EXPECT_EQ(get_u32(STAT + 36), 0u);
  EXPECT_EQ(get_u32(STAT + 60), 0u);
  EXPECT_EQ(fio_getstat(ctx, text("host0:LOGS"), STAT), 0);
  EXPECT_EQ(get_u32(STAT) & 0xf000, 0x1000u);
  EXPECT_EQ(fio_getstat(ctx, text("host0:MISSING"), STAT), -2);
}

TEST_F(FileIo, NamesOutsideTheDataRootAreRefused) {
  // Lies beside the data root, so a name that climbs out with ".." would find a real file.
  std::filesystem::path outside = root.parent_path() / "outside.txt";
  std::ofstream(outside) << "secret";
  for (const char* name : {"../outside.txt", "host0:../outside.txt", "DATA/../../outside.txt",
                           "C:/outside.txt", "/../outside.txt", ""}) {
    EXPECT_LT(open(name, 1), 0) << name;
    // Also tried with the truncating create: had one of these opens gone through, the text checked
    // after the loop would be gone.
    EXPECT_LT(open(name, 0x602), 0) << name;
    EXPECT_LT(fio_getstat(ctx, text(name), STAT), 0) << name;
  }
  EXPECT_EQ(read_host_file(outside), "secret");
  EXPECT_EQ(open("MISSING.TXT", 1), -2);
  EXPECT_EQ(open(std::string(300, 'n'), 1), -22) << "a name longer than a request holds";
}

TEST_F(FileIo, TransfersStayInGuestMemory) {
  make_file("BIG.BIN", pattern(4096));
  s32 fd = open("BIG.BIN", 3);
  ASSERT_GE(fd, 0);
  // 100 bytes before the end of RAM: only those are read, whatever size the guest asks.
  EXPECT_EQ(fio_read(ctx, fd, 0x2000000 - 100, 0xffffffff), 100);
  // The byte at the last RAM address is number 99 of the file, so the shortened read still filled
  // its buffer from the start.
  EXPECT_EQ(get_u8(0x2000000 - 1), pattern(4096)[99]);
  EXPECT_EQ(fio_read(ctx, fd, 0x0f000000, 100), 0) << "no memory at the buffer";
  EXPECT_EQ(fio_lseek(ctx, fd, 0, 0), 0);
  // Only 8 bytes lie between the buffer and the end of RAM, so the count is 8 and not the size
  // asked for.
  EXPECT_EQ(fio_write(ctx, fd, 0x2000000 - 8, 0x7fffffff), 8);
  EXPECT_EQ(fio_close(ctx, fd), 0);
}

// A buffer in the page at address 0, through the uncached views of RAM and the kernel segment's
// too, is no one's memory: a read into it or a write from it moves nothing, with the file server's
// one line, and the file stays where it was. Above the page nothing is refused.
TEST_F(FileIo, TransfersOfThePageAtAddressZeroMoveNothing) {
  const std::vector<u8> content = pattern(4096);
  make_file("BIG.BIN", content);
  s32 fd = open("BIG.BIN", 3);
  ASSERT_GE(fd, 0);
  // Drops the lines of the bind and open, leaving only the refusals in the next capture.
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  EXPECT_EQ(fio_read(ctx, fd, 0x30000140, 100), 0);
  EXPECT_EQ(fio_write(ctx, fd, 0x20000100, 64), 0);
  EXPECT_EQ(fio_read(ctx, fd, 0, 16), 0);
  EXPECT_EQ(fio_read(ctx, fd, 0x80000100, 16), 0);
  const std::string refused = testing::internal::GetCapturedStderr();
  // Directions are those of the IOP: a file read is a SIF write into EE memory, and a file write
  // is a SIF read from it.
  EXPECT_EQ(refused,
            "[iop] SIF write of 100 bytes at EE address 30000140 refused: the page at address 0\n"
            "[iop] SIF read of 64 bytes at EE address 20000100 refused: the page at address 0\n"
            "[iop] SIF write of 16 bytes at EE address 00000000 refused: the page at address 0\n"
            "[iop] SIF write of 16 bytes at EE address 80000100 refused: the page at address 0\n");
  for (u32 a = 0; a < NULL_PAGE_END; a += 4) ASSERT_EQ(get_u32(a), 0u) << a;
  EXPECT_EQ(fio_lseek(ctx, fd, 0, 1), 0) << "the file stays where it was";
  EXPECT_EQ(read_host_file(root / "BIG.BIN"), std::string(content.begin(), content.end()));
  testing::internal::CaptureStderr();
  // 0x20000f00 is an uncached view of 0xf00 and 0x80100000 a kernel segment view of 0x100000; the
  // bytes are checked below at those plain addresses.
  EXPECT_EQ(fio_read(ctx, fd, 0x20000f00, 16), 16);
  EXPECT_EQ(fio_read(ctx, fd, 0x80100000, 16), 16);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(get_bytes(0xf00, 16), std::vector<u8>(content.begin(), content.begin() + 16));
  EXPECT_EQ(get_bytes(0x100000, 16), std::vector<u8>(content.begin() + 16, content.begin() + 32));
  // TearDown ends a capture, so one has to be running again here.
  testing::internal::CaptureStderr();
  EXPECT_EQ(fio_close(ctx, fd), 0);
}

TEST_F(FileIo, DescriptorsRunOutAndComeBack) {
  make_file("A.TXT", {1});
  std::vector<s32> fds;
  for (int i = 0; i < 32; ++i) fds.push_back(open("A.TXT", 1));
  for (s32 fd : fds) EXPECT_GE(fd, 0);
  // All 32 descriptors are in use, so the next open fails with -24.
  EXPECT_EQ(open("A.TXT", 1), -24);
  EXPECT_EQ(fio_close(ctx, fds[5]), 0);
  // The freed descriptor is the only one available, so the open must return that same number.
  EXPECT_EQ(open("A.TXT", 1), fds[5]);
  // A reset client binds again on its next call.
  fio_reset(ctx);
  // The descriptor was opened before the reset and still closes: the reset clears the client's
  // binding, not the open files.
  EXPECT_EQ(fio_close(ctx, fds[6]), 0);
}

}  // namespace fio_test
