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
#include <algorithm>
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

// VIF command numbers (a code's bits 24-30) whose data or settings the walk below follows.
constexpr u32 VIFCMD_STCYCL = 0x01, VIFCMD_STMOD = 0x05, VIFCMD_STMASK = 0x20, VIFCMD_STROW = 0x30,
              VIFCMD_STCOL = 0x31, VIFCMD_MPG = 0x4a, VIFCMD_DIRECT = 0x50, VIFCMD_DIRECTHL = 0x51;

// The VIF1 codes of `qwc` quadwords of file data at `data`, as a draw sends them by reference.
// The packets the frame's draw sends after them take VIF1's unpack settings as the game's own
// packets leave them: the cycle plain (CL = WL, each unpacked quadword written in turn) and no
// addition (STMOD 0), which a renderer that changes them puts back (the silhouette trailer's
// STCYCL 4/4); nor do they expect a command of the data to be waiting for more. Why the data would
// leave VIF1 otherwise (a command whose data passes its quadwords, or the unpack cycle or mode
// changed at its end), nullptr when it leaves them at rest. The walk starts from those settings
// and takes each command's data as VIF1 does.
inline const char* vif1_codes_fault(u32 data, u32 qwc) {
  // Bytes an unpacked element takes, by the format bits of its command (none: no format).
  static constexpr u32 ELEMENT_BYTES[16] = {4, 2, 1, 0, 8, 4, 2, 0, 12, 6, 3, 0, 16, 8, 4, 2};
  u32 cl = 4, wl = 4, mode = 0;
  const u64 words = 4 * u64(qwc);
  for (u64 i = 0; i < words;) {
    const u32 code = mem_load32(data + 4 * u32(i++));
    const u32 cmd = (code >> 24) & 0x7f, imm = code & 0xffff, num = (code >> 16) & 0xff;
    u64 n = 0;  // the words of data the command takes
    if ((cmd & 0x60) == 0x60) {  // UNPACK
      u64 elements = num != 0 ? num : 256;
      if (cl < wl) elements = cl * (elements / wl) + std::min<u64>(elements % wl, cl);
      n = (elements * ELEMENT_BYTES[cmd & 0xf] + 3) / 4;
    } else {
      switch (cmd) {
        case VIFCMD_STCYCL: cl = imm & 0xff, wl = imm >> 8; break;
        case VIFCMD_STMOD: mode = imm & 3; break;
        case VIFCMD_STMASK: n = 1; break;
        case VIFCMD_STROW:
        case VIFCMD_STCOL: n = 4; break;
        case VIFCMD_MPG: n = 2 * u64(num != 0 ? num : 256); break;
        case VIFCMD_DIRECT:
        case VIFCMD_DIRECTHL: n = 4 * u64(imm != 0 ? imm : 65536); break;
        default: break;
      }
    }
    if (n > words - i) return "a VIF code whose data passes its quadwords";
    i += n;
  }
  if (cl != wl || mode != 0) return "VIF codes that leave VIF1's unpack cycle or mode changed";
  return nullptr;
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
    return data % 16 == 0 && block.has(data, 16 * u64(qwc)) ? vif1_codes_fault(data, qwc)
                                                            : "its quadwords lie outside it";
  return draw_chain_fault(block, data);
}
inline bool draw_data_inside(GuestBytesBlock block, u32 data, u32 qwc) {
  return draw_data_fault(block, data, qwc) == nullptr;
}

}  // namespace guest
