// Palette alpha cycling: a model object keeps a plain-order copy of its first texture's
// 256-entry palette with red copied into alpha, and rotates the alpha bytes by one entry per
// step at a fixed rate for a given time while the colours stay in place.
#include "guest/model/model.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace palette_cycle_detail {

constexpr u32 PC_HOLDER_RESOURCE = 20;
constexpr u32 PC_SURFACE_FORMAT_WORD = 12, PC_SURFACE_PALETTE_IMAGE = 96;
constexpr u32 PC_FORMAT_PALETTE8 = 4;
constexpr u32 PC_PALETTE_ENTRIES = 256, PC_PALETTE_BLOCK_BYTES = 128;
// CSM1 undone: source quadword q of a 128-byte block goes to position PC_CSM1_ORDER[q].
constexpr u32 PC_CSM1_ORDER[8] = {0, 1, 4, 5, 2, 3, 6, 7};

}  // namespace palette_cycle_detail

void model_obj_palette_copy(GuestContext&, u32 obj, f32 duration, f32 rate, f32 elapsed) {
  using namespace palette_cycle_detail;
  if (obj == 0) return;  // a model object the heap could not give has no palette to cycle
  const u32 holder = mem_load32(obj + MO_TEX_HOLDERS);
  if (holder != 0) {
    // A skin holder that is no object the directory made of the data class names no Surface:
    // nothing changes.
    if (!res_holder_of(holder, RES_CLASS_SURFACE)) {
      static host::DiagLimit limit(8);
      if (limit.take())
        host::diag("[model] model object at %08x: skin holder: %s: no palette to cycle\n", obj,
                   res_holder_refusal(holder).c_str());
      return;
    }
    // A holder whose Surface was not made (a texture file its load refused) holds none, and a
    // Surface without its palette image has none to copy: nothing changes.
    const u32 surface = mem_load32(holder + PC_HOLDER_RESOURCE);
    if (surface == 0 || mem_load32(surface + PC_SURFACE_FORMAT_WORD) != PC_FORMAT_PALETTE8) return;
    const u32 image = mem_load32(surface + PC_SURFACE_PALETTE_IMAGE) & ~15u;  // quadword loads
    if (image == 0) return;
    for (u32 b = 0; b < PC_PALETTE_ENTRIES * 4 / PC_PALETTE_BLOCK_BYTES; ++b)
      for (u32 i = 0; i < 8; ++i) {
        const u32 from = image + PC_PALETTE_BLOCK_BYTES * b + 16 * i;
        const u32 to =
            obj + MO_PAL_CYCLE_PALETTE + PC_PALETTE_BLOCK_BYTES * b + 16 * PC_CSM1_ORDER[i];
        for (u32 w = 0; w < 16; w += 4) mem_store32(to + w, mem_load32(from + w));
      }
    for (u32 i = 0; i < PC_PALETTE_ENTRIES; ++i) {
      const u32 at = obj + MO_PAL_CYCLE_PALETTE + 4 * i;
      mem_store32(at, (mem_load32(at) & 0x00ffffff) * 0x01000001u);  // alpha = red
    }
  }
  mem_storef(obj + MO_PAL_TIME_LEFT, fpu_sub(duration, elapsed));
  mem_storef(obj + MO_PAL_DURATION, duration);
  const f32 period = fpu_div(1.0f, rate);
  mem_storef(obj + MO_PAL_CYCLE_PERIOD, period);
  mem_storef(obj + MO_PAL_CYCLE_COUNTDOWN, period);
}
GUEST_FUNCTION(model_obj_palette_copy, 0x2359d0)

void model_obj_palette_cycle(GuestContext&, u32 obj, f32 step) {
  using namespace palette_cycle_detail;
  const f32 left = mem_loadf(obj + MO_PAL_TIME_LEFT);
  if (left <= 0.0f) return;
  mem_storef(obj + MO_PAL_TIME_LEFT, fpu_sub(left, step));
  const f32 countdown = fpu_sub(mem_loadf(obj + MO_PAL_CYCLE_COUNTDOWN), step);
  mem_storef(obj + MO_PAL_CYCLE_COUNTDOWN, countdown);
  if (countdown > 0.0f) return;
  mem_store32(obj + MO_PAL_CYCLE_STEP, (mem_load32(obj + MO_PAL_CYCLE_STEP) + 1) & 0xff);
  if (mem_load32(obj + MO_TEX_HOLDERS) != 0) {
    const u32 first_alpha = mem_load32(obj + MO_PAL_CYCLE_PALETTE) & 0xff000000;
    for (u32 i = 0; i < PC_PALETTE_ENTRIES; ++i) {
      const u32 at = obj + MO_PAL_CYCLE_PALETTE + 4 * i;
      const u32 alpha = i + 1 < PC_PALETTE_ENTRIES ? mem_load32(at + 4) & 0xff000000 : first_alpha;
      mem_store32(at, (mem_load32(at) & 0x00ffffff) | alpha);
    }
  }
  mem_storef(obj + MO_PAL_CYCLE_COUNTDOWN, mem_loadf(obj + MO_PAL_CYCLE_PERIOD));
}
GUEST_FUNCTION(model_obj_palette_cycle, 0x235d70)

}  // namespace guest
