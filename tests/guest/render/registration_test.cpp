// Every routine of the render pipeline core is bound at each of its guest entries and runs
// through ps2_call on started-up packet contexts.
#include <functional>

#include "runtime/core/calls.h"
#include "tests/guest/render/render_test_support.h"
#include "tests/guest/render/texture_test_support.h"

// The host wrappers that GUEST_FUNCTION defines for each routine.
namespace guest {
// These declarations are written by hand, so each must match its wrapper in namespace and
// parameter list. The tables below take the address of each one, which makes a missing or misspelt
// wrapper a link error before a test can run.
void dmapkt_set_kick_mode_entry(GuestContext&);
void dmapkt_set_staging_entry(GuestContext&);
void dmapkt_get_staging_entry(GuestContext&);
void dmapkt_begin_frame_entry(GuestContext&);
void dmapkt_end_frame_entry(GuestContext&);
void dmapkt_wait_entry(GuestContext&);
void dmapkt_ref_entry(GuestContext&);
void dmapkt_call_entry(GuestContext&);
// Bound at two guest addresses, 0x1c7900 and 0x1c7a80, so this one wrapper fills two rows of
// ENTRIES.
void dmapkt_open_entry(GuestContext&);
void dmapkt_close_entry(GuestContext&);
void dmapkt_open_call_entry(GuestContext&);
void dmapkt_close_call_entry(GuestContext&);
void dmapkt_reserve_entry(GuestContext&);
void dmapkt_commit_entry(GuestContext&);
void dmapkt_commit_to_entry(GuestContext&);
void dmapkt_sync_point_entry(GuestContext&);
void dmapkt_set_buffer_entry(GuestContext&);
void dmapkt_add_ref_entry(GuestContext&);
void dmapkt_add_call_entry(GuestContext&);
void dmapkt_open_cnt_entry(GuestContext&);
void dmapkt_close_cnt_entry(GuestContext&);
void dmapkt_close_cnt_codes_entry(GuestContext&);
void dmapkt_add_vifcodes_entry(GuestContext&);
void dmapkt_window_close_entry(GuestContext&);
void dmapkt_make_room_entry(GuestContext&);
void dmapkt_advance_entry(GuestContext&);
void dmapkt_flush_frames_entry(GuestContext&);
void dmapkt_is_busy_entry(GuestContext&);
void dmapkt_track_dma_entry(GuestContext&);
void dmapkt_wait_chain_entry(GuestContext&);
void dmapkt_dmac_handler_entry(GuestContext&);
void dmapkt_init_entry(GuestContext&);
void dmapkt_create_entry(GuestContext&);
void dmapkt_construct_entry(GuestContext&);
void dma_system_init_entry(GuestContext&);
void dma_spr_init_entry(GuestContext&);
// The VIF0 context has wrappers of its own. They take the same kind of arguments as the dmapkt
// ones, with the context first, but their blocks have to be opened and reserved through V0_OPEN,
// V0_OPEN_CALL and V0_RESERVE, not through OPEN, OPEN_CALL and RESERVE.
void vif0pkt_set_kick_mode_entry(GuestContext&);
void vif0pkt_get_kick_mode_entry(GuestContext&);
void vif0pkt_begin_frame_entry(GuestContext&);
void vif0pkt_end_frame_entry(GuestContext&);
void vif0pkt_wait_entry(GuestContext&);
void vif0pkt_ref_entry(GuestContext&);
void vif0pkt_call_entry(GuestContext&);
void vif0pkt_open_entry(GuestContext&);
void vif0pkt_close_entry(GuestContext&);
void vif0pkt_open_call_entry(GuestContext&);
void vif0pkt_close_call_entry(GuestContext&);
void vif0pkt_reserve_entry(GuestContext&);
void vif0pkt_commit_entry(GuestContext&);
void vif0pkt_commit_to_entry(GuestContext&);
void vif0pkt_sync_point_entry(GuestContext&);
void vif0pkt_set_buffer_entry(GuestContext&);
void vif0pkt_init_entry(GuestContext&);
void vif0pkt_create_entry(GuestContext&);
void vif0_dma_send_wait_entry(GuestContext&);
void render_tex_uses_gif_entry(GuestContext&);
void render_vif_path3_open_entry(GuestContext&);
void render_vif_path3_mask_entry(GuestContext&);
void render_set_vif_mode_entry(GuestContext&);
// Bodies of other modules that the tables of operations name.
void task_get_word100_entry(GuestContext&);
// Stands at three guest addresses: 0x1c7020 and 0x1c6fa0 in ENTRIES and 0x1cc800 in
// TEXTURE_ENTRIES. The lookup is therefore checked per address, and several addresses may rightly
// give the same function.
void shared_return_void_entry(GuestContext&);
void shared_return_1_entry(GuestContext&);
// The GS memory area, render state, texture state and the render core's set-up.
void gsmem_area_construct_entry(GuestContext&);
// Besides having a row of its own, this routine is called by address before every row of
// CORE_ENTRIES, as is rstate_init_entry.
void gsmem_area_init_entry(GuestContext&);
void gsmem_alloc_transient_entry(GuestContext&);
void gsmem_free_transient_entry(GuestContext&);
void gsmem_alloc_persistent_entry(GuestContext&);
void gsmem_free_persistent_entry(GuestContext&);
void gsmem_image_bytes_entry(GuestContext&);
void gsmem_take_entry(GuestContext&);
void gsmem_give_entry(GuestContext&);
void render_clut_swizzle_entry(GuestContext&);
void rstate_init_entry(GuestContext&);
void rstate_load_defaults_entry(GuestContext&);
void rstate_push_entry(GuestContext&);
void rstate_pop_entry(GuestContext&);
void rstate_emit_entry(GuestContext&);
void rstate_set_viewport_entry(GuestContext&);
void rstate_set_viewport_explicit_entry(GuestContext&);
void rstate_get_viewport_width_entry(GuestContext&);
void rstate_get_viewport_height_entry(GuestContext&);
void rstate_get_origin_x_entry(GuestContext&);
void rstate_get_origin_y_entry(GuestContext&);
void rstate_get_screen_matrix_entry(GuestContext&);
void rstate_get_target_width_entry(GuestContext&);
void rstate_get_target_height_entry(GuestContext&);
void rstate_get_frame_entry(GuestContext&);
void rstate_construct_entry(GuestContext&);
void rstate_set_color_clamp_entry(GuestContext&);
void rstate_set_wrap_s_entry(GuestContext&);
void rstate_set_wrap_t_entry(GuestContext&);
void rstate_set_clamp_min_u_entry(GuestContext&);
void rstate_set_clamp_max_u_entry(GuestContext&);
void rstate_set_clamp_min_v_entry(GuestContext&);
void rstate_set_clamp_max_v_entry(GuestContext&);
void rstate_set_alpha_test_entry(GuestContext&);
void rstate_set_alpha_method_entry(GuestContext&);
void rstate_set_alpha_ref_entry(GuestContext&);
void rstate_set_alpha_fail_entry(GuestContext&);
void rstate_set_dest_alpha_test_entry(GuestContext&);
void rstate_set_dest_alpha_mode_entry(GuestContext&);
void rstate_set_depth_test_entry(GuestContext&);
void rstate_set_depth_write_entry(GuestContext&);
void rstate_set_depth_target_entry(GuestContext&);
void rstate_set_blend_entry(GuestContext&);
void rstate_set_blend_preset_entry(GuestContext&);
void rstate_set_scissor_entry(GuestContext&);
void rstate_set_dither_entry(GuestContext&);
void rstate_set_xy_offset_entry(GuestContext&);
void rstate_set_prim_type_entry(GuestContext&);
void rstate_set_gouraud_entry(GuestContext&);
void rstate_set_texture_enable_entry(GuestContext&);
void rstate_set_fog_enable_entry(GuestContext&);
void rstate_set_blend_enable_entry(GuestContext&);
void rstate_set_antialias_entry(GuestContext&);
void rstate_set_color_target_entry(GuestContext&);
void rstate_set_frame_mask_entry(GuestContext&);
void rstate_set_alpha_correction_entry(GuestContext&);
void render_core_init_entry(GuestContext&);
void texstate_push_entry(GuestContext&);
void texstate_pop_entry(GuestContext&);
void texstate_emit_entry(GuestContext&);
void texstate_set_tfx_entry(GuestContext&);
void texstate_set_tcc_entry(GuestContext&);
void texstate_set_filter_entry(GuestContext&);
void texstate_set_lod_entry(GuestContext&);
// Texture use, transfers, register values, mip levels, three-plane textures, frame hooks.
void render_tex_acquire_entry(GuestContext&);
// Of the texture routines, render_tex_acquire_entry is also a helper:
// TextureRegistration::acquired calls it at 0x1ca350 to prepare the rows that need an image
// already acquired.
void render_tex_upload_image_entry(GuestContext&);
void render_tex_bind_entry(GuestContext&);
void render_tex_bind_image_entry(GuestContext&);
void render_tex_release_a_entry(GuestContext&);
void render_tex_release_image_a_entry(GuestContext&);
void render_tex_release_b_entry(GuestContext&);
void render_tex_release_image_b_entry(GuestContext&);
void render_tex_xfer_palette_entry(GuestContext&);
void render_tex_xfer_levels_entry(GuestContext&);
void texstate_bind_surface_entry(GuestContext&);
void texstate_surface_regs_entry(GuestContext&);
void texstate_get_reg_entry(GuestContext&);
void render_tex_gen_mips_entry(GuestContext&);
void render_tex_acquire_planar_entry(GuestContext&);
void render_tex_bind_planar_entry(GuestContext&);
void render_tex_release_planar_entry(GuestContext&);
void render_tex_frame_begin_entry(GuestContext&);
void render_tex_frame_end_entry(GuestContext&);
void gsmem_persistent_top_entry(GuestContext&);
}  // namespace guest

