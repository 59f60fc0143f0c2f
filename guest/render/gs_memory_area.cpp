// The GS memory area: the 4 MiB of GS local memory handed out to Surfaces. Long-lived images are
// pushed on a persistent stack growing up from address 0; the memory above it is the transient
// pool, split into two halves in which textures come and go first in, first out. Each push or
// pop re-splits and empties the transient pool. The operations on one half work on the area's
// working fields, loaded from the half and stored back.
#include <algorithm>
#include <utility>
#include <vector>

#include "guest/render/render.h"
#include "runtime/host/diag.h"

namespace guest {
namespace gsmem_detail {

// GS page of a pixel storage mode, in pixels.
struct GsPage {
  u32 width, height;
  bool packed;  // 8-bit and 4-bit: widths go to an even number of 64-pixel units first
};

GsPage gsmem_page(u32 psm) {
  switch (psm) {
    case 0x02: case 0x0a: case 0x32: case 0x3a: return {64, 64, false};   // 16-bit
    case 0x13: case 0x1b: return {128, 64, true};                         // 8-bit
    case 0x14: case 0x24: case 0x2c: return {128, 128, true};             // 4-bit
    default: return {64, 32, false};  // 32-bit and 24-bit (and any mode never given here)
  }
}

// The bytes of whole pages an image of w x h pixels of the mode takes.
u32 gsmem_bytes(u32 width, u32 height, u32 psm) {
  const GsPage page = gsmem_page(psm);
  if (page.packed) width = ((((width + 63) >> 6) + 1) & ~1u) * 64;
  const u32 w = (width + page.width - 1) / page.width, h = (height + page.height - 1) / page.height;
  return w * h * GS_PAGE_BYTES;
}

void gsmem_split(u32 area, u32 top) {
  const u32 middle = top + ((GS_MEMORY_BYTES - top) >> 1);
  mem_store32(area + GSM_HALF0_START, top);
  mem_store32(area + GSM_HALF0_END, middle);
  mem_store32(area + GSM_HALF0_TAIL, top);
  mem_store32(area + GSM_HALF0_HEAD, top);
  mem_store32(area + GSM_HALF1_START, middle);
  mem_store32(area + GSM_HALF1_END, GS_MEMORY_BYTES);
  mem_store32(area + GSM_HALF1_TAIL, middle);
  mem_store32(area + GSM_HALF1_HEAD, middle);
}

// The current transient half's record.
u32 gsmem_half(u32 area) {
  return area + GSM_HALF0_START + (mem_load32(TEX_HALF_INDEX) != 0 ? GSM_HALF_STRIDE : 0);
}
void gsmem_load_half(u32 area) {
  const u32 half = gsmem_half(area);
  mem_store32(area + GSM_WORK_TAIL, mem_load32(half + GSM_HALF_TAIL));
  mem_store32(area + GSM_WORK_HEAD, mem_load32(half + GSM_HALF_HEAD));
  mem_store32(area + GSM_WORK_START, mem_load32(half + GSM_HALF_START));
  mem_store32(area + GSM_WORK_END, mem_load32(half + GSM_HALF_END));
}
void gsmem_store_half(u32 area) {
  const u32 half = gsmem_half(area);
  mem_store32(half + GSM_HALF_TAIL, mem_load32(area + GSM_WORK_TAIL));
  mem_store32(half + GSM_HALF_HEAD, mem_load32(area + GSM_WORK_HEAD));
}

// A ring index 0-7 advanced by one.
void gsmem_advance_slot(u32 word) {
  const u32 next = mem_load32(word) + 1;
  mem_store32(word, next == GSM_RING_SLOTS ? 0 : next);
}

// Visits the levels of a Surface as the transient pool places them: a Surface whose transfer
// format differs from its own is placed as 32-bit blocks of the index data.
template <typename F>
void gsmem_transient_levels(u32 s, F&& per_level) {
  const s32 format = s32(mem_load32(s + SURFACE_FORMAT));
  const s32 stored = s32(mem_load32(s + SURFACE_STORED_FORMAT));
  u32 w = mem_load16(s + SURFACE_WIDTH), h = mem_load16(s + SURFACE_HEIGHT);
  u32 tbw = mem_load8(s + SURFACE_LEVEL_TBW);
  if (stored != format) {
    const f32 index_bytes = mem_loadf(SURFACE_INDEX_BYTES_TABLE + 4 * u32(format));
    if (index_bytes == 0.5f) {
      w >>= 1;
      h >>= 2;
    } else if (index_bytes == 1.0f) {
      w >>= 1;
      h >>= 1;
    }
    tbw = (w + 63) >> 6;
  }
  const u32 psm = surface_format_psm(stored);
  const u32 levels = mem_load8(s + SURFACE_LEVEL_COUNT);
  for (u32 i = 0; i < levels; ++i) {
    per_level(i, tbw * 64, h, psm);
    w >>= 1;
    tbw = (w + 63) >> 6;
    h >>= 1;
  }
}

// Visits the levels of a Surface as the persistent stack places them.
template <typename F>
void gsmem_persistent_levels(u32 s, F&& per_level) {
  const u32 psm = surface_format_psm(s32(mem_load32(s + SURFACE_FORMAT)));
  u32 w = mem_load16(s + SURFACE_WIDTH), h = mem_load16(s + SURFACE_HEIGHT);
  const u32 levels = mem_load8(s + SURFACE_LEVEL_COUNT);
  for (u32 i = 0; i < levels; ++i) {
    per_level(i, w, h, psm);
    w >>= 1;
    h >>= 1;
  }
}

bool gsmem_has_palettes(u32 s) { return mem_load8(s + SURFACE_PALETTE_COUNT) != 0; }

// The uses the area refused, {Surface, pool} once per acquire not yet released, and the Surfaces
// already reported; gone with guest memory started afresh or the area initialised again.
struct Refused {
  u32 epoch = 0;
  std::vector<std::pair<u32, u32>> uses;
  std::vector<u32> reported;
};
constexpr size_t REFUSED_REPORTED_LIMIT = 64;
Refused& refused() {
  static Refused record;
  if (record.epoch != guest_memory_epoch) record = Refused{guest_memory_epoch, {}, {}};
  return record;
}

// Why the area cannot make the Surface resident in `pool` now, or nullptr; `*bytes` its largest
// transient block or its persistent total.
const char* gsmem_refusal(u32 area, u32 s, u32 pool, u64* bytes) {
  *bytes = 0;
  if (pool == TEX_POOL_TRANSIENT) {
    const u32 half = gsmem_half(area);
    gsmem_transient_levels(s, [&](u32, u32 w, u32 h, u32 psm) {
      *bytes = std::max<u64>(*bytes, gsmem_bytes(w, h, psm));
    });
    if (gsmem_has_palettes(s)) *bytes = std::max<u64>(*bytes, GS_PAGE_BYTES);
    // gsmem_take places a block only where it ends before the half's end.
    const bool any = mem_load8(s + SURFACE_LEVEL_COUNT) != 0 || gsmem_has_palettes(s);
    return any && mem_load32(half + GSM_HALF_START) + *bytes >= mem_load32(half + GSM_HALF_END)
               ? "a block as large as the transient half"
               : nullptr;
  }
  gsmem_persistent_levels(s, [&](u32, u32 w, u32 h, u32 psm) { *bytes += gsmem_bytes(w, h, psm); });
  if (gsmem_has_palettes(s)) *bytes += GS_PAGE_BYTES;
  if (mem_load32(area + GSM_PERSISTENT_COUNT) >= GSM_PERSISTENT_SLOTS)
    return "the persistent stack full";
  return mem_load32(area + GSM_PERSISTENT_TOP) + *bytes > GS_MEMORY_BYTES
             ? "past the end of GS memory on the persistent stack"
             : nullptr;
}

// The persistent stack a level's load found; gone with guest memory started afresh or the area
// initialised again.
struct LevelStack {
  u32 epoch = 0;
  bool kept = false;
  u32 count = 0, top = 0;
  u32 slots[GSM_PERSISTENT_SLOTS] = {};
};
LevelStack& level_stack() {
  static LevelStack record;
  if (record.epoch != guest_memory_epoch) record = LevelStack{guest_memory_epoch};
  return record;
}

}  // namespace gsmem_detail

bool gsmem_use_refused(u32 area, u32 s, u32 pool) {
  using namespace gsmem_detail;
  u64 bytes = 0;
  const char* why = gsmem_refusal(area, s, pool, &bytes);
  if (why == nullptr) return false;
  Refused& r = refused();
  r.uses.push_back({s, pool});
  if (std::find(r.reported.begin(), r.reported.end(), s) == r.reported.end() &&
      r.reported.size() < REFUSED_REPORTED_LIMIT) {
    r.reported.push_back(s);
    host::diag("[render] texture Surface 0x%08x (%u x %u, format %d) left out: %llu bytes of GS "
               "memory, %s\n",
               s, mem_load16(s + SURFACE_WIDTH), mem_load16(s + SURFACE_HEIGHT),
               s32(mem_load32(s + SURFACE_FORMAT)), (unsigned long long)bytes, why);
  }
  return true;
}

bool gsmem_release_refused(u32 s, u32 pool) {
  auto& uses = gsmem_detail::refused().uses;
  const auto it = std::find(uses.begin(), uses.end(), std::pair<u32, u32>{s, pool});
  if (it == uses.end()) return false;
  uses.erase(it);
  return true;
}

bool gsmem_refused(u32 s) {
  const auto& uses = gsmem_detail::refused().uses;
  return std::any_of(uses.begin(), uses.end(), [s](const auto& u) { return u.first == s; });
}

bool gsmem_persistent_holds(u32 area, u32 s) {
  const u32 count = std::min(mem_load32(area + GSM_PERSISTENT_COUNT), GSM_PERSISTENT_SLOTS);
  for (u32 k = 0; k < count; ++k)
    if (mem_load32(area + GSM_PERSISTENT + 4 * k) == s) return true;
  return false;
}

void gsmem_refused_forget_transient() {
  std::erase_if(gsmem_detail::refused().uses,
                [](const auto& u) { return u.second == TEX_POOL_TRANSIENT; });
}

void gsmem_forget_transient_ring(u32 area) {
  if (mem_load32(area + GSM_TRANSIENT_COUNT) != 0) return;
  mem_store32(area + GSM_FREE_SLOT, 0);
  mem_store32(area + GSM_PLACE_SLOT, 0);
  for (u32 k = 0; k < GSM_RING_SLOTS; ++k) mem_store32(area + GSM_PLACED + 4 * k, 0);
}

void gsmem_forget_persistent_above_count(u32 area) {
  for (u32 k = mem_load32(area + GSM_PERSISTENT_COUNT); k < GSM_PERSISTENT_SLOTS; ++k)
    mem_store32(area + GSM_PERSISTENT + 4 * k, 0);
}

void gsmem_keep_level_stack(u32 area) {
  gsmem_detail::LevelStack& r = gsmem_detail::level_stack();
  r.count = mem_load32(area + GSM_PERSISTENT_COUNT);
  r.top = mem_load32(area + GSM_PERSISTENT_TOP);
  r.kept = r.count <= GSM_PERSISTENT_SLOTS;
  for (u32 k = 0; r.kept && k < r.count; ++k)
    r.slots[k] = mem_load32(area + GSM_PERSISTENT + 4 * k);
}

void gsmem_restore_level_stack(u32 area) {
  gsmem_detail::LevelStack& r = gsmem_detail::level_stack();
  if (!r.kept) return;
  r.kept = false;
  bool same = mem_load32(area + GSM_PERSISTENT_COUNT) == r.count &&
              mem_load32(area + GSM_PERSISTENT_TOP) == r.top;
  for (u32 k = 0; same && k < r.count; ++k)
    same = mem_load32(area + GSM_PERSISTENT + 4 * k) == r.slots[k];
  if (same) return;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[render] the level left the persistent stack at %d Surfaces, top 0x%x: put back "
               "to its %u, top 0x%x\n",
               s32(mem_load32(area + GSM_PERSISTENT_COUNT)),
               mem_load32(area + GSM_PERSISTENT_TOP), r.count, r.top);
  for (u32 k = 0; k < r.count; ++k) mem_store32(area + GSM_PERSISTENT + 4 * k, r.slots[k]);
  mem_store32(area + GSM_PERSISTENT_COUNT, r.count);
  mem_store32(area + GSM_PERSISTENT_TOP, r.top);
  // The transient halves lie above the stack's top, as a pop or a push leaves them.
  mem_store32(area + GSM_WORK_START, r.top);
  mem_store32(area + GSM_WORK_END, GS_MEMORY_BYTES);
  gsmem_detail::gsmem_split(area, r.top);
}

