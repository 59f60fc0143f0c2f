// The console's kernel library as the game carries it: the interrupt lock and kernel-call
// wrappers, system initialisation and exit, thread helpers, the timer counter library on EE
// timer 2 and its alarms. All state is in guest RAM at the library's fixed addresses.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- kernel calls and COP0 as the library's code makes them ----

// Kernel call numbers (negative numbers are the interrupt-context forms).
enum OsSyscall : s32 {
  SYS_SET_GS_CRT = 0x02,
  SYS_EXIT = 0x04,
  SYS_LOAD_EXEC_PS2 = 0x06,
  SYS_EXEC_PS2 = 0x07,
  SYS_SET_VTLB_REFILL_HANDLER = 0x0d,
  SYS_SET_VCOMMON_HANDLER = 0x0e,
  SYS_ADD_INTC_HANDLER = 0x10,
  SYS_REMOVE_INTC_HANDLER = 0x11,
  SYS_ADD_DMAC_HANDLER = 0x12,
  SYS_ENABLE_INTC = 0x14,
  SYS_DISABLE_INTC = 0x15,
  SYS_ENABLE_DMAC = 0x16,
  SYS_DISABLE_DMAC = 0x17,
  SYS_IENABLE_INTC = -0x1a,
  SYS_IDISABLE_INTC = -0x1b,
  SYS_IENABLE_DMAC = -0x1c,
  SYS_IDISABLE_DMAC = -0x1d,
  SYS_CREATE_THREAD = 0x20,
  SYS_START_THREAD = 0x22,
  SYS_EXIT_DELETE_THREAD = 0x24,
  SYS_CHANGE_THREAD_PRIORITY = 0x29,
  SYS_ROTATE_THREAD_READY_QUEUE = 0x2b,
  SYS_GET_THREAD_ID = 0x2f,
  SYS_IGET_THREAD_ID = -0x2f,
  SYS_REFER_THREAD_STATUS = 0x30,
  SYS_SLEEP_THREAD = 0x32,
  SYS_WAKEUP_THREAD = 0x33,
  SYS_IWAKEUP_THREAD = -0x34,
  SYS_SUSPEND_THREAD = 0x37,
  SYS_ISUSPEND_THREAD = -0x38,
  SYS_SETUP_THREAD = 0x3c,
  SYS_SETUP_HEAP = 0x3d,
  SYS_END_OF_HEAP = 0x3e,
  SYS_CREATE_SEMA = 0x40,
  SYS_DELETE_SEMA = 0x41,
  SYS_SIGNAL_SEMA = 0x42,
  SYS_ISIGNAL_SEMA = -0x43,
  SYS_WAIT_SEMA = 0x44,
  SYS_SET_OSD_CONFIG_PARAM = 0x4a,
  SYS_GET_OSD_CONFIG_PARAM = 0x4b,
  SYS_IRETURN_KERNEL = -0x54,
  SYS_SET_TLB_ENTRY = 0x56,
  SYS_KCOPY = 0x5a,
  SYS_KCALL = 0x5b,
  SYS_FLUSH_CACHE = 0x64,
  SYS_GET_OSD_CONFIG_PARAM2 = 0x6f,
  SYS_GS_GET_IMR = 0x70,
  SYS_IGS_GET_IMR = -0x70,
  SYS_GS_PUT_IMR = 0x71,
  SYS_IGS_PUT_IMR = -0x71,
  SYS_SET_VSYNC_FLAG = 0x73,
  SYS_SET_SYSCALL = 0x74,
  SYS_SIF_SET_DMA = 0x77,
  SYS_SIF_GET_REG = 0x7a,
  SYS_EXEC_OSD = 0x7b,
  SYS_DECI2_CALL = 0x7c,
  SYS_GET_MEMORY_SIZE = 0x7f,
  SYS_DISPLAY_CORRECTION = 0x80,
  SYS_TLB_RESET_OTHER = 0x82,
  SYS_FIND_WORD = 0x83,
};

// A SYSCALL made by the routine at guest address `pc`: the number in v1, arguments in a0..a3
// and t0 (32-bit values held sign-extended); returns the whole v0. A kernel call that blocks
// switches guest fibers inside; nothing here waits on the host.
inline u64 os_syscall(GuestContext& c, u32 pc, s32 number, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0,
                      u32 a3 = 0, u32 t0 = 0) {
  reg_set_s32(c, R_V1, number);
  reg_set_u32(c, R_A0, a0);
  reg_set_u32(c, R_A1, a1);
  reg_set_u32(c, R_A2, a2);
  reg_set_u32(c, R_A3, a3);
  reg_set_u32(c, R_T0, t0);
  kernel_syscall(c, pc);
  return reg_u64(c, R_V0);
}
// The same when the result is a 32-bit word.
inline s32 os_syscall32(GuestContext& c, u32 pc, s32 number, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0,
                        u32 a3 = 0, u32 t0 = 0) {
  return s32(u32(os_syscall(c, pc, number, a0, a1, a2, a3, t0)));
}

