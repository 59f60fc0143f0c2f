// Recorded GS register packets: the header, the counts and the patch table in memory, and the
// recorded writes as the run-time's GS receives them through DMA and VIF1.
#include <string>
#include <vector>

#include "guest/system/system.h"
#include "runtime/host/diag.h"
#include "tests/guest/system/display_test_support.h"

namespace reg_packet_test {

using namespace display_test;

constexpr u32 INIT = 0x1c1bb0, ADD = 0x1c1d90, PATCH = 0x1c1e10, SUBMIT = 0x1c1e40;
constexpr u32 P = 0x250000;  // the RegPacket
constexpr u32 HEAP_FREE = 0x399a64, HEAP_TOP = 0x399a6c;
constexpr u32 HEAP_TOP_END = 0x1000000;

class RegPackets : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    put_u32(HEAP_FREE, 0x100000);
    put_u32(HEAP_TOP, HEAP_TOP_END);
  }
  u32 buffer() { return get_u32(P + 0); }
  u16 immediate() { return get_u16(get_u32(P + 8)); }
  u16 nloop() { return get_u16(get_u32(P + 12)) & 0x7fff; }
  void add(u64 reg, u64 data, u32 mark = 0, s32 index = 0, u64 mask = 0) {
    call<u32>(ADD, P, reg, data, mark, index, mask);
  }
};

TEST_F(RegPackets, InitWritesTheHeaderFromTheHeapTop) {
  put_u32(P + 20, 0x5a5a5a5a);
  call<u32>(INIT, P, 8, 2);
  const u32 b = buffer();
  EXPECT_EQ(b, HEAP_TOP_END - 128);  // 8 quadwords, 128-byte aligned
  EXPECT_EQ(get_u32(P + 4), 8u);
  EXPECT_EQ(get_u32(P + 8), b + 12);
  EXPECT_EQ(get_u32(P + 12), b + 16);
  EXPECT_EQ(get_u32(P + 16), b + 32);
  EXPECT_EQ(get_u32(P + 20), b - 32);  // two patch entries below it
  EXPECT_EQ(get_u32(P + 24), 2u);
  EXPECT_EQ(get_u32(b + 0), 0u);
  EXPECT_EQ(get_u32(b + 4), 0u);
  EXPECT_EQ(get_u32(b + 8), 0u);
  EXPECT_EQ(get_u32(b + 12), 0x50000001u);  // DIRECT 1
  EXPECT_EQ(get_u64(b + 16), 0x1000000000008000ull);  // NLOOP 0, EOP, PACKED, NREG 1
  EXPECT_EQ(get_u64(b + 24), 0xeull);                 // A+D
  EXPECT_EQ(call<u64>(SUBMIT, P), ADD_BLOCK_RESULT);  // passed back whole
  ASSERT_EQ(calls_to(OP_ADD_BLOCK).size(), 1u);
  EXPECT_EQ(calls_to(OP_ADD_BLOCK)[0].a[0], VIF1_CONTEXT);
  EXPECT_EQ(calls_to(OP_ADD_BLOCK)[0].a[1], b);
  EXPECT_EQ(calls_to(OP_ADD_BLOCK)[0].a[2], 2u);

  // Without patch entries the table word is left alone.
  put_u32(P + 20, 0x5a5a5a5a);
  call<u32>(INIT, P, 4, 0);
  EXPECT_EQ(get_u32(P + 20), 0x5a5a5a5au);
  EXPECT_EQ(get_u32(P + 24), 0u);
}

// A heap with no room: the record gets no buffer and nothing is written through address 0.
TEST_F(RegPackets, InitWithoutRoomWritesNothingThroughNull) {
  for (u32 a = 0; a < 48; a += 4) put_u32(a, 0xdeadbeef);
  put_u32(HEAP_FREE, 64);
  call<u32>(INIT, P, 8, 2);
  EXPECT_EQ(buffer(), 0u);
  for (u32 a = 0; a < 48; a += 4) EXPECT_EQ(get_u32(a), 0xdeadbeefu) << a;
  for (u32 f : {8u, 12u, 16u, 20u, 24u}) EXPECT_EQ(get_u32(P + f), 0u) << f;
}

