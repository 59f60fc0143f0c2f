// Binding of the world's draw resources (in the world image and in streamed blocks): reference
// fields relocated through the paged map, texture ids turned into registered texture entries,
// each batch given the material callbacks of its draw type, the address words of its DMA chain
// relocated once, and the batches handed to the draw-type registry.
//
// The resource comes from the world file: each record the binding follows must lie in guest
// memory when it is reached (a broken one ends the binding there, one "[draw]" line), and the
// walk of one resource takes at most as many batches and chain tags as guest RAM could hold.
#include <unordered_set>

#include "guest/draw_methods/draw_vu1.h"
#include "guest/model_draw/model_draw.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/oslib/oslib.h"
#include "guest/render_lists/render_lists.h"
#include "runtime/host/diag.h"

namespace guest {
namespace draw_binding_detail {

// A resource's chains hold at most one tag per quadword of guest RAM, its entries at most one
// batch per 40 bytes: a longer walk runs in a cycle or over data that is not a resource.
constexpr u32 CHAIN_TAG_LIMIT = 0x2000000 / 16, BATCH_LIMIT = 0x2000000 / DBATCH_BYTES;

bool refuse(u32 at, const char* what) {
  static host::DiagLimit limit(16);
  if (limit.take()) host::diag("[draw] binding stopped at %08x: %s\n", at, what);
  return false;
}

// Relocates the address words of the chain at `chain` and writes the data cache back for the
// DMA controller; false when the walk had to stop. A call tag's chain, which the DMAC runs before
// it goes on after the call's data, is walked and relocated too, up to its ret (a call inside it
// is not followed: the DMAC's address stack holds the frame's call and this one).
bool chain_relocate(GuestContext& c, u32 chain, u32& budget) {
  bool ended = true;
  u32 back = 0;  // where the walk goes on after the called chain; 0 outside one
  for (u32 t = chain; t != 0;) {
    if (budget == 0 || !guest_span_ok(t, 16)) {
      ended = refuse(t, budget == 0 ? "chain without an end" : "chain tag outside memory");
      break;
    }
    --budget;
    const u32 id = (mem_load8(t + 3) >> 4) & 7;
    if (id != 1 && id != 6 && id != 7) {
      const u32 w = mem_load32(t + 4);
      const u32 moved = pagemap_translate(c, w & 0x7fffffff);
      mem_store32(t + 4, (moved & 0x7fffffff) | (w & 0x80000000));
    }
    const u32 after = t + 16 * (u32(mem_load16(t)) + 1);
    switch (id) {
      case 1: t = after; break;
      case 5:
        if (back == 0 && (mem_load32(t + 4) & 0x7fffffff) != 0) {
          back = after;
          t = mem_load32(t + 4) & 0x7fffffff;
        } else {
          t = after;
        }
        break;
      case 2: t = mem_load32(t + 4) & 0x7fffffff; break;
      case 3: case 4: t += 16; break;
      default:  // refe, ret and end stop the walk, or the called chain's
        t = back;
        back = 0;
        break;
    }
    guest_back_edge(c, 0x22c820);
  }
  os_syscall(c, 0x22c820, SYS_FLUSH_CACHE, 0);
  return ended;
}

void relocate(GuestContext& c, u32 word) { pagemap_fixup_ref(c, word); }

u32 bind_callback(u32 id, bool begin) {
  switch (id & 0xffff) {
    case 0x1090: return begin ? DTYPE_CB_BEGIN_GLOW : DTYPE_CB_END;
    case 0x0010: case 0x1011: case 0x1012: case 0x1013: case 0x1014: case 0x1040: case 0x109a:
    case 0x10e8: case 0x10e9: case 0x10ea: case 0x10eb: case 0x3010:
      return begin ? DTYPE_CB_BEGIN : DTYPE_CB_END;
    default: return 0;
  }
}

}  // namespace draw_binding_detail

using namespace draw_binding_detail;

u32 draw_bind_begin_callback(GuestContext&, u32 id) { return bind_callback(id, true); }
GUEST_FUNCTION(draw_bind_begin_callback, 0x22ac90)

u32 draw_bind_end_callback(GuestContext&, u32 id) { return bind_callback(id, false); }
GUEST_FUNCTION(draw_bind_end_callback, 0x22ad80)

void draw_res_bind(GuestContext& c, u32 res, u32 owner) {
  if (!guest_span_ok(res, 20)) return void(refuse(res, "resource outside memory"));
  if (mem_load32(res + DRB_COUNT) == 0) return;
  relocate(c, res + DRB_TABLE);
  u32 batch_budget = BATCH_LIMIT, tag_budget = CHAIN_TAG_LIMIT;
  s32 entries = 0;  // the entries whose batches were walked
  for (s32 i = 0; i < s32(mem_load32(res + DRB_COUNT));
       ++i, ++entries, guest_back_edge(c, 0x22c550)) {
    const u32 slot = mem_load32(res + DRB_TABLE) + 4 * u32(i);
    if (!guest_span_ok(slot, 4)) break;
    relocate(c, slot);
    const u32 e = mem_load32(slot);
    if (!guest_span_ok(e, 16)) {
      refuse(e, "entry outside memory");
      break;
    }
    relocate(c, e + DRBE_BATCHES);
    // The chains of this entry's batches so far (relocated values): a shared chain once. Kept
    // static: nothing with a destructor lives across the calls into guest code.
    static std::unordered_set<u32> chains;
    chains.clear();
    bool stopped = false;
    for (s32 j = 0; j < s32(mem_load32(e + DRBE_BATCH_COUNT)) && !stopped; ++j) {
      const u32 b = mem_load32(e + DRBE_BATCHES) + DBATCH_BYTES * u32(j);
      if (batch_budget-- == 0 || !guest_span_ok(b, DBATCH_BYTES)) {
        stopped = !refuse(b, "batch outside memory");
        break;
      }
      mem_store32(b + DBATCH_OWNER, e);
      mem_store32(b + DBATCH_TEXTURE, dtype_lookup_indexed(c, s32(mem_load32(b + DBATCH_TEXTURE))));
      mem_store32(b + DBATCH_BEGIN, draw_bind_begin_callback(c, mem_load16(b + DBATCH_TYPE)));
      mem_store32(b + DBATCH_END, draw_bind_end_callback(c, mem_load16(b + DBATCH_TYPE)));
      relocate(c, b + DBATCH_DATA);
      relocate(c, b + DBATCH_PARAMS);
      const u32 chain = mem_load32(b + DBATCH_DATA);
      const bool seen = !chains.insert(chain).second;
      if (mem_load16(b + DBATCH_NO_CHAIN) == 0 && chain != 0 && !seen)
        stopped = !chain_relocate(c, chain, tag_budget);
      guest_back_edge(c, 0x22c550);
    }
    if (stopped) break;  // the registry is not handed a broken entry
  }
  // The pass above read the draw-type ids; the registry replaces them by its indices.
  for (s32 i = 0; i < entries; ++i, guest_back_edge(c, 0x22c550)) {
    // The pass above may have written over the table word: its slots are bounded again.
    const u32 slot = mem_load32(res + DRB_TABLE) + 4 * u32(i);
    if (!guest_span_ok(slot, 4)) return void(refuse(slot, "entry table outside memory"));
    // And so may a batch have over the entry's place in the table.
    const u32 e = mem_load32(slot);
    if (!guest_span_ok(e, 16)) return void(refuse(e, "entry outside memory"));
    dtype_bind_records(c, e, owner);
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
  u32 budget = CHAIN_TAG_LIMIT;
  chain_relocate(c, chain, budget);
}
GUEST_FUNCTION(draw_res_chain_relocate, 0x22c820)

}  // namespace guest
