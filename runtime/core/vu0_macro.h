// VU0 macro mode: the COP2 instructions that the game's main-processor code issues to VU0 one
// at a time. Translated code does the plain register moves itself (the inline helpers below)
// and hands every other COP2 operation, as its raw instruction word, to vu0_macro_exec.
//
// Macro mode has no pipeline: every result, flag and Q value is visible at once. Arithmetic is
// host single precision, round to nearest, denormals kept; a result with exponent 255 becomes the
// largest finite value with its sign, and the flags are taken from that held value (so the MAC
// O bits never show). DIV, SQRT and RSQRT set no status bits in this mode.
#pragma once
#include <array>
#include <utility>

#include "runtime/core/context.h"
#include "runtime/core/memory.h"

// ---- VU starts ----
// The VU units fill these in when they start; nullptr runs nothing. The unit runs the
// microprogram to its end before returning; the result is elapsed ticks (0 for a start that
// was not timed), ignored here.
using Vu0StartFn = u64 (*)(GuestContext& ctx, u32 addr);  // addr: code byte address
using Vu1StartFn = u64 (*)(u32 addr);
extern Vu0StartFn vu0_start_hook;  // vu0_start: VCALLMS, VCALLMSR
extern Vu1StartFn vu1_start_hook;  // vu1_start: CTC2 to CMSAR1

// ---- operations ----
// One COP2 operation word (major opcode COP2 with the CO bit). pc is only for the failure line.
void vu0_macro_exec(GuestContext& ctx, u32 pc, u32 word);
// The operations whose low six bits are 60 to 63 (index = bits 6-10 * 4 + bits 0-1).
void vu0_macro_special2(GuestContext& ctx, u32 pc, u32 word);
// MAC flag of a four-lane result for the fields in dest (bit 3 = x .. bit 0 = w) into register
// 17, and the status register 16 updated from it.
void vu0_macro_flags(GuestContext& ctx, u32 dest, const Reg128& value);
// CTC2 to a control or integer register.
void vu0_macro_ctc2(GuestContext& ctx, u32 index, u32 value);

// ---- instruction words ----
// Translated code passes the guest's own instruction word; these build them readably.
constexpr u32 VU0_X = 8, VU0_Y = 4, VU0_Z = 2, VU0_W = 1, VU0_XYZ = 14, VU0_XYZW = 15;
constexpr u32 VU0_BC_X = 0, VU0_BC_Y = 1, VU0_BC_Z = 2, VU0_BC_W = 3;

// Low six bits of the special1 operations.
enum Vu0Op1 : u32 {
  VU0_ADDBC = 0, VU0_SUBBC = 4, VU0_MADDBC = 8, VU0_MSUBBC = 12, VU0_MAXBC = 16,
  VU0_MINIBC = 20, VU0_MULBC = 24, VU0_MULQ = 28, VU0_MAXI = 29, VU0_MULI = 30,
  VU0_MINII = 31, VU0_ADDQ = 32, VU0_MADDQ = 33, VU0_ADDI = 34, VU0_MADDI = 35,
  VU0_SUBQ = 36, VU0_MSUBQ = 37, VU0_SUBI = 38, VU0_MSUBI = 39, VU0_ADD = 40, VU0_MADD = 41,
  VU0_MUL = 42, VU0_MAX = 43, VU0_SUB = 44, VU0_MSUB = 45, VU0_OPMSUB = 46, VU0_MINI = 47,
  VU0_IADD = 48, VU0_ISUB = 49, VU0_IADDI = 50, VU0_IAND = 52, VU0_IOR = 53,
  VU0_VCALLMS = 56, VU0_VCALLMSR = 57,
};
// Index of the special2 operations.
enum Vu0Op2 : u32 {
  VU0_ADDABC = 0, VU0_SUBABC = 4, VU0_MADDABC = 8, VU0_MSUBABC = 12, VU0_ITOF0 = 16,
  VU0_ITOF4 = 17, VU0_ITOF12 = 18, VU0_ITOF15 = 19, VU0_FTOI0 = 20, VU0_FTOI4 = 21,
  VU0_FTOI12 = 22, VU0_FTOI15 = 23, VU0_MULABC = 24, VU0_MULAQ = 28, VU0_ABS = 29,
  VU0_MULAI = 30, VU0_CLIP = 31, VU0_ADDAQ = 32, VU0_MADDAQ = 33, VU0_ADDAI = 34,
  VU0_MADDAI = 35, VU0_SUBAQ = 36, VU0_MSUBAQ = 37, VU0_SUBAI = 38, VU0_MSUBAI = 39,
  VU0_ADDA = 40, VU0_MADDA = 41, VU0_MULA = 42, VU0_SUBA = 44, VU0_MSUBA = 45,
  VU0_OPMULA = 46, VU0_NOP = 47, VU0_MOVE = 48, VU0_MR32 = 49, VU0_LQI = 52, VU0_SQI = 53,
  VU0_LQD = 54, VU0_SQD = 55, VU0_DIV = 56, VU0_SQRT = 57, VU0_RSQRT = 58, VU0_WAITQ = 59,
  VU0_MTIR = 60, VU0_MFIR = 61, VU0_ILWR = 62, VU0_ISWR = 63, VU0_RNEXT = 64, VU0_RGET = 65,
  VU0_RINIT = 66, VU0_RXOR = 67,
};

