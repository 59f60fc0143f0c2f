// Effect data images: the particle system's start-up (the image check, relocation, behaviour
// lookup, draw resources and surfaces) and, over an accepted image, binding every effect of its
// table to an effect instance and resetting it.
//
// Input: u8 placement (bit 0: the image ends at the end of RAM, else it starts at 0x100000),
// u8 particle count, then the image (EffectData header, effect table, definitions, emitter
// definitions, behaviour records, parameters, draw resources, atlas, surfaces).
#include "guest/effects/effects.h"
#include "guest/system/system.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 LOW_IMAGE = 0x100000, INSTANCE = 0x180000, ARENA = 0x1a0000,
              ARENA_FREE = 0x1ffff0, STACK_TOP = 0x1800000;
constexpr size_t MAX_IMAGE = 0x10000;
constexpr s32 MAX_BINDS = 64;

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const bool at_end = (in.byte() & 1) != 0;
  const s32 count = 1 + (in.byte() & 63);
  u32 image = LOW_IMAGE;
  if (at_end) {
    image = fuzz::place_at_ram_end(in, MAX_IMAGE);
  } else {
    size_t n = 0;
    const u8* bytes = in.bytes(MAX_IMAGE, &n);
    mem_write_block(image, bytes, n);
  }
  mem_store32(ARENA_FREE, 0x50000);
  guest::heap_set_arena(c, ARENA, ARENA_FREE);
  mem_store32(guest::PS_EFFECT_DATA, 0);
  if (guest::particle_system_init(c, image, count, 0) == 0) return 0;
  guest::fx_instance_init(c, INSTANCE);
  guest::fx_instance_alloc_emitters(c, INSTANCE);
  const s32 effects = s32(mem_load32(image + guest::ED_EFFECT_COUNT));
  const u32 table = image + mem_load32(image + guest::ED_EFFECTS);
  for (s32 k = 0; k < effects && k < MAX_BINDS; ++k) {
    guest::fx_instance_bind_effect(c, INSTANCE, s32(mem_load32(table + 8 * u32(k))));
    guest::fx_instance_reset(c, INSTANCE);
  }
  return 0;
}
