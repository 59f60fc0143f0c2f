/*
 * Calls guest library routines by address through ps2_call, the way guest code reaches them, with
 * arguments in consecutive registers from R_A0. A table first compares the whole of v0 for
 * routines with a plain answer. A scripted sequence then checks guest memory after routines that
 * change records, and most of its steps build on what the step before left in the same record.
 * Last come two lists of addresses that answer -1 or 1. One context and one guest memory serve the
 * whole run, so reordering steps can change results.
 */
#include "tests/guest/oslib/oslib_test_support.h"

namespace oslib_entries_test {

using namespace guest;

using OslibEntries = oslib_test::OslibTest;

// Every routine of these libraries answers through ps2_call at each of its entries.
TEST_F(OslibEntries, EveryEntryAnswersThroughPs2Call) {
  // The day steps further down move the record between 15 and 16, below each length here, so no
  // month boundary is crossed.
  put_bytes(OS_MONTH_DAYS, {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31});
  // All ten words hold the same channel address, so the lookup of index 3 in the table below
  // yields 0x1000b000.
  for (u32 i = 0; i < 10; ++i) put_u32(DMA_CHANNEL_BLOCKS + 4 * i, 0x1000b000);
  const u32 R = 0x100000, C = 0x101000, B = 0x102000;
  // The fields are BCD: 0x30 stands for 30 and 0x15 for 15.
  put_bytes(R, {0, 0, 0x30, 0x10, 0, 0x15, 0x06, 0x10});
  // Entries with a plain answer: address, arguments (a0..t1), v0 expected.
  struct Entry { u32 address; std::vector<u64> args; u64 want; };
  // Rows run in this order on shared state. Wants are full 64-bit values: -1 is ~0ull, and
  // 0x70000010 becomes 0x80000010 with its sign bit spread through the upper half.
  const Entry entries[] = {
      {0x102188, {}, OS_SYSVER_TEXT}, {0x1021f8, {}, 0}, {0x102238, {}, 0}, {0x1022b8, {}, 0},
      {0x1022f8, {}, 0}, {0x102338, {}, 540}, {0x102388, {}, 0}, {0x1023f0, {}, 0},
      {0x102458, {}, 0}, {0x1024c0, {42}, 0x42}, {0x1024f0, {0x42}, 42},
      {0x1080c0, {}, GS_DISPLAY_PARAMS}, {0x108538, {}, 0x7f00}, {0x1084f8, {0xff00}, 0x7f00},
      {0x108598, {}, 0x7f00}, {0x108558, {0xff00}, 0x7f00}, {0x1080d0, {}, ~0ull},
      {0x1086b0, {0x70000010}, 0xffffffff80000010ull}, {0x108710, {3}, 0x1000b000},
      {0x108ce0, {0x1000b000, 1}, 0}, {0x108d18, {0x1000b000, 0, 1, 0}, 0},
      {0x108de8, {0x1000b000, 0}, 0}, {0x108d50, {0x1000b000}, 0}, {0x108a28, {0}, 0},
      {0x108e10, {C}, 0}, {0x1089f0, {B}, B}, {0x108818, {B}, 0}, {0x108738, {0}, 0},
      {0x10a7f8, {256}, TTY_RING}, {0x10ac80, {}, 1}, {0x10aa38, {B, 0}, 0},
      {0x10abb0, {B, 4}, 0}, {0x10a5c0, {0x210, 0, 0}, 0}, {0x10a608, {0}, 0},
      {0x10a630, {0, 0}, 0}, {0x10a660, {0}, 0}, {0x10a688, {0, 0, 0}, 0}, {0x10a6b8, {0}, 0},
      {0x10a6e0, {0, B, 0}, 0}, {0x10a718, {0, B, 0}, 0}, {0x10a750, {0, 0}, 0},
      {0x10a780, {0}, 0}, {0x10a7a8, {0}, 0}, {0x1098a8, {3, B, 1}, ~0ull},
      {0x109928, {1, B, 1}, ~0ull}, {0x1099e0, {0}, 0}, {0x109a98, {0, B}, 0},
      {0x109ab8, {2, 9}, 0}, {0x1099a0, {}, ~0ull}, {0x109ae0, {}, ~0ull}, {0x109b08, {}, ~0ull},
  };
  put_string(B, "");
  for (const Entry& e : entries) {
    // Registers a row does not list keep whatever earlier calls left there.
    for (size_t i = 0; i < e.args.size(); ++i) reg_set_u64(ctx, R_A0 + int(i), e.args[i]);
    ps2_call(ctx, e.address);
    EXPECT_EQ(reg_u64(ctx, R_V0), e.want) << std::hex << e.address;
  }
  // Entries that act on records: each leaves a visible effect.
  auto run = [&](u32 address, std::vector<u64> args) {
    for (size_t i = 0; i < args.size(); ++i) reg_set_u64(ctx, R_A0 + int(i), args[i]);
    ps2_call(ctx, address);
  };
  // BCD to binary, 0x30 to 30; the four steps after it count in binary and need this first.
  run(0x102510, {R});
  EXPECT_EQ(get_u8(R + 2), 30);
  run(0x1025e0, {R});
  EXPECT_EQ(get_u8(R + 5), 16);
  run(0x102698, {R});
  EXPECT_EQ(get_u8(R + 5), 15);
  run(0x102740, {R});
  EXPECT_EQ(get_u8(R + 3), 11);
  run(0x102770, {R});
  EXPECT_EQ(get_u8(R + 3), 10);
  // Back to BCD, 30 to 0x30, which the remaining clock steps expect.
  run(0x102578, {R});
  EXPECT_EQ(get_u8(R + 2), 0x30);
  run(0x102798, {R, 1});
  EXPECT_EQ(get_u8(R + 2), 0x31);
  // The BCD value 0x10 drops by nine to 0x01.
  run(0x102828, {R});
  EXPECT_EQ(get_u8(R + 3), 0x01);
  run(0x102830, {R});
  EXPECT_EQ(get_u8(R + 3), 0x01);
  put_u8(B, 7);
  run(0x102298, {B});
  EXPECT_EQ(get_u8(OS_CONFIG_CACHE), 7);
  run(0x107f30, {0, 1, 2, 1});
  EXPECT_EQ(get_u16(GS_DISPLAY_PARAMS + GDP_VIDEO_MODE), 2);
  // Six arguments, so the last one lands in t1.
  run(0x108180, {B, 0, 640, 224, 0, 0});
  EXPECT_EQ(get_u64(B), 0x66u);
  run(0x108e00, {C, B});
  EXPECT_EQ(get_u32(C + DPC_START), B);
  run(0x108e78, {C, 0x11});
  run(0x108e90, {C, 0x22});
  EXPECT_EQ(get_u32(B + 4), 0x22u);
  // Two words were appended from B, ending at B + 8; closing the chain moves the cursor in C's
  // first word to the next 16-byte boundary, B + 16.
  run(0x108e20, {C});
  EXPECT_EQ(get_u32(C), B + 16);
  run(0x1086d8, {B, 4});
  EXPECT_EQ(get_u32(B), 0u);
  put_u32(0x1000b000 + DCH_CHCR, 0);
  for (u32 a : {0x108a40u, 0x108aa8u, 0x108b20u, 0x108b98u, 0x108be0u, 0x108c60u}) {
    // Without this reset, bit 0x100 set by the previous entry would satisfy the check for this
    // one.
    put_u32(0x1000b000 + DCH_CHCR, 0);
    put_u32(D_CTRL, 0);
    run(a, {0x1000b000, B, 1});
    EXPECT_NE(get_u32(0x1000b000 + DCH_CHCR) & 0x100, 0u) << std::hex << a;
  }
  // The loop leaves bit 0x100 set; the next two calls get a channel that is not running and only
  // have to return.
  put_u32(0x1000b000 + DCH_CHCR, 0);
  run(0x1085b8, {0x1000b000});
  run(0x108628, {0x1000b000, 0, 0});
  run(0x10a820, {TTY_RING});
  EXPECT_EQ(get_u32(TTY_RING + RING_COUNT), 1u);
  run(0x10a860, {TTY_RING});
  EXPECT_EQ(get_u32(TTY_RING + RING_COUNT), 0u);
  run(0x10a8a0, {0, 0, TTY_CHANNEL});
  put_u32(DECI2_LINE_COUNT, 0);
  run(0x10ad78, {'q'});
  EXPECT_EQ(get_u32(DECI2_LINE_COUNT), 1u);
  run(0x10ad40, {'x'});
  run(0x10ae28, {'x'});
  put_string(B, "");
  run(0x10a7d0, {B});
  // Planted as open so that the reset to 0 is visible.
  put_u32(OS_TTY_OPEN_FLAG, 1);
  run(0x109760, {});
  EXPECT_EQ(get_u32(OS_TTY_OPEN_FLAG), 0u);
  // The shared two-instruction bodies.
  const u32 minus_one[] = {
      0x1099c8, 0x1099d0, 0x1099d8, 0x128ca0, 0x128cb0, 0x128cc0, 0x128cd0, 0x12ea50, 0x12ea60,
      0x12ea70, 0x1305b0, 0x131980, 0x131b00, 0x131b10, 0x134220, 0x134260, 0x134b70, 0x135660,
      0x135670, 0x135680, 0x1356a0, 0x1356e0, 0x135700, 0x135740, 0x135760, 0x135770, 0x135780,
      0x1357a0, 0x1357b0, 0x1357c0, 0x1357e0, 0x1359c0, 0x1359e0, 0x1359f0, 0x135a00, 0x135a20,
      0x135a30, 0x135a40, 0x135a60, 0x136220, 0x1362c0, 0x136310, 0x136320, 0x136330, 0x177570,
      0x17ad40, 0x1c2a70, 0x1c2a80, 0x240280, 0x294140, 0x294a90, 0x294b30, 0x297c30, 0x2986c0,
      0x2992a0, 0x299714, 0x299810, 0x299820, 0x299830, 0x29b370, 0x29dc10, 0x29dc20, 0x29dc30,
      0x2a1ec0, 0x2a2570, 0x2a2e10, 0x2a2ee0, 0x2a3830, 0x2a3840, 0x2a3850, 0x2a3b00, 0x2a3b10,
      0x2aa260, 0x2aa270, 0x2aa280, 0x2aa2a0, 0x2aa300, 0x2acf20, 0x2ad230, 0x2adf90, 0x2adfa0,
      0x2adfb0, 0x2ae960, 0x2aea10, 0x2b2030, 0x2bb650, 0x2bb660, 0x2bb670, 0x2bc500, 0x2bdc40,
      0x2bdc50, 0x2bdc60, 0x2bdd40, 0x2bdd50, 0x2bdd60, 0x2bdd80, 0x2bdd90, 0x2bdda0, 0x2bfb70,
      0x2bfb80, 0x2caae0, 0x2d8b00, 0x2d8ca0, 0x2d8cb0, 0x2da9e0, 0x2da9f0, 0x2dab50, 0x2dabf0,
      0x2e1d30, 0x2e1d40, 0x2e1d50};
  const u32 one[] = {0x109a90, 0x109ab0, 0x127ec0, 0x127ed0, 0x131730, 0x1496e0, 0x19fde0,
                     0x1a11c0, 0x1bbc20, 0x1c34a0, 0x1c3ed0, 0x1c6fb0, 0x1cee80, 0x1e19c0,
                     0x220280, 0x2443d0, 0x2463c0, 0x246480, 0x2464a0, 0x2465c0, 0x2465d0,
                     0x24f490, 0x24fdd0, 0x2611c0, 0x28fa80, 0x2ac060, 0x2e0820, 0x2e2160,
                     0x2e2170};
  // Pins the list sizes, so an address dropped by accident fails here.
  EXPECT_EQ(std::size(minus_one), 111u);
  EXPECT_EQ(std::size(one), 29u);
  for (u32 a : minus_one) EXPECT_EQ(call<s32>(a), -1) << std::hex << a;
  for (u32 a : one) EXPECT_EQ(call<s32>(a), 1) << std::hex << a;
}

}  // namespace oslib_entries_test
