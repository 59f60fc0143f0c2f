// Every routine of the display library is bound at each of its guest entries and runs through
// ps2_call; the Surface record's palette reorder is the render core's body, and its stub the
// kernel library's constant 1.
#include <gtest/gtest.h>

#include "runtime/core/calls.h"
#include "tests/support/guest_fixture.h"

namespace guest {
void disp_set_video_standard_entry(GuestContext&);
void disp_set_progressive_entry(GuestContext&);
void disp_set_aspect_mode_entry(GuestContext&);
void disp_get_video_metrics_entry(GuestContext&);
void disp_get_picture_rect_entry(GuestContext&);
void disp_get_center_margin_entry(GuestContext&);
void disp_get_circuit_blend_entry(GuestContext&);
void surface_init_entry(GuestContext&);
void surface_layout_entry(GuestContext&);
void surface_data_ptr_entry(GuestContext&);
void surface_init_clut_entry(GuestContext&);
void render_clut_swizzle_entry(GuestContext&);
void shared_return_1_entry(GuestContext&);
}  // namespace guest

namespace display_registration_test {

class Registration : public test::GuestTest {};

constexpr u32 S = 0x200000, BUF = 0x210000;

struct Entry {
  u32 address;
  GuestFn fn;
  std::vector<u32> args;
};

const Entry ENTRIES[] = {
    {0x1bd380, guest::disp_set_video_standard_entry, {0, 0, 0}},
    {0x1bda70, guest::disp_set_progressive_entry, {1}},
    {0x1be670, guest::disp_set_aspect_mode_entry, {2}},
    {0x1bddc0, guest::disp_get_video_metrics_entry, {BUF, BUF + 4, BUF + 8, BUF + 12}},
    {0x1bdb40, guest::disp_get_picture_rect_entry, {BUF, BUF + 4, BUF + 8, BUF + 12}},
    {0x1bde10, guest::disp_get_center_margin_entry, {BUF, BUF + 4}},
    {0x1be490, guest::disp_get_circuit_blend_entry, {}},
    {0x1cfd30, guest::surface_init_entry, {S, 1, 64, 64, 0}},
    {0x1cec40, guest::surface_layout_entry, {S}},
    {0x1cee90, guest::surface_data_ptr_entry, {S, 1}},
    {0x1cfeb0, guest::surface_init_clut_entry, {S, BUF, 4, BUF + 0x1000}},
    {0x1cfe40, guest::render_clut_swizzle_entry, {BUF, BUF + 0x1000}},
    {0x1cee80, guest::shared_return_1_entry, {}},
};

TEST_F(Registration, EveryEntryRunsThroughPs2Call) {
  for (const Entry& e : ENTRIES) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    EXPECT_EQ(guest_function_find(e.address), e.fn);
    SetUp();
    for (size_t i = 0; i < e.args.size(); ++i) reg_set_u32(ctx, R_A0 + int(i), e.args[i]);
    ps2_call(ctx, e.address);
  }
  EXPECT_EQ(sizeof(ENTRIES) / sizeof(ENTRIES[0]), 13u);
}

}  // namespace display_registration_test

// Texel samplers and the fill, invert, palette remap, byte move and alpha mask passes, run on
// started-up packet contexts with an open VIF1 frame.
#include "tests/guest/display/area_pass_test_support.h"

namespace guest {
void surface_sample_idx8_entry(GuestContext&);
void surface_sample_idx4_entry(GuestContext&);
void surface_sample_rgb24_entry(GuestContext&);
void surface_sample_rgba32_entry(GuestContext&);
void surface_remap_idx8_entry(GuestContext&);
void draw2d_fill_strips_entry(GuestContext&);
void draw2d_invert_strips_entry(GuestContext&);
void draw2d_palette_remap_pass_entry(GuestContext&);
void draw2d_sprite_grid_pass_entry(GuestContext&);
void draw2d_alpha_from_texture_entry(GuestContext&);
void draw2d_modulate_by_alpha_entry(GuestContext&);
void draw2d_scale_where_alpha_entry(GuestContext&);
}  // namespace guest

namespace display_pass_registration_test {

class PassRegistration : public area_pass_test::AreaPassTest {};

constexpr u32 S = 0x200000, T = 0x200100, XY = 0x210000;

struct Entry {
  u32 address;
  GuestFn fn;
  std::vector<u32> args;
};

const Entry PASS_ENTRIES[] = {
    {0x1cef10, guest::surface_sample_idx8_entry, {S}},
    {0x1cf970, guest::surface_sample_idx4_entry, {S}},
    {0x1cfb30, guest::surface_sample_rgb24_entry, {S}},
    {0x1cfbf0, guest::surface_sample_rgba32_entry, {S}},
    {0x1cfcb0, guest::surface_remap_idx8_entry, {S, XY, XY + 4}},
    {0x1d0bf0, guest::draw2d_fill_strips_entry, {S, 0, 1, 2, 3, 4}},
    {0x1d0f90, guest::draw2d_invert_strips_entry, {S}},
    {0x1cffc0, guest::draw2d_palette_remap_pass_entry, {S, T, 0}},
    {0x1d0460, guest::draw2d_sprite_grid_pass_entry, {S, T, 0}},
    {0x1d1e40, guest::draw2d_alpha_from_texture_entry, {S, T, 0x80}},
    {0x1d2300, guest::draw2d_modulate_by_alpha_entry, {S, T}},
    {0x1d26b0, guest::draw2d_scale_where_alpha_entry, {S, T, 0x40, 0}},
};

TEST_F(PassRegistration, EverySamplerAndPassRunsThroughPs2Call) {
  for (const Entry& e : PASS_ENTRIES) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    EXPECT_EQ(guest_function_find(e.address), e.fn);
    SetUp();
    on_call(0x1ca350, [](GuestContext&) {});  // texture acquire and release of the palette
    on_call(0x1cad40, [](GuestContext&) {});
    surface(S, 128, 64, 0, 0x2000);
    surface(T, 128, 64, 0, 0x6000);
    const u32 before = get_u32(guest::DPK_VIF1_CONTEXT + guest::DPK_WIN_PTR);
    for (size_t i = 0; i < e.args.size(); ++i) reg_set_u32(ctx, R_A0 + int(i), e.args[i]);
    ps2_call(ctx, e.address);
    // The passes append to the frame; the samplers leave it alone.
    EXPECT_EQ(get_u32(guest::DPK_VIF1_CONTEXT + guest::DPK_WIN_PTR) != before,
              e.address >= 0x1cffc0);
  }
  EXPECT_EQ(sizeof(PASS_ENTRIES) / sizeof(PASS_ENTRIES[0]), 12u);
}

}  // namespace display_pass_registration_test
