// Every routine of the display library is bound at each of its guest entries and runs through
// ps2_call; the Surface record's palette reorder is the render core's body, and its stub the
// kernel library's constant 1.
#include <gtest/gtest.h>

#include "runtime/core/calls.h"
#include "runtime/host/clock.h"
#include "tests/guest/display/draw2d_test_support.h"
#include "tests/guest/render/texture_test_support.h"
#include "tests/support/guest_fixture.h"

namespace guest {
// The prototypes are written out by hand and must match the definitions exactly. The tables below
// take the address of each routine, so one that is renamed or given another signature stops the
// test from linking instead of failing at run time.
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
void shared_return_void_entry(GuestContext&);
void disp_blank_entry(GuestContext&);
void disp_clear_surface_entry(GuestContext&);
void disp_clip_reset_entry(GuestContext&);
void disp_frame_begin_entry(GuestContext&);
void disp_frame_end_entry(GuestContext&);
void disp_init_surfaces_entry(GuestContext&);
void disp_mode_apply_entry(GuestContext&);
void disp_present_entry(GuestContext&);
void disp_reset_display_entry(GuestContext&);
void disp_set_display_regs_entry(GuestContext&);
void disp_set_two_vblank_mode_entry(GuestContext&);
void disp_show_surface_entry(GuestContext&);
void disp_wait_packets_entry(GuestContext&);
void disp_wait_vblank_entry(GuestContext&);
void draw2d_batch_begin_entry(GuestContext&);
void draw2d_batch_end_entry(GuestContext&);
void draw2d_batch_rect_entry(GuestContext&);
void draw2d_copy_rect_strips_entry(GuestContext&);
void draw2d_copy_strips_entry(GuestContext&);
void draw2d_fill_rect_entry(GuestContext&);
void draw2d_fill_rect_hgrad_entry(GuestContext&);
void draw2d_fill_rect_vgrad_entry(GuestContext&);
void draw2d_get_blend_entry(GuestContext&);
void draw2d_image_at_entry(GuestContext&);
void draw2d_image_quad_entry(GuestContext&);
void draw2d_image_rect_entry(GuestContext&);
void draw2d_line_entry(GuestContext&);
void draw2d_line_gradient_entry(GuestContext&);
void draw2d_quad_entry(GuestContext&);
void draw2d_reset_clip_entry(GuestContext&);
void draw2d_set_alpha_method_entry(GuestContext&);
void draw2d_set_alpha_ref_entry(GuestContext&);
void draw2d_set_alpha_test_entry(GuestContext&);
void draw2d_set_blend_entry(GuestContext&);
void draw2d_set_clip_entry(GuestContext&);
void draw2d_sprite_packet_entry(GuestContext&);
void draw2d_sprite_record_entry(GuestContext&);
void draw2d_sprites_entry(GuestContext&);
void draw2d_sprites_f_entry(GuestContext&);
void draw2d_stretch_copy_entry(GuestContext&);
void draw2d_surface_rect_entry(GuestContext&);
void draw2d_scaled_copy_columns_entry(GuestContext&);
void draw2d_split_palette_copy_entry(GuestContext&);
void draw2d_blend_by_dest_alpha_entry(GuestContext&);
}  // namespace guest

