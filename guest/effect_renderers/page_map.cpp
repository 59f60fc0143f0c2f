// The world data page map: the world file's logical space in pages, a table of page bases (the
// resident part at the front of one block, streamed sections in equal slots after it) and the
// slots kept packed at the front of their pointer array so any one is freed in constant time.
// The parameters come from the world file: a set-up that cannot be laid out in memory is refused
// and leaves the map empty, and offsets outside it translate as pages not in memory.
#include <algorithm>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace page_map_detail {

u32 pm(u32 field) { return mem_load32(PAGEMAP + field); }
void pm_set(u32 field, u32 v) { mem_store32(PAGEMAP + field, v); }

void refuse(const char* what, u64 value) {
  static host::DiagLimit limit(50);
  if (limit.take()) host::diag("[pagemap] %s refused (%llu)\n", what, (unsigned long long)value);
}

// The page of an offset and the place within it; a zero page size puts everything in page 0.
u32 page_of(u32 offset) { return pm(PM_PAGE) == 0 ? 0 : offset / pm(PM_PAGE); }
u32 within(u32 offset) { return pm(PM_PAGE) == 0 ? offset : offset % pm(PM_PAGE); }

// A map laid out with nothing in memory: no block, no slots, no pages.
void empty_map() {
  for (u32 f : {PM_BLOCK, PM_SLOT_PTRS, PM_SLOT_RECORDS, PM_OWNERS, PM_PAGE_COUNT, PM_PAGE_TABLE})
    pm_set(f, 0);
  pm_set(PM_SLOTS, 0);
}

// The page table's entry for a page, 0 past the table.
u32 page_entry(u32 page) { return pm(PM_PAGE_TABLE) + 4 * page; }
bool in_table(u32 page) { return page < pm(PM_PAGE_COUNT) && pm(PM_PAGE_TABLE) != 0; }

}  // namespace page_map_detail

void pagemap_reset(GuestContext&) {
  for (u32 i = 0; i < PM_WORDS; ++i)
    if (4 * i != PM_SLOT_SIZE) mem_store32(PAGEMAP + 4 * i, 0);
}
GUEST_FUNCTION(pagemap_reset, 0x272f10)

void pagemap_init(GuestContext& c, s32 page, s32 resident, s32 slots, s32 slot_size, s32 logical) {
  using namespace page_map_detail;
  pm_set(PM_PAGE, u32(page));
  pm_set(PM_RESIDENT, u32(resident));
  pm_set(PM_SLOTS, u32(slots));
  pm_set(PM_SLOT_SIZE, u32(slot_size));
  pm_set(PM_LOGICAL, u32(logical));
  const u32 block_size = u32(resident + slots * slot_size);
  pm_set(PM_BLOCK_SIZE, block_size);
  // What memory can hold: anything larger than guest RAM is refused before it is allocated.
  const s64 pages = page > 0 ? s64(logical) / page : -1;
  const s64 block = s64(resident) + s64(slots) * slot_size;
  if (page <= 0 || resident < 0 || slots < 0 || slot_size < 0 || pages < 0 || block > RAM_SIZE ||
      s64(slots) * PSLOT_BYTES > RAM_SIZE || pages * 4 > RAM_SIZE) {
    refuse("page map of the world file", u64(u32(page)));
    return empty_map();
  }
  const u32 b = heap_alloc_aligned(c, block_size, PAGEMAP_BLOCK_ALIGN);
  // A block the heap has no room for would put the resident image and the slots at address 0.
  if (b == 0) {
    refuse("page map block larger than the heap's room", block_size);
    return empty_map();
  }
  const u32 ptrs = heap_alloc(c, u32(slots) * 4), records = heap_alloc(c, u32(slots) * PSLOT_BYTES);
  pm_set(PM_BLOCK, b);
  pm_set(PM_SLOT_PTRS, ptrs);
  pm_set(PM_SLOT_RECORDS, records);
  const bool have_slots = slots == 0 || (ptrs != 0 && records != 0);
  for (u32 i = 0; have_slots && i < u32(slots); ++i, guest_back_edge(c, 0x272f90)) {
    const u32 r = records + PSLOT_BYTES * i;
    mem_store32(ptrs + 4 * i, r);
    mem_store32(r + PSLOT_INDEX, 0);
    mem_store32(r + PSLOT_OFFSET, 0);
    mem_store32(r + PSLOT_SIZE, 0);
    mem_store32(r + PSLOT_MEMORY, b + u32(resident) + i * u32(slot_size));
  }
  if (!have_slots) pm_set(PM_SLOTS, 0);  // no room for the slot records: nothing streams
  const u32 table = heap_alloc(c, u32(pages) * 4), owners = heap_alloc(c, u32(pages) * 4);
  const bool have_pages = pages == 0 || (table != 0 && owners != 0);
  pm_set(PM_PAGE_COUNT, have_pages ? u32(pages) : 0);
  pm_set(PM_PAGE_TABLE, table);
  pm_set(PM_OWNERS, owners);
  for (u32 j = 0; have_pages && j < u32(pages); ++j, guest_back_edge(c, 0x272f90)) {
    mem_store32(table + 4 * j, 0);
    mem_store32(owners + 4 * j, 0);
  }
  for (u32 j = 0; have_pages && b != 0 && j < u32(resident / page) && j < u32(pages);
       ++j, guest_back_edge(c, 0x272f90))
    mem_store32(table + 4 * j, b + j * u32(page));
}
GUEST_FUNCTION(pagemap_init, 0x272f90)

