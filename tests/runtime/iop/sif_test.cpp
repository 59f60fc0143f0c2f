#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>

#include "runtime/core/memory.h"
#include "runtime/iop/bink_iop.h"
#include "runtime/iop/fileio.h"
#include "tests/runtime/iop/iop_fixture.h"

namespace {

using namespace iop_test;

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(IopTest, SifRegisters) {
  EXPECT_EQ(sif_get_reg(4), 0x70000u);
  EXPECT_EQ(sif_get_reg(0x80000000), 0x1000u);
  EXPECT_EQ(sif_get_reg(0), 0u);
  EXPECT_EQ(sif_get_reg(0x80000001), 0u);
}

TEST_F(IopTest, RamAllocatorRoundsAndWrapsWhenExhausted) {
  EXPECT_EQ(iop_ram_alloc(1), 0x100000u);
  EXPECT_EQ(iop_ram_alloc(65), 0x100040u);
  EXPECT_EQ(iop_ram_alloc(0), 0x1000c0u);
  EXPECT_EQ(iop_ram_alloc(64), 0x1000c0u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(iop_ram_alloc(0xf00000), 0x100000u);  // would reach the end of IOP RAM
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[iop] fake IOP RAM exhausted\n");
  EXPECT_EQ(iop_ram_alloc(16), 0x100000u);  // the cursor started over
  testing::internal::CaptureStderr();
  EXPECT_EQ(iop_ram_alloc(0xffffffff), 0x100000u);  // no wrap of the cursor
  EXPECT_NE(testing::internal::GetCapturedStderr().find("exhausted"), std::string::npos);
}

TEST_F(IopTest, DmaCopiesDataIntoIopRamAndCountsTransfers) {
  put_bytes(EE_DATA, pattern(40));
  EXPECT_EQ(dma(EE_DATA, 0x00123450, 40), 1u);
  EXPECT_EQ(dma(EE_DATA, 0x01200000, 8), 2u);  // high bits of the IOP address are dropped
  for (u32 i = 0; i < 40; ++i) EXPECT_EQ(iop_ram_ptr(0x123450)[i], pattern(40)[i]);
  EXPECT_EQ(iop_ram_ptr(0x200000)[7], pattern(40)[7]);

  // Two descriptors in one call, one transfer id.
  put_words(EE_DESC, {EE_DATA, 0x300000, 4, 0, EE_DATA + 4, 0x300010, 4, 0});
  EXPECT_EQ(sif_dma(EE_DESC, 2), 3u);
  EXPECT_EQ(iop_ram_ptr(0x300010)[0], pattern(40)[4]);
}

TEST_F(IopTest, DmaIsCutAtTheEndOfIopRam) {
  put_bytes(EE_DATA, std::vector<u8>(64, 0x5a));
  dma(EE_DATA, 0xfffff0, 64);
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(iop_ram_ptr(0xfffff0)[i], 0x5a);
  EXPECT_EQ(iop_ram_ptr(0)[0], 0);  // no wrap to the start
  // A huge size from an EE address near the end of RAM: clipped on both sides.
  dma(0x01fffff0, 0x400000, 0xffffffff);
  EXPECT_EQ(iop_ram_ptr(0x400000)[0], 0);
}

// A guest count far past its descriptors walks only those inside guest memory; data and
// command packets past the per-call figures are skipped with a line. Each call ends at once.
TEST_F(IopTest, DmaDescriptorCountsAndWorkAreBounded) {
  // 0xffffffff descriptors 4 KiB before the end of RAM: 256 of them exist.
  put_bytes(EE_DATA, {0x77});
  put_words(0x1fffff0, {EE_DATA, 0x300000, 1, 0});  // the last one inside
  testing::internal::CaptureStderr();
  EXPECT_EQ(sif_dma(0x1fff000, 0xffffffff), 1u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[iop] SIF DMA of 4294967295 descriptors at 01fff000: 256 lie in guest memory\n");
  EXPECT_EQ(iop_ram_ptr(0x300000)[0], 0x77);
  // Descriptors at an address with no memory: none.
  testing::internal::CaptureStderr();
  EXPECT_EQ(sif_dma(0x0c000000, 5), 2u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(": 0 lie in guest memory"),
            std::string::npos);

  // Sixteen MiB per descriptor: the fifth is past the byte figure.
  put_bytes(EE_DATA, {0x99});
  for (u32 i = 0; i < 6; ++i) put_words(EE_DESC + 16 * i, {0x1000000, 0, 0x1000000, 0});
  put_words(EE_DESC + 16 * 4, {EE_DATA, 0x300000, 1, 0});
  testing::internal::CaptureStderr();
  sif_dma(EE_DESC, 6);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[iop] SIF DMA at 00090000: 2 of 6 descriptors skipped after 0 packets and 67108928 "
            "bytes\n");
  EXPECT_EQ(iop_ram_ptr(0x300000)[0], 0);  // zeros from EE RAM; the fifth would bring 0x99

  // 300 command packets: 256 are dispatched.
  Bytes reset = Bytes(48).set(8, SIF_CMD_RESET);
  put_bytes(EE_DATA, reset.b);
  for (u32 i = 0; i < 300; ++i) put_words(EE_DESC + 16 * i, {EE_DATA, IOP_CMD_ADDRESS, 48, 0});
  testing::internal::CaptureStderr();
  sif_dma(EE_DESC, 300);
  const std::string err = testing::internal::GetCapturedStderr();
  size_t resets = 0;
  for (size_t at = err.find("[iop] reset:"); at != std::string::npos;
       at = err.find("[iop] reset:", at + 1))
    ++resets;
  EXPECT_EQ(resets, SIF_DMA_PACKET_LIMIT);
  EXPECT_NE(err.find("[iop] SIF DMA at 00090000: 44 of 300 descriptors skipped after 256 packets"),
            std::string::npos);
}

TEST_F(IopTest, CommandPacketReadsAtMost256Bytes) {
  // A set-receive command aimed at 0x1000 with a size of 4 KiB: the packet is dispatched and
  // nothing lands in IOP RAM.
  Bytes packet(4096);
  packet.set(8, SIF_CMD_SET_EE_RECV).set(16, EE_RECV);
  for (size_t i = 256; i < 4096; ++i) packet.b[i] = 0xee;
  send(packet);
  for (u32 i = 0; i < 4096; ++i) ASSERT_EQ(iop_ram_ptr(0x1000)[i], 0) << i;
  send(Bytes(16).set(8, SIF_CMD_INIT));
  EXPECT_EQ(receive().w(8), SIF_CMD_ACK);  // the receive address took effect
  // Low 21 bits decide: 0x201000 is a command address too.
  put_bytes(EE_PACKET, Bytes(16).set(8, SIF_CMD_INIT).b);
  dma(EE_PACKET, 0x201000, 16);
  EXPECT_EQ(sif_queue_size(), 1u);
}

TEST_F(IopTest, InitCommandQueuesTheAcknowledgement) {
  set_receive(EE_RECV);
  send(Bytes(16).set(8, SIF_CMD_INIT));
  Bytes p = receive();
  ASSERT_EQ(p.b.size(), 32u);
  EXPECT_EQ(p.b[0], 24);
  EXPECT_EQ(p.w(0) >> 8, 0u);
  EXPECT_EQ(p.w(4), 0u);
  EXPECT_EQ(p.w(8), SIF_CMD_ACK);
  EXPECT_EQ(p.w(12), 0u);
  EXPECT_EQ(p.w(16), 0u);
  EXPECT_EQ(p.w(20), 1u);
}

TEST_F(IopTest, DeliveryWaitsForTheGuestHandshake) {
  send(Bytes(16).set(8, SIF_CMD_INIT));
  send(Bytes(16).set(8, SIF_CMD_INIT));
  // No receive address yet: nothing moves.
  sif_deliver_packet();
  EXPECT_EQ(dmac_pending.load(), 0u);
  EXPECT_EQ(sif_queue_size(), 2u);

  set_receive(EE_RECV);
  put_u8(EE_RECV, 0);
  sif_deliver_packet();
  EXPECT_EQ(dmac_pending.load(), SIF0_DMAC_BIT);
  EXPECT_EQ(get_u8(EE_RECV), 24);
  EXPECT_EQ(sif_queue_size(), 1u);

  sif_deliver_packet();  // status bit still set and first byte not cleared
  EXPECT_EQ(sif_queue_size(), 1u);
  dmac_pending = 0;
  sif_deliver_packet();  // first byte still 24
  EXPECT_EQ(sif_queue_size(), 1u);
  EXPECT_EQ(dmac_pending.load(), 0u);
  put_u8(EE_RECV, 0);
  dmac_pending = SIF0_DMAC_BIT;
  sif_deliver_packet();  // status bit still set
  EXPECT_EQ(sif_queue_size(), 1u);
  dmac_pending = 0;
  sif_deliver_packet();  // both cleared: the next packet moves
  EXPECT_EQ(sif_queue_size(), 0u);
  EXPECT_EQ(get_u8(EE_RECV), 24);
}

TEST_F(IopTest, DeliveryToAnUnmappedReceiveAddressWaits) {
  set_receive(0x10000000);  // hardware registers: no memory
  send(Bytes(16).set(8, SIF_CMD_INIT));
  sif_deliver_packet();
  EXPECT_EQ(sif_queue_size(), 1u);
  EXPECT_EQ(dmac_pending.load(), 0u);
}

TEST_F(IopTest, PacketsAreDeliveredInOrderOnePerPass) {
  set_receive(EE_RECV);
  for (u32 i = 0; i < 5; ++i) sif_queue_packet(100 + i, nullptr, 0, 0, nullptr, 0);
  for (u32 i = 0; i < 5; ++i) {
    Bytes p = receive();
    ASSERT_EQ(p.b.size(), 16u);
    EXPECT_EQ(p.w(8), 100 + i);
    EXPECT_EQ(sif_queue_size(), 4 - i);
  }
  EXPECT_TRUE(receive().b.empty());
}

TEST_F(IopTest, QueuedPacketLayoutAndExtraData) {
  set_receive(EE_RECV);
  loop_budget = LOOP_BUDGET_RELOAD;
  std::vector<u8> payload = pattern(200);
  std::vector<u8> extra = pattern(40, 9);
  sif_queue_packet2(0x77, 5, payload.data(), 200, 0x300000, extra.data(), 40);
  EXPECT_EQ(loop_budget.load(), 0);  // asks for the event pump
  for (u32 i = 0; i < 40; ++i) EXPECT_EQ(get_u8(0x300000 + i), extra[i]);  // before delivery
  Bytes p = receive();
  ASSERT_EQ(p.b.size(), 128u);  // payload cut to 112 bytes
  EXPECT_EQ(p.b[0], 128);
  EXPECT_EQ(p.w(0) >> 8, 40u);
  EXPECT_EQ(p.w(4), 0x300000u);
  EXPECT_EQ(p.w(8), 0x77u);
  EXPECT_EQ(p.w(12), 5u);
  for (u32 i = 0; i < 112; ++i) EXPECT_EQ(p.b[16 + i], payload[i]);
  // A short packet is rounded up to 16 bytes with zeros.
  sif_queue_packet(0x78, payload.data(), 3, 0, nullptr, 0);
  for (u32 i = 0; i < 48; ++i) put_u8(EE_RECV + i, 0xff);
  Bytes q = receive();
  ASSERT_EQ(q.b.size(), 32u);
  EXPECT_EQ(q.b[0], 19);
  EXPECT_EQ(q.b[19], 0);
  EXPECT_EQ(get_u8(EE_RECV + 32), 0xff);  // nothing past the rounded size
}

TEST_F(IopTest, QueueHolds255PacketsAndDropsTheNext) {
  for (u32 i = 0; i < 255; ++i) sif_queue_packet(i, nullptr, 0, 0, nullptr, 0);
  EXPECT_EQ(sif_queue_size(), 255u);
  testing::internal::CaptureStderr();
  sif_queue_packet(999, nullptr, 0, 0, nullptr, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[iop] EE packet queue overflow\n");
  EXPECT_EQ(sif_queue_size(), 255u);
  set_receive(EE_RECV);
  for (u32 i = 0; i < 255; ++i) ASSERT_EQ(receive().w(8), i);
  EXPECT_TRUE(receive().b.empty());
}

TEST_F(IopTest, BindIsAnsweredFromTheServerTable) {
  set_receive(EE_RECV);
  testing::internal::CaptureStderr();
  send(Bytes(48).set(8, SIF_CMD_RPC_BIND).set(16, 0x11111111).set(28, 0x44444444).set(32, 0xff04));
  Bytes end = receive();
  Bound again = bind(0xff04);
  Bound unknown = bind(0x12345);
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_EQ(end.b.size(), 48u);
  EXPECT_EQ(end.b[0], 48);
  EXPECT_EQ(end.w(8), SIF_CMD_RPC_END);
  EXPECT_EQ(end.w(16), 0x11111111u);  // request words +16..+31 echoed
  EXPECT_EQ(end.w(28), 0x44444444u);
  EXPECT_EQ(end.w(32), SIF_CMD_RPC_BIND);
  EXPECT_EQ(end.w(36), 0x100000u);
  EXPECT_EQ(end.w(40), 0x100040u);
  EXPECT_EQ(end.w(44), 0x100040u);
  EXPECT_EQ(again.server, 0x100000u);
  EXPECT_EQ(again.buffer, 0x100040u);
  EXPECT_EQ(unknown.server, 0x140040u);
  EXPECT_EQ(count_of(log, "[iop] bind sid 0x0000ff04 -> KvIOP\n"), 1u);
  EXPECT_EQ(count_of(log, "[iop] bind sid 0x00012345 -> UNKNOWN (stub: replies zeros)\n"), 1u);
}

TEST_F(IopTest, The65thServerIsBoundToNothing) {
  set_receive(EE_RECV);
  testing::internal::CaptureStderr();
  for (u32 i = 0; i < 64; ++i) EXPECT_NE(bind(0x9000 + i).server, 0u);
  Bound extra = bind(0x9999);
  Bound old = bind(0x9000);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(extra.server, 0u);
  EXPECT_EQ(extra.buffer, 0u);
  EXPECT_EQ(old.server, 0x100000u);
}

TEST_F(IopTest, CallToAServerWithoutEmulationRepliesZeros) {
  set_receive(EE_RECV);
  testing::internal::CaptureStderr();
  Bound s = bind(0x4242);
  Bytes reply = rpc(s, 7, words({1, 2, 3}), 24);
  for (int i = 1; i < 61; ++i) rpc(s, 7, {}, 4);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(reply.b, std::vector<u8>(24, 0));
  EXPECT_EQ(count_of(log, "[iop] stub call sid=00004242 fn=7 send=12 recv=24 ->000e0000\n"), 1u);
  EXPECT_EQ(count_of(log, "[iop] stub call"), 60u);  // the 61st call is silent
}

TEST_F(IopTest, CallToAnUnknownServerAddressStillEnds) {
  set_receive(EE_RECV);
  testing::internal::CaptureStderr();
  Bytes reply = rpc(Bound{0x777000, 0}, 1, {}, 8);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[iop] call to unknown server 00777000\n");
  EXPECT_EQ(reply.b, std::vector<u8>(8, 0xaa));  // nothing written
}

TEST_F(IopTest, OtherDataCopiesIopRamToTheEe) {
  set_receive(EE_RECV);
  to_iop(0x500000, pattern(32));
  send(Bytes(48).set(8, SIF_CMD_RPC_DATA).set(32, 0x500000).set(36, 0x300000).set(40, 32));
  Bytes end = receive();
  EXPECT_EQ(end.w(32), SIF_CMD_RPC_DATA);
  EXPECT_EQ(end.w(36), 0u);
  EXPECT_EQ(end.w(40), 0u);
  for (u32 i = 0; i < 32; ++i) EXPECT_EQ(get_u8(0x300000 + i), pattern(32)[i]);
  // A size reaching past the end of IOP RAM is cut there.
  iop_ram_ptr(0xfffffc)[0] = 0x99;
  send(Bytes(48).set(8, SIF_CMD_RPC_DATA).set(32, 0xfffffc).set(36, 0x310000).set(40, 0x10000));
  EXPECT_EQ(get_u8(0x310000), 0x99);
  EXPECT_EQ(get_u8(0x310004), 0);
}

TEST_F(IopTest, ResetAndUnknownCommandsOnlyLog) {
  set_receive(EE_RECV);
  Bytes reset(128);
  reset.set(8, SIF_CMD_RESET);
  std::string text(100, 'r');
  std::copy(text.begin(), text.end(), reset.b.begin() + 24);
  testing::internal::CaptureStderr();
  send(reset);
  send(Bytes(16).set(8, 0x80000001));
  send(Bytes(16).set(8, 0x1234));
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "[iop] reset: \"" + std::string(80, 'r') + "\"\n[iop] unhandled SIF command 00001234\n");
  EXPECT_EQ(sif_queue_size(), 0u);
}

TEST_F(IopTest, EeCopiesSkipBytesWithoutMemory) {
  std::vector<u8> data = pattern(64);
  // The last 16 bytes of RAM, then hardware registers: only the first 16 bytes land.
  sif_ee_write(RAM_SIZE - 16, data.data(), 64);
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(get_u8(RAM_SIZE - 16 + i), data[i]);
  std::vector<u8> back(64, 0xcc);
  sif_ee_read(back.data(), RAM_SIZE - 16, 64);
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(back[i], data[i]);
  for (u32 i = 16; i < 64; ++i) EXPECT_EQ(back[i], 0);
  // The scratchpad wraps, byte by byte as the EE maps it.
  sif_ee_write(0x70003ff8, data.data(), 16);
  EXPECT_EQ(get_u8(0x70000000), data[8]);
}

}  // namespace

// An EE address in the page at address 0, through any view of RAM (the kernel segment's too), is
// no one's memory: the transfers a packet or a request names there write nothing and read zeros,
// each refused whole with one line, and the rest goes on.
TEST_F(IopTest, TransfersIntoThePageAtAddressZeroAreRefused) {
  set_receive(EE_RECV);
  const Bound file_server = bind(FILEIO_SERVER_ID);
  to_iop(0x500000, pattern(32));
  put_bytes(0x400, pattern(16, 9));  // the test's own bytes, which a read must not take
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* line;
  } cases[] = {
      {"other data to EE 0",
       [&] {
         send(Bytes(48).set(8, SIF_CMD_RPC_DATA).set(32, 0x500000).set(36, 0).set(40, 32));
         EXPECT_EQ(receive().w(32), SIF_CMD_RPC_DATA);  // the end still comes
       },
       "[iop] SIF write of 32 bytes at EE address 00000000 refused: the page at address 0\n"},
      {"a Bink read into EE 0",
       [&] { bink_iop_command(Bytes(32).set(12, 0).set(16, 0).set(20, 0).b.data()); },
       "[iop] SIF write of 4096 bytes at EE address 00000000 refused: the page at address 0\n"},
      {"SIF DMA from EE 0x400",
       [&] {
         std::memset(iop_ram_ptr(0x510000), 0xcc, 16);
         dma(0x400, 0x510000, 16);
         for (u32 i = 0; i < 16; ++i) EXPECT_EQ(iop_ram_ptr(0x510000)[i], 0) << i;
       },
       "[iop] SIF read of 16 bytes at EE address 00000400 refused: the page at address 0\n"},
      {"SIF DMA from the end of the address space on into EE 0",
       [&] {
         std::memset(iop_ram_ptr(0x520000), 0xcc, 48);
         dma(0xfffffff0, 0x520000, 48);
         for (u32 i = 0; i < 48; ++i) EXPECT_EQ(iop_ram_ptr(0x520000)[i], 0) << i;
       },
       "[iop] SIF read of 48 bytes at EE address fffffff0 refused: the page at address 0\n"},
      {"other data to the uncached view of 0x140",
       [&] {
         send(Bytes(48).set(8, SIF_CMD_RPC_DATA).set(32, 0x500000).set(36, 0x30000140).set(40, 32));
         EXPECT_EQ(receive().w(32), SIF_CMD_RPC_DATA);
       },
       "[iop] SIF write of 32 bytes at EE address 30000140 refused: the page at address 0\n"},
      {"an RPC answer into the uncached view of 0x240",
       [&] {
         // A seek of no file: its answer is the error and the server's word that it answered.
         to_iop(file_server.buffer, words({99, 0, 0, 0}));
         send(Bytes(64).set(8, SIF_CMD_RPC_CALL).set(32, FILEIO_LSEEK).set(36, 16)
                  .set(40, 0x30000240).set(44, 8).set(52, file_server.server));
         EXPECT_EQ(receive().w(32), SIF_CMD_RPC_CALL);  // the call still ends
       },
       "[iop] SIF write of 8 bytes at EE address 30000240 refused: the page at address 0\n"},
      {"SIF DMA from the uncached view of 0x400",
       [&] {
         std::memset(iop_ram_ptr(0x530000), 0xcc, 16);
         dma(0x20000400, 0x530000, 16);
         for (u32 i = 0; i < 16; ++i) EXPECT_EQ(iop_ram_ptr(0x530000)[i], 0) << i;
       },
       "[iop] SIF read of 16 bytes at EE address 20000400 refused: the page at address 0\n"},
      {"SIF DMA from the end of a 32 MiB window on into the uncached view",
       [&] {
         dma(0x2ffffff0, 0x540000, 32);
       },
       "[iop] SIF read of 32 bytes at EE address 2ffffff0 refused: the page at address 0\n"},
      {"SIF DMA from the kernel segment's view of 0x400",
       [&] {
         std::memset(iop_ram_ptr(0x550000), 0xcc, 16);
         dma(0x80000400, 0x550000, 16);
         for (u32 i = 0; i < 16; ++i) EXPECT_EQ(iop_ram_ptr(0x550000)[i], 0) << i;
       },
       "[iop] SIF read of 16 bytes at EE address 80000400 refused: the page at address 0\n"},
      {"SIF DMA from the kernel segment's view of 0xf00, above the page",
       [&] {
         put_bytes(0xf00, pattern(16, 5));
         dma(0xa0000f00, 0x550000, 16);
         EXPECT_EQ(std::vector<u8>(iop_ram_ptr(0x550000), iop_ram_ptr(0x550010)), pattern(16, 5));
       },
       ""},
      {"other data to the uncached view of 0xf00, above the page",
       [&] {
         send(Bytes(48).set(8, SIF_CMD_RPC_DATA).set(32, 0x500000).set(36, 0x20000f00).set(40, 32));
         EXPECT_EQ(receive().w(32), SIF_CMD_RPC_DATA);
         for (u32 i = 0; i < 32; ++i) EXPECT_EQ(get_u8(0xf00 + i), pattern(32)[i]) << i;
       },
       ""},
      // Last: packets wait for a receive buffer from here on.
      {"a receive buffer in the uncached view of the page",
       [&] {
         set_receive(0x30000000);
         send(Bytes(16).set(8, SIF_CMD_INIT));
         EXPECT_EQ(receive().b.size(), 0u);  // nothing delivered
         EXPECT_EQ(sif_queue_size(), 1u);    // the answer waits
       },
       "[iop] SIF receive buffer of 128 bytes at EE address 30000000 refused: the page at address 0\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    while (!receive().b.empty()) continue;  // what the cases before queued
    testing::internal::CaptureStderr();
    k.run();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), k.line);
    const std::vector<u8> own = pattern(16, 9);
    for (u32 a = 0; a < NULL_PAGE_END; ++a)
      ASSERT_EQ(get_u8(a), a >= 0x400 && a < 0x410 ? own[a - 0x400] : 0) << a;
  }
}
