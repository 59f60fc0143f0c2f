// Fixed-width names used throughout the run-time and the translated code.
#pragma once
#include <cstddef>
#include <cstdint>

using u8 = uint8_t;
using u16 = uint16_t;
using u32 = uint32_t;
using u64 = uint64_t;
using s8 = int8_t;
using s16 = int16_t;
using s32 = int32_t;
using s64 = int64_t;
using f32 = float;

static_assert(sizeof(f32) == 4, "guest floats are IEEE single precision");

// A variable alone on its cache line: one that other threads read all along, kept off the line
// of a variable written all along (a store takes the line from every other processor's cache, and
// their next read waits for it).
template <class T>
struct alignas(64) OwnLine {
  T value;
};

// One 128-bit guest register (general, HI/LO, VU0 vf), viewed by lane width.
union alignas(16) Reg128 {
  u8 b[16];
  u16 h[8];
  u32 w[4];
  u64 d[2];
  s8 sb[16];
  s16 sh[8];
  s32 sw[4];
  s64 sd[2];
  f32 f[4];
};
static_assert(sizeof(Reg128) == 16);

// A 32-bit FPU register: bits and value share storage (GCC defines union punning).
union FpuReg {
  u32 u;
  f32 f;
};

inline u32 f32_bits(f32 v) {
  u32 u;
  __builtin_memcpy(&u, &v, 4);
  return u;
}

inline f32 f32_from_bits(u32 u) {
  f32 v;
  __builtin_memcpy(&v, &u, 4);
  return v;
}
