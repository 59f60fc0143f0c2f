// System initialisation before game_main, the kernel patches, the exec and exit wrappers, the TLB
// set-up on the way out and the exception hooks. The kernel here is the run-time: a SetSyscall
// vector in user memory runs as an ordinary guest call, one in the kernel segment is stored and
// never run. Vector numbers, handler addresses and patch code are data of the game's executable.
#include <cstdio>

#include "guest/oslib/oslib.h"
#include "runtime/host/diag.h"

namespace guest {

// The standard library's strlen (guest/platform).
u32 strlen(GuestContext& c, u32 s);

namespace os_sysinit_detail {

// SetSyscall vector pairs {number, handler} in the game's data.
constexpr u32 VEC_MAIN = 0x357b00;        // three pairs, then five numbers for kCall
constexpr u32 VEC_MAIN_KCALL = 0x357b18;
constexpr u32 VEC_LOCATE = 0x357dd8;      // two pairs: the search and the word copy
constexpr u32 VEC_OSD = 0x358598;         // two pairs, then one number for kCall
constexpr u32 VEC_OSD_KCALL = 0x3585a8;
constexpr u32 VEC_ARGS = 0x3585b0;        // one pair
constexpr u32 PATCH_MAIN_CODE = 0x357780, PATCH_MAIN_DEST = 0x80075000, PATCH_MAIN_BYTES = 816;
constexpr u32 PATCH_OSD_CODE = 0x357df0, PATCH_OSD_DEST = 0x80074000, PATCH_OSD_BYTES = 1960;
constexpr u32 SEMA_OPTION_A = 0x365da0, SEMA_OPTION_B = 0x365db0;
constexpr u32 PROGRAM_NAME = 0x365dc0;
constexpr u32 MSG_TLB_LAYOUT = 0x365d20, MSG_TLB_SET1 = 0x365d58, MSG_TLB_SET2 = 0x365d70,
              MSG_TLB_SET3 = 0x365d88;

// The kernel's candidate table slots: the search call and the copy call.
constexpr u32 SLOT_OFFSET_FIND = 4 * 0x83, SLOT_OFFSET_KCOPY = 4 * 0x5a;
constexpr u32 KSEG_SEARCH_START = 0x80000000, KSEG_SEARCH_END = 0x80080000;
constexpr u32 FIND_WORD_ENTRY = 0x1134c0, KCOPY_LOCATE_ENTRY = 0x113488;

// SemaParamRecord fields.
constexpr u32 SEMA_MAX = 4, SEMA_INIT = 8, SEMA_OPTION = 20, SEMA_RECORD_BYTES = 24;

// TlbSetupTable and TlbEntryRecord.
constexpr u32 TLB_COUNT1 = 0, TLB_COUNT2 = 4, TLB_COUNT3 = 8, TLB_WIRED = 12, TLB_SET1 = 16,
              TLB_SET2 = 20, TLB_SET3 = 24;
constexpr s32 TLB_ENTRIES = 48;
constexpr u32 TLB_FILL_HI = 0xe0000000, TLB_PAGE_STEP = 0x2000;

// Exception hooks.
constexpr u32 TLB_HANDLER_WORD = 0x357ab0, EXC_HANDLERS = 0x357ab8;
constexpr u32 SAVE_AREA = 0x39f840, SAVE_HILO = 0x39fa40, SAVE_SA = 0x39fa60, SAVE_EPC = 0x39fa68;
constexpr u32 TRAMPOLINE_TLB = 0x113040, TRAMPOLINE_OTHER = 0x113280;
constexpr u32 TRAMPOLINE_CONTINUATION = 0x113140;

// The program exit programs the TLB, whose failure exits again: the second exit goes straight
// to the Exit call instead of repeating the failing set-up for ever.
bool g_exit_in_progress = false;

void set_syscall_pair(GuestContext& c, u32 pc, u32 pair) {
  os_syscall(c, pc, SYS_SET_SYSCALL, mem_load32(pair), mem_load32(pair + 4));
}

void kcopy(GuestContext& c, u32 pc, u32 dst, u32 src, u32 n) {
  os_syscall(c, pc, SYS_KCOPY, dst, src, n);
}

void kcall_install(GuestContext& c, u32 pc, u32 entry) {
  const u32 n = mem_load32(entry);
  const u32 h = os_syscall32(c, pc, SYS_KCALL, n);
  os_syscall(c, pc, SYS_SET_SYSCALL, n, h);
}

void flush_caches(GuestContext& c, u32 pc) {
  os_syscall(c, pc, SYS_FLUSH_CACHE, 0);
  os_syscall(c, pc, SYS_FLUSH_CACHE, 2);
}

// One set of TLB records from index i on; the new index. A set whose records the table does
// not place (its pointer 0, or records outside memory) is left out: the entries stay for the
// fill of the unused ones.
s32 tlb_program_set(GuestContext& c, u32 records, s32 count, s32 i) {
  if (count > 0 && (records == 0 || !os_block_usable(records, 16ull * u32(count)))) {
    os_left_out("TLB set of records at", records);
    return i;
  }
  for (s32 k = 0; k < count; ++k) {
    const u32 r = records + 16 * u32(k);
    os_syscall(c, 0x112e38, SYS_SET_TLB_ENTRY, u32(i), mem_load32(r), mem_load32(r + 4),
               mem_load32(r + 8), mem_load32(r + 12));
    ++i;
    guest_back_edge(c, 0x112e38);
  }
  return i;
}

void tlb_fail(GuestContext& c, u32 message) {
  os_kprint(message);
  os_exit(c, 1);
}

// The interrupted state into the save area, as the kernel vector code stores it.
void exception_save(GuestContext& c) {
  for (u32 n = 0; n < 32; ++n) mem_store128(SAVE_AREA + 16 * n, c.gpr[n].d);
  mem_store64(SAVE_HILO, c.hi.d[0]);
  mem_store64(SAVE_HILO + 8, c.lo.d[0]);
  mem_store64(SAVE_HILO + 16, c.hi.d[1]);
  mem_store64(SAVE_HILO + 24, c.lo.d[1]);
  mem_store64(SAVE_SA, c.sa);
  mem_store64(SAVE_EPC, cop0_mfc0(c, COP0_EPC));
}

void exception_restore(GuestContext& c) {
  cop0_mtc0(c, COP0_EPC, u32(mem_load64(SAVE_EPC)));
  c.hi.d[0] = mem_load64(SAVE_HILO);
  c.lo.d[0] = mem_load64(SAVE_HILO + 8);
  c.hi.d[1] = mem_load64(SAVE_HILO + 16);
  c.lo.d[1] = mem_load64(SAVE_HILO + 24);
  c.sa = u32(mem_load64(SAVE_SA));
  for (u32 n = 1; n < 32; ++n) mem_load128(c.gpr[n].d, SAVE_AREA + 16 * n);
}

// Arguments of an exception handler: Status, Cause, EPC, BadVAddr.
void exception_args(GuestContext& c) {
  reg_set_u32(c, R_A0, cop0_mfc0(c, COP0_STATUS));
  reg_set_u32(c, R_A1, cop0_mfc0(c, COP0_CAUSE));
  reg_set_u32(c, R_A2, cop0_mfc0(c, COP0_EPC));
  reg_set_u32(c, R_A3, cop0_mfc0(c, COP0_BADVADDR));
}

}  // namespace os_sysinit_detail

using namespace os_sysinit_detail;

void os_left_out(const char* what, u32 value) {
  static host::DiagLimit limit(32);
  if (limit.take()) host::diag("[oslib] %s (0x%08x): left out\n", what, value);
}

void os_kprint(u32 format, u32 n_args, const u32* args) {
  static host::DiagLimit limit(100);
  if (!limit.take()) return;
  char text[160];
  size_t n = 0;
  for (; n + 1 < sizeof text; ++n) {
    const u8 ch = mem_load8(format + u32(n));
    if (ch == 0) break;
    text[n] = ch >= 0x20 && ch < 0x7f ? char(ch) : ch == '\n' ? ' ' : '.';
  }
  text[n] = '\0';
  char numbers[6 * 12 + 1] = "";  // up to six arguments of at most 12 characters
  size_t used = 0;
  for (u32 i = 0; i < n_args && i < 6; ++i)
    used += size_t(std::snprintf(numbers + used, sizeof numbers - used, " %d", s32(args[i])));
  host::diag("[oslib] %s%s\n", text, numbers);
}

void os_sys_init(GuestContext& c) {
  os_lock_semas_create(c);
  os_syscall_table_locate(c);
  os_alarm_kernel_patch(c);
  os_timer_init(c, 2);
  os_timer_start(c);
  os_thread_req_init(c);
  os_kernel_patch_osd(c);
  os_kernel_patch_main(c);
  os_reboot_cb_init(c);
}
GUEST_FUNCTION(os_sys_init, 0x113658)

void os_lock_semas_create(GuestContext& c) {
  const u32 sp = os_frame_push(c, 2 * SEMA_RECORD_BYTES);
  const u32 a = sp, b = sp + SEMA_RECORD_BYTES;
  for (const auto& [rec, option] : {std::pair{a, SEMA_OPTION_A}, std::pair{b, SEMA_OPTION_B}}) {
    mem_store32(rec + SEMA_MAX, 1);
    mem_store32(rec + SEMA_INIT, 1);
    mem_store32(rec + SEMA_OPTION, option);
  }
  mem_store32(OS_LOCK_SEMA_A, os_syscall32(c, 0x113408, SYS_CREATE_SEMA, a));
  mem_store32(OS_LOCK_SEMA_B, os_syscall32(c, 0x113408, SYS_CREATE_SEMA, b));
  os_frame_pop(c, 2 * SEMA_RECORD_BYTES);
}
GUEST_FUNCTION(os_lock_semas_create, 0x113408)

u32 os_lock_sema_id(GuestContext&) { return mem_load32(OS_LOCK_SEMA_B); }
GUEST_FUNCTION(os_lock_sema_id, 0x113468)

// Finds the kernel's call table through two searches of kernel memory for handler addresses
// that the two vector pairs install. A search that finds nothing ends the hunt with base 0
// rather than searching for ever.
void os_syscall_table_locate(GuestContext& c) {
  constexpr u32 PC = 0x113548;
  set_syscall_pair(c, PC, VEC_LOCATE);
  set_syscall_pair(c, PC, VEC_LOCATE + 8);
  u32 p = os_syscall32(c, PC, SYS_FIND_WORD, KSEG_SEARCH_START, KSEG_SEARCH_END, FIND_WORD_ENTRY);
  u32 q = os_syscall32(c, PC, SYS_FIND_WORD, KSEG_SEARCH_START, KSEG_SEARCH_END, KCOPY_LOCATE_ENTRY);
  u32 a = p - SLOT_OFFSET_FIND, b = q - SLOT_OFFSET_KCOPY;
  while (a != b) {
    if (p == 0 || q == 0) {
      a = 0;
      break;
    }
    if (a < b) {
      p = os_syscall32(c, PC, SYS_FIND_WORD, p + 4, KSEG_SEARCH_END, FIND_WORD_ENTRY);
      a = p - SLOT_OFFSET_FIND;
    } else {
      q = os_syscall32(c, PC, SYS_FIND_WORD, q + 4, KSEG_SEARCH_END, KCOPY_LOCATE_ENTRY);
      b = q - SLOT_OFFSET_KCOPY;
    }
    guest_back_edge(c, PC);
  }
  mem_store32(OS_KERNEL_TABLE_BASE, a);
}
GUEST_FUNCTION(os_syscall_table_locate, 0x113548)

// A search that starts in the page at address 0 (in a user view) finds nothing there.
u32 os_find_word(GuestContext& c, u32 start, u32 end, u32 value) {
  if (os_in_null_page(start)) {
    os_left_out("word search from the page at address 0", start);
    return 0;
  }
  u32 a = start;
  for (;;) {
    if (mem_load32(a) == value) break;
    a += 4;
    if (a >= end) break;
    guest_back_edge(c, 0x1134c0);
  }
  return a < end ? a : 0;
}
GUEST_FUNCTION(os_find_word, 0x1134c0)

s32 os_kcopy_words(GuestContext& c, u32 dst, u32 src, u32 n) {
  for (u32 i = 0; i < n >> 2; ++i) {
    mem_store32(dst + 4 * i, mem_load32(src + 4 * i));
    if ((i & 63) == 63) guest_back_edge(c, 0x113488);
  }
  return 0;
}
GUEST_FUNCTION(os_kcopy_words, 0x112c18, 0x113488, 0x1136d0, 0x113af0)

s32 os_kcopy_bytes(GuestContext& c, u32 dst, u32 src, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    mem_store8(dst + i, mem_load8(src + i));
    if ((i & 255) == 255) guest_back_edge(c, 0x113840);
  }
  return 0;
}
GUEST_FUNCTION(os_kcopy_bytes, 0x113840)