namespace render_registration_test {

using namespace render_test;
using Args = std::vector<u32>;

// Adds nothing to RenderTest. It gives the test suite its name and gives the table's argument
// builders a type to take by reference, through which they can call guest routines.
class Registration : public RenderTest {};

// Arguments for a block's close: its end, right after the open.
Args open_then(Registration& t, u32 ctx, u32 open, u32 n) {
  // This runs the guest open for real, so the close that follows finds a block to close. The end
  // is one qword (16 bytes) past the pointer returned, whatever n is: if the open returns
  // 0x20000010, the close gets 0x20000020. Here ctx is the packet context's guest address, not the
  // fixture's GuestContext.
  return {ctx, t.call(open, ctx, n) + 16};
}

// One guest address with the host function expected there and a way to make its arguments. Two
// rows may share a function but should differ in address, as the address is what the test looks up
// and calls.
struct Entry {
  u32 address;
  GuestFn fn;
  // A function and not a plain list, because some arguments exist only once the contexts are
  // started: a close needs the pointer its open has just returned. It must run after init and
  // begin, and may itself change guest state.
  std::function<Args(Registration&)> args;
};

// Rows are independent, since the test sets up again before each one, so their order does not
// matter. The builders run inside the test and not when the table is initialised. The rows for
// close_call and commit_to pass on the pointer from the open or reserve unchanged, so they finish
// a block to which nothing was written; the plain closes use open_then and finish one qword in.
const Entry ENTRIES[] = {
    {0x1c7290, guest::dmapkt_set_kick_mode_entry, [](Registration&) { return Args{VIF1, 1}; }},
    {0x1b8960, guest::task_get_word100_entry, [](Registration&) { return Args{VIF1}; }},
    {0x1c7310, guest::dmapkt_set_staging_entry, [](Registration&) { return Args{VIF1, 0}; }},
    {0x1c87d0, guest::dmapkt_get_staging_entry, [](Registration&) { return Args{VIF1}; }},
    {0x1c7380, guest::dmapkt_begin_frame_entry, [](Registration&) { return Args{VIF1}; }},
    {0x1c73f0, guest::dmapkt_end_frame_entry, [](Registration&) { return Args{VIF1}; }},
    {0x1c75f0, guest::dmapkt_wait_entry, [](Registration&) { return Args{VIF1}; }},
    {0x1c76d0, guest::dmapkt_ref_entry, [](Registration&) { return Args{VIF1, 0x1000, 0}; }},
    {0x1c7800, guest::dmapkt_call_entry, [](Registration&) { return Args{VIF1, 0x1000}; }},
    {0x1c7900, guest::dmapkt_open_entry, [](Registration&) { return Args{VIF1, 4}; }},
    {0x1c7a80, guest::dmapkt_open_entry, [](Registration&) { return Args{VIF1, 4}; }},
    {0x1c7940, guest::dmapkt_close_entry,
     [](Registration& t) { return open_then(t, VIF1, OPEN, 2); }},
    {0x1c7bc0, guest::dmapkt_open_call_entry, [](Registration&) { return Args{VIF1, 0x1000, 2}; }},
    {0x1c7c10, guest::dmapkt_close_call_entry,
     [](Registration& t) { return Args{VIF1, t.call(OPEN_CALL, VIF1, 0x1000u, 2u)}; }},
    {0x1c7cd0, guest::dmapkt_reserve_entry, [](Registration&) { return Args{VIF1, 4}; }},
    {0x1c7d90, guest::dmapkt_commit_entry, [](Registration&) { return Args{VIF1, 0}; }},
    {0x1c7e10, guest::dmapkt_commit_to_entry,
     [](Registration& t) { return Args{VIF1, t.call(RESERVE, VIF1, 1u)}; }},
    {0x1c7c60, guest::dmapkt_sync_point_entry, [](Registration&) { return Args{VIF1}; }},
    {0x1c85e0, guest::dmapkt_set_buffer_entry,
     [](Registration&) { return Args{VIF1, VIF1_RING, 0x1000}; }},
    {0x1c7760, guest::dmapkt_add_ref_entry,
     [](Registration&) { return Args{VIF1, 0x1000, 0, 0, 0}; }},
    {0x1c7870, guest::dmapkt_add_call_entry,
     [](Registration&) { return Args{VIF1, 0x1000, 0, 0}; }},
    {0x1c79a0, guest::dmapkt_open_cnt_entry, [](Registration&) { return Args{VIF1, 2, 0, 0}; }},
    {0x1c7a10, guest::dmapkt_close_cnt_entry,
     [](Registration& t) { return open_then(t, VIF1, OPEN, 2); }},
    {0x1c7ac0, guest::dmapkt_close_cnt_codes_entry,
     [](Registration& t) { return open_then(t, VIF1, OPEN, 2); }},
    {0x1c7b30, guest::dmapkt_add_vifcodes_entry, [](Registration&) { return Args{VIF1, 0, 0}; }},
    {0x1c7eb0, guest::dmapkt_window_close_entry, [](Registration&) { return Args{VIF1}; }},
    {0x1c7fe0, guest::dmapkt_make_room_entry, [](Registration&) { return Args{VIF1, 8}; }},
    {0x1c8210, guest::dmapkt_advance_entry, [](Registration&) { return Args{VIF1, 0}; }},
    {0x1c8230, guest::dmapkt_flush_frames_entry, [](Registration&) { return Args{VIF1}; }},
    {0x1c8330, guest::dmapkt_is_busy_entry, [](Registration&) { return Args{VIF1}; }},
    {0x1c8440, guest::dmapkt_track_dma_entry, [](Registration&) { return Args{VIF1, 0}; }},
    {0x1c8360, guest::dmapkt_wait_chain_entry, [](Registration&) { return Args{VIF1}; }},
    {0x1c8670, guest::dmapkt_dmac_handler_entry, [](Registration&) { return Args{1}; }},
    {0x1c7040, guest::dmapkt_init_entry, [](Registration&) { return Args{}; }},
    {0x1c7140, guest::dmapkt_create_entry, [](Registration&) { return Args{0x1000, 0x1000}; }},
    {0x1c71a0, guest::dmapkt_construct_entry, [](Registration&) { return Args{GIF, 2, 0x1000}; }},
    {0x1c6fc0, guest::dma_system_init_entry, [](Registration&) { return Args{}; }},
    {0x1c87e0, guest::dma_spr_init_entry, [](Registration&) { return Args{}; }},
    {0x1c7020, guest::shared_return_void_entry, [](Registration&) { return Args{}; }},
    {0x1c6890, guest::vif0pkt_set_kick_mode_entry, [](Registration&) { return Args{VIF0, 1}; }},
    {0x1c6f90, guest::vif0pkt_get_kick_mode_entry, [](Registration&) { return Args{VIF0}; }},
    {0x1c6fa0, guest::shared_return_void_entry, [](Registration&) { return Args{VIF0, 0}; }},
    {0x1c6fb0, guest::shared_return_1_entry, [](Registration&) { return Args{VIF0}; }},
    {0x1c68a0, guest::vif0pkt_begin_frame_entry, [](Registration&) { return Args{VIF0}; }},
    {0x1c68c0, guest::vif0pkt_end_frame_entry, [](Registration&) { return Args{VIF0}; }},
    {0x1c69c0, guest::vif0pkt_wait_entry, [](Registration&) { return Args{VIF0}; }},
    {0x1c6ae0, guest::vif0pkt_ref_entry, [](Registration&) { return Args{VIF0, 0x1000, 0}; }},
    {0x1c6b70, guest::vif0pkt_call_entry, [](Registration&) { return Args{VIF0, 0x1000}; }},
    {0x1c6c00, guest::vif0pkt_open_entry, [](Registration&) { return Args{VIF0, 2}; }},
    {0x1c6c40, guest::vif0pkt_close_entry,
     [](Registration& t) { return open_then(t, VIF0, V0_OPEN, 2); }},
    {0x1c6cc0, guest::vif0pkt_open_call_entry, [](Registration&) { return Args{VIF0, 0x1000, 2}; }},
    {0x1c6d10, guest::vif0pkt_close_call_entry,
     [](Registration& t) { return Args{VIF0, t.call(V0_OPEN_CALL, VIF0, 0x1000u, 2u)}; }},
    {0x1c6da0, guest::vif0pkt_reserve_entry, [](Registration&) { return Args{VIF0, 2}; }},
    {0x1c6de0, guest::vif0pkt_commit_entry, [](Registration&) { return Args{VIF0, 0}; }},
    {0x1c6e50, guest::vif0pkt_commit_to_entry,
     [](Registration& t) { return Args{VIF0, t.call(V0_RESERVE, VIF0, 1u)}; }},
    {0x1c6ee0, guest::vif0pkt_sync_point_entry, [](Registration&) { return Args{VIF0}; }},
    {0x1c6f30, guest::vif0pkt_set_buffer_entry,
     [](Registration&) { return Args{VIF0, VIF0_BUFFER, 0x400}; }},
    {0x1c6770, guest::vif0pkt_init_entry, [](Registration&) { return Args{}; }},
    {0x1c67e0, guest::vif0pkt_create_entry, [](Registration&) { return Args{0x1000}; }},
    {0x1c6a60, guest::vif0_dma_send_wait_entry,
     [](Registration&) { return Args{VIF0, 0x1000, 0}; }},
    {0x1c9fb0, guest::render_tex_uses_gif_entry, [](Registration&) { return Args{}; }},
    {0x1cc4f0, guest::render_vif_path3_open_entry, [](Registration&) { return Args{}; }},
    {0x1cc510, guest::render_vif_path3_mask_entry, [](Registration&) { return Args{}; }},
    {0x1cc530, guest::render_set_vif_mode_entry, [](Registration&) { return Args{1}; }},
};

// Checks the binding of each address and that the routine there can be run and comes back. Results
// and guest memory are not examined after the call; behaviour belongs in tests such as those of
// the packet ring and the PATH3 mask.
TEST_F(Registration, EveryEntryRunsThroughPs2Call) {
  for (const Entry& e : ENTRIES) {
    // All rows share one test body, so a failure would not tell which row it came from. The trace
    // adds the guest address, in hex to match the way it is written in the table.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // A failed EXPECT does not end the test: a wrong binding is reported, and the call below is
    // still made through the address.
    EXPECT_EQ(guest_function_find(e.address), e.fn);
    // GoogleTest has already run SetUp once before the body. Running it again for each row,
    // followed by init, keeps a row from working on the contexts as the previous row left them.
    SetUp();
    init();
    // The rows that append tags, reserve or commit need an open frame to write into. All three
    // contexts get one, as a row may name any of them. The rows for the begin routines thus begin
    // a context whose frame is already open.
    for (u32 context : {GIF, VIF1, VIF0}) begin(context);
    // The list must be complete before the first register is written: a builder may call guest
    // routines, and those take their own arguments in the same registers.
    const Args args = e.args(*this);
    // Arguments go into consecutive registers from a0 on. The longest list in this table is the
    // five values of dmapkt_add_ref_entry, so its last one lands in R_A0 + 4, the register after
    // a3.
    for (size_t i = 0; i < args.size(); ++i) reg_set_u32(ctx, R_A0 + int(i), args[i]);
    // Goes through the guest address and not through e.fn, so the same dispatch is exercised that
    // guest code would use to reach the routine.
    ps2_call(ctx, e.address);
  }
  // Pins the number of rows, so that a row dropped by accident fails the test. Adding or removing
  // an address means changing this number too. It counts addresses, not functions: the 64 rows
  // name 62 different wrappers, because the open and the empty return each appear twice.
  EXPECT_EQ(sizeof(ENTRIES) / sizeof(ENTRIES[0]), 64u);
}

// The GS memory area, the render state stack and its setters, the texture state stack and the
// render core's set-up, run on started-up packet contexts, an initialised area and render
// state, and an empty Surface.
constexpr u32 AREA = 0x3d2a00, SURFACE = 0x200000, MATRIX = 0x201000;

// Like Entry, but with a fixed argument list: no row here needs a value that a guest routine
// returns during the same round, so constants are enough.
struct CoreEntry {
  u32 address;
  GuestFn fn;
  Args args;
};

// AREA is the same address that the test initialises before each row. MATRIX lies 0x1000 bytes
// above SURFACE and serves as a second guest address, for the explicit viewport and for the CLUT
// swizzle. A pop or free row does not rely on the push or alloc row above it, since each row
// starts from a new set-up.
const CoreEntry CORE_ENTRIES[] = {
    {0x1c8840, guest::gsmem_area_construct_entry, {AREA}},
    {0x1c8870, guest::gsmem_area_init_entry, {AREA}},
    {0x1c88f0, guest::gsmem_alloc_transient_entry, {AREA, SURFACE}},
    {0x1c8af0, guest::gsmem_free_transient_entry, {AREA, SURFACE}},
    {0x1c8ce0, guest::gsmem_alloc_persistent_entry, {AREA, SURFACE}},
    {0x1c8e50, guest::gsmem_free_persistent_entry, {AREA, SURFACE}},
    {0x1c8fa0, guest::gsmem_image_bytes_entry, {0, 64, 64, 0}},
    {0x1c90e0, guest::gsmem_take_entry, {AREA, 0x100}},
    {0x1c9170, guest::gsmem_give_entry, {AREA, 0x100}},
    {0x1c91a0, guest::render_clut_swizzle_entry, {SURFACE, MATRIX}},
    {0x1ccd50, guest::rstate_init_entry, {}},
    {0x1cd890, guest::rstate_load_defaults_entry, {}},
    {0x1cd9b0, guest::rstate_push_entry, {}},
    {0x1cdad0, guest::rstate_pop_entry, {}},
    {0x1ceb20, guest::rstate_emit_entry, {}},
    {0x1cdae0, guest::rstate_set_viewport_entry, {640, 448, 2}},
    {0x1cd770, guest::rstate_set_viewport_explicit_entry, {640, 448, 0, 0, MATRIX}},
    {0x1cded0, guest::rstate_get_viewport_width_entry, {}},
    {0x1cdf00, guest::rstate_get_viewport_height_entry, {}},
    {0x1cdf30, guest::rstate_get_origin_x_entry, {}},
    {0x1cdf60, guest::rstate_get_origin_y_entry, {}},
    {0x1cdf90, guest::rstate_get_screen_matrix_entry, {}},
    {0x1ce0f0, guest::rstate_get_target_width_entry, {}},
    {0x1ce120, guest::rstate_get_target_height_entry, {}},
    {0x1cec00, guest::rstate_get_frame_entry, {}},
    {0x1cec30, guest::rstate_construct_entry, {0x3d38f0}},
    {0x1ce8d0, guest::rstate_set_color_clamp_entry, {1}},
    {0x1ce550, guest::rstate_set_wrap_s_entry, {1}},
    {0x1ce590, guest::rstate_set_wrap_t_entry, {1}},
    {0x1ce5e0, guest::rstate_set_clamp_min_u_entry, {1}},
    {0x1ce630, guest::rstate_set_clamp_max_u_entry, {1}},
    {0x1ce680, guest::rstate_set_clamp_min_v_entry, {1}},
    {0x1ce6e0, guest::rstate_set_clamp_max_v_entry, {1}},
    {0x1ce200, guest::rstate_set_alpha_test_entry, {1}},
    {0x1ce240, guest::rstate_set_alpha_method_entry, {1}},
    {0x1ce290, guest::rstate_set_alpha_ref_entry, {1}},
    {0x1ce2e0, guest::rstate_set_alpha_fail_entry, {1}},
    {0x1ce330, guest::rstate_set_dest_alpha_test_entry, {1}},
    {0x1ce380, guest::rstate_set_dest_alpha_mode_entry, {1}},
    {0x1ce1b0, guest::rstate_set_depth_test_entry, {1}},
    {0x1cdfc0, guest::rstate_set_depth_write_entry, {1}},
    {0x1ce150, guest::rstate_set_depth_target_entry, {SURFACE}},
    {0x1ce4a0, guest::rstate_set_blend_entry, {0, 1, 0, 1, 0}},
    {0x1ce3d0, guest::rstate_set_blend_preset_entry, {1}},
    {0x1ce790, guest::rstate_set_scissor_entry, {0, 0, 63, 63}},
    {0x1ceae0, guest::rstate_set_dither_entry, {1}},
    {0x1ce820, guest::rstate_set_xy_offset_entry, {2048, 2048}},
    {0x1cea30, guest::rstate_set_prim_type_entry, {6, 1}},
    {0x1ce870, guest::rstate_set_gouraud_entry, {1}},
    {0x1ce730, guest::rstate_set_texture_enable_entry, {1}},
    {0x1ce910, guest::rstate_set_fog_enable_entry, {1}},
    {0x1ce970, guest::rstate_set_blend_enable_entry, {1}},
    {0x1ce9d0, guest::rstate_set_antialias_entry, {1}},
    {0x1ce070, guest::rstate_set_color_target_entry, {SURFACE}},
    {0x1ce010, guest::rstate_set_frame_mask_entry, {0xff000000}},
    {0x1ceaa0, guest::rstate_set_alpha_correction_entry, {1}},
    {0x1c9210, guest::render_core_init_entry, {}},
    {0x1ca120, guest::texstate_push_entry, {}},
    {0x1ca170, guest::texstate_pop_entry, {}},
    {0x1c9fc0, guest::texstate_emit_entry, {}},
    {0x1ca220, guest::texstate_set_tfx_entry, {1}},
    {0x1ca2f0, guest::texstate_set_tcc_entry, {1}},
    {0x1ca280, guest::texstate_set_filter_entry, {1, 1}},
    {0x1ca180, guest::texstate_set_lod_entry, {1}},
};

TEST_F(Registration, EveryRenderCoreEntryRunsThroughPs2Call) {
  for (const CoreEntry& e : CORE_ENTRIES) {
    // Names the row by its guest address, which is the one value that tells these rows apart in a
    // failure message.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    EXPECT_EQ(guest_function_find(e.address), e.fn);
    // Has to come before the two init calls below, which write the memory area and render state
    // that the row will use. Moving it out of the loop would let a setter's change or an
    // allocation reach the next row.
    SetUp();
    init();
    for (u32 context : {GIF, VIF1, VIF0}) begin(context);
    // The area and the render state are initialised after the frames are open and before the row's
    // arguments are loaded, because call uses the argument registers too. The rows for these two
    // routines therefore run them a second time, on state that is already initialised.
    call(0x1c8870, AREA);  // gsmem_area_init
    call(0x1ccd50);        // rstate_init
    // For a row with an empty list this loop does nothing, and the argument registers keep what
    // the calls above left in them.
    for (size_t i = 0; i < e.args.size(); ++i) reg_set_u32(ctx, R_A0 + int(i), e.args[i]);
    ps2_call(ctx, e.address);
  }
  // Here every row has a wrapper of its own, so 64 is both the number of addresses and the number
  // of functions.
  EXPECT_EQ(sizeof(CORE_ENTRIES) / sizeof(CORE_ENTRIES[0]), 64u);
}

// The texture routines, on started-up packet contexts and render core, with a 64 x 32 image
// (two levels) and a three-plane Surface whose planes are 32-bit images.
namespace texture_entries {

using namespace texture_test;
// The surfaces are 0x200 bytes apart. PLANE is the first of three, at 0x200400, 0x200600 and
// 0x200800, so what is put at PLANE + 0x600 or above must stay clear of OUT at 0x210000. OUT and
// OUT + 8 are the two addresses handed to the surface register routine.
constexpr u32 IMAGE = 0x200000, PLANAR = 0x200200, PLANE = 0x200400, OUT = 0x210000;

// The members are public because the builders in TEXTURE_ENTRIES are lambdas outside the class and
// call acquired through a reference.
class TextureRegistration : public TextureTest {
 public:
  // Does the work that SetUp, init and begin do in the other tests, and must run again for each
  // row, since an acquire or release changes the surfaces. The surfaces are written last, after
  // SetUp and start.
  void prepare() {
    SetUp();
    start();
    // The last list holds one data address per level. Level 0 takes 64 * 32 * 4 = 0x2000 bytes, so
    // level 1 follows it directly at 0x102000. At 32 x 16 that level takes 0x800 bytes and ends at
    // 0x102800, below the planes' data at 0x104000.
    surface(IMAGE, {64, 32, 0, 2, 0, -1, 1}, {0x100000, 0x102000});
    // The three-plane Surface gets no data address of its own; it reaches its pixels through the
    // plane pointers stored by the loop below.
    surface(PLANAR, {64, 32, 12, 1, 0, -1, 1});
    for (u32 i = 0; i < 3; ++i) {
      // The three planes are separate surfaces that share the same pixel data at 0x104000, which
      // is enough here because no pixel values are compared.
      surface(PLANE + 0x200 * i, {64, 32, 0, 1, 0, -1, 1}, {0x104000});
      // The plane pointers are three consecutive words from byte 128 of the Surface: 0x200280,
      // 0x200284 and 0x200288 receive 0x200400, 0x200600 and 0x200800.
      put_u32(PLANAR + 128 + 4 * i, PLANE + 0x200 * i);
    }
  }
  // An image acquired from `pool` first, for the releases and binds.
  Args acquired(u32 s, u32 pool) {
    // This is the routine of the table's first row, render_tex_acquire_entry. The pool has to suit
    // the routine under test: the rows for the a releases and the image binds acquire from pool 0,
    // the b releases and the three-plane rows from pool 1. The surface comes back as a one-element
    // list, which a release row can use as its whole argument list.
    call(0x1ca350, s, pool, 1u, 0u, 0u);
    return {s};
  }
};

// As in Entry, the arguments are built when the row runs, here by way of TextureRegistration, so
// that a builder can acquire a surface first.
struct TextureEntry {
  u32 address;
  GuestFn fn;
  std::function<Args(TextureRegistration&)> args;
};

// Rows that bind, release, transfer levels or make mip levels start from acquired, and take
// element 0 of its list where further arguments follow. The acquire and upload rows get the bare
// surface, as do the register and three-plane acquire rows.
const TextureEntry TEXTURE_ENTRIES[] = {
    {0x1ca350, guest::render_tex_acquire_entry,
     [](TextureRegistration&) { return Args{IMAGE, 0, 3, 1, 0}; }},
    {0x1ca3c0, guest::render_tex_upload_image_entry,
     [](TextureRegistration&) { return Args{IMAGE, 1, 1, 0, 0}; }},
    {0x1cabf0, guest::render_tex_bind_entry,
     [](TextureRegistration& t) { return Args{t.acquired(IMAGE, 0)[0], 0, 0}; }},
    {0x1cac60, guest::render_tex_bind_image_entry,
     [](TextureRegistration& t) { return Args{t.acquired(IMAGE, 0)[0], 0, 0}; }},
    {0x1cad40, guest::render_tex_release_a_entry,
     [](TextureRegistration& t) { return t.acquired(IMAGE, 0); }},
    {0x1cadb0, guest::render_tex_release_image_a_entry,
     [](TextureRegistration& t) { return t.acquired(IMAGE, 0); }},
    {0x1cae40, guest::render_tex_release_b_entry,
     [](TextureRegistration& t) { return t.acquired(IMAGE, 1); }},
    {0x1caeb0, guest::render_tex_release_image_b_entry,
     [](TextureRegistration& t) { return t.acquired(IMAGE, 1); }},
    {0x1caf60, guest::render_tex_xfer_palette_entry,
     [](TextureRegistration&) { return Args{VIF1, 0x100000, 0x2c0000, 0, 0, 16}; }},
    {0x1cb3b0, guest::render_tex_xfer_levels_entry,
     [](TextureRegistration& t) { return Args{VIF1, t.acquired(IMAGE, 0)[0], 2, 0}; }},
    {0x1cbcf0, guest::texstate_bind_surface_entry,
     [](TextureRegistration& t) { return Args{t.acquired(IMAGE, 0)[0], 0, 0, 0}; }},
    {0x1cbbc0, guest::texstate_surface_regs_entry,
     [](TextureRegistration&) { return Args{IMAGE, OUT, OUT + 8}; }},
    {0x1cc820, guest::texstate_get_reg_entry, [](TextureRegistration&) { return Args{1}; }},
    {0x1cc0a0, guest::render_tex_gen_mips_entry,
     [](TextureRegistration& t) { return Args{t.acquired(IMAGE, 0)[0]}; }},
    {0x1cc660, guest::render_tex_acquire_planar_entry,
     [](TextureRegistration&) { return Args{PLANAR}; }},
    {0x1cc7f0, guest::render_tex_bind_planar_entry,
     [](TextureRegistration& t) { return t.acquired(PLANAR, 1); }},
    {0x1cc800, guest::shared_return_void_entry,
     [](TextureRegistration& t) { return t.acquired(PLANAR, 1); }},
    {0x1cc810, guest::render_tex_release_planar_entry,
     [](TextureRegistration& t) { return t.acquired(PLANAR, 1); }},
    {0x1cc5d0, guest::render_tex_frame_begin_entry, [](TextureRegistration&) { return Args{}; }},
    {0x1cc600, guest::render_tex_frame_end_entry, [](TextureRegistration&) { return Args{}; }},
    {0x1cc650, guest::gsmem_persistent_top_entry, [](TextureRegistration&) { return Args{}; }},
};

TEST_F(TextureRegistration, EveryTextureEntryRunsThroughPs2Call) {
  for (const TextureEntry& e : TEXTURE_ENTRIES) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    EXPECT_EQ(guest_function_find(e.address), e.fn);
    // Takes the place of the separate init and begin calls of the other tests. It must precede
    // e.args, whose acquire reads the surfaces written here.
    prepare();
    const Args args = e.args(*this);
    // Written only after the builder's acquire has returned. The palette transfer has the longest
    // list, six values, and so reaches R_A0 + 5.
    for (size_t i = 0; i < args.size(); ++i) reg_set_u32(ctx, R_A0 + int(i), args[i]);
    ps2_call(ctx, e.address);
  }
  // The 21 rows are the 20 texture and memory-area wrappers declared for this table and the shared
  // empty return.
  EXPECT_EQ(sizeof(TEXTURE_ENTRIES) / sizeof(TEXTURE_ENTRIES[0]), 21u);
}

}  // namespace texture_entries

}  // namespace render_registration_test

