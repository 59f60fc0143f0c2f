// The form of a translated guest function. Every file of translated code includes this.
//
// A translated function is a C++ function in namespace `guest` whose first parameter is the
// guest context and whose other parameters and result are the guest arguments and result:
//
//   namespace guest {
//   u32 strlen(GuestContext& c, u32 s) { ... }
//   GUEST_FUNCTION(strlen, 0x0011f728)
//   }
//
// GUEST_FUNCTION(name, address, ...) registers `name` at one or more guest entry addresses
// (identical guest functions share one body). It defines the host function `name_entry` that
// reads the arguments from the guest registers, calls the body and writes the result back; the
// build generates the sorted GuestFunctionTable from these declarations. Translated code calls
// other translated code directly (`guest::strlen(c, p)`); calls by guest address use ps2_call
// or ps2_invoke.
//
// Register convention (R5900 EABI): integer arguments in a0..a3 then t0..t3, float arguments in
// f12..f19, each kind counted on its own; integer results in v0 (32-bit values sign-extended to
// 64 bits, as the processor holds them), float results in f0.
#pragma once
#include <array>
#include <type_traits>
#include <utility>

#include "runtime/core/calls.h"
#include "runtime/core/context.h"
#include "runtime/core/fatal.h"
#include "runtime/core/fpu.h"
#include "runtime/core/kernel.h"
#include "runtime/core/memory.h"
#include "runtime/core/timers.h"

namespace guest_abi {

template <typename T>
constexpr bool is_float = std::is_same_v<T, f32>;

template <typename T>
constexpr bool is_int = std::is_integral_v<T> || std::is_enum_v<T>;

// Position of argument i among the arguments of its own kind.
template <typename... A>
constexpr size_t slot_of(size_t i) {
  constexpr std::array<bool, sizeof...(A)> floats{is_float<A>...};
  size_t n = 0;
  for (size_t k = 0; k < i; ++k) n += floats[k] == floats[i];
  return n;
}

template <typename... A>
constexpr bool fits_registers() {
  size_t f = (0 + ... + size_t(is_float<A>));
  return f <= 8 && sizeof...(A) - f <= 8;
}

template <typename T>
inline T read_arg(const GuestContext& c, size_t slot) {
  static_assert(is_float<T> || (is_int<T> && sizeof(T) <= 8), "guest arguments are ints or f32");
  if constexpr (is_float<T>)
    return c.fpr[12 + slot].f;
  else if constexpr (std::is_same_v<T, bool>)
    return c.gpr[R_A0 + slot].w[0] != 0;
  else
    return T(c.gpr[R_A0 + slot].d[0]);
}

template <typename T>
inline void write_arg(GuestContext& c, size_t slot, T v) {
  if constexpr (is_float<T>)
    c.fpr[12 + slot].f = v;
  else if constexpr (sizeof(T) == 8)
    c.gpr[R_A0 + slot].d[0] = u64(v);
  else if constexpr (std::is_signed_v<T>)
    c.gpr[R_A0 + slot].d[0] = u64(s64(v));
  else
    c.gpr[R_A0 + slot].d[0] = u64(s64(s32(u32(v))));
}

template <typename R>
inline void write_result(GuestContext& c, R v) {
  if constexpr (is_float<R>)
    c.fpr[0].f = v;
  else if constexpr (sizeof(R) == 8)
    c.gpr[R_V0].d[0] = u64(v);
  else if constexpr (std::is_same_v<R, bool>)
    c.gpr[R_V0].d[0] = v ? 1 : 0;
  else if constexpr (std::is_signed_v<R>)
    c.gpr[R_V0].d[0] = u64(s64(v));
  else
    c.gpr[R_V0].d[0] = u64(s64(s32(u32(v))));
}

template <typename R>
inline R read_result(const GuestContext& c) {
  if constexpr (std::is_void_v<R>)
    return;
  else if constexpr (is_float<R>)
    return c.fpr[0].f;
  else if constexpr (std::is_same_v<R, bool>)
    return c.gpr[R_V0].w[0] != 0;
  else
    return R(c.gpr[R_V0].d[0]);
}

template <typename R, typename... A, size_t... I>
inline void invoke_body(GuestContext& c, R (*fn)(GuestContext&, A...), std::index_sequence<I...>) {
  static_assert(fits_registers<A...>(), "more arguments than argument registers");
  if constexpr (std::is_void_v<R>)
    fn(c, read_arg<A>(c, slot_of<A...>(I))...);
  else
    write_result<R>(c, fn(c, read_arg<A>(c, slot_of<A...>(I))...));
}

// Reads the arguments of `fn` from the registers, calls it and stores its result.
template <typename R, typename... A>
inline void invoke(GuestContext& c, R (*fn)(GuestContext&, A...)) {
  invoke_body(c, fn, std::index_sequence_for<A...>{});
}

template <typename... A, size_t... I>
inline void set_args(GuestContext& c, std::index_sequence<I...>, A... args) {
  static_assert(fits_registers<A...>(), "more arguments than argument registers");
  (write_arg<A>(c, slot_of<A...>(I), args), ...);
}

}  // namespace guest_abi

// Calls the guest function at `address` with the given arguments in the argument registers and
// returns its result as R. The indirect-call form of typed translated code (and of tests).
template <typename R = void, typename... A>
inline R ps2_invoke(GuestContext& c, u32 address, A... args) {
  guest_abi::set_args<A...>(c, std::index_sequence_for<A...>{}, args...);
  ps2_call(c, address);
  return guest_abi::read_result<R>(c);
}

#define GUEST_FUNCTION(name, ...) \
  void name##_entry(GuestContext& c) { ::guest_abi::invoke(c, &name); }

// GUEST_SLOT, GUEST_TABLE and GUEST_TABLE_PARENT: functions bound by the slot of a class table
// (bindings.h).
#include "runtime/core/bindings.h"
