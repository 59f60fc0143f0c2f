#include "guest/display/display.h"
#include "runtime/core/calls.h"
#include "runtime/core/kernel.h"
#include "tests/guest/system/draw_task_test_support.h"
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
  // False for the system start-up, which needs the IOP side: its tests reach it through
  // ps2_call.
  bool run = true;
};

// The object in a0 carries a table of operations.
void app_object(GuestContext&) { mem_store32(OBJ, APP_TABLE); }
void runner_object(GuestContext&) { mem_store32(OBJ, RUNNER_TABLE); }
void a0_zero(GuestContext& c) { reg_set_u32(c, R_A0, 0); }
void task_running(GuestContext&) { mem_store8(TASK_RUNNING, 1); }
void task_stopped(GuestContext&) { mem_store8(TASK_RUNNING, 0); }
void fade_out(GuestContext&) { mem_store32(TASK_FADE_STATE, 0); }
void no_draw_thread(GuestContext&) { mem_store32(TASK_DRAW_THREAD, 0); }
void frame_begun(GuestContext& c) { guest::disp_frame_begin(c); }  // drawing needs a frame
// The member in a2 is in the list in a0, behind its head at OBJ + 0x100.
void member_behind_head(GuestContext&) {
  mem_store32(OBJ + 4, OBJ + 0x100);
  mem_store32(OBJ + 0x800 + 8, OBJ + 0x100);
}
// A lexer with its token held back reads nothing.
void lexer_token_held(GuestContext&) { mem_store8(OBJ + 9, 1); }
// The runner in a0 walks the graph at OBJ + 0x400, which has no states.
void runner_with_graph(GuestContext&) { mem_store32(OBJ + 4, OBJ + 0x400); }
// The console is up, as the system start-up leaves it before any display change (its two fonts'
// images, game data, are not planted).
void console_up(GuestContext& c) { guest::con_init(c); }

