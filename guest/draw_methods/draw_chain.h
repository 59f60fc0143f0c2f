// The VIF1 data a batch is drawn by, as draw_vu1_call_table sends it: with a quadword count,
// those quadwords by reference; with none, the DMA chain at the data address, which the frame's
// chain calls. The DMAC then runs the batch's own tags. The frame's call holds one level of its
// two-level address stack, so the batch's chain may call once more, and it must end with the ret
// that takes the DMAC back to the frame's chain: a refe or end tag ends channel 1's transfer
// there (an end the rest of the frame; a refe without the end tag that the DMAC handler counts,
// so the next frame waits for ever), and so does a call past the stack.
//
// One check serves every owner of such data (model meshes, the world file's batches): a chain is
// sound when every tag, and every tag's data (cnt, next, call, ret: the quadwords after the tag;
// ref, refs: those at its address), lies in the bytes of the block that holds it, the chain calls
// at most one level deeper (the called chain walked too, and back from its ret), returns, and
// visits no more tags than the block holds quadwords (a longer walk runs in a cycle).
#pragma once
#include <unordered_map>

#include "guest/render/render.h"

namespace guest {

// The walks of the chains of one resource, whose binding relocates each tag once however many
// walks reach it (a batch's own chain, a call, a second call): the tags each part of a walk (its
// own chain, or one call's chain) went on from, outside a call and inside one. From a tag that an
// earlier part went on from the same way, what follows is what that part checked; a part that
// comes back to a tag of its own runs in a cycle, which the walk's bound ends. `part` is the part
// walking now.
struct ChainWalks {
  std::unordered_map<u64, u32> outer, inner;
  u32 parts = 0, part = 0;
};

// Why the chain at `chain` is refused, nullptr when it is sound. The block says where its bytes
// lie and reads the tags:
//   u64 quadwords(): how many quadwords it holds;
//   bool tag(u64 t): the 16-byte tag at t lies in it (the block may note the read);
//   u32 head(u64 t): the tag's first word (quadword count and id);
//   bool address(u64 t, u64* at): the place in the block that the tag's address word names, false
//     when it names none (the block may note the word, as one that binding relocates);
//   bool data(u64 at, u64 bytes): the bytes lie in it.
// With `walks`, the chain is one of a resource's: what earlier walks checked is not walked again.
template <typename Block>
const char* draw_chain_fault(Block& b, u64 chain, ChainWalks* walks = nullptr) {
  u64 back = 0;        // where the called chain returns to
  bool inner = false;  // walking the chain the batch's own call reached
  const u32 own = walks != nullptr ? (walks->part = ++walks->parts) : 0;
  for (u64 budget = b.quadwords(); budget != 0; --budget) {
    if (chain % 16 != 0 || !b.tag(chain)) return "a tag outside it";
    if (walks != nullptr) {
      const auto [mark, first] =
          (inner ? walks->inner : walks->outer).try_emplace(chain, walks->part);
      if (!first && mark->second != walks->part) {
        if (!inner) return nullptr;
        inner = false, chain = back, walks->part = own;
        continue;
      }
    }
    const u32 head = b.head(chain);
    const u64 n = 16 * u64(head & 0xffff), after = chain + 16;
    const u32 id = head & DMATAG_ID_MASK;
    if ((id == DMATAG_CNT || id == DMATAG_NEXT || id == DMATAG_CALL || id == DMATAG_RET) &&
        !b.data(after, n))
      return "a tag's data outside it";
    u64 at = 0;
    switch (id) {
      case DMATAG_CNT: chain = after + n; break;
      case DMATAG_NEXT:
        if (!b.address(chain, &at)) return "a next tag to a place outside it";
        chain = at;
        break;
      case DMATAG_REF:
      case DMATAG_REFS:
        if (!b.address(chain, &at) || at % 16 != 0 || !b.data(at, n))
          return "a reference to data outside it";
        chain = after;
        break;
      case DMATAG_CALL:
        if (!b.address(chain, &at)) return "a call to a place outside it";
        if (inner) return "a call past the DMAC's address stack";
        inner = true;
        back = after + n;
        chain = at;
        if (walks != nullptr) walks->part = ++walks->parts;
        break;
      case DMATAG_RET:
        if (!inner) return nullptr;
        inner = false;
        chain = back;
        if (walks != nullptr) walks->part = own;
        break;
      default: return "a tag that ends the transfer (refe or end)";
    }
  }
  return "more tags than it holds quadwords (a cycle)";
}

// The bytes [lo, hi) of guest memory as a block whose chains name places by their guest
// addresses (nothing relocates them: a model mesh's, a batch set handed on as it stands).
struct GuestBytesBlock {
  u64 lo, hi;
  bool has(u64 a, u64 n) const { return a >= lo && a <= hi && n <= hi - a; }
  u64 quadwords() const { return (hi - lo) / 16; }
  bool tag(u64 t) const { return has(t, 16); }
  u32 head(u64 t) const { return mem_load32(u32(t)); }
  bool address(u64 t, u64* at) const { return *at = mem_load32(u32(t) + 4), true; }
  bool data(u64 at, u64 bytes) const { return has(at, bytes); }
};
// Why a batch's VIF1 data (`data`, `qwc` quadwords) does not lie in such bytes as the frame's
// draw sends it (its quadwords by reference, or, with no count, a sound chain there), nullptr
// when it does.
inline const char* draw_data_fault(GuestBytesBlock block, u32 data, u32 qwc) {
  if (qwc != 0)
    return data % 16 == 0 && block.has(data, 16 * u64(qwc)) ? nullptr
                                                            : "its quadwords lie outside it";
  return draw_chain_fault(block, data);
}
inline bool draw_data_inside(GuestBytesBlock block, u32 data, u32 qwc) {
  return draw_data_fault(block, data, qwc) == nullptr;
}

}  // namespace guest