// The table has a slot for each of the 256 call numbers; without a table found (base 0) there
// is nothing to read.
u32 os_syscall_table_read(GuestContext& c, u32 number) {
  if (mem_load32(OS_KERNEL_TABLE_BASE) == 0 || number >= 256) {
    os_left_out("kernel call table slot", number);
    return 0;
  }
  const u32 sp = os_frame_push(c, 16);
  kcopy(c, 0x113510, sp, mem_load32(OS_KERNEL_TABLE_BASE) + 4 * number, 4);
  const u32 word = mem_load32(sp);
  os_frame_pop(c, 16);
  return word;
}
GUEST_FUNCTION(os_syscall_table_read, 0x113510)

void os_kernel_patch_main(GuestContext& c) {
  constexpr u32 PC = 0x112c70;
  set_syscall_pair(c, PC, VEC_MAIN);
  kcopy(c, PC, PATCH_MAIN_DEST, PATCH_MAIN_CODE, PATCH_MAIN_BYTES);
  flush_caches(c, PC);
  set_syscall_pair(c, PC, VEC_MAIN + 8);
  set_syscall_pair(c, PC, VEC_MAIN + 16);
  for (u32 i = 0; i < 5; ++i) kcall_install(c, PC, VEC_MAIN_KCALL + 8 * i);
  mem_store32(OS_KERNEL_ARG_BLOCK, os_syscall32(c, PC, SYS_KCALL, 3));
}
GUEST_FUNCTION(os_kernel_patch_main, 0x112c70)