namespace display_registration_test {

// Adds nothing to GuestTest; the subclass only gives the test a suite name of its own.
class Registration : public test::GuestTest {};

// BUF lies 0x10000 past S, clear of the 128-byte record header there. The two palette rows use BUF
// and BUF + 0x1000 as the two ends of a copy of 256 colour words, 0x400 bytes, so source and
// destination do not overlap.
constexpr u32 S = 0x200000, BUF = 0x210000;

// One guest entry: where it is bound, what must be bound there, and what to call it with. Two
// addresses may share one function, so the address is what identifies a row.
struct Entry {
  u32 address;
  GuestFn fn;
  // Values for consecutive integer registers from R_A0 on. The longest list in this file has
  // seven, and nothing is passed on the guest stack. Floating-point arguments have no place here.
  std::vector<u32> args;
};

// SetUp runs again before each row, so no row may count on what an earlier one wrote, and the
// order is free. The four metric and rectangle outputs are separate words, 4 bytes apart from BUF.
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

// Checks two things for each row: that the lookup by address gives the expected function, and that
// a call by that address runs and returns. The results are not looked at, so a row's arguments
// need only be valid, not meaningful.
TEST_F(Registration, EveryEntryRunsThroughPs2Call) {
  for (const Entry& e : ENTRIES) {
    // Failures inside the loop then name the entry in hexadecimal, the way the table writes it,
    // though without the 0x.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    EXPECT_EQ(guest_function_find(e.address), e.fn);
    SetUp();
    // The registers are loaded after SetUp, so that the fixture's own preparation cannot overwrite
    // the arguments.
    for (size_t i = 0; i < e.args.size(); ++i) reg_set_u32(ctx, R_A0 + int(i), e.args[i]);
    ps2_call(ctx, e.address);
  }
  // The count is a literal on purpose of the check: a row dropped from the table would otherwise
  // go unnoticed. Adding a row means raising it.
  EXPECT_EQ(sizeof(ENTRIES) / sizeof(ENTRIES[0]), 13u);
}

// The frame cycle, display set-up, 2D drawing and copy passes, in an order that keeps each on
// an ordinary path: settings first, drawing inside one frame, then the whole display set-up on
// the real vertical blank.
class DrawRegistration : public draw2d_test::Draw2dTest {};

// The five blocks are 16 bytes apart, so a vertex record has to fit in 16 bytes; a longer one
// would run into the next vertex, and V4 into COLOUR.
constexpr u32 V1 = 0x100000, V2 = 0x100010, V3 = 0x100020, V4 = 0x100030, COLOUR = 0x100040;
constexpr u32 HOLDER = 0x110000, TEXTURE = draw2d_test::TEXTURE;

// Unlike ENTRIES, these rows share one state, as SetUp does not run between them, so a new row
// must go where its needs are already met: a batch rectangle between batch begin and end, drawing
// between frame begin and frame end. The two-vblank setting is called with 1 and then 0, which
// leaves 0 for the rest. That function and the rectangle fill are each bound at two addresses, so
// 44 rows cover 42 functions.
const Entry DRAW_ENTRIES[] = {
    {0x1be150, guest::disp_set_two_vblank_mode_entry, {1}},
    {0x1d4290, guest::disp_set_two_vblank_mode_entry, {0}},
    {0x1bf460, guest::draw2d_set_blend_entry, {0}},
    {0x1bf470, guest::draw2d_get_blend_entry, {}},
    {0x1bf480, guest::draw2d_set_alpha_test_entry, {0}},
    {0x1bf490, guest::draw2d_set_alpha_method_entry, {1}},
    {0x1bf4a0, guest::draw2d_set_alpha_ref_entry, {0x80}},
    {0x1bf430, guest::disp_clip_reset_entry, {}},
    {0x1c02a0, guest::draw2d_reset_clip_entry, {}},
    {0x1be0f0, guest::disp_wait_vblank_entry, {}},
    {0x1be4a0, guest::disp_set_display_regs_entry, {guest::DISP_FRONT}},
    {0x1bdec0, guest::disp_show_surface_entry, {0}},
    {0x1bd750, guest::shared_return_void_entry, {}},
    {0x1bdae0, guest::disp_frame_begin_entry, {}},
    {0x1bdf50, guest::disp_present_entry, {}},
    {0x1be160, guest::disp_clear_surface_entry, {0, 0, 0, 0}},
    {0x1c0270, guest::draw2d_set_clip_entry, {0, 0, 639, 447}},
    {0x1be730, guest::draw2d_sprites_entry, {V1, V2, 0}},
    {0x1beb70, guest::draw2d_sprite_packet_entry, {V1, V2}},
    {0x1bee80, guest::draw2d_quad_entry, {V1, V2, V3, V4, 0}},
    {0x1bf4b0, guest::draw2d_fill_rect_entry, {1, 2, 3, 4, COLOUR}},
    {0x1bf8a0, guest::draw2d_fill_rect_entry, {1, 2, 3, 4, COLOUR}},
    {0x1bf980, guest::draw2d_fill_rect_vgrad_entry, {1, 2, 3, 4, COLOUR, COLOUR}},
    {0x1bfb20, guest::draw2d_fill_rect_hgrad_entry, {1, 2, 3, 4, COLOUR, COLOUR}},
    {0x1bf590, guest::draw2d_line_entry, {1, 2, 3, 4, COLOUR}},
    {0x1bf710, guest::draw2d_line_gradient_entry, {1, 2, 3, 4, COLOUR, COLOUR}},
    {0x1bfcc0, guest::draw2d_surface_rect_entry, {TEXTURE, V1, V2}},
    {0x1bfeb0, guest::draw2d_image_rect_entry, {HOLDER, V1, V2}},
    {0x1bfe10, guest::draw2d_image_at_entry, {HOLDER, 5, 6, COLOUR}},
    {0x1c0140, guest::draw2d_batch_begin_entry, {HOLDER}},
    {0x1c0000, guest::draw2d_batch_rect_entry, {V1, V2}},
    {0x1c0230, guest::draw2d_batch_end_entry, {}},
    {0x1c0780, guest::draw2d_sprite_record_entry, {HOLDER, V1, V2}},
    {0x1c02d0, guest::draw2d_sprites_f_entry, {V1, V2, 0}},
    {0x1c08d0, guest::draw2d_image_quad_entry, {HOLDER, V1}},
    {0x1d12f0, guest::draw2d_copy_strips_entry, {TEXTURE, guest::DISP_BACK, 0, 0, 0, 0, 1}},
    {0x1d1990, guest::draw2d_copy_rect_strips_entry, {TEXTURE, guest::DISP_BACK, 0, 0, 64, 32}},
    {0x1d3010, guest::draw2d_stretch_copy_entry, {guest::DISP_BACK, TEXTURE, 1}},
    {0x1bde60, guest::disp_frame_end_entry, {}},
    {0x1be0b0, guest::disp_wait_packets_entry, {}},
    {0x1bd760, guest::disp_blank_entry, {}},
    {0x1bd7e0, guest::disp_reset_display_entry, {}},
    {0x1bd4f0, guest::disp_init_surfaces_entry, {}},
    {0x1bda80, guest::disp_mode_apply_entry, {}},
};

TEST_F(DrawRegistration, EveryEntryRunsThroughPs2Call) {
  // Several rows wait for a vertical blank, so the real clock and the vblank install call come
  // before the table is run.
  host::clock_use_real();
  call(render_test::INSTALL_VBLANK);
  op(render_test::VIF1, 8, 1u);
  op(render_test::GIF, 8, 1u);
  // The planted size, 64 x 32, is repeated in the last two arguments of the
  // draw2d_copy_rect_strips row; change both together.
  render_core_test::plant_surface(TEXTURE, {64, 32, 0, 1, 0, -1, 0, draw2d_test::TEXTURE_GS});
  // Image, batch and sprite record rows pass HOLDER and reach the Surface through this word at
  // offset 20, while the surface rectangle and copy rows pass TEXTURE itself.
  put_u32(HOLDER + 20, TEXTURE);
  // All four vertices hold the same values, which is enough here because no drawn output is
  // compared.
  for (u32 v : {V1, V2, V3, V4}) vertex(v, 1, 2, 3, 4, 0x80808080);
  colour(COLOUR, 0xffffffff);
  for (const Entry& e : DRAW_ENTRIES) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    EXPECT_EQ(guest_function_find(e.address), e.fn);
    // Set again before each row, so that the value a previous row left in the flag does not carry
    // over into this one.
    put_u8(guest::VBLANK_FLAG, 1);
    // A row with fewer arguments than the one before leaves the higher registers as they were,
    // since nothing resets them between rows. A list that is too short would therefore pass stale
    // values, not zeros.
    for (size_t i = 0; i < e.args.size(); ++i) reg_set_u32(ctx, R_A0 + int(i), e.args[i]);
    ps2_call(ctx, e.address);
  }
  // Every saved render and texture state must have been restored by the end. The depths are read
  // once, after the whole table, so a failure here does not tell which row left one behind.
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), 0u);
  EXPECT_EQ(get_u32(guest::TEXSTATE_DEPTH), 0u);
  EXPECT_EQ(sizeof(DRAW_ENTRIES) / sizeof(DRAW_ENTRIES[0]), 44u);
}