u32 gsmem_area_construct(GuestContext& c, u32 area) {
  gsmem_area_init(c, area);
  return area;
}
GUEST_FUNCTION(gsmem_area_construct, 0x1c8840)

void gsmem_area_init(GuestContext&, u32 area) {
  gsmem_detail::refused() = gsmem_detail::Refused{guest_memory_epoch, {}, {}};
  gsmem_detail::level_stack() = gsmem_detail::LevelStack{guest_memory_epoch};
  for (u32 field : {GSM_TRANSIENT_COUNT, GSM_FREE_SLOT, GSM_PLACE_SLOT, GSM_PERSISTENT_COUNT,
                    GSM_WORK_START, GSM_PERSISTENT_TOP, GSM_WORK_TAIL, GSM_WORK_HEAD})
    mem_store32(area + field, 0);
  mem_store32(area + GSM_WORK_END, GS_MEMORY_BYTES);
  gsmem_detail::gsmem_split(area, 0);
}
GUEST_FUNCTION(gsmem_area_init, 0x1c8870)

u32 gsmem_image_bytes(GuestContext&, u32, u32 width, u32 height, u32 psm) {
  return gsmem_detail::gsmem_bytes(width, height, psm);
}
GUEST_FUNCTION(gsmem_image_bytes, 0x1c8fa0)