// Whether the console's configuration keeps the old layout: bits 13-15 written as 1 read back 0.
s32 os_osd_config_is_old(GuestContext& c) {
  constexpr u32 PC = 0x113718;
  const u32 sp = os_frame_push(c, 16);
  const u32 saved = sp, probe = sp + 4;
  os_syscall(c, PC, SYS_GET_OSD_CONFIG_PARAM, saved);
  mem_store32(probe, (mem_load32(saved) & ~0xe000u) | 0x2000);
  os_syscall(c, PC, SYS_SET_OSD_CONFIG_PARAM, probe);
  os_syscall(c, PC, SYS_GET_OSD_CONFIG_PARAM, probe);
  os_syscall(c, PC, SYS_SET_OSD_CONFIG_PARAM, saved);
  const s32 old = (mem_load32(probe) & 0xe000) == 0 ? 1 : 0;
  os_frame_pop(c, 16);
  return old;
}
GUEST_FUNCTION(os_osd_config_is_old, 0x113718)

void os_kernel_patch_osd(GuestContext& c) {
  constexpr u32 PC = 0x113780;
  if (!os_osd_config_is_old(c)) return;
  set_syscall_pair(c, PC, VEC_OSD);
  kcopy(c, PC, PATCH_OSD_DEST, PATCH_OSD_CODE, PATCH_OSD_BYTES);
  flush_caches(c, PC);
  set_syscall_pair(c, PC, VEC_OSD + 8);
  kcall_install(c, PC, VEC_OSD_KCALL);
}
GUEST_FUNCTION(os_kernel_patch_osd, 0x113780)

