// Checks of world file data before anything follows it. The resident image and each streamed
// block are walked the way their set-up will walk them: every reference that set-up rewrites
// must lie inside the bytes read, with the record it names, and must be rewritten only once (so
// a record reached twice, a shared table or a cycle is refused); the trees must be trees of at
// most eight children a node and WORLD_TREE_DEPTH_LIMIT levels, with their run-time lists empty;
// the counts, item indices, portal links and depths that later walks follow must name what
// exists, and a batch's VIF1 data must be what the frame's draw can send (its quadwords in the
// bytes, or a DMA chain that runs inside them and returns). Set-up writes into records
// (relocations, Surface layouts, portal words, override links, the trees' run-time lists): no
// record may start inside the header, no two writes may meet, and no value the check trusts may
// lie where set-up writes, so what was checked still holds after set-up. Refusals are one
// "[world]" line.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_chain.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/write_check.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "guest/world/world_view.h"
#include "runtime/host/diag.h"

namespace guest {
namespace world_check_detail {

// Tree walks recurse once per level; the game's trees are a few levels deep.
constexpr u32 WORLD_TREE_DEPTH_LIMIT = 64;
// Portal depths bound the view traversal's recursion (four cameras a level on the guest stack)
// and the item distance walk; the game's portals use single figures.
constexpr s32 WORLD_PORTAL_DEPTH_LIMIT = 32;
// Texture registry places kept for streamed textures (two header counts); far above a level's.
constexpr s32 WORLD_STREAM_TEXTURE_LIMIT = 0x10000;
// Stream entries (1060 bytes each on the engine heap), one per stream chunk of the file.
constexpr s32 WORLD_STREAM_CHUNK_LIMIT = 4096;
constexpr u32 HEADER_FIELDS_END = WD_STREAM_TEX_B + 4;
constexpr u32 SURFACE_RECORD_BYTES = SURFACE_HEADER_BYTES + 4 * SURFACE_PLANE_COUNT;
// A Surface's level words (data, then GS addresses) hold seven levels, as many as the GS takes;
// the layout follows three-plane images this many levels down (their planes' planes...).
constexpr u32 SURFACE_LEVEL_LIMIT = (SURFACE_LEVEL_GS_ADDR - SURFACE_LEVEL_DATA) / 4;
constexpr u32 SURFACE_NESTING = 4;
constexpr u32 DRES_ENTRY_BYTE2 = 2, DRES_ENTRY_BATCH_COUNT = 8, DRES_ENTRY_BATCHES = 12,
              DRES_ENTRY_BYTES = 16;
// A batch's quadword count (0: its data is a DMA chain, which binding relocates) and data.
constexpr u32 BATCH_BYTES = 40, BATCH_QWORDS = 28, BATCH_DATA = 32, BATCH_REF_36 = 36;
// The words below a batch's quadword count, which the binding and the registry write.
constexpr u32 BATCH_WRITTEN = BATCH_QWORDS;
constexpr u32 DMATAG_BYTES = 16, DMA_SPR_FLAG = 0x80000000;
// A backdrop block: six faces, each a batch set; the submission reads the four corner points at
// the end of the first batch's data.
constexpr u32 BACKDROP_FACES = 6, BACKDROP_CORNER_DATA = 32 + 4 * 16;
// The node draws that send only a batch's counted data (a batch of none draws nothing): the
// backdrop panel's and the strand field's.
constexpr u32 PANEL_DRAW = 0x1ee830, STRAND_DRAW = 0x21f720;

inline u64 bytes_of(s32 count, u32 size) { return count > 0 ? u64(count) * size : 0; }

// File offsets [lo, hi) read to `base`, whose first `header` bytes no record may use; the
// first failure is kept. The words the check reads through word(), count(), half() and byte()
// are values it trusts; raw() reads a word that set-up itself rewrites.
class Layout {
 public:
  Layout(u32 base, u32 lo, u32 hi, u32 header)
      : base_(base), lo_(lo), hi_(hi), data_(u64(lo) + header) {}
  bool ok() const { return why_ == nullptr; }
  u64 bytes() const { return hi_ - lo_; }
  // The guest address of file offset `off` of the bytes read, and of their start and end.
  u64 address(u64 off) const { return base_ + (off - lo_); }
  u64 lo_address() const { return base_; }
  u64 hi_address() const { return u64(base_) + bytes(); }
  // The file offset of a guest address in the bytes read (which lie at `base`).
  bool offset_of(u32 address, u64* off) const {
    if (address < base_) return false;
    *off = u64(address - base_) + lo_;
    return true;
  }
  const char* why() const { return why_; }
  u64 what() const { return what_; }

  bool fail(const char* why, u64 what) {
    if (why_ == nullptr) why_ = why, what_ = what;
    return false;
  }
  bool inside(u64 off, u64 bytes) const { return off >= lo_ && off + bytes <= hi_; }
  // A record: inside, and past the header.
  bool record(u64 off, u64 bytes) const { return off >= data_ && inside(off, bytes); }
  u32 raw(u32 off) const { return mem_load32(base_ + (off - lo_)); }
  u16 raw_half(u32 off) const { return mem_load16(base_ + (off - lo_)); }
  u32 word(u32 off) { return trusted(off, 4), raw(off); }
  s32 count(u32 off) { return s32(word(off)); }
  u16 half(u32 off) { return trusted(off, 2), mem_load16(base_ + (off - lo_)); }
  u8 byte(u32 off) { return trusted(off, 1), mem_load8(base_ + (off - lo_)); }