// Comparisons are strict: a block never ends exactly at the half's end or at the tail.
u32 gsmem_take(GuestContext&, u32 area, u32 n) {
  const u32 start = mem_load32(area + GSM_WORK_START), end = mem_load32(area + GSM_WORK_END);
  u32 tail = mem_load32(area + GSM_WORK_TAIL), head = mem_load32(area + GSM_WORK_HEAD);
  for (;;) {
    if (head >= tail) {
      if (head + n < end) break;
      if (head == tail) {
        tail = head = start;
        // An emptied half that still cannot hold the block never will: the texture protocol
        // leaves such a Surface out before it asks (gsmem_use_refused). Any other request that
        // large is not placed: it answers "not resident" and the half stays as it was.
        if (start + n >= end) {
          static host::DiagLimit limit(8);
          if (limit.take())
            host::diag("[render] GS memory request of %u bytes does not fit the transient half "
                       "[0x%x, 0x%x): not placed\n",
                       n, start, end);
          return SURFACE_NOT_RESIDENT;
        }
      } else {
        head = start;  // wrap
      }
    }
    if (head < tail) {
      if (head + n < tail) break;
      tail = head = start;
    }
  }
  mem_store32(area + GSM_WORK_TAIL, tail);
  mem_store32(area + GSM_WORK_HEAD, head + n);
  return head;
}
GUEST_FUNCTION(gsmem_take, 0x1c90e0)