// The kernel's argument block B: B + 0 points at the name, B + 4 on at up to 15 arguments, the
// strings from B + 64 on. Every word and string reaches it through kCopy. Without a block (kCall
// gave none: 0) or a name, nothing is built (result 0); the arguments end at the first that is
// no string, and there are none without a vector.
u32 os_exec_args_build(GuestContext& c, u32 name, s32 argc, u32 argv) {
  constexpr u32 PC = 0x113880;
  const u32 block = mem_load32(OS_KERNEL_ARG_BLOCK);
  set_syscall_pair(c, PC, VEC_ARGS);
  if (block == 0 || os_in_null_page(block) || os_in_null_page(name)) {
    os_left_out("kernel argument block for the name at", name);
    return 0;
  }
  if (argc > 15) argc = 15;
  if (argc > 0 && os_in_null_page(argv)) argc = 0;
  const u32 sp = os_frame_push(c, 16);
  const u32 next = sp;  // the next free string position, handed to kCopy by address
  mem_store32(next, block + 64);
  kcopy(c, PC, block, next, 4);
  u32 length = strlen(c, name) + 1;
  kcopy(c, PC, mem_load32(next), name, length);
  mem_store32(next, mem_load32(next) + length);
  for (s32 i = 0; i < argc; ++i) {
    const u32 arg = mem_load32(argv + 4 * u32(i));
    if (os_in_null_page(arg)) break;
    kcopy(c, PC, block + 4 + 4 * u32(i), next, 4);
    length = strlen(c, arg) + 1;
    kcopy(c, PC, mem_load32(next), arg, length);
    mem_store32(next, mem_load32(next) + length);
  }
  os_frame_pop(c, 16);
  return block + 64;
}
GUEST_FUNCTION(os_exec_args_build, 0x113880)

