#include <string>
#include <vector>

#include "guest/oslib/oslib_io.h"
#include "runtime/core/kernel.h"
#include "runtime/iop/bink_iop.h"
#include "tests/guest/platform/client_fixture.h"

namespace sif_client_test {

using namespace client_test;
using namespace guest;

constexpr u32 SIF_HANDLER = 0x0006ff00;
constexpr u32 USER_TABLE = 0x00310000;
constexpr u32 USER_HANDLER = 0x00500000, END_FN = 0x00500100;
// The kernel library's word pair naming the user table of reboot callbacks (16-byte entries,
// function first), a user table, and two callbacks.
constexpr u32 REBOOT_TABLE_WORD = guest::TIMER_STATE + TLS_REBOOT_TABLE;
constexpr u32 REBOOT_COUNT_WORD = guest::TIMER_STATE + TLS_REBOOT_COUNT;
constexpr u32 USER_REBOOT_TABLE = 0x1e0000;
constexpr u32 USER_REBOOT_CB = 0x1f00100, BUILTIN_REBOOT_CB = 0x1f00110;

using SifClient = ClientTest;

size_t count_of(const std::string& log, const std::string& what) {
  size_t n = 0;
  for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
  return n;
}

TEST_F(SifClient, EveryRegisteredEntryIsReachable) {
  // The SIF0 handler is the libraries' one routine that the kernel calls by address.
  for (u32 address : {SIF_HANDLER}) EXPECT_NE(guest_function_find(address), nullptr) << address;
  // Called with nothing delivered, it does nothing.
  call<u32>(SIF_HANDLER, 5u, 0u);
}

// A table that spans fewer bytes than its count says: entries past its bytes are refused, so
// the record that follows it stays whole.
TEST_F(SifClient, HandlersPastTheTableBytesAreRefused) {
  constexpr u32 FOLLOWING = USER_TABLE + 36;
  put_u32(FOLLOWING, 0xabcdef01);
  sif_set_cmd_buffer(ctx, USER_TABLE, 36);
  sif_set_cmd_buffer_bytes(ctx, 36);
  testing::internal::CaptureStderr();
  sif_add_cmd_handler(ctx, 3, USER_HANDLER, 0x33);   // bytes 24..31: inside
  sif_add_cmd_handler(ctx, 4, USER_HANDLER, 0x44);   // bytes 32..39: past the end
  sif_add_cmd_handler(ctx, 12, USER_HANDLER, 0x55);  // far past it
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(USER_TABLE + 24), USER_HANDLER);
  EXPECT_EQ(get_u32(USER_TABLE + 28), 0x33u);
  EXPECT_EQ(get_u32(USER_TABLE + 32), 0u);
  EXPECT_EQ(get_u32(FOLLOWING), 0xabcdef01u);
  EXPECT_EQ(get_u32(USER_TABLE + 96), 0u);
  EXPECT_EQ(count_of(log, "[sif] command "), 2u) << log;
  // A new table spans its full count again.
  sif_set_cmd_buffer(ctx, USER_TABLE, 8);
  sif_add_cmd_handler(ctx, 4, USER_HANDLER, 0x44);
  EXPECT_EQ(get_u32(USER_TABLE + 36), 0x44u);
}

TEST_F(SifClient, CommandLayerStartsOnceAndDispatchesUserCommands) {
  sif_cmd_init(ctx);
  sif_cmd_init(ctx);
  u32 handlers = 0;
  for (const IrqHandler& h : dmac_handlers)
    if (h.in_use && h.cause == 5 && h.handler == SIF_HANDLER) ++handlers;
  EXPECT_EQ(handlers, 1u);
  EXPECT_TRUE(dmac_mask & (1u << 5));

  std::vector<std::pair<u32, u32>> seen;  // (command id in the packet, data)
  on_call(USER_HANDLER, [&](GuestContext& c) {
    seen.push_back({mem_load32(reg_u32(c, R_A0) + 8), reg_u32(c, R_A1)});
  });
  EXPECT_EQ(sif_set_cmd_buffer(ctx, USER_TABLE, 4), 0u);
  sif_add_cmd_handler(ctx, 1, USER_HANDLER, 0x1234);
  sif_add_cmd_handler(ctx, 4, USER_HANDLER, 0x9999);  // beyond the table: ignored
  EXPECT_EQ(get_u32(USER_TABLE + 8), USER_HANDLER);
  EXPECT_EQ(get_u32(USER_TABLE + 12), 0x1234u);
  EXPECT_EQ(get_u32(USER_TABLE + 32), 0u);

  // Two packets from the IOP: one per pump pass, each freeing the receive buffer for the next.
  sif_queue_packet(1, nullptr, 0, 0, nullptr, 0);
  sif_queue_packet(4, nullptr, 0, 0, nullptr, 0);
  sif_queue_packet(1, nullptr, 0, 0, nullptr, 0);
  pump();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::make_pair(1u, 0x1234u));
  pump();  // command 4 has no handler
  pump();
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(sif_queue_size(), 0u);

  // The IOP's software-register command (its answer to the command-layer init).
  put_words(SEND, {0, 0, 0, 0});
  EXPECT_NE(sif_send_cmd(ctx, 0x80000002, SEND, 16, 0, 0, 0), 0u);
  pump();
  EXPECT_EQ(sif_get_sreg(ctx, 0), 1u);
}

