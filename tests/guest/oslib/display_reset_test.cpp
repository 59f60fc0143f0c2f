/*
 * Runs the guest library's display reset, the building of display register images, and the
 * wrappers around the interrupt mask calls. Hooks stand in for the kernel calls and record their
 * arguments in the fixture. The reset stores the mode in the GS_DISPLAY_PARAMS record, and the
 * environment set-up reads it from there, so a test fills that record with params before env_init.
 * For video mode 0x50 a date in the file EXTINFO also decides whether the kernel is asked for
 * position corrections.
 */
#include "runtime/core/timers.h"
#include "runtime/gs/gs_regs.h"
#include "tests/guest/oslib/oslib_test_support.h"

namespace display_reset_test {

using namespace guest;

constexpr u32 ENV = 0x100000;

class DisplayReset : public oslib_test::OslibTest {
 protected:
  void SetUp() override {
    OslibTest::SetUp();
    gs_priv.csr.store(GS_CSR_RESET);  // revision 0x1b
    put_string(GS_SYSDATE_PATH, "rom0:EXTINFO");
    put_string(GS_BAD_MODE_FORMAT, "bad video mode %d\n");
    hook_syscall(0x02, [this](GuestContext& c) {
      crt.push_back({reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2)});
      reg_set_s32(c, R_V0, 0);
    });
    hook_syscall(0x71, [this](GuestContext& c) {
      imr_puts.push_back({s32(reg_u32(c, R_V1)), reg_u32(c, R_A0)});
      reg_set_s32(c, R_V0, 0);
    });
    hook_syscall(0x80, [this](GuestContext& c) {
      corrections.push_back(reg_u32(c, R_A0));
      // The four results go through pointers in a1 to a3 and t0. The values differ from the
      // defaults, and 100 is large enough to show at once if it reached a field where it does not
      // belong.
      put_u32(reg_u32(c, R_A1), 4);
      put_u32(reg_u32(c, R_A2), 6);
      put_u32(reg_u32(c, R_A3), 100);
      put_u32(reg_u32(c, R_T0), 100);
      reg_set_s32(c, R_V0, 0);
    });
  }
  void params(s16 interlace, s16 mode, s16 field) {
    put_u16(GS_DISPLAY_PARAMS + GDP_INTERLACE, u16(interlace));
    put_u16(GS_DISPLAY_PARAMS + GDP_VIDEO_MODE, u16(mode));
    put_u16(GS_DISPLAY_PARAMS + GDP_FIELD_MODE, u16(field));
  }
  void env_init(s16 psm, s16 w, s16 h, s16 x, s16 y) {
    // Fills all 40 bytes of the record first, so a field the library leaves alone still reads as
    // 0xdd bytes.
    for (u32 i = 0; i < 40; i += 4) put_u32(ENV + i, 0xdddddddd);
    call<u32>(0x108180, ENV, psm, w, h, x, y);
  }
  static u64 display(u64 dx, u64 dy, u64 magh, u64 dw, u64 dh) {
    // The layout of the GS DISPLAY register: DX from bit 0, DY from 12, MAGH from 23, DW from 32
    // and DH from 44. The last three hold their value minus one, and the callers pass them that
    // way.
    return dx | dy << 12 | magh << 23 | dw << 32 | dh << 44;
  }
  struct Crt { u32 interlace, mode, field; bool operator==(const Crt&) const = default; };
  struct Imr { s32 number; u32 mask; bool operator==(const Imr&) const = default; };
  std::vector<Crt> crt;
  std::vector<Imr> imr_puts;
  std::vector<u32> corrections;
};