void os_tlb_restore(GuestContext& c) { os_tlb_reset(c); }
GUEST_FUNCTION(os_tlb_restore, 0x113998)

void os_tlb_reset(GuestContext& c) {
  if (u32(os_syscall32(c, 0x112df8, SYS_GET_MEMORY_SIZE)) == RAM_SIZE)
    os_tlb_init(c);
  else
    os_syscall(c, 0x112df8, SYS_TLB_RESET_OTHER);
}
GUEST_FUNCTION(os_tlb_reset, 0x112df8)

// Programs the wired sets of the TLB table, then parks every remaining entry on no valid page
// at a distinct address. At most 48 entries; more ends the program.
u32 os_tlb_init(GuestContext& c) {
  const s32 c1 = s32(mem_load32(OS_TLB_TABLE + TLB_COUNT1));
  const s32 c2 = s32(mem_load32(OS_TLB_TABLE + TLB_COUNT2));
  const s32 c3 = s32(mem_load32(OS_TLB_TABLE + TLB_COUNT3));
  const u32 layout[5] = {u32(c1 - 1), u32(c1), u32(c1 + c2 - 1), u32(c1 + c2),
                         u32(c1 + c2 + c3 - 1)};
  os_kprint(MSG_TLB_LAYOUT, 5, layout);
  cop0_mtc0(c, COP0_WIRED, 0);
  s32 i = 0;
  if (c1 >= TLB_ENTRIES + 1) tlb_fail(c, MSG_TLB_SET1);
  i = tlb_program_set(c, mem_load32(OS_TLB_TABLE + TLB_SET1), c1, i);
  if (c1 + c2 >= TLB_ENTRIES + 1) tlb_fail(c, MSG_TLB_SET2);
  i = tlb_program_set(c, mem_load32(OS_TLB_TABLE + TLB_SET2), c2, i);
  mem_store32(OS_TLB_TABLE + TLB_WIRED, u32(i));
  cop0_mtc0(c, COP0_WIRED, u32(i));
  if (c3 > 0) {
    if (i + c3 >= TLB_ENTRIES + 1) tlb_fail(c, MSG_TLB_SET3);
    i = tlb_program_set(c, mem_load32(OS_TLB_TABLE + TLB_SET3), c3, i);
  }
  const u32 programmed = u32(i);
  for (; i < TLB_ENTRIES; ++i)
    os_syscall(c, 0x112e38, SYS_SET_TLB_ENTRY, u32(i), 0, TLB_FILL_HI + TLB_PAGE_STEP * u32(i), 0, 0);
  return programmed * TLB_PAGE_STEP;
}
GUEST_FUNCTION(os_tlb_init, 0x112e38)

s32 os_exec_ps2(GuestContext& c, u32 entry, u32 gp, s32 argc, u32 argv) {
  os_exec_args_build(c, PROGRAM_NAME, argc, argv);
  os_tlb_restore(c);
  return os_syscall32(c, 0x1139a0, SYS_EXEC_PS2, entry, gp, u32(argc),
                      mem_load32(OS_KERNEL_ARG_BLOCK) + 4);
}
GUEST_FUNCTION(os_exec_ps2, 0x1139a0)

s32 os_load_exec_ps2(GuestContext& c, u32 name, s32 argc, u32 argv) {
  const u32 s = os_exec_args_build(c, name, argc, argv);
  os_tlb_restore(c);
  return os_syscall32(c, 0x113a10, SYS_LOAD_EXEC_PS2, s, u32(argc),
                      mem_load32(OS_KERNEL_ARG_BLOCK) + 4);
}
GUEST_FUNCTION(os_load_exec_ps2, 0x113a10)

void os_exit(GuestContext& c, s32 status) {
  if (!g_exit_in_progress) {
    g_exit_in_progress = true;
    os_tlb_restore(c);
  }
  os_syscall(c, 0x113a58, SYS_EXIT, u32(status));
}
GUEST_FUNCTION(os_exit, 0x113a58)