// A record left without a buffer (no room for it, or for the patch table its marked writes
// need) takes nothing: adding, patching and submitting write no byte and send no block, and it
// is reported once.
TEST_F(RegPackets, RecordWithoutBufferTakesNothing) {
  struct Case {
    u32 room;
    const char* why;
  } cases[] = {{64, "no room on the heap top for its buffer"},
               {128 + 16, "no room on the heap top for its patch table"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.room);
    host::diag_limits_reset();
    calls.clear();
    for (u32 a = 0; a < 256; a += 4) put_u32(a, 0xdeadbeef);
    put_u32(HEAP_FREE, k.room);
    put_u32(HEAP_TOP, HEAP_TOP_END);
    testing::internal::CaptureStderr();
    call<u32>(INIT, P, 8, 2);
    std::vector<u32> record;
    for (u32 f = 0; f < 28; f += 4) record.push_back(get_u32(P + f));
    add(0x47, 0x30000);
    add(0x4c, 0x0000000a00090100ull, 1, 1, 0x1ff);
    call<u32>(PATCH, P, 1, u64(0x0c0));
    EXPECT_EQ(call<u64>(SUBMIT, P), 0u);
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(buffer(), 0u);
    for (u32 a = 0; a < 256; a += 4) EXPECT_EQ(get_u32(a), 0xdeadbeefu) << a;
    for (u32 f = 0; f < 28; f += 4) EXPECT_EQ(get_u32(P + f), record[f / 4]) << f;
    EXPECT_TRUE(calls_to(OP_ADD_BLOCK).empty());
    EXPECT_EQ(lines, std::string("[regpkt] record at 00250000: ") + k.why +
                         ": it records and sends nothing\n");
  }
  // A record never given one is the same, and said once too.
  host::diag_limits_reset();
  for (u32 f = 0; f < 28; f += 4) put_u32(P + f, 0);
  testing::internal::CaptureStderr();
  add(0x47, 0x30000);
  call<u64>(SUBMIT, P);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[regpkt] record at 00250000: no buffer: it records and sends nothing\n");
  EXPECT_EQ(get_u32(0), 0xdeadbeefu);
  EXPECT_TRUE(calls_to(OP_ADD_BLOCK).empty());
}

TEST_F(RegPackets, AddsCountAndMarkPatchEntries) {
  call<u32>(INIT, P, 8, 2);
  const u32 b = buffer(), table = get_u32(P + 20);
  for (u32 a = table; a < table + 32; a += 4) put_u32(a, 0xeeeeeeee);
  add(0x47, 0x30000);
  EXPECT_EQ(get_u32(table), 0xeeeeeeeeu);  // mark 0: table untouched
  add(0x4c, 0x0000000a00090100ull, 1, 1, 0x1ff);
  add(0x18, 0x0000700000006c00ull);
  EXPECT_EQ(immediate(), 4);
  EXPECT_EQ(nloop(), 3);
  EXPECT_EQ(get_u16(b + 16) & 0x8000, 0x8000);  // EOP kept
  EXPECT_EQ(get_u32(P + 16), b + 80);
  EXPECT_EQ(get_u64(b + 32), 0x30000ull);
  EXPECT_EQ(get_u64(b + 40), 0x47ull);
  EXPECT_EQ(get_u64(b + 64), 0x0000700000006c00ull);
  EXPECT_EQ(get_u64(b + 72), 0x18ull);
  EXPECT_EQ(get_u32(table), 0xeeeeeeeeu);  // entry 0
  EXPECT_EQ(get_u32(table + 16), b + 48);  // entry 1: the data word's address and the mask
  EXPECT_EQ(get_u32(table + 20), 0xeeeeeeeeu);
  EXPECT_EQ(get_u64(table + 24), 0x1ffull);
  call<u64>(SUBMIT, P);
  EXPECT_EQ(calls_to(OP_ADD_BLOCK)[0].a[2], 5u);
}

// Writes stay inside the buffer's quadwords, marks and patches inside the patch table, and a
// patch of an entry no marked write filled writes nothing (it named address 0).
TEST_F(RegPackets, WritesAndPatchesStayInsideTheirTables) {
  call<u32>(INIT, P, 4, 2);  // the header and two writes
  const u32 b = buffer(), table = get_u32(P + 20);
  const auto get_bytes = [this](u32 at, u32 n) {
    std::vector<u8> v;
    for (u32 k = 0; k < n; ++k) v.push_back(get_u8(at + k));
    return v;
  };
  for (u32 a = b + 64; a < b + 128; a += 4) put_u32(a, 0x5a5a5a5a);
  for (u32 a = table - 16; a < table; a += 4) put_u32(a, 0x5a5a5a5a);
  const std::vector<u8> above = get_bytes(b + 64, 64), below = get_bytes(table - 16, 16);
  add(0x4c, 0x100, 1, 2, 0xff);  // marks past the table
  add(0x4c, 0x200, 1, -1, 0xff);
  add(0x18, 0x300);  // the buffer is full: dropped, marked or not
  add(0x4c, 0x400, 1, 0x7fffffff, 0xff);
  EXPECT_EQ(immediate(), 3);
  EXPECT_EQ(nloop(), 2);
  EXPECT_EQ(get_bytes(b + 64, 64), above);
  EXPECT_EQ(get_bytes(table - 16, 16), below);
  EXPECT_EQ(get_bytes(table, 32), std::vector<u8>(32, 0)) << "no entry marked";
  for (s32 index : {0, 1, 2, -1}) call<u32>(PATCH, P, index, u64(0xabcd));
  EXPECT_EQ(get_u64(b + 32), 0x100ull);
  EXPECT_EQ(get_u64(b + 48), 0x200ull);
  EXPECT_EQ(get_bytes(table - 16, 16), below);
  call<u64>(SUBMIT, P);
  EXPECT_EQ(calls_to(OP_ADD_BLOCK)[0].a[2], 4u);
}

