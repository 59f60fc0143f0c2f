// Every routine of the kernel library is registered at each of its guest entry addresses, and
// those that return on zeroed memory with zero arguments run through ps2_call.
#include <algorithm>
#include <optional>

#include "tests/guest/oslib/kernel_lib_support.h"
#include "tests/support/null_page.h"

namespace guest {
// Returns 1 when it turned interrupts off and 0 when they were off already. A caller re-enables
// only on 1, which is what lets locked sections nest.
void os_intr_disable_entry(GuestContext&);
// Returns the state before the call, 0 for off and 1 for on; interrupts are on afterwards in both
// cases.
void os_intr_enable_entry(GuestContext&);
// Answers 1 while interrupts are off, the opposite sense to the value the enable routine returns.
void os_intr_disabled_entry(GuestContext&);
// Clears one bit of the interrupt-cause mask and returns 1 only if the bit changed. With mask
// 0x20, cause 5 gives 1 and leaves 0; a second call gives 0. The caller's interrupt state is kept.
void os_intc_disable_entry(GuestContext&);
void os_intc_enable_entry(GuestContext&);
// Same contract as the interrupt-cause pair, but on the separate DMA-channel mask.
void os_dmac_disable_entry(GuestContext&);
void os_dmac_enable_entry(GuestContext&);
// The four _intr forms give the same results and mask changes as the plain ones, and also keep the
// interrupt state whether it was on or off.
void os_intc_enable_intr_entry(GuestContext&);
void os_intc_disable_intr_entry(GuestContext&);
void os_dmac_enable_intr_entry(GuestContext&);
void os_dmac_disable_intr_entry(GuestContext&);
// A blank already pending does not end the wait: it returns after vblank_count has risen, with the
// pending bit consumed. That needs the event pump in real time, so its row is not run here.
void os_vblank_wait_entry(GuestContext&);
void os_vblank_wait_flag_entry(GuestContext&);
// Both walks return 0 and leave guest memory unchanged, since no cache is modelled.
void os_dcache_walk_a_entry(GuestContext&);
void os_dcache_walk_b_entry(GuestContext&);
// This and the three range operations after it accept a start above the end, return, and keep the
// interrupt state.
void os_dcache_range_op_entry(GuestContext&);
void os_dcache_range_op_nolock_entry(GuestContext&);
void os_dcache_range_op_b_entry(GuestContext&);
void os_dcache_range_op_b_nolock_entry(GuestContext&);
void os_sys_init_entry(GuestContext&);
void os_lock_semas_create_entry(GuestContext&);
void os_lock_sema_id_entry(GuestContext&);
void os_syscall_table_locate_entry(GuestContext&);
// Takes a word range, so zero arguments lead it into the page at address 0.
void os_find_word_entry(GuestContext&);
// One routine registered at four guest addresses. This is why 99 declarations fill 102 table rows:
// 98 routines with one row each, plus four rows here.
void os_kcopy_words_entry(GuestContext&);
void os_kcopy_bytes_entry(GuestContext&);
void os_syscall_table_read_entry(GuestContext&);
void os_kernel_patch_main_entry(GuestContext&);
void os_osd_config_is_old_entry(GuestContext&);
void os_kernel_patch_osd_entry(GuestContext&);
void os_exec_args_build_entry(GuestContext&);
void os_tlb_restore_entry(GuestContext&);
void os_tlb_reset_entry(GuestContext&);
void os_tlb_init_entry(GuestContext&);
void os_exec_ps2_entry(GuestContext&);
void os_load_exec_ps2_entry(GuestContext&);
void os_exit_entry(GuestContext&);
void os_exec_osd_entry(GuestContext&);
void os_tlb_handler_set_entry(GuestContext&);
void os_exception_handler_set_entry(GuestContext&);
void os_tlb_entry_set_user_entry(GuestContext&);
void os_exception_trampoline_entry(GuestContext&);
void os_exception_trampoline_other_entry(GuestContext&);
void os_thread_req_init_entry(GuestContext&);
void os_thread_req_server_entry(GuestContext&);
void os_wakeup_thread_intr_entry(GuestContext&);
void os_rotate_ready_queue_intr_entry(GuestContext&);
void os_suspend_thread_intr_entry(GuestContext&);
void os_delay_usec_entry(GuestContext&);
void os_thread_start_fresh_entry(GuestContext&);
void os_alarm_signal_sema_entry(GuestContext&);
void os_timer_kstore32_entry(GuestContext&);
void os_timer_put_count_entry(GuestContext&);
void os_timer_put_mode_entry(GuestContext&);
void os_timer_put_comp_entry(GuestContext&);
// Also starts the timer: a start call straight after a successful initialisation returns 1,
// meaning already running.
void os_timer_init_entry(GuestContext&);
void os_timer_end_entry(GuestContext&);
void os_timer_clock_source_entry(GuestContext&);
void os_timer_start_entry(GuestContext&);
void os_timer_stop_entry(GuestContext&);
void os_timer_now_intr_entry(GuestContext&);
void os_timer_now_entry(GuestContext&);
void os_timer_program_compare_entry(GuestContext&);
// Insert and remove both take a counter's node, so with a zero argument they reach into the page
// at address 0.
void os_timer_sched_insert_entry(GuestContext&);
void os_timer_sched_remove_entry(GuestContext&);
void os_timer_irq_entry(GuestContext&);
void os_counter_alloc_intr_entry(GuestContext&);
void os_counter_alloc_entry(GuestContext&);
void os_counter_free_intr_entry(GuestContext&);
void os_counter_free_entry(GuestContext&);
void os_counter_usage_intr_entry(GuestContext&);
void os_counter_usage_entry(GuestContext&);
void os_counter_start_intr_entry(GuestContext&);
void os_counter_start_entry(GuestContext&);
void os_counter_stop_intr_entry(GuestContext&);
void os_counter_stop_entry(GuestContext&);
void os_counter_set_value_entry(GuestContext&);
void os_counter_start_time_intr_entry(GuestContext&);
void os_counter_start_time_entry(GuestContext&);
void os_counter_value_intr_entry(GuestContext&);
void os_counter_value_entry(GuestContext&);
void os_counter_set_handler_intr_entry(GuestContext&);
void os_counter_set_handler_entry(GuestContext&);
void os_timer_clocks_to_time_entry(GuestContext&);
void os_timer_time_to_clocks_entry(GuestContext&);
void os_timer_clocks_to_hz_entry(GuestContext&);
void os_timer_hz_to_clocks_entry(GuestContext&);
void os_alarm_kernel_patch_entry(GuestContext&);
void os_alarm_pool_init_entry(GuestContext&);
void os_alarm_dispatch_entry(GuestContext&);
void os_alarm_set_entry(GuestContext&);
void os_alarm_set_intr_entry(GuestContext&);
void os_alarm_release_entry(GuestContext&);
void os_alarm_release_intr_entry(GuestContext&);
void os_reboot_cb_init_entry(GuestContext&);
void os_reboot_cb_set_table_entry(GuestContext&);
void os_reboot_cb_register_entry(GuestContext&);
void os_reboot_cb_unregister_entry(GuestContext&);
void os_reboot_cb_run_entry(GuestContext&);
}  // namespace guest