// The GS image download, the VU1 vertex batches and the VU1 and VU0 microprogram management.
namespace guest {
// Also declared by hand, in a second block of the same namespace. Each of these 18 wrappers has
// exactly one row in VU_ENTRIES.
void render_download_image_entry(GuestContext&);
void vu1batch_clear_tag_entry(GuestContext&);
void vu1batch_begin_entry(GuestContext&);
void vu1batch_set_matrix_entry(GuestContext&);
void vu1batch_set_vectors_entry(GuestContext&);
void vu1batch_set_format_entry(GuestContext&);
void vu1batch_send_entry(GuestContext&);
void vu1batch_draw_entry(GuestContext&);
void vu1batch_build_entry(GuestContext&);
void vu1batch_record_addr_entry(GuestContext&);
void vu1batch_submit_entry(GuestContext&);
void vu1prog_init_entry(GuestContext&);
void vu1prog_reset_entry(GuestContext&);
void vu1prog_upload_entry(GuestContext&);
void vu1prog_acquire_entry(GuestContext&);
void vu1prog_slot_offset_entry(GuestContext&);
void vu0prog_select_entry(GuestContext&);
void vu0prog_release_entry(GuestContext&);
}  // namespace guest

namespace render_vu_registration_test {

using namespace render_test;
using Args = std::vector<u32>;

// A separate fixture, so that these rows form a suite of their own and can be selected by its
// name.
class VuRegistration : public RenderTest {};

// Guest memory passed as the matrix, the vectors, the vertex data and the microprogram to upload.
// Nothing in this test writes to it, so the routines read whatever the set-up leaves there.
constexpr u32 DATA = 0x300000;

// The same shape as Entry in render_registration_test, but its builders take VuRegistration. The
// two structs may share a name because they are in different namespaces.
struct Entry {
  u32 address;
  GuestFn fn;
  std::function<Args(VuRegistration&)> args;
};

// The heap's bottom allocator gives blocks from 0x1000000 up.
void heap_bottom(VuRegistration& t) { t.put_u32(0x399a60, 0x1000000); }
// Builds a batch with vu1batch_build_entry (0x1c1330) and returns the guest address that the
// record and submit rows take as their first argument. The heap bottom must be set first, because
// the build takes its memory from there.
u32 built(VuRegistration& t) {
  heap_bottom(t);
  return t.call(0x1c1330, 0u, 1u, 3u);
}

// The build row sets only the heap bottom and leaves the build to the tested call, while the
// record and submit rows need a finished batch and go through built. Both write the heap bottom
// from within the builder, that is after init, and again for each row that needs it.
const Entry VU_ENTRIES[] = {
    {0x1cc8e0, guest::render_download_image_entry,
     [](VuRegistration&) { return Args{0x400000, 0x1a00, 0, 0, 0, 64, 8, 64}; }},
    {0x1c0bb0, guest::vu1batch_clear_tag_entry, [](VuRegistration&) { return Args{}; }},
    {0x1c0bc0, guest::vu1batch_begin_entry, [](VuRegistration&) { return Args{}; }},
    {0x1c0c00, guest::vu1batch_set_matrix_entry, [](VuRegistration&) { return Args{DATA}; }},
    {0x1c0d20, guest::vu1batch_set_vectors_entry, [](VuRegistration&) { return Args{DATA}; }},
    {0x1c1030, guest::vu1batch_set_format_entry, [](VuRegistration&) { return Args{1}; }},
    {0x1c0e40, guest::vu1batch_send_entry, [](VuRegistration&) { return Args{DATA, 2}; }},
    {0x1c1280, guest::vu1batch_draw_entry, [](VuRegistration&) { return Args{0, 1, DATA, 3}; }},
    {0x1c1330, guest::vu1batch_build_entry,
     [](VuRegistration& t) { heap_bottom(t); return Args{0, 1, 3}; }},
    {0x1c1890, guest::vu1batch_record_addr_entry,
     [](VuRegistration& t) { return Args{built(t), 1, 1}; }},
    {0x1c1900, guest::vu1batch_submit_entry, [](VuRegistration& t) { return Args{built(t)}; }},
    {0x1d4880, guest::vu1prog_init_entry, [](VuRegistration&) { return Args{}; }},
    {0x1d4a80, guest::vu1prog_reset_entry, [](VuRegistration&) { return Args{}; }},
    {0x1d4b60, guest::vu1prog_upload_entry, [](VuRegistration&) { return Args{800, DATA, 32}; }},
    {0x1d4cd0, guest::vu1prog_acquire_entry, [](VuRegistration&) { return Args{3}; }},
    {0x1d4eb0, guest::vu1prog_slot_offset_entry, [](VuRegistration&) { return Args{3}; }},
    {0x1d47c0, guest::vu0prog_select_entry, [](VuRegistration&) { return Args{0, 1}; }},
    {0x1d4870, guest::vu0prog_release_entry, [](VuRegistration&) { return Args{0}; }},
};

TEST_F(VuRegistration, EveryVuAndDownloadEntryRunsThroughPs2Call) {
  for (const Entry& e : VU_ENTRIES) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    EXPECT_EQ(guest_function_find(e.address), e.fn);
    SetUp();
    // 0x12001000 is the GS status register CSR, and the value 2 sets its FINISH bit; reads of
    // other privileged registers give 0. A routine that polls for the end of drawing gets through
    // at once, with no GS running behind the link. It is installed after SetUp and before init, so
    // it is in place for all guest code of the round.
    gif_link.priv_read = [](u32 a) { return u64(a == 0x12001000 ? 2 : 0); };  // GS finished
    init();
    for (u32 context : {GIF, VIF1, VIF0}) begin(context);
    // For the record and submit rows this already runs a whole batch build, with the frames open,
    // before the routine under test is reached.
    const Args args = e.args(*this);
    // The image download has eight arguments, the most of all the tables. They fill R_A0 to R_A0 +
    // 7, that is registers 4 to 11, which is as many integer arguments as the EE calling
    // convention passes in registers; a ninth would not fit this loop.
    for (size_t i = 0; i < args.size(); ++i) reg_set_u32(ctx, R_A0 + int(i), args[i]);
    ps2_call(ctx, e.address);
  }
  // One row for each wrapper declared above, so a new routine needs a declaration, a row and a
  // higher number here.
  EXPECT_EQ(sizeof(VU_ENTRIES) / sizeof(VU_ENTRIES[0]), 18u);
}

}  // namespace render_vu_registration_test
