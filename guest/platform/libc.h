// The console's standard C library as the game's code calls it: memory and string functions,
// the printf and scanf families, number conversion, character classes, rand, the
// single-precision math library and the compiler's 64-bit integer and float helpers.
//
// Every function works on guest memory; a string or range that runs past the end of its memory
// region stops there (the end reads as a terminator, writes beyond it are dropped). Functions
// whose guest entry address is known are registered there; the others are called directly by
// translated code. The library's own static words (errno, strtok's position, rand's state) live
// in one small block of guest RAM, LIBC_STATE.
#pragma once
#include <initializer_list>

#include "runtime/core/guest.h"
#include "runtime/core/owned_memory.h"

namespace guest {

// The C library's static block in low guest RAM, below the game's image and clear of the
// kernel-call vector table: errno, strtok's saved position, rand's state.
constexpr u32 LIBC_STATE = owned::LIBC_STATE;
constexpr u32 LIBC_ERRNO = LIBC_STATE + 0;
constexpr u32 LIBC_STRTOK_NEXT = LIBC_STATE + 4;
constexpr u32 LIBC_RAND_NEXT = LIBC_STATE + 8;     // u64
constexpr u32 LIBC_RAND_SEEDED = LIBC_STATE + 16;  // 0 until the first rand or srand

constexpr s32 LIBC_EIO = 5;
constexpr s32 LIBC_ENOMEM = 12;
constexpr s32 LIBC_EDOM = 33;
constexpr s32 LIBC_ERANGE = 34;
constexpr s32 LIBC_RAND_MAX = 0x7fffffff;

// ---- errno ----
u32 errno_address(GuestContext& c);
void errno_set(GuestContext& c, s32 value);

// ---- memory and strings ----
u32 memcpy(GuestContext& c, u32 dst, u32 src, u32 n);
u32 memmove(GuestContext& c, u32 dst, u32 src, u32 n);
u32 memset(GuestContext& c, u32 dst, s32 ch, u32 n);
s32 memcmp(GuestContext& c, u32 a, u32 b, u32 n);
u32 memchr(GuestContext& c, u32 s, s32 ch, u32 n);
u32 strlen(GuestContext& c, u32 s);
u32 strcpy(GuestContext& c, u32 dst, u32 src);
u32 strncpy(GuestContext& c, u32 dst, u32 src, u32 n);
u32 strcat(GuestContext& c, u32 dst, u32 src);
u32 strncat(GuestContext& c, u32 dst, u32 src, u32 n);
s32 strcmp(GuestContext& c, u32 a, u32 b);
s32 strncmp(GuestContext& c, u32 a, u32 b, u32 n);
s32 strcasecmp(GuestContext& c, u32 a, u32 b);
s32 strncasecmp(GuestContext& c, u32 a, u32 b, u32 n);
u32 strchr(GuestContext& c, u32 s, s32 ch);
u32 strrchr(GuestContext& c, u32 s, s32 ch);
u32 strstr(GuestContext& c, u32 haystack, u32 needle);
u32 strspn(GuestContext& c, u32 s, u32 accept);
u32 strcspn(GuestContext& c, u32 s, u32 reject);
u32 strpbrk(GuestContext& c, u32 s, u32 accept);
u32 strtok(GuestContext& c, u32 s, u32 delimiters);
u32 strupr(GuestContext& c, u32 s);
u32 strlwr(GuestContext& c, u32 s);

// ---- character classes (the "C" locale; anything outside 0..127 is in no class) ----
s32 isalpha(GuestContext& c, s32 ch);
s32 isdigit(GuestContext& c, s32 ch);
s32 isxdigit(GuestContext& c, s32 ch);
s32 isalnum(GuestContext& c, s32 ch);
s32 isspace(GuestContext& c, s32 ch);
s32 isupper(GuestContext& c, s32 ch);
s32 islower(GuestContext& c, s32 ch);
s32 isprint(GuestContext& c, s32 ch);
s32 isgraph(GuestContext& c, s32 ch);
s32 ispunct(GuestContext& c, s32 ch);
s32 iscntrl(GuestContext& c, s32 ch);
s32 toupper(GuestContext& c, s32 ch);
s32 tolower(GuestContext& c, s32 ch);

// ---- numbers (long is 64 bits on the console) ----
s64 strtol(GuestContext& c, u32 s, u32 end_out, s32 base);
u64 strtoul(GuestContext& c, u32 s, u32 end_out, s32 base);
s32 atoi(GuestContext& c, u32 s);
s64 atol(GuestContext& c, u32 s);
double strtod(GuestContext& c, u32 s, u32 end_out);
double atof(GuestContext& c, u32 s);
s32 abs(GuestContext& c, s32 v);
s64 labs(GuestContext& c, s64 v);
s32 rand(GuestContext& c);
void srand(GuestContext& c, u32 seed);

// ---- formatted output ----
// The variadic arguments of a call as the console's calling convention places them: one 64-bit
// slot per argument (an int sign-extended, a double as its bits), first in the argument
// registers, then in consecutive 64-bit words of guest memory (the caller's stack, or a
// vsprintf argument list).
class GuestVaList {
 public:
  // The arguments from register slot `first` (0 = a0 .. 7 = t3), then the caller's stack at sp.
  static GuestVaList from_registers(const GuestContext& c, u32 first);
  // An argument list in guest memory (the va_list of vsprintf).
  static GuestVaList from_memory(u32 address);
  // Values given by translated code (at most eight); arguments past them read as 0.
  static GuestVaList from_values(std::initializer_list<u64> values);