// The three-plane texture passes, on started-up packet contexts and render state.
namespace planar_pass_entries {

using PlanarPassRegistration = texture_test::TextureTest;
constexpr u32 DST = 0x200000, SRC = 0x200200;

// Has the same three fields as Entry, under another name so that it does not hide the enclosing
// namespace's type.
struct PassEntry {
  u32 address;
  GuestFn fn;
  std::vector<u32> args;
};

// The fourth argument of the first row is the filter switch, here on. The blend pass takes only
// three arguments.
const PassEntry PASS_ENTRIES[] = {
    {0x1d2b40, guest::draw2d_scaled_copy_columns_entry, {DST, SRC, 0xff000000, 1}},
    {0x1d3450, guest::draw2d_split_palette_copy_entry, {DST, SRC, 0x00ffffff, 0}},
    {0x1d3b30, guest::draw2d_blend_by_dest_alpha_entry, {DST, SRC, 0xff000000}},
};

TEST_F(PlanarPassRegistration, EveryPlanarPassRunsThroughPs2Call) {
  for (const PassEntry& e : PASS_ENTRIES) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    EXPECT_EQ(guest_function_find(e.address), e.fn);
    SetUp();
    start();
    // Both Surfaces are 128 wide, which gives two 64-texel columns. A source of 63 texels would
    // draw none, and the pass would write only its registers.
    surface(DST, {128, 64, 0, 1, 0, -1, 0, 0x100000});
    surface(SRC, {128, 64, 0, 1, 0, -1, 0, 0x200000});
    // Read after start(), so that whatever opening the contexts put in the chain is not counted as
    // the pass's work.
    const u32 before = pos(texture_test::VIF1);
    for (size_t i = 0; i < e.args.size(); ++i) reg_set_u32(ctx, R_A0 + int(i), e.args[i]);
    ps2_call(ctx, e.address);
    // Shows only that the pass appended something. The render state and register writes alone move
    // the position, so this does not prove that a column was drawn.
    EXPECT_GT(pos(texture_test::VIF1), before);
  }
  EXPECT_EQ(sizeof(PASS_ENTRIES) / sizeof(PASS_ENTRIES[0]), 3u);
}

}  // namespace planar_pass_entries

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

// A separate type from the Entry further up, which is possible because each sits in its own
// namespace.
struct Entry {
  u32 address;
  GuestFn fn;
  std::vector<u32> args;
};

// The first five rows read or remap texels and the other seven draw. The samplers also take two
// float coordinates, which this table does not set, so their returned colours depend on what the
// float registers hold and are not checked.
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
    surface(S, 128, 64, 0, 0x2000);
    surface(T, 128, 64, 0, 0x6000);
    // The write pointer is taken once SetUp and both Surfaces are done, so a difference after the
    // call can come only from the routine. The test tells the two kinds apart by address, not by
    // position in the table: rows from 0x1cffc0 up must move the pointer and lower ones must not.
    // A new row has to fit that split, or the condition must change with it.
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
