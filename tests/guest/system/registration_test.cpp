#include "runtime/core/calls.h"
#include "runtime/core/kernel.h"
#include "tests/guest/system/system_test_data.h"

// The host wrappers that GUEST_FUNCTION defines for each routine of the library.
namespace guest {
void fade_init_entry(GuestContext&);
void fade_set_color_entry(GuestContext&);
void fade_get_level_entry(GuestContext&);
void fade_is_past_2_entry(GuestContext&);
void fade_update_entry(GuestContext&);
void fade_draw_entry(GuestContext&);
void sys_timer_irq_entry(GuestContext&);
void sys_timer_init_entry(GuestContext&);
void sys_timer_reset_entry(GuestContext&);
void sys_timer_update_entry(GuestContext&);
void sys_timer_pause_a_entry(GuestContext&);
void sys_timer_resume_a_entry(GuestContext&);
void sys_timer_pause_b_entry(GuestContext&);
void sys_timer_resume_b_entry(GuestContext&);
void sys_timer_set_scale_pause_entry(GuestContext&);
void sys_timer_hold_entry(GuestContext&);
void sys_timer_fixed_step_on_entry(GuestContext&);
void sys_timer_fixed_step_off_entry(GuestContext&);
void heap_init_entry(GuestContext&);
void heap_reset_entry(GuestContext&);
void heap_free_bytes_entry(GuestContext&);
void heap_set_tag_entry(GuestContext&);
void heap_lock_entry(GuestContext&);
void heap_unlock_entry(GuestContext&);
void heap_alloc_entry(GuestContext&);
void heap_alloc_aligned_entry(GuestContext&);
void heap_release_to_entry(GuestContext&);
void heap_set_arena_entry(GuestContext&);
void heap_mark_top_entry(GuestContext&);
void heap_lock_top_entry(GuestContext&);
void heap_alloc_top_entry(GuestContext&);
void lex_construct_entry(GuestContext&);
void lex_reset_entry(GuestContext&);
void lex_next_token_entry(GuestContext&);
void lex_set_error_entry(GuestContext&);
void lex_match_keyword_entry(GuestContext&);
void lex_destroy_entry(GuestContext&);
void dlist_pop_front_entry(GuestContext&);
void dlist_pop_back_entry(GuestContext&);
void dlist_push_back_entry(GuestContext&);
void dlist_push_front_entry(GuestContext&);
void dlist_insert_before_entry(GuestContext&);
void dlist_find_entry(GuestContext&);
void dlist_remove_entry(GuestContext&);
void log_init_entry(GuestContext&);
void log_set_sema_mode_entry(GuestContext&);
void log_sema_enabled_entry(GuestContext&);
void log_clear_entry(GuestContext&);
void log_printf_entry(GuestContext&);
void log_show_progress_entry(GuestContext&);
void log_set_progress_entry(GuestContext&);
void log_tick_entry(GuestContext&);
void sys_mode_scale_init_entry(GuestContext&);
void sys_perf_begin_entry(GuestContext&);
void sys_perf_end_entry(GuestContext&);
void iopcmd_id_make_entry(GuestContext&);
void iopcmd_id_kind_entry(GuestContext&);
void stream_read_u32_entry(GuestContext&);
void stream_read_f32_entry(GuestContext&);
void stream_read_bool_entry(GuestContext&);
void stream_read_string_entry(GuestContext&);
void app_base_construct_entry(GuestContext&);
void app_start_entry(GuestContext&);
void app_init_renderers_entry(GuestContext&);
void app_forward_48_entry(GuestContext&);
void app_begin_world_entry(GuestContext&);
void app_stop_media_entry(GuestContext&);
void app_frame_entry(GuestContext&);
void app_display_changed_entry(GuestContext&);
void fsm_construct_entry(GuestContext&);
void fsm_reset_entry(GuestContext&);
void fsm_init_entry(GuestContext&);
void fsm_start_entry(GuestContext&);
void fsm_apply_pending_entry(GuestContext&);
void fsm_dispatch_entry(GuestContext&);
void fsm_pick_target_entry(GuestContext&);
void fsm_update_entry(GuestContext&);
void fsm_check_transitions_entry(GuestContext&);
void fsm_graph_construct_entry(GuestContext&);
void chain_count_to_head_entry(GuestContext&);
void task_vsync_init_entry(GuestContext&);
void task_start_vsync_draw_entry(GuestContext&);
void task_get_word100_entry(GuestContext&);
void task_set_log_overlay_entry(GuestContext&);
void task_set_draw_callback_entry(GuestContext&);
void task_stop_vsync_draw_entry(GuestContext&);
void task_vsync_irq_entry(GuestContext&);
void task_vsync_draw_thread_entry(GuestContext&);
void task_wait_fade_settled_entry(GuestContext&);
void task_draw_overlay_entry(GuestContext&);
void game_system_init_entry(GuestContext&);
void sys_frame_tick_entry(GuestContext&);
void clock_display_init_entry(GuestContext&);
void clock_slot_reset_entry(GuestContext&);
void clock_display_draw_entry(GuestContext&);
}  // namespace guest