void gsmem_give(GuestContext&, u32 area, u32 n) {
  u32 tail = mem_load32(area + GSM_WORK_TAIL) + n;
  // Past the end: the block freed is the one placed at the half's start after a wrap.
  if (tail >= mem_load32(area + GSM_WORK_END)) tail = mem_load32(area + GSM_WORK_START) + n;
  mem_store32(area + GSM_WORK_TAIL, tail);
}
GUEST_FUNCTION(gsmem_give, 0x1c9170)

void gsmem_alloc_transient(GuestContext& c, u32 area, u32 s) {
  using namespace gsmem_detail;
  mem_store32(area + GSM_PLACED + 4 * mem_load32(area + GSM_PLACE_SLOT), s);
  gsmem_advance_slot(area + GSM_PLACE_SLOT);
  gsmem_load_half(area);
  gsmem_transient_levels(s, [&](u32 i, u32 w, u32 h, u32 psm) {
    const u32 bytes = gsmem_image_bytes(c, 0, w, h, psm);
    mem_store32(s + SURFACE_LEVEL_GS_ADDR + 4 * i, gsmem_take(c, area, bytes));
  });
  // Up to eight 256-colour palettes share one page.
  if (gsmem_has_palettes(s))
    mem_store32(s + SURFACE_PALETTE_GS_ADDR, gsmem_take(c, area, GS_PAGE_BYTES));
  mem_store32(area + GSM_TRANSIENT_COUNT, mem_load32(area + GSM_TRANSIENT_COUNT) + 1);
  gsmem_store_half(area);
}
GUEST_FUNCTION(gsmem_alloc_transient, 0x1c88f0)

