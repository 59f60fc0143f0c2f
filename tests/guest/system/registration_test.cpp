#include "runtime/core/calls.h"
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
}  // namespace guest

namespace system_registration_test {

struct Entry {
  u32 address;
  GuestFn fn;
};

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
};

constexpr u32 OBJ = 0x250000;

using Registration = system_test::SystemTest;

// Every routine is bound at its entry and runs through ps2_call on a zeroed object, with
// stand-ins for the console routines it calls.
TEST_F(Registration, EveryEntryRunsThroughPs2Call) {
  for (u32 callee : {system_test::OS_INTC_ENABLE, system_test::OS_INTR_DISABLE,
                     system_test::OS_INTR_ENABLE, system_test::DRAW2D_FADE_RECT})
    on_call(callee, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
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
    ps2_call(ctx, e.address);
  }
  EXPECT_EQ(sizeof(ENTRIES) / sizeof(ENTRIES[0]), 61u);
}

}  // namespace system_registration_test
