// VU1 microprogram cache: two slots of VU1 micro memory filled round-robin with the programs the
// renderers ask for. Uploads are queued in the frame's VIF1 packet as MPG transfers by
// reference, so they reach VU1 in order with the drawing that follows; a switch of program
// group first sends the group's shared block and empties both slots.
#include "guest/render/render.h"
#include "guest/system/system.h"

namespace guest {
namespace vu1_cache_detail {

// Slot 0 starts at instruction 800 and slot 1 at 800 + 624 = 1424, which ends at 2048, the end of
// VU1 micro memory. The slots never cover instructions 0 to 799.
constexpr u32 VP_FIRST_INSTR = 800, VP_SLOT_INSTRS = 624;
// MPG counts instructions in eight bits while DMA moves whole qwords, so a chunk must hold an even
// count that fits.
constexpr u32 VP_MPG_CHUNK_BYTES = 2032;  // 254 instructions, 127 qwords
constexpr u32 VIFCODE_MPG = 0x4a000000;
constexpr u32 VP_LOG_BEFORE = 0x380580, VP_LOG_AFTER = 0x3805a0;

u32 vp_descriptor(s32 id) { return VU1PROG_DESCRIPTORS + VU1PROG_DESC_BYTES * u32(id); }
u32 vp_state(s32 id) { return VU1PROG_STATES + VU1PROG_STATE_BYTES * u32(id); }
u32 vp_owner_word(u32 slot) { return VU1PROG_SLOT_OWNER + 4 * slot; }

// Empties both slots.
void vp_evict_all() {
  // Owner word and resident slot mirror each other, so both are cleared together; an empty slot is
  // skipped because -1 would index before the state table.
  for (u32 s = 0; s < 2; ++s) {
    const s32 p = s32(mem_load32(vp_owner_word(s)));
    if (p == -1) continue;
    mem_store32(vp_owner_word(s), u32(-1));
    mem_store32(vp_state(p) + VP_RESIDENT_SLOT, u32(-1));
  }
}

}  // namespace vu1_cache_detail

void vu1prog_init(GuestContext& c) {
  using namespace vu1_cache_detail;
  log_printf(c, VP_LOG_BEFORE);
  for (s32 id = 0; id < s32(VU1PROG_COUNT); ++id) {
    const u32 d = vp_descriptor(id), r = vp_state(id);
    mem_store32(r + VP_CODE_BYTES, mem_load32(d + VPD_CODE_END) - mem_load32(d + VPD_CODE));
    mem_store32(r + VP_SHARED_BYTES, mem_load32(d + VPD_SHARED_END) - mem_load32(d + VPD_SHARED));
    mem_store32(r + VP_RESIDENT_SLOT, u32(-1));
  }
  log_printf(c, VP_LOG_AFTER);
}
GUEST_FUNCTION(vu1prog_init, 0x1d4880)

void vu1prog_reset(GuestContext&) {
  using namespace vu1_cache_detail;
  mem_store32(VU1PROG_GROUP, 0);
  vp_evict_all();
  for (s32 id = 0; id < s32(VU1PROG_COUNT); ++id) {
    mem_store32(vp_state(id) + VP_WORD_8, 0);
    mem_store32(vp_state(id) + VP_WORD_12, 0);
  }
}
GUEST_FUNCTION(vu1prog_reset, 0x1d4a80)

void vu1prog_forget_slots(GuestContext& c) {
  // The reset alone keeps the round-robin position; clearing it too makes the next load go to slot
  // 0.
  vu1prog_reset(c);
  mem_store32(VU1PROG_NEXT_SLOT, 0);
}

// dest counts instructions, src and size bytes. 4000 bytes for 800 go as 2032 bytes to 800, then
// 1968 to 1054. Size should be a multiple of 16, since n / 16 rounds down, and the code must stay
// in place until the DMA has read it.
void vu1prog_upload(GuestContext& c, u32 dest, u32 src, u32 size) {
  using namespace vu1_cache_detail;
  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  s32 remaining = s32(size);
  while (remaining > 0) {
    const u32 n = u32(remaining) < VP_MPG_CHUNK_BYTES ? u32(remaining) : VP_MPG_CHUNK_BYTES;
    dmapkt_add_ref(c, vif1, src, n / 16, 0, VIFCODE_MPG | ((n / 8) & 0xff) << 16 | (dest & 0xffff));
    dest += n / 8;
    src += n;
    remaining -= s32(n);
    guest_back_edge(c, 0x1d4b60);
  }
}
GUEST_FUNCTION(vu1prog_upload, 0x1d4b60)

u32 vu1prog_acquire(GuestContext& c, s32 id) {
  using namespace vu1_cache_detail;
  const u32 d = vp_descriptor(id), r = vp_state(id);
  const s32 resident = s32(mem_load32(r + VP_RESIDENT_SLOT));
  // The result is relative to VP_FIRST_INSTR: 0 or 624. A hit queues nothing and leaves the
  // round-robin order alone.
  if (resident != -1) return VP_SLOT_INSTRS * u32(resident);
  const u32 group = mem_load32(d + VPD_GROUP);
  if (group != mem_load32(VU1PROG_GROUP)) {
    if (const u32 shared = mem_load32(d + VPD_SHARED); shared != 0) {
      const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
      cxx_vcall(c, vif1, DPK_OP_REF, shared, u32(s32(mem_load32(r + VP_SHARED_BYTES)) / 16));
      // Without a shared block the old group's programs stay resident and only the group word
      // changes.
      vp_evict_all();
    }
    mem_store32(VU1PROG_GROUP, group);
  }
  const u32 code = mem_load32(d + VPD_CODE);
  // This 0 equals slot 0's offset; vu1prog_slot_offset gives -1 for a program that is not
  // resident.
  if (code == 0) return 0;
  const u32 s = mem_load32(VU1PROG_NEXT_SLOT);
  // Otherwise the displaced program would still count as resident, and its next acquire would
  // return the offset of overwritten code.
  if (const s32 q = s32(mem_load32(vp_owner_word(s))); q != -1)
    mem_store32(vp_state(q) + VP_RESIDENT_SLOT, u32(-1));
  mem_store32(r + VP_RESIDENT_SLOT, s);
  mem_store32(vp_owner_word(s), u32(id));
  vu1prog_upload(c, VP_FIRST_INSTR + VP_SLOT_INSTRS * s, code, mem_load32(r + VP_CODE_BYTES));
  mem_store32(VU1PROG_NEXT_SLOT, s == 1 ? 0 : s + 1);
  return VP_SLOT_INSTRS * s;
}
GUEST_FUNCTION(vu1prog_acquire, 0x1d4cd0)

s32 vu1prog_slot_offset(GuestContext&, s32 id) {
  using namespace vu1_cache_detail;
  const s32 slot = s32(mem_load32(vp_state(id) + VP_RESIDENT_SLOT));
  return slot == -1 ? -1 : s32(VP_SLOT_INSTRS) * slot;
}
GUEST_FUNCTION(vu1prog_slot_offset, 0x1d4eb0)

u32 vu1prog_mscal(GuestContext& c, s32 id, u32 entry) {
  using namespace vu1_cache_detail;
  constexpr u32 VIFCODE_MSCAL = 0x14000000;
  // Residency is read now, so acquire the program first. Entry 10 in slot 1 gives 800 + 624 + 10 =
  // 1434; for a non-resident program the entry is used as an absolute address.
  const s32 base = vu1prog_slot_offset(c, id);
  if (base < 0) return VIFCODE_MSCAL | (entry & 0xffff);
  return VIFCODE_MSCAL | ((VP_FIRST_INSTR + u32(base) + entry) & 0xffff);
}

}  // namespace guest
