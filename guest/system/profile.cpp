// Profiling slots around the frame and a render step, the display-mode scaled value computed once
// at start-up, and the 32-bit request ids of the file-service client (kind above, serial below).
#include "guest/display/display.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"

namespace guest {
namespace profile_detail {

constexpr u32 PERF_SLOTS = 0x35cc30;
constexpr u32 PERF_SLOT_BYTES = 28;
constexpr u32 PERF_START = 0, PERF_ELAPSED = 4;

constexpr u32 MODE_SCALED = 0x399994;       // f32
constexpr u32 MODE_SCALED_DONE = 0x399998;  // u8
constexpr u32 MODE_SCALED_AGAIN_TEXT = 0x373830;
const f32 MODE_SCALE = f32_from_bits(0x3f666666);  // 0.9

inline u32 perf_slot(u32 slot) { return PERF_SLOTS + slot * PERF_SLOT_BYTES; }

// The game's counter routine: it reads no counter in this program and returns 0.
inline u32 perf_counter_now() { return 0; }

}  // namespace profile_detail

using namespace profile_detail;

void sys_mode_scale_init(GuestContext& c) {
  if (mem_load8(MODE_SCALED_DONE) != 0) printf_args(c, MODE_SCALED_AGAIN_TEXT, {});
  mem_store8(MODE_SCALED_DONE, 1);
  f32 v = fpu_mul(MODE_SCALE, mem_loadf(DISP_WIDTH_F));
  v = fpu_mul(v, 0.5f);
  mem_storef(MODE_SCALED, v);
}
GUEST_FUNCTION(sys_mode_scale_init, 0x1bba90)

void sys_perf_begin(GuestContext&, u32 slot) { mem_store32(perf_slot(slot) + PERF_START, perf_counter_now()); }
GUEST_FUNCTION(sys_perf_begin, 0x1bbaf0)

// A count below the start wraps at 2^31 - 1, not at 2^32, as the game computes it.
void sys_perf_end(GuestContext&, u32 slot) {
  const u32 now = perf_counter_now();
  const u32 start = mem_load32(perf_slot(slot) + PERF_START);
  const u32 elapsed = now < start ? now + (0x7fffffffu - start) : now - start;
  mem_store32(perf_slot(slot) + PERF_ELAPSED, elapsed);
}
GUEST_FUNCTION(sys_perf_end, 0x1bbb30)

u32 iopcmd_id_make(GuestContext&, u32 kind, u32 serial) { return (kind << 16) | (serial & 0xffff); }
GUEST_FUNCTION(iopcmd_id_make, 0x1bbba0)

s32 iopcmd_id_kind(GuestContext&, u32 id) { return s32(id) >> 16; }
GUEST_FUNCTION(iopcmd_id_kind, 0x1bbbc0)

}  // namespace guest