constexpr u32 VU0_COP2_CO = 0x4a000000;  // major opcode COP2 (0x12) with the CO bit

// A special1 word: op (plus bc for the broadcast forms) in bits 0-5, fd/id 6-10, fs/is 11-15,
// ft/it 16-20, dest 21-24.
constexpr u32 vu0_word(u32 op, u32 dest, u32 fd, u32 fs, u32 ft) {
  return VU0_COP2_CO | (dest & 15) << 21 | (ft & 31) << 16 | (fs & 31) << 11 | (fd & 31) << 6 |
         (op & 63);
}
// A special2 word. DIV, SQRT and RSQRT take fsf and ftf (0 = x .. 3 = w) in place of dest.
constexpr u32 vu0_word2(u32 index, u32 dest, u32 fs, u32 ft) {
  return VU0_COP2_CO | (dest & 15) << 21 | (ft & 31) << 16 | (fs & 31) << 11 |
         ((index >> 2) & 31) << 6 | 0x3c | (index & 3);
}
constexpr u32 vu0_word_div(u32 index, u32 fs, u32 fsf, u32 ft, u32 ftf) {
  return vu0_word2(index, (ftf & 3) << 2 | (fsf & 3), fs, ft);
}
// VCALLMS: the microprogram at code byte address addr (a multiple of 8).
constexpr u32 vu0_word_vcallms(u32 addr) {
  return VU0_COP2_CO | ((addr >> 3) & 0x7fff) << 6 | VU0_VCALLMS;
}

// ---- operations by constant words ----
// One operation of vu0_macro_exec as a function of its own, which reads only the register and
// dest fields of the word. The helpers of guest/math/vu0_ops.h pass words whose operation bits
// are constants, so vu0_macro_op reaches the form without a decode at run time.
using Vu0Form = void (*)(GuestContext& ctx, u32 word);
template <u32 op>
void vu0_form1(GuestContext& ctx, u32 word);  // op: the low six bits, 0 to 59
template <u32 index>
void vu0_form2(GuestContext& ctx, u32 word);  // index: as vu0_macro_special2

namespace vu0_fold {
constexpr bool known1(u32 op) { return op <= 50 || op == 52 || op == 53 || op == 56 || op == 57; }
constexpr bool known2(u32 index) {
  return index <= 42 || (index >= 44 && index <= 49) || (index >= 52 && index <= 67);
}
// The broadcast forms read their field from the word: one function for the four.
template <u32 op>
constexpr Vu0Form form1() {
  if constexpr (!known1(op)) return nullptr;
  else if constexpr (op < 28) return &vu0_form1<op & ~3u>;
  else return &vu0_form1<op>;
}
template <u32 index>
constexpr Vu0Form form2() {
  if constexpr (!known2(index)) return nullptr;
  else if constexpr (index < 16 || (index >= 24 && index < 28)) return &vu0_form2<index & ~3u>;
  else return &vu0_form2<index>;
}
template <u32... op>
constexpr std::array<Vu0Form, sizeof...(op)> table1(std::integer_sequence<u32, op...>) {
  return {form1<op>()...};
}
template <u32... index>
constexpr std::array<Vu0Form, sizeof...(index)> table2(std::integer_sequence<u32, index...>) {
  return {form2<index>()...};
}
inline constexpr std::array<Vu0Form, 60> FORMS1 = table1(std::make_integer_sequence<u32, 60>{});
inline constexpr std::array<Vu0Form, 128> FORMS2 = table2(std::make_integer_sequence<u32, 128>{});
}  // namespace vu0_fold

// The form of word w, or nullptr for an operation that vu0_macro_exec does not know.
constexpr Vu0Form vu0_form_of(u32 w) {
  u32 op = w & 63;
  return op < 60 ? vu0_fold::FORMS1[op] : vu0_fold::FORMS2[((w >> 6) & 31) * 4 + (w & 3)];
}

// vu0_macro_exec through the form table: where the operation bits of the word are constants
// (the register fields need not be), the look-up folds into a direct call of the form.
[[gnu::always_inline]] inline void vu0_macro_op(GuestContext& ctx, u32 pc, u32 word) {
  if (Vu0Form form = vu0_form_of(word)) form(ctx, word);
  else vu0_macro_exec(ctx, pc, word);
}

// ---- register moves done by translated code itself ----
// LQC2 / SQC2: quadword at the address with its low four bits cleared. vf0 is never written.
inline void vu0_lqc2(GuestContext& c, int ft, u32 address) {
  Reg128 q;
  mem_load128(&q, address & ~15u);
  if (ft != 0) c.vf[ft] = q;
}
inline void vu0_sqc2(GuestContext& c, int fs, u32 address) {
  mem_store128(address & ~15u, &c.vf[fs]);
}
// QMTC2 / QMFC2: whole 128-bit moves between a general register and a vf register.
inline void vu0_qmtc2(GuestContext& c, int ft, int rt) {
  if (ft != 0) c.vf[ft] = c.gpr[rt];
}
inline void vu0_qmfc2(GuestContext& c, int rt, int fs) {
  if (rt != R_ZERO) c.gpr[rt] = c.vf[fs];
}
// CFC2: the register's word, sign-extended.
inline void vu0_cfc2(GuestContext& c, int rt, int index) {
  reg_set_u32(c, rt, c.vi[index & 31]);
}