  u64 next();

 private:
  u64 regs_[8] = {};
  u32 reg_count_ = 0, reg_next_ = 0;
  u32 memory_ = 0;
  bool has_memory_ = false;
};

// Formats `fmt` (guest text) with `args` into at most `cap` bytes at `out`, the last of them the
// terminator (nothing is written when cap is 0). Returns the length the whole text has.
u32 format_guest(GuestContext& c, u32 out, u32 cap, u32 fmt, GuestVaList& args);
// The same into a host buffer of `cap` bytes (terminated when cap > 0).
u32 format_host(GuestContext& c, char* out, u32 cap, u32 fmt, GuestVaList& args);

// sprintf and snprintf with their variadic arguments in the registers after the fixed ones.
s32 sprintf(GuestContext& c, u32 out, u32 fmt);
s32 snprintf(GuestContext& c, u32 out, u32 size, u32 fmt);
s32 vsprintf(GuestContext& c, u32 out, u32 fmt, u32 list);
s32 vsnprintf(GuestContext& c, u32 out, u32 size, u32 fmt, u32 list);
// The forms for translated callers, with the arguments as values.
s32 sprintf_args(GuestContext& c, u32 out, u32 fmt, std::initializer_list<u64> args);
s32 snprintf_args(GuestContext& c, u32 out, u32 size, u32 fmt, std::initializer_list<u64> args);
// Standard output: one call's text (at most PRINTF_MAX bytes) goes to the write hook of
// descriptor 1 as one piece.
constexpr u32 PRINTF_MAX = 255;
s32 printf(GuestContext& c, u32 fmt);
s32 vprintf(GuestContext& c, u32 fmt, u32 list);
s32 printf_args(GuestContext& c, u32 fmt, std::initializer_list<u64> args);
s32 puts(GuestContext& c, u32 s);

// ---- formatted input ----
s32 sscanf(GuestContext& c, u32 s, u32 fmt);
s32 vsscanf(GuestContext& c, u32 s, u32 fmt, GuestVaList& args);

// ---- single-precision math library ----
f32 tanf(GuestContext& c, f32 x);
f32 sinf(GuestContext& c, f32 x);
f32 cosf(GuestContext& c, f32 x);
f32 asinf(GuestContext& c, f32 x);
f32 acosf(GuestContext& c, f32 x);
f32 atanf(GuestContext& c, f32 x);
f32 atan2f(GuestContext& c, f32 y, f32 x);
f32 sqrtf(GuestContext& c, f32 x);
f32 powf(GuestContext& c, f32 x, f32 y);
f32 expf(GuestContext& c, f32 x);
f32 logf(GuestContext& c, f32 x);
f32 log10f(GuestContext& c, f32 x);
f32 fmodf(GuestContext& c, f32 x, f32 y);
f32 floorf(GuestContext& c, f32 x);
f32 ceilf(GuestContext& c, f32 x);
f32 fabsf(GuestContext& c, f32 x);

// ---- the compiler's 64-bit integer and float helpers ----
u64 __udivdi3(GuestContext& c, u64 a, u64 b);
u64 __umoddi3(GuestContext& c, u64 a, u64 b);
s64 __divdi3(GuestContext& c, s64 a, s64 b);
s64 __moddi3(GuestContext& c, s64 a, s64 b);
s64 __muldi3(GuestContext& c, s64 a, s64 b);
s64 __ashldi3(GuestContext& c, s64 a, s32 shift);
s64 __ashrdi3(GuestContext& c, s64 a, s32 shift);
u64 __lshrdi3(GuestContext& c, u64 a, s32 shift);
f32 __floatdisf(GuestContext& c, s64 v);
f32 __floatundisf(GuestContext& c, u64 v);
s64 __fixsfdi(GuestContext& c, f32 v);
u64 __fixunssfdi(GuestContext& c, f32 v);
u64 __extendsfdf2(GuestContext& c, f32 v);
f32 __truncdfsf2(GuestContext& c, u64 bits);

}  // namespace guest
