// Guest state of the model renderer's neighbours, planted so that the tests see what the
// renderer asks of them through what the real routines do: the animations' box of a model
// instance (its mixer and resource) and the VU1 program cache.
#pragma once
#include <vector>

#include "guest/model/model.h"
#include "guest/render/render.h"
#include "runtime/core/memory.h"
#include "tests/support/guest_fixture.h"

namespace model_draw_test {


// ---- the animations' box ----
// The instance's animations give the box lo..hi: one channel whose first layer, enabled, plays
// entry 0 of a one-entry resource whose box is valid. Mixer, slot, layer, enable bytes and
// resource are laid out from `at` (0x200 bytes).
inline void plant_anim_box(u32 inst, u32 at, const test::Vec4& lo, const test::Vec4& hi) {
  using namespace guest;
  const u32 mixer = at, slots = at + 0x40, layer = at + 0x80, enables = at + 0xc0;
  const u32 res = at + 0x100, entry = res + 0x40;
  for (u32 i = 0; i < 0x200; i += 4) mem_store32(at + i, 0);
  mem_store32(mixer + MIX_CHANNELS, 1);
  mem_store32(mixer + MIX_SLOTS, slots);
  mem_store32(mixer + MIX_ENABLES, enables);
  mem_store32(slots + SLOT_LAYER_A, layer);
  mem_store32(layer + CHOBJ_INDEX, 0);
  mem_store8(enables, 1);
  mem_store32(layer + LAYER_RES, res);
  mem_store16(res + ANIM_RES_ENTRIES, 1);
  mem_store16(res + ANIM_RES_SETS, 1);
  mem_store32(res + ANIM_RES_ENTRY_TABLE, 0x20);
  mem_store32(res + 0x20, entry - res);
  mem_store32(entry + ANIM_ENTRY_FLAGS, 2);
  for (u32 l = 0; l < 4; ++l) {
    mem_storef(entry + ANIM_ENTRY_BOX_MIN + 4 * l, lo[l]);
    mem_storef(entry + ANIM_ENTRY_BOX_MAX + 4 * l, hi[l]);
  }
  mem_store32(inst + MINST_MIXER, mixer);
}
// The instance has no mixer: its animations give no box.
inline void clear_anim_box(u32 inst) { mem_store32(inst + guest::MINST_MIXER, 0); }

// ---- the VU1 program cache ----
// Programs 0..7 (those the model renderer asks for) each in a group of their own, 0x100 + id,
// so the cache's group word names the last program asked. With `uploads` each also has one
// qword of microcode at VU1_CODE + 0x40 id and a shared block, so every change of program
// empties the slots and queues the shared block and the microcode into the VIF1 packet (this
// needs the real VIF1 packet context).
constexpr u32 VU1_GROUP_BASE = 0x100, VU1_CODE = 0x5fc000, VU1_SHARED = 0x5fc400;
inline void plant_vu1_programs(bool uploads) {
  using namespace guest;
  for (u32 id = 0; id < 8; ++id) {
    const u32 d = VU1PROG_DESCRIPTORS + VU1PROG_DESC_BYTES * id;
    const u32 s = VU1PROG_STATES + VU1PROG_STATE_BYTES * id;
    const u32 code = uploads ? VU1_CODE + 0x40 * id : 0;
    const u32 shared = uploads ? VU1_SHARED + 0x40 * id : 0;
    mem_store32(d + VPD_CODE, code);
    mem_store32(d + VPD_CODE_END, code + (uploads ? 16 : 0));
    mem_store32(d + VPD_GROUP, VU1_GROUP_BASE + id);
    mem_store32(d + VPD_SHARED, shared);
    mem_store32(d + VPD_SHARED_END, shared + (uploads ? 16 : 0));
    mem_store32(s + VP_CODE_BYTES, uploads ? 16 : 0);
    mem_store32(s + VP_SHARED_BYTES, uploads ? 16 : 0);
    mem_store32(s + VP_RESIDENT_SLOT, 0xffffffff);
  }
  mem_store32(VU1PROG_SLOT_OWNER, 0xffffffff);
  mem_store32(VU1PROG_SLOT_OWNER + 4, 0xffffffff);
  mem_store32(VU1PROG_NEXT_SLOT, 0);
  mem_store32(VU1PROG_GROUP, 0);
}
// The last program asked for, -1 if none.
inline int vu1_program_asked() {
  return int(mem_load32(guest::VU1PROG_GROUP)) - int(VU1_GROUP_BASE);
}
// The programs whose microcode was queued in the `bytes` of a VIF1 ring from `ring`, in order.
inline std::vector<u32> vu1_programs_uploaded(u32 ring, u32 bytes) {
  std::vector<u32> out;
  for (u32 a = ring; a < ring + bytes; a += 16) {
    const u32 tag = mem_load32(a), addr = mem_load32(a + 4);
    if ((tag & 0x70000000) == 0x30000000 && addr >= VU1_CODE && addr < VU1_CODE + 0x40 * 8 &&
        (mem_load32(a + 12) & 0x7f000000) == 0x4a000000)
      out.push_back((addr - VU1_CODE) / 0x40);
  }
  return out;
}

}  // namespace model_draw_test
