/*
 * Drives the IOP heap and module loader servers by RPC and checks replies, log text and the state
 * a load leaves behind. A load from a buffer looks for a marker in the image in IOP RAM; a hit
 * takes the Bink command id from the argument text and queues a packet ahead of the call's end,
 * which rpc() collects in side_packets. That id then decides which SIF command goes to the Bink
 * module.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/runtime/iop/iop_fixture.h"

namespace {

using namespace iop_test;

class IopHeapTest : public IopTest {
 protected:
  void SetUp() override {
    IopTest::SetUp();
    set_receive(EE_RECV);
    heap = bind(0x80000003);
    loader = bind(0x80000006);
  }

  // A function-6 request: image address, argument text.
  std::vector<u8> load_request(u32 image, const std::string& args) {
    // Address at 0, text length at 4, file name at 8, text at 260. The last 64 bytes start zeroed,
    // which terminates shorter text; longer text would not fit.
    Bytes req(260 + 64);
    req.set(0, image).set(4, u32(args.size()));
    std::memcpy(req.b.data() + 8, "host0:bink.irx", 14);
    std::memcpy(req.b.data() + 260, args.data(), args.size());
    return req.b;
  }

  void plant_marker(u32 iop_address) { std::memcpy(iop_ram_ptr(iop_address), "RAD_IOP_SIDE", 12); }

  Bound heap, loader;
};

TEST_F(IopHeapTest, HeapAllocatesFromIopRam) {
  // Asking for 0 bytes reads the cursor without moving it.
  u32 cursor = iop_ram_alloc(0);  // where the next allocation starts
  Bytes reply = rpc(heap, 1, words({1000}), 16);
  EXPECT_EQ(reply.w(0), cursor);
  EXPECT_EQ(reply.w(4), 0xaaaaaaaau);  // reply cut to one word
  // The 1000 bytes allocated before take up 1024.
  EXPECT_EQ(rpc(heap, 1, words({64}), 16).w(0), cursor + 1024);
}

TEST_F(IopHeapTest, HeapFunctionsWithoutEffect) {
  testing::internal::CaptureStderr();
  Bytes freed = rpc(heap, 2, words({0x100000}), 4);
  std::vector<u8> load = words({0});
  const char name[] = "host0:heap.bin";
  load.insert(load.end(), name, name + sizeof name);
  Bytes loaded = rpc(heap, 3, load, 4);
  Bytes other = rpc(heap, 9, {}, 4);
  // The exact match also shows that function 2 logs nothing.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[iop] LoadIopHeap(\"host0:heap.bin\") not implemented\n[iop] heap fn 9\n");
  EXPECT_EQ(freed.w(0), 0u);
  EXPECT_EQ(loaded.w(0), 0u);
  EXPECT_EQ(other.w(0), 0u);
}

TEST_F(IopHeapTest, LoaderVersionAndModuleIds) {
  Bytes version = rpc(loader, 255, {}, 8);
  EXPECT_EQ(version.w(0), 0x30303033u);
  EXPECT_EQ(version.w(4), 0xaaaaaaaau);

  std::vector<u8> by_name(8 + 64, 0);
  std::memcpy(by_name.data() + 8, "rom0:SIO2MAN", 12);
  testing::internal::CaptureStderr();
  Bytes first = rpc(loader, 0, by_name, 16);
  Bytes second = rpc(loader, 0, by_name, 16);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[iop] loadfile fn=0 \"rom0:SIO2MAN\"\n[iop] loadfile fn=0 \"rom0:SIO2MAN\"\n");
  EXPECT_EQ(first.w(0), 10u);
  EXPECT_EQ(first.w(4), 0u);
  EXPECT_EQ(first.w(8), 0xaaaaaaaau);  // reply cut to two words
  EXPECT_EQ(second.w(0), 11u);
}

TEST_F(IopHeapTest, LoadFromBufferWithoutMarker) {
  testing::internal::CaptureStderr();
  Bytes reply = rpc(loader, 6, load_request(0x600000, "x"), 8);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(reply.w(0), 10u);
  EXPECT_TRUE(side_packets.empty());
  // Searching back from position 0 matches only at the start of the log. The third word is "host",
  // the name's first four bytes, read little-endian.
  EXPECT_EQ(log.rfind("[iop] loadfile buffer @00600000 req: 00600000 00000001 74736f68", 0), 0u)
      << log;
  EXPECT_NE(log.find(" | args@260: 00000078 00000000 \"x\"\n"), std::string::npos) << log;
  EXPECT_EQ(bink_command_id, 11u);
  EXPECT_EQ(sif_queue_size(), 0u);
}

TEST_F(IopHeapTest, BinkModuleSetsItsCommandId) {
  // A marker at 0x1ff4 would end exactly at 0x2000 and is still not found: the last start offset
  // that counts is 0x1ff3.
  struct Case {
    u32 marker_offset;
    std::string args;
    bool found;
    u32 command_id;
  } cases[] = {
      {0, "12", true, 12},       {0x100, "", true, 11},  // no argument text
      {0x1ff3, "7 x", true, 7},                          // last offset searched
      {0x1ff4, "12", false, 11},                         // beyond the first 8 KiB
      {0x40, "abc", true, 11},                           // no digit first
  };
  for (const Case& c : cases) {
    // Puts the command id back to 11 and the next module id to 10; without it the fourth case
    // would still see the 7 set by the third. The receive buffer and the bind are then set up
    // anew.
    iop_init();
    set_receive(EE_RECV);
    loader = bind(0x80000006);
    u32 image = 0x700000;
    // The cases share one image address, so an earlier marker must not stay in the searched range.
    std::memset(iop_ram_ptr(image), 0, 0x3000);
    plant_marker(image + c.marker_offset);
    testing::internal::CaptureStderr();
    Bytes reply = rpc(loader, 6, load_request(image, c.args), 8);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reply.w(0), 10u);
    EXPECT_EQ(log.find(" = Bink RAD_IOP_SIDE req:") != std::string::npos, c.found) << log;
    EXPECT_EQ(bink_command_id, c.command_id) << c.marker_offset;
    if (c.found) {
      ASSERT_EQ(side_packets.size(), 1u);
      const Bytes& p = side_packets[0];
      ASSERT_EQ(p.b.size(), 16u);
      EXPECT_EQ(p.w(8), c.command_id);
      EXPECT_EQ(p.w(12), 3u);
    } else {
      EXPECT_TRUE(side_packets.empty());
    }
  }
}

TEST_F(IopHeapTest, MarkerSearchStopsAtTheEndOfIopRam) {
  plant_marker(IOP_RAM_SIZE - 12);
  testing::internal::CaptureStderr();
  // The image starts 0x100 bytes before the end of RAM, so the marker lies at offset 0xf4 and its
  // last byte is the last of RAM.
  rpc(loader, 6, load_request(IOP_RAM_SIZE - 0x100, "3"), 8);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(bink_command_id, 3u);
  testing::internal::CaptureStderr();
  rpc(loader, 6, load_request(IOP_RAM_SIZE - 8, "4"), 8);  // too little room for a marker
  testing::internal::GetCapturedStderr();
  // Still 3 from the first load: without a marker the argument "4" is not used.
  EXPECT_EQ(bink_command_id, 3u);
}

TEST_F(IopHeapTest, BinkCommandIdRoutesSifCommands) {
  plant_marker(0x700000);
  testing::internal::CaptureStderr();
  rpc(loader, 6, load_request(0x700000, "12"), 8);
  send(Bytes(16).set(8, 12));  // the Bink module's command: no "unhandled" line
  send(Bytes(16).set(8, 11));  // the default id is no longer special
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("unhandled SIF command 0000000c"), std::string::npos);
  EXPECT_NE(log.find("[iop] unhandled SIF command 0000000b\n"), std::string::npos);
}

}  // namespace
