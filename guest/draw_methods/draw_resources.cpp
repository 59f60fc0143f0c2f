// Draw resources: a loaded block whose references are offsets from its start is prepared in
// place once (texture Surfaces laid out, parts, element lists, elements and batches relocated,
// each batch given its draw type's callbacks and bound to the registry), after a check of the
// whole block against the memory that holds it. Also the resource's queries and the draw clock.
#include <unordered_set>
#include <utility>
#include <vector>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/math/math_approx.h"
#include "guest/render_lists/render_lists.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/system/write_check.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"

namespace guest {
namespace draw_resources_detail {

// A Surface's level words hold seven levels, as many as the GS takes; the layout follows
// three-plane images this many levels down.
constexpr u32 SURFACE_LEVEL_LIMIT = (SURFACE_LEVEL_GS_ADDR - SURFACE_LEVEL_DATA) / 4;
constexpr u32 SURFACE_NESTING = 4;

// The check of a resource before preparation: every structure preparation follows must lie in
// the bytes the resource came with (to the end of its memory region for one no pack holds),
// every word it relocates must be relocated once (a shared table or block would otherwise be
// moved twice), and no count or kind it reads may lie where preparation writes (relocated words,
// Surface layouts, batch words), so the loops run as checked.
class ResourceCheck {
 public:
  ResourceCheck(u32 resource, u32 base)
      : base_(base), start_(resource), end_(u64(resource) + res_bytes_left(resource)) {}

  // The header is read before anything else: it must lie in the resource's bytes. A resource
  // object without data (0) has none.
  bool header() { return (start_ != 0 && span(start_, DRES_HEADER_BYTES)) || fail("header"); }

  bool run() {
    const u32 r = start_;
    if (!header()) return false;
    writes(r + DRES_PREPARED, 1);  // set once preparation is done
    if (const u32 t = field(r + DRES_TEXTURES); t != 0) {
      if (!relocates(r + DRES_TEXTURES)) return false;
      const s32 n = s32(trusted(r + DRES_TEX_COUNT, 4));
      textures_held_ = n > 0 ? u32(n) : 0;
      for (s32 i = 0; i < n; ++i) {
        const u64 rec = u64(base_) + t + DTEX_BYTES * u64(i);
        if (!span(rec, DTEX_BYTES)) return fail("texture record");
        for (u32 k = 0; k < DTEX_SURFACE_COUNT; ++k) {
          const u32 w = u32(rec) + DTEX_SURFACES + 4 * k, off = field(w);
          if (off == 0) continue;
          if (!relocates(w) || !surface(u64(base_) + off, 0)) return fail("texture Surface");
        }
      }
    }
    textures_ = mem_load32(r + DRES_TEXTURES);
    // A draw walks the counted parts whether or not the table is there.
    const s32 n = s32(trusted(r + DRES_PART_COUNT, 4));
    if (const u32 p = field(r + DRES_PARTS); p != 0) {
      if (!relocates(r + DRES_PARTS)) return false;
      for (s32 i = 0; i < n; ++i) {
        const u64 w = u64(base_) + p + 4 * u64(i);
        if (!span(w, 4) || !relocates(u32(w))) return fail("part table");
        if (!part(u64(base_) + mem_load32(u32(w)))) return false;
      }
    } else if (n > 0) {
      return fail("part table");
    }
    return settled();
  }

