// What the engine services need of the console's libraries and of code not translated yet: guest
// entry addresses, calls through tables of operations, and stand-ins for the standard library
// routines that exist as translated functions only without a known guest entry address.
#pragma once
#include <initializer_list>

#include "runtime/core/guest.h"

namespace guest::system_support {

// Console library routines called by guest entry address.
constexpr u32 OS_INTC_ENABLE = 0x109e28;
constexpr u32 OS_INTR_DISABLE = 0x1133a0;
constexpr u32 OS_INTR_ENABLE = 0x1133f0;
constexpr u32 LIBC_STRCPY = 0x11f610;
constexpr u32 LIBC_STRCASECMP = 0x11f168;
constexpr u32 DRAW2D_FADE_RECT = 0x1bf8a0;

// Engine and game routines that more than one of these services call, by guest entry address
// until they are translated.
constexpr u32 DISP_MODE_APPLY = 0x1bda80;
constexpr u32 DISP_CLIP_RESET = 0x1bf430;
constexpr u32 DISP_WAIT_PACKETS = 0x1be0b0;
constexpr u32 LOG_LAYOUT = 0x1b9380;
constexpr u32 PAD_UPDATE = 0x1c29b0;
constexpr u32 SYS_VAR_FIND = 0x1b8cb0;

// The pad device, and the words holding the addresses of the DMA packet contexts of channel 1
// (VIF1) and channel 2 (GIF). A packet context's slot +8 takes a setting word, slot +12 returns it.
constexpr u32 PAD_DEVICE = 0x3ce450;
constexpr u32 DMAPKT_VIF1_CONTEXT = 0x399ab0;
constexpr u32 DMAPKT_GIF_CONTEXT = 0x399ab4;
constexpr u32 DMAPKT_OP_SET = 8, DMAPKT_OP_GET = 12;

// The guest address of operation `offset` in the table of operations at +0 of `object`.
inline u32 virtual_op(u32 object, u32 offset) { return mem_load32(mem_load32(object) + offset); }

// Stand-ins for the standard library as these services use it. Format texts are guest data and
// never reach the host's printf; every output is bounded by the size given.
void libc_memset(u32 dst, u8 value, u32 n);
// vsnprintf over the guest's variadic list: one 64-bit slot per argument from `args`.
u32 libc_vsnprintf(u32 out, u32 cap, u32 format, u32 args);
// snprintf with the argument slots given by the host.
u32 libc_snprintf(u32 out, u32 cap, u32 format, std::initializer_list<u64> args);
// printf of a format with no arguments: one diagnostic line.
void libc_printf(u32 format);
// Classification of the "C" locale, the character taken as a signed byte.
bool libc_isspace(s8 ch);
bool libc_isdigit(s8 ch);
bool libc_isalpha(s8 ch);
s32 libc_atoi(u32 text);
double libc_atof(u32 text);
// The game's operator delete; its allocator is not part of these services.
void libc_operator_delete(u32 block);

}  // namespace guest::system_support
