// Every routine of the display library is bound at each of its guest entries and runs through
// ps2_call; the Surface record's palette reorder is the render core's body, and its stub the
// kernel library's constant 1.
#include <gtest/gtest.h>

#include "runtime/core/calls.h"
#include "tests/guest/render/texture_test_support.h"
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
void draw2d_scaled_copy_columns_entry(GuestContext&);
void draw2d_split_palette_copy_entry(GuestContext&);
void draw2d_blend_by_dest_alpha_entry(GuestContext&);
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

// The three-plane texture passes, on started-up packet contexts and render state.
namespace planar_pass_entries {

using PassRegistration = texture_test::TextureTest;
constexpr u32 DST = 0x200000, SRC = 0x200200;

struct PassEntry {
  u32 address;
  GuestFn fn;
  std::vector<u32> args;
};

const PassEntry PASS_ENTRIES[] = {
    {0x1d2b40, guest::draw2d_scaled_copy_columns_entry, {DST, SRC, 0xff000000, 1}},
    {0x1d3450, guest::draw2d_split_palette_copy_entry, {DST, SRC, 0x00ffffff, 0}},
    {0x1d3b30, guest::draw2d_blend_by_dest_alpha_entry, {DST, SRC, 0xff000000}},
};

TEST_F(PassRegistration, EveryPlanarPassRunsThroughPs2Call) {
  for (const PassEntry& e : PASS_ENTRIES) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    EXPECT_EQ(guest_function_find(e.address), e.fn);
    SetUp();
    start();
    surface(DST, {128, 64, 0, 1, 0, -1, 0, 0x100000});
    surface(SRC, {128, 64, 0, 1, 0, -1, 0, 0x200000});
    const u32 before = pos(texture_test::VIF1);
    for (size_t i = 0; i < e.args.size(); ++i) reg_set_u32(ctx, R_A0 + int(i), e.args[i]);
    ps2_call(ctx, e.address);
    EXPECT_GT(pos(texture_test::VIF1), before);
  }
  EXPECT_EQ(sizeof(PASS_ENTRIES) / sizeof(PASS_ENTRIES[0]), 3u);
}

}  // namespace planar_pass_entries

}  // namespace display_registration_test
