#include "tests/guest/oslib/oslib_test_support.h"
#include "tests/support/low_memory.h"

namespace libc_hooks_test {

using namespace guest;

constexpr u32 TEXT = 0x1000, STAT = 0x2000;

class LibcHooks : public oslib_test::OslibTest {
 protected:
  void deci2(s32 open_result) {
    hook_syscall(0x7c, [this, open_result](GuestContext& c) {
      s32 code = s32(reg_u32(c, R_A0));
      codes.push_back(code);
      reg_set_s32(c, R_V0, code == 1 ? open_result : 0);
    });
  }
  std::vector<s32> codes;
};

TEST_F(LibcHooks, WriteAndReadOpenTheTerminalForTheStandardDescriptors) {
  deci2(0);
  put_string(TEXT, "out\n");
  for (s32 fd : {0, 3, -1}) EXPECT_EQ(call<s32>(0x1098a8, fd, TEXT, 4), -1) << fd;
  for (s32 fd : {1, 2, 3}) EXPECT_EQ(call<s32>(0x109928, fd, TEXT, 4), -1) << fd;
  EXPECT_TRUE(codes.empty());  // refused descriptors do not open the terminal
  EXPECT_EQ(get_u32(OS_TTY_OPEN_FLAG), 0u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<s32>(0x1098a8, 1, TEXT, 4), 4);
  EXPECT_EQ(call<s32>(0x1098a8, 2, TEXT, 3), 3);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[tty] out\n[tty] out\n");
  EXPECT_EQ(get_u32(OS_TTY_OPEN_FLAG), 1u);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 1), 1);  // opened once
  EXPECT_EQ(call<s32>(0x109928, 0, TEXT, 4), 0);             // no input ever arrives
  // After a reset the next call opens the terminal again.
  call<u32>(0x109760);
  EXPECT_EQ(get_u32(OS_TTY_OPEN_FLAG), 0u);
  testing::internal::CaptureStderr();
  call<s32>(0x1098a8, 1, TEXT, 4);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 1), 2);
}

TEST_F(LibcHooks, AFailedOpenIsTriedAgain) {
  deci2(-1);
  put_u32(LIBC_ERRNO, 0);
  EXPECT_EQ(call<s32>(0x1098a8, 1, TEXT, 4), -1);
  EXPECT_EQ(call<s32>(0x109928, 0, TEXT, 4), -1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 1), 2);
  EXPECT_EQ(get_u32(OS_TTY_OPEN_FLAG), 0u);
  EXPECT_EQ(get_u32(LIBC_ERRNO), 0u);
}

TEST_F(LibcHooks, BreakMovesWithinTheHeap) {
  heap_end = 0x1800000;
  put_u32(OS_HEAP_BREAK, 0x1000000);
  for (bool interrupts : {true, false}) {
    ie_flag = interrupts;
    put_u32(OS_HEAP_BREAK, 0x1000000);
    put_u32(LIBC_ERRNO, 0);
    EXPECT_EQ(call<s32>(0x1099e0, 0), 0x1000000);
    EXPECT_EQ(get_u32(OS_HEAP_BREAK), 0x1000000u);
    EXPECT_EQ(call<s32>(0x1099e0, 0x800001), -1);
    EXPECT_EQ(get_u32(LIBC_ERRNO), 12u);
    EXPECT_EQ(get_u32(OS_HEAP_BREAK), 0x1000000u);
    EXPECT_EQ(call<s32>(0x1099e0, 0x800000), 0x1000000);  // exactly the end of the heap
    EXPECT_EQ(get_u32(OS_HEAP_BREAK), 0x1800000u);
    EXPECT_EQ(call<s32>(0x1099e0, -0x1000), 0x1800000);
    EXPECT_EQ(get_u32(OS_HEAP_BREAK), 0x17ff000u);
    EXPECT_EQ(ie_flag, interrupts);
  }
}

TEST_F(LibcHooks, StatusKillAndStubs) {
  for (s32 fd : {0, 1, 7}) {
    put_u64(STAT + 72, ~0ull);
    EXPECT_EQ(call<s32>(0x109a98, fd, STAT), 0);
    EXPECT_EQ(get_u32(STAT + 4), 0x2000u);
    EXPECT_EQ(get_u64(STAT + 72), 0u);
  }
  EXPECT_EQ(call<s32>(0x109ab8, 2, 9), 0);  // another process: nothing happens
  EXPECT_GUEST_FATAL(call<s32>(0x109ab8, 1, 6), "guest Exit\\(6\\)");  // the program itself
  for (u32 entry : {0x1099a0u, 0x109ae0u, 0x109b08u}) {
    put_u32(LIBC_ERRNO, 0);
    EXPECT_EQ(call<s32>(entry, 1, 2), -1);
    EXPECT_EQ(get_u32(LIBC_ERRNO), 5u);
  }
}

// A buffer or status record in the page at address 0 (in any user view of RAM), or one past the
// end of RAM: the hooks fail with nothing read or written through it, and the terminal is not
// opened for it.
TEST_F(LibcHooks, BuffersInThePageAreNoOnes) {
  deci2(0);
  test::low_page_plant();
  testing::internal::CaptureStderr();
  for (u32 buffer : {0u, 0x80u, 0x20000000u, 0x1fffffffu}) {
    SCOPED_TRACE(buffer);
    EXPECT_EQ(call<s32>(0x1098a8, 1, buffer, 4), -1);
    EXPECT_EQ(call<s32>(0x109928, 0, buffer, 4), -1);
    put_u32(LIBC_ERRNO, 0);
    EXPECT_EQ(call<s32>(0x109a98, 1, buffer), -1);
    EXPECT_EQ(get_u32(LIBC_ERRNO), 5u);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[oslib] C library buffer at"), std::string::npos) << err;
  EXPECT_NE(err.find("[oslib] file status record at"), std::string::npos) << err;
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
  EXPECT_EQ(call<s32>(0x1098a8, 1, TEXT, 0), 0);  // an empty write needs no buffer
}

}  // namespace libc_hooks_test