TEST_F(SifClient, SendCommandMovesExtraDataFirstAndBoundsThePacket) {
  std::vector<u8> data = pattern(300);
  put_bytes(BUFFER, data);
  put_words(SEND, {0xffffffff, 0xffffffff, 0xffffffff, 0x77});
  testing::internal::CaptureStderr();
  u32 id = sif_send_cmd(ctx, 0x1234, SEND, 16, BUFFER, 0x180000, 300);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[iop] unhandled SIF command 00001234\n");
  EXPECT_NE(id, 0u);
  EXPECT_EQ(get_u32(SEND), 16u | 300u << 8);
  EXPECT_EQ(get_u32(SEND + 4), 0x180000u);
  EXPECT_EQ(get_u32(SEND + 8), 0x1234u);
  EXPECT_EQ(get_u32(SEND + 12), 0x77u) << "the option word is the caller's";
  EXPECT_EQ(std::vector<u8>(iop_ram_ptr(0x180000), iop_ram_ptr(0x180000) + 300), data);
  EXPECT_EQ(sif_send_cmd(ctx, 0x1234, SEND, 15, 0, 0, 0), 0u);
  EXPECT_EQ(sif_send_cmd(ctx, 0x1234, SEND, 256, 0, 0, 0), 0u);
}

TEST_F(SifClient, BlockingBindAndCallGetTheServersAnswer) {
  sifrpc_init(ctx, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(sifrpc_bind(ctx, CLIENT, 0xff04, 0), 0);
  EXPECT_NE(get_u32(CLIENT + RPC_CLIENT_SERVER), 0u);
  EXPECT_EQ(sifrpc_busy(ctx, CLIENT), 0);
  int ends = 0;
  on_call(END_FN, [&](GuestContext& c) {
    ++ends;
    EXPECT_EQ(reg_u32(c, R_A0), 0x55u);
  });
  put_u32(SEND, 0x00100000);
  for (u32 i = 0; i < 16; i += 4) put_u32(RECV + i, 0xaaaaaaaa);
  EXPECT_EQ(sifrpc_call(ctx, CLIENT, 0, 0, SEND, 4, RECV, 128, END_FN, 0x55), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(RECV), 1u);
  EXPECT_NE(get_u32(RECV + 4), 0u);  // the batch area
  EXPECT_EQ(get_u32(RECV + 8), 0x100000u);
  EXPECT_EQ(ends, 1);
  // A second bind of the same server gets the same server back.
  u32 server = get_u32(CLIENT + RPC_CLIENT_SERVER);
  EXPECT_EQ(sifrpc_bind(ctx, CLIENT + 64, 0xff04, 0), 0);
  EXPECT_EQ(get_u32(CLIENT + 64 + RPC_CLIENT_SERVER), server);
}

TEST_F(SifClient, NowaitCallStaysBusyUntilItsAnswerIsDelivered) {
  testing::internal::CaptureStderr();
  sifrpc_bind(ctx, CLIENT, 0xff04, 0);
  EXPECT_EQ(sifrpc_bind(ctx, CLIENT, 0xff04, RPC_NOWAIT), 0);
  EXPECT_EQ(sifrpc_busy(ctx, CLIENT), 1);
  EXPECT_EQ(sifrpc_call(ctx, CLIENT, 3, RPC_NOWAIT, SEND, 0, RECV, 4, 0, 0), -1) << "busy";
  pump();
  EXPECT_EQ(sifrpc_busy(ctx, CLIENT), 0);
  EXPECT_EQ(sifrpc_call(ctx, CLIENT, 3, RPC_NOWAIT, SEND, 0, RECV, 4, 0, 0), 0);
  EXPECT_EQ(sifrpc_busy(ctx, CLIENT), 1);
  pump();
  EXPECT_EQ(sifrpc_busy(ctx, CLIENT), 0);
  testing::internal::GetCapturedStderr();
}

TEST_F(SifClient, CallsToUnknownServersFailCleanly) {
  testing::internal::CaptureStderr();
  // A server id the run-time does not serve binds to a stub whose replies are zeros.
  EXPECT_EQ(sifrpc_bind(ctx, CLIENT, 0x12345, 0), 0);
  EXPECT_NE(get_u32(CLIENT + RPC_CLIENT_SERVER), 0u);
  put_u32(RECV, 0xaaaaaaaa);
  EXPECT_EQ(sifrpc_call(ctx, CLIENT, 7, 0, SEND, 16, RECV, 4, 0, 0), 0);
  EXPECT_EQ(get_u32(RECV), 0u);
  // An unbound client sends nothing.
  EXPECT_EQ(sifrpc_call(ctx, CLIENT + 64, 7, 0, SEND, 16, RECV, 4, 0, 0), -1);
  // A server address the IOP never handed out: answered without a server, a failed call.
  put_u32(CLIENT + 128 + RPC_CLIENT_SERVER, 0xdead00);
  EXPECT_EQ(sifrpc_call(ctx, CLIENT + 128, 7, 0, SEND, 16, RECV, 4, 0, 0), -1);
  EXPECT_EQ(sifrpc_busy(ctx, CLIENT + 128), 0);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(log, "[iop] bind sid 0x00012345 -> UNKNOWN (stub: replies zeros)\n"), 1u);
  EXPECT_EQ(count_of(log, "[iop] stub call sid=00012345 fn=7 send=16 recv=4"), 1u);
  EXPECT_EQ(count_of(log, "[iop] call to unknown server 00dead00\n"), 1u);
  EXPECT_EQ(sif_queue_size(), 0u);
}