namespace system_registration_test {

constexpr u32 OBJ = 0x250000;
constexpr u32 APP_TABLE = 0x3959d0, RUNNER_TABLE = 0x394cd0, HOOK = 0x660000;
constexpr u32 TASK_RUNNING = 0x3bb5f0, TASK_FADE_STATE = 0x3bb5d8, TASK_DRAW_THREAD = 0x3bb5c8;

struct Entry {
  u32 address;
  GuestFn fn;
  // Readies the state a routine needs to run to its end on the test's thread.
  void (*prepare)(GuestContext&) = nullptr;
};

// The object in a0 carries a table of operations.
void app_object(GuestContext&) { mem_store32(OBJ, APP_TABLE); }
void runner_object(GuestContext&) { mem_store32(OBJ, RUNNER_TABLE); }
void a0_zero(GuestContext& c) { reg_set_u32(c, R_A0, 0); }
void task_running(GuestContext&) { mem_store8(TASK_RUNNING, 1); }
void task_stopped(GuestContext&) { mem_store8(TASK_RUNNING, 0); }
void fade_out(GuestContext&) { mem_store32(TASK_FADE_STATE, 0); }
void no_draw_thread(GuestContext&) { mem_store32(TASK_DRAW_THREAD, 0); }

const Entry ENTRIES[] = {
    {0x1c19a0, guest::fade_init_entry},
    {0x1c19d0, guest::fade_set_color_entry},
    {0x1c19e0, guest::fade_get_level_entry},
    {0x1c1a30, guest::fade_is_past_2_entry},
    {0x1c1a40, guest::fade_update_entry},
    {0x1c1b00, guest::fade_draw_entry},
    {0x1b7eb0, guest::sys_timer_irq_entry},
    {0x1b7ef0, guest::sys_timer_init_entry},
    {0x1b7f70, guest::sys_timer_reset_entry},
    {0x1b7fe0, guest::sys_timer_update_entry},
    {0x1b8240, guest::sys_timer_pause_a_entry},
    {0x1b8250, guest::sys_timer_resume_a_entry},
    {0x1b8260, guest::sys_timer_pause_b_entry},
    {0x1b8270, guest::sys_timer_resume_b_entry},
    {0x1b8280, guest::sys_timer_set_scale_pause_entry},
    {0x1b82b0, guest::sys_timer_hold_entry},
    {0x1b82c0, guest::sys_timer_fixed_step_on_entry},
    {0x1b82d0, guest::sys_timer_fixed_step_off_entry},
    {0x1c3810, guest::heap_init_entry},
    {0x1c3960, guest::heap_reset_entry},
    {0x1c39d0, guest::heap_free_bytes_entry},
    {0x1c39e0, guest::heap_set_tag_entry},
    {0x1c39f0, guest::heap_lock_entry},
    {0x1c3a20, guest::heap_unlock_entry},
    {0x1c3a50, guest::heap_alloc_entry},
    {0x1c3ae0, guest::heap_alloc_aligned_entry},
    {0x1c3be0, guest::heap_release_to_entry},
    {0x1c3c30, guest::heap_set_arena_entry},
    {0x1c3c40, guest::heap_mark_top_entry},
    {0x1c3c60, guest::heap_lock_top_entry},
    {0x1c3c70, guest::heap_alloc_top_entry},
    {0x1bb220, guest::lex_construct_entry},
    {0x1bb240, guest::lex_reset_entry},
    {0x1bb290, guest::lex_next_token_entry},
    {0x1bb860, guest::lex_set_error_entry},
    {0x1bb9c0, guest::lex_match_keyword_entry},
    {0x1b9250, guest::lex_destroy_entry},
    {0x1baec0, guest::dlist_pop_front_entry},
    {0x1baf50, guest::dlist_pop_back_entry},
    {0x1bafc0, guest::dlist_push_back_entry},
    {0x1bb040, guest::dlist_push_front_entry},
    {0x1bb0c0, guest::dlist_insert_before_entry},
    {0x1bb150, guest::dlist_find_entry},
    {0x1bb180, guest::dlist_remove_entry},
    {0x1b92a0, guest::log_init_entry},
    {0x1b9450, guest::log_set_sema_mode_entry},
    {0x1b94f0, guest::log_sema_enabled_entry},
    {0x1b9510, guest::log_clear_entry},
    {0x1b95b0, guest::log_printf_entry},
    {0x1b9750, guest::log_show_progress_entry},
    {0x1b9780, guest::log_set_progress_entry},
    {0x1b97b0, guest::log_tick_entry},
    {0x1bba90, guest::sys_mode_scale_init_entry},
    {0x1bbaf0, guest::sys_perf_begin_entry},
    {0x1bbb30, guest::sys_perf_end_entry},
    {0x1bbba0, guest::iopcmd_id_make_entry},
    {0x1bbbc0, guest::iopcmd_id_kind_entry},
    {0x1aece0, guest::stream_read_u32_entry},
    {0x1aed30, guest::stream_read_f32_entry},
    {0x1aed80, guest::stream_read_bool_entry},
    {0x1aedd0, guest::stream_read_string_entry},
    {0x1d7d70, guest::app_base_construct_entry},
    {0x1d7d90, guest::app_start_entry, app_object},
    {0x1d7e80, guest::app_init_renderers_entry, app_object},
    {0x1d7f10, guest::app_forward_48_entry, app_object},
    {0x1d7f20, guest::app_begin_world_entry, app_object},
    {0x1d7fb0, guest::app_stop_media_entry, app_object},
    {0x1d8000, guest::app_frame_entry, app_object},
    {0x1d8060, guest::app_display_changed_entry},
    {0x1aeea0, guest::fsm_construct_entry},
    {0x1aeee0, guest::fsm_reset_entry},
    {0x1aef00, guest::fsm_init_entry, runner_object},
    {0x1aeff0, guest::fsm_start_entry},
    {0x1af0c0, guest::fsm_apply_pending_entry},
    {0x1af170, guest::fsm_dispatch_entry},
    {0x1af1c0, guest::fsm_pick_target_entry},
    {0x1af370, guest::fsm_update_entry},
    {0x1af3f0, guest::fsm_check_transitions_entry},
    {0x1af6a0, guest::fsm_graph_construct_entry},
    {0x1af6d0, guest::chain_count_to_head_entry},
    {0x1d5b20, guest::game_system_init_entry},
    {0x1d5f60, guest::sys_frame_tick_entry},
    {0x1d5fa0, guest::clock_display_init_entry},
    {0x1d5ff0, guest::clock_slot_reset_entry, a0_zero},
    {0x1d6040, guest::clock_display_draw_entry},
    {0x1b87e0, guest::task_vsync_init_entry, a0_zero},
    {0x1b8850, guest::task_start_vsync_draw_entry, task_running},
    {0x1b8960, guest::task_get_word100_entry},
    {0x1b8970, guest::task_set_log_overlay_entry},
    {0x1b8980, guest::task_set_draw_callback_entry},
    {0x1b8990, guest::task_stop_vsync_draw_entry, task_stopped},
    {0x1b8a10, guest::task_vsync_irq_entry, no_draw_thread},
    {0x1b8a40, guest::task_vsync_draw_thread_entry, fade_out},
    {0x1b8b50, guest::task_wait_fade_settled_entry},
    {0x1b8b80, guest::task_draw_overlay_entry},
};

// Routines not translated yet that the entries call, as stand-ins returning 0 (the end of a
// frame keeps the fixture's).
const u32 CALLEES[] = {
    system_test::OS_INTC_ENABLE, system_test::OS_INTR_DISABLE, system_test::OS_INTR_ENABLE,
    system_test::DRAW2D_FADE_RECT,
    system_test::DISP_SET_VIDEO_STANDARD, system_test::DISP_INIT_SURFACES, system_test::DISP_SET_PROGRESSIVE,
    system_test::DISP_MODE_APPLY, system_test::DISP_FRAME_BEGIN,
    system_test::DISP_PRESENT, system_test::DISP_WAIT_PACKETS, system_test::DISP_CLEAR_SURFACE,
    system_test::DISP_SET_ASPECT_MODE, system_test::DISP_CLIP_RESET, system_test::SYS_RECORDS_CLEAR,
    system_test::SYS_VARS_CONFIGURE, system_test::SYS_RECORD_ADD, system_test::SYS_IS_WIDESCREEN,
    system_test::SYS_VARS_RESET, system_test::SYS_VARS_LOAD_DEFAULT, system_test::SYS_VAR_FIND,
    system_test::LOG_LAYOUT, system_test::LOG_DRAW, system_test::CON_INIT, system_test::CON_COLOUR_SLOT,
    system_test::CON_RESET, system_test::CONSOLE_PRINTF, system_test::CONSOLE_TICK,
    system_test::IOPCMD_FILE_CD_INIT, system_test::IOPCMD_FILE_INIT, system_test::IOPCMD_FILE_READ_SETTINGS,
    system_test::IOPCMD_FILE_SET_RATE, system_test::DBG_SWITCHES_INIT, system_test::PAD_START,
    system_test::PAD_UPDATE, system_test::PADREC_INIT, system_test::RUMBLE_INIT, system_test::DMA_SYSTEM_INIT,
    system_test::RENDER_CORE_INIT, system_test::RENDER_TEX_USES_GIF, system_test::RENDER_SET_VIF_MODE,
    system_test::RSTATE_LOAD_DEFAULTS, system_test::RSTATE_EMIT, system_test::SYS_INTR_INSTALL_GS,
    system_test::SYS_INTR_INSTALL_TIMER1, system_test::SYS_INTR_INSTALL_VBLANK,
    system_test::SYS_INTR_INSTALL_VIF1, system_test::VU0PROG_TABLE_INIT, system_test::VU0PROG_RESET_COUNTERS,
    system_test::VU1PROG_INIT, system_test::VU1PROG_RESET, system_test::IOP_LINK_RESET,
    system_test::IOP_LINK_BIND, system_test::IOP_MODULE_LOAD, system_test::SAVE_MC_INIT,
    system_test::SEQ_TABLE_LOAD, system_test::SEQ_TABLE_CLEAR, system_test::TABLE_GET_SELECTED_21,
    system_test::COND_TREE_EVAL, system_test::TEXT_SYSTEM_INIT, system_test::RLIST_INIT,
    system_test::RLIST_FRAME, system_test::DRAW_VU1_RENDER_A, system_test::DRAW_METHOD_INIT,
    system_test::SCRIPT_LAYER_INIT, system_test::SCRIPT_LAYER_RESET, system_test::SCRIPT_SYSTEM_RESET,
    system_test::VU1DRAW_C_INIT, system_test::VU1DRAW_E_INIT, system_test::VU1DRAW_F_INIT,
    system_test::VU1DRAW_G_INIT, system_test::VU1DRAW_H_INIT, system_test::VU1DRAW_L_INIT,
    system_test::VU1DRAW_M_INIT, system_test::VU1DRAW_N_INIT, system_test::VU1DRAW_N_CLEAR,
    system_test::SOUND_INIT, system_test::SOUND_STOP, system_test::FXR_OVERLAY_INIT,
    system_test::FXR_MODULE_INIT, system_test::MCFLOW_INIT, system_test::MCFLOW_SET_SIZE1,
    system_test::MCFLOW_SET_SIZE2, system_test::MCFLOW_SET_SIZE3, system_test::MCFLOW_SET_PARAM1,
    system_test::MCFLOW_SET_PARAM2, system_test::MOVIE_MODULE_INIT, system_test::MOVIE_MODULE_STOP,
    system_test::UI_STRING_BANKS_INIT, system_test::UI_STATE_CLEAR, HOOK};

// The start-up runs the draw thread: each of its frames takes a frame's time.
using Registration = system_test::DrawTaskTest;

// Every routine is bound at its entry and runs through ps2_call on a zeroed object, with
// stand-ins for the console routines it calls.
TEST_F(Registration, EveryEntryRunsThroughPs2Call) {
  for (u32 callee : CALLEES) on_call(callee, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
  on_call(system_test::SCRIPT_BIND_STATIC_INSTANCES, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
  // ExitDeleteThread would end the test's own thread.
  put_u32(SYSCALL_OVERRIDE_TABLE + 4 * 0x24, HOOK);
  plant_packet_contexts(0);
  for (u32 slot = 0; slot < 64; slot += 4) put_u32(APP_TABLE + slot, HOOK);
  put_vtable(RUNNER_TABLE, {0, 0, 0x1aeee0, 0x1aef00, 0x1aeff0, 0, 0, 0, HOOK});
  for (const Entry& e : ENTRIES) {
    EXPECT_EQ(guest_function_find(e.address), e.fn) << std::hex << e.address;
    for (u32 a = OBJ; a < OBJ + 0x1000; a += 4) put_u32(a, 0);
    put_u8(OBJ + 9, 1);  // a lexer with its token held back reads nothing
    reg_set_u32(ctx, R_A0, OBJ);
    reg_set_u32(ctx, R_A1, OBJ + 0x400);
    reg_set_u32(ctx, R_A2, OBJ + 0x800);
    reg_set_u32(ctx, R_A3, OBJ + 0xc00);
    reg_set_u32(ctx, R_T0, 16);
    ctx.fpr[12].f = 0.0f;
    if (e.prepare) e.prepare(ctx);
    ps2_call(ctx, e.address);
  }
  EXPECT_EQ(sizeof(ENTRIES) / sizeof(ENTRIES[0]), 95u);
}

}  // namespace system_registration_test