constexpr u32 COP0_BADVADDR = 8, COP0_WIRED = 6, COP0_STATUS = 12, COP0_CAUSE = 13,
              COP0_EPC = 14, COP0_BADPADDR = 23, COP0_TAGLO = 28, COP0_ERROREPC = 30;
constexpr u32 STATUS_IE = 0x1, STATUS_EXL = 0x2, STATUS_ERL = 0x4, STATUS_EIE = 0x10000;

inline u32 os_status(GuestContext& c) { return cop0_mfc0(c, COP0_STATUS); }
inline void os_ei(GuestContext& c, u32 pc) { cop0_ei_di(c, pc, 0x38); }
inline void os_di(GuestContext& c, u32 pc) { cop0_ei_di(c, pc, 0x39); }

// A stack frame of a library routine that hands records to kernel calls by address. Plain
// push and pop (no destructor): a guest thread may leave any call through its exit jump point.
inline u32 os_frame_push(GuestContext& c, u32 size) {
  const u32 sp = reg_u32(c, R_SP) - size;
  reg_set_u32(c, R_SP, sp);
  return sp;
}
inline void os_frame_pop(GuestContext& c, u32 size) {
  reg_set_u32(c, R_SP, reg_u32(c, R_SP) + size);
}

// Whether `address` lies in the page at address 0 in a user view of RAM (the plain or an uncached
// view; the kernel segment's view is the kernel's own).
inline bool os_in_null_page(u32 address) {
  if (address >= 0x80000000u) return false;
  const u8* p = mem_host_ptr(address);
  return p >= g_ram && p < g_ram + NULL_PAGE_END;
}
// Whether `bytes` from `address` lie in the memory the address starts in and none of them in the
// page at address 0 (in a user view).
inline bool os_block_usable(u32 address, u64 bytes) {
  if (bytes > mem_region_left(address)) return false;
  if (address >= 0x80000000u || bytes == 0) return true;
  const u8* p = mem_host_ptr(address);
  return !(p >= g_ram && p < g_ram + NULL_PAGE_END);
}
// One "[oslib]" line of something the library leaves out (the first 32 such lines).
void os_left_out(const char* what, u32 value);

// The kernel library's formatted print of a message whose format lies at a guest address. The
// console text channels carry nothing in this system: the format's text and the arguments go to
// standard error as one "[oslib]" line, the guest text printed as data, never as a format.
void os_kprint(u32 format, u32 n_args = 0, const u32* args = nullptr);

// ---- interrupt control and kernel-call wrappers ----

s32 os_intr_disable(GuestContext& c);
s32 os_intr_enable(GuestContext& c);
s32 os_intr_disabled(GuestContext& c);
s32 os_intc_disable(GuestContext& c, u32 cause);
s32 os_intc_enable(GuestContext& c, u32 cause);
s32 os_dmac_disable(GuestContext& c, u32 channel);
s32 os_dmac_enable(GuestContext& c, u32 channel);
s32 os_intc_enable_intr(GuestContext& c, u32 cause);
s32 os_intc_disable_intr(GuestContext& c, u32 cause);
s32 os_dmac_enable_intr(GuestContext& c, u32 channel);
s32 os_dmac_disable_intr(GuestContext& c, u32 channel);
void kcall_flush_cache(GuestContext& c, u32 mode);
void os_vblank_wait(GuestContext& c);
u64 os_vblank_wait_flag(GuestContext& c);
void os_dcache_range_op(GuestContext& c, u32 start, u32 end);
void os_dcache_range_op_nolock(GuestContext& c, u32 start, u32 end);
void os_dcache_range_op_b(GuestContext& c, u32 start, u32 end);
void os_dcache_range_op_b_nolock(GuestContext& c, u32 start, u32 end);
s32 os_dcache_walk_a(GuestContext& c, u32 start, u32 end);
s32 os_dcache_walk_b(GuestContext& c, u32 start, u32 end);

// ---- system initialisation and program exit ----