namespace {

using test::OslibTest;
using OsEntries = OslibTest;

// Ties a guest address to the host function that must be registered there; several rows may name
// the same function.
struct Entry {
  u32 address;
  GuestFn fn;
  // A false row still has its registration checked; only the call is skipped. Seven rows are
  // false, among them the blank waits, exit and the exception trampolines.
  bool runs;  // returns when called with zeroed memory and arguments
};

// Rows run top to bottom on one context and one guest memory, so what a routine leaves behind is
// seen by later rows. The timer is initialised before it is ended, started or stopped, and the
// reboot callbacks before a table is set.
constexpr Entry ENTRIES[] = {
    {0x1133a0, &guest::os_intr_disable_entry, true},
    {0x1133f0, &guest::os_intr_enable_entry, true},
    {0x109db0, &guest::os_intr_disabled_entry, true},
    {0x109dc0, &guest::os_intc_disable_entry, true},
    {0x109e28, &guest::os_intc_enable_entry, true},
    {0x109e90, &guest::os_dmac_disable_entry, true},
    {0x109ef8, &guest::os_dmac_enable_entry, true},
    {0x109f60, &guest::os_intc_enable_intr_entry, true},
    {0x109f80, &guest::os_intc_disable_intr_entry, true},
    {0x109fa0, &guest::os_dmac_enable_intr_entry, true},
    {0x109fc0, &guest::os_dmac_disable_intr_entry, true},
    {0x109770, &guest::os_vblank_wait_entry, false},
    {0x109800, &guest::os_vblank_wait_flag_entry, false},
    {0x109b30, &guest::os_dcache_walk_a_entry, true},
    {0x109c70, &guest::os_dcache_walk_b_entry, true},
    {0x109bd8, &guest::os_dcache_range_op_entry, true},
    {0x109c58, &guest::os_dcache_range_op_nolock_entry, true},
    {0x109d18, &guest::os_dcache_range_op_b_entry, true},
    {0x109d98, &guest::os_dcache_range_op_b_nolock_entry, true},
    {0x113658, &guest::os_sys_init_entry, true},
    {0x113408, &guest::os_lock_semas_create_entry, true},
    {0x113468, &guest::os_lock_sema_id_entry, true},
    {0x113548, &guest::os_syscall_table_locate_entry, true},
    {0x1134c0, &guest::os_find_word_entry, true},
    {0x112c18, &guest::os_kcopy_words_entry, true},
    {0x113488, &guest::os_kcopy_words_entry, true},
    {0x1136d0, &guest::os_kcopy_words_entry, true},
    {0x113af0, &guest::os_kcopy_words_entry, true},
    {0x113840, &guest::os_kcopy_bytes_entry, true},
    {0x113510, &guest::os_syscall_table_read_entry, true},
    {0x112c70, &guest::os_kernel_patch_main_entry, true},
    {0x113718, &guest::os_osd_config_is_old_entry, true},
    {0x113780, &guest::os_kernel_patch_osd_entry, true},
    {0x113880, &guest::os_exec_args_build_entry, true},
    {0x113998, &guest::os_tlb_restore_entry, true},
    {0x112df8, &guest::os_tlb_reset_entry, true},
    {0x112e38, &guest::os_tlb_init_entry, true},
    {0x1139a0, &guest::os_exec_ps2_entry, true},
    {0x113a10, &guest::os_load_exec_ps2_entry, true},
    {0x113a58, &guest::os_exit_entry, false},
    {0x113a80, &guest::os_exec_osd_entry, true},
    {0x112b20, &guest::os_tlb_handler_set_entry, true},
    {0x112b80, &guest::os_exception_handler_set_entry, true},
    {0x112d68, &guest::os_tlb_entry_set_user_entry, true},
    {0x113040, &guest::os_exception_trampoline_entry, false},
    {0x113280, &guest::os_exception_trampoline_other_entry, false},
    {0x10a0b8, &guest::os_thread_req_init_entry, true},
    {0x109fe0, &guest::os_thread_req_server_entry, false},
    {0x10a1a8, &guest::os_wakeup_thread_intr_entry, true},
    {0x10a240, &guest::os_rotate_ready_queue_intr_entry, true},
    {0x10a2c0, &guest::os_suspend_thread_intr_entry, true},
    {0x10a358, &guest::os_delay_usec_entry, true},
    {0x10a420, &guest::os_thread_start_fresh_entry, true},
    {0x10a598, &guest::os_alarm_signal_sema_entry, true},
    {0x113c10, &guest::os_timer_kstore32_entry, true},
    {0x113c80, &guest::os_timer_put_count_entry, true},
    {0x113c90, &guest::os_timer_put_mode_entry, true},
    {0x113ca0, &guest::os_timer_put_comp_entry, true},
    {0x113cb0, &guest::os_timer_init_entry, true},
    {0x113e08, &guest::os_timer_end_entry, true},
    {0x113ec0, &guest::os_timer_clock_source_entry, true},
    {0x113ef0, &guest::os_timer_start_entry, true},
    {0x113f80, &guest::os_timer_stop_entry, true},
    {0x1144f8, &guest::os_timer_now_intr_entry, true},
    {0x114548, &guest::os_timer_now_entry, true},
    {0x114000, &guest::os_timer_program_compare_entry, true},
    {0x114190, &guest::os_timer_sched_insert_entry, true},
    {0x114218, &guest::os_timer_sched_remove_entry, true},
    {0x114250, &guest::os_timer_irq_entry, true},
    {0x1145c8, &guest::os_counter_alloc_intr_entry, true},
    {0x114638, &guest::os_counter_alloc_entry, true},
    {0x114680, &guest::os_counter_free_intr_entry, true},
    {0x114720, &guest::os_counter_free_entry, true},
    {0x114770, &guest::os_counter_usage_intr_entry, true},
    {0x1147c0, &guest::os_counter_usage_entry, true},
    {0x114820, &guest::os_counter_start_intr_entry, true},
    {0x1148d0, &guest::os_counter_start_entry, true},
    {0x114920, &guest::os_counter_stop_intr_entry, true},
    {0x1149e8, &guest::os_counter_stop_entry, true},
    {0x114a38, &guest::os_counter_set_value_entry, true},
    {0x114b08, &guest::os_counter_start_time_intr_entry, true},
    {0x114b50, &guest::os_counter_start_time_entry, true},
    {0x114ba0, &guest::os_counter_value_intr_entry, true},
    {0x114c10, &guest::os_counter_value_entry, true},
    {0x114c60, &guest::os_counter_set_handler_intr_entry, true},
    {0x114d58, &guest::os_counter_set_handler_entry, true},
    {0x114dd8, &guest::os_timer_clocks_to_time_entry, true},
    {0x114e80, &guest::os_timer_time_to_clocks_entry, true},
    {0x114ef0, &guest::os_timer_clocks_to_hz_entry, true},
    {0x114f48, &guest::os_timer_hz_to_clocks_entry, true},
    {0x113b38, &guest::os_alarm_kernel_patch_entry, true},
    {0x114f80, &guest::os_alarm_pool_init_entry, true},
    {0x114fd0, &guest::os_alarm_dispatch_entry, false},
    {0x115030, &guest::os_alarm_set_entry, true},
    {0x115160, &guest::os_alarm_set_intr_entry, true},
    {0x115250, &guest::os_alarm_release_entry, true},
    {0x1152f8, &guest::os_alarm_release_intr_entry, true},
    {0x115370, &guest::os_reboot_cb_init_entry, true},
    {0x115398, &guest::os_reboot_cb_set_table_entry, true},
    {0x115418, &guest::os_reboot_cb_register_entry, true},
    {0x1154d0, &guest::os_reboot_cb_unregister_entry, true},
    {0x115528, &guest::os_reboot_cb_run_entry, true},
};

// The entries whose every caller gives an address (a word range, a file name, a kernel word, a
// counter's node): with zero arguments they follow it into the page at address 0.
constexpr u32 TAKE_AN_ADDRESS[] = {0x1134c0, 0x113880, 0x113a10, 0x113c10, 0x114190, 0x114218};

// For each row, looks the address up and compares function pointers, then calls the routine if it
// can return. The call has no result check: passing means it came back without a failure.
TEST_F(OsEntries, EveryEntryReachesItsRoutine) {
  // Catches a row lost or added without notice; a routine with several addresses counts once per
  // address.
  EXPECT_EQ(std::size(ENTRIES), 102u);
  for (const Entry& e : ENTRIES) {
    // Done ahead of the skip, so routines that cannot be run are still covered.
    EXPECT_EQ(guest_function_find(e.address), e.fn) << std::hex << e.address;
    if (!e.runs) continue;
    // Clears a0 to a3 and t0 each time, because the previous routine may have left values in them
    // that this one would take as arguments.
    for (int r : {R_A0, R_A1, R_A2, R_A3, R_T0}) reg_set_u64(ctx, r, 0);
    // Lives for one pass of the loop: the allowance for touching the page at address 0 opens just
    // before the call and ends with the row, so it never covers a neighbouring routine.
    std::optional<test::NullPageExpected> expected;
    // Only the six listed addresses get the allowance; any other row runs without it.
    if (std::ranges::find(TAKE_AN_ADDRESS, e.address) != std::end(TAKE_AN_ADDRESS))
      expected.emplace();
    ps2_call(ctx, e.address);
    // A routine may return with interrupts off, as the very first row does, and the next row must
    // not inherit that.
    ie_flag = true;
  }
}

}  // namespace