const Entry ENTRIES[] = {
    {0x1c19a0, guest::fade_init_entry},
    {0x1c19d0, guest::fade_set_color_entry},
    {0x1c19e0, guest::fade_get_level_entry},
    {0x1c1a30, guest::fade_is_past_2_entry},
    {0x1c1a40, guest::fade_update_entry},
    {0x1c1b00, guest::fade_draw_entry, frame_begun},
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
    {0x1bb220, guest::lex_construct_entry, lexer_token_held},
    {0x1bb240, guest::lex_reset_entry, lexer_token_held},
    {0x1bb290, guest::lex_next_token_entry, lexer_token_held},
    {0x1bb860, guest::lex_set_error_entry, lexer_token_held},
    {0x1bb9c0, guest::lex_match_keyword_entry, lexer_token_held},
    {0x1b9250, guest::lex_destroy_entry, lexer_token_held},
    {0x1baec0, guest::dlist_pop_front_entry},
    {0x1baf50, guest::dlist_pop_back_entry},
    {0x1bafc0, guest::dlist_push_back_entry},
    {0x1bb040, guest::dlist_push_front_entry},
    {0x1bb0c0, guest::dlist_insert_before_entry, member_behind_head},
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
    // The start-up binds the sound module on the IOP side, the world's start takes the scene
    // module's table from the heap and the media stop sends the sound reset to the IOP:
    // app_base_test runs them on a machine that has those.
    {0x1d7d90, guest::app_start_entry, app_object, false},
    {0x1d7e80, guest::app_init_renderers_entry, app_object},
    {0x1d7f10, guest::app_forward_48_entry, app_object},
    {0x1d7f20, guest::app_begin_world_entry, app_object, false},
    {0x1d7fb0, guest::app_stop_media_entry, app_object, false},
    {0x1d8000, guest::app_frame_entry, app_object},
    {0x1d8060, guest::app_display_changed_entry, console_up},
    {0x1aeea0, guest::fsm_construct_entry},
    {0x1aeee0, guest::fsm_reset_entry},
    {0x1aef00, guest::fsm_init_entry, runner_object},
    {0x1aeff0, guest::fsm_start_entry, runner_with_graph},
    {0x1af0c0, guest::fsm_apply_pending_entry},
    {0x1af170, guest::fsm_dispatch_entry},
    {0x1af1c0, guest::fsm_pick_target_entry},
    {0x1af370, guest::fsm_update_entry},
    {0x1af3f0, guest::fsm_check_transitions_entry},
    {0x1af6a0, guest::fsm_graph_construct_entry},
    {0x1af6d0, guest::chain_count_to_head_entry},
    {0x1d5b20, guest::game_system_init_entry, nullptr, false},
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

// A recorder for the game's hooks (its class table, game data), returning 0.
const u32 CALLEES[] = {HOOK};

// The draw task, the fade and the display change run on the real display, with blanks paced.
using Registration = draw_task_test::DrawTaskTest;

// Every routine is bound at its entry and runs through ps2_call on a zeroed object, into the
// real callees.
TEST_F(Registration, EveryEntryRunsThroughPs2Call) {
  for (u32 callee : CALLEES) on_call(callee, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
  system_test::EngineBlanks blanks;
  blanks.start(ctx);
  system_test::plant_lexer_tables();
  put_words(0x373a90, {0x1c1af0, 0x1c1a6c, 0x1c1af0, 0x1c1aac, 0x1c1ae0, 0x1c1aec});  // fade
  // ExitDeleteThread would end the test's own thread.
  put_u32(SYSCALL_OVERRIDE_TABLE + 4 * 0x24, HOOK);
  for (u32 slot = 0; slot < 64; slot += 4) put_u32(APP_TABLE + slot, HOOK);
  put_vtable(RUNNER_TABLE, {0, 0, 0x1aeee0, 0x1aef00, 0x1aeff0, 0, 0, 0, HOOK});
  for (const Entry& e : ENTRIES) {
    EXPECT_EQ(guest_function_find(e.address), e.fn) << std::hex << e.address;
    for (u32 a = OBJ; a < OBJ + 0x1000; a += 4) put_u32(a, 0);
    reg_set_u32(ctx, R_A0, OBJ);
    reg_set_u32(ctx, R_A1, OBJ + 0x400);
    reg_set_u32(ctx, R_A2, OBJ + 0x800);
    reg_set_u32(ctx, R_A3, OBJ + 0xc00);
    reg_set_u32(ctx, R_T0, 16);
    ctx.fpr[12].f = 0.0f;
    if (e.prepare) e.prepare(ctx);
    if (e.run) ps2_call(ctx, e.address);
  }
  EXPECT_EQ(sizeof(ENTRIES) / sizeof(ENTRIES[0]), 95u);
}

}  // namespace system_registration_test

// ---- pads: the device, the pad-port objects, the input recorder and vibration ----
#include "tests/guest/system/pad_test_world.h"

namespace guest {
void pad_device_ctor_entry(GuestContext&);
void pad_device_dtor_entry(GuestContext&);
void paddev_base_dtor_entry(GuestContext&);
void padport_dtor_entry(GuestContext&);
void padport_mid_dtor_entry(GuestContext&);
void padport_set_active_entry(GuestContext&);
void pad_start_entry(GuestContext&);
void pad_shutdown_entry(GuestContext&);
void pad_set_callbacks_entry(GuestContext&);
void pad_set_notify_entry(GuestContext&);
void pad_update_entry(GuestContext&);
void pad_frame_update_entry(GuestContext&);
void pad_on_lost_entry(GuestContext&);
void pad_port_activate_entry(GuestContext&);
void pad_get_slot_entry(GuestContext&);
void pad_slot_count_entry(GuestContext&);
void pad_index_valid_entry(GuestContext&);
void pad_open_count_entry(GuestContext&);
void pad_is_started_entry(GuestContext&);
void pad_select_entry(GuestContext&);
void pad_select_port_entry(GuestContext&);
void pad_deselect_entry(GuestContext&);
void pad_has_selection_entry(GuestContext&);
void pad_set_enabled_entry(GuestContext&);
void pad_is_enabled_entry(GuestContext&);
void pad_get_active_slot_entry(GuestContext&);
void pad_find_other_ready_entry(GuestContext&);
void pad_any_ready_entry(GuestContext&);
void pad_select_first_ready_entry(GuestContext&);
void pad_prompt_step_entry(GuestContext&);
void pad_none_selectable_entry(GuestContext&);
void pad_stop_motors_entry(GuestContext&);
void vcall_slot60_entry(GuestContext&);
void padport_ctor_entry(GuestContext&);
void padport_base_dtor_entry(GuestContext&);
void padport_is_active_entry(GuestContext&);
void padport_open_entry(GuestContext&);
void padport_close_entry(GuestContext&);
void padport_poll_state_entry(GuestContext&);
void padport_status_entry(GuestContext&);
void padport_is_ready_entry(GuestContext&);
void padport_setup_entry(GuestContext&);
void padport_key_byte_index_entry(GuestContext&);
void padport_key_bits_entry(GuestContext&);
void padport_is_pressure_key_entry(GuestContext&);
void padport_index_valid_entry(GuestContext&);
void padport_update_entry(GuestContext&);
void padport_decode_analog_entry(GuestContext&);
void padport_shape_stick_entry(GuestContext&);
void padport_value_entry(GuestContext&);
void padport_take_value_entry(GuestContext&);
void padport_press_repeat_entry(GuestContext&);
void padport_take_all_entry(GuestContext&);
void padport_is_down_entry(GuestContext&);
void padport_analog_entry(GuestContext&);
void padport_analog_repeat_entry(GuestContext&);
void padport_analog_raw_entry(GuestContext&);
void padport_any_down_entry(GuestContext&);
void padport_any_input_entry(GuestContext&);
void padport_motor_get_entry(GuestContext&);
void padport_motor_set_entry(GuestContext&);
void padport_set_flag44_entry(GuestContext&);
void padport_key_info_entry(GuestContext&);
void padport_is_analog_key_entry(GuestContext&);
void padport_is_motor_key_entry(GuestContext&);
void padport_analog_any_entry(GuestContext&);
void padport_pressure_raw_entry(GuestContext&);
void padport_get_dead_zone_entry(GuestContext&);
void padport_get_param40_entry(GuestContext&);
void padport_set_dead_zone_entry(GuestContext&);
void padport_set_param40_entry(GuestContext&);
void padrec_init_entry(GuestContext&);
void padrec_mode_entry(GuestContext&);
void padrec_port_setup_entry(GuestContext&);
void padrec_save_entry(GuestContext&);
void padrec_hold_entry(GuestContext&);
void padrec_release_entry(GuestContext&);
void padrec_record_entry(GuestContext&);
void padrec_play_entry(GuestContext&);
void padrec_frame_step_entry(GuestContext&);
void padrec_set_frame_step_entry(GuestContext&);
void padrec_advance_entry(GuestContext&);
void rumble_init_entry(GuestContext&);
void rumble_reset_all_entry(GuestContext&);
void rumble_add_effect_entry(GuestContext&);
void rumble_start_entry(GuestContext&);
void rumble_reset_pad_entry(GuestContext&);
void rumble_set_enabled_entry(GuestContext&);
void rumble_set_enabled_all_entry(GuestContext&);
void rumble_update_entry(GuestContext&);
void input_reset_ports_entry(GuestContext&);
void shared_return_0_entry(GuestContext&);
void shared_return_float0_entry(GuestContext&);
void shared_return_255f_entry(GuestContext&);
void field_get_w08_entry(GuestContext&);
void field_set_w08_entry(GuestContext&);
void field_get_w12_entry(GuestContext&);
void field_set_w12_entry(GuestContext&);
}  // namespace guest

namespace pad_registration_test {

using namespace pad_test;

constexpr u32 SCRATCH = 0x00580000, SCRATCH_PORT = SCRATCH + 28, INFO = 0x00590000;

// The pads started and read once, with the recorder off and vibration on.
class PadRegistration : public PadWorld {
 protected:
  void SetUp() override {
    PadWorld::SetUp();
    construct_device();
    call<void>(PAD_START, DEVICE, 0u);
    call<void>(RUMBLE_INIT);
    vblank();
    call<void>(PAD_UPDATE, DEVICE, 0u, 0u);
  }
};

struct Row {
  u32 address;
  GuestFn fn;
  std::function<void()> run;  // reaches the entry through ps2_call and checks one effect
};

#define PAD_ROW(address, name, ...) {address, guest::name##_entry, [&] { __VA_ARGS__; }}

TEST_F(PadRegistration, EveryEntryRunsThroughPs2Call) {
  const auto v0 = [&](u32 address, u32 value) {
    reg_set_u32(ctx, R_V0, 7);
    EXPECT_EQ(call<u32>(address), value) << std::hex << address;
  };
  const auto f0 = [&](u32 address, f32 value) {
    ctx.fpr[0].f = 7.0f;
    EXPECT_EQ(call<f32>(address), value) << std::hex << address;
  };
  const Row rows[] = {
      // The device.
      PAD_ROW(0x1c2820, pad_device_dtor, EXPECT_EQ(call<u32>(0x1c2820, 0u, 1u), 0u)),
      PAD_ROW(0x1c26c0, paddev_base_dtor, call<u32>(0x1c26c0, SCRATCH, 0u);
              EXPECT_EQ(get_u32(SCRATCH), VT_DEVICE_BASE)),
      PAD_ROW(0x1c27b0, padport_dtor, call<u32>(0x1c27b0, SCRATCH_PORT, 0u);
              EXPECT_EQ(get_u32(SCRATCH_PORT), VT_PORT_BASE)),
      PAD_ROW(0x1c37b0, padport_mid_dtor, put_u32(SCRATCH_PORT, 0);
              call<u32>(0x1c37b0, SCRATCH_PORT, 0u);
              EXPECT_EQ(get_u32(SCRATCH_PORT), VT_PORT_BASE)),
      PAD_ROW(0x1c3630, padport_set_active, call<void>(0x1c3630, SCRATCH_PORT, 0x101u);
              EXPECT_EQ(get_u8(SCRATCH_PORT + PORT_ACTIVE), 1)),
      PAD_ROW(0x1c28a0, pad_start, call<u32>(PAD_DESELECT, DEVICE);
              call<void>(0x1c28a0, DEVICE, 1u);
              EXPECT_EQ(s32(get_u32(DEVICE + DEV_SELECTED)), 0)),
      PAD_ROW(0x1c2990, pad_shutdown, call<void>(0x1c2990, DEVICE, 1u);
              EXPECT_EQ(pad_client_get_state(ctx, 0, 0), 6)),
      PAD_ROW(0x1c2980, pad_set_callbacks, call<void>(0x1c2980, DEVICE, 1u, 2u, 3u);
              EXPECT_EQ(get_u32(DEVICE + DEV_SELECTED_CB), 3u);
              call<void>(0x1c2980, DEVICE, 0u, 0u, 0u)),
      PAD_ROW(0x1c2ee0, pad_set_notify, call<void>(0x1c2ee0, DEVICE, 0x100u);
              EXPECT_EQ(get_u8(DEVICE + DEV_NOTIFY), 0)),
      PAD_ROW(0x1c29b0, pad_update, put_u32(AREA0 + A_READ_STATUS, 0);
              call<void>(0x1c29b0, DEVICE, 0u, 0u); EXPECT_EQ(get_u32(AREA0 + A_READ_STATUS), 3u)),
      PAD_ROW(0x1c3250, pad_frame_update, put_u32(AREA0 + A_READ_STATUS, 0);
              call<void>(0x1c3250, DEVICE, 0u); EXPECT_EQ(get_u32(AREA0 + A_READ_STATUS), 3u)),
      PAD_ROW(0x1c3640, pad_on_lost, EXPECT_EQ(call<u32>(0x1c3640, DEVICE, 1, 0u, 2u), 1u)),
      PAD_ROW(0x1c3550, pad_port_activate, put_u32(PORT0 + PORT_SLOT, 5);
              call<void>(0x1c3550, DEVICE, 0, 0u); EXPECT_EQ(get_u32(PORT0 + PORT_SLOT), 0u)),
      PAD_ROW(0x1c29f0, pad_get_slot, EXPECT_EQ(call<u32>(0x1c29f0, DEVICE, 0u, 1), PORT1)),
      PAD_ROW(0x1c2bc0, pad_slot_count, EXPECT_EQ(call<s32>(0x1c2bc0, DEVICE, 0u), 2)),
      PAD_ROW(0x1c3500, pad_index_valid, EXPECT_EQ(call<u32>(0x1c3500, DEVICE, 0u, 1), 1u)),
      PAD_ROW(0x1c2be0, pad_open_count, EXPECT_EQ(call<u32>(0x1c2be0, DEVICE, 0u), 1u)),
      PAD_ROW(0x1c37a0, pad_is_started, EXPECT_EQ(call<u32>(0x1c37a0, DEVICE), 1u)),
      PAD_ROW(0x1c3190, pad_select, EXPECT_EQ(call<u32>(0x1c3190, DEVICE, 0), 1u)),
      PAD_ROW(0x1c34c0, pad_select_port, EXPECT_EQ(call<u32>(0x1c34c0, DEVICE, 1u, 0), 0u)),
      PAD_ROW(0x1c2d20, pad_deselect, EXPECT_EQ(call<u32>(0x1c2d20, DEVICE), 1u);
              call<u32>(PAD_SELECT, DEVICE, 0)),
      PAD_ROW(0x1c2d40, pad_has_selection, EXPECT_EQ(call<u32>(0x1c2d40, DEVICE), 1u)),
      PAD_ROW(0x1c30d0, pad_set_enabled, call<void>(0x1c30d0, DEVICE, 1, 0u);
              EXPECT_EQ(get_u32(DEVICE + DEV_ENABLE), 0xfffffffdu);
              call<void>(0x1c30d0, DEVICE, 1, 1u)),
      PAD_ROW(0x1c3170, pad_is_enabled, EXPECT_EQ(call<u32>(0x1c3170, DEVICE, 0), 1u)),
      PAD_ROW(0x1c2c20, pad_get_active_slot, EXPECT_EQ(call<u32>(0x1c2c20, DEVICE), PORT0)),
      PAD_ROW(0x1c2aa0, pad_find_other_ready, EXPECT_EQ(call<u32>(0x1c2aa0, DEVICE, 0u), 0u)),
      PAD_ROW(0x1c2d50, pad_any_ready, EXPECT_EQ(call<u32>(0x1c2d50, DEVICE, 0u), 1u)),
      PAD_ROW(0x1c2e10, pad_select_first_ready, EXPECT_EQ(call<u32>(0x1c2e10, DEVICE, 0u), 1u)),
      PAD_ROW(0x1c2ef0, pad_prompt_step, EXPECT_EQ(call<u32>(0x1c2ef0, DEVICE, 0u, 0u), 0u)),
      PAD_ROW(0x1c2ff0, pad_none_selectable, EXPECT_EQ(call<u32>(0x1c2ff0, DEVICE), 0u)),
      PAD_ROW(0x1c3020, pad_stop_motors, put_u8(AREA0 + A_LARGE_MOTOR, 9);
              call<void>(0x1c3020, DEVICE); EXPECT_EQ(get_u8(AREA0 + A_LARGE_MOTOR), 0)),
      PAD_ROW(0x1c2630, vcall_slot60, call<void>(0x1c2630, DEVICE);
              EXPECT_EQ(get_u32(AREA0 + A_CONSUMED), 0xffffffffu);
              put_u32(AREA0 + A_CONSUMED, 0)),
      // The pad-port objects.
      PAD_ROW(0x1c3d00, padport_base_dtor, EXPECT_EQ(call<u32>(0x1c3d00, 0u, 1u), 0u)),
      PAD_ROW(0x1c3dd0, padport_is_active, EXPECT_EQ(call<u32>(0x1c3dd0, PORT0), 1u)),
      PAD_ROW(0x1c3de0, padport_open, EXPECT_EQ(call<u32>(0x1c3de0, PORT1, 1u, 0u), 1u)),
      PAD_ROW(0x1c3e80, padport_close, EXPECT_EQ(call<u32>(0x1c3e80, SCRATCH_PORT, 1u), 1u)),
      PAD_ROW(0x1c4620, padport_poll_state, put_u32(AREA0 + A_PAD_STATE, 0);
              call<void>(0x1c4620, PORT0, 0u, 0u); EXPECT_EQ(get_u32(AREA0 + A_PAD_STATE), 6u)),
      PAD_ROW(0x1c4850, padport_status, EXPECT_EQ(call<s32>(0x1c4850, PORT0, 0u, 0u), 3)),
      PAD_ROW(0x1c4690, padport_is_ready, EXPECT_EQ(call<u32>(0x1c4690, PORT0, 0u, 0u), 1u)),
      PAD_ROW(0x1c46f0, padport_setup, EXPECT_EQ(call<u32>(0x1c46f0, PORT1, 1u, 0u), 1u)),
      PAD_ROW(0x1c5980, padport_key_byte_index,
              EXPECT_EQ(call<s32>(0x1c5980, 0u, K_S1_X), 6)),
      PAD_ROW(0x1c59d0, padport_key_bits, EXPECT_EQ(call<u32>(0x1c59d0, 0u, K_CROSS), K_CROSS)),
      PAD_ROW(0x1c5c50, padport_is_pressure_key,
              EXPECT_EQ(call<u32>(0x1c5c50, 0u, K_CROSS_P), 1u)),
      PAD_ROW(0x1c5cf0, padport_index_valid, EXPECT_EQ(call<u32>(0x1c5cf0, 0u, 2), 0u)),
      // The update.
      PAD_ROW(0x1c3ee0, padport_update, EXPECT_EQ(call<u32>(0x1c3ee0, PORT0, 0u, 0u, 0u), 1u)),
      PAD_ROW(0x1c5a20, padport_decode_analog, put_f32(AREA0 + A_ANALOG + 4 * 14, 5.0f);
              call<void>(0x1c5a20, PORT0, AREA0, K_CROSS_P, 0u);
              EXPECT_EQ(get_f32(AREA0 + A_ANALOG + 4 * 14), 0.0f)),
      PAD_ROW(0x1c5ae0, padport_shape_stick, put_f32(AREA0 + A_ANALOG + 4 * 6, 0.25f);
              call<void>(0x1c5ae0, PORT0, AREA0, K_S1_X, K_S1_Y);
              EXPECT_EQ(get_f32(AREA0 + A_ANALOG + 4 * 6), 0.0f)),
      // The queries, on a planted input state.
      PAD_ROW(0x1c48d0, padport_value, put_u32(AREA0 + A_BUTTONS, K_TRIANGLE);
              EXPECT_EQ(call<f32>(0x1c48d0, PORT0, K_TRIANGLE), 16.0f)),
      PAD_ROW(0x1c4a00, padport_take_value,
              EXPECT_EQ(call<f32>(0x1c4a00, PORT0, K_TRIANGLE), 16.0f);
              put_u32(AREA0 + A_CONSUMED, 0)),
      PAD_ROW(0x1c4b20, padport_press_repeat,
              EXPECT_EQ(call<f32>(0x1c4b20, PORT0, K_TRIANGLE, 1.0f, 1.0f), 1.0f);
              put_u32(AREA0 + A_CONSUMED, 0)),
      PAD_ROW(0x1c4c70, padport_take_all, call<void>(0x1c4c70, PORT0);
              EXPECT_EQ(get_u32(AREA0 + A_CONSUMED), 0xffffffffu); put_u32(AREA0 + A_CONSUMED, 0)),
      PAD_ROW(0x1c4cf0, padport_is_down, EXPECT_EQ(call<u32>(0x1c4cf0, PORT0, K_TRIANGLE), 1u)),
      PAD_ROW(0x1c4df0, padport_analog, put_f32(AREA0 + A_ANALOG + 4 * 6, 0.5f);
              EXPECT_EQ(call<f32>(0x1c4df0, PORT0, K_S1_X), 0.5f)),
      PAD_ROW(0x1c4ea0, padport_analog_repeat, put_u32(AREA0 + A_BUTTONS, K_S1_X);
              EXPECT_EQ(call<f32>(0x1c4ea0, PORT0, K_S1_X, 1.0f, 1.0f), 0.5f)),
      PAD_ROW(0x1c5030, padport_analog_raw, put_u8(AREA0 + A_DATA + 6, 77);
              EXPECT_EQ(call<f32>(0x1c5030, PORT0, K_S1_X), 77.0f)),
      PAD_ROW(0x1c5110, padport_any_down, EXPECT_EQ(call<u32>(0x1c5110, PORT0, 0u), 1u)),
      PAD_ROW(0x1c51b0, padport_any_input, EXPECT_EQ(call<u32>(0x1c51b0, PORT0), 1u)),
      PAD_ROW(0x1c52d0, padport_motor_get, put_u8(AREA0 + A_LARGE_MOTOR, 255);
              EXPECT_EQ(call<f32>(0x1c52d0, PORT0, K_LARGE), 1.0f)),
      PAD_ROW(0x1c5420, padport_motor_set, call<void>(0x1c5420, PORT0, K_SMALL, 0.5f);
              EXPECT_EQ(get_u8(AREA0 + A_SMALL_MOTOR), 1)),
      PAD_ROW(0x1c5510, padport_set_flag44, call<void>(0x1c5510, PORT0, 3u);
              EXPECT_EQ(get_u8(PORT0 + PORT_FLAG44), 3)),
      PAD_ROW(0x1c5530, padport_key_info, call<void>(0x1c5530, PORT0, K_TRIANGLE, INFO);
              EXPECT_EQ(get_f32(INFO + 8), 1.0f)),
      PAD_ROW(0x1c5528, padport_key_info, put_u8(INFO, 9);
              call<void>(0x1c5528, PORT0, K_S1_Y, INFO); EXPECT_EQ(get_u8(INFO), 0)),
      PAD_ROW(0x1c5730, padport_is_analog_key, EXPECT_EQ(call<u32>(0x1c5730, PORT0, K_L2), 1u)),
      PAD_ROW(0x1c5760, padport_is_motor_key, EXPECT_EQ(call<u32>(0x1c5760, PORT0, K_SMALL), 1u)),
      PAD_ROW(0x1c5790, padport_analog_any, EXPECT_EQ(call<f32>(0x1c5790, PORT0, K_S1_X), 0.5f)),
      PAD_ROW(0x1c5860, padport_pressure_raw, put_u8(AREA0 + A_DATA + 18, 42);
              EXPECT_EQ(call<f32>(0x1c5860, PORT0, K_L2), 42.0f)),
      PAD_ROW(0x1c5d40, padport_set_dead_zone, call<void>(0x1c5d40, SCRATCH_PORT, 0.5f);
              EXPECT_EQ(get_f32(SCRATCH_PORT + PORT_DEAD_ZONE), 0.5f)),
      PAD_ROW(0x1c5d20, padport_get_dead_zone, EXPECT_EQ(call<f32>(0x1c5d20, SCRATCH_PORT), 0.5f)),
      PAD_ROW(0x1c5d50, padport_set_param40, call<void>(0x1c5d50, SCRATCH_PORT, 2.5f);
              EXPECT_EQ(get_f32(SCRATCH_PORT + PORT_PARAM40), 2.5f)),
      PAD_ROW(0x1c5d30, padport_get_param40, EXPECT_EQ(call<f32>(0x1c5d30, SCRATCH_PORT), 2.5f)),
      // The recorder, off.
      PAD_ROW(0x1c5d60, padrec_init, call<void>(0x1c5d60, -1); EXPECT_EQ(get_u32(REC_MODE), ~0u)),
      PAD_ROW(0x1c5db0, padrec_mode, EXPECT_EQ(call<s32>(0x1c5db0), -1)),
      PAD_ROW(0x1c5dc0, padrec_port_setup, call<void>(0x1c5dc0, 0u, 0u);
              EXPECT_EQ(get_u32(REC_RECORDINGS), 0u)),
      PAD_ROW(0x1c5f50, padrec_save, call<void>(0x1c5f50, 0u, 0u);
              EXPECT_EQ(get_u32(REC_MODE), ~0u)),
      PAD_ROW(0x1c6000, padrec_hold, call<void>(0x1c6000, 0u, 0u); EXPECT_EQ(get_u8(REC_HOLD), 1)),
      PAD_ROW(0x1c6010, padrec_release, call<void>(0x1c6010, 0u, 0u);
              EXPECT_EQ(get_u8(REC_HOLD), 0)),
      PAD_ROW(0x1c6020, padrec_record, call<void>(0x1c6020, 0u, 0u, 32, AREA0 + A_DATA);
              EXPECT_EQ(get_u32(REC_RECORDINGS), 0u)),
      PAD_ROW(0x1c6100, padrec_play, put_u32(INFO, 32);
              call<void>(0x1c6100, 0u, 0u, INFO, AREA0 + A_DATA); EXPECT_EQ(get_u32(INFO), 32u)),
      PAD_ROW(0x1c61a0, padrec_frame_step, EXPECT_EQ(call<f32>(0x1c61a0), 0.0f)),
      PAD_ROW(0x1c61d0, padrec_set_frame_step, call<void>(0x1c61d0, 0.5f);
              EXPECT_EQ(get_u32(0), 0u)),
      PAD_ROW(0x1c6220, padrec_advance, call<void>(0x1c6220); EXPECT_EQ(get_u32(4), 0u)),
      // Vibration.
      PAD_ROW(0x1c6260, rumble_init, put_u8(RUMBLE_ENABLED, 0); call<void>(0x1c6260);
              EXPECT_EQ(get_u8(RUMBLE_ENABLED), 1)),
      PAD_ROW(0x1c62a0, rumble_add_effect, call<void>(0x1c62a0, 0u, 0u, 0.5f, 1.0f);
              EXPECT_EQ(get_f32(RUMBLE_EFFECTS + 4), 1.0f)),
      PAD_ROW(0x1c6290, rumble_reset_all, call<void>(0x1c6290);
              EXPECT_EQ(get_f32(RUMBLE_EFFECTS + 4), 0.0f)),
      PAD_ROW(0x1c6470, rumble_start, call<void>(0x1c6470, 0u, 0u, 0.5f, 2.0f);
              EXPECT_EQ(get_f32(RUMBLE_EFFECTS + 4), 2.0f)),
      PAD_ROW(0x1c6600, rumble_update, call<void>(0x1c6600, 0.5f);
              EXPECT_EQ(get_u8(AREA0 + A_LARGE_MOTOR), 127)),
      PAD_ROW(0x1c64c0, rumble_reset_pad, call<void>(0x1c64c0, 0u);
              EXPECT_EQ(get_u8(AREA0 + A_LARGE_MOTOR), 0)),
      PAD_ROW(0x1c6730, input_reset_ports, call<void>(0x1c6730);
              EXPECT_EQ(get_u32(RUMBLE_EFFECTS), 1u)),
      PAD_ROW(0x1c65a0, rumble_set_enabled, call<void>(0x1c65a0, 1u, 0u);
              EXPECT_EQ(get_u8(RUMBLE_ENABLED + 1), 0)),
      PAD_ROW(0x1c65b0, rumble_set_enabled_all, call<void>(0x1c65b0, 1u);
              EXPECT_EQ(get_u8(RUMBLE_ENABLED + 1), 1)),
      // Constructors last: they clear every input area.
      PAD_ROW(0x1c3d50, padport_ctor, EXPECT_EQ(call<u32>(0x1c3d50, SCRATCH_PORT), SCRATCH_PORT);
              EXPECT_EQ(get_u32(AREA0 + A_BUTTONS), 0u)),
      PAD_ROW(0x1c2720, pad_device_ctor, EXPECT_EQ(call<u32>(0x1c2720, SCRATCH), SCRATCH);
              EXPECT_EQ(get_u32(SCRATCH), VT_DEVICE)),
      // Bodies shared with other classes, at the entries of the pad-port class.
      PAD_ROW(0x1c46c0, shared_return_0, v0(0x1c46c0, 0)),
      PAD_ROW(0x1c5520, shared_return_0, v0(0x1c5520, 0)),
      PAD_ROW(0x1c5820, shared_return_float0, f0(0x1c5820, 0.0f)),
      PAD_ROW(0x1c5830, shared_return_float0, f0(0x1c5830, 0.0f)),
      PAD_ROW(0x1c5840, shared_return_float0, f0(0x1c5840, 0.0f)),
      PAD_ROW(0x1c5850, shared_return_float0, f0(0x1c5850, 0.0f)),
      PAD_ROW(0x1c5930, shared_return_float0, f0(0x1c5930, 0.0f)),
      PAD_ROW(0x1c5950, shared_return_float0, f0(0x1c5950, 0.0f)),
      PAD_ROW(0x1c5940, shared_return_255f, f0(0x1c5940, 255.0f)),
      PAD_ROW(0x1c5960, shared_return_255f, f0(0x1c5960, 255.0f)),
      PAD_ROW(0x1c5970, shared_return_255f, f0(0x1c5970, 255.0f)),
      PAD_ROW(0x1c3490, field_set_w08, call<void>(0x1c3490, SCRATCH, 11u);
              EXPECT_EQ(get_u32(SCRATCH + 8), 11u)),
      PAD_ROW(0x1c46d0, field_get_w08, EXPECT_EQ(call<u32>(0x1c46d0, SCRATCH), 11u)),
      PAD_ROW(0x1c3480, field_set_w12, call<void>(0x1c3480, SCRATCH, 12u);
              EXPECT_EQ(get_u32(SCRATCH + 12), 12u)),
      PAD_ROW(0x1c46e0, field_get_w12, EXPECT_EQ(call<u32>(0x1c46e0, SCRATCH), 12u)),
  };
  for (const Row& r : rows) {
    EXPECT_EQ(guest_function_find(r.address), r.fn) << std::hex << r.address;
    r.run();
  }
  EXPECT_EQ(sizeof(rows) / sizeof(rows[0]), 92u + 15u);
}

#undef PAD_ROW

}  // namespace pad_registration_test

// ---- display services: interrupt handlers and frame queue, VU0 program table, viewport and
// scissor packet, recorded GS register packets, on-screen console, log overlay ----

namespace guest {
void sys_intr_install_gs_entry(GuestContext&);
void sys_gs_irq_entry(GuestContext&);
void sys_intr_install_timer1_entry(GuestContext&);
void sys_timer1_set_rate_entry(GuestContext&);
void sys_timer1_irq_entry(GuestContext&);
void sys_intr_install_vblank_entry(GuestContext&);
void frame_queue_submit_entry(GuestContext&);
void sys_vblank_irq_entry(GuestContext&);
void sys_intr_install_vif1_entry(GuestContext&);
void sys_vif1_irq_entry(GuestContext&);
void anim_frame_step_entry(GuestContext&);
void vu0prog_table_init_entry(GuestContext&);
void vu0prog_reset_counters_entry(GuestContext&);
void dbg_switches_init_entry(GuestContext&);
void disp_scissor_packet_init_entry(GuestContext&);
void vport_set_entry(GuestContext&);
void vport_apply_entry(GuestContext&);
void disp_scissor_from_rect_entry(GuestContext&);
void vport_center_x_entry(GuestContext&);
void vport_center_y_entry(GuestContext&);
void regpkt_init_entry(GuestContext&);
void regpkt_add_entry(GuestContext&);
void regpkt_patch_entry(GuestContext&);
void regpkt_submit_entry(GuestContext&);
void con_init_entry(GuestContext&);
void console_printf_entry(GuestContext&);
void console_tick_entry(GuestContext&);
void con_fonts_acquire_entry(GuestContext&);
void con_draw_entry(GuestContext&);
void con_fonts_release_entry(GuestContext&);
void con_reset_entry(GuestContext&);
void con_clear_entry(GuestContext&);
void con_add_text_entry(GuestContext&);
void con_draw_glyph_entry(GuestContext&);
void con_font_construct_entry(GuestContext&);
void con_font_load_builtin_entry(GuestContext&);
void con_font_load_entry(GuestContext&);
void con_font_glyph_entry(GuestContext&);
void con_font_glyph_width_entry(GuestContext&);
void con_font_line_height_entry(GuestContext&);
void con_font_surface_entry(GuestContext&);
void con_glyph_width_entry(GuestContext&);
void con_line_height_entry(GuestContext&);
void con_display_width_entry(GuestContext&);
void con_display_height_entry(GuestContext&);
void con_colour_slot_entry(GuestContext&);
void con_last_x_entry(GuestContext&);
void con_last_y_entry(GuestContext&);
void con_pool_alloc_entry(GuestContext&);
void shared_store_zero_entry(GuestContext&);
void log_layout_entry(GuestContext&);
void log_draw_entry(GuestContext&);
void log_draw_background_entry(GuestContext&);
void log_draw_text_entry(GuestContext&);
void log_draw_progress_entry(GuestContext&);
void log_draw_bar_entry(GuestContext&);
}  // namespace guest

namespace display_registration_test {

using system_registration_test::Entry;

constexpr u32 OBJ = 0x250000, SCRATCH = 0x280000;

// The font record in a0 is a loaded font: its image, glyph table, glyphs and Surface lie in the
// object; a1 asks for the glyph of 'A'.
void font_loaded(GuestContext& c) {
  mem_store32(OBJ, OBJ + 0x100);
  mem_store32(OBJ + 0x100 + 12, OBJ + 0x200);
  mem_store32(OBJ + 0x100 + 16, OBJ + 0x300);
  mem_store32(OBJ + 0x200 + 8, OBJ + 0x380);
  reg_set_u32(c, R_A1, 'A');
}
// The glyph's colour is a word of the object, not the count in t0.
void glyph_colour(GuestContext& c) { reg_set_u32(c, R_T0, OBJ + 0xe00); }

const Entry DISPLAY_ENTRIES[] = {
    {0x1d4010, guest::sys_intr_install_gs_entry},
    {0x1d4080, guest::sys_gs_irq_entry},
    {0x1d4100, guest::sys_intr_install_timer1_entry},
    {0x1d4150, guest::sys_timer1_set_rate_entry},
    {0x1d41e0, guest::sys_timer1_irq_entry},
    {0x1d4200, guest::sys_intr_install_vblank_entry},
    {0x1d42a0, guest::frame_queue_submit_entry},
    {0x1d4400, guest::sys_vblank_irq_entry},
    {0x1d45b0, guest::sys_intr_install_vif1_entry},
    {0x1d4610, guest::sys_vif1_irq_entry},
    {0x1d3fb0, guest::anim_frame_step_entry},
    {0x1d4630, guest::vu0prog_table_init_entry},
    {0x1d4740, guest::vu0prog_reset_counters_entry},
    {0x1c1e70, guest::dbg_switches_init_entry},
    {0x1c1f30, guest::disp_scissor_packet_init_entry},
    {0x1c2110, guest::vport_set_entry},
    {0x1c23a0, guest::vport_apply_entry},
    {0x1c2400, guest::disp_scissor_from_rect_entry},
    {0x1c2590, guest::vport_center_x_entry},
    {0x1c25e0, guest::vport_center_y_entry},
    {0x1c1bb0, guest::regpkt_init_entry},
    {0x1c1d90, guest::regpkt_add_entry},
    {0x1c1e10, guest::regpkt_patch_entry},
    {0x1c1e40, guest::regpkt_submit_entry},
    {0x1ba1d0, guest::con_init_entry},
    {0x1ba380, guest::console_printf_entry},
    {0x1ba430, guest::console_tick_entry},
    {0x1ba480, guest::con_fonts_acquire_entry},
    {0x1ba510, guest::con_draw_entry},
    {0x1bab70, guest::con_fonts_release_entry},
    {0x1ba370, guest::con_reset_entry},
    {0x1bad50, guest::con_clear_entry},
    {0x1bada0, guest::con_add_text_entry},
    {0x1ba000, guest::con_draw_glyph_entry, glyph_colour},
    {0x1bac10, guest::con_font_construct_entry},
    {0x1ba280, guest::con_font_load_builtin_entry},
    {0x1bac20, guest::con_font_load_entry},
    {0x1bad00, guest::con_font_glyph_entry, font_loaded},
    {0x1bacc0, guest::con_font_glyph_width_entry, font_loaded},
    {0x1bacf0, guest::con_font_line_height_entry, font_loaded},
    {0x1bad40, guest::con_font_surface_entry, font_loaded},
    {0x249fb0, guest::con_font_surface_entry, font_loaded},
    {0x1ba2e0, guest::con_glyph_width_entry},
    {0x1ba300, guest::con_line_height_entry},
    {0x1ba320, guest::con_display_width_entry},
    {0x1ba330, guest::con_display_height_entry},
    {0x1ba340, guest::con_colour_slot_entry},
    {0x1babf0, guest::con_last_x_entry},
    {0x1bac00, guest::con_last_y_entry},
    {0x1bae90, guest::con_pool_alloc_entry},
    {0x1baeb0, guest::shared_store_zero_entry},  // the console pool's reset
    {0x1b9380, guest::log_layout_entry},
    {0x1b9870, guest::log_draw_entry},
    {0x1b98e0, guest::log_draw_background_entry},
    {0x1b9920, guest::log_draw_text_entry},
    {0x1b9c60, guest::log_draw_progress_entry},
    {0x1b9f40, guest::log_draw_bar_entry},
};

constexpr u32 CONTEXT = 0x260000, CONTEXT_OPS = 0x260100, CONTEXT_OP = 0x01e00000;

using DisplayRegistration = system_test::SystemTest;

// Every routine is bound at its entry and runs through ps2_call on a zeroed object, with
// stand-ins for the VIF1 packet context's operations.
TEST_F(DisplayRegistration, EveryDisplayEntryRunsThroughPs2Call) {
  on_call(CONTEXT_OP, [](GuestContext& c) { reg_set_u32(c, R_V0, SCRATCH); });
  put_u32(0x399ab0, CONTEXT);
  put_u32(CONTEXT, CONTEXT_OPS);
  for (u32 slot = 0; slot < 0x80; slot += 4) put_u32(CONTEXT_OPS + slot, CONTEXT_OP);
  for (const Entry& e : DISPLAY_ENTRIES) {
    EXPECT_EQ(guest_function_find(e.address), e.fn) << std::hex << e.address;
    for (u32 a = OBJ; a < OBJ + 0x1000; a += 4) put_u32(a, 0);
    reg_set_u32(ctx, R_A0, OBJ);
    reg_set_u32(ctx, R_A1, OBJ + 0x400);
    reg_set_u32(ctx, R_A2, OBJ + 0x800);
    reg_set_u32(ctx, R_A3, OBJ + 0xc00);
    reg_set_u32(ctx, R_T0, 16);
    reg_set_u32(ctx, R_T1, 2);
    ctx.fpr[12].f = 0.0f;
    if (e.prepare) e.prepare(ctx);
    ps2_call(ctx, e.address);
  }
  EXPECT_EQ(sizeof(DISPLAY_ENTRIES) / sizeof(DISPLAY_ENTRIES[0]), 57u);
}

}  // namespace display_registration_test