TEST_F(RegPackets, PatchReplacesTheMaskedBitsAndKeepsTheValueWhole) {
  call<u32>(INIT, P, 8, 1);
  add(0x4c, 0xffff00000000c000ull, 1, 0, 0x3fff);
  const u32 word = buffer() + 32;
  call<u32>(PATCH, P, 0, u64(0x0123));
  EXPECT_EQ(get_u64(word), 0xffff00000000c123ull);
  call<u32>(PATCH, P, 0, u64(0x10000000001ull));  // bits outside the mask are set as well
  EXPECT_EQ(get_u64(word), 0xffff01000000c001ull);
}

TEST_F(RegPackets, RecordedWritesReachTheGsAndPatchesApplyToTheNextSend) {
  use_real_gs();
  call<u32>(INIT, P, 8, 2);
  add(GS_TEST_1, 0x30000);
  add(GS_FRAME_1, 0x00000000000a0100ull, 1, 0, 0x1ff);  // FBP in the low 9 bits
  add(GS_XYOFFSET_1, 0x0000700000006c00ull, 1, 1, 0xffff);
  call<u64>(SUBMIT, P);
  run_vif1_chain();
  EXPECT_EQ(gs.ctx[0].test, 0x30000ull);
  EXPECT_EQ(gs.ctx[0].frame, 0x00000000000a0100ull);
  EXPECT_EQ(gs.ctx[0].xyoffset, 0x0000700000006c00ull);

  call<u32>(PATCH, P, 0, u64(0x0c0));
  call<u32>(PATCH, P, 1, u64(0x1000));
  put_u32(VIF1_CONTEXT + CTX_WRITE, CHAIN);
  call<u64>(SUBMIT, P);
  run_vif1_chain();
  EXPECT_EQ(gs.ctx[0].frame, 0x00000000000a00c0ull);
  EXPECT_EQ(gs.ctx[0].xyoffset, 0x0000700000001000ull);
}

}  // namespace reg_packet_test

namespace reg_packet_test {

// Emptied, a record is as its init left it on the same blocks: the header, tag and cursor of an
// empty packet, no patch entry filled, and the quadwords its writes took and its entries' masks
// hold the heap's fill again; nothing past its quadwords or its table is written, and the next
// writes record from the start. A record without a buffer is left as it is.
TEST_F(RegPackets, EmptiedRecordIsAsItsInitLeftIt) {
  call<u32>(INIT, P, 4, 2);
  const u32 b = buffer(), table = get_u32(P + 20);
  for (u32 a = b + 32; a < b + 64; a += 4) put_u32(a, 0xbbbbbbbb);
  for (u32 a = table; a < table + 32; a += 4) put_u32(a, a % 16 == 0 ? 0 : 0xbbbbbbbb);
  for (u32 a = b + 64; a < b + 96; a += 4) put_u32(a, 0x5a5a5a5a);  // past its quadwords
  std::vector<u32> record, blocks;
  for (u32 f = 0; f < 28; f += 4) record.push_back(get_u32(P + f));
  for (u32 a = table; a < b + 96; a += 4) blocks.push_back(get_u32(a));
  add(0x4c, 0x100, 1, 1, 0xff);
  add(0x18, 0x200, 1, 0, 0x3f);  // its quadwords full
  ASSERT_EQ(nloop(), 2);
  guest::regpkt_empty(ctx, P);
  for (u32 f = 0; f < 28; f += 4) EXPECT_EQ(get_u32(P + f), record[f / 4]) << f;
  for (u32 a = table, k = 0; a < b + 96; a += 4, ++k) EXPECT_EQ(get_u32(a), blocks[k]) << a;
  add(0x47, 0x400, 1, 0, 0x7);
  EXPECT_EQ(immediate(), 2);
  EXPECT_EQ(nloop(), 1);
  EXPECT_EQ(get_u64(b + 32), 0x400ull);
  EXPECT_EQ(get_u32(table), b + 32);
  EXPECT_EQ(get_u32(table + 16), 0u);
  call<u64>(SUBMIT, P);
  EXPECT_EQ(calls_to(OP_ADD_BLOCK)[0].a[2], 3u);

  // A cursor past the record's quadwords is the end of what its writes took.
  put_u32(P + 16, b + 0x1000);
  guest::regpkt_empty(ctx, P);
  for (u32 a = b + 64; a < b + 96; a += 4) EXPECT_EQ(get_u32(a), 0x5a5a5a5au) << a;
  EXPECT_EQ(get_u32(P + 16), b + 32);

  for (u32 f = 0; f < 28; f += 4) put_u32(P + f, f == 16 ? 0x40 : 0);
  for (u32 a = 0; a < 256; a += 4) put_u32(a, 0xdeadbeef);
  guest::regpkt_empty(ctx, P);
  for (u32 f = 0; f < 28; f += 4) EXPECT_EQ(get_u32(P + f), f == 16 ? 0x40u : 0u) << f;
  for (u32 a = 0; a < 256; a += 4) EXPECT_EQ(get_u32(a), 0xdeadbeefu) << a;
}

}  // namespace reg_packet_test
