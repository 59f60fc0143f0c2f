// Module K, first part: five debug-log writers, two random draws, a script request handed to the
// task module, and the calls from one script instance into a named function of another with one
// or two typed values.
#include "guest/math/math_approx.h"
#include "guest/platform/libc.h"
#include "guest/script_natives/natives_private.h"
#include "guest/system/system.h"

namespace guest {
namespace script_call_natives_detail {

using namespace natives;

// Pops script arguments through NativeArgs and either answers on the same stack, writes a log line
// or passes the arguments on. The cross-script calls share call_native: a list of kinds drives one
// pass that pops raw words and a second that builds 32-byte values from them for
// script_call_values. Pop order is the script's argument order, so the order of the declarations
// matters. The constants below are guest addresses of the format texts and of the one function
// name that is fixed here.
constexpr u32 FMT_TEXT = 0x3726a0, FMT_TEXT_2 = 0x3726a8, FMT_TEXT_INT = 0x3726b0;
constexpr u32 FMT_TEXT_FLOAT = 0x3726b8, FMT_TEXT_OBJECT = 0x3726d0, FMT_TEXT_NO_OBJECT = 0x3726e0;
constexpr u32 FIXED_FUNCTION = 0x3726f0;

// One typed value of a call into a script, popped in the script's order.
enum class Kind { integer, real, object, vector };

// Pops the target, the function name and the values, then calls (only with a target).
void call_native(GuestContext& c, std::initializer_list<Kind> kinds) {
  NativeArgs a(c);
  // Declarators in one declaration run left to right, so the target is popped before the name; as
  // arguments of one call their order would not be fixed.
  const u32 target = a.instance(), name = a.string();
  // One word per value, whatever its kind. There are two slots, so a list must hold one or two
  // kinds.
  u32 raw[2] = {0, 0};
  u32 n = 0;
  for (Kind k : kinds) {
    switch (k) {
      case Kind::integer: raw[n] = u32(a.integer()); break;
      // Kept as a bit pattern, not converted: 1.5 is held as 0x3fc00000 and comes back unchanged
      // through f32_from_bits.
      case Kind::real: raw[n] = f32_bits(a.real()); break;
      case Kind::object: raw[n] = a.instance(); break;
      case Kind::vector: raw[n] = a.vector(); break;
    }
    ++n;
  }
  // Tested only after the pops, so a null target still consumes the name and the values.
  if (target == 0) return;
  const u32 values = a.space(2 * 32);
  n = 0;
  for (Kind k : kinds) {
    // The second value starts at values + 32, the address the two-value call below passes.
    const u32 v = values + 32 * n;
    switch (k) {
      case Kind::integer: script_value_int(c, v, s32(raw[n])); break;
      case Kind::real: script_value_float(c, v, f32_from_bits(raw[n])); break;
      case Kind::object: script_value_object(c, v, raw[n]); break;
      case Kind::vector: script_value_vector(c, v, raw[n]); break;
    }
    ++n;
  }
  if (n == 1)
    script_call_values(c, target, name, {values});
  else
    script_call_values(c, target, name, {values, values + 32});
}

void log_text(GuestContext& c, u32 format) {
  NativeArgs a(c);
  log_printf(c, format, a.string());
}

}  // namespace script_call_natives_detail

using namespace script_call_natives_detail;

void nat_log_text(GuestContext& c) { log_text(c, FMT_TEXT); }
GUEST_FUNCTION(nat_log_text, 0x1ab1a0)

void nat_log_text_2(GuestContext& c) { log_text(c, FMT_TEXT_2); }
GUEST_FUNCTION(nat_log_text_2, 0x1ab1d0)

void nat_log_text_int(GuestContext& c) {
  NativeArgs a(c);
  const u32 text = a.string();
  const s32 value = a.integer();
  // Sign-extended to 64 bits, so -1 is passed as 0xffffffffffffffff.
  log_printf(c, FMT_TEXT_INT, text, u64(s64(value)));
}
GUEST_FUNCTION(nat_log_text_int, 0x1ab200)

void nat_log_text_float(GuestContext& c) {
  NativeArgs a(c);
  const u32 text = a.string();
  const f32 value = a.real();
  // A variadic printf takes floating values as doubles, hence the widening.
  log_printf(c, FMT_TEXT_FLOAT, text, __extendsfdf2(c, value));
}
GUEST_FUNCTION(nat_log_text_float, 0x1ab240)

void nat_log_text_object(GuestContext& c) {
  NativeArgs a(c);
  const u32 text = a.string(), instance = a.instance();
  const u32 object = native_instance_object(c, instance, CLASS_GAME_OBJECT);
  // Without an object there is no name word to read, so another format prints the text alone.
  if (object != 0)
    log_printf(c, FMT_TEXT_OBJECT, text, mem_load32(object + GOBJ_NAME));
  else
    log_printf(c, FMT_TEXT_NO_OBJECT, text);
}
GUEST_FUNCTION(nat_log_text_object, 0x1ab280)

void nat_random_float_range(GuestContext& c) {
  NativeArgs a(c);
  const f32 lo = a.real(), hi = a.real();
  const f32 r = math_random_float2(c);
  // lo + (hi - lo) * r: 2, 6 and r = 0.25 give 3. The bounds may come reversed: 6, 2 and 0.25 give
  // 5.
  script_push_float(c, fpu_acc_madd(lo, fpu_sub(hi, lo), r));
}
GUEST_FUNCTION(nat_random_float_range, 0x1ab2f0)

void nat_random_int_range(GuestContext& c) {
  NativeArgs a(c);
  const s32 lo = a.integer(), hi = a.integer();
  // An empty or reversed range answers hi without drawing: 5, 3 gives 3.
  if (!(lo < hi)) {
    script_push_int(c, hi);
    return;
  }
  const f32 r = math_random_float2(c);
  // The + 1 makes hi reachable: for 1 to 6, r = 0.5 gives 6 * 0.5 = 3, so v = 4.
  const f32 f = fpu_mul(fpu_cvt_s(hi - lo + 1), r);
  s32 v = lo + fpu_cvt_w(f);
  if (!(v > lo)) v = lo;
  // A draw of exactly 1 would give 1 + 6 = 7 here; the clamp keeps it at 6.
  if (!(v < hi)) v = hi;
  script_push_int(c, v);
}
GUEST_FUNCTION(nat_random_int_range, 0x1ab340)

void nat_call_fixed_with_object(GuestContext& c) {
  NativeArgs a(c);
  const u32 target = a.instance(), argument = a.instance();
  // Only the target is tested; a null argument is still passed on as an object value.
  if (target == 0) return;
  const u32 value = a.space(32);
  script_value_object(c, value, argument);
  script_call_values(c, target, FIXED_FUNCTION, {value});
}
GUEST_FUNCTION(nat_call_fixed_with_object, 0x1ab3f0)

void nat_request_to_task(GuestContext& c) {
  NativeArgs a(c);
  const u32 r = a.space(8);
  rec8_clear(c, r);
  // The first instance popped fills word 0 of the pair, the next one word 4.
  script_pop_instance_assign(c, r);
  script_pop_instance(c, r + 4);
  script_request_to_task(c, r);
}
GUEST_FUNCTION(nat_request_to_task, 0x1ab490)

void nat_call_object(GuestContext& c) { call_native(c, {Kind::object}); }
// One body serves two guest addresses.
GUEST_FUNCTION(nat_call_object, 0x1ab4d0, 0x1ab980)

void nat_call_int(GuestContext& c) { call_native(c, {Kind::integer}); }
GUEST_FUNCTION(nat_call_int, 0x1ab570)

void nat_call_int_float(GuestContext& c) { call_native(c, {Kind::integer, Kind::real}); }
// The list order is both pop order and parameter order: integer first, then float.
GUEST_FUNCTION(nat_call_int_float, 0x1ab610)

void nat_call_int_int(GuestContext& c) { call_native(c, {Kind::integer, Kind::integer}); }
GUEST_FUNCTION(nat_call_int_int, 0x1ab700)

void nat_call_int_object(GuestContext& c) { call_native(c, {Kind::integer, Kind::object}); }
GUEST_FUNCTION(nat_call_int_object, 0x1ab7f0)

void nat_call_float(GuestContext& c) { call_native(c, {Kind::real}); }
GUEST_FUNCTION(nat_call_float, 0x1ab8e0)

void nat_call_object_object(GuestContext& c) { call_native(c, {Kind::object, Kind::object}); }
GUEST_FUNCTION(nat_call_object_object, 0x1aba20)

void nat_call_object_float(GuestContext& c) { call_native(c, {Kind::object, Kind::real}); }
GUEST_FUNCTION(nat_call_object_float, 0x1abb10)

void nat_call_vector(GuestContext& c) { call_native(c, {Kind::vector}); }
GUEST_FUNCTION(nat_call_vector, 0x1abc00)

}  // namespace guest