void gsmem_free_transient(GuestContext& c, u32 area, u32 s) {
  using namespace gsmem_detail;
  gsmem_advance_slot(area + GSM_FREE_SLOT);
  gsmem_load_half(area);
  gsmem_transient_levels(s, [&](u32 i, u32 w, u32 h, u32 psm) {
    gsmem_give(c, area, gsmem_image_bytes(c, 0, w, h, psm));
    mem_store32(s + SURFACE_LEVEL_GS_ADDR + 4 * i, SURFACE_NOT_RESIDENT);
  });
  if (gsmem_has_palettes(s)) {
    mem_store32(s + SURFACE_PALETTE_GS_ADDR, SURFACE_NOT_RESIDENT);
    gsmem_give(c, area, GS_PAGE_BYTES);
  }
  mem_store32(area + GSM_TRANSIENT_COUNT, mem_load32(area + GSM_TRANSIENT_COUNT) - 1);
  gsmem_store_half(area);
}
GUEST_FUNCTION(gsmem_free_transient, 0x1c8af0)

void gsmem_alloc_persistent(GuestContext& c, u32 area, u32 s) {
  using namespace gsmem_detail;
  mem_store32(area + GSM_WORK_START, mem_load32(area + GSM_PERSISTENT_TOP));
  mem_store32(area + GSM_WORK_END, GS_MEMORY_BYTES);
  auto push = [&](u32 address_word, u32 bytes) {
    const u32 top = mem_load32(area + GSM_WORK_START);
    mem_store32(address_word, top);
    mem_store32(area + GSM_WORK_START, top + bytes);
    mem_store32(area + GSM_WORK_TAIL, top + bytes);
    mem_store32(area + GSM_WORK_HEAD, top + bytes);
  };
  gsmem_persistent_levels(s, [&](u32 i, u32 w, u32 h, u32 psm) {
    push(s + SURFACE_LEVEL_GS_ADDR + 4 * i, gsmem_image_bytes(c, 0, w, h, psm));
  });
  if (gsmem_has_palettes(s)) push(s + SURFACE_PALETTE_GS_ADDR, GS_PAGE_BYTES);
  const u32 count = mem_load32(area + GSM_PERSISTENT_COUNT);
  mem_store32(area + GSM_PERSISTENT + 4 * count, s);
  mem_store32(area + GSM_PERSISTENT_COUNT, count + 1);
  mem_store32(area + GSM_PERSISTENT_TOP, mem_load32(area + GSM_WORK_START));
  gsmem_split(area, mem_load32(area + GSM_PERSISTENT_TOP));
}
GUEST_FUNCTION(gsmem_alloc_persistent, 0x1c8ce0)

// Pops the Surface pushed last.
void gsmem_free_persistent(GuestContext& c, u32 area, u32 s) {
  using namespace gsmem_detail;
  mem_store32(area + GSM_WORK_START, mem_load32(area + GSM_PERSISTENT_TOP));
  mem_store32(area + GSM_WORK_END, GS_MEMORY_BYTES);
  auto pop = [&](u32 address_word, u32 bytes) {
    mem_store32(address_word, SURFACE_NOT_RESIDENT);
    mem_store32(area + GSM_WORK_START, mem_load32(area + GSM_WORK_START) - bytes);
  };
  gsmem_persistent_levels(s, [&](u32 i, u32 w, u32 h, u32 psm) {
    pop(s + SURFACE_LEVEL_GS_ADDR + 4 * i, gsmem_image_bytes(c, 0, w, h, psm));
  });
  if (gsmem_has_palettes(s)) pop(s + SURFACE_PALETTE_GS_ADDR, GS_PAGE_BYTES);
  mem_store32(area + GSM_PERSISTENT_COUNT, mem_load32(area + GSM_PERSISTENT_COUNT) - 1);
  mem_store32(area + GSM_PERSISTENT_TOP, mem_load32(area + GSM_WORK_START));
  gsmem_split(area, mem_load32(area + GSM_PERSISTENT_TOP));
}
GUEST_FUNCTION(gsmem_free_persistent, 0x1c8e50)

// A 256-colour palette into the GS's CSM1 order: in each block of eight qwords (32 colours) the
// destination takes source qwords 0, 1, 4, 5, 2, 3, 6, 7.
void render_clut_swizzle(GuestContext&, u32 dst, u32 src) {
  constexpr u32 ORDER[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  alignas(16) u8 block[8][16];
  for (u32 b = 0; b < 1024; b += 128) {
    for (u32 q = 0; q < 8; ++q) mem_load128(block[q], (src + b + 16 * ORDER[q]) & ~15u);
    for (u32 q = 0; q < 8; ++q) mem_store128((dst + b + 16 * q) & ~15u, block[q]);
  }
}
GUEST_FUNCTION(render_clut_swizzle, 0x1c91a0, 0x1cfe40)

}  // namespace guest