TEST_F(DisplayReset, ResetModes) {
  // A registered handler and a revision that the chip does not report, so each mode shows whether
  // it touches them.
  put_u32(GS_DISPLAY_PARAMS + GDP_VBLANK_HANDLER_SET, 1);
  put_u32(GS_DISPLAY_PARAMS + GDP_VBLANK_HANDLER_ID, 5);
  put_u16(GS_DISPLAY_PARAMS + GDP_REVISION, 0x77);
  // Flush only: no parameter, no kernel call.
  call<u32>(0x107f30, 1, 1, 2, 1);
  EXPECT_EQ(get_u16(GS_DISPLAY_PARAMS + GDP_REVISION), 0x77);
  EXPECT_TRUE(crt.empty());
  // Other modes do nothing at all.
  for (s32 mode : {2, 3, 4, 6, -1}) call<u32>(0x107f30, mode, 1, 2, 1);
  EXPECT_TRUE(crt.empty());
  EXPECT_EQ(get_u16(GS_DISPLAY_PARAMS + GDP_VIDEO_MODE), 0);
  // Re-set without reset: the four halfwords, SetGsCrt, nothing else.
  call<u32>(0x107f30, 5, 1, 3, 7);
  EXPECT_EQ(get_u16(GS_DISPLAY_PARAMS + GDP_INTERLACE), 1);
  EXPECT_EQ(get_u16(GS_DISPLAY_PARAMS + GDP_VIDEO_MODE), 3);
  EXPECT_EQ(get_u16(GS_DISPLAY_PARAMS + GDP_FIELD_MODE), 1);
  EXPECT_EQ(get_u16(GS_DISPLAY_PARAMS + GDP_REVISION), 0x1b);
  EXPECT_EQ(get_u32(GS_DISPLAY_PARAMS + GDP_VBLANK_HANDLER_SET), 1u);
  EXPECT_TRUE(imr_puts.empty());
  ASSERT_EQ(crt.size(), 1u);
  EXPECT_EQ(crt[0], (Crt{1, 3, 1}));
  // Full reset: interrupt mask, the handler removed, SetGsCrt with the low bits (field 2 -> 0).
  std::vector<u32> removed;
  hook_syscall(0x11, [&](GuestContext& c) { removed.push_back(reg_u32(c, R_A1)); });
  intc_mask = 1u << 2 | 1u << 9;  // cause 2: vertical-blank start
  // 0x10002 is cut to 2. The record keeps 2, but SetGsCrt gets bit 0 of it, which is 0; a field of
  // 2 is likewise stored as 1 and passed on as 0.
  call<u32>(0x107f30, 0, 0x10002, 0x50, 2);  // 16-bit arguments
  EXPECT_EQ(get_u16(GS_DISPLAY_PARAMS + GDP_INTERLACE), 2);
  EXPECT_EQ(get_u16(GS_DISPLAY_PARAMS + GDP_VIDEO_MODE), 0x50);
  EXPECT_EQ(get_u16(GS_DISPLAY_PARAMS + GDP_FIELD_MODE), 1);
  EXPECT_EQ(imr_puts, (std::vector<Imr>{{0x71, 0xff00}}));
  EXPECT_EQ(intc_mask, 1u << 9);  // the vertical-blank start cause masked, the others kept
  EXPECT_EQ(removed, (std::vector<u32>{5}));
  EXPECT_EQ(get_u32(GS_DISPLAY_PARAMS + GDP_VBLANK_HANDLER_SET), 0u);
  EXPECT_EQ(get_u32(GS_DISPLAY_PARAMS + GDP_VBLANK_HANDLER_ID), 0u);
  EXPECT_EQ(crt.back(), (Crt{0, 0x50, 0}));
  // No handler registered: nothing to remove.
  call<u32>(0x107f30, 0, 1, 2, 0);
  EXPECT_EQ(removed.size(), 1u);
  EXPECT_EQ(call<u32>(0x1080c0), GS_DISPLAY_PARAMS);
}

TEST_F(DisplayReset, DisplayRegisterImages) {
  struct Case { s16 interlace, mode, field, psm, w, h, x, y; u64 smode2, dispfb, display; };
  const Case cases[] = {
      {1, 2, 1, 0, 640, 224, 0, 0, 3, 10 << 9, display(636, 50, 3, 2559, 447)},
      {1, 2, 0, 2, 640, 224, 0, 0, 1, 10 << 9 | 2 << 15, display(636, 50, 3, 2559, 223)},
      {0, 2, 1, 0, 640, 224, 8, 4, 2, 10 << 9, display(636 + 32, 29, 3, 2559, 223)},
      {0, 3, 0, 0, 512, 256, 0, 0, 2, 8 << 9, display(656, 36, 4, 2559, 255)},
      {1, 3, 1, 0x1a, 512, 256, 0, 0, 3, 8 << 9 | 0xa << 15, display(656, 72, 4, 2559, 511)},
      {0, 0x50, 0, 0, 640, 480, 0, 0, 2, 10 << 9, display(312, 35, 1, 1279, 479)},
      {1, 0x50, 1, 0, 641, 480, 0, 0, 3, 11 << 9, display(310, 35, 1, 1281, 479)},
  };
  // The date equals the limit, so this is the last one that brings no corrections.
  write_file("EXTINFO", "2001/06/08 release 20010608");  // not later: no corrections
  for (const Case& k : cases) {
    SCOPED_TRACE(k.w);
    params(k.interlace, k.mode, k.field);
    env_init(k.psm, k.w, k.h, k.x, k.y);
    EXPECT_EQ(get_u64(ENV + 0), 0x66u);
    EXPECT_EQ(get_u64(ENV + 8), k.smode2);
    EXPECT_EQ(get_u64(ENV + 16), k.dispfb);
    EXPECT_EQ(get_u64(ENV + 24), k.display);
    EXPECT_EQ(get_u64(ENV + 32), 0u);
  }
  EXPECT_TRUE(corrections.empty());
}