 private:
  // A Surface as its layout writes it (levels, palette and width words); a three-plane image's
  // planes, offsets from the Surface, down to the nesting the layout follows. Laying a Surface
  // out again changes nothing but a three-plane image's planes.
  bool surface(u64 s, u32 depth) {
    if (!span(s, SURFACE_HEADER_BYTES)) return false;
    const bool planar = surface_format_is_planar(s32(trusted(s + SURFACE_FORMAT, 4)));
    if (planar && !span(s, SURFACE_HEADER_BYTES + 4 * SURFACE_PLANE_COUNT)) return false;
    if (!surfaces_.insert(u32(s)).second) return !planar;
    if (trusted(s + SURFACE_LEVEL_COUNT, 1) > SURFACE_LEVEL_LIMIT) return false;
    trusted(s + SURFACE_PALETTE_COUNT, 1);
    trusted(s + SURFACE_WIDTH, 2);
    writes(s + SURFACE_LEVEL_DATA, SURFACE_HEADER_BYTES - SURFACE_LEVEL_DATA);
    // What texture uses read of it (settled() holds it to the resource's bytes): a plain image's
    // palettes and levels, a plane's levels whatever its format; the height sizes them.
    if (!planar || depth > 0) {
      trusted(s + SURFACE_HEIGHT, 2);
      uploaded_.push_back({u32(s), depth > 0});
    }
    if (!planar) return true;
    writes(s + SURFACE_PLANES, 4 * SURFACE_PLANE_COUNT);
    for (u32 i = 0; i < SURFACE_PLANE_COUNT && depth < SURFACE_NESTING; ++i)
      if (!surface(s + mem_load32(u32(s) + SURFACE_PLANES + 4 * i), depth + 1)) return false;
    return true;
  }
  bool part(u64 p) {
    if (!span(p, DPART_BYTES)) return fail("part");
    if (const u32 l = field(p + DPART_ELEMENTS); l != 0) {
      if (!relocates(u32(p) + DPART_ELEMENTS) || !elements(u64(base_) + l)) return false;
    }
    if (const u32 a = field(p + DPART_AUX); a != 0) {
      const u64 block = u64(base_) + a;
      if (!relocates(u32(p) + DPART_AUX) || !span(block, DAUX_BYTES)) return fail("aux block");
      const u32 tris = field(block + DAUX_OFFSET);
      if (tris != 0 && !relocates(u32(block) + DAUX_OFFSET)) return false;
      // The block is the part's collision triangles: a body of its shape, and every query of
      // that body, walks the block's own count of them from its offset.
      static_assert(DAUX_OFFSET == CTB_TRIS && DAUX_BYTES == CTB_BYTES, "a triangle batch");
      const s32 n = s32(trusted(block + CTB_COUNT, 4));
      if (n > 0 && (tris == 0 || !span(u64(base_) + tris, CTRI_BYTES * u64(n))))
        return fail("collision triangles");
    }
    return true;
  }
  bool elements(u64 list) {
    if (!span(list, DELIST_BYTES)) return fail("element list");
    const s32 n = s32(trusted(list + DELIST_COUNT, 4));
    if (n == 0) return true;
    if (!relocates(u32(list) + DELIST_TABLE)) return false;
    const u32 table = mem_load32(u32(list) + DELIST_TABLE);
    for (s32 i = 0; i < n; ++i) {
      const u64 w = u64(base_) + table + 4 * u64(i);
      if (!span(w, 4) || !relocates(u32(w))) return fail("element table");
      if (!element(u64(base_) + mem_load32(u32(w)))) return false;
    }
    return true;
  }
  bool element(u64 e) {
    if (!span(e, DELEM_HEADER_BYTES)) return fail("element");
    const s32 n = s32(trusted(e + DELEM_BATCH_COUNT, 4));
    const u8 kind = u8(trusted(e + DELEM_KIND, 1));
    if (n > 0 && !span(e + DELEM_HEADER_BYTES, DBATCH_BYTES * u64(n))) return fail("batches");
    writes(e + DELEM_BATCHES, 4);
    for (s32 j = 0; j < n; ++j) {
      const u32 s = u32(e) + DELEM_HEADER_BYTES + DBATCH_BYTES * u32(j);
      // Preparation and the registry's binding write the words below the batch's data words.
      writes(s, DBATCH_QWC);
      const s32 tex = s32(mem_load32(s + DBATCH_TEXTURE));
      // A texture index names one of the records of the resource's texture table (each checked
      // and its Surfaces relocated and laid out above): a record past them would be handed to
      // the draw with its Surface words as the file gave them, offsets that the draw's material
      // set-up takes for Surfaces to make resident, writing their GS addresses there.
      if (tex >= 0 && (textures_ == 0 || u32(tex) >= textures_held_))
        return fail("texture index");
      if (!relocates(s + DBATCH_PARAMS)) return false;
      if (kind == DELEM_KIND_DATA || kind == DELEM_KIND_BLOCK) {
        if (!relocates(s + DBATCH_DATA)) return false;
      }
      if (kind == DELEM_KIND_BLOCK && !block(u64(base_) + mem_load32(s + DBATCH_DATA)))
        return false;
    }
    return true;
  }
  bool block(u64 b) {
    if (!span(b, DBLOCK_BYTES)) return fail("data block");
    const u32 table = field(b + DBLOCK_TABLE);
    if (table == 0) return true;
    if (!relocates(u32(b) + DBLOCK_TABLE)) return false;
    const u32 n = trusted(b + DBLOCK_COUNT, 4);
    for (u32 i = 0; i < n; ++i) {
      const u64 w = u64(base_) + table + 4 * u64(i);
      if (!span(w, 4) || !relocates(u32(w))) return fail("block table");
      const u64 entry = u64(base_) + mem_load32(u32(w));
      if (!span(entry, DBLOCK_ENTRY_BYTES)) return fail("block entry");
      if (field(entry + DBLOCK_ENTRY_OFFSET) != 0 && !relocates(u32(entry) + DBLOCK_ENTRY_OFFSET))
        return false;
    }
    return true;
  }

