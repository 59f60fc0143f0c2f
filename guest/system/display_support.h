// What the engine's display services (interrupt handlers and frame queue, VU0 program table,
// viewport and scissor packet, recorded GS packets, on-screen console, log overlay) share: the
// guest entries of the render and 2D drawing routines they still call by address, the
// display words the display set-up writes, and the processor's integer division and unsigned
// float conversion as the translated code needs them.
#pragma once
#include "runtime/core/guest.h"

namespace guest::display_support {

// Render pipeline and 2D drawing routines still called by guest entry address: all translated
// now, but the tests of their callers still answer them with stand-ins (texture residency, the
// 2D rectangles, the packet helpers, the VIF0 send). The render and texture state setters, the
// Surface layout and the display set-up are called directly.
constexpr u32 DS_RENDER_TEX_ACQUIRE = 0x1ca350;
constexpr u32 DS_RENDER_TEX_BIND = 0x1cabf0;
constexpr u32 DS_RENDER_TEX_RELEASE_A = 0x1cad40;
constexpr u32 DS_DMAPKT_OPEN_CNT = 0x1c79a0;
constexpr u32 DS_DMAPKT_CLOSE_CNT = 0x1c7a10;
constexpr u32 DS_VIF0_DMA_SEND_WAIT = 0x1c6a60;
constexpr u32 DS_DRAW2D_FILL_RECT = 0x1bf4b0;
constexpr u32 DS_DRAW2D_FILL_RECT_VGRAD = 0x1bf980;  // keeps the caller's render state

// Engine services of other modules, called by guest entry address.
constexpr u32 DS_SYS_VAR_FIND = 0x1b8cb0;
constexpr u32 DS_IOPCMD_FILE_STATUS_WORDS = 0x1bc640;

// The render core's DMA packet contexts (words holding their addresses) and the slots of their
// table of operations used here.
constexpr u32 DS_VIF1_PACKET_CONTEXT = 0x399ab0;
constexpr u32 DS_GIF_PACKET_CONTEXT = 0x399ab4;
constexpr u32 DS_DPC_SLOT_ADD_BLOCK = 36, DS_DPC_SLOT_RESERVE = 60, DS_DPC_SLOT_COMMIT = 68;
constexpr u32 DS_DPC_LAST_CHAIN = 72, DS_DPC_STARTED = 76, DS_DPC_FINISHED = 84;

// Display words written by the display set-up.
constexpr u32 DS_DISP_LETTERBOX_BAR = 0x3999b0;
constexpr u32 DS_DISP_WIDTH = 0x3999b4, DS_DISP_HEIGHT = 0x3999bc;
constexpr u32 DS_DISP_WIDTH_F = 0x3999c4, DS_DISP_HEIGHT_F = 0x3999c8;
constexpr u32 DS_DISP_ASPECT_MODE = 0x3999e8;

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
