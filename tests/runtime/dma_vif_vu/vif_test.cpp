/*
 * Hand-built VIF command streams are fed to either unit, and the tests then read VU memory,
 * vif_state, the recorded GIF traffic or GS memory to see what the stream did. Two small helpers
 * pack the command words, and table-driven tests push their rows through one shape of stream. Many
 * streams end in a MARK, whose value arrives only if the command before it took exactly its own
 * data. State carries over from row to row within a test, so loops refill memory and clear the
 * mark before relying on them. The last test sends DIRECT data through the GIF link into the GS.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/core/memory.h"
#include "runtime/core/startup.h"
#include "runtime/core/state.h"
#include "tests/runtime/dma_vif_vu/dma_fixture.h"
#include "tests/runtime/gs/gs_fixture.h"

namespace test {
namespace {

using Vif = DmaTest;

// Filler for quadwords about to be unpacked. A lane that still reads this value afterwards was
// left alone, so no test datum may equal it.
constexpr u32 KEEP = 0xeeeeeeee;

// Packs an UNPACK code: the command byte on top, then NUM, then the flags and a 10-bit quadword
// address. unpack(3, 0, 1, 0) gives 0x6c010000, a V4-32 of one element. NUM is cut to 8 bits, so
// 256 is written as 0.
u32 unpack(u32 vn, u32 vl, u32 num, u32 addr, bool usn = false, bool flg = false, bool m = false) {
  return ((0x60u | (m ? 0x10u : 0) | (vn << 2) | vl) << 24) | ((num & 0xff) << 16) |
         (usn ? 1u << 14 : 0) | (flg ? 1u << 15 : 0) | (addr & 0x3ff);
}
// Packs any other code. Nothing is masked here: an imm above 0xffff or a num above 0xff would run
// into the field above it.
u32 code(u32 cmd, u32 imm = 0, u32 num = 0) { return (cmd << 24) | (num << 16) | imm; }

// Rounds up to whole words and pads with zero bytes, because the stream advances by words: the 6
// bytes of a V3-16 element become 2 words. The copy is skipped for an empty element, whose data
// pointer may be null.
std::vector<u32> words_of(const std::vector<u8>& bytes) {
  std::vector<u32> w((bytes.size() + 3) / 4, 0);
  if (!bytes.empty()) std::memcpy(w.data(), bytes.data(), bytes.size());
  return w;
}

// Writes VU data memory directly, past the VIF. The quadword index is not wrapped, so it must lie
// within the unit's memory.
void fill_qword(int unit, u32 qw, u32 v) {
  for (int j = 0; j < 4; ++j) std::memcpy(g_vu_data[unit] + 16 * qw + 4 * j, &v, 4);
}

// One element as it lies in the stream, in little-endian byte order, and the quadword it must
// become. KEEP in expect marks a lane the format does not write.
struct FormatCase {
  const char* name;
  u32 vn, vl;
  bool usn;
  std::vector<u8> element;
  Qword expect;
};

// Narrow elements are sign-extended unless usn is set: the bytes 01 80 are 0x8001 and arrive as
// 0xffff8001, or as 0x8001 with usn. V4-5 splits 16 bits into three 5-bit fields, each shifted
// left by 3, and a top bit that becomes 0x80. The three invalid formats take no data and write
// nothing, so their element is empty and the MARK follows the code directly.
const FormatCase FORMAT_CASES[] = {
    {"S-32", 0, 0, false, {0x78, 0x56, 0x34, 0x12}, {0x12345678, 0x12345678, 0x12345678, 0x12345678}},
    {"S-16", 0, 1, false, {0x01, 0x80}, {0xffff8001, 0xffff8001, 0xffff8001, 0xffff8001}},
    {"S-16 usn", 0, 1, true, {0x01, 0x80}, {0x8001, 0x8001, 0x8001, 0x8001}},
    {"S-8", 0, 2, false, {0x80}, {0xffffff80, 0xffffff80, 0xffffff80, 0xffffff80}},
    {"S-8 usn", 0, 2, true, {0x80}, {0x80, 0x80, 0x80, 0x80}},
    {"V2-32", 1, 0, false, {1, 0, 0, 0, 2, 0, 0, 0}, {1, 2, KEEP, KEEP}},
    {"V2-16", 1, 1, false, {0xff, 0xff, 2, 0}, {0xffffffff, 2, KEEP, KEEP}},
    {"V2-8", 1, 2, false, {0xfe, 3}, {0xfffffffe, 3, KEEP, KEEP}},
    {"V2-8 usn", 1, 2, true, {0xfe, 3}, {0xfe, 3, KEEP, KEEP}},
    {"V3-32", 2, 0, false, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, {1, 2, 3, KEEP}},
    {"V3-16", 2, 1, false, {1, 0, 0, 0x80, 3, 0}, {1, 0xffff8000, 3, KEEP}},
    {"V3-8", 2, 2, false, {1, 2, 0x81}, {1, 2, 0xffffff81, KEEP}},
    {"V4-32", 3, 0, false, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}, {1, 2, 3, 4}},
    {"V4-16", 3, 1, false, {0xff, 0xff, 1, 0, 2, 0, 0xff, 0x7f}, {0xffffffff, 1, 2, 0x7fff}},
    {"V4-16 usn", 3, 1, true, {0xff, 0xff, 1, 0, 2, 0, 0xff, 0x7f}, {0xffff, 1, 2, 0x7fff}},
    {"V4-8", 3, 2, false, {0x80, 0x7f, 1, 0xff}, {0xffffff80, 0x7f, 1, 0xffffffff}},
    {"V4-5", 3, 3, false, {0x41, 0x8c}, {8, 16, 24, 0x80}},  // 0x8c41: 1, 2, 3, w set
    {"V4-5 w clear", 3, 3, false, {0xff, 0x7f}, {0xf8, 0xf8, 0xf8, 0}},
    {"invalid 3", 0, 3, false, {}, {KEEP, KEEP, KEEP, KEEP}},
    {"invalid 7", 1, 3, false, {}, {KEEP, KEEP, KEEP, KEEP}},
    {"invalid 11", 2, 3, false, {}, {KEEP, KEEP, KEEP, KEEP}},
};

TEST_F(Vif, UnpackEveryFormat) {
  for (int unit = 0; unit < 2; ++unit) {
    for (const FormatCase& k : FORMAT_CASES) {
      SCOPED_TRACE(std::string(k.name) + " unit " + std::to_string(unit));
      // Refilled for each row, since a lane written by the row before would otherwise hide whether
      // this row left it untouched.
      fill_qword(unit, 5, KEEP);
      std::vector<u32> w = {unpack(k.vn, k.vl, 1, 5, k.usn)};
      for (u32 d : words_of(k.element)) w.push_back(d);
      w.push_back(code(0x07, 0x99));  // MARK: the data length was exactly the element
      vif_words(unit, w);
      EXPECT_EQ(vu_qword(unit, 5), k.expect);
      EXPECT_EQ(vif_state[unit].mark, 0x99u);
      // Cleared so that the next row cannot pass on this row's mark.
      vif_state[unit].mark = 0;
    }
  }
}

// The mask holds two bits per component, x lowest: 0 takes the data, 1 ROW, 2 COL, 3 keeps memory.
// 0xe4 is 11 10 01 00 in binary, so x is data, y is ROW[1] = 200, z is COL[0] = 1000 because this
// is the first vector of the cycle, and w is kept. In difference mode only components that take
// data update ROW: with 0xc4, x and z become 101 and 303 in ROW while 200 and 400 stay.
struct MaskCase {
  const char* name;
  u32 mode, mask;
  bool m;
  Qword expect;
  Qword row_after;
};

// Data (1, 2, 3, 4); ROW (100, 200, 300, 400); COL (1000, 2000, 3000, 4000).
const MaskCase MASK_CASES[] = {
    {"no mask", 0, 0, false, {1, 2, 3, 4}, {100, 200, 300, 400}},
    {"M with zero mask", 0, 0, true, {1, 2, 3, 4}, {100, 200, 300, 400}},
    {"data row col keep", 0, 0xe4, true, {1, 200, 1000, KEEP}, {100, 200, 300, 400}},
    {"mask ignored without M", 0, 0xffffffff, false, {1, 2, 3, 4}, {100, 200, 300, 400}},
    {"offset", 1, 0, false, {101, 202, 303, 404}, {100, 200, 300, 400}},
    {"difference", 2, 0, false, {101, 202, 303, 404}, {101, 202, 303, 404}},
    {"difference with mask", 2, 0xc4, true, {101, 200, 303, KEEP}, {101, 200, 303, 400}},
    {"mode 3 as is", 3, 0, false, {1, 2, 3, 4}, {100, 200, 300, 400}},
};

TEST_F(Vif, UnpackMaskAndMode) {
  for (const MaskCase& k : MASK_CASES) {
    SCOPED_TRACE(k.name);
    fill_qword(1, 9, KEEP);
    // ROW and COL are loaded again for every row, because difference mode overwrites ROW and the
    // next row's sums start from 100, 200, 300, 400. Mask, mode and cycle are sticky too, so the
    // stream sets them all before the UNPACK.
    vif_words(1, {code(0x30), 100, 200, 300, 400, code(0x31), 1000, 2000, 3000, 4000,
                  code(0x20), k.mask, code(0x05, k.mode), code(0x01, 0),
                  unpack(3, 0, 1, 9, false, false, k.m), 1, 2, 3, 4});
    EXPECT_EQ(vu_qword(1, 9), k.expect);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((Qword{vif_state[1].row[0], vif_state[1].row[1], vif_state[1].row[2],
                     vif_state[1].row[3]}),
              k.row_after);
  }
}

// The mask 0xaaaaaaaa is code 2 in all sixteen fields, so the column chosen shows which mask row
// was in use. Quadwords 0, 1 and 2 read 10, 20 and 30; quadword 5, for one, gives min(5, 3) + 1 =
// 4 and so reads 40.
TEST_F(Vif, MaskRowFollowsTheCyclePosition) {
  // Every component takes COL[min(i, 3)]; with CL = WL = 8 the last four use mask row 3.
  std::vector<u32> w = {code(0x31), 10, 20, 30, 40, code(0x20), 0xaaaaaaaa, code(0x01, 0x0808),
                        unpack(3, 0, 8, 0, false, false, true)};
  // Data is consumed all the same: 8 elements of V4-32 follow the code.
  w.insert(w.end(), 32, 0x1234);
  // This mark is reached only if all 32 data words were taken, even though the mask lets none of
  // them reach memory.
  w.push_back(code(0x07, 0x66));
  vif_words(1, w);
  EXPECT_EQ(vif_state[1].mark, 0x66u);
  for (int k = 0; k < 8; ++k)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(vu_data_word(1, k, j), u32(10 * (std::min(k, 3) + 1)));
}

// NUM is 4 in these rows and counts quadwords written, not elements read. With CL 4 and WL 2, two
// are written and two skipped, so the four elements land in 0, 1, 4 and 5. With CL 2 and WL 4, two
// come from data and two are filled from ROW, so the stream must carry just 2 elements.
struct CycleCase {
  const char* name;
  u32 cl, wl;
  bool m;
  u32 mask;
  // The index is that of the destination quadword. Both negative codes have to be tested before
  // the value is used as an element number.
  std::vector<int> written;  // per quadword 0..7: data element index, -1 untouched, -2 ROW
  u32 elements;
};

const CycleCase CYCLE_CASES[] = {
    {"skipping CL4 WL2", 4, 2, false, 0, {0, 1, -1, -1, 2, 3, -1, -1}, 4},
    {"filling CL2 WL4", 2, 4, false, 0, {0, 1, -2, -2, -1, -1, -1, -1}, 2},
    // Fill writes with mask code 3 (rows 2 and 3) leave memory alone.
    {"filling masked keep", 2, 4, true, 0xffff0000, {0, 1, -1, -1, -1, -1, -1, -1}, 2},
    {"CL equals WL", 3, 3, false, 0, {0, 1, 2, 3, -1, -1, -1, -1}, 4},
    {"zero CL and WL as 1", 0, 0, false, 0, {0, 1, 2, 3, -1, -1, -1, -1}, 4},
};

TEST_F(Vif, UnpackWriteCycles) {
  for (const CycleCase& k : CYCLE_CASES) {
    SCOPED_TRACE(k.name);
    // All eight quadwords are refilled, so that a write outside the expected pattern shows up as
    // well as a missing one.
    for (u32 q = 0; q < 8; ++q) fill_qword(1, q, KEEP);
    std::vector<u32> w = {code(0x30), 7, 7, 7, 7, code(0x20), k.mask,
                          code(0x01, k.cl | (k.wl << 8)), unpack(3, 0, 4, 0, false, false, k.m)};
    // Component j of element e is 100 * (e + 1) + j, so a quadword tells which element it came
    // from: element 2 reads 300, 301, 302, 303.
    for (u32 e = 0; e < k.elements; ++e)
      for (u32 j = 0; j < 4; ++j) w.push_back(100 * (e + 1) + j);
    // With too few elements the UNPACK would swallow this MARK as data; with too many, a data word
    // would be decoded as a command.
    w.push_back(code(0x07, 0x55));
    vif_words(1, w);
    EXPECT_EQ(vif_state[1].mark, 0x55u);
    vif_state[1].mark = 0;
    for (u32 q = 0; q < 8; ++q) {
      SCOPED_TRACE(q);
      int what = k.written[q];
      Qword expect = what == -1   ? Qword{KEEP, KEEP, KEEP, KEEP}
                     : what == -2 ? Qword{7, 7, 7, 7}
                                  : Qword{100 * u32(what + 1), 100 * u32(what + 1) + 1,
                                          100 * u32(what + 1) + 2, 100 * u32(what + 1) + 3};
      EXPECT_EQ(vu_qword(1, q), expect);
    }
  }
}

// S-32 spreads its single value over four lanes, and mode 2 adds ROW and stores the sum back: 1 +
// 5 = 6 both in memory and in ROW. A second element would start from 6.
TEST_F(Vif, DifferenceModeAccumulatesIntoRow) {
  vif_words(1, {code(0x30), 1, 1, 1, 1, code(0x05, 2), unpack(0, 0, 1, 20), 5});
  EXPECT_EQ(vu_qword(1, 20), (Qword{6, 6, 6, 6}));
  EXPECT_EQ(vif_state[1].row[2], 6u);
}

// The address wraps at the unit's own memory size. On VU1 the quadword after 1023 is 0; on VU0
// 0x3ff is first reduced to 255, and the next one is 0.
TEST_F(Vif, UnpackAddressesWrapAndFlgAddsTops) {
  vif_words(1, {unpack(3, 0, 2, 1023), 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(vu_qword(1, 1023), (Qword{1, 2, 3, 4}));
  EXPECT_EQ(vu_qword(1, 0), (Qword{5, 6, 7, 8}));
  vif_words(0, {unpack(3, 0, 2, 0x3ff), 1, 2, 3, 4, 5, 6, 7, 8});  // VU0 holds 256 quadwords
  EXPECT_EQ(vu_qword(0, 255), (Qword{1, 2, 3, 4}));
  EXPECT_EQ(vu_qword(0, 0), (Qword{5, 6, 7, 8}));
  // BASE has to come before OFFSET, which copies BASE to TOPS. TOPS is then 100, and address 3
  // with FLG lands at 103.
  vif_words(1, {code(0x03, 100), code(0x02, 50), unpack(0, 0, 1, 3, false, true), 9});
  EXPECT_EQ(vu_qword(1, 103), (Qword{9, 9, 9, 9}));
  // Planted by hand so that adding TOPS on VIF0 would be noticed: the write would then miss
  // quadword 3.
  vif_state[0].tops = 100;
  vif_words(0, {unpack(0, 0, 1, 3, false, true), 9});  // FLG means nothing on VIF0
  EXPECT_EQ(vu_qword(0, 3), (Qword{9, 9, 9, 9}));
  // The masked path wraps the same way.
  vif_words(1, {code(0x20), 0, unpack(0, 0, 2, 1023, false, false, true), 4, 5});
  EXPECT_EQ(vu_qword(1, 1023), (Qword{4, 4, 4, 4}));
  EXPECT_EQ(vu_qword(1, 0), (Qword{5, 5, 5, 5}));
}

TEST_F(Vif, UnpackNumZeroIs256AndCommandsSplitAcrossBlocks) {
  std::vector<u32> w = {unpack(0, 0, 0, 0)};
  // Element i holds i + 1, so each quadword names the data word it came from.
  for (u32 i = 0; i < 256; ++i) w.push_back(i + 1);
  // First block: the code and 7 data words; then the rest.
  vif_words(1, std::vector<u32>(w.begin(), w.begin() + 8));
  EXPECT_EQ(vif_state[1].received, 7u);
  EXPECT_EQ(vu_data_word(1, 0, 0), 0u);  // nothing written until all data is in
  // The element at index 6 was the last word of the first block, and the one at 255 comes from the
  // second, so the checks below cover both sides of the cut. The unpack count shows that a split
  // command counts once.
  vif_words(1, std::vector<u32>(w.begin() + 8, w.end()));
  EXPECT_EQ(vif_state[1].cmd, 0u);
  EXPECT_EQ(vu_qword(1, 255), (Qword{256, 256, 256, 256}));
  EXPECT_EQ(vu_qword(1, 6), (Qword{7, 7, 7, 7}));
  EXPECT_EQ(vif_state[1].unpacks, 1u);
}

// A NOP, whatever its interrupt, NUM and IMMEDIATE bits, ends the command before it and takes
// no data, in a block or word by word.
TEST_F(Vif, NopCodesEndTheCommandBeforeThemAndTakeNoData) {
  // The command bits are zero in all four words. They differ in the interrupt bit, NUM and
  // IMMEDIATE, none of which may make the decoder wait for data.
  for (u32 nop : {0x00000000u, 0x80000000u, 0x00ff1234u, 0x80ffffffu}) {
    for (bool by_word : {false, true}) {
      SCOPED_TRACE(std::to_string(nop) + (by_word ? " word by word" : " in a block"));
      // The UNPACK leaves its counts behind (4 of 4 words); the NOP clears them.
      const std::vector<u32> w = {unpack(3, 0, 1, 7), 1, 2, 3, 4, nop};
      if (by_word) {
        for (u32 word : w) vif_data_word(vif_state[1], word);
      } else {
        vif_words(1, w);
      }
      // A reference, not a copy: the mark checked after the next word is the live one.
      const VifState& s = vif_state[1];
      EXPECT_EQ(vu_qword(1, 7), (Qword{1, 2, 3, 4}));
      EXPECT_EQ(s.cmd, 0u);
      EXPECT_EQ(s.expected, 0u);
      EXPECT_EQ(s.received, 0u);
      vif_data_word(vif_state[1], code(0x07, 0x55));  // the next word is a code again
      EXPECT_EQ(s.mark, 0x55u);
      vif_state[1].mark = 0;
      fill_qword(1, 7, KEEP);
    }
  }
}

// Each field keeps only its own bits. STCYCL 0x0204 splits into CL 4 and WL 2; mode 0xfe keeps its
// low two bits, 2; BASE 0xfff and OFFSET 0x7ff are cut to 0x3ff, and ITOP 0x1234 to 0x234. TOPS
// equals BASE because OFFSET sets it so and clears DBF.
TEST_F(Vif, SetupCommands) {
  vif_words(1, {code(0x01, 0x0204), code(0x20), 0xdeadbeef, code(0x30), 1, 2, 3, 4, code(0x31),
                5, 6, 7, 8, code(0x05, 0xfe), code(0x03, 0xfff), code(0x02, 0x7ff),
                code(0x04, 0x1234), code(0x07, 0xbeef)});
  const VifState& s = vif_state[1];
  EXPECT_EQ(s.cl, 4u);
  EXPECT_EQ(s.wl, 2u);
  EXPECT_EQ(s.mask, 0xdeadbeefu);
  EXPECT_EQ(s.row[0], 1u);
  EXPECT_EQ(s.row[3], 4u);
  EXPECT_EQ(s.col[0], 5u);
  EXPECT_EQ(s.col[3], 8u);
  EXPECT_EQ(s.mode, 2u);
  EXPECT_EQ(s.base, 0x3ffu);
  EXPECT_EQ(s.offset, 0x3ffu);
  EXPECT_EQ(s.tops, 0x3ffu);
  EXPECT_EQ(s.dbf, 0u);
  EXPECT_EQ(s.itops, 0x234u);
  EXPECT_EQ(s.mark, 0xbeefu);
  EXPECT_EQ(s.cmd, 0u);
}

// The immediate counts 8-byte instructions and each takes two data words. Address 4 is byte 32,
// and the fourth word of the two instructions is at 32 + 12 = 44.
TEST_F(Vif, MpgLoadsCodeMemoryAndWraps) {
  // Cleared first, so that the flags seen below come from these uploads; the one for VU0 must stay
  // false while VU1 is loaded.
  vu_code_dirty[0] = vu_code_dirty[1] = false;
  vif_words(1, {code(0x4a, 4, 2), 0x11111111, 0x22222222, 0x33333333, 0x44444444});
  u32 v;
  std::memcpy(&v, g_vu_code[1] + 32, 4);
  EXPECT_EQ(v, 0x11111111u);
  std::memcpy(&v, g_vu_code[1] + 44, 4);
  EXPECT_EQ(v, 0x44444444u);
  EXPECT_TRUE(vu_code_dirty[1]);
  EXPECT_TRUE(vu1_code_changed);
  EXPECT_FALSE(vu_code_dirty[0]);
  EXPECT_EQ(vif_state[1].mpgs, 1u);

  // 0x7ff * 8 is 0x3ff8, which wraps in VU0's 4096 bytes to 0xff8, the last instruction. The
  // second instruction therefore goes to byte 0.
  vif_words(0, {code(0x4a, 0x7ff, 2), 0xa0a0a0a0, 0xb0b0b0b0, 0xc0c0c0c0, 0xd0d0d0d0});
  std::memcpy(&v, g_vu_code[0] + 0xff8, 4);
  EXPECT_EQ(v, 0xa0a0a0a0u);
  std::memcpy(&v, g_vu_code[0] + 0, 4);
  EXPECT_EQ(v, 0xc0c0c0c0u);
  std::memcpy(&v, g_vu_code[0] + 4, 4);
  EXPECT_EQ(v, 0xd0d0d0d0u);
  EXPECT_TRUE(vu_code_dirty[0]);

  vif_words(1, {code(0x4a, 0, 0)});  // NUM 0: 256 instructions
  // 256 instructions of two words each. The test stops here with the command still waiting for its
  // data.
  EXPECT_EQ(vif_state[1].expected, 512u);
}

// Lower instruction words. The destination register is in bits 16 to 20, hence the 1, 2 and 3
// there, and IADDIU has its immediate in the low bits.
constexpr u32 XTOP_VI1 = 0x800106bc, XITOP_VI2 = 0x800206bd, IADDIU_VI3_55 = 0x10030055;

TEST_F(Vif, MscalStartsTheUnitsWithTheDoubleBuffer) {
  // VU1: XTOP vi1; XITOP vi2 [e]; nop. Same at 0x100, and an end at 19 for MSCNT.
  put_vu_code(1, 16, {{XTOP_VI1, UNOP}, {XITOP_VI2, UNOP_E}, {LNOP, UNOP}, {LNOP, UNOP_E},
                      {LNOP, UNOP}});
  put_vu_code(1, 32, {{XTOP_VI1, UNOP}, {XITOP_VI2, UNOP_E}, {LNOP, UNOP}});
  // ITOP and the buffer registers come before the MSCAL because the start latches them: TOP takes
  // the old TOPS, 100, and TOPS flips to BASE + OFFSET = 150. MSCAL counts in pairs, so 0x10 is
  // pair 16. The end bit is on 17, its delay slot is 18, and the program counter stops at 19.
  vif_words(1, {code(0x03, 100), code(0x02, 50), code(0x04, 7), code(0x14, 0x10)});
  EXPECT_EQ(vif_state[1].top, 100u);
  EXPECT_EQ(vif_state[1].tops, 150u);
  EXPECT_EQ(vu1_vi[1], 100u);  // the program saw the new TOP and ITOP
  EXPECT_EQ(vu1_vi[2], 7u);
  EXPECT_EQ(vu1_vi[VU_REG_TPC], 19u);
  vif_words(1, {code(0x04, 9), code(0x15, 0x20)});
  EXPECT_EQ(vif_state[1].top, 150u);
  EXPECT_EQ(vif_state[1].tops, 100u);
  EXPECT_EQ(vu1_vi[1], 150u);
  EXPECT_EQ(vu1_vi[2], 9u);
  EXPECT_EQ(vu1_vi[VU_REG_TPC], 35u);
  // The run before ended at 35. Putting 19 back sends MSCNT to the end pair planted there, which
  // stops at 21 after its delay slot.
  vu_saved_pc[1] = 19;
  vif_words(1, {code(0x17)});  // MSCNT continues at the saved pc
  EXPECT_EQ(vif_state[1].tops, 150u);
  EXPECT_EQ(vu1_vi[VU_REG_TPC], 21u);
  EXPECT_EQ(vu_stats.vu1_starts, 3u);
  EXPECT_EQ(vif1_top(), 100u);
  EXPECT_EQ(vif1_itop(), 9u);
  EXPECT_EQ(vif_state[1].mscals, 3u);

  // VU0 runs on the current guest context: IADDIU vi3, vi0, 0x55 [e]; nop; then an end at 5.
  put_vu_code(0, 3, {{IADDIU_VI3_55, UNOP_E}, {LNOP, UNOP}, {LNOP, UNOP_E}, {LNOP, UNOP}});
  vif_words(0, {code(0x14, 3)});
  EXPECT_EQ(ctx.vi[3], 0x55u);
  EXPECT_EQ(ctx.vi[VU_REG_TPC], 5u);
  // The first VU0 run stopped at 5, where the next end pair was planted, so MSCNT runs 5 and 6 and
  // stops at 7.
  vif_words(0, {code(0x17)});
  EXPECT_EQ(ctx.vi[VU_REG_TPC], 7u);
  EXPECT_EQ(vu_stats.vu0_starts, 2u);
  EXPECT_EQ(vif_state[0].mscals, 2u);
}

// Three quadwords are 12 words, and the first block brings 7. One whole quadword goes to PATH2 at
// once; the 3 words left over must wait and join the next block's data. DIRECT and DIRECTHL behave
// alike here.
TEST_F(Vif, DirectSplitAcrossBlocksReachesPath2Whole) {
  std::vector<u32> data;
  for (u32 i = 0; i < 12; ++i) data.push_back(0x100 + i);
  for (u32 cmd : {0x50u, 0x51u}) {
    SCOPED_TRACE(cmd);
    gif_rec = {};
    std::vector<u32> a = {code(cmd, 3)};
    a.insert(a.end(), data.begin(), data.begin() + 7);
    vif_words(1, a);
    EXPECT_EQ(gif_rec.path2.size(), 1u);
    std::vector<u32> b(data.begin() + 7, data.end());
    b.push_back(code(0x07, 0x33));
    vif_words(1, b);
    ASSERT_EQ(gif_rec.path2.size(), 3u);
    for (u32 q = 0; q < 3; ++q)
      EXPECT_EQ(gif_rec.path2[q], (Qword{data[4 * q], data[4 * q + 1], data[4 * q + 2],
                                         data[4 * q + 3]}));
    EXPECT_EQ(vif_state[1].mark, 0x33u);
    // Each block ends by flushing PATH2 and releasing PATH3.
    EXPECT_EQ(gif_rec.events,
              (std::vector<std::string>{"flush@1/0", "release", "flush@3/0", "release"}));
  }
  EXPECT_EQ(vif_state[1].direct_qwords, 6u);
  // An immediate of 0 stands for 65536 quadwords, not for an empty transfer.
  vif_words(1, {code(0x50, 0)});
  EXPECT_EQ(vif_state[1].expected, 4u * 65536);
}

TEST_F(Vif, Path2IsFlushedBeforeMaskingAndBeforeAStart) {
  put_vu_code(1, 0, {{LNOP, UNOP_E}, {LNOP, UNOP}});
  // A DIRECT, the mask set, a start, FLUSHA and the mask cleared. In the expected list the number
  // after the slash is still 0 in the flush that precedes the start and 1 in the later ones, which
  // pins the flush ahead of the microprogram.
  vif_words(1, {code(0x50, 1), 1, 2, 3, 4, code(0x06, 0x8000), code(0x14, 0), code(0x13),
                code(0x06, 0)});
  EXPECT_EQ(gif_rec.events,
            (std::vector<std::string>{"flush@1/0", "msk1", "flush@1/0", "flush@1/1", "release",
                                      "flush@1/1", "msk0", "flush@1/1", "release"}));
}

TEST_F(Vif, TagWordsAreCodes) {
  u32 tag[4] = {0x70000000, 0, code(0x07, 0x21), code(0x30)};
  // The last argument marks the first quadword as a DMA tag: its first two words are passed over
  // and the other two are decoded. Read as a code, 0x70000000 would be an UNPACK.
  vif_feed(1, tag, 1, 1);
  EXPECT_EQ(vif_state[1].mark, 0x21u);
  EXPECT_EQ(vif_state[1].expected, 4u);  // STROW waits for the data that follows
  EXPECT_TRUE(gif_rec.events.empty());
  vif_words(1, {9, 8, 7, 6});
  EXPECT_EQ(vif_state[1].row[3], 6u);
}

// Codes 0 to 9 are printed and the eleventh, 0800000a, is not. An unknown code takes no data, so
// the MARK after twelve of them is still decoded.
TEST_F(Vif, UnknownCommandsAreReportedTenTimesAndSkipped) {
  testing::internal::CaptureStderr();
  std::vector<u32> w;
  for (u32 i = 0; i < 12; ++i) w.push_back(code(0x08, i));
  w.push_back(code(0x07, 0x77));
  vif_words(0, w);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("[vif0] unknown command 08000000\n", 0), 0u);
  EXPECT_NE(err.find("[vif0] unknown command 08000009\n"), std::string::npos);
  EXPECT_EQ(err.find("0800000a"), std::string::npos);
  EXPECT_EQ(vif_state[0].mark, 0x77u);
}

// A short stream of MSCALs into a two-instruction loop: each start runs to the step limit, and
// the starts after the transfer's work is spent are skipped with a line. The next transfer has a
// budget of its own.
TEST_F(Vif, MscalStreamIntoALoopEndsWithTheTransfersWork) {
  // The 11-bit offset 0x7ff is -1, counted from the pair after the branch, so the target is 1 - 1
  // = 0.
  put_vu_code(1, 0, {{0x40007ff, UNOP}, {LNOP, UNOP}});  // 0: b 0, with its delay slot
  std::vector<u32> stream(64, code(0x14, 0));              // MSCAL 0, 64 times
  put_bytes(0x1000, std::vector<u8>(reinterpret_cast<u8*>(stream.data()),
                                    reinterpret_cast<u8*>(stream.data() + stream.size())));
  dma_enable();
  chan_write(DMA_VIF1, 0x10, 0x1000);
  chan_write(DMA_VIF1, 0x20, 16);
  testing::internal::CaptureStderr();
  // Writing the control register with its start bit runs the transfer, so address and count have
  // to be in place first. 16 quadwords carry the 64 codes.
  chan_write(DMA_VIF1, 0x00, 0x101);
  const std::string err = testing::internal::GetCapturedStderr();
  // Eight starts reach the limit: a lookup of 8 x 2048, then 8 x (64 + the step limit).
  const u64 starts = (VU_WORK_LIMIT - 8 * 2048 + VU_STEP_LIMIT + VU_START_COST - 1) /
                     (VU_STEP_LIMIT + VU_START_COST);
  // The division rounds up because a start that finds some budget left runs on to its step limit.
  // The literal 8 catches a change of the constants.
  EXPECT_EQ(starts, 8u);
  EXPECT_EQ(vu_stats.vu1_starts, starts);
  EXPECT_EQ(vu_stats.instrs, starts * VU_STEP_LIMIT);
  // A skipped start still counts as an MSCAL, although not as a VU1 start. The work adds up to
  // 16384 + 8 * 4000064 = 32016896, the figure in the message below.
  EXPECT_EQ(vif_state[1].mscals, 64u);
  EXPECT_EQ(vu_work_done, 8 * 2048 + starts * (VU_STEP_LIMIT + VU_START_COST));
  EXPECT_NE(err.find("[vif1] microprogram start at 0x0 skipped: this transfer's VU work is "
                     "spent (32016896)\n"),
            std::string::npos)
      << err;
  // A new transfer starts with a budget of its own.
  put_vu_code(1, 0, {{IADDIU_VI3_55, UNOP_E}, {LNOP, UNOP}});
  chan_write(DMA_VIF1, 0x10, 0x1000);
  chan_write(DMA_VIF1, 0x20, 1);
  chan_write(DMA_VIF1, 0x00, 0x101);
  EXPECT_EQ(vu_stats.vu1_starts, starts + 4);  // the first quadword: four MSCALs
  EXPECT_EQ(vu1_vi[3], 0x55u);
}

TEST_F(Vif, StatsAndTraceLines) {
  setenv("PS2_VIFTRACE", "1", 1);
  vsync_count = 1600;
  testing::internal::CaptureStderr();
  // The whole output is compared, so the data words 1 to 4 must not appear as commands. The second
  // line shows 6c, the command byte of a V4-32 UNPACK.
  vif_words(1, {code(0x01, 0x0204), unpack(3, 0, 1, 0), 1, 2, 3, 4});
  vif_stats_print();
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PS2_VIFTRACE");
  EXPECT_EQ(err,
            "[vif1] f1600 cmd 01 imm 0204 num 0\n"
            "[vif1] f1600 cmd 6c imm 0000 num 1\n"
            "[vif0] unpack 0, direct qw 0, mscal 0, mpg 0\n"
            "[vif1] unpack 1, direct qw 0, mscal 0, mpg 0\n");
}

// DIRECT data through the GIF itself: a long run within one block goes on as a packet of its own,
// short ones gather in PATH2's buffer; however the stream is cut, the GS takes every quadword in
// order: the transfer set up by a short run, the image of a long one, then a short one's PRIM.
class VifToGs : public gstest::GsTest {
 protected:
  // The base sets up the GS first; then the VIF and the link are reset, so that no half-finished
  // command is left to run into this stream.
  void SetUp() override {
    GsTest::SetUp();
    vif_reset();
    gif_link_reset();
  }
};

TEST_F(VifToGs, DirectRunsReachTheGsInOrderHoweverTheBlocksCutThem) {
  using namespace gstest;
  // A PSMCT32 pixel is one word, so four of them fill a quadword.
  constexpr u32 W = 8, H = 40, IMAGE_QWORDS = W * H / 4;  // 80: a long run
  auto pixel = [](u32 i) { return 0x01000000u + i * 0x00010307u; };
  std::vector<u32> w;
  // Emits the low half first and, within each half, the low word first, which is the order the
  // stream needs.
  auto put = [&w](const Qw& q) {
    for (u64 half : {q.lo, q.hi}) w.insert(w.end(), {u32(half), u32(half >> 32)});
  };
  w.push_back(code(0x50, 5));
  for (const Qw& q : ad_packet({{GS_BITBLTBUF, bitbltbuf(0, 1, PSMCT32)},
                                {GS_TRXPOS, trxpos(0, 0)},
                                {GS_TRXREG, trxreg(W, H)},
                                {GS_TRXDIR, 0}}))
    put(q);
  w.push_back(code(0x51, 1 + IMAGE_QWORDS));
  put(tag(IMAGE_QWORDS, 2, 0, 0, true));
  for (u32 i = 0; i < W * H; ++i) w.push_back(pixel(i));
  w.push_back(code(0x50, 2));
  for (const Qw& q : ad_packet({{GS_PRIM, 0x155}})) put(q);
  w.push_back(code(0x07, 0x77));  // MARK: every DIRECT's data was taken as data
  const u32 direct_qwords = 5 + 1 + IMAGE_QWORDS + 2;

  // 1 + 20 for the setup, 1 + 4 + 320 for the image, 1 + 8 for PRIM and 1 for MARK make 356 words,
  // or 89 quadwords. vif_feed takes whole quadwords, so a changed stream must stay a multiple of
  // 4.
  ASSERT_EQ(w.size() % 4, 0u);
  const u32 stream_qwords = u32(w.size() / 4);

  struct Cut {
    const char* name;
    std::vector<u32> blocks;  // quadwords per block, the rest in one more; empty: word by word
  };
  // Each code word shifts the data after it off quadword alignment. A cut at 5 quadwords ends at
  // word 20, one word short of the first DIRECT's data; a cut at 45 ends at word 180, inside the
  // image.
  const Cut cuts[] = {
      {"one block", {stream_qwords}},
      {"the long run whole in the second block, a short run's word pending", {5}},
      {"the long run cut in two", {45}},
      {"word by word", {}},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    // Wiped before each cut, so that the picture, PRIM and mark of the previous one cannot satisfy
    // the checks.
    std::memset(vram_base(), 0, VRAM_BYTES);
    gs.prim = 0;
    vif_state[1].mark = 0;
    // These counters keep growing over the cuts, so the checks use differences.
    const u64 path2_before = gif_queue.qwords[2].load();
    const u64 direct_before = vif_state[1].direct_qwords;
    if (cut.blocks.empty()) {
      for (u32 word : w) vif_data_word(vif_state[1], word);
      // vif_feed flushes PATH2 at the end of a block, but single words have no block end. The last
      // short run has to be flushed by hand before the GS state is read.
      gif_path2_flush();
    } else {
      u32 at = 0;
      for (u32 n : cut.blocks) {
        vif_feed(1, w.data() + 4 * at, n, 0);
        at += n;
      }
      // at counts quadwords, and w.data() is indexed in words. The one-block cut has already used
      // everything and skips this.
      if (at < stream_qwords) vif_feed(1, w.data() + 4 * at, stream_qwords - at, 0);
    }
    for (u32 i = 0; i < W * H; ++i)
      ASSERT_EQ(vram_read(PSMCT32, 0, 1, i % W, i / W), pixel(i)) << "pixel " << i;
    EXPECT_EQ(gs.prim, 0x155u);
    EXPECT_EQ(vif_state[1].mark, 0x77u);
    EXPECT_EQ(gif_queue.qwords[2].load() - path2_before, direct_qwords);
    EXPECT_EQ(vif_state[1].direct_qwords - direct_before, direct_qwords);
  }
}

}  // namespace
}  // namespace test
