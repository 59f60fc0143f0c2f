// The fixture of the VU0 page tests: VU0 code memory holds page images (from their listings), the
// run loop's page lookup picks the page functions by content, and starts run them as VCALLMS
// does. Registers are the fixture context's.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/core/memory.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/support/guest_fixture.h"
#include "vu_pages/verify/vu_page_images.h"

namespace vu0_page_test {

constexpr u32 END_PAIR_UPPER = 0x400002ff, LOWER_NOP = 0x8000033c;
constexpr f32 FLT_MAX_F = 3.4028235e38f;

class Vu0PageTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    vu_page_table_use(nullptr, 0);
    std::memset(g_vu_code[0], 0, VU0_MEM_SIZE);
    std::memset(g_vu_data[0], 0, VU0_MEM_SIZE);
  }
  void load(u64 hash, u8 page) {
    const VuPageImage* img = vu_page_image_find(0, page, hash);
    ASSERT_NE(img, nullptr);
    std::memcpy(g_vu_code[0] + 512 * page, img->image, 512);
    vu_code_dirty[0] = true;
  }
  // A NOP pair with the E bit: the program ends one pair later (pages not loaded here).
  void end_at(u32 pair) {
    std::memcpy(g_vu_code[0] + 8 * pair, &LOWER_NOP, 4);
    std::memcpy(g_vu_code[0] + 8 * pair + 4, &END_PAIR_UPPER, 4);
    vu_code_dirty[0] = true;
  }
  // The run loop used the page function of this image for its page.
  void expect_translated(u8 page, u64 hash) {
    const VuPageImage* img = vu_page_image_find(0, page, hash);
    ASSERT_NE(img, nullptr);
    EXPECT_NE(img->fn, nullptr);
    EXPECT_EQ(vu_page_slots[0][page], img->fn) << "page " << int(page);
  }
  void set(int r, f32 x, f32 y, f32 z, f32 w) {
    ctx.vf[r].f[0] = x, ctx.vf[r].f[1] = y, ctx.vf[r].f[2] = z, ctx.vf[r].f[3] = w;
  }
  void set_bits(int r, u32 x, u32 y, u32 z, u32 w) {
    ctx.vf[r].w[0] = x, ctx.vf[r].w[1] = y, ctx.vf[r].w[2] = z, ctx.vf[r].w[3] = w;
  }
  f32 f(int r, int l) const { return ctx.vf[r].f[l]; }
  u32 bits(int r, int l) const { return ctx.vf[r].w[l]; }
  f32 acc(int l) const { return ctx.vu_acc.f[l]; }
  void start(u32 pair) { vu0_start(ctx, pair * 8); }
  u32 end_pc() const { return ctx.vi[VU_REG_TPC]; }
  void put_data(u32 qw, u32 x, u32 y, u32 z, u32 w) {
    const u32 v[4] = {x, y, z, w};
    std::memcpy(g_vu_data[0] + 16 * qw, v, 16);
  }
  void put_dataf(u32 qw, f32 x, f32 y, f32 z, f32 w) {
    put_data(qw, f32_bits(x), f32_bits(y), f32_bits(z), f32_bits(w));
  }
  u32 data_word(u32 qw, int l) const {
    u32 v;
    std::memcpy(&v, g_vu_data[0] + 16 * qw + 4 * l, 4);
    return v;
  }
};

}  // namespace vu0_page_test