constexpr u32 OS_KERNEL_TABLE_BASE = 0x357dd0;  // the kernel call table found at start-up
constexpr u32 OS_LOCK_SEMA_A = 0x357de8, OS_LOCK_SEMA_B = 0x357dec;
constexpr u32 OS_KERNEL_ARG_BLOCK = 0x357af8;  // address of the kernel's argument block
constexpr u32 OS_TLB_TABLE = 0x357db0;
constexpr u32 OS_GP = 0x3a10f0;  // the program's global pointer

void os_sys_init(GuestContext& c);
void os_lock_semas_create(GuestContext& c);
u32 os_lock_sema_id(GuestContext& c);
void os_syscall_table_locate(GuestContext& c);
u32 os_find_word(GuestContext& c, u32 start, u32 end, u32 value);
s32 os_kcopy_words(GuestContext& c, u32 dst, u32 src, u32 n);
s32 os_kcopy_bytes(GuestContext& c, u32 dst, u32 src, u32 n);
u32 os_syscall_table_read(GuestContext& c, u32 number);
void os_kernel_patch_main(GuestContext& c);
void os_kernel_patch_osd(GuestContext& c);
s32 os_osd_config_is_old(GuestContext& c);
u32 os_exec_args_build(GuestContext& c, u32 name, s32 argc, u32 argv);
void os_tlb_restore(GuestContext& c);
void os_tlb_reset(GuestContext& c);
u32 os_tlb_init(GuestContext& c);
s32 os_exec_ps2(GuestContext& c, u32 entry, u32 gp, s32 argc, u32 argv);
s32 os_load_exec_ps2(GuestContext& c, u32 name, s32 argc, u32 argv);
// Ends the program through the Exit kernel call (returns only when a user handler replaced Exit).
void os_exit(GuestContext& c, s32 status);
s32 os_exec_osd(GuestContext& c, s32 argc, u32 argv);
u32 os_tlb_handler_set(GuestContext& c, u32 handler);
s32 os_exception_handler_set(GuestContext& c, u32 cause, u32 handler);
s32 os_tlb_entry_set_user(GuestContext& c, u32 index, u32 page_mask, u32 entry_hi, u32 entry_lo0,
                          u32 entry_lo1);

// ---- threads and semaphores ----

constexpr u32 OS_THREAD_SERVER_ID = 0x3576b0;
constexpr u32 OS_THREAD_RING = 0x39a7b0;  // ThreadRequestRing

s32 os_thread_req_init(GuestContext& c);
void os_thread_req_server(GuestContext& c, u32 read_index);
s32 os_wakeup_thread_intr(GuestContext& c, u32 thread);
s32 os_rotate_ready_queue_intr(GuestContext& c, u32 priority);
s32 os_suspend_thread_intr(GuestContext& c, u32 thread);
s32 os_delay_usec(GuestContext& c, u32 usec);
s32 os_thread_start_fresh(GuestContext& c, u32 thread, u64 arg);
u64 os_alarm_signal_sema(GuestContext& c, u32 alarm_id, u64 target, u64 value, u32 sema);

// ---- timer counter library ----

constexpr u32 TIMER_STATE = 0x358d60;  // TimerLibState
constexpr u32 TIMER_POOL = 0x39fa80;   // 128 TimerCounter records of 64 bytes
constexpr u32 TIMER_COUNTERS = 128;
constexpr u32 TIMER_RECORD_BYTES = 64;

// TimerLibState fields.
constexpr u32 TLS_OVERFLOWS = 0, TLS_HANDLER_ID = 8, TLS_SERIAL = 12, TLS_IN_USE = 16,
              TLS_FREE_HEAD = 20, TLS_SCHED_HEAD = 24, TLS_RUNNING = 28, TLS_REBOOT_TABLE = 32,
              TLS_REBOOT_COUNT = 36;
// TimerCounter fields.
constexpr u32 TC_NEXT = 0, TC_PREV = 4, TC_TAG = 8, TC_FLAGS = 12, TC_START = 16, TC_ACCUM = 24,
              TC_TARGET = 32, TC_HANDLER = 40, TC_GP = 44, TC_ARG = 48;
constexpr u32 TC_COUNTING = 1, TC_ARMED = 2;

constexpr u32 TIMER_MIN_REARM = 0x3999;
constexpr u32 TIMER_COMPARE_WINDOW = 0x7333;
constexpr u32 BUS_CLOCKS_PER_SECOND = 147456000;

