// The vector units in micro mode: unit state, the page table of translated microprogram pages,
// the run loop and the support operations that the interpreter and the page functions share.
#pragma once
#include <array>

#include "runtime/core/context.h"
#include "runtime/core/types.h"

// Integer/control register numbers of a unit.
enum : u32 {
  VU_REG_STATUS = 16,
  VU_REG_MAC = 17,
  VU_REG_CLIP = 18,
  VU_REG_R = 20,
  VU_REG_I = 21,
  VU_REG_Q = 22,
  VU_REG_TPC = 26,
  VU_REG_CMSAR0 = 27,
  VU_REG_FBRST = 28,
  VU_REG_VPU_STAT = 29,
  VU_REG_CMSAR1 = 31,
};

constexpr u32 VU_LOWER_NOP = 0x8000033c;
constexpr u32 VU_STEP_LIMIT = 4000000;

// The work one guest action may make the units do: a DMA kick or a FIFO store (every
// microprogram that its VIF stream starts, so that a stream of MSCALs into a loop cannot run
// for ever), or one VCALLMS/CTC2 start. Counted in instructions: each step one, each start
// VU_START_COST, each page lookup eight per code instruction (the hash and flag scan of the
// whole code memory), each quadword XGKICK hands on one. 32 million is a ninth of a second of
// VU1 time, six frames' worth at 60 Hz, where a frame's display list needs at most one frame.
// Past it VIF starts are skipped and kicks dropped, with a line; the run that crosses it may
// still end normally.
constexpr u64 VU_WORK_LIMIT = 32000000;
constexpr u64 VU_START_COST = 64;
// The limits in force: VU_STEP_LIMIT and VU_WORK_LIMIT, lowered only by the fuzz targets (so that
// a program caught in a loop costs milliseconds there, not seconds).
extern u32 vu_step_limit;
extern u64 vu_work_limit;
extern u64 vu_work_done;
inline void vu_work_begin() { vu_work_done = 0; }
inline bool vu_work_spent() { return vu_work_done >= vu_work_limit; }
constexpr u32 VU_FLAG_QUEUE = 32;
constexpr u64 VU_NO_EVENT = ~u64(0);

struct VuFlagEntry {
  u64 due;
  s32 kind;  // 0 MAC, 1 clipping
  u32 value;
};

struct VuRunState {
  f32 (*vf)[4];
  u32* vi;
  f32* acc;
  u8* data;
  u32 data_qwords;
  const u8* code;
  u32 code_instrs;
  s32 unit;
  // From here on zeroed by the start routine (except p).
  u64 cycle;
  u64 vf_ready[32][4];
  u64 acc_ready[4];
  f32 q_pending_value;
  s32 q_pending;
  u64 q_due;
  f32 p;
  f32 p_pending_value;
  s32 p_pending;
  u64 p_due;
  u32 mac;
  u32 status;
  u32 clip;
  u32 new_mac;
  s32 new_mac_pending;
  s32 skip_mac_flags;
  u32 new_clip;
  s32 new_clip_pending;
  VuFlagEntry flag_queue[VU_FLAG_QUEUE];
  s32 flag_queue_count;
  s32 flag_queue_head;
  u64 next_event;
  u32 vi_written;
  u32 vi_old;
  u32 vi_backup_reg[4];
  u32 vi_backup_old[4];
  s32 vi_backup_head;
};

struct VuStep {
  u32 pc;
  u32 branch_target;
  s32 branch_pending;
  s32 end_pending;
  s32 done;
  u32 steps;
};

struct VuUpperResult {
  u32 target;
  u32 dest;
  u32 value[4];  // f32 lanes, or integers for FTOI
  s32 to_acc;
  s32 valid;
};

using VuPageFn = void (*)(VuRunState* state, VuStep* step);

// A block of a translated page: the pairs from a leader (a branch target, an entry, the pair
// after a delay slot) to the next leader or the end of a branch's delay slot, run with the
// registers in locals and its timing and flags worked out when it was generated. It runs from a
// settled state (no branch or end pending, every queued flag due within four cycles), adds its
// steps and cycles, and returns the next pc (unmasked after the last pair of code memory), with
// step->done set when the program ended. A block that branches back to itself loops inside.
struct VuBlock {
  u32 (*fn)(VuRunState* state, VuStep* step, u32 pc);
  u32 length;  // pairs of one pass
};

// What a generated page function runs (vu_page_run): its blocks by slot (null where none
// starts) and the page's own words (lower, upper by slot) for the pairs it interprets, with the
// MAC flags of the slots in `tracked` left out as the page leaves them out. The run loop runs a
// page's blocks through it directly.
struct VuPageCode {
  const VuBlock* blocks;
  const u32* words;
  u64 tracked;
  u32 page;
};

struct VuPageEntry {
  u8 unit;
  u8 page;
  u64 hash;
  VuPageFn fn;
  const VuPageCode* code = nullptr;  // a generated page's (fn runs the same)
};

// The page table, generated at build time from the declared page functions (VU_PAGE).
extern const VuPageEntry vu_page_table[];
extern const u32 vu_page_table_count;
// Test seam: look pages up in another table (nullptr: the generated one again).
void vu_page_table_use(const VuPageEntry* table, u32 count);

// Declares a page function for the table generator: VU_PAGE(function, unit, page, 0xHASH),
// where function is defined as void function(VuRunState*, VuStep*) in namespace vu_page;
// VU_PAGE_CODE the same for a generated page, whose VuPageCode is function_code.
#define VU_PAGE(fn, unit, page, hash)
#define VU_PAGE_CODE(fn, unit, page, hash)