  // The reference word at `field` is rewritten once; a non-zero target and the `bytes` it names
  // must be a record. The target offset, 0 for none (and after a failure).
  u32 ref(u32 field, u64 bytes, const char* what) {
    if (!ok()) return 0;
    if (!inside(field, 4)) return fail(what, field), 0;
    if (!rewrite(field)) return 0;
    const u32 target = raw(field);
    if (target == 0) return 0;
    if (!record(target, bytes)) return fail(what, target), 0;
    return target;
  }
  // A reference word that is relocated whatever it holds: its target must be a record (offset 0,
  // the header, is none).
  u32 always(u32 field, u64 bytes, const char* what) {
    const u32 target = ref(field, bytes, what);
    if (target == 0 && ok()) fail(what, field);
    return target;
  }
  // A word rewritten in place that is not a relocation (the portals' surface data).
  bool rewrite(u32 field) {
    if (!rewritten_.insert(field).second) return fail("reference rewritten twice", field);
    writes(field, 4);
    return true;
  }
  // Bytes [off, off + bytes) that set-up or linking writes.
  void writes(u64 off, u64 bytes) { writes_.writes(off, bytes); }
  // The `qwc` quadwords at `off` (in the bytes read) sent by reference as VIF1 data: their codes
  // leave VIF1 as the packets after them take it (vif1_codes_fault), and they are values the check
  // trusts.
  void vif_codes(u32 off, u32 qwc) {
    trusted(off, 16 * u64(qwc));
    if (const char* fault = vif1_codes_fault(u32(address(off)), qwc)) fail(fault, off);
  }
  // True the first time a Surface at `off` is laid out.
  bool first_layout(u32 off) { return surfaces_.insert(off).second; }
  // A texture whose Surface (at file offset `s`) set-up leaves out, the entry's id and why.
  struct LeftOut {
    u32 s, id;
    const char* why;
  };
  void leave_out(u32 s, u32 id, const char* why) { left_out_.push_back({s, id, why}); }
  const std::vector<LeftOut>& left_out() const { return left_out_; }

  // After the walk: no two writes meet and no trusted value lies where set-up writes.
  bool settled() {
    if (!ok()) return false;
    u64 at = 0;
    switch (writes_.settle(&at)) {
      case WriteCheck::Fault::OVERLAP: return fail("records overlap where set-up writes", at);
      case WriteCheck::Fault::TRUSTED_WRITTEN: return fail("a value set-up overwrites", at);
      case WriteCheck::Fault::NONE: return true;
    }
    return true;
  }

 private:
  void trusted(u64 off, u64 bytes) { writes_.trusted(off, bytes); }