constexpr s32 TIMER_E_NOT_READY = s32(0x80008001);
constexpr s32 TIMER_E_BAD_ID = s32(0x80008002);
constexpr s32 TIMER_E_NO_RECORD = s32(0x80008005);
constexpr s32 TIMER_E_BUSY = s32(0x80000010);
constexpr s32 TIMER_E_INVALID = s32(0x80000016);
constexpr s32 TIMER_E_INTC = s32(0x80009021);

constexpr u32 INTC_TIMER2 = 11;

void os_timer_kstore32(GuestContext& c, u32 address, u32 value);
void os_timer_put_count(GuestContext& c, u32 value);
void os_timer_put_mode(GuestContext& c, u32 value);
void os_timer_put_comp(GuestContext& c, u32 value);
s32 os_timer_init(GuestContext& c, u32 source);
s32 os_timer_end(GuestContext& c);
s32 os_timer_clock_source(GuestContext& c);
s32 os_timer_start(GuestContext& c);
s32 os_timer_stop(GuestContext& c);
u64 os_timer_now_intr(GuestContext& c);
u64 os_timer_now(GuestContext& c);
void os_timer_program_compare(GuestContext& c, u64 now);
void os_timer_sched_insert(GuestContext& c, u32 record);
u32 os_timer_sched_remove(GuestContext& c, u32 record);
s32 os_timer_irq(GuestContext& c, u32 cause, u32 arg, u32 data);

s32 os_counter_alloc_intr(GuestContext& c);
s32 os_counter_alloc(GuestContext& c);
s32 os_counter_free_intr(GuestContext& c, u32 id);
s32 os_counter_free(GuestContext& c, u32 id);
s32 os_counter_usage_intr(GuestContext& c, u32 in_use, u32 free);
s32 os_counter_usage(GuestContext& c, u32 in_use, u32 free);
s32 os_counter_start_intr(GuestContext& c, u32 id);
s32 os_counter_start(GuestContext& c, u32 id);
s32 os_counter_stop_intr(GuestContext& c, u32 id);
s32 os_counter_stop(GuestContext& c, u32 id);
u64 os_counter_set_value(GuestContext& c, u32 id, u64 value);
u64 os_counter_start_time_intr(GuestContext& c, u32 id);
u64 os_counter_start_time(GuestContext& c, u32 id);
u64 os_counter_value_intr(GuestContext& c, u32 id);
u64 os_counter_value(GuestContext& c, u32 id);
s32 os_counter_set_handler_intr(GuestContext& c, u32 id, u64 target, u32 handler, u32 arg);
s32 os_counter_set_handler(GuestContext& c, u32 id, u64 target, u32 handler, u32 arg);

void os_timer_clocks_to_time(GuestContext& c, u64 clocks, u32 seconds, u32 usec);
u64 os_timer_time_to_clocks(GuestContext& c, u32 seconds, u32 usec);
f32 os_timer_clocks_to_hz(GuestContext& c, u64 clocks);
u64 os_timer_hz_to_clocks(GuestContext& c, f32 hz);
void os_alarm_kernel_patch(GuestContext& c);

// ---- alarms and reboot callbacks ----

constexpr u32 ALARM_POOL = 0x3a1a80;  // 64 TimerAlarm records of 16 bytes
constexpr u32 ALARM_COUNT = 64;
constexpr u32 ALARM_FREE_HEAD = 0x3a1e80;
constexpr u32 TA_NEXT = 0, TA_COUNTER = 4, TA_HANDLER = 8, TA_ARG = 12;
constexpr u32 REBOOT_BUILTIN_TABLE = 0x3a1e88;  // 32 RebootCallback entries of 16 bytes
constexpr u32 REBOOT_BUILTIN_COUNT = 32;
constexpr s32 REBOOT_E_RANGE = s32(0x80000069);

s32 os_alarm_pool_init(GuestContext& c);
u64 os_alarm_dispatch(GuestContext& c, u32 counter_id, u64 target, u64 value, u32 alarm);
s32 os_alarm_set(GuestContext& c, u64 delay, u32 handler, u32 arg);
s32 os_alarm_set_intr(GuestContext& c, u64 delay, u32 handler, u32 arg);
s32 os_alarm_release(GuestContext& c, u32 alarm_id);
s32 os_alarm_release_intr(GuestContext& c, u32 alarm_id);
void os_reboot_cb_init(GuestContext& c);
u32 os_reboot_cb_set_table(GuestContext& c, u32 table, u32 count);
s32 os_reboot_cb_register(GuestContext& c, u32 index, u32 function, u32 arg);
s32 os_reboot_cb_unregister(GuestContext& c, u32 index);
void os_reboot_cb_run(GuestContext& c, u32 table, u32 value);

}  // namespace guest