  bool span(u64 a, u64 n) const { return a >= start_ && a + n <= end_; }
  bool relocates(u32 word) {
    if (!span(word, 4)) return fail("relocated word");
    writes(word, 4);
    return relocated_.insert(word).second || fail("word relocated twice");
  }
  void writes(u64 a, u64 n) { writes_.writes(a, n); }
  // A reference field, relocated when non-zero: a zero one must stay zero, so it is kept apart
  // from what preparation writes as a relocated one would be.
  u32 field(u64 a) {
    const u32 v = mem_load32(u32(a));
    if (v == 0) writes(a, 4);
    return v;
  }
  // A count or kind of `n` bytes that preparation's loops follow.
  u32 trusted(u64 a, u32 n) {
    writes_.trusted(a, n);
    return n == 1 ? mem_load8(u32(a)) : n == 2 ? mem_load16(u32(a)) : mem_load32(u32(a));
  }
  // After the walk: no two writes meet and no trusted value lies where preparation writes; then
  // what texture uses read of each Surface, as the words that place it stay, lies in the
  // resource's bytes.
  bool settled() {
    u64 at = 0;
    switch (writes_.settle(&at)) {
      case WriteCheck::Fault::OVERLAP: return fail("overlap (written twice)");
      case WriteCheck::Fault::TRUSTED_WRITTEN: return fail("count (written by preparation)");
      case WriteCheck::Fault::NONE: break;
    }
    for (const auto& [s, plane] : uploaded_)
      if (surface_data_outside(s, start_, end_, plane) != nullptr) return fail("texture Surface");
    return true;
  }
  bool fail(const char* what) {
    static host::DiagLimit limit(16);
    if (limit.take()) host::diag("[draw] resource %08x refused: bad %s\n", start_, what);
    return false;
  }