// Unit-wide state.
extern bool vu_flags_needed[2];
extern VuPageFn vu_page_slots[2][32];
extern const VuPageCode* vu_page_codes[2][32];  // the slots' code where generated
extern u32 vu1_current_prog;
extern u32 vu_saved_pc[2];
extern f32 vu_saved_p[2];
// VU1's own registers (VU0 uses the running guest thread's context).
extern f32 vu1_vf[32][4];
extern u32 vu1_vi[32];
extern f32 vu1_acc[4];
// Lane masks by dest field (x = bit 3) and the four-bit reversal table; the same for every run,
// so fixed when the program is built rather than on a unit's first run.
inline constexpr auto vu_lane_masks = [] {
  std::array<std::array<u32, 4>, 16> t{};
  for (u32 m = 0; m < 16; ++m)
    for (u32 l = 0; l < 4; ++l) t[m][l] = (m & (8u >> l)) ? 0xffffffffu : 0;
  return t;
}();
inline constexpr auto vu_nibble_reverse = [] {
  std::array<u8, 16> t{};
  for (u32 m = 0; m < 16; ++m)
    t[m] = u8(((m & 1) << 3) | ((m & 2) << 1) | ((m & 4) >> 1) | ((m & 8) >> 3));
  return t;
}();

// Zeroes both units' state and marks their code dirty (start-up).
void vu_reset();
// Starts; addr is a code byte address or 0xffffffff to continue at the saved pc.
u64 vu0_start(GuestContext& ctx, u32 addr);
void vu0_start_current(u32 addr);
void vu1_start(u32 addr);
void vu_run(VuRunState* state, u32 start);
void vu_page_lookup(VuRunState* state);
u64 vu_page_hash(const u8* bytes);
void vu_xgkick(VuRunState* state, u32 addr);

// Operations (shared by the interpreter and the page functions).
int vu_upper_exec(VuRunState* state, u32 word, VuUpperResult* result);
int vu_upper_fmac(VuRunState* state, u32 op, u32 kind, int to_acc, u32 dest, u32 target, u32 fs,
                  u32 ft, u32 bc, VuUpperResult* result, int may_skip_flags);
int vu_upper_fmac_word(VuRunState* state, u32 word, u32 op, u32 kind, int to_acc,
                       VuUpperResult* result);
void vu_mac_flags_post(VuRunState* state, u32 dest, const u32 value[4]);
int vu_lower_exec(VuRunState* state, u32 word, u32 pc, u32* out_target);

// Interpreter and timing model.
void vu_interp_step(VuRunState* state, VuStep* step, int vi_backup);
// The body of every generated page function is vu_page_run (inline in vu_fast.h) on its
// VuPageCode: its blocks from step->pc while control stays in the page; a pair where no block
// starts, or that a block may not run from (a pending branch or end, the step limit within the
// block, flags queued further ahead), is interpreted from the page's own words (not code memory)
// by vu_page_interp, with the page's rule for tracked flags.
void vu_page_interp(VuRunState* state, VuStep* step, const VuPageCode& code);
// Test seam: page functions interpret every pair (with their rule for tracked flags), the
// reference their blocks are checked against with tracked flags off.
extern bool vu_page_blocks_off;
void vu_flag_queue_push(VuRunState* state);
void vu_events_apply(VuRunState* state);
// The newest clipping value queued, else the visible one (what CLIP shifts).
u32 vu_newest_clip(const VuRunState* state);
// The MAC (kind 0) or clipping (kind 1) value that shows at cycle c: the newest queued one due by
// then, else the register (what a flag read sees with the due events not yet applied).
u32 vu_flag_seen(const VuRunState* state, u64 cycle, s32 kind);

// What a block hands the run-time at a sync point: the MAC and clipping values it computed since
// the last one. The first `applied` fell due by the sync point (the last MAC and clipping value
// among them, and the OR of the MAC values, are all that shows of them); the n after them are
// applied if due by then, else queued.
constexpr u32 VU_SETTLE_MAX = 4;  // a sync point has at most its last four pairs' values pending
struct VuSettle {
  u32 applied;
  u32 has;  // bit 0: a MAC value among the applied ones, bit 1: a clipping value
  u32 mac_last, mac_any, clip_last;
  u32 n;
  u32 kinds;  // bit k: value k is a clipping value
  u64 due[VU_SETTLE_MAX];
  u32 value[VU_SETTLE_MAX];
};
// A block's sync points (vu_fast::settle, events_at and settle_divider) are inline in vu_fast.h.
// DIV, SQRT and RSQRT of a block at cycle c.
void vu_div(VuRunState* state, u64 cycle, f32 a, f32 b);
void vu_sqrt(VuRunState* state, u64 cycle, f32 b);
void vu_rsqrt(VuRunState* state, u64 cycle, f32 a, f32 b);
u32 vu_vi_read_branch(VuRunState* state, u32 index);
// Read set of an upper word: fs and ft with their field masks, and the ACC fields.
struct VuReads {
  u32 fs, fs_mask, ft, ft_mask, acc_mask;
};
void vu_upper_decode_reads(u32 word, VuReads* out);

// Statistics. A microprogram start is often shorter than two reads of the host clock (a short VU0
// routine takes about as long as the reads): one start of each unit in VU_TIMED_EVERY is timed,
// and its time stands for the others'.
constexpr u64 VU_TIMED_EVERY = 64;
struct VuStats {
  u64 vu1_starts, vu0_starts, instrs, xgkicks, ray_tests, ray_hits;
  u64 vu1_ns, vu0_ns;
  // By unit: the pairs run, and those of them the interpreter ran; the quadwords XGKICK sent.
  u64 unit_instrs[2], interp_instrs[2], kick_qwords;
};
extern VuStats vu_stats;
void vu_stats_print();
