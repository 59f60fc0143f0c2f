/*
 * Checks the IOP file and disc servers through whole RPC calls. Each test binds one server, calls
 * its functions with hand-built request bytes and compares the reply words, then the text captured
 * from stderr. Capture starts before the bind because the bind's own log line is checked too.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/iop/cdvdfsv.h"
#include "runtime/iop/fileio.h"
#include "tests/runtime/iop/iop_fixture.h"

namespace {

using namespace iop_test;

class ConsoleServers : public IopTest {
 protected:
  void SetUp() override {
    IopTest::SetUp();
    // bind() reads the server's answer out of this buffer, so it must be set before the first
    // bind.
    set_receive(EE_RECV);
  }
};

TEST_F(ConsoleServers, FileServerAnswersMarkedWithinTheReceiveSize) {
  testing::internal::CaptureStderr();
  Bound fio = bind(FILEIO_SERVER_ID);
  make_file("A.BIN", pattern(40));
  std::vector<u8> open(16 + FILEIO_NAME_BYTES, 0);
  iop_put32(open.data(), FIO_RDONLY);
  std::memcpy(open.data() + 16, "host0:A.BIN", 11);
  Bytes r = rpc(fio, FILEIO_OPEN, open, 16);
  EXPECT_EQ(r.w(0), 0u);  // descriptor 0
  EXPECT_EQ(r.w(4), 1u);  // answered
  EXPECT_EQ(r.w(8), 0xaaaaaaaau) << "the reply is 8 bytes";
  // Asks for 100 bytes of a 40-byte file, so the count falls short; the last byte is 1 + 39 * 7 =
  // 274, cut to 18.
  Bytes read = rpc(fio, FILEIO_READ, words({0, EE_LOAD, 100}), 8);
  EXPECT_EQ(read.w(0), 40u);
  EXPECT_EQ(get_u8(EE_LOAD + 39), pattern(40)[39]);
  Bytes odd = rpc(fio, 77, words({0}), 8);
  EXPECT_EQ(s32(odd.w(0)), -22);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[iop] bind sid 0x80000001 -> fileio\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[fileio] unhandled fn 77\n"), std::string::npos) << log;
}

TEST_F(ConsoleServers, CdvdServerAnswersTheDiscAndTheClock) {
  testing::internal::CaptureStderr();
  Bound cd = bind(CDVD_SERVER_ID);
  EXPECT_EQ(rpc(cd, CDVD_INIT, words({0}), 4).w(0), 1u);
  Bytes type = rpc(cd, CDVD_DISK_TYPE, {}, 16);
  EXPECT_EQ(type.w(0), 1u);
  EXPECT_EQ(type.w(4), CDVD_DISK_PS2_DVD);
  EXPECT_EQ(type.w(8), 0xaaaaaaaau);
  Bytes clock = rpc(cd, CDVD_READ_CLOCK, {}, 16);
  EXPECT_EQ(clock.w(0), 1u);
  EXPECT_EQ(clock.b[8], 0) << "status";
  for (int i : {9, 10, 11, 13, 14, 15}) {
    EXPECT_LE(clock.b[i] & 0xf, 9) << i;  // BCD
    EXPECT_LE(clock.b[i] >> 4, 9) << i;
  }
  // The word must change from the 0xaa fill to 0, so a reply is still written.
  EXPECT_EQ(rpc(cd, 9, {}, 4).w(0), 0u) << "no such function: not answered";
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[iop] bind sid 0x80000593 -> cdvdfsv\n"), std::string::npos) << log;
}

}  // namespace