  u32 base_, start_;
  u64 end_;
  u32 textures_ = 0, textures_held_ = 0;
  std::unordered_set<u32> relocated_, surfaces_;
  std::vector<std::pair<u32, bool>> uploaded_;  // Surfaces that uses upload; planes
  WriteCheck writes_;
};

u32 dr_callback(u32 id, bool begin) {
  switch (id) {
    case 0x1090: return begin ? DTYPE_CB_BEGIN_GLOW : DTYPE_CB_END;
    case 0xa0a0: case 0xa040: case 0xa090: case 0xa070: case 0xa030: case 0xa010: case 0x3010:
    case 0x1040: case 0x0010: return begin ? DTYPE_CB_BEGIN : DTYPE_CB_END;
    default: return 0;
  }
}

void dr_add_base(u32 word, u32 base) { mem_store32(word, mem_load32(word) + base); }

// Centre and half extents of a box whose minimum and maximum are three floats each.
void dr_centre_half(u32 min, u32 max, u32 centre, u32 half) {
  for (u32 i = 0; i < 3; ++i) {
    const f32 lo = mem_loadf(min + 4 * i), hi = mem_loadf(max + 4 * i);
    mem_storef(centre + 4 * i, fpu_mul(fpu_add(lo, hi), 0.5f));
    mem_storef(half + 4 * i, fpu_mul(fpu_sub(hi, lo), 0.5f));
  }
}

}  // namespace draw_resources_detail

bool draw_res_valid(u32 resource) {
  return draw_resources_detail::ResourceCheck(resource, resource).run();
}

u32 draw_batch_bytes_left(GuestContext&, u32 batch, u32 address) {
  // Both lie in the same bytes when these end at the same place.
  auto same_end = [batch, address](u32 from_batch, u32 from_address) {
    return from_address != 0 && u64(batch) + from_batch == u64(address) + from_address
               ? from_address
               : 0u;
  };
  if (const u32 n = world_block_left(batch)) return same_end(n, world_block_left(address));
  u32 held = 0, at = 0;
  if (res_bytes_noted(batch, &held)) return res_bytes_noted(address, &at) ? same_end(held, at) : 0;
  return same_end(mem_region_left(batch), mem_region_left(address));
}

// The guard is the run-time's own mark of what it prepared, not byte +12, which a file sets as it
// likes: a resource marked is prepared already (nothing); one whose file alone says so holds
// offsets where the draws walk pointers, and nothing checked them, so it is refused (one line)
// and left as loaded. The byte is still set for the format's sake.
void draw_res_prepare_once(GuestContext& c, u32 resource, u32 base) {
  if (!draw_resources_detail::ResourceCheck(resource, base).header()) return;
  if (const u32 v = mem_load32(resource + DRES_VERSION); v != DRES_SUPPORTED_VERSION)
    log_printf(c, DRES_VERSION_FORMAT, v, DRES_SUPPORTED_VERSION);
  if (res_prepared(resource)) return;
  if (mem_load8(resource + DRES_PREPARED) != 0) {
    static host::DiagLimit limit(16);
    if (limit.take())
      host::diag("[draw] resource %08x refused: its file says it is prepared\n", resource);
    return;
  }
  if (!draw_resources_detail::ResourceCheck(resource, base).run()) return;
  draw_res_relocate(c, resource, base);
  mem_store8(resource + DRES_PREPARED, 1);
  res_prepared_mark(resource);
}
GUEST_FUNCTION(draw_res_prepare_once, 0x22f250)

bool draw_res_prepare_loaded(GuestContext& c, u32 resource) {
  draw_res_prepare_once(c, resource, resource);
  return res_prepared(resource);
}

// The holder is asked its class before its word is read: an object of another class first for
// the key (a world object, whose name may spell another key's prepared resource) names none.
u32 draw_res_named(u32 holder) {
  if (holder == 0) return 0;
  if (res_holder_of(holder, RES_CLASS_DRAW)) return mem_load32(holder + startup::RES_DATA);
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[draw] draw resource holder: %s: it holds none\n",
               res_holder_refusal(holder).c_str());
  return 0;
}

u32 draw_res_held(u32 holder) { return draw_res_if_prepared(draw_res_named(holder)); }

u32 draw_res_if_prepared(u32 resource) {
  if (resource == 0 || res_prepared(resource)) return resource;
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[draw] data at %08x is no draw resource the run-time prepared: held as none\n",
               resource);
  return 0;
}