s32 os_exec_osd(GuestContext& c, s32 argc, u32 argv) {
  os_exec_args_build(c, PROGRAM_NAME, argc, argv);
  os_tlb_restore(c);
  return os_syscall32(c, 0x113a80, SYS_EXEC_OSD, u32(argc), mem_load32(OS_KERNEL_ARG_BLOCK) + 4);
}
GUEST_FUNCTION(os_exec_osd, 0x113a80)

u32 os_tlb_handler_set(GuestContext& c, u32 handler) {
  mem_store32(TLB_HANDLER_WORD, handler);
  for (u32 cause = 1; cause <= 3; ++cause)
    os_syscall(c, 0x112b20, SYS_SET_VTLB_REFILL_HANDLER, cause, TRAMPOLINE_TLB);
  return handler;
}
GUEST_FUNCTION(os_tlb_handler_set, 0x112b20)

s32 os_exception_handler_set(GuestContext& c, u32 cause, u32 handler) {
  if (cause < 1 || cause > 13) return -1;
  os_syscall(c, 0x112b80, cause <= 3 ? SYS_SET_VTLB_REFILL_HANDLER : SYS_SET_VCOMMON_HANDLER, cause,
             TRAMPOLINE_OTHER);
  const u32 slot = EXC_HANDLERS + 4 * cause;
  const u32 previous = mem_load32(slot);
  mem_store32(slot, handler);
  return s32(previous);
}
GUEST_FUNCTION(os_exception_handler_set, 0x112b80)

s32 os_tlb_entry_set_user(GuestContext& c, u32 index, u32 page_mask, u32 entry_hi, u32 entry_lo0,
                          u32 entry_lo1) {
  if (index < 13 || index > 47) return -1;
  return os_syscall32(c, 0x112d68, SYS_SET_TLB_ENTRY, index, page_mask, entry_hi, entry_lo0,
                      entry_lo1);
}
GUEST_FUNCTION(os_tlb_entry_set_user, 0x112d68)

// The kernel-vector code of the hooks above. The run-time raises no CPU exceptions and does not
// install these vectors, so it runs only when called by address: it saves the state, calls the
// hook with the exception registers, restores the state and resumes at EPC, which continues
// only where EPC is the entry of a translated function.
void os_exception_trampoline(GuestContext& c) {
  exception_save(c);
  exception_args(c);
  reg_set_u32(c, R_T0, SAVE_AREA);
  cop0_mtc0(c, COP0_EPC, TRAMPOLINE_CONTINUATION);
  cop0_mtc0(c, COP0_STATUS, c.cop0[COP0_STATUS] & ~STATUS_EXL);
  reg_set_u32(c, R_SP, SAVE_AREA);
  // No hook set (its word 0): nothing to call.
  if (const u32 hook = mem_load32(TLB_HANDLER_WORD); hook != 0) ps2_call(c, hook);
  os_syscall(c, TRAMPOLINE_CONTINUATION, SYS_IRETURN_KERNEL);
  cop0_mtc0(c, COP0_STATUS, c.cop0[COP0_STATUS] & ~0x1cu);
  exception_restore(c);
  cop0_mtc0(c, COP0_STATUS, c.cop0[COP0_STATUS] | 0x13);
  ps2_call_tail(c, cop0_mfc0(c, COP0_EPC));
}
GUEST_FUNCTION(os_exception_trampoline, 0x113040)

// The second vector: the same save, the hook of the exception's cause, and a break after it.
void os_exception_trampoline_other(GuestContext& c) {
  exception_save(c);
  exception_args(c);
  reg_set_u32(c, R_T0, cop0_mfc0(c, COP0_BADPADDR));
  reg_set_u32(c, R_T1, SAVE_AREA);
  cop0_mtc0(c, COP0_EPC, TRAMPOLINE_CONTINUATION);
  cop0_mtc0(c, COP0_STATUS, c.cop0[COP0_STATUS] & ~STATUS_EXL);
  reg_set_u32(c, R_SP, SAVE_AREA);
  if (const u32 hook = mem_load32(EXC_HANDLERS + (cop0_mfc0(c, COP0_CAUSE) & 0x7c)); hook != 0)
    ps2_call(c, hook);
  guest_break(c, TRAMPOLINE_OTHER, 0);
}
GUEST_FUNCTION(os_exception_trampoline_other, 0x113280)

}  // namespace guest