TEST_F(SifClient, LargeSendDataIsCutToTheServersBuffer) {
  testing::internal::CaptureStderr();
  sifrpc_bind(ctx, CLIENT, 0x12345, 0);
  EXPECT_EQ(sifrpc_call(ctx, CLIENT, 1, 0, SEND, 0x7fffffff, RECV, 0, 0, 0), 0);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("send=262144 recv=0"), std::string::npos) << log;
}

TEST_F(SifClient, RebootRunsTheCallbacksAndSyncCompletesIt) {
  // One callback in the kernel library's built-in table and one in a user table, each recording
  // {table (1 built-in, 0 user), value}; the terminal's open flag shows its reset.
  std::vector<std::pair<u32, u32>> callbacks;
  put_u32(REBOOT_TABLE_WORD, USER_REBOOT_TABLE);
  put_u32(REBOOT_COUNT_WORD, 1);
  put_words(USER_REBOOT_TABLE, {USER_REBOOT_CB, 0, 0, 0});
  put_words(REBOOT_BUILTIN_TABLE, {BUILTIN_REBOOT_CB, 0, 0, 0});
  on_call(USER_REBOOT_CB, [&](GuestContext& c) { callbacks.push_back({0, reg_u32(c, R_A0)}); });
  on_call(BUILTIN_REBOOT_CB, [&](GuestContext& c) { callbacks.push_back({1, reg_u32(c, R_A0)}); });
  put_u32(OS_TTY_OPEN_FLAG, 1);
  sifrpc_init(ctx, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(sif_iop_reboot(ctx, text("rom0:UDNL cdrom0:\\MODULES\\IOPRP.IMG;1")), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[iop] reset: \"rom0:UDNL cdrom0:\\MODULES\\IOPRP.IMG;1\"\n");
  EXPECT_EQ(callbacks, (std::vector<std::pair<u32, u32>>{{0, 0}, {1, 0}}));
  EXPECT_EQ(sif_iop_sync(ctx), 1);
  EXPECT_EQ(callbacks, (std::vector<std::pair<u32, u32>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  EXPECT_EQ(get_u32(OS_TTY_OPEN_FLAG), 0u);  // the terminal is opened again on its next use
  put_u32(OS_TTY_OPEN_FLAG, 1);
  EXPECT_EQ(sif_iop_sync(ctx), 1);  // no reboot waits: nothing more runs
  EXPECT_EQ(callbacks.size(), 4u);
  EXPECT_EQ(get_u32(OS_TTY_OPEN_FLAG), 1u);
  // The command layer starts again on the same handler.
  sifrpc_init(ctx, 0);
  sif_cmd_init(ctx);
  u32 handlers = 0;
  for (const IrqHandler& h : dmac_handlers) handlers += h.in_use && h.handler == SIF_HANDLER;
  EXPECT_EQ(handlers, 1u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(sifrpc_bind(ctx, CLIENT, 0xff04, 0), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_NE(get_u32(CLIENT + RPC_CLIENT_SERVER), 0u);
}

TEST_F(SifClient, ModulesLoadAndTheIopHeapAllocates) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(sif_load_module(ctx, text("host0:MODULES/KVIOP.IRX"), 0, 0), 10);
  EXPECT_EQ(sif_load_module(ctx, text("host0:MODULES/KVFILE.IRX"), 0, 0), 11);
  EXPECT_EQ(sif_load_module(ctx, text(std::string(300, 'm')), 0, 0), -1) << "path too long";
  // A module image in IOP RAM, with arguments.
  std::string image = "....RAD_IOP_SIDE....";
  std::copy(image.begin(), image.end(), iop_ram_ptr(0x200000));
  put_string(SEND, "12");
  EXPECT_EQ(sif_load_module_buffer(ctx, 0x200000, 3, SEND), 12);
  EXPECT_EQ(bink_command_id, 12u);
  EXPECT_EQ(iopheap_init(ctx), 0);
  u32 a = iopheap_alloc(ctx, 1000);
  u32 b = iopheap_alloc(ctx, 1000);
  EXPECT_GE(a, 0x100000u);
  EXPECT_EQ(b, a + 1024);
  EXPECT_EQ(iopheap_free(ctx, a), 0);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[iop] loadfile fn=0 \"host0:MODULES/KVIOP.IRX\"\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("[iop] bind sid 0x80000003 -> iopheap\n"), std::string::npos);
  EXPECT_NE(log.find(" | args@260: 00003231 00000000 \"12\"\n"), std::string::npos) << log;
}

}  // namespace sif_client_test

namespace sif_client_test {

using namespace client_test;
using namespace guest;

// The file-service client's blocking KvFile calls, made as it makes them: a nowait call with the
// empty end routine, then a wait on the busy flag through the loop-budget hook.
class KvFileThroughTheClient : public ClientTest {
 protected:
  static constexpr u32 KVFILE_CLIENT = 0x003c9480, KV_SEND = 0x003c9380, KV_REPLY = 0x003c9080;
  static constexpr u32 EMPTY_END = 0x1bbb90, STREAM = 0x003c9500;
  void SetUp() override {
    ClientTest::SetUp();
    on_call(EMPTY_END, [](GuestContext&) {});
    testing::internal::CaptureStderr();
    sifrpc_init(ctx, 0);
    while (!get_u32(KVFILE_CLIENT + RPC_CLIENT_SERVER)) sifrpc_bind(ctx, KVFILE_CLIENT, 0xff01, 0);
  }
  void TearDown() override {
    testing::internal::GetCapturedStderr();
    ClientTest::TearDown();
  }
  s32 kv_call(u32 fn, u32 send_size, u32 recv_size) {
    while (sifrpc_busy(ctx, KVFILE_CLIENT)) guest_back_edge(ctx, 0x1bc800);
    s32 r = sifrpc_call(ctx, KVFILE_CLIENT, fn, RPC_NOWAIT, KV_SEND, send_size, KV_REPLY,
                        recv_size, EMPTY_END, 0);
    while (sifrpc_busy(ctx, KVFILE_CLIENT)) guest_back_edge(ctx, 0x1bc800);
    return r;
  }
};

TEST_F(KvFileThroughTheClient, StreamReaderOpensReadsSizesAndCloses) {
  std::vector<u8> content = pattern(10000, 9);
  make_file("SETTINGS.TXT", content);
  ASSERT_EQ(kv_call(5, 0, 768), 0);
  EXPECT_EQ(get_u32(KV_REPLY), 1u) << "a ready server";
  put_string(KV_SEND, "cdrom0:\\SETTINGS.TXT;1");
  ASSERT_EQ(kv_call(8, 96, 768), 0);
  u32 handle = get_u32(KV_REPLY + 4);
  ASSERT_NE(handle, 0u);
  std::vector<u8> got;
  for (int refill = 0; refill < 3; ++refill) {
    put_words(KV_SEND, {handle, 8192, 2, STREAM});
    ASSERT_EQ(kv_call(10, 16, 768), 0);
    u32 fill = get_u32(KV_REPLY + 4);
    std::vector<u8> chunk = get_bytes(STREAM, fill);
    got.insert(got.end(), chunk.begin(), chunk.end());
    if (fill < 8192) break;
  }
  EXPECT_EQ(got, content);
  put_words(KV_SEND, {handle, 0, 0, 0});
  ASSERT_EQ(kv_call(6, 16, 768), 0);
  EXPECT_EQ(get_u32(KV_REPLY + 4), 10000u);
  ASSERT_EQ(kv_call(9, 16, 768), 0);
  put_string(KV_SEND, "../SETTINGS.TXT");
  ASSERT_EQ(kv_call(8, 96, 768), 0);
  EXPECT_EQ(get_u32(KV_REPLY + 4), 0u) << "refused";
}

}  // namespace sif_client_test