s32 pagemap_block_size(GuestContext&) { return s32(page_map_detail::pm(PM_BLOCK_SIZE)); }
GUEST_FUNCTION(pagemap_block_size, 0x273320)

s32 pagemap_slot_count(GuestContext&) { return s32(page_map_detail::pm(PM_SLOTS)); }
GUEST_FUNCTION(pagemap_slot_count, 0x273330)

s32 pagemap_slots_used(GuestContext&) { return s32(page_map_detail::pm(PM_USED)); }
GUEST_FUNCTION(pagemap_slots_used, 0x273340)

void pagemap_map_slot(GuestContext& c, u32 offset, u32 size) {
  using namespace page_map_detail;
  const u32 n = pm(PM_USED);
  if (n >= pm(PM_SLOTS)) return refuse("mapping with no free slot", offset);
  const u32 first = page_of(offset);
  if (!in_table(first)) return refuse("section outside the world file", offset);
  // Pages in memory stay with what holds them: taken over, the holder's data would be read from
  // the new slot, and the new section's unmapping would leave the holder with no memory.
  if (!pagemap_section_free(offset, size)) return refuse("mapping over pages in memory", offset);
  pm_set(PM_USED, n + 1);
  const u32 record = mem_load32(pm(PM_SLOT_PTRS) + 4 * n);
  mem_store32(record + PSLOT_INDEX, n);
  mem_store32(record + PSLOT_OFFSET, offset);
  mem_store32(record + PSLOT_SIZE, size);
  const u32 count = page_of(size);
  for (u32 k = 0; k < count && in_table(first + k); ++k, guest_back_edge(c, 0x273350))
    mem_store32(page_entry(first + k), mem_load32(record + PSLOT_MEMORY) + k * pm(PM_PAGE));
  mem_store32(pm(PM_OWNERS) + 4 * first, record);
}
GUEST_FUNCTION(pagemap_map_slot, 0x273350)

void pagemap_unmap(GuestContext& c, u32 offset) {
  using namespace page_map_detail;
  const u32 first = page_of(offset);
  const u32 record = in_table(first) ? mem_load32(pm(PM_OWNERS) + 4 * first) : 0;
  if (record == 0 || pm(PM_USED) == 0) return refuse("unmapping a section not mapped", offset);
  mem_store32(record + PSLOT_OFFSET, 0);
  const u32 count = page_of(mem_load32(record + PSLOT_SIZE));
  for (u32 k = 0; k < count && in_table(first + k); ++k, guest_back_edge(c, 0x2734b0))
    mem_store32(page_entry(first + k), 0);
  mem_store32(pm(PM_OWNERS) + 4 * first, 0);
  const u32 m = pm(PM_USED) - 1;
  pm_set(PM_USED, m);
  const u32 ptrs = pm(PM_SLOT_PTRS);
  const u32 last = mem_load32(ptrs + 4 * m);
  if (last != record) {
    const u32 index = mem_load32(record + PSLOT_INDEX);
    mem_store32(ptrs + 4 * index, last);
    mem_store32(last + PSLOT_INDEX, index);
    mem_store32(ptrs + 4 * m, record);
  }
  mem_store32(record + PSLOT_INDEX, m);
}
GUEST_FUNCTION(pagemap_unmap, 0x2734b0)

u32 pagemap_translate(GuestContext&, u32 offset) {
  using namespace page_map_detail;
  const u32 page = page_of(offset);
  return (in_table(page) ? mem_load32(page_entry(page)) : 0) + within(offset);
}
GUEST_FUNCTION(pagemap_translate, 0x273600)

void pagemap_fixup_ref(GuestContext& c, u32 ref) {
  const u32 v = mem_load32(ref);
  if (v != 0) mem_store32(ref, pagemap_translate(c, v));
}
GUEST_FUNCTION(pagemap_fixup_ref, 0x273640)

bool pagemap_section_free(u32 offset, u32 size) {
  using namespace page_map_detail;
  const u32 first = page_of(offset);
  if (!in_table(first) || mem_load32(pm(PM_OWNERS) + 4 * first) != 0) return false;
  // The pages `pagemap_map_slot` sets (the section's whole pages in the table), and the first.
  const u32 count = std::max(page_of(size), 1u);
  for (u32 k = 0; k < count && in_table(first + k); ++k)
    if (mem_load32(page_entry(first + k)) != 0) return false;
  return true;
}

bool pagemap_memory_holding(u32 address, u32* start, u32* bytes) {
  using namespace page_map_detail;
  auto holds = [&](u32 at, u32 size) {
    if (at == 0 || address < at || address - at >= size) return false;
    *start = at;
    *bytes = u32(std::min<u64>(size, mem_region_left(at)));
    return address - at < *bytes;
  };
  if (pm(PM_BLOCK) == 0) return false;
  if (holds(pm(PM_BLOCK), pm(PM_RESIDENT))) return true;
  const u32 used = std::min(pm(PM_USED), pm(PM_SLOTS)), ptrs = pm(PM_SLOT_PTRS);
  for (u32 i = 0; i < used && mem_region_left(ptrs + 4 * i) >= 4; ++i) {
    const u32 record = mem_load32(ptrs + 4 * i);
    if (mem_region_left(record) < PSLOT_BYTES) continue;
    if (holds(mem_load32(record + PSLOT_MEMORY),
              std::min(mem_load32(record + PSLOT_SIZE), pm(PM_SLOT_SIZE))))
      return true;
  }
  return false;
}

}  // namespace guest
