// The particle system's pools and per-frame state: the main and model free lists, the release
// of a dead particle with its chain or node list, the texture slots of the loaded effect data,
// and the per-frame reset of the billboard counts and the three render blocks.
#include "guest/particles/particles.h"
#include "guest/system/system.h"
#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"

namespace guest {
namespace particle_system_detail {

constexpr u32 POOL_HAS = 0x1fe740, RELEASE = 0x1fe7a0;

u32 ps_take(u32 head_word) {
  const u32 p = mem_load32(head_word);
  if (p != 0) mem_store32(head_word, mem_load32(p + PT_NEXT));
  return p;
}

void ps_push(u32 head_word, u32 p) {
  mem_store32(p + PT_NEXT, mem_load32(head_word));
  mem_store32(head_word, p);
}

}  // namespace particle_system_detail

using namespace particle_system_detail;

u32 particle_pool_take(GuestContext&) { return ps_take(PS_FREE_PARTICLES); }
GUEST_FUNCTION(particle_pool_take, 0x1fe720)

u32 particle_pool_has(GuestContext& c, s32 n) {
  if (n <= 0) return 1;
  s32 count = 0;
  for (u32 p = mem_load32(PS_FREE_PARTICLES); p != 0;
       p = mem_load32(p + PT_NEXT), guest_back_edge(c, POOL_HAS))
    if (++count >= n) return 1;
  return 0;
}
GUEST_FUNCTION(particle_pool_has, 0x1fe740)

u32 particle_model_pool_take(GuestContext&) { return ps_take(PS_FREE_MODEL_PARTICLES); }
GUEST_FUNCTION(particle_model_pool_take, 0x1fe780)

// A chain or node list whose count runs past its end stops at the end: the walk would otherwise
// push address 0 (a word in low memory) as a record and lose the rest of the free list.
// A record goes back to the pool it came from: an emitter whose kind is not its spawner's pool
// would otherwise hand main-pool records to the model pool, whose spawner writes 320 bytes.
void particle_release(GuestContext& c, u32 p, u32 kind) {
  if (particle_is_model(p)) {
    ps_push(PS_FREE_MODEL_PARTICLES, p);
    return;
  }
  ps_push(PS_FREE_PARTICLES, p);
  if (kind == PK_CHAIN || kind == PK_CHAIN_B) {
    const s32 n = s32(mem_load32(p + PT_CHAIN_COUNT));
    u32 node = mem_load32(p + PT_CHAIN_FIRST);
    for (s32 i = 0; i < n && node != 0; ++i, guest_back_edge(c, RELEASE)) {
      ps_push(PS_FREE_PARTICLES, node);
      node = mem_load32(node + PN_NEXT);
    }
  } else if (kind == PK_NODES) {
    const s32 n = s32(mem_load32(p + PT_NODE_COUNT));
    u32 q = mem_load32(p + PT_CHAIN_FIRST);
    for (s32 i = 0; i < n && q != 0; ++i, guest_back_edge(c, RELEASE)) {
      const u32 next = mem_load32(q + PT_NEXT);
      ps_push(PS_FREE_PARTICLES, q);
      q = next;
    }
  }
}
GUEST_FUNCTION(particle_release, 0x1fe7a0)

// The slots are the 16-byte records from the atlas's +16 to the end of the bytes that hold it: an
// index outside them (or below 0, or with no effect data) is the run-time's empty slot, read as
// a slot is and named by no data (one line).
u32 particle_slot_addr(GuestContext&, s32 slot) {
  const u32 data = mem_load32(PS_EFFECT_DATA);
  const u32 atlas = data != 0 ? mem_load32(data + ED_ATLAS) : 0;
  const s64 index = s64(slot) + s32(mem_load32(PS_SLOT_INDEX_OFFSET));
  // Measured from the atlas, which lies in its bytes: the address past them is no resource's.
  const u32 left = atlas != 0 ? res_bytes_left(atlas) : 0;
  const u32 slots = left > FTA_SLOTS ? (left - FTA_SLOTS) / FX_SLOT_BYTES : 0;
  if (index >= 0 && index < s64(slots)) return atlas + FTA_SLOTS + FX_SLOT_BYTES * u32(index);
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[effects] texture slot %lld of an atlas of %u slots: an empty slot\n",
               (long long)index, slots);
  for (u32 k = 0; k < FX_SLOT_BYTES; k += 4) mem_store32(owned::PARTICLE_NO_SLOT + k, 0);
  return owned::PARTICLE_NO_SLOT;
}
GUEST_FUNCTION(particle_slot_addr, 0x1fde70)

void fx_render_block_reset(GuestContext&, u32 block) {
  mem_store32(block + FRB_SLOTS_USED, 0);
  for (u32 i = 0; i < FRB_SLOTS; ++i) {
    mem_store32(block + FRB_KEYS + 4 * i, 0);
    mem_store32(block + FRB_LISTS + FRB_LIST_BYTES * i, 0);
  }
  for (u32 i = 0; i < FRB_PAGES_A; i += 4) mem_store32(block + FRB_PAGE_FLAGS_A + i, 0);
  for (u32 i = 0; i < FRB_PAGES_B; i += 4) mem_store32(block + FRB_PAGE_FLAGS_B + i, 0);
  mem_store32(block + FRB_PAGE_COUNT_A, 0);
  mem_store32(block + FRB_PAGE_COUNT_B, 0);
}
GUEST_FUNCTION(fx_render_block_reset, 0x204590)

void particle_frame_reset(GuestContext& c) {
  mem_store32(PS_BILLBOARD_COUNT0, 0);
  mem_store32(PS_BILLBOARD_COUNT1, 0);
  for (u32 k = 0; k < 3; ++k) fx_render_block_reset(c, fx_render_block(k));
}
GUEST_FUNCTION(particle_frame_reset, 0x1fe870)

}  // namespace guest
