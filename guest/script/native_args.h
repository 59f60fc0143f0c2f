// The argument pops of a script native: each argument, in the order the script passed it, into
// its own slot of a frame on the guest stack.
#pragma once
#include "guest/math/math.h"
#include "guest/script/script.h"

namespace guest {

// Pops a native's script arguments in the order the script passed them, each into its own slot
// of a frame on the guest stack (vectors 16-byte aligned), and answers the popped value.
class NativeArgs {
 public:
  explicit NativeArgs(GuestContext& c, u32 bytes = 256) : c_(c), frame_(c, bytes), size_(bytes) {}
  u32 object() { return pop4(script_pop_native_object); }
  s32 integer() { return s32(pop4(script_pop_int)); }
  f32 real() { return f32_from_bits(pop4(script_pop_float)); }
  u8 flag() {
    const u32 at = take(4);
    script_pop_bool(c_, at);
    return mem_load8(at);
  }
  // A colour (bytes R, G, B, A in memory order): the address of its slot, as the natives hand
  // colours on by address.
  u32 colour_at() {
    const u32 at = take(4);
    script_pop_int_copy(c_, at);
    return at;
  }
  u32 string() { return pop4(script_pop_string); }
  u32 instance() { return pop4(script_pop_instance); }
  // A variable's reference: the place of a script variable, or 0 for the null reference and for
  // one whose place lies outside the script's memory (a number passed for it; with one line).
  u32 reference() {
    const u32 place = pop4(script_pop_instance_2);
    return place != 0 && script_no_variable(place, "a native's variable") ? 0 : place;
  }
  // A popped vector: the address of its Vec4 (x, y, z popped, w as the frame held it).
  u32 vector() {
    const u32 at = take(16);
    script_pop_vector(c_, at);
    return at;
  }
  // Scratch space in the frame (16-byte aligned).
  u32 space(u32 bytes) { return take(bytes); }

 private:
  u32 pop4(void (*pop)(GuestContext&, u32)) {
    const u32 at = take(4);
    pop(c_, at);
    return mem_load32(at);
  }
  u32 take(u32 bytes) {
    const u32 align = bytes >= 16 ? 16 : 4;
    used_ = (used_ + align - 1) & ~(align - 1);
    const u32 at = frame_.at(used_);
    used_ += bytes;
    if (used_ > size_) guest_fatal("native frame of %u bytes too small", size_);
    return at;
  }
  GuestContext& c_;
  GuestFrame frame_;
  u32 size_, used_ = 0;
};

}  // namespace guest
