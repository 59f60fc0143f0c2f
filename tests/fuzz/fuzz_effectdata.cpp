// Effect data images: the particle system's start-up (the image check, relocation, behaviour
// lookup, draw resources and surfaces) and, over an accepted image, binding every effect of its
// table to an effect instance, starting its emitters and stepping them a few frames (each
// behaviour run over its records, the particles spawned from the pools the start-up made),
// where a read or write outside guest RAM is a finding (an image that ends at the end of RAM
// shows a record read past its bytes), and resetting it.
//
// Input: u8 placement (bit 0: the image ends at the end of RAM, else it starts at 0x100000; bit
// 1: the image is a level pack's resource), u8 particle count, with bit 1 a u32 of the bytes the
// pack read for the image, then the image (EffectData header, effect table, definitions, emitter
// definitions, behaviour records, parameters, draw resources, atlas, surfaces).
//
// With bit 1 those bytes (no more than the image's) are noted as the resource directory notes a
// resource's: the start-up holds the image to them, and a change by it in the bytes placed behind
// them (the rest of the input, then 0x400 zeroed bytes or the end of RAM) is a finding.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "guest/effects/effects.h"
#include "guest/system/system.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 LOW_IMAGE = 0x100000, INSTANCE = 0x180000, ARENA = 0x1a0000,
              ARENA_FREE = 0x1ffff0, STACK_TOP = 0x1800000;
constexpr size_t MAX_IMAGE = 0x10000, BEHIND = 0x400;
constexpr s32 MAX_BINDS = 64, STEPS = 4;
constexpr f32 STEP_TIME = 1.0f / 30.0f;
// The behaviour the emitter step runs when no modifier handled the frame: game data no document
// gives; the one that does nothing stands in for it.
constexpr u16 DEFAULT_BEHAVIOUR = 2016;

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const u8 placement = in.byte();
  const bool at_end = (placement & 1) != 0, resource = (placement & 2) != 0;
  const s32 count = 1 + (in.byte() & 63);
  const u32 claimed = resource ? in.word() : 0;
  u32 image = LOW_IMAGE, n = 0;
  if (at_end) {
    const size_t left = in.left();
    image = fuzz::place_at_ram_end(in, MAX_IMAGE);
    n = u32(std::min(left, MAX_IMAGE));
  } else {
    size_t got = 0;
    const u8* bytes = in.bytes(MAX_IMAGE, &got);
    mem_write_block(image, bytes, got);
    n = u32(got);
  }
  const u32 held = std::min(claimed, n);
  if (resource) guest::res_bytes_note(3, image, held);
  const fuzz::Watch behind(image, held, 0, n - held + BEHIND);
  mem_store32(ARENA_FREE, 0x50000);
  guest::heap_set_arena(c, ARENA, ARENA_FREE);
  mem_store32(guest::PS_EFFECT_DATA, 0);
  const u32 started = guest::particle_system_init(c, image, count, 0);
  if (resource && behind.changed()) std::abort();  // the start-up wrote past the image's bytes
  if (started == 0) return 0;
  guest::fx_instance_init(c, INSTANCE);
  guest::fx_instance_alloc_emitters(c, INSTANCE);
  const s32 effects = s32(mem_load32(image + guest::ED_EFFECT_COUNT));
  const u32 table = image + mem_load32(image + guest::ED_EFFECTS);
  mem_store16(guest::PS_DEFAULT_BEHAVIOUR + guest::BR_ID, DEFAULT_BEHAVIOUR);
  for (s32 k = 0; k < effects && k < MAX_BINDS; ++k) {
    guest::fx_instance_bind_effect(c, INSTANCE, s32(mem_load32(table + 8 * u32(k))));
    {
      const fuzz::IoTrap trap;
      for (u32 i = 0; i < guest::FI_SLOTS; ++i)
        if (const u32 e = guest::fx_instance_emitter(c, INSTANCE, i); guest::fx_emitter_active(e))
          guest::fx_emitter_start(c, e);
      for (s32 step = 0; step < STEPS; ++step)
        for (u32 i = 0; i < guest::FI_SLOTS; ++i)
          if (const u32 e = guest::fx_instance_emitter(c, INSTANCE, i); guest::fx_emitter_active(e))
            guest::fx_emitter_step(c, e, STEP_TIME, 1.0f);
    }
    guest::fx_instance_reset(c, INSTANCE);
  }
  return 0;
}