void draw_res_relocate(GuestContext& c, u32 r, u32 base) {
  using draw_resources_detail::dr_add_base;
  if (mem_load32(r + DRES_TEXTURES) != 0) {
    dr_add_base(r + DRES_TEXTURES, base);
    for (s32 i = 0; i < s32(mem_load32(r + DRES_TEX_COUNT)); ++i) {
      const u32 rec = mem_load32(r + DRES_TEXTURES) + DTEX_BYTES * u32(i);
      for (u32 k = 0; k < DTEX_SURFACE_COUNT; ++k) {
        const u32 w = rec + DTEX_SURFACES + 4 * k;
        if (mem_load32(w) == 0) continue;
        dr_add_base(w, base);
        surface_layout(c, mem_load32(w));
      }
      guest_back_edge(c, 0x22f110);
    }
  }
  if (mem_load32(r + DRES_PARTS) != 0) {
    dr_add_base(r + DRES_PARTS, base);
    for (s32 i = 0; i < s32(mem_load32(r + DRES_PART_COUNT)); ++i) {
      const u32 w = mem_load32(r + DRES_PARTS) + 4 * u32(i);
      dr_add_base(w, base);
      draw_part_relocate(c, mem_load32(w), base, mem_load32(r + DRES_TEXTURES));
      guest_back_edge(c, 0x22f110);
    }
  }
}
GUEST_FUNCTION(draw_res_relocate, 0x22f110)

void aux_block_relocate(u32 block, u32 base) {
  if (mem_load32(block + DAUX_OFFSET) != 0) draw_resources_detail::dr_add_base(block + DAUX_OFFSET, base);
}

void draw_part_relocate(GuestContext& c, u32 part, u32 base, u32 textures) {
  using draw_resources_detail::dr_add_base;
  if (mem_load32(part + DPART_ELEMENTS) != 0) {
    dr_add_base(part + DPART_ELEMENTS, base);
    draw_elements_prepare(c, mem_load32(part + DPART_ELEMENTS), base, textures);
  }
  if (mem_load32(part + DPART_AUX) != 0) {
    dr_add_base(part + DPART_AUX, base);
    aux_block_relocate(mem_load32(part + DPART_AUX), base);
  }
}
GUEST_FUNCTION(draw_part_relocate, 0x22f010)

void draw_elements_prepare(GuestContext& c, u32 list, u32 base, u32 textures) {
  using draw_resources_detail::dr_add_base;
  const s32 count = s32(mem_load32(list + DELIST_COUNT));
  if (count == 0) return;
  dr_add_base(list + DELIST_TABLE, base);
  const u32 table = mem_load32(list + DELIST_TABLE);
  for (s32 i = 0; i < count; ++i, guest_back_edge(c, 0x22f4b0)) {
    dr_add_base(table + 4 * u32(i), base);
    const u32 e = mem_load32(table + 4 * u32(i));
    mem_store32(e + DELEM_BATCHES, e + DELEM_HEADER_BYTES);
    for (s32 j = 0; j < s32(mem_load32(e + DELEM_BATCH_COUNT)); ++j) {
      const u32 s = e + DELEM_HEADER_BYTES + DBATCH_BYTES * u32(j);
      mem_store32(s + DBATCH_OWNER, e);
      const s32 v = s32(mem_load32(s + DBATCH_TEXTURE));
      mem_store32(s + DBATCH_TEXTURE, v < 0 ? 0 : textures + DTEX_BYTES * u32(v));
      mem_store32(s + DBATCH_BEGIN, draw_type_begin_callback(c, mem_load16(s + DBATCH_TYPE)));
      mem_store32(s + DBATCH_END, draw_type_end_callback(c, mem_load16(s + DBATCH_TYPE)));
      const u8 kind = mem_load8(e + DELEM_KIND);
      if (kind == DELEM_KIND_BLOCK) {
        dr_add_base(s + DBATCH_DATA, base);
        draw_block_relocate(c, mem_load32(s + DBATCH_DATA), base);
      } else if (kind == DELEM_KIND_DATA) {
        dr_add_base(s + DBATCH_DATA, base);
      }
      dr_add_base(s + DBATCH_PARAMS, base);
      guest_back_edge(c, 0x22f4b0);
    }
  }
  // The callbacks above were chosen from the ids as loaded; binding replaces them by indices.
  for (s32 i = 0; i < count; ++i, guest_back_edge(c, 0x22f4b0))
    dtype_bind_records(c, mem_load32(table + 4 * u32(i)), 0);
}
GUEST_FUNCTION(draw_elements_prepare, 0x22f4b0)

