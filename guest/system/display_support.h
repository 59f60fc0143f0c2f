// What the engine's display services (interrupt handlers and frame queue, VU0 program table,
// viewport and scissor packet, recorded GS packets, on-screen console, log overlay) share: the
// render core's packet contexts and the slots of their table they use, and the processor's
// integer division and unsigned float conversion as the translated code needs them.
#pragma once
#include "runtime/core/guest.h"

namespace guest::display_support {

// The render core's DMA packet contexts (words holding their addresses) and the slots of their
// table of operations used here.
constexpr u32 DS_VIF1_PACKET_CONTEXT = 0x399ab0;
constexpr u32 DS_GIF_PACKET_CONTEXT = 0x399ab4;
constexpr u32 DS_DPC_SLOT_ADD_BLOCK = 36, DS_DPC_SLOT_RESERVE = 60, DS_DPC_SLOT_COMMIT = 68;
constexpr u32 DS_DPC_LAST_CHAIN = 72, DS_DPC_STARTED = 76, DS_DPC_FINISHED = 84;

// DIV as the R5900 does it: no trap; division by zero gives -1 (dividend >= 0) or 1, and
// INT_MIN / -1 gives INT_MIN.
inline s32 ds_div_s32(s32 a, s32 b) {
  if (b == 0) return a >= 0 ? -1 : 1;
  if (a == s32(0x80000000) && b == -1) return a;
  return a / b;
}

// A float converted to an unsigned word by truncation: values of 2^31 and above through the
// subtraction of 2^31 and the top bit, others as the signed conversion gives them.
inline u32 ds_f32_to_u32(f32 v) {
  constexpr f32 DS_TWO_POW_31 = 2147483648.0f;
  if (v >= DS_TWO_POW_31) return u32(fpu_cvt_w(fpu_sub(v, DS_TWO_POW_31))) | 0x80000000u;
  return u32(fpu_cvt_w(v));
}

}  // namespace guest::display_support
