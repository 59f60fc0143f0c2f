/*
 * Writes GS registers by the routes a guest has (64-bit register writes, PACKED quadwords
 * converted by a descriptor, and privileged registers at memory addresses) and checks what they
 * leave in the globals gs, gs_priv and gs_batch. A PACKED write either converts its fields or
 * passes its low 64 bits to the plain register write, so both routes end in the same fields. The
 * last tests build a GsDrawCtx from the stored registers and check the renderer's name. The state
 * is global, so the tests rely on the fixture's SetUp to start from reset values.
 */
#include <string>

#include "runtime/gs/display.h"
#include "tests/runtime/gs/gs_fixture.h"

namespace {

using namespace gstest;

class GsRegisters : public GsTest {};

TEST_F(GsRegisters, PlainRegistersStoreAllSixtyFourBits) {
  struct Case {
    u32 number;
    u64* field;
  } cases[] = {
      {GS_RGBAQ, &gs.rgbaq},          {GS_ST, &gs.st},
      {GS_UV, &gs.uv},                {GS_CLAMP_1, &gs.ctx[0].clamp},
      {GS_CLAMP_2, &gs.ctx[1].clamp}, {GS_FOG, &gs.fog},
      {GS_TEX1_1, &gs.ctx[0].tex1},   {GS_TEX1_2, &gs.ctx[1].tex1},
      {GS_XYOFFSET_1, &gs.ctx[0].xyoffset}, {GS_XYOFFSET_2, &gs.ctx[1].xyoffset},
      {GS_PRMODECONT, &gs.prmodecont}, {GS_PRMODE, &gs.prmode},
      {GS_TEXCLUT, &gs.texclut},      {GS_SCANMSK, &gs.scanmsk},
      {GS_TEXA, &gs.texa},            {GS_FOGCOL, &gs.fogcol},
      {GS_SCISSOR_1, &gs.ctx[0].scissor}, {GS_SCISSOR_2, &gs.ctx[1].scissor},
      {GS_ALPHA_1, &gs.ctx[0].alpha}, {GS_ALPHA_2, &gs.ctx[1].alpha},
      {GS_DIMX, &gs.dimx},            {GS_DTHE, &gs.dthe},
      {GS_COLCLAMP, &gs.colclamp},    {GS_TEST_1, &gs.ctx[0].test},
      {GS_TEST_2, &gs.ctx[1].test},   {GS_PABE, &gs.pabe},
      {GS_FBA_1, &gs.ctx[0].fba},     {GS_FBA_2, &gs.ctx[1].fba},
      {GS_FRAME_1, &gs.ctx[0].frame}, {GS_FRAME_2, &gs.ctx[1].frame},
      {GS_ZBUF_1, &gs.ctx[0].zbuf},   {GS_ZBUF_2, &gs.ctx[1].zbuf},
      {GS_BITBLTBUF, &gs.bitbltbuf},  {GS_TRXPOS, &gs.trxpos},
      {GS_TRXREG, &gs.trxreg},
  };
  // Bit 63 is set from the start and the step below never repeats a value within the table, so a
  // write that is truncated or lands in another register's field fails the comparison.
  u64 value = 0x8123456789ABCDEFull;
  for (const Case& c : cases) {
    gs_reg_write(c.number, value);
    EXPECT_EQ(*c.field, value) << std::hex << c.number;
    value = value * 0x9E3779B97F4A7C15ull + 1;
  }
}

TEST_F(GsRegisters, UnknownAndUnkeptRegistersChangeNothing) {
  GsRegs before = gs;
  // All ones make a stray store visible in the byte comparison with the copy taken above.
  for (u32 n : {0x0Bu, 0x1Du, 0x34u, 0x35u, 0x36u, 0x3Fu, 0x55u, 0x63u, 0x7Fu, 0xFFu})
    gs_reg_write(n, ~0ull);  // MIPTBP1, MIPTBP2, TEXFLUSH among them
  EXPECT_EQ(std::memcmp(&before, &gs, sizeof gs), 0);
}

// Type 3 is a triangle, so one vertex stays queued without completing a primitive. The second
// write has the same type in its low bits and still drops that vertex: the queue empties on a PRIM
// write as such, not on a change of type.
TEST_F(GsRegisters, PrimThroughAdKeepsAllBitsAndEmptiesTheQueue) {
  gs_reg_write(GS_PRIM, 3);
  gs_reg_write(GS_XYZ2, 0);
  EXPECT_EQ(gs.vq_count, 1);
  gs_reg_write(GS_PRIM, 0xFFFFFFFF00000003ull);
  EXPECT_EQ(gs.prim, 0xFFFFFFFF00000003ull);
  EXPECT_EQ(gs.vq_count, 0);
}

TEST_F(GsRegisters, PackedConversion) {
  // The order of the cases matters. RGBAQ expects a Q of zero in its upper half, which holds only
  // until the ST case supplies 0x3F800000 as Q. Stray bits check the field widths: red arrives as
  // 0x1A1 and is kept as 0xA1, and U arrives as 0xFFFF and is kept as 0x3FFF. Descriptor 8 stores
  // the low 64 bits unchanged in the first context's CLAMP and ignores the high half.
  struct Case {
    const char* what;
    u32 descriptor;
    Qw data;
    u64* field;
    u64 expected;
  } cases[] = {
      {"PRIM keeps bits 0-10", 0, {0xFFFFFFFFFFFFFFFFull, 0}, &gs.prim, 0x7FF},
      {"RGBAQ gathers the four bytes", 1, {0x000000A2000001A1ull, 0x000000A4000003A3ull},
       &gs.rgbaq, 0xA4A3A2A1ull},
      {"ST", 2, {0x4000000040800000ull, 0x3F800000ull}, &gs.st, 0x4000000040800000ull},
      {"UV takes 14 bits each", 3, {0xFFFF12340000FFFFull, 0}, &gs.uv,
       0x3FFFull | 0x1234ull << 16},
      {"FOG from bits 100-107", 10, {0, 0xABull << 36}, &gs.fog, 0xABull << 56},
      {"TEX1 in the register layout", 8, {0x1234, 0xFFFF}, &gs.ctx[0].clamp, 0x1234},
  };
  for (const Case& c : cases) {
    gs_reg_write_packed(c.descriptor, &c.data);
    EXPECT_EQ(*c.field, c.expected) << c.what;
  }
}

// PACKED RGBAQ has no Q of its own. The low word of the ST quadword's high half, 0x3F000000, is
// held back and becomes the upper half of RGBAQ, above the gathered bytes 0x04030201.
TEST_F(GsRegisters, PackedRgbaqCarriesTheQOfTheLastPackedSt) {
  Qw st{0x11111111, 0x3F000000};  // Q = 0.5
  gs_reg_write_packed(2, &st);
  Qw rgba{0x0000000200000001ull, 0x0000000400000003ull};
  gs_reg_write_packed(1, &rgba);
  EXPECT_EQ(gs.rgbaq, 0x3F00000004030201ull);
  // Through A+D RGBAQ carries its own Q.
  gs_reg_write(GS_RGBAQ, 0x4000000001020304ull);
  EXPECT_EQ(gs.rgbaq, 0x4000000001020304ull);
}

TEST_F(GsRegisters, PackedVertexFieldsAndAdc) {
  // A point is complete after one vertex, so each drawing kick adds exactly one primitive to the
  // batch.
  gs_reg_write(GS_PRIM, 0);  // points
  Qw xyzf{0x0000222200001111ull, (0x123456ull << 4) | (0x9Aull << 36)};
  gs_reg_write_packed(4, &xyzf);
  ASSERT_EQ(gs_batch.count, 1);
  const GsVertex& v = gs_batch.prims[0].v[0];
  // Coordinates have four fraction bits: 0x1111 is 4369, and 4369 / 16 gives 273.0625.
  EXPECT_EQ(v.x, f32(0x1111) / 16);
  EXPECT_EQ(v.y, f32(0x2222) / 16);
  // This format has a 24-bit Z from bit 68 and fog from bit 100. Descriptor 5 below has no fog and
  // takes a full 32-bit Z.
  EXPECT_EQ(v.z, 0x123456u);
  EXPECT_EQ(gs_batch.prims[0].fog[0], 0x9A);
  Qw xyz{0x0000000100000002ull, 0xDEADBEEF};
  gs_reg_write_packed(5, &xyz);
  ASSERT_EQ(gs_batch.count, 2);
  EXPECT_EQ(gs_batch.prims[1].v[0].z, 0xDEADBEEFu);
  // ADC (bit 111) queues without drawing.
  xyzf.hi |= 1ull << 47;
  xyz.hi |= 1ull << 47;
  gs_reg_write_packed(4, &xyzf);
  gs_reg_write_packed(5, &xyz);
  EXPECT_EQ(gs_batch.count, 2);
  // The two kicks with ADC set count here too, although the batch stayed at two primitives.
  EXPECT_EQ(gs.vertex_kicks, 4);
}

TEST_F(GsRegisters, Tex2KeepsTheBufferFieldsOfTex0) {
  // Bits 0-19 and 26-36 survive a TEX2 write; bits 20-25 and 37-63 are replaced. The alternating
  // patterns 0xA and 0x5 differ in every bit, so the result shows which write each bit came from,
  // apart from the cleared top three.
  const u64 keep = 0xFFFFFull | (0x7FFull << 26);
  gs_reg_write(GS_TEX0_2, 0xAAAAAAAAAAAAAAAAull & ~(7ull << 61));  // CLD 0: no CLUT load
  gs_reg_write(GS_TEX2_2, 0x5555555555555555ull & ~(7ull << 61));
  EXPECT_EQ(gs.ctx[1].tex0, (0xAAAAAAAAAAAAAAAAull & keep) | (0x1555555555555555ull & ~keep));
  EXPECT_EQ(gs.ctx[0].tex0, 0u);
}

TEST_F(GsRegisters, PrivilegedResetValuesAndReads) {
  EXPECT_EQ(gs_priv_read(GS_CSR_ADDR), 0x551B0002u);
  EXPECT_EQ(gs_priv_read(GS_IMR_ADDR), 0x7F00u);
  EXPECT_EQ(gs_priv_read(GS_SIGLBLID_ADDR), 0u);
  EXPECT_EQ(gs.prmodecont, 1u);
  for (u32 a : {GS_PMODE_ADDR, GS_SMODE1_ADDR, GS_SMODE2_ADDR, GS_DISPFB1_ADDR, GS_DISPLAY1_ADDR,
                GS_DISPFB2_ADDR, GS_DISPLAY2_ADDR, GS_BGCOLOR_ADDR}) {
    gs_priv_write(a, 0x1234);
    EXPECT_EQ(gs_priv_read(a), 0u) << std::hex << a;  // write-only
  }
  // Reading back zero does not mean the write was lost: the value is kept in gs_priv, out of the
  // guest's sight.
  EXPECT_EQ(gs_priv.dispfb2.load(), 0x1234u);
  EXPECT_EQ(gs_priv_read(0x12000030), 0u);
  gs_priv_write(GS_IMR_ADDR, 0x7E00);
  // 0x32001080 less 0x20000000 is 0x12001080, the address of SIGLBLID, as the read below confirms.
  gs_priv_write(0x32001080, 0xFEEDull << 32 | 7);  // mirrors modulo 0x20000000
  EXPECT_EQ(gs_priv_read(0x12001010), 0x7E00u);
  EXPECT_EQ(gs_priv_read(GS_SIGLBLID_ADDR), 0xFEEDull << 32 | 7);
}

TEST_F(GsRegisters, CsrWriteOneToClearAndReset) {
  struct Case {
    u64 start, write, after;
  } cases[] = {
      {0x1F | 0x551B0000, 0x2, 0x1D | 0x551B0000},    // FINISH only
      {0x1F | 0x551B0000, 0x15, 0x0A | 0x551B0000},   // SIGNAL, HSINT, EDWINT
      {0x1F | 0x551B0000, 0x200, 0x551B0000},         // RESET clears bits 0-4
      {0x1F | 0x551B0000, 0xFDE0, 0x1F | 0x551B0000}, // only bits 0-4 are write-one-to-clear
  };
  for (const Case& c : cases) {
    // Stored directly, because a guest write can only clear the low event bits, not set them. For
    // the second case, 0x1F with 0x15 cleared leaves 0x0A, and the upper half stays 0x551B.
    gs_priv.csr.store(c.start);
    gs_priv_write(GS_CSR_ADDR, c.write);
    EXPECT_EQ(gs_priv_read(GS_CSR_ADDR), c.after) << std::hex << c.write;
  }
}

// The upper word of SIGNAL and LABEL is a mask choosing which bits of the lower word replace the
// old ones. SIGNAL changes the low half of SIGLBLID: 0x9ABCDE78 under mask 0xFF00 with 0xAB12
// becomes 0x9ABCAB78. LABEL changes the high half in the same way and raises nothing. The CSR bit
// is set even when IMR masks the interrupt; a clear IMR bit 8 lets SIGNAL through, a clear bit 9
// FINISH.
TEST_F(GsRegisters, SignalFinishAndLabel) {
  struct Case {
    u32 reg;
    u64 value;
    u64 imr;
    u64 csr_bits;
    bool raised;
    u64 siglblid;
  } cases[] = {
      {GS_SIGNAL, 0x0000FF00'0000AB12ull, 0x7E00, 1, true, 0x12345678'9ABCAB78ull},
      {GS_SIGNAL, 0xFFFFFFFF'00000001ull, 0x7F00, 1, false, 0x12345678'00000001ull},
      {GS_FINISH, 0, 0x7D00, 2, true, 0x12345678'9ABCDE78ull},
      {GS_FINISH, 0, 0x7F00, 2, false, 0x12345678'9ABCDE78ull},
      {GS_LABEL, 0xF0F0F0F0'0000AAAAull, 0x7C00, 0, false, 0x0204A6A8'9ABCDE78ull},
  };
  for (const Case& c : cases) {
    gs_priv.csr.store(0);
    gs_priv.siglblid.store(0x12345678'9ABCDE78ull);
    gs_priv.imr.store(c.imr);
    intc_pending.store(0);
    // A queued primitive shows the flush.
    gs_reg_write(GS_PRIM, 0);
    gs_reg_write(GS_XYZ2, 0);
    // Read after the point is queued, so the difference counts only flushes made by the register
    // under test.
    u64 flushes = gs_flush_stats.flushes.load();
    gs_reg_write(c.reg, c.value);
    EXPECT_EQ(gs_flush_stats.flushes.load(), flushes + 1);
    EXPECT_EQ(gs_priv_read(GS_CSR_ADDR), c.csr_bits);
    EXPECT_EQ((intc_pending.load() & 1) != 0, c.raised);
    EXPECT_EQ(gs_priv_read(GS_SIGLBLID_ADDR), c.siglblid) << std::hex << c.reg;
  }
}

TEST_F(GsRegisters, TraceListsRegisterWritesButNotPackedConversions) {
  setenv("PS2_TRACE_GS", "1", 1);
  // The variable must be set before the cache is dropped, and the cache dropped before gs_init,
  // for the new setting to be seen. Capturing starts after that, so only the three writes can add
  // to the text.
  host::env_reset_cache();
  gs_init();
  testing::internal::CaptureStderr();
  gs_reg_write(GS_FRAME_1, 0x12);
  Qw uv{1, 0};
  gs_reg_write_packed(3, &uv);
  Qw clamp{5, 0};
  gs_reg_write_packed(8, &clamp);  // register layout: goes through the register write
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PS2_TRACE_GS");
  EXPECT_EQ(err, "[gs] reg 4c = 0000000000000012\n[gs] reg 08 = 0000000000000005\n");
}

TEST_F(GsRegisters, DrawContextFromTheSelectedContext) {
  // Every register written for context 2 leaves context 1 alone, and bit 9 of PRIM, written last,
  // selects context 2. Neighbouring fields mostly get different values, so a wrong shift shows up.
  gs_reg_write(GS_FRAME_2, 0xFFull << 32 | 0x02ull << 24 | 10ull << 16 | 0x1A0);
  gs_reg_write(GS_ZBUF_2, 1ull << 32 | 0x1ull << 24 | 0x0C0);
  gs_reg_write(GS_SCISSOR_2, 447ull << 48 | 8ull << 32 | 639ull << 16 | 4);
  gs_reg_write(GS_TEST_2, 1ull << 16 | 2ull << 17 | 1 | 5 << 1);
  gs_reg_write(GS_TEX0_2, 1ull << 35 | 1ull << 34 | 9ull << 30 | 8ull << 26 | 0x13ull << 20 |
                              4ull << 14 | 0x2A00 | 0x1Full << 56 | 0x2ull << 51);
  gs_reg_write(GS_CLAMP_2, 0x3FFull << 34 | 0x155ull << 24 | 0x2AAull << 14 | 0x3ull << 4 | 2 << 2 | 1);
  gs_reg_write(GS_TEX1_2, 1 << 5);
  gs_reg_write(GS_TEXA, 0x80ull << 32 | 0x8000 | 0x40);
  gs_reg_write(GS_PRIM, 1 << 9 | 1 << 8 | 1 << 6 | 1 << 5 | 1 << 4 | 1 << 3 | 6);

  GsDrawCtx c;
  gs_draw_ctx_build(c);
  EXPECT_EQ(c.reg, &c.regs);
  EXPECT_EQ(c.regs.frame, gs.ctx[1].frame);
  EXPECT_EQ(c.texa, gs.texa);
  // Buffer bases are stored in units of 32 blocks: 0x1A0 * 32 is block 0x3400.
  EXPECT_EQ(c.fbp, 0x1A0u * 32);
  EXPECT_EQ(c.fbw, 10u);
  EXPECT_EQ(c.fpsm, PSMCT16);
  EXPECT_EQ(c.fbmsk, 0xFFu);
  EXPECT_EQ(c.zbp, 0xC0u * 32);
  EXPECT_EQ(c.zpsm, PSMZ24);
  EXPECT_EQ(c.zmsk, 1u);
  EXPECT_EQ(c.scax0, 4);
  EXPECT_EQ(c.scax1, 639);
  EXPECT_EQ(c.scay0, 8);
  EXPECT_EQ(c.scay1, 447);
  // Five one-bit flags adding up to 5 means that all of them are set.
  EXPECT_EQ(c.tme + c.abe + c.fst + c.fge + c.iip, 5);
  EXPECT_FALSE(c.frame32);
  EXPECT_TRUE(c.z32);
  EXPECT_TRUE(c.general);
  EXPECT_EQ(c.zmode, 2);
  EXPECT_EQ(c.atest, 1);
  EXPECT_EQ(c.tbp0, 0x2A00u);
  EXPECT_EQ(c.tbw, 4u);
  EXPECT_EQ(c.tpsm, PSMT8);
  EXPECT_EQ(c.cpsm, 2u);
  EXPECT_EQ(c.csa, 0x1Fu);
  EXPECT_EQ(c.tcc, 1u);
  EXPECT_EQ(c.tfx, 1u);
  EXPECT_EQ(c.wms, 1u);
  EXPECT_EQ(c.wmt, 2u);
  EXPECT_EQ(c.minu, 3u);
  EXPECT_EQ(c.maxu, 0x2AAu);
  EXPECT_EQ(c.minv, 0x155u);
  EXPECT_EQ(c.maxv, 0x3FFu);
  // TEX0 holds the size as a power of two: 8 gives 256 and 9 gives 512.
  EXPECT_EQ(c.tw, 256);
  EXPECT_EQ(c.th, 512);
  EXPECT_EQ(c.twf, 256.0f);
  EXPECT_EQ(c.bilinear, 1);
}

TEST_F(GsRegisters, AttributesFromPrmodeWhenPrmodecontIsClear) {
  gs_reg_write(GS_FRAME_1, 0x10);
  gs_reg_write(GS_FRAME_2, 0x20);
  gs_reg_write(GS_PRIM, 1 << 9 | 1 << 4);  // context 2, textured
  gs_reg_write(GS_PRMODE, 0);              // context 1, untextured
  GsDrawCtx c;
  gs_draw_ctx_build(c);
  EXPECT_EQ(c.fbp, 0x20u * 32);
  EXPECT_EQ(c.tme, 1);
  // PRMODECONT resets to 1, which takes the attributes from PRIM. Clearing it switches to PRMODE,
  // including the context bit, so the frame base moves from 0x400 to 0x200. The context must be
  // built again, since it does not follow later register writes.
  gs_reg_write(GS_PRMODECONT, 0);
  gs_draw_ctx_build(c);
  EXPECT_EQ(c.fbp, 0x10u * 32);
  EXPECT_EQ(c.tme, 0);
  EXPECT_EQ(c.zmode, -1);
  EXPECT_FALSE(c.general);  // plain 32-bit frame, nothing special
}

TEST_F(GsRegisters, RendererNameFollowsTheChoice) {
  const std::pair<int, std::string> cases[] = {{-1, "-"}, {0, "software"}, {1, "GPU"}};
  for (const auto& [choice, name] : cases) {
    gs_renderer.store(choice);
    EXPECT_EQ(gs_renderer_name(), name);
  }
  // Puts the global choice back to none, as the loop ends with it at 1.
  gs_renderer.store(-1);
}

}  // namespace