  u32 base_, lo_, hi_;
  u64 data_;
  const char* why_ = nullptr;
  u64 what_ = 0;
  std::unordered_set<u32> rewritten_, surfaces_;
  std::vector<LeftOut> left_out_;
  WriteCheck writes_;
};

// A Surface as its layout writes it; a three-plane image's planes (offsets from the Surface)
// down to the nesting the layout follows. Laying a Surface out again changes nothing but a
// three-plane image's planes.
void surface(Layout& l, u32 s, u32 depth) {
  if (!l.ok()) return;
  const bool planar = surface_format_is_planar(l.count(s + SURFACE_FORMAT));
  if (!l.first_layout(s)) return void(planar && l.fail("three-plane texture laid out twice", s));
  if (l.byte(s + SURFACE_LEVEL_COUNT) > SURFACE_LEVEL_LIMIT)
    return void(l.fail("texture levels", s));
  l.byte(s + SURFACE_PALETTE_COUNT);
  l.half(s + SURFACE_WIDTH);
  l.half(s + SURFACE_HEIGHT);
  // The level, palette and buffer-width words.
  l.writes(s + SURFACE_LEVEL_DATA, SURFACE_HEADER_BYTES - SURFACE_LEVEL_DATA);
  if (!planar) return;
  l.writes(s + SURFACE_PLANES, 4 * SURFACE_PLANE_COUNT);
  if (depth >= SURFACE_NESTING) return;
  for (u32 i = 0; i < SURFACE_PLANE_COUNT; ++i) {
    const u32 plane = s + l.raw(s + SURFACE_PLANES + 4 * i);
    if (!l.record(plane, SURFACE_RECORD_BYTES)) return void(l.fail("texture plane", s));
    surface(l, plane, depth + 1);
  }
}

// Why what texture uses read of a Surface that surface() accepted (its palettes and the texels of
// each level of every image its frames name; a three-plane image's planes', as plain images,
// down to the nesting the layout follows) would pass the bytes read, or nullptr: the measure the
// pack Surfaces are held to, in the guest addresses the bytes lie at. What it reads is the
// Surface's own (its sizes trusted, the rest in the words only its layout writes), so it holds
// after set-up.
const char* texture_outside(const Layout& l, u32 s, u32 depth) {
  const bool planar = surface_format_is_planar(s32(l.raw(s + SURFACE_FORMAT)));
  if (!planar || depth > 0)
    if (const char* why =
            surface_data_outside(u32(l.address(s)), l.lo_address(), l.hi_address(), depth > 0))
      return why;
  if (!planar || depth >= SURFACE_NESTING) return nullptr;
  for (u32 i = 0; i < SURFACE_PLANE_COUNT; ++i)
    if (const char* why = texture_outside(l, s + l.raw(s + SURFACE_PLANES + 4 * i), depth + 1))
      return why;
  return nullptr;
}

// A texture entry's Surfaces; one whose data passes the bytes read is left out by set-up (its
// material draws without it), the world kept.
void tex_entry(Layout& l, u32 t) {
  for (u32 k = 0; k < TEX_SURFACE_SLOTS; ++k) {
    const u32 s = l.ref(t + TEX_SURFACES + 4 * k, SURFACE_RECORD_BYTES, "texture surface");
    if (s == 0) continue;
    surface(l, s, 0);
    if (!l.ok()) return;
    if (const char* why = texture_outside(l, s, 0)) l.leave_out(s, l.raw(t + TEX_ID), why);
  }
}

// A batch's DMA chain as the frame's chain calls it, through the one chain check: its places are
// file offsets, its tags records of the image (their heads values the check trusts). A chain that
// binding relocates has address words that binding rewrites once, each naming a place by its file
// offset; one that nothing relocates (a backdrop's) names places by their guest addresses, as
// the DMAC follows them. A scratchpad address is no file data. Binding's walk of a chain takes the
// same path, the called chain's tags too. Binding relocates a resource's chains with it, each tag
// once however many of its walks reach the tag: such a tag is rewritten once, when the first part
// of a walk reaches it (a part that reaches it again runs in a cycle, and would rewrite it twice);
// a tag that another resource's chain, or any other record, rewrites is rewritten twice.
struct ResourceChains {
  ChainWalks walks;
  std::unordered_map<u32, u32> words;  // tag address words rewritten: the part that did
};
struct ChainBlock {
  Layout& l;
  ResourceChains* chains;  // a relocated chain's resource; nullptr: a chain nothing relocates
  u64 quadwords() const { return l.bytes() / 16; }
  bool tag(u64 t) const { return t <= 0xffffffffu && l.record(t, DMATAG_BYTES); }
  u32 head(u64 t) const { return l.word(u32(t)); }
  bool address(u64 t, u64* at) const {
    const bool relocated = chains != nullptr;
    if (relocated) {
      const auto [word, first] = chains->words.try_emplace(u32(t) + 4, chains->walks.part);
      if ((first || word->second == chains->walks.part) && !l.rewrite(u32(t) + 4)) return false;
    }
    const u32 w = relocated ? l.raw(u32(t) + 4) : l.word(u32(t) + 4);
    if ((w & DMA_SPR_FLAG) != 0) return false;
    if (relocated) return *at = w, true;
    return l.offset_of(w, at);
  }
  bool data(u64 at, u64 bytes) const { return l.record(at, bytes); }
};
void dma_chain(Layout& l, u32 t, ResourceChains* chains) {
  ChainBlock block{l, chains};
  if (const char* fault = draw_chain_fault(block, t, chains ? &chains->walks : nullptr))
    l.fail(fault, t);
}

// A DrawRes as draw_res_bind relocates it.
void draw_res(Layout& l, u32 r) {
  const s32 n = l.count(r + DRES_COUNT);
  if (n == 0) return;
  const u32 table = l.ref(r + DRES_ENTRIES, bytes_of(n, 4), "draw resource table");
  if (table == 0 && n > 0) return void(l.fail("draw resource without table", r));
  ResourceChains chains;
  for (s32 i = 0; i < n && l.ok(); ++i) {
    const u32 e = l.ref(table + 4 * u32(i), DRES_ENTRY_BYTES, "draw resource entry");
    if (e == 0) return void(l.fail("draw resource entry", table + 4 * u32(i)));
    l.writes(e + DRES_ENTRY_BYTE2, 1);
    const s32 batches = l.count(e + DRES_ENTRY_BATCH_COUNT);
    const u32 array = l.ref(e + DRES_ENTRY_BATCHES, bytes_of(batches, BATCH_BYTES), "draw batches");
    if (array == 0 && batches > 0) return void(l.fail("draw batches", e));
    std::vector<u32> drawn;  // the chains the entry's batches so far are drawn by
    for (s32 j = 0; j < batches && l.ok(); ++j) {
      const u32 b = array + BATCH_BYTES * u32(j);
      l.writes(b, BATCH_WRITTEN);
      l.ref(b + BATCH_REF_36, 4, "draw batch reference");
      // A chain that an earlier batch of the entry is drawn by is walked, and checked, with that
      // batch; one that an earlier batch only sends by count is not.
      const u32 count = l.half(b + BATCH_QWORDS), chain = l.raw(b + BATCH_DATA);
      if (count == 0 && chain != 0) {
        if (std::find(drawn.begin(), drawn.end(), chain) != drawn.end()) {
          l.rewrite(b + BATCH_DATA);
          continue;
        }
        drawn.push_back(chain);
      }
      // The batch's VIF1 data as the frame's draw sends it: its quadwords, or the chain it calls.
      const u32 data = l.ref(b + BATCH_DATA, count != 0 ? 16 * u64(count) : DMATAG_BYTES,
                             "batch data");
      if (data % 16 != 0) l.fail("batch data off its quadwords", data);
      else if (count == 0 && data != 0) dma_chain(l, data, &chains);
      else if (data != 0) l.vif_codes(data, count);
    }
  }
}

// A tree of `bytes`-sized nodes: children and parent links consistent, run-time fields empty.
template <typename NodeFields>
void tree(Layout& l, u32 node, u32 parent, u32 depth, u32 bytes, NodeFields fields) {
  if (!l.ok()) return;
  if (depth > WORLD_TREE_DEPTH_LIMIT) return void(l.fail("tree too deep", node));
  if (l.raw(node + NODE_PARENT) != parent) return void(l.fail("tree parent link", node));
  l.ref(node + NODE_PARENT, bytes, "tree parent");
  fields(node);
  const s32 n = l.count(node + NODE_CHILD_COUNT);
  if (n < 0 || n > NODE_CHILD_SLOTS) return void(l.fail("tree child count", node));
  for (s32 i = 0; i < n && l.ok(); ++i) {
    const u32 child = l.ref(node + NODE_CHILDREN + 4 * u32(i), bytes, "tree child");
    if (child == 0) return void(l.fail("tree child", node));
    tree(l, child, node, depth + 1, bytes, fields);
  }
}

void coll_tree(Layout& l, u32 root) {
  tree(l, root, 0, 1, CN_BYTES, [&](u32 n) {
    // Linking writes the triangle batch, registration the body and volume lists.
    l.writes(n + CN_TRI_BATCH, 4);
    l.writes(n + CN_BODY_HEAD, CN_BYTES - CN_BODY_HEAD);
    for (u32 f : {CN_TRI_BATCH, CN_BODY_HEAD, CN_BODY_TAIL, CN_VOLUME_HEAD, CN_VOLUME_TAIL,
                  CN_BODY_COUNT, CN_VOLUME_COUNT})
      if (l.raw(n + f) != 0) return void(l.fail("collision node lists not empty", n));
    if (const u32 block = l.ref(n + CN_ELEM_BLOCK, CEB_BYTES, "element block"); block != 0)
      l.ref(block + CEB_ELEMS, bytes_of(l.count(block + CEB_COUNT), CEB_ELEM_BYTES), "elements");
  });
}

void draw_tree(Layout& l, u32 root) {
  tree(l, root, 0, 1, WDN_BYTES, [&](u32 n) {
    // Linking writes the resource, the visit word's flags and the slots.
    l.writes(n + WDN_RES, WDN_SLOTS - WDN_RES);
    if (l.raw(n + WDN_RES) != 0) return void(l.fail("draw node resource not empty", n));
    const s32 slots = l.count(n + WDN_SLOT_COUNT);
    const u32 array = l.ref(n + WDN_SLOTS, bytes_of(slots, 4), "draw node slots");
    if (array == 0 && slots > 0) return void(l.fail("draw node slots", n));
    l.writes(array, bytes_of(slots, 4));
    for (s32 i = 0; i < slots; ++i)
      if (l.raw(array + 4 * u32(i)) != 0) return void(l.fail("draw node slot not empty", n));
    l.ref(n + WDN_REF_72, 4, "draw node reference");
  });
}

void ovr160(Layout& l, u32 r, s32 records) {
  if (l.word(r + OVR160_INDEX) >= u32(records > 0 ? records : 0))
    return void(l.fail("override of a missing record", r));
  const s32 n = l.count(r + OVR160_RES_COUNT);
  const u32 table = l.ref(r + OVR160_RES, bytes_of(n, 4), "override resources");
  if (table == 0 && n > 0) return void(l.fail("override resources", r));
  for (s32 i = 0; i < n && l.ok(); ++i) {
    const u32 res = l.ref(table + 4 * u32(i), DRES_BYTES, "override resource");
    if (res == 0) return void(l.fail("override resource", r));
    draw_res(l, res);
  }
  const s32 pairs = l.count(r + OVR160_PAIR_COUNT);
  if (pairs == 0) return;
  const u32 array = l.ref(r + OVR160_PAIRS, bytes_of(pairs, OVR_PAIR_BYTES), "override pairs");
  if (array == 0 && pairs > 0) return void(l.fail("override pairs", r));
  for (s32 i = 0; i < pairs; ++i) {
    const u32 pair = array + OVR_PAIR_BYTES * u32(i);
    if (l.word(pair) != 0) l.ref(pair + 4, 4, "override pair");
  }
}

// A collision block's triangles, as a query or a part's mesh walks its count of them.
void tri_batch(Layout& l, u32 b) {
  const s32 n = l.count(b + CTB_COUNT);
  if (l.ref(b + CTB_TRIS, bytes_of(n, CTRI_BYTES), "triangles") == 0 && n > 0)
    l.fail("triangles counted without their table", b);
}

void ovr24(Layout& l, u32 r, s32 records) {
  if (l.word(r + OVR24_INDEX) >= u32(records > 0 ? records : 0))
    return void(l.fail("override of a missing record", r));
  const s32 n = l.count(r + OVR24_ELEM_COUNT);
  const u32 elems = l.ref(r + OVR24_ELEMS, bytes_of(n, OVR24_ELEM_BYTES), "override elements");
  if (elems == 0 && n > 0) return void(l.fail("override elements", r));
  for (s32 i = 0; i < n && l.ok(); ++i) {
    const u32 e = elems + OVR24_ELEM_BYTES * u32(i);
    if (const u32 b = l.ref(e + OVR24_ELEM_BATCH, CTB_BYTES, "override triangles"); b != 0)
      tri_batch(l, b);
    const s32 parts = l.count(e + OVR24_ELEM_PART_COUNT);
    if (const u32 p = l.ref(e + OVR24_ELEM_PARTS, bytes_of(parts, OVR24_PART_BYTES), "parts"); p != 0) {
      for (s32 k = 0; k < parts; ++k) {
        const u32 part = p + OVR24_PART_BYTES * u32(k);
        if (l.half(part + OVR24_PART_FLAG_A) != 0) l.ref(part + OVR24_PART_REF_A, 4, "part");
        if (l.half(part + OVR24_PART_FLAG_B) != 0) l.ref(part + OVR24_PART_REF_B, 4, "part");
      }
    }
    if (const u32 b = l.ref(e + OVR24_ELEM_BLOCK, CEB_BYTES, "override element block"); b != 0)
      l.ref(b + CEB_ELEMS, bytes_of(l.count(b + CEB_COUNT), CEB_ELEM_BYTES), "elements");
  }
}

// A table of `n` references at the offset in `field` (relocated when non-zero), each naming a
// record of `bytes` handed to `fn`.
template <typename Fn>
void ref_table(Layout& l, u32 field, s32 n, u32 bytes, const char* what, Fn fn) {
  const u32 table = l.ref(field, bytes_of(n, 4), what);
  if (table == 0) return;
  for (s32 i = 0; i < n && l.ok(); ++i) {
    const u32 r = l.ref(table + 4 * u32(i), bytes, what);
    if (r == 0) return void(l.fail(what, table + 4 * u32(i)));
    fn(r);
  }
}

// The render-pass table as rpass_backdrops_bind binds it: `count` backdrop blocks of six faces,
// each face a set of batches (at least one: the submission reads the first batch's corners)
// whose owner, material, state and draw-type words the binding writes and whose data word it
// relocates. Sets, batches and data are records of the image.
void backdrops(Layout& l, u32 table, s32 count) {
  for (s32 i = 0; i < count && l.ok(); ++i) {
    const u32 block = l.always(table + 4 * u32(i), 4 * BACKDROP_FACES, "backdrop block");
    for (u32 f = 0; f < BACKDROP_FACES && l.ok(); ++f) {
      const u32 set = l.always(block + 4 * f, DBS_BYTES, "backdrop face");
      if (set == 0) return;
      const s32 n = l.count(set + DBS_COUNT);
      if (n < 1) return void(l.fail("backdrop face without batches", set));
      const u32 batches = l.always(set + DBS_BATCHES, bytes_of(n, DB_BYTES), "backdrop batches");
      for (s32 j = 0; j < n && l.ok(); ++j) {
        const u32 b = batches + DB_BYTES * u32(j);
        l.writes(b, DB_QWORDS);
        // Its VIF1 data as the panel or the frame's draw sends it: its quadwords by reference;
        // with none, the frame's draw calls it, unless its node draw is its own type's and sends
        // only counted data (the panel's, the strand field's). Nothing relocates that chain.
        const u32 count = l.half(b + DB_QWORDS);
        const u64 bytes = std::max<u64>(j == 0 ? BACKDROP_CORNER_DATA : 0, 16 * u64(count));
        const u32 data = l.always(b + DB_DATA, bytes, "backdrop data");
        if (data % 16 != 0) return void(l.fail("backdrop data off its quadwords", data));
        const u32 draw = dtype_node_draw_of(l.raw(b + DB_NODE_DRAW));
        const bool counted_only = (draw == PANEL_DRAW || draw == STRAND_DRAW) &&
                                  dtype_is_node_draw_of(l.raw_half(b + DB_TYPE), draw);
        if (count == 0 && data != 0 && !counted_only) dma_chain(l, data, nullptr);
        else if (count != 0) l.vif_codes(data, count);
      }
    }
  }
}

// The world textures the checks left out, by their Surface's guest address: the run-time's own
// record, never a byte of the file. Each check replaces what an earlier one found in the memory
// it checks (the image read again, a block read into its slot); set-up leaves them out.
struct LeftOutRecord {
  u32 epoch = 0;
  std::vector<u32> surfaces;
};
LeftOutRecord& left_out_record() {
  static LeftOutRecord record;
  if (record.epoch != guest_memory_epoch) record = LeftOutRecord{guest_memory_epoch, {}};
  return record;
}
// What the check of the bytes `l` read found, as they are accepted (or refused: `accepted`
// false, nothing left out of what is not set up), one line for each texture left out.
void left_out_note(const Layout& l, bool accepted) {
  static host::DiagLimit limit(16);
  auto& surfaces = left_out_record().surfaces;
  std::erase_if(surfaces, [&](u32 a) { return a >= l.lo_address() && a < l.hi_address(); });
  if (!accepted) return;
  for (const Layout::LeftOut& t : l.left_out()) {
    surfaces.push_back(u32(l.address(t.s)));
    if (limit.take())
      host::diag("[world] texture %u at 0x%08x left out: %s\n", t.id, u32(l.address(t.s)), t.why);
  }
}

bool refuse(host::DiagLimit& limit, const char* kind, u32 where, const Layout& l) {
  if (limit.take())
    host::diag("[world] %s at 0x%08x refused: %s (0x%llx)\n", kind, where, l.why(),
               (unsigned long long)l.what());
  return false;
}

void portal(Layout& l, u32 p, s32 items, s32 portals) {
  for (u32 f : {WP_ITEM_0, WP_ITEM_1})
    if (l.count(p + f) >= items) return void(l.fail("portal item", p));
  for (u32 f : {WP_DEPTH_0, WP_DEPTH_1})
    if (l.count(p + f) < 0 || l.count(p + f) > WORLD_PORTAL_DEPTH_LIMIT)
      return void(l.fail("portal depth", p));
  // A linked side names a portal and its side, or -1 for none: the linked camera takes every
  // other link as a portal's index.
  if ((l.half(p + WP_FLAGS) & WP_FLAG_LINKED) != 0) {
    for (u32 side = 0; side < 2; ++side) {
      const s32 link = l.count(p + WP_LINK_0 + 4 * side);
      const s32 link_side = l.count(p + WP_LINK_SIDE_0 + 4 * side);
      if (link < -1 || link >= portals || (link >= 0 && link_side != 0 && link_side != 1))
        return void(l.fail("portal link", p));
    }
  }
  l.writes(p + WP_SURFACE_TEXTURE, 4);
  // The surface's VIF1 data as the portal pass sends it (draw_vu1_call_table): its quadwords;
  // with none, the chain it calls, which nothing relocates.
  if (const u32 data = l.raw(p + WP_SURFACE_DATA); data != 0) {
    if (!l.rewrite(p + WP_SURFACE_DATA)) return;
    const u32 qwc = l.half(p + WP_SURFACE_QWC);
    if (!l.inside(data, 16 * u64(qwc)) || data % 16 != 0) l.fail("portal surface data", p);
    else if (qwc == 0) dma_chain(l, data, nullptr);
    else l.vif_codes(data, qwc);
  }
}

}  // namespace world_check_detail

using namespace world_check_detail;

bool world_image_ok(u32 base, u32 size) {
  static host::DiagLimit limit(50);
  Layout l(base, 0, size, HEADER_FIELDS_END);
  if (mem_region_left(base) < size) l.fail("image beyond memory", size);
  if (size < HEADER_FIELDS_END) l.fail("image smaller than its header", size);
  if (!l.ok()) return left_out_note(l, false), refuse(limit, "world image", base, l);
  const u32 w = 0;
  const s32 n = l.count(w + WD_ITEM_COUNT), portals = l.count(w + WD_PORTAL_COUNT);
  const s32 chunks = l.count(w + WD_CHUNK_COUNT);
  if (n < 0 || n > WORLD_ITEM_LIMIT) l.fail("item count", u32(n));
  if (portals < 0) l.fail("portal count", u32(portals));
  if (chunks < 0 || chunks > WORLD_STREAM_CHUNK_LIMIT) l.fail("stream chunk count", u32(chunks));
  const s32 tex_a = l.count(w + WD_STREAM_TEX_A), tex_b = l.count(w + WD_STREAM_TEX_B);
  if (tex_a < 0 || tex_b < 0 || tex_a > WORLD_STREAM_TEXTURE_LIMIT - tex_b)
    l.fail("streamed texture places", u32(tex_a));

  // The texture count sizes the material index (with the streamed places) and its walks.
  if (const s32 t = l.count(w + WD_TEX_COUNT); t < 0) {
    l.fail("texture count", u32(t));
  } else if (t != 0) {
    const u32 entries = l.ref(w + WD_TEX_ENTRIES, bytes_of(t, TEX_ENTRY_BYTES), "texture entries");
    if (entries == 0 && t > 0) l.fail("texture entries", 0);
    for (s32 i = 0; i < t && l.ok(); ++i) tex_entry(l, entries + TEX_ENTRY_BYTES * u32(i));
  }

  // Chunk sources first: the items' block lists name them.
  s32 sources = 0;
  if (const u32 list = l.ref(w + WD_PTRLIST, 16, "chunk source list"); list != 0) {
    sources = l.count(list + PTRLIST_COUNT);
    const u32 table = l.ref(list + PTRLIST_TABLE, bytes_of(sources, 4), "chunk sources");
    if (table == 0 && sources > 0) l.fail("chunk sources", list);
    for (s32 i = 0; i < sources && l.ok(); ++i) {
      const u32 source = l.ref(table + 4 * u32(i), 8, "chunk source");
      // A block is read in whole 2048-byte units into a slot of one stream chunk.
      if (source == 0) l.fail("chunk source", table + 4 * u32(i));
      else if ((u64(l.word(source + CHUNK_SIZE)) + WSE_SIZE_ROUND - 1) / WSE_SIZE_ROUND *
                   WSE_SIZE_ROUND > l.word(w + WD_CHUNK_SIZE))
        l.fail("chunk larger than a stream chunk", source);
    }
  }

  const u32 items = l.ref(w + WD_ITEMS, bytes_of(n, 4), "item table");
  if (items == 0 && n > 0) l.fail("item table", 0);
  std::vector<s32> pass_keys;
  // The fog and overlay entries the items name, each table to hold them (an index below 0 names
  // none).
  u64 fog_entries = 0, overlay_entries = 0;
  for (s32 i = 0; i < n && l.ok(); ++i) {
    const u32 item = l.ref(items + 4 * u32(i), WI_BYTES, "item");
    if (item == 0) {
      l.fail("item", items + 4 * u32(i));
      break;
    }
    // Its own index picks its driver state, its visit entry and its camera bucket.
    if (l.word(item + WI_INDEX) >= u32(n)) l.fail("item index", item);
    pass_keys.push_back(l.count(item + WI_PASS_KEY));
    auto entries = [](s32 index) { return u64(std::max<s64>(index, -1) + 1); };
    fog_entries = std::max(fog_entries, entries(l.count(item + WI_FOG_INDEX)));
    overlay_entries = std::max(overlay_entries, entries(l.count(item + WI_OVERLAY_INDEX)));
    if (const u32 root = l.ref(item + WI_DRAW_ROOT, WDN_BYTES, "draw tree"); root != 0)
      draw_tree(l, root);
    if (const u32 root = l.ref(item + WI_COLL_ROOT, CN_BYTES, "collision tree"); root != 0)
      coll_tree(l, root);
    const s32 links = l.count(item + WI_PORTAL_COUNT);
    const u32 list = l.ref(item + WI_PORTAL_LIST, bytes_of(links, 4), "item portals");
    if (list == 0 && links > 0) l.fail("item portals", item);
    for (s32 k = 0; k < links && l.ok(); ++k)
      if (l.word(list + 4 * u32(k)) >= u32(portals)) l.fail("item portal index", list);
    l.ref(item + WI_REC96, bytes_of(l.count(item + WI_REC96_COUNT), REC96_BYTES), "item records");
    if (const u32 blocks = l.ref(item + WI_BLOCK_LIST, 8, "block list"); blocks != 0) {
      const s32 ids = l.count(blocks + IDLIST_COUNT);
      if (ids != 0 && l.raw(blocks + IDLIST_IDS) != 0) {
        const u32 table = l.ref(blocks + IDLIST_IDS, bytes_of(ids, 4), "block ids");
        for (s32 k = 0; k < ids && l.ok(); ++k)
          if (l.word(table + 4 * u32(k)) >= u32(sources)) l.fail("block id", table);
      } else if (ids > 0) {
        l.fail("block ids", blocks);
      }
    }
  }

  const u32 portal_array = l.ref(w + WD_PORTALS, bytes_of(portals, WP_BYTES), "portals");
  if (portal_array == 0 && portals > 0) l.fail("portals", 0);
  for (s32 i = 0; i < portals && l.ok(); ++i) portal(l, portal_array + WP_BYTES * u32(i), n, portals);

  l.ref(w + WD_REF_136, 4, "world reference");
  // Overrides, of the image and of streamed blocks, are linked into these records, and a prop's
  // binding walks them by their counts: records counted without their table refuse the image.
  // Their two override links (the override attached, the one it replaced) are the run-time's:
  // set-up and the blocks' links push onto them, a block's release pops the replaced one back, and
  // a prop draws a record's parts by them. The file leaves them empty, or a record no override
  // names would keep a file's word as its attached override (its parts drawn through it).
  auto links_empty = [&](u32 r, u32 attached, u32 replaced) {
    l.writes(r + attached, 4);
    l.writes(r + replaced, 4);
    if (l.raw(r + attached) != 0 || l.raw(r + replaced) != 0) l.fail("override links not empty", r);
  };
  const s32 rec160 = l.count(w + WD_REC160_COUNT), rec24 = l.count(w + WD_REC24_COUNT);
  const u32 rec160s = l.ref(w + WD_REC160, bytes_of(rec160, REC160_BYTES), "160-byte records");
  if (rec160s == 0 && rec160 > 0) l.fail("160-byte records", 0);
  for (s32 i = 0; rec160s != 0 && i < rec160 && l.ok(); ++i)
    links_empty(rec160s + REC160_BYTES * u32(i), REC160_OVERRIDE, REC160_REPLACED);
  const u32 rec24s = l.ref(w + WD_REC24, bytes_of(rec24, REC24_BYTES), "24-byte records");
  if (rec24s == 0 && rec24 > 0) l.fail("24-byte records", 0);
  for (s32 i = 0; rec24s != 0 && i < rec24 && l.ok(); ++i) {
    l.ref(rec24s + REC24_BYTES * u32(i) + REC24_REF, 4, "record");
    links_empty(rec24s + REC24_BYTES * u32(i), REC24_OVERRIDE, REC24_REPLACED);
  }
  l.ref(w + WD_REC96, REC96_BYTES, "96-byte records");
  // The pass table: a backdrop block for the default pass (0) and for each pass key an item names.
  const s32 pass_count = l.count(w + WD_PASS_VALUE);
  if (const u32 passes = l.ref(w + WD_PASS_RECORD, bytes_of(pass_count, 4), "render passes")) {
    if (pass_count < 0) l.fail("render pass count", u32(pass_count));
    for (s32 key : pass_keys)
      if (key < 0 || key >= pass_count) l.fail("item pass key", u32(key));
    backdrops(l, passes, pass_count);
  }
  l.ref(w + WD_FOG_TABLE, std::max<u64>(4, fog_entries * FE_BYTES), "fog table");
  l.ref(w + WD_OVERLAY_TABLE, std::max<u64>(4, overlay_entries * OVERLAY_BYTES), "overlay table");
  l.ref(w + WD_MODULE_N, 4, "renderer record");
  // The height grid: the queries read a sample of each of its columns x rows cells (the cell
  // clamped into the grid, so one at least).
  if (const u32 g = l.ref(w + WD_SUBSTATE, SUBSTATE_REF + 4, "sub-state"); g != 0) {
    const s32 columns = l.count(g + WG_COLUMNS), rows = l.count(g + WG_ROWS);
    if (columns < 0 || rows < 0) l.fail("height grid size", g);
    const u64 cells = u64(std::max(columns, 1)) * u64(std::max(rows, 1));
    if (l.ref(g + WG_SAMPLES, 2 * cells, "height grid samples") == 0)
      l.fail("height grid samples", g);
  }
  l.ref(w + WD_REF_128, 4, "world reference");
  l.ref(w + WD_ENV, ENV_BYTES, "environment");

  const s32 o160 = l.count(w + WD_OVR160_COUNT), o24 = l.count(w + WD_OVR24_COUNT);
  if (const u32 a = l.ref(w + WD_OVR160, bytes_of(o160, OVR160_BYTES), "overrides"); a != 0)
    for (s32 i = 0; i < o160 && l.ok(); ++i) ovr160(l, a + OVR160_BYTES * u32(i), rec160);
  if (const u32 a = l.ref(w + WD_OVR24, bytes_of(o24, OVR24_BYTES), "overrides"); a != 0)
    for (s32 i = 0; i < o24 && l.ok(); ++i) ovr24(l, a + OVR24_BYTES * u32(i), rec24);
  const bool accepted = l.settled();
  left_out_note(l, accepted);
  return accepted ? true : refuse(limit, "world image", base, l);
}

bool world_block_mapped(GuestContext& c, u32 block, u32 offset, u32 size) {
  const u32 page = mem_load32(PAGEMAP + PM_PAGE);
  if (block == 0 || page == 0 || u64(offset) + size > 0xffffffffu || mem_region_left(block) < size)
    return false;
  for (u64 x = offset; x < u64(offset) + size; x = (x / page + 1) * page) {
    const u32 at = pagemap_translate(c, u32(x));
    // A page the map does not hold translates as an offset into page 0.
    if (at - u32(x % page) == 0 || at != block + u32(x - offset)) return false;
  }
  return true;
}

bool world_block_ok(GuestContext& c, u32 block, u32 offset, u32 size) {
  static host::DiagLimit limit(20);
  Layout l(block, offset, offset + size, BLK_HEADER_BYTES);
  if (u64(offset) + size > 0xffffffffu) l.fail("block beyond the file offsets", offset);
  else if (mem_region_left(block) < size) l.fail("block beyond memory", size);
  else if (size < BLK_HEADER_BYTES) l.fail("block smaller than its header", size);
  // Set-up and binding reach the block's records through the page map, which must map every page
  // of its bytes where they lie; a block of no memory (address 0, or in the page at address 0,
  // where an offset the map does not hold translates) has none of its words read.
  else if (!world_block_mapped(c, block, offset, size))
    l.fail("block not mapped where it lies", offset);
  if (!l.ok()) return refuse(limit, "streamed block", offset, l);
  const u32 b = offset, world = world_data();
  const s32 n = s32(mem_load32(world + WD_ITEM_COUNT));
  // The root of item k's tree in the set-up image, 0 for none.
  auto root = [&](s32 k, u32 field) {
    return k >= 0 && k < n ? mem_load32(world_item_record(c, k) + field) : 0;
  };
  auto named = [&](s32 k, u32 field, u32 r) {
    if (root(k, field) == 0) l.fail("record of an item without its tree", r);
  };

  ref_table(l, b + BLK_TEX, l.count(b + BLK_TEX_COUNT), TEX_ENTRY_BYTES, "block textures",
            [&](u32 t) { tex_entry(l, t); });
  ref_table(l, b + BLK_RES, l.count(b + BLK_RES_COUNT), DRES_BYTES, "block resources", [&](u32 r) {
    draw_res(l, r);
    if (const s32 k = s32(l.word(r + DRES_KEY)) >> 16; k != -1) named(k, WI_DRAW_ROOT, r);
  });
  ref_table(l, b + BLK_SLOTS, l.count(b + BLK_SLOT_COUNT), DSLOT_BYTES, "block slots", [&](u32 r) {
    if (const u32 res = l.ref(r + DSLOT_RES, DRES_BYTES, "slot resource"); res != 0) draw_res(l, res);
    const s32 k = s32(l.word(r + DSLOT_KEY)) >> 16;
    named(k, WI_DRAW_ROOT, r);
    if (!l.ok()) return;
    const u32 node = wtree_find_node_2(c, root(k, WI_DRAW_ROOT), l.word(r + DSLOT_KEY));
    if (node != 0 && l.word(r + DSLOT_INDEX) >= mem_load32(node + WDN_SLOT_COUNT))
      l.fail("slot index", r);
  });
  ref_table(l, b + BLK_BATCHES, l.count(b + BLK_BATCH_COUNT), CTB_BYTES, "block triangles",
            [&](u32 r) {
              tri_batch(l, r);
              if (const u32 k = l.word(r + CTB_KEY) >> 16; k != 0xffff) named(s32(k), WI_COLL_ROOT, r);
            });
  ref_table(l, b + BLK_ELEMS, l.count(b + BLK_ELEM_COUNT), CEB_BYTES, "block elements", [&](u32 r) {
    l.ref(r + CEB_ELEMS, bytes_of(l.count(r + CEB_COUNT), CEB_ELEM_BYTES), "elements");
    if (const s32 k = s32(l.word(r + CEB_KEY)) >> 16; k != -1) named(k, WI_COLL_ROOT, r);
  });
  ref_table(l, b + BLK_OVR160, l.count(b + BLK_OVR160_COUNT), OVR160_BYTES, "block overrides",
            [&](u32 r) { ovr160(l, r, s32(mem_load32(world + WD_REC160_COUNT))); });
  ref_table(l, b + BLK_OVR24, l.count(b + BLK_OVR24_COUNT), OVR24_BYTES, "block overrides",
            [&](u32 r) { ovr24(l, r, s32(mem_load32(world + WD_REC24_COUNT))); });
  const bool accepted = l.settled();
  left_out_note(l, accepted);
  return accepted ? true : refuse(limit, "streamed block", offset, l);
}

bool world_texture_left_out(u32 s) {
  const auto& surfaces = left_out_record().surfaces;
  return std::find(surfaces.begin(), surfaces.end(), s) != surfaces.end();
}

u32 world_block_left(u32 address) {
  const u32 base = mem_load32(PAGEMAP + PM_BLOCK);
  if (mem_load32(WORLD_STATE + WS_STATE) == 0 || base == 0 || world_data() != base) return 0;
  u32 start = 0, bytes = 0;
  return pagemap_memory_holding(address, &start, &bytes) ? bytes - (address - start) : 0;
}

}  // namespace guest