u32 draw_type_begin_callback(GuestContext&, u32 id) {
  return draw_resources_detail::dr_callback(id & 0xffff, true);
}
GUEST_FUNCTION(draw_type_begin_callback, 0x22f740)

u32 draw_type_end_callback(GuestContext&, u32 id) {
  return draw_resources_detail::dr_callback(id & 0xffff, false);
}
GUEST_FUNCTION(draw_type_end_callback, 0x22f830)

void draw_block_relocate(GuestContext& c, u32 block, u32 base) {
  if (mem_load32(block + DBLOCK_TABLE) == 0) return;
  draw_resources_detail::dr_add_base(block + DBLOCK_TABLE, base);
  for (u32 i = 0; i < mem_load32(block + DBLOCK_COUNT); ++i) {
    const u32 w = mem_load32(block + DBLOCK_TABLE) + 4 * i;
    draw_resources_detail::dr_add_base(w, base);
    draw_entry_relocate(c, mem_load32(w), base);
    guest_back_edge(c, 0x230570);
  }
}
GUEST_FUNCTION(draw_block_relocate, 0x230570)

void draw_entry_relocate(GuestContext&, u32 entry, u32 base) {
  if (mem_load32(entry + DBLOCK_ENTRY_OFFSET) != 0)
    draw_resources_detail::dr_add_base(entry + DBLOCK_ENTRY_OFFSET, base);
}
GUEST_FUNCTION(draw_entry_relocate, 0x230550)

u32 draw_res_table20_get(GuestContext&, u32 resource, s32 index) {
  return mem_load32(mem_load32(resource + DRES_PARTS) + 4 * u32(index));
}
GUEST_FUNCTION(draw_res_table20_get, 0x22f460)

void draw_res_bounds(GuestContext&, u32 resource, u32 centre, u32 half, u32 radius) {
  draw_resources_detail::dr_centre_half(resource + DRES_BOX_MIN, resource + DRES_BOX_MAX, centre,
                                        half);
  mem_store32(radius, mem_load32(resource + DRES_RADIUS));
}
GUEST_FUNCTION(draw_res_bounds, 0x22f3e0)

void draw_bbox_center_half_radius(GuestContext&, u32 part, u32 centre, u32 half, u32 length) {
  draw_resources_detail::dr_centre_half(part + DPART_BOX_MIN, part + DPART_BOX_MAX, centre, half);
  const f32 x = mem_loadf(half), y = mem_loadf(half + 4), z = mem_loadf(half + 8);
  mem_storef(length, fpu_sqrt(fpu_add(fpu_add(fpu_mul(x, x), fpu_mul(y, y)), fpu_mul(z, z))));
}
GUEST_FUNCTION(draw_bbox_center_half_radius, 0x22f070)

void draw_clock_reset(GuestContext&) {
  mem_store32(DRAW_CLOCK_STEP, 0);
  mem_store32(DRAW_CLOCK_TIME, 0);
}
GUEST_FUNCTION(draw_clock_reset, 0x22f480)

void draw_clock_step(GuestContext&, f32 step) {
  mem_storef(DRAW_CLOCK_STEP, step);
  mem_storef(DRAW_CLOCK_TIME, fpu_add(mem_loadf(DRAW_CLOCK_TIME), step));
}
GUEST_FUNCTION(draw_clock_step, 0x22f490)

}  // namespace guest
