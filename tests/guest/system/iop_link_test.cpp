/*
 * Runs the guest routines that reset the IOP link, load a module and bind the link, then checks
 * what they leave in three places: the guest's log ring, the run-time's "[iop]" lines on stderr,
 * and guest memory. The fixture sets the root to host0: before a test body starts, so paths built
 * for boot media 0 begin with it. Flags planted in guest memory before a call steer the path that
 * routine takes. The bind test resets the link first.
 */
#include <string>
#include <vector>

#include "guest/platform/iop_clients.h"
#include "tests/guest/system/iop_test_support.h"

namespace iop_link_test {

using namespace iop_system_test;

// Both are written as single bytes. Boot media 0 gives host0: paths and 1 brings in the disc; a
// skip flag of 1 leaves the reboot out of LINK_RESET.
constexpr u32 BOOT_MEDIA_FLAG = 0x373860, SKIP_REBOOT_FLAG = 0x373868;
constexpr u32 MODULE_NAME = 0x280000;

class IopLink : public IopSystemTest {
 protected:
  void SetUp() override {
    IopSystemTest::SetUp();
    put_string(TEXT, "host0:");
    call<void>(SET_ROOT, TEXT);
  }
  // The ring keeps its lines between calls, so a caller notes the line count before a call and
  // passes it here to see the new lines alone.
  std::vector<std::string> lines_from(size_t first) {
    const std::vector<std::string> all = log_lines();
    return std::vector<std::string>(all.begin() + long(first), all.end());
  }
};

TEST_F(IopLink, TheRebootPathComesFromTheBootMedia) {
  struct Case {
    u8 boot_media;
    std::string path;
  };
  for (const Case& k : {Case{0, "udnl host0:IOPRP.IMG"}, Case{1, "rom0:UDNL cdrom0:\\IOPRP.IMG"}}) {
    SCOPED_TRACE(k.path);
    put_u8(BOOT_MEDIA_FLAG, k.boot_media);
    const size_t first = log_lines().size();
    testing::internal::CaptureStderr();
    call<void>(LINK_RESET);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[iop] reset: \"" + k.path + "\""), std::string::npos) << log;
    const std::vector<std::string> lines = lines_from(first);
    // An ASSERT, since begin() + 6 below would run past the end of a shorter list.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(
        std::vector<std::string>(lines.begin(), lines.begin() + 6),
        (std::vector<std::string>{"reboot " + k.path, "done", "sync", "done", "sif init", "done"}));
  }
}

TEST_F(IopLink, SkippingTheRebootStillStartsTheClients) {
  put_u8(SKIP_REBOOT_FLAG, 1);
  // The fourth word lands on MSG_COUNT, 12 bytes after HANDLERS, so the reset must clear a count
  // of 7 as well as replace the handlers.
  put_words(HANDLERS, {0x111, 0x222, 0x333, 7});
  testing::internal::CaptureStderr();
  call<void>(LINK_RESET);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("[iop] reset"), std::string::npos) << log;
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"sync", "done", "sif init", "done",
                                                   "file cd init", "ok", "cdvd init", "ok"}));
  EXPECT_NE(get_u32(0x70540 + guest::RPC_CLIENT_SERVER), 0u) << "the IOP heap is bound";
  EXPECT_EQ(get_u32(HANDLERS), MESSAGE_RESPONSE);
  EXPECT_EQ(get_u32(HANDLERS + 4), 0u);
  EXPECT_EQ(get_u32(HANDLERS + 8), 0u);
  EXPECT_EQ(get_u32(MSG_COUNT), 0u);
}

TEST_F(IopLink, ModulesLoadWhenTheirFlagsAllow) {
  struct Case {
    u8 boot_media;
    u32 a1, a2, a3, log_only;
    const char* path;  // empty: not loaded
    bool loaded;
  };
  // In these rows a2 decides on media 0, where a1 or a3 alone loads nothing. On media 1 the disc
  // path needs a1 beside a2, while a3 alone gives the host path.
  const Case cases[] = {
      {0, 1, 1, 0, 0, "host0:M\\KVIOP.IRX", true},
      {0, 0, 1, 0, 0, "host0:M\\KVIOP.IRX", true},
      {0, 1, 0, 0, 0, "", false},
      {0, 0, 0, 1, 0, "", false},
      {1, 1, 1, 0, 0, "cdrom0:\\KVIOP.IRX", true},
      {1, 0, 1, 0, 0, "", false},
      {1, 0, 0, 1, 0, "host0:M\\KVIOP.IRX", true},
      {0, 1, 1, 0, 1, "host0:M\\KVIOP.IRX", false},  // logged, not loaded
  };
  put_string(MODULE_NAME, "KVIOP");
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.boot_media) << k.a1 << k.a2 << k.a3 << k.log_only);
    put_u8(BOOT_MEDIA_FLAG, k.boot_media);
    const size_t first = log_lines().size();
    testing::internal::CaptureStderr();
    call<void>(MODULE_LOAD, MODULE_NAME, k.a1, k.a2, k.a3, k.log_only);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string path = k.path;
    std::vector<std::string> expected;
    if (!path.empty()) expected = {"module " + path, "done"};
    EXPECT_EQ(lines_from(first), expected);
    EXPECT_EQ(log.find("[iop] loadfile fn=0 \"" + path + "\"") != std::string::npos, k.loaded)
        << log;
  }
}

TEST_F(IopLink, AModuleThatFailsToLoadEndsStartUp) {
  // The full path is 8 + 250 + 4 = 262 characters.
  put_string(MODULE_NAME, std::string(250, 'Q'));  // the path outgrows what the loader takes
  EXPECT_GUEST_FATAL(call<void>(MODULE_LOAD, MODULE_NAME, 1u, 1u, 0u, 0u),
                     "IOP module load failed: \"host0:M.QQQQ");
}

TEST_F(IopLink, TheBindHandsKvIopTheResponseBuffer) {
  testing::internal::CaptureStderr();
  call<void>(LINK_RESET);
  // Cleared so that finding RESPONSE here afterwards proves the bind wrote it.
  put_u32(IOPCMD, 0);
  call<void>(LINK_BIND);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[iop] bind sid 0x0000ff04"), std::string::npos) << log;
  EXPECT_EQ(get_u32(IOPCMD), RESPONSE);
  EXPECT_EQ(get_u32(get_u32(REPLY_PTR)), 1u);
  EXPECT_EQ(get_u32(IOP_BATCH), get_u32(get_u32(REPLY_PTR) + 4));
  EXPECT_EQ(get_u32(REPLY_WORD2), 0x100000u);
  EXPECT_EQ(log_lines().back(), "ok") << "an accepted handshake logs nothing";
  EXPECT_EQ(get_u32(CMD_TABLE + 8), RESPONSE_IRQ);
  EXPECT_EQ(get_u32(CMD_TABLE + 12), 0u);
}

}  // namespace iop_link_test
