// The guest CPU context of one guest thread. Every translated function takes one; all guest
// register state lives here and all other guest state in guest memory.
#pragma once
#include "runtime/core/types.h"

// General register numbers (MIPS names).
enum GuestGpr : int {
  R_ZERO = 0, R_AT = 1, R_V0 = 2, R_V1 = 3,
  R_A0 = 4, R_A1 = 5, R_A2 = 6, R_A3 = 7,
  R_T0 = 8, R_T1 = 9, R_T2 = 10, R_T3 = 11, R_T4 = 12, R_T5 = 13, R_T6 = 14, R_T7 = 15,
  R_S0 = 16, R_S1 = 17, R_S2 = 18, R_S3 = 19, R_S4 = 20, R_S5 = 21, R_S6 = 22, R_S7 = 23,
  R_T8 = 24, R_T9 = 25, R_K0 = 26, R_K1 = 27, R_GP = 28, R_SP = 29, R_FP = 30, R_RA = 31,
};

// VU0 control registers by their COP2 control number (stored in vi[16..31]).
enum Vu0Control : int {
  VI_STATUS = 16, VI_MAC = 17, VI_CLIP = 18, VI_R = 20, VI_I = 21, VI_Q = 22, VI_P = 23,
  VI_TPC = 26, VI_CMSAR0 = 27, VI_FBRST = 28, VI_VPU_STAT = 29, VI_CMSAR1 = 31,
};

struct GuestContext {
  Reg128 gpr[32];  // sp at byte 464, ra at 496
  Reg128 hi;
  Reg128 lo;
  u32 sa;
  FpuReg fpr[32];
  FpuReg fpu_acc;
  u32 fcr31;
  u32 fpu_cond;
  u32 cop0[32];
  // VU0 area: belongs to the single VU0 unit and follows the running guest thread.
  Reg128 vf[32];
  u32 vi[32];
  Reg128 vu_acc;
  // Host pointers, copied into every context.
  u8* ram;
  u8* spr;
  u32 cur_func;  // guest entry most recently reached through ps2_call
};
static_assert(offsetof(GuestContext, gpr[R_SP]) == 464);
static_assert(offsetof(GuestContext, gpr[R_RA]) == 496);

// Register access for run-time code. 32-bit values are held sign-extended in the low 64 bits,
// as the R5900 does; the upper 64 bits of a register are left alone. r0 is never written.
inline u32 reg_u32(const GuestContext& c, int r) { return c.gpr[r].w[0]; }
inline u64 reg_u64(const GuestContext& c, int r) { return c.gpr[r].d[0]; }
inline void reg_set_s32(GuestContext& c, int r, s32 v) {
  if (r != R_ZERO) c.gpr[r].d[0] = u64(s64(v));
}
inline void reg_set_u32(GuestContext& c, int r, u32 v) { reg_set_s32(c, r, s32(v)); }
inline void reg_set_u64(GuestContext& c, int r, u64 v) {
  if (r != R_ZERO) c.gpr[r].d[0] = v;
}

// Copies the VU0 area (vf, vi, accumulator) from one context to another: the handover on a
// thread switch and the return path of guest handlers.
void vu0_regs_copy(GuestContext& to, const GuestContext& from);