TEST_F(DisplayReset, TheDateStampDecidesOnTheKernelCorrections) {
  params(0, 0x50, 0);
  // Later than 2001-06-08: the kernel's corrections are added to the position.
  write_file("EXTINFO", "build 20020115");
  EXPECT_EQ(call<s32>(0x1080d0), 1);
  env_init(0, 640, 480, 0, 0);
  EXPECT_EQ(corrections, (std::vector<u32>{0x50}));
  // The first two corrections move the position, 312 + 4 = 316 and 35 + 6 = 41. The two values of
  // 100 leave the size as it was.
  EXPECT_EQ(get_u64(ENV + 24), display(316, 41, 1, 1279, 479));
  // A missing file counts as later; a text shorter than nine characters is read from its start.
  std::filesystem::remove("EXTINFO");
  EXPECT_EQ(call<s32>(0x1080d0), -1);
  write_file("EXTINFO", "5");
  EXPECT_EQ(call<s32>(0x1080d0), 0);
  write_file("EXTINFO", std::string(300, '9'));  // only the first 256 bytes are read
  EXPECT_EQ(call<s32>(0x1080d0), 1);
  // A text that fills the 256 bytes ends with them: the digits of the caller's stack above the
  // buffer are no part of it.
  write_file("EXTINFO", std::string(247, 'x') + "000000001");
  put_string(reg_u32(ctx, R_SP), "99999999");
  EXPECT_EQ(call<s32>(0x1080d0), 0);
  // NTSC and PAL never look at the file.
  corrections.clear();
  // Without the file mode 0x50 would count as later and ask the kernel, so an empty list shows
  // that these two modes do not get that far.
  std::filesystem::remove("EXTINFO");
  for (s16 mode : {2, 3}) {
    params(0, mode, 0);
    env_init(0, 640, 224, 0, 0);
  }
  EXPECT_TRUE(corrections.empty());
}

TEST_F(DisplayReset, UnknownModesAndZeroWidthLeaveDisplayUnwritten) {
  write_file("EXTINFO", "20010101");
  params(0, 7, 0);
  testing::internal::CaptureStderr();
  env_init(0, 640, 224, 0, 0);
  params(0, 2, 0);
  env_init(0, 0, 224, 0, 0);
  std::string log = testing::internal::GetCapturedStderr();
  // The record was filled again by the second env_init, so these checks see the zero width. The
  // unknown mode shows in the log.
  EXPECT_EQ(get_u64(ENV + 24), 0xddddddddddddddddull);
  EXPECT_EQ(get_u64(ENV + 16), 0u);
  EXPECT_EQ(get_u64(ENV + 32), 0u);
  EXPECT_NE(log.find("[tty] bad video mode 7"), std::string::npos) << log;
  EXPECT_NE(log.find("width 0"), std::string::npos) << log;
}

TEST_F(DisplayReset, InterruptMaskWrappers) {
  std::vector<s32> gets;
  hook_syscall(0x70, [&](GuestContext& c) {
    gets.push_back(s32(reg_u32(c, R_V1)));
    // The read gives a value of its own, different from the 0 of the write hook, so the results
    // below must come from the read.
    reg_set_s32(c, R_V0, 0x7f00);
  });
  EXPECT_EQ(call<u32>(0x1084f8, 0xff00u), 0x7f00u);
  EXPECT_EQ(call<u32>(0x108538), 0x7f00u);
  EXPECT_EQ(call<u32>(0x108558, 0x1234u), 0x7f00u);
  EXPECT_EQ(call<u32>(0x108598), 0x7f00u);
  // Four reads for four wrappers: the two that set a mask read the old one first and return it.
  // The second pair uses the negative call numbers.
  EXPECT_EQ(gets, (std::vector<s32>{0x70, 0x70, -0x70, -0x70}));
  EXPECT_EQ(imr_puts, (std::vector<Imr>{{0x71, 0xff00}, {-0x71, 0x1234}}));
}

}  // namespace display_reset_test
