// Binding of the world's draw resources (in the world image and in streamed blocks): reference
// fields relocated through the paged map, texture ids turned into registered texture entries,
// each batch given the material callbacks of its draw type, the address words of its DMA chain
// relocated once, and the batches handed to the draw-type registry.
#include "guest/draw_methods/draw_vu1.h"
#include "guest/oslib/oslib.h"
#include "runtime/host/diag.h"

namespace guest {
namespace draw_binding_detail {

constexpr u32 DM_CALL_PAGEMAP_FIXUP_REF = 0x273640;
// A chain has at most one tag per quadword of guest RAM; a longer walk runs in a cycle.
constexpr u32 CHAIN_TAG_LIMIT = 0x2000000 / 16;

void relocate(GuestContext& c, u32 word) { ps2_invoke<void>(c, DM_CALL_PAGEMAP_FIXUP_REF, word); }

u32 bind_callback(u32 id, bool begin) {
  switch (id & 0xffff) {
    case 0x1090: return begin ? DTYPE_CB_BEGIN_GLOW : DTYPE_CB_END;
    case 0x0010: case 0x1011: case 0x1012: case 0x1013: case 0x1014: case 0x1040: case 0x109a:
    case 0x10e8: case 0x10e9: case 0x10ea: case 0x10eb: case 0x3010:
      return begin ? DTYPE_CB_BEGIN : DTYPE_CB_END;
    default: return 0;
  }
}

// True when an earlier batch of the entry than `batch` refers to the same chain.
bool chain_seen(GuestContext& c, u32 batches, u32 batch) {
  const u32 chain = mem_load32(batch + DBATCH_DATA);
  for (u32 k = batches; k < batch; k += DBATCH_BYTES) {
    if (mem_load32(k + DBATCH_DATA) == chain) return true;
    guest_back_edge(c, 0x22c550);
  }
  return false;
}

}  // namespace draw_binding_detail

using namespace draw_binding_detail;

u32 draw_bind_begin_callback(GuestContext&, u32 id) { return bind_callback(id, true); }
GUEST_FUNCTION(draw_bind_begin_callback, 0x22ac90)

u32 draw_bind_end_callback(GuestContext&, u32 id) { return bind_callback(id, false); }
GUEST_FUNCTION(draw_bind_end_callback, 0x22ad80)

void draw_res_bind(GuestContext& c, u32 res, u32 owner) {
  if (mem_load32(res + DRB_COUNT) == 0) return;
  relocate(c, res + DRB_TABLE);
  for (s32 i = 0; i < s32(mem_load32(res + DRB_COUNT)); ++i) {
    const u32 slot = mem_load32(res + DRB_TABLE) + 4 * u32(i);
    relocate(c, slot);
    const u32 e = mem_load32(slot);
    relocate(c, e + DRBE_BATCHES);
    for (s32 j = 0; j < s32(mem_load32(e + DRBE_BATCH_COUNT)); ++j) {
      const u32 batches = mem_load32(e + DRBE_BATCHES);
      const u32 b = batches + DBATCH_BYTES * u32(j);
      mem_store32(b + DBATCH_OWNER, e);
      mem_store32(b + DBATCH_TEXTURE, ps2_invoke<u32>(c, DM_CALL_DTYPE_LOOKUP_INDEXED,
                                                      mem_load32(b + DBATCH_TEXTURE)));
      mem_store32(b + DBATCH_BEGIN, draw_bind_begin_callback(c, mem_load16(b + DBATCH_TYPE)));
      mem_store32(b + DBATCH_END, draw_bind_end_callback(c, mem_load16(b + DBATCH_TYPE)));
      relocate(c, b + DBATCH_DATA);
      relocate(c, b + DBATCH_PARAMS);
      if (mem_load16(b + DBATCH_NO_CHAIN) == 0 && mem_load32(b + DBATCH_DATA) != 0 &&
          !chain_seen(c, batches, b))
        draw_res_chain_relocate(c, 0, mem_load32(b + DBATCH_DATA));
      guest_back_edge(c, 0x22c550);
    }
  }
  // The pass above read the draw-type ids; the registry replaces them by its indices.
  for (s32 i = 0; i < s32(mem_load32(res + DRB_COUNT)); ++i) {
    ps2_invoke<void>(c, DM_CALL_DTYPE_BIND_RECORDS,
                     mem_load32(mem_load32(res + DRB_TABLE) + 4 * u32(i)), owner);
    guest_back_edge(c, 0x22c550);
  }
}
GUEST_FUNCTION(draw_res_bind, 0x22c550)

void draw_res_set_entry_byte2(GuestContext& c, u32 res, u32 byte) {
  for (s32 i = 0; i < s32(mem_load32(res + DRB_COUNT)); ++i) {
    mem_store8(mem_load32(mem_load32(res + DRB_TABLE) + 4 * u32(i)) + DRBE_BYTE2, u8(byte));
    guest_back_edge(c, 0x22c7e0);
  }
}
GUEST_FUNCTION(draw_res_set_entry_byte2, 0x22c7e0)

void draw_res_chain_relocate(GuestContext& c, u32, u32 chain) {
  for (u32 t = chain, steps = 0; t != 0; ++steps) {
    if (steps == CHAIN_TAG_LIMIT) {
      static host::DiagLimit limit(8);
      if (limit.take()) host::diag("[draw] chain %08x: no end tag, walk stopped\n", chain);
      break;
    }
    const u32 id = (mem_load8(t + 3) >> 4) & 7;
    if (id != 1 && id != 6 && id != 7) {
      const u32 w = mem_load32(t + 4);
      const u32 moved = ps2_invoke<u32>(c, DM_CALL_PAGEMAP_TRANSLATE, w & 0x7fffffff);
      mem_store32(t + 4, (moved & 0x7fffffff) | (w & 0x80000000));
    }
    switch (id) {
      case 1: case 5: t += 16 * (u32(mem_load16(t)) + 1); break;
      case 2: t = mem_load32(t + 4) & 0x7fffffff; break;
      case 3: case 4: t += 16; break;
      default: t = 0; break;
    }
    guest_back_edge(c, 0x22c820);
  }
  os_syscall(c, 0x22c820, SYS_FLUSH_CACHE, 0);
}
GUEST_FUNCTION(draw_res_chain_relocate, 0x22c820)

}  // namespace guest
